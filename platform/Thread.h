#pragma once

#include "platform/TimeScale.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace platform {

class Thread;
void sleep(int ms);
void giveWay();
namespace detail {
class Suspension;
}

// A cooperative thread: a stackful fiber that runs on the GUI thread and is
// resumed only from the Qt event loop. It gives way where its body sleeps,
// waits or calls giveWay(); between those points nothing else runs, so the
// code it shares with event handlers needs no locks.
class Thread : public QObject
{
    Q_OBJECT
public:
    explicit Thread(QObject* parent = nullptr);
    ~Thread() override;

    // The body that runs on the thread when it is started (the Run handler).
    void setBody(std::function<void()> body) { m_body = std::move(body); }

    // Starts the body at once; it runs until its first point of giving way.
    // Refused (false) while the thread is already running.
    bool run();
    // Unwinds the body (destructors run) and cancels its pending wake-ups.
    // Does nothing when the thread is not running.
    void kill();
    bool isRunning() const { return m_running; }

    // The thread whose body is running now, or nullptr on the main context.
    static Thread* current();

signals:
    void finished();

private:
    friend void sleep(int);
    friend void giveWay();
    friend class detail::Suspension;
    struct Fiber;

    void resume();
    void resumeSoon(int ms);
    void suspend();

    std::function<void()> m_body;
    std::unique_ptr<Fiber> m_fiber;
    QTimer m_wake;
    bool m_running = false;
    bool m_killed = false;
};

// Suspends the running thread for at least ms (scaled) milliseconds. On the
// main context, where nothing may block the event loop, it blocks briefly.
void sleep(int ms);
// Lets the event loop and the other threads run once; a no-op on the main
// context, so shared code may call it anywhere.
void giveWay();

// Runs f on the main context and returns when it is done. From a thread the
// call suspends it meanwhile, so a modal box's event loop never runs on a
// fiber's stack; on the main context f runs at once. f runs from a copy and
// is skipped when the thread is killed before its turn; whatever it writes
// must outlive a kill of the caller (hold results in a shared_ptr).
void runOnMain(std::function<void()> f);

// Waits for a Qt signal of sender, at most timeoutMs (scaled by clock's
// scale); true when the signal came. Only a thread can wait; on the main
// context it returns false.
template <typename Signal>
bool waitForSignal(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal, int timeoutMs,
                   Clock clock = Clock::Program);

namespace detail {
struct WakeState
{
    Thread* thread = nullptr;
    bool woken = false;
    bool waiting = false;
};

// One suspension of the current thread until wake() or a time-out. The
// token may outlive it: a late wake() then does nothing.
class Suspension
{
public:
    Suspension();
    ~Suspension();
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;

    bool active() const { return m_state->thread != nullptr; }
    std::shared_ptr<WakeState> token() const { return m_state; }
    static void wake(const std::shared_ptr<WakeState>& token);
    // True when woken, false when timeoutMs (scaled by clock's scale;
    // negative: none) passed.
    bool wait(int timeoutMs, Clock clock = Clock::Program);

private:
    std::shared_ptr<WakeState> m_state;
};
} // namespace detail

// One-shot wake-up: one side raises it, another waits. A raise that comes
// before the wait is kept; the wait consumes it.
class WakeSignal
{
public:
    void clear() { m_raised = false; }
    void raise();
    // Returns at once when raised, else when raised; clears it either way.
    // On the main context it only consumes a raise that is already there.
    bool wait();
    bool isRaised() const { return m_raised; }

private:
    bool m_raised = false;
    std::shared_ptr<detail::WakeState> m_waiter;
};


template <typename Signal>
bool waitForSignal(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal, int timeoutMs,
                   Clock clock)
{
    detail::Suspension s;
    if (!s.active())
        return false;
    QObject context; // its end disconnects, also when the thread is killed
    QObject::connect(sender, signal, &context, [token = s.token()] { detail::Suspension::wake(token); });
    return s.wait(timeoutMs, clock);
}

} // namespace platform
