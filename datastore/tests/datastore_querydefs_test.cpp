// The catalogue builders: the invoicing definitions first, every definition
// deleted and created again, a failing one reported by name while the rest
// are still built, and stored queries of other names left alone.
#include "datastore/tests/datastore_test_support.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/Query_Definitions.h"
#include "datastore/testing/Query_Catalogue_Override.h"

#include <QSet>

using namespace datastore_test;
using datastore::QueryDefinition;

namespace {

// Runs the stored-query builders against two small substitute catalogues, so that the outcome of
// each build is known exactly. The fixture installs both lists, creates a database from them and
// leaves it open as DB_Database; its tests then change the stored queries or the lists and call a
// builder again. What happened is read back from the query names and texts in the file, from the
// message boxes and from the log. The last test works without a database and counts the names in
// whatever catalogue the build itself provides.
const QueryDefinition InvoiceDefs[] = {
    {"Qry_Select_Amounts_Line", "SELECT Inv_Line_Inv_id, sum(Amount) AS Owed FROM Invoice_Lines "
                                "GROUP BY Inv_Line_Inv_id;"},
    {"Qry_Select_Pupil_Courses", "PARAMETERS par_Pupil_id Long; SELECT Course_id FROM "
                                 "Register_Courses WHERE Pupil_id = par_Pupil_id;"},
    {"Qry_Select_Owing", "SELECT * FROM Qry_Select_Amounts_Line WHERE Owed > 0;"},
};

// Qry_Select_Pupil_Courses stands in both lists with different texts, so the text found afterwards
// tells which builder ran last. Tests pick entries by position, [0], [2] for the shared name and
// [3] for Qry_Select_Terms, so a new entry belongs at the end.
const QueryDefinition GeneralDefs[] = {
    {"Qry_Select_Sys", "SELECT * FROM Sys_tab;"},
    {"Qry_Insert_Sys",
     "PARAMETERS ss_DB_Type Byte, ss_Creation_date Date, ss_Backup_date Date, "
     "ss_Backup_filename Text; INSERT INTO sys_tab (s_db_type, s_creation_date, s_backup_date, "
     "s_backup_filename) VALUES (ss_DB_Type, ss_Creation_date, ss_Backup_date, "
     "ss_Backup_filename);"},
    {"Qry_Select_Pupil_Courses",
     "PARAMETERS par_Pupil_id Long; SELECT R.Pupil_id AS Pupil_id, R.Course_id AS Course_id, "
     "C.Course_Title AS Course_Title, C.Course_Location AS Location, C.Day_of_Week AS "
     "Day_of_Week FROM Register_Courses R, Courses C WHERE R.Pupil_id = par_Pupil_id AND "
     "R.Course_id = C.Course_id ORDER BY C.Course_Title;"},
    {"Qry_Select_Terms", "SELECT * FROM Term_Dates ORDER BY Term_Start;"},
};

class QuerydefsTest : public DatastoreTest {
protected:
    void SetUp() override {
        DatastoreTest::SetUp();
        // The lists must be in place before the database is created, because creation already
        // builds the stored queries from them.
        datastore::testing::overrideQueryDefinitions(InvoiceDefs, GeneralDefs);
        // A plain variable, not a temporary: DB_Create_Database may write the real file name back
        // into its argument.
        QString name = tempPath(QStringLiteral("Catalogue.mdb"));
        ASSERT_TRUE(DB_Create_Database(name, true));
        // Creation leaves the new file closed, so it has to be opened separately before
        // DB_Database can be used.
        ASSERT_TRUE(DB_Open_File(name));
    }

