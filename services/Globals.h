// Shared variables and types of the program, kept in the services layer so
// that every layer above reads them: message-box title and answer, the
// program-ending flag, the error-log path, the standard background colour,
// the settings and display-format records, the selection lists, the
// hand-over ids, the changed-pupil list and the file-chooser request.
#pragma once

#include "platform/ui/messagebox.h"

#include <QDate>
#include <QStorageInfo>
#include <QString>

#include <array>
#include <vector>

// A growable list indexed from 1 whose last slot is always spare (0, or a
// null date). A list of one slot holds nothing, which the readers of the
// selection lists take as all.
template <class T> class Selection_List {
public:
    Selection_List() : slots_(1, T{}) {}

    // The last slot's index (UBound): entries + 1.
    int upper() const { return int(slots_.size()); }
    int entries() const { return int(slots_.size()) - 1; }
    bool isEmpty() const { return slots_.size() == 1; }

    // Slot i, 1 to upper().
    T& operator()(int i) { return slots_.at(std::size_t(i - 1)); }
    const T& operator()(int i) const { return slots_.at(std::size_t(i - 1)); }

    // Writes the value into the spare slot and adds a new spare slot.
    void append(const T& value) {
        slots_.back() = value;
        slots_.push_back(T{});
    }
    // Back to one spare slot.
    void reset() { slots_.assign(1, T{}); }
    // The entries without the spare slot.
    std::vector<T> values() const { return {slots_.begin(), slots_.end() - 1}; }
    bool contains(const T& value) const {
        for (int i = 1; i <= entries(); ++i)
            if ((*this)(i) == value)
                return true;
        return false;
    }

private:
    std::vector<T> slots_;
};

// The message-box title ("Brevalto 1.0") and the last box's answer.
inline QString& Glob_App_Title = ui::messageBoxTitle();
inline short& Glob_Answer = ui::lastAnswer();

// The error-log file; empty means no logging.
extern QString Glob_Log_File;
// The standard screen background (&H02C0FFC0 once a screen has been set up).
extern qint32 Glob_Form_BackColour;

struct Startup_Settings {
    QString Default_DB;        // "$DF"
    QString Log_File;          // "$LF"
    QString Report_Dir;        // "$GD"
    QString Repfmt_Dir;        // "$XD"
    QString RepLst_File;       // "$RL"
    QString User_Dir;          // "$UD"
    QString CrTermInv_File;    // "$CT"
    QString CrActInv_File;     // "$CA"
    QString CrCosts_File;      // "$CC"
    quint8 File_Locations = 0; // "$FL": 1 per database, 2 in the settings
    QString Course_Order_Qry;  // "$CQ" holds its number 1 to 4
};
extern Startup_Settings Glob_Settings;

struct Display_Formats {
    QString Fmt_Long_Date = QStringLiteral("dd mmm yyyy");
    QString Fmt_Day_Month = QStringLiteral("dd-mmm");
    QString Fmt_Date = QStringLiteral("dd mmm yyyy");
    QString Fmt_Time = QStringLiteral("hh:nn");
    QString Fmt_Time_AmPm = QStringLiteral("hh:nn ampm");
    short Date_Order = 1; // 0 month-day-year, 1 day-month-year, 2 year-month-day
    QString Date_Sep = QStringLiteral(" ");
    QString Time_Sep = QStringLiteral(":");
    bool Default_Formats = false;
};
extern Display_Formats Glob_Formats;

// Choices of the report-criteria screen; an empty list means all.
extern Selection_List<qint32> Glob_Sel_Terms;
extern Selection_List<qint32> Glob_Sel_Courses;
extern Selection_List<qint32> Glob_Sel_Pupils;
extern Selection_List<qint32> Glob_Sel_Exams;
extern Selection_List<QDate> Glob_Sel_Activity_Dates;

// Ids handed between the pupil, invoice and receipts screens; -1 is none.
extern qint32 Glob_Invoice_Id;
extern qint32 Glob_Family_Id;
extern qint32 Glob_Pupil_Id;

// Pupils whose registers changed, and whether they are being collected.
extern Selection_List<qint32> Glob_Changed_Pupils;
extern bool Glob_Save_Pupil_List;

struct Path_Parts {
    QString Drive;     // the root of an absolute path ("/"), else empty
    QString Folder;    // parent folder; the whole path when it has no extension
    QString Name;      // last component without its extension
    QString Extension; // after the last point, without it
};

struct File_Filter {
    QString Description; // "All Files (*.*)"
    QString Pattern;     // "*.*"
};

// The file chooser's request and answer.
struct File_Select {
    QString Start_Dir;
    bool Want_File = false;
    bool Existing_File = false;
    bool New_Name_Required = false;
    bool Removable_On_Drive = false;
    bool Removable_On_Dir = false;
    std::array<File_Filter, 4> Filters;
    QString Default_Ext;
    bool Cancelled = false;
    QString Result_Drive;
    QString Result_Dir;
    QString Result_File;
    QString Result_Path;
};
extern File_Select Glob_File_Select;
// The drive the file chooser tests for being removable.
extern QStorageInfo Glob_Drive;

// Resets the five selection lists, the three hand-over ids and the
// changed-pupil list, and switches collecting off.
void Glob_Init_Globals();
