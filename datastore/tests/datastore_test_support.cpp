/*
 * Puts the process-wide settings, log file and database workspace into a known state around a
 * test, and supplies helpers for reading databases. Setup fills the globals with paths under the
 * temporary folder before it creates the workspace; teardown closes the workspace before it resets
 * the name, the query definitions and the log path. The reading helpers take an open database, so
 * they serve both the global one and one opened by withFile, whose workspace is separate from the
 * global one.
 */
#include "datastore/tests/datastore_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Query_Catalogue_Override.h"

#include "platform/ui/ending.h"
#include "services/Globals.h"

#include <QFile>

#include <algorithm>

namespace datastore_test {

void DatastoreTest::SetUp() {
    ui::testing::UiTest::SetUp();
    logPath = tempPath(QStringLiteral("brevalto.log"));
    Glob_Log_File = logPath;
    ui::testing::resetEnding();
    Glob_Settings = Startup_Settings();
    Glob_Settings.File_Locations = 2;
    Glob_Settings.User_Dir = tempPath(QStringLiteral("scripts"));
    Glob_Settings.Repfmt_Dir = tempPath(QStringLiteral("repfmts"));
    Glob_Settings.CrTermInv_File = tempPath(QStringLiteral("scripts/InTerms.sql"));
    Glob_Settings.CrActInv_File = tempPath(QStringLiteral("scripts/InActDts.sql"));
    Glob_Settings.CrCosts_File = tempPath(QStringLiteral("scripts/CrsCosts.sql"));
    Glob_Settings.RepLst_File = tempPath(QStringLiteral("repfmts/zrepfmt.lst"));
    DB_Database_Name.clear();
    DB_Create_Workspace();
    // A fatal failure here makes GoogleTest skip the test body, yet TearDown still runs.
    ASSERT_NE(DB_Workspace, nullptr);
}

void DatastoreTest::TearDown() {
    DB_Close_Workspace();
    DB_Database_Name.clear();
    datastore::testing::resetQueryDefinitions();
    Glob_Log_File.clear();
    ui::testing::UiTest::TearDown();
}

// A log that cannot be opened reads as empty, so a search for an expected entry fails instead of
// stopping the test.
QString DatastoreTest::logText() const {
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromLocal8Bit(file.readAll());
}

std::vector<std::vector<db::Value>> readRows(db::Database& database, const QString& source) {
    std::vector<std::vector<db::Value>> rows;
    std::unique_ptr<db::Recordset> rs = database.openRecordset(source, db::RecordsetType::Snapshot);
    while (!rs->eof()) {
        std::vector<db::Value> row;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            row.push_back(rs->field(i));
        }
        rows.push_back(std::move(row));
        rs->moveNext();
    }
    rs->close();
    return rows;
}

db::Value readValue(db::Database& database, const QString& source) {
    const auto rows = readRows(database, source);
    // No row, two rows or two columns all count as a failure. It is not fatal: the caller carries
    // on with a default value.
    if (rows.size() != 1 || rows.front().size() != 1) {
        ADD_FAILURE() << "expected one value from " << source.toStdString();
        return db::Value();
    }
    return rows.front().front();
}

void withFile(const QString& path, const std::function<void(db::Database&)>& body) {
    db::Workspace workspace;
    db::Database& database = workspace.openDatabase(path);
    // The file is closed on both paths, so an exception from the body cannot leave it open for the
    // caller's next step.
    try {
        body(database);
    } catch (...) {
        workspace.closeDatabase(database);
        throw;
    }
    workspace.closeDatabase(database);
}

QStringList tableNames(db::Database& database) {
    QStringList names;
    for (const db::TableInfo& table : database.tableDefs()) {
        names << table.name;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

} // namespace datastore_test
