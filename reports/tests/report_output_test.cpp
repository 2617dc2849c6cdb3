// The files a run writes, with the school's reports as they ship: every kind
// is written whole or not at all, printing goes to a PDF file when the print
// dialog or a machine without printers says so, and the exports open well in
// the programs that read them.
#include "datastore/Global_DB_Handling.h"
#include "platform/db/engine.h"
#include "platform/db/value.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/savefile.h"
#include "platform/ui/testing/Write_Faults.h"
#include "platform/ui/textdirection.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/tests/reports_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <map>
#include <set>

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
    void SetUp() override {
        ReportsTest::SetUp();
        // The run CTest makes under a locale whose decimal sign is a comma
        // says so: one that fell back to C for want of the locale would
        // prove nothing.
        if (qEnvironmentVariableIsSet("BREVALTO_EXPECT_DECIMAL_COMMA")) {
            ASSERT_STREQ(std::localeconv()->decimal_point, ",")
                << "the C library's numeric locale is " << std::setlocale(LC_NUMERIC, nullptr);
        }
    }
    void TearDown() override {
        ui::testing::setWriteDevice(QString());
        ui::testing::setWriteRoom(-1);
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

// The disk fills while a file of each kind that was not there before is
// written, a piece of it on the disk or none: no file is left, under its name
// or a temporary one, and the run fails with the one box that says why.
TEST_F(ReportOutput, AFileTheDiskCannotTakeWholeIsNotLeftAndTheRunFails) {
    const char* kinds[][2] = {{"1", "doc"}, {"2", "xlsx"}, {"4", "csv"}, {"5", "txt"},
                              {"6", "rtf"}, {"7", "html"}, {"9", "pdf"}};
    for (const auto& k : kinds) {
        for (const qint64 room : {qint64(0), qint64(64)}) {
            SCOPED_TRACE(std::string(k[0]) + " with room for " + std::to_string(room));
            const QString out =
                tempPath(QStringLiteral("new-%1-%2.%3").arg(k[0]).arg(room).arg(k[1]));
            boxes.clear();
            boxes.queueAnswer(ui::AnswerOk);
            ui::testing::setWriteRoom(room);
            request(shipped(QStringLiteral("Money_Received.rpt")), QLatin1String(k[0]), out);
            EXPECT_FALSE(GCR_Run_Export());
            ui::testing::setWriteRoom(-1);
            EXPECT_TRUE(failureBox().contains(out + QStringLiteral(" cannot be written: the disk "
                                                                   "is full")))
                << failureBox().toStdString();
            EXPECT_FALSE(QFileInfo::exists(out));
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
        }
    }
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

// The workbook keeps a row of column headings in sight only where it stands
// over the whole sheet: letters (invoices, statements) carry their headings
// per family, and the first family's kept in sight would stand over every
// other family's lines. (Without its page header, Money Received has no
// headings at all.)
TEST_F(ReportOutput, ExcelKeepsInSightOnlyHeadingsThatStandOverTheWholeSheet) {
    struct Case {
        const char* report;
        const char* type; // Export_Type: the two Excel choices
        bool pane;
    } cases[] = {
        {"Invoice.rpt", "2", false},          {"Invoice.rpt", "3", false},
        {"Family_Statement.rpt", "2", false}, {"Family_Statement.rpt", "3", false},
        {"Money_Received.rpt", "2", true},    {"Money_Received.rpt", "3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + " " + c.type);
        const QString out = tempPath(QStringLiteral("sheet-%1.xlsx").arg(QLatin1String(c.type)));
        request(shipped(QLatin1String(c.report)), QLatin1String(c.type), out);
        GCR_Request.Invoice_Type = QStringLiteral("0");
        ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
        const QString sheet = unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QString strings = unzipMember(out, QStringLiteral("xl/sharedStrings.xml"));
        EXPECT_EQ(sheet.contains(QStringLiteral("<pane ")), c.pane);
        if (!c.pane)
            continue;
        // The rows kept in sight end with the headings: their last row holds
        // the "Amount" heading.
        const auto split =
            QRegularExpression(QStringLiteral("<pane ySplit=\"(\\d+)\"")).match(sheet);
        ASSERT_TRUE(split.hasMatch()) << sheet.left(800).toStdString();
        QStringList shared;
        for (auto m =
                 QRegularExpression(QStringLiteral("<t[^>]*>([^<]*)</t>")).globalMatch(strings);
             m.hasNext();)
            shared << m.next().captured(1);
        const auto row =
            QRegularExpression(
                QStringLiteral("<row r=\"%1\"[^>]*>(.*?)</row>").arg(split.captured(1)))
                .match(sheet);
        ASSERT_TRUE(row.hasMatch());
        QStringList texts;
        for (auto m = QRegularExpression(QStringLiteral("t=\"s\"><v>(\\d+)</v>"))
                          .globalMatch(row.captured(1));
             m.hasNext();)
            texts << shared.value(m.next().captured(1).toInt());
        EXPECT_TRUE(texts.contains(QStringLiteral("Amount"))) << texts.join(u'|').toStdString();
    }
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

namespace {

// A cell of an export read back: its text, and for a number or date cell of
// a workbook its value.
struct Cell {
    QString text;
    bool number = false;
    double value = 0;
};
using Table = std::vector<std::vector<Cell>>;

// Comma-separated records as a spreadsheet reads them (RFC 4180).
Table csvTable(const QString& csv) {
    Table t(1);
    QString field;
    bool quoted = false, wasQuoted = false;
    auto endField = [&] {
        t.back().push_back({field});
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < csv.size() && csv.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r' && i + 1 < csv.size() && csv.at(i + 1) == u'\n') {
            endField();
            t.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !t.back().empty())
        endField();
    if (t.back().empty())
        t.pop_back();
    return t;
}

// The first sheet of a workbook, with its shared texts put in place.
Table sheetTable(const QString& sheet, const QString& sharedStrings) {
    QStringList strings;
    QXmlStreamReader s(sharedStrings);
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"si")
            strings << s.readElementText(QXmlStreamReader::IncludeChildElements);
    Table t;
    QXmlStreamReader x(sheet);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"c")
            continue;
        const QString ref = x.attributes().value(QStringLiteral("r")).toString();
        const QString type = x.attributes().value(QStringLiteral("t")).toString();
        const QString v = x.readElementText(QXmlStreamReader::IncludeChildElements);
        int col = 0;
        qsizetype i = 0;
        while (i < ref.size() && ref.at(i).isLetter())
            col = col * 26 + (ref.at(i++).unicode() - 'A' + 1);
        const int row = ref.mid(i).toInt() - 1;
        if (size_t(row) >= t.size())
            t.resize(size_t(row) + 1);
        auto& r = t[size_t(row)];
        if (r.size() < size_t(col))
            r.resize(size_t(col));
        Cell& cell = r[size_t(col - 1)];
        if (type == u"s")
            cell.text = strings.value(v.toInt());
        else if (type.isEmpty() || type == u"n") {
            cell.number = true;
            cell.value = v.toDouble();
            cell.text = v;
        } else
            cell.text = v;
    }
    return t;
}

// Column widths of a sheet, in the spreadsheet's unit, by column (0-based).
std::map<int, double> columnWidths(const QString& sheet) {
    std::map<int, double> widths;
    static const QRegularExpression col(
        QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([\\d.]+)\""));
    for (auto m = col.globalMatch(sheet); m.hasNext();) {
        const auto c = m.next();
        for (int i = c.captured(1).toInt(); i <= c.captured(2).toInt(); ++i)
            widths[i - 1] = c.captured(3).toDouble();
    }
    return widths;
}

// A column heading of a shipped report and the field printed under it
// (a header object and a details field the report lines up: the same left
// edge and width in the format), with what the run printed of each, and the
// totals its footers print in that box.
struct Column {
    QString heading;
    bool inPageHeader = false;
    std::vector<report::PlacedItem> values; // in print order
    std::vector<report::PlacedItem> totals; // alike
};

std::vector<Column> columnsOf(const QString& file, report::Report& run) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray areas = QJsonDocument::fromJson(f.readAll())[u"areas"].toArray();
    struct Object {
        int kind, x, w;
    };
    std::vector<Object> headers, fields;
    for (const QJsonValue a : areas) {
        const int kind = a[u"kind"].toInt();
        if (a[u"suppress"].toBool() || (kind != 2 && kind != 3 && kind != 4))
            continue;
        for (const QJsonValue s : a[u"sections"].toArray())
            for (const QJsonValue o : s[u"objects"].toArray()) {
                const int objectKind = o[u"kind"].toInt();
                if (objectKind != 1 && (objectKind != 2 || kind == 4))
                    continue;
                (kind == 4 ? fields : headers).push_back({kind, o[u"x"].toInt(), o[u"w"].toInt()});
            }
    }
    const report::PageSetup ps = run.pageSetup();
    std::vector<Column> out;
    for (const Object& h : headers)
        for (const Object& d : fields) {
            if (h.x != d.x || h.w != d.w)
                continue;
            Column c;
            c.inPageHeader = h.kind == 2;
            for (const report::Page& p : run.pages())
                for (const report::PlacedItem& it : p.items) {
                    if (it.type != report::PlacedItem::Text || it.formatX() != ps.left + h.x ||
                        it.formatW() != h.w || it.text.isEmpty())
                        continue;
                    if (it.areaKind == report::area::Details)
                        c.values.push_back(it);
                    else if (it.numeric && (it.areaKind == report::area::GroupFooter ||
                                            it.areaKind == report::area::ReportFooter))
                        c.totals.push_back(it);
                    else if (c.heading.isEmpty() && (it.areaKind == report::area::PageHeader ||
                                                     it.areaKind == report::area::GroupHeader))
                        c.heading = it.text;
                }
            if (!c.heading.isEmpty())
                out.push_back(c);
        }
    return out;
}

