// Choosing a unit and logging in to it: Next on the unit list and on the
// login page, the login reply's effects on the window, the time-out, Back.

#include "WizardFixture.h"

#include "platform/Timer.h"
#include "protocol/PacketProcess.h"
#include "wizard/Wizard.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using namespace wizard_test;
using unitwire::UnitInfo;

namespace {

// The `last` value does double duty: it is the final MAC byte and the offset of the host name's
// letter from 'a', so 1 gives 02DD00000001 and host-b, 2 gives 02DD00000002 and host-c. Units in
// one list need different values, small enough to stay within the letters.
FakeUnit unit(const QString& ip, char last)
{
    FakeUnit u;
    u.info.ip = ip;
    u.info.mac = QByteArray::fromHex("02DD000000") + QByteArray(1, last);
    u.info.host = QStringLiteral("host-") + QChar(QLatin1Char('a' + last));
    return u;
}

} // namespace

// Each test builds its own WizardFixture, sets up the fake units in `f.lan`, drives the widgets,
// then checks both what the unit received and what the window shows. PacketProcess holds the
// target and the awaited reply outside the window, so the tests read it directly.
class Login : public QObject
{
    Q_OBJECT

private slots:
    void nextTakesTheChosenUnit();
    void emptyPasswordIsRefused();
    void acceptedLoginFillsTheNetworkPage();
    void acceptedLoginOfADhcpUnit();
    void refusedLoginAsksAgainWithoutTimeout();
    // Qt Test pairs a slot with its `_data` slot by name alone, so the two have to be renamed
    // together.
    void floodWhileABoxIsOpenStaysBounded_data();
    void floodWhileABoxIsOpenStaysBounded();
    void unansweredLoginTimesOut();
    void answerBeforeTheTimeoutEndsTheWait();
    void returnSendsTheRequestAgain();
    void passwordFieldsTakeAtMost32Bytes_data();
    void passwordFieldsTakeAtMost32Bytes();
    void backFromLoginKeepsTheList();

private:
    // The wizard on its login page for the second of two units.
    Main* toLoginPage(WizardFixture& f)
    {
        // The units have to be in place before the discovery that lists them. The second one is
        // chosen, so code that wrongly took the first row would show up in the address, MAC and
        // row checks.
        f.lan.units = {unit(QStringLiteral("198.51.100.21"), 1), unit(QStringLiteral("198.51.100.22"), 2)};
        Main* w = f.openAndDiscover();
        w->show();
        WizardFixture::chooseUnit(w, 1);
        return w;
    }
};

void Login::nextTakesTheChosenUnit()
{
    WizardFixture f;
    Main* w = toLoginPage(f);
    QCOMPARE(w->current_phase, 1);
    // A reference, not a copy: the later `byte_key()` calls have to see the key drawn by each new
    // Next.
    const auto& target = PacketProcess::current_target;
    QCOMPARE(target.str_IP(), QStringLiteral("198.51.100.22"));
    QCOMPARE(target.byte_mac(), QByteArray::fromHex("02DD00000002"));
    QCOMPARE(target.list_row, 1);
    const QByteArray firstKey = target.byte_key();
    QCOMPARE(firstKey.size(), 8);
    // The cast matters where char is signed: a byte such as 0xFF would otherwise compare as -1 and
    // pass.
    for (char k : firstKey)
        QVERIFY(quint8(k) <= 7);

    // Back and Next again: the same unit, a fresh key drawn.
    QByteArray keys = firstKey;
    for (int i = 0; i < 4; ++i) {
        w->ReloadBTN->click();
        QCOMPARE(w->current_phase, 0);
        w->NextBTN->click();
        QCOMPARE(w->current_phase, 1);
        keys += target.byte_key();
    }
    // Five keys of 8 bytes are compared as one 40-byte string with the first key repeated. This
    // fails only if all four redraws equal the first, so a single chance repeat does no harm.
    QVERIFY(keys != firstKey.repeated(5));
}

void Login::emptyPasswordIsRefused()
{
    WizardFixture f;
    Main* w = toLoginPage(f);
    // Drops what discovery sent, so that an empty list below means Next itself sent nothing.
    f.transport.sent.clear();
    w->NextBTN->click();
    QCOMPARE(f.dialogs, QStringList{QStringLiteral("Please input your password")});
    QVERIFY(f.transport.sent.isEmpty());
    QCOMPARE(w->current_phase, 1);
}

