// The school's report set as it ships (reports/formats): every entry of the
// standard list opens and runs, with the selections its needs call for, on
// the fixture school and on a generated sample school; and what a few of the
// reports print, read back from their PDF.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Sample_School.h"
#include "platform/db/engine.h"
#include "platform/report/model.h"
#include "platform/report/pdfwriter.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/Report_Lists.h"
#include "reports/Report_Selections.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

using namespace reports_test;

namespace {

// The macro must be defined by the build as a string literal, since QStringLiteral accepts nothing
// else.
QString formats() {
    return QStringLiteral(BREVALTO_REPORT_FORMATS);
}

// One entry of the shipped list, as far as running it needs.
struct ListEntry {
    QString type, file, title, recordSelection, groupSelection, script;
    int number = 0;
    // One code per criterion, in the order terms, courses, activities, pupils, activity dates,
    // changed pupils. A code that leaves 1 when divided by 4 means the report does not use that
    // criterion; chooseOne() splits the others into their flags.
    int needs[6] = {};
    // The value 3 makes run() ask for invoice type 1; other values leave the request's type alone.
    int notices = 0;
};

// GoogleTest finds this by its name and argument type and uses it to show the parameter of a
// failing case; without it the entry would be dumped as raw bytes.
void PrintTo(const ListEntry& e, std::ostream* os) {
    *os << e.number << " " << e.title.toStdString();
}

// Splits the list into entries of 16 items (quoted texts may hold commas).
std::vector<ListEntry> shippedList() {
    QFile f(formats() + QStringLiteral("/zrepfmt.lst"));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<ListEntry> entries;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Also takes off the carriage return that a file with Windows line ends leaves after the
        // split at the line feed.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        QStringList items;
        QString item;
        // A quote only switches this flag and is itself dropped, so "Pupils, by course",3 gives
        // the two items Pupils, by course and 3.
        bool quoted = false;
        for (QChar c : line) {
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (c == QLatin1Char(',') && !quoted) {
                items << item;
                item.clear();
            } else
                item += c;
        }
        // The last item has no comma after it and is added here; 15 commas outside quotes make 16
        // items.
        items << item;
        // A line of the wrong length is reported and then skipped, which keeps the fixed positions
        // up to items[15] in range.
        EXPECT_EQ(items.size(), 16) << line.toStdString();
        if (items.size() != 16)
            continue;
        // toInt() gives 0 for text that is no number. In a needs code that 0 is caught by the
        // check of the codes in ListNamesOnlyShippedFilesAndKnownCodes.
        ListEntry e;
        e.type = items[0];
        e.number = items[1].toInt();
        e.file = items[2];
        e.title = items[3];
        e.recordSelection = items[4];
        e.groupSelection = items[5];
        for (int i = 0; i < 6; ++i)
            e.needs[i] = items[6 + i].toInt();
        e.notices = items[12].toInt();
        e.script = items[15];
        entries.push_back(e);
    }
    return entries;
}

// Keeps the entries with a blank type, which are the ones that name a report to run; those marked
// with an asterisk or an apostrophe are left out.
std::vector<ListEntry> shippedReports() {
    std::vector<ListEntry> reports;
    for (const ListEntry& e : shippedList())
        if (e.type.trimmed().isEmpty())
            reports.push_back(e);
    return reports;
}

