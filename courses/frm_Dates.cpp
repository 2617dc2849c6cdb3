#include "courses/frm_Dates.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/db/transaction.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>

BREVALTO_REGISTER_SCREEN(frm_Dates);

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Module = QStringLiteral("fDates");

// Where the calendar stands on the design.
constexpr int CellLeft = 1080, CellWidth = 1200, HeaderTop = 1680, HeaderHeight = 300;
constexpr int CellTop = 2010, CellHeight = 255,
              TotalTop = CellTop + courses::CalendarRows * 255 + 75;

// The school's holidays from start to end, in date order.
QList<QDate> holidaysBetween(const QDate& start, const QDate& end) {
    db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Select_Holidays"));
    q.setParameter(QStringLiteral("p_start_date"), db::Value::fromDate(start));
    q.setParameter(QStringLiteral("p_end_date"), db::Value::fromDate(end));
    std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::Snapshot);
    QList<QDate> days;
    while (!rs->eof()) {
        days.append(rs->field(QStringLiteral("Day_Off")).toQDate());
        rs->moveNext();
    }
    rs->close();
    return days;
}

// Whether the term is still stored.
bool termStored(std::int32_t id) {
    std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
        QStringLiteral("SELECT Term_Id FROM Term_Dates WHERE Term_Id = ") + QString::number(id),
        db::RecordsetType::Snapshot);
    const bool stored = !rs->eof();
    rs->close();
    return stored;
}

} // namespace

