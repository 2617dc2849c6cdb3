// The report engine's part of the one stand-in (platform/ui/Stand_In.h):
// the default printer, the answer of the printer set-up dialog, where a
// print job goes, and how a report keeps the rows it read. The test build's
// part is in library brevalto_report_faults
// (platform/report/testing/Print_Faults.h); without a part the program asks
// the system, shows the dialog (unless the stand-in's ui part answers it as
// a dialog of the system's, as a test's does), prints to the printer and
// keeps rows as it does itself.
#pragma once

#include "platform/report/report.h"
#include "platform/ui/Stand_In.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace seam {

// How a report keeps the rows it reads (report::SavedData): the rows a
// block, the blocks kept at hand, and the folder of the report's temporary
// files, the one the blocks go to and the one its pages laid out once go to
// ("" the system's temporary folder). A test makes them small to reach the
// file with a few rows.
// heldBytes: the packed blocks of rows kept in memory while they take no
// more than this, before any goes to the file.
// namedFiles: the report's temporary files are made as on a file system
// without files that have no name (which refuses O_TMPFILE): under a name,
// removed as soon as the file is open.
struct RowKeeping {
    std::size_t blockRows = 1024;
    std::size_t kept = 4;
    QString folder;
    bool namedFiles = false;
    std::size_t heldBytes = 1024 * 1024;
};

class PrintSide {
public:
    virtual ~PrintSide() = default;

    // True when the default printer is fixed rather than asked of the
    // system; printer is then the fixed one (nullopt: no printer installed).
    virtual bool fixedDefaultPrinter(std::optional<report::PrinterSettings>& printer) = 0;
    // The answer of the printer set-up dialog given without showing it
    // (false: cancelled; chosen may be changed); nullopt: not answered here.
    virtual std::optional<bool> printerSetupAnswer(report::PrinterSettings& chosen) = 0;
    // The report's job for the printer taken by the stand-in (true: printed,
    // false: nothing to print to); nullopt: the job goes to the printer.
    virtual std::optional<bool> printJob(report::Report& report, const QString& printer) = 0;

    // How rows read from now on are kept; nullopt: as the program keeps them.
    virtual std::optional<RowKeeping> rowKeeping() = 0;
    // A write to one of a report's temporary files (the rows' or the
    // pages') that would make it `end` bytes long: the system error the
    // stand-in gives it instead (ENOSPC for a full disk); nullopt: it is
    // written.
    virtual std::optional<int> temporaryWriteError(qint64 end) = 0;
};

} // namespace seam