// Chooses one row (an id or a date) for criterion i and joins its selection
// to the request as the reports screen builds and joins it for the entry's
// code: by the criterion's own builder, the flags of the code taken off.
void chooseOne(int i, int code, qint32 id, const QDate& date) {
    const Requirement_Parts parts = Split_Requirement(quint8(code));
    // Indexed by criterion, in step with ListEntry::needs and with the builders below. The gap at
    // 4 is the activity dates, whose list holds dates and not ids.
    Selection_List<qint32>* const lists[] = {&Glob_Sel_Terms, &Glob_Sel_Courses,
                                             &Glob_Sel_Exams, &Glob_Sel_Pupils,
                                             nullptr,         &Glob_Changed_Pupils};
    using Builder = void (*)(bool, QString&, QString&, quint8&);
    // The family flag swaps the builder but not the list: families are worked out from the chosen
    // or changed pupils.
    const Builder builders[] = {
        Setup_Terms, Setup_courses,
        Setup_exams, parts.Family ? Setup_Pupil_Families : Setup_pupils,
        Setup_Dates, parts.Family ? Setup_Changed_Families : Setup_Changed_Pupils};
    if (lists[i]) {
        // Emptied first, so a second run in the same test does not add its id to that of the
        // first.
        lists[i]->reset();
        lists[i]->append(id);
    } else {
        Glob_Sel_Activity_Dates.reset();
        Glob_Sel_Activity_Dates.append(date);
    }
    QString selection, description;
    // Starts as a failure, so the check below passes only if the builder itself reports a built
    // selection.
    quint8 result = Selection_Failed;
    builders[i](parts.Invoice, selection, description, result);
    EXPECT_EQ(result, Selection_Built) << i;
    // A choice that keeps whole invoices is a Sum over their lines, which can be judged only when
    // a group's records have been read. It therefore goes to the group selection, and the others
    // go to the record selection.
    Join_Selection(parts.Group || Chooses_Whole_Invoices(i, parts.Family, parts.Invoice)
                       ? GCR_Request.Group_Selection
                       : GCR_Request.Record_Selection,
                   selection);
}

// Shared by the tests that run one report after another: run() exports a list entry, and
// openSampleSchool() moves the rest of a test to another database.
class ReportSet : public ReportsTest {
protected:
    // Runs one entry to a PDF, with every criterion it uses chosen (one row
    // of the school), or none; the PDF's path.
    QString run(const ListEntry& e, bool withCriteria, qint32 id, const QDate& date) {
        request(formats() + QLatin1Char('/') + e.file);
        // The entry's own selections go in first, because chooseOne() joins the criteria to what
        // the request already holds.
        GCR_Request.Record_Selection = e.recordSelection;
        GCR_Request.Group_Selection = e.groupSelection;
        if (withCriteria)
            for (int i = 0; i < 6; ++i) {
                const int code = e.needs[i];
                // The flags are multiples of 4 and do not change the remainder: 5 % 4 = 1 is
                // passed over just as 1 is, while 6 % 4 = 2 is chosen.
                if (code % 4 == 1)
                    continue;
                chooseOne(i, code, id, date);
            }
        if (e.notices == 3)
            GCR_Request.Invoice_Type = QStringLiteral("1");
        // Named by the entry's number alone, so the runs of one entry within a test write to the
        // same path.
        const QString out = tempPath(QStringLiteral("entry-%1.pdf").arg(e.number));
        GCR_Request.Export_Type = QStringLiteral("9"); // the engine's own PDF
        GCR_Request.Export_File = out;
        // Boxes and log go into the message because the export itself only answers true or false.
        EXPECT_TRUE(GCR_Run_Export()) << e.title.toStdString() << ": "
                                      << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString()
                                      << logText().toStdString();
        // The size is also 0 for a file that does not exist, so this covers a missing PDF as well
        // as an empty one.
        EXPECT_GT(QFileInfo(out).size(), 0) << e.title.toStdString();
        return out;
    }
    // A smaller generated school in place of the fixture, built once per
    // build of this program and copied for each test.
    void openSampleSchool() {
        // Tests write to their school, for instance to add registrations, so the kept file is only
        // a source for copies and is not opened itself.
        const QString made = datastore::testing::keptSchoolFile(
            QStringLiteral("sample-school"), [](db::Database& database) {
                datastore::sample::SampleSchoolSize size;
                size.families = 40;
                size.pupils = 60;
                size.courses = 8;
                size.registers = 150;
                size.activities = 6;
                datastore::sample::loadSampleSchool(database,
                                                    datastore::sample::generateSampleSchool(size));
            });
        const QString path = tempPath(QStringLiteral("sample.mdb"));
        ASSERT_TRUE(QFile::copy(made, path));
        // A copy takes over the permissions of its source; a read-only kept file would give a
        // database that the tests could not change.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // From here on the reports and the test's own SQL use the sample school. The name is set
        // along with the pointer so that the two agree.
        DB_Database = &DB_Workspace->openDatabase(path);
        DB_Database_Name = DB_Database->name();
    }
};

// One case per report of the shipped list, so that each runs on its own.
class EveryReport : public ReportSet, public ::testing::WithParamInterface<ListEntry> {};

