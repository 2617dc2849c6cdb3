// The line-kind rule, the amounts of an invoice and of a family, and amounts
// typed in the user's locale.
#include "invoicing/invoicerules.h"

#include "datastore/testing/Fixture_School.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace invoicing;

namespace {

// A failed parse is recorded with EXPECT_TRUE, which does not stop the test, so a mistyped table
// entry is reported with its text and whatever fromString returned is still used. Inputs and
// expected values both go through here, so both are exact decimals and no double takes part in the
// comparison.
db::Currency money(const char* text) {
    bool ok = false;
    const db::Currency c = db::Currency::fromString(QString::fromLatin1(text), &ok);
    EXPECT_TRUE(ok) << text;
    return c;
}

// An empty choice is not the same as 0. In the tables below none is a list with nothing selected,
// while 0 is a selected entry such as (None), (Blank) or (Not Applicable).
constexpr std::nullopt_t none = std::nullopt;

// The three ids are what the resulting line must carry, with 0 for an id that is absent. For a
// refused row they are not compared.
struct KindCase {
    const char* what;
    ListChoice pupil, course, activity;
    const char* amount;
    int kind; // 0: refused
    int pupilId, courseId, activityId;
};

// The rows fix an order of precedence. Without a pupil entry the line is refused, even with course
// 3 chosen. Next a non-zero activity gives kind 1, then a non-zero course gives kind 3, whatever
// the sign of the amount. With neither, a positive amount and an unselected course list give the
// charge, kind 4. What remains is kind 7 when there is a pupil and kind 8 for a family line.
TEST(InvoiceRules, LineKindTable) {
    // The amounts 0.0001 and -0.0001 lie one ten-thousandth either side of zero, so they show that
    // the charge rule turns on the sign and does not round first. Zero itself falls on the
    // not-a-charge side.
    const KindCase cases[] = {
        {"no pupil entry selected is refused", none, 3, none, "10", 0, 0, 0, 0},
        {"pupil, other invoice, positive: a charge keeping the pupil", 5, none, none, "10", 4, 5, 0,
         0},
        {"family, other invoice, positive: a charge", 0, none, none, "0.0001", 4, 0, 0, 0},
        {"pupil, other invoice, zero: pupil other", 5, none, none, "0", 7, 5, 0, 0},
        {"family, other invoice, negative: family other", 0, none, none, "-2.5", 8, 0, 0, 0},
        {"pupil, negative: pupil other", 5, none, none, "-0.0001", 7, 5, 0, 0},
        {"term invoice, (None) selected: not a charge", 5, 0, none, "10", 7, 5, 0, 0},
        {"term invoice, pupil (Blank), course list unselected: a charge", 0, none, none, "10", 4, 0,
         0, 0},
        {"course chosen", 5, 2, none, "80", 3, 5, 2, 0},
        {"course chosen, negative amount", 5, 2, none, "-80", 3, 5, 2, 0},
        {"activity chosen", 5, none, 4, "25", 1, 5, 0, 4},
        {"activity chosen, (Not Applicable) course", 5, 0, 4, "25", 1, 5, 0, 4},
        {"activity list (None) selected, family line", 0, none, 0, "25", 8, 0, 0, 0},
        {"both chosen: activity wins, both kept", 5, 2, 4, "1", 1, 5, 2, 4},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Pupil, course and activity share one type and are passed by position, so swapping two of
        // them would still compile. Rows with different ids, such as 5, 2 and 4, catch such a
        // swap.
        const auto line = chooseLineKind({c.pupil, c.course, c.activity, money(c.amount)});
        if (c.kind == 0) {
            EXPECT_FALSE(line.has_value());
            continue;
        }
        // This has to be an ASSERT, because the lines below dereference the optional. A failure
        // ends the whole test, so later rows are then not run.
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->kind, c.kind);
        EXPECT_EQ(line->pupilId, c.pupilId);
        EXPECT_EQ(line->courseId, c.courseId);
        EXPECT_EQ(line->activityId, c.activityId);
    }
}

// The paid and unpaid flags are separate because one is not the negation of the other: an invoice
// without lines is neither.
struct AmountCase {
    const char* what;
    QList<const char*> lines, receipts;
    const char* outstanding;
    bool paid, unpaid;
};

