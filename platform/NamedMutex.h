#pragma once

#include <QString>

namespace platform {

// A system-wide named mutex. The kernel drops the lock when the process
// ends, also by a crash, so a dead copy never blocks the next start.
class NamedMutex
{
public:
    explicit NamedMutex(const QString& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Non-blocking: true when this process now holds the mutex.
    bool tryEnter();
    void leave();

private:
    QString m_name;
    int m_fd = -1;
};

} // namespace platform