// GoogleTest allows only letters, digits and underscores in a case name and wants each one unique.
// Titles may hold blanks and commas, so the number is used.
std::string entryName(const ::testing::TestParamInfo<ListEntry>& info) {
    return "Entry" + std::to_string(info.param.number);
}

TEST_P(EveryReport, RunsOnTheFixtureAndTheSampleSchool) {
    const ListEntry& e = GetParam();
    SCOPED_TRACE(e.title.toStdString());
    // Ids of the fixture's first rows; 16 Nov 2024 is its exam day.
    run(e, false, 1, QDate(2024, 11, 16));
    // One id serves for every criterion the entry uses: term 1, course 1, pupil 1 and so on. In
    // the run without criteria the id and date are ignored.
    run(e, true, 1, QDate(2024, 11, 16));
    // The order matters: the fixture runs must come first, since this call replaces the open
    // database for the rest of the test.
    openSampleSchool();
    run(e, false, 3, QDate(2025, 3, 8));
    run(e, true, 3, QDate(2025, 3, 8));
    // Checked once for all four runs; a report that finishes but put up a message on the way still
    // fails.
    EXPECT_TRUE(boxes.boxes().isEmpty())
        << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString();
}

// The list is read while the cases are being generated, before any test runs. A list that reads as
// empty makes no cases here, and the test below is the one that fails on it.
INSTANTIATE_TEST_SUITE_P(ShippedList, EveryReport, ::testing::ValuesIn(shippedReports()),
                         entryName);

TEST_F(ReportSet, ListNamesOnlyShippedFilesAndKnownCodes) {
    const auto list = shippedList();
    ASSERT_FALSE(list.empty());
    QStringList numbers;
    for (const ListEntry& e : list) {
        SCOPED_TRACE(e.title.toStdString());
        EXPECT_TRUE(QStringList({"", "*", "'"}).contains(e.type));
        // The checks that follow concern reports; an entry of another type needs no file, codes or
        // number of its own.
        if (e.type != QLatin1String(""))
            continue;
        EXPECT_TRUE(QFile::exists(formats() + QLatin1Char('/') + e.file));
        EXPECT_FALSE(e.title.trimmed().isEmpty());
        // The remainder must be 1, 2 or 3, so 4 and 8 are refused as well as 0, and 31 is the
        // highest code allowed.
        for (int code : e.needs)
            EXPECT_TRUE(code % 4 >= 1 && code < 32) << code;
        EXPECT_TRUE(e.script.isEmpty() ||
                    QStringList({"?InTerms", "?InActDts", "?CrsCosts"}).contains(e.script));
        // The numbers name both the cases of EveryReport and their PDFs, so a repeated one would
        // clash.
        EXPECT_FALSE(numbers.contains(QString::number(e.number)));
        numbers << QString::number(e.number);
    }
    EXPECT_TRUE(QFile::exists(formats() + QStringLiteral("/PrtHead.rpt")));
}

TEST_F(ReportSet, InvoicePrintsOnePerPageWithTheStoredTotal) {
    request(formats() + QStringLiteral("/Invoice.rpt"));
    // Two invoices are chosen so that a page break between them can be seen: Adams on page 1,
    // Brown on page 2 and nothing on page 3.
    GCR_Request.Record_Selection =
        QStringLiteral("({Invoices.Invoice_id} = %1 OR {Invoices.Invoice_id} = %2)")
            .arg(datastore::testing::FixtureSchool::invAdamsAutumn)
            .arg(datastore::testing::FixtureSchool::invBrownAutumn);
    GCR_Request.Invoice_Type = QStringLiteral("0");
    // Each payment text is different, so the page shows which one was printed. For invoice type 0
    // the course details are expected and the exam details are not.
    execute(QStringLiteral(
        "UPDATE Standard_Values SET Course_Payment_Details = 'Pay at the second lesson', "
        "Exam_Payment_Details = 'Exam fees by return', Cheque_Payments = 'Eastwick Dance'"));
    const QString out = tempPath(QStringLiteral("invoices.pdf"));
    GCR_Request.Export_Type = QStringLiteral("9");
    GCR_Request.Export_File = out;
    ASSERT_TRUE(GCR_Run_Export());
    const QString first = pdfText(out, 1), second = pdfText(out, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("Eastwick School of Dance")));
    EXPECT_TRUE(first.contains(QStringLiteral("Adams")));
    EXPECT_TRUE(first.contains(QStringLiteral("120.00"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Pay at the second lesson"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Exam fees by return")));
    EXPECT_TRUE(second.contains(QStringLiteral("Brown")));
    // The two Brown lines of 135.00 and 80.00 add up to 215.00.
    EXPECT_TRUE(second.contains(QStringLiteral("215.00"))) << second.toStdString();
    EXPECT_TRUE(pdfText(out, 3).trimmed().isEmpty());
}

