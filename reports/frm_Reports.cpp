#include "reports/frm_Reports.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/Global_Run_SQL.h"
#include "frame/frm_Select_File.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "invoicing/autoinvoicing.h"
#include "platform/db/engine.h"
#include "platform/report/report.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runbuttons.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/Report_Selections.h"
#include "reports/frm_View_Report.h"
#include "reports/reportcriteria.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

BREVALTO_REGISTER_SCREEN(frm_Reports);

namespace {

const QString Module = QStringLiteral("freports");

struct Criterion {
    const char* caption;
    const char* needed;                // for "This report needs "
    const Selection_List<qint32>* ids; // nullptr: the activity dates
};

const Criterion Criteria[Crit_Count] = {
    {"Term Dates", "a Term", &Glob_Sel_Terms},
    {"Courses", "a Course", &Glob_Sel_Courses},
    {"Activities", "an Activity", &Glob_Sel_Exams},
    {"Selected Pupils", "a Pupil", &Glob_Sel_Pupils},
    {"Activity Dates", "an Activity Date", nullptr},
    {"Changed Pupils", "a list of Changed Pupils as displayed on the Automated Invoicing Screen",
     &Glob_Changed_Pupils},
};

struct OutputKind {
    const char* text;
    int exportType;
    const char* extension;
};

// Each kind is named after what it writes: the Word kind is a Rich Text
// file that Word opens, both Excel kinds the current workbook format.
const OutputKind OutputKinds[] = {
    {"Word (RTF)", 1, "doc"},
    {"Excel workbook", 2, "xlsx"},
    {"Excel workbook without headers and footers", 3, "xlsx"},
    {"Rich Text Format", 6, "rtf"},
    {"Text", 5, "txt"},
    {"Comma separated(CSV)", 4, "csv"},
};

QString paperName(int paper) {
    switch (paper) {
    case report::paper::A4:
        return QStringLiteral("A4");
    case report::paper::A5:
        return QStringLiteral("A5");
    case report::paper::DL:
        return QStringLiteral("DL Envelope");
    default:
        return QStringLiteral("Unknown");
    }
}

QString orientationName(int orientation) {
    switch (orientation) {
    case report::orientation::Portrait:
        return QStringLiteral("Portrait");
    case report::orientation::Landscape:
        return QStringLiteral("Landscape");
    default:
        return QStringLiteral("Unknown");
    }
}

// The file chooser's request: a report to open (Existing) or an output file
// to name.
void fileRequest(const QString& startDir, bool existing, const std::array<File_Filter, 4>& filters,
                 const QString& extension) {
    Glob_File_Select.Start_Dir = startDir;
    Glob_File_Select.Want_File = true;
    Glob_File_Select.Existing_File = existing;
    Glob_File_Select.New_Name_Required = !existing;
    Glob_File_Select.Removable_On_Drive = false;
    Glob_File_Select.Removable_On_Dir = false;
    Glob_File_Select.Filters = filters;
    Glob_File_Select.Default_Ext = extension;
}

// What follows a file name's last point is its extension when it reads as
// one: Latin letters and digits, at least one letter ("doc", "xlsx", "7z").
bool isExtension(const QString& text) {
    bool letter = false;
    for (const QChar c : text) {
        const bool latinLetter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!latinLetter && !(c >= u'0' && c <= u'9'))
            return false;
        letter = letter || latinLetter;
    }
    return letter;
}

QString blanksTrimmed(const QString& s) {
    return services::trimBlanks(s);
}

void builder(int criterion, bool family, bool invoice, QString& selection, QString& description,
             quint8& result) {
    switch (criterion) {
    case Crit_Term:
        Setup_Terms(invoice, selection, description, result);
        break;
    case Crit_Course:
        Setup_courses(invoice, selection, description, result);
        break;
    case Crit_Activity:
        Setup_exams(invoice, selection, description, result);
        break;
    case Crit_Pupil:
        if (family)
            Setup_Pupil_Families(invoice, selection, description, result);
        else
            Setup_pupils(invoice, selection, description, result);
        break;
    case Crit_Activity_Date:
        Setup_Dates(invoice, selection, description, result);
        break;
    default:
        if (family)
            Setup_Changed_Families(invoice, selection, description, result);
        else
            Setup_Changed_Pupils(invoice, selection, description, result);
        break;
    }
}

} // namespace

