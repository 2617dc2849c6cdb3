/*
 * Shows one invoice of a family and one of its lines for editing, and writes the invoice itself
 * through stored queries. fIL_Display_Invoice loads the invoice, or sets up a new one, and each
 * activation then fills the pupil lists. When a field loses the focus it is compared with the
 * value last loaded, and a difference passes through Begin_Change, which marks the field and the
 * hidden id box. A marked id box means unsaved changes: Update, Cancel and both ways of leaving go
 * by it. Begin_Change refuses an invoice edit while the line is marked, so one is finished before
 * the other starts.
 */
#include "invoicing/frm_Invoice_Lines.h"

#include "invoicing/invoiceeditor_support.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Shown_Row.h"
#include "frame/screenregistry.h"
#include "invoicing/invoicerules.h"
#include "platform/data/recordsource.h"
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/textdirection.h"
#include "screenkit/storedqueries.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QDateTime>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

namespace {

using namespace invoicing::editor;

// Compares whole days by dropping the time of day, which is the fraction of the date number:
// 45000.25 and 45000.75 both floor to 45000 and match. Two nulls match, and a null never matches a
// date.
bool sameDay(const db::Value& a, const db::Value& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return std::floor(a.toDate()) == std::floor(b.toDate());
}

// The Exit menu and the close box both ask with this text, so the two ways of leaving put the same
// question.
QString unsavedQuestion() {
    return QStringLiteral("You have made changes that") +
           QStringLiteral(" have not been stored in the database.") + CrLf +
           QStringLiteral("Do you wish to save the changes?");
}

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Invoice_Lines);

