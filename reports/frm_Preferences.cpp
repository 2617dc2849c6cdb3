/*
 * Shows report and locale settings, and lets the user change the order of course lists and
 * regenerate the report files. The constructor lays out the controls and wires their signals;
 * Form_Load then fills them from Glob_Settings and Glob_Formats. Update and Generate both store
 * their results through Glob_Replace_Defaults. GCR_Generate_State is shared with the report layer:
 * zero means idle, and while it is anything else generating() makes Update, Exit and the close box
 * refuse.
 */
#include "reports/frm_Preferences.h"

#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "reports/Global_Crystal_Reports.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "services/Globals_Main.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>

BREVALTO_REGISTER_SCREEN(frm_Preferences);

namespace {

// Names this screen in its error reports; the log entry for replaced defaults in
// cmd_Generate_Click uses "freports" instead.
const QString Module = QStringLiteral("fpref");

// An empty folder yields the bare name, because a leading slash would point at the root. A slash
// is added only when the folder does not already end in a separator: "data" gives
// "data/InTerms.sql", while "data\" gives "data\InTerms.sql".
QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Compares the texts and ignores letter case only; nothing is looked up on disk, so two paths
// match only if they are spelt alike, separators included.
bool samePath(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

frm_Preferences::frm_Preferences() : ui::Screen(QStringLiteral("frm_Preferences")) {
    setWindowTitle(QStringLiteral("Preferences"));
    ui::place(this, 0, 0, 9600, 7200);
    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    Frame1 = ui::addControl<QGroupBox>(this, QStringLiteral("Frame1"), 240, 240, 4200, 2280,
                                       QStringLiteral("Order for Courses"));
    // The buttons share Frame1 as parent, which is what makes Qt keep them mutually exclusive.
    // Their tops fall at 360, 810, 1260 and 1710, so the last one ends at 2070, inside the frame's
    // height of 2280.
    for (int i = 0; i < 4; ++i)
        opt_Course_Order[size_t(i)] = ui::addControl<QRadioButton>(
            Frame1, QStringLiteral("opt_Course_Order_%1").arg(i), 240, 360 + i * 450, 3800, 360);

    Frame2 = ui::addControl<QGroupBox>(this, QStringLiteral("Frame2"), 4680, 240, 4680, 2280,
                                       QStringLiteral("Dates and Currency"));
    const char* captions[] = {"Date Order", "Example time", "Example Currency"};
    // Pointers to the label fields, so that the loop below can fill the fields themselves. The
    // three arrays run in parallel and must keep the same order and length.
    QLabel** values[] = {&lbl_Date_Order, &Lbl_Time, &lbl_Currency};
    const char* names[] = {"lbl_Date_Order", "Lbl_Time", "lbl_Currency"};
    for (int i = 0; i < 3; ++i) {
        ui::addControl<QLabel>(Frame2, QStringLiteral("Label%1").arg(i + 1), 180, 420 + i * 600,
                               1700, 315, QString::fromLatin1(captions[i]));
        *values[i] = ui::addControl<QLabel>(Frame2, QString::fromLatin1(names[i]), 1920,
                                            420 + i * 600, 2600, 315);
    }

    Frame3 = ui::addControl<QGroupBox>(this, QStringLiteral("Frame3"), 240, 2640, 9120, 1080,
                                       QStringLiteral("Discount Schemes"));
    lbl_Discount =
        ui::addControl<QLabel>(Frame3, QStringLiteral("lbl_Discount"), 240, 300, 8640, 660);
    lbl_Discount->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_Persnl_Header =
        ui::addControl<QLabel>(this, QStringLiteral("lbl_Persnl_Header"), 240, 3840, 9120, 315,
                               QStringLiteral("There is a personalised Header available."));

    cmd_Update = frame::addButton(this, "cmd_Update", QStringLiteral("&Update"), 240, 4440, 2400);
    cmd_Generate = frame::addButton(this, "cmd_Generate", QStringLiteral("&Generate Reports"), 3600,
                                    4440, 2400);
    cmd_Cancel_Generate = frame::addButton(this, "cmd_Cancel_Generate",
                                           QStringLiteral("Cancel Generation"), 6960, 4440, 2400);
    // The colour value holds red in its lowest byte, so 0x00C0C0FF is full red with lighter green
    // and blue.
    ui::setBackColour(cmd_Cancel_Generate, ColourCancel);
    // The helper returns the surrounding box and fills txt_Status, which the click handlers write
    // to without a null check.
    frame_status = frame::addStatusBox(this, 5400, txt_Status);

    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
    connect(cmd_Update, &QPushButton::clicked, this, [this] { cmd_Update_Click(); });
    connect(cmd_Generate, &QPushButton::clicked, this, [this] { cmd_Generate_Click(); });
    connect(cmd_Cancel_Generate, &QPushButton::clicked, this,
            [this] { cmd_Cancel_Generate_Click(); });
}

void frm_Preferences::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    // The casts give the list one element type; without them the mixed QGroupBox and QWidget
    // pointers would depend on each declaration for the loop's type to be deduced.
    for (QWidget* w : {static_cast<QWidget*>(frame_status), static_cast<QWidget*>(Frame1),
                       static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame3)})
        ui::setBackColour(w, Glob_Form_BackColour);
    const char* orders[] = {"List by Title", "List by Day and Time", "List by Location and Title",
                            "List by Location and Day"};
    for (int i = 0; i < 4; ++i) {
        opt_Course_Order[size_t(i)]->setText(QString::fromLatin1(orders[i]));
        ui::setBackColour(opt_Course_Order[size_t(i)], Glob_Form_BackColour);
    }
    // A failure here leaves the remaining labels as they were, but the lines after the catch still
    // run, so the screen opens with generation idle and its Cancel button hidden.
    try {
        short index = 0;
        // The conversion is used in both directions: here the stored query name goes in and the
        // order number comes back, while cmd_Update_Click passes a number and takes the name.
        DB_Convert_Course_Qry(Glob_Settings.Course_Order_Qry, index);
        // Orders run from 1 to 4 and the array from 0 to 3, so order 3 checks option 2. Any other
        // number becomes 1, which keeps the index below within the array.
        if (index < 1 || index > 4)
            index = 1;
        opt_Course_Order[size_t(index - 1)]->setChecked(true);

        switch (Glob_Formats.Date_Order) {
        case 0:
            lbl_Date_Order->setText(QStringLiteral("Month Day Year"));
            break;
        case 1:
            lbl_Date_Order->setText(QStringLiteral("Day Month Year"));
            break;
        case 2:
            lbl_Date_Order->setText(QStringLiteral("Year Month Day"));
            break;
        default:
            lbl_Date_Order->setText(QStringLiteral("unknown - defaulting to day month year"));
        }
        // A negative amount is used so that the example also shows how the locale marks negative
        // money.
        lbl_Currency->setText(ui::formatLocale().toCurrencyString(-2.56));
        Lbl_Time->setText(ui::formatTime(QTime::currentTime(), Glob_Formats.Fmt_Time_AmPm));

        lbl_Discount->setText(QStringLiteral("None"));
        const QString terms = joinPath(Glob_Settings.User_Dir, QStringLiteral("InTerms.sql"));
        const QString costs = joinPath(Glob_Settings.User_Dir, QStringLiteral("CrsCosts.sql"));
        const QString activities = joinPath(Glob_Settings.User_Dir, QStringLiteral("InActDts.sql"));
        // One differing file is enough: the course discounts count as standard only if both the
        // terms and the costs script are the ones in User_Dir.
        if (!(samePath(Glob_Settings.CrTermInv_File, terms) &&
              samePath(Glob_Settings.CrCosts_File, costs)))
            lbl_Discount->setText(QStringLiteral("Personalised course discounts currently in use"));
        if (!samePath(Glob_Settings.CrActInv_File, activities))
            lbl_Discount->setText(
                lbl_Discount->text() + QLatin1Char('\n') +
                QStringLiteral("Personalised activity discounts currently in use"));

        QString personalDir, headerFile;
        GCR_Find_Personal_Header(personalDir, headerFile);
        lbl_Persnl_Header->setVisible(!services::trimBlanks(headerFile).isEmpty());
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), ui::MbInformation,
                        Module, QStringLiteral("Form_Load"));
    }
    cmd_Cancel_Generate->setVisible(false);
    GCR_Generate_State = 0;
}

