// Bulk invoice deletion, the work tables and the changed pupils, on the
// fixture school.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/tests/rules_support.h"

#include "platform/db/transaction.h"
#include "services/Globals.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using rules_test::SchoolFixture;

// The tests fill the Tmp_ work tables that choose what a bulk deletion takes, call the deletion,
// then count what is left in the real tables.
class Bulk : public SchoolFixture {
protected:
    void exec(const QString& sql) { database().execute(sql, 160); }
    void listTerm(int term) {
        exec(QStringLiteral("INSERT INTO Tmp_Terms (Tmp_Term_id) VALUES (%1)").arg(term));
    }
    // The family is stored as given and not looked up, so the caller must pass the pupil's own
    // family for a selection to match.
    void listPupil(int pupil, int family) {
        exec(QStringLiteral("INSERT INTO Tmp_Pupils (Tmp_Pupil_id, Tmp_Family_id) VALUES (%1, %2)")
                 .arg(pupil)
                 .arg(family));
    }
    void listAllPupils() {
        exec(QStringLiteral("INSERT INTO Tmp_Pupils (Tmp_Pupil_id, Tmp_Family_id) SELECT Pupil_id, "
                            "Pupil_Family_id FROM Pupils"));
    }
    bool invoiceExists(int id) const {
        return count(
                   QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_id = %1").arg(id)) ==
               1;
    }
    qint64 linesOf(int id) const {
        return count(QStringLiteral("SELECT count(*) FROM Invoice_Lines WHERE Inv_Line_Inv_id = %1")
                         .arg(id));
    }
    qint64 receiptsOf(int id) const {
        return count(
            QStringLiteral("SELECT count(*) FROM Receipts WHERE Receipt_Invoice_id = %1").arg(id));
    }
    qint64 rowsOf(const char* table) const {
        return count(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table));
    }
};

TEST_F(Bulk, DeleteAllEmptiesInvoicesLinesReceiptsAndTheList) {
    // A list left behind (by a script, say) must not block the deletion.
    exec(QStringLiteral("INSERT INTO Tmp_Invoices (Tmp_Invoice_id) VALUES (%1)")
             .arg(school.invAdamsAutumn));
    // Starts at -1, which no deletion reports, so the check on n also proves that the function
    // wrote it.
    std::int32_t n = -1;
    EXPECT_TRUE(DB_Delete_All_Invoices(n));
    // Eight is every invoice of the fixture; later tests count down from the same number.
    EXPECT_EQ(n, 8);
    for (const char* table : {"Invoices", "Invoice_Lines", "Receipts", "Tmp_Invoices"}) {
        EXPECT_EQ(rowsOf(table), 0) << table;
    }
}