    // Reads the text stored in the open file, so a comparison with the lists shows what the
    // builder really wrote.
    QString sqlOf(const QString& name) { return DB_Database->queryDef(name).sql(); }
};

TEST_F(QuerydefsTest, ADatabaseWithoutStoredQueriesGetsTheWholeCatalogueSilently) {
    // Creation has already built the catalogue. Emptying it first means that the names found below
    // can only come from the call under test.
    for (const QString& name : DB_Database->queryDefNames()) {
        DB_Database->deleteQueryDef(name);
    }
    EXPECT_TRUE(DB_Create_Querydefs());
    // Replacing a definition starts with a deletion, and here there is nothing to delete; that
    // must not be reported to the user.
    EXPECT_TRUE(boxTexts().isEmpty());
    const QStringList names = DB_Database->queryDefNames();
    // Three invoicing and four general definitions share one name, which leaves six. Sets are
    // compared, so the order of the names does not matter.
    EXPECT_EQ(
        QSet<QString>(names.begin(), names.end()),
        (QSet<QString>{"Qry_Select_Amounts_Line", "Qry_Select_Pupil_Courses", "Qry_Select_Owing",
                       "Qry_Select_Sys", "Qry_Insert_Sys", "Qry_Select_Terms"}));
    // The general builder's definition of the shared name is the one that stands.
    EXPECT_EQ(sqlOf(QStringLiteral("Qry_Select_Pupil_Courses")),
              QString::fromLatin1(GeneralDefs[2].sql));
    // A definition that reads another stored query was built after it.
    EXPECT_NO_THROW(DB_Database->openRecordset(QStringLiteral("Qry_Select_Owing"),
                                               db::RecordsetType::Snapshot));
}

TEST_F(QuerydefsTest, OlderTextsAreReplacedAndOtherQueriesSurvive) {
    // The fixture stored this name with the catalogue's text, so it is removed before a different
    // text is put under the same name.
    DB_Database->deleteQueryDef(QStringLiteral("Qry_Select_Terms"));
    DB_Database->createQueryDef(QStringLiteral("Qry_Select_Terms"),
                                QStringLiteral("SELECT Term_Name FROM Term_Dates;"));
    // This name is in neither list, so a builder that cleared all stored queries instead of its
    // own would lose it.
    DB_Database->createQueryDef(QStringLiteral("Qry_School_Own"),
                                QStringLiteral("SELECT Family_Name FROM Families;"));
    EXPECT_TRUE(DB_Create_Querydefs());
    EXPECT_EQ(sqlOf(QStringLiteral("Qry_Select_Terms")), QString::fromLatin1(GeneralDefs[3].sql));
    EXPECT_EQ(sqlOf(QStringLiteral("Qry_School_Own")),
              QStringLiteral("SELECT Family_Name FROM Families;"));
}

TEST_F(QuerydefsTest, AFailingDefinitionIsNamedAndTheRestAreStillBuilt) {
    // The broken entry sits between two good ones: Qry_Select_Terms comes after it and is built
    // only if the builder goes on past the failure.
    const QueryDefinition general[] = {
        GeneralDefs[0],
        {"Qry_Select_Broken", "SELECT FROM Families WHERE"},
        GeneralDefs[3],
    };
    datastore::testing::overrideQueryDefinitions(InvoiceDefs, general);
    // The fixture's build already stored this query. Without the deletion, finding it at the end
    // would not show that this build reached it.
    DB_Database->deleteQueryDef(QStringLiteral("Qry_Select_Terms"));
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(DB_Create_Querydefs());
    // One failing definition gives one box, with no further summary box. The assertion also guards
    // the [0] below.
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(
        QStringLiteral("Error during querydef creation querydef Qry_Select_Broken")))
        << boxTexts()[0].toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("gen_dbde")));
    EXPECT_TRUE(DB_Database->queryDefNames().contains(QStringLiteral("Qry_Select_Terms")));
    EXPECT_FALSE(DB_Database->queryDefNames().contains(QStringLiteral("Qry_Select_Broken")));
}

TEST_F(QuerydefsTest, AFailedInvoicingBuildMakesTheWholeBuildFail) {
    // The bad definition comes first in the invoicing list, and the general list stays intact, so
    // any failure reported here stems from invoicing.
    const QueryDefinition invoice[] = {
        {"Qry_Bad_Invoice", "UPDATE SET"},
        InvoiceDefs[0],
    };
    datastore::testing::overrideQueryDefinitions(invoice, GeneralDefs);
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(DB_Create_Invoice_Querydefs());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(
        QStringLiteral("Error during Invoicing querydef creation querydef Qry_Bad_Invoice")));

    // Drops the box of the first call, so that the count below covers the second call alone.
    boxes.clear();
    boxes.queueAnswer(ui::AnswerOk);
    // The full builder runs the invoicing definitions too, meets the same bad entry and must carry
    // that failure into its own result.
    EXPECT_FALSE(DB_Create_Querydefs()) << "even though the general definitions all succeed";
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(DB_Database->queryDefNames().contains(QStringLiteral("Qry_Select_Terms")));
}

// Every test above that creates a database builds the program's own catalogue
// when it is part of the build; here its size is checked.
TEST(QueryCatalogueTest, TheProgramsCatalogueHolds124Names) {
    if (datastore::generalQueryDefinitions().empty()) {
        GTEST_SKIP() << "the catalogue's texts are not part of this build";
    }
    // A set counts a name once even when both lists define it, as the later definition replaces
    // the earlier in the file. The expected figure is therefore the number of distinct names, not
    // of definitions.
    QSet<QString> names;
    for (const QueryDefinition& d : datastore::invoiceQueryDefinitions()) {
        names.insert(QString::fromLatin1(d.name));
    }
    for (const QueryDefinition& d : datastore::generalQueryDefinitions()) {
        names.insert(QString::fromLatin1(d.name));
    }
    EXPECT_EQ(names.size(), 124);
}

} // namespace
