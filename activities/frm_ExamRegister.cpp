/*
 * Keeps the register of pupils entered for an activity on a date: the user chooses rows in the
 * date, activity and pupil grids, and the buttons store or remove the matching entries. Form_Load
 * opens the lists, and each activation then reads the pupils, chooses the current activity and
 * date and calls Get_Register, which reads the register for the current rows of those two sources.
 * A change of row goes through rowChanged, which can reload the pupils and the register. The
 * methods that refill or step through lists set moving_, and while it is true rowChanged returns
 * at once, so the code's own moves do not start further reloads.
 */
#include "activities/frm_ExamRegister.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/textdirection.h"
#include "screenkit/recordscreen.h"
#include "screenkit/screenparts.h"
#include "screenkit/storedqueries.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Passed with each error report below, so that an entry can be traced to this screen.
const QString Tag = QStringLiteral("fexamreg");

} // namespace

BREVALTO_REGISTER_SCREEN(frm_ExamRegister);

// Builds the controls and connects them; no rows are asked for here. The sources get their queries
// in Setup_Controls and their later recordsets in Get_Pupils and Get_Register.
frm_ExamRegister::frm_ExamRegister() : ui::Screen(QStringLiteral("frm_ExamRegister")) {
    screenkit::openWorkScreen(this, QStringLiteral("Pupils taking part in Activities"), 9600, 7200);

    // Created before the grids, since each grid is handed its source as it is made. All five are
    // opened for reading; entries change through DB_Insert_Pupil_doing_Activity and
    // DB_Delete_Pupil_doing_Exam instead.
    Data_Dates = data::readOnlySource("Data_Dates", this);
    data_Exams = data::readOnlySource("data_Exams", this);
    data_Courses = data::readOnlySource("data_Courses", this);
    data_Pupils = data::readOnlySource("data_Pupils", this);
    data_Register = data::readOnlySource("data_Register", this);

    using screenkit::addShowingGrid;
    DBG_Dates = addShowingGrid(this, QStringLiteral("DBG_Dates"), QStringLiteral("Activity Dates"),
                               Data_Dates, 120, 120, 3000, 2160,
                               {data::lockedColumn("Date", "ActT_Date", 1140),
                                data::lockedColumn("Title", "ActT_Title", 1560)});
    dbg_Exam = addShowingGrid(this, QStringLiteral("dbg_Exam"), QStringLiteral("Activity List"),
                              data_Exams, 120, 2400, 3000, 3360,
                              {data::lockedColumn("Title", "Exam_Title", 1380),
                               data::lockedColumn("id", "Exam_Id", 0, false),
                               data::lockedColumn("Dance", "Exam_Dance", 840),
                               data::lockedColumn("Level", "Exam_Level", 480)});
    dbg_Course = addShowingGrid(this, QStringLiteral("dbg_Course"), QStringLiteral("Course List"),
                                data_Courses, 3240, 1140, 2280, 1740,
                                {data::lockedColumn("Title", "Course_Title", 1140),
                                 data::lockedColumn("Description", "Description", 1500)});
    dbg_Pupil =
        addShowingGrid(this, QStringLiteral("dbg_Pupil"), QStringLiteral("Pupil List"), data_Pupils,
                       3240, 3000, 2280, 2160, {data::lockedColumn("Name", "DisplayName", 1980)});
    // Setup_Controls sets the date format by column position, 1 here for EDate and 0 in DBG_Dates
    // for ActT_Date, so reordering the columns means changing those numbers too.
    dbg_Register = addShowingGrid(
        this, QStringLiteral("dbg_Register"), QStringLiteral("Register"), data_Register, 5640, 120,
        3840, 4320,
        {data::lockedColumn("Name", "DisplayName", 1560), data::lockedColumn("Date", "EDate", 1080),
         data::lockedColumn("Activity", "Title", 1380), data::lockedColumn("pid", "Pid", 0, false),
         data::lockedColumn("Exam_id", "Exam_id", 0, false)});
    // Stays hidden until opt_Course is clicked; opt_All_Click hides it again.
    dbg_Course->hide();

    frame_Pupils = ui::addControl<QGroupBox>(this, QStringLiteral("frame_Pupils"), 3240, 120, 2280,
                                             900, QStringLiteral("Select Pupils by:"));
    opt_All = ui::addControl<QRadioButton>(frame_Pupils, QStringLiteral("opt_All"), 120, 240, 2160,
                                           285, QStringLiteral("All Pupils by Name"));
    opt_Course = ui::addControl<QRadioButton>(frame_Pupils, QStringLiteral("opt_Course"), 120, 540,
                                              2160, 285, QStringLiteral("Course"));

    frame::addLabel(this, "lbl_Num_Records", QStringLiteral("Pupils in Register"), 5640, 4560,
                    2160);
    txt_Num_Records =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Num_Records"), 8520, 4560, 960, 315);
    // The count is written by Get_Register alone, so the box takes neither typing nor focus.
    txt_Num_Records->setReadOnly(true);
    txt_Num_Records->setFocusPolicy(Qt::NoFocus);

    cmd_Add = frame::addButton(this, "cmd_Add", QStringLiteral("&Add Pupil(s) to Register"), 3240,
                               5280, 2280);
    cmd_Delete = frame::addButton(this, "cmd_Delete", QStringLiteral("&Delete Pupil from Register"),
                                  5640, 5280, 3840);
    frame_status = frame::addStatusBox(this, 5880, txt_Status);
    ui::place(frame_status, 120, 5880, 9360, 780);
    ui::place(txt_Status, 120, 300, 9120, 345);

    connect(cmd_Add, &QPushButton::clicked, this, [this] { cmd_Add_Click(); });
    connect(cmd_Delete, &QPushButton::clicked, this, [this] { cmd_Delete_Click(); });
    // The clicked signal comes from the user's click and not from setChecked, which is why
    // Form_Activate calls opt_All_Click itself after checking the button.
    connect(opt_All, &QRadioButton::clicked, this, [this] { opt_All_Click(); });
    connect(opt_Course, &QRadioButton::clicked, this, [this] { opt_Course_Click(); });

    // The two flags are reload and alwaysChoose. A new activity or date reloads the register, a
    // new course also reloads the pupils, and a new row in the pupil or register grid reloads
    // nothing.
    connect(dbg_Exam, &data::DataGrid::RowColChange, this, [this](const QByteArray&, int) {
        rowChanged(dbg_Exam, QStringLiteral("dbg_Exam_RowColChange"), true, false);
    });
    connect(DBG_Dates, &data::DataGrid::RowColChange, this, [this](const QByteArray& last, int) {
        // A change of column only does nothing.
        if (last != DBG_Dates->Bookmark())
            rowChanged(DBG_Dates, QStringLiteral("dbg_Dates_RowColChange"), true, false);
    });
    // A course row is chosen as soon as it becomes current, even if another is chosen already; the
    // other grids choose the current row only when nothing is chosen.
    connect(dbg_Course, &data::DataGrid::RowColChange, this, [this](const QByteArray&, int) {
        rowChanged(dbg_Course, QStringLiteral("dbg_course_RowColChange"), true, true);
    });
    connect(dbg_Pupil, &data::DataGrid::RowColChange, this, [this](const QByteArray&, int) {
        rowChanged(dbg_Pupil, QStringLiteral("dbg_Pupil_RowColChange"), false, false);
    });
    connect(dbg_Register, &data::DataGrid::RowColChange, this, [this](const QByteArray&, int) {
        rowChanged(dbg_Register, QStringLiteral("dbg_Register_RowColChange"), false, false);
    });
    connect(dbg_Pupil, &data::DataGrid::HeadClick, this,
            [this](int) { chooseAll(dbg_Pupil, QStringLiteral("dbg_Pupil_headclick")); });
    connect(dbg_Register, &data::DataGrid::HeadClick, this,
            [this](int) { chooseAll(dbg_Register, QStringLiteral("dbg_Register_headclick")); });
    // The grid pointer is captured by value because the loop variable is gone by the time a
    // heading is clicked.
    for (data::DataGrid* g : {DBG_Dates, dbg_Exam, dbg_Course})
        connect(g, &data::DataGrid::HeadClick, this, [g](int) { g->clearSelCols(); });

    // Errors of the grids and the record sources.
    const std::pair<QObject*, const char*> reporters[] = {
        {dbg_Exam, "dbg_Exam_Error = "},         {dbg_Course, "dbg_Course_Error = "},
        {dbg_Pupil, "dbg_pupil_Error = "},       {dbg_Register, "dbg_register_Error = "},
        {Data_Dates, "data_Dates_Error = "},     {data_Exams, "data_Exams_Error = "},
        {data_Pupils, "data_Pupils_Error = "},   {data_Register, "data_Register_Error = "},
        {data_Courses, "data_Courses_Error = "},
    };
    // Each control gets a handler with its own text, to which the error number is added: error 7
    // from data_Exams is reported as "data_Exams_Error = 7". DBG_Dates is not in the table because
    // it has its own handler below.
    for (const auto& [control, text] : reporters) {
        const QString proc = QString::fromLatin1(text);
        // For Data_Dates the response is also set to continue after the report; for the others the
        // response is left as it came.
        const bool suppress = control == Data_Dates;
        auto report = [proc, suppress](int number, int* response) {
            Glob_Handle_Error(Err_Control_Event, QStringLiteral("Unexpected error "), 64, Tag,
                              proc + QString::number(number));
            if (suppress)
                *response = data::vbDataErrContinue;
        };
        // The table holds grids and record sources and nothing else, so whatever fails this cast
        // can be treated as a RecordSource. A control of a third kind would need a branch of its
        // own.
        if (auto* g = qobject_cast<data::DataGrid*>(control))
            connect(g, &data::DataGrid::Error, this, report);
        else
            connect(static_cast<data::RecordSource*>(control), &data::RecordSource::Error, this,
                    report);
    }
    connect(DBG_Dates, &data::DataGrid::Error, this, [](int number, int* response) {
        *response = data::vbDataErrContinue;
        // This number is passed over without a report. The response was set before the test, so it
        // is continue in this case as well.
        if (number == 3426)
            return;
        Glob_Handle_Error(Err_Control_Event,
                          QStringLiteral("Unexpected error in dbg_dates. Error = ") +
                              QString::number(number),
                          64, Tag);
    });
}

