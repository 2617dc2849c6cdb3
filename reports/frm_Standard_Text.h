// The standard texts editor: the one row of Standard_Values (key 1) that the
// report files and the invoicing scripts read: the school's name and
// address, payment details, arrival notes and notices for each kind of
// activity, discount texts and values, the VAT notices and percentages, and
// the six dress measurement headings. Changes reach the row only through
// Update.
#pragma once

#include "platform/ui/screen.h"

#include <QString>

#include <array>
#include <vector>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace data {
class RecordSource;
}

class frm_Standard_Text : public ui::Screen {
    Q_OBJECT
public:
    frm_Standard_Text();

    static constexpr qint32 HelpContextID = 1300;
    static constexpr qint32 ColourChanged = 0x02FFC0C0;
    static constexpr qint32 ColourPlain = 0x00FFFFFF;

    data::RecordSource* Data1 = nullptr;
    QTabWidget* SSTab1 = nullptr;

    QPlainTextEdit* txt_School_Name = nullptr;
    QPlainTextEdit* txt_Principle = nullptr;
    QPlainTextEdit* txt_Address = nullptr;
    QPlainTextEdit* txt_Phone = nullptr;
    QPlainTextEdit* txt_Cheque_Payments = nullptr;
    QPlainTextEdit* txt_Course_Payment_Details = nullptr;
    QPlainTextEdit* txt_Discounts = nullptr;
    QPlainTextEdit* txt_Notice_Period = nullptr;
    QLineEdit* txt_Deflt_Course_Hourly_Rate = nullptr;
    QPlainTextEdit* txt_Exam_Payment = nullptr;
    QPlainTextEdit* txt_Exam_Arrival = nullptr;
    QPlainTextEdit* txt_Exam_Notices = nullptr;
    QLineEdit* txt_Deflt_Exam_Hourly_Rate = nullptr;
    QPlainTextEdit* txt_Show_Payment_Details = nullptr;
    QPlainTextEdit* Txt_Show_Arrival = nullptr;
    QPlainTextEdit* txt_Show_Notices = nullptr;
    QLineEdit* txt_Show_Cost_per_Pupil = nullptr;
    QPlainTextEdit* txt_Outing_Payment_Details = nullptr;
    QPlainTextEdit* txt_Outing_Arrival = nullptr;
    QPlainTextEdit* txt_Outing_Notices = nullptr;
    QPlainTextEdit* txt_Comp_Payment_Details = nullptr;
    QPlainTextEdit* txt_Comp_Arrival = nullptr;
    QPlainTextEdit* txt_Comp_Notices = nullptr;
    QPlainTextEdit* txt_Spare_Payment_Details = nullptr;
    QPlainTextEdit* txt_Spare_Arrival = nullptr;
    QPlainTextEdit* txt_Spare_Notices = nullptr;
    std::array<QLineEdit*, 8> txt_Discount_descr{};
    std::array<QLineEdit*, 8> txt_Discount_Value{};
    QPlainTextEdit* txt_VAT_Regn_Notice = nullptr;
    QPlainTextEdit* txt_VAT_Notice = nullptr;
    QPlainTextEdit* Txt_VAT_Included = nullptr;
    std::array<QLineEdit*, 6> txt_VAT_Percent{};
    QLineEdit* txt_VAT_Type = nullptr; // hidden: "1", "2" or "3"
    QRadioButton* Opt_VAT_None = nullptr;
    QRadioButton* Opt_VAT_in_Total = nullptr;
    QRadioButton* Opt_VAT_Script = nullptr;
    std::array<QLineEdit*, 6> txtArrDresses{};
    QPushButton* cmd_Reset_Dresses = nullptr;
    QPushButton* cmd_Update = nullptr;
    QPushButton* cmd_Cancel = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

    void cmd_Update_Click();
    void cmd_Cancel_Click();
    void cmd_Reset_Dresses_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void Setup_Controls();
    void Check_LostFocus(QWidget* Field);
    void txt_VAT_Type_Change();
    void Validate_Data(bool& Result);
    void Reset_Colours();
    // A name of blanks (a new database holds one) shown as empty, the box
    // unchanged, so that the file keeps it until a name is typed.
    void showBlankNameAsEmpty();
    void reportUnexpected(const std::exception& e, const QString& module, const QString& proc);

    // Building the screen.
    void layOutSchool();
    void layOutKindTabs();
    void layOutValuesTab();
    void layOutVatTab();
    void layOutSizingTab();
    void connectEvents();
    // A bound text of several lines, or a one-line value, with its caption
    // to the left; both join the bound fields.
    QPlainTextEdit* addText(QWidget* parent, const char* name, const QString& caption, int left,
                            int top, int captionWidth, int width, int height);
    QLineEdit* addValue(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int captionWidth, int width);
    QWidget* addTab(const QString& caption);
    QWidget* addKindTab(const QString& caption, const char* pay, const QString& payCaption,
                        const char* arrival, const QString& arrivalCaption, const char* notices,
                        const QString& noticesCaption, QPlainTextEdit*& payBox,
                        QPlainTextEdit*& arrivalBox, QPlainTextEdit*& noticesBox);

    std::vector<QWidget*> fields_;      // every bound text box, txt_VAT_Type last
    QLineEdit* txt_stndrd_id = nullptr; // hidden: the row's key, set to 1 on Update
    bool leaving_ = false;
};
