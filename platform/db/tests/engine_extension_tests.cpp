// The loadable extension on a plain SQLite connection: a school's file can be
// read, checked and changed by SQLite's own tools once it is loaded, with the
// engine's text order and rules.
#include "platform/db/engine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

class ExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("school.mdb"));
        db::Workspace ws;
        db::Database& d = ws.createDatabase(path);
        d.execute(QStringLiteral("CREATE TABLE Families (Family_id COUNTER CONSTRAINT F_PK "
                                 "PRIMARY KEY, Family_Name TEXT(20) CONSTRAINT F_Uniq UNIQUE)"),
                  db::dbFailOnError);
        d.execute(QStringLiteral("CREATE TABLE Pupils (Pupil_id COUNTER CONSTRAINT P_PK PRIMARY "
                                 "KEY, Pupil_Family_id LONG CONSTRAINT P_F REFERENCES Families "
                                 "(Family_id))"),
                  db::dbFailOnError);
        for (const char* name : {"zoë", "Adams", "Zoe", "brown"}) {
            d.execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES (\"%1\")")
                          .arg(QString::fromUtf8(name)),
                      db::dbFailOnError);
        }
        d.execute(QStringLiteral("INSERT INTO Pupils (Pupil_Family_id) VALUES (1)"),
                  db::dbFailOnError);
        ws.close();
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
    }

    void TearDown() override { sqlite3_close_v2(conn); }

    // Loads the extension as the shell's .load does; the error text, empty
    // when it loaded.
    std::string load() {
        sqlite3_enable_load_extension(conn, 1);
        char* error = nullptr;
        const int rc = sqlite3_load_extension(conn, BREVALTO_SQLITE_EXTENSION, nullptr, &error);
        std::string text = rc == SQLITE_OK ? std::string() : std::string(error ? error : "failed");
        sqlite3_free(error);
        return text;
    }

    // The first column of every row, or the error text as the only row.
    std::vector<std::string> rows(const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(conn, sql, -1, &s, nullptr) != SQLITE_OK) {
            return {std::string("error: ") + sqlite3_errmsg(conn)};
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(s, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        if (rc != SQLITE_DONE) {
            out = {std::string("error: ") + sqlite3_errmsg(conn)};
        }
        sqlite3_finalize(s);
        return out;
    }

    QTemporaryDir dir;
    QString path;
    sqlite3* conn = nullptr;
};

TEST_F(ExtensionTest, WithoutItTheFileCannotBeSorted) {
    const auto r = rows("SELECT Family_Name FROM Families ORDER BY Family_Name");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(r[0].find("no such collation sequence: JETTEXT"), std::string::npos) << r[0];
}

TEST_F(ExtensionTest, ReadsAndChecksTheFileInTheEnginesOrder) {
    ASSERT_EQ(load(), "");
    EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // Letter case does not count, for accented letters too, as in the
    // engine; an accent does.
    EXPECT_EQ(rows("SELECT Family_Name FROM Families ORDER BY Family_Name"),
              (std::vector<std::string>{"Adams", "brown", "Zoe", "zoë"}));
    EXPECT_EQ(rows("SELECT Family_Name FROM Families WHERE Family_Name = 'ZOË'"),
              std::vector<std::string>{"zoë"});
    EXPECT_EQ(rows("SELECT jet_ucase(Family_Name) FROM Families WHERE Family_id = 2"),
              std::vector<std::string>{"ADAMS"});
    EXPECT_EQ(rows("EXPLAIN QUERY PLAN SELECT * FROM Pupils WHERE Pupil_Family_id = 1").empty(),
              false);
}

TEST_F(ExtensionTest, TheEnginesRulesHoldForChangesMadeThroughIt) {
    ASSERT_EQ(load(), "");
    // A reference to a family that is not there, and a name too long for
    // its column, are refused; a sound row goes in.
    EXPECT_NE(rows("INSERT INTO Pupils (Pupil_Family_id) VALUES (99)").at(0).find("error"),
              std::string::npos);
    EXPECT_NE(rows("INSERT INTO Families (Family_Name) VALUES ('A name well over twenty "
                   "characters')")
                  .at(0)
                  .find("error"),
              std::string::npos);
    EXPECT_EQ(rows("INSERT INTO Pupils (Pupil_Family_id) VALUES (3)"), std::vector<std::string>{});
    sqlite3_close_v2(conn);
    conn = nullptr;

    db::Workspace ws;
    db::Database& d = ws.openDatabase(path);
    auto rs = d.openRecordset(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Family_id "
                                             "= 3"),
                              db::RecordsetType::Snapshot);
    EXPECT_EQ(rs->field(0).toLong(), 1);
}

} // namespace
