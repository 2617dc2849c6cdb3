/*
 * Builds a database file of an old schema by replay: the tables of version 1 and their system row
 * come first, then the statements of each upgrade step up to the version asked for, and last the
 * version number written into Sys_tab. All of that is one transaction, so the steps see the tables
 * made before them. The stored query and the caller's rows follow after the commit. Whatever fails
 * on the way, the file is closed before the error goes on to the caller.
 */
#include "datastore/testing/Old_Database_Generator.h"

#include "datastore/DB_Schema.h"
#include "datastore/DB_Upgrade_Steps.h"
#include "platform/db/transaction.h"

#include <QDate>

#include <algorithm>

namespace datastore::testing {

namespace {

// Every statement here runs with these options; a refused one has to arrive as an exception,
// because applyStep decides by the error number whether to go on.
constexpr int Options160 = db::dbFailOnError | db::dbConsistent;

// What a file of version 1 holds: every table, column and constraint of the
// current schema that no upgrade step adds. Courses_Day is there in a new
// file only.
const char* const Version1[] = {
    "CREATE TABLE Sys_tab (s_DB_Type BYTE, s_Creation_Date DATE, s_Backup_Date DATE, "
    "s_Backup_filename TEXT)",

    "CREATE TABLE Families (Family_id COUNTER CONSTRAINT Family_PK PRIMARY KEY, "
    "Family_Name TEXT, Family_Address TEXT, Family_PostCode TEXT, Family_Phone_1 TEXT, "
    "Family_Phone_2 TEXT, Family_Notes TEXT, "
    "CONSTRAINT Family_Uniq UNIQUE (Family_Name, Family_Address))",

    "CREATE TABLE Pupils (Pupil_id COUNTER CONSTRAINT Pupils_PK PRIMARY KEY, "
    "Pupil_FirstName TEXT, Pupil_SurName TEXT, Pupil_Birthdate DATE, Pupil_Gender TEXT(1), "
    "Pupil_Family_Id LONG CONSTRAINT FKeyP REFERENCES Families (Family_id), "
    "CONSTRAINT Pupil_Uniq UNIQUE (Pupil_Family_Id, Pupil_FirstName))",

    "CREATE TABLE Exams (Exam_id COUNTER CONSTRAINT Exams_PK PRIMARY KEY, Exam_Type BYTE, "
    "Exam_Title TEXT CONSTRAINT Exams_Title UNIQUE, Exam_Dance TEXT, Exam_Level SHORT, "
    "Exam_Duration SHORT, Exam_Price SINGLE, Exam_Expenses SINGLE, Exam_Notes TEXT, "
    "CONSTRAINT Exams_Uniq UNIQUE (Exam_Type, Exam_Dance, Exam_Level))",

    "CREATE TABLE Courses (Course_id COUNTER CONSTRAINT Courses_PK PRIMARY KEY, "
    "Course_Title TEXT CONSTRAINT Courses_Tile UNIQUE, Description TEXT, "
    "Lesson_Duration SHORT, Day_of_Week SHORT, Course_Time TIME, Course_Start_txt TEXT(9), "
    "Course_End_txt TEXT(9), Course_LessonPrice SINGLE, Course_Notes TEXT)",

    "CREATE TABLE Register_Courses (Register_id COUNTER CONSTRAINT Register_PK PRIMARY KEY, "
    "Pupil_id LONG CONSTRAINT FKeyRCP REFERENCES Pupils (Pupil_id), "
    "Course_id LONG CONSTRAINT FKeyRCC REFERENCES Courses (Course_id), "
    "CONSTRAINT Register_Uniq UNIQUE (Pupil_id, Course_id))",

    "CREATE TABLE Exam_Results (Results_id COUNTER CONSTRAINT Results_PK PRIMARY KEY, "
    "Results_Pupil_id LONG CONSTRAINT FKeyERP REFERENCES Pupils (Pupil_id), "
    "Results_Exam_id LONG CONSTRAINT FKeyERE REFERENCES Exams (Exam_id), "
    "Results_Date DATETIME, Results_Time_txt TEXT, Results_Mark SHORT, "
    "CONSTRAINT Results_Uniq UNIQUE (Results_Pupil_id, Results_Exam_id, Results_Date))",

    "CREATE TABLE Term_Dates (Term_Id COUNTER CONSTRAINT Term_PK PRIMARY KEY, "
    "Term_Name TEXT CONSTRAINT Term_UniqName UNIQUE, "
    "Term_Start DATETIME CONSTRAINT Term_UniqStart UNIQUE, Term_End DATETIME)",

    "CREATE TABLE Number_Lessons ("
    "Term_Id LONG CONSTRAINT FKeyNL1 REFERENCES Term_Dates (Term_Id), Day_Number SHORT, "
    "Num_Lessons SHORT, First_Date DATETIME, Last_Date DATETIME, Hols_Str TEXT, "
    "CONSTRAINT NumLess_UK UNIQUE (Term_Id, Day_Number))",

    "CREATE TABLE Holidays (Day_Off DATETIME CONSTRAINT Holidays_PK PRIMARY KEY)",

    "CREATE TABLE Standard_Values (stndrd_id LONG, School_Name TEXT, School_Principle TEXT, "
    "School_Address TEXT, School_Telephone TEXT, Cheque_Payments TEXT, "
    "Course_Payment_Details TEXT, Discounts TEXT, Notice_Period TEXT, "
    "Deflt_Course_Hourly_Rate SINGLE, Exam_Payment_Details TEXT, Exam_Arrival TEXT, "
    "Exam_Notices TEXT, Deflt_Exam_Hourly_Rate SINGLE, Show_Payment_Details TEXT, "
    "Show_Arrival TEXT, Show_Notices TEXT, Show_Cost_per_Pupil SINGLE, "
    "Outing_Payment_Details TEXT, Outing_Arrival TEXT, Outing_Notices TEXT)",
};

// Brings the open file from the version before step.to up to step.to. It runs inside the caller's
// transaction and commits nothing itself.
void applyStep(db::Database& database, const upgrade::UpgradeStep& step) {
    // The invoice tables come from the schema's own definitions and go in before the step's
    // statements, which can then refer to them. Errors here are outside the try below, so
    // step.skippedErrors does not excuse them.
    if (step.invoiceTablesFirst) {
        for (const schema::SchemaStep& s : schema::invoiceTableSteps()) {
            for (const QString& statement : s.statements) {
                database.execute(statement, Options160);
            }
        }
    }
    for (const upgrade::UpgradeStatement& s : step.statements) {
        // The try encloses a single statement, so a tolerated error skips that statement alone and
        // the rest of the step still runs.
        try {
            // A SysRow statement has its text built here from the step's target version and
            // today's date, so s.sql is not used for it and the file's content can differ with the
            // day it is made.
            database.execute(s.kind == upgrade::UpgradeStatement::SysRow
                                 ? upgrade::sysRowStatement(step.to, QDate::currentDate())
                                 : s.sql,
                             Options160);
        } catch (const db::EngineError& e) {
            // As the step itself does (the step to 8 makes Activity_Dates
            // again for files that skipped the step to 6).
            if (std::find(step.skippedErrors.begin(), step.skippedErrors.end(), e.number()) ==
                step.skippedErrors.end()) {
                // An error number missing from the step's list ends the whole build; the bare
                // throw passes on the same exception with its number.
                throw;
            }
        }
    }
}

} // namespace

void createOldDatabase(const QString& path, int version,
                       const std::function<void(db::Database&)>& fill) {
    // Checked before anything is created, so version 0 or 14 throws without touching the path.
    if (version < 1 || version > 13) {
        throw db::EngineError(db::err::InvalidArgumentCall,
                              QStringLiteral("Invalid procedure call or argument"));
    }
    db::Workspace workspace;
    db::Database& database = workspace.createDatabase(path);
    try {
        db::Transaction trans(workspace);
        // The array order matters: a table named in a REFERENCES clause must exist already, so
        // Families precedes Pupils, and Term_Dates precedes Number_Lessons.
        for (const char* statement : Version1) {
            database.execute(QString::fromLatin1(statement), Options160);
        }
        // The row has to exist before the steps, since the later UPDATE of s_DB_Type changes rows
        // but adds none. Date literals between # signs put the month first: #01/15/1999# is 15
        // January.
        database.execute(QStringLiteral("INSERT INTO Sys_tab (s_DB_Type, s_Creation_Date, "
                                        "s_Backup_Date, s_Backup_filename) "
                                        "VALUES (1, #01/15/1999#, #12/30/1899#, \"\")"),
                         Options160);
        // Stopping at the first step beyond the version relies on upgrade::steps() being in
        // ascending order of `to`. For version 5, steps with `to` up to 5 are applied and the
        // first one above 5 ends the loop.
        for (const upgrade::UpgradeStep& step : upgrade::steps()) {
            if (step.to > version) {
                break;
            }
            applyStep(database, step);
        }
        // Version 11 has no step of its own: it is a file of version 10
        // marked 11.
        database.execute(QStringLiteral("UPDATE Sys_tab SET s_DB_Type = %1").arg(version),
                         Options160);
        // From here on the schema is permanent: an error from createQueryDef or from fill no
        // longer undoes the tables, and the file stays on disk.
        trans.commit();
        database.createQueryDef(QStringLiteral("Qry_Select_Sys"),
                                QStringLiteral("SELECT * FROM Sys_tab;"));
        // The default argument is an empty std::function, and calling that would throw
        // std::bad_function_call. The database is closed right after fill returns, so fill must
        // not keep the reference.
        if (fill) {
            fill(database);
        }
    } catch (...) {
        // A second error while closing is swallowed, so that the caller learns of the first one,
        // which explains the failure.
        try {
            workspace.closeDatabase(database);
        } catch (...) {
        }
        // The inner handler has ended by now, so this rethrows the original exception.
        throw;
    }
    // Outside the try, so a failure to close a finished file reaches the caller and no second
    // close is attempted.
    workspace.closeDatabase(database);
}

} // namespace datastore::testing
