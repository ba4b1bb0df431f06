// The discovery reply: the unit list row it makes, or why it makes none.
#include "RecordingSide.h"
#include "support/UnitWire.h"

#include "protocol/PacketProcess.h"
#include "protocol/Replies.h"

#include <QTest>

#include <type_traits>

using namespace PacketProcess;
using unitwire::attr;

// The protocol layer has no row-by-row lookup to fall back on: the recording
// side without its own lookup is all there but that, and does not build.
static_assert(std::is_abstract_v<RecordingSideBase> && !std::is_abstract_v<RecordingSide>);

// Feeds reply payloads to the discovery handler and reads the result from side, which keeps the
// rows as a unit list and logs the effects in order. init and cleanup run around every test
// function and every data row, so no case sees another's list.
class TestDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fullReply();
    void secondRowNumbers();
    void duplicateMac_data();
    void duplicateMac();
    void excludedModels_data();
    void excludedModels();
    void cellRules_data();
    void cellRules();
    void outsideTextStaysInItsCell_data();
    void outsideTextStaysInItsCell();
    void noWindowSide();

private:
    // Calls the handler directly, past valid_response and ProcessPKT, so the tests need neither a
    // datagram head nor a value in waitfor.
    void handle(const QByteArray& payload) { m_process_discover(unitwire::body(payload)); }
    RecordingSide side;
};

namespace {
const QByteArray kMac = QByteArray::fromHex("020AB3004CFE");

// Fills the 11 cells that a unit's answer supplies; the row number, IP Value and index value are
// worked out on this side.
QByteArray fullPayload()
{
    return attr(0x0002, "QN-400") + attr(0x0102, "NAS-1") + attr(0x0202, "2.1.7") +
           attr(0x0201, QByteArray::fromHex("C0A80164")) + attr(0x0301, QByteArray::fromHex("C0A80101")) +
           attr(0x0401, QByteArray::fromHex("FFFFFF00")) + attr(0x0501, QByteArray::fromHex("C0A801FF")) +
           attr(0x0601, "192.168.1.1\r\n192.168.1.2") + attr(0x0101, kMac) + attr(0x0801, "eth0") +
           unitwire::byteAttr(0x0001, 1);
}
} // namespace

void TestDiscovery::init()
{
    // The raw hex payloads below write type and length low byte first: 0102 is type 0x0201.
    LittleEndian = true;
    side = RecordingSide();
    setWindowSide(&side);
}

void TestDiscovery::cleanup()
{
    // The module holds on to the pointer it was given, so it is taken back before side goes away.
    setWindowSide(nullptr);
}

void TestDiscovery::fullReply()
{
    handle(fullPayload());
    QCOMPARE(side.rows.size(), 1);
    // eth0 becomes LAN1, mode 1 becomes DHCP, and the line break between the DNS addresses becomes
    // a comma. C0A80164 read as a signed 32-bit number is -1062731420, and the index value starts
    // at 100.
    QCOMPARE(side.rows[0], (QStringList{"1", "NAS-1", "192.168.1.100", "02-0A-B3-00-4C-FE", "192.168.1.1",
                                        "255.255.255.0", "192.168.1.255", "192.168.1.1,192.168.1.2", "LAN1", "QN-400",
                                        "2.1.7", "DHCP", "-1062731420", "100"}));
    // The log is compared whole: the row comes first, then its cells, then a border for each of
    // the 14 columns, and any further call fails the test.
    QStringList expected{"add_row(1)", "set_cells(0)"};
    for (int c = 0; c < 14; ++c)
        expected << QStringLiteral("borders(0,%1)").arg(c);
    QCOMPARE(side.calls, expected);
}

void TestDiscovery::secondRowNumbers()
{
    // The MACs must differ, or the second answer would count as a repeat. Row 1 then gets number 2
    // and index value 101, which is 100 plus the row.
    handle(attr(0x0101, QByteArray::fromHex("020000000001")));
    handle(attr(0x0101, QByteArray::fromHex("020000000002")));
    QCOMPARE(side.rows.size(), 2);
    QCOMPARE(side.rows[1][ColNo], QStringLiteral("2"));
    QCOMPARE(side.rows[1][ColIndexValue], QStringLiteral("101"));
}

