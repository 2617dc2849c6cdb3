// Register and holiday rules on the fixture school.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/tests/rules_support.h"

#include "services/Globals.h"

#include "platform/db/transaction.h"
#include "platform/ui/localeformats.h"

#include <gtest/gtest.h>

namespace {

using rules_test::SchoolFixture;

// The helpers return counts rather than yes or no, so a test can tell a single row from none and
// from a duplicate.
class Registers : public SchoolFixture {
protected:
    qint64 onCourse(int course, int pupil) const {
        return count(
            QStringLiteral("SELECT count(*) FROM Register_Courses WHERE Course_id = %1 AND "
                           "Pupil_id = %2")
                .arg(course)
                .arg(pupil));
    }
    // The date is not part of the filter: a pupil entered for one show on two dates counts as 2.
    qint64 entries(int exam, int pupil) const {
        return count(QStringLiteral("SELECT count(*) FROM Exam_Results WHERE Results_Exam_id = %1 "
                                    "AND Results_Pupil_id = %2")
                         .arg(exam)
                         .arg(pupil));
    }
    // The date literal is written month first whatever the user's locale, so 30 October 2024
    // becomes #10/30/2024#.
    qint64 holiday(const QDate& day) const {
        return count(QStringLiteral("SELECT count(*) FROM Holidays WHERE Day_Off = #") +
                     day.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("#"));
    }
};

TEST_F(Registers, PupilOnCourseIsRecordedAsChangedOnlyWhenAdded) {
    // The fixture's SetUp leaves this flag false, so a test that looks at the changed pupils turns
    // it on itself.
    Glob_Save_Pupil_List = true;
    Glob_Changed_Pupils.reset();

    EXPECT_TRUE(DB_Insert_Pupil_on_Course(school.tap, school.dan, QStringLiteral("Dan")));
    EXPECT_EQ(onCourse(school.tap, school.dan), 1);
    EXPECT_TRUE(Glob_Changed_Pupils.contains(school.dan));

    // Already on the register: the box, one log record, nothing recorded.
    boxes.queueAnswer(1);
    EXPECT_FALSE(DB_Insert_Pupil_on_Course(school.ballet, school.alice, QStringLiteral("Alice")));
    // A fatal check, because the next lines index the first box and an empty list would have none.
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_EQ(boxes.boxTexts()[0], QStringLiteral("Pupil Alice is already on this register"));
    EXPECT_EQ(boxes.boxes()[0].style, 16);
    EXPECT_EQ(logText().count(QStringLiteral("Pupil Alice is already on this register")), 1);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("pupil_id = %1 Course_id = %2").arg(school.alice).arg(school.ballet)));
    EXPECT_FALSE(Glob_Changed_Pupils.contains(school.alice));
    // Still 1: the refused insert neither doubled Alice's row nor removed it.
    EXPECT_EQ(onCourse(school.ballet, school.alice), 1);
}

TEST_F(Registers, TakingOffAPupilWhoIsNotThereStillCounts) {
    Glob_Save_Pupil_List = true;
    Glob_Changed_Pupils.reset();
    // Dan starts off the tap register, so this delete matches no row, yet it returns true and
    // records him as changed.
    EXPECT_TRUE(DB_Delete_Pupil_on_Course(school.tap, school.dan));
    EXPECT_TRUE(Glob_Changed_Pupils.contains(school.dan));

    EXPECT_TRUE(DB_Delete_Pupil_on_Course(school.ballet, school.bob));
    EXPECT_EQ(onCourse(school.ballet, school.bob), 0);
    EXPECT_TRUE(Glob_Changed_Pupils.contains(school.bob));
}

