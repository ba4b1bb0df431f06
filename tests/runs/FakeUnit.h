#pragma once
// A unit on the fake network that answers the configuration and install
// requests of the runs. It speaks the wire format with an encoder of its own,
// so the tests do not check the protocol module against itself.

#include "platform/FakeTransport.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QList>
#include <QTimer>

#include <functional>
#include <optional>

namespace runs_test {

struct Attr
{
    quint16 type;
    QByteArray value;
};

inline quint8 rotateRight(quint8 b, int c)
{
    c &= 7;
    return c == 0 ? b : static_cast<quint8>((b >> c) | (b << (8 - c)));
}

inline quint8 rotateLeft(quint8 b, int c)
{
    c &= 7;
    return c == 0 ? b : static_cast<quint8>((b << c) | (b >> (8 - c)));
}

inline QByteArray scramble(const QByteArray& plain, const QByteArray& key, bool left)
{
    QByteArray out = plain;
    for (int i = 0; i < out.size(); ++i) {
        const int c = static_cast<quint8>(key.at(i % 8));
        const auto b = static_cast<quint8>(out.at(i));
        out[i] = static_cast<char>(left ? rotateLeft(b, c) : rotateRight(b, c));
    }
    return out;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

inline QByteArray encodeAttrs(const QList<Attr>& attrs)
{
    QByteArray out;
    for (const Attr& a : attrs) {
        out += static_cast<char>(a.type & 0xFF);
        out += static_cast<char>(a.type >> 8);
        out += le32(static_cast<quint32>(a.value.size()));
        out += a.value;
    }
    return out;
}

inline QList<Attr> decodeAttrs(const QByteArray& payload)
{
    QList<Attr> attrs;
    int pos = 0;
    while (payload.size() - pos >= 6) {
        const quint16 type = static_cast<quint8>(payload[pos]) | (static_cast<quint8>(payload[pos + 1]) << 8);
        quint32 len = 0;
        for (int i = 0; i < 4; ++i)
            len |= quint32(static_cast<quint8>(payload[pos + 2 + i])) << (8 * i);
        attrs << Attr{type, payload.mid(pos + 6, static_cast<int>(len))};
        pos += 6 + static_cast<int>(len);
    }
    return attrs;
}

inline QByteArray checkBytes(const QByteArray& wire)
{
    return QCryptographicHash::hash(wire, QCryptographicHash::Md5).right(2);
}

// A request as the unit reads it.
struct Request
{
    quint8 cls = 0;
    quint8 msg = 0;
    QByteArray key;
    QList<Attr> attrs;
    QHostAddress from;

    QByteArray value(quint16 type) const
    {
        for (const Attr& a : attrs)
            if (a.type == type)
                return a.value;
        return {};
    }
    // 01 network, 04 password; 0 for anything else.
    int section() const
    {
        const QByteArray code = value(0x0000);
        return cls == 2 && msg == 3 && !code.isEmpty() ? static_cast<quint8>(code[0]) : 0;
    }
    bool isInstall() const { return cls == 5 && msg == 1; }
};

inline std::optional<Request> parseRequest(const platform::FakeTransport::Sent& s)
{
    const QByteArray& d = s.data;
    if (d.size() < 22)
        return std::nullopt;
    Request r;
    r.cls = static_cast<quint8>(d[0]);
    r.msg = static_cast<quint8>(d[1]);
    r.key = d.mid(8, 8);
    const int n = static_cast<quint8>(d[16]);
    if (d.size() < 22 + n)
        return std::nullopt;
    r.attrs = decodeAttrs(scramble(d.mid(20, n), r.key, true));
    r.from = s.from;
    return r;
}

inline QByteArray makeReply(quint8 cls, quint8 msg, const QHostAddress& to, const QByteArray& key,
                            const QList<Attr>& attrs)
{
    const QByteArray wire = scramble(encodeAttrs(attrs), key, false);
    QByteArray d;
    d += static_cast<char>(cls);
    d += static_cast<char>(msg);
    const quint32 ip = to.toIPv4Address();
    for (int i = 3; i >= 0; --i)
        d += static_cast<char>((ip >> (8 * i)) & 0xFF);
    d += QByteArray(10, '\0');
    d += le32(static_cast<quint32>(wire.size()));
    d += wire;
    d += checkBytes(wire);
    return d;
}

// What the unit answers to one request; an empty optional means silence.
struct ConfAnswer
{
    bool auth = true;
    int result = 1;
    QString address; // carried in 0x0201 when not empty
    int delayMs = 0; // real milliseconds, not scaled
    bool badCheck = false;
};

struct InstallAnswer
{
    int result = 1;
    int status = 1;
    int delayMs = 0;
};

class FakeUnit
{
public:
    explicit FakeUnit(platform::FakeTransport& net) : m_net(net)
    {
        m_net.peer = [this](const platform::FakeTransport::Sent& s) { onSent(s); };
    }
    ~FakeUnit() { m_net.peer = nullptr; }

    // Answers to the network and password sections, one per copy received.
    std::optional<ConfAnswer> network = ConfAnswer{};
    std::optional<ConfAnswer> password = ConfAnswer{};
    // Answer only the first copy of a request (the request leaves once per interface).
    bool firstCopyOnly = false;
    // Install answers, sent in order after the install request.
    QList<InstallAnswer> install = {InstallAnswer{}};
    std::function<void()> onInstall;

    QList<Request> requests;

    int count(int section) const
    {
        int n = 0;
        for (const Request& r : requests)
            n += r.section() == section;
        return n;
    }
    int installCount() const
    {
        int n = 0;
        for (const Request& r : requests)
            n += r.isInstall();
        return n;
    }

private:
    void onSent(const platform::FakeTransport::Sent& s)
    {
        // Only a broadcast to the management port reaches the unit.
        if (s.toPort != 11000 || s.to != QHostAddress(QHostAddress::Broadcast))
            return;
        const auto req = parseRequest(s);
        if (!req)
            return;
        requests << *req;
        if (req->section() == 1 || req->section() == 4) {
            const bool first = (req->section() == 1 ? count(1) : count(4)) == 1;
            const auto& answer = req->section() == 1 ? network : password;
            if (answer && (first || !firstCopyOnly))
                answerConf(*req, *answer);
        } else if (req->isInstall()) {
            if (onInstall)
                onInstall();
            for (const InstallAnswer& a : install) {
                QList<Attr> attrs{{0x0100, QByteArray(1, char(a.result))},
                                  {0x0203, QByteArray(1, 1)},
                                  {0x050B, QByteArray(1, char(a.status))}};
                send(makeReply(5, 2, req->from, req->key, attrs), a.delayMs);
            }
        }
    }

    void answerConf(const Request& req, const ConfAnswer& a)
    {
        QList<Attr> attrs{{0x0203, QByteArray(1, a.auth ? 1 : 0)}, {0x0100, QByteArray(1, char(a.result))}};
        if (!a.address.isEmpty()) {
            const quint32 ip = QHostAddress(a.address).toIPv4Address();
            QByteArray b;
            for (int i = 3; i >= 0; --i)
                b += static_cast<char>((ip >> (8 * i)) & 0xFF);
            attrs << Attr{0x0201, b};
        }
        QByteArray reply = makeReply(2, 4, req.from, req.key, attrs);
        if (a.badCheck)
            reply[reply.size() - 1] = static_cast<char>(reply.at(reply.size() - 1) ^ 0x5A);
        send(reply, a.delayMs);
    }

    void send(const QByteArray& reply, int delayMs)
    {
        if (delayMs <= 0) {
            m_net.deliver(reply, 11001);
            return;
        }
        QTimer::singleShot(delayMs, [net = &m_net, reply] { net->deliver(reply, 11001); });
    }

    platform::FakeTransport& m_net;
};

} // namespace runs_test
