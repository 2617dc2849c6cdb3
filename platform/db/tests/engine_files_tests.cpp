// Files: the lock file, refusal of files that are not ours, compact, convert,
// repair, and a process killed in the middle of a transaction.
#include "damage_support.h"
#include "engine_test_support.h"

#include "platform/db/engine_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>
#include <unistd.h>

using db::Value;
using enginetest::EngineTest;
using enginetest::errorOf;
using enginetest::readAll;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

bool integrityOk(const QString& path) {
    sqlite3* c = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(c);
        return false;
    }
    static const bool noSkip = false;
    db::detail::registerEngineFunctions(c, &noSkip);
    db::dialect::registerFunctions(c);
    sqlite3_stmt* s = nullptr;
    bool ok = sqlite3_prepare_v2(c, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
              sqlite3_step(s) == SQLITE_ROW &&
              qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") == 0;
    sqlite3_finalize(s);
    sqlite3_close(c);
    return ok;
}

class EngineFiles : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->execute(
            QStringLiteral("CREATE TABLE Rows (n LONG CONSTRAINT Rows_PK PRIMARY KEY, t TEXT)"),
            160);
        db->createQueryDef(
            QStringLiteral("Qry_Insert_Row"),
            QStringLiteral(
                "PARAMETERS p_n Long, p_t Text; INSERT INTO Rows (n, t) VALUES (p_n, p_t)"));
        db->execute(QStringLiteral("INSERT INTO Rows VALUES (-1, 'first')"), 160);
    }
    long long rowsIn(const QString& file) {
        db::Workspace w;
        auto rs = w.openDatabase(file).openRecordset(QStringLiteral("SELECT count(*) FROM Rows"),
                                                     db::RecordsetType::Snapshot);
        return rs->field(0).toLong();
    }
};

} // namespace

TEST_F(EngineFiles, LockFileIsMadeWhileOpenAndRemovedOnClose) {
    EXPECT_EQ(db::lockFileName(QStringLiteral("/data/school.MDB")),
              QStringLiteral("/data/school.ldb"));
    const QString lock = db::lockFileName(path);
    ASSERT_TRUE(QFile::exists(lock));
    EXPECT_TRUE(readAll(lock).contains(QByteArray::number(qlonglong(getpid()))));
    // A second open of the same file keeps the lock file until both close.
    {
        db::Workspace second;
        db::Database& again = second.openDatabase(path);
        ws.closeDatabase(*db);
        EXPECT_TRUE(QFile::exists(lock));
        again.close();
    }
    EXPECT_FALSE(QFile::exists(lock));
    // One left by a process that is gone, or one we cannot read, stops
    // nothing and goes with the close.
    const QByteArray leftovers[] = {"999999999\n", "",
                                    QByteArray("\x00\xff junk from another program", 28),
                                    "999999999\n999999998\n"};
    for (const QByteArray& content : leftovers) {
        SCOPED_TRACE(content.toHex().toStdString());
        write(lock, content);
        db::Database& again = ws.openDatabase(path);
        EXPECT_TRUE(again.isOpen());
        EXPECT_EQ(readAll(lock), QByteArray::number(qlonglong(getpid())) + '\n');
        again.close();
        EXPECT_FALSE(QFile::exists(lock));
    }
    db = &ws.openDatabase(path);
}

TEST_F(EngineFiles, FilesThatAreNotOursAreRefusedUnchanged) {
    const QString missing = file(QStringLiteral("none.mdb"));
    try {
        ws.openDatabase(missing);
        FAIL();
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.number(), db::err::CannotFindFile);
        EXPECT_EQ(e.description(), QStringLiteral("Could not find file '%1'.").arg(missing));
    }
    EXPECT_FALSE(QFile::exists(missing));
    sqlite3* plain = nullptr;
    const QString foreign = file(QStringLiteral("foreign.mdb"));
    sqlite3_open(foreign.toUtf8().constData(), &plain);
    sqlite3_exec(plain, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(plain);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"text.mdb", "Family,Name\r\n1,Smith\r\n"},
        {"empty.mdb", QByteArray()},
        {"old.mdb", QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24) +
                        QByteArray(2000, '\x07')},
    };
    for (const auto& c : cases) {
        write(file(QString::fromLatin1(c.name)), c.bytes);
    }
    for (const QString& name : {QStringLiteral("text.mdb"), QStringLiteral("empty.mdb"),
                                QStringLiteral("old.mdb"), QStringLiteral("foreign.mdb")}) {
        SCOPED_TRACE(name.toStdString());
        const QString p = file(name);
        const QByteArray before = readAll(p);
        try {
            ws.openDatabase(p);
            ADD_FAILURE();
        } catch (const db::EngineError& e) {
            EXPECT_EQ(e.number(), db::err::UnrecognizedFormat);
            EXPECT_EQ(e.description(), QStringLiteral("Unrecognized database format '%1'.").arg(p));
        }
        EXPECT_EQ(readAll(p), before);
        // Repair cannot make one of ours out of it either, and leaves it
        // alone; compact and convert refuse it and write no copy.
        EXPECT_NE(errorOf([&] { db::repairDatabase(p); }), 0);
        const QString copy = file(QStringLiteral("copy.mdb"));
        EXPECT_EQ(errorOf([&] { db::compactDatabase(p, copy); }), db::err::UnrecognizedFormat);
        EXPECT_EQ(errorOf([&] { db::convertDatabase(p, copy); }), db::err::UnrecognizedFormat);
        EXPECT_FALSE(QFile::exists(copy));
        EXPECT_FALSE(QFile::exists(db::lockFileName(p)));
        EXPECT_EQ(readAll(p), before);
    }
    EXPECT_EQ(errorOf([&] { ws.createDatabase(path); }), 3204);
}

