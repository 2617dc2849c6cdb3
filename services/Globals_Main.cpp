/*
 * Moves the start-up settings between the stored settings and a Startup_Settings record.
 * Glob_Read_Settings reads the stored values and fills several of the gaps from the built-in
 * defaults; when the section holds no keys it asks the user, then stores the defaults, copies the
 * scripts and sets the default database, in that order. A refusal or a failed store of the
 * defaults ends the program. The course order is stored as a number but held in memory as a query
 * name, and DB_Convert_Course_Qry translates both ways. A value is stored before its copy in
 * memory changes.
 */
#include "services/Globals_Main.h"

#include "platform/ui/UI_Seams.h"
#include "platform/ui/ending.h"
#include "platform/ui/files.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/settings.h"
#include "services/Global_Error_Handling.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace {

const QString TitleOrder = QStringLiteral("Qry_Order_Courses_Title");

// The position fixes the stored number: entry 0 is course order 1, entry 3 is 4. Reordering the
// array would change what the numbers already in users' settings select.
const QString CourseOrderQueries[4] = {
    QStringLiteral("Qry_Order_Courses_Title"),
    QStringLiteral("Qry_Order_Courses_Day"),
    QStringLiteral("Qry_Order_Courses_Location"),
    QStringLiteral("Qry_Order_Courses_Location_Day"),
};

// A folder and a name with exactly one separator between them.
QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString read(const QString& key, const QString& missing = QString()) {
    return ui::getSetting(settings_key::Section, key, missing);
}

// A number as the settings hold it ("2", " 3 ", "2.6" rounds); nullopt when
// the text is not a number or out of range.
std::optional<long> toWhole(const QString& text, long low, long high) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    // Text such as "inf" or "nan" converts without an error, so ok alone is not enough.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    const double r = std::nearbyint(d); // half to even, as the settings were rounded
    // The range is tested after rounding: with a high of 255, "255.4" gives 255, while "255.5"
    // rounds to 256 and is refused.
    if (r < low || r > high)
        return std::nullopt;
    return long(r);
}

// The default script files' names, as the defaults name them.
const char* const DefaultScripts[3] = {"CrsCosts.sql", "InTerms.sql", "InActDts.sql"};

} // namespace

QString Glob_Shipped_Scripts_Folder() {
    if (seam::UiSide* standIn = seam::uiSide())
        if (std::optional<QString> folder = standIn->place(seam::Place::ShippedScriptsFolder))
            return *folder;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/scripts");
}

// Goes on after a failed copy, so one missing script does not keep the others from being
// installed; a second call tries only the scripts still absent.
bool Glob_Install_Default_Scripts(const QString& Folder) {
    const QString shipped = Glob_Shipped_Scripts_Folder();
    bool all = true;
    for (const char* name : DefaultScripts) {
        const QString target = join(Folder, QString::fromLatin1(name));
        if (QFileInfo::exists(target))
            continue;
        const QString source = join(shipped, QString::fromLatin1(name));
        if (QDir().mkpath(Folder) && QFile::copy(source, target)) {
            // A copy of a read-only installed file stays writable: the school
            // may adapt its scripts.
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
            continue;
        }
        all = false;
        Glob_Handle_Error(Err_Log_Only,
                          QStringLiteral("The default script ") + source +
                              QStringLiteral(" could not be copied to ") + target,
                          0, QStringLiteral("globmain"));
    }
    return all;
}

// A name alone gives its number and a number alone its name: "Qry_Order_Courses_Day" gives 2, and
// 3 gives "Qry_Order_Courses_Location". Whatever comes in, Index leaves as 1 to 4 and QueryName is
// not empty, with title order as the fallback.
void DB_Convert_Course_Qry(QString& QueryName, short& Index) {
    auto invalidCall = [&] {
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("Invalid call to routine DB_Convert_Course_Qry"), 64,
                          QStringLiteral("globdbhand"));
    };
    if (!QueryName.isEmpty() && Index != 0) {
        invalidCall();
        Index = 1;
        QueryName = TitleOrder;
        return;
    }
    if (!QueryName.isEmpty()) {
        const QString wanted = QueryName.trimmed();
        for (int i = 0; i < 4; ++i) {
            if (CourseOrderQueries[i] == wanted) {
                Index = short(i + 1);
                return;
            }
        }
        // An unknown name falls back without a report, unlike a number out of range.
        Index = 1;
        QueryName = TitleOrder;
        return;
    }
    if (Index >= 1 && Index <= 4) {
        QueryName = CourseOrderQueries[Index - 1];
        return;
    }
    // Neither given is a quiet request for the default, which Glob_Default_Settings and a missing
    // "$CQ" value rely on; a number such as 7 or -1 is reported first.
    if (Index != 0)
        invalidCall();
    Index = 1;
    QueryName = TitleOrder;
}

