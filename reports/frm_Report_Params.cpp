/*
 * Lets the user narrow a report to chosen terms, courses, activities or pupils, and hands the
 * choice over through the lists in reportcriteria. Each group is set to All, which hides its grids
 * and resets its lists at once, or to Specific, which shows the grids for choosing rows. Finished
 * walks the selected rows of each Specific group, reads their ids or dates from the record source
 * and writes the lists. Because that walk moves the grids' current rows, moving_ keeps rowChanged
 * from treating it as the user's choice.
 */
#include "reports/frm_Report_Params.h"

#include "reports/reportcriteria.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "screenkit/recordscreen.h"
#include "screenkit/screenparts.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using reportcriteria::List;

namespace {

// Errors met while the screen is in use are reported under Tag; failures to close a source on
// unload are logged under UnloadTag.
const QString Tag = QStringLiteral("freptpar");
const QString UnloadTag = QStringLiteral("freppar");
const QString CrLf = QStringLiteral("\r\n");

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Report_Params);

frm_Report_Params::frm_Report_Params() : ui::Screen(QStringLiteral("frm_Report_Params")) {
    screenkit::openWorkScreen(this, QStringLiteral("Select Report Criteria"), 9600, 7200);

    // The sources must exist before the grids below, which take them as arguments. They are opened
    // in Setup_Controls and closed in Form_QueryUnload.
    data_Pupils = data::readOnlySource("data_Pupils", this);
    Data_Courses = data::readOnlySource("Data_Courses", this);
    data_Exams = data::readOnlySource("data_Exams", this);
    data_Term_Dates = data::readOnlySource("data_Term_Dates", this);
    data_Activity_Dates = data::readOnlySource("data_Activity_Dates", this);
    Data_Stndrd = data::readOnlySource("Data_Stndrd", this);

    // The four groups, each with its Specific and All options.
    auto group = [this](const char* name, const char* caption, int left, QRadioButton*& specific,
                        const char* specificName, const char* specificCaption, QRadioButton*& all,
                        const char* allName, const char* allCaption) {
        // Both options are children of this frame, so Qt makes them exclusive with each other and
        // independent of the other three groups. They are passed in as references to the fields,
        // which this fills.
        auto* frame = ui::addControl<QGroupBox>(this, QString::fromLatin1(name), left, 60, 2280,
                                                900, QString::fromUtf8(caption));
        specific = ui::addControl<QRadioButton>(frame, QString::fromLatin1(specificName), 120, 240,
                                                2040, 285, QString::fromUtf8(specificCaption));
        all = ui::addControl<QRadioButton>(frame, QString::fromLatin1(allName), 120, 540, 2040, 285,
                                           QString::fromUtf8(allCaption));
        return frame;
    };
    // The left edges step by 2340, a frame width of 2280 plus a gap of 60: 120, 2460, 4800 and
    // 7140.
    frame_Terms = group("frame_Terms", "Term", 120, opt_Specific_Terms, "opt_Specific_Terms",
                        "Specific Terms", opt_All_Terms, "opt_All_Terms", "All Terms");
    frame_Courses =
        group("frame_Courses", "Courses", 2460, opt_Specific_Courses, "opt_Specific_Courses",
              "Specific Courses ", opt_All_Courses, "opt_All_Courses", "All Courses ");
    frame_Exams = group("frame_Exams", "Activities", 4800, opt_Specific_Exams, "opt_Specific_Exams",
                        "Specific Activity", opt_All_Exams, "opt_All_Exams", "All Activities");
    frame_Pupils =
        group("frame_Pupils", "for whom", 7140, opt_Specific_Pupils, "opt_Specific_Pupils",
              "Specific Pupils", opt_All_Pupils, "opt_All_Pupils", "All Pupils");

    // Each grid is shown once its group asks for a specific choice.
    using screenkit::addShowingGrid;
    // Setup_Controls sets date formats by column number, here 1 and 2 for Start and End, so a
    // column added or moved must be matched there.
    dbg_Term = addShowingGrid(this, QStringLiteral("dbg_Term"), QStringLiteral("Term Dates"),
                              data_Term_Dates, 120, 1080, 4560, 2340,
                              {data::lockedColumn("Name", "Term_Name", 1920),
                               data::lockedColumn("Start", "Term_Start", 1140),
                               data::lockedColumn("End", "Term_End", 1140)});
    dbg_Course = addShowingGrid(this, QStringLiteral("dbg_Course"), QStringLiteral("Course Titles"),
                                Data_Courses, 4800, 1080, 4680, 2340,
                                {data::lockedColumn("Title", "Course_Title", 1620),
                                 data::lockedColumn("Description", "Description", 2640)});
    // Exam_id has a width of zero and is no use to the reader of the grid. readIds takes the id
    // from the source's field, as it does Course_id, Pid and Term_id, which have no column at all.
    dbg_Exam = addShowingGrid(this, QStringLiteral("dbg_Exam"), QStringLiteral("Activity List"),
                              data_Exams, 120, 3540, 3720, 2340,
                              {data::lockedColumn("Title", "Exam_Title", 1680),
                               data::lockedColumn("Dance", "Exam_Dance", 960),
                               data::lockedColumn("Level", "Exam_Level", 540),
                               data::lockedColumn("Exam_id", "Exam_id", 0, false)});
    dbg_Activity_Dates =
        addShowingGrid(this, QStringLiteral("dbg_Activity_Dates"), QStringLiteral("Activity Dates"),
                       data_Activity_Dates, 3960, 3540, 2760, 2340,
                       {data::lockedColumn("Date", "Activity_Date", 1140),
                        data::lockedColumn("Title", "Activity_Title", 1320)});
    dbg_Pupil =
        addShowingGrid(this, QStringLiteral("dbg_Pupil"), QStringLiteral("Pupil List"), data_Pupils,
                       6840, 3540, 2640, 2340, {data::lockedColumn("Name", "DisplayName", 2280)});
    for (QWidget* g : {dbg_Term, dbg_Course, dbg_Exam, dbg_Activity_Dates, dbg_Pupil})
        g->hide();

    frame::addLabel(this, "lbl_Course_Hourly_Rate", QStringLiteral("Default Course Rate"), 120,
                    6120, 1920);
    txt_Course_Hourly_Rate = ui::addControl<QLineEdit>(
        this, QStringLiteral("txt_Course_Hourly_Rate"), 2100, 6120, 960, 315);
    frame::addLabel(this, "lbl_Exam_Hourly_Rate", QStringLiteral("Default Activity Rate:"), 3300,
                    6120, 1920);
    txt_Exam_Hourly_Rate = ui::addControl<QLineEdit>(this, QStringLiteral("txt_Exam_Hourly_Rate"),
                                                     5280, 6120, 960, 315);
    // The rates are shown for information: the boxes refuse typing and are skipped by the Tab key.
    for (QLineEdit* box : {txt_Course_Hourly_Rate, txt_Exam_Hourly_Rate}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    cmd_Go = frame::addButton(this, "cmd_Go", QStringLiteral("&Finished"), 7560, 6060, 1920);

    // The options are wired to clicked, which Qt emits for a user's click but not for setChecked;
    // choose() therefore calls the handlers itself.
    connect(cmd_Go, &QPushButton::clicked, this, [this] { cmd_Go_Click(); });
    connect(opt_All_Terms, &QRadioButton::clicked, this, [this] { opt_All_Terms_Click(); });
    connect(opt_All_Courses, &QRadioButton::clicked, this, [this] { opt_All_Courses_Click(); });
    connect(opt_All_Exams, &QRadioButton::clicked, this, [this] { opt_All_Exams_Click(); });
    connect(opt_All_Pupils, &QRadioButton::clicked, this, [this] { opt_All_Pupils_Click(); });
    connect(opt_Specific_Terms, &QRadioButton::clicked, this,
            [this] { opt_Specific_Terms_Click(); });
    connect(opt_Specific_Courses, &QRadioButton::clicked, this,
            [this] { opt_Specific_Courses_Click(); });
    connect(opt_Specific_Exams, &QRadioButton::clicked, this,
            [this] { opt_Specific_Exams_Click(); });
    connect(opt_Specific_Pupils, &QRadioButton::clicked, this,
            [this] { opt_Specific_Pupils_Click(); });

    // A changed current row of the term, course and pupil grids chooses it
    // when nothing is chosen; the activity grids' rows choose nothing.
    const std::pair<data::DataGrid*, const char*> choosers[] = {
        {dbg_Term, "dbg_Term_RowColChange"},
        {dbg_Course, "dbg_Course_RowColChange"},
        {dbg_Pupil, "dbg_Pupil_RowColChange"},
    };
    for (const auto& [g, proc] : choosers) {
        const QString name = QString::fromLatin1(proc);
        // The signal's own arguments are ignored, because rowChanged reads the current row from
        // the grid. The name is captured by value, as the loop's copy is gone by the time the
        // signal arrives.
        connect(g, &data::DataGrid::RowColChange, this,
                [this, g, name](const QByteArray&, int) { rowChanged(g, name); });
        // A click on a heading of these grids chooses no rows.
        connect(g, &data::DataGrid::HeadClick, this, [g](int) { g->clearSelCols(); });
    }
    // On the two activity grids a click on any heading selects every row, the quick way to take
    // the whole list.
    connect(dbg_Exam, &data::DataGrid::HeadClick, this,
            [this](int) { chooseAll(dbg_Exam, QStringLiteral("dbg_exam_headclick")); });
    connect(dbg_Activity_Dates, &data::DataGrid::HeadClick, this, [this](int) {
        chooseAll(dbg_Activity_Dates, QStringLiteral("dbg_Activity_Dates_headclick"));
    });

    // A data error of a grid is reported, and the grid's own message shown.
    const std::pair<data::DataGrid*, const char*> reporters[] = {
        {dbg_Activity_Dates, "dbg_Activity_dates_Error = "},
        {dbg_Course, "dbg_course_Error = "},
        {dbg_Exam, "dbg_exam_Error = "},
        {dbg_Pupil, "dbg_pupil_Error = "},
        {dbg_Term, "dbg_term_Error = "},
    };
    for (const auto& [g, text] : reporters) {
        const QString proc = QString::fromLatin1(text);
        // The error number is appended to the text, so number 7 from the term grid is reported as
        // "dbg_term_Error = 7". The second argument is left untouched.
        connect(g, &data::DataGrid::Error, this, [proc](int number, int*) {
            Glob_Handle_Error(Err_Control_Event, QStringLiteral("Unexpected error "), 64, Tag,
                              proc + QString::number(number));
        });
    }
}

void frm_Report_Params::reportUnexpected(const std::exception& e, const QString& proc) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Tag, proc);
}

