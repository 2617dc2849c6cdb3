/*
 * Keeps three lists in step: a move in the course list reads that course's register, and Add and
 * Delete write register rows and then read it again. The course grid's signals end in
 * loadCurrentCourse, which calls Get_Register unless that course is already shown. The rows are
 * snapshots, so a write appears in the grid only after another read. Two flags hold row handlers
 * back while the code itself moves rows: quiet_ during loads, adding_ for the course list during
 * Add.
 */
#include "courses/frm_Register.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/textdirection.h"
#include "screenkit/screenparts.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>

BREVALTO_REGISTER_SCREEN(frm_Register);

namespace {

const QString Module = QStringLiteral("fregstr");

data::GridColumn column(const char* caption, const char* field, bool visible = true) {
    data::GridColumn c;
    c.Caption = QString::fromUtf8(caption);
    c.DataField = QString::fromLatin1(field);
    c.Visible = visible;
    return c;
}

// A read-only grid with record selectors and whole-row selection.
data::DataGrid* grid(QWidget* parent, const char* name, const char* caption, int left, int top,
                     int width, int height) {
    auto* g = new data::DataGrid(QString::fromLatin1(name), parent);
    ui::place(g, left, top, width, height);
    g->setCaption(QString::fromUtf8(caption));
    g->setRecordSelectors(true);
    g->setAllowUpdate(false);
    return g;
}

} // namespace

// Builds and wires the controls but reads no data; the record sources stay unopened until
// Form_Load runs Setup_Controls.
frm_Register::frm_Register() : ui::Screen(QStringLiteral("frm_Register")) {
    setWindowTitle(QStringLiteral("Register of Pupils attending Courses"));
    ui::place(this, 0, 0, 9600, 7200);
    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    data_Courses = new data::RecordSource(QStringLiteral("data_Courses"), this);
    data_Pupils = new data::RecordSource(QStringLiteral("data_Pupils"), this);
    data_Register = new data::RecordSource(QStringLiteral("data_Register"), this);

    dbg_Course = grid(this, "dbg_Course", "Course List", 120, 60, 4560, 3120);
    dbg_Course->setDataSource(data_Courses);
    dbg_Course->setColumns({column("Title", "Course_Title"), column("Description", "Description")});
    dbg_Pupil = grid(this, "dbg_Pupil", "Pupil List", 120, 3300, 4560, 3600);
    dbg_Pupil->setDataSource(data_Pupils);
    dbg_Pupil->setColumns({column("Name", "DisplayName")});
    dbg_Register = grid(this, "dbg_Register", "Register", 4800, 60, 4680, 4560);
    dbg_Register->setDataSource(data_Register);
    // The two ids are hidden from the user. Add and Delete read them by field name from the record
    // source's row, not from these columns.
    dbg_Register->setColumns({column("First Name", "FirstName"),
                              column("Family Name", "FamilyName"), column("Surname", "Surname"),
                              column("pid", "Pid", false), column("Cid", "Cid", false)});

    Label1 = ui::addControl<QLabel>(this, QStringLiteral("Label1"), 4800, 4770, 2160, 285,
                                    QStringLiteral("Pupils in Register"));
    txt_Num_Records =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Num_Records"), 7080, 4740, 960, 315);
    txt_Num_Records->setReadOnly(true);
    txt_Num_Records->setFocusPolicy(Qt::NoFocus);
    frame_status = ui::addControl<QGroupBox>(this, QStringLiteral("frame_status"), 4800, 5220, 4680,
                                             780, QStringLiteral("Status Message"));
    txt_Status =
        ui::addControl<QLineEdit>(frame_status, QStringLiteral("txt_Status"), 120, 300, 4440, 345);
    txt_Status->setReadOnly(true);
    txt_Status->setFocusPolicy(Qt::NoFocus);
    cmd_Add = ui::addControl<QPushButton>(this, QStringLiteral("cmd_Add"), 4800, 6240, 1440, 405,
                                          QStringLiteral("&Add"));
    cmd_Delete = ui::addControl<QPushButton>(this, QStringLiteral("cmd_Delete"), 6360, 6240, 1440,
                                             405, QStringLiteral("&Delete"));
    cmd_Add->setAutoDefault(false);
    cmd_Delete->setAutoDefault(false);

    // The course grid has handlers of its own because moving in it loads a register. The other two
    // grids share selectCurrentRow and selectAllRows, told apart by the grid, the source and the
    // name used in error reports.
    connect(dbg_Course, &data::DataGrid::RowColChange, this, [this] { dbg_Course_RowColChange(); });
    connect(dbg_Course, &data::DataGrid::SelChange, this, [this] { dbg_Course_SelChange(); });
    connect(dbg_Course, &data::DataGrid::HeadClick, this, [this] { dbg_Course_HeadClick(); });
    connect(dbg_Pupil, &data::DataGrid::RowColChange, this,
            [this] { selectCurrentRow(dbg_Pupil, data_Pupils, "dbg_pupil_RowColChange"); });
    connect(dbg_Register, &data::DataGrid::RowColChange, this,
            [this] { selectCurrentRow(dbg_Register, data_Register, "dbg_register_RowColChange"); });
    connect(dbg_Pupil, &data::DataGrid::HeadClick, this,
            [this] { selectAllRows(dbg_Pupil, data_Pupils, "dbg_Pupil_headclick"); });
    connect(dbg_Register, &data::DataGrid::HeadClick, this,
            [this] { selectAllRows(dbg_Register, data_Register, "dbg_Register_headclick"); });
    connect(dbg_Course, &data::DataGrid::Error, this,
            [this](int err, int*) { gridError("dbg_Course_Error = ", err); });
    connect(dbg_Pupil, &data::DataGrid::Error, this,
            [this](int err, int*) { gridError("dbg_pupil_Error = ", err); });
    connect(dbg_Register, &data::DataGrid::Error, this,
            [this](int err, int*) { gridError("dbg_register_Error = ", err); });
    connect(cmd_Add, &QPushButton::clicked, this, [this] { cmd_Add_Click(); });
    connect(cmd_Delete, &QPushButton::clicked, this, [this] { cmd_Delete_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

frm_Register::~frm_Register() = default;

// The common end of the catch blocks below. Most of those methods run from Qt signals, and an
// exception must not travel out through Qt's signal delivery.
void frm_Register::report(const std::exception& e, const QString& proc) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module, proc);
}

// --- Opening and closing -----------------------------------------------------------

void frm_Register::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    txt_Status->clear();
    Setup_Controls();
}