frm_Dates::frm_Dates() : ui::Screen(QStringLiteral("frm_Dates")) {
    setWindowTitle(QStringLiteral("Term Dates"));
    ui::place(this, 0, 0, 9600, 7200);
    // The menu comes first so the controls are placed below it.
    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Clear = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Clear"), QStringLiteral("&Clear"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    Data_Dates = new data::RecordSource(QStringLiteral("Data_Dates"), this);
    connect(Data_Dates, &data::RecordSource::Reposition, this, [this] { Data_Dates_Reposition(); });
    connect(Data_Dates, &data::RecordSource::Error, this,
            [this](int err, int* response) { Data_Dates_Error(err, response); });

    frame_Navigation =
        ui::addControl<QGroupBox>(this, QStringLiteral("frame_Navigation"), 120, 0, 4200, 660);
    cmb_Name = ui::addControl<QComboBox>(frame_Navigation, QStringLiteral("cmb_Name"), 120, 240,
                                         3960, 315);
    cmb_Name->setEditable(true);
    cmb_Name->setInsertPolicy(QComboBox::NoInsert);

    auto label = [this](const char* caption, int left, int top, int width) {
        return ui::addControl<QLabel>(this, QString(), left, top, width, 285,
                                      QString::fromUtf8(caption));
    };
    auto box = [this](const char* name, int left, int top, int width) {
        return ui::addControl<QLineEdit>(this, QString::fromLatin1(name), left, top, width, 315);
    };
    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = ui::addControl<QPushButton>(this, QString::fromLatin1(name), left, 180, 1440, 405,
                                              QString::fromUtf8(caption));
        b->setAutoDefault(false);
        return b;
    };
    label("Start:", 120, 870, 600);
    txt_Start_Date = box("txt_Start_Date", 720, 840, 2160);
    label("End :", 3000, 870, 600);
    txt_End_Date = box("txt_End_Date", 3600, 840, 2160);
    label("Name :", 5880, 870, 720);
    txt_Term_Name = box("txt_Term_Name", 6600, 840, 2760);
    label("Invoices using this term:", 120, 1290, 2400);
    txt_Num_Invoices = box("txt_Num_Invoices", 2520, 1260, 960);
    txt_Num_Invoices->setReadOnly(true);
    txt_Num_Invoices->setFocusPolicy(Qt::NoFocus);
    txt_Term_id = box("txt_Term_id", 3600, 1260, 960);
    txt_Term_id->hide();
    cmd_Add = button("cmd_Add", "&Add New", 4560);
    cmd_Delete = button("cmd_Delete", "&Delete", 6120);
    cmd_Save = button("cmd_Save", "&Update", 7680);
    QWidget::setTabOrder(txt_Start_Date, txt_End_Date);
    QWidget::setTabOrder(txt_End_Date, txt_Term_Name);
    QWidget::setTabOrder(txt_Term_Name, cmd_Save);
    QWidget::setTabOrder(cmd_Save, cmd_Add);
    QWidget::setTabOrder(cmd_Add, cmd_Delete);
    QWidget::setTabOrder(cmd_Delete, cmb_Name);

    QFont bold = font();
    bold.setBold(true);
    for (int d = 0; d < 7; ++d) {
        const int left = CellLeft + d * CellWidth;
        QLineEdit* h = ui::addControl<QLineEdit>(this, QStringLiteral("txg_Hdr_%1").arg(d), left,
                                                 HeaderTop, CellWidth, HeaderHeight);
        // Column d is weekday d + 1 of the stored numbering, Sunday first,
        // named as the dates of the cells name their months.
        h->setText(ui::weekdayName(d + 1, ui::formatLocale()));
        h->setReadOnly(true);
        h->setAlignment(Qt::AlignCenter);
        h->setFont(bold);
        h->setFocusPolicy(Qt::NoFocus);
        QPalette p = h->palette();
        p.setColor(QPalette::Text, Qt::white);
        h->setPalette(p);
        txg_Hdr[std::size_t(d)] = h;

        QLineEdit* total = ui::addControl<QLineEdit>(this, QStringLiteral("txt_Total_%1").arg(d),
                                                     left, TotalTop, CellWidth, 315);
        total->setReadOnly(true);
        total->setAlignment(Qt::AlignCenter);
        total->setFocusPolicy(Qt::NoFocus);
        txt_Total[std::size_t(d)] = total;
    }
    label("Totals :", 120, TotalTop + 15, 900);
    for (int i = 0; i < courses::CalendarCells; ++i) {
        QLineEdit* cell = ui::addControl<QLineEdit>(
            this, QStringLiteral("txg_Element_%1").arg(i), CellLeft + (i % 7) * CellWidth,
            CellTop + (i / 7) * CellHeight, CellWidth, CellHeight);
        cell->setReadOnly(true);
        cell->setAlignment(Qt::AlignCenter);
        // A click marks a holiday; it must not take the focus from a date
        // box, whose leaving lays the calendar out afresh.
        cell->setFocusPolicy(Qt::NoFocus);
        cell->setProperty("cellIndex", i);
        cell->installEventFilter(this);
        txg_Element[std::size_t(i)] = cell;
    }

    ui::onKeyPress(txt_Start_Date, [](short& k) { Glob_Enter_To_Tab(k); });
    ui::onKeyPress(txt_End_Date, [](short& k) { Glob_Enter_To_Tab(k); });
    ui::onKeyPress(txt_Term_Name, [](short& k) { Glob_Enter_To_Tab(k); });
    ui::onLostFocus(txt_Start_Date, [this] { txt_Start_Date_LostFocus(); });
    ui::onLostFocus(txt_End_Date, [this] { txt_End_Date_LostFocus(); });
    ui::onLostFocus(txt_Term_Name, [this] { txt_Term_Name_LostFocus(); });
    connect(cmb_Name, qOverload<int>(&QComboBox::activated), this, [this] { cmb_Name_Click(); });
    connect(cmd_Add, &QPushButton::clicked, this, [this] { cmd_Add_Click(); });
    connect(cmd_Delete, &QPushButton::clicked, this, [this] { cmd_Delete_Click(); });
    connect(cmd_Save, &QPushButton::clicked, this, [this] { cmd_Save_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Clear, &QAction::triggered, this, [this] { mnu_Clear_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

frm_Dates::~frm_Dates() = default;

void frm_Dates::report(const std::exception& e, const QString& proc) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module, proc);
}

QDate frm_Dates::dateIn(const QLineEdit* box) {
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return QDate();
    const std::optional<db::Value> v = screenkit::readDay(text);
    return v ? v->toQDate() : QDate();
}

QString frm_Dates::longDate(const QDate& date) const {
    if (Glob_Formats.Fmt_Long_Date.isEmpty())
        return ui::generalDateTime(date.startOfDay()).section(QLatin1Char(' '), 0, 0);
    return ui::formatDate(date, Glob_Formats.Fmt_Long_Date);
}

// --- Opening and closing -----------------------------------------------------------

void frm_Dates::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_Navigation, Glob_Form_BackColour);
    for (QLineEdit* h : txg_Hdr)
        ui::setBackColour(h, HeaderColour);
    Clear_Term_Fields();
    Setup_Controls();
}

