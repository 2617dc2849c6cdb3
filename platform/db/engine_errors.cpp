// The engine's error descriptions, how SQLite's failures map onto the
// engine's errors, and the one way the engine raises them.
#include "platform/db/engine_internal.h"
#include "platform/db/interrupt.h"

namespace db::detail {

namespace {

// Turns an error number plus arguments, or an SQLite result code plus message, into an EngineError
// with finished text. A failed SQLite call enters at raiseSqlite, which collects the code, message
// and file name; mapSqlite picks the engine's number from them, describe fills the wording from
// the table, and raise records the error and throws it. Errors found by the engine itself enter at
// raise with a number and skip the mapping. mapSqlite and engineError build an error without
// recording or throwing it, so their callers decide what happens to it.
struct Description {
    int number;
    // UTF-8 text in which %1 and %2 mark where the caller's arguments go, counted from 1. The
    // order in which callers list their arguments must therefore match these marks.
    const char* text;
};

// The engine's own wording, which the program shows and logs.
const Description descriptions[] = {
    {err::Overflow, "Overflow"},
    {err::TypeMismatch, "Type mismatch"},
    {err::FileNotFound, "File not found"},
    {err::InvalidUseOfNull, "Invalid use of Null"},
    {err::Reserved, "Reserved error (%1); there is no message for this error."},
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
    {err::ResourceExceeded, "System resource exceeded."},
    {err::DiskError, "Disk or network error."},
    {err::FileInUse, "Could not use '%1'; file already in use."},
    {err::CannotOpenDatabase,
     "Cannot open database '%1'. It may not be a database that your application "
     "recognizes, or the file may be corrupt."},
    {err::CannotOpenFile, "The database engine cannot open the file '%1'. It is already opened "
                          "exclusively by another user, or you need permission to view its data."},
    {err::NullKey, "Index or primary key cannot contain a Null value."},
    {err::Canceled, "Operation canceled by user."},
    {err::TooFewParameters, "Too few parameters. Expected %1."},
    {err::CannotExecuteSelect, "Cannot execute a select query."},
    {err::InputTableNotFound, "The database engine cannot find the input table or "
                              "query '%1'. Make sure it exists and that its name is spelled "
                              "correctly."},
    {err::InvalidBookmark, "Not a valid bookmark."},
    {err::FieldTooSmall, "The field is too small to accept the amount of data you attempted to "
                         "add. Try inserting or pasting less data."},
    {err::FieldNotUpdatable, "Field cannot be updated."},
    {err::RecordDeleted, "Record is deleted."},
    {err::WriteConflict, "The database engine stopped the process because you and "
                         "another user are attempting to change the same data at the same time."},
    {err::RelatedRecordsExist, "The record cannot be deleted or changed because table '%1' "
                               "includes related records."},
    {err::DatabaseExists, "Database already exists."},
    {err::CurrentlyLocked, "Could not update; currently locked."},
    {err::InvalidOperation, "Invalid operation."},
    {err::RelatedRecordRequired, "You cannot add or change a record because a related record is "
                                 "required in table '%1'."},
    {err::ItemNotFound, "Item not found in this collection."},
    {err::NoFieldDefined, "No field defined--cannot append TableDef or Index."},
    {err::FieldInIndex,
     "Cannot delete a field that is part of an index or is needed by the system."},
    {err::PrimaryKeyExists, "Primary key already exists."},
    {err::TableInRelationship,
     "Cannot delete this table. It participates in one or more relationships."},
    {err::RequiredFieldNull,
     "The field '%1' cannot contain a Null value because the Required property for this "
     "field is set to True. Enter a value in this field."},
    {err::UnrecognizedFormat, "Unrecognized database format '%1'."},
    {err::NumericOverflow, "Numeric field overflow."},
    {err::ConstraintNotFound, "Cannot find table or constraint."},
    {err::IndexExists, "Table '%1' already has an index named '%2'."},
    {err::QueryTooComplex, "Query is too complex."},
    {err::TableDoesNotExist, "Table '%1' does not exist."},
    {err::FieldExists, "Field '%1' already exists in table '%2'."},
    {err::ObjectInvalid, "Object invalid or no longer set."},
    {err::ConversionError, "Data type conversion error."},
    {err::TypeMismatchInCriteria, "Data type mismatch in criteria expression."},
};

} // namespace

// Searches the table from the top, so the first entry with the number wins, and copies its text
// while putting arguments in place of the marks. A number the table lacks is no failure: the
// result is then built from the arguments or the number alone.
QString describe(int number, const QStringList& args) {
    for (const auto& d : descriptions) {
        if (d.number == number) {
            // One pass, so that an argument holding "%2" stays as written.
            const QString pattern = QString::fromUtf8(d.text);
            QString text;
            // With the arguments "A%2" and "B", "Table '%1' already has an index named '%2'."
            // becomes "Table 'A%2' already has an index named 'B'." Inserted text goes straight to
            // the output and is not scanned again.
            for (qsizetype i = 0; i < pattern.size(); ++i) {
                // The size test comes before the look at the next character, so a percent sign at
                // the very end of a text is copied rather than read past. A single digit is read,
                // so "%12" would mean argument 1 followed by a plain "2".
                if (pattern.at(i) == u'%' && i + 1 < pattern.size() &&
                    pattern.at(i + 1).isDigit()) {
                    const int n = pattern.at(i + 1).digitValue();
                    // A mark without a matching argument, or %0, fails this test and is copied as
                    // it stands, so too short a list leaves "%1" visible in the message.
                    if (n >= 1 && n <= args.size()) {
                        text += args.at(n - 1);
                        // Steps over the digit; the loop's own increment then moves past it.
                        // Without this the digit would be copied after the argument.
                        ++i;
                        continue;
                    }
                }
                text += pattern.at(i);
            }
            return text;
        }
    }
    // For an unlisted number the first argument is taken as the whole message and further ones are
    // dropped. With no arguments, number 7 gives "Error 7".
    return args.isEmpty() ? QStringLiteral("Error %1").arg(number) : args.first();
}

namespace {

EngineError error(int number, const QStringList& args = {}) {
    return EngineError(number, describe(number, args));
}

} // namespace

// Recording must come first, because nothing after the throw runs and a handler may want to read
// the last errors.
void raise(const EngineError& e) {
    setLastErrors(e.errors());
    throw e;
}

void raise(int number, const QStringList& args) {
    raise(error(number, args));
}

// Works from the most specific evidence to the least: errors reported by SQL functions, then
// tagged messages, then the result code, then the wording of SQLite's message. The first match
// decides. The path serves the messages that name a file and may be empty.
EngineError mapSqlite(int rc, const QString& message, const QString& path) {
    // An extended SQLite code keeps its primary code in the low eight bits:
    // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. The switch uses
    // the primary code, while rc keeps the detail for the finer tests.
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
    // This has to precede the switch: a trigger that raises an error reports SQLITE_CONSTRAINT,
    // which would otherwise end as a duplicate key.
    if (tag >= 0) {
        // The tag is nine characters long. "brevalto:7:Orders:Name" leaves "7:Orders:Name", giving
        // number 7 with the arguments "Orders" and "Name"; "brevalto:7" gives 7 with none. As
        // colons separate arguments, an argument cannot itself hold one.
        const QString rest = message.mid(tag + 9);
        const int colon = rest.indexOf(u':');
        bool ok = false;
        const int number = rest.left(colon < 0 ? rest.size() : colon).toInt(&ok);
        // If what follows the tag is not a number, the message is treated like an untagged one and
        // the result code decides.
        if (ok) {
            QStringList args;
            if (colon >= 0) {
                args = rest.mid(colon + 1).split(u':');
            }
            return error(number, args);
        }
    }
    switch (primary) {
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            return error(err::NullKey);
        }
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ||
            rc == SQLITE_CONSTRAINT_ROWID) {
            return error(err::DuplicateKey);
        }
        return error(err::DuplicateKey);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return error(err::CurrentlyLocked);
    case SQLITE_INTERRUPT:
        return error(err::Canceled);
    case SQLITE_READONLY:
        // SQLite gives this code when a leftover journal must be rolled back but the database
        // cannot be written. It gets its own error when there is a file to name, and counts as
        // plain read-only otherwise.
        if (rc == SQLITE_READONLY_ROLLBACK && !path.isEmpty()) {
            return unfinishedError(path);
        }
        return error(err::ReadOnly);
    case SQLITE_NOTADB:
        return error(err::UnrecognizedFormat, {path});
    case SQLITE_CORRUPT:
        if (path.isEmpty()) {
            // No name to quote: say what is wrong rather than show ''.
            return EngineError(err::CannotOpenDatabase,
                               QStringLiteral("The database file is damaged. Repair it "
                                              "(Database control, Repair) before using it."));
        }
        return damagedError(path);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return error(err::CannotOpenFile, {path});
    case SQLITE_FULL:
    case SQLITE_NOMEM:
        return error(err::ResourceExceeded);
    case SQLITE_IOERR:
        return error(err::DiskError);
    case SQLITE_TOOBIG:
        return error(err::FieldTooSmall);
    case SQLITE_MISMATCH:
        return error(err::TypeMismatchInCriteria);
    // SQLITE_ERROR, the general code for statements that fail to compile, lands here. It says
    // nothing about the cause, so the tests below depend on the exact start of SQLite's English
    // messages.
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table: "))) {
        // The prefix is 15 characters long. "no such table: main.Orders" yields "Orders", since
        // the user knows the table without the schema name.
        QString name = message.mid(15);
        if (name.startsWith(QLatin1String("main."))) {
            name = name.mid(5);
        }
        return error(err::InputTableNotFound, {name});
    }
    if (message.startsWith(QLatin1String("no such column: "))) {
        // The engine takes a name it does not know for a parameter.
        return error(err::TooFewParameters, {"1"});
    }
    // SQLite's own limits (parser stack, expression depth, tables in a
    // join, columns, terms): the statement was refused before any of it ran.
    if (message.startsWith(QLatin1String("parser stack overflow")) ||
        message.startsWith(QLatin1String("Expression tree is too large")) ||
        message.startsWith(QLatin1String("at most ")) ||
        message.startsWith(QLatin1String("too many "))) {
        return error(err::QueryTooComplex);
    }
    if (message.startsWith(QLatin1String("integer overflow"))) {
        return error(err::NumericOverflow);
    }
    // Whatever matched nothing keeps SQLite's own message inside the reserved error's text, so the
    // cause is not lost.
    return error(err::Reserved, {message});
}

// Call this before anything else uses the connection, because SQLite's message and extended code
// describe the most recent call on it. Without a connection the message is empty and rc alone
// decides.
void raiseSqlite(sqlite3* conn, int rc, const QString& path) {
    const QString message = conn ? QString::fromUtf8(sqlite3_errmsg(conn)) : QString();
    const int ext = conn ? sqlite3_extended_errcode(conn) : rc;
    QString file = path;
    // The caller's path takes precedence. For an in-memory or temporary database SQLite has no
    // file name either, so the path can still be empty afterwards.
    if (file.isEmpty() && conn) {
        file = QString::fromUtf8(sqlite3_db_filename(conn, "main"));
    }
    // The extended code is used when it refines the code the caller saw: rc 19 with 2067 on the
    // connection maps 2067. If the primary codes differ, the connection is reporting another
    // failure, and rc stands.
    raise(mapSqlite((ext & 0xff) == (rc & 0xff) ? ext : rc, message, file));
}

} // namespace db::detail

namespace db {

// Gives code outside the detail namespace the same wording, leaving the last errors untouched.
EngineError engineError(int number, const QStringList& args) {
    return EngineError(number, detail::describe(number, args));
}

} // namespace db
