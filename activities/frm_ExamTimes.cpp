/*
 * Lets the user pick a date, fills a text-box grid with that date's exam results, and writes back
 * the rows that were edited. Choosing a date leads through datesRowChanged to Get_Register, which
 * fills the grid and keeps the raw values of each result in shownResults_. Leaving a cell
 * validates it and records the change as a colour in the hidden result-id column. Update writes
 * the rows carrying such a mark, each checked against its kept values, then loads the date again
 * if no write failed. The flags loading_ and rowChanging_ keep the screen's own changes from being
 * taken for the user's.
 */
#include "activities/frm_ExamTimes.h"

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
#include "screenkit/criteria.h"
#include "screenkit/screenparts.h"
#include "screenkit/storedqueries.h"
#include "screenkit/textboxgridboxes.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

const QString Tag = QStringLiteral("fexamtim");
const QString TagLong = QStringLiteral("fexamtimes");
const QString CrLf = QStringLiteral("\r\n");
constexpr int HeaderTop = 2040;
constexpr int HeaderHeight = 285;
// Rows of cell boxes on the screen at once. A date with more entries is reached through the scroll
// signals connected in Form_Load.
constexpr int VisibleRows = 11;

// A whole number as the old runtime's 16-bit conversion reads it (a half
// to the even neighbour); no value when the text is no such number.
std::optional<qint16> readShort(const QString& text) {
    const std::optional<double> d = screenkit::readNumber(text);
    if (!d)
        return std::nullopt;
    // The range is tested after rounding, so 32767.4 is accepted as 32767 while 32767.5 becomes
    // 32768 and gives no value.
    const double whole = std::nearbyint(*d);
    if (whole < -32768.0 || whole > 32767.0)
        return std::nullopt;
    return qint16(whole);
}

// The time of day of a date value.
QTime timeOf(const db::Value& v) {
    const double day = v.toDate();
    // The fraction of the day becomes whole seconds: 0.75 gives 64800, which is 18:00. A fraction
    // such as 0.999999 rounds up to 86400, and the remainder turns that into 0, midnight.
    const qint64 seconds = qint64(std::llround((day - std::floor(day)) * 86400.0)) % 86400;
    return QTime(0, 0).addSecs(int(seconds));
}

// A stored time text as the time format writes it; a text that reads as no
// time is shown as it stands.
QString timeText(const db::Value& v) {
    if (v.isNull())
        return QString();
    const QString text = v.toString();
    const std::optional<db::Value> t = screenkit::readDate(text);
    if (!t)
        return text;
    return ui::formatTime(timeOf(*t), Glob_Formats.Fmt_Time);
}

// The stored result with the id; nullptr when there is none.
std::unique_ptr<db::Recordset> storedResult(std::int32_t id) {
    // Serves two callers: Update_Result_Row asks only whether the entry still exists, and
    // showStoredResult reads its fields. The recordset is returned open and on its row, so a
    // caller can read it without moving.
    db::QueryDef select = DB_Database->createQueryDef(
        QString(), QStringLiteral("PARAMETERS p_Result_id Long; SELECT * FROM Exam_Results WHERE "
                                  "Results_id = p_Result_id;"));
    select.setParameter(QStringLiteral("p_Result_id"), db::Value::fromLong(id));
    std::unique_ptr<db::Recordset> rs = select.openRecordset(db::RecordsetType::Snapshot);
    if (rs->eof())
        return nullptr;
    return rs;
}

} // namespace

BREVALTO_REGISTER_SCREEN(frm_ExamTimes);

