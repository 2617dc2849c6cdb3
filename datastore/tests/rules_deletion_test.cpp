// Deletion rules and invoice counts on the fixture school.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/tests/rules_support.h"

#include "platform/db/transaction.h"
#include "platform/ui/messagebox.h"
#include "services/Globals.h"

#include <gtest/gtest.h>

namespace {

using rules_test::SchoolFixture;

// The boxes break lines with a carriage return and a line feed, and the tests compare whole
// messages, so both characters count.
const QString BoxLineEnd = QStringLiteral("\r\n");

// The tests take a dump of the data, queue the answers to the boxes a rule will show, call the
// rule, and check the box texts, the remaining rows and the transaction level.
class Deletion : public SchoolFixture {
protected:
    // Both arguments go into the SQL as they stand, so a text value in the condition must bring
    // its own quotes.
    qint64 rows(const QString& table, const QString& where) const {
        return count(QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE ") +
                     where);
    }

    // A course-cost work row of the ballet course in the autumn term, which a
    // course or term deletion must clear.
    void addBalletAutumnCost() {
        database().execute(QStringLiteral("INSERT INTO Tmp_CourseCosts (Tmp_Course_id, "
                                          "Tmp_Term_id, Tmp_Cost) VALUES (%1, %2, 80)")
                               .arg(school.ballet)
                               .arg(school.autumn),
                           160);
    }

    // A family of two pupils; the second has a line on the Adams' invoice.
    int addEvansFamily(int& first, int& second,
                       const QString& address = QStringLiteral("5 Quay St")) {
        database().execute(
            QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES "
                           "('Evans', '%1')")
                .arg(address),
            160);
        // The new id is read back as the highest one, which holds only while nothing else adds a
        // family between the insert and this line.
        const int family = int(count(QStringLiteral("SELECT max(Family_id) FROM Families")));
        database().execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) "
                                          "VALUES ('Eve', %1)")
                               .arg(family),
                           160);
        // Must be read before Ewan is inserted, or it would give his id.
        first = int(count(QStringLiteral("SELECT max(Pupil_id) FROM Pupils")));
        database().execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id) "
                                          "VALUES ('Ewan', %1)")
                               .arg(family),
                           160);
        second = int(count(QStringLiteral("SELECT max(Pupil_id) FROM Pupils")));
        // Only the first pupil is put on a register, so that deleting her has a row to clear. A
        // test that needs an invoice line for the second pupil adds it itself.
        database().execute(
            QStringLiteral("INSERT INTO Register_Courses (Pupil_id, Course_id) VALUES "
                           "(%1, %2)")
                .arg(first)
                .arg(school.tap),
            160);
        return family;
    }
};

// --- Pupils ---------------------------------------------------------------------------

TEST_F(Deletion, PupilWithInvoiceLinesIsRefused) {
    const QStringList before = dump();
    boxes.queueAnswer(1);
    EXPECT_FALSE(DB_Delete_Pupil(school.alice));
    // An assertion rather than an expectation, because the next check reads box 0.
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_EQ(boxes.boxTexts()[0],
              QStringLiteral("There are 2 invoices that reference this pupil.") + BoxLineEnd +
                  QStringLiteral("Please delete them manually. ") + BoxLineEnd +
                  QStringLiteral("Abandoning Deletion"));
    // The refusal must change nothing, and the level of 0 below shows that no transaction was left
    // open.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(Deletion, PupilGoesWithRegistrationsEntriesAndMeasurements) {
    // Gives the pupil a measurement, so that the check on Pupil_Sizes has a row to see removed.
    database().execute(
        QStringLiteral("INSERT INTO Pupil_Sizes (Pupil_Id, Pupil_Height) VALUES (%1, 150)")
            .arg(school.dan),
        160);
    // Set before the call, so that the last check, that the pupil is not listed as changed, is
    // made with the flag on.
    Glob_Save_Pupil_List = true;
    EXPECT_TRUE(DB_Delete_Pupil(school.dan));
    EXPECT_EQ(rows(QStringLiteral("Pupils"), QStringLiteral("Pupil_id = %1").arg(school.dan)), 0);
    EXPECT_EQ(
        rows(QStringLiteral("Register_Courses"), QStringLiteral("Pupil_id = %1").arg(school.dan)),
        0);
    EXPECT_EQ(rows(QStringLiteral("Exam_Results"),
                   QStringLiteral("Results_Pupil_id = %1").arg(school.dan)),
              0);
    EXPECT_EQ(rows(QStringLiteral("Pupil_Sizes"), QStringLiteral("Pupil_Id = %1").arg(school.dan)),
              0);
    // Registers emptied by a deletion are not changes of a register.
    EXPECT_FALSE(Glob_Changed_Pupils.contains(school.dan));
}

