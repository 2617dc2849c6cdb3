// The standard texts editor and the preferences screen on the fixture
// school: their main paths, the checks of the numbers, the question on
// leaving, the locale and discount-scheme captions, the course order and the
// generation of the locale copies started, refused and cancelled there.
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/settings.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/frm_Preferences.h"
#include "reports/frm_Standard_Text.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"
#include "services/Globals_Main.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace reports_test;

namespace {

// Fixture shared by the screen tests. The screens read their state from the globals Glob_Settings
// and Glob_Formats and some of them write back to Glob_Settings, so each test works on the real
// globals and the fixture puts them back afterwards.
class TextScreens : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // Copied after the base SetUp has run, so whatever that puts into the two globals is part
        // of what TearDown restores.
        saved = Glob_Settings;
        savedFormats = Glob_Formats;
    }
    void TearDown() override {
        Glob_Settings = saved;
        Glob_Formats = savedFormats;
        // A generation test that stops part way could leave this at a non-zero value, and the next
        // test would then find a generation still marked as running.
        GCR_Generate_State = 0;
        ReportsTest::TearDown();
    }
    // Loads a screen by its class name and returns it shown and active. The name comes from the
    // meta-object, so T must declare Q_OBJECT itself; otherwise the name of its base class would
    // be looked up.
    template <class T> T* open() {
        auto* s = static_cast<T*>(
            frame::loadScreen(QString::fromLatin1(T::staticMetaObject.className())));
        EXPECT_NE(s, nullptr);
        s->showScreen();
        // Qt gives a widget the keyboard focus only in the active window, so without these two
        // calls the focus changes and the focusWidget() check in the tests would not be
        // dependable.
        QApplication::setActiveWindow(s);
        s->activateWindow();
        flushEvents();
        return s;
    }
    // Moves the focus as a user would, so the widget left behind gets its focus-out event; the
    // flush then lets queued work run before the test goes on.
    void focus(QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        flushEvents();
    }
    // Types into a field (replacing its text) and leaves it for another.
    void typeAndLeave(QWidget* field, const QString& text, QWidget* next) {
        focus(field);
        if (auto* e = qobject_cast<QLineEdit*>(field)) {
            // With everything selected the first key typed replaces the old text. An empty text
            // sends no keys at all, so that case needs Delete to clear the field.
            e->selectAll();
            if (text.isEmpty())
                QTest::keyClick(e, Qt::Key_Delete);
            else
                QTest::keyClicks(e, text);
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(field)) {
            // Here the old text is deleted first in every case, so an empty text needs no branch
            // of its own: keyClicks then simply types nothing.
            p->selectAll();
            QTest::keyClick(p, Qt::Key_Delete);
            QTest::keyClicks(p, text);
        }
        // The tests look at a field's colour or press Update only after this step, when the field
        // has lost the focus and its edit is complete.
        focus(next);
    }
    QVariant stored(const QString& column) {
        auto rs = DB_Database->openRecordset(
            QStringLiteral("SELECT %1 FROM Standard_Values WHERE stndrd_id = 1").arg(column),
            db::RecordsetType::Snapshot);
        if (rs->eof())
            return QVariant();
        const db::Value v = rs->field(0);
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
    // Gives the colour of the widget's background role as the number the ui layer uses. The tests
    // pass the expected constants through toQColor and fromQColor as well, so both sides of a
    // comparison have made the same conversion.
    static qint32 colour(QWidget* w) {
        return ui::fromQColor(w->palette().color(w->backgroundRole()));
    }

    Startup_Settings saved;
    Display_Formats savedFormats;
};

// --- Standard texts ------------------------------------------------------------

