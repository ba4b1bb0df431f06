#pragma once
// Units on the in-memory network: each answers the discovery and login
// requests that reach it, as a unit on the LAN does.

#include "support/UnitWire.h"

#include "platform/FakeTransport.h"

#include <QList>

#include <functional>

namespace wizard_test {

struct FakeUnit
{
    unitwire::UnitInfo info;
    bool answersDiscovery = true;
    bool answersLogin = true;
    int discoveryCopies = 1; // a unit seen through two paths answers twice
};

// Answers as every listed unit would; `units` may change between requests.
class FakeLan
{
public:
    explicit FakeLan(platform::FakeTransport& net) : m_net(net)
    {
        m_net.peer = [this](const platform::FakeTransport::Sent& s) { answer(s); };
    }
    ~FakeLan() { m_net.peer = nullptr; }

    QList<FakeUnit> units;
    int loginRequests = 0;
    int discoveryRequests = 0;
    QList<unitwire::LoginRequest> logins;

private:
    void answer(const platform::FakeTransport::Sent& s)
    {
        if (s.toPort != 11000 || s.to != QHostAddress(QHostAddress::Broadcast))
            return;
        const QString requester = s.from.toString();
        if (unitwire::isDiscoveryRequest(s.data)) {
            ++discoveryRequests;
            for (const FakeUnit& u : units)
                if (u.answersDiscovery)
                    for (int i = 0; i < u.discoveryCopies; ++i)
                        m_net.deliver(unitwire::discoveryReply(u.info, requester), 11001, QHostAddress(u.info.ip));
            return;
        }
        if (const auto login = unitwire::readLoginRequest(s.data)) {
            ++loginRequests;
            logins << *login;
            for (const FakeUnit& u : units)
                if (u.answersLogin && u.info.mac == login->mac)
                    m_net.deliver(unitwire::loginReply(u.info, *login, requester), 11001, QHostAddress(u.info.ip));
        }
    }

    platform::FakeTransport& m_net;
};

} // namespace wizard_test
