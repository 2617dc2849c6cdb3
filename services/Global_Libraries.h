// Shared services every screen uses: form set-up and scaling, switching
// between screens, Enter as Tab, file and path helpers, the changed-pupil
// list, list searches, the locale display formats, help and the recycle bin.
#pragma once

#include "platform/ui/screen.h"
#include "services/Global_Error_Handling.h"
#include "services/Globals.h"

#include <QStringList>
#include <QTime>

class QComboBox;
class QListWidget;
class QWidget;

// --- Form set-up -------------------------------------------------------------

// Glob_Resize_Form, then Glob_Set_Form_Colours. Every screen's Form_Load but
// the splash screen's starts with Glob_Format_Form(this, true,
// Glob_Form_BackColour).
void Glob_Format_Form(QWidget* Form, bool KeepPictureSize, qint32& BackColour);
// Scales the screen from its 9600 x 7200 twip design when the display is
// taller than 7200 twips; controls are scaled by kind (ui::ControlKind).
void Glob_Resize_Form(QWidget* Form, bool KeepPictureSize);
// Light-green background (&H02C0FFC0), also written into BackColour.
void Glob_Set_Form_Colours(QWidget* Form, qint32& BackColour);

// --- Switching screens -------------------------------------------------------

// Shows To (or, To being nullptr, goes back to the remembered screen or the
// main menu) and hides or unloads From; Replace unloads From and forgets the
// remembered screen. The main menu is reached by the name "frm_Main_Menu"
// (ui::registerScreen). An unloaded From is deleted later.
void Glob_Change_Form(ui::Screen* From, ui::Screen* To, bool Replace);
namespace services {

// Trims blanks only, as the old runtime's Trim did: tabs and line breaks are
// part of a text.
QString trimBlanks(const QString& s);
// The screen Glob_Change_Form returns to; nullptr when none.
ui::Screen* savedForm();
// Sets (nullptr: forgets) the remembered screen; for program start and tests.
void setSavedForm(ui::Screen* screen);
} // namespace services

// --- Input -------------------------------------------------------------------

// Enter (13) becomes one Tab press to the focus and the key is swallowed
// (KeyAscii := 0); other keys pass. Call from a field's key-press handler
// (ui::onKeyPress).
void Glob_Enter_To_Tab(short& KeyAscii);

// --- Files and paths ---------------------------------------------------------

// 0 not there (or blank path), 1 there, 2 the test failed (ErrorText says
// why: "Error Occurred, <number> : <description>").
quint8 Glob_File_Exists(const QString& Path, QString& ErrorText);
void Glob_Split_Path(const QString& Path, Path_Parts& Parts);
// Folder joined with Name[.Extension] by exactly one "/"; also written into
// Result.
QString Glob_Build_Path(QString& Result, const Path_Parts& Parts);

// --- Lists -------------------------------------------------------------------

void Glob_Add_Changed_Pupil(qint32 Pupil_Id);
void Glob_Clear_Changed_Pupils();
// Index (from 0) of the first entry whose item data (Qt::UserRole) equals
// Id; -1 when none. A whole number: a school's list of pupils can hold more
// entries than a 16-bit index counts.
int Glob_Search_Combo(QComboBox* Combo, qint32 Id);
int Glob_Search_List(QListWidget* List, qint32 Id);

// --- Locale, help, recycle bin ----------------------------------------------

// Fills Glob_Formats from the user's locale.
void Glob_Date_Time_Formats();

// A course's start or end time as its text columns (nine characters) keep
// it: on the locale's own clock (Fmt_Time_AmPm), or on the 24-hour clock
// (Fmt_Time) where the locale's morning or afternoon designator would not
// fit ("05:30 p.m." in Canada), so that a course saves in every locale and
// its two texts read alike.
QString courseTimeText(const QTime& time);

// Help commands.
enum : short {
    Help_Context = 1,
    Help_Quit = 2,
    Help_Contents = 3,
    Help_Help_On_Help = 4,
};
// True when the help system accepted the request.
bool Glob_Help(QWidget* Form, short Command, qint32 Data);

// True when every path was moved to the trash.
bool Glob_Recycle_Files(const QStringList& Files);
