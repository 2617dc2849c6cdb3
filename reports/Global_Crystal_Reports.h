// The one module that talks to the report engine (platform/report): it owns
// the engine's application object and the report open at a time, takes the
// run request that the reports screen fills, opens the report, joins the
// request's selections to the report's own, sets its formulas, points every
// table (subreports' too) at the open database, and previews, prints or
// exports it; and it checks the report's paper against the printer.
#pragma once

#include "platform/report/report.h"

#include <QString>

#include <memory>

class QWidget;

// What the next report run needs; filled by the reports screen.
struct Report_Request {
    QString Report_File;      // full path of the report file
    QString Export_Type;      // "0" screen, "1" to "7" the export formats
    QString Export_File;      // the file an export writes; "" for the screen
    QString Invoice_Type;     // given to the report formula InvoiceType
    QString Formula_Name;     // one further formula, without "{@" and "}"
    QString Formula_Value;    // the text given to it
    QString Record_Selection; // joined to the report's own with " and "
    QString Group_Selection;
};

// 0 idle, 1 copies being made, 2 cancellation requested.
extern quint8 GCR_Generate_State;
extern Report_Request GCR_Request;
extern std::unique_ptr<report::Application> GCR_Application;
// The report opened by the last Init_Report; shown by the preview window.
extern std::unique_ptr<report::Report> GCR_Report;

bool GCR_Start_Crystal();
bool GCR_End_Crystal();
// Prepares GCR_Report for the preview window.
bool GCR_Open_Report();
// ParentWindow: the calling screen, parent of the printer set-up dialog.
bool GCR_Run_Printer(QWidget* ParentWindow);
// What a status names once GCR_Report is printed: the PDF file written,
// which the user goes on to open, or else the report printed; "" with no
// report.
QString GCR_Print_Output();
bool GCR_Run_Export();
// Whether the last GCR_Run_Printer or GCR_Run_Export was stopped because
// the program is ending (a signal, the desktop's log-out): no fault, and
// the file it was writing stays as it was, or is not written where there
// was none; the log says which, as the status does.
extern bool GCR_Run_Stopped;
// The status of such a run: "report stopped: the program is ending", and
// what became of its file ("- <file> is as it was", or "was not written"
// where there was none before).
QString GCR_Stopped_Status();
// Shows the message of every alert the last run triggered.
void GCR_Show_Report_Messages();
// The characters the last run printed that no installed font has (they
// print as empty boxes); "" when every one printed. Init_Report clears it.
extern QString GCR_Missing_Characters;
// Notes them of GCR_Report's pages, in GCR_Missing_Characters and the log.
void GCR_Note_Missing_Characters();
// What the status adds after a run about them: "" when there are none.
QString GCR_Missing_Characters_Note();
bool Init_Report();
bool Set_and_Check_Formula(report::FormulaField& Field, const QString& Name, const QString& Value);
// Points the tables of the report and of its subreports at the open
// database; false (after its message, which names the table) when one
// cannot be pointed there.
bool Init_SubReports();
void GCR_Find_Personal_Header(QString& PersonalDir, QString& HeaderFile);

// True when the report may be printed: its paper matches the default
// printer's, or the user accepted the fitting or the mismatch.
bool GCR_Check_Paper(report::Report& Report, QWidget* ParentWindow);
// Paper size and orientation codes of GCR_Request.Report_File, and their
// description ("A4 - Portrait").
void GCR_Get_Report_Page_Setup(short& PaperSize, short& Orientation, QString& Description);

// --- Locale-adjusted copies of the report files --------------------------------

// A subreport found in the report file being copied: its name ("" for a
// free entry), the section (from 1) that holds it and its object number.
struct Subreport_Entry {
    QString Name;
    qint32 Section = -1;
    qint32 Object = -1;
};
extern Subreport_Entry GCR_Subreports[5];
extern short GCR_Subreport_Count;

// Copies every report file of the report format folder, with the locale's
// date order and time separator, into its sub-folder "genrepfmts", the list
// file beside them. True: NewFormatDir is that folder and NewListFile its
// list; false: both "" (cancelled, refused or failed; reported here).
bool GCR_Generate_Reports(QString& NewFormatDir, QString& NewListFile);
bool Setup_Copy_Directories(QString& HeaderFile, QString& SourceDir, QString& DestDir);
bool Set_Locale_in_Report(report::Report& Report, const QString& FileName);
bool Handle_Subreports(report::Report& Report, const QString& FileName);
