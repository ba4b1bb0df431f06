// Runs inside the private network namespace of tests/tools/netns-run.
#include "platform/FakeTransport.h"
#include "platform/Testing.h"
#include "platform/Transport.h"
#include "support/Patience.h"
#include "support/ThreadCpu.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The Qt sockets in the namespace, or the test double with the same address:
// what a reader may rely on holds for both.
struct EitherTransport
{
    EitherTransport(bool real, const QHostAddress& here)
    {
        fake.addresses = {here};
        if (!real)
            platform::testing::setTransport(&fake);
    }
    ~EitherTransport() { platform::testing::setTransport(nullptr); }
    platform::FakeTransport fake;
};
} // namespace

class TransportTest : public QObject
{
    Q_OBJECT
private slots:
    void listsUpNonLoopbackIPv4Addresses()
    {
        const auto addresses = platform::transport().interfaceAddresses();
        QCOMPARE(addresses, QList<QHostAddress>{QHostAddress(QStringLiteral("198.51.100.1"))});
    }

    void broadcastFromAnInterfaceSocketReachesTheListener()
    {
        auto& net = platform::transport();
        auto listener = net.createSocket();
        QVERIFY(listener->bind(QHostAddress::AnyIPv4, 11000));
        auto second = net.createSocket();
        QVERIFY(!second->bind(QHostAddress::AnyIPv4, 11000)); // no address sharing

        auto sender = net.createSocket();
        QVERIFY(sender->bind(QHostAddress(QStringLiteral("198.51.100.1")), 0));
        QVERIFY(sender->localPort() != 0);
        QSignalSpy ready(listener.get(), &platform::DatagramSocket::readyRead);
        QCOMPARE(sender->send("hello", QHostAddress::Broadcast, 11000), qint64(5));
        QVERIFY(ready.wait(kPatienceMs));
        const platform::Datagram d = listener->receive(65536);
        QCOMPARE(d.data, QByteArray("hello"));
        QCOMPARE(d.sender, QHostAddress(QStringLiteral("198.51.100.1")));

        // A datagram past the read limit: its first bytes alone, and the next
        // datagram whole.
        QCOMPARE(sender->send(QByteArray(5000, 'x'), QHostAddress::Broadcast, 11000), qint64(5000));
        QCOMPARE(sender->send("after", QHostAddress::Broadcast, 11000), qint64(5));
        QVERIFY(QTest::qWaitFor([&] { return listener->hasPendingDatagrams(); }, kPatienceMs));
        QCOMPARE(listener->receive(10).data, QByteArray(10, 'x'));
        QVERIFY(QTest::qWaitFor([&] { return listener->hasPendingDatagrams(); }, kPatienceMs));
        QCOMPARE(listener->receive(65536).data, QByteArray("after"));
    }

    // A reader that takes a few datagrams a turn, from the ready signal and
    // from the event loop, as the wizard's does: under a flood some ready
    // signals find the socket already emptied. The socket must keep telling
    // of what arrives afterwards.
    void batchedReaderNeverGoesDeaf()
    {
        auto& net = platform::transport();
        auto listener = net.createSocket();
        QVERIFY(listener->bind(QHostAddress::AnyIPv4, 11002));
        auto sender = net.createSocket();
        const QHostAddress here(QStringLiteral("198.51.100.1"));
        QVERIFY(sender->bind(here, 0));
        int received = 0;
        bool last = false;
        bool scheduled = false;
        std::function<void()> readBatch = [&] {
            for (int n = 0; n < 16 && listener->hasPendingDatagrams(); ++n) {
                last = listener->receive(65536).data == "last";
                ++received;
            }
            if (listener->hasPendingDatagrams() && !scheduled) {
                scheduled = true;
                QTimer::singleShot(0, [&] {
                    scheduled = false;
                    readBatch();
                });
            }
        };
        connect(listener.get(), &platform::DatagramSocket::readyRead, this, [&] { readBatch(); });

        // The flood comes from another thread, so datagrams arrive while the
        // event loop is in the middle of a turn, as they do from the LAN.
        std::atomic<bool> flooding = true;
        std::thread flood([&] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(11002);
            to.sin_addr.s_addr = htonl(here.toIPv4Address());
            const char bytes[100] = {};
            for (int burst = 0; burst < 20000 && flooding; ++burst) {
                for (int i = 0; i < 10; ++i)
                    ::sendto(fd, bytes, sizeof bytes, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            ::close(fd);
        });
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        flooding = false;
        flood.join();
        QVERIFY2(QTest::qWaitFor([&] { return !listener->hasPendingDatagrams(); }, kPatienceMs),
                 qPrintable(QString::number(received)));
        QVERIFY(received > 0);
        sender->send("last", here, 11002);
        QVERIFY(QTest::qWaitFor([&] { return last; }, kPatienceMs));
    }

    // What a reader may rely on, on the Qt socket and on the test double
    // alike: whatever a ready signal leaves unread is told of again, also
    // what arrived while its slot ran a nested event loop (as a modal box
    // does), which the socket below does not signal, and a datagram held
    // after signals that the reader let pass unread.
    void toldAgainOfWhatASignalLeft_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<QString>("reader");
        for (const bool real : {true, false}) {
            const char* socket = real ? "Qt socket" : "fake socket";
            QTest::addRow("%s, a nested loop in the slot", socket) << real << QStringLiteral("nested");
            QTest::addRow("%s, one datagram a signal", socket) << real << QStringLiteral("one a signal");
            QTest::addRow("%s, three signals let pass unread", socket) << real << QStringLiteral("lets three pass");
        }
    }

