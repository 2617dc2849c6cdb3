// One reader under every box that takes a number: a price box (Courses,
// Exams), an amount box (Money Received, the invoice editor) and a box
// bound to a number column read one text as one value, in every locale,
// and read back whatever they show.
#include "invoicing/invoicerules.h"
#include "platform/data/recordsource.h"
#include "platform/db/money.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "platform/ui/typednumbers.h"
#include "screenkit/typedvalues.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

db::Currency money(const QString& text) {
    bool ok = false;
    const db::Currency c = db::Currency::fromString(text, &ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return c;
}

// What each kind of box reads a text as, in the locale of the stand-in;
// empty where it refuses the text.
struct BoxReadings {
    std::optional<double> price;
    std::optional<db::Currency> amount;
    invoicing::TypedAmountProblem amountProblem = invoicing::TypedAmountProblem::None;
    std::optional<db::Currency> boundMoney;
    std::optional<double> boundNumber;
};

BoxReadings readInEveryBox(const QString& text, const QLocale& locale) {
    BoxReadings read;
    read.price = screenkit::readPrice(text).price;
    const invoicing::TypedAmount typed = invoicing::readTypedAmount(text, locale);
    read.amount = typed.amount;
    read.amountProblem = typed.problem;
    const db::Value money = data::valueFromText(text, db::DataType::Currency);
    if (money.type() == db::DataType::Currency)
        read.boundMoney = money.toCurrency();
    const db::Value number = data::valueFromText(text, db::DataType::Double);
    if (number.type() == db::DataType::Double)
        read.boundNumber = number.toDouble();
    return read;
}

void expectReadEverywhereAs(const QString& text, const QLocale& locale, const char* expected) {
    SCOPED_TRACE(locale.name().toStdString() + " \"" + text.toStdString() + "\"");
    const BoxReadings read = readInEveryBox(text, locale);
    if (!expected) {
        EXPECT_FALSE(read.price.has_value());
        EXPECT_FALSE(read.amount.has_value());
        EXPECT_FALSE(read.boundMoney.has_value());
        EXPECT_FALSE(read.boundNumber.has_value());
        return;
    }
    const db::Currency value = money(QString::fromLatin1(expected));
    ASSERT_TRUE(read.price.has_value());
    EXPECT_EQ(db::Currency::fromDouble(*read.price), value);
    // An amount typed takes no more decimals than the office's money is
    // shown with, and says so.
    const QString decimal = QString::fromLatin1(expected);
    if (decimal.section(u'.', 1).size() > db::moneyDecimals(locale)) {
        EXPECT_FALSE(read.amount.has_value());
        EXPECT_EQ(read.amountProblem, invoicing::TypedAmountProblem::TooManyDecimals);
    } else {
        ASSERT_TRUE(read.amount.has_value());
        EXPECT_EQ(*read.amount, value);
    }
    ASSERT_TRUE(read.boundMoney.has_value());
    EXPECT_EQ(*read.boundMoney, value);
    ASSERT_TRUE(read.boundNumber.has_value());
    EXPECT_EQ(db::Currency::fromDouble(*read.boundNumber), value);
}

class TypedNumbers : public ::testing::Test {
protected:
    void TearDown() override { ui::setFormatLocale(std::nullopt); }
};

struct Reading {
    const char* locale;
    const char* text;
    const char* expected; // nullptr: refused
};

// What one of the three boxes saved before they shared a reader is saved
// alike by all three; a text none of them read is still refused.
TEST_F(TypedNumbers, TextsThatSavedInOneBoxSaveAlikeInEvery) {
    const Reading readings[] = {
        {"en_GB", "12.5", "12.5"},
        {"en_GB", "1,234.56", "1234.56"},
        {"en_GB", "1,234", "1234"},
        {"en_GB", "£12.50", "12.5"},
        {"en_GB", "(12.50)", "-12.5"},
        {"en_GB", "-12.50", "-12.5"},
        {"en_GB", "- 5", "-5"},
        {"en_GB", "1 234.56", "1234.56"},
        {"en_GB", "+5", "5"},
        {"en_GB", "12.", "12"},
        {"en_GB", ".5", "0.5"},
        {"en_GB", "0001.5", "1.5"},
        {"en_GB", "1.2345", "1.2345"},
        {"en_GB", "12,50", nullptr},
        {"en_GB", "1.234,56", nullptr},
        {"en_GB", "12.5.6", nullptr},
        {"en_GB", "1,2", nullptr},
        {"en_GB", "5-", nullptr},
        {"en_GB", "abc", nullptr},
        {"en_GB", "12,50 €", nullptr},
        {"de_DE", "12,5", "12.5"},
        {"de_DE", "12.5", "12.5"},
        {"de_DE", "0.5", "0.5"},
        {"de_DE", "0,125", "0.125"},
        {"de_DE", "1.234", "1234"},
        {"de_DE", "1,234", "1.234"},
        {"de_DE", "1.234,56", "1234.56"},
        {"de_DE", "1,234.56", "1234.56"},
        {"de_DE", "1 234,56", "1234.56"},
        {"de_DE", "12.345,6", "12345.6"},
        {"de_DE", "12,50 €", "12.5"},
        {"de_DE", "€ 12,50", "12.5"},
        {"de_DE", "-12,50", "-12.5"},
        {"de_DE", ",5", "0.5"},
        {"de_DE", "1.23.456", nullptr},
        {"fr_FR", "1 234,56", "1234.56"},
        {"fr_FR", "72,31 €", "72.31"},
        {"fr_FR", "12.5", "12.5"},
        {"de_CH", "1’234.56", "1234.56"},
        {"de_CH", "CHF 12.50", "12.5"},
        {"de_CH", "12.50 CHF", "12.5"},
        {"de_CH", "1,234", "1234"},
        {"de_CH", "(12.50)", "-12.5"},
        {"it_CH", "CHF 12.50", "12.5"},
        {"en_CH", "12.50 CHF", "12.5"},
        {"he_IL", "(12.50)", "-12.5"},
        {"bn_BD", "1,234.56", "1234.56"},
        {"nl_NL", "€ 12,50", "12.5"},
        {"C", "1,234.56", "1234.56"},
        // The apostrophe a Swiss keyboard types for the group sign, as well
        // as the U+2019 the boxes write; elsewhere it parts nothing.
        {"de_CH", "1'234.50", "1234.5"},
        {"de_CH", "CHF 1'234.50", "1234.5"},
        {"de_CH", "1'234’567", "1234567"},
        {"it_CH", "1'234.50 CHF", "1234.5"},
        {"en_CH", "CHF 1'234.50", "1234.5"},
        {"fr_CH", "1'234,50", "1234.5"},
        {"fr_CH", "1'234.50", "1234.5"},
        {"de_CH", "0'125", nullptr},
        {"en_GB", "1'234.50", nullptr},
        {"de_DE", "1'234,50", nullptr},
        // A minus sign or a dash for the minus.
        {"en_GB", "−12.50", "-12.5"},
        {"en_GB", "–12.50", "-12.5"},
        {"en_GB", "−£12.50", "-12.5"},
        // A first group of four digits where the locale writes one (Qt
        // writes 2.500.000 so in Spain, Poland, Portugal...), and only
        // there.
        {"es_ES", "2500.000,00 €", "2500000"},
        {"es_ES", "1234.567", "1234567"},
        {"es_ES", "-1234.567,00", "-1234567"},
        {"pl_PL", "1000 000,00 zł", "1000000"},
        {"pt_PT", "1000 000,00 €", "1000000"},
        {"es_ES", "12345.678,00", nullptr},
        {"de_DE", "2500.000,00 €", nullptr},
        {"en_GB", "2500,000.00", nullptr},
        // The groups of thousands the locale writes; in Spain a first group
        // of four digits is one of them.
        {"de_DE", "12.500", "12500"},
        {"it_IT", "12.500", "12500"},
        {"es_ES", "12.500", "12500"},
        {"es_ES", "2500.000", "2500000"},
        {"es_ES", "1000.000", "1000000"},
        {"en_US", "12,500", "12500"},
        {"en_US", "1000.000", "1000"},
        {"de_DE", "1000,000", "1000"},
    };
    for (const Reading& r : readings) {
        const QLocale locale(QString::fromLatin1(r.locale));
        ui::setFormatLocale(locale);
        expectReadEverywhereAs(QString::fromUtf8(r.text), locale, r.expected);
    }
}

// A group sign after a lone 0 stands where no group can, and a lone one
// after a first group wider than the locale writes where the plain form or
// another office puts its decimal sign: the text could be a fraction or a
// whole number, and is refused in words by every box rather than stored as
// either. A text of groups the locale does not write is refused in words as
// well, where before it was "no number".
TEST_F(TypedNumbers, ATextThatCouldMeanTwoNumbersIsRefusedInWords) {
    const Reading readings[] = {
        {"de_DE", "0.125", "\"0.125\" could mean 0,125 or 125"},
        {"de_DE", "-0.125 €", "\"-0.125 €\" could mean 0,125 or 125"},
        {"nl_NL", "0.125", "\"0.125\" could mean 0,125 or 125"},
        {"en_GB", "0,125", "\"0,125\" could mean 0.125 or 125"},
        {"en_US", "0,125.5", "\"0,125.5\" could mean 0.125 or 125"},
        {"de_CH", "0,125", "\"0,125\" could mean 0.125 or 125"},
        {"fr_FR", "0 125", "\"0 125\" could mean 0,125 or 125"},
        {"es_ES", "0.125", "\"0.125\" could mean 0,125 or 125"},
        {"de_CH", "0'125", "\"0'125\" could mean 0.125 or 125"},
        // A lone group sign before three digits after a first group wider
        // than the locale writes: a fraction, or a whole number grouped as
        // elsewhere.
        {"de_DE", "2500.000", "\"2500.000\" could mean 2500,000 or 2500000"},
        {"de_DE", "1000.000", "\"1000.000\" could mean 1000,000 or 1000000"},
        {"de_DE", "1234.567 €", "\"1234.567 €\" could mean 1234,567 or 1234567"},
        {"it_IT", "2500.000", "\"2500.000\" could mean 2500,000 or 2500000"},
        {"it_IT", "1000.000", "\"1000.000\" could mean 1000,000 or 1000000"},
        {"es_ES", "12345.678", "\"12345.678\" could mean 12345,678 or 12345678"},
        {"en_US", "1000,000", "\"1000,000\" could mean 1000.000 or 1000000"},
        {"en_GB", "-2500,000", "\"-2500,000\" could mean 2500.000 or 2500000"},
        // Groups the locale does not write, read by nothing else.
        {"de_DE", "1000.000,00",
         "\"1000.000,00\" is not written as numbers are written here "
         "(1.234,56)"},
        {"de_DE", "12.35.1", "\"12.35.1\" is not written as numbers are written here (1.234,56)"},
        {"en_GB", "1,2,3", "\"1,2,3\" is not written as numbers are written here (1,234.56)"},
        {"es_ES", "12345.678,00",
         "\"12345.678,00\" is not written as numbers are written "
         "here (1234,56)"},
    };
    for (const Reading& r : readings) {
        const QLocale locale(QString::fromLatin1(r.locale));
        ui::setFormatLocale(locale);
        const QString text = QString::fromUtf8(r.text);
        SCOPED_TRACE(r.locale + std::string(" ") + r.text);
        expectReadEverywhereAs(text, locale, nullptr);
        const QString words = QString::fromUtf8(r.expected);
        EXPECT_TRUE(screenkit::readPrice(text).refusal.startsWith(words))
            << screenkit::readPrice(text).refusal.toStdString();
        const invoicing::TypedAmount typed = invoicing::readTypedAmount(text, locale);
        EXPECT_EQ(typed.problem, invoicing::TypedAmountProblem::TwoReadings);
        EXPECT_TRUE(invoicing::typedAmountMessage(typed).startsWith(words))
            << invoicing::typedAmountMessage(typed).toStdString();
        // A number box (a rate, a duration, an exam number) gives the same
        // words in place of its own.
        QString refusal = QStringLiteral("The rate must be a decimal number");
        EXPECT_FALSE(screenkit::readNumber(text, &refusal).has_value());
        EXPECT_TRUE(refusal.startsWith(words)) << refusal.toStdString();
    }
    // A text that is simply no number keeps the screen's own words.
    QString refusal = QStringLiteral("The rate must be a decimal number");
    EXPECT_FALSE(screenkit::readNumber(QStringLiteral("6x"), &refusal).has_value());
    EXPECT_EQ(refusal, QStringLiteral("The rate must be a decimal number"));
}

// The texts each box shows for a value: a price box (a single with the
// "Currency" format), an amount box and a bound money box; and the same
// texts as a user types them from what he sees, without the marks of
// direction the locale puts in.
QStringList shownTexts(const QString& value, const QLocale& locale) {
    const db::Currency amount = money(value);
    QStringList shown = {
        data::formatValue(db::Value::fromSingle(float(amount.toDouble())),
                          QString::fromLatin1(screenkit::PriceFormat)),
        invoicing::formatAmount(amount, locale),
        data::formatValue(db::Value(amount), QStringLiteral("Currency")),
        data::formatValue(db::Value(amount.toDouble()), QStringLiteral("General Number")),
    };
    for (qsizetype i = 0, n = shown.size(); i < n; ++i) {
        QString typed;
        for (const QChar c : shown.at(i))
            if (c.category() != QChar::Other_Format)
                typed += c;
        if (typed != shown.at(i))
            shown << typed;
    }
    return shown;
}

void expectShownTextsReadBack(const QLocale& locale, const QStringList& values) {
    ui::setFormatLocale(locale);
    for (const QString& value : values)
        for (const QString& shown : shownTexts(value, locale))
            expectReadEverywhereAs(shown, locale, value.toLatin1().constData());
}

TEST_F(TypedNumbers, EveryBoxReadsBackWhatItShowsInTheOfficesLocales) {
    const QStringList values = {"0", "12.5", "-12.5", "1234.56", "-0.25"};
    for (const char* name : {"en_GB", "en_US", "de_DE", "fr_FR", "de_CH", "it_CH", "en_CH", "ar_EG",
                             "ar_JO", "ar_SA", "ar_LB", "he_IL", "fa_IR", "bn_BD"})
        expectShownTextsReadBack(QLocale(QString::fromLatin1(name)), values);
}

// Typed as the box shows it, with its symbol and in the locale's digits,
// but without the invisible marks round them.
TEST_F(TypedNumbers, MoneyTypedAsShownWithItsSymbolReads) {
    const Reading readings[] = {
        {"ar_EG", "١٢٣٤٫٥٦ ج.م.", "1234.56"},
        {"ar_JO", "١٢٫٥٠٠ د.أ.", "12.5"},
        {"ar_EG", "-١٢٫٥٠ ج.م.", "-12.5"},
        {"he_IL", "-12.50 ₪", "-12.5"},
        {"fa_IR", "−۱۲٫۵", "-12.5"},
        {"it_CH", "203.00 CHF", "203"},
        {"en_CH", "CHF 203.00", "203"},
        {"en_CH", "CHF-203.00", "-203"},
        {"en_GB", "-£12.50", "-12.5"},
        {"en_GB", "£-12.50", "-12.5"},
        {"en_GB", "(£12.50)", "-12.5"},
        {"en_GB", "(-£12.50)", nullptr},
        {"en_GB", "--12.50", nullptr},
        {"en_GB", "((12.50))", nullptr},
        {"en_GB", "£12.50£", nullptr},
        {"en_GB", "¹12.5", nullptr},
        {"en_GB", "1e3", nullptr},
    };
    for (const Reading& r : readings) {
        const QLocale locale(QString::fromLatin1(r.locale));
        ui::setFormatLocale(locale);
        expectReadEverywhereAs(QString::fromUtf8(r.text), locale, r.expected);
    }
}

// Every locale Qt knows: whatever a money or number box shows reads back
// as the same value.
TEST_F(TypedNumbers, EveryLocaleReadsBackWhatItsBoxesShow) {
    const QStringList values = {"0", "12.5", "-12.5", "1234.56", "-0.25", "123456.7", "0.125"};
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        expectShownTextsReadBack(locale, values);
        if (HasFailure())
            return;
    }
}

