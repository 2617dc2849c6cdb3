// The record selection decided by the data query: every formula selects
// exactly the rows the formula language selects in memory, whether it goes
// to the query whole, in part or not at all; values are bound, never part
// of the SQL text.
#include "platform/db/engine.h"
#include "platform/report/formula.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/selection.h"
#include "platform/report/tests/report_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

using report::formula::fromDb;
using report::formula::FValue;
using report::formula::NodePtr;

namespace {

// Runs each selection along separate paths over a small Sel table and compares the results.
// RowContext lets the formula evaluator judge one row at a time, printed() lays out a real report
// and collects the ids on its pages, and translated() shows what the SQL translator makes of the
// same text. The evaluator's answer is the reference: the printed ids must equal it, however the
// work was split between query and memory. The formulas in this table feed all three paths, so a
// change here alters them together. SetUp has to fill the table before a helper can be called.
const char* const Formulas[][2] = {
    {"Kind", "\"12.5\""},            // text the program sets, read as a number
    {"Limit", "{Sel.Amount}"},       // a field under another name
    {"Up", "UpperCase({Sel.Name})"}, // no counterpart in the query
    {"Cheap", "{Sel.Amount} < 10"},  // a condition of its own
};

class RowContext : public report::formula::Context {
public:
    // Keys are "sel." plus the column name in lower case, as inMemory() inserts them. QHash
    // compares case, so a key in another case would not be found and would read as an empty value.
    QHash<QString, FValue> fields;
    FValue field(const QString& ref) override { return fields.value(ref); }
    FValue formula(const QString& name) override {
        // The formula is parsed and evaluated afresh against this same row, so {@Limit} gives the
        // Amount of the row being judged: on row 2, {@Limit} >= 12.5 compares 7 with 12.5.
        for (const auto& f : Formulas)
            if (name.compare(QLatin1String(f[0]), Qt::CaseInsensitive) == 0)
                return report::formula::evaluate(report::formula::parse(QLatin1String(f[1])),
                                                 *this);
        // A name not in the table gives an empty value here, where translated() answers with a
        // null node.
        return {};
    }
    // The selections tested here use no aggregate, so an empty value is enough.
    FValue aggregate(bool, const NodePtr&) override { return {}; }
};

class RecordSelection : public ReportFixture {
protected:
    void SetUp() override {
        createDatabase(QStringLiteral("sel.mdb"));
        database->execute(QStringLiteral(
            "CREATE TABLE Sel (Id LONG, Name TEXT(60), Amount CURRENCY, Ratio DOUBLE, "
            "Day DATETIME, Yes YESNO, Other TEXT(20))"));
        // Row 1 holds this day with a time and row 2 the same day without one, while row 8 is one
        // second before it begins. A date comparison turned into a range with a wrong edge would
        // therefore select different rows.
        const QDateTime t(QDate(2004, 3, 5), QTime(10, 30));
        struct Row {
            int id;
            db::Value name, amount, ratio, day, yes, other;
        } rows[] = {
            {1, "Adams", 12.5, 0.5, db::Value::fromDateTime(t), true, "x"},
            {2, "adams", 7.0, -1.25, db::Value::fromDate(QDate(2004, 3, 5)), false, {}},
            {3, QStringLiteral("ÉLISE"), 0.0, 2.0,
             db::Value::fromDateTime(QDateTime(QDate(2004, 3, 6), QTime(23, 59))), false, "y"},
            {4,
             "O'Brien; DROP TABLE Sel",
             12.5,
             {},
             db::Value::fromDate(QDate(2003, 12, 31)),
             true,
             "z"},
            {5, {}, {}, 3.0, {}, false, "x"},
            {6,
             "Brown",
             100.25,
             0.0,
             db::Value::fromDateTime(QDateTime(QDate(1999, 1, 1), QTime(12, 0))),
             true,
             {}},
            {7, QStringLiteral("élise"), 30.0, 1e6, db::Value::fromDate(QDate(2025, 1, 15)), true,
             "Adams"},
            {8, "", 5.0, 5.0,
             db::Value::fromDateTime(QDateTime(QDate(2004, 3, 4), QTime(23, 59, 59))), false, ""},
        };
        // Filled through a recordset rather than INSERT text, so the apostrophe and semicolon in
        // row 4's name and the accented letters need no quoting. Each addNew() is completed by its
        // update().
        auto rs = database->openRecordset(QStringLiteral("Sel"), db::RecordsetType::Dynaset);
        for (const Row& r : rows) {
            rs->addNew();
            rs->setField(QStringLiteral("Id"), r.id);
            rs->setField(QStringLiteral("Name"), r.name);
            rs->setField(QStringLiteral("Amount"), r.amount);
            rs->setField(QStringLiteral("Ratio"), r.ratio);
            rs->setField(QStringLiteral("Day"), r.day);
            rs->setField(QStringLiteral("Yes"), r.yes);
            rs->setField(QStringLiteral("Other"), r.other);
            rs->update();
        }
        // A fixed printer and paper keep the layout from depending on the machine the test runs
        // on; TearDown undoes the setting.
        report::testing::setDefaultPrinter(report::PrinterSettings{
            QStringLiteral("Office"), report::paper::A4, report::orientation::Portrait});
    }
    void TearDown() override { report::testing::resetDefaultPrinter(); }

