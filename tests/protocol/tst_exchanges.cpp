// The login, configuration and install replies, and the reset for a new
// unit: what each decides and the window effects in their order.
#include "RecordingSide.h"
#include "support/UnitWire.h"

#include "protocol/PacketProcess.h"

#include <QTest>

using namespace PacketProcess;
using unitwire::attr;
using unitwire::byteAttr;

// Hand-built reply bodies go to the three reply handlers, and the tests compare the module's
// global state and the window calls that the recording side has kept. That state outlives each
// test, so init rebuilds it and attaches the side, and cleanup detaches it; Qt Test repeats this
// pair for each data row. scrambledBody uses the same key that init stores in current_target,
// because the handlers undo the scrambling with the key held there. The last slot turns to
// PacketProcess::init, which clears one part of the state and must leave the rest alone.
class TestExchanges : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loginAccepted();
    void loginRefused_data();
    void loginRefused();
    void loginValues_data();
    void loginValues();
    void loginDhcpRowAndMissingRow();
    void loginClearsFlagsAfterFilling();
    void loginLongPassword();

    void configuration_data();
    void configuration();

    void install_data();
    void install();
    void installStatusOnlyForTheInstallPhase();

    void wrongCheckBytesChangeNothing_data();
    void wrongCheckBytesChangeNothing();

    void reset();

private:
    // The module is handed this object's address, so init assigns a fresh value into it instead of
    // creating another object.
    RecordingSide side;
};

namespace {
const QByteArray kKey = QByteArray::fromHex("0503070100060204");

// A body as a unit sends it: scrambled with the request's key, then its check bytes.
QByteArray scrambledBody(const QByteArray& plain)
{
    // Scrambling comes first because the check bytes cover the bytes as they travel, not the plain
    // attributes.
    return unitwire::body(unitwire::scramble(plain, kKey));
}

// An accepted login fills the settings page from this list row: column 1 is the host name, 2 the
// address, 4 the gateway, 5 the mask, 7 the DNS servers and 11 the word that decides DHCP_BTN.
// Order matters, since the handler picks cells by index.
const QStringList kRow{"1",
                       "NAS-1",
                       "192.168.1.100",
                       "02-0A-B3-00-4C-FE",
                       "192.168.1.1",
                       "255.255.255.0",
                       "192.168.1.255",
                       "8.8.8.8,1.1.1.1",
                       "LAN1",
                       "QN-400",
                       "2.1.7",
                       "FixedIP",
                       "-1062731420",
                       "100"};
} // namespace

void TestExchanges::init()
{
    // Fixtures are laid out low byte first: attribute 0x0D01 travels as 01 0D, followed by a
    // four-byte length and the value.
    LittleEndian = true;
    current_target = type_target();
    current_target.byte_key = kKey;
    current_ID = QStringLiteral("admin");
    current_PW = QStringLiteral("secret");
    side = RecordingSide();
    // A fresh current_target points at list row 0, so this single row is the one the login handler
    // reads.
    side.rows = {kRow};
    setWindowSide(&side);
}

void TestExchanges::cleanup()
{
    setWindowSide(nullptr);
}

void TestExchanges::loginAccepted()
{
    auto& t = current_target;
    // Each value starts as the opposite of what an accepted login must leave. The reply carries no
    // ports, so the ports ending at 80 and 443 and HTTPS ending off show that the handler restores
    // defaults before it reads attributes.
    t.req_ok = true;
    t.str_PW_change_to = QStringLiteral("pending");
    t.chg_net = t.chg_pw = true;
    t.http_port = 1;
    t.use_https = true;
    m_process_info_resp(scrambledBody(byteAttr(0x0203, 1)));
    // The page is filled before move_to_phase shows it, and the buttons are set last. The comma
    // between the DNS servers in the row becomes a carriage return for the field.
    QCOMPARE(side.calls, (QStringList{"stop_Timer1", "Old_PW(secret)", "Host_Field(NAS-1)", "DHCP_BTN(0)",
                                      "IP_Field(192.168.1.100)", "MASK_field(255.255.255.0)", "GW_Field(192.168.1.1)",
                                      "DNS_Field(8.8.8.8\r1.1.1.1)", "move_to_phase(2)", "control_buttons(0,1,1)"}));
    // The reply does not repeat the login, so the record takes it from current_ID and current_PW
    // as they stood when the request was made.
    QCOMPARE(t.str_ID(), QStringLiteral("admin"));
    QCOMPARE(t.str_PW(), QStringLiteral("secret"));
    QVERIFY(t.str_PW_change_to.isEmpty());
    QVERIFY(!t.chg_net && !t.chg_pw);
    QCOMPARE(t.http_port, 80);
    QCOMPARE(t.https_port, 443);
    QVERIFY(!t.use_https);
    QVERIFY(!t.req_ok);
}

