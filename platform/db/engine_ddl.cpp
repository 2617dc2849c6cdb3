// Data definition: tables, columns, constraints and indexes as the engine
// defines them, stored as SQLite tables, indexes, checks and triggers, with the
// engine's own description of each kept beside them.
//
// Every rule that SQLite cannot add to an existing table in place (keys that
// refuse Null, references between tables, the filling of COUNTER columns,
// BIT columns that are never Null) lives in triggers generated from that
// description (engine_triggers.cpp), so adding or dropping a constraint never
// has to rebuild a table.
#include "platform/db/engine_internal.h"

#include <algorithm>

namespace db {

using namespace detail;

namespace {

QString physicalIndexName(const QString& table, const QString& index) {
    return quoteId(table + u'.' + index);
}

// Whether index y finds a reference's rows as its own index would, in the
// same order: a full index (not one that leaves out Nulls) on the same
// fields. The reference then keeps only its rule, and its rows are written
// to one index fewer: Pupil_Sizes' key is the pupil, so an index of the
// reference beside it cost every row added or removed a second index.
bool servesReference(const IndexInfo& y, const IndexInfo& reference) {
    if (&y == &reference || y.foreign || y.ignoreNulls ||
        y.fields.size() != reference.fields.size()) {
        return false;
    }
    for (int i = 0; i < y.fields.size(); ++i) {
        if (y.fields[i].compare(reference.fields[i], Qt::CaseInsensitive) != 0) {
            return false;
        }
    }
    return true;
}

int defaultSize(DataType t) {
    switch (t) {
    case DataType::Boolean:
    case DataType::Byte:
        return 1;
    case DataType::Integer:
        return 2;
    case DataType::Long:
    case DataType::Single:
        return 4;
    case DataType::Double:
    case DataType::Currency:
    case DataType::Date:
        return 8;
    default:
        return 0;
    }
}

FieldInfo fieldOf(const dialect::ColumnDef& c) {
    FieldInfo f;
    f.name = c.name;
    f.type = c.counter ? DataType::Long : c.type;
    f.counter = c.counter;
    // A MEMO holds long text (size 0: no limit of ours); TEXT without a
    // length holds 255 characters.
    f.size = f.type == DataType::Text ? (c.memo       ? 0
                                         : c.size > 0 ? c.size
                                                      : 255)
                                      : defaultSize(f.type);
    f.required = c.notNull;
    return f;
}

// How a column's checks are written. Earlier versions wrote the bare
// condition; a Null passes every check either way, but SQLite evaluates the
// whole condition for it, which on a wide table of mostly empty columns made
// an insert cost twice its write. The current form tests for Null first.
enum class CheckForm { Bare, NullFirst };

struct MoneyBounds {
    const char* low;
    const char* high;
};

// The bounds are whole numbers a REAL holds exactly, so the check compares
// the stored value itself: the range's own ends as REALs are both
// 922337203685477.625, beyond it, and let through every amount up to that.
constexpr MoneyBounds CurrentMoney{"-922337203685477", "922337203685477"};
// The bounds files made before those carry.
constexpr MoneyBounds OldMoney{"-922337203685477.5808", "922337203685477.5807"};

// Whether a table's CREATE text holds a check in an earlier form: a bare
// condition (each starts with one of these calls) or the old money bounds.
bool holdsEarlierChecks(const QString& sql) {
    return sql.contains(QLatin1String("CHECK (typeof(")) ||
           sql.contains(QLatin1String("CHECK (length(")) ||
           sql.contains(QLatin1String(OldMoney.high));
}

// The CHECK clauses of a column, each with its error number in its name.
QStringList columnChecks(const FieldInfo& f, CheckForm form, MoneyBounds money) {
    const QString n = quoteId(f.name);
    QStringList checks;
    auto check = [&](int number, const QString& condition) {
        checks << QStringLiteral(" CONSTRAINT %1 CHECK (%2)")
                      .arg(quoteId(QStringLiteral("brevalto:%1:%2").arg(number).arg(f.name)),
                           form == CheckForm::Bare
                               ? condition
                               : QStringLiteral("%1 IS NULL OR (%2)").arg(n, condition));
    };
    // Two terms, not a list of three: SQLite builds a temporary index for
    // a constant IN list longer than two on every statement that checks it,
    // which made each insert of a numeric column cost several times its
    // write.
    auto numeric = [&] {
        check(err::ConversionError, QStringLiteral("typeof(%1) NOT IN ('text', 'blob')").arg(n));
    };
    auto range = [&](const char* lo, const char* hi) {
        check(err::NumericOverflow,
              QStringLiteral("typeof(%1) NOT IN ('integer', 'real') OR %1 BETWEEN %2 AND %3")
                  .arg(n, QLatin1String(lo), QLatin1String(hi)));
    };
    if (f.counter) {
        return checks;
    }
    switch (f.type) {
    case DataType::Byte:
        numeric();
        range("0", "255");
        break;
    case DataType::Integer:
        numeric();
        range("-32768", "32767");
        break;
    case DataType::Long:
        numeric();
        range("-2147483648", "2147483647");
        break;
    case DataType::Single:
        numeric();
        range("-3.402823466e38", "3.402823466e38");
        break;
    case DataType::Double:
        numeric();
        break;
    case DataType::Currency:
        numeric();
        range(money.low, money.high);
        break;
    case DataType::Date:
        // Year 100 to 9999: a date outside cannot be shown or computed with.
        range("-657434", "2958465.99999999");
        break;
    case DataType::Text:
    case DataType::Null:
        if (f.size > 0) {
            check(err::FieldTooSmall, QStringLiteral("length(%1) <= %2").arg(n).arg(f.size));
        }
        break;
    case DataType::Boolean:
        break;
    }
    return checks;
}

QString columnSql(const FieldInfo& f, const QString& rowidPkName) {
    const QString n = quoteId(f.name);
    const QString checks = columnChecks(f, CheckForm::NullFirst, CurrentMoney).join(QString());
    if (f.counter) {
        if (!rowidPkName.isEmpty()) {
            return n + QStringLiteral(" INTEGER CONSTRAINT %1 PRIMARY KEY AUTOINCREMENT")
                           .arg(quoteId(rowidPkName));
        }
        return n + QStringLiteral(" INTEGER");
    }
    switch (f.type) {
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        return n + QStringLiteral(" INTEGER") + checks;
    case DataType::Boolean:
        // A row that does not name it, and every existing row when the column
        // is added, holds false.
        return n + QStringLiteral(" INTEGER DEFAULT 0");
    case DataType::Single:
    case DataType::Double:
    case DataType::Currency:
    case DataType::Date:
        return n + QStringLiteral(" REAL") + checks;
    case DataType::Text:
    case DataType::Null:
        break;
    }
    return n + QStringLiteral(" TEXT COLLATE %1").arg(QLatin1String(dialect::TextCollation)) +
           checks;
}

const FieldInfo* findField(const TableInfo& t, const QString& name) {
    for (const auto& f : t.fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &f;
        }
    }
    return nullptr;
}

int findIndex(const TableInfo& t, const QString& name) {
    for (size_t i = 0; i < t.indexes.size(); ++i) {
        if (t.indexes[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    return -1;
}

// Field names as the table spells them.
QStringList canonicalFields(const TableInfo& t, const QStringList& names) {
    QStringList out;
    for (const QString& n : names) {
        const FieldInfo* f = findField(t, n);
        if (!f) {
            raise(err::ItemNotFound);
        }
        out << f->name;
    }
    if (out.isEmpty()) {
        raise(err::NoFieldDefined);
    }
    return out;
}

} // namespace

namespace {

class DdlApplier {
public:
    explicit DdlApplier(Database::Impl& db) : db_(db) {}

    void apply(const dialect::Ddl& ddl) {
        switch (ddl.action) {
        case dialect::Ddl::CreateTable:
            createTable(ddl);
            break;
        case dialect::Ddl::DropTable:
            dropTable(ddl.table.isEmpty() ? ddl.name : ddl.table);
            break;
        case dialect::Ddl::AddColumn:
            addColumn(ddl);
            break;
        case dialect::Ddl::DropColumn:
            dropColumn(ddl.table, ddl.name);
            break;
        case dialect::Ddl::AddConstraint: {
            TableMeta& t = existing(ddl.table);
            for (const auto& c : ddl.constraints) {
                addIndex(t, indexOf(t, c), true);
            }
            break;
        }
        case dialect::Ddl::DropConstraint:
            dropIndex(ddl.table, ddl.name);
            break;
        case dialect::Ddl::CreateIndex:
            createIndex(ddl.index);
            break;
        case dialect::Ddl::DropIndex:
            dropIndex(ddl.table.isEmpty() ? ddl.index.table : ddl.table,
                      ddl.name.isEmpty() ? ddl.index.name : ddl.name);
            break;
        }
    }

private:
    Database::Impl& db_;

    TableMeta& existing(const QString& name) {
        TableMeta* t = db_.findTable(name);
        if (!t) {
            raise(err::ConstraintNotFound);
        }
        return *t;
    }

    void createTable(const dialect::Ddl& ddl) {
        if (db_.findTable(ddl.table) || db_.findQuery(ddl.table) >= 0) {
            raise(err::TableExists, {ddl.table});
        }
        if (ddl.table.startsWith(QLatin1String("_brevalto"), Qt::CaseInsensitive) ||
            ddl.table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
            raise(err::TableExists, {ddl.table});
        }
        TableMeta t;
        t.info.name = ddl.table;
        for (const auto& c : ddl.columns) {
            if (findField(t.info, c.name)) {
                raise(err::FieldExists, {c.name, ddl.table});
            }
            t.info.fields.push_back(fieldOf(c));
        }
        if (t.info.fields.empty()) {
            raise(err::NoFieldDefined);
        }
        std::vector<IndexInfo> indexes;
        for (const auto& c : ddl.constraints) {
            IndexInfo x = indexOf(t, c, &indexes);
            indexes.push_back(x);
        }
        QString pkName;
        for (const auto& x : indexes) {
            if (x.primary && x.fields.size() == 1 && findField(t.info, x.fields[0])->counter) {
                t.rowidColumn = findField(t.info, x.fields[0])->name;
                pkName = x.name;
            }
        }
        QStringList cols;
        for (const auto& f : t.info.fields) {
            cols << columnSql(f, f.name == t.rowidColumn ? pkName : QString());
        }
        exec(db_.conn, QStringLiteral("CREATE TABLE %1 (%2)")
                           .arg(quoteId(t.info.name), cols.join(QStringLiteral(", "))));
        db_.tables.push_back(t);
        TableMeta& stored = db_.tables.back();
        writeMeta(stored);
        for (const auto& x : indexes) {
            addIndex(*db_.findTable(ddl.table), x, false, &indexes);
        }
        syncTriggers(ddl.table);
    }

    void dropTable(const QString& name) {
        TableMeta* t = db_.findTable(name);
        if (!t) {
            raise(err::TableDoesNotExist, {name});
        }
        const QString tableName = t->info.name;
        QStringList parents;
        for (const auto& other : db_.tables) {
            for (const auto& x : other.info.indexes) {
                if (!x.foreign) {
                    continue;
                }
                if (x.foreignTable.compare(tableName, Qt::CaseInsensitive) == 0 &&
                    other.info.name.compare(tableName, Qt::CaseInsensitive) != 0) {
                    raise(err::TableInRelationship);
                }
                if (other.info.name.compare(tableName, Qt::CaseInsensitive) == 0) {
                    parents << x.foreignTable;
                }
            }
        }
        exec(db_.conn, QStringLiteral("DROP TABLE %1").arg(quoteId(tableName)));
        deleteMeta(tableName);
        for (auto it = db_.tables.begin(); it != db_.tables.end(); ++it) {
            if (it->info.name == tableName) {
                db_.tables.erase(it);
                break;
            }
        }
        for (const QString& p : parents) {
            if (db_.findTable(p)) {
                syncTriggers(p);
            }
        }
    }

    void addColumn(const dialect::Ddl& ddl) {
        TableMeta& t = existing(ddl.table);
        if (ddl.columns.empty()) {
            raise(err::NoFieldDefined);
        }
        const FieldInfo f = fieldOf(ddl.columns.front());
        if (findField(t.info, f.name)) {
            raise(err::FieldExists, {f.name, t.info.name});
        }
        exec(db_.conn, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                           .arg(quoteId(t.info.name), columnSql(f, {})));
        if (f.counter) {
            exec(db_.conn, QStringLiteral("UPDATE %1 SET %2 = rowid")
                               .arg(quoteId(t.info.name), quoteId(f.name)));
        }
        t.info.fields.push_back(f);
        writeMeta(t);
        const QString tableName = t.info.name;
        for (const auto& c : ddl.constraints) {
            dialect::ConstraintDef cd = c;
            if (cd.fields.isEmpty()) {
                cd.fields << f.name;
            }
            TableMeta& again = existing(tableName);
            addIndex(again, indexOf(again, cd), true);
        }
        syncTriggers(tableName);
    }

    void dropColumn(const QString& table, const QString& column) {
        TableMeta& t = existing(table);
        const FieldInfo* f = findField(t.info, column);
        if (!f) {
            raise(err::ItemNotFound);
        }
        const QString name = f->name;
        for (const auto& other : db_.tables) {
            for (const auto& x : other.info.indexes) {
                const bool here = &other == &t && x.fields.contains(name, Qt::CaseInsensitive);
                const bool referenced =
                    x.foreign && x.foreignTable.compare(t.info.name, Qt::CaseInsensitive) == 0 &&
                    x.foreignFields.contains(name, Qt::CaseInsensitive);
                if (here || referenced) {
                    raise(err::FieldInIndex);
                }
            }
        }
        dropTriggers(t.info.name);
        exec(db_.conn, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                           .arg(quoteId(t.info.name), quoteId(name)));
        for (auto it = t.info.fields.begin(); it != t.info.fields.end(); ++it) {
            if (it->name == name) {
                t.info.fields.erase(it);
                break;
            }
        }
        writeMeta(t);
        syncTriggers(t.info.name);
    }

    IndexInfo indexOf(TableMeta& t, const dialect::ConstraintDef& c,
                      const std::vector<IndexInfo>* pending = nullptr) {
        IndexInfo x;
        x.fields = canonicalFields(t.info, c.fields);
        x.name = c.name;
        auto taken = [&](const QString& n) {
            if (findIndex(t.info, n) >= 0) {
                return true;
            }
            if (pending) {
                for (const auto& p : *pending) {
                    if (p.name.compare(n, Qt::CaseInsensitive) == 0) {
                        return true;
                    }
                }
            }
            return false;
        };
        if (x.name.isEmpty()) {
            // The engine names unnamed constraints itself.
            QString base = c.kind == dialect::ConstraintDef::PrimaryKey
                               ? QStringLiteral("PrimaryKey")
                           : c.kind == dialect::ConstraintDef::ForeignKey
                               ? c.refTable + t.info.name
                               : QStringLiteral("Index_") + x.fields.join(u'_');
            x.name = base;
            for (int i = 1; taken(x.name); ++i) {
                x.name = base + QString::number(i);
            }
        } else if (taken(x.name)) {
            raise(err::IndexExists, {t.info.name, x.name});
        }
        switch (c.kind) {
        case dialect::ConstraintDef::PrimaryKey:
            x.primary = true;
            x.unique = true;
            x.required = true;
            break;
        case dialect::ConstraintDef::Unique:
            x.unique = true;
            break;
        case dialect::ConstraintDef::ForeignKey: {
            x.foreign = true;
            const bool self = c.refTable.compare(t.info.name, Qt::CaseInsensitive) == 0;
            TableMeta* parent = self ? &t : db_.findTable(c.refTable);
            if (!parent) {
                raise(err::ConstraintNotFound);
            }
            x.foreignTable = parent->info.name;
            QStringList refs = c.refFields;
            if (refs.isEmpty()) {
                for (const auto& px : parent->info.indexes) {
                    if (px.primary) {
                        refs = px.fields;
                    }
                }
                if (pending && self) {
                    for (const auto& px : *pending) {
                        if (px.primary) {
                            refs = px.fields;
                        }
                    }
                }
            }
            x.foreignFields = canonicalFields(parent->info, refs);
            if (x.foreignFields.size() != x.fields.size()) {
                raise(err::NoFieldDefined);
            }
            break;
        }
        }
        return x;
    }

    void createIndex(const dialect::IndexDef& d) {
        TableMeta& t = existing(d.table);
        if (findIndex(t.info, d.name) >= 0) {
            raise(err::IndexExists, {t.info.name, d.name});
        }
        IndexInfo x;
        x.name = d.name;
        x.fields = canonicalFields(t.info, d.fields);
        x.primary = d.primary;
        x.unique = d.unique || d.primary;
        x.required = d.disallowNull || d.primary;
        x.ignoreNulls = d.ignoreNull;
        addIndex(t, x, true);
    }

    // Adds an index or constraint to a table that may already hold rows;
    // rows that break it make the statement fail with the rule's error.
    // `pending` holds the indexes a new table is being given with it.
    void addIndex(TableMeta& t, const IndexInfo& x, bool sync,
                  const std::vector<IndexInfo>* pending = nullptr) {
        const QString table = quoteId(t.info.name);
        if (x.primary) {
            for (const auto& y : t.info.indexes) {
                if (y.primary) {
                    raise(err::PrimaryKeyExists);
                }
            }
        }
        QStringList cols;
        for (const auto& f : x.fields) {
            cols << quoteId(f);
        }
        if (x.required) {
            QStringList nulls;
            for (const auto& c : cols) {
                nulls << c + QStringLiteral(" IS NULL");
            }
            StmtHolder s(prepare(db_.conn, QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                               .arg(table, nulls.join(QStringLiteral(" OR ")))));
            if (sqlite3_step(s.stmt) == SQLITE_ROW) {
                raise(err::NullKey);
            }
        }
        if (x.foreign) {
            QStringList notNull, match;
            for (int i = 0; i < x.fields.size(); ++i) {
                notNull << QStringLiteral("c.%1 IS NOT NULL").arg(quoteId(x.fields[i]));
                match << QStringLiteral("p.%1 = c.%2")
                             .arg(quoteId(x.foreignFields[i]), quoteId(x.fields[i]));
            }
            StmtHolder s(
                prepare(db_.conn,
                        QStringLiteral(
                            "SELECT 1 FROM %1 AS c WHERE %2 AND NOT EXISTS (SELECT 1 FROM %3 AS p "
                            "WHERE %4) LIMIT 1")
                            .arg(table, notNull.join(QStringLiteral(" AND ")),
                                 quoteId(x.foreignTable), match.join(QStringLiteral(" AND ")))));
            if (sqlite3_step(s.stmt) == SQLITE_ROW) {
                raise(err::RelatedRecordRequired, {x.foreignTable});
            }
        }
        bool served = false;
        if (x.foreign) {
            const std::vector<IndexInfo>* const lists[] = {&t.info.indexes, pending};
            for (const std::vector<IndexInfo>* list : lists) {
                if (list) {
                    for (const auto& y : *list) {
                        served = served || servesReference(y, x);
                    }
                }
            }
        }
        if (!served) {
            makePhysical(t, x);
        }
        if (!x.foreign) {
            // References this index now serves lose their own.
            for (const auto& y : t.info.indexes) {
                if (y.foreign && servesReference(x, y)) {
                    exec(db_.conn, QStringLiteral("DROP INDEX IF EXISTS %1")
                                       .arg(physicalIndexName(t.info.name, y.name)));
                }
            }
        }
        t.info.indexes.push_back(x);
        const QString tableName = t.info.name;
        writeMeta(t);
        if (sync) {
            syncTriggers(tableName);
        }
        if (x.foreign && x.foreignTable.compare(tableName, Qt::CaseInsensitive) != 0) {
            syncTriggers(x.foreignTable);
        }
    }

    // The SQLite index that carries an index or constraint (none for a key
    // that is the table's rowid).
    void makePhysical(const TableMeta& t, const IndexInfo& x) {
        const bool rowidKey = x.primary && x.fields.size() == 1 &&
                              x.fields[0].compare(t.rowidColumn, Qt::CaseInsensitive) == 0;
        if (rowidKey) {
            return;
        }
        QStringList cols;
        for (const auto& f : x.fields) {
            cols << quoteId(f);
        }
        QString where;
        if (x.ignoreNulls) {
            QStringList nn;
            for (const auto& c : cols) {
                nn << c + QStringLiteral(" IS NOT NULL");
            }
            where = QStringLiteral(" WHERE ") + nn.join(QStringLiteral(" AND "));
        }
        exec(db_.conn, QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)%5")
                           .arg(x.unique && !x.foreign ? QStringLiteral("UNIQUE ") : QString(),
                                physicalIndexName(t.info.name, x.name), quoteId(t.info.name),
                                cols.join(QStringLiteral(", ")), where));
    }

    void dropIndex(const QString& table, const QString& name) {
        TableMeta* t = nullptr;
        if (table.isEmpty()) {
            for (auto& c : db_.tables) {
                if (findIndex(c.info, name) >= 0) {
                    t = &c;
                    break;
                }
            }
        } else {
            t = db_.findTable(table);
        }
        if (!t) {
            raise(err::ConstraintNotFound);
        }
        const int i = findIndex(t->info, name);
        if (i < 0) {
            raise(err::ConstraintNotFound);
        }
        const IndexInfo x = t->info.indexes[size_t(i)];
        exec(
            db_.conn,
            QStringLiteral("DROP INDEX IF EXISTS %1").arg(physicalIndexName(t->info.name, x.name)));
        t->info.indexes.erase(t->info.indexes.begin() + i);
        // A reference the dropped index served gets its own again.
        for (const auto& y : t->info.indexes) {
            if (y.foreign && servesReference(x, y) &&
                std::none_of(t->info.indexes.begin(), t->info.indexes.end(),
                             [&](const IndexInfo& z) { return servesReference(z, y); })) {
                makePhysical(*t, y);
            }
        }
        const QString tableName = t->info.name;
        writeMeta(*t);
        syncTriggers(tableName);
        if (x.foreign && db_.findTable(x.foreignTable)) {
            syncTriggers(x.foreignTable);
        }
    }

    void writeMeta(const TableMeta& t) {
        {
            StmtHolder s(prepare(
                db_.conn,
                QStringLiteral(
                    "INSERT INTO _brevalto_tables(pos, name, rowid_column) "
                    "VALUES((SELECT coalesce(max(pos), 0) + 1 FROM _brevalto_tables), ?1, ?2) "
                    "ON CONFLICT(name) DO UPDATE SET rowid_column = excluded.rowid_column")));
            bindValue(s.stmt, 1, Value(t.info.name));
            bindValue(s.stmt, 2, t.rowidColumn.isEmpty() ? Value() : Value(t.rowidColumn));
            step(s.stmt);
        }
        deleteRows(t.info.name, false);
        {
            StmtHolder s(prepare(
                db_.conn,
                QStringLiteral("INSERT INTO _brevalto_fields(tbl, pos, name, type, counter, size, "
                               "required) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")));
            int pos = 0;
            for (const auto& f : t.info.fields) {
                bindValue(s.stmt, 1, Value(t.info.name));
                bindValue(s.stmt, 2, Value(pos++));
                bindValue(s.stmt, 3, Value(f.name));
                bindValue(s.stmt, 4, Value(int(f.type)));
                bindValue(s.stmt, 5, Value(f.counter ? 1 : 0));
                bindValue(s.stmt, 6, Value(f.size));
                bindValue(s.stmt, 7, Value(f.required ? 1 : 0));
                step(s.stmt);
            }
        }
        {
            StmtHolder s(prepare(
                db_.conn,
                QStringLiteral("INSERT INTO _brevalto_indexes(tbl, pos, name, fields, primary_key, "
                               "is_unique, ignore_nulls, required, is_foreign, ftable, ffields) "
                               "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")));
            int pos = 0;
            for (const auto& x : t.info.indexes) {
                bindValue(s.stmt, 1, Value(t.info.name));
                bindValue(s.stmt, 2, Value(pos++));
                bindValue(s.stmt, 3, Value(x.name));
                bindValue(s.stmt, 4, Value(x.fields.join(u'\t')));
                bindValue(s.stmt, 5, Value(x.primary ? 1 : 0));
                bindValue(s.stmt, 6, Value(x.unique ? 1 : 0));
                bindValue(s.stmt, 7, Value(x.ignoreNulls ? 1 : 0));
                bindValue(s.stmt, 8, Value(x.required ? 1 : 0));
                bindValue(s.stmt, 9, Value(x.foreign ? 1 : 0));
                bindValue(s.stmt, 10, x.foreign ? Value(x.foreignTable) : Value());
                bindValue(s.stmt, 11, x.foreign ? Value(x.foreignFields.join(u'\t')) : Value());
                step(s.stmt);
            }
        }
    }

    void deleteMeta(const QString& table) { deleteRows(table, true); }

    void deleteRows(const QString& table, bool withTable) {
        const char* lists[] = {"_brevalto_fields", "_brevalto_indexes", "_brevalto_tables"};
        for (int i = 0; i < (withTable ? 3 : 2); ++i) {
            StmtHolder s(prepare(
                db_.conn, QStringLiteral("DELETE FROM %1 WHERE %2 = ?1")
                              .arg(QLatin1String(lists[i]),
                                   i == 2 ? QStringLiteral("name") : QStringLiteral("tbl"))));
            bindValue(s.stmt, 1, Value(table));
            step(s.stmt);
        }
    }

    void step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            raiseSqlite(db_.conn, rc, db_.path);
        }
        sqlite3_reset(s);
    }

    void dropTriggers(const QString& table) { detail::dropTriggers(db_.conn, table); }
    void syncTriggers(const QString& tableName) { detail::syncTriggers(db_, tableName); }
};

} // namespace

