// Every request builder, byte for byte, and what it does to the module state.
#include "RecordingSide.h"
#include "support/UnitWire.h"

#include "protocol/PacketProcess.h"

#include <QTest>

using namespace PacketProcess;

// Requests are built from a fixed unit and compared with golden datagrams or, where just the
// contents matter, with their payload decoded again. chooseUnit sets the MAC, key, login and
// network fields that the builders read from current_target, and init calls it before each test.
// The login request takes its credentials as arguments and stores them in current_ID and
// current_PW, from which the install request takes them later, whereas the configuration request
// reads the record. Side effects such as req_ok, upg_phase and the log line are checked along with
// the bytes.
class TestRequests : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void discovery();
    void login();
    void loginLengths_data();
    void loginLengths();
    void configuration_data();
    void configuration();
    void configurationTakesStoredFields();
    void configurationDns_data();
    void configurationDns();
    void install();
    void longPayloadKeepsItsLength();

private:
    RecordingSide side;
};

namespace {
// Golden datagrams, computed apart from this module: MAC 00-1A-2B-03-04-FF,
// key 01 02 03 04 05 06 07 00, login "admin" / "secret".
const QByteArray kLogin =
    QByteArray::fromHex("0201001A2B0304FF0102030405060700170000008100A0000000C264B65ACD300818000000DCAC369395E812FB");
// The length field 64 hex is 100 bytes, against 48 in the DHCP form. The 52 extra are three
// address attributes of 10 bytes each and a DNS attribute of 6 + 16, its line end being sent as
// two bytes.
const QByteArray kConfFixed = QByteArray::fromHex(
    "0203001A2B0304FF0102030405060700640000008100A0000000C264B65ACD300818000000DCAC369395E8000040000000040401"
    "820000007205A62D984000100000000080808000000081A8808C203020000000602A2010081008000000FFFFFF00020608000000"
    "C1B8702E1C8B07D050C45C31174CC5138D8A");
const QByteArray kConfDhcp = QByteArray::fromHex(
    "0203001A2B0304FF0102030405060700300000008100A0000000C264B65ACD300818000000DCAC369395E800004000000004040182"
    "0000007205A62D98400010000000017CA5");
const QByteArray kConfSecurity = QByteArray::fromHex(
    "0203001A2B0304FF0102030405060700360000008100A0000000C264B65ACD300818000000DCAC369395E800004000000010060282"
    "0000000B91DA6937C060700000006EB2DD0E169BCD2C7F");
// The payload is 1E hex, 30 bytes: the 23 of the login attributes plus one 7-byte attribute for
// the phase.
const QByteArray kInstall = QByteArray::fromHex(
    "0501001A2B0304FF01020304050607001E0000008100A0000000C264B65ACD300818000000DCAC369395E80B004000000008FD7E");

void chooseUnit()
{
    LittleEndian = true;
    current_target = type_target();
    current_target.byte_mac = QByteArray::fromHex("001A2B0304FF");
    current_target.byte_key = QByteArray::fromHex("0102030405060700");
    current_target.str_ID = QStringLiteral("admin");
    current_target.str_PW = QStringLiteral("secret");
    current_target.set_hostname = QStringLiteral("NAS-1");
    current_target.set_gw = QStringLiteral("192.168.1.1");
    current_target.set_mask = QStringLiteral("255.255.255.0");
    // The record separates servers by a lone carriage return, which the configuration builder
    // turns into CR LF.
    current_target.set_dns = QStringLiteral("8.8.8.8\r1.1.1.1");
}

QByteArray plainPayload(const QByteArray& datagram)
{
    // Drops the 20-byte head and the 2 check bytes. pkt_decode is given no key, so current_target
    // must still hold the key the datagram was built with.
    return pkt_decode(datagram.mid(20, datagram.size() - 22));
}
} // namespace

void TestRequests::init()
{
    chooseUnit();
    side.calls.clear();
    setWindowSide(&side);
}

void TestRequests::cleanup()
{
    setWindowSide(nullptr);
}

void TestRequests::discovery()
{
    current_target.req_ok = false;
    waitfor = 0x1234;
    // The 20 zeros stand in the places of the MAC (6), key (8), length (4) and check bytes (2),
    // although current_target has a MAC and key set; discovery does not use them.
    QCOMPARE(discovery_request(), QByteArray::fromHex("0101") + QByteArray(20, '\0'));
    // The builder does not choose the awaited reply; waitfor is left to its caller. Unlike the
    // other builders it leaves req_ok alone too.
    QCOMPARE(waitfor, quint16(0x1234));
    QVERIFY(!current_target.req_ok);
}

void TestRequests::login()
{
    current_target.hdd_bays = 0;
    current_target.req_ok = false;
    QCOMPARE(info_request(QStringLiteral("admin"), QStringLiteral("secret")), kLogin);
    // These copies matter later: an accepted login reply fills the record and the old password
    // field from them.
    QCOMPARE(current_ID, QStringLiteral("admin"));
    QCOMPARE(current_PW, QStringLiteral("secret"));
    // Building the login request also sets the bay count to 5, whatever it was before.
    QCOMPARE(int(current_target.hdd_bays), 5);
    QVERIFY(current_target.req_ok);
    QVERIFY(side.calls.isEmpty());
}

void TestRequests::loginLengths_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("5 bytes") << "abcde";
    QTest::newRow("40 bytes, sent whole") << QString(40, u'p');
    // Eight characters become 10 bytes in UTF-8, since two of them take two bytes each. The length
    // must be 10, giving 27 in the head and 49 bytes in all.
    QTest::newRow("multi-byte characters count as bytes") << QString::fromUtf8("pässwörd");
}

