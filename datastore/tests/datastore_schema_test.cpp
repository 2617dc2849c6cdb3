// A new database: its tables, columns, constraints and indexes as read back
// from the file, its system row and initial values, and a creation that
// fails leaving nothing behind.
#include "datastore/tests/datastore_test_support.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Query_Catalogue_Override.h"
#include "datastore/testing/Schema_Step_Failure.h"

#include "platform/db/transaction.h"
#include "services/Globals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

using namespace datastore_test;

namespace {

// The schema of version 14 as the file must hold it. Columns: name and type
// word, in column order. Indexes: name, kind and fields; a foreign key names
// the referenced table and column.
struct ExpectedTable {
    // Tables are looked up without regard to case, but the spelling is then compared exactly.
    const char* name;
    // Entries are split at a comma followed by a space, so that separator must be kept where a
    // string continues on the next line.
    const char* columns;
    // The order is free, as both sides are sorted before comparison. The text must match what
    // describe() gives for an index letter by letter: fields are joined by a comma without a
    // space.
    std::vector<const char*> indexes;
};

// The order of the tables does not matter, but that of the columns does. TEXT without a number
// means a size of 255, and DATETIME and TIME may be written as in the creating statements because
// they are reduced to DATE before comparison. DISALLOW or IGNORE after the fields belongs to plain
// indexes only. A change to the created schema has to be repeated here by hand, since nothing in
// this table is derived from the program.
const ExpectedTable Schema14[] = {
    {"Sys_tab",
     "s_DB_Type BYTE, s_Creation_Date DATE, s_Backup_Date DATE, s_Backup_filename TEXT, "
     "s_Style_Type BYTE, s_Filename_zrepfmt TEXT, s_Filename_InvTerm TEXT, "
     "s_Filename_InvAct TEXT, s_Filename_CrsCost TEXT",
     {}},
    {"Families",
     "Family_id COUNTER, Family_Name TEXT, Family_Address TEXT, Family_Address2 TEXT, "
     "Family_Address3 TEXT, Family_Address4 TEXT, Family_PostCode TEXT, Family_Phone_1 TEXT, "
     "Family_Phone_2 TEXT, Family_Notes TEXT, Family_Marker TEXT, Family_Correspondence TEXT",
     {"Family_PK PRIMARY Family_id", "Family_Uniq UNIQUE Family_Name,Family_Address"}},
    {"Pupils",
     "Pupil_id COUNTER, Pupil_FirstName TEXT, Pupil_SurName TEXT, Pupil_Birthdate DATE, "
     "Pupil_Startdate DATE, Pupil_Gender TEXT(1), Pupil_Family_Id LONG, Pupil_Marker TEXT(10), "
     "Pupil_Ref_Num TEXT, Pupil_Ref_Num2 TEXT, Pupil_Ref_Num3 TEXT, Pupil_Ref_Num4 TEXT, "
     "Pupil_Medical TEXT, Pupil_E_Mail TEXT, Pupil_Special_Needs TEXT, Pupil_Notes TEXT, "
     "Pupil_Regn_Fee TEXT, Pupil_Ethnicity TEXT",
     {"Pupils_PK PRIMARY Pupil_id", "Pupil_Uniq UNIQUE Pupil_Family_Id,Pupil_FirstName",
      "FKeyP FOREIGN Pupil_Family_Id -> Families(Family_id)"}},
    {"Pupil_Sizes",
     "Pupil_Id LONG, Pupil_Measure_Date DATE, Pupil_Height SINGLE, Pupil_Bust SINGLE, "
     "Pupil_Waist SINGLE, Pupil_Hip SINGLE, Pupil_Girth SINGLE, Pupil_Wrist SINGLE, "
     "Pupil_Head SINGLE, Pupil_Neck SINGLE, Pupil_Ankle SINGLE, Pupil_Shoulder_Wrist SINGLE, "
     "Pupil_Shoulder_Waist SINGLE, Pupil_Shoulder_Knee SINGLE, Pupil_Shoulder_Ankle SINGLE, "
     "Pupil_Waist_Knee SINGLE, Pupil_Shoe TEXT, Pupil_SoftShoe TEXT, Pupil_HardShoe TEXT, "
     "Pupil_Leotard TEXT, Pupil_Dress1 TEXT, Pupil_Dress2 TEXT, Pupil_Dress3 TEXT, "
     "Pupil_Dress4 TEXT, Pupil_Dress5 TEXT, Pupil_Dress6 TEXT, Pupil_Dress_Notes TEXT",
     {"Pupil_Sizes_PK PRIMARY Pupil_Id", "FKeyPS FOREIGN Pupil_Id -> Pupils(Pupil_id)"}},
    {"Teachers",
     "Teacher_id COUNTER, Teacher_Name TEXT, Teacher_SurName TEXT, Teacher_NickName TEXT, "
     "Teacher_Address TEXT, Teacher_Phone1 TEXT, Teacher_Phone2 TEXT, Teacher_Ref1 TEXT, "
     "Teacher_Ref2 TEXT, Teacher_Exam_No SHORT, Teacher_Description TEXT, Teacher_Notes TEXT",
     {"Teacher_PK PRIMARY Teacher_id", "Teacher_Nickname UNIQUE Teacher_NickName",
      "Teacher_Uniq UNIQUE Teacher_Name,Teacher_SurName"}},
    {"Exams",
     "Exam_id COUNTER, Exam_Type BYTE, Exam_Title TEXT, Exam_Dance TEXT, Exam_Level SHORT, "
     "Exam_Duration SHORT, Exam_Price SINGLE, Exam_Expenses SINGLE, Exam_Notes TEXT, "
     "Exam_Notes_M TEXT, Exam_Grade TEXT, Exam_Faculty TEXT, Exam_Branch TEXT, "
     "Exam_Category TEXT, Exam_Teacher LONG, Exam_Marker TEXT, Exam_Description TEXT",
     {"Exams_PK PRIMARY Exam_id", "Exams_Title UNIQUE Exam_Title",
      "Exams_Uniq UNIQUE Exam_Type,Exam_Dance,Exam_Level",
      "FKeyExamT FOREIGN Exam_Teacher -> Teachers(Teacher_id)"}},
    {"Courses",
     "Course_id COUNTER, Course_Title TEXT, Description TEXT, Lesson_Duration SHORT, "
     "Day_of_Week SHORT, Course_Time TIME, Course_Start_txt TEXT(9), Course_End_txt TEXT(9), "
     "Course_LessonPrice SINGLE, Course_Notes TEXT, Course_Teacher TEXT, Course_Type TEXT, "
     "Course_Suppressed BIT, Course_Cancelled BIT, Course_Location TEXT, "
     "Course_Teacher_id LONG",
     {"Courses_PK PRIMARY Course_id", "Courses_Tile UNIQUE Course_Title",
      "Courses_Day INDEX Day_of_Week DISALLOW",
      "FKeyCourseT FOREIGN Course_Teacher_id -> Teachers(Teacher_id)"}},
    {"Register_Courses",
     "Register_id COUNTER, Pupil_id LONG, Course_id LONG",
     {"Register_PK PRIMARY Register_id", "Register_Uniq UNIQUE Pupil_id,Course_id",
      "FKeyRCP FOREIGN Pupil_id -> Pupils(Pupil_id)",
      "FKeyRCC FOREIGN Course_id -> Courses(Course_id)",
      "Register_By_Course INDEX Course_id,Register_id,Pupil_id"}},
    {"Exam_Results",
     "Results_id COUNTER, Results_Pupil_id LONG, Results_Exam_id LONG, Results_Teacher_id LONG, "
     "Results_Date DATETIME, Results_Time_txt TEXT, Results_Order SHORT, Results_Mark SHORT, "
     "Results_Grade TEXT",
     {"Results_PK PRIMARY Results_id",
      "Results_Uniq UNIQUE Results_Pupil_id,Results_Exam_id,Results_Date",
      "Activity_Dates INDEX Results_Date DISALLOW",
      "Results_PE INDEX Results_Pupil_id,Results_Exam_id DISALLOW",
      "FKeyERP FOREIGN Results_Pupil_id -> Pupils(Pupil_id)",
      "FKeyERE FOREIGN Results_Exam_id -> Exams(Exam_id)",
      "FKeyERT FOREIGN Results_Teacher_id -> Teachers(Teacher_id)"}},
    {"Activity_Titles", "ActT_Date DATETIME, ActT_Title TEXT", {"ActT_PK PRIMARY ActT_Date"}},
    {"Term_Dates",
     "Term_Id COUNTER, Term_Name TEXT, Term_Start DATETIME, Term_End DATETIME",
     {"Term_PK PRIMARY Term_Id", "Term_UniqName UNIQUE Term_Name",
      "Term_UniqStart UNIQUE Term_Start"}},
    {"Number_Lessons",
     "Term_Id LONG, Day_Number SHORT, Num_Lessons SHORT, First_Date DATETIME, "
     "Last_Date DATETIME, Hols_Str TEXT",
     {"NumLess_UK UNIQUE Term_Id,Day_Number", "FKeyNL1 FOREIGN Term_Id -> Term_Dates(Term_Id)"}},
    {"Holidays", "Day_Off DATETIME", {"Holidays_PK PRIMARY Day_Off"}},
    {"Standard_Values",
     "stndrd_id LONG, School_Name TEXT, School_Principle TEXT, School_Address TEXT, "
     "School_Telephone TEXT, Cheque_Payments TEXT, Course_Payment_Details TEXT, Discounts TEXT, "
     "Notice_Period TEXT, Deflt_Course_Hourly_Rate SINGLE, Exam_Payment_Details TEXT, "
     "Exam_Arrival TEXT, Exam_Notices TEXT, Deflt_Exam_Hourly_Rate SINGLE, "
     "Show_Payment_Details TEXT, Show_Arrival TEXT, Show_Notices TEXT, "
     "Show_Cost_per_Pupil SINGLE, Outing_Payment_Details TEXT, Outing_Arrival TEXT, "
     "Outing_Notices TEXT, Competition_Payment_Details TEXT, Competition_Arrival TEXT, "
     "Competition_Notices TEXT, Spare_Payment_Details TEXT, Spare_Arrival TEXT, "
     "Spare_Notices TEXT, Discount_1 TEXT, txt_Discount_1 TEXT, Discount_2 TEXT, "
     "txt_Discount_2 TEXT, Discount_3 TEXT, txt_Discount_3 TEXT, Discount_4 TEXT, "
     "txt_Discount_4 TEXT, Discount_5 TEXT, txt_Discount_5 TEXT, Discount_6 TEXT, "
     "txt_Discount_6 TEXT, Discount_7 TEXT, txt_Discount_7 TEXT, Discount_8 TEXT, "
     "txt_Discount_8 TEXT, VAT_Type BYTE, VAT_Percent1 SINGLE, VAT_Percent2 SINGLE, "
     "VAT_Percent3 SINGLE, VAT_Percent4 SINGLE, VAT_Percent5 SINGLE, VAT_Percent6 SINGLE, "
     "VAT_Regn_Notice TEXT, VAT_Notice TEXT, VAT_Included TEXT, Pupil_Dress1_Heading TEXT, "
     "Pupil_Dress2_Heading TEXT, Pupil_Dress3_Heading TEXT, Pupil_Dress4_Heading TEXT, "
     "Pupil_Dress5_Heading TEXT, Pupil_Dress6_Heading TEXT",
     {}},
    {"Invoices",
     "Invoice_id COUNTER, Invoice_Family_Id LONG, Invoice_Term_Id LONG, Invoice_Date DATE, "
     "Invoice_Activity_Date DATE, Invoice_Reason TEXT, Invoice_Notes TEXT, "
     "Invoice_Generated BYTE",
     {"Invoices_PK PRIMARY Invoice_id",
      "Invoices_AUniq UNIQUE Invoice_Family_Id,Invoice_Activity_Date,Invoice_Reason",
      "Invoices_TUniq UNIQUE Invoice_Family_Id,Invoice_Term_Id,Invoice_Reason",
      "Invoices_Act_Date INDEX Invoice_Activity_Date IGNORE",
      "IKeyF FOREIGN Invoice_Family_Id -> Families(Family_id)",
      "IKeyT FOREIGN Invoice_Term_Id -> Term_Dates(Term_Id)"}},
    {"Invoice_Lines",
     "Invoice_Line_id COUNTER, Inv_Line_Inv_id LONG, Inv_Line_Pupil_id LONG, "
     "Inv_Line_Course_id LONG, Inv_Line_Exam_id LONG, Inv_Line_Type BYTE, Description TEXT, "
     "Amount CURRENCY",
     {"Invoice_Lines_PK PRIMARY Invoice_Line_id",
      "ILKeyI FOREIGN Inv_Line_Inv_id -> Invoices(Invoice_id)",
      "ILKeyP FOREIGN Inv_Line_Pupil_id -> Pupils(Pupil_id)",
      "ILKeyC FOREIGN Inv_Line_Course_id -> Courses(Course_id)",
      "ILKeyE FOREIGN Inv_Line_Exam_id -> Exams(Exam_id)",
      "Inv_Lines_Pupil_Course INDEX Inv_Line_Pupil_id,Inv_Line_Course_id"}},
    {"Receipts",
     "Receipt_id COUNTER, Receipt_Invoice_id LONG, Receipt_Date DATE, Receipt_Amount CURRENCY, "
     "Receipt_Method TEXT, Receipt_Notes TEXT",
     {"Receipts_PK PRIMARY Receipt_id",
      "RcKeyI FOREIGN Receipt_Invoice_id -> Invoices(Invoice_id)"}},
    {"Tmp_Terms", "Tmp_Term_id LONG", {"TKeyT FOREIGN Tmp_Term_id -> Term_Dates(Term_Id)"}},
    {"Tmp_Courses", "Tmp_Course_id LONG", {"TKeyC FOREIGN Tmp_Course_id -> Courses(Course_id)"}},
    {"Tmp_Activities",
     "Tmp_Activity_id LONG, Tmp_Date DATE",
     {"TKeyA FOREIGN Tmp_Activity_id -> Exams(Exam_id)"}},
    {"Tmp_Pupils",
     "Tmp_Pupil_id LONG, Tmp_Family_id LONG",
     {"TKeyP FOREIGN Tmp_Pupil_id -> Pupils(Pupil_id)",
      "TKeyF FOREIGN Tmp_Family_id -> Families(Family_id)"}},
    {"Tmp_Invoices",
     "Tmp_Invoice_id LONG",
     {"TKeyI FOREIGN Tmp_Invoice_id -> Invoices(Invoice_id)"}},
    {"Tmp_CourseCosts",
     "Tmp_Course_id LONG, Tmp_Term_id LONG, Tmp_Cost CURRENCY",
     {"TCC_Primary PRIMARY Tmp_Course_id,Tmp_Term_id",
      "TCCKeyC FOREIGN Tmp_Course_id -> Courses(Course_id)",
      "TCCKeyT FOREIGN Tmp_Term_id -> Term_Dates(Term_Id)"}},
};

// A column as "name TYPE" in the words of the creating statements.
QString describe(const db::FieldInfo& field) {
    QString type;
    switch (field.type) {
    case db::DataType::Long:
        // A counter is a Long with a flag, not a type of its own: Family_id reads COUNTER, while
        // Pupil_Family_Id, which refers to it, reads LONG.
        type = field.counter ? QStringLiteral("COUNTER") : QStringLiteral("LONG");
        break;
    case db::DataType::Integer:
        // The engine's Integer is the type that the creating statements call SHORT; their LONG is
        // the case above.
        type = QStringLiteral("SHORT");
        break;
    case db::DataType::Byte:
        type = QStringLiteral("BYTE");
        break;
    case db::DataType::Boolean:
        type = QStringLiteral("BIT");
        break;
    case db::DataType::Single:
        type = QStringLiteral("SINGLE");
        break;
    case db::DataType::Double:
        type = QStringLiteral("DOUBLE");
        break;
    case db::DataType::Currency:
        type = QStringLiteral("CURRENCY");
        break;
    case db::DataType::Date:
        // The file keeps one type for all dates and times, so the word used at creation cannot be
        // recovered and DATE stands for all three.
        type = QStringLiteral("DATE");
        break;
    case db::DataType::Text:
        // Size 255 is what a column declared as plain TEXT has, so it is left out: Pupil_Notes
        // gives TEXT, but Pupil_Marker with size 10 gives TEXT(10).
        type =
            field.size == 255 ? QStringLiteral("TEXT") : QStringLiteral("TEXT(%1)").arg(field.size);
        break;
    default:
        // No column in the expected schema has this word, so a type not handled above shows up as
        // a difference instead of passing unnoticed.
        type = QStringLiteral("?");
    }
    return field.name + QLatin1Char(' ') + type;
}

// DATETIME and TIME are the same type as DATE.
QString normalisedColumn(QString column) {
    // The space in front ties the match to the start of the type word, so a column's name is left
    // alone: "ActT_Date DATETIME" becomes "ActT_Date DATE", and on the next line "Course_Time
    // TIME" becomes "Course_Time DATE".
    column.replace(QStringLiteral(" DATETIME"), QStringLiteral(" DATE"));
    column.replace(QStringLiteral(" TIME"), QStringLiteral(" DATE"));
    return column;
}

// Writes an index in the form used by the expected table, for instance "Register_Uniq UNIQUE
// Pupil_id,Course_id" or "FKeyP FOREIGN Pupil_Family_Id -> Pupils' parent table and column" in the
// form Families(Family_id).
QString describe(const db::IndexInfo& index) {
    QString kind;
    QString extra;
    // The order of these tests decides the word when more than one flag is set: foreign wins over
    // primary, and primary over unique, so an index that is both primary and unique reads PRIMARY.
    if (index.foreign) {
        kind = QStringLiteral("FOREIGN");
        extra = QStringLiteral(" -> %1(%2)")
                    .arg(index.foreignTable, index.foreignFields.join(QLatin1Char(',')));
    } else if (index.primary) {
        kind = QStringLiteral("PRIMARY");
    } else if (index.unique) {
        kind = QStringLiteral("UNIQUE");
    } else {
        kind = QStringLiteral("INDEX");
        // How nulls are treated is written out for plain indexes only. For the other kinds neither
        // flag reaches the text, so a difference there would not be seen by the comparison.
        if (index.required) {
            extra = QStringLiteral(" DISALLOW");
        } else if (index.ignoreNulls) {
            extra = QStringLiteral(" IGNORE");
        }
    }
    return index.name + QLatin1Char(' ') + kind + QLatin1Char(' ') +
           index.fields.join(QLatin1Char(',')) + extra;
}

// Keeps the order in which the file lists the columns, because that order is part of what is
// compared.
QStringList actualColumns(const db::TableInfo& table) {
    QStringList columns;
    for (const db::FieldInfo& field : table.fields) {
        columns << describe(field);
    }
    return columns;
}

QStringList actualIndexes(const db::TableInfo& table) {
    QStringList indexes;
    for (const db::IndexInfo& index : table.indexes) {
        indexes << describe(index);
    }
    // Indexes are compared as a sorted list, so the order in which they were created is
    // irrelevant. The expected side must use the same case-insensitive sort, or equal lists could
    // come out in different orders.
    indexes.sort(Qt::CaseInsensitive);
    return indexes;
}

QStringList expectedColumns(const ExpectedTable& table) {
    QStringList columns;
    for (const QString& column :
         QString::fromLatin1(table.columns).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        // The expected words pass through the same reduction as the actual ones; applied to one
        // side only, every DATETIME column would look wrong.
        columns << normalisedColumn(column.trimmed());
    }
    return columns;
}

QStringList expectedIndexes(const ExpectedTable& table) {
    QStringList indexes;
    for (const char* index : table.indexes) {
        indexes << QString::fromLatin1(index);
    }
    // Must stay the same sort as in actualIndexes().
    indexes.sort(Qt::CaseInsensitive);
    return indexes;
}

class SchemaTest : public DatastoreTest {
protected:
    // Creates a database in the temporary folder and returns its file name.
    QString createDatabase(const QString& baseName = QStringLiteral("School.mdb"),
                           bool withDefaults = true) {
        // DB_Create_Database may change this variable, for example by adding the extension, so the
        // name returned is the one that really exists.
        QString name = tempPath(baseName);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns a QString. A test therefore runs on after a failed
        // creation.
        EXPECT_TRUE(DB_Create_Database(name, withDefaults));
        return name;
    }
};

TEST_F(SchemaTest, NewDatabaseHoldsExactlyTheSchemaOfVersion14) {
    const QString name = createDatabase();
    withFile(name, [](db::Database& database) {
        std::map<QString, db::TableInfo> tables;
        for (const db::TableInfo& table : database.tableDefs()) {
            // The key is in lower case so that a table created with other capitals is still found;
            // its own spelling stays in the TableInfo.
            tables[table.name.toLower()] = table;
        }
        // The loop below finds only tables that are missing or different. The count is what
        // catches an extra one.
        EXPECT_EQ(tables.size(), std::size(Schema14)) << "23 tables, no others";
        for (const ExpectedTable& expected : Schema14) {
            SCOPED_TRACE(expected.name);
            const auto found = tables.find(QString::fromLatin1(expected.name).toLower());
            // Inside the lambda a fatal failure leaves only the lambda, so the remaining tables
            // are not checked, but the iterator is never used when nothing was found.
            ASSERT_NE(found, tables.end());
            // The lookup ignored case, so the exact spelling needs a check of its own.
            EXPECT_EQ(found->second.name, QString::fromLatin1(expected.name));
            QStringList columns;
            for (const QString& column : actualColumns(found->second)) {
                columns << normalisedColumn(column);
            }
            // Joining with line breaks into one standard string lets a failure print the two lists
            // readably, one column to a line, rather than only say that they differ.
            EXPECT_EQ(columns.join(QLatin1Char('\n')).toStdString(),
                      expectedColumns(expected).join(QLatin1Char('\n')).toStdString());
            EXPECT_EQ(actualIndexes(found->second).join(QLatin1Char('\n')).toStdString(),
                      expectedIndexes(expected).join(QLatin1Char('\n')).toStdString());
        }
    });
}

TEST_F(SchemaTest, NewDatabaseHasItsSystemRowAndDefaults) {
    // The window is two seconds wider at either end, so a creation time that lost its fraction of
    // a second when stored still falls inside it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QString name = createDatabase();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("The database ") + name +
                                   QStringLiteral(" has been created.")));
    EXPECT_EQ(DB_Database, nullptr) << "the new file is left closed";
    // A lock file left behind would make the new database look open although nobody uses it.
    EXPECT_FALSE(QFile::exists(db::lockFileName(name)));

    // Opening fills DB_Sys from the system row, so the values below have made the whole trip
    // through the file.
    QString opened;
    ASSERT_TRUE(DB_Open_Database(name, false, opened));
    EXPECT_EQ(opened, name);
    EXPECT_EQ(DB_Sys.s_DB_Type, 14);
    const QDateTime created = db::Value::fromDate(DB_Sys.s_Creation_Date).toQDateTime();
    EXPECT_GE(created, before);
    EXPECT_LE(created, QDateTime::currentDateTime().addSecs(2));
    // A database that was never backed up shows date number zero and an empty file name in DB_Sys.
    EXPECT_EQ(DB_Sys.s_Backup_Date, 0.0);
    EXPECT_EQ(DB_Sys.s_Backup_filename, QString());
    // Compare the test that sets File_Locations to 1, where the same column holds 1 and the file
    // names are stored as well.
    EXPECT_EQ(DB_Sys.s_Style_Type, 2);
    EXPECT_EQ(readValue(*DB_Database, QStringLiteral("SELECT s_Filename_InvTerm FROM Sys_tab")),
              db::Value());

    const auto standard = readRows(
        *DB_Database, QStringLiteral("SELECT stndrd_id, School_Name, VAT_Type, School_Address "
                                     "FROM Standard_Values"));
    ASSERT_EQ(standard.size(), 1u);
    EXPECT_EQ(standard[0][0].toLong(), 1);
    // The defaults fill only part of the row: the school's name is a single space, whereas the
    // address further down is left null. Code that reads the row has to cope with both forms of a
    // missing text.
    EXPECT_EQ(standard[0][1].toString(), QStringLiteral(" "));
    EXPECT_EQ(standard[0][2].toLong(), 1);
    EXPECT_TRUE(standard[0][3].isNull());
}

