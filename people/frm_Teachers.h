// The teacher screen: one teacher of the Teachers table per page, kept
// through the record screen pattern.
#pragma once

#include "screenkit/recordscreen.h"

class frm_Teachers : public screenkit::RecordScreen {
    Q_OBJECT
public:
    frm_Teachers();

    QLineEdit* txt_Name = nullptr;
    QLineEdit* txt_Surname = nullptr;
    QLineEdit* txt_Nickname = nullptr;
    QLineEdit* txt_Address = nullptr;
    QLineEdit* txt_Phone_1 = nullptr;
    QLineEdit* txt_Phone_2 = nullptr;
    QLineEdit* txt_Reference_1 = nullptr;
    QLineEdit* txt_Reference_2 = nullptr;
    QLineEdit* txt_Description = nullptr;
    QLineEdit* txt_Notes = nullptr;
    QLineEdit* txt_Exam_Ref_No = nullptr;

protected:
    void Validate_Data(bool& Result) override;
    bool Deletion_Rule(std::int32_t Id) override;
    bool List_Entry_Wanted(const db::Value& Name) override;

private:
    void txt_Nickname_LostFocus();
};
