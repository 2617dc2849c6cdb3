// Course and activity registers, results and the exam-day timetable, terms
// and lessons, holidays, and the moving of an activity date.
#include "datastore/tests/query_test_support.h"

#include <cmath>

namespace query_test {
namespace {

using QueryCourses = SchoolTest;

// Wraps a date that the fixture holds, such as school.examDay, as a parameter value. Dates written
// out in the tests go through date(year, month, day) instead.
db::Value day(const QDate& d) {
    return db::Value::fromDate(d);
}

// Reads one course's register, then changes entries by pupil and course, by pupil alone and by
// course alone. The numbers compared with execute() are rows affected, and failure() gives the
// engine's error number.
TEST_F(QueryCourses, CourseRegisters) {
    const QString ballet = id(school.ballet);
    // In the expected rows "~" stands for a missing value. DisplayName joins first name, family
    // name and surname with spaces, so Arthur becomes "Arthur Adams Smith", while a pupil without
    // a surname keeps a trailing space, as in "Alice Adams ".
    checkSelects({{"Qry_Select_Pupil_on_Course",
                   {{"par_Course_id", school.ballet}},
                   {"FirstName", "Surname", "FamilyName", "DisplayName", "Pid", "Cid"},
                   {{"Alice", "~", "Adams", "Alice Adams ", id(school.alice), ballet},
                    {"Arthur", "Smith", "Adams", "Arthur Adams Smith", id(school.arthur), ballet},
                    {"Bob", "~", "Brown", "Bob Brown ", id(school.bob), ballet}}}});

    const Params bellaJazz = {{"p_Pupil_id", school.bella}, {"p_Course_id", school.jazz}};
    EXPECT_EQ(execute("Qry_Insert_Pupil_on_Course", bellaJazz), 1);
    EXPECT_EQ(failure("Qry_Insert_Pupil_on_Course", bellaJazz), db::err::DuplicateKey);
    EXPECT_EQ(execute("Qry_Delete_Pupil_on_Course",
                      {{"p_Pupil_id", school.alice}, {"p_Course_id", school.tap}}),
              1);
    // Alice is not on the jazz register. Removing an entry that does not exist affects no rows and
    // is not an error.
    EXPECT_EQ(execute("Qry_Delete_Pupil_on_Course",
                      {{"p_Pupil_id", school.alice}, {"p_Course_id", school.jazz}}),
              0);
    // The order of these two deletions matters to their counts. Arthur's two entries are ballet
    // and jazz, so once they are gone jazz holds Bella's new entry and one other, which makes 2.
    // Clearing jazz first would give 3 and then 1.
    EXPECT_EQ(execute("Qry_Delete_Pupil_from_Courses", {{"p_Pupil_id", school.arthur}}), 2);
    EXPECT_EQ(execute("Qry_Delete_All_Pupils_from_Course", {{"p_Course_id", school.jazz}}), 2);
    // Eight entries at the start, plus Bella's, less Alice's tap, Arthur's two and the last two of
    // jazz: 8 + 1 - 1 - 2 - 2 = 4. The refused insert left nothing behind.
    EXPECT_EQ(show(value("SELECT count(*) AS count FROM Register_Courses")), "4");
}

// Two pupils of one name (two families may share a name, and their children
// a first name) stand on a register in the order they were put on it, which
// here is not the order of their numbers: the register is read by course
// alone, and nothing it is read through may put the pupil's number first.
TEST_F(QueryCourses, ARegisterKeepsPupilsOfOneNameInTheOrderTheyWereRegistered) {
    // The second family has the same name but another address. Its own number is needed next, so
    // that the new pupil belongs to it and not to the first Adams family.
    database->execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) "
                                     "VALUES ('Adams', '9 New Rd')"),
                      db::dbFailOnError);
    const int otherAdams = datastore::testing::lastId(*database, QStringLiteral("Families"),
                                                      QStringLiteral("Family_id"));
    database->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, "
                                     "Pupil_Family_Id) VALUES ('Alice', 'F', %1)")
                          .arg(otherAdams),
                      db::dbFailOnError);
    const int otherAlice =
        datastore::testing::lastId(*database, QStringLiteral("Pupils"), QStringLiteral("Pupil_id"));
    // The test means something only if the later Alice has the higher number. Otherwise the order
    // of registration and the order of numbers would agree, and the check below could not tell
    // them apart.
    ASSERT_GT(otherAlice, school.alice);
    // The other Alice first, then the first Alice again.
    EXPECT_EQ(execute("Qry_Insert_Pupil_on_Course",
                      {{"p_Pupil_id", otherAlice}, {"p_Course_id", school.ballet}}),
              1);
    const Params alice = {{"p_Pupil_id", school.alice}, {"p_Course_id", school.ballet}};
    // Taking the first Alice off and putting her back moves her entry behind the other one,
    // although her pupil number is lower.
    EXPECT_EQ(execute("Qry_Delete_Pupil_on_Course", alice), 1);
    EXPECT_EQ(execute("Qry_Insert_Pupil_on_Course", alice), 1);

    const QString ballet = id(school.ballet);
    // Names still come in order; only the tie between the two equal names is settled by the order
    // of registration. Sorting by pupil number would swap the first two rows.
    checkSelects({{"Qry_Select_Pupil_on_Course",
                   {{"par_Course_id", school.ballet}},
                   {"DisplayName", "Pid", "Cid"},
                   {{"Alice Adams ", id(otherAlice), ballet},
                    {"Alice Adams ", id(school.alice), ballet},
                    {"Arthur Adams Smith", id(school.arthur), ballet},
                    {"Bob Brown ", id(school.bob), ballet}}}});
}

