// The settings of section "Startup": reading them at start-up with the
// first-run question, the built-in defaults, writing changed values back, the
// default database, and the course-order conversion.
#pragma once

#include "services/Globals.h"

#include <QString>

// Value names of section "Startup".
namespace settings_key {
inline const QString Section = QStringLiteral("Startup");
inline const QString Default_DB = QStringLiteral("$DF");
inline const QString Log_File = QStringLiteral("$LF");
inline const QString Report_Dir = QStringLiteral("$GD");
inline const QString Repfmt_Dir = QStringLiteral("$XD");
inline const QString RepLst_File = QStringLiteral("$RL");
inline const QString User_Dir = QStringLiteral("$UD");
inline const QString CrTermInv_File = QStringLiteral("$CT");
inline const QString CrActInv_File = QStringLiteral("$CA");
inline const QString CrCosts_File = QStringLiteral("$CC");
inline const QString File_Locations = QStringLiteral("$FL");
inline const QString Course_Order = QStringLiteral("$CQ");
} // namespace settings_key

// Reads every value into Settings, fills the defaults and handles the first
// run; ends the program (ui::endProgram) when it must not go on.
void Glob_Read_Settings(Startup_Settings& Settings);
// The built-in defaults under F, the folder the program runs from
// (ui::programFolder()).
void Glob_Default_Settings(Startup_Settings& Defaults);
// Stores the values (all of them, or only the non-empty ones) and copies each
// stored value into Settings; false after reporting a store that failed.
bool Glob_Replace_Defaults(bool AllValues, const QString& Report_Dir, const QString& Repfmt_Dir,
                           const QString& RepLst_File, const QString& User_Dir,
                           const QString& Log_File, const QString& CrTermInv_File,
                           const QString& CrActInv_File, const QString& CrCosts_File,
                           const QString& Course_Order_Qry, quint8 File_Locations,
                           Startup_Settings& Settings);
// Stores a new default database in "$DF" and in Glob_Settings, and tells the
// user.
bool Glob_Set_Default_DB(const QString& Name);

// The folder of the invoicing scripts shipped with the program ("scripts"
// beside it, where the build puts them), unless the stand-in
// (platform/ui/UI_Seams.h) gives its own.
QString Glob_Shipped_Scripts_Folder();
// Copies each shipped script (the course-cost, term and activity scripts)
// into Folder unless a file of its name is there already, which is kept;
// true when all three are in Folder afterwards. A first run does this for
// the default script folder, so that the settings it writes name scripts
// that are there.
bool Glob_Install_Default_Scripts(const QString& Folder);

// Converts between a course-order number (1 to 4) and its stored query's
// name; give exactly one of the two (the other empty or 0).
void DB_Convert_Course_Qry(QString& QueryName, short& Index);