    // The ids of the rows the formula language selects, every row read.
    std::set<int> inMemory(const QString& selection) {
        std::set<int> out;
        // Parsed once and evaluated against each row in turn.
        const NodePtr node = report::formula::parse(selection);
        // There is no WHERE clause, so the choice of rows rests on the evaluator alone and owes
        // nothing to the translation under test.
        auto rs = database->openRecordset(QStringLiteral("SELECT * FROM Sel"),
                                          db::RecordsetType::Snapshot);
        while (!rs->eof()) {
            // A new context for each row, so no value carries over from the row before.
            RowContext cx;
            for (int i = 0; i < rs->fieldCount(); ++i)
                cx.fields.insert(QStringLiteral("sel.") + rs->fieldName(i).toLower(),
                                 fromDb(rs->field(i)));
            if (report::formula::evaluate(node, cx).truth())
                out.insert(int(rs->field(QStringLiteral("Id")).toLong()));
            rs->moveNext();
        }
        return out;
    }

    // The ids a report with that record selection prints.
    std::set<int> printed(const QString& selection) {
        // The report needs the formulas in its own definition, or {@Kind} and the others would
        // have nothing to refer to.
        QJsonArray formulas;
        for (const auto& f : Formulas)
            formulas.append(QJsonObject{{"name", f[0]}, {"text", f[1]}});
        auto area = [](int kind, QJsonArray objects) {
            return QJsonObject{
                {"kind", kind},
                {"sections", QJsonArray{QJsonObject{{"height", 280}, {"objects", objects}}}}};
        };
        // With no groups there are no areas of kind 3 or 5. The details area, kind 4, holds the
        // one object of the report, the row's id, so the text found there can be read back as a
        // number.
        const QJsonObject json{
            {"format", "brevalto-report"},
            {"version", 1},
            {"title", "Sel"},
            {"tables", QJsonArray{QJsonObject{{"alias", "Sel"}, {"name", "Sel"}}}},
            {"recordSelection", selection},
            {"formulas", formulas},
            {"sort", QJsonArray{QJsonObject{{"field", "{Sel.Id}"}}}},
            {"areas", QJsonArray{area(1, {}), area(2, {}),
                                 area(4, {QJsonObject{{"kind", 1},
                                                      {"x", 0},
                                                      {"y", 0},
                                                      {"w", 2000},
                                                      {"h", 260},
                                                      {"field", "{Sel.Id}"}}}),
                                 area(7, {}), area(8, {})}}};
        auto r = openReport(json);
        std::set<int> out;
        for (const report::Page& page : r->pages())
            for (const report::PlacedItem& it : page.items)
                if (it.areaKind == report::area::Details && !it.text.isEmpty())
                    out.insert(it.text.toInt());
        // A set hides repeats, so its size is checked against the report's own count: records 1,
        // 4, 4 would leave two ids against a count of three.
        EXPECT_EQ(int(out.size()), r->recordCount()) << selection.toStdString();
        return out;
    }