// Whether a cell holds what the report printed: the number or date itself
// in a workbook, the printed text otherwise, without the isolates that keep
// a right-to-left weekday or date in its place on the page.
bool holds(const Cell& cell, const report::PlacedItem& it) {
    if (cell.number && it.date.isValid())
        return qRound(cell.value) == db::daysFromDayZero(it.date);
    if (cell.number && it.numeric)
        return std::abs(cell.value - it.number) < 0.005;
    return cell.text == ui::withoutIsolates(it.text);
}

} // namespace

// Every heading of every shipped report stands over its own field's values
// in each kind of export that keeps headings as columns: the workbook with
// and without the report's headers and footers, and comma-separated values.
// The workbook keeps the one heading row in sight (a heading row that comes
// once), gives every number room to show, and puts the page footer below the
// table.
TEST_F(ReportOutput, EveryHeadingStandsOverItsOwnValuesInEveryExport) {
    const QStringList files =
        QDir(QStringLiteral(BREVALTO_REPORT_FORMATS)).entryList({QStringLiteral("*.rpt")});
    ASSERT_GE(files.size(), 15);
    // The course costs the course-cost script works out before its report,
    // each other than the lesson price.
    execute(QStringLiteral("INSERT INTO Tmp_CourseCosts (Tmp_Course_id, Tmp_Term_id, Tmp_Cost) "
                           "SELECT C.Course_id, T.Term_Id, C.Course_id * 3 + 0.25 FROM Courses "
                           "AS C, Term_Dates AS T"));
    int reportsWithColumns = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        request(shipped(name));
        ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        const std::vector<Column> columns = columnsOf(shipped(name), *GCR_Report);
        if (!columns.empty())
            ++reportsWithColumns;
        for (const char* kind : {"2", "3", "4"}) {
            SCOPED_TRACE(kind);
            const bool csv = QLatin1String(kind) == QLatin1String("4");
            request(shipped(name));
            const QString out = tempPath(QStringLiteral("%1.%2").arg(name, csv ? "csv" : "xlsx"));
            GCR_Request.Export_Type = QLatin1String(kind);
            GCR_Request.Export_File = out;
            ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
            QString sheet;
            const Table table =
                csv ? csvTable(readFile(out))
                    : sheetTable(sheet =
                                     unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml")),
                                 unzipMember(out, QStringLiteral("xl/sharedStrings.xml")));
            // The rows that hold two headings or more are heading rows.
            QSet<QString> headings;
            for (const Column& c : columns)
                headings << c.heading;
            int firstHeadingRow = -1, lastValueRow = -1;
            const auto& widths = columnWidths(sheet);
            for (const Column& c : columns) {
                SCOPED_TRACE(c.heading.toStdString());
                std::set<size_t> at;
                int headingRow = -1;
                for (size_t r = 0; r < table.size(); ++r) {
                    int inRow = 0;
                    for (const Cell& cell : table[r])
                        inRow += headings.contains(cell.text);
                    for (size_t k = 0; k < table[r].size() && inRow >= 2; ++k)
                        if (table[r][k].text == c.heading) {
                            at.insert(k);
                            if (headingRow < 0)
                                headingRow = int(r);
                        }
                }
                if (at.empty()) {
                    // The areas these exports leave out held it.
                    EXPECT_TRUE(c.inPageHeader && QLatin1String(kind) != QLatin1String("2"))
                        << "the heading is missing";
                    continue;
                }
                ASSERT_EQ(at.size(), 1u) << "the heading stands in several columns";
                const size_t col = *at.begin();
                if (firstHeadingRow < 0 || headingRow < firstHeadingRow)
                    firstHeadingRow = headingRow;
                // The field's values, in order, down the heading's column.
                size_t next = 0;
                for (size_t r = size_t(headingRow) + 1; r < table.size() && next < c.values.size();
                     ++r)
                    if (col < table[r].size() && holds(table[r][col], c.values[next])) {
                        ++next;
                        lastValueRow = qMax(lastValueRow, int(r));
                    }
                EXPECT_EQ(next, c.values.size())
                    << "not under its heading: "
                    << c.values[qMin(next, c.values.size() - 1)].text.toStdString();
                // A number or date shows whole: a column as wide as its text.
                for (const report::PlacedItem& v : c.values) {
                    if (!csv && (v.numeric || v.date.isValid())) {
                        EXPECT_GE(widths.count(int(col)) ? widths.at(int(col)) : 8.43,
                                  v.date.isValid() ? 11.0 : double(v.text.size()))
                            << v.text.toStdString();
                    }
                }
            }
            if (csv)
                continue;
            // One frozen row: the headings, when they stand over the whole
            // sheet; headings that come again further down (a group's, a
            // letter's) are not kept in sight over the rows of the others.
            const auto panes = sheet.count(QStringLiteral("<pane "));
            int headingRows = 0;
            for (const auto& row : table) {
                int inRow = 0;
                for (const Cell& cell : row)
                    inRow += headings.contains(cell.text);
                headingRows += inRow >= 2;
            }
            if (headingRows > 1) {
                EXPECT_EQ(panes, 0) << sheet.left(900).toStdString();
            } else if (firstHeadingRow >= 0) {
                EXPECT_EQ(panes, 1);
                EXPECT_TRUE(sheet.contains(QStringLiteral("<pane ySplit=\"%1\" topLeftCell=\"A%2\"")
                                               .arg(firstHeadingRow + 1)
                                               .arg(firstHeadingRow + 2)))
                    << sheet.left(900).toStdString();
            }
            // The page footer stands below every value of the table.
            for (size_t r = 0; r < table.size(); ++r)
                for (const Cell& cell : table[r]) {
                    if (cell.text.startsWith(QStringLiteral("Page 1 of "))) {
                        EXPECT_GT(int(r), lastValueRow);
                    }
                }
        }
    }
    EXPECT_GE(reportsWithColumns, 12);
}

