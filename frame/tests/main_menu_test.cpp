#include "frame/tests/fake_screen.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/ui/ending.h"
#include "platform/ui/help.h"
#include "services/Global_Libraries.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class MainMenuTest : public FrameTest {
protected:
    void SetUp() override {
        // Has to come first: it resets Glob_Settings and clears DB_Database_Name, and would undo
        // the two assignments below.
        FrameTest::SetUp();
        // A database is open, so the menu stays on show when activated.
        Glob_Settings.Default_DB = tempPath(QStringLiteral("School.mdb"));
        DB_Database_Name = Glob_Settings.Default_DB;
    }

    // Looks the control up by object name and gives nullptr when there is none. The menu must be
    // loaded, as menu() is used unchecked.
    QPushButton* button(const char* name) {
        return menu()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QAction* action(const char* name) {
        return menu()->findChild<QAction*>(QString::fromLatin1(name));
    }
    static QString shownScreen() {
        ui::Screen* s = ui::Screen::activeScreen();
        return s ? s->objectName() : QString();
    }
};

TEST_F(MainMenuTest, ShowsTheDefaultDatabaseNameWithoutFolderOrExtension) {
    showMenu();
    EXPECT_EQ(menu()->windowTitle(), QStringLiteral("BREVALTO Main Menu"));
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QStringLiteral("School"));

    // A default path without an extension has no name part.
    menu()->hide();
    Glob_Settings.Default_DB = tempPath(QStringLiteral("School"));
    // Another screen becomes active in between, so that showing the menu again is a new
    // activation, which works out the label afresh.
    ui::Screen* other = new FakeScreen(QStringLiteral("frm_Other"));
    other->showScreen();
    menu()->showScreen();
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QString());
}

TEST_F(MainMenuTest, CommandsOfScreensNotYetBuiltAreShownButDisabled) {
    const QString screen = QStringLiteral("frm_Size");
    // The test starts from a missing screen; a registration left behind by another test would make
    // the checks below meaningless.
    ASSERT_FALSE(frame::isScreenRegistered(screen));
    showMenu();
    QPushButton* sizes = button("cmd_Sizes");
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->text(), QStringLiteral("Pupil Si&zes"));
    EXPECT_FALSE(sizes->isEnabled());
    // isVisibleTo asks whether the button itself is hidden within the menu, which is what matters
    // for a command that is only switched off.
    EXPECT_TRUE(sizes->isVisibleTo(menu()));
    EXPECT_FALSE(action("mnu_db_stats")->isEnabled());

    // Registering the screen switches its command on; the command opens it.
    registerFake(screen);
    // The menu has not been shown again since the registration, so this passes only if it reacts
    // to the registry's change at once.
    EXPECT_TRUE(sizes->isEnabled());
    QTest::mouseClick(sizes, Qt::LeftButton);
    EXPECT_EQ(shownScreen(), screen);
    EXPECT_FALSE(menu()->isVisible());

    // Leaving it with no target shows the menu again.
    Glob_Change_Form(ui::findScreen(screen), nullptr, false);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(ui::findScreen(screen), nullptr);

    // Checks the way back as well, and leaves the name unregistered for other tests.
    frame::unregisterScreen(screen);
    EXPECT_FALSE(sizes->isEnabled());
}

