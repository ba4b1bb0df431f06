/*
 * Shows modal boxes and opens URLs, unless a test has installed a handler that answers in their
 * place. message and caution both build a request for showDialog, which does its work through
 * runOnMain and hands back the button's index.
 */
#include "platform/Dialogs.h"
#include "platform/Testing.h"
#include "platform/Thread.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include <functional>
#include <memory>

namespace platform {

namespace {
// A static inside the function exists from the first call on, whatever the order of start-up. An
// empty handler means that the real box is shown.
std::function<int(const DialogRequest&)>& dialogHandler()
{
    static std::function<int(const DialogRequest&)> handler;
    return handler;
}

std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

int showBox(const DialogRequest& request)
{
    QMessageBox box(request.kind == DialogRequest::Caution ? QMessageBox::Warning : QMessageBox::NoIcon, QString(),
                    request.text);
    box.setTextFormat(Qt::PlainText);
    if (!request.explanation.isEmpty())
        box.setInformativeText(request.explanation);
    // Kept in the order of the request, because QMessageBox may arrange buttons differently on
    // each platform.
    QList<QAbstractButton*> buttons;
    const QStringList names = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    for (int i = 0; i < names.size(); ++i)
        buttons << box.addButton(names[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    // Without a clicked button the pointer is null, which the list does not hold, so indexOf gives
    // -1.
    return buttons.indexOf(box.clickedButton());
}
} // namespace

void testing::setDialogHandler(std::function<int(const DialogRequest&)> handler)
{
    dialogHandler() = std::move(handler);
}

void testing::setUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener() = std::move(opener); }

int showDialog(const DialogRequest& request)
{
    // The result is shared and the request copied into the lambda, so neither hangs on this stack
    // frame. Reading it below relies on runOnMain having run the lambda before it returns.
    auto result = std::make_shared<int>(-1);
    runOnMain([request, result] {
        if (auto& handler = dialogHandler())
            *result = handler(request);
        else
            *result = showBox(request);
    });
    return *result;
}

void message(const QString& text) { showDialog({DialogRequest::Message, text, QString(), {QStringLiteral("OK")}}); }

bool caution(const QString& text, const QString& explanation)
{
    // Cancel gives 1 and a box closed without a button -1, so both count as a refusal.
    return showDialog({DialogRequest::Caution, text, explanation, {QStringLiteral("OK"), QStringLiteral("Cancel")}}) ==
           0;
}

void beep() { QApplication::beep(); }

bool openUrl(const QUrl& url)
{
    if (auto& opener = urlOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

} // namespace platform
