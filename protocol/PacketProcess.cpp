// Module state, the reset for a new unit, reception and the reply handlers.
#include "protocol/PacketProcess.h"

#include "protocol/ByteReader.h"
#include "protocol/Replies.h"
#include "protocol/WindowSide.h"

#include "platform/Thread.h"

#include <algorithm>
#include <new>
#include <optional>

namespace PacketProcess {

// Holds the module's shared state and takes a received datagram from acceptance to its effect on
// current_target and the windows. valid_response tests length, awaited type and check bytes;
// ProcessPKT tests only the length and the address before it dispatches by type, so valid_response
// has to come first. The handlers of scrambled replies check the body again, decode it with
// current_target.byte_key and act on the decoded struct. They update the record even without a
// window side, while a discovery reply then has no effect.
quint16 waitfor = 0;
type_target current_target;
QString current_PW;
QString current_ID;
bool LittleEndian = false;
qint32 mblock_len = 512;
QByteArray mblock;
qint32 upg_phase = 0;

namespace {
// Borrowed, not owned: nothing here deletes it. While it is null, ProcessPKT drops every datagram.
WindowSide* g_side = nullptr;

constexpr quint32 kDarkGreen = 0x004F00;
constexpr quint32 kRed = 0xFF0000;

// The plain payload of a scrambled reply body, or nothing when its check
// bytes do not match.
std::optional<QByteArray> unscrambledPayload(const QByteArray& block)
{
    // first() and last() below need at least the two check bytes. A body of exactly two is an
    // empty payload, and passes if the digest of no bytes matches.
    if (block.size() < 2)
        return std::nullopt;
    const QByteArrayView payload = QByteArrayView(block).first(block.size() - 2);
    // The digest covers the scrambled bytes, so this test does not depend on the key and comes
    // before decoding.
    if (check_bytes(payload) != QByteArrayView(block).last(2))
        return std::nullopt;
    return pkt_decode(payload);
}
} // namespace

void setWindowSide(WindowSide* side)
{
    g_side = side;
}

WindowSide* windowSide()
{
    return g_side;
}

// A negative len makes an empty buffer and returns 0, the same answer as a failed allocation;
// after a failed allocation the record is left as it was. A successful call clears only the fields
// named below: the ports, list_row, req_ok, waitfor and the last login in current_ID and
// current_PW keep their values.
int init(int len)
{
    mblock_len = len;
    try {
        mblock = QByteArray(qMax(len, 0), '\0');
    } catch (const std::bad_alloc&) {
        mblock.clear();
        return 0;
    }
    auto& t = current_target;
    t.byte_key.clear();
    t.byte_mac.clear();
    t.str_ID.clear();
    t.str_PW.clear();
    t.str_IP.clear();
    t.set_dns.clear();
    t.set_gw.clear();
    t.set_hostname.clear();
    t.set_IP.clear();
    t.set_mask.clear();
    t.str_PW_change_to.clear();
    t.chg_net = false;
    t.chg_pw = false;
    if (g_side)
        g_side->clear_password_fields();
    return int(mblock.size());
}

bool valid_response(const QByteArray& data, int len)
{
    // Trust neither the length given nor the header: read only what is there.
    const ByteReader datagram(QByteArrayView(data).first(std::clamp<qsizetype>(len, 0, data.size())));
    const quint16 type = datagram.u16(0, LittleEndian);
    const quint64 payloadLength = datagram.u32(16, LittleEndian);
    // 22 is the 20-byte header plus two check bytes, so a payload of 10 needs at least 32 bytes.
    // The sum is made in 64 bits, because a claimed length near the 32-bit maximum would otherwise
    // wrap to a small number. Extra bytes at the end are tolerated.
    if (datagram.size() < 22 || quint64(datagram.size()) < 22 + payloadLength)
        return false;
    // A reply to an earlier request is turned away here once waitfor names another kind.
    if (type != waitfor)
        return false;
    const QByteArrayView payload = datagram.slice(20, payloadLength);
    const QByteArrayView check = datagram.slice(20 + qsizetype(payloadLength), 2);
    return check_bytes(payload) == check;
}

void ProcessPKT(const QByteArray& datagram)
{
    const ByteReader reader(datagram);
    const quint16 type = reader.u16(0, LittleEndian);
    const quint64 payloadLength = reader.u32(16, LittleEndian);
    // Ensures that body really ends with both check bytes; slice would otherwise cut it short
    // silently and the handlers would take payload bytes for check bytes.
    if (quint64(reader.size()) < 22 + payloadLength)
        return;
    const QByteArray body = reader.slice(20, payloadLength + 2).toByteArray();
    // Header bytes 2 to 5 hold the address the reply is meant for. It has to be one of the
    // wizard's own, which drops replies to requests broadcast by other computers.
    const QString host = ip_text(reader.fixed(2, 4));
    if (!g_side || !g_side->wizard_ips().contains(host))
        return;
    switch (type) {
    case kDiscoverReply:
        m_process_discover(body);
        break;
    case kInfoReply:
        m_process_info_resp(body);
        break;
    case kConfReply:
        m_process_conf_resp(body);
        break;
    case kUpgradeReply:
        m_process_upgrade_resp(body);
        break;
    default:
        break;
    }
}

void m_process_discover(const QByteArray& block)
{
    // Discovery replies travel unscrambled; the check bytes are not walked.
    const QByteArrayView payload = QByteArrayView(block).first(qMax<qsizetype>(block.size() - 2, 0));
    const DiscoverReply reply = decode_discover(payload, LittleEndian);
    if (reply.excluded_model || !g_side)
        return;
    // Tests every MAC the reply carried, not just the last one, which the row shows: one known
    // address is enough to drop the reply. A reply without any MAC passes.
    for (const QString& mac : reply.macs) {
        if (g_side->unit_list_find_mac(mac) >= 0)
            return;
        platform::giveWay();
    }
    // Read before the row is added, since cells() builds its last cell from the index that was
    // last until now.
    const int last = g_side->unit_list_last_index();
    const int row = g_side->unit_list_add_row(QStringLiteral("1"));
    if (row < 0)
        return;
    g_side->unit_list_set_cells(row, reply.cells(row, last));
    const int columns = g_side->unit_list_column_count();
    for (int column = 0; column < columns; ++column) {
        g_side->unit_list_set_cell_borders(row, column);
        platform::giveWay();
    }
}

void m_process_info_resp(const QByteArray& block)
{
    const std::optional<QByteArray> plain = unscrambledPayload(block);
    if (!plain)
        return;
    const InfoReply reply = decode_info(*plain, LittleEndian);
    // The request is answered: its time-out must not fire behind a box that
    // the handling shows (a refused login, a host name the field refuses).
    if (g_side)
        g_side->stop_Timer1();
    auto& t = current_target;
    // The ports are taken over from a refused login too. A reply that leaves them out sets them to
    // the InfoReply defaults, 80 and 443.
    t.http_port = reply.http_port;
    t.https_port = reply.https_port;
    t.use_https = reply.use_https;
    // Tests that the optional is set, then its value: a reply that says nothing leaves the radio
    // alone, while a reported false selects 0.
    if (reply.initialised && g_side)
        g_side->select_upgrade_radio(*reply.initialised ? 1 : 0);
    if (reply.accepted) {
        // The reply does not repeat the login, so the one kept by the last info_request is what
        // was accepted. conf_request later sends it from the record, where each text is cut to 32
        // bytes.
        t.str_ID = current_ID;
        t.str_PW = current_PW;
        if (g_side) {
            g_side->set_Old_PW(current_PW);
            const int row = t.list_row;
            g_side->set_Host_Field(g_side->unit_list_cell(row, ColHostName));
            g_side->select_DHCP_BTN(g_side->unit_list_cell(row, ColMode) == u"DHCP");
            g_side->set_IP_Field(g_side->unit_list_cell(row, ColIP));
            g_side->set_MASK_field(g_side->unit_list_cell(row, ColNetmask));
            g_side->set_GW_Field(g_side->unit_list_cell(row, ColGateway));
            // decode_discover turned line ends into commas for the list; this puts one server on
            // each line again.
            g_side->set_DNS_Field(g_side->unit_list_cell(row, ColDNS).replace(u',', u'\r'));
        }
        // After the fields: their change handlers may have raised chg_net.
        t.str_PW_change_to.clear();
        t.chg_net = false;
        t.chg_pw = false;
        if (g_side) {
            g_side->move_to_phase(2);
            g_side->control_buttons(0, 1, 1);
        }
    } else if (g_side) {
        g_side->message(QStringLiteral("Authentication failed"));
        g_side->clear_Pass_Field();
        g_side->control_buttons(1, 1, 1);
    }
    // Lowered after acceptance and refusal alike, undoing the true that info_request set when it
    // built the request.
    t.req_ok = false;
}

void m_process_conf_resp(const QByteArray& block)
{
    const std::optional<QByteArray> plain = unscrambledPayload(block);
    if (!plain)
        return;
    const ConfReply reply = decode_conf(*plain, LittleEndian);
    if (g_side)
        g_side->append_LB1(auth_log_line(reply.authenticated, reply.result));
    // Both are needed. Their defaults are false and 0, so a reply that lacks either attribute
    // counts as a failure.
    const bool success = reply.authenticated && reply.result == 1;
    current_target.req_ok = success;
    if (g_side)
        g_side->set_Browser_BTN_enabled(success);
    // Only a reply that names an address replaces the one to configure.
    if (success && reply.address)
        current_target.set_IP = *reply.address;
    // Comes last, on failure too, so that the worker finds req_ok and set_IP settled when it
    // wakes.
    if (g_side)
        g_side->wake_config_worker();
}

void m_process_upgrade_resp(const QByteArray& block)
{
    const std::optional<QByteArray> plain = unscrambledPayload(block);
    if (!plain)
        return;
    const UpgradeReply reply = decode_upgrade(*plain, LittleEndian);
    // Answered, also when refused: no "Operation timeout!" may follow the
    // refusal's box.
    if (g_side)
        g_side->stop_Timer1();
    if (g_side)
        g_side->append_LB1(auth_log_line(reply.authenticated, reply.result));
    // Only the result decides here; authenticated just goes into the log line. A reply without a
    // result attribute counts as refused, as the default is 0.
    if (reply.result != 1) {
        if (g_side)
            g_side->message(QStringLiteral("Authentication failed"));
        current_target.req_ok = false;
        return;
    }
    current_target.req_ok = true;
    // Install status is shown for phase 2 only; for other phases req_ok is the whole outcome.
    if (upg_phase != 2)
        return;
    // 1 means done and 0 started. Any other value is a failure and takes back the req_ok raised
    // above, although the request itself was accepted.
    if (reply.status == 1) {
        if (g_side)
            g_side->set_INSTALL_DONE(0);
    } else if (reply.status == 0) {
        if (g_side)
            g_side->mark_Install_chk(kDarkGreen, QStringLiteral("Starting..."));
    } else {
        if (g_side)
            g_side->mark_Install_chk(kRed, QStringLiteral("Failed"));
        current_target.req_ok = false;
    }
}

} // namespace PacketProcess
