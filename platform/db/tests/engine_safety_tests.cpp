// Data kept whole under faults: two programs on one row, a full or failing
// disk inside a transaction, journals left beside files, damaged files,
// files another program holds, values outside the engine's ranges, paths
// and files the engine cannot use.
#include "damage_support.h"
#include "engine_test_support.h"
#include "fault_vfs.h"

#include "platform/db/engine_internal.h"
#include "platform/db/interrupt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using db::Value;
using enginetest::EngineTest;
using enginetest::errorOf;
using enginetest::FaultVfs;
using enginetest::readAll;

namespace {

bool integrityOkReadOnly(const QString& path) {
    sqlite3* c = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(c);
        return false;
    }
    static const bool noSkip = false;
    db::detail::registerEngineFunctions(c, &noSkip);
    db::dialect::registerFunctions(c);
    sqlite3_stmt* s = nullptr;
    const bool ok = sqlite3_prepare_v2(c, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
                    sqlite3_step(s) == SQLITE_ROW &&
                    qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") == 0;
    sqlite3_finalize(s);
    sqlite3_close(c);
    return ok;
}

// Overwrites one leaf page of a table in the middle of the file.
void damageTable(const QString& path, const char* table) {
    ASSERT_TRUE(enginetest::damageMiddlePage(path, QString::fromLatin1(table), 5));
}

class EngineSafety : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->execute(
            QStringLiteral("CREATE TABLE Rows (n LONG CONSTRAINT Rows_PK PRIMARY KEY, t TEXT)"),
            160);
        db->execute(QStringLiteral("INSERT INTO Rows VALUES (-1, 'first')"), 160);
    }
    long long count(const QString& file, const QString& table = QStringLiteral("Rows")) {
        db::Workspace w;
        auto rs = w.openDatabase(file).openRecordset(
            QStringLiteral("SELECT count(*) FROM ") + table, db::RecordsetType::Snapshot);
        return rs->field(0).toLong();
    }
    // A table Counter whose one row (id 1) holds n = 0.
    void makeCounter() {
        db->execute(QStringLiteral(
                        "CREATE TABLE Counter (id LONG CONSTRAINT Counter_PK PRIMARY KEY, n LONG)"),
                    160);
        db->execute(QStringLiteral("INSERT INTO Counter VALUES (1, 0)"), 160);
    }
    void fill(int rows, int from = 0) {
        const QString filler(250, QLatin1Char('r'));
        ws.beginTrans();
        for (int i = from; i < from + rows; ++i) {
            db->execute(QStringLiteral("INSERT INTO Rows VALUES (%1, '%2')").arg(i).arg(filler),
                        160);
        }
        ws.commitTrans();
    }
    // A table P and a table S keyed by its reference to P, as Pupil_Sizes is
    // keyed by its pupil; P holds the rows named.
    void makeTableKeyedByItsReference(std::initializer_list<const char*> names) {
        db->execute(
            QStringLiteral("CREATE TABLE P (id COUNTER CONSTRAINT P_PK PRIMARY KEY, n TEXT)"), 128);
        db->execute(QStringLiteral("CREATE TABLE S (pid LONG CONSTRAINT SKeyP REFERENCES P (id), "
                                   "note TEXT, CONSTRAINT S_PK PRIMARY KEY (pid))"),
                    128);
        for (const char* name : names)
            db->execute(QStringLiteral("INSERT INTO P (n) VALUES ('%1')").arg(QLatin1String(name)),
                        128);
    }
    // A row of the money table M (id, m) written through a parameter of the
    // declared type, and through a dynaset.
    void insertMoneyAs(const QString& declared, const Value& v, int id) {
        auto q = db->createQueryDef(
            {},
            QStringLiteral("PARAMETERS p %1; INSERT INTO M VALUES (%2, p)").arg(declared).arg(id));
        q.setParameter(QStringLiteral("p"), v);
        q.execute(128);
    }
    void setMoney(const Value& v, int id) {
        auto rs = db->openRecordset(QStringLiteral("M"));
        rs->addNew();
        rs->setField(QStringLiteral("id"), Value(id));
        try {
            rs->setField(QStringLiteral("m"), v);
            rs->update();
        } catch (...) {
            rs->cancelUpdate();
            throw;
        }
    }
};

} // namespace

// Two programs add one to the same field, each reading the row, changing it
// and writing it back through a dynaset: every update either lands on the
// value the other program committed or fails with 3197 and is tried again,
// so the total is exact. On a busy machine the other program may hold the
// file past the engine's wait while one opens it, reads or writes: the user
// is told so (3218, or 3045 for the open), and tries again.
TEST_F(EngineSafety, TwoProgramsEditingOneRowLoseNoUpdate) {
    makeCounter();
    ws.close();
    constexpr int PerProgram = 120;
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            try {
                db::Workspace w;
                db::Database* opened = nullptr;
                while (!opened) {
                    try {
                        opened = &w.openDatabase(path);
                    } catch (const db::EngineError& e) {
                        if (e.number() != db::err::FileInUse &&
                            e.number() != db::err::CurrentlyLocked)
                            throw;
                    }
                }
                db::Database& d = *opened;
                for (int done = 0; done < PerProgram;) {
                    // On a busy machine the read, too, may find the file
                    // locked past the engine's wait: that try is made again.
                    try {
                        auto rs =
                            d.openRecordset(QStringLiteral("SELECT * FROM Counter WHERE id = 1"));
                        rs->edit();
                        rs->setField(QStringLiteral("n"),
                                     Value(rs->field(QStringLiteral("n")).toLong() + 1));
                        rs->update();
                        ++done;
                    } catch (const db::EngineError& e) {
                        if (e.number() != db::err::WriteConflict && e.number() != 3218) {
                            status = 3;
                            break;
                        }
                    }
                }
            } catch (...) {
                status = 4;
            }
            _exit(status);
        }
    }
    for (pid_t child : children) {
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    db = &ws.openDatabase(path);
    EXPECT_EQ(scalar(QStringLiteral("SELECT n FROM Counter WHERE id = 1")).toLong(),
              2 * PerProgram);
}

// A save the user is told was refused stored nothing. Wherever another
// program's write meets a save (read locks refused from the n-th on, for
// every n), the save either stores the change and returns, or is told the
// file is locked with nothing of it stored: never told locked once its
// change is in the file, which the user, trying again, would make twice.
TEST_F(EngineSafety, ASaveToldTheFileIsLockedStoredNothing) {
    makeCounter();
    ws.close();
    const struct {
        const char* save;
        bool adds;
    } saves[] = {{"an edited row", false}, {"a new row", true}};
    // The edit adds one to the row's n; the new row adds one to the rows.
    const auto state = [&] {
        return scalar(QStringLiteral("SELECT Sum(n) + Count(*) FROM Counter")).toLong();
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.save);
        bool stored = false;
        int refused = 0;
        for (int granted = 0; granted < 40 && !stored; ++granted) {
            SCOPED_TRACE(granted);
            FaultVfs vfs;
            db = &ws.openDatabase(path);
            const long long before = state();
            {
                auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Counter"));
                if (c.adds) {
                    rs->addNew();
                    rs->setField(QStringLiteral("id"), Value(100 + granted));
                    rs->setField(QStringLiteral("n"), Value(0));
                } else {
                    rs->edit();
                    rs->setField(QStringLiteral("n"),
                                 Value(rs->field(QStringLiteral("n")).toLong() + 1));
                }
                vfs.setReadLocks(granted);
                const int error = errorOf([&] { rs->update(); });
                vfs.setReadLocks(-1);
                stored = error == 0;
                if (!stored) {
                    ++refused;
                    EXPECT_EQ(error, db::err::CurrentlyLocked);
                }
            }
            EXPECT_EQ(state(), before + (stored ? 1 : 0));
            ws.close();
        }
        EXPECT_TRUE(stored);
        EXPECT_GT(refused, 0);
    }
    db = &ws.openDatabase(path);
}

