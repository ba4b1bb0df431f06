// The wizard with its real sockets, inside the private network namespace,
// against the unit simulator in the peer namespace: the discovery broadcast
// leaves by qa0, the unit's answers come back over the veth link.

#include "platform/SharedWindow.h"
#include "platform/Testing.h"
#include "shell/Main.h"
#include "shell/Pictures.h"
#include "shell/Set_Window.h"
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

#include <functional>

class EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void discoveryAndLogin();
    void replyPortHearsWhileABoxIsOpen();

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
}

void EndToEnd::cleanup()
{
    // First: a test that failed early leaves a dialog hook on its own locals.
    m_onDialog = nullptr;
    platform::registry::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs.clear();
    if (m_sim.state() != QProcess::NotRunning) {
        m_sim.kill();
        m_sim.waitForFinished(5000);
    }
}

bool EndToEnd::startSim(const QStringList& options)
{
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start(QStringLiteral("nsenter"), QStringList{QStringLiteral("-t"), qEnvironmentVariable("QUENDA_PEER_PID"),
                                                       QStringLiteral("-n"), QStringLiteral("-m"),
                                                       QStringLiteral(QUENDA_UNIT_SIM)} +
                                               options);
    if (!m_sim.waitForStarted(5000))
        return false;
    return QTest::qWaitFor([this] { return m_sim.canReadLine() || m_sim.state() != QProcess::Running; }, 5000) &&
           m_sim.readLine().trimmed() == "ready";
}

Main* EndToEnd::toLoginPage()
{
    Main* w = platform::shared<Main>();
    w->show();
    if (!QTest::qWaitFor([w] { return w->ListBox1->isEnabled(); }, 6000) || w->ListBox1->topLevelItemCount() != 1)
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
        QMessageBox box(QMessageBox::NoIcon, QString(), r.text);
        QTimer::singleShot(900, &box, [&] {
            const wizard::ReplyBacklog backlog = wizard::replyBacklog(*w);
            seen << Seen{backlog.count, backlog.bytes, w->UDPR->hasPendingDatagrams()};
            box.accept();
        });
        box.exec();
    };
    w->Pass_Field->setText(QStringLiteral("secret"));
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return seen.size() == 2; }, 5000));
    const QString refused = QStringLiteral("Only characters 0~9 a~z A~Z and - are allowed.");
    QCOMPARE(m_dialogs, (QStringList{refused, refused})); // one box for each copy
    QVERIFY(!seen[0].unread);
    QCOMPARE(seen[0].waiting, 1);
    // Its own few dozen bytes, not the room the read made for the largest reply.
    QVERIFY2(seen[0].held < 256, qPrintable(QString::number(seen[0].held)));
    QCOMPARE(w->current_phase, 2);
    m_onDialog = nullptr;

    // The run that follows hears the unit at once: each section is answered
    // (twice), and each step reads OK, long before the 60 s bound.
    w->Host_Field->setText(QStringLiteral("nas-two"));
    w->NextBTN->click();
    QCOMPARE(w->current_phase, 5);
    w->new_pass_field->setText(QStringLiteral("n3w-pass"));
    w->cfm_pass_field1->setText(QStringLiteral("n3w-pass"));
    QElapsedTimer clock;
    clock.start();
    w->NextBTN->click();
    auto* progress = platform::findShared<Set_Window>();
    QVERIFY(progress);
    QVERIFY(QTest::qWaitFor([&] { return !progress->Net_check->text().isEmpty(); }, 8000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(QTest::qWaitFor([&] { return progress->Progress_OK->isEnabled(); }, 8000));
    QCOMPARE(progress->Net_check->text(), QStringLiteral("OK"));
    QCOMPARE(progress->PW_check->text(), QStringLiteral("OK"));
    QCOMPARE(m_dialogs.size(), 2);
}

QTEST_MAIN(EndToEnd)
#include "tst_endtoend.moc"
