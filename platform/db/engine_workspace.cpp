// Workspaces: databases created (a new file gets the layer's catalogue) and
// opened, the transactions that span every open database, and the memory a
// read frees kept for the next one. What a database does once it is open is
// in engine_database.cpp.
#include "platform/db/engine_internal.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace db {

using namespace detail;

namespace {

// The layer's own catalogue, made in every new file.
const char* const MetadataSchema =
    "CREATE TABLE _brevalto_info(key TEXT PRIMARY KEY, value TEXT);"
    "INSERT INTO _brevalto_info VALUES('format', '1');"
    "CREATE TABLE _brevalto_tables(pos INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE "
    "UNIQUE, rowid_column TEXT);"
    "CREATE TABLE _brevalto_fields(tbl TEXT NOT NULL COLLATE NOCASE, pos INTEGER NOT NULL, "
    "name TEXT NOT NULL, type INTEGER NOT NULL, counter INTEGER NOT NULL, size INTEGER NOT NULL, "
    "required INTEGER NOT NULL);"
    "CREATE INDEX _brevalto_fields_tbl ON _brevalto_fields(tbl);"
    "CREATE TABLE _brevalto_indexes(tbl TEXT NOT NULL COLLATE NOCASE, pos INTEGER NOT NULL, "
    "name TEXT NOT NULL, fields TEXT NOT NULL, primary_key INTEGER NOT NULL, is_unique INTEGER "
    "NOT NULL, ignore_nulls INTEGER NOT NULL, required INTEGER NOT NULL, is_foreign INTEGER NOT "
    "NULL, ftable TEXT, ffields TEXT);"
    "CREATE INDEX _brevalto_indexes_tbl ON _brevalto_indexes(tbl);"
    "CREATE TABLE _brevalto_queries(pos INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL "
    "COLLATE NOCASE UNIQUE, sql TEXT NOT NULL);";

} // namespace

namespace {
// A recordset holds its rows in many small blocks. The C library's default
// is to hand freed memory back to the system as soon as a few hundred
// kilobytes lie free at the top of the heap, and to map each larger block
// apart; a read freed and read again (a report previewed twice, a check
// run at a large school) then takes every page from the system anew, which
// makes reading grow faster than the rows read. Freed memory is kept for the
// next read, up to a bound small beside what a large school's screens hold:
// a higher one kept hundreds of megabytes that screens long closed had
// freed. What a large read frees goes back at once (freedRows).
constexpr int KeptFreeBytes = 16 * 1024 * 1024;

void keepFreedMemory() {
#ifdef __GLIBC__
    static const bool done = [] {
        mallopt(M_TRIM_THRESHOLD, KeptFreeBytes);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        return true;
    }();
    (void)done;
#endif
}
} // namespace

FreedMemoryKept::FreedMemoryKept(int bytes) {
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, bytes);
#else
    (void)bytes;
#endif
}

FreedMemoryKept::~FreedMemoryKept() {
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, KeptFreeBytes);
#endif
}

void detail::freedRows(std::size_t bytes) {
#ifdef __GLIBC__
    // Less than that is kept for the next read, as the bound allows: given
    // back, a list of 32,000 families read again took each of its pages from
    // the system anew.
    if (bytes >= std::size_t(KeptFreeBytes) / 2) {
        // The freed blocks lie all over the heap, among those still in use:
        // only a trim gives their pages back, the threshold never does.
        malloc_trim(KeptFreeBytes);
    }
#else
    (void)bytes;
#endif
}

Workspace::Workspace() : impl_(std::make_unique<Impl>()) {
    keepFreedMemory();
    impl_->self = this;
}

Workspace::~Workspace() {
    close();
}

namespace {
std::unique_ptr<Database::Impl> newImpl(Workspace::Impl* ws, const QString& path, bool readOnly) {
    auto impl = std::make_unique<Database::Impl>();
    impl->ws = ws;
    impl->path = path;
    impl->readOnly = readOnly;
    impl->handle = std::make_shared<DbHandle>();
    impl->handle->db = impl.get();
    return impl;
}
} // namespace

Database& Workspace::createDatabase(const QString& path) {
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        raise(err::DatabaseExists);
    }
    checkPathLength(path);
    // A journal left under this name by a file deleted without it would be
    // played into the new file the first time it opens.
    for (const QString& companion : companionFiles(path)) {
        QFile::remove(companion);
    }
    auto impl = newImpl(impl_.get(), path, false);
    impl->conn = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &impl->skipRows);
    try {
        configureConnection(impl->conn);
        useRollbackJournal(impl->conn);
        exec(impl->conn, QStringLiteral("BEGIN; %1 COMMIT;").arg(QLatin1String(MetadataSchema)));
        impl->loadCatalogue();
    } catch (...) {
        sqlite3_close_v2(impl->conn);
        impl->conn = nullptr;
        removeDatabaseFile(path);
        throw;
    }
    acquireLockFile(path);
    impl_->databases.push_back(std::unique_ptr<Database>(new Database(std::move(impl))));
    return *impl_->databases.back();
}

