// The sample school generator that benchmarks load.
#include "datastore/tests/query_test_support.h"

#include "datastore/Sample_School.h"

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

} // namespace
} // namespace query_test
