// Prices and rates with cents, which the school's file keeps in single
// precision, invoiced by the term and activity runs with the scripts as
// they ship: every line is the price as typed times the lessons, to the
// cent, whether the file holds the price as the decimal it shows or, as
// files written by earlier versions do, as the float's own binary value
// (1234.56005859375); every amount a run makes by arithmetic (an hourly
// rate for a lesson's minutes, a cost per pupil times the pupils) or takes
// from a price or rate with more decimals than cents is stored rounded to
// the cent, half away from zero as an office rounds; and a receipt of each
// invoice's printed total leaves nothing outstanding.
#include "invoicing/tests/auto_invoicing_test_support.h"

#include "invoicing/autoinvoicing.h"
#include "invoicing/invoicerules.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/db/engine_internal.h"
#include "services/Globals.h"

#include <sqlite3.h>

#include <map>

using namespace invoicing_test;

namespace {

// How a price came into the file.
enum class Stored { AsTyped, AsOldFilesHoldIt };

// The prices, and the lessons of the autumn term on the courses' weekdays
// (Ballet 1 on Mondays, Tap 1 on Wednesdays, Jazz on Saturdays).
const char* const Prices[] = {"128.10", "1234.56", "64.09"};
const int Lessons[] = {10, 14, 15};
const int Weekdays[] = {2, 4, 7};

db::Currency money(const QString& text) {
    bool ok = false;
    const db::Currency c = db::Currency::fromString(text, &ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return c;
}

class SinglePriceRuns : public AutoInvoiceTest, public ::testing::WithParamInterface<Stored> {
protected:
    void SetUp() override {
        AutoInvoiceTest::SetUp();
        for (int i = 0; i < 3; ++i)
            execute(QStringLiteral("UPDATE Number_Lessons SET Num_Lessons = %1 WHERE Term_id = "
                                   "%2 AND Day_Number = %3")
                        .arg(Lessons[i])
                        .arg(school.autumn)
                        .arg(Weekdays[i]));
        // Jazz is charged at its price rather than the fixed cost of its type.
        execute(QStringLiteral("UPDATE Courses SET Course_Type = Null WHERE Course_id = %1")
                    .arg(school.jazz));
    }

    // A SINGLE column of one row set to a typed price: as the program
    // writes it now, or as the float widened to a REAL, past the engine, as
    // earlier versions wrote it.
    void setPrice(const char* table, const char* column, const QString& where, const char* typed) {
        if (GetParam() == Stored::AsTyped) {
            execute(
                QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4")
                    .arg(QLatin1String(table), QLatin1String(column), QLatin1String(typed), where));
            return;
        }
        const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3")
                                   .arg(QLatin1String(table), QLatin1String(column), where)
                                   .toUtf8();
        sqlite3* conn = DB_Database->impl()->conn;
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn, sql.constData(), -1, &s, nullptr), SQLITE_OK);
        sqlite3_bind_double(s, 1, double(QString::fromLatin1(typed).toFloat()));
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }
    void setCoursePrice(int course, const char* typed) {
        setPrice("Courses", "Course_LessonPrice", QStringLiteral("Course_id = %1").arg(course),
                 typed);
    }
    void setActivity(int activity, const char* price, const char* expenses) {
        const QString where = QStringLiteral("Exam_id = %1").arg(activity);
        setPrice("Exams", "Exam_Price", where, price);
        setPrice("Exams", "Exam_Expenses", where, expenses);
    }