// The common end of the catch blocks that tell the user; proc names the handler or method in which
// the exception was caught.
void frm_ExamRegister::reportUnexpected(const std::exception& e, const QString& proc) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Tag, proc);
}

// --- Loading -------------------------------------------------------------------------

void frm_ExamRegister::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    for (QWidget* w : {static_cast<QWidget*>(frame_status), static_cast<QWidget*>(frame_Pupils),
                       static_cast<QWidget*>(opt_All), static_cast<QWidget*>(opt_Course)})
        ui::setBackColour(w, Glob_Form_BackColour);
    txt_Status->clear();
    Setup_Controls();
}

void frm_ExamRegister::Setup_Controls() {
    // Opening the sources can change the current rows of the grids. Without the flag, rowChanged
    // could call Get_Register before the lists are ready and a row is chosen, and the user would
    // be asked to select one.
    moving_ = true;
    try {
        screenkit::openRecordSources({
            {Data_Dates, QStringLiteral("Select * from Activity_Titles order by ActT_Date desc")},
            {data_Exams,
             QStringLiteral("Select * from Exams order by Exam_Type, Exam_Dance, Exam_Level")},
            {data_Courses, screenkit::courseOrderQuery()},
        });
        // Entering pupils and taking them off change none of the lists: on
        // a large school their rows not read yet need not be read before
        // each write, only when the list shows them.
        screenkit::followWrites(Data_Dates, QStringLiteral("ActT_Date"));
        screenkit::followWrites(data_Exams, QStringLiteral("Exam_id"));
        screenkit::followWrites(data_Courses, QStringLiteral("Course_id"));
        // The pupils are read by every activation (all of them, or those of
        // the course chosen), which follows at once: read here too, a large
        // school's whole list would be read twice on opening.
        data_Pupils->setDatabaseName(DB_Database_Name);
        data_Pupils->setRecordSource(QStringLiteral("Qry_Select_Pupils_Not_Hidden"));
        data_Register->setDatabaseName(DB_Database_Name);
        // The number is the column's position in the grid as built in the constructor: 0 is the
        // date in DBG_Dates, 1 the date in dbg_Register.
        DBG_Dates->setColumnFormat(0, Glob_Formats.Fmt_Date);
        dbg_Register->setColumnFormat(1, Glob_Formats.Fmt_Date);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Controls"));
    }
    moving_ = false;
}

