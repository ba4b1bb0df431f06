#include "platform/NamedMutex.h"
#include "platform/Testing.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
QString& mutexDirectory()
{
    static QString dir = QStringLiteral("/tmp");
    return dir;
}

QString errorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}
} // namespace

void testing::setMutexDirectory(const QString& dir) { mutexDirectory() = dir; }

NamedMutex::NamedMutex(const QString& name) : m_name(name) {}

NamedMutex::~NamedMutex() { leave(); }

QString NamedMutex::path() const
{
    return mutexDirectory() + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

bool NamedMutex::tryEnter()
{
    if (m_fd >= 0)
        return true;
    const auto fail = [this](Failure failure, const QString& reason) {
        m_failure = failure;
        m_reason = reason;
        return false;
    };
    const QByteArray file = QFile::encodeName(path());
    // O_NOFOLLOW: a planted link must not make us create or lock another file.
    // O_NONBLOCK: a planted FIFO must not hold start-up in open().
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(file.constData(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0) {
        const int error = errno;
        // Another user's lock file, or a read-only one: flock needs no write access.
        if (error != EACCES && error != EPERM && error != EROFS)
            return fail(Failure::Unusable, errorText(error));
        fd = ::open(file.constData(), O_RDONLY | kFlags);
        if (fd < 0) // no file to read means the create was what failed
            return fail(Failure::Unusable, errorText(errno == ENOENT ? error : errno));
    }
    // Only a plain file is ours to lock; a directory or FIFO was put there.
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(Failure::Unusable, errorText(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Failure::Unusable, QStringLiteral("Not a regular file"));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error == EWOULDBLOCK ? Failure::HeldElsewhere : Failure::Unusable,
                    error == EWOULDBLOCK ? QString() : errorText(error));
    }
    m_fd = fd;
    m_failure = Failure::None;
    m_reason.clear();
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