frm_Reports::frm_Reports() : ui::Screen(QStringLiteral("frm_Reports")) {
    setWindowTitle(QStringLiteral("Reports"));
    ui::place(this, 0, 0, 9600, 7100);

    // Left: the catalogue and where the output goes; right: what the chosen
    // report needs and the run.
    Label3 = frame::addLabel(this, "Label3", QStringLiteral("Reports Available"), 240, 360, 3900);
    lst_Reports =
        ui::addControl<QListWidget>(this, QStringLiteral("lst_Reports"), 240, 660, 3900, 2580);

    frame_Output = ui::addControl<QGroupBox>(this, QStringLiteral("frame_Output"), 240, 3360, 3900,
                                             2280, QStringLiteral("Output to :"));
    opt_Screen = ui::addControl<QRadioButton>(frame_Output, QStringLiteral("opt_Screen"), 120, 300,
                                              1100, 285, QStringLiteral("Screen"));
    opt_Printer = ui::addControl<QRadioButton>(frame_Output, QStringLiteral("opt_Printer"), 120,
                                               600, 1100, 285, QStringLiteral("Printer"));
    opt_File = ui::addControl<QRadioButton>(frame_Output, QStringLiteral("opt_File"), 120, 900,
                                            1100, 285, QStringLiteral("File"));
    lst_OutputFileType = ui::addControl<QListWidget>(
        frame_Output, QStringLiteral("lst_OutputFileType"), 1320, 270, 2460, 1560);
    cmd_Select = ui::addControl<QPushButton>(frame_Output, QStringLiteral("cmd_Select"), 120, 1290,
                                             1080, 420, QStringLiteral("&View Files"));
    // Never shown: where its click would lead is the printer dialog of the
    // run itself.
    cmd_Printer = ui::addControl<QPushButton>(frame_Output, QStringLiteral("cmd_Printer"), 120,
                                              1290, 1080, 420, QStringLiteral("Options"));
    lbl_FileName = ui::addControl<QLabel>(frame_Output, QStringLiteral("lbl_FileName"), 120, 1920,
                                          1080, 285, QStringLiteral("File Name :"));
    txt_Filename = ui::addControl<QLineEdit>(frame_Output, QStringLiteral("txt_Filename"), 1200,
                                             1890, 2580, 315);

    frame_Params = ui::addControl<QGroupBox>(this, QStringLiteral("frame_Params"), 4320, 300, 5040,
                                             2700, QStringLiteral("Selected Criteria"));
    for (int i = 0; i < Crit_Count; ++i) {
        const int top = 300 + i * 390;
        const QString n = QString::number(i);
        lbl_Reqmnt[i] =
            ui::addControl<QLabel>(frame_Params, QStringLiteral("lbl_Reqmnt_") + n, 120, top + 30,
                                   1560, 285, QString::fromLatin1(Criteria[i].caption));
        lbl_All[i] = ui::addControl<QLabel>(frame_Params, QStringLiteral("lbl_All_") + n, 1720,
                                            top + 30, 540, 285, QStringLiteral("All"));
        // Wide enough for "Mandatory" whole; the value box beside it gives
        // the room (its whole text is its tip).
        lbl_Optional[i] =
            ui::addControl<QLabel>(frame_Params, QStringLiteral("lbl_Optional_") + n, 2280,
                                   top + 30, 1080, 285, QStringLiteral("Unknown"));
        txt_Value[i] = ui::addControl<QLineEdit>(frame_Params, QStringLiteral("txt_Value_") + n,
                                                 3420, top, 1500, 315);
        txt_Value[i]->setReadOnly(true);
    }

    frame_messages = ui::addControl<QGroupBox>(this, QStringLiteral("frame_messages"), 4320, 3060,
                                               5040, 900, QStringLiteral("Notices"));
    QRadioButton** notices[] = {&opt_Course, &opt_Exam,     &opt_Show,
                                &opt_Outing, &opt_Festival, &opt_Spare};
    const char* noticeNames[][2] = {{"opt_Course", "Course "},    {"opt_Exam", "Exam"},
                                    {"opt_Show", "Show"},         {"opt_Outing", "Outing"},
                                    {"opt_Festival", "Festival"}, {"opt_Spare", "Spare"}};
    for (int i = 0; i < 6; ++i)
        *notices[i] = ui::addControl<QRadioButton>(
            frame_messages, QString::fromLatin1(noticeNames[i][0]), 120 + (i % 3) * 1620,
            270 + (i / 3) * 300, 1500, 285, QString::fromLatin1(noticeNames[i][1]));

    Label2 = frame::addLabel(this, "Label2", QStringLiteral("Report Needs"), 4320, 4050, 1320);
    lbl_Report_Settings = frame::addLabel(this, "lbl_Report_Settings", QString(), 5700, 4050, 3660);
    lbl_Report_Name = frame::addLabel(this, "lbl_Report_Name", QString(), 4320, 4350, 5040);

    cmd_Do = frame::addButton(this, "cmd_Do", QStringLiteral("&Run Report"), 4320, 4800, 1800);
    Label1 = frame::addLabel(this, "Label1", QStringLiteral("Printer set to"), 6300, 4890, 1200);
    lbl_Printer = frame::addLabel(this, "lbl_Printer", QStringLiteral("Unknown  - Unknown "), 7560,
                                  4890, 1800);
    // Room for a second line naming the PDF file printer.
    lbl_Printer->setWordWrap(true);
    ui::place(lbl_Printer, 7560, 4890, 1800, 600);
    lbl_Printer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_Viewer_Reply =
        ui::addControl<QLabel>(this, QStringLiteral("lbl_Viewer_Reply"), 4320, 5400, 600, 285);
    lbl_Viewer_Reply->hide();
    frame_status = frame::addStatusBox(this, 5760, txt_Status);

    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Criteria =
        ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Criteria"), QStringLiteral("&Criteria"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    connect(lst_Reports, &QListWidget::itemSelectionChanged, this, [this] { lst_Reports_Click(); });
    connect(lst_OutputFileType, &QListWidget::itemSelectionChanged, this,
            [this] { lst_OutputFileType_Click(); });
    for (QRadioButton* option : {opt_Screen, opt_Printer, opt_File})
        connect(option, &QRadioButton::toggled, this, [this, option](bool on) {
            if (on)
                Output_Option_Click(option);
        });
    ui::onLostFocus(txt_Filename, [this] { Set_Output_Extension(); });
    connect(cmd_Select, &QPushButton::clicked, this, [this] { cmd_Select_Click(); });
    // One click, one run: a double click on an entry that makes invoices
    // must not make them and then report the second click's refusal.
    runs_ = new ui::RunButtons(this);
    runs_->add(cmd_Do, [this] { cmd_Do_Click(); });
    connect(mnu_Exit, &QAction::triggered, this,
            [this] { Glob_Change_Form(this, nullptr, false); });
    connect(mnu_Criteria, &QAction::triggered, this, [this] {
        if (frame::openScreen(this, QStringLiteral("frm_Report_Params")))
            Report_State = 2;
    });
    connect(mnu_Help, &QAction::triggered, this,
            [this] { Glob_Help(this, Help_Context, HelpContextId); });
}

