// The measurements screen on the fixture school: the registers of a course
// and of an activity date, editing with the date stamp and the cell checks,
// sorting, deleting, the dress headings and the empty rows.
#include "people/frm_Size.h"
#include "people/tests/people_test_support.h"

#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/db/engine.h"
#include "platform/ui/messagebox.h"
#include "services/Globals.h"
#include "testsupport/days.h"

#include <QAction>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

using namespace people_test;

namespace {

constexpr int Notes = 29;
constexpr int Height = 5;
constexpr int Bust = 6;
constexpr int Waist = 7;
constexpr int FamilyName = 1;
constexpr int FirstName = 0;

class SizeScreenTest : public PeopleTest {
protected:
    frm_Size* openSizes() {
        auto* s = ui::screen<frm_Size>();
        open(s);
        return s;
    }
    // Moves a list onto a row (from another, so that the move is seen).
    void choose(data::DataGrid* list, int row) {
        list->setRow(row == 0 ? 1 : 0);
        list->setRow(row);
    }
    // Chooses a course as a click in the course list does.
    void chooseCourse(frm_Size* s, const QString& title) {
        s->opt_Courses->click();
        for (int row = 0; row < s->dbg_Course->rowCount(); ++row) {
            if (s->dbg_Course->cellText(row, 0) == title) {
                choose(s->dbg_Course, row);
                return;
            }
        }
        FAIL() << title.toStdString();
    }
    QStringList column(frm_Size* s, int col) {
        QStringList out;
        for (int row = 0; row < s->dbg_Register->rowCount(); ++row)
            out << s->dbg_Register->cellText(row, col);
        return out;
    }
    int rowOf(frm_Size* s, const QString& first) {
        return int(column(s, FirstName).indexOf(first));
    }
    static QString shown(QDate day) {
        return data::formatValue(db::Value::fromDate(day), Glob_Formats.Fmt_Long_Date);
    }
    long long sizeRows() { return count(QStringLiteral("SELECT count(*) FROM Pupil_Sizes")); }
};

TEST_F(SizeScreenTest, OpensOnActivitiesAndGivesEveryPupilARow) {
    auto* s = openSizes();
    EXPECT_TRUE(s->opt_Activities->isChecked());
    EXPECT_TRUE(s->dbg_Activities->isVisible());
    EXPECT_FALSE(s->dbg_Course->isVisible());
    EXPECT_EQ(s->dbg_Register->caption(), QStringLiteral("Sizes"));
    EXPECT_EQ(sizeRows(), count(QStringLiteral("SELECT count(*) FROM Pupils")));
    // The newest activity date first; choosing it loads its register.
    choose(s->dbg_Activities, 0);
    EXPECT_EQ(s->dbg_Register->caption(),
              QStringLiteral("Sizes of Pupils on \u2068Summer Show\u2069"));
    EXPECT_EQ(column(s, FirstName), (QStringList{"Alice", "Arthur", "Bella"}));
    EXPECT_EQ(s->txt_Num_Records->text(), QStringLiteral("3"));
    // Switching lists keeps the register until a row is chosen.
    s->opt_Courses->click();
    EXPECT_EQ(s->txt_Num_Records->text(), QStringLiteral("3"));
    chooseCourse(s, QStringLiteral("Ballet 1"));
    EXPECT_EQ(s->dbg_Register->caption(),
              QStringLiteral("Sizes of Pupils on \u2068Ballet 1\u2069"));
    EXPECT_EQ(column(s, FirstName), (QStringList{"Alice", "Arthur", "Bob"}));
    EXPECT_EQ(s->dbg_Register->cellText(0, Height), QStringLiteral("132.5"));
    // Leaving removes the rows that stayed empty, and only those.
    s->mnu_Exit->trigger();
    flushEvents();
    EXPECT_EQ(sizeRows(), 1);
}

// Edits: any change dates the row today unless a date was typed in the same
// row edit; numbers and dates are checked, a refused cell keeps its value.
TEST_F(SizeScreenTest, EditingStampsTheDateAndChecksCells) {
    auto* s = openSizes();
    chooseCourse(s, QStringLiteral("Ballet 1"));
    data::DataGrid* g = s->dbg_Register;
    ASSERT_TRUE(s->data_Sizes->updatable());
    const int alice = rowOf(s, QStringLiteral("Alice"));
    const int arthur = rowOf(s, QStringLiteral("Arthur"));
    const int bob = rowOf(s, QStringLiteral("Bob"));

    const struct {
        int row, col;
        const char* text;
        bool taken;
    } edits[] = {
        {alice, Height, "tall", false}, // letters are no number
        {alice, Height, "", false},     // nor is an empty cell
        {alice, Notes, "Long arms", true}, {arthur, frm_Size::ColDateMeasured, "03/03/2024", true},
        {arthur, Bust, "61", true},        {bob, Bust, "x", false},
    };
    bool committed = false;
    const testsupport::DaysOfAStep days = testsupport::daysOf([&] {
        for (const auto& e : edits)
            EXPECT_EQ(g->editCell(e.row, e.col, QString::fromLatin1(e.text)), e.taken)
                << e.row << " " << e.col << " " << e.text;
        committed = g->commitRow();
    });
    ASSERT_TRUE(committed);

    const auto stored = [this](const char* column, int pupil) {
        return value(QStringLiteral("SELECT %1 FROM Pupil_Sizes WHERE Pupil_Id = %2")
                         .arg(QLatin1String(column))
                         .arg(pupil));
    };
    EXPECT_EQ(stored("Pupil_Height", school.alice).toDouble(), 132.5);
    EXPECT_EQ(stored("Pupil_Dress_Notes", school.alice).toString(), QStringLiteral("Long arms"));
    EXPECT_THAT(stored("Pupil_Measure_Date", school.alice).toQDate(), days.day());
    // The typed date stays through the later edit of the same row.
    EXPECT_EQ(stored("Pupil_Measure_Date", school.arthur).toQDate(), QDate(2024, 3, 3));
    EXPECT_EQ(stored("Pupil_Bust", school.arthur).toDouble(), 61.0);
    // A refused entry in an undated row still dates it.
    EXPECT_THAT(stored("Pupil_Measure_Date", school.bob).toQDate(), days.day());
    EXPECT_TRUE(stored("Pupil_Bust", school.bob).isNull());

    // Clearing the date fills in today's.
    bool cleared = false;
    const testsupport::DaysOfAStep clearedOn = testsupport::daysOf(
        [&] { cleared = g->editCell(arthur, frm_Size::ColDateMeasured, QString()); });
    EXPECT_TRUE(cleared);
    EXPECT_THAT(g->columnText(frm_Size::ColDateMeasured), clearedOn.onEither(shown));
    g->cancelRow();
}

// A row written over another user's change to it, or while another program
// holds the file locked: the engine's own message and nothing else, nothing
// of the edit stored, and the row then shows what is stored.
TEST_F(SizeScreenTest, AWriteThatLosesToAnotherUserTellsTheEnginesMessageAndShowsTheStoredRow) {
    const struct {
        const char* what;
        int error;
        const char* height; // shown afterwards
    } cases[] = {
        {"changed", db::err::WriteConflict, "150"},
        {"locked", db::err::CurrentlyLocked, "132.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* s = openSizes();
        chooseCourse(s, QStringLiteral("Ballet 1"));
        data::DataGrid* g = s->dbg_Register;
        const int alice = rowOf(s, QStringLiteral("Alice"));
        ASSERT_EQ(g->cellText(alice, Height), QStringLiteral("132.5"));
        db::Workspace other;
        if (c.error == db::err::WriteConflict) {
            execute(QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Height = 150 WHERE Pupil_Id = %1")
                        .arg(school.alice));
        } else {
            // Another program is in the middle of writing to the file.
            db::Database& theirs = other.openDatabase(path);
            other.beginTrans();
            theirs.execute(QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Dress_Notes = 'x' WHERE "
                                          "Pupil_Id = %1")
                               .arg(school.bob),
                           db::dbFailOnError);
        }
        ASSERT_TRUE(g->editCell(alice, Bust, QStringLiteral("70")));
        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        EXPECT_FALSE(g->commitRow());
        if (c.error == db::err::CurrentlyLocked) {
            other.rollback();
            other.close();
        }
        EXPECT_EQ(boxes.boxTexts(), QStringList{db::engineError(c.error).description()});
        EXPECT_TRUE(value(QStringLiteral("SELECT Pupil_Bust FROM Pupil_Sizes WHERE Pupil_Id = %1")
                              .arg(school.alice))
                        .isNull());
        EXPECT_FALSE(g->DataChanged());
        EXPECT_EQ(g->cellText(alice, Height), QString::fromLatin1(c.height));
        EXPECT_EQ(g->cellText(alice, Bust), QString());
        // Edited again from what is shown, the row is stored.
        ASSERT_TRUE(g->editCell(alice, Bust, QStringLiteral("70")));
        EXPECT_TRUE(g->commitRow());
        EXPECT_EQ(value(QStringLiteral("SELECT Pupil_Bust FROM Pupil_Sizes WHERE Pupil_Id = %1")
                            .arg(school.alice))
                      .toDouble(),
                  70.0);
        execute(QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Height = 132.5, Pupil_Bust = Null, "
                               "Pupil_Measure_Date = #09/10/2024# WHERE Pupil_Id = %1")
                    .arg(school.alice));
        s->mnu_Exit->trigger();
        flushEvents();
    }
}

