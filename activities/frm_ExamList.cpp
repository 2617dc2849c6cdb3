/*
 * Plans the timetable of one exam day. Choosing a date makes Get_Register list the entries without
 * a time and Setup_Grid build the slots and breaks from the entries that have one. Adding pupils
 * or deleting a slot writes to the database at once through Update_Register, while a new start
 * time, extra minutes or a break only recalculates times and marks rows until Handle_Update stores
 * them. Marked rows block a change of date and prompt a question on leaving. shownEntries_ keeps
 * what was last read or written for an entry, so that a change by another user is noticed, and
 * loading_ and moving_ silence row events that the code causes itself.
 */
#include "activities/frm_ExamList.h"

#include "activities/datesscreen.h"
#include "datastore/Global_DB_Handling.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/textdirection.h"
#include "screenkit/screenparts.h"
#include "screenkit/storedqueries.h"
#include "screenkit/textboxgridboxes.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

using namespace activities::examtimetable;

namespace {

const QString Tag = QStringLiteral("fexamlist");
// What a drag of register rows carries; the rows themselves are the
// register's chosen rows.
const QString RegisterRowsMime = QStringLiteral("application/x-brevalto-exam-register");
const QString CrLf = QStringLiteral("\r\n");
constexpr int GridLeft = 8280;
constexpr int HeaderTop = 120;
constexpr int HeaderHeight = 285;
// The number of rows that exist as boxes at one time, not a limit on the day: the grid keeps its
// rows in Grid.Data and scrolls them through these boxes.
constexpr int VisibleRows = 14;

// The header boxes' tool tips, Calcultd to id.
const QString HeaderTips[] = {
    QStringLiteral("Time calculated from the start time, duration and extra"),
    QStringLiteral("Time currently stored in the database"),
    QStringLiteral("Duration (in minutes) of exam (from Activities screen)"),
    QStringLiteral("Extra minutes needed due to extra pupils in the exam - you can change these "
                   "and it may be negative!"),
    QStringLiteral("Number of pupils taking the exam together"),
    QStringLiteral("Title of the exam (from Activities screen)"),
    QString(),
    QString(),
};

// Whether the entry is still stored.
bool entryStored(qint64 id) {
    db::QueryDef select = DB_Database->createQueryDef(
        QString(), QStringLiteral("PARAMETERS p_Result_id Long; SELECT Results_id FROM "
                                  "Exam_Results WHERE Results_id = p_Result_id;"));
    select.setParameter(QStringLiteral("p_Result_id"), db::Value::fromLong(qint32(id)));
    // A newly opened recordset reads the table as it is now, whereas the register's own rows may
    // date from an earlier load.
    std::unique_ptr<db::Recordset> rs = select.openRecordset(db::RecordsetType::Snapshot);
    const bool stored = !rs->eof();
    rs->close();
    return stored;
}

} // namespace

BREVALTO_REGISTER_SCREEN(frm_ExamList);