// Another program that takes the file's lock as this program's commit ends
// is seen without waiting for it, and the statements after the look still
// wait the engine's whole wait; once it lets go, nothing is seen. A look
// inside this program's own transaction leaves the transaction as it was.
TEST_F(EngineSafety, AnotherProgramsLockIsSeenWithoutWaitingForIt) {
    ws.close();
    FaultVfs vfs;
    db = &ws.openDatabase(path);
    EXPECT_FALSE(db->lockedByAnotherProgram());
    vfs.lockAfterTheNextCommit(path.toUtf8().constData());
    db->execute(QStringLiteral("INSERT INTO Rows VALUES (1, 'one')"), 128);
    ASSERT_TRUE(vfs.lockTaken());
    EXPECT_TRUE(db->lockedByAnotherProgram());
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(errorOf([&] { scalar(QStringLiteral("SELECT count(*) FROM Rows")); }),
              db::err::CurrentlyLocked);
    EXPECT_GE(waited.elapsed(), db::LockWaitMs);
    vfs.releaseLock();
    EXPECT_FALSE(db->lockedByAnotherProgram());

    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Rows VALUES (2, 'two')"), 128);
    EXPECT_FALSE(db->lockedByAnotherProgram());
    db->execute(QStringLiteral("INSERT INTO Rows VALUES (3, 'three')"), 128);
    ws.rollback();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Rows")).toLong(), 2);
}

// The other program's committed change makes a stale edit fail with 3197,
// whose description names the database engine, not another product.
TEST_F(EngineSafety, AStaleEditFailsWithWriteConflict) {
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Rows WHERE n = -1"));
    {
        db::Workspace other;
        other.openDatabase(path).execute(
            QStringLiteral("UPDATE Rows SET t = 'theirs' WHERE n = -1"), 128);
    }
    rs->edit();
    rs->setField(QStringLiteral("t"), Value("mine"));
    EXPECT_EQ(errorOf([&] { rs->update(); }), db::err::WriteConflict);
    EXPECT_EQ(scalar(QStringLiteral("SELECT t FROM Rows WHERE n = -1")).toString(),
              QStringLiteral("theirs"));
}

