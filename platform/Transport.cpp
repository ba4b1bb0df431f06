#include "platform/Transport.h"
#include "platform/Testing.h"

#include <QMetaMethod>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

namespace platform {

namespace {
constexpr qint64 kLargestDatagram = 65536;
} // namespace

void DatagramSocket::close()
{
    m_held.reset();
    socketClose();
}

bool DatagramSocket::hasPendingDatagrams() const
{
    return m_held || socketHasDatagram();
}

Datagram DatagramSocket::receive(qint64 maxBytes)
{
    m_readSinceTold = true;
    if (!m_held)
        return socketReceive(maxBytes);
    Datagram d = std::move(*m_held);
    m_held.reset();
    d.data.truncate(maxBytes);
    return d;
}

void DatagramSocket::socketReady()
{
    // Our own signal is still running; its reader is told again once it
    // returns. With no one listening, nothing would ever read: the socket
    // below is left silent, at no cost, until a listener comes.
    if (m_telling)
        return;
    if (!listened()) {
        m_unheard = true;
        return;
    }
    tell();
}

void DatagramSocket::connectNotify(const QMetaMethod& signal)
{
    // What came before the listener, which the socket below tells of no
    // more, is told of like anything else.
    if (m_unheard && signal == QMetaMethod::fromSignal(&DatagramSocket::readyRead))
        tellSoon();
}

bool DatagramSocket::listened() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&DatagramSocket::readyRead));
}

void DatagramSocket::tell()
{
    m_telling = true;
    m_unheard = false;
    m_readSinceTold = false;
    QPointer<DatagramSocket> self(this);
    emit readyRead();
    if (!self)
        return;
    m_telling = false;
    if (!listened()) {
        m_unheard = true;
        return;
    }
    if (m_readSinceTold) {
        // Left by the reader, or arrived while its slot ran: the socket below
        // tells of neither.
        if (hasPendingDatagrams())
            tellSoon();
        return;
    }
    // Nothing was read, so the socket below stays silent until a read: an
    // attempt re-arms it. A datagram that it takes is kept for the next
    // receive, and told of like any other, however many signals pass unread.
    if (!m_held) {
        Datagram d = socketReceive(kLargestDatagram);
        if (d.sender.isNull())
            return;
        m_held = std::move(d);
    }
    tellSoon();
}

void DatagramSocket::tellSoon()
{
    if (m_tellScheduled)
        return;
    m_tellScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_tellScheduled = false;
        if (m_telling)
            return;
        if (!listened())
            m_unheard = true;
        else if (hasPendingDatagrams())
            tell();
    });
}

namespace {

class QtDatagramSocket : public DatagramSocket
{
public:
    QtDatagramSocket()
    {
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { socketReady(); });
    }

    bool bind(const QHostAddress& address, quint16 port) override
    {
        return m_socket.bind(address, port, QAbstractSocket::DontShareAddress);
    }
    bool isBound() const override { return m_socket.state() == QAbstractSocket::BoundState; }
    QString errorString() const override { return m_socket.errorString(); }
    quint16 localPort() const override { return m_socket.localPort(); }
    QHostAddress localAddress() const override { return m_socket.localAddress(); }
    qint64 send(const QByteArray& data, const QHostAddress& to, quint16 port) override
    {
        return m_socket.writeDatagram(data, to, port);
    }
    void setReceiveBufferSize(int bytes) override
    {
        // Takes effect only on a bound socket; the kernel caps it (net.core.rmem_max).
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(bytes));
    }

protected:
    // Qt warns of a read of an unbound socket; it holds nothing to read.
    bool socketHasDatagram() const override { return isBound() && m_socket.hasPendingDatagrams(); }
    Datagram socketReceive(qint64 maxBytes) override
    {
        if (!isBound())
            return {};
        const QNetworkDatagram d = m_socket.receiveDatagram(maxBytes);
        return {d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort())};
    }
    void socketClose() override { m_socket.close(); }

private:
    QUdpSocket m_socket;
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
