// Printers: the system's default printer and its paper, the printer set-up
// dialog (Qt's print dialog), printing through the system's print service,
// and PDF output.
#include "platform/db/engine.h"
#include "platform/report/Print_Seams.h"
#include "platform/report/model.h"
#include "platform/report/pdfwriter.h"
#include "platform/ui/UI_Seams.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {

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

// Qt's PDF engine (which prints too) compresses each page through two
// buffers of 10 MB, taken and freed again for every page. Under the engine's
// usual bound on freed memory kept, every page took those buffers' pages from
// the system anew: two thirds of the time a short report took to paint.
// While pages are painted the freed buffers are kept.
constexpr int PageBufferBytes = 64 * 1024 * 1024;

void paintAll(Report& report, QPagedPaintDevice& device, double dpi) {
    const db::FreedMemoryKept kept(PageBufferBytes);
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

namespace {

// The printer set-up dialog's answer from the stand-in: its printing part,
// else its ui part's answer to a dialog of the system's; nullopt: the dialog
// is shown.
std::optional<bool> standInSetupAnswer(PrinterSettings& chosen) {
    std::optional<bool> answer;
    if (seam::PrintSide* side = seam::printSide())
        answer = side->printerSetupAnswer(chosen);
    if (seam::UiSide* side = seam::uiSide(); !answer && side)
        answer = side->answerSystemDialog(QStringLiteral("Printer Setup"));
    return answer;
}

// Stands in for a printer on a machine that has none: what it prints is
// written to a PDF file, on the paper the report asks for.
PrinterSettings pdfFilePrinter() {
    return PrinterSettings{PdfFilePrinterName, paper::A4, orientation::Portrait, {}};
}

} // namespace

bool PrinterSettings::isPdfFile() const {
    return name == PdfFilePrinterName;
}

PrinterSettings defaultPrinter() {
    std::optional<PrinterSettings> fixed;
    if (seam::PrintSide* side = seam::printSide(); side && side->fixedDefaultPrinter(fixed))
        return fixed ? *fixed : pdfFilePrinter();
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return pdfFilePrinter();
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
    chosen.name = printerName(); // the report's, else the default printer
    chosen.paperSize = d_->paper;
    chosen.orientation = d_->orient;
    chosen.pdfFile =
        d_->printFile.isEmpty()
            ? QDir(d_->pdfFolder.isEmpty() ? QDir::homePath() : d_->pdfFolder)
                  .filePath(QFileInfo(d_->file).completeBaseName() + QStringLiteral(".pdf"))
            : d_->printFile;
    if (const std::optional<bool> answer = standInSetupAnswer(chosen)) {
        if (!*answer)
            return false;
    } else {
        QPrinter printer(QPrinter::HighResolution);
        if (chosen.isPdfFile()) {
            // The dialog then opens on its "Print to File (PDF)" choice with a
            // file name to keep or change.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(chosen.pdfFile);
        } else if (!chosen.name.isEmpty()) {
            printer.setPrinterName(chosen.name);
        }
        setUpDevice(*this, printer);
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Printer Setup"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            if (printer.outputFileName().isEmpty())
                return false;
            chosen.name = PdfFilePrinterName;
            chosen.pdfFile = printer.outputFileName();
        } else {
            chosen.name = printer.printerName();
            chosen.pdfFile.clear();
        }
        chosen.paperSize = paperCodeOf(printer.pageLayout().pageSize());
        chosen.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                                 ? orientation::Landscape
                                 : orientation::Portrait;
    }
    d_->printer = chosen.name;
    d_->printFile = chosen.isPdfFile() ? chosen.pdfFile : QString();
    if (chosen.paperSize != d_->paper || chosen.orientation != d_->orient) {
        d_->paper = chosen.paperSize;
        d_->orient = chosen.orientation;
        d_->ran = false;
    }
    return true;
}

void Report::setPdfFolder(const QString& folder) {
    d_->pdfFolder = folder;
}

QString Report::printFile() const {
    return printerName() == PdfFilePrinterName ? d_->printFile : QString();
}

bool Report::printOut() {
    run();
    const QString name = printerName();
    if (name == PdfFilePrinterName && !d_->printFile.isEmpty()) {
        // The folder proposed for PDF files is made when first printed to;
        // any other folder is the user's own choice and must be there.
        const QString folder = QFileInfo(d_->printFile).absolutePath();
        if (!d_->pdfFolder.isEmpty() &&
            QDir::cleanPath(folder) == QDir::cleanPath(QDir(d_->pdfFolder).absolutePath()))
            QDir().mkpath(folder);
        writePdf(*this, d_->printFile);
        return true;
    }
    if (seam::PrintSide* side = seam::printSide())
        if (const std::optional<bool> printed = side->printJob(*this, name))
            return *printed;
    // The PDF file printer with no file chosen: nothing to print to.
    if (name == PdfFilePrinterName || name.isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    if (!printer.isValid())
        throw ReportError(
            rerr::PrintFailed,
            QStringLiteral("Report file %1: the printer %2 is not available").arg(d_->file, name));
    printer.setDocName(d_->title.isEmpty() ? d_->file : d_->title);
    printer.setFullPage(true);
    setUpDevice(*this, printer);
    paintAll(*this, printer, printer.resolution());
    return true;
}

QByteArray qtPdfDocument(Report& report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(report.title());
        writer.setCreator(QStringLiteral("Brevalto"));
        setUpDevice(report, writer);
        paintAll(report, writer, 1200);
    }
    return buffer.data();
}

QPageSize pageSizeOf(const PageSetup& ps) {
    const int w = qMin(ps.widthTwips, ps.heightTwips);
    const int h = qMax(ps.widthTwips, ps.heightTwips);
    return QPageSize(QSizeF(w / 1440.0, h / 1440.0), QPageSize::Inch, QString(),
                     QPageSize::FuzzyMatch);
}

void writePdf(Report& report, const QString& path) {
    // Made in memory, then written whole: a half-written file never takes
    // the place of the earlier one.
    QByteArray pdf = pdfDocument(report);
    if (pdf.isEmpty())
        pdf = qtPdfDocument(report);
    saveExport(report, path, pdf);
}

} // namespace report