// Deleting a row the other program changed since it was read fails with 3197
// and their change stays; a row the other program has deleted already is
// gone either way, and the delete says nothing of it.
TEST_F(EngineSafety, AStaleDeleteFailsWithWriteConflictAndKeepsTheirChange) {
    db->execute(QStringLiteral("INSERT INTO Rows VALUES (-2, 'second')"), 128);
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Rows WHERE n < 0 ORDER BY n"));
    {
        db::Workspace other;
        db::Database& theirs = other.openDatabase(path);
        theirs.execute(QStringLiteral("UPDATE Rows SET t = 'theirs' WHERE n = -1"), 128);
        theirs.execute(QStringLiteral("DELETE FROM Rows WHERE n = -2"), 128);
    }
    rs->moveLast(); // n = -1
    EXPECT_EQ(errorOf([&] { rs->deleteRecord(); }), db::err::WriteConflict);
    EXPECT_EQ(scalar(QStringLiteral("SELECT t FROM Rows WHERE n = -1")).toString(),
              QStringLiteral("theirs"));
    rs->moveFirst(); // n = -2
    EXPECT_EQ(errorOf([&] { rs->deleteRecord(); }), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Rows WHERE n < 0")).toLong(), 1);
}

// A file opened while another program writes it has that program's journal
// beside it, as a file a crash left has, so the open checks the file before
// trusting it. At whichever read of the opening the other program's write
// lock outlasts the engine's wait, the user is told the file is in use or
// locked, never that the healthy file is damaged (which sends an office to
// repair or restore it); once the lock is gone the file opens as it was.
TEST_F(EngineSafety, AFileAnotherProgramWritesAsItOpensIsInUseNotDamaged) {
    ws.close();
    const QString journal = path + QStringLiteral("-journal");
    bool opened = false;
    int refused = 0;
    for (int granted = 0; granted < 40 && !opened; ++granted) {
        SCOPED_TRACE(granted);
        // The other program's journal, holding nothing yet to play back.
        QFile other(journal);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.close();
        FaultVfs vfs;
        vfs.setReadLocks(granted);
        db::Workspace w;
        try {
            w.openDatabase(path);
            opened = true;
        } catch (const db::EngineError& e) {
            ++refused;
            EXPECT_TRUE(e.number() == db::err::FileInUse || e.number() == db::err::CurrentlyLocked)
                << e.number() << " " << e.description().toStdString();
        }
    }
    EXPECT_TRUE(opened);
    EXPECT_GT(refused, 1);
    QFile::remove(journal);
    EXPECT_EQ(count(path), 1);
    db = &ws.openDatabase(path);
}

// A disk that fills up (or fails) in the middle of a transaction: SQLite may
// throw the whole transaction away itself. Nothing of it may stay, no later
// statement may commit on its own, the commit reports the failure and the
// rollback works.
TEST_F(EngineSafety, ADiskFailureInsideATransactionLeavesNothingOfIt) {
    ws.close();
    const struct {
        int failure;
        int expected;
    } cases[] = {{SQLITE_IOERR_WRITE, db::err::DiskError},
                 {SQLITE_FULL, db::err::ResourceExceeded}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        FaultVfs vfs;
        db = &ws.openDatabase(path);
        const long long before = count(path);
        const QString filler(250, QLatin1Char('f'));
        ws.beginTrans();
        // Spill to the file early, so the failure comes inside the
        // transaction (which sets the cache it writes with as it opens).
        sqlite3_exec(db->impl()->conn, "PRAGMA cache_size=10", nullptr, nullptr, nullptr);
        vfs.setBudget(60000, c.failure);
        int failedAt = -1;
        int first = 0;
        for (int i = 1000; i < 3000 && failedAt < 0; ++i) {
            first = errorOf([&] {
                db->execute(QStringLiteral("INSERT INTO Rows VALUES (%1, '%2')").arg(i).arg(filler),
                            128);
            });
            if (first != 0) {
                failedAt = i;
            }
        }
        ASSERT_GE(failedAt, 0);
        EXPECT_EQ(first, c.expected);
        vfs.unlimited(); // the disk has room again
        const int later = errorOf(
            [&] { db->execute(QStringLiteral("INSERT INTO Rows VALUES (5000, 'later')"), 128); });
        const int commit = errorOf([&] { ws.commitTrans(); });
        if (commit == 0) {
            // SQLite kept the transaction (only the statement was undone):
            // then it is whole, with every row but the failed one.
            EXPECT_EQ(later, 0);
            EXPECT_EQ(count(path), before + (failedAt - 1000) + 1);
        } else {
            EXPECT_EQ(later, c.expected);
            EXPECT_EQ(commit, c.expected);
            EXPECT_EQ(ws.transactionLevel(), 1);
            EXPECT_EQ(errorOf([&] { ws.rollback(); }), 0);
            EXPECT_EQ(ws.transactionLevel(), 0);
            EXPECT_EQ(count(path), before);
            // The workspace works again.
            db->execute(QStringLiteral("DELETE FROM Rows WHERE n >= 1000"), 128);
        }
        db->execute(QStringLiteral("DELETE FROM Rows WHERE n >= 1000"), 128);
        ws.close();
        EXPECT_TRUE(integrityOkReadOnly(path));
    }
    db = &ws.openDatabase(path);
}

// Nested levels: the failure is reported at every commit, each rollback
// succeeds, and the outer level's earlier work is gone too.
TEST_F(EngineSafety, ALostTransactionRefusesEveryLevelUntilRolledBack) {
    ws.close();
    FaultVfs vfs;
    db = &ws.openDatabase(path);
    ws.beginTrans();
    sqlite3_exec(db->impl()->conn, "PRAGMA cache_size=10", nullptr, nullptr, nullptr);
    db->execute(QStringLiteral("INSERT INTO Rows VALUES (1, 'outer')"), 128);
    ws.beginTrans();
    vfs.setBudget(20000, SQLITE_IOERR_WRITE);
    const QString filler(250, QLatin1Char('f'));
    int err = 0;
    for (int i = 10; i < 3000 && err == 0; ++i) {
        err = errorOf([&] {
            db->execute(QStringLiteral("INSERT INTO Rows VALUES (%1, '%2')").arg(i).arg(filler),
                        128);
        });
    }
    ASSERT_EQ(err, db::err::DiskError);
    vfs.unlimited();
    EXPECT_EQ(errorOf([&] { ws.beginTrans(); }), db::err::DiskError);
    EXPECT_EQ(errorOf([&] { ws.commitTrans(); }), db::err::DiskError);
    EXPECT_EQ(errorOf([&] { db->openRecordset(QStringLiteral("SELECT * FROM Rows")); }),
              db::err::DiskError);
    ws.rollback();
    EXPECT_EQ(errorOf([&] { ws.commitTrans(); }), db::err::DiskError);
    ws.rollback();
    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Rows")).toLong(), 1);
}

// A commit whose last write finds the disk full, rolled back while the disk
// is still full: the open database keeps every table it had before the
// transaction (and only those) and works again, without reopening, once
// there is room; nothing of the transaction is stored.
TEST_F(EngineSafety, ARollbackAfterACommitOnAFullDiskKeepsTheTables) {
    ws.close();
    const struct {
        const char* name;
        bool makesATable;
    } cases[] = {{"rows only", false}, {"a table made inside", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultVfs vfs;
        db = &ws.openDatabase(path);
        const long long before = count(path);
        const auto transaction = [&](int n) {
            ws.beginTrans();
            if (c.makesATable) {
                db->execute(QStringLiteral("CREATE TABLE Made (x LONG)"), 128);
            }
            db->execute(QStringLiteral("INSERT INTO Rows VALUES (%1, 'inside')").arg(n), 128);
            ws.commitTrans();
        };
        // What the transaction writes, measured on a run that is kept and
        // then undone (after one such run, so that nothing done only once is
        // counted); the disk is then left one byte short of its commit.
        long long writes = 0;
        for (int run = 0; run < 2; ++run) {
            const long long start = vfs.written();
            transaction(100 + run);
            writes = vfs.written() - start;
            db->execute(QStringLiteral("DELETE FROM Rows WHERE n >= 100"), 128);
            if (c.makesATable) {
                db->execute(QStringLiteral("DROP TABLE Made"), 128);
            }
        }
        vfs.setBudget(writes - 1);
        EXPECT_EQ(errorOf([&] { transaction(200); }), db::err::ResourceExceeded);
        EXPECT_TRUE(vfs.failedOnce());
        ASSERT_EQ(ws.transactionLevel(), 1);
        EXPECT_EQ(errorOf([&] { ws.rollback(); }), 0);
        EXPECT_EQ(ws.transactionLevel(), 0);
        // While the disk is full a statement may fail, but never for want of
        // its table.
        EXPECT_NE(errorOf([&] { scalar(QStringLiteral("SELECT count(*) FROM Rows")); }),
                  db::err::InputTableNotFound);
        vfs.unlimited();
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Rows")).toLong(), before);
        EXPECT_EQ(errorOf([&] { scalar(QStringLiteral("SELECT count(*) FROM Made")); }),
                  db::err::InputTableNotFound);
        QStringList names;
        for (const auto& t : db->tableDefs()) {
            names << t.name;
        }
        EXPECT_EQ(names, QStringList{QStringLiteral("Rows")});
        db->execute(QStringLiteral("INSERT INTO Rows VALUES (300, 'after')"), 128);
        EXPECT_EQ(count(path), before + 1);
        db->execute(QStringLiteral("DELETE FROM Rows WHERE n = 300"), 128);
        ws.close();
        EXPECT_TRUE(integrityOkReadOnly(path));
        EXPECT_EQ(count(path), before);
    }
    db = &ws.openDatabase(path);
}

// A journal belongs to its file: it goes when the file is deleted or moved,
// and a stale one never gets played into a file later put under its name.
TEST_F(EngineSafety, AJournalNeverOutlivesOrFollowsTheWrongFile) {
    fill(300);
    ws.close();
    const QString backup = file(QStringLiteral("backup.mdb"));
    db::compactDatabase(path, backup);
    // A program killed inside a transaction leaves a live journal.
    QProcess child;
    child.start(QStringLiteral(ENGINE_CRASH_HELPER),
                {path, QStringLiteral("rollback"), QStringLiteral("3000")});
    ASSERT_TRUE(child.waitForStarted(10000));
    {
        db::Workspace w;
        w.openDatabase(path).createQueryDef(
            QStringLiteral("Qry_Insert_Row"),
            QStringLiteral("PARAMETERS p_n Long, p_t Text; INSERT INTO Rows (n, t) VALUES (p_n + "
                           "100000, p_t)"));
    }
    child.kill();
    child.waitForFinished();
    child.start(QStringLiteral(ENGINE_CRASH_HELPER),
                {path, QStringLiteral("rollback"), QStringLiteral("3000")});
    ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
    child.kill();
    child.waitForFinished();
    const QString journal = path + QStringLiteral("-journal");
    ASSERT_TRUE(QFile::exists(journal));
    const QByteArray staleJournal = readAll(journal);

    // Deleted with its journal.
    EXPECT_TRUE(db::removeDatabaseFile(path));
    EXPECT_FALSE(QFile::exists(journal));

    // A stale journal under the name does not touch a copy put there.
    {
        QFile j(journal);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(staleJournal);
    }
    ASSERT_TRUE(db::copyDatabaseFile(backup, path));
    EXPECT_TRUE(integrityOkReadOnly(path));
    EXPECT_EQ(count(path), 301);

    // Nor a new database made under a name with a stale journal.
    const QString fresh = file(QStringLiteral("fresh.mdb"));
    {
        QFile j(fresh + QStringLiteral("-journal"));
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(staleJournal);
    }
    {
        db::Workspace w;
        w.createDatabase(fresh).execute(QStringLiteral("CREATE TABLE T (x LONG)"), 128);
    }
    EXPECT_TRUE(integrityOkReadOnly(fresh));

    // Moved with its journal; a journal waiting at the new name is dropped.
    const QString moved = file(QStringLiteral("moved.mdb"));
    {
        QFile j(moved + QStringLiteral("-journal"));
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(staleJournal);
    }
    ASSERT_TRUE(db::renameDatabaseFile(path, moved));
    EXPECT_TRUE(integrityOkReadOnly(moved));
    EXPECT_EQ(count(moved), 301);
    ASSERT_TRUE(db::renameDatabaseFile(moved, path));
    db = &ws.openDatabase(path);
}

// A killed compact or convert leaves no target behind to block the next try.
TEST_F(EngineSafety, CompactWritesItsTargetOnlyWhenComplete) {
    fill(2000);
    ws.close();
    const QString target = file(QStringLiteral("compacted.mdb"));
    int killedEarly = 0;
    for (int round = 0; round < 4; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                db::compactDatabase(path, target);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        usleep(useconds_t(1000 * (round * 7 % 20)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!QFile::exists(target)) {
            ++killedEarly;
        } else {
            // If it is there, it is whole.
            EXPECT_TRUE(integrityOkReadOnly(target));
            EXPECT_EQ(count(target), 2001);
            EXPECT_TRUE(db::removeDatabaseFile(target));
        }
        for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("~*")})) {
            QFile::remove(dir.filePath(name));
        }
        db::compactDatabase(path, target); // the retry is never blocked
        EXPECT_EQ(count(target), 2001);
        EXPECT_TRUE(db::removeDatabaseFile(target));
    }
    EXPECT_TRUE(integrityOkReadOnly(path));
    RecordProperty("killed_before_done", killedEarly);
    db = &ws.openDatabase(path);
}

