// Whole-file operations: the lock file beside an open database, compacting,
// converting, checking and repairing closed files (the moving of files and
// the names of those beside a database in engine_files_beside.cpp).
#include "platform/db/engine_internal.h"
#include "platform/db/interrupt.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

namespace db {

using namespace detail;

bool detail::processAlive(long pid) {
    if (pid <= 0) {
        return false;
    }
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

namespace {

// How long a statement waits for another program's lock before giving up.
const int BusyTimeoutMs = LockWaitMs;

// Set by interruptStatements, perhaps from a signal handler: a lock-free
// flag is all such a handler may touch.
std::atomic<bool> interrupting{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// How many of SQLite's steps a statement takes between two looks at the
// flag: a look costs next to nothing at this spacing, and a statement looks
// many thousand times a second however long it runs.
const int InterruptCheckSteps = 1000;

int stopWhenInterrupted(void*) {
    return interrupting.load(std::memory_order_relaxed) ? 1 : 0;
}

// sqlite3_interrupt itself is no use here: a signal may come on another
// thread while the connection is being closed, and it knows nothing of the
// statements that start after it.
void watchInterrupts(sqlite3* conn) {
    sqlite3_progress_handler(conn, InterruptCheckSteps, stopWhenInterrupted, nullptr);
}
// Statistics are worth no more than a short wait: they are written again
// next time, and a close must not hang on another program's reading.
const int StatisticsBusyTimeoutMs = 250;

// The lock file holds one line per open of the database: the id of the
// process that opened it. Entries of processes that are gone are dropped, so
// a file left behind by a crash stops nothing.
void updateLockFile(const QString& dbPath, bool add) {
    const QString lockPath = lockFileName(dbPath);
    if (QFileInfo(lockPath).absoluteFilePath() == QFileInfo(dbPath).absoluteFilePath()) {
        // A database whose own name ends in "ldb" would be overwritten.
        return;
    }
    const QByteArray native = QFile::encodeName(lockPath);
    const int fd = ::open(native.constData(), O_RDWR | (add ? O_CREAT : 0), 0666);
    if (fd < 0) {
        return; // a folder we cannot write: the database still opens
    }
    ::flock(fd, LOCK_EX);
    QByteArray content;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        content.append(buf, int(n));
    }
    QList<QByteArray> entries;
    const long self = long(::getpid());
    bool removed = false;
    for (const QByteArray& line : content.split('\n')) {
        bool ok = false;
        const long pid = line.trimmed().toLong(&ok);
        if (!ok || !processAlive(pid)) {
            continue;
        }
        if (!add && !removed && pid == self) {
            removed = true;
            continue;
        }
        entries << QByteArray::number(qlonglong(pid));
    }
    if (add) {
        entries << QByteArray::number(qlonglong(self));
    }
    if (entries.isEmpty()) {
        ::unlink(native.constData());
    } else {
        const QByteArray out = entries.join('\n') + '\n';
        if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
            [[maybe_unused]] ssize_t w = ::write(fd, out.constData(), size_t(out.size()));
        }
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace

// --- Opening files ----------------------------------------------------------

void detail::checkOurFile(const QString& path) {
    if (path.trimmed().isEmpty()) {
        raise(EngineError(err::CannotFindFile, QStringLiteral("No database file name was given.")));
    }
    switch (fileKind(path)) {
    case FileKind::Missing:
        raise(err::CannotFindFile, {path});
    case FileKind::Unreadable:
        raise(err::CannotOpenFile, {path});
    case FileKind::NotAFile:
        raise(EngineError(err::CannotOpenFile,
                          QStringLiteral("Cannot open '%1': it is not a regular file.").arg(path)));
    case FileKind::Sqlite:
        return;
    default:
        raise(err::UnrecognizedFormat, {path});
    }
}

sqlite3* detail::openConnection(const QString& path, int flags, const bool* skipRows) {
    sqlite3* conn = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &conn,
                                   flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        const EngineError e =
            mapSqlite(rc, conn ? QString::fromUtf8(sqlite3_errmsg(conn)) : QString(), path);
        sqlite3_close_v2(conn);
        raise(e);
    }
    sqlite3_extended_result_codes(conn, 1);
    sqlite3_busy_timeout(conn, BusyTimeoutMs);
    watchInterrupts(conn);
    // Collations and functions our schema names must be known to read it.
    static const bool noSkip = false;
    registerEngineFunctions(conn, skipRows ? skipRows : &noSkip);
    dialect::registerFunctions(conn);
    return conn;
}

bool detail::hasOurCatalogue(sqlite3* conn) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(conn, "SELECT value FROM _brevalto_info WHERE key = 'format'", -1,
                                &s, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
    }
    sqlite3_finalize(s);
    return rc == SQLITE_ROW;
}

namespace {

struct Conn {
    sqlite3* c = nullptr;
    ~Conn() { sqlite3_close_v2(c); }
};

// Whether a check pragma (integrity_check, quick_check) finds nothing wrong.
bool checkSaysOk(sqlite3* conn, const char* pragma) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(conn, pragma, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return false;
    }
    bool ok = false;
    if (sqlite3_step(s) == SQLITE_ROW) {
        ok = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") == 0;
    }
    sqlite3_finalize(s);
    return ok;
}

bool integrityOk(sqlite3* conn) {
    return checkSaysOk(conn, "PRAGMA integrity_check");
}

// A compacted copy of an open connection's file, written into a new file.
// A failure names the file being written, which is where it went wrong.
void vacuumInto(sqlite3* conn, const QString& target, const QString& targetName) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(conn, "VACUUM INTO ?1", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        bindValue(s, 1, Value(target));
        rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        const EngineError e = mapSqlite(sqlite3_extended_errcode(conn),
                                        QString::fromUtf8(sqlite3_errmsg(conn)), targetName);
        sqlite3_finalize(s);
        raise(e);
    }
    sqlite3_finalize(s);
}

void copyClosed(const QString& source, const QString& target) {
    checkPathLength(source);
    checkPathLength(target);
    checkOurFile(source);
    requireNotHeldByAnotherProgram(source);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        raise(err::DatabaseExists);
    }
    playBackJournal(source);
    Conn src;
    src.c = openConnection(source, SQLITE_OPEN_READONLY);
    if (!hasOurCatalogue(src.c)) {
        const int code = sqlite3_extended_errcode(src.c) & 0xff;
        if (code == SQLITE_READONLY) {
            raise(unfinishedError(source));
        }
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            raise(damagedError(source));
        }
        raise(err::UnrecognizedFormat, {source});
    }
    // A copy would carry the damage on, and hide it.
    if (!quickCheckConnection(src.c)) {
        raise(damagedError(source));
    }
    // Built under a name of its own and put in place only when whole: a
    // crash leaves at worst a stray temporary file, never a broken target
    // that blocks the next try.
    const QString building = temporaryNameBeside(target);
    checkPathLength(building);
    try {
        vacuumInto(src.c, building, target);
    } catch (...) {
        removeDatabaseFile(building);
        throw;
    }
    // As the old engine's compact did, the copy comes with its planner's
    // statistics renewed; a copy that cannot have them is still whole.
    try {
        Conn copy;
        copy.c = openConnection(building, SQLITE_OPEN_READWRITE);
        writeStatistics(copy.c, Statistics::Kept);
    } catch (const EngineError&) {
    }
    for (const QString& companion : companionFiles(target)) {
        QFile::remove(companion);
    }
    if (!QFile::rename(building, target)) {
        removeDatabaseFile(building);
        if (QFileInfo::exists(target)) {
            raise(err::DatabaseExists);
        }
        raise(err::CannotOpenFile, {target});
    }
}

