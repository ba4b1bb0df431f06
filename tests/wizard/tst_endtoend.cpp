// The wizard with its real sockets, inside the private network namespace,
// against the unit simulator in the peer namespace: the discovery broadcast
// leaves by qa0, the unit's answers come back over the veth link.

#include "platform/SharedWindow.h"
#include "platform/Testing.h"
#include "shell/Main.h"
#include "shell/Pictures.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

class EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void discoveryAndLogin();

private:
    QProcess m_sim;
    QStringList m_dialogs;
};

void EndToEnd::initTestCase()
{
    const QByteArray peer = qgetenv("QUENDA_PEER_PID");
    if (peer.isEmpty())
        QSKIP("needs the private network namespace of tests/tools/netns-run");
    pictures::testing::setResourceDirectory(QStringLiteral(QUENDA_SOURCE_DIR "/Resources"));
    platform::testing::setDialogHandler([this](const platform::DialogRequest& r) {
        m_dialogs << r.text;
        return 0;
    });
    platform::testing::setUrlOpener([](const QUrl&) { return true; });

    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::fromLatin1(peer), QStringLiteral("-n"),
                                            QStringLiteral("-m"), QStringLiteral(QUENDA_UNIT_SIM)});
    QVERIFY2(m_sim.waitForStarted(5000), "the unit simulator did not start");
    QVERIFY(QTest::qWaitFor([this] { return m_sim.canReadLine() || m_sim.state() != QProcess::Running; }, 5000));
    QCOMPARE(m_sim.readLine().trimmed(), QByteArray("ready"));
}

void EndToEnd::cleanupTestCase()
{
    platform::registry::closeAll();
    if (m_sim.state() != QProcess::NotRunning) {
        m_sim.kill();
        m_sim.waitForFinished(5000);
    }
}

void EndToEnd::discoveryAndLogin()
{
    Main* w = platform::shared<Main>();
    w->show();
    QCOMPARE(w->Wizard_IP, QStringList{qEnvironmentVariable("QUENDA_LOCAL_ADDR")});

    // The first discovery window of 3 s lists the simulated unit once.
    QVERIFY(QTest::qWaitFor([w] { return w->ListBox1->isEnabled(); }, 6000));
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

    // A wrong password is refused by the unit, and no time-out follows.
    w->Pass_Field->setText(QStringLiteral("wrong"));
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([this] { return !m_dialogs.isEmpty(); }, 3000));
    QCOMPARE(m_dialogs, QStringList{QStringLiteral("Authentication failed")});
    QTest::qWait(3300);
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(w->current_phase, 1);

    w->Pass_Field->setText(QStringLiteral("secret"));
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([w] { return w->current_phase == 2; }, 3000));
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

QTEST_MAIN(EndToEnd)
#include "tst_endtoend.moc"
