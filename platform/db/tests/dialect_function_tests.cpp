// The dialect's functions as registered on a connection.
#include "dialect_test_support.h"

#include "platform/db/typednumbers.h"

#include <QLocale>

using namespace dialect_test;

namespace {

class DialectFunctions : public ::testing::Test {
protected:
    TestDb t;
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        t.create(QStringLiteral("CREATE TABLE One (Id LONG, T TEXT, D DATE)"));
        t.raw(QStringLiteral("INSERT INTO One VALUES (1, '10:30', %1)")
                  .arg(num(day(2026, 1, 2) + 13.0 / 24 + 5.0 / 1440)));
    }
    void TearDown() override {
        db::setOfficeLocaleSource(nullptr);
        QLocale::setDefault(QLocale::c());
    }
    QVariant value(const QString& expr) {
        return scalar(t, QStringLiteral("SELECT %1 AS v FROM One").arg(expr));
    }
    // The engine's error number and description where the expression fails.
    struct Failed {
        int number = 0;
        QString description;
    };
    Failed failureOf(const char* expr) {
        Failed failed;
        try {
            value(QString::fromUtf8(expr));
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_TRUE(
                parseFunctionError(QString::fromUtf8(e.what()), failed.number, failed.description))
                << e.what();
        }
        return failed;
    }
};