// Repair keeps the damaged original, says how many rows each table lost, and
// finds the rows left pointing at rows that are gone.
TEST_F(EngineSafety, RepairReportsWhatWasLostAndKeepsTheOriginal) {
    db->execute(
        QStringLiteral(
            "CREATE TABLE Pupils (Pupil_id LONG CONSTRAINT Pupils_PK PRIMARY KEY, Name TEXT)"),
        128);
    db->execute(
        QStringLiteral("CREATE TABLE Register (Reg_id LONG CONSTRAINT Register_PK PRIMARY KEY, "
                       "Pupil_id LONG CONSTRAINT Register_Pupil REFERENCES Pupils (Pupil_id))"),
        128);
    const QString filler(250, QLatin1Char('p'));
    ws.beginTrans();
    for (int i = 1; i <= 600; ++i) {
        db->execute(QStringLiteral("INSERT INTO Pupils VALUES (%1, '%2')").arg(i).arg(filler), 128);
        db->execute(QStringLiteral("INSERT INTO Register VALUES (%1, %1)").arg(i), 128);
    }
    ws.commitTrans();
    ws.close();
    damageTable(path, "Pupils");
    const QByteArray damaged = readAll(path);
    const db::RepairReport report = db::repairDatabase(path);
    EXPECT_TRUE(report.wasDamaged);
    ASSERT_EQ(report.rowsLost.size(), 1u);
    EXPECT_EQ(report.rowsLost[0].first, QStringLiteral("Pupils"));
    const long long lost = report.rowsLost[0].second;
    EXPECT_GT(lost, 0);
    EXPECT_EQ(count(path, QStringLiteral("Pupils")), 600 - lost);
    ASSERT_EQ(report.orphans.size(), 1u);
    EXPECT_TRUE(report.orphans[0].first.startsWith(QStringLiteral("Register.Pupil_id")))
        << report.orphans[0].first.toStdString();
    EXPECT_EQ(report.orphans[0].second, lost);
    EXPECT_TRUE(report.summary().contains(QStringLiteral("rows were lost")));
    EXPECT_TRUE(report.summary().contains(QStringLiteral("Pupils: %1 rows").arg(lost)));
    // The damaged original is still there, byte for byte.
    ASSERT_FALSE(report.damagedCopy.isEmpty());
    EXPECT_EQ(readAll(report.damagedCopy), damaged);
    EXPECT_TRUE(integrityOkReadOnly(path));
    // A sound file: nothing to say and nothing kept.
    const db::RepairReport sound = db::repairDatabase(path);
    EXPECT_FALSE(sound.wasDamaged);
    EXPECT_TRUE(sound.damagedCopy.isEmpty());
    db = &ws.openDatabase(path);
}

// Damage is found when a file opens after an unclean end and before a copy,
// and it is called damage, not an unknown format.
TEST_F(EngineSafety, DamageIsFoundAndNamedBeforeItSpreads) {
    fill(400);
    ws.close();
    damageTable(path, "Rows");
    // Left by a program that is gone.
    {
        QFile lock(db::lockFileName(path));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999999\n");
    }
    try {
        ws.openDatabase(path);
        ADD_FAILURE();
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.number(), db::err::CannotOpenDatabase);
        EXPECT_TRUE(e.description().contains(QStringLiteral("damaged"))) << e.what();
        EXPECT_TRUE(e.description().contains(QStringLiteral("Repair"))) << e.what();
    }
    const QString copy = file(QStringLiteral("copy.mdb"));
    EXPECT_EQ(errorOf([&] { db::compactDatabase(path, copy); }), db::err::CannotOpenDatabase);
    EXPECT_EQ(errorOf([&] { db::convertDatabase(path, copy); }), db::err::CannotOpenDatabase);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(db::quickCheck(path));
    db::repairDatabase(path);
    EXPECT_TRUE(db::quickCheck(path));
    db = &ws.openDatabase(path);
}

// A file another program holds open is not compacted, repaired or moved
// under it.
TEST_F(EngineSafety, AFileAnotherProgramHoldsIsRefused) {
    ws.close();
    QProcess holder;
    holder.start(QStringLiteral(ENGINE_CRASH_HELPER),
                 {path, QStringLiteral("commit"), QStringLiteral("1")});
    // The helper needs its insert query.
    {
        db::Workspace w;
        w.openDatabase(path).createQueryDef(
            QStringLiteral("Qry_Insert_Row"),
            QStringLiteral(
                "PARAMETERS p_n Long, p_t Text; INSERT INTO Rows (n, t) VALUES (p_n, p_t)"));
    }
    holder.kill();
    holder.waitForFinished();
    holder.start(QStringLiteral(ENGINE_CRASH_HELPER),
                 {path, QStringLiteral("commit"), QStringLiteral("1")});
    ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().toStdString();
    EXPECT_TRUE(db::fileHeldByAnotherProgram(path));
    const QByteArray before = readAll(path);
    try {
        db::repairDatabase(path);
        ADD_FAILURE();
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.number(), db::err::FileInUse);
        EXPECT_TRUE(e.description().contains(QStringLiteral("another program"))) << e.what();
    }
    EXPECT_EQ(errorOf([&] { db::compactDatabase(path, file(QStringLiteral("c.mdb"))); }),
              db::err::FileInUse);
    EXPECT_EQ(readAll(path), before);
    holder.kill();
    holder.waitForFinished();
    EXPECT_FALSE(db::fileHeldByAnotherProgram(path));
    db = &ws.openDatabase(path);
    // Our own open is not another program's.
    EXPECT_FALSE(db::fileHeldByAnotherProgram(path));
}