void TestExchanges::loginRefused_data()
{
    QTest::addColumn<QByteArray>("plain");
    // Just the value 1 accepts. Zero, any other number tried here and a missing attribute end in
    // the same refusal.
    QTest::newRow("value 0") << byteAttr(0x0203, 0);
    QTest::newRow("value 2") << byteAttr(0x0203, 2);
    QTest::newRow("no 0x0203") << attr(0x0D01, "8080");
    // Two bytes are fewer than the six of an attribute head, so the walk finds nothing.
    QTest::newRow("no attributes") << QByteArray::fromHex("0302");
    // With length 0 the value byte would lie past the last attribute; it counts as 0, hence a
    // refusal and not a read of the check bytes.
    QTest::newRow("length 0 at the end reads zero") << attr(0x0203, "");
}

void TestExchanges::loginRefused()
{
    QFETCH(QByteArray, plain);
    // A refusal must not overwrite the stored login, so this text has to survive.
    current_target.str_ID = QStringLiteral("earlier");
    current_target.req_ok = true;
    m_process_info_resp(scrambledBody(plain));
    QCOMPARE(side.calls, (QStringList{"stop_Timer1", "message(Authentication failed)", "clear_Pass_Field",
                                      "control_buttons(1,1,1)"}));
    QCOMPARE(current_target.str_ID(), QStringLiteral("earlier"));
    QVERIFY(!current_target.req_ok);
}

void TestExchanges::loginValues_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("http");
    QTest::addColumn<int>("https");
    QTest::addColumn<bool>("useHttps");
    QTest::addColumn<int>("radio"); // -1: not touched
    QTest::addColumn<bool>("accepted");

    const QByteArray ok = byteAttr(0x0203, 1);
    QTest::newRow("ports") << ok + attr(0x0D01, "8080") + attr(0x0F01, "8443") << 8080 << 8443 << false << -1 << true;
    // Repeated ports overwrite one another in the order they arrive: 81, then 82, leaves 82.
    QTest::newRow("later port wins") << ok + attr(0x0D01, "81") + attr(0x0D01, "82") << 82 << 443 << false << -1
                                     << true;
    QTest::newRow("port digits then junk") << ok + attr(0x0D01, "8080x") << 8080 << 443 << false << -1 << true;
    // An attribute that is present but empty gives 0, not the default 80, which applies when the
    // attribute is absent.
    QTest::newRow("port without digits") << ok + attr(0x0D01, "") << 0 << 443 << false << -1 << true;
    // 99999999999 does not fit a 32-bit int, so the port stops at the largest one, 2147483647,
    // instead of wrapping.
    QTest::newRow("port past 32 bits") << ok + attr(0x0D01, "99999999999") << 2147483647 << 443 << false << -1 << true;
    QTest::newRow("HTTP chosen") << ok + byteAttr(0x0E01, 1) << 80 << 443 << false << -1 << true;
    // The sense is inverted: 0 in attribute 0x0E01 turns HTTPS on and 1 leaves it off.
    QTest::newRow("HTTPS chosen") << ok + byteAttr(0x0E01, 0) << 80 << 443 << true << -1 << true;
    QTest::newRow("initialised") << ok + byteAttr(0x010B, '1') << 80 << 443 << false << 1 << true;
    QTest::newRow("not initialised") << ok + byteAttr(0x010B, '0') << 80 << 443 << false << 0 << true;
    // Attribute 0x010B holds a character, so '1' is byte 0x31. A raw 01 is a different byte and
    // sets the radio to 0.
    QTest::newRow("byte 01 is not the character 1") << ok + byteAttr(0x010B, 1) << 80 << 443 << false << 0 << true;
    // Acceptance sticks once a 1 has been seen; a later 0 does not withdraw it. The result code
    // 0x0100 of the other two replies behaves differently: there the last value counts.
    QTest::newRow("accept, then refuse: accepted") << ok + byteAttr(0x0203, 0) << 80 << 443 << false << -1 << true;
    // Attributes are applied as they are walked, before the verdict is acted on, so even a refused
    // login changes the port and the radio.
    QTest::newRow("refused, values still taken")
        << byteAttr(0x0203, 0) + attr(0x0D01, "8000") + byteAttr(0x010B, '0') << 8000 << 443 << false << 0 << false;
    // The head claims 0x50, that is 80 bytes, but four remain. Those four are taken as the value,
    // giving 8081, and the walk stops there.
    QTest::newRow("length past the end is the last one walked")
        << ok + QByteArray::fromHex("010D50000000") + "8081" << 8081 << 443 << false << -1 << true;
}