void frm_Dates::Setup_Controls() {
    try {
        Data_Dates->setDatabaseName(DB_Database_Name);
        Data_Dates->setRecordSource(QStringLiteral("Qry_Select_Terms"));
        Data_Dates->setRecordsetType(data::vbRSTypeSnapShot);
        Data_Dates->setReadOnly(true);
        Data_Dates->setOptions(data::dbSeeChanges | data::dbConsistent);
        Data_Dates->refresh();
        Data_Dates->updateControls();
    } catch (const std::exception& e) {
        report(e, QStringLiteral("Setup_Controls"));
    }
}

void frm_Dates::Form_Activate() {
    Fill_Term_List();
    read_from_db(true);
}

void frm_Dates::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box leaves as Exit does, so the menu comes back and unsaved
    // changes are asked about.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
    if (Cancel)
        return;
    try {
        Data_Dates->close();
    } catch (const std::exception& e) {
        frame::logCloseFailure(e, QStringLiteral("fdates"));
    }
}

bool frm_Dates::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QVariant index = watched->property("cellIndex");
        if (index.isValid()) {
            txg_Element_Click(index.toInt());
            return true;
        }
    }
    return ui::Screen::eventFilter(watched, event);
}

// --- The term list -------------------------------------------------------------------

void frm_Dates::Fill_Term_List() {
    try {
        ui::setMousePointer(ui::MousePointer::Hourglass);
        cmb_Name->clear();
        if (Data_Dates->isOpen() && !Data_Dates->isEmpty()) {
            std::unique_ptr<db::Recordset> rows = Data_Dates->clone();
            rows->moveFirst();
            while (!rows->eof()) {
                cmb_Name->addItem(rows->field(QStringLiteral("Term_Name")).toString(),
                                  rows->field(QStringLiteral("Term_Id")).toLong());
                rows->moveNext();
            }
            rows->close();
        }
        cmb_Name->setCurrentIndex(-1);
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        ui::setMousePointer(ui::MousePointer::Default);
        report(e, QStringLiteral("Fill_Term_List"));
    }
}

void frm_Dates::Data_Dates_Reposition() {
    try {
        if (Data_Dates->hasCurrentRow())
            cmb_Name->setEditText(Data_Dates->field(QStringLiteral("Term_Name")).toString());
    } catch (const std::exception& e) {
        report(e, QStringLiteral("data_Dates_Reposition"));
    }
}

void frm_Dates::Data_Dates_Error(int DataErr, int* Response) {
    Glob_Handle_Error(Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                      QStringLiteral("err = ") + QString::number(DataErr));
    *Response = data::vbDataErrContinue;
}

void frm_Dates::cmb_Name_Click() {
    try {
        const int index = cmb_Name->currentIndex();
        if (index < 0)
            return;
        const std::int32_t id = cmb_Name->itemData(index).toInt();
        if (!Check_OK_To_Exit()) {
            // The term shown stays; so does its name in the list.
            const bool stored = !txt_Term_id->text().trimmed().isEmpty();
            cmb_Name->setEditText(stored && Data_Dates->hasCurrentRow()
                                      ? Data_Dates->field(QStringLiteral("Term_Name")).toString()
                                      : QString());
            return;
        }
        Data_Dates->findFirst(QStringLiteral("Term_Id = ") + QString::number(id));
        read_from_db(false);
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error changing Term_Dates"), 16,
                        Module);
    }
}

void frm_Dates::Refresh_Recordset() {
    try {
        Data_Dates->refresh();
        Data_Dates->updateControls();
        Fill_Term_List();
        read_from_db(true);
    } catch (const std::exception& e) {
        report(e, QStringLiteral("Refresh_Recordset"));
    }
}

void frm_Dates::Clear_Term_Fields() {
    Clear_Grid();
    for (QLineEdit* box :
         {txt_Start_Date, txt_End_Date, txt_Term_Name, txt_Num_Invoices, txt_Term_id})
        box->clear();
    Shown_Term.clear();
}

