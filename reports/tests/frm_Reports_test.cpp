// The reports screen on the fixture school: the catalogue in the list, what a
// chosen report needs, the output choices and the runs.
#include "datastore/Global_DB_Handling.h"
#include "frame/frm_Select_File.h"
#include "frame/testing/File_Chooser_Answers.h"
#include "invoicing/invoicerules.h"
#include "platform/db/engine.h"
#include "platform/db/money.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/tests/missing_letters.h"
#include "platform/report/viewer.h"
#include "platform/ui/ending.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "platform/ui/testing/Write_Faults.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/frm_Reports.h"
#include "reports/frm_View_Report.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using namespace reports_test;

namespace {

using S = datastore::testing::FixtureSchool;

// The school's list as these tests need it: fixture reports under the
// numbers the cases name.
const QByteArray StandardList =
    "\"*\",0,\"\",\"Invoices\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n"
    "\"\",10,\"invoice_list.rpt\",\"All invoices\",\"\",\"\",10,1,1,6,1,1,3,\"Heading\","
    "\"\"\"Chosen invoices\"\"\",\"\"\n"
    "\"\",11,\"invoice_list.rpt\",\"Invoices of a term\",\"\",\"\",11,1,1,1,1,1,0,\"\",\"\",\"\"\n"
    "\"\",14,\"invoice_list.rpt\",\"Invoices a script picks\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\","
    "\"pick.sql\"\n"
    "\"\",15,\"invoice_list.rpt\",\"Unknown script\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\","
    "\"?Nothing\"\n"
    "\"*\",0,\"\",\"Families\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n"
    "\"\",1,\"family_invoices.rpt\",\"Family list\",\"{Families.Family_id} > "
    "0\",\"\",1,1,1,6,1,1,0,"
    "\"\",\"\",\"\"\n"
    "\"\",13,\"\",\"Not written yet\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n"
    "\"\",16,\"invoice_list.rpt\",\"Term script\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\","
    "\"?interms\"\n";

class ReportsScreen : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        Glob_Init_Globals();
        const QString formats = tempPath(QStringLiteral("formats"));
        QDir().mkpath(formats);
        QDir().mkpath(tempPath(QStringLiteral("out")));
        QDir().mkpath(tempPath(QStringLiteral("scripts")));
        for (const char* name : {"invoice_list.rpt", "family_invoices.rpt"})
            QFile::copy(fixture(QString::fromLatin1(name)),
                        formats + QStringLiteral("/") + QString::fromLatin1(name));
        Glob_Settings.Repfmt_Dir = formats;
        Glob_Settings.RepLst_File = formats + QStringLiteral("/zrepfmt.lst");
        Glob_Settings.Report_Dir = tempPath(QStringLiteral("out"));
        Glob_Settings.User_Dir = tempPath(QStringLiteral("scripts"));
        writeText(QStringLiteral("formats/zrepfmt.lst"), StandardList);
        writeText(QStringLiteral("scripts/pick.sql"),
                  QStringLiteral("INSERT INTO Tmp_Invoices (Tmp_Invoice_id) VALUES (%1);\r\n")
                      .arg(S::invAdamsAutumn)
                      .toUtf8());
    }
    void TearDown() override {
        ReportsTest::TearDown();
        Glob_Settings = Startup_Settings();
        Glob_Init_Globals();
    }

public:
    frm_Reports* open() {
        screen = ui::screen<frm_Reports>();
        screen->showScreen();
        return screen;
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < screen->lst_Reports->count(); ++i)
            out << QStringLiteral("%1=%2")
                       .arg(screen->lst_Reports->item(i)->text())
                       .arg(screen->lst_Reports->item(i)->data(Qt::UserRole).toInt());
        return out;
    }
    void choose(const QString& title) {
        const auto found = screen->lst_Reports->findItems(title, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << title.toStdString();
        screen->lst_Reports->setCurrentItem(found.first());
    }
    void toFile(int kindRow, const QString& name) {
        screen->opt_File->setChecked(true);
        screen->lst_OutputFileType->setCurrentRow(kindRow);
        screen->txt_Filename->setText(name);
        screen->Set_Output_Extension();
    }
    QString status() const { return screen->txt_Status->text(); }
    QString formats(const QString& name) const {
        return Glob_Settings.Repfmt_Dir + QStringLiteral("/") + name;
    }

    QPointer<frm_Reports> screen;
};

TEST_F(ReportsScreen, LoadsTheCatalogueWithScreenOutputChosen) {
    open();
    EXPECT_EQ(rows(),
              (QStringList{"Choose myself=0", "Invoices=-1", "All invoices=2",
                           "Invoices of a term=3", "Invoices a script picks=4", "Unknown script=5",
                           "Families=-1", "Family list=7", "Not written yet=8", "Term script=9"}));
    EXPECT_EQ(status(), QStringLiteral("no personalised file found"));
    EXPECT_TRUE(screen->opt_Screen->isChecked());
    EXPECT_EQ(GCR_Request.Export_Type, QStringLiteral("1"));
    EXPECT_EQ(screen->Output_Extension, QStringLiteral("doc"));
    for (QWidget* w : std::initializer_list<QWidget*>{
             screen->txt_Filename, screen->lbl_FileName, screen->lst_OutputFileType,
             screen->cmd_Select, screen->cmd_Printer, screen->frame_Params, screen->frame_messages})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(screen->lbl_Printer->text(), QStringLiteral("A4 - Portrait"));
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
}

TEST_F(ReportsScreen, WithoutAPrinterTheLabelNamesThePdfFilePrinterAndNoBoxShows) {
    report::testing::setDefaultPrinter(std::nullopt);
    open();
    boxes.queueAnswer(ui::AnswerOk);
    screen->cmd_Do_Click(); // a run refreshes the label again
    EXPECT_EQ(screen->lbl_Printer->text(), QStringLiteral("A4 - Portrait\n(PDF file)"));
    EXPECT_EQ(screen->lbl_Printer->toolTip(), report::PdfFilePrinterName);
    // The whole text shows within the label.
    const QRect needed = screen->lbl_Printer->fontMetrics().boundingRect(
        screen->lbl_Printer->contentsRect(), Qt::TextWordWrap, screen->lbl_Printer->text());
    EXPECT_LE(needed.height(), screen->lbl_Printer->contentsRect().height());
    EXPECT_LE(needed.width(), screen->lbl_Printer->contentsRect().width());
    // Only the run's own "Please select a report" box: nothing about printers.
    EXPECT_EQ(boxes.boxTexts(), QStringList{QStringLiteral("Please select a report")});
}

