// The paper checks before printing, the page set-up description, printer
// runs, and the preview window's events.
#include "datastore/Global_DB_Handling.h"
#include "platform/db/transaction.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/viewer.h"
#include "platform/ui/help.h"
#include "platform/ui/messagebox.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/frm_View_Report.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

using namespace reports_test;

namespace {

// These three texts are compared whole with what the message boxes show, so the spaces before the
// \r\n breaks count as much as the words.
const QString FitQuestion = QStringLiteral(
    "You are printing to A5 paper. \r\nShall I change the report to fit onto the smaller paper?");
const QString MismatchQuestion = QStringLiteral(
    "Your printer seems to have the wrong paper settings for this report.\r\nContinue anyway?");
const QString MatchQuestion = QStringLiteral("The printer settings dont match those of the report. "
                                             "\r\nShall I change the report settings to match the "
                                             "printer?");

// Reports and printers are set up here by paper and orientation number. Paper 9 with orientation 1
// matches an A4 portrait printer, 11 is A5 and 2 is landscape; 0 leaves the choice to the default.
// The preview tests build on this class too.
class PaperCheck : public ReportsTest {
protected:
    // A report file with the given paper and orientation; the page footer
    // suppressed or not.
    QString reportWith(int paper, int orientation, bool footerSuppressed) {
        QJsonObject json = fixtureJson(QStringLiteral("invoice_alert.rpt"));
        json[QStringLiteral("paper")] = paper;
        json[QStringLiteral("orientation")] = orientation;
        // toArray and toObject hand back copies, so the changed footer has to be stored back into
        // the array, and the array into the report, before the file is written.
        QJsonArray areas = json[QStringLiteral("areas")].toArray();
        // The page footer is found by position, as the last area but one. A fixture with its areas
        // in another order would have the wrong one suppressed.
        QJsonObject pf = areas[areas.size() - 2].toObject();
        pf[QStringLiteral("suppress")] = footerSuppressed;
        areas[areas.size() - 2] = pf;
        json[QStringLiteral("areas")] = areas;
        // Without alerts, the only boxes these reports can raise come from the paper checks and
        // from errors, so the tests can compare the list of boxes exactly.
        json[QStringLiteral("alerts")] = QJsonArray();
        // The values go into the name to keep the variants apart: A4 portrait with its footer
        // suppressed becomes paper-9-1-1.rpt.
        return writeReport(
            QStringLiteral("paper-%1-%2-%3.rpt").arg(paper).arg(orientation).arg(footerSuppressed),
            json);
    }
    void printer(int paper, int orientation, const QString& name = QStringLiteral("Office")) {
        report::testing::setDefaultPrinter(report::PrinterSettings{name, paper, orientation});
    }
};

// The reports screen as the preview sees it: a hidden label for the reply.
class FakeReports : public ui::Screen {
public:
    FakeReports() : ui::Screen(QStringLiteral("frm_Reports")) {
        // The label belongs to the screen as its Qt child and is deleted with it; the reply member
        // only points at it.
        reply = new QLabel(this);
        reply->setObjectName(QStringLiteral("lbl_Viewer_Reply"));
    }
    QLabel* reply;
};

} // namespace

// A report with both values 0 fits whatever the printer has, but 0 with orientation 1 still counts
// as a mismatch on an A4 portrait printer. A suppressed page footer decides which question A5
// brings: with it, the offer to fit, where Yes turns 9/1 into the printer's 11/2 and No leaves 9/1
// but still lets the run go on; without it, the mismatch question, where No stops the run.
TEST_F(PaperCheck, AnswersByPaperAndPrinter) {
    using namespace report;
    struct Case {
        int paper, orientation;
        bool footerSuppressed;
        int printerPaper, printerOrientation;
        QString question; // empty: none asked
        int answer;
        bool result;
        int paperAfter, orientationAfter;
    } cases[] = {
        {0, 0, false, paper::A5, orientation::Landscape, {}, 0, true, 0, 0},
        {9, 1, false, paper::A4, orientation::Portrait, {}, 0, true, 9, 1},
        {0, 1, false, paper::A4, orientation::Portrait, MismatchQuestion, ui::AnswerYes, true, 0,
         1},
        {0, 1, false, paper::A4, orientation::Portrait, MismatchQuestion, ui::AnswerNo, false, 0,
         1},
        {9, 1, true, paper::A5, orientation::Landscape, FitQuestion, ui::AnswerYes, true, 11, 2},
        {9, 1, true, paper::A5, orientation::Landscape, FitQuestion, ui::AnswerNo, true, 9, 1},
        {9, 1, false, paper::A5, orientation::Landscape, MismatchQuestion, ui::AnswerNo, false, 9,
         1},
        {27, 2, false, paper::A4, orientation::Portrait, MismatchQuestion, ui::AnswerYes, true, 27,
         2},
    };
    for (const Case& c : cases) {
        printer(c.printerPaper, c.printerOrientation);
        auto r =
            GCR_Application->openReport(reportWith(c.paper, c.orientation, c.footerSuppressed));
        // The boxes of the case before are dropped, since each case expects either none or exactly
        // its own question.
        boxes.clear();
        if (!c.question.isEmpty())
            boxes.queueAnswer(c.answer);
        EXPECT_EQ(GCR_Check_Paper(*r, nullptr), c.result) << c.paper << "/" << c.orientation;
        if (c.question.isEmpty())
            EXPECT_TRUE(boxes.boxes().isEmpty());
        else
            ASSERT_EQ(boxes.boxTexts(), QStringList{c.question});
        // The check may change the report itself, so its paper is read back after every answer,
        // including those that must leave it as it was.
        EXPECT_EQ(r->paperSize(), c.paperAfter);
        EXPECT_EQ(r->paperOrientation(), c.orientationAfter);
    }
}