TEST(InvoiceRules, InvoiceAmountTable) {
    const AmountCase cases[] = {
        {"tenths that a double cannot hold", {"0.10", "0.20"}, {"0.30"}, "0", true, false},
        {"no receipts: unpaid", {"80.10", "39.90"}, {}, "120", false, true},
        {"one ten-thousandth short", {"72.1", "0.2"}, {"72.2999"}, "0.0001", false, true},
        {"over-paid counts as unpaid", {"25"}, {"35"}, "-10", false, true},
        {"receipts without lines: neither", {}, {"5"}, "-5", false, false},
        {"no lines nor receipts: neither", {}, {}, "0", false, false},
        {"a credit and a write-off", {"50", "-5", "-12.3456"}, {"32.6544"}, "0", true, false},
        {"a zero line and no receipt", {"0"}, {}, "0", false, true},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The lists are rebuilt for each row because the write-off is appended to lines further
        // down.
        QList<db::Currency> lines, receipts;
        for (const char* a : c.lines)
            lines << money(a);
        for (const char* a : c.receipts)
            receipts << money(a);
        const InvoiceAmounts amounts = invoiceAmounts(lines, receipts);
        EXPECT_EQ(amounts.outstanding(), money(c.outstanding));
        EXPECT_EQ(amounts.isPaid(), c.paid);
        EXPECT_EQ(amounts.isUnpaid(), c.unpaid);
        // The write-off makes the invoice owe what was paid on it.
        lines << writeOffAmount(amounts);
        // Here the write-off must cancel the outstanding amount in either direction. The row owing
        // 0.0001 needs a line of -0.0001, and the over-paid row at -10 needs one of +10, giving 35
        // - 35 = 0.
        EXPECT_EQ(invoiceAmounts(lines, receipts).outstanding(), db::Currency{});
    }
}

// The position is the amount owed less the amount paid, so a negative result means the family has
// paid more than it was charged. A sum is optional because there may be nothing to add up.
TEST(InvoiceRules, FamilyPositionCountsMissingSumsAsZero) {
    EXPECT_EQ(familyPosition(std::nullopt, std::nullopt), db::Currency{});
    EXPECT_EQ(familyPosition(money("10"), std::nullopt), money("10"));
    EXPECT_EQ(familyPosition(std::nullopt, money("5")), money("-5"));
    // 192.31 - 197.31 must come out as exactly -5, without a binary fraction left over.
    EXPECT_EQ(familyPosition(money("192.31"), money("197.31")), money("-5"));
}

// The fixture school's invoices and families, checked by hand against its
// table of invoices.
TEST(InvoiceRules, ReadsTheFixtureSchoolsBooks) {
    // Declared before the workspace, so it is destroyed after it: the folder and the database file
    // in it are removed once the workspace is gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    db::Workspace workspace;
    db::Database& database = datastore::testing::createSchoolDatabase(
        workspace, dir.filePath(QStringLiteral("school.mdb")));
    const auto school = datastore::testing::loadFixtureSchool(database);

    // The flags sit beside the sums because a sum of 0 cannot tell an invoice without receipts
    // from one whose receipts add up to 0.
    struct Expected {
        int invoice;
        const char* owed;
        const char* paid;
        bool lines, receipts;
    };
    const Expected invoices[] = {
        {school.invAdamsAutumn, "120", "120", true, true},
        {school.invAdamsSpring, "72.3", "72.31", true, true},
        {school.invBrownAutumn, "215", "0", true, false},
        {school.invBrownExam, "25", "35", true, true},
        {school.invClarkAutumn, "40", "50", true, true},
        {school.invClarkCostume, "10", "0", true, false},
        {school.invDyerLone, "0", "0", false, false},
        {school.invAdamsDeposit, "0", "5", false, true},
    };
    for (const Expected& e : invoices) {
        SCOPED_TRACE(e.invoice);
        const InvoiceAmounts a = readInvoiceAmounts(database, e.invoice);
        EXPECT_EQ(a.owed, money(e.owed));
        EXPECT_EQ(a.paid, money(e.paid));
        EXPECT_EQ(a.hasLines, e.lines);
        EXPECT_EQ(a.hasReceipts, e.receipts);
    }
    // The three Adams rows above add up to 192.30 owed (120 + 72.30 + 0) and 197.31 paid (120 +
    // 72.31 + 5), hence -5.01. The deposit invoice has no lines, yet its receipt must still count.
    EXPECT_EQ(readFamilyPosition(database, school.adams), money("-5.01"));
    // 215 + 25 owed less 35 paid is 205, so the 10 over-paid on the exam invoice reduces what the
    // family owes on the autumn one.
    EXPECT_EQ(readFamilyPosition(database, school.brown), money("205"));
    // The 10 over-paid on one invoice cancels the 10 still owed on the other, so a position of 0
    // does not mean that each invoice is settled.
    EXPECT_EQ(readFamilyPosition(database, school.clark), money("0"));
    EXPECT_EQ(readFamilyPosition(database, school.dyer), money("0"));
}