// Builds the controls at fixed positions and connects them, but loads no data. Form_Load sets the
// starting state and fIL_Display_Invoice brings in the family and the invoice.
frm_Invoice_Lines::frm_Invoice_Lines() : ui::Screen(QStringLiteral("frm_Invoice_Lines")) {
    setWindowTitle(QStringLiteral("Invoice Lines"));
    ui::place(this, 0, 0, 9720, 8280);
    mnu_Exit = menuBar()->addAction(QStringLiteral("E&xit"));
    mnu_Exit->setObjectName(QStringLiteral("mnu_Exit"));
    mnu_Help = menuBar()->addAction(QStringLiteral("&Help"));
    mnu_Help->setObjectName(QStringLiteral("mnu_Help"));

    // A caption starts 30 units below its row and is 285 high, so it ends level with a 315 high
    // box on the same row: at top 120 the label covers 150 to 435 and the box 120 to 435.
    auto label = [](QWidget* parent, const char* name, const char* caption, int left, int top,
                    int width) {
        return ui::addControl<QLabel>(parent, QString::fromLatin1(name), left, top + 30, width, 285,
                                      QString::fromUtf8(caption));
    };
    // Makes a text box with a limit on what can be typed, so each call states the longest text its
    // field takes.
    auto box = [](QWidget* parent, const char* name, int left, int top, int width, int maxLength) {
        auto* b =
            ui::addControl<QLineEdit>(parent, QString::fromLatin1(name), left, top, width, 315);
        ui::setMaxCharacters(b, maxLength);
        return b;
    };
    auto list = [](QWidget* parent, const char* name, int left, int top, int width, int height) {
        return ui::addControl<QListWidget>(parent, QString::fromLatin1(name), left, top, width,
                                           height);
    };
    auto button = [](QWidget* parent, const char* name, const char* caption, int left, int top) {
        return ui::addControl<QPushButton>(parent, QString::fromLatin1(name), left, top, 1800, 400,
                                           QString::fromLatin1(caption));
    };

    label(this, "lbl_Family_Name", "Family Name :", 120, 120, 1500);
    txt_Family_Name = box(this, "txt_Family_Name", 1680, 120, 3600, 255);
    label(this, "lbl_Address", "Address :", 5400, 120, 1000);
    txt_Address = box(this, "txt_Address", 6480, 120, 3120, 255);
    // The family's name and address are for reading only. Without a focus policy neither Tab nor a
    // click stops in them.
    for (QLineEdit* b : {txt_Family_Name, txt_Address}) {
        b->setReadOnly(true);
        b->setFocusPolicy(Qt::NoFocus);
    }

    frame_Invoice =
        ui::addControl<QGroupBox>(this, QStringLiteral("frame_Invoice"), 120, 540, 9480, 2760);
    frame_Invoice->setTitle(QStringLiteral("Current Invoice :"));
    label(frame_Invoice, "lbl_Date", "Invoice Date :", 120, 300, 1400);
    txt_Date = box(frame_Invoice, "txt_Date", 1560, 300, 2400, 40);
    label(frame_Invoice, "lbl_Reason", "Reason :", 120, 700, 1400);
    txt_Reason = box(frame_Invoice, "txt_Reason", 1560, 700, 7800, 255);
    label(frame_Invoice, "lbl_Notes", "Notes :", 120, 1100, 1400);
    txt_Notes = box(frame_Invoice, "txt_Notes", 1560, 1100, 7800, 255);
    label(frame_Invoice, "lbl_Terms", "Term Name :", 120, 1500, 1400);
    lst_Terms = list(frame_Invoice, "lst_Terms", 1560, 1500, 3000, 1140);
    label(frame_Invoice, "lbl_Activity_Dates", "Activity Date :", 4680, 1500, 1400);
    lst_Activity_Dates = list(frame_Invoice, "lst_Activity_Dates", 6120, 1500, 3240, 1140);
    cmd_Update = button(frame_Invoice, "cmd_Update", "&Update", 5520, 260);
    cmd_Cancel = button(frame_Invoice, "cmd_Cancel", "&Cancel", 7560, 260);

    frame_Line =
        ui::addControl<QGroupBox>(this, QStringLiteral("frame_Line"), 120, 3420, 9480, 3240);
    frame_Line->setTitle(QStringLiteral("Current Invoice Line:"));
    label(frame_Line, "lbl_Pupils", "Pupils in this Family:", 120, 300, 3000);
    lst_Pupils = list(frame_Line, "lst_Pupils", 120, 600, 2400, 1260);
    label(frame_Line, "lbl_Courses", "Courses taken by the selected pupil:", 2640, 300, 3300);
    lst_Courses = list(frame_Line, "lst_Courses", 2640, 600, 3240, 1260);
    label(frame_Line, "lbl_Activities", "Activities taken by the selected Pupil:", 6000, 300, 3400);
    lst_Activities = list(frame_Line, "lst_Activities", 6000, 600, 3360, 1260);
    label(frame_Line, "lbl_Amount", "Amount :", 120, 2000, 1200);
    txt_Amount = box(frame_Line, "txt_Amount", 1440, 2000, 1500, AmountLength);
    label(frame_Line, "lbl_Description", "Description :", 3120, 2000, 1400);
    txt_Description = box(frame_Line, "txt_Description", 4560, 2000, 4800, 255);
    cmd_Update_Line = button(frame_Line, "cmd_Update_Line", "U&pdate Line", 3480, 2600);
    cmd_Line_Cancel = button(frame_Line, "cmd_Line_Cancel", "&Line Cancel", 5520, 2600);
    cmd_Add_Line = button(frame_Line, "cmd_Add_Line", "&Add New Line", 7560, 2600);

    // These two boxes are never seen. Their text holds the ids of the invoice and line on show,
    // with 0 for one not yet stored, and the mark set on them says that it has unsaved changes.
    txt_Invoice_id = box(this, "txt_Invoice_id", 0, 0, 600, 20);
    txt_Line_id = box(this, "txt_Line_id", 0, 0, 600, 20);
    txt_Invoice_id->setVisible(false);
    txt_Line_id->setVisible(false);

    frame_status =
        ui::addControl<QGroupBox>(this, QStringLiteral("frame_status"), 120, 6780, 9480, 660);
    frame_status->setTitle(QStringLiteral("Status Message"));
    txt_Status = box(frame_status, "txt_Status", 120, 260, 9240, 255);
    txt_Status->setReadOnly(true);
    txt_Status->setFocusPolicy(Qt::NoFocus);

    QWidget* order[] = {txt_Date,           txt_Reason,      txt_Notes,   lst_Terms,
                        lst_Activity_Dates, cmd_Update,      cmd_Cancel,  lst_Pupils,
                        lst_Courses,        lst_Activities,  txt_Amount,  txt_Description,
                        cmd_Update_Line,    cmd_Line_Cancel, cmd_Add_Line};
    // Each control is linked to the one before it, so the loop starts at 1 and the 15 entries give
    // 14 links. A control added to the screen takes its place in the Tab order by its place in
    // this array.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The fields whose edits are noticed when the focus leaves them. A new field needs an entry
    // here and a branch in eventFilter, otherwise its change would set no mark and Update would
    // find nothing to save.
    for (QWidget* w : {static_cast<QWidget*>(txt_Date), static_cast<QWidget*>(txt_Reason),
                       static_cast<QWidget*>(txt_Notes), static_cast<QWidget*>(lst_Terms),
                       static_cast<QWidget*>(lst_Activity_Dates), static_cast<QWidget*>(txt_Amount),
                       static_cast<QWidget*>(txt_Description), static_cast<QWidget*>(lst_Courses),
                       static_cast<QWidget*>(lst_Activities)})
        w->installEventFilter(this);
    // Enter moves on like Tab.
    for (QLineEdit* b : {txt_Date, txt_Reason, txt_Notes, txt_Amount, txt_Description})
        connect(b, &QLineEdit::returnPressed, this, [this] { focusNextPrevChild(true); });

    // This signal also fires when code changes the selection, not just on a user's click. That is
    // why setListRow and the list filling block signals first.
    connect(lst_Terms, &QListWidget::itemSelectionChanged, this, [this] { lst_Terms_Click(); });
    connect(lst_Activity_Dates, &QListWidget::itemSelectionChanged, this,
            [this] { lst_Activity_Dates_Click(); });
    connect(lst_Pupils, &QListWidget::itemSelectionChanged, this, [this] { lst_Pupils_Click(); });
    connect(lst_Courses, &QListWidget::itemSelectionChanged, this, [this] { lst_Courses_Click(); });
    connect(lst_Activities, &QListWidget::itemSelectionChanged, this,
            [this] { lst_Activities_Click(); });
    connect(cmd_Update, &QPushButton::clicked, this, [this] { cmd_Update_Click(); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
    connect(cmd_Update_Line, &QPushButton::clicked, this, [this] { cmd_Update_Line_Click(); });
    connect(cmd_Line_Cancel, &QPushButton::clicked, this, [this] { cmd_Line_Cancel_Click(); });
    connect(cmd_Add_Line, &QPushButton::clicked, this, [this] { cmd_Add_Line_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

frm_Invoice_Lines::~frm_Invoice_Lines() = default;

// Turns the focus leaving a watched field into a call of that field's LostFocus method. The filter
// runs before the field handles the event itself, and the event is then passed on.
bool frm_Invoice_Lines::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // The cast is valid because the type was tested just before: a FocusOut event is a
        // QFocusEvent.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or a menu taking the focus is no leaving.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == txt_Date)
                txt_Date_LostFocus();
            else if (watched == txt_Reason)
                txt_Reason_LostFocus();
            else if (watched == txt_Notes)
                txt_Notes_LostFocus();
            else if (watched == lst_Terms)
                lst_Terms_LostFocus();
            else if (watched == lst_Activity_Dates)
                lst_Activity_Dates_LostFocus();
            else if (watched == txt_Amount)
                txt_Amount_LostFocus();
            else if (watched == txt_Description)
                txt_Description_LostFocus();
            else if (watched == lst_Courses)
                lst_Courses_LostFocus();
            else if (watched == lst_Activities)
                lst_Activities_LostFocus();
        }
    }
    // The base class decides whether the event goes further. Returning true here instead would
    // keep the field from seeing its own loss of focus, and its cursor and frame would not be
    // redrawn.
    return ui::Screen::eventFilter(watched, event);
}

void frm_Invoice_Lines::reportUnexpected(const std::exception& e, const QString& proc,
                                         const QString& tag) {
    // The list fills turn the hourglass on and may throw before turning it off, so the pointer is
    // reset here for every caller.
    ui::setMousePointer(ui::MousePointer::Default);
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, tag, proc);
}

void frm_Invoice_Lines::setStatus(const QString& text) {
    txt_Status->setText(text);
}

// The mark on the hidden box is the one flag for unsaved invoice changes. It is separate from the
// marks on the fields, which Clear_highlights removes without touching this one.
bool frm_Invoice_Lines::invoiceMarkOn() const {
    return marked(txt_Invoice_id);
}

bool frm_Invoice_Lines::lineMarkOn() const {
    return marked(txt_Line_id);
}

// Empty or non-numeric text converts to 0, so it reads the same as an invoice that is not stored
// yet, and saveInvoice would insert rather than update.
std::int32_t frm_Invoice_Lines::invoiceId() const {
    return txt_Invoice_id->text().trimmed().toInt();
}

std::int32_t frm_Invoice_Lines::lineId() const {
    return txt_Line_id->text().trimmed().toInt();
}

// Gives the date kept with a row, or null where there is none: row 0 is the placeholder entry, a
// row outside the list has no item, and an entry may carry no date.
db::Value frm_Invoice_Lines::activityDateOf(int Index) const {
    const QListWidgetItem* item = lst_Activity_Dates->item(Index);
    if (!item || Index == 0 || !item->data(DateRole).isValid())
        return db::Value::null();
    return db::Value::fromDate(item->data(DateRole).toDouble());
}

// A null amount shows as an empty box rather than as zero. Where the decimal separator is a comma,
// an amount text of 12.50 becomes 12,50.
QString frm_Invoice_Lines::amountText(const db::Value& amount) const {
    if (amount.isNull())
        return QString();
    // Plain, but with the decimal separator the user types.
    QString text = amount.toCurrency().toString();
    return text.replace(QLatin1Char('.'), ui::formatLocale().decimalPoint());
}

// Moves a list to a row without running its click method, since the signals stay blocked until
// this returns. An index of -1 leaves no current row and no selection.
void frm_Invoice_Lines::setListRow(QListWidget* List, int Index) {
    const QSignalBlocker blocker(List);
    List->setCurrentRow(Index);
    if (Index < 0)
        List->clearSelection();
}

// Chooses a row and then runs the list's click method directly, exactly once. Relying on the
// signal would not do, because choosing the row that is already selected fires none.
void frm_Invoice_Lines::selectEntry(QListWidget* List, int Index) {
    setListRow(List, Index);
    if (List == lst_Terms)
        lst_Terms_Click();
    else if (List == lst_Activity_Dates)
        lst_Activity_Dates_Click();
    else if (List == lst_Pupils)
        lst_Pupils_Click();
    else if (List == lst_Courses)
        lst_Courses_Click();
    else if (List == lst_Activities)
        lst_Activities_Click();
}

// --- Opening ----------------------------------------------------------------------------

void frm_Invoice_Lines::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    // Both ids start at 0 and unmarked: nothing is stored, nothing is shown and nothing is waiting
    // to be saved.
    txt_Invoice_id->setText(QStringLiteral("0"));
    setMark(txt_Invoice_id, false);
    txt_Line_id->setText(QStringLiteral("0"));
    setMark(txt_Line_id, false);
    Cur_Pupil_Id = Cur_Course_Id = Cur_Activity_Id = 0;
    Cur_Term_Id = 0;
    Cur_Activity_Date = db::Value::null();
    // A position of -1 means that no row matches the stored value. It differs from 0, the
    // placeholder row that stands for no term or no date.
    Term_Pos = Activity_Date_Pos = Pupil_Pos = Course_Pos = Activity_Pos = -1;
    lst_Pupils->setEnabled(false);
    txt_Status->clear();
}

