#include "platform/Timer.h"
#include "platform/TimeScale.h"

namespace platform {

Timer::Timer(QObject* parent, Clock clock) : QObject(parent), m_clock(clock)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
}

void Timer::setMode(Mode mode)
{
    const bool was = isCounting();
    m_mode = mode;
    update(was);
}

void Timer::setPeriod(int ms) { m_period = ms < 0 ? 0 : ms; }

void Timer::setEnabled(bool enabled)
{
    const bool was = isCounting();
    m_enabled = enabled;
    update(was);
}

void Timer::reset()
{
    if (isCounting())
        start();
}

void Timer::update(bool wasCounting)
{
    if (!isCounting())
        m_timer.stop();
    else if (!wasCounting)
        start();
}

void Timer::start() { m_timer.start(scaledMs(m_period, m_clock)); }

void Timer::fire()
{
    if (!isCounting())
        return;
    // Settled before action() goes out, so a slot that sets Single again starts a new countdown.
    if (m_mode == Single)
        m_mode = Off;
    else
        start();
    emit action();
}

} // namespace platform
