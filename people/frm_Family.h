// The family screen: one family of the Families table per page, with its
// members, kept through the record screen pattern; also removes the families
// that have no pupils.
#pragma once

#include "screenkit/recordscreen.h"

class QListWidget;

class frm_Family : public screenkit::RecordScreen {
    Q_OBJECT
public:
    frm_Family();

    // True while "&Remove Empty Families" walks the families.
    bool Removing_Families = false;

    void Get_Members();
    void cmd_Remove_Click();

    QLineEdit* txt_Family_Name = nullptr;
    QLineEdit* txt_Address = nullptr;
    QLineEdit* txt_Address2 = nullptr;
    QLineEdit* txt_Address3 = nullptr;
    QLineEdit* txt_Address4 = nullptr;
    QLineEdit* txt_Post_Code = nullptr;
    QLineEdit* txt_Phone_1 = nullptr;
    QLineEdit* txt_Phone_2 = nullptr;
    QLineEdit* txt_Correspondence = nullptr;
    QLineEdit* txt_Marker = nullptr;
    QLineEdit* txt_Notes = nullptr;
    QLineEdit* txt_Family_id = nullptr;
    QLineEdit* txt_Xfer_Id = nullptr;
    QListWidget* lst_Members = nullptr;
    QPushButton* cmd_Remove = nullptr;

protected:
    void Validate_Data(bool& Result) override;
    bool Deletion_Rule(std::int32_t Id) override;
    void Load_Extra() override;
    void Activate_Extra() override;
    void Show_First_Record() override;
    void Clear_Extra() override;
    bool Reposition_Suspended() const override { return Removing_Families; }
    void Before_Row_Delete() override;

private:
    void txt_Post_Code_LostFocus();
    void txt_Family_id_Change();
    // The number of pupils of a family (Qry_Select_Pupil_Names).
    int pupilCount(std::int32_t FamilyId);
};
