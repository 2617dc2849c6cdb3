// The engine's error numbers and descriptions, and how SQLite's failures map
// onto them; also the small helpers that move values in and out of SQLite.
#include "platform/db/engine_internal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace db::detail {

namespace {

struct Description {
    int number;
    const char* text;
};

// The old engine's own wording, which the program shows and logs.
const Description descriptions[] = {
    {err::Overflow, "Overflow"},
    {err::TypeMismatch, "Type mismatch"},
    {err::FileNotFound, "File not found"},
    {err::InvalidUseOfNull, "Invalid use of Null"},
    {3000, "Reserved error (%1); there is no message for this error."},
    {err::TableExists, "Table '%1' already exists."},
    {err::ObjectExists, "Object '%1' already exists."},
    {err::UpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit."},
    {err::NoCurrentRecord, "No current record."},
    {err::DuplicateKey,
     "The changes you requested to the table were not successful because they would create "
     "duplicate values in the index, primary key, or relationship. Change the data in the field "
     "or fields that contain duplicate data, remove the index, or redefine the index to permit "
     "duplicate entries and try again."},
    {err::CannotFindFile, "Could not find file '%1'."},
    {err::ReadOnly, "Cannot update. Database or object is read-only."},
    {err::WorkspaceUnusable, "Cannot start your application. The workgroup information file is "
                             "missing or opened exclusively by another user."},
    {err::NoTransaction, "You tried to commit or rollback a transaction without first beginning "
                         "a transaction."},
    {3035, "System resource exceeded."},
    {3043, "Disk or network error."},
    {err::FileInUse, "Could not use '%1'; file already in use."},
    {3049, "Cannot open database '%1'. It may not be a database that your application "
           "recognizes, or the file may be corrupt."},
    {3051, "The Microsoft Jet database engine cannot open the file '%1'. It is already opened "
           "exclusively by another user, or you need permission to view its data."},
    {err::NullKey, "Index or primary key cannot contain a Null value."},
    {err::TooFewParameters, "Too few parameters. Expected %1."},
    {3065, "Cannot execute a select query."},
    {err::InputTableNotFound, "The Microsoft Jet database engine cannot find the input table or "
                              "query '%1'. Make sure it exists and that its name is spelled "
                              "correctly."},
    {3159, "Not a valid bookmark."},
    {err::FieldTooSmall, "The field is too small to accept the amount of data you attempted to "
                         "add. Try inserting or pasting less data."},
    {3164, "Field cannot be updated."},
    {3167, "Record is deleted."},
    {err::WriteConflict, "The Microsoft Jet database engine stopped the process because you and "
                         "another user are attempting to change the same data at the same time."},
    {err::RelatedRecordsExist, "The record cannot be deleted or changed because table '%1' "
                               "includes related records."},
    {3204, "Database already exists."},
    {3218, "Could not update; currently locked."},
    {err::InvalidOperation, "Invalid operation."},
    {err::RelatedRecordRequired, "You cannot add or change a record because a related record is "
                                 "required in table '%1'."},
    {err::ItemNotFound, "Item not found in this collection."},
    {3264, "No field defined--cannot append TableDef or Index."},
    {3280, "Cannot delete a field that is part of an index or is needed by the system."},
    {3283, "Primary key already exists."},
    {3303, "Cannot delete this table. It participates in one or more relationships."},
    {3314, "The field '%1' cannot contain a Null value because the Required property for this "
           "field is set to True. Enter a value in this field."},
    {err::UnrecognizedFormat, "Unrecognized database format '%1'."},
    {err::NumericOverflow, "Numeric field overflow."},
    {err::ConstraintNotFound, "Cannot find table or constraint."},
    {err::IndexExists, "Table '%1' already has an index named '%2'."},
    {3360, "Query is too complex."},
    {3376, "Table '%1' does not exist."},
    {err::FieldExists, "Field '%1' already exists in table '%2'."},
    {3420, "Object invalid or no longer set."},
    {3421, "Data type conversion error."},
    {err::TypeMismatchInCriteria, "Data type mismatch in criteria expression."},
};

} // namespace

QString describe(int number, const QStringList& args) {
    for (const auto& d : descriptions) {
        if (d.number == number) {
            // One pass, so that an argument holding "%2" stays as written.
            const QString pattern = QString::fromUtf8(d.text);
            QString text;
            for (qsizetype i = 0; i < pattern.size(); ++i) {
                if (pattern.at(i) == u'%' && i + 1 < pattern.size() &&
                    pattern.at(i + 1).isDigit()) {
                    const int n = pattern.at(i + 1).digitValue();
                    if (n >= 1 && n <= args.size()) {
                        text += args.at(n - 1);
                        ++i;
                        continue;
                    }
                }
                text += pattern.at(i);
            }
            return text;
        }
    }
    return args.isEmpty() ? QStringLiteral("Error %1").arg(number) : args.first();
}

void raise(int number, const QStringList& args) {
    throw EngineError(number, describe(number, args));
}

EngineError mapSqlite(int rc, const QString& message, const QString& path) {
    const int primary = rc & 0xff;
    {
        int number = 0;
        QString description;
        if (dialect::parseFunctionError(message, number, description)) {
            return EngineError(number, description);
        }
    }
    // Our own triggers, checks and functions say which error they mean:
    // "brevalto:<number>:<argument>".
    const int tag = message.indexOf(QLatin1String("brevalto:"));
    if (tag >= 0) {
        const QString rest = message.mid(tag + 9);
        const int colon = rest.indexOf(u':');
        bool ok = false;
        const int number = rest.left(colon < 0 ? rest.size() : colon).toInt(&ok);
        if (ok) {
            QStringList args;
            if (colon >= 0) {
                args = rest.mid(colon + 1).split(u':');
            }
            return EngineError(number, describe(number, args));
        }
    }
    switch (primary) {
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            return EngineError(err::NullKey, describe(err::NullKey));
        }
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ||
            rc == SQLITE_CONSTRAINT_ROWID) {
            return EngineError(err::DuplicateKey, describe(err::DuplicateKey));
        }
        return EngineError(err::DuplicateKey, describe(err::DuplicateKey));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineError(3218, describe(3218));
    case SQLITE_READONLY:
        return EngineError(err::ReadOnly, describe(err::ReadOnly));
    case SQLITE_NOTADB:
        return EngineError(err::UnrecognizedFormat, describe(err::UnrecognizedFormat, {path}));
    case SQLITE_CORRUPT:
        if (path.isEmpty()) {
            // No name to quote: say what is wrong rather than show ''.
            return EngineError(3049, QStringLiteral("The database file is damaged. Repair it "
                                                    "(Database control, Repair) before using it."));
        }
        return damagedError(path);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return EngineError(3051, describe(3051, {path}));
    case SQLITE_FULL:
    case SQLITE_NOMEM:
        return EngineError(3035, describe(3035));
    case SQLITE_IOERR:
        return EngineError(3043, describe(3043));
    case SQLITE_TOOBIG:
        return EngineError(err::FieldTooSmall, describe(err::FieldTooSmall));
    case SQLITE_MISMATCH:
        return EngineError(err::TypeMismatchInCriteria, describe(err::TypeMismatchInCriteria));
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table: "))) {
        QString name = message.mid(15);
        if (name.startsWith(QLatin1String("main."))) {
            name = name.mid(5);
        }
        return EngineError(err::InputTableNotFound, describe(err::InputTableNotFound, {name}));
    }
    if (message.startsWith(QLatin1String("no such column: "))) {
        // The old engine takes a name it does not know for a parameter.
        return EngineError(err::TooFewParameters, describe(err::TooFewParameters, {"1"}));
    }
    // SQLite's own limits (parser stack, expression depth, tables in a
    // join, columns, terms): the statement was refused before any of it ran.
    if (message.startsWith(QLatin1String("parser stack overflow")) ||
        message.startsWith(QLatin1String("Expression tree is too large")) ||
        message.startsWith(QLatin1String("at most ")) ||
        message.startsWith(QLatin1String("too many "))) {
        return EngineError(3360, describe(3360));
    }
    if (message.startsWith(QLatin1String("integer overflow"))) {
        return EngineError(err::NumericOverflow, describe(err::NumericOverflow));
    }
    return EngineError(3000, describe(3000, {message}));
}

