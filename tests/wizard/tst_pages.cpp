// The network and password pages: their input handlers, Next's checks and
// what it stores, End, Back and Exit.

#include "WizardFixture.h"

#include "platform/Thread.h"
#include "platform/TimeScale.h"
#include "protocol/PacketProcess.h"
#include "shell/FW_Window.h"
#include "shell/Quenda1.h"
#include "shell/Set_Window.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace wizard_test;

class Pages : public QObject
{
    Q_OBJECT

private slots:
    void checkIp_data();
    void checkIp();
    void fixedAddressChecks_data();
    void fixedAddressChecks();
    void dhcpStoresNoAddresses();
    void hostNameCharacters_data();
    void hostNameCharacters();
    void refusedHostNameIsNeverSentEmpty_data();
    void refusedHostNameIsNeverSentEmpty();
    void editsMarkTheNetworkChanged();
    void endChecksTheNewPassword_data();
    void endChecksTheNewPassword();
    void endStartsTheFirmwareRunForANewUnit();
    void returnDuringARunDoesNothing();
    void backFromPasswordPage();
    void exitAsksFirst();

private:
    // The wizard on the network page of a unit with a fixed address.
    Main* toNetworkPage(WizardFixture& f, const FakeUnit& u = {})
    {
        f.lan.units = {u};
        Main* w = f.openAndDiscover();
        w->show();
        WizardFixture::chooseUnit(w, 0);
        w->Pass_Field->setText(QStringLiteral("secret"));
        w->NextBTN->click();
        if (!QTest::qWaitFor([w] { return w->current_phase == 2; }, kPatienceMs))
            qWarning("no login");
        return w;
    }

    // Goes on with nothing edited on the network page. The page change is not waited for or
    // checked here; endChecksTheNewPassword and others compare current_phase themselves.
    Main* toPasswordPage(WizardFixture& f)
    {
        Main* w = toNetworkPage(f);
        w->NextBTN->click();
        return w;
    }
};

void Pages::checkIp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical"); // empty: refused
    QTest::newRow("plain") << "192.168.1.10"
                           << "192.168.1.10";
    QTest::newRow("zeros") << "0.0.0.0"
                           << "0.0.0.0";
    QTest::newRow("all ones") << "255.255.255.255"
                              << "255.255.255.255";
    QTest::newRow("any mask") << "1.2.3.4"
                              << "1.2.3.4";
    // Parts are read as decimal whatever zeros lead them: 010 gives 10, not the octal 8, and the
    // four digits of 0099 give 99. The value limits a part, not its length.
    QTest::newRow("leading zeros") << "010.001.000.0099"
                                   << "10.1.0.99";
    QTest::newRow("long zero run") << "0000000000000000000001.2.3.4"
                                   << "1.2.3.4";
    QTest::newRow("256") << "192.168.1.256" << QString();
    QTest::newRow("three parts") << "192.168.1" << QString();
    QTest::newRow("five parts") << "1.2.3.4.5" << QString();
    QTest::newRow("empty part") << "1..3.4" << QString();
    // Splitting at the dots gives a fifth, empty part here, so counting only the filled parts
    // would let it through.
    QTest::newRow("trailing dot") << "1.2.3.4." << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("letters") << "1.2.x.4" << QString();
    // QString::toInt() takes a sign and surrounding blanks, so a check resting on it alone would
    // accept this row and the blank one below. Each part must be made of digits only.
    QTest::newRow("sign") << "1.2.+3.4" << QString();
    QTest::newRow("minus") << "1.2.-3.4" << QString();
    QTest::newRow("blank") << "1.2. 3.4" << QString();
    QTest::newRow("hex") << "0x1.2.3.4" << QString();
    // 4294967297 is 2^32 + 1. Cut to 32 bits it becomes 1, and the text would pass as 1.0.0.1.
    QTest::newRow("wraps a 32-bit number") << "4294967297.0.0.1" << QString();
    // Too large even for 64 bits, so a wider integer type alone does not settle the range check.
    QTest::newRow("very long digit run") << QString(40, QLatin1Char('9')) + ".1.1.1" << QString();
    // U+0661 is the Arabic-Indic digit one, for which QChar::isDigit() is true. Only 0 to 9 count.
    QTest::newRow("other digits") << QString::fromUtf8("\u0661.2.3.4") << QString();
}