// Builds widgets and connections but reads no data. The record sources get their queries in
// Setup_Controls when the form loads.
frm_ExamList::frm_ExamList() : ui::Screen(QStringLiteral("frm_ExamList")) {
    // The connections further down use DBG_Dates and Data_Dates, so this call has to come before
    // them.
    activities::openDatesScreen(this, QStringLiteral("Pupils taking part in Exams"), 16860, 6960,
                                QStringLiteral("Activity Dates"), 120, 120, 3000, 4920,
                                {data::lockedColumn("Date", "ActT_Date", 1260),
                                 data::lockedColumn("Title", "ActT_Title", 1500)});
    data_Register = new data::RecordSource(QStringLiteral("data_Register"), this);

    dbg_Register =
        screenkit::addShowingGrid(this, QStringLiteral("dbg_Register"), QStringLiteral("Register"),
                                  data_Register, 3240, 120, 4920, 4920,
                                  {data::lockedColumn("Title", "Exam_Title", 1500),
                                   data::lockedColumn("Pupil", "DisplayName", 1500),
                                   data::lockedColumn("Result id", "Results_id", 840),
                                   data::lockedColumn("Duration", "Exam_Duration", 840)});
    // The grid keeps the other chosen rows when a chosen one is pressed, so
    // that they can be dragged together.
    dbg_Register->setDragEnabled(true);
    // Mouse events of a scrolling view arrive at its viewport and not at the view, so a filter on
    // the grid itself would miss the presses and moves that begin a drag.
    dbg_Register->viewport()->installEventFilter(this);

    // The header boxes stand in one row; the grid places the cell boxes
    // under them. Register rows are dropped on the cells. Exam titles such as
    // "Contemporary Grade 5 Exam" fit whole; the times and counts need little.
    screenkit::addTextBoxGridBoxes(this, Grid, GridLeft, HeaderTop, HeaderHeight,
                                   {800, 700, 800, 600, 660, 2160, 2100, 60}, VisibleRows);
    // Header boxes count from 0, while the columns of Grid.Data count from 1. The tips have to
    // keep the order of the columns in Setup_Grid_Columns.
    for (int i = 0; i < Row::ColumnCount; ++i)
        Grid.Hdr[i]->setToolTip(HeaderTips[i]);
    // A line edit would take dropped text into itself. The filter sees the drop first and treats
    // it as a drop on a timetable row.
    for (const QPointer<QLineEdit>& cell : Grid.Element) {
        cell->setAcceptDrops(true);
        cell->installEventFilter(this);
    }

    lbl_Counters = ui::addControl<QLabel>(this, QStringLiteral("lbl_Counters"), 120, 5160, 8040,
                                          285, QString());
    frame_status = frame::addStatusBox(this, 5520, txt_Status);
    ui::place(frame_status, 120, 5520, 8040, 780);
    ui::place(txt_Status, 120, 300, 7800, 345);

    cmd_Update = frame::addButton(this, "cmd_Update", QStringLiteral("&Update"), 8280, 5760, 1380);
    Label1 = frame::addLabel(this, "Label1", QStringLiteral("Start Time"), 9840, 5400, 1200);
    txt_Start = ui::addControl<QLineEdit>(this, QStringLiteral("txt_Start"), 9840, 5760, 1200, 345);
    txt_Start->setToolTip(QStringLiteral("Enter the start time of the exam session e.g. 09:00"));
    cmd_Add_Pupil =
        frame::addButton(this, "cmd_Add_Pupil", QStringLiteral("Add &Pupils"), 11220, 5760, 1500);
    cmd_Add_Break =
        frame::addButton(this, "cmd_Add_Break", QStringLiteral("Add &Break"), 12900, 5760, 1500);
    cmd_Delete_Slot =
        frame::addButton(this, "cmd_Delete_Slot", QStringLiteral("&Delete "), 14580, 5760, 1500);

    ui::onKeyPress(txt_Start, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
    // The handler leaves the cancel flag alone, so a wrong start time brings a notice but does not
    // hold the user in the field.
    ui::onValidate(txt_Start, [this](bool&) { txt_Start_Validate(); });
    connect(cmd_Update, &QPushButton::clicked, this, [this] { cmd_Update_Click(); });
    connect(cmd_Add_Pupil, &QPushButton::clicked, this, [this] { cmd_Add_Pupil_Click(); });
    connect(cmd_Add_Break, &QPushButton::clicked, this, [this] { cmd_Add_Break_Click(); });
    connect(cmd_Delete_Slot, &QPushButton::clicked, this, [this] { cmd_Delete_Slot_Click(); });
    connect(DBG_Dates, &data::DataGrid::RowColChange, this,
            [this](const QByteArray&, int) { datesRowChanged(); });
    connect(dbg_Register, &data::DataGrid::RowColChange, this,
            [this](const QByteArray&, int) { registerRowChanged(); });
    // A click on a heading is taken as "choose every row". The column selection it leaves is
    // removed first.
    connect(dbg_Register, &data::DataGrid::HeadClick, this, [this](int) {
        dbg_Register->clearSelCols();
        dbg_Register_HeadClick();
    });
    connect(DBG_Dates, &data::DataGrid::HeadClick, this,
            [this](int) { DBG_Dates->clearSelCols(); });

    connect(DBG_Dates, &data::DataGrid::Error, this, [](int number, int* response) {
        // 3426: an action the grid cancelled itself; nothing to tell.
        if (number != 3426)
            Glob_Handle_Error(Err_Control_Event,
                              QStringLiteral("Unexpected error in dbg_dates. Error = ") +
                                  QString::number(number),
                              64, Tag);
        *response = 0;
    });
    connect(Data_Dates, &data::RecordSource::Error, this, [](int number, int* response) {
        Glob_Handle_Error(Err_Control_Event, QStringLiteral("Unexpected error "), 64, Tag,
                          QStringLiteral("data_Dates_Error = ") + QString::number(number));
        *response = 0;
    });
    connect(data_Register, &data::RecordSource::Error, this, [](int number, int*) {
        Glob_Handle_Error(Err_Control_Event, QStringLiteral("Unexpected error "), 64, Tag,
                          QStringLiteral("data_Register_Error = ") + QString::number(number));
    });
    connect(dbg_Register, &data::DataGrid::Error, this, [](int number, int*) {
        Glob_Handle_Error(Err_Control_Event, QStringLiteral("Unexpected error "), 64, Tag,
                          QStringLiteral("dbg_register_Error = ") + QString::number(number));
    });
}

void frm_ExamList::reportUnexpected(const std::exception& e, const QString& proc, short buttons) {
    reportException(e, Err_Runtime,
                    buttons == 64 ? QStringLiteral("Unexpected error ")
                                  : QStringLiteral("Unexpected error"),
                    buttons, Tag, proc);
}

// Gives null for an index outside the grid and for a box already destroyed, so callers have one
// case to test.
QLineEdit* frm_ExamList::cellBox(int Index) const {
    return Index >= 0 && Index < Grid.Element.size() ? Grid.Element[Index].data() : nullptr;
}

// Grid.Data is addressed by column and then row, both from 1. The values are collected in column
// order because Row::fromValues relies on that order.
Row frm_ExamList::row(int r) const {
    QStringList values;
    for (int col = 1; col <= Row::ColumnCount; ++col)
        values << Grid.Data[col][r];
    return Row::fromValues(values);
}

// The list counts from 0 and the grid from 1, so grid row 1 is item 0. Calculate_Times and
// Handle_Update rely on this shift.
QList<Row> frm_ExamList::rows() const {
    QList<Row> out;
    for (int r = 1; r <= Grid.Row_Count; ++r)
        out << row(r);
    return out;
}

// Whether a row has an unstored time is kept as the colour of its calculated cell. Recolouring
// that cell for another purpose would therefore change what Handle_Update writes and what
// OK_TO_Exit answers. A row outside the grid gives 0.
qint32 frm_ExamList::rowMark(int r) const {
    if (r < 1 || r > Grid.Row_Count)
        return 0;
    return Grid.Rows[r].Colours[ColCalculated];
}

void frm_ExamList::showMessages(const QStringList& messages) {
    for (const QString& m : messages)
        ui::messageBox(m, 0);
}

// With noRedisplay set, many rows can be added without drawing each one; the caller then has to
// refresh the grid, as Setup_Grid does.
void frm_ExamList::appendRow(const Row& r, bool noRedisplay) {
    txg_add_row(this, Grid, noRedisplay, r.values());
}

// --- Set-up --------------------------------------------------------------------------------

void frm_ExamList::Form_Load() {
    // Opening the sources moves the dates grid. The flag keeps datesRowChanged quiet until
    // Form_Activate has loaded the first day and remembered its bookmark.
    loading_ = true;
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    txt_Status->clear();
    lbl_Counters->clear();
    Setup_Controls();
    Setup_Grid_Columns();
    // The object is a child of the screen and is destroyed with it. It is created after
    // Setup_Grid_Columns has initialised the grid it reports on.
    auto* events = new TextBoxGridEvents(this, Grid, this);
    connect(events, &TextBoxGridEvents::elementClicked, this,
            [this](int index) { txg_Element_Click(index); });
    connect(events, &TextBoxGridEvents::elementLeft, this,
            [this](int index) { txg_Element_Validate(index); });
    connect(events, &TextBoxGridEvents::vscrollChanged, this,
            [this] { txg_vscroll_change(this, Grid); });
    connect(events, &TextBoxGridEvents::hscrollChanged, this,
            [this] { txg_hscroll_change(this, Grid); });
}

void frm_ExamList::Setup_Controls() {
    // The former value is kept and put back instead of plain false, so a caller that had already
    // silenced the events finds them still silenced. The restore stands after the catch and so
    // also runs when opening a source fails.
    const bool wasMoving = moving_;
    moving_ = true;
    try {
        data_Register->setDatabaseName(DB_Database_Name);
        // This query finds no entry. It gives the register an open, empty source until
        // Get_Register puts the real recordset of a date in its place.
        data_Register->setRecordSource(
            QStringLiteral("Select Results_id from Exam_Results where Results_id = 0"));
        data_Register->setReadOnly(true);
        data_Register->setRecordsetType(data::vbRSTypeDynaset);
        data_Register->setOptions(data::dbConsistent | data::dbSeeChanges);
        data_Register->refresh();
        Data_Dates->setDatabaseName(DB_Database_Name);
        Data_Dates->setRecordSource(QStringLiteral("Qry_Select_Dates_Of_Exams_Only"));
        Data_Dates->setReadOnly(true);
        Data_Dates->setRecordsetType(data::vbRSTypeDynaset);
        Data_Dates->setOptions(data::dbConsistent);
        Data_Dates->refresh();
        DBG_Dates->setColumnFormat(0, Glob_Formats.Fmt_Date);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Controls"));
    }
    moving_ = wasMoving;
}

void frm_ExamList::Setup_Grid_Columns() {
    // The order here is the order of the Row values, the column constants and the header tips, so
    // a new column has to be added in all of them. Extra is the one cell the user can edit. The id
    // column is hidden but needed, because it carries the entry ids of the slot to the writes.
    const struct {
        const char* header;
        qint16 kind;
        bool tip;
        qint32 colour;
    } columns[] = {
        {"Calcultd", txg_ReadOnly, false, 0}, {"Time", txg_ReadOnly, false, 0},
        {"Duration", txg_ReadOnly, false, 0}, {"Extra", txg_Editable, false, Extra_Colour},
        {"Pupils", txg_ReadOnly, false, 0},   {"Exam", txg_ReadOnly, true, 0},
        {"Names", txg_ReadOnly, true, 0},     {"id", txg_Hidden, false, 0},
    };
    QList<txg_Column> cols;
    for (const auto& c : columns)
        cols << txg_Column{QString::fromLatin1(c.header), c.kind, c.tip, c.colour};
    txg_Initialise(this, Grid, txg_RowHighlight, cols);
}

void frm_ExamList::Form_Activate() {
    try {
        // Without dates the method returns with loading_ still set, so row events of the empty
        // list go on being ignored.
        if (Data_Dates->isEmpty()) {
            txt_Status->setText(QStringLiteral("There are NO Dates"));
            return;
        }
        Get_Register();
        // The bookmark is stored before the events are let through, because datesRowChanged
        // compares against it to tell a new date from the one already loaded.
        loadedDate_ = DBG_Dates->Bookmark();
        loading_ = false;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Form_Activate"));
    }
}

// --- Loading the day -----------------------------------------------------------------------

void frm_ExamList::Get_Register() {
    // Without a current date there is nothing to ask the queries for, so the register and the
    // timetable are left as they are.
    if (!Data_Dates->isOpen() || Data_Dates->isEmpty() || !Data_Dates->hasCurrentRow())
        return;
    ui::BusyPointer busy;
    try {
        const db::Value date = Data_Dates->field(QStringLiteral("ActT_Date"));
        dbg_Register->setCaption(
            QStringLiteral("Pupils without times on ") +
            ui::valuePart(ui::formatDate(screenkit::dayOf(date), Glob_Formats.Fmt_Date)));
        db::QueryDef query = screenkit::storedQuery(
            QStringLiteral("Qry_Exam_Timetable_Pupils_Without_Times"), {{"par_date", date}});
        const bool wasMoving = moving_;
        // Replacing the recordset changes the current row. Without the flag, registerRowChanged
        // would choose a pupil whom the user never picked.
        moving_ = true;
        data_Register->setRecordset(query.openRecordset(db::RecordsetType::Dynaset));
        // Bookmarks belong to the recordset they came from and mean nothing in the new one.
        dbg_Register->clearSelBookmarks();
        moving_ = wasMoving;
        // The untimed entries are remembered here and the timed ones while Setup_Grid reads them,
        // so both kinds can later be checked for changes by others.
        rememberRegister();
        Setup_Grid();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Register"));
    }
}

void frm_ExamList::Setup_Grid() {
    // Rebuilds the timetable from what is stored, so rows and marks not yet saved are dropped. The
    // grid, status and counters are emptied first, so a day without entries does not show remains
    // of the one before.
    try {
        txg_clear(this, Grid);
        txt_Status->clear();
        lbl_Counters->clear();
        if (!Data_Dates->isOpen() || Data_Dates->isEmpty()) {
            txt_Status->setText(QStringLiteral("There are no dates"));
            return;
        }
        const db::Value date = Data_Dates->field(QStringLiteral("ActT_Date"));
        if (const std::optional<qint64> total =
                screenkit::storedCount(QStringLiteral("Qry_Exam_Timetable_Count_Pupils"),
                                       {{"par_date", date}}, QStringLiteral("TotalPupils")))
            lbl_Counters->setText(QStringLiteral("There are ") + QString::number(*total) +
                                  QStringLiteral(" registered exams"));

        // The entries are gathered before a row is built, because one row can stand for several
        // entries: it holds a pupil count and lists of names and ids.
        QList<StoredEntry> entries;
        std::unique_ptr<db::Recordset> rs = screenkit::openStoredQuery(
            QStringLiteral("Qry_Exam_Timetable_Pupils_Times"), {{"par_date", date}});
        while (!rs->eof()) {
            // The values are noted at the moment they are read, since they are what
            // Update_Register later expects to find in the database.
            rememberShownEntry(*rs);
            entries << StoredEntry{rs->field(QStringLiteral("Results_Time_txt")).toString(),
                                   rs->field(QStringLiteral("Exam_Duration")).toString(),
                                   rs->field(QStringLiteral("Exam_Title")).toString(),
                                   rs->field(QStringLiteral("DisplayName")).toString(),
                                   rs->field(QStringLiteral("Results_id")).toString()};
            rs->moveNext();
        }
        rs->close();
        // A day without timed entries keeps the start time already in the box and shows just the
        // total in the counter.
        if (entries.isEmpty())
            return;

        const LoadedDay day = buildDay(entries);
        // The start time has to be in its box before Calculate_Times, which reads it from there.
        txt_Start->setText(day.StartTime);
        showMessages(day.Messages);
        if (!day.Status.isEmpty())
            txt_Status->setText(day.Status);
        // The rows are added undrawn, then get their calculated times, and are shown together by
        // the refresh.
        for (const Row& r : day.Rows)
            appendRow(r, true);
        Calculate_Times();
        txg_refresh(this, Grid);
        lbl_Counters->setText(lbl_Counters->text() + QStringLiteral(" of which, ") +
                              QString::number(day.TimedEntries) +
                              QStringLiteral(" pupils have times"));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Grid"));
    }
}

// --- Times ---------------------------------------------------------------------------------

void frm_ExamList::Calculate_Times() {
    // Works from the start time and the rows as they stand. It writes only the calculated column
    // and its mark; the column with the stored time stays as loaded, so the two can be compared on
    // screen.
    const std::optional<QList<CalculatedRow>> times = calculateTimes(txt_Start->text(), rows());
    // An unreadable start time leaves the former calculated times and marks in place, so unsaved
    // rows still count as unsaved.
    if (!times) {
        ui::messageBox(QStringLiteral("Please enter a valid start time"), 0);
        return;
    }
    // While this flag is set, txg_Element_Validate returns at once, so values written here are not
    // taken for typing.
    const bool wasBusy = Grid.No_Cell_Events;
    Grid.No_Cell_Events = true;
    for (int r = 1; r <= Grid.Row_Count; ++r) {
        const CalculatedRow& c = (*times)[r - 1];
        Grid.Data[ColCalculated][r] = c.Calculated;
        // Each recalculation sets the mark anew in both directions: a row whose time comes back to
        // an unmarked state is no longer waiting to be saved.
        Grid.Rows[r].Colours[ColCalculated] = c.Marked ? Changed_Mark : Unchanged_Mark;
    }
    Grid.No_Cell_Events = wasBusy;
}

// Position may be one past the last row, as cmd_Add_Break_Click uses it to find where the day
// ends. Callers have to test OK before using Time, because Time is assigned even when no usable
// time was found.
void frm_ExamList::Determine_Time(int Position, QString& Time, bool& OK) {
    try {
        const DeterminedTime t = determineTime(rows(), Position, txt_Start->text());
        showMessages(t.Messages);
        Time = t.Time;
        OK = t.OK;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Determine_Time"), 0);
        Time.clear();
        OK = false;
    }
}

// True when no row is marked as unstored. An exception answers false, so in doubt the screen
// behaves as if changes were outstanding.
bool frm_ExamList::OK_TO_Exit() {
    try {
        for (int r = 1; r <= Grid.Row_Count; ++r)
            if (rowMark(r) != Unchanged_Mark)
                return false;
        return true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("OK_TO_Exit"), 0);
        return false;
    }
}