// The shared dates part is built first because the connections further down use Data_Dates and
// DBG_Dates, which this constructor does not create itself.
frm_ExamTimes::frm_ExamTimes() : ui::Screen(QStringLiteral("frm_ExamTimes")) {
    activities::openDatesScreen(
        this, QStringLiteral("Activity Times and Results"), 9600, 7200,
        QStringLiteral("Dates of Exams and Competitions"), 2160, 120, 5160, 1800,
        {data::GridColumn{QStringLiteral("Title"), QStringLiteral("ActT_Title"), QString()},
         data::GridColumn{QStringLiteral("Date"), QStringLiteral("ActT_Date"), QString()}});
    data_Teachers = new data::RecordSource(QStringLiteral("data_Teachers"), this);
    cmd_Teachers =
        frame::addButton(this, "cmd_Teachers", QStringLiteral("&Reset Teachers"), 7560, 120, 1920);

    // The header boxes stand in one row; the grid places the cell boxes
    // under them.
    screenkit::addTextBoxGridBoxes(this, Grid, 120, HeaderTop, HeaderHeight,
                                   {1800, 1800, 1200, 700, 600, 600, 900, 1200, 300}, VisibleRows);

    frame_status = frame::addStatusBox(this, 6000, txt_Status);
    ui::place(frame_status, 120, 6000, 6000, 780);
    ui::place(txt_Status, 120, 300, 5760, 345);
    cmd_Update = frame::addButton(this, "cmd_Update", QStringLiteral("&Update"), 6480, 6240, 1380);

    connect(cmd_Update, &QPushButton::clicked, this, [this] { cmd_Update_Click(); });
    connect(cmd_Teachers, &QPushButton::clicked, this, [this] { cmd_Teachers_Click(); });
    connect(DBG_Dates, &data::DataGrid::RowColChange, this,
            [this](const QByteArray&, int) { datesRowChanged(); });
    // A click on the row that is already current selects it without a row
    // change: the date is loaded all the same.
    connect(DBG_Dates, &data::DataGrid::SelChange, this, [this](int*) {
        QTimer::singleShot(0, this, [this] {
            // Runs after the click has been dealt with. If the click also changed the row,
            // datesRowChanged has already set loadedDate_ to this bookmark, so the date is not
            // loaded a second time.
            if (!rowChanging_ && !DBG_Dates->SelBookmarks().isEmpty() &&
                DBG_Dates->Bookmark() != loadedDate_)
                datesRowChanged();
        });
    });
    const std::pair<QObject*, const char*> reporters[] = {{Data_Dates, "data_Dates_Error = "},
                                                          {DBG_Dates, "dbg_dates_Error = "}};
    for (const auto& [control, text] : reporters) {
        // Copied into the handler by value, since the handler is called long after this loop has
        // ended.
        const QString proc = QString::fromLatin1(text);
        auto report = [proc](int number, int*) {
            Glob_Handle_Error(Err_Control_Event, QStringLiteral("Unexpected error "), 64, TagLong,
                              proc + QString::number(number));
        };
        // The table mixes two kinds of control. Whatever is not a grid is cast to a RecordSource
        // without a check, so an entry of a third kind must not be added without its own branch.
        if (auto* g = qobject_cast<data::DataGrid*>(control))
            connect(g, &data::DataGrid::Error, this, report);
        else
            connect(static_cast<data::RecordSource*>(control), &data::RecordSource::Error, this,
                    report);
    }
}

void frm_ExamTimes::reportUnexpected(const std::exception& e, const QString& tag,
                                     const QString& proc) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, tag, proc);
}

// An index outside the grid's elements gives nullptr, which txg_Element_LostFocus treats as
// nothing to do.
QLineEdit* frm_ExamTimes::cellBox(int Index) const {
    return Index >= 0 && Index < Grid.Element.size() ? Grid.Element[Index].data() : nullptr;
}

// Rows count from 1. A row outside the grid gives 0, which is neither Changed_Mark nor Failed_Mark
// and so reads as nothing to save.
qint32 frm_ExamTimes::rowMark(int Row) const {
    if (Row < 1 || Row > Grid.Row_Count)
        return 0;
    return Grid.Rows[Row].Colours[ColResultId];
}

// --- Loading -----------------------------------------------------------------------------

