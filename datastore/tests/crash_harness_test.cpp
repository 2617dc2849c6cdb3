// Programs killed at random moments: in a long transaction, a compact, an
// upgrade from an old version, the stored-query refresh, a merge and a
// script run. After every kill the original file opens, passes SQLite's
// integrity check and holds all of the work or none of it; a new file is
// either absent or whole, and a retry is never blocked.
//
// The test suite strikes a few times per operation (BREVALTO_CRASH_KILLS,
// default 2); the stress program built from this file strikes hundreds of
// times. BREVALTO_CRASH_SEED repeats a run.
#include "datastore/DB_Copy_Merge.h"
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_Run_SQL.h"
#include "datastore/testing/Old_Database_Generator.h"
#include "datastore/tests/rules_support.h"

#include "platform/db/transaction.h"
#include "services/Globals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#ifndef BREVALTO_CRASH_KILLS_DEFAULT
// Forks a child for each round, lets it work on a temporary database, kills it and then examines
// the files from the parent. Each test hands strike three functions: prepare restores the starting
// state, operation runs in the child, and check judges what is left. Round 0 runs unkilled, which
// proves that the operation works and gives the time span for the random kills. Nothing the child
// held in memory comes back, so the files are the only evidence, mostly compared by fingerprint.
#define BREVALTO_CRASH_KILLS_DEFAULT 2
#endif

namespace {

using rules_test::ClosedSchoolFixture;

// An unset variable or one that is not a number reads as 0, and 0 or less falls back to the
// default. With "5" each operation is struck five times.
int killsPerOperation() {
    const int n = qEnvironmentVariableIntValue("BREVALTO_CRASH_KILLS");
    return n > 0 ? n : BREVALTO_CRASH_KILLS_DEFAULT;
}

// One engine serves the whole process, so the kill moments of later tests depend on how many draws
// the earlier ones made.
std::mt19937& rng() {
    static std::mt19937 engine = [] {
        bool ok = false;
        unsigned seed = qEnvironmentVariable("BREVALTO_CRASH_SEED").toUInt(&ok);
        if (!ok) {
            seed = unsigned(QDateTime::currentMSecsSinceEpoch());
        }
        // Printed so that a failing run can be started again with the same draws. The kill times
        // are also scaled by the measured run time, so the moments come close but need not be
        // identical.
        std::printf("crash harness seed: %u (BREVALTO_CRASH_SEED)\n", seed);
        return std::mt19937(seed);
    }();
    return engine;
}

// Row counts of every table: equal counts before and after is what "all or
// nothing" is measured by, quickly enough to run after every kill.
QStringList fingerprint(const QString& path) {
    // Gives entries such as "Families=5" and a last one with the names of the stored queries. Only
    // counts are compared, so a changed value inside a row would go unnoticed.
    QStringList out;
    db::Workspace workspace;
    db::Database& database = workspace.openDatabase(path);
    for (const db::TableInfo& table : database.tableDefs()) {
        std::unique_ptr<db::Recordset> rs = database.openRecordset(
            QStringLiteral("SELECT count(*) FROM [") + table.name + QStringLiteral("]"),
            db::RecordsetType::Snapshot);
        out << table.name + QLatin1Char('=') + rs->field(0).toString();
    }
    out << QStringLiteral("queries=") + database.queryDefNames().join(u',');
    return out;
}

bool integrityOk(const QString& path) {
    // SQLite takes a file of zero bytes for a valid empty database, so the size is tested as well.
    return db::quickCheck(path) && QFileInfo(path).size() > 0;
}

class CrashHarness : public ClosedSchoolFixture {
protected:
    // Runs `operation` in a child process: once to the end (timing it and
    // checking the finished state), then killed at random moments within
    // that time. `check(finished)` runs after each, with the child's files
    // closed; `prepare` before each.
    void strike(const char* what, const std::function<void()>& prepare,
                const std::function<void()>& operation,
                const std::function<void(bool finished)>& check) {
        SCOPED_TRACE(what);
        qint64 fullRun = 0;
        const int kills = killsPerOperation();
        // One round more than the number of kills: with 2 kills, round 0 runs to its end and
        // rounds 1 and 2 are struck.
        for (int round = 0; round <= kills; ++round) {
            prepare();
            // An SQLite connection must not be carried across a fork, so the parent lets go of its
            // current database before the child starts.
            DB_Close_All();
            QElapsedTimer timer;
            timer.start();
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            // The child must leave through _exit. A normal return would go on with the remaining
            // tests in a second process and tear down the fixture that the parent still uses.
            if (child == 0) {
                try {
                    operation();
                } catch (...) {
                    // The exit code tells the cause in round 0: 3 is an exception, while 4 is used
                    // by the operations whose call reported failure.
                    _exit(3);
                }
                _exit(0);
            }
            bool finished = false;
            int status = 0;
            if (round == 0) {
                waitpid(child, &status, 0);
                // In microseconds, and at least 1000, so that a very quick operation still leaves
                // a span to draw from. A run of 25 ms gives kills between 0 and 25000.
                fullRun = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << " " << status;
                finished = true;
            } else {
                std::uniform_int_distribution<qint64> when(0, fullRun);
                usleep(useconds_t(when(rng())));
                kill(child, SIGKILL);
                // Waiting makes sure that the child is gone and its file locks are released before
                // check opens the same files.
                waitpid(child, &status, 0);
                // A child that ended before the signal stays a zombie until it is waited for, so
                // the kill has no effect and it counts as finished.
                finished = WIFEXITED(status);
            }
            SCOPED_TRACE(round);
            check(finished);
            // A fatal check inside a lambda leaves only that lambda, so the remaining rounds have
            // to be stopped here.
            if (HasFatalFailure()) {
                return;
            }
        }
    }

