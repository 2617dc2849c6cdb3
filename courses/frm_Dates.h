// The term dates screen: the school's terms, one at a time, each with its
// name, start and end dates and a calendar of its weeks in which the office
// marks holidays by clicking a day. The calendar counts the lessons of each
// weekday; storing the term stores those seven counts with it, and term
// invoicing charges for them.
#pragma once

#include "courses/termcalendar.h"
#include "datastore/Shown_Row.h"
#include "platform/ui/screen.h"

#include <array>
#include <cstdint>
#include <exception>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class RecordSource;
}

class frm_Dates : public ui::Screen {
    Q_OBJECT
public:
    frm_Dates();
    ~frm_Dates() override;

    static constexpr std::int32_t HelpContextId = 1220;
    // Colours of the calendar.
    static constexpr qint32 HeaderColour = 0x02008000;    // dark green
    static constexpr qint32 SchoolDayColour = 0x02C0FFFF; // light yellow
    static constexpr qint32 HolidayColour = 0x02FFC0C0;   // light blue
    static constexpr qint32 TotalColour = 0x02C0C000;     // teal
    static constexpr qint32 DifferentColour = 0x000000FF; // red

    // --- The calendar ---------------------------------------------------------
    void Clear_Grid();
    // Lays the term into the calendar; false when the dates were refused
    // (the message has been shown and the calendar is empty).
    bool Fill_Grid(const QDate& Start, const QDate& End);
    void txg_Element_Click(int Index);
    bool Build_Holiday_Strings(const QDate& Start, const QDate& End);
    // Stores the term with its seven lesson counts; true when committed.
    bool Save_Term();
    void read_from_db(bool GoToFirst);
    bool Check_Totals(std::int32_t TermId);

    // --- The screen around it ---------------------------------------------------
    void Setup_Controls();
    void Fill_Term_List();
    void Refresh_Recordset();
    void Clear_Term_Fields();
    bool Check_OK_To_Exit();

    void cmb_Name_Click();
    void cmd_Add_Click();
    void cmd_Delete_Click();
    void cmd_Save_Click();
    void txt_Start_Date_LostFocus();
    void txt_End_Date_LostFocus();
    void txt_Term_Name_LostFocus();
    void mnu_Clear_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

    // What the calendar shows: the last fill, with the clicks since.
    const courses::TermLayout& layout() const { return layout_; }
    bool calendarLaid() const { return laid_; }
    const std::array<QString, 7>& holidayStrings() const { return Hols_Str; }
    data::RecordSource* recordSource() const { return Data_Dates; }

    QGroupBox* frame_Navigation = nullptr;
    QComboBox* cmb_Name = nullptr;
    QLineEdit* txt_Start_Date = nullptr;
    QLineEdit* txt_End_Date = nullptr;
    QLineEdit* txt_Term_Name = nullptr;
    QPushButton* cmd_Save = nullptr;
    QPushButton* cmd_Add = nullptr;
    QPushButton* cmd_Delete = nullptr;
    QLineEdit* txt_Num_Invoices = nullptr;
    QLineEdit* txt_Term_id = nullptr;
    std::array<QLineEdit*, 7> txg_Hdr{};
    std::array<QLineEdit*, courses::CalendarCells> txg_Element{};
    std::array<QLineEdit*, 7> txt_Total{};
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Clear = nullptr;
    QAction* mnu_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Data_Dates_Reposition();
    void Data_Dates_Error(int DataErr, int* Response);
    void showLayout();
    void showTotal(int Day, qint32 Colour);
    void report(const std::exception& e, const QString& proc);
    // The date a box holds; null when blank or not a date.
    static QDate dateIn(const QLineEdit* box);
    QString longDate(const QDate& date) const;
    // The date a box holds; else the message, the focus back in the box and
    // a null date.
    QDate checkedDate(QLineEdit* Box, const QString& Message);
    // Lays the calendar out for the dates and writes them into their boxes.
    void layOutBoxes(const QDate& Start, const QDate& End);
    // Keeps the stored term the record source is on as the row shown.
    void rememberShownTerm();
    // Another user changed the term after it was shown: the engine's
    // message, then the term as it now is.
    void showChangedTerm(const db::EngineError& e, std::int32_t id);
    // The term as now stored, or the newest when it is gone.
    void showTermAsStored(std::int32_t id);
    // Whether the term is stored still as it was shown.
    bool termAsShown(std::int32_t id) const;

    data::RecordSource* Data_Dates = nullptr;
    courses::TermLayout layout_;
    bool laid_ = false; // the calendar holds a laid-out term
    QDate laidStart_, laidEnd_;
    std::array<QString, 7> Hols_Str;
    QDate Default_End_Date;
    bool leavingDateBox_ = false; // a date box's leave step is under way
    // The stored term as read for display; a save writes over exactly this.
    datastore::ShownRow Shown_Term;
};