    // The selection as the query would take it.
    report::formula::SqlSelection translated(const QString& selection) {
        // The column types come from the table as created, so the translator is given the real
        // type of each field.
        const db::TableInfo sel = database->tableDef(QStringLiteral("Sel"));
        return report::formula::toSql(
            report::formula::parse(selection),
            [&](const QString& ref) -> std::optional<report::formula::SqlColumn> {
                // The reference is matched in lower case, but the column is handed back under its
                // own spelling: "sel.amount" becomes [Sel].[Amount].
                for (const db::FieldInfo& fi : sel.fields)
                    if (QStringLiteral("sel.") + fi.name.toLower() == ref)
                        return report::formula::SqlColumn{QStringLiteral("[Sel].[%1]").arg(fi.name),
                                                          fi.type};
                return std::nullopt;
            },
            [](const QString& name) -> NodePtr {
                // Returns the formula's tree unevaluated, so that the translator can work on what
                // the name stands for. The lookup ignores case just as RowContext::formula() does;
                // the two must agree on names.
                for (const auto& f : Formulas)
                    if (name.compare(QLatin1String(f[0]), Qt::CaseInsensitive) == 0)
                        return report::formula::parse(QLatin1String(f[1]));
                return nullptr;
            });
    }
};

// How the translation splits: Whole has a WHERE text and no rest, Part has both, None has a rest
// and no WHERE text.
enum Query { Whole, Part, None };

} // namespace

