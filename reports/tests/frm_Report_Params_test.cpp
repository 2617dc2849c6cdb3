// The report criteria screen on the fixture school: what opening it does to
// the lists, each group's choice written in the order chosen by
// "&Finished", the refusals, Exit with and without saving, and the grids'
// choosing gestures.
#include "people/tests/people_test_support.h"
#include "reports/frm_Report_Params.h"

#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/help.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "platform/ui/testing/textorder.h"
#include "platform/ui/typednumbers.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>

using namespace people_test;

namespace {

// The screen that opens the criteria screen and gets the display back.
class Caller : public ui::Screen {
public:
    Caller() : ui::Screen(QStringLiteral("frm_Caller")) {}
};

class ReportParamsTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        // The program registers the screen from its own source file; a test
        // program links only what it names.
        frame::registerScreen(QStringLiteral("frm_Report_Params"),
                              [] { return new frm_Report_Params(); });
        Glob_Init_Globals();
        Glob_Settings.Course_Order_Qry = QStringLiteral("Qry_Order_Courses_Title");
        caller = new Caller();
        open(caller);
    }
    void TearDown() override {
        PeopleTest::TearDown();
        Glob_Init_Globals();
        Glob_Settings = Startup_Settings();
    }

    // Opened from the caller, as the main menu and the other screens do.
    frm_Report_Params* openCriteria() {
        // The caller was opened from the main menu, which remembers it.
        services::setSavedForm(caller);
        EXPECT_TRUE(frame::openScreen(caller, QStringLiteral("frm_Report_Params")));
        flushEvents();
        return qobject_cast<frm_Report_Params*>(ui::findScreen("frm_Report_Params"));
    }
    bool backOnTheCaller() {
        flushEvents();
        return ui::findScreen("frm_Report_Params") == nullptr && caller->isVisible();
    }
    static int rowOf(data::DataGrid* grid, const QString& text) {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->cellText(row, 0).trimmed() == text)
                return row;
        ADD_FAILURE() << "no row " << text.toStdString();
        return -1;
    }
    static void choose(data::DataGrid* grid, const QString& text) {
        grid->addSelBookmark(grid->rowBookmark(rowOf(grid, text)));
    }
    static QStringList column(data::DataGrid* grid, int col) {
        QStringList out;
        for (int row = 0; row < grid->rowCount(); ++row)
            out << grid->cellText(row, col).trimmed();
        return out;
    }

    QPointer<Caller> caller;
};

TEST_F(ReportParamsTest, OpensOnAllAndExitAsksNothing) {
    // A choice of an earlier visit is discarded when the screen opens.
    Glob_Sel_Terms.append(school.autumn);
    Glob_Sel_Pupils.append(school.alice);
    Glob_Sel_Activity_Dates.append(school.examDay);
    frm_Report_Params* s = openCriteria();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "Select Report Criteria");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Report_Params")));
    EXPECT_FALSE(caller->isVisible());
    for (QRadioButton* all :
         {s->opt_All_Terms, s->opt_All_Courses, s->opt_All_Exams, s->opt_All_Pupils})
        EXPECT_TRUE(all->isChecked()) << all->objectName().toStdString();
    for (data::DataGrid* grid :
         {s->dbg_Term, s->dbg_Course, s->dbg_Exam, s->dbg_Activity_Dates, s->dbg_Pupil})
        EXPECT_TRUE(grid->isHidden()) << grid->objectName().toStdString();
    EXPECT_EQ(Glob_Sel_Terms.upper(), 1);
    EXPECT_EQ(Glob_Sel_Pupils.upper(), 1);
    EXPECT_EQ(Glob_Sel_Activity_Dates.upper(), 1);
    // The school's rates, for reference.
    EXPECT_EQ(s->txt_Course_Hourly_Rate->text(), "20");
    EXPECT_EQ(s->txt_Exam_Hourly_Rate->text(), "12");
    EXPECT_TRUE(s->txt_Course_Hourly_Rate->isReadOnly());

    s->mnu_Exit->trigger();
    EXPECT_TRUE(backOnTheCaller());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The school's rates are shown as the locale writes numbers, as Report
