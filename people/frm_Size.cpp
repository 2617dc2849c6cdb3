/*
 * Screen for pupils' body measurements: the user picks a course or an activity in a list, and the
 * pupils on its register appear with their sizes in an editable grid. A row move or selection in
 * either list goes through loadFromListInUse to Get_Register, which binds a joined query to
 * data_Sizes and so fills dbg_Register. Form_Load gives pupils without a size row an empty one so
 * that there is a row to edit, and Form_QueryUnload removes the rows still empty. Deletions end by
 * adding the empty rows again and rereading the register. The flag quiet_ keeps list events raised
 * during setup, or by clearing a column selection, from loading a register.
 */
#include "people/frm_Size.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "people/pupilrules.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/db/engine.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/textdirection.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>

#include <memory>
#include <vector>

BREVALTO_REGISTER_SCREEN(frm_Size);

namespace {

// Error reports from this screen carry this text as their module, not the class name.
const QString Module = QStringLiteral("fSizes");

// With the defaults a column is visible, editable and has no number format, so the callers below
// spell out only what differs.
data::GridColumn column(const QString& caption, const QString& field, bool visible = true,
                        bool locked = false, const QString& format = QString()) {
    data::GridColumn c;
    c.Caption = caption;
    c.DataField = field;
    c.NumberFormat = format;
    c.Visible = visible;
    c.Locked = locked;
    return c;
}

// The sizes grid's columns, by index: the names and the two ids are read
// only; every size column can be edited.
QList<data::GridColumn> sizeColumns() {
    // Positions matter, because the Col constants used elsewhere address these columns by index.
    // The list starts with the two names at 0 and 1, the hidden ids at 2 and 3 and the date at 4;
    // a column added or moved here needs those constants changed with it.
    QList<data::GridColumn> c = {
        column(QStringLiteral("FirstName"), QStringLiteral("Pupil_FirstName"), true, true),
        column(QStringLiteral("Family Name"), QStringLiteral("Family_Name"), true, true),
        column(QStringLiteral("Pupils_Pupil_id"), QStringLiteral("Pupils_Pupil_id"), false, true),
        column(QStringLiteral("Pupil_Id"), QStringLiteral("Pupil_Id"), false, true),
        column(QStringLiteral("Date Measured"), QStringLiteral("Pupil_Measure_Date")),
    };
    // These fourteen take positions 5 to 18. They must stay together, since
    // dbg_Register_BeforeColUpdate checks the range from ColFirstNumber to ColLastNumber as
    // numbers and nothing outside it.
    const char* const numbers[][2] = {
        {"Height", "Pupil_Height"},
        {"Bust", "Pupil_Bust"},
        {"Waist", "Pupil_Waist"},
        {"Hip", "Pupil_Hip"},
        {"Girth", "Pupil_Girth"},
        {"Wrist", "Pupil_Wrist"},
        {"Head", "Pupil_Head"},
        {"Neck", "Pupil_Neck"},
        {"Ankle", "Pupil_Ankle"},
        {"Shoulder-Wrist", "Pupil_Shoulder_Wrist"},
        {"Shoulder-Waist", "Pupil_Shoulder_Waist"},
        {"Shoulder-Knee", "Pupil_Shoulder_Knee"},
        {"Shoulder-Ankle", "Pupil_Shoulder_Ankle"},
        {"Waist-Knee", "Pupil_Waist_Knee"},
    };
    // Shoe and leotard sizes are free text at positions 19 to 22, so an entry such as "5 1/2 wide"
    // is not refused by the number check.
    const char* const texts[][2] = {
        {"Shoe", "Pupil_Shoe"},
        {"Soft Shoe", "Pupil_SoftShoe"},
        {"Hard Shoe", "Pupil_HardShoe"},
        {"Leotard", "Pupil_Leotard"},
    };
    // A measurement shows as the office's locale writes numbers, and so
    // reads back as the value stored.
    for (const auto& n : numbers)
        c << column(QString::fromLatin1(n[0]), QString::fromLatin1(n[1]), true, false,
                    QStringLiteral("General Number"));
    for (const auto& t : texts)
        c << column(QString::fromLatin1(t[0]), QString::fromLatin1(t[1]));
    // The dress columns fall at positions 23 to 28. The captions Dress1 to Dress6 stand only where
    // Setup_Sizes finds no heading to put in their place.
    for (int k = 1; k <= 6; ++k)
        c << column(QStringLiteral("Dress%1").arg(k), QStringLiteral("Pupil_Dress%1").arg(k));
    // Notes comes last, at position 29, so the dress columns before it keep their places if more
    // is added after it.
    c << column(QStringLiteral("Notes"), QStringLiteral("Pupil_Dress_Notes"));
    return c;
}

// Every column of a size row but its pupil id: a row with none of them set
// holds nothing.
const char* const SizeValueColumns[] = {
    "Pupil_Measure_Date",  "Pupil_Height",         "Pupil_Bust",           "Pupil_Waist",
    "Pupil_Hip",           "Pupil_Girth",          "Pupil_Wrist",          "Pupil_Head",
    "Pupil_Neck",          "Pupil_Ankle",          "Pupil_Shoulder_Wrist", "Pupil_Shoulder_Waist",
    "Pupil_Shoulder_Knee", "Pupil_Shoulder_Ankle", "Pupil_Waist_Knee",     "Pupil_Shoe",
    "Pupil_SoftShoe",      "Pupil_HardShoe",       "Pupil_Leotard",        "Pupil_Dress1",
    "Pupil_Dress2",        "Pupil_Dress3",         "Pupil_Dress4",         "Pupil_Dress5",
    "Pupil_Dress6",        "Pupil_Dress_Notes"};

// A read-only list with record selectors and whole-row selection.
data::DataGrid* listGrid(QWidget* parent, const char* name, const char* caption) {
    // The parent given here owns the grid in the Qt way, so callers keep a plain pointer and never
    // delete it.
    auto* g = new data::DataGrid(QString::fromLatin1(name), parent);
    ui::place(g, 120, 420, 5400, 2520);
    g->setCaption(QString::fromLatin1(caption));
    g->setRecordSelectors(true);
    g->setAllowUpdate(false);
    return g;
}

} // namespace