TEST_F(PaperCheck, NoPrinterOpensTheSetUpDialogAndCancellingStopsTheRun) {
    report::testing::setDefaultPrinter(std::nullopt);
    // A handler that returns false plays the user cancelling the dialog.
    report::testing::setPrinterSetupHandler([](report::PrinterSettings&) { return false; });
    request(reportWith(9, 1, false));
    EXPECT_FALSE(GCR_Run_Printer(nullptr));
    // A printer run gives up after one cancelled dialog, unlike the viewer's print route, which
    // shows three and then asks a question.
    EXPECT_EQ(report::testing::printerSetupCount(), 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(report::testing::printedFiles().isEmpty());
    EXPECT_TRUE(GCR_Report) << "a printer run keeps its report";
}

TEST_F(PaperCheck, PrinterRunPrintsAndShowsAlerts) {
    request(fixture(QStringLiteral("invoice_alert.rpt")));
    // The alert is a message box as well, so its answer must be queued before the run starts.
    boxes.queueAnswer(ui::AnswerOk);
    ASSERT_TRUE(GCR_Run_Printer(nullptr));
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("An invoice without lines is in this run.")});
    // This has to stop the test on failure, because first() may not be called on an empty list.
    ASSERT_EQ(report::testing::printedFiles().size(), 1);
    const QString text = pdfText(report::testing::printedFiles().first());
    EXPECT_TRUE(text.contains(QStringLiteral("Autumn fees")));
    EXPECT_TRUE(text.contains(QStringLiteral("Term notices")));
    EXPECT_TRUE(GCR_Report);
}

// The orientation agrees here and only the paper differs, A4 against A5, which is enough to bring
// the question. The single box expected also shows that declining is not reported as an error.
TEST_F(PaperCheck, DeclinedMismatchPrintsNothingAndSaysNothingMore) {
    printer(report::paper::A5, report::orientation::Portrait);
    request(reportWith(9, 1, false));
    boxes.queueAnswer(ui::AnswerNo);
    EXPECT_FALSE(GCR_Run_Printer(nullptr));
    EXPECT_EQ(boxes.boxTexts(), QStringList{MismatchQuestion});
    EXPECT_TRUE(report::testing::printedFiles().isEmpty());
}

// The numbers and the description fall back separately. Both 0/0 and the unknown 99/7 give size 9
// and orientation 1, and only the text tells them apart, as Default or Unknown.
TEST_F(PaperCheck, PageSetupDescribesTheReportsPaper) {
    printer(report::paper::A4, report::orientation::Portrait);
    struct Case {
        int paper, orientation;
        short size, orient;
        const char* description;
    } cases[] = {
        {27, 2, 27, 2, "DL Envelope - Landscape"},
        {0, 0, 9, 1, "Default - Default"},
        {11, 1, 11, 1, "A5 - Portrait"},
        {99, 7, 9, 1, "Unknown - Unknown"},
    };
    for (const Case& c : cases) {
        GCR_Request.Report_File = reportWith(c.paper, c.orientation, false);
        // Starting from -1, which no case expects, makes an output that was never written show up
        // as a failure.
        short size = -1, orient = -1;
        QString description;
        GCR_Get_Report_Page_Setup(size, orient, description);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(orient, c.orient);
        EXPECT_EQ(description, QLatin1String(c.description));
    }
    // A name of nothing but spaces counts as no report: both numbers become 0, a result that no
    // readable report in the table gives.
    GCR_Request.Report_File = QStringLiteral("  ");
    short size = -1, orient = -1;
    QString description;
    GCR_Get_Report_Page_Setup(size, orient, description);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(orient, 0);
    EXPECT_EQ(description, QStringLiteral("Unknown"));
    GCR_Request.Report_File = tempPath(QStringLiteral("gone.rpt"));
    boxes.queueAnswer(ui::AnswerOk);
    GCR_Get_Report_Page_Setup(size, orient, description);
    // The boxes are not cleared in this test, so a count of one also proves that the table's cases
    // and the blank name raised none.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Unexpected error -") +
                                                 GCR_Request.Report_File));
}

