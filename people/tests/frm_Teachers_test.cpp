/*
 * Drives the teacher screen through its boxes, buttons and click handlers on the fixture school,
 * then checks the boxes, the status line, the name list, the focus and the Teachers table. Rows a
 * test adds or removes beforehand are written before the screen opens, so that it loads them.
 * Message boxes take their answers from a queue, so an answer must be queued before the step that
 * raises its box. The record source's edit mode shows whether a step left an add, an edit or
 * nothing open.
 */
#include "people/frm_Teachers.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/ui/colours.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace people_test;

namespace {

class TeacherScreenTest : public PeopleTest {
protected:
    frm_Teachers* openTeachers() {
        auto* t = ui::screen<frm_Teachers>();
        open(t);
        return t;
    }
    // Gives the entries in the order the list shows them, so comparisons also check the sorting.
    QStringList names(frm_Teachers* t) {
        auto* cmb = t->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
        QStringList out;
        for (int i = 0; i < cmb->count(); ++i)
            out << cmb->itemText(i);
        return out;
    }
    QString status(frm_Teachers* t) {
        return t->findChild<QLineEdit*>(QStringLiteral("txt_Status"))->text();
    }
    // An empty nickname is written as the bare word Null, any other in quotes. Both values go into
    // one arg call, so a percent sign in the first is not taken as a place for the second.
    void addTeacher(const QString& first, const QString& nickname) {
        execute(QStringLiteral("INSERT INTO Teachers (Teacher_Name, Teacher_NickName) VALUES "
                               "('%1', %2)")
                    .arg(first, nickname.isEmpty()
                                    ? QStringLiteral("Null")
                                    : QLatin1Char('\'') + nickname + QLatin1Char('\'')));
    }
};

TEST_F(TeacherScreenTest, ListsTeachingNamesOnlyAndMovesThroughAll) {
    addTeacher(QStringLiteral("Nameless"), QString());
    frm_Teachers* t = openTeachers();
    EXPECT_EQ(t->windowTitle(), "Teachers");
    // The table holds three teachers here, but the one with a Null teaching name is left out of
    // the list.
    EXPECT_EQ(names(t), QStringList({"Miss Ann", "Mr Ben"}));
    // The screen opens on the first listed teacher, not on the first record, which is the unnamed
    // one.
    EXPECT_EQ(t->txt_Nickname->text(), "Miss Ann");
    EXPECT_EQ(t->txt_Name->text(), "Ann");
    EXPECT_EQ(t->txt_Surname->text(), "Taylor");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Teachers")));
    t->cmd_First_Click(); // the unnamed teacher sorts first and is reached by moving
    EXPECT_EQ(t->txt_Name->text(), "Nameless");
    EXPECT_EQ(t->txt_Nickname->text(), "");
}

// Each refused case runs within an add of its own: Update must show the message, keep the add open
// and put the focus on the box at fault.
TEST_F(TeacherScreenTest, ValidationOfTheTeachingNameAndExamNumber) {
    frm_Teachers* t = openTeachers();
    struct Case {
        const char* nickname;
        const char* examNumber;
        const char* message; // empty: stored
        // A pointer to member, so the table can name a box without holding the widget; it is
        // resolved on the open screen with t->*c.focus.
        QLineEdit* frm_Teachers::*focus;
    };
    // A name of blanks counts as missing, and 40000 is refused with the same words as letters
    // although it is a number.
    const Case cases[] = {
        {"  ", "", "There must be a Teaching name", &frm_Teachers::txt_Nickname},
        {"Miss \"A\"", "", "The teaching name cannot include quotes", &frm_Teachers::txt_Nickname},
        {"Miss Cat", "abc", "The latest exam reference number must be a number",
         &frm_Teachers::txt_Exam_Ref_No},
        {"Miss Cat", "40000", "The latest exam reference number must be a number",
         &frm_Teachers::txt_Exam_Ref_No},
        // A fraction or a whole number: neither is guessed, and the
        // refusal says so as the price box does.
        {"Miss Cat", "0,125",
         "\"0,125\" could mean 0.125 or 125: type the number meant without a group separator",
         &frm_Teachers::txt_Exam_Ref_No},
    };
    for (const Case& c : cases) {
        t->cmd_Add_Click();
        // Leaves the focus in the surname box, which no case expects, and setText does not move
        // it. The focus found after Update was therefore put there by the refusal.
        typeAndLeave(t->txt_Name, QStringLiteral("Cat"), t->txt_Surname);
        t->txt_Nickname->setText(QString::fromUtf8(c.nickname));
        t->txt_Exam_Ref_No->setText(QString::fromUtf8(c.examNumber));
        boxes.queueAnswer(ui::AnswerOk);
        t->cmd_Update_Click();
        EXPECT_EQ(lastBox(), QString::fromUtf8(c.message));
        EXPECT_EQ(t->recordSource()->editMode(), data::dbEditAdd) << c.message;
        EXPECT_EQ(QApplication::focusWidget(), t->*c.focus) << c.message;
        // Ends the refused add, so that the next one starts from a fresh record.
        t->cmd_Cancel_Click();
    }

    t->cmd_Add_Click();
    t->txt_Name->setText(QStringLiteral("Cat"));
    t->txt_Nickname->setText(QStringLiteral("Miss Cat"));
    t->txt_Exam_Ref_No->setText(QStringLiteral("12.5")); // a half goes to the even number
    t->cmd_Update_Click();
    EXPECT_EQ(status(t), "Miss Cat added successfully");
    // 12.5 lies midway between 12 and 13, and 12 is the even one; rounding halves up would store
    // 13.
    EXPECT_EQ(
        count(QStringLiteral("SELECT Teacher_Exam_No FROM Teachers WHERE Teacher_Name = 'Cat'")),
        12);

    // An emptied exam number is stored as Null.
    typeAndLeave(t->txt_Exam_Ref_No, QString(), t->txt_Description);
    // The screen still stands on the teacher just added, so this update changes that same row.
    t->cmd_Update_Click();
    EXPECT_EQ(status(t), "Miss Cat updated successfully");
    EXPECT_TRUE(
        value(QStringLiteral("SELECT Teacher_Exam_No FROM Teachers WHERE Teacher_Name = 'Cat'"))
            .isNull());
}

TEST_F(TeacherScreenTest, LeavingTheTeachingName) {
    frm_Teachers* t = openTeachers();
    // Emptied: no edit starts.
    typeAndLeave(t->txt_Nickname, QString(), t->txt_Address);
    EXPECT_EQ(t->recordSource()->editMode(), data::dbEditNone);
    t->cmd_Update_Click();
    EXPECT_EQ(status(t), "No changes to update");

    // A quote: refused at once, the focus goes back.
    boxes.queueAnswer(ui::AnswerOk);
    // The check runs as the focus leaves the box, without a click on Update.
    typeAndLeave(t->txt_Nickname, QStringLiteral("Miss \"Ann\""), t->txt_Address);
    EXPECT_EQ(lastBox(), "The teaching name cannot include quotes");
    EXPECT_EQ(t->recordSource()->editMode(), data::dbEditNone);
    EXPECT_EQ(QApplication::focusWidget(), t->txt_Nickname);

    // An accepted name starts the edit on leaving the box, and the box takes the colour of a
    // changed field.
    typeAndLeave(t->txt_Nickname, QStringLiteral("Miss Annie"), t->txt_Address);
    EXPECT_EQ(t->recordSource()->editMode(), data::dbEditInProgress);
    EXPECT_EQ(ui::backColour(t->txt_Nickname), screenkit::RecordScreen::ChangedColour);
    t->cmd_Update_Click();
    EXPECT_EQ(status(t), "Miss Annie updated successfully");
    EXPECT_EQ(t->txt_Nickname->text(), "Miss Annie");
    // The update also renews the list: the new name stands in the place of the old one.
    EXPECT_EQ(names(t), QStringList({"Miss Annie", "Mr Ben"}));
}

// A teaching name the field refuses keeps the focus from Update, but Cancel
// checks nothing: its click goes through and drops the typing.
TEST_F(TeacherScreenTest, CancelIsNotHeldBackByARefusedTeachingName) {
    frm_Teachers* t = openTeachers();
    // The buttons are clicked with the mouse because the click has to take the focus from the box;
    // calling the handlers directly would skip that.
    auto* update = t->findChild<QPushButton*>(QStringLiteral("cmd_Update"));
    auto* cancel = t->findChild<QPushButton*>(QStringLiteral("cmd_Cancel"));

    focus(t->txt_Nickname);
    // With the old name selected, the typed text replaces it instead of being added to it.
    t->txt_Nickname->selectAll();
    QTest::keyClicks(t->txt_Nickname, QStringLiteral("Miss \"A\""));
    boxes.queueAnswer(ui::AnswerOk);
    QTest::mouseClick(update, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(lastBox(), "The teaching name cannot include quotes");
    EXPECT_EQ(QApplication::focusWidget(), t->txt_Nickname);
    EXPECT_EQ(status(t), "") << "the refused click did not reach Update";

    // No answer is queued from here on; the count of boxes must stay the same through both
    // cancels.
    const int shown = int(boxes.boxes().size());
    QTest::mouseClick(cancel, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(int(boxes.boxes().size()), shown) << "Cancel asks nothing";
    // With no edit open there is nothing to cancel, yet the box still gets its stored name back.
    EXPECT_EQ(status(t), "Nothing to cancel");
    EXPECT_EQ(t->txt_Nickname->text(), "Miss Ann");
    EXPECT_EQ(t->recordSource()->editMode(), data::dbEditNone);

    // Within an edit, Cancel drops the edit with the refused name.
    typeAndLeave(t->txt_Surname, QStringLiteral("Taylor-Smith"), t->txt_Nickname);
    // The changed surname has opened an edit, and the focus is now in the teaching name box for
    // the typing that follows.
    ASSERT_EQ(t->recordSource()->editMode(), data::dbEditInProgress);
    t->txt_Nickname->selectAll();
    QTest::keyClicks(t->txt_Nickname, QStringLiteral("\"x\""));
    QTest::mouseClick(cancel, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(int(boxes.boxes().size()), shown);
    EXPECT_EQ(status(t), "Change cancelled");
    EXPECT_EQ(t->txt_Nickname->text(), "Miss Ann");
    // The whole edit is dropped, so the surname goes back too, though nothing was wrong with it.
    EXPECT_EQ(t->txt_Surname->text(), "Taylor");
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM Teachers WHERE Teacher_SurName = 'Taylor'")), 1);
}

TEST_F(TeacherScreenTest, DuplicatesAreRefusedWithTheScreensMessage) {
    frm_Teachers* t = openTeachers();
    // The first row repeats a person under a new teaching name, the second a teaching name under a
    // new person. Both get the same message and the focus on the teaching name.
    const char* const rows[][3] = {
        {"Ann", "Taylor", "Mrs Taylor"}, // same first name and surname
        {"Zoe", "Ray", "mr ben"},        // same teaching name, other letter case
    };
    for (const auto& r : rows) {
        t->cmd_Add_Click();
        t->txt_Name->setText(QString::fromUtf8(r[0]));
        t->txt_Surname->setText(QString::fromUtf8(r[1]));
        t->txt_Nickname->setText(QString::fromUtf8(r[2]));
        boxes.queueAnswer(ui::AnswerOk);
        t->cmd_Update_Click();
        EXPECT_EQ(lastBox(), "The Teaching Name must be unique") << r[2];
        EXPECT_EQ(t->recordSource()->editMode(), data::dbEditAdd);
        EXPECT_EQ(QApplication::focusWidget(), t->txt_Nickname);
        t->cmd_Cancel_Click();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Teachers")), 2);
}

TEST_F(TeacherScreenTest, DeleteFollowsTheTeacherRule) {
    addTeacher(QStringLiteral("Dee"), QStringLiteral("Miss Dee"));
    // Counted from the table, so the expected message follows the number of courses in the
    // fixture.
    const long long courses =
        count(QStringLiteral("SELECT count(*) FROM Courses WHERE Course_Teacher_id = %1")
                  .arg(school.ann));
    // Without a course of Ann's, the refusal below would not be put to the test.
    ASSERT_GT(courses, 0);
    frm_Teachers* t = openTeachers();
    // Answers in the order of the boxes: Yes to the question, then OK to the refusal.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    t->cmd_Delete_Click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList({"Do you really want to delete Miss Ann",
                           QStringLiteral("This teacher is teaching %1 courses so cannot be "
                                          "deleted.")
                               .arg(courses)}));
    EXPECT_EQ(status(t), "Deletion abandoned");

    // By teaching name, Miss Dee comes between Miss Ann and Mr Ben. She has no courses, so one Yes
    // is enough to delete her.
    t->cmd_Next_Click();
    EXPECT_EQ(t->txt_Nickname->text(), "Miss Dee");
    boxes.queueAnswer(ui::AnswerYes);
    t->cmd_Delete_Click();
    EXPECT_EQ(status(t), "Miss Dee deleted");
    // After the deletion the screen stands on the teacher that followed.
    EXPECT_EQ(t->txt_Nickname->text(), "Mr Ben");
    EXPECT_EQ(names(t), QStringList({"Miss Ann", "Mr Ben"}));
}

TEST_F(TeacherScreenTest, EmptyTableStartsAddingAndExitYesStaysOnAFailedUpdate) {
    // Courses, exams and results let go of their teachers first, so that no row refers to a
    // teacher when the table is emptied.
    execute(QStringLiteral("UPDATE Courses SET Course_Teacher_id = Null"));
    execute(QStringLiteral("UPDATE Exams SET Exam_Teacher = Null"));
    execute(QStringLiteral("UPDATE Exam_Results SET Results_Teacher_id = Null"));
    execute(QStringLiteral("DELETE * FROM Teachers"));
    frm_Teachers* t = openTeachers();
    // An empty table raises no box: the screen starts an add by itself, with the focus on the
    // first name.
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(status(t), "Adding a new Teacher");
    EXPECT_EQ(QApplication::focusWidget(), t->txt_Name);

    typeAndLeave(t->txt_Name, QStringLiteral("Eve"), t->txt_Surname);
    // Yes answers the question asked on leaving, OK the message of the failed validation.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    t->mnu_Exit_Click(); // Yes runs Update, which fails validation: the screen stays
    EXPECT_EQ(lastBox(), "There must be a Teaching name");
    EXPECT_TRUE(t->isLoaded());
    // The add is still open, so the typed name is not lost and can be completed.
    EXPECT_EQ(t->recordSource()->editMode(), data::dbEditAdd);
}

} // namespace
