/*
 * Takes, changes, deletes and writes off the money received for a family's selected invoice.
 * Selecting an invoice sets Shown_Invoice_Id, reads its amounts into amounts_ and fills the
 * receipt list; selecting a receipt fills the fields and keeps their texts in the Stored_ members,
 * with which later edits are compared. The hidden txt_Receipt_id carries the state: its text is
 * the id on display, 0 for a new receipt, and its back colour is ClearColour with nothing pending,
 * AutomaticColour for a receipt the screen prepared and ChangedColour for the user's own entry.
 * Check_Changes_In_Progress and cmd_Update_Click act on that state.
 */
#include "invoicing/frm_Receipts.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "invoicing/receiptstore.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runbuttons.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/textdirection.h"
#include "platform/ui/typednumbers.h"
#include "screenkit/storedqueries.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

using invoicing::addListEntry;
using invoicing::listItemData;

namespace {

// The two tags differ on this screen, "fReceipt" and "fReceipts", whereas the invoice screen uses
// one text for both, so neither can stand in for the other here.
invoicing::AccountPanelParameters parameters() {
    invoicing::AccountPanelParameters p;
    p.screenName = QStringLiteral("frm_Receipts");
    p.caption = QStringLiteral("Money Received");
    p.moduleTag = QStringLiteral("fReceipt");
    p.handOverTag = QStringLiteral("fReceipts");
    p.invoiceListLabel = QStringLiteral("Select Invoice :");
    p.otherScreen = QStringLiteral("frm_Invoices");
    p.otherMenu = QStringLiteral("&Invoices");
    p.pupilMenu = QStringLiteral("&Pupils");
    p.noMoreFamilies = QStringLiteral("There are no more families. ");
    p.helpContext = frm_Receipts::HelpContextId;
    p.receipts = true;
    return p;
}

const QString CrLf = QStringLiteral("\r\n");
const QString Tag = QStringLiteral("fReceipt");
// The order is that of the drop-down box, and the first entry is the method proposed until the
// user picks another.
const char* const Methods[] = {"Cash", "Cheque", "Credit Card", "Debit Card"};

// The amount texts in Stored_Amount are made here, and the boxes are filled from them, so an
// untouched box compares equal to its stored text.
QString money(db::Currency amount) {
    return invoicing::formatAmount(amount, ui::formatLocale());
}

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Receipts);

frm_Receipts::frm_Receipts() : invoicing::AccountScreen(parameters()) {
    cmd_Prev_Owing =
        ui::addControl<QPushButton>(frame_Navigation, QStringLiteral("cmd_Prev_Owing"), 120, 1290,
                                    1950, 375, QStringLiteral("Prev O&wing"));
    cmd_Next_Owing =
        ui::addControl<QPushButton>(frame_Navigation, QStringLiteral("cmd_Next_Owing"), 2130, 1290,
                                    1950, 375, QStringLiteral("Next &Owing"));

    txt_Invoice_Total =
        addDisplay(QStringLiteral("txt_Invoice_Total"), QStringLiteral("Selected Invoice Total :"),
                   120, 2200, 2400, 4080, 1800);
    txt_Receipt_Total =
        addDisplay(QStringLiteral("txt_Receipt_Total"), QStringLiteral("Total Receipts :"), 4440,
                   1500, 6000, 4080, 1800);
    txt_Outstanding = addDisplay(QStringLiteral("txt_Outstanding"), QStringLiteral("Outstanding :"),
                                 120, 2200, 2400, 4440, 1800);
    // These are results, not entries: without a focus policy they are skipped by the Tab key and
    // by clicks.
    for (QLineEdit* b : {txt_Invoice_Total, txt_Receipt_Total, txt_Outstanding}) {
        b->setAlignment(Qt::AlignRight);
        b->setFocusPolicy(Qt::NoFocus);
    }
    addLabel(QStringLiteral("lbl_Receipts"), QStringLiteral("Receipts for selected Invoice :"), 120,
             4860, 4000);
    lst_Receipts =
        ui::addControl<QListWidget>(this, QStringLiteral("lst_Receipts"), 120, 5160, 4200, 1500);
    txt_Receipt_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Receipt_id"), 0, 0, 600, 315);
    txt_Receipt_id->setVisible(false);

    // Makes a text field with its label. Dropping the first four characters of the name turns
    // "txt_Amount" into "lbl_Amount". The event filter is what lets eventFilter notice that the
    // field was left, and Enter moves on to the next control as Tab does.
    auto field = [this](const char* name, const char* label, int top, int width, int maxLength) {
        addLabel(QStringLiteral("lbl_") + QString::fromLatin1(name).mid(4),
                 QString::fromLatin1(label), 4440, top + 30, 1500);
        auto* box =
            ui::addControl<QLineEdit>(this, QString::fromLatin1(name), 6000, top, width, 315);
        ui::setMaxCharacters(box, maxLength);
        box->installEventFilter(this);
        connect(box, &QLineEdit::returnPressed, this, [this] { focusNextPrevChild(true); });
        return box;
    };
    txt_Amount = field("txt_Amount", "Amount Paid :", 4860, 1800, AmountLength);
    txt_Date = field("txt_Date", "Payment Date :", 5220, 1800, 40);
    addLabel(QStringLiteral("lbl_Method"), QStringLiteral("Method :"), 4440, 5610, 1500);
    cmb_Method =
        ui::addControl<QComboBox>(this, QStringLiteral("cmb_Method"), 6000, 5580, 1800, 315);
    for (const char* m : Methods)
        cmb_Method->addItem(QString::fromLatin1(m));
    txt_Pay_Notes = field("txt_Pay_Notes", "Notes :", 5940, 3600, 255);

    struct ButtonRow {
        QPushButton* frm_Receipts::*member;
        const char* name;
        const char* caption;
    };
    const ButtonRow rows[] = {
        {&frm_Receipts::cmd_Add, "cmd_Add", "&Add New"},
        {&frm_Receipts::cmd_Update, "cmd_Update", "&Update"},
        {&frm_Receipts::cmd_Cancel, "cmd_Cancel", "&Cancel"},
        {&frm_Receipts::cmd_Delete, "cmd_Delete", "&Delete"},
        {&frm_Receipts::cmd_Bad_Debt, "cmd_Bad_Debt", "Write Off"},
    };
    // Buttons 1800 wide are placed 1920 apart, which leaves gaps of 120: their left edges are 120,
    // 2040, 3960, 5880 and 7800.
    int left = 120;
    for (const ButtonRow& r : rows) {
        this->*r.member = ui::addControl<QPushButton>(this, QString::fromLatin1(r.name), left, 6840,
                                                      1800, 420, QString::fromLatin1(r.caption));
        left += 1920;
    }

    connect(cmd_Prev_Owing, &QPushButton::clicked, this, [this] { cmd_Prev_Owing_Click(); });
    connect(cmd_Next_Owing, &QPushButton::clicked, this, [this] { cmd_Next_Owing_Click(); });
    // This signal also comes when code moves the current row, not just on a click. Code that
    // clears, fills or reselects the list therefore holds a QSignalBlocker on it.
    connect(lst_Receipts, &QListWidget::currentRowChanged, this, [this] { lst_Receipts_Click(); });
    // A click on the invoice already shown moves nothing, yet it still drops
    // a receipt the screen prepared by itself.
    connect(lst_Invoices, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (lst_Invoices->row(item) == lst_Invoices->currentRow() &&
            receiptMark() == AutomaticColour)
            lst_Invoices_Click();
    });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so filling
    // the box with a stored receipt's method does not mark the receipt as changed.
    connect(cmb_Method, qOverload<int>(&QComboBox::activated), this,
            [this] { cmb_Method_Click(); });
    connect(cmd_Add, &QPushButton::clicked, this, [this] { cmd_Add_Click(); });
    // Storing and writing off take one click: a double click must not store
    // and then report the second click's "No changes to update".
    auto* runs = new ui::RunButtons(this);
    runs->add(cmd_Update, [this] { cmd_Update_Click(); });
    runs->add(cmd_Bad_Debt, [this] { cmd_Bad_Debt_Click(); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
    connect(cmd_Delete, &QPushButton::clicked, this, [this] { cmd_Delete_Click(); });
}

// Runs a field's check when the user leaves it. Focus lost to another window or to a popup does
// not count, since the user has not moved on; otherwise switching windows with a half-typed amount
// would bring up a message. The event still goes to the base class, whose answer is returned.
bool frm_Receipts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == txt_Amount)
                txt_Amount_LostFocus();
            else if (watched == txt_Date)
                txt_Date_LostFocus();
            else if (watched == txt_Pay_Notes)
                txt_Pay_Notes_LostFocus();
        }
    }
    return invoicing::AccountScreen::eventFilter(watched, event);
}

