// Data definition and the rules every table keeps.
#include "engine_test_support.h"

using db::DataType;
using db::Value;
using enginetest::EngineTest;
using enginetest::errorOf;

namespace {

// These tests run SQL against a small database of families and pupils and check the resulting
// schema, stored rows and error numbers. The fixture builds both tables and one family before a
// test body starts, so a test can rely on family 1 existing and on Pupils being empty. Statements
// expected to fail are wrapped in errorOf, whose result is compared with an error number, while
// row counts and values are read back through scalar. The second argument of execute matters: with
// 128 or 160 a broken rule raises an error, while with 0 the offending row is skipped and the
// number of rows written is returned.
class EngineSchema : public EngineTest {
protected:
    // The base SetUp has to run first, because the statements that follow already use db.
    void SetUp() override {
        EngineTest::SetUp();
        // Families comes before Pupils because FKeyP refers to it. The unique constraint covers
        // the name and address together, so two families may share one of them.
        db->execute(QStringLiteral(
                        "CREATE TABLE Families (Family_id COUNTER CONSTRAINT Family_PK PRIMARY KEY, "
                        "Family_Name TEXT, Family_Address TEXT, "
                        "CONSTRAINT Family_Uniq UNIQUE (Family_Name, Family_Address))"),
                    160);
        // The columns deliberately span many data types, and the tests depend on their limits:
        // TEXT(1) for the gender, BYTE for the age, SHORT for the level. Adding or removing a
        // column also means changing the expected count of 10 fields and the expected table in the
        // read-back test.
        db->execute(QStringLiteral(
                        "CREATE TABLE Pupils (Pupil_id COUNTER CONSTRAINT Pupils_PK PRIMARY KEY, "
                        "Pupil_FirstName TEXT, Pupil_Gender TEXT(1), Pupil_Age BYTE, Pupil_Level SHORT, "
                        "Pupil_Family_Id LONG CONSTRAINT FKeyP REFERENCES Families (Family_id), "
                        "Pupil_Fee CURRENCY, Pupil_Height SINGLE, Pupil_Birthdate DATE, Pupil_Active BIT)"),
                    160);
        // The counter gives this row Family_id 1. Tests use that number directly, both as a valid
        // reference and as a key that is already taken.
        db->execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES ('Smith', '1 High St')"), 160);
    }
};

} // namespace

