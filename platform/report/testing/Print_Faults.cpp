// Linked into a test, these replace the program's definitions of the
// printing seams (platform/report/Print_Seams.cpp).
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/Print_Seams.h"

#include <QDir>

// Required by every program that links the library, so that linking it puts
// these definitions in place (brevalto_faults_library).
extern "C" const char brevalto_report_faults_linked = 1;

namespace {

struct TestState {
    bool fixedPrinter = false;
    std::optional<report::PrinterSettings> printer;
    QString printFolder;
    QStringList printed;
    std::function<bool(report::PrinterSettings&)> setupHandler;
    int setupCount = 0;
};

TestState& state() {
    static TestState s;
    return s;
}

} // namespace

namespace report::seams {

bool fixedDefaultPrinter(std::optional<PrinterSettings>& printer) {
    if (!state().fixedPrinter)
        return false;
    printer = state().printer;
    return true;
}

std::optional<bool> printerSetupAnswer(PrinterSettings& chosen) {
    if (!state().setupHandler)
        return std::nullopt;
    ++state().setupCount;
    return state().setupHandler(chosen);
}

QString printJobFile(const QString& printer) {
    if (!state().printFolder.isEmpty())
        return QDir(state().printFolder)
            .filePath(QStringLiteral("print-%1.pdf").arg(state().printed.size() + 1));
    // A test's job never reaches a real queue of the machine it runs on.
    if (!printer.isEmpty() && printer != PdfFilePrinterName)
        throw ReportError(rerr::PrintFailed,
                          QStringLiteral("A test printed to %1 with no print folder set "
                                         "(report::testing::setPrintFolder)")
                              .arg(printer));
    return QString();
}

void printJobWritten(const QString& file) {
    state().printed << file;
}

} // namespace report::seams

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

} // namespace report::testing
