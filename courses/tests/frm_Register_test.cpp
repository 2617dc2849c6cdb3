#include "courses/frm_Register.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/ending.h"
#include "platform/ui/textdirection.h"
#include "services/Globals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace people_test;

namespace {

class RegisterScreenTest : public PeopleTest {
protected:
    frm_Register* openRegister() {
        auto* f = ui::screen<frm_Register>();
        open(f);
        return f;
    }
    // Selects the rows whose column shows one of the texts, in that order.
    void select(data::DataGrid* grid, int col, const QStringList& texts) {
        for (const QString& text : texts) {
            bool found = false;
            for (int row = 0; row < grid->rowCount() && !found; ++row) {
                if (grid->cellText(row, col) == text) {
                    grid->addSelBookmark(grid->rowBookmark(row));
                    found = true;
                }
            }
            ASSERT_TRUE(found) << text.toStdString();
        }
    }
    // A click on a row, as the user chooses it.
    void clickRow(data::DataGrid* grid, int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        flushEvents();
    }
    QStringList column(data::DataGrid* grid, int col) {
        QStringList out;
        for (int row = 0; row < grid->rowCount(); ++row)
            out << grid->cellText(row, col);
        return out;
    }
    long long places(int course) {
        return count(QStringLiteral("SELECT Count(*) FROM Register_Courses WHERE Course_id = %1")
                         .arg(course));
    }
};

TEST_F(RegisterScreenTest, ListsCoursesAndListedPupilsOnly) {
    frm_Register* f = openRegister();
    EXPECT_EQ(f->windowTitle(), "Register of Pupils attending Courses");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Register")));
    EXPECT_EQ(column(f->dbg_Course, 0),
              QStringList({"Ballet 1", "Drama", "Jazz", "Modern", "Tap 1"}));
    // Bob and Cara are hidden.
    EXPECT_EQ(column(f->dbg_Pupil, 0).size(), 4);
    EXPECT_FALSE(column(f->dbg_Pupil, 0).join(u'|').contains(QStringLiteral("Bob")));
    // Choosing a course shows its register, hidden pupils included.
    clickRow(f->dbg_Course, 0);
    EXPECT_EQ(f->dbg_Register->caption(), "Register for \u2068Ballet 1\u2069");
    EXPECT_EQ(column(f->dbg_Register, 0), QStringList({"Alice", "Arthur", "Bob"}));
    EXPECT_EQ(f->txt_Num_Records->text(), "3");
}

TEST_F(RegisterScreenTest, AddPutsEveryPupilOnEveryCourseOnce) {
    frm_Register* f = openRegister();
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Add_Click();
    EXPECT_EQ(lastBox(), "Please select a course");
    select(f->dbg_Course, 0, {"Drama", "Modern"});
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Add_Click();
    EXPECT_EQ(lastBox(), "Please select at least one pupil");

    const QStringList pupils = column(f->dbg_Pupil, 0);
    select(f->dbg_Pupil, 0, {pupils[0], pupils[1], pupils[2]});
    const long long before = count(QStringLiteral("SELECT Count(*) FROM Register_Courses"));
    f->cmd_Add_Click();
    EXPECT_EQ(f->txt_Status->text(), "Pupils successfully added to Course Register");
    EXPECT_EQ(places(school.drama), 3);
    EXPECT_EQ(places(school.modern), 4); // Dan was on it already
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Register_Courses")), before + 6);
    // The register shown is that of the course selected last.
    EXPECT_EQ(f->dbg_Register->caption(), "Register for \u2068Modern\u2069");
    EXPECT_EQ(f->txt_Num_Records->text(), "4");

    // Again: everyone is on already, no message, nothing added.
    f->cmd_Add_Click();
    EXPECT_EQ(f->txt_Status->text(), "No-one added");
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Register_Courses")), before + 6);
    EXPECT_TRUE(boxes.boxTexts().size() == 2);
}

// Ctrl+click adds the row clicked to a list's selection, or takes it out
// when it was selected, and leaves the other rows as they were; Shift+click
// selects the run of rows up to the one clicked. In every list of the screen.
TEST_F(RegisterScreenTest, CtrlClickAddsOrRemovesOneRowShiftClickARun) {
    frm_Register* f = openRegister();
    clickRow(f->dbg_Course, 0); // Ballet 1
    const auto click = [this](data::DataGrid* grid, int row, Qt::KeyboardModifiers keys) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys, cell.center());
        flushEvents();
    };
    const auto selected = [](data::DataGrid* grid) {
        QList<int> rows;
        for (const QByteArray& bm : grid->SelBookmarks())
            rows << grid->rowOfBookmark(bm);
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const struct {
        int row;
        Qt::KeyboardModifiers keys;
        QList<int> after;
    } clicks[] = {
        {0, Qt::NoModifier, {0}},
        {2, Qt::ControlModifier, {0, 2}},
        {1, Qt::ControlModifier, {0, 1, 2}},
        {1, Qt::ControlModifier, {0, 2}}, // out again
        {0, Qt::ControlModifier, {2}},    // the first one too
        {0, Qt::NoModifier, {0}},
        {2, Qt::ShiftModifier, {0, 1, 2}},
    };
    for (data::DataGrid* grid : {f->dbg_Pupil, f->dbg_Register, f->dbg_Course}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_GE(grid->rowCount(), 3);
        for (const auto& c : clicks) {
            click(grid, c.row, c.keys);
            EXPECT_EQ(selected(grid), c.after) << "row " << c.row << " keys " << int(c.keys);
            // What is drawn selected is what the grid holds selected.
            QList<int> drawn;
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->selectionModel()->isRowSelected(row))
                    drawn << row;
            EXPECT_EQ(drawn, c.after);
        }
    }
}

