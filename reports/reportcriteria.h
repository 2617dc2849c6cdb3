// The five selection lists of the report criteria: Glob_Sel_Terms,
// Glob_Sel_Courses, Glob_Sel_Exams, Glob_Sel_Activity_Dates and
// Glob_Sel_Pupils (services/Globals.h). Each is 1-based with a spare last
// slot; a list of one slot holds no choice and means all.
//
// Writing them belongs to the criteria screen (frm_Report_Params) alone,
// through this module; reading them is for everyone who works on the user's
// choice (automated invoicing, the reports screen and its selection
// builders), through the readers below, so that every reader passes over
// the spare slot and treats one slot as all in the same way. Nothing here
// touches the database or shows anything.
#pragma once

#include "services/Globals.h"

#include <QDate>
#include <QList>
#include <QString>

namespace reportcriteria {

// The groups of the criteria screen, each with its list (the activities
// group governs two lists: the activities and the activity dates).
enum class List { Terms, Courses, Exams, ActivityDates, Pupils };

// --- Writing (the criteria screen) ----------------------------------------

// Back to one slot: all.
void resetList(List list);
// All five lists back to one slot, as opening the criteria screen does.
void resetAll();
// The list becomes the keys, in the order given, and the spare slot: n keys
// give n + 1 slots. No keys leaves one slot (all).
void writeIds(List list, const QList<qint32>& keys);
void writeDates(const QList<QDate>& dates);

// --- Reading ----------------------------------------------------------------

// The list of a group; List::ActivityDates has its own reader below.
const Selection_List<qint32>& idList(List list);

// Whether the list holds a choice: more than one slot.
template <class T> bool holdsChoice(const Selection_List<T>& list) {
    return list.upper() != 1;
}
bool holdsChoice(List list);

// The chosen keys in slot order: every id above 0, every date later than the
// date 0 (30 December 1899); the spare slot is passed over. Empty when the
// list holds no choice.
QList<qint32> chosenIds(const Selection_List<qint32>& list);
QList<qint32> chosenIds(List list);
QList<QDate> chosenDates(const Selection_List<QDate>& list);
QList<QDate> chosenDates();

// The size of a list in words, by the difference d between its upper and
// lower bound: 0 "All", 1 "One", 2 or more "Some".
QString amountText(int upper);
template <class T> QString amountText(const Selection_List<T>& list) {
    return amountText(list.upper());
}
QString amountText(List list);

// The ids as one text "12, 40, 7", for an IN ( ... ) list.
QString idText(const QList<qint32>& ids);
// A date as the engine's SQL writes a literal: "#mm/dd/yyyy#".
QString sqlDate(const QDate& date);

} // namespace reportcriteria
