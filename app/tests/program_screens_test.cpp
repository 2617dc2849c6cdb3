// The program's screens together, linked as the program links them, on the
// fixture school opened as the default database: every command of the main
// menu whose screen is there opens it, and every registered screen, however
// it is closed by its close box, hands the display back to the main menu.
// Screens added later are covered as soon as they register. The same walks
// run on the demo school a first start opens, and every screen's help
// command must open a page of the help folder that ships.
#include "app/demoschool.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Fixture_School.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "frame/testing/frametest.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/ui/help.h"
#include "platform/ui/screen.h"
#include "platform/ui/settings.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace frame::testing;

class ProgramScreensTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Glob_App_Title = QStringLiteral("Brevalto 1.0");
        Glob_Log_File = tempPath(QStringLiteral("Velmora.log"));
        Glob_Write_Log(QStringLiteral("a record for the log viewer ."));
        DB_Create_Workspace();
        ASSERT_NE(DB_Workspace, nullptr);
        const QString path = makeSchool();
        ASSERT_FALSE(path.isEmpty());
        Glob_Settings.Default_DB = path;
        QString opened;
        ASSERT_TRUE(DB_Open_Database(path, false, opened));
    }

    // The fixture school, closed again; its file.
    virtual QString makeSchool() {
        const QString path = tempPath(QStringLiteral("School.mdb"));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(datastore::testing::fixtureSchoolFile(), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // The screens that the main menu and the work screens open by name.
    static QStringList workScreens() {
        QStringList names = frame::registeredScreens();
        names.removeAll(QStringLiteral("frm_Main_Menu"));
        return names;
    }

    void expectBackOnTheMenu(const QString& from) {
        SCOPED_TRACE(from.toStdString());
        flushEvents();
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
        EXPECT_EQ(loadedNames(), QStringList{QStringLiteral("frm_Main_Menu")});
        EXPECT_TRUE(boxes.unexpected().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(boxes.pendingAnswers(), 0) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_FALSE(DB_Database_Name.isEmpty()) << "the default database is still open";
        boxes.clear();
    }

    // The questions a screen asks of the fixture school on its own when it
    // opens and closes: the term dates screen finds the fixture's stored
    // lesson counts out of step with its calendar, offers to save them, and
    // asks again on leaving; both are declined here.
    void queueScreenQuestions(const QString& screen) {
        if (screen == QStringLiteral("frm_Dates"))
            boxes.queueAnswers({ui::AnswerNo, ui::AnswerNo});
        // The reports screen reads the school's report list and the default
        // printer when it opens: an empty list and a printer of our own.
        if (screen == QStringLiteral("frm_Reports")) {
            Glob_Settings.Repfmt_Dir = tempPath(QStringLiteral("formats"));
            QDir().mkpath(Glob_Settings.Repfmt_Dir);
            Glob_Settings.RepLst_File = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
            QFile list(Glob_Settings.RepLst_File);
            list.open(QIODevice::WriteOnly);
            report::testing::setDefaultPrinter(report::PrinterSettings{
                QStringLiteral("Office"), report::paper::A4, report::orientation::Portrait});
        }
    }

    void TearDown() override {
        report::testing::resetDefaultPrinter();
        FrameTest::TearDown();
    }
};

// The demo school as a first start makes it, dated in the middle of a term.
class DemoScreensTest : public ProgramScreensTest {
protected:
    QString makeSchool() override {
        const QString path = tempPath(QStringLiteral("Demo.mdb"));
        QString error;
        EXPECT_TRUE(demo::makeDemoDatabase(path, QDate(2026, 12, 14), &error))
            << error.toStdString();
        return path;
    }

    // Opens a registered screen from the menu; null when it did not open. The
    // reports screen offers the report list that ships, with a printer of our
    // own (the test machine has none).
    QPointer<ui::Screen> openFromTheMenu(const QString& name) {
        showMenu();
        if (name == QStringLiteral("frm_Reports")) {
            Glob_Settings.Repfmt_Dir = QStringLiteral(BREVALTO_REPORT_FORMATS);
            Glob_Settings.RepLst_File = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
            report::testing::setDefaultPrinter(report::PrinterSettings{
                QStringLiteral("Office"), report::paper::A4, report::orientation::Portrait});
        }
        if (!frame::openScreen(menu(), name))
            return nullptr;
        return ui::findScreen(name);
    }
};

// Presses the command that opens a screen's own help page: the main
// menu's second help entry names the menu's page, the report preview has a
// help button on its toolbar, every other screen one help entry in its menu
// bar. False when the screen has none.
bool pressHelpCommand(QWidget* screen) {
    for (const char* name : {"mnu_Help", "cmd_Help", "mnu_Help_2"})
        if (auto* action = screen->findChild<QAction*>(QString::fromLatin1(name))) {
            action->trigger();
            return true;
        }
    if (auto* button = screen->findChild<QAbstractButton*>(QStringLiteral("btn_Help"))) {
        button->click();
        return true;
    }
    return false;
}

TEST_F(ProgramScreensTest, TheProgramHasItsBuiltScreens) {
    for (const char* name : {"frm_Family", "frm_Teachers", "frm_DBChange", "frm_DBControl",
                             "frm_Change_Defaults", "frm_db_stats", "frm_About", "frm_auditlog"})
        EXPECT_TRUE(frame::isScreenRegistered(QString::fromLatin1(name))) << name;
}

// Every command of the menu's table, in the program as it is linked to ship:
// its screen is there, so the command is on and opens it. A screen library
// left out of the program would leave its command greyed.
TEST_F(ProgramScreensTest, EveryCommandOfTheMenuOpensItsScreen) {
    showMenu();
    QStringList opened;
    for (QObject* command : screenCommands(menu())) {
        const QString control = command->objectName();
        SCOPED_TRACE(control.toStdString());
        const MenuCommand* expected = menuCommand(control);
        ASSERT_NE(expected, nullptr) << "a command the menu should not have";
        const QString screen = QString::fromLatin1(expected->screen);
        EXPECT_TRUE(frame::isScreenRegistered(screen)) << "the program has no " << expected->screen;
        // A command is on exactly while its screen is there.
        ASSERT_EQ(command->property("enabled").toBool(), frame::isScreenRegistered(screen));
        if (!frame::isScreenRegistered(screen))
            continue;
        queueScreenQuestions(screen);
        pressCommand(command);
        QPointer<ui::Screen> shown = ui::findScreen(screen);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(activeName(), screen);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(menu()->isVisible());
        if (expected->option) {
            EXPECT_TRUE(shown->findChild<QObject*>(QString::fromLatin1(expected->option))
                            ->property("checked")
                            .toBool());
        }
        shown->close();
        expectBackOnTheMenu(screen);
        opened << control;
    }
    EXPECT_EQ(opened.size(), qsizetype(menuCommands().size())) << opened.join(u' ').toStdString();
}

TEST_F(ProgramScreensTest, TheCloseBoxOfEveryRegisteredScreenBringsTheMenuBack) {
    const QStringList names = workScreens();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        showMenu();
        queueScreenQuestions(name);
        ASSERT_TRUE(frame::openScreen(menu(), name));
        QPointer<ui::Screen> shown = ui::findScreen(name);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        // As the window system closes it: a close event, not the program's
        // own unload.
        shown->close();
        expectBackOnTheMenu(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ProgramScreensTest, EveryScreensHelpCommandOpensAPageThatShips) {
    ui::setHelpFolder(QStringLiteral(BREVALTO_HELP_FOLDER));
    QStringList names = frame::registeredScreens();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        showMenu();
        queueScreenQuestions(name);
        if (name != QStringLiteral("frm_Main_Menu")) {
            ASSERT_TRUE(frame::openScreen(menu(), name));
        }
        QPointer<ui::Screen> shown = ui::findScreen(name);
        ASSERT_NE(shown, nullptr);
        ui::closeHelp();
        ASSERT_TRUE(pressHelpCommand(shown)) << "the screen has no help command";
        EXPECT_TRUE(ui::isHelpShown()) << "no help page for this screen";
        const QString page = ui::shownHelpPage();
        EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
        ui::closeHelp();
        if (name != QStringLiteral("frm_Main_Menu")) {
            shown->close();
            expectBackOnTheMenu(name);
        }
        boxes.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::setHelpFolder(QString());
}

// The contents page reaches every page of the folder.
TEST(HelpFolder, TheContentsPageLinksEveryPage) {
    const QDir folder(QStringLiteral(BREVALTO_HELP_FOLDER));
    QFile contents(folder.filePath(QStringLiteral("contents.html")));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(contents.readAll());
    QSet<QString> linked;
    const QRegularExpression link(QStringLiteral(R"re(href="([^"#]+)")re"));
    for (auto it = link.globalMatch(text); it.hasNext();)
        linked.insert(it.next().captured(1));
    for (const QString& page : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        if (page == QStringLiteral("contents.html"))
            continue;
        EXPECT_TRUE(linked.contains(page)) << page.toStdString();
    }
    for (const QString& target : linked)
        EXPECT_TRUE(folder.exists(target)) << "a link to a missing page: " << target.toStdString();
}

TEST_F(DemoScreensTest, EveryScreenOpensOnTheDemoSchoolWithoutAMessage) {
    const QStringList names = workScreens();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QPointer<ui::Screen> shown = openFromTheMenu(name);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        shown->close();
        expectBackOnTheMenu(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every registered screen, opened on the demo school, fits the display it
// opens on at the sizes offices have, and none of its controls lies outside
// it: a screen laid out larger than the design display is scaled down.
// The files the screens name (the school's database, the settings) lie in
// folders deeper than any row is long, as a machine's temporary folder may
// be: the screens fit wherever the machine keeps its files.
class ScreensFitTest : public DemoScreensTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        DemoScreensTest::SetUp();
        const QString settings = deepFolder() + QStringLiteral("/Velmora.ini");
        QFile::remove(settings);
        if (QFile::exists(ui::settingsFile())) {
            ASSERT_TRUE(QFile::copy(ui::settingsFile(), settings));
        }
        ui::setSettingsFile(settings);
    }
    QString makeSchool() override {
        const QString path = deepFolder() + QStringLiteral("/Demo.mdb");
        QString error;
        EXPECT_TRUE(demo::makeDemoDatabase(path, QDate(2026, 12, 14), &error))
            << error.toStdString();
        return path;
    }
    QString deepFolder() const {
        const QString folder =
            tempPath(QStringLiteral("a folder kept deep down by the machine/").repeated(4) +
                     QStringLiteral("school"));
        QDir().mkpath(folder);
        return folder;
    }
};

// The controls of a screen that the user sees and that lie outside it.
QStringList controlsOutside(ui::Screen* screen) {
    QStringList out;
    const QRect inside = screen->rect();
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!ui::isPlaced(w) || w->isWindow() || !w->isVisibleTo(screen))
            continue;
        const QRect r(w->mapTo(screen, QPoint(0, 0)), w->size());
        if (!inside.contains(r))
            out << QStringLiteral("%1 at %2,%3 %4x%5")
                       .arg(w->objectName())
                       .arg(r.left())
                       .arg(r.top())
                       .arg(r.width())
                       .arg(r.height());
    }
    return out;
}

// Texts the program put in a box or label that the box cuts off: read-only
// boxes and single-line labels, which the user cannot scroll. A label that
// names a file shows it elided in the middle, with the whole as its tip:
// what it shows must fit.
QStringList textsCut(ui::Screen* screen) {
    QStringList out;
    for (QLineEdit* box : screen->findChildren<QLineEdit*>()) {
        if (!box->isVisibleTo(screen) || !box->isReadOnly() || box->text().isEmpty())
            continue;
        const QMargins m = box->textMargins();
        // The frame and the box's own side margins (2 px each side).
        const int room = box->width() - m.left() - m.right() - 8;
        if (box->fontMetrics().horizontalAdvance(box->text()) > room)
            out << QStringLiteral("%1: \"%2\"").arg(box->objectName(), box->text());
    }
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(screen) || label->wordWrap() || label->text().isEmpty() ||
            !label->pixmap().isNull())
            continue;
        const QString text = QString(frame::shownText(label)).remove(u'&');
        if (label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width())
            out << QStringLiteral("%1: \"%2\"").arg(label->objectName(), text);
    }
    return out;
}

void expectFits(ui::Screen* screen, const QSize& pixels) {
    SCOPED_TRACE(screen->objectName().toStdString());
    // The window stands where it was put (its frame's corner) with the
    // size it was given; the window system's frame is its own business.
    const QRect display(QPoint(0, 0), pixels);
    const QRect window(screen->pos(), screen->size());
    EXPECT_TRUE(display.contains(window)) << window.width() << "x" << window.height() << " at "
                                          << window.left() << "," << window.top();
    const QStringList outside = controlsOutside(screen);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'|').toStdString();
    const QStringList cut = textsCut(screen);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'|').toStdString();
}

