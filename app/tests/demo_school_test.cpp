// The demo school a first start makes: it opens as a school's own file
// does, its terms and invoices follow the day it was made, and its books
// balance to the ten-thousandth. A file already there is never touched.
#include "app/demoschool.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Query_Runner.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/testing/uitest.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "services/Globals_Main.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using datastore::testing::selectQuery;
using datastore::testing::selectSql;

class DemoSchoolTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        DB_Create_Workspace();
        ASSERT_NE(DB_Workspace, nullptr);
    }
    void TearDown() override {
        DB_Close_Workspace();
        UiTest::TearDown();
    }

    db::Database& db() { return *DB_Database; }

    long count(const QString& sql) { return selectSql(db(), sql).rows.front().front().toLong(); }
    db::Currency sum(const QString& sql) {
        return selectSql(db(), sql).rows.front().front().toCurrency();
    }
};

struct DayCase {
    QDate made;
    const char* currentTerm;
};

TEST_F(DemoSchoolTest, TheTermsInvoicesAndMoneyFollowTheDayItIsMade) {
    const DayCase cases[] = {
        {QDate(2026, 12, 14), "Autumn 2026"}, // in the autumn term, after its half-term
        {QDate(2026, 8, 20), "Autumn 2026"},  // the summer holiday: the coming year
        {QDate(2027, 7, 30), "Summer 2027"},  // after the last term
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(c.made.toString(Qt::ISODate).toStdString());
        const QString path = tempPath(c.made.toString(QStringLiteral("yyyyMMdd")) + ".mdb");
        QString error;
        ASSERT_TRUE(demo::makeDemoDatabase(path, c.made, &error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".building.mdb")));
        QString opened;
        ASSERT_TRUE(DB_Open_Database(path, false, opened));
        EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();

        EXPECT_GE(count("SELECT Count(*) FROM Families"), 20);
        EXPECT_EQ(count("SELECT Count(*) FROM (SELECT DISTINCT Course_Location FROM Courses)"), 2);
        EXPECT_EQ(count("SELECT Count(*) FROM Holidays"), 21); // a half-term week a term

        // One invoice a family with courses, all for the current term.
        const long termId = selectSql(db(), QStringLiteral("SELECT Term_Id FROM Term_Dates WHERE "
                                                           "Term_Name = '%1'")
                                                .arg(QString::fromLatin1(c.currentTerm)))
                                .rows.at(0)
                                .at(0)
                                .toLong();
        EXPECT_EQ(count("SELECT Count(*) FROM Invoices"),
                  count("SELECT Count(*) FROM (SELECT DISTINCT P.Pupil_Family_Id FROM Pupils P, "
                        "Register_Courses R WHERE R.Pupil_id = P.Pupil_id)"));
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Term_Id <> %1")
                            .arg(termId)),
                  0);
        // Every course line charges the course's price for each lesson of
        // its weekday in the term, holidays left out.
        EXPECT_EQ(count("SELECT Count(*) FROM Invoice_Lines L, Invoices I, Courses C, "
                        "Number_Lessons N WHERE L.Inv_Line_Inv_id = I.Invoice_id AND "
                        "L.Inv_Line_Course_id = C.Course_id AND N.Term_Id = I.Invoice_Term_Id AND "
                        "N.Day_Number = C.Day_of_Week AND L.Inv_Line_Type = 3 AND L.Amount = "
                        "CCur(C.Course_LessonPrice * N.Num_Lessons)"),
                  count("SELECT Count(*) FROM Invoice_Lines WHERE Inv_Line_Type = 3"));
        EXPECT_EQ(count("SELECT Count(*) FROM Invoice_Lines WHERE Amount <= 0 AND "
                        "Inv_Line_Type = 3"),
                  0);

        // The books: paid in full (the written-off invoice among them),
        // part-paid and unpaid, and what the school is owed is exactly the
        // lines less the money received.
        const auto paid = selectQuery(db(), QStringLiteral("Qry_Select_Paid_Invoices"));
        const auto unpaid = selectQuery(db(), QStringLiteral("Qry_Select_Unpaid_Invoices"));
        const long invoices = count("SELECT Count(*) FROM Invoices");
        EXPECT_EQ(long(paid.size() + unpaid.size()), invoices);
        EXPECT_GE(paid.size(), 10u);
        db::Currency outstanding;
        int partPaid = 0;
        for (std::size_t i = 0; i < unpaid.size(); ++i) {
            const db::Value paidSoFar = unpaid.at(i, QStringLiteral("Paid"));
            outstanding = outstanding + unpaid.at(i, QStringLiteral("Owed")).toCurrency() -
                          (paidSoFar.isNull() ? db::Currency{} : paidSoFar.toCurrency());
            partPaid += paidSoFar.isNull() ? 0 : 1;
        }
        EXPECT_GE(partPaid, 3);
        EXPECT_GE(int(unpaid.size()) - partPaid, 3); // nothing paid yet
        EXPECT_GT(outstanding, db::Currency{});
        EXPECT_EQ(outstanding, sum("SELECT Sum(Amount) FROM Invoice_Lines") -
                                   sum("SELECT Sum(Receipt_Amount) FROM Receipts"));

        // One write-off, for what was left after a part payment.
        const auto writeOff = selectSql(
            db(), QStringLiteral("SELECT Inv_Line_Inv_id, Amount FROM Invoice_Lines WHERE "
                                 "Inv_Line_Type = 9"));
        ASSERT_EQ(writeOff.size(), 1u);
        const long written = writeOff.rows[0][0].toLong();
        EXPECT_LT(writeOff.rows[0][1].toCurrency(), db::Currency{});
        EXPECT_EQ(sum(QStringLiteral("SELECT Sum(Amount) FROM Invoice_Lines WHERE Inv_Line_Inv_id "
                                     "= %1")
                          .arg(written)),
                  sum(QStringLiteral("SELECT Sum(Receipt_Amount) FROM Receipts WHERE "
                                     "Receipt_Invoice_id = %1")
                          .arg(written)));
        EXPECT_EQ(count("SELECT Count(*) FROM Receipts WHERE Receipt_Date > #" +
                        c.made.toString(QStringLiteral("MM/dd/yyyy")) + "#"),
                  0);

        // An exam day with a timetable: every entry timed and in order.
        const auto exams = selectSql(
            db(), QStringLiteral("SELECT R.Results_Date, R.Results_Time_txt, R.Results_Order, "
                                 "R.Results_Mark FROM Exam_Results R, Exams E WHERE "
                                 "R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1"));
        ASSERT_GE(exams.size(), 6u);
        for (const auto& row : exams.rows) {
            EXPECT_EQ(row[0].toQDate().dayOfWeek(), Qt::Saturday);
            EXPECT_FALSE(row[1].toString().isEmpty());
            EXPECT_GE(row[2].toLong(), 1);
            // Marks only once the day is past.
            EXPECT_EQ(!row[3].isNull(), row[0].toQDate() < c.made);
        }
        DB_Close_All();
    }
}

