#pragma once
// Records the events of an FTP client in the order they are raised.

#include "ftp/FTPUploadSocket.h"

#include <QEventLoop>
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

// Runs the event loop until the client raises Done (true) or the time is up.
// A plain event loop: QTest::qWaitFor sleeps between turns, which would slow
// a transfer that needs one turn per chunk.
inline bool waitForDone(FTPUploadSocket* client, int timeoutMs)
{
    QEventLoop loop;
    bool done = false;
    const auto c = QObject::connect(
        client, &FTPUploadSocket::Done, &loop,
        [&] {
            done = true;
            loop.quit();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return done;
}

// A port nobody listens on right now, for the data connection.
inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace ftp_test
