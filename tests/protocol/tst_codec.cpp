// Scrambling, check bytes, the address conversions, the unit record's
// fixed-width fields and the bounded reader with its attribute walk.
#include "protocol/ByteReader.h"
#include "protocol/PacketProcess.h"

#include <QTest>

using namespace PacketProcess;

// Exercises the protocol module's functions, the fixed-width fields of type_target and the
// attribute reader without a window side. A slot ending in _data only fills the table for its
// namesake, which Qt Test then runs once for each row.
class TestCodec : public QObject
{
    Q_OBJECT
private slots:
    // Stays first: Qt Test runs the slots in declaration order, and this one reads module globals
    // before later tests write to current_target.
    void startState();
    void rotations_data();
    void rotations();
    void scrambleVector();
    void scrambleRoundTrip();
    void checkBytes();
    void genKey();
    void strToIp_data();
    void strToIp();
    void strToMac_data();
    void strToMac();
    void ipToValue_data();
    void ipToValue();
    void addressTexts();
    void fixedText_data();
    void fixedText();
    void fixedBytes();
    void readerStaysInside();
    void walk_data();
    void walk();
};

void TestCodec::startState()
{
    // Before the wizard opens: nothing awaited that any reply could match.
    QCOMPARE(waitfor, quint16(0));
    QVERIFY(!LittleEndian);
    QCOMPARE(mblock_len, 512);
    QVERIFY(mblock.isEmpty());
    QCOMPARE(upg_phase, 0);
    QVERIFY(current_ID.isEmpty() && current_PW.isEmpty());
    const type_target& t = current_target;
    QVERIFY(t.str_IP.isEmpty() && t.set_IP.isEmpty() && t.str_PW_change_to.isEmpty());
    QCOMPARE(t.byte_mac(), QByteArray(6, '\0'));
    QVERIFY(!t.req_ok && !t.chg_net && !t.chg_pw && !t.use_https);
    QCOMPARE(int(t.hdd_bays), 0);
    QCOMPARE(t.http_port, 0);
}

void TestCodec::rotations_data()
{
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    // 0x61 is 0110 0001: going right by 3, the low bits 001 come back on top, giving 0010 1100 or
    // 0x2C; going left, the top bits 011 come back at the bottom, giving 0x0B.
    QTest::newRow("0x61 by 3") << 0x61 << 3 << 0x2C << 0x0B;
    QTest::newRow("0x2C by 3") << 0x2C << 3 << 0x85 << 0x61;
    QTest::newRow("count 0") << 0xA5 << 0 << 0xA5 << 0xA5;
    QTest::newRow("count 8") << 0xA5 << 8 << 0xA5 << 0xA5;
    QTest::newRow("low bit right by 1") << 0x01 << 1 << 0x80 << 0x02;
    QTest::newRow("by 7") << 0x80 << 7 << 0x01 << 0x40;
}

void TestCodec::rotations()
{
    QFETCH(int, b);
    QFETCH(int, count);
    QFETCH(int, right);
    QFETCH(int, left);
    QCOMPARE(int(rotate_r(quint8(b), count)), right);
    QCOMPARE(int(rotate_l(quint8(b), count)), left);
}

void TestCodec::scrambleVector()
{
    // "admin" attribute under key 01..07 00: each byte rotated right by key[i mod 8];
    // the ninth byte (position 8) takes key byte 0 again.
    current_target.byte_key = QByteArray::fromHex("0102030405060700");
    // Type 0x0003 and length 5, low bytes first, then the text. Key byte 0 turns 03 into 81, key
    // byte 2 turns 05 into A0, and at position 8 a count of 1 turns 6D into B6.
    const QByteArray plain = QByteArray::fromHex("0300050000006164"
                                                 "6D696E");
    QCOMPARE(pkt_encode(plain).toHex().toUpper(), QByteArray("8100A0000000C264B65ACD"));
    QCOMPARE(pkt_decode(QByteArray::fromHex("8100A0000000C264B65ACD")), plain);
    QVERIFY(pkt_encode(QByteArray()).isEmpty());
}

void TestCodec::scrambleRoundTrip()
{
    // Holds each byte value once, so every key below, from no rotation to seven places, is tried
    // on all 256 values.
    QByteArray every(256, '\0');
    for (int i = 0; i < 256; ++i)
        every[i] = char(i);
    for (const char* key : {"0000000000000000", "0707070707070707", "0001020304050607", "0503070100060204"}) {
        current_target.byte_key = QByteArray::fromHex(key);
        QCOMPARE(pkt_decode(pkt_encode(every)), every);
    }
}

