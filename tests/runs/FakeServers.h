#pragma once
// Small servers on a loopback address for the firmware run: a web page that
// answers with a chosen status (or not at all), and an active-mode FTP server
// that replays a script and keeps what it was sent.

#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace runs_test {

class WebPage : public QObject
{
public:
    // status 0: accept the connection and never answer.
    explicit WebPage(int status, const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0)
        : m_status(status)
    {
        m_server.listen(address, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // Pending sockets start as children of the QTcpServer; this ties their life to the
                // page object instead.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    // A request can arrive in pieces, so nothing is sent before the blank line.
                    // With status 0 the bytes are kept but the request is not counted.
                    if (!m_request.contains("\r\n\r\n") || m_status == 0)
                        return;
                    ++m_requests;
                    const QByteArray body = "<html></html>";
                    s->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the queued reply has been written, so the body is not cut
                    // off.
                    s->disconnectFromHost();
                });
            }
        });
    }
    // With port 0 the system picks a free port, which is read back here.
    quint16 port() const { return m_server.serverPort(); }
    int requests() const { return m_requests; }
    QByteArray lastRequest() const { return m_request; }

private:
    QTcpServer m_server;
    int m_status;
    int m_requests = 0;
    QByteArray m_request;
};

// Answers the client's commands on port 21. Replies can be overridden per
// verb; a STOR makes it connect back to the PORT address and read the file.
class FtpServer : public QObject
{
public:
    explicit FtpServer(const QHostAddress& address = QHostAddress::LocalHost)
    {
        // The port is fixed, so listening can fail where it is taken or reserved; isListening()
        // tells.
        m_listening = m_server.listen(address, 21);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                m_control = s;
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this] { onControl(); });
                s->write("220 ready\r\n");
            }
        });
    }
    bool isListening() const { return m_listening; }

    QHash<QString, QByteArray> replies; // verb -> reply line (without CR LF)
    bool connectBack = true;            // after "150" to STOR
    QStringList commands;
    QByteArray stored;
    int connections = 0;

    // Text after the first recorded command with this verb: "CWD /a" gives "/a". Empty if there is
    // none.
    QString argument(const QString& verb) const
    {
        for (const QString& c : commands)
            if (c.startsWith(verb + ' '))
                return c.mid(verb.size() + 1);
        return {};
    }

private:
    void reply(const QString& verb, const QByteArray& fallback)
    {
        m_control->write(replies.value(verb, fallback) + "\r\n");
    }

    void onControl()
    {
        m_buffer += m_control->readAll();
        int end;
        // One read may hold several commands or part of one; an unfinished line stays in the
        // buffer for the next read.
        while ((end = m_buffer.indexOf("\r\n")) >= 0) {
            const QString line = QString::fromLatin1(m_buffer.left(end));
            m_buffer.remove(0, end + 2);
            commands << line;
            const QString verb = line.section(' ', 0, 0).toUpper();
            if (verb == "USER")
                reply(verb, "331 password please");
            else if (verb == "PASS")
                reply(verb, "230 logged in");
            else if (verb == "CWD")
                reply(verb, "250 ok");
            else if (verb == "TYPE")
                reply(verb, "200 binary");
            else if (verb == "PORT") {
                const QStringList p = line.mid(5).split(',');
                if (p.size() == 6) {
                    m_dataAddress = QHostAddress(p.mid(0, 4).join('.'));
                    // The port comes as high and low byte: "PORT 127,0,0,1,4,210" gives 4 * 256 +
                    // 210 = 1234.
                    m_dataPort = static_cast<quint16>(p[4].toInt() * 256 + p[5].toInt());
                }
                reply(verb, "200 port ok");
            } else if (verb == "STOR") {
                reply(verb, "150 opening");
                if (connectBack && !replies.contains(verb))
                    openData();
            } else if (verb == "QUIT")
                reply(verb, "221 bye");
            else
                reply(verb, "502 what");
        }
    }

    void openData()
    {
        auto* data = new QTcpSocket(this);
        connect(data, &QTcpSocket::readyRead, data, [this, data] { stored += data->readAll(); });
        connect(data, &QTcpSocket::disconnected, this, [this, data] {
            stored += data->readAll();
            data->deleteLater();
            if (m_control)
                m_control->write("226 done\r\n");
        });
        data->connectToHost(m_dataAddress, m_dataPort);
    }

    QTcpServer m_server;
    bool m_listening = false;
    QPointer<QTcpSocket> m_control;
    QByteArray m_buffer;
    QHostAddress m_dataAddress;
    quint16 m_dataPort = 0;
};

} // namespace runs_test
