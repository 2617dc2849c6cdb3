/*
 * Builds a read-only screen of seven captioned values and fills it when the screen loads. The
 * constructor lays out the rows with empty value labels and keeps a pointer to each; Form_Load
 * later writes the texts, so the labels must exist before loading. The version numbers come from
 * frame/Main.h, the company lines from versionInformation, and the two paths from the ui layer.
 * The close box and the Exit entry both end in mnu_Exit_Click.
 */
#include "frame/frm_About.h"

#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "frame/Main.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/ui/help.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QStringList>

BREVALTO_REGISTER_SCREEN(frm_About);

namespace frame {

Version_Information versionInformation() {
    Version_Information info;
    info.Company = ui::productName();
    info.Copyright = QStringLiteral("Copyright (C) ") + ui::productName();
    info.Comments = QStringLiteral("The office program of a dance school");
    return info;
}

} // namespace frame

frm_About::frm_About() : ui::Screen(QStringLiteral("frm_About")) {
    setWindowTitle(QStringLiteral("About"));
    ui::place(this, 0, 0, 9600, 7200);

    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    // The row lambda holds this by reference and moves it down after each row: the first row lies
    // at 480, the second at 1020 and the seventh at 480 + 6 * 540 = 3720. The order of the calls
    // below is therefore the order on the screen.
    int top = 480;
    // The help folder and the settings file are named whole, however deep
    // they lie.
    auto row = [this, &top](const char* captionName, const QString& caption, const char* name,
                            bool path = false) {
        // Both helpers must keep the same signature, as the choice between them is made on the
        // function itself before the call.
        QLabel* value = (path ? frame::addPathValueRow : frame::addValueRow)(
            this, QString::fromLatin1(captionName), caption, QString::fromLatin1(name), top, 1800);
        // The values can be marked with the mouse and copied, but not edited.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        top += 540;
        return value;
    };
    lbl_App_Name = row("lbl_Caption_Name", QStringLiteral("Name :"), "lbl_App_Name");
    lbl_app_revision =
        row("lbl_Caption_Revision", QStringLiteral("Revision :"), "lbl_app_revision");
    lbl_company_name = row("lbl_Caption_Company", QStringLiteral("Company:"), "lbl_company_name");
    lbl_copyright = row("lbl_Caption_Copyright", QStringLiteral("Copyright:"), "lbl_copyright");
    lbl_comments = row("lbl_Caption_Comments", QStringLiteral("Comments :"), "lbl_comments");
    lbl_helpfile = row("lbl_Caption_Help", QStringLiteral("Help File :"), "lbl_helpfile", true);
    lbl_ini_file = row("lbl_Caption_Ini", QStringLiteral("Ini File :"), "lbl_ini_file", true);

    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

void frm_About::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    try {
        lbl_App_Name->setText(frame::applicationTitle());
        // Three parts joined by points: major 1, minor 0 and revision 7 show as 1.0.7.
        lbl_app_revision->setText(QString::number(frame::versionMajor()) + QLatin1Char('.') +
                                  QString::number(frame::versionMinor()) + QLatin1Char('.') +
                                  QString::number(frame::versionRevision()));
        const frame::Version_Information info = frame::versionInformation();
        lbl_company_name->setText(info.Company);
        lbl_copyright->setText(info.Copyright);
        lbl_comments->setText(info.Comments);
        lbl_helpfile->setText(QDir::toNativeSeparators(ui::helpFolder()));
        // The settings live in an INI file; its section is the key's last part.
        lbl_ini_file->setText(QDir::toNativeSeparators(ui::settingsFile()) +
                              QStringLiteral(" [Startup]"));
    } catch (const std::exception& e) {
        // A failure part of the way through leaves the later labels empty; the screen still opens.
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), ui::MbInformation,
                        QStringLiteral("fAbout"));
    }
}

void frm_About::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The exit action is handed over as a callback, so closing by the box and by the menu cannot
    // drift apart.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
}

void frm_About::mnu_Exit_Click() {
    Glob_Change_Form(this, nullptr, false);
}

void frm_About::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}
