/*
 * Checks the shared library routines against fixed expected values: display formats, form scaling,
 * selection lists, text trimming, paths, the Enter key, help pages and the trash. Where a routine
 * depends on its surroundings, such as the locale, the display size or the help folder, the test
 * sets them first and calls the routine after. Results are then read from globals such as
 * Glob_Formats and Glob_Changed_Pupils, from return values and reference arguments, or from the
 * controls' geometry in twips. Since much of this state is global, the order of the steps within a
 * test matters.
 */
#include "platform/ui/colours.h"
#include "platform/ui/help.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/testing/uitest.h"
#include "services/Global_Libraries.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

namespace {

using LibrariesTest = ui::testing::UiTest;

// --- Locale formats ------------------------------------------------------------

TEST_F(LibrariesTest, DisplayFormatsFollowTheLocale) {
    // The expected order is 0 for month first, 1 for day first and 2 for year first. The day and
    // month format is the long date without its year and the separator beside it: "dd.mmm.yyyy"
    // gives "dd.mmm", "yyyy/mmm/dd" gives "mmm/dd".
    struct Case {
        QLocale locale;
        QString longDate, dayMonth, time, timeAmPm;
        short order;
        QString dateSep;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "mmm/dd/yyyy", "mmm/dd", "hh:nn",
         "hh:nn ampm", 0, "/"},
        // Course times follow the locale's clock: no designator on a 24-hour one.
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "dd/mmm/yyyy", "dd/mmm", "hh:nn",
         "hh:nn", 1, "/"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.mmm.yyyy", "dd.mmm", "hh:nn", "hh:nn", 1,
         "."},
        {QLocale(QLocale::Chinese, QLocale::China), "yyyy/mmm/dd", "mmm/dd", "hh:nn", "hh:nn", 2,
         "/"},
        // Short order year-first, long order day-first: the orders disagree.
        {QLocale(QLocale::Swedish, QLocale::Sweden), "dd-mmm-yyyy", "dd-mmm", "hh:nn", "hh:nn", 1,
         "-"},
        // Short order year-first, long order month-first: where the orders
        // disagree the day goes first, whichever of them it follows.
        {QLocale(QLocale::English, QLocale::Canada), "dd-mmm-yyyy", "dd-mmm", "hh:nn", "hh:nn ampm",
         1, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        ui::setFormatLocale(c.locale);
        // Glob_Formats holds what this call built, so it has to follow the change of locale;
        // without it the checks below would read the previous locale's formats.
        Glob_Date_Time_Formats();
        EXPECT_EQ(Glob_Formats.Fmt_Long_Date, c.longDate);
        EXPECT_EQ(Glob_Formats.Fmt_Date, c.longDate);
        EXPECT_EQ(Glob_Formats.Fmt_Day_Month, c.dayMonth);
        EXPECT_EQ(Glob_Formats.Fmt_Time, c.time);
        EXPECT_EQ(Glob_Formats.Fmt_Time_AmPm, c.timeAmPm);
        EXPECT_EQ(Glob_Formats.Date_Order, c.order);
        EXPECT_EQ(Glob_Formats.Date_Sep, c.dateSep);
        // None of these locales yields the built-in pattern "dd mmm yyyy", so the flag has to be
        // off even where day comes first.
        EXPECT_FALSE(Glob_Formats.Default_Formats);
    }
}

