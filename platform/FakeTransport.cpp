#include "platform/FakeTransport.h"

#include <QTimer>

#include <deque>

namespace platform {

class FakeDatagramSocket : public DatagramSocket
{
public:
    explicit FakeDatagramSocket(FakeTransport* net) : m_net(net) {}

    bool bind(const QHostAddress& address, quint16 port) override
    {
        if (m_bound)
            return false;
        if (port == 0)
            port = static_cast<quint16>(40000 + m_net->m_sockets.size());
        for (const auto& other : m_net->m_sockets) {
            auto* o = static_cast<FakeDatagramSocket*>(other.data());
            if (o && o != this && o->m_bound && o->m_port == port &&
                (o->m_address == address || o->m_address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv4))
                return false; // no address sharing
        }
        m_address = address;
        m_port = port;
        m_bound = true;
        return true;
    }
    quint16 localPort() const override { return m_bound ? m_port : 0; }
    QHostAddress localAddress() const override { return m_address; }
    qint64 send(const QByteArray& data, const QHostAddress& to, quint16 port) override
    {
        if (!m_bound)
            bind(QHostAddress::AnyIPv4, 0);
        FakeTransport::Sent s{m_address, m_port, to, port, data};
        m_net->sent << s;
        if (m_net->peer)
            m_net->peer(s);
        return data.size();
    }
    bool hasPendingDatagrams() const override { return !m_queue.empty(); }
    Datagram receive(qint64 maxBytes) override
    {
        if (m_queue.empty())
            return {};
        Datagram d = std::move(m_queue.front());
        m_queue.pop_front();
        d.data.truncate(maxBytes);
        return d;
    }
    void setReceiveBufferSize(int bytes) override { m_bufferSize = bytes; }
    void close() override
    {
        m_bound = false;
        m_queue.clear();
    }

    void enqueue(const Datagram& d)
    {
        m_queue.push_back(d);
        if (m_notifyPending)
            return;
        m_notifyPending = true;
        QTimer::singleShot(0, this, [this] {
            m_notifyPending = false;
            if (!m_queue.empty())
                emit readyRead();
        });
    }
    bool accepts(quint16 port, const QHostAddress& to) const
    {
        return m_bound && m_port == port && (m_address == QHostAddress::AnyIPv4 || m_address == to);
    }

private:
    FakeTransport* m_net;
    QHostAddress m_address;
    quint16 m_port = 0;
    bool m_bound = false;
    bool m_notifyPending = false;
    int m_bufferSize = 0;
    std::deque<Datagram> m_queue;
};

std::unique_ptr<DatagramSocket> FakeTransport::createSocket()
{
    auto socket = std::make_unique<FakeDatagramSocket>(this);
    m_sockets << socket.get();
    return socket;
}

void FakeTransport::deliver(const QByteArray& data, quint16 port, const QHostAddress& from, quint16 fromPort)
{
    for (const auto& s : m_sockets) {
        auto* socket = static_cast<FakeDatagramSocket*>(s.data());
        if (socket && socket->accepts(port, QHostAddress::AnyIPv4))
            socket->enqueue({data, from, fromPort});
    }
}

int FakeTransport::boundSocketCount(quint16 port) const
{
    int n = 0;
    for (const auto& s : m_sockets)
        if (s && s->localPort() == port)
            ++n;
    return n;
}

} // namespace platform
