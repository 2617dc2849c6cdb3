// Whole database files: opening with the version test, the one-database
// rule, the lock file, closing, the system row, the file locations,
// compacting, repairing, recycling and deleting.
#include "datastore/tests/datastore_test_support.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"

#include "services/Globals.h"

#include <QDir>
#include <QFile>

using namespace datastore_test;

namespace {

// Runs the calls that open, close, compact, repair, recycle and delete whole database files in a
// temporary folder. A test builds its file with newDatabase, setVersion or writeFile, makes the
// call and then compares four things: the return value, the boxes shown, the global database state
// and the files on disk. An answer is queued before a call that should show a box, and the number
// of boxes proves that no other appeared. The globals are shared with the code under test, so a
// database is closed before the next one is opened.
class FilesTest : public DatastoreTest {
protected:
    QString newDatabase(const QString& fileName) {
        // The tests open the result straight away, which the one-database rule allows only because
        // the creation leaves no database current.
        QString name = tempPath(fileName);
        EXPECT_TRUE(DB_Create_Database(name, true));
        return name;
    }

    void setVersion(const QString& name, int version) {
        // Only the number in the system row changes and the tables keep their present layout. That
        // is enough for the version test on opening, but it does not make a file that a real
        // upgrade could work on.
        withFile(name, [version](db::Database& database) {
            database.execute(QStringLiteral("UPDATE Sys_tab SET s_DB_Type = %1").arg(version),
                             db::dbFailOnError);
        });
    }

    static void writeFile(const QString& path, const QByteArray& data) {
        QFile file(path);
        // A fatal check needs a function that returns void, and it leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
};

TEST_F(FilesTest, LockFileExistsWhileOpenAndIsGoneAfterClose) {
    const QString name = newDatabase(QStringLiteral("Term.mdb"));
    QString opened;
    ASSERT_TRUE(DB_Open_Database(name, false, opened));
    EXPECT_EQ(opened, name);
    EXPECT_EQ(DB_Database_Name, name);
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("Term.ldb"))));

    DB_Close_All();
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Term.ldb"))));
    EXPECT_EQ(DB_Database_Name, QString());
    EXPECT_EQ(DB_Database, nullptr);
    // The workspace is looked at as well as the pointer, because a database could still be open in
    // it after DB_Database was cleared.
    EXPECT_TRUE(DB_Workspace->databases().empty());

    // Nothing open: closing all leaves the name as it was.
    DB_Database_Name = QStringLiteral("kept");
    DB_Close_All();
    EXPECT_EQ(DB_Database_Name, QStringLiteral("kept"));
}

TEST_F(FilesTest, OnlyOneDatabaseIsOpenAtATime) {
    const QString first = newDatabase(QStringLiteral("First.mdb"));
    const QString second = newDatabase(QStringLiteral("Second.mdb"));
    QString opened;
    ASSERT_TRUE(DB_Open_Database(first, false, opened));
    // Kept to show that the later calls neither reopen nor replace the database: its address must
    // stay the same.
    db::Database* const current = DB_Database;

    // The same file again, in other letters: nothing changes.
    EXPECT_TRUE(DB_Open_Database(first.toUpper(), false, opened));
    EXPECT_EQ(opened, QString());
    EXPECT_EQ(DB_Database, current);

    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(DB_Open_Database(second, false, opened));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts()[0], QStringLiteral("There is already a database open - ") + first +
                                 QStringLiteral("\r\nCouldn't open ") + second);
    EXPECT_EQ(DB_Database, current);
    EXPECT_EQ(DB_Database_Name, first);
    EXPECT_EQ(DB_Workspace->databases().size(), 1u);
    // The refused database must not look as if it were in use, so no lock file may be left beside
    // it.
    EXPECT_FALSE(QFile::exists(db::lockFileName(second)));
}

