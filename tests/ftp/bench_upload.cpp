// Throughput of this client against curl in active mode, both uploading the
// same file to the same vsftpd across the veth link. Not a test: run it as
//   tests/tools/netns-run <build>/tests/ftp/ftp_benchmark [megabytes] [rounds]
// and read the figures it prints.

#include "EventLog.h"
#include "VsftpdFixture.h"
#include "ftp/FTPUploadSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace ftp_test;

namespace {
// Goes into the curl URL as it stands, so it must hold no character that a URL reserves, such as
// '@', ':' or '/'.
const QString kPassword = "Bench-pass1";

// Takes the list by value because it sorts it. With an even count the upper of the two middle
// values is returned: of four values, the one at index 2.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!Vsftpd::available()) {
        std::fprintf(stderr, "run me inside tests/tools/netns-run\n");
        return 77;
    }
    if (qEnvironmentVariableIsEmpty("QUENDA_SOURCE_DIR"))
        qputenv("QUENDA_SOURCE_DIR", QUENDA_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("QUENDA_VSFTPD"))
        qputenv("QUENDA_VSFTPD", QUENDA_VSFTPD);
    const qint64 size = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 200) * 1000 * 1000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;

    QTemporaryDir root("/tmp/quenda-bench-XXXXXX");
    QTemporaryDir local("/tmp/quenda-bench-file-XXXXXX");
    Vsftpd server(root.path(), 21, kPassword);
    if (!server.ready()) {
        std::fprintf(stderr, "vsftpd did not start: %s\n", qPrintable(server.errors()));
        return 1;
    }
    const QString path = local.filePath("upgrade.rom");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 31 + (i >> 9));
        for (qint64 done = 0; done < size; done += block.size())
            f.write(block.constData(), qMin<qint64>(block.size(), size - done));
    }
    const QString stored = server.storedPath("upgrade.rom");

    QList<double> curlRates, clientRates;
    FTPUploadSocket client;
    for (int round = 0; round < rounds; ++round) {
        // Fresh data ports each time: the closing side's TIME_WAIT would refuse curl a reused one.
        QElapsedTimer clock;
        clock.start();
        const int curlRc =
            QProcess::execute("curl", {"-sS", "-T", path, "--disable-eprt", "--ftp-port",
                                       Vsftpd::localAddress() + ":" + QString::number(13000 + round),
                                       "ftp://admin:" + kPassword + "@" + Vsftpd::peerAddress() + "/mnt/tmp/"});
        const double curlSeconds = clock.nsecsElapsed() / 1e9;
        if (curlRc != 0 || QFileInfo(stored).size() != size) {
            std::fprintf(stderr, "curl failed (%d)\n", curlRc);
            return 1;
        }
        QFile::remove(stored);
        curlRates << size / 1e6 / curlSeconds;

        EventLog log(&client);
        client.Address = Vsftpd::peerAddress();
        client.Port = 21;
        client.Username = "admin";
        client.Password = kPassword;
        client.Directory = "/mnt/tmp";
        client.DataPort = 14000 + round;
        client.ClearFiles();
        client.AddFile(path);
        clock.restart();
        client.Start();
        const bool done = waitForDone(&client);
        const double clientSeconds = clock.nsecsElapsed() / 1e9;
        if (!done || !log.errors.isEmpty() || QFileInfo(stored).size() != size) {
            std::fprintf(stderr, "client failed: %s\n", qPrintable(log.errors.join("; ")));
            return 1;
        }
        QFile::remove(stored);
        clientRates << size / 1e6 / clientSeconds;
        std::printf("round %d: curl %.0f MB/s, client %.0f MB/s\n", round + 1, curlRates.last(), clientRates.last());
    }
    QFile::remove(path);
    const double c = median(curlRates), q = median(clientRates);
    std::printf("%lld bytes, median of %d rounds: curl %.0f MB/s, client %.0f MB/s, ratio client/curl %.2f\n", size,
                rounds, c, q, q / c);
    return 0;
}