// --- Loading and activation ------------------------------------------------------------

void frm_Reports::Form_Load() {
    GCR_Request.Report_File.clear();
    lbl_Report_Name->clear();
    lbl_Viewer_Reply->clear();
    Report_State = 0;
    GCR_Start_Crystal();
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    for (QWidget* w :
         std::initializer_list<QWidget*>{frame_status, frame_Output, frame_Params, frame_messages})
        ui::setBackColour(w, Glob_Form_BackColour);
    frame_Params->hide();
    frame_messages->hide();
    txt_Status->clear();

    Output_Extension.clear();
    for (const OutputKind& k : OutputKinds) {
        auto* item = new QListWidgetItem(QString::fromLatin1(k.text), lst_OutputFileType);
        item->setData(Qt::UserRole, k.exportType);
    }
    lst_OutputFileType->setCurrentRow(0);
    cmd_Select->hide();
    cmd_Printer->hide();
    opt_Screen->setChecked(true);
    // A screen chosen already raises no toggle: its visibility is set here.
    Output_Option_Click(opt_Screen);
    mnu_Criteria->setEnabled(frame::isScreenRegistered(QStringLiteral("frm_Report_Params")));

    Load_Report_Lists(Catalogue, Personal_Dir, statusText_);
    txt_Status->setText(statusText_);
    Fill_Report_List();
}

void frm_Reports::Form_Activate() {
    Determine_Printer_Settings();
    if (Report_State == 2) {
        Show_Report_Details();
    } else if (Report_State == 3) {
        const QString reply = lbl_Viewer_Reply->text();
        // The preview's reply, given as it closes, is told once: a later
        // activation (after the file chooser, say) would put it back over
        // what a later run said.
        if (!reply.isEmpty())
            Report_State = 0;
        // Invoices the run made and the preview closed without printing are
        // stored all the same: the status says so, as a cancelled print does.
        const bool printed = lbl_Viewer_Reply->property("printed").toBool();
        // Printed from the preview, the status names what a run to the
        // printer names: the PDF file written, or else the report.
        const QString output =
            printed ? lbl_Viewer_Reply->property("printedTo").toString() : GCR_Request.Report_File;
        if (reply == QLatin1String("1"))
            txt_Status->setText(invoicesMade_ > 0 && !printed
                                    ? invoicesLeft(QString())
                                    : QStringLiteral("report finished OK - ") + output +
                                          GCR_Missing_Characters_Note());
        else if (reply == QLatin1String("0"))
            txt_Status->setText(QStringLiteral("Run Abandoned") +
                                (printed ? QString() : invoicesLeft(QStringLiteral(" - "))));
        else if (reply == QLatin1String("2"))
            txt_Status->setText(QStringLiteral("Error during run - ") + GCR_Request.Report_File +
                                (printed ? QString() : invoicesLeft(QStringLiteral(" - "))));
        else
            txt_Status->setText(QStringLiteral("??"));
    }
}

void frm_Reports::Form_QueryUnload(int& Cancel, int UnloadMode) {
    frame::leaveByCloseBox(this, Cancel, UnloadMode,
                           [this] { Glob_Change_Form(this, nullptr, false); });
    if (!Cancel)
        GCR_End_Crystal();
}

// --- The catalogue ---------------------------------------------------------------------

