#pragma once

#include "shell/ProgressWindow.h"

namespace shell {
class BusyWheel;
}

// The firmware progress window, 249 x 279, reached through
// platform::shared<FW_Window>(); every new instance starts hidden. The
// firmware run writes its marks.
class FW_Window : public shell::ProgressWindow
{
    Q_OBJECT
public:
    FW_Window();

    QPushButton* Progress_OK = nullptr;
    QLabel* StaticText1 = nullptr; // "Network settings:"
    QLabel* StaticText4 = nullptr; // "Password settings:"
    shell::BusyWheel* Set_PGW = nullptr;
    QLabel* Net_check = nullptr;
    QLabel* PW_check = nullptr;
    QListWidget* LB1 = nullptr;    // below the visible area, stays empty
    QLabel* CHK_IP_TEXT = nullptr; // "Check IP segment:"
    QLabel* Seg_chk = nullptr;
    QLabel* StaticText7 = nullptr; // "Uploading F/W:"
    QLabel* UP_chk = nullptr;
    QLabel* StaticText9 = nullptr; // "Installing F/W:"
    QLabel* Install_chk = nullptr;
    QLabel* StaticText10 = nullptr; // "Final restart:"
    QLabel* Restart_chk = nullptr;

    void Progress_OK_Action();
};