TEST_P(ScreensFitTest, EveryScreenFitsTheDisplay) {
    const QSize pixels = GetParam();
    ui::setDisplaySize(pixels * ui::TwipsPerPixel);
    showMenu();
    expectFits(menu(), pixels);
    const QStringList names = workScreens();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QPointer<ui::Screen> shown = openFromTheMenu(name);
        ASSERT_NE(shown, nullptr);
        flushEvents();
        expectFits(shown, pixels);
        // With BREVALTO_SCREENSHOT_DIR set, each screen is also kept as a
        // picture, to be looked at as the user sees it.
        const QString shots = qEnvironmentVariable("BREVALTO_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            shown->grab().save(QStringLiteral("%1/%2-%3x%4.png")
                                   .arg(shots, name)
                                   .arg(pixels.width())
                                   .arg(pixels.height()));
        shown->close();
        expectBackOnTheMenu(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every label of every screen shows its text whole, or elides it on
// purpose with the whole text as its tip, in the office's locale on a
// laptop's display: the labels a screen shows when it opens, and those it
// fills as it is used (the criteria the reports screen shows for each
// report of the list that ships, the activity date and its title, however
// long, on the automated invoicing screen).
class LabelsFitTest : public DemoScreensTest, public ::testing::WithParamInterface<QLocale> {
protected:
    void SetUp() override {
        DemoScreensTest::SetUp();
        useLocale(GetParam());
    }
};

// The labels of a screen that the user sees and that show less than their
// text without saying so: a label that elides its text must give the whole
// as its tip.
QStringList labelsCut(QWidget* screen) {
    QStringList out;
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(screen) || label->wordWrap() || label->text().isEmpty() ||
            !label->pixmap().isNull())
            continue;
        const QString whole = QString(label->text()).remove(u'&');
        const QString shown = QString(frame::shownText(label)).remove(u'&');
        const int room = label->contentsRect().width() - 2 * label->margin();
        const QString where = QStringLiteral("%1: \"%2\"").arg(label->objectName(), whole);
        if (label->fontMetrics().horizontalAdvance(shown) > room) {
            out << where + QStringLiteral(" (%1 of %2 pixels)")
                               .arg(label->fontMetrics().horizontalAdvance(shown))
                               .arg(room);
            continue;
        }
        if (shown == whole)
            continue;
        QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(label, &tip);
        if (label->toolTip() != label->text())
            out << where + QStringLiteral(" elided without its tip");
    }
    return out;
}