frm_Size::frm_Size() : ui::Screen(QStringLiteral("frm_Size")) {
    setWindowTitle(QStringLiteral("Pupil Measurements"));
    // Coordinates are in twips, as Form_Load shows by passing twipGeometry values back to
    // ui::place. At 1440 to the inch, 9600 by 7200 is about 6.7 by 5 inches.
    ui::place(this, 0, 0, 9600, 7200);
    mnu_DeleteAll =
        ui::addMenuEntry(menuBar(), QStringLiteral("mnu_DeleteAll"), QStringLiteral("&Delete All"));
    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    // The first two sources feed the lists and get their queries in Setup_Controls. data_Sizes
    // feeds the sizes grid and has no rows until Get_Register hands it a recordset.
    data_Courses = new data::RecordSource(QStringLiteral("data_Courses"), this);
    Data_Activities = new data::RecordSource(QStringLiteral("Data_Activities"), this);
    data_Sizes = new data::RecordSource(QStringLiteral("data_Sizes"), this);

    opt_Activities = ui::addControl<QRadioButton>(this, QStringLiteral("opt_Activities"), 120, 60,
                                                  2160, 285, QStringLiteral("List Activities"));
    opt_Courses = ui::addControl<QRadioButton>(this, QStringLiteral("opt_Courses"), 2400, 60, 2160,
                                               285, QStringLiteral("List Courses"));
    dbg_Course = listGrid(this, "dbg_Course", "Course List");
    dbg_Course->setDataSource(data_Courses);
    dbg_Course->setColumns({column(QStringLiteral("Title"), QStringLiteral("Course_Title")),
                            column(QStringLiteral("Description"), QStringLiteral("Description"))});
    dbg_Activities = listGrid(this, "dbg_Activities", "Activities");
    dbg_Activities->setDataSource(Data_Activities);
    // Exam_id is hidden from the user but is half of the key: loadFromListInUse passes it with
    // ActT_Date, so one exam held on two dates gives two registers.
    dbg_Activities->setColumns(
        {column(QStringLiteral("Date"), QStringLiteral("ActT_Date")),
         column(QStringLiteral("Activity"), QStringLiteral("ActT_Title")),
         column(QStringLiteral("Title"), QStringLiteral("Exam_Title")),
         column(QStringLiteral("Exam_id"), QStringLiteral("Exam_id"), false)});

    Label1 = ui::addControl<QLabel>(this, QStringLiteral("Label1"), 5700, 480, 1800, 285,
                                    QStringLiteral("Pupils in Register"));
    txt_Num_Records =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Num_Records"), 7560, 450, 960, 315);
    // The count and the status text are output only; without focus they are also skipped when the
    // user tabs through the screen.
    txt_Num_Records->setReadOnly(true);
    txt_Num_Records->setFocusPolicy(Qt::NoFocus);
    frame_status = ui::addControl<QGroupBox>(this, QStringLiteral("frame_status"), 5700, 960, 3780,
                                             780, QStringLiteral("Status Message"));
    txt_Status =
        ui::addControl<QLineEdit>(frame_status, QStringLiteral("txt_Status"), 120, 300, 3540, 345);
    txt_Status->setReadOnly(true);
    txt_Status->setFocusPolicy(Qt::NoFocus);
    cmd_Delete = ui::addControl<QPushButton>(this, QStringLiteral("cmd_Delete"), 5700, 1980, 1800,
                                             405, QStringLiteral("Delete Sizes"));
    cmd_Delete_All_Sizes =
        ui::addControl<QPushButton>(this, QStringLiteral("cmd_Delete_All_Sizes"), 7620, 1980, 1860,
                                    405, QStringLiteral("Delete ALL Sizes"));
    // With auto-default off, Qt does not choose a delete button as the one that Enter presses in a
    // dialog.
    cmd_Delete->setAutoDefault(false);
    cmd_Delete_All_Sizes->setAutoDefault(false);

    dbg_Register = new data::DataGrid(QStringLiteral("dbg_Register"), this);
    ui::place(dbg_Register, 120, 3060, 9360, 3660);
    dbg_Register->setCaption(QStringLiteral("Sizes"));
    dbg_Register->setRecordSelectors(false);
    dbg_Register->setAllowUpdate(true);
    dbg_Register->setDataSource(data_Sizes);
    dbg_Register->setColumns(sizeColumns());
    dbg_Register->setSplitColumns(2);

    connect(opt_Courses, &QRadioButton::clicked, this, [this] { opt_Courses_Click(); });
    connect(opt_Activities, &QRadioButton::clicked, this, [this] { opt_Activities_Click(); });
    // Both lists share the same two handlers; the text passed last only names the event in an
    // error report.
    connect(dbg_Course, &data::DataGrid::RowColChange, this,
            [this] { listRowColChange(dbg_Course, data_Courses, "dbg_course_RowColChange"); });
    connect(dbg_Activities, &data::DataGrid::RowColChange, this, [this] {
        listRowColChange(dbg_Activities, Data_Activities, "dbg_Activities_RowColChange");
    });
    connect(dbg_Course, &data::DataGrid::SelChange, this,
            [this] { listSelChange(dbg_Course, data_Courses, "dbg_course_SelChange"); });
    connect(dbg_Activities, &data::DataGrid::SelChange, this,
            [this] { listSelChange(dbg_Activities, Data_Activities, "dbg_Activities_SelChange"); });
    // The lists are never sorted.
    connect(dbg_Course, &data::DataGrid::HeadClick, this, [this] { dbg_Course->clearSelCols(); });
    connect(dbg_Activities, &data::DataGrid::HeadClick, this,
            [this] { dbg_Activities->clearSelCols(); });
    connect(dbg_Register, &data::DataGrid::BeforeColUpdate, this,
            [this](int col, const QVariant&, int* cancel) {
                dbg_Register_BeforeColUpdate(col, cancel);
            });
    connect(dbg_Register, &data::DataGrid::HeadClick, this,
            [this](int col) { dbg_Register_HeadClick(col); });
    // The error is reported here, and vbDataErrContinue then keeps the data control from showing a
    // message of its own for it.
    connect(data_Sizes, &data::RecordSource::Error, this, [this](int err, int* response) {
        gridError("data_Sizes_Error = ", err);
        *response = data::vbDataErrContinue;
    });
    connect(dbg_Course, &data::DataGrid::Error, this,
            [this](int err, int*) { gridError("dbg_Course_Error = ", err); });
    connect(dbg_Activities, &data::DataGrid::Error, this,
            [this](int err, int*) { gridError("dbg_Activities_Error = ", err); });
    connect(dbg_Register, &data::DataGrid::Error, this, [this](int err, int* response) {
        // Another user's change to the row or a lock of the file is no fault
        // of the program: the engine's own message says what happened, and
        // the row then shows what is stored.
        if (err != db::err::WriteConflict && err != db::err::CurrentlyLocked &&
            err != db::err::RecordDeleted)
            gridError("dbg_register_Error = ", err);
        *response = data::vbDataErrDisplay;
    });
    connect(cmd_Delete, &QPushButton::clicked, this, [this] { cmd_Delete_Click(); });
    connect(cmd_Delete_All_Sizes, &QPushButton::clicked, this,
            [this] { cmd_Delete_All_Sizes_Click(); });
    // The menu entry goes through the button, so both ways of asking for the deletion reach the
    // same handler and the same question.
    connect(mnu_DeleteAll, &QAction::triggered, this,
            [this] { ui::pressButton(cmd_Delete_All_Sizes); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

frm_Size::~frm_Size() = default;

// Meant for the catch blocks of this class: the exception is reported rather than passed on, so a
// failed step leaves the screen open.
void frm_Size::report(const std::exception& e, const QString& proc) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module, proc);
}

// The number is appended to the text, so error 13 in the course list is reported as
// "dbg_Course_Error = 13".
void frm_Size::gridError(const char* Proc, int DataError) {
    Glob_Handle_Error(Err_Control_Event, QStringLiteral("Unexpected error "), 64, Module,
                      QString::fromLatin1(Proc) + QString::number(DataError));
}

// --- Opening and closing ------------------------------------------------------------

void frm_Size::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    for (QWidget* w : {static_cast<QWidget*>(frame_status), static_cast<QWidget*>(opt_Activities),
                       static_cast<QWidget*>(opt_Courses)})
        ui::setBackColour(w, Glob_Form_BackColour);
    txt_Status->clear();
    // Both lists stand in one place; the activities show first.
    ui::place(dbg_Activities, ui::twipGeometry(dbg_Course).left(),
              ui::twipGeometry(dbg_Course).top(), ui::twipGeometry(dbg_Activities).width(),
              ui::twipGeometry(dbg_Activities).height());
    // setChecked does not emit clicked, so opt_Activities_Click does not run here and the two
    // lists have to be shown and hidden by hand.
    opt_Activities->setChecked(true);
    dbg_Activities->show();
    dbg_Course->hide();
    Setup_Controls();
    Insert_Missing_Sizes();
}