void Login::acceptedLoginFillsTheNetworkPage()
{
    WizardFixture f;
    Main* w = toLoginPage(f);
    // Changed after the list was filled, so the 8080 expected below has to arrive with the login
    // reply.
    f.lan.units[1].info.httpPort = "8080";
    w->Pass_Field->setText(QStringLiteral("secret"));
    f.transport.sent.clear();
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);

    // The request as the unit reads it.
    QCOMPARE(f.lan.logins.size(), 1);
    QCOMPARE(f.lan.logins[0].id, QByteArray("admin"));
    QCOMPARE(f.lan.logins[0].password, QByteArray("secret"));
    QCOMPARE(f.lan.logins[0].mac, QByteArray::fromHex("02DD00000002"));
    QCOMPARE(f.lan.logins[0].key, PacketProcess::current_target.byte_key());
    QCOMPARE(f.transport.sent.size(), 1);
    // These checks pin the state while the answer is outstanding. They must stay ahead of the
    // QTRY_COMPARE below, which runs the event loop and lets the reply be handled.
    QCOMPARE(PacketProcess::waitfor, quint16(0x0202));
    QVERIFY(w->Timer1->isCounting());
    QCOMPARE(w->Timer1->period(), 3000);
    QVERIFY(!w->ReloadBTN->isEnabled());
    QVERIFY(!w->NextBTN->isEnabled());

    QTRY_COMPARE(w->current_phase, 2);
    QCOMPARE(w->Host_Field->text(), QStringLiteral("host-c"));
    QVERIFY(w->DHCP_BTN[0]->isChecked());
    QVERIFY(w->IP_S_GBox->isEnabled());
    QCOMPARE(w->IP_Field->text(), QStringLiteral("198.51.100.22"));
    QCOMPARE(w->MASK_field->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(w->GW_Field->text(), QStringLiteral("198.51.100.254"));
    QCOMPARE(w->DNS_Field->toPlainText(), QStringLiteral("198.51.100.53\n198.51.100.54"));
    // Filling the fields from the reply must not itself count as a change of the network settings.
    QVERIFY(!PacketProcess::current_target.chg_net);
    QCOMPARE(PacketProcess::current_target.http_port, 8080);
    QCOMPARE(w->Old_PW, QStringLiteral("secret"));
    QVERIFY(w->Upgrade_radio_btn[1]->isChecked());
    QVERIFY(!w->Timer1->isCounting());
    QVERIFY(!w->ReloadBTN->isEnabled());
    QVERIFY(w->NextBTN->isEnabled());
    QVERIFY(w->EndBTN->isEnabled());
    QTest::qWait(60); // past the time-out: it was switched off
    QVERIFY(f.dialogs.isEmpty());
}

void Login::acceptedLoginOfADhcpUnit()
{
    WizardFixture f;
    f.lan.units = {unit(QStringLiteral("198.51.100.21"), 1)};
    // Mode 1 selects the second DHCP button and disables the static address group; the unit in the
    // test above leaves the first button checked and the group enabled.
    f.lan.units[0].info.mode = 1;
    f.lan.units[0].info.initialised = false;
    Main* w = f.openAndDiscover();
    WizardFixture::chooseUnit(w, 0);
    w->Pass_Field->setText(QStringLiteral("secret"));
    w->NextBTN->click();
    QTRY_COMPARE(w->current_phase, 2);
    QVERIFY(w->DHCP_BTN[1]->isChecked());
    QVERIFY(!w->IP_S_GBox->isEnabled());
    QCOMPARE(w->IP_Field->text(), QStringLiteral("198.51.100.21")); // filled all the same
    QVERIFY(w->Upgrade_radio_btn[0]->isChecked());
    QVERIFY(!PacketProcess::current_target.chg_net);
}