// Compares the menu with its table in both directions. Each control found on the menu must have a
// table entry, and the count at the end shows that no table entry lacks a control.
TEST_F(MainMenuTest, EveryCommandOpensItsScreen) {
    using namespace frame::testing;
    // Entries may share a screen, as the database entries do; registering a name again keeps its
    // first factory. For the same reason the log viewer registered by the program stays in place.
    for (const MenuCommand& c : menuCommands())
        registerFake(QString::fromLatin1(c.screen));
    // The log viewer is the frame's own, not a stand-in: it has a log to show.
    Glob_Log_File = tempPath(QStringLiteral("Velmora.log"));
    Glob_Write_Log(QStringLiteral("globals    : a record ."));
    showMenu();
    QStringList pressed;
    for (QObject* command : screenCommands(menu())) {
        const QString control = command->objectName();
        SCOPED_TRACE(control.toStdString());
        const MenuCommand* expected = menuCommand(control);
        ASSERT_NE(expected, nullptr) << "a command the menu should not have";
        // The command may be a button or an action, which have no common class with isEnabled;
        // both offer the Qt property.
        ASSERT_TRUE(command->property("enabled").toBool());
        pressCommand(command);
        const QString screen = QString::fromLatin1(expected->screen);
        ASSERT_EQ(shownScreen(), screen);
        EXPECT_FALSE(menu()->isVisible());
        EXPECT_EQ(FakeScreen::seen().checkedOption, QString::fromLatin1(expected->option));
        Glob_Change_Form(ui::findScreen(screen), nullptr, false);
        // The next command is pressed on the menu, so going on without it would only produce
        // misleading failures.
        ASSERT_TRUE(menu()->isVisible());
        pressed << control;
    }
    EXPECT_EQ(pressed.size(), qsizetype(frame::testing::menuCommands().size()))
        << pressed.join(u' ').toStdString();

    // Help entries are always there; without help pages they show nothing.
    for (int i = 1; i <= 4; ++i) {
        // The temporary byte array lives until the whole statement ends, so the pointer stays
        // valid during the call.
        QAction* help = action(QStringLiteral("mnu_Help_%1").arg(i).toLatin1().constData());
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isEnabled());
        help->trigger();
    }
    EXPECT_EQ(action("mnu_Help_4")->text(), QStringLiteral("&Help on Help"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A screen that knows nothing of the close box (it unloads on the spot)
// still hands the display back: to the menu, or to the screen it was opened
// from, which had been hidden for it.
TEST_F(MainMenuTest, AScreenClosedByItsCloseBoxShowsWhatOpenedItAgain) {
    registerFake(QStringLiteral("frm_Teachers"));
    registerFake(QStringLiteral("frm_Nested"));
    showMenu();
    QTest::mouseClick(button("cmd_Teachers"), Qt::LeftButton);
    // A QPointer turns null if the screen is deleted, so a screen lost too early fails the test
    // instead of leaving a dangling pointer.
    QPointer<ui::Screen> teachers = ui::findScreen(QStringLiteral("frm_Teachers"));
    ASSERT_NE(teachers, nullptr);
    ASSERT_TRUE(frame::openScreen(teachers, QStringLiteral("frm_Nested")));
    ASSERT_FALSE(teachers->isVisible());

    // Closing goes back one step at a time: from frm_Nested to frm_Teachers here, and from there
    // to the menu below.
    ui::findScreen(QStringLiteral("frm_Nested"))->close();
    EXPECT_TRUE(teachers->isVisible());
    EXPECT_EQ(shownScreen(), QStringLiteral("frm_Teachers"));
    EXPECT_FALSE(menu()->isVisible());

    teachers->close();
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(shownScreen(), QStringLiteral("frm_Main_Menu"));
    // Only the menu is left, so the closed screens were unloaded and not merely hidden.
    EXPECT_EQ(loadedNames(), QStringList{QStringLiteral("frm_Main_Menu")});
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // The menu's own close box still ends the program, without a question.
    menu()->close();
    EXPECT_TRUE(loadedNames().isEmpty());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// An id the menu resets is expected as -1; one it leaves alone keeps the value that the test set.
struct HandOverCase {
    const char* control;
    const char* screen;
    qint32 invoice, family, pupil; // seen by the screen on activation
};

TEST_F(MainMenuTest, HandOverIdsAreResetBeforeTheScreenIsActivated) {
    // The test sets 5, 6 and 7. Pupils loses only the pupil id and so sees 5, 6, -1; Invoices and
    // Receipts lose all three; Teachers sees them unchanged, which shows that the reset belongs to
    // certain commands.
    const HandOverCase cases[] = {
        {"cmd_Pupils", "frm_Pupil", 5, 6, -1},
        {"cmd_Invoices", "frm_Invoices", -1, -1, -1},
        {"cmd_Receipts", "frm_Receipts", -1, -1, -1},
        {"cmd_Teachers", "frm_Teachers", 5, 6, 7},
    };
    for (const HandOverCase& c : cases)
        registerFake(QString::fromLatin1(c.screen));
    showMenu();
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.control);
        // Set again for each case, because the command before may have left -1 behind. After
        // Receipts, Teachers would otherwise see three times -1 and fail.
        Glob_Invoice_Id = 5;
        Glob_Family_Id = 6;
        Glob_Pupil_Id = 7;
        QTest::mouseClick(button(c.control), Qt::LeftButton);
        ASSERT_EQ(shownScreen(), QString::fromLatin1(c.screen));
        EXPECT_EQ(FakeScreen::seen().invoiceId, c.invoice);
        EXPECT_EQ(FakeScreen::seen().familyId, c.family);
        EXPECT_EQ(FakeScreen::seen().pupilId, c.pupil);
        Glob_Change_Form(ui::findScreen(QString::fromLatin1(c.screen)), nullptr, false);
        ASSERT_TRUE(menu()->isVisible());
    }
}

// The order matters because loading fills the transfer id. Were it cleared before the load,
// Form_Load would put its text back and the screen would act on an old id.
TEST_F(MainMenuTest, FamiliesIsLoadedAndItsTransferIdClearedBeforeActivation) {
    registerFake(QStringLiteral("frm_Family"));
    showMenu();
    // Showing the menu may have left events, and the comparison below is with the exact list.
    FakeScreen::events().clear();
    QTest::mouseClick(button("cmd_Families"), Qt::LeftButton);
    EXPECT_EQ(FakeScreen::events(), (QStringList{QStringLiteral("load:frm_Family"),
                                                 QStringLiteral("activate:frm_Family")}));
    // Its load left "17" there; the menu emptied it before the activation.
    EXPECT_EQ(FakeScreen::seen().xferId, QString());
}

TEST_F(MainMenuTest, DatabaseMenuEntriesChooseTheControlScreensOption) {
    registerFake(QStringLiteral("frm_DBControl"));
    showMenu();
    const std::pair<const char*, const char*> table[] = {
        {"mnu_Refresh_db", "opt_refresh"},
        {"mnu_repair_db", "opt_repair"},
        {"mnu_Backup_db", "opt_backup"},
        {"mnu_UpgradeDB", "opt_Upgrade"},
    };
    // The four entries open one and the same screen. It is unloaded at the end of each round, so
    // every entry meets new radio buttons and cannot pass on the choice of the one before.
    for (const auto& [entry, option] : table) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(action(entry)->isEnabled());
        action(entry)->trigger();
        ASSERT_EQ(shownScreen(), QStringLiteral("frm_DBControl"));
        EXPECT_EQ(FakeScreen::seen().checkedOption, QString::fromLatin1(option));
        Glob_Change_Form(ui::findScreen(QStringLiteral("frm_DBControl")), nullptr, false);
    }
}

