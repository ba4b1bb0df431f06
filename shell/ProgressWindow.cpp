/*
 * Builds the common frame of the progress windows and makes their row labels, marks and log. The
 * constructor fixes size, look and position; derived windows then call the make functions to place
 * children, which this window owns as their Qt parent. A close event from the window system is
 * refused unless the window is already closing.
 */
#include "shell/ProgressWindow.h"

#include "shell/Controls.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

namespace shell {

ProgressWindow::ProgressWindow(int width, int height)
{
    setWindowTitle(QStringLiteral("Progress..."));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(width, height);
    setFont(systemFont());
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xCC, 0xCC, 0xCC));
    setPalette(p);
    setAutoFillBackground(true);
    // Needs the fixed size set above, since rect() gives the offset: for 249 x 250 it is (124,
    // 124), so a screen centre of (959, 519) puts the window at (835, 395).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous() && !isClosing()) {
        event->ignore();
        return;
    }
    SharedWindow::closeEvent(event);
}

QLabel* ProgressWindow::makeRowLabel(const char* name, int left, int top, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(systemFont());
    label->setGeometry(left, top, 117, 20);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(label, Qt::black);
    return label;
}

QLabel* ProgressWindow::makeMark(const char* name, int left, int top)
{
    // Starts as a row label, then overrides width and alignment so the text begins at the left
    // edge; hidden until a caller shows it.
    QLabel* mark = makeRowLabel(name, left, top, QStringLiteral("OK"));
    mark->resize(80, 20);
    mark->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mark->hide();
    return mark;
}

QListWidget* ProgressWindow::makeLog(int left, int top)
{
    auto* log = new QListWidget(this);
    log->setObjectName(QStringLiteral("LB1"));
    log->setFont(systemFont());
    log->setGeometry(left, top, 224, 134);
    log->setSelectionMode(QAbstractItemView::SingleSelection);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return log;
}

} // namespace shell