// Every activation returns to all pupils, whatever was selected before, and reads the pupils and
// the register again.
void frm_ExamRegister::Form_Activate() {
    opt_All->setChecked(true);
    opt_All_Click();
    // Without activities or dates there is no register to read, so the status line says which is
    // lacking. If both lists are empty, only the activities are mentioned.
    if (data_Exams->isEmpty()) {
        txt_Status->setText(QStringLiteral("There are NO Activities"));
        return;
    }
    if (Data_Dates->isEmpty()) {
        txt_Status->setText(QStringLiteral("There are NO Dates"));
        return;
    }
    // Get_Register asks the user to select when no row is chosen, so the current rows are chosen
    // first; rows the user chose earlier are kept.
    chooseCurrent(dbg_Exam);
    chooseCurrent(DBG_Dates);
    Get_Register();
}

void frm_ExamRegister::Form_QueryUnload(int& Cancel, int UnloadMode) {
    Q_UNUSED(Cancel);
    Q_UNUSED(UnloadMode);
    for (data::RecordSource* source : {data_Courses, data_Exams, data_Pupils, data_Register}) {
        // The try is inside the loop so that a source that fails to close does not keep the
        // following ones open. Cancel is left untouched, so a failure here does not hold the
        // screen open.
        try {
            source->close();
        } catch (const std::exception& e) {
            // The exception is turned into the pending error to obtain a number and description
            // for the log, and is cleared afterwards so that it does not linger once dealt with.
            ui::pendingError().setFrom(e);
            const auto& pending = ui::pendingError();
            Glob_Handle_Error(Err_Log_Only, QStringLiteral("Unexpected error"), 64, Tag,
                              QStringLiteral("Form_QueryUnload err = %1 - %2")
                                  .arg(pending.number())
                                  .arg(pending.description()));
            ui::pendingError().clear();
        }
    }
}

