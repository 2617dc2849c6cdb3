// The report engine's access layer on the fixture school: opening, joining
// selections, formulas, subreports, alerts, every export read back, and
// report files that are missing or wrong.
#include "datastore/Global_DB_Handling.h"
#include "platform/db/transaction.h"
#include "platform/report/report.h"
#include "platform/ui/messagebox.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

using namespace reports_test;

namespace {

// The suite adds nothing to the shared fixture. Its tests drive the access layer through global
// state: request() names the report file, a test then fills further fields of GCR_Request, and
// GCR_Open_Report or GCR_Run_Export acts on them. An opened report is inspected through
// GCR_Report, and messages are read back from boxes.
class AccessLayer : public ReportsTest {};

// Counts by plain text with letter case respected, so a short text is also found inside a longer
// one: "Extra 1" would be counted in "Extra 10" too.
int occurrences(const QString& text, const QString& what) {
    return int(text.count(what));
}

} // namespace

TEST_F(AccessLayer, OpenPointsEveryTableAtTheOpenDatabase) {
    request(fixture(QStringLiteral("family_invoices.rpt")));
    ASSERT_TRUE(GCR_Open_Report());
    ASSERT_TRUE(GCR_Report);
    // Tables, sections and objects are numbered from 1, so the loops run up to and including the
    // count.
    for (int t = 1; t <= GCR_Report->tableCount(); ++t)
        EXPECT_EQ(GCR_Report->table(t).location(), DB_Database_Name);
    // The subreport's table, stored as another database, reads this one too.
    report::Report* sub = nullptr;
    // The object's kind is tested before openSubreport() is called on it. The loops don't stop at
    // a hit, so with several subreports the last one would be kept.
    for (int s = 1; s <= GCR_Report->sectionCount(); ++s)
        for (int o = 1; o <= GCR_Report->section(s).objectCount(); ++o)
            if (GCR_Report->section(s).object(o).kind() == report::kind::Subreport)
                sub = &GCR_Report->section(s).object(o).openSubreport();
    // This has to be an ASSERT: the next check dereferences the pointer.
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->table(1).location(), DB_Database_Name);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(AccessLayer, ListWithGroupsAndTotalsReadsBackFromPdf) {
    request(fixture(QStringLiteral("invoice_list.rpt")));
    // The lambda is called on the spot, so the export has been written before pdfText reads the
    // path it returns. Inside it only EXPECT can be used, because a failing ASSERT returns without
    // a value and the lambda must return a QString.
    const QString text = pdfText([&] {
        const QString out = tempPath(QStringLiteral("list.pdf"));
        GCR_Request.Export_Type = QStringLiteral("9"); // no format: the engine's own PDF
        GCR_Request.Export_File = out;
        EXPECT_TRUE(GCR_Run_Export());
        return out;
    }());
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice List")));
    EXPECT_TRUE(text.contains(QStringLiteral("All invoices")));
    // Families in order with their totals; Dyer has no lines.
    const int adams = int(text.indexOf(QStringLiteral("Adams")));
    const int brown = int(text.indexOf(QStringLiteral("Brown")));
    const int clark = int(text.indexOf(QStringLiteral("Clark")));
    // indexOf gives -1 for a missing name, so adams >= 0 together with the rising order also
    // proves that Brown and Clark were found.
    EXPECT_TRUE(adams >= 0 && adams < brown && brown < clark) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Dyer")));
    // The last four amounts belong together: 192.30 + 240.00 + 50.00 = 482.30. A line lost from
    // the report or counted twice would upset one of them.
    for (const char* amount : {"80.10", "39.90", "0.20", "192.30", "240.00", "50.00", "482.30"})
        EXPECT_TRUE(text.contains(QLatin1String(amount))) << amount;
    // One footer for each family with lines; a fourth would mean that a family without lines had
    // been given a group.
    EXPECT_EQ(occurrences(text, QStringLiteral("Family total")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_FALSE(GCR_Report) << "an export releases the report";
}

TEST_F(AccessLayer, BlankRequestLeavesTheReportsOwnSelections) {
    request(fixture(QStringLiteral("invoice_alert.rpt")));
    ASSERT_TRUE(GCR_Open_Report());
    // With nothing requested the formula must come back exactly as stored, without a dangling "
    // and " at its end.
    EXPECT_EQ(GCR_Report->recordSelectionFormula(), QStringLiteral("{Invoices.Invoice_id} > 0"));
    EXPECT_EQ(GCR_Report->groupSelectionFormula(), QString());
}

TEST_F(AccessLayer, SelectionsAreJoinedToTheReportsOwn) {
    using S = datastore::testing::FixtureSchool;
    request(fixture(QStringLiteral("invoice_alert.rpt")));
    // The brackets belong to the request's text, since the join below adds none. Without them the
    // formula would read "a and b OR c", and the OR would escape the report's own condition. The
    // second field is written in lower case on purpose: both invoices must be found, so field
    // names are matched without regard to case.
    const QString chosen =
        QStringLiteral("({Invoices.Invoice_id} = %1 OR {invoices.invoice_id} = %2)")
            .arg(S::invBrownAutumn)
            .arg(S::invBrownExam);
    GCR_Request.Record_Selection = chosen;
    GCR_Request.Group_Selection = QStringLiteral("Count({Invoices.Invoice_id}) > 0");
    ASSERT_TRUE(GCR_Open_Report());
    EXPECT_EQ(GCR_Report->recordSelectionFormula(),
              QStringLiteral("{Invoices.Invoice_id} > 0 and ") + chosen);
    // No selection of its own: the request's alone.
    EXPECT_EQ(GCR_Report->groupSelectionFormula(), GCR_Request.Group_Selection);
    // The formula text alone doesn't prove that anything was filtered, so the report is also
    // exported and must hold exactly the two chosen invoices.
    const QString csv = exportText(QStringLiteral("4"), QStringLiteral("csv"));
    EXPECT_EQ(csv, QStringLiteral("%1,Autumn fees,0\r\n%2,Exam fees,0\r\n")
                       .arg(S::invBrownAutumn)
                       .arg(S::invBrownExam));
}

TEST_F(AccessLayer, SelectionValuesWithQuotesNeverChangeTheQuery) {
    request(fixture(QStringLiteral("invoice_list.rpt")));
    // Each selection puts quote marks inside a value, and rows is the number of invoice lines that
    // must be left. The first two values are single strings that match no family name, whatever
    // SQL they contain. In the last one the doubled quote stands for one quote inside the string,
    // so Clark alone supplies the 2 rows.
    struct Case {
        const char* selection;
        int rows;
    } cases[] = {
        {"{Families.Family_Name} = \"x' OR '1'='1\"", 0},
        {"{Families.Family_Name} = 'Brown\"; DELETE FROM Families; --'", 0},
        {"{Families.Family_Name} = \"Brown\"", 3},
        {"{Families.Family_Name} in ['Clark', \"O\"\"Brien\"]", 2},
    };
    for (const Case& c : cases) {
        request(fixture(QStringLiteral("invoice_list.rpt")));
        GCR_Request.Record_Selection = QString::fromUtf8(c.selection);
        const QString csv = exportText(QStringLiteral("4"), QStringLiteral("csv"));
        // Group header, details and footer rows; details carry an amount.
        const QRegularExpression amount(QStringLiteral(",\\d+\\.\\d\\d$"));
        // The pattern wants a comma and an amount with two decimals at the end of the line. A
        // group header such as "Adams,," doesn't match, but a footer such as ",Family
        // total,192.30" does, so this first count includes the footers.
        int details = 0;
        for (const QString& line : csv.split(QStringLiteral("\r\n")))
            details += line.contains(amount) ? 1 : 0;
        const int footers = int(csv.count(QStringLiteral("Family total")));
        // Taking the footers away leaves the invoice lines. For Brown, 3 lines and 1 footer match
        // the pattern, and 4 - 1 = 3.
        EXPECT_EQ(details - footers, c.rows) << c.selection << "\n" << csv.toStdString();
    }
    // Counted straight from the database after all the runs: the four families must still be
    // there, so the DELETE inside a value was never carried out.
    auto rs = DB_Database->openRecordset(QStringLiteral("SELECT Count(*) FROM Families"),
                                         db::RecordsetType::Snapshot);
    EXPECT_EQ(rs->field(0).toLong(), 4);
    EXPECT_TRUE(boxes.boxes().isEmpty())
        << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(AccessLayer, SelectionThatDoesNotReadIsACriteriaError) {
    request(fixture(QStringLiteral("invoice_list.rpt")));
    // The opening bracket is never closed, which makes the formula unreadable.
    GCR_Request.Record_Selection = QStringLiteral("({Families.Family_Name} = \"Brown\"");
    // The answer is queued before the call because the message box comes up while the report is
    // being opened.
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(GCR_Open_Report());
    // Stops the test when no box was shown, as the next line reads the first one.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
        QStringLiteral("Unexpected error in Criteria.  Try changing the criteria.")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Init_Report - Record error in ")));
}

TEST_F(AccessLayer, FormulasAreSetByExactName) {
    // A formula's value is itself formula text, so a string needs its own quotes: "\"Brown only\""
    // prints as Brown only. Where the name matches no formula, the report keeps its stored
    // heading.
    struct Case {
        const char* name;
        const char* value;
        const char* invoiceType;
        const char* heading; // what the report shows
    } cases[] = {
        {"Heading", "\"Brown only\"", "", "Brown only"},
        {"heading", "\"Brown only\"", "", "All invoices"}, // letter case differs: nothing set
        {"", "", "", "All invoices"},
    };
    for (const Case& c : cases) {
        request(fixture(QStringLiteral("invoice_list.rpt")));
        GCR_Request.Formula_Name = QString::fromUtf8(c.name);
        GCR_Request.Formula_Value = QString::fromUtf8(c.value);
        GCR_Request.Invoice_Type = QString::fromUtf8(c.invoiceType);
        const QString text = exportText(QStringLiteral("5"), QStringLiteral("txt"));
        EXPECT_TRUE(text.contains(QLatin1String(c.heading))) << c.name;
    }
    // A formula name that isn't found is passed over silently, with no message to the user.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(AccessLayer, InvoiceTypeIsSetAndARejectedFormulaStillRuns) {
    request(fixture(QStringLiteral("invoice_alert.rpt")));
    // The blanks around the 2 must be gone by the time the formula is set; the last check of this
    // test expects a bare "2".
    GCR_Request.Invoice_Type = QStringLiteral(" 2 ");
    GCR_Request.Formula_Name = QStringLiteral("Notice");
    // The closing quote is missing, so this formula is refused. That costs the user one message,
    // but the report still opens and the invoice type is still set.
    GCR_Request.Formula_Value = QStringLiteral("\"Show");
    boxes.queueAnswer(ui::AnswerOk);
    ASSERT_TRUE(GCR_Open_Report());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Unable to set up the function {@Notice} with \"Show because The "
                             "string is missing its closing quote (at character 1)"));
    EXPECT_EQ(GCR_Report->formulaField(1).text(), QStringLiteral("2"));
}

TEST_F(AccessLayer, EveryExportFormatReadsBack) {
    struct Case {
        const char* type;
        const char* ext;
    } cases[] = {{"1", "doc"}, {"6", "rtf"}, {"5", "txt"}, {"7", "html"}};
    for (const Case& c : cases) {
        request(fixture(QStringLiteral("invoice_list.rpt")));
        const QString text = exportText(QLatin1String(c.type), QLatin1String(c.ext));
        // The five texts come from different parts of the report: its title, a group footer, a
        // family's total, the grand total and the page footer. A format that drops any of these
        // parts fails here.
        for (const char* want : {"Invoice List", "Family total", "192.30", "482.30", "Page 1 of 1"})
            EXPECT_TRUE(text.contains(QLatin1String(want))) << c.type << " lacks " << want;
    }
    request(fixture(QStringLiteral("invoice_list.rpt")));
    const QString rtf = exportText(QStringLiteral("6"), QStringLiteral("rtf"));
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("Alice's Ballet 1")));
    request(fixture(QStringLiteral("invoice_list.rpt")));
    const QString html = exportText(QStringLiteral("7"), QStringLiteral("html"));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    // Either spelling of the apostrophe is valid HTML, so both are accepted.
    EXPECT_TRUE(html.contains(QStringLiteral("Alice&#39;s Ballet 1")) ||
                html.contains(QStringLiteral("Alice's Ballet 1")));
    request(fixture(QStringLiteral("invoice_list.rpt")));
    const QString txt = exportText(QStringLiteral("5"), QStringLiteral("txt"));
    // The plain text fills the gap between columns with blanks. The pattern asks for at least one
    // and leaves the column width free.
    EXPECT_TRUE(txt.contains(QRegularExpression(QStringLiteral("Family total +192\\.30"))));
}

