// The database-control screen: refresh the stored queries, make a backup
// copy, repair or upgrade a database file. The main menu loads the screen,
// chooses one of its four hidden options and then shows it; the screen
// offers only the command of that mode. Every command closes the open
// database, works on the file and opens the default database again; when
// that fails the program ends at the main menu.
#pragma once

#include "platform/ui/screen.h"

#include <QString>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frm_DBControl : public ui::Screen {
    Q_OBJECT
public:
    frm_DBControl();

    static constexpr qint32 HelpContextID = 1030;

    QLabel* lbl_Current_DB_Name = nullptr;
    QLineEdit* txt_New_DB_Name = nullptr;
    QLabel* lbl_posn = nullptr;
    QLabel* lbl_backup = nullptr;
    QLabel* lbl_working = nullptr;
    QPushButton* cmd_Refresh = nullptr;
    QPushButton* cmd_copy = nullptr;
    QPushButton* cmd_Repair_DB = nullptr;
    QPushButton* cmd_upgrade = nullptr;
    QPushButton* cmd_Select = nullptr;
    QRadioButton* opt_refresh = nullptr;
    QRadioButton* opt_backup = nullptr;
    QRadioButton* opt_repair = nullptr;
    QRadioButton* opt_Upgrade = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;

    QAction* mnu_Exit = nullptr;
    QAction* cmd_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void cmd_Refresh_Click();
    void cmd_copy_Click();
    void cmd_Repair_DB_Click();
    void cmd_upgrade_Click();
    void cmd_Select_Click();
    void mnu_Exit_Click();
    void cmd_Help_Click();

    // The working file as the data store names it (".mdb" added to a name
    // typed without an extension).
    QString workingFile() const;
    // Closes the database the data store addresses now, if any.
    static void closeOpenDatabase();
    // Opens the default database again; ends the program when it cannot.
    static void reopenDefault();
    static void logOnly(const QString& text);
};
