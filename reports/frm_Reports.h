// The reports screen: the school's report catalogue, what the chosen report
// needs of the criteria screen's choices, where the output goes (preview,
// printer or a file of a chosen kind), and the run itself: the report's
// pre-report script, the invoices it collected, then the engine layer.
#pragma once

#include "platform/ui/screen.h"
#include "reports/Report_Lists.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QAction;

namespace ui {
class RunButtons;
}

class frm_Reports : public ui::Screen {
    Q_OBJECT
public:
    frm_Reports();

    static constexpr int HelpContextId = 1110;

    // 0 after loading, 2 once the criteria screen was opened from here, 3
    // once a report went to the preview.
    quint8 Report_State = 0;
    Report_Catalogue Catalogue;
    QString Personal_Dir;

    QLabel* Label3 = nullptr;
    QListWidget* lst_Reports = nullptr;
    QGroupBox* frame_Params = nullptr;
    std::array<QLabel*, Crit_Count> lbl_Reqmnt{};
    std::array<QLabel*, Crit_Count> lbl_All{};
    std::array<QLabel*, Crit_Count> lbl_Optional{};
    std::array<QLineEdit*, Crit_Count> txt_Value{};
    QGroupBox* frame_messages = nullptr;
    QRadioButton* opt_Course = nullptr;
    QRadioButton* opt_Exam = nullptr;
    QRadioButton* opt_Show = nullptr;
    QRadioButton* opt_Outing = nullptr;
    QRadioButton* opt_Festival = nullptr;
    QRadioButton* opt_Spare = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lbl_Report_Settings = nullptr;
    QLabel* lbl_Report_Name = nullptr;
    QGroupBox* frame_Output = nullptr;
    QRadioButton* opt_Screen = nullptr;
    QRadioButton* opt_Printer = nullptr;
    QRadioButton* opt_File = nullptr;
    QListWidget* lst_OutputFileType = nullptr;
    QLabel* lbl_FileName = nullptr;
    QLineEdit* txt_Filename = nullptr;
    QPushButton* cmd_Select = nullptr;
    QPushButton* cmd_Printer = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbl_Printer = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QPushButton* cmd_Do = nullptr;
    QLabel* lbl_Viewer_Reply = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Criteria = nullptr;
    QAction* mnu_Help = nullptr;

    // The output file's extension, kept apart from the file chooser's
    // default extension, which the chooser's other users set and empty.
    QString Output_Extension;

    void lst_Reports_Click();
    void cmd_Do_Click();
    void cmd_Select_Click();
    void lst_OutputFileType_Click();
    void Set_Output_Extension();
    void Determine_Printer_Settings();
    void Produce_Report();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void Fill_Report_List();
    void Show_Report_Details();
    void Report_Params(int Index);
    void Report_Formulae(int Index);
    void Show_Requirements(int Index);
    void Report_Notices(int Index);
    void Choose_Report_File();
    void Output_Option_Click(QRadioButton* Option);
    // The entry of the chosen row; -2 when no row is chosen.
    int chosenIndex() const;
    bool scriptPath(const QString& Script, QString& Path) const;
    // Runs the entry's pre-report script. Failed: Path is the script that
    // failed (or the text that names none) and Outcome the runner's words.
    // Refused: an invoicing run was refused, or stopped by a check or by
    // the user's answer, before anything was invoiced; the user has been
    // told.
    enum class ScriptRun { Done, Failed, Refused };
    ScriptRun runScript(const QString& Script, QString& Path, QString& Outcome);
    // The request's report prepared and run: whether it selects records.
    enum class Prepared { Records, Nothing, Failed };
    Prepared prepare();

    // The record selection as the chosen report and the criteria give it;
    // every run starts from it, so one run's invoices never narrow the next.
    QString Base_Record_Selection;
    ui::RunButtons* runs_ = nullptr;
    QString statusText_;
    // The invoices the run's script made (0 when none, or not known), and
    // the title of the entry that prints them again.
    qint64 invoicesMade_ = 0;
    QString invoicesPrintedBy_;
    qint64 invoiceCount() const; // -1 when not known
    QString reprintTitle(int Index) const;
    QString invoicesLeft(const QString& Lead) const;
    // A printer run that printed nothing.
    QString notPrinted() const;
    // The output folder the settings name, and whether a run just made it.
    bool outputFolderExists() const;
    QString folderMade(bool existed) const;
};
