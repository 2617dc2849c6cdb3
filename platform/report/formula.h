// The formula language of report files: field references {Table.Field}
// (any letter case), formula references {@Name}, numbers, "text" and 'text',
// Date(y,m,d), comparisons, + - * / &, and/or/not, in [..], if-then-else
// and a few functions (IsNull, Trim, UpperCase, LowerCase, ToText, Year,
// Month, Day, Round, Sum, Count, CurrentDate). One parser serves the syntax
// check, record and group selection and the formula fields.
#pragma once

#include "platform/db/value.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace report::formula {

struct FValue {
    // The type and the flag after the rest: a report keeps a value per
    // column of every row it read, and packed so each takes 48 bytes, not 56.
    enum Type { Null, Number, Text, Date, Bool };
    QString text;
    double num = 0;
    QDate date;
    Type type = Null;
    bool b = false;

    static FValue number(double v) { return {{}, v, {}, Number, false}; }
    static FValue str(const QString& v) { return {v, 0, {}, Text, false}; }
    static FValue fromDate(const QDate& d) {
        return d.isValid() ? FValue{{}, 0, d, Date, false} : FValue{};
    }
    static FValue boolean(bool v) { return {{}, 0, {}, Bool, v}; }
    bool isNull() const { return type == Null; }
    // True for a true Boolean or a number other than 0.
    bool truth() const;
};

// A value read from the database as formulas see it: a number for every
// numeric kind (money included), text, a date or a flag.
FValue fromDb(const db::Value& v);

struct Node;
using NodePtr = std::shared_ptr<const Node>;

// What an evaluation reads.
class Context {
public:
    virtual ~Context() = default;
    // ref is "alias.field" in lower case.
    virtual FValue field(const QString& ref) = 0;
    virtual FValue formula(const QString& name) = 0;
    // Sum and Count of an expression over the rows of the current group (or
    // of the whole report outside any group).
    virtual FValue aggregate(bool sum, const NodePtr& expr) = 0;
    // The date CurrentDate gives. A run asks the clock once, so every row of
    // a report sees the same day, even one printed across midnight.
    virtual QDate today() { return QDate::currentDate(); }
    // A date as ToText (and a date joined to a text with &) writes it: the
    // office's short date, in its locale's order with the year whole; a
    // report may lay its dates out otherwise.
    virtual QString dateText(const QDate& date);
};

// Parses a text; throws FormulaSyntax on error. An empty text gives a
// formula that yields Null.
struct FormulaSyntax {
    QString message;
    int position = 0;
};
NodePtr parse(const QString& text);

// The field references ("alias.field", lower case) and formula names (lower
// case) a formula names, aggregates included.
void references(const NodePtr& node, QStringList& fields, QStringList& formulas);

// Evaluates; throws FormulaRuntime for a type mismatch or a division by 0.
struct FormulaRuntime {
    QString message;
};
FValue evaluate(const NodePtr& node, Context& context);

// The office's short date as Context::dateText writes it, the locale and
// its format read once: a long report writes many dates.
class OfficeDates {
public:
    OfficeDates();
    QString dateText(const QDate& date) const;

private:
    QLocale locale_;
    QString format_;
};

// The text of a value as ToText gives it, a date as the context writes it.
QString toText(const FValue& v, Context& context);

// A date laid out as a report's field objects and its locale-adjusted
// copies lay it out: day, abbreviated month and year in the date order (0
// month-day-year, 1 day-month-year, 2 year-month-day) with two separators;
// the month as two digits when monthDigits.
QString laidOutDate(const QDate& date, int order, const QString& separator1,
                    const QString& separator2, bool monthDigits = false);

} // namespace report::formula
