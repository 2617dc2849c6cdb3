// The shipped reports printed in offices of every script and with the
// largest sums a school meets: every character drawn from a face that has
// it, or named in the status where none has; every amount whole on one line.
#include "datastore/testing/Fixture_School.h"
#include "platform/report/layout_bands.h"
#include "platform/report/model.h"
#include "platform/report/pdfwriter.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/textlayouts.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/tests/reports_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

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

// Whether a page at 100 dpi holds a solid square of ink 7 pixels a side
// (half a 10-point em): what Qt's engine fills for a letter or mark set in
// its font of boxes. No letter's stroke or line of a report is so thick.
bool holdsFilledSquare(const QImage& page) {
    constexpr int Side = 7;
    for (int y = 0; y + Side <= page.height(); ++y)
        for (int x = 0; x + Side <= page.width(); ++x) {
            bool solid = true;
            for (int dy = 0; dy < Side && solid; ++dy)
                for (int dx = 0; dx < Side && solid; ++dx)
                    solid = qGray(page.pixel(x + dx, y + dy)) < 128;
            if (solid)
                return true;
        }
    return false;
}

// An office whose script no installed face has: its digits and month names
// print as boxes, named in the status, and the report still prints; the
// marks of its weekdays and months print as nothing, never turning the boxes
// beside them into filled squares. Each case needs only its own script to
// have no face here.
TEST_F(ReportsTest, AReportPrintsToPdfInAnOfficeWhoseScriptNoFaceHas) {
    const struct {
        QLocale locale;
        QFontDatabase::WritingSystem script;
        char16_t digitOne;
    } cases[] = {
        {QLocale(QLocale::Bengali, QLocale::Bangladesh), QFontDatabase::Bengali, u'\u09e7'},
        {QLocale(QLocale::Marathi, QLocale::India), QFontDatabase::Devanagari, u'\u0967'},
    };
    int tried = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        if (!QFontDatabase::families(c.script).isEmpty())
            continue;
        ++tried;
        useLocale(c.locale);
        // Printed as the reports screen prints it, to the test's printer,
        // whose jobs are PDF files.
        request(formats() + QStringLiteral("/Course_Pupils.rpt"));
        const qsizetype before = report::testing::printedFiles().size();
        ASSERT_TRUE(GCR_Run_Printer(nullptr)) << boxes.boxTexts().join(u'|').toStdString();
        ASSERT_EQ(report::testing::printedFiles().size(), before + 1);
        const QString pdf = report::testing::printedFiles().last();
        ASSERT_TRUE(QFileInfo(pdf).size() > 0);
        EXPECT_TRUE(leftovers(tempDir.path()).isEmpty())
            << leftovers(tempDir.path()).join(u' ').toStdString();
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Ballet"))) << pdfText(pdf).toStdString();
        EXPECT_TRUE(GCR_Missing_Characters.contains(QChar(c.digitOne)))
            << GCR_Missing_Characters.toStdString();
        const QString picture = tempPath(QStringLiteral("scripts-") + c.locale.name());
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                      QStringLiteral("-singlefile"), pdf, picture});
        ASSERT_TRUE(render.waitForFinished(60000));
        const QImage page(picture + QStringLiteral(".pgm"));
        ASSERT_FALSE(page.isNull());
        EXPECT_FALSE(holdsFilledSquare(page));
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    if (tried == 0)
        GTEST_SKIP() << "a face of every script is installed";
}

// Where a placed text's letters stand across its line, in twips: a text
// on one line where its alignment sets it, else its whole box; and whether
// it takes one line.
std::pair<qreal, qreal> lettersOf(const report::PlacedItem& it, bool* oneLine = nullptr) {
    const qreal w = QFontMetricsF(report::qfont(it.font)).horizontalAdvance(it.text);
    if (oneLine)
        *oneLine = w <= it.w;
    if (w > it.w)
        return {it.x, it.x + it.w};
    const qreal left = it.align == report::Align::Right
                           ? it.x + it.w - w
                           : (it.align == report::Align::Center ? it.x + (it.w - w) / 2 : it.x);
    return {left, left + w};
}

