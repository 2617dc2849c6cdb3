// The exam-day timetable: the dates that have exam entries, the chosen
// date's entries that have no time yet, and the day laid out in a text-box
// grid as slots of one exam each with breaks between them. Entries added to
// a slot and the entries of a deleted slot are stored at once; start times
// that change with the day's start, extra minutes or breaks are marked and
// wait for Update.
#pragma once

#include "activities/examtimetable.h"
#include "datastore/Shown_Row.h"
#include "frame/General_TextBoxGrid.h"
#include "platform/ui/screen.h"

#include <QHash>
#include <QPoint>
#include <QString>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class DataGrid;
class RecordSource;
} // namespace data

class frm_ExamList : public ui::Screen {
    Q_OBJECT
public:
    frm_ExamList();

    enum Column : int {
        ColCalculated = 1,
        ColTime,
        ColDuration,
        ColExtra,
        ColPupils,
        ColExam,
        ColNames,
        ColIds,
    };

    data::RecordSource* Data_Dates = nullptr;
    data::RecordSource* data_Register = nullptr;
    data::DataGrid* DBG_Dates = nullptr;
    data::DataGrid* dbg_Register = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txt_Start = nullptr;
    QPushButton* cmd_Update = nullptr;
    QPushButton* cmd_Add_Pupil = nullptr;
    QPushButton* cmd_Add_Break = nullptr;
    QPushButton* cmd_Delete_Slot = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QLabel* lbl_Counters = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;
    txg_Grid Grid;

    void Setup_Controls();
    void Setup_Grid_Columns();
    void Get_Register();
    void Setup_Grid();
    void Calculate_Times();
    void Determine_Time(int Row, QString& Time, bool& OK);
    bool OK_TO_Exit();
    void Add_Break(int Position, const QString& StartTime, const QString& Minutes);
    void Handle_Add_Pupil();
    bool Update_Register(qint64 ResultId, const QString& Time, qint64 Order);
    void Handle_Delete_Slot();
    // A slot's ids, every one of them; an item that is no id is reported.
    std::vector<qint64> Extract_Result_ids(qint64 Count, const QString& List);
    void Handle_Update();

    void cmd_Update_Click();
    void cmd_Add_Pupil_Click();
    void cmd_Add_Break_Click();
    void cmd_Delete_Slot_Click();
    void txt_Start_Validate();
    void txg_Element_Click(int Index);
    void txg_Element_Validate(int Index);
    // Register rows dropped on a cell box.
    void txg_Element_DragDrop(int Index, QObject* Source);
    void dbg_Register_HeadClick();
    void mnu_Exit_Click();
    void mnu_Help_Click();

    // The rows of the timetable, one cell box, and the mark of a row (for
    // the screen's users and tests).
    QList<activities::examtimetable::Row> rows() const;
    activities::examtimetable::Row row(int Row) const;
    QLineEdit* cellBox(int Index) const;
    qint32 rowMark(int Row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void reportUnexpected(const std::exception& e, const QString& proc, short buttons = 64);
    void datesRowChanged();
    void registerRowChanged();
    void showMessages(const QStringList& messages);
    void refreshRegister();
    // The counter label from the stored entries of the date shown.
    void showCounters();
    void appendRow(const activities::examtimetable::Row& row, bool noRedisplay);
    // Keeps an entry's time and order as read for display.
    void rememberShownEntry(const db::Recordset& entry);
    // Keeps every entry the register lists.
    void rememberRegister();

    bool loading_ = false;
    bool moving_ = false;
    QByteArray loadedDate_;
    // Where a drag of register rows may begin (the press in the register).
    QPoint dragStart_;
    bool dragArmed_ = false;
    // Each entry of the timetable and the register as read for display, by
    // its id: a time is written only over exactly this.
    QHash<qint64, datastore::ShownRow> shownEntries_;
};
