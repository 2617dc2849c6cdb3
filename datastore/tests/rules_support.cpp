/*
 * Gives each test its own copy of the fixture school, opened through the program's global
 * workspace, and the means to read it back. Set-up resets the shared globals, copies the file,
 * creates the workspace and then opens the copy; tear-down closes the workspace before it clears
 * the names. The query helpers and the dump read the open DB_Database, so they cannot be used once
 * the school is closed, while the file dump opens a workspace of its own.
 */
#include "datastore/tests/rules_support.h"

#include "datastore/Global_DB_Handling.h"

#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace rules_test {

namespace {

// The type number in front keeps values of different types apart even when their text is equal,
// and Null, a bare "~", apart from an empty text.
QString render(const db::Value& v) {
    if (v.isNull()) {
        return QStringLiteral("~");
    }
    return QString::number(int(v.type())) + QLatin1Char(':') + v.toString();
}

} // namespace

QStringList dumpDatabase(db::Database& database) {
    QStringList lines;
    for (const db::TableInfo& table : database.tableDefs()) {
        QStringList rows;
        std::unique_ptr<db::Recordset> rs = database.openRecordset(
            QStringLiteral("SELECT * FROM [") + table.name + QStringLiteral("]"),
            db::RecordsetType::Snapshot);
        while (!rs->eof()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                cells << render(rs->field(i));
            }
            rows << table.name + QStringLiteral(" | ") + cells.join(QStringLiteral(" | "));
            rs->moveNext();
        }
        rs->close();
        // The select has no ORDER BY, so rows may come in any order; sorting them makes two dumps
        // of equal data equal.
        rows.sort();
        lines << rows;
    }
    return lines;
}

void SchoolFixture::SetUp() {
    ui::testing::UiTest::SetUp();
    school = datastore::testing::FixtureSchool{};
    logPath = tempPath(QStringLiteral("brevalto.log"));
    Glob_Log_File = logPath;
    Glob_Changed_Pupils.reset();
    Glob_Save_Pupil_List = false;
    Glob_Sel_Terms.reset();
    Glob_Sel_Courses.reset();
    Glob_Sel_Pupils.reset();
    Glob_Sel_Exams.reset();
    Glob_Sel_Activity_Dates.reset();
    schoolPath = copySchool(QStringLiteral("school.mdb"));
    DB_Database_Name.clear();
    DB_Create_Workspace();
    // A fatal check leaves only this function, so a derived SetUp has to test for the failure
    // before it goes on.
    ASSERT_NE(DB_Workspace, nullptr);
    ASSERT_TRUE(DB_Open_File(schoolPath));
    DB_Database_Name = schoolPath;
}

void SchoolFixture::TearDown() {
    DB_Close_Workspace();
    DB_Database_Name.clear();
    Glob_Log_File.clear();
    Glob_Changed_Pupils.reset();
    Glob_Save_Pupil_List = false;
    ui::testing::UiTest::TearDown();
}

void ClosedSchoolFixture::SetUp() {
    SchoolFixture::SetUp();
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    closeSchool();
    Glob_Settings = Startup_Settings();
    Glob_Settings.File_Locations = 2;
}

QString SchoolFixture::copySchool(const QString& name) const {
    const QString path = tempPath(name);
    // QFile::copy refuses to overwrite, so an earlier copy of the same name has to go first.
    QFile::remove(path);
    if (!QFile::copy(datastore::testing::fixtureSchoolFile(), path)) {
        ADD_FAILURE() << "cannot copy the fixture school to " << path.toStdString();
    }
    // The copy takes over the permissions of its source; a read-only fixture file would otherwise
    // give a database that cannot be written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void SchoolFixture::closeSchool() {
    DB_Close_All();
}

db::Database& SchoolFixture::database() const {
    return *DB_Database;
}

db::Value SchoolFixture::value(const QString& sql) const {
    std::unique_ptr<db::Recordset> rs =
        DB_Database->openRecordset(sql, db::RecordsetType::Snapshot);
    if (rs->eof()) {
        // This failure does not stop the test: the caller gets Null, which count turns into 0, but
        // the test is still marked as failed.
        ADD_FAILURE() << "no row from " << sql.toStdString();
        return db::Value();
    }
    db::Value v = rs->field(0);
    rs->close();
    return v;
}

qint64 SchoolFixture::count(const QString& sql) const {
    const db::Value v = value(sql);
    return v.isNull() ? 0 : qint64(v.toDouble());
}

QStringList SchoolFixture::dump() const {
    return dumpDatabase(*DB_Database);
}

QStringList SchoolFixture::dumpFile(const QString& path) {
    // A separate workspace leaves DB_Workspace and DB_Database as they are.
    db::Workspace workspace;
    db::Database& database = workspace.openDatabase(path);
    QStringList lines = dumpDatabase(database);
    workspace.closeDatabase(database);
    return lines;
}

QString SchoolFixture::logText() const {
    QFile file(logPath);
    // A log file that cannot be opened reads as empty text, so a test can check that nothing was
    // logged even if no file was created.
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace rules_test