TEST_F(ReportsScreen, HidingReportNumberOneLeavesChooseMyselfFirst) {
    writeText(QStringLiteral("mine.lst"),
              "\"-\",1,\"\",\"\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n");
    Glob_Settings.RepLst_File = tempPath(QStringLiteral("mine.lst"));
    open();
    EXPECT_EQ(rows().first(), QStringLiteral("Choose myself=0"));
    EXPECT_FALSE(rows().contains(QStringLiteral("Family list=7")));
    // Choosing it opens the chooser; cancelled, no report is chosen.
    boxes.queueDialog(frame::testing::answerFileChooserCancel());
    screen->lst_Reports->setCurrentRow(0);
    EXPECT_EQ(GCR_Request.Report_File, QString());
    // The output kind's extension is not the chooser's to forget.
    EXPECT_EQ(screen->Output_Extension, QStringLiteral("doc"));
    EXPECT_EQ(screen->lbl_Report_Name->text(), QString());
    EXPECT_EQ(screen->lbl_Report_Settings->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(screen->lbl_Optional[0]->text(), QStringLiteral("Unknown"));
}

TEST_F(ReportsScreen, ChoosingAReportShowsItsNeedsAndFillsTheRequest) {
    open();
    choose(QStringLiteral("All invoices"));
    EXPECT_EQ(GCR_Request.Report_File, formats(QStringLiteral("invoice_list.rpt")));
    EXPECT_EQ(GCR_Request.Formula_Name, QStringLiteral("Heading"));
    EXPECT_EQ(GCR_Request.Formula_Value, QStringLiteral("\"Chosen invoices\""));
    EXPECT_TRUE(screen->frame_Params->isVisible());
    EXPECT_TRUE(screen->frame_messages->isVisible());
    EXPECT_TRUE(screen->opt_Course->isChecked());
    EXPECT_TRUE(screen->cmd_Do->isEnabled());
    EXPECT_EQ(screen->lbl_Optional[0]->text(), QStringLiteral("Optional"));
    EXPECT_TRUE(screen->lbl_Reqmnt[1]->isHidden()); // not used
    EXPECT_EQ(screen->lbl_Report_Settings->text(), QStringLiteral("A4 - Portrait"));
    // A heading clears the choice and leaves the report file as it was.
    choose(QStringLiteral("Invoices"));
    EXPECT_TRUE(screen->lst_Reports->selectedItems().isEmpty());
    EXPECT_TRUE(screen->frame_Params->isHidden());
    EXPECT_TRUE(screen->frame_messages->isHidden());
    EXPECT_EQ(GCR_Request.Report_File, formats(QStringLiteral("invoice_list.rpt")));
}

TEST_F(ReportsScreen, AMissingMandatoryCriterionHoldsTheRunUntilChosen) {
    open();
    boxes.queueAnswer(ui::AnswerOk);
    choose(QStringLiteral("Invoices of a term"));
    EXPECT_EQ(boxes.boxTexts(), QStringList{QStringLiteral("This report needs a Term.")});
    EXPECT_FALSE(screen->cmd_Do->isEnabled());
    EXPECT_TRUE(screen->frame_Params->isVisible());
    EXPECT_EQ(screen->lbl_Optional[0]->text(), QStringLiteral("Mandatory"));
    EXPECT_EQ(screen->lbl_All[0]->text(), QStringLiteral("All"));

    // Terms chosen on the criteria screen, and this screen active again.
    Glob_Sel_Terms.append(S::autumn);
    Glob_Sel_Terms.append(S::spring);
    screen->Report_State = 2;
    ui::Screen* other = new ui::Screen(QStringLiteral("frm_Other"));
    other->showScreen();
    screen->showScreen();
    EXPECT_EQ(GCR_Request.Record_Selection,
              QStringLiteral("({invoices.invoice_term_id} = %1 OR {invoices.invoice_term_id} = %2)")
                  .arg(S::autumn)
                  .arg(S::spring));
    EXPECT_TRUE(screen->cmd_Do->isEnabled());
    EXPECT_EQ(screen->lbl_All[0]->text(), QStringLiteral("Some"));
    EXPECT_EQ(screen->txt_Value[0]->text(), QStringLiteral("Autumn 2024, Spring 2025, "));
    other->unload();
}

TEST_F(ReportsScreen, AFamilyChoiceThatFindsNoFamilyLeavesTheSelectionWhole) {
    Glob_Sel_Pupils.append(98);
    open();
    choose(QStringLiteral("Family list"));
    EXPECT_EQ(GCR_Request.Record_Selection, QStringLiteral("{Families.Family_id} > 0"));
    EXPECT_TRUE(screen->cmd_Do->isEnabled());
}

TEST_F(ReportsScreen, OutputFileNamesTakeTheChosenKindsExtension) {
    open();
    const QString out = Glob_Settings.Report_Dir;
    struct {
        int kindRow;
        QString typed;
        QString expected;
    } cases[] = {
        {1, "fees", out + "/fees.xlsx"},
        {4, "/tmp/x/fees.doc", "/tmp/x/fees.txt"},
        {5, "/tmp/x/fees", "/tmp/x/fees.csv"},
        {3, "  ", "  "},
        {0, "Élan été", out + "/Élan été.doc"},
        // A point inside or before a name begins no extension: the name the
        // school typed is the file's, never cut at the point.
        {4, "St. Mary's fees.doc", out + "/St. Mary's fees.txt"},
        {0, "St. Mary's fees", out + "/St. Mary's fees.doc"},
        {5, "Fees 2024.25", out + "/Fees 2024.25.csv"},
        {3, "/tmp/x/.fees", "/tmp/x/.fees.rtf"},
        {1, "/tmp/x/.fees.rtf", "/tmp/x/.fees.xlsx"},
        {0, "Χορός.Α", out + "/Χορός.Α.doc"},
        {4, "Танцы.doc", out + "/Танцы.txt"},
        {5, "/tmp/x/fees.mp4", "/tmp/x/fees.csv"},
        // Blanks around the name (pasted with it) are no part of it.
        {4, "  fees.doc  ", out + "/fees.txt"},
        {0, " St. Mary's fees ", out + "/St. Mary's fees.doc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        screen->opt_File->setChecked(true);
        screen->txt_Filename->setText(c.typed);
        screen->lst_OutputFileType->setCurrentRow(c.kindRow);
        EXPECT_EQ(screen->txt_Filename->text(), c.expected);
    }
    EXPECT_TRUE(screen->lst_OutputFileType->isVisible());
    screen->opt_Printer->setChecked(true);
    EXPECT_TRUE(screen->txt_Filename->isHidden());
    // The chooser cancelled keeps the name that was there.
    screen->opt_File->setChecked(true);
    screen->txt_Filename->setText(out + QStringLiteral("/kept.doc"));
    boxes.queueDialog(frame::testing::answerFileChooserCancel());
    screen->cmd_Select_Click();
    EXPECT_EQ(screen->txt_Filename->text(), out + QStringLiteral("/kept.doc"));
}

// A new account has no documents folder yet: the first export to the output
// folder the settings name makes it and says so; a folder the user typed is
// not made.
TEST_F(ReportsScreen, TheFirstExportMakesTheOutputFolderAndSaysSo) {
    Glob_Settings.Report_Dir = tempPath(QStringLiteral("home/Documents"));
    open();
    choose(QStringLiteral("All invoices"));
    toFile(1, QStringLiteral("fees"));
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/fees.xlsx");
    ASSERT_EQ(screen->txt_Filename->text(), out);
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - %1 (the folder %2 was made for it)")
                            .arg(out, Glob_Settings.Report_Dir));
    EXPECT_TRUE(QFile::exists(out));
    // Once there, nothing more is said.
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + out);
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();

    const QString typed = tempPath(QStringLiteral("home/typo/fees.xlsx"));
    toFile(1, typed);
    boxes.queueAnswer(ui::AnswerOk);
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("error occurred during run of ") +
                            formats(QStringLiteral("invoice_list.rpt")));
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("home/typo"))));
}