// A first name too long for the invoice's Pupil column wraps, and its row
// grows to hold it: every line of the name prints, each above the next row,
// with the report engine's PDF writer and with Qt's, which prints a report
// the engine's writer cannot.
TEST_F(ReportSet, AWrappedNameInAnInvoiceLineGrowsItsRow) {
    // Changed before the report is opened, so that the layout is made with the long name.
    execute(QStringLiteral("UPDATE Pupils SET Pupil_FirstName = 'Alexandra Wilhelmina "
                           "Josephine' WHERE Pupil_FirstName = 'Alice'"));
    request(formats() + QStringLiteral("/Invoice.rpt"));
    GCR_Request.Record_Selection = QStringLiteral("{Invoices.Invoice_id} = %1")
                                       .arg(datastore::testing::FixtureSchool::invAdamsAutumn);
    GCR_Request.Invoice_Type = QStringLiteral("0");
    ASSERT_TRUE(GCR_Open_Report());
    // Both documents are made from the same open report, so a difference between them comes from
    // the writers and not from the layout.
    const std::pair<const char*, QByteArray> documents[] = {
        {"the engine's writer", report::pdfDocument(*GCR_Report)},
        {"Qt's writer", report::qtPdfDocument(*GCR_Report)}};
    for (const auto& [writer, pdf] : documents) {
        SCOPED_TRACE(writer);
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        const QString path = writeText(QStringLiteral("wrapped.pdf"), pdf);
        // Each word's box, top to bottom, in points.
        QMap<QString, QRectF> words;
        QStringList html;
        for (const PdfWord& w : pdfWords(path)) {
            // A word that occurs more than once keeps only the box of its last occurrence, because
            // insert() replaces an earlier value.
            words.insert(w.text, w.box);
            html << w.text;
        }
        // Checked before the boxes are used: value() gives an empty rectangle for a missing word,
        // and the comparisons below would then mean nothing.
        for (const char* word : {"Alexandra", "Josephine", "Arthur", "Ballet", "Jazz"})
            ASSERT_TRUE(words.contains(QLatin1String(word)))
                << word << " in " << html.join(u' ').toStdString();
        const QRectF first = words.value(QStringLiteral("Alexandra"));
        const QRectF last = words.value(QStringLiteral("Josephine"));
        // The last word must start below the first one, with a point to spare for boxes that
        // overlap slightly. On a single line the two tops would be level and this would fail.
        EXPECT_GT(last.top(), first.bottom() - 1) << "the name did not wrap";
        EXPECT_LE(last.bottom(), words.value(QStringLiteral("Arthur")).top())
            << "the name's last line runs into the next row";
        EXPECT_LE(last.bottom(), words.value(QStringLiteral("Jazz")).top());
        // And it shows: the page has ink where the last line stands, and it
        // is not cut off at the foot of its row.
        QProcess render;
        // At 144 dots to the inch one point is two pixels, which is where the factor 2 below comes
        // from. The single-file option keeps a page number out of the name, so the result is
        // wrapped.pgm.
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-gray"),
                      QStringLiteral("-singlefile"), path, tempPath(QStringLiteral("wrapped"))});
        ASSERT_TRUE(render.waitForFinished(20000));
        const QImage page(tempPath(QStringLiteral("wrapped.pgm")));
        ASSERT_FALSE(page.isNull());
        int ink = 0, inkBelowMiddle = 0;
        // Scales the word's box from points to pixels: a left edge at 50.4 points becomes pixel
        // 100. QRect counts its bottom right corner as inside, hence the <= in both loops.
        const QRect pixels(QPoint(int(last.left() * 2), int(last.top() * 2)),
                           QPoint(int(last.right() * 2), int(last.bottom() * 2)));
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    ++ink;
                    // The comparison adds 1 for a dark pixel in the lower half of the box and 0
                    // otherwise.
                    inkBelowMiddle += y > pixels.center().y();
                }
        EXPECT_GT(ink, 40) << "the name's last line does not show";
        // Letters cut off at the foot would leave their ink in the upper half. With 200 dark
        // pixels, more than 40 must lie below the middle.
        EXPECT_GT(inkBelowMiddle, ink / 5) << "the name's last line is cut off";
    }
}

