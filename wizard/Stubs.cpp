// Empty handlers until the wizard's behaviour replaces them.
#include "shell/Main.h"

bool Main::ListBox1_CellClick(int, int, int, int)
{
    return false;
}
void Main::ListBox1_DoubleClick() {}
bool Main::ListBox1_SortColumn(int)
{
    return false;
}
void Main::ReloadBTN_Action() {}
void Main::NextBTN_Action() {}
void Main::EndBTN_Action() {}
void Main::UDPR_DataAvailable() {}
void Main::Timer1_Action() {}
void Main::pg_thread_Run() {}
bool Main::Pass_Field_KeyDown(const QString&)
{
    return false;
}
void Main::DHCP_BTN_Action(int) {}
void Main::IP_Field_TextChange() {}
void Main::DNS_Field_TextChange() {}
void Main::GW_Field_TextChange() {}
void Main::MASK_field_TextChange() {}
void Main::Host_Field_TextChange() {}
bool Main::new_pass_field_KeyDown(const QString&)
{
    return false;
}
bool Main::cfm_pass_field1_KeyDown(const QString&)
{
    return false;
}
void Main::Setup_other_BTN_Action() {}
void Main::Browser_BTN_Action() {}
void Main::start_browser_1_Action() {}
void Main::upg_timer_Action() {}
void Main::Event_Close() {}
void Main::Event_Open() {}
bool Main::Check_IP(const QString&)
{
    return false;
}
void Main::PRESS_NEXT() {}
void Main::udps_Write(const OutgoingDatagram&) {}