// The program told to end while a report is written to a file (here as the
// file's last piece goes to the disk, after every page was laid out) stops
// the run: the file written before stays, and the status says the run was
// stopped and what became of the file, never that an error occurred or that
// it finished.
TEST_F(ReportsScreen, AReportStoppedByTheProgramEndingSaysWhatBecameOfItsFile) {
    open();
    choose(QStringLiteral("All invoices"));
    toFile(4, QStringLiteral("fees"));
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/fees.txt");
    ASSERT_EQ(screen->txt_Filename->text(), out);
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "an earlier file" : "no earlier file");
        QFile::remove(out);
        if (earlier) {
            screen->cmd_Do_Click();
            ASSERT_EQ(status(), QStringLiteral("report finished OK - ") + out);
        }
        const QByteArray before = readFile(out).toUtf8();
        ui::testing::setBeforeEachWrite([] { ui::requestEnding(SIGTERM); });
        screen->cmd_Do_Click();
        ui::testing::setBeforeEachWrite({});
        EXPECT_TRUE(ui::endingRequested());
        ui::testing::resetEnding();
        EXPECT_EQ(status(), QStringLiteral("report stopped: the program is ending - ") + out +
                                (earlier ? QStringLiteral(" is as it was")
                                         : QStringLiteral(" was not written")));
        EXPECT_EQ(QFileInfo::exists(out), earlier);
        EXPECT_EQ(readFile(out).toUtf8(), before);
        // The log says what became of the file as the status does.
        EXPECT_TRUE(logText().contains(
            QStringLiteral("invoice_list.rpt stopped: the program is ending; the file %1%2")
                .arg(out, earlier ? QStringLiteral(" was left as it was")
                                  : QStringLiteral(" was not written"))))
            << logText().toStdString();
    }
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// "View Files" opens on the output folder the settings name, made first
// when a new account has none yet (as printing to a PDF file makes it),
// rather than on the program's own folder, where the report would go.
TEST_F(ReportsScreen, ViewFilesOpensOnTheOutputFolderOfANewAccount) {
    Glob_Settings.Report_Dir = tempPath(QStringLiteral("home/Documents"));
    open();
    screen->opt_File->setChecked(true);
    QString shown;
    boxes.queueDialog(frame::testing::fileChooserDriver([&](frm_Select_File& d) {
        shown = d.lst_Directory->path();
        d.txt_New_File->setText(QStringLiteral("fees"));
        d.cmd_Select->click();
    }));
    screen->cmd_Select_Click();
    EXPECT_EQ(shown, Glob_Settings.Report_Dir);
    EXPECT_EQ(screen->txt_Filename->text(), Glob_Settings.Report_Dir + QStringLiteral("/fees.doc"));
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// Printing to a PDF file proposes the output folder. Qt's print dialog
// refuses a file in a folder that is not there, so a new account's folder is
// made before the file is proposed; the status names the PDF written.
TEST_F(ReportsScreen, PrintingToAPdfFileProposesTheOutputFolder) {
    Glob_Settings.Report_Dir = tempPath(QStringLiteral("home/Documents"));
    report::testing::setDefaultPrinter(std::nullopt);
    report::testing::setPrintFolder(QString());
    QString offered;
    bool folderThere = false;
    bool printing = true;
    report::testing::setPrinterSetupHandler([&](report::PrinterSettings& s) {
        offered = s.pdfFile;
        folderThere = QFileInfo(QFileInfo(s.pdfFile).absolutePath()).isDir();
        return printing;
    });
    open();
    choose(QStringLiteral("All invoices"));
    screen->opt_Printer->setChecked(true);
    screen->cmd_Do_Click();
    const QString proposed = Glob_Settings.Report_Dir + QStringLiteral("/invoice_list.pdf");
    EXPECT_EQ(offered, proposed);
    EXPECT_TRUE(folderThere) << "the dialog was shown a file in a missing folder";
    EXPECT_EQ(status(), QStringLiteral("report finished OK - %1 (the folder %2 was made for it)")
                            .arg(proposed, Glob_Settings.Report_Dir));
    EXPECT_TRUE(readFile(proposed).startsWith(QStringLiteral("%PDF")));
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();

    // Cancelled at the dialog, the run still says that it made the folder.
    QDir(Glob_Settings.Report_Dir).removeRecursively();
    printing = false;
    folderThere = false;
    screen->cmd_Do_Click();
    EXPECT_TRUE(folderThere);
    EXPECT_EQ(status(), QStringLiteral("run cancelled (the folder %1 was made for it)")
                            .arg(Glob_Settings.Report_Dir));
}

TEST_F(ReportsScreen, RunsThatCannotGoSaySo) {
    open();
    struct {
        const char* name;
        std::function<void(ReportsScreen&)> prepare;
        QStringList boxes;
        QString status;
    } cases[] = {
        {"no report chosen",
         [](ReportsScreen&) {},
         {"Please select a report"},
         "No report selected"},
        {"an entry without a report file after one with",
         [](ReportsScreen& t) {
             t.choose(QStringLiteral("All invoices"));
             t.choose(QStringLiteral("Not written yet"));
         },
         {"Please select a report"},
         "No report selected"},
        {"a file run without a name",
         [](ReportsScreen& t) {
             t.choose(QStringLiteral("All invoices"));
             t.toFile(0, QStringLiteral("   "));
         },
         {"Please enter a filename for the output"},
         "No output file selected"},
        {"an unknown script name",
         [](ReportsScreen& t) {
             t.screen->opt_Screen->setChecked(true);
             t.choose(QStringLiteral("Unknown script"));
         },
         {"Error occurred in script ?Nothing before the report %F could be run.\r\n"},
         "Error occurred in script ?Nothing before the report %F could be run."},
        // As on the automated-invoicing screen: a term run over every term
        // is never made.
        {"a term run without a term",
         [](ReportsScreen& t) { t.choose(QStringLiteral("Term script")); },
         {"There must be one specified term. \r\nPlease choose one by pressing 'Criteria'."},
         "Report abandoned: nothing was invoiced"},
    };
    const QString file = formats(QStringLiteral("invoice_list.rpt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(*this);
        boxes.clear();
        for (int i = 0; i < c.boxes.size(); ++i)
            boxes.queueAnswer(ui::AnswerOk);
        screen->cmd_Do_Click();
        QStringList expected;
        for (QString b : c.boxes)
            expected << b.replace(QStringLiteral("%F"), file);
        EXPECT_EQ(boxes.boxTexts(), expected);
        EXPECT_EQ(status(), QString(c.status).replace(QStringLiteral("%F"), file));
        EXPECT_TRUE(screen->isVisible());
    }
}

// The kind of file taken off the list (a click with Ctrl held): the run
// asks for one, as the list did, rather than writing some other kind of
// file under the name and saying it went well.
TEST_F(ReportsScreen, AFileRunWithoutAKindOfFileAsksForOne) {
    open();
    choose(QStringLiteral("All invoices"));
    toFile(0, QStringLiteral("fees"));
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/fees.doc");
    ASSERT_EQ(screen->txt_Filename->text(), out);
    QListWidget* kinds = screen->lst_OutputFileType;
    boxes.queueAnswer(ui::AnswerOk);
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      kinds->visualItemRect(kinds->item(0)).center());
    ASSERT_TRUE(kinds->selectedItems().isEmpty());
    boxes.clear();
    boxes.queueAnswer(ui::AnswerOk);
    screen->cmd_Do_Click();
    EXPECT_EQ(boxes.boxTexts(), QStringList{QStringLiteral("Please choose an output type")});
    EXPECT_EQ(status(), QStringLiteral("No output type selected"));
    EXPECT_FALSE(QFileInfo::exists(out));

    // A name typed meanwhile waits for its kind's extension.
    screen->txt_Filename->setText(QStringLiteral("fees"));
    screen->Set_Output_Extension();
    EXPECT_EQ(screen->txt_Filename->text(), QStringLiteral("fees"));

    // Chosen again, the run writes that kind.
    kinds->setCurrentRow(0);
    ASSERT_EQ(screen->txt_Filename->text(), out);
    boxes.clear();
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + out);
    EXPECT_TRUE(readFile(out).startsWith(QStringLiteral("{\\rtf")));
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// The kind of file taken off the list after a run that went well, and the
// run then refused for it: under neither refusal does the status line still
// say that the last run finished OK.
TEST_F(ReportsScreen, NoRefusalOfAKindOfFileStandsOverTheLastRunsSuccess) {
    open();
    choose(QStringLiteral("All invoices"));
    toFile(0, QStringLiteral("fees"));
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/fees.doc");
    screen->cmd_Do_Click();
    ASSERT_EQ(status(), QStringLiteral("report finished OK - ") + out);
    QFile::remove(out);

    QStringList underBoxes;
    const auto underTheBox = [&] { underBoxes << status(); };
    QListWidget* kinds = screen->lst_OutputFileType;
    boxes.queueAnswerWhileShown(ui::AnswerOk, underTheBox);
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      kinds->visualItemRect(kinds->item(0)).center());
    ASSERT_TRUE(kinds->selectedItems().isEmpty());
    boxes.queueAnswerWhileShown(ui::AnswerOk, underTheBox);
    QTest::mouseClick(screen->cmd_Do, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(boxes.boxTexts(), QStringList(2, QStringLiteral("Please choose an output type")));
    EXPECT_EQ(underBoxes, QStringList(2, QString()));
    EXPECT_EQ(status(), QStringLiteral("No output type selected"));
    EXPECT_FALSE(QFileInfo::exists(out));
}

// The preview's reply is told once, when the preview closes: a screen opened
// later over this one (the file chooser) does not bring it back over what a
// later run said.
TEST_F(ReportsScreen, ThePreviewsOutcomeIsToldOnceWhenItCloses) {
    open();
    choose(QStringLiteral("All invoices"));
    screen->cmd_Do_Click();
    QPointer<ui::Screen> viewer = ui::findScreen(QStringLiteral("frm_View_Report"));
    ASSERT_NE(viewer, nullptr);
    viewer->unload();
    flushEvents();
    ASSERT_EQ(status(), QStringLiteral("report finished OK - ") +
                            formats(QStringLiteral("invoice_list.rpt")));
    toFile(0, QStringLiteral("   "));
    boxes.queueAnswer(ui::AnswerOk);
    screen->cmd_Do_Click();
    ASSERT_EQ(status(), QStringLiteral("No output file selected"));
    boxes.queueDialog(frame::testing::answerFileChooserCancel());
    screen->cmd_Select_Click();
    flushEvents();
    EXPECT_EQ(boxes.pendingDialogs(), 0);
    EXPECT_EQ(status(), QStringLiteral("No output file selected"));
}

TEST_F(ReportsScreen, AFileRunWritesTheReportNarrowedByTheScriptOnceARun) {
    // The term-invoicing script of the settings, named in small letters; the
    // term's course costs are worked out before it.
    Glob_Settings.CrTermInv_File = Glob_Settings.User_Dir + QStringLiteral("/pick.sql");
    Glob_Settings.CrCosts_File = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/CrsCosts.sql");
    // A term run needs a term, and a term whose families it could invoice
    // have no invoice of it yet: Dyer's only pupil is on a course not taught.
    Glob_Sel_Terms.append(S::spring);
    Glob_Sel_Pupils.append(S::dan);
    open();
    toFile(5, QStringLiteral("picked"));
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/picked.csv");
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE(run);
        if (run == 1 || run == 3)
            choose(run == 1 ? QStringLiteral("Invoices a script picks")
                            : QStringLiteral("Term script"));
        screen->cmd_Do_Click();
        EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + out);
        // Each run starts from the report's own selection: one restriction.
        EXPECT_EQ(GCR_Request.Record_Selection,
                  QStringLiteral("({Invoices.Invoice_id} = %1)").arg(S::invAdamsAutumn));
        const QString text = readFile(out);
        EXPECT_TRUE(text.contains(QStringLiteral("80.10"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("39.90")));
        EXPECT_FALSE(text.contains(QStringLiteral("Brown")));
        EXPECT_FALSE(text.contains(QStringLiteral("72.10"))) << "the spring invoice is not picked";
        QFile::remove(out);
    }
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// Printed from the preview's Print button, the status names what a run to the
// printer from this screen names: the report printed.
TEST_F(ReportsScreen, PrintingFromThePreviewNamesWhatAPrinterRunNames) {
    open();
    choose(QStringLiteral("All invoices"));
    screen->cmd_Do_Click();
    QPointer<frm_View_Report> viewer =
        qobject_cast<frm_View_Report*>(ui::findScreen(QStringLiteral("frm_View_Report")));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->isVisible());
    const QString file = formats(QStringLiteral("invoice_list.rpt"));
    const qsizetype before = report::testing::printedFiles().size();
    viewer->CRViewer1->printReport();
    EXPECT_EQ(report::testing::printedFiles().size(), before + 1);
    viewer->unload();
    flushEvents();
    ASSERT_TRUE(screen->isVisible());
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + file);

    // Printed to the printer from this screen, the same.
    screen->opt_Printer->setChecked(true);
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + file);
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