namespace {

// Whether a cell holds what the report printed, a number in whichever
// notation the file writes it ("9,999,999.99" in a comma-separated file
// for the "9.999.999,99" a German page prints).
bool holdsPrinted(const Cell& cell, const report::PlacedItem& it) {
    if (!it.numeric || cell.number)
        return holds(cell, it);
    bool ok = false;
    const double value = QString(cell.text).remove(u',').toDouble(&ok);
    return ok && std::abs(value - it.number) < 0.005;
}

// Whether the column `col` of a table holds the printed values in their
// order, from row `from` down.
bool columnHolds(const Table& table, size_t col, size_t from,
                 const std::vector<report::PlacedItem>& values) {
    size_t next = 0;
    for (size_t r = from; r < table.size() && next < values.size(); ++r)
        if (col < table[r].size() && holdsPrinted(table[r][col], values[next]))
            ++next;
    return next == values.size();
}

} // namespace

// An amount the page widens or sets smaller to fit its line stays in its
// field's column in every data export: every shipped report with amounts,
// with one row far too wide for its boxes beside ordinary rows, in offices
// that write numbers four ways. Each value and each total of a column
// stands under the column's heading, or, where the export leaves the
// heading out, in one column with the others of its field.
TEST_F(ReportOutput, AWidenedAmountKeepsItsFieldsColumnInEveryDataExport) {
    using School = datastore::testing::FixtureSchool;
    QStringList files;
    for (const QString& name :
         QDir(QStringLiteral(BREVALTO_REPORT_FORMATS)).entryList({QStringLiteral("*.rpt")}))
        if (readFile(shipped(name)).contains(QStringLiteral("\"decimals\": 2")))
            files << name;
    ASSERT_GE(files.size(), 5);
    // One invoice line, one payment, one lesson price and one term's cost;
    // the invoice's term has a name that wraps beside its amounts, which
    // leaves them no room but their own boxes.
    execute(QStringLiteral("UPDATE Term_Dates SET Term_Name = 'Autumn term with the Christmas "
                           "show and the exam weeks' WHERE Term_Id = %1")
                .arg(School::autumn));
    execute(QStringLiteral("UPDATE Invoice_Lines SET Amount = 9999999999999.99 WHERE "
                           "Invoice_Line_id = (SELECT MIN(Invoice_Line_id) FROM Invoice_Lines "
                           "WHERE Inv_Line_Inv_id = %1)")
                .arg(School::invBrownAutumn));
    execute(QStringLiteral("UPDATE Receipts SET Receipt_Amount = 9999999999.99 WHERE Receipt_id = "
                           "(SELECT MIN(Receipt_id) FROM Receipts)"));
    execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = 99999999 WHERE Course_id = %1")
                .arg(School::tap));
    execute(QStringLiteral("INSERT INTO Tmp_CourseCosts (Tmp_Course_id, Tmp_Term_id, Tmp_Cost) "
                           "SELECT C.Course_id, T.Term_Id, C.Course_id * 3 + 0.25 FROM Courses "
                           "AS C, Term_Dates AS T"));
    execute(QStringLiteral("UPDATE Tmp_CourseCosts SET Tmp_Cost = 9999999999999.99 WHERE "
                           "Tmp_Course_id = %1")
                .arg(School::ballet));
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            request(shipped(name));
            ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
            // The page does widen an amount or set it smaller, beside others
            // it leaves as they are.
            int fitted = 0, asTheyAre = 0;
            for (const report::Page& p : GCR_Report->pages())
                for (const report::PlacedItem& it : p.items)
                    if (it.numeric && !it.text.isEmpty())
                        ++(it.grewLeft || it.grewRight || it.formatPoints > 0 ? fitted : asTheyAre);
            ASSERT_GT(fitted, 0);
            ASSERT_GT(asTheyAre, 0);
            const std::vector<Column> columns = columnsOf(shipped(name), *GCR_Report);
            QSet<QString> headings;
            for (const Column& c : columns)
                headings << c.heading;
            for (const char* kind : {"2", "3", "4"}) {
                SCOPED_TRACE(kind);
                const bool csv = QLatin1String(kind) == QLatin1String("4");
                const QString out =
                    tempPath(QStringLiteral("wide-%1.%2").arg(name, csv ? "csv" : "xlsx"));
                request(shipped(name), QLatin1String(kind), out);
                ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
                const Table table =
                    csv ? csvTable(readFile(out))
                        : sheetTable(unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml")),
                                     unzipMember(out, QStringLiteral("xl/sharedStrings.xml")));
                size_t width = 0;
                for (const auto& row : table)
                    width = qMax(width, row.size());
                for (const Column& c : columns) {
                    SCOPED_TRACE(c.heading.toStdString());
                    // The heading's column: in the first row that holds two
                    // headings or more.
                    int headingRow = -1;
                    size_t col = 0;
                    for (size_t r = 0; r < table.size() && headingRow < 0; ++r) {
                        int inRow = 0;
                        for (const Cell& cell : table[r])
                            inRow += headings.contains(cell.text);
                        for (size_t k = 0; k < table[r].size() && inRow >= 2; ++k)
                            if (table[r][k].text == c.heading) {
                                headingRow = int(r);
                                col = k;
                            }
                    }
                    // The report footer's totals are left out with the
                    // page header and footer.
                    std::vector<report::PlacedItem> totals;
                    for (const report::PlacedItem& t : c.totals)
                        if (QLatin1String(kind) == QLatin1String("2") ||
                            t.areaKind != report::area::ReportFooter)
                            totals.push_back(t);
                    const auto holdsAll = [&](size_t k, size_t from) {
                        return columnHolds(table, k, from, c.values) &&
                               columnHolds(table, k, from, totals);
                    };
                    if (headingRow >= 0) {
                        EXPECT_TRUE(holdsAll(col, size_t(headingRow) + 1))
                            << "not all under its heading in column " << col + 1;
                        continue;
                    }
                    EXPECT_TRUE(c.inPageHeader && QLatin1String(kind) != QLatin1String("2"))
                        << "the heading is missing";
                    bool oneColumn = false;
                    for (size_t k = 0; k < width && !oneColumn; ++k)
                        oneColumn = holdsAll(k, 0);
                    EXPECT_TRUE(oneColumn) << "its values stand in more than one column";
                }
            }
        }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// A label of a footer and its amount stay on one record, apart from the