TEST_F(SizeScreenTest, HeadingClickSortsAscendingAndWritesAPendingEditFirst) {
    auto* s = openSizes();
    chooseCourse(s, QStringLiteral("Ballet 1"));
    data::DataGrid* g = s->dbg_Register;
    emit g->HeadClick(FirstName);
    EXPECT_EQ(column(s, FirstName), (QStringList{"Alice", "Arthur", "Bob"}));
    emit g->HeadClick(FamilyName);
    EXPECT_EQ(column(s, FamilyName), (QStringList{"Adams", "Adams", "Brown"}));
    // A pending edit: the click moves off the row (which writes it) and does
    // not sort yet.
    ASSERT_TRUE(g->editCell(rowOf(s, QStringLiteral("Bob")), Height, QStringLiteral("100")));
    emit g->HeadClick(Height);
    EXPECT_FALSE(g->DataChanged());
    EXPECT_EQ(count(QStringLiteral("SELECT Pupil_Height FROM Pupil_Sizes WHERE Pupil_Id = %1")
                        .arg(school.bob)),
              100);
    EXPECT_EQ(g->SelStartCol(), -1);
    emit g->HeadClick(Height);
    EXPECT_EQ(column(s, FirstName), (QStringList{"Arthur", "Bob", "Alice"}));
}