TEST_F(DialectFunctions, ReturnTheEnginesValues) {
    struct Case {
        const char* expr;
        QVariant expected;
    };
    const Case cases[] = {
        {"weekday(#3/15/2026#)", 1}, // a Sunday
        {"weekday(#3/21/2026#)", 7},
        {"weekday(#3/15/2026#, 2)", 7},
        {"DateAdd(\"d\", 1, #1/31/2026#)", day(2026, 2, 1)},
        {"DateAdd(\"m\", 1, #1/31/2026#)", day(2026, 2, 28)},
        {"DateAdd(\"yyyy\", -1, #2/28/2026#)", day(2025, 2, 28)},
        {"DateAdd(\"ww\", 2, #3/1/2026#)", day(2026, 3, 15)},
        {"DateAdd(\"h\", 36, #3/1/2026#)", day(2026, 3, 2) + 0.5},
        {"DateAdd(\"s\", 30, #3/1/2026#)", day(2026, 3, 1) + 30.0 / 86400},
        {"format(DateAdd(\"n\", 45, CDate(T)), \"hh:mm\")", QStringLiteral("11:15")},
        {"CDbl(DateAdd(\"n\", 45, CDate(T)))", 11.25 / 24},
        {"DateDiff(\"d\", #3/1/2026#, #3/15/2026#)", 14},
        {"DateDiff(\"m\", #12/31/2025#, #1/1/2026#)", 1},
        {"DateDiff(\"yyyy\", #12/31/2025#, #1/1/2026#)", 1},
        {"DateSerial(2026, 13, 1)", day(2027, 1, 1)},
        {"DateSerial(2026, 3, 0)", day(2026, 2, 28)},
        {"CDate(\"12/31/2026\")", day(2026, 12, 31)},
        {"CDate(\"10:30 PM\")", 22.5 / 24},
        {"CDate(\"2026-03-15\")", day(2026, 3, 15)},
        {"CDate(45000)", 45000.0},
        {"CDbl(\"12.5\")", 12.5},
        {"CDbl(#12:05:00 AM#)", 5.0 / 1440},
        {"CInt(2.5)", 2},
        {"CInt(3.5)", 4},
        {"CLng(\"7\")", 7},
        {"CStr(12.5)", QStringLiteral("12.5")},
        {"CStr(#3/15/2026#)", QStringLiteral("3/15/2026")},
        {"format(D, \"hh:mm\")", QStringLiteral("13:05")},
        {"format(D, \"hh:nn\")", QStringLiteral("13:05")},
        {"format(D, \"dd/mm/yyyy\")", QStringLiteral("02/01/2026")},
        {"format(D, \"mm/dd/yyyy\")", QStringLiteral("01/02/2026")},
        {"format(D, \"yyyy\")", QStringLiteral("2026")},
        {"format(D, \"d mmm yy\")", QStringLiteral("2 Jan 26")},
        {"format(D, \"h:nn AM/PM\")", QStringLiteral("1:05 PM")},
        {"format(1234.5, \"0.00\")", QStringLiteral("1234.50")},
        {"format(1234.5, \"#,##0.00\")", QStringLiteral("1,234.50")},
        {"format(0.5, \"0%\")", QStringLiteral("50%")},
        {"format(1234.5, \"Currency\")", QStringLiteral("\u00a31,234.50")},
        {"format(-3, \"Currency\")", QStringLiteral("-\u00a33.00")},
        {"format(2.50, \"General Number\")", QStringLiteral("2.5")},
        {"format(D)", QStringLiteral("1/2/2026 1:05:00 PM")},
        {"format(Null, \"0.00\")", QVariant()},
        {"isnumeric(\"12\")", -1},
        {"isnumeric(\" -1,200.5 \")", -1},
        {"isnumeric(\"abc\")", 0},
        {"isnumeric(Null)", 0},
        {"isnumeric(\"\")", 0},
        {"isnull(Null)", -1},
        {"Year(D)", 2026},
        {"Month(D)", 1},
        {"Day(D)", 2},
        {"Hour(D)", 13},
        {"Minute(D)", 5},
        {"Year(\"3/15/2026\")", 2026},
        {"Int(-2.5)", -3.0},
        {"Fix(-2.5)", -2.0},
        {"Abs(-3)", 3},
        {"Len(\"Zoë\")", 3},
        {"Len(Null)", QVariant()},
        {"Left(\"Smith\", 2)", QStringLiteral("Sm")},
        {"Right(\"Smith\", 2)", QStringLiteral("th")},
        {"Mid(\"Smith\", 2, 3)", QStringLiteral("mit")},
        {"Mid(\"Smith\", 4)", QStringLiteral("th")},
        {"InStr(\"abcb\", \"B\")", 2},
        {"InStr(3, \"abcb\", \"b\")", 4},
        {"UCase(\"zoë\")", QStringLiteral("ZOË")},
        {"LCase(\"ZOË\")", QStringLiteral("zoë")},
        {"Trim(\"  a b  \")", QStringLiteral("a b")},
        {"LTrim(\"  a \")", QStringLiteral("a ")},
        {"RTrim(\"  a \")", QStringLiteral("  a")},
        {"Val(\"12abc\")", 12},
        {"Val(\" 1 2.5x\")", 12.5},
        {"Val(\"x\")", 0},
        {"Str(5)", QStringLiteral(" 5")},
        {"Str(-5)", QStringLiteral("-5")},
        {"Round(2.5)", 2.0},
        {"Round(2.567, 2)", 2.57},
        {"Round(0.125, 2)", 0.12},
        {"Nz(Null, 'x')", QStringLiteral("x")},
        {"IIf(Null, 1, 2)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        expectValue(value(QString::fromUtf8(c.expr)), c.expected, 1e-9);
    }
}

// A year of two digits lands in one window wherever a date is converted:
// 00-29 in this century, 30-99 in the last.
TEST_F(DialectFunctions, TwoDigitYearsConvertInOneWindow) {
    struct Case {
        const char* expr;
        QDate expected;
    };
    const Case cases[] = {
        {"CDate(\"9/1/29\")", QDate(2029, 9, 1)},
        {"CDate(\"9/1/30\")", QDate(1930, 9, 1)},
        {"CDate(\"12/31/99\")", QDate(1999, 12, 31)},
        {"CDate(\"1/1/00\")", QDate(2000, 1, 1)},
        {"CVDate(\"1-Sep-29\")", QDate(2029, 9, 1)},
        {"DateValue(\"Sep 1, 30\")", QDate(1930, 9, 1)},
        {"#12/31/99#", QDate(1999, 12, 31)},
        {"#1/1/00#", QDate(2000, 1, 1)},
        {"DateSerial(29, 9, 1)", QDate(2029, 9, 1)},
        {"DateSerial(30, 9, 1)", QDate(1930, 9, 1)},
        {"DateSerial(99, 12, 31)", QDate(1999, 12, 31)},
        {"DateSerial(0, 1, 1)", QDate(2000, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        expectValue(value(QString::fromUtf8(c.expr)),
                    day(c.expected.year(), c.expected.month(), c.expected.day()), 1e-9);
    }
    // A text converted to a date by the engine's own values.
    for (const Case& c :
         {Case{"9/1/29", QDate(2029, 9, 1)}, Case{"9/1/30", QDate(1930, 9, 1)},
          Case{"12/31/99", QDate(1999, 12, 31)}, Case{"1/1/00", QDate(2000, 1, 1)}}) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(db::Value(QString::fromLatin1(c.expr)).toQDate(), c.expected);
    }
}

// A sign is no part of a date, and digits are ASCII digits: such a text is
// no date, never a date on another day.
TEST_F(DialectFunctions, ADateWithASignOrForeignDigitsIsNoDate) {
    for (const char* text : {"1 Sep 25", "1-Sep-25", "Sep 1, 25", "9/1/25", "2025-09-01"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(value(QStringLiteral("IsDate(\"%1\")").arg(QString::fromUtf8(text))).toInt(), 0);
    }
    for (const char* text :
         {"9/1/-25", "-9/-1/2025", "1 Sep -25", "1-Sep--25", "Sep 1, -25", "Sep -1 25", "-1 Sep 25",
          "9/1/\u0662\u0665", "\u0669/\u0661/2025", "9/1/\uFF12\uFF15"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(value(QStringLiteral("IsDate(\"%1\")").arg(QString::fromUtf8(text))).toInt(), 0);
    }
}

TEST_F(DialectFunctions, UnconvertibleValuesFailWithTheEngineNumber) {
    struct Case {
        const char* expr;
        int number;
    };
    const Case cases[] = {{"CDbl(\"abc\")", 13}, {"CDate(\"tomorrow\")", 13}, {"CInt(40000)", 6},
                          {"1 / 0", 11},         {"Left(\"a\", -1)", 5},      {"'a' - 1", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const Failed failed = failureOf(c.expr);
        EXPECT_EQ(failed.number, c.number);
        EXPECT_FALSE(failed.description.isEmpty());
    }
}

// The office the engine reads texts as numbers in, as the program's screens
// give it.
QLocale functionTestsOffice;

void readInOffice(const char* name) {
    functionTestsOffice = QLocale(QString::fromLatin1(name));
    db::setOfficeLocaleSource([] { return functionTestsOffice; });
}

// Wherever the engine takes a text as a number - IsNumeric, CCur, CDbl, CSng,
// Val, arithmetic, a text written into a money column or compared with a
// number - it reads it as the office writes numbers, by the reader of typed
// numbers: the office's decimal and group signs, digits and currency. Its
// own text of a very large number and hexadecimal are read in every office.
TEST_F(DialectFunctions, TextsAreReadAsNumbersAsTheOfficeWritesThem) {
    struct Case {
        const char* office;
        const char* expr;
        QVariant expected;
    };
    const Case cases[] = {
        {"de_DE", "isnumeric(\"150,50\")", -1},
        {"de_DE", "CCur(\"150,50\")", 150.5},
        {"de_DE", "CCur(\"1.500,50 €\")", 1500.5},
        {"de_DE", "CDbl(\"12.500\")", 12500.0},
        {"de_DE", "CDbl(\"12.5\")", 12.5},
        {"de_DE", "CSng(\"2,5\")", 2.5},
        {"de_DE", "Val(\"150,50 € a term\")", 150.5},
        {"de_DE", "\"150,50\" * 2", 301.0},
        {"de_DE", "isnumeric(\"1,234.50\")", -1},
        {"de_DE", "isnumeric(\"Ballet 2\")", 0},
        {"de_DE", "isnumeric(\"0.125\")", 0},
        {"de_DE", "isnumeric(\"2500.000\")", 0},
        {"de_DE", "isnumeric(\"1000.000,00\")", 0},
        {"de_CH", "CCur(\"1'500.50\")", 1500.5},
        {"de_CH", "CCur(\"CHF 150.50\")", 150.5},
        {"fr_FR", "CCur(\"1\u202f500,50\u00a0€\")", 1500.5},
        {"ar_EG", "CCur(\"\u0661\u066c\u0665\u0660\u0660\u066b\u0665\u0660\")", 1500.5},
        {"en_GB", "isnumeric(\"150,50\")", 0},
        {"en_GB", "CCur(\"1,500.50\")", 1500.5},
        {"en_GB", "CCur(\"£150.50\")", 150.5},
        {"de_DE", "CDbl(\"1E+20\")", 1e20},
        {"de_DE", "CDbl(\"&HFF\")", 255.0},
        {"de_DE", "CDbl(CStr(2.5))", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.office + std::string(" ") + c.expr);
        readInOffice(c.office);
        expectValue(value(QString::fromUtf8(c.expr)), c.expected, 1e-9);
    }

    // Written into a money column from a text column.
    t.create(QStringLiteral("CREATE TABLE Fees (Id LONG, Fee CURRENCY, Written TEXT)"));
    t.raw(QStringLiteral("INSERT INTO Fees VALUES (1, 0, '1.500,50')"));
    readInOffice("de_DE");
    t.run(QStringLiteral("UPDATE Fees SET Fee = Written"));
    expectValue(scalar(t, QStringLiteral("SELECT Fee FROM Fees")), 1500.5, 1e-9);

    // Compared with a number; a text that could mean two numbers matches
    // neither way.
    const struct {
        const char* where;
        int rows;
    } compared[] = {
        {"Fee = \"1.500,50\"", 1},
        {"Fee = Written", 1},
        {"Fee < \"2.000\"", 1},
        {"Fee IN (\"7\", \"1.500,50 €\")", 1},
        {"Fee BETWEEN \"1.500\" AND \"1.500,50\"", 1},
        {"Fee = \"Ballet 2\"", 0},
        {"Fee = \"1500.5\"", 1},
        {"Fee = \"0.125\" OR NOT (Fee = \"0.125\")", 0},
    };
    for (const auto& c : compared) {
        SCOPED_TRACE(c.where);
        expectValue(scalar(t, QStringLiteral("SELECT Count(*) FROM Fees WHERE %1")
                                  .arg(QString::fromUtf8(c.where))),
                    c.rows, 0);
    }
}

// A text that could mean two numbers in the office is none, and where a
// number must be had the statement fails with the reader's words.
TEST_F(DialectFunctions, ATextThatCouldMeanTwoNumbersFailsInTheReadersWords) {
    readInOffice("de_DE");
    struct Case {
        const char* expr;
        const char* words;
    };
    const Case cases[] = {
        {"CCur(\"0.125\")", "\"0.125\" could mean 0,125 or 125"},
        {"CDbl(\"2500.000\")", "\"2500.000\" could mean 2500,000 or 2500000"},
        {"\"2500.000\" * 1", "\"2500.000\" could mean 2500,000 or 2500000"},
        {"RoundCents(\"1234.567\")", "\"1234.567\" could mean 1234,567 or 1234567"},
        {"Val(\"0.125 kg\")", "\"0.125\" could mean 0,125 or 125"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const Failed failed = failureOf(c.expr);
        EXPECT_EQ(failed.number, 13);
        EXPECT_TRUE(failed.description.startsWith(QString::fromUtf8(c.words)))
            << failed.description.toStdString();
    }
}

// RoundCents stores money as an office rounds it: to the cent, half away
// from zero, on the decimal a number stands for, whether the number was
// written, read from a column or made by arithmetic that leaves a hair above
// or below the half; Round keeps the engine's half to even.
TEST_F(DialectFunctions, RoundCentsRoundsHalfAwayFromZeroOnTheDecimal) {
    t.create(QStringLiteral("CREATE TABLE Rates (Rate SINGLE, Minutes SHORT, Lessons SHORT)"));
    t.raw(QStringLiteral("INSERT INTO Rates VALUES (17.35, 45, 14), (15.13, 45, 14)"));
    struct Case {
        const char* expr;
        const char* cents; // Null where empty
    };
    const Case cases[] = {
        {"RoundCents(182.175)", "182.18"},
        {"RoundCents(-182.175)", "-182.18"},
        {"RoundCents(0.125)", "0.13"}, // half to even gives 0.12
        {"RoundCents(-0.125)", "-0.13"},
        {"RoundCents(2.675)", "2.68"}, // its double lies below the half
        {"RoundCents(1.005)", "1.01"},
        {"RoundCents(-0.005)", "-0.01"},
        {"RoundCents(0.0049999)", "0"},
        {"RoundCents(12.344)", "12.34"},
        {"RoundCents(0.1 + 0.2)", "0.3"},
        {"RoundCents(17.35 * 45 * 14 / 60)", "182.18"}, // 182.17500000000004
        {"RoundCents(15.13 * 45 * 14 / 60)", "158.87"}, // 158.86499999999998
        {"RoundCents(-15.13 * 45 * 14 / 60)", "-158.87"},
        {"RoundCents(17.35 * 50 / 60)", "14.46"},
        {"RoundCents('12.345')", "12.35"},
        {"RoundCents(40)", "40"},
        {"RoundCents(1234567890.125)", "1234567890.13"},
        {"RoundCents(Null)", ""},
        {"Round(0.125, 2)", "0.12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const QVariant v = value(QString::fromUtf8(c.expr));
        if (*c.cents == 0) {
            EXPECT_TRUE(v.isNull());
            continue;
        }
        // Exactly the double of the decimal, as the money column keeps it.
        EXPECT_EQ(v.toDouble(), QString::fromLatin1(c.cents).toDouble());
    }
    // A rate a SINGLE column holds, for a lesson's minutes, as a course's
    // cost is made.
    const Rows costs = t.run(QStringLiteral(
        "SELECT RoundCents(Rate * Minutes * Lessons / 60) AS Cost FROM Rates ORDER BY Rate"));
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs[0][0].toDouble(), 158.87);
    EXPECT_EQ(costs[1][0].toDouble(), 182.18);
}

TEST_F(DialectFunctions, AggregatesFirstLastAndExactMoneySum) {
    t.create(QStringLiteral("CREATE TABLE M (K LONG, A CURRENCY, N TEXT)"));
    t.raw(QStringLiteral(
        "INSERT INTO M VALUES (1, 0.1, 'b'), (1, 0.2, NULL), (1, -0.3, 'a'), (2, NULL, 'Z')"));
    const Rows r = t.run(QStringLiteral("SELECT K, Sum(A) AS s, First(N) AS f, Last(N) AS l, "
                                        "Min(N) AS mn, Max(N) AS mx, Count(A) AS c, "
                                        "Avg(A) AS av FROM M GROUP BY K ORDER BY K"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][1].toDouble(), 0.0);
    EXPECT_EQ(r[0][2].toString(), QStringLiteral("b"));
    EXPECT_EQ(r[0][3].toString(), QStringLiteral("a"));
    EXPECT_EQ(r[0][4].toString(), QStringLiteral("a"));
    EXPECT_EQ(r[0][5].toString(), QStringLiteral("b"));
    EXPECT_EQ(r[0][6].toInt(), 3);
    EXPECT_EQ(r[0][7].toDouble(), 0.0);
    EXPECT_TRUE(r[1][1].isNull()); // a sum of nothing but Nulls is Null
}

TEST(DialectCollation, CaseAndAccentRules) {
    TestDb t;
    t.create(QStringLiteral("CREATE TABLE u (n TEXT CONSTRAINT u_n UNIQUE)"));
    t.raw(QStringLiteral("INSERT INTO u VALUES ('ZOË')"));
    char* msg = nullptr;
    EXPECT_NE(sqlite3_exec(t.db, "INSERT INTO u VALUES ('zoë')", nullptr, nullptr, &msg),
              SQLITE_OK);
    sqlite3_free(msg);
    t.raw(QStringLiteral("INSERT INTO u VALUES ('zoe'), ('Zof'), ('zod')"));
    Rows r = t.run(QStringLiteral("SELECT n FROM u ORDER BY n"));
    QStringList order;
    for (const Row& row : r) {
        order << row[0].toString();
    }
    // accented letters sort beside their base letter
    EXPECT_EQ(order, (QStringList{QStringLiteral("zod"), QStringLiteral("zoe"),
                                  QStringLiteral("ZOË"), QStringLiteral("Zof")}));
}

} // namespace
