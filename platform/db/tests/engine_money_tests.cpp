// Money conversions: text and floating point to an exact count of
// ten-thousandths, as every money column read and every amount written goes.
#include "platform/db/engine.h"
#include "platform/db/money.h"
#include "platform/db/rounding.h"
#include "platform/db/tests/engine_test_support.h"
#include "platform/db/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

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

// Rounding at a place agrees with rounding the decimal text printed at
// fifteen significant digits, for every place money and prices take, both
// ways a half goes, over magnitudes from a ten-thousandth to a trillion:
// amounts on the half unit and a hair either side of it, the products of
// rates and minutes that leave a hair on a half, and values anywhere.
TEST(Money, RoundingAgreesWithTheDecimalText) {
    using db::Half;
    // The text rounded by hand: "d.dddddddddddddde+x" to `decimals` places.
    auto expectedUnits = [](double v, int decimals, Half half) -> std::int64_t {
        char text[64];
        std::snprintf(text, sizeof text, "%.14e", std::fabs(v));
        std::string digits = std::string(1, text[0]) + std::string(text + 2, 14);
        const int exponent = std::atoi(std::strchr(text, 'e') + 1);
        // Digits before the place, then the rest.
        const int kept = exponent + 1 + decimals;
        if (kept >= 15)
            return -1; // every digit stands before the place
        if (kept <= 0) {
            const bool overHalf =
                kept == 0 &&
                (digits[0] > '5' ||
                 (digits[0] == '5' && (half == Half::AwayFromZero ||
                                       digits.find_first_not_of('0', 1) != std::string::npos)));
            return overHalf ? 1 : 0;
        }
        std::int64_t units = std::stoll(digits.substr(0, std::size_t(kept)));
        const std::string rest = digits.substr(std::size_t(kept));
        const bool pastHalf = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) !=
                                                                      std::string::npos);
        const bool onHalf = rest[0] == '5' && !pastHalf;
        if (pastHalf || (onHalf && (half == Half::AwayFromZero || units % 2 != 0)))
            ++units;
        return units;
    };
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-4, 12);
    std::uniform_int_distribution<std::int64_t> amount(-100000000, 100000000);
    std::uniform_int_distribution<int> minutes(1, 600);
    int checked = 0;
    for (const int decimals : {0, 1, 2, 3, 4, 6}) {
        const double unit = std::pow(10.0, -decimals);
        for (const Half half : {Half::AwayFromZero, Half::ToEven}) {
            auto check = [&](double v) {
                const std::int64_t units = expectedUnits(v, decimals, half);
                if (units < 0)
                    return;
                const std::int64_t signedUnits = v < 0 ? -units : units;
                ASSERT_EQ(db::decimalUnits(v, decimals, half), signedUnits)
                    << std::hexfloat << v << " at " << decimals;
                const double rounded = db::roundDecimal(v, decimals, half);
                ASSERT_EQ(rounded,
                          units == 0 ? 0.0 : double(signedUnits) / std::pow(10.0, decimals))
                    << std::hexfloat << v << " at " << decimals;
                ++checked;
            };
            for (int i = 0; i < 3000; ++i) {
                const double v = mantissa(random) * std::pow(10.0, exponent(random));
                check(i % 2 ? v : -v);
                const double onHalf = (double(amount(random)) + 0.5) * unit;
                check(onHalf);
                check(std::nextafter(onHalf, 0.0));
                check(std::nextafter(onHalf, 1e300));
                // A hair of arithmetic on a half, either side.
                const double rate = double(amount(random) % 100000) / 100;
                check(rate * 45 * minutes(random) / 60);
                check(rate * 0.175);
            }
            for (const double v : {17.35 * 45 * 14 / 60, 15.13 * 45 * 14 / 60, 1.005, 2.675, 0.125,
                                   -0.125, 1e-300, 0.0, 4.35 * 100, 1.0 / 3})
                check(v);
        }
    }
    EXPECT_GT(checked, 200000);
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

// A column declared as the office's money keeps every amount a statement
// works out for it in the office's money unit, rounded from the number
// rather than from its four decimals: the cent in Britain, the fils in
// Kuwait; RoundCents rounds to the same. An amount given as it stands (a
// number written out, a parameter, a field set on a record) is kept as
// given, as a money column not declared keeps its four decimals and a copy
// into another file keeps its amounts.
struct OfficeMoneyCase {
    QLocale locale;
    const char* amounts[7]; // Lines.Amount of rows 1 to 7
    const char* roundCents; // RoundCents(-182.1754)
};

class OfficeMoney : public enginetest::EngineTest,
                    public ::testing::WithParamInterface<OfficeMoneyCase> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        declared = db::officeMoneyColumns();
        db::setOfficeMoneyColumns({QStringLiteral("Lines.Amount")});
        QLocale::setDefault(GetParam().locale);
        db->execute(QStringLiteral("CREATE TABLE Lines (id LONG, Amount CURRENCY, Kept CURRENCY)"));
        db->execute(QStringLiteral(
            "CREATE TABLE Rates (Rate DOUBLE, Minutes LONG, Lessons LONG, Fee SINGLE)"));
        db->execute(QStringLiteral("INSERT INTO Rates VALUES (17.35, 45, 14, 1.00449)"));
    }
    void TearDown() override {
        db::setOfficeMoneyColumns(declared);
        QLocale::setDefault(QLocale::c());
    }
    QStringList declared;
};