// Only the close box is refused during a generation; other unload modes pass on to
// leaveByCloseBox, which gets the Exit handler as its way out.
void frm_Preferences::Form_QueryUnload(int& Cancel, int UnloadMode) {
    if (UnloadMode == ui::UnloadFromCloseBox && generating()) {
        Cancel = 1;
        return;
    }
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
}

// Besides answering, this overwrites the status text when a generation is running, so call it only
// where a refusal should be shown to the user.
bool frm_Preferences::generating() {
    if (GCR_Generate_State == 0)
        return false;
    txt_Status->setText(QStringLiteral("Generation already in progress"));
    return true;
}

void frm_Preferences::cmd_Update_Click() {
    if (generating())
        return;
    // With no option checked this stays 0 and order 1 is used. With the third option checked, i is
    // 2 and the order sent for conversion is 3.
    short chosen = 0;
    for (int i = 0; i < 4; ++i)
        if (opt_Course_Order[size_t(i)]->isChecked())
            chosen = short(i);
    short order = short(chosen + 1);
    QString name;
    DB_Convert_Course_Qry(name, order);
    // An unchanged order stores nothing and leaves the screen open. Both names are trimmed so that
    // padding does not count as a change.
    if (name.trimmed() == Glob_Settings.Course_Order_Qry.trimmed())
        return;
    // Only the course query is supplied, the other settings being passed blank. Success leaves the
    // screen; failure is reported and keeps it open.
    if (Glob_Replace_Defaults(false, {}, {}, {}, {}, {}, {}, {}, {}, name, 0, Glob_Settings)) {
        Glob_Change_Form(this, nullptr, false);
        return;
    }
    Glob_Handle_Error(Err_Program_Detected, QStringLiteral("Could NOT replace default values "),
                      ui::MbCritical, Module);
}

