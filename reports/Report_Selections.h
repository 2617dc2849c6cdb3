// The selection texts that narrow a report to what was chosen on the
// criteria screen, and to the invoices a pre-report script left in
// Tmp_Invoices, in the report engine's formula language:
//   ({Term_Dates.Term_id} = 3 OR {Term_Dates.Term_id} = 7)
// Each criteria builder also gives a description of the choice (each name or
// date followed by ", ") for the reports screen.
#pragma once

#include <QString>

// Builder results.
enum : quint8 {
    Selection_All = 0,    // the list means all: nothing to join
    Selection_Built = 1,  // the selection (may still be empty)
    Selection_Failed = 2, // reported already
};

// InvoiceFields: select on the invoice's own fields instead of the plain
// tables'. Selection and Description are emptied first. A course, an
// activity or a pupil chosen on the invoice fields names invoice lines: it
// chooses the invoices that hold such a line, each printed whole, through
// the group selection (Chooses_Whole_Invoices).
void Setup_Terms(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result);
void Setup_courses(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result);
void Setup_exams(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result);
void Setup_pupils(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result);
void Setup_Changed_Pupils(bool InvoiceFields, QString& Selection, QString& Description,
                          quint8& Result);
void Setup_Pupil_Families(bool InvoiceFields, QString& Selection, QString& Description,
                          quint8& Result);
void Setup_Changed_Families(bool InvoiceFields, QString& Selection, QString& Description,
                            quint8& Result);
void Setup_Dates(bool InvoiceFields, QString& Selection, QString& Description, quint8& Result);

// The invoices listed in Tmp_Invoices as a selection; the table is emptied.
// After a failure the table is emptied too (as far as it can be), so that no
// later run is narrowed by this run's invoices.
void Setup_Invoices(QString& Selection, quint8& Result);
// Joins the invoice selection to GCR_Request.Record_Selection with " AND ";
// false when the invoices could not be read (the run must not go on: the
// report would print every invoice instead of the script's).
bool Add_Invoice_Selection();

// Whether the selection a criterion (Crit_Term ...) builds is a group
// selection, keeping or dropping each invoice (the invoice report's group)
// with all of its lines: a course, an activity, or a pupil not taken by
// family, on the invoice fields.
bool Chooses_Whole_Invoices(int Criterion, bool Family, bool InvoiceFields);

// Text joined to a selection with " AND "; an empty text leaves it as it is.
void Join_Selection(QString& Target, const QString& Selection);
