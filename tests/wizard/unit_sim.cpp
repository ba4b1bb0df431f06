// A small stand-in for the units on a real network: it listens on UDP port
// 11000 and answers discovery, login and configuration requests as a unit
// does, accepting every configuration section.
//   quenda-unit-sim [--address A] [--password P] [--host NAME] [--burst N]
//                   [--copies N --copy-delay MS]
// --burst N answers one discovery request with N replies of N distinct
// units, sent back to back. --copies N sends every answer N times, each copy
// MS milliseconds after the one before, as a computer with N addresses in
// the unit's LAN hears it (its request leaves once through each). It prints
// "ready" once it listens.

#include "support/UnitWire.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

namespace {

unitwire::UnitInfo burstUnit(const unitwire::UnitInfo& base, int i)
{
    unitwire::UnitInfo u = base;
    u.host = QStringLiteral("nas-%1").arg(i);
    u.mac = QByteArray::fromHex("02AA0000") + unitwire::le16(quint16(i));
    static const char* const nets[] = {"10.0.%1.%2", "172.16.%1.%2", "192.168.%1.%2"};
    u.ip = QString::fromLatin1(nets[i % 3]).arg((i / 250) % 256).arg(1 + i % 250);
    return u;
}

// Back to back; a full send queue only delays the next reply a little.
void sendAll(QUdpSocket& socket, const QByteArray& data, const QHostAddress& to)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (socket.writeDatagram(data, to, 11001) == data.size())
            return;
        QThread::usleep(50);
    }
    std::fprintf(stderr, "quenda-unit-sim: a reply could not be sent\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption addressOption(QStringLiteral("address"), QStringLiteral("The unit's address."),
                                     QStringLiteral("address"),
                                     qEnvironmentVariable("QUENDA_PEER_ADDR", "198.51.100.2"));
    QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("The admin password."),
                                      QStringLiteral("password"), QStringLiteral("secret"));
    QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("The unit's host name."),
                                  QStringLiteral("name"), QStringLiteral("nas-one"));
    QCommandLineOption burstOption(QStringLiteral("burst"), QStringLiteral("Answer discovery as N units."),
                                   QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption copiesOption(QStringLiteral("copies"), QStringLiteral("Send every answer N times."),
                                    QStringLiteral("N"), QStringLiteral("1"));
    QCommandLineOption delayOption(QStringLiteral("copy-delay"), QStringLiteral("Between two copies."),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({addressOption, passwordOption, hostOption, burstOption, copiesOption, delayOption});
    parser.addHelpOption();
    parser.process(app);

    unitwire::UnitInfo unit;
    unit.ip = parser.value(addressOption);
    unit.password = parser.value(passwordOption).toUtf8();
    unit.host = parser.value(hostOption);
    const int burst = parser.value(burstOption).toInt();
    const int copies = qMax(1, parser.value(copiesOption).toInt());
    const int copyDelay = parser.value(delayOption).toInt();

    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 11000)) {
        std::fprintf(stderr, "quenda-unit-sim: cannot bind port 11000: %s\n", qPrintable(socket.errorString()));
        return 1;
    }
    const auto answer = [&](const QByteArray& reply, const QHostAddress& to) {
        socket.writeDatagram(reply, to, 11001);
        for (int copy = 1; copy < copies; ++copy)
            QTimer::singleShot(copy * copyDelay, &socket, [&socket, reply, to] { socket.writeDatagram(reply, to, 11001); });
    };
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            const QString requester = d.senderAddress().toString();
            const QByteArray data = d.data();
            if (unitwire::isDiscoveryRequest(data)) {
                if (burst > 0) {
                    for (int i = 0; i < burst; ++i)
                        sendAll(socket, unitwire::discoveryReply(burstUnit(unit, i), requester), d.senderAddress());
                } else {
                    answer(unitwire::discoveryReply(unit, requester), d.senderAddress());
                }
            } else if (const auto login = unitwire::readLoginRequest(data)) {
                if (login->mac == unit.mac)
                    answer(unitwire::loginReply(unit, *login, requester), d.senderAddress());
            } else if (const auto request = unitwire::readRequest(data);
                       request && unitwire::isConfRequest(*request) && request->mac == unit.mac) {
                answer(unitwire::confReply(d.senderAddress(), request->key, true, 1), d.senderAddress());
            }
        }
    });
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