TEST_F(LibrariesTest, BuiltInFormatsAreRecognisedAndABlankTimeSeparatorIsAColon) {
    // Explicit items stand in for the locale's own. The first is the date separator, the two
    // numbers are the date orders (1 is day first), then come the time separator and whether times
    // carry a designator.
    ui::setLocaleItems(ui::LocaleItems{" ", 1, 1, ":", true});
    Glob_Date_Time_Formats();
    EXPECT_TRUE(Glob_Formats.Default_Formats);
    EXPECT_EQ(Glob_Formats.Fmt_Long_Date, "dd mmm yyyy");
    EXPECT_EQ(Glob_Formats.Fmt_Day_Month, "dd mmm");

    // Only the time separator differs from the first set. The blank becomes a colon, and the
    // result still counts as the built-in formats.
    ui::setLocaleItems(ui::LocaleItems{" ", 1, 1, " ", true});
    Glob_Date_Time_Formats();
    EXPECT_EQ(Glob_Formats.Time_Sep, ":");
    EXPECT_EQ(Glob_Formats.Fmt_Time, "hh:nn");
    EXPECT_TRUE(Glob_Formats.Default_Formats);

    // These two sets differ in the last item alone: true gives "hh.nn ampm", false drops the
    // designator and leaves "hh.nn".
    ui::setLocaleItems(ui::LocaleItems{".", 1, 1, ".", true});
    Glob_Date_Time_Formats();
    EXPECT_EQ(Glob_Formats.Fmt_Time_AmPm, "hh.nn ampm");
    ui::setLocaleItems(ui::LocaleItems{".", 1, 1, ".", false});
    Glob_Date_Time_Formats();
    EXPECT_EQ(Glob_Formats.Fmt_Time_AmPm, "hh.nn");
    EXPECT_FALSE(Glob_Formats.Default_Formats);
}

// --- Form set-up -------------------------------------------------------------

class Sample : public ui::Screen {
    Q_OBJECT
public:
    // Builds a form of the 9600 by 7200 design size with controls that scaling treats differently.
    // The text box and the label share one rectangle, so any difference between them afterwards
    // comes from their kind. The form starts at 300, 200, which makes a move to the display's edge
    // visible.
    Sample() : ui::Screen("frm_Sample") {
        ui::place(this, 300, 200, 9600, 7200);
        text = new QLineEdit(this);
        ui::place(text, 120, 300, 1000, 285);
        label = new QLabel("Name", this);
        ui::place(label, 120, 300, 1000, 285);
        combo = new QComboBox(this);
        ui::place(combo, 2000, 1000, 2000, 315);
        simple = new QComboBox(this);
        // The Qt class alone can't tell this box from the plain combo above, nor the picture below
        // from a label, so the kind is set explicitly.
        ui::setControlKind(simple, ui::ControlKind::SimpleCombo);
        ui::place(simple, 2000, 2000, 2000, 1000);
        picture = new QLabel(this);
        ui::setControlKind(picture, ui::ControlKind::Picture);
        ui::place(picture, 4000, 4000, 800, 800);
        tabs = new QTabWidget(this);
        ui::place(tabs, 100, 4000, 3000, 2000);
        // Created without a parent because addTab takes it over; the edit on it thus sits inside
        // the tab control, not directly on the form.
        auto* page = new QWidget;
        tabs->addTab(page, "One");
        onTab = new QLineEdit(page);
        ui::place(onTab, 200, 400, 1200, 285);
        line = new ui::Line(this, 0, 3600, 9600, 3600);
    }
    // Plain pointers for the tests to read. The widgets belong to their Qt parents and go when the
    // form does, so nothing here deletes them.
    QLineEdit* text;
    QLabel* label;
    QComboBox* combo;
    QComboBox* simple;
    QLabel* picture;
    QTabWidget* tabs;
    QLineEdit* onTab;
    ui::Line* line;
};

