#include "shell/App.h"

#include "platform/Dialogs.h"
#include "shell/Controls.h"
#include "shell/Main.h"
#include "shell/Pictures.h"
#include "shell/Quenda1.h"

#include <QLocale>

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Setup Wizard"));
    setApplicationVersion(shortVersion());
    setFont(shell::systemFont());
}

App::~App() = default;

App* App::instance()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}

void App::setAutoQuit(bool on)
{
    QApplication::setQuitOnLastWindowClosed(on);
}

bool App::autoQuit()
{
    return QApplication::quitOnLastWindowClosed();
}

QString App::shortVersion()
{
    return QStringLiteral(QUENDA_VERSION);
}

QDate App::buildDate()
{
    // __DATE__ is "Mmm dd yyyy", with a blank before a one-digit day.
    return QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
}

void App::refuse(const platform::NamedMutex& mutex)
{
    // The copy that runs is the one to keep: this one's discovery window
    // must not end with advice about the reply port that copy holds, nor its
    // welcome window show the wizard window, while the refusal is up.
    if (Main* wizard = platform::findShared<Main>())
        wizard->stopWorkers();
    if (Quenda1* welcome = platform::findShared<Quenda1>())
        welcome->Timer1->setEnabled(false);
    // Only a live holder means another copy runs; a lock file that cannot be
    // used says which file and why, so the user can clear it.
    if (mutex.failure() == platform::NamedMutex::Failure::HeldElsewhere)
        platform::message(QStringLiteral("Another Movra Utility or Setup Wizard is running! Please Close it first."));
    else
        platform::message(QStringLiteral("Cannot use the lock file %1: %2").arg(mutex.path(), mutex.reason()));
    QCoreApplication::exit(0);
}

void App::Event_Open()
{
    OEM = QStringLiteral("Quenda");
    Main* wizard = platform::shared<Main>();
    wizard->setBackdrop(pictures::bgmain());
    platform::shared<Quenda1>()->setBackdrop(pictures::bgwelcome());
    wizard->hide();

    wizard_instance = std::make_unique<platform::NamedMutex>(QStringLiteral("Quenda_Wizard"));
    if (!wizard_instance->tryEnter()) {
        refuse(*wizard_instance);
        return;
    }
    instance_ = std::make_unique<platform::NamedMutex>(QStringLiteral("Movra_Utility"));
    if (!instance_->tryEnter()) {
        refuse(*instance_);
        return;
    }
}
