// Copying the standing data of a database into a new file for a new term,
// and merging the rows of one database file into another.
#pragma once

#include <QString>

#include <cstdint>

// Copies from the database Source into the new, empty database Target:
// families, pupils, courses and registers always; with CopyAll also every
// activity, term, holiday, invoice and receipt, else the exams only. A failed
// copy deletes Target. No database is open afterwards.
bool DB_Copy_DB_For_NewTerm(const QString& Source, const QString& Target, bool CopyAll);

// Copy groups: from the open database (Source) into Target.
bool DB_Copy_DB_Pupils_and_Courses(const QString& Source, const QString& Target);
bool DB_Copy_DB_Exams_Some(const QString& Source, const QString& Target, std::uint8_t ExamType);
bool DB_Copy_DB_Exams_All(const QString& Source, const QString& Target);
bool DB_Copy_DB_Invoices_All(const QString& Source, const QString& Target);

// Adds to Target every row of Source whose key Target lacks. A merge that
// fails leaves Target as it was before. No database is open afterwards.
bool DB_Merge_Databases(const QString& Source, const QString& Target);
// The merge itself, into the open database (Target) from Source.
bool DB_Merge_ALL(const QString& Source, const QString& Target);

namespace datastore {

// What the last copy or merge left out because of clashing keys: one line
// per table ("<table>: <n> rows left out"), empty when nothing was.
QString lastCopyMergeOmissions();

} // namespace datastore
