// The files a run writes, with the school's reports as they ship: every kind
// is written whole or not at all, printing goes to a PDF file when the print
// dialog or a machine without printers says so, and the exports open well in
// the programs that read them.
#include "datastore/Global_DB_Handling.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/ui/testing/Write_Faults.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/savefile.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/tests/reports_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

using namespace reports_test;

namespace {

QString shipped(const QString& name) {
    return QStringLiteral(BREVALTO_REPORT_FORMATS "/") + name;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReportOutput : public ReportsTest {
protected:
    void TearDown() override {
        ui::testing::setWriteDevice(QString());
        ReportsTest::TearDown();
    }
    // Files left in the temporary folder under a temporary name.
    QStringList leftovers() const {
        return QDir(tempDir.path())
            .entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    }
    // The one box a failed run showed.
    QString failureBox() const {
        EXPECT_EQ(boxes.boxes().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
        return boxes.boxes().isEmpty() ? QString() : boxes.boxes().last().text;
    }
};

// The disk fills while each kind of file is written: the file written before
// stays as it was, no temporary file is left, and the message says the disk
// is full.
TEST_F(ReportOutput, FullDiskKeepsTheEarlierFileOfEveryKindAndSaysSo) {
    struct Kind {
        const char* type; // Export_Type
        const char* ext;
    } kinds[] = {{"1", "doc"}, {"2", "xlsx"}, {"3", "xlsx"}, {"4", "csv"},
                 {"5", "txt"}, {"6", "rtf"},  {"7", "html"}, {"9", "pdf"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.type);
        const QString out = tempPath(QStringLiteral("earlier-%1.%2").arg(k.type, k.ext));
        request(shipped(QStringLiteral("Money_Received.rpt")), QLatin1String(k.type), out);
        ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
        const QByteArray earlier = bytesOf(out);
        ASSERT_FALSE(earlier.isEmpty());

        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        ui::testing::setWriteDevice(QStringLiteral("/dev/full"));
        request(shipped(QStringLiteral("Money_Received.rpt")), QLatin1String(k.type), out);
        EXPECT_FALSE(GCR_Run_Export());
        ui::testing::setWriteDevice(QString());
        EXPECT_TRUE(failureBox().contains(out + QStringLiteral(" cannot be written: the disk is "
                                                               "full")))
            << failureBox().toStdString();
        EXPECT_EQ(bytesOf(out), earlier);
    }

    // Printing to a PDF file.
    report::testing::setDefaultPrinter(std::nullopt);
    const QString printed = tempPath(QStringLiteral("printed.pdf"));
    report::testing::setPrinterSetupHandler([&](report::PrinterSettings& s) {
        s.pdfFile = printed;
        return true;
    });
    boxes.clear();
    request(shipped(QStringLiteral("Money_Received.rpt")));
    ASSERT_TRUE(GCR_Run_Printer(nullptr)) << boxes.boxTexts().join(u'|').toStdString();
    const QByteArray earlierPdf = bytesOf(printed);
    ASSERT_TRUE(earlierPdf.startsWith("%PDF"));
    boxes.queueAnswer(ui::AnswerOk);
    ui::testing::setWriteDevice(QStringLiteral("/dev/full"));
    EXPECT_FALSE(GCR_Run_Printer(nullptr));
    ui::testing::setWriteDevice(QString());
    EXPECT_TRUE(failureBox().contains(QStringLiteral("the disk is full")))
        << failureBox().toStdString();
    EXPECT_EQ(bytesOf(printed), earlierPdf);

    // A locale-adjusted copy of a report file.
    const QString copy = tempPath(QStringLiteral("Money_Received.rpt"));
    auto r = GCR_Application->openReport(shipped(QStringLiteral("Money_Received.rpt")));
    r->saveAs(copy);
    const QByteArray earlierCopy = bytesOf(copy);
    ui::testing::setWriteDevice(QStringLiteral("/dev/full"));
    try {
        r->saveAs(copy);
        ADD_FAILURE() << "a copy was written to a full disk";
    } catch (const report::ReportError& e) {
        EXPECT_TRUE(e.description().endsWith(QStringLiteral("the disk is full")))
            << e.description().toStdString();
    }
    ui::testing::setWriteDevice(QString());
    EXPECT_EQ(bytesOf(copy), earlierCopy);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(ReportOutput, AFileInAMissingFolderNamesTheFolder) {
    const QString out = tempPath(QStringLiteral("gone/list.xlsx"));
    request(shipped(QStringLiteral("Money_Received.rpt")), QStringLiteral("2"), out);
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(GCR_Run_Export());
    EXPECT_TRUE(failureBox().contains(
        QStringLiteral("the folder %1 does not exist").arg(tempPath(QStringLiteral("gone")))))
        << failureBox().toStdString();
}

// The print dialog's "Print to File (PDF)" writes the file named there, not a
// job for the default printer.
TEST_F(ReportOutput, PrintingToTheDialogsPdfFileWritesThatFile) {
    const QString out = tempPath(QStringLiteral("chosen.pdf"));
    auto r = GCR_Application->openReport(shipped(QStringLiteral("Money_Received.rpt")));
    for (int t = 1; t <= r->tableCount(); ++t)
        r->table(t).setLocation(DB_Database_Name);
    QString offered;
    report::testing::setPrinterSetupHandler([&](report::PrinterSettings& s) {
        offered = s.name;
        s.name = report::PdfFilePrinterName;
        s.pdfFile = out;
        return true;
    });
    ASSERT_TRUE(r->printerSetup(nullptr));
    EXPECT_EQ(offered, QStringLiteral("Office"));
    EXPECT_EQ(r->printerName(), report::PdfFilePrinterName);
    EXPECT_EQ(r->printFile(), out);
    ASSERT_TRUE(r->printOut());
    EXPECT_TRUE(report::testing::printedFiles().isEmpty()) << "nothing went to the Office printer";
    const QString text = pdfText(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Money Received"))) << text.toStdString();
}

// A machine without printers prints through the PDF file printer: the set-up
// dialog offers it, the paper check asks nothing, and the file is written.
TEST_F(ReportOutput, WithoutAPrinterPrintingOffersThePdfFilePrinter) {
    report::testing::setDefaultPrinter(std::nullopt);
    EXPECT_EQ(report::defaultPrinter().name, report::PdfFilePrinterName);
    const QString out = tempPath(QStringLiteral("no-printer.pdf"));
    QString offered;
    report::testing::setPrinterSetupHandler([&](report::PrinterSettings& s) {
        offered = s.name;
        s.pdfFile = out;
        return true;
    });
    // A landscape report: the PDF takes its paper, so no question is asked.
    request(shipped(QStringLiteral("Activity_Sizes.rpt")));
    ASSERT_TRUE(GCR_Run_Printer(nullptr)) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(offered, report::PdfFilePrinterName);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(bytesOf(out).startsWith("%PDF"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {out});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString pdf = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("Page size: +841.8\\d* x 595"))) ||
                pdf.contains(QRegularExpression(QStringLiteral("Page size: +842 x 595"))))
        << pdf.toStdString();

    // The page set-up of a report on the printer's paper names the PDF
    // file printer's, with no failure.
    short paper = -1, orientation = -1;
    QString description;
    GCR_Request.Report_File = tempPath(QStringLiteral("default-paper.rpt"));
    {
        QJsonObject json =
            QJsonDocument::fromJson(bytesOf(shipped(QStringLiteral("Money_Received.rpt"))))
                .object();
        json[QStringLiteral("paper")] = 0;
        json[QStringLiteral("orientation")] = 0;
        writeReport(QStringLiteral("default-paper.rpt"), json);
    }
    GCR_Get_Report_Page_Setup(paper, orientation, description);
    EXPECT_EQ(description, QStringLiteral("Default - Default"));
    EXPECT_EQ(paper, report::paper::A4);
    EXPECT_EQ(orientation, report::orientation::Portrait);
}

// A workbook read back as a spreadsheet program reads it: column widths,
// money as numbers in a two-decimal format, dates as date cells, and the
// column headings once.
TEST_F(ReportOutput, ExcelKeepsWidthsMoneyDatesAndOneHeadingRow) {
    const QString out = tempPath(QStringLiteral("money.xlsx"));
    request(shipped(QStringLiteral("Money_Received.rpt")), QStringLiteral("2"), out);
    ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
    const QString sheet = unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString styles = unzipMember(out, QStringLiteral("xl/styles.xml"));
    const QString strings = unzipMember(out, QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<col [^>]*width=\"[1-9]"))))
        << sheet.left(600).toStdString();
    // Style numbers by the number format they carry.
    QMap<QString, QString> formatCode; // numFmtId -> code
    QRegularExpressionMatchIterator f =
        QRegularExpression(QStringLiteral("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\""))
            .globalMatch(styles);
    while (f.hasNext()) {
        const auto m = f.next();
        formatCode[m.captured(1)] = m.captured(2);
    }
    const QString cellXfs = styles.mid(styles.indexOf(QStringLiteral("<cellXfs")));
    QStringList xfFormats; // style index -> format code
    QRegularExpressionMatchIterator x =
        QRegularExpression(QStringLiteral("<xf numFmtId=\"(\\d+)\"")).globalMatch(cellXfs);
    while (x.hasNext())
        xfFormats << formatCode.value(x.next().captured(1));
    bool money = false, date = false;
    QRegularExpressionMatchIterator c =
        QRegularExpression(
            QStringLiteral("<c r=\"[A-Z]+\\d+\" s=\"(\\d+)\"( t=\"\\w+\")?><v>([^<]*)</v>"))
            .globalMatch(sheet);
    while (c.hasNext()) {
        const auto m = c.next();
        const QString code = xfFormats.value(m.captured(1).toInt());
        if (!m.captured(2).isEmpty())
            continue; // text
        money = money || code.endsWith(QStringLiteral("0.00"));
        date = date || code == QStringLiteral("dd mmm yyyy");
    }
    EXPECT_TRUE(money) << styles.toStdString();
    EXPECT_TRUE(date) << styles.toStdString();
    EXPECT_EQ(sheet.count(QStringLiteral("<c ")) > 0, true);
    EXPECT_TRUE(strings.contains(QStringLiteral(">Amount<")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<pane ")));
}

// Text and comma-separated exports of a shipped report: columns never run
// together, and every record has the same number of fields.
TEST_F(ReportOutput, TextColumnsStayApartAndCsvRecordsAreEven) {
    request(shipped(QStringLiteral("Money_Received.rpt")));
    const QString text = exportText(QStringLiteral("5"), QStringLiteral("txt"));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Date +Family +Invoice"))))
        << text.toStdString();
    request(shipped(QStringLiteral("Money_Received.rpt")));
    const QString csv = exportText(QStringLiteral("4"), QStringLiteral("csv"));
    const QStringList records = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(records.size(), 3);
    for (const QString& r : records)
        EXPECT_EQ(r.count(u','), records.first().count(u',')) << r.toStdString();
}

// A batch of invoices as rich text: each page starts with a page break
// before its first line and every line has its exact height, so a word
// processor keeps each invoice, footer and all, on its own page (checked by
// hand in LibreOffice Writer: eight invoices, eight pages).
TEST_F(ReportOutput, RichTextInvoicesBreakOncePerPageWithExactLines) {
    request(shipped(QStringLiteral("Invoice.rpt")));
    GCR_Request.Invoice_Type = QStringLiteral("0");
    const QString rtf = exportText(QStringLiteral("6"), QStringLiteral("rtf"));
    request(shipped(QStringLiteral("Invoice.rpt")));
    GCR_Request.Invoice_Type = QStringLiteral("0");
    ASSERT_TRUE(GCR_Open_Report());
    const int pages = GCR_Report->pageCount();
    ASSERT_GT(pages, 1);
    EXPECT_EQ(rtf.count(QStringLiteral("\\pagebb")), pages - 1);
    EXPECT_FALSE(rtf.contains(QRegularExpression(QStringLiteral("\\\\page[^b]"))));
    EXPECT_EQ(rtf.count(QStringLiteral("\\pard")), rtf.count(QStringLiteral("\\slmult0")));
}

} // namespace