TEST_F(SizeScreenTest, DeletingTheShownPupilsOrAll) {
    auto* s = openSizes();
    // Nothing loaded yet.
    s->cmd_Delete->click();
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("No data to delete"));
    chooseCourse(s, QStringLiteral("Ballet 1"));
    const long long others = count(QStringLiteral("SELECT count(*) FROM Pupil_Sizes WHERE "
                                                  "Pupil_Id NOT IN (%1, %2, %3)")
                                       .arg(school.alice)
                                       .arg(school.arthur)
                                       .arg(school.bob));
    boxes.queueAnswer(7);
    s->cmd_Delete->click();
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("Deletion cancelled"));
    EXPECT_FALSE(value(QStringLiteral("SELECT Pupil_Height FROM Pupil_Sizes WHERE Pupil_Id = %1")
                           .arg(school.alice))
                     .isNull());
    boxes.queueAnswer(6);
    s->cmd_Delete->click();
    EXPECT_EQ(boxes.boxTexts().last(),
              QStringLiteral("Do you really want to delete the sizing information for these "
                             "pupils?"));
    // The three come back at once as empty rows; the others are untouched.
    EXPECT_EQ(column(s, FirstName), (QStringList{"Alice", "Arthur", "Bob"}));
    EXPECT_EQ(s->dbg_Register->cellText(0, Height), QString());
    EXPECT_EQ(sizeRows(), others + 3);

    execute(QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Shoe = '3' WHERE Pupil_Id = %1")
                .arg(school.dan));
    boxes.queueAnswer(6);
    s->mnu_DeleteAll->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupil_Sizes WHERE Pupil_Shoe IS NOT "
                                   "NULL")),
              0);
    s->mnu_Exit->trigger();
    flushEvents();
    EXPECT_EQ(sizeRows(), 0);
}