void TestDiscovery::duplicateMac_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("secondMac");
    QTest::newRow("same MAC, changed settings") << attr(0x0102, "other") + attr(0x0101, kMac) << 1 << "";
    // The first MAC is new, but the listed one after it is enough to refuse the whole answer.
    QTest::newRow("listed MAC in the second of two")
        << attr(0x0101, QByteArray::fromHex("AA0000000000")) + attr(0x0101, kMac) << 1 << "";
    QTest::newRow("no MAC is never a duplicate") << attr(0x0102, "other") << 2 << "";
    QTest::newRow("another MAC") << attr(0x0101, QByteArray::fromHex("020AB3004CFF")) << 2 << "02-0A-B3-00-4C-FF";
}

void TestDiscovery::duplicateMac()
{
    QFETCH(QByteArray, second);
    QFETCH(int, rows);
    QFETCH(QString, secondMac);
    handle(fullPayload());
    handle(second);
    QCOMPARE(side.rows.size(), rows);
    // Whether the second answer is refused or added, the first row keeps its name; a repeat does
    // not update it.
    QCOMPARE(side.rows[0][ColHostName], QStringLiteral("NAS-1"));
    if (rows == 2)
        QCOMPARE(side.rows[1][ColMAC], secondMac);
}

void TestDiscovery::excludedModels_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("listed");
    for (const char* model : {"K7839", "K9378", "VXR3978", "VXR38793"})
        QTest::addRow("%s", model) << attr(0x0101, kMac) + attr(0x0002, model) << false;
    QTest::newRow("excluded in the second of two") << attr(0x0002, "QN-400") + attr(0x0002, "K9378") << false;
    // One excluded model refuses the answer even when another follows, although for cells the last
    // occurrence stands.
    QTest::newRow("excluded then another") << attr(0x0002, "K9378") + attr(0x0002, "QN-400") << false;
    // The size 6 keeps the NUL in the value; the whole text is compared, so it no longer equals
    // K7839.
    QTest::newRow("trailing NUL is another text") << attr(0x0002, QByteArray("K7839\0", 6)) << true;
    QTest::newRow("longer text") << attr(0x0002, "K7839X") << true;
    QTest::newRow("case counts") << attr(0x0002, "k7839") << true;
}

void TestDiscovery::excludedModels()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, listed);
    handle(payload);
    QCOMPARE(side.rows.size(), listed ? 1 : 0);
    if (!listed)
        QVERIFY(side.calls.isEmpty());
}

