// The selection lists as the criteria screen writes them and as automated
// invoicing and the reports read them.
#include "platform/db/value.h"
#include "reports/reportcriteria.h"

#include "services/Globals.h"

#include <gtest/gtest.h>

namespace {

using reportcriteria::List;

// The selection lists are globals that outlive a test, so they are initialised on both sides of
// each one; otherwise ids left by one test would count as choices in the next.
class ReportCriteria : public ::testing::Test {
protected:
    void SetUp() override { Glob_Init_Globals(); }
    void TearDown() override { Glob_Init_Globals(); }
};

TEST_F(ReportCriteria, IdsAreWrittenInOrderWithASpareSlot) {
    reportcriteria::writeIds(List::Courses, {12, 40, 7});
    // The upper bound is one more than the number of ids: three ids fill slots 1 to 3 and slot 4
    // stays 0. The check is fatal because the reads below index up to slot 4.
    ASSERT_EQ(Glob_Sel_Courses.upper(), 4);
    EXPECT_EQ(Glob_Sel_Courses(1), 12);
    EXPECT_EQ(Glob_Sel_Courses(2), 40);
    EXPECT_EQ(Glob_Sel_Courses(3), 7);
    EXPECT_EQ(Glob_Sel_Courses(4), 0);
    EXPECT_TRUE(reportcriteria::holdsChoice(List::Courses));
    EXPECT_EQ(reportcriteria::chosenIds(List::Courses), (QList<qint32>{12, 40, 7}));
    EXPECT_EQ(reportcriteria::amountText(List::Courses), "Some");
    // The other lists are untouched.
    for (List other : {List::Terms, List::Exams, List::Pupils, List::ActivityDates}) {
        EXPECT_FALSE(reportcriteria::holdsChoice(other));
        EXPECT_EQ(reportcriteria::amountText(other), "All");
    }

    // Written again, the old contents go.
    reportcriteria::writeIds(List::Courses, {5});
    EXPECT_EQ(Glob_Sel_Courses.upper(), 2);
    EXPECT_EQ(reportcriteria::amountText(List::Courses), "One");
    reportcriteria::writeIds(List::Courses, {});
    // An empty list still keeps its spare slot, so its bound is 1 and not 0.
    EXPECT_EQ(Glob_Sel_Courses.upper(), 1);
    EXPECT_TRUE(reportcriteria::chosenIds(List::Courses).isEmpty());
}

TEST_F(ReportCriteria, EachListHasItsOwnGlobal) {
    reportcriteria::writeIds(List::Terms, {1});
    reportcriteria::writeIds(List::Exams, {2, 3});
    reportcriteria::writeIds(List::Pupils, {4, 5, 6});
    // values() leaves the spare slot out: Exams gives {2, 3} although its bound is 3.
    EXPECT_EQ(Glob_Sel_Terms.values(), (std::vector<qint32>{1}));
    EXPECT_EQ(Glob_Sel_Exams.values(), (std::vector<qint32>{2, 3}));
    EXPECT_EQ(Glob_Sel_Pupils.values(), (std::vector<qint32>{4, 5, 6}));
    reportcriteria::resetList(List::Exams);
    EXPECT_EQ(Glob_Sel_Exams.upper(), 1);
    // Three pupils plus the spare slot, which shows that resetting Exams left this list alone.
    EXPECT_EQ(Glob_Sel_Pupils.upper(), 4);
    reportcriteria::resetAll();
    for (List list : {List::Terms, List::Courses, List::Exams, List::Pupils, List::ActivityDates})
        EXPECT_FALSE(reportcriteria::holdsChoice(list));
}

TEST_F(ReportCriteria, DatesAreWrittenInOrderWithASpareSlot) {
    reportcriteria::writeDates({QDate(2024, 11, 16), QDate(2025, 6, 21)});
    ASSERT_EQ(Glob_Sel_Activity_Dates.upper(), 3);
    EXPECT_EQ(Glob_Sel_Activity_Dates(1), QDate(2024, 11, 16));
    EXPECT_EQ(Glob_Sel_Activity_Dates(2), QDate(2025, 6, 21));
    // In the date list the spare slot is an invalid QDate, where an id list has 0.
    EXPECT_FALSE(Glob_Sel_Activity_Dates(3).isValid());
    EXPECT_EQ(reportcriteria::chosenDates(),
              (QList<QDate>{QDate(2024, 11, 16), QDate(2025, 6, 21)}));
    EXPECT_EQ(reportcriteria::amountText(List::ActivityDates), "Some");
    reportcriteria::resetList(List::ActivityDates);
    EXPECT_EQ(Glob_Sel_Activity_Dates.upper(), 1);
}

TEST_F(ReportCriteria, ReadersPassOverTheSpareSlotAndEmptyKeys) {
    // Lists written by older code may hold 0 or the date 0 in any slot.
    Glob_Sel_Pupils.append(0);
    Glob_Sel_Pupils.append(9);
    // The 0 in slot 1 is dropped and the 9 behind it kept, so a reader must not stop at the first
    // empty key.
    EXPECT_EQ(reportcriteria::chosenIds(Glob_Sel_Pupils), (QList<qint32>{9}));
    Glob_Sel_Activity_Dates.append(db::dayZero());
    Glob_Sel_Activity_Dates.append(QDate(2004, 3, 5));
    EXPECT_EQ(reportcriteria::chosenDates(), (QList<QDate>{QDate(2004, 3, 5)}));
}

TEST_F(ReportCriteria, AmountsAndTexts) {
    // The argument is a list's upper bound, not its number of ids: 1 is the spare slot alone, 2 is
    // one id, and from 3 on there are several.
    EXPECT_EQ(reportcriteria::amountText(1), "All");
    EXPECT_EQ(reportcriteria::amountText(2), "One");
    EXPECT_EQ(reportcriteria::amountText(3), "Some");
    EXPECT_EQ(reportcriteria::amountText(40), "Some");
    // No list has a bound of 0, since even an empty one has its spare slot.
    EXPECT_EQ(reportcriteria::amountText(0), "?");
    EXPECT_EQ(reportcriteria::idText({12, 40, 7}), "12, 40, 7");
    EXPECT_EQ(reportcriteria::idText({}), "");
    // The month comes first: 5 March 2004 is written 03/05, which read day first would be 3 May.
    EXPECT_EQ(reportcriteria::sqlDate(QDate(2004, 3, 5)), "#03/05/2004#");
}

} // namespace