TEST_F(FilesTest, VersionsOtherThan14AreRefusedAndClosed) {
    // A newer version is refused whether or not an upgrade is allowed, since there is no way back.
    // An older one is refused outright only when upgrades are not allowed; otherwise the user is
    // asked, as the next test shows.
    struct Case {
        int version;
        bool allowUpgrade;
        QString message;
    };
    const QString newer = QStringLiteral("This program cannot use this database version. \r\n"
                                         "Please contact your Supplier for a more  recent version "
                                         "of the software.\r\nCouldn't open ");
    const Case cases[] = {
        {15, false, newer},
        {15, true, newer},
        {13, false,
         QStringLiteral("This database is an old version. \r\n\r\nYou need to upgrade it")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        boxes.clear();
        const QString name =
            newDatabase(QStringLiteral("V%1%2.mdb").arg(c.version).arg(c.allowUpgrade));
        setVersion(name, c.version);
        boxes.queueAnswer(ui::AnswerOk);
        // Starts with a value so that the check below proves that a failed open clears it.
        QString opened = QStringLiteral("stale");
        EXPECT_FALSE(DB_Open_Database(name, c.allowUpgrade, opened));
        EXPECT_EQ(opened, QString());
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].startsWith(c.message)) << boxTexts()[0].toStdString();
        // The version can be read only after the file is open, so a refusal has to undo that open
        // completely: pointer, workspace, lock file and name.
        EXPECT_EQ(DB_Database, nullptr);
        EXPECT_TRUE(DB_Workspace->databases().empty());
        EXPECT_FALSE(QFile::exists(db::lockFileName(name)));
        EXPECT_EQ(DB_Database_Name, QString());
    }
}

TEST_F(FilesTest, AnUpgradeIsRefusedBeforeAnythingIsWritten) {
    const QString name = newDatabase(QStringLiteral("Term.mdb"));
    // An old version number is enough here, because both attempts end before any table is
    // upgraded.
    setVersion(name, 9);
    const QString copy = tempPath(QStringLiteral("uTerm.mdb"));

    // The user says No.
    boxes.queueAnswer(ui::AnswerNo);
    QString opened;
    EXPECT_FALSE(DB_Open_Database(name, true, opened));
    // The upgrade works on a copy named with a leading "u". After a No even that copy must not
    // exist.
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(DB_Workspace->databases().empty());

    // The copy's name is taken.
    boxes.clear();
    writeFile(copy, "not ours");
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(DB_Open_Database(name, true, opened));
    // Just one box: with the name taken, the user is told so and is not asked first whether to
    // upgrade.
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts()[0], QStringLiteral("This database is an old version. \r\n\r\n"
                                            "The default upgrade database name already exists. "
                                            "You need to upgrade it."));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file under the copy's name belongs to someone else, so its bytes must be the same after
    // the refusal.
    EXPECT_EQ(file.readAll(), QByteArray("not ours"));
    EXPECT_TRUE(DB_Workspace->databases().empty());
}

TEST_F(FilesTest, AMissingSystemRowMakesTheFileUnusable) {
    const QString name = newDatabase(QStringLiteral("NoRow.mdb"));
    withFile(name, [](db::Database& database) {
        database.execute(QStringLiteral("DELETE * FROM Sys_tab"), db::dbFailOnError);
    });
    boxes.queueAnswer(ui::AnswerOk);
    QString opened;
    // The version is kept in the row that was deleted, so there is nothing to compare, and
    // allowing an upgrade makes no difference.
    EXPECT_FALSE(DB_Open_Database(name, true, opened));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts()[0], QStringLiteral("The System Table has been deleted, so this database "
                                            "cannot be used. "));
    EXPECT_TRUE(DB_Workspace->databases().empty());
}

TEST_F(FilesTest, AFileThatIsNotADatabaseIsReported) {
    const QString name = tempPath(QStringLiteral("Notes.mdb"));
    writeFile(name, "just some text\r\n");
    boxes.queueAnswer(ui::AnswerOk);
    QString opened;
    EXPECT_FALSE(DB_Open_Database(name, false, opened));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("Could not open the database\r\n") + name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text is read back because an open that wrote to the file, or created a database over it,
    // would destroy what the user had there.
    EXPECT_EQ(file.readAll(), QByteArray("just some text\r\n"));
}