void frm_Reports::Fill_Report_List() {
    const QSignalBlocker quiet(lst_Reports);
    lst_Reports->clear();
    for (std::size_t i = 0; i < Catalogue.size(); ++i) {
        const Report_List_Entry& e = Catalogue[i];
        if (e.Line_Type == QLatin1String("'"))
            continue;
        auto* item = new QListWidgetItem(e.Title, lst_Reports);
        item->setToolTip(e.Title);
        const bool heading = e.Line_Type == QLatin1String("*");
        item->setData(Qt::UserRole, heading ? -1 : int(i));
        if (heading) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
}

int frm_Reports::chosenIndex() const {
    const QList<QListWidgetItem*> chosen = lst_Reports->selectedItems();
    if (chosen.isEmpty())
        return -2;
    return chosen.first()->data(Qt::UserRole).toInt();
}

// --- Choosing a report -----------------------------------------------------------------

void frm_Reports::lst_Reports_Click() {
    lbl_Report_Name->clear();
    const int index = chosenIndex();
    if (index == -2)
        return;
    // "Choose myself" is told by its entry, not by its place in the list.
    if (index == 0) {
        Choose_Report_File();
        lbl_Report_Name->setText(GCR_Request.Report_File);
    }
    txt_Status->clear();
    Show_Report_Details();
}

void frm_Reports::Choose_Report_File() {
    fileRequest(Glob_Settings.Repfmt_Dir, true,
                {{{QStringLiteral("Reports"), QStringLiteral("*.rpt")},
                  {QStringLiteral("All Files"), QStringLiteral("*.*")},
                  {},
                  {}}},
                QStringLiteral("rpt"));
    ui::setMousePointer(ui::MousePointer::Hourglass);
    frm_Select_File::Show_Modal(this);
    Glob_File_Select.Default_Ext.clear();
    GCR_Request.Report_File = Glob_File_Select.Cancelled ? QString() : Glob_File_Select.Result_Path;
}

void frm_Reports::Show_Report_Details() {
    try {
        GCR_Request.Record_Selection.clear();
        Base_Record_Selection.clear();
        const int index = chosenIndex();
        if (index == -2) {
            frame_Params->hide();
            frame_messages->hide();
            return;
        }
        if (index == -1) {
            frame_Params->hide();
            lst_Reports->clearSelection();
            frame_messages->hide();
            return;
        }
        const Report_List_Entry& e = Catalogue.at(std::size_t(index));
        if (index != 0) {
            // An entry without a file chooses no file: the last report chosen
            // must not run under this entry's title.
            const QString file = blanksTrimmed(e.Report_File);
            if (file.isEmpty())
                GCR_Request.Report_File.clear();
            else if (file.startsWith(u'?'))
                GCR_Request.Report_File = QDir(Personal_Dir).filePath(file.mid(1));
            else
                GCR_Request.Report_File = QDir(Glob_Settings.Repfmt_Dir).filePath(file);
        } else {
            frame_messages->hide();
        }
        Report_Params(index);
        Base_Record_Selection = GCR_Request.Record_Selection;
        Report_Formulae(index);
        short paper = 0, orientation = 0;
        QString description;
        GCR_Get_Report_Page_Setup(paper, orientation, description);
        lbl_Report_Settings->setText(description);
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("lst_Reports_Click"));
    }
}

void frm_Reports::Report_Params(int Index) {
    cmd_Do->setEnabled(false);
    try {
        const Report_List_Entry& e = Catalogue.at(std::size_t(Index));
        GCR_Request.Record_Selection = e.Record_Selection;
        GCR_Request.Group_Selection = e.Group_Selection;
        if (e.Notice_Flag == 3) {
            if (frame_messages->isHidden()) {
                frame_messages->show();
                opt_Course->setChecked(true);
            }
        } else {
            frame_messages->hide();
        }
        Show_Requirements(Index);
        for (int i = 0; i < Crit_Count; ++i) {
            const Requirement_Parts code = Split_Requirement(e.Requirements[std::size_t(i)]);
            if (code.Base == Req_Not_Used)
                continue;
            QString selection, description;
            quint8 result = Selection_All;
            if (i != Crit_Changed_Pupils || Glob_Save_Pupil_List)
                builder(i, code.Family, code.Invoice, selection, description, result);
            if (result == Selection_Failed)
                return;
            // A choice that names nothing that exists (pupils since deleted)
            // narrows nothing: it counts as no choice.
            if (result == Selection_Built && blanksTrimmed(selection).isEmpty())
                result = Selection_All;
            if (result == Selection_Built)
                Join_Selection(code.Group || Chooses_Whole_Invoices(i, code.Family, code.Invoice)
                                   ? GCR_Request.Group_Selection
                                   : GCR_Request.Record_Selection,
                               selection);
            if (result == Selection_All && code.Base == Req_Mandatory) {
                frame_Params->show();
                ui::messageBox(QStringLiteral("This report needs ") +
                                   QString::fromLatin1(Criteria[i].needed) + QStringLiteral("."),
                               ui::MbOkOnly);
                return;
            }
            if (!description.isEmpty()) {
                txt_Value[i]->setText(description);
                txt_Value[i]->setCursorPosition(0);
                txt_Value[i]->setToolTip(description);
            } else
                txt_Value[i]->hide();
        }
        frame_Params->show();
        cmd_Do->setEnabled(true);
    } catch (const std::exception& ex) {
        reportException(ex, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("Report_Params"));
    }
}