    void toldAgainOfWhatASignalLeft()
    {
        QFETCH(bool, real);
        QFETCH(QString, reader);
        const QHostAddress here(QStringLiteral("198.51.100.1"));
        EitherTransport either(real, here);
        platform::FakeTransport& fake = either.fake;
        auto listener = platform::transport().createSocket();
        QVERIFY(listener->bind(QHostAddress::AnyIPv4, 11003));
        auto sender = platform::transport().createSocket();
        QVERIFY(sender->bind(here, 0));
        const auto send = [&](const QByteArray& data) {
            if (real)
                sender->send(data, here, 11003);
            else
                fake.deliver(data, 11003);
        };

        QStringList got;
        int told = 0;
        int toldInside = -1;
        connect(listener.get(), &platform::DatagramSocket::readyRead, this, [&] {
            ++told;
            if (reader == "one a signal") {
                got << QString::fromLatin1(listener->receive(100).data);
                return;
            }
            if (reader == "lets three pass" && told <= 3)
                return;
            while (listener->hasPendingDatagrams())
                got << QString::fromLatin1(listener->receive(100).data);
            if (reader != "nested" || told > 1)
                return;
            // Until the datagram has arrived, and a while longer for the
            // socket below to have seen it.
            send("during");
            QEventLoop loop;
            QTimer poll;
            QElapsedTimer clock;
            clock.start();
            qint64 arrived = -1;
            connect(&poll, &QTimer::timeout, &loop, [&] {
                if (arrived < 0 && listener->hasPendingDatagrams())
                    arrived = clock.elapsed();
                if ((arrived >= 0 && clock.elapsed() - arrived > 100) || clock.elapsed() > kPatienceMs)
                    loop.quit();
            });
            poll.start(5);
            loop.exec();
            toldInside = told;
        });
        QStringList expected;
        if (reader == "nested") {
            send("first");
            expected = QStringList{"first", "during"};
        } else if (reader == "one a signal") {
            expected = QStringList{"one", "two", "three"};
            for (const QString& d : expected)
                send(d.toLatin1());
        } else {
            send("held");
            expected = QStringList{"held"};
        }
        (void)QTest::qWaitFor([&] { return got.size() >= expected.size(); }, kPatienceMs);
        QCOMPARE(got, expected);
        if (reader == "nested")
            QCOMPARE(toldInside, 1); // never while the slot runs
        if (reader == "lets three pass")
            QCOMPARE(told, 4);
        QVERIFY(!listener->hasPendingDatagrams());
    }

    // A socket that no one listens to, as a sending socket, which any host
    // that answers a broadcast to its sender can reach: what arrives there
    // waits at no cost, however long, and a listener that comes later is
    // told of it.
    void unheardSocketCostsNothing_data()
    {
        QTest::addColumn<bool>("real");
        QTest::newRow("Qt socket") << true;
        QTest::newRow("fake socket") << false;
    }

    void unheardSocketCostsNothing()
    {
        QFETCH(bool, real);
        const QHostAddress here(QStringLiteral("198.51.100.1"));
        EitherTransport either(real, here);
        platform::FakeTransport& fake = either.fake;
        auto unheard = platform::transport().createSocket();
        QVERIFY(unheard->bind(QHostAddress::AnyIPv4, 11004));
        if (real) {
            QUdpSocket stranger;
            QCOMPARE(stranger.writeDatagram(QByteArray(40, 'x'), here, 11004), qint64(40));
        } else {
            fake.deliver(QByteArray(40, 'x'), 11004);
        }
        QVERIFY(QTest::qWaitFor([&] { return unheard->hasPendingDatagrams(); }, kPatienceMs));

        // A second of the event loop, in which the socket below tells.
        const qint64 spent = threadCpuMsWhileIdle(1000);
        QVERIFY2(spent < 100, qPrintable(QStringLiteral("%1 ms of CPU time").arg(spent)));

        QByteArray got;
        connect(unheard.get(), &platform::DatagramSocket::readyRead, this, [&] {
            while (unheard->hasPendingDatagrams())
                got = unheard->receive(100).data;
        });
        QVERIFY(QTest::qWaitFor([&] { return !got.isEmpty(); }, kPatienceMs));
        QCOMPARE(got, QByteArray(40, 'x'));
    }

    void fakeTransportRecordsAndDelivers()
    {
        platform::FakeTransport fake;
        fake.addresses = {QHostAddress(QStringLiteral("198.51.100.1"))};
        platform::testing::setTransport(&fake);
        auto listener = platform::transport().createSocket();
        QVERIFY(listener->bind(QHostAddress::AnyIPv4, 11001));
        QVERIFY(!platform::transport().createSocket()->bind(QHostAddress::AnyIPv4, 11001));
        auto sender = platform::transport().createSocket();
        QVERIFY(sender->bind(fake.addresses[0], 0));
        fake.peer = [&](const platform::FakeTransport::Sent& s) { fake.deliver("re:" + s.data, 11001); };
        sender->send("q", QHostAddress::Broadcast, 11000);
        QCOMPARE(fake.sent.size(), 1);
        QCOMPARE(fake.sent[0].from, fake.addresses[0]);
        QCOMPARE(fake.sent[0].toPort, quint16(11000));
        QSignalSpy ready(listener.get(), &platform::DatagramSocket::readyRead);
        fake.deliver("second", 11001);
        QVERIFY(ready.wait(kPatienceMs));
        QCOMPARE(ready.count(), 1); // one event for both pending datagrams
        QCOMPARE(listener->receive(65536).data, QByteArray("re:q"));
        QCOMPARE(listener->receive(3).data, QByteArray("sec"));
        QVERIFY(!listener->hasPendingDatagrams());
        platform::testing::setTransport(nullptr);
    }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"
