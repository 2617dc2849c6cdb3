// The report engine on its own: the formula language, report files and the
// layout, over a small table made through the engine layer.
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/report/formula.h"
#include "platform/report/report.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        EXPECT_EQ(report::formula::toText(eval(QString::fromUtf8(c.text), cx)),
                  QString::fromUtf8(c.result))
            << c.text;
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

class ReportEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        dbPath = dir.filePath(QStringLiteral("items.mdb"));
        database = &workspace.createDatabase(dbPath);
        database->execute(QStringLiteral(
            "CREATE TABLE Items (Item_id LONG, Item_Name TEXT(100), Amount CURRENCY, Day DATETIME, "
            "Grp TEXT(10))"));
        app = std::make_unique<report::Application>(
            [this](const QString& path) { return path == dbPath ? database : nullptr; });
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
        add(4, 280, {detail});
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
    std::unique_ptr<report::Report> open(const QJsonObject& json) {
        const QString path = dir.filePath(QStringLiteral("r%1.rpt").arg(++files_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(json).toJson());
        f.close();
        auto r = app->openReport(path);
        for (int t = 1; t <= r->tableCount(); ++t)
            r->table(t).setLocation(dbPath);
        return r;
    }
    static QStringList texts(const report::Page& page) {
        QStringList out;
        for (const auto& it : page.items)
            if (it.type == report::PlacedItem::Text)
                out << it.text;
        return out;
    }

    QTemporaryDir dir;
    QString dbPath;
    db::Workspace workspace;
    db::Database* database = nullptr;
    std::unique_ptr<report::Application> app;
    int files_ = 0;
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
