/*
 * Fills the activity, result, invoice and receipt tables with INSERT statements that derive their
 * rows from the pupils, families, courses and terms already stored. Each step reads what the
 * earlier ones wrote: results need the activity dates, activity invoices need the results, lines
 * need the invoices, and receipts sum the lines. The choices rest on MOD of the row numbers, so
 * the same school gives the same rows again. All inserts share one transaction, and the tables are
 * counted after its commit.
 */
#include "datastore/bench/School_Activity.h"

#include "platform/db/transaction.h"

#include <QString>

namespace datastore::sample {

namespace {

constexpr int FailOnError = 128;

// The table name is pasted into the SQL as it stands, so pass only fixed names.
long long countOf(db::Database& database, const char* table) {
    auto rs = database.openRecordset(QStringLiteral("SELECT count(*) AS n FROM ") +
                                         QString::fromLatin1(table),
                                     db::RecordsetType::Snapshot);
    return rs->field(0).toDouble();
}

} // namespace

SchoolActivity addSchoolActivity(db::Database& database) {
    // Used twice: the loop adds 0 to 11 weeks to 11 January 2025, and Pupil_id MOD 12 picks one of
    // the same offsets, so each result falls on a titled date. Pupil 25 (25 MOD 5 = 0) is chosen,
    // gets offset 1, 18 January, and mark 50 + 25 = 75.
    const int dates = 12;
    db::Transaction trans(database.workspace());
    // A dozen Saturdays of the spring term, each with its title.
    for (int i = 0; i < dates; ++i)
        database.execute(
            QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) "
                           "VALUES (DateAdd('ww', %1, #1/11/2025#), 'Activity day %2')")
                .arg(i)
                .arg(i + 1),
            FailOnError);
    // Two pupils in five take an activity on one of the dates, with a mark.
    database.execute(
        QStringLiteral(
            "INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, Results_Teacher_id, "
            "Results_Date, Results_Time_txt, Results_Order, Results_Mark, Results_Grade) "
            "SELECT P.Pupil_id, E.Exam_id, E.Exam_Teacher, DateAdd('ww', P.Pupil_id MOD %1, "
            "#1/11/2025#), '10:00', P.Pupil_id MOD 40, 50 + P.Pupil_id MOD 50, 'Merit' "
            "FROM Pupils P, Exams E WHERE P.Pupil_id MOD 5 < 2 AND E.Exam_id = 1 + "
            "(P.Pupil_id MOD (SELECT count(*) FROM Exams))")
            .arg(dates),
        FailOnError);
    // Every family has the invoices of the first two terms, a line for each
    // course of each of its pupils...
    database.execute(
        QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Term_Id, Invoice_Date, "
                       "Invoice_Reason, Invoice_Generated) SELECT F.Family_id, T.Term_Id, "
                       "T.Term_Start, 'Term fees', 1 FROM Families F, Term_Dates T "
                       "WHERE T.Term_Id <= 2"),
        FailOnError);
    // Has to run before the activity invoices exist: the join goes by family alone and would give
    // those course lines too. A family with two pupils on three courses each gets six lines on
    // each of its two term invoices.
    database.execute(
        QStringLiteral(
            "INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Course_id, "
            "Inv_Line_Type, Description, Amount) SELECT I.Invoice_id, R.Pupil_id, R.Course_id, 1, "
            "C.Course_Title, 30 + R.Course_id MOD 7 * 2.5 FROM ((Invoices I INNER JOIN Pupils P "
            "ON P.Pupil_Family_id = I.Invoice_Family_Id) INNER JOIN Register_Courses R ON "
            "R.Pupil_id = P.Pupil_id) INNER JOIN Courses C ON C.Course_id = R.Course_id"),
        FailOnError);
    // ... and those with a pupil at an activity one for each date, a line a
    // pupil's result.
    database.execute(
        QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, "
                       "Invoice_Activity_Date, Invoice_Reason, Invoice_Generated) SELECT DISTINCT "
                       "P.Pupil_Family_id, R.Results_Date, R.Results_Date, 'Activity fees', 2 "
                       "FROM Exam_Results R INNER JOIN Pupils P ON P.Pupil_id = "
                       "R.Results_Pupil_id"),
        FailOnError);
    // The match on Invoice_Activity_Date keeps term invoices out, as theirs was never set.
    // Siblings with results on the same date share one invoice, made once by the DISTINCT above,
    // and get a line of 25 each.
    database.execute(
        QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, "
                       "Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) SELECT I.Invoice_id, "
                       "R.Results_Pupil_id, R.Results_Exam_id, 2, E.Exam_Title, 25 FROM "
                       "((Invoices I INNER JOIN Pupils P ON P.Pupil_Family_id = "
                       "I.Invoice_Family_Id) INNER JOIN Exam_Results R ON R.Results_Pupil_id = "
                       "P.Pupil_id AND R.Results_Date = I.Invoice_Activity_Date) INNER JOIN "
                       "Exams E ON E.Exam_id = R.Results_Exam_id"),
        FailOnError);
    // Three invoices in four are paid in full, one in eight in part.
    database.execute(
        QStringLiteral("INSERT INTO Receipts (Receipt_Invoice_id, Receipt_Date, Receipt_Amount, "
                       "Receipt_Method) SELECT L.Inv_Line_Inv_id, #2/3/2025#, sum(L.Amount), "
                       "'Cheque' FROM Invoice_Lines L WHERE L.Inv_Line_Inv_id MOD 4 <> 0 GROUP "
                       "BY L.Inv_Line_Inv_id"),
        FailOnError);
    // Takes half of the invoices the full payments left out: number 16 gets 20 in cash, number 12
    // gets nothing. As the smallest line is 25, 20 never settles an invoice that has lines.
    database.execute(
        QStringLiteral("INSERT INTO Receipts (Receipt_Invoice_id, Receipt_Date, Receipt_Amount, "
                       "Receipt_Method) SELECT Invoice_id, #2/10/2025#, 20, 'Cash' FROM Invoices "
                       "WHERE Invoice_id MOD 8 = 0"),
        FailOnError);
    trans.commit();
    SchoolActivity out;
    out.activityDates = dates;
    // These count whole tables, so they equal the rows added only if the tables were empty at the
    // start.
    out.results = countOf(database, "Exam_Results");
    out.invoices = countOf(database, "Invoices");
    out.invoiceLines = countOf(database, "Invoice_Lines");
    out.receipts = countOf(database, "Receipts");
    return out;
}

} // namespace datastore::sample