// --- Changing the day ----------------------------------------------------------------------

void frm_ExamList::Add_Break(int Position, const QString& StartTime, const QString& Minutes) {
    // Puts a break before the row at Position, or at the end when Position is not an existing row;
    // callers pass -1 for that. Times are not recalculated here, so callers have to do it
    // afterwards.
    try {
        const Row b = breakRow(StartTime, Minutes);
        if (Position >= 1 && Position <= Grid.Row_Count) {
            // Read before the insertion, which can shift the highlight. With a break put at
            // highlighted row 4, the former row 4 becomes row 5 and the highlight is set back to
            // 4, on the break.
            const int highlighted = Grid.Highlight_Row;
            txg_insert_row(this, Grid, Position, b.values());
            // A highlight on the row the break displaces falls on the break.
            if (highlighted == Position)
                Grid.Highlight_Row = qint16(Position);
            txg_redisplay(this, Grid);
        } else {
            appendRow(b, false);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Add_Break"), 0);
    }
}

// Adds the chosen register rows to the highlighted slot, or to a new one at the end. Checks come
// first, then the grid changes, and the database writes come last, so a refused choice leaves both
// as they were.
void frm_ExamList::Handle_Add_Pupil() {
    try {
        txt_Status->clear();
        const QList<QByteArray> chosen = dbg_Register->SelBookmarks();
        if (chosen.isEmpty() || !data_Register->isOpen()) {
            ui::messageBox(QStringLiteral("Please select a Pupil to add"), 0);
            return;
        }
        Selection selection;
        {
            const bool wasMoving = moving_;
            moving_ = true;
            // Visiting the chosen rows makes each one current for a moment, hence the silenced row
            // events around the loop.
            for (const QByteArray& bookmark : chosen) {
                data_Register->setBookmark(bookmark);
                const QString exam = data_Register->field(QStringLiteral("Exam_Title")).toString();
                // The first row sets the exam and the others must match it, since one slot has one
                // title and one duration.
                if (selection.Ids.isEmpty()) {
                    selection.Exam = exam;
                } else if (exam != selection.Exam) {
                    moving_ = wasMoving;
                    ui::messageBox(QStringLiteral("There are mixed exams in your selection. ") +
                                       CrLf + QStringLiteral("Please select again."),
                                   0);
                    return;
                }
                // Overwritten by each row. This is harmless because the rows that get this far
                // share the same exam.
                selection.Duration =
                    data_Register->field(QStringLiteral("Exam_Duration")).toString();
                selection.Names << data_Register->field(QStringLiteral("DisplayName")).toString();
                selection.Ids << data_Register->field(QStringLiteral("Results_id")).toString();
            }
            moving_ = wasMoving;
        }
        // An entry another user has taken off the register since it was
        // listed would be shown in a slot yet stored nowhere: nothing of
        // the choice is added, and the register shows what is there now.
        QStringList gone;
        // An id that cannot be read becomes 0, which matches no entry, so that row is reported as
        // gone as well.
        for (int i = 0; i < selection.Ids.size(); ++i)
            if (!entryStored(readWhole(selection.Ids[i]).value_or(0)))
                gone << selection.Names[i];
        if (!gone.isEmpty()) {
            ui::messageBox(
                QStringLiteral("Taken off the register by another user since it was shown: ") +
                    gone.join(ListSeparator) + CrLf + QStringLiteral("No pupil has been added."),
                0);
            refreshRegister();
            txt_Status->setText(QStringLiteral("Pupils not added: the register has changed"));
            return;
        }

        // Without a valid highlight an empty row is appended as the target. It is only
        // provisional: each refusal below calls dropAppended, so no empty row is left behind.
        int target = Grid.Highlight_Row;
        const bool appended = target < 1 || target > Grid.Row_Count;
        if (appended) {
            appendRow(Row(), false);
            target = Grid.Row_Count;
            txg_highlight(this, Grid, target);
            txt_Status->setText(QStringLiteral("Pupil added to the end"));
        }
        // Only works out the outcome: a refusal, the new contents of the row, whether a time is
        // still missing and what remains of a break. The grid is not changed until the row is
        // amended below.
        Placement placed = placeEntries(row(target), selection);
        auto dropAppended = [&] {
            if (appended)
                txg_remove_row(this, Grid, target);
        };
        if (!placed.Refusal.isEmpty()) {
            dropAppended();
            ui::messageBox(placed.Refusal, 0);
            return;
        }
        if (placed.NeedsTime) {
            bool ok = false;
            // The time is written straight into the planned row, which later supplies both the
            // grid and the writes to the entries.
            Determine_Time(target, placed.NewRow.Time, ok);
            if (!ok) {
                // Entries without a start time would be written as untimed
                // yet shown as a slot: nothing is added.
                dropAppended();
                txt_Status->setText(QStringLiteral("Pupils not added: no start time found"));
                return;
            }
        }
        if (!placed.Status.isEmpty())
            txt_Status->setText(placed.Status);
        txg_amend_row(this, Grid, target, placed.NewRow.values());
        // What is left over goes in as a break directly after the slot. Position target + 1 is
        // past the end when the slot is the last row, and Add_Break then appends it.
        if (placed.Remainder)
            Add_Break(target + 1, placed.Remainder->Time, placed.Remainder->Extra);
        // After an append the highlight is removed, so the next addition makes another slot at the
        // end instead of joining this one.
        if (appended)
            txg_remove_highlight(this, Grid);
        else
            txg_highlight(this, Grid, target);

        // New entries are numbered after those already in the slot. With 2 there and 3 chosen they
        // get orders 3, 4 and 5.
        for (int i = 0; i < selection.Ids.size(); ++i) {
            const qint64 id = readWhole(selection.Ids[i]).value_or(0);
            if (!Update_Register(id, placed.NewRow.Time, placed.ExistingCount + i + 1))
                return;
        }
        // Entries that have just been given a time no longer belong in a list of pupils without
        // one, so the register is read again.
        refreshRegister();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Handle_Add_Pupil"), 0);
    }
}

// Stores the time and order of one entry, provided the database still holds what was last shown
// for it. An empty time takes the entry off the timetable. False means that the user has already
// been told, so callers stop without a notice of their own.
bool frm_ExamList::Update_Register(qint64 ResultId, const QString& Time, qint64 Order) {
    try {
        // The order is stored as a 16-bit integer, so a value out of range is refused before the
        // cast could change it. The exception is caught at the end of this method and becomes a
        // notice and false.
        if (Order < 0 || Order > MaxOrder)
            throw db::EngineError(6, QStringLiteral("Overflow"));
        const QString time = Time.trimmed().isEmpty() ? QString() : storedTimeText(Time);
        // An id beyond the long range matches no entry, as 0 does.
        const qint32 id = ResultId > 0 && ResultId <= 2147483647 ? qint32(ResultId) : 0;
        db::QueryDef update = DB_Database->queryDef(QStringLiteral("Qry_Update_Exam_Results_Time"));
        update.setParameter(QStringLiteral("par_Result_id"), db::Value::fromLong(id));
        update.setParameter(QStringLiteral("par_time"), db::Value(time));
        update.setParameter(QStringLiteral("par_Order"), db::Value::fromInteger(qint16(Order)));
        // An entry never shown matches no stored entry, and none is written.
        datastore::ShownRow shown = shownEntries_.value(id);
        // The update needs an expected value for both columns. One that was never shown is filled
        // with an empty value, so that no parameter is left unset.
        for (const char* column : {"Results_Time_txt", "Results_Order"})
            if (!shown.contains(QString::fromLatin1(column)))
                shown.insert(QString::fromLatin1(column), db::Value());
        datastore::setShownParameters(update, shown, QStringLiteral("par_"));
        try {
            // A write that finds no entry is no failure: as before, an id
            // that matches none changes nothing.
            datastore::executeShownRowUpdate(update, [&] { return entryStored(id); });
        } catch (const db::EngineError& e) {
            // Only a write conflict is handled here. Other engine errors go on to the outer catch,
            // which reports them as unexpected.
            if (e.number() != db::err::WriteConflict)
                throw;
            // Another user changed the entry after it was shown: nothing
            // more is written, and the day is shown as it now is.
            ui::messageBox(e.description(), ui::MbOkOnly | ui::MbExclamation);
            // Setup_Grid clears the status box, so the status text has to be set after it.
            Setup_Grid();
            refreshRegister();
            txt_Status->setText(QStringLiteral("Changed by another user: NOT updated"));
            return false;
        }
        // What was just written becomes the expected state. Without this, a second change of the
        // same entry would compare against the old values and look like a conflict with another
        // user.
        shownEntries_.insert(
            id, {{QStringLiteral("Results_Time_txt"), db::Value(time)},
                 {QStringLiteral("Results_Order"), db::Value::fromInteger(qint16(Order))}});
        return true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Update_Register"), 0);
        return false;
    }
}

// Removes the highlighted row. For a slot with pupils the entries are untimed in the database
// first and the row goes afterwards, so a failed write returns before the removal.
void frm_ExamList::Handle_Delete_Slot() {
    try {
        txt_Status->clear();
        const int target = Grid.Highlight_Row;
        if (target < 1 || target > Grid.Row_Count) {
            ui::messageBox(QStringLiteral("Please select a line to delete"), 0);
            return;
        }
        const Row r = row(target);
        // A break exists only in the grid and has no entry, so nothing is written for it.
        if (r.isBreak()) {
            txg_remove_row(this, Grid, target);
            Calculate_Times();
            txg_redisplay(this, Grid);
            txt_Status->setText(QStringLiteral("Break deleted"));
            return;
        }
        for (const qint64 id : Extract_Result_ids(readWhole(r.Pupils).value_or(0), r.Ids))
            if (!Update_Register(id, QString(), 0))
                return;
        txg_remove_row(this, Grid, target);
        // Later rows move up in time once a row is gone. Those that now differ are marked and wait
        // for Handle_Update.
        Calculate_Times();
        txg_redisplay(this, Grid);
        txt_Status->setText(QStringLiteral("Pupil(s) removed"));
        refreshRegister();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Handle_Delete_Slot"), 0);
    }
}

// Reads up to Count ids from the list text of a row. Each bad item is reported, but the good ids
// are still returned, so the callers go on with them.
std::vector<qint64> frm_ExamList::Extract_Result_ids(qint64 Count, const QString& List) {
    const ExtractedIds ids = extractResultIds(Count, List);
    for (int i = 0; i < ids.BadItems; ++i)
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("Programming error - no result_id") + CrLf +
                              QStringLiteral("Exit out of this screen and start your changes "
                                             "again!"),
                          0, Tag, QStringLiteral("Extract_Result_ids"));
    return ids.Ids;
}

