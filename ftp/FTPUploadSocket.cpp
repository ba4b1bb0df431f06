/*
 * Runs an upload as a state machine driven by the server's replies. Received text collects in
 * Buffer, ParseBuffer cuts it into lines, and handleLine judges a line by Stage and reply code,
 * then sends the next command through ChangeStage, which also records the new Stage. After login
 * the list is walked with gCurFile: PORT and STOR for a file, MKD for a folder, QUIT after the
 * last item. The data socket listens between PORT and STOR and calls back with progress or
 * failure. Endings go through Finished, which closes both connections and stops the timer.
 */
#include "ftp/FTPUploadSocket.h"
#include "ftp/FTPDataSocket.h"
#include "ftp/FTPTimeoutTimer.h"

#include <QFileInfo>
#include <QHostAddress>

namespace {
// Serves both as the command and as the name of its stage, which Event_Error and handleLine
// compare with Stage.
const QString kQuit = QStringLiteral("QUIT");
const QString kLineTooLong = QStringLiteral("Error: the server sent a reply line that is too long");
// A 226 before our last byte has left confirms a file the server cannot have whole.
const QString kConfirmedTooEarly = QStringLiteral("Error: the server confirmed the file before all of it was sent");

// The reply code: the first field read as a decimal number, 0 when it does not begin with one.
int replyCode(const QString& line)
{
    // "226 Transfer complete" gives the field "226", and a field like "220abc" still yields 220.
    // The test for values below 128 is needed because isDigit() also accepts digits of other
    // scripts.
    const QString field = line.section(QLatin1Char(' '), 0, 0);
    qsizetype digits = 0;
    while (digits < field.size() && field.at(digits).isDigit() && field.at(digits).unicode() < 128)
        ++digits;
    if (digits == 0)
        return 0;
    bool ok = false;
    // Nine digits at most reach 999999999, which fits an int, so a long run of digits cannot
    // overflow.
    const int code = field.left(qMin<qsizetype>(digits, 9)).toInt(&ok);
    return ok ? code : 0;
}

// The message cut to kMaxMessage characters, marked by "..." when cut.
QString bounded(const QString& message)
{
    if (message.size() <= FTPUploadSocket::kMaxMessage)
        return message;
    // 297 characters and the three dots make exactly 300. The character at this index is the first
    // one dropped; if it is a low surrogate, its other half would be the last one kept, so the cut
    // moves back by one.
    qsizetype keep = FTPUploadSocket::kMaxMessage - 3;
    if (message.at(keep).isLowSurrogate())
        --keep; // never half a character
    return message.left(keep) + QStringLiteral("...");
}

// A command must stay one line on the wire.
bool breaksLine(const QString& command)
{
    // A lone carriage return or line feed is enough to refuse the command, since a server may take
    // either as the end of a line.
    return command.contains(QLatin1Char('\r')) || command.contains(QLatin1Char('\n')) || command.contains(QChar(0));
}
} // namespace

FTPUploadSocket::FTPUploadSocket()
    : CRLF(QStringLiteral("\r\n")), DataSock(new FTPDataSocket(this)), Timeout(new FTPTimeoutTimer(this, 10000))
{
    Files.append(QString());
    // Qt stops reading from the network at this size, so a flood waits in the system's buffers and
    // one readAll() adds at most 4096 bytes to Buffer.
    setReadBufferSize(kMaxReplyLine);
    connect(this, &QAbstractSocket::connected, this, &FTPUploadSocket::Event_Connected);
    connect(this, &QIODevice::readyRead, this, &FTPUploadSocket::Event_DataAvailable);
    connect(this, &QAbstractSocket::errorOccurred, this, &FTPUploadSocket::Event_Error);
    connect(this, &QIODevice::bytesWritten, this, [this] {
        if (bytesToWrite() == 0)
            Event_SendComplete();
    });
}

FTPUploadSocket::~FTPUploadSocket()
{
    // Tear down without events: the owner may already be gone.
    blockSignals(true);
    DataSock->blockSignals(true);
    Timeout->setMode(platform::Timer::Off);
    DataSock->Close();
    abort();
}

void FTPUploadSocket::Start()
{
    // Emitted before Files and Address are looked at, so a handler can still change them.
    emit Starting();
    // The countdown starts before the connection is attempted, so a server that never answers ends
    // in a time-out as well.
    Timeout->setMode(platform::Timer::Multiple);
    // Each upload begins afresh: a stale "QUIT" would hide a refused
    // connection, and a stale index could point past a shorter list.
    Stage.clear();
    Buffer.clear();
    gCurFile = 0;
    if (Files.isEmpty()) {
        m_running = true;
        Finished(QStringLiteral("Error: No files specified"));
        return;
    }
    m_running = true;
    emit StatusChange(QStringLiteral("Connecting"));
    // connectToHost works only on an unconnected socket, so what is left of an earlier upload is
    // dropped first; closing the data socket also frees its listening port.
    abort();
    DataSock->Close();
    // The port command speaks IPv4 only, so the control connection does too.
    connectToHost(Address, quint16(Port), ReadWrite, IPv4Protocol);
}