// One value of the open database.
QVariant valueOf(const QString& sql) {
    // Gives the first field of the first row as text. A query without rows fails the test but
    // still returns a null value, so the caller goes on with an empty string.
    auto rs = DB_Database->openRecordset(sql, db::RecordsetType::Snapshot);
    EXPECT_FALSE(rs->eof()) << sql.toStdString();
    return rs->eof() ? QVariant() : QVariant(rs->field(0).toString());
}

// The whole text must match, not a part of it, and the first match in the page's item order wins.
// The pointer leads into the page's own items and is good only while that report stays open.
const report::PlacedItem* itemWith(const report::Page& page, const QString& text) {
    for (const auto& it : page.items)
        if (it.text == text)
            return &it;
    return nullptr;
}

// The text on the same line as a label, at the right.
QString besideOf(const report::Page& page, const report::PlacedItem& label) {
    // Items belong to one line only if their y is exactly equal. The first fitting item in page
    // order is returned, not the nearest, which is enough where a label has a single amount beside
    // it.
    for (const auto& it : page.items)
        if (&it != &label && it.y == label.y && it.x > label.x && !it.text.isEmpty())
            return it.text;
    return {};
}

TEST_F(ReportSet, TheShippedInvoiceTellsTheBalanceBelowItsLinesAndKeepsItsNoticesApart) {
    // The Brown family's autumn invoice (135.00 and 80.00), part paid and the
    // rest written off: nothing is owed.
    const QString invoice =
        valueOf(QStringLiteral("SELECT I.Invoice_id FROM Invoices AS I INNER JOIN Families AS F ON "
                               "I.Invoice_Family_Id = F.Family_id WHERE F.Family_Name = 'Brown' "
                               "AND I.Invoice_Reason = 'Autumn fees'"))
            .toString();
    execute(QStringLiteral("INSERT INTO Receipts (Receipt_Invoice_id, Receipt_Date, "
                           "Receipt_Amount, Receipt_Method) VALUES (%1, #10/01/2024#, 150, "
                           "'Cheque')")
                .arg(invoice));
    // The write-off is a negative line, so the invoice total becomes 215.00 - 65.00 = 150.00, and
    // the receipt of 150 brings the balance to 0.00.
    execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, "
                           "Description, Amount) VALUES (%1, 9, 'Written off', -65)")
                .arg(invoice));
    // Payment details long enough to take two lines.
    const QString details = QStringLiteral(
        "Please pay by the second lesson of the term, by bank transfer to the school account "
        "or in cash at the office; a family with more than one pupil may pay in two parts.");
    // The details go into the statement between single quotes, so the text above must not contain
    // an apostrophe.
    execute(QStringLiteral("UPDATE Standard_Values SET Course_Payment_Details = '%1', "
                           "Cheque_Payments = 'Eastwick Dance'")
                .arg(details));
    request(formats() + QStringLiteral("/Invoice.rpt"));
    GCR_Request.Record_Selection = QStringLiteral("({Invoices.Invoice_id} = %1)").arg(invoice);
    GCR_Request.Invoice_Type = QStringLiteral("0");
    // This test and the ones below look at the laid-out pages directly, where positions and sizes
    // can be compared, and write no PDF.
    ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
    ASSERT_EQ(GCR_Report->pageCount(), 1);
    const report::Page& page = GCR_Report->pages()[0];

    // A wrapped text remains one placed item, so it is found by its full wording and its height
    // tells how many lines it takes.
    const report::PlacedItem* pay = itemWith(page, details);
    const report::PlacedItem* cheques =
        itemWith(page, QStringLiteral("Cheques payable to: Eastwick Dance"));
    ASSERT_TRUE(pay && cheques);
    // Positions are in twips, 20 to the point: 300 is 15 points, more than a single line needs.
    EXPECT_GT(pay->h, 300) << "the details take two lines";
    EXPECT_GE(cheques->y, pay->y + pay->h) << "the cheque line stands below the details";

    struct Row {
        const char* label;
        const char* amount;
    } rows[] = {{"Invoice total", "150.00"}, {"Received", "150.00"}, {"Balance due", "0.00"}};
    // Holds the y of the label before, so each row must stand lower than the last: total,
    // received, balance.
    int above = 0;
    for (const Row& r : rows) {
        const report::PlacedItem* label = itemWith(page, QLatin1String(r.label));
        ASSERT_NE(label, nullptr) << r.label;
        EXPECT_EQ(besideOf(page, *label), QLatin1String(r.amount)) << r.label;
        EXPECT_GT(label->y, above) << r.label;
        above = label->y;
    }
    EXPECT_EQ(itemWith(page, QStringLiteral("Total due")), nullptr);
    EXPECT_NE(itemWith(page, QStringLiteral("Written off")), nullptr);
    EXPECT_NE(itemWith(page, QStringLiteral("Page 1 of 1")), nullptr);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