void Login::refusedLoginAsksAgainWithoutTimeout()
{
    WizardFixture f;
    Main* w = toLoginPage(f);
    bool timerWasOff = false;
    // Sampled inside the handler, that is, while the box is up. Checking only after it closed
    // could not tell whether the timer was still running behind the box.
    f.onDialog = [&](const platform::DialogRequest&) { timerWasOff = !w->Timer1->isCounting(); };
    w->Pass_Field->setText(QStringLiteral("wrong"));
    w->NextBTN->click();
    QTRY_COMPARE(f.dialogs, QStringList{QStringLiteral("Authentication failed")});
    QVERIFY(timerWasOff);
    QVERIFY(w->Pass_Field->text().isEmpty());
    QCOMPARE(w->current_phase, 1);
    QVERIFY(w->ReloadBTN->isEnabled());
    QVERIFY(w->NextBTN->isEnabled());
    QVERIFY(w->EndBTN->isEnabled());
    QVERIFY(!PacketProcess::current_target.req_ok);
    QTest::qWait(60);
    QCOMPARE(f.dialogs.size(), 1); // no "Operation timeout!" after the answer

    w->Pass_Field->setText(QStringLiteral("secret"));
    w->NextBTN->click();
    QTRY_COMPARE(w->current_phase, 2);
}

void Login::floodWhileABoxIsOpenStaysBounded_data()
{
    // While a box is open no reply is handled, so what arrives meanwhile
    // fills the backlog up to one of its bounds, and no further.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    // The number sent has to exceed what the backlog can hold, here three times the count bound.
    // In the next row 2000 of the largest datagrams must overrun the byte bound before the count
    // bound is reached, or the lower limit checked in the test fails.
    QTest::newRow("small datagrams: the count bound") << 100 << 3 * int(wizard::kBacklogCount);
    QTest::newRow("the largest kept: the byte bound") << int(wizard::kMaxReplyBytes) << 2000;
}

void Login::floodWhileABoxIsOpenStaysBounded()
{
    QFETCH(int, size);
    QFETCH(int, count);
    WizardFixture f;
    Main* w = toLoginPage(f);
    wizard::ReplyBacklog held;
    bool allRead = false;
    f.onDialog = [&](const platform::DialogRequest&) {
        const QByteArray junk(size, 'j');
        for (int i = 0; i < count; ++i)
            f.transport.deliver(junk, 11001);
        allRead = QTest::qWaitFor([&] { return !w->UDPR->hasPendingDatagrams(); }, kPatienceMs);
        held = wizard::replyBacklog(*w);
    };
    w->Pass_Field->setText(QStringLiteral("wrong"));
    w->NextBTN->click();
    QTRY_COMPARE(f.dialogs, QStringList{QStringLiteral("Authentication failed")});
    QVERIFY(allRead); // the socket was read while the box was open
    if (size < 1000)
        QCOMPARE(held.count, wizard::kBacklogCount);
    else
        QVERIFY2(held.bytes <= wizard::kBacklogBytes && held.bytes > wizard::kBacklogBytes - size,
                 qPrintable(QString::number(held.bytes)));
    QCOMPARE(held.peakCount, held.count);
    // Once the box is gone the backlog is worked off and the wizard goes on.
    QVERIFY(repliesDrained(w));
    f.onDialog = nullptr;
    w->Pass_Field->setText(QStringLiteral("secret"));
    w->NextBTN->click();
    QTRY_COMPARE(w->current_phase, 2);
}

void Login::unansweredLoginTimesOut()
{
    WizardFixture f;
    Main* w = toLoginPage(f);
    f.lan.units[1].answersLogin = false;
    w->upg_timer->setMode(platform::Timer::Multiple); // the sweep, as if it ran
    w->PG2->setValue(40);
    w->Pass_Field->setText(QStringLiteral("secret"));
    w->NextBTN->click();
    QTRY_COMPARE(f.dialogs, QStringList{QStringLiteral("Operation timeout!")});
    QVERIFY(!w->upg_timer->enabled()); // the time-out stops the sweep
    QCOMPARE(w->PG2->value(), 0);
    QCOMPARE(PacketProcess::waitfor, quint16(0xFFFF));
    QVERIFY(!PacketProcess::current_target.req_ok);
    QVERIFY(w->ReloadBTN->isEnabled());
    QVERIFY(!w->NextBTN->isEnabled());
    QVERIFY(w->EndBTN->isEnabled());
    QCOMPARE(w->current_phase, 1);

    // A late answer is dropped.
    unitwire::LoginRequest r = f.lan.logins.last();
    f.transport.deliver(unitwire::loginReply(f.lan.units[1].info, r, QStringLiteral("198.51.100.1")), 11001);
    QVERIFY(repliesDrained(w));
    QCOMPARE(w->current_phase, 1);
}

