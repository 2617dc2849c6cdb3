// Prints what the stored-query catalogue costs: creating a database with its
// whole schema and catalogue, and loading the sample school through the
// catalogue's insert queries against inserting the same rows straight into
// SQLite with prepared statements. The last line is the ratio of the two
// loads.
#include "datastore/testing/Fixture_School.h"
#include "datastore/testing/Sample_School.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace datastore::testing;

namespace {

double dayNumber(const QDate& d) {
    return double(QDate(1899, 12, 30).daysTo(d));
}

// The tables the sample school fills, with the same keys, unique
// constraints and references as the program's schema.
const char* const kRawSchema = R"(
CREATE TABLE Standard_Values (stndrd_id INTEGER, School_Name TEXT, Deflt_Course_Hourly_Rate REAL,
  Deflt_Exam_Hourly_Rate REAL, Show_Cost_per_Pupil REAL, VAT_Type INTEGER);
CREATE TABLE Teachers (Teacher_id INTEGER PRIMARY KEY, Teacher_Name TEXT, Teacher_SurName TEXT,
  Teacher_NickName TEXT UNIQUE, UNIQUE (Teacher_Name, Teacher_SurName));
CREATE TABLE Families (Family_id INTEGER PRIMARY KEY, Family_Name TEXT, Family_Address TEXT,
  Family_Address2 TEXT, Family_Address3 TEXT, Family_Address4 TEXT, Family_PostCode TEXT,
  Family_Phone_1 TEXT, Family_Phone_2 TEXT, Family_Notes TEXT, Family_Marker TEXT,
  Family_Correspondence TEXT, UNIQUE (Family_Name, Family_Address));
CREATE TABLE Pupils (Pupil_id INTEGER PRIMARY KEY, Pupil_FirstName TEXT, Pupil_SurName TEXT,
  Pupil_Birthdate REAL, Pupil_Startdate REAL, Pupil_Gender TEXT,
  Pupil_Family_Id INTEGER REFERENCES Families (Family_id), Pupil_Marker TEXT, Pupil_Ref_Num TEXT,
  Pupil_Ref_Num2 TEXT, Pupil_Ref_Num3 TEXT, Pupil_Ref_Num4 TEXT, Pupil_Medical TEXT,
  Pupil_E_Mail TEXT, Pupil_Special_Needs TEXT, Pupil_Notes TEXT, Pupil_Regn_Fee TEXT,
  Pupil_Ethnicity TEXT, UNIQUE (Pupil_Family_Id, Pupil_FirstName));
CREATE TABLE Courses (Course_id INTEGER PRIMARY KEY, Course_Title TEXT UNIQUE, Description TEXT,
  Lesson_Duration INTEGER, Day_of_Week INTEGER NOT NULL, Course_Time REAL, Course_Start_txt TEXT,
  Course_End_txt TEXT, Course_LessonPrice REAL, Course_Notes TEXT, Course_Teacher TEXT,
  Course_Type TEXT, Course_Suppressed INTEGER, Course_Cancelled INTEGER, Course_Location TEXT,
  Course_Teacher_id INTEGER REFERENCES Teachers (Teacher_id));
CREATE INDEX Courses_Day ON Courses (Day_of_Week);
CREATE TABLE Register_Courses (Register_id INTEGER PRIMARY KEY,
  Pupil_id INTEGER REFERENCES Pupils (Pupil_id), Course_id INTEGER REFERENCES Courses (Course_id),
  UNIQUE (Pupil_id, Course_id));
CREATE TABLE Term_Dates (Term_Id INTEGER PRIMARY KEY, Term_Name TEXT UNIQUE,
  Term_Start REAL UNIQUE, Term_End REAL);
CREATE TABLE Number_Lessons (Term_Id INTEGER REFERENCES Term_Dates (Term_Id), Day_Number INTEGER,
  Num_Lessons INTEGER, First_Date REAL, Last_Date REAL, Hols_Str TEXT, UNIQUE (Term_Id, Day_Number));
CREATE TABLE Holidays (Day_Off REAL PRIMARY KEY);
CREATE TABLE Exams (Exam_id INTEGER PRIMARY KEY, Exam_Type INTEGER, Exam_Title TEXT UNIQUE,
  Exam_Dance TEXT, Exam_Level INTEGER, Exam_Duration INTEGER, Exam_Price REAL, Exam_Expenses REAL,
  Exam_Teacher INTEGER REFERENCES Teachers (Teacher_id), UNIQUE (Exam_Type, Exam_Dance, Exam_Level));
)";