// The relationships the engine keeps: child table, fields, parent, fields.
void foreignKeys(sqlite3* conn, QList<QStringList>* out) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(conn,
                           "SELECT tbl, fields, ftable, ffields FROM _brevalto_indexes "
                           "WHERE is_foreign <> 0 ORDER BY tbl, pos",
                           -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < 4; ++i) {
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
        }
        out->append(row);
    }
    sqlite3_finalize(s);
}

// Rows of the rebuilt file that point at a row that is no longer there.
std::vector<std::pair<QString, long long>> findOrphans(sqlite3* conn) {
    std::vector<std::pair<QString, long long>> found;
    QList<QStringList> keys;
    foreignKeys(conn, &keys);
    for (const QStringList& k : keys) {
        const QStringList fields = k[1].split(u'\t');
        const QStringList parentFields = k[3].split(u'\t');
        if (fields.size() != parentFields.size() || fields.isEmpty()) {
            continue;
        }
        QStringList notNull;
        QStringList match;
        for (int i = 0; i < fields.size(); ++i) {
            notNull << QStringLiteral("c.%1 IS NOT NULL").arg(quoteId(fields[i]));
            match
                << QStringLiteral("p.%1 = c.%2").arg(quoteId(parentFields[i]), quoteId(fields[i]));
        }
        const QString sql = QStringLiteral("SELECT count(*) FROM %1 AS c WHERE %2 AND NOT EXISTS "
                                           "(SELECT 1 FROM %3 AS p WHERE %4)")
                                .arg(quoteId(k[0]), notNull.join(QStringLiteral(" AND ")),
                                     quoteId(k[2]), match.join(QStringLiteral(" AND ")));
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(conn, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            const long long n = sqlite3_column_int64(s, 0);
            if (n > 0) {
                found.emplace_back(QStringLiteral("%1.%2 -> %3")
                                       .arg(k[0], fields.join(QStringLiteral(", ")), k[2]),
                                   n);
            }
        }
        sqlite3_finalize(s);
    }
    return found;
}

