// Prints what invoicing an activity date costs on the sample school (by
// default 2,000 families, 3,000 pupils) generated at 1, 4 and 16 times its
// size, for a date the whole school is entered for: a show every pupil
// dances in, and an exam every other pupil takes on the same day, both with
// expenses, so that each of the script's statements has a line to make for
// every pupil.
//
// The activity run is timed as the automated-invoicing screen makes it: the
// work tables filled from the selection (the date, every pupil), then the
// activity-invoicing script as it ships (invoicing/scripts/InActDts.sql)
// through the script runner. Set against it: hand-written SQLite doing the
// same work on a copy of the same file (a plain connection with the
// engine's extension loaded, so that the same collation and rules apply),
// its statements in the order that reads each pupil's rows once.
// The invoices and lines of both are compared (exit code 1 when they
// differ), and the figures expected are worked out from the school itself.
//
// The last lines give the run at each size, its growth from 4 to 16 times
// (linear is 4; the goal at most 4.5) and its ratio to hand-written SQLite
// at 16 times (the goal at most 1.2), each with whether it is met.
//
// Usage: invoicing_activity_invoicing_bench [runs] [script]
// (defaults: 3 runs, the default script of invoicing/scripts);
// BENCH_SCALES="1 4" measures other sizes; BENCH_KEEP=1 keeps the files made.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_Run_SQL.h"
#include "datastore/Sample_School.h"
#include "datastore/testing/Fixture_School.h"
#include "datastore/testing/Query_Runner.h"

#include "invoicing/autoinvoicing.h"
#include "invoicing/bench/invoicing_runs.h"
#include "invoicing/bench/raw_school.h"
#include "platform/db/transaction.h"

#include "platform/ui/testing/responder.h"
#include "services/Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace datastore::sample;
using namespace datastore::testing;
using namespace invoicingbench;

namespace {

// The day of the show, and the two activities of the sample school danced
// on it: the sixth is a show with expenses and no price, the third an exam
// with a price and expenses.
const QDate ShowDay(2025, 6, 21);
const int Show = 6;
const int Exam = 3;
const double ShowCostPerPupil = 1.5;

long long count(db::Database& database, const QString& sql) {
    return static_cast<long long>(number(database, sql));
}

db::Currency money(db::Database& database, const QString& sql) {
    const QueryResult r = selectSql(database, sql);
    if (r.rows.empty() || r.rows.front().empty() || r.rows.front().front().isNull())
        return db::Currency{};
    return r.rows.front().front().toCurrency();
}

QString day(const QDate& d) {
    return d.toString(QStringLiteral("#MM/dd/yyyy#"));
}

// Every pupil entered for the show, every other pupil for the exam too; the
// date has its title.
void enterTheSchool(db::Database& database) {
    db::Transaction trans(database.workspace());
    database.execute(
        QStringLiteral("UPDATE Standard_Values SET Show_Cost_per_Pupil = %1").arg(ShowCostPerPupil),
        db::dbFailOnError);
    database.execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                                    "(%1, 'Summer Show')")
                         .arg(day(ShowDay)),
                     db::dbFailOnError);
    database.execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                                    "Results_Date) SELECT Pupil_id, %1, %2 FROM Pupils")
                         .arg(Show)
                         .arg(day(ShowDay)),
                     db::dbFailOnError);
    database.execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                                    "Results_Date) SELECT Pupil_id, %1, %2 FROM Pupils WHERE "
                                    "Pupil_id Mod 2 = 0")
                         .arg(Exam)
                         .arg(day(ShowDay)),
                     db::dbFailOnError);
    trans.commit();
}

// The school's copy on a plain SQLite connection, with the best hand-written
// SQL for the same work.
class Raw : public RawSchool {
public:
    using RawSchool::RawSchool;