void frm_Reports::Show_Requirements(int Index) {
    const Report_List_Entry& e = Catalogue.at(std::size_t(Index));
    for (int i = 0; i < Crit_Count; ++i) {
        txt_Value[i]->clear();
        txt_Value[i]->setToolTip(QString());
        const int chosen =
            Criteria[i].ids ? Criteria[i].ids->entries() : Glob_Sel_Activity_Dates.entries();
        lbl_All[i]->setText(chosen == 0   ? QStringLiteral("All")
                            : chosen == 1 ? QStringLiteral("One")
                                          : QStringLiteral("Some"));
        const Requirement_Parts code = Split_Requirement(e.Requirements[std::size_t(i)]);
        QString need;
        switch (code.Base) {
        case Req_Unknown:
            need = QStringLiteral("Unknown");
            break;
        case Req_Optional:
        case 6:
            need = QStringLiteral("Optional");
            break;
        case Req_Mandatory:
        case 7:
            need = QStringLiteral("Mandatory");
            break;
        default:
            break;
        }
        const bool shown = !need.isEmpty();
        for (QWidget* w : std::initializer_list<QWidget*>{lbl_Reqmnt[i], lbl_All[i],
                                                          lbl_Optional[i], txt_Value[i]})
            w->setVisible(shown);
        if (shown)
            lbl_Optional[i]->setText(need);
    }
}

void frm_Reports::Report_Formulae(int Index) {
    try {
        const Report_List_Entry& e = Catalogue.at(std::size_t(Index));
        GCR_Request.Formula_Name.clear();
        GCR_Request.Formula_Value.clear();
        if (!blanksTrimmed(e.Formula_Name).isEmpty()) {
            GCR_Request.Formula_Name = e.Formula_Name;
            GCR_Request.Formula_Value = e.Formula_Value;
        }
    } catch (const std::exception& ex) {
        reportException(ex, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("Report_Formulae"));
    }
}

void frm_Reports::Report_Notices(int Index) {
    try {
        const Report_List_Entry& e = Catalogue.at(std::size_t(Index));
        GCR_Request.Invoice_Type.clear();
        if (e.Notice_Flag != 3)
            return;
        const QRadioButton* kinds[] = {opt_Course, opt_Exam,     opt_Show,
                                       opt_Outing, opt_Festival, opt_Spare};
        for (int k = 0; k < 6; ++k)
            if (kinds[k]->isChecked())
                GCR_Request.Invoice_Type = QString::number(k);
    } catch (const std::exception& ex) {
        reportException(ex, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("Report_Notices"));
    }
}

// --- Output choices --------------------------------------------------------------------

void frm_Reports::Output_Option_Click(QRadioButton* Option) {
    Determine_Printer_Settings();
    const bool file = Option == opt_File;
    for (QWidget* w : std::initializer_list<QWidget*>{txt_Filename, lbl_FileName,
                                                      lst_OutputFileType, cmd_Select})
        w->setVisible(file);
    if (Option != opt_Printer)
        cmd_Printer->hide();
}

void frm_Reports::lst_OutputFileType_Click() {
    const QList<QListWidgetItem*> chosen = lst_OutputFileType->selectedItems();
    if (chosen.isEmpty()) {
        // The last run's outcome is no answer to what is chosen now: left
        // under the refusal, "report finished OK" reads as if a run would go.
        txt_Status->clear();
        ui::messageBox(QStringLiteral("Please choose an output type"), ui::MbOkOnly);
        GCR_Request.Export_Type = QStringLiteral("0");
        Output_Extension.clear();
        return;
    }
    const int type = chosen.first()->data(Qt::UserRole).toInt();
    GCR_Request.Export_Type = QString::number(type);
    for (const OutputKind& k : OutputKinds)
        if (k.exportType == type)
            Output_Extension = QString::fromLatin1(k.extension);
    Set_Output_Extension();
}

void frm_Reports::Set_Output_Extension() {
    // Blanks around the name (pasted with it) would stand in the file's name.
    const QString text = blanksTrimmed(txt_Filename->text());
    // With no kind chosen the name waits for its extension: given none, it
    // would end in a bare point, and a point more once a kind is chosen.
    if (text.isEmpty() || Output_Extension.isEmpty())
        return;
    Path_Parts parts;
    Glob_Split_Path(text, parts);
    // A point in front of a name (".fees") or inside one ("St. Mary's fees",
    // "Fees 2024.25") begins no extension: cut there, the file would take
    // another name, perhaps that of an earlier export it then replaces.
    if (!parts.Extension.isEmpty() && (parts.Name.isEmpty() || !isExtension(parts.Extension))) {
        parts.Folder = text;
        parts.Name.clear();
    }
    QString folder = parts.Folder;
    QString name = parts.Name;
    if (name.isEmpty() && !folder.isEmpty()) {
        // A path typed without an extension stays in its own folder; a bare
        // name goes to the report output folder.
        const QFileInfo typed(folder);
        name = typed.fileName();
        folder = folder.contains(u'/') ? typed.path() : Glob_Settings.Report_Dir;
    }
    if (blanksTrimmed(folder).isEmpty())
        folder = Glob_Settings.Report_Dir;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    txt_Filename->setText(folder + name + QStringLiteral(".") + Output_Extension);
}