void Glob_Default_Settings(Startup_Settings& Defaults) {
    // What ships with the program stays beside it; what the program writes
    // goes to the user's own folders, which an installed program can write
    // to and the user knows: reports to the documents folder, the log and
    // the school's scripts to the program's per-user data folder.
    const QString F = ui::programFolder();
    const QString data = ui::dataFolder();
    Defaults.Default_DB = F + "/database/Demo.mdb";
    Defaults.Log_File = data + "/" + ui::productName() + ".log";
    Defaults.Report_Dir = ui::documentsFolder();
    Defaults.Repfmt_Dir = F + "/repfmts";
    // Built from Repfmt_Dir, as the script paths below are from User_Dir, so each folder has to be
    // set before the files in it.
    Defaults.RepLst_File = join(Defaults.Repfmt_Dir, QStringLiteral("zrepfmt.lst"));
    Defaults.User_Dir = data + "/scripts";
    Defaults.CrTermInv_File = join(Defaults.User_Dir, QStringLiteral("InTerms.sql"));
    Defaults.CrActInv_File = join(Defaults.User_Dir, QStringLiteral("InActDts.sql"));
    Defaults.CrCosts_File = join(Defaults.User_Dir, QStringLiteral("CrsCosts.sql"));
    Defaults.File_Locations = 2;
    QString name;
    short index = 0;
    DB_Convert_Course_Qry(name, index);
    Defaults.Course_Order_Qry = name;
}

void Glob_Read_Settings(Startup_Settings& Settings) {
    Startup_Settings defaults;
    Glob_Default_Settings(defaults);

    // A folder, database or log value that is not stored stays empty here; only the list file, the
    // three scripts, the file locations and the course order get defaults below.
    Settings.Report_Dir = read(settings_key::Report_Dir);
    Settings.Repfmt_Dir = read(settings_key::Repfmt_Dir);
    Settings.RepLst_File = read(settings_key::RepLst_File);
    Settings.User_Dir = read(settings_key::User_Dir);
    Settings.Default_DB = read(settings_key::Default_DB);
    Settings.Log_File = read(settings_key::Log_File);
    Settings.CrTermInv_File = read(settings_key::CrTermInv_File);
    Settings.CrActInv_File = read(settings_key::CrActInv_File);
    Settings.CrCosts_File = read(settings_key::CrCosts_File);

    // Missing, non-numeric or out-of-range text leaves the field as the caller passed it; a
    // resulting 0 then becomes the default 2.
    if (auto fl = toWhole(read(settings_key::File_Locations), 0, 255))
        Settings.File_Locations = quint8(*fl);
    if (Settings.File_Locations == 0)
        Settings.File_Locations = defaults.File_Locations;

    if (Settings.CrTermInv_File.isEmpty())
        Settings.CrTermInv_File = defaults.CrTermInv_File;
    if (Settings.CrActInv_File.isEmpty())
        Settings.CrActInv_File = defaults.CrActInv_File;
    if (Settings.CrCosts_File.isEmpty())
        Settings.CrCosts_File = defaults.CrCosts_File;
    if (Settings.RepLst_File.isEmpty())
        Settings.RepLst_File = defaults.RepLst_File;

    // A missing value reads as "0" and becomes title order without a report, while "7" is reported
    // before it does. The range is that of short, so the cast below loses nothing.
    if (auto order =
            toWhole(read(settings_key::Course_Order, QStringLiteral("0")), -32768, 32767)) {
        QString name;
        short index = short(*order);
        DB_Convert_Course_Qry(name, index);
        Settings.Course_Order_Qry = name;
    } else {
        Settings.Course_Order_Qry = defaults.Course_Order_Qry;
    }

    if (!ui::settingKeys(settings_key::Section).isEmpty())
        return;
    // The user knows the program by its name, not by the folder its
    // settings live in.
    QString program = Glob_App_Title.trimmed();
    // "Brevalto 1.0" has its last blank at 8 and becomes "Brevalto"; a title without a blank gives
    // -1 and is kept whole.
    if (const int blank = program.lastIndexOf(u' '); blank > 0)
        program.truncate(blank); // the version
    if (program.isEmpty())
        program = QCoreApplication::applicationName();
    ui::messageBox(QStringLiteral("Could not open the settings file, section for ") + program +
                       QStringLiteral("\r\nIs this the first time that you have run this program?"),
                   36, ui::AnswerNo);
    // Glob_Answer refers to the message box's own answer, so it must be read before another box is
    // shown. The return keeps the defaults from being stored if ui::endProgram comes back.
    if (Glob_Answer != ui::AnswerYes) {
        ui::endProgram();
        return;
    }
    // Overwrites what the reads above put into Settings, except Default_DB, which is not among
    // these values and is set separately below.
    if (Glob_Replace_Defaults(true, defaults.Report_Dir, defaults.Repfmt_Dir, defaults.RepLst_File,
                              defaults.User_Dir, defaults.Log_File, defaults.CrTermInv_File,
                              defaults.CrActInv_File, defaults.CrCosts_File,
                              defaults.Course_Order_Qry, defaults.File_Locations, Settings)) {
        // The settings name the scripts in the default script folder; the
        // program's own copies are put there when they are not (a program
        // folder that cannot be written keeps its files elsewhere).
        Glob_Install_Default_Scripts(defaults.User_Dir);
        // The log goes into the user's data folder, which a first run makes.
        QDir().mkpath(QFileInfo(defaults.Log_File).absolutePath());
        Glob_Set_Default_DB(defaults.Default_DB);
    } else {
        ui::endProgram();
    }
}

