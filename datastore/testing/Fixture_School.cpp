/*
 * Builds a small dance school with known row numbers for tests, and keeps a finished file of it to
 * be copied. createSchoolDatabase makes the tables and then the stored queries; loadFixtureSchool
 * has to follow, as many of its rows go in through those queries. Rows are inserted after the ones
 * they refer to, and their new ids are compared with FixtureSchool along the way, so a row put in
 * between shifts the later numbers and stops the load. keptSchoolFile builds the file under a
 * lock, and openFixtureSchoolCopy opens a separate copy that a test may change.
 */
#include "datastore/testing/Fixture_School.h"

#include "datastore/DB_Schema.h"
#include "datastore/Query_Definitions.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <functional>
#include <iterator>

namespace datastore::testing {

namespace {

// The same options as support::Options160. With fail on error, a refused statement throws instead
// of leaving the school short of a row unnoticed.
constexpr int kFailOnError = db::dbFailOnError | db::dbConsistent;

// Deletes any query of the same name before creating each one, so it can also run over a database
// that already holds the catalogue.
void createDefinitions(db::Database& database, std::span<const QueryDefinition> definitions) {
    for (const QueryDefinition& definition : definitions) {
        const QString name = QString::fromUtf8(definition.name);
        try {
            database.deleteQueryDef(name);
        } catch (const db::EngineError& e) {
            // On a new database there is nothing to delete, so ItemNotFound is the normal case; an
            // error with another number goes on to the caller.
            if (e.number() != db::err::ItemNotFound)
                throw;
        }
        database.createQueryDef(name, QString::fromUtf8(definition.sql));
    }
}

// The id the engine gave the row just inserted through a look-up query.
int lookUpId(db::Database& database, const QString& query, const Params& params) {
    // No row means the search values do not fit what was inserted, and several mean they are not
    // unique. Either stops the load rather than yielding a wrong id.
    const QueryResult result = selectQuery(database, query, params);
    if (result.rows.size() != 1)
        throw db::EngineError(
            db::err::NoCurrentRecord,
            QStringLiteral("fixture look-up %1 found %2 rows").arg(query).arg(result.rows.size()));
    // The test above guarantees a row to take; the id has to be the first column the query
    // selects.
    return result.rows.front().front().toLong();
}

// The tests name the fixture's rows by the numbers FixtureSchool gives them;
// a row numbered otherwise would make every table of expected rows lie.
void known(int given, int expected) {
    // If a family were added between Adams and Brown, for example, Brown would be numbered one
    // higher than s.brown and the load would end here, before a pupil is given that number.
    if (given != expected)
        throw db::EngineError(
            db::err::NoCurrentRecord,
            QStringLiteral("fixture row numbered %1, not %2").arg(given).arg(expected));
}

// Name and address together find the new row again, so two families may share one of them but not
// both. Apart from the postcode, the other columns are the same for every family.
int addFamily(db::Database& database, const QString& name, const QString& address,
              const QString& postcode) {
    executeQuery(database, QStringLiteral("Qry_Insert_Family"),
                 {{"F_Name", name},
                  {"F_Address", address},
                  {"F_Address2", "Eastwick"},
                  {"F_Address3", db::Value()},
                  {"F_Address4", db::Value()},
                  {"F_Postcode", postcode},
                  {"F_Phone_1", "01632 960000"},
                  {"F_Phone_2", db::Value()},
                  {"F_Notes", db::Value()},
                  {"F_Marker", db::Value()},
                  {"F_Correspondence", db::Value()}});
    return lookUpId(database, QStringLiteral("Qry_Select_Family_id"),
                    {{"F_Name", name}, {"F_Address", address}});
}

// The id is looked up by family and first name, so a first name has to be unique within its
// family. A null surname is passed on as null, not replaced by the family's name.
int addPupil(db::Database& database, int family, const QString& firstName, const db::Value& surname,
             const QString& gender, const QDate& birth) {
    executeQuery(database, QStringLiteral("Qry_Insert_Pupil"),
                 {{"P_FirstName", firstName},
                  {"P_Surname", surname},
                  {"P_Birthdate", db::Value::fromDate(birth)},
                  {"P_Startdate", date(2023, 9, 4)},
                  {"P_Gender", gender},
                  {"P_Marker", db::Value()},
                  {"P_Ref1", db::Value()},
                  {"P_Ref2", db::Value()},
                  {"P_Ref3", db::Value()},
                  {"P_Ref4", db::Value()},
                  {"P_Medical", db::Value()},
                  {"P_E_Mail", db::Value()},
                  {"P_Special", db::Value()},
                  {"P_Notes", db::Value()},
                  {"P_Regn_Fee", "10"},
                  {"P_Ethn", db::Value()},
                  {"P_Family_id", family}});
    return lookUpId(database, QStringLiteral("Qry_Select_Pupil_In_Family"),
                    {{"P_Family_id", family}, {"P_FirstName", firstName}});
}

// The id is looked up by name alone, so each term needs a name of its own.
int addTerm(db::Database& database, const QString& name, const QDate& start, const QDate& end) {
    executeQuery(database, QStringLiteral("Qry_Add_Term"),
                 {{"par_Name", name},
                  {"par_Start_date", db::Value::fromDate(start)},
                  {"par_End_date", db::Value::fromDate(end)}});
    return lookUpId(database, QStringLiteral("Qry_Select_Term_Id"), {{"par_Name", name}});
}

// Days count from Sunday as 1: Monday 2 September 2024 goes in as day 2 and Saturday 7 September
// as day 7. The number of lessons comes from the caller and is not checked here against the dates
// or the holidays.
void addLessons(db::Database& database, int term, int day, int lessons, const QDate& first,
                const QDate& last, const QString& holidays) {
    executeQuery(database, QStringLiteral("Qry_Insert_Number_Lessons"),
                 {{"p_Term_id", term},
                  {"p_Day_Number", db::Value::fromInteger(std::int16_t(day))},
                  {"p_Num_Lessons", db::Value::fromInteger(std::int16_t(lessons))},
                  {"p_First", db::Value::fromDate(first)},
                  {"p_Last", db::Value::fromDate(last)},
                  {"p_Hols_Str", holidays}});
}

// The trailing underscore is needed because register is a reserved word in C++. lastId is asked
// straight after the insert, before another registration can become the last one.
int register_(db::Database& database, int pupil, int course) {
    executeQuery(database, QStringLiteral("Qry_Insert_Pupil_on_Course"),
                 {{"p_Pupil_id", pupil}, {"p_Course_id", course}});
    return lastId(database, QStringLiteral("Register_Courses"), QStringLiteral("Register_id"));
}

// Runs one of the exam-result updates over the result as it now is.
void updateResult(db::Database& database, const QString& query, int result, Params values) {
    // The end of the query's name decides which columns are read back:
    // Qry_Update_Exam_Results_Time gets time and order, Qry_Update_Exam_Results all five.
    const bool timeOnly = query.endsWith(QStringLiteral("_Time"));
    // values was taken by value, so adding to it leaves the caller's list alone.
    values.emplace_back(QStringLiteral("par_Result_id"), db::Value::fromLong(result));
    // Read afresh on each call and before the update runs, so that an earlier change to the same
    // row is taken into account.
    const Params shown =
        timeOnly
            ? shownRowParams(database, QStringLiteral("Exam_Results"), QStringLiteral("Results_id"),
                             result, QStringLiteral("par_"), {"Results_Time_txt", "Results_Order"})
            : shownRowParams(database, QStringLiteral("Exam_Results"), QStringLiteral("Results_id"),
                             result, QStringLiteral("par_"),
                             {"Results_Date", "Results_Time_txt", "Results_Order", "Results_Mark",
                              "Results_Grade"});
    values.insert(values.end(), shown.begin(), shown.end());
    executeQuery(database, query, values);
}

// The day is stored with the entry, not with the activity, so one activity can have entries on
// several days: Dan's Summer Show is on examDay, Alice's on showDay.
int enter(db::Database& database, int pupil, int activity, const QDate& day) {
    executeQuery(database, QStringLiteral("Qry_Insert_Pupil_doing_Activity"),
                 {{"p_Pupil_id", pupil},
                  {"p_Exam_id", activity},
                  {"p_Exam_Date", db::Value::fromDate(day)}});
    return lastId(database, QStringLiteral("Exam_Results"), QStringLiteral("Results_id"));
}

// Inserts the invoice, then finds its id through one of three queries, depending on whether it is
// tied to a term, an activity date or neither. If both were given, the term would decide.
int addInvoice(db::Database& database, int family, const db::Value& term,
               const db::Value& activityDate, const QDate& invoiceDate, const QString& reason) {
    const db::Value when = db::Value::fromDate(invoiceDate);
    executeQuery(database, QStringLiteral("Qry_Insert_Invoice"),
                 {{"par_Invoice_Family_Id", family},
                  {"par_Invoice_Term_id", term},
                  {"par_Invoice_Activity_Date", activityDate},
                  {"par_Invoice_Date", when},
                  {"par_Invoice_Reason", reason},
                  {"par_Invoice_Generated", db::Value::fromByte(1)},
                  {"par_Invoice_Notes", db::Value()}});
    // In SQL a comparison with null matches nothing, so a null term or date cannot serve as a
    // search value. Brown's exam fees have no term but a date and take the second query; Clark's
    // costume has neither and takes the third, where family, date and reason alone have to single
    // it out.
    if (!term.isNull())
        return lookUpId(database, QStringLiteral("Qry_Select_Inserted_Invoice_Term"),
                        {{"par_Invoice_Family_Id", family},
                         {"par_Invoice_Term_id", term},
                         {"par_Invoice_Date", when},
                         {"par_Invoice_Reason", reason}});
    if (!activityDate.isNull())
        return lookUpId(database, QStringLiteral("Qry_Select_Inserted_Invoice_Date"),
                        {{"par_Invoice_Family_Id", family},
                         {"par_Invoice_Activity_Date", activityDate},
                         {"par_Invoice_Date", when},
                         {"par_Invoice_Reason", reason}});
    return lookUpId(database, QStringLiteral("Qry_Select_Inserted_Invoice_Neither"),
                    {{"par_Invoice_Family_Id", family},
                     {"par_Invoice_Date", when},
                     {"par_Invoice_Reason", reason}});
}

// Pupil, course and activity may each be null. In this school type 3 goes with a course, type 1
// with an activity and type 8 with neither. The type has to fit in a byte, as the cast would cut a
// larger number down.
int addLine(db::Database& database, int invoice, const db::Value& pupil, const db::Value& course,
            const db::Value& activity, int type, const char* amount, const QString& description) {
    // The amount stays text until money() converts it, so no inexact floating-point literal
    // appears in the calls.
    executeQuery(database, QStringLiteral("Qry_Insert_Invoice_Line"),
                 {{"par_Invoice_id", invoice},
                  {"par_Pupil_id", pupil},
                  {"par_Course_id", course},
                  {"par_Activity_id", activity},
                  {"par_Type", db::Value::fromByte(std::uint8_t(type))},
                  {"par_Amount", money(amount)},
                  {"par_Description", description}});
    return lastId(database, QStringLiteral("Invoice_Lines"), QStringLiteral("Invoice_Line_id"));
}

// An invoice may have several receipts, as Adams's autumn one does; nothing here compares their
// sum with the invoice's lines.
int addReceipt(db::Database& database, int invoice, const char* amount, const QDate& day) {
    executeQuery(database, QStringLiteral("Qry_Insert_Receipt"),
                 {{"p_invoice_id", invoice},
                  {"p_Amount", money(amount)},
                  {"p_Method", "Cheque"},
                  {"p_date", db::Value::fromDate(day)},
                  {"p_notes", db::Value()}});
    return lastId(database, QStringLiteral("Receipts"), QStringLiteral("Receipt_id"));
}

// Sets where each table's numbering starts: the engine, as the old one did,
// numbers a new row one past the highest number the table has ever held, so
// a row numbered just below the fixture's first, added and taken away again,
// leaves the fixture's rows numbered as FixtureSchool names them. The rows
// hold only what the table's keys and indexes require.
void startNumbering(db::Database& database, const FixtureSchool& s) {
    // columns and values hold what a table demands besides its key. Each begins with a comma
    // because it is joined straight onto the key in the statement; an empty one adds nothing.
    struct Start {
        const char* table;
        const char* key;
        int first;
        QString columns, values;
    };
    // The throwaway exam result names the throwaway pupil and exam, so Pupils and Exams have to
    // stand before Exam_Results. Both loops below rely on this order.
    const Start starts[] = {
        {"Families", "Family_id", s.adams, {}, {}},
        {"Pupils", "Pupil_id", s.alice, {}, {}},
        {"Teachers", "Teacher_id", s.ann, {}, {}},
        {"Courses", "Course_id", s.ballet, QStringLiteral(", Day_of_Week"), QStringLiteral(", 2")},
        {"Register_Courses", "Register_id", s.regAliceBallet, {}, {}},
        {"Term_Dates", "Term_Id", s.autumn, {}, {}},
        {"Exams", "Exam_id", s.balletGrade1, {}, {}},
        {"Exam_Results", "Results_id", s.resAliceGrade1,
         QStringLiteral(", Results_Pupil_id, Results_Exam_id, Results_Date"),
         QStringLiteral(", %1, %2, #01/01/2024#").arg(s.alice - 1).arg(s.balletGrade1 - 1)},
        {"Invoices", "Invoice_id", s.invAdamsAutumn, {}, {}},
        {"Invoice_Lines", "Invoice_Line_id", s.lineAliceAutumn, {}, {}},
        {"Receipts", "Receipt_id", s.rctAdamsAutumn100, {}, {}},
    };
    // If the first course were numbered 1, for example, the statement would be INSERT INTO Courses
    // (Course_id, Day_of_Week) VALUES (0, 2).
    for (const Start& start : starts)
        database.execute(QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4%5)")
                             .arg(QLatin1String(start.table), QLatin1String(start.key),
                                  start.columns, QString::number(start.first - 1), start.values),
                         kFailOnError);
    // Runs backwards so that the throwaway exam result is gone before the pupil and the exam it
    // refers to.
    for (auto start = std::rbegin(starts); start != std::rend(starts); ++start)
        database.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = %3")
                             .arg(QLatin1String(start->table), QLatin1String(start->key))
                             .arg(start->first - 1),
                         kFailOnError);
}