void raiseSqlite(sqlite3* conn, int rc, const QString& path) {
    const QString message = conn ? QString::fromUtf8(sqlite3_errmsg(conn)) : QString();
    const int ext = conn ? sqlite3_extended_errcode(conn) : rc;
    QString file = path;
    if (file.isEmpty() && conn) {
        file = QString::fromUtf8(sqlite3_db_filename(conn, "main"));
    }
    throw mapSqlite((ext & 0xff) == (rc & 0xff) ? ext : rc, message, file);
}

sqlite3_stmt* prepare(sqlite3* conn, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(conn, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raiseSqlite(conn, rc);
    }
    return stmt;
}

void exec(sqlite3* conn, const QString& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(conn, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString();
        sqlite3_free(message);
        throw mapSqlite(sqlite3_extended_errcode(conn), text);
    }
}

CachedStatement::~CachedStatement() {
    sqlite3_finalize(stmt);
    sqlite3_finalize(ignoreStmt);
}

QString quoteId(const QString& name) {
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

QString quoteText(const QString& text) {
    QString t = text;
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

void bindValue(sqlite3_stmt* stmt, int index, const Value& v) {
    switch (v.type()) {
    case DataType::Null:
        sqlite3_bind_null(stmt, index);
        break;
    case DataType::Boolean:
        sqlite3_bind_int64(stmt, index, v.toBool() ? -1 : 0);
        break;
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        sqlite3_bind_int64(stmt, index, v.toLong());
        break;
    case DataType::Single:
    case DataType::Double:
    case DataType::Date:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case DataType::Currency:
        sqlite3_bind_double(stmt, index, v.toCurrency().toDouble());
        break;
    case DataType::Text: {
        // Handed over in the file's own encoding: text bound as UTF-16 is
        // converted again by SQLite before every comparison and write.
        const QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
}

Value columnValue(sqlite3_stmt* stmt, int index, DataType declared) {
    const int t = sqlite3_column_type(stmt, index);
    if (t == SQLITE_NULL) {
        return Value();
    }
    auto text = [&] {
        const void* p = sqlite3_column_text16(stmt, index);
        const int n = sqlite3_column_bytes16(stmt, index);
        return QString(reinterpret_cast<const QChar*>(p), n / 2);
    };
    auto raw = [&]() -> Value {
        switch (t) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 i = sqlite3_column_int64(stmt, index);
            if (i >= INT32_MIN && i <= INT32_MAX) {
                return Value::fromLong(std::int32_t(i));
            }
            return Value(double(i));
        }
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(stmt, index));
        default:
            return Value(text());
        }
    };
    try {
        switch (declared) {
        case DataType::Null:
            return raw();
        case DataType::Boolean:
            if (t == SQLITE_TEXT) {
                return raw().convertedTo(DataType::Boolean);
            }
            return Value(sqlite3_column_double(stmt, index) != 0);
        case DataType::Byte:
        case DataType::Integer:
        case DataType::Long:
            if (t == SQLITE_INTEGER) {
                const sqlite3_int64 i = sqlite3_column_int64(stmt, index);
                if (declared == DataType::Byte && i >= 0 && i <= 255) {
                    return Value::fromByte(std::uint8_t(i));
                }
                if (declared == DataType::Integer && i >= -32768 && i <= 32767) {
                    return Value::fromInteger(std::int16_t(i));
                }
                if (i >= INT32_MIN && i <= INT32_MAX) {
                    return Value::fromLong(std::int32_t(i));
                }
                return Value(double(i));
            }
            return raw().convertedTo(declared);
        case DataType::Single:
            if (t != SQLITE_TEXT) {
                return Value::fromSingle(float(sqlite3_column_double(stmt, index)));
            }
            return raw().convertedTo(declared);
        case DataType::Double:
            if (t != SQLITE_TEXT) {
                return Value(sqlite3_column_double(stmt, index));
            }
            return raw().convertedTo(declared);
        case DataType::Currency:
            if (t != SQLITE_TEXT) {
                return Value(Currency::fromDouble(sqlite3_column_double(stmt, index)));
            }
            return raw().convertedTo(declared);
        case DataType::Date:
            if (t != SQLITE_TEXT) {
                return Value::fromDate(sqlite3_column_double(stmt, index));
            }
            return raw().convertedTo(declared);
        case DataType::Text:
            if (t == SQLITE_TEXT || t == SQLITE_BLOB) {
                return Value(text());
            }
            return Value(raw().toString());
        }
    } catch (const EngineError&) {
        // A stored value the declared type cannot hold is shown as it is.
        return raw();
    }
    return raw();
}

double nowDayNumber() {
    return Value::fromDateTime(QDateTime::currentDateTime()).toDate();
}

namespace {

void skipFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    const bool* flag = static_cast<const bool*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, flag && *flag ? 1 : 0);
}