void frm_Preferences::cmd_Generate_Click() {
    cmd_Cancel_Generate->setVisible(true);
    // This early return must come before the reset at the end of the method, or a second click
    // would mark the running generation as idle.
    if (GCR_Generate_State != 0) {
        txt_Status->setText(QStringLiteral("Generation already in progress"));
        return;
    }
    GCR_Start_Crystal();
    txt_Status->setText(QStringLiteral("Generating report format files"));
    QString newFormatDir, newListFile;
    if (!GCR_Generate_Reports(newFormatDir, newListFile)) {
        txt_Status->setText(QStringLiteral("Generation failed"));
    } else {
        txt_Status->setText(QStringLiteral("Customised reports generated successfully"));
        // True when the list file in use is not zrepfmt.lst in the current format directory. A
        // blank is then passed instead of the newly generated list file, while the new format
        // directory is passed either way.
        const bool personalList =
            Glob_Settings.RepLst_File != Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
        const bool stored = Glob_Replace_Defaults(false, {}, newFormatDir.trimmed(),
                                                  personalList ? QString() : newListFile.trimmed(),
                                                  {}, {}, {}, {}, {}, {}, 0, Glob_Settings);
        // The report files exist by now even if the settings could not be stored, so the user is
        // told where to enter them by hand.
        if (!stored) {
            txt_Status->setText(QStringLiteral("The default values for the report list file and") +
                                QStringLiteral("report format directory need to be changed in ") +
                                QStringLiteral("Main Menu/Options/Change Defaults"));
        } else {
            Glob_Handle_Error(Err_Log_Only, QStringLiteral("Default values replaced"),
                              ui::MbInformation, QStringLiteral("freports"));
            txt_Status->setText(txt_Status->text() + QStringLiteral(" and default values changed"));
        }
    }
    // Success, failure and unsaved defaults all end here, which makes Update and Exit usable
    // again.
    cmd_Cancel_Generate->setVisible(false);
    GCR_Generate_State = 0;
}

// Does not stop the work itself: it sets the shared state to 2 and hides the button. As 2 is not
// zero, the screen still counts as generating until cmd_Generate_Click returns the state to 0.
void frm_Preferences::cmd_Cancel_Generate_Click() {
    GCR_Generate_State = 2;
    cmd_Cancel_Generate->setVisible(false);
}

void frm_Preferences::mnu_Exit_Click() {
    if (generating())
        return;
    Glob_Change_Form(this, nullptr, false);
}

void frm_Preferences::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}