// other labels' (the invoice's total, received and balance lines).
TEST_F(ReportOutput, FooterLabelsKeepTheirOwnAmounts) {
    request(shipped(QStringLiteral("Invoice.rpt")));
    GCR_Request.Record_Selection = QStringLiteral("({Invoices.Invoice_id} = %1)")
                                       .arg(datastore::testing::FixtureSchool::invBrownAutumn);
    const Table table = csvTable(exportText(QStringLiteral("4"), QStringLiteral("csv")));
    QStringList seen;
    for (const auto& record : table) {
        QStringList fields;
        for (const Cell& c : record)
            if (!c.text.isEmpty())
                fields << c.text;
        for (const char* label : {"Invoice total", "Received", "Balance due"})
            if (fields.contains(QLatin1String(label))) {
                EXPECT_EQ(fields.size(), 2) << fields.join(u',').toStdString();
                seen << fields.join(u',');
            }
    }
    EXPECT_EQ(seen, (QStringList{"Invoice total,215.00", "Received,0.00", "Balance due,215.00"}));
}

// Texts that a spreadsheet would run as formulas are written as text; a
// negative amount stays a number.
TEST_F(ReportOutput, CsvTextsThatLookLikeFormulasStayText) {
    const int invoice = datastore::testing::FixtureSchool::invBrownAutumn;
    const QStringList texts = {QStringLiteral("=HYPERLINK(\"http://example.com\",\"Pay here\")"),
                               QStringLiteral("+44 20 7946 0000"),
                               QStringLiteral("-1+1"),
                               QStringLiteral("@SUM(A1:A9)"),
                               QStringLiteral("\tTabbed"),
                               QStringLiteral("\rReturned"),
                               QStringLiteral("Plain text")};
    for (const QString& t : texts) {
        db::QueryDef q = DB_Database->createQueryDef(
            QString(), QStringLiteral("PARAMETERS p_Text Text, p_Inv Long; INSERT INTO "
                                      "Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, "
                                      "Description, Amount) VALUES (p_Inv, 9, p_Text, -12.5);"));
        q.setParameter(QStringLiteral("p_Text"), db::Value(t));
        q.setParameter(QStringLiteral("p_Inv"), db::Value::fromLong(invoice));
        q.execute(db::dbFailOnError);
    }
    request(shipped(QStringLiteral("Invoice.rpt")));
    GCR_Request.Record_Selection = QStringLiteral("({Invoices.Invoice_id} = %1)").arg(invoice);
    const Table table = csvTable(exportText(QStringLiteral("4"), QStringLiteral("csv")));
    QStringList descriptions, amounts;
    for (const auto& record : table)
        for (size_t k = 0; k < record.size(); ++k)
            for (const QString& t : texts)
                if (record[k].text.endsWith(t)) {
                    descriptions << record[k].text;
                    for (size_t a = k + 1; a < record.size(); ++a)
                        if (!record[a].text.isEmpty())
                            amounts << record[a].text;
                }
    QStringList expected;
    for (const QString& t : texts)
        expected << (t == QLatin1String("Plain text") ? t : QLatin1Char('\'') + t);
    EXPECT_EQ(descriptions, expected);
    EXPECT_EQ(amounts, QStringList(texts.size(), QStringLiteral("-12.50")));
}

