/*
 * Drives the activities screen through its own widgets against a test database and compares what
 * the user sees with what the Exams table holds. A test opens the screen, moves focus from box to
 * box so that the checks made on leaving a box run, calls the button handlers directly and then
 * reads the status line, the message boxes, the focus and the edit mode. Stored values are read
 * back with separate SQL, so a screen that merely looks right does not pass. Answers to message
 * boxes are queued before the call that raises them. Expected lists and row counts build on the
 * five activities the fixture provides.
 */
#include "activities/frm_Exam.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/db/engine.h"
#include "platform/ui/colours.h"
#include "screenkit/ondemandlist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

using namespace people_test;

namespace {

// Adds the screen's own helpers to PeopleTest. Those that change a box end by moving focus to
// another widget, because leaving a box is itself a step the screen reacts to. Those that read go
// either through the widgets (items, names, status) or through SQL (column, storedTitles), and the
// tests compare the two.
class ExamScreenTest : public PeopleTest {
protected:
    // Types a text into a box as a paste does (the box's own limits apply)
    // and leaves it for another.
    void paste(QLineEdit* box, const QString& text, QWidget* next) {
        focus(box);
        // Selecting first makes insert() replace the old text; without it the new text would be
        // added at the cursor.
        box->selectAll();
        box->insert(text);
        focus(next);
    }
    frm_Exam* openExams() {
        // A test that needs a freshly opened screen calls unload() and flushEvents() first and
        // then takes the pointer from here again, rather than going on with the old one.
        auto* s = ui::screen<frm_Exam>();
        open(s);
        return s;
    }
    static QStringList items(QComboBox* combo) {
        // A list read when first needed is read whole first.
        if (auto* list = qobject_cast<screenkit::OnDemandList*>(combo->model()))
            list->readAll();
        // By now count() covers the whole list. Reading has a side effect: an on-demand list stays
        // read afterwards, so a test that checks isRead() has to do so before it calls this.
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    QString status(frm_Exam* s) {
        // Found by object name and used unchecked, so the screen must have a line edit named
        // txt_Status.
        return s->findChild<QLineEdit*>(QStringLiteral("txt_Status"))->text();
    }
    // Picks an entry of a list as the user does and leaves the list.
    void choose(QComboBox* combo, int index, QWidget* next) {
        focus(combo);
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand after the index is set.
        emit combo->activated(index);
        focus(next);
    }
    void show(frm_Exam* s, const QString& title) {
        auto* names = s->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
        // findText() searches the rows the model has at that moment, so a title further down an
        // unread list would be missed without reading it whole.
        if (auto* list = qobject_cast<screenkit::OnDemandList*>(names->model()))
            list->readAll();
        const int i = names->findText(title);
        // A failed ASSERT returns from this helper alone; the calling test carries on with
        // whatever activity was shown before.
        ASSERT_GE(i, 0) << title.toStdString();
        names->setCurrentIndex(i);
        // The index was set in code, so the handler for a picked title is called directly to bring
        // the activity onto the screen.
        s->cmb_Names_Click();
    }
    // Fills a new activity's required fields.
    void fillNew(frm_Exam* s, const QString& title, int kind, const QString& style) {
        // Level and duration are left blank, so a test that needs the combination of kind, style
        // and level to be unique has to set a level itself. Focus ends on txt_Faculty.
        s->cmd_Add_Click();
        typeAndLeave(s->txt_Exam_Title, title, s->txt_Price);
        typeAndLeave(s->txt_Price, QStringLiteral("12.50"), s->txt_Level);
        // An empty style leaves the box as Add set it, which is how an activity without a style is
        // entered.
        if (!style.isEmpty()) {
            focus(s->cmb_Style);
            // Set as edit text rather than by index, so the style need not be an entry of the
            // list.
            s->cmb_Style->setEditText(style);
            focus(s->txt_Level);
        }
        choose(s->lst_Exam_Types, kind, s->txt_Faculty);
    }
    // The list read when first needed; null when it is read whole at once.
    static screenkit::OnDemandList* longList(frm_Exam* s) {
        // The cast gives null for any other model, so callers that use the result directly need a
        // catalogue long enough for the on-demand list.
        return qobject_cast<screenkit::OnDemandList*>(
            s->findChild<QComboBox*>(QStringLiteral("cmb_Names"))->model());
    }
    QStringList names(frm_Exam* s) {
        return items(s->findChild<QComboBox*>(QStringLiteral("cmb_Names")));
    }
    // An activity of a kind, dance style and level, which order the list.
    int addActivity(const QString& title, int kind, const QString& style, int level) {
        // Writes the row straight to the table, past the checks the screen makes on Update. The
        // values become part of the SQL text, so title and style must not contain an apostrophe;
        // the chained arg() calls also mean a title must not contain a marker such as %2, which
        // the next call would fill in.
        execute(QStringLiteral("INSERT INTO Exams (Exam_Title, Exam_Type, Exam_Dance, Exam_Level, "
                               "Exam_Price, Exam_Duration) VALUES ('%1', %2, '%3', %4, 12.5, 60)")
                    .arg(title)
                    .arg(kind)
                    .arg(style)
                    .arg(level));
        // Takes the highest id as that of the row just inserted, which holds as long as new ids
        // grow and nothing else is inserted in between.
        return int(value(QStringLiteral("SELECT Max(Exam_id) FROM Exams")).toLong());
    }
    int shownId(frm_Exam* s) {
        // Read from the record source's current row, not from a box, so two activities with
        // similar titles cannot be confused.
        return int(s->recordSource()->field(QStringLiteral("Exam_id")).toLong());
    }
    // The titles in the order the screen's record source gives them now.
    QStringList storedTitles(frm_Exam* s) {
        QStringList out;
        // Opens a second recordset on the same source text as the screen, so it has the same order
        // but its own position; walking it does not move the screen off its row.
        auto all = DB_Database->openRecordset(s->recordSource()->recordSource(),
                                              db::RecordsetType::Snapshot);
        for (; !all->eof(); all->moveNext())
            out << all->field(QStringLiteral("Exam_Title")).toString();
        return out;
    }
    db::Value column(const QString& col, const QString& title) {
        // Looks the row up by title, so a test that renames an activity must ask with the new
        // title. Both texts go in with one arg() call, so a percent marker inside the title would
        // not be replaced.
        return value(
            QStringLiteral("SELECT %1 FROM Exams WHERE Exam_Title = '%2'").arg(col, title));
    }
};

// Checks the lists and the first activity on opening, then the fields of the last activity and
// what Next does when there is nothing after it.
TEST_F(ExamScreenTest, ShowsTheCatalogueWithItsKindsStylesAndTeachers) {
    frm_Exam* s = openExams();
    EXPECT_EQ(s->windowTitle(), "Activities");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Exam")));
    // Ordered by kind, dance style and level.
    EXPECT_EQ(items(s->findChild<QComboBox*>(QStringLiteral("cmb_Names"))),
              QStringList({"Ballet Primary", "Ballet Grade 1", "Tap Grade 2", "Summer Show",
                           "Festival Solo"}));
    // The position in this list is the number stored in Exam_Type: 1 is Exam, 2 is Show, 4 is
    // Competition. Putting the entries in another order would change the meaning of stored rows,
    // and the tests pass these positions as the kind.
    EXPECT_EQ(items(s->lst_Exam_Types),
              QStringList({"Unknown", "Exam", "Show", "Outing", "Competition", "Spare"}));
    // The empty first entry stands for no teacher, so Miss Ann is at index 1 and Mr Ben at index
    // 2.
    EXPECT_EQ(items(s->cmb_Teachers), QStringList({"", "Miss Ann", "Mr Ben"}));
    EXPECT_EQ(items(s->cmb_Style), QStringList({"Ballet", "Modern", "Show", "Tap"}));
    EXPECT_EQ(s->txt_Exam_Title->text(), "Ballet Primary");
    EXPECT_EQ(s->lst_Exam_Types->currentText(), "Exam");

    show(s, QStringLiteral("Festival Solo"));
    EXPECT_EQ(s->lst_Exam_Types->currentText(), "Competition");
    EXPECT_EQ(s->cmb_Teachers->currentText(), "Miss Ann");
    EXPECT_EQ(s->cmb_Style->currentText(), "Modern");
    EXPECT_EQ(s->txt_Level->text(), "3");
    // Festival Solo is last in the list, so Next has to leave it on the screen and report on the
    // status line instead of moving past the end.
    s->cmd_Next_Click();
    EXPECT_EQ(status(s), "There are no more records");
    EXPECT_EQ(s->txt_Exam_Title->text(), "Festival Solo");
}

// Follows one activity through an addition and a later change, checking how blank fields are
// stored: a missing style as one space, a missing duration as 0 and a missing level as Null.
TEST_F(ExamScreenTest, AddsShowsWithoutStyleAndStoresBlanksAsTheyShouldBe) {
    frm_Exam* s = openExams();
    fillNew(s, QStringLiteral("Winter Gala"), 2, QString());
    choose(s->cmb_Teachers, 2, s->txt_Faculty);
    // A changed box keeps this colour until the save, after which it must be back to the clear
    // colour.
    EXPECT_EQ(ui::backColour(s->cmb_Teachers), screenkit::RecordScreen::ChangedColour);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Winter Gala added successfully");
    EXPECT_EQ(column(QStringLiteral("Exam_Dance"), QStringLiteral("Winter Gala")).toString(), " ");
    EXPECT_EQ(column(QStringLiteral("Exam_Duration"), QStringLiteral("Winter Gala")).toLong(), 0);
    EXPECT_TRUE(column(QStringLiteral("Exam_Level"), QStringLiteral("Winter Gala")).isNull());
    EXPECT_EQ(column(QStringLiteral("Exam_Type"), QStringLiteral("Winter Gala")).toLong(), 2);
    EXPECT_EQ(column(QStringLiteral("Exam_Teacher"), QStringLiteral("Winter Gala")).toLong(),
              school.ben);
    EXPECT_EQ(s->txt_Exam_Title->text(), "Winter Gala");
    EXPECT_EQ(ui::backColour(s->cmb_Teachers), screenkit::RecordScreen::ClearColour);

    // The blank first entry of the teacher list stores no teacher; a level
    // with a half is rounded to the even number.
    choose(s->cmb_Teachers, 0, s->txt_Faculty);
    // Choosing the blank entry counts as a change and must open an edit, otherwise the Update
    // below would have nothing to store for the teacher.
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress);
    typeAndLeave(s->txt_Level, QStringLiteral("2.5"), s->txt_Faculty);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Winter Gala updated successfully");
    EXPECT_TRUE(column(QStringLiteral("Exam_Teacher"), QStringLiteral("Winter Gala")).isNull());
    EXPECT_EQ(column(QStringLiteral("Exam_Level"), QStringLiteral("Winter Gala")).toLong(), 2);
}

// Each row of the table spoils one field and leaves the others valid, so the message and the focus
// after Update can be traced to that field. The addition must stay open after a refusal, and
// nothing may reach the table.
TEST_F(ExamScreenTest, UpdateRefusesBadFieldsInOrder) {
    frm_Exam* s = openExams();
    struct Case {
        const char* title;
        const char* price;
        const char* level;
        const char* duration;
        int kind;
        const char* style;
        const char* message;
        // Tells which widget should have the focus afterwards. It is a plain function pointer, so
        // the lambdas below must stay without captures; the screen is handed to them when the row
        // is checked.
        QWidget* (*target)(frm_Exam*);
    };
    auto title = [](frm_Exam* e) -> QWidget* { return e->txt_Exam_Title; };
    auto price = [](frm_Exam* e) -> QWidget* { return e->txt_Price; };
    auto level = [](frm_Exam* e) -> QWidget* { return e->txt_Level; };
    auto duration = [](frm_Exam* e) -> QWidget* { return e->txt_Duration; };
    auto kind = [](frm_Exam* e) -> QWidget* { return e->lst_Exam_Types; };
    auto style = [](frm_Exam* e) -> QWidget* { return e->cmb_Style; };
    // Blank level and duration are accepted, which is why most rows leave them empty. 40000 and
    // 70000 are whole numbers but too large for their columns, so they get the integer message and
    // not the number one. A style of one space counts as missing for kind 4, while kind 2 is saved
    // without a style in the test above.
    const Case cases[] = {
        {"  ", "1", "", "", 1, "Tap", "There must be a Title", title},
        {"Say \"hi\"", "1", "", "", 1, "Tap", "The title cannot include quotes", title},
        {"New", "", "", "", 1, "Tap", "The price must be a decimal number", price},
        {"New", "1e30", "", "", 1, "Tap", "The price must be a decimal number", price},
        {"New", "1", "abc", "", 1, "Tap", "The level must be a number", level},
        {"New", "1", "40000", "", 1, "Tap", "The level must be an integer", level},
        {"New", "1", "", "x", 1, "Tap", "The duration must be a number", duration},
        {"New", "1", "", "70000", 1, "Tap", "The duration must be an integer", duration},
        {"New", "1", "", "", 0, "Tap", "There must be a type", kind},
        {"New", "1", "", "", 1, "", "There must be a dance style", style},
        {"New", "1", "", "", 4, " ", "There must be a dance style", style},
    };
    for (const Case& c : cases) {
        s->cmd_Add_Click();
        // The kind is picked first, so the title is left with a valid text.
        s->txt_Exam_Title->setText(QStringLiteral("New"));
        choose(s->lst_Exam_Types, c.kind, s->txt_Faculty);
        // Focus is already on txt_Faculty, so setting the texts in code does not pass through the
        // checks made on leaving a box, and Update is the first to judge them.
        s->txt_Exam_Title->setText(QString::fromUtf8(c.title));
        s->txt_Price->setText(QString::fromUtf8(c.price));
        s->txt_Level->setText(QString::fromUtf8(c.level));
        s->txt_Duration->setText(QString::fromUtf8(c.duration));
        s->cmb_Style->setEditText(QString::fromUtf8(c.style));
        // Queued beforehand because the box is raised and answered inside cmd_Update_Click().
        boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Update_Click();
        EXPECT_EQ(lastBox(), QString::fromUtf8(c.message));
        EXPECT_EQ(s->recordSource()->editMode(), data::dbEditAdd) << c.message;
        QWidget* expected = c.target(s);
        // An editable combo box can hand the focus to its inner line edit, so either of the two is
        // accepted. For other widgets the focus must be on the widget itself.
        if (auto* combo = qobject_cast<QComboBox*>(expected); combo && combo->isEditable())
            EXPECT_TRUE(QApplication::focusWidget() == combo ||
                        QApplication::focusWidget() == combo->lineEdit())
                << c.message;
        else
            EXPECT_EQ(QApplication::focusWidget(), expected) << c.message;
        // Ends the refused addition so that the next row starts with a new one and not with the
        // bad texts of this one.
        s->cmd_Cancel_Click();
        EXPECT_EQ(status(s), "Addition cancelled");
    }
    // The five activities of the fixture and no more: none of the refused additions was stored.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Exams")), 5);
}

// A price refused after a save that worked leaves nothing of that save on
// the status line.
TEST_F(ExamScreenTest, ARefusedPriceClearsTheLastSavesStatus) {
    frm_Exam* s = openExams();
    const QString title = s->txt_Exam_Title->text();
    paste(s->txt_Price, QStringLiteral("7"), s->txt_Notes);
    s->cmd_Update_Click();
    // An ASSERT, because the check further down means nothing unless the status line held a text
    // that could be cleared.
    ASSERT_EQ(status(s), title + QStringLiteral(" updated successfully"));
    paste(s->txt_Price, QStringLiteral("6x"), s->txt_Notes);
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "The price must be a decimal number");
    EXPECT_EQ(status(s), QString());
    // The edit stays open after the refusal, so the user can correct the price and press Update
    // again.
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress);
}