// Dates outside the years 100 to 9999 and money outside the currency range
// are refused on every write, whichever way they come.
TEST_F(EngineSafety, ValuesOutsideTheEngineRangesAreRefused) {
    db->execute(QStringLiteral("CREATE TABLE V (id LONG, d DATETIME, m CURRENCY)"), 128);
    const struct {
        const char* sql;
        int error;
    } cases[] = {
        {"INSERT INTO V (id, d) VALUES (1, -700000)", db::err::Overflow}, // year 1
        {"INSERT INTO V (id, d) VALUES (1, 2958466)", db::err::Overflow}, // year 10000
        {"INSERT INTO V (id, d) VALUES (1, DateAdd('yyyy', 9000, #1/1/2000#))",
         0}, // refused somewhere
        {"INSERT INTO V (id, m) VALUES (1, 1e20)", db::err::NumericOverflow},
        {"INSERT INTO V (id, m) VALUES (1, -1e20)", db::err::NumericOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const int e = errorOf([&] { db->execute(QString::fromLatin1(c.sql), 128); });
        if (c.error != 0) {
            EXPECT_EQ(e, c.error);
        } else {
            EXPECT_NE(e, 0);
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM V")).toLong(), 0);
    // The limits themselves are fine.
    db->execute(QStringLiteral("INSERT INTO V (id, d, m) VALUES (2, -657434, 922337203685477)"),
                128);
    db->execute(QStringLiteral(
                    "INSERT INTO V (id, d, m) VALUES (3, #12/31/9999 23:59:59#, -922337203685477)"),
                128);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM V")).toLong(), 2);
    // Through a dynaset and a parameter.
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM V"));
    rs->addNew();
    rs->setField(QStringLiteral("d"), Value::fromDate(-700000.0));
    EXPECT_NE(errorOf([&] { rs->update(); }), 0);
    rs->cancelUpdate();
    rs->addNew();
    EXPECT_EQ(errorOf([&] { rs->setField(QStringLiteral("m"), Value(1e20)); }), db::err::Overflow);
    rs->cancelUpdate();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM V")).toLong(), 2);
}

TEST(EngineValueRanges, ConversionsOutOfRangeFailWithOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {nan, inf, -inf, 1e300}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(errorOf([&] { Value(v).toLong(); }), db::err::Overflow);
        EXPECT_EQ(errorOf([&] { Value(v).toQDateTime(); }), db::err::Overflow);
        EXPECT_EQ(errorOf([&] { Value(v).toCurrency(); }), db::err::Overflow);
    }
    EXPECT_EQ(errorOf([&] { Value("1/1/10000").toQDateTime(); }) != 0, true);
    const db::Currency lowest{std::numeric_limits<std::int64_t>::min()};
    EXPECT_EQ(lowest.toString(), QStringLiteral("-922337203685477.5808"));
    const db::Currency highest{std::numeric_limits<std::int64_t>::max()};
    EXPECT_EQ(highest.toString(), QStringLiteral("922337203685477.5807"));
}

TEST_F(EngineSafety, NumbersAreShownWithTheirExponentAndDigits) {
    EXPECT_EQ(Value(1e-5).toString(), QStringLiteral("1E-05"));
    EXPECT_EQ(Value(1e20).toString(), QStringLiteral("1E+20"));
    EXPECT_EQ(Value(-2.5e-30).toString(), QStringLiteral("-2.5E-30"));
    db->execute(QStringLiteral("CREATE TABLE N (x DOUBLE)"), 128);
    db->execute(QStringLiteral("INSERT INTO N VALUES (1e308)"), 128);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Format(x, '0000000000') FROM N")).toString().left(12),
              QStringLiteral("100000000000"));
    EXPECT_FALSE(scalar(QStringLiteral("SELECT Format(x, '0000000000') FROM N"))
                     .toString()
                     .contains(QStringLiteral("inf")));
}

// Messages say what is wrong: a path too long for the engine (with its
// limit), a failed compact naming the file it could not write, no empty
// quotes for a missing name.
TEST_F(EngineSafety, MessagesNameTheRealProblem) {
    const QString longPath = file(QString(600, QLatin1Char('a')) + QStringLiteral(".mdb"));
    for (auto call : {std::function<void()>([&] { ws.openDatabase(longPath); }),
                      std::function<void()>([&] { ws.createDatabase(longPath); }),
                      std::function<void()>([&] { db::compactDatabase(path, longPath); })}) {
        try {
            call();
            ADD_FAILURE();
        } catch (const db::EngineError& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("too long"))) << e.what();
            EXPECT_TRUE(e.description().contains(QStringLiteral("503"))) << e.what();
        }
    }
    ws.close();
    const QString target = file(QStringLiteral("no/such/folder/x.mdb"));
    try {
        db::compactDatabase(path, target);
        ADD_FAILURE();
    } catch (const db::EngineError& e) {
        EXPECT_TRUE(e.description().contains(target)) << e.what();
    }
    try {
        ws.openDatabase(QString());
        ADD_FAILURE();
    } catch (const db::EngineError& e) {
        EXPECT_FALSE(e.description().contains(QStringLiteral("''"))) << e.what();
    }
    db = &ws.openDatabase(path);
}

// Only regular files are opened: a named pipe would block for ever. A MEMO
// holds long text.
TEST_F(EngineSafety, OnlyRegularFilesOpenAndMemoHoldsLongText) {
    const QString pipe = file(QStringLiteral("x.mdb"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(errorOf([&] { ws.openDatabase(pipe); }), db::err::CannotOpenFile);
    EXPECT_EQ(errorOf([&] { db::compactDatabase(pipe, file(QStringLiteral("y.mdb"))); }),
              db::err::CannotOpenFile);
    EXPECT_NE(errorOf([&] { db::repairDatabase(pipe); }), 0);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("y.mdb"))));

    db->execute(QStringLiteral("CREATE TABLE Notes (id LONG, body MEMO)"), 128);
    const QString longText(70000, QChar(u'é'));
    auto q = db->createQueryDef(
        QString(), QStringLiteral("PARAMETERS p Text; INSERT INTO Notes VALUES (1, p)"));
    q.setParameter(QStringLiteral("p"), Value(longText));
    q.execute(128);
    EXPECT_EQ(scalar(QStringLiteral("SELECT body FROM Notes")).toString(), longText);
}