// Copies the rows of one table that can still be read from a damaged file
// into the same table of a new one. A damaged page stops a read; the copy
// goes on from the first row beyond it that reads, so that only the rows on
// that page are lost. The damaged file is read on a connection of its own:
// its read errors never touch the transaction that writes the copy.
// Returns how many rows were lost: those the table's own count (kept in an
// index that may have survived) or the gaps in its keys at the damage say
// were there, plus those the rebuilt table refused; -1 when the table could
// not be read at all.
long long salvageRows(sqlite3* damaged, sqlite3* target, const QString& table) {
    long long expected = -1;
    {
        sqlite3_stmt* c = nullptr;
        const QByteArray countSql =
            QStringLiteral("SELECT count(*) FROM %1").arg(quoteId(table)).toUtf8();
        if (sqlite3_prepare_v2(damaged, countSql.constData(), -1, &c, nullptr) == SQLITE_OK &&
            sqlite3_step(c) == SQLITE_ROW) {
            expected = sqlite3_column_int64(c, 0);
        }
        sqlite3_finalize(c);
    }
    long long copied = 0;
    long long refused = 0;
    long long gapEstimate = 0;
    bool damageSeen = false;
    sqlite3_int64 lastGood = 0;
    bool anyGood = false;
    const auto lost = [&]() {
        const long long byCount = expected >= 0 ? expected - copied - refused : 0;
        return std::max(byCount, gapEstimate) + refused;
    };
    sqlite3_stmt* probe = nullptr;
    const QByteArray readSql =
        QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid >= ?1 ORDER BY rowid")
            .arg(quoteId(table))
            .toUtf8();
    if (sqlite3_prepare_v2(damaged, readSql.constData(), -1, &probe, nullptr) != SQLITE_OK) {
        sqlite3_finalize(probe);
        return expected > 0 ? expected : -1; // the table's own page cannot be read
    }
    StmtHolder read(probe);
    const int columns = sqlite3_column_count(read.stmt) - 1;
    QStringList marks;
    for (int i = 1; i <= columns; ++i) {
        marks << QStringLiteral("?%1").arg(i);
    }
    StmtHolder write(prepare(target, QStringLiteral("INSERT OR IGNORE INTO %1 VALUES (%2)")
                                         .arg(quoteId(table), marks.join(QStringLiteral(", ")))));
    sqlite3_int64 from = std::numeric_limits<sqlite3_int64>::min();
    sqlite3_int64 skip = 1;
    for (;;) {
        sqlite3_reset(read.stmt);
        sqlite3_bind_int64(read.stmt, 1, from);
        int rc;
        while ((rc = sqlite3_step(read.stmt)) == SQLITE_ROW) {
            const sqlite3_int64 rowid = sqlite3_column_int64(read.stmt, 0);
            for (int i = 1; i <= columns; ++i) {
                sqlite3_bind_value(write.stmt, i, sqlite3_column_value(read.stmt, i));
            }
            // A row the rebuilt table's rules refuse is left out, and counted.
            if (sqlite3_step(write.stmt) == SQLITE_DONE && sqlite3_changes(target) > 0) {
                ++copied;
            } else {
                ++refused;
            }
            sqlite3_reset(write.stmt);
            if (damageSeen && anyGood && rowid > lastGood + 1) {
                // Keys are handed out in order: the gap over the damage
                // is what it held, at most.
                gapEstimate += rowid - lastGood - 1;
            }
            damageSeen = false;
            lastGood = rowid;
            anyGood = true;
            if (rowid == std::numeric_limits<sqlite3_int64>::max()) {
                return lost();
            }
            from = rowid + 1;
            skip = 1;
        }
        if (rc == SQLITE_DONE) {
            if (damageSeen && expected < 0) {
                // Damage at the end of the table: how much is unknown.
                gapEstimate = std::max<long long>(gapEstimate, 1);
            }
            return lost();
        }
        damageSeen = true;
        // Past the damage, in ever longer steps over the keys it may hold.
        if (from > std::numeric_limits<sqlite3_int64>::max() - skip) {
            return lost();
        }
        from += skip;
        skip = skip > std::numeric_limits<sqlite3_int64>::max() / 2 ? skip : skip * 2;
    }
}

} // namespace