void frm_Dates::rememberShownTerm() {
    Shown_Term.clear();
    for (const char* column : {"Term_Name", "Term_Start", "Term_End"})
        Shown_Term.insert(QString::fromLatin1(column),
                          Data_Dates->field(QString::fromLatin1(column)));
}

bool frm_Dates::termAsShown(std::int32_t id) const {
    std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
        QStringLiteral("SELECT Term_Name, Term_Start, Term_End FROM Term_Dates WHERE Term_Id = ") +
            QString::number(id),
        db::RecordsetType::Snapshot);
    bool same = !rs->eof();
    for (auto it = Shown_Term.cbegin(); same && it != Shown_Term.cend(); ++it)
        same = rs->field(it.key()).toString() == it.value().toString();
    rs->close();
    return same;
}

void frm_Dates::showChangedTerm(const db::EngineError& e, std::int32_t id) {
    ui::messageBox(e.description(), ui::MbOkOnly | ui::MbExclamation);
    showTermAsStored(id);
}

void frm_Dates::showTermAsStored(std::int32_t id) {
    try {
        Data_Dates->requery();
        Fill_Term_List();
        if (Data_Dates->findFirst(QStringLiteral("Term_Id = ") + QString::number(id)))
            read_from_db(false);
        else
            read_from_db(true);
    } catch (const std::exception& shown) {
        report(shown, QStringLiteral("showChangedTerm"));
    }
}

// --- The calendar --------------------------------------------------------------------

void frm_Dates::showTotal(int Day, qint32 Colour) {
    QLineEdit* total = txt_Total[std::size_t(Day)];
    total->setText(QString::number(layout_.totals[std::size_t(Day)]));
    ui::setBackColour(total, Colour);
}

void frm_Dates::Clear_Grid() {
    layout_.cells.fill(QDate());
    layout_.holiday.fill(false);
    layout_.totals.fill(0);
    laid_ = false;
    for (int d = 0; d < 7; ++d)
        showTotal(d, TotalColour);
    for (QLineEdit* cell : txg_Element) {
        cell->clear();
        ui::setBackColour(cell, SchoolDayColour);
    }
}

void frm_Dates::showLayout() {
    for (int i = 0; i < courses::CalendarCells; ++i) {
        const auto c = std::size_t(i);
        const QDate& d = layout_.cells[c];
        txg_Element[c]->setText(d.isNull() ? QString() : longDate(d));
        ui::setBackColour(txg_Element[c], layout_.holiday[c] ? HolidayColour : SchoolDayColour);
    }
    for (int d = 0; d < 7; ++d)
        txt_Total[std::size_t(d)]->setText(QString::number(layout_.totals[std::size_t(d)]));
}

bool frm_Dates::Fill_Grid(const QDate& Start, const QDate& End) {
    try {
        Clear_Grid();
        const qint64 days = Start.daysTo(End);
        if (days < 0) {
            ui::messageBox(QStringLiteral("end date is before start date"), 0);
            return false;
        }
        if (days > courses::LongestTermDays) {
            ui::messageBox(QStringLiteral("Sorry, I cannot handle ") +
                               QStringLiteral("this number of weeks per term!"),
                           0);
            return false;
        }
        const QList<QDate> holidays = holidaysBetween(Start, End);
        layout_ = courses::layOutTerm(Start, End, QSet<QDate>(holidays.begin(), holidays.end()));
        showLayout();
        laid_ = true;
        laidStart_ = Start;
        laidEnd_ = End;
        return true;
    } catch (const std::exception& e) {
        report(e, QStringLiteral("Fill_Grid"));
        return false;
    }
}

void frm_Dates::txg_Element_Click(int Index) {
    try {
        if (Index < 0 || Index >= courses::CalendarCells)
            return;
        const auto c = std::size_t(Index);
        const QDate day = layout_.cells[c];
        if (day.isNull())
            return;
        const bool holiday = layout_.holiday[c];
        const bool stored = holiday ? DB_Delete_Holiday(day) : DB_Insert_Holiday(day);
        if (!stored)
            return; // reported by the data store; the cell stays as it was
        courses::setHoliday(layout_, Index, !holiday);
        ui::setBackColour(txg_Element[c], holiday ? SchoolDayColour : HolidayColour);
        txt_Total[c % 7]->setText(QString::number(layout_.totals[c % 7]));
    } catch (const std::exception& e) {
        report(e, QStringLiteral("txg_element_click"));
    }
}

