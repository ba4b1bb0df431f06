#pragma once

#include <QStringList>
#include <QTcpSocket>

class FTPDataSocket;
class FTPTimeoutTimer;

// An active-mode FTP client: logs in, changes into one directory and stores
// a list of local files there, each over a data connection that the server
// opens towards this computer. This socket is the control connection.
//
// Every upload, also a failed or stopped one, ends with Done; a failed one
// raises Error right after Done, in the same call. All events are raised
// synchronously by the operation that causes them.
class FTPUploadSocket : public QTcpSocket
{
    Q_OBJECT
public:
    FTPUploadSocket();
    ~FTPUploadSocket() override;

    // Replies are short lines; a longer one is junk or a flood, and the
    // client holds no more than this of one, nor reads more at a time.
    static constexpr qsizetype kMaxReplyLine = 4096;
    // Error carries at most this many characters: enough for a reply line
    // of any real server, short enough for a message box.
    static constexpr qsizetype kMaxMessage = 300;

    // Settings of an upload, set by the owner before Start.
    QString Address;
    int Port = 0;
    QString Username;
    QString Password;
    QString Directory; // empty: stay in the login directory

    // Local paths of the items to send, in order; a folder is only created
    // remotely. A new client holds one empty entry, which ClearFiles removes.
    QStringList Files;

    QString Buffer; // received, not yet taken as a line
    QString CRLF;
    qint32 DataPort = 12345;
    qint32 gCurFile = 0;
    QString Stage;

    virtual void Event_Connected();
    virtual void Event_DataAvailable();
    virtual void Event_Error();
    virtual void Event_SendComplete();
    virtual void CallProgress(int percent);
    virtual void CallStatusChange(const QString& status);
    virtual void CallTimeout();
    virtual void ChangeStage(const QString& stage, const QString& command, const QString& status);
    virtual void ClearFiles();
    virtual void AddFile(const QString& path);
    virtual void Finished();
    virtual void Finished(const QString& message);
    virtual void ResetTimer();
    virtual void Start();
    virtual void Stop();

    // True from Start until the upload has ended.
    bool IsRunning() const { return m_running; }

signals:
    void Starting();
    void StatusChange(const QString& status);
    void Progress(int percent);
    void Done();
    void Error(const QString& message);

protected:
    virtual QString GetLocalIP();
    virtual void ParseBuffer();

    FTPDataSocket* DataSock;
    FTPTimeoutTimer* Timeout;

private:
    void nextItem();
    void sendPort();
    void handleLine(const QString& line);
    QString itemName(int index) const;
    bool itemIsFolder(int index) const;

    bool m_running = false;
};
