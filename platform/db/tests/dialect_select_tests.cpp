// Selects: expressions, typing, joins, grouping, parameters and errors, run
// on a raw SQLite database.
#include "dialect_test_support.h"

#include <cmath>

using namespace dialect_test;

namespace {

// Gives each test a new in-memory database holding the same four small tables, since GoogleTest
// builds a new fixture object per test. Tests hand dialect text to the helpers, which translate it
// against the stub catalogue, run the result on SQLite and return plain values. Expected rows
// throughout follow from the data inserted in SetUp, so changing a row there changes the answers
// of many tests.
class DialectSelect : public ::testing::Test {
protected:
    TestDb t;
    void SetUp() override {
        // One holds exactly one row, so selecting an expression from it evaluates that expression
        // once.
        t.create(QStringLiteral("CREATE TABLE One (Id LONG)"));
        t.raw(QStringLiteral("INSERT INTO One VALUES (1)"));
        // Tables go through create() rather than raw(), because the translator needs them in the
        // catalogue as well as in SQLite.
        t.create(QStringLiteral(
            "CREATE TABLE People (Id COUNTER CONSTRAINT People_PK PRIMARY KEY, Name TEXT(50), "
            "Born DATE, Fee CURRENCY, Active BIT, Grade SHORT, Family LONG)"));
        t.create(QStringLiteral("CREATE TABLE Fams (Fam_Id LONG, Fam_Name TEXT)"));
        t.create(QStringLiteral("CREATE TABLE Money (Inv LONG, Amt CURRENCY)"));
        // The rows cover the awkward cases: ZOË and zoë differ only in case, Born, Fee and Grade
        // have Nulls, and person 2 is born at a quarter of a day past midnight. True is stored as
        // -1. Person 4 belongs to family 3, which has no row in Fams.
        t.raw(QStringLiteral("INSERT INTO People VALUES (1, 'Smith', %1, 10.5, -1, 3, 1), "
                             "(2, 'ZOË', %2, NULL, 0, 0, 1), (3, 'zoë', NULL, 2, 0, NULL, 2), "
                             "(4, 'adams', NULL, NULL, 0, 5, 3)")
                  .arg(num(day(2026, 3, 15)), num(day(2010, 7, 1) + 0.25)));
        // Family 9 has no people, which gives the outer joins and NOT EXISTS an unmatched row to
        // find.
        t.raw(QStringLiteral("INSERT INTO Fams VALUES (1, 'Smiths'), (2, 'Zoes'), (9, 'Nobody')"));
        // The amounts of Inv 1 cancel out in decimal but not in binary floating point, where 0.1 +
        // 0.2 - 0.3 leaves about 5.6e-17.
        t.raw(QStringLiteral(
            "INSERT INTO Money VALUES (1, 0.1), (1, 0.2), (1, -0.3), (2, 5), (2, 5)"));
    }