TEST_F(AccessLayer, CsvAndHeaderlessExcelDropReportAndPageHeadersAndFooters) {
    request(fixture(QStringLiteral("invoice_list.rpt")));
    const QString csv = exportText(QStringLiteral("4"), QStringLiteral("csv"));
    // Each record ends with a line break, so the split leaves an empty piece after the last one,
    // which is skipped here.
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    // Every record has the table's three fields.
    EXPECT_EQ(lines.first(), QStringLiteral("Adams,,"));
    EXPECT_TRUE(lines.contains(QStringLiteral("%1,Alice's Ballet 1,80.10")
                                   .arg(datastore::testing::FixtureSchool::invAdamsAutumn)))
        << csv.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(",Family total,192.30"))) << csv.toStdString();
    // Two commas make three fields, even in group headers and footers, where unused fields stay
    // empty. The count relies on no value in the fixture containing a comma.
    for (const QString& line : lines)
        EXPECT_EQ(line.count(u','), 2) << line.toStdString();
    // Only the report's and the page's own headers and footers go; the family headers and footers
    // checked above stay.
    EXPECT_FALSE(csv.contains(QStringLiteral("Invoice List")));
    EXPECT_FALSE(csv.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(csv.contains(QStringLiteral("Grand total")));

    request(fixture(QStringLiteral("invoice_list.rpt")));
    const QString full = tempPath(QStringLiteral("full.xlsx"));
    GCR_Request.Export_Type = QStringLiteral("2");
    GCR_Request.Export_File = full;
    ASSERT_TRUE(GCR_Run_Export());
    // An .xlsx file is a zip archive that keeps cell texts and cell values in separate members, so
    // texts are looked for in one and numbers in the other.
    const QString strings = unzipMember(full, QStringLiteral("xl/sharedStrings.xml"));
    const QString sheet = unzipMember(full, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(strings.contains(QStringLiteral("Invoice List")));
    EXPECT_TRUE(strings.contains(QStringLiteral("Page 1 of 1")));
    // Amounts must be stored as numbers, not as text. A number carries no trailing zero, so 192.30
    // is written as 192.3.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>192.3</v>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>482.3</v>")));

    request(fixture(QStringLiteral("invoice_list.rpt")));
    const QString bare = tempPath(QStringLiteral("bare.xlsx"));
    // Type 3 is the workbook without headers, against type 2 above with them.
    GCR_Request.Export_Type = QStringLiteral("3");
    GCR_Request.Export_File = bare;
    ASSERT_TRUE(GCR_Run_Export());
    const QString bareStrings = unzipMember(bare, QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_TRUE(bareStrings.contains(QStringLiteral("Adams")));
    EXPECT_FALSE(bareStrings.contains(QStringLiteral("Invoice List")));
    EXPECT_FALSE(bareStrings.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_FALSE(bareStrings.contains(QStringLiteral("Grand total")));
    // The report file itself is unchanged by the suppression.
    EXPECT_FALSE(readFile(fixture(QStringLiteral("invoice_list.rpt")))
                     .contains(QStringLiteral("\"suppress\": true")));
}

TEST_F(AccessLayer, SubreportShowsEachFamilysInvoices) {
    request(fixture(QStringLiteral("family_invoices.rpt")));
    const QString text = exportText(QStringLiteral("5"), QStringLiteral("txt"));
    const int adams = int(text.indexOf(QStringLiteral("Adams")));
    const int brown = int(text.indexOf(QStringLiteral("Brown")));
    const int dyer = int(text.indexOf(QStringLiteral("Dyer")));
    const int lone = int(text.indexOf(QStringLiteral("Lone")));
    const int deposit = int(text.indexOf(QStringLiteral("Deposit")));
    // The first "Deposit" must stand between Adams and Brown, which shows that the subreport's
    // rows are printed under their own family and not gathered elsewhere.
    EXPECT_TRUE(adams < deposit && deposit < brown) << text.toStdString();
    EXPECT_GT(lone, dyer);
    EXPECT_EQ(occurrences(text, QStringLiteral("Autumn fees")), 3);
}

TEST_F(AccessLayer, SubreportTableMissingFromTheDatabaseFailsTheRunNamingIt) {
    // Qt's JSON getters return copies, so changing an inner object leaves the document as it was.
    // The test therefore unpacks level by level down to the subreport's table, changes it, and
    // puts every level back from the inside out. Leaving out one of those assignments would lose
    // the change. The positions 2, 0 and 1 follow the fixture's layout and must move with it.
    QJsonObject json = fixtureJson(QStringLiteral("family_invoices.rpt"));
    QJsonArray areas = json[QStringLiteral("areas")].toArray();
    QJsonObject details = areas[2].toObject();
    QJsonArray sections = details[QStringLiteral("sections")].toArray();
    QJsonObject section = sections[0].toObject();
    QJsonArray objects = section[QStringLiteral("objects")].toArray();
    QJsonObject sub = objects[1].toObject();
    QJsonObject holder = sub[QStringLiteral("subreport")].toObject();
    QJsonObject inner = holder[QStringLiteral("report")].toObject();
    // The alias stays Invoices, so the subreport's formulas still fit. Only the table behind it is
    // one that the database lacks, and the message must give that table's name, not the alias.
    inner[QStringLiteral("tables")] = QJsonArray{QJsonObject{
        {"alias", "Invoices"}, {"name", "Old_Invoices"}, {"location", "/elsewhere/other.mdb"}}};
    holder[QStringLiteral("report")] = inner;
    sub[QStringLiteral("subreport")] = holder;
    objects[1] = sub;
    section[QStringLiteral("objects")] = objects;
    sections[0] = section;
    details[QStringLiteral("sections")] = sections;
    areas[2] = details;
    json[QStringLiteral("areas")] = areas;
    request(writeReport(QStringLiteral("bad_sub.rpt"), json), QStringLiteral("5"),
            tempPath(QStringLiteral("bad_sub.txt")));
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(GCR_Run_Export());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("Old_Invoices")))
        << boxes.boxes()[0].text.toStdString();
    // A failed run must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("bad_sub.txt"))));
}

TEST_F(AccessLayer, AlertsShowTheirLastInstance) {
    request(fixture(QStringLiteral("invoice_alert.rpt")), QStringLiteral("5"),
            tempPath(QStringLiteral("alerts.txt")));
    boxes.queueAnswer(ui::AnswerOk);
    ASSERT_TRUE(GCR_Run_Export());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("An invoice without lines is in this run."));
    EXPECT_EQ(boxes.boxes()[0].style, 0);
    // Narrowed to invoices without the alert's condition: nothing is shown.
    request(fixture(QStringLiteral("invoice_alert.rpt")), QStringLiteral("5"),
            tempPath(QStringLiteral("alerts2.txt")));
    // The boxes are not cleared between the two runs, so a total still at 1 means that this run
    // showed none.
    GCR_Request.Record_Selection = QStringLiteral("{Invoices.Invoice_id} < 3");
    ASSERT_TRUE(GCR_Run_Export());
    EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_F(AccessLayer, BadReportFilesGetAMessageNamingTheFileAndTheFault) {
    const QString good = readFile(fixture(QStringLiteral("invoice_alert.rpt")));
    QString newer = good;
    // These replacements depend on the fixture's exact spelling and spacing. If the fixture were
    // laid out differently nothing would be replaced, the report would open as usual, and the case
    // would fail for that reason.
    newer.replace(QStringLiteral("\"version\": 1"), QStringLiteral("\"version\": 7"));
    QString other = good;
    other.replace(QStringLiteral("brevalto-report"), QStringLiteral("crystal"));
    QString table = good;
    table.replace(QStringLiteral("\"name\": \"Invoices\""), QStringLiteral("\"name\": \"Bills\""));
    struct Case {
        const char* file;
        QByteArray bytes; // empty name: no file at all
        const char* fault;
    } cases[] = {
        {"missing.rpt", QByteArray(), "does not exist"},
        {"empty.rpt", QByteArray(" \n"), "is empty"},
        {"notjson.rpt", QByteArray("{ \"format\": \"brevalto-report\", "), "not a report file"},
        {"other.rpt", other.toUtf8(), "not a report file"},
        {"newer.rpt", newer.toUtf8(), "newer version"},
        {"bills.rpt", table.toUtf8(), "Bills is not in the database"},
    };
    for (const Case& c : cases) {
        // A null QByteArray means that no file is written and only the path is used. The blank
        // file's bytes are not null, so that file does exist, and its white space counts as empty.
        const QString path = c.bytes.isNull() ? tempPath(QLatin1String(c.file))
                                              : writeText(QLatin1String(c.file), c.bytes);
        request(path);
        // Clearing in each round lets the count of 1 below stand for this case alone.
        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        EXPECT_FALSE(GCR_Open_Report()) << c.file;
        ASSERT_EQ(boxes.boxes().size(), 1) << c.file;
        const QString text = boxes.boxes()[0].text;
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.fault))) << text.toStdString();
    }
}