// The way in for a caller. InvoiceId 0 starts a new invoice and any other value shows that
// invoice. For a shown invoice, LineId 0 starts a new line, -1 leaves the line part alone and
// another value shows that line. Ok stays false when the family id is not above zero or an
// exception reaches this method.
void frm_Invoice_Lines::fIL_Display_Invoice(std::int32_t& FamilyId, QString& FamilyName,
                                            QString& Address, std::int32_t& InvoiceId,
                                            std::int32_t& LineId, bool& Ok) {
    Ok = false;
    try {
        if (FamilyId <= 0)
            return;
        Cur_Family_Id = FamilyId;
        txt_Family_Name->setText(FamilyName);
        txt_Address->setText(Address);
        // The lists must be filled before Display_Invoice runs, because it finds the stored term
        // and date by searching their rows. With empty lists it would select nothing.
        Get_Terms();
        Get_Activity_Dates();
        if (InvoiceId != 0) {
            txt_Invoice_id->setText(QString::number(InvoiceId));
            Display_Invoice();
            if (LineId == 0) {
                Enable_Line_Buttons(true);
                cmd_Add_Line_Click();
                Ok = true;
                return;
            }
            // -1 asks for the invoice alone, so the line id keeps the 0 given by Form_Load and
            // activation selects the first pupil entry.
            if (LineId != -1) {
                txt_Line_id->setText(QString::number(LineId));
                setMark(txt_Line_id, false);
                Display_Line(LineId);
            }
        } else {
            // Clearing comes before Add_New, which puts in today's date, selects the placeholder
            // rows and sets the invoice mark. In the other order the clearing would wipe the date
            // and the selected rows again. The line buttons stay off because a line needs a stored
            // invoice to belong to.
            Clear_Invoice_screen();
            Enable_Line_Buttons(false);
            Clear_Line_screen();
            txt_Line_id->setText(QStringLiteral("0"));
            setMark(txt_Line_id, false);
            Add_New();
        }
        Ok = true;
    } catch (const std::exception& e) {
        Ok = false;
        reportUnexpected(e, QStringLiteral("fIL_Display_Invoice"));
    }
}

