// The About screen: the application's title, version, version information,
// help file and where its settings are kept. Read-only.
#pragma once

#include "platform/ui/screen.h"

#include <QString>

class QAction;
class QLabel;

namespace frame {

// The version information lines the About screen shows.
struct Version_Information {
    QString Company;
    QString Copyright;
    QString Comments;
};
Version_Information versionInformation();

} // namespace frame

class frm_About : public ui::Screen {
    Q_OBJECT
public:
    frm_About();

    static constexpr qint32 HelpContextID = 1080;

    QLabel* lbl_App_Name = nullptr;
    QLabel* lbl_app_revision = nullptr;
    QLabel* lbl_company_name = nullptr;
    QLabel* lbl_copyright = nullptr;
    QLabel* lbl_comments = nullptr;
    QLabel* lbl_helpfile = nullptr;
    QLabel* lbl_ini_file = nullptr;

    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void mnu_Exit_Click();
    void mnu_Help_Click();
};
