// The invoice screen: a family's account (the panel it shares with the
// receipts screen) with the lines of the selected invoice, and the commands
// that add, change and delete invoices and lines. Additions and changes are
// made in the invoice editor, opened modally; the screen itself writes only
// when it deletes, and then only what it showed: an invoice or a line
// another user changed, or an invoice given a line, since it was shown is
// not deleted.
#pragma once

#include "datastore/Shown_Row.h"
#include "invoicing/familyaccount.h"

#include <QHash>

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
    void Invoice_Listed(const db::Recordset& Invoice) override;

private:
    // Another user changed what was to be deleted: the engine's message, and
    // the invoice shown as it is now stored.
    void showChangedInvoice(const db::EngineError& e, std::int32_t invoice);

    // Each listed invoice's row of Invoices, and each listed line's row of
    // Invoice_Lines, as read for the lists: the lists show display texts,
    // while a deletion checks the stored columns.
    QHash<std::int32_t, datastore::ShownRow> Shown_Invoices;
    QHash<std::int32_t, datastore::ShownRow> Shown_Lines;
    std::int32_t Shown_Lines_Invoice = 0; // the invoice whose lines are listed
};
