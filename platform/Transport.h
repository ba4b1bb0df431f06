#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <memory>

namespace platform {

struct Datagram
{
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort = 0;
};

// A UDP socket as the wizard uses it: bound to one interface address on a
// free port for sending broadcasts, or to 0.0.0.0 on the reply port for
// listening. Never shares its address with another socket.
class DatagramSocket : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool bind(const QHostAddress& address, quint16 port) = 0;
    virtual quint16 localPort() const = 0;
    virtual QHostAddress localAddress() const = 0;
    virtual qint64 send(const QByteArray& data, const QHostAddress& to, quint16 port) = 0;
    virtual bool hasPendingDatagrams() const = 0;
    // Takes the next datagram off the socket; of a longer one only the first
    // maxBytes come back, the rest is dropped unread.
    virtual Datagram receive(qint64 maxBytes) = 0;
    virtual void setReceiveBufferSize(int bytes) = 0;
    virtual void close() = 0;

signals:
    // Once for one or more pending datagrams. A reader may take them over
    // several turns of the event loop; later arrivals are told of all the
    // same.
    void readyRead();
};

class Transport
{
public:
    virtual ~Transport() = default;
    // The IPv4 address of every interface that is up and not loopback, in the
    // platform's order of interfaces and, within one, of addresses.
    virtual QList<QHostAddress> interfaceAddresses() = 0;
    virtual std::unique_ptr<DatagramSocket> createSocket() = 0;
};

// The real transport (Qt sockets), unless a test has set another.
Transport& transport();

} // namespace platform
