// The system row and the creation of a new database.
#include "datastore/General_DBdefs.h"

#include "datastore/DB_Schema.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/datastoresupport.h"

#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"
#include "services/Globals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

// Reads and writes the single row of Sys_tab and creates a new database file. DB_Create_Database
// does the creation: it builds the file under a temporary name, makes the tables, indexes, stored
// queries and system row in one transaction, then closes the file and gives it its real name. The
// helpers it calls work on whatever DB_Database points at, so that pointer is moved to the new
// file during the work and put back to the earlier database at the end. Most routines report their
// own errors and return a result; the two for the file locations throw instead.
Sys_Record DB_Sys;

using datastore::support::database;
using datastore::support::Options160;
using datastore::support::reportCaught;
using datastore::support::workspace;

namespace {

const QString TagGlobDbHand = QStringLiteral("globdbhand");
const QString TagGenDbDe = QStringLiteral("gendbde");

// Null and an empty text come out alike, so callers cannot tell a column never filled from one
// that was cleared.
QString textOrEmpty(const db::Value& v) {
    return v.isNull() ? QString() : v.toString();
}
// Null becomes 0.0, the same date that DB_Insert_Sys stores for a database that has had no backup.
double dateOrZero(const db::Value& v) {
    return v.isNull() ? 0.0 : v.toDate();
}

} // namespace

// --- System row ---------------------------------------------------------------

bool DB_Insert_Sys() {
    // Runs a stored query, so DB_Create_Querydefs must have been called on this database first.
    try {
        db::QueryDef query = database().queryDef(QStringLiteral("Qry_Insert_Sys"));
        // The version is written out as a number here and in the loop of DB_Upgrade_Database; both
        // must move together with CurrentVersion, or a new file would be taken for an older one.
        query.setParameter(QStringLiteral("ss_DB_Type"), db::Value::fromByte(14));
        query.setParameter(QStringLiteral("ss_Creation_Date"),
                           db::Value::fromDateTime(QDateTime::currentDateTime()));
        query.setParameter(QStringLiteral("ss_Backup_Date"), db::Value::fromDate(0.0));
        query.setParameter(QStringLiteral("ss_Backup_Filename"), db::Value(QString()));
        query.execute(Options160);
        return true;
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime, QStringLiteral("Could not set up sys table"), ui::MbCritical,
                     TagGlobDbHand);
        return false;
    }
}

// Stores only the two backup fields. Changes to the version, the creation date or the file
// locations in Sys are not written, and Sys itself is left as it was.
bool DB_Update_Sys(Sys_Record& Sys) {
    try {
        db::QueryDef query = database().queryDef(QStringLiteral("Qry_Update_Sys"));
        query.setParameter(QStringLiteral("ss_Backup_Date"),
                           db::Value::fromDate(Sys.s_Backup_Date));
        query.setParameter(QStringLiteral("ss_Backup_Filename"), db::Value(Sys.s_Backup_filename));
        query.execute(Options160);
        return true;
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime, QStringLiteral("Could not update sys table"), ui::MbCritical,
                     TagGlobDbHand);
        return false;
    }
}