// On a school with more courses than the screen reads at first, a size
// saved and the sizes of a register deleted do not read the rest of the
// courses: the rows read before the write are read on after it, and the
// list then holds every course once.
TEST_F(SizeScreenTest, OnALongSchoolAWriteDoesNotReadTheCoursesWhole) {
    for (int i = 1; i <= 150; ++i)
        execute(QStringLiteral("INSERT INTO Courses (Course_Title, Day_of_Week) VALUES "
                               "('Kurs%1', 1)")
                    .arg(i, 3, 10, QLatin1Char('0')));
    const struct {
        const char* label;
        std::function<void(frm_Size*)> write;
    } steps[] = {
        {"a size saved",
         [](frm_Size* s) {
             ASSERT_TRUE(s->dbg_Register->editCell(0, Bust, QStringLiteral("70")));
             ASSERT_TRUE(s->dbg_Register->commitRow());
         }},
        {"the register's sizes deleted",
         [this](frm_Size* s) {
             boxes.queueAnswer(ui::AnswerYes);
             s->cmd_Delete->click();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        auto* s = openSizes();
        s->opt_Courses->click();
        choose(s->dbg_Course, 0);
        ASSERT_EQ(s->dbg_Register->caption(),
                  QStringLiteral("Sizes of Pupils on \u2068Ballet 1\u2069"));
        const std::unique_ptr<db::Recordset> courses = s->data_Courses->clone();
        ASSERT_FALSE(courses->allRead());
        step.write(s);
        EXPECT_FALSE(courses->allRead());
        EXPECT_EQ(column(s, FirstName), (QStringList{"Alice", "Arthur", "Bob"}));
        EXPECT_EQ(s->dbg_Course->rowCount(), count(QStringLiteral("SELECT count(*) FROM Courses")));
        s->mnu_Exit->trigger();
        flushEvents();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupil_Sizes WHERE Pupil_Id = %1")
                        .arg(school.alice)),
              0);
}

TEST_F(SizeScreenTest, DressHeadingsFromTheSchoolsValues) {
    execute(QStringLiteral("UPDATE Standard_Values SET Pupil_Dress2_Heading = 'Tutu', "
                           "Pupil_Dress3_Heading = '   ' WHERE stndrd_id = 1"));
    auto* s = openSizes();
    const QList<data::GridColumn> c = s->dbg_Register->columns();
    EXPECT_EQ(c[frm_Size::ColFirstDress].Caption, QStringLiteral("Dress1"));
    EXPECT_EQ(c[frm_Size::ColFirstDress + 1].Caption, QStringLiteral("Tutu :"));
    EXPECT_EQ(c[frm_Size::ColFirstDress + 2].Caption, QStringLiteral("Dress3"));
}

TEST_F(SizeScreenTest, MainMenuOpensTheScreensAndTheyGoBack) {
    expectMenuButtonsOpenTheirScreens({
        {"cmd_Sizes", "frm_Size", "txt_Num_Records", ""},
        {"cmd_Import", "frm_Pupil_Import", "txt_File_Name", ""},
    });
}

// The sizes grid shows a measurement as the office's locale writes numbers,
// and a cell written again as shown keeps its value.
TEST_F(SizeScreenTest, MeasurementsShowAsTheOfficesLocaleWritesThemAndReadBack) {
    const struct {
        QLocale locale;
        const char* height; // 1.355 as shown
        const char* bust;   // 123.4567, a single's seven digits, as shown
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "1.355", "123.4567"},
        {QLocale::c(), "1.355", "123.4567"},
        {QLocale(QLocale::German, QLocale::Germany), "1,355", "123,4567"},
        {QLocale(QLocale::French, QLocale::France), "1,355", "123,4567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        useLocale(c.locale);
        execute(
            QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Height = 1.355, Pupil_Bust = 123.4567, "
                           "Pupil_Waist = 58 "
                           "WHERE Pupil_Id = %1")
                .arg(school.alice));
        auto* s = openSizes();
        chooseCourse(s, QStringLiteral("Ballet 1"));
        data::DataGrid* g = s->dbg_Register;
        const int alice = rowOf(s, QStringLiteral("Alice"));
        EXPECT_EQ(g->cellText(alice, Height), QString::fromLatin1(c.height));
        EXPECT_EQ(g->cellText(alice, Bust), QString::fromLatin1(c.bust));
        EXPECT_EQ(g->cellText(alice, Waist), QStringLiteral("58"));
        EXPECT_TRUE(g->editCell(alice, Height, g->cellText(alice, Height)));
        ASSERT_TRUE(g->commitRow());
        EXPECT_FLOAT_EQ(float(value(QStringLiteral("SELECT Pupil_Height FROM Pupil_Sizes WHERE "
                                                   "Pupil_Id = %1")
                                        .arg(school.alice))
                                  .toDouble()),
                        1.355f);
        EXPECT_EQ(g->cellText(alice, Height), QString::fromLatin1(c.height));
        s->mnu_Exit->trigger();
        flushEvents();
    }
}

// A deletion done leaves no word of an earlier one that was cancelled or
// found nothing: "Deletion cancelled" on show after the sizes went would
// tell the office they are still there.
TEST_F(SizeScreenTest, ADeletionDoneClearsTheStatusOfAnEarlierOne) {
    auto* s = openSizes();
    const struct {
        const char* name;
        std::function<void()> click;
    } commands[] = {
        {"Delete Sizes", [s] { s->cmd_Delete->click(); }},
        {"Delete ALL Sizes", [s] { s->cmd_Delete_All_Sizes->click(); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        execute(QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Bust = 70 WHERE Pupil_Id = %1")
                    .arg(school.alice));
        chooseCourse(s, QStringLiteral("Ballet 1"));
        boxes.queueAnswer(7);
        c.click();
        EXPECT_EQ(s->txt_Status->text(), QStringLiteral("Deletion cancelled"));
        boxes.queueAnswer(6);
        c.click();
        EXPECT_TRUE(value(QStringLiteral("SELECT Pupil_Bust FROM Pupil_Sizes WHERE Pupil_Id = %1")
                              .arg(school.alice))
                        .isNull());
        EXPECT_EQ(s->txt_Status->text(), QString());
    }
}

} // namespace