// Reads the registers of an activity, then adds and removes entries. The entry counts at the end
// rest on the ten entries the school starts with.
TEST_F(QueryCourses, ActivityRegisters) {
    const QStringList columns = {"DisplayName", "Title", "EDate", "Pid", "Exam_id"};
    // These rows are shared by the cases below. The same two pupils are expected for the whole
    // activity and for the ballet course, but Alice alone for the tap course, because Bob is not
    // on that register.
    const QStringList alice = {"Alice Adams ", "Ballet Grade 1", "2024-11-16", id(school.alice),
                               id(school.balletGrade1)};
    const QStringList bob = {"Bob Brown ", "Ballet Grade 1", "2024-11-16", id(school.bob),
                             id(school.balletGrade1)};
    checkSelects({
        {"Qry_Select_Exam_Dance_Styles",
         {},
         {"Exam_Dance"},
         {{"Ballet"}, {"Modern"}, {"Show"}, {"Tap"}}},
        {"Qry_Select_All_Pupil_doing_Exam",
         {{"par_exam_id", school.balletGrade1}, {"par_Date", day(school.examDay)}},
         columns,
         {alice, bob}},
        // Only the entries of pupils on the course's register.
        {"Qry_Select_Course_Pupil_doing_Exam",
         {{"par_exam_id", school.balletGrade1},
          {"par_Date", day(school.examDay)},
          {"par_Course_id", school.tap}},
         columns,
         {alice}},
        {"Qry_Select_Course_Pupil_doing_Exam",
         {{"par_exam_id", school.balletGrade1},
          {"par_Date", day(school.examDay)},
          {"par_Course_id", school.ballet}},
         columns,
         {alice, bob}},
    });

    // A new entry takes its activity's teacher; an unknown activity adds
    // nothing; the same entry twice on one date is refused.
    const Params entry = {{"p_Pupil_id", school.bella},
                          {"p_Exam_id", school.tapGrade2},
                          {"p_Exam_Date", day(school.examDay)}};
    EXPECT_EQ(execute("Qry_Insert_Pupil_doing_Activity", entry), 1);
    EXPECT_EQ(failure("Qry_Insert_Pupil_doing_Activity", entry), db::err::DuplicateKey);
    // The activity number 99 matches no activity, so there is no row to take a teacher from. The
    // result is 0 rows rather than an error, and a caller has to look at the count to notice it.
    EXPECT_EQ(execute("Qry_Insert_Pupil_doing_Activity", {{"p_Pupil_id", school.bella},
                                                          {"p_Exam_id", 99},
                                                          {"p_Exam_Date", day(school.examDay)}}),
              0);
    // Only the teacher is filled in, here Ben from Tap Grade 2. Time, order, mark and grade stay
    // missing until they are set later.
    const QueryResult bella =
        sql(QStringLiteral("SELECT Results_Teacher_id, Results_Time_txt, Results_Order, "
                           "Results_Mark, Results_Grade FROM Exam_Results WHERE "
                           "Results_Pupil_id = %1 AND Results_Exam_id = %2")
                .arg(school.bella)
                .arg(school.tapGrade2));
    EXPECT_EQ(rendered(bella), (std::vector<QStringList>{{id(school.ben), "~", "~", "~", "~"}}));
    // An entry that was already there keeps its teacher; the insert touches only the new row.
    EXPECT_EQ(show(value(QStringLiteral(
                             "SELECT Results_Teacher_id FROM Exam_Results WHERE Results_id = %1")
                             .arg(school.resAliceGrade1))),
              id(school.ann));

    // One entry is named by pupil, activity and date together, so Alice's Ballet Grade 1 entry on
    // the same day stays.
    EXPECT_EQ(execute("Qry_Delete_Pupil_doing_Exam", {{"p_Pupil_id", school.alice},
                                                      {"p_Exam_id", school.balletPrimary},
                                                      {"p_Date", day(school.examDay)}}),
              1);
    // Arthur's three entries are for tap, Ballet Grade 1 and the show. They go whatever their
    // date, and because his show entry goes with them, the next deletion finds three show entries
    // and not four.
    EXPECT_EQ(execute("Qry_Delete_Pupil_from_Exams", {{"p_Pupil_id", school.arthur}}), 3);
    EXPECT_EQ(
        execute("Qry_Delete_All_Pupils_from_Activity", {{"p_Activity_id", school.summerShow}}), 3);
    // Ten entries at the start, one added, then 1, 3 and 3 removed: 11 - 7 = 4. Left are Alice's
    // and Bob's Ballet Grade 1, Alice's solo and Bella's tap.
    EXPECT_EQ(show(value("SELECT count(*) AS count FROM Exam_Results")), "4");
}

