// The rules that span tables: registers, holidays, deletions, invoice counts,
// bulk invoice deletion, the work tables and the changed pupils.
#include "datastore/Global_DB_Rules.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/datastoresupport.h"

#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/ending.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <memory>
#include <optional>

namespace {

const QString Tag = QStringLiteral("gendbde");
const QString CrLf = QStringLiteral("\r\n");

using datastore::support::database;
using datastore::support::errorNumberOf;
using datastore::support::Options160;
using datastore::support::workspace;
constexpr short Critical = ui::MbCritical;

// QString::number ignores the user's locale and puts in no group separators, so 12345 becomes
// "12345". The same text can therefore go into an SQL statement as well as into a message.
QString num(qint64 n) {
    return QString::number(n);
}

// An unexpected error (class 0) with the caught exception as the pending
// run-time error, cleared again afterwards.
void reportError(const std::exception& e, const QString& msg, const QString& proc = QString()) {
    // An empty proc is not handed on as an empty text; the argument is left out, so that
    // reportException falls back on what it does without one.
    if (proc.isEmpty()) {
        reportException(e, Err_Runtime, msg, Critical, Tag);
    } else {
        reportException(e, Err_Runtime, msg, Critical, Tag, proc);
    }
}

// A condition the procedure detected itself (class 300000).
void reportDetected(const QString& msg, const QString& proc) {
    Glob_Handle_Error(Err_Program_Detected, msg, Critical, Tag, proc);
}

// The value of the field "Count" of a count(*) statement; no value when the
// statement returned no row.
std::optional<qint64> readCount(const QString& sql,
                                const QString& field = QStringLiteral("Count")) {
    // Only the first row is read, which is enough for a count. Callers that rely on the default
    // field must alias their count as count. The two outcomes differ on purpose: no row at all
    // gives no value, which callers treat as a failure, while a null in the row counts as 0.
    std::unique_ptr<db::Recordset> rs = database().openRecordset(sql, db::RecordsetType::Snapshot);
    if (rs->eof()) {
        rs->close();
        return std::nullopt;
    }
    const db::Value v = rs->field(field);
    rs->close();
    // The count goes through a double, which holds whole numbers exactly up to 2^53, far above any
    // number of rows here.
    return v.isNull() ? 0 : qint64(v.toDouble());
}

// Runs a stored query by name. The values are passed as parameters, so no date or number has to be
// written as SQL text; the parameter names must match those declared in the stored query. Returns
// the number of rows affected, which runRegisterCheck compares with its own count. An engine error
// is thrown to the caller.
long long runQuery(const QString& name,
                   std::initializer_list<std::pair<const char*, db::Value>> params,
                   int options = Options160) {
    db::QueryDef query = database().queryDef(name);
    for (const auto& [param, value] : params) {
        query.setParameter(QString::fromLatin1(param), value);
    }
    return query.execute(options);
}

// A date in the text of a report: the user's short date form.
QString dateText(const QDate& day) {
    return ui::shortDate(day);
}

// The statements of one procedure's transaction; the one under way is kept
// for the report of a failure.
class StatementRun {
public:
    // The statement is noted before it runs, so that when it throws, the report of
    // inOwnTransaction quotes the statement that failed and not the one before it. The result is
    // the number of rows affected.
    long long execute(const QString& sql, int options = Options160) {
        current = sql;
        return database().execute(sql, options);
    }
    std::optional<qint64> count(const QString& sql, const QString& field) {
        current = sql;
        return readCount(sql, field);
    }
    // Work that runs a statement by another route than execute or count must set this itself, as
    // DB_Delete_Term does; otherwise a failure is reported with the previous statement.
    QString current;
};

// Begins a transaction of its own, runs work in it and commits when work
// returns true. When work returns false (it has told why) or throws (reported
// here as Msg with "SQl = " and the statement under way), everything is
// rolled back and the result is false.
bool inOwnTransaction(const QString& Msg, const std::function<bool(StatementRun&)>& work) {
    // Declared outside the try block, so an uncommitted transaction is still held while the catch
    // block reports and is given up when the function returns. There is no explicit rollback:
    // every way out except the commit leaves it to the Transaction object going out of scope.
    std::optional<db::Transaction> trans;
    StatementRun run;
    try {
        // Begun inside the try block so that a failure to begin is reported like one in the work
        // itself; the statement quoted is then empty.
        trans.emplace(workspace());
        if (!work(run)) {
            return false;
        }
        trans->commit();
        return true;
    } catch (const std::exception& e) {
        reportError(e, Msg, QStringLiteral("SQl = ") + run.current);
        return false;
    }
}

} // namespace

// --- Registers and holidays -----------------------------------------------------

bool DB_Insert_Pupil_on_Course(std::int32_t CourseId, std::int32_t PupilId,
                               const QString& PupilName) {
    // Built before the query because both branches of the catch block use it.
    const QString proc = QStringLiteral("pupil_id = ") + num(PupilId) +
                         QStringLiteral(" Course_id = ") + num(CourseId);
    try {
        runQuery(QStringLiteral("Qry_Insert_Pupil_on_Course"),
                 {{"p_Course_id", db::Value::fromLong(CourseId)},
                  {"p_Pupil_id", db::Value::fromLong(PupilId)}});
        // Reached only when the query did not throw, so a refused or failed insert does not mark
        // the pupil as changed.
        Glob_Add_Changed_Pupil(PupilId);
        return true;
    } catch (const std::exception& e) {
        // A duplicate key means that the pupil is already on the register. That is the user's slip
        // rather than a program error, so it gets a plain message naming the pupil and a log
        // entry, and skips the report of an unexpected error. The result is false all the same.
        if (errorNumberOf(e) == db::err::DuplicateKey) {
            const QString text = QStringLiteral("Pupil ") + PupilName +
                                 QStringLiteral(" is already on this register");
            ui::messageBox(text, ui::MbCritical);
            Glob_Handle_Error(Err_Log_Only, text, Critical, Tag, proc);
            return false;
        }
        reportError(e, QStringLiteral("Unexpected error inserting into register"), proc);
        return false;
    }
}

