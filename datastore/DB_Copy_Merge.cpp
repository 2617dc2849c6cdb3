// Copying a database into a new file for a new term, and merging the rows of
// one database file into another. Both work through statements on the one
// open database that name the other file in an IN clause.
#include "datastore/DB_Copy_Merge.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/datastoresupport.h"

#include "platform/db/engine.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"
#include "services/Globals.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>
#include <vector>

using datastore::support::database;
using datastore::support::errorNumberOf;

namespace {

const QString Tag = QStringLiteral("gendbde");
const QString CrLf = QStringLiteral("\r\n");
constexpr short Critical = ui::MbCritical;

QString& omissions() {
    static QString text;
    return text;
}

// The other file named after IN. The path travels as one quoted string
// (quotes doubled), which the engine takes whole and binds when it attaches
// the file, so no character of a path can end the clause early or add to
// the statement.
QString externalClause(const QString& path) {
    QString quoted = path;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral(" \"") + quoted + QStringLiteral("\" ");
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo ia(a);
    const QFileInfo ib(b);
    if (ia.exists() && ib.exists()) {
        return ia.canonicalFilePath() == ib.canonicalFilePath();
    }
    return ia.absoluteFilePath() == ib.absoluteFilePath();
}

struct CopyStep {
    QString label;
    QString sql;
};

// Runs a copy group's statements in order; on the first failure reports it
// and returns false.
bool runCopyGroup(const QString& procName, const std::vector<CopyStep>& steps) {
    QString label;
    QString sql;
    try {
        for (const CopyStep& step : steps) {
            label = step.label;
            sql = step.sql;
            database().execute(sql, db::dbFailOnError);
        }
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime,
                        QStringLiteral("Unexpected error copying database table ") + label,
                        Critical, Tag, procName + QStringLiteral(" SQL is :-") + sql);
        return false;
    }
}

CopyStep wholeTable(const QString& table, const QString& clause) {
    return {table, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" IN ") + clause +
                       QStringLiteral(" SELECT * FROM ") + table + QStringLiteral("; ")};
}

void removeQuietly(const QString& path) {
    db::removeDatabaseFile(path);
    QFile::remove(db::lockFileName(path));
}

// A name for a working copy beside the file, so that replacing the file by
// it is a rename within one folder. It carries this process's id: a copy
// left by a merge that was killed is removed the next time the file it was
// made for opens.
QString workingCopyName(const QString& target) {
    return db::workingCopyNameBeside(target);
}

} // namespace

namespace datastore {

QString lastCopyMergeOmissions() {
    return omissions();
}

} // namespace datastore

// --- Copying ------------------------------------------------------------------------

bool DB_Copy_DB_Pupils_and_Courses(const QString& Source, const QString& Target) {
    Q_UNUSED(Source);
    const QString clause = externalClause(Target);
    std::vector<CopyStep> steps;
    steps.push_back({QStringLiteral("Standard Values"),
                     QStringLiteral("INSERT INTO Standard_Values IN ") + clause +
                         QStringLiteral(" SELECT * FROM Standard_Values ") +
                         QStringLiteral(" WHERE stndrd_id = ") + QString::number(1) +
                         QStringLiteral(";")});
    for (const char* table :
         {"Families", "Pupils", "Pupil_Sizes", "Teachers", "Courses", "Register_Courses"}) {
        steps.push_back(wholeTable(QString::fromLatin1(table), clause));
    }
    return runCopyGroup(QStringLiteral("DB_Copy_DB_Pupils_and_Courses "), steps);
}

bool DB_Copy_DB_Exams_Some(const QString& Source, const QString& Target, std::uint8_t ExamType) {
    Q_UNUSED(Source);
    const QString clause = externalClause(Target);
    const QString type = QString::number(ExamType);
    const std::vector<CopyStep> steps = {
        {QStringLiteral("Exams"), QStringLiteral("INSERT INTO Exams IN ") + clause +
                                      QStringLiteral(" SELECT * FROM Exams WHERE Exam_Type = ") +
                                      type + QStringLiteral("; ")},
        {QStringLiteral("Exam_Results"),
         QStringLiteral("INSERT INTO Exam_Results IN ") + clause +
             QStringLiteral(" SELECT Exam_Results.* FROM Exam_Results, Exams ") +
             QStringLiteral(" WHERE Exam_Results.Results_Exam_id = Exams.Exam_id ") +
             QStringLiteral(" AND Exams.Exam_Type = ") + type + QStringLiteral("; ")},
        {QStringLiteral("Activity_Titles"),
         QStringLiteral("INSERT INTO Activity_Titles IN ") + clause +
             QStringLiteral(
                 " SELECT DISTINCT Activity_Titles.* FROM Activity_Titles, Exam_Results, "
                 "Exams ") +
             QStringLiteral(" WHERE Activity_Titles.ActT_Date = Exam_Results.Results_Date ") +
             QStringLiteral(" AND Exam_Results.Results_Exam_id = Exams.Exam_id ") +
             QStringLiteral(" AND Exams.Exam_Type = ") + type + QStringLiteral("; ")},
    };
    return runCopyGroup(QStringLiteral("DB_Copy_DB_Exams_Some "), steps);
}

