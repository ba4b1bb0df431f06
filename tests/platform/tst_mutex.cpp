#include "platform/NamedMutex.h"
#include "platform/Testing.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

// Run as "hold DIR NAME": takes the mutex, says so, and waits to be killed.
static int holdMutex(const char* dir, const char* name)
{
    platform::testing::setMutexDirectory(QString::fromLocal8Bit(dir));
    platform::NamedMutex m(QString::fromLocal8Bit(name));
    if (!m.tryEnter())
        return 3;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

class MutexTest : public QObject
{
    Q_OBJECT
private slots:
    void secondProcessWaitsUntilTheFirstDies()
    {
        QTemporaryDir dir;
        platform::testing::setMutexDirectory(dir.path());
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {"hold", dir.path(), "Quenda_Wizard"});
        QVERIFY(holder.waitForReadyRead(5000));
        QCOMPARE(holder.readAll().trimmed(), QByteArray("held"));

        platform::NamedMutex mine(QStringLiteral("Quenda_Wizard"));
        QVERIFY(!mine.tryEnter());
        platform::NamedMutex other(QStringLiteral("Movra_Utility"));
        QVERIFY(other.tryEnter()); // names are independent

        ::kill(static_cast<pid_t>(holder.processId()), SIGKILL); // a crash releases it
        QVERIFY(holder.waitForFinished(5000));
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
    if (argc == 4 && qstrcmp(argv[1], "hold") == 0)
        return holdMutex(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    MutexTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mutex.moc"