// Every file operation takes a path with letters beyond ASCII.
TEST_F(EngineSafety, PathsWithAccentsAndOtherScriptsWork) {
    ws.close();
    const QString folder = file(QStringLiteral("Élèves ñ 日本"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = folder + QStringLiteral("/école.mdb");
    ASSERT_TRUE(db::copyDatabaseFile(path, name));
    {
        db::Workspace w;
        db::Database& d = w.openDatabase(name);
        d.execute(QStringLiteral("INSERT INTO Rows VALUES (7, 'été')"), 128);
        EXPECT_TRUE(QFile::exists(db::lockFileName(name)));
    }
    const QString compacted = folder + QStringLiteral("/compacté.mdb");
    db::compactDatabase(name, compacted);
    db::convertDatabase(name, folder + QStringLiteral("/u_école.mdb"));
    EXPECT_FALSE(db::repairDatabase(compacted).wasDamaged);
    EXPECT_EQ(count(compacted), 2);
    ASSERT_TRUE(db::renameDatabaseFile(compacted, folder + QStringLiteral("/renommé.mdb")));
    EXPECT_TRUE(db::removeDatabaseFile(folder + QStringLiteral("/renommé.mdb")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/renommé.mdb")));
    db = &ws.openDatabase(path);
}

// The ends of the money range, typed as text and given as numbers, by every
// way a value reaches a money column. The range is checked on the exact
// amount: past it nothing is stored (the REAL nearest the range's end lies
// beyond it), and what is stored reads back as the amount written.
TEST_F(EngineSafety, MoneyColumnsCheckTheRangeOnTheExactAmount) {
    db->execute(QStringLiteral("CREATE TABLE M (id LONG, m CURRENCY)"), 128);
    auto insertAs = [&](const QString& declared, const Value& v, int id) {
        insertMoneyAs(declared, v, id);
    };
    auto setField = [&](const Value& v, int id) { setMoney(v, id); };
    const std::function<void(const QString&, int)> ways[] = {
        [&](const QString& t, int id) {
            db->execute(QStringLiteral("INSERT INTO M VALUES (%1, %2)").arg(id).arg(t), 128);
        },
        [&](const QString& t, int id) {
            db->execute(QStringLiteral("INSERT INTO M VALUES (%1, '%2')").arg(id).arg(t), 128);
        },
        [&](const QString& t, int id) {
            db->execute(QStringLiteral("INSERT INTO M VALUES (%1, 0)").arg(id), 128);
            db->execute(QStringLiteral("UPDATE M SET m = %1 WHERE id = %2").arg(t).arg(id), 128);
        },
        [&](const QString& t, int id) { insertAs(QStringLiteral("CURRENCY"), Value(t), id); },
        [&](const QString& t, int id) { insertAs(QStringLiteral("TEXT"), Value(t), id); },
        [&](const QString& t, int id) {
            insertAs(QStringLiteral("CURRENCY"), Value(t.toDouble()), id);
        },
        [&](const QString& t, int id) { setField(Value(t), id); },
        [&](const QString& t, int id) { setField(Value(t.toDouble()), id); },
    };
    const struct {
        const char* amount;
        bool stored;
    } cases[] = {
        {"922337203685477.5807", false},  // the range's end: its REAL is beyond it
        {"922337203685477.5808", false},  // one unit beyond
        {"-922337203685477.5808", false}, // the range's other end
        {"-922337203685477.5809", false},
        {"922337203685477.4", false},
        {"922337203685477", true}, // the largest a column stores
        {"-922337203685477", true},
        {"900000000000000", true},
        {"123456.7891", true},
    };
    int id = 0;
    for (const auto& c : cases) {
        int way = 0;
        for (const auto& write : ways) {
            ++id;
            SCOPED_TRACE(std::string(c.amount) + " way " + std::to_string(way++));
            const QString amount = QString::fromLatin1(c.amount);
            const int error = errorOf([&] { write(amount, id); });
            const Value back = scalar(QStringLiteral("SELECT m FROM M WHERE id = %1").arg(id));
            if (c.stored) {
                EXPECT_EQ(error, 0);
                EXPECT_EQ(back.toCurrency().units, db::Currency::fromString(amount).units);
            } else {
                EXPECT_TRUE(error == db::err::Overflow || error == db::err::NumericOverflow)
                    << error;
                EXPECT_TRUE(back.isNull() || back.toCurrency().units == 0)
                    << back.toString().toStdString();
                db->execute(QStringLiteral("DELETE FROM M WHERE id = %1").arg(id), 128);
            }
        }
    }
}

namespace {

// A plain SQLite connection to a closed file, with what the engine's
// triggers and checks call.
class RawFile {
public:
    explicit RawFile(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
        static const bool noSkip = false;
        db::detail::registerEngineFunctions(c, &noSkip);
        db::dialect::registerFunctions(c);
    }
    ~RawFile() { sqlite3_close(c); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    int exec(const QString& sql) {
        return sqlite3_exec(c, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    QString text(const char* sql) {
        sqlite3_stmt* s = nullptr;
        QString out;
        if (sqlite3_prepare_v2(c, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
        return out;
    }
    // The REAL a cell holds, as SQLite reads it; NaN when there is no row.
    double real(const QString& sql) {
        sqlite3_stmt* s = nullptr;
        double out = std::numeric_limits<double>::quiet_NaN();
        if (sqlite3_prepare_v2(c, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL) {
            out = sqlite3_column_double(s, 0);
        }
        sqlite3_finalize(s);
        return out;
    }
    QString tableSql() { return text("SELECT sql FROM sqlite_schema WHERE name = 'M'"); }
    // The names of the SQLite indexes a table has, in order.
    QStringList indexes(const QString& table) {
        sqlite3_stmt* s = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(c,
                               "SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                               "tbl_name = ?1 ORDER BY name",
                               -1, &s, nullptr) == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW) {
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            }
        }
        sqlite3_finalize(s);
        return out;
    }
    QString schemaVersion() { return text("PRAGMA schema_version"); }

private:
    sqlite3* c = nullptr;
};

} // namespace

// Amounts at and around what a money column holds, written as SQL text,
// bound and set in a dynaset: each is either stored as the very amount given
// (the file's REAL the one nearest it, read back as itself) or refused with
// nothing stored. A REAL is read back at fifteen digits, so an amount of more
// digits, or past 922337203685477, cannot be held.
TEST_F(EngineSafety, MoneyIsStoredAsGivenOrRefused) {
    db->execute(QStringLiteral("CREATE TABLE M (id LONG, m CURRENCY)"), 128);
    auto insertAs = [&](const QString& declared, const Value& v, int id) {
        insertMoneyAs(declared, v, id);
    };
    auto setField = [&](const Value& v, int id) { setMoney(v, id); };
    auto money = [](const QString& t) { return Value(db::Currency::fromString(t)); };
    // The ways marked "amount" give a currency value, which past the range's
    // end there is none of.
    const struct {
        const char* name;
        std::function<void(const QString&, int)> write;
    } ways[] = {
        {"SQL number",
         [&](const QString& t, int id) {
             db->execute(QStringLiteral("INSERT INTO M VALUES (%1, %2)").arg(id).arg(t), 128);
         }},
        {"SQL text",
         [&](const QString& t, int id) {
             db->execute(QStringLiteral("INSERT INTO M VALUES (%1, '%2')").arg(id).arg(t), 128);
         }},
        {"SQL update",
         [&](const QString& t, int id) {
             db->execute(QStringLiteral("INSERT INTO M VALUES (%1, 0)").arg(id), 128);
             db->execute(QStringLiteral("UPDATE M SET m = %1 WHERE id = %2").arg(t).arg(id), 128);
         }},
        {"bound amount",
         [&](const QString& t, int id) { insertAs(QStringLiteral("CURRENCY"), money(t), id); }},
        {"bound text",
         [&](const QString& t, int id) { insertAs(QStringLiteral("TEXT"), Value(t), id); }},
        {"dynaset amount", [&](const QString& t, int id) { setField(money(t), id); }},
    };
    const struct {
        const char* amount;
        bool stored;
    } cases[] = {
        {"922337203685477", true}, // the largest: no longer 922337203685476.75 in the file
        {"-922337203685477", true},
        {"922337203685476", true},
        {"900000000000000", true},
        {"922337203685477.0001", false},
        {"922337203685478", false},
        {"922337203685477.5807", false},
        {"-922337203685477.5808", false},
        {"922337203685476.9999", false}, // its REAL is that of 922337203685477
        {"123456789012345.6789", false},
        {"1234567890123.4567", false},
        {"100000000000.0001", false}, // sixteen digits
        {"99999999999.9999", true},   // fifteen
        {"123456789012.345", true},
        {"1234567890123.45", true},
        {"-12345678901234.5", true},
        {"-98765432109.8765", true},
        {"0.0001", true},
    };
    RawFile raw(path);
    int id = 0;
    for (const auto& c : cases) {
        const QString amount = QString::fromLatin1(c.amount);
        bool isCurrency = false;
        db::Currency::fromString(amount, &isCurrency);
        for (const auto& way : ways) {
            if (!isCurrency && QByteArray(way.name).endsWith("amount")) {
                continue;
            }
            ++id;
            SCOPED_TRACE(std::string(c.amount) + ", " + way.name);
            const int error = errorOf([&] { way.write(amount, id); });
            const Value back = scalar(QStringLiteral("SELECT m FROM M WHERE id = %1").arg(id));
            const double file = raw.real(QStringLiteral("SELECT m FROM M WHERE id = %1").arg(id));
            if (c.stored) {
                EXPECT_EQ(error, 0);
                const db::Currency given = db::Currency::fromString(amount);
                EXPECT_EQ(back.toCurrency().units, given.units);
                EXPECT_EQ(file, given.toDouble()) << QString::number(file, 'f', 6).toStdString();
            } else {
                EXPECT_TRUE(error == db::err::Overflow || error == db::err::NumericOverflow)
                    << error;
                EXPECT_TRUE(back.isNull() || back.toCurrency().units == 0)
                    << back.toString().toStdString();
                db->execute(QStringLiteral("DELETE FROM M WHERE id = %1").arg(id), 128);
            }
        }
    }
    // A number worked out in floating point from 10^11 up is stored only
    // when it is the REAL of an amount the column holds.
    db->execute(QStringLiteral("INSERT INTO M VALUES (1000, 0.5)"), 128);
    EXPECT_NE(errorOf([&] {
                  db->execute(QStringLiteral("UPDATE M SET m = CDbl(m) + 1234567890123.4567 "
                                             "WHERE id = 1000"),
                              128);
              }),
              0);
    EXPECT_EQ(
        errorOf([&] { insertAs(QStringLiteral("CURRENCY"), Value(1234567890123.4567), 1001); }),
        db::err::Overflow);
    EXPECT_EQ(errorOf([&] { setField(Value(123456789012345.67), 1002); }), db::err::Overflow);
    insertAs(QStringLiteral("CURRENCY"), Value(1234567890123.5), 1003);
    EXPECT_EQ(raw.real(QStringLiteral("SELECT m FROM M WHERE id = 1003")), 1234567890123.5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM M WHERE id > 1000")).toLong(), 1);
}

namespace {

// A table's CREATE text with each check written as earlier versions wrote
// it: the bare condition, without the test for Null in front.
QString withBareChecks(QString sql) {
    static const QRegularExpression nullFirst(QStringLiteral(R"(CHECK \("[^"]+" IS NULL OR \()"));
    for (auto m = nullFirst.match(sql); m.hasMatch(); m = nullFirst.match(sql)) {
        // The condition's own closing parenthesis, after its nested ones.
        qsizetype depth = 1;
        qsizetype i = m.capturedEnd();
        for (; i < sql.size() && depth > 0; ++i) {
            depth += sql[i] == u'(' ? 1 : sql[i] == u')' ? -1 : 0;
        }
        sql.remove(i - 1, 1);
        sql.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("CHECK ("));
    }
    return sql;
}

} // namespace

// Files made by earlier versions carry their checks in an earlier form: the
// bare condition (which SQLite evaluated in full for every Null of a wide,
// mostly empty row), and for money the range's own ends, which as REALs let
// an amount written as SQL text past the range. Opening such a file brings
// its checks to the current form once and keeps every row; a file holding an
// amount the new bounds refuse keeps its old bounds and takes the rest.
TEST_F(EngineSafety, OpeningAFileWithChecksOfEarlierVersionsBringsThemUpToDate) {
    const QString pastTheRange = QStringLiteral("922337203685477.5808");
    const QString newBounds = QStringLiteral("BETWEEN -922337203685477 AND 922337203685477)");
    const QString oldBounds =
        QStringLiteral("BETWEEN -922337203685477.5808 AND 922337203685477.5807)");
    const struct {
        const char* name;
        bool bare;                // checks in the bare form
        bool oldMoney;            // money checks with the old bounds
        const char* storedBefore; // by the old checks, 0: nothing
        bool moneyUpgraded;
    } cases[] = {
        {"bare, old bounds, amounts in the range", true, true, nullptr, true},
        {"bare, old bounds, an amount past the new bounds", true, true, "922337203685477.5", false},
        {"bare, new bounds", true, false, nullptr, true},
        {"current form, old bounds", false, true, nullptr, true},
        {"current form, old bounds, an amount past the new bounds", false, true,
         "922337203685477.5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->execute(QStringLiteral("CREATE TABLE M (id LONG, m CURRENCY, [Fee Paid] CURRENCY, "
                                   "note TEXT(5), n SHORT, d DATETIME)"),
                    128);
        db->execute(QStringLiteral("ALTER TABLE M ADD COLUMN extra CURRENCY"), 128);
        db->execute(QStringLiteral("INSERT INTO M VALUES (1, 123456.7891, -0.0001, 'abcde', "
                                   "-32768, #2026-12-15#, 922337203685477)"),
                    128);
        db->execute(QStringLiteral("INSERT INTO M (id, m) VALUES (2, -922337203685477)"), 128);
        ws.close();
        const QString current = RawFile(path).tableSql();
        ASSERT_TRUE(current.contains(newBounds));
        QString earlier = c.bare ? withBareChecks(current) : current;
        if (c.oldMoney) {
            earlier.replace(newBounds, oldBounds);
        }
        ASSERT_NE(earlier, current);
        {
            RawFile raw(path);
            const int version = raw.schemaVersion().toInt();
            QString quoted = earlier;
            quoted.replace(u'\'', QStringLiteral("''"));
            ASSERT_EQ(raw.exec(QStringLiteral("PRAGMA writable_schema=ON; "
                                              "UPDATE sqlite_schema SET sql = '%1' WHERE name = "
                                              "'M'; PRAGMA schema_version=%2; "
                                              "PRAGMA writable_schema=OFF")
                                   .arg(quoted)
                                   .arg(version + 1)),
                      SQLITE_OK);
            ASSERT_EQ(raw.tableSql(), earlier);
            if (c.bare) {
                EXPECT_TRUE(earlier.contains(QStringLiteral(
                    R"(CONSTRAINT "brevalto:3163:note" CHECK (length("note") <= 5))")));
                EXPECT_FALSE(earlier.contains(QStringLiteral("IS NULL OR")));
            }
            // The old bounds let the amount past the range through.
            EXPECT_EQ(raw.exec(QStringLiteral("SAVEPOINT p; INSERT INTO M (id, m) VALUES (3, %1); "
                                              "ROLLBACK TO p; RELEASE p")
                                   .arg(pastTheRange)),
                      c.oldMoney ? SQLITE_OK : SQLITE_CONSTRAINT);
            if (c.storedBefore) {
                ASSERT_EQ(raw.exec(QStringLiteral("INSERT INTO M (id, m) VALUES (4, %1)")
                                       .arg(QLatin1String(c.storedBefore))),
                          SQLITE_OK);
            }
        }

        db = &ws.openDatabase(path);
        EXPECT_EQ(scalar(QStringLiteral("SELECT m FROM M WHERE id = 1")).toCurrency().units,
                  1234567891);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT [Fee Paid] FROM M WHERE id = 1")).toCurrency().units, -1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT extra FROM M WHERE id = 1")).toCurrency().units,
                  db::Currency::fromString(QStringLiteral("922337203685477")).units);
        EXPECT_EQ(scalar(QStringLiteral("SELECT note FROM M WHERE id = 1")).toString(),
                  QStringLiteral("abcde"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT m FROM M WHERE id = 2")).toCurrency().units,
                  db::Currency::fromString(QStringLiteral("-922337203685477")).units);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM M")).toLong(),
                  c.storedBefore ? 3 : 2);
        // Every check refuses what it refused before, with its own error.
        const struct {
            const char* values;
            int error;
        } refused[] = {{"(5, 'abcdef', 1, NULL)", db::err::FieldTooSmall},
                       {"(5, 'x', 'abc', NULL)", 0},
                       {"(5, 'x', 32768, NULL)", 0},
                       {"(5, 'x', 1, #0099-12-31#)", 0}};
        for (const auto& r : refused) {
            SCOPED_TRACE(r.values);
            const int error = errorOf([&] {
                db->execute(QStringLiteral("INSERT INTO M (id, note, n, d) VALUES %1")
                                .arg(QLatin1String(r.values)),
                            128);
            });
            EXPECT_NE(error, 0);
            if (r.error) {
                EXPECT_EQ(error, r.error);
            }
        }
        // A row of Nulls passes them all.
        db->execute(QStringLiteral("INSERT INTO M (id) VALUES (7)"), 128);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM M WHERE id = 5")).toLong(), 0);
        for (const char* column : {"m", "[Fee Paid]", "extra"}) {
            SCOPED_TRACE(column);
            const int error = errorOf([&] {
                db->execute(QStringLiteral("INSERT INTO M (id, %1) VALUES (5, %2)")
                                .arg(QLatin1String(column), pastTheRange),
                            128);
            });
            if (c.moneyUpgraded) {
                EXPECT_TRUE(error == db::err::Overflow || error == db::err::NumericOverflow)
                    << error;
            }
            db->execute(QStringLiteral("INSERT INTO M (id, %1) VALUES (6, 123.4567)")
                            .arg(QLatin1String(column)),
                        128);
            EXPECT_EQ(
                scalar(QStringLiteral("SELECT %1 FROM M WHERE id = 6").arg(QLatin1String(column)))
                    .toCurrency()
                    .units,
                1234567);
            db->execute(QStringLiteral("DELETE FROM M WHERE id IN (5, 6)"), 128);
        }
        ws.close();
        EXPECT_TRUE(integrityOkReadOnly(path));
        {
            QString expected = current;
            if (!c.moneyUpgraded) {
                expected.replace(newBounds, oldBounds);
            }
            EXPECT_EQ(RawFile(path).tableSql(), expected);
        }
        // Nothing is changed a second time.
        const QString version = RawFile(path).schemaVersion();
        ws.openDatabase(path);
        ws.close();
        EXPECT_EQ(RawFile(path).schemaVersion(), version);

        db = &ws.openDatabase(path);
        db->execute(QStringLiteral("DROP TABLE M"), 128);
    }
}

// A reference on the very fields of its table's key (Pupil_Sizes: one row a
// pupil, keyed by the pupil) is found through the key's index, and has no
// index of its own that every row added or removed would be written to
// twice; a reference on other fields keeps its own. Its rule holds either
// way, and it gets its own index back when the key's goes.
TEST_F(EngineSafety, AReferenceOnItsTablesKeyIsFoundThroughTheKeysIndex) {
    makeTableKeyedByItsReference({"a", "b"});
    db->execute(QStringLiteral("CREATE TABLE R (pid LONG CONSTRAINT RKeyP REFERENCES P (id), "
                               "k LONG, CONSTRAINT R_PK PRIMARY KEY (pid, k))"),
                128);
    const auto physical = [&](const char* table) {
        db->close();
        const QStringList out = RawFile(path).indexes(QLatin1String(table));
        db = &ws.openDatabase(path);
        return out;
    };
    // The rules hold, with their own errors, and the engine still knows the
    // reference by its name.
    const auto rulesHold = [&](const char* table, const char* columns, const char* rest) {
        SCOPED_TRACE(table);
        const QString T = QLatin1String(table);
        const auto insert = [&](int pid) {
            db->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3%4)")
                            .arg(T, QLatin1String(columns))
                            .arg(pid)
                            .arg(QLatin1String(rest)),
                        128);
        };
        EXPECT_EQ(errorOf([&] { insert(9); }), db::err::RelatedRecordRequired);
        insert(1);
        EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("DELETE FROM P WHERE id = 1"), 128); }),
                  db::err::RelatedRecordsExist);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE pid = 1").arg(T)).toLong(),
                  1);
        db->execute(QStringLiteral("DELETE FROM %1").arg(T), 128);
        bool named = false;
        for (const auto& x : db->tableDef(T).indexes) {
            named = named || (x.foreign && x.name == T + QStringLiteral("KeyP"));
        }
        EXPECT_TRUE(named);
    };
    EXPECT_EQ(physical("S"), QStringList{QStringLiteral("S.S_PK")});
    EXPECT_EQ(physical("R"), (QStringList{QStringLiteral("R.RKeyP"), QStringLiteral("R.R_PK")}));
    rulesHold("S", "pid", "");
    rulesHold("R", "pid, k", ", 1");

    db->execute(QStringLiteral("ALTER TABLE S DROP CONSTRAINT S_PK"), 128);
    EXPECT_EQ(physical("S"), QStringList{QStringLiteral("S.SKeyP")});
    rulesHold("S", "pid", "");
    db->execute(QStringLiteral("ALTER TABLE S ADD CONSTRAINT S_PK PRIMARY KEY (pid)"), 128);
    EXPECT_EQ(physical("S"), QStringList{QStringLiteral("S.S_PK")});
    rulesHold("S", "pid", "");
    db->execute(QStringLiteral("ALTER TABLE S DROP CONSTRAINT SKeyP"), 128);
    EXPECT_EQ(physical("S"), QStringList{QStringLiteral("S.S_PK")});
    db->execute(QStringLiteral("INSERT INTO S (pid) VALUES (9)"), 128);
    db->close();
    EXPECT_TRUE(integrityOkReadOnly(path));
}

// Files made by earlier versions hold an index for such a reference beside
// its table's key: opening one drops it once, keeping every row and rule.
TEST_F(EngineSafety, OpeningAFileWithAnIndexOfAReferenceOnTheKeyDropsIt) {
    makeTableKeyedByItsReference({"a"});
    db->execute(QStringLiteral("INSERT INTO S (pid, note) VALUES (1, 'x')"), 128);
    ws.close();
    {
        RawFile raw(path);
        ASSERT_EQ(raw.exec(QStringLiteral(R"(CREATE INDEX "S.SKeyP" ON "S" ("pid"))")), SQLITE_OK);
        ASSERT_EQ(raw.indexes(QStringLiteral("S")),
                  (QStringList{QStringLiteral("S.SKeyP"), QStringLiteral("S.S_PK")}));
    }
    db = &ws.openDatabase(path);
    EXPECT_EQ(scalar(QStringLiteral("SELECT note FROM S WHERE pid = 1")).toString(),
              QStringLiteral("x"));
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("INSERT INTO S (pid) VALUES (9)"), 128); }),
              db::err::RelatedRecordRequired);
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("DELETE FROM P"), 128); }),
              db::err::RelatedRecordsExist);
    ws.close();
    EXPECT_EQ(RawFile(path).indexes(QStringLiteral("S")), QStringList{QStringLiteral("S.S_PK")});
    EXPECT_TRUE(integrityOkReadOnly(path));
    // Nothing is changed a second time.
    const QString version = RawFile(path).schemaVersion();
    ws.openDatabase(path);
    ws.close();
    EXPECT_EQ(RawFile(path).schemaVersion(), version);
    db = &ws.openDatabase(path);
}