// The text is in the notation of the row's locale, while the expected amount is in the plain form
// that money() reads, with a point and no grouping. Two tests share this type, one calling
// readAmount and the other readTypedAmount.
struct TypedCase {
    QLocale::Language language;
    QLocale::Territory territory;
    const char* text;
    const char* expected; // nullptr: refused
};

TEST(InvoiceRules, AmountsTypedInTheLocale) {
    using L = QLocale;
    // The same character changes its role with the locale: 12,50 is refused in British English,
    // where the comma groups thousands, but 12,35 is a decimal amount in German. Brackets make an
    // amount negative, and a minus sign inside them is refused. A fifth decimal is rounded here,
    // 0.00005 becoming 0.0001.
    const TypedCase cases[] = {
        {L::English, L::UnitedKingdom, "12.50", "12.5"},
        {L::English, L::UnitedKingdom, "£1,234.56", "1234.56"},
        {L::English, L::UnitedKingdom, " -0.0001 ", "-0.0001"},
        {L::English, L::UnitedKingdom, "0.00005", "0.0001"},
        {L::English, L::UnitedKingdom, "(£5.01)", "-5.01"},
        {L::English, L::UnitedKingdom, "(-5)", nullptr},
        {L::English, L::UnitedKingdom, "12,50", nullptr},
        {L::English, L::UnitedKingdom, "abc", nullptr},
        {L::English, L::UnitedKingdom, "", nullptr},
        {L::English, L::UnitedKingdom, "1.2.3", nullptr},
        {L::German, L::Germany, "12,35", "12.35"},
        {L::German, L::Germany, "1.234,5678", "1234.5678"},
        {L::German, L::Germany, "0,1 €", "0.1"},
        {L::German, L::Germany, "-3,2", "-3.2"},
        {L::German, L::Germany, "12,3,4", nullptr},
        {L::French, L::France, "1 234,56", "1234.56"},
        {L::French, L::France, "72,31 €", "72.31"},
        {L::Dutch, L::Netherlands, "€ 7,10", "7.1"},
    };
    for (const TypedCase& c : cases) {
        // The locale is built from the row and passed on explicitly, so the result does not depend
        // on the settings of the machine running the test.
        const QLocale locale(c.language, c.territory);
        SCOPED_TRACE(locale.name().toStdString() + " \"" + c.text + "\"");
        // The pound and euro signs take more than one byte in UTF-8, so the Latin-1 conversion
        // used for plain amounts would turn them into other characters.
        const auto amount = readAmount(QString::fromUtf8(c.text), locale);
        if (!c.expected) {
            EXPECT_FALSE(amount.has_value());
            continue;
        }
        ASSERT_TRUE(amount.has_value());
        EXPECT_EQ(*amount, money(c.expected));
    }
}

TEST(InvoiceRules, FormattedAmountsReadBackExactly) {
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedKingdom),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Amounts such as 7.125 and -12.3456 have more decimals than the usual two. Formatting
        // must keep them, or the value read back would differ from the one stored.
        for (const char* a :
             {"0", "0.01", "-5.01", "1234567.89", "72.3", "0.0001", "-12.3456", "7.125"}) {
            const auto back = readAmount(formatAmount(money(a), locale), locale);
            ASSERT_TRUE(back.has_value()) << formatAmount(money(a), locale).toStdString();
            EXPECT_EQ(*back, money(a));
        }
    }
}