// A display of the design height or lower is not scaled up; a screen that
// fits it keeps its design size, moved only as far as it must to be wholly
// on the display; one larger than the display is scaled down to fit it.
TEST_F(LibrariesTest, FormatFormLeavesTheDesignOnADisplayOfTheDesignSizeOrLower) {
    const struct {
        // At 12000 by 7200 the form keeps x at 300, since 300 + 9600 fits, but y drops from 200 to
        // 0, since 200 + 7200 doesn't. At 9600 by 7205, x drops to 0 and y to 5, the most that
        // leaves room for 7200.
        QSize display;
        QRect form;
    } cases[] = {
        {QSize(9600, 7200), QRect(0, 0, 9600, 7200)},
        {QSize(12000, 7200), QRect(300, 0, 9600, 7200)},
        {QSize(9600, 7205), QRect(0, 5, 9600, 7200)},
        {QSize(8000, 6000), QRect(0, 0, 8000, 6000)},
    };
    for (const auto& c : cases) {
        // Packs both sizes into one number for the trace: 9600 by 7205 shows as 960007205.
        SCOPED_TRACE(c.display.width() * 100000 + c.display.height());
        ui::setDisplaySize(c.display);
        Sample s;
        qint32 back = 0;
        Glob_Format_Form(&s, true, back);
        EXPECT_EQ(ui::twipGeometry(&s), c.form);
        // An unscaled form must leave its controls untouched. For the scaled one only the
        // direction is checked, so rounding isn't pinned down here.
        if (c.form.size() == QSize(9600, 7200))
            EXPECT_EQ(ui::twipGeometry(s.text), QRect(120, 300, 1000, 285));
        else
            EXPECT_LT(ui::twipGeometry(s.text).width(), 1000) << "scaled down with the screen";
        // The routine hands the colour back through its last argument, which started at 0. The
        // palette takes just the bytes C0, FF and C0, without the leading 02.
        EXPECT_EQ(back, 0x02C0FFC0);
        EXPECT_EQ(ui::backColour(&s), 0x02C0FFC0);
        EXPECT_EQ(s.palette().color(QPalette::Window), QColor(0xC0, 0xFF, 0xC0));
    }
}

TEST_F(LibrariesTest, FormatFormScalesATallerDisplayByKindOfControl) {
    // Both ratios are 1.25 (12000 / 9600 and 9000 / 7200). The text box shows the rounding: 285 *
    // 1.25 = 356.25 becomes 356.
    ui::setDisplaySize(QSize(12000, 9000));
    Sample s;
    Glob_Format_Form(&s, true, Glob_Form_BackColour);
    EXPECT_EQ(ui::twipGeometry(&s), QRect(0, 0, 12000, 9000));
    EXPECT_EQ(ui::twipGeometry(s.text), QRect(150, 375, 1250, 356));
    EXPECT_EQ(ui::twipGeometry(s.label), QRect(150, 375, 1000, 285)) << "labels only move";
    EXPECT_EQ(ui::twipGeometry(s.combo), QRect(2500, 1250, 2500, 315)) << "keeps its height";
    EXPECT_EQ(ui::twipGeometry(s.simple), QRect(2500, 2500, 2500, 1250));
    // With true as the second argument a picture moves but keeps its 800 by 800; the second form
    // below passes false, and the picture grows to 1000 by 1000.
    EXPECT_EQ(ui::twipGeometry(s.picture), QRect(5000, 5000, 800, 800));
    EXPECT_EQ(ui::twipGeometry(s.tabs), QRect(125, 5000, 3750, 2500));
    EXPECT_EQ(ui::twipGeometry(s.onTab), QRect(200, 500, 1200, 356))
        << "on a tab: left and width kept";
    EXPECT_EQ(s.line->x2(), 12000);
    EXPECT_EQ(s.line->y1(), 4500);
    // The global itself was passed as the colour argument, so the call has filled it in.
    EXPECT_EQ(Glob_Form_BackColour, 0x02C0FFC0);

    ui::setDisplaySize(QSize(12000, 9000));
    Sample unkept;
    qint32 back = 0;
    Glob_Format_Form(&unkept, false, back);
    EXPECT_EQ(ui::twipGeometry(unkept.picture), QRect(5000, 5000, 1000, 1000));
}

