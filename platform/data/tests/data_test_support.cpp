/*
 * Gives each test a fresh four-row database file and a record source that reaches it through the
 * global locator. SetUp builds both, openPeople opens a source by path, and value reads the stored
 * result directly, bypassing any source. Sources must be gone before TearDown closes the
 * workspace.
 */
#include "platform/data/tests/data_test_support.h"

namespace data_test {

void DataTest::SetUp() {
    ui::testing::UiTest::SetUp();
    path = tempPath(QStringLiteral("people.mdb"));
    workspace = std::make_unique<db::Workspace>();
    database = &workspace->createDatabase(path);
    database->execute(
        QStringLiteral(
            "CREATE TABLE People (Person_id COUNTER CONSTRAINT People_PK PRIMARY KEY, "
            "Person_Name TEXT(50), Person_Town TEXT(50), Person_Age SHORT, Person_Active BIT, "
            "CONSTRAINT People_Name_Uniq UNIQUE (Person_Name))"),
        db::dbFailOnError);
    // Inserted out of name order, so Ann, stored second, comes first in openPeople; Cat has no
    // town, which gives tests a Null.
    const char* rows[] = {
        "INSERT INTO People (Person_Name, Person_Town, Person_Age, Person_Active) "
        "VALUES ('Bob', 'York', 40, True)",
        "INSERT INTO People (Person_Name, Person_Town, Person_Age, Person_Active) "
        "VALUES ('Ann', 'Leeds', 30, False)",
        "INSERT INTO People (Person_Name, Person_Age) VALUES ('Cat', 25)",
        "INSERT INTO People (Person_Name, Person_Town, Person_Age) VALUES ('Dan', 'Hull', 50)",
    };
    for (const char* sql : rows)
        database->execute(QString::fromLatin1(sql), db::dbFailOnError);
    window = std::make_unique<QWidget>();
    // Only this exact path is answered; any other name makes refresh fail with error 3024.
    data::setDatabaseLocator(
        [this](const QString& p) -> db::Database* { return p == path ? database : nullptr; });
}

void DataTest::TearDown() {
    window.reset();
    // The locator captures this fixture, so it must not outlive it.
    data::setDatabaseLocator(nullptr);
    if (workspace)
        workspace->close();
    workspace.reset();
    ui::testing::UiTest::TearDown();
}

db::Value DataTest::value(const QString& sql) {
    std::unique_ptr<db::Recordset> rs = database->openRecordset(sql, db::RecordsetType::Snapshot);
    // No row yields a default value instead of a failed read.
    db::Value v = rs->eof() ? db::Value() : rs->field(0);
    rs->close();
    return v;
}

std::unique_ptr<data::RecordSource> DataTest::openPeople(int type) {
    auto source = std::make_unique<data::RecordSource>(QStringLiteral("data_People"));
    source->setDatabaseName(path);
    source->setRecordSource(QStringLiteral("SELECT * FROM People ORDER BY Person_Name"));
    source->setRecordsetType(type);
    // 544 is 32 + 512, dbConsistent with dbSeeChanges.
    source->setOptions(544);
    source->refresh();
    return source;
}

} // namespace data_test