TEST_F(SchemaTest, WithoutDefaultsThereIsNoStandardValuesRow) {
    const QString name = createDatabase(QStringLiteral("Bare.mdb"), false);
    withFile(name, [](db::Database& database) {
        // The table itself exists without defaults, so the count succeeds and gives zero; only the
        // row is missing.
        EXPECT_EQ(
            readValue(database, QStringLiteral("SELECT count(*) FROM Standard_Values")).toLong(),
            0);
    });
}

TEST_F(SchemaTest, SettingsThatKeepFileNamesPerDatabaseAreWrittenIntoTheRow) {
    // The settings must be changed before the database is created, since the row takes its values
    // from them at that moment.
    Glob_Settings.File_Locations = 1;
    // Blanks are put in front, behind or on both sides of three of the names to show that they are
    // trimmed on the way into the row: "  /r/zrepfmt.lst " is stored as "/r/zrepfmt.lst".
    Glob_Settings.RepLst_File = QStringLiteral("  /r/zrepfmt.lst ");
    Glob_Settings.CrTermInv_File = QStringLiteral(" /s/InTerms.sql");
    Glob_Settings.CrActInv_File = QStringLiteral("/s/InActDts.sql  ");
    Glob_Settings.CrCosts_File = QStringLiteral("/s/CrsCosts.sql");
    const QString name = createDatabase();
    withFile(name, [](db::Database& database) {
        const auto row =
            readRows(database, QStringLiteral("SELECT s_Style_Type, s_Filename_zrepfmt, "
                                              "s_Filename_InvTerm, s_Filename_InvAct, "
                                              "s_Filename_CrsCost FROM Sys_tab"));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0].toLong(), 1);
        EXPECT_EQ(row[0][1].toString(), QStringLiteral("/r/zrepfmt.lst"));
        EXPECT_EQ(row[0][2].toString(), QStringLiteral("/s/InTerms.sql"));
        EXPECT_EQ(row[0][3].toString(), QStringLiteral("/s/InActDts.sql"));
        EXPECT_EQ(row[0][4].toString(), QStringLiteral("/s/CrsCosts.sql"));
    });
}

