/*
 * Prepares tests of automatic invoicing and turns database contents into text they can compare.
 * Set-up registers the two screens, starts from fresh settings and points the scripts at the
 * default ones. The helpers that read tables go through one query reader, so a Null looks the same
 * in all their results. Some give readable joined rows for a condition, others whole tables for
 * comparing the data before and after a step.
 */
#include "invoicing/tests/auto_invoicing_test_support.h"

#include "reports/frm_Report_Params.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QFile>

namespace invoicing_test {

namespace {

// A Null gets its own mark so that it can be told from an empty text.
QString render(const db::Value& v) {
    return v.isNull() ? QStringLiteral("~") : v.toString();
}

} // namespace

QString defaultScript(const char* name) {
    // The directory macro must expand to a string literal, because it is joined to the slash at
    // compile time.
    return QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/") + QString::fromLatin1(name);
}

void AutoInvoiceTest::SetUp() {
    PeopleTest::SetUp();
    // The program registers the screens from their own source files; a test
    // program links only what it names.
    frame::registerScreen(QStringLiteral("frm_Auto_Invoice"),
                          [] { return new frm_Auto_Invoice(); });
    frame::registerScreen(QStringLiteral("frm_Report_Params"),
                          [] { return new frm_Report_Params(); });
    // Starting from a new settings object keeps values set by an earlier test from reaching this
    // one.
    Glob_Settings = Startup_Settings();
    Glob_Settings.User_Dir = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS);
    Glob_Settings.CrCosts_File = defaultScript("CrsCosts.sql");
    Glob_Settings.CrTermInv_File = defaultScript("InTerms.sql");
    Glob_Settings.CrActInv_File = defaultScript("InActDts.sql");
    Glob_Settings.Course_Order_Qry = QStringLiteral("Qry_Order_Courses_Title");
    Glob_Init_Globals();
}

void AutoInvoiceTest::TearDown() {
    PeopleTest::TearDown();
    Glob_Init_Globals();
    Glob_Settings = Startup_Settings();
}

frm_Auto_Invoice* AutoInvoiceTest::openScreen() {
    auto* s = ui::screen<frm_Auto_Invoice>();
    // Opened from the main menu, which remembers it as the screen the
    // criteria screen and the error log come back to.
    services::setSavedForm(s);
    open(s);
    return s;
}

Rows AutoInvoiceTest::rows(const QString& sql) {
    Rows out;
    std::unique_ptr<db::Recordset> rs =
        DB_Database->openRecordset(sql, db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs->fieldCount(); ++i)
            cells << render(rs->field(i));
        out.push_back(cells);
    }
    rs->close();
    return out;
}

// Gives one row per invoice: grouping by Invoice_id keeps two invoices apart even when all their
// shown columns agree. The period is the term's name, or the activity date when there is no term.
// An invoice with lines of 10 and 5 shows 2 and 15; one without lines still appears, with 0 and a
// Null total. The condition is pasted in as SQL and uses the aliases I, F, T and L; one on L also
// narrows the count and the total.
Rows AutoInvoiceTest::invoices(const QString& where) {
    return rows(
        QStringLiteral("SELECT F.Family_Name, IIF(I.Invoice_Term_Id IS NULL, "
                       "Format(I.Invoice_Activity_Date, 'yyyy-mm-dd'), T.Term_Name) AS Period, "
                       "I.Invoice_Reason, I.Invoice_Generated, Count(L.Invoice_Line_id) AS Lines, "
                       "Sum(L.Amount) AS Total FROM ((Invoices I INNER JOIN Families F ON "
                       "I.Invoice_Family_Id = F.Family_id) LEFT JOIN Term_Dates T ON "
                       "I.Invoice_Term_Id = T.Term_id) LEFT JOIN Invoice_Lines L ON "
                       "L.Inv_Line_Inv_id = I.Invoice_id WHERE %1 GROUP BY I.Invoice_id, "
                       "F.Family_Name, I.Invoice_Term_Id, I.Invoice_Activity_Date, T.Term_Name, "
                       "I.Invoice_Reason, I.Invoice_Generated ORDER BY F.Family_Name, "
                       "I.Invoice_Term_Id, I.Invoice_Activity_Date, I.Invoice_id")
            .arg(where));
}