// The quote check runs as soon as the title is left and brings the focus back. Duplicates are
// found on Update, either by title or by the combination of kind, style and level.
TEST_F(ExamScreenTest, TitleIsCheckedWhenLeftAndDuplicatesAreRefused) {
    frm_Exam* s = openExams();
    boxes.queueAnswer(ui::AnswerOk);
    typeAndLeave(s->txt_Exam_Title, QStringLiteral("Grade \"1\""), s->txt_Price);
    EXPECT_EQ(lastBox(), "The title cannot include quotes");
    EXPECT_EQ(QApplication::focusWidget(), s->txt_Exam_Title);
    // The refused title must not have opened an edit of the activity shown.
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditNone);

    // Each row breaks one of the two rules. The first repeats a title but has a free combination,
    // Jazz at level 1; the second has a new title but the kind, style and level of an existing
    // activity.
    const char* const duplicates[][3] = {
        {"Tap Grade 2", "1", "Jazz"}, // the same title
        {"Tap Again", "2", "Tap"},    // the same kind, style and level as Tap Grade 2
    };
    for (const auto& d : duplicates) {
        s->cmd_Add_Click();
        s->txt_Exam_Title->setText(QString::fromUtf8(d[0]));
        s->txt_Price->setText(QStringLiteral("5"));
        s->txt_Level->setText(QString::fromUtf8(d[1]));
        s->cmb_Style->setEditText(QString::fromUtf8(d[2]));
        choose(s->lst_Exam_Types, 1, s->txt_Faculty);
        boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Update_Click();
        EXPECT_EQ(lastBox(), "The Title must be unique, as must the combination of Dance and Level")
            << d[0];
        // The addition stays open with the focus on the title, also when the combination and not
        // the title was the duplicate.
        EXPECT_EQ(s->recordSource()->editMode(), data::dbEditAdd);
        EXPECT_EQ(QApplication::focusWidget(), s->txt_Exam_Title);
        s->cmd_Cancel_Click();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Exams")), 5);
}

