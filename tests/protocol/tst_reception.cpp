// Validation of received datagrams and their dispatch to the handlers.
#include "RecordingSide.h"
#include "support/UnitWire.h"

#include "protocol/PacketProcess.h"

#include <QTest>

using namespace PacketProcess;

// Datagrams are built whole, type, length and check bytes included, and pass through the two
// stages of reception. valid_response compares a datagram with the awaited type in waitfor, its
// claimed length and its check bytes; ProcessPKT then picks a handler by the datagram's own type,
// provided that the requester's address belongs to this computer. The stages are tested apart and
// then in sequence, with the recording side showing which handler ran. init does not reset
// waitfor, so tests that depend on it set it themselves.
class TestReception : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void validResponse_data();
    void validResponse();
    void dispatch_data();
    void dispatch();
    void requesterAddress_data();
    void requesterAddress();
    void extraBytesNeverReachTheHandler();
    void nothingAwaited();
    void twoRepliesInOrder();
    void noWindowSideDropsEverything();

private:
    RecordingSide side;
};

namespace {
const QByteArray kKey = QByteArray::fromHex("0307010502060004");

QByteArray confReply(const QByteArray& plain)
{
    // Types 02 04 are the ones kConfReply awaits. The payload is scrambled before reply adds the
    // check bytes, so these cover the scrambled form.
    return unitwire::reply(0x02, 0x04, kThisComputer, unitwire::scramble(plain, kKey));
}

QByteArray confSuccess()
{
    return confReply(unitwire::byteAttr(0x0100, 1) + unitwire::byteAttr(0x0203, 1));
}
} // namespace

void TestReception::initTestCase()
{
    // waitfor starts at 0: even a datagram typed 00 00 reaches no handler.
    setWindowSide(&side);
    LittleEndian = true;
    // This must run before the other tests, which change waitfor; in init the starting value would
    // be gone after the first of them.
    QCOMPARE(waitfor, quint16(0));
    const QByteArray typeless = unitwire::reply(0x00, 0x00, kThisComputer, unitwire::attr(0x0102, "NAS"));
    // The type 00 00 equals the starting waitfor, so validation alone lets it through. It is
    // ProcessPKT that finds no handler.
    QVERIFY(valid_response(typeless, int(typeless.size())));
    ProcessPKT(typeless);
    QVERIFY(side.calls.isEmpty());
    setWindowSide(nullptr);
}

void TestReception::init()
{
    LittleEndian = true;
    current_target = type_target();
    current_target.byte_key = kKey;
    side = RecordingSide();
    setWindowSide(&side);
}

void TestReception::cleanup()
{
    setWindowSide(nullptr);
}

void TestReception::validResponse_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("len"); // -1: the datagram's size
    QTest::addColumn<quint16>("awaited");
    QTest::addColumn<bool>("valid");

    const QByteArray discovery = unitwire::reply(0x01, 0x02, kThisComputer, unitwire::attr(0x0102, "NAS"));
    const QByteArray empty = unitwire::reply(0x01, 0x02, kThisComputer, QByteArray());
    // L is the payload length: 20 bytes of head, L bytes of payload and 2 check bytes. Here the
    // payload is a 6-byte attribute head plus "NAS", so L is 9 and the datagram has 31 bytes.
    QTest::newRow("exactly 22 + L") << discovery << -1 << kDiscoverReply << true;
    QTest::newRow("empty payload, 22 bytes") << empty << -1 << kDiscoverReply << true;
    QTest::newRow("extra bytes after") << discovery + "trailing" << -1 << kDiscoverReply << true;
    QTest::newRow("another type than awaited") << discovery << -1 << kInfoReply << false;
    QTest::newRow("nothing awaited") << discovery << -1 << kNothingAwaited << false;
    QTest::newRow("a late discovery reply during login") << discovery << -1 << kInfoReply << false;
    QByteArray flipped = discovery;
    flipped[flipped.size() - 1] = char(flipped.back() ^ 0x01);
    QTest::newRow("check bytes one bit off") << flipped << -1 << kDiscoverReply << false;
    QByteArray payloadFlipped = discovery;
    // The payload starts at offset 20, so offset 22 is the low byte of the attribute's length. The
    // head is untouched and just the check bytes can reveal the change.
    payloadFlipped[22] = char(payloadFlipped[22] ^ 0x40);
    QTest::newRow("payload one bit off") << payloadFlipped << -1 << kDiscoverReply << false;
    QTest::newRow("one byte short of its claim") << discovery.chopped(1) << -1 << kDiscoverReply << false;
    QByteArray huge = discovery;
    // Offset 16 holds the payload length. In 32-bit arithmetic 0xFFFFFFFF + 22 wraps to 21, which
    // would look shorter than the 31 bytes present, so the comparison must not overflow.
    huge.replace(16, 4, QByteArray::fromHex("FFFFFFFF"));
    QTest::newRow("claims 4 GiB") << huge << -1 << kDiscoverReply << false;
    // All five sizes are under the minimum of 22. At 20 and 21 bytes the length field is complete
    // and says 0, but the check bytes are not.
    for (int n : {0, 1, 19, 20, 21})
        QTest::addRow("%d bytes", n) << empty.left(n) << -1 << kDiscoverReply << false;
    QTest::newRow("count below the bytes given") << discovery << int(discovery.size()) - 1 << kDiscoverReply << false;
    // The count of 31 agrees with the claimed length while just 30 bytes exist, so the array's
    // real size has to be tested as well as the count.
    QTest::newRow("count beyond the bytes given")
        << discovery.chopped(1) << int(discovery.size()) << kDiscoverReply << false;
    // Uses -5 because -1 already means the datagram's own size in this table.
    QTest::newRow("negative count") << discovery << -5 << kDiscoverReply << false;
    QTest::newRow("scrambled reply, digest over the bytes as received") << confSuccess() << -1 << kConfReply << true;
}

