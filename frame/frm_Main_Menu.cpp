#include "frame/frm_Main_Menu.h"

#include "datastore/Global_DB_Handling.h"
#include "services/Global_Libraries.h"
#include "frame/Main.h"
#include "frame/screenregistry.h"
#include "platform/ui/colours.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

// The error-log viewer is one of the frame's shared dialogs.
#include "frame/frm_auditlog.h"
BREVALTO_REGISTER_SCREEN(frm_auditlog);

namespace {

struct Command {
    const char* control;
    const char* caption;
    const char* screen;
};

// The buttons of each frame, top to bottom, and the screen each opens.
const Command PupilCommands[] = {
    {"cmd_Pupils", "&Pupils", "frm_Pupil"},
    {"cmd_Families", "&Families", "frm_Family"},
    {"cmd_Teachers", "&Teachers", "frm_Teachers"},
    {"cmd_Sizes", "Pupil Si&zes", "frm_Size"},
    {"cmd_Import", "&Import Pupils", "frm_Pupil_Import"},
};
const Command CourseCommands[] = {
    {"cmd_Courses", "&Courses", "frm_Courses"},
    {"cmd_Reg_Course", "Course Re&gister", "frm_Register"},
    {"cmd_Dates", "Term &Dates", "frm_Dates"},
};
const Command ActivityCommands[] = {
    {"cmd_Exam", "&Activities", "frm_Exam"},
    {"cmd_Exam_Register", "Activity Register", "frm_ExamRegister"},
    {"cmd_Exam_Dates", "Activity Dates", "frm_Activity_Dates"},
    {"cmd_Exam_Times", "&Exam Times", "frm_ExamList"},
    {"cmd_Exam_Results", "Results", "frm_ExamTimes"},
};
const Command InvoicingCommands[] = {
    {"cmd_Receipts", "Mone&y Received", "frm_Receipts"},
    {"cmd_Invoices", "Ma&nual  Invoices", "frm_Invoices"},
    {"cmd_Auto_Invoice", "A&utomated Invoices", "frm_Auto_Invoice"},
};
const Command ReportCommands[] = {
    {"cmd_Standard_Text", "Report &Messages", "frm_Standard_Text"},
    {"cmd_Select_Parameters", "Report   &Selections", "frm_Report_Params"},
    {"cmd_Reports", "&Run Reports", "frm_Reports"},
};
// Menu entries that open a screen.
const Command MenuCommands[] = {
    {"mnu_Change_Defaults", "Change &Defaults", "frm_Change_Defaults"},
    {"mnu_Preferences", "&Preferences", "frm_Preferences"},
    {"mnu_Change_database", "&Change Database", "frm_DBChange"},
    {"mnu_Refresh_db", "Re&fresh Database", "frm_DBControl"},
    {"mnu_repair_db", "&Repair Database", "frm_DBControl"},
    {"mnu_Backup_db", "&Backup Database", "frm_DBControl"},
    {"mnu_UpgradeDB", "&Upgrade Database", "frm_DBControl"},
    {"mnu_db_stats", "Database &Statistics", "frm_db_stats"},
    {"mnu_View_Auditlog", "&View Log", "frm_auditlog"},
    {"mnu_About", "&About", "frm_About"},
};

const QString ChangeDatabaseScreen = QStringLiteral("frm_DBChange");

const char* const HelpCaptions[] = {"How to &Get Help", "About This &Screen", "Help on &Brevalto",
                                    "Windows &Help on Help"};

} // namespace

frm_Main_Menu::frm_Main_Menu() : ui::Screen(QStringLiteral("frm_Main_Menu")) {
    setWindowTitle(QStringLiteral("BREVALTO Main Menu"));
    ui::place(this, 0, 0, 9600, 7200);
    buildMenus();
    buildControls();
    refreshCommands();
    registryListener_ = frame::addRegistryListener([this] { refreshCommands(); });
}

frm_Main_Menu::~frm_Main_Menu() {
    frame::removeRegistryListener(registryListener_);
}