TEST_F(TextScreens, AnEmptyTableGetsItsRowWhenTheEditorOpens) {
    execute(QStringLiteral("DELETE FROM Standard_Values"));
    auto* s = open<frm_Standard_Text>();
    // Nothing has been typed or saved yet, so the row with id 1 can only come from opening the
    // screen.
    EXPECT_EQ(stored(QStringLiteral("stndrd_id")).toString(), QStringLiteral("1"));
    EXPECT_TRUE(s->txt_School_Name->toPlainText().isEmpty());
    EXPECT_EQ(s->SSTab1->currentIndex(), 0);
    // No VAT kind stored: "Not VAT Registered" shows chosen.
    EXPECT_TRUE(s->Opt_VAT_None->isChecked());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A new database holds the school's name as one blank: the box shows it
// empty and unchanged, so a save of another text keeps it in the file, and a
// name typed with blanks round it is stored without them.
TEST_F(TextScreens, ANameOfBlanksShowsEmptyAndATypedNameIsStoredWithoutBlanks) {
    execute(QStringLiteral("DELETE FROM Standard_Values"));
    DB_Init_Blank_Db();
    // The rest of the test depends on this starting value: with an empty or null name it would not
    // show that the blank survives.
    ASSERT_EQ(stored(QStringLiteral("School_Name")).toString(), QStringLiteral(" "));
    auto* s = open<frm_Standard_Text>();
    EXPECT_EQ(s->txt_School_Name->toPlainText(), QString());
    // The box shows an empty text while the row holds one blank, yet it must not count as changed.
    // If it did, the Update below, meant for the telephone only, could write the name too.
    EXPECT_FALSE(data::isDataChanged(s->txt_School_Name));
    typeAndLeave(s->txt_Phone, QStringLiteral("0123"), s->txt_Principle);
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(stored(QStringLiteral("School_Telephone")).toString(), QStringLiteral("0123"));
    EXPECT_EQ(stored(QStringLiteral("School_Name")).toString(), QStringLiteral(" "));
    EXPECT_EQ(s->txt_School_Name->toPlainText(), QString());

    // Cancel shows the stored blank empty again.
    typeAndLeave(s->txt_School_Name, QStringLiteral("Dropped"), s->txt_Principle);
    QTest::mouseClick(s->cmd_Cancel, Qt::LeftButton);
    EXPECT_EQ(s->txt_School_Name->toPlainText(), QString());

    focus(s->txt_School_Name);
    // The box is empty at this point, so the keys need no selection first. Together with the
    // insert below the text is "  Tanzschule Müller ": the outer blanks are dropped on saving and
    // the one between the words stays.
    QTest::keyClicks(s->txt_School_Name, QStringLiteral("  Tanzschule "));
    s->txt_School_Name->insertPlainText(QStringLiteral("Müller "));
    focus(s->txt_Principle);
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(stored(QStringLiteral("School_Name")).toString(),
              QStringLiteral("Tanzschule Müller"));
    EXPECT_EQ(s->txt_School_Name->toPlainText(), QStringLiteral("Tanzschule Müller"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(TextScreens, AChangedTextIsMarkedAndStoredByUpdateOnly) {
    auto* s = open<frm_Standard_Text>();
    EXPECT_EQ(s->txt_School_Name->toPlainText(), QStringLiteral("Eastwick School of Dance"));
    // Accents, an apostrophe, a comma and double quotes have to reach the row unaltered, though
    // quotes of either kind could end a literal in an SQL statement.
    const QString name = QStringLiteral("École de Danse d'Eastwick, \"Studio 2\"");
    typeAndLeave(s->txt_School_Name, name, s->txt_Principle);
    EXPECT_EQ(colour(s->txt_School_Name),
              ui::fromQColor(ui::toQColor(frm_Standard_Text::ColourChanged)));
    // Leaving the field marks it but writes nothing; the row keeps the old name until Update.
    EXPECT_EQ(stored(QStringLiteral("School_Name")).toString(),
              QStringLiteral("Eastwick School of Dance"));
    // Enter in a notice starts a new line.
    focus(s->txt_Exam_Notices);
    QTest::keyClicks(s->txt_Exam_Notices, QStringLiteral("Hair in a bun"));
    QTest::keyClick(s->txt_Exam_Notices, Qt::Key_Return);
    QTest::keyClicks(s->txt_Exam_Notices, QStringLiteral("Pink tights"));
    focus(s->txt_Principle);
    EXPECT_EQ(s->txt_Exam_Notices->toPlainText(), QStringLiteral("Hair in a bun\nPink tights"));
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(stored(QStringLiteral("School_Name")).toString(), name);
    EXPECT_EQ(stored(QStringLiteral("Exam_Notices")).toString(),
              QStringLiteral("Hair in a bun\nPink tights"));
    EXPECT_EQ(colour(s->txt_School_Name),
              ui::fromQColor(ui::toQColor(frm_Standard_Text::ColourPlain)));
    // Cancel puts back what is stored.
    typeAndLeave(s->txt_Phone, QStringLiteral("0123"), s->txt_Principle);
    QTest::mouseClick(s->cmd_Cancel, Qt::LeftButton);
    EXPECT_TRUE(s->txt_Phone->toPlainText().isEmpty());
    EXPECT_EQ(colour(s->txt_Phone), ui::fromQColor(ui::toQColor(frm_Standard_Text::ColourPlain)));
    // The column was null before the edit and still is, so Cancel has not left an empty string
    // behind.
    EXPECT_TRUE(stored(QStringLiteral("School_Telephone")).isNull());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Each case types one bad number, moves to another tab and presses Update, which must name the
// fault, return to the field's tab and focus the field, with nothing stored.
TEST_F(TextScreens, NumbersAreCheckedInOrderOnTheirOwnTabs) {
    struct Case {
        const char* field;
        const char* typed;
        int tab;
        const char* message;
    };
    // "1e400" has the form of a number but overflows a double, whose limit is about 1.8e308.
    // "0,125" is refused because the comma could be a decimal or a group separator. The long VAT
    // percentage fits a double easily and is still refused, so the limit there is a narrower one.
    const Case cases[] = {
        {"txt_Deflt_Exam_Hourly_Rate", "twelve", 1, "The rate must be a decimal number"},
        {"txt_Deflt_Course_Hourly_Rate", "1e400", 0, "The rate must be a decimal number"},
        {"txt_Show_Cost_per_Pupil", "5 pounds", 2, "The cost must be a decimal number"},
        {"txt_Deflt_Course_Hourly_Rate", "0,125", 0,
         "\"0,125\" could mean 0.125 or 125: type the number meant without a group separator"},
        {"txt_VAT_Percent_2", "x", 7, "The VAT percent must be a decimal number"},
        {"txt_VAT_Percent_0", "1000000000000000000000000000000000000000", 7,
         "The VAT Percent must be a decimal number"},
    };
    auto* s = open<frm_Standard_Text>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Fields are found by object name, which for the members of an array is the array's name
        // with the index added, as in txt_VAT_Percent_2. The assert stops the test if a name no
        // longer matches.
        auto* box = s->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(box, nullptr);
        // A field on a hidden page cannot take the focus, so its tab has to be in front before
        // anything is typed.
        s->SSTab1->setCurrentIndex(c.tab);
        flushEvents();
        typeAndLeave(box, QString::fromLatin1(c.typed), s->cmd_Update);
        // No case has its field on tab 5, so the tab check below can pass only if Update itself
        // switched back.
        s->SSTab1->setCurrentIndex(5);
        // The box opens and is answered inside the click, so the answer has to be waiting
        // beforehand.
        boxes.queueAnswer(ui::AnswerOk);
        QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
        flushEvents();
        ASSERT_FALSE(boxes.boxTexts().isEmpty());
        EXPECT_EQ(boxes.boxTexts().last(), QString::fromLatin1(c.message));
        EXPECT_EQ(s->SSTab1->currentIndex(), c.tab);
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_NE(s->Data1->editMode(), 0); // the edit stays pending
        // The exam rate in the row is still the fixture's 12, even after the first case, which
        // edited that very field: a refused Update stores nothing.
        EXPECT_EQ(stored(QStringLiteral("Deflt_Exam_Hourly_Rate")).toDouble(), 12.0);
        // Puts a valid number in place of the bad one. Otherwise the next Update could stop at
        // this field again and report it in place of the next case's field.
        typeAndLeave(box, QStringLiteral("7"), s->cmd_Update);
    }
    // A blank rate is stored as 0; an untouched blank percentage stays blank,
    // a cleared one becomes 0.
    typeAndLeave(s->txt_Deflt_Exam_Hourly_Rate, QString(), s->cmd_Update);
    // Typing 5 and then clearing it makes this a cleared box as opposed to an untouched one. Boxes
    // count from 0 and columns from 1, so index 1 is VAT_Percent2.
    typeAndLeave(s->txt_VAT_Percent[1], QStringLiteral("5"), s->cmd_Update);
    typeAndLeave(s->txt_VAT_Percent[1], QString(), s->cmd_Update);
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    // Six answers were queued, one for each refused Update, and all have been used.
    EXPECT_EQ(boxes.pendingAnswers(), 0);
    EXPECT_EQ(stored(QStringLiteral("Deflt_Exam_Hourly_Rate")).toDouble(), 0.0);
    EXPECT_EQ(stored(QStringLiteral("VAT_Percent2")).toDouble(), 0.0);
    EXPECT_FALSE(stored(QStringLiteral("VAT_Percent2")).isNull());
    EXPECT_TRUE(stored(QStringLiteral("VAT_Percent4")).isNull());
    // This is the 7 that the last case typed into txt_VAT_Percent_0 after its number was refused.
    EXPECT_EQ(stored(QStringLiteral("VAT_Percent1")).toDouble(), 7.0);
}

// A percentage, a rate and a cost are shown as the office's locale writes
// numbers, and what the boxes show is saved again as the same numbers.
TEST_F(TextScreens, NumbersAreShownAsTheLocaleWritesThem) {
    // Set before the screen opens, so both showing and reading follow it: in German the comma is
    // the decimal sign and the point separates groups. "1,125" is therefore 1.125, and "1.234,5"
    // is 1234.5.
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    auto* s = open<frm_Standard_Text>();
    typeAndLeave(s->txt_VAT_Percent[0], QStringLiteral("17,5"), s->cmd_Update);
    typeAndLeave(s->txt_Deflt_Course_Hourly_Rate, QStringLiteral("1,125"), s->cmd_Update);
    typeAndLeave(s->txt_Show_Cost_per_Pupil, QStringLiteral("1.234,5"), s->cmd_Update);
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(stored(QStringLiteral("VAT_Percent1")).toDouble(), 17.5);
    // Closing and opening again makes the boxes fill from the row, so the checks below see
    // formatted stored values and not the text just typed.
    s->mnu_Exit->trigger();
    flushEvents();
    s = open<frm_Standard_Text>();
    EXPECT_EQ(s->txt_VAT_Percent[0]->text(), QStringLiteral("17,5"));
    EXPECT_EQ(s->txt_Deflt_Course_Hourly_Rate->text(), QStringLiteral("1,125"));
    // The group point typed earlier is gone: the number is shown with the locale's decimal sign
    // but without group separators.
    EXPECT_EQ(s->txt_Show_Cost_per_Pupil->text(), QStringLiteral("1234,5"));
    // Saved again as shown, they keep their values.
    typeAndLeave(s->txt_Phone, QStringLiteral("0123"), s->txt_Principle);
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(stored(QStringLiteral("VAT_Percent1")).toDouble(), 17.5);
    // Reading the shown "1,125" with the comma as a group separator would have stored 1125 here.
    EXPECT_EQ(stored(QStringLiteral("Deflt_Course_Hourly_Rate")).toDouble(), 1.125);
    EXPECT_EQ(stored(QStringLiteral("Show_Cost_per_Pupil")).toDouble(), 1234.5);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(TextScreens, VatKindAndDressHeadingsAreStoredByUpdate) {
    auto* s = open<frm_Standard_Text>();
    EXPECT_TRUE(s->Opt_VAT_None->isChecked());
    s->SSTab1->setCurrentIndex(7);
    flushEvents();
    QTest::mouseClick(s->Opt_VAT_in_Total, Qt::LeftButton);
    flushEvents();
    // Choosing an option puts its number into this text field, and the same 2 is what Update
    // stores as VAT_Type.
    EXPECT_EQ(s->txt_VAT_Type->text(), QStringLiteral("2"));
    s->SSTab1->setCurrentIndex(8);
    flushEvents();
    // The reset comes before the typing, so the row ends up with a default heading, "Dress 1",
    // next to a changed one. Index 5 of the boxes is the column Pupil_Dress6_Heading.
    QTest::mouseClick(s->cmd_Reset_Dresses, Qt::LeftButton);
    typeAndLeave(s->txtArrDresses[5], QStringLiteral("Tutu"), s->txtArrDresses[0]);
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(stored(QStringLiteral("VAT_Type")).toString(), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("Pupil_Dress1_Heading")).toString(), QStringLiteral("Dress 1"));
    EXPECT_EQ(stored(QStringLiteral("Pupil_Dress6_Heading")).toString(), QStringLiteral("Tutu"));
    EXPECT_TRUE(s->Opt_VAT_in_Total->isChecked());
}

TEST_F(TextScreens, ExitAsksAboutAPendingEdit) {
    auto* s = open<frm_Standard_Text>();
    typeAndLeave(s->txt_Address, QStringLiteral("5 New St"), s->txt_Principle);
    // Yes stores the edit but keeps the screen open, so the same screen can take the second edit
    // below.
    boxes.queueAnswer(ui::AnswerYes);
    s->mnu_Exit->trigger();
    flushEvents();
    EXPECT_EQ(stored(QStringLiteral("School_Address")).toString(), QStringLiteral("5 New St"));
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Standard_Text")), s); // it stays
    typeAndLeave(s->txt_Address, QStringLiteral("6 Old St"), s->txt_Principle);
    // No drops the edit and closes the screen, so the row keeps "5 New St" from the first round.
    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Exit->trigger();
    flushEvents();
    EXPECT_EQ(stored(QStringLiteral("School_Address")).toString(), QStringLiteral("5 New St"));
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Standard_Text")), nullptr);
    // One question for each Exit with a pending edit, and none from the save itself.
    ASSERT_EQ(boxes.boxTexts().size(), 2);
    EXPECT_TRUE(boxes.boxTexts().first().startsWith(
        QStringLiteral("You have made changes that have not been stored in the database.")));
}

// --- Preferences ---------------------------------------------------------------

TEST_F(TextScreens, PreferencesShowTheLocaleAndTheDiscountSchemes) {
    struct Case {
        short order;
        const char* dateOrder;
        const char* terms;
        const char* costs;
        const char* activities;
        const char* discount;
    };
    // A terms or costs file with a name other than InTerms.sql or CrsCosts.sql counts as a
    // personal course discount, and an activities file other than InActDts.sql as an activity
    // discount. The second row shows that upper and lower case do not matter, the last that both
    // captions can appear, one to a line. Order 7 is outside 0 to 2 and gets the fallback caption.
    const Case cases[] = {
        {0, "Month Day Year", "InTerms.sql", "CrsCosts.sql", "InActDts.sql", "None"},
        {1, "Day Month Year", "INTERMS.SQL", "crscosts.sql", "InActDts.sql", "None"},
        {2, "Year Month Day", "InTerms.sql", "CrsCosts.sql", "MyActs.sql",
         "None\nPersonalised activity discounts currently in use"},
        {7, "unknown - defaulting to day month year", "MyTerms.sql", "CrsCosts.sql", "InActDts.sql",
         "Personalised course discounts currently in use"},
        {1, "Day Month Year", "InTerms.sql", "Other.sql", "X.sql",
         "Personalised course discounts currently in use\nPersonalised activity discounts "
         "currently in use"},
    };
    Glob_Settings.User_Dir = tempPath(QStringLiteral("scripts"));
    // A query name that matches none of the course orders must leave the first option chosen,
    // which the loop checks for each case.
    Glob_Settings.Course_Order_Qry = QStringLiteral("Qry_No_Such_Order");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateOrder);
        // The globals are filled before the screen opens, because the captions are compared
        // straight after opening with no further step to refresh them.
        Glob_Formats.Date_Order = c.order;
        Glob_Settings.CrTermInv_File =
            Glob_Settings.User_Dir + QLatin1Char('/') + QLatin1String(c.terms);
        Glob_Settings.CrCosts_File =
            Glob_Settings.User_Dir + QLatin1Char('/') + QLatin1String(c.costs);
        Glob_Settings.CrActInv_File =
            Glob_Settings.User_Dir + QLatin1Char('/') + QLatin1String(c.activities);
        auto* s = open<frm_Preferences>();
        EXPECT_EQ(s->lbl_Date_Order->text(), QString::fromLatin1(c.dateOrder));
        EXPECT_EQ(s->lbl_Discount->text(), QString::fromLatin1(c.discount));
        EXPECT_TRUE(s->opt_Course_Order[0]->isChecked());
        EXPECT_FALSE(s->lbl_Currency->text().isEmpty());
        EXPECT_FALSE(s->cmd_Cancel_Generate->isVisible());
        // Each case needs a newly opened screen, so this one is closed and checked to be gone
        // before the next round.
        s->mnu_Exit->trigger();
        flushEvents();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Preferences")), nullptr);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The example time is shown on the locale's clock, as the course times are,
// and the example amount in the locale's money.
TEST_F(TextScreens, PreferencesExampleTimeAndAmountFollowTheLocale) {
    // The time shown is not fixed by the test, so only its form is matched: two digits, a colon
    // and two digits, followed by AM or PM for the United States.
    struct Case {
        QLocale locale;
        const char* shape;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "^\\d\\d:\\d\\d$"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "^\\d\\d:\\d\\d (AM|PM)$"},
        {QLocale(QLocale::German, QLocale::Germany), "^\\d\\d:\\d\\d$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        useLocale(c.locale);
        auto* s = open<frm_Preferences>();
        EXPECT_TRUE(
            QRegularExpression(QString::fromLatin1(c.shape)).match(s->Lbl_Time->text()).hasMatch())
            << s->Lbl_Time->text().toStdString();
        // The example amount is negative, so the locale's way of writing a minus is covered along
        // with its currency sign and decimal sign.
        EXPECT_EQ(s->lbl_Currency->text(), c.locale.toCurrencyString(-2.56));
        s->mnu_Exit->trigger();
        flushEvents();
    }
}

TEST_F(TextScreens, PreferencesStoreANewCourseOrderOnly) {
    Glob_Settings.Course_Order_Qry = QStringLiteral("Qry_Order_Courses_Day");
    auto* s = open<frm_Preferences>();
    EXPECT_TRUE(s->opt_Course_Order[1]->isChecked());
    // Unchanged: nothing happens, the screen stays.
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Preferences")), s);
    // Options count from 0 and the stored setting from 1: index 3 is the location and day order
    // and is saved as "4". The change has to reach both the global, for the running program, and
    // the saved setting.
    s->opt_Course_Order[3]->setChecked(true);
    QTest::mouseClick(s->cmd_Update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(Glob_Settings.Course_Order_Qry, QStringLiteral("Qry_Order_Courses_Location_Day"));
    EXPECT_EQ(ui::getSetting(QStringLiteral("Startup"), QStringLiteral("$CQ")),
              QStringLiteral("4"));
    // After a real change Update closes the screen, unlike the unchanged case above, where it
    // stays.
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Preferences")), nullptr);
}

// Adds a private copy of the report formats to the fixture. A generation writes its genrepfmts
// folder below the format folder, so running it on the shipped one would change that folder.
class Generation : public TextScreens {
protected:
    void SetUp() override {
        TextScreens::SetUp();
        source = tempPath(QStringLiteral("repfmts"));
        QDir().mkpath(source);
        const QDir shipped(QStringLiteral(BREVALTO_REPORT_FORMATS));
        // A failed copy is a fatal failure in SetUp, so the test body does not run on an
        // incomplete set of formats.
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), source + QLatin1Char('/') + name));
        Glob_Settings.Repfmt_Dir = source;
        Glob_Settings.RepLst_File = source + QStringLiteral("/zrepfmt.lst");
        Glob_Formats.Default_Formats = false;
    }
    // Path of the copied format folder, without a slash at the end; code that uses it adds the
    // slash.
    QString source;
};

TEST_F(Generation, GeneratedCopiesBecomeTheFoldersInUse) {
    struct Case {
        bool personalList;
    };
    // Both rounds share one source folder, so the second generates while genrepfmts from the first
    // is already there, and has to succeed all the same.
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.personalList);
        const QString personal = tempPath(QStringLiteral("mine/zrepfmt.lst"));
        QDir().mkpath(tempPath(QStringLiteral("mine")));
        // QFile::copy does not overwrite: in the second round it returns false and the copy from
        // the first round is used, so the result is not checked.
        QFile::copy(source + QStringLiteral("/zrepfmt.lst"), personal);
        QFile::copy(source + QStringLiteral("/PrtHead.rpt"),
                    tempPath(QStringLiteral("mine/PrtHead.rpt")));
        // The first round leaves this pointing at genrepfmts. Without the reset the second would
        // start from the generated copies and not from the source.
        Glob_Settings.Repfmt_Dir = source;
        Glob_Settings.RepLst_File =
            c.personalList ? personal : source + QStringLiteral("/zrepfmt.lst");
        auto* s = open<frm_Preferences>();
        EXPECT_EQ(s->lbl_Persnl_Header->isVisible(), c.personalList);
        boxes.queueAnswer(ui::AnswerYes);
        QTest::mouseClick(s->cmd_Generate, Qt::LeftButton);
        flushEvents();
        EXPECT_EQ(
            s->txt_Status->text(),
            QStringLiteral("Customised reports generated successfully and default values changed"));
        EXPECT_EQ(Glob_Settings.Repfmt_Dir, source + QStringLiteral("/genrepfmts"));
        // A list inside the format folder moves with it to the generated copies, while a personal
        // list kept elsewhere stays the one in use.
        EXPECT_EQ(Glob_Settings.RepLst_File,
                  c.personalList ? personal : source + QStringLiteral("/genrepfmts/zrepfmt.lst"));
        EXPECT_FALSE(s->cmd_Cancel_Generate->isVisible());
        EXPECT_EQ(GCR_Generate_State, 0);
        s->mnu_Exit->trigger();
        flushEvents();
    }
}