void frm_Receipts::reportReceipt(const std::exception& e, const QString& proc) {
    reportUnexpected(e, proc, Tag);
}

// Because the colour is the state, any code that recolours txt_Receipt_id also changes whether a
// receipt counts as being edited.
qint32 frm_Receipts::receiptMark() const {
    return ui::backColour(txt_Receipt_id);
}

void frm_Receipts::setMark(qint32 colour) {
    ui::setBackColour(txt_Receipt_id, colour);
}

void frm_Receipts::Load_Extra() {
    txt_Receipt_id->setText(QStringLiteral("0"));
    setMark(ClearColour);
    txt_Status->clear();
    // The method proposed for a new receipt until the user chooses one.
    Last_Pay_Method = QString::fromLatin1(Methods[0]);
    {
        // Both lists are emptied with their signals blocked, so that no click handler runs while
        // the screen is still being set up.
        const QSignalBlocker b1(lst_Invoices);
        const QSignalBlocker b2(lst_Receipts);
        lst_Invoices->clear();
        lst_Receipts->clear();
    }
    Setup_Family_List();
    // No invoice counts as shown until one is selected, and the figures and fields start out empty
    // to match.
    Shown_Invoice_Id = 0;
    Clear_screen();
}

void frm_Receipts::Invoice_List_Emptied() {
    // The receipts go with the invoices they were listed for. The signal is blocked because
    // lst_Receipts_Click would otherwise react to the vanishing row.
    const QSignalBlocker blocker(lst_Receipts);
    lst_Receipts->clear();
}

void frm_Receipts::Invoice_List_None() {
    Clear_screen();
}

// --- The fields ---------------------------------------------------------------------------

void frm_Receipts::Clear_highlights() {
    // txt_Receipt_id is among these, so clearing the highlights also ends the change in progress.
    for (QWidget* w : {static_cast<QWidget*>(txt_Amount), static_cast<QWidget*>(cmb_Method),
                       static_cast<QWidget*>(txt_Date), static_cast<QWidget*>(txt_Pay_Notes),
                       static_cast<QWidget*>(txt_Receipt_id)})
        ui::setBackColour(w, ClearColour);
}

// Empties the fields together with the stored texts they are compared with, so that leaving an
// empty field afterwards is not taken for an edit. The receipt id keeps its text; just its colour
// is reset, through Clear_highlights.
void frm_Receipts::Clear_screen() {
    try {
        Shown_Receipt.clear();
        Prepared_Amount = db::Value::null();
        Stored_Amount.clear();
        Stored_Date.clear();
        Stored_Method.clear();
        Stored_Notes.clear();
        Clear_highlights();
        txt_Amount->setText(Stored_Amount);
        txt_Date->setText(Stored_Date);
        // No method is selected, which gives an empty text and so agrees with the empty
        // Stored_Method.
        cmb_Method->setCurrentIndex(-1);
        txt_Pay_Notes->setText(Stored_Notes);
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("Clear_screen"));
    }
}