// The number of rows removed is not looked at: if the query finds no such entry and raises no
// error, the result is still true and the pupil is still marked as changed.
bool DB_Delete_Pupil_on_Course(std::int32_t CourseId, std::int32_t PupilId) {
    try {
        runQuery(QStringLiteral("Qry_Delete_Pupil_on_Course"),
                 {{"p_Course_id", db::Value::fromLong(CourseId)},
                  {"p_Pupil_id", db::Value::fromLong(PupilId)}});
        Glob_Add_Changed_Pupil(PupilId);
        return true;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral("Unexpected error deleting from register"),
                    QStringLiteral("pupil_id = ") + num(PupilId) + QStringLiteral(" Course_id = ") +
                        num(CourseId));
        return false;
    }
}

// An entry is refused in two stages. The select first looks for an existing entry of this pupil
// for an exam of type 1, whatever its date. For other types the insert is tried, and the table's
// own key decides whether the entry, now with its date, is a duplicate.
bool DB_Insert_Pupil_doing_Activity(std::int32_t ExamId, std::int32_t PupilId,
                                    const QDate& ExamDate) {
    try {
        // All rows found belong to the exam ExamId, so they share its type and reading the first
        // one is enough.
        std::unique_ptr<db::Recordset> rs = database().openRecordset(
            QStringLiteral("SELECT Exams.Exam_Type AS Exam_Type FROM Exam_Results, Exams ") +
                QStringLiteral(" WHERE Exam_Results.Results_Exam_id = Exams.Exam_id ") +
                QStringLiteral(" AND Results_Pupil_id = ") + num(PupilId) +
                QStringLiteral(" AND Results_Exam_id = ") + num(ExamId) + QStringLiteral(" ;"),
            db::RecordsetType::Snapshot);
        if (!rs->eof()) {
            const db::Value type = rs->field(QStringLiteral("Exam_Type"));
            // A null type is treated as "not 1" and goes on to the insert. The null test must come
            // first, since toLong is meant for a value that is there.
            if (!type.isNull() && type.toLong() == 1) {
                rs->close();
                ui::messageBox(QStringLiteral("The pupil has already taken this exam"),
                               ui::MbOkOnly);
                return false;
            }
        }
        rs->close();
        runQuery(QStringLiteral("Qry_Insert_Pupil_doing_Activity"),
                 {{"p_Exam_id", db::Value::fromLong(ExamId)},
                  {"p_Pupil_id", db::Value::fromLong(PupilId)},
                  {"p_Exam_Date", db::Value::fromDate(ExamDate)}});
        return true;
    } catch (const std::exception& e) {
        // Unlike the course register, a duplicate here is only told to the user and not logged.
        if (errorNumberOf(e) == db::err::DuplicateKey) {
            ui::messageBox(QStringLiteral("The pupil is already on this activity"), ui::MbOkOnly);
            return false;
        }
        reportError(e, QStringLiteral("Unexpected error inserting into exam register"),
                    QStringLiteral("pupil_id = ") + num(PupilId) + QStringLiteral(" Exam_id = ") +
                        num(ExamId));
        return false;
    }
}

bool DB_Delete_Pupil_doing_Exam(std::int32_t ExamId, std::int32_t PupilId, const QDate& ExamDate) {
    try {
        runQuery(QStringLiteral("Qry_Delete_Pupil_doing_Exam"),
                 {{"p_Exam_id", db::Value::fromLong(ExamId)},
                  {"p_Pupil_id", db::Value::fromLong(PupilId)},
                  {"p_Date", db::Value::fromDate(ExamDate)}});
        return true;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral("Unexpected error deleting from exam register"),
                    QStringLiteral("pupil_id = ") + num(PupilId) + QStringLiteral(" Exam_id = ") +
                        num(ExamId));
        return false;
    }
}

namespace {

// Adding and removing a holiday differ only in the query and the message.
bool runHolidayQuery(const QString& query, const QDate& Day, const QString& msg) {
    // Neither query gets special treatment for a duplicate or missing day: an error the engine
    // raises is reported as unexpected, with the day in the user's date form.
    try {
        runQuery(query, {{"p_date", db::Value::fromDate(Day)}});
        return true;
    } catch (const std::exception& e) {
        reportError(e, msg, QStringLiteral("date = ") + dateText(Day));
        return false;
    }
}

} // namespace

bool DB_Insert_Holiday(const QDate& Day) {
    return runHolidayQuery(QStringLiteral("Qry_Insert_Holiday"), Day,
                           QStringLiteral("Unexpected error inserting Holiday"));
}

bool DB_Delete_Holiday(const QDate& Day) {
    return runHolidayQuery(QStringLiteral("Qry_Delete_Holiday"), Day,
                           QStringLiteral("Unexpected error deleting Holiday"));
}

// Removes the holidays that lie before the start of the earliest term. It begins no transaction of
// its own, so when DB_Delete_Term calls it, its deletion stands or falls with that of the term.
bool DB_Tidy_Holidays() {
    try {
        std::unique_ptr<db::Recordset> rs = database().openRecordset(
            QStringLiteral("SELECT MIN(Term_Start) AS Min_Start from Term_Dates;"),
            db::RecordsetType::Snapshot);
        // Stays null in two cases: no row came back, or, as is usual for MIN over an empty table,
        // one row with a null. Both mean that there are no terms.
        db::Value earliest;
        if (!rs->eof()) {
            earliest = rs->field(QStringLiteral("Min_Start"));
        }
        rs->close();
        QString sql;
        // Without any term no holiday can fall within one, so the whole table is emptied.
        if (earliest.isNull()) {
            sql = QStringLiteral("DELETE * from Holidays;");
        } else {
            // The engine reads a date between # signs in month-day-year order whatever the user's
            // settings, so the format is fixed here and must not become the local one: 3 September
            // 2024 is written #09/03/2024#. The comparison is strict, so a holiday on the first
            // day of the term stays.
            sql = QStringLiteral("DELETE * from Holidays WHERE day_off < #") +
                  earliest.toQDate().toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("#;");
        }
        database().execute(sql, Options160);
        return true;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral("Unexpected error tidying Holidays"));
        return false;
    }
}

