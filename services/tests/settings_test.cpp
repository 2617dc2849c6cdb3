/*
 * Drives the settings code through first runs, stored values, replaced defaults and a store that
 * cannot be written. Each test fills the key store, queues the answers the message boxes will
 * take, calls the program and then compares three things: the stored keys, the settings structure
 * and the box texts. The answers must be queued before the call that raises the boxes. Settings,
 * log path and ending flag are globals, so the fixture puts them back around each test.
 */
#include "platform/ui/ending.h"
#include "platform/ui/files.h"
#include "platform/ui/settings.h"
#include "platform/ui/testing/uitest.h"
#include "services/Globals_Main.h"
#include "services/testing/Shipped_Scripts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives each test blank globals and short access to the "Startup" section. The globals outlive a
// test object, so both SetUp and TearDown reset the settings and the ending flag; without that,
// one test's paths could satisfy or spoil the next one's checks.
class SettingsTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The expected defaults are built by appending to F and compared as text, so the path must
        // be in its clean form, with forward slashes and no trailing one.
        F = QDir::cleanPath(tempDir.path());
        // Carries a version on purpose: the first-run question is expected to show "Brevalto"
        // alone.
        Glob_App_Title = "Brevalto 1.0";
        ui::testing::resetEnding();
        Glob_Settings = Startup_Settings();
        Glob_Log_File.clear();
    }
    void TearDown() override {
        Glob_Settings = Startup_Settings();
        ui::testing::resetEnding();
        UiTest::TearDown();
    }
    static QString stored(const QString& key) { return ui::getSetting("Startup", key, "<none>"); }
    static void store(const QString& key, const QString& value) {
        ui::saveSetting("Startup", key, value);
    }
    QString F;
};