TEST_P(LabelsFitTest, EveryLabelShowsItsTextWholeOrElidedWithItsTip) {
    const QSize pixels(1366, 768);
    ui::setDisplaySize(pixels * ui::TwipsPerPixel);
    // An activity date chosen whose title is longer than any label.
    const QString title = QString::fromUtf8(
        "Pr\u00fcfungstag der K\u00f6niglichen Akademie f\u00fcr Tanz mit Vorf\u00fchrung");
    db::Database& school = *DB_Database;
    school.execute(QStringLiteral("UPDATE Activity_Titles SET ActT_Title = '%1'").arg(title));
    const db::Value day = school
                              .openRecordset(QStringLiteral("SELECT MIN(ActT_Date) FROM "
                                                            "Activity_Titles"),
                                             db::RecordsetType::Snapshot)
                              ->field(0);
    ASSERT_FALSE(day.isNull());
    Glob_Sel_Activity_Dates.reset();
    Glob_Sel_Activity_Dates.append(day.toQDate());
    showMenu();
    const QStringList names = workScreens();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QPointer<ui::Screen> shown = openFromTheMenu(name);
        ASSERT_NE(shown, nullptr);
        flushEvents();
        EXPECT_TRUE(labelsCut(shown).isEmpty()) << labelsCut(shown).join(u'|').toStdString();
        if (auto* reports = shown->findChild<QListWidget*>(QStringLiteral("lst_Reports"))) {
            for (int row = 0; row < reports->count(); ++row) {
                // The entry that asks for a report file of the user's own
                // opens the file chooser.
                const int entry = reports->item(row)->data(Qt::UserRole).toInt();
                if (entry <= 0)
                    continue;
                reports->setCurrentRow(row);
                flushEvents();
                SCOPED_TRACE(reports->item(row)->text().toStdString());
                EXPECT_TRUE(labelsCut(shown).isEmpty())
                    << labelsCut(shown).join(u'|').toStdString();
            }
            reports->clearSelection();
            // What a report needs that is not chosen yet is said in a box.
            boxes.clear();
        }
        if (auto* date = shown->findChild<QLabel*>(QStringLiteral("lbl_Activity_Date"))) {
            EXPECT_TRUE(date->text().contains(title)) << date->text().toStdString();
        }
        const QString shots = qEnvironmentVariable("BREVALTO_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            shown->grab().save(QStringLiteral("%1/%2-%3.png").arg(shots, name, GetParam().name()));
        shown->close();
        expectBackOnTheMenu(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Glob_Sel_Activity_Dates.reset();
}

INSTANTIATE_TEST_SUITE_P(OfficeLocales, LabelsFitTest,
                         ::testing::Values(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                           QLocale(QLocale::German, QLocale::Germany)),
                         [](const ::testing::TestParamInfo<QLocale>& info) {
                             return info.param.name().toStdString();
                         });

INSTANTIATE_TEST_SUITE_P(OfficeDisplays, ScreensFitTest,
                         ::testing::Values(QSize(1366, 768), QSize(1280, 720), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

} // namespace