// Fills a new database once, in order of dependence: teachers before courses and activities,
// families before pupils, and all of these before registrations, entries and invoices. A second
// run could not give its rows the expected numbers.
void loadRows(db::Database& database, FixtureSchool& s) {
    // Has to come before the first real insert, because a table's numbering cannot be moved back
    // once it has passed the fixture's first number.
    startNumbering(database, s);

    // The backup date is the number 0.0 and not a null; in Access's date scheme that is 30
    // December 1899.
    executeQuery(database, QStringLiteral("Qry_Insert_Sys"),
                 {{"ss_DB_Type", db::Value::fromByte(14)},
                  {"ss_Creation_date", date(2024, 8, 1)},
                  {"ss_Backup_date", db::Value::fromDate(0.0)},
                  {"ss_Backup_filename", ""}});

    // Tables without an insert query of their own are written as the screens'
    // record sources would write them.
    database.execute(
        "INSERT INTO Standard_Values (stndrd_id, School_Name, Deflt_Course_Hourly_Rate, "
        "Deflt_Exam_Hourly_Rate, Show_Cost_per_Pupil, VAT_Type) "
        "VALUES (1, 'Eastwick School of Dance', 20, 12, 5, 1)",
        kFailOnError);
    // The teachers' numbers are written into the courses and activities further down, so they are
    // inserted and checked first.
    database.execute("INSERT INTO Teachers (Teacher_Name, Teacher_SurName, Teacher_NickName) "
                     "VALUES ('Ann', 'Taylor', 'Miss Ann')",
                     kFailOnError);
    known(lastId(database, "Teachers", "Teacher_id"), s.ann);
    database.execute("INSERT INTO Teachers (Teacher_Name, Teacher_SurName, Teacher_NickName) "
                     "VALUES ('Ben', 'Cole', 'Mr Ben')",
                     kFailOnError);
    known(lastId(database, "Teachers", "Teacher_id"), s.ben);

    known(addFamily(database, "Adams", "1 High St", "EW1 1AA"), s.adams);
    known(addFamily(database, "Brown", "2 Low Rd", "EW1 2BB"), s.brown);
    known(addFamily(database, "Clark", "3 Mill Ln", "EW1 3CC"), s.clark);
    known(addFamily(database, "Dyer", "4 Park Av", "EW1 4DD"), s.dyer);

    // Gender occurs here as F, M, b and g, and only Arthur and Dan have a surname of their own, so
    // code that reads pupils meets all of these forms.
    known(addPupil(database, s.adams, "Alice", db::Value(), "F", QDate(2015, 3, 1)), s.alice);
    known(addPupil(database, s.adams, "Arthur", "Smith", "M", QDate(2013, 7, 9)), s.arthur);
    known(addPupil(database, s.brown, "Bella", db::Value(), "F", QDate(2016, 1, 20)), s.bella);
    known(addPupil(database, s.brown, "Bob", db::Value(), "b", QDate(2014, 5, 5)), s.bob);
    known(addPupil(database, s.clark, "Cara", db::Value(), "g", QDate(2012, 11, 30)), s.cara);
    known(addPupil(database, s.dyer, "Dan", "Jones", "M", QDate(2011, 2, 14)), s.dan);

    // Takes the thirteen values as SQL text in the order of the columns listed, so a new column
    // means extending all five calls.
    auto addCourse = [&](const QString& values) {
        database.execute(
            "INSERT INTO Courses (Course_Title, Description, Lesson_Duration, Day_of_Week, "
            "Course_Time, Course_Start_txt, Course_End_txt, Course_LessonPrice, Course_Type, "
            "Course_Suppressed, Course_Cancelled, Course_Location, Course_Teacher_id) VALUES (" +
                values + ")",
            kFailOnError);
        return lastId(database, "Courses", "Course_id");
    };
    // Ballet has its own lesson price of 8. Ten autumn Mondays make 80 and nine spring ones 72,
    // and the ballet lines invoiced below are these sums or 0.10 more.
    known(addCourse(QStringLiteral("'Ballet 1', 'Beginners', 45, 2, #16:00:00#, '16:00', '16:45', "
                                   "8, Null, False, False, 'Hall A', %1")
                        .arg(s.ann)),
          s.ballet);
    // Tap has no lesson price. Bella's line agrees with the hourly rate of 20 in Standard_Values:
    // 45 minutes cost 15, and nine autumn Wednesdays 135.
    known(addCourse(QStringLiteral("'Tap 1', 'Tap', 45, 4, #17:00:00#, '17:00', '17:45', "
                                   "Null, Null, False, False, 'Hall B', %1")
                        .arg(s.ben)),
          s.tap);
    // Jazz has no lesson price either, but '40' in Course_Type, and Cara's line for the autumn is
    // 40.00.
    known(addCourse(QStringLiteral("'Jazz', 'Jazz', 60, 7, #10:00:00#, '10:00', '11:00', "
                                   "Null, '40', False, False, 'Hall A', %1")
                        .arg(s.ben)),
          s.jazz);
    // Modern is suppressed yet has a registration, Dan's.
    known(addCourse(QStringLiteral("'Modern', 'Modern', 60, 2, #18:00:00#, '18:00', "
                                   "'19:00', 10, Null, True, False, 'Hall B', %1")
                        .arg(s.ann)),
          s.modern);
    // Drama is cancelled, and no pupil is registered for it.
    known(addCourse(QStringLiteral("'Drama', 'Drama', 60, 3, #18:00:00#, '18:00', '19:00', "
                                   "5, Null, False, True, 'Hall B', %1")
                        .arg(s.ann)),
          s.drama);

    // Registrations are numbered in this order across all courses, so a new one belongs at the end
    // unless the numbers in FixtureSchool move with it.
    known(register_(database, s.alice, s.ballet), s.regAliceBallet);
    known(register_(database, s.arthur, s.ballet), s.regArthurBallet);
    known(register_(database, s.bob, s.ballet), s.regBobBallet);
    known(register_(database, s.alice, s.tap), s.regAliceTap);
    known(register_(database, s.bella, s.tap), s.regBellaTap);
    known(register_(database, s.arthur, s.jazz), s.regArthurJazz);
    known(register_(database, s.cara, s.jazz), s.regCaraJazz);
    known(register_(database, s.dan, s.modern), s.regDanModern);

    known(addTerm(database, "Autumn 2024", QDate(2024, 9, 2), QDate(2024, 11, 8)), s.autumn);
    known(addTerm(database, "Spring 2025", QDate(2025, 1, 6), QDate(2025, 3, 14)), s.spring);
    // The Mondays from 2 September to 4 November are ten, and none of them is a holiday.
    addLessons(database, s.autumn, 2, 10, QDate(2024, 9, 2), QDate(2024, 11, 4), "");
    addLessons(database, s.autumn, 3, 10, QDate(2024, 9, 3), QDate(2024, 11, 5), "");
    // There are ten Wednesdays from 4 September to 6 November; the holiday on 30 October leaves
    // nine. The holiday text is written day first, unlike the dates in the SQL statements.
    addLessons(database, s.autumn, 4, 9, QDate(2024, 9, 4), QDate(2024, 11, 6), "30/10/2024");
    addLessons(database, s.autumn, 7, 9, QDate(2024, 9, 7), QDate(2024, 11, 2), "");
    // Ten Mondays less the holiday on 17 February leave nine.
    addLessons(database, s.spring, 2, 9, QDate(2025, 1, 6), QDate(2025, 3, 10), "17/02/2025");
    addLessons(database, s.spring, 3, 10, QDate(2025, 1, 7), QDate(2025, 3, 11), "");
    addLessons(database, s.spring, 4, 10, QDate(2025, 1, 8), QDate(2025, 3, 12), "");
    // 30 October and 17 February are already taken off the lesson counts above, so both places
    // have to change together. 25 December lies in neither term.
    for (const QDate& day : {QDate(2024, 10, 30), QDate(2024, 12, 25), QDate(2025, 2, 17)})
        executeQuery(database, QStringLiteral("Qry_Insert_Holiday"),
                     {{"p_date", db::Value::fromDate(day)}});

    // Like addCourse, takes the values as SQL text in column order, here eight of them.
    auto addActivity = [&](const QString& values) {
        database.execute("INSERT INTO Exams (Exam_Type, Exam_Title, Exam_Dance, Exam_Level, "
                         "Exam_Duration, Exam_Price, Exam_Expenses, Exam_Teacher) VALUES (" +
                             values + ")",
                         kFailOnError);
        return lastId(database, "Exams", "Exam_id");
    };
    known(addActivity(QStringLiteral("1, 'Ballet Grade 1', 'Ballet', 1, 15, 25, 3, %1").arg(s.ann)),
          s.balletGrade1);
    known(addActivity(QStringLiteral("1, 'Tap Grade 2', 'Tap', 2, 20, 0, 0, %1").arg(s.ben)),
          s.tapGrade2);
    // The level 0 here is a stored value, whereas Summer Show below has a null level; a condition
    // such as level = 0 finds only this one.
    known(addActivity(QStringLiteral("1, 'Ballet Primary', 'Ballet', 0, 10, 20, 0, %1").arg(s.ann)),
          s.balletPrimary);
    known(addActivity(QStringLiteral("2, 'Summer Show', 'Show', Null, 120, 10, 0, %1").arg(s.ben)),
          s.summerShow);
    known(
        addActivity(QStringLiteral("4, 'Festival Solo', 'Modern', 3, 15, 15, 2.5, %1").arg(s.ann)),
        s.festivalSolo);

    // Dates between # signs are read month first, so #03/08/2025# in the next statement is 8 March
    // 2025, not 3 August.
    database.execute("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) "
                     "VALUES (#11/16/2024#, 'Autumn Exams')",
                     kFailOnError);
    database.execute("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) "
                     "VALUES (#03/08/2025#, 'Spring Festival')",
                     kFailOnError);
    database.execute("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) "
                     "VALUES (#06/21/2025#, 'Summer Show Day')",
                     kFailOnError);

    // Needs the pupils and activities above. As with registrations, the order of these calls fixes
    // the numbers.
    known(enter(database, s.alice, s.balletGrade1, s.examDay), s.resAliceGrade1);
    known(enter(database, s.arthur, s.tapGrade2, s.examDay), s.resArthurTap);
    known(enter(database, s.bob, s.balletGrade1, s.examDay), s.resBobGrade1);
    known(enter(database, s.alice, s.balletPrimary, s.examDay), s.resAlicePrimary);
    known(enter(database, s.dan, s.summerShow, s.examDay), s.resDanShow);
    known(enter(database, s.arthur, s.balletGrade1, s.untitledDay), s.resArthurGrade1);
    known(enter(database, s.alice, s.festivalSolo, s.festivalDay), s.resAliceSolo);
    known(enter(database, s.alice, s.summerShow, s.showDay), s.resAliceShow);
    known(enter(database, s.arthur, s.summerShow, s.showDay), s.resArthurShow);
    known(enter(database, s.bella, s.summerShow, s.showDay), s.resBellaShow);

    // The updates address results by number, so they wait until the entries are checked. Results
    // without an update, such as Bob's, stay as the insert left them.
    updateResult(database, QStringLiteral("Qry_Update_Exam_Results"), s.resAliceGrade1,
                 {{"par_date", db::Value::fromDate(s.examDay)},
                  {"par_time", "10:00"},
                  {"par_Order", db::Value::fromInteger(1)},
                  {"par_Mark", db::Value::fromInteger(85)},
                  {"par_Grade", "Merit"}});
    // Only time and order are supplied, so the query ending in _Time is used and the result's
    // date, mark and grade are not among the values given.
    updateResult(database, QStringLiteral("Qry_Update_Exam_Results_Time"), s.resArthurTap,
                 {{"par_time", "10:20"}, {"par_Order", db::Value::fromInteger(1)}});
    updateResult(database, QStringLiteral("Qry_Update_Exam_Results_Time"), s.resAlicePrimary,
                 {{"par_time", ""}, {"par_Order", db::Value()}});
    updateResult(database, QStringLiteral("Qry_Update_Exam_Results"), s.resAliceSolo,
                 {{"par_date", db::Value::fromDate(s.festivalDay)},
                  {"par_time", "14:30"},
                  {"par_Order", db::Value::fromInteger(2)},
                  {"par_Mark", db::Value::fromInteger(90)},
                  {"par_Grade", "First"}});

    // Month first again: the measurements were taken on 10 September 2024, not 9 October.
    database.execute("INSERT INTO Pupil_Sizes (Pupil_Id, Pupil_Measure_Date, Pupil_Height, "
                     "Pupil_Waist, Pupil_Shoe, Pupil_Leotard) "
                     "VALUES (" +
                         QString::number(s.alice) + ", #09/10/2024#, 132.5, 58, '2', 'Small')",
                     kFailOnError);

    // One null serves wherever an invoice or a line below is not tied to a term, date, pupil,
    // course or activity.
    const db::Value none;
    const db::Value autumn(s.autumn), spring(s.spring);
    // The lines of 80.10 and 39.90 make 120.00, and the receipts of 100.00 and 20.00 settle it
    // exactly.
    known(addInvoice(database, s.adams, autumn, none, QDate(2024, 9, 10), "Autumn fees"),
          s.invAdamsAutumn);
    known(addLine(database, s.invAdamsAutumn, s.alice, s.ballet, none, 3, "80.10",
                  "Alice's Ballet 1"),
          s.lineAliceAutumn);
    known(addLine(database, s.invAdamsAutumn, s.arthur, s.jazz, none, 3, "39.90", "Arthur's Jazz"),
          s.lineArthurAutumn);
    known(addReceipt(database, s.invAdamsAutumn, "100.00", QDate(2024, 9, 20)),
          s.rctAdamsAutumn100);
    known(addReceipt(database, s.invAdamsAutumn, "20.00", QDate(2024, 10, 1)), s.rctAdamsAutumn20);

    // The lines of 72.10 and 0.20 make 72.30, but 72.31 is received. The 0.01 over shows only
    // where sums are kept exact to the second decimal.
    known(addInvoice(database, s.adams, spring, none, QDate(2025, 1, 10), "Spring fees"),
          s.invAdamsSpring);
    known(addLine(database, s.invAdamsSpring, s.alice, s.ballet, none, 3, "72.10",
                  "Alice's Ballet 1"),
          s.lineAliceSpring);
    known(addLine(database, s.invAdamsSpring, s.arthur, s.jazz, none, 3, "0.20", "Arthur's Jazz"),
          s.lineArthurSpring);
    known(addReceipt(database, s.invAdamsSpring, "72.31", QDate(2025, 1, 20)), s.rctAdamsSpring);

    // The lines make 215.00 and there is no receipt, so the whole sum is outstanding.
    known(addInvoice(database, s.brown, autumn, none, QDate(2024, 9, 10), "Autumn fees"),
          s.invBrownAutumn);
    known(addLine(database, s.invBrownAutumn, s.bella, s.tap, none, 3, "135.00", "Bella's Tap 1"),
          s.lineBellaTap);
    known(addLine(database, s.invBrownAutumn, s.bob, s.ballet, none, 3, "80.00", "Bob's Ballet 1"),
          s.lineBobBallet);

    // Tied to an activity date instead of a term. 25.00 is charged and 35.00 received, which is
    // 10.00 too much.
    known(addInvoice(database, s.brown, none, db::Value::fromDate(s.examDay), QDate(2024, 11, 1),
                     "Exam fees"),
          s.invBrownExam);
    known(addLine(database, s.invBrownExam, s.bob, none, s.balletGrade1, 1, "25.00",
                  "Bob's Ballet Grade 1"),
          s.lineBobGrade1);
    known(addReceipt(database, s.invBrownExam, "35.00", QDate(2024, 11, 10)), s.rctBrownExam);

    // 40.00 is charged and 50.00 received. The 10.00 over equals the unpaid costume invoice below,
    // so Clark's account balances as a whole though neither invoice does by itself.
    known(addInvoice(database, s.clark, autumn, none, QDate(2024, 9, 11), "Autumn fees"),
          s.invClarkAutumn);
    known(addLine(database, s.invClarkAutumn, s.cara, s.jazz, none, 3, "40.00", "Cara's Jazz"),
          s.lineCaraJazz);
    known(addReceipt(database, s.invClarkAutumn, "50.00", QDate(2024, 9, 25)), s.rctClarkAutumn);

    known(addInvoice(database, s.clark, none, none, QDate(2024, 10, 2), "Costume"),
          s.invClarkCostume);
    known(addLine(database, s.invClarkCostume, none, none, none, 8, "10.00", "Costume hire"),
          s.lineCostume);

    // Has neither lines nor receipts. A SUM over no rows is null in SQL, not 0, so totals for this
    // invoice need that case handled.
    known(addInvoice(database, s.dyer, none, none, QDate(2024, 10, 3), "Lone"), s.invDyerLone);

    // Has a receipt but no line, so an inner join from invoices to lines would lose the 5.00
    // received.
    known(addInvoice(database, s.adams, none, none, QDate(2024, 10, 4), "Deposit"),
          s.invAdamsDeposit);
    known(addReceipt(database, s.invAdamsDeposit, "5.00", QDate(2024, 10, 4)), s.rctAdamsDeposit);
}

} // namespace

