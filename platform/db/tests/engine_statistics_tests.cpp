// The query planner's statistics: written for the tables named after a load,
// renewed when outgrown at a close, in a compacted copy and by a repair,
// never spread to other tables, never written through a read-only open,
// never turning a successful operation into a failure, and never listed
// among the school's tables.
#include "engine_test_support.h"
#include "platform/db/tests/analysed_rows.h"

#include "platform/db/transaction.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>

using dbtest::analysedRows;
using enginetest::EngineTest;
using enginetest::errorOf;
using enginetest::readAll;

namespace {

class EngineStatistics : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Names that sort and compare only through the engine's own
        // collation, which the statistics read their index with.
        db->execute(
            QStringLiteral("CREATE TABLE Families (Family_id COUNTER CONSTRAINT Family_PK PRIMARY "
                           "KEY, Family_Name TEXT, Family_Address TEXT, CONSTRAINT Family_Uniq "
                           "UNIQUE (Family_Name, Family_Address))"),
            db::dbFailOnError);
        db->execute(QStringLiteral("CREATE TABLE Pupils (Pupil_id COUNTER CONSTRAINT Pupils_PK "
                                   "PRIMARY KEY, Pupil_FirstName TEXT, Pupil_Family_Id LONG "
                                   "CONSTRAINT FKeyP REFERENCES Families (Family_id), CONSTRAINT "
                                   "Pupil_Uniq UNIQUE (Pupil_Family_Id, Pupil_FirstName))"),
                    db::dbFailOnError);
        // A table that no one asks statistics for, read through its index.
        db->execute(QStringLiteral("CREATE TABLE Courses (Course_id COUNTER CONSTRAINT "
                                   "Courses_PK PRIMARY KEY, Day_of_Week BYTE)"),
                    db::dbFailOnError);
        db->execute(QStringLiteral("CREATE INDEX Courses_Day ON Courses (Day_of_Week)"),
                    db::dbFailOnError);
        addRows(0, 8);
    }

    void addRows(int from, int to) {
        const QStringList names = {QStringLiteral("Zoë"), QStringLiteral("ZOE"),
                                   QStringLiteral("zoë"), QStringLiteral("Élan"),
                                   QStringLiteral("elan")};
        db::Transaction trans(ws);
        for (int i = from; i < to; ++i) {
            db->execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) "
                                       "VALUES ('%1', '%2 High Street')")
                            .arg(names[i % names.size()])
                            .arg(i),
                        db::dbFailOnError);
            db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) "
                                       "VALUES ('Pupil', %1)")
                            .arg(i + 1),
                        db::dbFailOnError);
            db->execute(
                QStringLiteral("INSERT INTO Courses (Day_of_Week) VALUES (%1)").arg(i % 7 + 1),
                db::dbFailOnError);
        }
        trans.commit();
    }

    bool analyseLists() {
        return db->updateStatistics({QStringLiteral("Families"), QStringLiteral("Pupils")});
    }

    // What the program reads: the pupil list, and look-ups by name, family
    // and day, which consult the statistics of the indexes they use.
    void readTheLists() {
        for (const char* sql :
             {"SELECT * FROM Families F, Pupils P WHERE P.Pupil_Family_Id = F.Family_id ORDER "
              "BY F.Family_Name, P.Pupil_FirstName",
              "SELECT * FROM Families WHERE Family_Name = 'ZOE'",
              "SELECT * FROM Pupils WHERE Pupil_Family_Id = 3",
              "SELECT * FROM Courses WHERE Day_of_Week = 3"}) {
            auto rs = db->openRecordset(QString::fromLatin1(sql), db::RecordsetType::Snapshot);
            EXPECT_FALSE(rs->eof()) << sql;
        }
    }

    void expectNotListed(db::Database& database) {
        for (const db::TableInfo& t : database.tableDefs()) {
            EXPECT_FALSE(t.name.startsWith(QLatin1String("sqlite"), Qt::CaseInsensitive))
                << t.name.toStdString();
        }
        EXPECT_EQ(database.tableDefs().size(), 3u);
        EXPECT_EQ(errorOf([&] { database.tableDef(QStringLiteral("sqlite_stat1")); }),
                  db::err::ItemNotFound);
    }
};

} // namespace