// --- Loading, activation and unloading ---------------------------------------------

void frm_Report_Params::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    for (QWidget* w : std::initializer_list<QWidget*>{
             frame_Terms, frame_Courses, frame_Exams, frame_Pupils, opt_Specific_Terms,
             opt_All_Terms, opt_Specific_Courses, opt_All_Courses, opt_Specific_Exams,
             opt_All_Exams, opt_Specific_Pupils, opt_All_Pupils})
        ui::setBackColour(w, Glob_Form_BackColour);
    // Runs after the colouring and catches its own standard exceptions, so a source that fails to
    // open is reported and the screen still loads.
    Setup_Controls();
}

// Opening the sources can move the grids' current rows. moving_ is set meanwhile so that
// rowChanged does not select a first row nobody picked.
void frm_Report_Params::Setup_Controls() {
    moving_ = true;
    try {
        // The rates as the locale writes numbers ("12,75" in Germany), as
        // Report Messages shows them, rather than the engine's "12.75".
        const QString number = QStringLiteral("General Number");
        // The boxes are bound before Data_Stndrd is opened below, so the bindings are in place
        // when its row arrives.
        Data_Stndrd->bind(txt_Course_Hourly_Rate, QStringLiteral("Deflt_Course_Hourly_Rate"),
                          number);
        Data_Stndrd->bind(txt_Exam_Hourly_Rate, QStringLiteral("Deflt_Exam_Hourly_Rate"), number);
        screenkit::openRecordSources({
            {data_Pupils, QStringLiteral("Qry_Select_Pupils_Not_Hidden")},
            {Data_Courses, screenkit::courseOrderQuery()},
            {data_Exams, QStringLiteral("Select * from Exams order by Exam_Dance, Exam_Level")},
            {data_Term_Dates, QStringLiteral("Qry_Select_Terms")},
            {data_Activity_Dates, QStringLiteral("Qry_Select_Activity_Dates")},
            {Data_Stndrd, QStringLiteral("Standard_Values")},
        });
        // Columns count from 0: 1 and 2 are the term's Start and End, and 0 in the other grid is
        // the activity's Date. If a source above fails to open, these formats are not applied
        // either.
        dbg_Term->setColumnFormat(1, Glob_Formats.Fmt_Date);
        dbg_Term->setColumnFormat(2, Glob_Formats.Fmt_Date);
        dbg_Activity_Dates->setColumnFormat(0, Glob_Formats.Fmt_Date);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Controls"));
    }
    // Placed after the catch so that it also runs after a failure; left true, the flag would stop
    // rowChanged from choosing rows.
    moving_ = false;
}

