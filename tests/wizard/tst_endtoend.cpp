// The wizard with its real sockets, inside the private network namespace,
// against the unit simulator in the peer namespace: the discovery broadcast
// leaves by qa0, the unit's answers come back over the veth link.

#include "platform/SharedWindow.h"
#include "platform/Testing.h"
#include "platform/Transport.h"
#include "shell/Main.h"
#include "shell/Pictures.h"
#include "shell/Set_Window.h"
#include "support/Patience.h"
#include "support/ThreadCpu.h"
#include "wizard/Wizard.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <functional>

namespace {

// What Qt says of its sockets (a read of an unbound one, a second bind), on
// top of whatever the test framework does with every message.
QStringList g_socketWarnings;
QtMessageHandler g_previousHandler = nullptr;

void catchSocketWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("ocket")))
        g_socketWarnings << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// The real sockets on a computer with no network interface.
class NoInterfaces : public platform::Transport
{
public:
    explicit NoInterfaces(platform::Transport& real) : m_real(real) {}
    QList<QHostAddress> interfaceAddresses() override { return {}; }
    std::unique_ptr<platform::DatagramSocket> createSocket() override { return m_real.createSocket(); }

private:
    platform::Transport& m_real;
};

const QString kPortHeld = QStringLiteral("The units' answers cannot be received: UDP port 11001 cannot be opened "
                                         "(The bound address is already in use). Close the program that uses this "
                                         "port, then press Rescan.");

} // namespace

class EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void discoveryAndLogin();
    void replyPortHearsWhileABoxIsOpen();
    void heldReplyPortIsSaidAndListenedAgain();
    void noInterfaceReadsNoSocket();
    void idleWhateverArrives();

private:
    bool startSim(const QStringList& options = {});
    // The wizard's first discovery window ends with the simulated unit
    // listed; it is chosen and Next goes on to the login page.
    Main* toLoginPage();

    QProcess m_sim;
    QStringList m_dialogs;
    std::function<void(const platform::DialogRequest&)> m_onDialog;
};

void EndToEnd::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("QUENDA_PEER_PID"))
        QSKIP("needs the private network namespace of tests/tools/netns-run");
    pictures::testing::setResourceDirectory(QStringLiteral(QUENDA_SOURCE_DIR "/Resources"));
    platform::testing::setDialogHandler([this](const platform::DialogRequest& r) {
        m_dialogs << r.text;
        if (m_onDialog)
            m_onDialog(r);
        return 0;
    });
    platform::testing::setUrlOpener([](const QUrl&) { return true; });
    g_previousHandler = qInstallMessageHandler(catchSocketWarnings);
}

void EndToEnd::cleanup()
{
    // First: a test that failed early leaves a dialog hook on its own locals.
    m_onDialog = nullptr;
    platform::registry::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::testing::setTransport(nullptr);
    platform::testing::setTimeScale(1.0);
    m_dialogs.clear();
    QVERIFY2(g_socketWarnings.isEmpty(), qPrintable(g_socketWarnings.join(QLatin1Char('\n'))));
    g_socketWarnings.clear();
    if (m_sim.state() != QProcess::NotRunning) {
        m_sim.kill();
        m_sim.waitForFinished(kPatienceMs);
    }
}

bool EndToEnd::startSim(const QStringList& options)
{
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start(QStringLiteral("nsenter"), QStringList{QStringLiteral("-t"), qEnvironmentVariable("QUENDA_PEER_PID"),
                                                       QStringLiteral("-n"), QStringLiteral("-m"),
                                                       QStringLiteral(QUENDA_UNIT_SIM)} +
                                               options);
    if (!m_sim.waitForStarted(kPatienceMs))
        return false;
    return QTest::qWaitFor([this] { return m_sim.canReadLine() || m_sim.state() != QProcess::Running; }, kPatienceMs) &&
           m_sim.readLine().trimmed() == "ready";
}

Main* EndToEnd::toLoginPage()
{
    Main* w = platform::shared<Main>();
    w->show();
    if (!QTest::qWaitFor([w] { return w->ListBox1->isEnabled(); }, kPatienceMs) ||
        w->ListBox1->topLevelItemCount() != 1)
        return nullptr;
    QTreeWidgetItem* row = w->ListBox1->topLevelItem(0);
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {},
                      QPoint(15, w->ListBox1->visualItemRect(row).center().y()));
    w->NextBTN->click();
    return w->current_phase == 1 ? w : nullptr;
}