QString frm_Main_Menu::targetOf(const QString& control) {
    auto find = [&control](const auto& commands) -> QString {
        for (const Command& c : commands)
            if (control == QLatin1String(c.control))
                return QString::fromLatin1(c.screen);
        return QString();
    };
    if (control == QLatin1String("cmd_Change_Database"))
        return ChangeDatabaseScreen;
    for (const QString& s : {find(PupilCommands), find(CourseCommands), find(ActivityCommands),
                             find(InvoicingCommands), find(ReportCommands), find(MenuCommands)})
        if (!s.isEmpty())
            return s;
    return QString();
}

// --- Layout ------------------------------------------------------------------

QPushButton* frm_Main_Menu::addButton(QWidget* frame, const char* name, const QString& caption,
                                      int top) {
    auto* button = new QPushButton(caption, frame);
    button->setObjectName(QString::fromLatin1(name));
    ui::place(button, 250, top, 2100, 495);
    return button;
}

void frm_Main_Menu::buildControls() {
    cmd_Change_Database = new QPushButton(QStringLiteral("Change Data&base"), this);
    cmd_Change_Database->setObjectName(QStringLiteral("cmd_Change_Database"));
    ui::place(cmd_Change_Database, 440, 90, 2600, 450);
    commands_.insert(cmd_Change_Database, ChangeDatabaseScreen);
    connect(cmd_Change_Database, &QPushButton::clicked, this,
            [this] { switchTo(ChangeDatabaseScreen); });

    auto* caption = new QLabel(QStringLiteral("Current Database Name :"), this);
    caption->setObjectName(QStringLiteral("lbl_Current_DB"));
    ui::place(caption, 3500, 60, 3000, 255);
    lbl_Current_DB_Name = new QLabel(this);
    lbl_Current_DB_Name->setObjectName(QStringLiteral("lbl_Current_DB_Name"));
    ui::place(lbl_Current_DB_Name, 3500, 330, 5600, 285);

    auto makeFrame = [this](const char* name, const QString& title, int left, int top, int height) {
        auto* frame = new QGroupBox(title, this);
        frame->setObjectName(QString::fromLatin1(name));
        ui::place(frame, left, top, 2600, height);
        return frame;
    };
    frame_Pupils = makeFrame("frame_Pupils", QString(), 440, 705, 4155);
    Frame_Changes =
        makeFrame("Frame_Changes", QStringLiteral("Changes to Registers"), 440, 5010, 1140);
    frame_Courses = makeFrame("frame_Courses", QString(), 3500, 675, 2235);
    Frame_Activities = makeFrame("Frame_Activities", QString(), 3510, 3000, 3300);
    Frame_Invoicing = makeFrame("Frame_Invoicing", QString(), 6600, 585, 2685);
    Frame_Reports = makeFrame("Frame_Reports", QString(), 6600, 3500, 2700);

    auto fill = [this](QGroupBox* frame, const auto& commands, int first, int step) {
        int top = first;
        for (const Command& c : commands) {
            QPushButton* button = addButton(frame, c.control, QString::fromLatin1(c.caption), top);
            const QString target = QString::fromLatin1(c.screen);
            commands_.insert(button, target);
            const QString control = QString::fromLatin1(c.control);
            connect(button, &QPushButton::clicked, this, [this, control, target] {
                if (control == QLatin1String("cmd_Pupils"))
                    cmd_Pupils_Click();
                else if (control == QLatin1String("cmd_Families"))
                    cmd_Families_Click();
                else if (control == QLatin1String("cmd_Receipts"))
                    cmd_Receipts_Click();
                else if (control == QLatin1String("cmd_Invoices"))
                    cmd_Invoices_Click();
                else
                    switchTo(target);
            });
            top += step;
        }
    };
    fill(frame_Pupils, PupilCommands, 360, 760);
    fill(frame_Courses, CourseCommands, 360, 620);
    fill(Frame_Activities, ActivityCommands, 330, 590);
    fill(Frame_Invoicing, InvoicingCommands, 400, 750);
    fill(Frame_Reports, ReportCommands, 400, 750);

    Opt_Save_List = new QRadioButton(QStringLiteral("make a list of pupils"), Frame_Changes);
    Opt_Save_List->setObjectName(QStringLiteral("Opt_Save_List"));
    ui::place(Opt_Save_List, 200, 330, 2250, 300);
    Opt_No_List = new QRadioButton(QStringLiteral("Ignore"), Frame_Changes);
    Opt_No_List->setObjectName(QStringLiteral("Opt_No_List"));
    ui::place(Opt_No_List, 200, 690, 2250, 300);
    Opt_No_List->setChecked(true);
    connect(Opt_Save_List, &QRadioButton::toggled, this, [this] { Opt_Save_List_Click(); });
    connect(Opt_No_List, &QRadioButton::toggled, this, [this] { Opt_No_List_Click(); });
}

