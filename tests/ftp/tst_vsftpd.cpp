// Real uploads to vsftpd in the peer namespace, over the veth link: stored
// files byte for byte, the progress sequence, and the failures a real server
// gives. Runs inside tests/tools/netns-run.

#include "EventLog.h"
#include "VsftpdFixture.h"
#include "ftp/FTPUploadSocket.h"
#include "platform/Testing.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace ftp_test;

namespace {
const QString kPassword = "Adm1n-pass";

// Writes `size` bytes of a pattern that no shifted copy matches.
bool writePattern(const QString& path, qint64 size)
{
    // WriteOnly truncates, so a shorter pattern written over an earlier file leaves no old tail.
    // With size 0 the loop below never runs and an empty file remains.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run. It must not be zero, because the xorshift
    // below would then yield only zeros.
    quint32 x = 2463534242u;
    for (qint64 done = 0; done < size;) {
        // The generator's state carries on from block to block, so one megabyte does not repeat
        // the one before it. A chunk lost, doubled or swapped therefore changes the digest.
        for (char& c : block) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = char(x);
        }
        // The last block is cut to what is left: 50,000,000 bytes are 47 full blocks and one of
        // 716,928.
        const qint64 n = qMin<qint64>(block.size(), size - done);
        if (f.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

// Returns an empty array when the file can't be opened or read. That differs from the digest of an
// empty file, which has 32 bytes.
QByteArray digest(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
}
} // namespace

class tst_FtpVsftpd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_serverRoot;
    QTemporaryDir m_local;
    std::unique_ptr<Vsftpd> m_server;
    // One client for every upload, as the wizard keeps one: the data port stays 12345.
    std::unique_ptr<FTPUploadSocket> m_client;

    // Sets every field again, since the client is shared and refusals() leaves a wrong password or
    // directory in it. Cases that need other values change them after this call.
    void setUp(FTPUploadSocket& client, const QString& path, int port = 21)
    {
        client.Address = Vsftpd::peerAddress();
        client.Port = port;
        client.Username = "admin";
        client.Password = kPassword;
        client.Directory = "/mnt/tmp";
        client.ClearFiles();
        client.AddFile(path);
    }

private slots:
    void initTestCase()
    {
        if (!Vsftpd::available())
            QSKIP("needs the private network namespace of tests/tools/netns-run");
        m_serverRoot = std::make_unique<QTemporaryDir>("/tmp/quenda-vsftpd-XXXXXX");
        QVERIFY(m_serverRoot->isValid());
        m_server = std::make_unique<Vsftpd>(m_serverRoot->path(), 21, kPassword);
        QVERIFY2(m_server->ready(), qPrintable(m_server->errors()));
        m_client = std::make_unique<FTPUploadSocket>();
    }
    void cleanupTestCase()
    {
        m_client.reset();
        m_server.reset();
    }
    void cleanup() { platform::testing::setNetworkTimeScale(1.0); }

    void uploads_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<int>>("progress"); // empty: checked by its shape below
        QTest::newRow("empty") << qint64(0) << QList<int>{100};
        QTest::newRow("one chunk") << qint64(65536) << QList<int>{100};
        // Percentages are rounded down: 65536 of 65537 bytes is 99.998, reported as 99, and the
        // final byte brings 100.
        QTest::newRow("one chunk and a byte") << qint64(65537) << QList<int>{99, 100};
        QTest::newRow("1,000,000 bytes") << qint64(1000000)
                                         << QList<int>{6, 13, 19, 26, 32, 39, 45, 52, 58, 65, 72, 78, 85, 91, 98, 100};
        QTest::newRow("50,000,000 bytes") << qint64(50000000) << QList<int>{};
    }
    void uploads()
    {
        QFETCH(qint64, size);
        QFETCH(QList<int>, progress);
        const QString path = m_local.filePath("upgrade.rom");
        QVERIFY(writePattern(path, size));
        FTPUploadSocket& client = *m_client;
        EventLog log(&client);
        setUp(client, path);
        client.Start();
        QVERIFY(waitForDone(&client));
        QCOMPARE(log.errors, QStringList());
        QCOMPARE(log.done, 1);
        QCOMPARE(client.DataPort, 12345);
        QCOMPARE(QFileInfo(m_server->storedPath("upgrade.rom")).size(), size);
        QCOMPARE(digest(m_server->storedPath("upgrade.rom")), digest(path));
        if (!progress.isEmpty()) {
            QCOMPARE(log.progress, progress);
        } else {
            // One report per chunk of 65536 bytes, rounded up: 763 for 50,000,000 bytes.
            QCOMPARE(log.progress.size(), int((size + 65535) / 65536));
            // The 328th chunk is the first where bytes times 100 exceeds a signed 32-bit integer:
            // 21,495,808 * 100 = 2,149,580,800. The right result is 42.99, cut to 42.
            QCOMPARE(log.progress.at(327), 42);
            // Equal neighbours are allowed, as 763 reports share at most 101 values.
            QVERIFY(std::is_sorted(log.progress.begin(), log.progress.end()));
            QCOMPARE(log.progress.last(), 100);
        }
        QVERIFY(log.statuses.contains("The file has been saved."));
        QFile::remove(path);
        // Every row stores under the same name, and refusals() later checks that no such file
        // exists.
        QFile::remove(m_server->storedPath("upgrade.rom"));
    }