// Runs on every activation, not just the first, so the pupil, course and activity lists are filled
// afresh each time the user comes back to the screen.
void frm_Invoice_Lines::Form_Activate() {
    Get_Pupils();
    Get_Courses();
    Get_Activities();
    // Skipped while a line has unsaved changes, so that what the user has chosen for it is not
    // taken as the starting point.
    if (!lineMarkOn())
        keepShownChoice();
    // The term and the activity date can be chosen only while the invoice is new. Once it has an
    // id, activation locks both lists, and the focus goes to the line's amount instead of the
    // invoice's reason.
    if (invoiceId() == 0) {
        lst_Terms->setEnabled(true);
        lst_Activity_Dates->setEnabled(true);
        selectEntry(lst_Pupils, 0);
        Enable_Line_Buttons(false);
        txt_Reason->setFocus(Qt::OtherFocusReason);
    } else {
        lst_Terms->setEnabled(false);
        lst_Activity_Dates->setEnabled(false);
        Enable_Line_Buttons(true);
        // A line that is already stored keeps its own pupil. Only a line without an id starts from
        // the first entry.
        if (lineId() == 0)
            selectEntry(lst_Pupils, 0);
        txt_Amount->setFocus(Qt::OtherFocusReason);
    }
}

// Row 0 is a placeholder with id 0, shown as (None) when there are no terms and as (Blank)
// otherwise. Real terms start at row 1, which is why searches through this list begin there.
void frm_Invoice_Lines::Get_Terms() {
    try {
        ui::setMousePointer(ui::MousePointer::Hourglass);
        // Clearing and refilling would otherwise run the click method against a half-filled list.
        const QSignalBlocker blocker(lst_Terms);
        lst_Terms->clear();
        auto rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Terms"), {});
        if (rs->eof()) {
            addEntry(lst_Terms, QStringLiteral("(None)"), 0);
        } else {
            addEntry(lst_Terms, QStringLiteral("(Blank)"), 0);
            for (; !rs->eof(); rs->moveNext())
                addEntry(lst_Terms, rs->field(QStringLiteral("Term_Name")).toString(),
                         rs->field(QStringLiteral("Term_id")).toLong());
        }
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Terms"), QStringLiteral("fInvLines"));
    }
}

// Laid out like the term list, with a placeholder in row 0. The entries have no id of their own:
// their number is 0 throughout, and a row is identified by the date stored under DateRole.
void frm_Invoice_Lines::Get_Activity_Dates() {
    try {
        ui::setMousePointer(ui::MousePointer::Hourglass);
        const QSignalBlocker blocker(lst_Activity_Dates);
        lst_Activity_Dates->clear();
        auto rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Activity_Dates"), {});
        if (rs->eof()) {
            addEntry(lst_Activity_Dates, QStringLiteral("(None)"), 0);
        } else {
            addEntry(lst_Activity_Dates, QStringLiteral("(Blank)"), 0);
            for (; !rs->eof(); rs->moveNext()) {
                // A record without a date gets no entry, since a row that has no date would read
                // back as null, just like the placeholder.
                const db::Value date = rs->field(QStringLiteral("Activity_Date"));
                if (date.isNull())
                    continue;
                // The date and the title each in their own direction.
                addEntry(
                    lst_Activity_Dates,
                    ui::isolatedPart(data::formatValue(date, Glob_Formats.Fmt_Long_Date)) +
                        QLatin1Char(' ') +
                        ui::isolatedPart(rs->field(QStringLiteral("Activity_Title")).toString()),
                    0);
                // The entry keeps its date, whatever the date format makes of
                // its text.
                lst_Activity_Dates->item(lst_Activity_Dates->count() - 1)
                    ->setData(DateRole, date.toDate());
            }
        }
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Activity_Dates"), QStringLiteral("fInvLines"));
    }
}

// --- The invoice --------------------------------------------------------------------------

