// Internals shared by the engine's source files; not for use outside
// platform/db.
#pragma once

#include "platform/db/dialect.h"
#include "platform/db/engine.h"
#include "platform/db/engine_sqlite.h"

#include <QHash>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace db {

namespace detail {

// --- Errors -----------------------------------------------------------------

// The engine's description for an error number, with %1, %2 filled in.
QString describe(int number, const QStringList& args = {});
// Every error the engine raises goes through one of these, which make it the
// engine's last error list (lastErrors()) before throwing it.
[[noreturn]] void raise(int number, const QStringList& args = {});
[[noreturn]] void raise(const EngineError& error);
// Maps an SQLite failure (result code and the connection's message) to the
// engine's error and raises it. `path` names the file for file errors.
[[noreturn]] void raiseSqlite(sqlite3* conn, int rc, const QString& path = {});
// The same mapping for a message already taken; nothing is raised.
EngineError mapSqlite(int rc, const QString& message, const QString& path = {});
// Money given as a floating-point number for a money column or parameter:
// Overflow when the column would give back other than that number.
inline void checkMoneyGiven(const Value& v) {
    if ((v.type() == DataType::Double || v.type() == DataType::Single) &&
        !Currency::realHeldExactly(v.toDouble())) {
        raise(err::Overflow);
    }
}

// --- Files -------------------------------------------------------------------

// Refuses, without changing it, a file that is missing, unreadable or not an
// SQLite file.
void checkOurFile(const QString& path);
// A connection with the engine's settings, collation and functions (the
// schema names them); `skipRows` is the flag brevalto_skip() reads, false
// when none is given.
sqlite3* openConnection(const QString& path, int flags, const bool* skipRows = nullptr);
// The settings of a database's own connection: its page cache and the
// rules' pragmas, and (once the file is known to be ours) its journal.
void configureConnection(sqlite3* conn);
// The page cache for a connection inside a transaction or between them.
void sizePageCache(sqlite3* conn, bool inTransaction);
void useRollbackJournal(sqlite3* conn);
// Refuses a path longer than SQLite can take, saying so and giving the limit.
void checkPathLength(const QString& path);
// SQLite's quick check on an open connection; false for a damaged file.
bool quickCheckConnection(sqlite3* conn);
// Whether the file carries the layer's own catalogue.
bool hasOurCatalogue(sqlite3* conn);

// The query planner's statistics (SQLite's sqlite_stat1 table). Kept only
// for the tables the data store names: with them the school's sorted lists
// are read along their indexes instead of being sorted whole, while the
// term-invoicing statements, written for a planner without figures, run
// twice as slowly once every table has them. So the engine renews the
// statistics a file keeps and never adds a table to them by itself.
enum class Statistics {
    Kept,     // every table that has statistics (a compacted copy, a repair)
    Outgrown, // those SQLite's optimize finds outgrown or incomplete (a close)
};
// Best effort: a read-only connection or file, an open transaction, a
// statement still reading, or a file that another program keeps locked
// leaves the statistics as they were and gives false; nothing is raised and
// no transaction of the caller is touched.
bool writeStatistics(sqlite3* conn, Statistics which);
// Analyses the tables named.
bool writeStatistics(sqlite3* conn, const QStringList& tables);

// Whether the file was left by a program that did not end cleanly: a
// journal beside it, or a lock file naming a process that is gone.
bool leftUncleanly(const QString& dbPath);
// Removes a journal that a program killed in a transaction left beside the
// file before anything of it reached the file (SQLite leaves such a journal
// in place; it undoes nothing). Called once SQLite has played back any
// journal that did undo something, and only while no other connection
// holds a lock on the file.
void removeStaleJournal(sqlite3* conn, const QString& dbPath);
// Plays back the journal that a program ended in the middle of a commit left
// beside a closed file, on a brief read-write connection, so that a
// read-only use of the file (a copy, a repair, a check) reads it whole. A
// file that cannot be opened for writing fails with an error that says it was
// left unfinished.
void playBackJournal(const QString& dbPath);
// The error for a damaged file: says so and points to repair.
EngineError damagedError(const QString& path);
// The error for a file whose interrupted commit could not be played back.
EngineError unfinishedError(const QString& path);

// Called when a recordset's rows (`bytes` in all) are freed: a large
// read's memory goes back to the system.
void freedRows(std::size_t bytes);

void acquireLockFile(const QString& dbPath);
void releaseLockFile(const QString& dbPath);
// Whether a process of this id is running (one of another user's counts).
bool processAlive(long pid);

// --- Statements --------------------------------------------------------------

// A translated statement with its prepared forms, reused while the catalogue
// stays as it is.
struct RecordsetShape;

struct CachedStatement {
    dialect::Translation tr;
    // Parameters: those declared, then names the statement uses that
    // nothing declares (type Null: taken as given).
    std::vector<Parameter> params;
    std::vector<int> slotParam;         // per placeholder: index into params, -1 for Now
    sqlite3_stmt* stmt = nullptr;       // as translated
    sqlite3_stmt* ignoreStmt = nullptr; // rows breaking a rule skipped
    bool busy = false;
    // What a recordset over this statement looks like (fields, types, where
    // each comes from, the keyed form a dynaset uses), worked out on the
    // first open. The entry is dropped with the cache whenever the schema
    // or the catalogue changes, so the shape never outlives what it read.
    mutable std::shared_ptr<RecordsetShape> shape;
    ~CachedStatement();
};

struct DbHandle;

// Parameter values aligned with CachedStatement::params; unset ones empty.
using ParamValues = std::vector<std::optional<Value>>;

std::shared_ptr<CachedStatement> makeStatement(dialect::Translation tr);

// Metadata of one table as the engine keeps it beside SQLite's.
struct TableMeta {
    TableInfo info;
    QString rowidColumn; // a COUNTER primary key kept as SQLite's rowid
};

} // namespace detail