void frm_ExamTimes::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    txt_Status->clear();
    Setup_Controls();
    Setup_Grid_Columns();
    // Created after the columns are set up, so that the box events reach this screen's handlers
    // only once the grid has its layout.
    auto* events = new TextBoxGridEvents(this, Grid, this);
    connect(events, &TextBoxGridEvents::elementClicked, this,
            [this](int index) { txg_element_click(this, Grid, index); });
    connect(events, &TextBoxGridEvents::elementLeft, this,
            [this](int index) { txg_Element_LostFocus(index); });
    connect(events, &TextBoxGridEvents::vscrollChanged, this,
            [this] { txg_vscroll_change(this, Grid); });
    connect(events, &TextBoxGridEvents::hscrollChanged, this,
            [this] { txg_hscroll_change(this, Grid); });
}

void frm_ExamTimes::Setup_Controls() {
    // Refreshing the dates source can move its current row. The flag makes datesRowChanged ignore
    // that, so no register is loaded while the sources are still being opened. It is reset below
    // the catch and so does not stay set after a failed refresh.
    rowChanging_ = true;
    try {
        const std::pair<data::RecordSource*, QString> sources[] = {
            {Data_Dates, QStringLiteral("Qry_Select_Dates_Of_Exam")},
            {data_Teachers, QStringLiteral("Select * from Teachers")},
        };
        // The source is described completely before refresh opens it. This is the one place where
        // the teachers are read, so a teacher stored later is not found by Find_Teacher_Name while
        // the screen stays open.
        for (const auto& [source, recordSource] : sources) {
            source->setDatabaseName(DB_Database_Name);
            source->setRecordSource(recordSource);
            source->setRecordsetType(data::vbRSTypeSnapShot);
            source->setReadOnly(true);
            source->setOptions(data::dbConsistent);
            source->refresh();
        }
        // The dates list counts its columns from 0: Title is 0 and Date is 1, in the order given
        // in the constructor.
        DBG_Dates->setColumnFormat(1, Glob_Formats.Fmt_Date);
    } catch (const std::exception& e) {
        reportUnexpected(e, TagLong, QStringLiteral("Setup_Controls"));
    }
    rowChanging_ = false;
}

// The order of this table must stay that of the Column enum, which counts from 1, because cells
// are addressed by those numbers everywhere else. The kind decides what an edit can do:
// txg_Element_LostFocus marks a change in an editable column and passes over the others.
void frm_ExamTimes::Setup_Grid_Columns() {
    const std::pair<const char*, qint16> columns[] = {
        {"Pupil Name", txg_ReadOnly}, {"Activity Title", txg_ReadOnly}, {"Date", txg_Editable},
        {"Time", txg_Editable},       {"Order", txg_Editable},          {"Mark", txg_Editable},
        {"Grade", txg_Editable},      {"Teacher", txg_ReadOnly},        {"Result_id", txg_Hidden},
    };
    QList<txg_Column> cols;
    for (const auto& [header, kind] : columns) {
        txg_Column c;
        c.Header = QString::fromLatin1(header);
        c.col_type = kind;
        cols << c;
    }
    loading_ = true;
    txg_Initialise(this, Grid, txg_RowHighlight, cols);
    loading_ = false;
}

// Reached from a row change and from the delayed selection check. It does nothing when the list
// has no current row, for instance when there are no dates.
void frm_ExamTimes::datesRowChanged() {
    if (rowChanging_)
        return;
    try {
        if (!Data_Dates->hasCurrentRow() || DBG_Dates->Bookmark().isEmpty())
            return;
        // Get_Register insists on a selected date, so moving to a row with the keyboard has to
        // select it as well. If this raises SelChange, the delayed check finds the date already
        // loaded.
        if (DBG_Dates->SelBookmarks().isEmpty())
            DBG_Dates->addSelBookmark(DBG_Dates->Bookmark());
        Get_Register();
    } catch (const std::exception& e) {
        reportUnexpected(e, TagLong, QStringLiteral("dbg_Dates_RowColChange"));
    }
}

