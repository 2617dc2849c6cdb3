// The rules that span tables: the course and activity registers, holidays,
// the deletion of pupils, terms, courses, activities, families and teachers,
// invoice counts, bulk invoice deletion, the work tables and the pupils of
// the changed-pupil list.
//
// Every procedure works on DB_Database, reports its own failures (module tag
// "gendbde") and returns false after one; the caller reports nothing more.
// Transactions go through DB_Workspace and nest: a procedure called inside a
// caller's transaction becomes final only with the caller's commit, and the
// caller's rollback undoes it.
#pragma once

#include "datastore/Shown_Row.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

// --- Registers and holidays ---------------------------------------------------

// Puts the pupil on the course's register and records the pupil as changed.
// A pupil already on it gets "Pupil <PupilName> is already on this register".
bool DB_Insert_Pupil_on_Course(std::int32_t CourseId, std::int32_t PupilId,
                               const QString& PupilName);
// Takes the pupil off the register (no error when the pupil is not on it) and
// records the pupil as changed.
bool DB_Delete_Pupil_on_Course(std::int32_t CourseId, std::int32_t PupilId);
// Enters the pupil for the activity on ExamDate; an exam (kind 1) takes a
// pupil on one date only.
bool DB_Insert_Pupil_doing_Activity(std::int32_t ExamId, std::int32_t PupilId,
                                    const QDate& ExamDate);
// Takes the pupil's entry (and its result) for the activity on ExamDate away.
bool DB_Delete_Pupil_doing_Exam(std::int32_t ExamId, std::int32_t PupilId, const QDate& ExamDate);
bool DB_Insert_Holiday(const QDate& Day);
bool DB_Delete_Holiday(const QDate& Day);
// Removes the holidays before the earliest term start (every holiday when
// there is no term).
bool DB_Tidy_Holidays();

// --- Deletion rules and invoice counts ------------------------------------------

// Deletes the pupil with its registrations, activity entries and measurements
// in one transaction, unless invoice lines name the pupil. With the pupil's
// row as a screen showed it, the row is deleted only while it still holds
// that; after another user's change nothing is deleted and the engine's 3197
// is reported.
bool DB_Delete_Pupil(std::int32_t PupilId, const datastore::ShownRow* Shown = nullptr);
// Deletes the term with its lesson counts and course-cost work rows, and the
// holidays before the earliest remaining term, unless invoices name the term.
// With the term's row as a screen showed it, the term is deleted only while
// it still holds that; after another user's change nothing is deleted and
// the engine's 3197 is reported.
bool DB_Delete_Term(std::int32_t TermId, const datastore::ShownRow* Shown = nullptr);
// The term's invoices; -1 when counting failed (reported).
std::int32_t DB_Term_Invoice_Count(std::int32_t TermId);
// Invoices dated on a date listed in Tmp_Activities, each once; -1 on failure.
std::int32_t DB_Activity_Invoice_Count();

// The checks below prepare the deletion of a row that the calling screen then
// deletes itself (through its record source). Each begins its own
// transaction, which nests in the caller's: when the caller holds a
// transaction around both the check and its own delete of the row, a failed
// delete can undo the check's work too (DB_Delete_With_Check does this).

// Empties the course's register and detaches its invoice lines, after asking.
bool Check_Course_Deletion(std::int32_t CourseId);
// Empties the activity's register and results and detaches its invoice
// lines, after asking.
bool Check_Exam_Deletion(std::int32_t ExamId);
// Deletes the family's pupils, unless the family has invoices.
bool Check_Family_Deletion(std::int32_t FamilyId);
// True when no course, activity or result names the teacher; changes nothing.
bool Check_Teacher_Deletion(std::int32_t TeacherId);

// Runs Check (a deletion check above, e.g. [&] { return Check_Course_Deletion(id); })
// and then DeleteRow (which deletes the row itself and throws on failure, as
// the engine and the record source do) in one transaction on DB_Workspace.
// True when both succeeded and were committed. False when the check refused
// or failed (it has told why) or DeleteRow threw (reported here with Msg,
// class Err_Runtime, module "gendbde"); everything the check did is then
// undone. Nests in a transaction the caller may hold.
bool DB_Delete_With_Check(const std::function<bool()>& Check,
                          const std::function<void()>& DeleteRow, const QString& Msg);

// --- Bulk invoice deletion, work tables and changed pupils --------------------

// Every receipt, invoice line and invoice. Count = invoices deleted.
bool DB_Delete_All_Invoices(std::int32_t& Count);
// The invoices of the terms (TermMode) or activity dates, families and chosen
// courses or activities held in the work tables; refused while any of them
// has a receipt (Count then unchanged).
bool DB_Delete_Selected_Invoices(bool TermMode, std::int32_t& Count);
// The fully paid invoices with their receipts and lines.
bool DB_Delete_Paid_Invoices(std::int32_t& Count);
// Every invoice, receipt and line of the families whose outstanding invoices
// balance to zero.
bool DB_Delete_Settled_Family_Invoices(std::int32_t& Count);
// Deletes the invoices listed in Tmp_Invoices and empties the list; runs in
// the caller's transaction and does not roll back itself.
bool DB_Delete_Tmp_Invoices(std::int32_t& Count);
// Empties the six work tables.
bool DB_Clear_Tmp_Tables();
// Fills Tmp_Pupils with the pupils of Glob_Changed_Pupils and their families.
bool DB_Setup_Changed_Pupils();
