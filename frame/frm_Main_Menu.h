// The main menu: the hub of the program. It opens every work screen and
// every administration screen (each command only while its screen is
// registered, see frame/screenregistry.h), sets what some of them need
// first, switches the collecting of changed pupils on and off, and owns the
// end of the program.
#pragma once

#include "platform/ui/screen.h"

#include <QHash>
#include <QString>

#include <span>

class QAction;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class frm_Main_Menu : public ui::Screen {
    Q_OBJECT
public:
    frm_Main_Menu();
    ~frm_Main_Menu() override;

    static constexpr int HelpContextId = 1070;

    // Switches each command on or off by whether its screen is registered.
    void refreshCommands();

    // Where a command stands: above the frames, in one of the five frames
    // of buttons, or in the menu bar.
    enum class Place { Top, Pupils, Courses, Activities, Invoicing, Reports, Options, Bar, Help };

    // What a command sets before its screen is shown: the screens read
    // these when they are activated.
    enum class Preset {
        None,
        PupilId,        // Glob_Pupil_Id := -1 (the first pupil)
        HandOverIds,    // the invoice, family and pupil ids := -1
        FamilyTransfer, // loaded first, its txt_Xfer_Id emptied (the first family)
        ControlOption,  // loaded first, the option named by the command chosen
        PressButton,    // the same as the "Change Data&base" button
    };

    // One command of the menu: a button or a menu entry, the screen it
    // opens and what it sets first.
    struct Command {
        const char* control;
        const char* caption;
        const char* screen;
        Place place;
        Preset preset = Preset::None;
        const char* option = nullptr; // ControlOption: the option to choose
        bool separatorBefore = false; // menu entries
    };
    // The table of every command, each frame's buttons top to bottom and
    // each menu's entries in order: it builds the buttons and the entries
    // and dispatches both, and the tests walk the menu by it.
    static std::span<const Command> commands();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void buildControls();
    void buildMenus();
    QAction* addAction(QWidget* menu, const char* name, const QString& caption);
    // Sets what the command's screen needs first, then switches to it.
    void runCommand(const Command& command);

    void Opt_Save_List_Click();
    void Opt_No_List_Click();
    void cmd_exit_Click();
    void mnu_Help_Click(int Index);

    bool Setting_Options = false;
    int registryListener_ = 0;

    // Commands switched on and off by the registry: control -> screen.
    QHash<QObject*, QString> commands_;

public:
    QPushButton* cmd_Change_Database = nullptr;
    QLabel* lbl_Current_DB_Name = nullptr;
    QGroupBox* frame_Pupils = nullptr;
    QGroupBox* Frame_Changes = nullptr;
    QGroupBox* frame_Courses = nullptr;
    QGroupBox* Frame_Activities = nullptr;
    QGroupBox* Frame_Invoicing = nullptr;
    QGroupBox* Frame_Reports = nullptr;
    QRadioButton* Opt_Save_List = nullptr;
    QRadioButton* Opt_No_List = nullptr;
    QAction* cmd_exit = nullptr;
    QAction* mnu_Change_database = nullptr;
};