bool frm_Dates::Build_Holiday_Strings(const QDate& Start, const QDate& End) {
    Hols_Str.fill(QString());
    try {
        Hols_Str = courses::holidayLists(holidaysBetween(Start, End), Glob_Formats.Fmt_Day_Month);
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime,
                        QStringLiteral("Unexpected error getting list of holiday dates"), 16,
                        Module);
        return false;
    }
}

bool frm_Dates::Check_Totals(std::int32_t TermId) {
    try {
        std::array<int, 7> stored{};
        db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Select_Number_Lessons"));
        q.setParameter(QStringLiteral("p_Term_id"), db::Value::fromLong(TermId));
        std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::ForwardOnly);
        while (!rs->eof()) {
            const int day = rs->field(QStringLiteral("Day_Number")).toLong();
            if (day < 1 || day > 7)
                throw db::EngineError(9, QStringLiteral("Subscript out of range"));
            stored[std::size_t(day - 1)] = rs->field(QStringLiteral("Num_Lessons")).toLong();
            rs->moveNext();
        }
        rs->close();
        bool same = true;
        for (std::size_t d = 0; d < 7; ++d) {
            if (layout_.totals[d] != stored[d]) {
                ui::setBackColour(txt_Total[d], DifferentColour);
                same = false;
            }
        }
        return same;
    } catch (const std::exception& e) {
        report(e, QStringLiteral("Check_Totals"));
        return false;
    }
}