bool DB_Read_Sys(Sys_Record& Sys) {
    try {
        db::QueryDef query = database().queryDef(QStringLiteral("Qry_Select_Sys"));
        std::unique_ptr<db::Recordset> rows = query.openRecordset(db::RecordsetType::Snapshot);
        // Without a row the four basic fields are cleared, so the version reads 0, which the
        // upgrade refuses. The style and the file names in Sys keep what they held before the
        // call.
        if (rows->eof()) {
            Sys.s_DB_Type = 0;
            Sys.s_Creation_Date = 0;
            Sys.s_Backup_Date = 0;
            Sys.s_Backup_filename.clear();
            Glob_Handle_Error(Err_Data_Missing,
                              QStringLiteral("The System Table has been deleted, so this ") +
                                  QStringLiteral("database cannot be used. "),
                              ui::MbCritical, TagGlobDbHand);
            rows->close();
            return false;
        }
        const db::Value version = rows->field(QStringLiteral("s_DB_Type"));
        // Thrown to the handler below, so a row without a version is reported like any other read
        // error, before any field of Sys has changed.
        if (version.isNull()) {
            throw db::EngineError(db::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        }
        const std::int32_t v = version.toLong();
        // s_DB_Type is one byte. Without this test a stored 270 would be cut down to 14 and pass
        // for a current file.
        if (v < 0 || v > 255) {
            throw db::EngineError(db::err::Overflow, QStringLiteral("Overflow"));
        }
        Sys.s_DB_Type = std::uint8_t(v);
        Sys.s_Creation_Date = dateOrZero(rows->field(QStringLiteral("s_Creation_Date")));
        Sys.s_Backup_Date = dateOrZero(rows->field(QStringLiteral("s_Backup_Date")));
        Sys.s_Backup_filename = textOrEmpty(rows->field(QStringLiteral("s_Backup_filename")));
        // The columns arrive with the step from 12 to 13, so a file of 12 must not be asked for
        // them; it gets style 2 and empty names instead.
        if (Sys.s_DB_Type < 13) {
            // Older files have no file-location columns.
            Sys.s_Style_Type = 2;
            Sys.s_Filename_CrsCost.clear();
            Sys.s_Filename_InvAct.clear();
            Sys.s_Filename_InvTerm.clear();
            Sys.s_Filename_zrepfmt.clear();
        } else {
            const db::Value style = rows->field(QStringLiteral("s_Style_Type"));
            // A Null style reads as 2, the same value that older files get above.
            Sys.s_Style_Type = style.isNull() ? 2 : std::uint8_t(style.toLong());
            Sys.s_Filename_CrsCost = textOrEmpty(rows->field(QStringLiteral("s_Filename_CrsCost")));
            Sys.s_Filename_InvAct = textOrEmpty(rows->field(QStringLiteral("s_Filename_InvAct")));
            Sys.s_Filename_InvTerm = textOrEmpty(rows->field(QStringLiteral("s_Filename_InvTerm")));
            Sys.s_Filename_zrepfmt = textOrEmpty(rows->field(QStringLiteral("s_Filename_zrepfmt")));
        }
        rows->close();
        return true;
    } catch (const std::exception& e) {
        // An error half-way leaves Sys partly filled, so after false its contents must not be
        // used.
        reportCaught(e, Err_Runtime, QStringLiteral("Unexpected error reading Sys table."),
                     ui::MbCritical, TagGenDbDe);
        return false;
    }
}

namespace datastore {

namespace {

const std::initializer_list<const char*> LocationColumns = {
    "s_Style_Type", "s_Filename_zrepfmt", "s_Filename_InvTerm", "s_Filename_InvAct",
    "s_Filename_CrsCost"};

} // namespace

// Takes a picture of the location columns as they stand, for a caller that shows them and later
// hands the picture back to writeSysLocations. If there is no system row the result is empty.
// Errors are not caught here but go to the caller.
ShownRow shownSysLocations() {
    std::unique_ptr<db::Recordset> rows = database()
                                              .queryDef(QStringLiteral("Qry_Select_Sys"))
                                              .openRecordset(db::RecordsetType::Snapshot);
    ShownRow shown;
    if (!rows->eof())
        shown = shownRow(*rows, LocationColumns);
    rows->close();
    return shown;
}

// Takes the new values together with the row as the caller last saw it, and passes both to the
// update. There is no handler here: failures, including a missing row, reach the caller as
// exceptions.
void writeSysLocations(const ShownRow& shown, std::uint8_t style, const QString& replst,
                       const QString& term, const QString& act, const QString& costs) {
    db::QueryDef query = database().queryDef(QStringLiteral("Qry_Update_Sys_Locations"));
    query.setParameter(QStringLiteral("ss_Style_Type"), db::Value::fromByte(style));
    query.setParameter(QStringLiteral("ss_Filename_zrepfmt"), db::Value(replst));
    query.setParameter(QStringLiteral("ss_Filename_InvTerm"), db::Value(term));
    query.setParameter(QStringLiteral("ss_Filename_InvAct"), db::Value(act));
    query.setParameter(QStringLiteral("ss_Filename_CrsCost"), db::Value(costs));
    setShownParameters(query, shown, QStringLiteral("ss_"));
    // The check handed over tells whether Sys_tab still has a row at all.
    const bool written = executeShownRowUpdate(query, [] {
        std::unique_ptr<db::Recordset> rows = database().openRecordset(
            QStringLiteral("SELECT Count(*) FROM Sys_tab"), db::RecordsetType::Snapshot);
        // Count(*) gives one row even for an empty table, so the field can be read without testing
        // for the end first.
        const bool stored = rows->field(0).toLong() > 0;
        rows->close();
        return stored;
    });
    // A false result is turned into an exception, so that a caller cannot take an update that was
    // not written for a success.
    if (!written)
        throw db::engineError(db::err::RecordDeleted);
}

} // namespace datastore

// --- Creation -----------------------------------------------------------------

QString DB_Create_Invoice_Tables() {
    // The label doubles as the result: the failing step's label on an error, an empty string when
    // all went well. Each step therefore needs a label that is not empty.
    QString label;
    for (const datastore::schema::SchemaStep& step : datastore::schema::invoiceTableSteps()) {
        label = step.label;
        for (const QString& statement : step.statements) {
            try {
                database().execute(statement, Options160);
            } catch (const std::exception& e) {
                // Only engine errors carry a number, hence the cast. A table that exists already
                // is passed over and the loop goes on, which lets the step from 3 to 4 run this on
                // a file that has some of the tables.
                const auto* engine = dynamic_cast<const db::EngineError*>(&e);
                if (engine != nullptr && engine->number() == db::err::TableExists) {
                    continue;
                }
                reportCaught(e, Err_Runtime, QStringLiteral("Cannot create invoice tables "),
                             ui::MbCritical, TagGenDbDe);
                // Stops at the first real failure. Tables made before it are not removed here;
                // that is left to the transaction of the caller, as in DB_Create_Database and the
                // upgrade.
                return label;
            }
        }
    }
    return QString();
}

// Needs the system row, so it runs after DB_Insert_Sys. Errors are reported but not passed on: the
// creation then carries on and commits without the file locations.
void DB_Init_Empty_Db() {
    try {
        // Style 2 stays in place unless the settings ask for locations below. The value must agree
        // with the one in the row described as made, which stands for what the table holds at that
        // moment.
        database().execute(QStringLiteral("UPDATE Sys_tab SET s_Style_Type = 2"), Options160);
        if (Glob_Settings.File_Locations == 1) {
            // Nothing has shown this row: it is written over the row as the
            // creation itself has just made it, style 2 and no file names, in
            // the file that no one else can open before it is whole.
            const datastore::ShownRow made = {
                {QStringLiteral("s_Style_Type"), db::Value::fromByte(2)},
                {QStringLiteral("s_Filename_zrepfmt"), db::Value()},
                {QStringLiteral("s_Filename_InvTerm"), db::Value()},
                {QStringLiteral("s_Filename_InvAct"), db::Value()},
                {QStringLiteral("s_Filename_CrsCost"), db::Value()}};
            datastore::writeSysLocations(made, 1, Glob_Settings.RepLst_File.trimmed(),
                                         Glob_Settings.CrTermInv_File.trimmed(),
                                         Glob_Settings.CrActInv_File.trimmed(),
                                         Glob_Settings.CrCosts_File.trimmed());
        }
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime, QStringLiteral("Unexpected error setting the file locations"),
                     ui::MbCritical, TagGenDbDe, QStringLiteral("DB_Init_Empty_Db"));
    }
}