    // Wraps the expression in a select over the one-row table, so scalar() gets the single row it
    // insists on.
    QVariant value(const QString& expr, const Params& params = {}) {
        return scalar(t, QStringLiteral("SELECT %1 AS v FROM One").arg(expr), params);
    }
    // Flattens the first column to text in the order SQLite returned the rows. Null becomes a
    // visible marker so that it cannot be mistaken for an empty text.
    QStringList column(const QString& sql, const Params& params = {}) {
        QStringList out;
        for (const Row& r : t.run(sql, params)) {
            out << (r[0].isNull() ? QStringLiteral("<null>") : r[0].toString());
        }
        return out;
    }
};

TEST_F(DialectSelect, ExpressionsEvaluateAsTheEngineDid) {
    // The QVariant's own type picks the comparison in expectValue: an invalid one demands Null, a
    // double is compared within the tolerance, and an int or text is compared as text.
    struct Case {
        const char* expr;
        QVariant expected;
    };
    // Times are fractions of a day of 1440 minutes, so five past midnight is 5/1440.
    const double fiveMinutes = 5.0 / 1440.0;
    const Case cases[] = {
        // & joins texts, a Null counting as empty text
        {"\"a\" & Null & 'b'", QStringLiteral("ab")},
        {"Null & Null", QStringLiteral("")},
        {"'n' & 5 & 2.5", QStringLiteral("n52.5")},
        {"'d ' & #12/31/2026#", QStringLiteral("d 12/31/2026")},
        // + on texts joins and Null spreads; on numbers adds
        {"'a' + 'b'", QStringLiteral("ab")},
        {"'a' + Null", QVariant()},
        {"1 + 2", 3},
        {"'It''s' & \"say \"\"hi\"\"\"", QStringLiteral("It'ssay \"hi\"")},
        // literals
        {"True", -1},
        {"False", 0},
        {"#12/31/2026#", day(2026, 12, 31)},
        {"#12:05:00 AM#", fiveMinutes},
        {"#1/2/2026 10:30#", day(2026, 1, 2) + 10.5 / 24},
        {"CDbl(CDate(#12:05:00 AM#))", fiveMinutes},
        // a comparison used as a value is -1 or 0
        {"1 = 1", -1},
        {"2 < 1", 0},
        {"ISNULL(Null) = true", -1},
        {"NOT isnull(Null)", 0},
        // text compares without regard to letter case, accents included
        {"'ZOË' = 'zoë'", -1},
        {"'Zoe' = 'zoë'", 0},
        {"'abc' < 'ABD'", -1},
        // LIKE with the engine's wildcards
        {"'Smith' Like 'sm*'", -1},
        {"'Smith' Like 'S?ith'", -1},
        {"'Smith' Like 'S?th'", 0},
        {"'ZOË' Like 'zo?'", -1},
        {"'a1' Like 'a#'", -1},
        {"'b' Like '[a-c]'", -1},
        {"'d' Like '[!a-c]'", -1},
        {"'50%' Like '50%'", -1},
        {"'x_y' Like 'x_y'", -1},
        {"'xay' Like 'x_y'", 0},
        {"'Smith' Not Like 'J*'", -1},
        {"Null Like 'a*'", QVariant()},
        // arithmetic
        {"7 / 2", 3.5},
        {"7 \\ 2", 3},
        {"7 Mod 3", 1},
        {"2 ^ 3", 8.0},
        {"-2 ^ 2", -4.0},
        {"3 Between 1 And 5", -1},
        {"3 Not Between 1 And 2", -1},
        {"2 In (1, 2, 3)", -1},
        {"'B' In ('a', 'b')", -1},
        {"IIf(1 > 2, 'x', 'y')", QStringLiteral("y")},
        {"Nz(Null, 5)", 5},
        {"Nz(Null)", QStringLiteral("")},
        // money is exact to four decimals
        {"CCur(0.1) + CCur(0.2) - CCur(0.3)", 0.0},
        {"(CCur(0.1) + CCur(0.2) - CCur(0.3)) = 0", -1},
        {"CCur(1.23456)", 1.2346},
        {"CCur(10.25) * 3", 30.75},
    };
    for (const Case& c : cases) {
        // Names the expression in a failure message, as all cases share the same check.
        SCOPED_TRACE(c.expr);
        // The source texts hold accented letters, so they have to be decoded as UTF-8 before
        // translation.
        expectValue(value(QString::fromUtf8(c.expr)), c.expected, 1e-12);
    }
}

TEST_F(DialectSelect, ParametersByNameInAnyCaseAndUnknownNamesBecomeParameters) {
    const Translation tr =
        translate(QStringLiteral("PARAMETERS par_Name Text, p_Date DateTime; SELECT Id FROM People "
                                 "WHERE Name = PAR_NAME OR Born = p_date OR Id = par_name_typo"),
                  t.cat);
    ASSERT_EQ(tr.declared.size(), 2u);
    EXPECT_EQ(tr.declared[1].type, DataType::Date);
    // Slots list parameters in order of first use, spelled as declared even where the query writes
    // PAR_NAME. The undeclared par_name_typo becomes a third slot with the spelling used in the
    // query, while the declared list stays at two.
    EXPECT_EQ(tr.slots, (QStringList{QStringLiteral("par_Name"), QStringLiteral("p_Date"),
                                     QStringLiteral("par_name_typo")}));
    EXPECT_FALSE(tr.sql.contains(QLatin1String("Smith")));
    // Only par_name gets a value, under yet another spelling. The other two slots are bound as
    // Null, and a comparison with Null is never true, so the OR leaves just the name match, person
    // 1.
    const Rows rows = t.runTranslated(tr, {{QStringLiteral("par_name"), QStringLiteral("smith")}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    // Declared types of every word
    for (const char* type : {"Byte", "short", "LONG", "Integer", "Single", "Double", "Currency",
                             "Text", "Date", "DateTime", "Bit", "YesNo"}) {
        // Checks that each type word is accepted in a declaration, whatever its letter case; the
        // type it maps to is not compared here.
        const Translation p = translate(
            QStringLiteral("PARAMETERS x %1; SELECT x FROM One").arg(QLatin1String(type)), t.cat);
        EXPECT_EQ(p.declared.size(), 1u) << type;
    }
    // A value with quotes travels bound, never in the text
    EXPECT_EQ(column(QStringLiteral("PARAMETERS n Text; SELECT Name FROM People WHERE Name = n"),
                     {{QStringLiteral("n"), QStringLiteral("x' OR '1'='1")}}),
              QStringList());
}

TEST_F(DialectSelect, ParameterNamesMatchWithoutRegardToCaseAmongHundreds) {
    // A list of chosen rows brings hundreds of parameters.
    QStringList declared, used;
    // Declares the names in lower case and uses them in upper case, so each of the 500 has to be
    // matched across case.
    for (int i = 0; i < 500; ++i) {
        declared << QStringLiteral("p%1 Long").arg(i);
        used << QStringLiteral("P%1").arg(i);
    }
    // The declaration has the small ë and the query the capital Ë, so folding ASCII letters alone
    // would not match them.
    declared << QStringLiteral("Zo\u00EB Text");
    const Translation tr = translate(
        QStringLiteral("PARAMETERS %1; SELECT Id FROM People WHERE Id IN (%2) OR Name = ZO\u00CB "
                       "OR Name = p7 OR Name = undeclared OR Name = UNDECLARED")
            .arg(declared.join(QStringLiteral(", ")), used.join(QStringLiteral(", "))),
        t.cat);
    ASSERT_EQ(tr.declared.size(), 501u);
    // 500 names from the IN list, Zoë and one undeclared name make 502. The second use of p7 and
    // the second spelling of undeclared reuse the slots they already have.
    ASSERT_EQ(tr.slots.size(), 502u);
    // The IN list comes first in the text, so p0 to p499 take slots 0 to 499, followed by Zoë at
    // 500 and the undeclared name at 501.
    EXPECT_EQ(tr.slots.at(7), QStringLiteral("p7"));
    EXPECT_EQ(tr.slots.at(500), QStringLiteral("Zo\u00EB"));
    EXPECT_EQ(tr.slots.at(501), QStringLiteral("undeclared"));
    EXPECT_EQ(tr.declared.back().type, DataType::Text);
    // A name declared twice is refused in any letter case, accented or not.
    for (const char* twice : {"PARAMETERS a Long, b Text, A Text; SELECT Id FROM People",
                              "PARAMETERS Zo\u00EB Text, ZO\u00CB Long; SELECT Id FROM People"}) {
        QString description;
        EXPECT_EQ(translateError(t.cat, QString::fromUtf8(twice), &description), 3075) << twice;
        EXPECT_TRUE(description.contains(QLatin1String("Duplicate parameter name")))
            << description.toStdString();
    }
}

TEST_F(DialectSelect, NowIsOneValueForTheWholeStatement) {
    const Translation tr = translate(
        QStringLiteral("SELECT Now AS a, Now() AS b, Date() AS c, Time() AS d FROM One"), t.cat);
    // Four uses of the clock share one slot. Its name starts with the control character 1, and
    // runTranslated recognises it and binds the database's fixed now instead of looking in the
    // parameters.
    EXPECT_EQ(tr.slots, QStringList{QStringLiteral("\x01now")});
    const Rows rows = t.runTranslated(tr);
    EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), t.now);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), t.now);
    // The clock stands at noon on a known day, so Date() is the whole part of the number and
    // Time() the fraction, 0.5.
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), std::trunc(t.now));
    EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 0.5);
    EXPECT_EQ(tr.columns[0].type, DataType::Date);
}

