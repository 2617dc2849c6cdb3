#include "datastore/Global_DB_Handling.h"

#include "datastore/DB_Schema.h"
#include "datastore/General_DBdefs.h"
#include "datastore/datastoresupport.h"
#include "platform/db/transaction.h"

#include "platform/ui/ending.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

db::Workspace* DB_Workspace = nullptr;
db::Database* DB_Database = nullptr;
QString DB_Database_Name;

using datastore::support::reportCaught;
using datastore::support::workspace;

namespace {

const QString TagGlobDbHand = QStringLiteral("globdbhand");
const QString CrLf = QStringLiteral("\r\n");

std::unique_ptr<db::Workspace>& ownedWorkspace() {
    static std::unique_ptr<db::Workspace> workspace;
    return workspace;
}

bool isOpen(const db::Database* database) {
    if (database == nullptr || DB_Workspace == nullptr) {
        return false;
    }
    for (const db::Database* open : DB_Workspace->databases()) {
        if (open == database) {
            return true;
        }
    }
    return false;
}

// Removes one file. True when it is gone (deleted, or it was not there while
// its folder is); false with the reason in `error` otherwise.
bool removeFile(const QString& path, QString& error) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        if (info.absoluteDir().exists()) {
            return true;
        }
        error = QStringLiteral("76 : Path not found");
        return false;
    }
    QFile file(path);
    if (file.remove()) {
        return true;
    }
    error = QStringLiteral("75 : ") + file.errorString();
    return false;
}

// "Folder" joined with "name" by exactly one separator.
QString joinPath(const QString& folder, QString name) {
    while (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/'))) {
        name.remove(0, 1);
    }
    if (folder.isEmpty()) {
        return name;
    }
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
        return folder + name;
    }
    return folder + QLatin1Char('/') + name;
}

bool compactInto(const QString& Source, const QString& Target, bool convert) {
    const QString source = datastore::existingDatabaseFile(Source);
    const QString target = datastore::databaseFileName(Target.trimmed());
    if (!datastore::refuseIfHeldElsewhere(source)) {
        return false;
    }
    // Only a copy this call made is removed after a failure: a file that was
    // already there under the target name belongs to someone else.
    const bool existed = QFileInfo::exists(target);
    try {
        if (convert) {
            db::convertDatabase(source, target);
        } else {
            db::compactDatabase(source, target);
        }
        return true;
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime,
                     QStringLiteral("Error compacting database.") + CrLf +
                         QStringLiteral("The new version will be destroyed."),
                     ui::MbInformation, TagGlobDbHand);
        if (!existed) {
            DB_Delete_Database_Files(target);
        }
        return false;
    }
}

} // namespace

namespace datastore {

QString databaseFileName(const QString& name) {
    if (name.isEmpty()) {
        return name;
    }
    const QFileInfo info(name);
    if (info.suffix().isEmpty() && !info.fileName().isEmpty()) {
        return name + QStringLiteral(".mdb");
    }
    return name;
}

QString existingDatabaseFile(const QString& name) {
    const QString withMdb = databaseFileName(name);
    if (withMdb != name && !QFileInfo::exists(name)) {
        return withMdb;
    }
    return name;
}

QString upgradeCopyName(const QString& name) {
    Path_Parts parts;
    Glob_Split_Path(name, parts);
    if (parts.Extension.isEmpty()) {
        // A name without an extension has no name part to put the "u" before.
        const QFileInfo info(name);
        return joinPath(info.path(), QStringLiteral("u") + info.fileName());
    }
    parts.Name = QStringLiteral("u") + parts.Name;
    QString result;
    Glob_Build_Path(result, parts);
    return result;
}

QStringList addMissingJoinIndexes(db::Database& database) {
    QStringList added;
    std::vector<db::TableInfo> tables;
    try {
        tables = database.tableDefs();
    } catch (const std::exception&) {
        return added;
    }
    for (const schema::JoinIndex& index : schema::joinIndexes()) {
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const db::TableInfo& t) {
            return t.name.compare(index.table, Qt::CaseInsensitive) == 0;
        });
        if (table == tables.end()) {
            continue;
        }
        const bool named =
            std::any_of(table->indexes.begin(), table->indexes.end(), [&](const db::IndexInfo& x) {
                return x.name.compare(index.name, Qt::CaseInsensitive) == 0;
            });
        const bool fieldsThere =
            std::all_of(index.fields.begin(), index.fields.end(), [&](const QString& field) {
                return std::any_of(table->fields.begin(), table->fields.end(),
                                   [&](const db::FieldInfo& f) {
                                       return f.name.compare(field, Qt::CaseInsensitive) == 0;
                                   });
            });
        if (named || !fieldsThere) {
            continue;
        }
        db::Workspace& workspace = database.workspace();
        try {
            db::Transaction trans(workspace);
            database.execute(index.statement, db::dbFailOnError);
            trans.commit();
            added << index.name;
        } catch (const std::exception& e) {
            Glob_Handle_Error(Err_Log_Only,
                              QStringLiteral("Could not add the index %1 to %2: %3")
                                  .arg(index.name, index.table, QString::fromLocal8Bit(e.what())),
                              ui::MbInformation, TagGlobDbHand);
        }
    }
    return added;
}

