/*
 * Lets the user replace eight default files and folders, shown beside the values in use, and
 * choose whether four of the file names are kept in the settings or in the open database. A table
 * of row descriptions drives the layout, the checks and the reading of values, so one loop serves
 * all eight rows. The first activation fills the boxes from Glob_Settings; leaving a box checks
 * it, and accepting stores the trimmed texts. Storing joins a database transaction to the settings
 * store and changes Glob_Settings last. The snapshot of the system row taken when the values are
 * shown is what a later store is compared with.
 */
#include "frame/frm_Change_Defaults.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "frame/frm_Select_File.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/colours.h"
#include "platform/ui/files.h"
#include "platform/ui/messagebox.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals_Main.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

BREVALTO_REGISTER_SCREEN(frm_Change_Defaults);

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString StoreTag = QStringLiteral("frmChangeDefaults");
const QString Tag = QStringLiteral("fchdflt");

// The rows from top to bottom.
struct RowSpec {
    const char* caption;
    const char* current;
    const char* box;
    // A pointer to member, so the same loop can read this row's value out of Current_Values or
    // Default_Values.
    QString Startup_Settings::*field;
    int kind; // 0 new log file, 1 folder, 2 existing file
    // The number of the row's select button, which is not the row's position: the report listing
    // file is row 3 but has button 7. cmd_Select_Click switches on this number.
    int selectIndex;
    const char* selectCaption;
    // Put before the error text when Glob_File_Exists answers something other than 0 or 1; used by
    // the rows of kind 2 and empty for the others.
    const char* fileError;
};

// The order must match the Row constants below, which index the rows built from this table. The
// select numbers must cover 0 to 7 once each, because the constructor connects a button at every
// one of those places.
const RowSpec Rows[8] = {
    {"Log File Name :", "lbl_old_logfile", "txt_logfile", &Startup_Settings::Log_File, 0, 0,
     "&Display Files", ""},
    {"Directory Name for Report Output :", "lbl_old_report_dir", "txt_Report_dir",
     &Startup_Settings::Report_Dir, 1, 2, "Di&splay Files", ""},
    {"Directory Name for Report Format Files :", "lbl_old_Repfmt_dir", "txt_Repfmt_dir",
     &Startup_Settings::Repfmt_Dir, 1, 3, "Dis&play Files", ""},
    {"Report Listing File :", "lbl_old_RepLst_File", "txt_RepLst_File",
     &Startup_Settings::RepLst_File, 2, 7, "Disp&lay Files", "Unexpected error on replst file:"},
    {"Directory Name for Script files :", "lbl_old_user_dir", "txt_user_dir",
     &Startup_Settings::User_Dir, 1, 4, "Disp&lay Files", ""},
    {"File to Create Invoices for Terms:", "lbl_old_CrTermInv_File", "txt_CrTermInv_File",
     &Startup_Settings::CrTermInv_File, 2, 1, "D&isplay Files", "Unexpected error on term file:"},
    {"File to Create Invoices for Activities :", "lbl_old_CrActInv_File", "txt_CrActInv_File",
     &Startup_Settings::CrActInv_File, 2, 6, "D&isplay Files",
     "Unexpected error on activity file:"},
    {"File to Calculate the Course Costs :", "lbl_Old_CrCosts_File", "txt_CrCosts_File",
     &Startup_Settings::CrCosts_File, 2, 5, "D&isplay Files",
     "Unexpected error on course cost file:"},
};

// Rows by meaning.
enum : int {
    // Positions in the table above; moving a table line without its constant would store one row's
    // text under another setting.
    RowLog = 0,
    RowReportDir = 1,
    RowRepfmtDir = 2,
    RowRepLst = 3,
    RowUserDir = 4,
    RowTerm = 5,
    RowAct = 6,
    RowCosts = 7,
};

// Text that is not a number gives 0, not an error.
int numericValue(const QString& text) {
    return text.trimmed().toInt();
}