namespace {

// The C library's numeric locale set for the life of the object, as the
// program's environment sets it at start-up, and put back.
class NumericLocale {
public:
    explicit NumericLocale(const char* name) : before_(std::setlocale(LC_NUMERIC, nullptr)) {
        set_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, before_.c_str()); }
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;
    bool set() const { return set_; }

private:
    std::string before_;
    bool set_ = false;
};

} // namespace

// Every number of every kind of file is written in the file's own notation
// whatever decimal sign the C library's locale has: each file reads as the
// one written under C, and the workbook's values, column widths and margins
// are numbers with a full stop, a fraction among them.
TEST_F(ReportOutput, EveryFileWritesItsNumbersInItsOwnNotationInEveryLocale) {
    execute(QStringLiteral("INSERT INTO Tmp_CourseCosts (Tmp_Course_id, Tmp_Term_id, Tmp_Cost) "
                           "SELECT C.Course_id, T.Term_Id, C.Course_id * 3 + 0.25 FROM Courses "
                           "AS C, Term_Dates AS T"));
    struct Locale {
        const char* name;
        const char* point; // its decimal sign
    } locales[] = {{"C", "."}, {"de_DE.UTF-8", ","}, {"C.UTF-8", "."}};
    struct Kind {
        const char* type; // Export_Type
        const char* ext;
    } kinds[] = {{"2", "xlsx"}, {"3", "xlsx"}, {"4", "csv"}, {"5", "txt"},
                 {"6", "rtf"},  {"7", "html"}, {"9", "pdf"}};
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?([eE][-+]?\\d+)?$"));
    static const QRegularExpression sheetNumbers(QStringLiteral(
        "<c [^>]*r=\"[A-Z]+\\d+\"(?: s=\"\\d+\")?><v>([^<]*)</v>|(?:width|left|right|top|bottom|"
        "header|footer)=\"([^\"]*)\""));
    std::map<std::string, QString> inC; // by kind, what the file holds when written under C
    for (const Locale& l : locales) {
        SCOPED_TRACE(l.name);
        const NumericLocale numeric(l.name);
        ASSERT_TRUE(numeric.set()) << "the locale " << l.name << " is not installed";
        ASSERT_STREQ(std::localeconv()->decimal_point, l.point);
        for (const Kind& k : kinds) {
            SCOPED_TRACE(k.type);
            const QString out = tempPath(QStringLiteral("costs-%1.%2").arg(k.type, k.ext));
            request(shipped(QStringLiteral("Course_Costs.rpt")), QLatin1String(k.type), out);
            ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
            QString content;
            if (QLatin1String(k.ext) == QLatin1String("xlsx")) {
                const QString sheet = unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml"));
                int fractions = 0;
                for (auto m = sheetNumbers.globalMatch(sheet); m.hasNext();) {
                    const auto found = m.next();
                    const QString n =
                        found.captured(1).isNull() ? found.captured(2) : found.captured(1);
                    EXPECT_TRUE(number.match(n).hasMatch()) << found.captured(0).toStdString();
                    fractions += n.contains(u'.');
                }
                EXPECT_GT(fractions, 0) << sheet.left(900).toStdString();
                content = sheet + unzipMember(out, QStringLiteral("xl/styles.xml"));
            } else if (QLatin1String(k.ext) == QLatin1String("pdf")) {
                content = pdfText(out);
            } else {
                content = readFile(out);
            }
            ASSERT_FALSE(content.isEmpty());
            const auto earlier = inC.find(k.type);
            if (earlier == inC.end())
                inC[k.type] = content;
            else
                EXPECT_EQ(content, earlier->second);
        }
    }
}