class Raw {
public:
    explicit Raw(const QString& path) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the raw database");
        exec("PRAGMA foreign_keys = ON");
    }
    ~Raw() { sqlite3_close(db_); }

    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return statement;
    }

    void run(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

private:
    sqlite3* db_ = nullptr;
};

void bindText(sqlite3_stmt* s, int i, const QString& text) {
    if (text.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void loadRaw(Raw& raw, const SampleSchool& school) {
    raw.exec("BEGIN");
    raw.exec("INSERT INTO Standard_Values VALUES (1, 'Sample School of Dance', 18, 15, 4, 1)");

    sqlite3_stmt* teacher = raw.prepare(
        "INSERT INTO Teachers (Teacher_Name, Teacher_SurName, Teacher_NickName) VALUES (?, ?, ?)");
    for (const SampleTeacher& t : school.teachers) {
        bindText(teacher, 1, t.name);
        bindText(teacher, 2, t.surname);
        bindText(teacher, 3, t.nickname);
        raw.run(teacher);
    }
    sqlite3_finalize(teacher);

    sqlite3_stmt* family = raw.prepare(
        "INSERT INTO Families (Family_Name, Family_Address, Family_Address2, Family_Address3, "
        "Family_Address4, Family_Postcode, Family_Phone_1, Family_Phone_2, Family_Notes, "
        "Family_Marker, Family_Correspondence) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const SampleFamily& f : school.families) {
        bindText(family, 1, f.name);
        bindText(family, 2, f.address);
        bindText(family, 3, f.address2);
        bindText(family, 6, f.postcode);
        bindText(family, 7, f.phone);
        raw.run(family);
    }
    sqlite3_finalize(family);

    sqlite3_stmt* pupil = raw.prepare(
        "INSERT INTO Pupils (Pupil_FirstName, Pupil_SurName, Pupil_Birthdate, Pupil_Startdate, "
        "Pupil_Gender, Pupil_Marker, Pupil_Ref_Num, Pupil_Ref_Num2, Pupil_Ref_Num3, "
        "Pupil_Ref_Num4, Pupil_Medical, Pupil_E_Mail, Pupil_Special_Needs, Pupil_Notes, "
        "Pupil_Regn_Fee, Pupil_Ethnicity, Pupil_Family_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?)");
    for (const SamplePupil& p : school.pupils) {
        bindText(pupil, 1, p.firstName);
        bindText(pupil, 2, p.surname.isEmpty() ? QString() : p.surname);
        sqlite3_bind_double(pupil, 3, dayNumber(p.birthdate));
        sqlite3_bind_double(pupil, 4, dayNumber(p.startdate));
        bindText(pupil, 5, p.gender);
        sqlite3_bind_int(pupil, 17, p.family);
        raw.run(pupil);
    }
    sqlite3_finalize(pupil);

    sqlite3_stmt* course = raw.prepare(
        "INSERT INTO Courses (Course_Title, Description, Lesson_Duration, Day_of_Week, "
        "Course_Time, Course_Start_txt, Course_End_txt, Course_LessonPrice, Course_Type, "
        "Course_Suppressed, Course_Cancelled, Course_Location, Course_Teacher_id) VALUES (?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const SampleCourse& c : school.courses) {
        bindText(course, 1, c.title);
        bindText(course, 2, c.description);
        sqlite3_bind_int(course, 3, c.minutes);
        sqlite3_bind_int(course, 4, c.day);
        sqlite3_bind_double(course, 5, c.startMinute / 1440.0);
        bindText(course, 6, c.startText);
        bindText(course, 7, c.endText);
        if (c.price != 0)
            sqlite3_bind_double(course, 8, c.price);
        bindText(course, 9, c.type.isEmpty() ? QString() : c.type);
        sqlite3_bind_int(course, 10, c.suppressed ? -1 : 0);
        sqlite3_bind_int(course, 11, c.cancelled ? -1 : 0);
        bindText(course, 12, c.location);
        sqlite3_bind_int(course, 13, c.teacher);
        raw.run(course);
    }
    sqlite3_finalize(course);

    sqlite3_stmt* reg =
        raw.prepare("INSERT INTO Register_Courses (Pupil_id, Course_id) VALUES (?, ?)");
    for (const auto& [p, c] : school.registers) {
        sqlite3_bind_int(reg, 1, p);
        sqlite3_bind_int(reg, 2, c);
        raw.run(reg);
    }
    sqlite3_finalize(reg);

    sqlite3_stmt* term =
        raw.prepare("INSERT INTO Term_Dates (Term_Name, Term_Start, Term_End) VALUES (?, ?, ?)");
    sqlite3_stmt* lessons = raw.prepare(
        "INSERT INTO Number_Lessons (Term_Id, Day_Number, Num_Lessons, First_Date, Last_Date, "
        "Hols_Str) VALUES (?, ?, ?, ?, ?, ?)");
    int termId = 0;
    for (const SampleTerm& t : school.terms) {
        bindText(term, 1, t.name);
        sqlite3_bind_double(term, 2, dayNumber(t.start));
        sqlite3_bind_double(term, 3, dayNumber(t.end));
        raw.run(term);
        ++termId;
        for (const SampleLessons& l : t.lessons) {
            sqlite3_bind_int(lessons, 1, termId);
            sqlite3_bind_int(lessons, 2, l.day);
            sqlite3_bind_int(lessons, 3, l.count);
            sqlite3_bind_double(lessons, 4, dayNumber(l.first));
            sqlite3_bind_double(lessons, 5, dayNumber(l.last));
            bindText(lessons, 6, l.holidays);
            raw.run(lessons);
        }
    }
    sqlite3_finalize(term);
    sqlite3_finalize(lessons);

    sqlite3_stmt* holiday = raw.prepare("INSERT INTO Holidays (Day_Off) VALUES (?)");
    for (const QDate& d : school.holidays) {
        sqlite3_bind_double(holiday, 1, dayNumber(d));
        raw.run(holiday);
    }
    sqlite3_finalize(holiday);

    sqlite3_stmt* exam = raw.prepare(
        "INSERT INTO Exams (Exam_Type, Exam_Title, Exam_Dance, Exam_Level, Exam_Duration, "
        "Exam_Price, Exam_Expenses, Exam_Teacher) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const SampleActivity& a : school.activities) {
        sqlite3_bind_int(exam, 1, a.type);
        bindText(exam, 2, a.title);
        bindText(exam, 3, a.dance);
        sqlite3_bind_int(exam, 4, a.level);
        sqlite3_bind_int(exam, 5, a.duration);
        sqlite3_bind_double(exam, 6, a.price);
        sqlite3_bind_double(exam, 7, a.expenses);
        sqlite3_bind_int(exam, 8, a.teacher);
        raw.run(exam);
    }
    sqlite3_finalize(exam);
    raw.exec("COMMIT");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    try {
        const SampleSchool school = generateSampleSchool();
        std::size_t lessonRows = 0;
        for (const SampleTerm& t : school.terms)
            lessonRows += t.lessons.size();
        const std::size_t rows = 1 + school.teachers.size() + school.families.size() +
                                 school.pupils.size() + school.courses.size() +
                                 school.registers.size() + school.terms.size() + lessonRows +
                                 school.holidays.size() + school.activities.size();
        std::printf("sample school: %zu families, %zu pupils, %zu courses, %zu register rows, "
                    "%zu terms, %zu activities (%zu rows)\n",
                    school.families.size(), school.pupils.size(), school.courses.size(),
                    school.registers.size(), school.terms.size(), school.activities.size(), rows);

        db::Workspace workspace;
        QElapsedTimer timer;
        timer.start();
        db::Database& database =
            workspace.createDatabase(dir.filePath(QStringLiteral("sample.mdb")));
        createSchema(database);
        const double schemaMs = timer.nsecsElapsed() / 1e6;
        buildCatalogue(database);
        const double createMs = timer.nsecsElapsed() / 1e6;
        std::printf("create a database with its schema and %lld stored queries: %.1f ms "
                    "(schema %.1f ms, catalogue %.1f ms)\n",
                    static_cast<long long>(database.queryDefNames().size()), createMs, schemaMs,
                    createMs - schemaMs);

        timer.restart();
        loadSampleSchool(database, school);
        const double engineMs = timer.nsecsElapsed() / 1e6;
        std::printf("load through the insert queries: %.1f ms (%.1f us a row)\n", engineMs,
                    engineMs * 1000 / double(rows));
        workspace.close();

        Raw raw(dir.filePath(QStringLiteral("raw.sqlite")));
        raw.exec(kRawSchema);
        timer.restart();
        loadRaw(raw, school);
        const double rawMs = timer.nsecsElapsed() / 1e6;
        std::printf("load straight into SQLite: %.1f ms (%.1f us a row)\n", rawMs,
                    rawMs * 1000 / double(rows));

        std::printf("load ratio, insert queries to SQLite: %.2f (target <= 2)\n", engineMs / rawMs);
    } catch (const db::EngineError& e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.number(),
                     e.description().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