TEST_F(MainMenuTest, ChangedPupilOptions) {
    showMenu();
    // Start up with "Ignore" chosen and collecting off.
    EXPECT_TRUE(menu()->Opt_No_List->isChecked());

    // Put in beforehand so that the emptying can be seen; an empty list would prove nothing.
    Glob_Changed_Pupils.append(3);
    menu()->Opt_Save_List->click();
    EXPECT_TRUE(Glob_Save_Pupil_List);
    EXPECT_TRUE(Glob_Changed_Pupils.isEmpty()) << "starting a list empties it";

    // Added while collecting is on, so that the list has an entry to keep when it is switched off.
    Glob_Add_Changed_Pupil(17);
    menu()->Opt_No_List->click();
    EXPECT_FALSE(Glob_Save_Pupil_List);
    EXPECT_EQ(Glob_Changed_Pupils.values(), std::vector<qint32>{17}) << "stopping keeps the list";

    // Coming back shows the option that matches, without emptying the list.
    Glob_Save_Pupil_List = true;
    ui::Screen* other = new FakeScreen(QStringLiteral("frm_Other"));
    // Leaving the menu and coming back activates it again, which is when it brings its options
    // into line with Glob_Save_Pupil_List.
    Glob_Change_Form(menu(), other, false);
    Glob_Change_Form(other, nullptr, false);
    EXPECT_TRUE(menu()->Opt_Save_List->isChecked());
    // The 17 is still there, so the option was set without the effect of a user's click, which
    // would have started a new list.
    EXPECT_EQ(Glob_Changed_Pupils.values(), std::vector<qint32>{17});

    // After a database is opened (collecting reset), "Ignore" is shown.
    Glob_Init_Globals();
    other = new FakeScreen(QStringLiteral("frm_Other"));
    Glob_Change_Form(menu(), other, false);
    Glob_Change_Form(other, nullptr, false);
    EXPECT_TRUE(menu()->Opt_No_List->isChecked());
}

