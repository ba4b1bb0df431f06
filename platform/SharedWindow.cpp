/*
 * Keeps one weakly held window per key. open() registers a window before Event_Open runs, and
 * closing or destroying it takes it out, so a lookup yields a live window or null.
 */
#include "platform/SharedWindow.h"

#include <QCloseEvent>
#include <QHash>
#include <QPointer>

namespace platform {

namespace {
QHash<QByteArray, QPointer<QWidget>>& windows()
{
    static QHash<QByteArray, QPointer<QWidget>> table;
    return table;
}
} // namespace

QWidget* registry::find(const char* key) { return windows().value(QByteArray(key)).data(); }

void registry::add(const char* key, QWidget* window) { windows().insert(QByteArray(key), window); }

void registry::remove(const char* key, QWidget* window)
{
    auto it = windows().find(QByteArray(key));
    // A closed window is deleted later, when a fresh one may already hold the key; only the
    // caller's own entry goes.
    if (it != windows().end() && it->data() == window)
        windows().erase(it);
}

void registry::closeAll()
{
    // A copy, because close() can remove entries through closeEvent().
    const auto live = windows().values();
    for (const auto& w : live)
        if (w)
            w->close();
    windows().clear();
}

SharedWindow::SharedWindow(QWidget* parent) : QWidget(parent) {}

SharedWindow::~SharedWindow()
{
    if (m_key)
        registry::remove(m_key, this);
}

void SharedWindow::open(const char* key)
{
    m_key = key;
    registry::add(key, this);
    Event_Open();
}

void SharedWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // Until the deferred deletion runs, further close events are accepted without a second
    // Event_Close.
    m_closing = true;
    Event_Close();
    if (m_key)
        registry::remove(m_key, this);
    event->accept();
    deleteLater();
}

} // namespace platform
