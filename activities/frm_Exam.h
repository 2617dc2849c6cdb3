// The activity catalogue: one row of Exams per exam, show, outing,
// competition or spare activity, kept through the record screen pattern.
// The kind and the teacher are chosen from lists that write into hidden
// bound holders; the dance style is free text over the styles in use.
#pragma once

#include "screenkit/recordscreen.h"

class QComboBox;

class frm_Exam : public screenkit::RecordScreen {
    Q_OBJECT
public:
    frm_Exam();

    // The captions of the activity kinds, in the order of their stored
    // values (the list position is the value).
    static QStringList Activity_Kinds();

    QLineEdit* txt_Exam_Title = nullptr;
    QComboBox* cmb_Style = nullptr;
    QComboBox* lst_Exam_Types = nullptr;
    QLineEdit* txt_Exam_Type = nullptr;
    QComboBox* cmb_Teachers = nullptr;
    QLineEdit* txt_Teacher_id = nullptr;
    QLineEdit* txt_Faculty = nullptr;
    QLineEdit* txt_Level = nullptr;
    QLineEdit* txt_Price = nullptr;
    QLineEdit* txt_Category = nullptr;
    QLineEdit* txt_Duration = nullptr;
    QLineEdit* txt_Expenses = nullptr;
    QLineEdit* txt_Branch = nullptr;
    QLineEdit* txt_Marker = nullptr;
    QLineEdit* txt_Grade = nullptr;
    QLineEdit* txt_Notes = nullptr;
    QLineEdit* txt_Notes_M = nullptr;
    QLineEdit* txt_Description = nullptr;

    void Setup_List() override;
    void Setup_Style();
    void Setup_Teachers();
    void Find_Teachers_Name();

protected:
    void Validate_Data(bool& Result) override;
    bool Deletion_Rule(std::int32_t Id) override;
    void Load_Extra() override;
    void Activate_Extra() override;
    void Clear_Extra() override;
    void Reposition_Extra() override;

private:
    void txt_Exam_Title_LostFocus();
    void cmb_Style_LostFocus();
    void lst_Exam_Types_LostFocus();
    void cmb_Teachers_LostFocus();
    // Runs the change check on a holder (or a list's own box) and gives the
    // list the colour the check gave it.
    void checkList(QWidget* list, QWidget* bound);
    bool refuseTitle(const QString& title);
    // A number field: false (after the notice) when refused; a fraction
    // is rounded as the old runtime's integer conversion did.
    bool checkInteger(QLineEdit* field, const QString& notNumber, const QString& notInteger);

    // Whether the user picked an entry of the kind or teacher list since the
    // row was shown: only a choice made by the user is copied to its holder.
    bool kindChosen_ = false;
    bool teacherChosen_ = false;
};