// The values a column of each kind of number holds, from a cent (or one)
// to the largest, positive and negative: the value as the program gives it
// to a box, and its exact decimal digits.
struct ColumnValue {
    db::Value value;
    QString decimal;
};

QList<ColumnValue> valuesOfEverySize() {
    QList<ColumnValue> values;
    const auto both = [&](const std::function<db::Value(const QString&)>& make,
                          const QString& decimal) {
        for (const QString& d : {decimal, u'-' + decimal})
            values.append({make(d), d});
    };
    // Money: an amount of a cent, then one more whole digit at a time with
    // its cents while fifteen digits hold them, up to the largest amount a
    // money column stores.
    const auto amount = [](const QString& d) { return db::Value(money(d)); };
    const QString digits = QStringLiteral("123456789012345");
    both(amount, QStringLiteral("0.01"));
    for (qsizetype whole = 1; whole <= 15; ++whole)
        both(amount, digits.left(whole) + (whole <= 13   ? QStringLiteral(".45")
                                           : whole == 14 ? QStringLiteral(".5")
                                                         : QString()));
    both(amount, QStringLiteral("3213102.39"));
    both(amount, QStringLiteral("922337203685477"));
    // A single-precision number (a price, a rate, a measurement): its
    // seven digits at every size, up to the largest a single holds.
    const auto single = [](const QString& d) { return db::Value::fromSingle(d.toFloat()); };
    for (const char* d : {"0.01", "12.5", "1234.56", "12345.67", "123456.8", "1000000", "1234567",
                          "12345678", "123456780", "1.234567e12", "1e20"})
        both(single, QString::fromLatin1(d));
    for (const float largest :
         {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()})
        values.append({db::Value::fromSingle(largest), QString::number(double(largest), 'f', 0)});
    // Whole numbers: the largest each column holds.
    both([](const QString& d) { return db::Value::fromLong(d.toInt()); },
         QStringLiteral("2147483647"));
    both([](const QString& d) { return db::Value::fromInteger(std::int16_t(d.toInt())); },
         QStringLiteral("32767"));
    values.append({db::Value::fromByte(255), QStringLiteral("255")});
    return values;
}