TEST_F(FilesTest, SystemRowUpdateWritesOnlyTheBackupColumns) {
    const QString name = newDatabase(QStringLiteral("Backup.mdb"));
    QString opened;
    ASSERT_TRUE(DB_Open_Database(name, false, opened));
    const double created = DB_Sys.s_Creation_Date;
    DB_Sys.s_Backup_Date = db::Value::fromDate(QDate(2025, 2, 3)).toDate();
    DB_Sys.s_Backup_filename = QStringLiteral("/backups/Backup1.mdb");
    // Changed in memory only. The update must leave this column alone, or the file would be taken
    // for a version 3 database at the next open.
    DB_Sys.s_DB_Type = 3;
    ASSERT_TRUE(DB_Update_Sys(DB_Sys));

    Sys_Record read;
    ASSERT_TRUE(DB_Read_Sys(read));
    // Still 14, although the record passed to the update said 3, while the two backup values below
    // did reach the file.
    EXPECT_EQ(read.s_DB_Type, 14);
    EXPECT_EQ(read.s_Creation_Date, created);
    EXPECT_EQ(db::Value::fromDate(read.s_Backup_Date).toQDate(), QDate(2025, 2, 3));
    EXPECT_EQ(read.s_Backup_filename, QStringLiteral("/backups/Backup1.mdb"));

    // A Null style reads as 2; a version below 13 reads no file names.
    DB_Database->execute(QStringLiteral("UPDATE Sys_tab SET s_Style_Type = Null, "
                                        "s_Filename_InvTerm = \"/x.sql\""),
                         db::dbFailOnError);
    ASSERT_TRUE(DB_Read_Sys(read));
    EXPECT_EQ(read.s_Style_Type, 2);
    EXPECT_EQ(read.s_Filename_InvTerm, QStringLiteral("/x.sql"));
    // The row now asks for style 1 and still holds "/x.sql", but its version is 12.
    DB_Database->execute(QStringLiteral("UPDATE Sys_tab SET s_DB_Type = 12, s_Style_Type = 1"),
                         db::dbFailOnError);
    ASSERT_TRUE(DB_Read_Sys(read));
    // Below version 13 the stored style and file names are not used: the style reads as 2 in spite
    // of the 1 in the row, and the name comes back empty.
    EXPECT_EQ(read.s_Style_Type, 2);
    EXPECT_EQ(read.s_Filename_InvTerm, QString());
}