// Messages shows them, and read back as the same rates.
TEST_F(ReportParamsTest, TheRatesAreShownAsTheLocaleWritesThem) {
    execute(QStringLiteral("UPDATE Standard_Values SET Deflt_Course_Hourly_Rate = 12.75, "
                           "Deflt_Exam_Hourly_Rate = 17.35"));
    const struct {
        const char* locale;
        const char* course;
        const char* exam;
    } cases[] = {
        {"de_DE", "12,75", "17,35"},
        {"en_GB", "12.75", "17.35"},
        {"ar_EG", "\u0661\u0662\u066b\u0667\u0665", "\u0661\u0667\u066b\u0663\u0665"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        useLocale(QLocale(QString::fromLatin1(c.locale)));
        frm_Report_Params* s = openCriteria();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->txt_Course_Hourly_Rate->text(), QString::fromUtf8(c.course));
        EXPECT_EQ(s->txt_Exam_Hourly_Rate->text(), QString::fromUtf8(c.exam));
        EXPECT_EQ(
            ui::readTypedNumber(s->txt_Course_Hourly_Rate->text(), ui::formatLocale()).decimal,
            "12.75");
        s->mnu_Exit->trigger();
        EXPECT_TRUE(backOnTheCaller());
    }
}

TEST_F(ReportParamsTest, TheGridsListWhatCanBeChosen) {
    frm_Report_Params* s = openCriteria();
    s->opt_Specific_Terms->click();
    s->opt_Specific_Courses->click();
    s->opt_Specific_Exams->click();
    s->opt_Specific_Pupils->click();
    for (data::DataGrid* grid :
         {s->dbg_Term, s->dbg_Course, s->dbg_Exam, s->dbg_Activity_Dates, s->dbg_Pupil})
        EXPECT_FALSE(grid->isHidden()) << grid->objectName().toStdString();
    // Newest term first, dates in the grids' date format.
    EXPECT_EQ(column(s->dbg_Term, 0), QStringList({"Spring 2025", "Autumn 2024"}));
    EXPECT_EQ(column(s->dbg_Term, 1).first(), "06/Jan/2025");
    EXPECT_EQ(column(s->dbg_Term, 2), QStringList({"14/Mar/2025", "08/Nov/2024"}));
    EXPECT_EQ(column(s->dbg_Course, 0),
              QStringList({"Ballet 1", "Drama", "Jazz", "Modern", "Tap 1"}));
    // Every activity of every kind, by dance and level.
    EXPECT_EQ(s->dbg_Exam->rowCount(), 5);
    // Titled dates only, newest first.
    EXPECT_EQ(column(s->dbg_Activity_Dates, 1),
              QStringList({"Summer Show Day", "Spring Festival", "Autumn Exams"}));
    // Hidden pupils are never offered.
    EXPECT_EQ(column(s->dbg_Pupil, 0),
              QStringList({"Alice Adams", "Arthur Adams Smith", "Bella Brown", "Dan Dyer Jones"}));

    // All again hides the grid.
    s->opt_All_Exams->click();
    EXPECT_TRUE(s->dbg_Exam->isHidden());
    EXPECT_TRUE(s->dbg_Activity_Dates->isHidden());
}

// The grids show each date as a box of its own writes it in the offices whose
// dates run right to left: the activity date an office picks to invoice, and
// the terms' first and last days, read as the days they are.
TEST_F(ReportParamsTest, TheGridsShowEachDateAsItsOwnBoxWritesIt) {
    for (const char* locale : {"ar_EG", "ar_JO", "fa_IR", "he_IL"}) {
        SCOPED_TRACE(locale);
        useLocale(QLocale(QString::fromLatin1(locale)));
        frm_Report_Params* s = openCriteria();
        ASSERT_NE(s, nullptr);
        s->opt_Specific_Terms->click();
        s->opt_Specific_Exams->click();
        for (data::DataGrid* grid : {s->dbg_Term, s->dbg_Activity_Dates}) {
            SCOPED_TRACE(grid->objectName().toStdString());
            EXPECT_EQ(ui::testing::cellsNotSeenAsTheirBoxes(*grid), QStringList());
            const QStringList dates = column(grid, grid == s->dbg_Term ? 1 : 0);
            ASSERT_FALSE(dates.isEmpty());
            EXPECT_TRUE(std::all_of(dates.begin(), dates.end(), [](const QString& date) {
                return date.isRightToLeft();
            })) << dates.join(u'|').toStdString();
        }
        boxes.queueAnswer(ui::AnswerNo); // nothing chosen to keep
        s->mnu_Exit->trigger();
        EXPECT_TRUE(backOnTheCaller());
    }
}