// Replaces the whole content of the grid with the entries of the current date. It is also the way
// the screen drops its marks after a successful Update.
void frm_ExamTimes::Get_Register() {
    try {
        if (DBG_Dates->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a date"), 0);
            return;
        }
        const db::Value date = Data_Dates->field(QStringLiteral("ActT_Date"));
        // Opened before anything is cleared: if the query fails, the grid, its kept values and
        // loadedDate_ still belong together as they were.
        std::unique_ptr<db::Recordset> rs = screenkit::openStoredQuery(
            QStringLiteral("Qry_Select_Exam_Date"), {{"par_startdate", date}});
        loadedDate_ = DBG_Dates->Bookmark();
        // Rewriting the boxes can make them lose focus. While the flag is set
        // txg_Element_LostFocus returns at once, so loaded text is not marked as an edit. The
        // catch resets it too, or later edits would go unnoticed.
        loading_ = true;
        // cmd_Update_Click relies on this: a status still empty after loading means there was
        // nothing to report, and it then writes its own success text.
        txt_Status->clear();
        txg_clear(this, Grid);
        shownResults_.clear();
        if (rs->eof()) {
            txt_Status->setText(QStringLiteral("No data for this date"));
        } else {
            while (!rs->eof()) {
                const db::Value day = rs->field(QStringLiteral("EDay"));
                const db::Value teacher = rs->field(QStringLiteral("Teacher_id"));
                // The nine values stand in the order of the Column enum. The last is the result
                // id, which Update_Result_Row later reads back from the hidden cell to know which
                // entry to write.
                txg_add_row(this, Grid, true,
                            {rs->field(QStringLiteral("DisplayName")).toString(),
                             rs->field(QStringLiteral("Title")).toString(),
                             day.isNull() ? QString()
                                          : ui::formatDate(screenkit::dayOf(day),
                                                           Glob_Formats.Fmt_Long_Date),
                             timeText(rs->field(QStringLiteral("ETime"))),
                             rs->field(QStringLiteral("EOrder")).toString(),
                             rs->field(QStringLiteral("Mark")).toString(),
                             rs->field(QStringLiteral("Grade")).toString(),
                             teacher.isNull() ? QString() : Find_Teacher_Name(teacher),
                             rs->field(QStringLiteral("Results_id")).toString()});
                // Kept as the raw field values and not as the formatted texts of the grid, since
                // the update compares them with what is stored. The names are the table's own, the
                // same as those used for the written values in Update_Result_Row.
                shownResults_.insert(
                    rs->field(QStringLiteral("Results_id")).toLong(),
                    {{QStringLiteral("Results_Date"), day},
                     {QStringLiteral("Results_Time_txt"), rs->field(QStringLiteral("ETime"))},
                     {QStringLiteral("Results_Order"), rs->field(QStringLiteral("EOrder"))},
                     {QStringLiteral("Results_Mark"), rs->field(QStringLiteral("Mark"))},
                     {QStringLiteral("Results_Grade"), rs->field(QStringLiteral("Grade"))}});
                rs->moveNext();
            }
            txg_refresh(this, Grid);
        }
        rs->close();
        loading_ = false;
    } catch (const std::exception& e) {
        loading_ = false;
        reportUnexpected(e, Tag, QStringLiteral("Get_Register"));
    }
}

// Gives the nickname, or first name and surname when the nickname is null. Two fixed texts stand
// in the cell when no name can be given: "eeee" if the teachers list is closed or empty, "uuuu" if
// the id is not on it. A null id is kept away by the callers.
QString frm_ExamTimes::Find_Teacher_Name(const db::Value& TeacherId) {
    try {
        if (!data_Teachers->isOpen() || data_Teachers->isEmpty())
            return QStringLiteral("eeee");
        // The search moves the current row, so it is made on a clone and the source itself stays
        // where it is.
        std::unique_ptr<db::Recordset> copy = data_Teachers->clone();
        QString name = QStringLiteral("uuuu");
        if (copy->findFirst(QStringLiteral("Teacher_id = ") +
                            QString::number(TeacherId.toLong()))) {
            const db::Value nick = copy->field(QStringLiteral("Teacher_NickName"));
            name = !nick.isNull()
                       ? nick.toString()
                       : copy->field(QStringLiteral("Teacher_Name")).toString() + QLatin1Char(' ') +
                             copy->field(QStringLiteral("Teacher_SurName")).toString();
        }
        copy->close();
        return name;
    } catch (const std::exception& e) {
        reportUnexpected(e, TagLong, QStringLiteral("Find_Teacher_Name"));
        return QString();
    }
}