// --- Deletion rules and invoice counts --------------------------------------------

bool DB_Delete_Pupil(std::int32_t PupilId, const datastore::ShownRow* Shown) {
    // Deletes the pupil with the register, exam and size rows, or nothing at all. Called from
    // Check_Family_Deletion, this transaction is nested in that of the family, so its commit
    // becomes final only when the outer one commits. Each early return leaves the transaction
    // uncommitted.
    std::optional<db::Transaction> trans;
    try {
        trans.emplace(workspace());
        const std::optional<qint64> n = readCount(
            QStringLiteral("Select count(*) as count from Invoice_Lines ") +
            QStringLiteral("WHERE Inv_Line_Pupil_id = ") + num(PupilId) + QStringLiteral(";"));
        if (!n) {
            reportDetected(QStringLiteral("Unexpected error deleting pupil"),
                           QStringLiteral("DB_Delete_Pupil - no count of invoices "));
            return false;
        }
        // A single invoice line naming the pupil is enough to refuse. The test comes before the
        // first deletion, so a refusal has nothing to undo.
        if (*n > 0) {
            ui::messageBox(QStringLiteral("There are ") + num(*n) +
                               QStringLiteral(" invoices that reference this pupil.") + CrLf +
                               QStringLiteral("Please delete them manually. ") + CrLf +
                               QStringLiteral("Abandoning Deletion"),
                           ui::MbOkOnly);
            return false;
        }
        // The rows that point to the pupil go first and the row in Pupils last, since the engine
        // may refuse to delete a row that others still refer to.
        runQuery(QStringLiteral("Qry_Delete_Pupil_from_Courses"),
                 {{"p_Pupil_id", db::Value::fromLong(PupilId)}});
        runQuery(QStringLiteral("Qry_Delete_Pupil_from_Exams"),
                 {{"p_Pupil_id", db::Value::fromLong(PupilId)}});
        // With dbFailOnError a failed deletion throws and ends the whole operation; without it the
        // engine could pass over rows it cannot delete.
        database().execute(QStringLiteral("delete * from Pupil_Sizes WHERE pupil_id = ") +
                               num(PupilId),
                           db::dbFailOnError);
        // With Shown, the row is deleted by comparing it with what the user saw. The call's result
        // is not tested, so only an exception keeps the commit from being reached. Without Shown,
        // as in the deletion of a family, the id alone decides.
        if (Shown) {
            datastore::executeShownRowDelete(database(), QStringLiteral("Pupils"),
                                             QStringLiteral("Pupil_id"),
                                             db::Value::fromLong(PupilId), *Shown);
        } else {
            runQuery(QStringLiteral("Qry_Delete_Pupil"),
                     {{"p_Pupil_Id", db::Value::fromLong(PupilId)}});
        }
        trans->commit();
        return true;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral("Unexpected error deleting pupil"),
                    QStringLiteral("pupil_id = ") + num(PupilId));
        return false;
    }
}

// Returns -1 when the count could not be read, after reporting it. Callers must test for -1 before
// they test for more than zero, because a failure would otherwise look like "no invoices".
std::int32_t DB_Term_Invoice_Count(std::int32_t TermId) {
    const QString msg = QStringLiteral("Unexpected error Counting Term Invoices");
    try {
        const std::optional<qint64> n = readCount(
            QStringLiteral("Select count(*) AS count from Invoices WHERE Invoice_Term_id = ") +
            num(TermId) + QStringLiteral(";"));
        if (!n) {
            reportDetected(msg, QStringLiteral("DB_Term_Invoice_Count no count of invoices "));
            return -1;
        }
        return std::int32_t(*n);
    } catch (const std::exception& e) {
        reportError(e, msg);
        return -1;
    }
}

// Works on the dates in Tmp_Activities, so the caller must have filled that table first; with an
// empty table the count is 0. As with the terms, -1 means a failure that has already been
// reported.
std::int32_t DB_Activity_Invoice_Count() {
    const QString msg = QStringLiteral("Unexpected error Counting Activity Invoices");
    try {
        // Each invoice once, however many listed activities share its date.
        const std::optional<qint64> n = readCount(
            QStringLiteral(
                "Select count(*) AS count from Invoices WHERE Invoice_Activity_Date IN ") +
            QStringLiteral("(SELECT Tmp_Date FROM Tmp_Activities);"));
        if (!n) {
            reportDetected(msg, QStringLiteral("DB_Activity_Invoice_Count no count of invoices "));
            return -1;
        }
        return std::int32_t(*n);
    } catch (const std::exception& e) {
        reportError(e, msg);
        return -1;
    }
}