bool Glob_Replace_Defaults(bool AllValues, const QString& Report_Dir, const QString& Repfmt_Dir,
                           const QString& RepLst_File, const QString& User_Dir,
                           const QString& Log_File, const QString& CrTermInv_File,
                           const QString& CrActInv_File, const QString& CrCosts_File,
                           const QString& Course_Order_Qry, quint8 File_Locations,
                           Startup_Settings& Settings) {
    // Callers may pass fields of Settings itself: take the values first.
    struct Text {
        QString key;
        QString value;
        QString Startup_Settings::*field;
    };
    const Text texts[] = {
        {settings_key::Report_Dir, Report_Dir, &Startup_Settings::Report_Dir},
        {settings_key::Repfmt_Dir, Repfmt_Dir, &Startup_Settings::Repfmt_Dir},
        {settings_key::RepLst_File, RepLst_File, &Startup_Settings::RepLst_File},
        {settings_key::User_Dir, User_Dir, &Startup_Settings::User_Dir},
        {settings_key::Log_File, Log_File, &Startup_Settings::Log_File},
        {settings_key::CrTermInv_File, CrTermInv_File, &Startup_Settings::CrTermInv_File},
        {settings_key::CrActInv_File, CrActInv_File, &Startup_Settings::CrActInv_File},
        {settings_key::CrCosts_File, CrCosts_File, &Startup_Settings::CrCosts_File},
    };
    const QString orderName = Course_Order_Qry;
    try {
        for (const Text& t : texts) {
            if (AllValues || !t.value.isEmpty()) {
                // Store first, then memory: if saving throws, this field keeps its old value.
                // Values saved before it stay saved; nothing is rolled back.
                ui::saveSetting(settings_key::Section, t.key, t.value);
                Settings.*(t.field) = t.value;
            }
        }
        if (AllValues || File_Locations > 0) {
            ui::saveSetting(settings_key::Section, settings_key::File_Locations,
                            QString::number(File_Locations));
            Settings.File_Locations = File_Locations;
        }
        if (AllValues || !orderName.isEmpty()) {
            QString name = orderName;
            short index = 0;
            // The name is turned into the number that is stored: "Qry_Order_Courses_Location_Day"
            // is saved as "4". An empty name, possible with AllValues, or an unknown one is saved
            // as "1", and memory gets the title query's name to match.
            DB_Convert_Course_Qry(name, index);
            ui::saveSetting(settings_key::Section, settings_key::Course_Order,
                            QString::number(index));
            Settings.Course_Order_Qry = name;
        }
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Could NOT replace default values "), 16,
                        QStringLiteral("globals"));
        return false;
    }
}

// Saves before changing Glob_Settings, so a store that fails leaves the old database name in use.
// The success notice goes through Glob_Handle_Error, so it is written to the log as well as shown.
bool Glob_Set_Default_DB(const QString& Name) {
    try {
        ui::saveSetting(settings_key::Section, settings_key::Default_DB, Name);
        Glob_Settings.Default_DB = Name;
        Glob_Handle_Error(Err_Program_Detected,
                          QStringLiteral("The default database has been changed to ") + Name, 64,
                          QStringLiteral("globmain"));
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Could NOT replace database key "), 16,
                        QStringLiteral("globals"));
        return false;
    }
}