// One line of an invoice is one row of every export that keeps a table,
// however many lines its texts wrap to: a long first name and a description
// of four printed lines stay on the row of the line's amount, below an
// invoice heading with a long reason.
TEST_F(ReportOutput, ALineWhoseTextsWrapStaysOneRowInEveryTable) {
    const int invoice = datastore::testing::FixtureSchool::invBrownAutumn;
    const QString name = QStringLiteral("Christopher Alexander Wolstenholme-Wainwright");
    const QString description = QStringLiteral(
        "Ballet Grade 3 with the extra Saturday coaching class, the exam "
        "preparation workshop in the second half of the term, the costume fitting "
        "and the shoes, tights and hair pieces for the show that the school puts on in "
        "the town hall at the end of the term");
    const QString reason = QStringLiteral("Autumn fees, with the coaching, the workshop and the "
                                          "costume that the family asked for in September");
    execute(QStringLiteral("UPDATE Pupils SET Pupil_FirstName = '%1' WHERE Pupil_id IN (SELECT "
                           "Inv_Line_Pupil_id FROM Invoice_Lines WHERE Inv_Line_Inv_id = %2 AND "
                           "Amount = 135)")
                .arg(name)
                .arg(invoice));
    execute(QStringLiteral("UPDATE Invoice_Lines SET Description = '%1' WHERE Inv_Line_Inv_id = "
                           "%2 AND Amount = 135")
                .arg(description)
                .arg(invoice));
    execute(QStringLiteral("UPDATE Invoices SET Invoice_Reason = '%1' WHERE Invoice_id = %2")
                .arg(reason)
                .arg(invoice));
    request(shipped(QStringLiteral("Invoice.rpt")));
    GCR_Request.Record_Selection = QStringLiteral("({Invoices.Invoice_id} = %1)").arg(invoice);
    ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
    // The description does wrap to four printed lines or more.
    int descriptionHeight = 0, amountHeight = 0;
    for (const report::PlacedItem& it : GCR_Report->pages().front().items) {
        if (it.text == description)
            descriptionHeight = it.h;
        if (it.numeric && it.areaKind == report::area::Details && it.number == 135)
            amountHeight = it.h;
    }
    ASSERT_GT(amountHeight, 0);
    ASSERT_GE(descriptionHeight, amountHeight * 3) << "the description does not wrap";
    for (const char* kind : {"2", "3", "4"}) {
        SCOPED_TRACE(kind);
        const bool csv = QLatin1String(kind) == QLatin1String("4");
        const QString out = tempPath(QStringLiteral("wrapped.%1").arg(csv ? "csv" : "xlsx"));
        request(shipped(QStringLiteral("Invoice.rpt")), QLatin1String(kind), out);
        GCR_Request.Record_Selection = QStringLiteral("({Invoices.Invoice_id} = %1)").arg(invoice);
        ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
        const Table table =
            csv ? csvTable(readFile(out))
                : sheetTable(unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml")),
                             unzipMember(out, QStringLiteral("xl/sharedStrings.xml")));
        // The row of each text, and the row of the line's amount.
        std::map<QString, int> rowOf;
        int amountRow = -1;
        for (size_t r = 0; r < table.size(); ++r)
            for (const Cell& cell : table[r]) {
                for (const QString& t : {name, description})
                    if (cell.text == t)
                        rowOf[t] = int(r);
                if (cell.number ? std::abs(cell.value - 135) < 0.005
                                : cell.text == QLatin1String("135.00"))
                    amountRow = int(r);
            }
        ASSERT_GE(amountRow, 0);
        EXPECT_EQ(rowOf.count(name) ? rowOf.at(name) : -1, amountRow);
        EXPECT_EQ(rowOf.count(description) ? rowOf.at(description) : -1, amountRow);
    }
}