// The list of activity dates shows each date whole beside a long title, on
// an office display in a locale whose dates start with the month: the dates
// chosen are the dates invoiced, and a date cut to its month reads as every
// day of it.
TEST_F(ReportParamsTest, TheActivityDatesShowWholeBesideALongTitle) {
    useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    ui::setDisplaySize(QSize(1366, 768) * ui::TwipsPerPixel);
    execute(QStringLiteral("UPDATE Activity_Titles SET ActT_Title = 'Winter Exam Day for the "
                           "Grade Five Ballet and Tap Pupils'"));
    frm_Report_Params* s = openCriteria();
    s->opt_Specific_Exams->click();
    data::DataGrid* grid = s->dbg_Activity_Dates;
    ASSERT_EQ(grid->rowCount(), 3);
    const int margin =
        4 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const QFontMetrics metrics(grid->font());
    QStringList dates;
    for (int row = 0; row < grid->rowCount(); ++row) {
        dates << grid->cellText(row, 0);
        EXPECT_GE(grid->columnWidth(0), metrics.horizontalAdvance(dates.last()) + margin)
            << dates.last().toStdString();
    }
    EXPECT_EQ(dates, QStringList({"Jun/21/2025", "Mar/08/2025", "Nov/16/2024"}));
    EXPECT_LE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width())
        << "the title gives way within the list";
}

TEST_F(ReportParamsTest, FinishedWritesEachSpecificGroupInTheOrderChosen) {
    frm_Report_Params* s = openCriteria();
    s->opt_Specific_Courses->click();
    choose(s->dbg_Course, "Tap 1");
    choose(s->dbg_Course, "Ballet 1");
    choose(s->dbg_Course, "Jazz");
    s->opt_Specific_Exams->click();
    choose(s->dbg_Activity_Dates, "21/Jun/2025");
    choose(s->dbg_Activity_Dates, "16/Nov/2024");
    s->opt_Specific_Pupils->click();
    choose(s->dbg_Pupil, "Dan Dyer Jones");
    s->opt_Specific_Terms->click();
    choose(s->dbg_Term, "Autumn 2024");
    s->cmd_Go->click();
    EXPECT_TRUE(backOnTheCaller());
    EXPECT_TRUE(boxes.boxes().isEmpty());

    EXPECT_EQ(Glob_Sel_Courses.upper(), 4);
    EXPECT_EQ(Glob_Sel_Courses.values(),
              (std::vector<qint32>{school.tap, school.ballet, school.jazz}));
    EXPECT_EQ(Glob_Sel_Courses(4), 0);
    // Dates without activities: all activities on those dates.
    EXPECT_EQ(Glob_Sel_Exams.upper(), 1);
    EXPECT_EQ(Glob_Sel_Activity_Dates.values(),
              (std::vector<QDate>{school.showDay, school.examDay}));
    EXPECT_FALSE(Glob_Sel_Activity_Dates(3).isValid());
    EXPECT_EQ(Glob_Sel_Pupils.values(), (std::vector<qint32>{school.dan}));
    EXPECT_EQ(Glob_Sel_Terms.values(), (std::vector<qint32>{school.autumn}));
}

TEST_F(ReportParamsTest, EachSpecificGroupNeedsAChoice) {
    frm_Report_Params* s = openCriteria();
    // Courses are written before the activities are refused, and stay.
    s->opt_Specific_Courses->click();
    choose(s->dbg_Course, "Jazz");
    s->opt_Specific_Exams->click();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Go->click();
    EXPECT_EQ(lastBox(), "Please select an Activity and/or Date");
    EXPECT_EQ(boxes.boxes().last().style, 0);
    EXPECT_EQ(Glob_Sel_Courses.values(), (std::vector<qint32>{school.jazz}));
    EXPECT_NE(ui::findScreen("frm_Report_Params"), nullptr);
    EXPECT_FALSE(s->dbg_Exam->isHidden());

    s->opt_All_Exams->click();
    s->opt_Specific_Pupils->click();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Go->click();
    EXPECT_EQ(lastBox(), "Please select a pupil");

    s->opt_All_Pupils->click();
    s->opt_Specific_Terms->click();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Go->click();
    EXPECT_EQ(lastBox(), "Please select a term");

    s->opt_All_Terms->click();
    s->opt_Specific_Courses->click();
    s->dbg_Course->clearSelBookmarks();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Go->click();
    EXPECT_EQ(lastBox(), "Please select a course");

    // Exit answered No goes back with what was written: the one course.
    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Exit->trigger();
    EXPECT_EQ(lastBox(), "You have not set up your selections. \r\nDo you wish to save them? ");
    EXPECT_EQ(boxes.boxes().last().style, 36);
    EXPECT_TRUE(backOnTheCaller());
    EXPECT_EQ(Glob_Sel_Courses.values(), (std::vector<qint32>{school.jazz}));
    EXPECT_EQ(Glob_Sel_Pupils.upper(), 1);
}