void EndToEnd::discoveryAndLogin()
{
    QVERIFY2(startSim(), "the unit simulator did not start");
    Main* w = platform::shared<Main>();
    w->show();
    QCOMPARE(w->Wizard_IP, QStringList{qEnvironmentVariable("QUENDA_LOCAL_ADDR")});

    // The first discovery window of 3 s lists the simulated unit once.
    QVERIFY(QTest::qWaitFor([w] { return w->ListBox1->isEnabled(); }, kPatienceMs));
    QCOMPARE(w->ListBox1->topLevelItemCount(), 1);
    QTreeWidgetItem* row = w->ListBox1->topLevelItem(0);
    QCOMPARE(row->text(2), qEnvironmentVariable("QUENDA_PEER_ADDR"));
    QCOMPARE(row->text(3), QStringLiteral("02-0A-B3-00-4C-FE"));
    QCOMPARE(row->text(1), QStringLiteral("nas-one"));
    QCOMPARE(row->text(8), QStringLiteral("LAN1"));

    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {},
                      QPoint(15, w->ListBox1->visualItemRect(row).center().y()));
    QVERIFY(w->NextBTN->isEnabled());
    w->NextBTN->click();
    QCOMPARE(w->current_phase, 1);

    // A wrong password is refused by the unit, and no time-out follows: the
    // answer stopped it before its box.
    bool timeoutStopped = false;
    m_onDialog = [&](const platform::DialogRequest&) { timeoutStopped = !w->Timer1->isCounting(); };
    w->Pass_Field->setText(QStringLiteral("wrong"));
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([this] { return !m_dialogs.isEmpty(); }, kPatienceMs));
    QCOMPARE(m_dialogs, QStringList{QStringLiteral("Authentication failed")});
    QVERIFY(timeoutStopped);
    QVERIFY(!w->Timer1->isCounting());
    QCOMPARE(w->current_phase, 1);
    m_onDialog = nullptr;

    w->Pass_Field->setText(QStringLiteral("secret"));
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([w] { return w->current_phase == 2; }, kPatienceMs));
    QCOMPARE(w->Host_Field->text(), QStringLiteral("nas-one"));
    QCOMPARE(w->IP_Field->text(), qEnvironmentVariable("QUENDA_PEER_ADDR"));
    QCOMPARE(w->MASK_field->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(w->GW_Field->text(), QStringLiteral("198.51.100.254"));
    QCOMPARE(w->DNS_Field->toPlainText(), QStringLiteral("198.51.100.53\n198.51.100.54"));
    QVERIFY(w->DHCP_BTN[0]->isChecked());
    QVERIFY(w->NextBTN->isEnabled());
    QVERIFY(!w->ReloadBTN->isEnabled());
    QCOMPARE(m_dialogs.size(), 1);
}

void EndToEnd::replyPortHearsWhileABoxIsOpen()
{
    // A unit seen through two paths: every answer comes twice, the second
    // copy 400 ms after the first. Its host name is one the field refuses,
    // so the login's answer opens a real modal box, and the second copy
    // arrives while it is open.
    QVERIFY2(startSim({QStringLiteral("--host"), QStringLiteral("nas_one"), QStringLiteral("--copies"),
                       QStringLiteral("2"), QStringLiteral("--copy-delay"), QStringLiteral("400")}),
             "the unit simulator did not start");
    Main* w = toLoginPage();
    QVERIFY(w);
    struct Seen
    {
        qsizetype waiting = -1; // read and waiting for the box's handler to end
        qint64 held = 0;        // what that takes
        bool unread = true;     // still in the socket
    };
    QList<Seen> seen;
    m_onDialog = [&](const platform::DialogRequest& r) {
        // The first box stays open until the second copy has been read (or
        // for long past its coming); the second closes at once.
        QMessageBox box(QMessageBox::NoIcon, QString(), r.text);
        QTimer poll;
        QElapsedTimer open;
        open.start();
        const bool first = seen.isEmpty();
        connect(&poll, &QTimer::timeout, &box, [&] {
            const wizard::ReplyBacklog backlog = wizard::replyBacklog(*w);
            const bool unread = w->UDPR->hasPendingDatagrams();
            if (first && (backlog.count == 0 || unread) && open.elapsed() < kPatienceMs)
                return;
            seen << Seen{backlog.count, backlog.bytes, unread};
            box.accept();
        });
        poll.start(5);
        box.exec();
    };
    w->Pass_Field->setText(QStringLiteral("secret"));
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);
    // Past the first box's own bound, so that what it saw is reported.
    QVERIFY(QTest::qWaitFor([&] { return seen.size() == 2; }, 2 * kPatienceMs));
    const QString refused = QStringLiteral("Only characters 0~9 a~z A~Z and - are allowed.");
    QCOMPARE(m_dialogs, (QStringList{refused, refused})); // one box for each copy
    QVERIFY(!seen[0].unread);
    QCOMPARE(seen[0].waiting, 1);
    // Its own few dozen bytes, not the room the read made for the largest reply.
    QVERIFY2(seen[0].held < 256, qPrintable(QString::number(seen[0].held)));
    QCOMPARE(w->current_phase, 2);
    m_onDialog = nullptr;

    // The run that follows hears the unit: each section is answered
    // (twice), and each step reads OK, which only the unit's answer gives,
    // long before the 60 s bound would mark it.
    w->Host_Field->setText(QStringLiteral("nas-two"));
    w->NextBTN->click();
    QCOMPARE(w->current_phase, 5);
    w->new_pass_field->setText(QStringLiteral("n3w-pass"));
    w->cfm_pass_field1->setText(QStringLiteral("n3w-pass"));
    w->NextBTN->click();
    auto* progress = platform::findShared<Set_Window>();
    QVERIFY(progress);
    QVERIFY(QTest::qWaitFor([&] { return !progress->Net_check->text().isEmpty(); }, kPatienceMs));
    QCOMPARE(progress->Net_check->text(), QStringLiteral("OK"));
    QVERIFY(QTest::qWaitFor([&] { return progress->Progress_OK->isEnabled(); }, kPatienceMs));
    QCOMPARE(progress->Net_check->text(), QStringLiteral("OK"));
    QCOMPARE(progress->PW_check->text(), QStringLiteral("OK"));
    QCOMPARE(m_dialogs.size(), 2);
}