// Stores the calculated times of the marked rows. All checks are finished before the first write,
// so a refused day is not left half stored.
void frm_ExamList::Handle_Update() {
    try {
        txt_Status->clear();
        const QList<Row> all = rows();
        // The marked times follow the start time shown; without one they
        // would be those of a start the user has since replaced.
        const auto times = calculateTimes(txt_Start->text(), all);
        // An unreadable start time matters only if something is marked. With no marked row the
        // loop below has nothing to write.
        if (!times && !OK_TO_Exit()) {
            ui::messageBox(QStringLiteral("Please enter a valid start time"), 0);
            return;
        }
        // A time past midnight would be read back as the start of the day.
        if (times) {
            // The list is read from 0 here and matches the calculated rows item by item. A break
            // beyond midnight is passed over, because it is never stored.
            for (int i = 0; i < all.size(); ++i) {
                if ((*times)[i].OutsideDay && (*times)[i].Marked && !all[i].isBreak()) {
                    ui::messageBox(QStringLiteral("The exam day cannot run past midnight: ") +
                                       all[i].Exam + QStringLiteral(" would start at ") +
                                       (*times)[i].Calculated + QStringLiteral(" on another day.") +
                                       CrLf +
                                       QStringLiteral("Please change the start time, the extra "
                                                      "minutes or the breaks. Nothing has been "
                                                      "stored."),
                                   0);
                    return;
                }
            }
        }
        for (int r = 1; r <= Grid.Row_Count; ++r) {
            if (rowMark(r) == Unchanged_Mark)
                continue;
            const Row slot = row(r);
            // A row without a readable pupil count has no entries to write, so it is skipped even
            // when marked.
            const std::optional<qint64> pupils = readWhole(slot.Pupils);
            if (!pupils)
                continue;
            // The pupils of one slot share its calculated time and are numbered afresh from 1:
            // three ids get orders 1, 2 and 3.
            const std::vector<qint64> ids = Extract_Result_ids(*pupils, slot.Ids);
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (!Update_Register(ids[i], slot.Calculated, qint64(i) + 1))
                    return;
        }
        refreshRegister();
        txt_Status->setText(QStringLiteral("Sucessfully Updated"));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Handle_Update"), 0);
    }
}

