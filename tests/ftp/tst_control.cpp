// The FTP client against a scripted server on 127.0.0.1: the command/reply
// state machine, its events and messages, the data connection's rules.

#include "EventLog.h"
#include "ScriptedFtpServer.h"
#include "ftp/FTPDataSocket.h"
#include "ftp/FTPUploadSocket.h"
#include "platform/Testing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <utility>

using namespace ftp_test;

namespace {
// Fixed contents that differ from one 64 KiB block to the next, so swapped or repeated blocks show
// up in a comparison. Byte 0 is 0, while byte 65536 is (65536 * 7 + 261) & 0xff = 5.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

QString portArgument(int port)
{
    return QString("127,0,0,1,%1,%2").arg(port / 256).arg(port % 256);
}

const QString kPassword = "s3cret-pw";

// A stream of `size` bytes whose reads fail from `failAt` on, as a disk gone bad would.
class FailingStream : public QIODevice
{
public:
    // Opens itself, so the caller gets it ready to read. Unbuffered keeps QIODevice from reading
    // ahead, which would move the failure away from the offset the test chose.
    FailingStream(qint64 size, qint64 failAt) : m_size(size), m_failAt(failAt) { open(ReadOnly | Unbuffered); }
    // The full length is reported although reads stop at m_failAt, so the reader expects more
    // bytes than it can get.
    qint64 size() const override { return m_size; }

protected:
    // The bytes before m_failAt are still delivered and only the call after them fails. With
    // m_failAt at 100000, successive calls for 65536 bytes give 65536, then 34464, then -1.
    qint64 readData(char* data, qint64 max) override
    {
        if (m_read >= m_failAt)
            return -1;
        const qint64 n = qMin(max, m_failAt - m_read);
        std::fill(data, data + n, 'x');
        m_read += n;
        return n;
    }
    // Pure virtual in QIODevice, so it has to exist; the stream is opened for reading only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
    qint64 m_failAt;
    qint64 m_read = 0;
};

// Puts a FailingStream in place of the real file through the OpenStream hook and leaves the rest
// of the data connection as it is.
class FailingDataSocket : public FTPDataSocket
{
public:
    FailingDataSocket(FTPUploadSocket* control, qint64 size, qint64 failAt)
        : FTPDataSocket(control), m_size(size), m_failAt(failAt)
    {
    }

protected:
    // The name is ignored, so the file on disk is not read through this stream. Each call makes a
    // fresh stream at offset 0, which the caller owns.
    std::unique_ptr<QIODevice> OpenStream(const QString&) override
    {
        return std::make_unique<FailingStream>(m_size, m_failAt);
    }

private:
    qint64 m_size;
    qint64 m_failAt;
};

// A client whose data connection reads from a FailingStream.
class ClientWithFailingReads : public FTPUploadSocket
{
public:
    ClientWithFailingReads(qint64 size, qint64 failAt)
    {
        // The base constructor has already run, so the DataSock it left is deleted before the
        // pointer is overwritten. This must happen before Start, while no transfer uses the
        // socket.
        delete DataSock;
        DataSock = new FailingDataSocket(this, size, failAt);
    }
};
} // namespace

class tst_FtpControl : public QObject
{
    Q_OBJECT

private:
    // One directory for all tests. Names such as f.bin are used again and again, so a test must
    // write its file before it relies on the contents.
    QTemporaryDir m_dir;

    // WriteOnly truncates, so a longer file of the same name from an earlier test leaves nothing
    // behind. Failure is fatal because QVERIFY returns without a value and cannot stand in a
    // function that returns a string.
    QString makeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        return f.fileName();
    }

    // Points the client at the scripted server with a login that the default replies accept. Tests
    // that need another address, port or file list change the fields after this call, since it
    // overwrites them.
    void setUp(FTPUploadSocket& client, const ScriptedFtpServer& server, const QStringList& files,
               const QString& directory = "/mnt/tmp")
    {
        client.Address = "127.0.0.1";
        client.Port = server.port();
        client.Username = "admin";
        client.Password = kPassword;
        client.Directory = directory;
        // One port per entry, because the client counts up from DataPort. An empty list still asks
        // for one, so the field holds a usable port.
        client.DataPort = dataPorts(qMax(1, int(files.size())));
        // Needed even for a new client: its list starts with one empty entry, which would
        // otherwise be uploaded first.
        client.ClearFiles();
        for (const QString& f : files)
            client.AddFile(f);
    }

    // Runs one upload to its end and gives stray events a moment to show.
    static bool runUpload(FTPUploadSocket& client, EventLog& log)
    {
        // The log may have counted earlier uploads of the same client, so the end is recognised by
        // a change of the counter, not by its value.
        const int before = log.done;
        client.Start();
        // Start can raise Done before it returns, as with an empty file list. waitForDone connects
        // only when called, so it would miss that Done and wait until its idle limit.
        if (log.done == before && !waitForDone(&client))
            return false;
        // A second Done, a late error or a command still on its way to the server would go
        // unnoticed if the checks ran at once.
        QTest::qWait(30);
        return log.done > before;
    }

