#pragma once
// A vsftpd of the test's own in the peer namespace of tests/tools/netns-run,
// so uploads cross the veth link. Started through vsftpd-fixture.sh; stopped
// with every session process it forked.

#include "support/Patience.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <csignal>

namespace ftp_test {

class Vsftpd
{
public:
    // Inside netns-run only: the peer namespace and the addresses come from its environment.
    static bool available() { return !qEnvironmentVariableIsEmpty("QUENDA_PEER_PID"); }
    static QString peerAddress() { return qEnvironmentVariable("QUENDA_PEER_ADDR"); }
    static QString localAddress() { return qEnvironmentVariable("QUENDA_LOCAL_ADDR"); }

    // Runs a command inside the peer namespace and waits for it.
    static int inPeer(const QStringList& command)
    {
        return QProcess::execute("nsenter",
                                 QStringList{"-t", qEnvironmentVariable("QUENDA_PEER_PID"), "-n", "-m"} + command);
    }

    Vsftpd(const QString& root, int port, const QString& password) : m_root(root), m_port(port)
    {
        const QString script = qEnvironmentVariable("QUENDA_SOURCE_DIR") + "/tests/ftp/vsftpd-fixture.sh";
        // Not our channels: a server left behind must not hold the test runner's pipes open.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(root + QString("/fixture-%1.log").arg(port));
        m_process.start("nsenter", {"-t", qEnvironmentVariable("QUENDA_PEER_PID"), "-n", "-m", script, root,
                                    peerAddress(), QString::number(port), password});
        m_process.waitForStarted(kPatienceMs);
        // Until the greeting comes or the fixture gives up: how long the
        // script's user and PAM setup takes depends on the machine's load.
        QElapsedTimer clock;
        clock.start();
        while (m_process.state() == QProcess::Running && clock.elapsed() < kPatienceMs) {
            QTcpSocket probe;
            probe.connectToHost(peerAddress(), quint16(port));
            if (probe.waitForConnected(1000) && probe.waitForReadyRead(5000) && probe.readAll().startsWith("220")) {
                m_ready = true;
                break;
            }
            QThread::msleep(20);
        }
    }
    ~Vsftpd() { kill(); }

    bool ready() const { return m_ready; }
    QString errors() const
    {
        QString text;
        for (const QString& name : {QString("/fixture-%1.log"), QString("/vsftpd-%1.err")}) {
            QFile f(m_root + name.arg(m_port));
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }
    QString storedPath(const QString& name) const { return m_root + "/home/mnt/tmp/" + name; }

    // Kills the listener and every session process below it, at once.
    void kill()
    {
        const qint64 pid = m_process.processId();
        if (pid <= 0)
            return;
        QList<qint64> tree{pid};
        for (int i = 0; i < tree.size(); ++i)
            for (const QString& task :
                 QDir(QString("/proc/%1/task").arg(tree[i])).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile children(QString("/proc/%1/task/%2/children").arg(tree[i]).arg(task));
                if (children.open(QIODevice::ReadOnly))
                    for (const QByteArray& child : children.readAll().split(' '))
                        if (child.trimmed().toLongLong() > 0)
                            tree << child.trimmed().toLongLong();
            }
        for (qint64 p : tree)
            ::kill(pid_t(p), SIGKILL);
        m_process.waitForFinished(kPatienceMs);
    }

private:
    QString m_root;
    int m_port;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace ftp_test
