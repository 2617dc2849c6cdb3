/*
 * Opens report files, prints or exports them, and writes copies of them adjusted to the locale's
 * date and time formats. Printing and exporting share one preparation: the file named in
 * GCR_Request is opened, the request's selections and formula texts are put in, and its tables and
 * those of its subreports are pointed at the current database. GCR_Start_Crystal has to come
 * first, as reports open only through GCR_Application. The open report, the characters no font has
 * and the stopped flag stay in globals, which the status functions read after a run. Generating
 * copies leaves GCR_Report alone and hands the places of subreports from step to step in
 * GCR_Subreports.
 */
#include "reports/Global_Crystal_Reports.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/db/engine.h"
#include "platform/ui/ending.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/savefile.h"
#include "platform/ui/screen.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Becomes 1 once a generation has passed its opening question, and is not put back when it ends.
// The copy loop goes on only while it reads 1, so setting any other value from an event handler
// cancels the copying.
quint8 GCR_Generate_State = 0;
Report_Request GCR_Request;
std::unique_ptr<report::Application> GCR_Application;
// The one report at work. Init_Report drops it before opening the next, a successful export
// releases it, and a successful print leaves it open, so that GCR_Print_Output can still ask it
// for its file.
std::unique_ptr<report::Report> GCR_Report;
// Emptied by Init_Report and filled after a print, or after an export of the format None. After an
// export in another format it stays empty, whatever the fonts lack.
QString GCR_Missing_Characters;
// Cleared as a print or an export begins. Both return false for a stop as for an error, and this
// flag tells the caller which it was.
bool GCR_Run_Stopped = false;
namespace {
// The file the last output was writing ("" for a printer), and whether a
// file of that name was there before.
QString stoppedOutput;
bool stoppedOutputExisted = false;
} // namespace

namespace {

const QString Module = QStringLiteral("Glob_Crystal_Reports");

bool isBlank(const QString& s) {
    return services::trimBlanks(s).isEmpty();
}

// The engine reads a table's location through the open databases of the
// workspace; a path names a database when both name the same file.
db::Database* openDatabaseAt(const QString& path) {
    if (!DB_Workspace || path.isEmpty())
        return nullptr;
    // Both names are made absolute before they are compared, so a relative and a full path to one
    // file match. The comparison is of text: a symbolic link and its target count as two files.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (db::Database* d : DB_Workspace->databases()) {
        if (d && d->isOpen() && QFileInfo(d->name()).absoluteFilePath() == wanted)
            return d;
    }
    return nullptr;
}

// The request's selection joined to the report's own.
QString joined(const QString& own, const QString& request) {
    // With an own formula "A" and a request "B" the result is "A and B". With a blank own formula
    // it is "B" alone, since a leading " and " would not be a formula.
    if (isBlank(own))
        return request;
    return own + QStringLiteral(" and ") + request;
}

// The engine's collections count from 1 (tables here, and sections, objects, areas and alerts
// below), so the loops over them run up to and including the count.
void pointTablesAt(report::Report& r) {
    for (int t = 1; t <= r.tableCount(); ++t)
        r.table(t).setLocation(DB_Database_Name);
}

// The printer object's default printer: on a machine without printers, the
// PDF file printer.
report::PrinterSettings printer() {
    return report::defaultPrinter();
}

// No printer to print to yet: none named, or the PDF file printer without
// its file.
bool printerUnchosen(report::Report& r) {
    const QString name = r.printerName();
    return name.isEmpty() || (name == report::PdfFilePrinterName && r.printFile().isEmpty());
}

} // namespace

bool GCR_Start_Crystal() {
    GCR_Application.reset();
    // The lookup is handed over here, so reports opened through this application find their tables
    // in the databases the program already has open.
    GCR_Application = std::make_unique<report::Application>(&openDatabaseAt);
    if (!GCR_Application) {
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("Unable to open the Crystal application"), 64, Module,
                          QStringLiteral("GCR_Start_Crystal"));
        return false;
    }
    return true;
}

// The report is released before the application that opened it. If canClose then refuses, the
// application is kept, and its still being set is what the second test reports as the failure.
bool GCR_End_Crystal() {
    GCR_Report.reset();
    if (GCR_Application && GCR_Application->canClose())
        GCR_Application.reset();
    if (GCR_Application) {
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("Unable to close the Crystal application"), 64, Module,
                          QStringLiteral("GCR_End_Crystal"));
        return false;
    }
    return true;
}