// Text written into a date column is read as the engine reads it, month first.
void toDateFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const QString text = QString::fromUtf8(
        reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    try {
        sqlite3_result_double(ctx, Value(text).toDate());
    } catch (const EngineError&) {
        sqlite3_result_error(ctx, "brevalto:3421", -1);
    }
}

} // namespace

void registerEngineFunctions(sqlite3* conn, const bool* skipRows) {
    // The text collation is the dialect's own (dialect::registerFunctions);
    // every connection registers both before it reads a schema.
    sqlite3_create_function_v2(conn, "brevalto_skip", 0, SQLITE_UTF8, const_cast<bool*>(skipRows),
                               skipFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(conn, "brevalto_todate", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               nullptr, toDateFunction, nullptr, nullptr, nullptr);
}

FileKind fileKind(const QString& path) {
    QFile f(path);
    if (!f.exists()) {
        return FileKind::Missing;
    }
    if (!QFileInfo(path).isFile()) {
        return FileKind::NotAFile;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        return FileKind::Unreadable;
    }
    const QByteArray head = f.read(32);
    if (head.isEmpty()) {
        return FileKind::Empty;
    }
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) {
        return FileKind::Sqlite;
    }
    if (head.size() >= 19 && head.mid(4, 15) == QByteArray("Standard Jet DB")) {
        return FileKind::OldEngine;
    }
    return FileKind::Other;
}

} // namespace db::detail
