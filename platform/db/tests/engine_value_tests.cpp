// Values: exact money, day-number dates, the engine's conversions.
#include "engine_test_support.h"

using db::Currency;
using db::DataType;
using db::Value;
using enginetest::errorOf;

TEST(EngineValue, MoneyIsExactToFourDecimals) {
    // The sum is done in whole units of a ten-thousandth, 1000 + 2000 - 3000 = 0. The same sum in
    // doubles leaves a tiny remainder.
    const Currency balance = Value(0.10).toCurrency() + Value(0.20).toCurrency() - Value(0.30).toCurrency();
    EXPECT_EQ(balance.units, 0);
    // In units this is 123456.5, too near a half for the shortcut in fromDouble, so its decimal
    // digits decide and the half goes away from zero.
    EXPECT_EQ(Currency::fromDouble(12.34565).units, 123457); // rounded to four decimals
    EXPECT_EQ(Currency::fromString(QStringLiteral("-0.0001")).units, -1);
    EXPECT_EQ(Currency{125000}.toString(), QStringLiteral("12.5"));
    // The whole part is 0 and carries no sign, so toString has to put the minus in front itself.
    EXPECT_EQ(Currency{-1}.toString(), QStringLiteral("-0.0001"));
    EXPECT_EQ(Currency{0}.toString(), QStringLiteral("0"));
    // Starts true so that the check proves fromString cleared it.
    bool ok = true;
    Currency::fromString(QStringLiteral("12a"), &ok);
    EXPECT_FALSE(ok);
}

TEST(EngineValue, DatesAreDayNumbersFromDayZero) {
    // A time without a date falls on day zero, and 12 AM is hour 0, which leaves 5 of the day's
    // 1440 minutes.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("12:05:00 AM")).toDate(), 5.0 / 1440);
    EXPECT_DOUBLE_EQ(Value::fromDate(QDate(1899, 12, 30)).toDate(), 0);
    EXPECT_DOUBLE_EQ(Value::fromDate(QDate(1900, 1, 1)).toDate(), 2);
    // Text is read month first, as the upgrade statements write it.
    EXPECT_EQ(Value(QStringLiteral("02/03/2026")).toQDate(), QDate(2026, 2, 3));
    EXPECT_EQ(Value(QStringLiteral("12/31/2026 6:30:00 PM")).toQDateTime(),
              QDateTime(QDate(2026, 12, 31), QTime(18, 30)));
    EXPECT_EQ(Value::fromDate(QDate(2026, 12, 31)).toString(), QStringLiteral("12/31/2026"));
    // A value whose whole part is 0 prints its time alone, and one without a fraction prints its
    // date alone.
    EXPECT_EQ(Value::fromDate(0.75).toString(), QStringLiteral("6:00:00 PM"));
    // Before day zero the time still counts forward from midnight.
    EXPECT_EQ(Value::fromDate(-1.25).toQDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // The quarter day is subtracted from day -1. Adding it would give -0.75, which reads back as 6
    // PM on day zero.
    EXPECT_EQ(Value::fromDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))).toDate(), -1.25);
    // Month 13 makes no valid date and the slashes make no number, so both readings of the text
    // fail.
    EXPECT_EQ(errorOf([] { Value(QStringLiteral("13/45/2026")).toDate(); }), db::err::TypeMismatch);
    // The whole-day conversions the screens, scripts and functions share.
    EXPECT_EQ(db::dayZero(), QDate(1899, 12, 30));
    // The first entry spells out its pair type because the compiler can't deduce one from the bare
    // braces that follow.
    for (const auto& [date, days] : {std::pair{QDate(1899, 12, 30), qint64(0)},
                                     {QDate(1900, 1, 1), 2},
                                     {QDate(1899, 12, 29), -1},
                                     {QDate(2026, 12, 31), 46387},
                                     {QDate(100, 1, 1), -657434}}) {
        EXPECT_EQ(db::daysFromDayZero(date), days) << date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(db::dateOfDay(days), date) << days;
    }
}

TEST(EngineValue, ConversionsFollowTheEngine) {
    struct Case {
        Value in;
        DataType to;
        int error;       // 0: converts
        QString result;  // text form of the result
    };
    const Case cases[] = {
        {Value(QStringLiteral("12")), DataType::Long, 0, QStringLiteral("12")},
        {Value(QStringLiteral("abc")), DataType::Long, db::err::TypeMismatch, {}},
        {Value(QStringLiteral("")), DataType::Double, db::err::TypeMismatch, {}},
        {Value(QStringLiteral("256")), DataType::Byte, db::err::Overflow, {}},
        {Value(40000), DataType::Integer, db::err::Overflow, {}},
        {Value(2.5), DataType::Long, 0, QStringLiteral("2")}, // half to even
        {Value(3.5), DataType::Long, 0, QStringLiteral("4")},
        {Value(QStringLiteral("12.34567")), DataType::Currency, 0, QStringLiteral("12.3457")},
        {Value(QStringLiteral("True")), DataType::Boolean, 0, QStringLiteral("True")},
        {Value(0), DataType::Boolean, 0, QStringLiteral("False")},
        {Value(QStringLiteral("12/31/2026")), DataType::Date, 0, QStringLiteral("12/31/2026")},
        {Value(true), DataType::Long, 0, QStringLiteral("-1")},
        {Value(7), DataType::Text, 0, QStringLiteral("7")},
        {Value(), DataType::Long, 0, QString()}, // Null stays Null
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toString().toStdString());
        Value out;
        EXPECT_EQ(errorOf([&] { out = c.in.convertedTo(c.to); }), c.error);
        // After an expected error out is still the Null it began as, so there is no result to
        // compare.
        if (c.error == 0) {
            EXPECT_EQ(out.toString(), c.result);
            // The text alone would not show the conversion, since 12 prints the same as Text and
            // as Long.
            EXPECT_EQ(out.type(), c.in.isNull() ? DataType::Null : c.to);
        }
    }
    // convertedTo returns a Null before it reaches toLong, but a direct call raises the error.
    EXPECT_EQ(errorOf([] { Value().toLong(); }), db::err::InvalidUseOfNull);
    EXPECT_EQ(errorOf([] { Value(3e9).toLong(); }), db::err::Overflow);
}