bool DB_Delete_Term(std::int32_t TermId, const datastore::ShownRow* Shown) {
    const std::int32_t n = DB_Term_Invoice_Count(TermId);
    // Tested on its own because -1 would pass the test below and let the term be deleted without a
    // known count. The count has already reported the error, so nothing more is shown.
    if (n == -1) {
        return false;
    }
    if (n > 0) {
        ui::messageBox(QStringLiteral("There are ") + num(n) +
                           QStringLiteral(" invoices that reference this term.") + CrLf +
                           QStringLiteral("So the term cannot be deleted."),
                       ui::MbOkOnly);
        return false;
    }
    // The order matters: the rows that name the term go first, then the term, and the holidays
    // last, because DB_Tidy_Holidays looks for the earliest term still there. With terms starting
    // on 5 January and 10 April, deleting the first one also removes the holidays before 10 April.
    return inOwnTransaction(
        QStringLiteral("Unexpected error deleting Term Dates"), [TermId, Shown](StatementRun& run) {
            const QString id = num(TermId);
            run.execute(QStringLiteral("Delete * from Number_Lessons WHERE "
                                       "Term_id = ") +
                        id + QStringLiteral(";"));
            run.execute(QStringLiteral("Delete * from tmp_CourseCosts WHERE "
                                       "tmp_Term_id = ") +
                        id + QStringLiteral(";"));
            const QString term = QStringLiteral("Delete * from Term_Dates WHERE Term_id = ") + id +
                                 QStringLiteral(";");
            // The term goes only as shown: another user's change since is
            // not deleted unseen.
            if (Shown) {
                // The statement is not run from this text; it is noted so that a failure of the
                // call below is reported with the term's deletion and not with the one on
                // tmp_CourseCosts.
                run.current = term;
                datastore::executeShownRowDelete(database(), QStringLiteral("Term_Dates"),
                                                 QStringLiteral("Term_Id"),
                                                 db::Value::fromLong(TermId), *Shown);
            } else {
                run.execute(term);
            }
            // The term's statement has succeeded by now. Clearing it keeps a later failure, such
            // as that of the commit, from being blamed on it.
            run.current.clear();
            // DB_Tidy_Holidays reports its own errors and gives false, and false here rolls back
            // the deletion of the term as well.
            return DB_Tidy_Holidays();
        });
}

namespace {

// The texts and statements in which the course check and the activity check
// differ.
struct RegisterCheck {
    // Both checks fill these fields by position, and nearly all of them are QString. A field that
    // is swapped, or added in only one place, can still compile and put the wrong text or SQL into
    // a step, so the order here and in both initialisers must be changed together.
    QString firstLabel;
    // True for courses only: their rows in tmp_CourseCosts are removed before the register is
    // looked at.
    bool clearCosts;
    // An SQL text that ends just before the id; runRegisterCheck adds the id and the semicolon.
    // For course 42 the end becomes "WHERE Course_id = 42;".
    QString registerCount;
    // Follows the number directly and so begins with a space: "There are 3 pupils left in the
    // register."
    QString registerQuestion;
    // Must affect exactly the rows that registerCount counts; any difference is taken as an error
    // and undoes the check.
    QString registerQuery;
    const char* registerParam;
    QString registerMismatchMsg;
    // Followed by both numbers, as in "Check_Course_Deletion pupil count = 12 records affected =
    // 11".
    QString registerMismatchProc;
    QString lineCount;
    QString lineQuestion;
    // Continues the sentence that begins "The detail " in the question about the invoices.
    QString lineQuestionDetail;
    QString lineQuery;
    const char* lineParam;
    QString lineMismatchMsg;
    QString lineMismatchProc;
    QString failureMsg;
    QString noCountProc;
    QString noInvoiceCountProc;
    QString labelProc; // followed by the step label
};

// Two steps of the same shape, first the register and then the invoice lines: count, ask the user,
// run the query, compare the rows affected with the count. Both share one transaction, so a No to
// the second question also brings back the pupils removed by the first. True means that everything
// was committed.
bool runRegisterCheck(const RegisterCheck& c, std::int32_t id) {
    std::optional<db::Transaction> trans;
    // Names the step under way, or holds its SQL, for the report in the catch block; it must be
    // set before each step.
    QString label;
    const QString idText = num(id);

    // Always returns false, so that each failing path can end with "return abandon()". A rollback
    // that fails is reported here and not thrown, and nothing is rolled back when the transaction
    // could not even be begun.
    auto abandon = [&]() {
        label = QStringLiteral("rollback");
        try {
            if (trans) {
                trans->rollback();
            }
        } catch (const std::exception& e) {
            reportError(e, c.failureMsg, c.labelProc + QStringLiteral("rollback"));
        }
        return false;
    };

    try {
        label = c.firstLabel;
        trans.emplace(workspace());
        if (c.clearCosts) {
            label = QStringLiteral("Delete Course from Costs");
            database().execute(
                QStringLiteral("DELETE * FROM tmp_CourseCosts WHERE Tmp_Course_id = ") + idText +
                    QStringLiteral(";"),
                db::dbConsistent);
        }

        label = c.registerCount + idText + QStringLiteral(";");
        std::optional<qint64> n = readCount(label);
        if (!n) {
            reportDetected(c.failureMsg, c.noCountProc);
            return abandon();
        }
        // With nobody on the register there is nothing to ask or to delete, and the check goes
        // straight on to the invoice lines.
        if (*n > 0) {
            const int answer = ui::messageBox(
                QStringLiteral("There are ") + num(*n) + c.registerQuestion + CrLf +
                    QStringLiteral("About to delete them.") + CrLf + QStringLiteral("Continue ?"),
                ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo);
            // Only a Yes goes on, and No is the default button. Even a Yes is dropped when the
            // program has been asked to end meanwhile, so that no deletion is carried out during
            // the shutdown.
            if (answer != ui::AnswerYes || ui::endingRequested()) {
                return abandon();
            }
            label = c.registerQuery;
            const long long affected = runQuery(
                c.registerQuery, {{c.registerParam, db::Value::fromLong(id)}}, db::dbConsistent);
            // The user agreed to a certain number of rows. If 12 were counted but 11 affected, the
            // query did something other than what was announced, so the check reports both numbers
            // and undoes everything.
            if (affected != *n) {
                reportDetected(c.registerMismatchMsg, c.registerMismatchProc + num(*n) +
                                                          QStringLiteral(" records affected = ") +
                                                          num(affected));
                return abandon();
            }
        }

        // The same variable is used again for the invoice lines; from here on the number of pupils
        // is gone.
        label = c.lineCount + idText + QStringLiteral(";");
        n = readCount(label);
        if (!n) {
            reportDetected(c.failureMsg, c.noInvoiceCountProc);
            return abandon();
        }
        if (*n > 0) {
            const int answer =
                ui::messageBox(QStringLiteral("There are ") + num(*n) + c.lineQuestion + CrLf +
                                   QStringLiteral("About to re-name them. The detail ") +
                                   c.lineQuestionDetail + CrLf + QStringLiteral("Continue ?"),
                               ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo);
            if (answer != ui::AnswerYes || ui::endingRequested()) {
                return abandon();
            }
            label = c.lineQuery;
            const long long affected =
                runQuery(c.lineQuery, {{c.lineParam, db::Value::fromLong(id)}}, db::dbConsistent);
            // The same safeguard as for the register: the number of lines changed must be the
            // number the user was told.
            if (affected != *n) {
                reportDetected(c.lineMismatchMsg, c.lineMismatchProc + num(*n) +
                                                      QStringLiteral(" records affected = ") +
                                                      num(affected));
                return abandon();
            }
        }

        // Makes a failed commit show up as such in the report, for example "Check_Course_Deletion
        // - commit".
        label = QStringLiteral("commit");
        trans->commit();
        return true;
    } catch (const std::exception& e) {
        // The report must come before abandon, which overwrites label with "rollback"; the other
        // way round the step that failed would be lost.
        reportError(e, c.failureMsg, c.labelProc + label);
        return abandon();
    }
}

} // namespace

