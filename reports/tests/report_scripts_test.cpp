// The shipped reports printed in offices of every script and with the
// largest sums a school meets: every character drawn from a face that has
// it, or named in the status where none has; every amount whole on one line.
#include "datastore/testing/Fixture_School.h"
#include "platform/report/model.h"
#include "platform/report/pdfwriter.h"
#include "platform/report/report.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/tests/reports_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

using namespace reports_test;
using School = datastore::testing::FixtureSchool;

namespace {

QString formats() {
    return QStringLiteral(BREVALTO_REPORT_FORMATS);
}

// The hidden temporary files a save leaves beside its target.
QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
}

// An office whose script no installed face has: its digits and month names
// print as boxes, named in the status, and the report still prints.
TEST_F(ReportsTest, AReportPrintsToPdfInAnOfficeWhoseScriptNoFaceHas) {
    const struct {
        QLocale locale;
        QFontDatabase::WritingSystem script;
        char16_t digitOne;
    } cases[] = {
        {QLocale(QLocale::Bengali, QLocale::Bangladesh), QFontDatabase::Bengali, u'\u09e7'},
        {QLocale(QLocale::Marathi, QLocale::India), QFontDatabase::Devanagari, u'\u0967'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        if (!QFontDatabase::families(c.script).isEmpty())
            GTEST_SKIP() << "a face of the script is installed";
        useLocale(c.locale);
        request(formats() + QStringLiteral("/Course_Pupils.rpt"));
        ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        const QString pdf = tempPath(QStringLiteral("Course_Pupils.pdf"));
        report::writePdf(*GCR_Report, pdf);
        GCR_Note_Missing_Characters();
        ASSERT_TRUE(QFileInfo(pdf).size() > 0);
        EXPECT_TRUE(leftovers(tempDir.path()).isEmpty())
            << leftovers(tempDir.path()).join(u' ').toStdString();
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Ballet"))) << pdfText(pdf).toStdString();
        EXPECT_TRUE(GCR_Missing_Characters.contains(QChar(c.digitOne)))
            << GCR_Missing_Characters.toStdString();
        QFile::remove(pdf);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

} // namespace