// Turns an edited field into a change in progress: it colours the field for the user and the
// hidden id box for the code. A clear mark together with id 0 means that no receipt is on display
// and none is being added, so there is nothing the typed text could belong to.
void frm_Receipts::Check_LostFocus(QWidget* Control) {
    try {
        if (receiptMark() == ClearColour && txt_Receipt_id->text().trimmed().toInt() == 0) {
            ui::messageBox(QStringLiteral("There is no record to edit. ") + CrLf +
                               QStringLiteral("Choose a Receipt to edit, or ") +
                               QStringLiteral("press Add New"),
                           0);
            return;
        }
        QString text;
        if (auto* box = qobject_cast<QLineEdit*>(Control))
            text = box->text();
        else if (auto* combo = qobject_cast<QComboBox*>(Control))
            text = combo->currentText();
        if (!text.trimmed().isEmpty()) {
            ui::setBackColour(Control, ChangedColour);
            setMark(ChangedColour);
        }
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("Check_LostFocus"));
    }
}

// Leaving the field with its stored text returns at once, so tabbing through the fields marks
// nothing. A text that cannot be read as an amount is not marked either: the user is told why and
// the focus goes back to it.
void frm_Receipts::txt_Amount_LostFocus() {
    if (txt_Amount->text() == Stored_Amount)
        return;
    if (!txt_Amount->text().trimmed().isEmpty() &&
        !invoicing::readAmount(txt_Amount->text(), ui::formatLocale())) {
        // The reader's own words where it has them ("0.125" could mean two
        // amounts), as the price boxes give them.
        const QString words = ui::readTypedNumber(txt_Amount->text(), ui::formatLocale()).refusal;
        ui::messageBox(words.isEmpty() ? QStringLiteral("This is not a valid currency") : words, 0);
        txt_Amount->setFocus(Qt::OtherFocusReason);
        return;
    }
    Check_LostFocus(txt_Amount);
}

// Works as for the amount, with readDay deciding whether the text is a date.
void frm_Receipts::txt_Date_LostFocus() {
    if (txt_Date->text() == Stored_Date)
        return;
    if (!txt_Date->text().trimmed().isEmpty() && !screenkit::readDay(txt_Date->text())) {
        ui::messageBox(QStringLiteral("This is not a valid date"), 0);
        txt_Date->setFocus(Qt::OtherFocusReason);
        return;
    }
    Check_LostFocus(txt_Date);
}

void frm_Receipts::txt_Pay_Notes_LostFocus() {
    if (txt_Pay_Notes->text() != Stored_Notes)
        Check_LostFocus(txt_Pay_Notes);
}

// The choice is remembered at once for the next new receipt, whether or not this one is stored.
// Choosing the stored method again is not a change.
void frm_Receipts::cmb_Method_Click() {
    if (cmb_Method->currentText() == Stored_Method)
        return;
    Last_Pay_Method = cmb_Method->currentText();
    Check_LostFocus(cmb_Method);
}

// --- The selected invoice -----------------------------------------------------------------

bool frm_Receipts::Check_Changes_In_Progress() {
    // Asked before the screen moves to something else; true means it may. A receipt the screen
    // prepared is dropped, since the user typed nothing into it, while the user's own entry stops
    // the move with a message. With nothing pending the status line is emptied.
    const qint32 mark = receiptMark();
    if (mark == ClearColour) {
        txt_Status->clear();
        return true;
    }
    if (mark == AutomaticColour) {
        setStatus(QStringLiteral("Automatic receipt addition cancelled"));
        setMark(ClearColour);
        Clear_screen();
        return true;
    }
    ui::messageBox(QStringLiteral("There are changes already in progress"), 0);
    return false;
}

void frm_Receipts::lst_Invoices_Click() {
    try {
        const auto id = selectedInvoiceId();
        if (!id || *id == 0) {
            if (receiptMark() == ChangedColour) {
                // The receipt being entered belongs to the invoice shown.
                const QSignalBlocker blocker(lst_Invoices);
                lst_Invoices->setCurrentRow(Glob_Search_List(lst_Invoices, Shown_Invoice_Id));
                return;
            }
            // Without an invoice the figures return to zero, and Shown_Invoice_Id of 0 makes
            // adding, storing and writing off refuse to run.
            Shown_Invoice_Id = 0;
            amounts_ = {};
            txt_Invoice_Total->setText(QStringLiteral("0"));
            txt_Receipt_Total->setText(QStringLiteral("0"));
            txt_Outstanding->setText(QStringLiteral("0"));
            ui::setBackColour(txt_Outstanding, ClearColour);
            return;
        }
        // The receipt being changed belongs to the invoice shown: a click on
        // that invoice leaves it be.
        if (*id == Shown_Invoice_Id && receiptMark() == ChangedColour)
            return;
        // This has to come before Shown_Invoice_Id is changed, because the old id is what finds
        // the row to go back to. The signal is blocked, or moving the row back would run this
        // handler again.
        if (!Check_Changes_In_Progress()) {
            // Refused: the list goes back to the invoice whose totals and
            // receipt are on display, so what is saved is what is shown.
            const QSignalBlocker blocker(lst_Invoices);
            lst_Invoices->setCurrentRow(Glob_Search_List(lst_Invoices, Shown_Invoice_Id));
            return;
        }
        // Get_Receipts queries by this id, so it is set first.
        Shown_Invoice_Id = *id;
        // The owed part of these amounts comes from here. Get_Receipts then replaces the paid part
        // with the sum of the receipts it lists.
        amounts_ = invoicing::readInvoiceAmounts(*DB_Database, *id);
        txt_Invoice_Total->setText(amounts_.hasLines ? money(amounts_.owed) : QStringLiteral("0"));
        Get_Receipts();
        selectReceiptEntry(0);
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("lst_Invoices_Click"));
    }
}

