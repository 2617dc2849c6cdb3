// The report criteria screen ("Select Report Criteria"): where the user
// says which terms, courses, activities, activity dates and pupils the next
// report or automated-invoicing run is about. Opening it sets all four
// groups to All (and so all five selection lists to all); "&Finished" writes
// the list of every group set to Specific from the rows chosen in its grid,
// in the order they were chosen, and goes back to the screen that opened
// it. The lists are written through reports/reportcriteria.h; the screen
// writes nothing to the database.
#pragma once

#include "platform/ui/screen.h"

#include <QByteArray>
#include <QString>

#include <functional>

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

class frm_Report_Params : public ui::Screen {
    Q_OBJECT
public:
    frm_Report_Params();

    static constexpr int HelpContextId = 1290;

    data::RecordSource* data_Term_Dates = nullptr;
    data::RecordSource* Data_Courses = nullptr;
    data::RecordSource* data_Exams = nullptr;
    data::RecordSource* data_Activity_Dates = nullptr;
    data::RecordSource* data_Pupils = nullptr;
    data::RecordSource* Data_Stndrd = nullptr;
    data::DataGrid* dbg_Term = nullptr;
    data::DataGrid* dbg_Course = nullptr;
    data::DataGrid* dbg_Exam = nullptr;
    data::DataGrid* dbg_Activity_Dates = nullptr;
    data::DataGrid* dbg_Pupil = nullptr;
    QGroupBox* frame_Terms = nullptr;
    QGroupBox* frame_Courses = nullptr;
    QGroupBox* frame_Exams = nullptr;
    QGroupBox* frame_Pupils = nullptr;
    QRadioButton* opt_Specific_Terms = nullptr;
    QRadioButton* opt_All_Terms = nullptr;
    QRadioButton* opt_Specific_Courses = nullptr;
    QRadioButton* opt_All_Courses = nullptr;
    QRadioButton* opt_Specific_Exams = nullptr;
    QRadioButton* opt_All_Exams = nullptr;
    QRadioButton* opt_Specific_Pupils = nullptr;
    QRadioButton* opt_All_Pupils = nullptr;
    QLineEdit* txt_Course_Hourly_Rate = nullptr;
    QLineEdit* txt_Exam_Hourly_Rate = nullptr;
    QPushButton* cmd_Go = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

    void Setup_Controls();
    // "&Finished": writes the lists of the Specific groups and goes back.
    void cmd_Go_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

    // The option handlers, as a click on the option (or the screen choosing
    // it) runs them.
    void opt_All_Terms_Click();
    void opt_All_Courses_Click();
    void opt_All_Exams_Click();
    void opt_All_Pupils_Click();
    void opt_Specific_Terms_Click();
    void opt_Specific_Courses_Click();
    void opt_Specific_Exams_Click();
    void opt_Specific_Pupils_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void reportUnexpected(const std::exception& e, const QString& proc);
    // Chooses an option as a click does: checked, then its handler.
    void choose(QRadioButton* option);
    // A current row of a term, course or pupil grid with nothing chosen
    // becomes chosen.
    void rowChanged(data::DataGrid* grid, const QString& proc);
    void chooseAll(data::DataGrid* grid, const QString& proc);
    // The keys of the grid's chosen rows in the order they were chosen,
    // read by standing the record source on each; false after reporting a
    // row that could not be read (nothing is then written).
    bool readRows(data::DataGrid* grid, const std::function<void()>& take);
    bool readIds(data::DataGrid* grid, const QString& field, QList<qint32>& ids);
    bool readDates(QList<QDate>& dates);

    // Row changes made by the screen itself choose nothing.
    bool moving_ = false;
};