TEST_F(AccessLayer, FieldTheDatabaseLacksFailsTheExportWithItsName) {
    QString text = readFile(fixture(QStringLiteral("invoice_alert.rpt")));
    // The closing quote and brace are part of the search text, so the field is replaced only where
    // it ends a JSON string that is the last value of its object.
    text.replace(QStringLiteral("{Invoices.Invoice_Reason}\"}"),
                 QStringLiteral("{Invoices.Invoice_Colour}\"}"));
    request(writeText(QStringLiteral("colour.rpt"), text.toUtf8()), QStringLiteral("1"),
            tempPath(QStringLiteral("colour.doc")));
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(GCR_Run_Export());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Unable to export the report ")));
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral(" as Word")));
    // The message gives the field in lower case, unlike its spelling in the report file.
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("invoices.invoice_colour")));
    EXPECT_TRUE(logText().contains(QStringLiteral("destination dll = ")));
}

TEST_F(AccessLayer, LongReportBreaksPagesAndNumbersThem) {
    // Eighty more lines on the Adams autumn invoice.
    auto rs = DB_Database->openRecordset(
        QStringLiteral("SELECT Invoice_id FROM Invoices INNER JOIN Families ON "
                       "Invoice_Family_Id = Family_id WHERE Family_Name = 'Adams' AND "
                       "Invoice_Reason = 'Autumn fees'"),
        db::RecordsetType::Snapshot);
    const int adamsAutumn = rs->field(0).toLong();
    // The eighty inserts form one transaction, committed before the report runs so that it prints
    // them all.
    db::Transaction trans(*DB_Workspace);
    for (int i = 0; i < 80; ++i)
        execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, "
                               "Description, Amount) VALUES (%1, 8, 'Extra %2', 1)")
                    .arg(adamsAutumn)
                    .arg(i, 2, 10, QLatin1Char('0')));
    trans.commit();
    request(fixture(QStringLiteral("invoice_list.rpt")));
    const QString out = tempPath(QStringLiteral("long.pdf"));
    GCR_Request.Export_Type = QStringLiteral("0");
    GCR_Request.Export_File = out;
    ASSERT_TRUE(GCR_Run_Export());
    const QString all = pdfText(out);
    // The PDF's text separates pages with a form feed, so the number of pieces is the number of
    // pages.
    const QStringList pages = all.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    const QString page1 = pages[0], page2 = pages[1];
    EXPECT_TRUE(page1.contains(QStringLiteral("Page 1 of 2")));
    EXPECT_TRUE(page2.contains(QStringLiteral("Page 2 of 2")));
    // The page header repeats; every line is printed once.
    EXPECT_TRUE(page2.contains(QStringLiteral("Description")));
    // The numbers are padded to two digits here and in the inserts, from "00" to "79", so that no
    // text is contained in another. Unpadded, "Extra 1" would be counted 11 times: once for itself
    // and once each for 10 to 19.
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(occurrences(all, QStringLiteral("Extra %1").arg(i, 2, 10, QLatin1Char('0'))), 1);
    // The grand total of the plain fixture plus the new lines: 482.30 + 80 × 1.00 = 562.30.
    EXPECT_TRUE(all.contains(QStringLiteral("562.30")));
}

