#pragma once
// The NAS management protocol: one module of functions with module-wide
// state. It builds every request the wizard broadcasts, checks every datagram
// that arrives, and decodes the replies into the unit record; what a reply
// changes in the windows goes through the WindowSide (WindowSide.h).

#include "protocol/FixedField.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace PacketProcess {

// Reply codes, as waitfor holds them: class + 256 * message.
constexpr quint16 kDiscoverReply = 0x0201;
constexpr quint16 kInfoReply = 0x0202;
constexpr quint16 kConfReply = 0x0402;
constexpr quint16 kUpgradeReply = 0x0205;
constexpr quint16 kNothingAwaited = 0xFFFF;

// The record of the unit being set up. Text and byte fields keep to their
// widths (FixedField.h); the rest are plain values.
struct type_target
{
    FixedText<16> str_IP; // the unit's present address
    FixedText<32> str_ID; // the login the unit accepted
    FixedText<32> str_PW;
    FixedBytes<6> byte_mac; // the unit's MAC, raw
    FixedBytes<8> byte_key; // the scramble key, each byte 0 to 7
    bool req_ok = false;    // exchange-OK flag
    qint32 list_row = 0;    // the chosen row of the unit list
    FixedText<16> set_IP;   // address to configure, or "DHCP"
    FixedText<16> set_mask;
    FixedText<16> set_gw;
    FixedText<64> set_dns; // one server per line
    FixedText<32> set_hostname;
    quint8 hdd_bays = 0;            // the slot limit: 5 from the first login request on
    FixedText<32> str_PW_change_to; // new password, empty for none
    bool chg_net = false;
    bool chg_pw = false;
    qint32 http_port = 0;
    qint32 https_port = 0;
    bool use_https = false;

    // Named writers, beside plain assignment to the field.
    void set_str_IP(const QString& v) { str_IP = v; }
    void set_str_ID(const QString& v) { str_ID = v; }
    void set_str_PW(const QString& v) { str_PW = v; }
    void set_byte_mac(const QByteArray& v) { byte_mac = v; }
    void set_byte_key(const QByteArray& v) { byte_key = v; }
    void set_set_IP(const QString& v) { set_IP = v; }
    void set_set_mask(const QString& v) { set_mask = v; }
    void set_set_gw(const QString& v) { set_gw = v; }
    void set_set_dns(const QString& v) { set_dns = v; }
    void set_set_hostname(const QString& v) { set_hostname = v; }
    void set_str_PW_change_to(const QString& v) { str_PW_change_to = v; }
};

// Module state, one set for the whole program.
extern quint16 waitfor; // awaited reply code, kNothingAwaited for none; 0 at start
extern type_target current_target;
extern QString current_PW; // the password of the last login request
extern QString current_ID; // the login ID of the last login request
extern bool LittleEndian;  // byte order of lengths and attribute heads; false at start
extern qint32 mblock_len;
extern QByteArray mblock;
extern qint32 upg_phase; // phase of the last initialisation request

// Resets the module for a new unit; returns the size of the packet buffer
// made (len), or 0 when none could be had.
int init(int len);

// Request builders: each returns the whole datagram.
QByteArray discovery_request();
QByteArray info_request(const QString& id, const QString& pw);
QByteArray conf_request(const QString& kind); // "IP" or "SECURITY"
QByteArray upgrade_request(int phase);

// Codec.
QByteArray gen_key();
quint8 rotate_r(quint8 b, int c);
quint8 rotate_l(quint8 b, int c);
QByteArray pkt_encode(QByteArrayView payload); // with current_target.byte_key
QByteArray pkt_decode(QByteArrayView payload);
// The last two bytes of the MD5 digest of payload.
QByteArray check_bytes(QByteArrayView payload);

// Address conversions.
QByteArray str_to_mac(const QString& text); // 6 bytes
QByteArray str_to_ip(const QString& text);  // 4 bytes
qint32 ip_to_value(const QString& text);
QString ip_text(QByteArrayView four); // dotted decimal of 4 bytes
QString mac_text(QByteArrayView six); // "02-0A-B3-00-4C-FE"

// Reception: a complete reply of the awaited type with right check bytes.
bool valid_response(const QByteArray& data, int len);
// Hands an accepted datagram to the handler of its type, when it answers a
// request of this computer.
void ProcessPKT(const QByteArray& datagram);

// Reply handlers; block is the payload followed by its two check bytes.
void m_process_discover(const QByteArray& block);
void m_process_info_resp(const QByteArray& block);
void m_process_conf_resp(const QByteArray& block);
void m_process_upgrade_resp(const QByteArray& block);

} // namespace PacketProcess
