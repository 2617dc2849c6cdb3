// The upgrade chain's table: a row per step, each step's statements made by
// a routine of its own (most are a plain list; a few are made in a loop).
#include "datastore/DB_Upgrade_Steps.h"

#include "datastore/DB_Schema.h"
#include "platform/db/engine.h"

namespace datastore::upgrade {

namespace {

using Kind = UpgradeStatement::Kind;

// Holds the statements that turn a file of each older version into the next one, and hands them
// out as data. Small helpers wrap a piece of SQL with a label, the statements functions put these
// into running order, and Chain ties each list to its versions and to the errors it may pass over.
// buildSteps turns Chain into the finished vector once, on the first call of steps(), and stepFor
// searches that vector. Nothing here touches a database: the order within a list is the order in
// which the runner must execute it.
UpgradeStatement sql(const QString& label, const QString& text) {
    return {label, text, Kind::Sql};
}

// The column argument is the whole definition, name, type and any constraint, as it follows ADD
// COLUMN. The label is not part of the SQL; it only tells a failure message which statement was
// running.
UpgradeStatement addColumn(const QString& label, const QString& table, const QString& column) {
    return sql(label, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column));
}

// The SQL stays empty because the text depends on the step's target version and on the day it
// runs. Whoever runs the list must test the kind first and call sysRowStatement for this entry.
UpgradeStatement sysRow() {
    return {QStringLiteral("sys_tab"), QString(), Kind::SysRow};
}

// The two lists of errors that a step may pass over. With the first, a column that exists already
// does no harm but an index that exists already stops the step; the second lets both pass.
const std::vector<int> FieldOnly = {db::err::FieldExists};
const std::vector<int> FieldAndIndex = {db::err::FieldExists, db::err::IndexExists};

// Each step's statements, in the order they run.

std::vector<UpgradeStatement> statements1To2() {
    std::vector<UpgradeStatement> statements = {
        addColumn("Pupil_Marker", "Pupils", "Pupil_Marker TEXT(10)"),
        addColumn("Pupil_Ref_Num", "Pupils", "Pupil_Ref_Num TEXT"),
        addColumn("Pupil_Medical", "Pupils", "Pupil_Medical TEXT"),
        addColumn("Course_Teacher", "Courses", "Course_Teacher TEXT"),
        addColumn("Course_Type", "Courses", "Course_Type TEXT"),
    };
    const char* const names[22] = {"Competition_Payment_Details",
                                   "Competition_Arrival",
                                   "Competition_Notices",
                                   "Spare_Payment_Details",
                                   "Spare_Arrival",
                                   "Spare_Notices",
                                   "Discount_1",
                                   "txt_Discount_1",
                                   "Discount_2",
                                   "txt_Discount_2",
                                   "Discount_3",
                                   "txt_Discount_3",
                                   "Discount_4",
                                   "txt_Discount_4",
                                   "Discount_5",
                                   "txt_Discount_5",
                                   "Discount_6",
                                   "txt_Discount_6",
                                   "Discount_7",
                                   "txt_Discount_7",
                                   "Discount_8",
                                   "txt_Discount_8"};
    // The name serves both as the label and as the column, so "Discount_1" gives ALTER TABLE
    // Standard_Values ADD COLUMN Discount_1 TEXT.
    for (const char* name : names) {
        const QString column = QString::fromLatin1(name);
        statements.push_back(sql(column, QStringLiteral("ALTER TABLE Standard_Values ADD COLUMN ") +
                                             column + QStringLiteral(" TEXT")));
    }
    // The version is written in the same transaction as the columns, so its place in the list
    // decides nothing about whether a half-done step can look finished.
    statements.push_back(sysRow());
    return statements;
}

std::vector<UpgradeStatement> statements2To3() {
    return {
        addColumn("Pupil_E_Mail", "Pupils", "Pupil_E_Mail TEXT"),
        addColumn("Pupil_Special_Needs", "Pupils", "Pupil_Special_Needs TEXT"),
        addColumn("Pupil_Notes", "Pupils", "Pupil_Notes TEXT"),
        addColumn("Exam_Description", "Exams", "Exam_Description TEXT"),
        addColumn("Exam_Marker", "Exams", "Exam_Marker TEXT"),
        addColumn("Exam_Grade", "Exams", "Exam_Grade TEXT"),
        addColumn("Family_Marker", "Families", "Family_Marker TEXT"),
        sysRow(),
    };
}

// The row for this step in Chain also asks for the invoice tables, which are made before these
// columns and in the same transaction.
std::vector<UpgradeStatement> statements3To4() {
    return {
        addColumn("Results_Grade", "Exam_Results", "Results_Grade TEXT"),
        addColumn("Family_Correspondence", "Families", "Family_Correspondence TEXT"),
        sysRow(),
    };
}

// The labels here describe the field and are not the column names: a failure at "Suppress
// Invoicing" concerns Course_Suppressed.
std::vector<UpgradeStatement> statements4To5() {
    return {
        addColumn("Suppress Invoicing", "Courses", "Course_Suppressed BIT"),
        addColumn("Cancelled", "Courses", "Course_Cancelled BIT"),
        addColumn("Location", "Courses", "Course_Location TEXT"),
        sysRow(),
    };
}

// The same index is asked for again in the step from 7, which passes over an index that exists;
// this step passes over an existing column only.
std::vector<UpgradeStatement> statements5To6() {
    return {
        sql("Results Index", schema::createActivityDatesIndex()),
        sysRow(),
    };
}

std::vector<UpgradeStatement> statements6To7() {
    return {
        addColumn("Address2", "Families", "Family_Address2 TEXT"),
        addColumn("Address3", "Families", "Family_Address3 TEXT"),
        addColumn("Address4", "Families", "Family_Address4 TEXT"),
        addColumn("Pupil Start date", "Pupils", "Pupil_StartDate DATE"),
        addColumn("Pupil Registration Fee", "Pupils", "Pupil_Regn_Fee TEXT"),
        addColumn("Pupil Ethnicity", "Pupils", "Pupil_Ethnicity TEXT"),
        addColumn("Pupil Reference Numbers", "Pupils", "Pupil_Ref_Num2 TEXT"),
        addColumn("Pupil reference Numbers", "Pupils", "Pupil_Ref_Num3 TEXT"),
        addColumn("Pupil reference Numbers", "Pupils", "Pupil_Ref_Num4 TEXT"),
        sysRow(),
    };
}

// The order matters here. Teachers must exist before the three columns that reference it, and
// Activity_Titles before it is filled. The old Results_Uniq has to be dropped before a constraint
// of the same name can be added. The dates index may be there already from the step from 5, which
// is why this step also passes over an existing index. The closing INSERT for Teachers takes each
// distinct name once: courses with "A", "A" and Null give a single row "A". The new
// Course_Teacher_id columns are not filled by this step.
std::vector<UpgradeStatement> statements7To8() {
    return {
        addColumn("Faculty", "Exams", "Exam_Faculty TEXT"),
        addColumn("Branch", "Exams", "Exam_Branch TEXT"),
        addColumn("Category", "Exams", "Exam_Category TEXT"),
        addColumn("Male Dressing Notes", "Exams", "Exam_Notes_M TEXT"),
        sql("Teachers", schema::createTeachers()),
        addColumn("Exam Teacher", "Exams",
                  "Exam_Teacher LONG CONSTRAINT FKeyExamT REFERENCES Teachers (Teacher_id)"),
        addColumn("Course Teacher", "Courses",
                  "Course_Teacher_id LONG CONSTRAINT FKeyCourseT REFERENCES Teachers "
                  "(Teacher_id)"),
        addColumn("Results_Order", "Exam_Results", "Results_Order SHORT"),
        addColumn("Results_Teacher", "Exam_Results",
                  "Results_Teacher_id LONG CONSTRAINT FKeyERT REFERENCES Teachers "
                  "(Teacher_id)"),
        sql("Activity_Titles", schema::createActivityTitles()),
        sql("Results Index", schema::createActivityDatesIndex()),
        sql("Results Unique", "ALTER TABLE Exam_Results DROP CONSTRAINT Results_Uniq"),
        sql("Results Unique", "ALTER TABLE Exam_Results ADD CONSTRAINT Results_Uniq UNIQUE "
                              "(Results_Pupil_id, Results_Exam_id, Results_Date)"),
        sysRow(),
        sql("setting up Activity Titles", "INSERT INTO Activity_Titles (ActT_Date) "
                                          "SELECT DISTINCT Results_Date FROM Exam_Results"),
        sql("updating Activity Titles", "UPDATE Activity_Titles SET ActT_Title = \"Activity\""),
        sql("setting up Teachers", "INSERT INTO Teachers (Teacher_NickName) "
                                   "SELECT DISTINCT Course_Teacher FROM Courses "
                                   "WHERE Course_Teacher IS NOT NULL"),
    };
}

// For a file whose index is there already, the engine's error is passed over and the step comes
// down to writing the version.
std::vector<UpgradeStatement> statements8To9() {
    return {
        sql("Results Pupils/Exams", schema::createResultsPeIndex()),
        sysRow(),
    };
}

// 9_to_10 and 10_to_12 only write the new version.
std::vector<UpgradeStatement> sysRowOnly() {
    // Shared by two rows of Chain. The version written is not fixed here but taken from the row's
    // target when the statement is run, so one list can serve both.
    return {sysRow()};
}

std::vector<UpgradeStatement> statements12To13() {
    std::vector<UpgradeStatement> statements;
    const char* const values[] = {
        "VAT_Type BYTE",       "VAT_Percent1 SINGLE", "VAT_Percent2 SINGLE", "VAT_Percent3 SINGLE",
        "VAT_Percent4 SINGLE", "VAT_Percent5 SINGLE", "VAT_Percent6 SINGLE", "VAT_Regn_Notice TEXT",
        "VAT_Notice TEXT",     "VAT_Included TEXT"};
    // Each entry holds name and type together, and the part before the first blank becomes the
    // label: "VAT_Percent1 SINGLE" gives the label VAT_Percent1 and the full text as the
    // definition.
    for (const char* column : values) {
        const QString def = QString::fromLatin1(column);
        statements.push_back(addColumn(def.section(' ', 0, 0), "Standard_Values", def));
    }
    const char* const sys[] = {"s_Style_Type BYTE", "s_Filename_zrepfmt TEXT",
                               "s_Filename_InvTerm TEXT", "s_Filename_InvAct TEXT",
                               "s_Filename_CrsCost TEXT"};
    for (const char* column : sys) {
        const QString def = QString::fromLatin1(column);
        statements.push_back(addColumn(def.section(' ', 0, 0), "Sys_tab", def));
    }
    // A column just added holds Null, so it is given a value here, after the loop that adds it. An
    // upgraded file thus starts with style 1, while a reader that finds Null in this column takes
    // 2.
    statements.push_back(sql("sys_tab1", "UPDATE Sys_tab SET s_Style_Type = 1"));
    statements.push_back(sysRow());
    // Needs the VAT_Type column added above; it gives existing rows the same value that
    // DB_Init_Blank_Db gives the row of a new database.
    statements.push_back(sql("standard_values", "UPDATE Standard_Values SET VAT_Type = 1"));
    return statements;
}

std::vector<UpgradeStatement> statements13To14() {
    std::vector<UpgradeStatement> statements;
    statements.push_back(sql("Pupil_Sizes", schema::createPupilSizes()));
    // Makes Pupil_Dress1_Heading to Pupil_Dress6_Heading, all TEXT, with the column name as the
    // label.
    for (int i = 1; i <= 6; ++i) {
        const QString column = QStringLiteral("Pupil_Dress%1_Heading").arg(i);
        statements.push_back(addColumn(column, "Standard_Values", column + " TEXT"));
    }
    statements.push_back(sysRow());
    statements.push_back(sql("standard_values", "UPDATE Standard_Values SET VAT_Type = 1"));
    return statements;
}

// The chain, a row a step: the version found and the one written, the
// step's name, the engine errors it passes over, whether the invoice tables
// are made first, and its statements.
struct StepRow {
    int from;
    int to;
    const char* name;
    // A pointer, so that the rows share the two lists above; buildSteps copies the list into each
    // finished step.
    const std::vector<int>* skippedErrors;
    bool invoiceTablesFirst;
    // A function rather than a ready list: the statements are put together only when buildSteps
    // calls it.
    std::vector<UpgradeStatement> (*statements)();
};

// Each row must start from the version the row before it writes, or the upgrade loop finds no step
// to go on with. The one jump is from 10 to 12; since no row starts from 11, stepFor sends that
// version to the row for 10. A new version needs a row at the end here, a routine in
// DB_Upgrade_Database and a higher bound in its loop.
const StepRow Chain[] = {
    {1, 2, "1_to_2", &FieldOnly, false, statements1To2},
    {2, 3, "2_to_3", &FieldOnly, false, statements2To3},
    {3, 4, "3_to_4", &FieldOnly, true, statements3To4},
    {4, 5, "4_to_5", &FieldOnly, false, statements4To5},
    {5, 6, "5_to_6", &FieldOnly, false, statements5To6},
    {6, 7, "6_to_7", &FieldOnly, false, statements6To7},
    {7, 8, "7_to_8", &FieldAndIndex, false, statements7To8},
    {8, 9, "8_to_9", &FieldAndIndex, false, statements8To9},
    {9, 10, "9_to_10", &FieldAndIndex, false, sysRowOnly},
    {10, 12, "10_to_12", &FieldAndIndex, false, sysRowOnly},
    {12, 13, "12_to_13", &FieldAndIndex, false, statements12To13},
    {13, 14, "13_to_14", &FieldAndIndex, false, statements13To14},
};

std::vector<UpgradeStep> buildSteps() {
    std::vector<UpgradeStep> all;
    for (const StepRow& row : Chain) {
        all.push_back({row.from, row.to, QString::fromLatin1(row.name), *row.skippedErrors,
                       row.invoiceTablesFirst, row.statements()});
    }
    return all;
}

} // namespace

// Built on the first call and never changed afterwards, so references to it and pointers into it
// stay valid until the program ends.
const std::vector<UpgradeStep>& steps() {
    static const std::vector<UpgradeStep> all = buildSteps();
    return all;
}

const UpgradeStep* stepFor(int version) {
    if (version == 11) {
        version = 10; // no step of its own: a file of 11 takes the step from 10
    }
    // Matches on the starting version: 12 finds the row that writes 13, while 0 and 14 match
    // nothing and fall through to nullptr.
    for (const UpgradeStep& s : steps()) {
        if (s.from == version) {
            return &s;
        }
    }
    return nullptr;
}

// There is no WHERE, so the update covers whatever rows Sys_tab holds. It also resets the record
// of the last backup, so after a step the file counts as not yet backed up. Capital MM is Qt's
// month: the third of May is written with 05/03 in front of the year.
QString sysRowStatement(int version, const QDate& day) {
    return QStringLiteral("UPDATE Sys_tab SET s_DB_Type = %1, s_Creation_Date = \"%2\", "
                          "s_Backup_Date = \"12/30/1899\", s_Backup_filename = \" \"")
        .arg(version)
        .arg(day.toString(QStringLiteral("MM/dd/yyyy")));
}

} // namespace datastore::upgrade
