// Money conversions: text and floating point to an exact count of
// ten-thousandths, as every money column read and every amount written goes.
#include "platform/db/engine.h"
#include "platform/db/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

using db::Currency;

namespace {

struct TextCase {
    const char* text;
    bool ok;
    std::int64_t units;
};

TEST(Money, FromText) {
    const TextCase cases[] = {
        {"12.3456", true, 123456},
        {" -0.1 ", true, -1000},
        {"+7", true, 70000},
        {".5", true, 5000},
        {"5.", true, 50000},
        {"0", true, 0},
        {"-0", true, 0},
        {"0.00005", true, 1},   // half a unit: away from zero
        {"-0.00005", true, -1}, // on the magnitude
        {"0.000049999", true, 0},
        {"12.34565", true, 123457},
        {"1e3", true, 10000000},
        {"1.5E-3", true, 15},
        {"1e-400", true, 0},
        {"00012.5000", true, 125000},
        {"922337203685477.5807", true, INT64_MAX},
        {"-922337203685477.5807", true, -INT64_MAX},
        {"922337203685477.5808", false, 0},
        {"1000000000000000", false, 0},
        {"1e400", false, 0},
        // More digits than are kept: the first one dropped still rounds.
        {"12345678901234.567850", true, 123456789012345679},
        {"12345678901234.567849999", true, 123456789012345678},
        {"", false, 0},
        {" ", false, 0},
        {".", false, 0},
        {"+", false, 0},
        {"- 5", false, 0},
        {"1.2.3", false, 0},
        {"12a", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"e5", false, 0},
        {"1,5", false, 0},
    };
    for (const TextCase& c : cases) {
        bool ok = !c.ok;
        const Currency m = Currency::fromString(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(m.units, c.units) << c.text;
        }
    }
}

TEST(Money, FromDoubleTakesTheFifteenDigitDecimal) {
    // The double nearest each of these lies a hair below or above it; the
    // amount is the decimal a person wrote.
    EXPECT_EQ(Currency::fromDouble(0.1).units, 1000);
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).units, 3000);
    EXPECT_EQ(Currency::fromDouble(1.00005).units, 10001);
    EXPECT_EQ(Currency::fromDouble(-1.00005).units, -10001);
    EXPECT_EQ(Currency::fromDouble(2.675).units, 26750);
    EXPECT_EQ(Currency::fromDouble(0.00005).units, 1);
    EXPECT_EQ(Currency::fromDouble(0.0000499).units, 0);
    EXPECT_EQ(Currency::fromDouble(1e-300).units, 0);
    EXPECT_EQ(Currency::fromDouble(-0.0).units, 0);
    EXPECT_EQ(Currency::fromDouble(123456789.12345).units, 1234567891235);
    EXPECT_EQ(Currency::fromDouble(922337203685477.0).units, 9223372036854770000);
    EXPECT_EQ(Currency::fromDouble(12345678901.23456).units, 123456789012346);
}

// Any double: the same amount as its fifteen-digit decimal text read back,
// over every magnitude money takes, values on and near the half unit
// included.
TEST(Money, FromDoubleAgreesWithItsDecimalText) {
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-6, 13);
    std::uniform_int_distribution<std::int64_t> cents(-100000000, 100000000);
    auto check = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", v);
        bool ok = false;
        const Currency expected = Currency::fromString(QString::fromLatin1(text), &ok);
        ASSERT_TRUE(ok) << text;
        ASSERT_EQ(Currency::fromDouble(v).units, expected.units) << text;
    };
    for (int i = 0; i < 40000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        check(i % 2 ? v : -v);
        // Amounts at four decimals, and half units between them.
        const double whole = double(cents(random));
        check(whole / 10000);
        check((whole + 0.5) / 10000);
        check(std::nextafter((whole + 0.5) / 10000, 0.0));
    }
}

TEST(Money, FromDoubleRefusesWhatMoneyCannotHold) {
    for (const double v : {double(INFINITY), -double(INFINITY), double(NAN), 1e15, -1e15}) {
        try {
            Currency::fromDouble(v);
            ADD_FAILURE() << v;
        } catch (const db::EngineError& e) {
            EXPECT_EQ(e.number(), 6) << v;
        }
    }
}

} // namespace