TEST_F(ReportSet, TheShippedCoursePupilsReportCarriesACourseAcrossAPageBreak) {
    openSampleSchool();
    // Every pupil on the first course by title: more than a page of pupils.
    const QString course =
        valueOf(QStringLiteral("SELECT Course_id FROM Courses ORDER BY Course_Title")).toString();
    const QString title =
        valueOf(QStringLiteral("SELECT Course_Title FROM Courses WHERE Course_id = %1").arg(course))
            .toString();
    // Pupils already on the course are left out, so that nobody is registered for it twice.
    execute(QStringLiteral("INSERT INTO Register_Courses (Pupil_id, Course_id) SELECT Pupil_id, "
                           "%1 FROM Pupils WHERE Pupil_id NOT IN (SELECT Pupil_id FROM "
                           "Register_Courses WHERE Course_id = %1)")
                .arg(course));
    request(formats() + QStringLiteral("/Course_Pupils.rpt"));
    ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
    const auto& pages = GCR_Report->pages();
    // Without a second page there would be no break to look at, and the loop below would prove
    // nothing.
    ASSERT_GE(pages.size(), 2u);

    int continued = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        std::vector<const report::PlacedItem*> items;
        for (const auto& it : pages[p].items)
            if (it.type == report::PlacedItem::Text && !it.text.isEmpty())
                items.push_back(&it);
        // Page items need not come in reading order. The stable sort puts them from top to bottom
        // and keeps the order of those that share a line.
        std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->y < b->y; });
        // -1 means none seen yet. A page with no detail lines fails the comparison below, since -1
        // is not greater than another -1 or than a heading's position.
        int lastDetail = -1, lastHeader = -1, firstDetail = -1;
        for (const auto* it : items) {
            if (it->areaKind == report::area::Details) {
                lastDetail = it->y;
                if (firstDetail < 0)
                    firstDetail = it->y;
            }
            if (it->areaKind == report::area::GroupHeader)
                lastHeader = it->y;
        }
        // A course heading always has pupils under it on its page.
        EXPECT_GT(lastDetail, lastHeader);
        if (p == 0)
            continue;
        // A page that starts among a course's pupils names the course,
        // continued, and its column headings first.
        const auto* top = items.front();
        EXPECT_TRUE(top->areaKind == report::area::PageHeader ||
                    top->areaKind == report::area::GroupHeader)
            << top->text.toStdString();
        // A group heading at the top means that a new course starts with the page, so nothing is
        // continued there and only the page header case is checked further.
        if (top->areaKind == report::area::PageHeader) {
            ++continued;
            EXPECT_TRUE(top->text.endsWith(QStringLiteral(" (continued)")))
                << top->text.toStdString();
            bool headings = false;
            for (const auto* it : items)
                if (it->text == QLatin1String("Pupil") && it->y < firstDetail)
                    headings = true;
            EXPECT_TRUE(headings);
        }
    }
    // Makes sure the branch above was taken at least once; otherwise its checks could all be
    // passed over.
    EXPECT_GE(continued, 1);
    // The counter does not say which course was continued, so the one that was filled with every
    // pupil is looked for by its title.
    bool found = false;
    for (const auto& page : pages)
        found = found || itemWith(page, title + QStringLiteral(" (continued)"));
    EXPECT_TRUE(found) << title.toStdString();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

