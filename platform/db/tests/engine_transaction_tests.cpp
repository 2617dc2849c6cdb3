// The scoped transaction: what stays of the work done under it, however its
// scope is left, alone and nested.
#include "engine_test_support.h"

#include "platform/db/engine_internal.h"
#include "platform/db/transaction.h"

#include <sqlite3.h>

#include <functional>
#include <stdexcept>

using enginetest::EngineTest;

namespace {

// Runs work through db::Transaction or the workspace's own begin, commit and rollback, then
// compares what is left in a one-column table with what should have stayed. The table is created
// once per test, before any transaction is open, so a rollback never takes the table itself away.
// Two tests also go to the raw SQLite connection, either to set up a refusal at commit or to fill
// and measure the page cache. Each finished scope is expected to bring the transaction level back
// to 0, because the steps after it start their own outer transaction.
class ScopedTransaction : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->execute(QStringLiteral("CREATE TABLE Rows (t TEXT)"), 160);
    }

public:
    // Public, as is rows(), because the case lambdas call it through a ScopedTransaction
    // reference, which protected access would not allow from a test's derived class. The text goes
    // between quotes unescaped, so it must hold no apostrophe.
    void add(const char* text) {
        db->execute(QStringLiteral("INSERT INTO Rows VALUES ('%1')").arg(QLatin1String(text)), 160);
    }
    // Sorted by text, so the expected lists do not depend on the order of insertion.
    QStringList rows() {
        QStringList texts;
        auto rs = db->openRecordset(QStringLiteral("SELECT t FROM Rows ORDER BY t"),
                                    db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            texts << rs->field(0).toString();
        }
        return texts;
    }
};