    // Removes the temporary files a killed build may leave (they never carry
    // the name of a database).
    void sweep() const {
        const QDir folder(tempPath(QString()));
        for (const QString& name : folder.entryList({QStringLiteral("~*")}, QDir::Files)) {
            QFile::remove(folder.filePath(name));
        }
    }
};

TEST_F(CrashHarness, LongTransaction) {
    const QString path = copySchool(QStringLiteral("long.mdb"));
    {
        db::Workspace workspace;
        workspace.openDatabase(path).execute(
            QStringLiteral("CREATE TABLE Crash_Rows (n LONG, t TEXT)"), 128);
    }
    constexpr int Rows = 400;
    strike(
        "long transaction", [] {},
        [&] {
            db::Workspace workspace;
            db::Database& database = workspace.openDatabase(path);
            // Without the transaction each insert would be kept by itself, and a kill halfway
            // would leave part of the rows. A killed child runs no destructor, so undoing them
            // falls to the next open of the file.
            db::Transaction trans(workspace);
            for (int i = 0; i < Rows; ++i) {
                database.execute(QStringLiteral("INSERT INTO Crash_Rows VALUES (%1, '%2')")
                                     .arg(i)
                                     .arg(QString(200, u'x')),
                                 128);
            }
            trans.commit();
        },
        [&](bool) {
            ASSERT_TRUE(integrityOk(path));
            db::Workspace workspace;
            db::Database& database = workspace.openDatabase(path);
            std::unique_ptr<db::Recordset> rs = database.openRecordset(
                QStringLiteral("SELECT count(*) FROM Crash_Rows"), db::RecordsetType::Snapshot);
            const long long n = rs->field(0).toLong();
            // Nothing is deleted between rounds, so each committed run adds 400 rows. After round
            // 0 there are 400, a kill before the commit leaves 400 and one after it gives 800. A
            // count of 650 would mean a half-kept transaction.
            EXPECT_TRUE(n % Rows == 0) << n;
        });
}

TEST_F(CrashHarness, Compact) {
    const QString path = copySchool(QStringLiteral("compact me.mdb"));
    const QStringList before = fingerprint(path);
    const QString target = tempPath(QStringLiteral("compacted.mdb"));
    strike(
        "compact", [&] { db::removeDatabaseFile(target); },
        [&] { DB_Compact_Database(path, target); },
        [&](bool finished) {
            ASSERT_TRUE(integrityOk(path));
            EXPECT_EQ(fingerprint(path), before);
            if (finished) {
                ASSERT_TRUE(QFileInfo::exists(target));
            }
            // A killed compact may leave no target, but one that exists under the final name must
            // be complete.
            if (QFileInfo::exists(target)) {
                EXPECT_TRUE(integrityOk(target));
                EXPECT_EQ(fingerprint(target), before);
                db::removeDatabaseFile(target);
            }
            // Nothing blocks the retry.
            sweep();
            // The retry runs in the parent. The target was removed above, so only something the
            // killed child left behind could stand in its way.
            ASSERT_TRUE(DB_Compact_Database(path, target));
            EXPECT_EQ(fingerprint(target), before);
        });
}

TEST_F(CrashHarness, UpgradeFromAnOldVersion) {
    const QString old = tempPath(QStringLiteral("Term5.mdb"));
    const QString copy = tempPath(QStringLiteral("uTerm5.mdb"));
    datastore::testing::createOldDatabase(old, 5);
    const QStringList before = fingerprint(old);
    QStringList upgraded;
    strike(
        "upgrade",
        [&] {
            db::removeDatabaseFile(copy);
            QFile::remove(db::lockFileName(copy));
            sweep();
        },
        [&] {
            // The queue filled here is the child's own copy, so unused answers do not pile up in
            // the parent. Yes agrees to the upgrade and the two others answer later boxes.
            boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk, ui::AnswerOk});
            QString opened;
            if (!DB_Open_Database(old, true, opened)) {
                _exit(4);
            }
            DB_Close_All();
        },
        [&](bool finished) {
            ASSERT_TRUE(integrityOk(old));
            EXPECT_EQ(fingerprint(old), before);
            if (finished) {
                ASSERT_TRUE(QFileInfo::exists(copy));
            }
            if (QFileInfo::exists(copy)) {
                // Only a whole upgrade carries the copy's name.
                EXPECT_TRUE(integrityOk(copy));
                const QStringList now = fingerprint(copy);
                // Round 0 must leave a copy, so the pattern comes from an unkilled upgrade, and a
                // copy found after a kill has to match it.
                if (upgraded.isEmpty()) {
                    upgraded = now;
                }
                EXPECT_EQ(now, upgraded);
            }
        });
}