void frm_Reports::cmd_Select_Click() {
    Determine_Printer_Settings();
    // A new account has no documents folder yet: the chooser would open on
    // the program's own folder, and the report go there. The output folder
    // is made here as a first export or a PDF printed there makes it.
    if (!outputFolderExists())
        QDir().mkpath(Glob_Settings.Report_Dir);
    fileRequest(Glob_Settings.Report_Dir, false,
                {{{QStringLiteral("All Files"), QStringLiteral("*.*")},
                  {QStringLiteral("Word document"), QStringLiteral("*.doc")},
                  {QStringLiteral("Rich Text Format"), QStringLiteral("*.rtf")},
                  {QStringLiteral("Excel Files"), QStringLiteral("*.xlsx")}}},
                Output_Extension);
    frm_Select_File::Show_Modal(this);
    // Cancelled, the chooser leaves the name that was there.
    if (!Glob_File_Select.Cancelled) {
        txt_Filename->setText(Glob_File_Select.Result_Path);
        txt_Filename->setFocus(Qt::OtherFocusReason);
        Set_Output_Extension();
    }
}

void frm_Reports::Determine_Printer_Settings() {
    try {
        // A machine without printers prints to a PDF file: the label says so.
        const report::PrinterSettings printer = report::defaultPrinter();
        QString text = paperName(printer.paperSize) + QStringLiteral(" - ") +
                       orientationName(printer.orientation);
        if (printer.isPdfFile())
            text += QStringLiteral("\n(PDF file)");
        lbl_Printer->setText(text);
        lbl_Printer->setToolTip(printer.name);
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("Determine_Printer_Settings"));
    }
}

// --- Running ---------------------------------------------------------------------------

bool frm_Reports::scriptPath(const QString& Script, QString& Path) const {
    Path = Script;
    if (!Script.contains(u'?')) {
        Path = QDir(Glob_Settings.User_Dir).filePath(Script);
        return true;
    }
    const std::pair<const char*, const QString*> named[] = {
        {"?CrsCosts", &Glob_Settings.CrCosts_File},
        {"?InTerms", &Glob_Settings.CrTermInv_File},
        {"?InActDts", &Glob_Settings.CrActInv_File}};
    for (const auto& [name, setting] : named) {
        if (Script.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            Path = *setting;
            return true;
        }
    }
    return false;
}

frm_Reports::ScriptRun frm_Reports::runScript(const QString& Script, QString& Path,
                                              QString& Outcome) {
    Outcome.clear();
    const auto ran = [](bool done) { return done ? ScriptRun::Done : ScriptRun::Failed; };
    if (!scriptPath(Script, Path))
        return ScriptRun::Failed;
    if (!Script.contains(u'?'))
        return ran(Run_SQL_Script(Path, Outcome));
    // The invoicing scripts read the work tables, which the automated-invoicing
    // screen fills when it becomes active: they are filled here the same way,
    // the changed pupils in force while they are being collected.
    const bool changed =
        Glob_Save_Pupil_List && !reportcriteria::chosenIds(Glob_Changed_Pupils).isEmpty();
    const autoinvoicing::Selection filled = autoinvoicing::fillWorkTables(changed);
    for (quint8 status : filled.status)
        if (status != autoinvoicing::Fill_Done)
            return ScriptRun::Failed;
    // The invoices are made as the automated-invoicing screen makes them,
    // through the same run: every refusal and question it asks is asked
    // here too (a family never invoiced twice, a course without a cost).
    autoinvoicing::RunScreen screen;
    screen.chooseAnother = QStringLiteral("Please choose another using Change Default Filenames.");
    autoinvoicing::RunResult run;
    if (Script.compare(QLatin1String("?InTerms"), Qt::CaseInsensitive) == 0)
        run = autoinvoicing::termRun(screen);
    else if (Script.compare(QLatin1String("?InActDts"), Qt::CaseInsensitive) == 0)
        run = autoinvoicing::activityRun(screen);
    else
        return ran(Run_SQL_Script(Path, Outcome));
    Path = run.script;
    Outcome = run.outcome;
    switch (run.end) {
    case autoinvoicing::RunEnd::Done:
        return ScriptRun::Done;
    case autoinvoicing::RunEnd::Failed:
        return ScriptRun::Failed;
    case autoinvoicing::RunEnd::Refused:
    case autoinvoicing::RunEnd::Abandoned:
        break;
    }
    return ScriptRun::Refused;
}

