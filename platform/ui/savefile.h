// The one way a file for the user is written: under a temporary name beside
// the target, every write checked, flushed to the disk, and renamed over the
// target only when whole. A failure leaves the earlier file as it was and
// says why in words the user can act on. A long file is written as it is
// made (FileSaver), so that it never needs to be held whole in memory.
#pragma once

#include "platform/ui/runtimeerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace ui {

// A file that could not be written. description() is "<path> cannot be
// written: <reason>"; reason() alone is, for example, "the disk is full".
class FileWriteError : public RuntimeError {
public:
    FileWriteError(int number, const QString& path, const QString& reason);
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

private:
    QString path_, reason_;
};

// A file written piece by piece into its temporary file, which takes the
// target's place at finish(). Until then the target stays as it was; a saver
// let go unfinished (a failure, or an exception of the maker of the bytes)
// removes its temporary file. Every function throws FileWriteError, after
// which the saver is finished with.
class FileSaver {
public:
    explicit FileSaver(const QString& path);
    ~FileSaver();
    FileSaver(const FileSaver&) = delete;
    FileSaver& operator=(const FileSaver&) = delete;

    // The next bytes of the file, gathered and written a large piece at a
    // time.
    void write(QByteArrayView bytes);
    // The bytes written so far, those still gathered included.
    qint64 size() const { return written_ + qint64(pending_.size()); }
    // Writes what is gathered, flushes the file to the disk and puts it in
    // the target's place. `lastCheck`, when given, is called once the file
    // is whole on the disk, right before it takes that place: what it throws
    // leaves the target as it was and no temporary file (a run told to stop
    // while the file was flushed, which may take long on a busy disk).
    void finish(const std::function<void()>& lastCheck = {});

private:
    void flush();
    [[noreturn]] void abandon(int systemError);

    QString path_, target_;
    QByteArray temporary_;
    int fd_ = -1;
    QByteArray pending_;
    qint64 written_ = 0;
    bool first_ = true; // no piece handed over yet
};

// Writes bytes as the whole new content of path; throws FileWriteError.
// The file keeps the permissions of the file it replaces (a new one gets the
// usual ones); a link is followed and the file it names replaced.
void saveWholeFile(const QString& path, const QByteArray& bytes);

// A folder of this program's own, made in `parent`, for the files a library
// writes under names of its own before they go to the user's file (a
// workbook is built so); it is removed with the files in it when let go.
// Its name, "<stem><8 hex digits>.<machine>.<process>", and the lock it
// holds while it lives tell a folder a killed program left behind from a
// live one, by the rule of a saved file's temporary files
// (removeAbandonedWorkFolders).
class WorkFolder {
public:
    WorkFolder(const QString& parent, const QString& stem);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isValid() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    // Why the folder could not be made in `parent`: "the disk is full", ...
    QString errorString(const QString& parent) const;

private:
    QString path_;
    int fd_ = -1;
    int error_ = 0;
};

// Removes the work folders of `stem` in `parent` that their programs left
// behind, with the files in them: as a saved file's temporary file is, when
// nobody holds its lock and either its program was one of this machine's
// and has ended or nothing was written in it for a day. A folder of the
// earlier form, "<stem>" and six letters or digits, goes by its age alone;
// one that holds a folder of its own stays.
void removeAbandonedWorkFolders(const QString& parent, const QString& stem);

// The reason a system error number gives for writing path: the disk is
// full, no permission, the folder is missing, and so on.
QString writeFailureReason(int systemError, const QString& path);

} // namespace ui
