// Printers: the system's default printer and its paper, the printer set-up
// dialog (Qt's print dialog), printing through the system's print service,
// and PDF output.
#include "platform/report/model.h"
#include "platform/ui/responder.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {

struct TestState {
    bool fixedPrinter = false;
    std::optional<PrinterSettings> printer;
    QString printFolder;
    QStringList printed;
    std::function<bool(PrinterSettings&)> setupHandler;
    int setupCount = 0;
};

TestState& state() {
    static TestState s;
    return s;
}

int paperCodeOf(const QPageSize& size) {
    switch (size.id()) {
    case QPageSize::A4:
        return paper::A4;
    case QPageSize::A5:
        return paper::A5;
    case QPageSize::DLE:
        return paper::DL;
    default:
        return 256; // any other paper
    }
}

QPageSize pageSizeOf(const PageSetup& ps) {
    const int w = qMin(ps.widthTwips, ps.heightTwips);
    const int h = qMax(ps.widthTwips, ps.heightTwips);
    return QPageSize(QSizeF(w / 1440.0, h / 1440.0), QPageSize::Inch, QString(),
                     QPageSize::FuzzyMatch);
}

void paintAll(Report& report, QPagedPaintDevice& device, double dpi) {
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(
            rerr::PrintFailed,
            QStringLiteral("Report file %1: the printer cannot be started").arg(report.fileName()));
    const int n = report.pageCount();
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            device.newPage();
        report.paintPage(painter, i, dpi / 1440.0);
    }
    painter.end();
}

void setUpDevice(Report& report, QPagedPaintDevice& device) {
    const PageSetup ps = report.pageSetup();
    device.setPageSize(pageSizeOf(ps));
    device.setPageOrientation(ps.widthTwips > ps.heightTwips ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
}

} // namespace

std::optional<PrinterSettings> defaultPrinter() {
    if (state().fixedPrinter)
        return state().printer;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return std::nullopt;
    PrinterSettings p;
    p.name = info.printerName();
    p.paperSize = paperCodeOf(info.defaultPageSize());
    QPrinter printer(info);
    p.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                        ? orientation::Landscape
                        : orientation::Portrait;
    return p;
}

bool Report::printerSetup(QWidget* parent) {
    PrinterSettings chosen;
    chosen.name = d_->printer;
    chosen.paperSize = d_->paper;
    chosen.orientation = d_->orient;
    if (state().setupHandler) {
        ++state().setupCount;
        if (!state().setupHandler(chosen))
            return false;
    } else if (ui::Responder* r = ui::responder()) {
        // Under test with no answer prepared: counted as an unexpected box
        // and cancelled, never a dialog that waits.
        r->answerBox(QStringLiteral("Printer Setup"), 0, QString());
        return false;
    } else {
        QPrinter printer(QPrinter::HighResolution);
        if (!chosen.name.isEmpty())
            printer.setPrinterName(chosen.name);
        setUpDevice(*this, printer);
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Printer Setup"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen.name = printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF")
                                                                    : printer.printerName();
        chosen.paperSize = paperCodeOf(printer.pageLayout().pageSize());
        chosen.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                                 ? orientation::Landscape
                                 : orientation::Portrait;
    }
    d_->printer = chosen.name;
    if (chosen.paperSize != d_->paper || chosen.orientation != d_->orient) {
        d_->paper = chosen.paperSize;
        d_->orient = chosen.orientation;
        d_->ran = false;
    }
    return true;
}

void Report::printOut() {
    run();
    if (!state().printFolder.isEmpty()) {
        const QString file =
            QDir(state().printFolder)
                .filePath(QStringLiteral("print-%1.pdf").arg(state().printed.size() + 1));
        writePdf(*this, file);
        state().printed << file;
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    const QString name = printerName();
    if (name.isEmpty())
        throw ReportError(rerr::PrintFailed,
                          QStringLiteral("Report file %1: no printer is installed").arg(d_->file));
    printer.setPrinterName(name);
    if (!printer.isValid())
        throw ReportError(
            rerr::PrintFailed,
            QStringLiteral("Report file %1: the printer %2 is not available").arg(d_->file, name));
    printer.setDocName(d_->title.isEmpty() ? d_->file : d_->title);
    printer.setFullPage(true);
    setUpDevice(*this, printer);
    paintAll(*this, printer, printer.resolution());
}

void writePdf(Report& report, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setTitle(report.title());
    writer.setCreator(QStringLiteral("Brevalto"));
    setUpDevice(report, writer);
    paintAll(report, writer, 1200);
}

namespace testing {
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
} // namespace testing

} // namespace report