// Takes the Finished without a message: the owner gets Done but no Error.
void FTPUploadSocket::Stop()
{
    emit StatusChange(QStringLiteral("User cancelled"));
    Finished();
}

void FTPUploadSocket::ClearFiles()
{
    Files.clear();
}

// Appends behind what is there, so on a new client ClearFiles has to come first; otherwise the
// empty entry stays item 0 and the upload begins with it.
void FTPUploadSocket::AddFile(const QString& path)
{
    Files.append(path);
}

void FTPUploadSocket::Finished()
{
    // Cleared before anything is emitted or closed, so the guards in CallTimeout, Event_Error and
    // the reading loop already see the upload as over.
    m_running = false;
    emit StatusChange(QStringLiteral("Idle"));
    // The sockets and the timer are shut down after the Done handlers return, so a new Start
    // belongs after this call, not inside such a handler.
    emit Done();
    abort();
    DataSock->Close();
    Timeout->setMode(platform::Timer::Off);
}

void FTPUploadSocket::Finished(const QString& message)
{
    Finished();
    // The cut is made here, so callers can pass a whole server reply.
    emit Error(bounded(message));
}

void FTPUploadSocket::ChangeStage(const QString& stage, const QString& command, const QString& status)
{
    if (breaksLine(command)) {
        // Written, it would smuggle a second command to the server.
        Finished(QStringLiteral("Error: Invalid character in the argument of ") + stage);
        return;
    }
    emit StatusChange(status);
    // The reply is read from the event loop later, so Stage is already set when the answer to this
    // command arrives.
    write((command + CRLF).toUtf8());
    Stage = stage;
}

void FTPUploadSocket::CallProgress(int percent)
{
    emit Progress(percent);
}

void FTPUploadSocket::CallStatusChange(const QString& status)
{
    emit StatusChange(status);
}

void FTPUploadSocket::CallTimeout()
{
    // A countdown that ends after the upload is over must not raise a second Done.
    if (m_running)
        Finished(QStringLiteral("Connection Timeout"));
}

void FTPUploadSocket::ResetTimer()
{
    Timeout->reset();
}

// Gives the address the server is told to connect back to. Beyond the loopback case it is the
// local end of the control connection, so it has a meaning only while that is connected.
QString FTPUploadSocket::GetLocalIP()
{
    if (Address == QLatin1String("localhost") || Address == QLatin1String("127.0.0.1"))
        return QStringLiteral("127.0.0.1");
    return localAddress().toString();
}

// Sends nothing: in FTP the server speaks first, and its greeting is handled in the CONNECT stage.
void FTPUploadSocket::Event_Connected()
{
    Stage = QStringLiteral("CONNECT");
    Buffer.clear();
    emit StatusChange(QStringLiteral("Connected"));
}

void FTPUploadSocket::Event_DataAvailable()
{
    Buffer += QString::fromUtf8(readAll());
    // Once the upload has ended, what is left belongs to no stage.
    while (m_running) {
        const qsizetype end = Buffer.indexOf(CRLF);
        // A finished line may have 4096 characters. Without a line end the upload fails at 4097
        // buffered characters instead of waiting for more.
        if (end > kMaxReplyLine || (end < 0 && Buffer.size() > kMaxReplyLine)) {
            Finished(kLineTooLong);
            break;
        }
        if (end < 0)
            break;
        ParseBuffer();
    }
    if (!m_running)
        Buffer.clear();
}

void FTPUploadSocket::Event_Error()
{
    // A server that closes its side after QUIT raises an error here too. By then the items have
    // been confirmed, so it is not reported as a failure.
    if (!m_running || Stage == kQuit)
        return;
    Finished(QStringLiteral("ControlSocket - Internal Error: ") + QString::number(int(error())));
}

// A hook for derived classes, called when the queued commands have left; the upload itself
// advances on replies.
void FTPUploadSocket::Event_SendComplete() {}

void FTPUploadSocket::ParseBuffer()
{
    const qsizetype end = Buffer.indexOf(CRLF);
    if (end < 0)
        return;
    const QString line = Buffer.left(end);
    // Removed before handling, so an error message built by handleLine quotes this line and then
    // only what followed it.
    Buffer.remove(0, end + CRLF.size());
    ResetTimer();
    // Of a multi-line reply, "220-Welcome" is skipped and the closing "220 Ready" is handled.
    // Skipped lines have still restarted the countdown. The length test also protects at(3) on a
    // short line.
    if (line.startsWith(QLatin1Char(' ')) || (line.size() >= 4 && line.at(3) == QLatin1Char('-')))
        return;
    handleLine(line);
}

