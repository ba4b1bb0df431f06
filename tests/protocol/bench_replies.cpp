// Not a test: what a reply costs the event loop, from the check to the last
// window effect, with the recording window side.
//   protocol_benchmark            prints microseconds per reply
#include "RecordingSide.h"
#include "support/UnitWire.h"

#include "protocol/PacketProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace PacketProcess;

namespace {
QByteArray discoveryReply(int n)
{
    QByteArray mac = QByteArray::fromHex("020000000000");
    mac[4] = char(n >> 8);
    mac[5] = char(n);
    return unitwire::reply(0x01, 0x02, kThisComputer,
                           unitwire::attr(0x0002, "QN-400") + unitwire::attr(0x0102, "NAS-1") +
                               unitwire::attr(0x0202, "2.1.7") +
                               unitwire::attr(0x0201, QByteArray::fromHex("C0A80164")) +
                               unitwire::attr(0x0601, "192.168.1.1\r\n192.168.1.2") + unitwire::attr(0x0101, mac) +
                               unitwire::attr(0x0801, "eth0") + unitwire::byteAttr(0x0001, 1));
}

double perReply(const QList<QByteArray>& replies)
{
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray& d : replies)
        if (valid_response(d, int(d.size())))
            ProcessPKT(d);
    return double(clock.nsecsElapsed()) / 1000.0 / double(replies.size());
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LittleEndian = true;
    RecordingSide side;
    setWindowSide(&side);

    for (int units : {100, 1000}) {
        side = RecordingSide();
        QList<QByteArray> replies;
        for (int n = 0; n < units; ++n)
            replies << discoveryReply(n);
        waitfor = kDiscoverReply;
        const double fresh = perReply(replies);
        const double repeated = perReply(replies); // every one a duplicate now
        std::printf("discovery, %d units: %.1f us per new unit, %.1f us per repeated answer (list of %lld rows)\n",
                    units, fresh, repeated, qlonglong(side.rows.size()));
    }

    const QByteArray key = QByteArray::fromHex("0503070100060204");
    current_target.byte_key = key;
    QList<QByteArray> logins;
    for (int n = 0; n < 10000; ++n)
        logins << unitwire::reply(
            0x02, 0x02, kThisComputer,
            unitwire::scramble(unitwire::byteAttr(0x0203, 1) + unitwire::attr(0x0D01, "8080"), key));
    waitfor = kInfoReply;
    std::printf("login reply: %.1f us each\n", perReply(logins));
    setWindowSide(nullptr);
    return 0;
}
