// The report engine on its own: the formula language, report files and the
// layout, over a small table made through the engine layer.
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/report/formula.h"
#include "platform/report/model.h"
#include "platform/report/pagination.h"
#include "platform/report/report.h"
#include "platform/report/tempfiles.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/tests/report_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

using report::formula::FValue;

namespace {

// Evaluates a formula over one row of named fields.
class MapContext : public report::formula::Context {
public:
    QHash<QString, FValue> fields;
    FValue field(const QString& ref) override { return fields.value(ref); }
    FValue formula(const QString&) override { return {}; }
    FValue aggregate(bool, const report::formula::NodePtr&) override { return FValue::number(0); }
};

FValue eval(const QString& text, MapContext& cx) {
    return report::formula::evaluate(report::formula::parse(text), cx);
}

} // namespace

TEST(ReportFormula, EvaluatesTheLanguage) {
    MapContext cx;
    cx.fields.insert(QStringLiteral("t.name"), FValue::str(QStringLiteral(" Adams ")));
    cx.fields.insert(QStringLiteral("t.n"), FValue::number(3));
    cx.fields.insert(QStringLiteral("t.day"), FValue::fromDate(QDate(2004, 3, 5)));
    struct Case {
        const char* text;
        const char* result; // ToText of the value
    } cases[] = {
        {"{T.N} = 3 AND {t.n} <> 4", "True"},
        {"{t.n} = 2 or not ({t.n} > 5)", "True"},
        {"{T.Day} = Date(2004,3,5)", "True"},
        {"({T.Day} = Date(2004,3,4) OR {T.Day} = Date(2004,3,5))", "True"},
        {"{t.n} in [1, 2, 3]", "True"},
        {"Trim({t.name}) & '-' & UpperCase(\"x\")", "Adams-X"},
        {"if {t.n} > 2 then \"big\" else \"small\"", "big"},
        {"({t.n} + 1) * 2 / 4", "2"},
        {"IsNull({t.missing})", "True"},
        {"{t.missing} = 1", ""},
        {"Year({t.day}) * 100 + Month({t.day})", "200403"},
        {"ToText({t.n}, 2)", "3.00"},
        {"'it''s'", "it's"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report::formula::toText(eval(QString::fromUtf8(c.text), cx), cx),
                  QString::fromUtf8(c.result))
            << c.text;
}

// Round prints money as an office rounds it: half away from zero on the
// decimal a number stands for, to any places, where the double alone would
// round the V.A.T. in 400.35 at 20% (66.725) down.
TEST(ReportFormula, RoundIsHalfAwayFromZeroOnTheDecimal) {
    MapContext cx;
    cx.fields.insert(QStringLiteral("t.total"), FValue::number(400.35));
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"Round({t.total} * 20 / (100 + 20), 2)", 66.73},
        {"Round(-{t.total} * 20 / (100 + 20), 2)", -66.73},
        {"Round(1.005, 2)", 1.01},
        {"Round(182.175, 2)", 182.18},
        {"Round(0.125, 2)", 0.13},
        {"Round(2.5)", 3},
        {"Round(-2.5, 0)", -3},
        {"Round(1.0005, 3)", 1.001},
        {"Round(12.344, 2)", 12.34},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.text), cx).num, c.value) << c.text;
}

TEST(ReportFormula, SyntaxErrorsSayWhatAndWhere) {
    struct Case {
        const char* text;
        const char* message;
        int position;
    } cases[] = {
        {"{T.N} = ", "The formula ends too early", 8},
        {"\"open", "The string is missing its closing quote", 0},
        {"{T.N", "The field name is missing its closing brace", 0},
        {"Frobnicate(1)", "The name 'frobnicate' is not known", 0},
        {"(1 + 2", "The ) or other punctuation is missing: ')' expected", 6},
        {"1 2", "The remaining text does not appear to be part of the formula", 2},
        {"Date(1, 2)", "The function date takes 3 argument(s)", 10},
        {"{T} = 1", "This field name is not known: {T}", 0},
    };
    for (const Case& c : cases) {
        try {
            report::formula::parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const report::formula::FormulaSyntax& e) {
            EXPECT_EQ(e.message, QString::fromUtf8(c.message)) << c.text;
            EXPECT_EQ(e.position, c.position) << c.text;
        }
    }
    // Runaway nesting is refused, not a crash.
    EXPECT_THROW(report::formula::parse(QString(5000, QLatin1Char('(')) + QStringLiteral("1")),
                 report::formula::FormulaSyntax);
}

TEST(ReportFormula, RuntimeFaultsAreErrorsNotCrashes) {
    MapContext cx;
    cx.fields.insert(QStringLiteral("t.s"), FValue::str(QStringLiteral("x")));
    for (const char* text :
         {"1 / 0", "{t.s} * 2", "{t.s} > Date(2000,1,1)", "Year({t.s})", "Date(2001, 2, 30)"})
        EXPECT_THROW(eval(QString::fromUtf8(text), cx), report::formula::FormulaRuntime) << text;
}

// --- Report files and layout -------------------------------------------------

class ReportEngine : public ReportFixture {
protected:
    void SetUp() override {
        createDatabase(QStringLiteral("items.mdb"));
        database->execute(QStringLiteral(
            "CREATE TABLE Items (Item_id LONG, Item_Name TEXT(100), Amount CURRENCY, Day DATETIME, "
            "Grp TEXT(10))"));
        report::testing::setDefaultPrinter(report::PrinterSettings{
            QStringLiteral("Office"), report::paper::A4, report::orientation::Portrait});
    }
    void TearDown() override { report::testing::resetDefaultPrinter(); }

    void addItems(int n, const QString& group = QStringLiteral("A")) {
        db::Transaction trans(workspace);
        for (int i = 0; i < n; ++i)
            database->execute(QStringLiteral("INSERT INTO Items VALUES (%1, 'Item %1', %2, "
                                             "#3/5/2004#, '%3')")
                                  .arg(next_++)
                                  .arg(i + 0.5)
                                  .arg(group));
        trans.commit();
    }

    // A list of items: a group on Grp (optionally new page before each), a
    // details section with the given object, a page footer with page n of m.
    QJsonObject list(const QJsonObject& detail, bool newPage = false) {
        return list(QJsonArray{detail}, newPage);
    }
    // The same with the given objects side by side in the details section.
    QJsonObject list(const QJsonArray& details, bool newPage = false) {
        auto sec = [](int h, QJsonArray objects) {
            return QJsonObject{
                {"kind", 0},
                {"sections", QJsonArray{QJsonObject{{"height", h}, {"objects", objects}}}}};
        };
        QJsonArray areas;
        auto add = [&](int kind, int h, QJsonArray objects) {
            QJsonObject a = sec(h, objects);
            a[QStringLiteral("kind")] = kind;
            areas.append(a);
        };
        add(1, 300,
            {QJsonObject{
                {"kind", 2}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 280}, {"text", "Items"}}});
        add(2, 300,
            {QJsonObject{
                {"kind", 2}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 280}, {"text", "Header"}}});
        add(3, 300,
            {QJsonObject{{"kind", 1},
                         {"x", 0},
                         {"y", 0},
                         {"w", 4000},
                         {"h", 280},
                         {"field", "\"Group \" & {Items.Grp}"}}});
        add(4, 280, details);
        add(5, 300,
            {QJsonObject{{"kind", 1},
                         {"x", 0},
                         {"y", 0},
                         {"w", 4000},
                         {"h", 280},
                         {"field", "Count({Items.Item_id})"}}});
        add(7, 300,
            {QJsonObject{
                {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 280}, {"field", "PageNofM"}}});
        add(8, 300, {});
        return QJsonObject{
            {"format", "brevalto-report"},
            {"version", 1},
            {"title", "Items"},
            {"tables", QJsonArray{QJsonObject{{"alias", "Items"}, {"name", "Items"}}}},
            {"groups", QJsonArray{QJsonObject{{"key", "{Items.Grp}"}, {"newPageBefore", newPage}}}},
            {"sort", QJsonArray{QJsonObject{{"field", "{Items.Item_id}"}}}},
            {"areas", areas}};
    }
    // Gives the items `where` selects a name long enough to wrap: 40 words.
    QString giveLongName(const QString& where) {
        const QString name =
            QString(40, QLatin1Char('w')).split(QString()).join(QLatin1Char(' ')).trimmed();
        database->execute(
            QStringLiteral("UPDATE Items SET Item_Name = '%1' WHERE %2").arg(name, where));
        return name;
    }
    // The details' usual object: the item's name.
    static QJsonObject nameField() {
        return QJsonObject{{"kind", 1}, {"x", 0},   {"y", 0},
                           {"w", 4000}, {"h", 260}, {"field", "{Items.Item_Name}"}};
    }
    // The item's name at x, w wide, in a font of the given size.
    static QJsonObject nameField(int x, int w, double size, bool canGrow) {
        QJsonObject field = nameField();
        field[QStringLiteral("x")] = x;
        field[QStringLiteral("w")] = w;
        field[QStringLiteral("font")] = QJsonObject{{"size", size}};
        if (canGrow)
            field[QStringLiteral("canGrow")] = true;
        return field;
    }
    // A list of the items grouped by their amount, the groups ordered by
    // sortBy, each group's heading printing the formula given.
    QJsonObject keyedByAmount(const QString& sortBy, const QString& heading) {
        QJsonObject json = list(nameField());
        json[QStringLiteral("groups")] =
            QJsonArray{QJsonObject{{"key", "{Items.Amount}"}, {"sortBy", sortBy}}};
        QJsonArray areas = json[QStringLiteral("areas")].toArray();
        QJsonObject header = areas[2].toObject();
        QJsonObject field = nameField();
        field[QStringLiteral("field")] = heading;
        header[QStringLiteral("sections")] =
            QJsonArray{QJsonObject{{"height", 300}, {"objects", QJsonArray{field}}}};
        areas[2] = header;
        json[QStringLiteral("areas")] = areas;
        return json;
    }
    std::unique_ptr<report::Report> open(const QJsonObject& json) { return openReport(json); }
    // The height of each printed item showing text, by the item's place
    // from the left margin.
    static std::map<int, std::vector<int>> heightsOf(report::Report& r, const QString& text) {
        std::map<int, std::vector<int>> heights;
        for (const auto& page : r.pages())
            for (const auto& it : page.items)
                if (it.text == text)
                    heights[it.x - r.pageSetup().left].push_back(it.h);
        return heights;
    }
    static QStringList texts(const report::Page& page) {
        QStringList out;
        for (const auto& it : page.items)
            if (it.type == report::PlacedItem::Text)
                out << it.text;
        return out;
    }

    int next_ = 1;
};

