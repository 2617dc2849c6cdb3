/*
 * Writes, clears and reads the shared Glob_Sel_ lists of chosen ids and dates. Writers reset a
 * list before appending, so a new choice replaces the old one. Readers walk from entry 1 to
 * upper() and drop entries that cannot be real keys or dates. Dates have their own element type,
 * so functions that accept any List value branch on ActivityDates before reaching the id lists.
 */
#include "reports/reportcriteria.h"

#include "platform/db/value.h"

namespace reportcriteria {

namespace {

Selection_List<qint32>& writable(List list) {
    switch (list) {
    case List::Terms:
        return Glob_Sel_Terms;
    case List::Courses:
        return Glob_Sel_Courses;
    case List::Exams:
        return Glob_Sel_Exams;
    case List::Pupils:
        return Glob_Sel_Pupils;
    case List::ActivityDates:
        break;
    }
    // The dates are no id list; asking for them here is a programming error.
    Q_UNREACHABLE();
}

} // namespace

void resetList(List list) {
    if (list == List::ActivityDates)
        Glob_Sel_Activity_Dates.reset();
    else
        writable(list).reset();
}

void resetAll() {
    Glob_Sel_Terms.reset();
    Glob_Sel_Courses.reset();
    Glob_Sel_Exams.reset();
    Glob_Sel_Activity_Dates.reset();
    Glob_Sel_Pupils.reset();
}

// Keys are appended unfiltered and in order; zero or negative ones are dropped only by chosenIds.
// An empty input leaves the list as reset.
void writeIds(List list, const QList<qint32>& keys) {
    Selection_List<qint32>& target = writable(list);
    target.reset();
    for (qint32 key : keys)
        target.append(key);
}

void writeDates(const QList<QDate>& dates) {
    Glob_Sel_Activity_Dates.reset();
    for (const QDate& date : dates)
        Glob_Sel_Activity_Dates.append(date);
}

const Selection_List<qint32>& idList(List list) {
    return writable(list);
}

bool holdsChoice(List list) {
    if (list == List::ActivityDates)
        return holdsChoice(Glob_Sel_Activity_Dates);
    return holdsChoice(idList(list));
}

// An empty result means either no choice or a choice without positive ids.
QList<qint32> chosenIds(const Selection_List<qint32>& list) {
    QList<qint32> out;
    if (!holdsChoice(list))
        return out;
    for (int i = 1; i <= list.upper(); ++i)
        if (list(i) > 0)
            out << list(i);
    return out;
}

QList<qint32> chosenIds(List list) {
    return chosenIds(idList(list));
}

QList<QDate> chosenDates(const Selection_List<QDate>& list) {
    QList<QDate> out;
    if (!holdsChoice(list))
        return out;
    // The bound is inclusive, and day zero itself counts as no date.
    for (int i = 1; i <= list.upper(); ++i)
        if (list(i).isValid() && list(i) > db::dayZero())
            out << list(i);
    return out;
}

QList<QDate> chosenDates() {
    return chosenDates(Glob_Sel_Activity_Dates);
}

QString amountText(int upper) {
    // One below the upper bound decides the word: 1 gives "All", 2 "One", 5 "Some", and 0 or less
    // "?".
    const int d = upper - 1;
    if (d == 0)
        return QStringLiteral("All");
    if (d == 1)
        return QStringLiteral("One");
    if (d >= 2)
        return QStringLiteral("Some");
    return QStringLiteral("?");
}

QString amountText(List list) {
    if (list == List::ActivityDates)
        return amountText(Glob_Sel_Activity_Dates);
    return amountText(idList(list));
}

QString idText(const QList<qint32>& ids) {
    QStringList parts;
    for (qint32 id : ids)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

// Month comes first: 5 March 2024 gives #03/05/2024#. An invalid date gives an empty string,
// without the # marks.
QString sqlDate(const QDate& date) {
    return date.toString(QStringLiteral("#MM/dd/yyyy#"));
}

} // namespace reportcriteria