void TestReception::validResponse()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, len);
    QFETCH(quint16, awaited);
    QFETCH(bool, valid);
    waitfor = awaited;
    QCOMPARE(valid_response(datagram, len == -1 ? int(datagram.size()) : len), valid);
    // Validation leaves waitfor alone, so further replies of the same type are still accepted.
    QCOMPARE(waitfor, awaited);
}

void TestReception::dispatch_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("firstCall");
    QTest::newRow("discovery") << unitwire::reply(0x01, 0x02, kThisComputer, unitwire::attr(0x0102, "NAS"))
                               << "add_row(1)";
    QTest::newRow("login") << unitwire::reply(0x02, 0x02, kThisComputer,
                                              unitwire::scramble(unitwire::byteAttr(0x0203, 0), kKey))
                           << "message(Authentication failed)";
    QTest::newRow("configuration") << confSuccess() << "LB1([Auth OK][1])";
    QTest::newRow("initialisation") << unitwire::reply(0x05, 0x02, kThisComputer,
                                                       unitwire::scramble(unitwire::byteAttr(0x0100, 0), kKey))
                                    << "LB1([Auth Fail][0])";
    // An empty expected text means no call at all: value(0) of an empty list gives an empty
    // string.
    QTest::newRow("a type without handler") << unitwire::reply(0x02, 0x01, kThisComputer, QByteArray()) << "";
}

void TestReception::dispatch()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, firstCall);
    // Neither waitfor nor valid_response takes part here; ProcessPKT goes by the type bytes in the
    // datagram.
    ProcessPKT(datagram);
    // A handled answer first stops its time-out; what follows tells the handler.
    QStringList calls = side.calls;
    // Not every handler stops the timer, so removing that call lets the rows name one
    // distinguishing call each.
    calls.removeAll(QStringLiteral("stop_Timer1"));
    QCOMPARE(calls.value(0), firstCall);
}

void TestReception::requesterAddress_data()
{
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<bool>("handled");
    QTest::newRow("the only interface") << QStringList{"10.0.0.7"} << true;
    QTest::newRow("the second of two") << QStringList{"198.51.100.1", "10.0.0.7"} << true;
    QTest::newRow("another computer") << QStringList{"198.51.100.1"} << false;
    QTest::newRow("text compared whole") << QStringList{"10.0.0.70"} << false;
    QTest::newRow("no interfaces") << QStringList{} << false;
}

void TestReception::requesterAddress()
{
    QFETCH(QStringList, interfaces);
    QFETCH(bool, handled);
    side.interfaces = interfaces;
    ProcessPKT(unitwire::reply(0x01, 0x02, QStringLiteral("10.0.0.7"), unitwire::attr(0x0102, "NAS")));
    // A handled discovery reply adds one row, which makes the row count tell whether the address
    // was accepted.
    QCOMPARE(side.rows.size(), handled ? 1 : 0);
}

void TestReception::extraBytesNeverReachTheHandler()
{
    // Were the trailing bytes handed on, the body's check would fail.
    waitfor = kConfReply;
    // The payload is two 7-byte attributes, so the claim is 14 and the datagram 36 bytes; 8 more
    // follow. The handler must get just 14 + 2 bytes, because it looks for the check bytes at the
    // end of its body.
    const QByteArray datagram = confSuccess() + QByteArray::fromHex("0001010000000000");
    QVERIFY(valid_response(datagram, int(datagram.size())));
    ProcessPKT(datagram);
    QCOMPARE(side.calls, (QStringList{"LB1([Auth OK][1])", "Browser_BTN(1)", "wake"}));
}

void TestReception::nothingAwaited()
{
    // Even a datagram that carries FF FF as its type is handed to no handler.
    waitfor = kNothingAwaited;
    const QByteArray datagram = unitwire::reply(0xFF, 0xFF, kThisComputer, unitwire::attr(0x0102, "NAS"));
    // Either stage may do the refusing; what counts is that the pair, called in this order,
    // reaches no handler.
    if (valid_response(datagram, int(datagram.size())))
        ProcessPKT(datagram);
    QVERIFY(side.calls.isEmpty());
}

void TestReception::twoRepliesInOrder()
{
    waitfor = kDiscoverReply;
    for (const char* mac : {"020000000001", "020000000002"}) {
        const QByteArray d =
            unitwire::reply(0x01, 0x02, kThisComputer, unitwire::attr(0x0101, QByteArray::fromHex(mac)));
        // The second pass would fail here if handling the first reply had changed waitfor.
        QVERIFY(valid_response(d, int(d.size())));
        ProcessPKT(d);
    }
    QCOMPARE(side.rows.size(), 2);
    // Column 3 shows the MAC as dashed pairs, and rows keep the order of arrival.
    QCOMPARE(side.rows[0][3], QStringLiteral("02-00-00-00-00-01"));
    QCOMPARE(side.rows[1][3], QStringLiteral("02-00-00-00-00-02"));
}

void TestReception::noWindowSideDropsEverything()
{
    // Without the window there is no list of this computer's addresses.
    setWindowSide(nullptr);
    current_target.req_ok = true;
    // A result of 0 would set req_ok to false if the configuration handler ran, so its staying
    // true shows the datagram was dropped.
    ProcessPKT(confReply(unitwire::byteAttr(0x0100, 0)));
    QVERIFY(current_target.req_ok);
}

QTEST_GUILESS_MAIN(TestReception)
#include "tst_reception.moc"
