// The query planner's statistics: kept in the file where the data grows or
// the file is maintained, never written through a read-only open, never
// turning a successful operation into a failure, and never listed among the
// school's tables.
#include "engine_test_support.h"

#include "platform/db/transaction.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>

using enginetest::EngineTest;
using enginetest::errorOf;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The statistics rows a file holds for a table, read behind the engine's
// back; -1 when the file has no statistics table at all.
long long statisticsRows(const QString& path, const char* table) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    long long rows = -1;
    if (sqlite3_prepare_v2(c, "SELECT count(*) FROM sqlite_stat1 WHERE tbl = ?1", -1, &s,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) {
            rows = sqlite3_column_int64(s, 0);
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(c);
    return rows;
}

// Takes a closed file back to having no statistics.
void dropStatistics(const QString& path) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
    EXPECT_EQ(sqlite3_exec(c, "DROP TABLE IF EXISTS sqlite_stat1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(c);
}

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
        // An empty table gets no statistics, and needs none.
        db->execute(QStringLiteral("CREATE TABLE Holidays (Holiday DATE CONSTRAINT Holidays_PK "
                                   "PRIMARY KEY)"),
                    db::dbFailOnError);
        const QStringList names = {QStringLiteral("Zoë"), QStringLiteral("ZOE"),
                                   QStringLiteral("zoë"), QStringLiteral("Élan"),
                                   QStringLiteral("elan")};
        db::Transaction trans(ws);
        for (int i = 0; i < 200; ++i) {
            db->execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) "
                                       "VALUES ('%1', '%2 High Street')")
                            .arg(names[i % names.size()])
                            .arg(i),
                        db::dbFailOnError);
            db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) "
                                       "VALUES ('Pupil', %1)")
                            .arg(i + 1),
                        db::dbFailOnError);
        }
        trans.commit();
    }

    // The lists the program reads: families in name order, and a lookup
    // by name.
    void readTheLists() {
        auto sorted = db->openRecordset(
            QStringLiteral("SELECT * FROM Families F, Pupils P WHERE P.Pupil_Family_Id = "
                           "F.Family_id ORDER BY F.Family_Name, P.Pupil_FirstName"),
            db::RecordsetType::Snapshot);
        EXPECT_EQ(sorted->recordCount(), 200);
        auto found =
            db->openRecordset(QStringLiteral("SELECT * FROM Families WHERE Family_Name = 'ZOE' AND "
                                             "Family_Address = '1 High Street'"),
                              db::RecordsetType::Snapshot);
        EXPECT_FALSE(found->eof());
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

TEST_F(EngineStatistics, AreKeptWhereTheDataGrowsOrTheFileIsMaintained) {
    const QString copy = file(QStringLiteral("copy.mdb"));
    const struct {
        const char* what;
        std::function<QString()> run; // the file that must hold statistics
    } cases[] = {
        {"renewed after a load",
         [&] {
             EXPECT_TRUE(db->updateStatistics());
             return path;
         }},
        {"the close after a session that read the lists",
         [&] {
             readTheLists();
             db->close();
             return path;
         }},
        {"the close of a file that has none",
         [&] {
             db->close();
             return path;
         }},
        {"a compacted copy",
         [&] {
             db->close();
             dropStatistics(path);
             db::compactDatabase(path, copy);
             EXPECT_EQ(statisticsRows(path, "Families"), -1);
             return copy;
         }},
        {"a repair of a sound file",
         [&] {
             db->close();
             dropStatistics(path);
             EXPECT_FALSE(db::repairDatabase(path).wasDamaged);
             return path;
         }},
    };
    db->close();
    dropStatistics(path);
    const QByteArray fresh = readAll(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QFile::remove(copy);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(fresh);
        }
        ASSERT_EQ(statisticsRows(path, "Families"), -1);
        db = &ws.openDatabase(path);
        const QString analysed = c.run();
        EXPECT_GT(statisticsRows(analysed, "Families"), 0);
        EXPECT_GT(statisticsRows(analysed, "Pupils"), 0);
        EXPECT_EQ(statisticsRows(analysed, "Holidays"), 0);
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
                  200);
    }
    db = &ws.openDatabase(path);
}

TEST_F(EngineStatistics, AReadOnlyOpenOrAnOpenTransactionWritesNone) {
    db->close();
    dropStatistics(path);
    const QByteArray before = readAll(path);
    db = &ws.openDatabase(path, true);
    readTheLists();
    EXPECT_FALSE(db->updateStatistics());
    db->close();
    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));

    // Inside a transaction the caller's work stays the caller's to undo.
    db = &ws.openDatabase(path);
    ws.beginTrans();
    db->execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_id > 100"), db::dbFailOnError);
    EXPECT_FALSE(db->updateStatistics());
    ws.rollback();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Pupils")).toLong(), 200);
    EXPECT_EQ(statisticsRows(path, "Pupils"), -1);
}

TEST_F(EngineStatistics, AFileAnotherProgramHoldsFailsNothing) {
    const struct {
        const char* what;
        const char* hold;
    } cases[] = {
        {"reading", "BEGIN; SELECT count(*) FROM Families;"},
        {"writing", "BEGIN IMMEDIATE;"},
    };
    const auto holdsPupils = [&] {
        sqlite3* c = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c, "SELECT count(*) FROM Pupils", -1, &s, nullptr);
        const long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        sqlite3_close(c);
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        readTheLists();
        sqlite3* other = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.hold, nullptr, nullptr, nullptr), SQLITE_OK);
        db::clearLastErrors();
        EXPECT_FALSE(db->updateStatistics());
        EXPECT_TRUE(db::lastErrors().empty());
        EXPECT_EQ(ws.transactionLevel(), 0);
        // Nothing of the attempt is left open: once the other program lets
        // go, a change is committed, and seen by others, as it is made.
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        db->execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_id = 200"), db::dbFailOnError);
        EXPECT_EQ(holdsPupils(), 199);
        db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_id, Pupil_FirstName, "
                                   "Pupil_Family_Id) VALUES (200, 'Pupil', 200)"),
                    db::dbFailOnError);
        // A close while the other program holds the file is a close.
        ASSERT_EQ(sqlite3_exec(other, c.hold, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_NO_THROW(db->close());
        EXPECT_TRUE(db::lastErrors().empty());
        EXPECT_FALSE(QFileInfo::exists(db::lockFileName(path)));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(holdsPupils(), 200);
        EXPECT_EQ(statisticsRows(path, "Families"), -1);
        EXPECT_TRUE(db::quickCheck(path));
        db = &ws.openDatabase(path);
    }
    // Once the other program has let go, the next close writes them.
    db->close();
    EXPECT_GT(statisticsRows(path, "Families"), 0);
    db = &ws.openDatabase(path);
}
