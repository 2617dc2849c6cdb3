// Prints what a term's invoicing costs on the sample school (by default
// 2,000 families, 3,000 pupils, 15,000 register rows) generated at 1, 4 and
// 16 times its size.
//
// The term run is timed as the automated-invoicing screen makes it, through
// the screen's own procedures (invoicing/autoinvoicing.h): the work tables
// filled from the selection lists for one term, every course and every
// pupil; the guard against invoicing a family twice; the course-cost script
// through the script runner; the cost check; the term-invoicing script
// through the script runner. The scripts are the school's defaults as they
// ship (invoicing/scripts). Then the check of the courses invoiced
// (Qry_Check_Courses_Invoiced read whole).
//
// Each is timed as the median of its runs and set against:
//  - the same statements run bare: the commands of the two scripts executed
//    straight on the engine (stored queries by name, statements as they
//    stand), each script in one transaction, on work tables already filled;
//    the run's time over this is the cost of the screen's work and of the
//    script runner;
//  - hand-written SQLite doing the same work on a copy of the same file (a
//    plain connection with the engine's extension loaded, so that the same
//    collation and rules apply).
// Checks the invoices' total against the course costs of the registrations
// worked out here from the generated school itself, and the bare
// statements' and SQLite's invoices against the run's (exit code 1 when
// they differ).
//
// The last lines give the term run's time at the default size and at 16
// times, their ratio (linear growth is 16), the run's ratio to the same
// statements run bare at each size, and, for the term run and the check,
// the raw ratio (the engine's time over SQLite's, at the largest size).
//
// Usage: invoicing_term_invoicing_bench [runs] [course-cost script] [term script]
// (defaults: 3 runs, the default scripts of invoicing/scripts);
// BENCH_SCALES="1 4" measures other sizes.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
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
#include <QStringDecoder>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace datastore::sample;
using namespace datastore::testing;
using namespace invoicingbench;

namespace {

// The term the run invoices (1-based, as the engine numbers the terms).
const int Term = 1;
// How many times each run reads the check of the courses invoiced.
const int CheckReads = 5;

long long count(db::Database& database, const QString& sql) {
    return static_cast<long long>(number(database, sql));
}

db::Currency money(db::Database& database, const QString& sql) {
    const QueryResult r = selectSql(database, sql);
    if (r.rows.empty() || r.rows.front().empty() || r.rows.front().front().isNull())
        return db::Currency{};
    return r.rows.front().front().toCurrency();
}

// What the run must make, worked out from the generated rows without any
// query: a line for each registration on a course that is neither
// suppressed nor cancelled and has lessons on its weekday in the term, at
// the course's fixed cost (a numeric type), else its lesson price times the
// lessons, else the default hourly rate for its length times the lessons;
// an invoice for each family with at least one such line.
struct Expected {
    long long invoices = 0, lines = 0;
    db::Currency total;
};

Expected expectedRun(const SampleSchool& school, double hourlyRate) {
    const SampleTerm& term = school.terms.at(Term - 1);
    std::vector<std::int64_t> cost(school.courses.size() + 1, -1); // units; -1: no cost
    for (std::size_t i = 0; i < school.courses.size(); ++i) {
        const SampleCourse& c = school.courses[i];
        if (c.suppressed || c.cancelled)
            continue;
        const auto lessons = std::find_if(term.lessons.begin(), term.lessons.end(),
                                          [&](const SampleLessons& l) { return l.day == c.day; });
        if (lessons == term.lessons.end())
            continue;
        bool fixed = false;
        const double type = c.type.toDouble(&fixed);
        double amount = 0;
        if (fixed)
            amount = type;
        else if (c.price > 0)
            amount = c.price * lessons->count;
        else
            amount = hourlyRate * c.minutes * lessons->count / 60;
        // A course whose cost comes to nothing gets no line.
        const std::int64_t units = db::Currency::fromDouble(amount).units;
        if (units != 0)
            cost[i + 1] = units;
    }
    Expected e;
    std::set<int> families;
    for (const auto& [pupil, course] : school.registers) {
        if (cost.at(course) < 0)
            continue;
        ++e.lines;
        e.total.units += cost.at(course);
        families.insert(school.pupils.at(pupil - 1).family);
    }
    e.invoices = static_cast<long long>(families.size());
    return e;
}

// The commands of a script file as the script runner reads them: comment,
// display, question and error-mode lines passed over, lines joined with a
// blank up to the ";" that ends a command.
QStringList scriptCommands(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    const QString text = QStringDecoder(QStringDecoder::Utf8)(file.readAll());
    QStringList commands;
    QString pending;
    for (const QString& raw : text.split(QStringLiteral("\r\n"))) {
        const QString line = raw.trimmed();
        const QString lower = line.toLower();
        if (line.isEmpty() || lower.startsWith(QStringLiteral("comment")) ||
            lower.startsWith(QStringLiteral("display")) ||
            lower.startsWith(QStringLiteral("question")) ||
            lower.startsWith(QStringLiteral("on error")))
            continue;
        const qsizetype semicolon = line.indexOf(u';');
        if (semicolon < 0) {
            pending += line + u' ';
            continue;
        }
        commands << (pending + line.left(semicolon)).trimmed();
        pending = line.mid(semicolon + 1);
    }
    return commands;
}

// The commands of one script run bare: in one transaction, stored queries
// executed by name, statements as they stand, each failing on error.
double runBare(db::Database& database, const QStringList& commands) {
    QElapsedTimer t;
    t.start();
    db::Workspace& workspace = database.workspace();
    {
        db::Transaction trans(workspace);
        for (const QString& command : commands) {
            if (command.startsWith(u'Q', Qt::CaseInsensitive))
                database.queryDef(command).execute(db::dbFailOnError);
            else
                database.execute(command, db::dbFailOnError);
        }
        trans.commit();
    }
    return elapsedMs(t);
}

// The school's copy on a plain SQLite connection, with the best hand-written
// SQL for the same work.
class Raw : public RawSchool {
public:
    using RawSchool::RawSchool;

