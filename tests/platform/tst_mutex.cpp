#include "platform/NamedMutex.h"
#include "platform/Testing.h"
#include "support/Patience.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// Run as "hold DIR NAME": takes the mutex, says so, and waits to be killed.
static int holdMutex(const char* dir, const char* name)
{
    platform::testing::setMutexDirectory(QString::fromLocal8Bit(dir));
    platform::NamedMutex m(QString::fromLocal8Bit(name));
    if (!m.tryEnter())
        return 3;
    // Standard output is a pipe when a test starts this, so it is fully buffered: without the
    // flush the line would never leave the process and the parent would wait in vain.
    std::printf("held\n");
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop. The function never gets to destroy
    // m, so the mutex is let go by the death of the process alone.
    for (;;)
        ::pause();
}

// Run as "try DIR NAME [other]": one try, its outcome on standard output.
// With "other" the try is made as another user (nobody, when run as root).
static int tryMutex(const char* dir, const char* name, bool otherUser)
{
    // setuid comes last because the two calls before it need the root rights it gives up. Root has
    // to step down, as file modes such as 0444 or 0000 would not stop it; a run without root tries
    // as the same user.
    if (otherUser && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 4;
    platform::testing::setMutexDirectory(QString::fromLocal8Bit(dir));
    platform::NamedMutex m(QString::fromLocal8Bit(name));
    const bool entered = m.tryEnter();
    using F = platform::NamedMutex::Failure;
    // An outcome that fits no named case, such as HeldElsewhere with a reason text, prints "no
    // outcome", which matches no row of the table.
    if (entered)
        std::printf("entered\n");
    else if (m.failure() == F::HeldElsewhere && m.reason().isEmpty())
        std::printf("held elsewhere\n");
    else if (m.failure() == F::Unusable)
        std::printf("unusable: %s\n", qPrintable(m.reason()));
    else
        std::printf("no outcome\n");
    return 0;
}

class MutexTest : public QObject
{
    Q_OBJECT
private slots:
    void tellsALiveHolderFromAnUnusableLockFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("nothing there") << "" << false << "entered";
        QTest::newRow("a live holder in another process") << "holder" << false << "held elsewhere";
        QTest::newRow("a planted link to nowhere")
            << "link to nowhere" << false << "unusable: Too many levels of symbolic links";
        // Followed, the link would read as a live holder.
        QTest::newRow("a planted link to a held lock file")
            << "link to held" << false << "unusable: Too many levels of symbolic links";
        QTest::newRow("a directory at the path") << "directory" << false << "unusable: Is a directory";
        QTest::newRow("a FIFO at the path") << "fifo" << false << "unusable: Not a regular file";
        QTest::newRow("a lock directory that does not exist")
            << "missing directory" << false << "unusable: No such file or directory";
        // Mode 0444 keeps the other user from writing, yet the try must get the lock, so a
        // read-only open has to be enough.
        QTest::newRow("another user's lock file") << "read-only" << true << "entered";
        QTest::newRow("a lock file no one may open") << "unreadable" << true << "unusable: Permission denied";
        // Opened read-only, a FIFO would wait for a writer.
        QTest::newRow("another user's FIFO") << "read-only fifo" << true << "unusable: Not a regular file";
    }

    // Plants one obstacle at the lock path, then lets a child make the try. A child can be killed
    // if it blocks, and can give up root without the tests losing it.
    void tellsALiveHolderFromAnUnusableLockFile()
    {
        QFETCH(QString, setup);
        QFETCH(bool, otherUser);
        QFETCH(QString, outcome);
        QTemporaryDir tmp;
        QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0755) == 0); // the other user looks in
        QString dir = tmp.path();
        const QString lock = tmp.filePath("Quenda_Wizard.lock");
        const QByteArray lockPath = QFile::encodeName(lock);
        // Nothing here creates this file, so if it exists at the end the try went through the
        // link.
        const QString target = tmp.filePath("target");
        QProcess holder;
        const auto hold = [&](const QString& name) {
            // A helper that cannot take the mutex exits with 3 and prints nothing, which makes
            // this false.
            holder.start(QCoreApplication::applicationFilePath(), {"hold", tmp.path(), name});
            return holder.waitForReadyRead(kPatienceMs) && holder.readAll().trimmed() == "held";
        };
        if (setup == u"holder") {
            QVERIFY(hold("Quenda_Wizard"));
        } else if (setup == u"link to nowhere") {
            QVERIFY(QFile::link(target, lock));
        } else if (setup == u"link to held") {
            // The lock is held under another name, so Quenda_Wizard itself is free and only the
            // link leads to a held file.
            QVERIFY(hold("Other"));
            QVERIFY(QFile::link(tmp.filePath("Other.lock"), lock));
        } else if (setup == u"directory") {
            QVERIFY(QDir(tmp.path()).mkdir("Quenda_Wizard.lock"));
        } else if (setup == u"fifo" || setup == u"read-only fifo") {
            QVERIFY(::mkfifo(lockPath.constData(), setup == u"fifo" ? 0644 : 0444) == 0);
        } else if (setup == u"missing directory") {
            dir = tmp.filePath("missing");
        } else if (setup == u"read-only" || setup == u"unreadable") {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QVERIFY(::chmod(lockPath.constData(), setup == u"read-only" ? 0444 : 0000) == 0);
        }

        QProcess attempt;
        QStringList args{"try", dir, "Quenda_Wizard"};
        if (otherUser)
            args << "other";
        attempt.start(QCoreApplication::applicationFilePath(), args);
        const bool finished = attempt.waitForFinished(kPatienceMs);
        // QVERIFY2 leaves the slot on failure, so a stuck child is killed before it.
        if (!finished)
            attempt.kill();
        QVERIFY2(finished, "the try blocked");
        QCOMPARE(attempt.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(attempt.readAllStandardOutput()).trimmed(), outcome);
        QVERIFY(!QFileInfo::exists(target)); // a link is never followed into creating its target
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(kPatienceMs);
        }
    }

    void secondProcessWaitsUntilTheFirstDies()
    {
        QTemporaryDir dir;
        platform::testing::setMutexDirectory(dir.path());
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {"hold", dir.path(), "Quenda_Wizard"});
        QVERIFY(holder.waitForReadyRead(kPatienceMs));
        QCOMPARE(holder.readAll().trimmed(), QByteArray("held"));

        platform::NamedMutex mine(QStringLiteral("Quenda_Wizard"));
        QVERIFY(!mine.tryEnter());
        platform::NamedMutex other(QStringLiteral("Movra_Utility"));
        QVERIFY(other.tryEnter()); // names are independent

        ::kill(static_cast<pid_t>(holder.processId()), SIGKILL); // a crash releases it
        // The kernel frees the lock as the process ends; trying before that would be a race.
        QVERIFY(holder.waitForFinished(kPatienceMs));
        QVERIFY(mine.tryEnter());
        mine.leave();
        QVERIFY(mine.tryEnter());
    }

    void refusesALinkPlantedAsTheLockFile()
    {
        QTemporaryDir dir;
        platform::testing::setMutexDirectory(dir.path());
        QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("Planted.lock")));
        platform::NamedMutex m(QStringLiteral("Planted"));
        QVERIFY(!m.tryEnter());
        QVERIFY(!QFile::exists(dir.filePath("target")));
    }
};

int main(int argc, char** argv)
{
    // Tested before QTest::qExec, which would take "hold" or "try" for the name of a test
    // function. argc counts the program itself: "try DIR NAME" gives 4, and a fifth argument,
    // whatever its text, means the other user.
    if (argc == 4 && qstrcmp(argv[1], "hold") == 0)
        return holdMutex(argv[2], argv[3]);
    if ((argc == 4 || argc == 5) && qstrcmp(argv[1], "try") == 0)
        return tryMutex(argv[2], argv[3], argc == 5);
    QCoreApplication app(argc, argv);
    MutexTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mutex.moc"
