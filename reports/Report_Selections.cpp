/*
 * Turns the lists of ids and dates chosen for a report into filter text in the report engine's
 * formula language, with a readable description of the choice beside it. The builders for terms,
 * courses, exams and pupils hand their fields and look-up to buildIds, while the two family
 * builders go through buildFamilies, which first finds the pupils' families in the database. Dates
 * and invoices build their own text. The choices are read from shared Glob_ lists and left
 * unchanged, but Setup_Invoices empties Tmp_Invoices as it reads it, so each filling of that table
 * counts for one call.
 */
#include "reports/Report_Selections.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/db/engine.h"
#include "platform/db/value.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/textdirection.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/Report_Lists.h"
#include "services/Global_Error_Handling.h"
#include "services/Globals.h"

#include <functional>

namespace {

const QString Module = QStringLiteral("fReport");
const QString Or = QStringLiteral(" OR ");
const QString Comma = QStringLiteral(", ");

// Throws when no database is open rather than hand out a null reference. The builders call it
// inside their try blocks, where errors are reported.
db::Database& database() {
    if (!DB_Database)
        throw db::EngineError(91, QStringLiteral("Object variable or With block variable not set"));
    return *DB_Database;
}

// The brackets hold the OR terms together once Join_Selection puts AND beside them: A AND B OR C
// would also let through rows that meet C alone. A blank text stays blank, so that it still counts
// as nothing to join.
void enclose(QString& selection) {
    if (!selection.trimmed().isEmpty())
        selection = QStringLiteral("(") + selection + QStringLiteral(")");
}

void addItem(QString& selection, const QString& item) {
    if (!selection.isEmpty())
        selection += Or;
    selection += item;
}

// Selection and Description keep whatever was built before the error, so a caller must go by
// Result and not by whether there is text.
void failed(const std::exception& e, const char* message, const char* proc, quint8& Result) {
    reportException(e, Err_Runtime, QString::fromLatin1(message), 16, Module,
                    QString::fromLatin1(proc));
    Result = Selection_Failed;
}

// Each row of a read-only look-up, in the order the database returns them.
void eachRow(const QString& sql, db::RecordsetType type,
             const std::function<void(const db::Recordset&)>& row) {
    // The pointer owns the recordset, so it is released even when row throws and close is not
    // reached.
    std::unique_ptr<db::Recordset> rs = database().openRecordset(sql, type);
    while (!rs->eof()) {
        row(*rs);
        rs->moveNext();
    }
    rs->close();
}

// The aliases are the names pupilName reads. A pupil with no matching family row gives no name
// here, though the pupil's id stays in the selection.
QString pupilNamesQuery(const QString& ids) {
    return QStringLiteral("SELECT Pupils.Pupil_FirstName AS FirstName, "
                          " Families.Family_Name AS FamilyName "
                          " FROM Pupils, Families "
                          " WHERE Pupils.Pupil_Family_id = Families.Family_id "
                          " AND Pupils.Pupil_id IN ( ") +
           ids + QStringLiteral(");");
}

struct IdBuilder {
    const Selection_List<qint32>& list;
    // This field and the invoice one must end in "= ", because buildIds puts the id's digits
    // straight after them.
    const char* plainField;
    const char* invoiceField;
    // The invoice field is a line's: the choice names invoices by their lines.
    bool invoiceLine;
    // The look-up of the chosen rows' names, given the id list.
    std::function<QString(const QString&)> lookup;
    std::function<QString(const db::Recordset&)> describe;
    const char* message;
    const char* proc;
};

// A choice of invoice lines as the group selection that keeps every invoice
// holding such a line with all of its lines: as a record selection it would
// keep those lines alone, and the invoice would print a part of itself
// under a smaller total and a wrong balance.
QString wholeInvoices(const QString& lines) {
    // For an invoice of three lines, one of them for a chosen course, the sum is 0 + 1 + 0 = 1 and
    // the whole invoice stays; with no such line it is 0 and the invoice is dropped. The lines
    // text must arrive enclosed, as it forms the whole condition of the if.
    return QStringLiteral("Sum(if ") + lines + QStringLiteral(" then 1 else 0) > 0");
}

// One pass over the list makes two texts. Terms 3, 0 and 7 give ({Term_Dates.Term_id} = 3 OR
// {Term_Dates.Term_id} = 7) for the report and "3, 7" for the name look-up.
void buildIds(const IdBuilder& b, bool InvoiceFields, QString& Selection, QString& Description,
              quint8& Result) {
    Selection.clear();
    Description.clear();
    try {
        const QString field = QString::fromLatin1(InvoiceFields ? b.invoiceField : b.plainField);
        // An upper bound of 1 means all, whatever the entry holds, so a real choice needs a bound
        // of at least 2.
        if (b.list.upper() == 1) {
            Result = Selection_All;
            return;
        }
        QString ids;
        for (int i = 1; i <= b.list.upper(); ++i) {
            const qint32 id = b.list(i);
            // Entries of zero or below name no record and go into neither text.
            if (id <= 0)
                continue;
            addItem(Selection, field + QString::number(id));
            if (!ids.isEmpty())
                ids += Comma;
            ids += QString::number(id);
        }
        if (!Selection.trimmed().isEmpty()) {
            enclose(Selection);
            // A term is a field of the invoice itself, the same for all its lines, so its record
            // selection already keeps invoices whole and needs no sum.
            if (InvoiceFields && b.invoiceLine)
                Selection = wholeInvoices(Selection);
            // Runs only when an id was added, so the IN list is never empty. Names come in the
            // database's order, not the list's, and an id listed twice gives two terms but one
            // name.
            eachRow(b.lookup(ids), db::RecordsetType::Snapshot,
                    [&](const db::Recordset& rs) { Description += b.describe(rs) + Comma; });
        }
        // Also reached when every entry was skipped; the empty selection then leaves the target of
        // Join_Selection as it was.
        Result = Selection_Built;
    } catch (const std::exception& e) {
        failed(e, b.message, b.proc, Result);
    }
}

QString column(const db::Recordset& rs, const char* name) {
    return rs.field(QString::fromLatin1(name)).toString();
}

QString simpleLookup(const char* select, const char* where, const QString& ids) {
    return QString::fromLatin1(select) + QString::fromLatin1(where) + ids + QStringLiteral(");");
}

// The list holds pupil ids, not family ids, so the selection can only be built from the query's
// rows. The family is a field of the invoice itself, which is why the invoice form needs no
// wholeInvoices.
void buildFamilies(const Selection_List<qint32>& list, bool InvoiceFields, QString& Selection,
                   QString& Description, quint8& Result, const char* proc) {
    Selection.clear();
    Description.clear();
    try {
        const QString field = InvoiceFields ? QStringLiteral("{invoices.invoice_family_id} = ")
                                            : QStringLiteral("{families.family_id} = ");
        if (list.upper() == 1) {
            Result = Selection_All;
            return;
        }
        QString ids;
        for (int i = 1; i <= list.upper(); ++i) {
            if (list(i) <= 0)
                continue;
            if (!ids.isEmpty())
                ids += Comma;
            ids += QString::number(list(i));
        }
        if (!ids.isEmpty()) {
            // DISTINCT gives each family one term however many of its pupils are listed: pupils 11
            // and 12, both of family 4, give ({families.family_id} = 4) and the name once.
            eachRow(QStringLiteral("SELECT DISTINCT Pupil_Family_id, Family_Name "
                                   "FROM PUPILS, FAMILIES "
                                   "WHERE Pupils.Pupil_Family_id = Families.Family_id "
                                   "AND Pupils.Pupil_id IN ( ") +
                        ids + QStringLiteral(");"),
                    db::RecordsetType::ForwardOnly, [&](const db::Recordset& rs) {
                        addItem(Selection, field + column(rs, "Pupil_Family_id"));
                        Description += column(rs, "Family_Name") + Comma;
                    });
        }
        enclose(Selection);
        Result = Selection_Built;
    } catch (const std::exception& e) {
        failed(e, "Unexpected error selecting a pupil's family", proc, Result);
    }
}

QString pupilName(const db::Recordset& rs) {
    return column(rs, "FirstName") + QStringLiteral(" ") + column(rs, "FamilyName");
}

} // namespace