void frm_Register::Setup_Controls() {
    // Opening the lists selects nothing: no row is chosen until the user
    // chooses one.
    const QScopedValueRollback<bool> quiet(quiet_, true);
    try {
        // A blank setting, spaces included, falls back to the order by title.
        const QString courseOrder = Glob_Settings.Course_Order_Qry.trimmed();
        const struct {
            data::RecordSource* source;
            QString recordSource;
        } sources[] = {
            {data_Register,
             QStringLiteral("Select Register_id from Register_Courses Where Register_id= 0")},
            {data_Pupils, QStringLiteral("Qry_Select_Pupils_Not_Hidden")},
            {data_Courses,
             courseOrder.isEmpty() ? QStringLiteral("Qry_Order_Courses_Title") : courseOrder},
        };
        // The settings are in place before refresh() opens the rows with them. One try covers the
        // whole loop, so a source that fails leaves those after it unopened; the courses come
        // last. The register's query only serves until Get_Register hands that source a course's
        // rows.
        for (const auto& s : sources) {
            s.source->setDatabaseName(DB_Database_Name);
            s.source->setRecordSource(s.recordSource);
            s.source->setRecordsetType(data::vbRSTypeSnapShot);
            s.source->setReadOnly(true);
            s.source->refresh();
        }
        // Adding to a register and taking off it change no pupil and no
        // course: on a large school the lists' rows not read yet need not
        // be read before each write, only when the list shows them.
        screenkit::followWrites(data_Pupils, QStringLiteral("Pid"));
        screenkit::followWrites(data_Courses, QStringLiteral("Course_id"));
    } catch (const std::exception& e) {
        report(e, QStringLiteral("Setup_Controls"));
    }
}

void frm_Register::Form_QueryUnload(int& Cancel, int UnloadMode) {
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
    if (Cancel)
        return;
    // Reached only when the unload goes ahead, since a cancelled one still needs its rows. Each
    // close has its own try, so a failure is logged and the remaining sources are still closed.
    for (data::RecordSource* source : {data_Pupils, data_Courses, data_Register}) {
        try {
            source->close();
        } catch (const std::exception& e) {
            frame::logCloseFailure(e, Module);
        }
    }
}

// --- The register of a course ---------------------------------------------------------

void frm_Register::Get_Register(std::int32_t CourseId, const QString& CourseTitle) {
    // A register just loaded has no pupil selected yet.
    const QScopedValueRollback<bool> quiet(quiet_, true);
    try {
        ui::setMousePointer(ui::MousePointer::Hourglass);
        ++registerLoads_;
        // Forgotten before the read and set again only once everything has worked. If the read for
        // course 7 fails, this stays at -1, and choosing course 7 again tries once more instead of
        // being taken for already shown. The plain caption and the blank count likewise keep the
        // old course's details from standing over a failed load.
        shownCourse_ = -1;
        dbg_Register->setCaption(QStringLiteral("Register"));
        txt_Num_Records->clear();
        db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Select_Pupil_on_Course"));
        q.setParameter(QStringLiteral("par_Course_id"), db::Value::fromLong(CourseId));
        // The source takes over a recordset opened here with the course as parameter, replacing
        // the query it was opened with or the previous course's rows.
        data_Register->setRecordset(q.openRecordset(db::RecordsetType::Snapshot));
        data_Register->updateControls();
        dbg_Register->setCaption(QStringLiteral("Register for ") + ui::isolatedPart(CourseTitle));
        txt_Num_Records->setText(QString::number(data_Register->recordCount()));
        shownCourse_ = CourseId;
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        // The hourglass is taken down on both ways out. The exception ends here, so callers go on
        // as if the call had returned normally; shownCourse_ tells whether the load worked.
        ui::setMousePointer(ui::MousePointer::Default);
        report(e, QStringLiteral("Get_Register"));
    }
}

