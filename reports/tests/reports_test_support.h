// Shared fixture of the report tests: the fixture school as the open
// database, the report engine started, a default printer of our choosing,
// print jobs written as PDF files into the temporary folder, and helpers
// that read outputs back.
#pragma once

#include "datastore/testing/Fixture_School.h"
#include "platform/ui/testing/uitest.h"

#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace reports_test {

// A word a page of a PDF draws, with its box in points.
struct PdfWord {
    QString text;
    QRectF box;
};
// The words pdftotext finds on a page of a PDF (0: every page), in its order.
std::vector<PdfWord> pdfWords(const QString& pdf, int page = 0);

class ReportsTest : public ui::testing::UiTest {
protected:
    // The fixture school is built once per test program and copied for each
    // test.
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A report file of the fixtures folder.
    static QString fixture(const QString& name);
    // A fixture read as JSON, changed by the caller and written back into the
    // temporary folder under a new name.
    static QJsonObject fixtureJson(const QString& name);
    QString writeReport(const QString& name, const QJsonObject& json);
    QString writeText(const QString& name, const QByteArray& bytes);

    // Fills GCR_Request for one run.
    static void request(const QString& file, const QString& exportType = QStringLiteral("0"),
                        const QString& exportFile = {});
    // Exports GCR_Request's report and returns the file's text.
    QString exportText(const QString& exportType, const QString& extension);

    static QString pdfText(const QString& pdf, int page = 0); // 0: every page
    static QString unzipMember(const QString& zip, const QString& member);
    static QString readFile(const QString& path);
    void execute(const QString& sql);
    QString logText() const;

    QString dbPath;
};

} // namespace reports_test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