TEST_P(OfficeMoney, AmountsWorkedOutForADeclaredColumnKeepTheMoneyUnit) {
    // Worked out: 182.175 by arithmetic in the statement and over a table,
    // and a fee of another type (1.0045 at four decimals, but 1.00 to the
    // cent and 1.004 in fils).
    db->execute(QStringLiteral("INSERT INTO Lines (id, Amount, Kept) VALUES (1, 17.35 * 45 * 14 / "
                               "60, 17.35 * 45 * 14 / 60)"));
    db->execute(QStringLiteral("INSERT INTO Lines (id, Amount, Kept) SELECT 2, Rate * Minutes * "
                               "Lessons / 60, Rate * Minutes * Lessons / 60 FROM Rates"));
    db->execute(QStringLiteral("INSERT INTO Lines (id, Amount, Kept) VALUES (3, 0, 0)"));
    db->execute(QStringLiteral("UPDATE Lines INNER JOIN Rates ON Rates.Minutes = 45 SET "
                               "Lines.Amount = Rates.Fee, Lines.Kept = Rates.Fee WHERE id = 3"));
    // Given as they stand: a parameter, a field set on a record, a number
    // written out.
    db::QueryDef q = db->createQueryDef(
        QStringLiteral("Add"), QStringLiteral("PARAMETERS p CURRENCY, d DOUBLE; INSERT INTO Lines "
                                              "(id, Amount, Kept) VALUES (4, d, p)"));
    q.setParameter(QStringLiteral("p"), db::Value(1.00449));
    q.setParameter(QStringLiteral("d"), db::Value(1.00449));
    q.execute(db::dbFailOnError);
    {
        auto rs = db->openRecordset(QStringLiteral("Lines"), db::RecordsetType::Dynaset);
        rs->addNew();
        rs->setField(QStringLiteral("id"), 5);
        rs->setField(QStringLiteral("Amount"), db::Value(1.00449));
        rs->setField(QStringLiteral("Kept"), db::Value(1.00449));
        rs->update();
    }
    db->execute(QStringLiteral("INSERT INTO Lines (id, Amount, Kept) VALUES (6, -182.175, "
                               "RoundCents(-182.1754))"));
    db->execute(QStringLiteral("INSERT INTO Lines (id, Amount, Kept) VALUES (7, 12, 12)"));
    const char* const kept[7] = {"182.175", "182.175", "1.0045", "1.0045", "1.0045", nullptr, "12"};
    auto rs = db->openRecordset(QStringLiteral("SELECT id, Amount, Kept FROM Lines ORDER BY id"),
                                db::RecordsetType::Snapshot);
    for (int row = 0; row < 7; ++row, rs->moveNext()) {
        SCOPED_TRACE(row + 1);
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(rs->field(1).toCurrency().toString().toStdString(), GetParam().amounts[row]);
        EXPECT_EQ(rs->field(2).toCurrency().toString().toStdString(),
                  kept[row] ? kept[row] : GetParam().roundCents);
    }

    // Worked out into another file, the amounts are its own.
    const QString other = file(QStringLiteral("copy.mdb"));
    {
        db::Workspace w;
        db::Database& d = w.createDatabase(other);
        d.execute(QStringLiteral("CREATE TABLE Lines (id LONG, Amount CURRENCY, Kept CURRENCY)"));
        d.close();
    }
    db->execute(QStringLiteral("INSERT INTO Lines IN \"\" [; DATABASE=%1;] (id, Amount, Kept) "
                               "SELECT 8, Fee, Fee FROM Rates")
                    .arg(other),
                db::dbFailOnError);
    db::Workspace w;
    db::Database& d = w.openDatabase(other);
    auto copied =
        d.openRecordset(QStringLiteral("SELECT Amount FROM Lines"), db::RecordsetType::Snapshot);
    EXPECT_EQ(copied->field(0).toCurrency().toString().toStdString(), "1.0045");
}

INSTANTIATE_TEST_SUITE_P(
    Offices, OfficeMoney,
    ::testing::Values(
        OfficeMoneyCase{QLocale(QLocale::English, QLocale::UnitedKingdom),
                        {"182.18", "182.18", "1", "1.0045", "1.0045", "-182.175", "12"},
                        "-182.18"},
        OfficeMoneyCase{QLocale(QLocale::Arabic, QLocale::Kuwait),
                        {"182.175", "182.175", "1.004", "1.0045", "1.0045", "-182.175", "12"},
                        "-182.175"}),
    [](const auto& info) {
        return info.param.locale.territory() == QLocale::Kuwait ? "KW" : "GB";
    });

} // namespace
