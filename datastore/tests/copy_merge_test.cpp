// Copying a database for a new term and merging two database files.
#include "datastore/DB_Copy_Merge.h"
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/tests/rules_support.h"

#include "services/Globals.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using rules_test::ClosedSchoolFixture;

// Runs the new-term copy and the merge on real files in a temporary folder and judges them by what
// the files hold afterwards. A test shapes its source with run, makes the copy or the merge, and
// then reads the result with dumpFile, or with countIn through a workspace of its own. The calls
// under test use the global current database, so expectNothingOpen checks that they have let go of
// it. Where a message box is expected, its answer is queued before the call and its text is read
// after.
class CopyMerge : public ClosedSchoolFixture {
protected:

    // A new, empty database as the database-change screen makes it.
    QString newDatabase(const QString& path) {
        // The create call gets a variable of its own, and the test goes on with the name that
        // variable holds afterwards.
        QString name = path;
        EXPECT_TRUE(DB_Create_Database(name, false));
        // Closes whatever the creation left open, so the copy under test starts with no current
        // database.
        DB_Close_All();
        return name;
    }

    static void run(const QString& path, const QString& sql) {
        // A local workspace keeps the edit apart from DB_Database and DB_Workspace, so preparing a
        // file does not disturb the global state that expectNothingOpen looks at.
        db::Workspace workspace;
        db::Database& database = workspace.openDatabase(path);
        database.execute(sql, 160);
        workspace.closeDatabase(database);
    }

    static qint64 countIn(const QString& path, const QString& sql) {
        db::Workspace workspace;
        db::Database& database = workspace.openDatabase(path);
        std::unique_ptr<db::Recordset> rs =
            database.openRecordset(sql, db::RecordsetType::Snapshot);
        // The count is read as a double, which holds whole numbers exactly up to 2^53, so nothing
        // is lost in the conversion.
        const qint64 n = qint64(rs->field(0).toDouble());
        rs->close();
        workspace.closeDatabase(database);
        return n;
    }

    // The rows of the named tables only.
    static QStringList tablesOf(const QStringList& dump, const QStringList& tables) {
        // Each dump line starts with its table name, ended by " | ". A line "Families | 1 | Ford"
        // gives "Families" and is kept if that name is listed in any letter case. The order of the
        // dump is kept, so comparing two results compares the order of the rows too.
        QStringList kept;
        for (const QString& line : dump) {
            if (tables.contains(line.section(QStringLiteral(" | "), 0, 0), Qt::CaseInsensitive)) {
                kept << line;
            }
        }
        return kept;
    }

    // Three pieces of global state must agree: the name is cleared, the pointer is null and the
    // workspace holds no database. A pointer left behind would make the next open look like a
    // second database.
    void expectNothingOpen() {
        EXPECT_TRUE(DB_Database_Name.isEmpty());
        EXPECT_EQ(DB_Database, nullptr);
        EXPECT_TRUE(DB_Workspace->databases().empty());
    }

    // The files of a folder, the error log left aside.
    QStringList filesIn(const QString& folder) const {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
        // A failing call may write the log for the first time, which would make the listings
        // before and after differ for no reason that matters.
        files.removeAll(QStringLiteral("brevalto.log"));
        return files;
    }
};

// The tables a full copy is compared on, row for row. A table missing from this list is not
// compared, so a newly copied table has to be added here to be covered.
const QStringList CopiedTables = {
    QStringLiteral("Standard_Values"),  QStringLiteral("Families"),
    QStringLiteral("Pupils"),           QStringLiteral("Pupil_Sizes"),
    QStringLiteral("Teachers"),         QStringLiteral("Courses"),
    QStringLiteral("Register_Courses"), QStringLiteral("Exams"),
    QStringLiteral("Exam_Results"),     QStringLiteral("Activity_Titles"),
    QStringLiteral("Term_Dates"),       QStringLiteral("Number_Lessons"),
    QStringLiteral("Holidays"),         QStringLiteral("Invoices"),
    QStringLiteral("Invoice_Lines"),    QStringLiteral("Receipts"),
};