void TestRequests::loginLengths()
{
    QFETCH(QString, password);
    const QByteArray pw = password.toUtf8();
    const QByteArray datagram = info_request(QStringLiteral("admin"), password);
    // 39 is 22 for head and check bytes, 6 + 5 for the "admin" attribute and 6 for the password's
    // attribute head.
    QCOMPARE(datagram.size(), 39 + pw.size());
    // Reading one byte of the length is enough here, as the largest payload is 17 + 40 = 57.
    QCOMPARE(int(quint8(datagram[16])), 17 + pw.size());
    QCOMPARE(plainPayload(datagram), unitwire::attr(0x0003, "admin") + unitwire::attr(0x0103, pw));
    QCOMPARE(current_PW, password);
}

void TestRequests::configuration_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("fixed address") << "IP"
                                   << "192.168.1.50" << kConfFixed;
    QTest::newRow("DHCP") << "IP"
                          << "DHCP" << kConfDhcp;
    QTest::newRow("password") << "SECURITY"
                              << "192.168.1.50" << kConfSecurity;
}

void TestRequests::configuration()
{
    QFETCH(QString, kind);
    QFETCH(QString, address);
    QFETCH(QByteArray, datagram);
    // The text "DHCP" in set_IP is what selects the DHCP form; another text is taken as a fixed
    // address.
    current_target.set_IP = address;
    current_target.str_PW_change_to = QStringLiteral("newpass");
    current_target.req_ok = false;
    QCOMPARE(conf_request(kind).toHex().toUpper(), datagram.toHex().toUpper());
    QVERIFY(current_target.req_ok);
    // The log line names the login but not the password.
    QCOMPARE(side.calls, QStringList{"LB1(ID:admin)"});
}

void TestRequests::configurationTakesStoredFields()
{
    // The record holds 32 bytes of a password: the builder sends what is
    // stored, and the wizard's fields keep longer input out of the record.
    current_target.str_PW = QString(40, u'x');
    current_target.set_IP = QStringLiteral("DHCP");
    const QByteArray plain = plainPayload(conf_request(QStringLiteral("IP")));
    QVERIFY(plain.startsWith(unitwire::attr(0x0003, "admin") + unitwire::attr(0x0103, QByteArray(32, 'x'))));
    // The DHCP form ends with attribute 0x0001 set to 1; no address, gateway, mask or DNS
    // attribute follows it.
    QVERIFY(plain.endsWith(QByteArray::fromHex("01000100000001")));
}

void TestRequests::configurationDns_data()
{
    QTest::addColumn<QString>("dns");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("CR") << "1.1.1.1\r2.2.2.2" << QByteArray("1.1.1.1\r\n2.2.2.2");
    QTest::newRow("LF") << "1.1.1.1\n2.2.2.2" << QByteArray("1.1.1.1\r\n2.2.2.2");
    // Replacing CR and LF one after the other would double this line end, so an existing pair has
    // to be recognised as one.
    QTest::newRow("CR LF kept") << "1.1.1.1\r\n2.2.2.2" << QByteArray("1.1.1.1\r\n2.2.2.2");
    QTest::newRow("trailing line end") << "1.1.1.1\r" << QByteArray("1.1.1.1\r\n");
    // An empty list still sends the DNS attribute, with length 0.
    QTest::newRow("empty") << "" << QByteArray();
}

void TestRequests::configurationDns()
{
    QFETCH(QString, dns);
    QFETCH(QByteArray, value);
    current_target.set_IP = QStringLiteral("10.0.0.5");
    current_target.set_dns = dns;
    const QByteArray plain = plainPayload(conf_request(QStringLiteral("IP")));
    // The order is fixed: address, gateway, mask, then DNS, with the gateway ahead of the mask.
    QVERIFY(plain.endsWith(unitwire::attr(0x0201, QByteArray::fromHex("0A000005")) +
                           unitwire::attr(0x0301, QByteArray::fromHex("C0A80101")) +
                           unitwire::attr(0x0401, QByteArray::fromHex("FFFFFF00")) + unitwire::attr(0x0601, value)));
}

void TestRequests::install()
{
    current_ID = QStringLiteral("admin");
    current_PW = QStringLiteral("secret");
    upg_phase = 0;
    current_target.req_ok = false;
    QCOMPARE(upgrade_request(2).toHex().toUpper(), kInstall.toHex().toUpper());
    // The phase has to be remembered, because the install reply's status byte is read just when
    // upg_phase is 2.
    QCOMPARE(upg_phase, 2);
    QVERIFY(current_target.req_ok);

    // The module's login is sent whole, not cut to the record's 32 bytes.
    current_PW = QString(40, u'q');
    const QByteArray plain = plainPayload(upgrade_request(2));
    QCOMPARE(plain, unitwire::attr(0x0003, "admin") + unitwire::attr(0x0103, QByteArray(40, 'q')) +
                        unitwire::byteAttr(0x000B, 2));
}

void TestRequests::longPayloadKeepsItsLength()
{
    // A 300-byte password makes a 317-byte payload: the header says 317 in
    // four little-endian bytes, as the replies carry it, never 317 mod 256.
    const QByteArray datagram = info_request(QStringLiteral("admin"), QString(300, u'z'));
    // 317 is 6 + 5 for the login name and 6 + 300 for the password. In hex it is 13D, sent as 3D
    // 01 00 00; one byte alone would say 61.
    QCOMPARE(datagram.size(), 22 + 317);
    QCOMPARE(datagram.mid(16, 4), QByteArray::fromHex("3D010000"));
    // The check bytes are computed over the scrambled payload as sent, and must cover all 317
    // bytes of it.
    QCOMPARE(datagram.right(2), unitwire::checkBytes(datagram.mid(20, 317)));
}

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