// The entry has to contain Results_id and both columns named here. Remembering an id again
// replaces the older values, so the latest reading counts.
void frm_ExamList::rememberShownEntry(const db::Recordset& entry) {
    shownEntries_.insert(entry.field(QStringLiteral("Results_id")).toLong(),
                         datastore::shownRow(entry, {"Results_Time_txt", "Results_Order"}));
}

// Reads the pupils without times again after a write. The chosen rows are cleared because they may
// no longer be in the list.
void frm_ExamList::refreshRegister() {
    const bool wasMoving = moving_;
    moving_ = true;
    if (data_Register->isOpen())
        data_Register->requery();
    dbg_Register->clearSelBookmarks();
    moving_ = wasMoving;
    // Has to follow the requery, so that the values remembered are those now on screen.
    rememberRegister();
    // The entries just timed or untimed are counted again, as a load of the
    // day counts them.
    showCounters();
}

// Asks the database instead of counting grid rows, because one row may hold several entries and
// breaks hold none.
void frm_ExamList::showCounters() {
    try {
        if (!Data_Dates->isOpen() || Data_Dates->isEmpty())
            return;
        const db::Value date = Data_Dates->field(QStringLiteral("ActT_Date"));
        QString text;
        if (const std::optional<qint64> total =
                screenkit::storedCount(QStringLiteral("Qry_Exam_Timetable_Count_Pupils"),
                                       {{"par_date", date}}, QStringLiteral("TotalPupils")))
            text = QStringLiteral("There are ") + QString::number(*total) +
                   QStringLiteral(" registered exams");
        std::unique_ptr<db::Recordset> rs = screenkit::openStoredQuery(
            QStringLiteral("Qry_Exam_Timetable_Pupils_Times"), {{"par_date", date}});
        // The same query that loads the timetable is walked through, so the number agrees with
        // what a fresh load would show.
        qint64 timed = 0;
        for (; !rs->eof(); rs->moveNext())
            ++timed;
        rs->close();
        if (timed > 0)
            text += QStringLiteral(" of which, ") + QString::number(timed) +
                    QStringLiteral(" pupils have times");
        lbl_Counters->setText(text);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("showCounters"));
    }
}

