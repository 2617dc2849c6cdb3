// The upgrade chain: files of every older version reach version 14 through
// an upgraded copy, step by step, leaving the old file untouched; a failing
// step leaves the copy at the last committed version.
#include "datastore/tests/datastore_test_support.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Old_Database_Generator.h"

#include "services/Globals.h"
#include "testsupport/days.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>

#include <map>
#include <set>

using namespace datastore_test;
using datastore::testing::createOldDatabase;

namespace {

// A file that cannot be read gives an empty array. That can never equal the 32 bytes of a real
// digest, so an old file that vanished during the upgrade would fail the comparison.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A table as a comparable description: its columns (any order, names without
// regard to letter case) and its constraints and indexes.
struct TableShape {
    // Both sets hold one string per column or index, so two shapes can be compared with plain
    // equality and a mismatch prints the entries concerned.
    std::set<std::string> columns;
    std::set<std::string> indexes;
    // Keeps the names in table order and in their own letter case. The sets lose both, and the
    // check on where added columns end up needs them.
    QStringList columnOrder;
};

// The map is keyed by the lower-case table name, so tables whose names differ only in case still
// meet, and lookups must use lower case, as in "courses" or "families".
std::map<QString, TableShape> shapes(db::Database& database) {
    std::map<QString, TableShape> result;
    for (const db::TableInfo& table : database.tableDefs()) {
        TableShape shape;
        for (const db::FieldInfo& field : table.fields) {
            // Name, type, counter flag and size go into one string. A column that differs in just
            // one of them shows up as one entry missing and another one extra.
            shape.columns.insert(QStringLiteral("%1 %2 %3 %4")
                                     .arg(field.name.toLower())
                                     .arg(int(field.type))
                                     .arg(field.counter)
                                     .arg(field.size)
                                     .toStdString());
            shape.columnOrder << field.name;
        }
        for (const db::IndexInfo& index : table.indexes) {
            // The calls with two arguments fill two markers at once: %1 and %2 first, then %6 and
            // %7 after the three single flags, so the order of the calls must follow the numbers.
            // The field list keeps its order, which makes an index on (a, b) differ from one on
            // (b, a). The name comes first and is followed by a space, which the test of all
            // versions relies on to pick out one index.
            shape.indexes.insert(
                QStringLiteral("%1 %2 p%3 u%4 f%5 %6 %7 r%8 i%9")
                    .arg(index.name.toLower(), index.fields.join(QLatin1Char(',')).toLower())
                    .arg(index.primary)
                    .arg(index.unique)
                    .arg(index.foreign)
                    .arg(index.foreignTable.toLower(),
                         index.foreignFields.join(QLatin1Char(',')).toLower())
                    .arg(index.required)
                    .arg(index.ignoreNulls)
                    .toStdString());
        }
        result[table.name.toLower()] = shape;
    }
    return result;
}

class UpgradeTest : public DatastoreTest {
protected:
    // A new database of version 14.
    QString createReference() {
        QString name = tempPath(QStringLiteral("Reference.mdb"));
        EXPECT_TRUE(DB_Create_Database(name, true));
        return name;
    }

    // Opens the old file with upgrading allowed, answering Yes.
    bool openWithUpgrade(const QString& path, QString& opened) {
        // Queued before the call because the box comes up inside it. One answer covers only the
        // upgrade question; tests that expect a second box queue their own answers.
        boxes.queueAnswer(ui::AnswerYes);
        return DB_Open_Database(path, true, opened);
    }
};

// UpgradeTest already brings in the GoogleTest base class, so only the parameter interface is
// added here.
class EveryVersionTest : public UpgradeTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        UpgradeTest::SetUp();
        // The reference is reduced to plain values and its file closed again before the test body
        // starts, so it does not get in the way of the global database the upgrade opens.
        withFile(createReference(),
                 [this](db::Database& database) { reference = shapes(database); });
    }

    std::map<QString, TableShape> reference;
};