    // The term run: the course costs, then the invoices and their lines, as
    // the two scripts make them, each part in one transaction.
    double termRun() {
        QElapsedTimer t;
        t.start();
        exec("BEGIN");
        exec("DELETE FROM Tmp_CourseCosts");
        exec("INSERT INTO Tmp_CourseCosts (Tmp_Course_id, Tmp_Term_id, Tmp_Cost) "
             "SELECT C.Course_id, N.Term_Id, round(CASE WHEN C.Course_LessonPrice > 0 "
             "THEN C.Course_LessonPrice * N.Num_Lessons "
             "ELSE V.Deflt_Course_Hourly_Rate * C.Lesson_Duration * N.Num_Lessons / 60.0 END, 4) "
             "FROM Courses C JOIN Number_Lessons N ON N.Day_Number = C.Day_of_Week "
             "JOIN Standard_Values V ON V.stndrd_id = 1 "
             "WHERE C.Course_Suppressed = 0 AND C.Course_Cancelled = 0 "
             "AND (C.Course_LessonPrice > 0 OR V.Deflt_Course_Hourly_Rate <> 0) "
             "AND N.Term_Id IN (SELECT Tmp_Term_id FROM Tmp_Terms) "
             "AND C.Course_id IN (SELECT Tmp_Course_id FROM Tmp_Courses)");
        exec("UPDATE Tmp_CourseCosts SET Tmp_Cost = (SELECT round(CAST(C.Course_Type AS REAL), "
             "4) FROM Courses C WHERE C.Course_id = Tmp_Course_id) WHERE Tmp_Course_id IN "
             "(SELECT Course_id FROM Courses WHERE Course_Type <> '' AND "
             "jet_isnumeric(Course_Type) AND Course_Suppressed = 0 AND Course_Cancelled = 0)");
        exec("COMMIT");
        exec("BEGIN");
        exec("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Term_Id, Invoice_Date, "
             "Invoice_Reason, Invoice_Generated) "
             "SELECT DISTINCT TP.Tmp_Family_id, T.Tmp_Term_id, 46000, "
             "'Invoice for ' || D.Term_Name, 2 "
             "FROM Tmp_Terms T JOIN Term_Dates D ON D.Term_Id = T.Tmp_Term_id, "
             "Register_Courses R JOIN Tmp_Pupils TP ON TP.Tmp_Pupil_id = R.Pupil_id");
        exec("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Course_id, "
             "Inv_Line_Type, Description, Amount) "
             "SELECT DISTINCT I.Invoice_id, R.Pupil_id, R.Course_id, 3, "
             "P.Pupil_FirstName || '''s ' || C.Course_Title, TCC.Tmp_Cost "
             // Family by family, each pupil's own registrations: the pages
             // read and the lines written stay together.
             "FROM Tmp_Pupils TP CROSS JOIN Pupils P CROSS JOIN Invoices I "
             "CROSS JOIN Register_Courses R CROSS JOIN Tmp_Courses TC "
             "CROSS JOIN Tmp_CourseCosts TCC CROSS JOIN Tmp_Terms D CROSS JOIN Courses C "
             "WHERE TCC.Tmp_Term_id = D.Tmp_Term_id AND C.Course_id = TCC.Tmp_Course_id "
             "AND TC.Tmp_Course_id = R.Course_id AND TCC.Tmp_Course_id = R.Course_id "
             "AND R.Course_id = C.Course_id AND P.Pupil_id = R.Pupil_id "
             "AND TP.Tmp_Pupil_id = P.Pupil_id AND TCC.Tmp_Cost <> 0 "
             "AND I.Invoice_Family_Id = TP.Tmp_Family_id AND +I.Invoice_Term_Id = D.Tmp_Term_id "
             "AND I.Invoice_Generated = 2");
        exec("DELETE FROM Invoices WHERE Invoice_Generated = 2 AND Invoice_id NOT IN "
             "(SELECT Inv_Line_Inv_id FROM Invoice_Lines WHERE Inv_Line_Inv_id IS NOT NULL)");
        exec("UPDATE Invoices SET Invoice_Generated = 0 WHERE Invoice_Generated = 2");
        exec("COMMIT");
        return elapsedMs(t);
    }