void frm_Invoice_Lines::Display_Invoice() {
    try {
        // Reset before the search, so that a stored term or date that is missing from its list
        // leaves the position at -1 and no row selected, instead of keeping the previous invoice's
        // choice.
        Cur_Term_Id = 0;
        Term_Pos = -1;
        Cur_Activity_Date = db::Value::null();
        Activity_Date_Pos = -1;
        if (txt_Invoice_id->text().trimmed().isEmpty()) {
            Clear_Invoice_screen();
            return;
        }
        auto rs =
            screenkit::openStoredQuery(QStringLiteral("Qry_Select_Invoice"),
                                       {{"par_Invoice_Id", db::Value::fromLong(invoiceId())}});
        if (rs->eof()) {
            Clear_Invoice_screen();
            return;
        }
        // Keeps the record as it was read. saveInvoice hands it over with the update, so that a
        // change made by another user since then is noticed rather than overwritten.
        Shown_Invoice = datastore::shownRow(*rs, InvoiceColumns);
        // The stored date is kept as text in the long format, because txt_Date_LostFocus compares
        // it with the text of the box after putting that into the same format.
        Stored_Date = data::formatValue(rs->field(QStringLiteral("Invoice_Date")),
                                        Glob_Formats.Fmt_Long_Date);
        Stored_Reason = rs->field(QStringLiteral("Invoice_Reason")).toString();
        Stored_Notes = rs->field(QStringLiteral("Invoice_Notes")).toString();
        const db::Value term = rs->field(QStringLiteral("Invoice_Term_Id"));
        if (term.isNull()) {
            Term_Pos = 0;
        } else {
            // Row 0 is passed over because it is the placeholder. A stored term id of 7 found in
            // row 3 gives Cur_Term_Id 7 and Term_Pos 3, while an id not in the list leaves 0 and
            // -1.
            for (int i = 1; i < lst_Terms->count(); ++i)
                if (itemData(lst_Terms, i) == term.toLong()) {
                    Cur_Term_Id = term.toLong();
                    Term_Pos = i;
                    break;
                }
        }
        const db::Value date = rs->field(QStringLiteral("Invoice_Activity_Date"));
        if (date.isNull()) {
            Activity_Date_Pos = 0;
        } else {
            // Dates are matched by day, whatever time they carry. Where several activities share
            // the day, the first of their rows is selected.
            for (int i = 1; i < lst_Activity_Dates->count(); ++i)
                if (sameDay(activityDateOf(i), date)) {
                    Cur_Activity_Date = activityDateOf(i);
                    Activity_Date_Pos = i;
                    break;
                }
        }
        // This removes the marks on the fields but not the one on the invoice id box. Callers that
        // end an edit clear that one themselves.
        Clear_highlights();
        txt_Date->setText(Stored_Date);
        txt_Reason->setText(Stored_Reason);
        txt_Notes->setText(Stored_Notes);
        setListRow(lst_Activity_Dates, Activity_Date_Pos);
        setListRow(lst_Terms, Term_Pos);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display_Invoice"), QStringLiteral("fInvoices"));
    }
}

// Marks the invoice as changed although its id is 0 and nothing has been typed. The mark is what
// lets Begin_Change accept edits, Update go on to insert, and the leaving question be asked.
void frm_Invoice_Lines::Add_New() {
    setStatus(QStringLiteral("Adding a new Invoice"));
    setMark(txt_Invoice_id, true);
    // Today's date counts as the stored value, so leaving the date box untouched is not taken for
    // an edit.
    Stored_Date = ui::formatDate(QDate::currentDate(), Glob_Formats.Fmt_Long_Date);
    txt_Date->setText(Stored_Date);
    Stored_Reason.clear();
    Stored_Notes.clear();
    txt_Reason->clear();
    txt_Notes->clear();
    setListRow(lst_Terms, 0);
    setListRow(lst_Activity_Dates, 0);
}

void frm_Invoice_Lines::Clear_Invoice_screen() {
    txt_Date->clear();
    txt_Reason->clear();
    txt_Notes->clear();
    setListRow(lst_Terms, -1);
    setListRow(lst_Activity_Dates, -1);
    Clear_highlights();
    // The stored texts are read back from the emptied boxes, so the comparison on losing the focus
    // finds no difference and sets no mark.
    Stored_Date = txt_Date->text();
    Stored_Reason = txt_Reason->text();
    Stored_Notes = txt_Notes->text();
}

void frm_Invoice_Lines::Clear_highlights() {
    for (QWidget* w : {static_cast<QWidget*>(txt_Date), static_cast<QWidget*>(txt_Reason),
                       static_cast<QWidget*>(txt_Notes), static_cast<QWidget*>(lst_Terms),
                       static_cast<QWidget*>(lst_Activity_Dates)})
        setMark(w, false);
}

// Decides whether an edit may start, and records it if so. It returns false after telling the user
// why, and the caller then puts the old value back.
bool frm_Invoice_Lines::Begin_Change(QWidget* Control, QLineEdit* IdBox, const QWidget* OtherIdBox,
                                     const QString& OtherChanges, const QString& What) {
    // Checked before any mark is set, so a refused edit leaves the state as it was.
    if (marked(OtherIdBox)) {
        ui::messageBox(OtherChanges, 0);
        return false;
    }
    // An id box that is already marked goes straight through, and so a new invoice with id 0 can
    // be edited after Add_New. Unmarked with id 0 means there is no invoice or line to edit.
    if (!marked(IdBox)) {
        if (IdBox->text().trimmed().toInt() == 0) {
            ui::messageBox(QStringLiteral("There is nothing to edit. ") + CrLf +
                               QStringLiteral("Choose a ") + What + QStringLiteral(" to edit, or ") +
                               QStringLiteral("press Add New"),
                           0);
            return false;
        }
        setMark(IdBox, true);
    }
    setMark(Control, true);
    return true;
}

// Invoice fields start an edit on the invoice id box and are held back by the line's. The two
// boxes must not be swapped, or the edit would be recorded against the line.
bool frm_Invoice_Lines::Check_LostFocus_Invoice(QWidget* Control) {
    return Begin_Change(Control, txt_Invoice_id, txt_Line_id,
                        QStringLiteral("There are already changes to the Line in progress.") + CrLf +
                            QStringLiteral("Press Update Line or Cancel first."),
                        QStringLiteral("invoice"));
}

void frm_Invoice_Lines::Enable_Line_Buttons(bool Flag) {
    cmd_Add_Line->setEnabled(Flag);
    cmd_Update_Line->setEnabled(Flag);
    cmd_Line_Cancel->setEnabled(Flag);
}