// The outer joins keep a line that has no pupil, course or exam, with a Null in that cell. Rows
// are ordered by family and description, not by invoice, so a test that needs one invoice's lines
// must say so in the condition.
Rows AutoInvoiceTest::lines(const QString& where) {
    return rows(
        QStringLiteral("SELECT F.Family_Name, P.Pupil_FirstName, C.Course_Title, E.Exam_Title, "
                       "L.Inv_Line_Type, L.Description, L.Amount FROM ((((Invoice_Lines L INNER "
                       "JOIN Invoices I ON L.Inv_Line_Inv_id = I.Invoice_id) INNER JOIN Families F "
                       "ON I.Invoice_Family_Id = F.Family_id) LEFT JOIN Pupils P ON "
                       "L.Inv_Line_Pupil_id = P.Pupil_id) LEFT JOIN Courses C ON "
                       "L.Inv_Line_Course_id = C.Course_id) LEFT JOIN Exams E ON "
                       "L.Inv_Line_Exam_id = E.Exam_id WHERE %1 ORDER BY F.Family_Name, "
                       "L.Description")
            .arg(where));
}

QStringList AutoInvoiceTest::dump() {
    QStringList out;
    for (const db::TableInfo& table : DB_Database->tableDefs()) {
        if (table.name.startsWith(QStringLiteral("Tmp_"), Qt::CaseInsensitive))
            continue;
        QStringList tableRows;
        for (const QStringList& row : rows(QStringLiteral("SELECT * FROM [%1]").arg(table.name)))
            tableRows << table.name + QStringLiteral(" | ") + row.join(QStringLiteral(" | "));
        // The query has no ORDER BY, so sorting makes two dumps of equal data equal.
        tableRows.sort();
        out << tableRows;
    }
    return out;
}

// Ids are part of the rows, so an invoice deleted and made again under a new id shows as a
// difference.
QStringList AutoInvoiceTest::dumpInvoicing() {
    QStringList out;
    for (const char* table : {"Invoices", "Invoice_Lines", "Receipts"}) {
        QStringList tableRows;
        for (const QStringList& row :
             rows(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))))
            tableRows << QLatin1String(table) + QStringLiteral(" | ") +
                             row.join(QStringLiteral(" | "));
        tableRows.sort();
        out << tableRows;
    }
    return out;
}

void AutoInvoiceTest::removeTermInvoices() {
    const QString ofTerms =
        QStringLiteral("(SELECT Invoice_id FROM Invoices WHERE Invoice_Term_Id IS NOT NULL)");
    // Receipts and lines go before the invoices, because the subquery finds them through the
    // invoices; the other way round it would match nothing and leave them behind.
    execute(QStringLiteral("DELETE FROM Receipts WHERE Receipt_Invoice_id IN ") + ofTerms);
    execute(QStringLiteral("DELETE FROM Invoice_Lines WHERE Inv_Line_Inv_id IN ") + ofTerms);
    execute(QStringLiteral("DELETE FROM Invoices WHERE Invoice_Term_Id IS NOT NULL"));
}

QString AutoInvoiceTest::writeScript(const QString& name, const QStringList& lines) {
    const QString file = tempPath(name);
    QFile out(file);
    // Opened without text mode, so the line ends written below reach the file unchanged; an
    // existing file of that name is replaced.
    if (!out.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << file.toStdString();
    for (const QString& line : lines)
        out.write((line + QStringLiteral("\r\n")).toUtf8());
    return file;
}

} // namespace invoicing_test