// Must agree with the invoiceLine flags handed to buildIds: where this answers true, the text
// built is a Sum condition, which belongs in the group selection. Change one only together with
// the other.
bool Chooses_Whole_Invoices(int Criterion, bool Family, bool InvoiceFields) {
    switch (Criterion) {
    case Crit_Course:
    case Crit_Activity:
        return InvoiceFields;
    case Crit_Pupil:
    case Crit_Changed_Pupils:
        return InvoiceFields && !Family;
    default:
        return false;
    }
}

// Adds no brackets to either side, so a text with OR in it must come enclosed, as the builders
// give it.
void Join_Selection(QString& Target, const QString& Selection) {
    if (Selection.trimmed().isEmpty())
        return;
    if (Target.trimmed().isEmpty())
        Target = Selection;
    else
        Target += QStringLiteral(" AND ") + Selection;
}

void Setup_Terms(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result) {
    buildIds({Glob_Sel_Terms, "{Term_Dates.Term_id} = ", "{invoices.invoice_term_id} = ", false,
              [](const QString& ids) {
                  return simpleLookup("SELECT term_name FROM Term_Dates ", " WHERE Term_id IN ( ",
                                      ids);
              },
              [](const db::Recordset& rs) { return column(rs, "Term_Name"); },
              "Unexpected error selecting a term", "Setup_Terms"},
             InvoiceFields, Selection, Description, Result);
}

