// The test build's printing part of the stand-in (platform/report/Print_Seams.h),
// in library brevalto_report_faults: a fixed default printer, print jobs
// written as PDF into a folder instead of sent to a queue, and the answer of
// the printer set-up dialog. A test that links the library and prints to a
// printer with no print folder set gets a print error, never a job in a
// real queue. It also keeps a report's rows as a test chooses.
#pragma once

#include "platform/report/report.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace report::testing {

// A fixed default printer (nullopt: none installed); reset: the system's
// again.
void setDefaultPrinter(std::optional<PrinterSettings> printer);
void resetDefaultPrinter();
// Each print job becomes "<folder>/print-<n>.pdf"; empty: none is printed.
void setPrintFolder(const QString& folder);
QStringList printedFiles();
// Answers the set-up dialog: return false to cancel; may change the settings.
void setPrinterSetupHandler(std::function<bool(PrinterSettings&)> handler);
int printerSetupCount();

// How a report keeps the rows it reads from now on: the rows a block, the
// blocks kept at hand, the folder of its temporary files ("" the system's)
// and the bytes each of them (the rows', the pages') has room for before
// the disk is full (-1: as the disk has). Small sizes reach the file with a
// few rows.
struct RowSizes {
    size_t blockRows = 1024;
    size_t kept = 4;
    QString folder;
    qint64 limit = -1;
    // The files made as where the file system has no files without a name.
    bool namedFiles = false;
    // The packed rows held in memory before any goes to the file: none, so
    // that a few rows reach it.
    size_t heldBytes = 0;
};
// nullopt: as the program keeps them.
void setRowSizes(std::optional<RowSizes> sizes);
// The longest a report's temporary file was to be made by a write since the
// sizes were last set (0: none was written).
qint64 largestTemporaryFile();

} // namespace report::testing