bool DB_Copy_DB_Exams_All(const QString& Source, const QString& Target) {
    Q_UNUSED(Source);
    const QString clause = externalClause(Target);
    std::vector<CopyStep> steps;
    for (const char* table : {"Exams", "Exam_Results", "Activity_Titles"}) {
        steps.push_back(wholeTable(QString::fromLatin1(table), clause));
    }
    return runCopyGroup(QStringLiteral("DB_Copy_DB_Exams_All "), steps);
}

bool DB_Copy_DB_Invoices_All(const QString& Source, const QString& Target) {
    Q_UNUSED(Source);
    const QString clause = externalClause(Target);
    std::vector<CopyStep> steps;
    for (const char* table :
         {"Term_Dates", "Number_Lessons", "Holidays", "Invoices", "Invoice_Lines", "Receipts"}) {
        steps.push_back(wholeTable(QString::fromLatin1(table), clause));
    }
    return runCopyGroup(QStringLiteral("DB_Copy_DB_Invoices_All "), steps);
}

bool DB_Copy_DB_For_NewTerm(const QString& OldDatabase, const QString& NewDatabase, bool CopyAll) {
    const QString Source = datastore::existingDatabaseFile(OldDatabase);
    const QString Target = datastore::existingDatabaseFile(NewDatabase);
    omissions().clear();
    const QString proc = QStringLiteral("DB_Copy_DB_For_NewTerm where old=") + Source +
                         QStringLiteral(" new=") + Target + QStringLiteral(" SQL is :-");
    DB_Close_All();
    if (sameFile(Source, Target)) {
        // A failed copy deletes its target: never let that be the source.
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("A database cannot be copied into itself."), Critical, Tag,
                          proc);
        DB_Database_Name.clear();
        return false;
    }
    if (!DB_Open_File(Source)) {
        DB_Database_Name.clear();
        return false;
    }
    bool ok = false;
    try {
        ok = DB_Copy_DB_Pupils_and_Courses(Source, Target);
        if (CopyAll) {
            ok = ok && DB_Copy_DB_Exams_All(Source, Target);
            ok = ok && DB_Copy_DB_Invoices_All(Source, Target);
        } else {
            ok = ok && DB_Copy_DB_Exams_Some(Source, Target, 1);
        }
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error copying database table "),
                        Critical, Tag, proc);
        ok = false;
    }
    DB_Close_All();
    DB_Database_Name.clear();
    if (!ok) {
        DB_Delete_Database_Files(Target);
    }
    return ok;
}

// --- Merging ------------------------------------------------------------------------