// Covers the results of one date and the three lists of dates. The lists run from the latest date
// to the earliest and differ in what they admit: activities of every kind here, exams with the
// festival, or exams alone.
TEST_F(QueryCourses, ResultsOfADate) {
    checkSelects({
        // Exams and competitions only (not Dan's show entry), by time text:
        // a missing time first, then the empty text.
        {"Qry_Select_Exam_Date",
         {{"par_startdate", day(school.examDay)}},
         {"DisplayName", "Title", "Mark", "Grade", "EDay", "ETime", "EOrder", "Pid", "Exam_id",
          "Teacher_id", "Results_id"},
         {{"Bob Brown ", "Ballet Grade 1", "~", "~", "2024-11-16", "~", "~", id(school.bob),
           id(school.balletGrade1), id(school.ann), id(school.resBobGrade1)},
          {"Alice Adams ", "Ballet Primary", "~", "~", "2024-11-16", "", "~", id(school.alice),
           id(school.balletPrimary), id(school.ann), id(school.resAlicePrimary)},
          {"Alice Adams ", "Ballet Grade 1", "85", "Merit", "2024-11-16", "10:00", "1",
           id(school.alice), id(school.balletGrade1), id(school.ann), id(school.resAliceGrade1)},
          {"Arthur Adams Smith", "Tap Grade 2", "~", "~", "2024-11-16", "10:20", "1",
           id(school.arthur), id(school.tapGrade2), id(school.ben), id(school.resArthurTap)}}},
        {"Qry_Select_Exam_Date",
         {{"par_startdate", day(school.festivalDay)}},
         {"Title", "Mark", "Grade", "ETime", "EOrder"},
         {{"Festival Solo", "90", "First", "14:30", "2"}}},
        {"Qry_Select_Dates_Of_Exam",
         {},
         {"ActT_Date", "ActT_Title"},
         {{"2025-03-08", "Spring Festival"}, {"2024-11-16", "Autumn Exams"}}},
        {"Qry_Select_Dates_Of_Exams_Only",
         {},
         {"ActT_Date", "ActT_Title"},
         {{"2024-11-16", "Autumn Exams"}}},
        {"Qry_Select_Activity_Dates",
         {},
         {"Activity_Date", "Activity_Title"},
         {{"2025-06-21", "Summer Show Day"},
          {"2025-03-08", "Spring Festival"},
          {"2024-11-16", "Autumn Exams"}}},
    });
}

