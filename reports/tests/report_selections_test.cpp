// The selection texts built from the criteria screen's choices and from the
// invoices a pre-report script left in Tmp_Invoices, on the fixture school.
#include "datastore/Global_DB_Handling.h"
#include "platform/db/engine.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/Report_Selections.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"

#include <functional>

using namespace reports_test;

namespace {

using Builder = void (*)(bool, QString&, QString&, quint8&);
using S = datastore::testing::FixtureSchool;

// The choices live in globals shared by every test in the program, so they are reset on both sides
// of a test: after the base class has set up, and again before it tears down.
class Selections : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        Glob_Init_Globals();
    }
    void TearDown() override {
        Glob_Init_Globals();
        ReportsTest::TearDown();
    }
    // Counts rows without naming a column, so it still works when a test has rebuilt the table
    // with a different one.
    long long tmpInvoices() {
        auto rs = DB_Database->openRecordset(
            QStringLiteral("SELECT count(*) AS n FROM Tmp_Invoices"), db::RecordsetType::Snapshot);
        return rs->field(QStringLiteral("n")).toLong();
    }
};

// The list is reset first, so it holds just these values in this order. T is deduced from the list
// and from the braces, which must agree: the plain 0 among the courses works because the ids are
// qint32.
template <class T> void fill(Selection_List<T>& list, std::initializer_list<T> values) {
    list.reset();
    for (const T& v : values)
        list.append(v);
}