// --- Choosing rows ---------------------------------------------------------------------

void frm_ExamRegister::chooseCurrent(data::DataGrid* grid) {
    // Adds the current row only when nothing is chosen, so a choice of several rows survives. An
    // empty bookmark means there is no row to choose, and the grid then stays without a choice;
    // callers that need one test for that themselves.
    if (grid->SelBookmarks().isEmpty() && !grid->Bookmark().isEmpty())
        grid->addSelBookmark(grid->Bookmark());
}

// The common handler for a change of row in the five grids. proc serves only to name the event if
// an error is reported.
void frm_ExamRegister::rowChanged(data::DataGrid* grid, const QString& proc, bool reload,
                                  bool alwaysChoose) {
    if (moving_)
        return;
    try {
        data::RecordSource* source = grid->dataSource();
        // A grid can report a change while its list is empty or has no current row; there would be
        // no fields to read for the reload.
        if (!source || !source->hasCurrentRow())
            return;
        if (alwaysChoose)
            grid->addSelBookmark(grid->Bookmark());
        else
            chooseCurrent(grid);
        // The pupils are read before the register. Both methods put moving_ back to the value they
        // found, so the order of the two calls does not open the guard early.
        if (grid == dbg_Course)
            Get_Pupils(false);
        if (reload)
            Get_Register();
    } catch (const std::exception& e) {
        reportUnexpected(e, proc);
    }
}