TEST_F(EngineFiles, CompactConvertAndRepairKeepTheData) {
    db->execute(QStringLiteral("INSERT INTO Rows VALUES (2, 'two')"), 160);
    ws.close();
    const QString compacted = file(QStringLiteral("compact.mdb"));
    const QString converted = file(QStringLiteral("u_school.mdb"));
    db::compactDatabase(path, compacted);
    db::convertDatabase(path, converted);
    for (const QString& p : {compacted, converted}) {
        EXPECT_EQ(rowsIn(p), 2);
        db::Workspace w;
        EXPECT_EQ(w.openDatabase(p).queryDefNames(), QStringList{"Qry_Insert_Row"});
    }
    // The target must be new; a failed compact leaves the source as it was.
    const QByteArray source = readAll(path);
    EXPECT_EQ(errorOf([&] { db::compactDatabase(path, compacted); }), 3204);
    EXPECT_NE(
        errorOf([&] { db::compactDatabase(path, file(QStringLiteral("no/such/folder/x.mdb"))); }),
        0);
    EXPECT_EQ(readAll(path), source);
    EXPECT_EQ(errorOf([&] {
                  db::compactDatabase(file(QStringLiteral("gone.mdb")),
                                      file(QStringLiteral("x.mdb")));
              }),
              db::err::CannotFindFile);

    db::repairDatabase(path); // a sound file stays as it is
    EXPECT_EQ(rowsIn(path), 2);
    db = &ws.openDatabase(path);
}

TEST_F(EngineFiles, RepairRebuildsADamagedIndex) {
    for (int i = 0; i < 400; ++i) {
        db->execute(QStringLiteral("INSERT INTO Rows VALUES (%1, 'row %1')").arg(i), 160);
    }
    ws.close();
    // Break the primary-key index behind SQLite's back.
    {
        sqlite3* c = nullptr;
        sqlite3_open(path.toUtf8().constData(), &c);
        sqlite3_exec(c,
                     "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = replace(sql, "
                     "'(\"n\")', '(\"t\")') "
                     "WHERE type = 'index' AND name = 'Rows.Rows_PK';",
                     nullptr, nullptr, nullptr);
        sqlite3_close(c);
    }
    ASSERT_FALSE(integrityOk(path));
    db::repairDatabase(path);
    EXPECT_TRUE(integrityOk(path));
    EXPECT_EQ(rowsIn(path), 401);
    db = &ws.openDatabase(path);
}