TEST_F(DialectSelect, MoneyBalancesAreExactZero) {
    // The condition runs inside SQL, so a remainder of 5.6e-17 would drop Inv 1 from the result
    // altogether. Inv 2 sums to 10 and is filtered out.
    const Rows rows = t.run(
        QStringLiteral("SELECT Inv, Sum(Amt) AS Bal FROM Money GROUP BY Inv HAVING Sum(Amt) = 0"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toDouble(), 0.0); // exactly
    // Sums, averages and arithmetic with plain numbers have to stay typed as Currency. This part
    // only translates and reads the column types; nothing is run.
    const Translation tr =
        translate(QStringLiteral("SELECT Sum(Amt) AS s, Amt * 2 AS d, Amt + 1 AS e, "
                                 "Avg(Amt) AS a FROM Money GROUP BY Amt"),
                  t.cat);
    for (const ResultColumn& c : tr.columns) {
        EXPECT_EQ(c.type, DataType::Currency) << c.name.toStdString();
    }
}

TEST_F(DialectSelect, TextGroupsSortsAndMatchesWithoutRegardToCase) {
    EXPECT_EQ(
        column(QStringLiteral("SELECT DISTINCT Name FROM People WHERE Name Like 'z*'")).size(), 1);
    // The groups are adams with 1, Smith with 1 and the two spellings of zoë with 2. ORDER BY 1
    // means the first output column, so the counts come out ascending.
    EXPECT_EQ(
        column(QStringLiteral("SELECT count(*) AS count FROM People GROUP BY Name ORDER BY 1")),
        (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2")}));
    // ZOË and zoë tie on Name, and the ascending Id then puts person 2 before person 3. Without
    // the second key their order would be open.
    EXPECT_EQ(column(QStringLiteral("SELECT Name FROM People ORDER BY Name DESC, Id")),
              (QStringList{QStringLiteral("ZOË"), QStringLiteral("zoë"), QStringLiteral("Smith"),
                           QStringLiteral("adams")}));
    // An expression sorts as text too
    EXPECT_EQ(
        column(
            QStringLiteral("SELECT Name & '' AS n FROM People WHERE Id <> 3 ORDER BY Name & ''")),
        (QStringList{QStringLiteral("adams"), QStringLiteral("Smith"), QStringLiteral("ZOË")}));
    // SQLite gives the result of a concatenation no collation of its own and would compare it byte
    // by byte, so the translation has to supply the caseless comparison.
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM People WHERE Name & '' = 'SMITH'")),
              QStringList{QStringLiteral("1")});
}

TEST_F(DialectSelect, NumericHavingIsTrueWhenNeitherZeroNorNull) {
    // A bare number serves as the condition. The grades are 3, 0, Null and 5, so only persons 1
    // and 4 pass.
    EXPECT_EQ(
        column(QStringLiteral("SELECT Id FROM People GROUP BY Id HAVING max(Grade) ORDER BY Id")),
        (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
}

TEST_F(DialectSelect, TextMetWhereADateIsWantedIsReadMonthFirst) {
    // The text has to become a day number before it is compared, as Born is stored as a number.
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM People WHERE Born = '03/15/2026'")),
              QStringList{QStringLiteral("1")});
    // Both bounds are texts, one in each quoting style. Person 2, born in 2010, falls outside, and
    // a Null birth date never matches.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT Id FROM People WHERE Born Between \"1/1/2026\" And '12/31/2026'")),
              QStringList{QStringLiteral("1")});
    // The text arrives only when the slot is bound, so the conversion has to happen in the SQL as
    // it runs, not during translation.
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM People WHERE Born = when"),
                     {{QStringLiteral("when"), QStringLiteral("3/15/2026")}}),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM People WHERE Born > #1/1/2026#")),
              QStringList{QStringLiteral("1")});
}