// A click on the heading chooses every row, so that Add or Delete then works on the whole list.
// The column selection is cleared first, leaving rows as the choice.
void frm_ExamRegister::chooseAll(data::DataGrid* grid, const QString& proc) {
    try {
        grid->clearSelCols();
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->addSelBookmark(grid->rowBookmark(row));
    } catch (const std::exception& e) {
        reportUnexpected(e, proc);
    }
}

void frm_ExamRegister::opt_All_Click() {
    dbg_Course->hide();
    // With the choice dropped, a return to Course needs a course row chosen anew before
    // Get_Register can read that course's entries.
    dbg_Course->clearSelBookmarks();
    Get_Pupils(true);
}

// Only brings up the course list. The pupils and the register change when a course row becomes
// current, through rowChanged.
void frm_ExamRegister::opt_Course_Click() {
    dbg_Course->show();
}

// --- The lists' contents -------------------------------------------------------------------

void frm_ExamRegister::Get_Register() {
    // The Add and Delete handlers call this with moving_ already true and go on after it.
    // Restoring the old value, rather than setting false, keeps their guard closed until they
    // finish.
    const bool wasMoving = moving_;
    moving_ = true;
    try {
        // For the ways out after the hourglass is shown. The earlier returns have not touched the
        // pointer and restore moving_ alone.
        auto finish = [&] {
            ui::setMousePointer(ui::MousePointer::Default);
            moving_ = wasMoving;
        };
        if (data_Exams->isEmpty()) {
            moving_ = wasMoving;
            return;
        }
        // The chosen rows are tested only for being there; the id, title and date below come from
        // the current rows of data_Exams and Data_Dates.
        if (dbg_Exam->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select an exam, show or outing"), 0);
            moving_ = wasMoving;
            return;
        }
        if (Data_Dates->isEmpty()) {
            moving_ = wasMoving;
            return;
        }
        if (DBG_Dates->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a date"), 0);
            moving_ = wasMoving;
            return;
        }
        ui::setMousePointer(ui::MousePointer::Hourglass);
        const db::Value examId = data_Exams->field(QStringLiteral("Exam_id"));
        const QString title = data_Exams->field(QStringLiteral("Exam_Title")).toString();
        const db::Value date = Data_Dates->field(QStringLiteral("ActT_Date"));
        std::unique_ptr<db::Recordset> rs;
        // With all pupils shown, the register lists everyone entered for the activity on that
        // date; otherwise it is narrowed to the pupils of one course.
        if (opt_All->isChecked()) {
            rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_All_Pupil_doing_Exam"),
                                            {{"par_Exam_id", examId}, {"par_Date", date}});
        } else {
            if (dbg_Course->SelBookmarks().isEmpty()) {
                ui::messageBox(QStringLiteral("Please select a course"), 0);
                finish();
                return;
            }
            // Course_id is read from the source's current row, so the source is first moved to the
            // first chosen course. Further chosen courses do not count here.
            data_Courses->setBookmark(dbg_Course->SelBookmarks().first());
            rs = screenkit::openStoredQuery(
                QStringLiteral("Qry_Select_Course_Pupil_doing_Exam"),
                {{"par_Exam_id", examId},
                 {"par_Date", date},
                 {"par_Course_id", data_Courses->field(QStringLiteral("Course_id"))}});
        }
        // Emptied before the new rows are set, so that a failure in between does not leave the old
        // count beside the register.
        txt_Num_Records->clear();
        data_Register->setRecordset(std::move(rs));
        dbg_Register->setCaption(
            QStringLiteral("Register for ") + ui::isolatedPart(title) + QStringLiteral(" on ") +
            ui::valuePart(ui::formatDate(screenkit::dayOf(date), Glob_Formats.Fmt_Date)));
        txt_Num_Records->setText(QString::number(dbg_Register->rowCount()));
        finish();
    } catch (const std::exception& e) {
        // finish belongs to the try block and cannot be reached here, so its two steps are
        // repeated. The pointer goes back before the error is reported.
        ui::setMousePointer(ui::MousePointer::Default);
        moving_ = wasMoving;
        reportUnexpected(e, QStringLiteral("Get_Register"));
    }
}

