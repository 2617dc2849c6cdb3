// The program's own modal file chooser: a folder, an existing file or a new
// file name, chosen from a drive list (the mounted volumes), a folder list,
// a file list, a file-type list and a new-name box.
//
// How a screen calls it:
//   Glob_File_Select.Filters = {};                 // empty all four
//   Glob_File_Select.Start_Dir = ...;              // folder or file path
//   Glob_File_Select.Want_File = true; ...         // the mode flags
//   Glob_File_Select.Filters[0] = {"Log Files (*.log)", "*.log"};
//   Glob_File_Select.Default_Ext = "log";
//   ui::setMousePointer(ui::MousePointer::Hourglass);  // the chooser restores it
//   frm_Select_File::Show_Modal(this);
//   if (!Glob_File_Select.Cancelled) use Glob_File_Select.Result_Path
//                                    (Result_Dir in folder mode);
//
// Tests answer it through frame/testing/File_Chooser_Answers.h.
#pragma once

#include "platform/ui/screen.h"
#include "services/Globals.h"

#include <QComboBox>
#include <QListWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QAction;

// Drive types as the chooser tests them.
enum : int {
    Drive_Unknown = 0,
    Drive_Removable = 1,
    Drive_Fixed = 2,
    Drive_Network = 3,
    Drive_CDRom = 4,
    Drive_RamDisk = 5,
};

// The volumes the drive list offers (their root folders) and the type of a
// volume: the mounted volumes and the system's own marks.
QStringList fileChooserVolumes();
int fileChooserDriveType(const QString& root);

// The drive list: one entry per volume, its root folder as text.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    void refresh();
    // The selected volume's root ("" when none).
    QString drive() const;
    // Selects the volume of that root; a change raises driveChanged.
    void setDrive(const QString& root);
    // The volume holding a path: the longest root that contains it.
    QString driveOf(const QString& path) const;

signals:
    void driveChanged();
};

// The folder list: the folders from the root down to its current path,
// then the folders inside it. The highlighted entry may differ from the
// path until the user opens it.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Opens a folder; a change raises pathChanged. False (and Error says
    // why) when the folder cannot be read; the list then stays as it was.
    bool setPath(const QString& path, QString* error = nullptr);
    // The highlighted entry's folder; the current path when none is.
    QString highlighted() const;
    // Highlights the entry of that folder (false when it is not listed).
    bool highlight(const QString& folder);

signals:
    void pathChanged();

private:
    QString path_;
};

// The file list: the names in its path that match its pattern ("*.sql",
// several joined by ";"; "*.*" is every file).
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    bool setPath(const QString& path, QString* error = nullptr);
    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);
    // The chosen (selected) file's name, "" when none is chosen.
    QString fileName() const;
    bool chooseFile(const QString& name);
    void refresh();

private:
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};

class frm_Select_File : public ui::Screen {
    Q_OBJECT
public:
    frm_Select_File();

    // Shows the chooser modally over Owner for Glob_File_Select and returns
    // once it has closed; the answer is in Glob_File_Select.
    static void Show_Modal(QWidget* Owner);

    // Help context of the screen (none of its own).
    static constexpr qint32 HelpContextID = 0;

    bool Check_New_Name();
    bool Check_Drive();

    // Controls (also found by name).
    DriveList* lst_Drive = nullptr;
    FolderList* lst_Directory = nullptr;
    FileList* lst_File = nullptr;
    QComboBox* cmb_file_type = nullptr;
    QLineEdit* txt_New_File = nullptr;
    QLabel* lbl_New_Name = nullptr;
    QLabel* lbl_Existing = nullptr;
    QLabel* lbl_File_Type = nullptr;
    QPushButton* cmd_Select = nullptr;
    QPushButton* cmd_Cancel = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

    // Opens a folder, as a double click in the folder list does; a folder
    // that cannot be read is said in a box and the list stays as it was.
    void openFolder(const QString& folder);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmb_file_type_Click();
    void lst_Drive_Change();
    void lst_Directory_Change();
    void cmd_Select_Click();
    void cmd_Cancel_Click();
    void mnu_Help_Click();
    void openHighlightedFolder();
    void restoreDrive();
    void fileListEnter();
    void setCancelledAnswer();

    bool busy_ = false;
    bool setUp_ = false;
};