void Login::answerBeforeTheTimeoutEndsTheWait()
{
    // The answer is in when the time-out's event comes first: it is handled,
    // and no time-out is reported.
    WizardFixture f;
    Main* w = toLoginPage(f);
    // The unit stays silent so that the test can place the answer itself, with no turn of the
    // event loop between its delivery and the time-out's action.
    f.lan.units[1].answersLogin = false;
    w->Pass_Field->setText(QStringLiteral("secret"));
    w->NextBTN->click();
    const unitwire::LoginRequest r = f.lan.logins.last();
    f.transport.deliver(unitwire::loginReply(f.lan.units[1].info, r, QStringLiteral("198.51.100.1")), 11001);
    w->Timer1->setMode(platform::Timer::Off); // as a single-shot that fires leaves it
    w->Timer1_Action();
    // Handled in slices: on a busy machine it comes from the event loop.
    QTRY_COMPARE(w->current_phase, 2);
    QVERIFY(f.dialogs.isEmpty());
    QVERIFY(w->NextBTN->isEnabled());
}

void Login::returnSendsTheRequestAgain()
{
    WizardFixture f;
    Main* w = toLoginPage(f);
    f.lan.units[1].answersLogin = false;
    w->Pass_Field->setText(QStringLiteral("secret"));
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);
    // With Next disabled, the second Return shows that the key sends the request without depending
    // on the button.
    QVERIFY(!w->NextBTN->isEnabled());
    QTest::qWait(15);
    QTest::keyClick(w->Pass_Field, Qt::Key_Return);
    QCOMPARE(f.lan.loginRequests, 2);
    QCOMPARE(w->Pass_Field->text(), QStringLiteral("secret")); // Return never reaches the field
    QTest::keyClick(w->Pass_Field, Qt::Key_X);
    QCOMPARE(w->Pass_Field->text(), QStringLiteral("secretx"));
    QCOMPARE(f.lan.loginRequests, 2);
}

void Login::passwordFieldsTakeAtMost32Bytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("40 letters") << QString(40, QLatin1Char('p')) << QString(32, QLatin1Char('p'));
    QTest::newRow("exactly 32") << QString(32, QLatin1Char('q')) << QString(32, QLatin1Char('q'));
    // Two bytes each in UTF-8: sixteen fit.
    QTest::newRow("two-byte letters") << QString(20, QChar(0x00E9)) << QString(16, QChar(0x00E9));
}

// The limit counts UTF-8 bytes, not characters, so a plain character limit on the field would let
// 32 two-byte letters through as 64 bytes. All three password fields must cut at the same place.
void Login::passwordFieldsTakeAtMost32Bytes()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    WizardFixture f;
    Main* w = f.open();
    for (QLineEdit* field : {w->Pass_Field, w->new_pass_field, w->cfm_pass_field1}) {
        field->clear();
        WizardFixture::type(field, typed);
        QCOMPARE(field->text(), kept);
    }
}

void Login::backFromLoginKeepsTheList()
{
    WizardFixture f;
    Main* w = toLoginPage(f);
    // A pasted text with a line break is refused whole.
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    w->Pass_Field->setFocus();
    w->Pass_Field->paste();
    QVERIFY(w->Pass_Field->text().isEmpty());
    QTest::keyClicks(w->Pass_Field, QStringLiteral("kept"));

    w->ReloadBTN->click();
    QCOMPARE(w->current_phase, 0);
    QCOMPARE(w->ListBox1->topLevelItemCount(), 2);
    // The selection survives Back, which is why Next is enabled and works below without choosing
    // the unit again.
    QCOMPARE(w->ListBox1->selectedItems().size(), 1);
    QVERIFY(w->NextBTN->isEnabled());
    QVERIFY(w->start_browser_1->isEnabled());
    w->NextBTN->click();
    // Back keeps the typed password, whereas a refused login clears it.
    QCOMPARE(w->Pass_Field->text(), QStringLiteral("kept"));
}

QTEST_MAIN(Login)
#include "tst_login.moc"
