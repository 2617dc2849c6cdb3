#include "invoicing/invoicerules.h"

#include "platform/db/engine.h"
#include "platform/db/money.h"
#include "platform/ui/typednumbers.h"

#include <algorithm>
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

std::optional<db::Currency> amountOf(const ui::TypedNumber& number) {
    if (!number.isRead())
        return std::nullopt;
    bool exact = false;
    const db::Currency amount = db::Currency::fromString(number.decimal, &exact);
    if (!exact)
        return std::nullopt;
    return amount;
}

} // namespace

std::optional<db::Currency> readAmount(const QString& text, const QLocale& locale) {
    return amountOf(ui::readTypedNumber(text, locale));
}

TypedAmount readTypedAmount(const QString& text, const QLocale& locale) {
    const ui::TypedNumber number = ui::readTypedNumber(text, locale);
    if (!number.isRead())
        return {std::nullopt,
                number.refusal.isEmpty() ? TypedAmountProblem::NotAnAmount
                                         : TypedAmountProblem::TwoReadings,
                number.refusal};
    // Decimals beyond those the office's money is shown with would be
    // stored as an amount no screen or invoice prints (10,005 printed
    // 10,01 twice under a total of 20,01); beyond the fourth they would be
    // rounded away as well.
    const int shown = db::moneyDecimals(locale);
    const TypedAmount tooManyDecimals{
        std::nullopt, TypedAmountProblem::TooManyDecimals,
        QStringLiteral("An amount has at most %1 decimal places").arg(shown)};
    if (number.decimals() > 4)
        return tooManyDecimals;
    const auto amount = amountOf(number);
    if (amount && amount->storable())
        return number.decimals() > shown ? tooManyDecimals
                                         : TypedAmount{amount, TypedAmountProblem::None, QString()};
    // A number too large for a currency value is no amount either.
    const bool inRange = amount && amount->units >= -db::Currency::MaxStoredUnits &&
                         amount->units <= db::Currency::MaxStoredUnits;
    return {std::nullopt,
            inRange ? TypedAmountProblem::TooManyDigits : TypedAmountProblem::OutOfRange,
            QString()};
}

QString typedAmountMessage(TypedAmountProblem problem) {
    switch (problem) {
    case TypedAmountProblem::OutOfRange:
        return QStringLiteral("The amount is too large: an amount lies between "
                              "-922337203685477 and 922337203685477");
    case TypedAmountProblem::TooManyDigits:
        return QStringLiteral("The amount cannot be stored exactly: an amount has at most "
                              "15 digits, its decimals included");
    case TypedAmountProblem::TwoReadings:
        return QStringLiteral("The amount could be read as two different amounts");
    case TypedAmountProblem::TooManyDecimals:
        return QStringLiteral("An amount has more decimal places than the money shows");
    default:
        return QStringLiteral("Invalid amount");
    }
}

QString typedAmountMessage(const TypedAmount& typed) {
    return typed.refusal.isEmpty() ? typedAmountMessage(typed.problem) : typed.refusal;
}

QString formatAmount(db::Currency amount, const QLocale& locale) {
    // The decimals of the money unit (the cents, the three of a dinar), but
    // never a ten-thousandth lost: the text reads back as the very amount.
    int decimals = db::moneyDecimals(locale);
    if (amount.units % 100 != 0)
        decimals = std::max(decimals, amount.units % 10 != 0 ? 4 : 3);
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
