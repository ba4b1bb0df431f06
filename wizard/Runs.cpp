// The configuration run, the firmware run and the firmware run's steps.
#include "wizard/Runs.h"
#include "wizard/Wizard.h"

#include "ftp/FTPUploadSocket.h"
#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "platform/TimeScale.h"
#include "protocol/PacketProcess.h"
#include "shell/Controls.h"
#include "shell/FW_Window.h"
#include "shell/Main.h"
#include "shell/Set_Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

const QColor kDarkGreen(0x00, 0x4F, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kDarkBlue(0x00, 0x00, 0x9B);

QString secondsText(int n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

} // namespace

namespace runs {

void writeMark(QLabel* mark, const QColor& colour, const QString& text)
{
    if (!mark)
        return;
    shell::setTextColor(mark, colour);
    mark->setText(text);
    mark->show();
}

void markStep(QLabel* mark, StepMark kind)
{
    switch (kind) {
    case StepMark::OK:
        writeMark(mark, kDarkGreen, QStringLiteral("OK"));
        break;
    case StepMark::Failed:
        writeMark(mark, kRed, QStringLiteral("Failed"));
        break;
    case StepMark::Skipped:
        writeMark(mark, kDarkBlue, QStringLiteral("Skipped"));
        break;
    case StepMark::NotAttempted: // text alone, in the label's own colour
        if (mark) {
            mark->setText(QStringLiteral("-"));
            mark->show();
        }
        break;
    }
}

void showStepProgress(QLabel* mark, const QString& text)
{
    writeMark(mark, kDarkGreen, text);
}

platform::WakeSignal& configurationReplied()
{
    static platform::WakeSignal signal;
    return signal;
}

} // namespace runs

using runs::StepMark;

namespace {

// The unit answers a section within moments; a reply that never comes
// (lost, or dropped for bad check bytes) must not hold the run for good.
constexpr int kSectionReplyBoundMs = 60000;
constexpr int kPasswordPauseMs = 3000;
// After the unit's "Starting..." nothing else limits the install wait.
constexpr int kInstallBoundTicks = 900;

OutgoingDatagram broadcast()
{
    return {QHostAddress(QHostAddress::Broadcast), wizard::kRequestPort, {}};
}

// The wake-up's wait has no bound of its own: a timer raises it at the bound.
bool waitForConfigurationReply(int boundMs)
{
    platform::WakeSignal& replied = runs::configurationReplied();
    bool expired = false;
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait early
    QObject::connect(&bound, &QTimer::timeout, [&] {
        if (replied.isRaised())
            return; // the reply came first; the worker has yet to see it
        expired = true;
        replied.raise();
    });
    bound.start(platform::scaledMs(boundMs));
    replied.wait();
    return !expired;
}

enum class Section { Network, Password };

// Sends one section and waits for the unit's reply to it, which decides the
// step; the password section first pauses 3 s whatever comes meanwhile.
StepMark sendSection(Main& main, OutgoingDatagram& datagram, Section section)
{
    auto& target = PacketProcess::current_target;
    datagram.data =
        PacketProcess::conf_request(section == Section::Network ? QStringLiteral("IP") : QStringLiteral("SECURITY"));
    PacketProcess::waitfor = PacketProcess::kConfReply;
    // A wake-up left from an earlier reply must not end this wait.
    runs::configurationReplied().clear();
    main.udps_Write(datagram);
    if (section == Section::Password)
        platform::sleep(kPasswordPauseMs);
    // The builder left req_ok true: without an answer the section would read
    // as done, and the firmware run would go on with a password never set.
    if (!waitForConfigurationReply(kSectionReplyBoundMs))
        target.req_ok = false;
    return target.req_ok ? StepMark::OK : StepMark::Failed;
}

template <class Window> void beginRun(Window* window)
{
    window->Set_PGW->show();
    window->Progress_OK->setEnabled(false);
    window->LB1->clear();
}

template <class Window> void endRun(Window* window)
{
    // A late reply must not change what the Complete page shows.
    PacketProcess::waitfor = PacketProcess::kNothingAwaited;
    if (!window)
        return;
    window->Set_PGW->update();
    window->Set_PGW->move(window->Set_PGW->x(), 500);
    window->update();
    window->Set_PGW->hide();
    window->Progress_OK->setEnabled(true);
    window->Progress_OK->setFocus();
}

template <class Window> void mark(const QPointer<Window>& window, QLabel* Window::*label, StepMark kind)
{
    if (window)
        runs::markStep((*window).*label, kind);
}

} // namespace

void Main::Exec_Thread_Run()
{
    OutgoingDatagram datagram = broadcast();
    QPointer<Set_Window> window = platform::shared<Set_Window>();
    beginRun(window.data());
    const auto& target = PacketProcess::current_target;
    mark(window, &Set_Window::Net_check,
         target.chg_net ? sendSection(*this, datagram, Section::Network) : StepMark::Skipped);
    mark(window, &Set_Window::PW_check,
         target.chg_pw ? sendSection(*this, datagram, Section::Password) : StepMark::Skipped);
    endRun(window.data());
}

void Main::CFG_Thread_Run()
{
    OutgoingDatagram datagram = broadcast();
    QPointer<FW_Window> window = platform::shared<FW_Window>();
    beginRun(window.data());
    auto& target = PacketProcess::current_target;

    StepMark network = StepMark::Skipped;
    if (target.chg_net)
        network = sendSection(*this, datagram, Section::Network);
    mark(window, &FW_Window::Net_check, network);

    StepMark password = StepMark::Skipped;
    if (target.chg_pw) {
        password = sendSection(*this, datagram, Section::Password);
        if (password == StepMark::OK)
            PacketProcess::current_PW = target.str_PW_change_to();
    }
    mark(window, &FW_Window::PW_check, password);

    // "DHCP" (or no address at all) means the unit answers where it was found.
    if (wizard::canonicalAddress(target.set_IP()).isEmpty())
        target.set_IP = target.str_IP();
    if (window)
        window->CHK_IP_TEXT->setToolTip(target.set_IP());

    if (!Check_segment(target.set_IP(), target.http_port)) {
        mark(window, &FW_Window::Seg_chk, StepMark::Failed);
        mark(window, &FW_Window::UP_chk, StepMark::NotAttempted);
        mark(window, &FW_Window::Install_chk, StepMark::NotAttempted);
    } else {
        mark(window, &FW_Window::Seg_chk, StepMark::OK);
        if (!FTP_Upload(target.set_IP(), Old_PW, QStringLiteral("upgrade.rom"))) {
            mark(window, &FW_Window::UP_chk, StepMark::Failed);
            mark(window, &FW_Window::Install_chk, StepMark::NotAttempted);
        } else {
            mark(window, &FW_Window::UP_chk, StepMark::OK);
            if (!Do_upgrade()) {
                mark(window, &FW_Window::Install_chk, StepMark::Failed);
            } else {
                mark(window, &FW_Window::Install_chk, StepMark::OK);
                Final_restart();
                mark(window, &FW_Window::Restart_chk, StepMark::OK);
            }
        }
    }
    endRun(window.data());
}

bool Main::Check_segment(const QString& address, int port)
{
    const QString url =
        port == 80 ? QStringLiteral("http://%1/").arg(address) : QStringLiteral("http://%1:%2/").arg(address).arg(port);
    QNetworkAccessManager http;
    // The check asks whether this computer reaches the unit itself.
    http.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(http.get(request));
    // Real network work: a test cannot hurry the HTTP client's round trip.
    if (!reply->isFinished())
        platform::waitForSignal(reply.get(), &QNetworkReply::finished, 5000, platform::Clock::Network);
    if (!reply->isFinished()) {
        reply->abort();
        return false;
    }
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

bool Main::FTP_Upload(const QString& address, const QString& password, const QString&)
{
    // The image has one name beside the program, whatever the caller names.
    const QFileInfo image(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("upgrade.rom")));
    // An image that is empty, or cannot be read, is no image: the unit would
    // be asked to install nothing.
    QFile readable(image.absoluteFilePath());
    if (!image.isFile() || image.size() <= 0 || !readable.open(QIODevice::ReadOnly)) {
        platform::message(QStringLiteral("ROM file not found"));
        return false;
    }
    FTP1->Address = address;
    FTP1->Username = QStringLiteral("admin");
    FTP1->Password = password;
    FTP1->Directory = QStringLiteral("/mnt/tmp");
    FTP1->Port = 21;
    FTP1->ClearFiles();
    FTP1->AddFile(image.absoluteFilePath());
    FTP_DONE = false;
    FTP_Success = true;
    FTP1->Start();
    while (!FTP_DONE) {
        platform::sleep(300);
        platform::giveWay();
    }
    FTP1->Stop();
    return FTP_Success;
}

void Main::FTP1_Progress(int percent)
{
    if (percent < 0 || percent > 100)
        return;
    FW_Window* window = platform::findShared<FW_Window>();
    if (!window)
        return;
    QLabel* mark = window->UP_chk;
    if (percent > 0 && shell::textColor(mark) != kDarkGreen) {
        shell::setTextColor(mark, kDarkGreen);
        mark->show();
    }
    mark->setText(QString::number(percent) + QStringLiteral(" %"));
}

void Main::FTP1_Error(const QString& message)
{
    // Recorded before the box: the worker may run while it is shown, and
    // must never take the failed upload for a success.
    FTP_Success = false;
    platform::message(QStringLiteral("FTP error") + message);
}

void Main::FTP1_Done()
{
    FTP_DONE = true;
}

bool Main::Do_upgrade()
{
    auto& target = PacketProcess::current_target;
    OutgoingDatagram datagram = broadcast();
    datagram.data = PacketProcess::upgrade_request(2);
    INSTALL_DONE = 1;
    PacketProcess::waitfor = PacketProcess::kUpgradeReply;
    Timer1->setEnabled(true);
    Timer1->setMode(platform::Timer::Single);
    Timer1->setPeriod(60000);
    Timer1->reset();
    udps_Write(datagram);
    const auto outcome = [&] {
        for (int n = 0;; ++n) {
            if (INSTALL_DONE == 0)
                return true;
            if (!target.req_ok)
                return false;
            if (n == kInstallBoundTicks) {
                target.req_ok = false; // the unit never reported the end
                return false;
            }
            platform::sleep(1000);
            if (FW_Window* window = platform::findShared<FW_Window>())
                runs::showStepProgress(window->Install_chk, secondsText(n + 1));
            platform::giveWay();
        }
    }();
    // The step is over: a time-out now would report a wait that has ended.
    Timer1->setEnabled(false);
    return outcome;
}

bool Main::Final_restart()
{
    for (int n = 1; n <= 120; ++n) {
        platform::sleep(1000);
        if (FW_Window* window = platform::findShared<FW_Window>())
            runs::showStepProgress(window->Restart_chk, secondsText(n));
        platform::giveWay();
    }
    return true;
}