void TestExchanges::loginValues()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, http);
    QFETCH(int, https);
    QFETCH(bool, useHttps);
    QFETCH(int, radio);
    QFETCH(bool, accepted);
    m_process_info_resp(scrambledBody(plain));
    QCOMPARE(current_target.http_port, http);
    QCOMPARE(current_target.https_port, https);
    QCOMPARE(current_target.use_https, useHttps);
    // Comparing the whole filtered list also fails on a second radio call, and -1 stands for an
    // empty list.
    const QStringList radios = side.calls.filter(QStringLiteral("upgrade_radio"));
    QCOMPARE(radios, radio < 0 ? QStringList() : QStringList{QStringLiteral("upgrade_radio(%1)").arg(radio)});
    QCOMPARE(side.calls.contains(QStringLiteral("move_to_phase(2)")), accepted);
}

void TestExchanges::loginDhcpRowAndMissingRow()
{
    side.rows[0][11] = QStringLiteral("DHCP");
    m_process_info_resp(scrambledBody(byteAttr(0x0203, 1)));
    // Skips stop_Timer1 and Old_PW, which come before the row's fields.
    QCOMPARE(side.calls.mid(2, 3), (QStringList{"Host_Field(NAS-1)", "DHCP_BTN(1)", "IP_Field(192.168.1.100)"}));

    // A row the list no longer holds fills the page with empty texts.
    side.calls.clear();
    // The list holds one row, so index 7 is out of range and must be handled without reading past
    // its end.
    current_target.list_row = 7;
    m_process_info_resp(scrambledBody(byteAttr(0x0203, 1)));
    QCOMPARE(side.calls.mid(2, 3), (QStringList{"Host_Field()", "DHCP_BTN(0)", "IP_Field()"}));
}

void TestExchanges::loginClearsFlagsAfterFilling()
{
    // Filling a field can fire the same change signal as typing does, which this hook imitates by
    // raising chg_net. If the handler cleared the flags before filling, the page would open
    // already marked as changed.
    side.onFieldFilled = [] { current_target.chg_net = true; };
    m_process_info_resp(scrambledBody(byteAttr(0x0203, 1)));
    QVERIFY(!current_target.chg_net);
}

void TestExchanges::loginLongPassword()
{
    // Forty characters exceed the 32 the record keeps. The page must get all 40 from current_PW,
    // while the record's copy is cut and current_PW stays as it was.
    current_PW = QString(40, u'p');
    m_process_info_resp(scrambledBody(byteAttr(0x0203, 1)));
    QCOMPARE(side.calls.value(1), QStringLiteral("Old_PW(%1)").arg(QString(40, u'p')));
    QCOMPARE(current_target.str_PW(), QString(32, u'p'));
    QCOMPARE(current_PW, QString(40, u'p'));
}