TEST_F(CopyMerge, CopyAllBringsEveryStandingTable) {
    const QString target = newDatabase(tempPath(QStringLiteral("new term.mdb")));
    EXPECT_TRUE(DB_Copy_DB_For_NewTerm(schoolPath, target, true));
    expectNothingOpen();
    EXPECT_EQ(tablesOf(dumpFile(target), CopiedTables),
              tablesOf(dumpFile(schoolPath), CopiedTables));
    EXPECT_TRUE(datastore::lastCopyMergeOmissions().isEmpty());
    // The copied ids do not stop the new file from numbering its own rows.
    run(target,
        QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES ('New', 'x')"));
}

// With false as the last argument the tables tied to a term stay empty, and exams, results and
// titles are filtered. Families and course registrations still come over whole.
TEST_F(CopyMerge, CopyForANewTermTakesTheExamsOnly) {
    const QString target = newDatabase(tempPath(QStringLiteral("exams only.mdb")));
    EXPECT_TRUE(DB_Copy_DB_For_NewTerm(schoolPath, target, false));
    expectNothingOpen();
    for (const char* table :
         {"Term_Dates", "Number_Lessons", "Holidays", "Invoices", "Invoice_Lines", "Receipts"}) {
        EXPECT_EQ(
            countIn(target, QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table)),
            0)
            << table;
    }
    // This shows that no other type came over, and the next check that no exam of type 1 was lost.
    // Either one alone would miss half of the rule.
    EXPECT_EQ(countIn(target, QStringLiteral("SELECT count(*) FROM Exams WHERE Exam_Type <> 1")),
              0);
    EXPECT_EQ(
        countIn(target, QStringLiteral("SELECT count(*) FROM Exams")),
        countIn(schoolPath, QStringLiteral("SELECT count(*) FROM Exams WHERE Exam_Type = 1")));
    // A result row holds only the id of its exam, so the expected number has to be found through
    // the type in Exams.
    EXPECT_EQ(
        countIn(target, QStringLiteral("SELECT count(*) FROM Exam_Results")),
        countIn(schoolPath, QStringLiteral("SELECT count(*) FROM Exam_Results R, Exams E WHERE "
                                           "R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1")));
    // The titles of the exam dates only: not the festival or the show day.
    EXPECT_EQ(
        countIn(target, QStringLiteral("SELECT count(*) FROM Activity_Titles WHERE ActT_Date = "
                                       "#11/16/2024#")),
        1);
    EXPECT_EQ(
        countIn(target, QStringLiteral("SELECT count(*) FROM Activity_Titles WHERE ActT_Date >= "
                                       "#01/01/2025#")),
        0);
    EXPECT_EQ(tablesOf(dumpFile(target),
                       {QStringLiteral("Families"), QStringLiteral("Register_Courses")}),
              tablesOf(dumpFile(schoolPath),
                       {QStringLiteral("Families"), QStringLiteral("Register_Courses")}));
}

TEST_F(CopyMerge, FailedCopyDeletesTheNewFileOnly) {
    // A target that already holds the same families fails on the key.
    const QString target = copySchool(QStringLiteral("holds families.mdb"));
    const QStringList source = dumpFile(schoolPath);
    boxes.queueAnswer(1);
    // The target is a copy of the school, so its family ids are already taken and the first copied
    // family is refused.
    EXPECT_FALSE(DB_Copy_DB_For_NewTerm(schoolPath, target, true));
    expectNothingOpen();
    // A fatal check, because the next line reads the first box text and would run past an empty
    // list.
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(boxes.boxTexts()[0].startsWith(
        QStringLiteral("Unexpected error copying database table Families")));
    // The target is gone although it existed before the call: a failed copy removes the file it
    // was told to fill, so callers should pass only a file made for the copy.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(dumpFile(schoolPath), source);
}

TEST_F(CopyMerge, CopyIntoItselfIsRefusedAndDeletesNothing) {
    const QStringList before = dumpFile(schoolPath);
    boxes.queueAnswer(1);
    // Source and target are one file here. The clean-up after a failed copy deletes the target,
    // which would destroy the source, so this case must end before that step.
    EXPECT_FALSE(DB_Copy_DB_For_NewTerm(schoolPath, schoolPath, true));
    ASSERT_TRUE(QFile::exists(schoolPath));
    EXPECT_EQ(dumpFile(schoolPath), before);
}