TEST_F(RegisterScreenTest, HeadingClickSelectsTheWholeRegisterForDelete) {
    frm_Register* f = openRegister();
    clickRow(f->dbg_Course, 0); // Ballet 1
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "Please select a pupil in the Register");

    emit f->dbg_Register->HeadClick(0);
    EXPECT_EQ(f->dbg_Register->SelBookmarks().size(), 3);
    // No keeps everything.
    boxes.queueAnswer(ui::AnswerNo);
    f->cmd_Delete_Click();
    EXPECT_EQ(places(school.ballet), 3);
    EXPECT_EQ(f->txt_Status->text(), "");

    boxes.queueAnswer(ui::AnswerYes);
    f->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "Do you really want to remove the pupil(s) from the register?");
    EXPECT_EQ(f->txt_Status->text(), "Pupils successfully deleted from the Register");
    EXPECT_EQ(places(school.ballet), 0);
    EXPECT_EQ(f->dbg_Register->rowCount(), 0);
    EXPECT_EQ(f->txt_Num_Records->text(), "0");
    // The hidden pupil Bob was taken off as well and recorded as changed.
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Register_Courses WHERE Pupil_id = %1")
                        .arg(school.bob)),
              0);
}

// On a school longer than the screen reads at first, adding a pupil to a
// register and taking one off read neither the rest of the pupils nor the
// rest of the courses: the rows read before the write are read on after it,
// and each list then holds every listed pupil and every course once, in its
// order.
TEST_F(RegisterScreenTest, OnALongSchoolAWriteReadsNeitherListWhole) {
    for (int i = 1; i <= 150; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Kent%1')").arg(n));
        execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, "
                               "Pupil_Family_Id) SELECT 'Kim', 'F', Family_id FROM Families "
                               "WHERE Family_Name = 'Kent%1'")
                    .arg(n));
        execute(QStringLiteral("INSERT INTO Courses (Course_Title, Day_of_Week) VALUES "
                               "('Kurs%1', 1)")
                    .arg(n));
    }
    const auto stored = [](const QString& query, const QString& field) {
        QStringList out;
        auto rows = DB_Database->openRecordset(query, db::RecordsetType::Snapshot);
        for (; !rows->eof(); rows->moveNext())
            out << rows->field(field).toString();
        return out;
    };
    frm_Register* f = openRegister();
    const struct {
        const char* label;
        int course; // the row of the course chosen
        std::function<void()> write;
        const char* status;
    } steps[] = {
        {"a pupil added", 1,
         [&] {
             f->dbg_Pupil->addSelBookmark(f->dbg_Pupil->rowBookmark(0));
             f->cmd_Add_Click();
         },
         "Pupils successfully added to Course Register"},
        {"a pupil taken off", 0,
         [&] {
             f->dbg_Register->addSelBookmark(f->dbg_Register->rowBookmark(0));
             boxes.queueAnswer(ui::AnswerYes);
             f->cmd_Delete_Click();
         },
         "Pupils successfully deleted from the Register"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        // The lists as the screen opens: their first rows read, and no more.
        f->Setup_Controls();
        clickRow(f->dbg_Course, step.course);
        const std::unique_ptr<db::Recordset> pupils = f->data_Pupils->clone();
        const std::unique_ptr<db::Recordset> courses = f->data_Courses->clone();
        ASSERT_FALSE(pupils->allRead());
        ASSERT_FALSE(courses->allRead());
        step.write();
        EXPECT_EQ(f->txt_Status->text(), step.status);
        EXPECT_FALSE(pupils->allRead());
        EXPECT_FALSE(courses->allRead());
        EXPECT_EQ(column(f->dbg_Pupil, 0), stored(QStringLiteral("Qry_Select_Pupils_Not_Hidden"),
                                                  QStringLiteral("DisplayName")));
        EXPECT_EQ(column(f->dbg_Course, 0), stored(QStringLiteral("Qry_Order_Courses_Title"),
                                                   QStringLiteral("Course_Title")));
    }
}

TEST_F(RegisterScreenTest, CloseBoxLeavesAndHelpHasAPage) {
    frm_Register* f = openRegister();
    EXPECT_TRUE(QFile::exists(QStringLiteral(BREVALTO_HELP_DIR "/1280.html")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(BREVALTO_HELP_DIR "/1210.html")));
    f->close();
    flushEvents();
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Register")), nullptr);
}

} // namespace

#include "frame/frm_Main_Menu.h"