TEST_F(RecordSelection, TheQuerySelectsWhatMemoryWould) {
    struct Case {
        const char* selection;
        Query query;
    } cases[] = {
        // Text: equal or not, whatever the letter case.
        {"{Sel.Name} = \"adams\"", Whole},
        {"{Sel.Name} <> \"ADAMS\"", Whole},
        {"{Sel.Name} = 'élise'", Whole},
        {"{Sel.Name} in [\"ÉLISE\", \"brown\", \"nobody\"]", Whole},
        {"{Sel.Name} = \"\"", Whole},
        {"{Sel.Name} = {Sel.Other}", Whole},
        // Numbers and money.
        {"{Sel.Amount} = 12.5", Whole},
        {"{Sel.Amount} > 7", Whole},
        {"{Sel.Amount} <= 7", Whole},
        {"-1.25 = {Sel.Ratio}", Whole},
        {"5 < {Sel.Ratio}", Whole},
        {"{Sel.Ratio} <> 0", Whole},
        {"{Sel.Ratio} >= -1.25 and {Sel.Amount} < 30", Whole},
        {"{Sel.Id} in [1, 3, 5, 99]", Whole},
        {"{Sel.Amount} > {Sel.Ratio}", Whole},
        {"{Sel.Amount} = {@Kind}", Whole},
        {"{@Limit} >= 12.5", Whole},
        {"{@Cheap} and {Sel.Id} > 1", Whole},
        {"{Sel.Id} = 1 or {Sel.Id} = 4 or {Sel.Id} = 8", Whole},
        {"{Sel.Id} = 1 or {Sel.Amount} = 30", Whole},
        // Dates, whatever the time of day they hold.
        {"{Sel.Day} = Date(2004, 3, 5)", Whole},
        {"{Sel.Day} <> Date(2004, 3, 5)", Whole},
        {"{Sel.Day} < Date(2004, 3, 5)", Whole},
        {"{Sel.Day} <= Date(2004, 3, 5)", Whole},
        {"{Sel.Day} > Date(2004, 3, 5)", Whole},
        {"{Sel.Day} >= Date(2004, 3, 6)", Whole},
        {"{Sel.Day} in [Date(2004, 3, 5), Date(2025, 1, 15)]", Whole},
        // "not" keeps Null, "and" and "or" do not.
        {"not ({Sel.Amount} = 12.5)", Whole},
        {"not ({Sel.Amount} = 12.5 or {Sel.Ratio} = 3)", Whole},
        {"not ({Sel.Amount} > 5 and {Sel.Ratio} > 0)", Whole},
        {"not not ({Sel.Ratio} > 0)", Whole},
        {"not (not ({Sel.Ratio} > 0) or {Sel.Amount} = 0)", Whole},
        {"not ({Sel.Day} = Date(2004, 3, 5) and not ({Sel.Name} = \"adams\"))", Whole},
        // Partly: the rest is worked out on the rows read.
        {"{Sel.Amount} > 5 and UpperCase({Sel.Name}) = \"ADAMS\"", Part},
        {"{Sel.Name} < \"b\" and {Sel.Day} >= Date(2004, 3, 5)", Part},
        {"{@Up} <> \"X\" and {Sel.Id} <= 4", Part},
        // Not at all.
        {"{Sel.Name} < \"b\"", None},
        {"UpperCase({Sel.Name}) = \"ADAMS\"", None},
        {"{@Up} = \"ADAMS\"", None},
        {"IsNull({Sel.Name})", None},
        {"{Sel.Yes} = 1", None},
        {"{Sel.Day} > Date(1899, 12, 30)", None},
        {"not ({Sel.Amount} > 5 and Trim({Sel.Name}) = \"Adams\")", None},
        {"{Sel.Amount} = 12.5 or Length({Sel.Name}) > 4", None},
        {"{Sel.Id} + 1 = 2", None},
    };
    for (const Case& c : cases) {
        // The literals hold accented letters, so they are decoded as UTF-8.
        const QString text = QString::fromUtf8(c.selection);
        const report::formula::SqlSelection sql = translated(text);
        // This check and the next pin down the split itself. Comparing the ids alone would not
        // notice a condition that stopped going to the query, since the rows would still come out
        // right.
        EXPECT_EQ(sql.where.isEmpty(), c.query == None)
            << c.selection << " " << sql.where.toStdString();
        EXPECT_EQ(sql.rest == nullptr, c.query == Whole) << c.selection;
        // The WHERE text is printed with a mismatch, to show whether the translation is where the
        // two paths part.
        EXPECT_EQ(printed(text), inMemory(text))
            << c.selection << " WHERE " << sql.where.toStdString();
    }
}

TEST_F(RecordSelection, ValuesAreBoundNeverWrittenIntoTheQuery) {
    // Two spellings of row 4's name: between double quotes the apostrophe stands as it is, between
    // single quotes it is doubled. Both must end up as the same bound value, once from "=" and
    // once from "in".
    for (const char* text : {"{Sel.Name} = \"O'Brien; DROP TABLE Sel\"",
                             "{Sel.Name} in ['x', 'O''Brien; DROP TABLE Sel']"}) {
        const report::formula::SqlSelection sql = translated(QString::fromUtf8(text));
        // Stops the test here, because an empty WHERE text would pass the next check without
        // proving anything.
        ASSERT_FALSE(sql.where.isEmpty()) << text;
        EXPECT_FALSE(sql.where.contains(QLatin1String("Brien"))) << sql.where.toStdString();
        EXPECT_FALSE(sql.parameters.contains(QLatin1String("Brien")));
        // The "in" list also holds 'x', so it is enough that one of the bound values is the full
        // name, with its single apostrophe.
        bool bound = false;
        for (const db::Value& v : sql.values)
            bound = bound || v.toString() == QLatin1String("O'Brien; DROP TABLE Sel");
        EXPECT_TRUE(bound) << text;
        // Finding exactly row 4 shows that the bound value reaches the comparison unchanged.
        EXPECT_EQ(printed(QString::fromUtf8(text)), std::set<int>{4}) << text;
    }
    // The table is still there.
    EXPECT_EQ(printed(QStringLiteral("{Sel.Id} > 0")).size(), 8u);
}
