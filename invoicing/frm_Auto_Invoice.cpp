/*
 * Runs the screen that creates and deletes invoices in bulk for the criteria chosen elsewhere, and
 * that can also run an SQL script file. Each activation settles which pupil option is in force,
 * refills the work tables from it, shows an amount for each criterion and then lists the pupils,
 * in that order, because the list is read from what the fill left behind. The insert buttons hand
 * over to the autoinvoicing functions and turn the result that comes back into a status line. The
 * deletions ask first, then report a count, an error or that nothing was deleted. Unloading clears
 * the temporary tables again.
 */
#include "invoicing/frm_Auto_Invoice.h"

#include "invoicing/autoinvoicing.h"
#include "reports/reportcriteria.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/Global_Run_SQL.h"
#include "frame/frm_Select_File.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/db/engine.h"
#include "platform/ui/colours.h"
#include "platform/ui/ending.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runbuttons.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

using reportcriteria::List;

namespace {

const QString Tag = QStringLiteral("fInvAuto");

// Form_Load gives these to the group boxes: green for inserting, pink for both deletion boxes,
// light yellow for scripts. The last two have the same values as OwedColour and SettledColour of
// the account panel.
constexpr qint32 Green = 0x02008000;
constexpr qint32 Pink = 0x02FFC0FF;
constexpr qint32 LightYellow = 0x02C0FFFF;

const QString Abandoned = QStringLiteral("Insert Invoices abandoned");
const QString Cancelled = QStringLiteral("Deletion Cancelled");
const QString NothingDeleted = QStringLiteral("Nothing Deleted");

// Parses the held list afresh at each call, so the answer follows changes made to it while this
// screen is open. A list without a single id counts as not held.
bool changedPupilsHeld() {
    return !reportcriteria::chosenIds(Glob_Changed_Pupils).isEmpty();
}

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Auto_Invoice);