// The text is put into the field first and checked there, so after a false the field still holds
// the refused text. The message quotes Value as it was given, while the field has it trimmed.
bool Set_and_Check_Formula(report::FormulaField& Field, const QString& Name, const QString& Value) {
    Field.setText(services::trimBlanks(Value));
    QString message;
    if (!Field.check(message)) {
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("Unable to set up the function ") + Name +
                              QStringLiteral(" with ") + Value + QStringLiteral(" because ") +
                              message,
                          64, Module, QStringLiteral("Set_and_Check_Formula"));
        return false;
    }
    return true;
}

// Works on GCR_Report, which must be open. The report's own tables come first, then each subreport
// found among the objects of its sections, whose tables are set apart from those of the report
// that holds it.
bool Init_SubReports() {
    try {
        pointTablesAt(*GCR_Report);
        for (int s = 1; s <= GCR_Report->sectionCount(); ++s) {
            report::Section& section = GCR_Report->section(s);
            for (int o = 1; o <= section.objectCount(); ++o) {
                report::ReportObject& object = section.object(o);
                if (object.kind() != report::kind::Subreport)
                    continue;
                report::Report& sub = object.openSubreport();
                pointTablesAt(sub);
                // Rows saved in the subreport came from wherever it was last run. Dropping them
                // makes it read the database just set; Init_Report does the same for the main
                // report.
                sub.discardSavedData();
            }
        }
        return true;
    } catch (const std::exception& e) {
        // A table left where the file says would read another database: the
        // run stops here instead.
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("Init_SubReports"));
        return false;
    }
}

bool Init_Report() {
    const Report_Request& q = GCR_Request;
    // Moved on just before each stage, so that the handler can tell which one threw and quote the
    // selection or formula at fault. Opening and Later have no text of their own and share the
    // default case. A new stage that can fail on user input needs its own step here.
    enum Step { Opening, GroupStep, RecordStep, FormulaStep, Later } step = Opening;
    try {
        // Released before the new file is opened, so a failed opening leaves no report rather than
        // the previous one. A failure further on leaves the half-prepared report set: callers must
        // go by the returned value, not by whether GCR_Report is set.
        GCR_Report.reset();
        GCR_Missing_Characters.clear();
        if (GCR_Application)
            GCR_Report = GCR_Application->openReport(q.Report_File);
        if (!GCR_Report) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unable to open the report ") + q.Report_File, 64,
                              Module, QStringLiteral("Init_Report"));
            return false;
        }
        report::Report& r = *GCR_Report;
        // Printed to a PDF file, a report goes where its exports go.
        r.setPdfFolder(Glob_Settings.Report_Dir);
        step = GroupStep;
        // A blank selection leaves the report's own formula untouched; a filled one is added to it
        // and so can only narrow what the report shows by itself.
        if (!isBlank(q.Group_Selection))
            r.setGroupSelectionFormula(joined(r.groupSelectionFormula(), q.Group_Selection));
        step = RecordStep;
        if (!isBlank(q.Record_Selection))
            r.setRecordSelectionFormula(joined(r.recordSelectionFormula(), q.Record_Selection));
        step = FormulaStep;
        if (!isBlank(q.Invoice_Type) || !isBlank(q.Formula_Name)) {
            // Formula fields carry their names in this bracketed form: a Formula_Name of "Title"
            // looks for "{@Title}".
            const QString named = QStringLiteral("{@") + q.Formula_Name + QStringLiteral("}");
            const QString invoiceType = QStringLiteral("{@InvoiceType}");
            for (report::FormulaField* f : r.formulaFields()) {
                // Exact names: a name that differs in letter case sets nothing.
                if (f->name() == named)
                    Set_and_Check_Formula(*f, named, q.Formula_Value);
                // Tested apart from the name above, not as an alternative to it. If Formula_Name
                // is itself "InvoiceType", both tests match the one field and Invoice_Type, set
                // last, is what stays.
                if (f->name() == invoiceType)
                    Set_and_Check_Formula(*f, invoiceType, q.Invoice_Type);
            }
        }
        step = Later;
        // Done once the selections and formulas stand, so that the rows are read afresh under them
        // instead of being taken from those saved in the file.
        r.discardSavedData();
        return Init_SubReports();
    } catch (const std::exception& e) {
        switch (step) {
        case GroupStep:
            reportException(
                e, Err_Runtime,
                QStringLiteral("Unexpected error in Criteria.  Try changing the criteria."), 64,
                Module,
                QStringLiteral("Init_Report - Group error in ") + q.Report_File +
                    QStringLiteral(" Group ") + q.Group_Selection);
            break;
        case RecordStep:
            reportException(
                e, Err_Runtime,
                QStringLiteral("Unexpected error in Criteria.  Try changing the criteria."), 64,
                Module,
                QStringLiteral("Init_Report - Record error in ") + q.Report_File +
                    QStringLiteral(" Record ") + q.Record_Selection);
            break;
        case FormulaStep:
            reportException(e, Err_Runtime, QStringLiteral("Unexpected error in Formula."), 64,
                            Module,
                            QStringLiteral("Init_Report - Formula error in ") + q.Report_File +
                                QStringLiteral(" Formula ") + q.Formula_Name +
                                QStringLiteral(" Value ") + q.Formula_Value);
            break;
        default:
            reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                            QStringLiteral("Init_Report"));
            break;
        }
        return false;
    }
}