// If both catalogues held a query of the same name, the general one would remain, since
// createDefinitions replaces what it finds.
void buildCatalogue(db::Database& database) {
    createDefinitions(database, invoiceQueryDefinitions());
    createDefinitions(database, generalQueryDefinitions());
}

void createSchema(db::Database& database) {
    db::Workspace& workspace = database.workspace();
    {
        // When createSchoolDatabase is the caller, this transaction lies inside its own, and the
        // commit below still depends on the outer one.
        db::Transaction trans(workspace);
        for (const auto& steps : {schema::tableSteps(), schema::invoiceTableSteps()})
            for (const schema::SchemaStep& step : steps)
                for (const QString& statement : step.statements)
                    database.execute(statement, kFailOnError);
        // The indexes come after both groups of tables, since an index can only be made on a table
        // that exists.
        for (const schema::JoinIndex& index : schema::joinIndexes())
            database.execute(index.statement, kFailOnError);
        trans.commit();
    }
}

// Leaves the tables empty and the queries in place, ready for loadFixtureSchool. The caller gets a
// reference into the workspace, to be used only while that is open.
db::Database& createSchoolDatabase(db::Workspace& workspace, const QString& path) {
    db::Database& database = workspace.createDatabase(path);
    // One transaction for the schema and the catalogue, as the program's own
    // creation does.
    {
        db::Transaction trans(workspace);
        // The tables go first because the stored queries refer to them.
        createSchema(database);
        buildCatalogue(database);
        trans.commit();
    }
    return database;
}