// Rewrites a typed date in the long format before comparing, so another spelling of the same day
// is no change. An emptied box skips this and is compared as it stands.
void frm_Invoice_Lines::txt_Date_LostFocus() {
    const QString typed = txt_Date->text().trimmed();
    if (!typed.isEmpty()) {
        const auto date = screenkit::readDay(typed);
        if (!date) {
            ui::messageBox(QStringLiteral("Invalid date"), 0);
            // The unreadable text stays in the box with the focus back on it, and neither the
            // comparison nor the marking is reached.
            txt_Date->setFocus(Qt::OtherFocusReason);
            return;
        }
        txt_Date->setText(data::formatValue(*date, Glob_Formats.Fmt_Long_Date));
    }
    // Check_LostFocus_Invoice is called only when the texts differ, because calling it is what
    // sets the marks. Typing the old value back later does not take them off: that needs Update or
    // Cancel.
    if (txt_Date->text() != Stored_Date && !Check_LostFocus_Invoice(txt_Date))
        txt_Date->setText(Stored_Date);
}

void frm_Invoice_Lines::txt_Reason_LostFocus() {
    if (txt_Reason->text() != Stored_Reason && !Check_LostFocus_Invoice(txt_Reason))
        txt_Reason->setText(Stored_Reason);
}

void frm_Invoice_Lines::txt_Notes_LostFocus() {
    if (txt_Notes->text() != Stored_Notes && !Check_LostFocus_Invoice(txt_Notes))
        txt_Notes->setText(Stored_Notes);
}

void frm_Invoice_Lines::lst_Terms_LostFocus() {
    const int row = chosenRow(lst_Terms);
    // No selected row counts as a change, as does a row with another id. On an invoice without a
    // term the placeholder's id 0 equals Cur_Term_Id 0, so choosing it changes nothing.
    const bool changed = row < 0 || itemData(lst_Terms, row) != Cur_Term_Id;
    if (!changed)
        return;
    // A refused change returns to the row found on loading. An accepted one moves the highlight
    // from the date list to this one, as an invoice is for a term or a date but not both.
    if (!Check_LostFocus_Invoice(lst_Terms))
        setListRow(lst_Terms, Term_Pos);
    else
        setMark(lst_Activity_Dates, false);
}

void frm_Invoice_Lines::lst_Activity_Dates_LostFocus() {
    const int row = chosenRow(lst_Activity_Dates);
    bool changed;
    // Rows are compared by day, so moving to another activity on the stored day is no change.
    // Going from a stored date to the placeholder is one, because null never matches a date.
    if (row >= 0)
        changed = Cur_Activity_Date.isNull() || !sameDay(activityDateOf(row), Cur_Activity_Date);
    else
        changed = Activity_Date_Pos != -1;
    // The first entry on an invoice without a date is no change.
    if (row == 0 && Cur_Activity_Date.isNull() && Activity_Date_Pos == 0)
        changed = false;
    if (!changed)
        return;
    if (!Check_LostFocus_Invoice(lst_Activity_Dates))
        setListRow(lst_Activity_Dates, Activity_Date_Pos);
    else
        setMark(lst_Terms, false);
}

// Keeps a pair of lists from both holding a real choice. Other is the list to be cleared and also
// tells which pair is meant: terms and activity dates, or courses and activities.
void frm_Invoice_Lines::refuseBoth(QListWidget* Other, const QString& What, const QString& Choose) {
    const bool term = Other == lst_Terms || Other == lst_Activity_Dates;
    QListWidget* a = term ? lst_Terms : lst_Courses;
    QListWidget* b = term ? lst_Activity_Dates : lst_Activities;
    // Row 0 is a placeholder and does not conflict. With term row 2 selected, a click on date row
    // 3 shows the message and clears the term, so the latest click stands. The clearing is silent
    // and does not run the other list's click method.
    if (chosenRow(a) > 0 && chosenRow(b) > 0) {
        ui::messageBox(QStringLiteral("You cannot invoice for both a ") + What + CrLf + Choose, 0);
        setListRow(Other, -1);
    }
}

void frm_Invoice_Lines::lst_Terms_Click() {
    refuseBoth(lst_Activity_Dates, QStringLiteral("term and an activity date. "),
               QStringLiteral("Choose either a term OR an activity date."));
}

void frm_Invoice_Lines::lst_Activity_Dates_Click() {
    refuseBoth(lst_Terms, QStringLiteral("term and an activity date. "),
               QStringLiteral("Choose either a term OR an activity date."));
}