bool DB_Merge_ALL(const QString& Source, const QString& Target) {
    Q_UNUSED(Target);
    omissions().clear();
    const QString clause = externalClause(Source);
    static const std::pair<const char*, const char*> tables[] = {
        {"Families", "Family_id"},
        {"Pupils", "Pupil_id"},
        {"Teachers", "Teacher_id"},
        {"Courses", "Course_id"},
        {"Register_Courses", "Register_id"},
        {"Exams", "Exam_id"},
        {"Activity_Titles", "ActT_Date"},
        {"Exam_Results", "Results_id"},
        {"Term_Dates", "Term_id"},
        {"Number_Lessons", "Term_id"},
        {"Holidays", "Day_Off"},
        {"Invoices", "Invoice_id"},
        {"Invoice_Lines", "Invoice_Line_id"},
        {"Receipts", "Receipt_id"},
    };
    QString label;
    QString sql;
    QStringList leftOut;
    try {
        for (const auto& [tableName, keyName] : tables) {
            const QString table = QString::fromLatin1(tableName);
            const QString key = QString::fromLatin1(keyName);
            label = table;
            const QString newRows = QStringLiteral(" WHERE ") + key +
                                    QStringLiteral(" NOT IN (SELECT ") + key +
                                    QStringLiteral(" FROM ") + table + QStringLiteral("); ");
            sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ") +
                  QStringLiteral(" SELECT * FROM ") + table + QStringLiteral(" IN ") + clause +
                  newRows;
            try {
                database().execute(sql, db::dbFailOnError);
            } catch (const std::exception& e) {
                if (errorNumberOf(e) != db::err::DuplicateKey) {
                    throw;
                }
                // The statement was undone as a whole: none of this table's
                // new rows came over. Say how many, rather than nothing.
                sql = QStringLiteral("SELECT count(*) AS count FROM ") + table +
                      QStringLiteral(" IN ") + clause + newRows;
                std::unique_ptr<db::Recordset> rs =
                    database().openRecordset(sql, db::RecordsetType::Snapshot);
                const qint64 n = rs->eof() ? 0 : qint64(rs->field(0).toDouble());
                rs->close();
                leftOut << table + QStringLiteral(": ") + QString::number(n) +
                               QStringLiteral(" rows left out");
            }
        }
    } catch (const std::exception& e) {
        reportException(
            e, Err_Runtime, QStringLiteral("Unexpected error merging database table ") + label,
            Critical, Tag, QStringLiteral("DB_Merge_ALL ") + QStringLiteral(" SQL is :-") + sql);
        omissions() = leftOut.join(CrLf);
        return false;
    }
    omissions() = leftOut.join(CrLf);
    if (!leftOut.isEmpty()) {
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("The databases were merged, but rows of ") + Source +
                              QStringLiteral(" that clash with rows already there were left out:") +
                              CrLf + omissions(),
                          ui::MbExclamation, Tag, QStringLiteral("DB_Merge_ALL"));
    }
    return true;
}

bool DB_Merge_Databases(const QString& OldDatabase, const QString& NewDatabase) {
    const QString Source = datastore::existingDatabaseFile(OldDatabase);
    const QString Target = datastore::existingDatabaseFile(NewDatabase);
    omissions().clear();
    const QString proc = QStringLiteral("DB_Merge_Databases where old=") + Source +
                         QStringLiteral(" new=") + Target + QStringLiteral(" SQL is :-");
    DB_Close_All();
    // Merging under another program would lose what it saves.
    if (!datastore::refuseIfHeldElsewhere(Target) || !datastore::refuseIfHeldElsewhere(Source)) {
        DB_Database_Name.clear();
        return false;
    }
    // The receiving file must open as it is before anything is done to it.
    if (!DB_Open_File(Target)) {
        DB_Database_Name.clear();
        return false;
    }
    DB_Close_All();

    // The merge runs in a working copy that replaces the receiving file only
    // once every table has merged: a failed merge leaves that file exactly as
    // the user had it.
    const QString working = workingCopyName(Target);
    if (!db::copyDatabaseFile(Target, working)) {
        ui::pendingError().set(ui::rterr::PathFileAccessError,
                               QStringLiteral("Path/File access error"));
        Glob_Handle_Error(Err_Runtime,
                          QStringLiteral("Could not make a working copy of the database ") + Target,
                          Critical, Tag, proc);
        ui::pendingError().clear();
        DB_Database_Name.clear();
        return false;
    }

    bool ok = false;
    if (DB_Open_File(working)) {
        try {
            ok = DB_Merge_ALL(Source, Target);
        } catch (const std::exception& e) {
            reportException(e, Err_Runtime,
                            QStringLiteral("Unexpected error copying database table "), Critical,
                            Tag, proc);
            ok = false;
        }
    }
    DB_Close_All();
    DB_Database_Name.clear();

    // Another program may have opened the file while the merge ran.
    if (ok && !datastore::refuseIfHeldElsewhere(Target)) {
        ok = false;
    }
    if (ok) {
        // One rename, by the file's own bytes: any letters in the path.
        if (!db::replaceDatabaseFile(working, QFileInfo(Target).absoluteFilePath())) {
            ui::pendingError().set(ui::rterr::PathFileAccessError,
                                   QStringLiteral("Path/File access error"));
            Glob_Handle_Error(Err_Runtime,
                              QStringLiteral("Could not replace the database ") + Target +
                                  QStringLiteral(" by its merged copy"),
                              Critical, Tag, proc);
            ui::pendingError().clear();
            ok = false;
        }
    }
    if (!ok) {
        removeQuietly(working);
    }
    return ok;
}