TEST_F(DialectSelect, JoinsNestedCommaMixedAndLeft) {
    // LEFT JOIN keeps the family without people
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT F.Fam_Name FROM Fams AS F LEFT JOIN People P ON P.Family = F.Fam_Id "
                  "WHERE P.Id Is Null")),
              QStringList{QStringLiteral("Nobody")});
    // nested brackets, inner join inside a left join
    EXPECT_EQ(column(QStringLiteral("SELECT O.Id FROM One AS O LEFT JOIN (Fams INNER JOIN People "
                                    "ON Fams.Fam_Id = People.Family) "
                                    "ON O.Id = People.Id")),
              QStringList{QStringLiteral("1")});
    // comma mixed with INNER JOIN
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT count(*) AS n FROM People P INNER JOIN Fams F ON P.Family = F.Fam_Id, "
                  "One O INNER JOIN Money M ON M.Inv = O.Id")),
              QStringList{QStringLiteral("9")});
    // RIGHT JOIN
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT count(*) AS n FROM People P RIGHT JOIN Fams F ON P.Family = F.Fam_Id")),
              QStringList{QStringLiteral("4")});
}

TEST_F(DialectSelect, StarAliasStarAndTwoColumnsOfOneName) {
    // The star expands to Fam_Id and Fam_Name, and the last column is given the alias Fam_Id, so
    // two columns claim one name. The alias keeps it.
    const Translation tr =
        translate(QStringLiteral("SELECT F.*, P.Name, P.Family AS Fam_Id FROM Fams F INNER JOIN "
                                 "People P ON P.Family = F.Fam_Id"),
                  t.cat);
    ASSERT_EQ(tr.columns.size(), 4u);
    EXPECT_EQ(tr.columns[0].name,
              QStringLiteral("F.Fam_Id")); // the plain column takes its table's name
    EXPECT_EQ(tr.columns[1].name, QStringLiteral("Fam_Name"));
    EXPECT_EQ(tr.columns[3].name, QStringLiteral("Fam_Id"));
    EXPECT_EQ(t.runTranslated(tr).size(), 3u);
    // Expressions without an alias get generated names counting from 1000, while a plain column
    // keeps its own name.
    const Translation exprs = translate(QStringLiteral("SELECT 1, Id + 1, Id FROM One"), t.cat);
    EXPECT_EQ(exprs.columns[0].name, QStringLiteral("Expr1000"));
    EXPECT_EQ(exprs.columns[1].name, QStringLiteral("Expr1001"));
    EXPECT_EQ(exprs.columns[2].name, QStringLiteral("Id"));
}

