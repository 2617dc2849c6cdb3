// Automated invoicing ("Automated Invoicing"): raises invoices in bulk for
// terms or activity dates by running the school's invoicing script files,
// runs any script file the user picks, and deletes invoices in bulk.
//
// Every time the screen becomes active it turns the selection lists of the
// report criteria (or the changed-pupil list) into the work tables
// Tmp_Terms, Tmp_Courses, Tmp_Activities and Tmp_Pupils and shows what was
// chosen (invoicing/autoinvoicing.h); the runs and deletions work on those
// tables as that activation left them. A term run is the course-cost
// script, the cost check and the term script, each script in a transaction
// of its own; an activity run is the activity script.
#pragma once

#include "invoicing/autoinvoicing.h"
#include "platform/ui/screen.h"

#include <array>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ui {
class RunButtons;
}

class frm_Auto_Invoice : public ui::Screen {
    Q_OBJECT
public:
    frm_Auto_Invoice();

    static constexpr int HelpContextId = 1370;

    // Summary rows 0 to 4: terms, courses, activities, pupils, activity dates.
    std::array<QLabel*, 5> lbl_All{};
    std::array<QLabel*, 5> lbl_Reqmnt{};
    QLabel* lbl_Term_Name = nullptr;
    QLabel* lbl_Activity_Date = nullptr;
    QGroupBox* frame_Params = nullptr;
    QGroupBox* Frame_Which_Pupils = nullptr;
    QRadioButton* Opt_Saved_List = nullptr;
    QRadioButton* Opt_Selected = nullptr;
    QGroupBox* frame_Changed = nullptr;
    QListWidget* lst_Selected_Pupils = nullptr;
    QGroupBox* frame_Inserts = nullptr;
    QPushButton* cmd_Insert_Term = nullptr;
    QPushButton* cmd_Insert_Activities = nullptr;
    QGroupBox* frame_Delete_Selected = nullptr;
    QPushButton* cmd_Del_Sel_Activities = nullptr;
    QPushButton* cmd_Del_Sel_Terms = nullptr;
    QGroupBox* frame_Deletes = nullptr;
    QPushButton* cmd_Del_All = nullptr;
    QPushButton* cmd_Del_Paid_All = nullptr;
    QGroupBox* frame_Scripts = nullptr;
    QLabel* lbl_FileName = nullptr;
    QLineEdit* txt_Filename = nullptr;
    QPushButton* cmd_Do = nullptr;
    QPushButton* cmd_Script_Select = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Criteria = nullptr;
    QAction* mnu_Script = nullptr;
    QAction* mnu_View_Errors = nullptr;
    QAction* mnu_Help = nullptr;

    // The selection. Refresh_Criteria is what every activation
    // does: the pupil options set, the work tables and the summary rebuilt
    // from the lists, the pupil list filled.
    void Refresh_Criteria();
    void Show_Criteria();
    void Setup_Pupil_List();
    void Opt_Saved_List_Click();
    void Opt_Selected_Click();

    // The runs, scripts and deletions.
    void cmd_Insert_Term_Click();
    void cmd_Insert_Activities_Click();
    void cmd_Do_Click();
    void Choose_Script_File();
    void cmd_Del_All_Click();
    void cmd_Del_Paid_All_Click();
    void cmd_Del_Sel_Activities_Click();
    void cmd_Del_Sel_Terms_Click();

    void mnu_Criteria_Click();
    void mnu_View_Errors_Click();
    void mnu_Script_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    // What the term and activity runs are told of this screen.
    autoinvoicing::RunScreen runScreen();
    // The status a run ends with: its runner's result text, or "Insert
    // Invoices abandoned" when a check stopped it.
    void showRunEnd(const autoinvoicing::RunResult& Run);
    // The summary row's amount from its list, or "?" after a failed fill.
    void showAmount(int row, quint8 status);

    ui::RunButtons* runs_ = nullptr;
};
