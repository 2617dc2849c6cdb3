// A formula's value on a report's row: the fields of the row, the formulas
// it names and the sums over its group, as the record selection, the sort,
// the group keys, the laid-out fields and the alerts all work them out.
#include "platform/report/formula_tree.h"
#include "platform/report/layout_run.h"

#include <algorithm>

namespace report::layout {

// Text is lower-cased, so "Ab" and "AB" share one key. The type in front keeps apart values that
// would otherwise read alike: the text "1", the number 1 and a true Bool all end in "1", and an
// empty text ends in nothing, as a null does.
QString keyOf(const FValue& v) {
    QString value;
    switch (v.type) {
    case FValue::Text:
        value = v.text.toLower();
        break;
    case FValue::Date:
        value = QString::number(v.date.toJulianDay());
        break;
    case FValue::Bool:
        value = v.b ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case FValue::Number:
        // Seventeen significant digits tell any two different doubles apart; fewer could give
        // close numbers the same key.
        value = QString::number(v.num, 'g', 17);
        break;
    case FValue::Null:
        break;
    }
    return QString::number(int(v.type)) + QLatin1Char(':') + value;
}

namespace {

// Answers what a formula asks while it is evaluated: fields come from one row, sums and counts
// from the range begin_ to end_, whichever row is current.
class RowContext : public formula::Context {
public:
    RowContext(Run& run, int row, int begin, int end, bool printed = false)
        : run_(run), row_(row), begin_(begin), end_(end), printed_(printed) {}

    FValue field(const QString& ref) override {
        // With a negative row each field is null, but aggregate() still works, as it goes by the
        // range alone.
        if (row_ < 0)
            return {};
        auto known = run_.indexByName.find(ref);
        int c = known != run_.indexByName.end() ? known->second : -1;
        if (c < 0) {
            c = run_.index.value(ref, -1);
            if (c < 0)
                fail(*run_.report, rerr::UnknownField,
                     QStringLiteral("the field {%1} is not read by the report").arg(ref));
            if (!ref.isEmpty())
                run_.indexByName.emplace(ref, c);
        }
        return run_.data->value(size_t(row_), size_t(c));
    }
    FValue formula(const QString& name) override {
        auto known = run_.formulaByName.find(name);
        NodePtr node = known != run_.formulaByName.end() ? known->second : NodePtr();
        if (!node) {
            auto it = run_.formulas.constFind(name);
            if (it == run_.formulas.constEnd())
                fail(*run_.report, rerr::FormulaError,
                     QStringLiteral("the formula {@%1} is not in the report").arg(name));
            node = *it;
            if (!name.isEmpty())
                run_.formulaByName.emplace(name, node);
        }
        // Counts formulas nested in one another: the 51st level throws, so a circle of names ends
        // in an error rather than a stack overflow, and so does an honest chain that deep.
        if (++depth_ > 50)
            throw formula::FormulaRuntime{
                QStringLiteral("The formula {@%1} refers to itself").arg(name)};
        FValue v = formula::evaluate(node, *this);
        --depth_;
        return v;
    }
    // Nulls are passed over: 4, null and 6 give a sum of 10 and a count of 2. An empty range gives
    // 0. A count takes values of any type, a sum only numbers.
    FValue aggregate(bool sum, const NodePtr& expr) override {
        double total = 0;
        int count = 0;
        for (int i = begin_; i < end_; ++i) {
            // The inner context keeps the same range, so an aggregate inside expr covers the same
            // rows again.
            RowContext inner(run_, run_.order[size_t(i)], begin_, end_);
            FValue v = formula::evaluate(expr, inner);
            if (v.isNull())
                continue;
            ++count;
            if (sum) {
                if (v.type != FValue::Number)
                    throw formula::FormulaRuntime{QStringLiteral("A number is required here")};
                total += v.num;
            }
        }
        return FValue::number(sum ? total : count);
    }
    QDate today() override { return run_.today; }
    QString dateText(const QDate& date) override {
        const Report::Impl& d = *run_.d;
        // A negative dateOrder leaves the layout of dates to the office settings.
        if (d.dateOrder >= 0)
            return run_.office.laidOutDate(date, d.dateOrder, d.dateSep1, d.dateSep2);
        return run_.office.dateText(date);
    }
    QString weekdayName(int day) override { return run_.office.weekdayName(day); }
    QString numberText(double value, int decimals) override {
        return printed_ ? run_.office.numberText(value, decimals, false)
                        : formula::Context::numberText(value, decimals);
    }

private:
    Run& run_;
    // A row of run_.data, not a position in run_.order; negative for none.
    int row_;
    int begin_, end_; // positions in run_.order
    bool printed_;
    int depth_ = 0;
};

} // namespace

int plainColumn(const Run& run, const NodePtr& node) {
    if (!node || node->op != formula::Op::Field)
        return -1;
    return run.index.value(node->name, -1);
}

std::optional<std::vector<int>> columnsRead(Run& run, const NodePtr& node) {
    std::vector<int> columns;
    QStringList fields, formulas;
    formula::references(node, fields, formulas);
    // The size is read anew on each pass because the loop appends to the list it walks, so
    // formulas named by formulas are followed too.
    for (qsizetype f = 0; f < formulas.size(); ++f) {
        const auto it = run.formulas.constFind(formulas[f]);
        if (it == run.formulas.constEnd())
            return std::nullopt;
        // Each formula's own references join the lists, each name once.
        formula::references(*it, fields, formulas);
    }
    for (const QString& f : fields) {
        const int c = run.index.value(f, -1);
        if (c < 0)
            return std::nullopt;
        // Two names may lead to one column, which is listed once.
        if (std::find(columns.begin(), columns.end(), c) == columns.end())
            columns.push_back(c);
    }
    return columns;
}

// begin and end are positions in run.order, end not included; raiseAlerts() passes 0 and the row
// count, so its sums cover the whole report. text serves only the error message.
FValue evalIn(Run& run, const NodePtr& node, int row, int begin, int end, const QString& text,
              bool printed) {
    RowContext cx(run, row, begin, end, printed);
    try {
        return formula::evaluate(node, cx);
    } catch (const formula::FormulaRuntime& e) {
        fail(*run.report, rerr::FormulaError,
             QStringLiteral("the formula \"%1\" cannot be worked out: %2").arg(text, e.message));
    }
}

} // namespace report::layout