TEST_F(LibrariesTest, FormatFormToleranceBand) {
    struct Case {
        QSize display;
        bool scaled;
    };
    // The ratios are taken against 9600 by 7200. The last row has the same height as the first,
    // and its width ratio of 1.25 alone brings on scaling. That needs a display above the design
    // height: 12000 by 7200 stays unscaled in the earlier test.
    const Case cases[] = {
        {QSize(9600, 7205), false}, // 1.0007
        {QSize(9600, 7215), true},  // 1.0021
        {QSize(12000, 7205), true}, // width outside the band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.height());
        ui::setDisplaySize(c.display);
        Sample s;
        qint32 back = 0;
        Glob_Format_Form(&s, true, back);
        // The corner tells the two outcomes apart: a scaled form starts at 0, 0, while the
        // unscaled one on a height of 7205 ends up at 0, 5. A display of exactly the design height
        // would not work here, as an unscaled form could sit at y = 0 too.
        EXPECT_EQ(ui::twipGeometry(&s).topLeft() == QPoint(0, 0), c.scaled);
    }
}

// --- Lists -------------------------------------------------------------------

TEST_F(LibrariesTest, SelectionListsAndChangedPupils) {
    // Fills lists, an id and the flag with values that Glob_Init_Globals must clear further down.
    Glob_Sel_Terms.append(3);
    Glob_Sel_Activity_Dates.append(QDate(2024, 5, 1));
    Glob_Pupil_Id = 12;
    // Changed pupils are collected only while this flag is set. The second 17 is dropped as a
    // duplicate, and the order of adding is kept.
    Glob_Save_Pupil_List = true;
    Glob_Add_Changed_Pupil(17);
    Glob_Add_Changed_Pupil(17);
    Glob_Add_Changed_Pupil(4);
    // Entries count from 1 and a spare slot follows the last: 17 and 4 take slots 1 and 2, and
    // slot 3 reads as 0. An empty list therefore has an upper bound of 1.
    EXPECT_EQ(Glob_Changed_Pupils.upper(), 3) << "two entries and the spare slot";
    EXPECT_EQ(Glob_Changed_Pupils.values(), (std::vector<qint32>{17, 4}));
    EXPECT_EQ(Glob_Changed_Pupils(3), 0);

    Glob_Init_Globals();
    EXPECT_FALSE(Glob_Save_Pupil_List);
    EXPECT_EQ(Glob_Pupil_Id, -1);
    EXPECT_EQ(Glob_Invoice_Id, -1);
    EXPECT_EQ(Glob_Family_Id, -1);
    for (const auto* list : {&Glob_Sel_Terms, &Glob_Sel_Courses, &Glob_Sel_Pupils, &Glob_Sel_Exams,
                             &Glob_Changed_Pupils})
        EXPECT_EQ(list->upper(), 1) << "one spare slot: all";
    EXPECT_TRUE(Glob_Sel_Activity_Dates.isEmpty());

    // Glob_Init_Globals has switched collecting off, so this call must leave the list empty.
    Glob_Add_Changed_Pupil(17); // not collecting
    EXPECT_TRUE(Glob_Changed_Pupils.isEmpty());
    Glob_Save_Pupil_List = true;
    Glob_Add_Changed_Pupil(9);
    Glob_Clear_Changed_Pupils();
    EXPECT_TRUE(Glob_Changed_Pupils.isEmpty());
    // The flag was set again above; this resets it with the other globals.
    Glob_Init_Globals();
}

TEST_F(LibrariesTest, SearchComboAndListByItemData) {
    QComboBox combo;
    QListWidget list;
    EXPECT_EQ(Glob_Search_Combo(&combo, 5), -1);
    EXPECT_EQ(Glob_Search_List(&list, 5), -1);
    // The id 5 is added twice, at indexes 1 and 2, so the searches must return the first match.
    for (int id : {7, 5, 5}) {
        combo.addItem(QString::number(id), id);
        auto* item = new QListWidgetItem(QString::number(id), &list);
        // The list is searched by this role, the same one in which QComboBox::addItem stores its
        // user data.
        item->setData(Qt::UserRole, id);
    }
    EXPECT_EQ(Glob_Search_Combo(&combo, 5), 1);
    EXPECT_EQ(Glob_Search_List(&list, 5), 1);
    EXPECT_EQ(Glob_Search_Combo(&combo, 8), -1);
    // A large school's list of pupils runs past a 16-bit index.
    QStringList names;
    for (int i = 0; i < 40000; ++i)
        names << QString::number(i);
    QComboBox pupils;
    pupils.addItems(names);
    // The ids lie far from the indexes, so a search returning the id, or matching on the index,
    // would show up. Index 35000 is beyond 32767, the largest signed 16-bit value.
    for (int i = 0; i < names.size(); ++i)
        pupils.setItemData(i, 100000 + i);
    EXPECT_EQ(Glob_Search_Combo(&pupils, 100000 + 35000), 35000);
    // The null combo leads to an error box, so its answer is queued before the call. The search
    // then still returns -1, as for an id not found.
    boxes.queueAnswer(1);
    EXPECT_EQ(Glob_Search_Combo(nullptr, 5), -1);
    EXPECT_EQ(boxes.boxTexts(), QStringList{"Unexpected error \r\n91 : Object variable or With "
                                            "block variable not set"});
}