void Setup_courses(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result) {
    buildIds({Glob_Sel_Courses,
              "{Courses.Course_id} = ", "{Invoice_Lines.Inv_Line_Course_id} = ", true,
              [](const QString& ids) {
                  return simpleLookup("SELECT course_title FROM Courses ", " WHERE Course_id IN ( ",
                                      ids);
              },
              [](const db::Recordset& rs) { return column(rs, "Course_Title"); },
              "Unexpected error selecting a course", "Setup_courses"},
             InvoiceFields, Selection, Description, Result);
}

void Setup_exams(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result) {
    buildIds({Glob_Sel_Exams, "{exams.exam_id} = ", "{Invoice_Lines.Inv_Line_Exam_id} = ", true,
              [](const QString& ids) {
                  return simpleLookup("SELECT exam_title FROM Exams ", " WHERE Exam_id IN ( ", ids);
              },
              [](const db::Recordset& rs) { return column(rs, "Exam_Title"); },
              "Unexpected error selecting a exam", "Setup_exams"},
             InvoiceFields, Selection, Description, Result);
}

void Setup_pupils(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result) {
    buildIds({Glob_Sel_Pupils, "{pupils.pupil_id} = ", "{Invoice_Lines.Inv_Line_Pupil_id} = ", true,
              pupilNamesQuery, pupilName, "Unexpected error selecting a pupil", "Setup_pupils"},
             InvoiceFields, Selection, Description, Result);
}

// Differs from Setup_pupils only in the list it reads and the names used in an error report.
void Setup_Changed_Pupils(bool InvoiceFields, QString& Selection, QString& Description,
                          quint8& Result) {
    buildIds({Glob_Changed_Pupils,
              "{pupils.pupil_id} = ", "{Invoice_Lines.Inv_Line_Pupil_id} = ", true, pupilNamesQuery,
              pupilName, "Unexpected error selecting a pupil's family", "Setup_Changed_Pupils"},
             InvoiceFields, Selection, Description, Result);
}