void frm_Report_Params::Form_Activate() {
    // Whatever was chosen on an earlier visit is discarded: all four groups
    // become All, which hides the grids and resets the five lists.
    choose(opt_All_Courses);
    choose(opt_All_Exams);
    choose(opt_All_Pupils);
    choose(opt_All_Terms);
}

void frm_Report_Params::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box leaves as Exit does, back to the screen that opened
    // this one.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
    // A cancelled unload keeps the screen up, and its grids still need their sources open.
    if (Cancel)
        return;
    for (data::RecordSource* source : {data_Term_Dates, Data_Courses, data_Exams,
                                       data_Activity_Dates, data_Pupils, Data_Stndrd}) {
        // The try sits inside the loop so that one source failing to close does not leave the
        // later ones open.
        try {
            source->close();
        } catch (const std::exception& e) {
            frame::logCloseFailure(e, UnloadTag);
        }
    }
}

// --- The groups ------------------------------------------------------------------------

void frm_Report_Params::choose(QRadioButton* option) {
    option->setChecked(true);
    if (option == opt_All_Terms)
        opt_All_Terms_Click();
    else if (option == opt_All_Courses)
        opt_All_Courses_Click();
    else if (option == opt_All_Exams)
        opt_All_Exams_Click();
    else if (option == opt_All_Pupils)
        opt_All_Pupils_Click();
}