// Lists the receipts of the shown invoice and brings the totals up to date. It selects none of
// them: the callers do that afterwards through selectReceiptEntry, which also fills the fields.
void frm_Receipts::Get_Receipts() {
    try {
        {
            const QSignalBlocker blocker(lst_Receipts);
            lst_Receipts->clear();
        }
        // Until a receipt is displayed again, no id is held.
        txt_Receipt_id->setText(QStringLiteral("0"));
        txt_Receipt_Total->setText(QStringLiteral("0"));
        txt_Outstanding->setText(QStringLiteral("0"));
        ui::setBackColour(txt_Outstanding, ClearColour);
        // Stays in force to the end of the method, so filling the list does not run
        // lst_Receipts_Click.
        const QSignalBlocker blocker(lst_Receipts);
        if (lst_Invoices->count() == 0 || listItemData(lst_Invoices, 0) == 0 ||
            Shown_Invoice_Id == 0) {
            addListEntry(lst_Receipts, QStringLiteral("(None)"), 0);
            return;
        }
        ui::setMousePointer(ui::MousePointer::Hourglass);
        auto rs =
            screenkit::openStoredQuery(QStringLiteral("Qry_Select_Invoice_Receipts"),
                                       {{"par_Invoice_Id", db::Value::fromLong(Shown_Invoice_Id)}});
        QList<db::Currency> receipts;
        for (; !rs->eof(); rs->moveNext()) {
            const db::Value amount = rs->field(QStringLiteral("Receipt_Amount"));
            const db::Value date = rs->field(QStringLiteral("Receipt_Date"));
            // The amount and the date each in their own direction.
            addListEntry(
                lst_Receipts,
                ui::isolatedPart(amount.isNull() ? QString() : money(amount.toCurrency())) +
                    QStringLiteral(" on ") +
                    ui::isolatedPart(data::formatValue(date, Glob_Formats.Fmt_Long_Date)),
                rs->field(QStringLiteral("Receipt_id")).toLong());
            // A receipt without an amount is listed with an empty text and counts as zero in the
            // total.
            receipts.append(amount.isNull() ? db::Currency{} : amount.toCurrency());
        }
        if (lst_Receipts->count() == 0)
            addListEntry(lst_Receipts, QStringLiteral("(None)"), 0);
        // Exact sums: the totals shown are formatted from them, never read
        // back from their text.
        const invoicing::InvoiceAmounts paid = invoicing::invoiceAmounts({}, receipts);
        amounts_.paid = paid.paid;
        amounts_.hasReceipts = paid.hasReceipts;
        txt_Receipt_Total->setText(money(amounts_.paid));
        Calculate_Outstanding();
        Calculate_Overall_Posn();
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("Get_Receipts"));
        txt_Receipt_Total->setText(QStringLiteral("0"));
    }
}

// Only an amount above zero is highlighted; a settled invoice and an overpaid one keep the clear
// colour.
void frm_Receipts::Calculate_Outstanding() {
    const db::Currency outstanding = amounts_.outstanding();
    txt_Outstanding->setText(money(outstanding));
    ui::setBackColour(txt_Outstanding, outstanding > db::Currency{} ? OwedColour : ClearColour);
}

// The signal is blocked and the handler called by hand, so that it runs exactly once. Left to the
// signal, it would not run at all when Index is already the current row, and the fields would not
// be filled again.
void frm_Receipts::selectReceiptEntry(int Index) {
    {
        const QSignalBlocker blocker(lst_Receipts);
        lst_Receipts->setCurrentRow(Index);
    }
    lst_Receipts_Click();
}

void frm_Receipts::lst_Receipts_Click() {
    // While the user's own entry is pending, the check shows its message and refuses, and the list
    // goes back to the receipt whose id is on display. A prepared receipt does not stop here:
    // Display_Receipt replaces it.
    if (receiptMark() == ChangedColour) {
        // The receipt being changed stays on display until stored or
        // cancelled.
        if (!Check_Changes_In_Progress()) {
            const QSignalBlocker blocker(lst_Receipts);
            lst_Receipts->setCurrentRow(
                Glob_Search_List(lst_Receipts, txt_Receipt_id->text().toInt()));
            return;
        }
    }
    Display_Receipt();
}

// Fills the fields from the database, not from the list, and keeps both the stored values and
// their texts. The values are what an update or a deletion is checked against, and the texts tell
// whether the user edited a field.
void frm_Receipts::Display_Receipt() {
    try {
        // The id is set to 0 first and to the real one after the last field is filled. A failure
        // between the two therefore cannot leave the id of a receipt that is not fully on display.
        txt_Receipt_id->setText(QStringLiteral("0"));
        const int row = lst_Receipts->currentRow();
        if (row < 0) {
            setStatus(QStringLiteral("No Receipt selected"));
            return;
        }
        const std::int32_t id = listItemData(lst_Receipts, row);
        // The "(None)" entry: there is no receipt to read, so the fields are emptied.
        if (id == 0) {
            setMark(ClearColour);
            Clear_screen();
            return;
        }
        auto rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Receipt"),
                                             {{"par_Receipt_id", db::Value::fromLong(id)}});
        if (rs->eof()) {
            setStatus(QStringLiteral("No Receipt found"));
            Glob_Handle_Error(Err_Data_Missing, QStringLiteral("Could not find selected Receipt"),
                              64, Tag, QStringLiteral("Display_Receipt"));
            return;
        }
        Shown_Receipt = datastore::shownRow(
            *rs, {"Receipt_Date", "Receipt_Amount", "Receipt_Method", "Receipt_Notes"});
        // The prepared amount belongs to a new receipt and must not be written into this one.
        Prepared_Amount = db::Value::null();
        const db::Value amount = rs->field(QStringLiteral("Receipt_Amount"));
        Stored_Amount = amount.isNull() ? QString() : money(amount.toCurrency());
        Stored_Date = data::formatValue(rs->field(QStringLiteral("Receipt_Date")),
                                        Glob_Formats.Fmt_Long_Date);
        Stored_Method = rs->field(QStringLiteral("Receipt_Method")).toString();
        Stored_Notes = rs->field(QStringLiteral("Receipt_Notes")).toString();
        // This resets the mark too, so the receipt counts as unchanged from here on.
        Clear_highlights();
        txt_Amount->setText(Stored_Amount);
        txt_Date->setText(Stored_Date);
        cmb_Method->setCurrentIndex(cmb_Method->findText(Stored_Method));
        // A stored method that the box does not offer is added at its end, so that storing the
        // receipt again does not lose it. The first such method becomes the fifth entry, with
        // index 4. An empty method leaves the box without a selection.
        if (cmb_Method->currentIndex() < 0 && !Stored_Method.isEmpty()) {
            cmb_Method->addItem(Stored_Method);
            cmb_Method->setCurrentIndex(cmb_Method->count() - 1);
        }
        txt_Pay_Notes->setText(Stored_Notes);
        txt_Receipt_id->setText(QString::number(id));
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("Display_Receipt"));
    }
}