void Database::Impl::applyDdl(const dialect::Ddl& ddl) {
    checkOpen();
    // Rows not yet read are read before the tables change under them.
    finishReads();
    exec(conn, QStringLiteral("SAVEPOINT brevalto_ddl"));
    try {
        DdlApplier(*this).apply(ddl);
        exec(conn, QStringLiteral("RELEASE brevalto_ddl"));
    } catch (...) {
        sqlite3_exec(conn, "ROLLBACK TO brevalto_ddl; RELEASE brevalto_ddl", nullptr, nullptr,
                     nullptr);
        // The statement's own error is the one to report.
        reloadCatalogueOrDefer();
        throw;
    }
    invalidate();
}

namespace {

// Runs SQLite statements, true when all succeed; nothing is raised.
bool tryExec(sqlite3* conn, const char* sql) {
    return sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

void Database::Impl::upgradeIndexes() {
    if (readOnly) {
        return;
    }
    // The indexes earlier versions made for references that another index
    // of their table serves.
    QStringList served;
    for (const auto& t : tables) {
        for (const auto& x : t.info.indexes) {
            if (x.foreign &&
                std::any_of(t.info.indexes.begin(), t.info.indexes.end(),
                            [&](const IndexInfo& y) { return servesReference(y, x); })) {
                served << t.info.name + u'.' + x.name;
            }
        }
    }
    QStringList present;
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT name FROM sqlite_schema WHERE type = 'index'", -1, &s,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return;
        }
        StmtHolder holder(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            if (served.contains(name, Qt::CaseInsensitive)) {
                present << name;
            }
        }
    }
    // Opening an up-to-date file writes nothing; one another program holds
    // keeps its indexes, which give the same answers.
    if (present.isEmpty() || !tryExec(conn, "BEGIN IMMEDIATE")) {
        return;
    }
    bool ok = true;
    for (const QString& name : present) {
        ok = ok &&
             tryExec(conn, QStringLiteral("DROP INDEX %1").arg(quoteId(name)).toUtf8().constData());
    }
    if (ok && tryExec(conn, "COMMIT")) {
        return;
    }
    tryExec(conn, "ROLLBACK");
}

