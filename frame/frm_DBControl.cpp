/*
 * Carries out four maintenance jobs on a database file, with one job on offer at a time. The mode
 * arrives as a checked hidden radio button, which activation turns into a caption and a single
 * visible command button. A command checks the name in the text box, lets go of the open database,
 * hands the file to the data store and then goes back to the default database. That order matters
 * because the box starts out holding the default database itself. Outcomes go to the status box or
 * the log, while the settings, DB_Sys and the file chooser's request are globals shared with other
 * screens.
 */
#include "frame/frm_DBControl.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "frame/Main.h"
#include "frame/frm_DBChange.h"
#include "frame/frm_Select_File.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/db/value.h"
#include "platform/ui/colours.h"
#include "platform/ui/ending.h"
#include "platform/ui/files.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

// The main menu finds this screen by its name as a string, and its four database entries are
// switched on only while that name is registered.
BREVALTO_REGISTER_SCREEN(frm_DBControl);

namespace {

const QString Tag = QStringLiteral("frm_DBControl");

// Each step of the upgrade command goes on whatever the one before did.
template <class F> void passOver(F step) {
    // An exception skips the rest of its own step and nothing more, so a step that yields a result
    // must write it to a captured variable that already holds the failure value.
    try {
        step();
    } catch (...) {
    }
}

// A name the backup can be written to: the database's own name with the
// day's date, in the folder the last backup went to (while it is there),
// else beside the database; a number follows when the day has one already.
QString proposedBackupName(const QString& database) {
    // With school.mdb the first try is school_, the day and .mdb. If that file exists, n starts at
    // 2, so the next tries end in _2.mdb, _3.mdb and so on until a name is free.
    const QFileInfo source(database.trimmed());
    QString folder = source.absolutePath();
    const QFileInfo last(DB_Sys.s_Backup_filename.trimmed());
    // Only the folder has to exist, not the last backup itself, so a backup file that was moved
    // away still steers the next one to the same place.
    if (!DB_Sys.s_Backup_filename.trimmed().isEmpty() && last.absoluteDir().exists())
        folder = last.absolutePath();
    // completeBaseName drops the last extension only: school.old.mdb keeps school.old as its stem.
    const QString stem = source.completeBaseName() + QLatin1Char('_') +
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QString name = QDir(folder).filePath(stem + QStringLiteral(".mdb"));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QDir(folder).filePath(stem + QLatin1Char('_') + QString::number(n) +
                                     QStringLiteral(".mdb"));
    return name;
}

} // namespace