void Setup_Pupil_Families(bool InvoiceFields, QString& Selection, QString& Description,
                          quint8& Result) {
    buildFamilies(Glob_Sel_Pupils, InvoiceFields, Selection, Description, Result,
                  "Setup_Pupil_Families");
}

void Setup_Changed_Families(bool InvoiceFields, QString& Selection, QString& Description,
                            quint8& Result) {
    buildFamilies(Glob_Changed_Pupils, InvoiceFields, Selection, Description, Result,
                  "Setup_Changed_Families");
}

void Setup_Dates(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result) {
    Selection.clear();
    Description.clear();
    try {
        const QString field = InvoiceFields ? QStringLiteral("{invoices.invoice_Activity_Date} = ")
                                            : QStringLiteral("{Exam_Results.Results_Date} =");
        if (Glob_Sel_Activity_Dates.upper() == 1) {
            Result = Selection_All;
            return;
        }
        const QDate dateZero = db::dayZero();
        for (int i = 1; i <= Glob_Sel_Activity_Dates.upper(); ++i) {
            const QDate d = Glob_Sel_Activity_Dates(i);
            if (!d.isValid() || d <= dateZero)
                continue;
            // Year, month and day go in as numbers, so the filter does not depend on the display
            // format: 5 March 2024 gives {Exam_Results.Results_Date} = Date(2024,3,5).
            addItem(
                Selection,
                field +
                    QStringLiteral(" Date(%1,%2,%3)").arg(d.year()).arg(d.month()).arg(d.day()));
            // Each date in its own direction: an Arabic or Hebrew date runs
            // right to left, and would run into the dates beside it.
            Description += ui::isolatedPart(ui::formatDate(d, Glob_Formats.Fmt_Long_Date)) + Comma;
        }
        enclose(Selection);
        Result = Selection_Built;
    } catch (const std::exception& e) {
        failed(e, "Unexpected error selecting an Activity Date", "Setup_Dates", Result);
    }
}

void Setup_Invoices(QString& Selection, quint8& Result) {
    Selection.clear();
    try {
        std::unique_ptr<db::Recordset> rs = database().openRecordset(
            QStringLiteral("SELECT * FROM tmp_Invoices;"), db::RecordsetType::ForwardOnly);
        // An empty table means that no script narrowed the run, which is not a failure.
        if (rs->eof()) {
            rs->close();
            Result = Selection_All;
            return;
        }
        while (!rs->eof()) {
            addItem(Selection, QStringLiteral("{Invoices.Invoice_id} = ") +
                                   rs->field(QStringLiteral("Tmp_Invoice_id")).toString());
            rs->moveNext();
        }
        rs->close();
        enclose(Selection);
        // Comes after the ids are safely in Selection and the reader is closed. With dbFailOnError
        // a failed delete raises an error, so the result is then Selection_Failed and not
        // Selection_Built with rows left behind.
        database().execute(QStringLiteral("DELETE * FROM Tmp_Invoices;"), db::dbFailOnError);
        Result = Selection_Built;
    } catch (const std::exception& e) {
        failed(e, "Unexpected error selecting a pupil's family", "Setup_Invoices", Result);
        // This run's invoices must not narrow the next run.
        try {
            // An error here is dropped, since the first one is already reported and Result already
            // says failed.
            database().execute(QStringLiteral("DELETE * FROM Tmp_Invoices;"));
        } catch (const std::exception&) {
        }
    }
}

// An empty table gives true and leaves the request unchanged. Since a successful read empties the
// table, a second call in the same run adds nothing.
bool Add_Invoice_Selection() {
    QString selection;
    quint8 result = Selection_All;
    Setup_Invoices(selection, result);
    if (result == Selection_Built)
        Join_Selection(GCR_Request.Record_Selection, selection);
    return result != Selection_Failed;
}
