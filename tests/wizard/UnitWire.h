#pragma once
// The units' side of the management protocol, written afresh for the tests:
// a unit reads discovery and login requests and answers them. It shares no
// code with the protocol module, so the wizard is never checked against
// itself. Qt Core only, so the unit simulator can use it too.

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

// Units scramble by rotating right with the key the request carried.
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

inline QByteArray attrs(const QList<Attr>& list)
{
    QByteArray out;
    for (const Attr& a : list)
        out += attr(a.type, a.value);
    return out;
}

inline QByteArray ipBytes(const QString& dotted)
{
    const quint32 v = QHostAddress(dotted).toIPv4Address();
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

inline QString macText(const QByteArray& mac)
{
    QStringList parts;
    for (char c : mac)
        parts << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('-'));
}

// A reply datagram: type bytes, the requester's address in bytes 2 to 5,
// eight key bytes (not read by the wizard), the length, payload, check bytes.
inline QByteArray reply(quint8 cls, quint8 msg, const QString& requester, const QByteArray& payload)
{
    QByteArray d;
    d.append(char(cls)).append(char(msg));
    d += ipBytes(requester);
    d += QByteArray(2, '\0');
    d += QByteArray(8, '\0');
    d += le32(quint32(payload.size()));
    d += payload;
    d += checkBytes(payload);
    return d;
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
    if (d.size() < 22 || quint8(d.at(0)) != 0x02 || quint8(d.at(1)) != 0x01)
        return std::nullopt;
    const int n = quint8(d.at(16));
    if (d.size() < 22 + n)
        return std::nullopt;
    const QByteArray scrambled = d.mid(20, n);
    if (checkBytes(scrambled) != d.mid(20 + n, 2))
        return std::nullopt;
    LoginRequest r{d.mid(2, 6), d.mid(8, 8), {}, {}};
    const QByteArray plain = unscramble(scrambled, r.key);
    int at = 0;
    while (plain.size() - at >= 6) {
        const quint16 type = quint16(quint8(plain.at(at)) | (quint8(plain.at(at + 1)) << 8));
        const quint32 len = readLe32(plain, at + 2);
        const QByteArray value = plain.mid(at + 6, int(len));
        if (type == 0x0003)
            r.id = value;
        else if (type == 0x0103)
            r.password = value;
        at += 6 + int(len);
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

} // namespace unitwire