// A name typed without an extension is the ".mdb" file it was created as,
// for every later operation on it: never the bare name, and never a lock file
// formed from the bare name (which would be the file "ldb" of the folder).
TEST_F(SchemaTest, ANameWithoutExtensionIsTheMdbFileForEveryOperation) {
    const QString bare = tempPath(QStringLiteral("New"));
    const QString file = tempPath(QStringLiteral("New.mdb"));
    // Stands where a lock file name wrongly formed from the bare name would point. It must outlive
    // every operation below, which is why it is checked again after the deletion and after the
    // failed creation.
    const QString bystander = tempPath(QStringLiteral("ldb"));
    {
        QFile keep(bystander);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("not a lock file");
    }

    // A copy, because creation replaces it with the full file name while the bare form is needed
    // again further down.
    QString name = bare;
    ASSERT_TRUE(DB_Create_Database(name, true));
    EXPECT_EQ(name, file) << "the caller learns the real file";
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(bare));
    EXPECT_TRUE(logText().contains(QStringLiteral("The database ") + file +
                                   QStringLiteral(" has been created.")));

    // Opened by the bare name: the .mdb file is current, its lock file is
    // New.ldb, and the bystander is left alone.
    QString opened;
    ASSERT_TRUE(DB_Open_Database(bare, false, opened));
    // The name handed back and the current database name both carry the extension, although the
    // caller gave none.
    EXPECT_EQ(opened, file);
    EXPECT_EQ(DB_Database_Name, file);
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("New.ldb"))));
    // Closing removes the lock file, so the next opening starts from a file nobody holds.
    DB_Close_All();
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("New.ldb"))));
    ASSERT_TRUE(DB_Open_File(bare));
    // Only the last part of the path is compared, so the check does not depend on how the engine
    // writes the folder.
    EXPECT_EQ(QFileInfo(DB_Database->name()).fileName(), QStringLiteral("New.mdb"));
    DB_Close_All();

    // Compacted from and into bare names.
    ASSERT_TRUE(DB_Compact_Database(bare, tempPath(QStringLiteral("Copy"))));
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("Copy.mdb"))));
    // The target name gets the extension as well; a file under the bare name would mean that only
    // the source had been completed.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Copy"))));
    ASSERT_TRUE(DB_Repair_Database(bare));

    // Deleted by the bare name: the .mdb file goes, and only it.
    DB_Delete_Database_Files(bare);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(bystander));
    EXPECT_TRUE(logText().contains(QStringLiteral("The database ") + file +
                                   QStringLiteral(" has been deleted.")));
    // Every operation so far succeeded without asking or telling the user anything. The check has
    // to come before the failure provoked next, which does show a box.
    EXPECT_TRUE(boxTexts().isEmpty());

    // A failed creation under a bare name removes the .mdb file it made.
    datastore::testing::failSchemaStep(QStringLiteral("Holidays"));
    boxes.queueAnswer(ui::AnswerOk);
    QString broken = tempPath(QStringLiteral("Broken"));
    EXPECT_FALSE(DB_Create_Database(broken, true));
    // The chosen step stays set until it is replaced, so it is cleared at once and cannot spoil a
    // later creation.
    datastore::testing::failSchemaStep(QString());
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Broken.mdb"))));
    // With the bare name "Broken" the lock file is still Broken.ldb, and it has to go together
    // with the database.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Broken.ldb"))));
    EXPECT_TRUE(QFile::exists(bystander));

    // A file that really has no extension is still found by its own name.
    const QString plain = tempPath(QStringLiteral("Plain"));
    // There is no Plain.mdb beside this copy, so the name as given is the only file that can be
    // meant. The extension is thus not added blindly.
    ASSERT_TRUE(QFile::copy(tempPath(QStringLiteral("Copy.mdb")), plain));
    ASSERT_TRUE(DB_Open_File(plain));
    EXPECT_EQ(QFileInfo(DB_Database->name()).fileName(), QStringLiteral("Plain"));
    DB_Close_All();
}

