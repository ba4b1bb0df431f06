#pragma once
// A window side that records every effect in order, as text, and holds a
// unit list of its own so that the handlers' reads of it are real.

#include "protocol/Replies.h"
#include "protocol/WindowSide.h"

#include <QList>

#include <QStringList>
#include <functional>

// This computer's address as the recording side reports it at first: the
// requester the tests' replies name.
inline const QString kThisComputer = QStringLiteral("198.51.100.1");

// Everything but the duplicate lookup, which each side brings for the rows it
// can hold.
class RecordingSideBase : public PacketProcess::WindowSide
{
public:
    QStringList calls;
    QStringList interfaces{kThisComputer};
    QList<QStringList> rows; // the unit list, 14 cells a row
    int lastAdded = -1;
    // Runs when a page field is filled, as the field's change handler would.
    std::function<void()> onFieldFilled;

    QStringList wizard_ips() override { return interfaces; }
    int unit_list_row_count() override { return int(rows.size()); }
    QString unit_list_cell(int row, int column) override
    {
        return row >= 0 && row < rows.size() && column >= 0 && column < rows[row].size() ? rows[row][column]
                                                                                         : QString();
    }
    int unit_list_last_index() override { return lastAdded; }
    int unit_list_add_row(const QString& first) override
    {
        rows.append(QStringList{first});
        lastAdded = int(rows.size()) - 1;
        calls << QStringLiteral("add_row(%1)").arg(first);
        return lastAdded;
    }
    void unit_list_set_cells(int row, const QStringList& cells) override
    {
        rows[row] = cells;
        calls << QStringLiteral("set_cells(%1)").arg(row);
    }
    int unit_list_column_count() override { return 14; }
    void unit_list_set_cell_borders(int row, int column) override
    {
        calls << QStringLiteral("borders(%1,%2)").arg(row).arg(column);
    }
    void select_upgrade_radio(int member) override { calls << QStringLiteral("upgrade_radio(%1)").arg(member); }
    void set_Old_PW(const QString& pw) override { calls << QStringLiteral("Old_PW(%1)").arg(pw); }
    void set_Host_Field(const QString& t) override { calls << QStringLiteral("Host_Field(%1)").arg(t); }
    void select_DHCP_BTN(bool dhcp) override { calls << QStringLiteral("DHCP_BTN(%1)").arg(dhcp ? 1 : 0); }
    void set_IP_Field(const QString& t) override
    {
        calls << QStringLiteral("IP_Field(%1)").arg(t);
        if (onFieldFilled)
            onFieldFilled();
    }
    void set_MASK_field(const QString& t) override { calls << QStringLiteral("MASK_field(%1)").arg(t); }
    void set_GW_Field(const QString& t) override { calls << QStringLiteral("GW_Field(%1)").arg(t); }
    void set_DNS_Field(const QString& t) override { calls << QStringLiteral("DNS_Field(%1)").arg(t); }
    void clear_Pass_Field() override { calls << QStringLiteral("clear_Pass_Field"); }
    void clear_password_fields() override { calls << QStringLiteral("clear_password_fields"); }
    void message(const QString& text) override { calls << QStringLiteral("message(%1)").arg(text); }
    void move_to_phase(int phase) override { calls << QStringLiteral("move_to_phase(%1)").arg(phase); }
    void control_buttons(int a, int b, int c) override
    {
        calls << QStringLiteral("control_buttons(%1,%2,%3)").arg(a).arg(b).arg(c);
    }
    void stop_Timer1() override { calls << QStringLiteral("stop_Timer1"); }
    void append_LB1(const QString& line) override { calls << QStringLiteral("LB1(%1)").arg(line); }
    void set_Browser_BTN_enabled(bool on) override { calls << QStringLiteral("Browser_BTN(%1)").arg(on ? 1 : 0); }
    void wake_config_worker() override { calls << QStringLiteral("wake"); }
    void set_INSTALL_DONE(int v) override { calls << QStringLiteral("INSTALL_DONE(%1)").arg(v); }
    void mark_Install_chk(quint32 rgb, const QString& text) override
    {
        calls << QStringLiteral("Install_chk(%1,%2)").arg(rgb, 6, 16, QChar(u'0')).arg(text);
    }

    // The effects only, without the per-cell borders.
    QStringList effects() const
    {
        QStringList out;
        for (const QString& c : calls)
            if (!c.startsWith(u"borders("))
                out << c;
        return out;
    }
};

class RecordingSide : public RecordingSideBase
{
public:
    // Reads the rows as they stand: tests plant and edit them directly, and
    // hold a handful.
    int unit_list_find_mac(const QString& mac) override
    {
        for (int row = 0; row < rows.size(); ++row)
            if (unit_list_cell(row, PacketProcess::ColMAC) == mac)
                return row;
        return -1;
    }
};
