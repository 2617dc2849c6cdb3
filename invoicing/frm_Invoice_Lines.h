// The invoice editor: the modal dialog in which one invoice of one family
// and its lines are entered or changed by hand. The upper half is the
// invoice (date, reason, notes, and the term or activity date it is for),
// the lower half one line at a time (pupil, course or activity, amount,
// description). Each half has its change mark, the background colour of its
// hidden id box; a field's stored copy is what was last loaded or saved, and
// a field has changed when its box differs from it.
#pragma once

#include "datastore/Shown_Row.h"
#include "invoicing/invoicerules.h"
#include "platform/db/value.h"
#include "platform/ui/screen.h"

#include <QString>

#include <cstdint>
#include <exception>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace db {
class QueryDef;
}

class frm_Invoice_Lines : public ui::Screen {
    Q_OBJECT
public:
    frm_Invoice_Lines();
    ~frm_Invoice_Lines() override;

    static constexpr std::int32_t HelpContextId = 1340;
    static constexpr qint32 ChangedColour = 0x02FFC0C0; // light blue
    static constexpr qint32 ClearColour = 0x00FFFFFF;   // white
    // Wide enough for any currency value with its sign, decimal separator
    // and the group separators a user may type, so a stored amount is never
    // shown cut.
    static constexpr int AmountLength = 32;

    // The entry operation: family, its name and address, the invoice (0 a
    // new one) and the line (0 a new one, -1 none); ok false when the
    // dialog cannot be shown.
    void fIL_Display_Invoice(std::int32_t& FamilyId, QString& FamilyName, QString& Address,
                             std::int32_t& InvoiceId, std::int32_t& LineId, bool& Ok);

    // --- Screen state ------------------------------------------------------------
    std::int32_t Cur_Family_Id = 0;
    std::int32_t Cur_Term_Id = 0;
    db::Value Cur_Activity_Date; // Null: none
    int Term_Pos = -1;
    int Activity_Date_Pos = -1;
    std::int32_t Cur_Pupil_Id = 0, Cur_Course_Id = 0, Cur_Activity_Id = 0;
    int Pupil_Pos = -1, Course_Pos = -1, Activity_Pos = -1;

    // --- Procedures (public so tests drive them as the handlers do) -----------
    void Display_Invoice();
    void Get_Terms();
    void Get_Activity_Dates();
    void Add_New();
    void Clear_Invoice_screen();
    void Clear_highlights();
    bool Check_LostFocus_Invoice(QWidget* Control);
    void Enable_Line_Buttons(bool Flag);
    void Display_Line(std::int32_t LineId);
    void Get_Pupils();
    void Get_Courses();
    void Get_Activities();
    void Clear_Line_screen();
    void Clear_Line_Highlights();
    bool Check_LostFocus_Line(QWidget* Control);

    void cmd_Update_Click();
    void cmd_Cancel_Click();
    void cmd_Add_Line_Click();
    void cmd_Update_Line_Click();
    void cmd_Line_Cancel_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

    // Leaving a field (its focus-out runs these).
    void txt_Date_LostFocus();
    void txt_Reason_LostFocus();
    void txt_Notes_LostFocus();
    void lst_Terms_LostFocus();
    void lst_Activity_Dates_LostFocus();
    void txt_Amount_LostFocus();
    void txt_Description_LostFocus();
    void lst_Courses_LostFocus();
    void lst_Activities_LostFocus();
    // Clicks (also when code sets the selection through selectEntry).
    void lst_Terms_Click();
    void lst_Activity_Dates_Click();
    void lst_Pupils_Click();
    void lst_Courses_Click();
    void lst_Activities_Click();
    // Makes entry Index of a list the selection as the user's click does
    // (-1 removes the selection); the list's click handler runs.
    void selectEntry(QListWidget* List, int Index);

    bool invoiceMarkOn() const;
    // Begins a change of one half of the editor (the invoice or the line,
    // known by its id box) in `Control`: refused with `OtherChanges` while
    // the other half has changes in progress, and when the half shows
    // nothing to change (`What` names it); else the half's id box and the
    // control are marked changed.
    bool Begin_Change(QWidget* Control, QLineEdit* IdBox, const QWidget* OtherIdBox,
                      const QString& OtherChanges, const QString& What);
    bool lineMarkOn() const;
    // The date an activity-date entry stands for (Null for the first).
    db::Value activityDateOf(int Index) const;

    // --- Controls --------------------------------------------------------------------
    QLineEdit* txt_Family_Name = nullptr;
    QLineEdit* txt_Address = nullptr;
    QGroupBox* frame_Invoice = nullptr;
    QLineEdit* txt_Date = nullptr;
    QLineEdit* txt_Reason = nullptr;
    QLineEdit* txt_Notes = nullptr;
    QListWidget* lst_Terms = nullptr;
    QListWidget* lst_Activity_Dates = nullptr;
    QPushButton* cmd_Update = nullptr;
    QPushButton* cmd_Cancel = nullptr;
    QGroupBox* frame_Line = nullptr;
    QListWidget* lst_Pupils = nullptr;
    QListWidget* lst_Courses = nullptr;
    QListWidget* lst_Activities = nullptr;
    QLineEdit* txt_Amount = nullptr;
    QLineEdit* txt_Description = nullptr;
    QPushButton* cmd_Update_Line = nullptr;
    QPushButton* cmd_Line_Cancel = nullptr;
    QPushButton* cmd_Add_Line = nullptr;
    QLineEdit* txt_Invoice_id = nullptr;
    QLineEdit* txt_Line_id = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

    // The stored copies of the paired fields.
    QString Stored_Date, Stored_Reason, Stored_Notes, Stored_Amount, Stored_Description;
    // The line's amount as stored (Null for none): written back as it is
    // while the amount box still shows Stored_Amount.
    db::Value Stored_Amount_Value;
    // The shown invoice's and line's columns as read: a change is written
    // only over them.
    datastore::ShownRow Shown_Invoice, Shown_Line;
    // The line's three lists and amount as shown: a list left as it was is
    // no change, and a stored line's kind is worked out again only when what
    // decides it differs from this.
    invoicing::LineChoice Shown_Choice;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Validate_Data(db::QueryDef& Query);
    bool Validate_Line_Data(db::QueryDef& Query);
    void reportUnexpected(const std::exception& e, const QString& proc,
                          const QString& tag = QStringLiteral("fInvLine"));
    void setStatus(const QString& text);
    void fillLineList(QListWidget* List, const QString& Query,
                      std::initializer_list<std::pair<const char*, db::Value>> Parameters,
                      const QString& TextColumn, const QString& IdColumn, std::int32_t Id,
                      int& Position, bool WithDate = false);
    bool saveInvoice();
    bool saveLine();
    // A failed save of the invoice: the duplicate message, or the error.
    void reportSaveError(const std::exception& e);
    void setListRow(QListWidget* List, int Index);
    // Term and activity date (or course and activity) are never both chosen:
    // the message, and Other loses its selection.
    void refuseBoth(QListWidget* Other, const QString& What, const QString& Choose);
    std::int32_t invoiceId() const;
    std::int32_t lineId() const;
    QString amountText(const db::Value& amount) const;
    // Takes the line's lists and stored amount as now shown for Shown_Choice.
    void keepShownChoice();
    // Leaves the field that has the focus, as leaving the dialog does.
    void leaveField();
};
