// Runs inside the private network namespace of tests/tools/netns-run.
#include "platform/FakeTransport.h"
#include "platform/Testing.h"
#include "platform/Transport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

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
        QVERIFY(ready.wait(2000));
        const platform::Datagram d = listener->receive(65536);
        QCOMPARE(d.data, QByteArray("hello"));
        QCOMPARE(d.sender, QHostAddress(QStringLiteral("198.51.100.1")));

        // A datagram past the read limit: its first bytes alone, and the next
        // datagram whole.
        QCOMPARE(sender->send(QByteArray(5000, 'x'), QHostAddress::Broadcast, 11000), qint64(5000));
        QCOMPARE(sender->send("after", QHostAddress::Broadcast, 11000), qint64(5));
        QTRY_VERIFY(listener->hasPendingDatagrams());
        QCOMPARE(listener->receive(10).data, QByteArray(10, 'x'));
        QTRY_VERIFY(listener->hasPendingDatagrams());
        QCOMPARE(listener->receive(65536).data, QByteArray("after"));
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
        QVERIFY(ready.wait(1000));
        QCOMPARE(ready.count(), 1); // one event for both pending datagrams
        QCOMPARE(listener->receive(65536).data, QByteArray("re:q"));
        QCOMPARE(listener->receive(3).data, QByteArray("sec"));
        QVERIFY(!listener->hasPendingDatagrams());
        platform::testing::setTransport(nullptr);
    }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"
