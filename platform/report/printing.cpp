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

#include <algorithm>
#include <cctype>
#include <cstring>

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
    bool first = true;
    eachPage(report, [&](const Page& page) {
        if (!first)
            device.newPage();
        first = false;
        paintOn(report, painter, page, dpi / 1440.0);
    });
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
    // Qt's dialog refuses a file in a folder that is not there ("is not
    // writable"): the folder proposed for PDF files (a new account has no
    // documents folder yet) is made before a file there is proposed, as
    // printing there would make it.
    if (printerName() == PdfFilePrinterName && !d_->pdfFolder.isEmpty() &&
        (d_->printFile.isEmpty() || QDir::cleanPath(QFileInfo(d_->printFile).absolutePath()) ==
                                        QDir::cleanPath(QDir(d_->pdfFolder).absolutePath())))
        QDir().mkpath(d_->pdfFolder);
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

namespace {

// Arabic letters take shaped glyphs (initial, medial, final, lam-alef), and
// Qt's engine maps each back to the character the font reaches it by: a
// presentation form, so that copied text and searches find other characters
// than the letters written. The map is made to give the letters: a shaped
// form its letter, a ligature its letters in the order a reader, which turns
// a right-to-left line round, takes them as they stand.
bool isShapedForm(uint u) {
    return (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

QByteArray lettersOf(uint u) {
    QString letters = QString(QChar(char16_t(u))).normalized(QString::NormalizationForm_KC);
    if (letters.isEmpty() || letters.size() > 8)
        return {};
    std::reverse(letters.begin(), letters.end());
    QByteArray hex;
    for (QChar c : letters)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// The entries of a text map's "bfrange" and "bfchar" blocks read one by one:
// a code, for a range its last code, then the characters as one string or,
// for a range, a list of strings in brackets. Only the characters are
// rewritten, an entry at a time, so that nothing inside a list is ever read
// as an entry of its own.
class CMapEntries {
public:
    explicit CMapEntries(const QByteArray& text) : text_(text) {}

    // The hex digits of the string at the reading point; false, with the
    // point unmoved, where none stands there.
    bool hexString(QByteArray& digits) {
        skipBlanks();
        if (at_ >= text_.size() || text_[at_] != '<')
            return false;
        const qsizetype close = text_.indexOf('>', at_ + 1);
        if (close < 0)
            return false;
        digits = text_.mid(at_ + 1, close - at_ - 1);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(),
                                             [](char c) { return std::isxdigit(uchar(c)); }))
            return false;
        at_ = close + 1;
        return true;
    }
    bool take(char c) {
        skipBlanks();
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    bool startsWith(const char* word) {
        skipBlanks();
        return text_.mid(at_).startsWith(word);
    }
    qsizetype at() const { return at_; }
    void moveTo(qsizetype at) { at_ = at; }

private:
    void skipBlanks() {
        while (at_ < text_.size() && std::isspace(uchar(text_[at_])))
            ++at_;
    }
    const QByteArray& text_;
    qsizetype at_ = 0;
};

// The string a character maps to: its letters where it is a shaped form.
QByteArray lettersFor(const QByteArray& digits, bool& changed) {
    if (digits.size() != 4)
        return digits;
    const uint u = digits.toUInt(nullptr, 16);
    const QByteArray letters = isShapedForm(u) ? lettersOf(u) : QByteArray();
    if (letters.isEmpty())
        return digits;
    changed = true;
    return letters;
}

// One text map (a ToUnicode CMap) with the letters in place of the shaped
// forms; `changed` tells whether there were any. A map it cannot read is
// given back as it is.
QByteArray mapToLetters(const QByteArray& cmap, bool& changed) {
    QByteArray out;
    qsizetype done = 0;
    bool any = false;
    CMapEntries entries(cmap);
    for (qsizetype begin = cmap.indexOf("begin"); begin >= 0;
         begin = cmap.indexOf("begin", qMax(begin + 1, entries.at()))) {
        const bool ranges = cmap.mid(begin).startsWith("beginbfrange");
        if (!ranges && !cmap.mid(begin).startsWith("beginbfchar"))
            continue;
        const char* end = ranges ? "endbfrange" : "endbfchar";
        entries.moveTo(begin + qsizetype(std::strlen(ranges ? "beginbfrange" : "beginbfchar")));
        out += cmap.mid(done, entries.at() - done);
        while (!entries.startsWith(end)) {
            QByteArray from, to, first;
            if (!entries.hexString(from) || (ranges && !entries.hexString(to)))
                return cmap;
            QByteArray entry = '<' + from + "> ";
            if (ranges)
                entry += '<' + to + "> ";
            if (entries.hexString(first)) {
                const uint a = from.toUInt(nullptr, 16), b = ranges ? to.toUInt(nullptr, 16) : a;
                // A range of codes to consecutive characters becomes a list
                // where it reaches a shaped form.
                bool shaped = false;
                QByteArray list;
                if (ranges && first.size() == 4 && b >= a && b - a <= 255) {
                    const uint u = first.toUInt(nullptr, 16);
                    for (uint k = 0; k <= b - a && u + k <= 0xFFFF; ++k) {
                        const QByteArray one =
                            QByteArray::number(u + k, 16).rightJustified(4, '0').toUpper();
                        list += '<' + lettersFor(one, shaped) + "> ";
                    }
                }
                if (shaped)
                    entry += '[' + list + ']';
                else
                    entry += '<' + lettersFor(first, any) + '>';
                any = any || shaped;
            } else if (ranges && entries.take('[')) {
                entry += '[';
                QByteArray one;
                while (entries.hexString(one))
                    entry += '<' + lettersFor(one, any) + "> ";
                if (!entries.take(']'))
                    return cmap;
                entry += ']';
            } else {
                return cmap;
            }
            out += '\n' + entry;
        }
        out += '\n';
        done = entries.at();
    }
    if (!any)
        return cmap;
    out += cmap.mid(done);
    changed = true;
    return out;
}

// Qt's document with its text maps giving letters; the objects' places in
// the cross-reference table move with what the maps grew by.
QByteArray withLettersForShapedForms(const QByteArray& pdf) {
    struct Edit {
        qsizetype at, length;
        QByteArray bytes;
    };
    std::vector<Edit> edits;
    for (qsizetype at = pdf.indexOf("begincmap"); at >= 0; at = pdf.indexOf("begincmap", at + 1)) {
        const qsizetype stream = pdf.lastIndexOf("stream\n", at);
        const qsizetype lengthKey = pdf.lastIndexOf("/Length ", stream);
        const qsizetype end = pdf.indexOf("endstream", at);
        if (stream < 0 || lengthKey < 0 || end < 0 || pdf.lastIndexOf("endobj", stream) > lengthKey)
            return pdf;
        const qsizetype bodyStart = stream + 7;
        qsizetype bodyEnd = end;
        // Qt ends the body with a line feed that the length leaves out.
        const qsizetype numberStart = lengthKey + 8;
        qsizetype numberEnd = numberStart;
        while (numberEnd < pdf.size() && std::isdigit(uchar(pdf[numberEnd])))
            ++numberEnd;
        const qsizetype length = pdf.mid(numberStart, numberEnd - numberStart).toLongLong();
        if (length <= 0 || bodyStart + length > bodyEnd)
            return pdf;
        bodyEnd = bodyStart + length;
        bool changed = false;
        const QByteArray body = mapToLetters(pdf.mid(bodyStart, length), changed);
        if (!changed)
            continue;
        edits.push_back({numberStart, numberEnd - numberStart, QByteArray::number(body.size())});
        edits.push_back({bodyStart, bodyEnd - bodyStart, body});
        at = end;
    }
    if (edits.empty())
        return pdf;
    const auto moved = [&](qint64 offset) {
        qint64 by = 0;
        for (const Edit& e : edits)
            if (e.at < offset)
                by += e.bytes.size() - e.length;
        return offset + by;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype done = 0;
    for (const Edit& e : edits) {
        out += pdf.mid(done, e.at - done) + e.bytes;
        done = e.at + e.length;
    }
    out += pdf.mid(done);
    // The cross-reference table: "xref", "0 n", then n lines of 20 bytes.
    const qsizetype xref = out.lastIndexOf("\nxref\n");
    const qsizetype startxref = out.lastIndexOf("startxref\n");
    if (xref < 0 || startxref < 0)
        return pdf;
    qsizetype line = out.indexOf('\n', xref + 6) + 1;
    const QList<QByteArray> head = out.mid(xref + 6, line - xref - 7).trimmed().split(' ');
    const int count = head.size() == 2 ? head[1].toInt() : 0;
    for (int n = 0; n < count; ++n, line += 20) {
        if (line + 20 > out.size())
            return pdf;
        if (out[line + 17] != 'n')
            continue;
        const QByteArray offset =
            QByteArray::number(moved(out.mid(line, 10).toLongLong())).rightJustified(10, '0');
        out.replace(line, 10, offset);
    }
    const qsizetype number = startxref + 10;
    qsizetype numberEnd = number;
    while (numberEnd < out.size() && std::isdigit(uchar(out[numberEnd])))
        ++numberEnd;
    out.replace(number, numberEnd - number,
                QByteArray::number(moved(out.mid(number, numberEnd - number).toLongLong())));
    return out;
}

} // namespace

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
    return withLettersForShapedForms(buffer.data());
}

QPageSize pageSizeOf(const PageSetup& ps) {
    const int w = qMin(ps.widthTwips, ps.heightTwips);
    const int h = qMax(ps.widthTwips, ps.heightTwips);
    return QPageSize(QSizeF(w / 1440.0, h / 1440.0), QPageSize::Inch, QString(),
                     QPageSize::FuzzyMatch);
}

void writePdf(Report& report, const QString& path) {
    // Written as it is made into a temporary file that takes the place of
    // the earlier one only when whole.
    {
        ExportFile file(report, path);
        if (writePdfDocument(report, [&](QByteArrayView bytes) { file.write(bytes); })) {
            file.finish();
            return;
        }
    }
    // The engine's writer could not write it, and what it began is gone:
    // Qt's engine makes the document whole in memory.
    saveExport(report, path, qtPdfDocument(report));
}

} // namespace report