namespace {

// The value a number's printed text shows: the number to the decimals
// printed in the office's locale.
double printedValue(const report::PlacedItem& it) {
    const QString point = ui::formatLocale().decimalPoint();
    const qsizetype at = it.text.lastIndexOf(point);
    int decimals = 0;
    while (at >= 0 && at + point.size() + decimals < it.text.size() &&
           it.text.at(at + point.size() + decimals).isDigit())
        ++decimals;
    return QString::number(it.number, 'f', decimals).toDouble();
}

} // namespace

// A single-precision field (a lesson price, a measurement) goes into the
// workbook as the value it means, which is the value the page prints: a
// price of 11.90 is 11.9 in its cell, not the 11.89999961853027 its bits
// widen to.
TEST_F(ReportOutput, EveryWorkbookNumberIsTheValueThePagePrints) {
    using School = datastore::testing::FixtureSchool;
    execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = 11.9 WHERE Course_id = %1")
                .arg(School::ballet));
    execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = 234.56 WHERE Course_id = %1")
                .arg(School::tap));
    execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = 7.1 WHERE Course_id = %1")
                .arg(School::jazz));
    execute(QStringLiteral("INSERT INTO Tmp_CourseCosts (Tmp_Course_id, Tmp_Term_id, Tmp_Cost) "
                           "SELECT C.Course_id, T.Term_Id, C.Course_id * 3 + 0.25 FROM Courses "
                           "AS C, Term_Dates AS T"));
    request(shipped(QStringLiteral("Course_Costs.rpt")));
    ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
    std::set<double> printed;
    for (const report::Page& p : GCR_Report->pages())
        for (const report::PlacedItem& it : p.items)
            if (it.numeric)
                printed.insert(printedValue(it));
    for (const double price : {11.9, 234.56, 7.1})
        ASSERT_TRUE(printed.count(price)) << price << " is not printed";
    for (const char* kind : {"2", "3"}) {
        SCOPED_TRACE(kind);
        const QString out = tempPath(QStringLiteral("costs-%1.xlsx").arg(QLatin1String(kind)));
        request(shipped(QStringLiteral("Course_Costs.rpt")), QLatin1String(kind), out);
        ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
        const Table table = sheetTable(unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml")),
                                       unzipMember(out, QStringLiteral("xl/sharedStrings.xml")));
        std::set<double> prices;
        for (const auto& row : table)
            for (const Cell& cell : row) {
                if (!cell.number)
                    continue;
                EXPECT_TRUE(printed.count(cell.value)) << cell.text.toStdString();
                prices.insert(cell.value);
            }
        for (const double price : {11.9, 234.56, 7.1})
            EXPECT_TRUE(prices.count(price)) << price;
    }
}

// The register's heading is one row of every table, as the page prints it:
// "Pupil" beside the dates of the lessons.
TEST_F(ReportOutput, TheRegistersHeadingIsOneRowInEveryTable) {
    request(shipped(QStringLiteral("Course_Register.rpt")));
    ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
    // The dates of the first course's lessons, which its first page heads.
    int dates = 0;
    for (const report::PlacedItem& it : GCR_Report->pages().front().items)
        dates += it.areaKind == report::area::GroupHeader && it.date.isValid();
    ASSERT_GT(dates, 1);
    for (const char* kind : {"2", "3", "4"}) {
        SCOPED_TRACE(kind);
        const bool csv = QLatin1String(kind) == QLatin1String("4");
        const QString out = tempPath(QStringLiteral("register.%1").arg(csv ? "csv" : "xlsx"));
        request(shipped(QStringLiteral("Course_Register.rpt")), QLatin1String(kind), out);
        ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
        const Table table =
            csv ? csvTable(readFile(out))
                : sheetTable(unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml")),
                             unzipMember(out, QStringLiteral("xl/sharedStrings.xml")));
        const auto heading = std::find_if(table.begin(), table.end(), [](const auto& row) {
            return std::any_of(row.begin(), row.end(),
                               [](const Cell& c) { return c.text == QLatin1String("Pupil"); });
        });
        ASSERT_NE(heading, table.end());
        QStringList beside;
        for (const Cell& cell : *heading)
            if (!cell.text.isEmpty() && cell.text != QLatin1String("Pupil"))
                beside << cell.text;
        EXPECT_EQ(beside.size(), dates) << beside.join(u'|').toStdString();
    }
}