// readTypedAmount is stricter than readAmount: 0.00005, which readAmount rounds to 0.0001, is
// refused here instead of being stored as something the user did not type.
TEST(InvoiceRules, TypedAmountsAreTakenOnlyWhenStoredAsTyped) {
    using P = TypedAmountProblem;
    struct Case {
        const char* text;
        const char* expected; // nullptr: refused
        P problem;
    };
    // Where several limits are broken, the rows show which is reported: range first, then digits,
    // then decimals. 922337203685477.0001 is OutOfRange; 922337203685476.9999 is in range but has
    // 19 digits, so TooManyDigits; 99999999999.9999 has exactly 15 digits, so its four decimals
    // are the complaint. Trailing zeros do not count, so 1.50000 is taken as 1.5.
    const Case cases[] = {
        {"-12345.67", "-12345.67", P::None},
        {"123456.78", "123456.78", P::None},
        {"1.50000", "1.5", P::None},
        // A money column holds at most 922337203685477 and fifteen digits.
        {"922337203685477", "922337203685477", P::None},
        {"-922337203685477", "-922337203685477", P::None},
        {"922,337,203,685,477", "922337203685477", P::None},
        {"1234567890123.45", "1234567890123.45", P::None},
        {"10.01", "10.01", P::None},
        {"10.010", "10.01", P::None},
        // More decimals than the office's money is shown with: an invoice
        // line "10,005" would be printed 10,01 under a total summing more.
        {"10.005", nullptr, P::TooManyDecimals},
        {"-0.001", nullptr, P::TooManyDecimals},
        {"1234.5678", nullptr, P::TooManyDecimals},
        {"99999999999.9999", nullptr, P::TooManyDecimals},
        {"922337203685477.0001", nullptr, P::OutOfRange},
        {"922337203685478", nullptr, P::OutOfRange},
        {"922337203685477.5807", nullptr, P::OutOfRange},
        {"-922337203685477.5807", nullptr, P::OutOfRange},
        {"-922337203685477.5808", nullptr, P::OutOfRange},
        {"922337203685476.9999", nullptr, P::TooManyDigits},
        {"123456789012345.6789", nullptr, P::TooManyDigits},
        {"1234567890123.4567", nullptr, P::TooManyDigits},
        {"-100000000000.0001", nullptr, P::TooManyDigits},
        {"0.00005", nullptr, P::TooManyDecimals},
        {"1.23456", nullptr, P::TooManyDecimals},
        {"922337203685477.5808", nullptr, P::OutOfRange},
        {"99999999999999999999", nullptr, P::OutOfRange},
        {"1e3", nullptr, P::NotAnAmount},
        {"abc", nullptr, P::NotAnAmount},
        {"", nullptr, P::NotAnAmount},
    };
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TypedAmount typed = readTypedAmount(QString::fromUtf8(c.text), locale);
        // Checked before the branch so that accepted rows are covered too: they must report None
        // as well as carry an amount.
        EXPECT_EQ(typed.problem, c.problem);
        if (!c.expected) {
            EXPECT_FALSE(typed.amount.has_value());
            continue;
        }
        ASSERT_TRUE(typed.amount.has_value());
        EXPECT_EQ(*typed.amount, money(c.expected));
    }
}

// A typed amount has as many decimals as the office's money is shown with:
// the cents, or the three decimals of a dinar; the refusal says how many.
TEST(InvoiceRules, ATypedAmountHasNoMoreDecimalsThanTheMoneyShows) {
    // Each row sets either expected or words, and the loop picks its branch by which one is
    // present. The Japanese and C rows still allow two decimals, so 10.5 is taken under ja_JP and
    // 10.005 is not; the Jordanian and Kuwaiti rows allow three.
    const struct {
        const char* locale;
        const char* text;
        const char* expected; // nullptr: refused with the words
        const char* words;
    } cases[] = {
        {"en_GB", "10.005", nullptr, "An amount has at most 2 decimal places"},
        {"de_DE", "10,005 €", nullptr, "An amount has at most 2 decimal places"},
        {"de_DE", "1.234,5678", nullptr, "An amount has at most 2 decimal places"},
        {"de_DE", "10,01", "10.01", nullptr},
        {"ja_JP", "10.005", nullptr, "An amount has at most 2 decimal places"},
        {"ja_JP", "10.5", "10.5", nullptr},
        {"ar_JO", "10.005", "10.005", nullptr},
        {"ar_JO", "10.0005", nullptr, "An amount has at most 3 decimal places"},
        {"ar_KW", "1.125", "1.125", nullptr},
        {"C", "10.005", nullptr, "An amount has at most 2 decimal places"},
    };
    for (const auto& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        // The std::string comes first because two plain C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        const TypedAmount typed = readTypedAmount(QString::fromUtf8(c.text), locale);
        if (c.expected) {
            ASSERT_TRUE(typed.amount.has_value());
            EXPECT_EQ(*typed.amount, money(c.expected));
            continue;
        }
        EXPECT_FALSE(typed.amount.has_value());
        EXPECT_EQ(typed.problem, TypedAmountProblem::TooManyDecimals);
        // The message function is given no locale, so the limit it names, 2 or 3, has to come from
        // the result itself.
        EXPECT_EQ(typedAmountMessage(typed), QString::fromLatin1(c.words));
    }
}

