#pragma once

#include "platform/NamedMutex.h"

#include <QApplication>
#include <QDate>

#include <memory>

// The application object: fixes the brand, gives the windows their
// backdrops, creates the wizard window hidden, and refuses to run beside a
// second copy of the wizard or the maker's sibling utility.
class App : public QApplication
{
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    static App* instance();

    QString OEM;

    // The application's open event; run once by main() from the event loop.
    virtual void Event_Open();

    // The quit-when-the-last-window-closes setting.
    static void setAutoQuit(bool on);
    static bool autoQuit();
    static QString shortVersion();
    static QDate buildDate();

protected:
    std::unique_ptr<platform::NamedMutex> instance_;       // "Movra_Utility", shared with the sibling utility
    std::unique_ptr<platform::NamedMutex> wizard_instance; // "Quenda_Wizard"

private:
    static void refuse(const platform::NamedMutex& mutex);
};