// --- Terms and counts -----------------------------------------------------------------------

TEST_F(Deletion, InvoiceCounts) {
    EXPECT_EQ(DB_Term_Invoice_Count(school.autumn), 3);
    EXPECT_EQ(DB_Term_Invoice_Count(school.spring), 1);
    // An unknown term gives 0 and not an error.
    EXPECT_EQ(DB_Term_Invoice_Count(9999), 0);
    // Two listed activities on the one date: its invoice counts once.
    database().execute(
        QStringLiteral("INSERT INTO Tmp_Activities (Tmp_Activity_id, Tmp_Date) VALUES "
                       "(%1, #11/16/2024#)")
            .arg(school.balletGrade1),
        160);
    database().execute(
        QStringLiteral("INSERT INTO Tmp_Activities (Tmp_Activity_id, Tmp_Date) VALUES "
                       "(%1, #11/16/2024#)")
            .arg(school.tapGrade2),
        160);
    // A plain join would find the invoice once through each of the two listed activities and give
    // 2.
    EXPECT_EQ(DB_Activity_Invoice_Count(), 1);
}

TEST_F(Deletion, TermWithInvoicesIsRefused) {
    const QStringList before = dump();
    boxes.queueAnswer(1);
    // The three autumn invoices counted in the test above block the deletion, and the message
    // gives the same number.
    EXPECT_FALSE(DB_Delete_Term(school.autumn));
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("There are 3 invoices that reference this term.") +
                          BoxLineEnd + QStringLiteral("So the term cannot be deleted.")});
    EXPECT_EQ(dump(), before);
}

