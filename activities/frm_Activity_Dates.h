// The dates on which activities take place, each with a title, kept through
// the record screen pattern. A date ties the activity registers, the
// activity invoices and their receipts together: the screen shows how many
// of each use the date on screen, refuses to delete a date in use, and
// moves the register entries (and, after asking, drops the invoices) of a
// date that is moved, all in one transaction with the row.
#pragma once

#include "screenkit/recordscreen.h"

class frm_Activity_Dates : public screenkit::RecordScreen {
    Q_OBJECT
public:
    frm_Activity_Dates();

    QLineEdit* txt_Activity_Title = nullptr;
    QLineEdit* txt_Date = nullptr;
    QLineEdit* txt_Exam_Results = nullptr;
    QLineEdit* txt_Invoices = nullptr;
    QLineEdit* txt_Receipts = nullptr;

    void Setup_List() override;
    void Move_Selected(std::int32_t Id) override;
    void Display_Data();
    void cmd_Update_Click() override;

protected:
    void Validate_Data(bool& Result) override;
    bool Deletion_Rule(std::int32_t Id) override;
    bool Find_After_Delete(const QString& Name) override;
    void Clear_Extra() override;
    void Reposition_Extra() override;

private:
    struct Usage {
        qint64 entries = -1, invoices = -1, receipts = -1;
        bool inUse() const { return entries != 0 || invoices != 0 || receipts != 0; }
    };
    // Counts what uses the date; a count that cannot be made is -1.
    Usage countUsage(const db::Value& date);
    void showUsage(const Usage& usage);
    void dropChange(const QString& status);

    // The dates of the quick-find entries, in the list's order: an entry is
    // found again by its date, so two dates of one title stay apart.
    QList<db::Value> listDates_;
};