TEST_F(ReportEngine, PagesBreakAndCarryTheirNumbers) {
    addItems(70);
    auto r = open(list(QJsonObject{
        {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 260}, {"field", "{Items.Item_Name}"}}));
    const auto& pages = r->pages();
    ASSERT_EQ(pages.size(), 2u);
    const QStringList p1 = texts(pages[0]), p2 = texts(pages[1]);
    EXPECT_EQ(p1.first(), QStringLiteral("Items")); // report header above the page header
    EXPECT_EQ(p1.at(1), QStringLiteral("Header"));
    EXPECT_TRUE(p1.contains(QStringLiteral("Page 1 of 2")));
    EXPECT_TRUE(p2.contains(QStringLiteral("Page 2 of 2")));
    EXPECT_EQ(p2.first(), QStringLiteral("Header"));
    EXPECT_TRUE(p2.contains(QStringLiteral("70"))); // the group's count
    // Nothing runs into the page footer.
    const report::PageSetup ps = r->pageSetup();
    for (const auto& page : pages) {
        for (const auto& it : page.items) {
            if (it.text.startsWith(QStringLiteral("Item "))) {
                EXPECT_LE(it.y + it.h, ps.heightTwips - ps.bottom - 300);
            }
        }
    }
}

TEST_F(ReportEngine, NewPageBeforeEachGroupButTheFirst) {
    addItems(2, QStringLiteral("A"));
    addItems(2, QStringLiteral("B"));
    addItems(2, QStringLiteral("C"));
    auto r = open(list(QJsonObject{{"kind", 1},
                                   {"x", 0},
                                   {"y", 0},
                                   {"w", 4000},
                                   {"h", 260},
                                   {"field", "{Items.Item_Name}"}},
                       true));
    ASSERT_EQ(r->pageCount(), 3);
    EXPECT_TRUE(texts(r->pages()[1]).contains(QStringLiteral("Group B")));
    EXPECT_FALSE(texts(r->pages()[1]).contains(QStringLiteral("Group A")));
}

TEST_F(ReportEngine, CanGrowTextPushesTheNextSectionDown) {
    addItems(2);
    database->execute(
        QStringLiteral("UPDATE Items SET Item_Name = '%1' WHERE Item_id = 1")
            .arg(QString(30, QLatin1Char('w')).split(QString()).join(QLatin1Char(' ')).trimmed()));
    auto r = open(list(QJsonObject{{"kind", 1},
                                   {"x", 0},
                                   {"y", 0},
                                   {"w", 1500},
                                   {"h", 260},
                                   {"canGrow", true},
                                   {"field", "{Items.Item_Name}"}}));
    const auto& items = r->pages()[0].items;
    auto at = [&](const QString& prefix) {
        for (const auto& it : items)
            if (it.text.startsWith(prefix))
                return it;
        return report::PlacedItem();
    };
    const report::PlacedItem first = at(QStringLiteral("w w")),
                             second = at(QStringLiteral("Item 2"));
    EXPECT_GT(first.h, 260);
    EXPECT_GE(second.y, first.y + first.h);
}

TEST_F(ReportEngine, FieldObjectsWriteDatesInTheirOrderAndSeparators) {
    addItems(1);
    auto r = open(list(QJsonObject{
        {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 260}, {"field", "{Items.Day}"}}));
    struct Case {
        int order;
        const char* sep;
        const char* text;
    } cases[] = {{1, " ", "05 Mar 2004"}, {0, "/", "Mar/05/2004"}, {2, "-", "2004-Mar-05"}};
    for (const Case& c : cases) {
        report::ReportObject& o = r->area(4).section(1).object(1);
        o.setDateOrder(c.order);
        o.setDateSeparator1(QLatin1String(c.sep));
        o.setDateSeparator2(QLatin1String(c.sep));
        EXPECT_TRUE(texts(r->pages()[0]).contains(QLatin1String(c.text))) << c.text;
    }
    // Save-as keeps the settings, in the current format only.
    const QString copy = dir.filePath(QStringLiteral("copy.rpt"));
    r->saveAs(copy, report::SaveAsCurrentFormat);
    auto again = app->openReport(copy);
    EXPECT_EQ(again->area(4).section(1).object(1).dateOrder(), 2);
    EXPECT_EQ(again->area(4).section(1).object(1).dateSeparator2(), QStringLiteral("-"));
    EXPECT_THROW(r->saveAs(copy, 7), report::ReportError);
}

TEST_F(ReportEngine, SavedDataIsReadUntilDiscarded) {
    addItems(3);
    auto r = open(list(QJsonObject{
        {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 260}, {"field", "{Items.Item_Name}"}}));
    ASSERT_TRUE(texts(r->pages()[0]).contains(QStringLiteral("Item 3")));
    const QString copy = dir.filePath(QStringLiteral("saved.rpt"));
    r->saveAs(copy);
    database->execute(QStringLiteral("DELETE FROM Items"));
    auto saved = app->openReport(copy);
    EXPECT_TRUE(saved->hasSavedData());
    EXPECT_TRUE(texts(saved->pages()[0]).contains(QStringLiteral("Item 3")));
    saved->discardSavedData();
    saved->table(1).setLocation(dbPath);
    EXPECT_FALSE(texts(saved->pages()[0]).contains(QStringLiteral("Item 3")));
}

TEST_F(ReportEngine, EachRowPrintsItsOwnValuesWhereValuesComeBack) {
    // Names, amounts and days that rows far apart share, and rows between
    // them with others (a null among them): a value kept once for the rows
    // that hold it is each of those rows' value, and only theirs. Read from
    // the database and again from the saved data.
    const char* rows[][3] = {{"'Ann'", "1.5", "#3/5/2004#"}, {"'Bob'", "2", "#3/6/2004#"},
                             {"'Ann'", "1.5", "#3/5/2004#"}, {"NULL", "2", "#3/6/2004#"},
                             {"'Bob'", "0", "#3/5/2004#"},   {"'ann'", "1.5", "NULL"}};
    int id = 0;
    for (const auto& row : rows) {
        database->execute(
            QStringLiteral("INSERT INTO Items VALUES (%1, %2, %3, %4, 'A')")
                .arg(++id)
                .arg(QLatin1String(row[0]), QLatin1String(row[1]), QLatin1String(row[2])));
    }
    auto r =
        open(list(QJsonObject{{"kind", 1},
                              {"x", 0},
                              {"y", 0},
                              {"w", 9000},
                              {"h", 260},
                              {"field", "ToText({Items.Item_id}) & \":\" & {Items.Item_Name} & "
                                        "\":\" & ToText({Items.Amount}) & \":\" & "
                                        "(if IsNull({Items.Day}) then \"-\" else "
                                        "ToText(Day({Items.Day})))"}}));
    const QStringList want = {"1:Ann:1.50:5", "2:Bob:2:6", "3:Ann:1.50:5",
                              "4::2:6",       "5:Bob:0:5", "6:ann:1.50:-"};
    const auto printed = [](report::Report& rep) {
        QStringList out;
        for (const auto& page : rep.pages())
            for (const auto& it : page.items)
                if (it.areaKind == report::area::Details)
                    out << it.text;
        return out;
    };
    EXPECT_EQ(printed(*r), want);
    const QString copy = dir.filePath(QStringLiteral("saved.rpt"));
    r->saveAs(copy);
    database->execute(QStringLiteral("DELETE FROM Items"));
    auto saved = app->openReport(copy);
    ASSERT_TRUE(saved->hasSavedData());
    EXPECT_EQ(printed(*saved), want);
}

TEST_F(ReportEngine, SortsGroupsAndRowsByTheirKeysInTheLocalesOrder) {
    // Group B before A (descending); within a group, names without regard
    // to case, an accented letter after its plain one, an empty name first
    // and rows with equal keys in the order read. (Names whose order is the
    // same in every locale.)
    const std::pair<const char*, const char*> rows[] = {
        {"A", "bravo"}, {"B", "zoe"}, {"A", "alpha"},   {"A", nullptr}, {"B", "Zoë"},
        {"A", "Alpha"}, {"B", "Eve"}, {"A", "charlie"}, {"B", "eric"},
    };
    int id = 0;
    for (const auto& [group, name] : rows)
        database->execute(QStringLiteral("INSERT INTO Items (Item_id, Item_Name, Grp) VALUES "
                                         "(%1, %2, '%3')")
                              .arg(++id)
                              .arg(name ? QStringLiteral("'%1'").arg(QString::fromUtf8(name))
                                        : QStringLiteral("Null"),
                                   QString::fromUtf8(group)));
    QJsonObject json = list(QJsonObject{{"kind", 1},
                                        {"x", 0},
                                        {"y", 0},
                                        {"w", 4000},
                                        {"h", 260},
                                        {"field", "\"[\" & {Items.Item_Name} & \"]\""}});
    json[QStringLiteral("groups")] =
        QJsonArray{QJsonObject{{"key", "{Items.Grp}"}, {"descending", true}}};
    json[QStringLiteral("sort")] = QJsonArray{QJsonObject{{"field", "{Items.Item_Name}"}}};
    auto r = open(json);
    QStringList names;
    for (const QString& t : texts(r->pages()[0]))
        if (t.startsWith(u'['))
            names << t;
    EXPECT_EQ(names.join(u' '),
              QStringLiteral("[eric] [Eve] [zoe] [Zoë] [] [alpha] [Alpha] [bravo] [charlie]"));
}

