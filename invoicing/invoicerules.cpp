#include "invoicing/invoicerules.h"

#include "platform/db/engine.h"

#include <cmath>

namespace invoicing {

std::optional<LineKind> chooseLineKind(const LineChoice& choice) {
    if (!choice.pupil)
        return std::nullopt;
    LineKind line;
    if (*choice.pupil > 0) {
        line.pupilId = *choice.pupil;
        line.kind = Line_Type_Pupil_Other;
    } else {
        line.kind = Line_Type_Family_Other;
    }
    if (choice.course && *choice.course != 0) {
        line.courseId = *choice.course;
        line.kind = Line_Type_Course;
    }
    if (choice.activity && *choice.activity != 0) {
        line.activityId = *choice.activity;
        line.kind = Line_Type_Activity;
    }
    if (choice.amount > db::Currency{} && !choice.course && !choice.activity)
        line.kind = Line_Type_Charge;
    return line;
}

InvoiceAmounts invoiceAmounts(const QList<db::Currency>& lineAmounts,
                              const QList<db::Currency>& receiptAmounts) {
    InvoiceAmounts amounts;
    amounts.hasLines = !lineAmounts.isEmpty();
    amounts.hasReceipts = !receiptAmounts.isEmpty();
    for (const db::Currency& a : lineAmounts)
        amounts.owed = amounts.owed + a;
    for (const db::Currency& a : receiptAmounts)
        amounts.paid = amounts.paid + a;
    return amounts;
}

db::Currency writeOffAmount(const InvoiceAmounts& amounts) {
    return db::Currency{} - amounts.outstanding();
}

db::Currency familyPosition(std::optional<db::Currency> owes, std::optional<db::Currency> paid) {
    return owes.value_or(db::Currency{}) - paid.value_or(db::Currency{});
}

namespace {

// The first row's column of a one-parameter stored query; std::nullopt when
// the query gives no row or a Null.
std::optional<db::Currency> sumOf(db::Database& database, const QString& query,
                                  const QString& parameter, std::int32_t id,
                                  const QString& column) {
    db::QueryDef def = database.queryDef(query);
    def.setParameter(parameter, db::Value::fromLong(id));
    auto rs = def.openRecordset(db::RecordsetType::Snapshot);
    if (rs->eof())
        return std::nullopt;
    const db::Value v = rs->field(column);
    if (v.isNull())
        return std::nullopt;
    return v.toCurrency();
}

} // namespace

InvoiceAmounts readInvoiceAmounts(db::Database& database, std::int32_t invoiceId) {
    InvoiceAmounts amounts;
    if (auto owed = sumOf(database, QStringLiteral("Qry_Select_Invoice_Amount"),
                          QStringLiteral("par_Invoice_id"), invoiceId, QStringLiteral("total"))) {
        amounts.owed = *owed;
        amounts.hasLines = true;
    }
    db::QueryDef def = database.queryDef(QStringLiteral("Qry_Select_Invoice_Receipts"));
    def.setParameter(QStringLiteral("par_invoice_id"), db::Value::fromLong(invoiceId));
    auto rs = def.openRecordset(db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const db::Value v = rs->field(QStringLiteral("Receipt_Amount"));
        amounts.hasReceipts = true;
        if (!v.isNull())
            amounts.paid = amounts.paid + v.toCurrency();
    }
    return amounts;
}

db::Currency readFamilyPosition(db::Database& database, std::int32_t familyId) {
    const QString parameter = QStringLiteral("par_Family_id");
    return familyPosition(sumOf(database, QStringLiteral("Qry_Select_Family_Owes"), parameter,
                                familyId, QStringLiteral("Owes")),
                          sumOf(database, QStringLiteral("Qry_Select_Family_Paid"), parameter,
                                familyId, QStringLiteral("Paid")));
}

namespace {

// The marks that only steer the direction of a text (the right-to-left mark
// in an Arabic currency sign, the letter mark before its minus, the
// isolates round a part of a line) carry no value.
bool isDirectionMark(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

// The text without direction marks and with every decimal digit by its
// value, whatever its script (Arabic-Indic, Persian, Bengali): an amount the
// locale writes in its own digits reads back, and one typed in ASCII digits
// reads alike.
QString plainDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isDirectionMark(c))
            continue;
        out += c.isDigit() && c.digitValue() >= 0 ? QChar(u'0' + c.digitValue()) : c;
    }
    return out;
}

