#include "platform/ui/savefile.h"

#include "platform/ui/UI_Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

namespace {

int numberFor(int systemError) {
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return rterr::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return rterr::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return rterr::PathNotFound;
    default:
        return rterr::PathFileAccessError;
    }
}

[[noreturn]] void fail(int systemError, const QString& path) {
    throw FileWriteError(numberFor(systemError), path, writeFailureReason(systemError, path));
}

// Writes all of bytes to fd, going on after a partial write or a signal.
int writeAll(int fd, QByteArrayView bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC; // no room and no error given: a full device
        p += n;
        left -= n;
    }
    return 0;
}

// A target's temporary files are named ".<name>.<8 hex digits>.tmp" beside
// it. Its writer holds a lock on the file for as long as it writes: the
// system lets the lock go however the writer ends (a kill -9 included), so a
// temporary file nobody holds is one its writer left behind.
QByteArray temporaryPrefix(const QFileInfo& target) {
    return QFile::encodeName(QStringLiteral(".") + target.fileName() + QStringLiteral("."));
}

bool isTemporaryName(const char* name, const QByteArray& prefix) {
    const std::size_t length = std::strlen(name);
    const std::size_t prefixLength = std::size_t(prefix.size());
    if (length != prefixLength + 12 || std::strncmp(name, prefix.constData(), prefixLength) != 0 ||
        std::strcmp(name + prefixLength + 8, ".tmp") != 0)
        return false;
    for (std::size_t i = prefixLength; i < prefixLength + 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of target that no writer holds: those of a
// writer that ended before it finished. A file another writer holds, in
// this process or another, stays; so does anything that is no plain file.
void removeAbandonedTemporaries(const QFileInfo& target) {
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray prefix = temporaryPrefix(target);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        const int fd =
            ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat named = {};
        // Removed while the lock is held, and only the file locked: a writer
        // that made its file under that name just now checks, once it holds
        // its lock, that the name is still its file.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            sameFile(held, named))
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

// Opens a new file beside target under a name no other file has, and holds
// its lock; -1 with errno when the folder cannot take one.
int openTemporary(const QString& target, QByteArray& name) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name =
            QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                              QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(),
                                                            8, 16, QLatin1Char('0')));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fd;
        }
        // Another saver of the target may have taken the new file for one
        // left behind before its lock was held: it is then removed, or about
        // to be, and another name is taken. A file system without locks
        // lets nobody take the file for one left behind either.
        struct stat held = {};
        struct stat named = {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((locked || errno != EWOULDBLOCK) && ::fstat(fd, &held) == 0 &&
            ::lstat(name.constData(), &named) == 0 && sameFile(held, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

} // namespace

FileWriteError::FileWriteError(int number, const QString& path, const QString& reason)
    : RuntimeError(number, QStringLiteral("%1 cannot be written: %2").arg(path, reason)),
      path_(path), reason_(reason) {}

QString writeFailureReason(int systemError, const QString& path) {
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    switch (systemError) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk is full (your share of it is used up)");
    case EACCES:
    case EPERM:
        return QStringLiteral("there is no permission to write in the folder %1").arg(folder);
    case EROFS:
        return QStringLiteral("the disk holding the folder %1 is read-only").arg(folder);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    case EISDIR:
        return QStringLiteral("it is a folder");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    case EFBIG:
        return QStringLiteral("the file is larger than the system lets a file be");
    case EIO:
        return QStringLiteral("the disk reported an input/output error");
    default:
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
}

namespace {
// A piece large enough that its system call costs nothing beside it, small
// enough to be nothing beside what the maker of a long file holds.
constexpr qsizetype PieceBytes = qsizetype(1) << 18;
} // namespace

FileSaver::FileSaver(const QString& path) : path_(path) {
    if (path.trimmed().isEmpty())
        fail(ENOENT, path);
    QFileInfo info(path);
    if (info.isSymLink())
        info = QFileInfo(info.symLinkTarget());
    target_ = info.absoluteFilePath();
    if (info.isDir())
        fail(EISDIR, path);
    if (!QFileInfo(info.absolutePath()).isDir())
        fail(ENOENT, path);
    removeAbandonedTemporaries(info);
    fd_ = openTemporary(target_, temporary_);
    if (fd_ < 0)
        fail(errno, path);
    // The new file takes the permissions of the one it replaces.
    struct stat old {};
    if (::stat(QFile::encodeName(target_).constData(), &old) == 0)
        ::fchmod(fd_, old.st_mode & 07777);
}

// The temporary file goes while its lock is held: once let go, the name
// could be another saver's new file.
FileSaver::~FileSaver() {
    if (fd_ >= 0) {
        ::unlink(temporary_.constData());
        ::close(fd_);
    }
}

void FileSaver::abandon(int systemError) {
    if (fd_ >= 0) {
        ::unlink(temporary_.constData());
        ::close(fd_);
        fd_ = -1;
    }
    fail(systemError, path_);
}

void FileSaver::write(QByteArrayView bytes) {
    if (fd_ < 0)
        fail(EBADF, path_);
    pending_.append(bytes);
    if (pending_.size() >= PieceBytes)
        flush();
}

void FileSaver::flush() {
    if (pending_.isEmpty() && !first_)
        return;
    seam::UiSide* standIn = seam::uiSide();
    const std::optional<int> written =
        standIn ? standIn->writeInstead(QByteArrayView(pending_), first_) : std::nullopt;
    first_ = false;
    const int error = written ? *written : writeAll(fd_, pending_);
    if (error != 0)
        abandon(error);
    written_ += pending_.size();
    pending_.clear();
}

void FileSaver::finish() {
    if (fd_ < 0)
        fail(EBADF, path_);
    flush();
    // A disk that fills while the data is flushed says so here, not at the
    // write.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        abandon(errno);
    const int fd = fd_;
    fd_ = -1;
    // The lock stays held through a second descriptor of the same open file
    // until the file has its place: closing the first still reports what
    // the close of a file reports (a network disk's last write).
    const int lockHolder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto letGo = [&] {
        if (lockHolder >= 0)
            ::close(lockHolder);
    };
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary_.constData());
        letGo();
        fail(error, path_);
    }
    if (::rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary_.constData());
        letGo();
        fail(error, path_);
    }
    letGo();
}

void saveWholeFile(const QString& path, const QByteArray& bytes) {
    FileSaver saver(path);
    saver.write(bytes);
    saver.finish();
}

} // namespace ui
