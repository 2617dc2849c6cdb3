// The runner of SQL script files: statements and stored-query calls read
// from a text file and applied to the open database in one transaction.
#pragma once

#include <QString>

// Set false at the start of every run, true by an "on error cont" line and
// false again by "on error end"; a failed command is then skipped without a
// question (a duplicate key or an unknown query from a stored-query call
// still abandons the run).
extern bool Run_SQL_On_Error_Cont;

// Runs the script file ScriptFile against DB_Database. Lines end with CR LF,
// LF or CR, alike; a byte-order mark (UTF-8, UTF-16) names the encoding and
// is no text, and a last Ctrl-Z (an old end-of-file mark) ends the file. A
// line but a comment that holds a character a reader cannot see (the tab
// aside) fails the run, naming the character in words and its line; such a
// character is named in words wherever else a message shows the file's
// text. True when the file was read to its end, every command in
// it run, and its changes committed; ResultText then holds the last display
// text followed by " Script successfully applied". False when the file could
// not be opened, the user stopped the run, a command failed and the run was
// abandoned, or text after the last ";" was left unrun (reported); every
// change of the run is then undone. A run that failed after the file was
// opened (a command, a line, text left unrun, the commit) leaves
// "Script file abandoned and all changes undone" in ResultText, never the
// text of a display line; a run the user stopped at a question line leaves
// the text of the last display line.
bool Run_SQL_Script(const QString& ScriptFile, QString& ResultText);

// Executes one command of a script; false when the run is to be abandoned.
// For a stored-query call the first ";" of Command is replaced by a blank.
bool Obey_Command(QString& Command);