QAction* frm_Main_Menu::addAction(QWidget* menu, const char* name, const QString& caption) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    menu->addAction(action);
    return action;
}

void frm_Main_Menu::buildMenus() {
    QMenuBar* bar = menuBar();
    cmd_exit = addAction(bar, "cmd_exit", QStringLiteral("E&xit"));
    connect(cmd_exit, &QAction::triggered, this, [this] { cmd_exit_Click(); });

    auto menuCommand = [this](QWidget* menu, int index) {
        const Command& c = MenuCommands[index];
        QAction* action = addAction(menu, c.control, QString::fromLatin1(c.caption));
        commands_.insert(action, QString::fromLatin1(c.screen));
        return action;
    };

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnu_Options"));
    connect(menuCommand(options, 0), &QAction::triggered, this,
            [this] { switchTo(QStringLiteral("frm_Change_Defaults")); });
    connect(menuCommand(options, 1), &QAction::triggered, this,
            [this] { switchTo(QStringLiteral("frm_Preferences")); });
    options->addSeparator();
    mnu_Change_database = menuCommand(options, 2);
    connect(mnu_Change_database, &QAction::triggered, this,
            [this] { ui::pressButton(cmd_Change_Database); });
    connect(menuCommand(options, 3), &QAction::triggered, this,
            [this] { openDBControl("opt_refresh"); });
    connect(menuCommand(options, 4), &QAction::triggered, this,
            [this] { openDBControl("opt_repair"); });
    connect(menuCommand(options, 5), &QAction::triggered, this,
            [this] { openDBControl("opt_backup"); });
    connect(menuCommand(options, 6), &QAction::triggered, this,
            [this] { openDBControl("opt_Upgrade"); });
    options->addSeparator();
    connect(menuCommand(options, 7), &QAction::triggered, this,
            [this] { switchTo(QStringLiteral("frm_db_stats")); });

    connect(menuCommand(bar, 8), &QAction::triggered, this,
            [this] { switchTo(QStringLiteral("frm_auditlog")); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnu_Help_Menu"));
    for (int index = 1; index <= 4; ++index) {
        const QByteArray name = "mnu_Help_" + QByteArray::number(index);
        QAction* action =
            addAction(help, name.constData(), QString::fromLatin1(HelpCaptions[index - 1]));
        connect(action, &QAction::triggered, this, [this, index] { mnu_Help_Click(index); });
    }
    help->addSeparator();
    connect(menuCommand(help, 9), &QAction::triggered, this,
            [this] { switchTo(QStringLiteral("frm_About")); });
}

void frm_Main_Menu::refreshCommands() {
    for (auto it = commands_.cbegin(); it != commands_.cend(); ++it) {
        const bool on = frame::isScreenRegistered(it.value());
        if (auto* action = qobject_cast<QAction*>(it.key()))
            action->setEnabled(on);
        else if (auto* widget = qobject_cast<QWidget*>(it.key()))
            widget->setEnabled(on);
    }
}

// --- Events ------------------------------------------------------------------

void frm_Main_Menu::Form_Load() {
    Setting_Options = true;
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_Pupils, 0x02FFC0FF);
    ui::setBackColour(frame_Courses, 0x02C0FFFF);
    ui::setBackColour(Frame_Activities, 0x02FFC0C0);
    ui::setBackColour(Frame_Reports, 0x02008000);
    ui::setBackColour(Frame_Invoicing, 0x02FFFFC0);
    ui::setBackColour(Frame_Changes, 0x02FFFFC0);
    ui::setBackColour(Opt_No_List, ui::backColour(Frame_Changes));
    ui::setBackColour(Opt_Save_List, ui::backColour(Frame_Changes));
    refreshCommands();
}

void frm_Main_Menu::Form_Activate() {
    if (Glob_Ending) {
        Glob_End_Program(this);
        return;
    }
    // Screens unloaded while the program ends may hand the activation back
    // here; there is nothing left to show.
    if (frame::programEnding())
        return;

    if (Setting_Options)
        Setting_Options = false;
    refreshCommands();

    QPointer<frm_Main_Menu> self(this);
    if (DB_Database_Name.isEmpty() || Glob_Settings.Default_DB.trimmed().isEmpty()) {
        lbl_Current_DB_Name->setText(QString());
        ui::pressButton(cmd_Change_Database);
        if (!self || !isLoaded())
            return;
    } else {
        Path_Parts parts;
        Glob_Split_Path(Glob_Settings.Default_DB, parts);
        lbl_Current_DB_Name->setText(parts.Name);
    }

    Setting_Options = true;
    if (Glob_Save_Pupil_List)
        Opt_Save_List->setChecked(true);
    else
        Opt_No_List->setChecked(true);
    Setting_Options = false;
}

void frm_Main_Menu::Form_QueryUnload(int& Cancel, int UnloadMode) {
    Glob_Help(this, Help_Quit, 0);
    // The end procedure's own unloading of this screen asks nothing.
    if (frame::programEnding())
        return;
    if (UnloadMode == ui::UnloadFromCode && !Glob_Ending) {
        ui::messageBox(QStringLiteral("Have you finished working with BREVALTO?"),
                       ui::MbYesNo + ui::MbQuestion);
        if (Glob_Answer != ui::AnswerYes) {
            Cancel = 1;
            return;
        }
    }
    Glob_End_Program(this);
}

// --- Commands ----------------------------------------------------------------

void frm_Main_Menu::switchTo(const QString& screen) {
    frame::openScreen(this, screen);
}

void frm_Main_Menu::cmd_Pupils_Click() {
    Glob_Pupil_Id = -1;
    switchTo(QStringLiteral("frm_Pupil"));
}

void frm_Main_Menu::cmd_Families_Click() {
    ui::Screen* family = frame::loadScreen(QStringLiteral("frm_Family"));
    if (!family)
        return;
    if (auto* xfer = family->findChild<QLineEdit*>(QStringLiteral("txt_Xfer_Id")))
        xfer->setText(QString());
    Glob_Change_Form(this, family, false);
}

void frm_Main_Menu::cmd_Receipts_Click() {
    Glob_Invoice_Id = -1;
    Glob_Family_Id = -1;
    Glob_Pupil_Id = -1;
    switchTo(QStringLiteral("frm_Receipts"));
}

void frm_Main_Menu::cmd_Invoices_Click() {
    Glob_Invoice_Id = -1;
    Glob_Family_Id = -1;
    Glob_Pupil_Id = -1;
    switchTo(QStringLiteral("frm_Invoices"));
}

void frm_Main_Menu::openDBControl(const char* option) {
    ui::Screen* control = frame::loadScreen(QStringLiteral("frm_DBControl"));
    if (!control)
        return;
    if (auto* choice = control->findChild<QRadioButton*>(QString::fromLatin1(option)))
        choice->setChecked(true);
    Glob_Change_Form(this, control, false);
}

void frm_Main_Menu::Opt_Save_List_Click() {
    if (Setting_Options)
        return;
    if (Opt_Save_List->isChecked()) {
        Glob_Save_Pupil_List = true;
        Glob_Clear_Changed_Pupils();
    }
}

void frm_Main_Menu::Opt_No_List_Click() {
    if (Setting_Options)
        return;
    if (Opt_No_List->isChecked())
        Glob_Save_Pupil_List = false;
}

void frm_Main_Menu::cmd_exit_Click() {
    unload();
}

void frm_Main_Menu::mnu_Help_Click(int Index) {
    switch (Index) {
    case 1:
        Glob_Help(this, Help_Context, 1000);
        break;
    case 2:
        Glob_Help(this, Help_Context, HelpContextId);
        break;
    case 3:
        Glob_Help(this, Help_Contents, 0);
        break;
    case 4:
        Glob_Help(this, Help_Help_On_Help, 0);
        break;
    default:
        break;
    }
}
