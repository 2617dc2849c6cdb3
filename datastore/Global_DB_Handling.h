// The database workspace, the one open database and the operations on whole
// database files: create, open (with the schema-version test and the upgrade
// into a "u" copy), close, compact, convert, repair, recycle and delete.
#pragma once

#include "platform/db/engine.h"

#include <QString>

// The engine's workspace, taken once at start-up by DB_Create_Workspace and
// kept until DB_Close_Workspace; every database and every transaction of the
// program goes through it. nullptr before start-up.
extern db::Workspace* DB_Workspace;
// The open database; nullptr when none is open.
extern db::Database* DB_Database;
// Full path of the open database file; empty when none is open.
extern QString DB_Database_Name;

// Takes the workspace; on failure shows the reason and ends the program
// (ui::endProgram).
void DB_Create_Workspace();
// Closes every database and the workspace (end of the program); errors are
// passed over. DB_Workspace is nullptr afterwards.
void DB_Close_Workspace();

// Creates a new empty database file and makes it DB_Database. A name without
// an extension gets ".mdb" (see databaseFileName()).
bool DB_Create_File(const QString& Name);
// Opens the database file Name, shared and read-write, as DB_Database.
bool DB_Open_File(const QString& Name);
// Closes every open database, newest first, and empties DB_Database_Name.
void DB_Close_All();
// Writes a compacted copy of the closed file Source into the new file Target
// (".mdb" added when Target has no extension). A failed copy is removed.
bool DB_Compact_Database(const QString& Source, const QString& Target);
// The same, written in the current file format.
bool DB_Convert_Database(const QString& Source, const QString& Target);
// Repairs the closed file Name in place.
bool DB_Repair_Database(const QString& Name);
// Sends the database file and its lock file to the recycle bin.
bool DB_Recycle_Database(const QString& Name);
// Deletes the database file and its lock file for good; a missing file
// counts as deleted.
void DB_Delete_Database_Files(const QString& Name);

// Opens Name as the current database after testing its schema version. An
// older file is refused unless AllowUpgrade, and then upgraded into a copy
// named with "u" before the file name; OpenedName receives the path that is
// now current (empty when the call fails or the file was already open).
bool DB_Open_Database(const QString& Name, bool AllowUpgrade, QString& OpenedName);

namespace datastore {

// The name a database file is created under: Name, with ".mdb" added when it
// has no extension. Every later open, compact, lock file and deletion of that
// file must use this name, never the bare one.
QString databaseFileName(const QString& name);

// The file a database name stands for when it is opened, compacted,
// repaired, copied, merged or deleted: a name without an extension means the
// ".mdb" file it was created as, unless a file of exactly that bare name is
// there.
QString existingDatabaseFile(const QString& name);

// The upgrade copy's path: the same folder and extension, "u" before the
// file name.
QString upgradeCopyName(const QString& name);

// Closes DB_Database (if any) and clears it; errors are passed over.
void closeCurrentDatabase();

// Renews the query planner's statistics of the tables that the long sorted
// lists read (families by name, pupils by family), after their rows have
// grown in bulk, so that the lists are read along the families' and pupils'
// indexes instead of being sorted whole. False when they could not be
// written (a read-only or locked file); nothing fails for it.
bool updateListStatistics(db::Database& database);

// Adds to the open database each index of schema::joinIndexes() that it
// lacks (a file made before the index was, or one whose table was rebuilt
// without it), each in its own transaction. A table or field that is not
// there, or an index of that name on other fields, is left alone; a failure
// is logged and the open goes on, since the index only saves time. Returns
// the names of the indexes added.
QStringList addMissingJoinIndexes(db::Database& database);

// True when no other program holds the file open; otherwise says so to the
// user and returns false. Merge, delete, repair, compact and upgrade check
// this first: working under another program loses its saves.
bool refuseIfHeldElsewhere(const QString& file);

// The settings in use take the file locations of the system row in DB_Sys,
// as opening the database does; tellOutOfSync shows the out-of-sync message
// when the row and the settings disagree about where the locations live.
void reconcileFileLocations(bool tellOutOfSync);

} // namespace datastore