// --- The preview window ----------------------------------------------------

class Preview : public PaperCheck {
protected:
    // Answers for any box must be queued before this call, because the alerts and errors come up
    // while the preview is being shown. The report is opened before the window is made, and the
    // events are flushed so that the preview has reacted by the time the caller looks. The result
    // is a QPointer since the preview can close and delete itself in here, as it does on a source
    // error; it is then null instead of dangling.
    QPointer<frm_View_Report> show(const QString& file) {
        reports = new FakeReports();
        reports->load();
        request(file);
        EXPECT_TRUE(GCR_Open_Report());
        QPointer<frm_View_Report> view = new frm_View_Report();
        reports->hideScreen();
        view->showScreen();
        flushEvents();
        return view;
    }
    QPointer<FakeReports> reports;
};

TEST_F(Preview, ShowsPagesAndHandsBackOne) {
    // A long report: the Adams autumn invoice with many lines.
    db::Transaction trans(*DB_Workspace);
    for (int i = 0; i < 120; ++i)
        execute(QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, "
                               "Invoice_Reason, Invoice_Generated) SELECT Family_id, #1/1/2025#, "
                               "'Extra %1', 1 FROM Families WHERE Family_Name = 'Dyer'")
                    .arg(i));
    // The rows are committed before the report is opened, so that it reads them and runs past one
    // page.
    trans.commit();
    boxes.queueAnswer(ui::AnswerOk); // the alert
    QPointer<frm_View_Report> view = show(fixture(QStringLiteral("invoice_alert.rpt")));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Brevalto 1.0 View Report Screen"));
    // The reply is already 1 while the window is open; closing it is what puts the value into the
    // reports screen's label.
    EXPECT_EQ(view->Viewer_Reply, QStringLiteral("1"));
    report::ReportViewer* viewer = view->CRViewer1;
    // The steps below need a second page, or Next would have nowhere to go.
    ASSERT_GE(viewer->pageCount(), 2);
    EXPECT_EQ(viewer->currentPage(), 1);
    viewer->findChild<QToolButton*>(QStringLiteral("btn_Next"))->click();
    EXPECT_EQ(viewer->currentPage(), 2);
    viewer->findChild<QToolButton*>(QStringLiteral("btn_Last"))->click();
    EXPECT_EQ(viewer->currentPage(), viewer->pageCount());
    viewer->findChild<QToolButton*>(QStringLiteral("btn_First"))->click();
    EXPECT_EQ(viewer->currentPage(), 1);
    // A page number past the end is brought back to the last page.
    viewer->showNthPage(999);
    EXPECT_EQ(viewer->currentPage(), viewer->pageCount());
    viewer->zoom(150);
    EXPECT_EQ(viewer->zoomPercent(), 150);
    // The viewer fills the window as it is resized.
    view->resize(700, 500);
    flushEvents();
    EXPECT_EQ(viewer->geometry(), QRect(0, 0, 700, 500));
    view->close();
    flushEvents();
    // Closing deletes the window and the viewer inside it, so the viewer pointer must not be used
    // from here on.
    EXPECT_FALSE(view);
    EXPECT_EQ(reports->reply->text(), QStringLiteral("1"));
    EXPECT_TRUE(reports->isVisible());
    EXPECT_TRUE(GCR_Report) << "the preview does not release the report";
}

// Two answers are queued because the same alert comes up twice: once in show, and once when the
// preview becomes active again after another screen had taken its place.
TEST_F(Preview, ReactivatingShowsTheReportAndItsAlertsAgain) {
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    QPointer<frm_View_Report> view = show(fixture(QStringLiteral("invoice_alert.rpt")));
    auto* other = new FakeReports();
    // The second screen gets its own name, so that it does not go by frm_Reports like the one show
    // made.
    other->setObjectName(QStringLiteral("frm_Other"));
    other->showScreen();
    flushEvents();
    view->activate();
    flushEvents();
    EXPECT_EQ(boxes.boxTexts().size(), 2);
    other->unload();
}

