// The pupil screen: one pupil with the pupil's family on a tabbed screen,
// with the pupil's courses, exams, festivals, the family's invoices and the
// pupil's measurements. Its main record source only displays (every pupil
// joined to the family); every change is stored through the data store's
// stored queries when Update is pressed, all of it in one transaction.
#pragma once

#include "datastore/Shown_Row.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "screenkit/ondemandlist.h"
#include "screenkit/recordscreen.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace people {

// A filled circle: the pupil's gender mark. Fill style 0 is solid, 7 a
// diagonal cross-hatch over the colour.
class ShapeCircle : public QWidget {
public:
    explicit ShapeCircle(QWidget* parent = nullptr) : QWidget(parent) {}
    void setFill(qint32 colour, int style);
    qint32 fillColour() const { return colour_; }
    int fillStyle() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint32 colour_ = 0x00FFFFFF;
    int style_ = 0;
};

} // namespace people

// The record-screen pattern over a record source that only displays: what
// is pending is the screen's own account (the flags below), and the save is
// its own (cmd_Update_Click).
class frm_Pupil : public screenkit::RecordScreen {
    Q_OBJECT
public:
    frm_Pupil();
    ~frm_Pupil() override;

    static constexpr int SizeBoxes = 26;
    static constexpr std::int32_t HelpContextId = 1270;

    // The pattern's controls.
    using RecordScreen::cmd_Add;
    using RecordScreen::cmd_Cancel;
    using RecordScreen::cmd_Delete;
    using RecordScreen::cmd_First;
    using RecordScreen::cmd_Last;
    using RecordScreen::cmd_Next;
    using RecordScreen::cmd_Prev;
    using RecordScreen::cmd_Update;
    using RecordScreen::frame_Navigation;
    using RecordScreen::frame_status;
    using RecordScreen::mnu_Exit;
    using RecordScreen::mnu_Help;
    using RecordScreen::txt_Status;

    // --- Screen state --------------------------------------------------------
    QString Selected_Pupil_Name;
    bool Pupil_Changed = false;
    bool Family_Changed = false;
    bool Sizes_Changed = false;
    bool Setting_Gender = false;

    // --- Procedures (public so tests drive them as the handlers do) ----------
    QString Make_Display_Name(const db::Recordset* rs, bool FromScreen) const;
    void Setup_Sizes();
    void Display_Pupil();
    void Display_Family(std::int32_t FamilyId);
    void Display_Age(const QDate& BirthDate);
    void Show_Gender();
    void Clear_Pupil();
    void Clear_Family();
    void Clear_All();
    void Clear_Pupil_Highlights();
    void Clear_Family_Highlights();
    void Lock_Family(bool Locked);
    bool Check_Changes_Pending();
    void Setup_Navig_List(int& Index);
    void Move_Selected_Navigation(std::int32_t PupilId);
    void Setup_Family_List();
    void Setup_Course_List();
    // Reads the pupils again and shows the one carrying PupilId (-1, or
    // one gone: the first row, none chosen).
    void Refresh_Navigation(std::int32_t PupilId);
    int Find_Family_Name(const QString& Name) const;

    void cmb_Navigation_Click();
    void cmb_Family_Names_Click();
    void cmd_Update_Click() override;
    void cmd_Add_Family_Click();
    void cmd_Reg_Delete_Click();
    void cmd_Invoice_Receipt_Click(int Index);
    void chk_Show_Outstanding_Click();

    // The age of a pupil born on BirthDate, on the day Today.
    static void ageOn(const QDate& BirthDate, const QDate& Today, int& Years, int& Months);
    // Makes entry Index of a list the selection as code does: the list's
    // click handler runs (Index -1 removes the selection).
    void selectNavigationEntry(int Index);
    void selectFamilyEntry(int Index);

    // --- Controls --------------------------------------------------------------
    data::RecordSource* data_Navigation = nullptr; // the pattern's record source
    data::RecordSource* Data_Exams_Taken = nullptr;
    data::RecordSource* Data_Festivals = nullptr;
    data::RecordSource* Data_Courses_Taken = nullptr;
    data::RecordSource* Data_Accounts = nullptr;
    data::RecordSource* data_Sizes = nullptr;