void TestExchanges::configuration_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("setIP");

    // The four bytes are read in the order sent: C0 A8 00 05 becomes 192.168.0.5.
    const QByteArray address = attr(0x0201, QByteArray::fromHex("C0A80005"));
    QTest::newRow("success with address")
        << byteAttr(0x0100, 1) + byteAttr(0x0203, 1) + address << "[Auth OK][1]" << true << "192.168.0.5";
    // The password section's reply names no address: the one to configure stays.
    QTest::newRow("success without address")
        << byteAttr(0x0203, 1) + byteAttr(0x0100, 1) << "[Auth OK][1]" << true << "10.0.0.9";
    QTest::newRow("no result code") << byteAttr(0x0203, 1) + address << "[Auth OK][0]" << false << "10.0.0.9";
    QTest::newRow("not authenticated") << byteAttr(0x0100, 1) + byteAttr(0x0203, 0) + address << "[Auth Fail][1]"
                                       << false << "10.0.0.9";
    QTest::newRow("no attributes") << QByteArray::fromHex("01") << "[Auth Fail][0]" << false << "10.0.0.9";
    // The last result code counts, so 1 followed by 0 fails.
    QTest::newRow("result 1 then 0") << byteAttr(0x0203, 1) + byteAttr(0x0100, 1) + byteAttr(0x0100, 0)
                                     << "[Auth OK][0]" << false << "10.0.0.9";
    // Success is exactly 1, not any non-zero value, and the log prints the byte unsigned: 200, not
    // -56.
    QTest::newRow("result 200") << byteAttr(0x0203, 1) + byteAttr(0x0100, 200) << "[Auth OK][200]" << false
                                << "10.0.0.9";
    // The head claims four bytes but C0 A8 is all there is; the absent two count as 0, giving
    // 192.168.0.0.
    QTest::newRow("address cut at the end")
        << byteAttr(0x0100, 1) + byteAttr(0x0203, 1) + QByteArray::fromHex("010204000000C0A8") << "[Auth OK][1]" << true
        << "192.168.0.0";
}

void TestExchanges::configuration()
{
    QFETCH(QByteArray, plain);
    QFETCH(QString, log);
    QFETCH(bool, ok);
    QFETCH(QString, setIP);
    current_target.set_IP = QStringLiteral("10.0.0.9");
    // Starting from the opposite value shows that the handler writes req_ok on failure as well as
    // on success. The install test does the same.
    current_target.req_ok = !ok;
    m_process_conf_resp(scrambledBody(plain));
    // The wake call must come last and on failure too. This handler makes no stop_Timer1 call,
    // unlike the login and install handlers.
    QCOMPARE(side.calls, (QStringList{QStringLiteral("LB1(%1)").arg(log),
                                      QStringLiteral("Browser_BTN(%1)").arg(ok ? 1 : 0), "wake"}));
    QCOMPARE(current_target.req_ok, ok);
    QCOMPARE(current_target.set_IP(), setIP);
}