TEST_F(Generation, CancelAndASecondGenerateWhileItRuns) {
    auto* s = open<frm_Preferences>();
    // While the generation lets queued events run: Generate again, then
    // Cancel Generation.
    QString secondStatus;
    bool cancelShown = false;
    // The timer fires only when events are processed. The click on Generate below does not return
    // until the generation is over, so the lambda runs in the middle of it, at the first point
    // where queued events are let through. It captures locals by reference, which is sound because
    // they outlive the flush at the end of the run.
    QTimer::singleShot(0, [&] {
        cancelShown = s->cmd_Cancel_Generate->isVisible();
        QTest::mouseClick(s->cmd_Generate, Qt::LeftButton);
        // Read at once, because the end of the cancelled run replaces this text with "Generation
        // failed".
        secondStatus = s->txt_Status->text();
        s->mnu_Exit->trigger(); // refused while generating
        QTest::mouseClick(s->cmd_Cancel_Generate, Qt::LeftButton);
    });
    // Answers are used in order: the Yes lets the generation start and the OK is there for a later
    // box. Both must be queued before the click, since everything happens inside it.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    QTest::mouseClick(s->cmd_Generate, Qt::LeftButton);
    flushEvents();
    // Starts as false, so this also fails if the lambda never ran during the generation.
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(secondStatus, QStringLiteral("Generation already in progress"));
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("Generation failed"));
    EXPECT_FALSE(s->cmd_Cancel_Generate->isVisible());
    EXPECT_EQ(GCR_Generate_State, 0);
    // A cancelled run removes its output folder and leaves the format folder setting alone, so the
    // program goes on using the formats it had.
    EXPECT_FALSE(QFileInfo::exists(source + QStringLiteral("/genrepfmts")));
    EXPECT_EQ(Glob_Settings.Repfmt_Dir, source);
    // The Exit triggered during the run was refused outright and not merely put off: the screen is
    // still there after the generation has ended.
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Preferences")), s);
}

} // namespace
