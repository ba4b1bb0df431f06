#pragma once
// The units' side of the management protocol, written afresh for the tests:
// the wire primitives (little-endian integers, the rotation that scrambles
// with a request's key, attributes, check bytes, datagram headers) and a unit
// that reads discovery, login and configuration requests and answers them. It shares no code
// with the protocol module, so the module and the wizard are never checked
// against themselves. Qt Core and Network only, so the unit simulator can use
// it too.

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace unitwire {

inline QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char(v >> 8);
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

inline quint16 readLe16(const QByteArray& b, int at)
{
    return quint16(quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8));
}

inline quint32 readLe32(const QByteArray& b, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

inline quint8 rotr(quint8 b, int c)
{
    c &= 7;
    return c ? quint8((b >> c) | (b << (8 - c))) : b;
}

inline quint8 rotl(quint8 b, int c)
{
    c &= 7;
    return c ? quint8((b << c) | (b >> (8 - c))) : b;
}

// Units scramble a reply by rotating each byte right by the matching byte of
// the key the request carried, and unscramble a request by rotating left.
inline QByteArray scramble(QByteArray data, const QByteArray& key)
{
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(rotr(quint8(data.at(i)), quint8(key.at(i % 8))));
    return data;
}

inline QByteArray unscramble(QByteArray data, const QByteArray& key)
{
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(rotl(quint8(data.at(i)), quint8(key.at(i % 8))));
    return data;
}

inline QByteArray checkBytes(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Md5).right(2);
}

struct Attr
{
    quint16 type;
    QByteArray value;
};

inline QByteArray attr(quint16 type, const QByteArray& value)
{
    return le16(type) + le32(quint32(value.size())) + value;
}

inline QByteArray byteAttr(quint16 type, quint8 v)
{
    return attr(type, QByteArray(1, char(v)));
}

inline QByteArray attrs(const QList<Attr>& list)
{
    QByteArray out;
    for (const Attr& a : list)
        out += attr(a.type, a.value);
    return out;
}

// The attributes of a plain payload, in order, up to the last whole header.
inline QList<Attr> decodeAttrs(const QByteArray& plain)
{
    QList<Attr> list;
    int at = 0;
    while (plain.size() - at >= 6) {
        const quint16 type = readLe16(plain, at);
        const quint32 len = readLe32(plain, at + 2);
        list << Attr{type, plain.mid(at + 6, int(len))};
        at += 6 + int(len);
    }
    return list;
}

// An IPv4 address in network order.
inline QByteArray ipBytes(const QHostAddress& address)
{
    const quint32 v = address.toIPv4Address();
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

inline QByteArray ipBytes(const QString& dotted)
{
    return ipBytes(QHostAddress(dotted));
}

inline QString macText(const QByteArray& mac)
{
    QStringList parts;
    for (char c : mac)
        parts << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('-'));
}

// What follows a reply's header: the payload as given (already scrambled
// where the kind is) and its check bytes.
inline QByteArray body(const QByteArray& payload)
{
    return payload + checkBytes(payload);
}

// A reply datagram: type bytes, the requester's address in bytes 2 to 5,
// eight key bytes (not read by the wizard), the length, then the body.
inline QByteArray reply(quint8 cls, quint8 msg, const QHostAddress& requester, const QByteArray& payload)
{
    QByteArray d;
    d.append(char(cls)).append(char(msg));
    d += ipBytes(requester);
    d += QByteArray(2, '\0');
    d += QByteArray(8, '\0');
    d += le32(quint32(payload.size()));
    d += body(payload);
    return d;
}

inline QByteArray reply(quint8 cls, quint8 msg, const QString& requester, const QByteArray& payload)
{
    return reply(cls, msg, QHostAddress(requester), payload);
}

// A request datagram as a unit reads it: type bytes, the unit's MAC, the key,
// the length at byte 16, payload from byte 20 (still scrambled), check bytes.
struct RequestFrame
{
    quint8 cls = 0;
    quint8 msg = 0;
    QByteArray mac;
    QByteArray key;
    QByteArray payload;
    QByteArray check;

    bool checkBytesMatch() const { return checkBytes(payload) == check; }
    QList<Attr> plainAttrs() const { return decodeAttrs(unscramble(payload, key)); }
};