void frm_ExamList::rememberRegister() {
    if (!data_Register->isOpen() || data_Register->isEmpty())
        return;
    // The clone has its own position, so walking through it leaves the current row of the register
    // where the user put it.
    std::unique_ptr<db::Recordset> entries = data_Register->clone();
    entries->moveFirst();
    while (!entries->eof()) {
        rememberShownEntry(*entries);
        entries->moveNext();
    }
    entries->close();
}

// --- Commands and events -------------------------------------------------------------------

void frm_ExamList::cmd_Update_Click() {
    ui::BusyPointer busy;
    Handle_Update();
    // Loading the day again brings the stored times into the Time column and works out the marks
    // from them.
    Setup_Grid();
}

// The start time is tested before anything is added. The recalculation at the end is needed
// because a new slot moves the rows after it.
void frm_ExamList::cmd_Add_Pupil_Click() {
    ui::BusyPointer busy;
    if (!readTime(txt_Start->text())) {
        ui::messageBox(QStringLiteral("Please enter a valid start time"), 0);
        return;
    }
    Handle_Add_Pupil();
    Calculate_Times();
    txg_redisplay(this, Grid);
}

// There are three cases: a highlighted row gets the break before it, a day with rows but no
// highlight gets it at the end, and an empty day begins with it.
void frm_ExamList::cmd_Add_Break_Click() {
    ui::BusyPointer busy;
    // Whatever keeps the break out is said in the status box, so the
    // command never does nothing without a word.
    txt_Status->clear();
    const QString minutes = QString::number(BreakMinutes);
    const int highlighted = Grid.Highlight_Row;
    if (highlighted >= 1 && highlighted <= Grid.Row_Count) {
        // The break takes over the time of the row it displaces. With row 3 highlighted, the break
        // becomes row 3 and the former row moves to 4.
        Add_Break(highlighted, Grid.Data[ColTime][highlighted], minutes);
    } else if (Grid.Row_Count >= 1) {
        QString time;
        bool ok = false;
        // With 5 rows this asks for the time at position 6, which is where the day ends so far.
        Determine_Time(Grid.Row_Count + 1, time, ok);
        if (!ok) {
            // The failure has two causes. If the time of the last row can be read, its end lies
            // past midnight; if not, there was nothing to count from.
            const QString last = Grid.Data[ColTime][Grid.Row_Count];
            txt_Status->setText(
                readTime(last) ? QStringLiteral("No break added: it would start after midnight")
                               : QStringLiteral("No break added: the last row has no valid time; "
                                                "highlight a row to put the break before it"));
            return;
        }
        // The -1 matches no row, so Add_Break appends.
        Add_Break(-1, time, minutes);
    } else {
        if (!readTime(txt_Start->text())) {
            txt_Status->setText(QStringLiteral("Please enter a valid start time"));
            ui::messageBox(QStringLiteral("Please enter a valid start time"), 0);
            return;
        }
        Add_Break(-1, txt_Start->text(), minutes);
    }
    Calculate_Times();
    txg_redisplay(this, Grid);
}

