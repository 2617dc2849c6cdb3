// Inserts, updates and deletes: the conversion into the target's declared
// types, joins, and other database files named in the statement.
#include "dialect_test_support.h"

#include <QTemporaryDir>

using namespace dialect_test;

namespace {

// Runs INSERT, UPDATE and DELETE statements of the dialect against a live SQLite connection and
// reads the rows back to see what was stored. SetUp builds three tables anew for each test; a test
// adds its own rows and then sends the statement through run, or through translate and
// runTranslated where the translation is looked at too. An action gives back one row whose first
// value is the number of rows changed, and several tests rest on that count. Statements that must
// be refused go to translateError, which yields the engine's error number.
class DialectAction : public ::testing::Test {
protected:
    TestDb t;
    void SetUp() override {
        t.create(QStringLiteral("CREATE TABLE Sys_tab (s_DB_Type BYTE, s_Creation_Date DATE, "
                                "s_Backup_Date DATE, s_Backup_filename TEXT)"));
        // The system row test updates without a WHERE and expects a count of 1, so exactly one row
        // has to be here.
        t.raw(QStringLiteral("INSERT INTO Sys_tab VALUES (7, 0, 0, '')"));
        t.create(QStringLiteral(
            "CREATE TABLE Items (Id COUNTER CONSTRAINT Items_PK PRIMARY KEY, Title TEXT, "
            "Price CURRENCY, Done BIT, Qty SHORT, Weight SINGLE, Due DATE, Kind TEXT)"));
        t.create(QStringLiteral("CREATE TABLE Costs (Item_Id LONG, Cost CURRENCY)"));
    }
    Rows items() {
        return t.run(QStringLiteral(
            "SELECT Id, Title, Price, Done, Qty, Weight, Due FROM Items ORDER BY Id"));
    }
};

TEST_F(DialectAction, ValuesAreConvertedToTheColumnsDeclaredTypes) {
    t.run(QStringLiteral("INSERT INTO Items (Title, Price, Done, Qty, Weight, Due) "
                         "VALUES (12, 1.23456, Null, 2.5, 0.1, '03/15/2026')"));
    // 46096.75 is a date serial: day 46096 is 15 March 2026 and .75 is six in the evening. The
    // fraction must survive in the DATE column.
    t.run(QStringLiteral(
        "INSERT INTO Items (Title, Price, Done, Qty, Due) VALUES ('b', '7.5', 5, 3.5, 46096.75)"));
    // The names differ in case between the declaration, the VALUES list and the bound values, and
    // must still meet.
    t.run(QStringLiteral("PARAMETERS p_Due Text, p_Done Bit; INSERT INTO Items (Title, Due, Done) "
                         "VALUES ('c', p_due, p_done)"),
          {{QStringLiteral("P_DUE"), QStringLiteral("12/31/2026 10:30 PM")},
           {QStringLiteral("p_done"), true}});
    const Rows r = items();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("12"));    // text <- number
    EXPECT_DOUBLE_EQ(r[0][2].toDouble(), 1.2346);           // money rounded to 4 places
    EXPECT_EQ(r[0][3].toInt(), 0);                          // Yes/No never Null
    EXPECT_EQ(r[0][4].toInt(), 2);                          // 2.5 rounds to even
    // 0.1f widened to a double is about 0.10000000149, which would pass this check too; the next
    // one passes only if the value read back is the double 0.1 itself.
    EXPECT_EQ(float(r[0][5].toDouble()), 0.1f);             // single precision,
    EXPECT_EQ(r[0][5].toDouble(), 0.1);                     // held as the decimal it shows
    EXPECT_DOUBLE_EQ(r[0][6].toDouble(), day(2026, 3, 15)); // month first
    EXPECT_DOUBLE_EQ(r[1][2].toDouble(), 7.5);
    EXPECT_EQ(r[1][3].toInt(), -1);
    // 3.5 goes up to 4 while 2.5 went down to 2; cutting off would give 3 here, and rounding half
    // up would give 3 there.
    EXPECT_EQ(r[1][4].toInt(), 4);
    EXPECT_DOUBLE_EQ(r[1][6].toDouble(), 46096.75);
    EXPECT_DOUBLE_EQ(r[2][6].toDouble(), day(2026, 12, 31) + 22.5 / 24);
    EXPECT_EQ(r[2][3].toInt(), -1);
    // A text that is no date fails with the engine's conversion error
    try {
        t.run(QStringLiteral("INSERT INTO Items (Due) VALUES ('someday')"));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        int number = 0;
        QString description;
        EXPECT_TRUE(parseFunctionError(QString::fromUtf8(e.what()), number, description));
        EXPECT_EQ(number, 3421);
    }
}

