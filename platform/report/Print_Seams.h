// The printing part of the one stand-in (platform/ui/Stand_In.h): the
// default printer, the answer of the printer set-up dialog and where a print
// job goes. The test build's part is in library brevalto_report_faults
// (platform/report/testing/Print_Faults.h); without a part the program asks
// the system, shows the dialog (unless the stand-in's ui part answers it as
// a dialog of the system's, as a test's does) and prints to the printer.
#pragma once

#include "platform/report/report.h"
#include "platform/ui/Stand_In.h"

#include <QString>

#include <optional>

namespace seam {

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
};

} // namespace seam