// Settles what still refers to the course: its costs, its register and its invoice lines. The
// texts are built once, at the first call; only the id changes from call to call.
bool Check_Course_Deletion(std::int32_t CourseId) {
    static const RegisterCheck course{
        QStringLiteral("begin transaction"),
        true,
        QStringLiteral("Select count(*) as count ") +
            QStringLiteral("from Register_Courses WHERE Course_id = "),
        QStringLiteral(" pupils left in the register."),
        QStringLiteral("Qry_Delete_All_Pupils_from_Course"),
        "p_Course_id",
        QStringLiteral("Unexpected error deleting pupils from Course"),
        QStringLiteral("Check_Course_Deletion pupil count = "),
        QStringLiteral("Select count(*) AS count from Invoice_Lines WHERE Inv_Line_Course_id = "),
        QStringLiteral(" invoices that reference this course."),
        QStringLiteral("of the course will no-longer be available on the invoices."),
        QStringLiteral("Qry_Update_Invoice_Line_Null_Course"),
        "par_Course_id",
        QStringLiteral("Unexpected error deleting course from Invoices"),
        QStringLiteral("Check_Course_Deletion course count = "),
        QStringLiteral("Unexpected error deleting Course"),
        QStringLiteral("Check_Course_Deletion no count "),
        QStringLiteral("Check_Course_Deletion no count of invoices "),
        QStringLiteral("Check_Course_Deletion - "),
    };
    return runRegisterCheck(course, CourseId);
}

// The same check for an activity, without the costs step. Here both stored queries take a
// parameter named p_Activity_id, whereas the course queries use two different names; each must
// match its own query.
bool Check_Exam_Deletion(std::int32_t ExamId) {
    static const RegisterCheck activity{
        QStringLiteral("about to begin transaction"),
        false,
        QStringLiteral("Select count(*) as count ") +
            QStringLiteral("from Exam_Results WHERE Results_Exam_id = "),
        QStringLiteral(" pupils left in the register or results."),
        QStringLiteral("Qry_Delete_All_Pupils_from_Activity"),
        "p_Activity_id",
        QStringLiteral("Unexpected error deleting pupils from activity"),
        QStringLiteral("Check_Exam_Deletion pupil count = "),
        QStringLiteral("Select count(*) as count from Invoice_Lines WHERE Inv_Line_Exam_id = "),
        QStringLiteral(" invoices that reference this activity."),
        QStringLiteral("of the activity will no-longer be available on the invoices."),
        QStringLiteral("Qry_Update_Invoice_Line_Null_Activity"),
        "p_Activity_id",
        QStringLiteral("Unexpected error deleting activity from Invoices"),
        QStringLiteral("Check_Exam_Deletion activity count = "),
        QStringLiteral("Unexpected error deleting activity"),
        QStringLiteral("Check_Exam_Deletion no count "),
        QStringLiteral("Check_Exam_Deletion no count of invoices "),
        QStringLiteral("Check_Exam_Deletion "),
    };
    return runRegisterCheck(activity, ExamId);
}