TEST_F(SettingsTest, FirstRunYesWritesEveryDefaultUnderTheProgramFolder) {
    // 6 answers Yes and 1 acknowledges the notice. The order matters, as answers are queued in the
    // order the boxes come up.
    boxes.queueAnswers({6, 1}); // first-run question, then the default-database notice
    Glob_Read_Settings(Glob_Settings);
    // Fatal, because the checks below index both boxes.
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, "Could not open the settings file, section for Brevalto\r\n"
                                     "Is this the first time that you have run this program?");
    EXPECT_EQ(boxes.boxes()[0].style, 36);
    EXPECT_EQ(boxes.boxes()[1].text,
              "The default database has been changed to " + F + "/database/Demo.mdb");
    EXPECT_EQ(boxes.boxes()[1].style, 64);
    EXPECT_FALSE(ui::endingRequested());

    // What ships stays beside the program; what the program writes goes to
    // the user's folders.
    const QString documents = ui::documentsFolder();
    const QString data = ui::dataFolder();
    // If either folder were the program folder, the table below could not show which of them a
    // default was built from.
    ASSERT_NE(documents, F);
    ASSERT_NE(data, F);
    const QList<std::pair<QString, QString>> expected = {
        {"$GD", documents},
        {"$XD", F + "/repfmts"},
        {"$RL", F + "/repfmts/zrepfmt.lst"},
        {"$UD", data + "/scripts"},
        {"$LF", data + "/Velmora.log"},
        {"$CT", data + "/scripts/InTerms.sql"},
        {"$CA", data + "/scripts/InActDts.sql"},
        {"$CC", data + "/scripts/CrsCosts.sql"},
        {"$FL", "2"},
        {"$CQ", "1"},
        {"$DF", F + "/database/Demo.mdb"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(stored(key), value) << key.toStdString();
    // With every listed key already matched, an equal size proves that no further key was written.
    EXPECT_EQ(ui::settingKeys("Startup").size(), expected.size());
    EXPECT_EQ(Glob_Settings.Default_DB, F + "/database/Demo.mdb");
    EXPECT_EQ(Glob_Settings.Log_File, data + "/Velmora.log");
    EXPECT_EQ(Glob_Settings.Course_Order_Qry, "Qry_Order_Courses_Title");
    EXPECT_EQ(Glob_Settings.File_Locations, 2);
}

TEST_F(SettingsTest, FirstRunPutsTheShippedScriptsWhereTheSettingsNameThem) {
    // The program's own scripts, somewhere else than the program folder (a
    // program folder that cannot be written).
    const QString shipped = tempPath("installed/scripts");
    QDir().mkpath(shipped);
    // A failed ASSERT_TRUE leaves only this lambda, not the test, and needs it to return void.
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(shipped + "/CrsCosts.sql", "costs\r\n");
    write(shipped + "/InTerms.sql", "terms\r\n");
    write(shipped + "/InActDts.sql", "activities\r\n");
    // The source is made read-only so that the isWritable check further down proves the installed
    // copy does not keep that permission.
    QFile::setPermissions(shipped + "/CrsCosts.sql", QFileDevice::ReadOwner);
    // A script of the school's own already in the folder stays.
    const QString scripts = ui::dataFolder() + "/scripts";
    QDir().mkpath(scripts);
    write(scripts + "/InTerms.sql", "our own\r\n");
    // Must come before the settings are read, since the first run is what copies the scripts.
    Glob_Set_Shipped_Scripts_Folder(shipped);

    boxes.queueAnswers({6, 1});
    Glob_Read_Settings(Glob_Settings);
    EXPECT_FALSE(ui::endingRequested());
    // "<missing>" keeps an absent file from looking like an empty one.
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(Glob_Settings.User_Dir, scripts);
    EXPECT_EQ(read(Glob_Settings.CrCosts_File), "costs\r\n");
    EXPECT_EQ(read(Glob_Settings.CrActInv_File), "activities\r\n");
    EXPECT_EQ(read(Glob_Settings.CrTermInv_File), "our own\r\n");
    // The copy can be changed by the school.
    EXPECT_TRUE(QFileInfo(Glob_Settings.CrCosts_File).isWritable());

    // Where the folder holds them itself, there is nothing to do.
    Glob_Set_Shipped_Scripts_Folder(scripts);
    EXPECT_TRUE(Glob_Install_Default_Scripts(scripts));
    // Without them, nothing is copied and the failure is only logged.
    Glob_Set_Shipped_Scripts_Folder(tempPath("nowhere"));
    EXPECT_FALSE(Glob_Install_Default_Scripts(tempPath("other")));
    EXPECT_EQ(boxes.boxes().size(), 2);
    // TearDown does not reset this folder, so the test does; the next check shows that an empty
    // name brings back a default ending in "/scripts".
    Glob_Set_Shipped_Scripts_Folder(QString());
    EXPECT_TRUE(Glob_Shipped_Scripts_Folder().endsWith("/scripts"));
}

TEST_F(SettingsTest, FirstRunNoWritesNothingAndEnds) {
    boxes.queueAnswer(7);
    Glob_Read_Settings(Glob_Settings);
    EXPECT_TRUE(ui::endingRequested());
    EXPECT_TRUE(ui::settingKeys("Startup").isEmpty());
}

TEST_F(SettingsTest, FirstRunWithAStoreThatCannotBeWrittenEnds) {
    // A directory stands where the settings file should be. Nothing can be read from it, so the
    // first-run question comes up, and the write after Yes fails with error 75. The second queued
    // answer then serves the error box instead of the database notice.
    QDir().mkpath(tempPath("blocked.ini"));
    ui::setSettingsFile(tempPath("blocked.ini"));
    boxes.queueAnswers({6, 1});
    Glob_Read_Settings(Glob_Settings);
    EXPECT_TRUE(ui::endingRequested());
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].text, "Could NOT replace default values \r\n"
                                     "75 : Path/File access error");
    EXPECT_EQ(boxes.boxes()[1].style, 16);
}