// --- Editing cells --------------------------------------------------------------------------

bool frm_ExamTimes::Check_Date_on_List(const QString& Text) {
    try {
        const std::optional<db::Value> date = screenkit::readDay(Text);
        if (!date || !Data_Dates->isOpen() || Data_Dates->isEmpty())
            return false;
        // Searching Data_Dates itself would move the date the screen is working on, and
        // Get_Register and Reset Teachers read their date from that current row.
        std::unique_ptr<db::Recordset> copy = Data_Dates->clone();
        const bool found =
            copy->findFirst(screenkit::sameDayCriterion(QStringLiteral("ActT_Date"), *date));
        copy->close();
        return found;
    } catch (const std::exception& e) {
        reportUnexpected(e, TagLong, QStringLiteral("Check_Date_on_List"));
        return false;
    }
}

// Finds the first rule the text breaks and shows that one message. Columns without a case, such as
// the grade, accept any text. It is asked about edited cells only, so a row may still hold a blank
// time that was loaded that way.
bool frm_ExamTimes::Validate_Element(const QString& Text, int Col) {
    QString message;
    switch (Col) {
    case ColDate:
        if (Text.trimmed().isEmpty())
            message = QStringLiteral("Please enter a date");
        else if (!screenkit::readDay(Text))
            message = QStringLiteral("The entered date is invalid");
        else if (!Check_Date_on_List(Text))
            message = QStringLiteral("The entered date is NOT on the activities list");
        break;
    case ColTime:
        if (Text.trimmed().isEmpty())
            message = QStringLiteral("Please select a time");
        else if (!screenkit::readDate(Text))
            message = QStringLiteral("The time is invalid");
        break;
    // Both 0 and 100 pass. The rounded number is what counts, here and when the row is written:
    // 99.5 is taken as 100 and 101 is refused.
    case ColMark: {
        const std::optional<qint16> mark = readShort(Text);
        if (!mark || *mark < 0 || *mark > 100)
            message = QStringLiteral("The mark must be a whole number,  less than 100");
        break;
    }
    // A blank order is allowed and is written as an empty value. The upper limit comes from
    // readShort, which gives no number above 32767.
    case ColOrder: {
        // Checked here so that the row's write cannot fail on it later.
        if (Text.trimmed().isEmpty())
            break;
        const std::optional<qint16> order = readShort(Text);
        if (!order || *order < 0)
            message = QStringLiteral("The order must be a whole number, 0 or more");
        break;
    }
    default:
        break;
    }
    if (message.isEmpty())
        return true;
    ui::messageBox(message, 0);
    return false;
}