void TestExchanges::install_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("ok");

    // The result code is judged first; with a result of 1 the status in 0x050B then decides: 1 is
    // done, 0 or none is starting, and the other values tried fail.
    const QByteArray r1 = byteAttr(0x0100, 1);
    const QByteArray auth = byteAttr(0x0203, 1);
    const QString done = "INSTALL_DONE(0)";
    const QString starting = "Install_chk(004f00,Starting...)";
    const QString failed = "Install_chk(ff0000,Failed)";
    const QString refused = "message(Authentication failed)";
    QTest::newRow("complete") << r1 + auth + byteAttr(0x050B, 1)
                              << QStringList{"stop_Timer1", "LB1([Auth OK][1])", done} << true;
    QTest::newRow("starting") << r1 + auth + byteAttr(0x050B, 0)
                              << QStringList{"stop_Timer1", "LB1([Auth OK][1])", starting} << true;
    QTest::newRow("no status is starting")
        << r1 + auth << QStringList{"stop_Timer1", "LB1([Auth OK][1])", starting} << true;
    QTest::newRow("status 2 failed") << r1 + auth + byteAttr(0x050B, 2)
                                     << QStringList{"stop_Timer1", "LB1([Auth OK][1])", failed} << false;
    QTest::newRow("status FF failed") << r1 + byteAttr(0x050B, 0xFF) + auth
                                      << QStringList{"stop_Timer1", "LB1([Auth OK][1])", failed} << false;
    // No 0x0203 is sent, so the log says Auth Fail, yet the installation is still reported done.
    // Result and status alone settle the outcome.
    QTest::newRow("authentication only picks the log line")
        << r1 + byteAttr(0x050B, 1) << QStringList{"stop_Timer1", "LB1([Auth Fail][1])", done} << true;
    QTest::newRow("refused") << auth + byteAttr(0x0100, 0) << QStringList{"stop_Timer1", "LB1([Auth OK][0])", refused}
                             << false;
    QTest::newRow("no attributes") << QByteArray::fromHex("0001")
                                   << QStringList{"stop_Timer1", "LB1([Auth Fail][0])", refused} << false;
    QTest::newRow("status 0 then 1") << r1 + byteAttr(0x050B, 0) + byteAttr(0x050B, 1)
                                     << QStringList{"stop_Timer1", "LB1([Auth Fail][1])", done} << true;
    QTest::newRow("result 1 then 0") << r1 + byteAttr(0x0100, 0)
                                     << QStringList{"stop_Timer1", "LB1([Auth Fail][0])", refused} << false;
    // Of 01 00 the first byte is used, so this is status 1 and done.
    QTest::newRow("status of several bytes: the first")
        << r1 + attr(0x050B, QByteArray::fromHex("0100")) << QStringList{"stop_Timer1", "LB1([Auth Fail][1])", done}
        << true;
    // An empty status reads the byte after its head: here 03, the next attribute's first byte.
    QTest::newRow("empty status, next attribute follows")
        << r1 + attr(0x050B, "") + auth << QStringList{"stop_Timer1", "LB1([Auth OK][1])", failed} << false;
    QTest::newRow("empty status at the end reads zero")
        << r1 + attr(0x050B, "") << QStringList{"stop_Timer1", "LB1([Auth Fail][1])", starting} << true;
}

void TestExchanges::install()
{
    QFETCH(QByteArray, plain);
    QFETCH(QStringList, calls);
    QFETCH(bool, ok);
    // The handler looks at the status byte just in phase 2; in another phase neither INSTALL_DONE
    // nor Install_chk would be called.
    upg_phase = 2;
    current_target.req_ok = !ok;
    m_process_upgrade_resp(scrambledBody(plain));
    QCOMPARE(side.calls, calls);
    QCOMPARE(current_target.req_ok, ok);
}

// In phase 2 this same reply would end as Failed with req_ok false. In phase 1 the status 2 is
// ignored, and the result code 1 alone makes req_ok true.
void TestExchanges::installStatusOnlyForTheInstallPhase()
{
    // The status byte answers the install request; no other phase is ever sent.
    upg_phase = 1;
    current_target.req_ok = false;
    m_process_upgrade_resp(scrambledBody(byteAttr(0x0100, 1) + byteAttr(0x050B, 2)));
    QCOMPARE(side.calls, (QStringList{"stop_Timer1", "LB1([Auth Fail][1])"}));
    QVERIFY(current_target.req_ok);
}

void TestExchanges::wrongCheckBytesChangeNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("login") << 0;
    QTest::newRow("configuration") << 1;
    QTest::newRow("install") << 2;
}