#include <QAction>
#include <QPushButton>

namespace {

using MainMenuCoursesTest = RegisterScreenTest;

TEST_F(MainMenuCoursesTest, ButtonsOpenTheScreensAndExitComesBack) {
    Glob_Settings.Default_DB = path;
    auto* menu = ui::screen<frm_Main_Menu>();
    open(menu);
    const struct {
        const char* button;
        const char* screen;
    } cases[] = {
        {"cmd_Courses", "frm_Courses"},
        {"cmd_Reg_Course", "frm_Register"},
        {"cmd_Dates", "frm_Dates"},
    };
    for (const auto& c : cases) {
        auto* button = menu->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        ASSERT_TRUE(button->isEnabled()) << c.button;
        // The fixture's terms lack some lessons counts: the term screen
        // asks on opening and again on leaving.
        if (QByteArray(c.screen) == "frm_Dates")
            boxes.queueAnswers({ui::AnswerNo, ui::AnswerNo});
        QTest::mouseClick(button, Qt::LeftButton);
        ui::Screen* screen = ui::findScreen(QString::fromLatin1(c.screen));
        ASSERT_NE(screen, nullptr) << c.screen;
        EXPECT_TRUE(screen->isVisible());
        EXPECT_FALSE(menu->isVisible());
        screen->findChild<QAction*>(QStringLiteral("mnu_Exit"))->trigger();
        flushEvents();
        EXPECT_EQ(ui::findScreen(QString::fromLatin1(c.screen)), nullptr) << c.screen;
        EXPECT_TRUE(menu->isVisible()) << c.screen;
    }
    ui::endProgram();
    menu->unload();
    ui::testing::resetEnding();
    Glob_Settings = Startup_Settings();
}

// A move to another course reads its register once, however the move is
// made; a click on the course shown already reads nothing.
TEST_F(RegisterScreenTest, EachMoveReadsTheRegisterOnce) {
    frm_Register* f = openRegister();
    const int rows = f->dbg_Course->rowCount();
    ASSERT_GE(rows, 2);
    qint64 worst = 0;
    for (int row = 0; row < rows; ++row) {
        SCOPED_TRACE(row);
        const int before = f->registerLoads();
        QElapsedTimer timer;
        timer.start();
        clickRow(f->dbg_Course, row);
        worst = std::max(worst, timer.elapsed());
        const bool moved = row > 0 || f->registerLoads() != before;
        EXPECT_EQ(f->registerLoads() - before, moved ? 1 : 0);
        EXPECT_EQ(f->dbg_Register->caption(),
                  "Register for " +
                      ui::isolatedPart(
                          f->data_Courses->field(QStringLiteral("Course_Title")).toString()));
    }
    const int before = f->registerLoads();
    clickRow(f->dbg_Course, rows - 1);
    EXPECT_EQ(f->registerLoads(), before);
    // Keys move as clicks do.
    QTest::keyClick(f->dbg_Course, Qt::Key_Up);
    flushEvents();
    EXPECT_EQ(f->registerLoads(), before + 1);
    RecordProperty("worst_move_ms", int(worst));
}

// The first move on a freshly opened screen, whichever row it goes to and
// however it is made, reads only the register of the course it arrives on,
// and shows that course's pupils.
TEST_F(RegisterScreenTest, TheFirstMoveReadsOnlyTheRegisterOfTheCourseItArrivesOn) {
    const struct {
        const char* how;
        int row; // the row the move arrives on
        std::function<void(frm_Register*)> move;
    } moves[] = {
        {"click on the second course", 1, [this](frm_Register* f) { clickRow(f->dbg_Course, 1); }},
        {"click on the fourth course", 3, [this](frm_Register* f) { clickRow(f->dbg_Course, 3); }},
        {"arrow down", 1,
         [](frm_Register* f) {
             f->dbg_Course->setFocus();
             QTest::keyClick(f->dbg_Course, Qt::Key_Down);
             flushEvents();
         }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.how);
        frm_Register* f = openRegister();
        ASSERT_EQ(f->registerLoads(), 0);
        m.move(f);
        EXPECT_EQ(f->registerLoads(), 1);
        EXPECT_EQ(f->dbg_Course->Row(), m.row);
        const QString title = f->dbg_Course->cellText(m.row, 0);
        const int course = f->data_Courses->field(QStringLiteral("Course_id")).toLong();
        EXPECT_EQ(f->data_Courses->field(QStringLiteral("Course_Title")).toString(), title);
        EXPECT_EQ(f->dbg_Register->caption(), "Register for " + ui::isolatedPart(title));
        EXPECT_EQ(f->txt_Num_Records->text(), QString::number(places(course)));
        EXPECT_EQ(f->dbg_Register->rowCount(), places(course));
        for (int row = 0; row < f->dbg_Register->rowCount(); ++row)
            EXPECT_EQ(f->dbg_Register->cellText(row, 4).toInt(), course) << "row " << row;
        f->close();
        flushEvents();
        ASSERT_EQ(ui::findScreen(QStringLiteral("frm_Register")), nullptr);
    }
}

} // namespace
