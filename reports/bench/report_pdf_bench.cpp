// Reports of a large sample school rendered to PDF through the access
// layer: prints the pages per second, the ratio of the whole run (open,
// point the tables, read, lay out, write the PDF) to running the report's
// data statement bare, and to the same statement sorted as the report
// sorts its rows (the least a database would take to hand them over in
// print order), the peak memory of the run, and the same report exported
// as CSV beside it: an export is to take no longer than the PDF.
//
//   report_pdf_bench [invoices|pupils|register] [scale]
//
// "invoices" (the default): 1,000 letters of the school's invoice report
// (reports/formats/Invoice.rpt) with the receipts paid against them, the
// invoices chosen by their numbers as the invoicing leaves them to be
// printed, out of a school with a year's invoices, receipts and activity
// dates. "pupils": the pupils on each course, the largest list (235,000 rows
// at scale 16). "register": the course registers, a page of lesson dates per
// course. The bare query is the very statement the report ran, with its
// values, stepped on SQLite itself on a connection set up as the engine's;
// the sorted one adds the report's groups and sort fields that are plain
// fields as its ORDER BY. Target at scale 16: within 5 times the sorted
// query, under 300 MB, the CSV export no slower than the PDF. The last line
// reads "ratio N, sorted N, peak RSS N MB, CSV/PDF N"; a line before it gives
// the memory the process holds as the report starts, the floor under both
// peaks. The goal of a long report (pupils, registers) at 16 and 32 times:
// PDF and CSV each within 5 times the sorted statement, no more than 10%
// slower than the build it is compared with, its peak no more than 1.2 times
// the peak at 4 times; a line per goal says whether it is met. The times of
// the build compared with, taken side by side on the same machine, are given
// as BENCH_BEFORE_MS="pdf csv" (milliseconds), the peak at 4 times as
// BENCH_PEAK_AT_4_MB; without them, those goals are said not measured.
// BENCH_BOLD_FAMILY (below) prints the bold fields in another family.
// BENCH_REPEAT=N (below) runs the report N times more in the same process.
// With BENCH_KEEP_PDF
// (BENCH_KEEP_CSV) set, the PDF (CSV) is written to the file it names, to be
// looked at and compared.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Sample_School.h"
#include "datastore/bench/School_Activity.h"
#include "datastore/testing/Fixture_School.h"
#include "platform/db/bench/bare_read.h"
#include "platform/db/engine.h"
#include "platform/report/model.h"
#include "reports/Global_Crystal_Reports.h"
#include "services/Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <sys/resource.h>

namespace {
// The processor time the process has used: unlike the clock on the wall,
// not stretched by other programs on a busy machine.
qint64 cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// A line of the process's status in kB: VmHWM, the peak memory since the
// kernel's high-water mark was last cleared; VmRSS, the memory held now.
long statusKb(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLong();
    return -1;
}
long peakKb() {
    return statusKb("VmHWM:");
}

// Memory freed is handed back first, so that the mark starts from what the
// process holds rather than from what it once took.
void clearPeak() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The report's statement with the report's order as its ORDER BY: each
// group key and sort field that is a plain field, in the report's order.
QString sortedStatement(const QString& statement, const report::Report::Impl& d) {
    QStringList by;
    const auto add = [&](const QString& key, bool descending) {
        const QString t = key.trimmed();
        if (!t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}')) ||
            t.startsWith(QLatin1String("{@")) || t.count(QLatin1Char('{')) != 1)
            return;
        by << t.mid(1, t.size() - 2) + (descending ? QStringLiteral(" DESC") : QString());
    };
    for (const report::Group& g : d.groups) {
        for (const QString& by : g.sortBy)
            add(by, g.descending);
        add(g.key, g.descending);
    }
    for (const report::SortField& s : d.sorts)
        add(s.field, s.descending);
    if (by.isEmpty())
        return statement;
    return statement + QStringLiteral(" ORDER BY ") + by.join(QStringLiteral(", "));
}

