// The locale-adjusted copies of the shipped report files: a copy for each
// date order prints its dates so, the list travels with them, and a
// cancelled, refused or impossible generation leaves nothing behind.
#include "datastore/Global_DB_Handling.h"
#include "platform/report/report.h"
#include "platform/ui/ending.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/testing/textorder.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"
#include "testsupport/days.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

#include <functional>
#include <utility>
#include <vector>

using namespace reports_test;
using ui::testing::seenInOrder;

namespace {

class LocaleCopies : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // A format folder of our own holding what ships.
        source = tempPath(QStringLiteral("repfmts"));
        QDir().mkpath(source);
        const QDir shipped(QStringLiteral(BREVALTO_REPORT_FORMATS));
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), source + QLatin1Char('/') + name));
        saved = Glob_Settings;
        savedFormats = Glob_Formats;
        Glob_Settings.Repfmt_Dir = source;
        Glob_Settings.RepLst_File = source + QStringLiteral("/zrepfmt.lst");
        Glob_Formats.Default_Formats = false;
        Glob_Formats.Time_Sep = QStringLiteral(":");
        GCR_Generate_State = 0;
    }
    void TearDown() override {
        Glob_Settings = saved;
        Glob_Formats = savedFormats;
        GCR_Generate_State = 0;
        ReportsTest::TearDown();
    }
    QString dest() const { return source + QStringLiteral("/genrepfmts"); }
    static QJsonObject json(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Every field object of a report file (its subreports' too).
    static void fieldObjects(const QJsonObject& report, QList<QJsonObject>& out) {
        for (const auto& a : report.value(QStringLiteral("areas")).toArray())
            for (const auto& s : a.toObject().value(QStringLiteral("sections")).toArray())
                for (const auto& o : s.toObject().value(QStringLiteral("objects")).toArray()) {
                    const QJsonObject obj = o.toObject();
                    if (obj.value(QStringLiteral("kind")).toInt() == 1)
                        out << obj;
                    if (obj.value(QStringLiteral("kind")).toInt() == 5)
                        fieldObjects(obj.value(QStringLiteral("subreport"))
                                         .toObject()
                                         .value(QStringLiteral("report"))
                                         .toObject(),
                                     out);
                }
    }
    bool generate() {
        boxes.queueAnswer(ui::AnswerYes); // "About to create a new folder ..."
        QString dir, list;
        const bool ok = GCR_Generate_Reports(dir, list);
        EXPECT_EQ(dir, ok ? dest() : QString());
        EXPECT_EQ(list, ok ? dest() + QStringLiteral("/zrepfmt.lst") : QString());
        return ok;
    }

public:
    QString source;

protected:
    Startup_Settings saved;
    Display_Formats savedFormats;
};

// Strikes once the generation has let queued events run `turns` more times.
void strikeAfter(int turns, const std::function<void()>& strike) {
    QTimer::singleShot(0, [turns, strike] {
        if (turns <= 0)
            strike();
        else
            strikeAfter(turns - 1, strike);
    });
}

// A random point of the copying: a number of the queued-event turns the
// generation lets run, one for each file it copies.
int randomTurnOfTheCopying(const QString& source) {
    const int files = int(QDir(source).entryList(QDir::Files).size());
    return int(QRandomGenerator::global()->bounded(files));
}

struct OrderCase {
    short order;
    const char* timeSep;
    const char* dateSep;
    const char* invoiceDate; // Adams' autumn invoice is dated 10 Sep 2024
};

class LocaleOrders : public LocaleCopies, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(LocaleOrders, EveryReportIsCopiedWithTheLocaleDateOrder) {
    const OrderCase c = GetParam();
    Glob_Formats.Date_Order = c.order;
    Glob_Formats.Time_Sep = QString::fromLatin1(c.timeSep);
    Glob_Formats.Date_Sep = QString::fromLatin1(c.dateSep);
    ASSERT_TRUE(generate()) << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString();
    // Each report file copied, the list too, nothing else.
    QStringList expected = QDir(source).entryList({QStringLiteral("*.rpt")}, QDir::Files);
    expected << QStringLiteral("zrepfmt.lst");
    expected.sort();
    QStringList made = QDir(dest()).entryList(QDir::Files);
    made.sort();
    EXPECT_EQ(made, expected);
    QFile a(source + QStringLiteral("/zrepfmt.lst")), b(dest() + QStringLiteral("/zrepfmt.lst"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // Every field object of every copy carries the locale's settings, and
    // prints its numbers as the shipped file's does.
    for (const QString& name : QDir(dest()).entryList({QStringLiteral("*.rpt")}, QDir::Files)) {
        QList<QJsonObject> fields, shippedFields;
        fieldObjects(json(dest() + QLatin1Char('/') + name), fields);
        fieldObjects(json(source + QLatin1Char('/') + name), shippedFields);
        ASSERT_EQ(fields.size(), shippedFields.size()) << name.toStdString();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const QJsonObject shippedFormat =
                shippedFields[i].value(QStringLiteral("format")).toObject();
            const QJsonObject format = fields[i].value(QStringLiteral("format")).toObject();
            for (const QString& key : shippedFormat.keys())
                EXPECT_EQ(format.value(key), shippedFormat.value(key))
                    << name.toStdString() << " " << key.toStdString();
        }
        for (const QJsonObject& f : fields) {
            EXPECT_EQ(f.value(QStringLiteral("dateOrder")).toInt(-1), c.order)
                << name.toStdString();
            EXPECT_EQ(f.value(QStringLiteral("timeSep")).toString(),
                      QString::fromLatin1(c.timeSep));
            // The parts of a date apart by a blank, whatever the screens'
            // separator.
            EXPECT_EQ(f.value(QStringLiteral("dateSep1")).toString(), QStringLiteral(" "));
            EXPECT_EQ(f.value(QStringLiteral("dateSep2")).toString(), QStringLiteral(" "));
        }
    }
    // The copied invoice prints its date in that order.
    request(dest() + QStringLiteral("/Invoice.rpt"));
    GCR_Request.Record_Selection = QStringLiteral("({Invoices.Invoice_id} = %1)")
                                       .arg(datastore::testing::FixtureSchool::invAdamsAutumn);
    const QString out = tempPath(QStringLiteral("copy.pdf"));
    GCR_Request.Export_Type = QStringLiteral("9");
    GCR_Request.Export_File = out;
    ASSERT_TRUE(GCR_Run_Export());
    // The month named in the office's locale.
    const QString date =
        QString::fromLatin1(c.invoiceDate)
            .replace(QStringLiteral("Sep"), ui::formatLocale().monthName(9, QLocale::ShortFormat));
    EXPECT_TRUE(pdfText(out).contains(date)) << pdfText(out).toStdString();
}

// The dates a report's formulas write into its texts follow the office's
// locale: a shipped file as the screens show a date, a generated copy as its
// field objects lay their dates out.
TEST_F(LocaleCopies, FormulaDatesFollowTheOfficesLocale) {
    const QLocale locales[] = {
        QLocale::c(),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::German, QLocale::Germany),
    };
    const QDate examDay = datastore::testing::FixtureSchool().examDay;
    for (const QLocale& locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        const auto shown = [](const QDate& d) {
            return ui::formatDate(d, Glob_Formats.Fmt_Long_Date);
        };
        request(source + QStringLiteral("/Invoice.rpt"), QStringLiteral("9"),
                tempPath(QStringLiteral("invoice.pdf")));
        GCR_Request.Record_Selection = QStringLiteral("({Invoices.Invoice_id} = %1)")
                                           .arg(datastore::testing::FixtureSchool::invBrownExam);
        ASSERT_TRUE(GCR_Run_Export());
        EXPECT_TRUE(pdfText(tempPath(QStringLiteral("invoice.pdf")))
                        .contains(QStringLiteral("Activity date: ") + shown(examDay)))
            << pdfText(tempPath(QStringLiteral("invoice.pdf"))).toStdString();
        request(source + QStringLiteral("/Outstanding_Debts.rpt"), QStringLiteral("9"),
                tempPath(QStringLiteral("debts.pdf")));
        bool ran = false;
        const testsupport::DaysOfAStep days = testsupport::daysOf([&] { ran = GCR_Run_Export(); });
        ASSERT_TRUE(ran);
        const QString debts = pdfText(tempPath(QStringLiteral("debts.pdf")));
        EXPECT_TRUE(days.onEitherHolds([&](QDate day) {
            return debts.contains(QStringLiteral("As at ") + shown(day));
        })) << debts.toStdString();
    }
    // The copy made for an office whose dates go month first writes its
    // dates in that order, the parts apart by a blank.
    useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    Glob_Formats.Default_Formats = false;
    ASSERT_TRUE(generate()) << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString();
    request(dest() + QStringLiteral("/Outstanding_Debts.rpt"), QStringLiteral("9"),
            tempPath(QStringLiteral("copy.pdf")));
    bool ran = false;
    const testsupport::DaysOfAStep days = testsupport::daysOf([&] { ran = GCR_Run_Export(); });
    ASSERT_TRUE(ran);
    const QString copy = pdfText(tempPath(QStringLiteral("copy.pdf")));
    EXPECT_TRUE(days.onEitherHolds([&](QDate day) {
        return copy.contains(QStringLiteral("As at ") +
                             QLocale::c().toString(day, QStringLiteral("MMM dd yyyy")));
    })) << copy.toStdString();
}

// A date as a report prints it: the screens' text, set apart as a run of
// its own where it runs right to left.
QString printedDate(const QString& shown) {
    return shown.isRightToLeft() ? QChar(0x2067) + shown + QChar(0x2069) : shown;
}

// A report prints its dates and amounts as the office's locale writes them,
// as the screens show them: the month named in the locale, the locale's
// order and separators, its decimal sign and thousands separator; the dates
// its formulas write alike, and the numbers they join into a text (the VAT
// rate). Each reads back as the same value. An export keeps the amount a
// number in its own notation, and a copy generated for the locale prints
// its dates as the screens show them too.
TEST_F(LocaleCopies, ReportsPrintDatesAndAmountsAsTheOfficesLocaleWritesThem) {
    using datastore::testing::FixtureSchool;
    // A line that takes Brown's autumn invoice (10 Sep 2024) past a thousand,
    // and a school registered for VAT at 17.5%.
    execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, "
                           "Description, Amount) VALUES (%1, 9, 'Costumes', 3623)")
                .arg(FixtureSchool::invBrownAutumn));
    execute(QStringLiteral("UPDATE Standard_Values SET VAT_Type = 2, VAT_Percent1 = 17.5"));
    const QDate invoiceDate(2024, 9, 10), examDay = FixtureSchool().examDay;
    struct Case {
        QLocale locale;
        const char* invoiceDate;
        const char* examDay;
        const char* total;
        const char* vatRate;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "10/Sept/2024", "16/Nov/2024",
         "3,838.00", "17.50"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Sep/10/2024", "Nov/16/2024", "3,838.00",
         "17.50"},
        {QLocale(QLocale::German, QLocale::Germany), "10.Sept.2024", "16.Nov.2024", "3.838,00",
         "17,50"},
        {QLocale(QLocale::French, QLocale::France), "10/sept./2024", "16/nov./2024",
         "3\u202F838,00", "17,50"},
        // Right-to-left marks beside the separators, the month in Arabic,
        // amounts in Arabic-Indic digits.
        {QLocale(QLocale::Arabic, QLocale::Egypt),
         "10\u200F/\u0633\u0628\u062A\u0645\u0628\u0631\u200F/2024",
         "16\u200F/\u0646\u0648\u0641\u0645\u0628\u0631\u200F/2024",
         "\u0663\u066C\u0668\u0663\u0668\u066B\u0660\u0660", "\u0661\u0667\u066B\u0665\u0660"},
    };
    const auto run = [&](const QString& file, int invoice, const char* kind, const char* ext) {
        const QString out = tempPath(QStringLiteral("printed.%1").arg(QLatin1String(ext)));
        request(file, QLatin1String(kind), out);
        GCR_Request.Record_Selection = QStringLiteral("({Invoices.Invoice_id} = %1)").arg(invoice);
        EXPECT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
        return QLatin1String(ext) == QLatin1String("pdf") ? pdfText(out) : readFile(out);
    };
    const QString invoice = source + QStringLiteral("/Invoice.rpt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        useLocale(c.locale);
        const QString shownDate = QString::fromUtf8(c.invoiceDate);
        const QString shownExam = QString::fromUtf8(c.examDay);
        const QString total = QString::fromUtf8(c.total);
        const QString vat =
            QStringLiteral("Of which VAT at ") + QString::fromUtf8(c.vatRate) + u'%';
        // As the screens show them, and read back as the same days.
        EXPECT_EQ(ui::formatDate(invoiceDate, Glob_Formats.Fmt_Long_Date), shownDate);
        EXPECT_EQ(ui::formatDate(examDay, Glob_Formats.Fmt_Long_Date), shownExam);
        for (const auto& [text, day] :
             {std::pair{shownDate, invoiceDate}, std::pair{shownExam, examDay}}) {
            const auto read = ui::readDateTime(text);
            EXPECT_TRUE(read && read->date == day) << text.toStdString();
        }
        EXPECT_EQ(c.locale.toDouble(total), 3838.0);
        // The texts the page prints, as the text export holds them.
        const QString printed = run(invoice, FixtureSchool::invBrownAutumn, "5", "txt");
        EXPECT_TRUE(printed.contains(printedDate(shownDate))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(total)) << printed.toStdString();
        EXPECT_TRUE(printed.contains(vat)) << printed.toStdString();
        const QString exam = run(invoice, FixtureSchool::invBrownExam, "5", "txt");
        EXPECT_TRUE(exam.contains(QStringLiteral("Activity date: ") + printedDate(shownExam)))
            << exam.toStdString();
        // Laid out left to right as a page is, a date reads as the screen,
        // which lays it out in its own direction, shows it, alone or after
        // a text.
        EXPECT_EQ(seenInOrder(printedDate(shownDate), Qt::LeftToRight),
                  seenInOrder(shownDate, Qt::LayoutDirectionAuto));
        EXPECT_TRUE(
            seenInOrder(QStringLiteral("Activity date: ") + printedDate(shownExam), Qt::LeftToRight)
                .endsWith(seenInOrder(shownExam, Qt::LayoutDirectionAuto)));
        // The page too, where its text reads back plainly.
        if (!shownDate.isRightToLeft()) {
            const QString page = run(invoice, FixtureSchool::invBrownAutumn, "9", "pdf");
            EXPECT_TRUE(page.contains(shownDate)) << page.toStdString();
            EXPECT_TRUE(page.contains(vat)) << page.toStdString();
        }
        // The comma-separated export keeps the amount a number in its own
        // notation.
        const QString csv = run(invoice, FixtureSchool::invBrownAutumn, "4", "csv");
        EXPECT_TRUE(csv.contains(QStringLiteral(",\"3,838.00\"\r\n"))) << csv.toStdString();
    }
    // The copy generated for a German office: the date's parts apart by a
    // blank, the amounts and the rate as the locale writes them.
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    Glob_Formats.Default_Formats = false;
    ASSERT_TRUE(generate()) << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString();
    const QString copy =
        run(dest() + QStringLiteral("/Invoice.rpt"), FixtureSchool::invBrownAutumn, "9", "pdf");
    EXPECT_TRUE(copy.contains(QStringLiteral("10 Sept. 2024"))) << copy.toStdString();
    EXPECT_TRUE(copy.contains(QStringLiteral("3.838,00"))) << copy.toStdString();
    EXPECT_TRUE(copy.contains(QStringLiteral("Of which VAT at 17,50%"))) << copy.toStdString();
}