frm_DBControl::frm_DBControl() : ui::Screen(QStringLiteral("frm_DBControl")) {
    setWindowTitle(QStringLiteral("Database Control"));
    ui::place(this, 0, 0, 9600, 7200);

    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    cmd_Help = ui::addMenuEntry(menuBar(), QStringLiteral("cmd_Help"), QStringLiteral("&Help"));

    frame::addLabel(this, "lbl_Current", QStringLiteral("Current Database Name :"), 240, 480, 2580);
    lbl_Current_DB_Name = frame::addPathLabel(this, "lbl_Current_DB_Name", 2880, 450, 6480);
    lbl_Current_DB_Name->setFrameShape(QFrame::Box);

    lbl_posn = frame::addLabel(this, "lbl_posn", QString(), 240, 1200, 2580);
    txt_New_DB_Name =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_New_DB_Name"), 2880, 1140, 4860, 375);
    cmd_Select =
        frame::addButton(this, "cmd_Select", QStringLiteral("Display &Files"), 7860, 1095, 1500);

    // The two captions of lbl_posn, kept out of sight.
    lbl_backup = frame::addLabel(this, "lbl_backup", QStringLiteral("Backup Database to File :"),
                                 240, 6600, 2580);
    // Form_Activate copies the text of this label or of lbl_working into lbl_posn, so a caption is
    // changed here and not there.
    lbl_backup->hide();
    lbl_working = frame::addLabel(this, "lbl_working", QStringLiteral("Working Database Name :"),
                                  2880, 6600, 2580);
    lbl_working->hide();

    // The four commands share one place: only the mode's own is shown.
    cmd_Refresh =
        frame::addButton(this, "cmd_Refresh", QStringLiteral("Refresh &Queries"), 3300, 2280, 3000);
    cmd_copy =
        frame::addButton(this, "cmd_copy", QStringLiteral("Create &Backup"), 3300, 2280, 3000);
    cmd_Repair_DB = frame::addButton(this, "cmd_Repair_DB", QStringLiteral("&Repair Database"),
                                     3300, 2280, 3000);
    cmd_upgrade =
        frame::addButton(this, "cmd_upgrade", QStringLiteral("&Upgrade"), 3300, 2280, 3000);

    // The main menu looks these buttons up by object name, so the names must stay equal to the
    // option strings in its command table. Radio buttons with the same parent exclude each other
    // in Qt, so choosing one mode clears the mode of an earlier visit.
    auto option = [this](const char* name, const QString& caption, int left) {
        auto* o = ui::addControl<QRadioButton>(this, QString::fromLatin1(name), left, 6240, 1800,
                                               300, caption);
        o->hide();
        return o;
    };
    opt_refresh = option("opt_refresh", QStringLiteral("Refresh"), 240);
    opt_backup = option("opt_backup", QStringLiteral("backup"), 2160);
    opt_repair = option("opt_repair", QStringLiteral("Repair"), 4080);
    opt_Upgrade = option("opt_Upgrade", QStringLiteral("Upgrade"), 6000);

    // txt_Status is filled in by this call and is null before it, so the box must exist before
    // loading or activation writes to it.
    frame_status = frame::addStatusBox(this, 3300, txt_Status);

    connect(cmd_Refresh, &QPushButton::clicked, this, [this] { cmd_Refresh_Click(); });
    connect(cmd_copy, &QPushButton::clicked, this, [this] { cmd_copy_Click(); });
    connect(cmd_Repair_DB, &QPushButton::clicked, this, [this] { cmd_Repair_DB_Click(); });
    connect(cmd_upgrade, &QPushButton::clicked, this, [this] { cmd_upgrade_Click(); });
    connect(cmd_Select, &QPushButton::clicked, this, [this] { cmd_Select_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(cmd_Help, &QAction::triggered, this, [this] { cmd_Help_Click(); });
}

// --- Events ------------------------------------------------------------------

void frm_DBControl::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    // Both names start as the default database. Form_Activate later takes an unchanged new name as
    // a sign that no backup name has been entered yet.
    lbl_Current_DB_Name->setText(Glob_Settings.Default_DB);
    txt_New_DB_Name->setText(Glob_Settings.Default_DB);
    cmd_Refresh->hide();
    cmd_Repair_DB->hide();
    cmd_copy->hide();
    // Until the menu chooses a mode no command is offered.
    cmd_upgrade->hide();
}

// The mode is read here and not in Form_Load, because the menu checks the option after loading the
// screen and before showing it. With no option checked, the buttons stay as they were.
void frm_DBControl::Form_Activate() {
    // The buttons lie on top of each other, so showing one must go with hiding the other three.
    auto only = [this](QPushButton* shown) {
        for (QPushButton* b : {cmd_Refresh, cmd_copy, cmd_Repair_DB, cmd_upgrade})
            b->setVisible(b == shown);
    };
    if (opt_backup->isChecked()) {
        lbl_posn->setText(lbl_backup->text());
        only(cmd_copy);
        // The open database's own name would be refused as existing.
        if (!Glob_Settings.Default_DB.trimmed().isEmpty() &&
            txt_New_DB_Name->text().trimmed() == Glob_Settings.Default_DB.trimmed())
            txt_New_DB_Name->setText(proposedBackupName(Glob_Settings.Default_DB));
    } else if (opt_refresh->isChecked()) {
        lbl_posn->setText(lbl_working->text());
        only(cmd_Refresh);
    } else if (opt_repair->isChecked()) {
        lbl_posn->setText(lbl_working->text());
        only(cmd_Repair_DB);
    } else if (opt_Upgrade->isChecked()) {
        lbl_posn->setText(lbl_working->text());
        only(cmd_upgrade);
    }
    txt_New_DB_Name->setFocus();
    // A result left from an earlier command would otherwise still stand there when the screen
    // comes back in another mode.
    txt_Status->clear();
}

void frm_DBControl::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box is given the same way out as the Exit entry, so both return through the screen
    // switch.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
}

