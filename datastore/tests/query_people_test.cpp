// The system row, the course orders, families, pupils and their measurements.
#include "datastore/tests/query_test_support.h"

#include <map>

namespace query_test {
namespace {

using QueryPeople = SchoolTest;

// Each row is looked up by the id held in the fixture and compared on a readable field. The other
// tests build their expected rows from these ids, so a name tied to the wrong row would mislead
// them too.
TEST_F(QueryPeople, FixtureIdsAreTheDocumentedOnes) {
    // The tables below name rows by their fixture names; each name must be the
    // row the fixture documents.
    struct Case {
        // Must contain %1, which is replaced by the id before the statement runs.
        const char* statement;
        int id;
        // The text that show() gives for the value. An empty text is a stored empty string and not
        // a Null, which is shown as "~".
        QString expected;
    };
    const Case cases[] = {
        {"SELECT Family_Name FROM Families WHERE Family_id = %1", school.adams, "Adams"},
        {"SELECT Family_Name FROM Families WHERE Family_id = %1", school.dyer, "Dyer"},
        {"SELECT Pupil_FirstName FROM Pupils WHERE Pupil_id = %1", school.alice, "Alice"},
        {"SELECT Pupil_FirstName FROM Pupils WHERE Pupil_id = %1", school.dan, "Dan"},
        {"SELECT Course_Title FROM Courses WHERE Course_id = %1", school.ballet, "Ballet 1"},
        {"SELECT Course_Title FROM Courses WHERE Course_id = %1", school.drama, "Drama"},
        {"SELECT Term_Name FROM Term_Dates WHERE Term_Id = %1", school.autumn, "Autumn 2024"},
        {"SELECT Term_Name FROM Term_Dates WHERE Term_Id = %1", school.spring, "Spring 2025"},
        {"SELECT Exam_Title FROM Exams WHERE Exam_id = %1", school.festivalSolo, "Festival Solo"},
        {"SELECT Results_Time_txt FROM Exam_Results WHERE Results_id = %1", school.resAlicePrimary,
         ""},
        {"SELECT Invoice_Reason FROM Invoices WHERE Invoice_id = %1", school.invAdamsDeposit,
         "Deposit"},
    };
    for (const Case& c : cases) {
        // A single expectation serves all the cases, so the trace is what tells which statement
        // failed.
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(show(value(QString::fromLatin1(c.statement).arg(c.id))), c.expected);
    }
}

// With ids shared between tables, a query given the wrong kind of id could still return a row and
// look right. Keeping the ids apart makes such a mix-up come back empty, which the next test
// relies on.
TEST_F(QueryPeople, NoIdOfTheFixtureIsAlsoAnIdOfAnotherTable) {
    const std::pair<const char*, const char*> keys[] = {{"Families", "Family_id"},
                                                        {"Pupils", "Pupil_id"},
                                                        {"Teachers", "Teacher_id"},
                                                        {"Courses", "Course_id"},
                                                        {"Register_Courses", "Register_id"},
                                                        {"Term_Dates", "Term_Id"},
                                                        {"Exams", "Exam_id"},
                                                        {"Exam_Results", "Results_id"},
                                                        {"Invoices", "Invoice_id"},
                                                        {"Invoice_Lines", "Invoice_Line_id"},
                                                        {"Receipts", "Receipt_id"}};
    // Maps each id to the table in which it was first met.
    std::map<int, QString> owner;
    for (const auto& [table, key] : keys)
        for (const auto& row :
             sql(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(key), QLatin1String(table)))
                 .rows) {
            // emplace leaves an existing entry as it is, so on a clash "added" is false and
            // it->second still names the first table. The failure message can then name both
            // tables.
            const auto [it, added] = owner.emplace(row.at(0).toLong(), QLatin1String(table));
            EXPECT_TRUE(added) << row.at(0).toLong() << " is in " << it->second.toStdString()
                               << " and " << table;
        }
    // The row counts stand in the order of the keys above and add up to 65. The loop alone would
    // pass on empty tables; the total also fails when rows are missing or a table has gained some.
    EXPECT_EQ(owner.size(), 4u + 6 + 2 + 5 + 8 + 2 + 5 + 10 + 8 + 9 + 6);
}

// The first three cases expect no rows for a family id. The last one runs the name query with a
// real pupil id, to show that the empty results come from the id and not from a query that finds
// nothing at all.
TEST_F(QueryPeople, AFamilyIdWhereAPupilIdBelongsFindsNoPupil) {
    // The family's id must not find the first pupil of the family.
    checkSelects({
        {"Qry_Select_Pupil_Courses", {{"par_Pupil_id", school.adams}}, {}, {}},
        {"Qry_Select_Pupil_Sizes", {{"par_Pupil_Id", school.adams}}, {}, {}},
        {"Qry_Select_A_Pupil_Name", {{"par_Pupil_id", school.adams}}, {}, {}},
        {"Qry_Select_A_Pupil_Name",
         {{"par_Pupil_id", school.alice}},
         {"DisplayName"},
         {{"Alice Adams "}}},
    });
}

// Follows the system row through a backup update, a refused write of the locations and an accepted
// one. The steps build on each other: the last check expects values from both successful updates.
TEST_F(QueryPeople, SystemRowIsWrittenAndUpdated) {
    // At the start the backup date is day zero of the Access date type, 1899-12-30, and the backup
    // file name is empty, while the style and the report format file are Null ("~").
    checkSelects({{"Qry_Select_Sys",
                   {},
                   {"s_DB_Type", "s_Creation_Date", "s_Backup_Date", "s_Backup_filename",
                    "s_Style_Type", "s_Filename_zrepfmt"},
                   {{"14", "2024-08-01", "1899-12-30", "", "~", "~"}}}});

    EXPECT_EQ(execute("Qry_Update_Sys",
                      {{"ss_Backup_date", date(2025, 4, 1)}, {"ss_Backup_filename", "/b/s.mdb"}}),
              1);
    // The locations are written over the row as shown only: a Null shown
    // matches a Null stored, and a row changed since it was shown is kept.
    const auto shownSys = [&] {
        // Reads the row anew at each call, so the moment of the call decides whether the values
        // are current or stale. The fields are the five that the locations below write.
        return shownParams(sql(QStringLiteral("SELECT * FROM Sys_tab")), "ss_",
                           {"s_Style_Type", "s_Filename_zrepfmt", "s_Filename_InvTerm",
                            "s_Filename_InvAct", "s_Filename_CrsCost"});
    };
    const Params locations = {{"ss_Style_Type", db::Value::fromByte(1)},
                              {"ss_Filename_zrepfmt", "/r/zrepfmt.lst"},
                              {"ss_Filename_InvTerm", "/s/InTerms.sql"},
                              {"ss_Filename_InvAct", "/s/InActDts.sql"},
                              {"ss_Filename_CrsCost", "/s/CrsCosts.sql"}};
    // Must be taken before the direct UPDATE below, which is what makes it out of date.
    const Params stale = shownSys();
    database->execute(QStringLiteral("UPDATE Sys_tab SET s_Filename_InvAct = '/their/acts.sql'"),
                      db::dbFailOnError);
    // The parameters are the new values followed by the values shown. The stored s_Filename_InvAct
    // no longer equals the one shown, so no row is matched and the count is 0.
    EXPECT_EQ(execute("Qry_Update_Sys_Locations", locations + stale), 0);
    // The style is still Null, so the refused update has not written the other fields either.
    EXPECT_EQ(show(value(QStringLiteral("SELECT s_Style_Type FROM Sys_tab"))), "~");
    // Read again, the shown values include '/their/acts.sql' and match. The style is still Null on
    // both sides here, which a plain SQL "=" would not accept as equal.
    EXPECT_EQ(execute("Qry_Update_Sys_Locations", locations + shownSys()), 1);
    // The other user's '/their/acts.sql' has now been replaced, the backup date and file name from
    // the first update are kept, and the creation date is unchanged.
    checkSelects({{"Qry_Select_Sys",
                   {},
                   {},
                   {{"14", "2024-08-01", "2025-04-01", "/b/s.mdb", "1", "/r/zrepfmt.lst",
                     "/s/InTerms.sql", "/s/InActDts.sql", "/s/CrsCosts.sql"}}}});
}

// The same five courses are expected from four queries, so the cases differ just in the order of
// the rows. Drama comes before Modern by location alone, but Modern on Monday comes before Drama
// on Tuesday once the day counts as well.
TEST_F(QueryPeople, CourseOrders) {
    const QStringList lead = {"Course_id", "Course_Title"};
    const QStringList ballet = {id(school.ballet), "Ballet 1"}, tap = {id(school.tap), "Tap 1"},
                      jazz = {id(school.jazz), "Jazz"}, modern = {id(school.modern), "Modern"},
                      drama = {id(school.drama), "Drama"};
    checkSelects({
        {"Qry_Order_Courses_Title", {}, lead, {ballet, drama, jazz, modern, tap}},
        // Monday by time (Ballet 16:00, Modern 18:00), Tuesday, Wednesday, Saturday.
        {"Qry_Order_Courses_Day", {}, lead, {ballet, modern, drama, tap, jazz}},
        {"Qry_Order_Courses_Location", {}, lead, {ballet, jazz, drama, modern, tap}},
        {"Qry_Order_Courses_Location_Day", {}, lead, {ballet, jazz, modern, drama, tap}},
    });
    // The cases above compare the two leading columns; this count covers the width of the whole
    // result.
    EXPECT_EQ(select("Qry_Order_Courses_Title").columns.size(), 16);
}

// The columns are 12 of the family, 18 of the pupil and the computed DisplayName, 31 in all. Both
// tables have their id first, so index 12, counted from zero, is where the pupil part starts.
TEST_F(QueryPeople, PupilDetailsCarryFamilyThenPupilColumnsAndDisplayName) {
    const QueryResult result = select("Qry_Select_Pupil_Details");
    // An assertion that ends the test, because the lookups by position below need the columns to
    // be there.
    ASSERT_EQ(result.columns.size(), 12 + 18 + 1);
    EXPECT_EQ(result.columns.first(), "Family_id");
    EXPECT_EQ(result.columns.at(12), "Pupil_id");
    EXPECT_EQ(result.columns.last(), "DisplayName");
    // The names come by family and then by first name. Each is made of first name, family name and
    // the pupil's own surname, as in "Arthur Adams Smith".
    std::vector<QString> names;
    for (const db::Value& v : result.columnValues("DisplayName"))
        names.push_back(v.toString());
    // A missing surname leaves the name ending in a blank; hidden pupils are
    // on the pupil screen too.
    EXPECT_EQ(names, (std::vector<QString>{"Alice Adams ", "Arthur Adams Smith", "Bella Brown ",
                                           "Bob Brown ", "Cara Clark ", "Dan Dyer Jones"}));
}

// One case for each list and pupil, including pupils for whom a list is empty. The exam query is
// called with both par_Pupil_Id and par_pupil_id, so parameter names have to be found in any
// letter case.
TEST_F(QueryPeople, PupilScreenLists) {
    const QString alice = QString::number(school.alice);
    const QString arthur = QString::number(school.arthur);
    // Days of the week are numbered from Sunday as 1: Ballet on Monday is "2" and Tap on Wednesday
    // is "4". Arthur's exam of 2024-12-07 stands before the one of 2024-11-16, which shows that
    // his list is not ordered by date.
    checkSelects({
        // Exams only (the competition is left out), and not the level-0 exam.
        {"Qry_Select_Pupil_Exam_Details",
         {{"par_Pupil_Id", school.alice}},
         {"Pupil_id", "Exam_Title", "Results_Date", "Results_Mark"},
         {{alice, "Ballet Grade 1", "2024-11-16", "85"}}},
        // Ordered by dance; one exam on a date without a title is still an exam.
        {"Qry_Select_Pupil_Exam_Details",
         {{"par_pupil_id", school.arthur}},
         {"Pupil_id", "Exam_Title", "Results_Date", "Results_Mark"},
         {{arthur, "Ballet Grade 1", "2024-12-07", "~"},
          {arthur, "Tap Grade 2", "2024-11-16", "~"}}},
        {"Qry_Select_Pupil_Festival_Details",
         {{"par_Pupil_Id", school.alice}},
         {"Pupil_id", "Activity_Title", "Results_Date", "Exam_Title", "Results_Mark"},
         {{alice, "Spring Festival", "2025-03-08", "Festival Solo", "90"}}},
        {"Qry_Select_Pupil_Festival_Details", {{"par_Pupil_Id", school.arthur}}, {}, {}},
        {"Qry_Select_Pupil_Sizes",
         {{"par_Pupil_Id", school.alice}},
         {"Pupil_Id", "Pupil_Measure_Date", "Pupil_Height"},
         {{alice, "2024-09-10", "132.5"}}},
        {"Qry_Select_Pupil_Sizes", {{"par_Pupil_Id", school.bella}}, {}, {}},
        {"Qry_Select_Pupil_Courses",
         {{"par_Pupil_id", school.alice}},
         {"Pupil_id", "Course_id", "Course_Title", "Location", "Day_of_Week"},
         {{alice, id(school.ballet), "Ballet 1", "Hall A", "2"},
          {alice, id(school.tap), "Tap 1", "Hall B", "4"}}},
        {"Qry_Select_Pupil_Courses", {{"par_Pupil_id", 0}}, {}, {}},
        {"Qry_Select_Family_Details_By_id",
         {{"par_Family_id", school.brown}},
         {"Family_id", "Family_Name", "Family_Address"},
         {{id(school.brown), "Brown", "2 Low Rd"}}},
    });
    // A result without rows still carries its five columns, so a caller can set up its headings
    // for a pupil who takes no course.
    EXPECT_EQ(select("Qry_Select_Pupil_Courses", {{"par_Pupil_id", 0}}).columns.size(), 5);
}

TEST_F(QueryPeople, ExamDetailsDoNotDependOnActivityTitles) {
    // With no titled activity date at all, a pupil's exams are still listed.
    database->execute("DELETE FROM Activity_Titles", db::dbFailOnError);
    const QueryResult result =
        select("Qry_Select_Pupil_Exam_Details", {{"par_Pupil_Id", school.alice}});
    // Ends the test if the row is missing, since the next line reads row 0.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at(0, "Exam_Title").toString(), "Ballet Grade 1");
}

// Both lookups take the parts of a natural key and give back the id. The last case has a first
// name that exists, but in another family: the name alone must not be enough to find a pupil.
TEST_F(QueryPeople, FamilyAndPupilKeysFindTheRowsInAnyLetterCase) {
    checkSelects({
        {"Qry_Select_Family_id",
         {{"F_Name", "ADAMS"}, {"F_Address", "1 high st"}},
         {"Family_id"},
         {{id(school.adams)}}},
        {"Qry_Select_Pupil_In_Family",
         {{"P_Family_id", school.adams}, {"p_firstname", "alice"}},
         {"Pupil_id"},
         {{id(school.alice)}}},
        {"Qry_Select_Pupil_In_Family",
         {{"P_Family_id", school.brown}, {"P_FirstName", "Alice"}},
         {},
         {}},
    });
}

// Takes one new family and one new pupil through insert, lookup, update and delete. The order
// matters: the pupil needs the id of the family, and each stale copy is taken just before the
// change that outdates it.
TEST_F(QueryPeople, InsertUpdateAndDeleteOfPupilsAndFamilies) {
    // One address line is an empty string and another is Null. They have to stay distinct when
    // stored, and come back as "" and "~" in the check after the update.
    const Params family = {{"F_Name", "Evans"}, {"F_Address", "5 Elm Close"}, {"F_Address2", ""},
                           {"F_Address3", "x"}, {"F_Address4", db::Value()},  {"F_Postcode", "EW5"},
                           {"F_Phone_1", "1"},  {"F_Phone_2", "2"},           {"F_Notes", "n"},
                           {"F_Marker", "m"},   {"F_Correspondence", "c"}};
    EXPECT_EQ(execute("Qry_Insert_Family", family), 1);
    // The refused second insert leaves one Evans family, so the lookup that follows has a single
    // row to find.
    EXPECT_EQ(failure("Qry_Insert_Family", family), db::err::DuplicateKey);
    const int evans =
        select("Qry_Select_Family_id", {{"F_Name", "Evans"}, {"F_Address", "5 Elm Close"}})
            .rows.at(0)
            .at(0)
            .toLong();

    Params update = family;
    // Putting F_id in front moves every other parameter up by one. The indexes below count from
    // there: 2 is F_Address and 6 is F_Postcode. Adding or reordering entries in the family list
    // means changing them too.
    update.insert(update.begin(), {"F_id", evans});
    update[2].second = "6 Elm Close";
    update[6].second = "EW6 6FF";
    // A family is written over the row as shown only.
    const auto shownFamily = [&] {
        // Reads the eleven stored fields afresh at each call, matching the eleven values that the
        // update writes. The id is left out, as it is passed separately as F_id.
        return shownParams(
            sql(QStringLiteral("SELECT * FROM Families WHERE Family_id = %1").arg(evans)), "F_",
            {"Family_Name", "Family_Address", "Family_Address2", "Family_Address3",
             "Family_Address4", "Family_PostCode", "Family_Phone_1", "Family_Phone_2",
             "Family_Notes", "Family_Marker", "Family_Correspondence"});
    };
    const Params staleFamily = shownFamily();
    // The note changes from 'n' to 'N' and nothing else does. The comparison with the shown values
    // must therefore heed letter case, although the key lookups ignore it.
    database->execute(
        QStringLiteral("UPDATE Families SET Family_Notes = 'N' WHERE Family_id = %1").arg(evans),
        db::dbFailOnError);
    EXPECT_EQ(execute("Qry_Update_Family", update + staleFamily), 0);
    EXPECT_EQ(execute("Qry_Update_Family", update + shownFamily()), 1);
    // The accepted update has put the note back to 'n', so that field agrees with the stale copy
    // again. Now the address and the postcode differ, and the write must still be refused.
    EXPECT_EQ(execute("Qry_Update_Family", update + staleFamily), 0);
    checkSelects({{"Qry_Select_Family_Details_By_id",
                   {{"par_Family_id", evans}},
                   {"Family_id", "Family_Name", "Family_Address", "Family_Address2",
                    "Family_Address3", "Family_Address4", "Family_PostCode", "Family_Phone_1",
                    "Family_Phone_2", "Family_Notes", "Family_Marker", "Family_Correspondence"},
                   {{QString::number(evans), "Evans", "6 Elm Close", "", "x", "~", "EW6 6FF", "1",
                     "2", "n", "m", "c"}}}});

    // P_Family_id has to stay last, because the steps below replace it through back(). The birth
    // date is a leap day, so it also tests that 29 February is stored and read back.
    Params pupil = {{"P_FirstName", "Eve"},
                    {"P_Surname", "Long"},
                    {"P_Birthdate", date(2016, 2, 29)},
                    {"P_Startdate", date(2024, 9, 1)},
                    {"P_Gender", "F"},
                    {"P_Marker", "mk"},
                    {"P_Ref1", "r1"},
                    {"P_Ref2", "r2"},
                    {"P_Ref3", "r3"},
                    {"P_Ref4", "r4"},
                    {"P_Medical", "med"},
                    {"P_E_Mail", "e@x"},
                    {"P_Special", "sp"},
                    {"P_Notes", "no"},
                    {"P_Regn_Fee", "12.5"},
                    {"P_Ethn", "et"},
                    {"P_Family_id", evans}};
    EXPECT_EQ(execute("Qry_Insert_Pupil", pupil), 1);
    // The first name and family are already taken by the insert above, so the same pupil is
    // refused.
    EXPECT_EQ(failure("Qry_Insert_Pupil", pupil), db::err::DuplicateKey);
    const int eve =
        select("Qry_Select_Pupil_In_Family", {{"P_Family_id", evans}, {"P_FirstName", "Eve"}})
            .rows.at(0)
            .at(0)
            .toLong();
    // The same first name in another family is another pupil.
    pupil.back().second = school.dyer;
    EXPECT_EQ(execute("Qry_Insert_Pupil", pupil), 1);

    // Reads the whole row, so that a parameter written to the wrong column shows up. The table
    // holds the family id between the gender and the marker, not at the end as in the parameter
    // list.
    const QueryResult row = sql("SELECT * FROM Pupils WHERE Pupil_id = " + QString::number(eve));
    EXPECT_EQ(rendered(row).at(0),
              (QStringList{QString::number(eve), "Eve", "Long", "2016-02-29", "2024-09-01", "F",
                           QString::number(evans), "mk", "r1", "r2", "r3", "r4", "med", "e@x", "sp",
                           "no", "12.5", "et"}));

    Params change = pupil;
    // The copy still names the Dyer family from the insert just above, so the family is set back
    // to Evans before this list is used to update Eve.
    change.back().second = evans;
    // As with the family, P_id in front shifts the rest by one: index 2 becomes the surname and
    // index 5 the gender.
    change.insert(change.begin(), {"P_id", eve});
    change[2].second = db::Value(); // surname
    change[5].second = "g";         // hidden
    // A pupil is written over the row as shown only; a Null date shown is
    // matched by a Null date stored, and a family moved meanwhile is a change.
    const auto shownPupil = [&] {
        // Reads all the fields of the pupil except the id, the family id among them, so that a
        // move to another family counts as a change.
        return shownParams(
            sql(QStringLiteral("SELECT * FROM Pupils WHERE Pupil_id = %1").arg(eve)), "P_",
            {"Pupil_FirstName", "Pupil_SurName", "Pupil_Birthdate", "Pupil_Startdate",
             "Pupil_Gender", "Pupil_Marker", "Pupil_Ref_Num", "Pupil_Ref_Num2", "Pupil_Ref_Num3",
             "Pupil_Ref_Num4", "Pupil_Medical", "Pupil_E_Mail", "Pupil_Special_Needs",
             "Pupil_Notes", "Pupil_Regn_Fee", "Pupil_Ethnicity", "Pupil_Family_Id"});
    };
    const Params stalePupil = shownPupil();
    database->execute(
        QStringLiteral("UPDATE Pupils SET Pupil_Startdate = Null WHERE Pupil_id = %1").arg(eve),
        db::dbFailOnError);
    // The stale copy holds 2024-09-01 where Null is now stored. A date against a Null has to count
    // as a difference.
    EXPECT_EQ(execute("Qry_Update_Pupil", change + stalePupil), 0);
    // Shown and stored start dates are both Null now, so the row matches and the date from the
    // parameters is written back.
    EXPECT_EQ(execute("Qry_Update_Pupil", change + shownPupil()), 1);
    EXPECT_EQ(
        show(value("SELECT Pupil_Startdate FROM Pupils WHERE Pupil_id = " + QString::number(eve))),
        "2024-09-01");
    Params moved = change;
    moved.back().second = school.brown;
    // Taken while Eve is still in the Evans family. The direct UPDATE then moves her to Adams, so
    // the family is the one field in which this copy differs from the stored row.
    const Params beforeMove = shownPupil();
    database->execute(QStringLiteral("UPDATE Pupils SET Pupil_Family_Id = %1 WHERE Pupil_id = %2")
                          .arg(school.adams)
                          .arg(eve),
                      db::dbFailOnError);
    // Without the family in the comparison, this write would silently undo the other user's move
    // by putting Eve into the Brown family.
    EXPECT_EQ(execute("Qry_Update_Pupil", moved + beforeMove), 0);
    // Besides showing that a fresh copy is accepted, this brings Eve back to the Evans family,
    // whose pupils are listed after the delete.
    EXPECT_EQ(execute("Qry_Update_Pupil", change + shownPupil()), 1);
    EXPECT_EQ(
        show(value("SELECT Pupil_SurName FROM Pupils WHERE Pupil_id = " + QString::number(eve))),
        "~");

    EXPECT_EQ(execute("Qry_Delete_Pupil", {{"p_Pupil_Id", eve}}), 1);
    EXPECT_TRUE(select("Qry_Select_Pupil_Names", {{"par_fid", evans}}).empty());
    // A pupil still on a register cannot be deleted, and nothing is deleted.
    EXPECT_NE(failure("Qry_Delete_Pupil", {{"p_Pupil_Id", school.alice}}), 0);
    // Alice and Arthur are both still there after the refused delete.
    EXPECT_EQ(select("Qry_Select_Pupil_Names", {{"par_fid", school.adams}}).size(), 2u);
}

// The activity list gives the pairs of exam and date by which sizes can be asked for, and the two
// size queries then list the pupils of a course or of such a pair.
TEST_F(QueryPeople, MeasurementsByCourseAndByActivity) {
    // Pupils_Pupil_id comes from the pupil and is filled in for each row. Pupil_Id comes from the
    // measurement and is Null for a pupil who has none, so code that needs to know the pupil must
    // read the first.
    const QStringList columns = {"Pupil_FirstName", "Family_Name",        "Pupils_Pupil_id",
                                 "Pupil_Id",        "Pupil_Measure_Date", "Pupil_Height"};
    const QString alice = id(school.alice);
    // Activities come with the latest date first, and by exam title within a date. Summer Show
    // appears under two dates, which is why the sizes by activity need the date as well as the
    // exam.
    checkSelects({
        {"Qry_Select_Registered_Activities",
         {},
         {"ActT_Date", "ActT_Title", "Exam_Title", "Exam_id"},
         {{"2025-06-21", "Summer Show Day", "Summer Show", id(school.summerShow)},
          {"2025-03-08", "Spring Festival", "Festival Solo", id(school.festivalSolo)},
          {"2024-11-16", "Autumn Exams", "Ballet Grade 1", id(school.balletGrade1)},
          {"2024-11-16", "Autumn Exams", "Ballet Primary", id(school.balletPrimary)},
          {"2024-11-16", "Autumn Exams", "Summer Show", id(school.summerShow)},
          {"2024-11-16", "Autumn Exams", "Tap Grade 2", id(school.tapGrade2)}}},
        // A pupil without measurements comes with Null sizes, its own id too.
        {"Qry_Select_Sizes_By_Course",
         {{"p_Course_id", school.ballet}},
         columns,
         {{"Alice", "Adams", alice, alice, "2024-09-10", "132.5"},
          {"Arthur", "Adams", id(school.arthur), "~", "~", "~"},
          {"Bob", "Brown", id(school.bob), "~", "~", "~"}}},
        {"Qry_Select_Sizes_By_Activity",
         {{"p_Exam_id", school.summerShow}, {"p_Date", db::Value::fromDate(school.showDay)}},
         columns,
         {{"Alice", "Adams", alice, alice, "2024-09-10", "132.5"},
          {"Arthur", "Adams", id(school.arthur), "~", "~", "~"},
          {"Bella", "Brown", id(school.bella), "~", "~", "~"}}},
    });
    // Three columns of the pupil and family are followed by every field of Pupil_Sizes. Counting
    // the fields from the table definition keeps the expectation right when a field is added to
    // the table.
    EXPECT_EQ(select("Qry_Select_Sizes_By_Course", {{"p_Course_id", school.ballet}}).columns.size(),
              3 + database->tableDef("Pupil_Sizes").fields.size());
}

// Adds one pupil with an empty gender and one with none, then compares the full list with the one
// without hidden pupils. Both newcomers belong in the first and are missing from the second, as
// are Bob and Cara.
TEST_F(QueryPeople, FamilyAndPupilLists) {
    // The hidden genders "b" and "g" (and an empty or missing gender) leave a
    // pupil out of the lists to choose from.
    database->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id, "
                                     "Pupil_Gender) VALUES ('Zed', %1, '')")
                          .arg(school.dyer),
                      db::dbFailOnError);
    // The newest pupil has the highest id, so this must be read before the next insert.
    const QString zed = show(value("SELECT max(Pupil_id) AS id FROM Pupils"));
    // Leaves Pupil_Gender out of the statement, so it is missing here rather than empty as for
    // Zed.
    database->execute(
        QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) VALUES ('Yan', %1)")
            .arg(school.dyer),
        db::dbFailOnError);
    const QString yan = show(value("SELECT max(Pupil_id) AS id FROM Pupils"));
    // Yan was inserted after Zed but is expected before him: within a family the order is by first
    // name and not by id.
    checkSelects({
        {"Qry_Select_Family_Details",
         {},
         {"Family_id", "Family_Name"},
         {{id(school.adams), "Adams"},
          {id(school.brown), "Brown"},
          {id(school.clark), "Clark"},
          {id(school.dyer), "Dyer"}}},
        {"Qry_Select_Pupil_Names",
         {{"par_fid", school.adams}},
         {"Pupil_FirstName", "Pupil_id"},
         {{"Alice", id(school.alice)}, {"Arthur", id(school.arthur)}},
         false},
        {"Qry_Select_Pupils",
         {},
         {"Pid", "DisplayName"},
         {{id(school.alice), "Alice Adams "},
          {id(school.arthur), "Arthur Adams Smith"},
          {id(school.bella), "Bella Brown "},
          {id(school.bob), "Bob Brown "},
          {id(school.cara), "Cara Clark "},
          {id(school.dan), "Dan Dyer Jones"},
          {yan, "Yan Dyer "},
          {zed, "Zed Dyer "}}},
        {"Qry_Select_Pupils_Not_Hidden",
         {},
         {"Pid", "DisplayName"},
         {{id(school.alice), "Alice Adams "},
          {id(school.arthur), "Arthur Adams Smith"},
          {id(school.bella), "Bella Brown "},
          {id(school.dan), "Dan Dyer Jones"}}},
    });
}

} // namespace
} // namespace query_test
