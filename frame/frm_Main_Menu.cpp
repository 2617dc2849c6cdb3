/*
 * Builds the main menu from a single table of commands and sends each click back through that
 * table to the screen it names. Buttons and menu entries are kept in one map with their screen
 * names, so a command is switched on or off as its screen enters or leaves the registry.
 * Activation is the hub: it ends the program when that was asked for, sends the user to choose a
 * database when none is open, and otherwise brings the display up to date. Some commands first
 * reset shared ids or set a control on the target screen. Setting_Options keeps the two list
 * options from acting while code sets them.
 */
#include "frame/frm_Main_Menu.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/Main.h"
#include "frame/screenregistry.h"
#include "platform/ui/colours.h"
#include "platform/ui/ending.h"
#include "services/Global_Libraries.h"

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
// The View Log entry looks its screen up by name, so without this registration it would stay
// switched off.
BREVALTO_REGISTER_SCREEN(frm_auditlog);

namespace {

using Command = frm_Main_Menu::Command;
using Place = frm_Main_Menu::Place;
using Preset = frm_Main_Menu::Preset;

// Every command of the menu, each frame's buttons top to bottom and each
// menu's entries in order. Buttons and entries are built from it and
// dispatched through it, and a command is switched on while its screen is
// registered.
const Command Commands[] = {
    {"cmd_Change_Database", "Change Data&base", "frm_DBChange", Place::Top},

    {"cmd_Pupils", "&Pupils", "frm_Pupil", Place::Pupils, Preset::PupilId},
    {"cmd_Families", "&Families", "frm_Family", Place::Pupils, Preset::FamilyTransfer},
    {"cmd_Teachers", "&Teachers", "frm_Teachers", Place::Pupils},
    {"cmd_Sizes", "Pupil Si&zes", "frm_Size", Place::Pupils},
    {"cmd_Import", "&Import Pupils", "frm_Pupil_Import", Place::Pupils},

    {"cmd_Courses", "&Courses", "frm_Courses", Place::Courses},
    {"cmd_Reg_Course", "Course Re&gister", "frm_Register", Place::Courses},
    {"cmd_Dates", "Term &Dates", "frm_Dates", Place::Courses},

    {"cmd_Exam", "&Activities", "frm_Exam", Place::Activities},
    {"cmd_Exam_Register", "Activity Register", "frm_ExamRegister", Place::Activities},
    {"cmd_Exam_Dates", "Activity Dates", "frm_Activity_Dates", Place::Activities},
    {"cmd_Exam_Times", "&Exam Times", "frm_ExamList", Place::Activities},
    {"cmd_Exam_Results", "Results", "frm_ExamTimes", Place::Activities},

    {"cmd_Receipts", "Mone&y Received", "frm_Receipts", Place::Invoicing, Preset::HandOverIds},
    {"cmd_Invoices", "Ma&nual  Invoices", "frm_Invoices", Place::Invoicing, Preset::HandOverIds},
    {"cmd_Auto_Invoice", "A&utomated Invoices", "frm_Auto_Invoice", Place::Invoicing},

    {"cmd_Standard_Text", "Report &Messages", "frm_Standard_Text", Place::Reports},
    {"cmd_Select_Parameters", "Report   &Selections", "frm_Report_Params", Place::Reports},
    {"cmd_Reports", "&Run Reports", "frm_Reports", Place::Reports},

    {"mnu_Change_Defaults", "Change &Defaults", "frm_Change_Defaults", Place::Options},
    {"mnu_Preferences", "&Preferences", "frm_Preferences", Place::Options},
    {"mnu_Change_database", "&Change Database", "frm_DBChange", Place::Options, Preset::PressButton,
     nullptr, true},
    {"mnu_Refresh_db", "Re&fresh Database", "frm_DBControl", Place::Options, Preset::ControlOption,
     "opt_refresh"},
    {"mnu_repair_db", "&Repair Database", "frm_DBControl", Place::Options, Preset::ControlOption,
     "opt_repair"},
    {"mnu_Backup_db", "&Backup Database", "frm_DBControl", Place::Options, Preset::ControlOption,
     "opt_backup"},
    {"mnu_UpgradeDB", "&Upgrade Database", "frm_DBControl", Place::Options, Preset::ControlOption,
     "opt_Upgrade"},
    {"mnu_db_stats", "Database &Statistics", "frm_db_stats", Place::Options, Preset::None, nullptr,
     true},

    {"mnu_View_Auditlog", "&View Log", "frm_auditlog", Place::Bar},

    {"mnu_About", "&About", "frm_About", Place::Help, Preset::None, nullptr, true},
};

// The five frames of buttons: where the first button stands and the step
// to the next (twips).
struct ButtonColumn {
    Place place;
    // Measured from the top of the frame. A button further down stands at first plus its index
    // times step.
    int first;
    int step;
};
// The steps must suit the frame heights set in buildControls. The five Pupils buttons end at 360 +
// 4 * 760 + 495 = 3895 inside a height of 4155, and the five Activities buttons at 330 + 4 * 590 +
// 495 = 3185 inside 3300.
const ButtonColumn Columns[] = {
    {Place::Pupils, 360, 760},    {Place::Courses, 360, 620}, {Place::Activities, 330, 590},
    {Place::Invoicing, 400, 750}, {Place::Reports, 400, 750},
};

// The menu that listens for screens closed by their close box.
frm_Main_Menu*& listeningMenu() {
    // Returned by reference so that the constructor and destructor can change it. It is null while
    // no menu listens.
    static frm_Main_Menu* menu = nullptr;
    return menu;
}

// The help menu's four entries, mnu_Help(1) to mnu_Help(4). The fourth
// opens the help on using help.
const char* const HelpCaptions[] = {"How to &Get Help", "About This &Screen", "Help on &Brevalto",
                                    "&Help on Help"};

} // namespace