    QComboBox* cmb_Navigation = nullptr; // the pattern's quick-find list
    people::ShapeCircle* Shape_Gender = nullptr;

    QLineEdit* txt_First_Name = nullptr;
    QLineEdit* txt_Family_Name = nullptr;
    QPushButton* cmd_Add_Family = nullptr;
    QComboBox* cmb_Family_Names = nullptr;

    QTabWidget* SSTab1 = nullptr;
    // Family Details
    QLineEdit* txt_Address = nullptr;
    QLineEdit* txt_Address2 = nullptr;
    QLineEdit* txt_Address3 = nullptr;
    QLineEdit* txt_Address4 = nullptr;
    QLineEdit* txt_Post_Code = nullptr;
    QLineEdit* txt_Phone1 = nullptr;
    QLineEdit* txt_Phone2 = nullptr;
    QLineEdit* txt_Family_Notes = nullptr;
    QLineEdit* txt_Correspondence = nullptr;
    QLineEdit* txt_Family_Marker = nullptr;
    // Pupil Details
    QLineEdit* txt_Alt_Surname = nullptr;
    QLineEdit* txt_Medical = nullptr;
    QLineEdit* txt_Special_Needs = nullptr;
    QLineEdit* txt_Regn_Fee = nullptr;
    QLineEdit* txt_E_Mail = nullptr;
    QLineEdit* txt_Pupil_Notes = nullptr;
    QLineEdit* txt_BirthDate = nullptr;
    QLineEdit* txt_Age_Years = nullptr;
    QLineEdit* txt_Age_Months = nullptr;
    QLineEdit* txt_StartDate = nullptr;
    QLineEdit* txt_Pupil_Marker = nullptr;
    QRadioButton* Opt_Male = nullptr;
    QRadioButton* Opt_Female = nullptr;
    QCheckBox* Chk_Hidden = nullptr;
    QLineEdit* txt_Gender = nullptr;
    // Courses
    QListWidget* lst_Courses_Added = nullptr;
    data::DataGrid* DBGrid_Courses_Taken = nullptr;
    QPushButton* cmd_Reg_Delete = nullptr;
    // Exams
    QLineEdit* txt_Ref = nullptr;
    QLineEdit* txt_Ref2 = nullptr;
    QLineEdit* txt_Ref3 = nullptr;
    QLineEdit* txt_Ref4 = nullptr;
    QLineEdit* txt_Ethnicity = nullptr;
    data::DataGrid* DBGrid_Exams_Taken = nullptr;
    // Festivals
    data::DataGrid* DBGrid_Festivals = nullptr;
    // Accounts
    data::DataGrid* DBGrid_Accounts = nullptr;
    QCheckBox* chk_Show_Outstanding = nullptr;
    std::array<QPushButton*, 3> cmd_Invoice_Receipt{}; // indexes 1 and 2
    // Sizes
    std::array<QLineEdit*, SizeBoxes> TextArr{};
    std::array<QLabel*, 6> DressLabels{}; // Label44 .. Label49

    QLineEdit* txt_Family_id = nullptr;
    QLineEdit* txt_Pupil_id = nullptr;

protected:
    // The pupil screen's steps in the pattern.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Setup_List() override;
    void Move_Selected(std::int32_t Id) override { Move_Selected_Navigation(Id); }
    void cmb_Names_Click() override { cmb_Navigation_Click(); }
    void Validate_Data(bool& Result) override { Result = true; }
    bool Deletion_Rule(std::int32_t Id) override;
    void Load_Extra() override;
    void Activate_Extra() override;
    void Show_First_Record() override;
    void Reposition_Extra() override;
    bool Changes_Pending() override { return Check_Changes_Pending(); }
    void Begin_Add() override;
    QString Drop_Changes() override;
    QString Row_Name() const override;
    QString Deletion_Name() const override;
    void Delete_Row(std::int32_t Id, const QString& Name) override;
    void Setup_Extra() override;
    void Close_Extra() override;

private:
    struct SaveState;

    void buildTopBands();
    void buildFamilyTab(QWidget* page);
    void buildPupilTab(QWidget* page);
    void buildCoursesTab(QWidget* page);
    void buildExamsTab(QWidget* page);
    void buildFestivalsTab(QWidget* page);
    void buildAccountsTab(QWidget* page);
    void buildSizesTab(QWidget* page);
    void connectHandlers();
    void setTabOrder();
    QLineEdit* addBox(QWidget* parent, const char* name, const char* column, const char* label,
                      int labelLeft, int labelWidth, int left, int top, int width,
                      int maxLength = 255);

