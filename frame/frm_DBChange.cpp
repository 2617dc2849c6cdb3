/*
 * Lets the user switch the program to another database file, or create, copy, merge and delete
 * database files on the way. The label holds the current database's name and the text box the new
 * one; the commands read both trimmed and report their outcome in the status box. Whether the two
 * exit buttons are enabled is shared state: it records if a current database is still there and if
 * the new name may be opened. Several commands close all databases and do not reopen one
 * themselves, so leaving through an exit button opens the chosen file before the screen switches.
 * Names are compared as files on disk rather than as text, which keeps merge and delete from
 * treating the current database as the new one.
 */
#include "frame/frm_DBChange.h"

#include "datastore/DB_Copy_Merge.h"
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "frame/Main.h"
#include "frame/frm_Select_File.h"
#include "frame/frm_auditlog.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/ui/colours.h"
#include "platform/ui/ending.h"
#include "platform/ui/messagebox.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "services/Globals_Main.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

BREVALTO_REGISTER_SCREEN(frm_DBChange);

namespace {

// Serves as the line break in message texts and also as the separator on which the merge's list of
// left-out rows is split.
const QString CrLf = QStringLiteral("\r\n");

// One file on disk, by device and inode. The path goes to the system as the
// file system's own bytes, so a name with any letters works.
bool sameInode(const QString& a, const QString& b) {
    // stat follows symbolic links, so a link and its target give the same pair. An inode number is
    // unique only within one device, which is why both fields are compared. If either file is
    // missing the result is false, and the caller has to compare paths instead.
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The path a name leads to, with links and "."/".." resolved as far as the
// file system allows: the file itself when it is there, else its folder.
QString resolvedPath(const QString& name) {
    // The name is first mapped by databaseFile, so the path compared is the one the commands would
    // act on.
    const QFileInfo file(frame::databaseFile(name.trimmed()));
    // canonicalFilePath gives an empty string for a file that does not exist, so two different
    // missing files would look equal without this test.
    if (file.exists())
        return file.canonicalFilePath();
    // For a file not yet made, only its folder can be resolved. If /a/link leads to /data, then
    // /a/link/x.mdb becomes /data/x.mdb. If the folder is missing too, the path is merely tidied
    // as text.
    const QFileInfo folder(file.absolutePath());
    const QString dir =
        folder.exists() ? folder.canonicalFilePath() : QDir::cleanPath(file.absolutePath());
    // The cleaning matters when the folder is the root: "/" joined with "/" and "x.mdb" gives
    // "//x.mdb", which becomes "/x.mdb".
    return QDir::cleanPath(dir + QLatin1Char('/') + file.fileName());
}

} // namespace

namespace frame {

QString databaseFile(const QString& name) {
    return datastore::databaseFileName(name);
}

// Decides whether two names mean one database file, first by inode and then by resolved path. The
// second test covers names whose files do not exist yet, where the inode test cannot succeed;
// there, letter case counts. A blank name matches nothing, not even another blank, so an empty
// current name never blocks a new one.
bool sameDatabaseFile(const QString& a, const QString& b) {
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    const QString fa = databaseFile(a.trimmed());
    const QString fb = databaseFile(b.trimmed());
    // Two names of one file (a link, a second hard link, another letter case
    // on a volume that ignores case) are found by the file system itself.
    if (sameInode(fa, fb))
        return true;
    return resolvedPath(fa) == resolvedPath(fb);
}

} // namespace frame

// Builds the controls once and wires them to their handlers; the database names and the starting
// button states are filled in later by Form_Load.
frm_DBChange::frm_DBChange() : ui::Screen(QStringLiteral("frm_DBChange")) {
    setWindowTitle(QStringLiteral("Change Current Database"));
    ui::place(this, 0, 0, 9600, 7200);

    QMenuBar* bar = menuBar();
    mnu_Exit = ui::addMenuEntry(bar, QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Delete = bar->addMenu(QStringLiteral("&Delete"));
    mnu_Delete->setObjectName(QStringLiteral("mnu_Delete"));
    mnu_Delete_Current = ui::addMenuEntry(mnu_Delete, QStringLiteral("mnu_Delete_Current"),
                                          QStringLiteral("&Delete Current Database"));
    mnu_Delete_New = ui::addMenuEntry(mnu_Delete, QStringLiteral("mnu_Delete_New"),
                                      QStringLiteral("Delete &New Database"));
    ViewLog = ui::addMenuEntry(bar, QStringLiteral("ViewLog"), QStringLiteral("&ViewLog"));
    cmd_Help = ui::addMenuEntry(bar, QStringLiteral("cmd_Help"), QStringLiteral("&Help"));

    frame::addLabel(this, "lbl_Current", QStringLiteral("Current Database Name :"), 240, 300, 2340);
    lbl_Current_DB_Name = frame::addPathLabel(this, "lbl_Current_DB_Name", 2640, 270, 6720);
    lbl_Current_DB_Name->setFrameShape(QFrame::Box);

    frame::addLabel(this, "lbl_New", QStringLiteral("New Database Name :"), 240, 840, 2340);
    txt_New_DB_Name =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_New_DB_Name"), 2640, 780, 5100, 375);
    cmd_Select =
        frame::addButton(this, "cmd_Select", QStringLiteral("Display &Files"), 7860, 735, 1500);

    cmd_CreateDB = frame::addButton(this, "cmd_CreateDB", QStringLiteral("Create &Empty Database"),
                                    240, 1500, 3840);
    cmd_copy = frame::addButton(this, "cmd_copy", QStringLiteral("Copy &All of Current Database"),
                                240, 2100, 3840);
    cmd_Selected_Copy =
        frame::addButton(this, "cmd_Selected_Copy",
                         QStringLiteral("Copy &Selection of Current Database"), 240, 2700, 3840);
    Cmd_Merge =
        frame::addButton(this, "Cmd_Merge", QStringLiteral("&Merge Databases"), 240, 3300, 3840);

    Frame_Copy =
        ui::addControl<QGroupBox>(this, QStringLiteral("Frame_Copy"), 4320, 2460, 5040, 1080);
    // Both radio buttons have the group box as parent. That makes them exclude each other, and
    // their positions count from the box's corner, not the screen's.
    opt_Some =
        ui::addControl<QRadioButton>(Frame_Copy, QStringLiteral("opt_Some"), 240, 240, 4560, 300,
                                     QStringLiteral("Pupil, course and Exam data only"));
    opt_All = ui::addControl<QRadioButton>(Frame_Copy, QStringLiteral("opt_All"), 240, 630, 4560,
                                           300, QStringLiteral("All data"));

    // Reached only through the Delete menu.
    cmd_Delete_Current_DB =
        frame::addButton(this, "cmd_Delete_Current_DB", QStringLiteral("&Delete Current Database"),
                         4320, 1500, 2400);
    cmd_Delete_Current_DB->hide();
    cmd_delete_new_DB = frame::addButton(this, "cmd_delete_new_DB",
                                         QStringLiteral("Delete Ne&w Database"), 6960, 1500, 2400);
    cmd_delete_new_DB->hide();

    cmd_Exit_Current = frame::addButton(
        this, "cmd_Exit_Current", QStringLiteral("E&xit using Current database"), 240, 4200, 4440);
    cmd_Use_New = frame::addButton(this, "cmd_Use_New", QStringLiteral("Exit Using &New database"),
                                   4920, 4200, 4440);
    // Esc acts as this button, so it leaves with the current database.
    setCancelButton(cmd_Exit_Current);

    frame_status = frame::addStatusBox(this, 4980, txt_Status);

    // Each call links just one pair, so the calls must stay in chain order. A control added in the
    // middle needs a link from its predecessor and another to its successor.
    setTabOrder(txt_New_DB_Name, cmd_Select);
    setTabOrder(cmd_Select, cmd_CreateDB);
    setTabOrder(cmd_CreateDB, cmd_copy);
    setTabOrder(cmd_copy, cmd_Selected_Copy);
    setTabOrder(cmd_Selected_Copy, opt_Some);
    setTabOrder(opt_Some, opt_All);
    setTabOrder(opt_All, Cmd_Merge);
    setTabOrder(Cmd_Merge, cmd_Exit_Current);
    setTabOrder(cmd_Exit_Current, cmd_Use_New);

    // The lambdas take no argument and so drop the checked flag that clicked and triggered carry.
    // With this screen as context object, the connections end when it is destroyed.
    connect(cmd_CreateDB, &QPushButton::clicked, this, [this] { cmd_CreateDB_Click(); });
    connect(cmd_copy, &QPushButton::clicked, this, [this] { cmd_copy_Click(); });
    connect(cmd_Selected_Copy, &QPushButton::clicked, this, [this] { cmd_Selected_Copy_Click(); });
    connect(Cmd_Merge, &QPushButton::clicked, this, [this] { Cmd_Merge_Click(); });
    connect(cmd_Delete_Current_DB, &QPushButton::clicked, this,
            [this] { cmd_Delete_Current_DB_Click(); });
    connect(cmd_delete_new_DB, &QPushButton::clicked, this, [this] { cmd_delete_new_DB_Click(); });
    connect(cmd_Exit_Current, &QPushButton::clicked, this, [this] { cmd_Exit_Current_Click(); });
    connect(cmd_Use_New, &QPushButton::clicked, this, [this] { cmd_Use_New_Click(); });
    connect(cmd_Select, &QPushButton::clicked, this, [this] { cmd_Select_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    // The menu entries press the hidden buttons instead of calling the handlers, so each deletion
    // has a single route through its button.
    connect(mnu_Delete_Current, &QAction::triggered, this,
            [this] { ui::pressButton(cmd_Delete_Current_DB); });
    connect(mnu_Delete_New, &QAction::triggered, this,
            [this] { ui::pressButton(cmd_delete_new_DB); });
    connect(ViewLog, &QAction::triggered, this, [this] { ViewLog_Click(); });
    connect(cmd_Help, &QAction::triggered, this, [this] { cmd_Help_Click(); });

    ui::onKeyPress(txt_New_DB_Name, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
    // A name typed by hand reaches no command until one is pressed, so leaving the box is the
    // moment at which "Exit Using New database" can become available.
    ui::onLostFocus(txt_New_DB_Name, [this] { txt_New_DB_Name_LostFocus(); });
}

// --- Events ------------------------------------------------------------------

void frm_DBChange::Form_Load() {
    // The group box, status frame and radio buttons get the form's background colour separately
    // after the general formatting.
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    for (QWidget* w : {static_cast<QWidget*>(Frame_Copy), static_cast<QWidget*>(frame_status),
                       static_cast<QWidget*>(opt_Some), static_cast<QWidget*>(opt_All)})
        ui::setBackColour(w, Glob_Form_BackColour);

    txt_Status->clear();
    // Both names start out as the default database. As they are equal, there is no new database to
    // exit with yet, and cmd_Use_New stays disabled until a command, a file selection or an edited
    // name enables it.
    lbl_Current_DB_Name->setText(Glob_Settings.Default_DB);
    txt_New_DB_Name->setText(Glob_Settings.Default_DB);
    cmd_Use_New->setEnabled(false);
    opt_Some->setChecked(true);
}

void frm_DBChange::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box leaves as Esc does (with the current database), or, when
    // there is none, as the Exit menu does; either way through the screen
    // switch, so the main menu comes back.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] {
        // The enabled state of this button stands for "there is a current database"; deleting the
        // current database clears it. namesForCopy relies on the same state.
        if (cmd_Exit_Current->isEnabled())
            cmd_Exit_Current_Click();
        else
            mnu_Exit_Click();
    });
}

// --- Helpers -------------------------------------------------------------------

QString frm_DBChange::currentName() const {
    // The label is the working record of the current database's name on this screen. Commands read
    // it here, not from the settings, so a deletion that empties it takes effect at once.
    return lbl_Current_DB_Name->text().trimmed();
}

QString frm_DBChange::newName() const {
    return txt_New_DB_Name->text().trimmed();
}

void frm_DBChange::setStatus(const QString& text) {
    txt_Status->setText(text);
}

// Passes no target screen, unlike ViewLog_Click, which names the one to show.
void frm_DBChange::leave() {
    Glob_Change_Form(this, nullptr, false);
}

// Shared opening of both copy commands: it checks that there is a current database and that the
// new name is acceptable. On true the hourglass is left showing, and the caller must restore the
// default pointer on every path out. On false the pointer has not been touched.
bool frm_DBChange::namesForCopy(const QString& noCurrent, bool offerNoNewExit) {
    // A refused copy leaves no earlier command's outcome on show as its own.
    setStatus(QString());
    if (!cmd_Exit_Current->isEnabled()) {
        ui::messageBox(noCurrent, ui::MbInformation);
        return false;
    }
    // Done before the name check, so a refused name also leaves the button disabled. The selective
    // copy asks for this and enables the button again only on success; the full copy leaves the
    // button as it was if it fails.
    if (offerNoNewExit)
        cmd_Use_New->setEnabled(false);
    if (!Glob_Check_New_DB_Name(txt_New_DB_Name, true))
        return false;
    // Writes the trimmed names back, so what is shown matches what the command uses.
    lbl_Current_DB_Name->setText(currentName());
    txt_New_DB_Name->setText(newName());
    ui::setMousePointer(ui::MousePointer::Hourglass);
    return true;
}

// Guards merge and delete. It returns true only for a name that is filled in and is neither the
// current database on the label nor the open one in DB_Database_Name; the two can differ, so both
// are tested. On refusal it shows the reason and puts the focus back in the name box. The caller
// supplies the text for the "is current" case, as the advice differs by command.
bool frm_DBChange::newNameUsable(const QString& isCurrent) {
    QString refusal;
    if (newName().isEmpty())
        refusal = QStringLiteral("Enter a new database name and try again.");
    // Compared as files, not as text: no other spelling of the current (or
    // the open) database may be taken for the new one.
    else if (frame::sameDatabaseFile(newName(), currentName()) ||
             frame::sameDatabaseFile(newName(), DB_Database_Name))
        refusal = isCurrent;
    if (refusal.isEmpty())
        return true;
    ui::messageBox(refusal, ui::MbInformation);
    txt_New_DB_Name->setFocus();
    return false;
}

bool frm_DBChange::deletionConfirmed(const QString& name) {
    const int answer = ui::messageBox(QStringLiteral("THINK !! ") + CrLf +
                                          QStringLiteral("Do you need the information in ") + name,
                                      ui::MbYesNo | ui::MbQuestion, ui::AnswerYes);
    // The question is whether the information is still needed, so No is the answer that lets the
    // deletion go ahead. Rewording the question the other way round means turning this test as
    // well.
    if (answer == ui::AnswerNo)
        return true;
    setStatus(QStringLiteral("Deletion cancelled"));
    return false;
}

// Reports the outcome only in the status box and returns nothing, so callers carry on in the same
// way whether or not the file went.
void frm_DBChange::recycle(const QString& file) {
    setStatus(DB_Recycle_Database(file) ? QStringLiteral("database deleted")
                                        : QStringLiteral("deletion failed"));
}

// --- Commands --------------------------------------------------------------------

void frm_DBChange::cmd_CreateDB_Click() {
    // A refused name leaves no earlier command's outcome on show as its own.
    setStatus(QString());
    if (!Glob_Check_New_DB_Name(txt_New_DB_Name, true))
        return;
    ui::setMousePointer(ui::MousePointer::Hourglass);
    // A separate variable is needed because DB_Create_Database can change the name it is given;
    // the value read after the call is the one to show.
    QString name = newName();
    if (DB_Create_Database(name, true)) {
        // The box shows the file that was made, extension included, so that
        // every later command names that same file.
        txt_New_DB_Name->setText(name);
        setStatus(QStringLiteral("New database created"));
        cmd_Use_New->setEnabled(true);
    } else {
        setStatus(QStringLiteral("Creation failed"));
    }
    ui::setMousePointer(ui::MousePointer::Default);
}

void frm_DBChange::cmd_copy_Click() {
    if (!namesForCopy(QStringLiteral("There is no current database to compress."), false))
        return;
    // The target is fixed before the databases are closed, and the same value goes to the copy and
    // then into the box, so later commands name the file just written.
    const QString target = frame::databaseFile(newName());
    // Everything is closed before the current file is compacted into the target. This handler does
    // not open it again; the exit buttons do that.
    DB_Close_All();
    if (DB_Compact_Database(currentName(), target)) {
        txt_New_DB_Name->setText(target);
        setStatus(QStringLiteral("Successfully completed the copy and compress"));
        cmd_Use_New->setEnabled(true);
    } else {
        setStatus(QStringLiteral("copy failed"));
        txt_New_DB_Name->setFocus();
    }
    ui::setMousePointer(ui::MousePointer::Default);
}

void frm_DBChange::cmd_Selected_Copy_Click() {
    if (!namesForCopy(QStringLiteral("There is no current database to copy."), true))
        return;
    QString target = newName();
    // The target must exist before rows can be copied into it, so creation comes first and its
    // failure gets a status of its own. This path returns early and therefore has to restore the
    // pointer itself.
    if (!DB_Create_Database(target, false)) {
        setStatus(QStringLiteral("copy failed during database creation"));
        ui::setMousePointer(ui::MousePointer::Default);
        return;
    }
    // From here on the new file is the one created, ".mdb" included.
    txt_New_DB_Name->setText(target);
    // With "All data" chosen this is true; with the default choice, pupil, course and exam data
    // only, it is false.
    const bool copyAll = opt_All->isChecked();
    if (DB_Copy_DB_For_NewTerm(currentName(), target, copyAll)) {
        setStatus(QStringLiteral("successfully copied"));
        cmd_Use_New->setEnabled(true);
    } else {
        setStatus(QStringLiteral("copy failed"));
    }
    ui::setMousePointer(ui::MousePointer::Default);
}

void frm_DBChange::Cmd_Merge_Click() {
    setStatus(QString());
    // Merging needs two different files, so a new name that leads to the current or the open
    // database is refused before the question is asked.
    if (!newNameUsable(QStringLiteral("The New database is the current database.") +
                       QStringLiteral("Enter a different database and try again.")))
        return;
    const QString target = newName();
    const int answer = ui::messageBox(
        QStringLiteral("THINK !! ") + CrLf + QStringLiteral("Have you taken to take a copy of ") +
            target + QStringLiteral(" before merging?") + CrLf +
            QStringLiteral("If the merge fails, this file will be left as it was."),
        ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo);
    // Anything but a clear Yes abandons the merge, and so does a request to end the program, even
    // if the answer was Yes. Nothing has been written at this point.
    if (answer != ui::AnswerYes || ui::endingRequested()) {
        setStatus(QStringLiteral("Merge abandoned"));
        return;
    }
    // The current database is the source and the new one receives the rows, which is why the
    // question and the failure text speak about the new file.
    if (DB_Merge_Databases(currentName(), frame::databaseFile(target))) {
        // Rows left out on a clash of keys are part of the outcome, not a
        // success to be looked up in the log.
        const QString leftOut = datastore::lastCopyMergeOmissions();
        // Omissions come as lines separated by CrLf and are joined for the one-line status: "a",
        // CrLf, "b" is shown as "a; b".
        if (leftOut.isEmpty())
            setStatus(QStringLiteral("Successfully merged"));
        else
            setStatus(QStringLiteral("Merged, but rows were left out - ") +
                      leftOut.split(CrLf).join(QStringLiteral("; ")));
    } else {
        setStatus(QStringLiteral("Merge Failed - The New database has been left as it was"));
        // After a failed merge the new database is not offered for use until it is chosen, edited
        // or created again.
        cmd_Use_New->setEnabled(false);
    }
}

void frm_DBChange::cmd_Delete_Current_DB_Click() {
    setStatus(QString());
    const QString current = currentName();
    if (current.isEmpty()) {
        ui::messageBox(QStringLiteral("Enter a Current database name and try again."),
                       ui::MbInformation);
        return;
    }
    if (!deletionConfirmed(current))
        return;
    // The file is closed before it is recycled, as the current database may be the open one.
    // Confirmation comes earlier, so a cancelled deletion leaves it open.
    DB_Close_All();
    recycle(current);
    // From here the screen has no current database: both copy commands refuse, and the close box
    // goes to mnu_Exit_Click instead of trying to reopen the name.
    lbl_Current_DB_Name->setText(QString());
    cmd_Exit_Current->setEnabled(false);
}

void frm_DBChange::cmd_delete_new_DB_Click() {
    setStatus(QString());
    // The current database goes only through its own command, which closes
    // it first.
    if (!newNameUsable(QStringLiteral("This is the current database.") +
                       QStringLiteral("Use the Delete Current button to try again.")))
        return;
    const QString target = newName();
    if (!deletionConfirmed(target))
        return;
    // Uses the mapped file name, the same mapping that newNameUsable applied when it compared
    // files, so the file checked is the file recycled.
    recycle(frame::databaseFile(target));
    txt_New_DB_Name->setText(QString());
    cmd_Use_New->setEnabled(false);
}

// Leaves with the current database by closing everything and opening it afresh, which also
// recovers from commands that closed it. If it cannot be opened, the screen stays up so that
// another can be chosen. With a blank name there is nothing to open, and the only way out offered
// is to end the program.
void frm_DBChange::cmd_Exit_Current_Click() {
    const QString current = currentName();
    if (!current.isEmpty()) {
        DB_Close_All();
        QString opened;
        if (DB_Open_Database(current, false, opened)) {
            leave();
            return;
        }
        ui::messageBox(QStringLiteral("Cannot open the current database.") + CrLf +
                           QStringLiteral("Choose or create a new database and ") +
                           QStringLiteral("use the Exit using New button."),
                       ui::MbInformation);
        return;
    }
    const int answer = ui::messageBox(QStringLiteral("Cannot have a blank database.") + CrLf +
                                          QStringLiteral("Do you still wish to exit?"),
                                      ui::MbYesNo | ui::MbQuestion, ui::AnswerNo);
    if (answer == ui::AnswerYes) {
        // The name is emptied before the program is told to end, so it no longer names a database
        // when the screen is left.
        DB_Database_Name.clear();
        ui::endProgram();
        leave();
    }
}

void frm_DBChange::cmd_Use_New_Click() {
    if (!Glob_Check_New_DB_Name(txt_New_DB_Name, false))
        return;
    const QString file = frame::databaseFile(newName());
    ui::setMousePointer(ui::MousePointer::Hourglass);
    // The old database is closed before the new one is tried. If the new one fails to open,
    // nothing is reopened here and the user stays on the screen; cmd_Exit_Current_Click can bring
    // the old one back.
    DB_Close_All();
    QString opened;
    if (DB_Open_Database(file, true, opened)) {
        QString name = opened.trimmed();
        // The name reported by the open call is preferred for the startup setting; the requested
        // file stands in when that name is blank.
        if (name.isEmpty())
            name = file;
        // If the startup name cannot be stored, the setting in memory is still changed, so this
        // session uses the new database and the user is told that the change will not last.
        if (!Glob_Set_Default_DB(name)) {
            Glob_Settings.Default_DB = name;
            ui::messageBox(
                QStringLiteral("The database name used at startup could not be changed.") +
                    QStringLiteral("so the change will only affect this session"),
                ui::MbOkOnly);
        }
        ui::setMousePointer(ui::MousePointer::Default);
        leave();
        return;
    }
    txt_New_DB_Name->setFocus();
    ui::setMousePointer(ui::MousePointer::Default);
    ui::messageBox(QStringLiteral("Couldn't open this file as a database."), ui::MbInformation);
}

// Ends the program without opening any database, for the case where neither name can be used.
// Answering No returns to the screen with nothing changed.
void frm_DBChange::mnu_Exit_Click() {
    const int answer =
        ui::messageBox(QStringLiteral("This exit should only be used when ") +
                           QStringLiteral("you cannot create a database or ") +
                           QStringLiteral("use the current database. ") + CrLf +
                           QStringLiteral("Do you wish to quit from ") + frame::applicationTitle(),
                       ui::MbYesNo | ui::MbQuestion, ui::AnswerNo);
    if (answer == ui::AnswerNo)
        return;
    DB_Database_Name.clear();
    ui::endProgram();
    leave();
}

void frm_DBChange::cmd_Select_Click() {
    // The file dialog takes its request from, and returns its result in, this one shared record.
    // Each field is therefore set anew, beginning with cleared filters, so that nothing is carried
    // over from an earlier use.
    File_Select& request = Glob_File_Select;
    request.Filters = {};
    request.Start_Dir = Glob_Settings.Default_DB;
    request.Want_File = true;
    request.Existing_File = false;
    request.New_Name_Required = false;
    request.Removable_On_Drive = false;
    request.Removable_On_Dir = false;
    request.Filters[0] = {QStringLiteral("Database Files (*.") + QStringLiteral("mdb") +
                              QStringLiteral(")"),
                          QStringLiteral("*.") + QStringLiteral("mdb")};
    request.Filters[1] = {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
    request.Default_Ext = QStringLiteral("mdb");

    ui::setMousePointer(ui::MousePointer::Hourglass);
    frm_Select_File::Show_Modal(this);
    ui::setMousePointer(ui::MousePointer::Default);
    // The result path is read only if the dialog was not cancelled; otherwise the typed name and
    // the button stay as they were.
    if (!Glob_File_Select.Cancelled) {
        txt_New_DB_Name->setText(Glob_File_Select.Result_Path);
        // Setting the text from code does not make the box lose focus, so the button is enabled
        // here directly.
        cmd_Use_New->setEnabled(true);
    }
}

void frm_DBChange::ViewLog_Click() {
    Glob_Change_Form(this, ui::screen<frm_auditlog>(), false);
}

void frm_DBChange::cmd_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}

void frm_DBChange::txt_New_DB_Name_LostFocus() {
    // This compares trimmed text, not files: with current name "a.mdb", typing " a.mdb " changes
    // nothing, while "b.mdb" enables the button. It never disables it, so going back to the
    // current name leaves an enabled button enabled.
    if (newName() != currentName())
        cmd_Use_New->setEnabled(true);
}
