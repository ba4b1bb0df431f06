#pragma once

#include <QString>

namespace platform {

// A system-wide named mutex. The kernel drops the lock when the process
// ends, also by a crash, so a dead copy never blocks the next start.
class NamedMutex
{
public:
    // Why the last try did not enter.
    enum class Failure {
        None,          // entered, or not tried yet
        HeldElsewhere, // a live process holds it
        Unusable,      // the lock file could not be opened or locked; see reason()
    };

    explicit NamedMutex(const QString& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Non-blocking: true when this process now holds the mutex.
    bool tryEnter();
    void leave();

    Failure failure() const { return m_failure; }
    // What went wrong with the lock file, as the system words it; empty unless Unusable.
    QString reason() const { return m_reason; }
    // The lock file that stands for the mutex.
    QString path() const;

private:
    QString m_name;
    int m_fd = -1;
    Failure m_failure = Failure::None;
    QString m_reason;
};

} // namespace platform
