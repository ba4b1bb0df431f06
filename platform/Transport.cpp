#include "platform/Transport.h"
#include "platform/Testing.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>

namespace platform {

namespace {

class QtDatagramSocket : public DatagramSocket
{
public:
    QtDatagramSocket() { connect(&m_socket, &QUdpSocket::readyRead, this, &DatagramSocket::readyRead); }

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
    bool hasPendingDatagrams() const override { return m_socket.hasPendingDatagrams(); }
    Datagram receive(qint64 maxBytes) override
    {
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
