// The database-change screen: choose, create, copy, merge and delete
// database files, and the only place where the default database changes.
// It works on two names, the current database (a label) and the new one (a
// text box or the file chooser), and leaves with one of them open, or with
// none and the program ending.
#pragma once

#include "platform/ui/screen.h"

#include <QString>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace frame {

// The file a database name stands for: a name typed without an extension
// is the ".mdb" file of that name, the one it was created as.
QString databaseFile(const QString& name);

// True when the two names lead to the same file on disk (links and "."/".."
// resolved, extension added as for databaseFile). Blank names never match.
bool sameDatabaseFile(const QString& a, const QString& b);

} // namespace frame

class frm_DBChange : public ui::Screen {
    Q_OBJECT
public:
    frm_DBChange();

    static constexpr qint32 HelpContextID = 1020;

    QLabel* lbl_Current_DB_Name = nullptr;
    QLineEdit* txt_New_DB_Name = nullptr;
    QPushButton* cmd_CreateDB = nullptr;
    QPushButton* cmd_copy = nullptr;
    QPushButton* cmd_Selected_Copy = nullptr;
    QGroupBox* Frame_Copy = nullptr;
    QRadioButton* opt_Some = nullptr;
    QRadioButton* opt_All = nullptr;
    QPushButton* Cmd_Merge = nullptr;
    QPushButton* cmd_Delete_Current_DB = nullptr;
    QPushButton* cmd_delete_new_DB = nullptr;
    QPushButton* cmd_Select = nullptr;
    QPushButton* cmd_Exit_Current = nullptr;
    QPushButton* cmd_Use_New = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;

    QAction* mnu_Exit = nullptr;
    QMenu* mnu_Delete = nullptr;
    QAction* mnu_Delete_Current = nullptr;
    QAction* mnu_Delete_New = nullptr;
    QAction* ViewLog = nullptr;
    QAction* cmd_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void cmd_CreateDB_Click();
    void cmd_copy_Click();
    void cmd_Selected_Copy_Click();
    void Cmd_Merge_Click();
    void cmd_Delete_Current_DB_Click();
    void cmd_delete_new_DB_Click();
    void cmd_Exit_Current_Click();
    void cmd_Use_New_Click();
    void cmd_Select_Click();
    void mnu_Exit_Click();
    void ViewLog_Click();
    void cmd_Help_Click();
    void txt_New_DB_Name_LostFocus();

    QString currentName() const;
    QString newName() const;
    void setStatus(const QString& text);
    void leave();
    // Before a copy: a current database to copy (else noCurrent is said), and
    // a new name that passes the new-name check; both names trimmed in place,
    // hourglass on. The exit using the new database may be switched off first.
    bool namesForCopy(const QString& noCurrent, bool offerNoNewExit);
    // The new name is not blank and is no name of the current or the open
    // database (isCurrent is said then); a refusal puts the focus back.
    bool newNameUsable(const QString& isCurrent);
    // "THINK !!": only the answer No (the information is not needed) deletes.
    bool deletionConfirmed(const QString& name);
    // Sends the file to the trash and says how that went.
    void recycle(const QString& file);
};