// Changes the teacher of two activities and then carries the change to the entries of one date.
// Entries of the same activities on other dates must keep the teacher they had.
TEST_F(QueryCourses, ExamTeachersFollowTheirActivityOnTheDate) {
    // Ballet Grade 1 goes from Ann to Ben and the summer show goes to Ann, so entries already
    // stored no longer agree with their activities until the update runs.
    database->execute(QStringLiteral("UPDATE Exams SET Exam_Teacher = %1 WHERE Exam_id = %2")
                          .arg(school.ben)
                          .arg(school.balletGrade1),
                      db::dbFailOnError);
    database->execute(QStringLiteral("UPDATE Exams SET Exam_Teacher = %1 WHERE Exam_id = %2")
                          .arg(school.ann)
                          .arg(school.summerShow),
                      db::dbFailOnError);
    // Entries of every kind on the date: two Ballet Grade 1 entries and Dan's show.
    EXPECT_EQ(execute("Qry_Update_Exam_Teachers", {{"par_startdate", day(school.examDay)}}), 5);
    // All ten entries are read, not just the five of the date, so that a change reaching too far
    // would show as well.
    const QueryResult teachers =
        sql("SELECT Results_id, Results_Teacher_id FROM Exam_Results ORDER BY Results_id");
    const QString ann = id(school.ann), ben = id(school.ben);
    // The first five rows are the entries of the exam day. Arthur's Ballet Grade 1 is on another
    // date and stays with Ann, and the last three show entries stay with Ben although the show now
    // has Ann. The tap and primary entries were rewritten with the teacher they already had, yet
    // count in the 5.
    EXPECT_EQ(rendered(teachers), (std::vector<QStringList>{{id(school.resAliceGrade1), ben},
                                                            {id(school.resArthurTap), ben},
                                                            {id(school.resBobGrade1), ben},
                                                            {id(school.resAlicePrimary), ann},
                                                            {id(school.resDanShow), ann},
                                                            {id(school.resArthurGrade1), ann},
                                                            {id(school.resAliceSolo), ann},
                                                            {id(school.resAliceShow), ben},
                                                            {id(school.resArthurShow), ben},
                                                            {id(school.resBellaShow), ben}}));
}