void frm_Receipts::Select_Receipt() {
    Get_Receipts();
    // Get_Receipts puts in a "(None)" entry when the invoice has no receipts, so a list with no
    // entry at all means that the reading failed.
    if (lst_Receipts->count() == 0) {
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("Unexpected error while selecting a receipt"), 64, Tag,
                          QStringLiteral("Select_Receipt"));
        return;
    }
    selectReceiptEntry(0);
}

// Gets the screen ready for taking money once a family has been found: an invoice without receipts
// has its first one prepared with the focus on the amount, and any other shows its current
// receipt.
void frm_Receipts::Show_Or_Add_Receipt() {
    const auto id = selectedInvoiceId();
    if (!id || *id == 0 || lst_Receipts->count() == 0)
        return;
    if (lst_Receipts->currentRow() < 0)
        selectReceiptEntry(0);
    if (listItemData(lst_Receipts, lst_Receipts->currentRow()) == 0) {
        Setup_Add();
        txt_Amount->setFocus(Qt::OtherFocusReason);
    } else {
        Display_Receipt();
    }
}

// --- Owing families -----------------------------------------------------------------------

void frm_Receipts::owingCommand(bool next) {
    // Looks for the nearest family that owes money, in the given direction. A change in progress
    // stops it before the family moves, because the receipt belongs to the family on display.
    try {
        if (!Check_Changes_In_Progress())
            return;
        txt_Status->clear();
        QString remembered;
        if (data_Families->isEmpty()) {
            ui::messageBox(QStringLiteral("There are no families"), 0);
            return;
        }
        // Families are passed by their position alone; the one found is then
        // shown in full.
        Position_Only = true;
        bool owes = false;
        // It moves before it tests, so the family on display is left even if it owes. From family
        // 3, with 4 and 5 settled and 6 owing, next stops at 6.
        do {
            if (next)
                data_Families->moveNext();
            else
                data_Families->movePrevious();
            // Past the last or first family owes is still false, as the loop goes on only while it
            // is.
            if (!data_Families->hasCurrentRow())
                break;
            owes = overallPosition() > db::Currency{};
        } while (!owes);
        // Has to be off again before the family is shown in full below; the handler at the end
        // resets it too, in case the search fails.
        Position_Only = false;
        // None was found in this direction, so the last or the first family is shown, because the
        // position has run off the end.
        if (!owes) {
            remembered = p_.noMoreFamilies;
            if (next)
                data_Families->moveLast();
            else
                data_Families->moveFirst();
        }
        // Each part builds on the one before it: the invoices are selected after the family's list
        // is read, and the receipt is shown or prepared after its invoice is selected.
        Get_Pupils();
        Calculate_Overall_Posn();
        Get_Invoices();
        if (lst_Invoices->count() > 0)
            selectInvoiceEntry(0);
        Show_Or_Add_Receipt();
        // The message was set aside because the calls above write to the status line. Going
        // forward, their words are joined to it, as in "There are no more families. Adding a new
        // Receipt", which is why its text ends in a space. Going back, the message replaces them.
        setStatus(next ? remembered + txt_Status->text() : remembered);
    } catch (const std::exception& e) {
        Position_Only = false;
        reportReceipt(e, next ? QStringLiteral("cmd_Next_Owing_Click")
                              : QStringLiteral("cmd_Prev_Owing"));
    }
}

// --- Taking and changing receipts ---------------------------------------------------------

void frm_Receipts::Setup_Add() {
    // Prepares a receipt for all that is outstanding, dated today and with the last method used.
    // In AutomaticColour it can be stored as it stands, and it is dropped without a question if
    // the user moves on.
    try {
        if (lst_Invoices->count() == 0 || listItemData(lst_Invoices, 0) == 0)
            return;
        setStatus(QStringLiteral("Adding a new Receipt"));
        // A new receipt has no stored row, so there are no stored columns for Validate_Data to
        // write back.
        Shown_Receipt.clear();
        if (txt_Invoice_Total->text().trimmed().isEmpty())
            txt_Invoice_Total->setText(QStringLiteral("0"));
        if (txt_Receipt_Total->text().trimmed().isEmpty())
            txt_Receipt_Total->setText(QStringLiteral("0"));
        // The exact amount is kept beside its text, because the text may show fewer decimals.
        // Validate_Data stores this value if the text is left alone.
        Prepared_Amount = db::Value(amounts_.outstanding());
        Stored_Amount = money(amounts_.outstanding());
        Stored_Date = ui::formatDate(QDate::currentDate(), Glob_Formats.Fmt_Long_Date);
        Stored_Notes.clear();
        Stored_Method =
            Last_Pay_Method.trimmed().isEmpty() ? cmb_Method->itemText(0) : Last_Pay_Method;
        txt_Amount->setText(Stored_Amount);
        txt_Date->setText(Stored_Date);
        txt_Pay_Notes->setText(Stored_Notes);
        cmb_Method->setCurrentIndex(cmb_Method->findText(Stored_Method));
        // The id box is one of these, and its colour is what makes the receipt count as prepared
        // by the screen.
        for (QWidget* w : {static_cast<QWidget*>(txt_Receipt_id), static_cast<QWidget*>(txt_Amount),
                           static_cast<QWidget*>(txt_Date)})
            ui::setBackColour(w, AutomaticColour);
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("Setup_Add"));
    }
}