// Nothing when the datagram is shorter than its header and the length it
// claims (bytes 16 to 19, unsigned 32-bit little-endian).
inline std::optional<RequestFrame> readRequest(const QByteArray& d)
{
    if (d.size() < 22)
        return std::nullopt;
    const quint32 claimed = readLe32(d, 16);
    if (claimed > quint32(d.size() - 22))
        return std::nullopt;
    const int n = int(claimed);
    return RequestFrame{quint8(d.at(0)), quint8(d.at(1)), d.mid(2, 6), d.mid(8, 8), d.mid(20, n), d.mid(20 + n, 2)};
}

struct UnitInfo
{
    QString host = QStringLiteral("nas-one");
    QString ip = QStringLiteral("198.51.100.2");
    QByteArray mac = QByteArray::fromHex("020AB3004CFE");
    QString gateway = QStringLiteral("198.51.100.254");
    QString netmask = QStringLiteral("255.255.255.0");
    QString broadcast = QStringLiteral("198.51.100.255");
    QByteArray dns = "198.51.100.53\r\n198.51.100.54";
    QByteArray lan = "eth0";
    QByteArray model = "QN-4200";
    QByteArray firmware = "2.1.7";
    quint8 mode = 0; // 0 fixed, 1 DHCP
    QByteArray password = "secret";
    bool initialised = true;
    QByteArray httpPort;  // sent when not empty
    QByteArray httpsPort; // sent when not empty
    std::optional<quint8> useHttp;
};

inline QByteArray discoveryPayload(const UnitInfo& u)
{
    return attrs({{0x0002, u.model},
                  {0x0102, u.host.toUtf8()},
                  {0x0202, u.firmware},
                  {0x0201, ipBytes(u.ip)},
                  {0x0301, ipBytes(u.gateway)},
                  {0x0401, ipBytes(u.netmask)},
                  {0x0501, ipBytes(u.broadcast)},
                  {0x0601, u.dns},
                  {0x0101, u.mac},
                  {0x0801, u.lan},
                  {0x0001, QByteArray(1, char(u.mode))}});
}

inline QByteArray discoveryReply(const UnitInfo& u, const QString& requester)
{
    return reply(0x01, 0x02, requester, discoveryPayload(u));
}

inline bool isDiscoveryRequest(const QByteArray& d)
{
    return d == QByteArray::fromHex("0101") + QByteArray(20, '\0');
}

struct LoginRequest
{
    QByteArray mac;
    QByteArray key;
    QByteArray id;
    QByteArray password;
};

// Reads a login request (02 01) as a unit does; nothing when it is not one
// or its check bytes are wrong.
inline std::optional<LoginRequest> readLoginRequest(const QByteArray& d)
{
    const std::optional<RequestFrame> req = readRequest(d);
    if (!req || req->cls != 0x02 || req->msg != 0x01 || !req->checkBytesMatch())
        return std::nullopt;
    LoginRequest r{req->mac, req->key, {}, {}};
    for (const Attr& a : req->plainAttrs()) {
        if (a.type == 0x0003)
            r.id = a.value;
        else if (a.type == 0x0103)
            r.password = a.value;
    }
    return r;
}

inline QByteArray loginReplyPayload(const UnitInfo& u, bool accepted)
{
    QList<Attr> list{{0x0203, QByteArray(1, char(accepted ? 1 : 0))},
                     {0x010B, QByteArray(1, u.initialised ? '1' : '0')}};
    if (!u.httpPort.isEmpty())
        list.append({0x0D01, u.httpPort});
    if (!u.httpsPort.isEmpty())
        list.append({0x0F01, u.httpsPort});
    if (u.useHttp)
        list.append({0x0E01, QByteArray(1, char(*u.useHttp))});
    return attrs(list);
}

inline QByteArray loginReply(const UnitInfo& u, const LoginRequest& r, const QString& requester)
{
    const bool accepted = r.mac == u.mac && r.id == "admin" && r.password == u.password;
    return reply(0x02, 0x02, requester, scramble(loginReplyPayload(u, accepted), r.key));
}

// The answer to a configuration section (02 03): 02 04, scrambled with the
// request's key; the unit's new address in 0x0201 when one is given.
inline QByteArray confReply(const QHostAddress& requester, const QByteArray& key, bool auth, int result,
                            const QString& address = QString())
{
    QList<Attr> list{{0x0203, QByteArray(1, char(auth ? 1 : 0))}, {0x0100, QByteArray(1, char(result))}};
    if (!address.isEmpty())
        list.append({0x0201, ipBytes(address)});
    return reply(0x02, 0x04, requester, scramble(attrs(list), key));
}

inline bool isConfRequest(const RequestFrame& r)
{
    return r.cls == 0x02 && r.msg == 0x03 && r.checkBytesMatch();
}

} // namespace unitwire
