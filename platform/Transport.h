#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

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
//
// The socket below it keeps Qt's rules for an unbuffered UDP socket: it tells
// of pending datagrams from the event loop, never while its own signal is
// still being emitted, and, once it has told, not again until something
// reads (so nothing that arrives while a slot runs a nested loop is told).
// This class turns that into a promise a reader can rely on: whatever a
// ready signal leaves unread, read or not, is told of again from the event
// loop, so the socket never falls silent while datagrams wait.
//
// The promise is kept only while something listens to readyRead. A socket
// that no one listens to (a sending socket: every host that answers a
// broadcast to its sender can reach it) is left silent, and what arrives
// there waits in the system's buffer at no cost; a listener that connects
// later is told of it.
//
// An unbound socket holds nothing and is never read.
class DatagramSocket : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool bind(const QHostAddress& address, quint16 port) = 0;
    virtual bool isBound() const = 0;
    // Why the last bind failed, in the system's words. A later bind that
    // succeeds may leave it as it was: it means something only while the
    // socket is unbound.
    virtual QString errorString() const = 0;
    virtual quint16 localPort() const = 0;
    virtual QHostAddress localAddress() const = 0;
    virtual qint64 send(const QByteArray& data, const QHostAddress& to, quint16 port) = 0;
    virtual void setReceiveBufferSize(int bytes) = 0;
    void close();

    bool hasPendingDatagrams() const;
    // Takes the next datagram off the socket; of a longer one only the first
    // maxBytes come back, the rest is dropped unread.
    Datagram receive(qint64 maxBytes);

signals:
    // Once for one or more pending datagrams, from the event loop, never
    // while a slot of it is still running. A reader may take them over
    // several turns, or let a signal pass: what one signal leaves unread is
    // told of again.
    void readyRead();

protected:
    // The socket below.
    virtual bool socketHasDatagram() const = 0;
    // A null sender when nothing was there; a read attempt all the same.
    virtual Datagram socketReceive(qint64 maxBytes) = 0;
    virtual void socketClose() = 0;
    // To be called from the ready signal of the socket below.
    void socketReady();
    void connectNotify(const QMetaMethod& signal) override;

private:
    bool listened() const;
    void tell();
    void tellSoon();

    bool m_telling = false;
    bool m_unheard = false; // the socket below told while no one listened
    bool m_readSinceTold = false;
    bool m_tellScheduled = false;
    // Taken by the read attempt that re-arms the socket below.
    std::optional<Datagram> m_held;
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