TEST_F(ReportSet, MeasurementColumnsEachHaveTheirOwnRoomAtTheSchoolsHeadings) {
    // The headings differ in length on purpose; the sixth is long enough to need wrapping in a
    // narrow column. The fourth is not set here and is expected as "Dress 4".
    execute(QStringLiteral(
        "UPDATE Standard_Values SET Pupil_Dress1_Heading = 'Leotard', Pupil_Dress2_Heading = "
        "'Show costume', Pupil_Dress3_Heading = 'Tutu', Pupil_Dress6_Heading = 'Competition "
        "dress and headpiece'"));
    execute(QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Dress1 = 'Medium', Pupil_Dress2 = "
                           "'Age 9-10', Pupil_Dress6 = 'Small long'"));
    for (const char* file : {"Course_Sizes.rpt", "Activity_Sizes.rpt"}) {
        SCOPED_TRACE(file);
        request(formats() + QLatin1Char('/') + QLatin1String(file));
        ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        const report::Page& page = GCR_Report->pages()[0];
        const report::PlacedItem* pupil = itemWith(page, QStringLiteral("Pupil"));
        const report::PlacedItem* alice = itemWith(page, QStringLiteral("Alice Adams"));
        ASSERT_TRUE(pupil && alice);
        std::vector<const report::PlacedItem*> headings, values;
        // Becomes the y of the first line item below the heading row's top. If there is none it
        // stays -1, and every heading then fails the check against it.
        int rule = -1;
        for (const auto& it : page.items) {
            if (it.type == report::PlacedItem::Line && it.y > pupil->y && rule < 0)
                rule = it.y;
            if (it.type != report::PlacedItem::Text)
                continue;
            // A row is the set of texts whose y equals that of its known member: "Pupil" for the
            // headings and "Alice Adams" for the values.
            if (it.y == pupil->y)
                headings.push_back(&it);
            else if (it.y == alice->y)
                values.push_back(&it);
        }
        QStringList texts;
        for (const auto* h : headings)
            texts << h->text;
        // Only one heading is set to this text above, yet two are expected: columns with the same
        // wording must both be printed.
        EXPECT_EQ(texts.count(QStringLiteral("Leotard")), 2) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Show costume")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Dress 4")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Measured")));
        for (auto* row : {&headings, &values}) {
            std::sort(row->begin(), row->end(), [](auto* a, auto* b) { return a->x < b->x; });
            // Once sorted from left to right, each item must end before the next begins: one at
            // 1000 that is 900 wide needs its neighbour to start beyond 1900. Starting at 1 also
            // copes with an empty row.
            for (size_t i = 1; i < row->size(); ++i)
                EXPECT_LT((*row)[i - 1]->x + (*row)[i - 1]->w, (*row)[i]->x)
                    << (*row)[i - 1]->text.toStdString() << " / " << (*row)[i]->text.toStdString();
        }
        // Every heading, wrapped or not, stands above the heading rule and
        // fits its column; every value has a heading over it.
        const report::PageSetup ps = GCR_Report->pageSetup();
        for (const auto* h : headings) {
            EXPECT_LE(h->y + h->h, rule) << h->text.toStdString();
            // The right edge is measured against the page width less the right margin, so a
            // heading may not run into the margin.
            EXPECT_LE(h->x + h->w, ps.widthTwips - ps.right) << h->text.toStdString();
            QFont font(h->font.family);
            // One pixel stands for one twip here, so the measured height compares directly with
            // the item's: 9 points become 180. Adding 0.5 rounds to the nearest whole pixel.
            font.setPixelSize(int(h->font.points * 20 + 0.5));
            font.setBold(h->font.bold);
            // Wraps the text at the item's own width in a box of practically unlimited height,
            // which gives the height the heading really needs. The check after it allows one twip
            // for rounding.
            const QRectF need = QFontMetricsF(font).boundingRect(QRectF(0, 0, h->w, 1e6),
                                                                 Qt::TextWordWrap, h->text);
            EXPECT_LE(need.height(), h->h + 1) << h->text.toStdString();
        }
        for (const auto* v : values) {
            // A value belongs to a heading only if both left edge and width are the same, so a
            // column that is shifted or resized on one row alone is caught.
            const bool headed = std::any_of(headings.begin(), headings.end(),
                                            [&](auto* h) { return h->x == v->x && h->w == v->w; });
            EXPECT_TRUE(headed) << v->text.toStdString();
        }
    }
}

} // namespace