TEST_F(EngineFiles, AProcessKilledInATransactionLeavesAllOrNothing) {
    ws.close();
    // Rolled back: a transaction small enough to stay in the page cache (its
    // journal undoes nothing and must still go), and one large enough to
    // have written pages into the file (its journal must be played back).
    const struct {
        const char* mode;
        int rows;
    } cases[] = {{"rollback", 2000}, {"rollback", 200000}, {"commit", 20000}};
    for (const auto& [mode, rows] : cases) {
        SCOPED_TRACE(std::string(mode) + " " + std::to_string(rows));
        const qint64 sizeBefore = QFileInfo(path).size();
        QProcess child;
        child.start(QStringLiteral(ENGINE_CRASH_HELPER),
                    {path, QString::fromLatin1(mode), QString::number(rows)});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForReadyRead(120000)) << child.readAllStandardError().toStdString();
        EXPECT_TRUE(child.readAllStandardOutput().startsWith("ready"));
        child.kill(); // SIGKILL
        child.waitForFinished(10000);
        // Killed with its transaction open, it left the journal that undoes it.
        EXPECT_EQ(QFile::exists(path + QStringLiteral("-journal")),
                  QLatin1String(mode) == QLatin1String("rollback"));
        if (QLatin1String(mode) == QLatin1String("rollback")) {
            EXPECT_EQ(QFileInfo(path).size() > sizeBefore, rows > 100000);
        }
        // The lock file it left names a process that is gone.
        EXPECT_TRUE(QFile::exists(db::lockFileName(path)));
        db::Workspace w;
        db::Database& d = w.openDatabase(path);
        auto rs = d.openRecordset(QStringLiteral("SELECT count(*) FROM Rows"),
                                  db::RecordsetType::Snapshot);
        const long long n = rs->field(0).toLong();
        rs.reset();
        d.close();
        EXPECT_TRUE(integrityOk(path));
        EXPECT_EQ(n, QLatin1String(mode) == QLatin1String("commit") ? 20001 : 1);
        if (QLatin1String(mode) == QLatin1String("rollback")) {
            EXPECT_EQ(QFileInfo(path).size(), sizeBefore);
        }
        EXPECT_FALSE(QFile::exists(db::lockFileName(path)));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
    db = &ws.openDatabase(path);
}

TEST_F(EngineFiles, RepairKeepsTheRowsADamagedPageDoesNotHold) {
    const QString filler(250, QLatin1Char('r'));
    ws.beginTrans();
    for (int i = 0; i < 400; ++i) {
        db->execute(QStringLiteral("INSERT INTO Rows VALUES (%1, '%2')").arg(i).arg(filler), 160);
    }
    ws.commitTrans();
    ws.close();
    // Overwrite one leaf page of the table's rows in the middle of the file.
    ASSERT_GT(enginetest::leafPages(path, QStringLiteral("Rows")), 10);
    ASSERT_TRUE(enginetest::damageMiddlePage(path, QStringLiteral("Rows")));
    ASSERT_FALSE(integrityOk(path));
    db::repairDatabase(path);
    EXPECT_TRUE(integrityOk(path));
    const long long kept = rowsIn(path);
    EXPECT_GT(kept, 401 - 20) << "rows kept: " << kept;
    EXPECT_LT(kept, 401);
    db = &ws.openDatabase(path);
    EXPECT_EQ(db->queryDefNames(), QStringList{"Qry_Insert_Row"});
}

// A file whose writer ended in the middle of a commit: pages of the change
// already in the file, the journal that undoes them beside it. Every
// read-only use plays the journal back first and sees the file as it was
// before the change; none takes it for a file that is not ours or damaged.
TEST_F(EngineFiles, ReadOnlyUsesOfAFileLeftMidCommitPlayItsJournalBack) {
    const long long before = rowsIn(path);
    ws.close();
    // A writer whose change no longer fits its page cache: SQLite writes
    // pages into the file before the commit. A copy of the file and its
    // journal taken then is what a kill at that moment leaves.
    sqlite3* writer = db::detail::openConnection(path, SQLITE_OPEN_READWRITE);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
                           "PRAGMA cache_size=8; BEGIN; "
                           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                           "WHERE i < 3000) INSERT INTO Rows (n, t) SELECT i, "
                           "printf('%0200d', i) FROM k;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    const QByteArray fileBytes = readAll(path);
    const QByteArray journalBytes = readAll(path + QStringLiteral("-journal"));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(writer);
    ASSERT_FALSE(journalBytes.isEmpty());

    const auto leftMidCommit = [&](const QString& name) {
        const QString copy = file(name);
        write(copy, fileBytes);
        write(copy + QStringLiteral("-journal"), journalBytes);
        return copy;
    };
    const struct {
        const char* use;
        std::function<QString(const QString&)> run; // the file to count rows in
    } uses[] = {
        {"integrity check",
         [](const QString& f) {
             EXPECT_TRUE(db::quickCheck(f));
             return f;
         }},
        {"copy",
         [&](const QString& f) {
             const QString target = f + QStringLiteral(".copy.mdb");
             db::compactDatabase(f, target);
             return target;
         }},
        {"repair",
         [](const QString& f) {
             EXPECT_FALSE(db::repairDatabase(f).wasDamaged);
             return f;
         }},
        {"read-only open",
         [&](const QString& f) {
             db::Workspace w;
             auto rs = w.openDatabase(f, true).openRecordset(
                 QStringLiteral("SELECT count(*) FROM Rows"), db::RecordsetType::Snapshot);
             EXPECT_EQ(rs->field(0).toLong(), before);
             return f;
         }},
    };
    int n = 0;
    for (const auto& u : uses) {
        SCOPED_TRACE(u.use);
        const QString copy = leftMidCommit(QStringLiteral("left%1.mdb").arg(++n));
        QString result;
        const int error = errorOf([&] { result = u.run(copy); });
        ASSERT_EQ(error, 0);
        EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-journal")));
        EXPECT_TRUE(integrityOk(result));
        EXPECT_EQ(rowsIn(result), before);
    }
    db = &ws.openDatabase(path);
}