void detail::acquireLockFile(const QString& dbPath) {
    updateLockFile(dbPath, true);
}
void detail::releaseLockFile(const QString& dbPath) {
    updateLockFile(dbPath, false);
}

void compactDatabase(const QString& source, const QString& target) {
    copyClosed(source, target);
}

void convertDatabase(const QString& source, const QString& target) {
    // Files of ours are all of the current format: the conversion is a copy.
    copyClosed(source, target);
}

long long RepairReport::totalLost() const {
    long long n = 0;
    for (const auto& [table, count] : rowsLost) {
        n += count < 0 ? 0 : count;
    }
    return n;
}

long long RepairReport::totalOrphans() const {
    long long n = 0;
    for (const auto& [link, count] : orphans) {
        n += count;
    }
    return n;
}

QString RepairReport::summary() const {
    if (!wasDamaged) {
        return QStringLiteral("The database was checked and is not damaged.");
    }
    QStringList lines;
    if (rowsLost.empty()) {
        lines << QStringLiteral("The database was damaged and has been rebuilt; every row "
                                "could be read.");
    } else {
        lines << QStringLiteral("The database was damaged and has been rebuilt, but rows were "
                                "lost:");
        for (const auto& [table, count] : rowsLost) {
            lines
                << (count < 0
                        ? QStringLiteral("  %1: none of its rows could be read").arg(table)
                        : QStringLiteral("  %1: %2 rows could not be read").arg(table).arg(count));
        }
    }
    if (!orphans.empty()) {
        lines << QStringLiteral("Rows that now point at a row that is gone:");
        for (const auto& [link, count] : orphans) {
            lines << QStringLiteral("  %1: %2 rows").arg(link).arg(count);
        }
    }
    if (!damagedCopy.isEmpty()) {
        lines << QStringLiteral("The damaged file has been kept as %1.").arg(damagedCopy);
    }
    return lines.join(u'\n');
}

