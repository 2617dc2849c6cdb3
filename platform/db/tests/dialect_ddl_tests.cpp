// Data-definition statements are parsed into the structure the executor
// applies; the school's schema and its upgrade statements all parse.
#include "dialect_schema_fixture.h"
#include "dialect_test_support.h"

using namespace dialect_test;

namespace {

// Checks how data-definition text is turned into a Ddl structure, without applying that structure.
// The helper ddlOf translates one statement against a stub catalog and expects a Ddl and no SQL;
// if there is none it records a failure and returns an empty Ddl, so a test goes on and must check
// a list's size before indexing it. The tests go from single column types through whole CREATE,
// ALTER and DROP statements to error numbers. The last one uses a real connection, because its
// list mixes in updates and inserts whose SQL has to prepare.
Ddl ddlOf(const QString& sql) {
    StubCatalog cat;
    const Translation tr = translate(sql, cat);
    EXPECT_TRUE(tr.sql.isEmpty());
    EXPECT_TRUE(tr.ddl.has_value()) << sql.toStdString();
    return tr.ddl.value_or(Ddl{});
}

TEST(DialectDdl, ColumnTypeWords) {
    struct Case {
        const char* word;
        DataType type;
        int size;
        bool counter;
    };
    // Some words don't mean what they would elsewhere: INTEGER is a Long and SHORT the Integer,
    // REAL is a Single and FLOAT a Double. Size counts for text alone: a bare TEXT gets 255,
    // TEXT(10) gets 10, and MEMO is told apart from TEXT by its size of 0.
    const Case cases[] = {
        {"COUNTER", DataType::Long, 0, true},      {"AUTOINCREMENT", DataType::Long, 0, true},
        {"BYTE", DataType::Byte, 0, false},        {"SHORT", DataType::Integer, 0, false},
        {"SMALLINT", DataType::Integer, 0, false}, {"INTEGER", DataType::Long, 0, false},
        {"LONG", DataType::Long, 0, false},        {"SINGLE", DataType::Single, 0, false},
        {"REAL", DataType::Single, 0, false},      {"DOUBLE", DataType::Double, 0, false},
        {"FLOAT", DataType::Double, 0, false},     {"CURRENCY", DataType::Currency, 0, false},
        {"MONEY", DataType::Currency, 0, false},   {"BIT", DataType::Boolean, 0, false},
        {"YESNO", DataType::Boolean, 0, false},    {"LOGICAL", DataType::Boolean, 0, false},
        {"DATE", DataType::Date, 0, false},        {"DATETIME", DataType::Date, 0, false},
        {"TIME", DataType::Date, 0, false},        {"TEXT", DataType::Text, 255, false},
        {"TEXT(10)", DataType::Text, 10, false},   {"text (1)", DataType::Text, 1, false},
        {"VARCHAR(9)", DataType::Text, 9, false},  {"CHAR(3)", DataType::Text, 3, false},
        {"MEMO", DataType::Text, 0, false},        {"LONGTEXT", DataType::Text, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // NOT NULL follows each type word, so this also shows that the parser stops after the type
        // and its optional size.
        const Ddl d =
            ddlOf(QStringLiteral("CREATE TABLE T (C %1 NOT NULL)").arg(QLatin1String(c.word)));
        ASSERT_EQ(d.columns.size(), 1u);
        EXPECT_EQ(d.columns[0].type, c.type);
        EXPECT_EQ(d.columns[0].size, c.size);
        EXPECT_EQ(d.columns[0].counter, c.counter);
        EXPECT_TRUE(d.columns[0].notNull);
    }
}

TEST(DialectDdl, CreateTableWithInlineAndTableConstraints) {
    const Ddl d = ddlOf(QStringLiteral(
        "CREATE TABLE [Tmp Costs] (A LONG CONSTRAINT AKey REFERENCES Courses (Course_id), B LONG, "
        "C TEXT CONSTRAINT C_U UNIQUE, D COUNTER PRIMARY KEY, "
        "CONSTRAINT BKey FOREIGN KEY (B) REFERENCES Term_Dates (Term_Id), "
        "CONSTRAINT Both_PK PRIMARY KEY (A, B), CONSTRAINT Pair UNIQUE (B, C));"));
    EXPECT_EQ(d.action, Ddl::CreateTable);
    EXPECT_EQ(d.table, QStringLiteral("Tmp Costs"));
    ASSERT_EQ(d.columns.size(), 4u);
    // Constraints are listed in the order they are met, inline ones among them: AKey, C_U, the
    // unnamed key of D, then BKey, Both_PK and Pair. The statement holds two primary keys and
    // still parses, so the parser records what is written and leaves such a conflict alone.
    ASSERT_EQ(d.constraints.size(), 6u);
    EXPECT_EQ(d.constraints[0].kind, ConstraintDef::ForeignKey);
    EXPECT_EQ(d.constraints[0].name, QStringLiteral("AKey"));
    // An inline constraint names no field of its own and takes the column it stands on.
    EXPECT_EQ(d.constraints[0].fields, QStringList{QStringLiteral("A")});
    EXPECT_EQ(d.constraints[0].refTable, QStringLiteral("Courses"));
    EXPECT_EQ(d.constraints[0].refFields, QStringList{QStringLiteral("Course_id")});
    EXPECT_EQ(d.constraints[1].kind, ConstraintDef::Unique);
    EXPECT_EQ(d.constraints[2].kind, ConstraintDef::PrimaryKey);
    // The key on D has no CONSTRAINT word, so its name stays empty instead of being made up.
    EXPECT_TRUE(d.constraints[2].name.isEmpty());
    EXPECT_EQ(d.constraints[3].fields, QStringList{QStringLiteral("B")});
    EXPECT_EQ(d.constraints[4].fields, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(d.constraints[5].name, QStringLiteral("Pair"));
}

TEST(DialectDdl, IndexAlterAndDropForms) {
    Ddl d = ddlOf(QStringLiteral("CREATE UNIQUE INDEX Results_PE ON Exam_Results (Results_Pupil_id "
                                 "ASC, Results_Exam_id DESC) WITH DISALLOW NULL"));
    EXPECT_EQ(d.action, Ddl::CreateIndex);
    EXPECT_TRUE(d.index.unique);
    EXPECT_TRUE(d.index.disallowNull);
    EXPECT_EQ(d.index.table, QStringLiteral("Exam_Results"));
    // ASC and DESC belong to the field before them and must not be counted as fields.
    EXPECT_EQ(d.index.fields.size(), 2);
    EXPECT_TRUE(ddlOf(QStringLiteral("CREATE INDEX i ON t (a) WITH IGNORE NULL")).index.ignoreNull);
    EXPECT_TRUE(ddlOf(QStringLiteral("CREATE INDEX i ON t (a) WITH PRIMARY")).index.primary);

    d = ddlOf(QStringLiteral("ALTER TABLE Standard_Values ADD COLUMN Discount_1 TEXT"));
    EXPECT_EQ(d.action, Ddl::AddColumn);
    EXPECT_EQ(d.columns[0].name, QStringLiteral("Discount_1"));
    // The word COLUMN may be left out. The inline reference then travels in constraints beside the
    // new column, so whoever applies AddColumn has to look at both lists.
    d = ddlOf(QStringLiteral("ALTER TABLE Exams ADD Exam_Teacher LONG CONSTRAINT FKeyExamT "
                             "REFERENCES Teachers (Teacher_id)"));
    EXPECT_EQ(d.action, Ddl::AddColumn);
    ASSERT_EQ(d.constraints.size(), 1u);
    EXPECT_EQ(d.constraints[0].name, QStringLiteral("FKeyExamT"));
    // After a bare ADD the word CONSTRAINT has to be seen as a keyword; read as a column name, it
    // would make this an AddColumn.
    d = ddlOf(QStringLiteral("ALTER TABLE Exam_Results ADD CONSTRAINT Results_Uniq UNIQUE "
                             "(Results_Pupil_id, Results_Exam_id, Results_Date)"));
    EXPECT_EQ(d.action, Ddl::AddConstraint);
    EXPECT_EQ(d.constraints[0].fields.size(), 3);
    d = ddlOf(QStringLiteral("ALTER TABLE Exam_Results DROP CONSTRAINT Results_Uniq"));
    EXPECT_EQ(d.action, Ddl::DropConstraint);
    // In the DROP forms name holds the thing dropped, be it a constraint, a column or an index;
    // DROP TABLE puts its name in table instead.
    EXPECT_EQ(d.name, QStringLiteral("Results_Uniq"));
    d = ddlOf(QStringLiteral("ALTER TABLE Pupils DROP COLUMN Pupil_Notes"));
    EXPECT_EQ(d.action, Ddl::DropColumn);
    EXPECT_EQ(d.name, QStringLiteral("Pupil_Notes"));
    d = ddlOf(QStringLiteral("DROP TABLE Tmp_Terms;"));
    EXPECT_EQ(d.action, Ddl::DropTable);
    EXPECT_EQ(d.table, QStringLiteral("Tmp_Terms"));
    d = ddlOf(QStringLiteral("DROP INDEX Courses_Day ON Courses"));
    EXPECT_EQ(d.action, Ddl::DropIndex);
    EXPECT_EQ(d.name, QStringLiteral("Courses_Day"));
    EXPECT_EQ(d.table, QStringLiteral("Courses"));
}

TEST(DialectDdl, ErrorsCarryTheEngineNumbers) {
    StubCatalog cat;
    struct Case {
        const char* sql;
        int number;
    };
    // Each kind of statement has its own number for text it can't read: 3290 for CREATE TABLE,
    // 3291 for CREATE INDEX, 3293 for ALTER TABLE and 3295 for DROP. A text size of 0 is refused
    // with 3292, just like an unknown type word, and a CHECK constraint with 3289.
    const Case cases[] = {
        {"CREATE TABLE T (A WIBBLE)", 3292},
        {"CREATE TABLE T (A TEXT(0))", 3292},
        {"CREATE TABLE T (A LONG, CONSTRAINT K CHECK (A > 1))", 3289},
        {"CREATE TABLE T A LONG", 3290},
        {"CREATE INDEX I ON T", 3291},
        {"ALTER TABLE T ALTER COLUMN A LONG", 3293},
        {"DROP VIEW V", 3295},
        {"CREATE VIEW V AS SELECT 1", 3129},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translateError(cat, QString::fromUtf8(c.sql)), c.number) << c.sql;
    }
}

TEST(DialectDdl, TheSchoolSchemaAndItsUpgradeStatementsParse) {
    TestDb t;
    int constraints = 0;
    for (const QString& s : schemaStatements()) {
        SCOPED_TRACE(s.toStdString());
        if (s.startsWith(QLatin1String("CREATE TABLE"))) {
            t.create(s);
            constraints += int(ddlOf(s).constraints.size());
        } else {
            // A schema statement that doesn't begin with CREATE TABLE has to be an index; anything
            // else fails here.
            EXPECT_EQ(ddlOf(s).action, Ddl::CreateIndex);
        }
    }
    EXPECT_EQ(t.cat.tables.size(), 23u);
    // The sum over all the tables of inline and table constraints together, so a constraint the
    // parser drops silently shows up here.
    EXPECT_EQ(constraints, 54);
    // The ALTER statements in this list are translated but not run. The updates and inserts after
    // them therefore need columns such as VAT_Type and s_Style_Type to be in the schema already.
    const QStringList upgrade = {
        QStringLiteral("ALTER TABLE Pupils ADD COLUMN Pupil_Marker TEXT(10)"),
        QStringLiteral("ALTER TABLE Courses ADD COLUMN Course_Suppressed BIT"),
        QStringLiteral("ALTER TABLE Pupils ADD COLUMN Pupil_StartDate DATE"),
        QStringLiteral("ALTER TABLE Standard_Values ADD COLUMN VAT_Type BYTE"),
        QStringLiteral("ALTER TABLE Standard_Values ADD COLUMN VAT_Percent1 SINGLE"),
        QStringLiteral("ALTER TABLE Exam_Results ADD COLUMN Results_Order SHORT"),
        QStringLiteral("ALTER TABLE Courses ADD COLUMN Course_Teacher_id LONG CONSTRAINT "
                       "FKeyCourseT REFERENCES Teachers (Teacher_id)"),
        QStringLiteral(
            "CREATE INDEX Activity_Dates ON Exam_Results (Results_Date) WITH DISALLOW NULL"),
        QStringLiteral("ALTER TABLE Exam_Results DROP CONSTRAINT Results_Uniq"),
        QStringLiteral("ALTER TABLE Exam_Results ADD CONSTRAINT Results_Uniq UNIQUE "
                       "(Results_Pupil_id, Results_Exam_id, Results_Date)"),
        QStringLiteral("UPDATE Sys_tab SET s_DB_Type = 8, s_Creation_Date = \"03/15/2026\", "
                       "s_Backup_Date = \"12/30/1899\", s_Backup_filename = \" \""),
        QStringLiteral("INSERT INTO Activity_Titles (ActT_Date) SELECT DISTINCT Results_Date FROM "
                       "Exam_Results"),
        QStringLiteral("UPDATE Activity_Titles SET ActT_Title = \"Activity\""),
        QStringLiteral("INSERT INTO Teachers (Teacher_NickName) SELECT DISTINCT Course_Teacher "
                       "FROM Courses WHERE Course_Teacher IS NOT NULL"),
        QStringLiteral("UPDATE Sys_tab SET s_Style_Type = 1"),
        QStringLiteral("UPDATE Standard_Values SET VAT_Type = 1"),
        QStringLiteral("INSERT INTO Standard_Values (stndrd_id, School_Name) VALUES (1, ' ')"),
    };
    for (const QString& s : upgrade) {
        SCOPED_TRACE(s.toStdString());
        const Translation tr = translate(s, t.cat);
        // For a data-definition statement it is enough that translate doesn't throw; it has no SQL
        // to prepare. The others are compiled by SQLite, which finds a wrong table or column name
        // without changing a row.
        if (!tr.ddl) {
            EXPECT_TRUE(t.prepares(tr)) << tr.sql.toStdString();
        }
    }
}

} // namespace