void TestCodec::checkBytes()
{
    // MD5("") = d41d8cd98f00b204e9800998ecf8427e; MD5("abc") = 900150983cd24fb0d6963f7d28e17f72.
    QCOMPARE(check_bytes(QByteArray()), QByteArray::fromHex("427e"));
    QCOMPARE(check_bytes("abc"), QByteArray::fromHex("7f72"));
}

void TestCodec::genKey()
{
    // Over 200 keys there are 1,600 draws; an even choice from 0 to 7 would practically never
    // leave one of the eight values out, so the final count of 8 shows that the whole range is
    // used.
    QSet<char> seen;
    for (int n = 0; n < 200; ++n) {
        const QByteArray key = gen_key();
        QCOMPARE(key.size(), 8);
        for (char b : key) {
            QVERIFY(quint8(b) <= 7);
            seen.insert(b);
        }
    }
    QCOMPARE(seen.size(), 8);
}

void TestCodec::strToIp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "192.168.1.10" << QByteArray::fromHex("C0A8010A");
    // 300 is 0x12C, and only 2C stays.
    QTest::newRow("low 8 bits") << "10.0.0.300" << QByteArray::fromHex("0A00002C");
    QTest::newRow("missing parts") << "10.1" << QByteArray::fromHex("0A010000");
    QTest::newRow("empty") << "" << QByteArray::fromHex("00000000");
    // A part counts up to its first non-digit, so 12abc gives 12 and x gives 0; the fifth part is
    // dropped.
    QTest::newRow("leading number only") << "12abc.x.3.4.5" << QByteArray::fromHex("0C000304");
    // The word has no leading number and becomes four zero bytes, the same as an empty text.
    QTest::newRow("DHCP") << "DHCP" << QByteArray::fromHex("00000000");
}

void TestCodec::strToIp()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(str_to_ip(text), bytes);
}

void TestCodec::strToMac_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("mixed case") << "00-1A-2b-03-04-FF" << QByteArray::fromHex("001A2B0304FF");
    QTest::newRow("missing parts") << "02-0A" << QByteArray::fromHex("020A00000000");
    // zz and x are not hex and become zero without shifting the parts after them.
    QTest::newRow("no hex") << "zz-1-x-4-5-6" << QByteArray::fromHex("000100040506");
    QTest::newRow("low 8 bits") << "1FF-0-0-0-0-0" << QByteArray::fromHex("FF0000000000");
    QTest::newRow("empty") << "" << QByteArray(6, '\0');
}

void TestCodec::strToMac()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(str_to_mac(text), bytes);
}

void TestCodec::ipToValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("10.0.0.1") << "10.0.0.1" << 167772161;
    QTest::newRow("192.168.1.10") << "192.168.1.10" << -1062731510;
    QTest::newRow("192.168.1.100") << "192.168.1.100" << -1062731420;
    QTest::newRow("all ones") << "255.255.255.255" << -1;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("missing part") << "1.2.3" << 0x01020300;
    // Unlike in str_to_ip, a part is not cut to 8 bits here: 1 * 256 + 256 is 512, or 0x200.
    QTest::newRow("part over 255 wraps into the next") << "0.0.1.256" << 0x00000200;
}

void TestCodec::ipToValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(ip_to_value(text), value);
}

void TestCodec::addressTexts()
{
    QCOMPARE(ip_text(QByteArray::fromHex("C0A80164")), QStringLiteral("192.168.1.100"));
    QCOMPARE(ip_text(QByteArray::fromHex("00000000")), QStringLiteral("0.0.0.0"));
    QCOMPARE(mac_text(QByteArray::fromHex("020AB3004CFE")), QStringLiteral("02-0A-B3-00-4C-FE"));
    QCOMPARE(str_to_mac(mac_text(QByteArray::fromHex("00FF10ab0c0d"))), QByteArray::fromHex("00FF10ab0c0d"));
}

void TestCodec::fixedText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("DHCP") << "DHCP"
                          << "DHCP";
    // The field holds 16 bytes: the address takes 15, so only the X after it fits.
    QTest::newRow("20 characters cut to 16") << "123.123.123.123XYZW"
                                             << "123.123.123.123X";
    QTest::newRow("exactly 16") << "255.255.255.2550"
                                << "255.255.255.2550";
    // The explicit length 5 carries the NUL and the letters after it into the test; without it the
    // text would already end at the NUL.
    QTest::newRow("stops at NUL") << QString::fromLatin1("ab\0cd", 5) << "ab";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCodec::fixedText()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    type_target t;
    // Fills all 16 places first, so that whatever a shorter text failed to overwrite would show.
    t.str_IP = QStringLiteral("previous text!!!");
    t.set_str_IP(stored);
    QCOMPARE(t.str_IP(), read);
    QCOMPARE(QString(t.str_IP), read);
    // A shorter text leaves no tail of the longer one before it.
    QCOMPARE(t.str_IP.bytes().size(), read.toUtf8().size());
}

