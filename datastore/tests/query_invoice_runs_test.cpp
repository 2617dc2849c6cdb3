// The queries that invoicing scripts run: course costs, term and
// activity-date invoices with their lines, check lists, tidying and names.
// They take the run's choice from the work tables.
#include "datastore/tests/query_test_support.h"

#include <cstdlib>

namespace query_test {
namespace {

class QueryInvoiceRuns : public SchoolTest {
protected:
    void choose(const QString& table, const QString& values) {
        database->execute("INSERT INTO " + table + " VALUES (" + values + ")", db::dbFailOnError);
    }
    void chooseTerm(int term) { choose("Tmp_Terms", QString::number(term)); }
    void chooseCourse(int course) { choose("Tmp_Courses", QString::number(course)); }
    void choosePupil(int pupil, int family) {
        choose("Tmp_Pupils", QStringLiteral("%1, %2").arg(pupil).arg(family));
    }
    void chooseActivity(int activity, const QDate& day) {
        choose("Tmp_Activities",
               QStringLiteral("%1, %2").arg(activity).arg(day.toString("#MM/dd/yyyy#")));
    }
    void setRates(const QString& course, const QString& exam) {
        database->execute("UPDATE Standard_Values SET Deflt_Course_Hourly_Rate = " + course +
                              ", Deflt_Exam_Hourly_Rate = " + exam,
                          db::dbFailOnError);
    }
    std::vector<QStringList> costs() {
        return rendered(sql("SELECT Tmp_Course_id, Tmp_Term_id, Tmp_Cost FROM Tmp_CourseCosts "
                            "ORDER BY Tmp_Course_id, Tmp_Term_id"));
    }
    // The new invoices: family, term, activity date, reason, generated.
    std::vector<QStringList> invoices() {
        return rendered(sql("SELECT Invoice_Family_Id, Invoice_Term_Id, Invoice_Activity_Date, "
                            "Invoice_Reason, Invoice_Generated FROM Invoices ORDER BY "
                            "Invoice_Family_Id, Invoice_Id"));
    }
    // The lines: family, pupil, course, activity, kind, description, amount.
    std::vector<QStringList> lines() {
        return renderedSorted(
            sql("SELECT I.Invoice_Family_Id, L.Inv_Line_Pupil_id, L.Inv_Line_Course_id, "
                "L.Inv_Line_Exam_id, L.Inv_Line_Type, L.Description, L.Amount FROM Invoice_Lines L "
                "INNER JOIN Invoices I ON L.Inv_Line_Inv_id = I.Invoice_id"));
    }
};

TEST_F(QueryInvoiceRuns, CourseCostsAtPriceDefaultRateAndFixedType) {
    // Ballet: 8 a lesson, 10 Mondays in autumn, 9 in spring. Tap: no price, at
    // 20 an hour for 45 minutes, 9 and 10 Wednesdays. Jazz: no price, 60
    // minutes, 9 Saturdays in autumn and no Saturday row in spring. The
    // suppressed and the cancelled course have no cost.
    EXPECT_EQ(execute("Qry_Setup_Course_Costs"), 2);
    EXPECT_EQ(execute("Qry_Setup_Default_Course_Costs"), 3);
    const QString ballet = id(school.ballet), tap = id(school.tap), jazz = id(school.jazz),
                  modern = id(school.modern);
    const QString autumn = id(school.autumn), spring = id(school.spring);
    EXPECT_EQ(costs(), (std::vector<QStringList>{{ballet, autumn, "80"},
                                                 {ballet, spring, "72"},
                                                 {tap, autumn, "135"},
                                                 {tap, spring, "150"},
                                                 {jazz, autumn, "180"}}));
    // A second cost for the same course and term is refused.
    EXPECT_EQ(failure("Qry_Setup_Course_Costs", {}), db::err::DuplicateKey);

    // Jazz's numeric type replaces its cost in every term.
    EXPECT_EQ(execute("Qry_Setup_Alternate_Course_Costs"), 1);
    EXPECT_EQ(costs().back(), (QStringList{jazz, autumn, "40"}));

    const QStringList columns = {"Term_Id",   "Course_id", "Day_Number", "First_Date",
                                 "Last_Date", "Hols_Str",  "Num_Lessons"};
    checkSelects({
        // Every course that is not cancelled, with each lessons row of its weekday.
        {"Qry_Find_Lesson_Data",
         {},
         columns,
         {{autumn, ballet, "2", "2024-09-02", "2024-11-04", "", "10"},
          {spring, ballet, "2", "2025-01-06", "2025-03-10", "17/02/2025", "9"},
          {autumn, tap, "4", "2024-09-04", "2024-11-06", "30/10/2024", "9"},
          {spring, tap, "4", "2025-01-08", "2025-03-12", "", "10"},
          {autumn, jazz, "7", "2024-09-07", "2024-11-02", "", "9"},
          {autumn, modern, "2", "2024-09-02", "2024-11-04", "", "10"},
          {spring, modern, "2", "2025-01-06", "2025-03-10", "17/02/2025", "9"}},
         false},
        {"Qry_Print_Course_Costs",
         {},
         columns + QStringList{"Tmp_Cost"},
         {{autumn, ballet, "2", "2024-09-02", "2024-11-04", "", "10", "80"},
          {spring, ballet, "2", "2025-01-06", "2025-03-10", "17/02/2025", "9", "72"},
          {autumn, tap, "4", "2024-09-04", "2024-11-06", "30/10/2024", "9", "135"},
          {spring, tap, "4", "2025-01-08", "2025-03-12", "", "10", "150"},
          {autumn, jazz, "7", "2024-09-07", "2024-11-02", "", "9", "40"},
          {autumn, modern, "2", "2024-09-02", "2024-11-04", "", "10", "~"},
          {spring, modern, "2", "2025-01-06", "2025-03-10", "17/02/2025", "9", "~"}},
         false},
    });
}

TEST_F(QueryInvoiceRuns, CourseCostsWithoutADefaultRate) {
    setRates("0", "0");
    database->execute(
        QStringLiteral("UPDATE Courses SET Course_Type = 'Beginners' WHERE Course_id = %1")
            .arg(school.tap),
        db::dbFailOnError);
    EXPECT_EQ(execute("Qry_Setup_Default_Course_Costs"), 0);
    // Courses without price that have a type cost 0 in every term.
    EXPECT_EQ(execute("Qry_Setup_Default_Zero_Course_Costs"), 4);
    // Only a numeric type becomes the cost; "Beginners" stays 0.
    EXPECT_EQ(execute("Qry_Setup_Alternate_Course_Costs"), 2);
    const QString tap = id(school.tap), jazz = id(school.jazz);
    const QString autumn = id(school.autumn), spring = id(school.spring);
    EXPECT_EQ(
        costs(),
        (std::vector<QStringList>{
            {tap, autumn, "0"}, {tap, spring, "0"}, {jazz, autumn, "40"}, {jazz, spring, "40"}}));

    // The fixed-cost insert takes the chosen terms only.
    database->execute("DELETE FROM Tmp_CourseCosts", db::dbFailOnError);
    chooseTerm(school.spring);
    EXPECT_EQ(execute("Qry_Setup_Alternate_Costs_Insert"), 1);
    EXPECT_EQ(costs(), (std::vector<QStringList>{{jazz, spring, "40"}}));
}

TEST_F(QueryInvoiceRuns, TermInvoicesAndCourseLines) {
    clearInvoices();
    execute("Qry_Setup_Course_Costs");
    execute("Qry_Setup_Default_Course_Costs");
    execute("Qry_Setup_Alternate_Course_Costs");
    chooseTerm(school.autumn);
    for (int course : {school.ballet, school.tap, school.jazz})
        chooseCourse(course);
    // Two pupils of one family and one of another; Bob is not chosen.
    choosePupil(school.alice, school.adams);
    choosePupil(school.arthur, school.adams);
    choosePupil(school.bella, school.brown);

    EXPECT_EQ(execute("Qry_Setup_Invoice_Terms"), 2);
    const QString adams = id(school.adams), brown = id(school.brown);
    EXPECT_EQ(invoices(), (std::vector<QStringList>{
                              {adams, id(school.autumn), "~", "Invoice for Autumn 2024", "0"},
                              {brown, id(school.autumn), "~", "Invoice for Autumn 2024", "0"}}));
    const QDateTime made = sql("SELECT Invoice_Date FROM Invoices").rows.at(0).at(0).toQDateTime();
    EXPECT_LT(std::abs(made.secsTo(QDateTime::currentDateTime())), 120);
    // The same run twice is refused on family, term and reason.
    EXPECT_EQ(failure("Qry_Setup_Invoice_Terms", {}), db::err::DuplicateKey);

    // Every pupil of a chosen family on a chosen course with a cost, chosen or not.
    EXPECT_EQ(execute("Qry_Setup_Invoice_Courses"), 6);
    const QString alice = id(school.alice), arthur = id(school.arthur);
    const QString ballet = id(school.ballet), tap = id(school.tap);
    EXPECT_EQ(lines(), sorted({{adams, alice, ballet, "~", "3", "Alice's Ballet 1", "80"},
                               {adams, alice, tap, "~", "3", "Alice's Tap 1", "135"},
                               {adams, arthur, ballet, "~", "3", "Arthur's Ballet 1", "80"},
                               {adams, arthur, id(school.jazz), "~", "3", "Arthur's Jazz", "40"},
                               {brown, id(school.bella), tap, "~", "3", "Bella's Tap 1", "135"},
                               {brown, id(school.bob), ballet, "~", "3", "Bob's Ballet 1", "80"}}));
    checkSelects({{"Qry_Select_tmp_Pupil_Names",
                   {},
                   {"DisplayName"},
                   {{"Alice Adams "}, {"Arthur Adams Smith"}, {"Bella Brown "}},
                   false}});
}

TEST_F(QueryInvoiceRuns, ProvisionalTermInvoicesBecomeAutomatic) {
    clearInvoices();
    chooseTerm(school.spring);
    choosePupil(school.dan, school.dyer);
    EXPECT_EQ(execute("Qry_Setup_Invoice_Terms_Temp"), 1);
    const QString dyer = id(school.dyer), spring = id(school.spring);
    EXPECT_EQ(invoices(),
              (std::vector<QStringList>{{dyer, spring, "~", "Invoice for Spring 2025", "2"}}));
    EXPECT_EQ(execute("Qry_Update_Generation_to_Auto"), 1);
    EXPECT_EQ(invoices(),
              (std::vector<QStringList>{{dyer, spring, "~", "Invoice for Spring 2025", "0"}}));
}

TEST_F(QueryInvoiceRuns, ActivityInvoicesFeesDefaultRateAndExpenses) {
    clearInvoices();
    chooseActivity(school.balletGrade1, school.examDay);
    chooseActivity(school.tapGrade2, school.examDay);
    // A date without a title gives no invoice.
    chooseActivity(school.balletGrade1, school.untitledDay);
    choosePupil(school.alice, school.adams);
    choosePupil(school.arthur, school.adams);
    choosePupil(school.bob, school.brown);

    EXPECT_EQ(execute("Qry_Setup_Invoice_ActivityDates"), 2);
    const QString adams = id(school.adams), brown = id(school.brown);
    EXPECT_EQ(invoices(), (std::vector<QStringList>{
                              {adams, "~", "2024-11-16", "Invoice for Autumn Exams", "0"},
                              {brown, "~", "2024-11-16", "Invoice for Autumn Exams", "0"}}));
    // Fees at the activity's price, 0 included; a second fee line at the
    // default rate for the activity without price; expenses where non-zero.
    EXPECT_EQ(execute("Qry_Setup_Invoice_Activities"), 3);
    EXPECT_EQ(execute("Qry_Setup_Invoice_Default_Exam"), 1);
    EXPECT_EQ(execute("Qry_Insert_Invoice_Activity_Expenses"), 2);
    const QString alice = id(school.alice), arthur = id(school.arthur), bob = id(school.bob);
    const QString grade1 = id(school.balletGrade1), tap2 = id(school.tapGrade2);
    EXPECT_EQ(lines(),
              sorted({{adams, alice, "~", grade1, "1", "Alice's Ballet Grade 1", "25"},
                      {adams, alice, "~", grade1, "2", "Alice's Ballet Grade 1 Expenses", "3"},
                      {adams, arthur, "~", tap2, "1", "Arthur's Tap Grade 2", "0"},
                      {adams, arthur, "~", tap2, "1", "Arthur's Tap Grade 2", "12"},
                      {brown, bob, "~", grade1, "1", "Bob's Ballet Grade 1", "25"},
                      {brown, bob, "~", grade1, "2", "Bob's Ballet Grade 1 Expenses", "3"}}));

    // Without a default rate there is no second fee line.
    database->execute("DELETE FROM Invoice_Lines", db::dbFailOnError);
    setRates("20", "0");
    EXPECT_EQ(execute("Qry_Setup_Invoice_Default_Exam"), 0);
}

TEST_F(QueryInvoiceRuns, ShowCostPerPupil) {
    clearInvoices();
    chooseActivity(school.summerShow, school.showDay);
    choosePupil(school.alice, school.adams);
    choosePupil(school.bella, school.brown);
    EXPECT_EQ(execute("Qry_Setup_Invoice_ActivityDates"), 2);

    const QString adams = id(school.adams), brown = id(school.brown);
    const QString adamsInvoice = show(value(
        QStringLiteral("SELECT Invoice_id FROM Invoices WHERE Invoice_Family_Id = %1").arg(adams)));
    const QString brownInvoice = show(value(
        QStringLiteral("SELECT Invoice_id FROM Invoices WHERE Invoice_Family_Id = %1").arg(brown)));
    checkSelects({
        {"Qry_Select_Invoices_Show",
         {},
         {"Show_Cost_per_Pupil", "invoice_id", "Invoice_Family_id", "Invoice_Activity_Date"},
         {{"5", adamsInvoice, adams, "2025-06-21"}, {"5", brownInvoice, brown, "2025-06-21"}},
         false},
        {"Qry_Select_Pupil_Count_Show",
         {},
         {"Results_Date", "Family_id", "Pupil_id"},
         {{"2024-11-16", id(school.dyer), id(school.dan)},
          {"2025-06-21", adams, id(school.alice)},
          {"2025-06-21", adams, id(school.arthur)},
          {"2025-06-21", brown, id(school.bella)}},
         false},
    });
    // Adams has two pupils in the show (Arthur was not chosen), Brown one.
    EXPECT_EQ(execute("Qry_Setup_Invoice_Show_Expenses"), 2);
    EXPECT_EQ(lines(), sorted({{adams, "~", "~", "~", "6", "Cost per Pupil Expenses", "10"},
                               {brown, "~", "~", "~", "6", "Cost per Pupil Expenses", "5"}}));

    // No cost per pupil, no show invoices.
    database->execute("UPDATE Standard_Values SET Show_Cost_per_Pupil = 0", db::dbFailOnError);
    EXPECT_TRUE(select("Qry_Select_Invoices_Show").empty());
}

// Every amount a query makes by arithmetic, or takes from a price or rate
// with more decimals than cents, is stored rounded to the cent, half away
// from zero as an office rounds: 8.0125 a lesson for 10 and 9 lessons,
// 17.35 an hour for 45 minutes 9 and 10 times, a fixed cost of 12.345 (with
// a default rate and without), a cost a school's own script left at
// 182.175, an activity at 12.345 with 2.675 expenses, the default activity
// rate of 17.355 and 1.005 a pupil in a show.
TEST_F(QueryInvoiceRuns, EveryAmountAQueryMakesIsStoredToTheCent) {
    const QString ballet = id(school.ballet), tap = id(school.tap), jazz = id(school.jazz);
    const QString autumn = id(school.autumn), spring = id(school.spring);
    const auto update = [&](const QString& statement) {
        database->execute(statement, db::dbFailOnError);
    };
    update("UPDATE Courses SET Course_LessonPrice = 8.0125 WHERE Course_id = " + ballet);
    update("UPDATE Courses SET Course_Type = '12.345' WHERE Course_id = " + jazz);
    update("UPDATE Exams SET Exam_Price = 12.345, Exam_Expenses = 2.675 WHERE Exam_id = " +
           id(school.balletGrade1));
    update("UPDATE Standard_Values SET Show_Cost_per_Pupil = 1.005");
    setRates("17.35", "17.355");
    execute("Qry_Setup_Course_Costs");
    execute("Qry_Setup_Default_Course_Costs");
    execute("Qry_Setup_Alternate_Course_Costs");
    EXPECT_EQ(costs(), (std::vector<QStringList>{{ballet, autumn, "80.13"},
                                                 {ballet, spring, "72.11"},
                                                 {tap, autumn, "117.11"},
                                                 {tap, spring, "130.13"},
                                                 {jazz, autumn, "12.35"}}));

    clearInvoices();
    update(QStringLiteral("UPDATE Tmp_CourseCosts SET Tmp_Cost = 182.175 WHERE Tmp_Course_id = "
                          "%1 AND Tmp_Term_id = %2")
               .arg(tap, autumn));
    chooseTerm(school.autumn);
    for (int course : {school.ballet, school.tap, school.jazz})
        chooseCourse(course);
    choosePupil(school.bella, school.brown);
    execute("Qry_Setup_Invoice_Terms");
    execute("Qry_Setup_Invoice_Courses");
    const QString brown = id(school.brown), bella = id(school.bella), bob = id(school.bob);
    EXPECT_EQ(lines(), sorted({{brown, bella, tap, "~", "3", "Bella's Tap 1", "182.18"},
                               {brown, bob, ballet, "~", "3", "Bob's Ballet 1", "80.13"}}));

    clearInvoices();
    update("DELETE FROM Tmp_Pupils");
    chooseActivity(school.balletGrade1, school.examDay);
    chooseActivity(school.tapGrade2, school.examDay);
    chooseActivity(school.summerShow, school.showDay);
    choosePupil(school.arthur, school.adams);
    choosePupil(school.bob, school.brown);
    choosePupil(school.bella, school.brown);
    execute("Qry_Setup_Invoice_ActivityDates");
    execute("Qry_Setup_Invoice_Activities");
    execute("Qry_Setup_Invoice_Default_Exam");
    execute("Qry_Insert_Invoice_Activity_Expenses");
    execute("Qry_Setup_Invoice_Show_Expenses");
    const QString adams = id(school.adams), arthur = id(school.arthur);
    const QString grade1 = id(school.balletGrade1), tap2 = id(school.tapGrade2),
                  show = id(school.summerShow);
    EXPECT_EQ(lines(),
              sorted({{adams, arthur, "~", tap2, "1", "Arthur's Tap Grade 2", "0"},
                      {adams, arthur, "~", tap2, "1", "Arthur's Tap Grade 2", "17.36"},
                      {adams, arthur, "~", show, "1", "Arthur's Summer Show", "10"},
                      // Alice and Arthur are in the show
                      {adams, "~", "~", "~", "6", "Cost per Pupil Expenses", "2.01"},
                      {brown, bob, "~", grade1, "1", "Bob's Ballet Grade 1", "12.35"},
                      {brown, bob, "~", grade1, "2", "Bob's Ballet Grade 1 Expenses", "2.68"},
                      {brown, bella, "~", show, "1", "Bella's Summer Show", "10"},
                      {brown, "~", "~", "~", "6", "Cost per Pupil Expenses", "1.01"}}));

    // Without a default rate the fixed cost is inserted for the chosen term.
    update("DELETE FROM Tmp_CourseCosts");
    setRates("0", "0");
    execute("Qry_Setup_Alternate_Costs_Insert");
    EXPECT_EQ(costs(), (std::vector<QStringList>{{jazz, autumn, "12.35"}}));
}

TEST_F(QueryInvoiceRuns, CheckListsOfRegistrationsAndEntries) {
    const QString alice = id(school.alice), arthur = id(school.arthur), bella = id(school.bella),
                  bob = id(school.bob);
    const QString ballet = id(school.ballet), tap = id(school.tap), jazz = id(school.jazz);
    const QString grade1 = id(school.balletGrade1), summerShow = id(school.summerShow);
    checkSelects({
        // Registrations on courses neither suppressed nor cancelled, once per
        // matching line, whatever the term.
        {"Qry_Check_Courses_Invoiced",
         {},
         {"Pupil_id", "Course_id", "Invoice_Line_id"},
         {{alice, ballet, id(school.lineAliceAutumn)},
          {alice, ballet, id(school.lineAliceSpring)},
          {arthur, ballet, "~"},
          {bob, ballet, id(school.lineBobBallet)},
          {alice, tap, "~"},
          {bella, tap, id(school.lineBellaTap)},
          {arthur, jazz, id(school.lineArthurAutumn)},
          {arthur, jazz, id(school.lineArthurSpring)},
          {id(school.cara), jazz, id(school.lineCaraJazz)}},
         false},
        {"Qry_Check_Exams_Invoiced",
         {},
         {"Results_Pupil_id", "Results_Exam_id", "Results_id", "Invoice_Line_id"},
         {{alice, grade1, id(school.resAliceGrade1), "~"},
          {arthur, id(school.tapGrade2), id(school.resArthurTap), "~"},
          {bob, grade1, id(school.resBobGrade1), id(school.lineBobGrade1)},
          {alice, id(school.balletPrimary), id(school.resAlicePrimary), "~"},
          {id(school.dan), summerShow, id(school.resDanShow), "~"},
          {arthur, grade1, id(school.resArthurGrade1), "~"},
          {alice, id(school.festivalSolo), id(school.resAliceSolo), "~"},
          {alice, summerShow, id(school.resAliceShow), "~"},
          {arthur, summerShow, id(school.resArthurShow), "~"},
          {bella, summerShow, id(school.resBellaShow), "~"}},
         false},
    });
}

TEST_F(QueryInvoiceRuns, LoneInvoicesAreDeleted) {
    // Dyer's invoice has neither lines nor receipts; the deposit has a receipt.
    EXPECT_EQ(execute("Qry_Delete_Lone_Invoices"), 1);
    EXPECT_TRUE(select("Qry_Select_Invoice", {{"par_Invoice_id", school.invDyerLone}}).empty());
    EXPECT_EQ(select("Qry_Select_Invoice", {{"par_Invoice_id", school.invAdamsDeposit}}).size(),
              1u);
    execute("Qry_Delete_All_Invoice_Lines", {{"par_Invoice_id", school.invClarkCostume}});
    EXPECT_EQ(execute("Qry_Delete_Lone_Invoices"), 1);
    EXPECT_TRUE(select("Qry_Select_Invoice", {{"par_Invoice_id", school.invClarkCostume}}).empty());
    EXPECT_EQ(show(value("SELECT count(*) AS count FROM Invoices")), "6");
}

} // namespace
} // namespace query_test