// A step that fails inside the schema's transaction rolls back and removes the
// new file; the message names the step.
TEST_F(SchemaTest, AFailingTableStepLeavesNoFileBehind) {
    // The label is passed to failSchemaStep(); the messages are the beginnings of the boxes
    // expected, in the order they appear.
    struct Case {
        const char* label;
        QStringList messages;
    };
    // Labels name steps, not tables: TmpCourses is the step that makes Tmp_Courses. It lies within
    // the invoice tables, whose builder shows its own box before the creation reports the step,
    // hence two messages there and one in the other cases.
    const Case cases[] = {
        {"Number_Lessons", {QStringLiteral("Cannot create database table Number_Lessons")}},
        {"Exam_Results", {QStringLiteral("Cannot create database table Exam_Results")}},
        {"TmpCourses",
         {QStringLiteral("Cannot create invoice tables "),
          QStringLiteral("Cannot create database table TmpCourses")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one recorder, so boxes of the previous case would otherwise be counted
        // again.
        boxes.clear();
        datastore::testing::failSchemaStep(QString::fromLatin1(c.label));
        // One answer is queued for each box that is expected.
        for (int i = 0; i < c.messages.size(); ++i) {
            boxes.queueAnswer(ui::AnswerOk);
        }
        QString name = tempPath(QStringLiteral("Broken.mdb"));
        EXPECT_FALSE(DB_Create_Database(name, true));
        // Cleared before the checks, because the fatal assertion below may leave the test early
        // and would leave the failure set for whatever runs next.
        datastore::testing::failSchemaStep(QString());
        const QStringList shown = boxTexts();
        // Fatal, since the loop reads shown[i] for every expected message and would run past the
        // end if fewer boxes had appeared.
        ASSERT_EQ(shown.size(), c.messages.size());
        for (int i = 0; i < c.messages.size(); ++i) {
            EXPECT_TRUE(shown[i].startsWith(c.messages[i])) << shown[i].toStdString();
        }
        EXPECT_FALSE(QFile::exists(name));
        EXPECT_FALSE(QFile::exists(db::lockFileName(name)));
        // Nothing may stay open in the workspace either: a database left there or a transaction
        // not ended would carry over into the next creation, in this loop as in the program.
        EXPECT_TRUE(DB_Workspace->databases().empty());
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    }
}

TEST_F(SchemaTest, AFailingCatalogueAfterTheTablesLeavesNoFileBehind) {
    // The invoicing list is empty and the only general definition cannot be parsed, so all the
    // tables succeed and the failure comes from the stored queries alone.
    const datastore::QueryDefinition bad[] = {{"Qry_Broken", "SELECT FROM WHERE"}};
    datastore::testing::overrideQueryDefinitions({}, bad);
    // Two boxes are expected: the query builder names the definition, then the creation reports
    // that the database could not be made.
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    QString name = tempPath(QStringLiteral("NoQueries.mdb"));
    EXPECT_FALSE(DB_Create_Database(name, true));
    const QStringList shown = boxTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error during querydef creation querydef "
                                                   "Qry_Broken")));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Cannot create database ") + name));
    // The tables were complete by then, yet a database without its stored queries is not kept.
    EXPECT_FALSE(QFile::exists(name));
}

