// Numbers as the program prints and shows them: one with more decimals than
// it is shown with is rounded as money is, half away from zero on the
// decimal it stands for, on every route (a report's field and its texts, the
// files it writes, the screens' formats); and a lesson price with more
// decimals than money shows prints with its own on the course costs, so that
// the price printed times the lessons is the cost printed beside it.
#include "datastore/Global_DB_Handling.h"
#include "platform/data/recordsource.h"
#include "platform/db/engine.h"
#include "platform/db/rounding.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/frm_Reports.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <map>

using namespace reports_test;

namespace {

using S = datastore::testing::FixtureSchool;

// A text of en_GB's numbers as de_DE writes it: the decimal comma, the full
// stop between thousands.
QString inGerman(QString text) {
    for (QChar& c : text)
        c = c == u'.' ? u',' : c == u',' ? u'.' : c;
    return text;
}

class PrintedNumbers : public ReportsTest {
protected:
    void TearDown() override {
        ReportsTest::TearDown();
        Glob_Settings = Startup_Settings();
        Glob_Init_Globals();
    }
};

// Each value shown with two decimals, in en_GB, by every route that shows a
// number with fewer decimals than it holds. The doubles of all but the last
// lie a hair below the half they stand for: rounded as binary values they
// would show 1.00, 2.67, 1234.00, 182.17 and -2.67.
TEST_F(PrintedNumbers, FewerDecimalsAreRoundedHalfAwayFromZeroOnEveryRoute) {
    const struct {
        double value;
        const char *plain, *grouped;
    } cases[] = {
        {1.005, "1.01", "1.01"},       {2.675, "2.68", "2.68"},
        {0.125, "0.13", "0.13"},       {1234.005, "1234.01", "1,234.01"},
        {182.175, "182.18", "182.18"}, {-2.675, "-2.68", "-2.68"},
        {-0.004, "0.00", "0.00"},      {12.344999, "12.34", "12.34"},
    };
    execute(QStringLiteral("CREATE TABLE Figures (Figure_id LONG, Figure DOUBLE, Shown TEXT(20))"));
    int id = 0;
    for (const auto& c : cases)
        execute(QStringLiteral("INSERT INTO Figures (Figure_id, Figure, Shown) VALUES (%1, %2, "
                               "'%3')")
                    .arg(++id)
                    .arg(QString::number(c.value, 'g', 17), QString::fromLatin1(c.plain)));
    // A row a figure: its id, the figure as a field, the text a formula
    // writes of it.
    const auto field = [](int x, const QString& formula, const QJsonObject& format) {
        QJsonObject o{{"kind", 1}, {"x", x},           {"y", 0},          {"w", 2400},
                      {"h", 280},  {"field", formula}, {"align", "right"}};
        if (!format.isEmpty())
            o.insert(QStringLiteral("format"), format);
        return o;
    };
    const QJsonArray objects{
        field(0, QStringLiteral("{Figures.Figure_id}"), {}),
        field(2600, QStringLiteral("{Figures.Figure}"),
              QJsonObject{{"decimals", 2}, {"thousands", true}}),
        field(5200, QStringLiteral("\"(\" & ToText({Figures.Figure}, 2)"), {})};
    QJsonObject section;
    section.insert(QStringLiteral("height"), 300);
    section.insert(QStringLiteral("objects"), objects);
    QJsonObject details;
    details.insert(QStringLiteral("kind"), 4);
    details.insert(QStringLiteral("sections"), QJsonArray{section});
    QJsonObject report;
    report.insert(QStringLiteral("format"), QStringLiteral("brevalto-report"));
    report.insert(QStringLiteral("version"), 1);
    report.insert(QStringLiteral("title"), QStringLiteral("Figures"));
    QJsonObject table;
    table.insert(QStringLiteral("alias"), QStringLiteral("Figures"));
    table.insert(QStringLiteral("name"), QStringLiteral("Figures"));
    report.insert(QStringLiteral("tables"), QJsonArray{table});
    QJsonObject sort;
    sort.insert(QStringLiteral("field"), QStringLiteral("{Figures.Figure_id}"));
    report.insert(QStringLiteral("sort"), QJsonArray{sort});
    QJsonArray areas;
    for (int kind : {1, 2, 4, 7, 8}) {
        QJsonObject area;
        area.insert(QStringLiteral("kind"), kind);
        QJsonObject empty;
        empty.insert(QStringLiteral("height"), 0);
        empty.insert(QStringLiteral("objects"), QJsonArray());
        area.insert(QStringLiteral("sections"), QJsonArray{empty});
        areas.append(kind == 4 ? details : area);
    }
    report.insert(QStringLiteral("areas"), areas);
    const QString file = writeReport(QStringLiteral("figures.rpt"), report);

    for (const char* locale : {"en_GB", "de_DE"}) {
        SCOPED_TRACE(locale);
        const bool german = QLatin1String(locale) == QLatin1String("de_DE");
        const auto shown = [&](const char* text) {
            const QString t = QString::fromLatin1(text);
            return german ? inGerman(t) : t;
        };
        useLocale(QLocale(QString::fromLatin1(locale)));

        // A selection that keeps the rows whose figure a formula writes as
        // the text beside it keeps them all.
        request(file);
        GCR_Request.Record_Selection =
            QStringLiteral("ToText({Figures.Figure}, 2) = {Figures.Shown}");
        ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(GCR_Report->recordCount(), int(std::size(cases)));

        // The page: the field with its thousands, the formula's text.
        request(file);
        ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        std::map<int, QStringList> rows;
        for (const report::Page& p : GCR_Report->pages())
            for (const report::PlacedItem& it : p.items)
                if (it.type == report::PlacedItem::Text)
                    rows[it.row] << it.text;
        ASSERT_EQ(rows.size(), std::size(cases));
        int row = 0;
        for (const auto& [at, texts] : rows) {
            const auto& c = cases[row++];
            SCOPED_TRACE(c.plain);
            EXPECT_EQ(texts.value(1), shown(c.grouped));
            EXPECT_EQ(texts.value(2), QStringLiteral("(") + shown(c.plain));
        }

        // The file: a comma-separated export writes each amount in the
        // file's own notation, as the page prints it.
        const QStringList lines =
            exportText(QStringLiteral("4"), QStringLiteral("csv")).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), qsizetype(std::size(cases))) << lines.join(u'\n').toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(cases[i].plain);
            EXPECT_TRUE(
                lines[i].contains(
                    QStringLiteral(",\"%1\",").arg(QString::fromLatin1(cases[i].grouped))) ||
                lines[i].contains(
                    QStringLiteral(",%1,").arg(QString::fromLatin1(cases[i].grouped))))
                << lines[i].toStdString();
        }

        // The screens' formats.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.plain);
            const db::Value v(c.value);
            EXPECT_EQ(data::formatValue(v, QStringLiteral("Fixed")), shown(c.plain));
            EXPECT_EQ(data::formatValue(v, QStringLiteral("Standard")), shown(c.grouped));
            EXPECT_EQ(data::formatValue(v, QStringLiteral("#,##0.00")), shown(c.grouped));
        }
    }
}