void frm_ExamList::cmd_Delete_Slot_Click() {
    ui::BusyPointer busy;
    Handle_Delete_Slot();
}

// Runs on leaving the start time, because each calculated time in the day depends on it. Rows that
// change are marked but not stored.
void frm_ExamList::txt_Start_Validate() {
    ui::BusyPointer busy;
    Calculate_Times();
    txg_redisplay(this, Grid);
}

void frm_ExamList::txg_Element_Click(int Index) {
    txg_element_click(this, Grid, Index);
}

void frm_ExamList::txg_Element_Validate(int Index) {
    if (Grid.No_Cell_Events)
        return;
    try {
        QLineEdit* box = cellBox(Index);
        if (!box)
            return;
        // The typed text is taken before txg_element_changed, which records the edit and hands
        // back the value the cell held before.
        const QString text = box->text();
        QString previous;
        txg_element_changed(this, Grid, Index, previous);
        const int r = Grid.Sel_Row;
        // Just a real change in the Extra column affects the times. Leaving another cell, or the
        // same text again, needs no recalculation.
        if (text == previous || Grid.Sel_Col != ColExtra || r < 1)
            return;
        ui::BusyPointer busy;
        // Minutes beyond a day either way are no extra time but a typing
        // slip; they are refused rather than carried into the day.
        const std::optional<qint64> minutes = readWhole(text);
        if (minutes && (*minutes > MaxExtraMinutes || *minutes < -MaxExtraMinutes)) {
            ui::messageBox(QStringLiteral("Extra must be a whole number of minutes from -%1 to %1")
                               .arg(MaxExtraMinutes),
                           0);
            // The edit has already gone into the grid data by now, so the former value is written
            // back there and the redisplay brings it into the box.
            Grid.Data[ColExtra][r] = previous;
            txg_redisplay(this, Grid);
            return;
        }
        Calculate_Times();
        txg_redisplay(this, Grid);
        txg_highlight(this, Grid, r);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("txg_Element_Validate"));
    }
}

// A drop acts as a click on the cell followed by Add Pupils, so dragging and the button follow the
// same checks and writes. Anything not dragged from the register is ignored.
void frm_ExamList::txg_Element_DragDrop(int Index, QObject* Source) {
    if (Source != dbg_Register)
        return;
    txg_Element_Click(Index);
    cmd_Add_Pupil_Click();
}