void frm_ExamTimes::txg_Element_LostFocus(int Index) {
    // Set while the grid is being filled, when a box losing focus is no edit by the user.
    if (loading_)
        return;
    try {
        QLineEdit* box = cellBox(Index);
        if (!box)
            return;
        // Read before txg_element_changed, which takes the box's text into the grid and hands back
        // the value the cell had before. The cell's row and column are then taken from the grid's
        // selection.
        const QString text = box->text();
        QString previous;
        txg_element_changed(this, Grid, Index, previous);
        const int row = Grid.Sel_Row;
        const int col = Grid.Sel_Col;
        // Passing through a cell without changing it must not mark the row, or Update would write
        // entries nobody edited.
        if (row < 1 || col < 1 || text == previous || Grid.Cols[col].col_type != txg_Editable)
            return;
        if (Validate_Element(text, col)) {
            // The first colour shows the user which cell was changed; the second, on the hidden
            // result id, is the one rowMark reads. It also replaces the mark of a row that had
            // failed earlier.
            txg_change_colour(this, Grid, row, Changed_Mark, col);
            txg_change_colour(this, Grid, row, Changed_Mark, ColResultId);
            return;
        }
        // The grid keeps the previous value; the box shows what was typed
        // for the user to correct.
        box->setFocus(Qt::OtherFocusReason);
        // The order matters. With 50 in the grid and 150 typed as a mark, the box is set to 50,
        // the grid takes 50 back, and the box then shows 150 again. On the next leave 150 still
        // differs from 50, so it is checked and refused once more.
        box->setText(previous);
        QString ignored;
        txg_element_changed(this, Grid, Index, ignored);
        box->setText(text);
    } catch (const std::exception& e) {
        reportUnexpected(e, Tag, QStringLiteral("txg_element_Lostfocus"));
    }
}

// --- Writing ---------------------------------------------------------------------------------

bool frm_ExamTimes::Update_Result_Row(int Row) {
    // Has three outcomes for cmd_Update_Click. True means written; false with conflict_ filled
    // means another user's change stood in the way and nothing has been shown yet; false with
    // conflict_ empty means the failure was already reported here. The caller must clear conflict_
    // before each call.
    try {
        // Indexed by the Column enum, which starts at 1, so element 0 is not used.
        QString cell[10];
        for (int col = 1; col <= 9; ++col) {
            qint32 colour = 0;
            bool highlighted = false;
            txg_get_data(this, Grid, Row, col, cell[col], colour, highlighted);
        }
        auto shortValue = [](const QString& text) {
            if (text.trimmed().isEmpty())
                return db::Value();
            const std::optional<qint16> n = readShort(text);
            // Text that is no number goes on as text: the store refuses it.
            return n ? db::Value::fromInteger(*n) : db::Value(text);
        };
        // The cell holds a day: a time typed with it is not written, or the
        // entry would no longer be on the activity date it is listed under.
        std::optional<db::Value> date = screenkit::readDay(cell[ColDate]);
        // All cells are read back from their text, the unedited ones included. The long date
        // format used for display must therefore give a text that readDay can read, or the date
        // goes to the store as plain text.
        if (date)
            date = db::Value::fromDate(screenkit::dayOf(*date));
        db::Value time;
        if (!cell[ColTime].trimmed().isEmpty()) {
            // A readable time is written in the same format timeText shows, so an entry typed in
            // another style looks alike in the store and on the screen.
            const std::optional<db::Value> t = screenkit::readDate(cell[ColTime]);
            time = t ? db::Value(ui::formatTime(timeOf(*t), Glob_Formats.Fmt_Time))
                     : db::Value(cell[ColTime]);
        }
        const std::int32_t id = cell[ColResultId].toInt();
        db::QueryDef update = DB_Database->queryDef(QStringLiteral("Qry_Update_Exam_Results"));
        // What is written, which the row shows from then on.
        const datastore::ShownRow written = {
            {QStringLiteral("Results_Date"), date ? *date : db::Value(cell[ColDate])},
            {QStringLiteral("Results_Time_txt"), time},
            {QStringLiteral("Results_Order"), shortValue(cell[ColOrder])},
            {QStringLiteral("Results_Mark"), shortValue(cell[ColMark])},
            {QStringLiteral("Results_Grade"), db::Value(cell[ColGrade])}};
        update.setParameter(QStringLiteral("par_Result_id"), db::Value::fromLong(id));
        update.setParameter(QStringLiteral("par_date"), written[QStringLiteral("Results_Date")]);
        update.setParameter(QStringLiteral("par_time"), time);
        update.setParameter(QStringLiteral("par_Mark"), written[QStringLiteral("Results_Mark")]);
        update.setParameter(QStringLiteral("par_Grade"), written[QStringLiteral("Results_Grade")]);
        update.setParameter(QStringLiteral("par_Order"), written[QStringLiteral("Results_Order")]);
        // Adds the values the row had when it was shown, so that the update applies only to an
        // entry that is still the same. They must come from shownResults_ and not from the cells,
        // which already hold the edits.
        datastore::setShownParameters(update, shownResults_.value(id), QStringLiteral("par_"));
        // The callback tells whether the entry is still there. A false result is reported as an
        // entry no longer stored, while a change by another user arrives as the WriteConflict
        // error caught below.
        if (!datastore::executeShownRowUpdate(update,
                                              [&] { return storedResult(id) != nullptr; })) {
            ui::messageBox(QStringLiteral("Could not update Exam Results table: the entry is no "
                                          "longer stored."),
                           16);
            return false;
        }
        // When another row fails, the grid is not loaded again and this row keeps its mark, so the
        // next Update writes it once more. Without the new values that second write would be
        // compared with the old ones and look like a conflict with the user's own change.
        shownResults_.insert(id, written);
        return true;
    } catch (const db::EngineError& e) {
        if (e.number() != db::err::WriteConflict) {
            reportException(e, Err_Runtime, QStringLiteral("Could not update Exam Results table"),
                            16, Tag);
            return false;
        }
        // Not shown here: cmd_Update_Click shows one message after the last row instead of
        // stopping at each conflict.
        conflict_ = e.description();
        return false;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Could not update Exam Results table"), 16,
                        Tag);
        return false;
    }
}