// Needs a current row in the course list, which the callers check first. After a deletion the
// course is the same as shownCourse_, so without force the grid would keep showing the removed
// pupils.
void frm_Register::loadCurrentCourse(bool force) {
    const std::int32_t course = data_Courses->field(QStringLiteral("Course_id")).toLong();
    if (!force && course == shownCourse_)
        return;
    Get_Register(course, data_Courses->field(QStringLiteral("Course_Title")).toString());
}

void frm_Register::dbg_Course_RowColChange() {
    try {
        // Add moves the course list by bookmark; without the adding_ test each such move would
        // also select the row and load its register from here.
        if (adding_ || quiet_ || data_Courses->isEmpty() || !data_Courses->hasCurrentRow())
            return;
        // Selecting the row can itself bring in dbg_Course_SelChange, which may load the register
        // first. The call below then finds the course in shownCourse_ and does nothing, so one
        // click costs one read.
        dbg_Course->addSelBookmark(data_Courses->bookmark());
        loadCurrentCourse();
    } catch (const std::exception& e) {
        report(e, QStringLiteral("dbg_course_RowColChange"));
    }
}

void frm_Register::dbg_Course_SelChange() {
    try {
        // A selection of columns is no choice of course.
        if (adding_ || quiet_ || dbg_Course->SelStartCol() >= 0 || !data_Courses->hasCurrentRow())
            return;
        // A click or an arrow key selects the row it moves to before it
        // makes it current: a selection that leaves out the current course
        // is a move on its way, and the register read is that of the course
        // it arrives on, not of the one it leaves.
        if (!dbg_Course->SelBookmarks().contains(data_Courses->bookmark()))
            return;
        loadCurrentCourse();
    } catch (const std::exception& e) {
        report(e, QStringLiteral("dbg_course_SelChange"));
    }
}

// Drops the column selection a heading click makes. Unlike in the other two grids, a heading click
// here does not select every row.
void frm_Register::dbg_Course_HeadClick() {
    dbg_Course->clearSelCols();
}

// Makes the row moved to part of the selection that Add or Delete works on. The quiet_ test keeps
// a freshly loaded register from selecting its first row, which Delete would then offer to remove.
// adding_ needs no test here: the pupils Add moves to are selected already.
void frm_Register::selectCurrentRow(data::DataGrid* Grid, data::RecordSource* Source,
                                    const char* Proc) {
    try {
        if (quiet_ || Source->isEmpty() || !Source->hasCurrentRow())
            return;
        Grid->addSelBookmark(Source->bookmark());
    } catch (const std::exception& e) {
        report(e, QString::fromLatin1(Proc));
    }
}

void frm_Register::selectAllRows(data::DataGrid* Grid, data::RecordSource* Source,
                                 const char* Proc) {
    try {
        if (Source->isEmpty())
            return;
        // Takes each bookmark from the grid by row number, so this code does not step the source's
        // current row through the list.
        for (int row = 0; row < Grid->rowCount(); ++row)
            Grid->addSelBookmark(Grid->rowBookmark(row));
    } catch (const std::exception& e) {
        report(e, QString::fromLatin1(Proc));
    }
}

// Proc is the start of the text and the number is put after it: "dbg_Course_Error = " with 13 is
// reported as "dbg_Course_Error = 13".
void frm_Register::gridError(const char* Proc, int DataError) {
    Glob_Handle_Error(Err_Control_Event, QStringLiteral("Unexpected error "), 64, Module,
                      QString::fromLatin1(Proc) + QString::number(DataError));
}

// --- Commands ------------------------------------------------------------------------------