// --- Texts -------------------------------------------------------------------

// Blanks are spaces: a tab or a line break is part of the text, at its ends
// too (the script runner's lines and the report list's fields read so).
TEST_F(LibrariesTest, TrimBlanksTakesSpacesOnly) {
    // Trimming stops at the first character that isn't a space: " \tcomment" loses its space and
    // keeps the tab. Text of spaces alone becomes empty.
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  a b  ", "a b"},  {"\ta \t", "\ta \t"}, {" \tcomment", "\tcomment"},
        {"x\r\n ", "x\r\n"}, {"   ", ""},          {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(services::trimBlanks(QString::fromLatin1(c.text)), QString::fromLatin1(c.trimmed))
            << c.text;
}

// --- Files and paths ---------------------------------------------------------

TEST_F(LibrariesTest, SplitAndBuildPaths) {
    Path_Parts p;
    Glob_Split_Path("/data/school.mdb", p);
    EXPECT_EQ(p.Drive, "/");
    EXPECT_EQ(p.Folder, "/data");
    EXPECT_EQ(p.Name, "school");
    EXPECT_EQ(p.Extension, "mdb");
    // Changes one part and rebuilds, which gives a sibling file in the same folder. The path comes
    // back both as the return value and in the first argument.
    p.Name = "u" + p.Name;
    QString built;
    EXPECT_EQ(Glob_Build_Path(built, p), "/data/uschool.mdb");
    EXPECT_EQ(built, "/data/uschool.mdb");

    // A last segment without a dot counts as part of the folder. The same parts are reused, so the
    // name and extension of the earlier path must be cleared.
    Glob_Split_Path("/data/reports", p);
    EXPECT_EQ(p.Folder, "/data/reports");
    EXPECT_TRUE(p.Name.isEmpty());
    EXPECT_TRUE(p.Extension.isEmpty());

    // The extension starts at the last dot, so "school.v2" stays whole as the name.
    Glob_Split_Path("/school.v2.mdb", p);
    EXPECT_EQ(p.Folder, "/");
    EXPECT_EQ(p.Name, "school.v2");
    EXPECT_EQ(Glob_Build_Path(built, p), "/school.v2.mdb") << "no doubled separator at the root";

    Glob_Split_Path("New.mdb", p);
    EXPECT_TRUE(p.Drive.isEmpty()) << "a relative name has no drive";
    EXPECT_EQ(p.Name, "New");
}

TEST_F(LibrariesTest, FileExistsAnswersThreeWays) {
    QFile f(tempPath("here.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Starts with old text to show that a plain "not found" empties the error.
    QString error = "old";
    EXPECT_EQ(Glob_File_Exists("", error), 0);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(Glob_File_Exists("   ", error), 0);
    EXPECT_EQ(Glob_File_Exists(tempPath("missing.mdb"), error), 0);
    EXPECT_EQ(Glob_File_Exists(tempPath("nofolder/missing.mdb"), error), 0);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(Glob_File_Exists(tempPath("here.mdb"), error), 1);
    // The answers are 0 for nothing there, 1 for a file and 2 for an error, which is what a folder
    // gives, with the text in the second argument.
    EXPECT_EQ(Glob_File_Exists(tempDir.path(), error), 2);
    EXPECT_TRUE(error.startsWith("Error Occurred, 75 : ")) << error.toStdString();
}

// --- Input -------------------------------------------------------------------

TEST_F(LibrariesTest, EnterActsAsTab) {
    ui::Screen s("frm_Keys");
    // The screen lives on the stack, so unloading it at the end must not delete it.
    s.setDeleteOnUnload(false);
    auto* a = new QLineEdit(&s);
    auto* b = new QLineEdit(&s);
    ui::place(a, 0, 0, 1000, 285);
    ui::place(b, 0, 400, 1000, 285);
    // The handler gets the key by reference; Glob_Enter_To_Tab changes Enter in place and leaves
    // other keys, such as 65 below, as they are.
    ui::onKeyPress(a, [](short& k) { Glob_Enter_To_Tab(k); });
    s.showScreen();
    // Qt reports focus only for widgets in the active window, so the window is activated before
    // focus is set and checked.
    QApplication::setActiveWindow(&s);
    a->setFocus();
    QTest::keyClicks(a, "ab");
    EXPECT_EQ(a->text(), "ab");
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
    short other = 65;
    Glob_Enter_To_Tab(other);
    EXPECT_EQ(other, 65);
    s.unload();
}

// --- Help and the recycle bin ----------------------------------------------

TEST_F(LibrariesTest, HelpOpensPagesByContextAndQuits) {
    // Must come before setHelpFolder, as it checks the answer without a folder.
    EXPECT_FALSE(Glob_Help(nullptr, Help_Context, 2100)) << "no help folder";
    QDir().mkpath(tempPath("help"));
    QFile page(tempPath("help/2100.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<h1>Main menu</h1>");
    page.close();
    ui::setHelpFolder(tempPath("help"));
    EXPECT_FALSE(Glob_Help(nullptr, Help_Quit, 0)) << "help never opened";
    EXPECT_FALSE(Glob_Help(nullptr, Help_Context, 0));
    // A page is found by its context number as file name: 2100 opens help/2100.html, while 2200
    // has no such file. The failed calls must not leave help showing.
    EXPECT_FALSE(Glob_Help(nullptr, Help_Context, 2200)) << "no page for the context";
    EXPECT_FALSE(ui::isHelpShown());
    EXPECT_TRUE(Glob_Help(nullptr, Help_Context, 2100));
    EXPECT_TRUE(ui::shownHelpPage().endsWith("help/2100.html"));
    EXPECT_TRUE(Glob_Help(nullptr, Help_Quit, 0));
    EXPECT_FALSE(ui::isHelpShown());
    EXPECT_FALSE(Glob_Help(nullptr, Help_Quit, 0)) << "already quit";
}

TEST_F(LibrariesTest, RecycleMovesFilesToTheTrash) {
    // The trash of a home inside the temporary folder.
    const QByteArray home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME");
    // Qt finds the trash through these variables, so both point into the temporary folder before
    // the file is recycled, keeping the user's own trash out of it.
    qputenv("HOME", tempDir.path().toUtf8());
    qputenv("XDG_DATA_HOME", tempPath("share").toUtf8()); // not there yet
    QFile f(tempPath("old.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
    f.close();
    EXPECT_TRUE(Glob_Recycle_Files({tempPath("old.mdb")}));
    EXPECT_FALSE(QFile::exists(tempPath("old.mdb")));
    EXPECT_TRUE(QFile::exists(tempPath("share/Trash/files/old.mdb")));
    // The first call moved the file away, so the same path now fails; an empty list also answers
    // false.
    EXPECT_FALSE(Glob_Recycle_Files({tempPath("old.mdb")})) << "nothing there to move";
    EXPECT_FALSE(Glob_Recycle_Files({}));
    qputenv("HOME", home);
    // A null array means the variable was not set at the start, so it is removed again instead of
    // being left defined but empty.
    if (data.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", data);
}

} // namespace

#include "libraries_test.moc"
