// The catalogue as a whole: its names in build order, the prefixes of their
// parameters, the order of queries that read other queries, the replacement
// of Qry_Select_Pupil_Courses, and every definition running on the engine.
#include "datastore/tests/query_test_support.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/Query_Definitions.h"
#include "datastore/tests/datastore_test_support.h"
#include "platform/db/transaction.h"

#include <QRegularExpression>

#include <map>
#include <set>

namespace query_test {
namespace {

// The 58 invoicing names in the order invoiceQueryDefinitions() must list them. The order is part
// of the check, so a new query goes in at the place where it is built, not at the end.
// Qry_Select_Pupil_Courses stands both here and in kGeneralOrder, which is why totals below are
// either 125 (entries) or 124 (different names).
const QStringList kInvoiceOrder = {
    "Qry_Delete_Lone_Invoices",
    "Qry_Setup_Course_Costs",
    "Qry_Setup_Default_Course_Costs",
    "Qry_Setup_Default_Zero_Course_Costs",
    "Qry_Setup_Alternate_Course_Costs",
    "Qry_Setup_Alternate_Costs_Insert",
    "Qry_Find_Lesson_Data",
    "Qry_Print_Course_Costs",
    "Qry_Setup_Invoice_Terms",
    "Qry_Setup_Invoice_Terms_Temp",
    "Qry_Update_Generation_to_Auto",
    "Qry_Setup_Invoice_Courses",
    "Qry_Select_Amounts_Receipt",
    "Qry_Select_Amounts_Line",
    "Qry_Select_Paid_Invoices",
    "Qry_Select_Unpaid_Invoices",
    "Qry_Select_Invoices_Balance_Zero",
    "Qry_Select_Family_Paid",
    "Qry_Select_Family_Owes",
    "Qry_Select_Family_Invoices_Unpaid",
    "Qry_Select_Family_Invoices_All",
    "Qry_Find_Family_Paid_and_Owed",
    "Qry_Check_Courses_Invoiced",
    "Qry_Setup_Invoice_ActivityDates",
    "Qry_Setup_Invoice_Activities",
    "Qry_Setup_Invoice_Default_Exam",
    "Qry_Insert_Invoice_Activity_Expenses",
    "Qry_Select_Invoices_Show",
    "Qry_Select_Pupil_Count_Show",
    "Qry_Setup_Invoice_Show_Expenses",
    "Qry_Check_Exams_Invoiced",
    "Qry_Select_Pupil_Courses",
    "Qry_Select_Pupil_Activities",
    "Qry_Insert_Receipt",
    "Qry_Update_Receipt",
    "Qry_Delete_Receipt",
    "Qry_Select_Receipt",
    "Qry_Select_Invoice_Receipts",
    "Qry_Delete_Invoice",
    "Qry_Insert_Invoice",
    "Qry_Select_Inserted_Invoice_Term",
    "Qry_Select_Inserted_Invoice_Date",
    "Qry_Select_Inserted_Invoice_Neither",
    "Qry_Update_Invoice",
    "Qry_Select_Invoice",
    "Qry_Select_Family_Invoices",
    "Qry_Delete_Invoice_Line",
    "Qry_Delete_All_Invoice_Lines",
    "Qry_Insert_Invoice_Line",
    "Qry_Update_Invoice_Line",
    "Qry_Update_Invoice_Line_Null_Course",
    "Qry_Update_Invoice_Line_Null_Activity",
    "Qry_Select_Invoice_Lines_Display",
    "Qry_Select_Invoice_Lines_NP_Display",
    "Qry_Select_Invoice_Line",
    "Qry_Select_Invoice_Amount",
    "Qry_Select_A_Pupil_Name",
    "Qry_Select_tmp_Pupil_Names",
};

// The 67 general names, which follow the invoicing ones in the build. With the 58 above that makes
// 125 entries. The second Qry_Select_Pupil_Courses is the definition that a finished database
// holds, because it is built later under the same name.
const QStringList kGeneralOrder = {
    "Qry_Insert_Sys",
    "Qry_Update_Sys",
    "Qry_Update_Sys_Locations",
    "Qry_Select_Sys",
    "Qry_Order_Courses_Title",
    "Qry_Order_Courses_Day",
    "Qry_Order_Courses_Location",
    "Qry_Order_Courses_Location_Day",
    "Qry_Select_Pupil_Details",
    "Qry_Select_Pupil_Exam_Details",
    "Qry_Select_Pupil_Festival_Details",
    "Qry_Select_Pupil_Sizes",
    "Qry_Select_Pupil_Courses",
    "Qry_Delete_Pupil",
    "Qry_Select_Family_Details_By_id",
    "Qry_Update_Pupil",
    "Qry_Select_Pupil_In_Family",
    "Qry_Insert_Pupil",
    "Qry_Insert_Family",
    "Qry_Update_Family",
    "Qry_Select_Family_id",
    "Qry_Select_Registered_Activities",
    "Qry_Select_Sizes_By_Course",
    "Qry_Select_Sizes_By_Activity",
    "Qry_Select_Family_Details",
    "Qry_Select_Pupil_Names",
    "Qry_Select_Pupils",
    "Qry_Select_Pupils_Not_Hidden",
    "Qry_Select_Pupil_on_Course",
    "Qry_Insert_Pupil_on_Course",
    "Qry_Delete_Pupil_on_Course",
    "Qry_Delete_Pupil_from_Courses",
    "Qry_Delete_All_Pupils_from_Course",
    "Qry_Select_Exam_Dance_Styles",
    "Qry_Select_All_Pupil_doing_Exam",
    "Qry_Select_Course_Pupil_doing_Exam",
    "Qry_Insert_Pupil_doing_Activity",
    "Qry_Delete_Pupil_doing_Exam",
    "Qry_Delete_Pupil_from_Exams",
    "Qry_Delete_All_Pupils_from_Activity",
    "Qry_Select_Exam_Date",
    "Qry_Select_Dates_Of_Exam",
    "Qry_Select_Activity_Dates",
    "Qry_Update_Exam_Results",
    "Qry_Update_Exam_Teachers",
    "Qry_Exam_Results_Formats",
    "Qry_Exam_Timetable_Pupils_Without_Times",
    "Qry_Exam_Timetable_Pupils_Times",
    "Qry_Exam_Timetable_Count_Pupils",
    "Qry_Select_Dates_Of_Exams_Only",
    "Qry_Update_Exam_Results_Time",
    "Qry_Add_Term",
    "Qry_Update_Term",
    "Qry_Insert_Number_Lessons",
    "Qry_Select_Number_Lessons",
    "Qry_Select_Terms",
    "Qry_Select_Term_Id",
    "Qry_Select_Holidays",
    "Qry_Select_Holidays_per_Course",
    "Qry_Insert_Holiday",
    "Qry_Delete_Holiday",
    "Qry_Count_Exam_Results_Activity",
    "Qry_Count_Invoices_Activity",
    "Qry_Count_Receipts_Activity",
    "Qry_Delete_Invoice_Lines_Activity",
    "Qry_Delete_Invoices_Activity",
    "Qry_Update_Exam_Results_Activity",
};

// Keeps order and repeats, so comparing the result with a list above catches a moved or doubled
// definition as well as a missing one.
QStringList names(std::span<const datastore::QueryDefinition> definitions) {
    QStringList out;
    for (const auto& d : definitions)
        out << QString::fromUtf8(d.name);
    return out;
}

// The match is exact, including case, and the first definition of that name wins. An unknown name
// gives a null string, which compares equal to an empty one.
QString textOf(std::span<const datastore::QueryDefinition> definitions, const QString& name) {
    for (const auto& d : definitions)
        if (name == QLatin1String(d.name))
            return QString::fromUtf8(d.sql);
    return QString();
}

// Fixes both lists, then counts the different names without regard to case: 58 + 67 = 125 entries,
// less the one shared name, gives 124. Adding a query means changing its list here and the totals
// in the tests that follow.
TEST(QueryCatalogue, NamesInBuildOrder) {
    EXPECT_EQ(names(datastore::invoiceQueryDefinitions()), kInvoiceOrder);
    EXPECT_EQ(names(datastore::generalQueryDefinitions()), kGeneralOrder);
    std::set<QString> all;
    for (const QString& name : kInvoiceOrder + kGeneralOrder)
        all.insert(name.toLower());
    EXPECT_EQ(all.size(), 124u);
}

// Looks for the name of each definition in the SQL of the others, and requires the one that is
// read to come earlier in the build. It works on the definition texts alone and needs no database.
TEST(QueryCatalogue, QueriesReadOnlyQueriesBuiltBeforeThem) {
    // One build sequence: the invoicing definitions, then the general ones.
    std::vector<std::pair<QString, QString>> sequence;
    // Both groups go into one sequence, so an index below the number of invoicing definitions
    // means an invoicing query and a higher one means a general query.
    for (const auto& d : datastore::invoiceQueryDefinitions())
        sequence.emplace_back(QString::fromUtf8(d.name), QString::fromUtf8(d.sql));
    for (const auto& d : datastore::generalQueryDefinitions())
        sequence.emplace_back(QString::fromUtf8(d.name), QString::fromUtf8(d.sql));
    int readers = 0;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        for (std::size_t j = 0; j < sequence.size(); ++j) {
            // An underscore counts as a word character, so the boundaries keep Qry_Select_Invoice
            // from being found inside Qry_Select_Invoice_Line. Without them, names that merely
            // begin alike would look like one query reading another.
            const QRegularExpression word("\\b" + sequence[j].first + "\\b",
                                          QRegularExpression::CaseInsensitiveOption);
            // Comparing by name rather than by index also skips the pairing of the two
            // Qry_Select_Pupil_Courses definitions with each other.
            if (sequence[j].first.compare(sequence[i].first, Qt::CaseInsensitive) == 0 ||
                !word.match(sequence[i].second).hasMatch())
                continue;
            // Counts pairs, not queries: a definition that reads two others adds two.
            ++readers;
            // The shared name sits at index 31 and again at index 70. A definition that read it
            // would be compared with both, and an invoicing one would fail against 70, so in
            // effect nothing may read that name.
            EXPECT_LT(j, i) << sequence[i].first.toStdString() << " reads "
                            << sequence[j].first.toStdString();
            // Being a reader is allowed only for the invoicing group, so a general query that
            // starts to read a stored query fails here even when the build order is right.
            EXPECT_LT(i, datastore::invoiceQueryDefinitions().size())
                << "a general definition reads a stored query";
        }
    }
    // The family balance queries sum their own family's rows and read no
    // stored query.
    EXPECT_GE(readers, 8);
}

// Adds nothing to SchoolTest; it only gives the tests that need the school's database a suite name
// of their own.
class QueryCatalogueOnEngine : public SchoolTest {};

// Takes the prefix of a query's first parameter and holds the query's other parameters to it, then
// tallies the prefixes over the whole catalogue. The tally makes a new or changed query show up
// even when it is consistent in itself.
TEST_F(QueryCatalogueOnEngine, ParametersShareOnePrefixPerQuery) {
    std::map<QString, int> prefixes; // over the 124 names
    int withoutInvoice = 0, withoutGeneral = 0;
    for (const QStringList* list : {&kInvoiceOrder, &kGeneralOrder}) {
        for (const QString& name : *list) {
            if (list == &kInvoiceOrder && name == "Qry_Select_Pupil_Courses")
                continue; // counted with the definition that stands
            const std::vector<db::Parameter> parameters = database->queryDef(name).parameters();
            if (parameters.empty()) {
                // The conditional picks which of the two counters to increase. Queries without
                // parameters must leave the loop here, because front() below needs a list that is
                // not empty.
                ++(list == &kInvoiceOrder ? withoutInvoice : withoutGeneral);
                continue;
            }
            // The part before the first underscore, with the underscore put back: par_Pupil_id
            // gives "par_". The comparison respects case, so "P_" and "p_" are two prefixes.
            const QString prefix = parameters.front().name.section('_', 0, 0) + '_';
            for (const db::Parameter& p : parameters)
                EXPECT_TRUE(p.name.startsWith(prefix))
                    << name.toStdString() << " " << p.name.toStdString();
            ++prefixes[prefix];
        }
    }
    // The figures must add up to the 124 names: 27 + 17 queries without parameters, and 3 + 3 + 25
    // + 46 + 3 = 80 with them.
    EXPECT_EQ(withoutInvoice, 27);
    EXPECT_EQ(withoutGeneral, 17);
    EXPECT_EQ(prefixes,
              (std::map<QString, int>{{"F_", 3}, {"P_", 3}, {"p_", 25}, {"par_", 46}, {"ss_", 3}}));
}

// Compares the parameters as the engine reports them with a written list for a few queries. Whole
// vectors are compared, so the order, the spelling and the type of each parameter all count.
TEST_F(QueryCatalogueOnEngine, DeclaredParameterTypes) {
    struct Case {
        const char* query;
        std::vector<std::pair<QString, db::DataType>> parameters;
    };
    using T = db::DataType;
    // The queries that write over a row also take a second set of parameters, with "Shown" in
    // their names, for the values the user was shown. Their types have to match those of the new
    // values, as with par_Mark and par_Shown_Results_Mark, both Integer.
    const Case cases[] = {
        {"Qry_Insert_Sys",
         {{"ss_DB_Type", T::Byte},
          {"ss_Creation_date", T::Date},
          {"ss_Backup_date", T::Date},
          {"ss_Backup_filename", T::Text}}},
        {"Qry_Update_Exam_Results",
         {{"par_Result_id", T::Long},
          {"par_date", T::Date},
          {"par_time", T::Text},
          {"par_Order", T::Integer},
          {"par_Mark", T::Integer},
          {"par_Grade", T::Text},
          {"par_Shown_Results_Date", T::Date},
          {"par_Shown_Results_Time_txt", T::Text},
          {"par_Shown_Results_Order", T::Integer},
          {"par_Shown_Results_Mark", T::Integer},
          {"par_Shown_Results_Grade", T::Text}}},
        {"Qry_Update_Receipt",
         {{"p_Receipt_id", T::Long},
          {"p_invoice_id", T::Long},
          {"p_Amount", T::Currency},
          {"p_Method", T::Text},
          {"p_date", T::Date},
          {"p_notes", T::Text},
          {"p_Shown_Receipt_Date", T::Date},
          {"p_Shown_Receipt_Amount", T::Currency},
          {"p_Shown_Receipt_Method", T::Text},
          {"p_Shown_Receipt_Notes", T::Text}}},
        {"Qry_Insert_Invoice",
         {{"par_Invoice_Family_Id", T::Long},
          {"par_Invoice_Term_id", T::Long},
          {"par_Invoice_Activity_Date", T::Date},
          {"par_Invoice_Date", T::Date},
          {"par_Invoice_Reason", T::Text},
          {"par_Invoice_Generated", T::Byte},
          {"par_Invoice_Notes", T::Text}}},
        {"Qry_Select_Sizes_By_Activity", {{"p_Exam_id", T::Long}, {"p_Date", T::Date}}},
        {"Qry_Update_Pupil",
         {{"P_id", T::Long},
          {"P_FirstName", T::Text},
          {"P_Surname", T::Text},
          {"P_Birthdate", T::Date},
          {"P_Startdate", T::Date},
          {"P_Gender", T::Text},
          {"P_Marker", T::Text},
          {"P_Ref1", T::Text},
          {"P_Ref2", T::Text},
          {"P_Ref3", T::Text},
          {"P_Ref4", T::Text},
          {"P_Medical", T::Text},
          {"P_E_Mail", T::Text},
          {"P_Special", T::Text},
          {"P_Notes", T::Text},
          {"P_Regn_Fee", T::Text},
          {"P_Ethn", T::Text},
          {"P_Family_id", T::Long},
          {"P_Shown_Pupil_FirstName", T::Text},
          {"P_Shown_Pupil_SurName", T::Text},
          {"P_Shown_Pupil_Birthdate", T::Date},
          {"P_Shown_Pupil_Startdate", T::Date},
          {"P_Shown_Pupil_Gender", T::Text},
          {"P_Shown_Pupil_Marker", T::Text},
          {"P_Shown_Pupil_Ref_Num", T::Text},
          {"P_Shown_Pupil_Ref_Num2", T::Text},
          {"P_Shown_Pupil_Ref_Num3", T::Text},
          {"P_Shown_Pupil_Ref_Num4", T::Text},
          {"P_Shown_Pupil_Medical", T::Text},
          {"P_Shown_Pupil_E_Mail", T::Text},
          {"P_Shown_Pupil_Special_Needs", T::Text},
          {"P_Shown_Pupil_Notes", T::Text},
          {"P_Shown_Pupil_Regn_Fee", T::Text},
          {"P_Shown_Pupil_Ethnicity", T::Text},
          {"P_Shown_Pupil_Family_Id", T::Long}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<std::pair<QString, db::DataType>> found;
        for (const db::Parameter& p : database->queryDef(c.query).parameters())
            found.emplace_back(p.name, p.type);
        EXPECT_EQ(found, c.parameters);
    }
}

// Every definition, run once with a value of its declared type for each
// parameter: selects are read whole, actions run in a transaction that is
// rolled back. A refusal by the data (a key, a reference) is an answer; a
// statement the engine cannot run is not.
TEST_F(QueryCatalogueOnEngine, EveryDefinitionRuns) {
    // Placeholder values can easily break a key or a reference, which still proves that the
    // statement was understood and run. Any error outside this set counts as a failure, so
    // widening the set weakens the test.
    const std::set<int> dataRefusals = {db::err::DuplicateKey, db::err::RelatedRecordsExist,
                                        db::err::RelatedRecordRequired, db::err::NullKey};
    int selects = 0, actions = 0;
    for (const QString& name : kInvoiceOrder + kGeneralOrder) {
        SCOPED_TRACE(name.toStdString());
        db::QueryDef query = database->queryDef(name);
        for (const db::Parameter& p : query.parameters()) {
            // Types other than Date and Text take the number 1, which covers Byte, Integer, Long
            // and Currency. A query with a parameter of a new kind may need its own case here.
            switch (p.type) {
            case db::DataType::Date:
                query.setParameter(p.name, db::Value::fromDate(school.examDay));
                break;
            case db::DataType::Text:
                query.setParameter(p.name, "Z");
                break;
            default:
                query.setParameter(p.name, 1);
            }
        }
        const QString text = query.sql().trimmed();
        // Skips an optional PARAMETERS clause up to its semicolon, then looks at the first word.
        // An INSERT that draws its rows from a SELECT therefore counts as an action and runs
        // inside a transaction.
        const bool isSelect = text.contains(QRegularExpression(
            "^(PARAMETERS[^;]*;\\s*)?select\\b", QRegularExpression::CaseInsensitiveOption));
        try {
            if (isSelect) {
                auto recordset = query.openRecordset(db::RecordsetType::Snapshot);
                // Fetching the rows, not just opening the recordset, brings out errors that arise
                // only when an expression is worked out for a row.
                datastore::testing::readAll(*recordset);
                recordset->close();
                ++selects;
            } else {
                // One transaction for each action, so a deletion by one query does not change the
                // data that the next one runs on.
                db::Transaction trans(workspace);
                try {
                    query.execute(db::dbFailOnError);
                } catch (const db::EngineError& e) {
                    trans.rollback();
                    // The rollback has already been done when this rethrows. The outer handler
                    // then reports the error under the query's name, and the loop goes on with the
                    // remaining definitions.
                    if (!dataRefusals.count(e.number()))
                        throw;
                    ++actions;
                    continue;
                }
                trans.rollback();
                ++actions;
            }
        } catch (const db::EngineError& e) {
            ADD_FAILURE() << "error " << e.number() << ": " << e.description().toStdString();
        }
    }
    // 125 rather than 124, because Qry_Select_Pupil_Courses is in both lists and the stored
    // definition is run twice. A query that failed adds to neither counter.
    EXPECT_EQ(selects + actions, 125);
}

// Checks that the general definition is the one stored, by its text and by its five columns, and
// then that the invoicing text also works when put in its place.
TEST_F(QueryCatalogueOnEngine, PupilCoursesHoldTheLaterDefinition) {
    EXPECT_EQ(database->queryDef("Qry_Select_Pupil_Courses").sql(),
              textOf(datastore::generalQueryDefinitions(), "Qry_Select_Pupil_Courses"));
    EXPECT_EQ(select("Qry_Select_Pupil_Courses", {{"par_Pupil_id", school.arthur}}).columns,
              (QStringList{"Pupil_id", "Course_id", "Course_Title", "Location", "Day_of_Week"}));

    // The invoicing builder's own definition, before the general one replaces it.
    const QString invoiceText =
        textOf(datastore::invoiceQueryDefinitions(), "Qry_Select_Pupil_Courses");
    // The stored query is removed first to free the name for the invoicing text. From here on the
    // database no longer holds the catalogue as built.
    database->deleteQueryDef("Qry_Select_Pupil_Courses");
    database->createQueryDef("Qry_Select_Pupil_Courses", invoiceText);
    // The invoicing definition gives two columns, title first, where the general one gives five
    // beginning with Pupil_id. Code that reads this query by column position depends on which
    // definition stands.
    checkSelects({{"Qry_Select_Pupil_Courses",
                   {{"par_Pupil_id", school.arthur}},
                   {"Course_Title", "Course_id"},
                   {{"Ballet 1", id(school.ballet)}, {"Jazz", id(school.jazz)}}}});
}

TEST_F(QueryCatalogueOnEngine, CatalogueSurvivesReopening) {
    // The path has to be read before closing, while the database object can still be asked for it.
    const QString path = database->name();
    workspace.closeDatabase(*database);
    // The fixture's pointer is turned to the newly opened database, since select() and the checks
    // below are meant to work on that one.
    database = &workspace.openDatabase(path);
    QStringList stored = database->queryDefNames();
    // The count excludes extra queries and the loop below excludes missing ones; neither check
    // would be enough alone.
    EXPECT_EQ(stored.size(), 124);
    for (const QString& name : kInvoiceOrder + kGeneralOrder)
        EXPECT_TRUE(stored.contains(name, Qt::CaseInsensitive)) << name.toStdString();
    // Runs a stored query as well, since a name in the list does not show that its text can still
    // be used.
    EXPECT_EQ(select("Qry_Select_Family_Paid", {{"par_Family_id", school.adams}}).size(), 1u);
}

// The program's own creation of a database builds the whole catalogue.
class QueryCatalogueBuild : public datastore_test::DatastoreTest {};

// Follows the program's own path, from creating the file through opening it to building again,
// where the tests above use the fixture's database.
TEST_F(QueryCatalogueBuild, NewDatabaseHoldsAll124NamesAndNothingFails) {
    QString name = tempPath("built.mdb");
    ASSERT_TRUE(DB_Create_Database(name, true));
    ASSERT_TRUE(DB_Open_File(name));
    // Run after the first build and again after the second. If the second build added to the
    // queries instead of replacing them, the total would move away from 124.
    const auto check = [&] {
        const QStringList stored = DB_Database->queryDefNames();
        EXPECT_EQ(stored.size(), 124);
        for (const QString& query : kInvoiceOrder + kGeneralOrder)
            EXPECT_TRUE(stored.contains(query, Qt::CaseInsensitive)) << query.toStdString();
        EXPECT_EQ(DB_Database->queryDef("Qry_Select_Pupil_Courses").sql(),
                  textOf(datastore::generalQueryDefinitions(), "Qry_Select_Pupil_Courses"));
    };
    check();
    // Building again over the program's own texts replaces them all.
    EXPECT_TRUE(DB_Create_Querydefs());
    check();
    // Looked at only after both builds, so a message raised by either one would be found here.
    EXPECT_TRUE(boxTexts().isEmpty());
    DB_Close_All();
}

} // namespace
} // namespace query_test