frm_Reports::Prepared frm_Reports::prepare() {
    if (!Init_Report())
        return Prepared::Failed;
    // A report that selects no record would print a blank page as if it had
    // worked. One whose data cannot be read is left to the output to report.
    try {
        return GCR_Report->recordCount() == 0 ? Prepared::Nothing : Prepared::Records;
    } catch (const std::exception&) {
        return Prepared::Records;
    }
}

void frm_Reports::cmd_Do_Click() {
    try {
        txt_Status->clear();
        invoicesMade_ = 0;
        invoicesPrintedBy_.clear();
        Determine_Printer_Settings();
        const int index = chosenIndex();
        if (blanksTrimmed(GCR_Request.Report_File).isEmpty() || index < 0) {
            ui::messageBox(QStringLiteral("Please select a report"), ui::MbOkOnly);
            txt_Status->setText(QStringLiteral("No report selected"));
            return;
        }
        if (opt_File->isChecked() && blanksTrimmed(txt_Filename->text()).isEmpty()) {
            ui::messageBox(QStringLiteral("Please enter a filename for the output"), ui::MbOkOnly);
            txt_Status->setText(QStringLiteral("No output file selected"));
            return;
        }
        // Without a kind of file the export would write some other kind under
        // the name given and call it a success.
        if (opt_File->isChecked() && lst_OutputFileType->selectedItems().isEmpty()) {
            ui::messageBox(QStringLiteral("Please choose an output type"), ui::MbOkOnly);
            txt_Status->setText(QStringLiteral("No output type selected"));
            return;
        }
        ui::setMousePointer(ui::MousePointer::Hourglass);
        const Report_List_Entry& e = Catalogue.at(std::size_t(index));
        const QString script = blanksTrimmed(e.Script);
        invoicesPrintedBy_ = reprintTitle(index);
        // An invoicing script works on the work tables; they hold the chosen
        // criteria only for this run, and nothing of it is left behind.
        const bool invoicing = script.contains(u'?');
        const auto emptyWorkTables = qScopeGuard([invoicing] {
            if (invoicing && DB_Database != nullptr)
                DB_Clear_Tmp_Tables();
        });
        if (!script.isEmpty()) {
            QString path, outcome;
            const qint64 invoicesBefore = invoicing ? invoiceCount() : -1;
            const ScriptRun run = runScript(script, path, outcome);
            if (run == ScriptRun::Done && invoicesBefore >= 0)
                invoicesMade_ = qMax<qint64>(0, invoiceCount() - invoicesBefore);
            if (run == ScriptRun::Refused) {
                txt_Status->setText(QStringLiteral("Report abandoned: nothing was invoiced"));
                ui::setMousePointer(ui::MousePointer::Default);
                return;
            }
            if (run == ScriptRun::Failed) {
                const QString message = QStringLiteral("Error occurred in script ") + path +
                                        QStringLiteral(" before the report ") +
                                        GCR_Request.Report_File + QStringLiteral(" could be run.");
                Glob_Handle_Error(Err_Program_Detected, message + QStringLiteral("\r\n") + outcome,
                                  64, QStringLiteral("freport"));
                txt_Status->setText(message);
                ui::setMousePointer(ui::MousePointer::Default);
                return;
            }
        }
        // Each run starts from the chosen report's own selection.
        GCR_Request.Record_Selection = Base_Record_Selection;
        if (!Add_Invoice_Selection()) {
            // Unrestricted, an invoice report would print every invoice.
            txt_Status->setText(QStringLiteral("error occurred during set up of ") +
                                GCR_Request.Report_File);
            ui::setMousePointer(ui::MousePointer::Default);
            return;
        }
        Report_Notices(index);
        txt_Status->setText(QStringLiteral("Running report ") + GCR_Request.Report_File);
        const QString file = GCR_Request.Report_File;
        switch (prepare()) {
        case Prepared::Records:
            Produce_Report();
            break;
        case Prepared::Nothing:
            txt_Status->setText(
                QStringLiteral("There is nothing to print for the chosen criteria"));
            break;
        case Prepared::Failed:
            // Said once already, by the engine layer.
            txt_Status->setText(
                opt_Screen->isChecked() ? QStringLiteral("error occurred during set up of ") +
                                              file + invoicesLeft(QStringLiteral(" - "))
                : opt_Printer->isChecked() ? notPrinted()
                                           : QStringLiteral("error occurred during run of ") +
                                                 file + invoicesLeft(QStringLiteral(" - ")));
            break;
        }
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& ex) {
        reportException(ex, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("cmd_Do_Click"));
        ui::setMousePointer(ui::MousePointer::Default);
    }
}

qint64 frm_Reports::invoiceCount() const {
    try {
        if (!DB_Database)
            return -1;
        std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
            QStringLiteral("SELECT Count(*) FROM Invoices"), db::RecordsetType::Snapshot);
        return rs->eof() ? -1 : rs->field(0).toLong();
    } catch (const std::exception&) {
        // Not knowing how many a run made only leaves them unmentioned.
        return -1;
    }
}

