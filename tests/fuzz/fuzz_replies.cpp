// Everything that reads a received datagram: validation, dispatch, the four
// reply handlers and their attribute walks, in both byte orders, with and
// without a window side.
//
// Input: one flag byte, then the datagram.
//   bit 0  LittleEndian
//   bit 1  mend the check bytes of the datagram (reach the handlers past MD5)
//   bit 2  the handlers also get the datagram as a body with right check bytes
//   bit 3  the reply names this computer's address
#include "protocol/PacketProcess.h"
#include "protocol/Replies.h"
#include "protocol/WindowSide.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

using namespace PacketProcess;

namespace {

class FuzzSide : public WindowSide
{
public:
    QStringList interfaces;
    QList<QStringList> rows;

    QStringList wizard_ips() override { return interfaces; }
    int unit_list_row_count() override { return int(rows.size()); }
    QString unit_list_cell(int row, int column) override
    {
        return row >= 0 && row < rows.size() && column >= 0 && column < rows[row].size() ? rows[row][column]
                                                                                         : QString();
    }
    // The list never holds more than a few rows here.
    int unit_list_find_mac(const QString& mac) override
    {
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row].value(ColMAC) == mac)
                return row;
        return -1;
    }
    int unit_list_last_index() override { return int(rows.size()) - 1; }
    int unit_list_add_row(const QString& first) override
    {
        rows.append(QStringList{first});
        return int(rows.size()) - 1;
    }
    void unit_list_set_cells(int row, const QStringList& cells) override
    {
        if (cells.size() != UnitColumnCount)
            __builtin_trap();
        rows[row] = cells;
    }
    int unit_list_column_count() override { return UnitColumnCount; }
    void unit_list_set_cell_borders(int, int) override {}
    void select_upgrade_radio(int) override {}
    void set_Old_PW(const QString&) override {}
    void set_Host_Field(const QString&) override {}
    void select_DHCP_BTN(bool) override {}
    void set_IP_Field(const QString&) override {}
    void set_MASK_field(const QString&) override {}
    void set_GW_Field(const QString&) override {}
    void set_DNS_Field(const QString&) override {}
    void clear_Pass_Field() override {}
    void clear_password_fields() override {}
    void message(const QString&) override {}
    void move_to_phase(int) override {}
    void control_buttons(int, int, int) override {}
    void stop_Timer1() override {}
    void append_LB1(const QString&) override {}
    void set_Browser_BTN_enabled(bool) override {}
    void wake_config_worker() override {}
    void set_INSTALL_DONE(int) override {}
    void mark_Install_chk(quint32, const QString&) override {}
};

void runHandlers(const QByteArray& body)
{
    m_process_discover(body);
    m_process_info_resp(body);
    m_process_conf_resp(body);
    m_process_upgrade_resp(body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    QByteArray datagram(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    LittleEndian = flags & 1;
    current_target = type_target();
    current_target.byte_key = QByteArray::fromHex("0503070100060204");
    current_ID = QStringLiteral("admin");
    current_PW = QStringLiteral("secret");
    upg_phase = 2;

    if ((flags & 2) && datagram.size() >= 22) {
        const quint32 b16 = quint8(datagram[16]), b17 = quint8(datagram[17]), b18 = quint8(datagram[18]),
                      b19 = quint8(datagram[19]);
        const quint64 length =
            LittleEndian ? (b16 | b17 << 8 | b18 << 16 | b19 << 24) : (b19 | b18 << 8 | b17 << 16 | b16 << 24);
        if (22 + length <= quint64(datagram.size()))
            datagram.replace(qsizetype(20 + length), 2,
                             check_bytes(QByteArrayView(datagram).sliced(20, qsizetype(length))));
    }

    FuzzSide side;
    side.interfaces = {QStringLiteral("198.51.100.1")};
    if ((flags & 8) && datagram.size() >= 6)
        side.interfaces << ip_text(QByteArrayView(datagram).sliced(2, 4));
    // A list that already holds one unit, so the duplicate check has work.
    side.rows.append({"1", "", "", "02-0A-B3-00-4C-FE", "", "", "", "", "", "", "", "", "0", "100"});

    for (int round = 0; round < 2; ++round) {
        setWindowSide(round == 0 ? static_cast<WindowSide*>(&side) : nullptr);
        for (quint16 code : {kDiscoverReply, kInfoReply, kConfReply, kUpgradeReply, kNothingAwaited}) {
            waitfor = code;
            // A count that disagrees with the bytes must be harmless too.
            valid_response(datagram, int(datagram.size()) + 7);
            valid_response(datagram, int(datagram.size()) / 2);
            if (valid_response(datagram, int(datagram.size())))
                ProcessPKT(datagram);
        }
        // The dispatcher on its own, as if validation had been skipped.
        ProcessPKT(datagram);
        runHandlers(datagram);
        if (flags & 4)
            runHandlers(datagram + check_bytes(datagram));
    }
    setWindowSide(nullptr);

    decode_discover(datagram, LittleEndian);
    decode_info(datagram, LittleEndian);
    decode_conf(datagram, LittleEndian);
    decode_upgrade(datagram, LittleEndian);
    return 0;
}