// A price (and the expenses beside it) is shown as the office's locale
// writes money and read back the same way; a price typed with cents keeps
// them, and one the column would store as another number is refused in
// words.
TEST_F(ExamScreenTest, APriceIsTypedAndShownInTheOfficesLocale) {
    // The last column has two uses: the text expected in the box after a save, or the message when
    // stored is 0. 12.345.678 is refused for its eight digits and 1,23456 for its five decimals,
    // while 0,125 keeps its third decimal although the others show two.
    const struct {
        QLocale locale;
        const char* typed;
        double stored; // 0: refused with the message
        const char* shown;
    } cases[] = {
        {QLocale::c(), "1234.56", 1234.56, "1234.56"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "1,234.56", 1234.56, "\u00a31,234.56"},
        {QLocale(QLocale::German, QLocale::Germany), "1.234,56", 1234.56, "1.234,56\u00a0\u20ac"},
        {QLocale(QLocale::German, QLocale::Germany), "125,5 \u20ac", 125.5, "125,50\u00a0\u20ac"},
        {QLocale(QLocale::French, QLocale::France), "1\u202f234,56", 1234.56,
         "1\u202f234,56\u00a0\u20ac"},
        {QLocale(QLocale::French, QLocale::France), "0,125", 0.125, "0,125\u00a0\u20ac"},
        // A negative price (a refund, a discount) shows as the locale writes
        // it, in brackets where the locale brackets money, and reads back.
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "-12.5", -12.5, "(\u00a312.50)"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "-0.75", -0.75, "($0.75)"},
        {QLocale(QLocale::French, QLocale::France), "-1\u202f234,5", -1234.5,
         "(1\u202f234,50\u00a0\u20ac)"},
        {QLocale(QLocale::German, QLocale::Germany), "-12,5", -12.5, "-12,50\u00a0\u20ac"},
        // Over a million: a first group of four digits where the locale
        // writes one.
        {QLocale(QLocale::Spanish, QLocale::Spain), "1.000.000", 1000000,
         "1000.000,00\u00a0\u20ac"},
        {QLocale(QLocale::Polish, QLocale::Poland), "2 500 000", 2500000,
         "2500\u00a0000,00\u00a0z\u0142"},
        {QLocale(QLocale::German, QLocale::Germany), "12.345.678", 0,
         "The price cannot be stored exactly: a price has at most 7 digits"},
        {QLocale(QLocale::French, QLocale::France), "1,23456", 0,
         "A price has at most 4 decimal places"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Set before the screen is opened, so the screen is filled and read under the locale of
        // this row.
        useLocale(c.locale);
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        frm_Exam* s = openExams();
        const QString title = QStringLiteral("Priced %1").arg(++n);
        fillNew(s, title, 1, QStringLiteral("Tap"));
        // Kind 1 with Tap is the same for each row, so the level has to differ to keep the
        // combination unique: 101 for the first row, 102 for the second. The fixture's Tap Grade 2
        // has level 2 and is out of the way.
        typeAndLeave(s->txt_Level, QString::number(100 + n), s->txt_Price);
        paste(s->txt_Price, QString::fromUtf8(c.typed), s->txt_Expenses);
        paste(s->txt_Expenses, QString::fromUtf8(c.typed), s->txt_Faculty);
        // Leaving the box does not rewrite what was typed; the locale's form is expected after the
        // save.
        EXPECT_EQ(s->txt_Price->text(), QString::fromUtf8(c.typed));
        if (c.stored == 0) {
            boxes.queueAnswer(ui::AnswerOk);
            s->cmd_Update_Click();
            EXPECT_EQ(lastBox(), c.shown);
            EXPECT_EQ(s->recordSource()->editMode(), data::dbEditAdd);
            s->cmd_Cancel_Click();
        } else {
            s->cmd_Update_Click();
            ASSERT_EQ(status(s), title + " added successfully");
            // The expected amount is narrowed to float before it is compared, because most decimal
            // amounts have no exact single-precision form: the float nearest to 1234.56 is
            // 1234.56005859375. Comparing with the literal itself would test the rounding instead
            // of the screen.
            EXPECT_EQ(column(QStringLiteral("Exam_Price"), title).toDouble(),
                      db::singleAsDecimal(float(c.stored)));
            EXPECT_EQ(s->txt_Price->text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(s->txt_Expenses->text(), QString::fromUtf8(c.shown));
            // What the boxes show reads back as the same amounts.
            const QString shown = s->txt_Price->text();
            // Both boxes are emptied first, so the amounts saved next come from reading the shown
            // text back, with its currency sign, group separators and brackets.
            s->txt_Price->clear();
            s->txt_Expenses->clear();
            paste(s->txt_Price, shown, s->txt_Expenses);
            paste(s->txt_Expenses, shown, s->txt_Faculty);
            s->cmd_Update_Click();
            ASSERT_EQ(status(s), title + " updated successfully");
            EXPECT_EQ(column(QStringLiteral("Exam_Price"), title).toDouble(),
                      db::singleAsDecimal(float(c.stored)));
            EXPECT_EQ(column(QStringLiteral("Exam_Expenses"), title).toDouble(),
                      db::singleAsDecimal(float(c.stored)));
            // A change elsewhere saves with the amounts as they show.
            typeAndLeave(s->txt_Faculty, QStringLiteral("Faculty %1").arg(n), s->txt_Branch);
            // The price and expenses boxes now hold formatted text that was not touched, and
            // saving another field must not turn it into a different amount.
            s->cmd_Update_Click();
            EXPECT_EQ(status(s), title + " updated successfully");
            EXPECT_EQ(column(QStringLiteral("Exam_Price"), title).toDouble(),
                      db::singleAsDecimal(float(c.stored)));
        }
        // The next row needs a screen opened under its own locale, so this one is closed and its
        // pending events are handled first.
        s->unload();
        flushEvents();
    }
}

// A save stores what the user changed and nothing more: a price or
// expenses of eight digits (an old file's), or none, stay as stored when
// another field changes.
TEST_F(ExamScreenTest, ASaveOfAnotherFieldLeavesThePriceAndExpensesAsStored) {
    const struct {
        const char* price;
        const char* expenses;
    } cases[] = {{"12345678", "123456.78"}, {"NULL", "NULL"}, {"1000000", "99999999"}};
    int n = 0;
    for (const auto& c : cases) {
        // n is still the index of the row here, since it is raised below. The third row therefore
        // runs in Spanish, where 1000000 shows with a first group of four digits, and the other
        // two in German.
        useLocale(QLocale(n == 2 ? QLocale::Spanish : QLocale::German,
                          n == 2 ? QLocale::Spain : QLocale::Germany));
        const QString title = QStringLiteral("Old file %1").arg(++n);
        SCOPED_TRACE(title.toStdString());
        addActivity(title, 1, QStringLiteral("Tap"), 200 + n);
        // The amounts go into the SQL without quotes, so the text NULL becomes a real Null.
        // Writing them directly is what gets eight digits into the row, as the screen would refuse
        // them.
        execute(QStringLiteral("UPDATE Exams SET Exam_Price = %1, Exam_Expenses = %2 WHERE "
                               "Exam_Title = '%3'")
                    .arg(QString::fromLatin1(c.price), QString::fromLatin1(c.expenses), title));
        // The values to compare with are read back from the row and not taken from the table
        // above, because single precision can change them on the way in: the float nearest to
        // 99999999 is 100000000.
        const db::Value price = column(QStringLiteral("Exam_Price"), title);
        const db::Value expenses = column(QStringLiteral("Exam_Expenses"), title);
        frm_Exam* s = openExams();
        show(s, title);
        typeAndLeave(s->txt_Faculty, QStringLiteral("Faculty %1").arg(n), s->txt_Branch);
        s->cmd_Update_Click();
        ASSERT_EQ(status(s), title + " updated successfully") << lastBox().toStdString();
        EXPECT_EQ(column(QStringLiteral("Exam_Faculty"), title).toString(),
                  QStringLiteral("Faculty %1").arg(n));
        for (const auto& [name, before] :
             {std::pair{"Exam_Price", price}, std::pair{"Exam_Expenses", expenses}}) {
            const db::Value after = column(QString::fromLatin1(name), title);
            // Null and 0 are told apart here: an empty amount must not come back as zero after the
            // save.
            EXPECT_EQ(after.isNull(), before.isNull()) << name;
            if (!before.isNull()) {
                EXPECT_EQ(after.toDouble(), before.toDouble()) << name;
            }
        }
        s->unload();
        flushEvents();
    }
    // The saves had no answer queued because none of them should ask or complain, not even about
    // the amounts that could not be typed today.
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// Expenses have no rule of their own, but an amount the column would keep
// as another amount is refused rather than stored changed.
TEST_F(ExamScreenTest, ExpensesAreStoredAsTypedOrRefused) {
    frm_Exam* s = openExams();
    show(s, QStringLiteral("Ballet Grade 1"));
    // The limits are met from both sides: 1234567 has seven digits and 0.1234 four decimals, and
    // both are stored, while 12345.678 has eight digits and 0.12345 five decimals. The refused
    // rows must stay in front of the others, since they expect the fixture's 3 to be in the column
    // still and the first accepted row replaces it.
    const struct {
        const char* typed;
        double stored; // 0: refused, the stored 3 kept
    } cases[] = {
        {"1234567.89", 0},     {"12345.678", 0},     {"0.12345", 0},
        {"12,345.6", 12345.6}, {"1234567", 1234567}, {"0.1234", 0.1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        paste(s->txt_Expenses, QString::fromUtf8(c.typed), s->txt_Faculty);
        if (c.stored == 0) {
            boxes.queueAnswer(ui::AnswerOk);
            s->cmd_Update_Click();
            EXPECT_EQ(lastBox(), "The expenses cannot be stored exactly: an amount has at most "
                                 "7 digits and 4 decimal places");
            EXPECT_EQ(QApplication::focusWidget(), s->txt_Expenses);
            EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress);
            EXPECT_EQ(column(QStringLiteral("Exam_Expenses"), QStringLiteral("Ballet Grade 1"))
                          .toDouble(),
                      3.0);
            // Drops the refused amount and closes the edit, so the next row starts from the stored
            // activity.
            s->cmd_Cancel_Click();
        } else {
            s->cmd_Update_Click();
            EXPECT_EQ(status(s), "Ballet Grade 1 updated successfully");
            EXPECT_EQ(column(QStringLiteral("Exam_Expenses"), QStringLiteral("Ballet Grade 1"))
                          .toDouble(),
                      db::singleAsDecimal(float(c.stored)));
        }
    }
}

// A save over another user's change stores nothing and keeps the edit;
// Cancel then shows what they stored, and the next change is saved over it.
TEST_F(ExamScreenTest, AfterASaveOverAnotherUsersChangeCancelShowsTheirsAndTheNextSaveStores) {
    frm_Exam* s = openExams();
    show(s, QStringLiteral("Tap Grade 2"));
    // Typing opens the edit before the other user's change is written; in the opposite order there
    // would be no conflict to report.
    typeAndLeave(s->txt_Grade, QStringLiteral("Mine"), s->txt_Notes);
    execute(
        QStringLiteral("UPDATE Exams SET Exam_Grade = 'Theirs' WHERE Exam_Title = 'Tap Grade 2'"));
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Update_Click();
    // Looks for the engine's own description inside the message, so the text around it may change
    // without breaking the test.
    EXPECT_TRUE(lastBox().contains(db::engineError(db::err::WriteConflict).description()))
        << lastBox().toStdString();
    EXPECT_EQ(column(QStringLiteral("Exam_Grade"), QStringLiteral("Tap Grade 2")).toString(),
              "Theirs");
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress);
    EXPECT_EQ(s->txt_Grade->text(), "Mine");

    // Cancel has to fetch the row again, not just restore the texts it had before the edit;
    // otherwise the old grade would show and the next save would meet the same conflict.
    s->cmd_Cancel_Click();
    EXPECT_EQ(status(s), "Change cancelled");
    EXPECT_EQ(s->txt_Exam_Title->text(), "Tap Grade 2");
    EXPECT_EQ(s->txt_Grade->text(), "Theirs");
    typeAndLeave(s->txt_Faculty, QStringLiteral("ISTD"), s->txt_Notes);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Tap Grade 2 updated successfully");
    EXPECT_EQ(column(QStringLiteral("Exam_Faculty"), QStringLiteral("Tap Grade 2")).toString(),
              "ISTD");
    // The save after Cancel changed the faculty, so the other user's grade must have survived it.
    EXPECT_EQ(column(QStringLiteral("Exam_Grade"), QStringLiteral("Tap Grade 2")).toString(),
              "Theirs");
}

// An activity can name a teacher who is missing from the list. The box then has nothing to show,
// and a save must not take that as the user having removed the teacher.
TEST_F(ExamScreenTest, ATeacherTheListDoesNotOfferStaysUnlessTheUserChoosesAnother) {
    execute(QStringLiteral("INSERT INTO Teachers (Teacher_Name, Teacher_SurName) VALUES "
                           "('Cy', 'Nonick')"));
    // count() simply returns the number a query gives, so it serves here to fetch an id.
    const long long cy =
        count(QStringLiteral("SELECT Teacher_id FROM Teachers WHERE Teacher_Name = 'Cy'"));
    execute(QStringLiteral("UPDATE Exams SET Exam_Teacher = %1 WHERE Exam_id = %2")
                .arg(cy)
                .arg(school.balletGrade1));
    frm_Exam* s = openExams();
    show(s, QStringLiteral("Ballet Grade 1"));
    // No entry is selected, which differs from index 0: the blank entry at 0 is a choice and
    // stores Null, while -1 means the stored teacher is not on offer.
    EXPECT_EQ(s->cmb_Teachers->currentIndex(), -1);
    // Passing through the teacher box changes nothing.
    focus(s->cmb_Teachers);
    typeAndLeave(s->txt_Price, QStringLiteral("26"), s->cmb_Teachers);
    focus(s->txt_Faculty);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Ballet Grade 1 updated successfully");
    EXPECT_EQ(count(QStringLiteral("SELECT Exam_Teacher FROM Exams WHERE Exam_id = %1")
                        .arg(school.balletGrade1)),
              cy);
    EXPECT_EQ(count(QStringLiteral("SELECT Exam_Price FROM Exams WHERE Exam_id = %1")
                        .arg(school.balletGrade1)),
              26);

    // A stale choice on another row is not carried over either.
    show(s, QStringLiteral("Tap Grade 2"));
    // This row leaves Mr Ben selected in the box. Back on Ballet Grade 1 the selection has to be
    // cleared again, or the save below would store him there.
    EXPECT_EQ(s->cmb_Teachers->currentText(), "Mr Ben");
    show(s, QStringLiteral("Ballet Grade 1"));
    typeAndLeave(s->txt_Grade, QStringLiteral("G1"), s->cmb_Teachers);
    focus(s->txt_Faculty);
    s->cmd_Update_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT Exam_Teacher FROM Exams WHERE Exam_id = %1")
                        .arg(school.balletGrade1)),
              cy);
}

