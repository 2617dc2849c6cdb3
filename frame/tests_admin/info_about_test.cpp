#include "frame/tests_admin/admin_fixture.h"

#include "datastore/General_DBdefs.h"
#include "frame/Main.h"
#include "frame/frm_About.h"
#include "frame/frm_db_stats.h"
#include "frame/screenparts.h"
#include "platform/db/value.h"
#include "platform/ui/help.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/settings.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "services/Globals.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QRandomGenerator>

namespace {

class InfoAboutTest : public AdminTest {};

TEST_F(InfoAboutTest, DatabaseInformationOfANewDatabaseShowsNoBackup) {
    const QString school = makeDatabase(QStringLiteral("School.mdb"));
    openAsDefault(school);
    showMenu();
    menu()->findChild<QAction*>(QStringLiteral("mnu_db_stats"))->trigger();
    auto* s = static_cast<frm_db_stats*>(ui::findScreen(QStringLiteral("frm_db_stats")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Database information"));
    EXPECT_EQ(s->lbl_dbfilename->text(), school);
    EXPECT_EQ(s->lbl_filesize->text(), QString::number(QFileInfo(school).size()));
    EXPECT_EQ(s->lbl_Created->text(),
              ui::formatDateTime(db::Value::fromDate(DB_Sys.s_Creation_Date).toQDateTime(),
                                 Glob_Formats.Fmt_Long_Date));
    EXPECT_FALSE(s->lbl_Created->text().isEmpty());
    EXPECT_TRUE(s->lbl_BU_date->text().isEmpty());
    EXPECT_TRUE(s->lbl_BU_file->text().isEmpty());

    // Help without a help page shows nothing; Exit returns to the menu.
    s->mnu_Help->trigger();
    s->mnu_Exit->trigger();
    EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
}

// The backup is named whole however deep it lies, as the database is: the
// row shows its start and its file within its room, the whole as the tip.
TEST_F(InfoAboutTest, DatabaseInformationNamesADeepBackupWithinItsRow) {
    openAsDefault(makeDatabase(QStringLiteral("School.mdb")));
    const QString deep =
        tempPath(QStringLiteral("a folder kept deep down by the machine/").repeated(5)) +
        QStringLiteral("Autumn backup.mdb");
    DB_Sys.s_Backup_filename = deep;
    showMenu();
    menu()->findChild<QAction*>(QStringLiteral("mnu_db_stats"))->trigger();
    auto* s = static_cast<frm_db_stats*>(ui::findScreen(QStringLiteral("frm_db_stats")));
    ASSERT_NE(s, nullptr);
    flushEvents();
    QLabel* row = s->lbl_BU_file;
    EXPECT_EQ(row->text(), deep);
    const QString shown = frame::shownText(row);
    SCOPED_TRACE(shown.toStdString());
    EXPECT_LE(row->fontMetrics().horizontalAdvance(shown), row->contentsRect().width());
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Autumn backup.mdb")));
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), row->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(row, &tip);
    EXPECT_EQ(row->toolTip(), deep);
}

TEST_F(InfoAboutTest, AboutShowsTitleVersionHelpFileAndSettingsLocation) {
    Glob_Settings.Default_DB = makeDatabase(QStringLiteral("School.mdb"));
    openAsDefault(Glob_Settings.Default_DB);
    ui::setHelpFolder(tempPath(QStringLiteral("help")));
    showMenu();
    menu()->findChild<QAction*>(QStringLiteral("mnu_About"))->trigger();
    auto* s = static_cast<frm_About*>(ui::findScreen(QStringLiteral("frm_About")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(s->lbl_App_Name->text(), QStringLiteral("Brevalto"));
    // The build's own revision, never left at 0.
    ASSERT_GT(frame::versionRevision(), 0);
    EXPECT_EQ(s->lbl_app_revision->text(),
              QStringLiteral("1.0.") + QString::number(frame::versionRevision()));
    EXPECT_EQ(s->lbl_company_name->text(), frame::versionInformation().Company);
    EXPECT_EQ(s->lbl_helpfile->text(), QDir::toNativeSeparators(tempPath(QStringLiteral("help"))));
    EXPECT_EQ(s->lbl_ini_file->text(),
              QDir::toNativeSeparators(ui::settingsFile()) + QStringLiteral(" [Startup]"));
    // The close box leaves through the screen switch, back to the menu.
    s->close();
    flushEvents();
    EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_About")), nullptr);
    ui::setHelpFolder(QString());
}

// A settings file deep in its folders is named whole: the row shows its
// start and its end with the middle elided, in the room it has, and its tip
// and its text are the whole name; a short name shows as it stands.
TEST_F(InfoAboutTest, AboutNamesADeepSettingsFileWhole) {
    const QString deep =
        tempPath(QStringLiteral("a folder kept deep down by the machine/").repeated(5)) +
        QStringLiteral("Velmora.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(deep).path()));
    openAsDefault(makeDatabase(QStringLiteral("School.mdb")));
    for (const QString& file : {deep, tempPath(QStringLiteral("V.ini"))}) {
        ui::setSettingsFile(file);
        showMenu();
        menu()->findChild<QAction*>(QStringLiteral("mnu_About"))->trigger();
        auto* s = static_cast<frm_About*>(ui::findScreen(QStringLiteral("frm_About")));
        ASSERT_NE(s, nullptr);
        flushEvents();
        const QString whole = QDir::toNativeSeparators(file) + QStringLiteral(" [Startup]");
        QLabel* row = s->lbl_ini_file;
        EXPECT_EQ(row->text(), whole);
        const QString shown = frame::shownText(row);
        SCOPED_TRACE(shown.toStdString());
        EXPECT_LE(row->fontMetrics().horizontalAdvance(shown), row->contentsRect().width());
        QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), row->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(row, &tip);
        if (file == deep) {
            ASSERT_NE(shown, whole);
            const qsizetype dots = shown.indexOf(QChar(0x2026));
            ASSERT_GT(dots, 0);
            EXPECT_TRUE(whole.startsWith(shown.left(dots)));
            EXPECT_TRUE(whole.endsWith(shown.mid(dots + 1)));
            EXPECT_TRUE(shown.endsWith(QStringLiteral("Velmora.ini [Startup]")));
            EXPECT_EQ(row->toolTip(), whole);
        } else {
            EXPECT_EQ(shown, whole);
            EXPECT_TRUE(row->toolTip().isEmpty());
        }
        s->mnu_Exit->trigger();
        flushEvents();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_About")), nullptr);
    }
}

// A path shows whole or elided within its row whatever letters its folders
// are made of and whatever room the display leaves it: the two parts Qt
// keeps of an elided name are measured apart, and joined they may come a
// pixel wider than the room. Folders named at random, as a temporary folder
// is, in rows a pixel apart.
TEST_F(InfoAboutTest, APathRowShowsWithinItsRoomWhateverItsLetters) {
    ui::Screen screen(QStringLiteral("frm_Path_Rows"));
    QLabel* row = frame::addPathLabel(&screen, "lbl_Path", 120, 120, 6000);
    QRandomGenerator letters(20261217);
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QStringList over;
    for (int i = 0; i < 200; ++i) {
        QString folder = QStringLiteral("/tmp/program_screens_test-");
        for (int c = 0; c < 6; ++c)
            folder += alphabet.at(int(letters.bounded(alphabet.size())));
        row->setText(folder +
                     QStringLiteral("/a folder kept deep down by the machine").repeated(4) +
                     QStringLiteral("/school/Demo.mdb"));
        for (int pixels = 340; pixels <= 440; ++pixels) {
            row->resize(pixels, row->height());
            const QString shown = frame::shownText(row);
            if (row->fontMetrics().horizontalAdvance(shown) > row->contentsRect().width())
                over << QStringLiteral("%1 in %2 px").arg(shown).arg(row->contentsRect().width());
        }
    }
    EXPECT_TRUE(over.isEmpty()) << over.size()
                                << " rows too wide, the first: " << over.value(0).toStdString();
}

} // namespace