TEST_F(Deletion, TermGoesWithLessonsCostsAndEarlierHolidays) {
    std::int32_t n = 0;
    // A term that invoices still name is refused, so they go first. The rest of the test means
    // nothing without this, hence the assertion.
    ASSERT_TRUE(DB_Delete_All_Invoices(n));
    addBalletAutumnCost();
    EXPECT_TRUE(DB_Delete_Term(school.autumn));
    EXPECT_EQ(rows(QStringLiteral("Term_Dates"), QStringLiteral("Term_id = %1").arg(school.autumn)),
              0);
    EXPECT_EQ(
        rows(QStringLiteral("Number_Lessons"), QStringLiteral("Term_id = %1").arg(school.autumn)),
        0);
    // The ballet cost row named this term, so it had to go with it.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tmp_CourseCosts")), 0);
    // The holidays before the spring term's start went; 17 Feb 2025 stays.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Holidays")), 1);
    EXPECT_EQ(rows(QStringLiteral("Holidays"), QStringLiteral("Day_Off = #02/17/2025#")), 1);

    // The only term left: every holiday goes with it.
    EXPECT_TRUE(DB_Delete_Term(school.spring));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Holidays")), 0);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

// --- Courses and activities ------------------------------------------------------------------

TEST_F(Deletion, CourseCheckEmptiesRegisterAndDetachesLinesAfterTwoYes) {
    // The check itself does the clearing up: it removes the register rows and the cost row and
    // frees the invoice lines, so that nothing names the course when its row is deleted.
    addBalletAutumnCost();
    const qint64 lines = rows(QStringLiteral("Invoice_Lines"),
                              QStringLiteral("Inv_Line_Course_id = %1").arg(school.ballet));
    ASSERT_EQ(lines, 3);
    const QString amounts = QStringLiteral("SELECT sum(Amount) FROM Invoice_Lines");
    // Kept in whole currency units, so the comparison after the check is exact.
    const qint64 total = value(amounts).toCurrency().units;

    // 6 is the Yes answer and 7 is No. The first answers the register question, the second the
    // question about invoices.
    boxes.queueAnswers({6, 6});
    EXPECT_TRUE(Check_Course_Deletion(school.ballet));
    ASSERT_EQ(boxes.boxTexts().size(), 2);
    EXPECT_EQ(boxes.boxTexts()[0], QStringLiteral("There are 3 pupils left in the register.") +
                                       BoxLineEnd + QStringLiteral("About to delete them.") +
                                       BoxLineEnd + QStringLiteral("Continue ?"));
    // Going on deletes: No is the default button.
    EXPECT_EQ(boxes.boxes()[0].style, 36 | ui::MbDefaultButton2);
    EXPECT_EQ(
        boxes.boxTexts()[1],
        QStringLiteral("There are 3 invoices that reference this course.") + BoxLineEnd +
            QStringLiteral("About to re-name them. The detail of the course will no-longer be "
                           "available on the invoices.") +
            BoxLineEnd + QStringLiteral("Continue ?"));
    EXPECT_EQ(rows(QStringLiteral("Register_Courses"),
                   QStringLiteral("Course_id = %1").arg(school.ballet)),
              0);
    EXPECT_EQ(rows(QStringLiteral("Invoice_Lines"),
                   QStringLiteral("Inv_Line_Course_id = %1").arg(school.ballet)),
              0);
    // The lines are kept, not deleted: the three counted before no longer name the course and now
    // have type 7.
    EXPECT_EQ(rows(QStringLiteral("Invoice_Lines"), QStringLiteral("Inv_Line_Type = 7")), lines);
    // Detaching must not touch the amounts, or the totals of the invoices would change.
    EXPECT_EQ(value(amounts).toCurrency().units, total);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tmp_CourseCosts")), 0);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(Deletion, NoToEitherQuestionUndoesEverything) {
    addBalletAutumnCost();
    const QStringList before = dump();
    // The first run says No at once. The second agrees to emptying the register and says No to the
    // invoices, so the agreed part must come back too. One dump serves both runs because neither
    // may leave a change.
    for (const auto& answers : {std::vector<int>{7}, std::vector<int>{6, 7}}) {
        for (int a : answers) {
            boxes.queueAnswer(a);
        }
        EXPECT_FALSE(Check_Course_Deletion(school.ballet));
        EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(Deletion, CourseWithNothingOnItNeedsNoQuestion) {
    // No answer is queued: the drama course has no pupils and no invoice lines, so both questions
    // are skipped.
    EXPECT_TRUE(Check_Course_Deletion(school.drama));
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
}

TEST_F(Deletion, ActivityCheckEmptiesRegisterAndResults) {
    // Counted before the call, since the check removes these rows and the messages quote both
    // numbers.
    const qint64 entries = rows(QStringLiteral("Exam_Results"),
                                QStringLiteral("Results_Exam_id = %1").arg(school.balletGrade1));
    const qint64 lines = rows(QStringLiteral("Invoice_Lines"),
                              QStringLiteral("Inv_Line_Exam_id = %1").arg(school.balletGrade1));
    // A question is asked only when there are rows behind it. Without entries or lines there would
    // be fewer boxes, and reading box 1 below would go past the end.
    ASSERT_GT(entries, 0);
    ASSERT_GT(lines, 0);
    boxes.queueAnswers({6, 6});
    EXPECT_TRUE(Check_Exam_Deletion(school.balletGrade1));
    EXPECT_EQ(boxes.boxTexts()[0],
              QStringLiteral("There are %1 pupils left in the register or results.").arg(entries) +
                  BoxLineEnd + QStringLiteral("About to delete them.") + BoxLineEnd +
                  QStringLiteral("Continue ?"));
    // Only the start is compared here; the course test checks a whole message of this kind.
    EXPECT_TRUE(boxes.boxTexts()[1].startsWith(
        QStringLiteral("There are %1 invoices that reference this activity.").arg(lines)));
    EXPECT_EQ(rows(QStringLiteral("Exam_Results"),
                   QStringLiteral("Results_Exam_id = %1").arg(school.balletGrade1)),
              0);
    EXPECT_EQ(rows(QStringLiteral("Invoice_Lines"),
                   QStringLiteral("Inv_Line_Exam_id = %1").arg(school.balletGrade1)),
              0);
}

// --- Families and teachers ---------------------------------------------------------------------

TEST_F(Deletion, FamilyWithInvoicesIsRefused) {
    const QStringList before = dump();
    boxes.queueAnswer(1);
    EXPECT_FALSE(Check_Family_Deletion(school.dyer));
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    // The wording has one plural form, so a single invoice reads "1 invoices".
    EXPECT_EQ(
        boxes.boxTexts()[0],
        QStringLiteral("There are 1 invoices that reference this Family.") + BoxLineEnd +
            QStringLiteral("Please delete these manually.") + BoxLineEnd +
            QStringLiteral("Note that deleting these Invoices will affect your full accounts - "
                           "the totals Owed and Received will change. ") +
            BoxLineEnd + QStringLiteral("Unable to Continue"));
    EXPECT_EQ(dump(), before);
}

TEST_F(Deletion, FamilyPupilsGoTogetherOrNotAtAll) {
    int eve = 0, ewan = 0;
    const int evans = addEvansFamily(eve, ewan);

    // No answer is queued, because neither the family nor its pupils are on an invoice and the
    // check has nothing to ask or refuse.
    EXPECT_TRUE(Check_Family_Deletion(evans));
    EXPECT_EQ(rows(QStringLiteral("Pupils"), QStringLiteral("Pupil_Family_Id = %1").arg(evans)), 0);
    EXPECT_EQ(rows(QStringLiteral("Register_Courses"), QStringLiteral("Pupil_id = %1").arg(eve)),
              0);

    // Again, with the second pupil on another family's invoice: the first
    // pupil's deletion is undone with the family's.
    const int family = addEvansFamily(eve, ewan, QStringLiteral("6 Quay St"));
    // The line is on an invoice of the Adams family, so the Evans family has no invoice of its
    // own. The check gets past its family test and is stopped only at the second pupil.
    database().execute(
        QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, "
                       "Inv_Line_Type, Amount) VALUES (%1, %2, 8, 5)")
            .arg(school.invAdamsSpring)
            .arg(ewan),
        160);
    const QStringList before = dump();
    boxes.queueAnswer(1);
    EXPECT_FALSE(Check_Family_Deletion(family));
    // The refusal comes from the rule for a single pupil, with the same text as when that pupil is
    // deleted alone.
    EXPECT_EQ(boxes.boxTexts().last(),
              QStringLiteral("There are 1 invoices that reference this pupil.") + BoxLineEnd +
                  QStringLiteral("Please delete them manually. ") + BoxLineEnd +
                  QStringLiteral("Abandoning Deletion"));
    // The dump includes the first pupil and her tap registration, so deleting her must have been
    // undone.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(Deletion, TeacherChecks) {
    database().execute(QStringLiteral("INSERT INTO Teachers (Teacher_Name, Teacher_SurName) VALUES "
                                      "('Cleo', 'Hart')"),
                       160);
    const int cleo = int(count(QStringLiteral("SELECT max(Teacher_id) FROM Teachers")));
    // The new teacher has no courses and no results, so the check passes without a box.
    EXPECT_TRUE(Check_Teacher_Deletion(cleo));
    // One answer for each of the two refusals that follow.
    boxes.queueAnswers({1, 1});

    // Moves one exam result to the new teacher, which is enough to refuse her.
    database().execute(
        QStringLiteral("UPDATE Exam_Results SET Results_Teacher_id = %1 WHERE Results_id "
                       "= %2")
            .arg(cleo)
            .arg(school.resBobGrade1),
        160);
    EXPECT_FALSE(Check_Teacher_Deletion(cleo));

    const qint64 courses =
        rows(QStringLiteral("Courses"), QStringLiteral("Course_Teacher_id = %1").arg(school.ann));
    // The fixture teacher must have a course, or the refusal expected next would have no cause.
    ASSERT_GT(courses, 0);
    EXPECT_FALSE(Check_Teacher_Deletion(school.ann));
    // The boxes add up over the whole test, so this compares both refusals in the order of the
    // calls and shows that the passing check added none.
    EXPECT_EQ(
        boxes.boxTexts(),
        (QStringList{QStringLiteral("This teacher is in the results for 1 exams so cannot be "
                                    "deleted."),
                     QStringLiteral("This teacher is teaching %1 courses so cannot be deleted.")
                         .arg(courses)}));
}

// --- Checks held in the caller's transaction -----------------------------------------------------

TEST_F(Deletion, FailedFinalDeleteUndoesTheChecksWork) {
    // A work row still names the course, so deleting the course row fails
    // after the check has emptied its register and detached its lines.
    database().execute(
        QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) VALUES (%1)").arg(school.ballet),
        160);
    const QStringList before = dump();
    // Yes to both questions of the check, then one answer for the error box of the failed delete.
    boxes.queueAnswers({6, 6, 1});
    const int id = school.ballet;
    // Runs the check first and the final delete only when the check agrees, both in one
    // transaction. An engine error in the second function undoes the work of the first and is
    // shown under the given heading.
    EXPECT_FALSE(DB_Delete_With_Check(
        [id] { return Check_Course_Deletion(id); },
        [this, id] {
            database().execute(QStringLiteral("DELETE * FROM Courses WHERE Course_id = %1").arg(id),
                               160);
        },
        QStringLiteral("Unexpected error deleting Course")));
    // The third box can only come from the failed delete, since the check asks two questions.
    ASSERT_EQ(boxes.boxTexts().size(), 3);
    EXPECT_TRUE(boxes.boxTexts()[2].startsWith(QStringLiteral("Unexpected error deleting Course")));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(Deletion, CheckAndFinalDeleteCommitTogether) {
    // Nothing refers to the drama course, so no box is shown and no answer is needed.
    const int id = school.drama;
    EXPECT_TRUE(DB_Delete_With_Check(
        [id] { return Check_Course_Deletion(id); },
        [this, id] {
            database().execute(QStringLiteral("DELETE * FROM Courses WHERE Course_id = %1").arg(id),
                               160);
        },
        QStringLiteral("Unexpected error deleting Course")));
    EXPECT_EQ(rows(QStringLiteral("Courses"), QStringLiteral("Course_id = %1").arg(id)), 0);
    // Level 0 with the course gone shows that the shared transaction was committed and not left
    // open.
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(Deletion, ChecksNestInACallersTransaction) {
    int eve = 0, ewan = 0;
    const int evans = addEvansFamily(eve, ewan);
    const QStringList before = dump();
    // Decides how many questions the activity check will ask: the register question is expected in
    // any case, the one about invoices only when there are lines.
    const qint64 lines = rows(QStringLiteral("Invoice_Lines"),
                              QStringLiteral("Inv_Line_Exam_id = %1").arg(school.festivalSolo));
    db::Transaction trans(*DB_Workspace);
    boxes.queueAnswer(6);
    if (lines > 0) {
        boxes.queueAnswer(6);
    }
    // Shows no box for this family, so the queued answers are left for the activity check.
    EXPECT_TRUE(Check_Family_Deletion(evans));
    EXPECT_TRUE(Check_Exam_Deletion(school.festivalSolo));
    // Both checks have ended their own nested levels and left the caller's open, so the rollback
    // below can still undo everything they did.
    EXPECT_EQ(DB_Workspace->transactionLevel(), 1);
    trans.rollback();
    EXPECT_EQ(dump(), before);
}

TEST_F(Deletion, RefusedFamilyCheckLeavesTheCallersTransactionOpen) {
    db::Transaction trans(*DB_Workspace);
    // Marks the caller's own work from before the refusal; it must survive when the check undoes
    // its part.
    database().execute(QStringLiteral("INSERT INTO Holidays (Day_Off) VALUES (#01/01/2031#)"), 160);
    boxes.queueAnswer(1);
    EXPECT_FALSE(Check_Family_Deletion(school.dyer));
    EXPECT_EQ(DB_Workspace->transactionLevel(), 1);
    // The commit works only if the refusal closed no more than its own level. Had it rolled back
    // the caller's too, the holiday would be missing below.
    trans.commit();
    EXPECT_EQ(rows(QStringLiteral("Holidays"), QStringLiteral("Day_Off = #01/01/2031#")), 1);
}

} // namespace