// Times are stored as text, and this query turns them into date values and into numbers that are
// fractions of a day. The timetable can then add durations to them.
TEST_F(QueryCourses, ResultsFormatsGiveStartAndEndAsTimesAndNumbers) {
    const QueryResult result = select("Qry_Exam_Results_Formats");
    EXPECT_EQ(result.columns,
              (QStringList{"Results_id", "Results_Time_txt", "Exam_Duration", "Results_start_date",
                           "Results_end_date", "Results_start_dbl", "Results_end_dbl",
                           "Five_Min_Break_dbl", "Results_end_txt"}));
    // No date or kind of activity limits this query, so all ten entries come back, including those
    // without a time.
    EXPECT_EQ(result.size(), 10u);
    bool found = false;
    for (std::size_t row = 0; row < result.size(); ++row) {
        // A day has 1440 minutes, so five of them are about 0.00347. The tolerance of 1e-9 days is
        // less than a tenth of a millisecond.
        EXPECT_NEAR(result.at(row, "Five_Min_Break_dbl").toDouble(), 5.0 / 1440, 1e-9);
        // Within the loop this number hides the helper id() used elsewhere, so the entries are
        // compared as numbers and not as rendered text.
        const int id = result.at(row, "Results_id").toLong();
        if (id == school.resBobGrade1 || id == school.resAlicePrimary) {
            // Not yet timetabled: a missing or an empty time has no start or end.
            for (const char* column : {"Results_start_date", "Results_end_date",
                                       "Results_start_dbl", "Results_end_dbl", "Results_end_txt"})
                EXPECT_TRUE(result.at(row, column).isNull()) << id << " " << column;
        }
        if (result.at(row, "Results_id").toLong() != school.resAliceGrade1)
            continue;
        found = true;
        // Ten o'clock is 10/24 of a day, about 0.41667. The exam lasts 15 minutes, a quarter of an
        // hour, so its end is 10.25/24, about 0.42708, which reads 10:15.
        EXPECT_NEAR(result.at(row, "Results_start_dbl").toDouble(), 10.0 / 24, 1e-9);
        EXPECT_NEAR(result.at(row, "Results_end_dbl").toDouble(), (10.0 + 0.25) / 24, 1e-9);
        EXPECT_EQ(result.at(row, "Results_end_txt").toString(), "10:15");
        // A time without a date falls on day zero of the engine's calendar, 30 December 1899. Only
        // the time part of this value carries meaning.
        EXPECT_EQ(show(result.at(row, "Results_end_date")), "1899-12-30 10:15");
    }
    // Without this the test would pass even if the timed entry were absent, since the checks above
    // would simply be skipped.
    EXPECT_TRUE(found);
}

// On the exam day there are five entries, one of them for the show. The four exam entries split
// into two without a time and two with one, which is why the pupil count is 4; on the show day it
// is 0.
TEST_F(QueryCourses, ExamDayTimetable) {
    checkSelects({
        // Null or empty time; by dance, then level (Primary is level 0).
        {"Qry_Exam_Timetable_Pupils_Without_Times",
         {{"par_date", day(school.examDay)}},
         {"DisplayName", "Pupil_id", "Exam_Title", "Results_id", "Exam_Duration"},
         {{"Alice Adams ", id(school.alice), "Ballet Primary", id(school.resAlicePrimary), "10"},
          {"Bob Brown ", id(school.bob), "Ballet Grade 1", id(school.resBobGrade1), "15"}}},
        {"Qry_Exam_Timetable_Pupils_Times",
         {{"par_date", day(school.examDay)}},
         {"DisplayName", "Exam_Title", "Exam_Duration", "Results_id", "Results_Time_txt"},
         {{"Alice Adams ", "Ballet Grade 1", "15", id(school.resAliceGrade1), "10:00"},
          {"Arthur Adams Smith", "Tap Grade 2", "20", id(school.resArthurTap), "10:20"}}},
        // Exam entries whatever their time; not the show entry.
        {"Qry_Exam_Timetable_Count_Pupils",
         {{"par_date", day(school.examDay)}},
         {"TotalPupils"},
         {{"4"}}},
        {"Qry_Exam_Timetable_Count_Pupils",
         {{"par_date", day(school.showDay)}},
         {"TotalPupils"},
         {{"0"}}},
    });

    // Written over the entry as shown only: a time set since stops it.
    const auto updateTime = [&](const Params& shown) {
        // Joins the new values, which stay the same, with the shown values passed in. The three
        // calls below differ only in what they claim was shown.
        return execute("Qry_Update_Exam_Results_Time",
                       Params{{"par_Result_id", school.resBobGrade1},
                              {"par_time", "09:40"},
                              {"par_Order", db::Value::fromInteger(3)}} +
                           shown);
    };
    const auto shownEntry = [&] {
        // Reads the entry as it stands at the moment of the call and makes the shown parameters
        // from its time and order. Calling it again after a write gives a fresh picture.
        return shownParams(sql(QStringLiteral("SELECT * FROM Exam_Results WHERE Results_id = %1")
                                   .arg(school.resBobGrade1)),
                           "par_", {"Results_Time_txt", "Results_Order"});
    };
    // Kept from before the first write, when Bob's time was missing.
    const Params untimed = shownEntry();
    EXPECT_EQ(updateTime(untimed), 1);
    // The same shown values no longer fit, because the entry now holds 09:40. The result is 0 rows
    // and no error, so the caller learns of the conflict only from the count.
    EXPECT_EQ(updateTime(untimed), 0);
    // Succeeds although it writes the values already stored: the count is of rows matched, not of
    // rows that changed.
    EXPECT_EQ(updateTime(shownEntry()), 1);
    // Bob has moved from the list without times to the one with times. The leading zero matters
    // where times are sorted as text: "09:40" comes before "10:00", but "9:40" would come after
    // it.
    checkSelects({
        {"Qry_Exam_Timetable_Pupils_Without_Times",
         {{"par_date", day(school.examDay)}},
         {"Results_id"},
         {{id(school.resAlicePrimary)}}},
        {"Qry_Exam_Timetable_Pupils_Times",
         {{"par_date", day(school.examDay)}},
         {"Results_id", "Results_Time_txt"},
         {{id(school.resBobGrade1), "09:40"},
          {id(school.resAliceGrade1), "10:00"},
          {id(school.resArthurTap), "10:20"}}},
    });
}