TEST_F(ReportEngine, PagesAreLaidOutAgainOnlyForOtherPaper) {
    addItems(3);
    auto r = open(list(QJsonObject{
        {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 260}, {"field", "{Items.Item_Name}"}}));
    const report::Page* laidOut = r->pages().data();
    // The default printer's paper is the report's: the pages stand.
    r->setPaperSize(report::paper::Default);
    r->setPaperOrientation(report::orientation::Default);
    r->setPaperSize(report::paper::A4);
    EXPECT_EQ(r->pages().data(), laidOut);
    r->setPaperOrientation(report::orientation::Landscape);
    EXPECT_NE(r->pages().data(), laidOut);
    EXPECT_GT(r->pageSetup().widthTwips, r->pageSetup().heightTwips);
}

TEST_F(ReportEngine, TablesNeverReadTheLocationStoredInTheFile) {
    QJsonObject json =
        list(QJsonObject{{"kind", 2}, {"x", 0}, {"y", 0}, {"w", 100}, {"h", 100}, {"text", "x"}});
    json[QStringLiteral("tables")] =
        QJsonArray{QJsonObject{{"alias", "Items"}, {"name", "Items"}, {"location", dbPath}}};
    const QString path = dir.filePath(QStringLiteral("stored.rpt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(json).toJson());
    f.close();
    auto r = app->openReport(path);
    try {
        r->run();
        ADD_FAILURE() << "ran on the stored location";
    } catch (const report::ReportError& e) {
        EXPECT_EQ(e.number(), report::rerr::NotLocated);
        EXPECT_TRUE(e.description().contains(QStringLiteral("Items")))
            << e.description().toStdString();
    }
    EXPECT_THROW(r->table(1).setLocation(dir.filePath(QStringLiteral("closed.mdb"))),
                 report::ReportError);
    EXPECT_FALSE(r->table(1).located());
}

TEST_F(ReportEngine, MalformedFilesAreRefusedWithThePlace) {
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> change;
        const char* message;
    } cases[] = {
        {"no tables", [](QJsonObject& j) { j.remove(QStringLiteral("tables")); },
         "the report names no table"},
        {"areas",
         [](QJsonObject& j) {
             QJsonArray a = j[QStringLiteral("areas")].toArray();
             a.removeAt(2);
             j[QStringLiteral("areas")] = a;
         },
         "must have 7 areas"},
        {"kind",
         [](QJsonObject& j) {
             QJsonArray a = j[QStringLiteral("areas")].toArray();
             QJsonObject d = a[3].toObject();
             d[QStringLiteral("kind")] = 5;
             a[3] = d;
             j[QStringLiteral("areas")] = a;
         },
         "at areas[3]: area kind 5 stands where kind 4 belongs"},
        {"formula", [](QJsonObject& j) { j[QStringLiteral("recordSelection")] = "{Items.Grp} = "; },
         "at recordSelection: the formula \"{Items.Grp} = \" does not read"},
        {"margin",
         [](QJsonObject& j) {
             j[QStringLiteral("margins")] = QJsonObject{{"left", "wide"}};
         },
         "at margins: \"left\" must be a number"},
        {"printOn",
         [](QJsonObject& j) {
             QJsonArray a = j[QStringLiteral("areas")].toArray();
             QJsonObject d = a[3].toObject();
             QJsonObject sec = d[QStringLiteral("sections")].toArray()[0].toObject();
             QJsonObject o = sec[QStringLiteral("objects")].toArray()[0].toObject();
             o[QStringLiteral("printOn")] = "sometimes";
             sec[QStringLiteral("objects")] = QJsonArray{o};
             d[QStringLiteral("sections")] = QJsonArray{sec};
             a[3] = d;
             j[QStringLiteral("areas")] = a;
         },
         "at areas[3].sections[0].objects[0]: \"printOn\" must be"},
    };
    for (const Case& c : cases) {
        QJsonObject json = list(
            QJsonObject{{"kind", 2}, {"x", 0}, {"y", 0}, {"w", 100}, {"h", 100}, {"text", "x"}});
        c.change(json);
        const QString path = dir.filePath(QStringLiteral("bad.rpt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(json).toJson());
        f.close();
        try {
            app->openReport(path);
            ADD_FAILURE() << c.what;
        } catch (const report::ReportError& e) {
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Report file ") + path))
                << c.what;
            EXPECT_TRUE(e.description().contains(QLatin1String(c.message)))
                << c.what << ": " << e.description().toStdString();
        }
    }
}

// --- Pages that hold together --------------------------------------------------

namespace {

QJsonObject textAt(int y, const QString& text, int h = 260) {
    return QJsonObject{{"kind", 2}, {"x", 0}, {"y", y}, {"w", 4000}, {"h", h}, {"text", text}};
}

// The page (0-based) a text is on, -1 when on none; the first such page.
int pageOf(const std::vector<report::Page>& pages, const QString& text) {
    for (size_t p = 0; p < pages.size(); ++p)
        for (const auto& it : pages[p].items)
            if (it.text == text)
                return int(p);
    return -1;
}

} // namespace

TEST_F(ReportEngine, CanGrowTextPushesTheObjectsBelowItInItsSection) {
    addItems(2);
    const QString longName = giveLongName(QStringLiteral("Item_id = 1"));
    QJsonObject json = list(QJsonObject{{"kind", 1},
                                        {"x", 0},
                                        {"y", 0},
                                        {"w", 1500},
                                        {"h", 260},
                                        {"canGrow", true},
                                        {"field", "{Items.Item_Name}"}});
    // Beside the growing field, a text on its first line stays; below it, a
    // text and a line move down by the growth.
    QJsonArray areas = json[QStringLiteral("areas")].toArray();
    QJsonObject details = areas[3].toObject();
    QJsonObject sec = details[QStringLiteral("sections")].toArray()[0].toObject();
    QJsonArray objects = sec[QStringLiteral("objects")].toArray();
    QJsonObject beside = textAt(0, QStringLiteral("Beside"));
    beside[QStringLiteral("x")] = 2000;
    objects.append(beside);
    objects.append(textAt(300, QStringLiteral("Below")));
    objects.append(QJsonObject{{"kind", 3}, {"x", 0}, {"y", 580}, {"x2", 4000}, {"y2", 580}});
    sec[QStringLiteral("objects")] = objects;
    sec[QStringLiteral("height")] = 600;
    details[QStringLiteral("sections")] = QJsonArray{sec};
    areas[3] = details;
    json[QStringLiteral("areas")] = areas;
    auto r = open(json);
    const auto& items = r->pages()[0].items;
    std::vector<report::PlacedItem> grown, below, beside2, lines;
    for (const auto& it : items) {
        if (it.text == longName)
            grown.push_back(it);
        else if (it.text == QLatin1String("Below"))
            below.push_back(it);
        else if (it.text == QLatin1String("Beside"))
            beside2.push_back(it);
        else if (it.type == report::PlacedItem::Line)
            lines.push_back(it);
    }
    ASSERT_EQ(grown.size(), 1u);
    ASSERT_EQ(below.size(), 2u);
    ASSERT_EQ(lines.size(), 2u);
    const int growth = grown[0].h - 260;
    EXPECT_GT(growth, 0);
    // The first row's objects: the grown field's, below it by the growth.
    EXPECT_EQ(beside2[0].y, grown[0].y);
    EXPECT_EQ(below[0].y, grown[0].y + 300 + growth);
    EXPECT_GE(below[0].y, grown[0].y + grown[0].h);
    EXPECT_EQ(lines[0].y, grown[0].y + 580 + growth);
    // The section grew by as much: the second row starts below it all.
    EXPECT_EQ(below[1].y, grown[0].y + 600 + growth + 300);
}

TEST_F(ReportEngine, GroupsHoldTogetherAcrossPageBreaks) {
    // The body of a page runs from 1320 (report and page header) or 1020 to
    // 15818 (above the page footer); group header and footer take 300 each
    // and an item 280.
    struct Case {
        const char* what;
        int before;           // items of group A
        int after;            // items of group B
        QString onPage2First; // the first text under the page header of page 2
        QStringList onPage1, onPage2;
        QStringList notOnPage1;
    } cases[] = {
        {"a short group that does not fit moves whole",
         47,
         3,
         "Group B",
         {"Group A", "47"},
         {"Group B", "Item 48", "Item 50", "3"},
         {"Group B", "Item 48"}},
        {"a long group's header moves with its first lines",
         48,
         60,
         "Group B",
         {"Group A", "48"},
         {"Group B", "Item 49", "Item 50"},
         {"Group B"}},
        {"a long group's header that fits with two lines stays; its header is repeated",
         44,
         60,
         "Group B",
         {"Group A", "44", "Group B", "Item 45", "Item 46"},
         {"Group B", "Item 49"},
         {}},
        {"a footer takes the group's last line along",
         50,
         0,
         "Group A",
         {"Group A", "Item 49"},
         {"Group A", "Item 50", "50"},
         {"Item 50", "50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        database->execute(QStringLiteral("DELETE FROM Items"));
        next_ = 1;
        addItems(c.before, QStringLiteral("A"));
        addItems(c.after, QStringLiteral("B"));
        QJsonObject json = list(QJsonObject{{"kind", 1},
                                            {"x", 0},
                                            {"y", 0},
                                            {"w", 4000},
                                            {"h", 260},
                                            {"field", "{Items.Item_Name}"}});
        auto r = open(json);
        const auto& pages = r->pages();
        ASSERT_GE(pages.size(), 2u);
        const QStringList p1 = texts(pages[0]), p2 = texts(pages[1]);
        for (const QString& t : c.onPage1)
            EXPECT_TRUE(p1.contains(t)) << t.toStdString();
        for (const QString& t : c.onPage2)
            EXPECT_TRUE(p2.contains(t)) << t.toStdString();
        for (const QString& t : c.notOnPage1)
            EXPECT_FALSE(p1.contains(t)) << t.toStdString();
        EXPECT_EQ(p2.at(0), QStringLiteral("Header"));
        EXPECT_EQ(p2.at(1), c.onPage2First);
        // No page ends on a group header, and a group footer (its count)
        // always follows a line of its group.
        for (const auto& page : pages) {
            const QStringList t = texts(page);
            const int footer = int(t.size()) - 1; // the page footer's "Page n of m"
            ASSERT_GE(footer, 2);
            EXPECT_FALSE(t.at(footer - 1).startsWith(QStringLiteral("Group ")))
                << t.join(u'|').toStdString();
            for (int k = 1; k < footer; ++k) {
                bool count = false;
                t.at(k).toInt(&count);
                if (count) {
                    EXPECT_TRUE(t.at(k - 1).startsWith(QStringLiteral("Item ")))
                        << t.join(u'|').toStdString();
                }
            }
        }
    }
}

TEST_F(ReportEngine, ARepeatedGroupHeaderSaysContinuedWhereTheReportAsks) {
    addItems(3, QStringLiteral("A"));
    addItems(60, QStringLiteral("B"));
    QJsonObject json = list(QJsonObject{
        {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 260}, {"field", "{Items.Item_Name}"}});
    QJsonArray areas = json[QStringLiteral("areas")].toArray();
    QJsonObject header = areas[2].toObject();
    QJsonObject sec = header[QStringLiteral("sections")].toArray()[0].toObject();
    QJsonArray objects = sec[QStringLiteral("objects")].toArray();
    QJsonObject continued = textAt(0, QStringLiteral("(continued)"));
    continued[QStringLiteral("x")] = 4200;
    continued[QStringLiteral("printOn")] = "continued";
    objects.append(continued);
    QJsonObject first = textAt(0, QStringLiteral("Starts here"));
    first[QStringLiteral("x")] = 6000;
    first[QStringLiteral("printOn")] = "first";
    objects.append(first);
    sec[QStringLiteral("objects")] = objects;
    header[QStringLiteral("sections")] = QJsonArray{sec};
    areas[2] = header;
    json[QStringLiteral("areas")] = areas;

    auto r = open(json);
    ASSERT_EQ(r->pageCount(), 2);
    const QStringList p1 = texts(r->pages()[0]), p2 = texts(r->pages()[1]);
    EXPECT_EQ(p1.count(QStringLiteral("Starts here")), 2);
    EXPECT_FALSE(p1.contains(QStringLiteral("(continued)")));
    EXPECT_EQ(p2.mid(0, 4), (QStringList{"Header", "Group B", "(continued)", p2.at(3)}));
    EXPECT_TRUE(p2.at(3).startsWith(QStringLiteral("Item ")));
    EXPECT_FALSE(p2.contains(QStringLiteral("Starts here")));

    // A group that does not repeat its header leaves the page to the page header.
    QJsonArray groups = json[QStringLiteral("groups")].toArray();
    QJsonObject g = groups[0].toObject();
    g[QStringLiteral("repeatHeader")] = false;
    groups[0] = g;
    json[QStringLiteral("groups")] = groups;
    auto plain = open(json);
    EXPECT_TRUE(texts(plain->pages()[1]).at(1).startsWith(QStringLiteral("Item ")));
}

TEST_F(ReportEngine, AGroupCanNumberItsOwnPages) {
    addItems(60, QStringLiteral("A"));
    addItems(2, QStringLiteral("B"));
    addItems(1, QStringLiteral("C"));
    QJsonObject json = list(QJsonObject{
        {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 260}, {"field", "{Items.Item_Name}"}});
    QJsonObject g = json[QStringLiteral("groups")].toArray()[0].toObject();
    g[QStringLiteral("resetPageNumber")] = true;
    json[QStringLiteral("groups")] = QJsonArray{g};
    auto r = open(json);
    const auto& pages = r->pages();
    ASSERT_EQ(pages.size(), 4u);
    const char* expected[] = {"Page 1 of 2", "Page 2 of 2", "Page 1 of 1", "Page 1 of 1"};
    for (size_t p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(texts(pages[p]).contains(QLatin1String(expected[p])))
            << p << ": " << texts(pages[p]).join(u'|').toStdString();
    EXPECT_EQ(pageOf(pages, QStringLiteral("Group B")), 2);
    EXPECT_EQ(pageOf(pages, QStringLiteral("Group C")), 3);
    EXPECT_EQ(r->recordCount(), 63);

    // Saved and read again, the group keeps both settings.
    const QString copy = dir.filePath(QStringLiteral("numbered.rpt"));
    r->saveAs(copy);
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject sg = saved[QStringLiteral("groups")].toArray()[0].toObject();
    EXPECT_TRUE(sg[QStringLiteral("resetPageNumber")].toBool());
    EXPECT_TRUE(sg[QStringLiteral("repeatHeader")].toBool());
}

TEST_F(ReportEngine, AReportThatSelectsNothingCountsNoRecord) {
    addItems(3);
    auto r = open(list(QJsonObject{
        {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 260}, {"field", "{Items.Item_Name}"}}));
    EXPECT_EQ(r->recordCount(), 3);
    r->setRecordSelectionFormula(QStringLiteral("{Items.Grp} = \"none\""));
    EXPECT_EQ(r->recordCount(), 0);
}

// A report run again takes over the formulas its run before read: each
// run reads its selection as it stands now, changed between runs, changed
// back, or left as it was.
TEST_F(ReportEngine, ARunAgainReadsEachFormulaAsItNowStands) {
    addItems(3);
    auto r = open(list(QJsonObject{
        {"kind", 1}, {"x", 0}, {"y", 0}, {"w", 4000}, {"h", 260}, {"field", "{Items.Item_Name}"}}));
    const struct {
        const char* selection;
        const char* names;
    } runs[] = {
        {"", "Item 1|Item 2|Item 3"},
        {"{Items.Item_Name} <> \"Item 2\"", "Item 1|Item 3"},
        {"{Items.Item_Name} <> \"Item 2\"", "Item 1|Item 3"},
        {"{Items.Item_Name} <> \"Item 3\"", "Item 1|Item 2"},
        {"{Items.Item_Name} <> \"Item 2\"", "Item 1|Item 3"},
        {"{Items.Item_Name} = \"Item 2\" Or {Items.Item_id} = 3", "Item 2|Item 3"},
        {"", "Item 1|Item 2|Item 3"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.selection);
        r->setRecordSelectionFormula(QString::fromUtf8(run.selection));
        r->discardSavedData();
        QStringList names;
        for (const report::Page& page : r->pages())
            for (const report::PlacedItem& it : page.items)
                if (it.areaKind == report::area::Details)
                    names << it.text;
        EXPECT_EQ(names.join(u'|'), QString::fromUtf8(run.names));
    }
}

TEST_F(ReportEngine, CanGrowMeasuresATextInEachFieldsOwnWidthAndFont) {
    addItems(3);
    const QString longName = giveLongName(QStringLiteral("Item_id <> 2"));
    // One text in three fields side by side: narrow, wide, and narrow in a
    // larger font.
    auto field = [](int x, int w, double size) { return nameField(x, w, size, true); };
    auto r =
        open(list(QJsonArray{field(0, 1500, 10), field(1600, 3000, 10), field(4700, 1500, 16)}));
    auto heights = heightsOf(*r, longName); // of each row printed
    ASSERT_EQ(heights.size(), 3u);
    for (const auto& [x, hs] : heights) {
        ASSERT_EQ(hs.size(), 2u) << x;
        EXPECT_EQ(hs[0], hs[1]) << x; // rows 1 and 3 print the same text alike
    }
    const int narrow = heights[0][0], wide = heights[1600][0], large = heights[4700][0];
    EXPECT_GT(wide, 260);
    EXPECT_GT(narrow, wide);
    EXPECT_GT(large, narrow);
}

TEST_F(ReportEngine, ADetailsTextWrapsByItsOwnFieldsWidthAndFont) {
    // One text on two rows in three fields side by side that do not grow:
    // narrow, wide enough at 10 points, and as wide at 16 points. Whether it
    // wraps is each field's own answer on every row it prints on.
    addItems(3);
    const QString text = QStringLiteral("wwwww wwwww wwwww");
    database->execute(
        QStringLiteral("UPDATE Items SET Item_Name = '%1' WHERE Item_id <> 2").arg(text));
    auto field = [](int x, int w, double size) { return nameField(x, w, size, false); };
    auto r =
        open(list(QJsonArray{field(0, 1500, 10), field(1600, 3500, 10), field(5200, 3500, 16)}));
    auto heights = heightsOf(*r, text); // of each row printed
    ASSERT_EQ(heights.size(), 3u);
    for (const auto& [x, hs] : heights)
        ASSERT_EQ(hs.size(), 2u) << x;
    for (int row = 0; row < 2; ++row) {
        EXPECT_GT(heights[0][size_t(row)], 260) << row;    // too narrow: wraps
        EXPECT_EQ(heights[1600][size_t(row)], 260) << row; // fits
        EXPECT_GT(heights[5200][size_t(row)], 260) << row; // too wide in 16 points
    }
}

TEST_F(ReportEngine, NestedGroupsRepeatBothHeadersOnAContinuationPage) {
    addItems(3, QStringLiteral("A"));
    addItems(60, QStringLiteral("B"));
    QJsonObject json = list(nameField());
    // Within each group, a group on the day (one day for all items), with
    // its own header and footer.
    QJsonArray groups = json[QStringLiteral("groups")].toArray();
    groups.append(QJsonObject{{"key", "{Items.Day}"}});
    json[QStringLiteral("groups")] = groups;
    auto area = [](int kind, const QString& text) {
        return QJsonObject{
            {"kind", kind},
            {"sections",
             QJsonArray{QJsonObject{{"height", 300}, {"objects", QJsonArray{textAt(0, text)}}}}}};
    };
    QJsonArray areas = json[QStringLiteral("areas")].toArray();
    areas.insert(3, area(3, QStringLiteral("Day heading")));
    areas.insert(5, area(5, QStringLiteral("Day end")));
    json[QStringLiteral("areas")] = areas;

    auto r = open(json);
    ASSERT_EQ(r->pageCount(), 2);
    const QStringList p1 = texts(r->pages()[0]), p2 = texts(r->pages()[1]);
    EXPECT_EQ(p1.mid(0, 5), (QStringList{"Items", "Header", "Group A", "Day heading", "Item 1"}));
    EXPECT_EQ(p1.count(QStringLiteral("Day end")), 1);
    EXPECT_EQ(p2.mid(0, 3), (QStringList{"Header", "Group B", "Day heading"}));
    EXPECT_TRUE(p2.at(3).startsWith(QStringLiteral("Item "))) << p2.at(3).toStdString();
    EXPECT_EQ(p2.mid(p2.size() - 4), (QStringList{"Item 63", "Day end", "60", "Page 2 of 2"}));
}

// Groups keyed by an id and ordered by a name: in the order of the names, a
// name before the names that extend it, two of one name in the order of
// their ids as numbers (9 before 10); rows of one id under another name
// make a group of their own. A copy saved keeps the order.
TEST_F(ReportEngine, GroupsOrderedByANameAreToldApartByTheirKey) {
    const std::tuple<int, const char*, int> rows[] = {{1, "Jazz (Sat)", 11}, {2, "Jazz", 12},
                                                      {3, "Marsh", 10},      {4, "Marsh", 9},
                                                      {5, "Marsh", 10},      {6, "Tap", 10}};
    for (const auto& [id, name, key] : rows)
        database->execute(QStringLiteral("INSERT INTO Items (Item_id, Item_Name, Amount, Grp) "
                                         "VALUES (%1, 'Item %1', %2, '%3')")
                              .arg(id)
                              .arg(key)
                              .arg(QLatin1String(name)));
    const QJsonObject json = keyedByAmount(
        QStringLiteral("{Items.Grp}"),
        QStringLiteral("\"Group \" & {Items.Grp} & \" \" & ToText({Items.Amount}, 0)"));
    auto r = open(json);
    const QString copy = dir.filePath(QStringLiteral("ordered.rpt"));
    r->saveAs(copy);
    auto again = app->openReport(copy);
    again->table(1).setLocation(dbPath);
    again->discardSavedData();
    for (report::Report* report : {r.get(), again.get()}) {
        QStringList printed;
        for (const auto& page : report->pages())
            for (const auto& it : page.items)
                if (it.areaKind == report::area::GroupHeader ||
                    it.areaKind == report::area::Details)
                    printed << it.text;
        EXPECT_EQ(printed.join(u'|'), QStringLiteral("Group Jazz 12|Item 2|Group Jazz (Sat) "
                                                     "11|Item 1|Group Marsh 9|Item 4|Group Marsh "
                                                     "10|Item 3|Item 5|Group Tap 10|Item 6"))
            << printed.join(u'|').toStdString();
    }
}

// An inner group ends where its outer group ends, even where the inner key
// runs on unchanged into the next outer group: rows A/x, B/x, B/y print
// each row once, under its own headings.
TEST_F(ReportEngine, AnInnerGroupEndsWhereItsOuterGroupEnds) {
    const std::tuple<int, const char*, const char*> rows[] = {
        {1, "x", "A"}, {2, "x", "B"}, {3, "y", "B"}};
    for (const auto& [id, name, group] : rows)
        database->execute(QStringLiteral("INSERT INTO Items (Item_id, Item_Name, Grp) VALUES "
                                         "(%1, '%2', '%3')")
                              .arg(id)
                              .arg(QLatin1String(name), QLatin1String(group)));
    QJsonObject json = list(QJsonObject{{"kind", 1},
                                        {"x", 0},
                                        {"y", 0},
                                        {"w", 4000},
                                        {"h", 260},
                                        {"field", "\"#\" & ToText({Items.Item_id}, 0)"}});
    QJsonArray groups = json[QStringLiteral("groups")].toArray();
    groups.append(QJsonObject{{"key", "{Items.Item_Name}"}});
    json[QStringLiteral("groups")] = groups;
    QJsonArray areas = json[QStringLiteral("areas")].toArray();
    QJsonObject field = nameField();
    field[QStringLiteral("field")] = QStringLiteral("\"Name \" & {Items.Item_Name}");
    areas.insert(
        3, QJsonObject{{"kind", 3},
                       {"sections",
                        QJsonArray{QJsonObject{{"height", 300}, {"objects", QJsonArray{field}}}}}});
    areas.insert(
        5, QJsonObject{
               {"kind", 5},
               {"sections", QJsonArray{QJsonObject{
                                {"height", 300},
                                {"objects", QJsonArray{textAt(0, QStringLiteral("Name end"))}}}}}});
    json[QStringLiteral("areas")] = areas;
    auto r = open(json);
    QStringList printed;
    for (const auto& page : r->pages())
        for (const QString& t : texts(page))
            if (t.startsWith(QStringLiteral("Group ")) || t.startsWith(QStringLiteral("Name")) ||
                t.startsWith(u'#'))
                printed << t;
    EXPECT_EQ(printed.join(u'|'), QStringLiteral("Group A|Name x|#1|Name end|Group B|Name x|#2|"
                                                 "Name end|Name y|#3|Name end"))
        << printed.join(u'|').toStdString();
}

// Rows come in the order of their keys however many bits the keys' ranks
// take together, and rows of equal keys in the order they were read, in a
// list long enough that a sort which does not keep them would reorder them.
TEST_F(ReportEngine, RowsComeInTheOrderOfKeysOfAnyWidthAndTiesInTheOrderRead) {
    struct Case {
        const char* what;
        int rows;
        std::function<QString(int)> name; // the name of the row of id 1, 2, ...
        QStringList sort;
        std::function<int(int)> idAt; // the id printed n-th (from 0)
    } cases[] = {
        {"300 rows of one key, in the order read",
         300,
         [](int) { return QStringLiteral("same"); },
         {"{Items.Item_Name}"},
         [](int n) { return n + 1; }},
        // 5,000 values a key take 13 bits, three keys 39: more than a
        // 32-bit word holds. The first key orders the rows backwards.
        {"three keys of 5,000 values each",
         5000,
         [](int id) { return QStringLiteral("n%1").arg(5001 - id, 5, 10, QLatin1Char('0')); },
         {"{Items.Item_Name}", "{Items.Amount}", "{Items.Item_id}"},
         [](int n) { return 5000 - n; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        database->execute(QStringLiteral("DELETE FROM Items"));
        {
            // One statement, its values bound: a statement a row would take
            // far longer to make than the report takes to run.
            db::Transaction trans(workspace);
            db::QueryDef insert = database->createQueryDef(
                QString(), QStringLiteral("PARAMETERS p_id Long, p_name Text, p_amount Long; "
                                          "INSERT INTO Items (Item_id, Item_Name, Amount, Grp) "
                                          "VALUES (p_id, p_name, p_amount, 'A')"));
            for (int id = 1; id <= c.rows; ++id) {
                insert.setParameter(QStringLiteral("p_id"), id);
                insert.setParameter(QStringLiteral("p_name"), c.name(id));
                insert.setParameter(QStringLiteral("p_amount"), (id * 7919) % 10007);
                insert.execute();
            }
            trans.commit();
        }
        QJsonObject json = list(QJsonObject{{"kind", 1},
                                            {"x", 0},
                                            {"y", 0},
                                            {"w", 4000},
                                            {"h", 260},
                                            {"field", "\"#\" & ToText({Items.Item_id}, 0)"}});
        QJsonArray sort;
        for (const QString& s : c.sort)
            sort.append(QJsonObject{{"field", s}});
        json[QStringLiteral("sort")] = sort;
        auto r = open(json);
        QStringList printed, expected;
        for (const auto& page : r->pages())
            for (const QString& t : texts(page))
                if (t.startsWith(u'#'))
                    printed << t;
        for (int n = 0; n < c.rows; ++n)
            expected << QStringLiteral("#%1").arg(c.idAt(n));
        int misplaced = 0;
        for (int n = 0; n < int(qMin(printed.size(), expected.size())); ++n)
            misplaced += printed[n] != expected[n];
        EXPECT_EQ(printed.size(), expected.size());
        EXPECT_EQ(misplaced, 0) << "first printed: " << printed.mid(0, 10).join(u' ').toStdString();
    }
}

// The CSV export makes its table a printed section at a time while the
// pages hand their sections over in print order, and from the whole set of
// sections otherwise: both make the same table, group headings over their
// rows and each value in its column.
TEST_F(ReportEngine, CsvTableIsTheSameWhetherSectionsComeInOrderOrNot) {
    addItems(2, QStringLiteral("A"));
    addItems(2, QStringLiteral("B"));
    addItems(1, QStringLiteral("C"));
    QJsonObject amount{{"kind", 1},       {"x", 4200}, {"y", 0},
                       {"w", 1200},       {"h", 260},  {"field", "{Items.Amount}"},
                       {"align", "right"}};
    auto r = open(list(QJsonArray{nameField(0, 4000, 10, false), amount}, true));
    // Kept, as the preview keeps them, to be handed over out of order.
    ASSERT_EQ(r->pages().size(), 3u);
    const auto csvOf = [&](const QString& name) {
        const QString path = dir.filePath(name);
        report::writeCsv(*r, path);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };
    const QString inOrder = csvOf(QStringLiteral("in-order.csv"));
    EXPECT_EQ(inOrder, QStringLiteral("Group A,\r\nItem 1,0.50\r\nItem 2,1.50\r\n2,\r\n"
                                      "Group B,\r\nItem 3,0.50\r\nItem 4,1.50\r\n2,\r\n"
                                      "Group C,\r\nItem 5,0.50\r\n1,\r\n"));
    // The pages handed over last first, and each page's items backwards.
    std::vector<report::Page>& pages = report::ReportFile::impl(*r).pages;
    std::reverse(pages.begin(), pages.end());
    for (report::Page& p : pages)
        std::reverse(p.items.begin(), p.items.end());
    EXPECT_EQ(csvOf(QStringLiteral("out-of-order.csv")), inOrder);
}

// A details row whose texts are set in different sizes is one record of the
// CSV: each text's first line is that of its own font, whichever font the
// export met before (the group heading's, smaller than the name's), so an
// amount level with the middle of a large name stays on the name's row.
TEST_F(ReportEngine, CsvRowOfTextsInSeveralSizesIsOneRecord) {
    addItems(2, QStringLiteral("A"));
    QJsonObject name = nameField();
    name[QStringLiteral("h")] = 700;
    name[QStringLiteral("font")] = QJsonObject{{"size", 24}};
    QJsonObject amount{{"kind", 1},       {"x", 4200}, {"y", 250},
                       {"w", 1200},       {"h", 260},  {"field", "{Items.Amount}"},
                       {"align", "right"}};
    auto r = open(list(QJsonArray{name, amount}));
    const QString path = dir.filePath(QStringLiteral("sizes.csv"));
    report::writeCsv(*r, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("Group A,\r\nItem 1,0.50\r\nItem 2,1.50\r\n2,\r\n"));
}

// An amount the page widens or sets smaller to fit its line keeps its
// field's column in the data exports, whichever side it is aligned from: a
// row far too wide for its boxes, beside ordinary rows, fills the cells
// they fill. Its centred copy moves both its edges on the page, and the one
// in a narrow box is set in less than half its size, so that its line
// reaches no lower than the middle of the name beside it.
TEST_F(ReportEngine, AnAmountFittedToItsLineKeepsItsColumnInTheDataExports) {
    addItems(3, QStringLiteral("A"));
    database->execute(QStringLiteral("UPDATE Items SET Amount = 123456789012.5 WHERE Item_id = 2"));
    const auto amountAt = [](int x, int w, const char* align) {
        return QJsonObject{
            {"kind", 1},      {"x", x},
            {"y", 0},         {"w", w},
            {"h", 260},       {"field", "{Items.Amount}"},
            {"align", align}, {"format", QJsonObject{{"decimals", 2}, {"thousands", true}}}};
    };
    auto r = open(list(QJsonArray{nameField(0, 3000, 10, false), amountAt(3000, 1300, "left"),
                                  amountAt(4300, 1300, "center"), amountAt(5600, 1300, "right"),
                                  amountAt(6900, 700, "right")}));
    const QString row = QStringLiteral("\"123,456,789,012.50\"");
    const QString csvPath = dir.filePath(QStringLiteral("fitted.csv"));
    report::writeCsv(*r, csvPath);
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(csv.readAll()),
              QStringLiteral("Group A,,,,\r\nItem 1,0.50,0.50,0.50,0.50\r\n"
                             "Item 2,%1,%1,%1,%1\r\nItem 3,2.50,2.50,2.50,2.50\r\n3,,,,\r\n")
                  .arg(row));
    // The workbook's cells, row by row: the heading, the group, the three
    // items in columns A to E, the group's count and the page's footer.
    const QString book = dir.filePath(QStringLiteral("fitted.xlsx"));
    report::writeXlsx(*r, book);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), book, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    std::map<int, QString> cells; // by row, the columns of its cells
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+)(\\d+)\""));
    for (auto m = cell.globalMatch(sheet); m.hasNext();) {
        const auto c = m.next();
        cells[c.captured(2).toInt()] += c.captured(1);
    }
    QStringList rows;
    for (const auto& [n, columns] : cells)
        rows << columns;
    EXPECT_EQ(rows, (QStringList{"A", "A", "A", "ABCDE", "ABCDE", "ABCDE", "A", "A"}))
        << sheet.toStdString();
    const int left = r->pageSetup().left;
    // The wide row's amounts as the page fits them. (The exports above lay
    // the pages out for themselves and keep them in a temporary file.)
    std::map<int, const report::PlacedItem*> wide; // by the field's place in the format
    for (const report::PlacedItem& it : r->pages().front().items)
        if (it.numeric && it.number > 1e9)
            wide[it.formatX() - left] = &it;
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_LT(wide.at(3000)->font.points, 10);
    EXPECT_NE(wide.at(4300)->x, left + 4300);
    EXPECT_NE(wide.at(4300)->x + wide.at(4300)->w, left + 5600);
    EXPECT_LT(wide.at(6900)->font.points, 5);
}

// The outputs lay a report's pages out as they write them and let each go:
// every page is written once, in order, and says "Page N of M" of the
// count, of the whole report or of the group that numbers its own pages;
// each group's footer gives its total. Read back from the text export, one
// page a form feed, and the CSV export, one record a line.
TEST_F(ReportEngine, OutputsWriteEveryPageOnceWithItsNumberAndCount) {
    const std::vector<std::pair<QString, int>> groups = {{"A", 150}, {"B", 70}, {"C", 3}};
    for (const auto& group : groups)
        addItems(group.second, group.first);
    const int items = next_ - 1;
    for (const bool ownNumbers : {false, true}) {
        SCOPED_TRACE(ownNumbers ? "each group numbers its pages" : "the report numbers its pages");
        QJsonObject json = list(nameField());
        QJsonObject g = json[QStringLiteral("groups")].toArray()[0].toObject();
        g[QStringLiteral("resetPageNumber")] = ownNumbers;
        json[QStringLiteral("groups")] = QJsonArray{g};
        auto r = open(json);
        const auto exported = [&](int format, const QString& name) {
            report::ExportOptions& o = r->exportOptions();
            o.destinationType = report::DestinationDiskFile;
            o.formatType = format;
            o.diskFileName = dir.filePath(name);
            r->exportReport(false);
            QFile f(o.diskFileName);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            return QString::fromUtf8(f.readAll());
        };
        const QStringList pages = exported(report::exportformat::Text, QStringLiteral("pages.txt"))
                                      .split(QLatin1Char('\f'));
        ASSERT_EQ(pages.size(), r->pageCount());
        ASSERT_GE(pages.size(), 5);

        // Each item once, on the page after the one before it or the same.
        std::vector<int> pageOfItem(size_t(items) + 1, -1);
        for (int p = 0; p < pages.size(); ++p)
            for (const QString& line : pages[p].split(QStringLiteral("\r\n")))
                if (line.startsWith(QStringLiteral("Item "))) {
                    const int item = line.mid(5).toInt();
                    ASSERT_TRUE(item >= 1 && item <= items) << line.toStdString();
                    EXPECT_EQ(pageOfItem[size_t(item)], -1) << "item " << item << " twice";
                    pageOfItem[size_t(item)] = p;
                }
        for (int item = 1; item <= items; ++item) {
            EXPECT_GE(pageOfItem[size_t(item)], 0) << "item " << item << " missing";
            if (item > 1) {
                EXPECT_GE(pageOfItem[size_t(item)], pageOfItem[size_t(item) - 1]);
            }
        }

        // Page N of M: numbered from each group's first page where groups
        // number their own, else from the first page of the report.
        std::vector<int> starts = {0};
        int before = 0;
        for (const auto& group : groups) {
            if (ownNumbers && before > 0) {
                ASSERT_GE(pageOfItem[size_t(before) + 1], 0);
                starts.push_back(pageOfItem[size_t(before) + 1]);
            }
            before += group.second;
        }
        starts.push_back(int(pages.size()));
        for (size_t s = 0; s + 1 < starts.size(); ++s)
            for (int p = starts[s]; p < starts[s + 1]; ++p)
                EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of %2")
                                                  .arg(p - starts[s] + 1)
                                                  .arg(starts[s + 1] - starts[s])))
                    << "page " << p + 1 << ":\n"
                    << pages[p].right(200).toStdString();

        // Every group's total, in the text and in the CSV's records.
        const QStringList records = exported(report::exportformat::Csv, QStringLiteral("pages.csv"))
                                        .split(QStringLiteral("\r\n"));
        int detailRecords = 0;
        for (const QString& record : records)
            detailRecords += record.startsWith(QStringLiteral("Item ")) ? 1 : 0;
        EXPECT_EQ(detailRecords, items);
        for (const auto& group : groups) {
            const int n = group.second;
            EXPECT_TRUE(records.contains(QString::number(n))) << n;
            const QString footer = QStringLiteral("\r\n%1\r\n").arg(n);
            EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [&](const QString& page) {
                return page.contains(footer);
            })) << n;
        }
    }
}

