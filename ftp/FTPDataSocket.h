#pragma once

#include <QIODevice>
#include <QTcpSocket>
#include <memory>

class FTPUploadSocket;
class QTcpServer;

// The data connection of active mode: it listens on the data port, takes the
// server's connection back and streams the current file to it, one chunk in
// flight at a time. It reports only by calling back into the control
// connection.
class FTPDataSocket : public QTcpSocket
{
    Q_OBJECT
public:
    explicit FTPDataSocket(FTPUploadSocket* control);
    ~FTPDataSocket() override;

    // Waits for one connection from `peer` on `local`:`port`. Connections
    // from anywhere else are turned away and the wait goes on.
    bool Listen(const QHostAddress& local, quint16 port, const QHostAddress& peer);
    bool IsListening() const;
    // The reason the last Listen failed, as a socket error code.
    int ListenError() const;
    // Stops listening and drops the connection; raises no event.
    void Close();
    // True once every byte of the current file has been handed to the
    // connection and this side has closed it: only then may the server's
    // confirmation count.
    bool FileComplete() const { return m_fileComplete; }

    virtual void Event_Connected();
    virtual void Event_Error();
    virtual void Event_SendComplete();

    // Percentage of `size` that `sent` is, fraction dropped; 100 for an empty file.
    static int Percentage(qint64 sent, qint64 size);

    qint64 gBufferSize = 65536;
    qint64 gFileSent = 0;

protected:
    // Opens the item for reading; null when it cannot be opened.
    virtual std::unique_ptr<QIODevice> OpenStream(const QString& path);

    FTPUploadSocket* ControlSock; // not owned: the client owns this socket
    std::unique_ptr<QIODevice> gBS;
    qint64 gFileSize = 0;

private:
    class Listener;
    void takeConnection(qintptr descriptor);
    void sendChunk();
    void closeFile();

    Listener* m_listener;
    QHostAddress m_peer;
    QByteArray m_chunk;
    QString m_name;         // of the current item, for messages
    bool m_closing = false; // this side closed the connection at the end of the file
    bool m_fileComplete = false;
};