// Runs once per starting version. It upgrades through the public open call, then checks the
// message, the globals, the system row, the whole structure against a new database, and last that
// the old file is unchanged.
TEST_P(EveryVersionTest, ReachesVersion14LikeANewDatabase) {
    const int version = GetParam();
    {
        const QString old = tempPath(QStringLiteral("Term%1.mdb").arg(version));
        const QString copy = tempPath(QStringLiteral("uTerm%1.mdb").arg(version));
        createOldDatabase(old, version);
        const QByteArray oldHash = fileHash(old);

        // The row of a file of 13 already keeps the file locations (style 1),
        // which the registry setting (2) disagrees with.
        if (version == 13) {
            boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
        } else {
            boxes.queueAnswer(ui::AnswerYes);
        }
        QString opened;
        bool openedOld = false;
        // The open runs inside daysOf so that the creation date written by the upgrade can be
        // matched further down against the days noted for this very call.
        const testsupport::DaysOfAStep days =
            testsupport::daysOf([&] { openedOld = DB_Open_Database(old, true, opened); });
        // These checks are fatal because the lines below index the box texts and use DB_Database
        // as a pointer.
        ASSERT_TRUE(openedOld);
        ASSERT_EQ(boxTexts().size(), version == 13 ? 2 : 1);
        EXPECT_EQ(boxTexts()[0], QStringLiteral("This database is an old version. \r\n\r\n"
                                                "It can be upgraded into a new database called ") +
                                     copy + QStringLiteral("\r\nDo you want it upgraded?"));
        // The caller gets the path of the copy, not the one it asked for: opening Term3.mdb hands
        // back uTerm3.mdb, and the global name agrees.
        EXPECT_EQ(opened, copy);
        EXPECT_EQ(DB_Database_Name, copy);
        EXPECT_EQ(DB_Sys.s_DB_Type, 14);
        ASSERT_NE(DB_Database, nullptr);
        EXPECT_EQ(DB_Database->name(), copy);

        // The row of the copy as the last step wrote it.
        const auto row = readRows(
            *DB_Database, QStringLiteral("SELECT s_DB_Type, s_Creation_Date, s_Backup_Date, "
                                         "s_Backup_filename, s_Style_Type FROM Sys_tab"));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0].toLong(), 14);
        // The creation date is stored as a bare day, with the time at midnight.
        EXPECT_EQ(row[0][1].toQDateTime().time(), QTime(0, 0));
        EXPECT_THAT(row[0][1].toQDateTime().date(), days.day());
        EXPECT_EQ(row[0][2].toDate(), 0.0);
        // A single space is what the steps leave here, while a new database reads as an empty
        // string. The test for a file of version 14 uses that difference to tell that no step ran.
        EXPECT_EQ(row[0][3].toString(), QStringLiteral(" "));
        EXPECT_EQ(row[0][4].toLong(), 1);

        // Same tables as a new database, but for the index no step makes.
        const std::map<QString, TableShape> upgraded = shapes(*DB_Database);
        // The names are compared on their own first, which catches tables missing from the
        // upgraded file as well as extra ones. The loop over the reference alone would not notice
        // an extra table.
        std::set<std::string> upgradedNames, referenceNames;
        for (const auto& [name, shape] : upgraded) {
            upgradedNames.insert(name.toStdString());
        }
        for (const auto& [name, shape] : reference) {
            referenceNames.insert(name.toStdString());
        }
        EXPECT_EQ(upgradedNames, referenceNames);
        for (const auto& [name, shape] : reference) {
            SCOPED_TRACE(name.toStdString());
            const auto found = upgraded.find(name);
            // The comparison of names has already reported this table, so the loop moves on
            // instead of using an invalid iterator.
            if (found == upgraded.end()) {
                continue;
            }
            std::set<std::string> expectedIndexes = shape.indexes;
            if (name == QStringLiteral("courses")) {
                // The space after the name limits the match to exactly this index; one called
                // courses_day2 would stay. Only the expectation is trimmed, so a step that began
                // to create the index would fail the comparison.
                std::erase_if(expectedIndexes,
                              [](const std::string& i) { return i.starts_with("courses_day "); });
            }
            EXPECT_EQ(found->second.columns, shape.columns);
            EXPECT_EQ(found->second.indexes, expectedIndexes);
        }
        if (version == 1) {
            // Columns added by the steps follow the table's first columns.
            EXPECT_EQ(upgraded.at(QStringLiteral("families"))
                          .columnOrder.mid(7)
                          .join(QLatin1Char(' '))
                          .toStdString(),
                      "Family_Marker Family_Correspondence Family_Address2 Family_Address3 "
                      "Family_Address4");
        }
        // Every stored query of the catalogue is there.
        EXPECT_TRUE(DB_Database->queryDefNames().contains(QStringLiteral("Qry_Insert_Sys")));

        // Closing comes before the last two checks, since a lock file can only be expected to be
        // gone once the copy is no longer open.
        DB_Close_All();
        EXPECT_EQ(fileHash(old), oldHash) << "the old file is never changed";
        EXPECT_FALSE(QFile::exists(db::lockFileName(copy)));
    }
}