// Checks the fields and fills in the parameters that the insert and the update share. On false
// some parameters may be set already, so the caller must not run the query. The user has then been
// told why, and the focus is on the field concerned.
bool frm_Invoice_Lines::Validate_Data(db::QueryDef& Query) {
    const auto date = screenkit::readDay(txt_Date->text());
    if (!date) {
        ui::messageBox(QStringLiteral("Invalid date"), 0);
        txt_Date->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (txt_Reason->text().trimmed().isEmpty()) {
        ui::messageBox(QStringLiteral("There must be a reason"), 0);
        txt_Reason->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QTime now = QTime::currentTime();
    // The chosen day is joined with the present time of day, for an update as well as an insert.
    // Day 45000 saved half a second past 06:00:00 becomes 45000 plus 21600.5 seconds, and cutting
    // the half second leaves 45000.25.
    const double day = std::floor(date->toDate()) + now.msecsSinceStartOfDay() / 86400000.0;
    Query.setParameter(QStringLiteral("par_Invoice_Family_Id"), db::Value::fromLong(Cur_Family_Id));
    // Whole seconds, so the stored value reads back equal.
    Query.setParameter(QStringLiteral("par_Invoice_Date"),
                       db::Value::fromDate(std::floor(day * 86400.0) / 86400.0));
    Query.setParameter(QStringLiteral("par_Invoice_Reason"), db::Value(txt_Reason->text()));
    Query.setParameter(QStringLiteral("par_Invoice_Notes"), db::Value(txt_Notes->text()));
    Query.setParameter(QStringLiteral("par_Invoice_Generated"),
                       db::Value::fromByte(invoicing::Generated_Manual));
    const int term = chosenRow(lst_Terms);
    const int activity = chosenRow(lst_Activity_Dates);
    // Refused only when neither list has a selected row. The placeholder in row 0 counts as an
    // answer, so an invoice tied to no term and no date can still be saved.
    if (term < 0 && activity < 0) {
        ui::messageBox(QStringLiteral("Please choose a term or an activity"), 0);
        lst_Terms->setFocus(Qt::OtherFocusReason);
        return false;
    }
    Query.setParameter(QStringLiteral("par_Invoice_Term_id"),
                       term >= 0 ? idOrNull(itemData(lst_Terms, term)) : db::Value::null());
    // The test is above 0 here because row 0 stands for no date, whereas for the term the
    // placeholder's id 0 goes through idOrNull.
    Query.setParameter(QStringLiteral("par_Invoice_Activity_Date"),
                       activity > 0 ? activityDateOf(activity) : db::Value::null());
    return true;
}

// Inserts when the invoice id is 0 and updates otherwise. It returns true only after the write
// succeeded. On false the user has been told, through the status, a message or both.
bool frm_Invoice_Lines::saveInvoice() {
    // A save that fails says so, rather than leaving the last save's
    // success on show.
    const QString failure = invoiceId() != 0 ? QStringLiteral("COULD NOT UPDATE INVOICE")
                                             : QStringLiteral("Failed to add new Invoice");
    try {
        if (invoiceId() != 0) {
            db::QueryDef query = DB_Database->queryDef(QStringLiteral("Qry_Update_Invoice"));
            query.setParameter(QStringLiteral("par_Invoice_Id"), db::Value::fromLong(invoiceId()));
            if (!Validate_Data(query))
                return false;
            // Written only over the invoice as shown; an invoice deleted
            // meanwhile is not reported as updated.
            const std::int32_t id = invoiceId();
            // A result of 0 means nothing was written. The status says so and the marks stay, so
            // the user's text is still there as an unsaved change.
            if (datastore::executeShownRowSave(query, &Shown_Invoice, QStringLiteral("par_"), [id] {
                    return !screenkit::openStoredQuery(
                                QStringLiteral("Qry_Select_Invoice"),
                                {{"par_Invoice_Id", db::Value::fromLong(id)}})
                                ->eof();
                }) == 0) {
                setStatus(QStringLiteral("COULD NOT UPDATE INVOICE"));
                return false;
            }
            setStatus(QStringLiteral("Invoice updated successfully"));
            return true;
        }
        db::QueryDef query = DB_Database->queryDef(QStringLiteral("Qry_Insert_Invoice"));
        if (!Validate_Data(query))
            return false;
        // The new invoice's id is read back in the same transaction.
        db::Transaction transaction(*DB_Workspace);
        // Exactly one row must have gone in. This return and the one after the search below both
        // leave without reaching the commit.
        if (query.execute(db::dbFailOnError | db::dbConsistent) != 1) {
            Glob_Handle_Error(Err_Program_Detected, QStringLiteral("Could not insert record."), 0,
                              QStringLiteral("fInvLine"), QStringLiteral("cmd_Update"));
            setStatus(QStringLiteral("Failed to add new Invoice"));
            return false;
        }
        // The values are taken back from the insert query, not from the screen, so the search uses
        // the very date and time that were written. Working out the time again could give a later
        // second and find nothing.
        const db::Value term = query.parameter(QStringLiteral("par_Invoice_Term_id"));
        const db::Value date = query.parameter(QStringLiteral("par_Invoice_Activity_Date"));
        // There are three searches because a null never equals anything in SQL: a missing term or
        // date cannot be matched by comparing it with a parameter. The term is looked at first,
        // then the date, and with both null the search for neither is used.
        QString find = QStringLiteral("Qry_Select_Inserted_Invoice_Neither");
        if (!term.isNull())
            find = QStringLiteral("Qry_Select_Inserted_Invoice_Term");
        else if (!date.isNull())
            find = QStringLiteral("Qry_Select_Inserted_Invoice_Date");
        db::QueryDef select = DB_Database->queryDef(find);
        for (const char* name : {"par_Invoice_Family_Id", "par_Invoice_Reason", "par_Invoice_Date"})
            select.setParameter(QString::fromLatin1(name),
                                query.parameter(QString::fromLatin1(name)));
        if (!term.isNull())
            select.setParameter(QStringLiteral("par_Invoice_Term_id"), term);
        else if (!date.isNull())
            select.setParameter(QStringLiteral("par_Invoice_Activity_Date"), date);
        auto rs = select.openRecordset(db::RecordsetType::Snapshot);
        if (rs->eof()) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Could not find newly inserted record."), 0,
                              QStringLiteral("fInvLine"), QStringLiteral("cmd_Update"));
            setStatus(QStringLiteral("Failed to find new Invoice"));
            return false;
        }
        // The id is copied out before the recordset is closed, and the recordset is closed before
        // the commit.
        const std::int32_t added = rs->field(QStringLiteral("Invoice_id")).toLong();
        rs.reset();
        transaction.commit();
        // Set only after the commit, so the screen never holds the id of an invoice that was not
        // kept. Display_Invoice needs it to read the record, which also renews Shown_Invoice for a
        // later update.
        txt_Invoice_id->setText(QString::number(added));
        setStatus(QStringLiteral("Invoice added successfully"));
        Display_Invoice();
        Enable_Line_Buttons(true);
        // The new invoice's term or date is now stored: the lists say so.
        setMark(txt_Invoice_id, false);
        cmd_Add_Line_Click();
        // Chooses the first entry after the leading one: a list of three selects row 1, a list of
        // one selects row 0.
        selectEntry(lst_Pupils, lst_Pupils->count() >= 2 ? 1 : 0);
        return true;
    } catch (const db::EngineError& e) {
        // Only a write conflict is handled further down. Other engine errors are reported, and the
        // typed values and marks stay so that the user can try again.
        if (e.number() != db::err::WriteConflict) {
            setStatus(failure);
            reportSaveError(e);
            return false;
        }
        // Another user changed the invoice since it was shown: nothing was
        // written, and the invoice is shown as it now is.
        ui::messageBox(e.description(), ui::MbOkOnly | ui::MbExclamation);
        // The user's own edits are given up here, since the reload overwrites the boxes. Without
        // clearing the mark, the freshly read invoice would count as changed.
        setMark(txt_Invoice_id, false);
        Display_Invoice();
        setStatus(QStringLiteral("COULD NOT UPDATE INVOICE"));
        return false;
    } catch (const std::exception& e) {
        setStatus(failure);
        reportSaveError(e);
        return false;
    }
}