// What is wrong with a page's amounts: one that takes more than a line of
// its box, or whose letters run into another text's.
QStringList amountFaults(const report::Page& page) {
    QStringList faults;
    for (const report::PlacedItem& a : page.items) {
        if (!a.numeric || a.text.isEmpty())
            continue;
        bool oneLine = false;
        const auto [from, to] = lettersOf(a, &oneLine);
        if (!oneLine)
            faults << QStringLiteral("\"%1\" wider than its box %2 at %3")
                          .arg(a.text)
                          .arg(a.w)
                          .arg(a.x);
        for (const report::PlacedItem& o : page.items) {
            if (&o == &a || o.type != report::PlacedItem::Text || o.text.trimmed().isEmpty() ||
                o.y >= a.y + a.h || a.y >= o.y + o.h)
                continue;
            const auto [left, right] = lettersOf(o);
            if (left < to && from < right)
                faults << QStringLiteral("\"%1\" runs into \"%2\"").arg(a.text, o.text);
        }
    }
    return faults;
}

// Every amount of every shipped report that prints amounts, in a German and
// a French office, with sums of five to nine digits and their negatives: on
// one line in its box, clear of its neighbours, and whole on the PDF.
TEST_F(ReportsTest, EveryAmountOfEveryShippedReportShowsWholeWithLargeSums) {
    QStringList files;
    for (const QString& file :
         QDir(formats()).entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name))
        if (readFile(formats() + QLatin1Char('/') + file)
                .contains(QStringLiteral("\"decimals\": 2")))
            files << file;
    ASSERT_GE(files.size(), 5);
    const struct {
        const char* amount;
        const char* received;
    } sums[] = {
        {"123.45", "61.7"},  {"24816.2", "1"},     {"999999.99", "1999999.98"},
        {"9999999.99", "0"}, {"-9999999.99", "0"}, {"1234567.89", "9999999.99"},
    };
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        for (const auto& sum : sums) {
            SCOPED_TRACE(sum.amount);
            execute(QStringLiteral("UPDATE Invoice_Lines SET Amount = %1")
                        .arg(QLatin1String(sum.amount)));
            execute(QStringLiteral("UPDATE Receipts SET Receipt_Amount = %1")
                        .arg(QLatin1String(sum.received)));
            execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = %1")
                        .arg(QLatin1String(sum.amount)));
            execute(QStringLiteral("DELETE FROM Tmp_CourseCosts"));
            execute(
                QStringLiteral("INSERT INTO Tmp_CourseCosts (Tmp_Course_id, Tmp_Term_id, Tmp_Cost) "
                               "SELECT Course_id, %1, %2 FROM Courses")
                    .arg(School::autumn)
                    .arg(QLatin1String(sum.amount)));
            for (const QString& file : files) {
                SCOPED_TRACE(file.toStdString());
                request(formats() + QLatin1Char('/') + file);
                GCR_Request.Invoice_Type = QStringLiteral("0");
                ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
                const auto& pages = GCR_Report->pages();
                int amounts = 0;
                for (size_t p = 0; p < pages.size(); ++p) {
                    for (const report::PlacedItem& it : pages[p].items)
                        amounts += it.numeric && it.text.contains(locale.decimalPoint());
                    const QStringList faults = amountFaults(pages[p]);
                    EXPECT_TRUE(faults.isEmpty()) << "page " << p + 1 << ":\n"
                                                  << faults.join(u'\n').toStdString();
                }
                EXPECT_GT(amounts, 0);
                if (locale.language() != QLocale::German)
                    continue;
                // On the PDF each amount is one word, whole.
                const QString pdf =
                    writeText(QStringLiteral("amounts.pdf"), report::pdfDocument(*GCR_Report));
                for (size_t p = 0; p < pages.size(); ++p) {
                    QStringList words;
                    for (const PdfWord& w : pdfWords(pdf, int(p) + 1))
                        words << w.text;
                    for (const report::PlacedItem& it : pages[p].items) {
                        if (!it.numeric || it.text.isEmpty())
                            continue;
                        EXPECT_TRUE(words.contains(it.text))
                            << it.text.toStdString() << " on page " << p + 1 << ": "
                            << words.join(u' ').toStdString();
                    }
                }
            }
        }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// A right-aligned amount stays in its column, keeps the layout's gap from