// Prepares the report without any output. On true it is left open in GCR_Report for the caller to
// use.
bool GCR_Open_Report() {
    return Init_Report();
}

void GCR_Show_Report_Messages() {
    if (!GCR_Report)
        return;
    for (int a = 1; a <= GCR_Report->alertCount(); ++a) {
        report::Alert& alert = GCR_Report->alert(a);
        // Only the latest instance of an alert is shown: one raised three times gives a single box
        // with its third message, and one never raised gives none.
        const int n = alert.instanceCount();
        if (n >= 1)
            ui::messageBox(alert.instanceMessage(n), ui::MbOkOnly);
    }
}

// Has to run after the output and while the report is still open, since the report itself is
// asked. With no report open the text is emptied.
void GCR_Note_Missing_Characters() {
    GCR_Missing_Characters = GCR_Report ? GCR_Report->missingCharacters() : QString();
    if (!GCR_Missing_Characters.isEmpty())
        Glob_Write_Log(QStringLiteral("Report ") + GCR_Request.Report_File +
                       QStringLiteral(": no installed font has the characters \"") +
                       GCR_Missing_Characters + QStringLiteral("\", which print as empty boxes"));
}

// Made to be added to the end of a status text, hence the dash in front; empty when nothing was
// missing, so it can be added without a test.
QString GCR_Missing_Characters_Note() {
    return GCR_Missing_Characters.isEmpty()
               ? QString()
               : QStringLiteral(" - no installed font has the characters \"") +
                     GCR_Missing_Characters + QStringLiteral("\": they print as empty boxes");
}

namespace {

// A run that failed while the program is ending was stopped by it (the
// engine gives up at its next check, or the statement reading the rows is
// interrupted): the file being written stays as it was, and the log says
// that rather than an error.
bool stoppedByEnding(const QString& output) {
    // False means the failure has another cause and the caller must still report it. True means it
    // is dealt with here: the flag is set, the log written, and no error is to be shown.
    if (!ui::endingRequested())
        return false;
    GCR_Run_Stopped = true;
    Glob_Write_Log(QStringLiteral("Report ") + GCR_Request.Report_File +
                   QStringLiteral(" stopped: the program is ending") +
                   (output.isEmpty()
                        ? QString()
                        : QStringLiteral("; the file ") + output +
                              (stoppedOutputExisted ? QStringLiteral(" was left as it was")
                                                    : QStringLiteral(" was not written"))));
    return true;
}

// Notes the file an output is about to write, and whether it is there.
void aboutToWrite(const QString& output) {
    // Must be called before the output starts. Asked later, the test could find the file this run
    // has begun, and the texts could no longer tell "was left as it was" from "was not written".
    // An empty name stands for no file and clears what the last run noted.
    stoppedOutput = output;
    stoppedOutputExisted = !output.isEmpty() && QFileInfo::exists(output);
}

} // namespace

