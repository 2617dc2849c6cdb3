// Reports of a large sample school rendered to PDF through the access
// layer: prints the pages per second, the ratio of the whole run (open,
// point the tables, read, lay out, write the PDF) to running the report's
// data query bare, and the peak memory of the process.
//
//   report_pdf_bench [invoices|pupils] [scale]
//
// "invoices" (the default): 1,000 invoices chosen by their numbers, as a
// list of invoices to print again chooses them, out of a school whose every
// family has invoices of its own. Target at scale 16: within 10 times their
// bare query, under 300 MB. "pupils": the pupils on each course, the
// largest list (240,000 rows at scale 16). Target: within 5 times its bare
// query. The last line reads "ratio N, peak RSS N MB". With BENCH_KEEP_PDF
// set, the PDF is written to the file it names, to be looked at.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Sample_School.h"
#include "datastore/testing/Fixture_School.h"
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "reports/Global_Crystal_Reports.h"
#include "services/Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {
// The processor time the process has used: unlike the clock on the wall,
// not stretched by other programs on a busy machine.
qint64 cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    const QStringList args = app.arguments();
    const bool pupils = args.size() > 1 && args.at(1) == QLatin1String("pupils");
    const int scale = args.size() > 2 ? args.at(2).toInt() : 16;
    const QString reportFile = pupils ? QStringLiteral(BREVALTO_BENCH_FORMATS "/Course_Pupils.rpt")
                                      : QStringLiteral(BREVALTO_BENCH_REPORT);

    DB_Create_Workspace();
    const QString path = dir.filePath(QStringLiteral("sample.mdb"));
    db::Database& database = datastore::testing::createSchoolDatabase(*DB_Workspace, path);
    datastore::sample::loadSampleSchool(
        database, datastore::sample::generateSampleSchool(
                      datastore::sample::SampleSchoolSize::times(qMax(1, scale))));
    DB_Database = &database;
    DB_Database_Name = database.name();

    // Every family has an invoice of an earlier term with three lines...
    database.execute(QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, "
                                    "Invoice_Reason, Invoice_Generated) SELECT Family_id, "
                                    "#9/15/2024#, 'Autumn fees', 0 FROM Families"),
                     db::dbFailOnError);
    for (int l = 1; l <= 3; ++l)
        database.execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, "
                                        "Inv_Line_Type, Description, Amount) SELECT Invoice_id, "
                                        "8, 'Autumn lessons part %1', 30 FROM Invoices")
                             .arg(l),
                         db::dbFailOnError);
    // ... and 1,000 invoices of two to four lines each, for families in
    // turn, are the ones printed.
    const int invoices = 1000;
    db::Transaction trans(*DB_Workspace);
    int lines = 0;
    QStringList chosen;
    for (int i = 1; i <= invoices; ++i) {
        database.execute(QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, "
                                        "Invoice_Reason, Invoice_Generated) VALUES (%1, "
                                        "#1/15/2025#, 'Spring fees %2', 0)")
                             .arg((i - 1) % 2000 + 1)
                             .arg(i),
                         db::dbFailOnError);
        auto id = database.openRecordset(QStringLiteral("SELECT max(Invoice_id) FROM Invoices"),
                                         db::RecordsetType::Snapshot);
        const long long invoiceId = id->field(0).toLong();
        chosen << QStringLiteral("{Invoices.Invoice_id} = %1").arg(invoiceId);
        for (int l = 0; l < 2 + i % 3; ++l, ++lines)
            database.execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, "
                                            "Inv_Line_Type, Description, Amount) VALUES (%1, 8, "
                                            "'Lesson fees part %2', %3)")
                                 .arg(invoiceId)
                                 .arg(l + 1)
                                 .arg(12.5 + l),
                             db::dbFailOnError);
    }
    trans.commit();

    // The bare query: the report's own data source, every column read, of
    // the rows the report prints.
    QFile f(reportFile);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(reportFile));
        return 1;
    }
    const QString from =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("from")).toString();
    const QString bareSql = QStringLiteral("SELECT * FROM ") + from +
                            (pupils ? QStringLiteral(" WHERE Pupils.Pupil_Gender IN ('M', 'F')")
                                    : QStringLiteral(" WHERE Invoices.Invoice_Date = #1/15/2025#"));
    qint64 bare = -1;
    qint64 bareCpu = -1;
    long long rows = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        const qint64 cpu0 = cpuNs();
        auto rs = database.openRecordset(bareSql, db::RecordsetType::Snapshot);
        rows = 0;
        while (!rs->eof()) {
            for (int c = 0; c < rs->fieldCount(); ++c)
                (void)rs->field(c);
            ++rows;
            rs->moveNext();
        }
        const qint64 ns = t.nsecsElapsed();
        bare = bare < 0 ? ns : std::min(bare, ns);
        const qint64 cpu = cpuNs() - cpu0;
        bareCpu = bareCpu < 0 ? cpu : std::min(bareCpu, cpu);
    }

    // The peak of the report's own run, apart from what building the school
    // and the bare query took: the kernel's high-water mark starts again.
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }

    Glob_App_Title = QStringLiteral("Brevalto benchmark");
    GCR_Start_Crystal();
    GCR_Request.Report_File = reportFile;
    // Printed again by their numbers, as a list left in Tmp_Invoices is.
    if (!pupils)
        GCR_Request.Record_Selection =
            QStringLiteral("(") + chosen.join(QStringLiteral(" or ")) + QStringLiteral(")");
    const QString pdf = qEnvironmentVariableIsSet("BENCH_KEEP_PDF")
                            ? qEnvironmentVariable("BENCH_KEEP_PDF")
                            : dir.filePath(QStringLiteral("invoices.pdf"));
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = cpuNs();
    if (!GCR_Open_Report())
        return 1;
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

    long runPeakKb = -1;
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    runPeakKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double ratio = double(whole) / double(bare);
    if (pupils)
        std::printf("course pupils at scale %d, rows of the bare query %lld\n", scale, rows);
    else
        std::printf("invoices %d (of %lld), lines %d, scale %d, rows of the bare query %lld\n",
                    invoices, static_cast<long long>(invoices) + 2000LL * qMax(1, scale), lines,
                    scale, rows);
    std::printf("bare data query: %.1f ms\n", bare / 1e6);
    std::printf("whole run to PDF: %.1f ms, %d pages, %lld bytes\n", whole / 1e6, pages,
                static_cast<long long>(QFileInfo(pdf).size()));
    std::printf("  open and point the tables %.1f ms, read and lay out %.1f ms, PDF %.1f ms\n",
                opened / 1e6, (laidOut - opened) / 1e6, (whole - laidOut) / 1e6);
    std::printf("pages per second: %.1f\n", pages / (whole / 1e9));
    if (runPeakKb >= 0)
        std::printf("peak RSS while the report ran: %ld MB\n", runPeakKb / 1024);
    std::printf("processor time: bare query %.1f ms, whole run %.1f ms, ratio %.1f\n",
                bareCpu / 1e6, wholeCpu / 1e6, double(wholeCpu) / double(bareCpu));
    std::printf("whole run / bare query: %.1f (target %d)\n", ratio, pupils ? 5 : 10);
    std::printf("ratio %.1f, peak RSS %ld MB\n", ratio, usage.ru_maxrss / 1024);
    GCR_End_Crystal();
    DB_Close_Workspace();
    return 0;
}