// An office whose locale writes its own digits (Arabic-Indic, Persian,
// Bengali) or puts direction marks round its signs reads back every amount
// the program shows, and reads amounts typed in its digits or in ASCII ones.
TEST(InvoiceRules, AmountsInTheLocalesOwnDigitsReadBack) {
    using L = QLocale;
    for (const QLocale& locale : {L(L::Arabic, L::Egypt), L(L::Persian, L::Iran),
                                  L(L::Bangla, L::Bangladesh), L(L::Arabic, L::Morocco)}) {
        SCOPED_TRACE(locale.name().toStdString());
        for (const char* a :
             {"0", "-5.01", "1234567.89", "-1234.5678", "72.3", "99999999999.9999"}) {
            // The shown text is kept in a variable so that both readers get the same string and a
            // failure can print it.
            const QString shown = formatAmount(money(a), locale);
            const auto back = readAmount(shown, locale);
            ASSERT_TRUE(back.has_value()) << shown.toStdString();
            EXPECT_EQ(*back, money(a)) << shown.toStdString();
            // Typed, an amount of more decimals than the money shows is
            // refused.
            const auto typed = readTypedAmount(shown, locale);
            // The decimals are counted in the plain table text, as the characters after the point:
            // -1234.5678 gives 4 and is refused, while 0 has no point and gives 0. Counting in the
            // shown text would need the locale's own separator.
            if (QString::fromLatin1(a).section(u'.', 1).size() > 2) {
                EXPECT_EQ(typed.problem, TypedAmountProblem::TooManyDecimals);
                continue;
            }
            ASSERT_TRUE(typed.amount.has_value()) << shown.toStdString();
            EXPECT_EQ(*typed.amount, money(a)) << shown.toStdString();
        }
    }
    // U+066B is the Arabic decimal separator, accepted after ASCII digits too, whereas a plain
    // point is refused in the Egyptian locale. The direction marks U+061C and U+200E are skipped,
    // and U+2212 is read as a minus. Arabic-Indic digits are also read under British English, but
    // a superscript one (U+00B9) is not taken as a digit.
    const TypedCase cases[] = {
        {L::Arabic, L::Egypt, "\u0661\u0662\u066B\u0665", "12.5"},
        {L::Arabic, L::Egypt, "12\u066B5", "12.5"},
        {L::Arabic, L::Egypt, "\u061C-\u0665\u066B\u0660\u0661", "-5.01"},
        {L::Arabic, L::Egypt, "\u0661\u0662.\u0665", nullptr},
        {L::Persian, L::Iran, "\u06F1\u06F2\u066B\u06F5", "12.5"},
        {L::Persian, L::Iran, "\u200E\u2212\u06F5", "-5"},
        {L::English, L::UnitedKingdom, "\u0661\u0662.5", "12.5"},
        {L::English, L::UnitedKingdom, "\u00B912.5", nullptr},
    };
    for (const TypedCase& c : cases) {
        const QLocale locale(c.language, c.territory);
        SCOPED_TRACE(locale.name().toStdString() + " \"" + c.text + "\"");
        const TypedAmount typed = readTypedAmount(QString::fromUtf8(c.text), locale);
        if (!c.expected) {
            EXPECT_FALSE(typed.amount.has_value());
            continue;
        }
        ASSERT_TRUE(typed.amount.has_value());
        EXPECT_EQ(*typed.amount, money(c.expected));
    }
}

// An amount of more digits than a double holds (a family's total, a line a
// script wrote) is shown with its own digits, so that it reads back; an
// amount of fewer is shown as the locale's currency format writes it.
TEST(InvoiceRules, AmountsOfEveryWidthAreShownWithTheirOwnDigits) {
    using L = QLocale;
    for (const QLocale& locale :
         {L(L::English, L::UnitedKingdom), L(L::English, L::UnitedStates), L::c(),
          L(L::German, L::Germany), L(L::French, L::France), L(L::Arabic, L::Egypt),
          L(L::Bangla, L::Bangladesh)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // These have 16 to 19 significant digits, and a double is sure to keep only 15. Formatting
        // them through a double could change the last digits, and the comparison after reading
        // back would then fail.
        for (const char* a : {"123456789012.3456", "922337203685477.5807", "-922337203685477.5807",
                              "-98765432109876.54", "1234567890123.4567", "99999999999999.999"}) {
            const QString shown = formatAmount(money(a), locale);
            const auto back = readAmount(shown, locale);
            ASSERT_TRUE(back.has_value()) << a << " " << shown.toStdString();
            EXPECT_EQ(*back, money(a)) << shown.toStdString();
        }
        for (const char* a : {"0", "-5.01", "1234567.89", "-1234.5678", "7.125"}) {
            const db::Currency amount = money(a);
            const int decimals = QString::fromLatin1(a).section(u'.', 1).size();
            EXPECT_EQ(formatAmount(amount, locale),
                      locale.toCurrencyString(amount.toDouble(), locale.currencySymbol(),
                                              std::max(decimals, 2)));
        }
    }
}

} // namespace