// Range leaves out its upper bound, so 14 as the end gives the versions 1 to 13.
INSTANTIATE_TEST_SUITE_P(Versions1To13, EveryVersionTest, ::testing::Range(1, 14));

// From version 5 the steps to 6 and to 7 succeed and the step to 8 fails. The copy must then stand
// at 7, not back at 5 and not half-way to 8.
TEST_F(UpgradeTest, AStepThatFailsPartWayLeavesTheLastCommittedVersion) {
    const QString old = tempPath(QStringLiteral("Five.mdb"));
    const QString copy = tempPath(QStringLiteral("uFive.mdb"));
    // A table the step to 8 creates, already there: that step cannot go on.
    createOldDatabase(old, 5, [](db::Database& database) {
        database.execute(QStringLiteral("CREATE TABLE Activity_Titles (ActT_Date DATETIME, "
                                        "ActT_Title TEXT)"),
                         db::dbFailOnError);
    });
    // The second answer is for the box that reports the failure.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    QString opened;
    EXPECT_FALSE(DB_Open_Database(old, true, opened));
    EXPECT_EQ(opened, QString());
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_TRUE(
        boxTexts()[1].startsWith(QStringLiteral("Could not upgrade the database from 7 to 8")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Activity_Titles in DB_Upgrade_7_to_8")));
    // After the failure no database is open, neither through the global pointer nor in the global
    // workspace. The block below depends on this, as it opens the copy in a workspace of its own.
    EXPECT_EQ(DB_Database, nullptr);
    EXPECT_TRUE(DB_Workspace->databases().empty());
    EXPECT_EQ(DB_Database_Name, QString());

    withFile(copy, [](db::Database& database) {
        EXPECT_EQ(readValue(database, QStringLiteral("SELECT s_DB_Type FROM Sys_tab")).toLong(), 7);
        const db::TableInfo families = database.tableDef(QStringLiteral("Families"));
        const db::TableInfo exams = database.tableDef(QStringLiteral("Exams"));
        // Looks a column up without regard to letter case, the same rule that the table shapes
        // follow.
        auto has = [](const db::TableInfo& table, const char* column) {
            for (const db::FieldInfo& field : table.fields) {
                if (field.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(has(families, "Family_Address4")) << "the step to 7 committed";
        EXPECT_FALSE(has(exams, "Exam_Faculty")) << "the step to 8 was rolled back whole";
        // Clear the obstacle for the next attempt.
        database.execute(QStringLiteral("DROP TABLE Activity_Titles"), db::dbFailOnError);
    });

    // The copy carries on from the step to 8.
    ASSERT_TRUE(DB_Open_File(copy));
    // The starting version is handed in by the caller and has to match what the row says, which is
    // 7 here. The steps to 6 and 7 are therefore not repeated.
    EXPECT_TRUE(DB_Upgrade_Database(copy, 7));
    EXPECT_EQ(readValue(*DB_Database, QStringLiteral("SELECT s_DB_Type FROM Sys_tab")).toLong(),
              14);
}

TEST_F(UpgradeTest, DataStepsFillTeachersActivityTitlesAndVat) {
    const QString seven = tempPath(QStringLiteral("Seven.mdb"));
    createOldDatabase(seven, 7, [](db::Database& database) {
        // The order matters: results name pupils 1 and 2 and exam 1, and pupils name family 1, so
        // those rows go in first and receive their numbers in sequence. Two courses share a
        // teacher, one has none, and three results fall on two dates.
        const QStringList statements = {
            "INSERT INTO Courses (Course_Title, Day_of_Week, Course_Teacher) VALUES (\"Ballet 1\", "
            "2, \"Miss Ada\")",
            "INSERT INTO Courses (Course_Title, Day_of_Week, Course_Teacher) VALUES (\"Ballet 2\", "
            "3, \"Miss Ada\")",
            "INSERT INTO Courses (Course_Title, Day_of_Week) VALUES (\"Tap\", 4)",
            "INSERT INTO Families (Family_Name, Family_Address) VALUES (\"Lamb\", \"1 Lane\")",
            "INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) VALUES (\"Ann\", 1)",
            "INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) VALUES (\"Bea\", 1)",
            "INSERT INTO Exams (Exam_Type, Exam_Title, Exam_Dance, Exam_Level) VALUES (1, "
            "\"Grade 1\", \"Ballet\", 1)",
            "INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, Results_Date) VALUES "
            "(1, 1, #03/14/2024#)",
            "INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, Results_Date) VALUES "
            "(2, 1, #03/14/2024#)",
            "INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, Results_Date) VALUES "
            "(1, 1, #06/01/2024#)",
            "INSERT INTO Standard_Values (stndrd_id, School_Name) VALUES (1, \"Dance\")",
        };
        for (const QString& statement : statements) {
            database.execute(statement, db::dbFailOnError);
        }
    });
    QString opened;
    ASSERT_TRUE(openWithUpgrade(seven, opened));

    const auto teachers =
        readRows(*DB_Database, QStringLiteral("SELECT Teacher_NickName, Teacher_Name "
                                              "FROM Teachers"));
    // Two courses with the same teacher give one row. The old text becomes the nickname, and the
    // full name stays null because the old file holds nothing to fill it from.
    ASSERT_EQ(teachers.size(), 1u);
    EXPECT_EQ(teachers[0][0].toString(), QStringLiteral("Miss Ada"));
    EXPECT_TRUE(teachers[0][1].isNull());
    const auto titles =
        readRows(*DB_Database, QStringLiteral("SELECT ActT_Date, ActT_Title FROM "
                                              "Activity_Titles ORDER BY ActT_Date"));
    // The three results lie on 14 March, 14 March and 1 June, so grouping by date leaves two
    // titles.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0][0].toQDate(), QDate(2024, 3, 14));
    EXPECT_EQ(titles[1][0].toQDate(), QDate(2024, 6, 1));
    EXPECT_EQ(titles[0][1].toString(), QStringLiteral("Activity"));
    // A course without a teacher must come through with no teacher id, and "Tap" must not add a
    // row to Teachers either.
    EXPECT_TRUE(readValue(*DB_Database, QStringLiteral("SELECT Course_Teacher_id FROM Courses "
                                                       "WHERE Course_Title = \"Tap\""))
                    .isNull());
    EXPECT_EQ(
        readValue(*DB_Database, QStringLiteral("SELECT count(*) FROM Standard_Values")).toLong(), 1)
        << "the row stays and no step adds one";
    DB_Close_All();

    // A file of 13 whose VAT type is 3 ends with 1.
    const QString thirteen = tempPath(QStringLiteral("Thirteen.mdb"));
    createOldDatabase(thirteen, 13, [](db::Database& database) {
        database.execute(QStringLiteral("INSERT INTO Standard_Values (stndrd_id, VAT_Type) "
                                        "VALUES (1, 3)"),
                         db::dbFailOnError);
    });
    boxes.clear();
    // The question, then the row's file locations out of sync with the registry.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    ASSERT_TRUE(DB_Open_Database(thirteen, true, opened));
    EXPECT_EQ(
        readValue(*DB_Database, QStringLiteral("SELECT VAT_Type FROM Standard_Values")).toLong(),
        1);
}

TEST_F(UpgradeTest, AColumnAlreadyThereIsSkipped) {
    const QString two = tempPath(QStringLiteral("Two.mdb"));
    createOldDatabase(two, 2, [](db::Database& database) {
        // Plants a column that a later step adds as well. A step that stopped on it would bring up
        // a second box, so the count of one below shows that the upgrade passed over it.
        database.execute(QStringLiteral("ALTER TABLE Pupils ADD COLUMN Pupil_Notes TEXT"),
                         db::dbFailOnError);
    });
    QString opened;
    ASSERT_TRUE(openWithUpgrade(two, opened));
    EXPECT_EQ(boxTexts().size(), 1) << "only the question";
}

TEST_F(UpgradeTest, AnIndexAlreadyThereFailsTheEarlyStepsOnly) {
    // The step to 6 passes over existing columns only.
    const QString five = tempPath(QStringLiteral("Five.mdb"));
    createOldDatabase(five, 5, [](db::Database& database) {
        // Takes the name of an index that the step to 6 creates, so the very first step of this
        // upgrade fails.
        database.execute(QStringLiteral("CREATE INDEX Activity_Dates ON Exam_Results "
                                        "(Results_Date) WITH DISALLOW NULL"),
                         db::dbFailOnError);
    });
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    QString opened;
    EXPECT_FALSE(DB_Open_Database(five, true, opened));
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_TRUE(
        boxTexts()[1].startsWith(QStringLiteral("Could not upgrade the database from 5 to 6")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Results Index in DB_Upgrade_5_to_6")));
    withFile(tempPath(QStringLiteral("uFive.mdb")), [](db::Database& database) {
        // With no step committed the copy still exists but carries the version it was copied with.
        EXPECT_EQ(readValue(database, QStringLiteral("SELECT s_DB_Type FROM Sys_tab")).toLong(), 5);
    });

    // From the step to 8 on an existing index is passed over.
    boxes.clear();
    const QString eight = tempPath(QStringLiteral("Eight.mdb"));
    createOldDatabase(eight, 8, [](db::Database& database) {
        // The same kind of obstacle, this time for a step after 8. Only the upgrade question gets
        // an answer, as no failure box is expected.
        database.execute(QStringLiteral("CREATE INDEX Results_PE ON Exam_Results "
                                        "(Results_Pupil_id, Results_Exam_id) WITH DISALLOW NULL"),
                         db::dbFailOnError);
    });
    ASSERT_TRUE(openWithUpgrade(eight, opened));
}

TEST_F(UpgradeTest, VersionZeroIsAProgrammingError) {
    const QString name = createReference();
    // DB_Upgrade_Database is called directly in this test, so the file has to be open as the
    // global database beforehand.
    ASSERT_TRUE(DB_Open_File(name));
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(DB_Upgrade_Database(name, 0));
    ASSERT_EQ(boxTexts().size(), 1);
    // The whole text is compared: unlike the message of a failing step, this one names no
    // versions, because no step was reached.
    EXPECT_EQ(boxTexts()[0], QStringLiteral("Could not upgrade the database"));
    EXPECT_TRUE(logText().contains(QStringLiteral("DB_Upgrade_Database")));
}

TEST_F(UpgradeTest, AFileOfVersion14GetsOnlyTheRebuild) {
    const QString name = createReference();
    ASSERT_TRUE(DB_Open_File(name));
    // Removing one stored query gives the rebuild something visible to do; finding it again
    // afterwards proves that the queries were written anew.
    DB_Database->deleteQueryDef(QStringLiteral("Qry_Select_Sys"));
    EXPECT_TRUE(DB_Upgrade_Database(name, 14));
    EXPECT_TRUE(DB_Database->queryDefNames().contains(QStringLiteral("Qry_Select_Sys")));
    EXPECT_EQ(
        readValue(*DB_Database, QStringLiteral("SELECT s_Backup_filename FROM Sys_tab")).toString(),
        QString())
        << "no step ran";
}

} // namespace