// Runs the same deletion three times: abandoned by the user, refused by the database after the
// related rows were dealt with, and carried through. The first two must leave the register and the
// invoice lines as they were.
TEST_F(ExamScreenTest, DeletionEmptiesTheRegisterAndDetachesInvoicesInOneTransaction) {
    frm_Exam* s = openExams();
    show(s, QStringLiteral("Ballet Grade 1"));
    const QString entries =
        QStringLiteral("SELECT count(*) FROM Exam_Results WHERE Results_Exam_id = %1")
            .arg(school.balletGrade1);
    const QString lines =
        QStringLiteral("SELECT count(*) FROM Invoice_Lines WHERE Inv_Line_Exam_id = %1")
            .arg(school.balletGrade1);
    const long long n = count(entries);
    // Without register entries and invoice lines to begin with, the checks that they survive or go
    // would prove nothing.
    ASSERT_GT(n, 0);
    ASSERT_GT(count(lines), 0);

    // No to the first question: nothing changes.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerNo});
    s->cmd_Delete_Click();
    EXPECT_EQ(status(s), "Deletion abandoned");
    EXPECT_EQ(count(entries), n);

    // The row itself cannot go while a work table names it: the entries and
    // invoice lines the check let go come back.
    execute(QStringLiteral("INSERT INTO Tmp_Activities (Tmp_Activity_id, Tmp_Date) VALUES (%1, "
                           "#11/16/2024#)")
                .arg(school.balletGrade1));
    // Three times Yes lets the deletion go ahead, and the OK closes the box that reports its
    // failure. The successful deletion below needs just the three.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerYes, ui::AnswerYes, ui::AnswerOk});
    s->cmd_Delete_Click();
    EXPECT_EQ(status(s), "Deletion abandoned");
    EXPECT_EQ(count(entries), n);
    EXPECT_GT(count(lines), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Exams")), 5);

    // Removes the row that held the activity in place, so the same answers now lead to a completed
    // deletion.
    execute(QStringLiteral("DELETE FROM Tmp_Activities"));
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerYes, ui::AnswerYes});
    s->cmd_Delete_Click();
    EXPECT_EQ(status(s), "Ballet Grade 1 deleted");
    EXPECT_EQ(count(entries), 0);
    // The query counts the lines that name this activity, so 0 says that none refers to it any
    // longer, not that the lines themselves were deleted.
    EXPECT_EQ(count(lines), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Exams")), 4);
    // The first title that sorts after the deleted one.
    EXPECT_EQ(s->txt_Exam_Title->text(), "Ballet Primary");
}

