// The formula language of report files: field references {Table.Field}
// (any letter case), formula references {@Name}, numbers, "text" and 'text',
// Date(y,m,d), comparisons, + - * / &, and/or/not, in [..], if-then-else
// and a few functions (IsNull, Trim, UpperCase, LowerCase, ToText, Year,
// Month, Day, Round, Sum, Count, CurrentDate, WeekdayName). One parser serves the syntax
// check, record and group selection and the formula fields.
#pragma once

#include "platform/db/value.h"
#include "platform/ui/localeformats.h"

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
    // A date as ToText (and a date joined to a text with &) writes it: as the
    // office's screens show a date (OfficeLocale::dateText); a report may lay
    // its dates out otherwise.
    virtual QString dateText(const QDate& date);
    // The name WeekdayName gives a weekday numbered 1 (Sunday) to 7
    // (Saturday): as the office's locale names it (OfficeLocale).
    virtual QString weekdayName(int day);
    // A number as ToText (and a number joined to a text with &) writes it,
    // with this many decimals: plainly, digits and a full stop, so that a
    // key made of it is the same in every locale; a text the report prints
    // writes it as the office's locale does.
    virtual QString numberText(double value, int decimals);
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

// How the office's locale writes a report's dates and numbers, the locale
// read once: a long report writes many. Dates as the screens show them
// (ui::officeDateLayout, written by ui::DateWriter as the screens write
// theirs), or in a layout the report file states, the month named in the
// locale either way; numbers with the locale's decimal sign and thousands
// separators. A date whose text runs right to left (the right-to-left marks
// of an Arabic date, a Hebrew month) is set apart as a right-to-left run of
// its own, so that a page laid out left to right shows it as a screen
// shows it, whatever text it stands in.
class OfficeLocale {
public:
    OfficeLocale();
    // A date in the office's layout, the month named or as two digits.
    QString dateText(const QDate& date, bool monthDigits = false) const;
    // A date laid out in an order (0 month-day-year, 1 day-month-year, 2
    // year-month-day) with two separators: the day as two digits, the
    // month's name abbreviated (or two digits when monthDigits), the year
    // whole.
    QString laidOutDate(const QDate& date, int order, const QString& separator1,
                        const QString& separator2, bool monthDigits = false) const;
    // The full name of a weekday numbered 1 (Sunday) to 7 (Saturday), named
    // in the locale as the months of its dates are, a right-to-left name
    // set apart as a dated text is; "" for any other number.
    QString weekdayName(int day) const;
    // A number with this many decimals, its thousands parted or not.
    QString numberText(double value, int decimals, bool thousands) const;
    QString negativeSign() const { return grouped_.negativeSign(); }

private:
    QLocale grouped_, plain_;
    ui::DateWriter dates_;
    QStringList weekdays_;
    int order_ = 1;
    QString separator_;
};

// The text of a value as ToText gives it, a date as the context writes it.
QString toText(const FValue& v, Context& context);

} // namespace report::formula