void frm_Size::Setup_Controls() {
    // Refreshing the lists below can move their current rows. While quiet_ is set,
    // listRowColChange and listSelChange return at once, so no register is loaded from a
    // half-prepared screen; the old value comes back on leaving, also after an exception.
    const QScopedValueRollback<bool> quiet(quiet_, true);
    try {
        // Setup_Sizes catches its own errors, so a failure to read the headings does not stop the
        // lists from being filled.
        Setup_Sizes();
        // Only the settings are made for data_Sizes, with no refresh, because its query depends on
        // the row chosen later. It is an updatable dynaset, unlike the two lists, which are
        // read-only snapshots.
        data_Sizes->setDatabaseName(DB_Database_Name);
        data_Sizes->setRecordsetType(data::vbRSTypeDynaset);
        data_Sizes->setReadOnly(false);
        // The course order is the name of a query from the settings; when it is blank, the query
        // ordering by title is used.
        const QString courseOrder = services::trimBlanks(Glob_Settings.Course_Order_Qry);
        const struct {
            data::RecordSource* source;
            QString recordSource;
        } lists[] = {
            {data_Courses,
             courseOrder.isEmpty() ? QStringLiteral("Qry_Order_Courses_Title") : courseOrder},
            {Data_Activities, QStringLiteral("Qry_Select_Registered_Activities")},
        };
        for (const auto& l : lists) {
            l.source->setDatabaseName(DB_Database_Name);
            l.source->setRecordSource(l.recordSource);
            l.source->setRecordsetType(data::vbRSTypeSnapShot);
            l.source->setReadOnly(true);
            l.source->refresh();
        }
        // A size saved or deleted changes no course: on a large school the
        // courses not read yet need not be read before each write, only when
        // the list shows them.
        if (data_Courses->isOpen() &&
            data_Courses->recordset()->fieldIndex(QStringLiteral("Course_id")) >= 0)
            data_Courses->recordset()->followWrites(QStringLiteral("Course_id"));
    } catch (const std::exception& e) {
        report(e, QStringLiteral("Setup_Controls"));
    }
}

