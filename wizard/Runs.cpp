// The configuration run, the firmware run and the firmware run's steps.
#include "wizard/Runs.h"

#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "shell/Controls.h"
#include "shell/FW_Window.h"
#include "shell/Main.h"

#include <QLabel>

namespace runs {

namespace {
const QColor kDarkGreen(0x00, 0x4F, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kDarkBlue(0x00, 0x00, 0x9B);

QString secondsText(int n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}
} // namespace

void markStep(QLabel* mark, StepMark kind)
{
    if (!mark)
        return;
    switch (kind) {
    case StepMark::OK:
        shell::setTextColor(mark, kDarkGreen);
        mark->setText(QStringLiteral("OK"));
        break;
    case StepMark::Failed:
        shell::setTextColor(mark, kRed);
        mark->setText(QStringLiteral("Failed"));
        break;
    case StepMark::Skipped:
        shell::setTextColor(mark, kDarkBlue);
        mark->setText(QStringLiteral("Skipped"));
        break;
    case StepMark::NotAttempted:
        mark->setText(QStringLiteral("-"));
        break;
    }
    mark->show();
}

void showStepProgress(QLabel* mark, const QString& text)
{
    if (!mark)
        return;
    mark->setText(text);
    shell::setTextColor(mark, kDarkGreen);
    mark->show();
}

platform::WakeSignal& configurationReplied()
{
    static platform::WakeSignal signal;
    return signal;
}

} // namespace runs

using runs::StepMark;

void Main::FTP1_Progress(int percent)
{
    if (percent < 0 || percent > 100)
        return;
    FW_Window* window = platform::findShared<FW_Window>();
    if (!window)
        return;
    QLabel* mark = window->UP_chk;
    if (percent > 0 && shell::textColor(mark) != runs::kDarkGreen) {
        shell::setTextColor(mark, runs::kDarkGreen);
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

bool Main::Final_restart()
{
    for (int n = 1; n <= 120; ++n) {
        platform::sleep(1000);
        if (FW_Window* window = platform::findShared<FW_Window>())
            runs::showStepProgress(window->Restart_chk, runs::secondsText(n));
        platform::giveWay();
    }
    return true;
}
