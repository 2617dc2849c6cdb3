#include "invoicing/autoinvoicing.h"

#include "reports/reportcriteria.h"

#include "datastore/Global_DB_Rules.h"
#include "datastore/Global_Run_SQL.h"
#include "datastore/datastoresupport.h"
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/ending.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/screen.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <functional>
#include <memory>
#include <optional>

namespace autoinvoicing {

namespace {

const QString CrLf = QStringLiteral("\r\n");

using datastore::support::database;
using datastore::support::Options160;
using datastore::support::workspace;
using reportcriteria::List;

const QString Tag = QStringLiteral("fInvAuto");

// Runs each statement in turn with failure on error; on a failure reports
// it under the procedure's name with the statement, and gives Fill_Failed
// (the statements run before it stay done).
class Fill {
public:
    Fill(QString message, QString proc) : message_(std::move(message)), proc_(std::move(proc)) {}

    void run(const QString& sql) {
        statement_ = sql;
        database().execute(sql, Options160);
    }
    const QString& statement() const { return statement_; }

    quint8 failed(const std::exception& e) const {
        reportException(e, Err_Runtime, message_, 16, Tag,
                        proc_ + QStringLiteral(" - ") + statement_);
        return Fill_Failed;
    }

private:
    QString message_;
    QString proc_;
    QString statement_;
};

// The first column of the first row of a select, as text; empty when there
// is no row or the value is Null.
QString firstText(const QString& sql) {
    std::unique_ptr<db::Recordset> rs = database().openRecordset(sql, db::RecordsetType::Snapshot);
    QString text;
    if (!rs->eof() && !rs->field(0).isNull())
        text = rs->field(0).toString();
    rs->close();
    return text;
}

// The chosen ids of a list, each once, in the order chosen.
QList<qint32> distinctIds(List list) {
    QList<qint32> out;
    for (qint32 id : reportcriteria::chosenIds(list))
        if (!out.contains(id))
            out << id;
    return out;
}

QString dateList(const QList<QDate>& dates) {
    QStringList parts;
    for (const QDate& date : dates) {
        const QString literal = reportcriteria::sqlDate(date);
        if (!parts.contains(literal))
            parts << literal;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

quint8 Setup_Terms(QString& TermName) {
    TermName.clear();
    Fill fill(QStringLiteral("Unexpected error selecting a term"), QStringLiteral("Setup_Terms"));
    try {
        fill.run(QStringLiteral("DELETE * FROM Tmp_Terms;"));
        if (reportcriteria::holdsChoice(List::Terms)) {
            for (qint32 id : distinctIds(List::Terms))
                fill.run(
                    QStringLiteral("INSERT INTO Tmp_Terms (Tmp_Term_id) VALUES (%1);").arg(id));
        } else {
            fill.run(QStringLiteral("INSERT INTO Tmp_Terms (Tmp_Term_id) SELECT Term_id FROM "
                                    "Term_Dates;"));
        }
        // One term chosen: two slots.
        if (Glob_Sel_Terms.upper() == 2 && Glob_Sel_Terms(1) > 0) {
            const QString name =
                firstText(QStringLiteral("SELECT Term_Name FROM Term_Dates WHERE Term_id = %1;")
                              .arg(Glob_Sel_Terms(1)));
            if (!name.isEmpty())
                TermName = QStringLiteral("- ") + name;
        }
        return Fill_Done;
    } catch (const std::exception& e) {
        return fill.failed(e);
    }
}

quint8 Setup_courses() {
    Fill fill(QStringLiteral("Unexpected error selecting a course"),
              QStringLiteral("Setup_courses"));
    try {
        fill.run(QStringLiteral("DELETE * FROM Tmp_Courses;"));
        if (reportcriteria::holdsChoice(List::Courses)) {
            for (qint32 id : distinctIds(List::Courses))
                fill.run(
                    QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) VALUES (%1);").arg(id));
        } else {
            fill.run(QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) SELECT Course_id FROM "
                                    "Courses;"));
        }
        return Fill_Done;
    } catch (const std::exception& e) {
        return fill.failed(e);
    }
}

quint8 Setup_exams(QString& DateTitle) {
    DateTitle.clear();
    Fill fill(QStringLiteral("Unexpected error selecting a exam"), QStringLiteral("Setup_exams"));
    try {
        fill.run(QStringLiteral("DELETE * FROM Tmp_Activities;"));
        const bool exams = reportcriteria::holdsChoice(List::Exams);
        const bool dates = reportcriteria::holdsChoice(Glob_Sel_Activity_Dates);
        const QList<qint32> examIds = distinctIds(List::Exams);
        const QList<QDate> chosenDates = reportcriteria::chosenDates();
        const QString registered = QStringLiteral(
            "INSERT INTO Tmp_Activities (Tmp_Activity_id, Tmp_Date) SELECT DISTINCT "
            "Results_Exam_id, Results_Date FROM Exam_Results WHERE Results_Date IN (%1)");
        if (dates) {
            // The pairs of activity and date the registers hold on the chosen
            // dates (of the chosen activities).
            if (!chosenDates.isEmpty()) {
                QString sql = registered.arg(dateList(chosenDates));
                if (exams)
                    sql += QStringLiteral(" AND Results_Exam_id IN (%1)")
                               .arg(reportcriteria::idText(examIds.isEmpty() ? QList<qint32>{0}
                                                                             : examIds));
                fill.run(sql + QStringLiteral(";"));
            }
        } else if (exams) {
            for (qint32 id : examIds)
                fill.run(QStringLiteral("INSERT INTO Tmp_Activities (Tmp_Activity_id) VALUES (%1);")
                             .arg(id));
        } else {
            fill.run(QStringLiteral("INSERT INTO Tmp_Activities (Tmp_Activity_id) SELECT Exam_id "
                                    "FROM Exams;"));
        }
        const QString title = firstText(
            QStringLiteral("SELECT DISTINCT T.ActT_Title FROM Activity_Titles T, Tmp_Activities A "
                           "WHERE T.ActT_Date = A.Tmp_Date AND T.ActT_Title IS NOT NULL ORDER BY "
                           "T.ActT_Title;"));
        if (!title.isEmpty())
            DateTitle = QStringLiteral("- ") + title;
        return Fill_Done;
    } catch (const std::exception& e) {
        return fill.failed(e);
    }
}

quint8 Setup_Selected_Pupils() {
    Fill fill(QStringLiteral("Unexpected error selecting a pupil"),
              QStringLiteral("Setup_Selected_Pupils"));
    try {
        fill.run(QStringLiteral("DELETE * FROM Tmp_Pupils;"));
        const QString insert =
            QStringLiteral("INSERT INTO Tmp_Pupils (Tmp_Pupil_id, Tmp_Family_id) SELECT Pupil_id, "
                           "Pupil_Family_id FROM Pupils");
        if (reportcriteria::holdsChoice(List::Pupils)) {
            // A pupil deleted since it was chosen adds nothing.
            for (qint32 id : distinctIds(List::Pupils))
                fill.run(insert + QStringLiteral(" WHERE Pupil_id = %1;").arg(id));
        } else {
            fill.run(insert + QStringLiteral(";"));
        }
        return Fill_Done;
    } catch (const std::exception& e) {
        return fill.failed(e);
    }
}

namespace {

// The fills in their order; each reports its own failure, after which
// AfterFailure is called.
Selection fillEachTable(bool ChangedPupils, const std::function<void()>& AfterFailure) {
    Selection s;
    if (!DB_Clear_Tmp_Tables())
        AfterFailure();
    const auto done = [&AfterFailure](quint8 status) {
        if (status != Fill_Done)
            AfterFailure();
        return status;
    };
    s.status[0] = done(Setup_Terms(s.termName));
    s.status[1] = done(Setup_courses());
    s.status[2] = done(Setup_exams(s.dateTitle));
    if (ChangedPupils)
        s.status[3] = done(DB_Setup_Changed_Pupils() ? Fill_Done : Fill_Failed);
    else
        s.status[3] = done(Setup_Selected_Pupils());
    // The activity dates have no fill of their own: they are the activities'.
    s.status[4] = s.status[2];
    return s;
}

// The work tables the activity run's statements start from. Without
// figures the planner takes any index for a handful of rows a key, and
// reads the day's results (every pupil's, on a show day) once for each of
// the day's invoices; with them it reads each family's rows once.
const QStringList PlannedWorkTables = {QStringLiteral("Tmp_Activities"),
                                       QStringLiteral("Tmp_Pupils")};

Selection fillAndCommit(bool ChangedPupils) {
    // Every statement run on its own waits for the disk as it commits; the
    // dozen or so of a refill are committed together.
    std::optional<db::Transaction> trans;
    try {
        trans.emplace(workspace());
    } catch (const std::exception&) {
        return fillEachTable(ChangedPupils, [] {});
    }
    // After a failure (reported by the fill) what was done before it is
    // committed and the rest runs statement by statement, as a refill
    // without the transaction would: a failure the engine answers by giving
    // the whole transaction up is then not met again by every fill after it.
    const auto goOnAlone = [&trans] {
        if (!trans)
            return;
        try {
            trans->commit();
        } catch (const std::exception&) {
            // The engine gave the transaction up: the reset rolls it back.
        }
        trans.reset();
    };
    const Selection s = fillEachTable(ChangedPupils, goOnAlone);
    if (!trans)
        return s;
    try {
        trans->commit();
        return s;
    } catch (const std::exception&) {
        // Nothing has failed before the commit, so nothing has been
        // reported: the refill is undone and done again statement by
        // statement, each failure reported as it comes.
    }
    trans.reset();
    return fillEachTable(ChangedPupils, [] {});
}

} // namespace

Selection fillWorkTables(bool ChangedPupils) {
    const Selection s = fillAndCommit(ChangedPupils);
    // Renewed with every fill, so that they are the rows' own. Best effort:
    // a run planned without them makes the same invoices, only slower.
    try {
        database().updateStatistics(PlannedWorkTables);
    } catch (const std::exception&) {
    }
    return s;
}

bool termInvoicesInTheWay(qint32& Term, qint32& Count) {
    Term = 0;
    Count = 0;
    QString sql;
    try {
        // The families a run could invoice: those of the chosen pupils on a
        // chosen course that is taught. Their invoices of the term, made by
        // a run or by hand, would be invoiced again.
        //
        // Asked invoice by invoice from the term's own index: the term has
        // few invoices or none (it is about to be invoiced), and each one is
        // looked up along the work table's family index and the register's
        // pupil index. Asked as "family IN (the families)", the planner
        // prefers the family-and-term index and first makes the whole set
        // of families of every chosen pupil's registrations, which takes
        // longer the larger the school even when the term has no invoice.
        for (qint32 term : distinctIds(List::Terms)) {
            sql = QStringLiteral(
                      "SELECT Count(*) AS Num FROM Invoices I WHERE I.Invoice_Term_Id = %1 "
                      "AND EXISTS (SELECT TP.Tmp_Family_id FROM Tmp_Pupils TP, "
                      "Register_Courses R, Tmp_Courses TC, Courses C WHERE "
                      "TP.Tmp_Family_id = I.Invoice_Family_Id AND R.Pupil_id = TP.Tmp_Pupil_id "
                      "AND TC.Tmp_Course_id = R.Course_id AND C.Course_id = R.Course_id AND "
                      "C.Course_Suppressed = False AND C.Course_Cancelled = False);")
                      .arg(term);
            std::unique_ptr<db::Recordset> rs =
                database().openRecordset(sql, db::RecordsetType::Snapshot);
            const qint32 n = rs->eof() || rs->field(0).isNull() ? 0 : rs->field(0).toLong();
            rs->close();
            if (n > 0) {
                Term = term;
                Count = n;
                return true;
            }
        }
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error Counting Term Invoices"),
                        16, Tag, QStringLiteral("termInvoicesInTheWay - ") + sql);
        return false;
    }
}

bool termRunMayGoAhead() {
    qint32 term = 0, count = 0;
    if (!termInvoicesInTheWay(term, count))
        return false;
    if (count == 0)
        return true;
    ui::messageBox(QStringLiteral("There are already ") + QString::number(count) +
                       QStringLiteral(" invoices for this term. ") + CrLf +
                       QStringLiteral("Please choose another term using Criteria."),
                   ui::MbOkOnly);
    return false;
}

bool activityRunMayGoAhead() {
    const std::int32_t n = DB_Activity_Invoice_Count();
    if (n <= 0)
        return true;
    return ui::messageBox(QStringLiteral("There are already ") + QString::number(n) +
                              QStringLiteral(" invoices for these dates. ") + CrLf +
                              QStringLiteral("They MAY be for the same activities.") + CrLf +
                              QStringLiteral("Do you wish to continue?"),
                          ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) == ui::AnswerYes;
}

bool uncostedCourses(QStringList& Titles) {
    Titles.clear();
    try {
        const QString sql = QStringLiteral(
            "SELECT DISTINCT C.Course_Title FROM Courses C, Tmp_Courses TC, Tmp_Terms T "
            "WHERE C.Course_id = TC.Tmp_Course_id AND C.Course_Suppressed = False "
            "AND C.Course_Cancelled = False "
            "AND EXISTS (SELECT R.Pupil_id FROM Register_Courses R, Tmp_Pupils TP "
            "WHERE R.Course_id = C.Course_id AND TP.Tmp_Pupil_id = R.Pupil_id) "
            "AND NOT EXISTS (SELECT CC.Tmp_Course_id FROM Tmp_CourseCosts CC "
            "WHERE CC.Tmp_Course_id = C.Course_id AND CC.Tmp_Term_id = T.Tmp_Term_id "
            "AND CC.Tmp_Cost <> 0) ORDER BY C.Course_Title;");
        std::unique_ptr<db::Recordset> rs =
            database().openRecordset(sql, db::RecordsetType::ForwardOnly);
        for (; !rs->eof(); rs->moveNext())
            Titles << rs->field(0).toString();
        rs->close();
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error Checking course costs"),
                        16, Tag, QStringLiteral("Check_Course_Costs"));
        return false;
    }
}