// Replaces the dress captions with the headings kept in row 1 of Standard_Values. If
// Pupil_Dress2_Heading holds "Skirt", k is 2 and the column at ColFirstDress + 1 becomes "Skirt
// :". A Null or blank heading leaves that column's caption as it was, and a missing row leaves all
// six.
void frm_Size::Setup_Sizes() {
    try {
        std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
            QStringLiteral("SELECT * FROM Standard_Values WHERE stndrd_id = 1"),
            db::RecordsetType::Snapshot);
        if (!rs->eof()) {
            for (int k = 1; k <= 6; ++k) {
                const db::Value heading = rs->field(QStringLiteral("Pupil_Dress%1_Heading").arg(k));
                if (!heading.isNull() && !people::blank(heading.toString()))
                    dbg_Register->setColumnCaption(ColFirstDress - 1 + k,
                                                   heading.toString() + QStringLiteral(" :"));
            }
        }
        rs->close();
    } catch (const std::exception& e) {
        report(e, QStringLiteral("Setup_Sizes"));
    }
}

// Gives every pupil without a size row one that holds only the id, so that the left join in
// Get_Register finds a row to edit. Pupils who already have one are passed over, so it can run
// repeatedly, as it does on loading and after each deletion. NOT IN selects nothing once its list
// contains a Null, so the statement relies on Pupil_Id being filled in throughout Pupil_Sizes.
void frm_Size::Insert_Missing_Sizes() {
    try {
        // In key order: each new row then goes to the end of the key's
        // indexes, where in the order of any other index of Pupils every
        // row lands on a page of its own and the statement took twice as
        // long at a large school.
        DB_Database->execute(QStringLiteral("INSERT INTO Pupil_Sizes (Pupil_Id) SELECT Pupil_id "
                                            "FROM Pupils WHERE Pupil_id NOT IN "
                                            "(SELECT Pupil_Id FROM Pupil_Sizes) ORDER BY Pupil_id"),
                             db::dbFailOnError);
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error trying to insert sizes"),
                        64, Module);
    }
}