// A key stored empty and a key left out are treated alike: $RL (empty) and $CA (absent) both get
// their default file. Values that are present, such as $CT, are kept as stored.
TEST_F(SettingsTest, StoredValuesAreReadBackAndGapsFilled) {
    store("$DF", "/srv/school.mdb");
    store("$XD", "");
    store("$RL", "");
    store("$FL", "1");
    store("$UD", "/srv/scripts");
    store("$CT", "/srv/terms.sql");
    Glob_Read_Settings(Glob_Settings);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(ui::endingRequested());
    EXPECT_EQ(Glob_Settings.Default_DB, "/srv/school.mdb");
    EXPECT_EQ(Glob_Settings.Repfmt_Dir, "") << "folders are not filled";
    EXPECT_EQ(Glob_Settings.Log_File, "") << "an empty log path turns logging off";
    EXPECT_EQ(Glob_Settings.RepLst_File, F + "/repfmts/zrepfmt.lst");
    EXPECT_EQ(Glob_Settings.CrTermInv_File, "/srv/terms.sql");
    EXPECT_EQ(Glob_Settings.CrActInv_File, ui::dataFolder() + "/scripts/InActDts.sql")
        << "the default script folder, not the stored one";
    EXPECT_EQ(Glob_Settings.File_Locations, 1);
}

TEST_F(SettingsTest, FileLocationsAndCourseOrderFromTheStore) {
    struct Case {
        const char* fl; // nullptr: missing
        int fileLocations;
        const char* cq;
        QString query;
        bool invalidCall;
    };
    // For $FL only 1 and 2 are seen to be kept; missing, "x", "0" and "300" all give 2. For $CQ, 2
    // to 4 choose an order, while missing or "x" quietly gives the title order. "7" gives the
    // title order too, but with a box, because it is a number outside the known orders.
    const Case cases[] = {
        {"2", 2, "3", "Qry_Order_Courses_Location", false},
        {nullptr, 2, nullptr, "Qry_Order_Courses_Title", false},
        {"x", 2, "7", "Qry_Order_Courses_Title", true},
        {"0", 2, "x", "Qry_Order_Courses_Title", false},
        {"1", 1, "4", "Qry_Order_Courses_Location_Day", false},
        {"300", 2, "2", "Qry_Order_Courses_Day", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fl ? c.fl : "-") + "/" + (c.cq ? c.cq : "-"));
        // Starts each case from an empty store; otherwise the "2" of the first case would still be
        // there for the second, which needs $FL missing.
        QFile::remove(ui::settingsFile());
        // One stored value is enough to keep the first-run question from appearing.
        store("$DF", "x.mdb");
        if (c.fl)
            store("$FL", c.fl);
        if (c.cq)
            store("$CQ", c.cq);
        boxes.clear();
        if (c.invalidCall)
            boxes.queueAnswer(1);
        // A local structure, so the results must come through the argument and not through
        // Glob_Settings.
        Startup_Settings s;
        Glob_Read_Settings(s);
        EXPECT_EQ(s.File_Locations, c.fileLocations);
        EXPECT_EQ(s.Course_Order_Qry, c.query);
        EXPECT_EQ(boxes.boxTexts(),
                  c.invalidCall ? QStringList{"Invalid call to routine DB_Convert_Course_Qry"}
                                : QStringList{});
    }
}

