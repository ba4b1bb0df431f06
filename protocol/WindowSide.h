#pragma once
// What the reply handlers and builders do to the windows. The wizard window
// implements it; the protocol module only calls it, after decoding, in the
// order the exchange requires. With none set, the module decodes and keeps
// its own state only.

#include <QString>
#include <QStringList>

namespace PacketProcess {

class WindowSide
{
public:
    virtual ~WindowSide() = default;

    // Main.Wizard_IP: this computer's interface addresses, dotted quads.
    virtual QStringList wizard_ips() = 0;

    // The unit list Main.ListBox1.
    virtual int unit_list_row_count() = 0;
    // The text of one cell; "" for a row or column that does not exist.
    virtual QString unit_list_cell(int row, int column) = 0;
    // The index of a listed row whose MAC cell (column 3) is mac, or -1.
    // Asked once per MAC of every discovery answer, so a side that can list
    // many units answers from an index, not by reading every row.
    virtual int unit_list_find_mac(const QString& mac) = 0;
    // The index of the row most recently added; -1 when there is none.
    virtual int unit_list_last_index() = 0;
    // Appends a row whose first cell is first_cell; returns its index.
    virtual int unit_list_add_row(const QString& first_cell) = 0;
    // Sets every cell of the row, one text per column, each on its own.
    virtual void unit_list_set_cells(int row, const QStringList& cells) = 0;
    virtual int unit_list_column_count() = 0;
    // Gives the cell bottom border style 2, then right border style 2.
    virtual void unit_list_set_cell_borders(int row, int column) = 0;

    // Upgrade_radio_btn: turns on member 0 "Initialize new system" or 1 "Configure system".
    virtual void select_upgrade_radio(int member) = 0;
    // Main.Old_PW: the password of the last accepted login.
    virtual void set_Old_PW(const QString& password) = 0;
    // The Network Configuration page's fields.
    virtual void set_Host_Field(const QString& text) = 0;
    // DHCP: DHCP_BTN(1) on and IP_S_GBox disabled; else DHCP_BTN(0) on and IP_S_GBox enabled.
    virtual void select_DHCP_BTN(bool dhcp) = 0;
    virtual void set_IP_Field(const QString& text) = 0;
    virtual void set_MASK_field(const QString& text) = 0;
    virtual void set_GW_Field(const QString& text) = 0;
    // One address per line, lines separated by CR.
    virtual void set_DNS_Field(const QString& text) = 0;
    // Empties the login page's Pass_Field.
    virtual void clear_Pass_Field() = 0;
    // Empties Pass_Field, new_pass_field and cfm_pass_field1, in that order.
    virtual void clear_password_fields() = 0;
    // A modal message box; returns when the user has dismissed it.
    virtual void message(const QString& text) = 0;
    // The wizard's phase operation.
    virtual void move_to_phase(int phase) = 0;
    // ReloadBTN, NextBTN, EndBTN: 0 disable, 1 enable, other leave as is.
    virtual void control_buttons(int reload, int next, int end) = 0;
    // Switches the request time-out Main.Timer1 off.
    virtual void stop_Timer1() = 0;

    // Appends a row to the diagnostic log Set_Window.LB1.
    virtual void append_LB1(const QString& line) = 0;
    // Main.Browser_BTN's enabled state.
    virtual void set_Browser_BTN_enabled(bool enabled) = 0;
    // Wakes the worker that waits for a configuration reply, whichever run it belongs to.
    virtual void wake_config_worker() = 0;
    // Main.INSTALL_DONE.
    virtual void set_INSTALL_DONE(int value) = 0;
    // FW_Window.Install_chk: text colour (0xRRGGBB), then text, then visible.
    virtual void mark_Install_chk(quint32 rgb, const QString& text) = 0;
};

// Not owned; nullptr detaches.
void setWindowSide(WindowSide* side);
WindowSide* windowSide();

} // namespace PacketProcess