    // Every invoice the condition admits is paid its total as the invoice
    // prints it (to the cent); none is then outstanding, nor listed among
    // its family's unpaid invoices.
    void payPrintedTotals(const QString& where) {
        const Rows ids =
            rows(QStringLiteral("SELECT I.Invoice_id, I.Invoice_Family_Id FROM Invoices I WHERE %1")
                     .arg(where));
        ASSERT_FALSE(ids.empty());
        for (const QStringList& id : ids) {
            SCOPED_TRACE(id.join(u' ').toStdString());
            const int invoice = id[0].toInt();
            const db::Currency owed = invoicing::readInvoiceAmounts(*DB_Database, invoice).owed;
            const db::Currency printed = money(QString::number(owed.toDouble(), 'f', 2));
            db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Insert_Receipt"));
            q.setParameter(QStringLiteral("p_invoice_id"), invoice);
            q.setParameter(QStringLiteral("p_Amount"), db::Value(printed));
            q.setParameter(QStringLiteral("p_Method"), QStringLiteral("Cash"));
            q.setParameter(QStringLiteral("p_date"), db::Value::fromDate(QDate(2025, 1, 6)));
            q.setParameter(QStringLiteral("p_notes"), db::Value());
            EXPECT_EQ(q.execute(db::dbFailOnError), 1);
            const invoicing::InvoiceAmounts after =
                invoicing::readInvoiceAmounts(*DB_Database, invoice);
            EXPECT_EQ(after.outstanding(), db::Currency{});
            EXPECT_TRUE(after.isPaid());
            db::QueryDef unpaid =
                DB_Database->queryDef(QStringLiteral("Qry_Select_Family_Invoices_Unpaid"));
            unpaid.setParameter(QStringLiteral("par_Family_id"), id[1].toInt());
            auto rs = unpaid.openRecordset(db::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext())
                EXPECT_NE(rs->field(QStringLiteral("Invoice_id")).toLong(), invoice);
        }
    }

    // The amount of every line the condition admits, which is a whole
    // number of cents.
    QStringList amounts(const QString& where) {
        QStringList out;
        for (const QStringList& line : lines(where)) {
            EXPECT_EQ(money(line.last()).units % 100, 0) << line.join(u' ').toStdString();
            out << line[5] + QStringLiteral(": ") + line.last();
        }
        return out;
    }

    // Every invoice the condition admits totals a whole number of cents,
    // the sum of its lines as they print.
    void expectTotalsOfTheirLines(const QString& where) {
        const Rows made =
            rows(QStringLiteral("SELECT I.Invoice_id FROM Invoices I WHERE %1").arg(where));
        ASSERT_FALSE(made.empty());
        for (const QStringList& id : made) {
            db::Currency printed;
            for (const QStringList& line :
                 rows(QStringLiteral("SELECT Amount FROM Invoice_Lines WHERE Inv_Line_Inv_id = %1")
                          .arg(id[0])))
                printed = printed + money(QString::number(money(line[0]).toDouble(), 'f', 2));
            const db::Currency total =
                invoicing::readInvoiceAmounts(*DB_Database, id[0].toInt()).owed;
            EXPECT_EQ(total.units % 100, 0) << id[0].toStdString();
            EXPECT_EQ(total.toString(), printed.toString()) << id[0].toStdString();
        }
    }
};

// The school's hourly rate over lessons of 50, 45 and 55 minutes (Ballet 1
// on Mondays, 10 lessons; Tap 1 on Wednesdays, 14; Jazz on Saturdays, 15),
// and Jazz's type, a fixed cost for the term, where it has one; each cost as
// an office rounds it. 17.35 for 45 minutes is 13.0125 a lesson, 182.175 for
// 14; 15.13 gives 158.865, whose double lies below the half.
struct RatedTerm {
    const char* rate;
    const char* jazzType; // null for none
    const char* ballet;
    const char* tap;
    const char* jazz;
};
const RatedTerm RatedTerms[] = {
    {"17.35", nullptr, "144.58", "182.18", "238.56"},
    {"-17.35", nullptr, "-144.58", "-182.18", "-238.56"},
    {"15.13", nullptr, "126.08", "158.87", "208.04"},
    {"17.35", "12.345", "144.58", "182.18", "12.35"},
    {"15.13", "-12.345", "126.08", "158.87", "-12.35"},
};

