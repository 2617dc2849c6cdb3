// The invoice screen: a family's account (the panel it shares with the
// receipts screen) with the lines of the selected invoice, and the commands
// that add, change and delete invoices and lines. Additions and changes are
// made in the invoice editor, opened modally; the screen itself writes only
// when it deletes.
#pragma once

#include "invoicing/familyaccount.h"

class frm_Invoices : public invoicing::AccountScreen {
    Q_OBJECT
public:
    frm_Invoices();

    static constexpr std::int32_t HelpContextId = 1330;

    void Get_Invoice_Lines();
    void cmd_Setup_Lines_Screen(int Mode);
    void cmd_Add_Invoice_Click();
    void cmd_Add_Line_Click();
    void cmd_Change_Invoice_Click();
    void cmd_Change_Line_Click();
    void cmd_Delete_Invoice_Click();
    void cmd_Delete_Line_Click();

    QLabel* lbl_Lines = nullptr;
    QListWidget* lst_Lines = nullptr;
    QLineEdit* txt_Invoice_id = nullptr;
    QPushButton* cmd_Add_Invoice = nullptr;
    QPushButton* cmd_Change_Invoice = nullptr;
    QPushButton* cmd_Delete_Invoice = nullptr;
    QPushButton* cmd_Add_Line = nullptr;
    QPushButton* cmd_Change_Line = nullptr;
    QPushButton* cmd_Delete_Line = nullptr;

protected:
    void Clear_screen() override;
    void lst_Invoices_Click() override;
    void Load_Extra() override;
    void Invoice_List_Emptied() override;
};