// A number goes into the comma-separated file as the page prints it, in the
// file's own notation whatever the office's locale: its decimals after a
// full stop, its thousands parted by a comma only where the page parts them
// (a measurement prints "1234,50" in Germany, an amount "3.838,00").
TEST_F(ReportOutput, CsvWritesEachNumberAsThePagePrintsItInEveryLocale) {
    using School = datastore::testing::FixtureSchool;
    execute(QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Height = 1234.5 WHERE Pupil_Id = %1")
                .arg(School::alice));
    execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, "
                           "Description, Amount) VALUES (%1, 9, 'Costumes', 3623)")
                .arg(School::invBrownAutumn));
    struct Case {
        QLocale locale;
        const char* height; // as printed
        const char* total;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "1234.50", "3,838.00"},
        {QLocale(QLocale::German, QLocale::Germany), "1234,50", "3.838,00"},
        {QLocale(QLocale::French, QLocale::France), "1234,50", "3\u202F838,00"},
        {QLocale(QLocale::German, QLocale::Switzerland), "1234.50", "3\u2019838.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        useLocale(c.locale);
        const QString brownAutumn =
            QStringLiteral("({Invoices.Invoice_id} = %1)").arg(School::invBrownAutumn);
        struct Run {
            const char* report;
            QString selection;
            const char* printed;
            const char* written; // a field of the file
        } runs[] = {{"Course_Sizes.rpt", QString(), c.height, ",1234.50,"},
                    {"Invoice.rpt", brownAutumn, c.total, ",\"3,838.00\"\r\n"}};
        for (const Run& run : runs) {
            SCOPED_TRACE(run.report);
            request(shipped(QLatin1String(run.report)));
            GCR_Request.Record_Selection = run.selection;
            ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
            bool printed = false;
            for (const report::Page& p : GCR_Report->pages())
                for (const report::PlacedItem& it : p.items)
                    printed = printed || (it.numeric && it.text == QString::fromUtf8(run.printed));
            EXPECT_TRUE(printed) << "the page does not print " << run.printed;
            request(shipped(QLatin1String(run.report)));
            GCR_Request.Record_Selection = run.selection;
            const QString csv = exportText(QStringLiteral("4"), QStringLiteral("csv"));
            EXPECT_TRUE(csv.contains(QLatin1String(run.written))) << csv.toStdString();
        }
    }
}

namespace {

// A data export holds each text as the locale writes it: the isolates that
// keep a right-to-left weekday or date in its place on the page stay on the
// page, and a spreadsheet's filter or equality on a weekday's name finds its
// cells. Every shipped report, in Excel, Excel data and CSV.
TEST_F(ReportOutput, DataExportsHoldTheirTextsWithoutThePagesIsolates) {
    const QStringList files =
        QDir(QStringLiteral(BREVALTO_REPORT_FORMATS)).entryList({QStringLiteral("*.rpt")});
    ASSERT_GE(files.size(), 15);
    const auto isolate = [](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; };
    for (const char* locale : {"ar_EG", "he_IL"}) {
        SCOPED_TRACE(locale);
        useLocale(QLocale(QString::fromLatin1(locale)));
        const QString monday = ui::weekdayName(2, ui::formatLocale());
        const QString saturday = ui::weekdayName(7, ui::formatLocale());
        ASSERT_TRUE(saturday.isRightToLeft());
        // The cells that hold a weekday's name: alone, or starting a text.
        const QMap<QString, QStringList> days = {
            {QStringLiteral("Course_Costs.rpt"), {monday, saturday}},
            {QStringLiteral("Term_Calendar.rpt"), {monday, saturday}},
            {QStringLiteral("Course_Register.rpt"), {monday + u' '}},
            {QStringLiteral("Course_Pupils.rpt"), {monday + u' '}},
        };
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            for (const char* kind : {"2", "3", "4"}) {
                SCOPED_TRACE(kind);
                const bool csv = QLatin1String(kind) == QLatin1String("4");
                request(shipped(name));
                const QString out =
                    tempPath(QStringLiteral("%1.%2").arg(name, csv ? "csv" : "xlsx"));
                GCR_Request.Export_Type = QLatin1String(kind);
                GCR_Request.Export_File = out;
                ASSERT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
                const Table table =
                    csv ? csvTable(readFile(out))
                        : sheetTable(unzipMember(out, QStringLiteral("xl/worksheets/sheet1.xml")),
                                     unzipMember(out, QStringLiteral("xl/sharedStrings.xml")));
                QStringList found;
                for (const auto& row : table) {
                    for (const Cell& cell : row) {
                        EXPECT_FALSE(std::any_of(cell.text.begin(), cell.text.end(), isolate))
                            << cell.text.toStdString();
                        for (const QString& day : days.value(name))
                            if (day.endsWith(u' ') ? cell.text.startsWith(day) : cell.text == day)
                                found << day;
                    }
                }
                for (const QString& day : days.value(name))
                    EXPECT_TRUE(found.contains(day)) << "no cell holds " << day.toStdString();
            }
        }
    }
}

} // namespace