// The file locations of the row against the setting, in memory only.
TEST_F(FilesTest, FileLocationsAreReconciledWithTheSettings) {
    // One combination of the style in the row and the File_Locations setting. Equal values open
    // without a box, different ones with one. With style 1 in the row its file name wins; with 2
    // against a setting of 1 the name is rebuilt from the folders in the settings; with 2 and 2
    // the setting stays as it was.
    struct Case {
        int rowStyle;
        int setting;
        bool message;
        int settingAfter;
        QString termScript; // expected CrTermInv_File afterwards
    };
    const QString settingsScript = tempPath(QStringLiteral("scripts/InTerms.sql"));
    const Case cases[] = {
        {2, 2, false, 2, settingsScript},
        {1, 2, true, 1, QStringLiteral("/db/InTerms.sql")},
        {2, 1, true, 1, QStringLiteral("/new/scripts/InTerms.sql")},
        {1, 1, false, 1, QStringLiteral("/db/InTerms.sql")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        boxes.clear();
        const QString name = newDatabase(QStringLiteral("Loc%1.mdb").arg(n++));
        withFile(name, [&c](db::Database& database) {
            database.execute(QStringLiteral("UPDATE Sys_tab SET s_Style_Type = %1, "
                                            "s_Filename_InvTerm = \"/db/InTerms.sql\", "
                                            "s_Filename_InvAct = \"  \"")
                                 .arg(c.rowStyle),
                             db::dbFailOnError);
        });
        // Set after the database is created and just before it is opened, because the open is what
        // compares them with the row.
        Glob_Settings.File_Locations = quint8(c.setting);
        // The folders and the old file names have different paths, so the result shows which
        // source a name came from.
        Glob_Settings.User_Dir = QStringLiteral("/new/scripts");
        Glob_Settings.Repfmt_Dir = QStringLiteral("/new/repfmts");
        Glob_Settings.CrTermInv_File = settingsScript;
        Glob_Settings.CrActInv_File = QStringLiteral("/old/InActDts.sql");
        // These selections are filled on purpose, so that the reset during the open can be seen at
        // the end of the loop.
        Glob_Sel_Terms.append(4);
        Glob_Pupil_Id = 12;
        if (c.message) {
            boxes.queueAnswer(ui::AnswerOk);
        }
        QString opened;
        ASSERT_TRUE(DB_Open_Database(name, false, opened));
        EXPECT_EQ(boxTexts().size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(boxTexts()[0],
                      QStringLiteral("This database is out of sync with the settings file. "
                                     "\r\nYou should check the values in Change "
                                     "Defaults."));
        }
        EXPECT_EQ(Glob_Settings.File_Locations, c.settingAfter);
        EXPECT_EQ(Glob_Settings.CrTermInv_File, c.termScript);
        // The only case that builds the names from folders: "/new/scripts" gives
        // "/new/scripts/InActDts.sql". In the others the row's name is two blanks and the old
        // setting is kept.
        if (c.rowStyle == 2 && c.setting == 1) {
            EXPECT_EQ(Glob_Settings.CrActInv_File, QStringLiteral("/new/scripts/InActDts.sql"));
            EXPECT_EQ(Glob_Settings.RepLst_File, QStringLiteral("/new/repfmts/zrepfmt.lst"));
        } else {
            EXPECT_EQ(Glob_Settings.CrActInv_File, QStringLiteral("/old/InActDts.sql"))
                << "a blank name in the row does not replace the setting";
        }
        EXPECT_TRUE(Glob_Sel_Terms.isEmpty()) << "every open resets the selections";
        EXPECT_EQ(Glob_Pupil_Id, -1);
        // The next case opens another file, which would be refused while this one is open.
        DB_Close_All();
    }
}

TEST_F(FilesTest, CompactWritesANewFileAndAFailureLeavesNoTarget) {
    const QString source = newDatabase(QStringLiteral("Source.mdb"));
    // A target without extension gets ".mdb", like a created file.
    EXPECT_TRUE(DB_Compact_Database(source, tempPath(QStringLiteral("Copy"))));
    QString opened;
    // Opening the result shows more than that a file exists: it has to pass the version test, so
    // the system row was carried over too.
    ASSERT_TRUE(DB_Open_Database(tempPath(QStringLiteral("Copy.mdb")), false, opened));
    DB_Close_All();

    // A source that is not there: reported, no target left.
    boxes.queueAnswer(ui::AnswerOk);
    const QString target = tempPath(QStringLiteral("Failed.mdb"));
    // The source is missing, so the compact fails at its start. The box speaks of destroying the
    // new version, and a leftover target would be mistaken for a good copy.
    EXPECT_FALSE(DB_Compact_Database(tempPath(QStringLiteral("Missing.mdb")), target));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(
        QStringLiteral("Error compacting database.\r\nThe new version will be destroyed.")));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(FilesTest, AFailedCompactNeverDeletesAFileItDidNotMake) {
    const QString source = newDatabase(QStringLiteral("Source.mdb"));
    const QString target = tempPath(QStringLiteral("Existing.mdb"));
    writeFile(target, "precious");
    boxes.queueAnswer(ui::AnswerOk);
    // The clean-up after a failure may delete only a target that the call itself made. Here the
    // file was there first, so the call must fail and leave its bytes alone.
    EXPECT_FALSE(DB_Convert_Database(source, target));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("precious"));
}

