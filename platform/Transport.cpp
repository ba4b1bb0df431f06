#include "platform/Transport.h"
#include "platform/Testing.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include <optional>

namespace platform {

namespace {

class QtDatagramSocket : public DatagramSocket
{
public:
    QtDatagramSocket()
    {
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            m_readSinceReady = false;
            QPointer<QtDatagramSocket> self(this);
            emit readyRead();
            // Qt tells of datagrams again only once one has been read since
            // its last ready signal. A signal that finds the socket already
            // emptied (by a read from the event loop) would leave it silent
            // for good; a read attempt re-arms it.
            if (self && !m_readSinceReady && !m_held)
                rearm();
        });
    }

    bool bind(const QHostAddress& address, quint16 port) override
    {
        return m_socket.bind(address, port, QAbstractSocket::DontShareAddress);
    }
    quint16 localPort() const override { return m_socket.localPort(); }
    QHostAddress localAddress() const override { return m_socket.localAddress(); }
    qint64 send(const QByteArray& data, const QHostAddress& to, quint16 port) override
    {
        return m_socket.writeDatagram(data, to, port);
    }
    bool hasPendingDatagrams() const override { return m_held || m_socket.hasPendingDatagrams(); }
    Datagram receive(qint64 maxBytes) override
    {
        m_readSinceReady = true;
        if (m_held) {
            Datagram d = std::move(*m_held);
            m_held.reset();
            d.data.truncate(maxBytes);
            return d;
        }
        const QNetworkDatagram d = m_socket.receiveDatagram(maxBytes);
        return {d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort())};
    }
    void setReceiveBufferSize(int bytes) override
    {
        // Takes effect only on a bound socket; the kernel caps it (net.core.rmem_max).
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(bytes));
    }
    void close() override { m_socket.close(); }

private:
    // A datagram that arrived just before the attempt is kept for the next
    // receive, and told of like any other.
    void rearm()
    {
        const QNetworkDatagram d = m_socket.receiveDatagram(kLargestDatagram);
        if (d.senderAddress().isNull())
            return; // nothing there: the attempt only re-armed the socket
        m_held = Datagram{d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort())};
        QTimer::singleShot(0, this, [this] {
            if (m_held)
                emit readyRead();
        });
    }

    static constexpr qint64 kLargestDatagram = 65536;
    QUdpSocket m_socket;
    bool m_readSinceReady = false;
    std::optional<Datagram> m_held;
};

class QtTransport : public Transport
{
public:
    QList<QHostAddress> interfaceAddresses() override
    {
        QList<QHostAddress> result;
        const auto interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& nic : interfaces) {
            const auto flags = nic.flags();
            if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
                continue;
            const auto entries = nic.addressEntries();
            for (const QNetworkAddressEntry& entry : entries)
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    result << entry.ip();
        }
        return result;
    }
    std::unique_ptr<DatagramSocket> createSocket() override { return std::make_unique<QtDatagramSocket>(); }
};

Transport* g_override = nullptr;

} // namespace

Transport& transport()
{
    static QtTransport real;
    return g_override ? *g_override : real;
}

void testing::setTransport(Transport* t) { g_override = t; }

} // namespace platform