struct RecordsetData;

struct Database::Impl : public dialect::Catalog {
    Workspace::Impl* ws = nullptr;
    Database* self = nullptr;
    sqlite3* conn = nullptr;
    QString path;
    bool readOnly = false;
    long long affected = 0;
    // The workspace levels this file has a savepoint for, each with the
    // catalogue's generation when it began: a rollback reads the catalogue
    // again only when something changed it since.
    struct Savepoint {
        int level = 0;
        int generation = 0;
    };
    std::vector<Savepoint> savepoints;
    bool skipRows = false; // rows breaking a rule are skipped, not fatal
    int generation = 0;    // bumped when the catalogue changes
    // The lists below could not be read again after a rollback: they are
    // read before their next use.
    bool catalogueStale = false;

    std::vector<detail::TableMeta> tables;            // in creation order
    std::vector<std::pair<QString, QString>> queries; // name, SQL, in creation order
    QHash<QString, std::shared_ptr<detail::CachedStatement>> cache;
    // The prepared statements that recordsets read through, by their text
    // (detail::LentStatement); dropped with the translations.
    QHash<QString, sqlite3_stmt*> readStatements;
    // Whether SQLite's plan for a read statement sorts only within the
    // first columns of its order (by the statement's text); dropped with
    // the statements, as the plans are made again.
    QHash<QString, bool> sortsWithinFirstColumns;
    std::shared_ptr<detail::DbHandle> handle;
    // Recordsets that have read only their first rows.
    std::vector<std::weak_ptr<RecordsetData>> unfinished;
    // Recordsets following this program's writes that read their rest
    // inside a transaction: what a rollback undoes may be among those rows
    // or missing from them.
    std::vector<std::weak_ptr<RecordsetData>> readInTransaction;

    ~Impl() override;

    // dialect::Catalog
    std::optional<TableInfo> table(const QString& name) const override;
    std::optional<QString> storedQuerySql(const QString& name) const override;

    // Refuses a closed database, and any statement inside a transaction
    // that SQLite has already thrown away; reads a stale catalogue again.
    void checkOpen();
    // Replaces the lists only once all of them are read.
    void loadCatalogue();
    // A failed read leaves the lists marked stale instead of raising.
    void reloadCatalogueOrDefer();
    void invalidate();
    void dropReadStatements();
    detail::TableMeta* findTable(const QString& name);
    int findQuery(const QString& name) const;

    std::shared_ptr<detail::CachedStatement> translation(const QString& sql);
    // Runs an action or data-definition statement with the values of its
    // parameters (keys in lower case).
    long long run(detail::CachedStatement& cs, const detail::ParamValues& params, int options);
    // Binds a statement's placeholders; throws 3061 for missing values.
    std::vector<Value> slotValues(const detail::CachedStatement& cs,
                                  const detail::ParamValues& params) const;
    void attachExternals(const dialect::Translation& tr);
    void detachExternals(const dialect::Translation& tr);