TEST_F(MainMenuTest, ExitAsksAndEndsOnlyOnYes) {
    QDir().mkpath(tempPath(QStringLiteral("help")));
    // Without a page the help entry shows nothing, and the test could not tell whether leaving
    // closes the help.
    QFile page(tempPath(QStringLiteral("help/1070.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>Main menu</p>");
    page.close();
    ui::setHelpFolder(tempPath(QStringLiteral("help")));

    showMenu();
    menu()->findChild<QAction*>(QStringLiteral("mnu_Help_2"))->trigger();
    ASSERT_TRUE(ui::isHelpShown());
    // Queued before the trigger, since the question is asked and answered while trigger runs.
    boxes.queueAnswer(ui::AnswerNo);
    menu()->cmd_exit->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Have you finished working with BREVALTO?"));
    EXPECT_EQ(boxes.boxes()[0].style, 36);
    EXPECT_EQ(Glob_Answer, ui::AnswerNo);
    // After No the menu must still be loaded; the lines below use it.
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_FALSE(ui::isHelpShown()) << "help is closed whatever the answer";

    boxes.queueAnswer(ui::AnswerYes);
    menu()->cmd_exit->trigger();
    // The recorder was not cleared, so this counts both questions, the one answered No and the one
    // answered Yes.
    EXPECT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(loadedNames().isEmpty());
    EXPECT_EQ(DB_Workspace, nullptr);
}

TEST_F(MainMenuTest, EndingFlagEndsTheProgramAtTheNextActivation) {
    registerFake(QStringLiteral("frm_Teachers"));
    showMenu();
    QTest::mouseClick(button("cmd_Teachers"), Qt::LeftButton);
    ASSERT_EQ(loadedNames(),
              (QStringList{QStringLiteral("frm_Main_Menu"), QStringLiteral("frm_Teachers")}));

    // Called from outside the menu, this leaves the screens loaded; they go when leaving
    // frm_Teachers activates the menu.
    ui::endProgram();
    FakeScreen::events().clear();
    Glob_Change_Form(ui::findScreen(QStringLiteral("frm_Teachers")), nullptr, false);

    EXPECT_TRUE(boxes.boxes().isEmpty()) << "no question";
    EXPECT_TRUE(loadedNames().isEmpty());
    // Exactly one: the change of form and the ending both take screens down, and the screen must
    // not go through its unload twice.
    EXPECT_EQ(FakeScreen::events().count(QStringLiteral("unload:frm_Teachers")), 1);
    EXPECT_EQ(DB_Workspace, nullptr);
}

TEST_F(MainMenuTest, EndingUnloadsTheOtherScreensNewestFirstThenTheCaller) {
    showMenu();
    auto* first = new FakeScreen(QStringLiteral("frm_First"));
    auto* second = new FakeScreen(QStringLiteral("frm_Second"));
    first->load();
    second->load();
    FakeScreen::events().clear();

    Glob_End_Program(menu());
    EXPECT_EQ(FakeScreen::events(), (QStringList{QStringLiteral("unload:frm_Second"),
                                                 QStringLiteral("unload:frm_First")}));
    EXPECT_TRUE(loadedNames().isEmpty());

    // The caller being the newest screen: the older ones go, then the caller.
    showMenu();
    auto* older = new FakeScreen(QStringLiteral("frm_Older"));
    older->load();
    auto* caller = new FakeScreen(QStringLiteral("frm_Caller"));
    caller->load();
    FakeScreen::events().clear();
    // Newest first alone would give frm_Caller and then frm_Older; the expected order is the
    // reverse because the caller waits for the others.
    Glob_End_Program(caller);
    EXPECT_EQ(FakeScreen::events(), (QStringList{QStringLiteral("unload:frm_Older"),
                                                 QStringLiteral("unload:frm_Caller")}));
    EXPECT_TRUE(loadedNames().isEmpty());
}

TEST_F(MainMenuTest, NoDatabaseOpensTheDatabaseChangeScreenWhenItExists) {
    DB_Database_Name.clear();
    // Not built yet: the menu stays, its database commands as they are.
    frame::unregisterScreen(QStringLiteral("frm_DBChange"));
    showMenu();
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QString());
    EXPECT_FALSE(menu()->cmd_Change_Database->isEnabled());

    // Once it is there, the next activation opens it by itself.
    registerFake(QStringLiteral("frm_DBChange"));
    // The menu looks for a database when it is activated, so registering the screen is not enough;
    // this visit elsewhere brings the next activation about.
    ui::Screen* other = new FakeScreen(QStringLiteral("frm_Other"));
    Glob_Change_Form(menu(), other, false);
    Glob_Change_Form(other, nullptr, false);
    EXPECT_EQ(shownScreen(), QStringLiteral("frm_DBChange"));
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QString());
    // Taken off again, so that a later test without a database does not find it.
    frame::unregisterScreen(QStringLiteral("frm_DBChange"));
}

