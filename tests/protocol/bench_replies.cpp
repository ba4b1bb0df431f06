// Not a test: what a reply costs the event loop, from the check to the last
// window effect.
//   protocol_benchmark            prints microseconds per reply
// A discovery answer is measured against lists of 100, 1,000 and 10,000
// units; with the index the figures stay flat.
#include "RecordingSide.h"
#include "support/UnitWire.h"

#include "protocol/PacketProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>

using namespace PacketProcess;

namespace {

// The unit list with a MAC index beside it, as the wizard keeps one.
class IndexedSide : public RecordingSideBase
{
public:
    int unit_list_find_mac(const QString& mac) override { return m_macs.value(mac, -1); }
    int unit_list_add_row(const QString& first) override
    {
        rows.append(QStringList{first});
        return lastAdded = int(rows.size()) - 1;
    }
    void unit_list_set_cells(int row, const QStringList& cells) override
    {
        rows[row] = cells;
        if (const QString mac = cells.value(ColMAC); !mac.isEmpty())
            m_macs.insert(mac, row);
    }
    void unit_list_set_cell_borders(int, int) override {}

    // Takes the newest row off again, so that every measured answer meets
    // a list of the same length.
    void drop_last_row()
    {
        const QString mac = rows.last().value(ColMAC);
        if (m_macs.value(mac, -1) == rows.size() - 1)
            m_macs.remove(mac);
        rows.removeLast();
        lastAdded = int(rows.size()) - 1;
    }

private:
    QHash<QString, int> m_macs;
};

QByteArray discoveryReply(int n)
{
    QByteArray mac = QByteArray::fromHex("020000000000");
    mac[3] = char(n >> 16);
    mac[4] = char(n >> 8);
    mac[5] = char(n);
    return unitwire::reply(0x01, 0x02, kThisComputer,
                           unitwire::attr(0x0002, "QN-400") + unitwire::attr(0x0102, "NAS-1") +
                               unitwire::attr(0x0202, "2.1.7") +
                               unitwire::attr(0x0201, QByteArray::fromHex("C0A80164")) +
                               unitwire::attr(0x0601, "192.168.1.1\r\n192.168.1.2") + unitwire::attr(0x0101, mac) +
                               unitwire::attr(0x0801, "eth0") + unitwire::byteAttr(0x0001, 1));
}

void receive(const QByteArray& d)
{
    if (valid_response(d, int(d.size())))
        ProcessPKT(d);
}

// Microseconds of one reply.
double timed(const QByteArray& d)
{
    QElapsedTimer clock;
    clock.start();
    receive(d);
    return double(clock.nsecsElapsed()) / 1000.0;
}

double median(QList<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double perReply(const QList<QByteArray>& replies)
{
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray& d : replies)
        receive(d);
    return double(clock.nsecsElapsed()) / 1000.0 / double(replies.size());
}

struct DiscoveryCost
{
    double fresh = 0;    // an answer that lists a new unit
    double repeated = 0; // an answer from a unit already listed
    bool ok = true;
};

// The median cost of one answer while `listed` units are in the list.
DiscoveryCost discoveryAt(int listed, int trials)
{
    IndexedSide side;
    setWindowSide(&side);
    waitfor = kDiscoverReply;
    for (int n = 0; n < listed; ++n)
        receive(discoveryReply(n));
    QList<QByteArray> fresh, repeated;
    for (int t = 0; t < trials; ++t) {
        fresh << discoveryReply(listed + t);
        repeated << discoveryReply(int((qint64(t) * 7919) % listed));
    }
    DiscoveryCost cost;
    cost.ok = side.rows.size() == listed;
    QList<double> freshTimes, repeatedTimes;
    for (int t = 0; t < trials && cost.ok; ++t) {
        freshTimes << timed(fresh[t]);
        cost.ok = side.rows.size() == listed + 1;
        side.drop_last_row();
        repeatedTimes << timed(repeated[t]);
        cost.ok = cost.ok && side.rows.size() == listed;
    }
    setWindowSide(nullptr);
    if (cost.ok) {
        cost.fresh = median(freshTimes);
        cost.repeated = median(repeatedTimes);
    }
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LittleEndian = true;

    discoveryAt(100, 200); // warm up
    QList<double> fresh;
    for (int listed : {100, 1000, 10000}) {
        const DiscoveryCost cost = discoveryAt(listed, 5000);
        if (!cost.ok) {
            std::fprintf(stderr, "discovery, %d listed rows: the list did not grow by one new unit\n", listed);
            return 1;
        }
        fresh << cost.fresh;
        std::printf("discovery, %5d listed rows: %.2f us per new unit, %.2f us per repeated answer\n", listed,
                    cost.fresh, cost.repeated);
    }
    std::printf("new unit at 10,000 rows / at 100 rows: %.2f\n", fresh.last() / fresh.first());

    RecordingSide side;
    setWindowSide(&side);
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