TEST_P(SinglePriceRuns, TermRunsBillEachPriceAndLessonsToTheCent) {
    // Each price on each course in turn, so that each meets 10, 14 and 15
    // lessons; then Tap 1 without a price, at the default course rate.
    const int courses[] = {school.ballet, school.tap, school.jazz};
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        removeTermInvoices();
        std::map<int, QString> cost; // by course
        for (int i = 0; i < 3; ++i) {
            const char* price = Prices[(i + turn) % 3];
            const db::Currency each = money(QLatin1String(price));
            cost[courses[i]] = db::Currency{each.units * Lessons[i]}.toString();
            setCoursePrice(courses[i], price);
        }
        if (turn == 3) {
            // 1,234.56 an hour for 45 minutes, 14 times.
            setCoursePrice(school.tap, "0");
            setPrice("Standard_Values", "Deflt_Course_Hourly_Rate", QStringLiteral("stndrd_id = 1"),
                     "1234.56");
            cost[school.tap] = QStringLiteral("12962.88");
        }
        Glob_Sel_Terms.reset();
        Glob_Sel_Terms.append(school.autumn);
        autoinvoicing::fillWorkTables(false);
        EXPECT_EQ(autoinvoicing::termRun({}).end, autoinvoicing::RunEnd::Done)
            << boxes.boxTexts().join(u'|').toStdString();
        const QString ballet = cost[school.ballet], tap = cost[school.tap],
                      jazz = cost[school.jazz];
        EXPECT_EQ(amounts(QStringLiteral("I.Invoice_Term_Id IS NOT NULL")),
                  (QStringList{"Alice's Ballet 1: " + ballet, "Alice's Tap 1: " + tap,
                               "Arthur's Ballet 1: " + ballet, "Arthur's Jazz: " + jazz,
                               "Bella's Tap 1: " + tap, "Bob's Ballet 1: " + ballet,
                               "Cara's Jazz: " + jazz}));
        payPrintedTotals(QStringLiteral("I.Invoice_Term_Id IS NOT NULL"));
    }
}

TEST_P(SinglePriceRuns, TermRunsStoreRatesForMinutesAndFixedCostsToTheCent) {
    execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = 0, Lesson_Duration = 50 "
                           "WHERE Course_id = %1")
                .arg(school.ballet));
    execute(QStringLiteral("UPDATE Courses SET Lesson_Duration = 55 WHERE Course_id = %1")
                .arg(school.jazz));
    for (const RatedTerm& c : RatedTerms) {
        SCOPED_TRACE(std::string(c.rate) + " " + (c.jazzType ? c.jazzType : "-"));
        removeTermInvoices();
        setPrice("Standard_Values", "Deflt_Course_Hourly_Rate", QStringLiteral("stndrd_id = 1"),
                 c.rate);
        execute(QStringLiteral("UPDATE Courses SET Course_Type = %1 WHERE Course_id = %2")
                    .arg(c.jazzType ? QStringLiteral("'%1'").arg(QLatin1String(c.jazzType))
                                    : QStringLiteral("Null"))
                    .arg(school.jazz));
        Glob_Sel_Terms.reset();
        Glob_Sel_Terms.append(school.autumn);
        autoinvoicing::fillWorkTables(false);
        EXPECT_EQ(autoinvoicing::termRun({}).end, autoinvoicing::RunEnd::Done)
            << boxes.boxTexts().join(u'|').toStdString();
        const QString ballet = QLatin1String(c.ballet), tap = QLatin1String(c.tap),
                      jazz = QLatin1String(c.jazz);
        const QString run = QStringLiteral("I.Invoice_Term_Id IS NOT NULL");
        EXPECT_EQ(amounts(run), (QStringList{"Alice's Ballet 1: " + ballet, "Alice's Tap 1: " + tap,
                                             "Arthur's Ballet 1: " + ballet,
                                             "Arthur's Jazz: " + jazz, "Bella's Tap 1: " + tap,
                                             "Bob's Ballet 1: " + ballet, "Cara's Jazz: " + jazz}));
        // The costs themselves, which the course costs report prints.
        for (const QStringList& cost : rows(QStringLiteral("SELECT Tmp_Cost FROM Tmp_CourseCosts")))
            EXPECT_EQ(money(cost[0]).units % 100, 0) << cost[0].toStdString();
        expectTotalsOfTheirLines(run);
        payPrintedTotals(run);
    }
}