    // Past 2 GiB the byte counts no longer fit 32 bits. The file is sparse but for its last bytes.
    // However long the 32,769 chunks take, the wait lasts as long as they keep coming.
    void fileBeyond2GiB()
    {
        // The cast comes before the shift, which would otherwise overflow an int.
        const qint64 size = (qint64(1) << 31) + 1;
        const QByteArray tail = "the last bytes.";
        const QString path = m_local.filePath("big.rom");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(size - tail.size()));
            QVERIFY(f.seek(size - tail.size()));
            QCOMPARE(f.write(tail), qint64(tail.size()));
        }
        FTPUploadSocket& client = *m_client;
        EventLog log(&client);
        setUp(client, path);
        client.Start();
        // The result is only kept here and checked after both big files are removed, because a
        // failing QVERIFY returns at once.
        const bool done = waitForDone(&client);
        QFile stored(m_server->storedPath("big.rom"));
        const qint64 storedSize = stored.size();
        QByteArray storedTail;
        if (stored.open(QIODevice::ReadOnly) && stored.seek(size - tail.size()))
            storedTail = stored.readAll();
        stored.remove();
        QFile::remove(path);
        QVERIFY(done);
        QCOMPARE(log.errors, QStringList());
        QCOMPARE(storedSize, size);
        QCOMPARE(storedTail, tail);
        // 2^31 bytes make 32,768 full chunks, and the one byte over makes another.
        QCOMPARE(log.progress.size(), 32769);
        QCOMPARE(log.progress.at(16383), 49); // 2^30 of 2^31 + 1 bytes
        QCOMPARE(log.progress.last(), 100);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "not-it"
                                        << "/mnt/tmp"
                                        << "Error: 530 Login incorrect.\r";
        QTest::newRow("missing directory") << kPassword << "/mnt/nowhere"
                                           << "Error: 550 Failed to change directory.\r";
    }
    void refusals()
    {
        QFETCH(QString, password);
        QFETCH(QString, directory);
        QFETCH(QString, message);
        const QString path = m_local.filePath("upgrade.rom");
        QVERIFY(writePattern(path, 1000));
        FTPUploadSocket& client = *m_client;
        EventLog log(&client);
        setUp(client, path);
        client.Password = password;
        client.Directory = directory;
        client.Start();
        QVERIFY(waitForDone(&client));
        // Leaves time for a second error or done signal to arrive, which the exact comparisons
        // below would catch.
        QTest::qWait(50);
        QCOMPARE(log.errors, QStringList{message});
        QCOMPARE(log.done, 1);
        QVERIFY(!QFile::exists(m_server->storedPath("upgrade.rom")));
    }

    // vsftpd's own connection back is routed into the void, so its SYNs go unanswered.
    void serverNeverConnectsBack()
    {
        const QString path = m_local.filePath("upgrade.rom");
        QVERIFY(writePattern(path, 1000));
        QCOMPARE(Vsftpd::inPeer({"ip", "neigh", "replace", "198.51.100.3", "lladdr", "02:00:00:00:00:99", "dev", "qa1",
                                 "nud", "permanent"}),
                 0);
        QCOMPARE(Vsftpd::inPeer({"ip", "route", "replace", Vsftpd::localAddress() + "/32", "via", "198.51.100.3", "dev",
                                 "qa1", "table", "100"}),
                 0);
        QCOMPARE(Vsftpd::inPeer({"ip", "rule", "add", "ipproto", "tcp", "sport", "20", "table", "100"}), 0);
        FTPUploadSocket& client = *m_client;
        EventLog log(&client);
        setUp(client, path);
        // The login keeps the full 10 s per reply; the wait for the connection back, the one
        // to time out, is cut to 1 s.
        const auto cut = connect(&client, &FTPUploadSocket::StatusChange, this, [&](const QString& status) {
            if (status != "Sending file: upgrade.rom")
                return;
            platform::testing::setNetworkTimeScale(0.1);
            client.ResetTimer();
        });
        client.Start();
        const bool done = waitForDone(&client);
        disconnect(cut);
        Vsftpd::inPeer({"ip", "rule", "del", "ipproto", "tcp", "sport", "20", "table", "100"});
        QVERIFY(done);
        QCOMPARE(log.errors, QStringList{"Connection Timeout"});
        QVERIFY(log.statuses.contains("Sending file: upgrade.rom"));
        QVERIFY(log.progress.isEmpty());
    }

    void serverKilledMidTransfer()
    {
        // A server of its own, so the one above stays for the other cases.
        Vsftpd doomed(m_serverRoot->path(), 2121, kPassword);
        QVERIFY2(doomed.ready(), qPrintable(doomed.errors()));
        const QString path = m_local.filePath("big.bin");
        QVERIFY(writePattern(path, 100000000));
        FTPUploadSocket client;
        EventLog log(&client);
        setUp(client, path, 2121);
        // The session left by the case above may still try 12345 from the server's port 20.
        client.DataPort = 12400;
        connect(&client, &FTPUploadSocket::Progress, this, [&](int p) {
            // Rounding down makes 15 chunks in a row report 10, the 153rd to the 167th, so kill()
            // may be called more than once.
            if (p == 10)
                doomed.kill();
        });
        client.Start();
        QVERIFY(waitForDone(&client));
        QTest::qWait(100);
        QCOMPARE(log.done, 1);
        QCOMPARE(log.errors.size(), 1);
        const QString& m = log.errors.first();
        // Either connection may notice the dead server first, so both messages are accepted, but
        // only one error in total.
        QVERIFY2(m.startsWith("Error while receiving the file: ") || m.startsWith("ControlSocket - Internal Error: "),
                 qPrintable(m));
        QVERIFY(log.progress.last() < 100);
        qInfo("killed at %d %%: %s", log.progress.last(), qPrintable(m));
        QFile::remove(path);
    }
};

QTEST_GUILESS_MAIN(tst_FtpVsftpd)
#include "tst_vsftpd.moc"