void EndToEnd::heldReplyPortIsSaidAndListenedAgain()
{
    // Another program holds the reply port, without sharing it.
    auto holder = std::make_unique<QUdpSocket>();
    QVERIFY(holder->bind(QHostAddress::AnyIPv4, 11001, QAbstractSocket::DontShareAddress));
    QVERIFY2(startSim(), "the unit simulator did not start");
    Main* w = platform::shared<Main>();
    w->show();
    QVERIFY(QTest::qWaitFor([w] { return w->ListBox1->isEnabled(); }, kPatienceMs));
    QCOMPARE(m_dialogs, QStringList{kPortHeld});
    QCOMPARE(w->ListBox1->topLevelItemCount(), 0);
    QVERIFY(QTest::qWaitFor([&] { return holder->hasPendingDatagrams(); }, kPatienceMs)); // the unit did answer

    // Once it has ended, Rescan listens again and lists the unit.
    holder.reset();
    m_dialogs.clear();
    for (int rescan = 0; rescan < 2; ++rescan) {
        w->ReloadBTN->click();
        QVERIFY(!w->ListBox1->isEnabled());
        QVERIFY(QTest::qWaitFor([w] { return w->ListBox1->isEnabled(); }, kPatienceMs));
        QCOMPARE(w->ListBox1->topLevelItemCount(), 1);
        QCOMPARE(w->ListBox1->topLevelItem(0)->text(1), QStringLiteral("nas-one"));
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(w->UDPR->isBound());
    }
    // The second Rescan bound nothing again: Qt would have warned (cleanup).
}

void EndToEnd::noInterfaceReadsNoSocket()
{
    // The reply port is never bound, and the discovery window's end reads
    // nothing from it: Qt would have warned (cleanup).
    NoInterfaces none(platform::transport());
    platform::testing::setTransport(&none);
    platform::testing::setTimeScale(0.01);
    Main* w = platform::shared<Main>();
    QVERIFY(!w->UDPR->isBound());
    QVERIFY(QTest::qWaitFor([w] { return !w->Timer1->isCounting() && w->ListBox1->isEnabled(); }, kPatienceMs));
    QVERIFY(m_dialogs.isEmpty());
    w->ReloadBTN->click();
    QVERIFY(QTest::qWaitFor([w] { return !w->Timer1->isCounting() && w->ListBox1->isEnabled(); }, kPatienceMs));
    QVERIFY(!w->UDPR->isBound());
    QVERIFY(m_dialogs.isEmpty());
}

void EndToEnd::idleWhateverArrives()
{
    // Once the discovery window has ended, the wizard waits for the user.
    // A host of the LAN answers a broadcast to its sender's port, which is
    // a sending socket's, and another sends to the reply port: each costs
    // its arrival, and the window thread then rests.
    platform::testing::setTimeScale(0.01);
    Main* w = platform::shared<Main>();
    w->show();
    QVERIFY(QTest::qWaitFor([w] { return !w->Timer1->isCounting() && w->ListBox1->isEnabled(); }, kPatienceMs));
    QCOMPARE(int(w->udps_array.size()), 1);
    const QHostAddress here(qEnvironmentVariable("QUENDA_LOCAL_ADDR"));
    QUdpSocket stranger;
    QCOMPARE(stranger.writeDatagram(QByteArray(40, 'x'), here, w->udps_array[0]->localPort()), qint64(40));
    QCOMPARE(stranger.writeDatagram(QByteArray(40, 'y'), here, wizard::kReplyPort), qint64(40));
    QVERIFY(QTest::qWaitFor([w] { return w->udps_array[0]->hasPendingDatagrams(); }, kPatienceMs));

    const qint64 spent = threadCpuMsWhileIdle(1000);
    QVERIFY2(spent < 100, qPrintable(QStringLiteral("%1 ms of CPU time in a second").arg(spent)));
    QVERIFY(!w->UDPR->hasPendingDatagrams()); // read, and dropped: nothing is awaited
    QCOMPARE(w->ListBox1->topLevelItemCount(), 0);
    QVERIFY(m_dialogs.isEmpty());
}

QTEST_MAIN(EndToEnd)
#include "tst_endtoend.moc"
