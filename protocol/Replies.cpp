// Decoding of the four reply kinds: the attribute walks and what they decide.
#include "protocol/Replies.h"

#include "protocol/ByteReader.h"
#include "protocol/PacketProcess.h"

#include "platform/Thread.h"

#include <algorithm>
#include <array>
#include <limits>

namespace PacketProcess {

namespace {
// Turns the payload of each reply kind into a plain struct in one pass over its attributes. The
// decoders share one shape: a ByteReader over the payload, an AttributeWalk over that reader, and
// a switch that stores the types it knows and skips the rest. A field whose attribute is missing
// keeps its default from Replies.h, and a repeated attribute overwrites the earlier one except
// where a case gathers with |= or into a list. The three scrambled kinds must be decoded with
// pkt_decode before they come here.
constexpr quint16 kAttrModel = 0x0002;
constexpr quint16 kAttrHostName = 0x0102;
constexpr quint16 kAttrFirmware = 0x0202;
constexpr quint16 kAttrAddress = 0x0201;
constexpr quint16 kAttrGateway = 0x0301;
constexpr quint16 kAttrNetmask = 0x0401;
constexpr quint16 kAttrBroadcast = 0x0501;
constexpr quint16 kAttrDNS = 0x0601;
constexpr quint16 kAttrMAC = 0x0101;
constexpr quint16 kAttrLanPort = 0x0801;
constexpr quint16 kAttrAddressMode = 0x0001;

// These codes are compared after the two type bytes have been read in the caller's byte order: the
// bytes 01 00 match 0x0100 when read big-endian.
constexpr quint16 kAttrResult = 0x0100;
constexpr quint16 kAttrAuthenticated = 0x0203;
constexpr quint16 kAttrHttpPort = 0x0D01;
constexpr quint16 kAttrHttpsPort = 0x0F01;
constexpr quint16 kAttrUseHttp = 0x0E01;
constexpr quint16 kAttrInitialised = 0x010B;
constexpr quint16 kAttrInstallStatus = 0x050B;

// Compared with the whole value, case included: "K7839" is excluded, "K7839A" is not.
constexpr std::array<const char*, 4> kExcludedModels = {"K7839", "K9378", "VXR3978", "VXR38793"};

QString text(QByteArrayView value)
{
    return QString::fromUtf8(value);
}

// Servers one per line, shown comma-separated.
QString commaLines(QByteArrayView value)
{
    // Works on the raw bytes before the UTF-8 conversion, which is possible because CR and LF
    // never occur inside a multi-byte UTF-8 character. A CR LF pair gives one comma, and a line
    // end after the last server leaves a trailing comma.
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            out.append(',');
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return text(out);
}

// A port sent as decimal digits; anything after the digits is ignored, no digits give 0.
qint32 portNumber(QByteArrayView value)
{
    qint64 v = 0;
    qsizetype i = 0;
    const bool negative = !value.isEmpty() && value[0] == '-';
    if (!value.isEmpty() && (value[0] == '-' || value[0] == '+'))
        ++i;
    // Capping at 2^31 in each step keeps a long run of digits from overflowing qint64. The cap is
    // one above the qint32 maximum so that -2147483648 still comes out exactly, while the positive
    // value is clamped to 2147483647 below.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        v = qMin<qint64>(v * 10 + (value[i] - '0'), qint64(1) << 31);
    v = negative ? -v : v;
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}
} // namespace

QStringList DiscoverReply::cells(int row, int last_index) const
{
    // The order must follow UnitColumn, because m_process_info_resp reads the cells back by those
    // indexes. Row index 0 is shown as 1, and a last_index of 4 gives 105 in the last cell.
    return {QString::number(row + 1),
            host_name,
            ip,
            mac,
            gateway,
            netmask,
            broadcast,
            dns,
            lan_port,
            model,
            firmware,
            mode,
            QString::number(ip_to_value(ip)),
            QString::number(last_index + 101)};
}

DiscoverReply decode_discover(QByteArrayView payload, bool littleEndian)
{
    DiscoverReply reply;
    const ByteReader reader(payload);
    // The walk keeps a reference to reader, not a copy, so reader has to be declared first and
    // outlive it.
    AttributeWalk walk(reader, littleEndian);
    Attribute a;
    while (walk.next(a)) {
        const QByteArrayView value = walk.value(a);
        switch (a.type) {
        case kAttrModel:
            reply.model = text(value);
            // The flag only goes up: a later model name replaces model but does not clear an
            // earlier match.
            for (const char* excluded : kExcludedModels)
                reply.excluded_model |= value == QByteArrayView(excluded);
            break;
        case kAttrHostName:
            reply.host_name = text(value);
            break;
        case kAttrFirmware:
            reply.firmware = text(value);
            break;
        case kAttrAddress:
            // fixed() takes four bytes whatever length the attribute claims and fills with zeros
            // past the payload's end, so ip_text is never given fewer than four.
            reply.ip = ip_text(walk.fixed(a, 4));
            break;
        case kAttrGateway:
            reply.gateway = ip_text(walk.fixed(a, 4));
            break;
        case kAttrNetmask:
            reply.netmask = ip_text(walk.fixed(a, 4));
            break;
        case kAttrBroadcast:
            reply.broadcast = ip_text(walk.fixed(a, 4));
            break;
        case kAttrDNS:
            reply.dns = commaLines(value);
            break;
        case kAttrMAC:
            reply.mac = mac_text(walk.fixed(a, 6));
            reply.macs << reply.mac;
            break;
        case kAttrLanPort:
            // Interface names count from 0 and the labels from 1. A name other than these two is
            // shown as it was sent.
            if (value == QByteArrayView("eth0"))
                reply.lan_port = QStringLiteral("LAN1");
            else if (value == QByteArrayView("eth1"))
                reply.lan_port = QStringLiteral("LAN2");
            else
                reply.lan_port = text(value);
            break;
        case kAttrAddressMode:
            // An empty value names no mode.
            if (value.isEmpty())
                reply.mode.clear();
            else if (value[0] == 1)
                reply.mode = QStringLiteral("DHCP");
            else if (value[0] == 0)
                reply.mode = QStringLiteral("FixedIP");
            else
                reply.mode = text(value);
            break;
        default:
            break;
        }
        platform::giveWay();
    }
    return reply;
}

InfoReply decode_info(QByteArrayView plain, bool littleEndian)
{
    InfoReply reply;
    const ByteReader reader(plain);
    AttributeWalk walk(reader, littleEndian);
    Attribute a;
    while (walk.next(a)) {
        switch (a.type) {
        case kAttrAuthenticated:
            // A later refusal does not withdraw an acceptance.
            reply.accepted |= walk.first_byte(a) == 1;
            break;
        case kAttrHttpPort:
            // The port travels as text, so the digits 8080 are four characters and not a two-byte
            // number. An attribute without digits sets 0; only a missing attribute keeps the
            // default 80.
            reply.http_port = portNumber(walk.value(a));
            break;
        case kAttrHttpsPort:
            reply.https_port = portNumber(walk.value(a));
            break;
        case kAttrUseHttp:
            // The attribute speaks of HTTP and the field of HTTPS, hence the inversion: 1 gives
            // false, and any other byte, 0 included, gives true. Without the attribute the field
            // stays false.
            reply.use_https = walk.first_byte(a) != 1;
            break;
        case kAttrInitialised:
            // Compared with the character '1' (0x31), not with the number 1 as in the cases above.
            // Assigning false still sets the optional, which keeps a reported "no" apart from no
            // report.
            reply.initialised = walk.first_byte(a) == '1';
            break;
        default:
            break;
        }
        platform::giveWay();
    }
    return reply;
}

ConfReply decode_conf(QByteArrayView plain, bool littleEndian)
{
    ConfReply reply;
    const ByteReader reader(plain);
    AttributeWalk walk(reader, littleEndian);
    Attribute a;
    while (walk.next(a)) {
        switch (a.type) {
        case kAttrResult:
            reply.result = walk.first_byte(a);
            break;
        case kAttrAuthenticated:
            // A plain assignment, so the last occurrence counts; in decode_info a single
            // acceptance stands.
            reply.authenticated = walk.first_byte(a) == 1;
            break;
        case kAttrAddress:
            // Sets the optional even for an address of all zeros, and m_process_conf_resp then
            // stores that in set_IP if the reply was a success.
            reply.address = ip_text(walk.fixed(a, 4));
            break;
        default:
            break;
        }
        platform::giveWay();
    }
    return reply;
}

UpgradeReply decode_upgrade(QByteArrayView plain, bool littleEndian)
{
    UpgradeReply reply;
    const ByteReader reader(plain);
    AttributeWalk walk(reader, littleEndian);
    Attribute a;
    while (walk.next(a)) {
        switch (a.type) {
        case kAttrResult:
            // The raw byte, 0 to 255; the handlers take only 1 as success, and other values show
            // up just in the log line.
            reply.result = walk.first_byte(a);
            break;
        case kAttrAuthenticated:
            reply.authenticated = walk.first_byte(a) == 1;
            break;
        case kAttrInstallStatus:
            // Stays 0 when the attribute is missing, which m_process_upgrade_resp cannot tell from
            // a reported 0 and shows as starting.
            reply.status = walk.first_byte(a);
            break;
        default:
            break;
        }
        platform::giveWay();
    }
    return reply;
}

QString auth_log_line(bool authenticated, int result)
{
    return (authenticated ? QStringLiteral("[Auth OK][") : QStringLiteral("[Auth Fail][")) + QString::number(result) +
           u']';
}

} // namespace PacketProcess