bool courseCostsAccepted() {
    QStringList titles;
    if (!uncostedCourses(titles))
        return false;
    if (titles.isEmpty())
        return true;
    QString list;
    for (const QString& title : titles)
        list += title + QStringLiteral(", ");
    const int answer =
        ui::messageBox(QStringLiteral("There are no costs set up for ") + list + CrLf +
                           QStringLiteral("Do you want to cancel the invoice run?"),
                       ui::MbYesNo | ui::MbQuestion, ui::AnswerYes);
    return answer != ui::AnswerYes;
}

namespace {

// Names the script to the screen and tests that its file can be opened; a
// missing file is left to the script runner, which says so itself.
bool scriptUsable(const RunScreen& Screen, const QString& Path, RunResult& Result) {
    Result.script = Path;
    if (Screen.scriptChosen)
        Screen.scriptChosen(Path);
    QString error;
    if (Glob_File_Exists(Path, error) != 2)
        return true;
    ui::messageBox(QStringLiteral("The script file could not be opened ") + error + CrLf +
                       Screen.chooseAnother,
                   ui::MbOkOnly);
    Result.end = RunEnd::Refused;
    return false;
}

bool runScript(const QString& Path, RunResult& Result) {
    ui::BusyPointer pointer;
    // A text of its own for each script: one script's success must not
    // stand for the next.
    Result.outcome.clear();
    const bool done = Run_SQL_Script(Path, Result.outcome);
    Result.end = done ? RunEnd::Done : RunEnd::Failed;
    return done;
}

bool chosen(bool held, const char* what) {
    if (held)
        return true;
    ui::messageBox(QStringLiteral("There must be one specified ") + QLatin1String(what) +
                       QStringLiteral(". ") + CrLf +
                       QStringLiteral("Please choose one by pressing 'Criteria'."),
                   ui::MbOkOnly);
    return false;
}

} // namespace