// As in DB_Init_Empty_Db, a failure is reported and the creation still goes on.
void DB_Init_Blank_Db() {
    try {
        database().execute(
            QStringLiteral(
                "INSERT INTO Standard_Values (stndrd_id, School_Name) VALUES (1, \" \")"),
            db::dbFailOnError);
        // Changes rows that exist, so it has to follow the INSERT; on an empty table it would set
        // nothing.
        database().execute(QStringLiteral("UPDATE Standard_Values SET VAT_Type = 1"), Options160);
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime,
                     QStringLiteral("Unexpected error inserting blank report messages"),
                     ui::MbCritical, TagGenDbDe, QStringLiteral("DB_Init_Blank_Db"));
    }
}

namespace {

// Whatever the creation leaves behind, DB_Database points again at the
// database that was open before, so that the current database stays usable.
void restoreDatabase(db::Database* previous) {
    // Null is the answer until the earlier database has been found among the open ones. The
    // pointers are only compared, never followed, so a database closed in the meantime cannot be
    // brought back by mistake.
    DB_Database = nullptr;
    if (previous == nullptr || DB_Workspace == nullptr) {
        return;
    }
    for (db::Database* open : DB_Workspace->databases()) {
        if (open == previous) {
            DB_Database = previous;
        }
    }
}

// Closes the new database, if it is still open, without touching the one
// open before.
void closeNewDatabase(db::Database* created) {
    DB_Database = nullptr;
    // The new database is closed only if the workspace still lists it, which covers a failure that
    // comes after it was closed. Errors are swallowed here because the failure that led to this
    // call has been shown already, and the file must still be removed.
    try {
        if (created != nullptr && DB_Workspace != nullptr) {
            for (db::Database* open : DB_Workspace->databases()) {
                if (open == created) {
                    DB_Workspace->closeDatabase(*created);
                    break;
                }
            }
        }
    } catch (...) {
    }
}

} // namespace