// The entry that prints again what the chosen one makes and prints: the
// same report with the same needs and no script.
QString frm_Reports::reprintTitle(int Index) const {
    const Report_List_Entry& made = Catalogue.at(std::size_t(Index));
    if (blanksTrimmed(made.Script).isEmpty())
        return {};
    for (std::size_t i = 1; i < Catalogue.size(); ++i) {
        const Report_List_Entry& e = Catalogue[i];
        if (int(i) != Index && e.Line_Type != QLatin1String("*") &&
            e.Line_Type != QLatin1String("'") && blanksTrimmed(e.Script).isEmpty() &&
            blanksTrimmed(e.Report_File) == blanksTrimmed(made.Report_File) &&
            e.Requirements == made.Requirements)
            return e.Title;
    }
    return {};
}

// The invoices a run made are stored whatever became of its output: a run
// that printed none of them says so, and where they are printed from.
QString frm_Reports::invoicesLeft(const QString& Lead) const {
    if (invoicesMade_ <= 0)
        return {};
    QString text = invoicesMade_ == 1
                       ? QStringLiteral("1 invoice was made and not printed")
                       : QStringLiteral("%1 invoices were made and not printed").arg(invoicesMade_);
    if (!invoicesPrintedBy_.isEmpty())
        text += QStringLiteral("; \"%1\" prints %2")
                    .arg(invoicesPrintedBy_,
                         invoicesMade_ == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    return Lead + text;
}

QString frm_Reports::notPrinted() const {
    return invoicesMade_ > 0 ? invoicesLeft(QString()) : QStringLiteral("run cancelled");
}

bool frm_Reports::outputFolderExists() const {
    return blanksTrimmed(Glob_Settings.Report_Dir).isEmpty() ||
           QFileInfo(Glob_Settings.Report_Dir).isDir();
}

// What the status adds when a run made the output folder.
QString frm_Reports::folderMade(bool existed) const {
    return !existed && outputFolderExists()
               ? QStringLiteral(" (the folder %1 was made for it)").arg(Glob_Settings.Report_Dir)
               : QString();
}

void frm_Reports::Produce_Report() {
    try {
        const QString file = GCR_Request.Report_File;
        if (opt_Screen->isChecked()) {
            GCR_Request.Export_Type = QStringLiteral("0");
            GCR_Request.Export_File.clear();
            if (!GCR_Open_Report()) {
                txt_Status->setText(QStringLiteral("error occurred during set up of ") + file);
                return;
            }
            Report_State = 3;
            lbl_Viewer_Reply->clear();
            lbl_Viewer_Reply->setProperty("printed", false);
            auto* viewer = ui::screen<frm_View_Report>();
            viewer->showScreen();
            hideScreen();
        } else if (opt_Printer->isChecked()) {
            // Printing to a PDF file makes the output folder before the file
            // there is proposed. Written to a PDF file, the status names the
            // file, which the user goes on to open.
            const bool folderWas = outputFolderExists();
            if (GCR_Run_Printer(this)) {
                txt_Status->setText(QStringLiteral("report finished OK - ") + GCR_Print_Output() +
                                    folderMade(folderWas) + GCR_Missing_Characters_Note());
            } else if (GCR_Run_Stopped) {
                txt_Status->setText(GCR_Stopped_Status() + invoicesLeft(QStringLiteral(" - ")));
            } else {
                txt_Status->setText(notPrinted() + folderMade(folderWas));
            }
        } else {
            // The kind shown in the list, also after a screen run set "0".
            const QList<QListWidgetItem*> kind = lst_OutputFileType->selectedItems();
            if (!kind.isEmpty())
                GCR_Request.Export_Type = QString::number(kind.first()->data(Qt::UserRole).toInt());
            GCR_Request.Export_File = txt_Filename->text();
            // The output folder the settings name is made when first written
            // to (a new account has no documents folder yet); a folder the
            // user typed must be there.
            const bool folderWas = outputFolderExists();
            if (!folderWas && QDir::cleanPath(QFileInfo(GCR_Request.Export_File).absolutePath()) ==
                                  QDir::cleanPath(QDir(Glob_Settings.Report_Dir).absolutePath()))
                QDir().mkpath(Glob_Settings.Report_Dir);
            // The status names the file written, which the user goes on to open.
            txt_Status->setText(
                GCR_Run_Export()
                    ? QStringLiteral("report finished OK - ") + GCR_Request.Export_File +
                          folderMade(folderWas) + GCR_Missing_Characters_Note()
                : GCR_Run_Stopped
                    ? GCR_Stopped_Status() + invoicesLeft(QStringLiteral(" - "))
                    : QStringLiteral("error occurred during run of ") + file +
                          folderMade(folderWas) + invoicesLeft(QStringLiteral(" - ")));
        }
    } catch (const std::exception& ex) {
        reportException(ex, Err_Runtime, QStringLiteral("Unexpected error "), 64, Module,
                        QStringLiteral("Produce_Report"));
    }
}