TEST_F(ReportsScreen, APreviewRunThenAFileRunUsesTheKindShown) {
    open();
    choose(QStringLiteral("All invoices"));
    screen->cmd_Do_Click();
    QPointer<ui::Screen> viewer = ui::findScreen(QStringLiteral("frm_View_Report"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(screen->Report_State, 3);
    EXPECT_EQ(GCR_Request.Export_Type, QStringLiteral("0"));
    viewer->unload();
    flushEvents();
    EXPECT_TRUE(screen->isVisible());
    const QString file = formats(QStringLiteral("invoice_list.rpt"));
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + file);

    // The kind list still shows Word, chosen at loading.
    screen->opt_File->setChecked(true);
    screen->txt_Filename->setText(QStringLiteral("after"));
    screen->Set_Output_Extension();
    screen->cmd_Do_Click();
    EXPECT_EQ(GCR_Request.Export_Type, QStringLiteral("1"));
    const QString written = Glob_Settings.Report_Dir + QStringLiteral("/after.doc");
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + written);
    const QString text = readFile(written);
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\\rtf"))) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Chosen invoices")));
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

TEST_F(ReportsScreen, APreviewOfAMissingReportFileStaysOnTheScreen) {
    open();
    choose(QStringLiteral("All invoices"));
    QFile::remove(formats(QStringLiteral("invoice_list.rpt")));
    boxes.queueAnswer(ui::AnswerOk);
    screen->cmd_Do_Click();
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(status(), QStringLiteral("error occurred during set up of ") +
                            formats(QStringLiteral("invoice_list.rpt")));
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_View_Report")), nullptr);
}