// Only builds the controls and connects them. Colours wait for Form_Load and data for
// Form_Activate, so nothing here touches the database.
frm_Auto_Invoice::frm_Auto_Invoice() : ui::Screen(QStringLiteral("frm_Auto_Invoice")) {
    setWindowTitle(QStringLiteral("Automated Invoicing"));
    ui::place(this, 0, 0, 9600, 7200);
    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Criteria =
        ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Criteria"), QStringLiteral("&Criteria"));
    mnu_Script =
        ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Script"), QStringLiteral("&Script"));
    mnu_View_Errors =
        ui::addMenuEntry(menuBar(), QStringLiteral("mnu_View_Errors"), QStringLiteral("&Errors"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    // The summary of the chosen criteria.
    frame_Params = ui::addControl<QGroupBox>(this, QStringLiteral("frame_Params"), 120, 60, 4560,
                                             2160, QStringLiteral("Selected Criteria"));
    // The row number ties three things together: these captions, the lists array in showAmount and
    // the status array that Show_Criteria walks. Row 3 is also used by number in the two option
    // handlers, so a new or moved row must be changed in all of them.
    const char* rows[5] = {"Term Dates", "Courses", "Activities", "Pupils", "Activity Dates"};
    for (int i = 0; i < 5; ++i) {
        // Rows are 360 apart, starting at 300: row 4 lies at 300 + 4 * 360 = 1740 and ends at
        // 2025, inside the frame's height of 2160.
        const int top = 300 + i * 360;
        lbl_Reqmnt[i] = ui::addControl<QLabel>(frame_Params, QStringLiteral("lbl_Reqmnt_%1").arg(i),
                                               120, top, 1440, 285, QString::fromLatin1(rows[i]));
        lbl_All[i] = ui::addControl<QLabel>(frame_Params, QStringLiteral("lbl_All_%1").arg(i), 1620,
                                            top, 720, 285);
    }
    // A term's name and an activity's title are the school's own, of any
    // length: what the label cannot hold is elided, the whole its tip.
    lbl_Term_Name =
        frame::addElidedLabel(frame_Params, QStringLiteral("lbl_Term_Name"), 2400, 300, 2040, 285);
    // Shares row 4 with the "Activity Dates" caption, hence the same 4 * 360 offset; the term's
    // name above sits on row 0.
    lbl_Activity_Date = frame::addElidedLabel(frame_Params, QStringLiteral("lbl_Activity_Date"),
                                              2400, 300 + 4 * 360, 2040, 285);

    Frame_Which_Pupils =
        ui::addControl<QGroupBox>(this, QStringLiteral("Frame_Which_Pupils"), 4800, 60, 4680, 900,
                                  QStringLiteral("Which set of Pupils?"));
    // Both options have the same parent, so Qt keeps them exclusive: checking one unchecks the
    // other, and Refresh_Criteria relies on that.
    Opt_Saved_List =
        ui::addControl<QRadioButton>(Frame_Which_Pupils, QStringLiteral("Opt_Saved_List"), 120, 240,
                                     4440, 285, QStringLiteral("Changed course/activity"));
    Opt_Selected =
        ui::addControl<QRadioButton>(Frame_Which_Pupils, QStringLiteral("Opt_Selected"), 120, 540,
                                     4440, 285, QStringLiteral("Selected in Criteria"));
    frame_Changed = ui::addControl<QGroupBox>(this, QStringLiteral("frame_Changed"), 4800, 1020,
                                              4680, 1200, QStringLiteral("Pupil List"));
    lst_Selected_Pupils = ui::addControl<QListWidget>(
        frame_Changed, QStringLiteral("lst_Selected_Pupils"), 120, 240, 4440, 840);

    // The three action boxes share one top and height and differ in left and width. They leave
    // gaps of 120: the first ends at 120 + 2940 = 3060 and the next starts at 3180; that one ends
    // at 6420 and the last starts at 6540.
    auto frame = [this](const char* name, const QString& caption, int left, int width) {
        return ui::addControl<QGroupBox>(this, QString::fromLatin1(name), left, 2340, width, 900,
                                         caption);
    };
    frame_Inserts = frame("frame_Inserts", QStringLiteral("Invoice Families"), 120, 2940);
    cmd_Insert_Term = frame::addButton(frame_Inserts, "cmd_Insert_Term",
                                       QStringLiteral("Term Dates"), 120, 300, 1260);
    cmd_Insert_Activities = frame::addButton(frame_Inserts, "cmd_Insert_Activities",
                                             QStringLiteral("Activity Dates"), 1500, 300, 1320);
    frame_Delete_Selected =
        frame("frame_Delete_Selected", QStringLiteral("Delete Selected Family Invoices Only"), 3180,
              3240);
    cmd_Del_Sel_Activities = frame::addButton(frame_Delete_Selected, "cmd_Del_Sel_Activities",
                                              QStringLiteral("Activity Dates"), 120, 300, 1440);
    cmd_Del_Sel_Terms = frame::addButton(frame_Delete_Selected, "cmd_Del_Sel_Terms",
                                         QStringLiteral("Term Dates"), 1680, 300, 1440);
    frame_Deletes =
        frame("frame_Deletes", QStringLiteral("Delete Invoices and Receipts :"), 6540, 2940);
    cmd_Del_All =
        frame::addButton(frame_Deletes, "cmd_Del_All", QStringLiteral("ALL"), 120, 300, 1260);
    cmd_Del_Paid_All = frame::addButton(frame_Deletes, "cmd_Del_Paid_All",
                                        QStringLiteral("All Paid"), 1500, 300, 1320);

    frame_Scripts = ui::addControl<QGroupBox>(this, QStringLiteral("frame_Scripts"), 120, 3360,
                                              9360, 1260, QStringLiteral("Scripts"));
    lbl_FileName = frame::addLabel(frame_Scripts, "lbl_FileName", QStringLiteral("File Name :"),
                                   120, 330, 1080);
    txt_Filename = ui::addControl<QLineEdit>(frame_Scripts, QStringLiteral("txt_Filename"), 1260,
                                             300, 7980, 315);
    cmd_Do =
        frame::addButton(frame_Scripts, "cmd_Do", QStringLiteral("&Run Script"), 1260, 690, 1800);
    cmd_Script_Select = frame::addButton(frame_Scripts, "cmd_Script_Select",
                                         QStringLiteral("&View Files"), 3240, 690, 1800);

    frame_status = frame::addStatusBox(this, 4740, txt_Status);

    // The clicked signal comes from the user's click and not from setChecked, so Refresh_Criteria
    // can set an option without starting the handler and filling the pupils a second time.
    connect(Opt_Saved_List, &QRadioButton::clicked, this, [this] { Opt_Saved_List_Click(); });
    connect(Opt_Selected, &QRadioButton::clicked, this, [this] { Opt_Selected_Click(); });
    // Each run and deletion takes one click: a double click must not make a
    // term's invoices and then report the second click's refusal.
    runs_ = new ui::RunButtons(this);
    runs_->add(cmd_Insert_Term, [this] { cmd_Insert_Term_Click(); });
    runs_->add(cmd_Insert_Activities, [this] { cmd_Insert_Activities_Click(); });
    runs_->add(cmd_Do, [this] { cmd_Do_Click(); });
    runs_->add(cmd_Del_All, [this] { cmd_Del_All_Click(); });
    runs_->add(cmd_Del_Paid_All, [this] { cmd_Del_Paid_All_Click(); });
    runs_->add(cmd_Del_Sel_Activities, [this] { cmd_Del_Sel_Activities_Click(); });
    runs_->add(cmd_Del_Sel_Terms, [this] { cmd_Del_Sel_Terms_Click(); });
    connect(cmd_Script_Select, &QPushButton::clicked, this, [this] { Choose_Script_File(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Criteria, &QAction::triggered, this, [this] { mnu_Criteria_Click(); });
    connect(mnu_Script, &QAction::triggered, this, [this] { mnu_Script_Click(); });
    connect(mnu_View_Errors, &QAction::triggered, this, [this] { mnu_View_Errors_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

// --- Loading, activation and unloading ---------------------------------------------

void frm_Auto_Invoice::Form_Load() {
    // The general formatting comes first and the screen's own colours after it, so that the
    // colours set below are the last ones applied.
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    for (QWidget* w :
         std::initializer_list<QWidget*>{frame_Params, Frame_Which_Pupils, Opt_Saved_List,
                                         Opt_Selected, frame_Changed, frame_status})
        ui::setBackColour(w, Glob_Form_BackColour);
    ui::setBackColour(frame_Inserts, Green);
    ui::setBackColour(frame_Delete_Selected, Pink);
    ui::setBackColour(frame_Deletes, Pink);
    ui::setBackColour(frame_Scripts, LightYellow);
    txt_Status->clear();
    // The script box starts hidden; the Script menu entry shows and hides it.
    frame_Scripts->hide();
}

// Runs at every activation, not just the first, so an option the user picked by hand lasts only
// until the screen is next activated; Refresh_Criteria then chooses again.
void frm_Auto_Invoice::Form_Activate() {
    Refresh_Criteria();
}

void frm_Auto_Invoice::Refresh_Criteria() {
    // The pupil options first, so that the one fill of Tmp_Pupils below
    // follows the option in force: the changed pupils while they are being
    // collected and there are some, else the criteria's.
    if (Glob_Save_Pupil_List && changedPupilsHeld()) {
        // The option is enabled only while there are changed pupils to use, and is then
        // preselected; the user can still switch to the criteria's pupils.
        Opt_Saved_List->setEnabled(true);
        Opt_Saved_List->setChecked(true);
    } else {
        // Checking this option unchecks the other one, so the saved list is never left both
        // disabled and checked, which would make Show_Criteria fill from it.
        Opt_Selected->setChecked(true);
        Opt_Saved_List->setEnabled(false);
    }
    // The fill must come before the list: Setup_Pupil_List only reads the names and would
    // otherwise show those of the previous fill.
    Show_Criteria();
    Setup_Pupil_List();
}

void frm_Auto_Invoice::Form_QueryUnload(int& Cancel, int UnloadMode) {
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
}

void frm_Auto_Invoice::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    // Without an open database there are no tables to clear, and the screen can still be unloaded.
    // Cancel is left alone, so this step does not hold the screen open.
    if (DB_Database != nullptr)
        DB_Clear_Tmp_Tables();
}

// --- The selection ----------------------------------------------------------------------

void frm_Auto_Invoice::showAmount(int row, quint8 status) {
    // A fill that failed shows "?" rather than what the list asked for: the
    // work table does not hold it.
    if (status == autoinvoicing::Fill_Failed) {
        lbl_All[row]->setText(QStringLiteral("?"));
        return;
    }
    // One list for each row, in the order of the captions; the "Activities" row is served by
    // List::Exams. The row must be 0 to 4, as it is not checked.
    static const List lists[5] = {List::Terms, List::Courses, List::Exams, List::Pupils,
                                  List::ActivityDates};
    lbl_All[row]->setText(reportcriteria::amountText(lists[row]));
}

void frm_Auto_Invoice::Show_Criteria() {
    // The old names go before the fill starts, so a fill that ends in an exception cannot leave
    // the previous term or activity on display.
    lbl_Term_Name->clear();
    lbl_Activity_Date->clear();
    // One call fills the work tables and returns both names and a status for each row. True takes
    // the changed pupils, false those of the criteria.
    const autoinvoicing::Selection s = autoinvoicing::fillWorkTables(Opt_Saved_List->isChecked());
    lbl_Term_Name->setText(s.termName);
    lbl_Activity_Date->setText(s.dateTitle);
    for (int row = 0; row < 5; ++row)
        showAmount(row, s.status[row]);
}

void frm_Auto_Invoice::Setup_Pupil_List() {
    lst_Selected_Pupils->clear();
    // The held list may have been emptied since the option was set, so it is tested again here and
    // not assumed from the option.
    if (Opt_Saved_List->isChecked() && !changedPupilsHeld()) {
        lst_Selected_Pupils->addItem(QStringLiteral("None Stored"));
        return;
    }
    // No choice of pupils in the criteria means every pupil, so one line says so in place of
    // listing them all.
    if (Opt_Selected->isChecked() && !reportcriteria::holdsChoice(List::Pupils)) {
        lst_Selected_Pupils->addItem(QStringLiteral("All Pupils selected"));
        return;
    }
    // A failure is reported here and goes no further; names added before it stay in the list. An
    // empty result simply leaves the list empty.
    try {
        db::QueryDef query = DB_Database->queryDef(QStringLiteral("Qry_Select_tmp_Pupil_Names"));
        std::unique_ptr<db::Recordset> rs = query.openRecordset(db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            lst_Selected_Pupils->addItem(rs->field(QStringLiteral("DisplayName")).toString());
        rs->close();
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Tag,
                        QStringLiteral("Setup_Pupil_List"));
    }
}

void frm_Auto_Invoice::Opt_Saved_List_Click() {
    // The fill runs first, as the argument, and its outcome decides between the amount and "?".
    // Only row 3, the pupils, is refreshed, since the option does not affect the other criteria.
    // The list is read afterwards from the new fill.
    showAmount(3,
               DB_Setup_Changed_Pupils() ? autoinvoicing::Fill_Done : autoinvoicing::Fill_Failed);
    Setup_Pupil_List();
}

void frm_Auto_Invoice::Opt_Selected_Click() {
    // The counterpart for the criteria's pupils: this fill already returns a status, so it goes to
    // showAmount unconverted.
    showAmount(3, autoinvoicing::Setup_Selected_Pupils());
    Setup_Pupil_List();
}

// --- Running scripts --------------------------------------------------------------------

autoinvoicing::RunScreen frm_Auto_Invoice::runScreen() {
    autoinvoicing::RunScreen screen;
    screen.chooseAnother = QStringLiteral("Please choose another using View Files.");
    // A script chosen during a run is also put in the file name box, where Run Script would pick
    // it up. The callback holds this screen's pointer, so it must not be kept longer than the
    // screen lives.
    screen.scriptChosen = [this](const QString& path) { txt_Filename->setText(path); };
    return screen;
}

void frm_Auto_Invoice::showRunEnd(const autoinvoicing::RunResult& Run) {
    // A refused run writes nothing, so the status stays blank as the caller left it. Failed and
    // done share a branch because the outcome text already tells them apart.
    switch (Run.end) {
    case autoinvoicing::RunEnd::Refused:
        break;
    case autoinvoicing::RunEnd::Abandoned:
        txt_Status->setText(Abandoned);
        break;
    case autoinvoicing::RunEnd::Failed:
    case autoinvoicing::RunEnd::Done:
        txt_Status->setText(Run.outcome);
        break;
    }
}

void frm_Auto_Invoice::cmd_Insert_Term_Click() {
    // Cleared before the run because a refused one leaves the status untouched, and the outcome of
    // an earlier run would otherwise seem to belong to this one.
    txt_Status->clear();
    showRunEnd(autoinvoicing::termRun(runScreen()));
}

void frm_Auto_Invoice::cmd_Insert_Activities_Click() {
    txt_Status->clear();
    showRunEnd(autoinvoicing::activityRun(runScreen()));
}

void frm_Auto_Invoice::cmd_Do_Click() {
    // Blanks are trimmed for this test only; the script is run with the text exactly as entered.
    if (services::trimBlanks(txt_Filename->text()).isEmpty()) {
        ui::messageBox(QStringLiteral("Please choose a script file"), ui::MbOkOnly);
        return;
    }
    QString result;
    {
        // The inner block limits the busy pointer to the run itself, so it is gone before the
        // result is shown.
        ui::BusyPointer pointer;
        Run_SQL_Script(txt_Filename->text(), result);
    }
    txt_Status->setText(result);
}

void frm_Auto_Invoice::Choose_Script_File() {
    // The request is a global shared with the file dialog: it is filled in here, and Cancelled and
    // Result_Path are read back from it once the dialog has closed.
    File_Select& request = Glob_File_Select;
    request.Start_Dir = Glob_Settings.User_Dir;
    request.Want_File = true;
    request.Existing_File = true;
    request.New_Name_Required = false;
    request.Removable_On_Drive = false;
    request.Removable_On_Dir = false;
    // Emptied first so that filters left by an earlier request do not appear after the two set
    // here.
    request.Filters = {};
    request.Filters[0] = {QStringLiteral("SQL scripts (*.sql)"), QStringLiteral("*.sql")};
    request.Filters[1] = {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
    request.Default_Ext = QStringLiteral("sql");
    ui::setMousePointer(ui::MousePointer::Hourglass);
    frm_Select_File::Show_Modal(this);
    ui::setMousePointer(ui::MousePointer::Default);
    // Taken out again so that the next user of the shared request does not inherit the sql
    // extension.
    request.Default_Ext.clear();
    // Cancelling also empties the box, even if it held a path that was typed or chosen before.
    if (request.Cancelled)
        txt_Filename->clear();
    else
        txt_Filename->setText(request.Result_Path);
}

// --- Bulk deletions -------------------------------------------------------------------------

void frm_Auto_Invoice::cmd_Del_All_Click() {
    // No is the default button, and any answer but Yes cancels. The ending test is evaluated only
    // after a Yes, so a program that was asked to end while the question stood open does not start
    // deleting.
    if (ui::messageBox(
            QStringLiteral(
                "Do you REALLY want to delete EVERY invoice and receipt in the database?"),
            ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes ||
        ui::endingRequested()) {
        txt_Status->setText(Cancelled);
        return;
    }
    std::int32_t count = 0;
    bool ok = false;
    {
        ui::BusyPointer pointer;
        ok = DB_Delete_All_Invoices(count);
    }
    // The count is used only when the call succeeded. Success with a count of 0 is reported as
    // nothing deleted, not as an error.
    if (!ok)
        txt_Status->setText(QStringLiteral("Error during Deletion of all invoices"));
    else if (count > 0)
        txt_Status->setText(QStringLiteral("All (") + QString::number(count) +
                            QStringLiteral(") Invoices and Receipts successfully Deleted"));
    else
        txt_Status->setText(NothingDeleted);
}

void frm_Auto_Invoice::cmd_Del_Paid_All_Click() {
    if (ui::messageBox(QStringLiteral("Do you want to delete all the paid invoices and receipts?"),
                       ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                       ui::AnswerNo) != ui::AnswerYes ||
        ui::endingRequested()) {
        txt_Status->setText(Cancelled);
        return;
    }
    std::int32_t paid = 0, settled = 0;
    bool ok = false;
    {
        ui::BusyPointer pointer;
        // Both results are stored before they are combined, so the second deletion runs even when
        // the first fails; joining the calls directly with && would skip it. If either fails the
        // error text is shown without a count, although the other may have deleted invoices. With
        // 3 paid and 2 settled the status reads "(5)".
        const bool paidOk = DB_Delete_Paid_Invoices(paid);
        const bool settledOk = DB_Delete_Settled_Family_Invoices(settled);
        ok = paidOk && settledOk;
    }
    if (!ok)
        txt_Status->setText(QStringLiteral("Error during Deletion of Paid Invoices"));
    else if (paid + settled > 0)
        txt_Status->setText(QStringLiteral("Deletion of Paid Invoices (") +
                            QString::number(paid + settled) + QStringLiteral(") successful"));
    else
        txt_Status->setText(NothingDeleted);
}

namespace {

// The two deletions of "Delete Selected Family Invoices Only".
void deleteSelected(QLineEdit* status, bool termMode) {
    // Shared by the two handlers below, which have already checked the choice and asked the
    // question; nothing is confirmed here. The term handler passes true for termMode, the activity
    // handler false. A count of 4 gives "Deletion of (4) selected invoices successful".
    std::int32_t count = 0;
    bool ok = false;
    {
        ui::BusyPointer pointer;
        ok = DB_Delete_Selected_Invoices(termMode, count);
    }
    if (!ok)
        status->setText(QStringLiteral("Error during Deletion of selected invoices"));
    else if (count > 0)
        status->setText(QStringLiteral("Deletion of (") + QString::number(count) +
                        QStringLiteral(") selected invoices successful"));
    else
        status->setText(NothingDeleted);
}

} // namespace

void frm_Auto_Invoice::cmd_Del_Sel_Activities_Click() {
    // Tested before the question, so the user is not asked to confirm a deletion that has no date
    // to go by. The status line keeps its text in that case.
    if (!autoinvoicing::activityDateChosen())
        return;
    if (ui::messageBox(QStringLiteral("Do you want to delete invoices for the given activity "
                                      "dates and families?"),
                       ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                       ui::AnswerNo) != ui::AnswerYes ||
        ui::endingRequested()) {
        txt_Status->setText(Cancelled);
        return;
    }
    deleteSelected(txt_Status, false);
}

void frm_Auto_Invoice::cmd_Del_Sel_Terms_Click() {
    // The same gate for the term: without one, neither the question nor the deletion is reached.
    if (!autoinvoicing::termChosen())
        return;
    if (ui::messageBox(
            QStringLiteral("Do you want to delete invoices for the given term dates and families?"),
            ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes ||
        ui::endingRequested()) {
        txt_Status->setText(Cancelled);
        return;
    }
    deleteSelected(txt_Status, true);
}

// --- Menu ---------------------------------------------------------------------------------------

void frm_Auto_Invoice::mnu_Criteria_Click() {
    // The criteria screen comes back here; the work tables are rebuilt then,
    // because this screen becomes active again.
    frame::openScreen(this, QStringLiteral("frm_Report_Params"));
}

void frm_Auto_Invoice::mnu_View_Errors_Click() {
    frame::openScreen(this, QStringLiteral("frm_auditlog"));
}

void frm_Auto_Invoice::mnu_Script_Click() {
    // Reads the box's own hidden flag, which hide and show set, and not its visibility, which
    // would also depend on the window around it.
    frame_Scripts->setHidden(!frame_Scripts->isHidden());
}

void frm_Auto_Invoice::mnu_Exit_Click() {
    // The close box arrives here too, through Form_QueryUnload, so a step added here applies to
    // both ways of leaving.
    Glob_Change_Form(this, nullptr, false);
}

void frm_Auto_Invoice::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextId);
}