RepairReport repairDatabase(const QString& path) {
    checkPathLength(path);
    checkOurFile(path);
    requireNotHeldByAnotherProgram(path);
    RepairReport report;
    playBackJournal(path);
    {
        Conn c;
        try {
            c.c = openConnection(path, SQLITE_OPEN_READWRITE);
            if (hasOurCatalogue(c.c) && integrityOk(c.c)) {
                writeStatistics(c.c, Statistics::Kept);
                return report;
            }
        } catch (const EngineError&) {
        }
    }
    report.wasDamaged = true;
    // Damaged: rebuild into a new file, table by table, keeping every row
    // that can still be read, then put it in place of the old one, which is
    // kept beside it: nothing is thrown away that someone might still rescue.
    const QString rebuilt = temporaryNameBeside(path);
    bool ok = false;
    try {
        Conn src;
        src.c = openConnection(path, SQLITE_OPEN_READONLY);
        Conn dst;
        dst.c = openConnection(rebuilt, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        exec(dst.c, QStringLiteral("BEGIN"));
        std::vector<std::pair<QString, QString>> schema; // name, sql
        QStringList analysed; // the tables it kept the planner's statistics for
        {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(src.c, "SELECT DISTINCT tbl FROM sqlite_stat1", -1, &s,
                                   nullptr) == SQLITE_OK) {
                while (sqlite3_step(s) == SQLITE_ROW) {
                    analysed << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
                }
            }
            sqlite3_finalize(s);
        }
        {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(
                    src.c,
                    "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL "
                    "AND name NOT LIKE 'sqlite_%' ORDER BY type = 'table' DESC, rowid",
                    -1, &s, nullptr) != SQLITE_OK) {
                sqlite3_finalize(s);
                raise(damagedError(path));
            }
            while (sqlite3_step(s) == SQLITE_ROW) {
                const QString type =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
                const QString name =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
                const QString sql =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
                schema.emplace_back(type == QLatin1String("table") ? name : QString(), sql);
            }
            sqlite3_finalize(s);
        }
        if (schema.empty()) {
            raise(damagedError(path));
        }
        // Tables first, rows copied with their triggers not yet in place.
        for (const auto& [table, sql] : schema) {
            if (!table.isEmpty()) {
                exec(dst.c, sql);
            }
        }
        exec(dst.c, QStringLiteral("COMMIT"));
        exec(dst.c, QStringLiteral("BEGIN"));
        for (const auto& [table, sql] : schema) {
            if (!table.isEmpty()) {
                const long long lost = salvageRows(src.c, dst.c, table);
                if (lost != 0) {
                    report.rowsLost.emplace_back(table, lost);
                }
            }
        }
        exec(dst.c, QStringLiteral("COMMIT"));
        for (const auto& [table, sql] : schema) {
            if (table.isEmpty()) {
                exec(dst.c, sql);
            }
        }
        ok = hasOurCatalogue(dst.c) && integrityOk(dst.c);
        if (ok) {
            report.orphans = findOrphans(dst.c);
            // Those of the damaged file were left behind with SQLite's
            // other tables: the same tables get them anew.
            writeStatistics(dst.c, analysed);
        }
    } catch (const EngineError&) {
        ok = false;
    }
    if (!ok) {
        removeDatabaseFile(rebuilt);
        raise(damagedError(path));
    }
    QString backup = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++n) {
        backup = path + QStringLiteral(".damaged%1").arg(n);
    }
    if (!renameDatabaseFile(path, backup)) {
        removeDatabaseFile(rebuilt);
        raise(damagedError(path));
    }
    if (!renameDatabaseFile(rebuilt, path)) {
        renameDatabaseFile(backup, path);
        removeDatabaseFile(rebuilt);
        raise(damagedError(path));
    }
    report.damagedCopy = backup;
    return report;
}