// Covers a catalogue that becomes empty while the screen is open, where typing has no row to go
// to, and one that is empty when the screen opens, which starts an addition at once.
TEST_F(ExamScreenTest, EmptyCatalogueStartsAddingAndTypingWithoutARowIsUndone) {
    // Register entries and invoice links go first, as an activity that other rows still name
    // cannot be deleted.
    execute(QStringLiteral("DELETE FROM Exam_Results"));
    execute(QStringLiteral("UPDATE Invoice_Lines SET Inv_Line_Exam_id = Null"));
    execute(QStringLiteral("DELETE FROM Exams WHERE Exam_id <> %1").arg(school.summerShow));
    frm_Exam* s = openExams();
    // Summer Show is the one activity left and nothing refers to it now, so a single Yes is
    // enough; the OK answers the box saying that no records remain.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "There are no more records");
    boxes.queueAnswer(ui::AnswerOk);
    typeAndLeave(s->txt_Grade, QStringLiteral("x"), s->txt_Faculty);
    EXPECT_EQ(lastBox(),
              "There is no record to edit. \r\nChoose a Title to edit, or press Add New");
    // The typed text is taken out again, so the box does not show a value that belongs to no
    // activity.
    EXPECT_EQ(s->txt_Grade->text(), "");

    s->unload();
    flushEvents();
    s = openExams();
    EXPECT_EQ(status(s), "Adding a new Activity");
    EXPECT_EQ(QApplication::focusWidget(), s->txt_Exam_Title);
}