// The school's own list and invoice report as they ship.
class ShippedReports : public ReportsScreen {
protected:
    void SetUp() override {
        ReportsScreen::SetUp();
        Glob_Settings.Repfmt_Dir = QStringLiteral(BREVALTO_REPORT_FORMATS);
        Glob_Settings.RepLst_File = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
        execute(QStringLiteral(
            "UPDATE Standard_Values SET Course_Payment_Details = 'Pay at the second lesson', "
            "Exam_Payment_Details = 'Exam fees by return'"));
    }
    // The spring term as before its invoicing (no invoice of it yet), with
    // the school's own scripts set to make it; its id.
    qint32 springNotYetInvoiced() {
        Glob_Settings.CrCosts_File = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/CrsCosts.sql");
        Glob_Settings.CrTermInv_File = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/InTerms.sql");
        const qint32 spring =
            count(QStringLiteral("SELECT Term_Id FROM Term_Dates WHERE Term_Name = 'Spring 2025'"));
        const QString ofSpring =
            QStringLiteral("(SELECT Invoice_id FROM Invoices WHERE Invoice_Term_Id = %1)")
                .arg(spring);
        execute(QStringLiteral("DELETE FROM Receipts WHERE Receipt_Invoice_id IN ") + ofSpring);
        execute(QStringLiteral("DELETE FROM Invoice_Lines WHERE Inv_Line_Inv_id IN ") + ofSpring);
        execute(QStringLiteral("DELETE FROM Invoices WHERE Invoice_Term_Id = %1").arg(spring));
        return spring;
    }
    static qint32 count(const QString& sql) {
        auto rs = DB_Database->openRecordset(sql, db::RecordsetType::Snapshot);
        return rs->field(0).toLong();
    }
    // The spring term's invoices made at the school's hourly rate with
    // cents and printed to a text file of the name given: Ballet 1 without a
    // price, 45 minutes at 17.35 for 9 lessons, and Tap 1 for 50 minutes
    // over 10. The file's path.
    QString springMadeAtAnHourlyRate(const QString& name) {
        Glob_Sel_Terms.append(springNotYetInvoiced());
        execute(QStringLiteral("UPDATE Standard_Values SET Deflt_Course_Hourly_Rate = 17.35"));
        execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = Null WHERE Course_id = %1")
                    .arg(S::ballet));
        execute(QStringLiteral("UPDATE Courses SET Lesson_Duration = 50 WHERE Course_id = %1")
                    .arg(S::tap));
        open();
        choose(QStringLiteral("Invoices: make the term's invoices and print them"));
        toFile(4, name);
        boxes.queueAnswer(ui::AnswerNo); // Jazz has no spring lessons: go on
        screen->cmd_Do_Click();
        return Glob_Settings.Report_Dir + QStringLiteral("/") + name + QStringLiteral(".txt");
    }
    QString storedTotal(int invoice) {
        auto rs = DB_Database->openRecordset(
            QStringLiteral(
                "SELECT Sum(Amount) AS Total FROM Invoice_Lines WHERE Inv_Line_Inv_id = %1")
                .arg(invoice),
            db::RecordsetType::Snapshot);
        return QString::number(rs->field(QStringLiteral("Total")).toDouble(), 'f', 2);
    }
};

TEST_F(ShippedReports, AnInvoiceRunToAFilePrintsTheChosenFamilysStoredTotal) {
    Glob_Sel_Terms.append(S::autumn);
    Glob_Sel_Pupils.append(S::alice); // the Adams family
    open();
    choose(QStringLiteral("Invoices of a term, printed again"));
    ASSERT_TRUE(screen->cmd_Do->isEnabled()) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(
        GCR_Request.Record_Selection,
        QStringLiteral("({invoices.invoice_term_id} = %1) AND ({invoices.invoice_family_id} = %2)")
            .arg(S::autumn)
            .arg(S::adams));
    screen->opt_Exam->setChecked(true);
    toFile(4, QStringLiteral("adams"));
    screen->cmd_Do_Click();
    const QString written = Glob_Settings.Report_Dir + QStringLiteral("/adams.txt");
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + written);
    EXPECT_EQ(GCR_Request.Invoice_Type, QStringLiteral("1"));
    const QString text = readFile(written);
    EXPECT_TRUE(text.contains(QStringLiteral("Adams"))) << text.toStdString();
    EXPECT_EQ(storedTotal(S::invAdamsAutumn), QStringLiteral("120.00"));
    EXPECT_TRUE(text.contains(storedTotal(S::invAdamsAutumn))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Exam fees by return"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Brown")));
    EXPECT_FALSE(text.contains(QStringLiteral("Spring")));
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

TEST_F(ShippedReports, AnInvoiceRunToThePreviewComesBackFinished) {
    Glob_Sel_Terms.append(S::autumn);
    open();
    choose(QStringLiteral("Invoices of a term, printed again"));
    screen->cmd_Do_Click();
    QPointer<ui::Screen> viewer = ui::findScreen(QStringLiteral("frm_View_Report"));
    ASSERT_NE(viewer, nullptr) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(GCR_Report->recordSelectionFormula().count(QStringLiteral("invoice_term_id")), 1);
    viewer->unload();
    flushEvents();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + Glob_Settings.Repfmt_Dir +
                            QStringLiteral("/Invoice.rpt"));
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