// --- Other programs, damage, limits ----------------------------------------

bool fileHeldByAnotherProgram(const QString& path) {
    QFile f(lockFileName(path));
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    const long self = long(::getpid());
    for (const QByteArray& line : f.readAll().split('\n')) {
        bool ok = false;
        const long pid = line.trimmed().toLong(&ok);
        if (ok && pid != self && processAlive(pid)) {
            return true;
        }
    }
    return false;
}

void requireNotHeldByAnotherProgram(const QString& path) {
    if (fileHeldByAnotherProgram(path)) {
        raise(EngineError(err::FileInUse,
                          QStringLiteral("Could not use '%1'; another program has it open. Close "
                                         "it there and try again.")
                              .arg(path)));
    }
}

namespace {

// The rows of a one-column query, as text; empty when it cannot run.
QStringList textColumn(sqlite3* conn, const char* sql) {
    QStringList out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(conn, sql, -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        }
    }
    sqlite3_finalize(s);
    return out;
}

// Written as SQLite's optimize writes its own.
QString analyseStatement(const QString& table) {
    return QStringLiteral("ANALYZE \"main\".%1").arg(quoteId(table));
}

// The statements that renew the statistics the file keeps.
QStringList renewals(sqlite3* conn, Statistics which) {
    QStringList kept;
    for (const QString& table :
         textColumn(conn, "SELECT DISTINCT tbl FROM main.sqlite_stat1 ORDER BY tbl")) {
        kept << analyseStatement(table);
    }
    if (which == Statistics::Kept) {
        return kept;
    }
    // SQLite's optimize also takes up tables that have none, wherever this
    // connection's reads consulted them: that is left to the callers that
    // know which tables want them.
    QStringList outgrown;
    for (const QString& statement : textColumn(conn, "PRAGMA main.optimize(3)")) {
        if (kept.contains(statement, Qt::CaseInsensitive)) {
            outgrown << statement;
        }
    }
    return outgrown;
}

bool runAnalyses(sqlite3* conn, const QStringList& statements) {
    if (conn == nullptr || sqlite3_db_readonly(conn, "main") != 0 ||
        !sqlite3_get_autocommit(conn)) {
        return false;
    }
    for (sqlite3_stmt* s = sqlite3_next_stmt(conn, nullptr); s; s = sqlite3_next_stmt(conn, s)) {
        if (sqlite3_stmt_busy(s)) {
            return false;
        }
    }
    if (statements.isEmpty()) {
        return true;
    }
    // One transaction: one journal and one sync for all of them.
    sqlite3_busy_timeout(conn, StatisticsBusyTimeoutMs);
    bool ok = sqlite3_exec(conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& statement : statements) {
        ok = ok && sqlite3_exec(conn, statement.toUtf8().constData(), nullptr, nullptr, nullptr) ==
                       SQLITE_OK;
    }
    ok = ok && sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!sqlite3_get_autocommit(conn)) {
        // A failed step, or a commit refused for another program's lock.
        sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(conn, BusyTimeoutMs);
    return ok;
}

} // namespace

bool detail::writeStatistics(sqlite3* conn, Statistics which) {
    if (conn == nullptr || sqlite3_db_readonly(conn, "main") != 0) {
        return false;
    }
    return runAnalyses(conn, renewals(conn, which));
}

bool detail::writeStatistics(sqlite3* conn, const QStringList& tables) {
    QStringList statements;
    for (const QString& table : tables) {
        statements << analyseStatement(table);
    }
    return runAnalyses(conn, statements);
}