void TestCodec::fixedBytes()
{
    type_target t;
    t.set_byte_mac(QByteArray::fromHex("000102030405"));
    QCOMPARE(t.byte_mac(), QByteArray::fromHex("000102030405"));
    // Two bytes over a full MAC: the other four must become zero, not keep 02 03 04 05.
    t.byte_mac = QByteArray::fromHex("AABB");
    QCOMPARE(t.byte_mac(), QByteArray::fromHex("AABB00000000"));
    // Ten bytes into a field of eight: the last two are dropped.
    t.byte_key = QByteArray::fromHex("01020304050607000909");
    QCOMPARE(t.byte_key(), QByteArray::fromHex("0102030405060700"));
    t.byte_key = QByteArray();
    QCOMPARE(t.byte_key(), QByteArray(8, '\0'));
}

void TestCodec::readerStaysInside()
{
    const QByteArray bytes = QByteArray::fromHex("0102030405");
    const ByteReader r(QByteArrayView(bytes).first(3));
    QCOMPARE(int(r.u8(2)), 3);
    QCOMPARE(int(r.u8(3)), 0); // byte 3 exists in memory but not in the view
    QCOMPARE(int(r.u8(-1)), 0);
    // Byte 2 is 03 and byte 3 counts as zero, so a number that starts inside the view and runs out
    // of it is still read.
    QCOMPARE(r.u16(2, true), quint16(0x0003));
    QCOMPARE(r.u32(0, true), quint32(0x00030201));
    QCOMPARE(r.u32(0, false), quint32(0x01020300));
    // Start plus length passes 32 bits here; the slice must be cut to the two bytes left and not
    // wrap round.
    QCOMPARE(r.slice(1, 0xFFFFFFFFu).toByteArray(), QByteArray::fromHex("0203"));
    QCOMPARE(r.slice(7, 2).size(), 0);
    // Where slice gives fewer bytes, fixed fills up with zeros to the size asked for.
    QCOMPARE(r.fixed(1, 4), QByteArray::fromHex("02030000"));
}

void TestCodec::walk_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("littleEndian");
    QTest::addColumn<QStringList>("seen"); // type:length:value-hex per attribute

    QTest::newRow("empty") << QByteArray() << true << QStringList();
    // A head takes 6 bytes, 2 of type and 4 of length, so anything shorter yields no attribute.
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("%d bytes only", n) << QByteArray(n, '\x01') << true << QStringList();
    QTest::newRow("two attributes") << QByteArray::fromHex("0201020000004142"
                                                           "0100010000007F")
                                    << true << QStringList{"0102:2:4142", "0001:1:7f"};
    QTest::newRow("repeated type walked twice")
        << QByteArray::fromHex("030201000000010302010000000000") << true << QStringList{"0203:1:01", "0203:1:00"};
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("%d trailing bytes ignored", n)
            << QByteArray::fromHex("030201000000") + '\x01' + QByteArray(n, '\x09') << true << QStringList{"0203:1:01"};
    // The attribute keeps the length it claimed, while its value stops at the end of the payload.
    QTest::newRow("claims past the end: last one, cut")
        << QByteArray::fromHex("0201FFFFFFFF41424344") << true << QStringList{"0102:4294967295:41424344"};
    QTest::newRow("claims one byte more than there is")
        << QByteArray::fromHex("0101060000000102030405") << true << QStringList{"0101:6:0102030405"};
    QTest::newRow("exact fit, then one byte") << QByteArray::fromHex("010106000000010203040506"
                                                                     "01")
                                              << true << QStringList{"0101:6:010203040506"};
    // A length of 0 still moves the walk on by the 6-byte head, so the next attribute is found at
    // byte 6 instead of the same one again.
    QTest::newRow("zero length then one more") << QByteArray::fromHex("0B0500000000"
                                                                      "000101000000"
                                                                      "01")
                                               << true << QStringList{"050b:0:", "0100:1:01"};
    QTest::newRow("big-endian heads") << QByteArray::fromHex("0102000000024142") << false << QStringList{"0102:2:4142"};
}

void TestCodec::walk()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, littleEndian);
    QFETCH(QStringList, seen);
    const ByteReader reader(payload);
    AttributeWalk w(reader, littleEndian);
    QStringList got;
    Attribute a;
    while (w.next(a)) {
        got << QStringLiteral("%1:%2:%3")
                   .arg(a.type, 4, 16, QChar(u'0'))
                   .arg(a.length)
                   .arg(QString::fromLatin1(w.value(a).toByteArray().toHex()));
        // Each attribute takes at least six bytes, so a walk that stands still fails here instead
        // of looping for ever.
        QVERIFY(got.size() <= payload.size()); // always moves forward
    }
    QCOMPARE(got, seen);
}

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
