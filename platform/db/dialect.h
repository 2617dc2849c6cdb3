// Translation of the engine's SQL dialect into SQLite's.
//
// The translator is pure: it reads the statement text and what the catalogue
// says about tables and stored queries, and produces SQLite text with numbered
// placeholders plus everything the executor needs to bind and run it.
#pragma once

#include "platform/db/engine.h"

#include <optional>
#include <vector>

// Qt's keyword macro "slots" would swallow Translation::slots; nothing in
// this layer declares Qt slots, so the keyword is given up here (Q_SLOTS
// still works).
#ifdef slots
#undef slots
#endif

struct sqlite3;

namespace db::dialect {

// What the translator may ask about the open file.
class Catalog {
public:
    virtual ~Catalog() = default;
    // Names are matched without regard to letter case.
    virtual std::optional<TableInfo> table(const QString& name) const = 0;
    virtual std::optional<QString> storedQuerySql(const QString& name) const = 0;
};

enum class StatementKind {
    Select,
    Insert,
    Update,
    Delete,
    CreateTable,
    AlterTable,
    DropTable,
    CreateIndex,
    DropIndex,
};

struct ColumnDef {
    QString name;
    DataType type = DataType::Text;
    bool counter = false;
    int size = 0; // TEXT(n); 255 when TEXT has no length
    bool notNull = false;
    bool memo = false; // MEMO / LONGTEXT: text without a length limit (size 0)
};

struct ConstraintDef {
    enum Kind { PrimaryKey, Unique, ForeignKey };
    QString name; // may be empty when the statement gives none
    Kind kind = PrimaryKey;
    QStringList fields;
    QString refTable;
    QStringList refFields;
};

struct IndexDef {
    QString name;
    QString table;
    QStringList fields;
    bool unique = false;
    bool primary = false;      // WITH PRIMARY
    bool disallowNull = false; // WITH DISALLOW NULL
    bool ignoreNull = false;   // WITH IGNORE NULL
};

// A data-definition statement, parsed; the executor applies it.
struct Ddl {
    enum Action {
        CreateTable,
        DropTable,
        AddColumn,
        DropColumn,
        AddConstraint,
        DropConstraint,
        CreateIndex,
        DropIndex,
    };
    Action action = CreateTable;
    QString table;
    std::vector<ColumnDef> columns;         // CreateTable, AddColumn (one)
    std::vector<ConstraintDef> constraints; // CreateTable (inline and table-level), AddConstraint
    IndexDef index;                         // CreateIndex
    QString name;                           // DropColumn / DropConstraint / DropIndex
};

struct ResultColumn {
    QString name;
    DataType type = DataType::Null; // Null: take the type SQLite reports
};

struct ExternalDatabase {
    QString alias; // the schema name the SQLite text uses
    QString path;  // attached by the executor, bound as a value
};

struct Translation {
    StatementKind kind = StatementKind::Select;
    QString sql; // SQLite text; placeholders ?1..?n
    // Declared by PARAMETERS (of this statement and of every stored query it
    // reads from), in order.
    std::vector<Parameter> declared;
    // The parameter bound to each placeholder: slot i is ?(i+1). Names as
    // declared. The special name "\x01now" is bound to one Now() value for
    // the whole statement.
    QStringList slots;
    std::vector<ExternalDatabase> externals;
    QString targetTable;               // INSERT, UPDATE, DELETE
    std::vector<ResultColumn> columns; // SELECT
    std::optional<Ddl> ddl;            // data definition
};

// Throws EngineError with the engine's syntax-error numbers and a message
// naming the offending token; nothing is translated half-way.
Translation translate(const QString& sql, const Catalog& catalog);

// A FindFirst criterion ("Family_Name = 'Smith'") over the columns of an open
// recordset, as an SQLite boolean expression over those column names; the
// values it holds come back as bound parameters in `values`.
QString translateCriterion(const QString& criterion, const std::vector<ResultColumn>& columns,
                           std::vector<Value>& values);

// The same, with the placeholders numbered from `firstPlaceholder` (?n), for
// a criterion appended to a statement that already binds ?1..?(n-1).
QString translateCriterion(const QString& criterion, const std::vector<ResultColumn>& columns,
                           std::vector<Value>& values, int firstPlaceholder);

// The collation for text, the dialect's functions and the wildcard LIKE,
// registered on every connection the engine opens.
//
// Storage the translated SQL relies on: text in TEXT columns declared
// COLLATE JETTEXT; dates as REAL day numbers; money as REAL rounded to four
// decimals; Yes/No as INTEGER -1/0; Byte/Integer/Long as INTEGER;
// Single/Double as REAL. Parameters are bound the same way (a Boolean as
// -1/0, a Date as its day number, Currency as REAL).
void registerFunctions(sqlite3* db);

// The functions fail with SQLite error texts "jet:<number>:<description>"
// (13 type mismatch, 3421 data type conversion error, 94 invalid use of
// Null, 6 overflow). Reads such a text back; false for any other text.
bool parseFunctionError(const QString& sqliteMessage, int& number, QString& description);

// Name of the case-insensitive collation every text column is declared with.
inline constexpr const char* TextCollation = "JETTEXT";
// The text order of that collation for two UTF-8 texts: -1, 0 or 1. Letter
// case never counts; letters sort by their base letter, then by accent.
int compareText(const char* a, int n1, const char* b, int n2);
// The same order worked out on keys of the whole texts, as it is defined:
// what compareText falls back on, and what tests hold it to.
int compareTextByKeys(const char* a, int n1, const char* b, int n2);

} // namespace db::dialect