void frm_Register::cmd_Add_Click() {
    QString added;
    QStringList failed;
    try {
        txt_Status->clear();
        // A copy of the selection, so the loop keeps its list of courses even if moving through
        // them changes what the grid has selected.
        const QList<QByteArray> courses = dbg_Course->SelBookmarks();
        if (courses.isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a course"), 0);
            return;
        }
        // Both selections are checked before adding_ is set and before the first write, so these
        // early returns leave nothing to undo.
        if (dbg_Pupil->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select at least one pupil"), 0);
            return;
        }
        // Must be cleared on both ways out, here after the loop and in the catch; left on, the
        // course list would no longer load registers.
        adding_ = true;
        for (const QByteArray& courseBm : courses) {
            data_Courses->setBookmark(courseBm);
            const std::int32_t courseId = data_Courses->field(QStringLiteral("Course_id")).toLong();
            const QString title = data_Courses->field(QStringLiteral("Course_Title")).toString();
            // Loaded before the pupils are looked at, because the check for duplicates searches
            // these rows.
            Get_Register(courseId, title);
            const QList<QByteArray> pupils = dbg_Pupil->SelBookmarks();
            for (const QByteArray& pupilBm : pupils) {
                data_Pupils->setBookmark(pupilBm);
                const std::int32_t pupilId = data_Pupils->field(QStringLiteral("Pid")).toLong();
                const QString name = data_Pupils->field(QStringLiteral("DisplayName")).toString();
                bool onRegister = false;
                // Get_Register reports its own failures and returns, so the source may be closed
                // or still hold another course's rows. Comparing Cid as well as Pid keeps such
                // rows from counting as a match.
                if (data_Register->isOpen() && !data_Register->isEmpty()) {
                    // The search walks a clone, which has its own position, so the register grid's
                    // current row stays where it is.
                    std::unique_ptr<db::Recordset> rows = data_Register->clone();
                    rows->moveFirst();
                    while (!rows->eof() && !onRegister) {
                        onRegister = rows->field(QStringLiteral("Pid")).toLong() == pupilId &&
                                     rows->field(QStringLiteral("Cid")).toLong() == courseId;
                        rows->moveNext();
                    }
                    rows->close();
                }
                // A pupil already on the register counts as neither added nor failed; if that
                // holds for all of them, the status reads "No-one added".
                if (onRegister)
                    continue;
                if (DB_Insert_Pupil_on_Course(courseId, pupilId, name))
                    added += QStringLiteral(", ") + name;
                else
                    failed << name;
                // Read again after each attempt so that the next check sees the row just written.
                // Two courses and three pupils, none registered yet, make 2 x (1 + 3) = 8 loads.
                Get_Register(courseId, title);
            }
        }
        adding_ = false;
        // A failure outranks any success: with three pupils added and one refused, the status
        // names only the refused one. A pupil refused on two courses is named twice.
        if (!failed.isEmpty())
            txt_Status->setText(
                ui::linePartsAfter(QStringLiteral("The following could NOT be added"), failed));
        else if (!added.isEmpty())
            txt_Status->setText(QStringLiteral("Pupils successfully added to Course Register"));
        else
            txt_Status->setText(QStringLiteral("No-one added"));
    } catch (const std::exception& e) {
        adding_ = false;
        report(e, QStringLiteral("cmd_add_click"));
    }
}

void frm_Register::cmd_Delete_Click() {
    QString removed;
    QStringList failed;
    try {
        txt_Status->clear();
        const QList<QByteArray> rows = dbg_Register->SelBookmarks();
        if (rows.isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a pupil in the Register"), 0);
            return;
        }
        // The second button, No, is the default, so pressing Enter at once removes nobody.
        if (ui::messageBox(QStringLiteral("Do you really want to remove the pupil(s)") +
                               QStringLiteral(" from the register?"),
                           ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes)
            return;
        // The register is not read again inside the loop: the bookmarks belong to the recordset
        // now loaded, and Get_Register would replace it.
        for (const QByteArray& bm : rows) {
            data_Register->setBookmark(bm);
            const QString first = data_Register->field(QStringLiteral("FirstName")).toString();
            // The course comes from the register row itself, so the pupil leaves the register on
            // display even if the course list stands on another row.
            const std::int32_t courseId = data_Register->field(QStringLiteral("Cid")).toLong();
            const std::int32_t pupilId = data_Register->field(QStringLiteral("Pid")).toLong();
            if (DB_Delete_Pupil_on_Course(courseId, pupilId))
                removed += QStringLiteral(", ") + first;
            else
                failed << first;
        }
        txt_Status->setText(
            failed.isEmpty()
                ? QStringLiteral("Pupils successfully deleted from the Register")
                : ui::linePartsAfter(QStringLiteral("The following could NOT be deleted"), failed));
        // Read again even when some deletions failed, so the grid shows what is stored.
        // loadCurrentCourse reads the course's fields, hence the test for a current row.
        if (data_Courses->hasCurrentRow())
            loadCurrentCourse(true);
    } catch (const std::exception& e) {
        report(e, QStringLiteral("cmd_delete_click"));
    }
}

// The close box comes here too, through the callback in Form_QueryUnload.
void frm_Register::mnu_Exit_Click() {
    Glob_Change_Form(this, nullptr, false);
}

void frm_Register::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextId);
}