// The typed text with the locale's separators, symbol and signs taken out:
// plain digits, '.', and a leading sign; bracketed set when accounts'
// brackets marked a debit. Empty when it is not an amount.
QString canonicalAmount(const QString& text, const QLocale& locale, bool& bracketed) {
    QString t = plainDigits(text).trimmed();
    // Accounts write a debit in brackets, as the locale's currency format
    // does for a negative amount: "(£5.01)".
    bracketed = false;
    if (t.size() > 2 && t.front() == u'(' && t.back() == u')') {
        bracketed = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    const QString symbol = plainDigits(locale.currencySymbol());
    if (!symbol.isEmpty())
        t = t.replace(symbol, QString()).trimmed();
    // Blanks of any width (a group separator in some locales, a gap before
    // or after the symbol in others) carry no value.
    const QString group = locale.groupSeparator();
    const bool groupIsBlank = group.size() == 1 && group.at(0).isSpace();
    QString plain;
    for (const QChar c : std::as_const(t)) {
        if (c.isSpace() && !groupIsBlank)
            continue;
        plain += c.isSpace() ? group.at(0) : c;
    }
    if (plain.isEmpty())
        return {};
    // The locale's own reading checks the separators are where it puts
    // them; the exact value is then read from the canonical digits, never
    // through a double.
    bool ok = false;
    locale.toDouble(plain, &ok);
    if (!ok)
        return {};
    QString canonical;
    const QString point = locale.decimalPoint();
    const QString minus = plainDigits(locale.negativeSign());
    const QString plus = plainDigits(locale.positiveSign());
    for (qsizetype i = 0; i < plain.size();) {
        if (!group.isEmpty() && plain.mid(i, group.size()) == group) {
            i += group.size();
        } else if (plain.mid(i, point.size()) == point) {
            canonical += u'.';
            i += point.size();
        } else if (plain.mid(i, minus.size()) == minus) {
            canonical += u'-';
            i += minus.size();
        } else if (plain.mid(i, plus.size()) == plus) {
            canonical += u'+';
            i += plus.size();
        } else {
            canonical += plain.at(i);
            ++i;
        }
    }
    return canonical;
}

} // namespace

std::optional<db::Currency> readAmount(const QString& text, const QLocale& locale) {
    bool bracketed = false;
    const QString canonical = canonicalAmount(text, locale, bracketed);
    if (canonical.isEmpty())
        return std::nullopt;
    bool exact = false;
    const db::Currency amount = db::Currency::fromString(canonical, &exact);
    if (!exact || (bracketed && amount < db::Currency{}))
        return std::nullopt;
    return bracketed ? db::Currency{} - amount : amount;
}

TypedAmount readTypedAmount(const QString& text, const QLocale& locale) {
    bool bracketed = false;
    const QString canonical = canonicalAmount(text, locale, bracketed);
    if (canonical.isEmpty())
        return {};
    // Digits beyond the fourth decimal would be rounded away; only zeros
    // may stand there.
    const qsizetype point = canonical.indexOf(u'.');
    if (canonical.contains(u'e', Qt::CaseInsensitive))
        return {}; // "1e3" is no amount anyone types
    if (point >= 0) {
        const QString decimals = canonical.mid(point + 1);
        for (qsizetype i = 4; i < decimals.size(); ++i)
            if (decimals.at(i) != u'0')
                return {std::nullopt, TypedAmountProblem::TooManyDecimals};
    }
    const auto amount = readAmount(text, locale);
    if (amount && amount->storable())
        return {amount, TypedAmountProblem::None};
    if (amount) {
        const bool inRange = amount->units >= -db::Currency::MaxStoredUnits &&
                             amount->units <= db::Currency::MaxStoredUnits;
        return {std::nullopt,
                inRange ? TypedAmountProblem::TooManyDigits : TypedAmountProblem::OutOfRange};
    }
    // A number the locale reads that is not a currency value: too large.
    bool digitsOnly = true;
    for (const QChar c : canonical)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+'))
            digitsOnly = false;
    if (digitsOnly && !(bracketed && canonical.startsWith(u'-')))
        return {std::nullopt, TypedAmountProblem::OutOfRange};
    return {};
}

QString typedAmountMessage(TypedAmountProblem problem) {
    switch (problem) {
    case TypedAmountProblem::OutOfRange:
        return QStringLiteral("The amount is too large: an amount lies between "
                              "-922337203685477 and 922337203685477");
    case TypedAmountProblem::TooManyDigits:
        return QStringLiteral("The amount cannot be stored exactly: an amount has at most "
                              "15 digits, its decimals included");
    case TypedAmountProblem::TooManyDecimals:
        return QStringLiteral("An amount has at most 4 decimal places");
    default:
        return QStringLiteral("Invalid amount");
    }
}

QString formatAmount(db::Currency amount, const QLocale& locale) {
    // Pennies as usual, but never a ten-thousandth lost: the text reads
    // back as the very amount.
    int decimals = 2;
    if (amount.units % 100 != 0)
        decimals = amount.units % 10 != 0 ? 4 : 3;
    QString text = locale.toCurrencyString(amount.toDouble(), locale.currencySymbol(), decimals);
    // A double holds fifteen significant digits: a wider amount (a family's
    // total, a line a script wrote) has its own digits put in where the
    // locale wrote the double's.
    const std::uint64_t units =
        amount.units < 0 ? 0 - std::uint64_t(amount.units) : std::uint64_t(amount.units);
    // Fifteen digits or fewer (every amount an office meets): the double's
    // digits are its own, and nothing more is asked of the locale.
    if (units < 1'000'000'000'000'000ULL)
        return text;
    QString exact = locale.toString(qulonglong(units / db::Currency::Scale));
    const QString fraction =
        QStringLiteral("%1")
            .arg(qulonglong(units % db::Currency::Scale), 4, 10, QLatin1Char('0'))
            .left(decimals);
    exact += locale.decimalPoint();
    for (const QChar digit : fraction)
        exact += locale.toString(digit.digitValue());
    const QString approximate = locale.toString(std::fabs(amount.toDouble()), 'f', decimals);
    const qsizetype at = exact == approximate ? -1 : text.indexOf(approximate);
    if (at >= 0)
        text.replace(at, approximate.size(), exact);
    return text;
}

} // namespace invoicing