// Reads terms and lesson counts, then checks the keys of both tables and the rule for writing over
// a term.
TEST_F(QueryCourses, TermsAndLessons) {
    // Terms run from the latest to the earliest, and a name is found whatever its case. Day
    // numbers start with Sunday as 1, so 2 is Monday: 2 September 2024 was one. Wednesday, day 4,
    // has nine lessons between its first and last dates because 30 October was a holiday.
    checkSelects({
        {"Qry_Select_Terms",
         {},
         {"Term_Id", "Term_Name", "Term_Start", "Term_End"},
         {{id(school.spring), "Spring 2025", "2025-01-06", "2025-03-14"},
          {id(school.autumn), "Autumn 2024", "2024-09-02", "2024-11-08"}}},
        {"Qry_Select_Term_Id", {{"par_Name", "autumn 2024"}}, {"term_id"}, {{id(school.autumn)}}},
        {"Qry_Select_Number_Lessons",
         {{"p_Term_id", school.autumn}},
         {"Day_Number", "Num_Lessons", "First_Date", "Last_Date"},
         {{"2", "10", "2024-09-02", "2024-11-04"},
          {"3", "10", "2024-09-03", "2024-11-05"},
          {"4", "9", "2024-09-04", "2024-11-06"},
          {"7", "9", "2024-09-07", "2024-11-02"}}},
    });

    // The name differs from the stored one only in case and is still a duplicate.
    EXPECT_EQ(failure("Qry_Add_Term", {{"par_Name", "AUTUMN 2024"},
                                       {"par_Start_date", date(2025, 4, 1)},
                                       {"par_End_date", date(2025, 6, 1)}}),
              db::err::DuplicateKey);
    // The name is new here, but the start date is that of the spring term. A term's name and its
    // start date must each be unique.
    EXPECT_EQ(failure("Qry_Add_Term", {{"par_Name", "Summer 2025"},
                                       {"par_Start_date", date(2025, 1, 6)},
                                       {"par_End_date", date(2025, 6, 1)}}),
              db::err::DuplicateKey);
    // A term is written over the row as shown only; a Null end shown is
    // matched by a Null end stored.
    const auto shownTerm = [&] {
        return shownParams(
            sql(QStringLiteral("SELECT * FROM Term_Dates WHERE Term_Id = %1").arg(school.spring)),
            "par_", {"Term_Name", "Term_Start", "Term_End"});
    };
    // Only puts the parameters together; execute() or failure() does the running. The new dates
    // are fixed, and the name and the shown values vary from call to call.
    const auto updateTerm = [&](const Params& shown, const char* name) {
        return Params{{"par_id", school.spring},
                      {"par_Name", name},
                      {"par_Start_date", date(2025, 1, 7)},
                      {"par_End_date", date(2025, 3, 21)}} +
               shown;
    };
    const Params stale = shownTerm();
    // Changes the row after its values were taken, as another user might. The kept copy still
    // shows 14 March as the end.
    database->execute(QStringLiteral("UPDATE Term_Dates SET Term_End = Null WHERE Term_Id = %1")
                          .arg(school.spring),
                      db::dbFailOnError);
    EXPECT_EQ(execute("Qry_Update_Term", updateTerm(stale, "Spring term 2025")), 0);
    // The fresh copy shows a missing end. An ordinary comparison of Null with Null is not true in
    // SQL, so the query needs its own handling for this case to match the row.
    EXPECT_EQ(execute("Qry_Update_Term", updateTerm(shownTerm(), "Spring term 2025")), 1);
    EXPECT_EQ(execute("Qry_Update_Term", updateTerm(stale, "Spring term 2025")), 0);
    // The shown values are fresh, so the row is matched and it is the name of the autumn term that
    // causes the refusal.
    EXPECT_EQ(failure("Qry_Update_Term", updateTerm(shownTerm(), "Autumn 2024")),
              db::err::DuplicateKey);
    checkSelects({{"Qry_Select_Term_Id",
                   {{"par_Name", "Spring term 2025"}},
                   {"term_id"},
                   {{id(school.spring)}}}});
    // The last refused call must have left the row as the one successful update wrote it, with
    // both new dates.
    EXPECT_EQ(rendered(sql(QStringLiteral(
                               "SELECT Term_Start, Term_End FROM Term_Dates WHERE Term_Id = %1")
                               .arg(school.spring)))
                  .at(0),
              (QStringList{"2025-01-07", "2025-03-21"}));

    // The autumn term already has a row for day 2. Its lesson count and last date differ from
    // those given here, so the refusal comes from the key and not from an identical row.
    EXPECT_EQ(failure("Qry_Insert_Number_Lessons", {{"p_Term_id", school.autumn},
                                                    {"p_Day_Number", db::Value::fromInteger(2)},
                                                    {"p_Num_Lessons", db::Value::fromInteger(1)},
                                                    {"p_First", date(2024, 9, 2)},
                                                    {"p_Last", date(2024, 9, 2)},
                                                    {"p_Hols_Str", ""}}),
              db::err::DuplicateKey);
}