TEST_F(DemoSchoolTest, AFileAlreadyThereIsNeverTouched) {
    const QString path = tempPath(QStringLiteral("Demo.mdb"));
    {
        QFile mine(path);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("the school's own data");
    }
    QString error;
    EXPECT_FALSE(demo::makeDemoDatabase(path, QDate(2026, 12, 14), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile mine(path);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("the school's own data"));
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// Pupils are of the ages their classes are for, and their measurements fit
// their ages.
TEST_F(DemoSchoolTest, PupilsAgesFitTheirClassesAndTheirSizesFitTheirAges) {
    const QDate made(2026, 12, 14);
    const QString path = tempPath(QStringLiteral("Demo.mdb"));
    QString error;
    ASSERT_TRUE(demo::makeDemoDatabase(path, made, &error)) << error.toStdString();
    QString opened;
    ASSERT_TRUE(DB_Open_Database(path, false, opened));
    const auto ageOf = [&](const QDate& birth) {
        int age = made.year() - birth.year();
        if (QDate(made.year(), birth.month(), std::min(birth.day(), 28)) > made)
            --age;
        return age;
    };
    const struct {
        const char* course;
        int youngest, eldest;
    } classes[] = {{"Baby Ballet", 3, 5},      {"Ballet Grade 1", 5, 9}, {"Tap Beginners", 4, 10},
                   {"Modern Seniors", 11, 18}, {"Street Dance", 12, 18}, {"Adult Ballet", 18, 99}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.course);
        const auto rows = selectSql(db(), QStringLiteral("SELECT P.Pupil_Birthdate FROM Pupils P, "
                                                         "Register_Courses R, Courses C WHERE "
                                                         "R.Pupil_id = P.Pupil_id AND R.Course_id "
                                                         "= C.Course_id AND C.Course_Title = '%1'")
                                              .arg(QString::fromLatin1(c.course)))
                              .rows;
        for (const auto& row : rows) {
            const int age = ageOf(row.at(0).toQDate());
            EXPECT_GE(age, c.youngest);
            EXPECT_LE(age, c.eldest);
        }
    }
    const auto sizes = selectSql(db(), QStringLiteral("SELECT P.Pupil_Birthdate, S.Pupil_Height "
                                                      "FROM Pupils P, Pupil_Sizes S WHERE "
                                                      "S.Pupil_Id = P.Pupil_id"))
                           .rows;
    ASSERT_FALSE(sizes.empty());
    for (const auto& row : sizes) {
        const int age = ageOf(row.at(0).toQDate());
        const double height = row.at(1).toDouble();
        SCOPED_TRACE(age);
        // Between a small child of that age and a tall one, and never a
        // giant.
        const int grown = std::clamp(age, 3, 16) - 3;
        EXPECT_GE(height, 80.0 + 5.0 * grown);
        EXPECT_LE(height, std::min(185.0, 105.0 + 7.0 * grown));
    }
    // Course times are written one way, as the course screen writes them.
    const auto times = selectSql(db(), QStringLiteral("SELECT Course_Start_txt FROM Courses")).rows;
    for (const auto& row : times)
        EXPECT_EQ(row.at(0).toString().size(),
                  ui::formatTime(QTime(9, 0), Glob_Formats.Fmt_Time_AmPm).size())
            << row.at(0).toString().toStdString();
}

// The demo is made in the office's locale, its course times as the course
// screen writes them: where the locale's morning or afternoon designator
// would not fit a time's nine characters ("09:00 a.m." in Canada, Greek),
// on the 24-hour clock, rather than the demo failing to be made.
TEST_F(DemoSchoolTest, CourseTimesAreWrittenAsTheCourseScreenWritesThemInEveryLocale) {
    for (const char* name : {"en_GB", "en_US", "en_CA", "el_GR", "es_US", "de_DE"}) {
        SCOPED_TRACE(name);
        useLocale(QLocale(QString::fromLatin1(name)));
        const QString path = tempPath(QStringLiteral("Demo-%1.mdb").arg(QString::fromLatin1(name)));
        QString error;
        ASSERT_TRUE(demo::makeDemoDatabase(path, QDate(2026, 12, 14), &error))
            << error.toStdString();
        QString opened;
        ASSERT_TRUE(DB_Open_Database(path, false, opened));
        const auto times = selectSql(db(), QStringLiteral("SELECT Course_Start_txt, "
                                                          "Course_End_txt FROM Courses"))
                               .rows;
        ASSERT_FALSE(times.empty());
        for (const auto& row : times)
            for (const db::Value& text : row) {
                SCOPED_TRACE(text.toString().toStdString());
                EXPECT_LE(text.toString().size(), 9);
                EXPECT_EQ(text.toString().size(), courseTimeText(QTime(9, 0)).size());
            }
    }
}

} // namespace