TEST_F(SchemaTest, AnExistingFileIsNeitherChangedNorDeleted) {
    const QString name = tempPath(QStringLiteral("Taken.mdb"));
    {
        // The inner block closes the file, so its contents are on disk before the creation looks
        // at it.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("somebody's data");
    }
    boxes.queueAnswer(ui::AnswerOk);
    // Creation may alter its argument, so it gets a copy and the original name remains for the
    // checks.
    QString asked = name;
    EXPECT_FALSE(DB_Create_Database(asked, true));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("Cannot create database ") + name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Failed creations elsewhere delete the file they made. This compares the contents to show
    // that the cleaning up does not extend to a file that was there before.
    EXPECT_EQ(file.readAll(), QByteArray("somebody's data"));
}

TEST_F(SchemaTest, CreatingKeepsTheCurrentDatabaseUsable) {
    const QString current = createDatabase(QStringLiteral("Current.mdb"));
    QString opened;
    ASSERT_TRUE(DB_Open_Database(current, false, opened));
    // The address is kept to show that creating another file neither closes nor reopens the
    // current one, as callers may still hold this pointer.
    db::Database* const before = DB_Database;

    QString other = tempPath(QStringLiteral("Other.mdb"));
    ASSERT_TRUE(DB_Create_Database(other, true));
    EXPECT_EQ(DB_Database, before);
    EXPECT_EQ(DB_Database_Name, current);
    // An equal address alone would not prove that the database still works, so a value is read
    // through it.
    EXPECT_EQ(readValue(*DB_Database, QStringLiteral("SELECT s_DB_Type FROM Sys_tab")).toLong(),
              14);
}

