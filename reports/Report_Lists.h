// The report catalogue of the reports screen: the school's standard report
// list ("zrepfmt.lst" in the report format folder) with an optional
// personalised list merged over it, which adds reports and headings and
// hides, changes or renames the standard entries.
//
// A list file holds one entry per line, 16 items separated by commas: line
// type, number, report file, title, record selection, group selection, the
// six requirement codes (term, course, activity, pupil, activity date,
// changed pupils), notice flag, formula name, formula value and pre-report
// script. A text item may stand between double quotes (and must when it holds
// a comma); commas and line ends both end an item.
#pragma once

#include <QString>

#include <array>
#include <vector>

struct Report_List_Entry {
    qint16 Number = 0;
    QString Line_Type;   // "*" heading, "'" hidden, anything else a report
    QString Report_File; // "?name": in the personalised list's folder
    QString Title;
    QString Record_Selection;
    QString Group_Selection;
    std::array<quint8, 6> Requirements{}; // Requirement_Code by criterion
    quint8 Notice_Flag = 0;               // 3: the report prints notices
    QString Formula_Name;
    QString Formula_Value;
    QString Script;
};

// Entry 0 is always "Choose myself"; the list entries follow.
using Report_Catalogue = std::vector<Report_List_Entry>;

// The criteria, in the order of the requirement codes.
enum : int {
    Crit_Term = 0,
    Crit_Course = 1,
    Crit_Activity = 2,
    Crit_Pupil = 3,
    Crit_Activity_Date = 4,
    Crit_Changed_Pupils = 5,
    Crit_Count = 6,
};

// Bases of a requirement code.
enum : quint8 {
    Req_Unknown = 0,
    Req_Not_Used = 1,
    Req_Optional = 2,
    Req_Mandatory = 3,
};

struct Requirement_Parts {
    quint8 Base = 0;
    bool Group = false;   // 16: joined to the group selection
    bool Invoice = false; // 8: the invoice fields
    bool Family = false;  // 4: the pupils' families
};
// Takes the flags off in the order 16, 8, 4; what remains is the base.
Requirement_Parts Split_Requirement(quint8 Code);

Report_List_Entry Choose_Myself_Entry();

// The catalogue read from the standard list at Path: entry 0 alone when the
// file cannot be opened or holds an unreadable entry (after its message).
void Load_Report_List(Report_Catalogue& Catalogue, const QString& Path);
// Applies the personalised list at Path; Status tells which file was found.
// "Choose myself" never takes part in a line's matching, so hiding or
// changing report number 1 leaves it first in the list.
void Merge_Personal_List(Report_Catalogue& Catalogue, const QString& Path, QString& Status);
// Both lists as the settings name them; PersonalDir is the personalised
// list's folder ("" when none is used).
void Load_Report_Lists(Report_Catalogue& Catalogue, QString& PersonalDir, QString& Status);
// The standard list's path in the report format folder.
QString Standard_List_Path();
