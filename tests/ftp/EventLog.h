#pragma once
// Records the events of an FTP client in the order they are raised.

#include "ftp/FTPUploadSocket.h"
#include "support/Patience.h"

#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

namespace ftp_test {

struct EventLog
{
    explicit EventLog(FTPUploadSocket* client)
    {
        m_connections << QObject::connect(client, &FTPUploadSocket::Starting, [this] {
            events << "Starting";
        }) << QObject::connect(client, &FTPUploadSocket::StatusChange, [this](const QString& s) {
            events << "Status:" + s;
            statuses << s;
        }) << QObject::connect(client, &FTPUploadSocket::Progress, [this](int p) {
            progress << p;
        }) << QObject::connect(client, &FTPUploadSocket::Done, [this] {
            events << "Done";
            ++done;
        }) << QObject::connect(client, &FTPUploadSocket::Error, [this](const QString& m) {
            events << "Error:" + m;
            errors << m;
        });
    }
    ~EventLog()
    {
        for (const auto& c : m_connections)
            QObject::disconnect(c);
    }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    QStringList events;
    QStringList statuses;
    QStringList errors;
    QList<int> progress;
    int done = 0;

private:
    QList<QMetaObject::Connection> m_connections;
};

// Runs the event loop until the client raises Done (true) or has raised no
// event for idleMs. Bounded by silence, not by the whole run: a slow machine
// that keeps moving is never cut off. The patience is far beyond the
// client's own inactivity timer (10 s), which ends any upload that stalls,
// so only a client that breaks that promise runs into it. A plain event
// loop: QTest::qWaitFor sleeps between turns, which would slow a transfer
// that needs one turn per chunk.
inline bool waitForDone(FTPUploadSocket* client, int idleMs = kPatienceMs)
{
    QEventLoop loop;
    bool done = false;
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto moved = [&idle] { idle.start(); };
    const QList<QMetaObject::Connection> connections{
        QObject::connect(
            client, &FTPUploadSocket::Done, &loop,
            [&] {
                done = true;
                loop.quit();
            },
            Qt::QueuedConnection),
        QObject::connect(client, &FTPUploadSocket::StatusChange, &loop, moved),
        QObject::connect(client, &FTPUploadSocket::Progress, &loop, moved)};
    idle.start(idleMs);
    loop.exec();
    for (const auto& c : connections)
        QObject::disconnect(c);
    return done;
}

// The first of `count` consecutive ports for the client's data connections
// (it counts one up for each further file). They lie outside the system's
// range of ephemeral ports, so none of the test's other sockets (the control
// connection, the server's connection back) ever takes one, and every call
// hands out fresh ones, on which no earlier connection lies in TIME_WAIT;
// inside the test's own network namespace nothing else binds there either.
// Each is checked free the way the client will listen.
inline quint16 dataPorts(int count)
{
    int low = 32768, high = 60999;
    QFile range("/proc/sys/net/ipv4/ip_local_port_range");
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> f = range.readAll().simplified().split(' ');
        if (f.size() == 2)
            low = f[0].toInt(), high = f[1].toInt();
    }
    static int next = 20000;
    for (int base = next; base + count <= 65536; ++base) {
        bool usable = true;
        for (int p = base; usable && p < base + count; ++p) {
            QTcpServer probe;
            usable = (p < low || p > high) && probe.listen(QHostAddress::LocalHost, quint16(p));
        }
        if (usable) {
            next = base + count;
            return quint16(base);
        }
    }
    qFatal("no %d free data ports outside the ephemeral range %d-%d", count, low, high);
}

} // namespace ftp_test
