// The school's schema and every stored query of its catalogue translate, and
// SQLite accepts what comes out.
#include "dialect_schema_fixture.h"
#include "dialect_shipped_queries.h"
#include "dialect_test_support.h"

using namespace dialect_test;

namespace {

// Translates a whole catalogue of stored queries against the schema they were written for, and
// checks the SQL, the parameter slots and the described result columns. SetUp creates the tables
// first and then registers the queries by name, so that a translation can look up both. The tests
// then take a query's text from the list or from the catalog and translate it; its SQL is prepared
// at most, so no rows are needed.
class SchoolCatalog : public ::testing::Test {
protected:
    TestDb t;
    void SetUp() override {
        for (const QString& s : schemaStatements()) {
            if (s.startsWith(QLatin1String("CREATE TABLE"))) {
                t.create(s);
            }
        }
        // All the queries are registered before a test translates one, so a query may name another
        // that stands later in the list.
        for (const auto& [name, text] : storedQueries()) {
            t.query(name, text);
        }
    }
};

TEST_F(SchoolCatalog, EveryStoredQueryTranslatesAndPrepares) {
    int count = 0;
    for (const auto& [name, text] : storedQueries()) {
        SCOPED_TRACE(name.toStdString());
        Translation tr;
        try {
            tr = translate(text, t.cat);
        } catch (const db::EngineError& e) {
            // The error is recorded and the loop goes on, so one run reports every query that
            // fails; skipping the count makes the last check fail too.
            ADD_FAILURE() << e.number() << " " << e.description().toStdString();
            continue;
        }
        EXPECT_FALSE(tr.sql.isEmpty());
        QString why;
        EXPECT_TRUE(t.prepares(tr, &why)) << why.toStdString() << "\n" << tr.sql.toStdString();
        // Every slot is a declared parameter or the statement's Now.
        for (const QString& s : tr.slots) {
            // The letter n is no hex digit, so the escape ends after 01: the slot's name is the
            // character 1 followed by "now".
            bool declared = s == QLatin1String("\x01now");
            for (const db::Parameter& p : tr.declared) {
                declared = declared || p.name.compare(s, Qt::CaseInsensitive) == 0;
            }
            EXPECT_TRUE(declared) << "undeclared name " << s.toStdString();
        }
        ++count;
    }
    // Every one of them: the catalogue's own tests hold its size.
    EXPECT_GT(count, 100);
    // With an empty list this would pass as 0 == 0, which the lower bound above rules out.
    EXPECT_EQ(size_t(count), storedQueries().size());
}

TEST_F(SchoolCatalog, TranslationIsDeterministic) {
    for (const auto& [name, text] : storedQueries()) {
        const Translation a = translate(text, t.cat);
        const Translation b = translate(text, t.cat);
        EXPECT_EQ(a.sql, b.sql) << name.toStdString();
        EXPECT_EQ(a.slots, b.slots) << name.toStdString();
    }
}

TEST_F(SchoolCatalog, ResultColumnsKeepAliasesOrderAndTypes) {
    struct Case {
        const char* query;
        // Runs parallel to types: entry i of both describes result column i, so the two lists must
        // be equally long.
        QStringList names;
        std::vector<DataType> types;
    };
    const Case cases[] = {
        {"Qry_Select_Pupils", {"Pid", "DisplayName"}, {DataType::Long, DataType::Text}},
        {"Qry_Select_Amounts_Line",
         {"Inv_Line_Inv_id", "Owed"},
         {DataType::Long, DataType::Currency}},
        {"Qry_Select_Unpaid_Invoices",
         {"Invoice_id", "Owed", "Paid"},
         {DataType::Long, DataType::Currency, DataType::Currency}},
        {"Qry_Count_Exam_Results_Activity", {"tmpNum"}, {DataType::Long}},
        {"Qry_Exam_Timetable_Pupils_Times",
         {"DisplayName", "Exam_Title", "Exam_Duration", "Results_id", "Results_Time_txt",
          "Results_Order"},
         {DataType::Text, DataType::Text, DataType::Integer, DataType::Long, DataType::Text,
          DataType::Integer}},
        {"Qry_Exam_Results_Formats",
         {"Results_id", "Results_Time_txt", "Exam_Duration", "Results_start_date",
          "Results_end_date", "Results_start_dbl", "Results_end_dbl", "Five_Min_Break_dbl",
          "Results_end_txt"},
         {DataType::Long, DataType::Text, DataType::Integer, DataType::Date, DataType::Date,
          DataType::Double, DataType::Double, DataType::Double, DataType::Text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Translation tr = translate(*t.cat.storedQuerySql(QLatin1String(c.query)), t.cat);
        // Has to stop the test here, because the loop below indexes names and types by the
        // translation's own column count.
        ASSERT_EQ(tr.columns.size(), size_t(c.names.size()));
        for (size_t i = 0; i < tr.columns.size(); ++i) {
            EXPECT_EQ(tr.columns[i].name, c.names[int(i)]);
            EXPECT_EQ(tr.columns[i].type, c.types[i]) << tr.columns[i].name.toStdString();
        }
    }
}

TEST_F(SchoolCatalog, SelectStarOverTwoTablesComesInSchemaOrderThenTheAlias) {
    const Translation tr =
        translate(*t.cat.storedQuerySql(QStringLiteral("Qry_Select_Pupil_Details")), t.cat);
    // The first table gives 12 columns, at 0 to 11, the second 18, at 12 to 29, and the alias
    // comes last at 30.
    ASSERT_EQ(tr.columns.size(), size_t(12 + 18 + 1));
    EXPECT_EQ(tr.columns.front().name, QStringLiteral("Family_id"));
    EXPECT_EQ(tr.columns[12].name, QStringLiteral("Pupil_id"));
    EXPECT_EQ(tr.columns.back().name, QStringLiteral("DisplayName"));
}

TEST_F(SchoolCatalog, StoredQueryParametersJoinTheOuterOnesInOrder) {
    t.query(QStringLiteral("Q_Inner"),
            QStringLiteral("PARAMETERS p_Min Currency; SELECT Inv_Line_Inv_id, Amount FROM "
                           "Invoice_Lines WHERE Amount >= p_min"));
    const Translation tr = translate(QStringLiteral("PARAMETERS p_Inv Long; SELECT Q.Amount FROM "
                                                    "Q_Inner AS Q WHERE Q.Inv_Line_Inv_id = P_INV"),
                                     t.cat);
    // The outer statement's parameter comes first and the inner query's after it, each spelled as
    // declared and not as used (P_INV, p_min).
    ASSERT_EQ(tr.declared.size(), 2u);
    EXPECT_EQ(tr.declared[0].name, QStringLiteral("p_Inv"));
    EXPECT_EQ(tr.declared[1].name, QStringLiteral("p_Min"));
    EXPECT_EQ(tr.declared[1].type, DataType::Currency);
    EXPECT_EQ(tr.slots.size(), 2);
}

} // namespace