void Database::Impl::upgradeChecks() {
    if (readOnly) {
        return;
    }
    // Each table whose CREATE text still holds a check in an earlier form,
    // with that text as it becomes. With withMoney the money bounds come up
    // to date too; without, each check keeps its bounds and only takes the
    // current form, which refuses exactly what the earlier one did.
    const auto pending = [this](bool withMoney) {
        std::vector<std::pair<QString, QByteArray>> changes;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(conn,
                               "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1",
                               -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return std::optional<decltype(changes)>();
        }
        StmtHolder holder(s);
        for (const auto& t : tables) {
            sqlite3_reset(s);
            const QByteArray name = t.info.name.toUtf8();
            sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(s);
            if (rc != SQLITE_ROW) {
                if (rc != SQLITE_DONE) {
                    return std::optional<decltype(changes)>();
                }
                continue;
            }
            const QString sql =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            // Opening an up-to-date file makes none of the texts below.
            if (!holdsEarlierChecks(sql)) {
                continue;
            }
            std::vector<std::pair<QStringList, QStringList>> rewrites;
            for (const auto& f : t.info.fields) {
                const QStringList current = columnChecks(f, CheckForm::NullFirst, CurrentMoney);
                if (current.isEmpty()) {
                    continue;
                }
                rewrites.emplace_back(columnChecks(f, CheckForm::Bare, CurrentMoney), current);
                if (withMoney) {
                    rewrites.emplace_back(columnChecks(f, CheckForm::Bare, OldMoney), current);
                    rewrites.emplace_back(columnChecks(f, CheckForm::NullFirst, OldMoney), current);
                } else {
                    rewrites.emplace_back(columnChecks(f, CheckForm::Bare, OldMoney),
                                          columnChecks(f, CheckForm::NullFirst, OldMoney));
                }
            }
            QString upgraded = sql;
            for (const auto& [olds, news] : rewrites) {
                for (qsizetype i = 0; i < olds.size() && i < news.size(); ++i) {
                    if (olds[i] != news[i]) {
                        upgraded.replace(olds[i], news[i]);
                    }
                }
            }
            if (upgraded != sql) {
                changes.emplace_back(t.info.name, upgraded.toUtf8());
            }
        }
        return std::optional<decltype(changes)>(std::move(changes));
    };
    const auto change = [this, &pending](bool withMoney) {
        const auto changes = pending(withMoney);
        if (!changes || changes->empty()) {
            return false;
        }
        sqlite3_stmt* s = nullptr;
        int version = -1;
        if (sqlite3_prepare_v2(conn, "PRAGMA schema_version", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            version = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
        if (version < 0 || !tryExec(conn, "PRAGMA writable_schema=ON")) {
            return false;
        }
        bool ok = true;
        for (const auto& [table, sql] : *changes) {
            const QByteArray name = table.toUtf8();
            s = nullptr;
            ok = ok &&
                 sqlite3_prepare_v2(conn,
                                    "UPDATE sqlite_schema SET sql = ?1 "
                                    "WHERE type = 'table' AND name = ?2",
                                    -1, &s, nullptr) == SQLITE_OK &&
                 sqlite3_bind_text(s, 1, sql.constData(), int(sql.size()), SQLITE_TRANSIENT) ==
                     SQLITE_OK &&
                 sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT) ==
                     SQLITE_OK &&
                 sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(conn) == 1;
            sqlite3_finalize(s);
        }
        // Every connection, this one too, reads the schema afresh.
        ok = ok &&
             tryExec(
                 conn,
                 QStringLiteral("PRAGMA schema_version=%1").arg(version + 1).toUtf8().constData());
        ok = tryExec(conn, "PRAGMA writable_schema=OFF") && ok;
        if (!ok) {
            return false;
        }
        s = nullptr;
        ok = sqlite3_prepare_v2(conn, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
             sqlite3_step(s) == SQLITE_ROW &&
             qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") == 0 &&
             sqlite3_step(s) == SQLITE_DONE;
        sqlite3_finalize(s);
        return ok;
    };
    // Only the CHECK texts change, in place, as SQLite allows for them: no
    // row is read into another table or written. Each try is one
    // transaction, kept only when the file checks whole under the new texts.
    // A file whose rows break the new money bounds (an amount stored past
    // the range) keeps them as they were and gets the rest; a file another
    // program holds keeps its old texts and opens as before.
    for (const bool withMoney : {true, false}) {
        const auto first = pending(withMoney);
        if (!first || first->empty() || !tryExec(conn, "BEGIN IMMEDIATE")) {
            return;
        }
        if (change(withMoney) && tryExec(conn, "COMMIT")) {
            return;
        }
        // SQLite reads the schema again after the rollback.
        tryExec(conn, "ROLLBACK");
        tryExec(conn, "PRAGMA writable_schema=OFF");
    }
}

} // namespace db