// Refuses while the family has invoices, then deletes its pupils one by one through
// DB_Delete_Pupil, all in one transaction. If the third of three pupils is refused because of an
// invoice line, the first two are kept as well.
bool Check_Family_Deletion(std::int32_t FamilyId) {
    const QString failure = QStringLiteral("Unexpected error deleting Family");
    std::optional<db::Transaction> trans;
    QString label;
    std::unique_ptr<db::Recordset> pupils;
    try {
        const std::optional<qint64> n = readCount(
            QStringLiteral("Select count(*) AS count from Invoices WHERE Invoice_Family_id = ") +
            num(FamilyId) + QStringLiteral(";"));
        if (!n) {
            reportDetected(failure, QStringLiteral("Check_Family_Deletion no count of invoices "));
            return false;
        }
        if (*n > 0) {
            ui::messageBox(QStringLiteral("There are ") + num(*n) +
                               QStringLiteral(" invoices that reference this Family.") + CrLf +
                               QStringLiteral("Please delete these manually.") + CrLf +
                               QStringLiteral("Note that deleting these Invoices will affect ") +
                               QStringLiteral("your full accounts - the totals Owed and Received "
                                              "will change. ") +
                               CrLf + QStringLiteral("Unable to Continue"),
                           ui::MbOkOnly);
            return false;
        }
        label = QStringLiteral("begin transaction");
        // Begun only after the invoice test, which merely reads; a refusal there needs no
        // transaction.
        trans.emplace(workspace());

        db::QueryDef query = database().queryDef(QStringLiteral("Qry_Select_Pupil_Names"));
        query.setParameter(QStringLiteral("par_fid"), db::Value::fromLong(FamilyId));
        pupils = query.openRecordset(db::RecordsetType::Dynaset);
        while (!pupils->eof()) {
            // The id is copied before the deletion, because afterwards the current record of the
            // dynaset is a deleted one whose fields can no longer be read. Moving on to the next
            // record is still possible.
            const std::int32_t pupilId = pupils->field(QStringLiteral("pupil_id")).toLong();
            // DB_Delete_Pupil has already told the user why it failed, so nothing is added here.
            // Returning without a commit gives up the deletions of the earlier pupils too.
            if (!DB_Delete_Pupil(pupilId)) {
                pupils->close();
                return false;
            }
            pupils->moveNext();
        }
        pupils->close();
        label = QStringLiteral("commit");
        trans->commit();
        return true;
    } catch (const std::exception& e) {
        reportError(e, failure, QStringLiteral("Check_Family_Deletion - ") + label);
        if (pupils) {
            // An error while closing is swallowed so that it can neither hide the first error nor
            // keep the rollback below from being reached.
            try {
                pupils->close();
            } catch (...) {
            }
        }
        label = QStringLiteral("rollback");
        try {
            // Only the level this check began; a caller's transaction is
            // left to the caller.
            if (trans) {
                trans->rollback();
            }
        } catch (const std::exception& rollbackError) {
            // When the engine says that no transaction is open, there is nothing left to undo, so
            // this one error is not reported; any other failure of the rollback is.
            if (errorNumberOf(rollbackError) != db::err::NoTransaction) {
                reportError(rollbackError, failure,
                            QStringLiteral("Check_Family_Deletion - ") +
                                QStringLiteral("rollback"));
            }
        }
        return false;
    }
}