// Compares the stored definition with the CREATE TABLE text: field order, type, size and
// constraint names.
TEST_F(EngineSchema, TableDefsReadBackFieldsAndConstraintNames) {
    // The lookup uses lower case on purpose: the table must be found regardless of case, yet
    // report its name as it was declared.
    const db::TableInfo t = db->tableDef(QStringLiteral("pupils"));
    EXPECT_EQ(t.name, QStringLiteral("Pupils"));
    // This has to be an ASSERT, since the loop below indexes expected by the position in t.fields,
    // and an eleventh field would read past the end of the array.
    ASSERT_EQ(t.fields.size(), 10u);
    struct F {
        const char* name;
        DataType type;
        int size;
    };
    // Sizes are in characters for text and in bytes for the rest. TEXT without a length reads back
    // as 255, SHORT as Integer, and COUNTER as a Long that is told apart only by its counter flag.
    const F expected[] = {{"Pupil_id", DataType::Long, 4},       {"Pupil_FirstName", DataType::Text, 255},
                          {"Pupil_Gender", DataType::Text, 1},   {"Pupil_Age", DataType::Byte, 1},
                          {"Pupil_Level", DataType::Integer, 2}, {"Pupil_Family_Id", DataType::Long, 4},
                          {"Pupil_Fee", DataType::Currency, 8},  {"Pupil_Height", DataType::Single, 4},
                          {"Pupil_Birthdate", DataType::Date, 8}, {"Pupil_Active", DataType::Boolean, 1}};
    for (size_t i = 0; i < t.fields.size(); ++i) {
        EXPECT_EQ(t.fields[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(t.fields[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(t.fields[i].size, expected[i].size) << expected[i].name;
    }
    EXPECT_TRUE(t.fields[0].counter);
    QStringList names;
    for (const auto& x : t.indexes) {
        names << x.name;
    }
    // A foreign key is listed among the indexes under its constraint name, after the primary key,
    // so the positions used below follow the order of declaration.
    EXPECT_EQ(names, (QStringList{"Pupils_PK", "FKeyP"}));
    EXPECT_TRUE(t.indexes[0].primary);
    EXPECT_TRUE(t.indexes[1].foreign);
    EXPECT_EQ(t.indexes[1].foreignTable, QStringLiteral("Families"));
    // The layer's own tables are not the program's.
    for (const auto& table : db->tableDefs()) {
        EXPECT_FALSE(table.name.startsWith(QLatin1String("_")));
    }
    EXPECT_EQ(errorOf([&] { db->tableDef(QStringLiteral("Nothing")); }), db::err::ItemNotFound);
}

// Runs definition statements that must fail and checks the number each one reports. The cases
// share one schema, so a statement that wrongly succeeded could disturb the ones after it.
TEST_F(EngineSchema, DefinitionErrorsCarryTheEngineNumbers) {
    struct Case {
        const char* sql;
        int error;
    };
    // The pupil_gender case differs from the existing column only in case, so it also shows that
    // field names clash regardless of case. FKeyP is taken by a foreign key, which shows that
    // constraints and indexes share their names within a table. Dropping an unknown constraint and
    // dropping an unknown index report the same error.
    const Case cases[] = {
        {"CREATE TABLE Families (x LONG)", db::err::TableExists},
        {"ALTER TABLE Pupils ADD COLUMN pupil_gender TEXT", db::err::FieldExists},
        {"CREATE INDEX FKeyP ON Pupils (Pupil_Level)", db::err::IndexExists},
        {"ALTER TABLE Pupils DROP CONSTRAINT NoSuchName", db::err::ConstraintNotFound},
        {"DROP INDEX NoSuchIndex ON Pupils", db::err::ConstraintNotFound},
        {"DROP TABLE Families", 3303}, // still referred to by Pupils
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorOf([&] { db->execute(QString::fromLatin1(c.sql), 160); }), c.error);
    }
    // A failed statement changes nothing.
    EXPECT_EQ(db->tableDef(QStringLiteral("Pupils")).fields.size(), 10u);
}

// Covers single-row inserts that break a key, a reference, a length or a numeric range, then the
// text and error list that go with a duplicate key.
TEST_F(EngineSchema, RowsBreakingARuleAreRefused) {
    struct Case {
        const char* sql;
        int error;
    };
    // The first case repeats the fixture's family in another case, so uniqueness must ignore case.
    // A BYTE takes 0 to 255, so 256 and -1 fall just outside either end, and 40000 is above the
    // SHORT maximum of 32767. Text that is no number gives 3421 instead of an overflow.
    const Case cases[] = {
        {"INSERT INTO Families (Family_Name, Family_Address) VALUES ('SMITH', '1 high st')", db::err::DuplicateKey},
        {"INSERT INTO Families (Family_id, Family_Name) VALUES (1, 'Jones')", db::err::DuplicateKey},
        {"INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) VALUES ('Ann', 99)", db::err::RelatedRecordRequired},
        {"INSERT INTO Pupils (Pupil_Gender) VALUES ('MF')", db::err::FieldTooSmall},
        {"INSERT INTO Pupils (Pupil_Age) VALUES (256)", db::err::NumericOverflow},
        {"INSERT INTO Pupils (Pupil_Age) VALUES (-1)", db::err::NumericOverflow},
        {"INSERT INTO Pupils (Pupil_Level) VALUES (40000)", db::err::NumericOverflow},
        {"INSERT INTO Pupils (Pupil_Level) VALUES ('abc')", 3421},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorOf([&] { db->execute(QString::fromLatin1(c.sql), 160); }), c.error);
    }
    // None of the refused pupil inserts may leave a row behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Pupils")).toLong(), 0);
    // The engine's own description of a duplicate key.
    try {
        db->execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES ('Smith', '1 High St')"), 128);
        // Reached only if the duplicate was accepted, because execute should have thrown before
        // this.
        FAIL();
    } catch (const db::EngineError& e) {
        EXPECT_TRUE(e.description().startsWith(QLatin1String("The changes you requested to the table were not successful")));
        // back() needs at least one entry, so an empty list must end the test here. The list is
        // still readable after the exception has been caught.
        ASSERT_FALSE(db::lastErrors().empty());
        EXPECT_EQ(db::lastErrors().back().number, db::err::DuplicateKey);
    }
}

// Checks both sides of the foreign key: the family that is referred to and the pupil that refers
// to it.
TEST_F(EngineSchema, ReferencesHoldAndNeverCascade) {
    // Ann now refers to family 1, which is what makes the delete and the key change below fail.
    db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) VALUES ('Ann', 1)"), 160);
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("DELETE * FROM Families WHERE Family_id = 1"), 160); }),
              db::err::RelatedRecordsExist);
    // Moving family 1 to 5 would leave Ann pointing at nothing. It is refused, and the new key is
    // not passed on to her row.
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("UPDATE Families SET Family_id = 5"), 160); }),
              db::err::RelatedRecordsExist);
    // The same rule from the pupil's side: there is no family 7 to point to.
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("UPDATE Pupils SET Pupil_Family_Id = 7"), 160); }),
              db::err::RelatedRecordRequired);
    // Changing another column of a referred row is allowed; a Null reference too.
    db->execute(QStringLiteral("UPDATE Families SET Family_Name = 'Smythe'"), 160);
    db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName) VALUES ('Bob')"), 160);
    // Pupils must go first. With Ann's row gone nothing refers to family 1, and the same kind of
    // delete that failed above succeeds.
    db->execute(QStringLiteral("DELETE * FROM Pupils"), 160);
    db->execute(QStringLiteral("DELETE * FROM Families"), 160);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Families")).toLong(), 0);
}

