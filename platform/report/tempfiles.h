// A report's temporary files: the rows it keeps once they are many
// (SavedData) and the pages it lays out once to count them
// (layout::PageSpool). One routine makes both, in one folder, so that a
// folder or a disk that cannot take them fails both alike.
#pragma once

#include <QString>

#include <optional>

namespace report {

// The folder of a report's temporary files: the stand-in's
// (seam::RowKeeping::folder), else the system's (ui::temporaryFolder: the
// folder TMPDIR names, or /tmp where it names none).
QString temporaryFilesFolder();

// A new file with no name in `folder`, open to read and write: the system
// takes it back however the program ends. Where the file system has no
// files without a name (or the stand-in says so, seam::RowKeeping), it is
// made under a name that is removed as soon as it is open. Its descriptor,
// or -1 with errno set.
int openTemporaryFile(const QString& folder);

// The system error the stand-in gives a write that would make a report's
// temporary file `end` bytes long (ENOSPC for a full disk); nullopt: the
// write goes ahead.
std::optional<int> temporaryWriteError(qint64 end);

} // namespace report