// Whether the reader's digits are the value's: a money value to the
// ten-thousandth, a single as the single they give, a whole number exactly.
bool readsAsValue(const ui::TypedNumber& read, const ColumnValue& c) {
    if (!read.isRead())
        return false;
    switch (c.value.type()) {
    case db::DataType::Currency: {
        bool exact = false;
        const db::Currency back = db::Currency::fromString(read.decimal, &exact);
        return exact && back == c.value.toCurrency();
    }
    case db::DataType::Single:
        return float(read.toDouble()) == float(c.value.toDouble());
    default:
        return read.decimal == QString::number(c.value.toLong());
    }
}

// Every locale Qt knows, every size: what the program writes for a value
// of each column - an amount box (formatAmount), a price or money box
// ("Currency"), a number box ("General Number"), a figure of two decimals
// ("Standard") - and the same text typed without the marks of direction,
// reads back by the one reader as the very value. A first group of four
// digits ("2500.000,00 €" in Spain) is read where the locale writes it.
TEST_F(TypedNumbers, EveryLocaleReadsBackWhatItWritesAtEverySize) {
    const QList<ColumnValue> values = valuesOfEverySize();
    QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    locales << QLocale::c();
    int unread = 0;
    for (const QLocale& locale : std::as_const(locales)) {
        ui::setFormatLocale(locale);
        for (const ColumnValue& c : values) {
            QStringList written;
            if (c.value.type() == db::DataType::Currency)
                written << invoicing::formatAmount(c.value.toCurrency(), locale);
            for (const char* format : {"Currency", "General Number", "Standard"})
                written << data::formatValue(c.value, QString::fromLatin1(format));
            for (qsizetype i = 0, n = written.size(); i < n; ++i) {
                QString typed;
                for (const QChar ch : written.at(i))
                    if (ch.category() != QChar::Other_Format)
                        typed += ch;
                if (typed != written.at(i))
                    written << typed;
            }
            for (const QString& text : std::as_const(written)) {
                const ui::TypedNumber read = ui::readTypedNumber(text, locale);
                if (!readsAsValue(read, c) && ++unread <= 20)
                    ADD_FAILURE() << locale.name().toStdString() << " " << c.decimal.toStdString()
                                  << " written \"" << text.toStdString() << "\" read as \""
                                  << read.decimal.toStdString() << "\"";
            }
        }
    }
    EXPECT_EQ(unread, 0);
}

} // namespace