TEST_F(FilesTest, RepairReportsItsOutcome) {
    const QString name = newDatabase(QStringLiteral("Sound.mdb"));
    EXPECT_TRUE(DB_Repair_Database(name));
    // Success is told in the log only and failure in a box, so the two halves of this test look in
    // different places.
    EXPECT_TRUE(logText().contains(QStringLiteral("Successfully repaired database ") + name));
    EXPECT_TRUE(boxTexts().isEmpty());

    const QString junk = tempPath(QStringLiteral("Junk.mdb"));
    // Long enough to hold a database header, but filled with one letter, so it cannot be read as a
    // database.
    writeFile(junk, QByteArray(4096, 'x'));
    boxes.queueAnswer(ui::AnswerOk);
    EXPECT_FALSE(DB_Repair_Database(junk));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("Could not repair this database.")));
}

TEST_F(FilesTest, DeletingRemovesFileAndLockAndCountsAMissingFileAsDone) {
    const QString name = tempPath(QStringLiteral("Gone.mdb"));
    writeFile(name, "db");
    writeFile(tempPath(QStringLiteral("Gone.ldb")), "lock");
    // A file called just "ldb" is what would be hit if the lock name were built from the ending
    // alone, without the name before it.
    const QString unrelated = tempPath(QStringLiteral("ldb"));
    writeFile(unrelated, "keep");

    DB_Delete_Database_Files(name);
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Gone.ldb"))));
    EXPECT_TRUE(QFile::exists(unrelated));
    // Deleting the lock file does not add a line of its own, so two files gone give one entry.
    EXPECT_EQ(logText().count(QStringLiteral("The database ") + name +
                              QStringLiteral(" has been deleted.")),
              1);

    DB_Delete_Database_Files(name); // nothing there: still counts as deleted
    // A file that is already missing is logged like a deleted one, so the count goes from 1 to 2
    // and no box appears.
    EXPECT_EQ(logText().count(QStringLiteral(" has been deleted.")), 2);
    EXPECT_TRUE(boxTexts().isEmpty());

    // A folder that is not there is a failure.
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    const QString nowhere = tempPath(QStringLiteral("nowhere/School.mdb"));
    DB_Delete_Database_Files(nowhere);
    // The database and its lock file are reported separately, hence two boxes and the two answers
    // queued above.
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_TRUE(
        boxTexts()[0].startsWith(QStringLiteral("Error trying to delete the database ") + nowhere));
    EXPECT_TRUE(boxTexts()[1].startsWith(
        QStringLiteral("Error trying to delete the database ldb ") + nowhere));
    EXPECT_EQ(logText().count(QStringLiteral(" has been deleted.")), 2);
}

TEST_F(FilesTest, RecyclingADatabaseWithoutLockFile) {
    // On Linux the trash is kept under this folder, so the file goes into the test's own folder
    // and not into the user's trash.
    qputenv("XDG_DATA_HOME", tempPath(QStringLiteral("xdg")).toLocal8Bit());
    QDir().mkpath(tempPath(QStringLiteral("xdg")));
    const QString name = tempPath(QStringLiteral("Old.mdb"));
    writeFile(name, "db");
    const bool recycled = DB_Recycle_Database(name);
    // Taken back before either outcome is looked at, so the early return below cannot leave the
    // setting to later tests.
    qunsetenv("XDG_DATA_HOME");
    if (!recycled) {
        // No trash on this volume: reported, the file stays.
        EXPECT_TRUE(QFile::exists(name));
        boxes.clear();
        return;
    }
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_EQ(logText().count(QStringLiteral("The database ") + name +
                              QStringLiteral(" has been deleted.")),
              1);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FilesTest, TheLockFileNameReplacesTheLastThreeCharacters) {
    // The last three characters are dropped whatever they are and "ldb" is added, so "school.MDB"
    // becomes "school.ldb". The name must therefore end in a three-letter extension.
    EXPECT_EQ(db::lockFileName(QStringLiteral("/data/school.MDB")),
              QStringLiteral("/data/school.ldb"));
    // Only a name without an extension gets ".mdb"; one that has another ending keeps it.
    EXPECT_EQ(datastore::databaseFileName(QStringLiteral("/data/New")),
              QStringLiteral("/data/New.mdb"));
    EXPECT_EQ(datastore::databaseFileName(QStringLiteral("/data/New.db")),
              QStringLiteral("/data/New.db"));
    // The "u" goes in front of the file name and not of the path, so the copy lies in the same
    // folder as the original.
    EXPECT_EQ(datastore::upgradeCopyName(QStringLiteral("/school/Term.mdb")),
              QStringLiteral("/school/uTerm.mdb"));
}

} // namespace