TEST_F(AccessLayer, PersonalHeaderIsFoundBesideAPersonalList) {
    Glob_Settings.Repfmt_Dir = tempPath(QStringLiteral("formats"));
    // A list inside the formats folder is the shared one, so neither a folder nor a header is
    // reported.
    Glob_Settings.RepLst_File = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
    QString dir, header;
    GCR_Find_Personal_Header(dir, header);
    EXPECT_TRUE(dir.isEmpty() && header.isEmpty());
    // The folder has to exist before a file can be written into it further down.
    QDir().mkpath(tempPath(QStringLiteral("mine")));
    // A list in any other folder counts as personal. Its folder is reported at once, the header
    // only when a PrtHead.rpt lies beside the list, so the same call is made before and after that
    // file is written.
    Glob_Settings.RepLst_File = tempPath(QStringLiteral("mine/mylist.lst"));
    GCR_Find_Personal_Header(dir, header);
    EXPECT_EQ(dir, tempPath(QStringLiteral("mine")));
    EXPECT_TRUE(header.isEmpty());
    writeText(QStringLiteral("mine/PrtHead.rpt"), "{}");
    GCR_Find_Personal_Header(dir, header);
    EXPECT_EQ(header, tempPath(QStringLiteral("mine/PrtHead.rpt")));
    // Glob_Settings is global, so the paths set here are put back to the start-up values for
    // whatever runs next.
    Glob_Settings = Startup_Settings();
}