bool refuseIfHeldElsewhere(const QString& file) {
    if (!db::fileHeldByAnotherProgram(file)) {
        return true;
    }
    ui::pendingError().set(db::err::FileInUse,
                           QStringLiteral("Could not use '") + file +
                               QStringLiteral("'; another program has it open."));
    Glob_Handle_Error(Err_Runtime,
                      QStringLiteral("The database ") + file +
                          QStringLiteral(" is open in another program. Close it there, then try "
                                         "again."),
                      ui::MbExclamation, TagGlobDbHand);
    ui::pendingError().clear();
    return false;
}

bool updateListStatistics(db::Database& database) {
    // These two only: the term-invoicing statements were written for a
    // planner without figures, and run twice as slowly once the registers,
    // courses and work tables have them.
    return database.updateStatistics({QStringLiteral("Families"), QStringLiteral("Pupils")});
}

void closeCurrentDatabase() {
    db::Database* current = DB_Database;
    DB_Database = nullptr;
    try {
        if (isOpen(current)) {
            DB_Workspace->closeDatabase(*current);
        }
    } catch (...) {
    }
}

} // namespace datastore

// --- Workspace -------------------------------------------------------------------

void DB_Create_Workspace() {
    if (ownedWorkspace()) {
        DB_Workspace = ownedWorkspace().get();
        return;
    }
    int number = 0;
    QString description;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            ownedWorkspace() = std::make_unique<db::Workspace>();
            DB_Workspace = ownedWorkspace().get();
            return;
        } catch (const db::EngineError& e) {
            number = e.number();
            description = e.description();
            if (attempt == 0 && number == db::err::WorkspaceUnusable) {
                continue;
            }
            break;
        } catch (const std::exception& e) {
            ui::PendingError error;
            error.setFrom(e);
            number = error.number();
            description = error.description();
            break;
        }
    }
    // The box is shown before the program is marked as ending: from then on
    // no box is.
    ui::messageBox(QStringLiteral("Couldnot create a workspace - aborting") + CrLf +
                       QString::number(number) + QStringLiteral(" ") + description,
                   ui::MbCritical, QCoreApplication::applicationName());
    ui::endProgram();
}

void DB_Close_Workspace() {
    try {
        DB_Close_All();
    } catch (...) {
    }
    DB_Database = nullptr;
    DB_Workspace = nullptr;
    try {
        if (ownedWorkspace()) {
            ownedWorkspace()->close();
        }
    } catch (...) {
    }
    ownedWorkspace().reset();
}

// --- Files -------------------------------------------------------------------------

bool DB_Create_File(const QString& Name) {
    const QString file = datastore::databaseFileName(Name);
    try {
        DB_Database = &workspace().createDatabase(file);
        return true;
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime, QStringLiteral("Cannot create database ") + file,
                     ui::MbCritical, TagGlobDbHand);
        return false;
    }
}