// Two equal names are accepted while the address is Null, because a Null in one column of the
// unique key keeps the rows from counting as duplicates.
TEST_F(EngineSchema, UniqueIgnoresNullsAndCaseAndAccents) {
    db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Brown')"), 160);
    db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Brown')"), 160); // Null address
    db->execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES ('ZOË', 'x')"), 160);
    // Both columns differ from the stored row only in case, so this is a duplicate. The Ë and ë
    // pair shows that case folding must reach beyond the ASCII letters.
    EXPECT_EQ(errorOf([&] {
                  db->execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES ('zoë', 'X')"), 160);
              }),
              db::err::DuplicateKey);
    // Accents still tell values apart.
    db->execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES ('Zoe', 'x')"), 160);
}

// Runs the same two-row INSERT ... SELECT in both modes: with 128 the bad row makes the whole
// statement fail, with 0 only the bad row is left out.
TEST_F(EngineSchema, EachRuleRefusesTheStatementOrSkipsTheRowThatBreaksIt) {
    // TEXT(6) just fits names such as 'Spring' and 'Winter', while 'Midsummer' with its 9 letters
    // is too long.
    db->execute(QStringLiteral("CREATE TABLE Terms (Term_Id LONG CONSTRAINT Term_PK PRIMARY KEY, Term_Name TEXT(6))"), 160);
    db->execute(QStringLiteral("INSERT INTO Terms VALUES (1, 'Autumn')"), 160);
    // Src has no keys and wider columns, so it can hold a Null id, the age 300 or the family 42.
    // The rule is then broken only when the rows are copied into the target table.
    db->execute(QStringLiteral("CREATE TABLE Src (s_Id LONG, s_Name TEXT, s_Age LONG, s_Family LONG)"), 160);
    // Each source holds one good row and one that breaks the rule.
    struct Case {
        const char* rule;
        const char* rows; // two rows of Src: s_Id, s_Name, s_Age, s_Family
        const char* sql;
        int error;
    };
    // Rows added to Terms stay for later cases, so the good rows use fresh ids: 2, 3 and 4 after
    // the initial 1.
    const Case cases[] = {
        {"duplicate key", "(2, 'Spring', 0, 0), (1, 'Again', 0, 0)",
         "INSERT INTO Terms (Term_Id, Term_Name) SELECT s_Id, s_Name FROM Src", db::err::DuplicateKey},
        {"Null key", "(3, 'Summer', 0, 0), (Null, 'None', 0, 0)",
         "INSERT INTO Terms (Term_Id, Term_Name) SELECT s_Id, s_Name FROM Src", db::err::NullKey},
        {"too-long text", "(4, 'Winter', 0, 0), (5, 'Midsummer', 0, 0)",
         "INSERT INTO Terms (Term_Id, Term_Name) SELECT s_Id, s_Name FROM Src", db::err::FieldTooSmall},
        {"out-of-range number", "(0, 'Ann', 12, 1), (0, 'Bob', 300, 1)",
         "INSERT INTO Pupils (Pupil_FirstName, Pupil_Age, Pupil_Family_Id) SELECT s_Name, s_Age, s_Family FROM Src",
         db::err::NumericOverflow},
        {"missing related row", "(0, 'Cy', 1, 1), (0, 'Di', 1, 42)",
         "INSERT INTO Pupils (Pupil_FirstName, Pupil_Age, Pupil_Family_Id) SELECT s_Name, s_Age, s_Family FROM Src",
         db::err::RelatedRecordRequired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        db->execute(QStringLiteral("DELETE * FROM Src"), 128);
        const QString rows = QString::fromLatin1(c.rows);
        // Dropping the outermost parentheses and splitting on "), (" turns "(2, 'Spring', 0, 0),
        // (1, 'Again', 0, 0)" into two bare value lists, which the INSERT below wraps in
        // parentheses again. A value containing "), (" would be split wrongly.
        for (const QString& row : rows.mid(1, rows.size() - 2).split(QStringLiteral("), ("))) {
            db->execute(QStringLiteral("INSERT INTO Src VALUES (%1)").arg(row), 128);
        }
        const QString sql = QString::fromLatin1(c.sql);
        // Sections count from 0, so section 2 is the third word: "INSERT INTO Terms (..." gives
        // Terms. The case statements must therefore keep a single space between these words.
        const QString target = sql.section(u' ', 2, 2);
        const auto total = [&] { return scalar(QStringLiteral("SELECT count(*) FROM ") + target).toLong(); };
        const long long before = total();
        // The failing run has to come first. After the skipping run the good row is stored, and in
        // the Terms cases it would then be a duplicate itself.
        EXPECT_EQ(errorOf([&] { db->execute(sql, 128); }), c.error);
        EXPECT_EQ(total(), before); // the good row is undone with the bad one
        EXPECT_EQ(db->execute(sql, 0), 1);
        EXPECT_EQ(total(), before + 1);
    }
    // A change or delete of a row others refer to is skipped the same way.
    db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Jones')"), 128);
    // Ann and Cy from the cases above belong to Smith, so Smith cannot be deleted, and Jones must
    // survive along with him.
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("DELETE * FROM Families"), 128); }), db::err::RelatedRecordsExist);
    // Only Jones can move, from 2 to 12, since pupils still refer to Smith's key 1. The result of
    // 1 also proves that the failed delete left Jones in place.
    EXPECT_EQ(db->execute(QStringLiteral("UPDATE Families SET Family_id = Family_id + 10"), 0), 1);
    EXPECT_EQ(db->execute(QStringLiteral("DELETE * FROM Families"), 0), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Family_Name FROM Families")).toString(), QStringLiteral("Smith"));
}