namespace {

// Rows kept as the given sizes say while it lasts, then as the program
// keeps them.
class KeptAs {
public:
    explicit KeptAs(const report::testing::RowSizes& sizes) { report::testing::setRowSizes(sizes); }
    ~KeptAs() { report::testing::setRowSizes(std::nullopt); }
    KeptAs(const KeptAs&) = delete;
    KeptAs& operator=(const KeptAs&) = delete;
};

report::testing::RowSizes keptIn(size_t blockRows, size_t kept, size_t heldBytes = 0) {
    report::testing::RowSizes sizes;
    sizes.blockRows = blockRows;
    sizes.kept = kept;
    sizes.heldBytes = heldBytes;
    return sizes;
}

} // namespace

// The rows a run keeps read back as they were added, whatever the spread of
// a column's values within a block of rows: one value on every row, a few,
// another on each row, a long stretch of one then another, empty values
// here and there, and the rows past the last whole block; kept in memory,
// or in blocks of a few rows in the temporary file with one block or a few
// at hand, or the blocks held in memory, all of them or the first few
// before they go to the file together with the rest; read in the order
// added, backwards, and copied in another order.
TEST(ReportSavedRows, ReadBackAsAdded) {
    using report::formula::FValue;
    for (const auto& sizes : {keptIn(1024, 4), keptIn(7, 1), keptIn(100, 3), keptIn(1, 2),
                              keptIn(7, 1, 1 << 20), keptIn(100, 3, 3000), keptIn(1, 2, 64)}) {
        SCOPED_TRACE(::testing::Message() << sizes.blockRows << " rows a block, " << sizes.kept
                                          << " at hand, " << sizes.heldBytes << " bytes held");
        KeptAs keptAs(sizes);
        report::SavedData saved;
        saved.columns =
            QStringList{QStringLiteral("t.same"), QStringLiteral("t.few"), QStringLiteral("t.each"),
                        QStringLiteral("t.stretch"), QStringLiteral("t.gaps")};
        const size_t count = 5300;
        std::vector<std::vector<FValue>> added;
        for (size_t r = 0; r < count; ++r) {
            std::vector<FValue> row{
                FValue::number(7), FValue::number(double(r % 3)),
                FValue::number(double(r * 7919 % 100003)),
                FValue::str(QStringLiteral("Name %1").arg(r / 700)),
                r % 5 == 0 ? FValue()
                           : FValue::fromDate(QDate(2020, 1, 1).addDays(qint64(r % 400)))};
            added.push_back(row);
            saved.addRow(row);
        }
        saved.shrink();
        ASSERT_EQ(saved.rowCount(), count);
        // 5,300 rows in blocks of 1,024 pack one block short of the file.
        EXPECT_EQ(saved.spilled(), sizes.heldBytes < (1 << 20) && sizes.blockRows < count);
        const auto same = [](const FValue& v, const FValue& want) {
            return v.type == want.type && v.num == want.num && v.text == want.text &&
                   v.date == want.date;
        };
        for (const bool backwards : {false, true})
            for (size_t i = 0; i < count; ++i) {
                const size_t r = backwards ? count - 1 - i : i;
                for (size_t c = 0; c < added[r].size(); ++c)
                    ASSERT_TRUE(same(saved.value(r, c), added[r][c]))
                        << "row " << r << " column " << c << (backwards ? " backwards" : "");
            }
        // Every third row, from the last.
        std::vector<int> order;
        for (int r = int(count) - 1; r >= 0; r -= 3)
            order.push_back(r);
        const auto copy = saved.inOrder(order);
        ASSERT_EQ(copy->rowCount(), order.size());
        for (size_t p = 0; p < order.size(); ++p)
            for (size_t c = 0; c < size_t(saved.columns.size()); ++c)
                ASSERT_TRUE(same(copy->value(p, c), added[size_t(order[p])][c]))
                    << "position " << p << " column " << c;
        // The copy leaves the rows it was made from as they were: they take
        // a row more, of values held and not, and every row of both reads
        // as added.
        std::vector<FValue> more{FValue::number(7), FValue::number(2), FValue::number(-1),
                                 FValue::str(QStringLiteral("Name 3")),
                                 FValue::str(QStringLiteral("new"))};
        added.push_back(more);
        saved.addRow(more);
        ASSERT_EQ(saved.rowCount(), count + 1);
        for (size_t r = 0; r <= count; r += count / 7)
            for (size_t c = 0; c < added[r].size(); ++c)
                ASSERT_TRUE(same(saved.value(r, c), added[r][c])) << "row " << r << " column " << c;
        for (size_t c = 0; c < added[count].size(); ++c)
            ASSERT_TRUE(same(saved.value(count, c), added[count][c])) << "added column " << c;
        for (size_t p = 0; p < order.size(); p += 97)
            for (size_t c = 0; c < size_t(saved.columns.size()); ++c)
                ASSERT_TRUE(same(copy->value(p, c), added[size_t(order[p])][c]))
                    << "position " << p << " column " << c << " after a row more";
    }
}