// Each text is judged twice: by Check_IP directly, then by Next, which must agree and store the
// canonical form. The page is entered with move_to_phase, so no unit and no login are needed.
void Pages::checkIp()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    WizardFixture f(QList<QHostAddress>{});
    Main* w = f.open();
    QCOMPARE(w->Check_IP(text), !canonical.isEmpty());

    // What Next stores is the canonical form.
    w->move_to_phase(2);
    w->DHCP_BTN[0]->setChecked(true);
    // The other fields get acceptable values so that the address alone decides. A host name is
    // needed because Next refuses an empty one once the page was changed; an empty server list is
    // accepted.
    w->Host_Field->setText(QStringLiteral("NAS-1"));
    w->IP_Field->setText(text);
    w->MASK_field->setText(QStringLiteral("255.255.255.0"));
    w->GW_Field->setText(QStringLiteral("10.0.0.1"));
    w->DNS_Field->clear();
    w->NextBTN->click();
    if (canonical.isEmpty()) {
        QCOMPARE(f.dialogs, QStringList{QStringLiteral("Invalid IP address, please check")});
        QCOMPARE(w->current_phase, 2);
    } else {
        QVERIFY(f.dialogs.isEmpty());
        QCOMPARE(PacketProcess::current_target.set_IP(), canonical);
        QCOMPARE(w->current_phase, 5);
    }
}

void Pages::fixedAddressChecks_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gw");
    QTest::addColumn<QString>("dns");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("storedDns");

    const QString ok = QStringLiteral("192.168.1.10");
    const QString mask = QStringLiteral("255.255.255.0");
    const QString gw = QStringLiteral("192.168.1.1");
    QTest::newRow("accepted") << ok << mask << gw << "8.8.8.8\n008.008.004.004" << QString() << "8.8.8.8\r8.8.4.4";
    QTest::newRow("one server") << ok << mask << gw << "1.1.1.1" << QString() << "1.1.1.1";
    QTest::newRow("no server") << ok << mask << gw << "" << QString() << "";
    QTest::newRow("bad address") << "1.2.3" << mask << gw << ""
                                 << "Invalid IP address, please check"
                                 << "";
    // Both the mask and the gateway are wrong, but one message is expected: checking stops at the
    // first bad field, and the mask comes before the gateway.
    QTest::newRow("bad mask before bad gateway") << ok << "255.255.0"
                                                 << "x"
                                                 << ""
                                                 << "Invalid Netmask, please check"
                                                 << "";
    QTest::newRow("bad gateway") << ok << mask << "192.168.1.300"
                                 << ""
                                 << "Invalid Gateway IP, please check"
                                 << "";
    QTest::newRow("bad second server") << ok << mask << gw << "8.8.8.8\n8.8.8"
                                       << "Invalid DNS Server, please check"
                                       << "";
    // Every line counts as a server, so an empty one is a bad address. Only a wholly empty field
    // means no servers, as in the "no server" row.
    QTest::newRow("empty line between") << ok << mask << gw << "8.8.8.8\n\n8.8.4.4"
                                        << "Invalid DNS Server, please check"
                                        << "";
    QTest::newRow("trailing line break") << ok << mask << gw << "8.8.8.8\n"
                                         << "Invalid DNS Server, please check"
                                         << "";
    // Five canonical servers take 5 * 15 + 4 = 79 bytes: over the 64 of the record.
    QTest::newRow("over 64 bytes") << ok << mask << gw
                                   << "111.111.111.111\n112.112.112.112\n113.113.113.113\n114.114.114.114\n"
                                      "115.115.115.115"
                                   << "Invalid DNS Server, please check"
                                   << "";
    // Four servers of 15 characters and three separators: 63 bytes.
    QTest::newRow("63 bytes") << ok << mask << gw
                              << "111.111.111.111\n112.112.112.112\n113.113.113.113\n114.114.114.114" << QString()
                              << "111.111.111.111\r112.112.112.112\r113.113.113.113\r114.114.114.114";
}