void frm_Receipts::cmd_Add_Click() {
    txt_Status->clear();
    if (!Check_Changes_In_Progress())
        return;
    if (lst_Invoices->count() == 0 || listItemData(lst_Invoices, 0) == 0 || Shown_Invoice_Id == 0) {
        setStatus(QStringLiteral("There must be an Invoice before you can add a receipt"));
        return;
    }
    Setup_Add();
    // Setup_Add has left AutomaticColour. The user asked for this receipt, so the mark is raised
    // afterwards and the entry is no longer dropped without a question.
    setMark(ChangedColour);
    // Id 0 makes cmd_Update_Click insert a receipt; the id of the one displayed before would make
    // it overwrite that one.
    txt_Receipt_id->setText(QStringLiteral("0"));
    txt_Amount->setFocus(Qt::OtherFocusReason);
}

// Checks the entries one after another and fills the query's parameters as it goes, for the insert
// and the update alike. The first entry refused ends it with a status message and the focus on the
// control concerned. The query is then only partly filled and must not be run.
bool frm_Receipts::Validate_Data(db::QueryDef& Query) {
    const auto selected = selectedInvoiceId();
    if (!selected) {
        setStatus(QStringLiteral("No Invoice selected"));
        lst_Invoices->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The receipt goes to the invoice whose totals are shown, and only when
    // the list agrees.
    if (*selected == 0 || Shown_Invoice_Id == 0 || *selected != Shown_Invoice_Id) {
        setStatus(QStringLiteral("Invalid Invoice Selected"));
        lst_Invoices->setFocus(Qt::OtherFocusReason);
        return false;
    }
    Query.setParameter(QStringLiteral("p_invoice_id"), db::Value::fromLong(Shown_Invoice_Id));
    // A field the user left alone is written back exactly as stored (the
    // date with its time of day); a typed amount only when it can be stored
    // exactly as typed.
    const auto unchanged = [this](const QLineEdit* box, const QString& stored, const char* column) {
        // Gives the stored value back when the text is untouched and there is a value. Otherwise
        // the answer is empty and the caller reads the text as typed.
        const db::Value value = Shown_Receipt.value(QString::fromLatin1(column));
        return box->text() == stored && !value.isNull() ? std::optional<db::Value>(value)
                                                        : std::nullopt;
    };
    // The amount is taken from the first source that applies: the stored value, the prepared one,
    // then the typed text. If 12.3456 is shown as 12.35 and left alone, 12.3456 is written; once
    // the user edits the text, what is typed counts.
    std::optional<db::Value> amount = unchanged(txt_Amount, Stored_Amount, "Receipt_Amount");
    // A prepared amount left as shown is what is outstanding, to the
    // ten-thousandth an old file may hold.
    if (!amount && !Prepared_Amount.isNull() && txt_Amount->text() == Stored_Amount)
        amount = Prepared_Amount;
    if (!amount) {
        const invoicing::TypedAmount typed =
            invoicing::readTypedAmount(txt_Amount->text(), ui::formatLocale());
        if (!typed.amount) {
            setStatus(typed.problem == invoicing::TypedAmountProblem::NotAnAmount
                          ? QStringLiteral("Invalid Amount")
                          : invoicing::typedAmountMessage(typed));
            txt_Amount->setFocus(Qt::OtherFocusReason);
            return false;
        }
        amount = db::Value(*typed.amount);
    }
    // A new receipt of nothing (prepared for an invoice paid in full) would
    // be listed as money received.
    if (txt_Receipt_id->text().trimmed().toInt() == 0 && amount->toCurrency() == db::Currency{}) {
        // Reached with id 0 alone, so a receipt already stored can still be changed to nothing.
        setStatus(QStringLiteral("A receipt of %1 is not stored: type the amount received")
                      .arg(money(db::Currency{})));
        txt_Amount->setFocus(Qt::OtherFocusReason);
        return false;
    }
    Query.setParameter(QStringLiteral("p_Amount"), *amount);
    Query.setParameter(QStringLiteral("p_Method"), db::Value(cmb_Method->currentText()));
    Query.setParameter(QStringLiteral("p_notes"), db::Value(txt_Pay_Notes->text()));
    std::optional<db::Value> date = unchanged(txt_Date, Stored_Date, "Receipt_Date");
    if (!date) {
        // The prepared date of a new receipt comes this way too, read back from its own text,
        // since there is no stored date behind it.
        const auto typed = screenkit::readDay(txt_Date->text());
        if (!typed) {
            setStatus(QStringLiteral("Invalid Date"));
            txt_Date->setFocus(Qt::OtherFocusReason);
            return false;
        }
        date = *typed;
    }
    Query.setParameter(QStringLiteral("p_Date"), *date);
    return true;
}

void frm_Receipts::cmd_Update_Click() {
    // A store that fails says so, rather than leaving the last store's
    // success on show.
    QString failure;
    try {
        // A prepared receipt passes this test, so it can be stored without being edited.
        if (receiptMark() == ClearColour) {
            setStatus(QStringLiteral("No changes to update"));
            return;
        }
        // The id on display decides: 0 adds a receipt, any other id updates that one.
        const std::int32_t receipt = txt_Receipt_id->text().trimmed().toInt();
        if (receipt != 0) {
            if (lst_Receipts->currentRow() < 0) {
                setStatus(QStringLiteral("No Receipt selected"));
                return;
            }
            // Noted before the work starts, for the handler at the end. The refusals in
            // Validate_Data set a status of their own and return, so they do not use it.
            failure = QStringLiteral("COULD NOT UPDATE RECEIPT");
            db::QueryDef query = DB_Database->queryDef(QStringLiteral("Qry_Update_Receipt"));
            // The receipt on display, which is the one changed.
            query.setParameter(QStringLiteral("p_Receipt_id"), db::Value::fromLong(receipt));
            if (!Validate_Data(query))
                return;
            bool written = false;
            try {
                // The row as first shown goes along, so that a change stored since is noticed
                // instead of overwritten.
                written = invoicing::executeReceiptUpdate(*DB_Database, query, receipt,
                                                          Shown_Invoice_Id, Shown_Receipt);
            } catch (const db::EngineError& e) {
                // Only a conflict is answered by showing the receipt as it now stands; other
                // errors go to the outer handler.
                if (e.number() != db::err::WriteConflict)
                    throw;
                showChangedReceipt(e, receipt);
                return;
            }
            if (!written) {
                setStatus(QStringLiteral("COULD NOT UPDATE RECEIPT"));
                ui::messageBox(QStringLiteral("The receipt could not be updated: it is no longer "
                                              "stored for this invoice."),
                               16);
                return;
            }
            setStatus(QStringLiteral("Receipt updated successfully"));
        } else {
            failure = QStringLiteral("COULD NOT ADD RECEIPT");
            db::QueryDef query = DB_Database->queryDef(QStringLiteral("Qry_Insert_Receipt"));
            if (!Validate_Data(query))
                return;
            // One receipt must have been added. Any other count leaves the entry on the screen
            // with its mark, so that it can be tried again.
            if (query.execute(db::dbFailOnError | db::dbConsistent) != 1) {
                setStatus(QStringLiteral("COULD NOT ADD RECEIPT"));
                return;
            }
            setStatus(QStringLiteral("Receipt added successfully"));
        }
        // The receipt is stored by now. An error while the lists are read again must not tell the
        // user that the store failed.
        failure.clear();
        // The mark has to be cleared before Select_Receipt: with it still set, lst_Receipts_Click
        // would refuse to show a receipt. The list then starts again at its first entry, which
        // need not be the one just stored.
        Clear_highlights();
        Select_Receipt();
        Calculate_Overall_Posn();
    } catch (const std::exception& e) {
        if (!failure.isEmpty())
            setStatus(failure);
        reportReceipt(e, QStringLiteral("cmd_Update"));
    }
}

// Ends an update or a deletion that met another user's change. The user's own edits are given up:
// the mark is cleared first, so that the receipt can be displayed anew, and the list is read
// again. If the receipt is gone, its row is negative and the first entry is taken. The status is
// repeated at the end because the steps between may write over it.
void frm_Receipts::showChangedReceipt(const db::EngineError& e, std::int32_t receipt,
                                      const QString& failure) {
    setStatus(failure);
    ui::messageBox(e.description(), ui::MbOkOnly | ui::MbExclamation);
    Clear_highlights();
    setMark(ClearColour);
    Get_Receipts();
    const int row = Glob_Search_List(lst_Receipts, receipt);
    selectReceiptEntry(row >= 0 ? row : 0);
    Calculate_Overall_Posn();
    setStatus(failure);
}

void frm_Receipts::cmd_Cancel_Click() {
    try {
        if (receiptMark() == ClearColour) {
            setStatus(QStringLiteral("Nothing to cancel"));
            return;
        }
        // A new receipt has nothing stored to return to, so the fields are emptied. A stored one
        // is read again, which puts back its values and clears the mark.
        if (txt_Receipt_id->text().trimmed().toInt() == 0) {
            setMark(ClearColour);
            Clear_screen();
            setStatus(QStringLiteral("Addition cancelled"));
        } else {
            // Set before the receipt is read, so that a message such as "No Receipt found" is not
            // covered up by this one.
            setStatus(QStringLiteral("Change cancelled"));
            Display_Receipt();
        }
        txt_Amount->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("cmd_Cancel_Click"));
    }
}

