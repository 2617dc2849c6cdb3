#include "frame/Main.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/frm_Main_Menu.h"
#include "frame/frm_Startup.h"
#include "frame/screenregistry.h"
#include "platform/ui/UI_Seams.h"
#include "platform/ui/ending.h"
#include "services/Global_Libraries.h"
#include "services/Globals_Main.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

#ifndef BREVALTO_VERSION_MAJOR
#define BREVALTO_VERSION_MAJOR 1
#endif
#ifndef BREVALTO_VERSION_MINOR
#define BREVALTO_VERSION_MINOR 0
#endif

namespace frame {

namespace {

std::unique_ptr<QLockFile>& instanceLock() {
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

bool& endingFlag() {
    static bool ending = false;
    return ending;
}

// Takes the per-user lock; false when another running copy holds it. A lock
// left by a copy that is no longer running is taken over; a lock file that
// cannot be made at all (no runtime folder) does not keep the program from
// starting.
bool takeInstanceLock() {
    if (instanceLock())
        return true;
    const QString path = instanceLockFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead owner makes a lock stale: a copy that has run for hours
    // still holds it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        instanceLock() = std::move(lock);
        return true;
    }
    return lock->error() != QLockFile::LockFailedError;
}

} // namespace

QString applicationTitle() {
    return QStringLiteral("Brevalto");
}
int versionMajor() {
    return BREVALTO_VERSION_MAJOR;
}
int versionMinor() {
    return BREVALTO_VERSION_MINOR;
}
int versionRevision() {
    return BREVALTO_VERSION_REVISION;
}

QString instanceLockFile() {
    if (seam::UiSide* standIn = seam::uiSide())
        if (std::optional<QString> file = standIn->place(seam::Place::InstanceLockFile))
            return *file;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/Velmora.lock");
}

void releaseInstanceLock() {
    instanceLock().reset();
}

bool programEnding() {
    return endingFlag();
}

void endWithoutAsking() {
    ui::endProgram();
    Glob_End_Program(nullptr);
}

} // namespace frame

void Main() {
    QPointer<ui::Screen> startup = new frm_Startup();
    startup->showScreen();
    // Start-up holds the event loop until the menu shows: the splash is
    // painted now, or it stays an empty box the whole time.
    ui::doEvents();

    Glob_Settings.Default_DB.clear();
    Glob_Settings.Log_File.clear();
    Glob_Init_Globals();
    services::setSavedForm(nullptr);
    frame::registerScreen(QStringLiteral("frm_Main_Menu"),
                          []() -> ui::Screen* { return new frm_Main_Menu(); });

    Glob_App_Title = frame::applicationTitle() + QLatin1Char(' ') +
                     QString::number(frame::versionMajor()) + QLatin1Char('.') +
                     QString::number(frame::versionMinor());

    if (!frame::takeInstanceLock()) {
        ui::messageBox(QStringLiteral("Cannot run more than one instance of this program. ") +
                           QStringLiteral("\r\nEnding this instance."),
                       ui::MbCritical);
        if (startup)
            startup->unload();
        return;
    }

    DB_Create_Workspace();
    if (ui::endingRequested()) {
        if (startup)
            startup->unload();
        frame::releaseInstanceLock();
        return;
    }

    // An ending signal or the log-out may come while a question of start-up
    // is open: the question has answered its safe answer, and start-up goes
    // no further.
    Glob_Read_Settings(Glob_Settings);
    if (ui::endingRequested()) {
        Glob_End_Program(startup);
        return;
    }

    Glob_Log_File = Glob_Settings.Log_File;
    Glob_Date_Time_Formats();
    Glob_Open_Default_DB();
    if (ui::endingRequested()) {
        Glob_End_Program(startup);
        return;
    }

    Glob_Change_Form(startup, ui::screenNamed(QStringLiteral("frm_Main_Menu")), false);
}

void Glob_Open_Default_DB() {
    const QString path = Glob_Settings.Default_DB.trimmed();
    QString errorText;
    if (!path.isEmpty() && Glob_File_Exists(path, errorText) == 1) {
        QString opened;
        if (!DB_Open_Database(path, false, opened))
            DB_Database_Name.clear();
    } else {
        DB_Database_Name.clear();
    }
}

void Glob_End_Program(ui::Screen* Caller) {
    if (frame::endingFlag())
        return;
    frame::endingFlag() = true;
    QPointer<ui::Screen> caller = Caller;
    const QString callerName = Caller ? Caller->objectName() : QString();

    ui::setMousePointer(ui::MousePointer::Default);

    const QList<ui::Screen*> screens = ui::loadedScreens();
    QList<QPointer<ui::Screen>> others;
    for (auto it = screens.rbegin(); it != screens.rend(); ++it)
        if ((*it)->objectName() != callerName)
            others << QPointer<ui::Screen>(*it);
    for (const QPointer<ui::Screen>& screen : others) {
        if (!screen || !screen->isLoaded())
            continue;
        // A screen that refuses to go would be left loaded and hidden, and
        // the program would never end: it is taken down all the same.
        if (!screen->unload() && screen) {
            screen->hide();
            delete screen.data();
        }
    }

    DB_Close_All();
    DB_Close_Workspace();

    if (caller && caller->isLoaded()) {
        if (!caller->unload() && caller) {
            caller->hide();
            delete caller.data();
        }
    }
    frame::releaseInstanceLock();
    frame::endingFlag() = false;
}

bool Glob_Check_New_DB_Name(QLineEdit* Box, bool MustNotExist) {
    auto refuse = [Box](const QString& text, int style) {
        Box->setFocus();
        ui::messageBox(text, style);
        return false;
    };

    Box->setText(Box->text().trimmed());
    const QString name = Box->text();
    if (name.isEmpty())
        return refuse(QStringLiteral("Enter a New database name and try again."),
                      ui::MbInformation);

    Path_Parts parts;
    Glob_Split_Path(name, parts);
    if (parts.Drive.isEmpty())
        return refuse(QStringLiteral("Error: This must be a full file name, ") +
                          QStringLiteral(" including the folder."),
                      ui::MbOkOnly);

    QString testName = name;
    if (parts.Extension.isEmpty())
        testName += QStringLiteral(".mdb");

    if (MustNotExist) {
        // A new file goes into a folder that is there: without this, the
        // copy or creation would fail later with boxes blaming other files.
        const QString folder = QFileInfo(testName).absolutePath();
        if (!QFileInfo(folder).isDir())
            return refuse(QStringLiteral("The folder ") + folder +
                              QStringLiteral(" does not exist.\r\n") +
                              QStringLiteral("Enter a new filename and try again."),
                          ui::MbInformation);
        QString errorText;
        switch (Glob_File_Exists(testName, errorText)) {
        case 1:
            return refuse(QStringLiteral("This filename already exists.\r\n") +
                              QStringLiteral("Enter a new filename and try again."),
                          ui::MbInformation);
        case 2:
            return refuse(QStringLiteral("Invalid directory or folder - ") + errorText +
                              QStringLiteral("\r\nEnter a new filename and try again."),
                          ui::MbInformation);
        default:
            break;
        }
    }
    return true;
}