void Pages::fixedAddressChecks()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gw);
    QFETCH(QString, dns);
    QFETCH(QString, message);
    QFETCH(QString, storedDns);
    WizardFixture f;
    Main* w = toNetworkPage(f);
    auto& target = PacketProcess::current_target;
    // set_set_IP writes the value that set_IP reads. The marker shows that a refused page stores
    // no address, even when a later field such as the server list is the bad one.
    target.set_set_IP(QStringLiteral("untouched"));
    w->Host_Field->setText(QStringLiteral("new-name"));
    w->IP_Field->setText(ip);
    w->MASK_field->setText(mask);
    w->GW_Field->setText(gw);
    w->DNS_Field->setPlainText(dns);
    w->NextBTN->click();
    if (!message.isEmpty()) {
        // Comparing the whole list also proves that no second dialog followed the first.
        QCOMPARE(f.dialogs, QStringList{message});
        QCOMPARE(w->current_phase, 2);
        QCOMPARE(target.set_IP(), QStringLiteral("untouched"));
        return;
    }
    QVERIFY(f.dialogs.isEmpty());
    QCOMPARE(w->current_phase, 5);
    // Compared with the typed text, which works because the accepted rows type these three fields
    // in canonical form. A row with leading zeros here would need its own expected column.
    QCOMPARE(target.set_IP(), ip);
    QCOMPARE(target.set_mask(), mask);
    QCOMPARE(target.set_gw(), gw);
    QCOMPARE(target.set_dns(), storedDns);
    QCOMPARE(target.set_hostname(), QStringLiteral("new-name"));
    // The other half of this flag is in endChecksTheNewPassword, which expects it to be false
    // after End, whether the password was accepted or not.
    QVERIFY(target.req_ok);
    QVERIFY(w->ReloadBTN->isEnabled());
    QVERIFY(w->NextBTN->isEnabled());
    // The forward button is relabelled on the last page. EndBTN is another button, the one that
    // asks whether to stop the wizard.
    QCOMPARE(w->NextBTN->text(), QStringLiteral("End"));
}

void Pages::dhcpStoresNoAddresses()
{
    WizardFixture f;
    Main* w = toNetworkPage(f);
    w->DHCP_BTN[1]->setChecked(true);
    QVERIFY(!w->IP_S_GBox->isEnabled());
    // setText works on a disabled field. The bad address left there proves that the address checks
    // are skipped with DHCP, not merely passed.
    w->IP_Field->setText(QStringLiteral("not an address"));
    w->NextBTN->click();
    QVERIFY(f.dialogs.isEmpty());
    QCOMPARE(w->current_phase, 5);
    const auto& target = PacketProcess::current_target;
    // The word DHCP takes the place of the address. Browser_BTN_Action relies on it not being a
    // valid address and then falls back to the one from the list.
    QCOMPARE(target.set_IP(), QStringLiteral("DHCP"));
    QVERIFY(target.set_mask().isEmpty());
    QVERIFY(target.set_gw().isEmpty());
    QVERIFY(target.set_dns().isEmpty());
    QVERIFY(target.chg_net);
    w->DHCP_BTN[0]->setChecked(true);
    QVERIFY(w->IP_S_GBox->isEnabled());
}

// A refused character empties the whole field, and typing goes on from there. With "nas_1" the
// underscore wipes "nas", so only "1" is left.
void Pages::hostNameCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("letters digits hyphens") << "a-Z09-b"
                                            << "a-Z09-b";
    QTest::newRow("leading hyphen") << "-nas"
                                    << "-nas";
    QTest::newRow("underscore") << "nas_1"
                                << "1";
    QTest::newRow("dot") << "nas.x"
                         << "x";
    QTest::newRow("space") << "nas x"
                           << "x";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("n\u00e4s") << "s";
    // The sixteenth and seventeenth characters are dropped without a dialog, and the first fifteen
    // stay.
    QTest::newRow("fifteen at most") << "abcdefghijklmnopq"
                                     << "abcdefghijklmno";
}