// Serves two sets of widgets: the register's viewport, where a drag begins, and the timetable
// cells, where it ends.
bool frm_ExamList::eventFilter(QObject* watched, QEvent* event) {
    // Rows of the register are dragged onto a timetable cell.
    if (watched == dbg_Register->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press on a chosen row may begin a drag of all the chosen
            // rows; a press elsewhere chooses rows as usual.
            auto* e = static_cast<QMouseEvent*>(event);
            dragStart_ = e->position().toPoint();
            // A press below the last row finds no bookmark, so it cannot arm a drag.
            const QByteArray pressed =
                dbg_Register->rowBookmark(dbg_Register->rowAt(dragStart_.y()));
            dragArmed_ = e->button() == Qt::LeftButton && !pressed.isEmpty() &&
                         dbg_Register->SelBookmarks().contains(pressed);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragArmed_ = false;
        } else if (event->type() == QEvent::MouseMove && dragArmed_) {
            auto* e = static_cast<QMouseEvent*>(event);
            // Small movements still count as a click. With a start distance of 10, a move of 4
            // across and 6 down is enough to begin the drag.
            if ((e->position().toPoint() - dragStart_).manhattanLength() >=
                    QApplication::startDragDistance() &&
                !dbg_Register->SelBookmarks().isEmpty()) {
                // Disarmed before exec, which runs its own event loop until the drop; the release
                // that would normally disarm it may not arrive here.
                dragArmed_ = false;
                // Qt deletes the drag object itself once the drag is over, so it must not be
                // deleted here. It takes ownership of the mime data as well.
                auto* drag = new QDrag(dbg_Register);
                auto* mime = new QMimeData;
                mime->setData(RegisterRowsMime, QByteArray());
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
                // The move is used up by the drag, so the grid does not treat it as a change of
                // selection too.
                return true;
            }
        }
        // The grid still gets presses, releases and short moves, so its own choosing of rows works
        // as before.
        return false;
    }
    const int index = Grid.Element.indexOf(qobject_cast<QLineEdit*>(watched));
    if (index < 0)
        return ui::Screen::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events of a drag both derive from QDropEvent in Qt, so one cast
        // serves both.
        auto* e = static_cast<QDropEvent*>(event);
        if (e->mimeData()->hasFormat(RegisterRowsMime))
            e->acceptProposedAction();
        else
            e->ignore();
        // Foreign drags are answered here as well. Passing them on would let the line edit accept
        // dropped text.
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (e->mimeData()->hasFormat(RegisterRowsMime)) {
            e->acceptProposedAction();
            // The source is read now because the event no longer exists when the queued call runs.
            // The cell index is copied for the same reason.
            QObject* source = e->source();
            // Handled once the drag has ended, outside its event loop.
            QMetaObject::invokeMethod(
                this, [this, index, source] { txg_Element_DragDrop(index, source); },
                Qt::QueuedConnection);
        }
        return true;
    }
    default:
        return ui::Screen::eventFilter(watched, event);
    }
}

// Loads the day the user moved to, unless the present day has unstored times.
void frm_ExamList::datesRowChanged() {
    if (loading_ || moving_)
        return;
    try {
        if (!Data_Dates->hasCurrentRow())
            return;
        const QByteArray current = DBG_Dates->Bookmark();
        // The event also comes when only the column changes. The bookmark tells whether the date
        // is really another one.
        if (current.isEmpty() || current == loadedDate_)
            return;
        if (!OK_TO_Exit()) {
            ui::messageBox(QStringLiteral("Cannot change the date while ") +
                               QStringLiteral("there are changes outstanding"),
                           0);
            // The list goes back to the date the timetable shows.
            moving_ = true;
            // Going back raises the same event again. The flag keeps it from being handled as
            // another attempt to change the date.
            Data_Dates->setBookmark(loadedDate_);
            moving_ = false;
            return;
        }
        loadedDate_ = current;
        Get_Register();
    } catch (const std::exception& e) {
        // The exception may have come while the bookmark was being set back with the flag on; left
        // set, it would silence later changes of date.
        moving_ = false;
        reportUnexpected(e, QStringLiteral("dbg_Dates_RowColChange"));
    }
}

// Chooses the current row when none is chosen, so that moving through the list gives Add Pupils
// something to work on. An existing choice is never extended or replaced.
void frm_ExamList::registerRowChanged() {
    if (moving_)
        return;
    try {
        if (data_Register->isOpen() && !data_Register->isEmpty() &&
            data_Register->hasCurrentRow() && dbg_Register->SelBookmarks().isEmpty() &&
            !dbg_Register->Bookmark().isEmpty())
            dbg_Register->addSelBookmark(dbg_Register->Bookmark());
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("dbg_Register_RowColChange"));
    }
}

// Chooses all rows of the register. If they belong to more than one exam, Handle_Add_Pupil refuses
// them as mixed.
void frm_ExamList::dbg_Register_HeadClick() {
    try {
        for (int r = 0; r < dbg_Register->rowCount(); ++r)
            dbg_Register->addSelBookmark(dbg_Register->rowBookmark(r));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("dbg_Register_headclick"));
    }
}

// --- Leaving -------------------------------------------------------------------------------

void frm_ExamList::mnu_Exit_Click() {
    // Moving the focus makes a cell or the start time being edited finish its change, and doEvents
    // lets that happen before the marks are tested. Otherwise the last typed value could be
    // missed.
    cmd_Update->setFocus(Qt::OtherFocusReason);
    ui::doEvents();
    if (!OK_TO_Exit()) {
        if (ui::messageBox(QStringLiteral("You have made changes to times that") +
                               QStringLiteral(" have not been stored in the database.") + CrLf +
                               QStringLiteral("Do you wish to save the changes?"),
                           36, ui::AnswerNo) == ui::AnswerYes) {
            // Saving goes through the Update button and then stays on the screen, so a refusal or
            // a conflict can still be seen. The user leaves with a second Exit.
            ui::pressButton(cmd_Update);
            return;
        }
    }
    Glob_Change_Form(this, nullptr, false);
}

void frm_ExamList::mnu_Help_Click() {
    Glob_Help(this, Help_Context, 1420);
}

void frm_ExamList::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box asks about unstored times as Exit does.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
    // A cancelled close keeps the screen in use, so its record sources have to stay open.
    if (Cancel)
        return;
    for (data::RecordSource* source : {data_Register, Data_Dates}) {
        // The try stands inside the loop, so a source that fails to close is logged and the next
        // one is still closed.
        try {
            source->close();
        } catch (const std::exception& e) {
            frame::logCloseFailure(e, Tag);
        }
    }
}