    // The activity run: the invoices, their fee, expense and show-cost
    // lines, in one transaction. Each statement starts from the day's work
    // rows and reaches each pupil's rows by their keys.
    double activityRun() {
        QElapsedTimer t;
        t.start();
        exec("BEGIN");
        exec(
            "INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, Invoice_Activity_Date, "
            "Invoice_Reason, Invoice_Generated) "
            "SELECT DISTINCT TP.Tmp_Family_id, 46000, A.Tmp_Date, 'Invoice for ' || T.ActT_Title, "
            "2 "
            "FROM Tmp_Activities A CROSS JOIN Activity_Titles T CROSS JOIN Exam_Results R "
            "CROSS JOIN Tmp_Pupils TP "
            "WHERE T.ActT_Date = A.Tmp_Date AND R.Results_Date = A.Tmp_Date "
            "AND R.Results_Exam_id = A.Tmp_Activity_id AND TP.Tmp_Pupil_id = R.Results_Pupil_id "
            "AND NOT EXISTS (SELECT 1 FROM Invoices X WHERE X.Invoice_Family_Id = TP.Tmp_Family_id "
            "AND X.Invoice_Activity_Date = A.Tmp_Date "
            "AND X.Invoice_Reason = 'Invoice for ' || T.ActT_Title)");
        exec("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id, "
             "Inv_Line_Type, Description, Amount) "
             "SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 1, "
             "P.Pupil_FirstName || '''s ' || E.Exam_Title, "
             "CASE WHEN E.Exam_Price <> 0 THEN E.Exam_Price "
             "WHEN S.Deflt_Exam_Hourly_Rate <> 0 THEN S.Deflt_Exam_Hourly_Rate ELSE 0 END "
             "FROM Tmp_Activities A CROSS JOIN Exams E CROSS JOIN Exam_Results R "
             "CROSS JOIN Tmp_Pupils TP CROSS JOIN Pupils P CROSS JOIN Invoices I "
             "CROSS JOIN Standard_Values S "
             "WHERE E.Exam_id = A.Tmp_Activity_id AND R.Results_Date = A.Tmp_Date "
             "AND R.Results_Exam_id = A.Tmp_Activity_id AND TP.Tmp_Pupil_id = R.Results_Pupil_id "
             "AND P.Pupil_id = TP.Tmp_Pupil_id AND I.Invoice_Family_Id = TP.Tmp_Family_id "
             "AND I.Invoice_Activity_Date = A.Tmp_Date AND I.Invoice_Generated = 2 "
             "AND S.stndrd_id = 1");
        exec("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id, "
             "Inv_Line_Type, Description, Amount) "
             "SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 2, "
             "P.Pupil_FirstName || '''s ' || E.Exam_Title || ' Expenses', E.Exam_Expenses "
             "FROM Tmp_Activities A CROSS JOIN Exams E CROSS JOIN Exam_Results R "
             "CROSS JOIN Tmp_Pupils TP CROSS JOIN Pupils P CROSS JOIN Invoices I "
             "WHERE E.Exam_id = A.Tmp_Activity_id AND E.Exam_Expenses <> 0 "
             "AND R.Results_Date = A.Tmp_Date "
             "AND R.Results_Exam_id = A.Tmp_Activity_id AND TP.Tmp_Pupil_id = R.Results_Pupil_id "
             "AND P.Pupil_id = TP.Tmp_Pupil_id AND I.Invoice_Family_Id = TP.Tmp_Family_id "
             "AND I.Invoice_Activity_Date = A.Tmp_Date AND I.Invoice_Generated = 2");
        exec("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, Description, Amount) "
             "SELECT I.Invoice_id, 6, 'Cost per Pupil Expenses', "
             "S.Show_Cost_per_Pupil * count(*) "
             "FROM Standard_Values S CROSS JOIN (SELECT DISTINCT R.Results_Date AS D, "
             "P.Pupil_Family_id AS F, P.Pupil_id FROM Exams X CROSS JOIN Exam_Results R "
             "CROSS JOIN Pupils P WHERE X.Exam_Type = 2 AND R.Results_Exam_id = X.Exam_id "
             "AND R.Results_Date IN (SELECT Tmp_Date FROM Tmp_Activities) "
             "AND P.Pupil_id = R.Results_Pupil_id) Q "
             "CROSS JOIN Invoices I "
             "WHERE S.stndrd_id = 1 AND S.Show_Cost_per_Pupil <> 0 "
             "AND I.Invoice_Family_Id = Q.F AND I.Invoice_Activity_Date = Q.D "
             "AND I.Invoice_Generated = 2 AND Q.D IN (SELECT A.Tmp_Date FROM Tmp_Activities A "
             "JOIN Exams X ON X.Exam_id = A.Tmp_Activity_id WHERE X.Exam_Type = 2) "
             "GROUP BY I.Invoice_id, S.Show_Cost_per_Pupil");
        exec("DELETE FROM Invoices WHERE Invoice_Generated = 2 AND Invoice_id NOT IN "
             "(SELECT Inv_Line_Inv_id FROM Invoice_Lines WHERE Inv_Line_Inv_id IS NOT NULL)");
        exec("UPDATE Invoices SET Invoice_Generated = 0 WHERE Invoice_Generated = 2");
        exec("COMMIT");
        return elapsedMs(t);
    }
};