// The best of three readings of a statement on a bare connection: the time
// on the wall and the processor time.
struct Bare {
    qint64 ns = -1, cpuNs = -1;
    long long rows = 0;
};
Bare bareRead(db::bench::BareConnection& raw, const QString& statement) {
    Bare b;
    for (int run = 0; run < 3; ++run) {
        const qint64 cpu = cpuNs();
        const qint64 ns = qint64(raw.read(statement, b.rows) * 1e6);
        const qint64 used = cpuNs() - cpu;
        b.ns = b.ns < 0 ? ns : std::min(b.ns, ns);
        b.cpuNs = b.cpuNs < 0 ? used : std::min(b.cpuNs, used);
    }
    return b;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    const QStringList args = app.arguments();
    const QString which = args.size() > 1 ? args.at(1) : QStringLiteral("invoices");
    const bool pupils = which == QLatin1String("pupils");
    const bool registers = which == QLatin1String("register");
    const bool invoicesReport = !pupils && !registers;
    const int scale = args.size() > 2 ? args.at(2).toInt() : 16;
    const QString reportFile = QStringLiteral(BREVALTO_BENCH_FORMATS) +
                               (pupils      ? QStringLiteral("/Course_Pupils.rpt")
                                : registers ? QStringLiteral("/Course_Register.rpt")
                                            : QStringLiteral("/Invoice.rpt"));

    DB_Create_Workspace();
    const QString path = dir.filePath(QStringLiteral("sample.mdb"));
    db::Database& database = datastore::testing::createSchoolDatabase(*DB_Workspace, path);
    datastore::sample::loadSampleSchool(
        database, datastore::sample::generateSampleSchool(
                      datastore::sample::SampleSchoolSize::times(qMax(1, scale))));
    DB_Database = &database;
    DB_Database_Name = database.name();

    const datastore::sample::SchoolActivity activity =
        datastore::sample::addSchoolActivity(database);
    // The 1,000 printed are invoices of the second term, in their order, as
    // the term's invoicing leaves them in Tmp_Invoices.
    const int invoices = 1000;
    QStringList chosen;
    {
        auto rs = database.openRecordset(
            QStringLiteral("SELECT Invoice_id FROM Invoices WHERE Invoice_Term_Id = 2 ORDER BY "
                           "Invoice_id"),
            db::RecordsetType::Snapshot);
        for (; !rs->eof() && chosen.size() < invoices; rs->moveNext())
            chosen << QStringLiteral("{Invoices.Invoice_id} = %1").arg(rs->field(0).toLong());
    }

    // The peak of the report's own run, apart from what building the school
    // and the bare query took: the kernel's high-water mark starts again.
    clearPeak();
    // What the process holds as the report starts (the school's database
    // among it): the floor under the run's peak, which no report can lower.
    const long startKb = statusKb("VmRSS:");

    Glob_App_Title = QStringLiteral("Brevalto benchmark");
    GCR_Start_Crystal();
    GCR_Request.Report_File = reportFile;
    // Printed again by their numbers, as a list left in Tmp_Invoices is.
    if (invoicesReport)
        GCR_Request.Record_Selection =
            QStringLiteral("(") + chosen.join(QStringLiteral(" or ")) + QStringLiteral(")");
    const QString pdf = qEnvironmentVariableIsSet("BENCH_KEEP_PDF")
                            ? qEnvironmentVariable("BENCH_KEEP_PDF")
                            : dir.filePath(QStringLiteral("invoices.pdf"));
    // What the report runs on the file, with its values, as SQLite ran it.
    auto watch = std::make_unique<db::bench::StatementWatch>(database);
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = cpuNs();
    if (!GCR_Open_Report())
        return 1;
    // With BENCH_BOLD_FAMILY set, every bold field prints in the family it
    // names: a family without a bold face of its own (Noto Mono) stands for
    // a name in a script whose face has no bold.
    if (const QString family = qEnvironmentVariable("BENCH_BOLD_FAMILY"); !family.isEmpty())
        for (int a = 1; a <= GCR_Report->areaCount(); ++a)
            for (report::Section& section : GCR_Report->area(a).sections())
                for (report::ReportObject& object : section.objects())
                    if (object.data().font.bold && !object.data().field.isEmpty())
                        object.data().font.family = family;
    const qint64 opened = t.nsecsElapsed();
    GCR_Report->run();
    const qint64 laidOut = t.nsecsElapsed();
    report::ExportOptions& o = GCR_Report->exportOptions();
    o.destinationType = report::DestinationDiskFile;
    o.formatType = report::exportformat::None; // the engine's own PDF
    o.diskFileName = pdf;
    GCR_Report->exportReport(false);
    const qint64 whole = t.nsecsElapsed();
    const qint64 wholeCpu = cpuNs() - cpu0;
    const int pages = GCR_Report->pageCount();
    const long runPeakKb = peakKb();
    const QString statement = watch->slowest();
    watch.reset();

    // The same pages exported as CSV: the report laid out once more, as a
    // fresh export of it is, then written.
    const QString csv = qEnvironmentVariableIsSet("BENCH_KEEP_CSV")
                            ? qEnvironmentVariable("BENCH_KEEP_CSV")
                            : dir.filePath(QStringLiteral("report.csv"));
    GCR_Report->discardSavedData();
    clearPeak();
    const long csvStartKb = statusKb("VmRSS:");
    t.restart();
    const qint64 csvCpu0 = cpuNs();
    GCR_Report->run();
    const qint64 csvLaidOut = t.nsecsElapsed();
    o.formatType = report::exportformat::Csv;
    o.diskFileName = csv;
    GCR_Report->exportReport(false);
    const qint64 csvWhole = t.nsecsElapsed();
    const qint64 csvCpu = cpuNs() - csvCpu0;
    const long csvPeakKb = peakKb();

    // With BENCH_REPEAT=N, the report runs N times more in the same process,
    // each time to PDF and then to CSV, as an office prints and then exports
    // it: work kept or grown from one run to the next shows here, where a
    // fresh program's first run cannot show it. Each line gives the wall and
    // processor time of the run and of its output phase (lay out and write).
    const int repeats = qEnvironmentVariableIntValue("BENCH_REPEAT");
    qint64 repeatCpu[2] = {0, 0}, repeatOutCpu[2] = {0, 0};
    for (int r = 1; r <= repeats; ++r) {
        for (int kind = 0; kind < 2; ++kind) {
            GCR_Report->discardSavedData();
            t.restart();
            const qint64 c0 = cpuNs();
            GCR_Report->run();
            const qint64 readNs = t.nsecsElapsed();
            const qint64 c1 = cpuNs();
            o.formatType = kind == 0 ? report::exportformat::None : report::exportformat::Csv;
            o.diskFileName = kind == 0 ? pdf : csv;
            GCR_Report->exportReport(false);
            const qint64 endNs = t.nsecsElapsed();
            const qint64 c2 = cpuNs();
            repeatCpu[kind] += c2 - c0;
            repeatOutCpu[kind] += c2 - c1;
            std::printf("run %d again to %s: %.1f ms (output %.1f ms); processor %.1f ms "
                        "(output %.1f ms)\n",
                        r, kind == 0 ? "PDF" : "CSV", endNs / 1e6, (endNs - readNs) / 1e6,
                        (c2 - c0) / 1e6, (c2 - c1) / 1e6);
        }
    }
    if (repeats > 0)
        std::printf("runs again, mean processor time: PDF %.1f ms (output %.1f ms), CSV %.1f ms "
                    "(output %.1f ms); peak RSS %ld MB\n",
                    repeatCpu[0] / 1e6 / repeats, repeatOutCpu[0] / 1e6 / repeats,
                    repeatCpu[1] / 1e6 / repeats, repeatOutCpu[1] / 1e6 / repeats, peakKb() / 1024);

    // The bare query: the report's statement stepped on SQLite, every
    // column of every row read; its best of three. The sorted one alike.
    const QString sortedSql = sortedStatement(statement, GCR_Report->impl());
    Bare plain, sorted;
    {
        db::bench::BareConnection raw(path);
        plain = bareRead(raw, statement);
        sorted = bareRead(raw, sortedSql);
    }
    const qint64 bare = plain.ns, bareCpu = plain.cpuNs;
    const long long rows = plain.rows;
    if (rows <= 0 || sorted.rows != rows) {
        std::fprintf(stderr, "the report's statement read no rows: %s\n",
                     qPrintable(statement.left(300)));
        return 1;
    }

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double ratio = double(whole) / double(bare);
    const double sortedRatio = double(whole) / double(sorted.ns);
    const double csvRatio = double(csvWhole) / double(whole);
    if (pupils)
        std::printf("course pupils at scale %d, rows of the bare query %lld\n", scale, rows);
    else if (registers)
        std::printf("course registers at scale %d, rows of the bare query %lld\n", scale, rows);
    else
        std::printf("invoices %d (of %lld, with %lld lines and %lld receipts), scale %d, rows of "
                    "the bare query %lld\n",
                    int(chosen.size()), activity.invoices, activity.invoiceLines, activity.receipts,
                    scale, rows);
    std::printf("bare data query: %.1f ms; sorted as the report sorts: %.1f ms%s\n", bare / 1e6,
                sorted.ns / 1e6, sortedSql == statement ? " (no plain field to sort by)" : "");
    std::printf("whole run to PDF: %.1f ms, %d pages, %lld bytes\n", whole / 1e6, pages,
                static_cast<long long>(QFileInfo(pdf).size()));
    // The run reads and orders the rows; the pages are laid out as the
    // output takes them, so the output's phase holds the layout.
    std::printf("  open and point the tables %.1f ms, read and order the rows %.1f ms, lay out "
                "and write the PDF %.1f ms (%.1f times the sorted statement)\n",
                opened / 1e6, (laidOut - opened) / 1e6, (whole - laidOut) / 1e6,
                double(whole - laidOut) / double(sorted.ns));
    std::printf("pages per second: %.1f\n", pages / (whole / 1e9));
    std::printf("whole run to CSV: %.1f ms (read and order the rows %.1f ms, lay out and write "
                "the CSV %.1f ms, %.1f times the sorted statement), %lld bytes\n",
                csvWhole / 1e6, csvLaidOut / 1e6, (csvWhole - csvLaidOut) / 1e6,
                double(csvWhole - csvLaidOut) / double(sorted.ns),
                static_cast<long long>(QFileInfo(csv).size()));
    if (runPeakKb >= 0)
        std::printf("peak RSS while the report ran to PDF: %ld MB, to CSV: %ld MB; of the whole "
                    "process, the school built: %ld MB\n",
                    runPeakKb / 1024, csvPeakKb / 1024, usage.ru_maxrss / 1024);
    if (startKb >= 0)
        std::printf("memory held as the report started: %ld MB, as its CSV export started: %ld "
                    "MB\n",
                    startKb / 1024, csvStartKb / 1024);
    std::printf("processor time: bare query %.1f ms, sorted %.1f ms, whole run %.1f ms, ratio "
                "%.1f; whole run to CSV %.1f ms\n",
                bareCpu / 1e6, sorted.cpuNs / 1e6, wholeCpu / 1e6,
                double(wholeCpu) / double(bareCpu), csvCpu / 1e6);
    std::printf("whole run / bare query: %.1f, / sorted query: %.1f (target 5)\n", ratio,
                sortedRatio);
    std::printf("CSV / PDF: %.2f (target at most 1)\n", csvRatio);
    const double csvSortedRatio = double(csvWhole) / double(sorted.ns);
    std::printf("whole run to CSV / sorted query: %.1f (target 5)\n", csvSortedRatio);
    const auto met = [](bool yes) { return yes ? "met" : "NOT met"; };
    std::printf("goal, within 5 times the sorted query: PDF %.1f, CSV %.1f: %s\n", sortedRatio,
                csvSortedRatio, met(sortedRatio <= 5 && csvSortedRatio <= 5));
    const QStringList before =
        qEnvironmentVariable("BENCH_BEFORE_MS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (before.size() == 2 && before[0].toDouble() > 0 && before[1].toDouble() > 0) {
        const double pdfSlower = whole / 1e6 / before[0].toDouble();
        const double csvSlower = csvWhole / 1e6 / before[1].toDouble();
        std::printf("goal, no more than 1.10 times the build compared with (PDF %s ms, CSV %s "
                    "ms): PDF %.2f, CSV %.2f: %s\n",
                    qPrintable(before[0]), qPrintable(before[1]), pdfSlower, csvSlower,
                    met(pdfSlower <= 1.10 && csvSlower <= 1.10));
    } else {
        std::printf("goal, no more than 1.10 times the build compared with: not measured "
                    "(BENCH_BEFORE_MS=\"pdf csv\" not given)\n");
    }
    const long peakMb = std::max(runPeakKb, csvPeakKb) / 1024;
    const double peakAt4 = qEnvironmentVariable("BENCH_PEAK_AT_4_MB").toDouble();
    if (peakAt4 > 0 && peakMb > 0)
        std::printf("goal, peak no more than 1.2 times the peak at 4 times (%.0f MB): %.2f: %s\n",
                    peakAt4, peakMb / peakAt4, met(peakMb / peakAt4 <= 1.2));
    else
        std::printf("goal, peak no more than 1.2 times the peak at 4 times: not measured "
                    "(BENCH_PEAK_AT_4_MB not given)\n");
    std::printf("ratio %.1f, sorted %.1f, peak RSS %ld MB, CSV/PDF %.2f\n", ratio, sortedRatio,
                std::max(runPeakKb, csvPeakKb) / 1024, csvRatio);
    GCR_End_Crystal();
    DB_Close_Workspace();
    return 0;
}