bool DB_Open_File(const QString& Name) {
    const QString file = datastore::existingDatabaseFile(Name);
    try {
        DB_Database = &workspace().openDatabase(file);
        return true;
    } catch (const db::EngineError& e) {
        if (e.number() == db::err::CannotOpenDatabase) {
            // Damage found on opening: say so, and offer the repair.
            const int answer = ui::messageBox(
                QStringLiteral("The database ") + file + QStringLiteral(" is damaged.") + CrLf +
                    QStringLiteral("Do you want it repaired now? The damaged file is kept beside "
                                   "it."),
                ui::MbYesNo | ui::MbExclamation | ui::MbDefaultButton2, ui::AnswerNo);
            if (answer == ui::AnswerYes && !ui::endingRequested() && DB_Repair_Database(file)) {
                try {
                    DB_Database = &workspace().openDatabase(file);
                    return true;
                } catch (const std::exception& again) {
                    reportCaught(again, Err_Runtime,
                                 QStringLiteral("Could not open the database") + CrLf + file,
                                 ui::MbCritical, TagGlobDbHand);
                }
            }
            return false;
        }
        reportCaught(e, Err_Runtime, QStringLiteral("Could not open the database") + CrLf + file,
                     ui::MbCritical, TagGlobDbHand);
        return false;
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime, QStringLiteral("Could not open the database") + CrLf + file,
                     ui::MbCritical, TagGlobDbHand);
        return false;
    }
}

void DB_Close_All() {
    if (DB_Workspace == nullptr) {
        return;
    }
    QString closing;
    try {
        DB_Workspace->idle();
        const std::vector<db::Database*> open = DB_Workspace->databases();
        bool closedAny = false;
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            closing = (*it)->name();
            if (*it == DB_Database) {
                DB_Database = nullptr;
            }
            DB_Workspace->closeDatabase(**it);
            DB_Workspace->idle();
            closedAny = true;
        }
        if (closedAny) {
            DB_Database_Name.clear();
        }
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime, QStringLiteral("Could not close the database ") + closing,
                     ui::MbOkOnly, TagGlobDbHand);
    }
}

bool DB_Compact_Database(const QString& Source, const QString& Target) {
    return compactInto(Source, Target, false);
}

bool DB_Convert_Database(const QString& Source, const QString& Target) {
    return compactInto(Source, Target, true);
}

bool DB_Repair_Database(const QString& Name) {
    const QString file = datastore::existingDatabaseFile(Name);
    if (!datastore::refuseIfHeldElsewhere(file)) {
        return false;
    }
    db::RepairReport report;
    try {
        report = db::repairDatabase(file);
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime, QStringLiteral("Could not repair this database."),
                     ui::MbInformation, TagGlobDbHand);
        return false;
    }
    if (report.rowsLost.empty() && report.orphans.empty()) {
        Glob_Handle_Error(Err_Log_Only, QStringLiteral("Successfully repaired database ") + file,
                          ui::MbInformation, TagGlobDbHand);
        return true;
    }
    // Rows were lost or now point nowhere: the user is told plainly, never
    // "successfully repaired".
    QString text = report.summary();
    text.replace(QLatin1Char('\n'), CrLf);
    Glob_Handle_Error(Err_Program_Detected,
                      QStringLiteral("The database ") + file +
                          QStringLiteral(" was repaired, but not completely.") + CrLf + text,
                      ui::MbExclamation, TagGlobDbHand);
    return true;
}

bool DB_Recycle_Database(const QString& Database) {
    const QString Name = datastore::existingDatabaseFile(Database);
    const QString lock = db::lockFileName(Name);
    bool failed = false;
    if (!datastore::refuseIfHeldElsewhere(Name)) {
        return false;
    }

    const bool databaseThere = QFileInfo::exists(Name) || QFileInfo(Name).isSymLink();
    if (!databaseThere || Glob_Recycle_Files(QStringList{Name})) {
        Glob_Handle_Error(Err_Log_Only,
                          QStringLiteral("The database ") + Name +
                              QStringLiteral(" has been deleted."),
                          ui::MbInformation, TagGlobDbHand);
    } else {
        Glob_Handle_Error(Err_Runtime,
                          QStringLiteral("Error trying to delete the database ") + Name,
                          ui::MbOkOnly, TagGlobDbHand);
        failed = true;
    }

    // The journal goes with its file: left behind, it would be played into
    // whatever file is later put under this name.
    if (!failed) {
        for (const QString& companion : db::companionFiles(Name)) {
            if (QFileInfo::exists(companion) && !Glob_Recycle_Files(QStringList{companion})) {
                QFile::remove(companion);
            }
        }
    }
    const bool lockThere = QFileInfo::exists(lock) || QFileInfo(lock).isSymLink();
    if (lockThere && !Glob_Recycle_Files(QStringList{lock})) {
        Glob_Handle_Error(Err_Runtime,
                          QStringLiteral("Error trying to delete the database ldb ") + Name,
                          ui::MbOkOnly, TagGlobDbHand);
        failed = true;
    }
    return !failed;
}

