// Prints what the stored-query catalogue costs: creating a database with its
// whole schema and catalogue, and loading the sample school through the
// catalogue's insert queries against inserting the same rows straight into
// SQLite with prepared statements. The last line is the ratio of the two
// loads.
#include "datastore/testing/Fixture_School.h"
#include "datastore/Sample_School.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace datastore::sample;
using namespace datastore::testing;

namespace {

// Dates go into SQLite as a count of days in a double, which fits the REAL column nativeTable
// gives a Date field.
double dayNumber(const QDate& d) {
    return double(db::daysFromDayZero(d));
}

// The tables the sample school fills.
const char* const kLoadedTables[] = {
    "Standard_Values",  "Teachers",   "Families",       "Pupils",   "Courses",
    "Register_Courses", "Term_Dates", "Number_Lessons", "Holidays", "Exams"};

// Doubles any quote inside the name, as SQL asks: a"b becomes "a""b". Names with spaces or
// reserved words pass as well.
QByteArray quoteName(const QString& name) {
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

QByteArray quotedList(const QStringList& names) {
    QByteArrayList out;
    for (const QString& n : names)
        out << quoteName(n);
    return out.join(", ");
}

// The same table in SQLite's own terms, built from the engine's description
// of it so that the raw load meets every rule the engine's load meets:
// counters that never reuse a number (AUTOINCREMENT), typed columns that
// refuse another type (STRICT), TEXT(n) lengths, the ranges of BYTE, SHORT,
// LONG and SINGLE, BIT as -1/0 and never Null, text keys that ignore letter
// case, required fields, every key, unique constraint and index the schema
// names, and the references (foreign keys, with the index each one carries).
// What stays the engine's own cost is how it enforces them.
QByteArray nativeTable(const db::TableInfo& t) {
    // Takes the column definitions first and the table constraints after them, the order CREATE
    // TABLE requires.
    QByteArrayList columns;
    // Stays empty unless the primary key is a single counter field. Both the column loop and the
    // index loop below rely on it to declare that key exactly once.
    QStringList rowidKey;
    for (const db::IndexInfo& x : t.indexes)
        if (x.primary && x.fields.size() == 1)
            for (const db::FieldInfo& f : t.fields)
                if (f.counter && f.name.compare(x.fields.front(), Qt::CaseInsensitive) == 0)
                    rowidKey = x.fields;
    // A field can be required through an index without being marked so itself; these names are
    // added to the fields' own flags further down.
    QStringList notNull;
    for (const db::IndexInfo& x : t.indexes)
        if (x.required || x.primary)
            notNull << x.fields;
    for (const db::FieldInfo& f : t.fields) {
        const QByteArray n = quoteName(f.name);
        QByteArray c = n;
        // Appends to the column being built, so it must follow the type name. A Null passes,
        // because SQLite rejects a row only when a CHECK is false, and optional columns therefore
        // stay optional.
        auto range = [&](const char* lo, const char* hi) {
            c += QByteArray(" CHECK (") + n + " BETWEEN " + lo + " AND " + hi + ")";
        };
        // SQLite accepts AUTOINCREMENT only in the column's own INTEGER PRIMARY KEY declaration,
        // so the key is written here and not as a table constraint. The isEmpty test has to come
        // first, as front() needs an element.
        if (!rowidKey.isEmpty() && rowidKey.front().compare(f.name, Qt::CaseInsensitive) == 0) {
            columns << n + " INTEGER PRIMARY KEY AUTOINCREMENT";
            continue;
        }
        switch (f.type) {
        case db::DataType::Byte:
            c += " INTEGER";
            range("0", "255");
            break;
        case db::DataType::Integer:
            c += " INTEGER";
            range("-32768", "32767");
            break;
        case db::DataType::Long:
            c += " INTEGER";
            range("-2147483648", "2147483647");
            break;
        case db::DataType::Boolean:
            // The default lets an INSERT leave the column out and still meet NOT NULL. This NOT
            // NULL is also why Boolean is excepted from the general one below.
            c += " INTEGER NOT NULL DEFAULT 0 CHECK (" + n + " IN (0, -1))";
            break;
        case db::DataType::Single:
            c += " REAL";
            range("-3.402823466e38", "3.402823466e38");
            break;
        case db::DataType::Double:
        case db::DataType::Currency:
        case db::DataType::Date:
            c += " REAL";
            break;
        default:
            // Every type not named above becomes text. NOCASE folds only the letters A to Z, and a
            // size of 0 means no length check.
            c += " TEXT COLLATE NOCASE";
            if (f.size > 0)
                c += " CHECK (length(" + n + ") <= " + QByteArray::number(f.size) + ")";
            break;
        }
        // Index fields and table fields may spell a name in different case, so the lookup ignores
        // it.
        if ((f.required || notNull.contains(f.name, Qt::CaseInsensitive)) &&
            f.type != db::DataType::Boolean)
            c += " NOT NULL";
        columns << c;
    }
    QByteArrayList indexes;
    for (const db::IndexInfo& x : t.indexes) {
        // SQLite keeps index names unique across the whole database, not per table, so the table
        // name goes in front: two tables may then each have an index of the same name.
        const QByteArray name = quoteName(t.name + u'.' + x.name);
        const QByteArray on = quoteName(t.name) + " (" + quotedList(x.fields) + ")";
        // A primary key needs no CREATE INDEX, since SQLite enforces it by itself; the counter key
        // was already declared with its column.
        if (x.primary) {
            if (x.fields != rowidKey)
                columns << "PRIMARY KEY (" + quotedList(x.fields) + ")";
            continue;
        }
        // Does not skip the rest: SQLite builds no index for the referring columns of a foreign
        // key, so the one below is still needed.
        if (x.foreign)
            columns << "FOREIGN KEY (" + quotedList(x.fields) + ") REFERENCES " +
                           quoteName(x.foreignTable) + " (" + quotedList(x.foreignFields) + ")";
        QByteArray index =
            (x.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + name + " ON " + on;
        // Makes a partial index that leaves out a row with a Null in any of its fields. For fields
        // a and b it ends in WHERE "a" IS NOT NULL AND "b" IS NOT NULL.
        if (x.ignoreNulls) {
            QByteArrayList present;
            for (const QString& f : x.fields)
                present << quoteName(f) + " IS NOT NULL";
            index += " WHERE " + present.join(" AND ");
        }
        indexes << index + ";";
    }
    return "CREATE TABLE " + quoteName(t.name) + " (" + columns.join(", ") + ") STRICT;\n" +
           indexes.join("\n") + "\n";
}

// Tables come out in the order of kLoadedTables, and a name the engine does not describe is passed
// over silently. SQLite checks references when rows are written, not when a table is created, so
// the order here is free.
QByteArray nativeSchema(const std::vector<db::TableInfo>& tables) {
    QByteArray sql;
    for (const char* name : kLoadedTables)
        for (const db::TableInfo& t : tables)
            if (t.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                sql += nativeTable(t);
    return sql;
}

// Owns one SQLite connection and turns its error codes into exceptions, so the loading code needs
// no checks of its own. Statements from prepare belong to the caller, who must finalize them
// before this object goes: sqlite3_close refuses to close while one is left.
class Raw {
public:
    explicit Raw(const QString& path) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the raw database");
        // References enforced, and the journal and sync settings the
        // engine's own connections use.
        exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL");
    }
    ~Raw() { sqlite3_close(db_); }

    // Runs several statements separated by semicolons and stops at the first that fails. SQLite
    // allocates the message, so it is copied into a string and freed before the throw.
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

    // For statements that return no rows. A reset alone keeps the old bindings; clearing them
    // turns every parameter to Null, so one a row leaves unbound does not inherit the value of the
    // row before.
    void run(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

private:
    sqlite3* db_ = nullptr;
};

// A null QString is stored as Null, an empty but non-null one as an empty text.
void bindText(sqlite3_stmt* s, int i, const QString& text) {
    if (text.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 is gone on return while
    // the statement runs later. The length is in bytes, not characters.
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Prepares one insert, binds and runs it once per row, and finalizes it.
template <typename Rows, typename Bind>
void insertEach(Raw& raw, const char* sql, const Rows& rows, Bind bind) {
    // Compiled once for all rows, so the loop costs only binding and stepping.
    sqlite3_stmt* statement = raw.prepare(sql);
    for (const auto& row : rows) {
        bind(statement, row);
        raw.run(statement);
    }
    sqlite3_finalize(statement);
}

// Needs empty tables: pupils, courses and lessons refer to other rows by number, which holds only
// if the counters start at 1 and follow the order of insertion. Rows referred to go in first,
// teachers and families before pupils and courses, because references are checked at once. The
// single transaction means one commit for the whole load.
[[gnu::noinline]] void loadRaw(Raw& raw, const SampleSchool& school) {
    raw.exec("BEGIN");
    raw.exec("INSERT INTO Standard_Values (stndrd_id, School_Name, Deflt_Course_Hourly_Rate, "
             "Deflt_Exam_Hourly_Rate, Show_Cost_per_Pupil, VAT_Type) "
             "VALUES (1, 'Sample School of Dance', 18, 15, 4, 1)");

    insertEach(
        raw,
        "INSERT INTO Teachers (Teacher_Name, Teacher_SurName, Teacher_NickName) VALUES (?, ?, ?)",
        school.teachers, [&](sqlite3_stmt* teacher, const SampleTeacher& t) {
            bindText(teacher, 1, t.name);
            bindText(teacher, 2, t.surname);
            bindText(teacher, 3, t.nickname);
        });

    insertEach(
        raw,
        "INSERT INTO Families (Family_Name, Family_Address, Family_Address2, Family_Address3, "
        "Family_Address4, Family_Postcode, Family_Phone_1, Family_Phone_2, Family_Notes, "
        "Family_Marker, Family_Correspondence) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        school.families, [&](sqlite3_stmt* family, const SampleFamily& f) {
            bindText(family, 1, f.name);
            bindText(family, 2, f.address);
            bindText(family, 3, f.address2);
            // Parameters 4, 5 and 8 to 11 are never bound and so go in as Null.
            bindText(family, 6, f.postcode);
            bindText(family, 7, f.phone);
        });

    insertEach(
        raw,
        "INSERT INTO Pupils (Pupil_FirstName, Pupil_SurName, Pupil_Birthdate, Pupil_Startdate, "
        "Pupil_Gender, Pupil_Marker, Pupil_Ref_Num, Pupil_Ref_Num2, Pupil_Ref_Num3, "
        "Pupil_Ref_Num4, Pupil_Medical, Pupil_E_Mail, Pupil_Special_Needs, Pupil_Notes, "
        "Pupil_Regn_Fee, Pupil_Ethnicity, Pupil_Family_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?)",
        school.pupils, [&](sqlite3_stmt* pupil, const SamplePupil& p) {
            bindText(pupil, 1, p.firstName);
            // Turns an empty surname into a null string, so that the column gets Null and not an
            // empty text.
            bindText(pupil, 2, p.surname.isEmpty() ? QString() : p.surname);
            sqlite3_bind_double(pupil, 3, dayNumber(p.birthdate));
            sqlite3_bind_double(pupil, 4, dayNumber(p.startdate));
            bindText(pupil, 5, p.gender);
            // The family is the last of 17 parameters; 6 to 16 stay Null.
            sqlite3_bind_int(pupil, 17, p.family);
        });

    insertEach(
        raw,
        "INSERT INTO Courses (Course_Title, Description, Lesson_Duration, Day_of_Week, "
        "Course_Time, Course_Start_txt, Course_End_txt, Course_LessonPrice, Course_Type, "
        "Course_Suppressed, Course_Cancelled, Course_Location, Course_Teacher_id) VALUES (?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        school.courses, [&](sqlite3_stmt* course, const SampleCourse& c) {
            bindText(course, 1, c.title);
            bindText(course, 2, c.description);
            sqlite3_bind_int(course, 3, c.minutes);
            sqlite3_bind_int(course, 4, c.day);
            // A time of day is stored as a fraction of a day: 16:30 is minute 990, and 990 / 1440
            // = 0.6875.
            sqlite3_bind_double(course, 5, c.startMinute / 1440.0);
            bindText(course, 6, c.startText);
            bindText(course, 7, c.endText);
            // A price of 0 is left unbound and stored as Null, which run's clearing of the
            // bindings makes possible.
            if (c.price != 0)
                sqlite3_bind_double(course, 8, c.price);
            bindText(course, 9, c.type.isEmpty() ? QString() : c.type);
            // True has to be -1: the CHECK on Boolean columns accepts only 0 and -1.
            sqlite3_bind_int(course, 10, c.suppressed ? -1 : 0);
            sqlite3_bind_int(course, 11, c.cancelled ? -1 : 0);
            bindText(course, 12, c.location);
            sqlite3_bind_int(course, 13, c.teacher);
        });

    insertEach(raw, "INSERT INTO Register_Courses (Pupil_id, Course_id) VALUES (?, ?)",
               school.registers, [&](sqlite3_stmt* reg, const auto& entry) {
                   sqlite3_bind_int(reg, 1, entry.first);
                   sqlite3_bind_int(reg, 2, entry.second);
               });

    // Two statements stay open side by side because each term is followed by its own lessons,
    // which insertEach, with its one statement, cannot do.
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
        // Follows the counter of Term_Dates: the first term inserted is 1, the second 2. It must
        // be raised after the term is written and before its lessons, which store it as Term_Id.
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

    insertEach(raw, "INSERT INTO Holidays (Day_Off) VALUES (?)", school.holidays,
               [&](sqlite3_stmt* holiday, const QDate& d) {
                   sqlite3_bind_double(holiday, 1, dayNumber(d));
               });

    insertEach(raw,
               "INSERT INTO Exams (Exam_Type, Exam_Title, Exam_Dance, Exam_Level, Exam_Duration, "
               "Exam_Price, Exam_Expenses, Exam_Teacher) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               school.activities, [&](sqlite3_stmt* exam, const SampleActivity& a) {
                   sqlite3_bind_int(exam, 1, a.type);
                   bindText(exam, 2, a.title);
                   bindText(exam, 3, a.dance);
                   sqlite3_bind_int(exam, 4, a.level);
                   sqlite3_bind_int(exam, 5, a.duration);
                   sqlite3_bind_double(exam, 6, a.price);
                   sqlite3_bind_double(exam, 7, a.expenses);
                   sqlite3_bind_int(exam, 8, a.teacher);
               });
    // Part of the timed load, so the final write to disk counts in the raw figure too.
    raw.exec("COMMIT");
}

} // namespace

// Times three steps in turn: creating the engine's database, loading the school through it, and
// loading the same school into plain SQLite. An exception ends the run with exit code 1; a missed
// target changes only the printed word, and the exit code stays 0.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Declared outside the try block so that it outlives the workspace and the raw connection,
    // whose files lie in this folder and are closed before it is removed.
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
        // The leading 1 is the single Standard_Values row. Lessons are nested inside the terms,
        // hence their separate sum.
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
        // One transaction, as the program creates a database: one sync of the
        // disk at the end instead of one per statement.
        db::Transaction trans(workspace);
        createSchema(database);
        // Read while the timer keeps running, so createMs includes it. With 40 ms here and 100 ms
        // after the commit, the catalogue is shown as 60 ms, the commit included.
        const double schemaMs = timer.nsecsElapsed() / 1e6;
        buildCatalogue(database);
        trans.commit();
        const double createMs = timer.nsecsElapsed() / 1e6;
        std::printf("create a database with its schema and %lld stored queries: %.1f ms "
                    "(schema %.1f ms, catalogue %.1f ms)\n",
                    static_cast<long long>(database.queryDefNames().size()), createMs, schemaMs,
                    createMs - schemaMs);

        // Starts afresh so that the printing and the listing of the queries above stay out of the
        // load time.
        timer.restart();
        loadSampleSchool(database, school);
        const double engineMs = timer.nsecsElapsed() / 1e6;
        std::printf("load through the insert queries: %.1f ms (%.1f us a row)\n", engineMs,
                    engineMs * 1000 / double(rows));
        // Has to come before the workspace closes, since the table descriptions are read from its
        // open database. The result is plain SQL text and remains usable afterwards.
        const QByteArray rawSchema = nativeSchema(database.tableDefs());
        workspace.close();

        Raw raw(dir.filePath(QStringLiteral("raw.sqlite")));
        // The tables are created before the timer restarts: the raw figure covers rows only, as
        // the engine's load does.
        raw.exec(rawSchema.constData());
        if (qEnvironmentVariableIsSet("BENCH_SHOW_SCHEMA"))
            std::printf("%s", rawSchema.constData());
        timer.restart();
        loadRaw(raw, school);
        // Milliseconds times 1000 over the rows gives microseconds a row: 500 ms for 25,000 rows
        // is 20 us.
        const double rawMs = timer.nsecsElapsed() / 1e6;
        std::printf("load straight into SQLite: %.1f ms (%.1f us a row)\n", rawMs,
                    rawMs * 1000 / double(rows));

        std::printf("load ratio, insert queries to SQLite: %.2f (target <= 2: %s)\n",
                    engineMs / rawMs, engineMs / rawMs <= 2 ? "met" : "NOT met");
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
