/*
 * Picks the folder of a report's temporary files, opens such a file and asks whether a write is to
 * fail. Each function asks seam::printSide() afresh, so a changed answer counts from the next
 * call; without a side the system's own way holds. The caller owns the descriptor it gets.
 */
#include "platform/report/tempfiles.h"

#include "platform/report/Print_Seams.h"
#include "platform/ui/files.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace report {

QString temporaryFilesFolder() {
    seam::PrintSide* side = seam::printSide();
    const std::optional<seam::RowKeeping> chosen = side ? side->rowKeeping() : std::nullopt;
    return chosen && !chosen->folder.isEmpty() ? chosen->folder : ui::temporaryFolder();
}

int openTemporaryFile(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
#ifdef O_TMPFILE
    seam::PrintSide* side = seam::printSide();
    const std::optional<seam::RowKeeping> chosen = side ? side->rowKeeping() : std::nullopt;
    if (!chosen || !chosen->namedFiles) {
        const int fd = ::open(name.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // Only a file system that has no nameless files goes on to a named one.
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
#endif
    // mkostemp writes the name it made over the X's, so the buffer must be writable, and unlink
    // below has to read this same buffer.
    QByteArray pattern = name + "/brevalto-temporary-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    // Open, the file needs no name.
    if (named >= 0)
        ::unlink(pattern.constData());
    return named;
}

std::optional<int> temporaryWriteError(qint64 end) {
    seam::PrintSide* side = seam::printSide();
    return side ? side->temporaryWriteError(end) : std::nullopt;
}

} // namespace report
