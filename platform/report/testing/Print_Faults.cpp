// Linked into a test, this puts the printing part into the test build's
// stand-in (platform/ui/testing/Test_Stand_In.h).
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/Print_Seams.h"
#include "platform/report/model.h"
#include "platform/ui/testing/Test_Stand_In.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

// Required by every program that links the library, so that linking it puts
// these definitions in place (brevalto_faults_library).
extern "C" const char brevalto_report_faults_linked = 1;

namespace {

// What the setters at the end store and TestPrintSide reads at each call. It lasts as long as the
// process, so a setting made by one test holds in the next until it is set again.
struct TestState {
    bool fixedPrinter = false;
    std::optional<report::PrinterSettings> printer;
    QString printFolder;
    QStringList printed;
    std::function<bool(report::PrinterSettings&)> setupHandler;
    int setupCount = 0;
    std::optional<report::testing::RowSizes> rowSizes;
    qint64 largestWrite = 0;
};

// Built at the first call, so it is ready even for code that runs while other statics are still
// being set up.
TestState& state() {
    static TestState s;
    return s;
}

class TestPrintSide final : public seam::PrintSide {
public:
    bool fixedDefaultPrinter(std::optional<report::PrinterSettings>& printer) override {
        // The flag is kept apart from the printer because an empty printer is an answer too: none
        // is installed.
        if (!state().fixedPrinter)
            return false;
        printer = state().printer;
        return true;
    }

    std::optional<bool> printerSetupAnswer(report::PrinterSettings& chosen) override {
        if (!state().setupHandler)
            return std::nullopt;
        // Counted before the handler runs, so a handler that asks printerSetupCount() finds its
        // own call included. Without a handler nothing is counted.
        ++state().setupCount;
        return state().setupHandler(chosen);
    }

    std::optional<bool> printJob(report::Report& report, const QString& printer) override {
        if (!state().printFolder.isEmpty()) {
            const QString file =
                QDir(state().printFolder)
                    .filePath(QStringLiteral("print-%1.pdf").arg(state().printed.size() + 1));
            // The name is listed after the PDF is written: if writePdf throws, the list stays as
            // it was and the next job takes the same number. With two files listed, the next is
            // print-3.pdf.
            report::writePdf(report, file);
            state().printed << file;
            return true;
        }
        // A test's job never reaches a real queue of the machine it runs on.
        if (!printer.isEmpty() && printer != report::PdfFilePrinterName)
            throw report::ReportError(report::rerr::PrintFailed,
                                      QStringLiteral("A test printed to %1 with no print folder "
                                                     "set (report::testing::setPrintFolder)")
                                          .arg(printer));
        return std::nullopt;
    }

    std::optional<seam::RowKeeping> rowKeeping() override {
        if (!state().rowSizes)
            return std::nullopt;
        // Filled by position, so the order must follow the fields of seam::RowKeeping. The limit
        // is not passed on; temporaryWriteError applies it.
        return seam::RowKeeping{state().rowSizes->blockRows, state().rowSizes->kept,
                                state().rowSizes->folder, state().rowSizes->namedFiles,
                                state().rowSizes->heldBytes};
    }

    std::optional<int> temporaryWriteError(qint64 end) override {
        // Noted before the limit is checked, so a refused write counts too: with a limit of 100,
        // an end of 120 is recorded and gives ENOSPC, while an end of 100 still fits.
        state().largestWrite = std::max(state().largestWrite, end);
        const qint64 limit = state().rowSizes ? state().rowSizes->limit : -1;
        if (limit >= 0 && end > limit)
            return ENOSPC;
        return std::nullopt;
    }
};

// Put into the stand-in as the test starts: linking the library (its
// anchor) is enough.
[[maybe_unused]] const bool installed = [] {
    static TestPrintSide side;
    ui::testing::testStandIn().printing = &side;
    return true;
}();

} // namespace

namespace report::testing {

void setDefaultPrinter(std::optional<PrinterSettings> printer) {
    state().fixedPrinter = true;
    state().printer = std::move(printer);
}

void resetDefaultPrinter() {
    state().fixedPrinter = false;
    state().printer.reset();
}

void setPrintFolder(const QString& folder) {
    state().printFolder = folder;
    // Numbering follows this list, so it starts again at print-1.pdf; files already in the folder
    // stay there.
    state().printed.clear();
}

QStringList printedFiles() {
    return state().printed;
}

void setPrinterSetupHandler(std::function<bool(PrinterSettings&)> handler) {
    state().setupHandler = std::move(handler);
    state().setupCount = 0;
}

int printerSetupCount() {
    return state().setupCount;
}

void setRowSizes(std::optional<RowSizes> sizes) {
    state().rowSizes = std::move(sizes);
    state().largestWrite = 0;
}

qint64 largestTemporaryFile() {
    return state().largestWrite;
}

} // namespace report::testing