    // The check of the courses invoiced, every row read.
    double checkCourses(long long& rows) {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(handle(),
                           "SELECT R.Pupil_id, R.Course_id, L.Invoice_Line_id "
                           "FROM Register_Courses R JOIN Courses C ON C.Course_id = R.Course_id "
                           "LEFT JOIN Invoice_Lines L ON L.Inv_Line_Pupil_id = R.Pupil_id "
                           "AND L.Inv_Line_Course_id = R.Course_id "
                           "WHERE C.Course_Suppressed = 0 AND C.Course_Cancelled = 0",
                           -1, &s, nullptr);
        rows = 0;
        long long sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            sum += sqlite3_column_int(s, 0) + sqlite3_column_int(s, 1);
            if (sqlite3_column_type(s, 2) != SQLITE_NULL)
                sum += sqlite3_column_int(s, 2);
        }
        sqlite3_finalize(s);
        checksum_ += sum;
        return elapsedMs(t);
    }

    long long checksum() const { return checksum_; }

private:
    long long checksum_ = 0;
};

// The check of the courses invoiced, as a screen reads it: every row of
// the stored query's snapshot, each of its three fields read once.
double checkCourses(db::Database& database, long long& rows) {
    QElapsedTimer t;
    t.start();
    db::QueryDef query = database.queryDef(QStringLiteral("Qry_Check_Courses_Invoiced"));
    std::unique_ptr<db::Recordset> rs = query.openRecordset(db::RecordsetType::Snapshot);
    rows = 0;
    long long sum = 0;
    for (; !rs->eof(); rs->moveNext()) {
        ++rows;
        sum += rs->field(0).toLong() + rs->field(1).toLong();
        const db::Value line = rs->field(2);
        if (!line.isNull())
            sum += line.toLong();
    }
    const double ms = elapsedMs(t);
    if (sum < 0)
        std::printf("?");
    return ms;
}

struct Figures {
    // The whole term run as the screen makes it; its two scripts alone.
    double termMs = 0, scriptsMs = 0, checkMs = 0, bareMs = 0, rawTermMs = 0, rawCheckMs = 0;
};

