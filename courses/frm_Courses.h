// The course screen: one course of the Courses table per page, in the
// user's chosen course order, kept through the record screen pattern. A day
// list and a teacher list stand for the course's weekday and teacher; the
// start and end times are written out as texts for the invoices and reports.
#pragma once

#include "screenkit/recordscreen.h"

class QListWidget;

class frm_Courses : public screenkit::RecordScreen {
    Q_OBJECT
public:
    frm_Courses();

    void Setup_Teachers();
    void Find_Teachers_Name();

    QLineEdit* txt_Course_Title = nullptr;
    QCheckBox* chk_Suppressed = nullptr;
    QCheckBox* chk_Cancelled = nullptr;
    QLineEdit* txt_Description = nullptr;
    QLineEdit* txt_Start_Time = nullptr;
    QLineEdit* txt_Duration = nullptr;
    QLineEdit* txt_Price = nullptr;
    QListWidget* lst_Day = nullptr;
    QLineEdit* txt_Altn_Costing = nullptr;
    QLineEdit* txt_Location = nullptr;
    QLineEdit* txt_Notes = nullptr;
    QComboBox* cmb_Teachers = nullptr;
    // Hidden, bound: what the two lists stand for, and the two time texts.
    QLineEdit* txt_Day = nullptr;
    QLineEdit* txt_Teacher_id = nullptr;
    QLineEdit* txt_Start_txt = nullptr;
    QLineEdit* txt_End_txt = nullptr;

protected:
    void Validate_Data(bool& Result) override;
    bool Deletion_Rule(std::int32_t Id) override;
    void Load_Extra() override;
    void Activate_Extra() override;
    void Clear_Extra() override;
    void Reposition_Extra() override;

private:
    void txt_Course_Title_LostFocus();
    void txt_Start_Time_LostFocus();
    void lst_Day_LostFocus();
    void cmb_Teachers_Validate(bool& Cancel);
    void cmb_Teachers_LostFocus();
    void chk_LostFocus(QCheckBox* Check);
    // Leaving a field while adding: light blue when it holds something.
    void markWhileAdding(QWidget* Field, bool Filled);

    bool filling_ = false; // the screen itself sets a list
};