// The school starts with three holidays, one in each term and one, 25 December, between them.
TEST_F(QueryCourses, Holidays) {
    // The per-course query leaves out 25 December, which lies in no term. 30 October 2024 was a
    // Wednesday, the day of tap, and 17 February 2025 a Monday, the day of ballet and modern, so
    // the second holiday gives two rows.
    checkSelects({
        {"Qry_Select_Holidays",
         {{"p_start_date", date(2024, 9, 2)}, {"p_end_date", date(2024, 11, 8)}},
         {"Day_Off"},
         {{"2024-10-30"}}},
        // Both bounds count.
        {"Qry_Select_Holidays",
         {{"p_start_date", date(2025, 2, 17)}, {"p_end_date", date(2025, 2, 17)}},
         {"Day_Off"},
         {{"2025-02-17"}}},
        {"Qry_Select_Holidays",
         {{"p_start_date", date(2024, 1, 1)}, {"p_end_date", date(2026, 1, 1)}},
         {"Day_Off"},
         {{"2024-10-30"}, {"2024-12-25"}, {"2025-02-17"}}},
        // Each holiday inside a term, with each course held on its weekday.
        {"Qry_Select_Holidays_per_Course",
         {},
         {"Term_id", "Course_id", "Day_Off"},
         {{id(school.autumn), id(school.tap), "2024-10-30"},
          {id(school.spring), id(school.ballet), "2025-02-17"},
          {id(school.spring), id(school.modern), "2025-02-17"}},
         false},
    });
    // A date can be entered as a holiday only once.
    EXPECT_EQ(failure("Qry_Insert_Holiday", {{"p_date", date(2024, 12, 25)}}),
              db::err::DuplicateKey);
    EXPECT_EQ(execute("Qry_Insert_Holiday", {{"p_date", date(2024, 12, 26)}}), 1);
    EXPECT_EQ(execute("Qry_Delete_Holiday", {{"p_date", date(2024, 12, 25)}}), 1);
    // A second deletion finds nothing and reports 0 rows, not an error.
    EXPECT_EQ(execute("Qry_Delete_Holiday", {{"p_date", date(2024, 12, 25)}}), 0);
    checkSelects({{"Qry_Select_Holidays",
                   {{"p_start_date", date(2024, 12, 1)}, {"p_end_date", date(2024, 12, 31)}},
                   {"Day_Off"},
                   {{"2024-12-26"}}}});
}

