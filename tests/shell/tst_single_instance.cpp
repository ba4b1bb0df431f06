// The single-instance rule, across processes: this test binary also runs as
// the program (with --as-program DIR), its lock files kept in DIR and its
// datagrams on the fake transport.
#include "platform/FakeTransport.h"
#include "platform/NamedMutex.h"
#include "platform/Testing.h"
#include "shell/App.h"
#include "shell/Main.h"
#include "shell/Quenda1.h"
#include "support/Patience.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Tests the rule with real processes: main() runs either the tests or, when given --as-program and
// a folder, the program itself through runAsProgram(), which reports its message boxes and its
// start on standard output. The tests hold or spoil lock files, start copies of this binary and
// read what they print. Locks collide only when the test and the copy use the same folder, so each
// test sets its own folder and passes it on.
const QString kRefusal = QStringLiteral("Another Movra Utility or Setup Wizard is running! Please Close it first.");

// How long a refusal left up stays: past the opening discovery window
// (3000 ms) and the welcome window's 2000 ms, whose precise timers were armed
// before the box and are due first, so they act first however slow the
// machine.
constexpr int kBoxLeftUpMs = 4000;

// The program's start-up, as main() does it; every message box is written to
// standard output instead, with whether the wizard window exists hidden.
// With leftUp, the copy that runs holds the reply port, and the refusal is
// left up past every timer of the start-up before it is answered.
int runAsProgram(int argc, char** argv, const char* lockDir, bool leftUp)
{
    platform::FakeTransport transport;
    std::unique_ptr<platform::DatagramSocket> heldByTheCopyThatRuns;
    if (leftUp) {
        transport.addresses = {QHostAddress(QStringLiteral("198.51.100.1"))};
        heldByTheCopyThatRuns = transport.createSocket();
        heldByTheCopyThatRuns->bind(QHostAddress::AnyIPv4, 11001);
    }
    platform::testing::setTransport(&transport);
    platform::testing::setMutexDirectory(QString::fromLocal8Bit(lockDir));
    platform::testing::setDialogHandler([leftUp](const platform::DialogRequest& r) {
        if (leftUp && r.text == kRefusal) {
            QEventLoop box;
            QTimer::singleShot(kBoxLeftUpMs, Qt::PreciseTimer, &box, &QEventLoop::quit);
            box.exec();
        }
        const Main* wizard = platform::findShared<Main>();
        std::printf("message: %s | wizard %s\n", qPrintable(r.text),
                    !wizard ? "missing" : (wizard->isVisible() ? "shown" : "hidden"));
        std::fflush(stdout);
        return 0;
    });
    App app(argc, argv);
    platform::shared<Quenda1>();
    QTimer::singleShot(0, &app, [&app] {
        app.Event_Open();
        std::printf("started\n");
        std::fflush(stdout);
    });
    return app.exec();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void bothTakenAndKeptUntilTheProcessEnds();
    void refusalLeftUpStaysAlone();

private:
    QProcess* start(const QString& lockDir, bool leftUp = false)
    {
        auto* p = new QProcess(this);
        p->setProgram(QCoreApplication::applicationFilePath());
        QStringList arguments{QStringLiteral("--as-program"), lockDir};
        if (leftUp)
            arguments << QStringLiteral("--left-up");
        p->setArguments(arguments);
        p->start();
        return p;
    }
    QTemporaryDir m_dir;
};

void TestSingleInstance::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("shown"); // %1: the lock file
    // The %1 stays open here and is filled in refused(), where the folder is known. The endings
    // added below are the system's own error texts, so these rows depend on its wording.
    const QString unusable = QStringLiteral("Cannot use the lock file %1: ");
    QTest::newRow("a second wizard") << "Quenda_Wizard"
                                     << "held" << kRefusal;
    QTest::newRow("the sibling utility") << "Movra_Utility"
                                         << "held" << kRefusal;
    QTest::newRow("a link planted as the wizard's lock file")
        << "Quenda_Wizard"
        << "link" << unusable + "Too many levels of symbolic links";
    QTest::newRow("a directory as the sibling utility's lock file") << "Movra_Utility"
                                                                    << "directory" << unusable + "Is a directory";
    QTest::newRow("a lock directory that does not exist")
        << "Quenda_Wizard"
        << "missing directory" << unusable + "No such file or directory";
}