TEST_F(SchemaTest, InvoiceTablesSkipExistingTablesButNotAnExistingIndex) {
    const QString name = createDatabase();
    ASSERT_TRUE(DB_Open_File(name));
    // All the tables exist, and so would this index. Dropping it lets the first call below skip
    // the tables and still succeed in creating the index.
    DB_Database->execute(QStringLiteral("DROP INDEX Invoices_Act_Date ON Invoices"),
                         db::dbFailOnError);
    // The function is called within a transaction that the caller opens and ends, as both halves
    // of this test do.
    db::Transaction trans(*DB_Workspace);
    // An empty result means success; otherwise the function returns the name of the step that
    // failed.
    EXPECT_EQ(DB_Create_Invoice_Tables(), QString());
    // The commit keeps the new index in the file, and that is what the second call then runs into.
    trans.commit();
    EXPECT_TRUE(boxTexts().isEmpty());

    boxes.queueAnswer(ui::AnswerOk);
    db::Transaction trans2(*DB_Workspace);
    // Nothing differs from the first call except that the index is now there. Existing tables are
    // passed over, but an existing index is an error, so the function cannot simply be run twice.
    EXPECT_EQ(DB_Create_Invoice_Tables(), QStringLiteral("Invoice table index"));
    // The function only reports the failed step; undoing the work is left to the caller.
    trans2.rollback();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("Cannot create invoice tables ")));
}

} // namespace