void Pages::hostNameCharacters()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    WizardFixture f;
    Main* w = toNetworkPage(f);
    w->Host_Field->clear();
    // Lowered after the clearing above, since that is an edit too and could raise the flag. The
    // last check would then pass without the typing having done anything.
    PacketProcess::current_target.chg_net = false;
    w->Host_Field->setFocus();
    // The expected texts depend on the characters arriving one at a time. Set in one go, "nas_1"
    // would be refused as a whole and leave nothing.
    WizardFixture::type(w->Host_Field, typed);
    QCOMPARE(w->Host_Field->text(), kept);
    // Tells a refusal from the length limit: "abcdefghijklmno" starts its typed text, so it was
    // only cut, while "1" does not start "nas_1". A new row with a refused character must
    // therefore not keep text that also begins what was typed, nor keep nothing.
    const bool refused = kept.size() < typed.size() && !typed.startsWith(kept);
    QCOMPARE(f.dialogs.size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(f.dialogs[0], QStringLiteral("Only characters 0~9 a~z A~Z and - are allowed."));
    QVERIFY(PacketProcess::current_target.chg_net);
}

void Pages::refusedHostNameIsNeverSentEmpty_data()
{
    // Whether another field of the page is changed before Next.
    QTest::addColumn<bool>("changed");
    QTest::newRow("another field changed: a host name is asked for") << true;
    QTest::newRow("nothing changed: no network section, no question") << false;
}

void Pages::refusedHostNameIsNeverSentEmpty()
{
    // A unit's host name that the field refuses empties it at login. The box
    // comes while the login is answered: its time-out must not fire behind it.
    QFETCH(bool, changed);
    WizardFixture f;
    bool timerWasOff = false;
    // Installed before the login because the box opens inside toNetworkPage. For the same reason
    // the handler finds the window with findShared: w has no value yet.
    f.onDialog = [&](const platform::DialogRequest&) {
        timerWasOff = !platform::findShared<Main>()->Timer1->isCounting();
        // Holds the box open with events still running, so a timer left counting would get the
        // chance to fire during the wait.
        QTest::qWait(platform::scaledMs(3000) + 50);
    };
    FakeUnit u;
    u.info.host = QStringLiteral("nas_one");
    Main* w = toNetworkPage(f, u);
    QCOMPARE(f.dialogs, QStringList{QStringLiteral("Only characters 0~9 a~z A~Z and - are allowed.")});
    QVERIFY(timerWasOff);
    QVERIFY(w->Host_Field->text().isEmpty());
    QCOMPARE(w->current_phase, 2);
    // The handler would otherwise wait again at each later dialog of this test.
    f.onDialog = nullptr;
    auto& target = PacketProcess::current_target;
    // The login filling the field, and the refusal emptying it, must not count as a change by the
    // user.
    QVERIFY(!target.chg_net);

    if (!changed) {
        // The password alone is changed: the run skips the network step.
        w->NextBTN->click();
        QCOMPARE(w->current_phase, 5);
        QCOMPARE(f.dialogs.size(), 1);
        QVERIFY(!target.chg_net);
        w->new_pass_field->setText(QStringLiteral("n3w"));
        w->cfm_pass_field1->setText(QStringLiteral("n3w"));
        w->NextBTN->click();
        auto* progress = platform::findShared<Set_Window>();
        QVERIFY(progress);
        // The run goes on after the click; its OK button becoming enabled marks the end, and only
        // then is the network step's text final.
        QTRY_VERIFY(progress->Progress_OK->isEnabled());
        QCOMPARE(progress->Net_check->text(), QStringLiteral("Skipped"));
        return;
    }

    // Another field changed: Next asks for a host name and stores nothing.
    target.set_set_IP(QStringLiteral("untouched"));
    target.set_set_hostname(QStringLiteral("untouched"));
    // Raises chg_net, as editsMarkTheNetworkChanged shows, and with it the need for a host name.
    w->GW_Field->setText(QStringLiteral("198.51.100.253"));
    w->NextBTN->click();
    QCOMPARE(f.dialogs.size(), 2);
    QCOMPARE(f.dialogs.last(), QStringLiteral("Please input the host name"));
    QCOMPARE(w->current_phase, 2);
    QCOMPARE(target.set_IP(), QStringLiteral("untouched"));
    QCOMPARE(target.set_hostname(), QStringLiteral("untouched"));

    w->Host_Field->setText(QStringLiteral("nas-one"));
    w->NextBTN->click();
    QCOMPARE(w->current_phase, 5);
    QCOMPARE(target.set_hostname(), QStringLiteral("nas-one"));
    // Still the two earlier dialogs: the valid name was taken without another question.
    QCOMPARE(f.dialogs.size(), 2);
}