struct Figures {
    double runMs = 0, scriptMs = 0, rawMs = 0;
};

// The invoices and lines of a database as one comparable text each.
QStringList invoicingRows(db::Database& database) {
    const QueryResult r = selectSql(
        database, QStringLiteral("SELECT I.Invoice_Family_Id, I.Invoice_Activity_Date, "
                                 "I.Invoice_Reason, I.Invoice_Generated, L.Inv_Line_Pupil_id, "
                                 "L.Inv_Line_Exam_id, L.Inv_Line_Type, L.Description, L.Amount "
                                 "FROM Invoices I INNER JOIN Invoice_Lines L ON "
                                 "L.Inv_Line_Inv_id = I.Invoice_id"));
    QStringList rows;
    for (const auto& row : r.rows) {
        QStringList cells;
        for (const db::Value& v : row)
            cells << (v.isNull() ? QStringLiteral("~") : v.toString());
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

Figures measure(const QTemporaryDir& dir, int scale, int runs, const QString& script,
                const ui::Responder& boxes, int& status) {
    const SampleSchoolSize size = SampleSchoolSize::times(scale);
    const SampleSchool school = generateSampleSchool(size);
    const QString path = dir.filePath(QStringLiteral("activity%1.mdb").arg(scale));
    const QString rawPath = dir.filePath(QStringLiteral("rawactivity%1.mdb").arg(scale));
    {
        db::Workspace workspace;
        db::Database& database = createSchoolDatabase(workspace, path);
        loadSampleSchool(database, school);
        enterTheSchool(database);
        workspace.close();
    }
    DB_Create_Workspace();
    if (DB_Workspace == nullptr || !DB_Open_File(path))
        throw std::runtime_error("cannot open the sample school");
    db::Database& database = *DB_Database;

    // What the run must make: an invoice for each family; a fee line for
    // each entry (the show at the default activity rate, the exam at its
    // price), an expenses line for each, a show-cost line for each family.
    const long long pupils = static_cast<long long>(school.pupils.size());
    const long long examEntries = pupils / 2;
    const long long families = static_cast<long long>(school.families.size());
    const long long expectedLines = 2 * (pupils + examEntries) + families;
    std::printf("\n%d times the sample school: %zu families, %lld pupils; invoicing %s, "
                "%lld entries for the show and %lld for the exam\n",
                scale, school.families.size(), pupils,
                ShowDay.toString(Qt::ISODate).toLocal8Bit().constData(), pupils, examEntries);

    Figures f;
    std::vector<double> run, scriptTimes, rawTimes;
    for (int k = 1; k <= runs; ++k) {
        database.execute(QStringLiteral("DELETE * FROM Invoice_Lines;"), db::dbFailOnError);
        database.execute(QStringLiteral("DELETE * FROM Invoices;"), db::dbFailOnError);
        const double fillMs = fillWorkTables([] { Glob_Sel_Activity_Dates.append(ShowDay); });
        const double scriptMs = runScript(script, boxes);
        std::printf("run %d: work tables %.1f ms, activity-invoicing script %.1f ms; the run "
                    "%.1f ms\n",
                    k, fillMs, scriptMs, fillMs + scriptMs);
        run.push_back(fillMs + scriptMs);
        scriptTimes.push_back(scriptMs);
    }
    const QStringList made = invoicingRows(database);
    const long long invoices = count(database, QStringLiteral("SELECT count(*) FROM Invoices"));
    const long long lines = count(database, QStringLiteral("SELECT count(*) FROM Invoice_Lines"));
    const db::Currency total =
        money(database, QStringLiteral("SELECT Sum(Amount) FROM Invoice_Lines"));
    bool same = invoices == families && lines == expectedLines;
    std::printf("made: %lld invoices, %lld lines, total %s (%lld invoices, %lld lines "
                "expected): %s\n",
                invoices, lines, total.toString().toLocal8Bit().constData(), families,
                expectedLines, same ? "OK" : "FAILED");
    // The copy for hand-written SQLite: the same school with the work tables
    // as the run left them, and no invoice yet.
    database.execute(QStringLiteral("DELETE * FROM Invoice_Lines;"), db::dbFailOnError);
    database.execute(QStringLiteral("DELETE * FROM Invoices;"), db::dbFailOnError);
    DB_Close_Workspace();
    QFile::remove(rawPath);
    if (!QFile::copy(path, rawPath))
        throw std::runtime_error("cannot copy the sample school");

    {
        Raw raw(rawPath);
        for (int k = 1; k <= runs; ++k) {
            raw.exec("BEGIN; DELETE FROM Invoice_Lines; DELETE FROM Invoices; COMMIT");
            rawTimes.push_back(raw.activityRun());
        }
    }
    DB_Create_Workspace();
    if (DB_Workspace == nullptr || !DB_Open_File(rawPath))
        throw std::runtime_error("cannot open the raw copy");
    const QStringList rawMade = invoicingRows(*DB_Database);
    DB_Close_Workspace();
    const bool rawSame = rawMade == made;
    std::printf("hand-written SQLite makes the same invoices and lines: %s\n",
                rawSame ? "yes" : "NO");
    if (!rawSame && !rawMade.isEmpty() && !made.isEmpty())
        std::printf("  first run row %s\n  first SQLite row %s\n",
                    made.front().toLocal8Bit().constData(),
                    rawMade.front().toLocal8Bit().constData());
    same = same && rawSame;

    f.runMs = median(run);
    f.scriptMs = median(scriptTimes);
    f.rawMs = median(rawTimes);
    std::printf("median: activity run %.1f ms (its script %.1f ms), hand-written SQLite %.1f ms, "
                "ratio %.2f\n",
                f.runMs, f.scriptMs, f.rawMs, f.runMs / f.rawMs);
    if (!same)
        status = 1;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 3;
    const QString script =
        args.size() > 2 ? args.at(2)
                        : QStringLiteral(BREVALTO_SAMPLE_SCRIPTS) + QStringLiteral("/InActDts.sql");
    QList<int> scales = {1, 4, 16};
    if (qEnvironmentVariableIsSet("BENCH_SCALES")) {
        scales.clear();
        for (const QString& s :
             qEnvironmentVariable("BENCH_SCALES").split(u' ', Qt::SkipEmptyParts))
            scales << std::max(1, s.toInt());
        if (scales.isEmpty())
            scales << 1;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // BENCH_KEEP=1 keeps the schools made, to look at their plans.
    if (qEnvironmentVariableIsSet("BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("the schools are kept in %s\n", dir.path().toLocal8Bit().constData());
    }
    ui::Responder boxes;
    ui::installResponder(&boxes);
    Glob_Log_File = dir.filePath(QStringLiteral("brevalto.log"));

    int status = 0;
    try {
        std::printf("script: %s\n", script.toLocal8Bit().constData());
        std::vector<Figures> figures;
        for (int scale : scales)
            figures.push_back(measure(dir, scale, runs, script, boxes, status));
        std::printf("\nactivity run:");
        for (qsizetype i = 0; i < scales.size(); ++i) {
            const Figures& f = figures[static_cast<std::size_t>(i)];
            std::printf(" %.1f ms at %d times (SQLite %.1f ms)%s", f.runMs, scales[i], f.rawMs,
                        i + 1 < scales.size() ? "," : "\n");
        }
        if (scales.size() >= 2) {
            const Figures& before = figures[figures.size() - 2];
            const Figures& last = figures.back();
            const int from = scales.at(scales.size() - 2), to = scales.back();
            const double growth = last.runMs / before.runMs;
            const double goal = 4.5 * (to / from) / 4.0;
            std::printf("growth from %d to %d times: %.2f (linear is %d, goal at most %.1f): %s\n",
                        from, to, growth, to / from, goal, growth <= goal ? "met" : "NOT MET");
        }
        const Figures& last = figures.back();
        const double ratio = last.runMs / last.rawMs;
        std::printf("the run over hand-written SQLite at %d times: %.2f (goal at most 1.2): %s\n",
                    scales.back(), ratio, ratio <= 1.2 ? "met" : "NOT MET");
    } catch (const db::EngineError& e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.number(),
                     e.description().toLocal8Bit().constData());
        status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    DB_Close_Workspace();
    ui::installResponder(nullptr);
    return status;
}
