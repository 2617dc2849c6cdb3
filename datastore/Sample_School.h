// A generated school of a realistic size, for benchmarks and for tests that
// need volume, and at a small size the demo school the program ships
// (app/demoschool): by default 2,000 families, 3,000 pupils, 60 courses,
// 15,000 register rows, 3 terms with their lessons and holidays, 20
// activities and 8 teachers. The rows are made in memory first
// (deterministically, from a seed), so that a benchmark can load the very
// same rows through the engine and straight into SQLite.
#pragma once

#include "platform/db/engine.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

namespace datastore::sample {

struct SampleSchoolSize {
    int families = 2000;
    int pupils = 3000; // at least one per family
    int courses = 60;
    int registers = 15000; // at most pupils * courses
    int terms = 3;
    int activities = 20;
    int teachers = 8;
    unsigned seed = 20240901;

    // The default school made `factor` times as large: every count but the terms.
    static SampleSchoolSize times(int factor);
};

struct SampleTeacher {
    QString name, surname, nickname;
};

struct SampleFamily {
    QString name, address, address2, postcode, phone;
};

struct SamplePupil {
    QString firstName;
    QString surname; // empty: stored as Null
    QDate birthdate;
    QDate startdate;
    QString gender; // "M", "F", and now and then a hidden "b" or "g"
    int family = 0; // 1-based index into families
};

struct SampleCourse {
    QString title, description, startText, endText, type, location;
    int minutes = 0;
    int day = 0;         // 1 Sunday .. 7 Saturday
    int startMinute = 0; // minutes after midnight
    double price = 0;    // 0: stored as Null (priced at the default rate)
    bool suppressed = false, cancelled = false;
    int teacher = 0; // 1-based
};

struct SampleLessons {
    int day = 0;
    int count = 0;
    QDate first, last;
    QString holidays; // "dd/mm/yyyy" joined by blanks
};

struct SampleTerm {
    QString name;
    QDate start, end;
    std::vector<SampleLessons> lessons; // one per weekday that has a date in the term
};

struct SampleActivity {
    int type = 1; // 1 exam .. 5 spare
    QString title, dance;
    int level = 0, duration = 0;
    double price = 0, expenses = 0;
    int teacher = 0; // 1-based
};

struct SampleSchool {
    std::vector<SampleTeacher> teachers;
    std::vector<SampleFamily> families;
    std::vector<SamplePupil> pupils;
    std::vector<SampleCourse> courses;
    std::vector<std::pair<int, int>> registers; // (pupil, course), 1-based, unique
    std::vector<SampleTerm> terms;
    std::vector<QDate> holidays;
    std::vector<SampleActivity> activities;
};

// The same size and seed always give the same rows.
SampleSchool generateSampleSchool(const SampleSchoolSize& size = {});

// The lessons of a term on each weekday that has a date in it, less the
// holidays, as the term-dates screen counts them.
std::vector<SampleLessons> countLessons(const QDate& start, const QDate& end,
                                        const std::vector<QDate>& holidays);

// Loads the school into a database fresh from createSchoolDatabase, in one
// transaction: families, pupils, registers, terms, lessons and holidays
// through the catalogue's insert queries, teachers, courses, activities and
// the Standard_Values row by plain statements. The engine numbers the rows
// 1, 2, ... in the order of the vectors; a database that already holds rows
// is refused (std::logic_error). The lists' planner statistics are renewed
// after, as after any load in bulk (updateListStatistics).
void loadSampleSchool(db::Database& database, const SampleSchool& school);

} // namespace datastore::sample