// One routine writes a date for the screens and the reports: a year below
// 1000 shows whole on both, and a shipped report prints a date as the
// screens show it, in every locale.
TEST_F(LocaleCopies, ScreensReportsAndTheirCopiesWriteADateAlike) {
    using datastore::testing::FixtureSchool;
    const QLocale locales[] = {
        QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::English, QLocale::Canada),
        QLocale(QLocale::Arabic, QLocale::Egypt),
    };
    const auto printed = [&](const QString& file) {
        const QString out = tempPath(QStringLiteral("dated.txt"));
        request(file, QStringLiteral("5"), out);
        GCR_Request.Record_Selection =
            QStringLiteral("({Invoices.Invoice_id} = %1)").arg(FixtureSchool::invBrownAutumn);
        EXPECT_TRUE(GCR_Run_Export()) << boxes.boxTexts().join(u'|').toStdString();
        return readFile(out);
    };
    for (const QDate& day : {QDate(202, 9, 1), QDate(2026, 12, 17)}) {
        execute(QStringLiteral("UPDATE Invoices SET Invoice_Date = #%1# WHERE Invoice_id = %2")
                    .arg(day.toString(QStringLiteral("MM/dd/yyyy")))
                    .arg(FixtureSchool::invBrownAutumn));
        for (const QLocale& locale : locales) {
            SCOPED_TRACE(locale.name().toStdString() + " " + day.toString().toStdString());
            useLocale(locale);
            const QString shown = ui::formatDate(day, Glob_Formats.Fmt_Long_Date);
            const auto read = ui::readDateTime(shown);
            EXPECT_TRUE(read && read->date == day) << shown.toStdString();
            const QString shipped = printed(source + QStringLiteral("/Invoice.rpt"));
            EXPECT_TRUE(shipped.contains(printedDate(shown))) << shipped.toStdString();
        }
    }
    // The year whole, in four digits, on the screen and the page alike.
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ui::formatDate(QDate(202, 9, 1), Glob_Formats.Fmt_Long_Date), "01.Sept.0202");
    EXPECT_EQ(ui::formatDate(QDate(2026, 12, 17), Glob_Formats.Fmt_Long_Date), "17.Dez.2026");
}