Database& Workspace::openDatabase(const QString& path, bool readOnly) {
    checkPathLength(path);
    checkOurFile(path);
    if (QFileInfo(path).isDir()) {
        raise(err::CannotOpenFile, {path});
    }
    // After a crash or a power cut, look before trusting the file.
    const bool unclean = leftUncleanly(path);
    if (readOnly) {
        playBackJournal(path);
    }
    auto impl = newImpl(impl_.get(), path, readOnly);
    impl->conn = openConnection(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                                &impl->skipRows);
    try {
        configureConnection(impl->conn);
        // Why the file could not be read: in use where another program's
        // write lock outlasted the wait, whichever read it stopped.
        const auto failure = [&] {
            const int code = sqlite3_extended_errcode(impl->conn) & 0xff;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
                raise(err::FileInUse, {path});
            }
            return code;
        };
        if (!hasOurCatalogue(impl->conn)) {
            const int code = failure();
            if (code == SQLITE_READONLY) {
                raise(unfinishedError(path));
            }
            if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_IOERR) {
                raise(damagedError(path));
            }
            raise(err::UnrecognizedFormat, {path});
        }
        if (unclean && !quickCheckConnection(impl->conn)) {
            // A file another program is writing has its journal beside it
            // too, and a long commit of that program can keep the check
            // from reading past the wait: the file is in use, not damaged.
            failure();
            raise(damagedError(path));
        }
        if (!readOnly) {
            useRollbackJournal(impl->conn);
            if (unclean) {
                removeStaleJournal(impl->conn, path);
            }
        }
        impl->loadCatalogue();
        impl->upgradeChecks();
        impl->upgradeIndexes();
    } catch (...) {
        sqlite3_close_v2(impl->conn);
        impl->conn = nullptr;
        throw;
    }
    acquireLockFile(path);
    // Copies that killed builds, upgrades and merges left beside the file:
    // nothing else ever removes them, and a merge's holds the whole school.
    removeLeftoversBeside(path);
    impl_->databases.push_back(std::unique_ptr<Database>(new Database(std::move(impl))));
    return *impl_->databases.back();
}

std::vector<Database*> Workspace::databases() const {
    std::vector<Database*> out;
    for (const auto& d : impl_->databases) {
        out.push_back(d.get());
    }
    return out;
}

void Workspace::closeDatabase(Database& db) {
    db.close();
}

void Workspace::close() {
    while (!impl_->databases.empty()) {
        impl_->databases.back()->close();
    }
    impl_->level = 0;
    impl_->failed.reset();
}

void Workspace::Impl::noticeLostTransaction(const EngineError* cause) {
    if (failed || level == 0) {
        return;
    }
    for (auto& d : databases) {
        Database::Impl* di = d->impl();
        if (di->conn && !di->savepoints.empty() && sqlite3_get_autocommit(di->conn)) {
            const auto& last = lastErrors();
            if (cause) {
                failed = *cause;
            } else if (!last.empty()) {
                failed = EngineError(last.back().number, last.back().description);
            } else {
                failed = EngineError(err::DiskError, describe(err::DiskError));
            }
            return;
        }
    }
}

void Workspace::Impl::refuseIfFailed() {
    if (failed) {
        raise(*failed);
    }
}

void Workspace::beginTrans() {
    impl_->noticeLostTransaction();
    impl_->refuseIfFailed();
    const int level = impl_->level + 1;
    for (auto& d : impl_->databases) {
        Database::Impl* di = d->impl();
        if (di->savepoints.empty()) {
            sizePageCache(di->conn, true);
        }
        exec(di->conn, QStringLiteral("SAVEPOINT brevalto_t%1").arg(level));
        di->savepoints.push_back({level, di->generation});
    }
    impl_->level = level;
}

void Workspace::commitTrans() {
    if (impl_->level == 0) {
        raise(err::NoTransaction);
    }
    impl_->noticeLostTransaction();
    impl_->refuseIfFailed();
    const int level = impl_->level;
    for (auto& d : impl_->databases) {
        Database::Impl* di = d->impl();
        if (!di->savepoints.empty() && di->savepoints.back().level == level) {
            try {
                exec(di->conn, QStringLiteral("RELEASE brevalto_t%1").arg(level));
            } catch (const EngineError& e) {
                // A commit that could not be written (a full disk) may take
                // the transaction with it; either way it stays for the
                // caller's rollback.
                if (sqlite3_get_autocommit(di->conn)) {
                    impl_->failed = e;
                }
                throw;
            }
            di->savepoints.pop_back();
            if (di->savepoints.empty()) {
                sizePageCache(di->conn, false);
            }
            di->afterCommit();
        }
    }
    impl_->level = level - 1;
}

void Workspace::rollback() {
    if (impl_->level == 0) {
        raise(err::NoTransaction);
    }
    const int level = impl_->level;
    impl_->level = level - 1;
    for (auto& d : impl_->databases) {
        Database::Impl* di = d->impl();
        if (!di->savepoints.empty() && di->savepoints.back().level == level) {
            int generationBefore = di->savepoints.back().generation;
            if (sqlite3_get_autocommit(di->conn)) {
                // SQLite already threw the whole transaction away: there is
                // nothing left to undo, and no savepoint to name.
                generationBefore = di->savepoints.front().generation;
                di->savepoints.clear();
            } else {
                di->savepoints.pop_back();
                exec(di->conn,
                     QStringLiteral("ROLLBACK TO brevalto_t%1; RELEASE brevalto_t%1").arg(level));
            }
            // Tables and stored queries made or changed inside the
            // transaction are gone. The file may not be readable yet (a full
            // disk that failed the commit cannot play back its journal
            // either): then they are read on the next use.
            if (di->generation != generationBefore) {
                di->reloadCatalogueOrDefer();
            }
            if (di->savepoints.empty()) {
                sizePageCache(di->conn, false);
            }
            di->afterRollback();
        }
    }
    if (impl_->level == 0) {
        impl_->failed.reset();
    }
}

int Workspace::transactionLevel() const {
    return impl_->level;
}

void Workspace::idle() {}

} // namespace db