// What killed builds, upgrades and merges leave beside a file goes the next
// time a database there opens; what a live process is still working in, or
// holds a lock on, stays, and so do names that are not the program's.
TEST_F(EngineFiles, LeftoversOfProcessesThatAreGoneAreRemovedOnOpen) {
    ws.close();
    QProcess finished;
    finished.start(QStringLiteral("true"));
    ASSERT_TRUE(finished.waitForFinished(10000));
    const qint64 gone = finished.processId() > 0 ? finished.processId() : 0;
    QProcess living;
    living.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(living.waitForStarted(10000));
    const QString dead = QString::number(gone ? gone : 999999);
    const QString live = QString::number(living.processId());
    // A program holding an SQLite lock on an old-style working copy whose
    // lock file is gone.
    const QString held = file(QStringLiteral("~merge-fedcba987654.mdb"));
    ASSERT_TRUE(QFile::copy(path, held));
    QProcess holder;
    holder.start(QStringLiteral(ENGINE_CRASH_HELPER), {held, QStringLiteral("rollback"), "10"});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().toStdString();
    QFile::remove(db::lockFileName(held));

    const struct {
        QString name;
        QByteArray lockContent; // a lock file beside it when not empty
        bool kept;
    } cases[] = {
        {"~school-" + dead + "-1.tmp", dead.toLatin1(), false},
        {"~school-" + live + "-2.tmp", live.toLatin1(), true},
        {"~school.v2-" + dead + "-3.tmp", {}, true}, // another file's
        {"~merge-" + dead + "-0123456789ab.mdb", {}, false},
        {"~merge-" + live + "-0123456789ab.mdb", {}, true},
        {"~merge-a0a0a0a0a0a0.mdb", {}, false},
        {"~merge-b1b1b1b1b1b1.mdb", live.toLatin1(), true},
        {"~merge-c2c2c2c2c2c2.mdb", dead.toLatin1(), false},
        {"~merge-fedcba987654.mdb", {}, true},
        {"~notes.mdb", {}, true},
        {"~school-" + dead + "-4.mdb", {}, true},
        {"school-" + dead + "-5.tmp", {}, true},
    };
    for (const auto& c : cases) {
        const QString f = file(c.name);
        if (!QFile::exists(f)) {
            write(f, "leftover");
            write(f + QStringLiteral("-journal"), "journal");
        }
        if (!c.lockContent.isEmpty()) {
            write(db::lockFileName(f), c.lockContent + '\n');
        }
    }
    // A journal or lock file whose own file is already gone goes too.
    write(file("~school-" + dead + "-6.tmp-journal"), "journal");
    write(file("~school-" + dead + "-7.ldb"), dead.toLatin1());

    db = &ws.openDatabase(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString f = file(c.name);
        EXPECT_EQ(QFile::exists(f), c.kept);
        if (c.name != QLatin1String("~merge-fedcba987654.mdb")) {
            EXPECT_EQ(QFile::exists(f + QStringLiteral("-journal")), c.kept);
        }
        if (!c.lockContent.isEmpty()) {
            EXPECT_EQ(QFile::exists(db::lockFileName(f)), c.kept);
        }
    }
    EXPECT_FALSE(QFile::exists(file("~school-" + dead + "-6.tmp-journal")));
    EXPECT_FALSE(QFile::exists(file("~school-" + dead + "-7.ldb")));
    EXPECT_EQ(rowsIn(path), 1);
    holder.kill();
    holder.waitForFinished(10000);
    living.kill();
    living.waitForFinished(10000);
}

