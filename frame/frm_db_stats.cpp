/*
 * Builds five rows of captions and values once, in the constructor, then refills the values from
 * Glob_Settings, DB_Sys and the file system at each activation. Both dates pass through one
 * formatter. The Exit entry and the close box end in the same handler, which leaves through
 * Glob_Change_Form.
 */
#include "frame/frm_db_stats.h"

#include "datastore/General_DBdefs.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/db/value.h"
#include "platform/ui/localeformats.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>

BREVALTO_REGISTER_SCREEN(frm_db_stats);

namespace {

// The day number becomes a QDateTime by way of db::Value, and its text follows the long date
// format in Glob_Formats.
QString longDate(double dayNumber) {
    return ui::formatDateTime(db::Value::fromDate(dayNumber).toQDateTime(),
                              Glob_Formats.Fmt_Long_Date);
}

} // namespace

frm_db_stats::frm_db_stats() : ui::Screen(QStringLiteral("frm_db_stats")) {
    setWindowTitle(QStringLiteral("Database information"));
    ui::place(this, 0, 0, 9600, 7200);

    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    // Each row moves the next one down by 600, so the tops are 600, 1200, 1800, 2400 and 3000, and
    // the order of the calls is the order on screen.
    int top = 600;
    // The files are named whole, however deep they lie.
    auto row = [this, &top](const char* captionName, const QString& caption, const char* name,
                            bool path = false) {
        // The two builders share one signature, so the flag only picks the kind of value label.
        QLabel* value = (path ? frame::addPathValueRow : frame::addValueRow)(
            this, QString::fromLatin1(captionName), caption, QString::fromLatin1(name), top, 2640);
        top += 600;
        return value;
    };
    lbl_dbfilename =
        row("lbl_Caption_File", QStringLiteral("Database file name :"), "lbl_dbfilename", true);
    lbl_filesize = row("lbl_Caption_Size", QStringLiteral("Size (bytes) :"), "lbl_filesize");
    lbl_Created = row("lbl_Caption_Created", QStringLiteral("Created on :"), "lbl_Created");
    lbl_BU_date =
        row("lbl_Caption_BU_Date", QStringLiteral("Date of last backup :"), "lbl_BU_date");
    lbl_BU_file =
        row("lbl_Caption_BU_File", QStringLiteral("Backup Filename :"), "lbl_BU_file", true);

    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

void frm_db_stats::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
}

void frm_db_stats::Form_Activate() {
    lbl_dbfilename->setText(Glob_Settings.Default_DB);
    // A file that cannot be measured shows no size rather than a wrong one.
    const QFileInfo file(Glob_Settings.Default_DB);
    // For a missing file size() would give 0, which reads as an empty file; isFile() also rules
    // out a folder.
    lbl_filesize->setText(file.isFile() ? QString::number(file.size()) : QString());
    lbl_Created->setText(longDate(DB_Sys.s_Creation_Date));
    // Zero means no backup date: the label stays blank instead of showing day zero as a date.
    lbl_BU_date->setText(DB_Sys.s_Backup_Date == 0 ? QString() : longDate(DB_Sys.s_Backup_Date));
    lbl_BU_file->setText(DB_Sys.s_Backup_filename);
}

void frm_db_stats::Form_QueryUnload(int& Cancel, int UnloadMode) {
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
}

void frm_db_stats::mnu_Exit_Click() {
    Glob_Change_Form(this, nullptr, false);
}

void frm_db_stats::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}