// A statement stopped while it runs, at a random moment, from another thread
// (as a signal handler would): it fails with 3059 at once, not when it would
// have ended, and the transaction it wrote in is undone whole. Once
// statements are allowed again the same connection works as before.
TEST_F(EngineSafety, AnInterruptedStatementStopsAtOnceAndItsTransactionIsUndone) {
    fill(40);
    const long long before = count(path);
    // Pairings of the rows enough to run for minutes.
    const QString slow = QStringLiteral(
        "UPDATE Rows SET t = t WHERE (SELECT count(*) FROM Rows A, Rows B, Rows C, Rows D, "
        "Rows E, Rows F, Rows G) < 0");
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ws.beginTrans();
        db->execute(QStringLiteral("INSERT INTO Rows VALUES (%1, 'added')").arg(1000 + attempt),
                    160);
        std::atomic<long long> stoppedAt{0};
        QElapsedTimer clock;
        clock.start();
        const int delayMs = QRandomGenerator::global()->bounded(20, 400);
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            stoppedAt = clock.elapsed();
            db::interruptStatements();
        });
        const int error = errorOf([&] { db->execute(slow, 160); });
        const long long failedAt = clock.elapsed();
        stopper.join();
        EXPECT_EQ(error, db::err::Canceled);
        EXPECT_LT(failedAt - stoppedAt.load(), 1000) << "after " << delayMs << " ms";
        // Until allowed again, a statement that starts stops too.
        EXPECT_EQ(errorOf([&] { db->execute(slow, 160); }), db::err::Canceled);
        db::allowStatements();
        try {
            ws.rollback();
        } catch (const db::EngineError&) {
            // SQLite may have undone the transaction itself.
        }
        // What each attempt before kept, and nothing of this one.
        EXPECT_EQ(count(path), before + attempt);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Rows WHERE t = 'added'")).toLong(),
                  0);
        db->execute(QStringLiteral("INSERT INTO Rows VALUES (%1, 'kept')").arg(2000 + attempt),
                    160);
    }
    EXPECT_EQ(count(path), before + 3);
}