// The database has to come new from createSchoolDatabase. The returned school holds the numbers
// that the load has checked its rows against.
FixtureSchool loadFixtureSchool(db::Database& database) {
    FixtureSchool school;
    db::Workspace& workspace = database.workspace();
    {
        db::Transaction trans(workspace);
        loadRows(database, school);
        trans.commit();
    }
    return school;
}

// Returns the path of a finished school file beside the test program, building it with load if it
// is not there yet. Callers should copy the file, not open it for writing, as later runs use it
// again.
QString keptSchoolFile(const QString& name, const std::function<void(db::Database&)>& load) {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // The program's modification time is part of the name, so a rebuilt program does not pick up a
    // file made by an earlier build. A time of 1700000000000 milliseconds gives
    // fixture-school-1700000000000.mdb.
    const QString file = program.absoluteDir().filePath(
        QStringLiteral("%1-%2.mdb").arg(name).arg(program.lastModified().toMSecsSinceEpoch()));
    // Needs no lock, because the file gets this name only once it is complete.
    if (QFile::exists(file))
        return file;
    // The tests of the program run side by side, each in its own process.
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.lock();
    // Asked again under the lock, since another process may have finished the file while this one
    // waited.
    if (!QFile::exists(file)) {
        const QString building = file + QStringLiteral(".new");
        // A run that was broken off may have left a half-built file under this name.
        QFile::remove(building);
        {
            // The workspace is closed and destroyed before the rename, so the file is no longer
            // open when it gets its final name.
            db::Workspace workspace;
            load(createSchoolDatabase(workspace, building));
            workspace.close();
        }
        if (!QFile::rename(building, file))
            throw db::EngineError(0, QStringLiteral("The school file %1 cannot be kept").arg(file));
    }
    return file;
}

QString fixtureSchoolFile() {
    // A static local is set once per process, so later calls skip the file checks. If the build
    // throws, it stays unset and the next call tries again.
    static const QString file = keptSchoolFile(QStringLiteral("fixture-school"),
                                               [](db::Database& d) { loadFixtureSchool(d); });
    return file;
}

db::Database& openFixtureSchoolCopy(db::Workspace& workspace, const QString& path) {
    // QFile::copy does not overwrite, so an older copy at this path has to go first.
    QFile::remove(path);
    if (!QFile::copy(fixtureSchoolFile(), path))
        throw db::EngineError(
            0, QStringLiteral("The fixture school cannot be copied to %1").arg(path));
    // The copy takes over the permissions of the kept file; this makes sure that its owner can
    // write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return workspace.openDatabase(path);
}

} // namespace datastore::testing