// Runs the clean-up only when the screen really closes: if leaveByCloseBox sets Cancel, the edit,
// the open sources and the empty rows are left as they are.
void frm_Size::Form_QueryUnload(int& Cancel, int UnloadMode) {
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
    if (Cancel)
        return;
    // An edit still held by the grid is written before the empty rows go.
    dbg_Register->commitRow();
    for (data::RecordSource* source : {data_Sizes, data_Courses, Data_Activities}) {
        // Each source has its own try, so that one failing to close does not keep the others open
        // or stop the deletion below.
        try {
            source->close();
        } catch (const std::exception& e) {
            frame::logCloseFailure(e, Module);
        }
    }
    try {
        // Builds one condition of the form "Pupil_Measure_Date IS NULL AND Pupil_Height IS NULL
        // AND ..." over all the value columns. A row with nothing but a note or a date is
        // therefore kept. A new column of Pupil_Sizes must also be added to SizeValueColumns, or
        // rows holding only that value would be deleted here.
        QStringList empty;
        for (const char* c : SizeValueColumns)
            empty << QString::fromLatin1(c) + QStringLiteral(" IS NULL");
        DB_Database->execute(QStringLiteral("DELETE FROM Pupil_Sizes WHERE ") +
                                 empty.join(QStringLiteral(" AND ")),
                             db::dbFailOnError);
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime,
                        QStringLiteral("Unexpected error trying to delete empty size records"), 64,
                        Module);
    }
}