// Each case chooses rows, calls one builder and compares its result code, selection text and
// description.
TEST_F(Selections, CriteriaBuildersByChoiceAndFieldKind) {
    struct Case {
        const char* name;
        Builder builder;
        // Runs after the globals are reset. An empty function therefore means that nothing is
        // chosen, which the builders answer with Selection_All and two empty texts.
        std::function<void()> choose;
        // False asks for a test on the criterion's own table, true for one on the fields of the
        // invoice or its lines.
        bool invoice;
        quint8 result;
        QString selection;
        const char* description;
    } cases[] = {
        {"all terms", Setup_Terms, [] {}, false, Selection_All, "", ""},
        {"two terms", Setup_Terms,
         [] {
             // Two ids give two equalities joined by OR. The brackets round them matter because
             // the text is later joined to others with AND, which would otherwise bind to one
             // equality alone. The description puts a comma and a blank after the last name too.
             fill(Glob_Sel_Terms, {S::autumn, S::spring});
         },
         false, Selection_Built,
         QStringLiteral("({Term_Dates.Term_id} = %1 OR {Term_Dates.Term_id} = %2)")
             .arg(S::autumn)
             .arg(S::spring),
         "Autumn 2024, Spring 2025, "},
        {"a term on the invoice", Setup_Terms, [] { fill(Glob_Sel_Terms, {S::spring}); }, true,
         Selection_Built, QStringLiteral("({invoices.invoice_term_id} = %1)").arg(S::spring),
         "Spring 2025, "},
        {"courses, a 0 passed over", Setup_courses,
         [] {
             // The 0 must leave no trace: no "= 0" in the selection and no empty name in the
             // description.
             fill(Glob_Sel_Courses, {S::ballet, 0, S::jazz});
         },
         false, Selection_Built,
         QStringLiteral("({Courses.Course_id} = %1 OR {Courses.Course_id} = %2)")
             .arg(S::ballet)
             .arg(S::jazz),
         "Ballet 1, Jazz, "},
        // On the invoice lines a choice keeps the invoices that hold such a
        // line, each whole: a group selection over the invoice's lines.
        {"courses on the invoice lines", Setup_courses,
         [] {
             // An invoice with one Ballet line and one line for something else sums to 1 + 0 = 1,
             // which is above 0, so both lines stay. A plain test on the line's course would drop
             // the second.
             fill(Glob_Sel_Courses, {S::ballet, S::jazz});
         },
         true, Selection_Built,
         QStringLiteral("Sum(if ({Invoice_Lines.Inv_Line_Course_id} = %1 OR "
                        "{Invoice_Lines.Inv_Line_Course_id} = %2) then 1 else 0) > 0")
             .arg(S::ballet)
             .arg(S::jazz),
         "Ballet 1, Jazz, "},
        {"an activity", Setup_exams, [] { fill(Glob_Sel_Exams, {S::summerShow}); }, false,
         Selection_Built, QStringLiteral("({exams.exam_id} = %1)").arg(S::summerShow),
         "Summer Show, "},
        {"an activity on the invoice lines", Setup_exams,
         [] { fill(Glob_Sel_Exams, {S::summerShow}); }, true, Selection_Built,
         QStringLiteral("Sum(if ({Invoice_Lines.Inv_Line_Exam_id} = %1) then 1 else 0) > 0")
             .arg(S::summerShow),
         "Summer Show, "},
        {"pupils", Setup_pupils,
         [] {
             fill(Glob_Sel_Pupils, {S::alice, S::dan});
         },
         false, Selection_Built,
         QStringLiteral("({pupils.pupil_id} = %1 OR {pupils.pupil_id} = %2)")
             .arg(S::alice)
             .arg(S::dan),
         "Alice Adams, Dan Dyer, "},
        {"pupils on the invoice lines", Setup_pupils, [] { fill(Glob_Sel_Pupils, {S::bella}); },
         true, Selection_Built,
         QStringLiteral("Sum(if ({Invoice_Lines.Inv_Line_Pupil_id} = %1) then 1 else 0) > 0")
             .arg(S::bella),
         "Bella Brown, "},
        {"two pupils of one family", Setup_Pupil_Families,
         [] {
             // Alice and Arthur share the Adams family, so its id and its name must each come out
             // once, not once per pupil.
             fill(Glob_Sel_Pupils, {S::alice, S::arthur});
         },
         false, Selection_Built, QStringLiteral("({families.family_id} = %1)").arg(S::adams),
         "Adams, "},
        {"families on the invoice", Setup_Pupil_Families,
         [] {
             // The family id stands on the invoice itself, not on its lines, so a plain comparison
             // does and no Sum is needed.
             fill(Glob_Sel_Pupils, {S::bella, S::dan});
         },
         true, Selection_Built,
         QStringLiteral("({invoices.invoice_family_id} = %1 OR {invoices.invoice_family_id} = %2)")
             .arg(S::brown)
             .arg(S::dyer),
         "Brown, Dyer, "},
        {"all pupils by family", Setup_Pupil_Families, [] {}, false, Selection_All, "", ""},
        {"changed pupils since deleted", Setup_Changed_Pupils,
         [] {
             // No pupil has these ids. The selection is made from the ids alone and still comes
             // out, while the description stays empty for want of names.
             fill(Glob_Changed_Pupils, {98, 99});
         },
         false, Selection_Built, "({pupils.pupil_id} = 98 OR {pupils.pupil_id} = 99)", ""},
        {"changed pupils on the invoice lines", Setup_Changed_Pupils,
         [] { fill(Glob_Changed_Pupils, {S::bob}); }, true, Selection_Built,
         QStringLiteral("Sum(if ({Invoice_Lines.Inv_Line_Pupil_id} = %1) then 1 else 0) > 0")
             .arg(S::bob),
         "Bob Brown, "},
        {"their families", Setup_Changed_Families,
         [] {
             // A family can only be found through its pupil's row. With both rows gone the two
             // texts are empty, yet the result is still Selection_Built and not Selection_All.
             fill(Glob_Changed_Pupils, {98, 99});
         },
         false, Selection_Built, "", ""},
        {"changed pupils' families", Setup_Changed_Families,
         [] { fill(Glob_Changed_Pupils, {S::bob}); }, false, Selection_Built,
         QStringLiteral("({families.family_id} = %1)").arg(S::brown), "Brown, "},
        {"activity dates", Setup_Dates,
         [] {
             // In the selection the month and day have no leading zero, Date(2004,3,5); in the
             // description the day has one, and each date stands between the isolate marks U+2068
             // and U+2069.
             fill(Glob_Sel_Activity_Dates, {QDate(2004, 3, 5), QDate(2004, 3, 12)});
         },
         false, Selection_Built,
         "({Exam_Results.Results_Date} = Date(2004,3,5) OR {Exam_Results.Results_Date} = "
         "Date(2004,3,12))",
         "\u206805/Mar/2004\u2069, \u206812/Mar/2004\u2069, "},
        {"an activity date on the invoice", Setup_Dates,
         [] { fill(Glob_Sel_Activity_Dates, {QDate(2004, 3, 5)}); }, true, Selection_Built,
         "({invoices.invoice_Activity_Date} =  Date(2004,3,5))", "\u206805/Mar/2004\u2069, "},
        {"all activity dates", Setup_Dates, [] {}, false, Selection_All, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the pupils chosen for one family case would still be there in "all pupils
        // by family", which expects no choice at all.
        Glob_Init_Globals();
        c.choose();
        // The outputs start with stale text and a stray code, so a builder that leaves one of them
        // unwritten fails. The cases that expect empty texts need the builder to clear them.
        QString selection = QStringLiteral("left over"), description = QStringLiteral("left");
        quint8 result = 9;
        c.builder(c.invoice, selection, description, result);
        EXPECT_EQ(int(result), int(c.result));
        EXPECT_EQ(selection, c.selection);
        EXPECT_EQ(description, QString::fromUtf8(c.description));
    }
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
}

// With no open database the term's name cannot be looked up, which makes the builder take its
// error path.
TEST_F(Selections, AFailedLookUpIsReportedAndGivesResult2) {
    fill(Glob_Sel_Terms, {S::autumn});
    db::Database* open = DB_Database;
    DB_Database = nullptr;
    // The answer is queued before the call because the error box comes up during it.
    boxes.queueAnswer(ui::AnswerOk);
    QString selection, description;
    quint8 result = 0;
    Setup_Terms(false, selection, description, result);
    // Put back before the first check: a failing ASSERT leaves the test at once, and the tear-down
    // would then run without a database.
    DB_Database = open;
    EXPECT_EQ(result, Selection_Failed);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(
        boxes.boxes()[0].text.startsWith(QStringLiteral("Unexpected error selecting a term")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Setup_Terms")));
}

// The cases share one work table and do not clear it themselves. Each relies on the call before it
// having emptied the table, so "none" also shows that earlier invoices are not joined again.
TEST_F(Selections, TheScriptsInvoicesAreJoinedOnceAndConsumed) {
    struct Case {
        const char* name;
        QString recordSelection;
        std::vector<int> invoices;
        QString after;
    };
    const QString autumn = QStringLiteral("{Invoices.Invoice_Term_id} = %1").arg(S::autumn);
    // The blank selection of "alone" counts as empty, so the invoices stand there without a
    // leading AND. An empty work table leaves the report's own selection as it was.
    const Case cases[] = {
        {"joined to the report's own",
         autumn,
         {S::invAdamsAutumn, S::invAdamsSpring},
         autumn + QStringLiteral(" AND ({Invoices.Invoice_id} = %1 OR {Invoices.Invoice_id} = %2)")
                      .arg(S::invAdamsAutumn)
                      .arg(S::invAdamsSpring)},
        {"alone",
         QStringLiteral("  "),
         {S::invBrownAutumn},
         QStringLiteral("({Invoices.Invoice_id} = %1)").arg(S::invBrownAutumn)},
        {"none", autumn, {}, autumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int id : c.invoices)
            execute(
                QStringLiteral("INSERT INTO Tmp_Invoices (Tmp_Invoice_id) VALUES (%1)").arg(id));
        GCR_Request.Record_Selection = c.recordSelection;
        EXPECT_TRUE(Add_Invoice_Selection());
        EXPECT_EQ(GCR_Request.Record_Selection, c.after);
        EXPECT_EQ(tmpInvoices(), 0);
    }
}

TEST_F(Selections, AFailedInvoiceReadingStillEmptiesTheTableAndStopsTheRun) {
    // A work table whose column the reading does not find: reading fails,
    // emptying does not.
    execute(QStringLiteral("DROP TABLE Tmp_Invoices"));
    execute(QStringLiteral("CREATE TABLE Tmp_Invoices (Other_id LONG)"));
    // One row is put in so that the count of 0 at the end shows a real deletion.
    execute(QStringLiteral("INSERT INTO Tmp_Invoices (Other_id) VALUES (1)"));
    GCR_Request.Record_Selection = QStringLiteral("{Invoices.Invoice_Term_id} = 1");
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(Add_Invoice_Selection());
    // The request must not be left half changed when the reading fails.
    EXPECT_EQ(GCR_Request.Record_Selection, QStringLiteral("{Invoices.Invoice_Term_id} = 1"));
    EXPECT_EQ(tmpInvoices(), 0);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Setup_Invoices")));
}

// A blank side adds no AND: " " joined with "b" gives "b", and "a" joined with "" stays "a".
// Builders can return an empty selection, so both sides need this.
TEST_F(Selections, JoiningAnEmptySelectionLeavesTheTargetWhole) {
    struct {
        const char* target;
        const char* selection;
        const char* after;
    } cases[] = {{"a", "", "a"}, {"", "b", "b"}, {" ", "b", "b"}, {"a", "b", "a AND b"}};
    for (const auto& c : cases) {
        QString target = QString::fromLatin1(c.target);
        Join_Selection(target, QString::fromLatin1(c.selection));
        EXPECT_EQ(target, QString::fromLatin1(c.after));
    }
}

} // namespace
