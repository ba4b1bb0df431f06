#pragma once

#include "platform/SharedWindow.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace shell {
class BusyWheel;

// What the two progress windows share: the titled frame without close,
// minimise or maximise box, the grey background, created hidden. The user
// cannot close one (its only way out is "OK"): a close from the window
// system (Alt+F4) is ignored; the program's own close() always works.
class ProgressWindow : public platform::SharedWindow
{
    Q_OBJECT
public:
    ProgressWindow(int width, int height);

protected:
    void closeEvent(QCloseEvent* event) override;

    QLabel* makeRowLabel(const char* name, int left, int top, const QString& text);
    QLabel* makeMark(const char* name, int left, int top);
    QListWidget* makeLog(int left, int top);
};
} // namespace shell