std::span<const frm_Main_Menu::Command> frm_Main_Menu::commands() {
    // The table lives as long as the program, so the span and references to its entries stay
    // valid.
    return Commands;
}

frm_Main_Menu::frm_Main_Menu() : ui::Screen(QStringLiteral("frm_Main_Menu")) {
    setWindowTitle(QStringLiteral("BREVALTO Main Menu"));
    ui::place(this, 0, 0, 9600, 7200);
    // Both builders add to commands_, so refreshCommands has to follow them to give every button
    // and entry its first state.
    buildMenus();
    buildControls();
    refreshCommands();
    // The listener holds a pointer to this menu, so its number is kept for the destructor to
    // remove it.
    registryListener_ = frame::addRegistryListener([this] { refreshCommands(); });
    // A work screen closed by its close box without going back through the
    // screen switch would leave the program running with nothing on show
    // (and refuse every later start as a second copy): the switch then
    // shows whatever that screen was opened from.
    listeningMenu() = this;
    ui::setCloseBoxListener([this](ui::Screen* closed) {
        // Nothing is switched when the menu itself was closed, while the program is ending, or
        // when the menu is not loaded.
        if (closed == this || frame::programEnding() || !isLoaded())
            return;
        // One visible screen is enough to leave things alone: the user still has somewhere to go
        // on from.
        for (ui::Screen* s : ui::loadedScreens())
            if (s->isVisible())
                return;
        Glob_Change_Form(closed, nullptr, false);
    });
}

frm_Main_Menu::~frm_Main_Menu() {
    // A menu made again before this one is deleted listens in its place.
    if (listeningMenu() == this) {
        // The close-box listener captures this menu, so it must not outlive it.
        ui::setCloseBoxListener(nullptr);
        listeningMenu() = nullptr;
    }
    // Unlike the close-box listener, which a newer menu may have replaced, this registration
    // belongs to this menu alone and is removed in either case.
    frame::removeRegistryListener(registryListener_);
}

// --- Layout ------------------------------------------------------------------

void frm_Main_Menu::buildControls() {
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
    // Frame_Changes is left out because it holds the two list options and no commands.
    const std::pair<Place, QGroupBox*> frames[] = {
        {Place::Pupils, frame_Pupils},         {Place::Courses, frame_Courses},
        {Place::Activities, Frame_Activities}, {Place::Invoicing, Frame_Invoicing},
        {Place::Reports, Frame_Reports},
    };

    // Commands placed under Options, Bar or Help match no frame, so their button stays null and
    // they are skipped here; buildMenus makes their entries.
    for (const Command& c : Commands) {
        QPushButton* button = nullptr;
        if (c.place == Place::Top) {
            button = new QPushButton(QString::fromLatin1(c.caption), this);
            ui::place(button, 440, 90, 2600, 450);
            cmd_Change_Database = button;
        }
        for (const ButtonColumn& column : Columns) {
            if (column.place != c.place)
                continue;
            QGroupBox* frame = nullptr;
            for (const auto& [place, box] : frames)
                if (place == c.place)
                    frame = box;
            // The buttons already in the frame give the position, so table order is screen order.
            // cmd_Teachers is the third Pupils command: index 2, top 360 + 2 * 760 = 1880. A push
            // button put into a frame by other means would shift those after it.
            const int index = int(frame->findChildren<QPushButton*>().size());
            button = new QPushButton(QString::fromLatin1(c.caption), frame);
            ui::place(button, 250, column.first + index * column.step, 2100, 495);
        }
        if (!button)
            continue;
        button->setObjectName(QString::fromLatin1(c.control));
        commands_.insert(button, QString::fromLatin1(c.screen));
        // Capturing c by reference is sound because it refers to an entry of the static table and
        // not to a copy local to the loop.
        connect(button, &QPushButton::clicked, this, [this, &c] { runCommand(c); });
    }

    Opt_Save_List = new QRadioButton(QStringLiteral("make a list of pupils"), Frame_Changes);
    Opt_Save_List->setObjectName(QStringLiteral("Opt_Save_List"));
    ui::place(Opt_Save_List, 200, 330, 2250, 300);
    Opt_No_List = new QRadioButton(QStringLiteral("Ignore"), Frame_Changes);
    Opt_No_List->setObjectName(QStringLiteral("Opt_No_List"));
    ui::place(Opt_No_List, 200, 690, 2250, 300);
    // Checked before the signals are connected, so building the menu does not run the option
    // handlers.
    Opt_No_List->setChecked(true);
    // toggled is sent when a button is cleared as well as when it is checked, so one choice by the
    // user calls both handlers, and each tests its own button.
    connect(Opt_Save_List, &QRadioButton::toggled, this, [this] { Opt_Save_List_Click(); });
    connect(Opt_No_List, &QRadioButton::toggled, this, [this] { Opt_No_List_Click(); });
}

