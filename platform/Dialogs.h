#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// Every modal box of the program goes through here: always plain text, so
// text that came from the network can never be read as markup; from a
// cooperative thread the box is shown by the main context.
struct DialogRequest
{
    enum Kind { Message, Caution };
    Kind kind = Message;
    QString text;
    QString explanation;
    QStringList buttons; // for a caution dialog, first is the default
};

// Returns the index of the button pressed (0 for a message box; -1 when the
// box was closed without a button).
int showDialog(const DialogRequest& request);

// A modal message box with one "OK".
void message(const QString& text);
// A caution dialog with "OK" and "Cancel"; true on "OK".
bool caution(const QString& text, const QString& explanation);
void beep();

// Opens the URL in the default browser.
bool openUrl(const QUrl& url);

} // namespace platform
