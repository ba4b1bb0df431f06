#include "platform/Thread.h"
#include "platform/TimeScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <exception>

namespace ctx = boost::context;

#if defined(BOOST_USE_UCONTEXT)
// Debian's Boost.Context is built for fcontext and lacks this one function of
// the ucontext backend: the record of the context each OS thread started on.
namespace boost::context::detail {
fiber_activation_record*& fiber_activation_record::current() noexcept
{
    thread_local fiber_activation_record main_record;
    thread_local fiber_activation_record* current_record = &main_record;
    return current_record;
}
} // namespace boost::context::detail
#endif

namespace platform {

namespace {
Thread* g_current = nullptr;
// Thrown inside a killed thread to unwind its stack.
struct Killed
{
};
constexpr std::size_t kStackSize = 1024 * 1024;

// Rounds up so that a wake-up is not set before its deadline: 1,500,000 ns gives 2 ms, not 1.
int msCeil(qint64 ns) { return static_cast<int>((ns + 999999) / 1000000); }
} // namespace

struct Thread::Fiber
{
    ctx::fiber self;   // the thread's context while it is suspended
    ctx::fiber caller; // where to go back to while it runs
};

Thread::Thread(QObject* parent) : QObject(parent)
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &Thread::resume);
}

Thread::~Thread()
{
    // A thread cannot unwind itself from inside a destructor.
    if (g_current == this)
        qFatal("a cooperative thread destroyed its own Thread object");
    kill();
}

Thread* Thread::current() { return g_current; }

bool Thread::run()
{
    if (m_running)
        return false;
    m_running = true;
    m_killed = false;
    m_fiber = std::make_unique<Fiber>();
    // The stack has a guard page, so overrunning it faults instead of overwriting other memory.
    m_fiber->self = ctx::fiber(std::allocator_arg, ctx::protected_fixedsize_stack(kStackSize),
                               [this](ctx::fiber&& caller) {
                                   m_fiber->caller = std::move(caller);
                                   try {
                                       if (m_body)
                                           m_body();
                                   } catch (const Killed&) {
                                   }
                                   // Cleared before the last switch back: this is how resume()
                                   // tells an ended body from a suspended one.
                                   m_running = false;
                                   return std::move(m_fiber->caller);
                               });
    resume();
    return true;
}

void Thread::kill()
{
    if (!m_running)
        return;
    m_wake.stop();
    m_killed = true;
    // A body killing itself is on its own stack already, so the throw unwinds it directly.
    if (g_current == this)
        throw Killed{};
    resume(); // lets the body unwind to its end
}

void Thread::resume()
{
    // self is empty while the fiber is entered, even if it has since resumed another thread; it
    // must not be entered twice.
    if (!m_running || !m_fiber || !m_fiber->self || g_current == this)
        return;
    // Not null when one thread's body starts or kills another; that body becomes current again
    // afterwards.
    Thread* previous = g_current;
    g_current = this;
    ctx::fiber f = std::move(m_fiber->self);
    // Returns when the body suspends or ends. Each switch uses up the old context, so the new one
    // is stored for the next resume().
    f = std::move(f).resume();
    g_current = previous;
    if (m_running) {
        m_fiber->self = std::move(f);
        return;
    }
    m_wake.stop();
    // Control has left the stack, so it can be freed. finished() comes last, when a slot can
    // already call run() again.
    m_fiber.reset();
    emit finished();
}

void Thread::resumeSoon(int ms) { m_wake.start(ms); }

void Thread::suspend()
{
    if (m_killed) {
        // Destructors that sleep or give way while a kill unwinds return at once.
        if (std::uncaught_exceptions() > 0)
            return;
        throw Killed{};
    }
    m_fiber->caller = std::move(m_fiber->caller).resume();
    // A kill made during the suspension surfaces here, except while the body is unwinding, where
    // an exception escaping a destructor would end the process.
    if (m_killed && std::uncaught_exceptions() == 0)
        throw Killed{};
}

void sleep(int ms)
{
    Thread* t = g_current;
    const qint64 wantNs = qint64(scaledMs(ms)) * 1000000;
    if (!t) {
        QThread::usleep(static_cast<unsigned long>(wantNs / 1000));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Wake-ups that come early (a stale resume) go back to sleep.
    do {
        // Only the remainder is armed: woken after 100 ms of 250, it sleeps another 150.
        t->resumeSoon(msCeil(qMax<qint64>(0, wantNs - clock.nsecsElapsed())));
        t->suspend();
    } while (clock.nsecsElapsed() < wantNs);
}

void giveWay()
{
    if (Thread* t = g_current) {
        t->resumeSoon(0);
        t->suspend();
    }
}

void runOnMain(std::function<void()> f)
{
    detail::Suspension s;
    if (!s.active()) {
        f();
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [f = std::move(f), token = s.token()] {
        if (!token->waiting)
            return; // the caller was killed before its turn
        f();
        // f may itself have killed the caller; its token then names no thread and nobody is
        // resumed.
        detail::Suspension::wake(token);
    });
    s.wait(-1);
}

namespace detail {

Suspension::Suspension() : m_state(std::make_shared<WakeState>()) { m_state->thread = Thread::current(); }

Suspension::~Suspension()
{
    // Tokens held elsewhere share this state, so clearing it keeps a late wake() from reaching the
    // thread.
    m_state->waiting = false;
    m_state->thread = nullptr;
}

void Suspension::wake(const std::shared_ptr<WakeState>& token)
{
    if (!token || token->woken)
        return;
    // Recorded even before wait() begins, which then returns true without suspending.
    token->woken = true;
    if (token->waiting && token->thread)
        token->thread->resumeSoon(0);
}

bool Suspension::wait(int timeoutMs, Clock clock)
{
    Thread* t = m_state->thread;
    if (!t)
        return m_state->woken;
    const qint64 limitNs = timeoutMs < 0 ? -1 : qint64(scaledMs(timeoutMs, clock)) * 1000000;
    QElapsedTimer elapsed;
    elapsed.start();
    m_state->waiting = true;
    while (!m_state->woken) {
        if (limitNs >= 0) {
            const qint64 left = limitNs - elapsed.nsecsElapsed();
            if (left <= 0)
                break;
            t->resumeSoon(msCeil(left));
        }
        t->suspend();
    }
    m_state->waiting = false;
    return m_state->woken;
}

} // namespace detail

void WakeSignal::raise()
{
    m_raised = true;
    if (m_waiter)
        detail::Suspension::wake(m_waiter);
}

bool WakeSignal::wait()
{
    if (m_raised) {
        m_raised = false;
        return true;
    }
    detail::Suspension s;
    if (!s.active())
        return false;
    m_waiter = s.token();
    // Drops the token also when a kill throws out of the wait; a later raise() is then simply kept
    // for the next wait().
    struct Forget
    {
        std::shared_ptr<detail::WakeState>& waiter;
        ~Forget() { waiter.reset(); }
    } forget{m_waiter};
    s.wait(-1);
    m_raised = false;
    return true;
}

} // namespace platform
