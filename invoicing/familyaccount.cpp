/*
 * Shows one family's account, with its details, pupils, overall position and invoices, in a form
 * that p_.receipts varies between two screens. The current row of data_Families drives the
 * display: a move fills the bound boxes, and a change in the hidden txt_Family_id reloads what
 * depends on the family. A family is reached by choosing a name, through chooseFamily, or by the
 * four move buttons, through moveCommand. Form_Load opens the record source and has to run before
 * Form_Activate, which picks the family to start on. Glob_Family_Id and Glob_Invoice_Id carry the
 * selection from screen to screen, with -1 for none.
 */
#include "invoicing/familyaccount.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Query_Definitions.h"
#include "invoicing/invoicerules.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/textdirection.h"
#include "screenkit/ondemandlist.h"
#include "screenkit/recordscreen.h"
#include "screenkit/storedqueries.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>

namespace invoicing {

// Passing the list to the item's constructor both appends the item and gives the list ownership of
// it. The number stored under Qt::UserRole is what listItemData reads back.
void addListEntry(QListWidget* list, const QString& text, std::int32_t itemData) {
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, itemData);
}

// Gives 0 for a row outside the list, which is also the number the "(None)" entry carries, so 0
// cannot be told apart as one or the other.
std::int32_t listItemData(const QListWidget* list, int index) {
    const QListWidgetItem* item = list->item(index);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Builds the controls and wires them up but reads no data; that waits for Form_Load. The controls'
// signals are connected last, when every control a handler may touch exists.
AccountScreen::AccountScreen(const AccountPanelParameters& parameters)
    : ui::Screen(parameters.screenName), p_(parameters) {
    setWindowTitle(p_.caption);
    ui::place(this, 0, 0, 9720, 8400);
    mnu_Exit = menuBar()->addAction(QStringLiteral("E&xit"));
    mnu_Exit->setObjectName(QStringLiteral("mnu_Exit"));
    // One action serves both screens, each leading to the other, so its object name depends on
    // which screen this is.
    mnu_Other = menuBar()->addAction(p_.otherMenu);
    mnu_Other->setObjectName(p_.receipts ? QStringLiteral("mnu_Invoices")
                                         : QStringLiteral("mnu_Receipts"));
    mnu_Pupils = menuBar()->addAction(p_.pupilMenu);
    mnu_Pupils->setObjectName(QStringLiteral("mnu_Pupils"));
    mnu_Help = menuBar()->addAction(QStringLiteral("&Help"));
    mnu_Help->setObjectName(QStringLiteral("mnu_Help"));

    data_Families = new data::RecordSource(QStringLiteral("data_Families"), this);
    connect(data_Families, &data::RecordSource::Reposition, this,
            &AccountScreen::data_Families_Reposition);
    // The boxes only display the family, so each validation is answered with no save and a move
    // writes nothing back.
    connect(data_Families, &data::RecordSource::Validate, this,
            [](int*, bool* Save) { *Save = false; });
    connect(data_Families, &data::RecordSource::Error, this, &AccountScreen::data_Families_Error);

    frame_Navigation = ui::addControl<QGroupBox>(this, QStringLiteral("frame_Navigation"), 120, 60,
                                                 4200, p_.receipts ? 1800 : 1380);
    frame_Navigation->setTitle(QStringLiteral("Select a Family"));
    cmb_Names = ui::addControl<QComboBox>(frame_Navigation, QStringLiteral("cmb_Names"), 120, 360,
                                          3960, 315);
    cmb_Names->setMaxVisibleItems(20);
    // A box the family's name is written into, as a move shows it; typing
    // completes a name from the list and never adds one.
    cmb_Names->setEditable(true);
    cmb_Names->setInsertPolicy(QComboBox::NoInsert);
    // Every family: read when first needed, not on opening.
    familyList_ = new screenkit::OnDemandList(cmb_Names, [this] { return readFamilyList(); });
    familyList_->readFromKey([this](const QString& key) { return readFamilyList(key); });
    // The key goes in empty here because readFamilyList looks at the id first and uses the key
    // only when the id is -1.
    familyList_->readFromPlace([this](std::int32_t id) { return readFamilyList(QString(), id); });
    const char* const names[] = {"cmd_First", "cmd_Prev", "cmd_Next", "cmd_Last"};
    const char* const captions[] = {"&First", "&Previous", "&Next", "&Last"};
    QPushButton** const buttons[] = {&cmd_First, &cmd_Prev, &cmd_Next, &cmd_Last};
    // The buttons are 960 wide and start 990 apart, at 120, 1110, 2100 and 3090. The last ends at
    // 4050, inside the 4200 of the frame.
    for (int i = 0; i < 4; ++i)
        *buttons[i] = ui::addControl<QPushButton>(frame_Navigation, QString::fromLatin1(names[i]),
                                                  120 + i * 990, 840, 960, 375,
                                                  QString::fromLatin1(captions[i]));

    txt_Family_Name = addDisplay(QStringLiteral("txt_Family_Name"), QStringLiteral("Family Name :"),
                                 4440, 1500, 6000, 120, 3600);
    txt_Address = addDisplay(QStringLiteral("txt_Address"), QStringLiteral("Address :"), 4440, 1500,
                             6000, 480, 3600);
    txt_Post_Code = addDisplay(QStringLiteral("txt_Post_Code"), QStringLiteral("Post Code :"), 4440,
                               1500, 6000, 840, 1800);
    txt_Notes = addDisplay(QStringLiteral("txt_Notes"), QStringLiteral("Notes  :"), 4440, 1500,
                           6000, 1200, 3600);
    txt_Pupils = addDisplay(QStringLiteral("txt_Pupils"), QStringLiteral("Pupils :"), 4440, 1500,
                            6000, 1560, 3600);
    // Never seen by the user, but the key to the screen: familyId reads the current family from
    // it, and its textChanged signal starts the reload when a move reaches another family.
    txt_Family_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Family_id"), 0, 0, 600, 315);
    txt_Family_id->setVisible(false);
    txt_Overall_Posn =
        addDisplay(QStringLiteral("txt_Overall_Posn"), QStringLiteral("Overall Position :"), 4440,
                   1540, 6000, p_.receipts ? 1980 : 1920, 1800);
    txt_Overall_Posn->setAlignment(Qt::AlignRight);

    // The receipts screen has a taller navigation frame, so all from here to the invoice list sits
    // 60 lower. With 2400 the list runs from 2730 to 3990, well above the status frame at 7440.
    const int listTop = p_.receipts ? 2400 : 2340;
    chk_Show_Outstanding =
        ui::addControl<QCheckBox>(this, QStringLiteral("chk_Show_Outstanding"), 4440, listTop, 3600,
                                  315, QStringLiteral("Only Show Outstanding Invoices"));
    lbl_Invoices =
        addLabel(QStringLiteral("lbl_Invoices"), p_.invoiceListLabel, 120, listTop, 3600);
    lst_Invoices = ui::addControl<QListWidget>(this, QStringLiteral("lst_Invoices"), 120,
                                               listTop + 330, 9480, 1260);

    frame_status =
        ui::addControl<QGroupBox>(this, QStringLiteral("frame_status"), 120, 7440, 9480, 660);
    frame_status->setTitle(QStringLiteral("Status Message"));
    txt_Status =
        ui::addControl<QLineEdit>(frame_status, QStringLiteral("txt_Status"), 120, 260, 9240, 315);
    txt_Status->setReadOnly(true);
    txt_Status->setFocusPolicy(Qt::NoFocus);

    // The activated signal comes from a choice by the user and not from setCurrentIndex, so code
    // may set the entry without moving the family.
    connect(cmb_Names, qOverload<int>(&QComboBox::activated), this,
            [this](int) { cmb_Names_Click(); });
    connect(cmd_First, &QPushButton::clicked, this, [this] { cmd_First_Click(); });
    connect(cmd_Prev, &QPushButton::clicked, this, [this] { cmd_Prev_Click(); });
    connect(cmd_Next, &QPushButton::clicked, this, [this] { cmd_Next_Click(); });
    connect(cmd_Last, &QPushButton::clicked, this, [this] { cmd_Last_Click(); });
    connect(txt_Family_id, &QLineEdit::textChanged, this, [this] { txt_Family_id_Change(); });
    // The clicked signal is used because setChecked does not send it: Form_Load can tick the box
    // without starting a read.
    connect(chk_Show_Outstanding, &QCheckBox::clicked, this,
            [this] { chk_Show_Outstanding_Click(); });
    // This signal also comes when code changes the row, which is why the list is filled and
    // positioned under a QSignalBlocker elsewhere.
    connect(lst_Invoices, &QListWidget::currentRowChanged, this, [this] { lst_Invoices_Click(); });
    connect(lst_Invoices, &QListWidget::itemDoubleClicked, this, [this] { Setup_Next_Screen(1); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Other, &QAction::triggered, this, [this] { Setup_Next_Screen(1); });
    connect(mnu_Pupils, &QAction::triggered, this, [this] { Setup_Next_Screen(2); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

AccountScreen::~AccountScreen() = default;

// The label's name is the box's name with its first four characters replaced, so "txt_Address"
// gets "lbl_Address". A name passed in therefore needs a four-character prefix.
QLineEdit* AccountScreen::addDisplay(const QString& name, const QString& label, int labelLeft,
                                     int labelWidth, int left, int top, int width) {
    addLabel(QStringLiteral("lbl_") + name.mid(4), label, labelLeft, top + 30, labelWidth);
    auto* box = ui::addControl<QLineEdit>(this, name, left, top, width, 315);
    box->setReadOnly(true);
    return box;
}

QLabel* AccountScreen::addLabel(const QString& name, const QString& caption, int left, int top,
                                int width) {
    return ui::addControl<QLabel>(this, name, left, top, width, 285, caption);
}

void AccountScreen::reportUnexpected(const std::exception& e, const QString& proc) {
    reportUnexpected(e, proc, p_.moduleTag);
}

void AccountScreen::reportUnexpected(const std::exception& e, const QString& proc,
                                     const QString& tag) {
    // An exception can arrive while Get_Invoices has the hourglass showing, so the pointer is put
    // back before the error is reported.
    ui::setMousePointer(ui::MousePointer::Default);
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, tag, proc);
}

void AccountScreen::setStatus(const QString& text) {
    txt_Status->setText(text);
}

// No value means that no row is current. The "(None)" entry is a row like the others and gives 0.
std::optional<std::int32_t> AccountScreen::selectedInvoiceId() const {
    const int row = lst_Invoices->currentRow();
    if (row < 0)
        return std::nullopt;
    return listItemData(lst_Invoices, row);
}

// Blank or non-numeric text gives no value, which the callers take to mean that no family is on
// display.
std::optional<std::int32_t> AccountScreen::familyId() const {
    bool ok = false;
    const int id = txt_Family_id->text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

// Setting the index from code does not send activated, so the click handler is called directly to
// act as a user's choice would.
void AccountScreen::selectFamilyEntry(int Index) {
    cmb_Names->setCurrentIndex(Index);
    cmb_Names_Click();
}

// Runs lst_Invoices_Click exactly once. With signals left on, a changed row would run it twice;
// relying on the signal alone would miss the case where the row is already current. A negative
// index takes the selection away and still runs the handler.
void AccountScreen::selectInvoiceEntry(int Index) {
    {
        const QSignalBlocker blocker(lst_Invoices);
        lst_Invoices->setCurrentRow(Index);
        if (Index < 0)
            lst_Invoices->clearSelection();
    }
    lst_Invoices_Click();
}

// --- Loading and leaving --------------------------------------------------------------

void AccountScreen::Form_Load() {
    // Set before the record source is opened: the first row fills txt_Family_id, and on the
    // invoices screen txt_Family_id_Change ignores that while the flag is set.
    First_Activation = true;
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_Navigation, Glob_Form_BackColour);
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    ui::setBackColour(chk_Show_Outstanding, Glob_Form_BackColour);
    // Ticked before the data is opened, since Get_Invoices chooses its query by this box.
    chk_Show_Outstanding->setChecked(true);
    Setup_Controls();
    Load_Extra();
    // Done last, so the screen opens with a blank status line whatever the steps above wrote
    // there.
    txt_Status->clear();
}

// The source is described and its boxes are bound before refresh opens it, so that the first row
// has somewhere to go. A failure is reported and the screen stays up, which is why later code
// tests isOpen or isEmpty.
void AccountScreen::Setup_Controls() {
    try {
        data_Families->setDatabaseName(DB_Database_Name);
        data_Families->setRecordSource(QStringLiteral("Qry_Select_Family_Details"));
        data_Families->setRecordsetType(data::vbRSTypeDynaset);
        data_Families->setReadOnly(true);
        data_Families->setOptions(544);
        data_Families->bind(txt_Family_Name, QStringLiteral("Family_Name"));
        data_Families->bind(txt_Address, QStringLiteral("Family_Address"));
        data_Families->bind(txt_Post_Code, QStringLiteral("Family_PostCode"));
        data_Families->bind(txt_Notes, QStringLiteral("Family_Notes"));
        // This binding links moves to reloads: a new id in the box raises the change that
        // txt_Family_id_Change answers.
        data_Families->bind(txt_Family_id, QStringLiteral("Family_id"));
        data_Families->refresh();
        // A save or delete of an invoice, a line or a receipt changes no
        // family: the families not read yet need not be read before it.
        if (data_Families->isOpen())
            data_Families->recordset()->followWrites(QStringLiteral("Family_id"));
        data_Families->updateControls();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Controls"));
    }
}

// The invoices screen sets itself up on its first activation only and afterwards keeps what it
// shows. The receipts screen does so each time it is activated.
void AccountScreen::Form_Activate() {
    if (!p_.receipts) {
        if (!First_Activation)
            return;
        // Cleared before a family is chosen, because txt_Family_id_Change would otherwise skip the
        // pupils, invoices and position of that family.
        First_Activation = false;
    }
    Setup_Family_List();
    // The family to select is found in the record source the list is read
    // from (same rows, same order), so the first display does not read it.
    const std::optional<std::int32_t> family = familyToShow();
    if (family) {
        // The list has not been read yet, so it is given the id to select once it has been;
        // chooseFamily then works from the id and needs no entry.
        familyList_->selectWhenRead(*family);
        chooseFamily(family);
    }
    First_Activation = false;
}

void AccountScreen::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box leaves as Exit does: what is pending is asked about.
    if (UnloadMode == ui::UnloadFromCloseBox && !Leave_Allowed(false)) {
        // A non-zero Cancel keeps the window open, and the record source is left open with it.
        // Unloads from other causes are not asked about and go straight to the close.
        Cancel = 1;
        return;
    }
    try {
        data_Families->close();
    } catch (const std::exception& e) {
        // The exception is stored as the pending error to obtain its number and description for
        // the log. It is cleared afterwards so that it is not taken for a later failure.
        ui::pendingError().setFrom(e);
        const auto& pending = ui::pendingError();
        Glob_Handle_Error(Err_Log_Only, QStringLiteral("Unexpected error"), 64, p_.moduleTag,
                          QStringLiteral("Form_QueryUnload err = %1 - %2")
                              .arg(pending.number())
                              .arg(pending.description()));
        ui::pendingError().clear();
    }
}

// Keeps the name box in step with the record source however the move came about, by button or by
// choice. With no current row the box is left as it is.
void AccountScreen::data_Families_Reposition() {
    try {
        if (data_Families->hasCurrentRow()) {
            // The entry selected is the family shown, so that the keys step
            // on from it and leaving the box chooses nothing else.
            familyList_->selectWhenRead(data_Families->field(QStringLiteral("Family_id")).toLong());
            cmb_Names->setEditText(data_Families->field(QStringLiteral("Family_Name")).toString());
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("data_Families_Reposition"));
    }
}

// Reports the error number and then answers that work should continue, so a data error does not
// end the screen.
void AccountScreen::data_Families_Error(int DataErr, int* Response) {
    Glob_Handle_Error(Err_Runtime,
                      QStringLiteral("Error accessing Family Control Number = ") +
                          QString::number(DataErr),
                      0, p_.moduleTag);
    *Response = data::vbDataErrContinue;
}

// --- The family ---------------------------------------------------------------------------

void AccountScreen::Setup_Family_List() {
    // Read again when next needed: a family stored elsewhere since is then
    // in it.
    familyList_->markStale();
    // The box stays blank until familyToShow writes a name into it.
    cmb_Names->setCurrentIndex(-1);
    cmb_Names->clearEditText();
}

// Opens the rows for the name list from one of three places, tried in turn: from the place of
// family At, from the typed key From, or from the start. When the source is closed or empty, or
// the opening fails, the copy stays null and is passed on as such.
screenkit::OnDemandList::Step AccountScreen::readFamilyList(const QString& From, std::int32_t At) {
    std::shared_ptr<db::Recordset> copy;
    try {
        // Here -1 means that no family was given, so a real id takes precedence over any key.
        if (At != -1) {
            // The families of the record source, in its order, from one's
            // place.
            copy = screenkit::OnDemandList::rowsFromPlace(
                *DB_Database, QString::fromUtf8(datastore::familyNamesFromPlaceStatement()), At);
            copy->followWrites(QStringLiteral("Family_id"));
        } else if (!From.isEmpty()) {
            // The families of the record source, in its order, from a typed
            // key.
            copy = screenkit::OnDemandList::rowsFromKey(
                *DB_Database, QString::fromUtf8(datastore::familyNamesFromKeyStatement()), From);
            copy->followWrites(QStringLiteral("Family_id"));
        } else if (data_Families->isOpen() && !data_Families->isEmpty()) {
            // A copy of the record source's own rows: the list holds them in
            // its order, and the family on display does not move.
            copy = data_Families->clone();
            copy->moveFirst();
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Family_List"));
        // A recordset that failed part way, for instance in moveFirst, is dropped and not handed
        // on half prepared.
        copy.reset();
    }
    // The rows are read later, in steps, after this function has returned. Its own try block no
    // longer covers them then, so errors go to the last callback. A name and an id must be added
    // together for each row, as the two lists are matched by position.
    return screenkit::OnDemandList::stepsOver(
        std::move(copy),
        [](db::Recordset& row, QStringList& names, QList<std::int32_t>& ids) {
            names << row.field(QStringLiteral("Family_Name")).toString();
            ids << row.field(QStringLiteral("Family_id")).toLong();
        },
        [this](const std::exception& e) {
            reportUnexpected(e, QStringLiteral("Setup_Family_List"));
        });
}

// Finds the family remembered in Glob_Family_Id, or the first one when that is -1. A remembered
// family that is not among the rows gives no value and does not fall back to the first. The search
// runs on a clone, so the family on display does not move.
std::optional<std::int32_t> AccountScreen::familyToShow() {
    try {
        if (!data_Families->isOpen() || data_Families->isEmpty())
            return std::nullopt;
        std::unique_ptr<db::Recordset> copy = data_Families->clone();
        // The comma expression goes to the first row and then tests for the end, giving a bool
        // just as findFirst does.
        const bool found =
            Glob_Family_Id != -1
                ? copy->findFirst(QStringLiteral("Family_id = ") + QString::number(Glob_Family_Id))
                : (copy->moveFirst(), !copy->eof());
        std::optional<std::int32_t> family;
        if (found) {
            family = copy->field(QStringLiteral("Family_id")).toLong();
            // The name is written directly because the list, still unread, has no entry to take it
            // from.
            cmb_Names->setEditText(copy->field(QStringLiteral("Family_Name")).toString());
        }
        copy->close();
        return family;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Family_List"));
        return std::nullopt;
    }
}

// An index of -1 means that the box has no entry selected, and is passed on as no family.
void AccountScreen::cmb_Names_Click() {
    const int entry = cmb_Names->currentIndex();
    chooseFamily(entry < 0 ? std::nullopt
                           : std::optional<std::int32_t>(cmb_Names->itemData(entry).toInt()));
}

// The one route to a family by id, for a choice in the box and for the first display. The move
// comes first, since the position and the receipt both belong to the family it makes current.
void AccountScreen::chooseFamily(std::optional<std::int32_t> Id) {
    try {
        if (p_.receipts && !Check_Changes_In_Progress()) {
            // The user has already changed the box by now. When the change is turned down, the
            // name must go back to the family still on display.
            showDisplayedFamilyInBox();
            return;
        }
        // With nothing chosen the present family stays as it is.
        if (!Id || data_Families->isEmpty())
            return;
        Move_Selected_Family(*Id);
        Calculate_Overall_Posn();
        if (p_.receipts)
            Show_Or_Add_Receipt();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmb_Names_Click"));
    }
}

// Undoes a choice in the box without moving the record source. If no family is on display, the box
// is emptied and the id waiting to be selected is replaced by -1.
void AccountScreen::showDisplayedFamilyInBox() {
    const QSignalBlocker blocker(cmb_Names);
    const auto id = familyId();
    if (id && data_Families->hasCurrentRow()) {
        familyList_->selectWhenRead(*id);
        cmb_Names->setEditText(data_Families->field(QStringLiteral("Family_Name")).toString());
        return;
    }
    familyList_->selectWhenRead(-1);
    cmb_Names->setCurrentIndex(-1);
    cmb_Names->clearEditText();
}

// Moves the record source to the family, then reloads and picks an invoice. The move may already
// have done the reload through txt_Family_id_Change, but not when the id is unchanged, as a box
// given the same text sends no signal.
void AccountScreen::Move_Selected_Family(std::int32_t Id) {
    try {
        if (!p_.receipts)
            Clear_screen();
        if (data_Families->isEmpty()) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unexpected error - titles are out of date"), 64,
                              p_.moduleTag, QStringLiteral("Move_Selected_Family"));
            return;
        }
        if (!data_Families->findFirst(QStringLiteral("Family_id = ") + QString::number(Id))) {
            Glob_Handle_Error(
                Err_Program_Detected,
                QStringLiteral("Unexpected error - selected title could not be found"), 64,
                p_.moduleTag, QStringLiteral("Move_Selected_Family"));
            return;
        }
        // The move itself refreshed the panel unless the id was the same.
        Get_Pupils();
        Get_Invoices();
        // Coming back to the remembered family selects the remembered invoice again. With ids 7
        // and 12 remembered, choosing family 7 looks for the row carrying 12; for family 8 the
        // search is skipped.
        if (Id == Glob_Family_Id) {
            const int invoice = Glob_Search_List(lst_Invoices, Glob_Invoice_Id);
            if (invoice >= 0)
                selectInvoiceEntry(invoice);
        }
        // Get_Invoices leaves no row current, so the first is taken if the search found nothing.
        // That may be the "(None)" entry.
        if (lst_Invoices->count() > 0 && lst_Invoices->currentRow() < 0)
            selectInvoiceEntry(0);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Move_Selected_Family"));
    }
}

// Reloads what depends on the family when the id changes. With Position_Only set, just the
// position is worked out and the lists are left alone. The receipts screen reloads even before its
// first activation has finished and selects no invoice here; the invoices screen waits and then
// selects the first.
void AccountScreen::txt_Family_id_Change() {
    if (Position_Only) {
        Calculate_Overall_Posn();
        return;
    }
    if (p_.receipts) {
        Get_Pupils();
        Calculate_Overall_Posn();
        Get_Invoices();
        return;
    }
    if (First_Activation)
        return;
    Get_Pupils();
    Get_Invoices();
    if (lst_Invoices->count() > 0)
        selectInvoiceEntry(0);
    Calculate_Overall_Posn();
}

// Each first name gets a space before it, so two pupils read " Ann Tom". A family without pupils
// shows a single space, while no family leaves the box empty.
void AccountScreen::Get_Pupils() {
    try {
        const auto id = familyId();
        if (txt_Family_id->text().trimmed().isEmpty() || !id) {
            txt_Pupils->clear();
            return;
        }
        auto rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Pupil_Names"),
                                             {{"par_fid", db::Value::fromLong(*id)}});
        QString names;
        for (; !rs->eof(); rs->moveNext())
            names += QLatin1Char(' ') + rs->field(QStringLiteral("Pupil_FirstName")).toString();
        txt_Pupils->setText(names.isEmpty() ? QStringLiteral(" ") : names);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Pupils"), p_.handOverTag);
    }
}

// Rebuilds the list for the current family and leaves no row current, so the caller decides what
// to select, through selectInvoiceEntry. With no family or no invoices it holds one "(None)" entry
// with the number 0.
void AccountScreen::Get_Invoices() {
    try {
        {
            const QSignalBlocker blocker(lst_Invoices);
            lst_Invoices->clear();
        }
        // Comes before anything is added, so Invoice_Listed and Invoice_List_None run only after
        // it, even when the query then fails.
        Invoice_List_Emptied();
        const auto id = familyId();
        if (!id) {
            {
                const QSignalBlocker blocker(lst_Invoices);
                addListEntry(lst_Invoices, QStringLiteral("(None)"), 0);
                lst_Invoices->setCurrentRow(-1);
            }
            Invoice_List_None();
            return;
        }
        // The pointer is put back near the end, or by reportUnexpected after an exception. A
        // return added in between would leave the hourglass showing.
        ui::setMousePointer(ui::MousePointer::Hourglass);
        const QString query = chk_Show_Outstanding->isChecked()
                                  ? QStringLiteral("Qry_Select_Family_Invoices_Unpaid")
                                  : QStringLiteral("Qry_Select_Family_Invoices");
        auto rs = screenkit::openStoredQuery(query, {{"par_Family_id", db::Value::fromLong(*id)}});
        // Holds until the end of the try block: Qt may make a row current as the list fills, and
        // lst_Invoices_Click must not run for it.
        const QSignalBlocker blocker(lst_Invoices);
        const QString format = Glob_Formats.Fmt_Long_Date;
        // Each date and the reason keep their own direction: an Arabic or
        // Hebrew date would otherwise run its day into its year and take
        // the words beside it into its right-to-left run.
        for (; !rs->eof(); rs->moveNext()) {
            QString text = ui::isolatedPart(data::formatValue(
                               rs->field(QStringLiteral("Invoice_Date")), format)) +
                           QStringLiteral("  ") +
                           ui::isolatedPart(rs->field(QStringLiteral("Invoice_Reason")).toString());
            const db::Value activityDate = rs->field(QStringLiteral("Invoice_Activity_Date"));
            // The activity date is optional. Without it the entry ends after the reason; with it,
            // " on " and the date follow.
            if (!activityDate.isNull())
                text += QStringLiteral(" on ") +
                        ui::isolatedPart(data::formatValue(activityDate, format));
            addListEntry(lst_Invoices, text, rs->field(QStringLiteral("Invoice_id")).toLong());
            // The recordset is passed while still on this invoice's row, so this has to stay ahead
            // of moveNext.
            Invoice_Listed(*rs);
        }
        // Counted before the "(None)" entry goes in, since afterwards the list is never empty.
        const bool none = lst_Invoices->count() == 0;
        if (none)
            addListEntry(lst_Invoices, QStringLiteral("(None)"), 0);
        lst_Invoices->setCurrentRow(-1);
        ui::setMousePointer(ui::MousePointer::Default);
        if (none)
            Invoice_List_None();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Invoices"));
    }
}

// Reads the position afresh from the database. An amount above zero gets OwedColour; zero or less
// gets SettledColour, so 25 is owed while 0 and -10 are settled. With no family, the previous
// figure and colour stay.
void AccountScreen::Calculate_Overall_Posn() {
    try {
        const auto id = familyId();
        if (!id)
            return;
        position_ = readFamilyPosition(*DB_Database, *id);
        txt_Overall_Posn->setText(formatAmount(position_, ui::formatLocale()));
        ui::setBackColour(txt_Overall_Posn,
                          position_ > db::Currency{} ? OwedColour : SettledColour);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Calculate_Overall_Posn"));
    }
}

void AccountScreen::chk_Show_Outstanding_Click() {
    if (First_Activation)
        return;
    if (p_.receipts && !Check_Changes_In_Progress()) {
        const QSignalBlocker blocker(chk_Show_Outstanding);
        // The box has already changed when clicked arrives, so turning the change down means
        // flipping it back: a tick just removed is put in again.
        chk_Show_Outstanding->setChecked(!chk_Show_Outstanding->isChecked());
        return;
    }
    Get_Invoices();
    // A family without invoices still has its "(None)" entry, so an empty list here means that
    // Get_Invoices failed.
    if (lst_Invoices->count() == 0)
        return;
    int entry = 0;
    // With no invoice remembered the first row is taken. A remembered one that the new filter
    // leaves out gives a negative entry, and then nothing is selected.
    if (Glob_Invoice_Id != -1)
        entry = Glob_Search_List(lst_Invoices, Glob_Invoice_Id);
    if (entry >= 0)
        selectInvoiceEntry(entry);
}

// The number runs from 0 to 3 for first, previous, next and last, and also indexes procs for the
// error report, so it must stay in that range.
void AccountScreen::moveCommand(int which) {
    static const char* const procs[] = {"cmd_first", "cmd_Prev", "cmd_Next_Click", "cmd_last"};
    try {
        if (p_.receipts && !Check_Changes_In_Progress())
            return;
        // Cleared before the move, so an earlier message about the last family does not outlive
        // it.
        txt_Status->clear();
        if (data_Families->isEmpty()) {
            ui::messageBox(QStringLiteral("There are no families"), 0);
            return;
        }
        // Only whether moveWithin returned any text matters; the wording shown is the screen's
        // own.
        const QString end =
            screenkit::moveWithin(*data_Families, which).isEmpty() ? QString() : p_.noMoreFamilies;
        // A move to another family has already reloaded the list through txt_Family_id_Change. At
        // either end the family stays the same and only the selection returns to the first row.
        if (lst_Invoices->count() > 0)
            selectInvoiceEntry(0);
        if (p_.receipts) {
            Show_Or_Add_Receipt();
            // Show_Or_Add_Receipt may have written a status of its own, so the end message is put
            // in front of it and does not replace it. First and last show no end message on this
            // screen.
            if (which == 1 || which == 2)
                setStatus(end + txt_Status->text());
        } else if (!end.isEmpty()) {
            setStatus(end);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QString::fromLatin1(procs[which]));
    }
}

// --- Leaving ------------------------------------------------------------------------------

void AccountScreen::Setup_Next_Screen(int Mode) {
    try {
        // Without a family there is nothing to hand to the next screen, so the request is ignored.
        const auto id = familyId();
        if (!id)
            return;
        // Stored before Leave_Allowed is asked, so it stays set even if leaving is refused.
        Glob_Family_Id = *id;
        if (!Leave_Allowed(true))
            return;
        const auto invoice = selectedInvoiceId();
        // Taken after Leave_Allowed, so it reflects the row current once pending work has been
        // dealt with.
        Glob_Invoice_Id = invoice ? *invoice : -1;
        // Mode 1 opens the other account screen; any other value opens the pupil screen.
        ui::Screen* to = ui::screenNamed(Mode == 1 ? p_.otherScreen : QStringLiteral("frm_Pupil"));
        if (!to)
            return;
        Glob_Change_Form(this, to, true);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Next_Screen"), p_.handOverTag);
    }
}

void AccountScreen::mnu_Exit_Click() {
    try {
        if (!Leave_Allowed(false))
            return;
        // Leaving by Exit forgets the selection. With Glob_Family_Id at -1, familyToShow starts
        // from the first family next time. A refused exit returns earlier and keeps all three ids.
        Glob_Invoice_Id = -1;
        Glob_Family_Id = -1;
        Glob_Pupil_Id = -1;
        Glob_Change_Form(this, ui::screenNamed(QStringLiteral("frm_Main_Menu")), false);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("mnu_Exit"));
    }
}

void AccountScreen::mnu_Help_Click() {
    Glob_Help(this, Help_Context, p_.helpContext);
}

} // namespace invoicing