QAction* frm_Main_Menu::addAction(QWidget* menu, const char* name, const QString& caption) {
    // The screen is the parent and so owns the action; adding it to a menu does not hand over
    // ownership.
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    menu->addAction(action);
    return action;
}

void frm_Main_Menu::buildMenus() {
    QMenuBar* bar = menuBar();
    // Entries appear in the order they are added, which puts Exit first, then Options, View Log
    // and Help.
    cmd_exit = addAction(bar, "cmd_exit", QStringLiteral("E&xit"));
    connect(cmd_exit, &QAction::triggered, this, [this] { cmd_exit_Click(); });

    auto addCommands = [this](QWidget* menu, Place place) {
        for (const Command& c : Commands) {
            if (c.place != place)
                continue;
            // The menu bar is no QMenu, so a separator asked for by a command placed directly on
            // the bar is passed over.
            if (c.separatorBefore)
                if (auto* m = qobject_cast<QMenu*>(menu))
                    m->addSeparator();
            QAction* action = addAction(menu, c.control, QString::fromLatin1(c.caption));
            commands_.insert(action, QString::fromLatin1(c.screen));
            connect(action, &QAction::triggered, this, [this, &c] { runCommand(c); });
            if (QLatin1String(c.control) == QLatin1String("mnu_Change_database"))
                mnu_Change_database = action;
        }
    };

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnu_Options"));
    addCommands(options, Place::Options);
    addCommands(bar, Place::Bar);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnu_Help_Menu"));
    // The index runs from 1 to 4 to match the cases in mnu_Help_Click, while the captions are
    // counted from 0: entry 4 takes HelpCaptions[3].
    for (int index = 1; index <= 4; ++index) {
        const QByteArray name = "mnu_Help_" + QByteArray::number(index);
        QAction* action =
            addAction(help, name.constData(), QString::fromLatin1(HelpCaptions[index - 1]));
        connect(action, &QAction::triggered, this, [this, index] { mnu_Help_Click(index); });
    }
    addCommands(help, Place::Help);
}

void frm_Main_Menu::refreshCommands() {
    // Actions and buttons have no common base with setEnabled, hence the two casts. Commands that
    // name the same screen change together, as the button and the menu entry for frm_DBChange do.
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
    // Set while loading so that changes to the options are ignored until the first activation
    // clears it.
    Setting_Options = true;
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_Pupils, 0x02FFC0FF);
    ui::setBackColour(frame_Courses, 0x02C0FFFF);
    ui::setBackColour(Frame_Activities, 0x02FFC0C0);
    ui::setBackColour(Frame_Reports, 0x02008000);
    ui::setBackColour(Frame_Invoicing, 0x02FFFFC0);
    ui::setBackColour(Frame_Changes, 0x02FFFFC0);
    // The option buttons copy the frame's colour, so the frame has to be coloured first.
    ui::setBackColour(Opt_No_List, ui::backColour(Frame_Changes));
    ui::setBackColour(Opt_Save_List, ui::backColour(Frame_Changes));
    refreshCommands();
}