// Fills the pupil list with all pupils not hidden, or with those of one course. Callers need not
// set moving_, since it is held here and restored whether or not the read fails.
void frm_ExamRegister::Get_Pupils(bool All) {
    const bool wasMoving = moving_;
    moving_ = true;
    try {
        std::unique_ptr<db::Recordset> rs;
        if (All) {
            rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Pupils_Not_Hidden"), {});
        } else {
            // With exactly one course chosen, the source is moved to it. With none or several, the
            // source's current row decides the course.
            if (dbg_Course->SelBookmarks().size() == 1)
                data_Courses->setBookmark(dbg_Course->SelBookmarks().first());
            rs = screenkit::openStoredQuery(
                QStringLiteral("Qry_Select_Pupil_on_Course"),
                {{"par_Course_id", data_Courses->field(QStringLiteral("Course_id"))}});
        }
        // As the lists read as the screen opens.
        rs->followWrites(QStringLiteral("Pid"));
        // Tested before the recordset is handed over by std::move, after which rs must not be
        // used. An empty list is still shown, so pupils of the previous course do not remain.
        if (rs->eof())
            txt_Status->setText(QStringLiteral("There are NO Pupils"));
        data_Pupils->setRecordset(std::move(rs));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Pupils"));
    }
    moving_ = wasMoving;
}

// --- Entering and removing -----------------------------------------------------------------

void frm_ExamRegister::cmd_Add_Click() {
    moving_ = true;
    try {
        txt_Status->clear();
        if (dbg_Exam->SelBookmarks().isEmpty()) {
            if (dbg_Exam->rowCount() == 0 || dbg_Exam->Bookmark().isEmpty()) {
                ui::messageBox(QStringLiteral("There are no Activities to add"), 0);
                // moving_ is cleared by hand before each early return, as these skip the line at
                // the end of the method; left true, it would make rowChanged ignore the user's
                // later moves.
                moving_ = false;
                return;
            }
            chooseCurrent(dbg_Exam);
        }
        if (dbg_Pupil->SelBookmarks().isEmpty()) {
            if (dbg_Pupil->rowCount() == 0 || dbg_Pupil->Bookmark().isEmpty()) {
                ui::messageBox(QStringLiteral("There are no pupils to add"), 0);
                moving_ = false;
                return;
            }
            chooseCurrent(dbg_Pupil);
        }
        // There is no fallback to the current row for the date, unlike the activity and the pupil:
        // the user has to choose it.
        if (DBG_Dates->SelBookmarks().isEmpty() || !Data_Dates->hasCurrentRow()) {
            ui::messageBox(QStringLiteral("Please enter a date"), 0);
            DBG_Dates->setFocus(Qt::OtherFocusReason);
            moving_ = false;
            return;
        }
        // Read once, ahead of the loops, so that all the entries of one click get the same date.
        const QDate date = screenkit::dayOf(Data_Dates->field(QStringLiteral("ActT_Date")));
        QString added;
        QStringList notAdded;
        // The lists of bookmarks are copied first because the loops move both sources from row to
        // row, and the passes should not depend on what that does to the grids.
        const QList<QByteArray> exams = dbg_Exam->SelBookmarks();
        const QList<QByteArray> pupils = dbg_Pupil->SelBookmarks();
        for (const QByteArray& exam : exams) {
            data_Exams->setBookmark(exam);
            const std::int32_t examId = data_Exams->field(QStringLiteral("Exam_id")).toLong();
            for (const QByteArray& pupil : pupils) {
                data_Pupils->setBookmark(pupil);
                const std::int32_t pupilId = data_Pupils->field(QStringLiteral("Pid")).toLong();
                const QString name = data_Pupils->field(QStringLiteral("DisplayName")).toString();
                // A refused insert does not stop the rest. The name is noted for each refusal, so
                // a pupil refused for two activities appears twice in the status line. Only pupils
                // really entered are passed to Glob_Add_Changed_Pupil.
                if (DB_Insert_Pupil_doing_Activity(examId, pupilId, date)) {
                    added += QStringLiteral(", ") + name;
                    Glob_Add_Changed_Pupil(pupilId);
                } else {
                    notAdded << name;
                }
            }
        }
        txt_Status->setText(
            notAdded.isEmpty()
                ? QStringLiteral("Pupils successfully added to Register")
                : ui::linePartsAfter(QStringLiteral("The following could NOT be added"), notAdded));
        // The loop has left data_Exams on the last chosen activity, so with several chosen the
        // register shown is that activity's.
        Get_Register();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_add_click"));
    }
    moving_ = false;
}

