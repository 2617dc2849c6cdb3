// The activity register: pupils entered for activities on a date. Five
// lists (dates, activities, courses, pupils and the register of the current
// activity and date); every chosen activity is combined with every chosen
// pupil, and a list with nothing chosen works on its current row.
#pragma once

#include "platform/ui/screen.h"

#include <QByteArray>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace data {
class DataGrid;
class RecordSource;
} // namespace data

class frm_ExamRegister : public ui::Screen {
    Q_OBJECT
public:
    frm_ExamRegister();

    data::RecordSource* Data_Dates = nullptr;
    data::RecordSource* data_Exams = nullptr;
    data::RecordSource* data_Courses = nullptr;
    data::RecordSource* data_Pupils = nullptr;
    data::RecordSource* data_Register = nullptr;
    data::DataGrid* DBG_Dates = nullptr;
    data::DataGrid* dbg_Exam = nullptr;
    data::DataGrid* dbg_Course = nullptr;
    data::DataGrid* dbg_Pupil = nullptr;
    data::DataGrid* dbg_Register = nullptr;
    QLineEdit* txt_Num_Records = nullptr;
    QLineEdit* txt_Status = nullptr;
    QGroupBox* frame_status = nullptr;
    QGroupBox* frame_Pupils = nullptr;
    QRadioButton* opt_All = nullptr;
    QRadioButton* opt_Course = nullptr;
    QPushButton* cmd_Add = nullptr;
    QPushButton* cmd_Delete = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

    void Setup_Controls();
    void Get_Register();
    void Get_Pupils(bool All);
    void cmd_Add_Click();
    void cmd_Delete_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    // Row changes made by the screen itself run no list rules.
    bool moving_ = false;
    void reportUnexpected(const std::exception& e, const QString& proc);
    void rowChanged(data::DataGrid* grid, const QString& proc, bool reload, bool alwaysChoose);
    void chooseCurrent(data::DataGrid* grid);
    void chooseAll(data::DataGrid* grid, const QString& proc);
    void opt_All_Click();
    void opt_Course_Click();
};