void frm_Main_Menu::Form_Activate() {
    // A request to end goes before everything else, so that no database is asked for and no other
    // screen opened on the way out.
    if (ui::endingRequested()) {
        // The system's request is carried out once the event loop has
        // stopped (main), never from inside a screen's own code.
        if (!ui::endingAskedBySystem())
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

    // Pressing the button below opens another screen, and this menu may be unloaded or deleted
    // before the call returns. The guarded pointer turns null on deletion, so the test after the
    // call touches no dead object.
    QPointer<frm_Main_Menu> self(this);
    if (DB_Database_Name.isEmpty() || Glob_Settings.Default_DB.trimmed().isEmpty()) {
        lbl_Current_DB_Name->setText(QString());
        ui::pressButton(cmd_Change_Database);
        if (!self || !isLoaded())
            return;
    } else {
        Path_Parts parts;
        // The setting holds a path, and only its name part is shown.
        Glob_Split_Path(Glob_Settings.Default_DB, parts);
        lbl_Current_DB_Name->setText(parts.Name);
    }

    // The options are set from the stored choice with the flag up. Otherwise checking
    // Opt_Save_List could run its handler and clear the list of changed pupils merely because the
    // menu was shown again.
    Setting_Options = true;
    if (Glob_Save_Pupil_List)
        Opt_Save_List->setChecked(true);
    else
        Opt_No_List->setChecked(true);
    Setting_Options = false;
}

void frm_Main_Menu::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // Help is told to quit before the question is asked, so this happens even if the user then
    // decides to stay.
    Glob_Help(this, Help_Quit, 0);
    // The end procedure's own unloading of this screen asks nothing.
    if (frame::programEnding())
        return;
    // Only an unload started by code, as from the Exit entry, asks for confirmation. Other ways of
    // closing, and an end already requested, go straight to the end procedure.
    if (UnloadMode == ui::UnloadFromCode && !ui::endingRequested()) {
        ui::messageBox(QStringLiteral("Have you finished working with BREVALTO?"),
                       ui::MbYesNo + ui::MbQuestion, ui::AnswerNo);
        // The reply is read from the global Glob_Answer. Anything but Yes cancels the unload and
        // keeps the menu.
        if (Glob_Answer != ui::AnswerYes) {
            Cancel = 1;
            return;
        }
    }
    Glob_End_Program(this);
}

// --- Commands ----------------------------------------------------------------

void frm_Main_Menu::runCommand(const Command& command) {
    const QString screen = QString::fromLatin1(command.screen);
    switch (command.preset) {
    case Preset::None:
        break;
    case Preset::PupilId:
        // Resets the shared id, so that frm_Pupil does not start from the pupil an earlier screen
        // left there.
        Glob_Pupil_Id = -1;
        break;
    case Preset::HandOverIds:
        Glob_Invoice_Id = -1;
        Glob_Family_Id = -1;
        Glob_Pupil_Id = -1;
        break;
    case Preset::PressButton:
        // The menu entry takes the same path as the button. Its own screen name in the table then
        // only decides whether the entry is switched on.
        ui::pressButton(cmd_Change_Database);
        return;
    case Preset::FamilyTransfer:
    case Preset::ControlOption: {
        // The preset is a control of the screen: it is loaded first, and
        // its activation reads the preset.
        ui::Screen* target = frame::loadScreen(screen);
        // Without a loaded screen there is nothing to preset, and the menu stays on show.
        if (!target)
            return;
        if (command.preset == Preset::FamilyTransfer) {
            if (auto* xfer = target->findChild<QLineEdit*>(QStringLiteral("txt_Xfer_Id")))
                xfer->setText(QString());
        } else if (auto* choice =
                       target->findChild<QRadioButton*>(QString::fromLatin1(command.option))) {
            // For mnu_Backup_db this checks opt_backup on frm_DBControl, whose activation then
            // shows only the backup command. A control that is not found is passed over, and the
            // screen is still shown.
            choice->setChecked(true);
        }
        Glob_Change_Form(this, target, false);
        return;
    }
    }
    // Reached by commands with no preset and by those that only reset ids; the other presets have
    // returned above.
    frame::openScreen(this, screen);
}

void frm_Main_Menu::Opt_Save_List_Click() {
    if (Setting_Options)
        return;
    if (Opt_Save_List->isChecked()) {
        // Choosing to keep a list starts it empty, so pupils changed earlier are not carried into
        // it.
        Glob_Save_Pupil_List = true;
        Glob_Clear_Changed_Pupils();
    }
}

void frm_Main_Menu::Opt_No_List_Click() {
    if (Setting_Options)
        return;
    // Switching the list off stops it but does not clear what it holds; that happens when it is
    // next switched on.
    if (Opt_No_List->isChecked())
        Glob_Save_Pupil_List = false;
}

void frm_Main_Menu::cmd_exit_Click() {
    // Unloading passes through Form_QueryUnload, where the user is asked and the program is ended,
    // so nothing is ended here directly.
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