// Resetting the list here, and not on Finished, is what allows cmd_Go_Click to pass over a group
// set to All.
void frm_Report_Params::opt_All_Terms_Click() {
    dbg_Term->hide();
    reportcriteria::resetList(List::Terms);
}

void frm_Report_Params::opt_All_Courses_Click() {
    dbg_Course->hide();
    reportcriteria::resetList(List::Courses);
}

// This group governs two grids and two lists. Both lists must be reset together, or dates from an
// earlier choice would still apply after All was picked.
void frm_Report_Params::opt_All_Exams_Click() {
    dbg_Exam->hide();
    dbg_Activity_Dates->hide();
    reportcriteria::resetList(List::Exams);
    reportcriteria::resetList(List::ActivityDates);
}

void frm_Report_Params::opt_All_Pupils_Click() {
    dbg_Pupil->hide();
    reportcriteria::resetList(List::Pupils);
}

// Shows the grid and leaves the Terms list alone; cmd_Go_Click writes that list from the selected
// rows. The other Specific handlers work the same way.
void frm_Report_Params::opt_Specific_Terms_Click() {
    dbg_Term->show();
}

void frm_Report_Params::opt_Specific_Courses_Click() {
    dbg_Course->show();
}

void frm_Report_Params::opt_Specific_Exams_Click() {
    dbg_Exam->show();
    dbg_Activity_Dates->show();
}

void frm_Report_Params::opt_Specific_Pupils_Click() {
    dbg_Pupil->show();
}

// --- Choosing rows -------------------------------------------------------------------------

void frm_Report_Params::rowChanged(data::DataGrid* grid, const QString& proc) {
    if (moving_)
        return;
    try {
        // With no source, no current row or an empty bookmark there is nothing to select, as in an
        // empty list.
        data::RecordSource* source = grid->dataSource();
        if (!source || !source->hasCurrentRow() || grid->Bookmark().isEmpty())
            return;
        // An existing selection is never changed here: with nothing selected, moving to row 3
        // selects row 3, and a later move to row 5 adds nothing.
        if (grid->SelBookmarks().isEmpty())
            grid->addSelBookmark(grid->Bookmark());
    } catch (const std::exception& e) {
        reportUnexpected(e, proc);
    }
}

// Selects the rows one by one through their bookmarks; an empty grid selects nothing. The column
// selection is cleared first so that the heading click leaves rows selected and not a column.
void frm_Report_Params::chooseAll(data::DataGrid* grid, const QString& proc) {
    try {
        grid->clearSelCols();
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->addSelBookmark(grid->rowBookmark(row));
    } catch (const std::exception& e) {
        reportUnexpected(e, proc);
    }
}

// --- Finishing and leaving --------------------------------------------------------------------

bool frm_Report_Params::readRows(data::DataGrid* grid, const std::function<void()>& take) {
    data::RecordSource* source = grid->dataSource();
    // Noted before the walk so that the user's current row can be restored afterwards.
    const QByteArray current = source->bookmark();
    // Each setBookmark below may raise RowColChange, which rowChanged must not answer while the
    // selection is being read.
    moving_ = true;
    bool ok = true;
    try {
        for (const QByteArray& row : grid->SelBookmarks()) {
            source->setBookmark(row);
            take();
        }
    } catch (const std::exception& e) {
        // The grid's name tells which list failed, for example "cmd_Go_Click - dbg_Course".
        reportUnexpected(e, QStringLiteral("cmd_Go_Click - ") + grid->objectName());
        ok = false;
    }
    try {
        // An empty bookmark means there was no current row to return to.
        if (!current.isEmpty())
            source->setBookmark(current);
    } catch (const std::exception&) {
        // The current row is the user's; a row that went stays where it is.
    }
    // Cleared only after the restore, because going back to the old row is itself a move. Both
    // catches above let a standard exception reach this line.
    moving_ = false;
    return ok;
}

