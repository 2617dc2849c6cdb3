/*
 * Builds a made-up dance school in memory and writes it to an empty database. Generation draws its
 * random values from one seeded generator, so the order of the draws is part of the result: an
 * added, dropped or moved draw changes the values drawn after it. Rows refer to each other by
 * 1-based position in their vectors, and the load relies on the engine giving out the same
 * numbers. It therefore inserts in vector order, with teachers, families, pupils and courses ahead
 * of the rows that point to them. Lesson counts are worked out from the term dates and the
 * complete holiday list before anything is stored.
 */
#include "datastore/Sample_School.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/db/transaction.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>

namespace datastore::sample {

namespace {

constexpr int kFailOnError = db::dbFailOnError | db::dbConsistent;

// The accented names need UTF-8 decoding, hence fromUtf8 at each use, and O'Hara needs its
// apostrophe doubled in SQL text. Changing the length or order of this list changes what a given
// seed produces.
const char* const kSurnames[] = {
    "Abbott", "Baker",  "Carter", "Dawson", "Ellis",   "Fisher",  "Graham", "Hughes",
    "Irving", "Jensen", "Khan",   "Lowe",   "Murphy",  "Nolan",   "Owens",  "Patel",
    "Quinn",  "Reid",   "Singh",  "Turner", "Upton",   "Vaughan", "Walsh",  "Young",
    "Zöller", "O'Hara", "Núñez",  "Brady",  "Collins", "Doyle",   "Evans",  "Foster"};
const char* const kGirls[] = {"Amelia", "Bella", "Chloe", "Daisy",  "Ella", "Freya", "Grace",
                              "Hannah", "Isla",  "Jade",  "Katie",  "Lily", "Maya",  "Nina",
                              "Olivia", "Poppy", "Rosie", "Sophie", "Tia",  "Zoë"};
const char* const kBoys[] = {"Adam",  "Ben",   "Charlie", "Daniel", "Ethan", "Finn", "George",
                             "Harry", "Isaac", "Jack",    "Leo",    "Max",   "Noah", "Oscar",
                             "Ryan",  "Sam",   "Theo",    "Toby",   "Will",  "Zach"};
const char* const kStreets[] = {"High St",    "Mill Ln",   "Park Av",    "Church Rd",
                                "Station Rd", "Green Way", "Queen's Rd", "Elm Close"};
const char* const kDances[] = {"Ballet", "Tap", "Jazz", "Modern", "Contemporary", "Street"};
const char* const kLocations[] = {"Hall A", "Hall B", "Studio 1", "Studio 2"};

// N is deduced from the array, so a list can grow without a change here. The distribution includes
// both ends, hence N - 1.
template <typename T, std::size_t N> const T& pick(std::mt19937& rng, const T (&items)[N]) {
    return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Both ends are included, and low must not exceed high.
int between(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Pads both parts to two digits, so 525 gives 08:45. The hour does not wrap at 24, so callers must
// stay within one day.
QString hhmm(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Makes an SQL text literal by doubling inner apostrophes: O'Hara becomes 'O''Hara'. Text put into
// a statement without it would end at the first apostrophe.
QString quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// QString::number writes a point as decimal separator whatever the locale, as SQL needs. Ten
// significant digits keep binary rounding noise out, so 7.3 stays 7.3.
QString number(double v) {
    return QString::number(v, 'g', 10);
}

// Weekday numbered 1 (Sunday) to 7 (Saturday).
int weekday(const QDate& d) {
    // Qt counts Monday as 1 and Sunday as 7. The remainder turns Sunday into 0 and leaves the
    // others, so Sunday gives 1, Monday 2 and Saturday 7.
    return d.dayOfWeek() % 7 + 1;
}

} // namespace

// Walks the whole range once per weekday, with both end dates included, so the result is ordered
// from Sunday to Saturday. A start after the end gives an empty list.
std::vector<SampleLessons> countLessons(const QDate& start, const QDate& end,
                                        const std::vector<QDate>& holidays) {
    std::vector<SampleLessons> out;
    for (int day = 1; day <= 7; ++day) {
        SampleLessons lessons;
        lessons.day = day;
        QStringList hols;
        for (QDate d = start; d <= end; d = d.addDays(1)) {
            if (weekday(d) != day)
                continue;
            // First and last are set before the holiday test, so they can themselves be holidays.
            // They mark the weekday's dates in the range, not its lessons.
            if (!lessons.first.isValid())
                lessons.first = d;
            lessons.last = d;
            // Each matching date is either listed or counted, never both. In the term from 2
            // September to 29 November 2024, Wednesday has 13 dates; with 23 October a holiday,
            // the count is 12 and the text is 23/10/2024.
            if (std::find(holidays.begin(), holidays.end(), d) != holidays.end())
                hols << d.toString(QStringLiteral("dd/MM/yyyy"));
            else
                ++lessons.count;
        }
        // Happens when the range is shorter than a week and misses this weekday. A weekday whose
        // dates are all holidays is still returned, with a count of 0.
        if (!lessons.first.isValid())
            continue;
        lessons.holidays = hols.join(QLatin1Char(' '));
        out.push_back(lessons);
    }
    return out;
}

// Starts from the defaults, so terms and seed keep their values. Pupils and registers grow
// together, which keeps the average at five courses per pupil.
SampleSchoolSize SampleSchoolSize::times(int factor) {
    SampleSchoolSize size;
    size.families *= factor;
    size.pupils *= factor;
    size.courses *= factor;
    size.registers *= factor;
    size.activities *= factor;
    size.teachers *= factor;
    return size;
}

SampleSchool generateSampleSchool(const SampleSchoolSize& size) {
    // Every family is given a pupil, so there must be at least as many pupils as families. The
    // register limit keeps a pupil from needing more distinct courses than exist, which would make
    // the drawing loop below run forever. Courses and activities draw a teacher from 1 upwards, so
    // one must exist.
    if (size.pupils < size.families || size.registers > size.pupils * size.courses ||
        size.teachers < 1)
        throw std::invalid_argument("sample school: impossible size");

    std::mt19937 rng(size.seed);
    SampleSchool school;

    for (int i = 1; i <= size.teachers; ++i)
        school.teachers.push_back({QStringLiteral("Teacher%1").arg(i),
                                   QString::fromUtf8(pick(rng, kSurnames)),
                                   QStringLiteral("T%1").arg(i)});

    for (int i = 1; i <= size.families; ++i) {
        SampleFamily f;
        f.name = QString::fromUtf8(pick(rng, kSurnames));
        // The house number keeps name and first address line unique.
        f.address = QStringLiteral("%1 %2").arg(i).arg(QString::fromUtf8(pick(rng, kStreets)));
        f.address2 = QStringLiteral("Eastwick");
        // Chained calls are evaluated left to right since C++17, so the first digit is always
        // drawn first.
        f.postcode = QStringLiteral("EW%1 %2AB").arg(between(rng, 1, 9)).arg(between(rng, 1, 9));
        f.phone = QStringLiteral("01632 %1").arg(between(rng, 100000, 999999));
        school.families.push_back(f);
    }

    // Indexed by the 1-based family number, so slot 0 stays empty.
    std::vector<std::set<QString>> namesInFamily(size.families + 1);
    auto addPupil = [&](int family) {
        const bool girl = between(rng, 0, 1) == 0;
        QString first;
        // A name already used in the family gets the family's current pupil count plus one: a
        // second Bella in a family of one becomes Bella 2. The set grows with each pupil, so a
        // later suffix is always higher than earlier ones and the first pass already yields a free
        // name.
        do {
            first = QString::fromUtf8(girl ? pick(rng, kGirls) : pick(rng, kBoys));
            if (namesInFamily[family].count(first))
                first += QStringLiteral(" %1").arg(namesInFamily[family].size() + 1);
        } while (namesInFamily[family].count(first));
        namesInFamily[family].insert(first);
        SamplePupil p;
        p.firstName = first;
        // About one pupil in four gets a surname of their own; for the others it stays empty and
        // is loaded as Null.
        if (between(rng, 0, 3) == 0)
            p.surname = QString::fromUtf8(pick(rng, kSurnames));
        // The latest birthdate is 29 December 2019, before the earliest start date. Start dates
        // end on 31 August 2024, just before the first term.
        p.birthdate = QDate(2008, 1, 1).addDays(between(rng, 0, 365 * 12));
        p.startdate = QDate(2020, 9, 1).addDays(between(rng, 0, 365 * 4));
        const bool hidden = between(rng, 0, 49) == 0;
        p.gender = girl ? (hidden ? "g" : "F") : (hidden ? "b" : "M");
        p.family = family;
        school.pupils.push_back(p);
    };
    // One pupil per family comes first, so that no family is left without one. Pupil n thus
    // belongs to family n up to the number of families, and the rest are spread at random.
    for (int family = 1; family <= size.families; ++family)
        addPupil(family);
    for (int i = size.families; i < size.pupils; ++i)
        addPupil(between(rng, 1, size.families));

    for (int i = 1; i <= size.courses; ++i) {
        SampleCourse c;
        c.title = QStringLiteral("%1 %2").arg(QString::fromUtf8(pick(rng, kDances))).arg(i);
        c.description = QStringLiteral("Course %1").arg(i);
        c.minutes = between(rng, 1, 4) * 15;
        // Monday to Saturday; no course falls on a Sunday.
        c.day = between(rng, 2, 7);
        c.startMinute = between(rng, 32, 78) * 15; // 08:00 to 19:30
        c.startText = hhmm(c.startMinute);
        // The latest end is 19:30 plus 60 minutes, 20:30, so the text never passes midnight.
        c.endText = hhmm(c.startMinute + c.minutes);
        // One course in six has no price and is charged at the default rate;
        // one in ten of those has a fixed cost in its type.
        if (i % 6 != 0)
            c.price = between(rng, 50, 120) / 10.0;
        else if (i % 5 == 0)
            c.type = QString::number(between(rng, 30, 90));
        // These flags depend on the position and not on a draw, so they are the same for every
        // seed: of 60 courses, 29 and 58 are suppressed and 31 is cancelled.
        c.suppressed = i % 29 == 0;
        c.cancelled = i % 31 == 0;
        c.location = QString::fromUtf8(pick(rng, kLocations));
        c.teacher = between(rng, 1, size.teachers);
        school.courses.push_back(c);
    }

    // Each pupil gets registers/pupils courses, the remainder spread over the
    // first pupils; the pairs are unique.
    const int each = size.registers / size.pupils;
    const int extra = size.registers % size.pupils;
    for (int pupil = 1; pupil <= size.pupils; ++pupil) {
        // With 10 registers and 4 pupils, each is 2 and extra is 2, so pupils 1 and 2 get three
        // courses and the others two.
        const int wanted = each + (pupil <= extra ? 1 : 0);
        // The set drops repeated draws, so the loop goes on until enough different courses are
        // found. It also yields them in ascending order.
        std::set<int> chosen;
        while (int(chosen.size()) < wanted)
            chosen.insert(between(rng, 1, size.courses));
        for (int course : chosen)
            school.registers.emplace_back(pupil, course);
    }

    // A Monday. Terms start a multiple of seven days later, so each of them begins on a Monday
    // too.
    const QDate autumn(2024, 9, 2);
    for (int i = 0; i < size.terms; ++i) {
        const QDate start = autumn.addDays(i * 7 * 17);
        // 88 days after the start, the Friday of the thirteenth week.
        const QDate end = start.addDays(7 * 13 - 3);
        // 51 days after the start, the Wednesday of the eighth week; the Thursday is taken as
        // well.
        const QDate halfTerm = start.addDays(7 * 7 + 2);
        school.holidays.push_back(halfTerm);
        school.holidays.push_back(halfTerm.addDays(1));
        school.terms.push_back({QStringLiteral("Term %1").arg(i + 1), start, end, {}});
    }
    // Runs once the holiday list is complete. Holidays of other terms lie outside the dates walked
    // and change nothing.
    for (SampleTerm& term : school.terms)
        term.lessons = countLessons(term.start, term.end, school.holidays);

    for (int i = 1; i <= size.activities; ++i) {
        SampleActivity a;
        a.type = i % 5 + 1;
        // The dance changes at every fifth activity: 1 to 4 are Ballet, 5 to 9 Tap, and from 30
        // the list starts again.
        a.dance = QString::fromUtf8(kDances[(i / 5) % std::size(kDances)]);
        a.level = i; // keeps kind, dance and level unique
        a.title = QStringLiteral("%1 level %2").arg(a.dance).arg(i);
        a.duration = between(rng, 1, 4) * 10;
        // Type 2 is free and makes no draw for its price.
        a.price = a.type == 2 ? 0 : between(rng, 10, 40);
        a.expenses = i % 3 == 0 ? 2.5 : 0;
        a.teacher = between(rng, 1, size.teachers);
        school.activities.push_back(a);
    }
    return school;
}

void loadSampleSchool(db::Database& database, const SampleSchool& school) {
    std::unique_ptr<db::Recordset> existing = database.openRecordset(
        QStringLiteral("SELECT count(*) AS count FROM Families"), db::RecordsetType::Snapshot);
    // A missing count row is treated like a filled table, so the load goes ahead only on a
    // definite zero.
    const bool empty = !existing->eof() && existing->field(0).toLong() == 0;
    existing->close();
    if (!empty)
        throw std::logic_error("sample school: the database already holds families");

    db::Workspace& workspace = database.workspace();
    {
        db::Transaction trans(workspace);
        // The key is written here, while the teachers, courses and exams inserted below leave
        // their numbers to the engine.
        database.execute(
            "INSERT INTO Standard_Values (stndrd_id, School_Name, Deflt_Course_Hourly_Rate, "
            "Deflt_Exam_Hourly_Rate, Show_Cost_per_Pupil, VAT_Type) "
            "VALUES (1, 'Sample School of Dance', 18, 15, 4, 1)",
            kFailOnError);
        for (const SampleTeacher& t : school.teachers)
            database.execute(QStringLiteral("INSERT INTO Teachers (Teacher_Name, Teacher_SurName, "
                                            "Teacher_NickName) VALUES (%1, %2, %3)")
                                 .arg(quoted(t.name), quoted(t.surname), quoted(t.nickname)),
                             kFailOnError);

        // One query object serves all rows. Each pass sets every parameter again, including the
        // Nulls, so no value depends on the row before.
        db::QueryDef family = database.queryDef(QStringLiteral("Qry_Insert_Family"));
        for (const SampleFamily& f : school.families) {
            family.setParameter(QStringLiteral("F_Name"), f.name);
            family.setParameter(QStringLiteral("F_Address"), f.address);
            family.setParameter(QStringLiteral("F_Address2"), f.address2);
            family.setParameter(QStringLiteral("F_Address3"), db::Value());
            family.setParameter(QStringLiteral("F_Address4"), db::Value());
            family.setParameter(QStringLiteral("F_Postcode"), f.postcode);
            family.setParameter(QStringLiteral("F_Phone_1"), f.phone);
            family.setParameter(QStringLiteral("F_Phone_2"), db::Value());
            family.setParameter(QStringLiteral("F_Notes"), db::Value());
            family.setParameter(QStringLiteral("F_Marker"), db::Value());
            family.setParameter(QStringLiteral("F_Correspondence"), db::Value());
            family.execute(kFailOnError);
        }

        db::QueryDef pupil = database.queryDef(QStringLiteral("Qry_Insert_Pupil"));
        for (const SamplePupil& p : school.pupils) {
            pupil.setParameter(QStringLiteral("P_FirstName"), p.firstName);
            pupil.setParameter(QStringLiteral("P_Surname"),
                               p.surname.isEmpty() ? db::Value() : db::Value(p.surname));
            pupil.setParameter(QStringLiteral("P_Birthdate"), db::Value::fromDate(p.birthdate));
            pupil.setParameter(QStringLiteral("P_Startdate"), db::Value::fromDate(p.startdate));
            pupil.setParameter(QStringLiteral("P_Gender"), p.gender);
            for (const char* name :
                 {"P_Marker", "P_Ref1", "P_Ref2", "P_Ref3", "P_Ref4", "P_Medical", "P_E_Mail",
                  "P_Special", "P_Notes", "P_Regn_Fee", "P_Ethn"})
                pupil.setParameter(QString::fromLatin1(name), db::Value());
            // A position in the families vector, which matches the stored number because the
            // families were inserted in that order from 1.
            pupil.setParameter(QStringLiteral("P_Family_id"), p.family);
            pupil.execute(kFailOnError);
        }

        // The first arg call fills %1 to %9 and the second %10 to %13, so texts in the first must
        // not contain a percent sign followed by a digit. The start time goes in twice, as a time
        // literal such as #08:45:00# and as quoted text. A price of 0 and an empty type become
        // Null.
        for (const SampleCourse& c : school.courses)
            database.execute(
                QStringLiteral(
                    "INSERT INTO Courses (Course_Title, Description, Lesson_Duration, "
                    "Day_of_Week, Course_Time, Course_Start_txt, Course_End_txt, "
                    "Course_LessonPrice, Course_Type, Course_Suppressed, Course_Cancelled, "
                    "Course_Location, Course_Teacher_id) VALUES (%1, %2, %3, %4, #%5:00#, %6, "
                    "%7, %8, %9, %10, %11, %12, %13)")
                    .arg(quoted(c.title), quoted(c.description), QString::number(c.minutes),
                         QString::number(c.day), c.startText, quoted(c.startText),
                         quoted(c.endText), c.price == 0 ? QStringLiteral("Null") : number(c.price),
                         c.type.isEmpty() ? QStringLiteral("Null") : quoted(c.type))
                    .arg(c.suppressed ? QStringLiteral("True") : QStringLiteral("False"),
                         c.cancelled ? QStringLiteral("True") : QStringLiteral("False"),
                         quoted(c.location), QString::number(c.teacher)),
                kFailOnError);

        // Registers name both a pupil and a course, so they follow both.
        db::QueryDef reg = database.queryDef(QStringLiteral("Qry_Insert_Pupil_on_Course"));
        for (const auto& [p, c] : school.registers) {
            reg.setParameter(QStringLiteral("p_Pupil_id"), p);
            reg.setParameter(QStringLiteral("p_Course_id"), c);
            reg.execute(kFailOnError);
        }

        db::QueryDef term = database.queryDef(QStringLiteral("Qry_Add_Term"));
        db::QueryDef lessons = database.queryDef(QStringLiteral("Qry_Insert_Number_Lessons"));
        // Follows the engine's numbering by counting instead of asking for the new key. It is
        // right only while the terms table starts empty and rows are numbered from 1 in insertion
        // order.
        int termId = 0;
        for (const SampleTerm& t : school.terms) {
            term.setParameter(QStringLiteral("par_Name"), t.name);
            term.setParameter(QStringLiteral("par_Start_date"), db::Value::fromDate(t.start));
            term.setParameter(QStringLiteral("par_End_date"), db::Value::fromDate(t.end));
            term.execute(kFailOnError);
            ++termId;
            for (const SampleLessons& l : t.lessons) {
                lessons.setParameter(QStringLiteral("p_Term_id"), termId);
                // Day and count are narrowed to 16 bits; generated values reach at most 7 and 13.
                lessons.setParameter(QStringLiteral("p_Day_Number"),
                                     db::Value::fromInteger(std::int16_t(l.day)));
                lessons.setParameter(QStringLiteral("p_Num_Lessons"),
                                     db::Value::fromInteger(std::int16_t(l.count)));
                lessons.setParameter(QStringLiteral("p_First"), db::Value::fromDate(l.first));
                lessons.setParameter(QStringLiteral("p_Last"), db::Value::fromDate(l.last));
                lessons.setParameter(QStringLiteral("p_Hols_Str"), l.holidays);
                lessons.execute(kFailOnError);
            }
        }

        db::QueryDef holiday = database.queryDef(QStringLiteral("Qry_Insert_Holiday"));
        for (const QDate& d : school.holidays) {
            holiday.setParameter(QStringLiteral("p_date"), db::Value::fromDate(d));
            holiday.execute(kFailOnError);
        }

        // Unlike a course, an activity with price 0 is stored as 0 and not as Null.
        for (const SampleActivity& a : school.activities)
            database.execute(
                QStringLiteral("INSERT INTO Exams (Exam_Type, Exam_Title, Exam_Dance, Exam_Level, "
                               "Exam_Duration, Exam_Price, Exam_Expenses, Exam_Teacher) VALUES "
                               "(%1, %2, %3, %4, %5, %6, %7, %8)")
                    .arg(QString::number(a.type), quoted(a.title), quoted(a.dance),
                         QString::number(a.level), QString::number(a.duration), number(a.price),
                         number(a.expenses), QString::number(a.teacher)),
                kFailOnError);

        // Last statement of the block, so an exception from any insert leaves before the commit is
        // reached.
        trans.commit();
    }
    // Without statistics the planner sorts every family and pupil for the
    // program's lists instead of reading them along their indexes.
    datastore::updateListStatistics(database);
}

} // namespace datastore::sample