// Where the file system has no files without a name, a report's temporary
// files are made under a name and the name removed at once: nothing is left
// in the folder while the rows are kept there, nor after, whether the
// program ends well or is killed; the rows read back as added all the same.
TEST(ReportSavedRows, WithoutNamelessFilesNoNamedFileIsLeft) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto inFolder = [&] {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named files" : "files without a name");
        report::testing::RowSizes sizes = keptIn(7, 1);
        sizes.folder = dir.path();
        sizes.namedFiles = named;
        KeptAs keptAs(sizes);
        const int fd = report::openTemporaryFile(report::temporaryFilesFolder());
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(inFolder().isEmpty()) << inFolder().join(u' ').toStdString();
        char back[4] = {};
        EXPECT_EQ(::write(fd, "rows", 4), 4);
        EXPECT_EQ(::pread(fd, back, 4, 0), 4);
        EXPECT_EQ(QByteArray(back, 4), QByteArray("rows"));
        ::close(fd);

        report::SavedData saved;
        saved.columns = QStringList{QStringLiteral("t.n")};
        for (int r = 0; r < 100; ++r) {
            std::vector<report::formula::FValue> row{report::formula::FValue::number(double(r))};
            saved.addRow(row);
        }
        saved.shrink();
        EXPECT_GT(report::testing::largestTemporaryFile(), 0) << "the rows went to the file";
        EXPECT_TRUE(inFolder().isEmpty()) << inFolder().join(u' ').toStdString();
        EXPECT_EQ(saved.value(57, 0).num, 57);
    }
    EXPECT_TRUE(inFolder().isEmpty()) << inFolder().join(u' ').toStdString();
}

