/*
 * Gives each report test its own copy of the fixture school, points the program's globals at it
 * and starts the report engine. A test fills GCR_Request, runs an export and reads the result back
 * as text, with PDF files and zip members going through the external programs pdftotext and unzip.
 * Teardown goes backwards: screens first, then the engine, then the workspace, since each may
 * still use what comes after it.
 */
#include "reports/tests/reports_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "reports/Global_Crystal_Reports.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace reports_test {

std::vector<PdfWord> pdfWords(const QString& pdf, int page) {
    // With -bbox pdftotext writes a word element with corner coordinates for each word, which the
    // pattern below picks apart.
    QStringList arguments = {QStringLiteral("-bbox")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    // The final dash sends the output to standard output, so no file is left behind.
    arguments << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), arguments);
    EXPECT_TRUE(p.waitForFinished(20000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<PdfWord> words;
    for (auto m = QRegularExpression(
                      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                     "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"))
                      .globalMatch(html);
         m.hasNext();) {
        const auto w = m.next();
        // Captures 1 to 4 are the left, top, right and bottom edges in that order; capture 5 is
        // the text.
        words.push_back(
            {w.captured(5), QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                   QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
    }
    return words;
}

void ReportsTest::SetUpTestSuite() {
    // Made before the first test's fixture, outside the time of its screens.
    datastore::testing::fixtureSchoolFile();
}

void ReportsTest::SetUp() {
    ui::testing::UiTest::SetUp();
    Glob_Log_File = tempPath(QStringLiteral("brevalto.log"));
    Glob_App_Title = QStringLiteral("Brevalto 1.0");
    services::setSavedForm(nullptr);
    DB_Create_Workspace();
    // Fatal, because the workspace is dereferenced below. A fatal failure here skips the test
    // body, but TearDown() still runs.
    ASSERT_NE(DB_Workspace, nullptr);
    dbPath = tempPath(QStringLiteral("school.mdb"));
    // Tests may change data through execute(), so each works on a copy and the shared fixture
    // stays as built.
    db::Database& database = datastore::testing::openFixtureSchoolCopy(*DB_Workspace, dbPath);
    DB_Database = &database;
    DB_Database_Name = database.name();
    report::testing::setDefaultPrinter(report::PrinterSettings{
        QStringLiteral("Office"), report::paper::A4, report::orientation::Portrait});
    report::testing::setPrintFolder(tempDir.path());
    report::testing::setPrinterSetupHandler({});
    GCR_Request = Report_Request();
    ASSERT_TRUE(GCR_Start_Crystal());
}

void ReportsTest::TearDown() {
    // Walks a copy of the list from its end, because unloading a screen may change the set of
    // loaded ones.
    auto screens = ui::loadedScreens();
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        QPointer<ui::Screen> s(*it);
        if (s)
            s->unload();
    }
    // Events left queued by the unloading are handled while the engine and database are still
    // there.
    flushEvents();
    GCR_End_Crystal();
    report::testing::resetDefaultPrinter();
    report::testing::setPrintFolder(QString());
    report::testing::setPrinterSetupHandler({});
    DB_Close_Workspace();
    // The global only points at the database, so it is cleared once the workspace is closed and
    // cannot be followed afterwards.
    DB_Database = nullptr;
    DB_Database_Name.clear();
    Glob_Log_File.clear();
    ui::testing::UiTest::TearDown();
}

QString ReportsTest::fixture(const QString& name) {
    // The folder macro must be a string literal, as it is joined to the slash at compile time.
    return QStringLiteral(BREVALTO_REPORT_FIXTURES "/") + name;
}

QJsonObject ReportsTest::fixtureJson(const QString& name) {
    QFile f(fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Text that is not valid JSON gives an empty object, not an error.
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString ReportsTest::writeReport(const QString& name, const QJsonObject& json) {
    return writeText(name, QJsonDocument(json).toJson());
}

QString ReportsTest::writeText(const QString& name, const QByteArray& bytes) {
    const QString path = tempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // The file is closed as f goes out of scope, so the bytes are written out before the caller
    // opens the path.
    return path;
}

void ReportsTest::request(const QString& file, const QString& exportType,
                          const QString& exportFile) {
    // Starting from a fresh request keeps settings of an earlier run out of this one.
    GCR_Request = Report_Request();
    GCR_Request.Report_File = file;
    GCR_Request.Export_Type = exportType;
    GCR_Request.Export_File = exportFile;
}

QString ReportsTest::exportText(const QString& exportType, const QString& extension) {
    // Type "0" with extension "txt" gives out0.txt, so a second export of the same kind in one
    // test uses the same path. The report itself must already be set, normally by request().
    const QString out = tempPath(QStringLiteral("out%1.%2").arg(exportType, extension));
    GCR_Request.Export_Type = exportType;
    GCR_Request.Export_File = out;
    EXPECT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString();
    return readFile(out);
}

QString ReportsTest::pdfText(const QString& pdf, int page) {
    QProcess p;
    // Keeps the page's layout, so that columns of one row stay on one line of text. Page 3 adds
    // "-f 3 -l 3"; page 0 adds no range and reads the whole file.
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << pdf << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString ReportsTest::unzipMember(const QString& zip, const QString& member) {
    QProcess p;
    // With -p unzip writes only the member's contents to standard output.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString ReportsTest::readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty without failing the test, so logText() can be
    // called before a log exists.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void ReportsTest::execute(const QString& sql) {
    DB_Database->execute(sql, db::dbFailOnError);
}

QString ReportsTest::logText() const {
    return readFile(Glob_Log_File);
}

} // namespace reports_test