TEST_F(EngineStatistics, AreRenewedForTheTablesNamedAndNoOthers) {
    // Taken at 8 rows; the tables then grow 25-fold and more.
    ASSERT_TRUE(analyseLists());
    ASSERT_EQ(analysedRows(path, "Families"), 8);
    addRows(8, 240);
    db->close();
    const QByteArray grown = readAll(path);
    ASSERT_EQ(analysedRows(path, "Families"), 8);

    const QString copy = file(QStringLiteral("copy.mdb"));
    const struct {
        const char* what;
        std::function<QString()> run; // the file whose statistics count 240 rows
        bool families = true;         // false: only the pupils' were consulted, and renewed
    } cases[] = {
        {"asked for after a load",
         [&] {
             EXPECT_TRUE(analyseLists());
             return path;
         }},
        {"the close of a session whose reads found them outgrown",
         [&] {
             readTheLists();
             db->close();
             return path;
         },
         false},
        {"a compacted copy",
         [&] {
             db->close();
             db::compactDatabase(path, copy);
             EXPECT_EQ(analysedRows(path, "Families"), 8);
             return copy;
         }},
        {"a repair of a sound file",
         [&] {
             db->close();
             EXPECT_FALSE(db::repairDatabase(path).wasDamaged);
             return path;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ws.close();
        QFile::remove(copy);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(grown);
        }
        db = &ws.openDatabase(path);
        const QString analysed = c.run();
        if (c.families) {
            EXPECT_EQ(analysedRows(analysed, "Families"), 240);
        }
        EXPECT_EQ(analysedRows(analysed, "Pupils"), 240);
        // Read through its index, but never named: left without.
        EXPECT_EQ(analysedRows(analysed, "Courses"), -1);
        ws.close();
        // The statistics are SQLite's own business: the file opens, lists
        // its tables and copies as before.
        db = &ws.openDatabase(analysed);
        expectNotListed(*db);
        readTheLists();
        db->close();
        const QString again = file(QStringLiteral("again.mdb"));
        QFile::remove(again);
        db::compactDatabase(analysed, again);
        db::Workspace other;
        db::Database& copied = other.openDatabase(again);
        expectNotListed(copied);
        EXPECT_EQ(copied
                      .openRecordset(QStringLiteral("SELECT count(*) FROM Pupils"),
                                     db::RecordsetType::Snapshot)
                      ->field(0)
                      .toLong(),
                  240);
    }
    // A file whose statistics are current is not written by a close.
    ws.close();
    const QString again = file(QStringLiteral("again.mdb"));
    db = &ws.openDatabase(again);
    readTheLists();
    db->close();
    const QByteArray current = readAll(again);
    db = &ws.openDatabase(again);
    readTheLists();
    db->close();
    EXPECT_EQ(readAll(again), current);
    db = &ws.openDatabase(path);
}

TEST_F(EngineStatistics, AReadOnlyOpenOrAnOpenTransactionWritesNone) {
    db->close();
    const QByteArray before = readAll(path);
    db = &ws.openDatabase(path, true);
    readTheLists();
    EXPECT_FALSE(analyseLists());
    db->close();
    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));

    // Inside a transaction the caller's work stays the caller's to undo.
    db = &ws.openDatabase(path);
    ws.beginTrans();
    db->execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_id > 4"), db::dbFailOnError);
    EXPECT_FALSE(analyseLists());
    ws.rollback();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Pupils")).toLong(), 8);
    EXPECT_EQ(analysedRows(path, "Pupils"), -1);
}

TEST_F(EngineStatistics, AFileAnotherProgramHoldsFailsNothing) {
    const struct {
        const char* what;
        const char* hold;
    } cases[] = {
        {"reading", "BEGIN; SELECT count(*) FROM Families;"},
        {"writing", "BEGIN IMMEDIATE;"},
    };
    const auto pupilsInFile = [&] {
        sqlite3* c = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c, "SELECT count(*) FROM Pupils", -1, &s, nullptr);
        const long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        sqlite3_close(c);
        return n;
    };
    // Outgrown, so that the close, too, has statistics to write.
    ASSERT_TRUE(analyseLists());
    addRows(8, 240);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        readTheLists();
        sqlite3* other = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.hold, nullptr, nullptr, nullptr), SQLITE_OK);
        db::clearLastErrors();
        EXPECT_FALSE(analyseLists());
        EXPECT_TRUE(db::lastErrors().empty());
        EXPECT_EQ(ws.transactionLevel(), 0);
        // Nothing of the attempt is left open: once the other program lets
        // go, a change is committed, and seen by others, as it is made.
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        db->execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_id = 240"), db::dbFailOnError);
        EXPECT_EQ(pupilsInFile(), 239);
        db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_id, Pupil_FirstName, "
                                   "Pupil_Family_Id) VALUES (240, 'Pupil', 240)"),
                    db::dbFailOnError);
        // A close while the other program holds the file is a close.
        ASSERT_EQ(sqlite3_exec(other, c.hold, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_NO_THROW(db->close());
        EXPECT_TRUE(db::lastErrors().empty());
        EXPECT_FALSE(QFileInfo::exists(db::lockFileName(path)));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(pupilsInFile(), 240);
        EXPECT_EQ(analysedRows(path, "Families"), 8);
        EXPECT_TRUE(db::quickCheck(path));
        db = &ws.openDatabase(path);
    }
    // Once the other program has let go, they are written.
    EXPECT_TRUE(analyseLists());
    EXPECT_EQ(analysedRows(path, "Families"), 240);
}