TEST_F(ShippedReports, TheMakeAndPrintEntryMakesTheTermsInvoicesJustBeforePrintingThem) {
    const qint32 spring = springNotYetInvoiced();
    Glob_Sel_Terms.append(spring);
    open();
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/spring.txt");

    // Printed again before they are made, the term's invoices are nothing.
    choose(QStringLiteral("Invoices of a term, printed again"));
    toFile(4, QStringLiteral("spring"));
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("There is nothing to print for the chosen criteria"));
    EXPECT_FALSE(QFile::exists(out));

    // The entry that makes them, run from this screen alone. Jazz has no
    // lesson in spring, and so no cost: asked, as the term run asks, the
    // office goes on without it.
    choose(QStringLiteral("Invoices: make the term's invoices and print them"));
    ASSERT_TRUE(screen->cmd_Do->isEnabled()) << boxes.boxTexts().join(u'|').toStdString();
    toFile(4, QStringLiteral("spring"));
    boxes.queueAnswer(ui::AnswerNo);
    screen->cmd_Do_Click();
    EXPECT_EQ(boxes.boxTexts(), QStringList{QStringLiteral("There are no costs set up for Jazz, "
                                                           "\r\nDo you want to cancel the "
                                                           "invoice run?")});
    boxes.clear();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + out);
    const qint32 made = count(
        QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Term_Id = %1").arg(spring));
    EXPECT_GT(made, 0);
    const QString text = readFile(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice for Spring 2025"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Alice's Ballet 1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Autumn")));
    // The work tables hold nothing after the run.
    for (const char* table :
         {"Tmp_Terms", "Tmp_Courses", "Tmp_Pupils", "Tmp_Activities", "Tmp_CourseCosts"})
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM ") + QLatin1String(table)), 0)
            << table;

    // Printed again, they are the same invoices.
    QFile::remove(out);
    choose(QStringLiteral("Invoices of a term, printed again"));
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + out);
    EXPECT_EQ(readFile(out).count(QStringLiteral("Invoice for Spring 2025")),
              text.count(QStringLiteral("Invoice for Spring 2025")));
    EXPECT_EQ(
        count(
            QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Term_Id = %1").arg(spring)),
        made);
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();

    // Made again, the term's invoices would invoice its families twice: the
    // entry is refused before anything runs, and the work tables are empty.
    choose(QStringLiteral("Invoices: make the term's invoices and print them"));
    QFile::remove(out);
    boxes.queueAnswer(ui::AnswerOk);
    screen->cmd_Do_Click();
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(boxes.boxTexts().front().contains(QStringLiteral(" invoices for this term.")))
        << boxes.boxTexts().front().toStdString();
    EXPECT_EQ(status(), QStringLiteral("Report abandoned: nothing was invoiced"));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(
        count(
            QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Term_Id = %1").arg(spring)),
        made);
    for (const char* table :
         {"Tmp_Terms", "Tmp_Courses", "Tmp_Pupils", "Tmp_Activities", "Tmp_CourseCosts"})
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM ") + QLatin1String(table)), 0)
            << table;
}

// Made at the school's hourly rate with cents and printed with the invoice
// as it ships, each invoice's lines add up to the total it prints: Ballet 1
// without a price, 45 minutes at 17.35 for 9 spring lessons (117.1125), and
// Tap 1 for 50 minutes over 10 (144.58333) are stored and printed 117.11 and
// 144.58, and the Adams total is 378.80, not the 378.81 of the costs unrounded.
TEST_F(ShippedReports, InvoicesMadeAtAnHourlyRatePrintLinesThatAddUpToTheirTotal) {
    const QString out = springMadeAtAnHourlyRate(QStringLiteral("spring"));
    ASSERT_EQ(status(), QStringLiteral("report finished OK - ") + out);
    const QString text = readFile(out);
    static const QRegularExpression amount(QStringLiteral("(-?[\\d,]+\\.\\d\\d)\\s*$"));
    const auto read = [](const QString& line) {
        const QRegularExpressionMatch m = amount.match(line);
        bool ok = false;
        const db::Currency c =
            db::Currency::fromString(m.captured(1).remove(QLatin1Char(',')), &ok);
        EXPECT_TRUE(ok) << line.toStdString();
        return c;
    };
    QStringList totals;
    db::Currency lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("'s Ballet 1")) ||
            line.contains(QStringLiteral("'s Tap 1"))) {
            lines = lines + read(line);
        } else if (line.contains(QStringLiteral("Invoice total"))) {
            const db::Currency total = read(line);
            EXPECT_EQ(total.toString(), lines.toString()) << line.toStdString();
            totals << total.toString();
            lines = {};
        }
    }
    EXPECT_EQ(totals, (QStringList{QStringLiteral("378.8"), QStringLiteral("261.69")}))
        << text.toStdString();
}

// An amount as the invoice prints it at the end of a line of the text
// file, in the office's digits and signs, read back plainly.
db::Currency printedAmount(const QString& line, const QLocale& locale) {
    QString plain;
    for (const QChar c : line) {
        if (c.category() == QChar::Other_Format)
            continue;
        if (c.isDigit())
            plain += QChar(u'0' + c.digitValue());
        else if (QString(c) == locale.decimalPoint())
            plain += u'.';
        else if (QString(c) != locale.groupSeparator())
            plain += c;
    }
    static const QRegularExpression amount(QStringLiteral("(-?\\d+\\.\\d+)\\s*$"));
    const QRegularExpressionMatch m = amount.match(plain);
    bool ok = false;
    const db::Currency c = db::Currency::fromString(m.captured(1), &ok);
    EXPECT_TRUE(ok) << line.toStdString();
    return c;
}

// Where the office's money has three decimals (the Jordanian and the
// Kuwaiti dinar), the term's invoices made at an hourly rate and the lines
// typed on them print through the invoice as it ships with every line in
// fils and a total that is the sum of the printed lines: 45 minutes at
// 17.35 for 9 lessons (117.1125) is stored and printed 117.113, 50 for 10
// (144.58333) 144.583, and two lines typed "10.005" print 10.005 each under
// a total 20.010 higher. A receipt of each printed total settles it.
class ThreeDecimalOffices : public ShippedReports, public testing::WithParamInterface<QLocale> {};