// Only reads, so it needs no transaction. It looks at courses, then exams, then exam results, and
// the first one that names the teacher ends the check with its own message; the later ones are
// then not counted.
bool Check_Teacher_Deletion(std::int32_t TeacherId) {
    const QString failure = QStringLiteral("Unexpected error deleting Teacher");
    struct Step {
        QString sql;
        QString refusal;
        QString noCount;
    };
    const QString id = num(TeacherId);
    const Step steps[] = {
        {QStringLiteral("Select count(*) as count ") +
             QStringLiteral("from Courses WHERE Course_Teacher_id = ") + id + QStringLiteral(";"),
         QStringLiteral(" courses so cannot be deleted."),
         QStringLiteral("Check_Teacher_Deletion no count courses")},
        {QStringLiteral("Select count(*) as count ") +
             QStringLiteral("from Exams WHERE Exam_Teacher = ") + id + QStringLiteral(";"),
         QStringLiteral(" exams so cannot be deleted."),
         QStringLiteral("Check_Teacher_Deletion no count exams")},
        {QStringLiteral("Select count(*) as count ") +
             QStringLiteral("from Exam_Results WHERE Results_Teacher_id = ") + id +
             QStringLiteral(";"),
         QStringLiteral(" exams so cannot be deleted."),
         QStringLiteral("Check_Teacher_Deletion no count results")},
    };
    // Paired with steps by position. Opening, number and refusal make one sentence: "This teacher
    // is teaching 3 courses so cannot be deleted."
    const QString openings[] = {
        QStringLiteral("This teacher is teaching "),
        QStringLiteral("This teacher is on "),
        QStringLiteral("This teacher is in the results for "),
    };
    QString sql;
    try {
        // The 3 must match the length of both arrays; a further table to check needs an entry in
        // each of them and a new limit here.
        for (int i = 0; i < 3; ++i) {
            // Copied out of the loop so that the catch block can quote the statement that failed.
            sql = steps[i].sql;
            const std::optional<qint64> n = readCount(sql);
            if (!n) {
                reportDetected(failure, steps[i].noCount);
                return false;
            }
            if (*n > 0) {
                ui::messageBox(openings[i] + num(*n) + steps[i].refusal, ui::MbOkOnly);
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        reportError(e, failure, QStringLiteral("Check_Teacher_Deletion - ") + sql);
        return false;
    }
}

// Runs the check and the deletion of the row in one transaction. A check that commits a
// transaction of its own is nested in this one, so what it cleared comes back if DeleteRow then
// throws. A Check that returns false must have told the user why, as nothing is shown here.
// DeleteRow returns nothing and can signal failure only by throwing.
bool DB_Delete_With_Check(const std::function<bool()>& Check,
                          const std::function<void()>& DeleteRow, const QString& Msg) {
    std::optional<db::Transaction> trans;
    try {
        trans.emplace(workspace());
        if (!Check()) {
            return false;
        }
        DeleteRow();
        trans->commit();
        return true;
    } catch (const std::exception& e) {
        reportError(e, Msg, QStringLiteral("DB_Delete_With_Check"));
        return false;
    }
}

// --- Bulk invoice deletion, work tables and changed pupils --------------------------

namespace {

// The rows whose invoice is listed in the work table of invoices to delete.
QString ofListedInvoices(const QString& invoiceColumn) {
    // Ends the statement, semicolon included, so it must be the last piece added. The "SELECT *"
    // inside IN holds only as long as Tmp_Invoices has a single column; a second one would make
    // every statement built with this fail.
    return QStringLiteral(" WHERE ") + invoiceColumn +
           QStringLiteral(" IN (SELECT * FROM Tmp_Invoices); ");
}

// Lists the invoices of the chosen terms (or activity dates) for the chosen
// pupils' families; with chosen courses (or activities), only the invoices
// with a line for one of them.
QString listSelectedInvoicesSql(bool TermMode, bool ByLine) {
    // The tables are joined through the WHERE conditions, so an invoice is chosen only when both
    // its term (or date) and its family are in the work tables. These must be filled beforehand;
    // an empty one gives no invoices.
    QString from = TermMode ? QStringLiteral("Invoices I, tmp_Terms T, tmp_Pupils P")
                            : QStringLiteral("Invoices I, tmp_Activities A, tmp_Pupils P");
    QString where = (TermMode ? QStringLiteral("I.Invoice_Term_Id = T.tmp_Term_id")
                              : QStringLiteral("I.Invoice_Activity_Date = A.tmp_Date")) +
                    QStringLiteral(" AND I.Invoice_Family_id = P.Tmp_Family_id");
    // Term mode needs tmp_Courses as a further table. Activity mode does not, since tmp_Activities
    // is already there and also holds the activity's id; the line and the invoice date must then
    // match the same row of it.
    if (ByLine) {
        from = QStringLiteral("Invoice_Lines L, ") + from +
               (TermMode ? QStringLiteral(", tmp_Courses C") : QString());
        where = QStringLiteral("I.Invoice_id = L.Inv_Line_Inv_id AND ") + where +
                (TermMode ? QStringLiteral(" AND L.Inv_Line_Course_id = C.Tmp_Course_id")
                          : QStringLiteral(" AND L.Inv_Line_Exam_id = A.Tmp_Activity_id"));
    }
    // The grouping lists each invoice once. Without it, a family with two chosen pupils, or an
    // invoice with two matching lines, would put the same id into the table twice.
    return QStringLiteral("INSERT INTO tmp_Invoices (tmp_Invoice_id) SELECT I.Invoice_id FROM ") +
           from + QStringLiteral(" WHERE ") + where + QStringLiteral(" GROUP BY I.Invoice_id; ");
}

} // namespace

bool DB_Delete_All_Invoices(std::int32_t& Count) {
    return inOwnTransaction(QStringLiteral("Unexpected error deleting All Invoices and Receipts"),
                            [&Count](StatementRun& run) {
                                // The list of invoices to delete refers to them too; it is a work
                                // table and is emptied first so that it cannot block the deletion.
                                run.execute(QStringLiteral("DELETE * FROM Tmp_Invoices;"));
                                // Receipts and lines refer to the invoices and therefore go before
                                // them.
                                run.execute(QStringLiteral("DELETE * FROM Receipts;"));
                                run.execute(QStringLiteral("DELETE * FROM Invoice_Lines;"));
                                // Counts the invoices alone, not the receipts and lines. The
                                // caller may use it only when the result is true, since it is set
                                // before the commit.
                                Count = std::int32_t(
                                    run.execute(QStringLiteral("Delete * from Invoices;")));
                                return true;
                            });
}

// Lists the invoices in Tmp_Invoices, refuses if any of them has a receipt, and otherwise deletes
// the lines and then the invoices. The work tables of terms or activities, pupils and courses must
// already hold the selection.
bool DB_Delete_Selected_Invoices(bool TermMode, std::int32_t& Count) {
    return inOwnTransaction(
        QStringLiteral("Unexpected error deleting selected Invoices and "
                       "Receipts"),
        [TermMode, &Count](StatementRun& run) {
            run.execute(QStringLiteral("DELETE * FROM Tmp_Invoices;"));
            // The global selections decide only whether lines are looked at; which courses or
            // activities count is read from the work tables, so the two must agree.
            run.execute(listSelectedInvoicesSql(TermMode, TermMode ? !Glob_Sel_Courses.isEmpty()
                                                                   : !Glob_Sel_Exams.isEmpty()));

            const std::optional<qint64> receipts = run.count(
                QStringLiteral("SELECT DISTINCT count(Receipt_id) AS Num_Receipts FROM Receipts") +
                    ofListedInvoices(QStringLiteral("Receipt_Invoice_id")),
                QStringLiteral("Num_Receipts"));
            // One receipt is enough to stop the whole run: with 40 invoices listed and one of them
            // receipted, none is deleted. Returning false also undoes the filling of Tmp_Invoices,
            // and Count is left as it was.
            if (receipts && *receipts > 0) {
                ui::messageBox(QStringLiteral("Cannot delete the Invoices because there are ") +
                                   num(*receipts) + QStringLiteral(" receipts for them"),
                               ui::MbCritical);
                return false;
            }

            // Must run before DB_Delete_Tmp_Invoices, which empties the list that this statement
            // selects by.
            run.execute(QStringLiteral("DELETE * FROM Invoice_Lines") +
                        ofListedInvoices(QStringLiteral("Inv_Line_inv_id")));
            return DB_Delete_Tmp_Invoices(Count);
        });
}

namespace {

// Unlike the deletion of selected invoices, receipts do not stop this one but are deleted too.
// fillSql must put the ids into Tmp_Invoices, which is emptied first so that rows left from an
// earlier run are not deleted as well.
bool deleteListedWithReceipts(const QString& fillSql, std::int32_t& Count) {
    return inOwnTransaction(QStringLiteral("Unexpected error deleting Paid Invoices and Receipts"),
                            [&fillSql, &Count](StatementRun& run) {
                                run.execute(QStringLiteral("DELETE * FROM Tmp_Invoices;"));
                                // Nothing listed is a success with a count of 0, not an error.
                                if (run.execute(fillSql) == 0) {
                                    Count = 0;
                                    return true;
                                }
                                // Receipts and lines are both found through Tmp_Invoices, so they
                                // go while it is still filled; the last call empties it and
                                // deletes the invoices.
                                run.execute(QStringLiteral("DELETE * FROM Receipts") +
                                            ofListedInvoices(QStringLiteral("Receipt_Invoice_id")));
                                run.execute(QStringLiteral("DELETE * FROM Invoice_Lines") +
                                            ofListedInvoices(QStringLiteral("Inv_Line_inv_id")));
                                return DB_Delete_Tmp_Invoices(Count);
                            });
}

} // namespace

bool DB_Delete_Paid_Invoices(std::int32_t& Count) {
    return deleteListedWithReceipts(
        QStringLiteral("INSERT INTO Tmp_Invoices(tmp_Invoice_id) SELECT Invoice_id ") +
            QStringLiteral("  FROM Qry_Select_Paid_Invoices; "),
        Count);
}

// The left join also yields a row for a family in the balance query that has no invoice, and its
// id is then null. Such rows count as listed in deleteListedWithReceipts, but
// DB_Delete_Tmp_Invoices skips them, so they do not add to Count.
bool DB_Delete_Settled_Family_Invoices(std::int32_t& Count) {
    return deleteListedWithReceipts(
        QStringLiteral("INSERT INTO tmp_Invoices(tmp_Invoice_id) ") +
            QStringLiteral("SELECT Invoices.Invoice_id FROM ") +
            QStringLiteral(" Qry_Select_Invoices_Balance_Zero LEFT JOIN Invoices ") +
            QStringLiteral(" ON Invoices.Invoice_Family_id = ") +
            QStringLiteral("    Qry_Select_Invoices_Balance_Zero.Family_id; "),
        Count);
}

// Deletes the invoices listed in Tmp_Invoices. The ids are first copied into the text of the
// statement, because the list refers to the invoices and has to be emptied before they can go.
// Their receipts and lines must already be gone. No transaction is begun here; the bulk deletions
// in this file call it inside their own. Errors are reported here, with the statement.
bool DB_Delete_Tmp_Invoices(std::int32_t& Count) {
    QString built = QStringLiteral("DELETE * FROM Invoices ") +
                    QStringLiteral(" WHERE Invoices.Invoice_id IN (");
    try {
        std::unique_ptr<db::Recordset> rs = database().openRecordset(
            QStringLiteral("SELECT * FROM Tmp_Invoices;"), db::RecordsetType::Snapshot);
        if (rs->eof()) {
            Count = 0;
            rs->close();
            return true;
        }
        int listed = 0;
        while (!rs->eof()) {
            const db::Value id = rs->field(0);
            // A row without an id names no invoice; it would only break the
            // statement.
            if (!id.isNull()) {
                built += num(id.toLong()) + QStringLiteral(", ");
                ++listed;
            }
            rs->moveNext();
        }
        // Takes off the last comma and space: ids 12 and 15 give "12, 15, ", which ends up as "IN
        // (12, 15);".
        built.chop(2);
        built += QStringLiteral(");");
        rs->close();
        // Emptied only after the recordset reading it is closed, and before the invoices are
        // deleted.
        database().execute(QStringLiteral("DELETE * FROM Tmp_Invoices;"), Options160);
        // Every row had a null id, so the statement has no ids and must not be run. The work table
        // has been emptied all the same.
        if (listed == 0) {
            Count = 0;
            return true;
        }
        Count = std::int32_t(database().execute(built, Options160));
        return true;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral("Unexpected error deleting Invoices"),
                    QStringLiteral("SQl = ") + built);
        return false;
    }
}

// The tables are emptied one after the other without a transaction of its own. The first failure
// ends the loop and gives false, with the tables before it already emptied unless the caller holds
// a transaction and rolls it back.
bool DB_Clear_Tmp_Tables() {
    try {
        for (const char* table : {"Tmp_Courses", "Tmp_Pupils", "Tmp_Terms", "Tmp_Activities",
                                  "Tmp_Invoices", "Tmp_CourseCosts"}) {
            database().execute(QStringLiteral("DELETE * FROM ") + QString::fromLatin1(table) +
                                   QStringLiteral(";"),
                               Options160);
        }
        return true;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral("Unexpected error clearing the temporary tables"));
        return false;
    }
}