// --- Helpers -------------------------------------------------------------------

QString frm_DBControl::workingFile() const {
    // Spaces around the name are dropped first, so " school " and "school" both give school.mdb.
    return frame::databaseFile(txt_New_DB_Name->text().trimmed());
}

void frm_DBControl::closeOpenDatabase() {
    // The name is cleared together with the connection, because the main menu takes an empty
    // DB_Database_Name to mean that no database is open and then sends the user to the change
    // screen.
    datastore::closeCurrentDatabase();
    DB_Database_Name.clear();
}

void frm_DBControl::reopenDefault() {
    QString opened;
    if (!DB_Open_Database(Glob_Settings.Default_DB.trimmed(), false, opened))
        ui::endProgram();
}

void frm_DBControl::logOnly(const QString& text) {
    Glob_Handle_Error(Err_Log_Only, text, ui::MbOkOnly, Tag);
}

// --- Commands --------------------------------------------------------------------

void frm_DBControl::cmd_Refresh_Click() {
    txt_Status->clear();
    // The second argument is true for a backup, which must get a new name, and false for the
    // commands that work on a file already there.
    if (!Glob_Check_New_DB_Name(txt_New_DB_Name, false))
        return;
    ui::setMousePointer(ui::MousePointer::Hourglass);
    DB_Close_All();
    QString opened;
    if (DB_Open_Database(workingFile(), true, opened)) {
        // The data store may open the database under another name than the one typed. The box
        // takes that name over, so the log entry below names the file that was really worked on.
        if (!opened.isEmpty())
            txt_New_DB_Name->setText(opened);
        if (DB_Create_Querydefs()) {
            ui::setMousePointer(ui::MousePointer::Default);
            txt_Status->setText(QStringLiteral("The Queries have been refreshed."));
            logOnly(QStringLiteral("The Queries on database ") + txt_New_DB_Name->text() +
                    QStringLiteral(" have been refreshed."));
        }
    }
    // The working database is closed before the default one is opened, also when opening it or
    // creating the queries failed.
    DB_Close_All();
    reopenDefault();
    ui::setMousePointer(ui::MousePointer::Default);
}

void frm_DBControl::cmd_copy_Click() {
    txt_Status->clear();
    if (!Glob_Check_New_DB_Name(txt_New_DB_Name, true))
        return;
    ui::setMousePointer(ui::MousePointer::Hourglass);
    // The copy is made, and recorded, under the name it really has.
    const QString target = workingFile();
    DB_Close_All();
    // The source is the database the program itself had open, which is why everything is closed
    // first. The backup is written by compacting it into the target.
    const bool copied = DB_Compact_Database(lbl_Current_DB_Name->text().trimmed(), target);
    if (!copied) {
        txt_Status->setText(QStringLiteral("copy failed"));
        txt_New_DB_Name->setFocus();
    } else {
        txt_Status->setText(QStringLiteral("Successfully Copied. ") +
                            QStringLiteral("Please keep it in a safe place!"));
    }
    QString opened;
    // This is written out instead of calling reopenDefault because the backup details are stored
    // in the default database, and may only be saved once it is open again.
    if (!DB_Open_Database(Glob_Settings.Default_DB.trimmed(), false, opened)) {
        ui::endProgram();
    } else if (copied) {
        // The recorded name also decides the folder that proposedBackupName offers for the next
        // backup.
        DB_Sys.s_Backup_filename = target;
        DB_Sys.s_Backup_Date = db::Value::fromDateTime(QDateTime::currentDateTime()).toDate();
        if (!DB_Update_Sys(DB_Sys))
            txt_Status->setText(QStringLiteral("Couldn't update the backup ") +
                                QStringLiteral("info in the current database."));
    }
    ui::setMousePointer(ui::MousePointer::Default);
}