void DB_Delete_Database_Files(const QString& Database) {
    const QString Name = datastore::existingDatabaseFile(Database);
    if (!datastore::refuseIfHeldElsewhere(Name)) {
        return;
    }
    QString error;
    bool databaseGone = removeFile(Name, error);
    if (databaseGone) {
        for (const QString& companion : db::companionFiles(Name)) {
            QString ignored;
            removeFile(companion, ignored);
        }
    }
    if (!databaseGone) {
        ui::pendingError().set(error.section(QStringLiteral(" : "), 0, 0).toInt(),
                               error.section(QStringLiteral(" : "), 1));
        Glob_Handle_Error(Err_Runtime,
                          QStringLiteral("Error trying to delete the database ") + Name,
                          ui::MbOkOnly, TagGlobDbHand);
    }
    error.clear();
    const bool lockGone = removeFile(db::lockFileName(Name), error);
    if (!lockGone) {
        ui::pendingError().set(error.section(QStringLiteral(" : "), 0, 0).toInt(),
                               error.section(QStringLiteral(" : "), 1));
        Glob_Handle_Error(Err_Runtime,
                          QStringLiteral("Error trying to delete the database ldb ") + Name,
                          ui::MbOkOnly, TagGlobDbHand);
    }
    if (databaseGone && lockGone) {
        Glob_Handle_Error(Err_Log_Only,
                          QStringLiteral("The database ") + Name +
                              QStringLiteral(" has been deleted."),
                          ui::MbInformation, TagGlobDbHand);
    }
    ui::pendingError().clear();
}

// --- Opening ---------------------------------------------------------------------

namespace datastore {

void reconcileFileLocations(bool tellOutOfSync) {
    const int style = DB_Sys.s_Style_Type;
    const int settings = Glob_Settings.File_Locations;
    if (style != 1 && settings != 1) {
        return;
    }
    if (style != settings) {
        if (tellOutOfSync) {
            ui::messageBox(QStringLiteral("This database is out of sync with ") +
                               QStringLiteral("the settings file. ") + CrLf +
                               QStringLiteral("You should check the values in Change Defaults."),
                           ui::MbOkOnly);
        }
        Glob_Settings.File_Locations = 1;
        if (style != 1) {
            Glob_Settings.CrTermInv_File =
                joinPath(Glob_Settings.User_Dir, QStringLiteral("InTerms.sql"));
            Glob_Settings.CrActInv_File =
                joinPath(Glob_Settings.User_Dir, QStringLiteral("InActDts.sql"));
            Glob_Settings.CrCosts_File =
                joinPath(Glob_Settings.User_Dir, QStringLiteral("CrsCosts.sql"));
            Glob_Settings.RepLst_File =
                joinPath(Glob_Settings.Repfmt_Dir, QStringLiteral("\\zrepfmt.lst"));
            DB_Sys.s_Filename_zrepfmt.clear();
            DB_Sys.s_Filename_InvTerm.clear();
            DB_Sys.s_Filename_InvAct.clear();
            DB_Sys.s_Filename_CrsCost.clear();
        }
    }
    if (!DB_Sys.s_Filename_InvAct.trimmed().isEmpty()) {
        Glob_Settings.CrActInv_File = DB_Sys.s_Filename_InvAct;
    }
    if (!DB_Sys.s_Filename_CrsCost.trimmed().isEmpty()) {
        Glob_Settings.CrCosts_File = DB_Sys.s_Filename_CrsCost;
    }
    if (!DB_Sys.s_Filename_InvTerm.trimmed().isEmpty()) {
        Glob_Settings.CrTermInv_File = DB_Sys.s_Filename_InvTerm;
    }
    if (!DB_Sys.s_Filename_zrepfmt.trimmed().isEmpty()) {
        Glob_Settings.RepLst_File = DB_Sys.s_Filename_zrepfmt;
    }
}

} // namespace datastore