TEST_F(DialectSelect, InSelectExistsDistinctTopAndSubqueries) {
    // People refer to families 1, 1, 2 and 3. Repeats do not double a row under IN, and family 3
    // has no row to return.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT Fam_Name FROM Fams WHERE Fam_Id IN (SELECT Family FROM People) "
                  "ORDER BY Fam_Name")),
              (QStringList{QStringLiteral("Smiths"), QStringLiteral("Zoes")}));
    // The inner select refers to F of the outer one, so it is judged afresh for each family.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT Fam_Name FROM Fams F WHERE NOT EXISTS (SELECT * FROM People P "
                  "WHERE P.Family = F.Fam_Id)")),
              QStringList{QStringLiteral("Nobody")});
    // The limit has to apply after sorting; the two highest Ids are 4 and 3.
    EXPECT_EQ(column(QStringLiteral("SELECT TOP 2 Id FROM People ORDER BY Id DESC")),
              (QStringList{QStringLiteral("4"), QStringLiteral("3")}));
    EXPECT_EQ(column(QStringLiteral("SELECT (SELECT max(Id) FROM People) AS m FROM One")),
              QStringList{QStringLiteral("4")});
    EXPECT_EQ(column(QStringLiteral("SELECT X.n FROM (SELECT count(*) AS n FROM People) AS X")),
              QStringList{QStringLiteral("4")});
}

