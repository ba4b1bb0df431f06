#pragma once

#include "platform/Transport.h"

#include <QHash>
#include <QPointer>

#include <chrono>
#include <functional>

namespace platform {

// An in-memory transport for tests: it records every datagram sent, hands it
// to an optional peer (a fake unit), and delivers datagrams to the sockets
// bound to their port, asynchronously as a real network would. Its sockets
// signal as Qt's do, so a reader that the real socket would leave deaf is
// left deaf here too.
class FakeTransport : public Transport
{
public:
    struct Sent
    {
        QHostAddress from;
        quint16 fromPort = 0;
        QHostAddress to;
        quint16 toPort = 0;
        QByteArray data;
    };

    QList<QHostAddress> addresses;
    QList<Sent> sent;
    // Called for every datagram sent; a fake unit answers with deliver().
    std::function<void(const Sent&)> peer;
    // The CPU time of the reading thread that taking one datagram off a
    // socket costs, as on a slow machine: a reader's bound in time then
    // shows in what it reads and in the thread's CPU time.
    std::chrono::microseconds receiveCost{0};

    QList<QHostAddress> interfaceAddresses() override { return addresses; }
    std::unique_ptr<DatagramSocket> createSocket() override;

    // Queues the datagram on every socket bound to port (0.0.0.0 or the
    // address it was sent to) and raises readyRead from the event loop.
    void deliver(const QByteArray& data, quint16 port, const QHostAddress& from = QHostAddress(QStringLiteral("198.51.100.2")),
                 quint16 fromPort = 11000);

    int boundSocketCount(quint16 port) const;
    // Successful binds to port so far, by any socket.
    int bindsMade(quint16 port) const;
    // Datagrams delivered to the sockets bound to port and not yet taken
    // off them.
    int queuedDatagrams(quint16 port) const;

private:
    friend class FakeDatagramSocket;
    QList<QPointer<DatagramSocket>> m_sockets;
    QHash<quint16, int> m_binds;
};

} // namespace platform