// Removes the chosen register rows, or the current one if none is chosen, after the user confirms.
void frm_ExamRegister::cmd_Delete_Click() {
    moving_ = true;
    try {
        txt_Status->clear();
        if (dbg_Register->SelBookmarks().isEmpty()) {
            if (dbg_Register->rowCount() == 0 || dbg_Register->Bookmark().isEmpty()) {
                ui::messageBox(QStringLiteral("There are no pupils in the Register to delete"), 0);
                moving_ = false;
                return;
            }
            chooseCurrent(dbg_Register);
        }
        // No is the default button, and any answer but Yes leaves the register as it is.
        if (ui::messageBox(
                QStringLiteral("Do you really want to remove the pupil(s) from the register?"),
                ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes) {
            moving_ = false;
            return;
        }
        QStringList notRemoved;
        const QList<QByteArray> rows = dbg_Register->SelBookmarks();
        for (const QByteArray& row : rows) {
            data_Register->setBookmark(row);
            // The activity, pupil and date are taken from the register row itself, not from the
            // other lists, so an entry is removed by its own values even if the lists' current
            // rows have moved on.
            const std::int32_t examId = data_Register->field(QStringLiteral("Exam_id")).toLong();
            const std::int32_t pupilId = data_Register->field(QStringLiteral("Pid")).toLong();
            const QDate date = screenkit::dayOf(data_Register->field(QStringLiteral("EDate")));
            if (DB_Delete_Pupil_doing_Exam(examId, pupilId, date))
                Glob_Add_Changed_Pupil(pupilId);
            else
                notRemoved << data_Register->field(QStringLiteral("DisplayName")).toString();
        }
        // One entry that could not be removed is enough to replace the success message with the
        // list of names; the others are removed all the same.
        txt_Status->setText(
            notRemoved.isEmpty()
                ? QStringLiteral("Pupils successfully deleted from Register")
                : ui::linePartsAfter(QStringLiteral("The following could NOT be deleted"),
                                     notRemoved));
        // Read again so that the removed rows disappear and the count is right, also when only
        // some of the entries could be deleted.
        Get_Register();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_delete_click"));
    }
    moving_ = false;
}

// --- Leaving and help -------------------------------------------------------------------------

void frm_ExamRegister::mnu_Exit_Click() {
    Glob_Change_Form(this, nullptr, false);
}

void frm_ExamRegister::mnu_Help_Click() {
    Glob_Help(this, Help_Context, 1240);
}
