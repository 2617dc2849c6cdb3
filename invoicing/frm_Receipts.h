// The receipts screen: a family's account (the panel it shares with the
// invoice screen) with the selected invoice's total, its receipts and what is
// outstanding, the receipt on display, and the commands that record, change
// and delete money received and write a debt off. A move to a family whose
// invoice has no receipt prepares one for the amount outstanding; the two
// "owing" buttons step to the next or previous family that owes money.
//
// Receipts are stored against the invoice whose totals the screen shows,
// never merely the one the list happens to have selected.
#pragma once

#include "datastore/Shown_Row.h"

#include "invoicing/familyaccount.h"
#include "invoicing/invoicerules.h"

class frm_Receipts : public invoicing::AccountScreen {
    Q_OBJECT
public:
    frm_Receipts();

    static constexpr std::int32_t HelpContextId = 1320;
    static constexpr qint32 ChangedColour = 0x02FFC0C0;   // light blue: user change
    static constexpr qint32 AutomaticColour = 0x0000FFFF; // yellow: prepared by the screen
    // Wide enough for any currency value in the currency format.
    static constexpr int AmountLength = 40;

    QString Last_Pay_Method;
    // The invoice whose totals and receipts are shown (0: none).
    std::int32_t Shown_Invoice_Id = 0;

    // --- Procedures (public so tests drive them as the handlers do) -----------
    void Get_Receipts();
    void Calculate_Outstanding();
    void Display_Receipt();
    void Select_Receipt();
    void Setup_Add();
    void cmd_Add_Click();
    void cmd_Update_Click();
    void cmd_Cancel_Click();
    void cmd_Delete_Click();
    void cmd_Bad_Debt_Click();
    void cmd_Next_Owing_Click() { owingCommand(true); }
    void cmd_Prev_Owing_Click() { owingCommand(false); }
    void txt_Amount_LostFocus();
    void txt_Date_LostFocus();
    void txt_Pay_Notes_LostFocus();
    void cmb_Method_Click();
    bool Check_Changes_In_Progress() override;
    void Show_Or_Add_Receipt() override;
    void lst_Receipts_Click();
    void selectReceiptEntry(int Index);

    // The receipt mark: white idle, yellow prepared, light blue user change.
    qint32 receiptMark() const;
    // What the shown invoice owes, has been paid and has outstanding.
    const invoicing::InvoiceAmounts& shownAmounts() const { return amounts_; }

    QLineEdit* txt_Invoice_Total = nullptr;
    QListWidget* lst_Receipts = nullptr;
    QLineEdit* txt_Receipt_Total = nullptr;
    QLineEdit* txt_Outstanding = nullptr;
    QLineEdit* txt_Receipt_id = nullptr;
    QPushButton* cmd_Prev_Owing = nullptr;
    QPushButton* cmd_Next_Owing = nullptr;
    QLineEdit* txt_Amount = nullptr;
    QLineEdit* txt_Date = nullptr;
    QComboBox* cmb_Method = nullptr;
    QLineEdit* txt_Pay_Notes = nullptr;
    QPushButton* cmd_Add = nullptr;
    QPushButton* cmd_Update = nullptr;
    QPushButton* cmd_Cancel = nullptr;
    QPushButton* cmd_Delete = nullptr;
    QPushButton* cmd_Bad_Debt = nullptr;

    // The stored or prepared copies of the receipt fields.
    QString Stored_Amount, Stored_Date, Stored_Method, Stored_Notes;
    // The displayed receipt's columns as read (empty for a new one): a
    // change is written only over them, and a field left alone is written
    // back as stored.
    datastore::ShownRow Shown_Receipt;
    // The amount a prepared receipt was prepared for (what is outstanding,
    // exactly); Null when no receipt is prepared.
    db::Value Prepared_Amount;

protected:
    void Clear_screen() override;
    void lst_Invoices_Click() override;
    void Load_Extra() override;
    void Invoice_List_Emptied() override;
    void Invoice_List_None() override;
    bool Leave_Allowed(bool CrossLink) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Clear_highlights();
    void Check_LostFocus(QWidget* Control);
    bool Validate_Data(db::QueryDef& Query);
    bool Insert_Bad_Debt();
    void owingCommand(bool next);
    void setMark(qint32 colour);
    void reportReceipt(const std::exception& e, const QString& proc);
    // Another user changed the receipt being saved or deleted: the engine's message,
    // and the receipt shown as it now is.
    void showChangedReceipt(const db::EngineError& e, std::int32_t receipt,
                            const QString& failure = QStringLiteral("COULD NOT UPDATE RECEIPT"));

    invoicing::InvoiceAmounts amounts_;
};