// The invoices and lines of a database as one comparable text each.
QStringList invoicingRows(db::Database& database) {
    const QueryResult r = selectSql(
        database, QStringLiteral("SELECT I.Invoice_Family_Id, I.Invoice_Term_Id, "
                                 "I.Invoice_Reason, I.Invoice_Generated, L.Inv_Line_Pupil_id, "
                                 "L.Inv_Line_Course_id, L.Inv_Line_Type, L.Description, L.Amount "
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

// One size of the school: generated, loaded, invoiced `runs` times by the
// engine and by hand-written SQLite, then checked.
Figures measure(const QTemporaryDir& dir, int scale, int runs, const QString& costScript,
                const QString& termScript, const ui::Responder& boxes, int& status) {
    const SampleSchoolSize size = SampleSchoolSize::times(scale);
    const SampleSchool school = generateSampleSchool(size);
    const QString path = dir.filePath(QStringLiteral("sample%1.mdb").arg(scale));
    const QString rawPath = dir.filePath(QStringLiteral("raw%1.mdb").arg(scale));
    {
        db::Workspace workspace;
        db::Database& database = createSchoolDatabase(workspace, path);
        loadSampleSchool(database, school);
        workspace.close();
    }
    QFile::remove(rawPath);
    if (!QFile::copy(path, rawPath))
        throw std::runtime_error("cannot copy the sample school");

    DB_Create_Workspace();
    if (DB_Workspace == nullptr || !DB_Open_File(path))
        throw std::runtime_error("cannot open the sample school");
    db::Database& database = *DB_Database;

    const Expected expected = expectedRun(
        school, number(database, QStringLiteral("SELECT Deflt_Course_Hourly_Rate FROM "
                                                "Standard_Values WHERE stndrd_id = 1")));
    std::printf("\n%d times the sample school: %zu families, %zu pupils, %zu courses, %zu "
                "register rows; invoicing term %d of %zu, every course, every pupil\n",
                scale, school.families.size(), school.pupils.size(), school.courses.size(),
                school.registers.size(), Term, school.terms.size());

    Figures f;
    std::vector<double> term, scripts, check, bare, rawTerm, rawCheck;
    long long checkRows = 0;
    for (int run = 1; run <= runs; ++run) {
        // Each run starts from a school without invoices.
        database.execute(QStringLiteral("DELETE * FROM Invoice_Lines;"), db::dbFailOnError);
        database.execute(QStringLiteral("DELETE * FROM Invoices;"), db::dbFailOnError);

        // The screen's term run, step by step.
        const double fillMs = fillWorkTables([] { Glob_Sel_Terms.append(Term); });
        QElapsedTimer t;
        t.start();
        qint32 inTheWay = 0, existing = 0;
        if (!autoinvoicing::termInvoicesInTheWay(inTheWay, existing) || existing != 0)
            throw std::runtime_error("the guard found invoices on a school without any");
        const double guardMs = elapsedMs(t);
        const double costMs = runScript(costScript, boxes);
        const long long costs =
            count(database, QStringLiteral("SELECT count(*) FROM Tmp_CourseCosts"));
        t.restart();
        QStringList uncosted;
        if (!autoinvoicing::uncostedCourses(uncosted))
            throw std::runtime_error("the cost check failed");
        const double costCheckMs = elapsedMs(t);
        // A course without a cost would be asked about; the run goes on.
        const double termMs = runScript(termScript, boxes);
        // The check is read several times: one read of the default size
        // takes a few milliseconds, too short to time once.
        std::vector<double> reads;
        for (int k = 0; k < CheckReads; ++k)
            reads.push_back(checkCourses(database, checkRows));
        const double checkMs = median(reads);
        const double runMs = fillMs + guardMs + costMs + costCheckMs + termMs;
        std::printf("run %d: work tables %.1f ms, guard %.1f ms, course-cost script %.1f ms "
                    "(%lld costs), cost check %.1f ms (%lld courses without a cost), "
                    "term-invoicing script %.1f ms; the term run %.1f ms; "
                    "Qry_Check_Courses_Invoiced %.1f ms (%lld rows)\n",
                    run, fillMs, guardMs, costMs, costs, costCheckMs,
                    static_cast<long long>(uncosted.size()), termMs, runMs, checkMs, checkRows);
        term.push_back(runMs);
        scripts.push_back(costMs + termMs);
        check.push_back(checkMs);
    }
    const QStringList made = invoicingRows(database);

    // The same statements run bare, on the work tables the run used.
    const QStringList costCommands = scriptCommands(costScript);
    const QStringList termCommands = scriptCommands(termScript);
    bool bareSame = true;
    for (int run = 1; run <= runs; ++run) {
        database.execute(QStringLiteral("DELETE * FROM Invoice_Lines;"), db::dbFailOnError);
        database.execute(QStringLiteral("DELETE * FROM Invoices;"), db::dbFailOnError);
        const double ms = runBare(database, costCommands) + runBare(database, termCommands);
        std::printf("bare %d: the two scripts' %lld statements %.1f ms\n", run,
                    static_cast<long long>(costCommands.size() + termCommands.size()), ms);
        bare.push_back(ms);
        bareSame = bareSame && invoicingRows(database) == made;
    }
    std::printf("the same statements run bare make the same invoices and lines: %s\n",
                bareSame ? "yes" : "NO");

    const long long invoices = count(database, QStringLiteral("SELECT count(*) FROM Invoices"));
    const long long lines = count(database, QStringLiteral("SELECT count(*) FROM Invoice_Lines"));
    const db::Currency total =
        money(database, QStringLiteral("SELECT Sum(Amount) FROM Invoice_Lines"));
    // Every line at its course's cost in the term, and no invoice without
    // a line.
    const long long offCost =
        count(database, QStringLiteral("SELECT count(*) FROM Invoice_Lines L, Tmp_CourseCosts T "
                                       "WHERE L.Inv_Line_Course_id = T.Tmp_Course_id AND "
                                       "T.Tmp_Term_id = %1 AND L.Amount <> T.Tmp_Cost")
                            .arg(Term));
    const long long empty =
        count(database, QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_id NOT IN "
                                       "(SELECT Inv_Line_Inv_id FROM Invoice_Lines)"));
    std::printf("made: %lld invoices, %lld invoice lines, total %s\n", invoices, lines,
                total.toString().toLocal8Bit().constData());
    bool same = invoices == expected.invoices && lines == expected.lines &&
                total.units == expected.total.units && offCost == 0 && empty == 0 && bareSame;
    std::printf("check: invoice total %s = course costs of the registrations %s (%lld "
                "invoices, %lld lines expected; %lld lines off their cost, %lld empty "
                "invoices): %s\n",
                total.toString().toLocal8Bit().constData(),
                expected.total.toString().toLocal8Bit().constData(), expected.invoices,
                expected.lines, offCost, empty, same ? "OK" : "FAILED");
    DB_Close_Workspace();

    // The same work by hand on the copy, with the work tables filled as the
    // screen fills them.
    Raw raw(rawPath);
    raw.exec("BEGIN; DELETE FROM Tmp_Terms; DELETE FROM Tmp_Courses; DELETE FROM Tmp_Pupils;");
    raw.exec(QStringLiteral("INSERT INTO Tmp_Terms (Tmp_Term_id) VALUES (%1)")
                 .arg(Term)
                 .toUtf8()
                 .constData());
    raw.exec("INSERT INTO Tmp_Courses (Tmp_Course_id) SELECT Course_id FROM Courses; "
             "INSERT INTO Tmp_Pupils (Tmp_Pupil_id, Tmp_Family_id) SELECT Pupil_id, "
             "Pupil_Family_id FROM Pupils; COMMIT");
    long long rawRows = 0;
    for (int run = 1; run <= runs; ++run) {
        raw.exec("BEGIN; DELETE FROM Invoice_Lines; DELETE FROM Invoices; COMMIT");
        rawTerm.push_back(raw.termRun());
        std::vector<double> reads;
        for (int k = 0; k < CheckReads; ++k)
            reads.push_back(raw.checkCourses(rawRows));
        rawCheck.push_back(median(reads));
    }
    const long long rawInvoices = raw.scalar("SELECT count(*) FROM Invoices");
    const long long rawLines = raw.scalar("SELECT count(*) FROM Invoice_Lines");
    const long long rawTotal = raw.scalar("SELECT CAST(round(sum(Amount) * 10000) AS INTEGER) "
                                          "FROM Invoice_Lines");
    const bool rawSame = rawInvoices == invoices && rawLines == lines && rawTotal == total.units &&
                         rawRows == checkRows;
    std::printf("hand-written SQLite: %lld invoices, %lld lines, check %lld rows: %s\n",
                rawInvoices, rawLines, rawRows, rawSame ? "the same" : "DIFFERENT");
    same = same && rawSame;

    f.termMs = median(term);
    f.checkMs = median(check);
    f.bareMs = median(bare);
    f.scriptsMs = median(scripts);
    f.rawTermMs = median(rawTerm);
    f.rawCheckMs = median(rawCheck);
    std::printf("median: term run %.1f ms (its two scripts %.1f ms; the same statements bare "
                "%.1f ms, ratio %.2f; SQLite %.1f ms), Qry_Check_Courses_Invoiced %.1f ms (SQLite "
                "%.1f ms)\n",
                f.termMs, f.scriptsMs, f.bareMs, f.termMs / f.bareMs, f.rawTermMs, f.checkMs,
                f.rawCheckMs);
    if (!same)
        status = 1;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 3;
    const QString scripts = QStringLiteral(BREVALTO_SAMPLE_SCRIPTS);
    const QString costScript =
        args.size() > 2 ? args.at(2) : scripts + QStringLiteral("/CrsCosts.sql");
    const QString termScript =
        args.size() > 3 ? args.at(3) : scripts + QStringLiteral("/InTerms.sql");
    // BENCH_SCALES="1 4" for a quicker look; the growth ratio is then the
    // largest size over the smallest.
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
    // No box may wait for an answer: an unexpected one fails the run.
    ui::Responder boxes;
    ui::installResponder(&boxes);
    Glob_Log_File = dir.filePath(QStringLiteral("brevalto.log"));

    int status = 0;
    try {
        std::printf("scripts: %s, %s\n", costScript.toLocal8Bit().constData(),
                    termScript.toLocal8Bit().constData());
        std::vector<Figures> figures;
        for (int scale : scales)
            figures.push_back(measure(dir, scale, runs, costScript, termScript, boxes, status));
        const Figures& first = figures.front();
        const Figures& last = figures.back();
        const int growth = scales.back() / scales.front();
        const auto met = [](bool ok) { return ok ? "met" : "NOT met"; };
        const double growthRatio = last.termMs / first.termMs;
        std::printf("\nterm run: %.1f ms at %d times the school, %.1f ms at %d times: growth "
                    "ratio %.1f (linear is %d, target at most %.0f: %s)\n",
                    first.termMs, scales.front(), last.termMs, scales.back(), growthRatio, growth,
                    growth * 1.25, met(growthRatio <= growth * 1.25));
        std::printf("term run over the same statements run bare: %.2f at %d times, %.2f at %d "
                    "times (target at most 1.2: %s)\n",
                    first.termMs / first.bareMs, scales.front(), last.termMs / last.bareMs,
                    scales.back(), met(last.termMs / last.bareMs <= 1.2));
        const double scriptsRaw = last.scriptsMs / last.rawTermMs;
        const double checkRaw = last.checkMs / last.rawCheckMs;
        std::printf("(raw ratios at %d times, the engine's two scripts over SQLite's, target at "
                    "most 2.5: %s)\n",
                    scales.back(), met(scriptsRaw <= 2.5 && checkRaw <= 2.5));
        std::printf("the two scripts: growth ratio %.1f, raw ratio %.2f; "
                    "Qry_Check_Courses_Invoiced: growth ratio %.1f, raw ratio %.2f\n",
                    last.scriptsMs / first.scriptsMs, scriptsRaw, last.checkMs / first.checkMs,
                    checkRaw);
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
