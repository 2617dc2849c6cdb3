#include "platform/ui/savefile.h"

#include "platform/ui/UI_Seams.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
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

// A target's temporary files are named
// ".<name>.<8 hex digits>.<machine>.<process>.tmp" beside it: a random
// part, then the machine (8 hex digits) and the process that writes it.
// Its writer also holds a lock on the file for as long as it writes, which
// the system lets go however the writer ends (a kill -9 included). Neither
// alone tells a file left behind from a live one: where two computers share
// a folder, one does not see the other's locks (a network folder mounted
// without them), and a lock may be refused. So a temporary file is removed
// only when nobody is seen to hold its lock and either it was made on this
// machine by a process that has ended, or nothing has been written to it
// for longer than any save takes. Names of an earlier form, without the
// machine and process, are removed by their age alone.
QByteArray temporaryPrefix(const QFileInfo& target) {
    return QFile::encodeName(QStringLiteral(".") + target.fileName() + QStringLiteral("."));
}

// A temporary file untouched this long has no writer: a save writes its
// file a piece at a time as it is made.
constexpr qint64 LeftBehindAfterSeconds = 24 * 60 * 60;

// This machine in temporary names: its system's id and its name, so that
// two computers cloned from one image are still two.
const QByteArray& thisMachine() {
    static const QByteArray machine = [] {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(QSysInfo::machineUniqueId());
        hash.addData(QSysInfo::machineHostName().toUtf8());
        return hash.result().left(4).toHex();
    }();
    return machine;
}

struct TemporaryName {
    bool valid = false;
    QByteArray machine; // empty: a name of the earlier form
    long process = 0;
};

bool allHex(QByteArrayView part, qsizetype length) {
    if (part.size() != length)
        return false;
    for (const char c : part)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The writer a name tells: "<8 hex digits>.<machine>.<process>".
TemporaryName writerOf(QByteArrayView named) {
    const QList<QByteArray> parts = named.toByteArray().split('.');
    if (parts.size() != 3 || !allHex(parts[0], 8) || !allHex(parts[1], 8) || parts[2].isEmpty() ||
        parts[2].size() > 10 || parts[2].startsWith('0'))
        return {};
    for (const char c : parts[2])
        if (c < '0' || c > '9')
            return {};
    return {true, parts[1].toLower(), parts[2].toLong()};
}

TemporaryName temporaryNameOf(const char* name, const QByteArray& prefix) {
    const QByteArrayView whole(name);
    if (whole.size() <= prefix.size() + 4 || !whole.startsWith(prefix) || !whole.endsWith(".tmp"))
        return {};
    const QByteArrayView named = whole.sliced(prefix.size(), whole.size() - prefix.size() - 4);
    if (allHex(named, 8))
        return {true, {}, 0};
    return writerOf(named);
}

// A work folder is named "<stem><8 hex digits>.<machine>.<process>"; one of
// the earlier form, "<stem>" and six letters or digits, tells no writer.
TemporaryName workFolderNameOf(const char* name, const QByteArray& stem) {
    const QByteArrayView whole(name);
    if (!whole.startsWith(stem))
        return {};
    const QByteArrayView named = whole.sliced(stem.size());
    if (named.size() == 6 && std::all_of(named.begin(), named.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        }))
        return {true, {}, 0};
    return writerOf(named);
}

