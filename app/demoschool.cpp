/*
 * Makes a new database file holding a small dance school, with its dates set around the day passed
 * in. Generated sample data is first overlaid in memory with fixed titles, names, ages and terms,
 * then loaded, and the later steps add measurements, exam entries, a show, invoices and receipts
 * to the loaded rows. Those steps refer to pupils, courses and activities by their place in the
 * lists plus one, so list order and load order must agree. The filling is one transaction on a
 * file with a temporary name, which gets its real name only once the filling has succeeded and the
 * database is closed.
 */
#include "app/demoschool.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/Sample_School.h"
#include "datastore/Shown_Row.h"
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/localeformats.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace demo {

namespace {

constexpr int kFailOnError = db::dbFailOnError | db::dbConsistent;

using Params = std::vector<std::pair<QString, db::Value>>;

// Runs a stored action query of the catalogue with its parameters set by name.
long long executeQuery(db::Database& database, const QString& name, const Params& params) {
    db::QueryDef query = database.queryDef(name);
    for (const auto& [parameter, value] : params)
        query.setParameter(parameter, value);
    return query.execute(kFailOnError);
}

// The id the engine gave the row just inserted: the highest of its counter.
int lastId(db::Database& database, const QString& table, const QString& column) {
    // Call this straight after the insert and before anything else is added to the same table, or
    // the highest id belongs to another row.
    std::unique_ptr<db::Recordset> rs =
        database.openRecordset(QStringLiteral("SELECT max(%1) AS id FROM %2").arg(column, table),
                               db::RecordsetType::Snapshot);
    const int id = rs->eof() ? 0 : int(rs->field(0).toLong());
    rs->close();
    return id;
}

// Runs one of the exam-result updates over the result as it now is.
void updateResult(db::Database& database, const QString& query, int result, Params values) {
    // The row is read as it stands and closed before the update starts, because the update query
    // takes the row's present values as parameters beside the new ones.
    db::QueryDef select = database.createQueryDef(
        QString(), QStringLiteral("PARAMETERS p_Key Long; "
                                  "SELECT * FROM Exam_Results WHERE Results_id = p_Key;"));
    select.setParameter(QStringLiteral("p_Key"), db::Value::fromLong(result));
    std::unique_ptr<db::Recordset> rs = select.openRecordset(db::RecordsetType::Snapshot);
    // The end of the query's name decides which columns are read: a name ending in _Time gets the
    // time and order, any other name gets all five. A further update query has to fit one of these
    // two sets.
    const datastore::ShownRow shown =
        query.endsWith(QStringLiteral("_Time"))
            ? datastore::shownRow(*rs, {"Results_Time_txt", "Results_Order"})
            : datastore::shownRow(*rs, {"Results_Date", "Results_Time_txt", "Results_Order",
                                        "Results_Mark", "Results_Grade"});
    rs->close();
    // The parameter list is taken by value, so the result id can be added here without changing
    // the caller's list.
    values.emplace_back(QStringLiteral("par_Result_id"), db::Value::fromLong(result));
    db::QueryDef update = database.queryDef(query);
    for (const auto& [parameter, value] : values)
        update.setParameter(parameter, value);
    datastore::setShownParameters(update, shown, QStringLiteral("par_"));
    update.execute(kFailOnError);
}

constexpr unsigned kSeed = 20261214;

// A row's place in kCourses plus one is the course number used in the registers. Moving rows
// therefore changes who is invited to the show, which takes courses 1 and 2, and breaks the fixed
// 7 in examCourse.
struct DemoCourse {
    const char* title;
    const char* description;
    double price;         // a lesson
    int youngest, eldest; // the ages the class is for
};

// Titles a school office would recognise, in place of the generator's
// numbered ones; the generator's days, times and lengths are kept.
const DemoCourse kCourses[] = {
    {"Baby Ballet", "Ballet for ages 3 to 5", 6.00, 3, 5},
    {"Ballet Grade 1", "Graded ballet, first year", 7.50, 6, 8},
    {"Ballet Grade 3", "Graded ballet, third year", 8.00, 8, 11},
    {"Tap Beginners", "Tap for new starters", 6.50, 5, 9},
    {"Tap Grade 2", "Graded tap, second year", 7.00, 7, 10},
    {"Jazz Juniors", "Jazz for ages 7 to 11", 7.00, 7, 11},
    {"Modern Seniors", "Modern for ages 12 and over", 8.50, 12, 17},
    {"Contemporary", "Contemporary, mixed levels", 8.50, 11, 17},
    {"Street Dance", "Street dance for teenagers", 7.00, 13, 17},
    {"Adult Ballet", "Ballet for grown-ups, all levels", 9.00, 18, 60},
};

// The course whose pupils sit an exam (by title), 0 for none.
int examCourse(const char* examTitle) {
    // An exam belongs to the course whose whole title begins the exam's title: "Tap Grade 2 Exam"
    // starts with "Tap Grade 2" and gives 5. With 0 no register matches, and addActivities fills
    // the exam from other pupils.
    const QString exam = QString::fromUtf8(examTitle);
    for (std::size_t c = 0; c < std::size(kCourses); ++c)
        if (exam.startsWith(QString::fromUtf8(kCourses[c].title)))
            return int(c + 1);
    if (exam.startsWith(QStringLiteral("Modern")))
        return 7; // the graded modern exams are taken from the seniors' class
    return 0;
}

// A child's typical height in cm at an age (girls and boys together), from
// three to fully grown.
double typicalHeight(int age) {
    // One entry for each age from 3 to 16, so age 3 reads entry 0 (96) and age 8 reads entry 5
    // (128). The clamp keeps the index inside the table, and adults get the last value, 165.
    static const double heights[] = {96,  103, 110, 116, 122, 128, 133,
                                     138, 144, 150, 156, 160, 163, 165};
    return heights[std::clamp(age, 3, 16) - 3];
}

// Whole years reached on the given day. The day of birth is held to 28 so that the birthday exists
// in every year: someone born on 29 February 2016 counts as 9 on 28 February 2025. Births on the
// 29th to 31st thus count from the 28th.
int ageOn(const QDate& birth, const QDate& day) {
    int age = day.year() - birth.year();
    if (QDate(day.year(), birth.month(), std::min(birth.day(), 28)) > day)
        --age;
    return age;
}

// A row's place in kActivities plus one is the activity number under which pupils are entered. For
// exams the minutes are the time of one candidate, and the rows' order is the order of the exam
// day.
struct DemoActivity {
    int type; // 1 exam, 2 show, 3 outing, 4 competition, 5 spare
    const char* title;
    const char* dance;
    int level;
    int minutes;
    double price, expenses;
};

// demoSchool asks the generator for as many activities as there are rows here and then copies row
// by row, so a new row needs no other count changed.
const DemoActivity kActivities[] = {
    {1, "Ballet Grade 1 Exam", "Ballet", 1, 15, 32.00, 0},
    {1, "Ballet Grade 3 Exam", "Ballet", 3, 20, 38.00, 0},
    {1, "Tap Grade 2 Exam", "Tap", 2, 15, 30.00, 3.00},
    {1, "Modern Grade 4 Exam", "Modern", 4, 25, 42.00, 0},
    {2, "Winter Show", "Show", 0, 120, 12.00, 0},
    {3, "Theatre Trip", "Outing", 0, 180, 18.50, 0},
    {4, "Regional Festival Solo", "Modern", 5, 10, 15.00, 2.50},
    {5, "Summer Workshop", "Workshop", 0, 90, 10.00, 0},
};

struct DemoTeacher {
    const char *name, *surname, *nickname;
};

const DemoTeacher kTeachers[] = {
    {"Anna", "Novak", "Miss Anna"},
    {"Ben", "Carter", "Mr Ben"},
    {"Clara", "Dubois", "Madame Clara"},
    {"Diego", "Ruiz", "Mr Diego"},
};

const char* const kLocations[] = {"Main Hall", "Studio 2"};
const char* const kMethods[] = {"Cash", "Cheque", "Credit Card", "Debit Card"};

// Qt numbers Monday 1 to Sunday 7. A Monday adds (8 - 1) % 7 = 0 days, a Tuesday 6 and a Sunday 1.
QDate mondayOnOrAfter(const QDate& day) {
    return day.addDays((8 - day.dayOfWeek()) % 7);
}

// A Saturday, day 6, goes back 7 % 7 = 0 days, a Sunday 1 and a Friday 6.
QDate saturdayOnOrBefore(const QDate& day) {
    return day.addDays(-((day.dayOfWeek() + 1) % 7));
}

// The three terms of the school year that holds `today`, each with a
// half-term week; their holidays are added to `holidays`.
std::vector<datastore::sample::SampleTerm> schoolYear(const QDate& today,
                                                      std::vector<QDate>& holidays) {
    // The school year turns in August: a day in March 2026 belongs to the year that began in 2025,
    // while one in August 2026 already belongs to the year whose autumn term is still to come.
    const int year = today.month() >= 8 ? today.year() : today.year() - 1;
    struct Shape {
        QString name;
        QDate start;
        int weeks, halfTermWeek;
    };
    const Shape shapes[] = {
        {QStringLiteral("Autumn %1").arg(year), mondayOnOrAfter(QDate(year, 9, 1)), 15, 7},
        {QStringLiteral("Spring %1").arg(year + 1), mondayOnOrAfter(QDate(year + 1, 1, 5)), 12, 6},
        {QStringLiteral("Summer %1").arg(year + 1), mondayOnOrAfter(QDate(year + 1, 4, 14)), 13, 6},
    };
    std::vector<datastore::sample::SampleTerm> terms;
    for (const Shape& s : shapes) {
        // The start is a Monday, so the half term runs from Monday to Sunday. Week 7 means seven
        // full weeks come first and the eighth is the holiday.
        const QDate halfTerm = s.start.addDays(7 * s.halfTermWeek);
        for (int d = 0; d < 7; ++d)
            holidays.push_back(halfTerm.addDays(d));
        // Terms end on a Saturday, so Saturday classes have their last lesson.
        terms.push_back({s.name, s.start, s.start.addDays(7 * s.weeks - 2), {}});
    }
    // Lessons are counted in a second pass, when the half terms of all three terms are in the
    // list. The counts later set the invoice amounts.
    for (auto& term : terms)
        term.lessons = datastore::sample::countLessons(term.start, term.end, holidays);
    return terms;
}

// The generator registers pupils with no regard to age: each pupil keeps
// the courses whose ages agree with the first course on the pupil's list,
// and is given a birthday that makes the pupil an age those courses are
// for.
void fitPupilsToTheirClasses(datastore::sample::SampleSchool& school, const QDate& today) {
    // For each pupil this holds the ages that suit every course kept so far, and it narrows with
    // each further course.
    std::map<int, std::pair<int, int>> ages; // pupil -> (youngest, eldest)
    std::vector<std::pair<int, int>> kept;
    for (const auto& reg : school.registers) {
        // Course numbers start at 1 and must stay within kCourses, as nothing here checks the
        // index.
        const DemoCourse& course = kCourses[std::size_t(reg.second - 1)];
        auto it = ages.find(reg.first);
        if (it == ages.end()) {
            // The first course met for a pupil is kept whatever it is, so the order of the
            // registers decides which of two unlike classes stays.
            ages.emplace(reg.first, std::pair{course.youngest, course.eldest});
            kept.push_back(reg);
            continue;
        }
        // The two age ranges are cut down to their common part. Ballet Grade 3 (8 to 11) with Jazz
        // Juniors (7 to 11) leaves 8 to 11 and both stay; Baby Ballet (3 to 5) with Ballet Grade 1
        // (6 to 8) would leave 6 to 5, so the second is dropped.
        const int youngest = std::max(it->second.first, course.youngest);
        const int eldest = std::min(it->second.second, course.eldest);
        if (youngest > eldest)
            continue; // a class for another age
        it->second = {youngest, eldest};
        kept.push_back(reg);
    }
    school.registers = kept;
    for (std::size_t i = 0; i < school.pupils.size(); ++i) {
        auto& pupil = school.pupils[i];
        const int pupilNo = int(i + 1);
        // Pupils on no course are of the school's usual ages.
        const auto [youngest, eldest] = ages.count(pupilNo) ? ages.at(pupilNo) : std::pair{5, 14};
        // At most seven ages are used, counted from the youngest, so that an adult class does not
        // reach up to 60. For 8 to 11 the span is 4, and pupil 5 becomes 8 + 35 % 4 = 11.
        const int span = std::min(eldest, youngest + 6) - youngest + 1;
        const int age = youngest + (pupilNo * 7) % span;
        // The last birthday lies 1 to 360 days before today, so the pupil has exactly the chosen
        // age today. Pupil 5 gets 185 + 1 = 186 days.
        pupil.birthdate = today.addYears(-age).addDays(-((pupilNo * 37) % 360) - 1);
        // The birthday has just changed, so a start date from the generator could now fall before
        // the pupil was born; it is moved up to the third birthday at the earliest.
        if (pupil.startdate.isValid() && pupil.startdate < pupil.birthdate.addYears(3))
            pupil.startdate = pupil.birthdate.addYears(3);
    }
}

// Course times as the course screen writes them, so that a course of the
// demo and one the user adds show their times alike.
void writeCourseTimes(db::Database& database, const datastore::sample::SampleSchool& school) {
    // Rows are found by title, so the courses must already be loaded and their titles must differ,
    // or one course would take on another's times.
    db::QueryDef q = database.createQueryDef(
        QString(), QStringLiteral("PARAMETERS p_Title TEXT, p_Start TEXT, p_End TEXT; UPDATE "
                                  "Courses SET Course_Start_txt = p_Start, Course_End_txt = p_End "
                                  "WHERE Course_Title = p_Title"));
    for (const auto& c : school.courses) {
        // Start times are minutes since midnight: 570 becomes 09:30, and a lesson of 45 minutes
        // then ends at 10:15.
        const QTime start = QTime(0, 0).addSecs(c.startMinute * 60);
        q.setParameter(QStringLiteral("p_Title"), c.title);
        q.setParameter(QStringLiteral("p_Start"), courseTimeText(start));
        q.setParameter(QStringLiteral("p_End"), courseTimeText(start.addSecs(c.minutes * 60)));
        q.execute(kFailOnError);
    }
}

datastore::sample::SampleSchool demoSchool(const QDate& today) {
    datastore::sample::SampleSchoolSize size;
    size.families = 24;
    size.pupils = 40;
    // The sizes of courses, activities and teachers come from the tables above, because the loops
    // below use one index for both the generated list and the table.
    size.courses = int(std::size(kCourses));
    size.registers = 64;
    size.activities = int(std::size(kActivities));
    size.teachers = int(std::size(kTeachers));
    size.seed = kSeed;
    datastore::sample::SampleSchool school = datastore::sample::generateSampleSchool(size);

    for (std::size_t i = 0; i < school.teachers.size(); ++i)
        school.teachers[i] = {QString::fromUtf8(kTeachers[i].name),
                              QString::fromUtf8(kTeachers[i].surname),
                              QString::fromUtf8(kTeachers[i].nickname)};
    for (std::size_t i = 0; i < school.courses.size(); ++i) {
        // Only what is set here is replaced. The day, start minute and length stay as generated,
        // and the lessons, fees and course times are worked out from them.
        auto& c = school.courses[i];
        c.title = QString::fromUtf8(kCourses[i].title);
        c.description = QString::fromUtf8(kCourses[i].description);
        c.price = kCourses[i].price;
        c.type.clear();
        c.suppressed = c.cancelled = false;
        c.location = QString::fromUtf8(kLocations[i % 2]);
    }
    for (std::size_t i = 0; i < school.activities.size(); ++i) {
        const DemoActivity& d = kActivities[i];
        auto& a = school.activities[i];
        a.type = d.type;
        a.title = QString::fromUtf8(d.title);
        a.dance = QString::fromUtf8(d.dance);
        a.level = d.level;
        a.duration = d.minutes;
        a.price = d.price;
        a.expenses = d.expenses;
    }
    // The generator's hidden-gender marks would hide pupils from the lists a
    // newcomer looks at first.
    for (auto& p : school.pupils) {
        if (p.gender == QStringLiteral("g"))
            p.gender = QStringLiteral("F");
        else if (p.gender == QStringLiteral("b"))
            p.gender = QStringLiteral("M");
    }
    // This reads the age limits from kCourses and rewrites the registers, so it has to come before
    // anything that enters or invoices pupils by course.
    fitPupilsToTheirClasses(school, today);
    // schoolYear appends to the list it is given, so the generated holidays are cleared first or
    // they would also count against the new terms.
    school.holidays.clear();
    school.terms = schoolYear(today, school.holidays);
    return school;
}

void setStandardValues(db::Database& database) {
    // This is an update, not an insert: the row numbered 1 has to be there from the load, and
    // without it the statement would change nothing.
    db::QueryDef q = database.createQueryDef(
        QString(),
        QStringLiteral(
            "PARAMETERS p_Name TEXT, p_Principal TEXT, p_Address TEXT, p_Phone TEXT, "
            "p_Cheques TEXT, p_Course TEXT, p_Notice TEXT, p_Exam TEXT, p_Arrival TEXT, "
            "p_Show TEXT, p_D1 TEXT, p_D2 TEXT, p_D3 TEXT, p_D4 TEXT, p_D5 TEXT, p_D6 TEXT; "
            "UPDATE Standard_Values SET School_Name = p_Name, School_Principle = p_Principal, "
            "School_Address = p_Address, School_Telephone = p_Phone, Cheque_Payments = p_Cheques, "
            "Course_Payment_Details = p_Course, Notice_Period = p_Notice, "
            "Exam_Payment_Details = p_Exam, Exam_Arrival = p_Arrival, Show_Payment_Details = "
            "p_Show, Pupil_Dress1_Heading = p_D1, Pupil_Dress2_Heading = p_D2, "
            "Pupil_Dress3_Heading = p_D3, Pupil_Dress4_Heading = p_D4, Pupil_Dress5_Heading = "
            "p_D5, Pupil_Dress6_Heading = p_D6 WHERE stndrd_id = 1"));
    // Each name must match one declared in the PARAMETERS clause above, and each parameter
    // declared there needs its value here.
    const std::pair<const char*, const char*> values[] = {
        {"p_Name", "Brevalto Demo School of Dance"},
        {"p_Principal", "Anna Novak"},
        {"p_Address", "The Old Mill, 12 River Street, Eastwick EW1 2AB"},
        {"p_Phone", "01632 960 123"},
        {"p_Cheques", "Brevalto Demo School of Dance"},
        {"p_Course", "Fees are due in the first week of term. Bank transfer: sort code 00-00-00, "
                     "account 12345678, quoting the invoice number."},
        {"p_Notice", "Half a term's notice is needed to leave a class."},
        {"p_Exam", "Exam fees are due three weeks before the exam day."},
        {"p_Arrival", "Please arrive 30 minutes before your exam time, hair in a bun."},
        {"p_Show", "Show costumes are included in the show fee."},
        {"p_D1", "Leotard"},
        {"p_D2", "Tights"},
        {"p_D3", "Ballet shoes"},
        {"p_D4", "Tap shoes"},
        {"p_D5", "Show costume"},
        {"p_D6", "Tracksuit"},
    };
    for (const auto& [name, value] : values)
        q.setParameter(QString::fromLatin1(name), QString::fromUtf8(value));
    q.execute(kFailOnError);
}

// Sizes for most pupils, growing with their age.
void addMeasurements(db::Database& database, const datastore::sample::SampleSchool& school,
                     const QDate& measured) {
    db::QueryDef q = database.createQueryDef(
        QString(),
        QStringLiteral("PARAMETERS p_Pupil LONG, p_Date DATE, p_Height SINGLE, p_Waist SINGLE, "
                       "p_Hip SINGLE, p_Head SINGLE, p_Shoe TEXT, p_Leotard TEXT; "
                       "INSERT INTO Pupil_Sizes (Pupil_Id, Pupil_Measure_Date, Pupil_Height, "
                       "Pupil_Waist, Pupil_Hip, Pupil_Head, Pupil_Shoe, Pupil_Leotard) VALUES "
                       "(p_Pupil, p_Date, p_Height, p_Waist, p_Hip, p_Head, p_Shoe, p_Leotard)"));
    const char* const leotards[] = {"Child S", "Child M", "Child L", "Adult XS", "Adult S"};
    for (std::size_t i = 0; i < school.pupils.size(); ++i) {
        // Every fifth pupil (5, 10, 15 and so on) is left out, so the demo also has pupils without
        // sizes.
        if (i % 5 == 4)
            continue; // not yet measured
        // The age is taken on the day of measuring, not today, so it can be a year below the age
        // chosen with the birthday.
        const int age = std::clamp(ageOn(school.pupils[i].birthdate, measured), 3, 18);
        // A few centimetres either side of the typical height for the age.
        const double height = typicalHeight(age) + double(int(i * 5) % 9 - 4);
        // Growth stops at 16, so waist, hip, head, shoe and leotard are the same for all older
        // pupils.
        const int grown = std::min(age, 16);
        q.setParameter(QStringLiteral("p_Pupil"), int(i + 1));
        q.setParameter(QStringLiteral("p_Date"), db::Value::fromDate(measured));
        q.setParameter(QStringLiteral("p_Height"), height);
        q.setParameter(QStringLiteral("p_Waist"), 48.0 + grown * 1.2);
        q.setParameter(QStringLiteral("p_Hip"), 52.0 + grown * 2.0);
        q.setParameter(QStringLiteral("p_Head"), 49.0 + grown * 0.3);
        // Children's shoe sizes 8 to 13, then adult sizes 1 to 6.
        const int shoe = 7 + grown;
        // Age 5 gives 12, a child's size. Age 8 gives 15, which is past 13 and becomes adult size
        // 2. From age 12 on the size stays at 6.
        q.setParameter(QStringLiteral("p_Shoe"),
                       QString::number(shoe <= 13 ? shoe : std::min(6, shoe - 13)));
        // Each size covers three years from age 3: ages 3 to 5 take the first, age 8 gives 5 / 3 =
        // 1, "Child M", and 15 or more the last.
        q.setParameter(QStringLiteral("p_Leotard"),
                       QString::fromLatin1(leotards[std::min(4, (grown - 3) / 3)]));
        q.execute(kFailOnError);
    }
}

// An exam day in the current term: entries in every exam, timed one after
// another from 10:00, with marks and grades once the day is past; and a
// show with a course's pupils entered.
QDate addActivities(db::Database& database, const datastore::sample::SampleSchool& school,
                    const datastore::sample::SampleTerm& term, const QDate& today) {
    // The aim is an exam day at least a week ago, so that results can be shown, but not after the
    // end of the term.
    QDate examDay = saturdayOnOrBefore(std::min(today.addDays(-7), term.end));
    // Too early in the term for a past exam, the day moves into the future. With today 15 days
    // after the start, the Saturday found is day 5, below 14, so the exam goes to the Saturday
    // before day 63, which is day 61.
    if (examDay < term.start.addDays(14))
        examDay = saturdayOnOrBefore(term.start.addDays(7 * 9));
    const QDate showDay = saturdayOnOrBefore(term.end);
    // Once the term is well over, the exam day is capped at the last Saturday, which is the show's
    // day; the exams then move two weeks ahead of it.
    if (examDay >= showDay)
        examDay = showDay.addDays(-14);

    db::QueryDef title = database.createQueryDef(
        QString(), QStringLiteral("PARAMETERS p_Date DATE, p_Title TEXT; INSERT INTO "
                                  "Activity_Titles (ActT_Date, ActT_Title) VALUES (p_Date, "
                                  "p_Title)"));
    for (const auto& [day, text] :
         {std::pair{examDay, "Graded Exams"}, std::pair{showDay, "Winter Show"}}) {
        title.setParameter(QStringLiteral("p_Date"), db::Value::fromDate(day));
        title.setParameter(QStringLiteral("p_Title"), QString::fromLatin1(text));
        title.execute(kFailOnError);
    }

    // Enters one pupil and returns the id of the new result row. The exams need that id to fill in
    // time and mark; the show ignores it.
    const auto enter = [&](int pupil, int activity, const QDate& day) {
        executeQuery(database, QStringLiteral("Qry_Insert_Pupil_doing_Activity"),
                     {{"p_Pupil_id", pupil},
                      {"p_Exam_id", activity},
                      {"p_Exam_Date", db::Value::fromDate(day)}});
        return lastId(database, QStringLiteral("Exam_Results"), QStringLiteral("Results_id"));
    };

    // Three candidates an exam, taken from the pupils in order; the exams
    // follow each other in one studio.
    const bool past = examDay < today;
    const char* const grades[] = {"Distinction", "Merit", "Pass", "Merit"};
    // Minutes since midnight, carried on through all exams. Three candidates of 15 minutes start
    // at 10:00, 10:15 and 10:30, and after the break the next exam begins at 11:00.
    int minute = 10 * 60;
    int next = 1;
    // Pupils who already have an exam. It is checked for class members and for fillers alike, so
    // nobody sits two exams on the day.
    std::set<int> entered;
    for (std::size_t a = 0; a < std::size(kActivities); ++a) {
        if (kActivities[a].type != 1)
            continue;
        // The candidates come from the class the exam is for, so their ages
        // fit its grade; other pupils make up three when the class is small.
        std::vector<int> candidates;
        const int course = examCourse(kActivities[a].title);
        for (const auto& [p, c] : school.registers)
            if (c == course && candidates.size() < 3 && !entered.count(p))
                candidates.push_back(p);
        while (candidates.size() < 3) {
            // A filler is the lowest pupil number not yet used. The second test is needed because
            // candidates of this exam enter the set only later. Four exams of three need at least
            // 12 pupils, as nothing here stops the count at the last pupil.
            while (entered.count(next) ||
                   std::find(candidates.begin(), candidates.end(), next) != candidates.end())
                ++next;
            candidates.push_back(next);
        }
        for (int order = 1; order <= 3; ++order) {
            const int pupil = candidates[std::size_t(order - 1)];
            entered.insert(pupil);
            const int result = enter(pupil, int(a + 1), examDay);
            const QString time = QStringLiteral("%1:%2")
                                     .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                     .arg(minute % 60, 2, 10, QLatin1Char('0'));
            if (past) {
                // Marks run from 62 to 91 and depend only on the pupil's number: pupil 3 gets 62 +
                // 21 = 83, a Merit, and pupil 12 gets 62 + 24 = 86, a Distinction.
                const int mark = 62 + (pupil * 7) % 30;
                updateResult(database, QStringLiteral("Qry_Update_Exam_Results"), result,
                             {{"par_date", db::Value::fromDate(examDay)},
                              {"par_time", time},
                              {"par_Order", db::Value::fromInteger(std::int16_t(order))},
                              {"par_Mark", db::Value::fromInteger(std::int16_t(mark))},
                              {"par_Grade", QString::fromLatin1(grades[mark >= 85   ? 0
                                                                       : mark >= 75 ? 1
                                                                                    : 2])}});
            } else {
                // For an exam still to come only the time and order are written; mark and grade
                // are left alone.
                updateResult(database, QStringLiteral("Qry_Update_Exam_Results_Time"), result,
                             {{"par_time", time},
                              {"par_Order", db::Value::fromInteger(std::int16_t(order))}});
            }
            minute += kActivities[a].minutes;
        }
        minute += 15; // a break between exams
    }

    // The show: everybody on the first two courses' registers.
    int show = 0;
    for (std::size_t a = 0; a < std::size(kActivities); ++a)
        if (kActivities[a].type == 2)
            show = int(a + 1);
    // The ages of these two courses, 3 to 5 and 6 to 8, do not meet, so after
    // fitPupilsToTheirClasses no pupil is on both and entered twice.
    for (const auto& [p, c] : school.registers)
        if (c <= 2)
            enter(p, show, showDay);
    return examDay;
}

// The term's invoices, one a family with courses, as a term run makes them;
// then money received: most paid in full, some in part, one part-paid
// invoice written off, the rest not yet paid.
void addInvoices(db::Database& database, const datastore::sample::SampleSchool& school,
                 const datastore::sample::SampleTerm& term, int termId, const QDate& today,
                 DemoFacts& facts) {
    // The number of lessons in the term for each day of the week, looked up below by the day of
    // the course.
    std::map<int, int> lessonsOnDay;
    for (const auto& l : term.lessons)
        lessonsOnDay[l.day] = l.count;

    std::map<int, std::vector<std::pair<int, int>>> byFamily; // family -> (pupil, course)
    // Only registered pupils are gathered, so a family without courses gets no invoice. The map
    // also puts the invoices in order of family number, which settles who pays in full, in part or
    // not at all.
    for (const auto& reg : school.registers)
        byFamily[school.pupils[reg.first - 1].family].push_back(reg);

    const QDate raised = term.start.addDays(-7);
    const QString reason = QStringLiteral("Invoice for ") + term.name;
    int index = 0;
    for (const auto& [family, lines] : byFamily) {
        executeQuery(database, QStringLiteral("Qry_Insert_Invoice"),
                     {{"par_Invoice_Family_Id", family},
                      {"par_Invoice_Term_id", termId},
                      {"par_Invoice_Activity_Date", db::Value()},
                      {"par_Invoice_Date", db::Value::fromDateTime(QDateTime(raised, QTime(9, 0)))},
                      {"par_Invoice_Reason", reason},
                      {"par_Invoice_Generated", db::Value::fromByte(0)},
                      {"par_Invoice_Notes", db::Value()}});
        // The id is fetched before any line is written, since the lines and receipts refer to it.
        const int invoice =
            lastId(database, QStringLiteral("Invoices"), QStringLiteral("Invoice_id"));
        db::Currency owed;
        for (const auto& [pupil, course] : lines) {
            const auto& c = school.courses[course - 1];
            const auto found = lessonsOnDay.find(c.day);
            const int lessons = found == lessonsOnDay.end() ? 0 : found->second;
            // The fee is the price of a lesson times the lessons held on that day: 7.50 over 14
            // lessons is 105.00. A day without lessons gives a line of 0.
            const db::Currency amount = db::Currency::fromDouble(c.price * lessons);
            owed = owed + amount;
            executeQuery(database, QStringLiteral("Qry_Insert_Invoice_Line"),
                         {{"par_Invoice_id", invoice},
                          {"par_Pupil_id", pupil},
                          {"par_Course_id", course},
                          {"par_Activity_id", db::Value()},
                          {"par_Type", db::Value::fromByte(3)},
                          {"par_Amount", amount},
                          {"par_Description",
                           school.pupils[pupil - 1].firstName + QStringLiteral("'s ") + c.title}});
        }
        ++facts.invoices;

        // The payment is dated so many days after the start of term, but never later than today,
        // so early in the term several receipts can share today's date.
        const auto receive = [&](db::Currency amount, int day) {
            executeQuery(database, QStringLiteral("Qry_Insert_Receipt"),
                         {{"p_invoice_id", invoice},
                          {"p_Amount", amount},
                          {"p_Method", QString::fromLatin1(kMethods[index % 4])},
                          {"p_date", db::Value::fromDate(std::min(today, term.start.addDays(day)))},
                          {"p_notes", db::Value()}});
        };
        // The pattern repeats every four invoices: two paid in full, one in part, one unpaid. The
        // index also moves each payment date on by a day.
        switch (index % 4) {
        case 0:
        case 1:
            receive(owed, 2 + index);
            ++facts.paidInFull;
            break;
        case 2: {
            // Half now, rounded down to whole pounds.
            const db::Currency half{owed.units / 2 / db::Currency::Scale * db::Currency::Scale};
            // An invoice of 105.00 halves to 52.50 and is received as 52.00.
            receive(half, 5 + index);
            ++facts.partPaid;
            // Only the first part-paid invoice is written off; 0 means none has been so far. It
            // still counts among the part-paid ones.
            if (facts.writtenOffInvoice == 0) {
                // The line's amount is negative: 52.00 received less 105.00 owed gives -53.00,
                // which brings the invoice's total down to what was paid.
                executeQuery(database, QStringLiteral("Qry_Insert_Invoice_Line"),
                             {{"par_Invoice_id", invoice},
                              {"par_Pupil_id", db::Value()},
                              {"par_Course_id", db::Value()},
                              {"par_Activity_id", db::Value()},
                              {"par_Type", db::Value::fromByte(9)},
                              {"par_Amount", db::Currency{half.units - owed.units}},
                              {"par_Description", QStringLiteral("Amount written off")}});
                facts.writtenOffInvoice = invoice;
            }
            break;
        }
        default:
            break; // not paid yet
        }
        ++index;
    }
}

} // namespace

DemoFacts fillDemoSchool(db::Database& database, const QDate& today) {
    const datastore::sample::SampleSchool school = demoSchool(today);
    // The last term that has started is the current one, even in the holidays after it. In August
    // none has started, and the first, the coming autumn term, is used.
    std::size_t current = 0;
    for (std::size_t i = 0; i < school.terms.size(); ++i)
        if (school.terms[i].start <= today)
            current = i;

    DemoFacts facts;
    facts.currentTerm = school.terms[current].name;
    db::Workspace& workspace = database.workspace();
    {
        // The commit comes after all the steps, so an exception in any of them leaves the block
        // without reaching it.
        db::Transaction trans(workspace);
        // The generator writes the one Standard_Values row itself.
        database.execute(QStringLiteral("DELETE FROM Standard_Values"), kFailOnError);
        // The load must come first, because the steps below update its rows or refer to them by
        // number.
        datastore::sample::loadSampleSchool(database, school);
        writeCourseTimes(database, school);
        setStandardValues(database);
        addMeasurements(database, school, school.terms[current].start.addDays(3));
        facts.examDay = addActivities(database, school, school.terms[current], today);
        // The term's id is taken as its place in the list plus one, which relies on the terms
        // being numbered from 1 in that order.
        addInvoices(database, school, school.terms[current], int(current + 1), today, facts);
        trans.commit();
    }
    return facts;
}

// On failure this returns false and gives the reason in error, which may be null when the caller
// does not want it. An existing file is refused and left as it is.
bool makeDemoDatabase(const QString& Name, const QDate& today, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString file = QFileInfo(Name).absoluteFilePath();
    if (QFileInfo::exists(file))
        return fail(QStringLiteral("%1 is there already").arg(file));
    // Built under its own name, so that a run stopped half-way never leaves
    // a half-filled demo where the program looks for it.
    QString building = file + QStringLiteral(".building.mdb");
    // Clears what an earlier run that was stopped may have left under the temporary name.
    QFile::remove(building);
    if (!DB_Create_Database(building, true))
        return fail(QStringLiteral("the database %1 could not be made").arg(building));
    bool filled = false;
    QString why;
    if (DB_Open_File(building)) {
        // Exceptions are caught here so that the database is still closed and the unfinished file
        // removed; their text becomes the reason given to the caller.
        try {
            fillDemoSchool(*DB_Database, today);
            filled = true;
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
        }
    } else {
        why = QStringLiteral("the new database could not be opened");
    }
    // Closing comes before renaming or removing, as Windows can refuse both while a file is open.
    DB_Close_All();
    // The rename is tried only after a complete filling. QFile::rename does not overwrite, so a
    // file that has appeared under the final name in the meantime makes it fail. In that case
    // there is no reason stored yet, and the general message is used.
    if (!filled || !QFile::rename(building, file)) {
        QFile::remove(building);
        return fail(why.isEmpty() ? QStringLiteral("%1 could not be written").arg(file) : why);
    }
    return true;
}

} // namespace demo