TEST_F(Registers, AnExamTakesAPupilOnOneDateOnly) {
    const QDate otherDay(2025, 1, 18);
    // Both answers are queued ahead for the two refusals below; the successful inserts in between
    // must show no box.
    boxes.queueAnswers({1, 1});
    // Bella has no entry for Ballet Grade 1 yet.
    EXPECT_TRUE(DB_Insert_Pupil_doing_Activity(school.balletGrade1, school.bella, school.examDay));
    EXPECT_EQ(entries(school.balletGrade1, school.bella), 1);
    // Refused although the date differs: for an exam, one entry on whichever date blocks a second.
    EXPECT_FALSE(DB_Insert_Pupil_doing_Activity(school.balletGrade1, school.bella, otherDay));
    EXPECT_EQ(entries(school.balletGrade1, school.bella), 1);

    // A show takes a pupil on several dates, but once on each.
    EXPECT_TRUE(DB_Insert_Pupil_doing_Activity(school.summerShow, school.bella, otherDay));
    // Bella already has an entry on the show day, so this one is refused; the 2 counted next are
    // that entry and the one just added.
    EXPECT_FALSE(DB_Insert_Pupil_doing_Activity(school.summerShow, school.bella, school.showDay));
    EXPECT_EQ(entries(school.summerShow, school.bella), 2);

    // Comparing the whole list also fixes the order of the boxes and proves that no further one
    // appeared.
    EXPECT_EQ(boxes.boxTexts(),
              (QStringList{QStringLiteral("The pupil has already taken this exam"),
                           QStringLiteral("The pupil is already on this activity")}));
    EXPECT_EQ(boxes.boxes()[0].style, 0);
    EXPECT_EQ(boxes.boxes()[1].style, 0);
    // Neither refusal is logged.
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(Registers, EntryGoesWithItsResult) {
    EXPECT_TRUE(DB_Delete_Pupil_doing_Exam(school.balletGrade1, school.alice, school.examDay));
    EXPECT_EQ(entries(school.balletGrade1, school.alice), 0);
    // Another date of the same pupil and activity is left alone.
    EXPECT_TRUE(DB_Delete_Pupil_doing_Exam(school.summerShow, school.alice, school.examDay));
    // The call returned true and the entry is still there, so only the count shows whether a row
    // went.
    EXPECT_EQ(entries(school.summerShow, school.alice), 1);
}

TEST_F(Registers, Holidays) {
    const QDate day(2024, 11, 11);
    EXPECT_TRUE(DB_Insert_Holiday(day));
    EXPECT_EQ(holiday(day), 1);
    EXPECT_TRUE(DB_Delete_Holiday(day));
    EXPECT_EQ(holiday(day), 0);

    // A date already there is an unexpected error like any other.
    const QStringList before = dump();
    boxes.queueAnswer(1);
    // 30 October 2024 is already a holiday in the fixture school, so this insert fails without any
    // preparation.
    EXPECT_FALSE(DB_Insert_Holiday(QDate(2024, 10, 30)));
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(
        boxes.boxTexts()[0].startsWith(QStringLiteral("Unexpected error inserting Holiday")));
    EXPECT_TRUE(boxes.boxTexts()[0].contains(QStringLiteral("3022")));
    // The whole database is compared, so a change left behind in another table would fail too.
    EXPECT_EQ(dump(), before);
    // The log has the day first, unlike the month-first literal that the holiday helper puts into
    // its SQL.
    EXPECT_TRUE(logText().contains(QStringLiteral("date = 30/10/2024")));

    // The date is written as the user's locale writes a date, the year whole.
    ui::setFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    // The format locale outlives the test. Restoring it in a destructor also covers an early
    // return from a fatal check, which would otherwise leave German dates to the tests that
    // follow.
    struct Restore {
        ~Restore() { ui::setFormatLocale(std::nullopt); }
    } restore;
    boxes.queueAnswer(1);
    EXPECT_FALSE(DB_Insert_Holiday(QDate(2024, 10, 30)));
    // The log still holds the first refusal, but that one has slashes, so only a record written
    // under the German locale can match the dots.
    EXPECT_TRUE(logText().contains(QStringLiteral("date = 30.10.2024")));
}

// The two added days lie on either side of the limit: 1 September goes and 2 September stays, so a
// holiday on the limit itself is kept.
TEST_F(Registers, TidyingKeepsTheHolidayOnTheEarliestStart) {
    ASSERT_TRUE(DB_Insert_Holiday(QDate(2024, 9, 1)));
    ASSERT_TRUE(DB_Insert_Holiday(QDate(2024, 9, 2)));
    EXPECT_TRUE(DB_Tidy_Holidays());
    EXPECT_EQ(holiday(QDate(2024, 9, 1)), 0);
    EXPECT_EQ(holiday(QDate(2024, 9, 2)), 1);
    EXPECT_EQ(holiday(QDate(2024, 10, 30)), 1);
    // The total guards the holidays not named above: tidying must leave two more besides 2
    // September and 30 October.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Holidays")), 4);
}

TEST_F(Registers, WorkBelongsToACallersTransaction) {
    // Opened on the same workspace the rules work in, so that their changes fall inside it. A rule
    // that made its changes permanent by itself would leave rows behind after the rollback.
    db::Transaction trans(*DB_Workspace);
    EXPECT_TRUE(DB_Insert_Pupil_on_Course(school.tap, school.dan, QStringLiteral("Dan")));
    EXPECT_TRUE(DB_Insert_Holiday(QDate(2024, 11, 11)));
    trans.rollback();
    EXPECT_EQ(onCourse(school.tap, school.dan), 0);
    EXPECT_EQ(holiday(QDate(2024, 11, 11)), 0);
}

} // namespace
