// A 1,000-invoice report of the sample school rendered to PDF through the
// access layer: prints the pages per second and the ratio of the whole run
// (open, point the tables, read, lay out, write the PDF) to running the
// report's data query bare. Target: within 10 times the bare query and under
// 10 s.
#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Fixture_School.h"
#include "datastore/Sample_School.h"
#include "services/Globals.h"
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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString reportFile = QStringLiteral(BREVALTO_BENCH_REPORT);

    DB_Create_Workspace();
    const QString path = dir.filePath(QStringLiteral("sample.mdb"));
    db::Database& database = datastore::testing::createSchoolDatabase(*DB_Workspace, path);
    datastore::sample::loadSampleSchool(database, datastore::sample::generateSampleSchool());
    DB_Database = &database;
    DB_Database_Name = database.name();

    // 1,000 invoices of two to four lines each, for families in turn.
    const int invoices = 1000;
    db::Transaction trans(*DB_Workspace);
    int lines = 0;
    for (int i = 1; i <= invoices; ++i) {
        database.execute(QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, "
                                        "Invoice_Reason, Invoice_Generated) VALUES (%1, "
                                        "#1/15/2025#, 'Spring fees %2', 0)")
                             .arg((i - 1) % 2000 + 1)
                             .arg(i),
                         db::dbFailOnError);
        for (int l = 0; l < 2 + i % 3; ++l, ++lines)
            database.execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, "
                                            "Inv_Line_Type, Description, Amount) VALUES (%1, 8, "
                                            "'Lesson fees part %2', %3)")
                                 .arg(i)
                                 .arg(l + 1)
                                 .arg(12.5 + l),
                             db::dbFailOnError);
    }
    trans.commit();

    // The bare query: the report's own data source, every column read.
    QFile f(reportFile);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(reportFile));
        return 1;
    }
    const QString from =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("from")).toString();
    qint64 bare = -1;
    long long rows = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        auto rs = database.openRecordset(QStringLiteral("SELECT * FROM ") + from,
                                         db::RecordsetType::Snapshot);
        rows = 0;
        while (!rs->eof()) {
            for (int c = 0; c < rs->fieldCount(); ++c)
                (void)rs->field(c);
            ++rows;
            rs->moveNext();
        }
        const qint64 ns = t.nsecsElapsed();
        bare = bare < 0 ? ns : std::min(bare, ns);
    }

    Glob_App_Title = QStringLiteral("Brevalto benchmark");
    GCR_Start_Crystal();
    GCR_Request.Report_File = reportFile;
    const QString pdf = dir.filePath(QStringLiteral("invoices.pdf"));
    QElapsedTimer t;
    t.start();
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
    const int pages = GCR_Report->pageCount();

    std::printf("invoices %d, lines %d, rows of the bare query %lld\n", invoices, lines, rows);
    std::printf("bare data query: %.1f ms\n", bare / 1e6);
    std::printf("whole run to PDF: %.1f ms, %d pages, %lld bytes\n", whole / 1e6, pages,
                static_cast<long long>(QFileInfo(pdf).size()));
    std::printf("  open and point the tables %.1f ms, read and lay out %.1f ms, PDF %.1f ms\n",
                opened / 1e6, (laidOut - opened) / 1e6, (whole - laidOut) / 1e6);
    std::printf("pages per second: %.1f\n", pages / (whole / 1e9));
    std::printf("whole run / bare query: %.1f (target 10), whole run %s 10 s\n",
                double(whole) / double(bare), whole < 10'000'000'000LL ? "under" : "OVER");
    GCR_End_Crystal();
    DB_Close_Workspace();
    return 0;
}
