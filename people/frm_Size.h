// The measurements screen: the sizes of every pupil on one course, or of
// every pupil entered for one activity on one date, edited in one grid.
// While it is open every pupil has a size row (empty ones are added when it
// opens and after each deletion); the rows still empty are removed when it
// closes.
#pragma once

#include "platform/ui/screen.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <exception>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace data {
class DataGrid;
class RecordSource;
} // namespace data

class frm_Size : public ui::Screen {
    Q_OBJECT
public:
    frm_Size();
    ~frm_Size() override;

    static constexpr std::int32_t HelpContextId = 1510;
    // Grid columns by index.
    static constexpr int ColDateMeasured = 4;
    static constexpr int ColFirstNumber = 5;
    static constexpr int ColLastNumber = 18;
    static constexpr int ColFirstDress = 23;

    void Setup_Controls();
    void Setup_Sizes();
    void Get_Register(std::int32_t CourseId, const QString& CourseTitle, std::int32_t ActivityId,
                      const QDate& ActivityDate, const QString& ActivityTitle);
    void Insert_Missing_Sizes();

    void opt_Courses_Click();
    void opt_Activities_Click();
    void cmd_Delete_Click();
    void cmd_Delete_All_Sizes_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

    data::RecordSource* data_Courses = nullptr;
    data::RecordSource* Data_Activities = nullptr;
    data::RecordSource* data_Sizes = nullptr;
    data::DataGrid* dbg_Course = nullptr;
    data::DataGrid* dbg_Activities = nullptr;
    data::DataGrid* dbg_Register = nullptr;
    QRadioButton* opt_Courses = nullptr;
    QRadioButton* opt_Activities = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txt_Num_Records = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QPushButton* cmd_Delete = nullptr;
    QPushButton* cmd_Delete_All_Sizes = nullptr;
    QAction* mnu_DeleteAll = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void listRowColChange(data::DataGrid* Grid, data::RecordSource* Source, const char* Proc);
    void listSelChange(data::DataGrid* Grid, data::RecordSource* Source, const char* Proc);
    void dbg_Register_BeforeColUpdate(int ColIndex, int* Cancel);
    void dbg_Register_HeadClick(int ColIndex);
    void gridError(const char* Proc, int DataError);
    // Loads the register from the current row of the list in use; false when
    // that list has no current row.
    bool loadFromListInUse();
    void reloadAfterDeletion();
    void report(const std::exception& e, const QString& proc);

    bool quiet_ = false; // the screen itself opens the lists: nothing is chosen
};