// A run whose rows the temporary file cannot take fails with a message that
// says so, naming the folder tried and why in the words a file written for
// the user uses, and leaves no file where the export was to go: the folder
// chosen is missing; the disk fills, in the folder TMPDIR names or, where it
// names none, in the folder the system then uses; the disk takes part of a
// write and then no more, which the system reports with no error of its own.
TEST_F(ReportEngine, RowsTheTemporaryFileCannotTakeFailTheRun) {
    addItems(300, QStringLiteral("A"));
    addItems(200, QStringLiteral("B"));
    const QString missing = dir.filePath(QStringLiteral("no such folder"));
    const QString tmpdir = dir.filePath(QStringLiteral("tmpdir"));
    ASSERT_TRUE(QDir().mkpath(tmpdir));
    const struct {
        const char* name;
        QString folder; // chosen for the rows; "" the system's
        QString TMPDIR;
        qint64 limit;     // the room the stand-in's disk has
        qint64 fileLimit; // the system's limit to a file's size, -1 none
        QString message;
    } cases[] = {
        {"the folder chosen is missing", missing, QString(), -1, -1,
         QStringLiteral("in %1: the folder %1 does not exist").arg(missing)},
        {"the disk fills in the folder TMPDIR names", QString(), tmpdir, 600, -1,
         QStringLiteral("in %1: the disk is full").arg(tmpdir)},
        {"the disk fills where TMPDIR names no folder", QString(), missing, 600, -1,
         QStringLiteral("in /tmp: the disk is full")},
        {"part of a write taken, then no more", QString(), tmpdir, -1, 700,
         QStringLiteral("in %1: the file is larger than the system lets a file be").arg(tmpdir)},
    };
    const QByteArray tmpdirBefore = qgetenv("TMPDIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report::testing::RowSizes sizes = keptIn(16, 2);
        sizes.folder = c.folder;
        sizes.limit = c.limit;
        KeptAs keptAs(sizes);
        qputenv("TMPDIR", QFile::encodeName(c.TMPDIR));
        auto r = open(list(nameField()));
        report::ExportOptions& o = r->exportOptions();
        o.destinationType = report::DestinationDiskFile;
        o.formatType = report::exportformat::Csv;
        o.diskFileName = dir.filePath(QStringLiteral("items.csv"));
        rlimit fileSize{};
        ::getrlimit(RLIMIT_FSIZE, &fileSize);
        if (c.fileLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limited{rlim_t(c.fileLimit), fileSize.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        try {
            r->exportReport(false);
            ADD_FAILURE() << "the export succeeded";
        } catch (const report::ReportError& e) {
            EXPECT_TRUE(e.description().startsWith(
                QStringLiteral("The rows read could not be kept in a temporary file ") + c.message))
                << e.description().toStdString();
        }
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        EXPECT_FALSE(QFile::exists(o.diskFileName));
    }
    qputenv("TMPDIR", tmpdirBefore);
}

// A TMPDIR that names no folder is passed over as the system passes it over:
// the rows go to /tmp, never to the program's current folder (here one that
// can take no file), and the run succeeds; so does a workbook, which is
// made in a temporary folder of its own, where TMPDIR names a file.
TEST_F(ReportEngine, RowsGoToTheSystemsTemporaryFolderWhereTMPDIRNamesNone) {
    addItems(300, QStringLiteral("A"));
    KeptAs keptAs(keptIn(16, 2));
    const QByteArray tmpdirBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("no such folder"))));
    const QString gone = dir.filePath(QStringLiteral("current"));
    ASSERT_TRUE(QDir().mkpath(gone));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(gone));
    ASSERT_TRUE(QDir().rmdir(gone));
    auto r = open(list(nameField()));
    report::ExportOptions& o = r->exportOptions();
    o.destinationType = report::DestinationDiskFile;
    o.formatType = report::exportformat::Csv;
    o.diskFileName = dir.filePath(QStringLiteral("items.csv"));
    EXPECT_NO_THROW(r->exportReport(false));
    QDir::setCurrent(before);
    qputenv("TMPDIR", tmpdirBefore);
    QFile csv(o.diskFileName);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("Item "), 300);

    const QString aFile = dir.filePath(QStringLiteral("a file"));
    QFile made(aFile);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    qputenv("TMPDIR", QFile::encodeName(aFile));
    o.formatType = report::exportformat::Excel;
    o.diskFileName = dir.filePath(QStringLiteral("items.xlsx"));
    EXPECT_NO_THROW(r->exportReport(false));
    qputenv("TMPDIR", tmpdirBefore);
    EXPECT_TRUE(QFile::exists(o.diskFileName));
}