// Meant for use after a run that set GCR_Run_Stopped, as it does not test the flag itself. For a
// file out.pdf that was there before, it gives "report stopped: the program is ending - out.pdf is
// as it was"; with no file noted, only the part before the dash.
QString GCR_Stopped_Status() {
    QString text = QStringLiteral("report stopped: the program is ending");
    if (!stoppedOutput.isEmpty())
        text += QStringLiteral(" - ") + stoppedOutput +
                (stoppedOutputExisted ? QStringLiteral(" is as it was")
                                      : QStringLiteral(" was not written"));
    return text;
}

// Names what the last print went to: the PDF file if one was written, otherwise the report file.
// It needs the report still open, so after a successful export, which releases it, the result is
// empty.
QString GCR_Print_Output() {
    if (!GCR_Report)
        return QString();
    const QString pdf = GCR_Report->printFile();
    return pdf.isEmpty() ? GCR_Request.Report_File : pdf;
}

bool GCR_Run_Printer(QWidget* ParentWindow) {
    GCR_Run_Stopped = false;
    // Clears the file noted by an earlier run, so that a run ending before it writes does not
    // leave a status naming that file.
    aboutToWrite(QString());
    if (!Init_Report())
        return false;
    try {
        // Comes before the file is noted because this check may open the printer setup, and the
        // PDF file's name may be chosen only there.
        if (!GCR_Check_Paper(*GCR_Report, ParentWindow))
            return false;
        aboutToWrite(GCR_Report->printFile());
        if (!GCR_Report->printOut())
            return false;
        GCR_Note_Missing_Characters();
        ui::doEvents();
        GCR_Show_Report_Messages();
        return true;
    } catch (const std::exception& e) {
        // Asked before the error is reported, so that a print cut short by the program's end is
        // logged as a stop and not shown as a failure.
        if (stoppedByEnding(stoppedOutput))
            return false;
        reportException(e, Err_Runtime,
                        QStringLiteral("Unexpected error printing report ") +
                            GCR_Request.Report_File,
                        64, QStringLiteral("GCR_Run_Printer"));
        return false;
    }
}

bool GCR_Run_Export() {
    GCR_Run_Stopped = false;
    aboutToWrite(QString());
    if (!Init_Report())
        return false;
    report::Report& r = *GCR_Report;
    // Refers to the options held by the report itself, so what is set here is what exportReport
    // uses. The handler below reads it too, which works because GCR_Report is released only after
    // the last step that uses it.
    report::ExportOptions& options = r.exportOptions();
    QString formatName;
    // Parts a failure while the options are set from one while the file is written. Only the
    // second can count as a stop by the program's end, and the two have different messages.
    bool exporting = false;
    try {
        options.option1 = true;
        options.option2 = true;
        options.destinationType = report::DestinationDiskFile;
        const QString& t = GCR_Request.Export_Type;
        // Switches off the first two and the last two areas, leaving those between them: of seven
        // areas, 1, 2, 6 and 7 go and 3 to 5 stay. Only the open report changes, since nothing
        // here saves it, and the next run opens the file anew.
        auto suppressHeadersAndFooters = [&r] {
            const int n = r.areaCount();
            r.area(2).setSuppressed(true);
            r.area(1).setSuppressed(true);
            r.area(n - 1).setSuppressed(true);
            r.area(n).setSuppressed(true);
        };
        if (t == QLatin1String("1")) {
            options.formatType = report::exportformat::Word;
            formatName = QStringLiteral("Word");
        } else if (t == QLatin1String("2")) {
            options.formatType = report::exportformat::Excel;
            options.excelOption1 = false;
            options.excelOption2 = false;
            options.excelOption3 = 0;
            formatName = QStringLiteral("Excel");
        } else if (t == QLatin1String("3")) {
            // Excel again, as for type 2, but with both options on and without the outer areas,
            // which type 4 leaves out as well.
            options.formatType = report::exportformat::Excel;
            options.excelOption1 = true;
            options.excelOption2 = true;
            options.excelOption3 = 0;
            formatName = QStringLiteral("Excel");
            suppressHeadersAndFooters();
        } else if (t == QLatin1String("4")) {
            options.formatType = report::exportformat::Csv;
            formatName = QStringLiteral("Comma Seperated (CSV)");
            suppressHeadersAndFooters();
        } else if (t == QLatin1String("5")) {
            options.formatType = report::exportformat::Text;
            formatName = QStringLiteral("Text");
        } else if (t == QLatin1String("6")) {
            options.formatType = report::exportformat::RichText;
            formatName = QStringLiteral("Rich Text");
        } else if (t == QLatin1String("7")) {
            options.formatType = report::exportformat::Html;
            // HTML has a file name of its own among the options, set besides the general one
            // below.
            options.htmlFileName = GCR_Request.Export_File;
            formatName = QStringLiteral("HTML");
        } else {
            // Any other type, a blank one included, ends here. This is the format treated as PDF
            // after the export, and "none" is only its name in an error message.
            options.formatType = report::exportformat::None;
            formatName = QStringLiteral("none");
        }
        options.diskFileName = GCR_Request.Export_File;
        exporting = true;
        aboutToWrite(options.diskFileName);
        r.exportReport(false);
        // A PDF draws the letters; the other formats carry them as text, for
        // the program that opens them to draw.
        if (options.formatType == report::exportformat::None)
            GCR_Note_Missing_Characters();
        ui::doEvents();
        GCR_Show_Report_Messages();
        // Released last, because the missing characters and the alerts are read from the open
        // report. After a failed export it stays open until the next Init_Report or
        // GCR_End_Crystal.
        GCR_Report.reset();
        return true;
    } catch (const std::exception& e) {
        if (exporting && stoppedByEnding(stoppedOutput))
            return false;
        const QString message = (exporting ? QStringLiteral("Unable to export the report ")
                                           : QStringLiteral("Unexpected error exporting report ")) +
                                GCR_Request.Report_File + QStringLiteral(" as ") + formatName;
        reportException(e, Err_Runtime, message, 64, QStringLiteral("GCR_Run_Export"),
                        QStringLiteral("destination dll = ") + options.destinationLibraryName() +
                            QStringLiteral(" format dll = ") + options.formatLibraryName());
        return false;
    }
}

