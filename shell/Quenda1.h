#pragma once

#include "platform/SharedWindow.h"
#include "platform/Timer.h"

#include <QPixmap>

class QPushButton;

// The welcome window: a 499 x 150 picture with "START". Two seconds after it
// opens, or at once on "START", it shows the wizard window and closes.
// Reached through platform::shared<Quenda1>().
class Quenda1 : public platform::SharedWindow
{
    Q_OBJECT
public:
    Quenda1();

    void setBackdrop(const QPixmap& picture);
    QPixmap backdrop() const { return m_backdrop; }

    QPushButton* BTN_Next = nullptr;
    platform::Timer* Timer1 = nullptr;

    void BTN_Next_Action();
    void Timer1_Action();
    void Event_Open() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();

    QPixmap m_backdrop;
};
