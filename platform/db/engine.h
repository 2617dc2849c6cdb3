// The database engine the program talks to: workspaces, databases, stored
// queries and recordsets, with the data kept in an SQLite file underneath.
//
// Nothing outside this folder includes sqlite3.h; every other folder goes
// through the classes declared here.
#pragma once

#include "platform/db/value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {

// The engine's error numbers, named once; each comes with the engine's own
// description (engine_errors.cpp).
namespace err {
constexpr int InvalidArgumentCall = 5;
constexpr int Overflow = 6;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int InvalidUseOfNull = 94;
constexpr int Reserved = 3000;
constexpr int InvalidArgument = 3001;
constexpr int TableExists = 3010;
constexpr int ObjectExists = 3012;
constexpr int UpdateWithoutEdit = 3020;
constexpr int NoCurrentRecord = 3021;
constexpr int DuplicateKey = 3022;
constexpr int CannotFindFile = 3024;
constexpr int ReadOnly = 3027;
constexpr int WorkspaceUnusable = 3028;
constexpr int NoTransaction = 3034;
constexpr int ResourceExceeded = 3035;
constexpr int DiskError = 3043;
constexpr int FileInUse = 3045;
constexpr int CannotOpenDatabase = 3049;
constexpr int CannotOpenFile = 3051;
constexpr int NullKey = 3058;
constexpr int TooFewParameters = 3061;
constexpr int CannotExecuteSelect = 3065;
constexpr int UnknownName = 3070;
constexpr int SyntaxError = 3075;
constexpr int ExpressionSyntax = 3077;
constexpr int InputTableNotFound = 3078;
constexpr int InvalidSql = 3129;
constexpr int InvalidBookmark = 3159;
constexpr int FieldTooSmall = 3163;
constexpr int FieldNotUpdatable = 3164;
constexpr int RecordDeleted = 3167;
constexpr int WriteConflict = 3197;
constexpr int RelatedRecordsExist = 3200;
constexpr int RelatedRecordRequired = 3201;
constexpr int DatabaseExists = 3204;
constexpr int CurrentlyLocked = 3218;
constexpr int InvalidOperation = 3219;
constexpr int NoFieldDefined = 3264;
constexpr int ItemNotFound = 3265;
constexpr int FieldInIndex = 3280;
constexpr int PrimaryKeyExists = 3283;
constexpr int TableInRelationship = 3303;
constexpr int RequiredFieldNull = 3314;
constexpr int UnrecognizedFormat = 3343;
constexpr int NumericOverflow = 3349;
constexpr int QueryTooComplex = 3360;
constexpr int ConstraintNotFound = 3371;
constexpr int IndexExists = 3375;
constexpr int TableDoesNotExist = 3376;
constexpr int FieldExists = 3380;
constexpr int ObjectInvalid = 3420;
constexpr int ConversionError = 3421;
constexpr int TypeMismatchInCriteria = 3464;
} // namespace err

// How long a statement waits for another program's lock on the file before
// it gives up with err::CurrentlyLocked, which the user is told. SQLite does
// not wait where waiting could never end: a transaction that holds the read
// lock and wants to write while another program holds the write lock.
constexpr int LockWaitMs = 3000;

// One entry of the engine's error list.
struct ErrorEntry {
    int number = 0;
    QString description;
};

// What every failing call throws.
class EngineError : public std::exception {
public:
    EngineError(int number, QString description, std::vector<ErrorEntry> list = {});
    int number() const { return number_; }
    const QString& description() const { return description_; }
    // The engine's error list for the failing call; its last entry is the
    // one the program reads.
    const std::vector<ErrorEntry>& errors() const { return errors_; }
    const char* what() const noexcept override;

private:
    int number_;
    QString description_;
    std::vector<ErrorEntry> errors_;
    QByteArray what_;
};

// The engine's own error for a number (its description, with %1, %2 filled
// from args), for callers that detect the condition themselves, as a save
// that finds its row changed by another user (3197).
EngineError engineError(int number, const QStringList& args = {});