// Writes a pupil through SQL, a stored query and recordsets, and expects a missing or Null BIT to
// be stored as false.
TEST_F(EngineSchema, BitIsNeverNullWhicheverWayARowIsWritten) {
    db::QueryDef q = db->createQueryDef(
        QStringLiteral("Qry_Insert_Active"),
        QStringLiteral("PARAMETERS p_Name Text, p_Active Bit; INSERT INTO Pupils (Pupil_FirstName, Pupil_Active) VALUES (p_name, p_active)"));
    q.setParameter(QStringLiteral("p_name"), Value("param"));
    // An empty Value passes Null as the parameter, so the query writes Null to the BIT column
    // without the SQL text saying so.
    q.setParameter(QStringLiteral("p_active"), Value());
    struct Case {
        const char* pupil;
        std::function<void()> write;
        bool expected;
    };
    // The first text of a case must match the name its write stores, because the loop below finds
    // the row by that name. The value 5 shows that a nonzero number becomes true.
    const Case cases[] = {
        {"named", [&] { db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Active) VALUES ('named', Null)"), 128); }, false},
        {"unnamed", [&] { db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName) VALUES ('unnamed')"), 128); }, false},
        {"five", [&] { db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Active) VALUES ('five', 5)"), 128); }, true},
        {"param", [&] { q.execute(128); }, false},
        {"added", [&] {
             auto rs = db->openRecordset(QStringLiteral("Pupils"));
             rs->addNew();
             rs->setField(QStringLiteral("Pupil_FirstName"), Value("added"));
             rs->update();
             // Adding a row does not make it the current one, so the recordset must move to it
             // before the field is read back.
             rs->setBookmark(rs->lastModified());
             EXPECT_EQ(rs->field(QStringLiteral("Pupil_Active")), Value(false));
         }, false},
        {"edited", [&] {
             // The row starts as True, so reading false afterwards proves that the edit stored
             // something and did not just keep a default.
             db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Active) VALUES ('edited', True)"), 128);
             auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Pupils WHERE Pupil_FirstName = 'edited'"));
             rs->edit();
             rs->setField(QStringLiteral("Pupil_Active"), Value());
             rs->update();
             EXPECT_EQ(rs->field(QStringLiteral("Pupil_Active")), Value(false));
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pupil);
        c.write();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Pupil_Active FROM Pupils WHERE Pupil_FirstName = '%1'")
                             .arg(QLatin1String(c.pupil)))
                      .toBool(),
                  c.expected);
    }
    db->execute(QStringLiteral("UPDATE Pupils SET Pupil_Active = Null"), 128);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Active IS NULL")).toLong(), 0);
    // The six cases wrote one row apiece. The row 'five' was true until this update, so a count of
    // 6 shows that Null was turned into false there too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Active = False")).toLong(), 6);
}

// Checks how particular values are stored and read back: counters, BIT, currency and dates.
TEST_F(EngineSchema, CountersBitsAndMoneyAreKeptAsTheEngineDid) {
    db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Jones')"), 160);
    // The fixture's family took 1, so the next counter value is 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT max(Family_id) FROM Families")).toLong(), 2);
    db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Active) VALUES ('Ann', Null)"), 160);
    db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName) VALUES ('Bob')"), 160);
    db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Active, Pupil_Fee) VALUES ('Cy', True, 12.345678)"), 160);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Active IS NULL")).toLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Active = False")).toLong(), 2);
    // True reads as -1 when taken as a number, so code comparing it with 1 would fail. The lookup
    // by 'cy' also finds 'Cy', as text comparison ignores case.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Pupil_Active FROM Pupils WHERE Pupil_FirstName = 'cy'")).toLong(), -1);
    // Currency is held in units of one ten-thousandth: 12.345678 becomes 123456.78 units and is
    // rounded to 123457, where cutting off would give 123456.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Pupil_Fee FROM Pupils WHERE Pupil_FirstName = 'cy'")).toCurrency().units, 123457);
    // A BIT column added later gives the existing rows false.
    db->execute(QStringLiteral("ALTER TABLE Families ADD COLUMN Family_Flag BIT"), 160);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Flag = False")).toLong(), 2);
    // Dates written as text are read month first.
    db->execute(QStringLiteral("UPDATE Pupils SET Pupil_Birthdate = \"02/03/2016\""), 160);
    // 02/03/2016 must come back as 3 February, not 2 March.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Pupil_Birthdate FROM Pupils WHERE Pupil_FirstName = 'Bob'")).toQDate(),
              QDate(2016, 2, 3));
}

