#include "ftp/FTPDataSocket.h"
#include "ftp/FTPUploadSocket.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

// Hands over the raw descriptor, so the data socket itself becomes the
// connection and a stranger's connection can be turned away before any byte.
class FTPDataSocket::Listener : public QTcpServer
{
public:
    explicit Listener(FTPDataSocket* owner) : QTcpServer(owner), m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_owner->takeConnection(descriptor); }

private:
    FTPDataSocket* m_owner;
};

namespace {
// Ours, not the server's: the local image let the upload down.
const QString kReadFailed = QStringLiteral("Error: the file could not be read: ");
const QString kFileShrank = QStringLiteral("Error: the file became shorter while it was sent: ");

bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    bool okA = false;
    bool okB = false;
    const quint32 v4a = a.toIPv4Address(&okA);
    const quint32 v4b = b.toIPv4Address(&okB);
    if (okA && okB)
        return v4a == v4b;
    return a.isEqual(b);
}
} // namespace

FTPDataSocket::FTPDataSocket(FTPUploadSocket* control)
    : QTcpSocket(control), ControlSock(control), m_listener(new Listener(this))
{
    connect(this, &QAbstractSocket::errorOccurred, this, &FTPDataSocket::Event_Error);
    connect(this, &QIODevice::bytesWritten, this, [this] {
        if (bytesToWrite() == 0)
            Event_SendComplete();
    });
    connect(this, &QAbstractSocket::disconnected, this, [this] {
        if (m_closing && bytesToWrite() == 0)
            m_fileComplete = true;
    });
}

FTPDataSocket::~FTPDataSocket() = default;

bool FTPDataSocket::Listen(const QHostAddress& local, quint16 port, const QHostAddress& peer)
{
    Close();
    m_fileComplete = false;
    m_peer = peer;
    return m_listener->listen(local, port);
}

bool FTPDataSocket::IsListening() const
{
    return m_listener->isListening();
}

int FTPDataSocket::ListenError() const
{
    return int(m_listener->serverError());
}

void FTPDataSocket::Close()
{
    m_listener->close();
    m_closing = false;
    // abort() drops what is still queued and, being our own close, raises no error.
    abort();
}

void FTPDataSocket::takeConnection(qintptr descriptor)
{
    if (state() != UnconnectedState) {
        QTcpSocket stray;
        stray.setSocketDescriptor(descriptor);
        stray.abort();
        return;
    }
    if (!setSocketDescriptor(descriptor))
        return;
    if (!sameHost(peerAddress(), m_peer)) {
        abort();
        return;
    }
    m_listener->close();
    Event_Connected();
}

int FTPDataSocket::Percentage(qint64 sent, qint64 size)
{
    if (size <= 0)
        return 100;
    return int(sent * 100 / size);
}

void FTPDataSocket::Event_Connected()
{
    const int index = ControlSock->gCurFile;
    if (index < 0 || index >= ControlSock->Files.size() || ControlSock->Files.at(index).isEmpty()) {
        ControlSock->Finished(QStringLiteral("Can't find file: "));
        return;
    }
    const QString path = ControlSock->Files.at(index);
    m_name = QFileInfo(path).fileName();
    gBS = OpenStream(path);
    if (!gBS) {
        ControlSock->Finished(QStringLiteral("Can't open file: ") + m_name);
        return;
    }
    gFileSize = gBS->size();
    gFileSent = 0;
    m_closing = false;
    m_fileComplete = false;
    sendChunk();
}

void FTPDataSocket::Event_SendComplete()
{
    if (!gBS || state() != ConnectedState)
        return;
    if (gFileSent >= gFileSize) {
        closeFile();
        return;
    }
    sendChunk();
}

std::unique_ptr<QIODevice> FTPDataSocket::OpenStream(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (QFileInfo(path).isDir() || !file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

void FTPDataSocket::sendChunk()
{
    // The file is sent as long as it was at open: bytes it gains meanwhile
    // belong to no upload, and bytes it loses leave the server a torn file.
    const qint64 wanted = qMin(gBufferSize, gFileSize - gFileSent);
    m_chunk.resize(wanted);
    const qint64 got = wanted > 0 ? gBS->read(m_chunk.data(), wanted) : 0;
    if (got < 0) {
        ControlSock->Finished(kReadFailed + m_name);
        return;
    }
    if (got == 0 && wanted > 0) {
        ControlSock->Finished(kFileShrank + m_name);
        return;
    }
    gFileSent += got;
    ControlSock->CallProgress(Percentage(gFileSent, gFileSize));
    if (state() != ConnectedState) // the owner's progress handler may have ended the upload
        return;
    if (got == 0) {
        // An empty file: the close alone tells the server it is complete.
        closeFile();
        return;
    }
    write(m_chunk.constData(), got);
    ControlSock->ResetTimer();
}

void FTPDataSocket::closeFile()
{
    m_closing = true;
    disconnectFromHost();
}

void FTPDataSocket::Event_Error()
{
    if (!ControlSock->IsRunning())
        return;
    ControlSock->Finished(QStringLiteral("Error while receiving the file: ") + QString::number(int(error())));
}