TEST_F(DialectAction, SystemRowUpdateWithQuotedMonthFirstDates) {
    const Rows changed =
        t.run(QStringLiteral("UPDATE Sys_tab SET s_DB_Type = 8, s_Creation_Date = \"03/15/2026\", "
                             "s_Backup_Date = \"12/30/1899\", s_Backup_filename = \" \""));
    EXPECT_EQ(changed[0][0].toInt(), 1);
    const Rows r = t.run(QStringLiteral(
        "SELECT s_db_type, s_creation_date, s_backup_date, s_backup_filename FROM sys_tab"));
    EXPECT_EQ(r[0][0].toInt(), 8);
    EXPECT_DOUBLE_EQ(r[0][1].toDouble(), day(2026, 3, 15));
    // 30 December 1899 is day zero of the date serial, so the quoted date is stored as 0.
    EXPECT_DOUBLE_EQ(r[0][2].toDouble(), 0.0);
    EXPECT_EQ(r[0][3].toString(), QStringLiteral(" "));
}

TEST_F(DialectAction, InsertSelectMatchesColumnsByName) {
    t.raw(QStringLiteral("INSERT INTO Items (Id, Title, Price) VALUES (1, 'a', 2), (2, 'b', 3)"));
    // The columns stand in the reverse order of the SELECT below: matched by position, Id would
    // land in Price.
    t.create(QStringLiteral("CREATE TABLE Items2 (Price CURRENCY, Title TEXT, Id LONG)"));
    const Translation tr =
        translate(QStringLiteral("INSERT INTO Items2 SELECT Id, Title, Price FROM Items"), t.cat);
    EXPECT_EQ(tr.targetTable, QStringLiteral("Items2"));
    t.runTranslated(tr);
    const Rows r = t.run(QStringLiteral("SELECT Id, Title, Price FROM Items2 ORDER BY Id"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1][1].toString(), QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(r[1][2].toDouble(), 3.0);
    EXPECT_EQ(
        translateError(t.cat, QStringLiteral("INSERT INTO Items2 SELECT Id AS Nope FROM Items")),
        3127);
    EXPECT_EQ(translateError(t.cat, QStringLiteral("INSERT INTO Items2 (Id, Title) VALUES (1)")),
              3346);
    // Distinct rows, expressions and Now into typed columns
    t.run(QStringLiteral("INSERT INTO Items (Title, Due, Price) SELECT DISTINCT 'Invoice for ' & "
                         "Title, NOW, Price * 2 "
                         "FROM Items WHERE Id = 1"));
    // Ids 1 and 2 were given by hand, so the counter has to go on from there and give the new row
    // 3.
    const Rows n = t.run(QStringLiteral("SELECT Title, Due, Price FROM Items WHERE Id = 3"));
    EXPECT_EQ(n[0][0].toString(), QStringLiteral("Invoice for a"));
    EXPECT_DOUBLE_EQ(n[0][1].toDouble(), t.now);
    EXPECT_DOUBLE_EQ(n[0][2].toDouble(), 4.0);
}

TEST_F(DialectAction, UpdateOverAnInnerJoinSetsTheNamedTable) {
    t.raw(QStringLiteral("INSERT INTO Items (Id, Title, Kind, Done) VALUES (1, 'a', '40', 0), (2, "
                         "'b', 'x', 0), (3, 'c', '12.5', -1)"));
    t.raw(QStringLiteral("INSERT INTO Costs VALUES (1, 0), (2, 0), (3, 0), (4, 0)"));
    // Only item 1 passes the WHERE: the 'x' of item 2 is no number, item 3 is Done, and the cost
    // row for 4 joins no item.
    const Translation tr = translate(
        QStringLiteral(
            "UPDATE Items INNER JOIN Costs ON Items.Id = Costs.Item_Id SET Costs.Cost = Items.Kind "
            "WHERE Items.Kind Is Not Null AND Items.Kind <> \"\" AND isnumeric(Items.Kind) "
            "AND Items.Done = False"),
        t.cat);
    EXPECT_EQ(tr.targetTable, QStringLiteral("Costs"));
    EXPECT_EQ(t.runTranslated(tr)[0][0].toInt(), 1);
    EXPECT_EQ(
        t.run(QStringLiteral("SELECT Item_Id, Cost FROM Costs WHERE Cost <> 0"))[0][1].toDouble(),
        40.0);
    // and the left table, from the right one
    t.run(QStringLiteral(
        "UPDATE Items AS I INNER JOIN Costs C ON I.Id = C.Item_Id SET I.Price = C.Cost + 1"));
    EXPECT_EQ(t.run(QStringLiteral("SELECT Price FROM Items WHERE Id = 1"))[0][0].toDouble(), 41.0);
    EXPECT_EQ(translateError(
                  t.cat, QStringLiteral("UPDATE Items INNER JOIN Costs ON Items.Id = Costs.Item_Id "
                                        "SET Items.Title = 'x', Costs.Cost = 1")),
              3144);
}

TEST_F(DialectAction, DeleteForms) {
    // Each DELETE below takes one row: 'A' finds 'a' because text compares without case, the join
    // finds item 2 through its cost, and Like finds item 3.
    t.raw(QStringLiteral("INSERT INTO Items (Id, Title) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    t.raw(QStringLiteral("INSERT INTO Costs VALUES (2, 5)"));
    EXPECT_EQ(t.run(QStringLiteral("DELETE * FROM Items WHERE Title = 'A'"))[0][0].toInt(), 1);
    EXPECT_EQ(t.run(QStringLiteral(
                  "DELETE Items.* FROM Items INNER JOIN Costs ON Items.Id = Costs.Item_Id"))[0][0]
                  .toInt(),
              1);
    EXPECT_EQ(
        t.run(QStringLiteral(
            "DELETE FROM Items WHERE Id IN (SELECT Item_Id FROM Costs) OR Title Like 'c'"))[0][0]
            .toInt(),
        1);
    EXPECT_TRUE(items().empty());
}

TEST_F(DialectAction, ExternalDatabaseIsAttachedByBoundPathNeverPasted) {
    QTemporaryDir dir;
    // The name holds a quote, a closing bracket, a semicolon and a space, so a reader that stops
    // at the first delimiter would cut the path short.
    const QString path = dir.filePath(QStringLiteral("it's ] odd;x.mdb"));
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        sqlite3_exec(other,
                     "CREATE TABLE Costs (Item_Id INTEGER, Cost REAL); INSERT INTO Costs VALUES "
                     "(7, 1.5), (8, 2)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    // Item 8 is now in both files, so the merge brings over item 7 alone. The inner SELECT has no
    // IN clause and reads the local Costs, while the outer one reads the other file's.
    t.raw(QStringLiteral("INSERT INTO Costs VALUES (8, 9)"));
    const QString merge =
        QStringLiteral("INSERT INTO Costs  SELECT * FROM Costs IN \"\" [; DATABASE=%1;] WHERE "
                       "Item_Id NOT IN (SELECT Item_Id FROM Costs); ")
            .arg(path);
    const Translation tr = translate(merge, t.cat);
    ASSERT_EQ(tr.externals.size(), 1u);
    EXPECT_EQ(tr.externals[0].path, path);
    EXPECT_FALSE(tr.sql.contains(QLatin1String("odd")));
    // the executor attaches the file with the path bound as a value
    sqlite3_stmt* st = nullptr;
    // SQLite can't bind a schema name, so the alias goes into the text, while the path is the
    // bound value ?1.
    const QByteArray attach =
        QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(tr.externals[0].alias).toUtf8();
    ASSERT_EQ(sqlite3_prepare_v2(t.db, attach.constData(), -1, &st, nullptr), SQLITE_OK);
    const QByteArray p = path.toUtf8();
    sqlite3_bind_text(st, 1, p.constData(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    EXPECT_EQ(t.runTranslated(tr)[0][0].toInt(), 1);
    EXPECT_EQ(t.run(QStringLiteral("SELECT Cost FROM Costs WHERE Item_Id = 7"))[0][0].toDouble(),
              1.5);
    // and the copy the other way, with the other plain form of the clause
    const Translation copy =
        translate(QStringLiteral("INSERT INTO Costs IN '%1' SELECT * FROM Costs WHERE Item_Id = 8")
                      .arg(QString(path).replace(QLatin1Char('\''), QLatin1String("''"))),
                  t.cat);
    ASSERT_EQ(copy.externals.size(), 1u);
    EXPECT_EQ(copy.externals[0].path, path);
    EXPECT_EQ(t.runTranslated(copy)[0][0].toInt(), 1);
    // The other file began with items 7 and 8 and took the local item 8 as a further row, since
    // its Costs has no key: 2 + 1 = 3.
    EXPECT_EQ(t.run(QStringLiteral("SELECT count(*) FROM Costs IN '%1'")
                        .arg(QString(path).replace(QLatin1Char('\''), QLatin1String("''"))))[0][0]
                  .toInt(),
              3);
    // Lets go of the file before dir is destroyed at the end of the test and removes its
    // directory; the fixture's connection lives longer.
    sqlite3_exec(t.db, "DETACH DATABASE jetext1", nullptr, nullptr, nullptr);
}

} // namespace