// --- Choosing a register ----------------------------------------------------------------

void frm_Size::opt_Courses_Click() {
    // Only the lists change places. No register is loaded here, and the sizes on show stay until a
    // row is chosen in the list now visible.
    dbg_Course->show();
    dbg_Activities->hide();
}

void frm_Size::opt_Activities_Click() {
    dbg_Activities->show();
    dbg_Course->hide();
}

// Shows the sizes for one course or one activity. The option button decides which: with
// opt_Courses checked only the course arguments are read, otherwise only the activity ones, so the
// caller may pass empty values for the other side. Exceptions are reported here and do not reach
// the caller.
void frm_Size::Get_Register(std::int32_t CourseId, const QString& CourseTitle,
                            std::int32_t ActivityId, const QDate& ActivityDate,
                            const QString& ActivityTitle) {
    try {
        ui::setMousePointer(ui::MousePointer::Hourglass);
        dbg_Register->setCaption(QStringLiteral("Sizes of Pupils"));
        // The last register's count goes first, so that after a failure the box stays empty rather
        // than showing a number from another register.
        txt_Num_Records->clear();
        // The register's pupils come from the stored query; their size rows
        // are joined to it here, so that edits go to the sizes themselves.
        const QString registerQuery = opt_Courses->isChecked()
                                          ? QStringLiteral("Qry_Select_Sizes_By_Course")
                                          : QStringLiteral("Qry_Select_Sizes_By_Activity");
        // The left join keeps a pupil in the register even without a size row; Pupils_Pupil_id
        // then still holds the id while the columns from Pupil_Sizes are Null. That is why
        // cmd_Delete_Click collects its ids from Pupils_Pupil_id.
        db::QueryDef q = DB_Database->createQueryDef(
            QString(), QStringLiteral("SELECT R.Pupil_FirstName, R.Family_Name, R.Pupils_Pupil_id, "
                                      "Pupil_Sizes.* FROM ") +
                           registerQuery +
                           QStringLiteral(" AS R LEFT JOIN Pupil_Sizes ON R.Pupils_Pupil_id = "
                                          "Pupil_Sizes.Pupil_Id ORDER BY R.Family_Name, "
                                          "R.Pupil_FirstName"));
        QString title;
        if (opt_Courses->isChecked()) {
            q.setParameter(QStringLiteral("p_Course_id"), db::Value::fromLong(CourseId));
            title = CourseTitle;
        } else {
            q.setParameter(QStringLiteral("p_Exam_id"), db::Value::fromLong(ActivityId));
            q.setParameter(QStringLiteral("p_Date"), db::Value::fromDate(ActivityDate));
            title = ActivityTitle;
        }
        dbg_Register->setCaption(QStringLiteral("Sizes of Pupils") + QStringLiteral(" on ") +
                                 ui::isolatedPart(title));
        // A dynaset is needed because the grid writes back through it. Pupil_Sizes is the table
        // named, as the editable columns of the grid all belong to it.
        data_Sizes->setRecordset(
            q.openRecordset(db::RecordsetType::Dynaset, QStringLiteral("Pupil_Sizes")));
        data_Sizes->updateControls();
        txt_Num_Records->setText(QString::number(data_Sizes->recordCount()));
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        // The pointer has to be reset on this path too, or the hourglass would stay after an
        // error.
        ui::setMousePointer(ui::MousePointer::Default);
        report(e, QStringLiteral("Get_Register"));
    }
}

// Loads the register for the current row of the list the option buttons select. False means that
// list has no current row and nothing was touched. True means a load was tried, not that it
// succeeded, since Get_Register handles its own errors.
bool frm_Size::loadFromListInUse() {
    if (opt_Courses->isChecked()) {
        if (!data_Courses->hasCurrentRow())
            return false;
        Get_Register(data_Courses->field(QStringLiteral("Course_id")).toLong(),
                     data_Courses->field(QStringLiteral("Course_Title")).toString(), 0, QDate(),
                     QString());
    } else {
        if (!Data_Activities->hasCurrentRow())
            return false;
        Get_Register(0, QString(), Data_Activities->field(QStringLiteral("Exam_id")).toLong(),
                     Data_Activities->field(QStringLiteral("ActT_Date")).toQDate(),
                     Data_Activities->field(QStringLiteral("Exam_Title")).toString());
    }
    return true;
}