void TestExchanges::wrongCheckBytesChangeNothing()
{
    QFETCH(int, kind);
    // One body carries the accepting attributes of all three replies, so whichever handler runs
    // would visibly act if it skipped the check.
    QByteArray body = scrambledBody(byteAttr(0x0100, 1) + byteAttr(0x0203, 1) + byteAttr(0x050B, 1));
    // Flips one bit in the first of the two check bytes and leaves the attributes intact.
    body[body.size() - 2] = char(body[body.size() - 2] ^ 0x10);
    current_target.req_ok = true;
    // The login handler resets the port to 80 before reading attributes, so 1234 surviving proves
    // that the check comes before even the defaults.
    current_target.http_port = 1234;
    current_target.set_IP = QStringLiteral("10.0.0.9");
    upg_phase = 2;
    const auto handler = kind == 0 ? m_process_info_resp : kind == 1 ? m_process_conf_resp : m_process_upgrade_resp;
    handler(body);
    // Zero and one byte are both too short to hold two check bytes, and must be refused before the
    // size is reduced by two.
    handler(QByteArray());
    handler(QByteArray(1, '\0'));
    QVERIFY(side.calls.isEmpty());
    QVERIFY(current_target.req_ok);
    QCOMPARE(current_target.http_port, 1234);
    QCOMPARE(current_target.set_IP(), QStringLiteral("10.0.0.9"));
}

void TestExchanges::reset()
{
    auto& t = current_target;
    for (auto* field : {&t.str_IP, &t.set_IP, &t.set_mask, &t.set_gw})
        *field = QStringLiteral("1.2.3.4");
    t.str_ID = t.str_PW = t.set_hostname = t.str_PW_change_to = QStringLiteral("text");
    t.set_dns = QStringLiteral("8.8.8.8");
    t.byte_mac = QByteArray::fromHex("AABBCCDDEEFF");
    t.byte_key = QByteArray::fromHex("0102030405060707");
    t.chg_net = t.chg_pw = true;
    // From here on the values are ones that the reset must keep; a caller that needs default ports
    // gets them from the login reply, not from this reset.
    t.req_ok = true;
    t.list_row = 3;
    t.hdd_bays = 5;
    t.http_port = 8080;
    t.https_port = 8443;
    t.use_https = true;
    waitfor = kConfReply;
    upg_phase = 2;

    // The second round starts from a state already cleared and must end the same way, so calling
    // the reset repeatedly does no harm.
    for (int round = 0; round < 2; ++round) {
        // The qualification is needed: inside this class a plain init names the per-test slot.
        QCOMPARE(PacketProcess::init(512), 512);
        QCOMPARE(mblock.size(), 512);
        for (const QString& text : {t.str_IP(), t.str_ID(), t.str_PW(), t.set_IP(), t.set_mask(), t.set_gw(),
                                    t.set_dns(), t.set_hostname(), t.str_PW_change_to()})
            QVERIFY(text.isEmpty());
        // The MAC and key become zeros at their full lengths of 6 and 8 bytes, not empty arrays.
        QCOMPARE(t.byte_mac(), QByteArray(6, '\0'));
        QCOMPARE(t.byte_key(), QByteArray(8, '\0'));
        QVERIFY(!t.chg_net && !t.chg_pw);
        QVERIFY(t.req_ok && t.use_https);
        QCOMPARE(t.list_row, 3);
        QCOMPARE(int(t.hdd_bays), 5);
        QCOMPARE(t.http_port, 8080);
        QCOMPARE(t.https_port, 8443);
        QCOMPARE(waitfor, kConfReply);
        QCOMPARE(current_ID, QStringLiteral("admin"));
        QCOMPARE(current_PW, QStringLiteral("secret"));
        QCOMPARE(upg_phase, 2);
    }
    // The calls are not emptied between rounds, so two entries mean one clearing of the password
    // fields per reset.
    QCOMPARE(side.calls, (QStringList{"clear_password_fields", "clear_password_fields"}));
}

QTEST_GUILESS_MAIN(TestExchanges)
#include "tst_exchanges.moc"
