/*
 * Gives each administration test its own temporary home, known global settings and a database
 * workspace, and puts the environment back afterwards. A template database is created once per run
 * and copied for each database a test asks for, so SetUp takes the workspace before it first calls
 * for the template. The row helpers work either on the open database or, through a private
 * workspace, on a file that the program itself does not have open.
 */
#include "frame/tests_admin/admin_fixture.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "platform/db/engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The static folder lasts until the process ends, so the template outlives the single tests. The
// path is kept only when creation succeeds; after a failure the result is empty, which SetUp turns
// into a failed test, and the next call tries again.
QString templateDatabase() {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        QString name = dir.filePath(QStringLiteral("Template.mdb"));
        // Creation runs with File_Locations 2 whatever the calling test has set, and the whole
        // settings record is put back afterwards.
        Startup_Settings saved = Glob_Settings;
        Glob_Settings.File_Locations = 2;
        if (DB_Create_Database(name, true))
            path = name;
        Glob_Settings = saved;
    }
    return path;
}

} // namespace

void AdminTest::SetUp() {
    FrameTest::SetUp();
    savedHome_ = qgetenv("HOME");
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    // The trash of a home inside the temporary folder.
    qputenv("HOME", tempDir.path().toUtf8());
    qputenv("XDG_DATA_HOME", tempPath(QStringLiteral("share")).toUtf8());

    // These globals outlast a single test, so each is set again here to keep one test's changes
    // from reaching the next.
    Glob_App_Title = QStringLiteral("Brevalto 1.0");
    Glob_Settings.File_Locations = 2;
    Glob_Formats = Display_Formats();
    Glob_Log_File = tempPath(QStringLiteral("Velmora.log"));
    DB_Sys = Sys_Record();
    DB_Create_Workspace();
    ASSERT_FALSE(templateDatabase().isEmpty());
}

void AdminTest::TearDown() {
    FrameTest::TearDown();
    qputenv("HOME", savedHome_);
    // qgetenv gives a null array for an unset variable, so null means the variable is removed
    // again instead of being left set but empty.
    if (savedDataHome_.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome_);
}

QString AdminTest::makeDatabase(const QString& file) {
    const QString path = tempPath(file);
    // The name may contain subfolders, and QFile::copy does not create them. It does not overwrite
    // either, so asking twice for the same name in one test is reported as a failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(QFile::copy(templateDatabase(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString AdminTest::makeNonDatabase(const QString& file) {
    const QString path = tempPath(file);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    return path;
}

void AdminTest::openAsDefault(const QString& path) {
    Glob_Settings.Default_DB = path;
    QString opened;
    ASSERT_TRUE(DB_Open_Database(path, false, opened));
}

void AdminTest::focusOn(QWidget* window) {
    // Activation and focus changes arrive as events; they are processed here so that the caller
    // finds the focus already moved.
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

QString AdminTest::logText() const {
    QFile f(Glob_Log_File);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

long long AdminTest::countRows(const QString& table) {
    auto rs = DB_Database->openRecordset(QStringLiteral("SELECT count(*) AS n FROM ") + table,
                                         db::RecordsetType::Snapshot);
    return (long long)rs->field(0).toDouble();
}

long long AdminTest::countRowsIn(const QString& file, const QString& table) {
    db::Workspace ws;
    db::Database& d = ws.openDatabase(file, true);
    auto rs = d.openRecordset(QStringLiteral("SELECT count(*) AS n FROM ") + table,
                              db::RecordsetType::Snapshot);
    // The count is taken out before the recordset and then the database are closed.
    const long long n = (long long)rs->field(0).toDouble();
    rs->close();
    ws.closeDatabase(d);
    return n;
}

void AdminTest::addFamily(const QString& file, int id, const QString& name) {
    db::Workspace ws;
    db::Database& d = ws.openDatabase(file);
    // The id fills the first place and the name the second, between double quotes: 7 and Lane give
    // VALUES (7, "Lane").
    d.execute(QStringLiteral("INSERT INTO Families (Family_id, Family_Name) VALUES (%1, \"%2\")")
                  .arg(id)
                  .arg(name),
              db::dbFailOnError);
    ws.closeDatabase(d);
}