bool processRuns(long process) {
    return process > 0 && (::kill(pid_t(process), 0) == 0 || errno == EPERM);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether what a writer made under `name`, open as fd, was left behind: no
// writer is seen to hold its lock (which this call takes, where it can), and
// either the writer was a process of this machine that has ended, or
// nothing was written to it since `lastWritten` for longer than any writer
// takes. A lock that cannot be taken here at all tells nothing.
bool leftBehind(const TemporaryName& name, int fd, qint64 lastWritten, qint64 now) {
    const bool heldByWriter = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    const bool writerEnded =
        !name.machine.isEmpty() && name.machine == thisMachine() && !processRuns(name.process);
    const bool untouched = now - lastWritten > LeftBehindAfterSeconds;
    return !heldByWriter && (writerEnded || untouched);
}

// Removes the temporary files of target whose writers have ended before
// they finished. A file another writer holds, in this process or another,
// on this machine or another, stays; so does anything that is no plain
// file.
void removeAbandonedTemporaries(const QFileInfo& target) {
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray prefix = temporaryPrefix(target);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (const dirent* entry = ::readdir(dir)) {
        const TemporaryName name = temporaryNameOf(entry->d_name, prefix);
        if (!name.valid)
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        const int fd =
            ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat named = {};
        const bool plain = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode);
        // Removed while the lock is held, and only the file locked: a writer
        // that made its file under that name just now checks, once it holds
        // its lock, that the name is still its file.
        if (plain && leftBehind(name, fd, qint64(held.st_mtime), now) &&
            ::lstat(path.constData(), &named) == 0 && sameFile(held, named))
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
            QFile::encodeName(info.absolutePath()) + '/' + temporaryPrefix(info) +
            QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0') +
            '.' + thisMachine() + '.' + QByteArray::number(qint64(::getpid())) + ".tmp";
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

// Whether the temporary file written through fd is still there under its
// name: another program (or a copy of this one that cannot see its lock)
// may have removed it while it was written.
bool stillNamed(int fd, const QByteArray& name) {
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) != 0 ||
           (::lstat(name.constData(), &named) == 0 && sameFile(held, named));
}

[[noreturn]] void failRemoved(const QString& path, const QByteArray& temporary) {
    throw FileWriteError(rterr::PathFileAccessError, path,
                         QStringLiteral("its temporary file %1 was removed by another program "
                                        "before it was complete")
                             .arg(QDir::toNativeSeparators(QFile::decodeName(temporary))));
}

// Calls `each` with the name of every entry of the folder open as fd but
// "." and "..".
template <typename Each> void eachEntryOf(int fd, Each&& each) {
    const int own = ::dup(fd);
    DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            each(entry->d_name);
    ::closedir(dir);
}

// The files in the folder open as fd removed; a folder within stays, and
// with it the folder.
void emptyFolder(int fd) {
    eachEntryOf(fd, [&](const char* name) { ::unlinkat(fd, name, 0); });
}

// When anything was last written in the folder open as fd: to the folder or
// to a file in it.
qint64 lastWrittenIn(int fd, const struct stat& folder) {
    qint64 last = qint64(folder.st_mtime);
    eachEntryOf(fd, [&](const char* name) {
        struct stat file = {};
        if (::fstatat(fd, name, &file, AT_SYMLINK_NOFOLLOW) == 0)
            last = std::max(last, qint64(file.st_mtime));
    });
    return last;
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

void FileSaver::finish(const std::function<void()>& lastCheck) {
    if (fd_ < 0)
        fail(EBADF, path_);
    flush();
    // A disk that fills while the data is flushed says so here, not at the
    // write.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        abandon(errno);
    if (lastCheck) {
        // What it throws goes on past the saver, whose destructor removes
        // the temporary file.
        lastCheck();
    }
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
    // The name is no longer the file written (it was removed, and perhaps
    // taken by another file): the target stays as it was, and the reason
    // given is that, never a missing folder.
    if (lockHolder >= 0 && !stillNamed(lockHolder, temporary_)) {
        letGo();
        failRemoved(path_, temporary_);
    }
    if (::rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0) {
        const int error = errno;
        const bool removed =
            error == ENOENT && QFileInfo(QFileInfo(target_).absolutePath()).isDir();
        if (!removed)
            ::unlink(temporary_.constData());
        letGo();
        if (removed)
            failRemoved(path_, temporary_);
        fail(error, path_);
    }
    letGo();
}

void saveWholeFile(const QString& path, const QByteArray& bytes) {
    FileSaver saver(path);
    saver.write(bytes);
    saver.finish();
}

WorkFolder::WorkFolder(const QString& parent, const QString& stem) {
    const QByteArray start = QFile::encodeName(parent) + '/' + QFile::encodeName(stem);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            start +
            QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0') +
            '.' + thisMachine() + '.' + QByteArray::number(qint64(::getpid()));
        if (::mkdir(name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            error_ = errno;
            return;
        }
        fd_ = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            ::rmdir(name.constData());
            return;
        }
        // Where no lock can be had, the folder is kept by its process alone.
        ::flock(fd_, LOCK_EX | LOCK_NB);
        path_ = QFile::decodeName(name);
        return;
    }
    error_ = EEXIST;
}

WorkFolder::~WorkFolder() {
    if (fd_ < 0)
        return;
    // Removed while its lock is held: nobody takes it for one left behind.
    emptyFolder(fd_);
    ::rmdir(QFile::encodeName(path_).constData());
    ::close(fd_);
}

QString WorkFolder::errorString(const QString& parent) const {
    return writeFailureReason(error_, parent + QStringLiteral("/-"));
}

void removeAbandonedWorkFolders(const QString& parent, const QString& stem) {
    const QByteArray folder = QFile::encodeName(parent);
    const QByteArray stemName = QFile::encodeName(stem);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (const dirent* entry = ::readdir(dir)) {
        const TemporaryName name = workFolderNameOf(entry->d_name, stemName);
        if (!name.valid)
            continue;
        const int fd =
            ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat named = {};
        // Emptied and removed while the lock is held, and only the folder
        // locked.
        if (::fstat(fd, &held) == 0 && leftBehind(name, fd, lastWrittenIn(fd, held), now) &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(held, named)) {
            emptyFolder(fd);
            ::unlinkat(::dirfd(dir), entry->d_name, AT_REMOVEDIR);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace ui