// The course costs as they ship, worked out by the shipped script and
// printed from the reports screen: each lesson price with its own decimals
// (at least money's two), each term cost 14 times it, rounded to the cent
// half away from zero, so that the printed price times the lessons is the
// printed cost.
TEST_F(PrintedNumbers, CourseCostsPrintEachPriceAsItIsBilled) {
    Glob_Settings.Repfmt_Dir = QStringLiteral(BREVALTO_REPORT_FORMATS);
    Glob_Settings.RepLst_File = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
    Glob_Settings.Report_Dir = tempPath(QStringLiteral("out"));
    QDir().mkpath(Glob_Settings.Report_Dir);
    Glob_Settings.CrCosts_File = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/CrsCosts.sql");
    // Every autumn weekday with lessons has 14, every course runs at its
    // own lesson price.
    execute(QStringLiteral("UPDATE Number_Lessons SET Num_Lessons = 14 WHERE Term_Id = %1 AND "
                           "Num_Lessons > 0")
                .arg(S::autumn));
    execute(QStringLiteral("UPDATE Courses SET Course_Suppressed = False, Course_Cancelled = "
                           "False, Course_Type = Null"));
    // A price of whole cents keeps money's two decimals.
    execute(QStringLiteral("INSERT INTO Courses (Course_Title, Lesson_Duration, Day_of_Week, "
                           "Course_LessonPrice, Course_Suppressed, Course_Cancelled) VALUES "
                           "('Contemporary', 45, 2, 12.5, False, False)"));
    const struct {
        int course;
        const char* title;
        const char* price; // as stored and printed, in en_GB
        const char* cost;
    } cases[] = {
        {S::ballet, "Ballet 1", "12.345", "172.83"}, {S::tap, "Tap 1", "1.005", "14.07"},
        {S::jazz, "Jazz", "2.675", "37.45"},         {S::modern, "Modern", "0.125", "1.75"},
        {S::drama, "Drama", "12.3456", "172.84"},    {0, "Contemporary", "12.50", "175.00"},
    };
    for (const auto& c : cases)
        if (c.course != 0)
            execute(
                QStringLiteral("UPDATE Courses SET Course_LessonPrice = %1 WHERE Course_id = %2")
                    .arg(QString::fromLatin1(c.price))
                    .arg(c.course));

    for (const char* locale : {"en_GB", "de_DE"}) {
        SCOPED_TRACE(locale);
        const bool german = QLatin1String(locale) == QLatin1String("de_DE");
        useLocale(QLocale(QString::fromLatin1(locale)));
        Glob_Init_Globals();
        Glob_Sel_Terms.append(S::autumn);
        auto* screen = ui::screen<frm_Reports>();
        screen->showScreen();
        const auto found = screen->lst_Reports->findItems(
            QStringLiteral("Course costs for a term (worked out first)"), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        screen->lst_Reports->setCurrentItem(found.first());
        screen->opt_File->setChecked(true);
        screen->lst_OutputFileType->setCurrentRow(4); // Text
        screen->txt_Filename->setText(QStringLiteral("costs"));
        screen->Set_Output_Extension();
        const QString out = Glob_Settings.Report_Dir + QStringLiteral("/costs.txt");
        QFile::remove(out);
        screen->cmd_Do_Click();
        ASSERT_EQ(screen->txt_Status->text(), QStringLiteral("report finished OK - ") + out)
            << boxes.boxTexts().join(u'|').toStdString();
        screen->unload();
        flushEvents();
        const QString text = readFile(out);

        // The last two numbers of a course's line: its price and its cost.
        static const QRegularExpression priceAndCost(QStringLiteral("(\\S+)\\s+(\\S+)\\s*$"));
        const auto printed = [&](const QString& title) -> std::pair<QString, QString> {
            for (const QString& line : text.split(u'\n'))
                if (line.trimmed().startsWith(title + QStringLiteral(" "))) {
                    const auto m = priceAndCost.match(line);
                    return {m.captured(1), m.captured(2)};
                }
            ADD_FAILURE() << title.toStdString() << " not printed in\n" << text.toStdString();
            return {};
        };
        const auto shown = [&](const char* t) {
            return german ? inGerman(QString::fromLatin1(t)) : QString::fromLatin1(t);
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title);
            const auto [price, cost] = printed(QString::fromLatin1(c.title));
            EXPECT_EQ(price, shown(c.price));
            EXPECT_EQ(cost, shown(c.cost));
            // The printed price times the lessons is the printed cost.
            const auto read = [&](QString t) {
                if (german)
                    t = inGerman(t);
                return db::Currency::fromString(t.remove(u','));
            };
            EXPECT_EQ(db::Currency::fromDouble(db::roundHalfAway(read(price).toDouble() * 14, 2))
                          .toString(),
                      read(cost).toString());
        }
        EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    }
}

} // namespace