// Marks the list's current row as selected, so the user sees which register is on show, and then
// loads it. An empty list, or one without a current row, leaves the sizes grid alone.
void frm_Size::listRowColChange(data::DataGrid* Grid, data::RecordSource* Source,
                                const char* Proc) {
    try {
        if (quiet_ || Source->isEmpty() || !Source->hasCurrentRow())
            return;
        Grid->addSelBookmark(Source->bookmark());
        loadFromListInUse();
    } catch (const std::exception& e) {
        report(e, QString::fromLatin1(Proc));
    }
}

// Loads the register when the user selects a row by its record selector; a click on a column
// heading ends in the branch that only clears the selection.
void frm_Size::listSelChange(data::DataGrid* Grid, data::RecordSource* Source, const char* Proc) {
    try {
        if (quiet_)
            return;
        // A selection of columns is no choice of a register.
        if (Grid->SelStartCol() >= 0) {
            // The clearing is no choice either.
            const QScopedValueRollback<bool> quiet(quiet_, true);
            Grid->clearSelCols();
            return;
        }
        if (!Source->hasCurrentRow())
            return;
        loadFromListInUse();
    } catch (const std::exception& e) {
        report(e, QString::fromLatin1(Proc));
    }
}

// --- Editing and sorting the sizes ---------------------------------------------------------

void frm_Size::dbg_Register_BeforeColUpdate(int ColIndex, int* Cancel) {
    // Any change of a row dates it today, unless a date was typed for it in
    // this same edit; a refused cell keeps the stamp.
    if (people::blank(dbg_Register->columnText(ColDateMeasured)) ||
        !dbg_Register->columnChanged(ColDateMeasured))
        dbg_Register->setColumnText(ColDateMeasured,
                                    data::formatValue(db::Value::fromDate(QDate::currentDate()),
                                                      Glob_Formats.Fmt_Long_Date));
    // Read after the stamp, so a date cell that was just cleared is checked with today's date in
    // it and not as blank text.
    const QString text = dbg_Register->columnText(ColIndex);
    bool refused = false;
    // The date must read as a date and positions ColFirstNumber to ColLastNumber, both included,
    // as single-precision numbers. Shoe, leotard, dress and notes columns are taken as typed.
    if (ColIndex == ColDateMeasured)
        refused = !people::readsAs(text, db::DataType::Date);
    else if (ColIndex >= ColFirstNumber && ColIndex <= ColLastNumber)
        refused = !people::readsAs(text, db::DataType::Single);
    if (refused) {
        QApplication::beep();
        *Cancel = 1;
    }
}

// Sorts by the clicked column, but only when no edit is pending in the grid. With a pending edit,
// this click serves to leave the row and the user clicks again to sort.
void frm_Size::dbg_Register_HeadClick(int ColIndex) {
    try {
        if (dbg_Register->DataChanged()) {
            // Moving off the row writes it; the rows are sorted by the next
            // click.
            if (dbg_Register->rowCount() > 1) {
                // The target must differ from the present row, or nothing would be left and
                // written. If FirstRow is 0, an edit in row 0 moves to row 1 and an edit in row 5
                // moves to row 0. With a single row there is nowhere to go, hence the count test.
                const int first = dbg_Register->FirstRow();
                dbg_Register->setRow(dbg_Register->Row() == first ? first + 1 : first);
            }
            dbg_Register->clearSelCols();
            return;
        }
        ui::setMousePointer(ui::MousePointer::Hourglass);
        dbg_Register->sortRows(ColIndex);
        dbg_Register->clearSelCols();
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        ui::setMousePointer(ui::MousePointer::Default);
        report(e, QStringLiteral("dbg_Register_HeadClick"));
    }
}

// --- Deleting ---------------------------------------------------------------------------------

void frm_Size::reloadAfterDeletion() {
    // The empty rows must be back before the register is read; otherwise the pupils just deleted
    // would join to no size row and show without one to edit.
    Insert_Missing_Sizes();
    // With no row chosen in the list in use, the register on show is read
    // again so that it never shows sizes that are gone.
    if (!loadFromListInUse() && data_Sizes->isOpen()) {
        data_Sizes->requery();
        txt_Num_Records->setText(QString::number(data_Sizes->recordCount()));
    }
}