// A report prints a weekday's name as the office's locale names it, as the
// months of the dates beside it are named: the course costs' day, the term
// calendar's weekdays, and the day that starts the registers' and the
// course pupils' heading of each course ("Montag 16:00, Hall A"), a
// right-to-left name set apart as a run of its own. The rows keep the order
// they had: the calendar's by the stored day number, Sunday first, the
// others' by course title.
TEST_F(LocaleCopies, WeekdaysPrintAsTheOfficesLocaleNamesThem) {
    const struct {
        const char* locale;
        const char *monday, *tuesday, *wednesday, *saturday;
    } cases[] = {
        {"en_GB", "Monday", "Tuesday", "Wednesday", "Saturday"},
        {"de_DE", "Montag", "Dienstag", "Mittwoch", "Samstag"},
        {"fr_FR", "lundi", "mardi", "mercredi", "samedi"},
        {"ar_EG", "\u2067\u0627\u0644\u0627\u062b\u0646\u064a\u0646\u2069",
         "\u2067\u0627\u0644\u062b\u0644\u0627\u062b\u0627\u0621\u2069",
         "\u2067\u0627\u0644\u0623\u0631\u0628\u0639\u0627\u0621\u2069",
         "\u2067\u0627\u0644\u0633\u0628\u062a\u2069"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        useLocale(QLocale(QString::fromLatin1(c.locale)));
        const QString mon = QString::fromUtf8(c.monday), tue = QString::fromUtf8(c.tuesday),
                      wed = QString::fromUtf8(c.wednesday), sat = QString::fromUtf8(c.saturday);
        // The weekday names a report prints, alone or starting a text, in
        // the order of its rows.
        const auto printedDays = [&](const QString& name) {
            request(source + u'/' + name);
            EXPECT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
            std::vector<std::pair<int, QString>> found;
            for (const report::Page& p : GCR_Report->pages())
                for (const report::PlacedItem& it : p.items)
                    if (it.type == report::PlacedItem::Text)
                        for (const QString& day : {mon, tue, wed, sat})
                            if (it.text == day || it.text.startsWith(day + u' '))
                                found.emplace_back(it.row, day);
            std::stable_sort(found.begin(), found.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            QStringList days;
            for (const auto& [row, text] : found)
                days << text;
            return days;
        };
        // Autumn: lessons on Monday, Tuesday, Wednesday and Saturday; spring
        // on Monday, Tuesday and Wednesday.
        EXPECT_EQ(printedDays(QStringLiteral("Term_Calendar.rpt")),
                  QStringList({mon, tue, wed, sat, mon, tue, wed}));
        // Ballet 1 on Monday, Jazz on Saturday, Tap 1 on Wednesday.
        EXPECT_EQ(printedDays(QStringLiteral("Course_Costs.rpt")),
                  QStringList({mon, sat, wed, mon, wed}));
        // Each course's heading, by title (Modern, on Monday, too), and the
        // register's a term at a time: spring has no Saturday lessons.
        EXPECT_EQ(printedDays(QStringLiteral("Course_Register.rpt")),
                  QStringList({mon, sat, mon, wed, mon, mon, wed}));
        EXPECT_EQ(printedDays(QStringLiteral("Course_Pupils.rpt")),
                  QStringList({mon, sat, mon, wed}));
    }
    // The printed page of a German office names its days in German, beside
    // its German dates, and a day that starts a longer text too.
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    for (const char* name :
         {"Term_Calendar.rpt", "Course_Costs.rpt", "Course_Register.rpt", "Course_Pupils.rpt"}) {
        SCOPED_TRACE(name);
        const QString out = tempPath(QStringLiteral("days.pdf"));
        request(source + u'/' + QLatin1String(name), QStringLiteral("9"), out);
        bool ran = false;
        const testsupport::DaysOfAStep days = testsupport::daysOf([&] { ran = GCR_Run_Export(); });
        ASSERT_TRUE(ran) << boxes.boxTexts().join(u'|').toStdString();
        const QString page = pdfText(out);
        EXPECT_TRUE(page.contains(QStringLiteral("Montag"))) << page.toStdString();
        for (const char* english : {"Monday", "Tuesday", "Wednesday", "Saturday"})
            EXPECT_FALSE(page.contains(QLatin1String(english))) << page.toStdString();
        if (QLatin1String(name) != QLatin1String("Course_Register.rpt") &&
            QLatin1String(name) != QLatin1String("Course_Pupils.rpt")) {
            EXPECT_TRUE(days.onEitherHolds([&](QDate day) {
                return page.contains(ui::formatDate(day, Glob_Formats.Fmt_Long_Date));
            })) << page.toStdString();
        } else {
            EXPECT_TRUE(page.contains(QStringLiteral("Montag 16:00, Hall A")))
                << page.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, LocaleOrders,
                         ::testing::Values(OrderCase{0, ".", "/", "Sep 10 2024"},
                                           OrderCase{1, ":", ".", "10 Sep 2024"},
                                           OrderCase{2, ":", "-", "2024 Sep 10"}));

TEST_F(LocaleCopies, AnEarlierGenerationIsReplacedWhole) {
    QDir().mkpath(dest());
    const QString stale = dest() + QStringLiteral("/Removed.rpt");
    QFile f(stale);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Not report files by their extension: never copied.
    for (const char* name : {"/Upper.RPT", "/notes.txt"}) {
        QFile other(source + QLatin1String(name));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(generate());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/Upper.RPT")));
    EXPECT_FALSE(QFile::exists(dest() + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFile::exists(dest() + QStringLiteral("/PrtHead.rpt")));
}

TEST_F(LocaleCopies, CancellingRemovesTheFolderWhateverHadBeenCopied) {
    // The Cancel Generation button is pressed at a random point of the copying.
    const int turns = randomTurnOfTheCopying(source);
    SCOPED_TRACE(turns);
    strikeAfter(turns, [] { GCR_Generate_State = 2; });
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    QString dir, list;
    EXPECT_FALSE(GCR_Generate_Reports(dir, list));
    EXPECT_FALSE(QFileInfo::exists(dest()));
    ASSERT_FALSE(boxes.boxTexts().isEmpty());
    EXPECT_EQ(boxes.boxTexts().last(),
              QStringLiteral("Generation Abandoned - generate directory being deleted"));
}

// The program told to end while the copies are made: the generation stops
// as a cancelled one does, rather than going on writing report files.
TEST_F(LocaleCopies, EndingTheProgramStopsTheCopyingAndRemovesTheFolder) {
    const int turns = randomTurnOfTheCopying(source);
    SCOPED_TRACE(turns);
    strikeAfter(turns, [] { ui::endProgram(); });
    boxes.queueAnswer(ui::AnswerYes); // "About to create a new folder ..."
    QString dir, list;
    EXPECT_FALSE(GCR_Generate_Reports(dir, list));
    EXPECT_TRUE(dir.isEmpty() && list.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dest()));
}

TEST_F(LocaleCopies, RefusedOrImpossibleGenerationsCreateNothing) {
    struct Case {
        const char* name;
        std::function<void(LocaleCopies&)> prepare;
        std::initializer_list<int> answers;
        const char* firstBox; // "" none
    };
    const Case cases[] = {
        {"the locale needs no change and no copy is wanted",
         [](LocaleCopies&) { Glob_Formats.Default_Formats = true; },
         {ui::AnswerNo},
         "There are no changes needed to the standard reports."},
        {"the standard header is missing",
         [](LocaleCopies& t) { QFile::remove(t.source + QStringLiteral("/PrtHead.rpt")); },
         {ui::AnswerOk},
         "Could not find a header file in "},
        {"no report list is set",
         [](LocaleCopies&) { Glob_Settings.RepLst_File = QString(); },
         {},
         ""},
        {"the user declines the new folder",
         [](LocaleCopies&) {},
         {ui::AnswerNo},
         "About to create a new folder with report files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Startup_Settings settings = Glob_Settings;
        const Display_Formats formats = Glob_Formats;
        c.prepare(*this);
        boxes.clear();
        boxes.queueAnswers(c.answers);
        QString dir = QStringLiteral("x"), list = QStringLiteral("x");
        EXPECT_FALSE(GCR_Generate_Reports(dir, list));
        EXPECT_TRUE(dir.isEmpty() && list.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dest()));
        if (*c.firstBox) {
            ASSERT_FALSE(boxes.boxTexts().isEmpty());
            EXPECT_TRUE(boxes.boxTexts().first().startsWith(QLatin1String(c.firstBox)));
        } else {
            EXPECT_TRUE(boxes.boxTexts().isEmpty());
        }
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        Glob_Settings = settings;
        Glob_Formats = formats;
        QFile::copy(QStringLiteral(BREVALTO_REPORT_FORMATS "/PrtHead.rpt"),
                    source + QStringLiteral("/PrtHead.rpt"));
    }
}

TEST_F(LocaleCopies, SubreportFieldsAreAdjustedAndSixSubreportsAreTooMany) {
    // A report with one subreport: its fields follow the locale too.
    const QString one = source + QStringLiteral("/WithSub.rpt");
    QFile::copy(fixture(QStringLiteral("family_invoices.rpt")), one);
    Glob_Formats.Date_Order = 0;
    ASSERT_TRUE(generate()) << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString();
    QList<QJsonObject> fields;
    fieldObjects(json(dest() + QStringLiteral("/WithSub.rpt")), fields);
    for (const QJsonObject& f : fields)
        EXPECT_EQ(f.value(QStringLiteral("dateOrder")).toInt(-1), 0);
    EXPECT_GT(fields.size(), 3);

    // Six subreport objects in one file stop the generation.
    QJsonObject six = json(one);
    QJsonArray areas = six.value(QStringLiteral("areas")).toArray();
    bool found = false;
    for (int ai = 0; ai < areas.size() && !found; ++ai) {
        QJsonObject area = areas[ai].toObject();
        QJsonArray sections = area.value(QStringLiteral("sections")).toArray();
        for (int si = 0; si < sections.size() && !found; ++si) {
            QJsonObject section = sections[si].toObject();
            QJsonObject sub;
            for (const auto& o : section.value(QStringLiteral("objects")).toArray())
                if (o.toObject().value(QStringLiteral("kind")).toInt() == 5)
                    sub = o.toObject();
            if (sub.isEmpty())
                continue;
            QJsonArray objects;
            for (int i = 0; i < 6; ++i) {
                QJsonObject copy = sub;
                copy[QStringLiteral("name")] = QStringLiteral("Sub%1").arg(i);
                QJsonObject inner = copy.value(QStringLiteral("subreport")).toObject();
                inner[QStringLiteral("name")] = QStringLiteral("Sub%1").arg(i);
                copy[QStringLiteral("subreport")] = inner;
                objects.append(copy);
            }
            section[QStringLiteral("objects")] = objects;
            sections[si] = section;
            area[QStringLiteral("sections")] = sections;
            areas[ai] = area;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    six[QStringLiteral("areas")] = areas;
    QFile::remove(one);
    QFile out(one);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(six).toJson());
    out.close();
    boxes.clear();
    boxes.queueAnswer(ui::AnswerYes);
    boxes.queueAnswer(ui::AnswerOk);
    QString dir, list;
    EXPECT_FALSE(GCR_Generate_Reports(dir, list));
    EXPECT_TRUE(boxes.boxTexts().last().startsWith(QStringLiteral("too many subreports in ") + one))
        << boxes.boxTexts().join(QStringLiteral(" | ")).toStdString();
}

} // namespace