bool frm_ExamTimes::showStoredResult(int Row, std::int32_t ResultId) {
    try {
        const std::unique_ptr<db::Recordset> rs = storedResult(ResultId);
        if (!rs)
            return false;
        const db::Value day = rs->field(QStringLiteral("Results_Date"));
        const db::Value teacher = rs->field(QStringLiteral("Results_Teacher_id"));
        loading_ = true;
        // Pupil name and activity title are taken over from the grid, because storedResult reads
        // the results table alone.
        txg_amend_row(
            this, Grid, Row,
            {Grid.Data[ColName][Row], Grid.Data[ColTitle][Row],
             day.isNull() ? QString()
                          : ui::formatDate(screenkit::dayOf(day), Glob_Formats.Fmt_Long_Date),
             timeText(rs->field(QStringLiteral("Results_Time_txt"))),
             rs->field(QStringLiteral("Results_Order")).toString(),
             rs->field(QStringLiteral("Results_Mark")).toString(),
             rs->field(QStringLiteral("Results_Grade")).toString(),
             teacher.isNull() ? QString() : Find_Teacher_Name(teacher), QString::number(ResultId)});
        // Takes the marks off the row, since its cells now show what is stored and there is
        // nothing left to write.
        txg_change_colour(this, Grid, Row, txg_Cell_Colour);
        loading_ = false;
        // The fresh values become the basis for the next write; with the old ones every further
        // edit of this row would be refused as a conflict.
        shownResults_.insert(
            ResultId, datastore::shownRow(*rs, {"Results_Date", "Results_Time_txt", "Results_Order",
                                                "Results_Mark", "Results_Grade"}));
        rs->close();
        return true;
    } catch (const std::exception& e) {
        loading_ = false;
        reportUnexpected(e, Tag, QStringLiteral("showStoredResult"));
        return false;
    }
}

bool frm_ExamTimes::anyRowUnsaved() const {
    for (int row = 1; row <= Grid.Row_Count; ++row) {
        const qint32 mark = rowMark(row);
        // The same two marks that cmd_Update_Click writes. Both tests must change together, or
        // Exit would ask about rows that Update passes over.
        if (mark == Changed_Mark || mark == Failed_Mark)
            return true;
    }
    return false;
}