// The last part of the local path becomes the remote name: "/home/a/b.txt" is stored as "b.txt". A
// folder's path must not end in a slash, for which fileName() is empty.
QString FTPUploadSocket::itemName(int index) const
{
    if (index < 0 || index >= Files.size())
        return QString();
    return QFileInfo(Files.at(index)).fileName();
}

// Asks the local disk at each call. A path that does not exist counts as a file and fails later,
// when the data socket tries to open it.
bool FTPUploadSocket::itemIsFolder(int index) const
{
    if (index < 0 || index >= Files.size() || Files.at(index).isEmpty())
        return false;
    return QFileInfo(Files.at(index)).isDir();
}

void FTPUploadSocket::handleLine(const QString& line)
{
    const int code = replyCode(line);
    const auto errorEnd = [&] { Finished(QStringLiteral("Error: ") + line + QLatin1Char('\r') + Buffer); };

    if (Stage == QLatin1String("CONNECT")) {
        if (code == 220)
            ChangeStage(QStringLiteral("USER"), QStringLiteral("USER ") + Username,
                        QStringLiteral("Sending your name..."));
        else
            errorEnd();
    } else if (Stage == QLatin1String("USER")) {
        if (code == 331)
            ChangeStage(QStringLiteral("PASS"), QStringLiteral("PASS ") + Password,
                        QStringLiteral("Sending your password..."));
        else
            errorEnd();
    } else if (Stage == QLatin1String("PASS")) {
        if (code != 230)
            errorEnd();
        else if (Directory.isEmpty())
            ChangeStage(QStringLiteral("TYPE"), QStringLiteral("TYPE I"), QStringLiteral("Changing type to binary."));
        else
            ChangeStage(QStringLiteral("CWD"), QStringLiteral("CWD ") + Directory,
                        QStringLiteral("Changing directory to ") + Directory);
    } else if (Stage == QLatin1String("CWD")) {
        if (itemIsFolder(gCurFile))
            ChangeStage(QStringLiteral("MKD"), QStringLiteral("MKD ") + itemName(gCurFile),
                        QStringLiteral("Creating directory: ") + itemName(gCurFile));
        else if (code == 250)
            ChangeStage(QStringLiteral("TYPE"), QStringLiteral("TYPE I"), QStringLiteral("Changing type to binary."));
        else
            errorEnd();
    } else if (Stage == QLatin1String("MKD")) {
        if (code == 257)
            nextItem();
        else
            errorEnd();
    } else if (Stage == QLatin1String("TYPE")) {
        if (code == 200)
            sendPort();
        else
            errorEnd();
    } else if (Stage == QLatin1String("PORT")) {
        if (code != 200) {
            errorEnd();
            return;
        }
        // The listener must be up before STOR is sent, because that command makes the server
        // connect back.
        if (!DataSock->Listen(localAddress(), quint16(DataPort), peerAddress())) {
            // Nobody could ever connect back: say so now, not after the time-out.
            Finished(QStringLiteral("Error while receiving the file: ") + QString::number(DataSock->ListenError()));
            return;
        }
        ChangeStage(QStringLiteral("STOR"), QStringLiteral("STOR ") + itemName(gCurFile),
                    QStringLiteral("Sending file: ") + itemName(gCurFile));
    } else if (Stage == QLatin1String("STOR")) {
        // 150 only announces the transfer; the stage stays STOR until the final reply.
        if (code == 150)
            return;
        if (code != 226)
            errorEnd();
        else if (!DataSock->FileComplete())
            Finished(kConfirmedTooEarly);
        else
            nextItem();
    } else if (Stage == kQuit) {
        Buffer += QString::fromUtf8(readAll());
        // The code is not checked: whatever the server answers to QUIT, the stored items stay
        // stored.
        emit StatusChange(QStringLiteral("The file has been saved."));
        Finished();
    } else {
        Finished(QStringLiteral("I have no idea what happened (") + Stage + QStringLiteral(")."));
    }
}

void FTPUploadSocket::nextItem()
{
    // With three items, index 2 is the last, and its confirmation leads to QUIT.
    if (gCurFile >= Files.size() - 1) {
        ChangeStage(kQuit, kQuit, QStringLiteral("Quitting..."));
        return;
    }
    ++gCurFile;
    if (itemIsFolder(gCurFile)) {
        ChangeStage(QStringLiteral("MKD"), QStringLiteral("MKD ") + itemName(gCurFile),
                    QStringLiteral("Creating directory: ") + itemName(gCurFile));
        return;
    }
    // A further file gets the next port, 12346 after 12345. Start does not reset the number, so a
    // later upload by the same client goes on from there.
    ++DataPort;
    sendPort();
}

void FTPUploadSocket::sendPort()
{
    const QString argument = GetLocalIP().replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char(',') +
                             QString::number(DataPort / 256) + QLatin1Char(',') + QString::number(DataPort % 256);
    ChangeStage(QStringLiteral("PORT"), QStringLiteral("PORT ") + argument,
                QStringLiteral("Setting data port to ") + QString::number(DataPort));
}