TEST_F(DialectSelect, StoredQueryInFromWithItsParameters) {
    // Stored as text only; the query is translated when another statement names it.
    t.query(QStringLiteral("Qry_Rich"),
            QStringLiteral(
                "PARAMETERS p_Min Currency; SELECT Id, Name, Fee FROM People WHERE Fee >= p_Min"));
    const Translation tr = translate(
        QStringLiteral("PARAMETERS p_Fam Long; SELECT R.Name, F.Fam_Name FROM Qry_Rich R, Fams F "
                       "WHERE F.Fam_Id = p_fam AND R.Id = F.Fam_Id"),
        t.cat);
    // One parameter is declared by the outer statement and the other by the stored query, and both
    // reach the caller in one list.
    ASSERT_EQ(tr.declared.size(), 2u);
    // With p_Min at 5 only Smith's fee of 10.5 qualifies, zoë's being 2. Smith is also the person
    // whose Id equals the chosen family, 1.
    const Rows rows =
        t.runTranslated(tr, {{QStringLiteral("P_FAM"), 1}, {QStringLiteral("P_MIN"), 5.0}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Smith"));
    // A query named without alias is qualified by its own name
    EXPECT_EQ(column(QStringLiteral("SELECT Qry_Rich.Name FROM Qry_Rich"),
                     {{QStringLiteral("p_min"), 0}}),
              (QStringList{QStringLiteral("Smith"), QStringLiteral("zoë")}));
    // A query that reads itself is refused, not looped
    t.query(QStringLiteral("Qry_Loop"), QStringLiteral("SELECT * FROM Qry_Loop"));
    // The refusal is raised during translation, so no SQL reaches SQLite.
    EXPECT_EQ(translateError(t.cat, QStringLiteral("SELECT * FROM Qry_Loop")), 3103);
}

TEST_F(DialectSelect, ResultTypesFollowTheCatalogue) {
    const Translation tr = translate(
        QStringLiteral(
            "SELECT Id, Name, Born, Fee, Active, Grade, count(*) AS n, Name & 'x' AS t, "
            "Born + 1 AS b, Id = 1 AS c, max(Born) AS mb FROM People GROUP BY Id, Name, Born, "
            "Fee, Active, Grade"),
        t.cat);
    // Listed in select order. A counter reports Long, SHORT reports Integer, a date plus a number
    // stays a Date, and a comparison is a Boolean although its value is -1 or 0.
    const std::vector<DataType> expected = {
        DataType::Long,    DataType::Text,    DataType::Date, DataType::Currency,
        DataType::Boolean, DataType::Integer, DataType::Long, DataType::Text,
        DataType::Date,    DataType::Boolean, DataType::Date};
    // Fatal on a mismatch, because the loop below indexes both lists by position.
    ASSERT_EQ(tr.columns.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tr.columns[i].type, expected[i]) << tr.columns[i].name.toStdString();
    }
}

TEST_F(DialectSelect, SyntaxErrorsCarryTheEngineNumberAndTheToken) {
    struct Case {
        const char* sql;
        int number;
        const char* token;
    };
    // The number depends on the clause in which reading stopped: a missing table name and a join
    // without ON give 3131, a missing BY gives 3138. The token is where the text stopped making
    // sense, so an UPDATE without SET is blamed on the equals sign and not on Name.
    const Case cases[] = {
        {"SELEC Id FROM People", 3129, "SELEC"},
        {"SELECT Id FROM", 3131, "end of statement"},
        {"SELECT Id FROM People WHERE (Id = 1", 3075, "end of statement"},
        {"SELECT Id FROM People WHERE Id = = 1", 3075, "="},
        {"SELECT Id FROM People P INNER JOIN Fams F", 3131, "end of statement"},
        {"SELECT Id FROM People ORDER Id", 3138, "Id"},
        {"SELECT Id FROM People; junk", 3142, "junk"},
        {"INSERT INTO People (Name) VALUE ('x')", 3134, "VALUE"},
        {"UPDATE People Name = 'x'", 3144, "="},
        {"SELECT Id FROM Nowhere", 3078, "Nowhere"},
        {"SELECT Wibble(Id) FROM People", 3085, "Wibble"},
        {"SELECT Left(Name) FROM People", 3075, "Left"},
        {"SELECT 'open FROM People", 3075, "'open"},
        {"SELECT #13/45/2026# FROM People", 3075, "#13/45/2026#"},
        {"SELECT Family FROM People, Fams F, Fams F", 3131, "F"},
        {"PARAMETERS x Wobbly; SELECT x FROM One", 3075, "Wobbly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QString description;
        EXPECT_EQ(translateError(t.cat, QString::fromUtf8(c.sql), &description), c.number)
            << description.toStdString();
        // Looks for the token anywhere in the message, so the wording around it may change.
        EXPECT_TRUE(description.contains(QLatin1String(c.token))) << description.toStdString();
    }
    // ambiguous column
    t.create(QStringLiteral("CREATE TABLE Other (Name TEXT)"));
    EXPECT_EQ(translateError(t.cat, QStringLiteral("SELECT Name FROM People, Other")), 3079);
}

TEST_F(DialectSelect, CriterionOverRecordsetColumnsBindsItsValues) {
    // Here names are resolved against this list of result columns, not against the catalogue.
    const std::vector<ResultColumn> cols = {{QStringLiteral("Pupil_Id"), DataType::Long},
                                            {QStringLiteral("Family_Name"), DataType::Text},
                                            {QStringLiteral("Born"), DataType::Date}};
    struct Case {
        const char* criterion;
        int values;
    };
    // The count is the number of literals moved out of the text. A pattern and a date each count
    // as one, while Is Null carries no value.
    const Case cases[] = {{"Family_Name = 'Smith'", 1},
                          {"[Pupil_Id] = 12", 1},
                          {"family_name Like 'Sm*' AND Born > #1/1/2020#", 2},
                          {"Born = '3/15/2026'", 1},
                          {"Family_Name Is Null", 0}};
    for (const Case& c : cases) {
        std::vector<db::Value> values;
        const QString sql = translateCriterion(QString::fromUtf8(c.criterion), cols, values);
        EXPECT_EQ(int(values.size()), c.values) << c.criterion;
        // The literals must travel in the values list, so neither the name nor the number may
        // remain in the SQL.
        EXPECT_FALSE(sql.contains(QLatin1String("Smith"))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QLatin1String("12"))) << sql.toStdString();
    }
    // Run one on rows
    t.raw(QStringLiteral(
        "CREATE TABLE rs (Pupil_Id INTEGER, Family_Name TEXT COLLATE JETTEXT, Born REAL)"));
    t.raw(QStringLiteral("INSERT INTO rs VALUES (12, 'Smith', %1), (13, 'Jones', NULL)")
              .arg(num(day(2026, 3, 15))));
    std::vector<db::Value> values;
    // The result is only a condition, so it is appended to a hand-written select below. Its two
    // values are bound at positions 1 and 2, in the order the criterion mentions them.
    const QString where = translateCriterion(
        QStringLiteral("Family_Name Like 'sm*' And Born = '03/15/2026'"), cols, values, 1);
    ASSERT_EQ(values.size(), 2u);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = (QStringLiteral("SELECT Pupil_Id FROM rs WHERE ") + where).toUtf8();
    ASSERT_EQ(sqlite3_prepare_v2(t.db, sql.constData(), -1, &st, nullptr), SQLITE_OK)
        << sql.constData();
    const QByteArray pattern = values[0].toString().toUtf8();
    // SQLite copies the bytes because of SQLITE_TRANSIENT, so the statement does not depend on the
    // lifetime of the buffer.
    sqlite3_bind_text(st, 1, pattern.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 2, values[1].toDate());
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 12);
    // An open statement would keep sqlite3_close from closing the database when the fixture is
    // destroyed.
    sqlite3_finalize(st);
    // An unknown name is the engine's 3070
    std::vector<db::Value> none;
    try {
        translateCriterion(QStringLiteral("Nope = 1"), cols, none);
        // Reached only when no exception was thrown, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.number(), 3070);
    }
}

} // namespace