void frm_ExamTimes::cmd_Update_Click() {
    try {
        txt_Status->setText(QStringLiteral("beginning the update"));
        // Suppose row 2 is written, row 5 meets another user's change and row 7 fails. Then
        // failures is 1, the grid is not loaded again, row 5 is shown as stored, and row 7 keeps
        // the typed values. Without the failure in row 7 the whole date would be loaded again.
        int failures = 0;
        QString conflict;
        QList<int> conflicted;
        for (int row = 1; row <= Grid.Row_Count; ++row) {
            // A row whose write failed is written again: its changes are
            // still the user's.
            const qint32 mark = rowMark(row);
            if (mark != Changed_Mark && mark != Failed_Mark)
                continue;
            // A text left from an earlier row would make a plain failure of this row look like a
            // conflict.
            conflict_.clear();
            if (Update_Result_Row(row)) {
                if (mark == Failed_Mark)
                    txg_change_colour(this, Grid, row, Changed_Mark, ColResultId);
            } else if (!conflict_.isEmpty()) {
                // Another user changed the entry after it was shown: nothing
                // was written, and the entry is shown as it now is.
                conflict = conflict_;
                conflicted.append(row);
            } else {
                txg_change_colour(this, Grid, row, Failed_Mark, ColResultId);
                txg_highlight(this, Grid, row);
                ++failures;
            }
        }
        if (!conflict.isEmpty())
            ui::messageBox(conflict, ui::MbOkOnly | ui::MbExclamation);
        if (failures == 0) {
            // Loading again clears every mark and shows every entry as it
            // is now stored; what it finds (a date left empty) has the last
            // word in the status box.
            Get_Register();
            if (!conflict.isEmpty())
                txt_Status->setText(QStringLiteral("Rows changed by another user NOT updated"));
            else if (txt_Status->text().isEmpty())
                txt_Status->setText(QStringLiteral("Update successful"));
        } else {
            // The failed rows keep the user's changes; only the entries
            // another user changed are shown again.
            for (int row : conflicted)
                showStoredResult(row, Grid.Data[ColResultId][row].toInt());
            txt_Status->setText(QStringLiteral("Highlighted rows NOT updated"));
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, Tag, QStringLiteral("cmd_Update_Click"));
    }
}

void frm_ExamTimes::cmd_Teachers_Click() {
    try {
        if (DBG_Dates->SelBookmarks().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a date"), 0);
            return;
        }
        // Works on the stored entries of the whole date, not on the grid, so the register has to
        // be loaded again for the new teachers to appear. With dbFailOnError a failing update
        // raises an error, and the reload is then skipped.
        screenkit::runStoredQuery(
            QStringLiteral("Qry_Update_Exam_Teachers"),
            {{"par_startdate", Data_Dates->field(QStringLiteral("ActT_Date"))}}, db::dbFailOnError);
        Get_Register();
    } catch (const std::exception& e) {
        reportUnexpected(e, Tag, QStringLiteral("cmd_Teachers_Click"));
    }
}

// --- Leaving -------------------------------------------------------------------------------------

void frm_ExamTimes::mnu_Exit_Click() {
    try {
        // Moving the focus makes the cell being edited lose it, and doEvents lets that event run.
        // Only then does the last edit carry its mark for anyRowUnsaved to see.
        cmd_Update->setFocus(Qt::OtherFocusReason);
        ui::doEvents();
        if (anyRowUnsaved() && ui::messageBox(QStringLiteral("There are unsaved changes.") + CrLf +
                                                  QStringLiteral("Do you wish to save them?"),
                                              4, ui::AnswerNo) == ui::AnswerYes) {
            // Yes writes the rows and stays on the screen, so that failed or conflicting rows can
            // be looked at; leaving takes another Exit. Any other answer goes on to leave without
            // writing.
            cmd_Update_Click();
            return;
        }
        Glob_Change_Form(this, nullptr, false);
    } catch (const std::exception& e) {
        reportUnexpected(e, Tag, QStringLiteral("mnu_Exit_Click"));
    }
}

void frm_ExamTimes::mnu_Help_Click() {
    Glob_Help(this, Help_Context, 1250);
}

void frm_ExamTimes::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box asks about unsaved rows as Exit does.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
}
