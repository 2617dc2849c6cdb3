// The course register screen: the courses (in the user's course order), the
// listed pupils and the register of the course last chosen, side by side.
// Add puts every selected pupil on every selected course; Delete takes the
// selected pupils off the register shown.
#pragma once

#include "platform/ui/screen.h"

#include <QByteArray>
#include <cstdint>
#include <exception>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class DataGrid;
class RecordSource;
} // namespace data

class frm_Register : public ui::Screen {
    Q_OBJECT
public:
    frm_Register();
    ~frm_Register() override;

    static constexpr std::int32_t HelpContextId = 1280;

    void Setup_Controls();
    void Get_Register(std::int32_t CourseId, const QString& CourseTitle);
    // How many times a register has been read since the screen was made.
    int registerLoads() const { return registerLoads_; }

    void cmd_Add_Click();
    void cmd_Delete_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

    data::RecordSource* data_Courses = nullptr;
    data::RecordSource* data_Pupils = nullptr;
    data::RecordSource* data_Register = nullptr;
    data::DataGrid* dbg_Course = nullptr;
    data::DataGrid* dbg_Pupil = nullptr;
    data::DataGrid* dbg_Register = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txt_Num_Records = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QPushButton* cmd_Add = nullptr;
    QPushButton* cmd_Delete = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void dbg_Course_RowColChange();
    void dbg_Course_SelChange();
    void dbg_Course_HeadClick();
    void selectCurrentRow(data::DataGrid* Grid, data::RecordSource* Source, const char* Proc);
    void selectAllRows(data::DataGrid* Grid, data::RecordSource* Source, const char* Proc);
    void gridError(const char* Proc, int DataError);
    // The current course's register, unless it is the one shown already (a
    // click both moves and selects, and each would load it); force reads it
    // again after the register changed.
    void loadCurrentCourse(bool force = false);
    void report(const std::exception& e, const QString& proc);

    bool adding_ = false;           // Add moves the course list and loads registers itself
    bool quiet_ = false;            // the screen loads rows: nothing is selected by it
    std::int32_t shownCourse_ = -1; // whose register the register grid shows
    int registerLoads_ = 0;
};