void frm_DBControl::cmd_Repair_DB_Click() {
    txt_Status->clear();
    if (!Glob_Check_New_DB_Name(txt_New_DB_Name, false))
        return;
    ui::setMousePointer(ui::MousePointer::Hourglass);
    // The file to repair may be the default database, so it must be let go before the repair
    // starts and opened again only afterwards.
    closeOpenDatabase();
    if (DB_Repair_Database(workingFile()))
        txt_Status->setText(QStringLiteral("Successfully Repaired. "));
    else
        txt_Status->setText(QStringLiteral("repair failed"));
    reopenDefault();
    ui::setMousePointer(ui::MousePointer::Default);
}

void frm_DBControl::cmd_upgrade_Click() {
    txt_Status->clear();
    if (!Glob_Check_New_DB_Name(txt_New_DB_Name, false))
        return;
    ui::setMousePointer(ui::MousePointer::Hourglass);
    // The text as typed is kept for the log, while the completed file name is the one opened and
    // compared.
    const QString shown = txt_New_DB_Name->text();
    const QString file = workingFile();
    passOver([] { closeOpenDatabase(); });

    // This stays false when the open throws as well as when it reports failure, so both end in the
    // same branch.
    bool opened = false;
    QString openedName;
    passOver([&] { opened = DB_Open_Database(file, true, openedName); });
    if (!opened) {
        passOver([&] {
            logOnly(QStringLiteral("The database ") + shown +
                    QStringLiteral(" could NOT be initialised, so the upgrade failed."));
        });
    } else {
        passOver([&] {
            // A database of the current version opens as it is: nothing was
            // upgraded, and the user is told so.
            if (openedName.isEmpty() || openedName == file) {
                txt_Status->setText(QStringLiteral("The database is already the current version."));
                logOnly(QStringLiteral("The database ") + shown +
                        QStringLiteral(" is already the current version; nothing was upgraded."));
            } else {
                txt_Status->setText(QStringLiteral("The database has been upgraded."));
                logOnly(QStringLiteral("The database ") + shown +
                        QStringLiteral(" has been upgraded into ") + openedName);
            }
        });
        // The upgraded or already current file is closed here, so that the default database can
        // take its place.
        passOver([] { closeOpenDatabase(); });
    }
    // This is reached whatever failed above, because each step kept its exceptions to itself.
    // Without that, the program could be left with no database open and the hourglass showing.
    passOver([] { reopenDefault(); });
    ui::setMousePointer(ui::MousePointer::Default);
}

void frm_DBControl::cmd_Select_Click() {
    // The request is a global that the chooser reads and also answers in. The fields are set
    // afresh each time, and the filters emptied, so that nothing from an earlier request carries
    // over.
    File_Select& request = Glob_File_Select;
    request.Filters = {};
    request.Start_Dir = Glob_Settings.Default_DB;
    if (request.Start_Dir.trimmed().isEmpty())
        request.Start_Dir = ui::programFolder();
    request.Want_File = true;
    const bool backup = opt_backup->isChecked();
    // A backup asks for a name not yet in use, the other modes for a file that exists, so these
    // two flags are opposites.
    request.Existing_File = !backup;
    request.New_Name_Required = backup;
    request.Removable_On_Drive = false;
    request.Removable_On_Dir = false;
    request.Default_Ext = QStringLiteral("mdb");
    request.Filters[0] = {QStringLiteral("Database Files (*.") + QStringLiteral("mdb") +
                              QStringLiteral(")"),
                          QStringLiteral("*.") + QStringLiteral("mdb")};
    request.Filters[1] = {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};

    // The call comes back when the chooser has closed. After a cancel the name in the text box
    // stays as it was.
    frm_Select_File::Show_Modal(this);
    if (!Glob_File_Select.Cancelled)
        txt_New_DB_Name->setText(Glob_File_Select.Result_Path);
}

void frm_DBControl::mnu_Exit_Click() {
    // No target screen means going back to the screen this one was opened from.
    Glob_Change_Form(this, nullptr, false);
}

void frm_DBControl::cmd_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}