// Deletes the size rows of the pupils in the register on show, whichever list is visible now. The
// pupils themselves stay, and reloadAfterDeletion gives them empty rows again.
void frm_Size::cmd_Delete_Click() {
    try {
        // What an earlier deletion said is not left on show over this one.
        txt_Status->clear();
        // This test also protects the statement built below, which needs at least one id between
        // the brackets of its IN list.
        if (!data_Sizes->isOpen() || data_Sizes->isEmpty()) {
            txt_Status->setText(QStringLiteral("No data to delete"));
            return;
        }
        // No is the default button, so pressing Enter straight away deletes nothing. The pending
        // edit is dropped only after a Yes, so declining leaves it in the grid.
        if (ui::messageBox(QStringLiteral("Do you really want to delete the sizing information ") +
                               QStringLiteral("for these pupils?"),
                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                           ui::AnswerNo) != ui::AnswerYes) {
            txt_Status->setText(QStringLiteral("Deletion cancelled"));
            return;
        }
        ui::setMousePointer(ui::MousePointer::Hourglass);
        // The sizes about to go are not written first.
        dbg_Register->cancelRow();
        std::vector<std::int32_t> ids;
        // The ids are read by stepping through a clone, not by moving data_Sizes, which the grid
        // is bound to.
        std::unique_ptr<db::Recordset> rows = data_Sizes->clone();
        rows->moveFirst();
        while (!rows->eof()) {
            ids.push_back(rows->field(QStringLiteral("Pupils_Pupil_id")).toLong());
            rows->moveNext();
        }
        rows->close();
        // Each id becomes a typed parameter. For pupils 7 and 12 the statement reads "PARAMETERS
        // p_Id0 Long, p_Id1 Long; DELETE FROM Pupil_Sizes WHERE Pupil_Id IN (p_Id0, p_Id1)", and
        // the loop after it sets p_Id0 to 7 and p_Id1 to 12. A pupil listed twice only repeats an
        // id, which IN allows.
        QStringList declared, names;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            names << QStringLiteral("p_Id%1").arg(i);
            declared << names.last() + QStringLiteral(" Long");
        }
        db::QueryDef q = DB_Database->createQueryDef(
            QString(), QStringLiteral("PARAMETERS ") + declared.join(QStringLiteral(", ")) +
                           QStringLiteral("; DELETE FROM Pupil_Sizes WHERE Pupil_Id IN (") +
                           names.join(QStringLiteral(", ")) + QStringLiteral(")"));
        for (std::size_t i = 0; i < ids.size(); ++i)
            q.setParameter(names[qsizetype(i)], db::Value::fromLong(ids[i]));
        q.execute(db::dbFailOnError);
        reloadAfterDeletion();
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        ui::setMousePointer(ui::MousePointer::Default);
        report(e, QStringLiteral("cmd_Delete"));
    }
}

// Empties Pupil_Sizes for every pupil, not just those on show, so it needs no open register and
// does not test for one.
void frm_Size::cmd_Delete_All_Sizes_Click() {
    try {
        txt_Status->clear();
        if (ui::messageBox(QStringLiteral("Do you really want to delete ALL sizing information"),
                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                           ui::AnswerNo) != ui::AnswerYes) {
            txt_Status->setText(QStringLiteral("Deletion cancelled"));
            return;
        }
        // The pending edit is dropped before the delete, as its row is about to go; written
        // afterwards it would aim at a row that no longer exists.
        dbg_Register->cancelRow();
        DB_Database->execute(QStringLiteral("DELETE FROM Pupil_Sizes"), db::dbFailOnError);
        reloadAfterDeletion();
    } catch (const std::exception& e) {
        report(e, QStringLiteral("cmd_Delete_All_Sizes"));
    }
}

// Also handed to leaveByCloseBox in Form_QueryUnload, so the menu and the close box share one way
// out.
void frm_Size::mnu_Exit_Click() {
    Glob_Change_Form(this, nullptr, false);
}

void frm_Size::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextId);
}