TEST_P(ThreeDecimalOffices, InvoicesPrintEveryLineInTheMoneyUnitAndTheirSumAsTotal) {
    const QLocale locale = GetParam();
    useLocale(locale);
    ASSERT_EQ(db::officeMoneyDecimals(), 3);
    const QString made = springMadeAtAnHourlyRate(QStringLiteral("made"));
    ASSERT_EQ(status(), QStringLiteral("report finished OK - ") + made);
    const qint32 spring =
        count(QStringLiteral("SELECT Term_Id FROM Term_Dates WHERE Term_Name = 'Spring 2025'"));

    // Two lines typed on the Adams invoice as the office writes money.
    const qint32 adams =
        count(QStringLiteral("SELECT Invoice_id FROM Invoices WHERE Invoice_Term_Id = %1 AND "
                             "Invoice_Family_Id = %2")
                  .arg(spring)
                  .arg(S::adams));
    const QString typed = locale.toString(10.005, 'f', 3);
    for (int i = 0; i < 2; ++i) {
        const invoicing::TypedAmount amount = invoicing::readTypedAmount(typed, locale);
        ASSERT_TRUE(amount.amount) << typed.toStdString();
        db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Insert_Invoice_Line"));
        q.setParameter(QStringLiteral("par_Invoice_id"), adams);
        for (const char* none : {"par_Pupil_id", "par_Course_id", "par_Activity_id"})
            q.setParameter(QLatin1String(none), db::Value());
        q.setParameter(QStringLiteral("par_Type"), db::Value::fromByte(8));
        q.setParameter(QStringLiteral("par_Amount"), db::Value(*amount.amount));
        q.setParameter(QStringLiteral("par_Description"), QStringLiteral("Costume fitting"));
        EXPECT_EQ(q.execute(db::dbFailOnError), 1);
    }
    choose(QStringLiteral("Invoices of a term, printed again"));
    toFile(4, QStringLiteral("again"));
    screen->cmd_Do_Click();
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/again.txt");
    ASSERT_EQ(status(), QStringLiteral("report finished OK - ") + out);

    const QString text = readFile(out);
    QStringList printedLines, totals;
    db::Currency lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("'s Ballet 1")) ||
            line.contains(QStringLiteral("'s Tap 1")) ||
            line.contains(QStringLiteral("Costume fitting"))) {
            const db::Currency printed = printedAmount(line, locale);
            lines = lines + printed;
            printedLines << printed.toString();
        } else if (line.contains(QStringLiteral("Invoice total"))) {
            const db::Currency total = printedAmount(line, locale);
            EXPECT_EQ(total.toString(), lines.toString()) << line.toStdString();
            totals << total.toString();
            lines = {};
        }
    }
    printedLines.sort();
    EXPECT_EQ(printedLines, (QStringList{"10.005", "10.005", "117.113", "117.113", "117.113",
                                         "144.583", "144.583"}))
        << text.toStdString();
    // Adams: Alice's Ballet and Tap, Arthur's Ballet, the two typed lines;
    // Brown: Bella's Tap and Bob's Ballet.
    EXPECT_EQ(totals, (QStringList{QStringLiteral("398.819"), QStringLiteral("261.696")}))
        << text.toStdString();
    for (const QString& total : totals) {
        const qint32 invoice = count(
            QStringLiteral("SELECT Invoice_id FROM Invoices I WHERE Invoice_Term_Id = %1 AND "
                           "(SELECT Sum(Amount) FROM Invoice_Lines L WHERE L.Inv_Line_Inv_id = "
                           "I.Invoice_id) = %2")
                .arg(spring)
                .arg(total));
        ASSERT_NE(invoice, 0) << total.toStdString();
        db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Insert_Receipt"));
        q.setParameter(QStringLiteral("p_invoice_id"), invoice);
        q.setParameter(QStringLiteral("p_Amount"),
                       db::Value(*invoicing::readTypedAmount(total, locale).amount));
        q.setParameter(QStringLiteral("p_Method"), QStringLiteral("Cash"));
        q.setParameter(QStringLiteral("p_date"), db::Value::fromDate(QDate(2025, 1, 6)));
        q.setParameter(QStringLiteral("p_notes"), db::Value());
        EXPECT_EQ(q.execute(db::dbFailOnError), 1);
        EXPECT_EQ(invoicing::readInvoiceAmounts(*DB_Database, invoice).outstanding(),
                  db::Currency{})
            << total.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Dinar, ThreeDecimalOffices,
                         testing::Values(QLocale(QLocale::Arabic, QLocale::Jordan),
                                         QLocale(QLocale::Arabic, QLocale::Kuwait)),
                         [](const auto& info) {
                             return info.param.territory() == QLocale::Jordan ? "Jordan" : "Kuwait";
                         });

// Made from this screen, a term's invoices meet every question the
// automated-invoicing screen's term run asks: here, a course left without a
// cost (Tap 1 has no price and the school no default rate; Jazz has no
// spring lessons).
TEST_F(ShippedReports, TheMakeAndPrintEntryAsksAboutCoursesWithoutACostAsTheTermRunDoes) {
    const qint32 spring = springNotYetInvoiced();
    execute(QStringLiteral("UPDATE Standard_Values SET Deflt_Course_Hourly_Rate = 0"));
    Glob_Sel_Terms.append(spring);
    open();
    choose(QStringLiteral("Invoices: make the term's invoices and print them"));
    ASSERT_TRUE(screen->cmd_Do->isEnabled()) << boxes.boxTexts().join(u'|').toStdString();
    toFile(4, QStringLiteral("spring"));
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/spring.txt");
    const QString question = QStringLiteral(
        "There are no costs set up for Jazz, Tap 1, \r\nDo you want to cancel the invoice run?");
    const QString ofSpring =
        QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Term_Id = %1").arg(spring);

    // Yes: nothing is invoiced and nothing printed.
    boxes.queueAnswer(ui::AnswerYes);
    screen->cmd_Do_Click();
    EXPECT_EQ(boxes.boxTexts(), QStringList{question});
    EXPECT_EQ(status(), QStringLiteral("Report abandoned: nothing was invoiced"));
    EXPECT_EQ(count(ofSpring), 0);
    EXPECT_FALSE(QFile::exists(out));
    for (const char* table : {"Tmp_Terms", "Tmp_Courses", "Tmp_Pupils", "Tmp_CourseCosts"})
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM ") + QLatin1String(table)), 0)
            << table;

    // No: the office chose to go on without them.
    boxes.clear();
    boxes.queueAnswer(ui::AnswerNo);
    screen->cmd_Do_Click();
    EXPECT_EQ(boxes.boxTexts(), QStringList{question});
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + out);
    EXPECT_EQ(count(ofSpring), 2); // Adams and Brown, for their Ballet
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Invoice_Lines L, Invoices I WHERE "
                                   "L.Inv_Line_Inv_id = I.Invoice_id AND I.Invoice_Term_Id = %1 "
                                   "AND L.Inv_Line_Course_id IN (%2, %3)")
                        .arg(spring)
                        .arg(S::tap)
                        .arg(S::jazz)),
              0);
}

// The entries that make invoices and print them, sent to the printer and
// cancelled at the print dialog: the invoices made are stored, and a second
// run would be refused, so the status says so and names the entry that
// prints them; that entry then prints them. The count is of the invoices the
// run made, on a school with other terms' invoices and on one with none.
class InvoicesNotPrinted : public ShippedReports, public testing::WithParamInterface<bool> {};

TEST_P(InvoicesNotPrinted, AreCountedAndNamedWithTheEntryThatPrintsThem) {
    const qint32 spring = springNotYetInvoiced();
    const bool noneBefore = GetParam();
    if (noneBefore) {
        execute(QStringLiteral("DELETE FROM Receipts"));
        execute(QStringLiteral("DELETE FROM Invoice_Lines"));
        execute(QStringLiteral("DELETE FROM Invoices"));
    }
    const qint32 before = count(QStringLiteral("SELECT Count(*) FROM Invoices"));
    ASSERT_EQ(before == 0, noneBefore);
    Glob_Sel_Terms.append(spring);
    report::testing::setDefaultPrinter(std::nullopt);
    report::testing::setPrintFolder(QString());
    const QString pdf = tempPath(QStringLiteral("spring.pdf"));
    bool printing = false;
    report::testing::setPrinterSetupHandler([&](report::PrinterSettings& s) {
        s.pdfFile = pdf;
        return printing;
    });
    open();
    screen->opt_Printer->setChecked(true);
    choose(QStringLiteral("Invoices: make the term's invoices and print them"));
    boxes.queueAnswer(ui::AnswerNo); // go on without Jazz, which has no spring lesson
    screen->cmd_Do_Click();
    EXPECT_EQ(boxes.boxTexts().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
    const qint32 made = count(
        QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Term_Id = %1").arg(spring));
    ASSERT_GT(made, 1);
    ASSERT_EQ(count(QStringLiteral("SELECT Count(*) FROM Invoices")), before + made);
    EXPECT_EQ(status(), QStringLiteral("%1 invoices were made and not printed; \"Invoices of a "
                                       "term, printed again\" prints them")
                            .arg(made));
    EXPECT_FALSE(QFile::exists(pdf));

    boxes.clear();
    printing = true;
    choose(QStringLiteral("Invoices of a term, printed again"));
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + pdf);
    EXPECT_EQ(pdfText(pdf).count(QStringLiteral("Invoice for Spring 2025")), made);
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();

    // An entry that makes no invoices, cancelled, made nothing to mention.
    printing = false;
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("run cancelled"));
}

