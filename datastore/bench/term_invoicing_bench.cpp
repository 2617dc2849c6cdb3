// Prints what a term's invoicing costs on the sample school (2,000 families,
// 3,000 pupils, 15,000 register rows), done as the automated-invoicing screen
// does it: the work tables filled for one term, every course and every pupil,
// then the course-cost script and the term-invoicing script run through the
// script runner, each in its own transaction. Prints the time of each script,
// the invoices and lines made, and checks the invoices' total against the
// course costs of the registrations worked out here from the generated
// school itself (exit code 1 when they differ).
//
// Usage: datastore_term_invoicing_bench [runs] [course-cost script] [term script]
// (defaults: 3 runs, the sample scripts of datastore/bench/scripts).
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/Global_Run_SQL.h"
#include "datastore/testing/Fixture_School.h"
#include "datastore/testing/Query_Runner.h"
#include "datastore/testing/Sample_School.h"

#include "services/Globals.h"
#include "platform/ui/responder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <vector>

using namespace datastore::testing;

namespace {

// The term the run invoices (1-based, as the engine numbers the terms).
const int Term = 1;

double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

double number(db::Database& database, const QString& sql) {
    const QueryResult r = selectSql(database, sql);
    if (r.rows.empty() || r.rows.front().empty() || r.rows.front().front().isNull())
        return 0;
    return r.rows.front().front().toDouble();
}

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
        cost[i + 1] = db::Currency::fromDouble(amount).units;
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

// The automated-invoicing screen's selection: the work tables emptied, then
// the chosen term, every course and every pupil with its family.
double fillWorkTables() {
    QElapsedTimer t;
    t.start();
    if (!DB_Clear_Tmp_Tables())
        throw std::runtime_error("the work tables could not be emptied");
    db::Database& d = *DB_Database;
    d.execute(QStringLiteral("DELETE * FROM Tmp_Terms;"), db::dbFailOnError);
    d.execute(QStringLiteral("INSERT INTO Tmp_Terms (Tmp_Term_id) VALUES (%1);").arg(Term),
              db::dbFailOnError);
    d.execute(QStringLiteral("DELETE * FROM Tmp_Courses;"), db::dbFailOnError);
    d.execute(QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) SELECT Course_id FROM "
                             "Courses;"),
              db::dbFailOnError);
    d.execute(QStringLiteral("DELETE * FROM Tmp_Pupils;"), db::dbFailOnError);
    d.execute(QStringLiteral("INSERT INTO Tmp_Pupils (Tmp_Pupil_id, Tmp_Family_id) SELECT "
                             "Pupil_id, Pupil_Family_id FROM Pupils;"),
              db::dbFailOnError);
    return elapsedMs(t);
}

double runScript(const QString& path, const ui::Responder& boxes) {
    QString result;
    QElapsedTimer t;
    t.start();
    const bool ok = Run_SQL_Script(path, result);
    const double ms = elapsedMs(t);
    if (!ok || !boxes.unexpected().isEmpty()) {
        const QString shown = boxes.unexpected().join(QStringLiteral(" | "));
        throw std::runtime_error(QStringLiteral("%1 failed: %2 %3")
                                     .arg(path, result, shown)
                                     .toLocal8Bit()
                                     .toStdString());
    }
    return ms;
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
        const SampleSchool school = generateSampleSchool();
        const QString path = dir.filePath(QStringLiteral("sample.mdb"));
        {
            db::Workspace workspace;
            db::Database& database = createSchoolDatabase(workspace, path);
            loadSampleSchool(database, school);
            workspace.close();
        }
        DB_Create_Workspace();
        if (DB_Workspace == nullptr || !DB_Open_File(path))
            throw std::runtime_error("cannot open the sample school");
        db::Database& database = *DB_Database;

        const Expected expected = expectedRun(
            school, number(database, QStringLiteral("SELECT Deflt_Course_Hourly_Rate FROM "
                                                    "Standard_Values WHERE stndrd_id = 1")));
        std::printf("sample school: %zu families, %zu pupils, %zu courses, %zu register rows; "
                    "invoicing term %d of %zu, every course, every pupil\n",
                    school.families.size(), school.pupils.size(), school.courses.size(),
                    school.registers.size(), Term, school.terms.size());
        std::printf("scripts: %s, %s\n", costScript.toLocal8Bit().constData(),
                    termScript.toLocal8Bit().constData());

        for (int run = 1; run <= runs; ++run) {
            // Each run starts from a school without invoices.
            database.execute(QStringLiteral("DELETE * FROM Invoice_Lines;"), db::dbFailOnError);
            database.execute(QStringLiteral("DELETE * FROM Invoices;"), db::dbFailOnError);

            const double fillMs = fillWorkTables();
            const double costMs = runScript(costScript, boxes);
            const long long costs =
                count(database, QStringLiteral("SELECT count(*) FROM Tmp_CourseCosts"));
            const double termMs = runScript(termScript, boxes);
            std::printf("run %d: work tables %.1f ms, course-cost script %.1f ms (%lld costs), "
                        "term-invoicing script %.1f ms, the two scripts %.1f ms\n",
                        run, fillMs, costMs, costs, termMs, costMs + termMs);
        }

        const long long invoices = count(database, QStringLiteral("SELECT count(*) FROM Invoices"));
        const long long lines =
            count(database, QStringLiteral("SELECT count(*) FROM Invoice_Lines"));
        const db::Currency total =
            money(database, QStringLiteral("SELECT Sum(Amount) FROM Invoice_Lines"));
        // Every line at its course's cost in the term, and no invoice without
        // a line.
        const long long offCost = count(
            database, QStringLiteral("SELECT count(*) FROM Invoice_Lines L, Tmp_CourseCosts T "
                                     "WHERE L.Inv_Line_Course_id = T.Tmp_Course_id AND "
                                     "T.Tmp_Term_id = %1 AND L.Amount <> T.Tmp_Cost")
                          .arg(Term));
        const long long empty =
            count(database, QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_id NOT IN "
                                           "(SELECT Inv_Line_Inv_id FROM Invoice_Lines)"));
        std::printf("made: %lld invoices, %lld invoice lines, total %s\n", invoices, lines,
                    total.toString().toLocal8Bit().constData());
        const bool same = invoices == expected.invoices && lines == expected.lines &&
                          total.units == expected.total.units && offCost == 0 && empty == 0;
        std::printf("check: invoice total %s = course costs of the registrations %s (%lld "
                    "invoices, %lld lines expected; %lld lines off their cost, %lld empty "
                    "invoices): %s\n",
                    total.toString().toLocal8Bit().constData(),
                    expected.total.toString().toLocal8Bit().constData(), expected.invoices,
                    expected.lines, offCost, empty, same ? "OK" : "FAILED");
        if (!same)
            status = 1;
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
