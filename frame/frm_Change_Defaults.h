// The change-defaults screen: the error-log file, the report output and
// report format folders, the report list file, the script folder and the
// three invoicing scripts, and where the report list and the scripts are
// kept (the settings, or the system row of each database). Each new value is
// checked when its field is left; "Use &New Values" stores the changed ones.
#pragma once

#include "datastore/Shown_Row.h"
#include "platform/ui/screen.h"
#include "services/Globals.h"

#include <QString>

#include <array>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frm_Change_Defaults : public ui::Screen {
    Q_OBJECT
public:
    frm_Change_Defaults();

    static constexpr qint32 HelpContextID = 1050;
    // A field equal to its current value: plain white, not palette-relative.
    static constexpr qint32 ColourUnchanged = 0x00FFFFFF;

    // Current values (bordered labels) and new values (text boxes), rows 1 to 8.
    QLabel* lbl_old_logfile = nullptr;
    QLabel* lbl_old_report_dir = nullptr;
    QLabel* lbl_old_Repfmt_dir = nullptr;
    QLabel* lbl_old_RepLst_File = nullptr;
    QLabel* lbl_old_user_dir = nullptr;
    QLabel* lbl_old_CrTermInv_File = nullptr;
    QLabel* lbl_old_CrActInv_File = nullptr;
    QLabel* lbl_Old_CrCosts_File = nullptr;
    QLineEdit* txt_logfile = nullptr;
    QLineEdit* txt_Report_dir = nullptr;
    QLineEdit* txt_Repfmt_dir = nullptr;
    QLineEdit* txt_RepLst_File = nullptr;
    QLineEdit* txt_user_dir = nullptr;
    QLineEdit* txt_CrTermInv_File = nullptr;
    QLineEdit* txt_CrActInv_File = nullptr;
    QLineEdit* txt_CrCosts_File = nullptr;
    // The control array of "Display Files" buttons, by index (objects named
    // "cmd_Select_<index>").
    std::array<QPushButton*, 8> cmd_Select{};

    QRadioButton* Opt_Store_Registry = nullptr;
    QRadioButton* Opt_Store_DB = nullptr;
    QLineEdit* txt_Store = nullptr;  // hidden: "1" or "2"
    QLabel* lbl_Old_Store = nullptr; // hidden: the style when first shown

    QPushButton* cmd_Reset = nullptr;
    QPushButton* cmd_Reject = nullptr;
    QPushButton* cmd_Accept = nullptr;
    QPushButton* cmd_exit = nullptr; // hidden, pressed by the Exit menu

    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    enum class Check { LogFile, Folder, ExistingFile };
    struct Row {
        QLabel* current = nullptr;
        QLineEdit* box = nullptr;
        QString Startup_Settings::*field = nullptr;
        Check kind = Check::Folder;
        int selectIndex = 0;
        QString fileError; // text before the file test's error (existing-file rows)
    };

    void cmd_Accept_Click();
    void cmd_Reject_Click();
    void cmd_Reset_Click();
    void cmd_Select_Click(int Index);
    void cmd_exit_Click();
    void mnu_Help_Click();
    void Opt_Store_DB_Click();
    void Opt_Store_Registry_Click();

    void Show_Values();
    // Keeps the system row's file locations as they stand when shown.
    void rememberShownLocations();
    // Another user changed the locations after they were shown: nothing was
    // stored; the engine's message, then the locations as they now are.
    void showChangedLocations(const db::EngineError& e);
    bool Check_Dir(const QString& Current, const QString& New);
    bool Check_Log_File();
    bool checkExistingFile(const Row& row);
    // The leave check of a row (its Validate handler).
    void validateRow(int row, bool& Cancel);
    int rowOfSelect(int index) const;
    void colourByChange(const Row& row);
    bool changedAfterTrim() const;
    void leave();

    std::array<Row, 8> rows_;
    // The system row's file locations as read when shown; a store writes
    // over exactly these.
    datastore::ShownRow Shown_Locations;
    Startup_Settings Current_Values;
    Startup_Settings Default_Values;
    bool First_Activate = false;
};