// Both results are empty while the standard list, or none, is in use. With another list,
// PersonalDir is that list's folder even if no header is found in it, so the two have to be tested
// separately.
void GCR_Find_Personal_Header(QString& PersonalDir, QString& HeaderFile) {
    PersonalDir.clear();
    HeaderFile.clear();
    try {
        const QString standard = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
        if (!isBlank(Glob_Settings.RepLst_File) && Glob_Settings.RepLst_File != standard) {
            Path_Parts parts;
            Glob_Split_Path(Glob_Settings.RepLst_File, parts);
            PersonalDir = parts.Folder;
            const QString header = PersonalDir + QStringLiteral("/PrtHead.rpt");
            QString error;
            // Only an answer of 1 counts as found. The error text is not passed on: a folder
            // without a header is no failure here.
            if (Glob_File_Exists(header, error) == 1)
                HeaderFile = header;
        }
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("GCR_Find_Personal_Header"));
    }
}

bool GCR_Check_Paper(report::Report& Report, QWidget* ParentWindow) {
    if (printerUnchosen(Report)) {
        // The setup's outcome is judged by the printer it leaves and not by a returned value. If
        // there is still nothing to print to, as after a cancelled dialog, the run ends without a
        // message.
        Report.printerSetup(ParentWindow);
        if (printerUnchosen(Report))
            return false;
    }
    // A PDF file takes whatever paper the report asks for.
    if (Report.printerName() == report::PdfFilePrinterName)
        return true;
    const int O = Report.paperOrientation();
    const int P = Report.paperSize();
    // A report that leaves both its paper and its orientation to the printer has nothing that
    // could disagree with it.
    if (O == report::orientation::Default && P == report::paper::Default)
        return true;
    const report::PrinterSettings settings = printer();
    const int PP = settings.paperSize;
    const int PO = settings.orientation;
    if (PP == P && PO == O)
        return true;
    const int n = Report.areaCount();
    // A4 upright is 210 by 297 mm and A5 on its side 210 by 148 mm: the width is the same and only
    // the height halves, so such a report can go onto the smaller sheet. It is offered only if the
    // last area but one is a suppressed page footer; the test of n comes first, so that this area
    // exists when it is asked for.
    if (O == report::orientation::Portrait && P == report::paper::A4 &&
        PO == report::orientation::Landscape && PP == report::paper::A5 && n >= 2 &&
        Report.area(n - 1).kind() == report::area::PageFooter && Report.area(n - 1).suppressed()) {
        if (ui::messageBox(QStringLiteral("You are printing to A5 paper. \r\nShall I change the "
                                          "report to fit onto the smaller paper?"),
                           ui::MbYesNo, ui::AnswerNo) == ui::AnswerYes) {
            Report.setPaperSize(report::paper::A5);
            Report.setPaperOrientation(report::orientation::Landscape);
        }
        // Printing goes on after either answer: a No only leaves the report's paper as it was.
        return true;
    }
    return ui::messageBox(QStringLiteral("Your printer seems to have the wrong paper settings for "
                                         "this report.\r\nContinue anyway?"),
                          ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) == ui::AnswerYes;
}

