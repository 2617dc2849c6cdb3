// The database information screen: the default database's file name and
// size, when the database was created, and the date and file of its last
// backup copy. Read-only; filled each time it becomes the active screen.
#pragma once

#include "platform/ui/screen.h"

class QAction;
class QLabel;

class frm_db_stats : public ui::Screen {
    Q_OBJECT
public:
    frm_db_stats();

    static constexpr qint32 HelpContextID = 1040;

    QLabel* lbl_dbfilename = nullptr;
    QLabel* lbl_filesize = nullptr;
    QLabel* lbl_Created = nullptr;
    QLabel* lbl_BU_date = nullptr;
    QLabel* lbl_BU_file = nullptr;

    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void mnu_Exit_Click();
    void mnu_Help_Click();
};