// A list longer than the rows a run keeps in one block, read out of order:
// every line once in the group's order, each group's count in its footer
// however many pages and blocks of rows the group runs over, the last group
// too, and every page numbered of the pages printed.
TEST_F(ReportEngine, ALongListKeepsItsLinesTotalsAndPageNumbers) {
    addItems(700, QStringLiteral("B"));
    addItems(1500, QStringLiteral("A"));
    addItems(3, QStringLiteral("C"));
    addItems(300, QStringLiteral("B"));
    // Kept in memory, and in the temporary file in blocks of a few rows
    // with few at hand, the last block part full; grouped on a field, and
    // on a formula that says the same.
    for (const auto& sizes : {keptIn(1024, 4), keptIn(7, 1), keptIn(64, 3)})
        for (const char* key : {"{Items.Grp}", "UpperCase({Items.Grp}) & \"\""}) {
            SCOPED_TRACE(::testing::Message() << sizes.blockRows << " rows a block, " << sizes.kept
                                              << " at hand, grouped on " << key);
            KeptAs keptAs(sizes);
            QJsonObject json = list(nameField());
            QJsonObject g = json[QStringLiteral("groups")].toArray()[0].toObject();
            g[QStringLiteral("key")] = QString::fromUtf8(key);
            json[QStringLiteral("groups")] = QJsonArray{g};
            auto r = open(json);
            QStringList lines, counts;
            const auto& pages = r->pages();
            for (size_t p = 0; p < pages.size(); ++p) {
                const QStringList t = texts(pages[p]);
                EXPECT_TRUE(
                    t.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())))
                    << "page " << p + 1;
                for (const auto& it : pages[p].items)
                    if (it.areaKind == report::area::Details)
                        lines << it.text;
                    else if (it.areaKind == report::area::GroupFooter)
                        counts << it.text;
            }
            QStringList expected;
            const auto ids = [&](int from, int to) {
                for (int i = from; i <= to; ++i)
                    expected << QStringLiteral("Item %1").arg(i);
            };
            ids(701, 2200); // A
            ids(1, 700);    // B
            ids(2204, 2503);
            ids(2201, 2203); // C
            EXPECT_EQ(lines, expected);
            EXPECT_EQ(counts, (QStringList{QStringLiteral("1500"), QStringLiteral("1000"),
                                           QStringLiteral("3")}));
            EXPECT_GT(pages.size(), 40u);
        }
}

