/*
 * Fills the progress frame with four setting rows, each a label and an OK mark, plus a busy wheel,
 * a log and the OK button. The marks start hidden and are public, so code outside can show them as
 * steps finish. Pressing OK sets req_ok on the current target, closes the window and moves the
 * wizard to phase 6.
 */
#include "shell/Set_Window.h"

#include "protocol/PacketProcess.h"
#include "shell/App.h"
#include "shell/Controls.h"
#include "shell/Main.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

Set_Window::Set_Window() : ProgressWindow(249, 250)
{
    setObjectName(QStringLiteral("Set_Window"));
    Progress_OK = new QPushButton(QStringLiteral("OK"), this);
    Progress_OK->setObjectName(QStringLiteral("Progress_OK"));
    Progress_OK->setFont(shell::systemFont(12));
    Progress_OK->setGeometry(90, 200, 60, 22);
    Progress_OK->setFocusPolicy(Qt::StrongFocus);
    shell::setTextColor(Progress_OK, Qt::black);
    connect(Progress_OK, &QPushButton::clicked, this, [this] { Progress_OK_Action(); });
    // Rows are 32 pixels apart and each mark below reuses its row's top; labels end at 20 + 117 =
    // 137, leaving 12 pixels before the marks at 149.
    StaticText1 = makeRowLabel("StaticText1", 20, 38, QStringLiteral("Network settings:"));
    StaticText2 = makeRowLabel("StaticText2", 20, 70, QStringLiteral("Service settings:"));
    StaticText3 = makeRowLabel("StaticText3", 20, 102, QStringLiteral("RAID settings:"));
    StaticText4 = makeRowLabel("StaticText4", 20, 134, QStringLiteral("Password settings:"));
    Set_PGW = new shell::BusyWheel(this);
    Set_PGW->setObjectName(QStringLiteral("Set_PGW"));
    Set_PGW->setGeometry(103, 157, 34, 31);
    Set_PGW->hide();
    Net_check = makeMark("Net_check", 149, 38);
    Svc_check = makeMark("Svc_check", 149, 70);
    RAID_check = makeMark("RAID_check", 149, 102);
    PW_check = makeMark("PW_check", 149, 134);
    LB1 = makeLog(13, 266);
}

void Set_Window::Event_Open()
{
    App::setAutoQuit(true);
}

void Set_Window::Progress_OK_Action()
{
    // Written before the wizard moves on, so the phase code finds it already set.
    PacketProcess::current_target.req_ok = true;
    Svc_check->show();
    StaticText2->show();
    RAID_check->show();
    StaticText3->show();
    close();
    platform::shared<Main>()->move_to_phase(6);
}