TEST_F(CrashHarness, StoredQueryRefresh) {
    const QString path = copySchool(QStringLiteral("refresh.mdb"));
    const QStringList before = fingerprint(path);
    strike(
        "stored-query refresh", [] {},
        [&] {
            if (!DB_Open_File(path) || !DB_Create_Querydefs()) {
                _exit(4);
            }
            DB_Close_All();
        },
        [&](bool) {
            ASSERT_TRUE(integrityOk(path));
            // Every query is there, whatever moment the kill came.
            EXPECT_EQ(fingerprint(path), before);
        });
}

TEST_F(CrashHarness, Merge) {
    const QString source = copySchool(QStringLiteral("source.mdb"));
    const QString empty = tempPath(QStringLiteral("empty.mdb"));
    {
        QString name = empty;
        ASSERT_TRUE(DB_Create_Database(name, false));
        DB_Close_All();
    }
    // The empty file is made once and copied to the target before each round, so this print is the
    // "nothing merged" state for all of them.
    const QStringList emptyPrint = fingerprint(empty);
    const QString target = tempPath(QStringLiteral("target.mdb"));
    QStringList merged;
    strike(
        "merge",
        [&] {
            db::removeDatabaseFile(target);
            QFile::remove(db::lockFileName(target));
            sweep();
            ASSERT_TRUE(db::copyDatabaseFile(empty, target));
        },
        [&] {
            if (!DB_Merge_Databases(source, target)) {
                _exit(4);
            }
        },
        [&](bool finished) {
            ASSERT_TRUE(integrityOk(target));
            const QStringList now = fingerprint(target);
            if (finished && merged.isEmpty()) {
                merged = now;
                // If the merge added nothing, both allowed states would be the same and the check
                // below could not tell them apart.
                EXPECT_NE(merged, emptyPrint);
            }
            EXPECT_TRUE(now == emptyPrint || now == merged) << now.join(u' ').toStdString();
        });
}

TEST_F(CrashHarness, ScriptRun) {
    const QString path = copySchool(QStringLiteral("script.mdb"));
    const QString script = tempPath(QStringLiteral("holidays.sql"));
    constexpr int Days = 300;
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Dates from 2040 on set the script's rows apart from the school's own holidays, so one
        // condition can both count and delete them. The 300 days run from 1 January to 26 October
        // 2040.
        const QDate first(2040, 1, 1);
        for (int i = 0; i < Days; ++i) {
            f.write(QStringLiteral("INSERT INTO Holidays (Day_Off) VALUES (#%1#);\r\n")
                        .arg(first.addDays(i).toString(QStringLiteral("MM/dd/yyyy")))
                        .toUtf8());
        }
    }
    strike(
        "script run",
        [&] {
            // Clears the rows of the round before. Without this, a finished round would leave its
            // 300 days in place for the next one.
            db::Workspace workspace;
            workspace.openDatabase(path).execute(
                QStringLiteral("DELETE FROM Holidays WHERE Day_Off >= #01/01/2040#"), 128);
        },
        [&] {
            QString result;
            // The script runs against the current database, so the file has to be opened first.
            // The || skips the script if that fails.
            if (!DB_Open_File(path) || !Run_SQL_Script(script, result)) {
                _exit(4);
            }
            DB_Close_All();
        },
        [&](bool) {
            ASSERT_TRUE(integrityOk(path));
            db::Workspace workspace;
            std::unique_ptr<db::Recordset> rs = workspace.openDatabase(path).openRecordset(
                QStringLiteral("SELECT count(*) FROM Holidays WHERE Day_Off >= #01/01/2040#"),
                db::RecordsetType::Snapshot);
            const long long n = rs->field(0).toLong();
            // The 300 statements count as one piece of work: 137 rows would mean that a broken-off
            // script was partly kept.
            EXPECT_TRUE(n == 0 || n == Days) << n;
        });
}

} // namespace