// Refills Tmp_Pupils from the list of changed pupils, replacing any selection it held before. The
// list itself is only read and stays as it is.
bool DB_Setup_Changed_Pupils() {
    QString sql;
    try {
        sql = QStringLiteral("DELETE * FROM Tmp_Pupils;");
        database().execute(sql, Options160);
        // The list counts from 1 and upper() is its last valid index, so the limit is included;
        // with an upper of 0 the loop does not run and the table is left empty.
        for (int i = 1; i <= Glob_Changed_Pupils.upper(); ++i) {
            const qint32 id = Glob_Changed_Pupils(i);
            // Zero and negative entries name no pupil and are passed over.
            if (id <= 0) {
                continue;
            }
            // The family is read from Pupils at this moment and not taken from the list. A pupil
            // who has been deleted since then matches no row, so nothing is inserted and no error
            // arises.
            sql = QStringLiteral("INSERT INTO Tmp_Pupils(tmp_Pupil_id, tmp_Family_id ) ") +
                  QStringLiteral("SELECT Pupil_id, ") + QStringLiteral("Pupil_Family_id ") +
                  QStringLiteral("FROM Pupils WHERE pupil_id = ") + num(id) + QStringLiteral(";");
            database().execute(sql, Options160);
        }
        return true;
    } catch (const std::exception& e) {
        reportError(e, QStringLiteral("Unexpected error selecting a pupil"),
                    QStringLiteral("DB_Setup_Changed_Pupils - ") + sql);
        return false;
    }
}