void TestSingleInstance::refused()
{
    QFETCH(QString, name);
    QFETCH(QString, setup);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QString lockDir = dir.path();
    platform::testing::setMutexDirectory(lockDir);
    platform::NamedMutex other(name);
    const QString target = dir.filePath(QStringLiteral("target"));
    if (setup == u"held")
        QVERIFY(other.tryEnter());
    else if (setup == u"link")
        QVERIFY(QFile::link(target, other.path()));
    else if (setup == u"directory")
        QVERIFY(QDir(dir.path()).mkdir(name + QStringLiteral(".lock")));
    else if (setup == u"missing directory")
        lockDir = dir.filePath(QStringLiteral("missing"));
    const QString text = shown.arg(lockDir + QLatin1Char('/') + name + QStringLiteral(".lock"));

    QProcess* copy = start(lockDir);
    QVERIFY(copy->waitForFinished(kPatienceMs));
    QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy->exitCode(), 0);
    const QString out = QString::fromLocal8Bit(copy->readAllStandardOutput());
    // Shown once, after the wizard window was made and hidden.
    QCOMPARE(out.count(text), 1);
    QVERIFY2(out.contains(text + QStringLiteral(" | wizard hidden")), qPrintable(out));
    if (setup == u"held") {
        // The holder is not disturbed.
        platform::NamedMutex again(name);
        QVERIFY(!again.tryEnter());
    } else {
        // Nobody else runs, so nobody is said to.
        QVERIFY2(!out.contains(kRefusal), qPrintable(out));
        QVERIFY(!QFileInfo::exists(target)); // the link was not followed
    }
}

void TestSingleInstance::bothTakenAndKeptUntilTheProcessEnds()
{
    QTemporaryDir dir;
    platform::testing::setMutexDirectory(dir.path());
    QProcess* first = start(dir.path());
    QVERIFY(first->waitForStarted());
    QString out;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (out += QString::fromLocal8Bit(first->readAllStandardOutput())).contains(QLatin1String("started")),
        qPrintable(out + QString::fromLocal8Bit(first->readAllStandardError())), kPatienceMs);
    {
        platform::NamedMutex wizard(QStringLiteral("Quenda_Wizard"));
        platform::NamedMutex sibling(QStringLiteral("Movra_Utility"));
        QVERIFY(!wizard.tryEnter());
        QVERIFY(!sibling.tryEnter());
    }
    QProcess* second = start(dir.path());
    QVERIFY(second->waitForFinished(kPatienceMs));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(QString::fromLocal8Bit(second->readAllStandardOutput()).contains(kRefusal));
    QCOMPARE(first->state(), QProcess::Running);

    // A copy that dies (here killed outright) leaves nothing that blocks.
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(kPatienceMs));
    platform::NamedMutex wizard(QStringLiteral("Quenda_Wizard"));
    platform::NamedMutex sibling(QStringLiteral("Movra_Utility"));
    QVERIFY(wizard.tryEnter());
    QVERIFY(sibling.tryEnter());
}

void TestSingleInstance::refusalLeftUpStaysAlone()
{
    // A second copy of the wizard, whose discovery window cannot bind the
    // reply port that the first copy holds. Its refusal is what the user
    // reads, however long it stays up: no advice about that port on top of
    // it, and no wizard window of its own behind it.
    QTemporaryDir dir;
    platform::testing::setMutexDirectory(dir.path());
    platform::NamedMutex first(QStringLiteral("Quenda_Wizard"));
    QVERIFY(first.tryEnter());
    QProcess* second = start(dir.path(), true);
    QVERIFY(second->waitForFinished(kPatienceMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QString out = QString::fromLocal8Bit(second->readAllStandardOutput());
    QCOMPARE(out.count(QLatin1String("message: ")), 1);
    QVERIFY2(out.contains(QStringLiteral("message: ") + kRefusal + QStringLiteral(" | wizard hidden")),
             qPrintable(out));
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--as-program") == 0)
        return runAsProgram(argc, argv, argv[2], argc == 4 && std::strcmp(argv[3], "--left-up") == 0);
    QApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