bool detail::quickCheckConnection(sqlite3* conn) {
    return checkSaysOk(conn, "PRAGMA quick_check");
}

bool quickCheck(const QString& path) {
    if (fileKind(path) != FileKind::Sqlite) {
        return false;
    }
    try {
        playBackJournal(path);
        Conn c;
        c.c = openConnection(path, SQLITE_OPEN_READONLY);
        return quickCheckConnection(c.c);
    } catch (const EngineError&) {
        return false;
    }
}

bool detail::leftUncleanly(const QString& dbPath) {
    if (QFileInfo::exists(dbPath + QStringLiteral("-journal"))) {
        return true;
    }
    QFile f(lockFileName(dbPath));
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        bool ok = false;
        const long pid = line.trimmed().toLong(&ok);
        if (ok && !processAlive(pid)) {
            return true;
        }
    }
    return false;
}

void detail::removeStaleJournal(sqlite3* conn, const QString& dbPath) {
    const QString journal = dbPath + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal)) {
        return;
    }
    // The exclusive lock proves that no transaction of another connection
    // owns the journal; taking it reads the file first, so a journal that
    // had to be played back is gone by then.
    // A journal of a program still at work is its own: no waiting for it.
    sqlite3_busy_timeout(conn, 0);
    if (sqlite3_exec(conn, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        QFile::remove(journal);
        sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(conn, BusyTimeoutMs);
}

void detail::playBackJournal(const QString& dbPath) {
    if (!QFileInfo::exists(dbPath + QStringLiteral("-journal"))) {
        return;
    }
    // A read-only connection meets such a journal as "attempt to write a
    // readonly database": it may not undo the half-written commit, and no
    // page of the file can be trusted before that is done. Reading the schema
    // on a read-write connection plays it back; SQLite does so only under the
    // file's exclusive lock, and never touches the journal of a transaction
    // that another connection still has open.
    int rc = SQLITE_OK;
    try {
        Conn c;
        c.c = openConnection(dbPath, SQLITE_OPEN_READWRITE);
        rc = sqlite3_exec(c.c, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            rc = sqlite3_extended_errcode(c.c);
        }
    } catch (const EngineError&) {
        rc = SQLITE_CANTOPEN;
    }
    switch (rc & 0xff) {
    case SQLITE_OK:
        return;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        raise(unfinishedError(dbPath));
    default:
        // Damage, a lock held too long: said by the use that follows.
        return;
    }
}

EngineError detail::unfinishedError(const QString& path) {
    return EngineError(err::CannotOpenDatabase,
                       QStringLiteral("The database '%1' was left unfinished by a program that "
                                      "ended while it was saving a change. Open it once in the "
                                      "program (from a folder where it can be changed) so that "
                                      "the change is undone, then try again.")
                           .arg(path));
}

EngineError detail::damagedError(const QString& path) {
    return EngineError(err::CannotOpenDatabase,
                       QStringLiteral("The database '%1' is damaged. Repair it (Database "
                                      "control, Repair) before using it.")
                           .arg(path));
}

namespace {
// SQLite's own limit on a file's full path, less room for "-journal".
constexpr int MaxPathBytes = 512 - 1 - 8;
} // namespace

void detail::checkPathLength(const QString& path) {
    const QByteArray full = QFileInfo(path).absoluteFilePath().toUtf8();
    if (full.size() > MaxPathBytes) {
        raise(EngineError(3044, QStringLiteral("The path '%1' is too long: the database engine "
                                               "takes paths of at most %2 bytes, and this one "
                                               "has %3.")
                                    .arg(path)
                                    .arg(MaxPathBytes)
                                    .arg(full.size())));
    }
}

void interruptStatements() noexcept {
    interrupting.store(true, std::memory_order_relaxed);
}

void allowStatements() noexcept {
    interrupting.store(false, std::memory_order_relaxed);
}

} // namespace db
