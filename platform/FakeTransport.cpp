#include "platform/FakeTransport.h"

#include <QPointer>
#include <QTimer>

#include <deque>

#include <time.h>

namespace platform {

// Below the platform's rules it keeps Qt's for an unbuffered UDP socket: a
// ready signal from the event loop for what is pending, none while that
// signal is still being emitted, and none again until a read (which may find
// nothing) re-arms it.
class FakeDatagramSocket : public DatagramSocket
{
public:
    explicit FakeDatagramSocket(FakeTransport* net) : m_net(net) {}

    // Fails as Qt's bind does, with Qt's words.
    bool bind(const QHostAddress& address, quint16 port) override
    {
        if (m_bound)
            return false; // Qt leaves its error as it was (and warns)
        // Counts the sockets in the list, to which createSocket has already added this one: the
        // first socket made gets 40001.
        if (port == 0)
            port = static_cast<quint16>(40000 + m_net->m_sockets.size());
        for (const auto& other : m_net->m_sockets) {
            auto* o = static_cast<FakeDatagramSocket*>(other.data());
            if (o && o != this && o->m_bound && o->m_port == port &&
                (o->m_address == address || o->m_address == QHostAddress::AnyIPv4 ||
                 address == QHostAddress::AnyIPv4)) {
                m_error = QStringLiteral("The bound address is already in use"); // no address sharing
                return false;
            }
        }
        m_address = address;
        m_port = port;
        m_bound = true;
        // Closing does not lower this count: bindsMade tells how often a port was bound,
        // boundSocketCount how many sockets hold it now.
        ++m_net->m_binds[port];
        return true;
    }
    bool isBound() const override { return m_bound; }
    QString errorString() const override { return m_error; }
    quint16 localPort() const override { return m_bound ? m_port : 0; }
    QHostAddress localAddress() const override { return m_address; }
    qint64 send(const QByteArray& data, const QHostAddress& to, quint16 port) override
    {
        // An unbound sender gets a port first, so that the record below carries an address to
        // which a reply can be sent.
        if (!m_bound)
            bind(QHostAddress::AnyIPv4, 0);
        FakeTransport::Sent s{m_address, m_port, to, port, data};
        // Recorded before the callback runs, so peer finds its datagram in the list. If peer calls
        // deliver at once, the answer is merely queued, and send returns before the ready signal.
        m_net->sent << s;
        if (m_net->peer)
            m_net->peer(s);
        return data.size();
    }
    void setReceiveBufferSize(int bytes) override { m_bufferSize = bytes; }

    void enqueue(const Datagram& d)
    {
        m_queue.push_back(d);
        notifySoon();
    }
    int queued() const { return int(m_queue.size()); }
    // deliver and queuedDatagrams ask with AnyIPv4, which matches a socket bound to AnyIPv4 and
    // passes over one bound to a particular address.
    bool accepts(quint16 port, const QHostAddress& to) const
    {
        return m_bound && m_port == port && (m_address == QHostAddress::AnyIPv4 || m_address == to);
    }

protected:
    bool socketHasDatagram() const override { return !m_queue.empty(); }
    Datagram socketReceive(qint64 maxBytes) override
    {
        m_signalled = false;
        if (m_queue.empty())
            return {};
        spend(m_net->receiveCost);
        Datagram d = std::move(m_queue.front());
        m_queue.pop_front();
        // As Qt's read does: room for maxBytes, then cut to what came.
        QByteArray data;
        data.reserve(maxBytes);
        data.append(d.data.left(maxBytes));
        d.data = std::move(data);
        notifySoon();
        return d;
    }
    void socketClose() override
    {
        m_bound = false;
        m_queue.clear();
    }

private:
    static void spend(std::chrono::microseconds cpu)
    {
        if (cpu.count() <= 0)
            return;
        const auto now = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
        };
        const auto end = now() + cpu;
        while (now() < end) {
        }
    }

    void notifySoon()
    {
        // One timer is enough for a burst: three datagrams queued in a row cause one signal, and
        // the read of the first schedules the next.
        if (m_notifyScheduled || m_signalled || m_queue.empty())
            return;
        m_notifyScheduled = true;
        // With the socket as context, Qt drops the call if the socket is destroyed before it is
        // due.
        QTimer::singleShot(0, this, [this] {
            m_notifyScheduled = false;
            if (m_queue.empty() || m_signalled)
                return;
            m_signalled = true;
            if (m_emitting)
                return; // swallowed, as Qt swallows it: nothing more until a read
            m_emitting = true;
            // The ready handler may destroy the socket; without this guard the flag would then be
            // written into freed memory.
            QPointer<FakeDatagramSocket> self(this);
            socketReady();
            if (self)
                m_emitting = false;
        });
    }

    FakeTransport* m_net;
    QHostAddress m_address;
    quint16 m_port = 0;
    bool m_bound = false;
    bool m_notifyScheduled = false;
    bool m_signalled = false;
    bool m_emitting = false;
    int m_bufferSize = 0;
    QString m_error = QStringLiteral("Unknown error");
    std::deque<Datagram> m_queue;
};

// The caller owns the socket, but the socket keeps a plain pointer back, so the transport must
// outlive it.
std::unique_ptr<DatagramSocket> FakeTransport::createSocket()
{
    auto socket = std::make_unique<FakeDatagramSocket>(this);
    m_sockets << socket.get();
    return socket;
}

// When no bound socket matches, the datagram vanishes without notice, as it does with real UDP.
void FakeTransport::deliver(const QByteArray& data, quint16 port, const QHostAddress& from, quint16 fromPort)
{
    for (const auto& s : m_sockets) {
        auto* socket = static_cast<FakeDatagramSocket*>(s.data());
        if (socket && socket->accepts(port, QHostAddress::AnyIPv4))
            socket->enqueue({data, from, fromPort});
    }
}

int FakeTransport::bindsMade(quint16 port) const
{
    return m_binds.value(port);
}

int FakeTransport::queuedDatagrams(quint16 port) const
{
    int n = 0;
    for (const auto& s : m_sockets) {
        auto* socket = static_cast<FakeDatagramSocket*>(s.data());
        if (socket && socket->accepts(port, QHostAddress::AnyIPv4))
            n += socket->queued();
    }
    return n;
}

// An unbound socket reports port 0, so asking for port 0 counts the unbound ones.
int FakeTransport::boundSocketCount(quint16 port) const
{
    int n = 0;
    for (const auto& s : m_sockets)
        if (s && s->localPort() == port)
            ++n;
    return n;
}

} // namespace platform
