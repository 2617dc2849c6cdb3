// Where a test build reaches into printing: the default printer, the answer
// of the printer set-up dialog and where a print job goes. The program's own
// definitions (Print_Seams.cpp) give what ships, and are weak: a test that
// links the report engine's fault library (brevalto_report_faults,
// platform/report/testing/Print_Faults.h) gets that library's instead.
// Nothing of the program can change them.
#pragma once

#include "platform/report/report.h"

#include <QString>

#include <optional>

namespace report::seams {

// True when the default printer is fixed rather than asked of the system;
// printer is then the fixed one (nullopt: no printer is installed).
bool fixedDefaultPrinter(std::optional<PrinterSettings>& printer);

// The answer of the printer set-up dialog given without showing it (false:
// cancelled; chosen may be changed); nullopt: the dialog is shown.
std::optional<bool> printerSetupAnswer(PrinterSettings& chosen);

// The PDF file a print job for the printer is written to instead of the
// printer; empty: the job goes to the printer.
QString printJobFile(const QString& printer);

// The print job was written whole to file.
void printJobWritten(const QString& file);

} // namespace report::seams