TEST_F(SettingsTest, CourseOrderConversion) {
    struct Case {
        QString name;
        short index;
        QString nameAfter;
        short indexAfter;
        bool invalidCall;
    };
    // An empty name is looked up by index, and a name with index 0 by name. So ("", 2) becomes the
    // day order, and the padded location name gives 3 while keeping its spaces. Matching is
    // case-sensitive: the lower-case day name falls back to title, 1, without a box. Giving both a
    // name and an index, or an index outside 0 to 4, is an invalid call and also ends at title, 1.
    const Case cases[] = {
        {"", 2, "Qry_Order_Courses_Day", 2, false},
        {"", 0, "Qry_Order_Courses_Title", 1, false},
        {"", 5, "Qry_Order_Courses_Title", 1, true},
        {"", -1, "Qry_Order_Courses_Title", 1, true},
        {" Qry_Order_Courses_Location ", 0, " Qry_Order_Courses_Location ", 3, false},
        {"qry_order_courses_day", 0, "Qry_Order_Courses_Title", 1, false},
        {"Qry_Order_Courses_Day", 2, "Qry_Order_Courses_Title", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + "/" + std::to_string(c.index));
        boxes.clear();
        if (c.invalidCall)
            boxes.queueAnswer(1);
        QString name = c.name;
        short index = c.index;
        DB_Convert_Course_Qry(name, index);
        EXPECT_EQ(name, c.nameAfter);
        EXPECT_EQ(index, c.indexAfter);
        EXPECT_EQ(boxes.boxes().size(), c.invalidCall ? 1 : 0);
    }
}

TEST_F(SettingsTest, ReplaceDefaultsStoresOnlyGivenValuesUnlessAll) {
    Glob_Settings.Log_File = "/old.log";
    store("$LF", "/old.log");
    // Empty strings and a 0 for the file locations mean "not given" while the first argument is
    // false. The order name is stored as its number, so the day order becomes "2".
    ASSERT_TRUE(Glob_Replace_Defaults(false, "/reports", "", "", "", "", "", "", "",
                                      "Qry_Order_Courses_Day", 0, Glob_Settings));
    EXPECT_EQ(stored("$GD"), "/reports");
    EXPECT_EQ(stored("$LF"), "/old.log");
    EXPECT_EQ(Glob_Settings.Log_File, "/old.log");
    EXPECT_EQ(stored("$XD"), "<none>");
    EXPECT_EQ(stored("$FL"), "<none>");
    EXPECT_EQ(stored("$CQ"), "2");
    EXPECT_EQ(Glob_Settings.Course_Order_Qry, "Qry_Order_Courses_Day");
    // An unknown order name is stored as the title order.
    ASSERT_TRUE(Glob_Replace_Defaults(false, "", "", "", "", "", "", "", "", "Qry_Nothing", 1,
                                      Glob_Settings));
    EXPECT_EQ(stored("$CQ"), "1");
    EXPECT_EQ(stored("$FL"), "1");
    EXPECT_EQ(Glob_Settings.Course_Order_Qry, "Qry_Order_Courses_Title");
}

TEST_F(SettingsTest, SetDefaultDatabaseStoresAndTells) {
    // Set so that the change is logged as well as shown; SetUp leaves the path empty.
    Glob_Log_File = tempPath("Velmora.log");
    boxes.queueAnswer(1);
    EXPECT_TRUE(Glob_Set_Default_DB("/srv/new.mdb"));
    EXPECT_EQ(stored("$DF"), "/srv/new.mdb");
    EXPECT_EQ(Glob_Settings.Default_DB, "/srv/new.mdb");
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{"The default database has been changed to /srv/new.mdb"});
    QFile log(Glob_Log_File);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Compares only the end of the log, leaving open what stands before the module name.
    EXPECT_TRUE(log.readAll().endsWith(
        " -- globmain   : The default database has been changed to /srv/new.mdb .\r\n"));
    Glob_Log_File.clear();

    // From here the store cannot be written, which the earlier successful call needed.
    QDir().mkpath(tempPath("blocked.ini"));
    ui::setSettingsFile(tempPath("blocked.ini"));
    boxes.queueAnswer(1);
    EXPECT_FALSE(Glob_Set_Default_DB("/srv/other.mdb"));
    // The failed write leaves the database in use unchanged, so settings and store do not drift
    // apart.
    EXPECT_EQ(Glob_Settings.Default_DB, "/srv/new.mdb");
    // The first call's box is still in the list, hence last(); the wording after the error number
    // is left open.
    EXPECT_TRUE(boxes.boxTexts().last().startsWith("Could NOT replace database key \r\n75 : "));
}

} // namespace