// The errors of the last failing call, as the engine kept them (replaced by
// the next failing call, not cleared by successful ones). The engine sets
// the list wherever it raises an error; whoever takes up an EngineError
// raised elsewhere for reporting sets it too (setLastErrors), so that the
// list and the error being reported agree.
const std::vector<ErrorEntry>& lastErrors();
void setLastErrors(std::vector<ErrorEntry> errors);
void clearLastErrors();

// Execute options.
enum ExecuteOption : int {
    dbConsistent = 32,
    dbFailOnError = 128,
};

enum class RecordsetType {
    Table = 1,
    Dynaset = 2,
    Snapshot = 4,
    ForwardOnly = 8,
};

enum class EditMode {
    None = 0,
    InProgress = 1, // Edit
    Add = 2,        // AddNew
};

// Schema as read back from a file.
struct FieldInfo {
    QString name;
    DataType type = DataType::Null;
    bool counter = false; // filled by the engine
    int size = 0;         // characters for TEXT, bytes otherwise
    bool required = false;
};

// A constraint or an index. Primary keys, UNIQUE constraints and foreign
// keys are all indexes to the engine, and carry the names they were created
// with.
struct IndexInfo {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false; // WITH DISALLOW NULL
    bool foreign = false;
    QString foreignTable; // for a foreign key: the referenced table
    QStringList foreignFields;
};

struct TableInfo {
    QString name;
    std::vector<FieldInfo> fields; // in column order
    std::vector<IndexInfo> indexes;
};

struct Parameter {
    QString name;
    DataType type = DataType::Text;
};

class Database;
class Recordset;
class RowReader;
class Workspace;

// A stored query (or a temporary one when its name is empty).
class QueryDef {
public:
    QueryDef();
    ~QueryDef();
    QueryDef(const QueryDef&);
    QueryDef& operator=(const QueryDef&);

    QString name() const;
    QString sql() const;
    std::vector<Parameter> parameters() const;

    // Parameters are matched without regard to letter case; an unknown name
    // fails with 3265. The value is converted to the declared type.
    void setParameter(const QString& name, const Value& value);
    Value parameter(const QString& name) const;

    // Action and data-definition queries. Returns the rows affected.
    long long execute(int options = 0);
    std::unique_ptr<Recordset> openRecordset(RecordsetType type = RecordsetType::Dynaset);
    // A dynaset over a join that writes its changes to the table named,
    // which must give at least one of the fields (its other fields are read
    // only), instead of the table of the first field. The table must stand
    // in the query's own FROM list, not inside a bracketed join.
    std::unique_ptr<Recordset> openRecordset(RecordsetType type, const QString& updateTable);
    // The rows read once, first to last (see RowReader).
    std::unique_ptr<RowReader> openReader();