// its neighbours' letters and, where the room they leave is short, is set in
// the largest half-point size that fits it: the debts of a family that paid
// far more than it owed ("13 703,68", "9 999 999,99", "-9 986 296,31" in
// France, the paid amount just fitting its box) and totals wider than their
// boxes, in a French and an Egyptian office. Sizes are told by the measure
// the layout fits amounts with.
TEST_F(ReportsTest, ARightAlignedAmountKeepsItsEdgeTheGapAndTheLargestSizeThatFits) {
    execute(QStringLiteral("UPDATE Invoice_Lines SET Amount = 0"));
    execute(QStringLiteral("UPDATE Receipts SET Receipt_Amount = 0"));
    const auto setFirst = [&](const char* table, const char* id, const char* of, int invoice,
                              const char* field, const char* value) {
        execute(QStringLiteral("UPDATE %1 SET %5 = %6 WHERE %2 = (SELECT MIN(%2) FROM %1 WHERE "
                               "%3 = %4)")
                    .arg(QLatin1String(table), QLatin1String(id), QLatin1String(of))
                    .arg(invoice)
                    .arg(QLatin1String(field), QLatin1String(value)));
    };
    setFirst("Invoice_Lines", "Invoice_Line_id", "Inv_Line_Inv_id", School::invAdamsAutumn,
             "Amount", "13703.68");
    setFirst("Receipts", "Receipt_id", "Receipt_Invoice_id", School::invAdamsAutumn,
             "Receipt_Amount", "9999999.99");
    setFirst("Invoice_Lines", "Invoice_Line_id", "Inv_Line_Inv_id", School::invBrownAutumn,
             "Amount", "99999999.99");
    // The right edge of each right-aligned amount of the format, by area,
    // with its size.
    const QString file = formats() + QStringLiteral("/Outstanding_Debts.rpt");
    std::map<std::pair<int, int>, double> sizeAt;
    for (const QJsonValue a : QJsonDocument::fromJson(readFile(file).toUtf8())[u"areas"].toArray())
        for (const QJsonValue sec : a[u"sections"].toArray())
            for (const QJsonValue o : sec[u"objects"].toArray())
                if (o[u"kind"].toInt() == 1 && o[u"align"].toString() == u"right" &&
                    o[u"format"].isObject())
                    sizeAt[{a[u"kind"].toInt(), o[u"x"].toInt() + o[u"w"].toInt()}] =
                        o[u"font"][u"size"].toDouble(10);
    ASSERT_EQ(sizeAt.size(), 9u);
    constexpr int Gap = 60;
    report::layout::TextHeights measure;
    for (const QLocale& locale :
         {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        request(file);
        ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        const int margin = GCR_Report->pageSetup().left;
        int amounts = 0, smaller = 0;
        QStringList printed;
        for (const report::Page& page : GCR_Report->pages())
            for (const report::PlacedItem& a : page.items) {
                if (!a.numeric || a.text.isEmpty() || a.align != report::Align::Right)
                    continue;
                SCOPED_TRACE(a.text.toStdString());
                printed << a.text;
                ++amounts;
                const auto edge = sizeAt.find({a.areaKind, a.x + a.w - margin});
                ASSERT_NE(edge, sizeAt.end()) << "out of its column: " << a.x + a.w - margin;
                // The letters of the amount and of each neighbour on its line.
                const auto [from, to] = lettersOf(a);
                qreal before = 0; // where the nearest letters on its left end
                for (const report::PlacedItem& o : page.items) {
                    if (&o == &a || o.type != report::PlacedItem::Text ||
                        o.text.trimmed().isEmpty() || o.y >= a.y + a.h || a.y >= o.y + o.h)
                        continue;
                    const auto [left, right] = lettersOf(o);
                    EXPECT_TRUE(right + Gap <= from || to + Gap <= left)
                        << "within the gap of \"" << o.text.toStdString() << "\": " << left << "-"
                        << right << " and " << from << "-" << to;
                    if (right <= from)
                        before = qMax(before, right);
                }
                // The largest half-point size that fits, in the room the
                // neighbour on the left leaves when it is set smaller.
                EXPECT_LE(measure.lineWidth(a.font, a.text), a.w);
                if (a.font.points < edge->second) {
                    ++smaller;
                    report::FontSpec larger = a.font;
                    larger.points += 0.5;
                    EXPECT_GT(measure.lineWidth(larger, a.text), a.x + a.w - (before + Gap))
                        << a.font.points << " pt";
                }
            }
        EXPECT_GE(amounts, 12);
        EXPECT_GE(smaller, 2) << printed.join(u' ').toStdString();
        if (locale.language() == QLocale::French) {
            for (const char* debt : {"13\u202f703,68", "9\u202f999\u202f999,99",
                                     "-9\u202f986\u202f296,31", "99\u202f999\u202f999,99"})
                EXPECT_TRUE(printed.contains(QString::fromUtf8(debt)))
                    << debt << " not in " << printed.join(u' ').toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// A family's name of 44 letters beside its telephone number: the name's
// words end well before the number begins.
TEST_F(ReportsTest, ALongFamilyHeadingStandsClearOfTheTelephoneNumber) {
    const QString name = QStringLiteral("Featherstonehaugh-Cholmondeley-Wolfeschlegel");
    execute(QStringLiteral("UPDATE Families SET Family_Name = '%1' WHERE Family_id = %2")
                .arg(name)
                .arg(School::adams));
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    request(formats() + QStringLiteral("/Outstanding_Debts.rpt"));
    GCR_Request.Record_Selection = QStringLiteral("{Families.Family_id} = %1").arg(School::adams);
    ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
    const QString pdf = writeText(QStringLiteral("debts.pdf"), report::pdfDocument(*GCR_Report));
    qreal nameEnds = 0, numberBegins = 1e9;
    for (const PdfWord& w : pdfWords(pdf, 1)) {
        if (w.text.contains(QStringLiteral("Featherstone")) ||
            w.text.contains(QStringLiteral("Cholmondeley")) ||
            w.text.contains(QStringLiteral("Wolfeschlegel")))
            nameEnds = qMax(nameEnds, w.box.right());
        else if (w.text.startsWith(QStringLiteral("01632")))
            numberBegins = qMin(numberBegins, w.box.left());
    }
    ASSERT_GT(nameEnds, 0);
    ASSERT_LT(numberBegins, 1e9);
    // Points: a gap of at least the width of a letter.
    EXPECT_GE(numberBegins - nameEnds, 6) << nameEnds << " to " << numberBegins;
}

// In an Arabic or a Persian office the counts under the lists and the date
// of Outstanding debts print in the office's digits, which the italic faces
// lack: each is drawn from a face that has them, and the status names none.
TEST_F(ReportsTest, ItalicCountsAndDatesOfArabicOfficesAreDrawnFromAFaceThatHasThem) {
    if (QFontDatabase::families(QFontDatabase::Arabic).isEmpty())
        GTEST_SKIP() << "no Arabic face is installed";
    const char* files[] = {"Course_Register.rpt", "Course_Pupils.rpt", "Activity_Entries.rpt",
                           "Outstanding_Debts.rpt"};
    for (const QLocale& locale :
         {QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        const QChar zero = locale.zeroDigit().at(0);
        ASSERT_GT(zero.unicode(), 0x600);
        for (const char* file : files) {
            SCOPED_TRACE(file);
            request(formats() + QLatin1Char('/') + QLatin1String(file));
            ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
            // The italic texts in the office's digits or month names.
            QStringList italic;
            for (const report::Page& page : GCR_Report->pages())
                for (const report::PlacedItem& it : page.items)
                    if (it.type == report::PlacedItem::Text &&
                        std::any_of(it.text.begin(), it.text.end(),
                                    [](QChar c) { return c.script() == QChar::Script_Arabic; }) &&
                        (it.text.contains(QStringLiteral("pupils")) ||
                         it.text.contains(QStringLiteral("entered")) ||
                         it.text.startsWith(QStringLiteral("As at"))))
                        italic << it.text;
            EXPECT_FALSE(italic.isEmpty());
            EXPECT_EQ(GCR_Report->missingCharacters(), QString())
                << italic.join(u'|').toStdString();
            // On the PDF, each of those texts' digits is drawn.
            const QString pdf =
                writeText(QStringLiteral("digits.pdf"), report::pdfDocument(*GCR_Report).isEmpty()
                                                            ? report::qtPdfDocument(*GCR_Report)
                                                            : report::pdfDocument(*GCR_Report));
            const QString text = pdfText(pdf);
            for (const QString& t : italic) {
                QString digits;
                for (QChar c : t)
                    if (c >= zero && c.unicode() <= zero.unicode() + 9)
                        digits += c;
                if (!digits.isEmpty()) {
                    EXPECT_TRUE(text.contains(digits))
                        << t.toStdString() << " in " << text.toStdString();
                }
            }
        }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

} // namespace