// Appends one id per selected row, in the order the grid lists its selection. The list is not
// cleared first, so callers pass an empty one.
bool frm_Report_Params::readIds(data::DataGrid* grid, const QString& field, QList<qint32>& ids) {
    data::RecordSource* source = grid->dataSource();
    return readRows(grid, [&] { ids << source->field(field).toLong(); });
}

// Keeps the day and drops any time stored with it, so a value at 18:30 yields the same date as one
// at midnight.
bool frm_Report_Params::readDates(QList<QDate>& dates) {
    return readRows(dbg_Activity_Dates, [&] {
        dates << data_Activity_Dates->field(QStringLiteral("Activity_Date")).toQDateTime().date();
    });
}

// Handles courses, activities, pupils and terms in that order, and leaves the screen only when
// every Specific group has passed.
void frm_Report_Params::cmd_Go_Click() {
    // Each group set to Specific needs a chosen row; a group on All has its
    // one-slot list already. A refusal keeps the screen open as it is, with
    // the lists written before it.
    if (opt_Specific_Courses->isChecked()) {
        if (dbg_Course->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a course"), ui::MbOkOnly);
            return;
        }
        QList<qint32> ids;
        // readRows has already reported the failure, so this returns without a further message and
        // before the list is written with half its ids.
        if (!readIds(dbg_Course, QStringLiteral("Course_id"), ids))
            return;
        reportcriteria::writeIds(List::Courses, ids);
    }
    if (opt_Specific_Exams->isChecked()) {
        // One grid with a selection is enough, so the refusal comes only when neither activities
        // nor dates are chosen.
        if (dbg_Exam->SelBookmarks().isEmpty() && dbg_Activity_Dates->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select an Activity and/or Date"), ui::MbOkOnly);
            return;
        }
        QList<qint32> ids;
        QList<QDate> dates;
        // Both reads must succeed before either list is written, so the two lists change together.
        // If the ids fail, the dates are not read.
        if (!readIds(dbg_Exam, QStringLiteral("Exam_id"), ids) || !readDates(dates))
            return;
        // Both lists are written even if one is empty: two activities chosen without a date give
        // two ids and an empty list of dates.
        reportcriteria::writeIds(List::Exams, ids);
        reportcriteria::writeDates(dates);
    }
    if (opt_Specific_Pupils->isChecked()) {
        if (dbg_Pupil->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a pupil"), ui::MbOkOnly);
            return;
        }
        QList<qint32> ids;
        if (!readIds(dbg_Pupil, QStringLiteral("Pid"), ids))
            return;
        reportcriteria::writeIds(List::Pupils, ids);
    }
    if (opt_Specific_Terms->isChecked()) {
        if (dbg_Term->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a term"), ui::MbOkOnly);
            return;
        }
        QList<qint32> ids;
        if (!readIds(dbg_Term, QStringLiteral("Term_id"), ids))
            return;
        reportcriteria::writeIds(List::Terms, ids);
    }
    Glob_Change_Form(this, nullptr, false);
}

// With all four groups on All there is nothing to save, and the screen closes without asking. One
// Specific option is enough to bring up the question, even if no row is selected. The close box
// comes through here too.
void frm_Report_Params::mnu_Exit_Click() {
    if (opt_All_Terms->isChecked() && opt_All_Courses->isChecked() && opt_All_Exams->isChecked() &&
        opt_All_Pupils->isChecked()) {
        Glob_Change_Form(this, nullptr, false);
        return;
    }
    const int answer = ui::messageBox(QStringLiteral("You have not set up your selections. ") +
                                          CrLf + QStringLiteral("Do you wish to save them? "),
                                      ui::MbYesNo | ui::MbQuestion, ui::AnswerNo);
    if (answer == ui::AnswerYes) {
        // Saving goes through the same checks as Finished, so a Specific group without a selected
        // row shows its message and the screen stays open.
        cmd_Go_Click();
        return;
    }
    // Any answer but Yes leaves without reading the grids, so their selected rows are not written
    // to the lists.
    Glob_Change_Form(this, nullptr, false);
}

void frm_Report_Params::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextId);
}
