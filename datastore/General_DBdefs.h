// The database's own definitions: the system row, the creation of a new
// database with its schema and initial values, the upgrade chain to schema
// version 14, and the builders of the stored-query catalogue.
#pragma once

#include "datastore/Shown_Row.h"

#include <QString>

#include <cstdint>

// The one row of Sys_tab. Dates are the engine's day numbers (days since 30
// December 1899, the time of day as the fraction; 0 means none); see
// db::Value::fromDate to turn one into a QDateTime.
struct Sys_Record {
    std::uint8_t s_DB_Type = 0;
    double s_Creation_Date = 0;
    double s_Backup_Date = 0;
    QString s_Backup_filename;
    std::uint8_t s_Style_Type = 0; // File_Location_Style: 1 the names below apply
    QString s_Filename_zrepfmt;
    QString s_Filename_InvTerm;
    QString s_Filename_InvAct;
    QString s_Filename_CrsCost;
};

// The system row of the open database, read by DB_Open_Database.
extern Sys_Record DB_Sys;

// --- System row --------------------------------------------------------------

// Inserts the row of a new database (version 14, created now, never backed up).
bool DB_Insert_Sys();
// Writes s_Backup_Date and s_Backup_filename of Sys into the row.
bool DB_Update_Sys(Sys_Record& Sys);
// Reads the row into Sys; false (reported) when it is missing or unreadable.
bool DB_Read_Sys(Sys_Record& Sys);

namespace datastore {

// The file-location columns of the system row as they stand now, to be
// kept as the row shown.
ShownRow shownSysLocations();

// Writes the file-location style and the four names into the system row,
// only over the row as shown (the engine's 3197 when another user has
// changed it since; nothing is written then). Any failure throws.
void writeSysLocations(const ShownRow& shown, std::uint8_t style, const QString& replst,
                       const QString& term, const QString& act, const QString& costs);

} // namespace datastore

// --- Creation ------------------------------------------------------------------

// Creates the file Name with the whole schema, the stored queries, the system
// row and the file-location style, and the Standard_Values row when
// WithDefaults. Name receives the file actually created (".mdb" added when it
// had no extension). On success the new file is closed; on failure nothing of
// it is left.
bool DB_Create_Database(QString& Name, bool WithDefaults);
// The invoice and work tables inside the caller's transaction; empty text
// when all were made or were already there, else the failing step's label.
QString DB_Create_Invoice_Tables();
// Writes the file-location style (and the names when the settings keep them
// per database) into the system row.
void DB_Init_Empty_Db();
// Inserts the Standard_Values row.
void DB_Init_Blank_Db();

// --- Upgrade chain ---------------------------------------------------------------

// Upgrades the open DB_Database from Version to 14, each step committed on its
// own, then rebuilds the stored queries. Version is not changed.
bool DB_Upgrade_Database(const QString& Name, std::uint8_t Version);

bool DB_Upgrade_1_to_2(std::uint8_t& Version);
bool DB_Upgrade_2_to_3(std::uint8_t& Version);
bool DB_Upgrade_3_to_4(std::uint8_t& Version);
bool DB_Upgrade_4_to_5(std::uint8_t& Version);
bool DB_Upgrade_5_to_6(std::uint8_t& Version);
bool DB_Upgrade_6_to_7(std::uint8_t& Version);
bool DB_Upgrade_7_to_8(std::uint8_t& Version);
bool DB_Upgrade_8_to_9(std::uint8_t& Version);
bool DB_Upgrade_9_to_10(std::uint8_t& Version);
bool DB_Upgrade_10_to_12(std::uint8_t& Version);
bool DB_Upgrade_12_to_13(std::uint8_t& Version);
bool DB_Upgrade_13_to_14(std::uint8_t& Version);

// --- Stored-query catalogue ------------------------------------------------------

// Deletes and creates every stored query of the catalogue, the invoicing
// definitions first; true when every definition was created.
bool DB_Create_Querydefs();
// The invoicing definitions only; called by DB_Create_Querydefs.
bool DB_Create_Invoice_Querydefs();

namespace datastore {
// Whether the file holds every stored query of the program, each with the
// program's own text (a build cut short by a crash leaves it incomplete).
bool queryCatalogueComplete();
} // namespace datastore