// Returns true only when the complete file stands under its own name. The new database is then
// closed again: DB_Database points at the one open before, or at nothing, and a caller that wants
// the new one must open it.
bool DB_Create_Database(QString& Name, bool WithDefaults) {
    const std::vector<datastore::schema::SchemaStep> steps = datastore::schema::tableSteps();
    const QString file = datastore::databaseFileName(Name);
    // Kept because DB_Create_File moves DB_Database to the new file.
    db::Database* previous = DB_Database;

    // An existing file is refused as before, under its own name.
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink() ||
        !QFileInfo(file).absoluteDir().exists()) {
        // Refused as before, naming the file asked for (it is left as it is).
        if (DB_Create_File(file)) {
            // Reached only if the file could be made after all, for instance because the one in
            // the way vanished in between. The attempt is undone and still counts as refused.
            DB_Workspace->closeDatabase(*DB_Database);
            db::removeDatabaseFile(file);
            restoreDatabase(previous);
        }
        return false;
    }
    // The new file is built under a temporary name beside it and takes its
    // name only when complete: a crash half-way leaves no broken file that
    // would block the next try.
    const QString building = db::temporaryNameBeside(file);
    // Removes the half-made file and its lock file. The database must be closed before this is
    // called.
    const auto discard = [&building] {
        db::removeDatabaseFile(building);
        QFile::remove(db::lockFileName(building));
    };
    if (!DB_Create_File(building)) {
        discard();
        return false;
    }
    // From here on the caller's Name holds the full file name, even if a later step fails.
    Name = file;
    db::Database* const created = DB_Database;

    // The tables, the catalogue and the system row are made in one
    // transaction: committed once, they cost one sync of the disk instead of
    // one per statement, and a failure leaves nothing half made.
    //
    // Failure handling A: the tables are being made.
    QString label;
    bool failedA = false;
    std::optional<db::Transaction> trans;
    // Whichever step fails, the error is shown, the transaction rolled back
    // and the half-made file removed, and the database open before is open
    // again.
    const auto abandon = [&](const QString& message) {
        Glob_Handle_Error(Err_Runtime, message, ui::MbCritical, TagGenDbDe);
        ui::pendingError().clear();
        trans.reset();
        closeNewDatabase(created);
        discard();
        restoreDatabase(previous);
        return false;
    };
    try {
        trans.emplace(workspace());
        for (const datastore::schema::SchemaStep& step : steps) {
            label = step.label;
            for (const QString& statement : step.statements) {
                database().execute(statement, Options160);
            }
        }
        // An empty label means success here; otherwise it names the invoice table for the message
        // below.
        label = DB_Create_Invoice_Tables();
        if (!label.isEmpty()) {
            failedA = true;
        } else {
            for (const datastore::schema::JoinIndex& index : datastore::schema::joinIndexes()) {
                // The message for a failed index names its table, since label is what the message
                // prints.
                label = index.table;
                database().execute(index.statement, Options160);
            }
            label.clear();
        }
        if (failedA) {
            // The table creation has already shown the engine's error, so it is cleared and the
            // message from abandon names only the table.
            ui::pendingError().clear();
        }
    } catch (const std::exception& e) {
        ui::pendingError().setFrom(e);
        failedA = true;
    }
    if (failedA) {
        return abandon(QStringLiteral("Cannot create database table ") + label);
    }

    // Failure handling B: the tables are made, the transaction still open.
    bool failedB = false;
    try {
        // The order counts: DB_Insert_Sys runs one of the stored queries that the first call
        // makes. If that call fails, the second is not tried.
        if (!DB_Create_Querydefs() || !DB_Insert_Sys()) {
            failedB = true;
        } else {
            DB_Init_Empty_Db();
            if (WithDefaults) {
                DB_Init_Blank_Db();
            }
            // Committed before the close, and closed before the rename below. The pointer is
            // cleared because the database it named is gone.
            trans->commit();
            workspace().closeDatabase(database());
            DB_Database = nullptr;
        }
    } catch (const std::exception& e) {
        ui::pendingError().setFrom(e);
        failedB = true;
    }
    if (failedB) {
        return abandon(QStringLiteral("Cannot create database ") + file);
    }

    // By now the transaction is committed and the database closed, so abandon is not needed:
    // removing the temporary file and putting back the earlier database is enough.
    if (!db::renameDatabaseFile(building, file)) {
        discard();
        restoreDatabase(previous);
        ui::pendingError().set(3204, QStringLiteral("Database already exists."));
        Glob_Handle_Error(Err_Runtime, QStringLiteral("Cannot create database ") + file,
                          ui::MbCritical, TagGenDbDe);
        ui::pendingError().clear();
        return false;
    }
    restoreDatabase(previous);
    Glob_Handle_Error(Err_Log_Only,
                      QStringLiteral("The database ") + file + QStringLiteral(" has been created."),
                      ui::MbInformation, TagGlobDbHand);
    return true;
}