    struct Impl;
    explicit QueryDef(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The full path the database was opened with.
    QString name() const;
    bool isOpen() const;
    void close();

    // Runs an action or data-definition statement in the engine's dialect.
    long long execute(const QString& sql, int options = 0);
    long long recordsAffected() const;

    // A table, a stored query or a statement.
    std::unique_ptr<Recordset> openRecordset(const QString& source,
                                             RecordsetType type = RecordsetType::Dynaset);
    // A stored query or a statement read once, first to last (see RowReader).
    std::unique_ptr<RowReader> openReader(const QString& source);

    // The stored-query catalogue, kept inside the file.
    QueryDef createQueryDef(const QString& name, const QString& sql);
    QueryDef queryDef(const QString& name);   // 3265 when absent
    void deleteQueryDef(const QString& name); // 3265 when absent
    QStringList queryDefNames() const;        // in the order they were created

    // Renews the query planner's statistics of the tables named, for after
    // their rows have grown in bulk: with them the program's sorted lists
    // of those tables are read along their indexes, not sorted whole. The
    // engine keeps them current (when the database closes, in a compacted
    // copy, after a repair) but never adds a table to them by itself. Best
    // effort: a read-only database, an open transaction or a file another
    // program keeps locked leaves them as they were and gives false; never
    // raises.
    bool updateStatistics(const QStringList& tables);
    // Whether another program holds the file's lock now, so that a read
    // would wait for it: asked without waiting, for a screen that shows
    // something again once the file is free. Never raises.
    bool lockedByAnotherProgram() const;

    std::vector<TableInfo> tableDefs() const;
    TableInfo tableDef(const QString& name) const; // 3265 when absent

    Workspace& workspace() const;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    friend class Workspace;
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The file is created with the name as given; the caller adds ".mdb".
    // Fails with 3204 when the file exists.
    Database& createDatabase(const QString& path);
    // Opens shared and read-write. 3024 for a missing file, 3343 for a file
    // that is not one of ours.
    Database& openDatabase(const QString& path, bool readOnly = false);
    // Databases open in this workspace, oldest first.
    std::vector<Database*> databases() const;
    void closeDatabase(Database& db);
    void close();

    // Transactions span every database of the workspace and nest.
    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionLevel() const;

    // Lets the engine finish pending writes (a no-op kept for callers that
    // expect it).
    void idle();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A set of rows from a table, a stored query or a statement. A snapshot is a
// read-only copy; a dynaset over one table (or a query whose rows come from
// one table) writes its changes back to that table. Rows are read when the
// recordset opens or is requeried (a long list's first rows, and the rest
// when first needed or before this program next changes the file, unless
// it follows this program's writes), so a loop that deletes rows it has
// passed is not disturbed.
class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    RecordsetType type() const;
    bool isOpen() const;
    void close();
    // Whether AddNew, Edit and Delete are allowed.
    bool updatable() const;

    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // Moves by a number of rows from the current one.
    void move(long long rows);

    // Rows not deleted, all of them (the count does not wait for MoveLast).
    long long recordCount() const;
    // A long list reads its first rows when it opens and the rest when
    // anything first looks past them (a move, a count, a search), or before
    // this program changes the file; whether that has happened.
    bool allRead() const;
    // Position of the current row from 0; -1 when there is none.
    long long absolutePosition() const;
    void setAbsolutePosition(long long position);

    // A bookmark identifies a row of this recordset and of its clones.
    QByteArray bookmark() const;
    void setBookmark(const QByteArray& bookmark);
    // The row last added or changed through this recordset (empty if none).
    QByteArray lastModified() const;

    // Reads the rows again; the current row becomes the first.
    void requery();
    // A long list whose rows are told apart by `field` (each row's own
    // value, such as its number) need not be read whole before this program
    // changes the file: its rows not read yet are read when first needed,
    // as the file then stands. A row read already stays as it was read (or
    // as changed through this recordset), however it changed since; a row
    // of the file whose value of the field is not among the rows held
    // follows them, once. So this program's changes to the rows not read
    // yet show, as other programs' always do. It lasts through requery and
    // is shared by clones. 3265 for an unknown field.
    void followWrites(const QString& field);

    int fieldCount() const;
    QString fieldName(int index) const;
    DataType fieldType(int index) const;
    // Case-insensitive; -1 when there is no such field.
    int fieldIndex(const QString& name) const;
    // A field of the current row (or of the row being edited). 3265 for an
    // unknown name, 3021 without a current row.
    Value field(const QString& name) const;
    Value field(int index) const;
    // Only between AddNew or Edit and Update (3020 otherwise). The value is
    // converted to the field's type.
    void setField(const QString& name, const Value& value);
    void setField(int index, const Value& value);

    void addNew();
    void edit();
    // Writes the pending row. 3197 when another user changed it since it
    // was read.
    void update();
    void cancelUpdate();
    // Reads the current row again as the file now holds it (for this
    // recordset and its clones), so that what another user stored shows;
    // a row deleted meanwhile keeps what was read.
    void refreshRow();
    void deleteRecord();
    EditMode editMode() const;

    // Criteria in the engine's dialect, over this recordset's fields. The
    // current row moves to the match; without one it stays and noMatch()
    // is true.
    bool findFirst(const QString& criterion);
    bool findNext(const QString& criterion);
    bool findLast(const QString& criterion);
    bool findPrevious(const QString& criterion);
    bool noMatch() const;

    // A second recordset over the same rows, with its own current row.
    std::unique_ptr<Recordset> clone() const;

    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// The rows of a query read once, first to last, each straight from the
// file as the reader steps to it: for a caller that walks every row once (a
// report, an export), which then holds no copy of the rows it has passed, as
// a recordset would. Read-only; the query runs when the reader opens, and a
// failure while stepping throws like the recordset's would. The reader must
// not outlive its database.
class RowReader {
public:
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    int fieldCount() const;
    QString fieldName(int index) const;
    DataType fieldType(int index) const;
    // Steps to the next row, the first one at the first call; false when
    // there is none left.
    bool next();
    // A field of the current row; 3265 for an unknown index, 3021 before
    // the first row or after the last.
    Value field(int index) const;

    struct Impl;
    explicit RowReader(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// The engine keeps a bounded amount of freed memory for the next read (see
// Workspace). While one of these lives, up to `bytes` is kept instead, for
// work that frees and takes large blocks again and again; the engine's own
// bound is put back after.
class FreedMemoryKept {
public:
    explicit FreedMemoryKept(int bytes);
    ~FreedMemoryKept();
    FreedMemoryKept(const FreedMemoryKept&) = delete;
    FreedMemoryKept& operator=(const FreedMemoryKept&) = delete;
};

// Whole-file operations on closed databases. A new file is built under a
// temporary name in the target's folder and takes the target's name only
// when it is complete, so a crash never leaves a half-written target. The
// source is checked first: a damaged one fails with CannotOpenDatabase.
void compactDatabase(const QString& source, const QString& target);
void convertDatabase(const QString& source, const QString& target);

// What a repair found and did.
struct RepairReport {
    bool wasDamaged = false;
    // The damaged original, kept beside the file (empty when it was sound).
    QString damagedCopy;
    // Per table, the rows that could not be read and are lost.
    std::vector<std::pair<QString, long long>> rowsLost;
    // Per relationship ("Child.Field -> Parent"), rows left pointing at a
    // row that is gone.
    std::vector<std::pair<QString, long long>> orphans;
    long long totalLost() const;
    long long totalOrphans() const;
    // A plain account for the user: what was lost, what now points nowhere.
    QString summary() const;
};
RepairReport repairDatabase(const QString& path);

// The lock file beside an open database: its path with the last three
// characters replaced by "ldb".
QString lockFileName(const QString& databasePath);

// Files that belong to a database file and must follow it wherever it goes
// (its rollback journal, and the write-ahead files should another program
// have left them).
QStringList companionFiles(const QString& databasePath);
// Deletes a database file with its companions; true when all are gone.
bool removeDatabaseFile(const QString& path);
// Moves a database file with its journal; a journal already waiting at the
// new name is removed first, so it can never be played into the wrong file.
bool renameDatabaseFile(const QString& from, const QString& to);
// Puts a closed database file in place of another in one step (the old
// one and its stale journal are gone, the new one brings its own).
bool replaceDatabaseFile(const QString& from, const QString& to);
// Copies a closed database file to a new name (nothing may be there), with
// a stale journal of that name removed first. The copy is made under a
// temporary name and renamed into place when complete.
bool copyDatabaseFile(const QString& from, const QString& to);
// A name for a file built beside `target`, to be renamed onto it later:
// "~<name>-<process id>-<n>.tmp".
QString temporaryNameBeside(const QString& target);
// A name for a working copy of `target` beside it, with its suffix, that a
// whole operation (a merge) works in before it replaces `target`:
// "~merge-<process id>-<id>.<suffix>".
QString workingCopyNameBeside(const QString& target);
// Removes, with their journals and lock files, the files that a program
// killed while building or working in them left beside `databasePath`: the
// names the two functions above give for this very file (and those of
// earlier merges into it), and no other name, only those whose process is
// gone and that no connection holds a lock on. Runs on every open; returns
// how many files went.
int removeLeftoversBeside(const QString& databasePath);

// Whether a program other than this one has the database open (its lock
// file names a live process other than ours).
bool fileHeldByAnotherProgram(const QString& path);
// Fails with FileInUse, naming the file, when another program holds it.
void requireNotHeldByAnotherProgram(const QString& path);

// SQLite's quick check; false for a damaged file.
bool quickCheck(const QString& path);

} // namespace db
