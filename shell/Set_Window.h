#pragma once

#include "shell/ProgressWindow.h"

namespace shell {
class BusyWheel;
}

// The configuration progress window, 249 x 250, reached through
// platform::shared<Set_Window>(); every new instance starts hidden. The
// phase machine lays out its rows; the configuration run writes its marks.
class Set_Window : public shell::ProgressWindow
{
    Q_OBJECT
public:
    Set_Window();

    QPushButton* Progress_OK = nullptr;
    QLabel* StaticText1 = nullptr; // "Network settings:"
    QLabel* StaticText2 = nullptr; // "Service settings:"
    QLabel* StaticText3 = nullptr; // "RAID settings:"
    QLabel* StaticText4 = nullptr; // "Password settings:"
    shell::BusyWheel* Set_PGW = nullptr;
    QLabel* Net_check = nullptr;
    QLabel* Svc_check = nullptr;
    QLabel* RAID_check = nullptr;
    QLabel* PW_check = nullptr;
    QListWidget* LB1 = nullptr; // diagnostic log, below the visible area

    void Progress_OK_Action();
    void Event_Open() override;
};
