// What the invoicing tables' values mean, apart from any screen: the kinds of
// invoice line, the origin mark of an invoice, the editor's choice of a line
// kind, and the amounts owed, paid and outstanding of an invoice and a
// family's position.
//
// Money is always db::Currency, an exact count of ten-thousandths: sums read
// from the database or typed by the user are never taken from formatted
// text, so a balance of 0.10 + 0.20 - 0.30 is exactly zero.
#pragma once

#include "platform/db/value.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace db {
class Database;
}

namespace invoicing {

// Inv_Line_Type. 0 and 5 are never stored.
constexpr int Line_Type_Activity = 1;
constexpr int Line_Type_Activity_Expenses = 2;
constexpr int Line_Type_Course = 3;
constexpr int Line_Type_Charge = 4;
constexpr int Line_Type_Show_Expenses = 6;
constexpr int Line_Type_Pupil_Other = 7;
constexpr int Line_Type_Family_Other = 8;
constexpr int Line_Type_Write_Off = 9;

// Invoice_Generated.
constexpr int Generated_Auto = 0;    // made by a run, not changed since
constexpr int Generated_Manual = 1;  // written by the invoice editor
constexpr int Generated_Pending = 2; // a run's invoices until the run ends

// One of the editor's three lists as the line is saved: std::nullopt when no
// entry is selected; otherwise the selected entry's id, 0 for its first entry
// ("(Blank)", "(None)" or "(Not Applicable)").
using ListChoice = std::optional<std::int32_t>;

struct LineChoice {
    ListChoice pupil;
    ListChoice course;
    ListChoice activity;
    db::Currency amount;
};

// The line as it is stored: a reference of 0 is stored empty.
struct LineKind {
    int kind = 0;
    std::int32_t pupilId = 0;
    std::int32_t courseId = 0;
    std::int32_t activityId = 0;

    friend bool operator==(const LineKind&, const LineKind&) = default;
};

// The kind of a line saved in the editor. std::nullopt when the pupils list
// has nothing selected (the editor refuses such a line before it asks).
// A selected first entry of the course or activity list counts as a choice
// for the charge rule: a positive line is a charge only when neither list
// has anything selected at all.
std::optional<LineKind> chooseLineKind(const LineChoice& choice);

// The amounts of one invoice.
struct InvoiceAmounts {
    db::Currency owed; // the sum of its lines, write-offs and credits included
    db::Currency paid; // the sum of its receipts
    bool hasLines = false;
    bool hasReceipts = false;

    // Above 0 the family still owes on it, below 0 it was over-paid.
    db::Currency outstanding() const { return owed - paid; }
    // Paid: it has receipts and they equal its lines exactly.
    bool isPaid() const { return hasReceipts && owed == paid; }
    // Unpaid: it has lines and is not paid (over-paid counts as unpaid). An
    // invoice without lines is neither.
    bool isUnpaid() const { return hasLines && !isPaid(); }
};

InvoiceAmounts invoiceAmounts(const QList<db::Currency>& lineAmounts,
                              const QList<db::Currency>& receiptAmounts);

// The amount of the write-off line that makes an invoice balance: minus what
// is outstanding on it.
db::Currency writeOffAmount(const InvoiceAmounts& amounts);

// A family's position: what all its invoices' lines come to less all their
// receipts; a missing sum counts as 0. Above 0 the family owes money.
db::Currency familyPosition(std::optional<db::Currency> owes, std::optional<db::Currency> paid);

// The same amounts read from the open database through the stored queries
// (Qry_Select_Invoice_Amount and the invoice's receipts; Qry_Select_Family_Owes
// and Qry_Select_Family_Paid). Engine errors are left to the caller.
InvoiceAmounts readInvoiceAmounts(db::Database& database, std::int32_t invoiceId);
db::Currency readFamilyPosition(db::Database& database, std::int32_t familyId);

// An amount as the user types it in the locale, read by the one reader of
// typed numbers (ui::readTypedNumber): its decimal separator, its group
// separators where they can stand, its currency symbol or code and its
// minus sign or brackets are understood ("1.234,56 €" in German, "£12.50",
// "-3,2", "(£5.01)"). Read exactly to the ten-thousandth, rounding half
// away from zero beyond; std::nullopt for text that is not an amount.
std::optional<db::Currency> readAmount(const QString& text, const QLocale& locale);

// An amount the user typed, read only when it can be stored exactly as
// typed: within the limit a money column holds, with no more significant
// digits than it gives back, and no more decimals than the office's money
// is shown with (db::moneyDecimals), so that what is stored is what was
// typed and what is printed. A text that could mean two amounts ("0,125"
// in England), or one grouped as the locale does not write numbers, is
// refused with the reader's words (TwoReadings), one with too many
// decimals with the number the office's money has.
enum class TypedAmountProblem {
    None,
    NotAnAmount,
    OutOfRange,
    TooManyDecimals,
    TooManyDigits,
    TwoReadings
};
struct TypedAmount {
    std::optional<db::Currency> amount; // set when problem is None
    TypedAmountProblem problem = TypedAmountProblem::NotAnAmount;
    QString refusal; // the words for TwoReadings and TooManyDecimals
};
TypedAmount readTypedAmount(const QString& text, const QLocale& locale);
// What the user is told of an amount refused for a problem other than not
// being an amount at all.
QString typedAmountMessage(TypedAmountProblem problem);
// What the user is told of this refused amount: the reader's own words
// where it has them.
QString typedAmountMessage(const TypedAmount& typed);

// The amount in the locale's currency format: the decimals of its money
// (db::moneyDecimals: two, three for a dinar), or as many as the amount has
// (up to four), so that readAmount gives it back exactly.
QString formatAmount(db::Currency amount, const QLocale& locale);

} // namespace invoicing