    void applyDdl(const dialect::Ddl& ddl);
    // Brings the checks of tables made by earlier versions (their form, and
    // the money range's bounds) to what new tables get; a file already so,
    // or opened read-only, is left untouched, and nothing is raised.
    void upgradeChecks();
    // Drops the indexes files made by earlier versions hold for references
    // that another index of their table serves; as upgradeChecks.
    void upgradeIndexes();

    // A prepared statement's column as its readers see it: the translation's
    // name and type, else SQLite's name and the type of the table column it
    // comes from; origin is "table<TAB>field" for a column of a table of
    // this file, else empty.
    struct ColumnShape {
        QString name;
        DataType type = DataType::Null;
        QString origin;
    };
    ColumnShape columnShape(sqlite3_stmt* stmt, const dialect::Translation& tr, int index);

    std::unique_ptr<Recordset> openRecordset(const QString& source, RecordsetType type);
    std::unique_ptr<RowReader> openReader(const std::shared_ptr<detail::CachedStatement>& cs,
                                          const detail::ParamValues& params);
    std::unique_ptr<Recordset> openTranslated(const detail::CachedStatement& cs, RecordsetType type,
                                              const detail::ParamValues& params,
                                              const QString& updateTable = QString());

    // Reads the rest of every recordset that has read only its first rows,
    // before the file changes or closes under them. When closing, a
    // recordset that cannot be read to the end keeps the rows it has.
    // Those that follow this program's writes are read only when closing.
    void finishReads(bool closing = false);
    void noteUnfinished(const std::shared_ptr<RecordsetData>& d);
    // After a rollback, the recordsets following this program's writes that
    // read their rest inside the transaction read it again when next
    // needed, so that a row the rollback brought back is among them; after
    // the outer commit they are as the file stands.
    void afterRollback();
    void afterCommit();

    void closeConnection();
};

namespace detail {
struct DbHandle {
    Database::Impl* db = nullptr;
};
Database::Impl* live(const std::weak_ptr<DbHandle>& h);

// The triggers that carry a table's rules (engine_triggers.cpp): dropped all
// five, or made anew from the engine's description of the table and of the
// tables that refer to it (nothing for a table the engine does not know).
void dropTriggers(sqlite3* conn, const QString& table);
void syncTriggers(Database::Impl& db, const QString& tableName);

// A recordset's statement for one reading, prepared on the database's
// connection. Preparing costs more than reading the row or two of a look-up,
// so the statement is lent from the database's own and given back reset;
// while lent it is no one else's.
class LentStatement {
public:
    LentStatement(Database::Impl* db, const QString& sql);
    ~LentStatement();
    LentStatement(const LentStatement&) = delete;
    LentStatement& operator=(const LentStatement&) = delete;

    sqlite3_stmt* stmt = nullptr;

private:
    Database::Impl* db_;
    QString sql_;
    int generation_;
    bool kept_;
};
} // namespace detail

struct Workspace::Impl {
    Workspace* self = nullptr;
    std::vector<std::unique_ptr<Database>> databases;
    // Closed databases stay alive for whoever still holds a reference.
    std::vector<std::unique_ptr<Database>> closedDatabases;
    int level = 0;
    bool closed = false;
    // Set when SQLite threw the open transaction away itself (a full disk,
    // an I/O error): the error that did it. Until the transaction is rolled
    // back, every statement is refused and a commit reports this error, so
    // no later statement can commit on its own what was meant to be part of
    // the lost whole.
    std::optional<EngineError> failed;

    // Notices a transaction SQLite has rolled back under us.
    // `cause` is the failure just met, when the caller has it; otherwise the
    // engine's last error list tells what made SQLite give up.
    void noticeLostTransaction(const EngineError* cause = nullptr);
    // Throws the error that lost the transaction, if one was lost.
    void refuseIfFailed();
};

struct QueryDef::Impl {
    std::weak_ptr<detail::DbHandle> db;
    QString name;
    QString sql;
    std::vector<Parameter> declared; // as the statement's params
    detail::ParamValues values;
    std::shared_ptr<detail::CachedStatement> cached;
    int generation = -1;
    size_t nextParameter = 0; // after the one last given a value
};

} // namespace db
