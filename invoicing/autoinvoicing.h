// What automated invoicing does on the database apart from its screen: it
// turns the selection lists of the report criteria into the work tables
// Tmp_Terms, Tmp_Courses, Tmp_Activities and Tmp_Pupils, and
// holds the two checks a term run makes around its scripts:
// the invoices the run would duplicate and the courses it would leave
// without a cost; and the term and activity runs themselves, every refusal
// and question included, which the automated-invoicing screen and the
// reports' "make the invoices and print them" entries both go through, so
// that neither makes invoices the other would have stopped. Every procedure
// works on DB_Database and reports its own failure through Glob_Handle_Error
// under the screen's module tag "fInvAuto"; the screen (frm_Auto_Invoice)
// shows the rest.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace autoinvoicing {

// What a fill returns: the table was filled, or the fill failed after its
// own report (the rows inserted before the failure stay).
enum FillStatus : quint8 {
    Fill_Done = 1,
    Fill_Failed = 2,
};

// Tmp_Terms: the chosen terms, or every term. TermName receives "- " and
// the term's name when exactly one term is chosen, else "".
quint8 Setup_Terms(QString& TermName);
// Tmp_Courses: the chosen courses, or every course (suppressed and
// cancelled ones too).
quint8 Setup_courses();
// Tmp_Activities from the chosen activities and activity dates: the pairs
// of activity and date found in the activity registers when dates are
// chosen, else the activities without a date. DateTitle receives "- " and
// the title of the first of the dates found, else "".
quint8 Setup_exams(QString& DateTitle);
// Tmp_Pupils: the chosen pupils, or every pupil (hidden ones too), each with
// the family.
quint8 Setup_Selected_Pupils();

// The work tables of a selection as the screen builds them when it becomes
// active: all six emptied, then the four filled from the lists (Tmp_Pupils
// from the criteria, or from the changed-pupil list when ChangedPupils).
// Status per summary row 0 to 4 (terms, courses, activities, pupils,
// activity dates; the dates share the activities' fill).
struct Selection {
    quint8 status[5] = {Fill_Done, Fill_Done, Fill_Done, Fill_Done, Fill_Done};
    QString termName;
    QString dateTitle;
};
Selection fillWorkTables(bool ChangedPupils);

// The term run's guard against invoicing a family twice: for each chosen
// term in the order chosen, the invoices of that term that belong to a
// family the run could invoice (a family of Tmp_Pupils with a pupil of
// Tmp_Pupils registered on a course of Tmp_Courses that is neither
// suppressed nor cancelled). Term and Count receive the first term whose
// count is above 0 (Count 0 when there is none). False after reporting a
// count that failed.
bool termInvoicesInTheWay(qint32& Term, qint32& Count);

// Whether a term run over the filled work tables may go ahead. A chosen term
// with invoices in the way (above) is refused with a notice naming their
// number; a failed count has been reported. Every place that raises a
// term's invoices asks this first, so no family is invoiced twice.
bool termRunMayGoAhead();

// Whether an activity-date run may go ahead: with invoices for the chosen
// dates already, the user is asked whether to continue (they may be for
// other activities of those dates); only Yes goes on.
bool activityRunMayGoAhead();

// The cost check's list: the titles, in title order, of the chosen courses
// (Tmp_Courses) that are neither suppressed nor cancelled, have a chosen
// pupil (Tmp_Pupils) on their register, and have no cost, or a cost of 0,
// in Tmp_CourseCosts for one of the chosen terms (Tmp_Terms). False after
// reporting a failure.
bool uncostedCourses(QStringList& Titles);

// The cost check's question: with courses left without a cost, whether the
// run goes on without them (false: the user cancelled it, the question was
// closed without a choice, whose answer "cancel the invoice run" is the one
// that makes nothing, or the list could not be made and was reported).
bool courseCostsAccepted();

// Whether a term (an activity date) is chosen; when not, the user is told
// to choose one on the criteria screen.
bool termChosen();
bool activityDateChosen();

// How a run over the filled work tables ended.
enum class RunEnd : quint8 {
    Refused,   // refused, or answered No, before anything ran; the user was told
    Abandoned, // stopped by the duplicate check or by the cost question
    Failed,    // a script was abandoned and rolled back; outcome says why
    Done,      // the last script ran and was committed
};

struct RunResult {
    RunEnd end = RunEnd::Refused;
    QString script;  // the script run last (or refused)
    QString outcome; // the script runner's result text
};

// What the screen a run starts from gives it.
struct RunScreen {
    // The second line of the refusal of a script file that cannot be opened:
    // where on that screen another one is chosen.
    QString chooseAnother;
    // Told each script's path before it is looked at.
    std::function<void(const QString&)> scriptChosen;
};

// The term run: a term chosen, no family invoiced twice, the course-cost
// script, the question about courses without a cost, the term script. Once
// the program is asked to end (platform/ui/ending.h), neither run starts a
// script after its question.
RunResult termRun(const RunScreen& Screen);
// The activity run: a date chosen, the question about invoices on those
// dates, the activity script.
RunResult activityRun(const RunScreen& Screen);

} // namespace autoinvoicing