bool termChosen() {
    return chosen(reportcriteria::holdsChoice(List::Terms), "term");
}

bool activityDateChosen() {
    return chosen(reportcriteria::holdsChoice(Glob_Sel_Activity_Dates), "activity date");
}

RunResult termRun(const RunScreen& Screen) {
    RunResult r;
    if (!termChosen())
        return r;
    // A family the run could invoice that has an invoice for a chosen term
    // already would be invoiced twice: the run stops before anything runs,
    // whoever the chosen pupils are.
    if (!termRunMayGoAhead()) {
        r.end = RunEnd::Abandoned;
        return r;
    }
    if (!scriptUsable(Screen, Glob_Settings.CrCosts_File, r) || !runScript(r.script, r))
        return r;
    // Asked to end while the course-cost script ran or its question was up:
    // the term script is not started, so no invoice is made.
    if (!courseCostsAccepted() || ui::endingRequested()) {
        r.end = RunEnd::Abandoned;
        return r;
    }
    if (scriptUsable(Screen, Glob_Settings.CrTermInv_File, r))
        runScript(r.script, r);
    return r;
}

RunResult activityRun(const RunScreen& Screen) {
    RunResult r;
    if (!activityDateChosen() || !activityRunMayGoAhead() || ui::endingRequested())
        return r;
    if (scriptUsable(Screen, Glob_Settings.CrActInv_File, r))
        runScript(r.script, r);
    return r;
}

} // namespace autoinvoicing