// Takes one table through its life, adding and dropping keys, indexes and columns while it holds
// rows.
TEST_F(EngineSchema, ConstraintsAddedLaterKeepRowsAndCanBeDroppedByName) {
    db->execute(QStringLiteral("CREATE TABLE Terms (Term_Id LONG, Term_Name TEXT)"), 160);
    db->execute(QStringLiteral("INSERT INTO Terms VALUES (1, 'Autumn')"), 160);
    db->execute(QStringLiteral("INSERT INTO Terms VALUES (2, 'Spring')"), 160);
    db->execute(QStringLiteral("ALTER TABLE Terms ADD CONSTRAINT Term_PK PRIMARY KEY (Term_Id)"), 160);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Terms")).toLong(), 2);
    // The key is enforced at once against rows that were there before it: id 2 already belongs to
    // 'Spring'.
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("INSERT INTO Terms VALUES (2, 'x')"), 160); }), db::err::DuplicateKey);
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("INSERT INTO Terms (Term_Name) VALUES ('x')"), 160); }), db::err::NullKey);
    // A constraint that existing rows break is refused and leaves the table as it was.
    db->execute(QStringLiteral("INSERT INTO Terms VALUES (3, 'Autumn')"), 160);
    // Rows 1 and 3 are both named 'Autumn', so the unique constraint cannot be built.
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("ALTER TABLE Terms ADD CONSTRAINT Term_U UNIQUE (Term_Name)"), 160); }),
              db::err::DuplicateKey);
    // The one index left is Term_PK, so nothing of the refused Term_U remains.
    EXPECT_EQ(db->tableDef(QStringLiteral("Terms")).indexes.size(), 1u);
    // With the key gone, the next insert may use id 2 a second time.
    db->execute(QStringLiteral("ALTER TABLE Terms DROP CONSTRAINT Term_PK"), 160);
    db->execute(QStringLiteral("INSERT INTO Terms VALUES (2, 'again')"), 160);
    // Indexes WITH DISALLOW NULL refuse Null; dropping by name works.
    db->execute(QStringLiteral("CREATE INDEX Terms_Name ON Terms (Term_Name) WITH DISALLOW NULL"), 160);
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("INSERT INTO Terms (Term_Id) VALUES (9)"), 160); }), db::err::NullKey);
    db->execute(QStringLiteral("DROP INDEX Terms_Name ON Terms"), 160);
    // The same insert was refused two steps earlier, so its success shows that the rule went away
    // with the index.
    db->execute(QStringLiteral("INSERT INTO Terms (Term_Id) VALUES (9)"), 160);
    // Columns come and go.
    db->execute(QStringLiteral("ALTER TABLE Terms ADD COLUMN Term_Start DATETIME"), 160);
    db->execute(QStringLiteral("ALTER TABLE Terms DROP COLUMN Term_Start"), 160);
    EXPECT_EQ(db->tableDef(QStringLiteral("Terms")).fields.size(), 2u);
    db->execute(QStringLiteral("DROP TABLE Terms"), 160);
    EXPECT_EQ(errorOf([&] { db->tableDef(QStringLiteral("Terms")); }), db::err::ItemNotFound);
}

// Closes the loop on persistence: after reopening, the index names are still known and the foreign
// key is still enforced, here against the absent family 42.
TEST_F(EngineSchema, SchemaSurvivesReopening) {
    reopen();
    const auto t = db->tableDef(QStringLiteral("Families"));
    EXPECT_EQ(t.indexes.size(), 2u);
    EXPECT_EQ(t.indexes[1].name, QStringLiteral("Family_Uniq"));
    EXPECT_EQ(errorOf([&] {
                  db->execute(QStringLiteral("INSERT INTO Pupils (Pupil_Family_Id) VALUES (42)"), 160);
              }),
              db::err::RelatedRecordRequired);
}