TEST_F(Preview, SourceErrorIsReportedAndHandsBackTwo) {
    QString text = readFile(fixture(QStringLiteral("invoice_alert.rpt")));
    // The field is swapped for a column that Invoices does not have. The file still opens, as show
    // expects, and the error only appears once the preview runs the report. The replacement
    // depends on the fixture holding exactly this text.
    text.replace(QStringLiteral("{Invoices.Invoice_Reason}\"}"),
                 QStringLiteral("{Invoices.Colour}\"}"));
    boxes.queueAnswer(ui::AnswerOk);
    QPointer<frm_View_Report> view = show(writeText(QStringLiteral("colour.rpt"), text.toUtf8()));
    flushEvents();
    EXPECT_FALSE(view) << "the preview closes itself";
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
        QStringLiteral("Unexpected error in Invoices with notices error 20503 - ")));
    EXPECT_TRUE(logText().contains(QStringLiteral(
        "CRViewer1_OnReportSourceError - Records = {Invoices.Invoice_id} > 0 Groups = ")));
    // The label gets 2 after a failure, where a preview that worked hands back 1.
    EXPECT_EQ(reports->reply->text(), QStringLiteral("2"));
}

TEST_F(Preview, PrintButtonChecksThePaperAndAlwaysLetsTheViewerPrint) {
    boxes.queueAnswer(ui::AnswerOk); // the alert
    QPointer<frm_View_Report> view = show(fixture(QStringLiteral("invoice_alert.rpt")));
    // Matching paper: printed without a question.
    view->CRViewer1->findChild<QToolButton*>(QStringLiteral("btn_Print"))->click();
    EXPECT_EQ(report::testing::printedFiles().size(), 1);
    // The one box so far is the alert from opening, so printing itself asked nothing.
    EXPECT_EQ(boxes.boxes().size(), 1);

    // No printer and every set-up dialog cancelled: three dialogs, then the
    // question; No prints with the report's own paper.
    report::testing::setDefaultPrinter(std::nullopt);
    report::testing::setPrinterSetupHandler([](report::PrinterSettings&) { return false; });
    boxes.queueAnswer(ui::AnswerNo);
    view->CRViewer1->printReport();
    // The count also shows that the matching print above opened no dialog.
    EXPECT_EQ(report::testing::printerSetupCount(), 3);
    EXPECT_EQ(boxes.boxTexts().last(), MatchQuestion);
    EXPECT_EQ(report::testing::printedFiles().size(), 2);
    EXPECT_EQ(GCR_Report->paperSize(), 9);

    // A mismatch answered Yes prints on the printer's defaults.
    printer(report::paper::A5, report::orientation::Portrait);
    // This handler accepts the dialog but leaves the printer as it is, so A5 still differs from
    // the report's A4 each time the paper is checked. Three answers are therefore needed, and only
    // the last is Yes.
    report::testing::setPrinterSetupHandler([](report::PrinterSettings&) { return true; });
    boxes.queueAnswers({ui::AnswerNo, ui::AnswerNo, ui::AnswerYes});
    view->CRViewer1->printReport();
    // Yes sets both values to 0, the pair that GCR_Check_Paper lets through on any printer without
    // a question.
    EXPECT_EQ(GCR_Report->paperSize(), 0);
    EXPECT_EQ(GCR_Report->paperOrientation(), 0);
    // The files add up over the test, one for each print, whichever way the questions were
    // answered.
    EXPECT_EQ(report::testing::printedFiles().size(), 3);
}

TEST_F(Preview, HelpButtonOpensTheScreensPage) {
    QDir().mkpath(tempPath(QStringLiteral("help")));
    // Help pages are files named by number in the help folder, and 1400 is the page the preview's
    // button asks for.
    writeText(QStringLiteral("help/1400.html"), "<html><body>Preview</body></html>");
    ui::setHelpFolder(tempPath(QStringLiteral("help")));
    boxes.queueAnswer(ui::AnswerOk);
    QPointer<frm_View_Report> view = show(fixture(QStringLiteral("invoice_alert.rpt")));
    view->CRViewer1->findChild<QToolButton*>(QStringLiteral("btn_Help"))->click();
    EXPECT_TRUE(ui::isHelpShown());
    EXPECT_TRUE(ui::shownHelpPage().contains(QStringLiteral("1400")));
}