// Writes the file-location style and the four names into the system row of
// the open database, over the row as the screen showed it only, and keeps the
// copy in memory in step.
void updateSysLocations(const datastore::ShownRow& shown, quint8 style, const QString& replst,
                        const QString& term, const QString& act, const QString& costs) {
    // Without an open database there is no row to write; the throw reaches the handler in
    // cmd_Accept_Click, which reports it.
    if (DB_Database == nullptr)
        throw db::EngineError(91, QStringLiteral("Object variable or With block variable not set"));
    datastore::writeSysLocations(shown, style, replst, term, act, costs);
}

// Brings DB_Sys into line with the stored row. It is kept apart from updateSysLocations so that
// the caller can wait for the commit: a write that is given up then leaves DB_Sys untouched.
void keepSysLocations(quint8 style, const QString& replst, const QString& term, const QString& act,
                      const QString& costs) {
    DB_Sys.s_Style_Type = style;
    DB_Sys.s_Filename_zrepfmt = replst;
    DB_Sys.s_Filename_InvTerm = term;
    DB_Sys.s_Filename_InvAct = act;
    DB_Sys.s_Filename_CrsCost = costs;
}

} // namespace

frm_Change_Defaults::frm_Change_Defaults() : ui::Screen(QStringLiteral("frm_Change_Defaults")) {
    setWindowTitle(QStringLiteral("Change Default Filenames"));
    ui::place(this, 0, 0, 9600, 7200);

    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    auto* currentHeader = new QLabel(QStringLiteral("Current Values"), this);
    currentHeader->setObjectName(QStringLiteral("lbl_Current_Values"));
    ui::place(currentHeader, 240, 60, 4200, 255);
    auto* newHeader = new QLabel(QStringLiteral("New Values"), this);
    newHeader->setObjectName(QStringLiteral("lbl_New_Values"));
    ui::place(newHeader, 4560, 60, 3600, 255);

    // Each row takes 660 units: the caption on top, the label and box under it. The last row
    // starts at 330 + 7 * 660 = 4950 and its box ends at 5550, just above the storage choice at
    // 5700. A ninth row would run into it.
    int top = 330;
    for (int i = 0; i < 8; ++i) {
        const RowSpec& def = Rows[i];
        auto* caption = new QLabel(QString::fromLatin1(def.caption), this);
        caption->setObjectName(QStringLiteral("lbl_Caption_%1").arg(i + 1));
        ui::place(caption, 240, top, 7920, 255);

        auto* current = new QLabel(this);
        current->setObjectName(QString::fromLatin1(def.current));
        current->setFrameShape(QFrame::Box);
        ui::place(current, 240, top + 270, 4200, 330);

        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(def.box));
        ui::place(box, 4560, top + 255, 3600, 345);

        auto* select = new QPushButton(QString::fromLatin1(def.selectCaption), this);
        select->setObjectName(QStringLiteral("cmd_Select_%1").arg(def.selectIndex));
        // Out of the Tab order (Enter walks from box to box), but a click
        // still moves the focus and so runs the check of the field left.
        select->setFocusPolicy(Qt::ClickFocus);
        ui::place(select, 8280, top + 240, 1200, 375);
        // Filed under the button number, not the row, so that the index passed to cmd_Select_Click
        // is the one its switch expects.
        cmd_Select[std::size_t(def.selectIndex)] = select;

        Row& row = rows_[std::size_t(i)];
        row.current = current;
        row.box = box;
        row.field = def.field;
        // Turns the table's 0, 1 and 2 into the check that validateRow runs for the row.
        row.kind =
            def.kind == 0 ? Check::LogFile : (def.kind == 1 ? Check::Folder : Check::ExistingFile);
        row.selectIndex = def.selectIndex;
        row.fileError = QString::fromLatin1(def.fileError);
        top += 660;
    }
    // The named pointers are second names for the widgets held in rows_, not further widgets; a
    // text set through one is seen through the other.
    lbl_old_logfile = rows_[RowLog].current;
    lbl_old_report_dir = rows_[RowReportDir].current;
    lbl_old_Repfmt_dir = rows_[RowRepfmtDir].current;
    lbl_old_RepLst_File = rows_[RowRepLst].current;
    lbl_old_user_dir = rows_[RowUserDir].current;
    lbl_old_CrTermInv_File = rows_[RowTerm].current;
    lbl_old_CrActInv_File = rows_[RowAct].current;
    lbl_Old_CrCosts_File = rows_[RowCosts].current;
    txt_logfile = rows_[RowLog].box;
    txt_Report_dir = rows_[RowReportDir].box;
    txt_Repfmt_dir = rows_[RowRepfmtDir].box;
    txt_RepLst_File = rows_[RowRepLst].box;
    txt_user_dir = rows_[RowUserDir].box;
    txt_CrTermInv_File = rows_[RowTerm].box;
    txt_CrActInv_File = rows_[RowAct].box;
    txt_CrCosts_File = rows_[RowCosts].box;

    Opt_Store_Registry = new QRadioButton(QStringLiteral("Same values for all schools"), this);
    Opt_Store_Registry->setObjectName(QStringLiteral("Opt_Store_Registry"));
    ui::place(Opt_Store_Registry, 5520, 5700, 3840, 285);
    Opt_Store_DB = new QRadioButton(QStringLiteral("Different values for each school"), this);
    Opt_Store_DB->setObjectName(QStringLiteral("Opt_Store_DB"));
    ui::place(Opt_Store_DB, 5520, 6000, 3840, 285);
    // Checked before the toggled signals are connected and before txt_Store is created, so no
    // handler runs against a missing box.
    Opt_Store_Registry->setChecked(true);

    // Hidden, it carries the storage choice as text: 1 for the database, 2 for the settings. The
    // option buttons write it, and cmd_Accept_Click compares it with lbl_Old_Store to find a
    // changed choice.
    txt_Store = new QLineEdit(this);
    txt_Store->setObjectName(QStringLiteral("txt_Store"));
    ui::place(txt_Store, 240, 5700, 600, 285);
    txt_Store->hide();
    lbl_Old_Store = new QLabel(this);
    lbl_Old_Store->setObjectName(QStringLiteral("lbl_Old_Store"));
    ui::place(lbl_Old_Store, 960, 5700, 600, 285);
    lbl_Old_Store->hide();

    auto button = [this](const char* name, const QString& caption, int left) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        ui::place(b, left, 6360, 1800, 420);
        return b;
    };
    cmd_Reset = button("cmd_Reset", QStringLiteral("&Reset Defaults"), 240);
    cmd_Reject = button("cmd_Reject", QStringLiteral("Use Current &Values"), 2280);
    cmd_Accept = button("cmd_Accept", QStringLiteral("Use &New Values"), 4320);
    // Never shown to the user: the Exit entry and the close box press it from code, so both take
    // the path with the question about unsaved changes.
    cmd_exit = button("cmd_exit", QStringLiteral("exit"), 6360);
    cmd_exit->hide();
    // These two work whatever state the field being left is in.
    ui::setCausesValidation(cmd_Reset, false);
    ui::setCausesValidation(cmd_Reject, false);

    // Each call places the second widget after the first, so the chain must be built from front to
    // back. Seven pairs link the eight boxes, and the calls below carry the chain on to the
    // buttons and options.
    for (int i = 0; i < 7; ++i)
        setTabOrder(rows_[std::size_t(i)].box, rows_[std::size_t(i + 1)].box);
    setTabOrder(rows_[7].box, cmd_Accept);
    setTabOrder(cmd_Accept, cmd_Reject);
    setTabOrder(cmd_Reject, cmd_Reset);
    setTabOrder(cmd_Reset, Opt_Store_Registry);
    setTabOrder(Opt_Store_Registry, Opt_Store_DB);

    for (int i = 0; i < 8; ++i) {
        QLineEdit* box = rows_[std::size_t(i)].box;
        ui::onKeyPress(box, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
        // The row number is captured by value, because the loop variable is gone by the time the
        // check runs.
        ui::onValidate(box, [this, i](bool& Cancel) { validateRow(i, Cancel); });
    }

    connect(cmd_Accept, &QPushButton::clicked, this, [this] { cmd_Accept_Click(); });
    connect(cmd_Reject, &QPushButton::clicked, this, [this] { cmd_Reject_Click(); });
    connect(cmd_Reset, &QPushButton::clicked, this, [this] { cmd_Reset_Click(); });
    connect(cmd_exit, &QPushButton::clicked, this, [this] { cmd_exit_Click(); });
    for (int index = 0; index < 8; ++index)
        connect(cmd_Select[std::size_t(index)], &QPushButton::clicked, this,
                [this, index] { cmd_Select_Click(index); });
    // A change of choice toggles both buttons, one off and one on, so both handlers run and each
    // acts only when its own button is now checked.
    connect(Opt_Store_DB, &QRadioButton::toggled, this, [this] { Opt_Store_DB_Click(); });
    connect(Opt_Store_Registry, &QRadioButton::toggled, this,
            [this] { Opt_Store_Registry_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { ui::pressButton(cmd_exit); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

// --- Events ------------------------------------------------------------------

void frm_Change_Defaults::Form_Load() {
    // Makes the next activation fill the boxes; without it a screen loaded again could show
    // nothing.
    First_Activate = true;
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(Opt_Store_DB, Glob_Form_BackColour);
    ui::setBackColour(Opt_Store_Registry, Glob_Form_BackColour);
    // Fetched once on loading, as cmd_Reset_Click copies from this set and does not ask for the
    // defaults again.
    Glob_Default_Settings(Default_Values);
}

void frm_Change_Defaults::Form_Activate() {
    // Later activations come after the file chooser: the edits stay.
    if (!First_Activate)
        return;
    // Cleared before the values are shown, so an activation arising during that work does not
    // start it a second time.
    First_Activate = false;
    Show_Values();
}

void frm_Change_Defaults::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box leaves as "E&xit" does, asking first about changes.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { ui::pressButton(cmd_exit); });
}

// --- Values ------------------------------------------------------------------

void frm_Change_Defaults::Show_Values() {
    // Taken again each time the values are shown, so that the snapshot belongs to what the user
    // sees. An older one would make the next store look like a conflict with another user.
    rememberShownLocations();
    Current_Values = Glob_Settings;
    for (const Row& row : rows_) {
        // Label and box get the same text, so directly after this changedAfterTrim finds no
        // difference.
        row.current->setText(Current_Values.*row.field);
        row.box->setText(Current_Values.*row.field);
    }
    const QString style = QString::number(Current_Values.File_Locations);
    lbl_Old_Store->setText(style);
    txt_Store->setText(style);
    // If this changes the choice, the toggled handler writes 1 into txt_Store, the value it
    // already has, so the stored style is not disturbed.
    if (Current_Values.File_Locations == 1)
        Opt_Store_DB->setChecked(true);
    else
        Opt_Store_Registry->setChecked(true);
}

void frm_Change_Defaults::rememberShownLocations() {
    // Emptied first, so that neither a closed database nor a failed read leaves the snapshot of an
    // earlier showing in place.
    Shown_Locations.clear();
    if (DB_Database == nullptr)
        return;
    try {
        Shown_Locations = datastore::shownSysLocations();
    } catch (const std::exception& e) {
        // Storing then fails and says why; showing goes on.
        Glob_Handle_Error(Err_Log_Only,
                          QStringLiteral("Could not read the sys table: ") +
                              QString::fromUtf8(e.what()),
                          ui::MbInformation, Tag);
    }
}

// Called when the system row no longer matches the snapshot. The refill at the end replaces what
// the user typed and takes a new snapshot, so a second attempt is compared with the row as it now
// stands.
void frm_Change_Defaults::showChangedLocations(const db::EngineError& e) {
    ui::messageBox(e.description(), ui::MbOkOnly | ui::MbExclamation);
    // The settings in use follow the row as it now is, as they would on
    // opening the database again; the boxes show them.
    if (DB_Read_Sys(DB_Sys))
        datastore::reconcileFileLocations(false);
    Show_Values();
}

// Compares the texts untrimmed, unlike changedAfterTrim: a blank added at the end turns the box
// light blue although it does not count as a change to be stored.
void frm_Change_Defaults::colourByChange(const Row& row) {
    ui::setBackColour(row.box, row.box->text() != row.current->text() ? ui::ColourLightBlue
                                                                      : ColourUnchanged);
}

// Compares trimmed texts because trimmed texts are stored. It covers the eight boxes and not the
// storage choice, which cmd_Accept_Click tests separately.
bool frm_Change_Defaults::changedAfterTrim() const {
    for (const Row& row : rows_)
        if (row.box->text().trimmed() != row.current->text().trimmed())
            return true;
    return false;
}

// Leads from a button number back to its row, for example 7 to row 3 and 1 to row 5; -1 when no
// row has that button.
int frm_Change_Defaults::rowOfSelect(int index) const {
    for (int i = 0; i < 8; ++i)
        if (rows_[std::size_t(i)].selectIndex == index)
            return i;
    return -1;
}

void frm_Change_Defaults::leave() {
    Glob_Change_Form(this, nullptr, false);
}

// --- Checks ------------------------------------------------------------------

void frm_Change_Defaults::validateRow(int index, bool& Cancel) {
    // Runs when a box is about to be left; a failed check sets Cancel. Check_Dir sees texts and no
    // widget, so the folder case is coloured here, while the other two checks colour their own
    // box.
    const Row& row = rows_[std::size_t(index)];
    bool ok = true;
    switch (row.kind) {
    case Check::LogFile:
        ok = Check_Log_File();
        break;
    case Check::Folder:
        ok = Check_Dir(row.current->text(), row.box->text());
        if (ok)
            colourByChange(row);
        else
            ui::setBackColour(row.box, ui::ColourLightRed);
        break;
    case Check::ExistingFile:
        ok = checkExistingFile(row);
        break;
    }
    Cancel = !ok;
}

bool frm_Change_Defaults::Check_Dir(const QString& Current, const QString& New) {
    // An untouched value passes without a look at the disk, so a folder that has since vanished
    // does not hold the user in a box that was not edited.
    if (New == Current)
        return true;
    // What is stored is the trimmed text, so that is what must be a folder.
    const QString folder = New.trimmed();
    const QFileInfo info(folder);
    // The blank text is refused explicitly; it passes only through the test above, when the
    // current value is blank as well.
    if (!folder.isEmpty() && info.exists() && info.isDir())
        return true;
    ui::messageBox(QStringLiteral("This is not a valid directory."), ui::MbCritical);
    return false;
}

// There is no shortcut for an unchanged text as in Check_Dir: a listed file that has gone missing
// is refused even if the box was not edited. Answer 0 marks the box red without a message; an
// answer other than 0 or 1 shows the error text and leaves the colour alone.
bool frm_Change_Defaults::checkExistingFile(const Row& row) {
    QString errorText;
    switch (Glob_File_Exists(row.box->text().trimmed(), errorText)) {
    case 0:
        ui::setBackColour(row.box, ui::ColourLightRed);
        return false;
    case 1:
        colourByChange(row);
        return true;
    default:
        ui::messageBox(row.fileError + errorText, ui::MbCritical);
        return false;
    }
}

bool frm_Change_Defaults::Check_Log_File() {
    // What is stored is the trimmed text: the log in use with a blank after
    // it is still the log in use, not a new file that exists already.
    const QString text = txt_logfile->text().trimmed();
    if (text == lbl_old_logfile->text().trimmed()) {
        colourByChange(rows_[RowLog]);
        return true;
    }

    const QFileInfo info(text);
    // isFile follows a link to its target, so a link whose target is missing is not a file; the
    // second test refuses it too, before the trial below could create the target.
    if (!text.isEmpty() && (info.isFile() || info.isSymLink())) {
        ui::messageBox(QStringLiteral("This file already exists."), ui::MbCritical);
        ui::setBackColour(txt_logfile, ui::ColourLightRed);
        txt_logfile->setFocus();
        return false;
    }

    // Whether the file can be made is found by making it; what the trial
    // made is taken away again, so that checking the same name a second
    // time does not find "its own" file. The log file itself comes with the
    // first record written to it once the new values are stored.
    const bool existed = !text.isEmpty() && info.exists();
    QFile trial(text);
    // The blank test must come first, as there is no name to open. Append creates a missing file
    // but does not cut off the content of something already there.
    if (text.isEmpty() || !trial.open(QIODevice::Append | QIODevice::Text)) {
        ui::setBackColour(txt_logfile, ui::ColourLightRed);
        ui::messageBox(QStringLiteral("This file cannot be opened."), ui::MbCritical);
        return false;
    }
    trial.close();
    // Something that was there before the trial is left in place; just a file the trial itself
    // created is removed.
    if (!existed)
        trial.remove();
    colourByChange(rows_[RowLog]);
    return true;
}

// --- Commands ----------------------------------------------------------------

void frm_Change_Defaults::cmd_Accept_Click() {
    try {
        const bool styleChanged = txt_Store->text().trimmed() != lbl_Old_Store->text().trimmed();
        // With neither a text nor the storage choice changed, the screen closes without writing to
        // the database, the settings or the log.
        if (!changedAfterTrim() && !styleChanged) {
            leave();
            return;
        }
        auto value = [this](int row) { return rows_[std::size_t(row)].box->text().trimmed(); };
        // This screen has no box for the course order, yet Glob_Replace_Defaults takes it, so the
        // value in use is handed through unchanged.
        const QString courseOrder = Glob_Settings.Course_Order_Qry;

        // The system row is written first, in a transaction that the
        // settings store then completes: a row changed by another user since
        // it was shown stops the store before anything is written.
        const bool toDatabase = numericValue(txt_Store->text()) != 2;
        // The row is also written when the choice moves away from the database. From 1 to 2 it
        // gets style 2 and four empty names; from 2 to 2 it is left alone, and no open database is
        // needed.
        const bool rowWritten = toDatabase || numericValue(lbl_Old_Store->text()) == 1;
        const quint8 style = toDatabase ? 1 : 2;
        const QString replst = toDatabase ? value(RowRepLst) : QString();
        const QString term = toDatabase ? value(RowTerm) : QString();
        const QString act = toDatabase ? value(RowAct) : QString();
        const QString costs = toDatabase ? value(RowCosts) : QString();
        // Declared outside the block so that it lives until after the settings store. It stays
        // empty when no row is written, which is what the later test of trans asks.
        std::optional<db::Transaction> trans;
        if (rowWritten) {
            if (DB_Database == nullptr || DB_Workspace == nullptr)
                throw db::EngineError(
                    91, QStringLiteral("Object variable or With block variable not set"));
            trans.emplace(*DB_Workspace);
            try {
                updateSysLocations(Shown_Locations, style, replst, term, act, costs);
            } catch (const db::EngineError& e) {
                // A conflict is the one database error handled here; others go on to the handler
                // at the end, and the transaction object is destroyed on the way.
                if (e.number() != db::err::WriteConflict)
                    throw;
                // Let go before the message box opens, so the transaction is not held while the
                // user reads it.
                trans.reset();
                showChangedLocations(e);
                return;
            }
        }

        // Both forms pass the two report folders, the user folder and the log file. The four file
        // names go along only with style 2; with style 1 they are passed empty, because the system
        // row holds them. The arguments are mostly strings, so a swapped pair would compile
        // without complaint.
        const bool replaced =
            toDatabase
                ? Glob_Replace_Defaults(false, value(RowReportDir), value(RowRepfmtDir), QString(),
                                        value(RowUserDir), value(RowLog), QString(), QString(),
                                        QString(), courseOrder, 1, Current_Values)
                : Glob_Replace_Defaults(true, value(RowReportDir), value(RowRepfmtDir),
                                        value(RowRepLst), value(RowUserDir), value(RowLog),
                                        value(RowTerm), value(RowAct), value(RowCosts), courseOrder,
                                        2, Current_Values);
        // The uncommitted row change is dropped along with the failed settings store, so the two
        // do not disagree. The boxes then go back to the values of Glob_Settings.
        if (!replaced) {
            trans.reset();
            Show_Values();
            return;
        }
        if (trans) {
            // DB_Sys follows after the commit: if the commit throws, the copy in memory still
            // holds the old names.
            trans->commit();
            keepSysLocations(style, replst, term, act, costs);
        }

        if (value(RowLog) != lbl_old_logfile->text().trimmed()) {
            // Said in the old log; later records go to the new one.
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Logfile changed to ") + value(RowLog),
                              ui::MbInformation, Tag);
            Glob_Log_File = Current_Values.Log_File.trimmed();
        }
        Glob_Handle_Error(Err_Program_Detected, QStringLiteral("Default values replaced"),
                          ui::MbInformation, Tag);

        // Changed last, so that a throw from the stores above leaves these fields as they were.
        // All four file names are set here under either style, since the running program reads
        // them from Glob_Settings wherever they are kept.
        Glob_Settings.CrTermInv_File = value(RowTerm);
        Glob_Settings.CrActInv_File = value(RowAct);
        Glob_Settings.CrCosts_File = value(RowCosts);
        Glob_Settings.RepLst_File = value(RowRepLst);
        Glob_Settings.Report_Dir = value(RowReportDir);
        Glob_Settings.Repfmt_Dir = value(RowRepfmtDir);
        Glob_Settings.User_Dir = value(RowUserDir);
        Glob_Settings.Log_File = value(RowLog);
        Glob_Settings.File_Locations = quint8(numericValue(txt_Store->text()));
        leave();
    } catch (const std::exception& e) {
        // The screen stays open after a failure, as leave is not reached, and the typed texts
        // remain in the boxes.
        reportException(e, Err_Runtime, QStringLiteral("Could not set up sys table"),
                        ui::MbCritical, StoreTag);
    }
}

// Leaves without asking about edits, unlike cmd_exit_Click; nothing typed has been stored by then.
void frm_Change_Defaults::cmd_Reject_Click() {
    leave();
}

// Fills the boxes and no more: nothing is stored until the new values are accepted, and the
// storage choice stays as it is. Each box is coloured afresh against the current value, which also
// clears a red mark from an earlier check.
void frm_Change_Defaults::cmd_Reset_Click() {
    for (const Row& row : rows_) {
        row.box->setText(Default_Values.*row.field);
        colourByChange(row);
    }
}

void frm_Change_Defaults::cmd_exit_Click() {
    if (changedAfterTrim()) {
        const int answer = ui::messageBox(QStringLiteral("There are unsaved changes.") + CrLf +
                                              QStringLiteral("Do you still wish to Exit?"),
                                          ui::MbYesNo | ui::MbInformation, ui::AnswerNo);
        // Anything but Yes keeps the screen open with the edits in place.
        if (answer != ui::AnswerYes)
            return;
    }
    leave();
}

void frm_Change_Defaults::cmd_Select_Click(int Index) {
    const int rowIndex = rowOfSelect(Index);
    if (rowIndex < 0)
        return;
    const Row& row = rows_[std::size_t(rowIndex)];

    // One shared structure carries the request to the chooser and the result back, so the request
    // must be complete before Show_Modal and the result read after it.
    File_Select& request = Glob_File_Select;
    request.Existing_File = false;
    request.Removable_On_Drive = false;
    request.Removable_On_Dir = false;
    // The structure outlives this call, so filters of an earlier request must be cleared: a
    // request that sets just the first entry would otherwise offer an old second one.
    request.Filters = {};
    const File_Filter all{QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
    auto fileRequest = [&](const QString& start, bool existing, const QString& prefix,
                           const QString& ext) {
        request.Start_Dir = start;
        request.Want_File = true;
        request.Existing_File = existing;
        // The two demands exclude each other: the script and list files must exist, while the log
        // file must be a new name, as Check_Log_File also requires.
        request.New_Name_Required = !existing;
        // The prefix ends inside the bracket: "Log Files (*." with "log" gives the label "Log
        // Files (*.log)" and the pattern "*.log".
        request.Filters[0] = {prefix + ext + QStringLiteral(")"), QStringLiteral("*.") + ext};
        request.Filters[1] = all;
        request.Default_Ext = ext;
    };
    auto folderRequest = [&](const QString& start, const QString& prefix, const QString& ext) {
        request.Start_Dir = start;
        request.Want_File = false;
        request.Existing_File = false;
        // An empty prefix means there is no file type to prefer, so the list shows all files as
        // its first and sole filter.
        if (prefix.isEmpty()) {
            request.Filters[0] = all;
        } else {
            request.Filters[0] = {prefix + ext + QStringLiteral(")"), QStringLiteral("*.") + ext};
            request.Filters[1] = all;
        }
    };
    const QString script = QStringLiteral("Script Files (*.");
    // These are button numbers, not rows. The starting places come from Glob_Settings, so a path
    // typed but not yet accepted does not move where the chooser opens.
    switch (Index) {
    case 0: {
        // The log file must be new, so the chooser starts from the folder of the present log and
        // not from its full name.
        Path_Parts parts;
        Glob_Split_Path(Glob_Settings.Log_File, parts);
        fileRequest(parts.Folder, false, QStringLiteral("Log Files (*."), QStringLiteral("log"));
        break;
    }
    case 1:
        fileRequest(Glob_Settings.CrTermInv_File, true, script, QStringLiteral("sql"));
        break;
    case 5:
        fileRequest(Glob_Settings.CrCosts_File, true, script, QStringLiteral("sql"));
        break;
    case 6:
        fileRequest(Glob_Settings.CrActInv_File, true, script, QStringLiteral("sql"));
        break;
    case 7:
        fileRequest(Glob_Settings.RepLst_File, true, QStringLiteral("list Files (*."),
                    QStringLiteral("lst"));
        break;
    case 2:
        folderRequest(Glob_Settings.Report_Dir, QString(), QString());
        break;
    case 3:
        folderRequest(Glob_Settings.Repfmt_Dir, QStringLiteral("Report Files (*."),
                      QStringLiteral("rpt"));
        break;
    case 4:
        folderRequest(Glob_Settings.User_Dir, script, QStringLiteral("sql"));
        break;
    default:
        return;
    }
    // A setting that is still blank gives no starting place; the program folder stands in for it.
    if (request.Start_Dir.trimmed().isEmpty())
        request.Start_Dir = ui::programFolder();

    ui::setMousePointer(ui::MousePointer::Hourglass);
    frm_Select_File::Show_Modal(this);
    ui::setMousePointer(ui::MousePointer::Default);
    // After a cancel the box keeps its text and colour, and the result fields are not read.
    if (Glob_File_Select.Cancelled)
        return;
    // A file request takes the full path, a folder request the folder alone.
    row.box->setText(request.Want_File ? Glob_File_Select.Result_Path
                                       : Glob_File_Select.Result_Dir);
    // Setting the text from code brings no colour with it, so it is done here; the full check
    // waits until the box is left.
    colourByChange(row);
}

void frm_Change_Defaults::Opt_Store_DB_Click() {
    // Runs on switching off as well; without this test the button being turned off could overwrite
    // the choice just made with the other.
    if (Opt_Store_DB->isChecked())
        txt_Store->setText(QStringLiteral("1"));
}

void frm_Change_Defaults::Opt_Store_Registry_Click() {
    // Writes the 2 that cmd_Accept_Click reads as keeping the names in the settings.
    if (Opt_Store_Registry->isChecked())
        txt_Store->setText(QStringLiteral("2"));
}

void frm_Change_Defaults::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}
