#pragma once
// A unit on the fake network that answers the configuration and install
// requests of the runs. It speaks the wire format with the tests' own unit
// side, so the tests do not check the protocol module against itself.

#include "support/UnitWire.h"

#include "platform/FakeTransport.h"

#include <QHostAddress>
#include <QList>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace runs_test {

using unitwire::Attr;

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
    const auto frame = unitwire::readRequest(s.data);
    if (!frame)
        return std::nullopt;
    return Request{frame->cls, frame->msg, frame->key, frame->plainAttrs(), s.from};
}

// A reply scrambled with the request's key.
inline QByteArray makeReply(quint8 cls, quint8 msg, const QHostAddress& to, const QByteArray& key,
                            const QList<Attr>& attrs)
{
    return unitwire::reply(cls, msg, to, unitwire::scramble(unitwire::attrs(attrs), key));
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
        QObject::connect(&m_gate, &QTimer::timeout, [this] {
            if (answerInstallWhen && answerInstallWhen())
                sendHeld();
        });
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
    // When set, the install answers wait until it holds; their delays count
    // from then.
    std::function<bool()> answerInstallWhen;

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
                m_held << Held{makeReply(5, 2, req->from, req->key, attrs), a.delayMs};
            }
            if (answerInstallWhen)
                m_gate.start(1);
            else
                sendHeld();
        }
    }

    void sendHeld()
    {
        m_gate.stop();
        for (const Held& h : std::exchange(m_held, {}))
            send(h.reply, h.delayMs);
    }

    void answerConf(const Request& req, const ConfAnswer& a)
    {
        QByteArray reply = unitwire::confReply(req.from, req.key, a.auth, a.result, a.address);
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

    struct Held
    {
        QByteArray reply;
        int delayMs = 0;
    };

    platform::FakeTransport& m_net;
    QList<Held> m_held;
    QTimer m_gate;
};

} // namespace runs_test