// A screen that will not be unloaded (an edit it wants to keep).
class StubbornScreen : public FakeScreen {
public:
    StubbornScreen() : FakeScreen(QStringLiteral("frm_Stubborn")) {}

protected:
    // A value other than 0 in Cancel refuses the unload; the second argument plays no part.
    void Form_QueryUnload(int& Cancel, int) override { Cancel = 1; }
};

TEST_F(MainMenuTest, EndingTakesDownAScreenThatRefusesToUnload) {
    showMenu();
    // Turns null when the object is destroyed, which tells a deleted screen from one that has only
    // left the list of loaded screens.
    QPointer<ui::Screen> stubborn = new StubbornScreen();
    stubborn->load();
    Glob_End_Program(menu());
    EXPECT_TRUE(loadedNames().isEmpty()) << "nothing hidden is left running";
    EXPECT_TRUE(stubborn.isNull());
}

} // namespace

namespace {

TEST_F(MainMenuTest, ViewLogOpensTheErrorLogViewer) {
    ASSERT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_auditlog")));
    Glob_Log_File = tempPath(QStringLiteral("Velmora.log"));
    Glob_Write_Log(QStringLiteral("globals    : a record ."));
    showMenu();
    QAction* viewLog = menu()->findChild<QAction*>(QStringLiteral("mnu_View_Auditlog"));
    ASSERT_TRUE(viewLog->isEnabled());
    viewLog->trigger();
    EXPECT_EQ(ui::Screen::activeScreen()->objectName(), QStringLiteral("frm_auditlog"));
    EXPECT_FALSE(menu()->isVisible());
}

} // namespace

namespace {

// A screen that registers itself from its own source file.
class frm_Self_Registered : public FakeScreen {
public:
    // Must be the class's own name, since the macro registers under that and a loaded screen is
    // looked up by its name.
    frm_Self_Registered() : FakeScreen(QStringLiteral("frm_Self_Registered")) {}
};
// Defines a static object whose constructor registers the class before the tests run.
BREVALTO_REGISTER_SCREEN(frm_Self_Registered);

// Uses no fixture, so nothing but the static registrar can have registered the screen.
TEST(ScreenRegistry, ScreensRegisterThemselvesAtProgramStart) {
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Self_Registered")));
    EXPECT_FALSE(frame::isScreenRegistered(QStringLiteral("frm_Never_Built")));
    EXPECT_EQ(frame::loadScreen(QStringLiteral("frm_Never_Built")), nullptr);
    QPointer<ui::Screen> screen = frame::loadScreen(QStringLiteral("frm_Self_Registered"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isLoaded());
    EXPECT_EQ(frame::loadScreen(QStringLiteral("frm_Self_Registered")), screen.data())
        << "a loaded screen is found again, not made twice";
    screen->unload();
    // Deletion after an unload is left to the event loop, and none is running here, so the pending
    // delete is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
}

} // namespace