// More activities than the list reads at first, in the order of their kind,
// dance style and level, which is not their titles' order; titles that
// differ in case or accent and titles in other scripts. A deletion shows the
// first activity in the list's order whose title sorts after the deleted
// one; a save keeps the activity shown and its place.
TEST_F(ExamScreenTest, ALongListKeepsItsOrderAndTheActivityShownAfterADeleteOrASave) {
    QStringList fillers;
    for (int i = 1; i <= 120; ++i) {
        // Titles run against the levels: level 1 is Class120 and level 120 is Class001. Sorting
        // the list by title by mistake would therefore turn this block round.
        fillers << QStringLiteral("Class%1").arg(121 - i, 3, 10, QLatin1Char('0'));
        addActivity(fillers.last(), 1, QStringLiteral("Acro"), i);
    }
    const int class060 = int(
        value(QStringLiteral("SELECT Exam_id FROM Exams WHERE Exam_Title = 'Class060'")).toLong());
    // Kind 3 places these between Summer Show, kind 2, and Festival Solo, kind 4. Their levels fix
    // the order among them, whatever their titles.
    const QString outing = QStringLiteral("Outing");
    const int latin = addActivity(QStringLiteral("latin"), 3, outing, 1);
    const int mime = addActivity(QStringLiteral("Mime"), 3, outing, 2);
    const int lyrical = addActivity(QStringLiteral("LYRICAL"), 3, outing, 3);
    const int eveil = addActivity(QStringLiteral("Éveil"), 3, outing, 4);
    addActivity(QStringLiteral("Evening"), 3, outing, 5);
    const int omega = addActivity(QStringLiteral("Ωmega"), 3, outing, 6);
    const int balet = addActivity(QStringLiteral("Балет"), 3, outing, 7);
    const int raqs = addActivity(QStringLiteral("رقص"), 3, outing, 8);

    frm_Exam* s = openExams();
    ASSERT_EQ(s->txt_Exam_Title->text(), "Class120");
    QStringList list = names(s);
    ASSERT_EQ(list, fillers + QStringList({"Ballet Primary", "Ballet Grade 1", "Tap Grade 2",
                                           "Summer Show", "latin", "Mime", "LYRICAL", "Éveil",
                                           "Evening", "Ωmega", "Балет", "رقص", "Festival Solo"}));
    EXPECT_EQ(list, storedTitles(s));

    // The rows build on each other, as each deletion is final: Балет must still be there when
    // Ωmega goes, and رقص when Балет goes. For latin the search starts at the top of the list,
    // passes the Class and Ballet titles, which sort before it, and stops at Tap Grade 2, although
    // Mime stands right behind latin. After رقص no later title exists, so the first activity of
    // the list is shown.
    const struct {
        const char* label;
        int deleted;
        const char* title;
        const char* shownTitle;
    } cases[] = {
        {"a title followed in the list by earlier titles", omega, "Ωmega", "Балет"},
        {"a Cyrillic title", balet, "Балет", "رقص"},
        {"the last title", raqs, "رقص", "Class120"},
        {"a later title earlier in the list", latin, "latin", "Tap Grade 2"},
        {"a title among later ones that stand before it", class060, "Class060", "Class120"},
        {"a title in capitals", lyrical, "LYRICAL", "Tap Grade 2"},
        {"a title with an accent", eveil, "Éveil", "Tap Grade 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        s->Move_Selected(c.deleted);
        ASSERT_EQ(shownId(s), c.deleted);
        // One answer is enough because these activities have no register entries or invoice lines
        // to ask about.
        boxes.queueAnswer(ui::AnswerYes);
        s->cmd_Delete_Click();
        EXPECT_EQ(status(s), QString::fromUtf8(c.title) + QStringLiteral(" deleted"));
        EXPECT_EQ(s->txt_Exam_Title->text(), QString::fromUtf8(c.shownTitle));
        // The expected list is kept up to date by hand, so the comparison also shows that no other
        // entry moved or vanished.
        list.removeAt(list.indexOf(QString::fromUtf8(c.title)));
        EXPECT_EQ(names(s), list);
        // The moves go on from there as the list stands.
        const qsizetype at = list.indexOf(QString::fromUtf8(c.shownTitle));
        // Next is tried just where the list has a following entry; it must go by the list's order
        // and not by the titles.
        if (at + 1 < list.size()) {
            s->cmd_Next_Click();
            EXPECT_EQ(s->txt_Exam_Title->text(), list.at(at + 1));
        }
    }

    // A save keeps the activity shown; a new title keeps its place.
    const struct {
        const char* label;
        const char* title;
        const char* shownTitle;
    } saves[] = {
        {"a note", nullptr, "Mime"},
        {"a title in another case", "MIME", "MIME"},
        {"a title with an accent", "Émile", "Émile"},
        {"a title that sorts first", "Aaa", "Aaa"},
    };
    for (const auto& v : saves) {
        SCOPED_TRACE(v.label);
        s->Move_Selected(mime);
        ASSERT_EQ(shownId(s), mime);
        // Read from the screen because the title depends on the rows before; it is needed to find
        // the entry to replace in the expected list.
        const QString before = s->txt_Exam_Title->text();
        if (v.title)
            paste(s->txt_Exam_Title, QString::fromUtf8(v.title), s->txt_Notes);
        else
            paste(s->txt_Notes, QStringLiteral("Bring shoes"), s->txt_Description);
        s->cmd_Update_Click();
        EXPECT_EQ(status(s), QString::fromUtf8(v.shownTitle) + " updated successfully");
        EXPECT_EQ(shownId(s), mime);
        EXPECT_EQ(s->txt_Exam_Title->text(), QString::fromUtf8(v.shownTitle));
        if (v.title)
            list[list.indexOf(before)] = QString::fromUtf8(v.title);
        // Place depends on kind, style and level, so even Aaa stays where Mime stood.
        EXPECT_EQ(names(s), list);
        EXPECT_EQ(storedTitles(s), list);
    }
}

// A save or a deletion leaves the list to be read when next needed rather
// than reading every activity of a long catalogue again; the entries are
// the same when they are read, and the activity shown after a deletion is
// the first in the list's order whose title sorts after the deleted one,
// though activities of later titles stand after it.
TEST_F(ExamScreenTest, AWriteLeavesTheListToBeReadWhenNeeded) {
    for (int i = 1; i <= 150; ++i)
        addActivity(QStringLiteral("Class%1").arg(i, 3, 10, QLatin1Char('0')), 5,
                    QStringLiteral("Acro"), i);
    // Zumba comes after Acro within kind 5, so Bb stands at the very end of the list although its
    // title sorts early.
    const int bb = addActivity(QStringLiteral("Bb"), 5, QStringLiteral("Zumba"), 1);
    frm_Exam* s = openExams();
    screenkit::OnDemandList* list = longList(s);
    ASSERT_NE(list, nullptr);
    // Checked before names() is called, as that call reads the list whole.
    EXPECT_FALSE(list->isRead());
    const QStringList before = names(s);
    // The fixture's 5, the 150 classes and Bb.
    ASSERT_EQ(before.size(), 156);
    paste(s->txt_Notes, QStringLiteral("Bring shoes"), s->txt_Description);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), s->txt_Exam_Title->text() + " updated successfully");
    // names() had read the list above, so this shows that the save marked it unread again and did
    // not refill it.
    EXPECT_FALSE(list->isRead());
    s->Move_Selected(bb);
    ASSERT_EQ(shownId(s), bb);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Delete_Click();
    EXPECT_EQ(status(s), "Bb deleted");
    // The Ballet titles sort before Bb, so Tap Grade 2 is the first in the list to sort after it.
    // Class001 is nearer by title but stands further down.
    EXPECT_EQ(s->txt_Exam_Title->text(), "Tap Grade 2");
    EXPECT_FALSE(list->isRead());
    // Read through a separate recordset, which leaves the screen's list unread until names() asks
    // for it below.
    const QStringList after = storedTitles(s);
    EXPECT_EQ(after.size(), before.size() - 1);
    EXPECT_FALSE(after.contains(QStringLiteral("Bb")));
    EXPECT_EQ(names(s), after);
    EXPECT_TRUE(list->isRead());
}