TEST_F(CopyMerge, MergeAddsNewRowsAndKeepsExistingOnes) {
    const QString source = copySchool(QStringLiteral("other.mdb"));
    run(source,
        QStringLiteral(
            "INSERT INTO Families (Family_Name, Family_Address) VALUES ('Ford', '7 Elm Rd')"));
    // The same family now has different notes in the two files, which shows whose version wins
    // when an id exists in both.
    run(source,
        QStringLiteral("UPDATE Families SET Family_Notes = 'changed there' WHERE Family_id = %1")
            .arg(school.adams));
    run(source, QStringLiteral("INSERT INTO Holidays (Day_Off) VALUES (#04/18/2025#)"));

    EXPECT_TRUE(DB_Merge_Databases(source, schoolPath));
    expectNothingOpen();
    EXPECT_EQ(countIn(schoolPath,
                      QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Ford'")),
              1);
    // Four families were there before and Ford makes five. Had the merge given the shared families
    // new ids, the count would be higher.
    EXPECT_EQ(countIn(schoolPath, QStringLiteral("SELECT count(*) FROM Families")), 5);
    EXPECT_EQ(
        countIn(schoolPath, QStringLiteral("SELECT count(*) FROM Families WHERE Family_Notes = "
                                           "'changed there'")),
        0);
    EXPECT_EQ(countIn(schoolPath,
                      QStringLiteral("SELECT count(*) FROM Holidays WHERE Day_Off = #04/18/2025#")),
              1);
    // Rows whose id the receiving file already holds are passed over without being reported, so
    // the list stays empty even though the changed notes were not taken.
    EXPECT_TRUE(datastore::lastCopyMergeOmissions().isEmpty());
    // Only the two files: no working copy is left behind.
    EXPECT_EQ(filesIn(tempDir.path()).filter(QStringLiteral(".mdb")).size(), 2);
}

TEST_F(CopyMerge, MergeWhoseKeysClashSaysWhatWasLeftOut) {
    // A source entry with a new id but the same pupil, activity and date as
    // one of the receiving file.
    const QString source = copySchool(QStringLiteral("clash.mdb"));
    // The old entry has to go first, because the source enforces the same key and would refuse a
    // second row for this pupil, exam and date.
    run(source, QStringLiteral("DELETE * FROM Exam_Results WHERE Results_id = %1")
                    .arg(school.resArthurTap));
    run(source,
        QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, Results_Date) "
                       "VALUES (%1, %2, #11/16/2024#)")
            .arg(school.arthur)
            .arg(school.tapGrade2));
    run(source, QStringLiteral("INSERT INTO Holidays (Day_Off) VALUES (#04/18/2025#)"));
    const qint64 results = countIn(schoolPath, QStringLiteral("SELECT count(*) FROM Exam_Results"));

    boxes.queueAnswer(1);
    // A clash on a second key does not fail the merge. It still returns true, and the loss is told
    // in a box, in the log and in lastCopyMergeOmissions.
    EXPECT_TRUE(DB_Merge_Databases(source, schoolPath));
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(boxes.boxTexts()[0].contains(QStringLiteral("Exam_Results: 1 rows left out")));
    // Compared whole, not by a part, so an omission from any other table would show here as well.
    EXPECT_EQ(datastore::lastCopyMergeOmissions(), QStringLiteral("Exam_Results: 1 rows left out"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Exam_Results: 1 rows left out")));
    EXPECT_EQ(countIn(schoolPath, QStringLiteral("SELECT count(*) FROM Exam_Results")), results);
    // The tables after the clash were still merged.
    EXPECT_EQ(countIn(schoolPath,
                      QStringLiteral("SELECT count(*) FROM Holidays WHERE Day_Off = #04/18/2025#")),
              1);
}

TEST_F(CopyMerge, FailedMergeLeavesTheReceivingFileAsItWas) {
    const QString source = copySchool(QStringLiteral("broken.mdb"));
    run(source,
        QStringLiteral(
            "INSERT INTO Families (Family_Name, Family_Address) VALUES ('Ford', '7 Elm Rd')"));
    // Without its receipts table the source fails at the last table, after
    // every other table has merged into the working copy.
    run(source, QStringLiteral("DROP TABLE Receipts"));
    const QStringList before = dumpFile(schoolPath);
    // Taken after the source was made, so that file is in both listings and only something the
    // merge left behind can make them differ.
    const QStringList filesBefore = filesIn(tempDir.path());

    boxes.queueAnswer(1);
    EXPECT_FALSE(DB_Merge_Databases(source, schoolPath));
    expectNothingOpen();
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(boxes.boxTexts()[0].startsWith(
        QStringLiteral("Unexpected error merging database table Receipts")));
    ASSERT_TRUE(QFile::exists(schoolPath));
    // Ford had already been merged by the time Receipts failed, so an unchanged dump shows that
    // the work was done away from the receiving file.
    EXPECT_EQ(dumpFile(schoolPath), before);
    EXPECT_EQ(filesIn(tempDir.path()), filesBefore);
}

TEST_F(CopyMerge, MergeIntoAMissingFileChangesNothing) {
    boxes.queueAnswer(1);
    EXPECT_FALSE(DB_Merge_Databases(schoolPath, tempPath(QStringLiteral("missing.mdb"))));
    expectNothingOpen();
    // Opening a missing file for writing could create it, and an empty database under that name
    // would then look like a real one.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("missing.mdb"))));
}

TEST_F(CopyMerge, PathsReachTheEngineWhateverTheyHold) {
    // Quotes, brackets, semicolons and a second DATABASE= in the folder and
    // file names.
    const QString folder = tempPath(QStringLiteral("it's \"odd\";] [;DATABASE=x;]"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // If the path were pasted unquoted into a statement, the text after ";DATABASE=" could be
    // taken for another file and the "]" could end a name too early.
    const QString source = folder + QStringLiteral("/a;DATABASE=school.mdb;].mdb");
    ASSERT_TRUE(QFile::copy(schoolPath, source));
    run(source,
        QStringLiteral(
            "INSERT INTO Families (Family_Name, Family_Address) VALUES ('Ford', '7 Elm Rd')"));

    EXPECT_TRUE(DB_Merge_Databases(source, schoolPath));
    EXPECT_EQ(countIn(schoolPath,
                      QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Ford'")),
              1);

    const QString target = newDatabase(folder + QStringLiteral("/new \"term\" ;].mdb"));
    EXPECT_TRUE(DB_Copy_DB_For_NewTerm(schoolPath, target, true));
    // Ford was added to the odd source only, merged into the school and copied on to this target,
    // so a count of 1 shows that both calls reached the right files.
    EXPECT_EQ(
        countIn(target, QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Ford'")),
        1);
}

} // namespace
