/*
 * Shows a splash picture, then hands over to the wizard window by timer or button. The constructor
 * lays out the window, creates the button and timer and shows itself; Event_Open restarts the
 * timer with a longer period. Both exits stop the timer first, then show the shared Main window
 * and close this one.
 */
#include "shell/Quenda1.h"

#include "shell/App.h"
#include "shell/Controls.h"
#include "shell/Main.h"
#include "shell/Pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScreen>

Quenda1::Quenda1()
{
    Layout();
    CreateControls();
    show();
}

void Quenda1::Layout()
{
    setBackdrop(pictures::bgwelcome());
    setObjectName(QStringLiteral("Quenda1"));
    setWindowTitle(QStringLiteral("Welcome"));
    // A splash frame: no title bar, no buttons, rounded corners.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(499, 150);
    QPainterPath rounded;
    // Built from rect(), so the fixed size must be set first; the mask cuts away what lies outside
    // the 8 pixel corners.
    rounded.addRoundedRect(QRectF(rect()), 8, 8);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Quenda1::CreateControls()
{
    _CreateControls0();
}

void Quenda1::_CreateControls0()
{
    BTN_Next = new QPushButton(QStringLiteral("START"), this);
    BTN_Next->setObjectName(QStringLiteral("BTN_Next"));
    BTN_Next->setFont(shell::systemFont(12));
    BTN_Next->setGeometry(438, 127, 60, 22);
    BTN_Next->setFocusPolicy(Qt::NoFocus);
    shell::setTextColor(BTN_Next, Qt::black);
    connect(BTN_Next, &QPushButton::clicked, this, [this] { BTN_Next_Action(); });

    Timer1 = new platform::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setMode(platform::Timer::Single);
    // A starting value: Event_Open sets 2000 ms and restarts the timer.
    Timer1->setPeriod(1000);
    Timer1->setEnabled(true);
    connect(Timer1, &platform::Timer::action, this, [this] { Timer1_Action(); });
}

void Quenda1::setBackdrop(const QPixmap& picture)
{
    m_backdrop = picture;
    update();
}

void Quenda1::paintEvent(QPaintEvent*)
{
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}

void Quenda1::Event_Open()
{
    // Asks again because a failed load is retried; once loaded, this returns the kept picture.
    setBackdrop(pictures::bgwelcome());
    App::setAutoQuit(true);
    Timer1->setPeriod(2000);
    Timer1->setEnabled(true);
    Timer1->reset();
}

void Quenda1::Timer1_Action()
{
    Timer1->setEnabled(false);
    Timer1->setMode(platform::Timer::Off);
    platform::shared<Main>()->show();
    platform::shared<Quenda1>()->close();
}

void Quenda1::BTN_Next_Action()
{
    // Stopped before the windows change, so the timer does not show the wizard a second time.
    Timer1->setEnabled(false);
    platform::shared<Quenda1>()->hide();
    platform::shared<Main>()->show();
    close();
}