TEST_F(ScopedTransaction, KeepsOnlyWhatWasCommittedAtEveryLevel) {
    const struct {
        const char* name;
        std::function<void(ScopedTransaction&, db::Workspace&)> run;
        QStringList kept;
    } cases[] = {
        {"committed",
         [](ScopedTransaction& t, db::Workspace& ws) {
             db::Transaction trans(ws);
             t.add("a");
             trans.commit();
         },
         {"a"}},
        {"left by an exception",
         [](ScopedTransaction& t, db::Workspace& ws) {
             try {
                 // Unwinding destroys trans before the handler is entered, so the row is already
                 // undone when the exception is caught.
                 db::Transaction trans(ws);
                 t.add("a");
                 throw std::runtime_error("halfway");
             } catch (const std::runtime_error&) {
             }
         },
         {}},
        {"left by an early return",
         [](ScopedTransaction& t, db::Workspace& ws) {
             const auto work = [&](bool giveUp) {
                 db::Transaction trans(ws);
                 t.add("a");
                 if (giveUp) {
                     return;
                 }
                 trans.commit();
             };
             // Called with true, so the commit is never reached and the destructor alone ends the
             // transaction.
             work(true);
         },
         {}},
        {"inner committed, outer rolled back",
         [](ScopedTransaction& t, db::Workspace& ws) {
             db::Transaction outer(ws);
             t.add("a");
             {
                 db::Transaction inner(ws);
                 t.add("b");
                 // Commits only into the outer level: outer then leaves its scope uncommitted and
                 // takes both "a" and "b" with it.
                 inner.commit();
             }
         },
         {}},
        {"inner left, outer committed",
         [](ScopedTransaction& t, db::Workspace& ws) {
             db::Transaction outer(ws);
             t.add("a");
             {
                 db::Transaction inner(ws);
                 t.add("b");
             }
             outer.commit();
         },
         {"a"}},
        {"inner rolled back by hand: its destructor leaves the outer level be",
         [](ScopedTransaction& t, db::Workspace& ws) {
             db::Transaction outer(ws);
             t.add("a");
             {
                 db::Transaction inner(ws);
                 t.add("b");
                 inner.rollback();
                 EXPECT_FALSE(inner.isOpen());
             }
             // A second rollback by inner's destructor would have ended the outer level: this
             // would read 0 and "a" would be lost.
             EXPECT_EQ(ws.transactionLevel(), 1);
             t.add("c");
             outer.commit();
         },
         {"a", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table, so rows kept by the case before must go first.
        db->execute(QStringLiteral("DELETE FROM Rows"), 160);
        c.run(*this, ws);
        EXPECT_EQ(ws.transactionLevel(), 0);
        EXPECT_EQ(rows(), c.kept);
    }
}

// A commit the engine refuses (here a deferred reference left dangling)
// leaves the transaction open; leaving the scope then undoes it, and the
// workspace works on.
TEST_F(ScopedTransaction, AFailedCommitIsUndoneWhenTheScopeIsLeft) {
    sqlite3* conn = db->impl()->conn;
    // Run before the transaction starts, since SQLite ignores a change of foreign_keys inside one.
    ASSERT_EQ(sqlite3_exec(conn,
                           "PRAGMA foreign_keys = ON;"
                           "CREATE TABLE Parent (id INTEGER PRIMARY KEY);"
                           "CREATE TABLE Child (parent INTEGER REFERENCES Parent(id) "
                           "DEFERRABLE INITIALLY DEFERRED);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    bool refused = false;
    {
        db::Transaction trans(ws);
        add("a");
        // No Parent row has id 7, but a deferred reference is checked only at commit, so the
        // insert itself succeeds.
        ASSERT_EQ(sqlite3_exec(conn, "INSERT INTO Child VALUES (7)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        try {
            trans.commit();
        } catch (const db::EngineError&) {
            refused = true;
        }
        EXPECT_TRUE(trans.isOpen());
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_EQ(rows(), QStringList());
    // The Child row was written past the engine on the same connection, so a count of 0 shows that
    // the rollback covered it too.
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn, "SELECT count(*) FROM Child", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 0);
    sqlite3_finalize(s);

    db::Transaction again(ws);
    add("b");
    again.commit();
    EXPECT_EQ(rows(), QStringList{"b"});
}

// The connection's page cache is at its largest only while a transaction
// writes: a long read between transactions keeps no more than the reading
// cache's 16 MB, so a report over a large school does not hold the last
// 32 MB it read.
TEST_F(ScopedTransaction, HoldsItsLargestPageCacheOnlyWhileATransactionIsOpen) {
    sqlite3* conn = db->impl()->conn;
    // SQLite reports the cache in bytes; the limits below are in KB.
    const auto cacheKb = [&] {
        int used = 0, highest = 0;
        sqlite3_db_status(conn, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        return used / 1024;
    };
    // Some 26 MB of pages: more than the reading cache holds, less than the
    // writing one.
    const auto write = [&](int rows) {
        // 124 random bytes in hex make 248 characters, so 100000 rows hold about 24.8 MB of text
        // before page overhead.
        const QString sql =
            QStringLiteral("INSERT INTO Rows SELECT hex(randomblob(124)) FROM (WITH "
                           "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                           "FROM n WHERE i < %1) SELECT i FROM n)")
                .arg(rows);
        ASSERT_EQ(sqlite3_exec(conn, sql.toUtf8().constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(conn);
    };
    // In KB: 16 MB plus 512 KB of leeway is 16896, well under 20000, so no one reading can satisfy
    // both limits.
    const int reading = 16384 + 512, writing = 20000;
    const struct {
        const char* name;
        bool nested;
        bool commit;
    } cases[] = {{"committed", false, true}, {"nested, rolled back", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ws.beginTrans();
        write(100000);
        EXPECT_GT(cacheKb(), writing);
        if (c.nested) {
            ws.beginTrans();
            write(10);
            ws.commitTrans(); // the outer transaction is still open
            EXPECT_GT(cacheKb(), writing);
        }
        if (c.commit) {
            ws.commitTrans();
        } else {
            ws.rollback();
        }
        EXPECT_EQ(ws.transactionLevel(), 0);
        // Measured before anything is read, so the cache must have shrunk as the transaction
        // ended.
        EXPECT_LE(cacheKb(), reading);
        // Every row read between transactions.
        long long rows = 0;
        auto rs =
            db->openRecordset(QStringLiteral("SELECT t FROM Rows"), db::RecordsetType::ForwardOnly);
        for (; !rs->eof(); rs->moveNext()) {
            rows += rs->field(0).toString().size() == 248 ? 1 : 0;
        }
        // The same count fits both cases: the first commits 100000 rows, the second adds 100010
        // and rolls them all back. The order of the cases therefore matters.
        EXPECT_EQ(rows, 100000);
        EXPECT_LE(cacheKb(), reading);
    }
    reopen();
    // The reopen closed the old connection. cacheKb captures conn by reference, so it measures the
    // new one from here on.
    conn = db->impl()->conn;
    auto rs =
        db->openRecordset(QStringLiteral("SELECT t FROM Rows"), db::RecordsetType::ForwardOnly);
    // Reading is all that is wanted: no transaction was begun since this open, so the smaller
    // limit must hold from the open itself.
    for (; !rs->eof(); rs->moveNext()) {
    }
    EXPECT_LE(cacheKb(), reading);
}

} // namespace