void frm_Receipts::cmd_Delete_Click() {
    try {
        txt_Status->clear();
        if (!Check_Changes_In_Progress())
            return;
        const int row = lst_Receipts->currentRow();
        if (row < 0) {
            setStatus(QStringLiteral("No Receipt selected"));
            return;
        }
        const std::int32_t id = listItemData(lst_Receipts, row);
        // The "(None)" entry carries id 0 and is nothing to delete.
        if (id <= 0) {
            ui::messageBox(QStringLiteral("There are no receipts to select"), 0);
            return;
        }
        if (ui::messageBox(QStringLiteral("Do you really want to delete this receipt?"),
                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                           ui::AnswerNo) != ui::AnswerYes) {
            setStatus(QStringLiteral("Deletion cancelled"));
            return;
        }
        long long n = 0;
        // The check against the shown row needs that row to be the one selected. When no such row
        // is held, as after a prepared receipt was dropped, the receipt is deleted by its id
        // alone.
        if (id == txt_Receipt_id->text().trimmed().toInt() && !Shown_Receipt.isEmpty()) {
            // The receipt on display goes only as shown: another user's
            // change since is not thrown away with it unseen.
            try {
                n = datastore::executeShownRowDelete(*DB_Database, QStringLiteral("Receipts"),
                                                     QStringLiteral("Receipt_id"),
                                                     db::Value::fromLong(id), Shown_Receipt)
                        ? 1
                        : 0;
            } catch (const db::EngineError& e) {
                if (e.number() != db::err::WriteConflict)
                    throw;
                showChangedReceipt(e, id, QStringLiteral("COULD NOT DELETE"));
                return;
            }
        } else {
            n = screenkit::runStoredQuery(QStringLiteral("Qry_Delete_Receipt"),
                                          {{"par_Receipt_id", db::Value::fromLong(id)}});
        }
        setStatus(n == 1 ? QStringLiteral("Deletion successful")
                         : QStringLiteral("COULD NOT DELETE"));
        // Runs after a deletion that removed nothing as well, so the list shows what is stored
        // either way.
        Select_Receipt();
        Calculate_Overall_Posn();
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("cmd_Delete"));
    }
}