// The sweep removes only the names the program writes for the file opened:
// "~<its name>-<process>-<n>.tmp" with its journal and lock file, and a
// merge's "~merge-[<process>-]<12 hex digits>.<its suffix>". A name that only
// looks like one (the office's own "~budget-2024-10.tmp", a spreadsheet
// "~merge-deadbeef0000.xlsx", another database's temporary file) stays.
TEST_F(EngineFiles, LeftoverSweepTakesOnlyTheNamesTheProgramWritesForTheFile) {
    ws.close();
    QProcess finished;
    finished.start(QStringLiteral("true"));
    ASSERT_TRUE(finished.waitForFinished(10000));
    const QString dead = QString::number(finished.processId() > 0 ? finished.processId() : 999999);
    // The names as the program makes them, for the database at `target`.
    const auto written = [&](const QString& target) {
        const QString built = QFileInfo(db::temporaryNameBeside(target)).fileName();
        const QString merge = QFileInfo(db::workingCopyNameBeside(target)).fileName();
        const QString self = QString::number(qlonglong(::getpid()));
        return QStringList{QString(built).replace("-" + self + "-", "-" + dead + "-"),
                           QString(merge).replace("-" + self + "-", "-" + dead + "-")};
    };
    const struct {
        QString database; // the file opened, in the test's folder
        QString name;
        bool kept;
    } cases[] = {
        {"school.mdb", "~budget-2024-10.tmp", true},
        {"school.mdb", "~budget-2024-10.tmp-journal", true},
        {"school.mdb", "~budget-2024-10.ldb", true},
        {"school.mdb", "~merge-deadbeef0000.xlsx", true},
        {"school.mdb", "~merge-" + dead + "-0123456789ab.xlsx", true},
        {"school.mdb", "~merge-" + dead + "-0123456789ab.mdb.bak", true},
        {"school.mdb", "~merge-" + dead + "-0123456789AB.mdb", true},
        {"school.mdb", "~merge-" + dead + "-0123456789abc.mdb", true},
        {"school.mdb", "~merge-0123456789a.mdb", true},
        {"school.mdb", "~merges-" + dead + "-0123456789ab.mdb", true},
        {"school.mdb", "~other-" + dead + "-1.tmp", true},
        {"school.mdb", "~School-" + dead + "-1.tmp", true},
        {"school.mdb", "~schools-" + dead + "-1.tmp", true},
        {"school.mdb", "~school-" + dead + "-1.TMP", true},
        {"school.mdb", "~school-" + dead + "-01.tmp", true},
        {"school.mdb", "~school-" + dead + "-1-2.tmp", true},
        {"school.mdb", "~school-" + dead + ".tmp", true},
        {"school.mdb", "~school-" + dead + "-1.tmp.old", true},
        {"school.mdb", "~school-" + dead + "-2.ldb-journal", true},
        {"school.mdb", "~school-" + dead + "-3.tmp", false},
        {"school.mdb", "~school-" + dead + "-3.tmp-journal", false},
        {"school.mdb", "~school-" + dead + "-4.tmp-wal", false},
        {"school.mdb", "~school-" + dead + "-5.ldb", false},
        {"school.mdb", "~merge-" + dead + "-0123456789ab.mdb", false},
        {"school.mdb", "~merge-" + dead + "-0123456789ab.ldb", false},
        {"school.mdb", "~merge-a0a0a0a0a0a0.mdb", false},
        // Another database in the folder has its own.
        {"my.school.mdb", "~my.school-" + dead + "-6.tmp", false},
        {"my.school.mdb", "~my-" + dead + "-6.tmp", true},
        {"Term.DAT", "~merge-" + dead + "-0123456789ab.DAT", false},
        {"Term.DAT", "~merge-" + dead + "-0123456789ab.mdb", true},
        {"Term.DAT", "~Term-" + dead + "-7.tmp", false},
    };
    // Each database in a folder of its own, opened once.
    const auto at = [&](const QString& database, const QString& name) {
        return file(QFileInfo(database).completeBaseName() + QLatin1Char('/') + name);
    };
    QStringList databases;
    for (const auto& c : cases) {
        if (!databases.contains(c.database)) {
            databases << c.database;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(at(c.database, c.database)).absolutePath()));
            ASSERT_TRUE(QFile::copy(path, at(c.database, c.database)));
        }
        write(at(c.database, c.name), "leftover");
    }
    // What the program writes for each database, as its own functions name it.
    QStringList madeByTheProgram;
    for (const QString& d : databases)
        for (const QString& name : written(at(d, d)))
            madeByTheProgram << at(d, name);
    for (const QString& f : madeByTheProgram)
        write(f, "leftover");

    for (const QString& d : databases) {
        db::Workspace w;
        w.openDatabase(at(d, d));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE((c.database + " " + c.name).toStdString());
        EXPECT_EQ(QFile::exists(at(c.database, c.name)), c.kept);
    }
    for (const QString& f : madeByTheProgram) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_FALSE(QFile::exists(f));
    }
    EXPECT_EQ(rowsIn(path), 1);
}