void GCR_Get_Report_Page_Setup(short& PaperSize, short& Orientation, QString& Description) {
    // Set before anything can fail, so that a blank file name or a report that does not open
    // leaves 0, 0 and "Unknown".
    PaperSize = 0;
    Orientation = 0;
    Description = QStringLiteral("Unknown");
    const QString file = GCR_Request.Report_File;
    if (isBlank(file))
        return;
    // A report of its own, closed on return, so that asking for the page setup does not disturb
    // the one in GCR_Report.
    std::unique_ptr<report::Report> r;
    try {
        if (GCR_Application)
            r = GCR_Application->openReport(file);
        if (!r) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unable to open the report ") + file, 64, Module,
                              QStringLiteral("GCR_Get_Report_Page_Setup"));
            return;
        }
        QString paperText;
        switch (r->paperSize()) {
        case report::paper::Default:
            // The number is the printer's, while the text says where it came from: a report with
            // default paper on an A4 printer gives the A4 number and the description "Default".
            PaperSize = short(printer().paperSize);
            paperText = QStringLiteral("Default");
            break;
        case report::paper::A4:
            PaperSize = report::paper::A4;
            paperText = QStringLiteral("A4");
            break;
        case report::paper::A5:
            PaperSize = report::paper::A5;
            paperText = QStringLiteral("A5");
            break;
        case report::paper::DL:
            PaperSize = report::paper::DL;
            paperText = QStringLiteral("DL Envelope");
            break;
        // A size not listed is given as A4 but described as "Unknown". An orientation not listed
        // is treated otherwise: it takes the printer's.
        default:
            PaperSize = report::paper::A4;
            paperText = QStringLiteral("Unknown");
            break;
        }
        QString orientText;
        switch (r->paperOrientation()) {
        case report::orientation::Portrait:
            Orientation = report::orientation::Portrait;
            orientText = QStringLiteral("Portrait");
            break;
        case report::orientation::Landscape:
            Orientation = report::orientation::Landscape;
            orientText = QStringLiteral("Landscape");
            break;
        default:
            Orientation = short(printer().orientation);
            orientText = r->paperOrientation() == report::orientation::Default
                             ? QStringLiteral("Default")
                             : QStringLiteral("Unknown");
            break;
        }
        Description = paperText + QStringLiteral(" - ") + orientText;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error -") + file, 64, Module,
                        QStringLiteral("GCR_Get_Report_Page_Setup"));
    }
}

// --- Locale-adjusted copies of the report files --------------------------------

Subreport_Entry GCR_Subreports[5];
// Raised before the room is checked, so it reads 6 once a sixth subreport has been refused.
// Entries in use are told by their Name, not by this count.
short GCR_Subreport_Count = 0;

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// Has to run before each file's report is gone through. Entries left from the file before would
// send Handle_Subreports to sections and objects of a report that no longer applies.
void clearSubreports() {
    for (Subreport_Entry& e : GCR_Subreports)
        e = Subreport_Entry();
    GCR_Subreport_Count = 0;
}

} // namespace

