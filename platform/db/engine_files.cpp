// Whole-file operations: the lock file beside an open database, compacting,
// converting and repairing closed files.
#include "platform/db/engine_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

namespace db {

using namespace detail;

namespace {

bool processAlive(long pid) {
    if (pid <= 0) {
        return false;
    }
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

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
    switch (fileKind(path)) {
    case FileKind::Missing:
        raise(err::CannotFindFile, {path});
    case FileKind::Unreadable:
        raise(err::CannotOpenFile, {path});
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
    sqlite3_busy_timeout(conn, 3000);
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

bool integrityOk(sqlite3* conn) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(conn, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK) {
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

// A compacted copy of an open connection's file, written into a new file.
void vacuumInto(sqlite3* conn, const QString& target, const QString& sourcePath) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(conn, "VACUUM INTO ?1", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        bindValue(s, 1, Value(target));
        rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        const EngineError e = mapSqlite(sqlite3_extended_errcode(conn),
                                        QString::fromUtf8(sqlite3_errmsg(conn)), sourcePath);
        sqlite3_finalize(s);
        raise(e);
    }
    sqlite3_finalize(s);
}

void copyClosed(const QString& source, const QString& target) {
    checkOurFile(source);
    if (QFileInfo::exists(target)) {
        raise(err::DatabaseExists);
    }
    Conn src;
    src.c = openConnection(source, SQLITE_OPEN_READONLY);
    if (!hasOurCatalogue(src.c)) {
        raise(err::UnrecognizedFormat, {source});
    }
    try {
        vacuumInto(src.c, target, source);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

// Copies the rows of one table that can still be read from a damaged file
// into the same table of a new one. A damaged page stops a read; the copy
// goes on from the first row beyond it that reads, so that only the rows on
// that page are lost. The damaged file is read on a connection of its own:
// its read errors never touch the transaction that writes the copy.
void salvageRows(sqlite3* damaged, sqlite3* target, const QString& table) {
    sqlite3_stmt* probe = nullptr;
    const QByteArray readSql =
        QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid >= ?1 ORDER BY rowid")
            .arg(quoteId(table))
            .toUtf8();
    if (sqlite3_prepare_v2(damaged, readSql.constData(), -1, &probe, nullptr) != SQLITE_OK) {
        sqlite3_finalize(probe);
        return; // the table's own page cannot be read: none of its rows can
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
            // A row the rebuilt table's rules refuse is left out.
            sqlite3_step(write.stmt);
            sqlite3_reset(write.stmt);
            if (rowid == std::numeric_limits<sqlite3_int64>::max()) {
                return;
            }
            from = rowid + 1;
            skip = 1;
        }
        if (rc == SQLITE_DONE) {
            return;
        }
        // Past the damage, in ever longer steps over the keys it may hold.
        if (from > std::numeric_limits<sqlite3_int64>::max() - skip) {
            return;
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

void repairDatabase(const QString& path) {
    checkOurFile(path);
    {
        Conn c;
        try {
            c.c = openConnection(path, SQLITE_OPEN_READWRITE);
            if (hasOurCatalogue(c.c) && integrityOk(c.c)) {
                return;
            }
        } catch (const EngineError&) {
        }
    }
    // Damaged: rebuild into a new file, table by table, keeping every row
    // that can still be read, then put it in place of the old one.
    const QString rebuilt = path + QStringLiteral(".repair");
    QFile::remove(rebuilt);
    bool ok = false;
    try {
        Conn src;
        src.c = openConnection(path, SQLITE_OPEN_READONLY);
        Conn dst;
        dst.c = openConnection(rebuilt, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        exec(dst.c, QStringLiteral("BEGIN"));
        std::vector<std::pair<QString, QString>> schema; // name, sql
        {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(
                    src.c,
                    "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL "
                    "AND name NOT LIKE 'sqlite_%' ORDER BY type = 'table' DESC, rowid",
                    -1, &s, nullptr) != SQLITE_OK) {
                sqlite3_finalize(s);
                raise(err::CannotOpenDatabase, {path});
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
            raise(err::CannotOpenDatabase, {path});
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
                salvageRows(src.c, dst.c, table);
            }
        }
        exec(dst.c, QStringLiteral("COMMIT"));
        for (const auto& [table, sql] : schema) {
            if (table.isEmpty()) {
                exec(dst.c, sql);
            }
        }
        ok = hasOurCatalogue(dst.c) && integrityOk(dst.c);
    } catch (const EngineError&) {
        ok = false;
    }
    if (!ok) {
        QFile::remove(rebuilt);
        raise(err::CannotOpenDatabase, {path});
    }
    const QString backup = path + QStringLiteral(".damaged");
    QFile::remove(backup);
    if (!QFile::rename(path, backup) || !QFile::rename(rebuilt, path)) {
        QFile::rename(backup, path);
        QFile::remove(rebuilt);
        raise(err::CannotOpenDatabase, {path});
    }
    QFile::remove(backup);
}

} // namespace db
