// Three programs save the measurements of the same pupils hundreds of times
// at once, as three users of the pupil screen's Sizes tab would: no change
// reported saved is lost (a change to the waist never puts back a height
// another user stored), and every change that lost the race was told so
// with 3197. One pupil has her measurements stored already, the others get
// their first row in the race.
#include "datastore/testing/Fixture_School.h"
#include "platform/db/engine.h"
#include "testsupport/raceprograms.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using School = datastore::testing::FixtureSchool;

TEST(PupilSizesRace, ConcurrentSavesAreNeitherLostNorReportedSavedWhenTheyLost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("school.mdb"));
    const QList<int> pupils = {School::alice, School::bella, School::bob};
    const QStringList columns = {QStringLiteral("Pupil_Height"), QStringLiteral("Pupil_Waist")};
    const auto stored = [&columns](db::Database& database, int pupil) {
        std::map<QString, db::Value> values;
        auto rs =
            database.openRecordset(QStringLiteral("SELECT %1 FROM Pupil_Sizes WHERE Pupil_Id = %2")
                                       .arg(columns.join(QStringLiteral(", ")))
                                       .arg(pupil),
                                   db::RecordsetType::Snapshot);
        for (const QString& column : columns)
            values[column] = rs->eof() ? db::Value() : rs->field(column);
        return values;
    };
    std::map<int, std::map<QString, db::Value>> before;
    {
        db::Workspace workspace;
        db::Database& database = datastore::testing::createSchoolDatabase(workspace, path);
        datastore::testing::loadFixtureSchool(database);
        for (int pupil : pupils)
            before[pupil] = stored(database, pupil);
        workspace.close();
    }
    ASSERT_FALSE(before[School::alice][QStringLiteral("Pupil_Height")].isNull());
    ASSERT_TRUE(before[School::bella][QStringLiteral("Pupil_Height")].isNull());
    QStringList ids;
    for (int pupil : pupils)
        ids << QString::number(pupil);

    constexpr int Programs = 3;
    constexpr int Changes = 1000;
    QList<QStringList> arguments;
    for (int i = 0; i < Programs; ++i)
        arguments.append(
            {path, QString::number(4000 + i), QString::number(Changes), ids.join(u',')});
    const auto told = testsupport::runRacingPrograms(
        QStringLiteral(BREVALTO_PUPIL_SIZES_RACE_HELPER), arguments, 300000);
    ASSERT_FALSE(HasFailure());
    testsupport::expectEveryChangeSavedOrTold(told, Programs * Changes);
    std::map<std::pair<int, QString>, int> saved;
    for (const auto& [key, n] : testsupport::countsUnder(told, QStringLiteral("saved")))
        saved[{key.section(u' ', 0, 0).toInt(), key.section(u' ', 1)}] += n;

    db::Workspace workspace;
    db::Database& database = workspace.openDatabase(path);
    for (int pupil : pupils) {
        const auto now = stored(database, pupil);
        for (const QString& column : columns) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(pupil).arg(column).toStdString());
            // Each saved change added exactly 1 to what it was shown.
            const db::Value was = before[pupil][column];
            const int n = saved[{pupil, column}];
            if (n == 0 && was.isNull()) {
                EXPECT_TRUE(now.at(column).isNull());
                continue;
            }
            EXPECT_EQ(now.at(column).toDouble(), (was.isNull() ? 0.0 : was.toDouble()) + n);
        }
    }
    workspace.close();
}

} // namespace