bool frm_Dates::Save_Term() {
    const QString name = txt_Term_Name->text();
    const QDate start = dateIn(txt_Start_Date);
    const QDate end = dateIn(txt_End_Date);
    const courses::TermLayout saved = layout_;
    std::int32_t id = 0;
    bool termStep = true; // the failure messages of the term row and of its counts differ
    try {
        // Left without commit (a return, an exception), the term is not saved.
        db::Transaction trans(*DB_Workspace);
        if (!Build_Holiday_Strings(start, end)) {
            return false;
        }
        const QString idText = txt_Term_id->text().trimmed();
        db::QueryDef q = DB_Database->queryDef(
            idText.isEmpty() ? QStringLiteral("Qry_Add_Term") : QStringLiteral("Qry_Update_Term"));
        if (!idText.isEmpty()) {
            id = idText.toInt();
            q.setParameter(QStringLiteral("par_id"), db::Value::fromLong(id));
        }
        q.setParameter(QStringLiteral("par_Name"), db::Value(name));
        q.setParameter(QStringLiteral("par_Start_date"), db::Value::fromDate(start));
        q.setParameter(QStringLiteral("par_End_date"), db::Value::fromDate(end));
        const long long written =
            datastore::executeShownRowSave(q, idText.isEmpty() ? nullptr : &Shown_Term,
                                           QStringLiteral("par_"), [id] { return termStored(id); });
        if (!idText.isEmpty() && written == 0) {
            trans.rollback();
            ui::messageBox(QStringLiteral("The term could not be saved: it is no longer "
                                          "stored."),
                           16);
            return false;
        }
        if (idText.isEmpty()) {
            db::QueryDef find = DB_Database->queryDef(QStringLiteral("Qry_Select_Term_Id"));
            find.setParameter(QStringLiteral("par_Name"), db::Value(name));
            std::unique_ptr<db::Recordset> rs = find.openRecordset(db::RecordsetType::ForwardOnly);
            const bool found = !rs->eof();
            if (found)
                id = rs->field(QStringLiteral("Term_Id")).toLong();
            rs->close();
            if (!found) {
                Glob_Handle_Error(Err_Program_Detected,
                                  QStringLiteral("Unexpected error writing to Term_Dates"), 16,
                                  Module, QStringLiteral("Couldn't find after insert"));
                return false;
            }
        }
        termStep = false;
        DB_Database->execute(QStringLiteral("DELETE FROM Number_Lessons WHERE Term_Id = ") +
                                 QString::number(id) + QStringLiteral(";"),
                             db::dbFailOnError);
        for (std::size_t d = 0; d < 7; ++d) {
            db::QueryDef ins = DB_Database->queryDef(QStringLiteral("Qry_Insert_Number_Lessons"));
            ins.setParameter(QStringLiteral("p_Term_id"), db::Value::fromLong(id));
            ins.setParameter(QStringLiteral("p_Day_Number"), db::Value::fromInteger(short(d + 1)));
            ins.setParameter(QStringLiteral("p_Num_Lessons"),
                             db::Value::fromInteger(short(saved.totals[d])));
            ins.setParameter(QStringLiteral("p_First"), db::Value::fromDate(saved.firstDates[d]));
            ins.setParameter(QStringLiteral("p_Last"), db::Value::fromDate(saved.lastDates[d]));
            ins.setParameter(QStringLiteral("p_Hols_Str"), db::Value(Hols_Str[d]));
            ins.execute(db::dbFailOnError);
        }
        // Only a committed term is reported as saved.
        trans.commit();
    } catch (const db::EngineError& e) {
        if (termStep && e.number() == db::err::WriteConflict) {
            showChangedTerm(e, id);
        } else if (termStep && e.number() == db::err::DuplicateKey) {
            ui::messageBox(QStringLiteral("There is already a term with this ") +
                               QStringLiteral("name or start date.") + CrLf +
                               QStringLiteral("Choose a different name and try again"),
                           0);
        } else {
            reportException(e, Err_Runtime,
                            termStep ? QStringLiteral("Unexpected error writing to Term_Dates")
                                     : QStringLiteral("Unexpected error writing to Number Lessons"),
                            16, Module);
        }
        return false;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime,
                        termStep ? QStringLiteral("Unexpected error writing to Term_Dates")
                                 : QStringLiteral("Unexpected error writing to Number Lessons"),
                        16, Module);
        return false;
    }
    for (int d = 0; d < 7; ++d)
        ui::setBackColour(txt_Total[std::size_t(d)], TotalColour);
    ui::messageBox(QStringLiteral("Saved successfully"), 0);
    try {
        txt_Term_id->setText(QString::number(id));
        Data_Dates->requery();
        Fill_Term_List();
        if (Data_Dates->findFirst(QStringLiteral("Term_Id = ") + QString::number(id)))
            rememberShownTerm();
        else
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unexpected error writing to Term_Dates"), 16, Module,
                              QStringLiteral("Couldn't reposition after insert"));
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime,
                        QStringLiteral("Unexpected error writing to Number Lessons"), 16, Module);
    }
    return true;
}

void frm_Dates::read_from_db(bool GoToFirst) {
    try {
        if (GoToFirst) {
            if (!Data_Dates->isOpen() || Data_Dates->isEmpty()) {
                Clear_Term_Fields();
                return;
            }
            Data_Dates->moveFirst();
        }
        if (!Data_Dates->hasCurrentRow()) {
            Clear_Term_Fields();
            return;
        }
        const QDate start = Data_Dates->field(QStringLiteral("Term_Start")).toQDate();
        const QDate end = Data_Dates->field(QStringLiteral("Term_End")).toQDate();
        const std::int32_t id = Data_Dates->field(QStringLiteral("Term_Id")).toLong();
        Fill_Grid(start, end);
        txt_Start_Date->setText(longDate(start));
        txt_End_Date->setText(longDate(end));
        txt_Term_id->setText(QString::number(id));
        txt_Term_Name->setText(Data_Dates->field(QStringLiteral("Term_Name")).toString());
        rememberShownTerm();
        // A calendar that could not be laid out has nothing to compare.
        if (laid_ && !Check_Totals(id)) {
            if (ui::messageBox(QStringLiteral("The database is out of date and MUST") +
                                   QStringLiteral(" be saved to ensure correct operation.") + CrLf +
                                   QStringLiteral("Save Now?"),
                               ui::MbYesNo, ui::AnswerNo) == ui::AnswerYes)
                cmd_Save_Click();
        }
        const std::int32_t invoices = DB_Term_Invoice_Count(id);
        txt_Num_Invoices->setText(invoices >= 0 ? QString::number(invoices) : QStringLiteral(" "));
    } catch (const std::exception& e) {
        report(e, QStringLiteral("read_from_db"));
    }
}

