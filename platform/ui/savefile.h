// The one way a file for the user is written: under a temporary name beside
// the target, every write checked, flushed to the disk, and renamed over the
// target only when whole. A failure leaves the earlier file as it was and
// says why in words the user can act on.
#pragma once

#include "platform/ui/runtimeerror.h"

#include <QByteArray>
#include <QString>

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

// Writes bytes as the whole new content of path; throws FileWriteError.
// The file keeps the permissions of the file it replaces (a new one gets the
// usual ones); a link is followed and the file it names replaced.
void saveWholeFile(const QString& path, const QByteArray& bytes);

// The reason a system error number gives for writing path: the disk is
// full, no permission, the folder is missing, and so on.
QString writeFailureReason(int systemError, const QString& path);

} // namespace ui