private slots:
    void cleanup()
    {
        platform::testing::setTimeScale(1.0);
        platform::testing::setNetworkTimeScale(1.0);
    }

    // The progress lists follow chunks of 65536 bytes, with the percentage rounded down. Of
    // 1,000,000 bytes the first chunk is 6.55 %, reported as 6; fifteen chunks make 983,040 bytes,
    // reported as 98; the remaining 16,960 bytes bring 100.
    void oneFileUpload_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("progress");
        // No chunk is sent for an empty file, yet the client still reports 100 once.
        QTest::newRow("empty file, into a directory") << "127.0.0.1"
                                                      << "/mnt/tmp" << 0 << QList<int>{100};
        QTest::newRow("one chunk, no directory") << "127.0.0.1"
                                                 << "" << 65536 << QList<int>{100};
        // 65536 of 65537 bytes is 99.998 %, which must not be rounded up: 100 is kept for the last
        // byte.
        QTest::newRow("one chunk and one byte, localhost") << "localhost"
                                                           << "/mnt/tmp" << 65537 << QList<int>{99, 100};
        QTest::newRow("1,000,000 bytes") << "127.0.0.1"
                                         << "/mnt/tmp" << 1000000
                                         << QList<int>{6, 13, 19, 26, 32, 39, 45, 52, 58, 65, 72, 78, 85, 91, 98, 100};
    }
    void oneFileUpload()
    {
        QFETCH(QString, address);
        QFETCH(QString, directory);
        QFETCH(int, size);
        QFETCH(QList<int>, progress);
        const QByteArray bytes = pattern(size);
        const QString path = makeFile("upgrade.rom", bytes);

        ScriptedFtpServer server;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path}, directory);
        // Replaces the numeric address from setUp. With "localhost" the PORT command must still
        // carry 127,0,0,1, which the expected list below checks.
        client.Address = address;
        QVERIFY(runUpload(client, log));

        QStringList expected{"USER admin", "PASS " + kPassword};
        if (!directory.isEmpty())
            expected << "CWD " + directory;
        // The port is read after the upload: with a single file the client leaves DataPort as it
        // was.
        expected << "TYPE I"
                 << "PORT " + portArgument(client.DataPort) << "STOR upgrade.rom"
                 << "QUIT";
        // Compares the whole conversation, so an extra, missing or reordered command fails the
        // test.
        QCOMPARE(server.commands, expected);
        QVERIFY(server.stored == bytes);
        QCOMPARE(log.progress, progress);
        QCOMPARE(log.errors, QStringList());
        QCOMPARE(log.done, 1);
        QCOMPARE(client.Stage, "QUIT");
    }

    // Pins the complete order of events for one small file. Progress is missing from the list
    // because EventLog keeps it apart from the other events.
    void eventsOfOneUpload()
    {
        const QString path = makeFile("f.bin", pattern(10));
        ScriptedFtpServer server;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.events, (QStringList{"Starting", "Status:Connecting", "Status:Connected",
                                          "Status:Sending your name...", "Status:Sending your password...",
                                          "Status:Changing directory to /mnt/tmp", "Status:Changing type to binary.",
                                          "Status:Setting data port to " + QString::number(client.DataPort),
                                          "Status:Sending file: f.bin", "Status:Quitting...",
                                          "Status:The file has been saved.", "Status:Idle", "Done"}));
        // The password goes to the server in clear, but never into a status text.
        QVERIFY(!log.events.join('\n').contains(kPassword));
    }

    void newClientUsesPort12345()
    {
        const QString path = makeFile("f.bin", pattern(100));
        ScriptedFtpServer server;
        FTPUploadSocket client;
        // The defaults are checked before setUp overwrites them.
        QCOMPARE(client.DataPort, 12345);
        QCOMPARE(client.CRLF, "\r\n");
        QCOMPARE(client.Files, QStringList{QString()});
        EventLog log(&client);
        setUp(client, server, {path});
        // setUp has put in a port from dataPorts. The default goes back in so that the upload
        // really runs over it.
        client.DataPort = 12345;
        QVERIFY(runUpload(client, log));
        QCOMPARE(server.portArgument, "127,0,0,1,48,57");
        QCOMPARE(log.errors, QStringList());
    }

    // Each row replaces one reply, so the upload fails at a different step. The messages keep the
    // CR of the reply line and lose only its LF, hence the trailing "\r".
    void errorEnds_data()
    {
        QTest::addColumn<QString>("verb"); // "" scripts the greeting
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("greeting refused") << ""
                                          << "421 Too busy\r\n"
                                          << "Error: 421 Too busy\r";
        QTest::newRow("empty line has code 0") << ""
                                               << "\r\n"
                                               << "Error: \r";
        QTest::newRow("no number") << ""
                                   << "hello\r\n"
                                   << "Error: hello\r";
        // A server that needs no password is not supported: after USER the client goes on only
        // with a request for one.
        QTest::newRow("230 straight to USER") << "USER"
                                              << "230 Welcome\r\n"
                                              << "Error: 230 Welcome\r";
        QTest::newRow("wrong password") << "PASS"
                                        << "530 Login incorrect.\r\n"
                                        << "Error: 530 Login incorrect.\r";
        QTest::newRow("missing directory") << "CWD"
                                           << "550 Failed to change directory.\r\n"
                                           << "Error: 550 Failed to change directory.\r";
        QTest::newRow("type refused") << "TYPE"
                                      << "504 Bad MODE command.\r\n"
                                      << "Error: 504 Bad MODE command.\r";
        QTest::newRow("port refused") << "PORT"
                                      << "500 Illegal PORT command.\r\n"
                                      << "Error: 500 Illegal PORT command.\r";
        // 125 is a positive reply in FTP too, but this client does not take it in place of 150.
        QTest::newRow("125 to STOR") << "STOR"
                                     << "125 Data connection already open\r\n"
                                     << "Error: 125 Data connection already open\r";
        QTest::newRow("store refused") << "STOR"
                                       << "553 Could not create file.\r\n"
                                       << "Error: 553 Could not create file.\r";
        // The lines after the error go into the message and are then dropped: one Done, one Error.
        QTest::newRow("error with lines behind it") << "PASS"
                                                    << "530 Login incorrect.\r\n221 Goodbye.\r\n500 more\r\n"
                                                    << "Error: 530 Login incorrect.\r221 Goodbye.\r\n500 more\r\n";
    }
    void errorEnds()
    {
        QFETCH(QString, verb);
        QFETCH(QString, reply);
        QFETCH(QString, message);
        const QString path = makeFile("f.bin", pattern(1000));
        ScriptedFtpServer server;
        // The greeting answers no command, so it has a field of its own in the server; the other
        // replies are looked up by verb.
        if (verb.isEmpty())
            server.greeting = reply;
        else
            server.replies.insert(verb, reply);
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        QVERIFY(runUpload(client, log));
        // More time than runUpload gives, so that a command sent after the error or a second Done
        // would be seen.
        QTest::qWait(50);
        QCOMPARE(log.errors, QStringList{message});
        QCOMPARE(log.done, 1);
        // Done comes before Error, so a handler of Done cannot yet know that the upload failed.
        QCOMPARE(log.events.mid(log.events.size() - 3), (QStringList{"Status:Idle", "Done", "Error:" + message}));
        if (!verb.isEmpty())
            QCOMPARE(server.commands.last().section(' ', 0, 0), verb); // nothing sent after the bad reply
    }

    // What a server puts behind an error reply reaches the message only up to its bound.
    void longErrorMessagesAreCut_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message"); // empty: not known in full, only its start
        const QByteArray refusal = "530 Login incorrect.\r\n";
        // "530 " and 3996 letters make 4,000 characters before the line end.
        const QByteArray longLine = "530 " + QByteArray(3996, 'y') + "\r\n";
        QTest::newRow("64 MiB without line ends") << refusal + QByteArray(64 << 20, 'j') << "";
        QByteArray lines;
        while (lines.size() < (64 << 20))
            lines += "500 junk\r\n";
        QTest::newRow("64 MiB of short lines") << refusal + lines << "";
        // The message as a whole must fill kMaxMessage exactly: 7 characters go to "Error: " and 3
        // to the dots, the rest to the reply.
        QTest::newRow("refusal of 4,000 characters")
            << longLine << "Error: " + QString(longLine).left(FTPUploadSocket::kMaxMessage - 3 - 7) + "...";
        // A character outside the BMP would lie across the cut: it goes whole.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        // "Error: 530 " and 285 letters take 296 UTF-16 units, and the first emoji needs two more.
        // Half a surrogate pair is not valid text, so the message ends before it. The 285 fits the
        // present kMaxMessage: another value moves the cut, and this row must move with it.
        QTest::newRow("character across the cut")
            << ("530 " + QString(285, 'y') + emoji.repeated(100) + "\r\n").toUtf8()
            << "Error: 530 " + QString(285, 'y') + "...";
    }
    void longErrorMessagesAreCut()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        ScriptedFtpServer server;
        // An empty scripted reply keeps the default 230 from being sent. The refusal and all that
        // follows it then go out as raw bytes in one write.
        server.replies.insert("PASS", QString());
        server.floods.insert("PASS", reply);
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {makeFile("f.bin", pattern(10))});
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.done, 1);
        QCOMPARE(log.errors.size(), 1);
        const QString& got = log.errors.first();
        // The bound counts UTF-16 units of the finished message, with "Error: " and the dots
        // included.
        QVERIFY2(got.size() <= FTPUploadSocket::kMaxMessage, qPrintable(QString::number(got.size())));
        QVERIFY(got.startsWith("Error: 530 "));
        if (!message.isEmpty())
            QCOMPARE(got, message);
    }

    // A line with a dash after its code and a line that starts with a space are both passed over
    // until "220 ready" ends the greeting. A line of any other form is judged as a reply, and
    // without a number it is an error.
    void multiLineReplies_data()
    {
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("message"); // empty: the upload succeeds
        QTest::newRow("dash continuation") << "220-Welcome\r\n220-to the unit\r\n220 ready\r\n"
                                           << "";
        QTest::newRow("space continuation") << "220-Welcome\r\n more words\r\n220 ready\r\n"
                                            << "";
        QTest::newRow("plain line is a reply of its own") << "220-Welcome\r\nplain\r\n220 ready\r\n"
                                                          << "Error: plain\r220 ready\r\n";
    }
    void multiLineReplies()
    {
        QFETCH(QString, greeting);
        QFETCH(QString, message);
        const QString path = makeFile("f.bin", pattern(10));
        ScriptedFtpServer server;
        server.greeting = greeting;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.errors, message.isEmpty() ? QStringList() : QStringList{message});
        // USER must go out once, after the last line of the greeting. A continuation line taken
        // for a reply would break the count.
        QCOMPARE(server.commands.count("USER admin"), message.isEmpty() ? 1 : 0);
    }

    // Checks what is sent for folders, files and mixtures. The placeholders stand for ports
    // because those are known only when the test runs.
    void itemLists_data()
    {
        QTest::addColumn<QStringList>("items"); // names under the temp dir; "dir" is a folder
        QTest::addColumn<QString>("cwdReply");
        QTest::addColumn<QStringList>("commands"); // %0 / %1: first / next data port
        QTest::newRow("one folder") << QStringList{"dir"} << "" << QStringList{"CWD /mnt/tmp", "MKD dir", "QUIT"};
        // With a folder as the item, a refused CWD does not end the upload: MKD still follows. For
        // a file the same reply is an error, see "missing directory" in errorEnds_data.
        QTest::newRow("folder after a failed CWD") << QStringList{"dir"} << "550 No such directory\r\n"
                                                   << QStringList{"CWD /mnt/tmp", "MKD dir", "QUIT"};
        QTest::newRow("two files") << QStringList{"a.bin", "b.bin"} << ""
                                   << QStringList{"CWD /mnt/tmp", "TYPE I",     "PORT %0", "STOR a.bin",
                                                  "PORT %1",      "STOR b.bin", "QUIT"};
        // The port is counted per item, not per file: the folder opens no data connection, yet the
        // file behind it uses the second port.
        QTest::newRow("folder, then a file without TYPE")
            << QStringList{"dir", "a.bin"} << ""
            << QStringList{"CWD /mnt/tmp", "MKD dir", "PORT %1", "STOR a.bin", "QUIT"};
    }
    void itemLists()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, cwdReply);
        QFETCH(QStringList, commands);
        QDir(m_dir.path()).mkpath("dir");
        const QByteArray a = pattern(70000), b = pattern(5);
        makeFile("a.bin", a);
        makeFile("b.bin", b);
        QStringList paths;
        for (const QString& item : items)
            paths << m_dir.filePath(item);

        ScriptedFtpServer server;
        if (!cwdReply.isEmpty())
            server.replies.insert("CWD", cwdReply);
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, paths);
        // Must be read before the run, as the client moves DataPort on for each further item.
        const int first = client.DataPort;
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.errors, QStringList());
        QStringList expected{"USER admin", "PASS " + kPassword};
        // Taken by value because replace changes the string in place.
        for (QString c : commands)
            expected << c.replace("%0", portArgument(first)).replace("%1", portArgument(first + 1));
        QCOMPARE(server.commands, expected);
        // The server clears its stored bytes on each data connection, so only the last file can be
        // compared. After a folder there is nothing to compare.
        if (items.last() != "dir")
            QVERIFY(server.stored == (items.last() == "a.bin" ? a : b));
    }

    // Two different moments: an entry without a name is rejected as not found, while a file that
    // vanishes after STOR fails when it is opened. The second message gives the file name without
    // its path.
    void missingFile_data()
    {
        QTest::addColumn<bool>("keepEmptyEntry");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty entry of a new client") << true << "Can't find file: ";
        QTest::newRow("removed before the server connects") << false << "Can't open file: gone.bin";
    }
    void missingFile()
    {
        QFETCH(bool, keepEmptyEntry);
        QFETCH(QString, message);
        const QString path = makeFile("gone.bin", pattern(10));
        ScriptedFtpServer server;
        // Runs after the server has answered STOR and before it connects back, so the file was
        // still there when the client chose it and sent the command.
        server.beforeConnectBack = [&] { QFile::remove(path); };
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        // Has to follow setUp, which clears the list.
        if (keepEmptyEntry)
            client.Files = QStringList{QString()};
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.errors, QStringList{message});
        QCOMPARE(log.done, 1);
    }

    // A 226 counts only once the data connection has sent the whole file and closed.
    void confirmationBeforeTheLastByte_data()
    {
        QTest::addColumn<qint64>("confirmAfter"); // -1: 226 right behind the 150, no data connection
        QTest::newRow("226 after 823,808 of 20,000,000 bytes") << qint64(823808);
        QTest::newRow("226 after the first byte") << qint64(1);
        QTest::newRow("150 and 226 without a data connection") << qint64(-1);
    }
    void confirmationBeforeTheLastByte()
    {
        QFETCH(qint64, confirmAfter);
        // Large enough that the socket buffers cannot take the whole file after the server stops
        // reading. With a small file everything might be sent before the 226 arrives, and the 226
        // would then be valid.
        const QString path = makeFile("upgrade.rom", pattern(20000000));
        ScriptedFtpServer server;
        // Scripting STOR also keeps the server from connecting back, so the 226 arrives while no
        // data connection has ever existed.
        if (confirmAfter < 0)
            server.replies.insert("STOR", "150 Ok to send data.\r\n226 Transfer complete.\r\n");
        server.confirmAfter = confirmAfter;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.errors, QStringList{"Error: the server confirmed the file before all of it was sent"});
        QCOMPARE(log.done, 1);
        // No orderly goodbye after a false confirmation: the client ends the upload without
        // sending QUIT.
        QVERIFY(!server.commands.contains("QUIT"));
        QVERIFY(log.progress.isEmpty() || log.progress.last() < 100);
    }

    // Exactly the length at open is sent; a file that loses bytes meanwhile is an error of ours.
    void fileChangesWhileSent_data()
    {
        QTest::addColumn<qint64>("newSize");  // from the first chunk on
        QTest::addColumn<QString>("message"); // empty: the upload succeeds
        const QString shorter = "Error: the file became shorter while it was sent: upgrade.rom";
        QTest::newRow("cut to 300,000 bytes") << qint64(300000) << shorter;
        QTest::newRow("cut to nothing") << qint64(0) << shorter;
        // The 100,000 added bytes must not reach the server, nor spoil the percentages.
        QTest::newRow("grown by 100,000 bytes") << qint64(1100000) << "";
    }
    void fileChangesWhileSent()
    {
        QFETCH(qint64, newSize);
        QFETCH(QString, message);
        const QByteArray bytes = pattern(1000000);
        const QString path = makeFile("upgrade.rom", bytes);
        ScriptedFtpServer server;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        bool changed = false;
        connect(&client, &FTPUploadSocket::Progress, this, [&] {
            // exchange returns the old value and sets the flag, so only the first Progress changes
            // the file. By then the first chunk has been read and the client holds the file open.
            if (std::exchange(changed, true))
                return;
            // A second handle on the same path, as another program would use. A failed check in
            // here leaves only the lambda; Qt Test still records the failure.
            QFile f(path);
            if (newSize < bytes.size())
                QVERIFY(f.resize(newSize));
            else
                QVERIFY(f.open(QIODevice::Append) && f.write(pattern(newSize - bytes.size())) > 0);
        });
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.done, 1);
        if (message.isEmpty()) {
            QCOMPARE(log.errors, QStringList());
            // Sizes are compared first, so a wrong length is reported with both numbers.
            QCOMPARE(server.stored.size(), bytes.size());
            QVERIFY(server.stored == bytes);
            QCOMPARE(log.progress.last(), 100);
        } else {
            QCOMPARE(log.errors, QStringList{message});
            QVERIFY(!server.commands.contains("QUIT"));
            QVERIFY(log.progress.last() < 100);
        }
    }

    // The two rows fail before any byte and after some: offset 100000 lies in the second chunk,
    // which covers 65536 to 131071.
    void readFailures_data()
    {
        QTest::addColumn<qint64>("failAt");
        QTest::newRow("first read") << qint64(0);
        QTest::newRow("inside the second chunk") << qint64(100000);
    }
    void readFailures()
    {
        QFETCH(qint64, failAt);
        ScriptedFtpServer server;
        ClientWithFailingReads client(1000000, failAt);
        EventLog log(&client);
        // A real file must exist for the client to accept the entry, but its 10 bytes do not
        // matter: length and contents come from the FailingStream.
        setUp(client, server, {makeFile("upgrade.rom", pattern(10))});
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.errors, QStringList{"Error: the file could not be read: upgrade.rom"});
        QCOMPARE(log.done, 1);
        QVERIFY(!server.commands.contains("QUIT"));
        // The server may have received less than was read before the failure, but it must not get
        // a byte from beyond it.
        QVERIFY(server.stored.size() <= failAt);
        QVERIFY(log.progress.isEmpty() || log.progress.last() < 100);
    }

    // A reply line is bounded in length, and so is what the client holds of one.
    void overlongReplyLines_data()
    {
        QTest::addColumn<QString>("verb"); // "" for the greeting
        QTest::addColumn<QByteArray>("flood");
        QTest::addColumn<bool>("fails");
        // Taken from the client, so the rows at and just over the limit follow when it changes.
        const qsizetype bound = FTPUploadSocket::kMaxReplyLine;
        QTest::newRow("greeting that never ends") << "" << QByteArray(16 << 20, 'x') << true;
        QTest::newRow("endless line after the login") << "PASS" << QByteArray(16 << 20, '7') << true;
        // The limit counts the characters before the line end: bound + 1 is the shortest line that
        // must fail.
        QTest::newRow("line one over the bound") << "PASS" << QByteArray(bound + 1, 'x') + "\r\n" << true;
        // "220-" and bound - 4 letters are exactly bound characters. The dash makes it a
        // continuation line, so the client goes on to the 230 that the test adds behind it.
        QTest::newRow("line at the bound") << "PASS"
                                           << "220-" + QByteArray(bound - 4, 'x') + "\r\n"
                                           << false;
    }
    void overlongReplyLines()
    {
        QFETCH(QString, verb);
        QFETCH(QByteArray, flood);
        QFETCH(bool, fails);
        ScriptedFtpServer server;
        // The server looks up the flood behind the greeting under the empty verb. Clearing the
        // greeting makes the flood the first thing the client reads.
        if (verb.isEmpty())
            server.greeting.clear();
        else
            server.replies.insert(verb, QString());
        server.floods.insert(verb, flood);
        if (!fails)
            server.floods[verb] += "230 Login successful.\r\n";
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {makeFile("f.bin", pattern(10))});
        qsizetype held = 0;
        // Measured inside Done, at the moment the upload ends, because the buffer may look
        // different once runUpload returns.
        connect(&client, &FTPUploadSocket::Done, this, [&] { held = client.Buffer.size(); });
        QVERIFY(runUpload(client, log));
        QCOMPARE(log.done, 1);
        if (fails) {
            QCOMPARE(log.errors, QStringList{"Error: the server sent a reply line that is too long"});
            // What the client holds must depend on the bound, not on the 16 MiB the server sends.
            QVERIFY2(held <= 2 * FTPUploadSocket::kMaxReplyLine, qPrintable(QString::number(held)));
        } else {
            QCOMPARE(log.errors, QStringList());
            QVERIFY(server.commands.contains("QUIT"));
        }
    }

    // The inactivity timer really fires, and never before its period. The
    // period is cut to 200 ms only from the step that is to time out: the
    // steps before it keep their full 10 s however slow the machine. The
    // timer keeps the network's scale: the program's, cut short meanwhile,
    // must not end any step early.
    void timeouts_data()
    {
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<bool>("connectBack");
        QTest::addColumn<QString>("silentFrom"); // the status from which the server leaves the client waiting
        QTest::addColumn<QString>("lastCommand");
        QTest::newRow("reply ends in LF alone") << "220 ready\n"
                                                << true << "Connecting"
                                                << "";
        QTest::newRow("server says nothing") << "" << true << "Connecting"
                                             << "";
        QTest::newRow("server never connects back") << "220 ready\r\n"
                                                    << false << "Sending file: f.bin"
                                                    << "STOR f.bin";
    }
    void timeouts()
    {
        QFETCH(QString, greeting);
        QFETCH(bool, connectBack);
        QFETCH(QString, silentFrom);
        QFETCH(QString, lastCommand);
        const QString path = makeFile("f.bin", pattern(10));
        ScriptedFtpServer server;
        server.greeting = greeting;
        server.connectBack = connectBack;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        platform::testing::setTimeScale(0.0001);
        QElapsedTimer clock;
        qint64 silence = -1; // from the silent step to the end
        connect(&client, &FTPUploadSocket::StatusChange, this, [&](const QString& status) {
            if (status != silentFrom)
                return;
            platform::testing::setNetworkTimeScale(0.02); // 10 s become 200 ms
            client.ResetTimer();
            clock.start();
        });
        connect(&client, &FTPUploadSocket::Done, this, [&] { silence = clock.isValid() ? clock.elapsed() : -1; });
        QVERIFY(runUpload(client, log));
        QVERIFY2(silence >= 195, qPrintable(QString::number(silence)));
        QCOMPARE(log.errors, QStringList{"Connection Timeout"});
        QCOMPARE(server.commands.isEmpty() ? QString() : server.commands.last(), lastCommand);
        QCOMPARE(log.done, 1);
    }

    // Calls Start directly and compares at once, with no event loop in between: the events must
    // all be raised before Start returns.
    void emptyFileListEndsInsideStart()
    {
        ScriptedFtpServer server;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {});
        client.Start();
        // The first "Error:" is the prefix EventLog adds, the second belongs to the client's
        // message.
        QCOMPARE(log.events, (QStringList{"Starting", "Status:Idle", "Done", "Error:Error: No files specified"}));
        QTest::qWait(50);
        QCOMPARE(server.connections, 0);
    }

    // Stop is not silent on a client that has finished: it reports a cancellation and raises Done
    // once more. Code that counts Done or acts on it must expect this.
    void stopAfterDoneRaisesDoneAgain()
    {
        const QString path = makeFile("f.bin", pattern(10));
        ScriptedFtpServer server;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        QVERIFY(runUpload(client, log));
        log.events.clear();
        client.Stop();
        QCOMPARE(log.events, (QStringList{"Status:User cancelled", "Status:Idle", "Done"}));
        QCOMPARE(log.errors, QStringList());
    }

    // A finished upload leaves Stage at "QUIT"; the next one must still see its connection refused.
    void uploadsInARowThenRefused()
    {
        const QByteArray bytes = pattern(200000);
        const QString path = makeFile("f.bin", bytes);
        ScriptedFtpServer server;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        for (int i = 0; i < 2; ++i) {
            // Without this the second comparison could pass on the bytes of the first upload.
            server.stored.clear();
            QVERIFY(runUpload(client, log));
            QCOMPARE(log.errors, QStringList());
            QVERIFY(server.stored == bytes);
        }
        QCOMPARE(server.connections, 2);
        // Stops listening while the client keeps the port number, so the next connection attempt
        // is refused.
        server.close();
        QVERIFY(runUpload(client, log));
        // The refusal itself ends it: waiting for the inactivity timer would say "Connection Timeout".
        QCOMPARE(log.errors, QStringList{"ControlSocket - Internal Error: 0"}); // ConnectionRefusedError
        QCOMPARE(log.done, 3);
    }

    // Each value would put a DELE command on a line of its own if it were sent as it is. CR, LF
    // and NUL are tried one by one because each must be rejected without the others.
    void lineBreakingArguments_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("verb");
        QTest::newRow("user CR LF") << "user"
                                    << "admin\r\nDELE x"
                                    << "USER";
        QTest::newRow("password LF") << "password" << kPassword + "\nDELE x"
                                     << "PASS";
        QTest::newRow("password CR") << "password" << kPassword + "\rDELE x"
                                     << "PASS";
        QTest::newRow("password NUL") << "password" << kPassword + QChar(0) + "DELE x"
                                      << "PASS";
        QTest::newRow("directory LF") << "directory"
                                      << "/mnt/tmp\nDELE x"
                                      << "CWD";
        // Linux allows line breaks in file names, so the file really exists and the upload gets as
        // far as STOR.
        QTest::newRow("file name LF") << "file"
                                      << "f\nDELE x"
                                      << "STOR";
        QTest::newRow("file name CR") << "file"
                                      << "f\rDELE x"
                                      << "STOR";
    }
    void lineBreakingArguments()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, verb);
        ScriptedFtpServer server;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {makeFile(field == "file" ? value : "f.bin", pattern(10))});
        if (field == "user")
            client.Username = value;
        else if (field == "password")
            client.Password = value;
        else if (field == "directory")
            client.Directory = value;
        QVERIFY(runUpload(client, log));
        // The message names the command but not the argument, which may be the password.
        QCOMPARE(log.errors, QStringList{"Error: Invalid character in the argument of " + verb});
        QCOMPARE(log.done, 1);
        // The command must be withheld as a whole: neither its harmless first part nor the part
        // after the break may arrive.
        for (const QString& c : server.commands)
            QVERIFY2(!c.contains("DELE") && !c.startsWith(verb), qPrintable(c));
        QVERIFY(!log.events.join('\n').contains(kPassword));
    }

    // Only the control connection's peer may connect back, and only to the control connection's local address.
    void dataConnectionFromStrangerIsTurnedAway()
    {
        const QByteArray bytes = pattern(100000);
        const QString path = makeFile("f.bin", bytes);
        ScriptedFtpServer server;
        server.connectBack = false;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        platform::testing::setNetworkTimeScale(100); // the inactivity timer stays out of the way of the three connections
        client.Start();
        QVERIFY(QTest::qWaitFor([&] { return server.commands.contains("STOR f.bin"); }, kPatienceMs));

        QTcpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress("127.0.0.2")));
        stranger.connectToHost(QHostAddress::LocalHost, client.DataPort);
        QVERIFY(QTest::qWaitFor([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }, kPatienceMs));
        QVERIFY(stranger.readAll().isEmpty());

        QTcpSocket otherAddress;
        otherAddress.connectToHost(QHostAddress("127.0.0.3"), client.DataPort);
        QVERIFY(
            QTest::qWaitFor([&] { return otherAddress.state() == QAbstractSocket::UnconnectedState; }, kPatienceMs));
        QCOMPARE(otherAddress.error(), QAbstractSocket::ConnectionRefusedError);
        QCOMPARE(log.done, 0);

        QTcpSocket genuine;
        QByteArray received;
        connect(&genuine, &QTcpSocket::readyRead, this, [&] { received += genuine.readAll(); });
        genuine.connectToHost(QHostAddress::LocalHost, client.DataPort);
        QVERIFY(QTest::qWaitFor([&] { return genuine.state() == QAbstractSocket::UnconnectedState; }, kPatienceMs));
        received += genuine.readAll();
        QVERIFY(received == bytes);
        server.send("226 Transfer complete.\r\n");
        QVERIFY(QTest::qWaitFor([&] { return log.done == 1; }, kPatienceMs));
        QCOMPARE(log.errors, QStringList());
    }

    void dataPortInUseEndsAtOnce()
    {
        const QString path = makeFile("f.bin", pattern(10));
        ScriptedFtpServer server;
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, server, {path});
        // Taken only after setUp, since dataPorts returns ports it could listen on itself.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, client.DataPort));
        QVERIFY(runUpload(client, log));
        // Ended on the failed listen, before the STOR: not by the inactivity timer's "Connection Timeout".
        QCOMPARE(log.errors, QStringList{"Error while receiving the file: " +
                                         QString::number(int(QAbstractSocket::AddressInUseError))});
        QVERIFY(!server.commands.contains("STOR f.bin"));
    }

    // Rows for rounding down and for large values. The result may reach 100 only when everything
    // is sent.
    void percentage_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("percent");
        // A size of 0 must not be divided by; nothing left to send counts as complete.
        QTest::newRow("empty file") << qint64(0) << qint64(0) << 100;
        QTest::newRow("first of 65537") << qint64(65536) << qint64(65537) << 99;
        // 21,495,808 * 100 is the first product at a chunk boundary that no longer fits a signed
        // 32-bit integer. The exact value is 42.99 %, so 42.
        QTest::newRow("328 chunks of 50,000,000") << qint64(21495808) << qint64(50000000) << 42;
        QTest::newRow("half of 4 GiB") << (qint64(1) << 31) << (qint64(1) << 32) << 50;
        // Only one byte is missing, and the result still stays at 99.
        QTest::newRow("last byte short of 3 GB") << qint64(2999999999) << qint64(3000000000) << 99;
        QTest::newRow("all of 3 GB") << qint64(3000000000) << qint64(3000000000) << 100;
    }
    void percentage()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, size);
        QFETCH(int, percent);
        QCOMPARE(FTPDataSocket::Percentage(sent, size), percent);
    }
};

// Supplies main with a QCoreApplication, which gives the sockets and timers an event loop without
// needing a display. The moc file is included below because the class with Q_OBJECT is declared in
// this source file.
QTEST_GUILESS_MAIN(tst_FtpControl)
#include "tst_control.moc"
