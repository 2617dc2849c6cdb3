// Start-up and end of the program: Main, opening the default database, the
// end procedure, and the check of a new database file name that the
// database screens use. Whether the program is ending is kept by the ui
// layer (platform/ui/ending.h: ui::endProgram, ui::endingRequested).
#pragma once

#include <QString>

class QLineEdit;

namespace ui {
class Screen;
}

// Start-up: splash screen, one running copy only, workspace, settings (with
// the first-run question), log, locale formats, default database, then the
// main menu. Returns with the main menu shown, or with no screen loaded when
// start-up stopped; the caller runs the event loop only in the first case.
void Main();

// Opens the default database of the settings when its file is there; the
// outcome is DB_Database_Name (the opened path, or empty).
void Glob_Open_Default_DB();

// Ends the program: unloads every other loaded screen, newest first, closes
// every database and the workspace, and unloads Caller (the splash screen
// or the main menu). A call made while the end is already running does
// nothing.
void Glob_End_Program(ui::Screen* Caller);

// True when the name in the box may be used for a database file: not blank,
// an absolute path and, with MustNotExist, no file of that name (".mdb"
// added when it has no extension). The box keeps the trimmed text without
// the added extension. Every refusal is told in a box and puts the focus
// back into the text box.
bool Glob_Check_New_DB_Name(QLineEdit* Box, bool MustNotExist);

namespace frame {

// The application's title and version; Glob_App_Title is formed from them.
QString applicationTitle(); // "Brevalto"
int versionMajor();
int versionMinor();
// The third part of the version (major.minor.revision): the build's revision.
int versionRevision();

// The per-user lock file by which a second running copy is found
// (QLockFile; a copy that crashed does not leave it stuck): in the per-user
// runtime folder, unless the stand-in (platform/ui/UI_Seams.h) gives one.
QString instanceLockFile();
// Lets go of the lock (the end of the program; tests).
void releaseInstanceLock();

// True while Glob_End_Program runs.
bool programEnding();

// Ends the program as its Exit command does, without asking whether the
// user has finished: every screen unloaded, the database closed (its lock
// file goes with it), the one-copy lock released. For an ending the system
// asks for (shutdown, log-out), once the event loop has stopped.
void endWithoutAsking();

} // namespace frame