// The activities' prices and expenses, the default activity rate and the
// show's cost per pupil, with cents, and with more decimals than cents whose
// doubles lie below the half (2.675, 17.355, 1.005); and the amounts of the
// lines the run makes of them, in the order of Lines.
struct ActivityPrices {
    const char *grade1, *grade1Expenses, *primary, *show, *rate, *perPupil;
    const char* amounts[13];
};
const char* const ActivityLines[13] = {
    // Adams
    "Alice's Ballet Grade 1", "Alice's Ballet Grade 1 Expenses", "Alice's Ballet Primary",
    "Alice's Summer Show", "Arthur's Summer Show",
    // at the default activity rate
    "Arthur's Tap Grade 2",
    // two pupils in the show
    "Cost per Pupil Expenses",
    // Brown
    "Bella's Summer Show", "Bob's Ballet Grade 1", "Bob's Ballet Grade 1 Expenses",
    "Cost per Pupil Expenses",
    // Dyer
    "Cost per Pupil Expenses", "Dan's Summer Show"};
const ActivityPrices ActivityRuns[] = {
    {"1234.56",
     "64.09",
     "128.10",
     "64.09",
     "128.10",
     "1234.56",
     {"1234.56", "64.09", "128.1", "64.09", "64.09", "128.1", "2469.12", "64.09", "1234.56",
      "64.09", "1234.56", "1234.56", "64.09"}},
    {"12.345",
     "2.675",
     "0.125",
     "64.09",
     "17.355",
     "1.005",
     {"12.35", "2.68", "0.13", "64.09", "64.09", "17.36", "2.01", "64.09", "12.35", "2.68", "1.01",
      "1.01", "64.09"}},
};

TEST_P(SinglePriceRuns, ActivityRunsBillPricesRatesExpensesAndShowCostsToTheCent) {
    const QString standard = QStringLiteral("stndrd_id = 1");
    for (const ActivityPrices& c : ActivityRuns) {
        SCOPED_TRACE(c.grade1);
        const QString before = rows(QStringLiteral("SELECT Max(Invoice_id) FROM Invoices"))[0][0];
        setActivity(school.balletGrade1, c.grade1, c.grade1Expenses);
        setActivity(school.balletPrimary, c.primary, "0");
        setActivity(school.tapGrade2, "0", "0");
        setActivity(school.summerShow, c.show, "0");
        setPrice("Standard_Values", "Deflt_Exam_Hourly_Rate", standard, c.rate);
        setPrice("Standard_Values", "Show_Cost_per_Pupil", standard, c.perPupil);
        Glob_Sel_Activity_Dates.reset();
        Glob_Sel_Activity_Dates.append(school.examDay);
        Glob_Sel_Activity_Dates.append(school.showDay);
        autoinvoicing::fillWorkTables(false);
        // Brown's "Exam fees" of the exam day is there already.
        boxes.queueAnswer(ui::AnswerYes);
        EXPECT_EQ(autoinvoicing::activityRun({}).end, autoinvoicing::RunEnd::Done);
        const QString run = QStringLiteral("I.Invoice_id > ") + before;
        QStringList expected;
        for (int i = 0; i < 13; ++i)
            expected << QLatin1String(ActivityLines[i]) + QStringLiteral(": ") +
                            QLatin1String(c.amounts[i]);
        EXPECT_EQ(amounts(run), expected);
        expectTotalsOfTheirLines(run);
        payPrintedTotals(run);
        // The next prices are invoiced afresh.
        execute(QStringLiteral("DELETE FROM Receipts WHERE Receipt_Invoice_id > ") + before);
        execute(QStringLiteral("DELETE FROM Invoice_Lines WHERE Inv_Line_Inv_id > ") + before);
        execute(QStringLiteral("DELETE FROM Invoices WHERE Invoice_id > ") + before);
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, SinglePriceRuns,
                         ::testing::Values(Stored::AsTyped, Stored::AsOldFilesHoldIt),
                         [](const auto& info) {
                             return info.param == Stored::AsTyped ? "AsTyped" : "AsOldFilesHoldIt";
                         });

} // namespace
