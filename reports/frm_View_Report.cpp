/*
 * Runs the preview around the shared GCR_Report and hands its outcome back to frm_Reports.
 * Form_Load sets the starting reply, Form_Activate gives the report to the viewer and shows it,
 * and the viewer's signals lead to the print, error and help handlers. Viewer_Reply, Printed and
 * Printed_To gather the result along the way. Form_QueryUnload copies them to a label on the
 * reports screen and shows that screen again, so the reply must hold its final value before the
 * screen unloads.
 */
#include "reports/frm_View_Report.h"

#include "frame/screenregistry.h"
#include "platform/report/viewer.h"
#include "platform/ui/messagebox.h"
#include "reports/Global_Crystal_Reports.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QLabel>

BREVALTO_REGISTER_SCREEN(frm_View_Report);

frm_View_Report::frm_View_Report() : ui::Screen(QStringLiteral("frm_View_Report")) {
    place(this, 0, 0, 9600, 7200);
    CRViewer1 = new report::ReportViewer(this);
    CRViewer1->setObjectName(QStringLiteral("CRViewer1"));
    // UseDefault is a reference that the handler changes in place, so the signal must reach it by
    // a direct call on the same thread; a queued connection could not return the answer.
    connect(CRViewer1, &report::ReportViewer::printButtonClicked, this,
            [this](bool& UseDefault) { CRViewer1_PrintButtonClicked(UseDefault); });
    connect(CRViewer1, &report::ReportViewer::reportSourceError, this,
            [this](const QString& Msg, int Code, bool& UseDefault) {
                CRViewer1_OnReportSourceError(Msg, Code, UseDefault);
            });
    connect(CRViewer1, &report::ReportViewer::helpButtonClicked, this,
            [this] { CRViewer1_HelpButtonClicked(); });
    // The output name is taken at the moment of printing and kept until the screen closes.
    connect(CRViewer1, &report::ReportViewer::printed, this, [this] {
        Printed = true;
        Printed_To = GCR_Print_Output();
    });
}

// The reply starts at "15" and changes only when the report has been shown or its source has
// failed; closing before either reports "15".
void frm_View_Report::Form_Load() {
    Viewer_Reply = QStringLiteral("15");
    Printed = false;
    Printed_To.clear();
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    setWindowTitle(Glob_App_Title + QStringLiteral(" View Report Screen"));
    Form_Resize();
}

void frm_View_Report::resizeEvent(QResizeEvent* event) {
    ui::Screen::resizeEvent(event);
    Form_Resize();
}

void frm_View_Report::Form_Resize() {
    CRViewer1->setGeometry(0, 0, width(), height());
}

void frm_View_Report::Form_Activate() {
    ui::setMousePointer(ui::MousePointer::Hourglass);
    // get() passes no ownership, so GCR_Report must keep the report alive while the viewer uses
    // it.
    CRViewer1->setReportSource(GCR_Report.get());
    try {
        CRViewer1->viewReport();
        // CRViewer1_OnReportSourceError may have run during viewReport(). Returning here keeps its
        // "2" from being overwritten by the "1" below.
        if (Viewer_Reply == QLatin1String("2") || !isLoaded()) {
            // The source error has closed the screen already.
            ui::setMousePointer(ui::MousePointer::Default);
            return;
        }
        GCR_Note_Missing_Characters();
        ui::doEvents();
        GCR_Show_Report_Messages();
    } catch (const std::exception&) {
        // A report that cannot be shown closes the preview; the reply says so.
        ui::setMousePointer(ui::MousePointer::Default);
        // Viewer_Reply is left as it stands, so a failure here gives "15" unless a source error
        // has already set "2".
        unload();
        return;
    }
    ui::setMousePointer(ui::MousePointer::Default);
    // Set last, so "1" means that viewing and the message steps all finished without an exception.
    Viewer_Reply = QStringLiteral("1");
}

// With no report, UseDefault goes back as it came. Otherwise the paper is checked, printer setup
// is offered on a mismatch, and the paper is checked again before the user is asked. Answering no
// still lets printing go on with the report's own settings.
void frm_View_Report::CRViewer1_PrintButtonClicked(bool& UseDefault) {
    const bool passedIn = UseDefault;
    try {
        if (!GCR_Report)
            return;
        if (!GCR_Check_Paper(*GCR_Report, this)) {
            GCR_Report->printerSetup(this);
            if (!GCR_Check_Paper(*GCR_Report, this)) {
                if (ui::messageBox(QStringLiteral("The printer settings dont match those of the "
                                                  "report. \r\nShall I change the report settings "
                                                  "to match the printer?"),
                                   ui::MbYesNo, ui::AnswerNo) == ui::AnswerYes) {
                    // Both settings go to Default together, so neither orientation nor size keeps
                    // the report's mismatched value.
                    GCR_Report->setPaperOrientation(report::orientation::Default);
                    GCR_Report->setPaperSize(report::paper::Default);
                }
            }
        }
        UseDefault = true;
    } catch (const std::exception& e) {
        // Undoes any change made before the exception, so the viewer sees the value it sent.
        UseDefault = passedIn;
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64,
                        QStringLiteral("frptV"), QStringLiteral("PrintButtonClicked"));
    }
}

void frm_View_Report::CRViewer1_OnReportSourceError(const QString& ErrorMsg, int ErrorCode,
                                                    bool& UseDefault) {
    QString name, records, groups;
    if (GCR_Report) {
        // A report without a title is named by its file; with no report, all three texts stay
        // empty in the message.
        name = GCR_Report->title().isEmpty() ? GCR_Report->fileName() : GCR_Report->title();
        records = GCR_Report->recordSelectionFormula();
        groups = GCR_Report->groupSelectionFormula();
    }
    Glob_Handle_Error(Err_Runtime,
                      QStringLiteral("Unexpected error in ") + name + QStringLiteral(" error ") +
                          QString::number(ErrorCode) + QStringLiteral(" - ") + ErrorMsg,
                      64, QStringLiteral("fviewreport"),
                      QStringLiteral("CRViewer1_OnReportSourceError - Records = ") + records +
                          QStringLiteral(" Groups = ") + groups);
    UseDefault = true;
    // Must come before unload(), because Form_QueryUnload passes the reply on.
    Viewer_Reply = QStringLiteral("2");
    unload();
}

void frm_View_Report::CRViewer1_HelpButtonClicked() {
    Glob_Help(this, Help_Context, HelpContextId);
}

void frm_View_Report::Form_QueryUnload(int& Cancel, int UnloadMode) {
    Q_UNUSED(Cancel);
    Q_UNUSED(UnloadMode);
    // The reports screen waits, hidden, for this reply.
    if (ui::Screen* reports = ui::findScreen(QStringLiteral("frm_Reports"))) {
        if (auto* label = reports->findChild<QLabel*>(QStringLiteral("lbl_Viewer_Reply"))) {
            // The print result is stored before the text, so whoever sees the new reply finds
            // matching properties. If the screen or label is not found, that step is skipped.
            label->setProperty("printed", Printed);
            label->setProperty("printedTo", Printed_To);
            label->setText(Viewer_Reply);
        }
        reports->showScreen();
    }
}