// Groups ordered by a formula of two fields, under one key: a group ends
// where either field changes (the year alone, the letter alone) and the
// groups come in the formula's order, the rows read in another; with the
// rows kept in memory, and in the temporary file a few rows a block.
TEST_F(ReportEngine, GroupsOrderedByAFormulaOfTwoFieldsEndWhereEitherChanges) {
    const std::tuple<int, const char*, int> rows[] = {{1, "B", 2005}, {2, "A", 2004},
                                                      {3, "B", 2004}, {4, "B", 2005},
                                                      {5, "A", 2004}, {6, "B", 2004}};
    for (const auto& [id, grp, year] : rows)
        database->execute(QStringLiteral("INSERT INTO Items (Item_id, Item_Name, Amount, Day, "
                                         "Grp) VALUES (%1, 'Item %1', 1, #3/5/%2#, '%3')")
                              .arg(id)
                              .arg(year)
                              .arg(QLatin1String(grp)));
    const QJsonObject json =
        keyedByAmount(QStringLiteral("ToText(Year({Items.Day}), 0) & {Items.Grp}"),
                      QStringLiteral("\"Group \" & ToText(Year({Items.Day}), 0) & {Items.Grp}"));
    for (const auto& sizes : {keptIn(1024, 4), keptIn(2, 1)}) {
        SCOPED_TRACE(::testing::Message() << sizes.blockRows << " rows a block");
        KeptAs keptAs(sizes);
        auto r = open(json);
        QStringList printed;
        for (const auto& page : r->pages())
            for (const auto& it : page.items)
                if (it.areaKind == report::area::GroupHeader ||
                    it.areaKind == report::area::Details ||
                    it.areaKind == report::area::GroupFooter)
                    printed << it.text;
        EXPECT_EQ(printed.join(u'|'),
                  QStringLiteral("Group 2004A|Item 2|Item 5|2|Group 2004B|Item 3|Item 6|2|"
                                 "Group 2005B|Item 1|Item 4|2"))
            << printed.join(u'|').toStdString();
    }
}

namespace {

// Every item of every page, each field of it, as text: two lists of pages
// compare equal when each item is the same in every respect.
QStringList itemsOf(const std::vector<report::Page>& pages) {
    QStringList out;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const report::PlacedItem& it : pages[p].items)
            out << QStringLiteral("%1|%2|%3,%4,%5,%6|%7|%8 %9 %10 %11|%12|%13 %14|%15|%16|%17|%18")
                       .arg(p)
                       .arg(int(it.type))
                       .arg(it.x)
                       .arg(it.y)
                       .arg(it.w)
                       .arg(it.h)
                       .arg(it.text, it.font.family)
                       .arg(it.font.points)
                       .arg(it.font.bold)
                       .arg(it.font.italic)
                       .arg(int(it.align))
                       .arg(it.numeric)
                       .arg(it.number, 0, 'g', 17)
                       .arg(it.date.toString(Qt::ISODate))
                       .arg(it.areaKind)
                       .arg(it.row)
                       .arg(it.lineWidth);
    return out;
}

// TMPDIR set to `folder` while it lasts: where the temporary files go.
class TempIn {
public:
    explicit TempIn(const QString& folder) : before_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempIn() {
        if (before_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before_);
    }
    TempIn(const TempIn&) = delete;
    TempIn& operator=(const TempIn&) = delete;

private:
    QByteArray before_;
};

} // namespace

// A report is laid out once for an output: where it prints its page count,
// the pages counted are kept and handed over numbered, rather than laid out
// a second time; where it prints none, they are numbered as they come. The
// pages handed over are those of two passes (one to count, one to number),
// item for item: whatever the outputs ask in turn (pages numbered, or a
// pass that needs no numbers before one that does, or two numbered), with
// the report numbering its pages or each group its own, printing its count
// or its page numbers alone, and where no temporary file can be made.
TEST_F(ReportEngine, PagesLaidOutOnceAreThoseLaidOutToCountThenToNumber) {
    addItems(150, QStringLiteral("A"));
    addItems(70, QStringLiteral("B"));
    addItems(3, QStringLiteral("C"));
    giveLongName(QStringLiteral("Item_id Mod 17 = 3"));
    QJsonArray details{
        nameField(0, 3000, 10, false),
        QJsonObject{{"kind", 1},
                    {"x", 3200},
                    {"y", 0},
                    {"w", 1500},
                    {"h", 260},
                    {"field", "{Items.Amount}"}},
        QJsonObject{
            {"kind", 1}, {"x", 4800}, {"y", 0}, {"w", 1500}, {"h", 260}, {"field", "{Items.Day}"}},
        QJsonObject{{"kind", 4}, {"x", 0}, {"y", 0}, {"w", 6300}, {"h", 260}, {"lineWidth", 10}}};
    using Pages = std::vector<report::Page>;
    // The pages an output is handed, as eachPage hands them in turn.
    const auto handed = [](report::Report& r, bool numbered) {
        Pages pages;
        report::eachPage(
            r, [&](const report::Page& p) { pages.push_back(p); }, numbered);
        return pages;
    };
    struct Asked {
        const char* what;
        std::vector<bool> passes; // numbered or not, in turn
    };
    const Asked asked[] = {{"pages numbered", {true}},
                           {"a pass needing no numbers, then numbered", {false, true}},
                           {"numbered twice", {true, true}},
                           {"no numbers, twice, then numbered", {false, false, true}}};
    for (const char* footer : {"PageNofM", "PageNumber", "TotalPageCount"})
        for (const bool ownNumbers : {false, true})
            for (const bool tempFolder : {true, false}) {
                QJsonObject json = list(details);
                QJsonObject g = json[QStringLiteral("groups")].toArray()[0].toObject();
                g[QStringLiteral("resetPageNumber")] = ownNumbers;
                json[QStringLiteral("groups")] = QJsonArray{g};
                QJsonArray areas = json[QStringLiteral("areas")].toArray();
                QJsonObject pf = areas[5].toObject();
                QJsonArray sections = pf[QStringLiteral("sections")].toArray();
                QJsonObject section = sections[0].toObject();
                QJsonObject field = section[QStringLiteral("objects")].toArray()[0].toObject();
                field[QStringLiteral("field")] = QString::fromUtf8(footer);
                section[QStringLiteral("objects")] = QJsonArray{field};
                sections[0] = section;
                pf[QStringLiteral("sections")] = sections;
                areas[5] = pf;
                json[QStringLiteral("areas")] = areas;

                // Laid out to count, then again to number.
                auto ref = open(json);
                ref->run();
                Pages twice;
                const report::PageNumbers counted =
                    report::layout::layOutPages(*ref->impl().run, nullptr, {});
                report::layout::layOutPages(*ref->impl().run, &counted,
                                            [&](report::Page& p) { twice.push_back(p); });
                ASSERT_GE(twice.size(), 5u);
                const QStringList expected = itemsOf(twice);
                // The second page's footer names it as the report asks.
                // (The first group's pages, where each numbers its own.)
                const auto first = std::find_if(counted.pages.begin(), counted.pages.end(),
                                                [](int n) { return n > 0; });
                ASSERT_NE(first, counted.pages.end());
                const int of = ownNumbers ? *first : counted.total();
                const QString name = QString::fromUtf8(footer) == QLatin1String("PageNumber")
                                         ? QStringLiteral("2")
                                     : QString::fromUtf8(footer) == QLatin1String("PageNofM")
                                         ? QStringLiteral("Page 2 of %1").arg(of)
                                         : QString::number(of);
                QStringList footers;
                for (const report::PlacedItem& it : twice[1].items)
                    if (it.areaKind == report::area::PageFooter)
                        footers << it.text;
                EXPECT_EQ(footers, QStringList{name});

                TempIn temp(tempFolder ? dir.path() : dir.filePath(QStringLiteral("none")));
                for (const Asked& a : asked) {
                    SCOPED_TRACE(::testing::Message()
                                 << footer << (ownNumbers ? ", groups number their pages" : "")
                                 << (tempFolder ? "" : ", no temporary folder") << ": " << a.what);
                    auto r = open(json);
                    for (size_t pass = 0; pass < a.passes.size(); ++pass) {
                        const Pages pages = handed(*r, a.passes[pass]);
                        ASSERT_EQ(pages.size(), twice.size()) << "pass " << pass;
                        if (a.passes[pass]) {
                            EXPECT_EQ(itemsOf(pages), expected) << "pass " << pass;
                        }
                    }
                    EXPECT_EQ(r->pageCount(), int(twice.size()));
                }
            }
}