    void showTab(int index);
    std::unique_ptr<db::Recordset> openTabList(const QString& query, const QString& parameter,
                                               std::int32_t id);
    void showEmptyLists();
    void updateHandOverCommands();

    // Leave checks and field rules.
    void Check_lostfocus_Family(QLineEdit* Box);
    void Check_lostfocus_Pupil(QLineEdit* Box);
    void Check_lostfocus_Sizes(QLineEdit* Box);
    void checkPupilSideLeave(QLineEdit* Box, bool& Flag, bool Adding, const QString& proc);
    void noRecordToEdit(const QString& first);
    void txt_family_name_Validate(bool& Valid);
    void txt_Family_Name_LostFocus();
    void txt_Family_Name_KeyPress(short& KeyAscii);
    void txt_Gender_Change();
    void gender_Click(QWidget* control);
    void dateCheck(QLineEdit* box, const QString& question, bool withAge, bool& Cancel);
    void sizeCheck(int index, bool& Cancel);

    // Saving.
    bool Family_Name_Valid();
    bool Validate_Pupil(bool familyToCome);
    bool Update_Family();
    bool Update_Pupil();
    bool Update_Sizes();
    bool Update_Registers(QString& failedCourses);
    SaveState saveState() const;
    void restoreState(const SaveState& state);
    // Keeps the pupil and family of the navigation's current row as shown.
    void rememberShownRows();
    void rememberShownFamily(const db::Recordset& row);
    // Another user changed the pupil or the family after it was shown:
    // nothing was stored; the engine's message, then the pupil as stored.
    void showChangedPupil(const QString& message, std::int32_t pupil, const QString& status);

    // The two long lists are read when first needed: Setup_Navig_List and
    // Setup_Family_List mark them to be read again, these read them, from
    // the first entry or from the first family whose name comes at or
    // after a typed key.
    // From the first, a typed key or (At, not -1) the place of a row.
    screenkit::OnDemandList::Step readNavigationList(const QString& FamilyFrom = QString(),
                                                     std::int32_t At = -1);
    screenkit::OnDemandList::Step readFamilyList(const QString& FamilyFrom = QString(),
                                                 std::int32_t At = -1);
    // The choice of a pupil from the pupil list, by the pupil's id.
    void choosePupil(std::int32_t PupilId);

    // Whether the pupil is the one and only pupil of the family.
    bool onlyPupilOfFamily(std::int32_t pupil, std::int32_t family) const;
    bool anyCourseTicked();
    bool isNumericId(const QLineEdit* box) const;
    std::int32_t idOf(const QLineEdit* box) const;

    QList<QLineEdit*> familyBoxes_;       // the eleven, name first
    QList<QLineEdit*> familyDetailBoxes_; // the ten without the name
    QList<QLineEdit*> pupilBoxes_;        // the sixteen, txt_Gender among them
    std::unique_ptr<db::Recordset> rs_Empty_Courses, rs_Empty_Exams, rs_Empty_Festivals,
        rs_Empty_Accounts, rs_Empty_Sizes;
    screenkit::OnDemandList* navigationList_ = nullptr;
    screenkit::OnDemandList* familyList_ = nullptr;
    int registryListener_ = -1;
    // Whether a course of lst_Courses_Added is ticked; unknown again after
    // any change to the list.
    std::optional<bool> courseTicked_;
    // The family a name typed over the pupil's own takes the pupil out of;
    // empty when no such new family is pending.
    QString familyLeft_;
    // The name of the family that a name typed over it renames: the family
    // of the pupil shown, when she is its only pupil; empty otherwise.
    QString familyRenamed_;
    // The stored family and pupil as read for display; a save writes over
    // exactly these.
    datastore::ShownRow shownFamily_, shownPupil_;
    std::int32_t shownFamilyId_ = 0, shownPupilId_ = 0;
    // The pupil's size row as shown on the Sizes tab (none when it had none).
    std::optional<datastore::ShownRow> shownSizes_;
};
