#pragma once
// An FTP server on 127.0.0.1 that replays reply lines from a script: one
// reply per verb, the greeting on connection. On STOR it answers 150,
// connects back to the address of the last PORT, keeps every byte it reads
// and answers 226 when the client closes the data connection (or, if told,
// as soon as a number of bytes has arrived, and then reads no more).

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace ftp_test {

class ScriptedFtpServer : public QObject
{
public:
    ScriptedFtpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                s->setParent(this);
                m_control = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onCommand(s); });
                s->write(greeting.toUtf8() + floods.value(QString()));
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    void close() { m_server.close(); }

    // Raw reply text per verb (its own line ends); unscripted verbs get the defaults.
    QHash<QString, QString> replies;
    QString greeting = "220 scripted\r\n";
    QHash<QString, QByteArray> floods; // raw bytes right behind the reply to a verb ("": the greeting)
    bool connectBack = true;
    QHostAddress connectFrom = QHostAddress::LocalHost;
    std::function<void()> beforeConnectBack;
    qint64 confirmAfter = -1; // >= 0: answer 226 once this many bytes are in, and read no more

    QStringList commands; // every line received, in order
    QByteArray stored;    // bytes of the last data connection
    QString portArgument; // of the last PORT
    int connections = 0;
    int dataConnections = 0;

    void send(const QString& text)
    {
        if (m_control)
            m_control->write(text.toUtf8());
    }

private:
    QString replyTo(const QString& verb) const
    {
        if (replies.contains(verb))
            return replies.value(verb);
        static const QHash<QString, QString> defaults{{"USER", "331 Please specify the password.\r\n"},
                                                      {"PASS", "230 Login successful.\r\n"},
                                                      {"CWD", "250 Directory changed.\r\n"},
                                                      {"TYPE", "200 Switching to Binary mode.\r\n"},
                                                      {"PORT", "200 PORT command successful.\r\n"},
                                                      {"MKD", "257 Created\r\n"},
                                                      {"STOR", "150 Ok to send data.\r\n"},
                                                      {"QUIT", "221 Goodbye.\r\n"}};
        return defaults.value(verb, "502 Command not implemented.\r\n");
    }

    void onCommand(QTcpSocket* s)
    {
        m_pending += s->readAll();
        qsizetype end;
        while ((end = m_pending.indexOf("\r\n")) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 2);
            commands << line;
            const QString verb = line.section(' ', 0, 0);
            if (verb == "PORT")
                portArgument = line.section(' ', 1);
            s->write(replyTo(verb).toUtf8() + floods.value(verb));
            if (verb == "STOR" && !replies.contains("STOR") && connectBack)
                openData();
        }
    }

    void openData()
    {
        if (beforeConnectBack)
            beforeConnectBack();
        const QStringList f = portArgument.split(',');
        if (f.size() != 6)
            return;
        const QHostAddress address(QStringList(f.mid(0, 4)).join('.'));
        const quint16 port = quint16(f[4].toInt() * 256 + f[5].toInt());
        auto* data = new QTcpSocket(this);
        data->bind(connectFrom);
        stored.clear();
        auto confirmed = std::make_shared<bool>(false);
        const auto confirm = [this, confirmed] {
            if (!*confirmed)
                send("226 Transfer complete.\r\n");
            *confirmed = true;
        };
        connect(data, &QTcpSocket::connected, this, [this] { ++dataConnections; });
        connect(data, &QTcpSocket::readyRead, this, [this, data, confirm, confirmed] {
            if (*confirmed)
                return;
            stored += data->readAll();
            if (confirmAfter >= 0 && stored.size() >= confirmAfter) {
                confirm();
                data->setReadBufferSize(1); // stop taking bytes, so the client's writes stall
            }
        });
        connect(data, &QTcpSocket::disconnected, this, [this, data, confirm, confirmed] {
            if (!*confirmed)
                stored += data->readAll();
            confirm();
            data->deleteLater();
        });
        data->connectToHost(address, port);
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_control;
    QByteArray m_pending;
};

} // namespace ftp_test