bool Setup_Copy_Directories(QString& HeaderFile, QString& SourceDir, QString& DestDir) {
    // Built up as the folders are settled, then used twice: in the question put to the user and in
    // the report of an unexpected error.
    QString summary;
    try {
        SourceDir = Glob_Settings.Repfmt_Dir;
        DestDir = SourceDir + QStringLiteral("/genrepfmts");
        summary = LineBreak + QStringLiteral("Generating files into ") + DestDir + LineBreak +
                  QStringLiteral("using standard files from ") + SourceDir;
        // The standard header must be there before anything is asked or deleted; without it the
        // generation ends here and an earlier set of copies stays untouched.
        const QString header = SourceDir + QStringLiteral("/PrtHead.rpt");
        QString error;
        if (Glob_File_Exists(header, error) == 1) {
            HeaderFile = header;
            summary += LineBreak + QStringLiteral(" with the standard header in ") + HeaderFile;
        } else {
            Glob_Handle_Error(Err_Runtime,
                              QStringLiteral("Could not find a header file in ") + SourceDir +
                                  LineBreak + QStringLiteral(" as ") + header,
                              64, Module, QStringLiteral("Setup_Copy_Directories"));
            return false;
        }
        if (isBlank(Glob_Settings.RepLst_File))
            return false;
        // The end of the program is looked for after the answer, since it may be requested while
        // the question is open. Past this point the old folder is deleted, so a Yes alone is not
        // enough.
        if (ui::messageBox(QStringLiteral("About to create a new folder with report files.") +
                               LineBreak + LineBreak + summary + LineBreak +
                               QStringLiteral("Continue?"),
                           ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes ||
            ui::endingRequested())
            return false;
        const QString standardList = SourceDir + QStringLiteral("/zrepfmt.lst");
        const QString copiedList = DestDir + QStringLiteral("/zrepfmt.lst");
        // The list in use is then the very copy about to be replaced. The user is only told so;
        // the generation goes on after the box.
        if (Glob_Settings.RepLst_File != standardList && Glob_Settings.RepLst_File == copiedList)
            ui::messageBox(QStringLiteral("The default report list file that you are currently "
                                          "using  is set incorrectly.  If you have a "
                                          "personalised list of reports, you must change to it "
                                          "after generation. ") +
                               LineBreak +
                               QStringLiteral("(From the Main Menu, select Change Defaults.)"),
                           ui::MbOkOnly);
        QDir dest(DestDir);
        // The whole folder goes, whatever it holds, so that no copy of a report since taken out of
        // the standard folder is left behind. Removal and creation both have to succeed before any
        // file is written.
        if (dest.exists() && !dest.removeRecursively())
            throw ui::RuntimeError(75, QStringLiteral("Path/File access error: ") + DestDir);
        if (!QDir().mkpath(DestDir))
            throw ui::RuntimeError(75, QStringLiteral("Path/File access error: ") + DestDir);
        QFile list(standardList);
        if (!list.open(QIODevice::ReadOnly))
            throw ui::RuntimeError(53, QStringLiteral("File not found: ") + standardList);
        // The list is copied unchanged: the copies keep their file names, and the generation names
        // this file as the new list.
        ui::saveWholeFile(copiedList, list.readAll());
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("Setup_Copy_Directories ") + summary);
        return false;
    }
}

// Does two things in one pass: it sets the date and time formats, and notes where the subreports
// are for Handle_Subreports to open. The caller must have cleared GCR_Subreports, as entries are
// added behind those already counted.
bool Set_Locale_in_Report(report::Report& Report, const QString& FileName) {
    try {
        // The dates the formulas write into texts ("As at ...") as the
        // field objects write theirs: in the locale's order, the parts
        // apart by a blank, as the report files are designed.
        const QString separator = QStringLiteral(" ");
        Report.setDateOrder(Glob_Formats.Date_Order);
        Report.setDateSeparator1(separator);
        Report.setDateSeparator2(separator);
        for (int i = 1; i <= Report.sectionCount(); ++i) {
            report::Section& section = Report.section(i);
            for (int j = 1; j <= section.objectCount(); ++j) {
                report::ReportObject& o = section.object(j);
                if (o.kind() == report::kind::Field) {
                    o.setDateOrder(Glob_Formats.Date_Order);
                    o.setDateSeparator1(separator);
                    o.setDateSeparator2(separator);
                    o.setTimeSeparator(Glob_Formats.Time_Sep);
                } else if (o.kind() == report::kind::Subreport) {
                    ++GCR_Subreport_Count;
                    if (GCR_Subreport_Count > 5) {
                        Glob_Handle_Error(Err_Program_Detected,
                                          QStringLiteral("too many subreports in ") + FileName, 64,
                                          Module, QStringLiteral("Set_Locale_in_Report"));
                        return false;
                    }
                    // The count starts at 1 and the array at 0, while Section and Object keep the
                    // engine's counting from 1. A second subreport found as object 3 of section 4
                    // goes into entry 1 with 4 and 3, ready to be looked up as they are.
                    Subreport_Entry& e = GCR_Subreports[GCR_Subreport_Count - 1];
                    e.Name = o.subreportName();
                    e.Section = i;
                    e.Object = j;
                }
            }
        }
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error in ") + FileName, 64,
                        Module, QStringLiteral("Set_Locale_in_Report"));
        return false;
    }
}