void Pages::editsMarkTheNetworkChanged()
{
    WizardFixture f;
    Main* w = toNetworkPage(f);
    auto& target = PacketProcess::current_target;
    QVERIFY(!target.chg_net);
    // QLineEdit sends textChanged only when the text really differs, so the first entry must leave
    // the flag alone and each later one must raise it.
    const std::function<void()> edits[] = {
        [w] { w->IP_Field->setText(w->IP_Field->text()); }, // no change: no event
        [w] { w->IP_Field->setText(QStringLiteral("1.2.3.4")); },
        [w] { w->MASK_field->setText(QStringLiteral("255.0.0.0")); },
        [w] { w->GW_Field->setText(QStringLiteral("1.2.3.1")); },
        [w] { w->DNS_Field->setPlainText(QStringLiteral("1.1.1.1")); },
        [w] { w->Host_Field->setText(QStringLiteral("other")); },
        [w] { w->DHCP_BTN[1]->setChecked(true); },
    };
    bool first = true;
    for (const auto& edit : edits) {
        target.chg_net = false;
        edit();
        // Only the entry at the front is expected to change nothing, so new edits belong after it.
        QCOMPARE(target.chg_net, !first);
        first = false;
    }
}

void Pages::endChecksTheNewPassword_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << "n3w-Pass"
                          << "n3w-Pass" << true;
    // Two empty fields mean that the password stays as it is. The run still starts, but chg_pw is
    // false.
    QTest::newRow("both empty") << ""
                                << "" << true;
    QTest::newRow("letter case") << "Secret"
                                 << "secret" << false;
    QTest::newRow("confirmation missing") << "secret"
                                          << "" << false;
}

void Pages::endChecksTheNewPassword()
{
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(bool, accepted);
    WizardFixture f;
    Main* w = toPasswordPage(f);
    QCOMPARE(w->current_phase, 5);
    w->new_pass_field->setText(newPassword);
    w->cfm_pass_field1->setText(confirmation);
    // Return in the confirmation field has to do the same as a click on End.
    QTest::keyClick(w->cfm_pass_field1, Qt::Key_Return);
    const auto& target = PacketProcess::current_target;
    QVERIFY(!target.req_ok);
    QCOMPARE(w->current_phase, 5);
    if (!accepted) {
        QCOMPARE(f.dialogs, QStringList{QStringLiteral("Password mismatch!")});
        // Both fields are emptied, not just the confirmation, so the user types the pair again.
        QVERIFY(w->new_pass_field->text().isEmpty());
        QVERIFY(w->cfm_pass_field1->text().isEmpty());
        QVERIFY(w->NextBTN->isEnabled());
        // The progress window is expected to exist, hidden, before any run, so the test asks
        // whether it is visible and not whether it is there.
        QVERIFY(!platform::findShared<Set_Window>()->isVisible());
        return;
    }
    QVERIFY(f.dialogs.isEmpty());
    QCOMPARE(target.str_PW_change_to(), newPassword);
    QCOMPARE(target.chg_pw, !newPassword.isEmpty());
    QVERIFY(platform::findShared<Set_Window>()->isVisible());
    // All three buttons are locked during the run, so the user cannot go back, start again or
    // leave by them.
    QVERIFY(!w->ReloadBTN->isEnabled());
    QVERIFY(!w->NextBTN->isEnabled());
    QVERIFY(!w->EndBTN->isEnabled());
}

void Pages::endStartsTheFirmwareRunForANewUnit()
{
    WizardFixture f;
    Main* w = toPasswordPage(f);
    w->Upgrade_radio_btn[0]->setChecked(true);
    bool started = false;
    // Replaces the thread's work with a flag, so no firmware run takes place. The flag is checked
    // right after the click, without a wait.
    w->CFG_Thread->setBody([&started] { started = true; });
    w->NextBTN->click();
    QVERIFY(started);
    QVERIFY(platform::findShared<FW_Window>() && platform::findShared<FW_Window>()->isVisible());
    QVERIFY(!platform::findShared<Set_Window>()->isVisible());
}