// --- Commands --------------------------------------------------------------------------

void frm_Dates::cmd_Add_Click() {
    if (!Check_OK_To_Exit())
        return;
    Clear_Term_Fields();
    txt_Start_Date->setFocus(Qt::OtherFocusReason);
}

void frm_Dates::mnu_Clear_Click() {
    if (Check_OK_To_Exit())
        Clear_Term_Fields();
}

void frm_Dates::cmd_Delete_Click() {
    try {
        if (!Data_Dates->hasCurrentRow()) {
            ui::messageBox(QStringLiteral("There are no more term dates"), 0);
            return;
        }
        if (txt_Term_id->text().trimmed().isEmpty()) {
            ui::messageBox(QStringLiteral("These dates have not yet been saved ") +
                               QStringLiteral("to the database, so cannot be deleted."),
                           0);
            return;
        }
        const QString name = Data_Dates->field(QStringLiteral("Term_Name")).toString();
        const std::int32_t id = Data_Dates->field(QStringLiteral("Term_Id")).toLong();
        if (ui::messageBox(QStringLiteral("Do you wish to DELETE term ") + name +
                               QStringLiteral(" from the database?"),
                           ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes)
            return;
        // The term goes only as it was shown; after another user's change
        // (reported by the data store) it is shown as it now is.
        if (!DB_Delete_Term(id, Shown_Term.isEmpty() ? nullptr : &Shown_Term)) {
            if (!termAsShown(id))
                showTermAsStored(id);
            return;
        }
        ui::messageBox(QStringLiteral("Term ") + name + QStringLiteral(" successfully deleted"),
                       64);
        Refresh_Recordset();
    } catch (const std::exception& e) {
        report(e, QStringLiteral("cmd_Delete_Click"));
    }
}

void frm_Dates::cmd_Save_Click() {
    try {
        if (txt_Term_Name->text().trimmed().isEmpty()) {
            ui::messageBox(QStringLiteral("Please enter a name for the term"), 0);
            return;
        }
        const QDate start = dateIn(txt_Start_Date);
        if (start.isNull()) {
            ui::messageBox(QStringLiteral("Please enter a start date"), 0);
            return;
        }
        // A blank end is the default end of the start now in the box, not
        // of whichever start was typed last.
        if (txt_End_Date->text().trimmed().isEmpty())
            txt_End_Date->setText(longDate(courses::defaultEndDate(start)));
        const QDate end = dateIn(txt_End_Date);
        if (end.isNull()) {
            ui::messageBox(QStringLiteral("Please enter an end date"), 0);
            return;
        }
        // What is stored is what the calendar shows; a calendar that does
        // not show these dates is laid out for them first, and dates the
        // calendar refuses are not stored at all.
        if (!laid_ || laidStart_ != start || laidEnd_ != end) {
            layOutBoxes(start, end);
            if (!laid_)
                return;
        }
        const QString invoices = txt_Num_Invoices->text().trimmed();
        if (!invoices.isEmpty() && invoices.toInt() >= 1)
            ui::messageBox(QStringLiteral("You are making changes to") +
                               QStringLiteral(" a term that already has invoices. ") + CrLf +
                               QStringLiteral("Please remember to re-run the ") +
                               QStringLiteral("automated invoicing to change the invoices."),
                           0);
        Save_Term();
    } catch (const std::exception& e) {
        report(e, QStringLiteral("cmd_Save_Click"));
    }
}

QDate frm_Dates::checkedDate(QLineEdit* Box, const QString& Message) {
    const QDate date = dateIn(Box);
    if (date.isNull()) {
        ui::messageBox(Message, 0);
        Box->setFocus(Qt::OtherFocusReason);
    }
    return date;
}

void frm_Dates::layOutBoxes(const QDate& Start, const QDate& End) {
    Fill_Grid(Start, End);
    // Written out again also when the calendar refused them.
    txt_Start_Date->setText(longDate(Start));
    txt_End_Date->setText(longDate(End));
}

void frm_Dates::txt_Start_Date_LostFocus() {
    // The other box, left only because this step put the focus back, asks
    // nothing: two refused boxes would send the focus to and fro for ever.
    if (leavingDateBox_ || txt_Start_Date->text().trimmed().isEmpty())
        return;
    const QScopedValueRollback<bool> leaving(leavingDateBox_, true);
    const QDate start = checkedDate(txt_Start_Date, QStringLiteral("Invalid start date"));
    if (start.isNull())
        return;
    QDate end;
    if (txt_End_Date->text().trimmed().isEmpty()) {
        Default_End_Date = courses::defaultEndDate(start);
        end = Default_End_Date;
    } else {
        end = checkedDate(txt_End_Date, QStringLiteral("Invalid end date"));
        if (end.isNull())
            return;
    }
    layOutBoxes(start, end);
}

void frm_Dates::txt_End_Date_LostFocus() {
    if (leavingDateBox_ || txt_End_Date->text().trimmed().isEmpty())
        return;
    const QScopedValueRollback<bool> leaving(leavingDateBox_, true);
    const QDate end = checkedDate(txt_End_Date, QStringLiteral("Invalid end date"));
    if (end.isNull() || txt_Start_Date->text().trimmed().isEmpty())
        return;
    const QDate start = checkedDate(txt_Start_Date, QStringLiteral("Invalid start date"));
    if (!start.isNull())
        layOutBoxes(start, end);
}

void frm_Dates::txt_Term_Name_LostFocus() {
    const QString name = txt_Term_Name->text();
    if (!name.isEmpty() && name.contains(QLatin1Char('"'))) {
        ui::messageBox(QStringLiteral("Term Names cannot include quotes"), 0);
        txt_Term_Name->setFocus(Qt::OtherFocusReason);
    }
}

bool frm_Dates::Check_OK_To_Exit() {
    try {
        bool changed = false;
        QString reasons;
        const QString id = txt_Term_id->text().trimmed();
        if (!id.isEmpty()) {
            if (laid_ && !Check_Totals(id.toInt())) {
                changed = true;
                reasons += QStringLiteral("You have changed holidays, which have changed the "
                                          "Totals. ") +
                           QStringLiteral("The Totals are VITAL.  If you dont SAVE, the") +
                           QStringLiteral(" database will be out of step ") +
                           QStringLiteral("and your invoices will be calculated incorrectly!");
            }
            // Without the stored row to compare with, the boxes count as
            // changed: the question lets the user keep or drop them.
            const bool row = Data_Dates->hasCurrentRow();
            if (!row || txt_Term_Name->text() !=
                            Data_Dates->field(QStringLiteral("Term_Name")).toString()) {
                changed = true;
                reasons += QStringLiteral(" The name has changed.");
            }
            if (!txt_Start_Date->text().trimmed().isEmpty() &&
                (!row || dateIn(txt_Start_Date) !=
                             Data_Dates->field(QStringLiteral("Term_Start")).toQDate())) {
                changed = true;
                reasons += QStringLiteral(" The Start Date has changed.");
            }
            if (!txt_End_Date->text().trimmed().isEmpty() &&
                (!row ||
                 dateIn(txt_End_Date) != Data_Dates->field(QStringLiteral("Term_End")).toQDate())) {
                changed = true;
                reasons += QStringLiteral(" The End Date has changed.");
            }
        } else {
            for (QLineEdit* box : {txt_Term_Name, txt_Start_Date, txt_End_Date})
                if (!box->text().trimmed().isEmpty())
                    changed = true;
        }
        if (!changed)
            return true;
        if (ui::messageBox(QStringLiteral("There are unsaved changes.") + CrLf + reasons + CrLf +
                               QStringLiteral("Do you wish to save them now?"),
                           ui::MbYesNo, ui::AnswerNo) == ui::AnswerYes) {
            ui::pressButton(cmd_Save);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // A check that cannot tell keeps the user on the screen, so that
        // nothing is dropped unseen; the report says why.
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error exiting from Term_Dates"),
                        16, Module, QStringLiteral("Check_OK_To_Exit"));
        return false;
    }
}

void frm_Dates::mnu_Exit_Click() {
    if (Check_OK_To_Exit())
        Glob_Change_Form(this, nullptr, false);
}

void frm_Dates::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextId);
}