void frm_Receipts::cmd_Bad_Debt_Click() {
    try {
        // A prepared receipt counts here too, so it has to be stored or cancelled before a
        // write-off.
        if (receiptMark() != ClearColour) {
            setStatus(QStringLiteral("Cannot write off while changes in progress"));
            return;
        }
        const auto selected = selectedInvoiceId();
        if (!selected) {
            setStatus(QStringLiteral("No Invoice selected"));
            lst_Invoices->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The amount offered has to be that of the invoice on display, so the selection and the
        // shown invoice must agree.
        if (Shown_Invoice_Id == 0 || *selected != Shown_Invoice_Id) {
            setStatus(QStringLiteral("Invalid Invoice Selected"));
            lst_Invoices->setFocus(Qt::OtherFocusReason);
            return;
        }
        // What is outstanding now, read exactly rather than from the text.
        amounts_ = invoicing::readInvoiceAmounts(*DB_Database, Shown_Invoice_Id);
        // Only exactly zero is refused; an overpaid invoice, with less than zero outstanding, goes
        // on to the question.
        if (amounts_.outstanding() == db::Currency{}) {
            setStatus(QStringLiteral("cannot write off a zero amount"));
            return;
        }
        if (ui::messageBox(
                QStringLiteral("Do You wish to have ") + money(amounts_.outstanding()) +
                    QStringLiteral(" Written off, by raising a discount line for the amount?"),
                ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes) {
            setStatus(QStringLiteral("Write off cancelled"));
            txt_Amount->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The outcome is kept until the lists have been read again, which happens after a failure
        // too, and is told last.
        const bool ok = Insert_Bad_Debt();
        // The figures are the stored ones before the box tells the outcome,
        // the family's position too: a settled invoice leaves the list, and
        // with it the totals that would have brought the position up to date.
        Get_Invoices();
        if (lst_Invoices->count() > 0)
            selectInvoiceEntry(0);
        Calculate_Overall_Posn();
        ui::messageBox(ok ? QStringLiteral("Outstanding amount written off")
                          : QStringLiteral("Write off cancelled due to error"),
                       0);
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("cmd_Bad_Debt_Click"));
    }
}

// Writes the amount off as a line of its own type on the invoice, without pupil, course or
// activity. The amount comes from amounts_, which the caller has to read afresh beforehand, so
// that the line matches what was outstanding when the user agreed.
bool frm_Receipts::Insert_Bad_Debt() {
    try {
        if (Shown_Invoice_Id == 0) {
            setStatus(QStringLiteral("Invalid Invoice Selected"));
            lst_Invoices->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // What stands in the notes box becomes the line's description, and a blank box gives
        // "Amount written off".
        const QString notes = txt_Pay_Notes->text();
        const long long n = screenkit::runStoredQuery(
            QStringLiteral("Qry_Insert_Invoice_Line"),
            {{"par_Invoice_Id", db::Value::fromLong(Shown_Invoice_Id)},
             {"par_Pupil_id", db::Value::null()},
             {"par_Course_id", db::Value::null()},
             {"par_Activity_id", db::Value::null()},
             {"par_Type", db::Value::fromByte(invoicing::Line_Type_Write_Off)},
             {"par_Amount", db::Value(invoicing::writeOffAmount(amounts_))},
             {"par_Description",
              db::Value(notes.trimmed().isEmpty() ? QStringLiteral("Amount written off")
                                                  : notes)}});
        // Anything but one added line counts as a failure, which the caller reports in its closing
        // message.
        if (n != 1) {
            setStatus(QStringLiteral("COULD NOT ADD LINE"));
            return false;
        }
        setStatus(QStringLiteral("Line added successfully"));
        return true;
    } catch (const std::exception& e) {
        reportReceipt(e, QStringLiteral("Insert_Bad_Debt"));
        return false;
    }
}

// --- Leaving ------------------------------------------------------------------------------

bool frm_Receipts::Leave_Allowed(bool CrossLink) {
    // The field just edited is left first, so its change is seen.
    cmd_Update->setFocus(Qt::OtherFocusReason);
    // Events still waiting are handled before the mark is read, so that a check of the last field
    // can set it.
    QApplication::processEvents();
    // A prepared receipt was not entered by the user, so it is given up without a question.
    const qint32 mark = receiptMark();
    if (mark == ClearColour || mark == AutomaticColour)
        return true;
    const bool yes = ui::messageBox(QStringLiteral("You have made changes that") +
                                        QStringLiteral(" have not been stored in the database.") +
                                        CrLf + QStringLiteral("Do you wish to save the changes?"),
                                    36, ui::AnswerNo) == ui::AnswerYes;
    // After Yes the screen stays, whether or not the store succeeded, so that its result or a
    // refused entry can be seen. Once stored, the mark is clear and the next attempt to leave
    // passes.
    if (yes) {
        cmd_Update_Click();
        return false;
    }
    // With No the changes are given up and leaving is allowed, except when CrossLink is set: the
    // answer is then false, and the entry stays on the screen with its mark.
    return !CrossLink;
}