// Goes through the queries for giving an activity date up or moving it: count what hangs on the
// date, remove the invoices for it, then move the entries.
TEST_F(QueryCourses, MovingAnActivityDate) {
    // The date as first set, shared by the counts and the deletions. After the move the same
    // parameter asks about the date that was left.
    const Params examDay = {{"p_date", day(school.examDay)}};
    checkSelects({
        {"Qry_Count_Exam_Results_Activity", examDay, {"tmpNum"}, {{"5"}}},
        {"Qry_Count_Invoices_Activity", examDay, {"tmpNum"}, {{"1"}}},
        {"Qry_Count_Receipts_Activity", examDay, {"tmpNum"}, {{"1"}}},
        {"Qry_Count_Receipts_Activity", {{"p_date", day(school.showDay)}}, {"tmpNum"}, {{"0"}}},
    });

    // The lines of the invoice go before the invoice itself, which cannot be removed while other
    // rows refer to it.
    EXPECT_EQ(execute("Qry_Delete_Invoice_Lines_Activity", examDay), 1);
    // The invoice still has its receipt.
    EXPECT_NE(failure("Qry_Delete_Invoices_Activity", examDay), 0);
    // The refused deletion took no invoice with it, so all eight are still there.
    EXPECT_EQ(show(value("SELECT count(*) AS count FROM Invoices")), "8");
    // The receipt is removed with plain SQL to clear the last reference. After that the same
    // deletion goes through and affects one row.
    database->execute(QStringLiteral("DELETE FROM Receipts WHERE Receipt_Invoice_id = %1")
                          .arg(school.invBrownExam),
                      db::dbFailOnError);
    EXPECT_EQ(execute("Qry_Delete_Invoices_Activity", examDay), 1);

    // All five entries of the exam day move, the show entry among them, because the query goes by
    // date and not by the kind of activity.
    EXPECT_EQ(execute("Qry_Update_Exam_Results_Activity",
                      {{"p_date", day(school.examDay)}, {"p_New_Date", date(2024, 11, 23)}}),
              5);
    // The five entries have left the old date and appear under the new one, so none was lost or
    // copied. The invoice count is 0 because the invoice was deleted above, not because it was
    // moved.
    checkSelects({
        {"Qry_Count_Exam_Results_Activity", examDay, {"tmpNum"}, {{"0"}}},
        {"Qry_Count_Exam_Results_Activity", {{"p_date", date(2024, 11, 23)}}, {"tmpNum"}, {{"5"}}},
        {"Qry_Count_Invoices_Activity", examDay, {"tmpNum"}, {{"0"}}},
    });
}

} // namespace
} // namespace query_test
