#pragma once

#include "platform/TimeScale.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace platform {

// A timer with the three modes of the window designs: off, single-shot
// (fires once, then turns itself off) and repeating. It counts only while it
// is enabled and its mode is not off. Changing the period never restarts a
// running countdown; reset() does. Its period follows the scale of its
// clock: a timer that bounds real network work runs on Clock::Network.
class Timer : public QObject
{
    Q_OBJECT
public:
    enum Mode { Off = 0, Single = 1, Multiple = 2 };

    explicit Timer(QObject* parent = nullptr, Clock clock = Clock::Program);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    int period() const { return m_period; }
    void setPeriod(int ms);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Restarts the countdown from now, when the timer counts.
    void reset();
    bool isCounting() const { return m_enabled && m_mode != Off; }

signals:
    void action();

private:
    void update(bool wasCounting);
    void start();
    void fire();

    Mode m_mode = Off;
    int m_period = 1000;
    bool m_enabled = true;
    Clock m_clock;
    QTimer m_timer;
};

} // namespace platform
