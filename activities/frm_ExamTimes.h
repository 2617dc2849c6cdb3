// The times and results of one activity date: the date's exam and
// competition entries in a text-box grid, where each entry's date, time,
// running order, mark and grade are corrected, checked when a cell is left,
// marked on the row, and written by Update. Reset Teachers gives every entry
// of the date its activity's teacher again.
#pragma once

#include "datastore/Shown_Row.h"
#include "frame/General_TextBoxGrid.h"
#include "platform/db/value.h"
#include "platform/ui/screen.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace data {
class DataGrid;
class RecordSource;
} // namespace data

class frm_ExamTimes : public ui::Screen {
    Q_OBJECT
public:
    frm_ExamTimes();

    // The grid's columns.
    enum Column : int {
        ColName = 1,
        ColTitle,
        ColDate,
        ColTime,
        ColOrder,
        ColMark,
        ColGrade,
        ColTeacher,
        ColResultId,
    };
    // The marks of a row (the colour of its hidden last column).
    static constexpr qint32 Changed_Mark = 0x02FFC0C0; // light blue
    static constexpr qint32 Failed_Mark = 0x028080FF;  // light red

    data::RecordSource* Data_Dates = nullptr;
    data::RecordSource* data_Teachers = nullptr;
    data::DataGrid* DBG_Dates = nullptr;
    QPushButton* cmd_Teachers = nullptr;
    QPushButton* cmd_Update = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;
    txg_Grid Grid;

    void Setup_Controls();
    void Setup_Grid_Columns();
    void Get_Register();
    QString Find_Teacher_Name(const db::Value& TeacherId);
    bool Check_Date_on_List(const QString& Text);
    bool Validate_Element(const QString& Text, int Col);
    bool Update_Result_Row(int Row);
    void txg_Element_LostFocus(int Index);
    void cmd_Update_Click();
    void cmd_Teachers_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

    // The cell box of an index, and the mark of a row (for the screen's
    // users and tests).
    QLineEdit* cellBox(int Index) const;
    qint32 rowMark(int Row) const;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void reportUnexpected(const std::exception& e, const QString& tag, const QString& proc);
    void datesRowChanged();
    bool anyRowUnsaved() const;
    // The cells of the grid's row from date to teacher as the result is now
    // stored, kept as the row shown; false when it is no longer stored.
    bool showStoredResult(int Row, std::int32_t ResultId);

    bool loading_ = false;
    // The row of the dates list whose entries the grid holds.
    QByteArray loadedDate_;
    bool rowChanging_ = false;
    // Each result of the grid as read for display, by its id; a row is
    // written only over exactly this.
    QHash<std::int32_t, datastore::ShownRow> shownResults_;
    // The engine's refusal of the last row written over another user's
    // change; empty when there was none.
    QString conflict_;
};
