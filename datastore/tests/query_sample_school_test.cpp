// The sample school generator that benchmarks load.
#include "datastore/tests/query_test_support.h"

#include "datastore/Sample_School.h"
#include "platform/db/engine_internal.h"

#include <sqlite3.h>

#include <set>

namespace query_test {
namespace {

using namespace datastore::sample;
using namespace datastore::testing;

TEST(QuerySampleSchool, DefaultSizeAndUniqueKeys) {
    const SampleSchool school = generateSampleSchool();
    EXPECT_EQ(school.families.size(), 2000u);
    EXPECT_EQ(school.pupils.size(), 3000u);
    EXPECT_EQ(school.courses.size(), 60u);
    EXPECT_EQ(school.registers.size(), 15000u);
    EXPECT_EQ(school.terms.size(), 3u);
    EXPECT_EQ(school.activities.size(), 20u);
    std::set<std::pair<int, QString>> pupilKeys;
    for (const SamplePupil& p : school.pupils)
        pupilKeys.insert({p.family, p.firstName.toLower()});
    EXPECT_EQ(pupilKeys.size(), school.pupils.size());
    const std::set<std::pair<int, int>> registers(school.registers.begin(), school.registers.end());
    EXPECT_EQ(registers.size(), school.registers.size());
    // The same seed gives the same school.
    EXPECT_EQ(generateSampleSchool().pupils.back().firstName, school.pupils.back().firstName);
}

TEST(QuerySampleSchool, LessonsLeaveOutHolidays) {
    // Monday 2 Sep to Friday 8 Nov 2024 has ten Mondays; one is a holiday.
    const auto lessons = countLessons(QDate(2024, 9, 2), QDate(2024, 11, 8), {QDate(2024, 10, 28)});
    ASSERT_EQ(lessons.size(), 7u);
    EXPECT_EQ(lessons[1].day, 2);
    EXPECT_EQ(lessons[1].count, 9);
    EXPECT_EQ(lessons[1].first, QDate(2024, 9, 2));
    EXPECT_EQ(lessons[1].last, QDate(2024, 11, 4));
    EXPECT_EQ(lessons[1].holidays, "28/10/2024");
    EXPECT_EQ(lessons[5].count, 10); // Friday
}

TEST(QuerySampleSchool, LoadsThroughTheInsertQueries) {
    QTemporaryDir dir;
    db::Workspace workspace;
    db::Database& database = createSchoolDatabase(workspace, dir.filePath("sample.mdb"));
    SampleSchoolSize size;
    size.families = 40;
    size.pupils = 70;
    size.courses = 12;
    size.registers = 150;
    const SampleSchool school = generateSampleSchool(size);
    loadSampleSchool(database, school);
    const auto count = [&](const char* table) {
        return selectSql(database, QStringLiteral("SELECT count(*) AS count FROM ") + table)
            .rows.at(0)
            .at(0)
            .toLong();
    };
    EXPECT_EQ(count("Families"), 40);
    EXPECT_EQ(count("Pupils"), 70);
    EXPECT_EQ(count("Courses"), 12);
    EXPECT_EQ(count("Register_Courses"), 150);
    EXPECT_EQ(count("Term_Dates"), 3);
    EXPECT_EQ(count("Exams"), 20);
    // Pupils are numbered in the order of the generated list.
    const QueryResult names = selectQuery(
        database, "Qry_Select_Pupil_In_Family",
        {{"P_Family_id", school.pupils[9].family}, {"P_FirstName", school.pupils[9].firstName}});
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.rows[0][0].toLong(), 10);
    EXPECT_THROW(loadSampleSchool(database, school), std::logic_error);
    workspace.close();
}

// How SQLite plans a stored query as the program runs it: the details of
// EXPLAIN QUERY PLAN on the engine's own connection, in order.
QStringList planOf(db::Database& database, const char* name) {
    const QString sql =
        database.impl()->translation(database.queryDef(QString::fromLatin1(name)).sql())->tr.sql;
    sqlite3_stmt* s = nullptr;
    const QByteArray explain = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(database.impl()->conn, explain.constData(), -1, &s, nullptr),
              SQLITE_OK);
    QStringList lines;
    while (sqlite3_step(s) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
    return lines;
}

TEST(QuerySampleSchool, ListsAreReadAlongTheFamilyIndexOnceLoaded) {
    QTemporaryDir dir;
    db::Workspace workspace;
    db::Database& database = createSchoolDatabase(workspace, dir.filePath("sample.mdb"));
    SampleSchoolSize size;
    size.families = 300;
    size.pupils = 450;
    size.courses = 12;
    size.registers = 600;
    loadSampleSchool(database, generateSampleSchool(size));
    // Families by name, pupils by family: only the families of one name
    // are sorted among themselves, never the whole list.
    for (const char* name :
         {"Qry_Select_Pupil_Details", "Qry_Select_Pupils", "Qry_Select_Family_Details"}) {
        SCOPED_TRACE(name);
        const QStringList plan = planOf(database, name);
        ASSERT_FALSE(plan.isEmpty());
        EXPECT_TRUE(plan.first().startsWith(QLatin1String("SCAN ")) &&
                    plan.first().endsWith(QLatin1String("INDEX Families.Family_Uniq")))
            << plan.join(" | ").toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY")))
            << plan.join(" | ").toStdString();
    }
    // Without the statistics the pupil list is sorted whole (read-only, so
    // that the close does not write them again).
    workspace.close();
    sqlite3* raw = nullptr;
    sqlite3_open(dir.filePath("sample.mdb").toUtf8().constData(), &raw);
    EXPECT_EQ(sqlite3_exec(raw, "DROP TABLE sqlite_stat1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    db::Database& unplanned = workspace.openDatabase(dir.filePath("sample.mdb"), true);
    EXPECT_TRUE(planOf(unplanned, "Qry_Select_Pupil_Details")
                    .contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY")));
    workspace.close();
}

} // namespace
} // namespace query_test