// On a long catalogue typed text finds the activity as the list read whole
// does, and F4 opens the list on the activity the box stands on.
TEST_F(ExamScreenTest, ALongListIsReadFromTheTitleTypedOrTheActivityShown) {
    for (int i = 1; i <= 150; ++i)
        addActivity(QStringLiteral("Class%1").arg(i, 3, 10, QLatin1Char('0')), 5,
                    QStringLiteral("Acro"), i);
    const int mime = addActivity(QStringLiteral("Mime"), 3, QStringLiteral("Outing"), 1);
    frm_Exam* s = openExams();
    auto* cmb = s->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
    // Covers the start of a title, another case and, with Class150, the last entry of the list,
    // far from where it begins.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"tap", "Tap Grade 2"}, {"MIME", "Mime"}, {"Class150", "Class150"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Makes the list unread again for each row, so a search does not profit from what the
        // previous one had read.
        longList(s)->markStale();
        focus(cmb);
        cmb->clearEditText();
        QTest::keyClicks(cmb, QString::fromUtf8(c.typed));
        QTest::keyClick(cmb, Qt::Key_Return);
        flushEvents();
        EXPECT_EQ(s->txt_Exam_Title->text(), QString::fromUtf8(c.shown));
    }

    s->Move_Selected(mime);
    longList(s)->markStale();
    // Names the activity the list should stand on once it is read; opening it with F4 then causes
    // that reading.
    longList(s)->selectWhenRead(mime);
    focus(cmb);
    QTest::keyClick(cmb, Qt::Key_F4);
    flushEvents();
    ASSERT_TRUE(cmb->view()->isVisible());
    const int at = cmb->findText(QStringLiteral("Mime"));
    ASSERT_GE(at, 0);
    // The entries carry the activity's id as their data, which confirms the row by more than its
    // title.
    EXPECT_EQ(cmb->itemData(at).toInt(), mime);
    EXPECT_EQ(cmb->view()->currentIndex().row(), at);
    EXPECT_EQ(cmb->itemText(at + 1), "Festival Solo");
    // Going to the top shows that the entries before Mime can be reached too, although the list
    // was opened in its middle.
    QTest::keyClick(cmb->view(), Qt::Key_Home);
    EXPECT_EQ(cmb->view()->currentIndex().row(), 0);
    EXPECT_EQ(cmb->itemText(0), "Ballet Primary");
    // Closes the popup so that it is not left open when the test ends.
    cmb->hidePopup();
}

} // namespace