// Relies on the entries Set_Locale_in_Report noted for this same report, with no change to its
// sections or objects in between, as a subreport is found again by its position alone. FileName
// serves only for messages.
bool Handle_Subreports(report::Report& Report, const QString& FileName) {
    try {
        for (const Subreport_Entry& e : GCR_Subreports) {
            if (e.Name.isEmpty())
                continue;
            report::Report& sub = Report.section(e.Section).object(e.Object).openSubreport();
            if (!Set_Locale_in_Report(sub, FileName))
                return false;
            // Keeps rows saved in the standard file's subreport out of the copy about to be
            // written.
            sub.discardSavedData();
        }
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("Handle_Subreports"));
        return false;
    }
}

bool GCR_Generate_Reports(QString& NewFormatDir, QString& NewListFile) {
    // Both results stay empty on each way out but the last, so a caller cannot switch to a folder
    // that is only partly filled.
    NewFormatDir.clear();
    NewListFile.clear();
    GCR_Generate_State = 0;
    // With the standard formats the copies would differ in nothing that matters, so the user is
    // asked first, and anything but a Yes ends it before a file or folder is touched.
    if (Glob_Formats.Default_Formats &&
        ui::messageBox(QStringLiteral("There are no changes needed to the standard reports.") +
                           LineBreak +
                           QStringLiteral("The generate will only make a copy of all the files.") +
                           LineBreak + QStringLiteral("Do you want to make a copy?"),
                       ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes)
        return false;
    if (ui::endingRequested())
        return false;
    GCR_Generate_State = 1;
    QString header, source, dest, current;
    try {
        if (!Setup_Copy_Directories(header, source, dest))
            return false;
        // Listed in the folder's own order, files only: sub-folders (the
        // copies' own among them) are never entered.
        const QFileInfoList files =
            QDir(source).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        for (const QFileInfo& file : files) {
            // The Cancel Generation button gets through here, and so does
            // the program being told to end, which stops the copying as
            // Cancel does rather than writing on.
            QCoreApplication::processEvents();
            // Looked at once for each file, before it is opened: a report already being copied is
            // finished, and the cancel takes effect at the next.
            if (GCR_Generate_State != 1 || ui::endingRequested()) {
                Glob_Handle_Error(Err_Program_Detected,
                                  QStringLiteral("Generation Abandoned - generate directory being "
                                                 "deleted"),
                                  64, Module, QStringLiteral("GCR_Generate_Reports"));
                // Abandoning takes the new folder away with the copies made so far. The returns
                // for a report that fails do not: they leave the folder as it stands.
                QDir(dest).removeRecursively();
                return false;
            }
            // Other files are passed over, the report list among them, which was copied when the
            // folder was set up.
            if (file.suffix() != QLatin1String("rpt"))
                continue;
            current = file.absoluteFilePath();
            clearSubreports();
            std::unique_ptr<report::Report> copy;
            try {
                if (GCR_Application)
                    copy = GCR_Application->openReport(current);
            } catch (const std::exception&) {
                // An opening that throws is made to look like one that gave no report, so both end
                // in the one message below, which names the file.
                copy.reset();
            }
            if (!copy) {
                Glob_Handle_Error(Err_Program_Detected,
                                  QStringLiteral("Unable to open the report ") + current, 64,
                                  Module, QStringLiteral("GCR_Generate_Reports"));
                return false;
            }
            const QString target = dest + QLatin1Char('/') + file.fileName();
            if (!Set_Locale_in_Report(*copy, current))
                return false;
            if (!Handle_Subreports(*copy, target))
                return false;
            // Saved under the same name in the new folder, so the list's entries fit the copies
            // too. The standard file was only read: the formats were changed in the open report.
            copy->saveAs(target, report::SaveAsCurrentFormat);
        }
        NewFormatDir = dest;
        NewListFile = dest + QStringLiteral("/zrepfmt.lst");
        return true;
    } catch (const std::exception& e) {
        // Names the report being worked on when the error came, or none if it came before the
        // first one.
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error in report ") + current, 64,
                        Module, QStringLiteral("GCR_Generate_Reports"));
        return false;
    }
}