void TestDiscovery::cellRules_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("cell");
    QTest::newRow("eth1") << attr(0x0801, "eth1") << int(ColLanPort) << "LAN2";
    QTest::newRow("eth2 as received") << attr(0x0801, "eth2") << int(ColLanPort) << "eth2";
    QTest::newRow("empty LAN port") << attr(0x0801, "") << int(ColLanPort) << "";
    QTest::newRow("mode 0") << unitwire::byteAttr(0x0001, 0) << int(ColMode) << "FixedIP";
    // 2 has no word of its own, so the cell gets the character with code 2, not the digit.
    QTest::newRow("mode 2 as received") << unitwire::byteAttr(0x0001, 2) << int(ColMode) << "\x02";
    QTest::newRow("mode of length 0") << attr(0x0001, "") << int(ColMode) << "";
    // CR, LF and the pair CR LF each give one comma, the final pair too, which leaves a comma at
    // the end.
    QTest::newRow("DNS CR, LF, trailing")
        << attr(0x0601, "1.1.1.1\r2.2.2.2\n3.3.3.3\r\n") << int(ColDNS) << "1.1.1.1,2.2.2.2,3.3.3.3,";
    QTest::newRow("last occurrence stands")
        << attr(0x0102, "first") + attr(0x0102, "second") << int(ColHostName) << "second";
    QTest::newRow("unknown type skipped")
        << attr(0x0102, "a") + attr(0x7777, "junk") + attr(0x0202, "1.0") << int(ColFirmware) << "1.0";
    QTest::newRow("address cut at the end reads zero")
        << attr(0x0201, QByteArray::fromHex("C0A8")) << int(ColIP) << "192.168.0.0";
    QTest::newRow("address claims past the end") << QByteArray::fromHex("0102FFFFFFFF0A01") << int(ColIP) << "10.1.0.0";
    // An address is read as 4 bytes even when its length says 2: after 0A 01 come 02 01, the type
    // of the next attribute, hence 10.1.2.1.
    QTest::newRow("address of 2 bytes reads on")
        << attr(0x0201, QByteArray::fromHex("0A01")) + attr(0x0102, "x") << int(ColIP) << "10.1.2.1";
    QTest::newRow("MAC cut at the end") << attr(0x0101, QByteArray::fromHex("AABBCC")) << int(ColMAC)
                                        << "AA-BB-CC-00-00-00";
    QTest::newRow("text claims past the end, cut")
        << QByteArray::fromHex("0201FF000000") + "NAS" << int(ColHostName) << "NAS";
    // No whole head means no attribute, yet the answer still makes a row.
    QTest::newRow("fewer than 6 bytes: empty cells") << QByteArray::fromHex("0201020000") << int(ColHostName) << "";
    QTest::newRow("fewer than 6 bytes: IP Value 0") << QByteArray::fromHex("02") << int(ColIPValue) << "0";
    QTest::newRow("IP Value positive") << attr(0x0201, QByteArray::fromHex("0A000001")) << int(ColIPValue)
                                       << "167772161";
}

void TestDiscovery::cellRules()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, column);
    QFETCH(QString, cell);
    handle(payload);
    QCOMPARE(side.rows.size(), 1);
    QCOMPARE(side.rows[0].size(), 14);
    QCOMPARE(side.rows[0][column], cell);
}

void TestDiscovery::outsideTextStaysInItsCell_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("cell");
    // The length 9 is given because the literal holds a NUL; without it the value would end at d.
    const QByteArray nasty("a\tb\rc\nd\0e", 9);
    QTest::newRow("host name") << 0x0102 << int(ColHostName) << nasty << QString::fromLatin1(nasty);
    QTest::newRow("model") << 0x0002 << int(ColModel) << nasty << QString::fromLatin1(nasty);
    QTest::newRow("firmware") << 0x0202 << int(ColFirmware) << nasty << QString::fromLatin1(nasty);
    QTest::newRow("LAN port") << 0x0801 << int(ColLanPort) << nasty << QString::fromLatin1(nasty);
    QTest::newRow("DNS") << 0x0601 << int(ColDNS) << nasty << QString::fromLatin1("a\tb,c,d\0e", 9);
    QTest::newRow("only TABs") << 0x0102 << int(ColHostName) << QByteArray(13, '\t') << QString(13, u'\t');
}

void TestDiscovery::outsideTextStaysInItsCell()
{
    // A unit's text may hold TAB, CR, LF or NUL: the other cells keep their places.
    QFETCH(int, type);
    QFETCH(int, column);
    QFETCH(QByteArray, value);
    QFETCH(QString, cell);
    // The text goes in ahead of the address and the MAC, so a cell split by it would push those
    // out of their columns.
    handle(attr(quint16(type), value) + attr(0x0201, QByteArray::fromHex("0A000009")) + attr(0x0101, kMac));
    QCOMPARE(side.rows.size(), 1);
    const QStringList& row = side.rows[0];
    QCOMPARE(row.size(), 14);
    QCOMPARE(row[column], cell);
    QCOMPARE(row[ColIP], QStringLiteral("10.0.0.9"));
    QCOMPARE(row[ColMAC], QStringLiteral("02-0A-B3-00-4C-FE"));
    QCOMPARE(row[ColIndexValue], QStringLiteral("100"));
}

void TestDiscovery::noWindowSide()
{
    // Undoes what init set: with no side to write to, the handler must return without an effect,
    // and side, still alive, shows that none reached it.
    setWindowSide(nullptr);
    handle(fullPayload());
    QVERIFY(side.calls.isEmpty());
}

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
