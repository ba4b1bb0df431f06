#include "platform/NamedMutex.h"
#include "platform/Testing.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {
QString& mutexDirectory()
{
    static QString dir = QStringLiteral("/tmp");
    return dir;
}
} // namespace

void testing::setMutexDirectory(const QString& dir) { mutexDirectory() = dir; }

NamedMutex::NamedMutex(const QString& name) : m_name(name) {}

NamedMutex::~NamedMutex() { leave(); }

bool NamedMutex::tryEnter()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(mutexDirectory() + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    // O_NOFOLLOW: a planted link must not make us create or lock another file.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); // another user's lock file
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void NamedMutex::leave()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