void Pages::returnDuringARunDoesNothing()
{
    WizardFixture f;
    Main* w = toPasswordPage(f);
    int runs = 0;
    // Counts the start first and then sleeps, which keeps the thread running while the test
    // presses Return.
    w->Exec_Thread->setBody([&runs] {
        ++runs;
        platform::sleep(100000);
    });
    w->new_pass_field->setText(QStringLiteral("first"));
    w->cfm_pass_field1->setText(QStringLiteral("first"));
    w->NextBTN->click();
    QVERIFY(w->Exec_Thread->isRunning());

    // The two texts differ on purpose. If Return were handled during the run, the mismatch would
    // show a dialog and empty both fields, even if no second run began.
    w->new_pass_field->setText(QStringLiteral("second"));
    w->cfm_pass_field1->setText(QStringLiteral("other"));
    QTest::keyClick(w->new_pass_field, Qt::Key_Return);
    QTest::keyClick(w->cfm_pass_field1, Qt::Key_Return);
    QCOMPARE(runs, 1);
    QVERIFY(f.dialogs.isEmpty());
    QCOMPARE(PacketProcess::current_target.str_PW_change_to(), QStringLiteral("first"));
    QCOMPARE(w->new_pass_field->text(), QStringLiteral("second"));

    // Once the run has ended, Return starts a new one.
    w->Exec_Thread->kill();
    w->Exec_Thread->setBody([&runs] { ++runs; });
    // The password field still holds "second", so correcting the confirmation is enough to make
    // the pair match.
    w->cfm_pass_field1->setText(QStringLiteral("second"));
    QTest::keyClick(w->cfm_pass_field1, Qt::Key_Return);
    QCOMPARE(runs, 2);
    QCOMPARE(PacketProcess::current_target.str_PW_change_to(), QStringLiteral("second"));
}

void Pages::backFromPasswordPage()
{
    WizardFixture f;
    Main* w = toPasswordPage(f);
    w->new_pass_field->setText(QStringLiteral("typed"));
    // ReloadBTN acts as Back on this page, and is disabled once the network page is reached.
    w->ReloadBTN->click();
    QCOMPARE(w->current_phase, 2);
    QVERIFY(!w->ReloadBTN->isEnabled());
    QVERIFY(w->NextBTN->isEnabled());
    QVERIFY(w->EndBTN->isEnabled());
    w->NextBTN->click();
    QCOMPARE(w->current_phase, 5);
    // Going back and forth keeps what was typed on the password page.
    QCOMPARE(w->new_pass_field->text(), QStringLiteral("typed"));
}

void Pages::exitAsksFirst()
{
    WizardFixture f;
    Main* w = f.open();
    QList<platform::DialogRequest> asked;
    f.onDialog = [&asked](const platform::DialogRequest& r) { asked << r; };
    // The answer is the index of the button to press. It must be set before the click, because the
    // dialog is answered while the click is handled.
    f.answer = 1; // "Cancel"
    w->EndBTN->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, platform::DialogRequest::Caution);
    QCOMPARE(asked[0].text, QStringLiteral("This action will stop the Setup Wizard."));
    QCOMPARE(asked[0].explanation, QStringLiteral("Are you sure you want to stop it?"));
    QCOMPARE(asked[0].buttons.value(0), QStringLiteral("OK"));
    QVERIFY(platform::findShared<Main>());
    QVERIFY(w->Timer1->isCounting()); // the discovery window goes on
    QVERIFY(w->pg_thread->isRunning());

    f.answer = 0; // "OK": the welcome window, if still open, goes too
    // Creates the welcome window, so that its absence below proves it was removed and not just
    // never opened.
    platform::shared<Quenda1>();
    w->EndBTN->click();
    // w must not be used from here on, since the window is gone; findShared gives null for it.
    QVERIFY(!platform::findShared<Main>());
    QVERIFY(!platform::findShared<Set_Window>());
    QVERIFY(!platform::findShared<Quenda1>());
}

// Supplies main(), which runs the private slots as tests and pairs each with its _data slot. The
// moc file has to be included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(Pages)
#include "tst_pages.moc"
