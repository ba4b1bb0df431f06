/*
 * Builds the firmware progress window and handles its OK button. The constructor lays out six
 * captions 32 pixels apart, each with its mark at x 145 on the same height. OK records the
 * confirmation in the protocol module's state, moves the shared wizard window on and then closes
 * this one.
 */
#include "shell/FW_Window.h"

#include "protocol/PacketProcess.h"
#include "shell/App.h"
#include "shell/Controls.h"
#include "shell/Main.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

FW_Window::FW_Window() : ProgressWindow(249, 279)
{
    setObjectName(QStringLiteral("FW_Window"));
    Progress_OK = new QPushButton(QStringLiteral("OK"), this);
    Progress_OK->setObjectName(QStringLiteral("Progress_OK"));
    Progress_OK->setFont(shell::systemFont(12));
    Progress_OK->setGeometry(90, 246, 60, 22);
    Progress_OK->setFocusPolicy(Qt::NoFocus);
    shell::setTextColor(Progress_OK, Qt::black);
    connect(Progress_OK, &QPushButton::clicked, this, [this] { Progress_OK_Action(); });
    StaticText1 = makeRowLabel("StaticText1", 16, 14, QStringLiteral("Network settings:"));
    StaticText4 = makeRowLabel("StaticText4", 16, 46, QStringLiteral("Password settings:"));
    Set_PGW = new shell::BusyWheel(this);
    Set_PGW->setObjectName(QStringLiteral("Set_PGW"));
    Set_PGW->setGeometry(103, 203, 34, 31);
    // The wheel's timer follows its visibility, so hiding it here also keeps it from turning until
    // it is shown.
    Set_PGW->hide();
    Net_check = makeMark("Net_check", 145, 14);
    PW_check = makeMark("PW_check", 145, 46);
    LB1 = makeLog(8, 289);
    CHK_IP_TEXT = makeRowLabel("CHK_IP_TEXT", 16, 78, QStringLiteral("Check IP segment:"));
    Seg_chk = makeMark("Seg_chk", 145, 78);
    StaticText7 = makeRowLabel("StaticText7", 16, 110, QStringLiteral("Uploading F/W:"));
    UP_chk = makeMark("UP_chk", 145, 110);
    StaticText9 = makeRowLabel("StaticText9", 16, 142, QStringLiteral("Installing F/W:"));
    Install_chk = makeMark("Install_chk", 145, 142);
    StaticText10 = makeRowLabel("StaticText10", 16, 174, QStringLiteral("Final restart:"));
    Restart_chk = makeMark("Restart_chk", 145, 174);
}

void FW_Window::Progress_OK_Action()
{
    // Set before the phase change, so that whatever move_to_phase() runs already finds the
    // confirmation in place.
    PacketProcess::current_target.req_ok = true;
    platform::shared<Main>()->move_to_phase(6);
    close();
}