TEST_F(Bulk, SelectedByTermWithNoMatchDeletesNothing) {
    // Both lists have a row, but no spring invoice belongs to the Dyer family, so the two
    // conditions together find nothing. That counts as success with a count of 0, not as a
    // refusal.
    listTerm(school.spring);
    listPupil(school.dan, school.dyer);
    // Taken after the lists are filled, so their rows are not seen as a change.
    const QStringList before = dump();
    std::int32_t n = -1;
    EXPECT_TRUE(DB_Delete_Selected_Invoices(true, n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(dump(), before);
}

TEST_F(Bulk, SelectedInvoicesWithReceiptsAreRefused) {
    listTerm(school.autumn);
    listAllPupils();
    const QStringList before = dump();
    // A refusal must leave the caller's count alone, so n starts at a value that no deletion here
    // would give.
    std::int32_t n = 42;
    // The answer has to be queued before the call, because the refusal shows its box during it.
    boxes.queueAnswer(1);
    EXPECT_FALSE(DB_Delete_Selected_Invoices(true, n));
    EXPECT_EQ(n, 42);
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral(
                  "Cannot delete the Invoices because there are 3 receipts for them")});
    EXPECT_EQ(boxes.boxes()[0].style, 16);
    EXPECT_EQ(dump(), before);
    // The refusal must also end the transaction it opened, or the next deletion would run nested
    // inside it.
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(Bulk, SelectedByTermAndFamily) {
    // The term and the family must both match. Three invoices belong to the autumn term, but only
    // the Brown one is also on the pupil list, so n is 1.
    listTerm(school.autumn);
    listPupil(school.bella, school.brown);
    std::int32_t n = -1;
    EXPECT_TRUE(DB_Delete_Selected_Invoices(true, n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(invoiceExists(school.invBrownAutumn));
    EXPECT_EQ(linesOf(school.invBrownAutumn), 0);
    // The same family's exam invoice is not an invoice of the listed term and stays.
    EXPECT_TRUE(invoiceExists(school.invBrownExam));
    // The list of chosen invoices is emptied as well, so it cannot affect a later run.
    EXPECT_EQ(rowsOf("Tmp_Invoices"), 0);
}

TEST_F(Bulk, SelectedByTermAndChosenCourses) {
    listTerm(school.autumn);
    listPupil(school.bella, school.brown);
    // The chosen course is put both in the global list and in the work table. The Brown invoice
    // has no jazz line, so the first run deletes nothing.
    Glob_Sel_Courses.append(school.jazz);
    exec(QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) VALUES (%1)").arg(school.jazz));
    std::int32_t n = -1;
    EXPECT_TRUE(DB_Delete_Selected_Invoices(true, n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(invoiceExists(school.invBrownAutumn));

    // Only the work table gains the tap course, while the global list still holds jazz alone. The
    // invoice is now found, so the courses to match are read from the table.
    exec(QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) VALUES (%1)").arg(school.tap));
    EXPECT_TRUE(DB_Delete_Selected_Invoices(true, n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(invoiceExists(school.invBrownAutumn));
}

TEST_F(Bulk, SelectedByActivityDate) {
    // An invoice with receipts would be refused, so the exam invoice loses its receipts first.
    exec(QStringLiteral("DELETE * FROM Receipts WHERE Receipt_Invoice_id = %1")
             .arg(school.invBrownExam));
    // Date literals in the SQL put the month first: this is 16 November 2024.
    exec(QStringLiteral(
             "INSERT INTO Tmp_Activities (Tmp_Activity_id, Tmp_Date) VALUES (%1, #11/16/2024#)")
             .arg(school.tapGrade2));
    listAllPupils();
    // Chosen activities: the exam-day invoice has no Tap Grade 2 line.
    Glob_Sel_Exams.append(school.tapGrade2);
    std::int32_t n = -1;
    // False selects by the listed activity dates instead of by term.
    EXPECT_TRUE(DB_Delete_Selected_Invoices(false, n));
    EXPECT_EQ(n, 0);
    // All activities of the date.
    Glob_Sel_Exams.reset();
    EXPECT_TRUE(DB_Delete_Selected_Invoices(false, n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(invoiceExists(school.invBrownExam));
}

// Unlike a selected deletion, this one does not refuse an invoice for its receipts but removes
// them with it. Paid means that the receipts match the amount exactly, which holds for one invoice
// of the fixture.
TEST_F(Bulk, PaidInvoicesGoWithTheirReceipts) {
    std::int32_t n = -1;
    EXPECT_TRUE(DB_Delete_Paid_Invoices(n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(invoiceExists(school.invAdamsAutumn));
    EXPECT_EQ(receiptsOf(school.invAdamsAutumn), 0);
    EXPECT_EQ(linesOf(school.invAdamsAutumn), 0);
    // One penny over is not paid.
    EXPECT_TRUE(invoiceExists(school.invAdamsSpring));

    // Nothing paid left: nothing to do.
    const QStringList before = dump();
    EXPECT_TRUE(DB_Delete_Paid_Invoices(n));
    // n still held 1 from the first call, so 0 shows that it is set even when there is nothing to
    // delete.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(dump(), before);
}

// The balance is judged for the family as a whole. Neither Clark invoice is taken as paid on its
// own in the test above, yet both go here.
TEST_F(Bulk, SettledFamilyLosesEveryInvoice) {
    std::int32_t n = -1;
    EXPECT_TRUE(DB_Delete_Settled_Family_Invoices(n));
    EXPECT_EQ(n, 2);
    for (int id : {school.invClarkAutumn, school.invClarkCostume}) {
        EXPECT_FALSE(invoiceExists(id));
        EXPECT_EQ(receiptsOf(id), 0);
        EXPECT_EQ(linesOf(id), 0);
    }
    // This invoice is paid in full, but the family's spring invoice is a penny over, so the Adams
    // family is not settled and keeps both.
    EXPECT_TRUE(invoiceExists(school.invAdamsAutumn));
}

TEST_F(Bulk, ListedInvoicesAreDeletedInTheCallersTransaction) {
    // DB_Delete_Tmp_Invoices removes only the invoice rows, so lines that still name a listed
    // invoice have to go first.
    exec(QStringLiteral("DELETE * FROM Invoice_Lines WHERE Inv_Line_Inv_id IN (%1, %2)")
             .arg(school.invBrownAutumn)
             .arg(school.invClarkCostume));
    for (int id : {school.invBrownAutumn, school.invClarkCostume, school.invDyerLone}) {
        exec(QStringLiteral("INSERT INTO Tmp_Invoices (Tmp_Invoice_id) VALUES (%1)").arg(id));
    }
    db::Transaction trans(*DB_Workspace);
    std::int32_t n = -1;
    EXPECT_TRUE(DB_Delete_Tmp_Invoices(n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rowsOf("Tmp_Invoices"), 0);
    // Eight invoices less the three listed. The rollback below brings back all eight, which shows
    // that the function committed nothing itself.
    EXPECT_EQ(rowsOf("Invoices"), 5);
    trans.rollback();
    EXPECT_EQ(rowsOf("Invoices"), 8);
}

TEST_F(Bulk, FailedListedDeletionReportsTheStatementAndLeavesTheRollbackToTheCaller) {
    // This invoice still has its lines and receipts, so deleting its row fails.
    exec(QStringLiteral("INSERT INTO Tmp_Invoices (Tmp_Invoice_id) VALUES (%1)")
             .arg(school.invAdamsAutumn));
    db::Transaction trans(*DB_Workspace);
    boxes.queueAnswer(1);
    std::int32_t n = -1;
    EXPECT_FALSE(DB_Delete_Tmp_Invoices(n));
    // The level is still 1 after the failure: the function reports it and returns false, and the
    // caller must roll back.
    EXPECT_EQ(DB_Workspace->transactionLevel(), 1);
    trans.rollback();
    EXPECT_TRUE(
        boxes.boxTexts()[0].startsWith(QStringLiteral("Unexpected error deleting Invoices")));
    // The logged statement is compared as text, with its two spaces before WHERE and the listed id
    // filled in.
    EXPECT_TRUE(logText().contains(
        QStringLiteral("SQl = DELETE * FROM Invoices  WHERE Invoices.Invoice_id IN (%1);")
            .arg(school.invAdamsAutumn)));
    EXPECT_TRUE(invoiceExists(school.invAdamsAutumn));
}

// Each bulk deletion's transaction nests in a caller's: its own commit is
// final only with the caller's, and the caller's rollback brings every
// invoice, line, receipt and list row back.
TEST_F(Bulk, DeletionsNestInACallersTransaction) {
    // These lists serve the selected case alone. They are made before the dump, so each rollback
    // must bring them back too.
    listTerm(school.autumn);
    listAllPupils();
    struct Case {
        const char* name;
        std::function<bool(std::int32_t&)> run;
        int refusals; // boxes it shows
    };
    const Case cases[] = {
        {"all", [](std::int32_t& n) { return DB_Delete_All_Invoices(n); }, 0},
        {"selected by term", [](std::int32_t& n) { return DB_Delete_Selected_Invoices(true, n); },
         1},
        {"paid", [](std::int32_t& n) { return DB_Delete_Paid_Invoices(n); }, 0},
        {"settled families", [](std::int32_t& n) { return DB_Delete_Settled_Family_Invoices(n); },
         0},
    };
    const QStringList before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        for (int i = 0; i < c.refusals; ++i) {
            boxes.queueAnswer(ui::AnswerOk);
        }
        // Declared inside the loop, so each case starts with a new outer transaction at level 1.
        db::Transaction trans(*DB_Workspace);
        std::int32_t n = -1;
        const bool deleted = c.run(n);
        EXPECT_EQ(deleted, c.refusals == 0);
        EXPECT_EQ(boxes.boxTexts().size(), c.refusals);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 1) << "the caller's level stays open";
        if (deleted) {
            // Seen from inside the open transaction: the paid case has n = 1 and leaves 7, the
            // settled case has n = 2 and leaves 6.
            EXPECT_EQ(rowsOf("Invoices"), 8 - n);
        }
        trans.rollback();
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(Bulk, ClearingTheWorkTables) {
    // Each of the six work tables gets at least one row first; a table that was empty from the
    // start would prove nothing.
    listTerm(school.autumn);
    listAllPupils();
    exec(QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) VALUES (%1)").arg(school.tap));
    exec(QStringLiteral(
             "INSERT INTO Tmp_Activities (Tmp_Activity_id, Tmp_Date) VALUES (%1, #11/16/2024#)")
             .arg(school.tapGrade2));
    exec(QStringLiteral("INSERT INTO Tmp_Invoices (Tmp_Invoice_id) VALUES (%1)")
             .arg(school.invDyerLone));
    exec(
        QStringLiteral(
            "INSERT INTO Tmp_CourseCosts (Tmp_Course_id, Tmp_Term_id, Tmp_Cost) VALUES (%1, %2, 1)")
            .arg(school.tap)
            .arg(school.autumn));
    EXPECT_TRUE(DB_Clear_Tmp_Tables());
    for (const char* table : {"Tmp_Terms", "Tmp_Courses", "Tmp_Activities", "Tmp_Pupils",
                              "Tmp_Invoices", "Tmp_CourseCosts"}) {
        EXPECT_EQ(rowsOf(table), 0) << table;
    }
}

TEST_F(Bulk, ChangedPupilsFillTmpPupilsWithTheirFamilies) {
    // Fills the table with every pupil, so the count of 1 below shows that old rows are cleared
    // before the changed pupils go in.
    listAllPupils();
    Glob_Changed_Pupils.append(school.arthur);
    Glob_Changed_Pupils.append(99999); // deleted since it was listed
    EXPECT_TRUE(DB_Setup_Changed_Pupils());
    EXPECT_EQ(rowsOf("Tmp_Pupils"), 1);
    // Only the pupil's id was listed; the family has to come from the pupil's own row, which is
    // also why the id without a pupil adds no row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tmp_Pupils WHERE Tmp_Pupil_id = %1 AND "
                                   "Tmp_Family_id = %2")
                        .arg(school.arthur)
                        .arg(school.adams)),
              1);
}

} // namespace
