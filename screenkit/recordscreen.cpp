/*
 * Runs a screen that shows one database row at a time and lets the user move, find, add, change,
 * store and delete rows. The fields are bound to columns of one record source, and its edit mode
 * decides what is allowed: leaving a changed field starts an edit, and moving, deleting or picking
 * from the list is then refused until the edit is stored or cancelled. Form_Load opens the source;
 * Form_Activate sets up the quick-find list and shows the first row, or starts an addition on an
 * empty table. Storing a row is kept apart from showing it afterwards, so a database locked by
 * another program delays only the showing, which a timer tries again.
 */
#include "screenkit/recordscreen.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "screenkit/ondemandlist.h"
#include "screenkit/screenparts.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <memory>
#include <optional>

namespace screenkit {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A criterion comparing a column with a text, the text quoted as the
// engine's dialect reads it.
QString quoted(const QString& text) {
    // A quote inside the text is doubled so that it does not end the literal: 5" pipe becomes "5""
    // pipe". Names go into the find criteria through here, so one containing a quote still gives a
    // well-formed criterion.
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Gives a field's content as text. An unchecked box counts as empty, so Check_LostFocus does not
// mark it in a new row. A null pointer or another kind of widget gives an empty string, because
// qobject_cast then yields null; cmd_Update_Click relies on this when there is no name field.
QString fieldText(const QWidget* field) {
    if (auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    if (auto* check = qobject_cast<const QCheckBox*>(field))
        return check->isChecked() ? QStringLiteral("1") : QString();
    return QString();
}

} // namespace

// Moves the source and returns a null string, or a text for the status line when the move ran off
// an end. The source must hold a row, which moveCommand checks first.
QString moveWithin(data::RecordSource& source, int which) {
    switch (which) {
    case 0:
        source.moveFirst();
        break;
    case 1:
        source.movePrevious();
        // Stepping back from the first row leaves the source before all rows with none current, so
        // it is put back on the first. The user stays on the same row and is told why.
        if (source.bof()) {
            source.moveFirst();
            return QStringLiteral("There are no more records");
        }
        break;
    case 2:
        source.moveNext();
        // The same at the other end: Next on the last row reaches eof, and moveLast makes that row
        // current again.
        if (source.eof()) {
            source.moveLast();
            return QStringLiteral("There are no more records");
        }
        break;
    // Whatever is not 0, 1 or 2 means the last row; moveCommand passes 3 for it.
    default:
        source.moveLast();
    }
    return QString();
}

// Builds what the screens have in common: the navigation frame, list, buttons and status line.
// Data fields are added afterwards with addField and addCheckField, and the source is not opened
// before Setup_Controls.
RecordScreen::RecordScreen(const RecordScreenParameters& parameters, QWidget* parent)
    : ui::Screen(parameters.screenName, parent), p_(parameters) {
    const ScreenMenu menu = openScreen(
        this, p_.caption, 9600, 7200, [this] { mnu_Exit_Click(); }, [this] { mnu_Help_Click(); });
    mnu_Exit = menu.exit;
    mnu_Help = menu.help;

    data_ = new data::RecordSource(p_.recordSourceName, this);
    // Connected before Setup_Controls opens the source, so signals raised by the opening already
    // reach the handlers.
    connect(data_, &data::RecordSource::Reposition, this, &RecordScreen::data_Reposition);
    connect(data_, &data::RecordSource::Validate, this, &RecordScreen::data_Validate);
    connect(data_, &data::RecordSource::Error, this, &RecordScreen::data_Error);

    frame_Navigation = new QGroupBox(this);
    frame_Navigation->setObjectName(QStringLiteral("frame_Navigation"));
    ui::place(frame_Navigation, 120, 60, 5520, 1140);
    cmb_Names = new QComboBox(frame_Navigation);
    cmb_Names->setObjectName(QStringLiteral("cmb_Names"));
    cmb_Names->setEditable(true);
    // Without this, Enter in the editable box would add the typed text as a new entry. Such an
    // entry would carry no row id, and cmb_Names_Click would look for row 0.
    cmb_Names->setInsertPolicy(QComboBox::NoInsert);
    ui::place(cmb_Names, 120, 180, 5280, 315);
    auto button = [this](QWidget* parent, const char* name, const char* caption, int left, int top,
                         int width, int height) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog, Qt lets Enter press an auto-default button. With this off, Enter in a field
        // does not set off one of the screen's commands.
        b->setAutoDefault(false);
        ui::place(b, left, top, width, height);
        return b;
    };
    cmd_First = button(frame_Navigation, "cmd_First", "&First", 120, 600, 1230, 405);
    cmd_Next = button(frame_Navigation, "cmd_Next", "&Next", 1470, 600, 1230, 405);
    cmd_Prev = button(frame_Navigation, "cmd_Prev", "&Previous", 2820, 600, 1230, 405);
    cmd_Last = button(frame_Navigation, "cmd_Last", "&Last", 4170, 600, 1230, 405);
    cmd_Add = button(this, "cmd_Add", "&Add New", 7920, 180, 1440, 405);
    cmd_Delete = button(this, "cmd_Delete", "&Delete", 7920, 720, 1440, 405);

    frame_status = new QGroupBox(QStringLiteral("Status Message"), this);
    frame_status->setObjectName(QStringLiteral("frame_status"));
    ui::place(frame_status, 120, 6000, 6000, 780);
    txt_Status = new QLineEdit(frame_status);
    txt_Status->setObjectName(QStringLiteral("txt_Status"));
    txt_Status->setReadOnly(true);
    ui::place(txt_Status, 120, 300, 5760, 345);
    cmd_Update = button(this, "cmd_Update", "&Update", 6480, 6240, 1380, 405);
    cmd_Cancel = button(this, "cmd_Cancel", "&Cancel", 7980, 6240, 1380, 405);

    // Cancel drops what is typed, so a field refusing its value must not
    // keep the focus from it.
    ui::setCausesValidation(cmd_Cancel, false);

    connect(cmd_First, &QPushButton::clicked, this, [this] { cmd_First_Click(); });
    connect(cmd_Next, &QPushButton::clicked, this, [this] { cmd_Next_Click(); });
    connect(cmd_Prev, &QPushButton::clicked, this, [this] { cmd_Prev_Click(); });
    connect(cmd_Last, &QPushButton::clicked, this, [this] { cmd_Last_Click(); });
    connect(cmd_Add, &QPushButton::clicked, this, [this] { cmd_Add_Click(); });
    connect(cmd_Delete, &QPushButton::clicked, this, [this] { cmd_Delete_Click(); });
    connect(cmd_Update, &QPushButton::clicked, this, [this] { cmd_Update_Click(); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex. The code can
    // therefore change the selection itself without starting another move.
    connect(cmb_Names, qOverload<int>(&QComboBox::activated), this, [this] { cmb_Names_Click(); });
}

RecordScreen::~RecordScreen() = default;

// --- Building the screen ---------------------------------------------------------

QLabel* RecordScreen::addLabel(const QString& name, const QString& caption, int left, int top,
                               int width) {
    auto* label = new QLabel(caption, this);
    if (!name.isEmpty())
        label->setObjectName(name);
    ui::place(label, left, top, width, 285);
    return label;
}

// Adds a text field bound to a column, with an optional label. Being entered in fields_ is what
// makes the field take part in clearing, colouring, trimming before a save and the tab order, so a
// field made in another way misses all of these.
QLineEdit* RecordScreen::addField(const QString& name, const QString& column, const QString& label,
                                  int left, int top, int width, int labelLeft, int labelWidth,
                                  int maxLength) {
    // The label's name replaces the four-character prefix of the field's name: txt_Town gives
    // lbl_Town. Names passed here need a prefix of that length. The label sits 30 units lower than
    // the field.
    if (!label.isEmpty())
        addLabel(QStringLiteral("lbl_") + name.mid(4), label, labelLeft, top + 30, labelWidth);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    ui::setMaxCharacters(edit, maxLength);
    ui::place(edit, left, top, width, 315);
    data_->bind(edit, column);
    ui::setBackColour(edit, ClearColour);
    // The order of these calls matters: setTabOrderOfPattern walks fields_ as it was filled.
    fields_.append(edit);
    ui::onKeyPress(edit, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
    // Leaving the field is the moment at which typing is noticed. Check_LostFocus then turns the
    // shown row into one being edited.
    ui::onLostFocus(edit, [this, edit] { Check_LostFocus(edit); });
    return edit;
}

QCheckBox* RecordScreen::addCheckField(const QString& name, const QString& column,
                                       const QString& caption, int left, int top, int width) {
    auto* check = new QCheckBox(caption, this);
    check->setObjectName(name);
    ui::place(check, left, top, width, 285);
    data_->bind(check, column);
    // A box takes the form's colour rather than ClearColour, the same choice Clear_highlights
    // makes when it removes the mark of a change.
    ui::setBackColour(check, Glob_Form_BackColour);
    fields_.append(check);
    ui::onKeyPress(check, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
    ui::onLostFocus(check, [this, check] { Check_LostFocus(check); });
    return check;
}

// Switches the quick-find list to reading on demand. From then on Setup_List only marks the list
// stale and Show_First_Record looks for its row without the list. A second call changes nothing.
void RecordScreen::readListWhenNeeded() {
    if (namesOnDemand_)
        return;
    namesOnDemand_ = new screenkit::OnDemandList(cmb_Names, [this] { return readList(); });
    // Reading from a typed key or from a given row needs a query of its own, so each way is
    // offered only where the parameters name one. The readers all end in readList, told apart by
    // their arguments.
    if (!p_.listFromKey.isEmpty())
        namesOnDemand_->readFromKey([this](const QString& key) { return readList(key); });
    if (!p_.listFromPlace.isEmpty())
        namesOnDemand_->readFromPlace([this](std::int32_t id) { return readList(QString(), id); });
}

void RecordScreen::setLostFocusHandler(QWidget* field, std::function<void()> handler) {
    ui::onLostFocus(field, std::move(handler));
}

// Chains the controls in pairs: navigation first, then the fields in the order they were added,
// then Update and Cancel. It has to run after the last field is added, since a later one is not in
// the chain.
void RecordScreen::setTabOrderOfPattern() {
    QList<QWidget*> order{cmd_First, cmd_Next, cmd_Prev, cmd_Last, cmb_Names, cmd_Add, cmd_Delete};
    order += fields_;
    order << cmd_Update << cmd_Cancel;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void RecordScreen::setStatus(const QString& text) {
    txt_Status->setText(text);
}

// Shows a row that is already stored. If a lock gets in the way, the user is told that the change
// itself is stored, and the showing is kept and tried again each second until it works or a later
// save replaces it.
void RecordScreen::showStored(const QString& stored, std::function<void()> show) {
    // A later save's showing replaces an earlier one still waiting.
    storedNotShown_.clear();
    showNotShown_ = nullptr;
    // The timer of an earlier showing is stopped first, so that it cannot fire while this one is
    // being tried.
    if (showAgain_)
        showAgain_->stop();
    if (showingStored(show))
        return;
    // The save's own words lead, where it has any.
    const QString isStored = stored.isEmpty() ? QStringLiteral("The change is stored")
                                              : stored + QStringLiteral(" - the change is stored");
    // With "Smith updated successfully" the status reads "Smith updated successfully - not shown
    // yet: ..." and the message box "Smith updated successfully - the change is stored." With an
    // empty text both begin with "The change is stored".
    setStatus((stored.isEmpty() ? isStored : stored) +
              QStringLiteral(" - not shown yet: another program is using the database"));
    ui::messageBox(isStored + QStringLiteral(".") + CrLf +
                       QStringLiteral("Another program is using the database, so it cannot be "
                                      "shown yet: it will be shown as soon as the database is "
                                      "free."),
                   ui::MbInformation);
    // Kept only once the message has been answered. The text without its additions is stored,
    // because showStoredAgain puts it in the status line when the row is finally shown.
    storedNotShown_ = stored;
    showNotShown_ = std::move(show);
    // Made the first time a lock is met and then used again. It is single-shot, so the second is
    // counted from the end of one attempt to the start of the next, and a slow attempt is not
    // overtaken by another.
    if (!showAgain_) {
        showAgain_ = new QTimer(this);
        showAgain_->setSingleShot(true);
        showAgain_->setInterval(1000);
        connect(showAgain_, &QTimer::timeout, this, [this] { showStoredAgain(); });
    }
    showAgain_->start();
}

// Runs a showing and returns false only if a lock was met, which asks for another try. Any other
// failure is reported and counts as done, so an error that would come back each time is not
// repeated every second.
bool RecordScreen::showingStored(const std::function<void()>& show) {
    // The guard has to exist before show runs, as it is asked afterwards whether a lock was met in
    // the meantime.
    LockedWhileShowingStored locked;
    try {
        show();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Update"));
    }
    return !locked.met();
}

void RecordScreen::showStoredAgain() {
    // Nothing is waiting, for example because a later save was shown at once and emptied the
    // member.
    if (!showNotShown_)
        return;
    // Asked without waiting: while the other program keeps the file, the
    // screen is not held up by the engine's wait every time.
    if (Changes_Pending() || (DB_Database && DB_Database->lockedByAnotherProgram())) {
        // Also reached while the user is editing: the showing reads the rows again and refills the
        // fields, which would wipe out what is being typed. It waits until the edit is stored or
        // cancelled.
        showAgain_->start();
        return;
    }
    // A copy is run, so the function and the values it holds stay alive even if the member is
    // replaced or cleared during the call.
    const std::function<void()> show = showNotShown_;
    if (!showingStored(show)) {
        showAgain_->start();
        return;
    }
    setStatus(storedNotShown_);
    storedNotShown_.clear();
    showNotShown_ = nullptr;
}

// Returns true when the caller must stop, and has then already told the user why. An addition
// counts as editing even when nothing has been typed into it.
bool RecordScreen::refusedWhileEditing(const QString& message) {
    if (!Changes_Pending())
        return false;
    ui::messageBox(message, 0);
    return true;
}

// For the default branch of the switches on the edit mode, which know three modes: none, row being
// edited, row being added. Any other value is reported as a programming error under the caller's
// name.
void RecordScreen::reportEditMode(const QString& proc) {
    Glob_Handle_Error(Err_Programming, QStringLiteral("Unexpected error "), 64, p_.moduleTag, proc);
}

// A row being added has no current row but does have field values, so the name entered so far is
// returned for it. With neither a row nor an addition the result is empty.
QString RecordScreen::currentName() const {
    if (!data_->hasCurrentRow() && data_->editMode() != data::dbEditAdd)
        return QString();
    return data_->field(p_.nameColumn).toString();
}

void RecordScreen::reportUnexpected(const std::exception& e, const QString& proc, bool listTag) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64,
                    listTag ? p_.listModuleTag : p_.moduleTag, proc);
}

// --- Opening and closing ---------------------------------------------------------

void RecordScreen::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    Load_Extra();
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    ui::setBackColour(frame_Navigation, Glob_Form_BackColour);
    txt_Status->clear();
    Setup_Controls();
}

// Opens the source and fills the fields. Setup_Extra stands outside the try block, so it runs even
// when the opening failed and cannot count on an open source.
void RecordScreen::Setup_Controls() {
    try {
        data_->setDatabaseName(DB_Database_Name);
        data_->setRecordSource(p_.recordSource);
        data_->setRecordsetType(data::vbRSTypeDynaset);
        data_->setReadOnly(false);
        data_->setOptions(data::dbSeeChanges | data::dbConsistent);
        // Opens the rows with the settings made above, so these must all come before it. A setting
        // changed later needs another refresh to count.
        data_->refresh();
        // Every save and delete reads the rows again from their first
        // (requery): on a long table the rows not read yet need not be read
        // before the write, only if still wanted after it, as the file then
        // stands.
        if (data_->isOpen())
            data_->recordset()->followWrites(p_.idColumn);
        data_->updateControls();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Controls"));
    }
    Setup_Extra();
}

// Runs the whole start again at each activation: the list is renewed and the screen goes to the
// first row. An empty table goes straight into an addition, so that the user can type at once.
void RecordScreen::Form_Activate() {
    Activate_Extra();
    Setup_List();
    if (data_->isEmpty())
        cmd_Add_Click();
    else
        Show_First_Record();
}

// Moves to the first row the list would offer, which need not be the first row of the table:
// List_Entry_Wanted can leave rows out.
void RecordScreen::Show_First_Record() {
    if (namesOnDemand_) {
        // The first entry is the first wanted row of the record source the
        // list is read from: showing it does not read the list.
        std::optional<std::int32_t> first;
        try {
            if (data_->isOpen()) {
                // The search runs on a clone, which has a position of its own. The source does not
                // pass through the skipped rows, and the fields do not flicker through them.
                std::unique_ptr<db::Recordset> copy = data_->clone();
                // Not counted: a count reads the whole list, where the first
                // wanted row is almost always on its first page.
                if (!(copy->bof() && copy->eof())) {
                    // Stops as soon as an id is found. If the first two rows are unwanted and the
                    // third is wanted, three rows are examined, however long the table is.
                    for (copy->moveFirst(); !copy->eof() && !first; copy->moveNext())
                        if (List_Entry_Wanted(copy->field(p_.nameColumn)))
                            first = copy->field(p_.idColumn).toLong();
                }
                copy->close();
            }
        } catch (const std::exception& e) {
            reportUnexpected(e, QStringLiteral("Setup_List"), true);
            return;
        }
        // The table is empty or none of its rows is wanted, so the source stays where it is.
        if (!first)
            return;
        // The list may not have been read yet, so it is told which id to select once it is. The
        // source itself is moved separately by Move_Selected.
        namesOnDemand_->selectWhenRead(*first);
        Move_Selected(*first);
        return;
    }
    if (cmb_Names->count() == 0)
        return;
    // Selecting by code does not raise activated, so the move to the row has to be asked for
    // explicitly. The id comes from the entry's data, where Setup_List put it.
    cmb_Names->setCurrentIndex(0);
    Move_Selected(cmb_Names->itemData(0).toInt());
}

// Closes the source as the screen goes. Cancel is left untouched, so the closing is not stopped
// here, and an error is only logged instead of being shown to a user who is already leaving.
void RecordScreen::Form_QueryUnload(int& Cancel, int UnloadMode) {
    Q_UNUSED(Cancel);
    Q_UNUSED(UnloadMode);
    try {
        data_->close();
        Close_Extra();
    } catch (const std::exception& e) {
        // The exception is turned into the pending error to get its number and description for the
        // log. It is cleared afterwards so that later code does not take it for an error of its
        // own.
        ui::pendingError().setFrom(e);
        const auto& pending = ui::pendingError();
        Glob_Handle_Error(Err_Log_Only, QStringLiteral("Unexpected error"), 64, p_.listModuleTag,
                          QStringLiteral("Form_QueryUnload err = %1 - %2")
                              .arg(pending.number())
                              .arg(pending.description()));
        ui::pendingError().clear();
    }
}

// --- The quick-find list ---------------------------------------------------------

void RecordScreen::Setup_List() {
    if (namesOnDemand_) {
        try {
            // Read again when next needed; the text shown stays.
            namesOnDemand_->markStale();
            if (p_.emptyTableMessage && (!data_->isOpen() || data_->isEmpty()))
                ui::messageBox(QStringLiteral("There are no more records"), 0);
        } catch (const std::exception& e) {
            reportUnexpected(e, QStringLiteral("Setup_List"), true);
        }
        return;
    }
    try {
        ui::setMousePointer(ui::MousePointer::Hourglass);
        // Remembered first, because clear() empties the edit line together with the entries.
        const QString text = cmb_Names->currentText();
        cmb_Names->clear();
        // This is about rows, not entries: a table whose rows are all unwanted gives an empty list
        // but no message about missing records.
        bool empty = true;
        if (data_->isOpen()) {
            // Reading through a clone keeps the shown row current while the loop runs to the end
            // of the table.
            std::unique_ptr<db::Recordset> copy = data_->clone();
            if (copy->recordCount() > 0) {
                empty = false;
                copy->moveFirst();
                while (!copy->eof()) {
                    const db::Value name = copy->field(p_.nameColumn);
                    // Each entry carries its row's id as data. Two rows with the same name thus
                    // remain distinct, and a choice leads to the right one.
                    if (List_Entry_Wanted(name))
                        cmb_Names->addItem(name.toString(), copy->field(p_.idColumn).toLong());
                    copy->moveNext();
                }
            }
            copy->close();
        }
        // Filling the list must not change the text shown.
        cmb_Names->setCurrentIndex(-1);
        cmb_Names->setEditText(text);
        ui::setMousePointer(ui::MousePointer::Default);
        if (empty && p_.emptyTableMessage)
            ui::messageBox(QStringLiteral("There are no more records"), 0);
    } catch (const std::exception& e) {
        // The pointer is put back here as well, or an error halfway through the filling would
        // leave the hourglass standing.
        ui::setMousePointer(ui::MousePointer::Default);
        reportUnexpected(e, QStringLiteral("Setup_List"), true);
    }
}

// Prepares the stepwise reading of the list. At chooses the rows around a given id and goes before
// From, which chooses those from a typed key; with neither, the whole source is read. An At of -1
// means no place is given.
screenkit::OnDemandList::Step RecordScreen::readList(const QString& From, std::int32_t At) {
    std::shared_ptr<db::Recordset> copy;
    try {
        if (At != -1) {
            copy = screenkit::OnDemandList::rowsFromPlace(*DB_Database, p_.listFromPlace, At);
            // As the record source: the list is read again after a write.
            copy->followWrites(p_.idColumn);
        } else if (!From.isEmpty()) {
            copy = screenkit::OnDemandList::rowsFromKey(*DB_Database, p_.listFromKey, From);
            copy->followWrites(p_.idColumn);
        } else if (data_->isOpen() && !data_->isEmpty()) {
            // A clone, so that reading the list bit by bit does not move the row on the screen. It
            // is set to its first row explicitly because a clone does not take over the source's
            // position.
            copy = data_->clone();
            copy->moveFirst();
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_List"), true);
        // After a failure, as with an empty source, stepsOver receives a null recordset instead of
        // a half-prepared one.
        copy.reset();
    }
    return screenkit::OnDemandList::stepsOver(
        std::move(copy),
        [this](db::Recordset& row, QStringList& names, QList<std::int32_t>& ids) {
            const db::Value name = row.field(p_.nameColumn);
            // Names and ids are added together or not at all. The two lists must stay equally
            // long, since an entry's position links its name to its row.
            if (List_Entry_Wanted(name)) {
                names << name.toString();
                ids << row.field(p_.idColumn).toLong();
            }
        },
        [this](const std::exception& e) {
            reportUnexpected(e, QStringLiteral("Setup_List"), true);
        });
}

// Follows a move of the source: the name box shows the new row's name and the list selects its
// entry. During an edit or addition both are left alone, but Reposition_Extra still runs.
void RecordScreen::data_Reposition() {
    if (Reposition_Suspended())
        return;
    try {
        if (data_->hasCurrentRow() && data_->editMode() == data::dbEditNone) {
            // The text comes first, because standOnShownRow keeps whatever text it finds in the
            // box.
            cmb_Names->setEditText(Row_Name());
            standOnShownRow();
        }
        Reposition_Extra();
    } catch (const std::exception& e) {
        reportUnexpected(e, p_.recordSourceName + QStringLiteral("_Reposition"));
    }
}

// Selects the shown row's entry without touching the text in the box. With no row, or one being
// added, nothing is selected; -1 stands for that, so it must not be a real id.
void RecordScreen::standOnShownRow() {
    // A row being added has no entry yet.
    const bool shown = data_->hasCurrentRow() && data_->editMode() != data::dbEditAdd;
    const std::int32_t id = shown ? data_->field(p_.idColumn).toLong() : -1;
    // Keeps currentIndexChanged and the text signals from going out while the selection and the
    // text are briefly out of step.
    const QSignalBlocker quiet(cmb_Names);
    const QString text = cmb_Names->currentText();
    if (namesOnDemand_)
        namesOnDemand_->selectWhenRead(id);
    // An on-demand list may lack the entry at this moment, so only removing the selection is done
    // directly. For a filled list findData gives -1 for a row it left out, which also removes the
    // selection.
    if (!namesOnDemand_ || id == -1)
        cmb_Names->setCurrentIndex(id == -1 ? -1 : cmb_Names->findData(id));
    cmb_Names->setEditText(text);
}

// Goes to the chosen row, unless changes are outstanding. In that case the box has already taken
// on the chosen name, so the name and selection of the row still on the screen are put back.
void RecordScreen::cmb_Names_Click() {
    try {
        if (cmb_Names->currentIndex() < 0)
            return;
        switch (data_->editMode()) {
        case data::dbEditNone:
            if (!data_->isEmpty())
                Move_Selected(cmb_Names->itemData(cmb_Names->currentIndex()).toInt());
            break;
        case data::dbEditInProgress:
        case data::dbEditAdd: {
            ui::messageBox(QStringLiteral("There are outstanding changes."), 0);
            QString name;
            if (!data_->eof())
                name = currentName();
            cmb_Names->setEditText(name);
            standOnShownRow();
            break;
        }
        default:
            reportEditMode(QStringLiteral("cmb_Names_Click"));
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmb_Names_Click"));
    }
}

// Finds the row by its id with a criterion such as "Id = 42". An empty source, or an id with no
// row, means the list no longer matches the table, for example after a deletion elsewhere, and is
// reported.
void RecordScreen::Move_Selected(std::int32_t Id) {
    try {
        if (data_->isEmpty()) {
            Glob_Handle_Error(Err_Program_Detected, p_.listOutOfDate, 64, p_.listModuleTag,
                              QStringLiteral("Move_Selected"));
            return;
        }
        data_->findFirst(p_.idColumn + QStringLiteral(" = ") + QString::number(Id));
        if (data_->noMatch())
            Glob_Handle_Error(
                Err_Program_Detected,
                QStringLiteral("Unexpected error - selected title could not be found"), 64,
                p_.listModuleTag, QStringLiteral("Move_Selected"));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Move_Selected"), true);
    }
}

// --- Moving ------------------------------------------------------------------------

void RecordScreen::moveCommand(const QString& proc, int which) {
    try {
        if (refusedWhileEditing(QStringLiteral("There are changes outstanding - cannot move")))
            return;
        setStatus(QString());
        if (data_->isEmpty()) {
            ui::messageBox(QStringLiteral("There are no records"), 0);
            return;
        }
        const QString note = moveWithin(*data_, which);
        if (!note.isEmpty())
            setStatus(note);
    } catch (const std::exception& e) {
        reportUnexpected(e, proc);
    }
}

void RecordScreen::cmd_First_Click() {
    moveCommand(QStringLiteral("cmd_first"), 0);
}
void RecordScreen::cmd_Prev_Click() {
    moveCommand(QStringLiteral("cmd_Prev"), 1);
}
void RecordScreen::cmd_Next_Click() {
    moveCommand(QStringLiteral("cmd_Next_Click"), 2);
}
void RecordScreen::cmd_Last_Click() {
    moveCommand(QStringLiteral("cmd_last"), 3);
}

// --- Editing -----------------------------------------------------------------------

void RecordScreen::Clear_highlights() {
    try {
        for (QWidget* f : std::as_const(fields_)) {
            if (qobject_cast<QCheckBox*>(f))
                ui::setBackColour(f, Glob_Form_BackColour);
            else
                ui::setBackColour(f, ClearColour);
        }
        for (QWidget* f : std::as_const(listFields_))
            ui::setBackColour(f, ClearColour);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Clear_highlights"));
    }
}

// Empties the controls for a new row. It works on the widgets only; Begin_Add has by then told the
// source that a row is being added.
void RecordScreen::Clear_screen() {
    try {
        for (QWidget* f : std::as_const(fields_)) {
            if (auto* edit = qobject_cast<QLineEdit*>(f))
                edit->clear();
            else if (auto* check = qobject_cast<QCheckBox*>(f))
                check->setChecked(false);
        }
        for (QWidget* f : std::as_const(listFields_)) {
            if (auto* combo = qobject_cast<QComboBox*>(f)) {
                // Text typed into an editable combo box can stand there with no entry selected.
                // Setting the index to -1 again would change nothing then, so the text is cleared
                // separately.
                combo->setCurrentIndex(-1);
                if (combo->isEditable())
                    combo->clearEditText();
            } else if (auto* edit = qobject_cast<QLineEdit*>(f)) {
                edit->clear();
            }
        }
        Clear_Extra();
        Clear_highlights();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Clear_screen"));
    }
}

// Decides what leaving a field means. In a new row any content that is not blank is marked; in a
// row being edited, a changed value is; with no edit under way, the first changed value starts
// one.
void RecordScreen::Check_LostFocus(QWidget* Field) {
    try {
        const bool changed = data::isDataChanged(Field);
        switch (data_->editMode()) {
        case data::dbEditAdd:
            if (!fieldText(Field).trimmed().isEmpty())
                ui::setBackColour(Field, ChangedColour);
            break;
        case data::dbEditNone:
            if (!changed)
                break;
            // Something was typed while no row is shown. The user is pointed to Add New, and
            // updateControls takes the typed text away again, as there is no row it could belong
            // to.
            if (!data_->hasCurrentRow()) {
                ui::messageBox(QStringLiteral("There is no record to edit. ") + CrLf +
                                   p_.noRecordHint + QStringLiteral("press Add New"),
                               0);
                data_->updateControls();
            } else {
                // From here on Changes_Pending is true, so moving and deleting are refused until
                // the change is stored or cancelled.
                data_->edit();
                ui::setBackColour(Field, ChangedColour);
            }
            break;
        case data::dbEditInProgress:
            if (changed)
                ui::setBackColour(Field, ChangedColour);
            break;
        default:
            reportEditMode(QStringLiteral("Check_LostFocus"));
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Check_LostFocus"));
    }
}

// True for an addition in which the user has entered nothing, which may then be dropped without
// asking. In doubt the answer is false, so input is not lost: even a single blank in a text field
// counts as input.
bool RecordScreen::untouchedAddition() const {
    if (data_->editMode() != data::dbEditAdd || data_->dataChanged())
        return false;
    for (const QList<QWidget*>* group : {&fields_, &listFields_})
        for (const QWidget* f : *group) {
            if (auto* edit = qobject_cast<const QLineEdit*>(f)) {
                if (!edit->text().isEmpty())
                    return false;
            } else if (auto* check = qobject_cast<const QCheckBox*>(f)) {
                if (check->isChecked())
                    return false;
            } else if (auto* combo = qobject_cast<const QComboBox*>(f)) {
                // Both are checked because an editable combo box can hold typed text without a
                // selected entry.
                if (combo->currentIndex() >= 0 || !combo->currentText().isEmpty())
                    return false;
            } else {
                // A control whose content the pattern cannot read may hold
                // what the user chose.
                return false;
            }
        }
    return true;
}

void RecordScreen::cmd_Add_Click() {
    try {
        setStatus(QString());
        // An addition nothing was typed into (the one an empty table opens
        // with) is no change in progress: Add New starts it again.
        if (untouchedAddition())
            data_->cancelUpdate();
        else if (refusedWhileEditing(QStringLiteral("There are changes already in progress")))
            return;
        // Only now does the new row begin; the status after it shows that the addition is under
        // way.
        Begin_Add();
        setStatus(p_.addingStatus);
        if (firstField_)
            firstField_->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Add_Click"));
    }
}

void RecordScreen::cmd_Update_Click() {
    try {
        // Read before the row is stored, since storing ends the edit mode and the success message
        // has to tell an addition from an update.
        const int mode = data_->editMode();
        if (mode == data::dbEditNone) {
            setStatus(QStringLiteral("No changes to update"));
            return;
        }
        // What the last save said must not stand under a refusal of this one
        // (a rule, another user's change, a deleted row), as if it had worked.
        setStatus(QString());
        // Blanks around a value are never meant: a name with them would
        // pass the uniqueness rules as a second family of the same name.
        for (QWidget* f : std::as_const(fields_))
            if (auto* edit = qobject_cast<QLineEdit*>(f))
                if (edit->text() != edit->text().trimmed())
                    edit->setText(edit->text().trimmed());
        // Starts as false, so a Validate_Data that does not set it stops the save instead of
        // letting it through.
        bool ok = false;
        Validate_Data(ok);
        if (!ok)
            return;
        // Taken from the field, after the trimming, while it still holds what was typed; the
        // showing later refills the fields. It serves the message and, if no key can be had, the
        // search for the row.
        const QString name = fieldText(nameField_);
        const QString result =
            name + (mode == data::dbEditAdd ? QStringLiteral(" added successfully")
                                            : QStringLiteral(" updated successfully"));
        // A try block of its own, so that a failure to store ends the save here. Past this block
        // the row is in the database, and later errors concern its showing alone.
        try {
            data_->storeRecord();
        } catch (const db::EngineError& e) {
            // A key that already exists is something the user can correct, so it gets the screen's
            // own message and the focus goes to the name field. Other engine errors are reported
            // as unexpected.
            if (e.number() == db::err::DuplicateKey) {
                ui::messageBox(p_.duplicateMessage, 0);
                if (nameField_)
                    nameField_->setFocus(Qt::OtherFocusReason);
            } else {
                reportUnexpected(e, QStringLiteral("cmd_Update"));
            }
            return;
        }
        // Stored: no field may look changed, whatever the showing meets.
        Clear_highlights();
        setStatus(result);
        // The stored row is found again by its key: two rows may share the
        // name, and showing the other one would look as if the save was lost.
        // The key is read once: a showing tried again finds the same row.
        auto key = std::make_shared<std::optional<db::Value>>();
        // Name and key are captured by value because the timer may run this long after
        // cmd_Update_Click has returned. The key sits behind a shared pointer, so copies of the
        // function see the key read by an earlier try.
        showStored(result, [this, name, key] {
            // Runs until the key has been read. If a lock stops it before that, the next try
            // begins here again; if the lock comes later, the next try goes straight on to reading
            // the rows.
            if (!*key) {
                data_->showStoredRecord();
                // Filling the fields again is no change of them.
                Clear_highlights();
                *key = storedKey();
            }
            data_->requery();
            Setup_List();
            // The key is null when the source could not say which row it last stored. The name is
            // then the best clue left, though it may find another row of the same name.
            if ((*key)->isNull())
                data_->findFirst(p_.nameColumn + QStringLiteral(" = ") + quoted(name));
            else
                data_->findFirst(p_.idColumn + QStringLiteral(" = ") + (*key)->toString());
            if (data_->noMatch())
                Glob_Handle_Error(Err_Runtime, p_.savedNotFound, 64, p_.moduleTag,
                                  QStringLiteral("cmd_Update"));
            data_->updateControls();
        });
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Update"));
    }
}

// Ends an edit or addition without storing it and returns the text for the status line. The
// controls are not refilled here; callers do that with updateControls. An unknown mode gives a
// null string, so cmd_Cancel_Click leaves the status as it is.
QString RecordScreen::Drop_Changes() {
    switch (data_->editMode()) {
    case data::dbEditNone:
        return QStringLiteral("Nothing to cancel");
    case data::dbEditAdd:
        data_->cancelUpdate();
        return QStringLiteral("Addition cancelled");
    case data::dbEditInProgress:
        data_->cancelUpdate();
        // The row is shown as it is stored now: after a save that another
        // user's change stopped, the row as first read would stop every
        // later save too.
        if (data_->hasCurrentRow())
            data_->recordset()->refreshRow();
        return QStringLiteral("Change cancelled");
    default:
        reportEditMode(QStringLiteral("cmd_Cancel_Click"));
        return QString();
    }
}

bool RecordScreen::Changes_Pending() {
    return data_->editMode() != data::dbEditNone;
}

// The source goes into the addition first. Emptying the controls then concerns the new row and not
// the one shown before, and if addNew fails the old content stays on the screen.
void RecordScreen::Begin_Add() {
    data_->addNew();
    Clear_screen();
}

// Unlike currentName, this does not check for a row; data_Reposition does so before calling it.
QString RecordScreen::Row_Name() const {
    return data_->field(p_.nameColumn).toString();
}

// After the changes are dropped, the colours are reset and the fields filled again from the
// source. Reposition_Extra is called as well, because cancelling need not move the source and yet
// the shown data has changed.
void RecordScreen::cmd_Cancel_Click() {
    try {
        const QString note = Drop_Changes();
        if (!note.isNull())
            setStatus(note);
        Clear_highlights();
        data_->updateControls();
        Reposition_Extra();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Cancel_Click"));
    }
}

void RecordScreen::cmd_Delete_Click() {
    try {
        setStatus(QString());
        if (refusedWhileEditing(QStringLiteral("There are changes in progress - cannot delete")))
            return;
        if (data_->isEmpty() || !data_->hasCurrentRow()) {
            ui::messageBox(p_.noRowToDelete, 0);
            return;
        }
        // Name and id are read while the row still exists: after the deletion the name is needed
        // for the message and for finding the next row.
        const QString name = Deletion_Name();
        const std::int32_t id = data_->field(p_.idColumn).toLong();
        // The second button, No, is the default, so pressing Enter without reading does not
        // delete. Any answer but Yes counts as cancelled.
        if (ui::messageBox(QStringLiteral("Do you really want to delete ") + name,
                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                           ui::AnswerNo) != ui::AnswerYes) {
            setStatus(QStringLiteral("Deletion cancelled"));
            return;
        }
        Delete_Row(id, name);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Delete"));
    }
}

// Deletes the row, then shows the one whose name comes next. With Adams, Baker and Clark, deleting
// Baker shows Clark; deleting Clark finds no later name and goes back to Adams.
void RecordScreen::Delete_Row(std::int32_t id, const QString& name) {
    try {
        // A long list in the order of its names (one read from a typed key)
        // keeps the rows it has read through the deletion (they follow this
        // program's writes): the row to show next is looked for from where
        // the deleted one stood, rather than in every row read again from
        // the first.
        const QByteArray deletedRow =
            namesOnDemand_ && !p_.listFromKey.isEmpty() ? data_->bookmark() : QByteArray();
        // The rule's own work (a family's pupils) and the deletion of the row
        // are one transaction, so a row that cannot be deleted takes nothing
        // with it.
        bool changedElsewhere = false;
        const bool deleted = DB_Delete_With_Check([this, id] { return Deletion_Rule(id); },
                                                  [this, &changedElsewhere] {
                                                      Before_Row_Delete();
                                                      try {
                                                          data_->deleteRecord();
                                                      } catch (const db::EngineError& e) {
                                                          // Only the kind of failure is noted here. The
                                                          // exception is thrown on, so that
                                                          // DB_Delete_With_Check learns that the deletion did
                                                          // not succeed.
                                                          changedElsewhere =
                                                              e.number() == db::err::WriteConflict;
                                                          throw;
                                                      }
                                                  },
                                                  p_.deletionError);
        if (!deleted) {
            // Another user changed the row since it was shown: it shows what
            // they stored, so that the user decides again on what is there.
            if (changedElsewhere && data_->hasCurrentRow()) {
                data_->recordset()->refreshRow();
                data_->updateControls();
            }
            setStatus(p_.deletionRefused);
            return;
        }
        setStatus(name + QStringLiteral(" deleted"));
        // With the last row gone there is nowhere to move to.
        if (!data_->isEmpty())
            data_->moveNext();
        // Asked again after the move. The list is emptied in the way its mode needs: one read on
        // demand is marked stale and loses its text, a filled one is cleared.
        if (data_->isEmpty()) {
            ui::messageBox(QStringLiteral("There are no more records"), 0);
            if (namesOnDemand_) {
                namesOnDemand_->markStale();
                cmb_Names->clearEditText();
            } else {
                cmb_Names->clear();
            }
            return;
        }
        // A bookmark belongs to the rows as they were read, and a requery would make it useless.
        // The rows are therefore read again only where no bookmark was taken.
        if (deletedRow.isEmpty())
            data_->requery();
        Setup_List();
        const bool found =
            deletedRow.isEmpty() ? Find_After_Delete(name) : findNameAfter(deletedRow, name);
        // No name sorts after the deleted one, so the screen goes round to the first row instead
        // of standing on none.
        if (!found)
            data_->moveFirst();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Delete"));
    }
}

// Reads the id of the row last stored through a clone placed on its bookmark, so the source keeps
// its own position. If there is no such bookmark the result is null, and the save falls back on
// the name.
db::Value RecordScreen::storedKey() const {
    const QByteArray row = data_->lastModified();
    if (row.isEmpty())
        return db::Value();
    std::unique_ptr<db::Recordset> copy = data_->clone();
    copy->setBookmark(row);
    const db::Value key = copy->field(p_.idColumn);
    copy->close();
    return key;
}

// Gives a criterion such as Name > "Baker". A row with the same name as the deleted one does not
// match it and is passed over.
QString RecordScreen::namedAfter(const QString& Name) const {
    return p_.nameColumn + QStringLiteral(" > ") + quoted(Name);
}

// Takes the first row, in the source's order, whose name is greater. This is the nearest following
// name only if the source is sorted by name.
bool RecordScreen::Find_After_Delete(const QString& Name) {
    return data_->findFirst(namedAfter(Name));
}

bool RecordScreen::findNameAfter(const QByteArray& deletedRow, const QString& Name) {
    // The rows kept stand in the list's order, so none before the deleted
    // one sorts after its name: the first after it is the first of all.
    std::unique_ptr<db::Recordset> copy = data_->clone();
    copy->setBookmark(deletedRow);
    // findNext starts behind the deleted row's place, so the rows before it are not looked at
    // again.
    const bool found = copy->findNext(namedAfter(Name));
    // The bookmark is fetched before the clone is closed and then used on the source, which works
    // because a recordset and its clone share bookmarks. If nothing is found the source is not
    // moved, and Delete_Row chooses the first row.
    const QByteArray row = found ? copy->bookmark() : QByteArray();
    copy->close();
    if (found)
        data_->setBookmark(row);
    return found;
}

// --- Leaving, help, record source events ----------------------------------------

void RecordScreen::mnu_Exit_Click() {
    try {
        // The last field reports its change on losing the focus. Moving the focus and letting
        // events run gives Check_LostFocus its turn, so the questions about pending changes below
        // also count what was typed last.
        cmd_Update->setFocus(Qt::OtherFocusReason);
        ui::doEvents();
        if (untouchedAddition()) {
            // Nothing was typed: there is nothing to ask about.
            data_->cancelUpdate();
            Glob_Change_Form(this, nullptr, false);
            return;
        }
        if (!Changes_Pending()) {
            Glob_Change_Form(this, nullptr, false);
            return;
        }
        const int answer =
            ui::messageBox(QStringLiteral("You have made changes that") +
                               QStringLiteral(" have not been stored in the database.") + CrLf +
                               QStringLiteral("Do you wish to save the changes?"),
                           36, ui::AnswerNo);
        // After Yes the screen stays open, since the save can be refused by a rule or a duplicate.
        // The user sees the outcome and leaves with another Exit.
        if (answer == ui::AnswerYes) {
            cmd_Update_Click();
            return;
        }
        // Leaving without saving ends the edit first, so the screen is not left with a row still
        // being edited or added.
        Drop_Changes();
        Clear_highlights();
        data_->updateControls();
        Glob_Change_Form(this, nullptr, false);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("mnu_Exit"));
        // Some screens are left even after an error. If the error came while the screen was
        // already going, it must not be changed a second time.
        if (!p_.exitLeavesAfterError || ui::isScreenGoing(this))
            return;
        try {
            Glob_Change_Form(this, nullptr, false);
        } catch (const std::exception& again) {
            reportUnexpected(again, QStringLiteral("mnu_Exit"));
        }
    }
}

void RecordScreen::mnu_Help_Click() {
    Glob_Help(this, Help_Context, p_.helpContext);
}

// Setting Save to false keeps the source from writing the bound fields by itself, for example on a
// move. Changes are stored by cmd_Update_Click, after Validate_Data has agreed.
void RecordScreen::data_Validate(int* Action, bool* Save) {
    Q_UNUSED(Action);
    *Save = false;
}

// The error is reported here, and the response tells the source to carry on without a message of
// its own.
void RecordScreen::data_Error(int DataErr, int* Response) {
    Glob_Handle_Error(Err_Runtime,
                      p_.recordSourceError + QStringLiteral("Number = ") + QString::number(DataErr),
                      0, p_.moduleTag);
    *Response = data::vbDataErrContinue;
}

} // namespace screenkit