bool DB_Open_Database(const QString& Database, bool AllowUpgrade, QString& OpenedName) {
    OpenedName.clear();
    const QString Name = datastore::existingDatabaseFile(Database);
    try {
        const std::vector<db::Database*> open = workspace().databases();
        if (!open.empty()) {
            const QString openName = open.front()->name();
            if (openName.compare(Name, Qt::CaseInsensitive) == 0) {
                return true;
            }
            Glob_Handle_Error(Err_Data_Missing,
                              QStringLiteral("There is already a database open - ") + openName +
                                  CrLf + QStringLiteral("Couldn't open ") + Name,
                              ui::MbCritical, TagGlobDbHand);
            return false;
        }

        if (!DB_Open_File(Name)) {
            return false;
        }
        if (!DB_Read_Sys(DB_Sys)) {
            datastore::closeCurrentDatabase();
            return false;
        }

        const int version = DB_Sys.s_DB_Type;
        if (version > 14) {
            Glob_Handle_Error(Err_Data_Missing,
                              QStringLiteral("This program cannot use this database version. ") +
                                  CrLf +
                                  QStringLiteral("Please contact your Supplier for a more ") +
                                  QStringLiteral(" recent version of the software.") + CrLf +
                                  QStringLiteral("Couldn't open ") + Name,
                              ui::MbCritical, TagGlobDbHand);
            datastore::closeCurrentDatabase();
            return false;
        }
        QString opened = Name;
        if (version < 14) {
            const QString oldVersion =
                QStringLiteral("This database is an old version. ") + CrLf + CrLf;
            if (!AllowUpgrade) {
                ui::messageBox(oldVersion + QStringLiteral("You need to upgrade it"), ui::MbOkOnly);
                datastore::closeCurrentDatabase();
                return false;
            }
            const QString copy = datastore::databaseFileName(datastore::upgradeCopyName(Name));
            QString existsError;
            if (Glob_File_Exists(copy, existsError) != 0) {
                ui::messageBox(
                    oldVersion +
                        QStringLiteral("The default upgrade database name already exists. ") +
                        QStringLiteral("You need to upgrade it."),
                    ui::MbOkOnly);
                datastore::closeCurrentDatabase();
                return false;
            }
            const int answer = ui::messageBox(
                oldVersion + QStringLiteral("It can be upgraded into a new database called ") +
                    copy + CrLf + QStringLiteral("Do you want it upgraded?"),
                ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo);
            if (answer != ui::AnswerYes || ui::endingRequested()) {
                datastore::closeCurrentDatabase();
                return false;
            }
            DB_Close_All();
            // The upgraded copy is built under a temporary name and takes its
            // own only when every step and the whole stored-query catalogue
            // are in: a crash never leaves a half-upgraded copy that opens
            // as version 14, nor a broken one blocking the next try.
            const QString building = db::temporaryNameBeside(copy);
            if (!DB_Convert_Database(Name, building)) {
                return false;
            }
            const auto discard = [&building] {
                datastore::closeCurrentDatabase();
                db::removeDatabaseFile(building);
                QFile::remove(db::lockFileName(building));
            };
            if (!DB_Open_File(building)) {
                discard();
                return false;
            }
            if (!DB_Upgrade_Database(copy, DB_Sys.s_DB_Type)) {
                // A step that failed left the last committed version, whole:
                // kept under the copy's name for a later upgrade to carry on.
                datastore::closeCurrentDatabase();
                if (!db::renameDatabaseFile(building, copy)) {
                    discard();
                }
                return false;
            }
            DB_Close_All();
            if (!db::renameDatabaseFile(building, copy)) {
                discard();
                ui::messageBox(oldVersion +
                                   QStringLiteral("The upgraded database could not be saved as ") +
                                   copy,
                               ui::MbOkOnly | ui::MbCritical);
                return false;
            }
            if (!DB_Open_File(copy)) {
                return false;
            }
            DB_Sys.s_DB_Type = 14;
            opened = copy;
        } else if (!datastore::queryCatalogueComplete()) {
            // A catalogue build cut short (a crash, a full disk) is made
            // whole again before anything runs a stored query.
            Glob_Handle_Error(Err_Log_Only,
                              QStringLiteral("The stored queries of ") + Name +
                                  QStringLiteral(" were incomplete and have been rebuilt."),
                              ui::MbInformation, TagGlobDbHand);
            if (!DB_Create_Querydefs()) {
                datastore::closeCurrentDatabase();
                return false;
            }
        }
        // A file made before the joins' indexes were gets them now.
        datastore::addMissingJoinIndexes(*DB_Database);
        OpenedName = opened;

        DB_Database_Name = OpenedName;
        Glob_Init_Globals();
        datastore::reconcileFileLocations(true);
        return true;
    } catch (const std::exception& e) {
        reportCaught(e, Err_Runtime, QStringLiteral("Could not open the database") + CrLf + Name,
                     ui::MbCritical, QStringLiteral("gendbfs"));
        return false;
    }
}