TEST_F(ReportParamsTest, ExitAnsweredYesFinishesWithItsChecks) {
    frm_Report_Params* s = openCriteria();
    s->opt_Specific_Pupils->click();
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->mnu_Exit->trigger();
    EXPECT_EQ(boxes.boxTexts().last(), "Please select a pupil");
    EXPECT_NE(ui::findScreen("frm_Report_Params"), nullptr);

    choose(s->dbg_Pupil, "Bella Brown");
    boxes.queueAnswer(ui::AnswerYes);
    s->mnu_Exit->trigger();
    EXPECT_TRUE(backOnTheCaller());
    EXPECT_EQ(Glob_Sel_Pupils.values(), (std::vector<qint32>{school.bella}));
}

TEST_F(ReportParamsTest, AllAgainDropsTheChoice) {
    frm_Report_Params* s = openCriteria();
    s->opt_Specific_Terms->click();
    choose(s->dbg_Term, "Autumn 2024");
    choose(s->dbg_Term, "Spring 2025");
    s->opt_All_Terms->click();
    s->cmd_Go->click();
    EXPECT_TRUE(backOnTheCaller());
    EXPECT_EQ(Glob_Sel_Terms.upper(), 1);
}

TEST_F(ReportParamsTest, ActivitiesAndDatesTogether) {
    frm_Report_Params* s = openCriteria();
    s->opt_Specific_Exams->click();
    // A click on a heading of the activity list chooses every activity.
    emit s->dbg_Exam->HeadClick(0);
    EXPECT_EQ(s->dbg_Exam->SelBookmarks().size(), 5);
    choose(s->dbg_Activity_Dates, "08/Mar/2025");
    s->cmd_Go->click();
    EXPECT_TRUE(backOnTheCaller());
    EXPECT_EQ(Glob_Sel_Exams.upper(), 6);
    std::vector<qint32> exams = Glob_Sel_Exams.values();
    std::sort(exams.begin(), exams.end());
    EXPECT_EQ(exams,
              (std::vector<qint32>{school.balletGrade1, school.tapGrade2, school.balletPrimary,
                                   school.summerShow, school.festivalSolo}));
    EXPECT_EQ(Glob_Sel_Activity_Dates.values(), (std::vector<QDate>{school.festivalDay}));
}

TEST_F(ReportParamsTest, RowChangesChooseOnlyInTheTermCourseAndPupilGrids) {
    frm_Report_Params* s = openCriteria();
    s->opt_Specific_Pupils->click();
    s->opt_Specific_Exams->click();
    // Moving in the pupil grid with nothing chosen chooses the pupil.
    s->dbg_Pupil->setRow(2);
    flushEvents();
    ASSERT_EQ(s->dbg_Pupil->SelBookmarks().size(), 1);
    EXPECT_EQ(s->dbg_Pupil->SelBookmarks().first(), s->dbg_Pupil->rowBookmark(2));
    // Once one is chosen, moving adds nothing.
    s->dbg_Pupil->setRow(3);
    flushEvents();
    EXPECT_EQ(s->dbg_Pupil->SelBookmarks().size(), 1);
    // The activity grid's rows choose nothing.
    s->dbg_Exam->setRow(1);
    flushEvents();
    EXPECT_TRUE(s->dbg_Exam->SelBookmarks().isEmpty());
    // A heading of the pupil grid chooses nothing either.
    emit s->dbg_Pupil->HeadClick(0);
    EXPECT_EQ(s->dbg_Pupil->SelBookmarks().size(), 1);
    EXPECT_EQ(s->dbg_Pupil->SelStartCol(), -1);

    s->cmd_Go->click();
    EXPECT_EQ(lastBox(), "Please select an Activity and/or Date");
    boxes.clear();
}

TEST_F(ReportParamsTest, TheCloseBoxLeavesAsExitDoes) {
    frm_Report_Params* s = openCriteria();
    s->close();
    EXPECT_TRUE(backOnTheCaller());

    s = openCriteria();
    s->opt_Specific_Terms->click();
    choose(s->dbg_Term, "Spring 2025");
    boxes.queueAnswer(ui::AnswerYes);
    s->close();
    EXPECT_TRUE(backOnTheCaller());
    EXPECT_EQ(Glob_Sel_Terms.values(), (std::vector<qint32>{school.spring}));
}

TEST_F(ReportParamsTest, HelpShowsItsPage) {
    ui::setHelpFolder(QStringLiteral(BREVALTO_HELP_DIR));
    frm_Report_Params* s = openCriteria();
    s->mnu_Help->trigger();
    EXPECT_TRUE(ui::shownHelpPage().endsWith(QStringLiteral("/1290.html")));
    ui::closeHelp();
    // Both new pages are reached from the contents.
    QFile contents(QStringLiteral(BREVALTO_HELP_DIR "/contents.html"));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(contents.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"1290.html\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"1370.html\"")));
}

} // namespace