// Tells a clash with an existing invoice, which the user can solve by changing the reason, from
// other failures, which go to the general error handler.
void frm_Invoice_Lines::reportSaveError(const std::exception& e) {
    ui::pendingError().setFrom(e);
    bool duplicate = ui::pendingError().number() == 3022;
    // The duplicate number may be that of the error itself or of the last entry in the engine's
    // own list, so both are looked at. For other exception types the cast gives null and the first
    // test stands alone. The list is tested for being empty because back() on an empty one is
    // undefined.
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e))
        duplicate =
            duplicate || (!engine->errors().empty() && engine->errors().back().number == 3022);
    if (duplicate) {
        ui::messageBox(
            QStringLiteral("There is already an invoice") +
                QStringLiteral(" with this combination of Reason/Term Name/Activity Date.") + CrLf +
                QStringLiteral("Change the Reason and try again."),
            0);
    } else {
        Glob_Handle_Error(Err_Runtime, QStringLiteral("Unexpected error "), 64,
                          QStringLiteral("fInvLine"), QStringLiteral("cmd_Update"));
    }
    // Cleared at the end, after the handler has run, so that this error is not still pending when
    // a later one is reported.
    ui::pendingError().clear();
}

void frm_Invoice_Lines::cmd_Update_Click() {
    if (!invoiceMarkOn()) {
        setStatus(QStringLiteral("No changes to update"));
        Enable_Line_Buttons(true);
        return;
    }
    // Noted before saving, because a successful insert replaces the 0 with the new id and the two
    // cases could no longer be told apart.
    const bool adding = invoiceId() == 0;
    if (!saveInvoice())
        return;
    // The saved texts become the new basis for comparison. Otherwise leaving a field next time
    // would find a difference and start an edit.
    Stored_Date = txt_Date->text();
    Stored_Reason = txt_Reason->text();
    Stored_Notes = txt_Notes->text();
    // An updated invoice is read again so that Shown_Invoice matches what is now stored. Without
    // this the next update would be checked against the old record. saveInvoice has already done
    // it for a new one.
    if (!adding)
        Display_Invoice();
    setMark(txt_Invoice_id, false);
    Clear_highlights();
}

void frm_Invoice_Lines::cmd_Cancel_Click() {
    if (!invoiceMarkOn()) {
        setStatus(QStringLiteral("Nothing to cancel"));
    } else {
        // The old texts come from memory, so cancelling needs no database read. Setting them
        // before the marks go leaves the boxes equal to their stored values, and a later loss of
        // focus starts no edit.
        txt_Date->setText(Stored_Date);
        txt_Reason->setText(Stored_Reason);
        txt_Notes->setText(Stored_Notes);
        setMark(txt_Invoice_id, false);
        Clear_highlights();
        // The id tells the two cases apart: with 0 the cancelled work was a new invoice that was
        // never stored.
        setStatus(invoiceId() != 0 ? QStringLiteral("Change cancelled")
                                   : QStringLiteral("Addition cancelled"));
    }
    Enable_Line_Buttons(true);
}

// --- Leaving ------------------------------------------------------------------------------

void frm_Invoice_Lines::leaveField() {
    // Neither the menu nor the close box takes the focus: the field just
    // typed into is left first, so its change is seen before the marks are.
    cmd_Update->setFocus(Qt::OtherFocusReason);
    // Lets waiting events be handled before the caller reads the marks.
    ui::doEvents();
}

void frm_Invoice_Lines::mnu_Exit_Click() {
    try {
        leaveField();
        // Read after leaveField, since the last field typed into may have set its mark just then.
        if (!invoiceMarkOn() && !lineMarkOn()) {
            unload();
            return;
        }
        // Answering Yes saves but does not close: the screen stays open, so a refused or failed
        // save can be seen and corrected. An invoice edit is taken first, otherwise the line's.
        // Any other answer closes and drops the changes.
        if (ui::messageBox(unsavedQuestion(), 36, ui::AnswerNo) == ui::AnswerYes) {
            if (invoiceMarkOn())
                cmd_Update_Click();
            else
                cmd_Update_Line_Click();
            return;
        }
        unload();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("mnu_Exit"));
    }
}

void frm_Invoice_Lines::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box asks about unsaved changes as Exit does.
    if (UnloadMode != ui::UnloadFromCloseBox)
        return;
    leaveField();
    if (!invoiceMarkOn() && !lineMarkOn())
        return;
    if (ui::messageBox(unsavedQuestion(), 36, ui::AnswerNo) == ui::AnswerYes) {
        // Stops the closing before the save is tried, so the window stays open whether or not it
        // succeeds. Any other answer leaves Cancel as it came and the changes are dropped.
        Cancel = 1;
        if (invoiceMarkOn())
            cmd_Update_Click();
        else
            cmd_Update_Line_Click();
    }
}

void frm_Invoice_Lines::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextId);
}