INSTANTIATE_TEST_SUITE_P(ShippedReports, InvoicesNotPrinted, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnASchoolWithNoInvoice"
                                               : "BesideOtherTermsInvoices";
                         });

// The same entry sent to the screen: the preview closed without printing
// leaves the invoices made unprinted, and the status says so as a cancelled
// print does, not that the report finished.
TEST_F(ShippedReports, InvoicesMadeAndOnlyPreviewedAreNamedWithTheEntryThatPrintsThem) {
    const qint32 spring = springNotYetInvoiced();
    Glob_Sel_Terms.append(spring);
    open();
    screen->opt_Screen->setChecked(true);
    choose(QStringLiteral("Invoices: make the term's invoices and print them"));
    boxes.queueAnswer(ui::AnswerNo); // go on without Jazz, which has no spring lesson
    screen->cmd_Do_Click();
    QPointer<ui::Screen> viewer = ui::findScreen(QStringLiteral("frm_View_Report"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    viewer->unload();
    flushEvents();
    ASSERT_TRUE(screen->isVisible());
    const qint32 made = count(
        QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Term_Id = %1").arg(spring));
    ASSERT_GT(made, 1);
    EXPECT_EQ(status(), QStringLiteral("%1 invoices were made and not printed; \"Invoices of a "
                                       "term, printed again\" prints them")
                            .arg(made));
    EXPECT_EQ(boxes.boxTexts().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
}

// A name in a script that no installed font has (one chosen among those
// without a face here) prints as empty boxes: the status and the log name
// the characters that did not print.
TEST_F(ShippedReports, CharactersNoInstalledFontHasAreNamedInTheStatusAndTheLog) {
    const QString name = lettersNoFaceDraws();
    if (name.isEmpty())
        GTEST_SKIP() << "a face of every script listed is installed";
    execute(QStringLiteral("UPDATE Families SET Family_Name = '%1' WHERE Family_id = %2")
                .arg(name)
                .arg(S::adams));
    report::testing::setDefaultPrinter(std::nullopt);
    report::testing::setPrintFolder(QString());
    const QString pdf = tempPath(QStringLiteral("labels.pdf"));
    report::testing::setPrinterSetupHandler([&](report::PrinterSettings& s) {
        s.pdfFile = pdf;
        return true;
    });
    open();
    screen->opt_Printer->setChecked(true);
    choose(QStringLiteral("Family address labels"));
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - %1 - no installed font has the "
                                       "characters \"%2\": they print as empty boxes")
                            .arg(pdf, name));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("Family_Labels.rpt: no installed font has the characters \"%1\", which "
                       "print as empty boxes")
            .arg(name)))
        << logText().toStdString();

    // Letters every face has leave the status as it was.
    execute(QStringLiteral("UPDATE Families SET Family_Name = 'Adams' WHERE Family_id = %1")
                .arg(S::adams));
    screen->cmd_Do_Click();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + pdf);
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// The course costs report works the term's costs out first, as a term run
// does; a course left without a cost (Tap 1 has no price, no type and the
// school no default rate) is listed with no cost set up, where a term run
// would ask about it, rather than left out; so is one costed at nothing (Tap
// 2 has a type that is no fixed cost), beside its cost of 0.00.
TEST_F(ShippedReports, CourseCostsListACourseWithoutACost) {
    Glob_Settings.CrCosts_File = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/CrsCosts.sql");
    execute(QStringLiteral("UPDATE Standard_Values SET Deflt_Course_Hourly_Rate = 0"));
    execute(QStringLiteral(
        "INSERT INTO Courses (Course_Title, Description, Lesson_Duration, Day_of_Week, "
        "Course_Time, Course_Start_txt, Course_End_txt, Course_LessonPrice, Course_Type, "
        "Course_Suppressed, Course_Cancelled, Course_Location, Course_Teacher_id) SELECT 'Tap 2', "
        "Description, Lesson_Duration, Day_of_Week, #18:00:00#, '18:00', '18:45', Null, 'Tap', "
        "False, False, Course_Location, Course_Teacher_id FROM Courses WHERE Course_Title = 'Tap "
        "1'"));
    Glob_Sel_Terms.append(S::autumn);
    open();
    choose(QStringLiteral("Course costs for a term (worked out first)"));
    ASSERT_TRUE(screen->cmd_Do->isEnabled()) << boxes.boxTexts().join(u'|').toStdString();
    toFile(4, QStringLiteral("costs"));
    screen->cmd_Do_Click();
    const QString out = Glob_Settings.Report_Dir + QStringLiteral("/costs.txt");
    ASSERT_EQ(status(), QStringLiteral("report finished OK - ") + out);
    const QStringList lines = readFile(out).split(QStringLiteral("\r\n"));
    const auto line = [&](const QString& course) {
        const QStringList found = lines.filter(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(course) + QStringLiteral("\\b")));
        return found.size() == 1 ? found.first().simplified() : found.join(u'|');
    };
    // Ballet 1: 8 a lesson, 10 Monday lessons; Jazz: the fixed cost of its
    // type; the suppressed and cancelled courses have no lessons to cost.
    EXPECT_EQ(line(QStringLiteral("Ballet 1")), QStringLiteral("Ballet 1 Monday 45 8.00 80.00"));
    EXPECT_EQ(line(QStringLiteral("Jazz")), QStringLiteral("Jazz Saturday 60 40.00"));
    EXPECT_EQ(line(QStringLiteral("Tap 1")), QStringLiteral("Tap 1 (no cost set up) Wednesday 45"));
    EXPECT_EQ(line(QStringLiteral("Tap 2")),
              QStringLiteral("Tap 2 (no cost set up) Wednesday 45 0.00"));
    EXPECT_TRUE(line(QStringLiteral("Modern")).isEmpty());
    EXPECT_TRUE(line(QStringLiteral("Drama")).isEmpty());
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// A double click on "Run Report" for the entry that makes the term's
// invoices makes and prints them once, and the status says so; the second
// click is not a second run refused for the invoices the first one made.
TEST_F(ShippedReports, ADoubleClickMakesAndPrintsTheTermsInvoicesOnce) {
    const qint32 spring = springNotYetInvoiced();
    Glob_Sel_Terms.append(spring);
    open();
    choose(QStringLiteral("Invoices: make the term's invoices and print them"));
    toFile(4, QStringLiteral("spring"));
    boxes.queueAnswer(ui::AnswerNo); // go on without Jazz, which has no spring lesson
    QTest::mouseClick(screen->cmd_Do, Qt::LeftButton);
    QTest::mouseDClick(screen->cmd_Do, Qt::LeftButton);
    QTest::mouseRelease(screen->cmd_Do, Qt::LeftButton);
    flushEvents();
    // The one run's question, and nothing of a second run.
    EXPECT_EQ(boxes.boxTexts().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(status(), QStringLiteral("report finished OK - ") + Glob_Settings.Report_Dir +
                            QStringLiteral("/spring.txt"));
    EXPECT_GT(
        count(
            QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Term_Id = %1").arg(spring)),
        0);
    EXPECT_TRUE(screen->cmd_Do->isEnabled());
}

} // namespace