namespace {

// Gives one entry for each index, its name and then its fields in order, such as
// "Register_By_Course Course_id,Register_id,Pupil_id". An index of the same name on other fields,
// or on the same fields in another order, is a different entry. A table that is not found gives an
// empty list.
QStringList tableIndexes(db::Database& database, const QString& tableName) {
    QStringList names;
    for (const db::TableInfo& table : database.tableDefs())
        if (table.name == tableName)
            for (const db::IndexInfo& index : table.indexes)
                names << index.name + QLatin1Char(' ') + index.fields.join(QLatin1Char(','));
    return names;
}

} // namespace

// A file made before the joins' indexes were (or whose table lost one) gets
// each when it is opened, once; an index of that name on other fields is
// kept.
TEST_F(FilesTest, OpeningAFileWithoutTheJoinIndexAddsIt) {
    const struct {
        const char* table;
        const char* index;
        const char* fields;
        const char* otherField;
    } cases[] = {
        {"Invoice_Lines", "Inv_Lines_Pupil_Course", "Inv_Line_Pupil_id,Inv_Line_Course_id",
         "Inv_Line_Exam_id"},
        {"Register_Courses", "Register_By_Course", "Course_id,Register_id,Pupil_id", "Pupil_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const QString table = QString::fromLatin1(c.table);
        const QString index = QString::fromLatin1(c.index);
        const QString indexed = index + QLatin1Char(' ') + QString::fromLatin1(c.fields);
        const QString drop = QStringLiteral("DROP INDEX %1 ON %2").arg(index, table);
        const QString name = newDatabase(QStringLiteral("Older_%1.mdb").arg(table));
        {
            // Opened directly and not through DB_Open_Database, which would put the dropped index
            // back at once.
            db::Workspace ws;
            db::Database& d = ws.openDatabase(name);
            d.execute(drop, db::dbFailOnError);
            EXPECT_FALSE(tableIndexes(d, table).contains(indexed));
            ws.close();
        }
        QString opened;
        ASSERT_TRUE(DB_Open_Database(name, false, opened));
        EXPECT_TRUE(tableIndexes(*DB_Database, table).contains(indexed));
        // The open has already added what was missing, so a second call finds nothing to do and
        // returns an empty list.
        EXPECT_TRUE(datastore::addMissingJoinIndexes(*DB_Database).isEmpty());
        DB_Close_All();

        const QString other = index + QLatin1Char(' ') + QString::fromLatin1(c.otherField);
        {
            db::Workspace ws;
            db::Database& d = ws.openDatabase(name);
            // The index was added again by the open above, so it has to be dropped before its name
            // can be used for another field.
            d.execute(drop, db::dbFailOnError);
            d.execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                          .arg(index, table, QString::fromLatin1(c.otherField)),
                      db::dbFailOnError);
            ws.close();
        }
        ASSERT_TRUE(DB_Open_Database(name, false, opened));
        // The missing index is looked for by name alone. The one found under that name stays on
        // its own field, and the usual one is not made beside it.
        EXPECT_TRUE(tableIndexes(*DB_Database, table).contains(other));
        EXPECT_FALSE(tableIndexes(*DB_Database, table).contains(indexed));
        DB_Close_All();
    }
}
