// Shared fixture of the tests of the table-spanning rules, the script runner
// and copy/merge: the fixture school as the open database (DB_Database) in
// the program's workspace, a message-box responder, an error log and a
// temporary folder. The school is built once per test program and copied for
// each test.
#pragma once

#include "datastore/testing/Fixture_School.h"
#include "platform/db/engine.h"
#include "platform/ui/testing/uitest.h"

#include <QString>
#include <QStringList>

namespace rules_test {

class SchoolFixture : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Database& database() const;
    // The single value of a one-row select.
    db::Value value(const QString& sql) const;
    qint64 count(const QString& sql) const;
    // Every row of every table of the open database, rendered as text, for
    // "nothing changed" comparisons.
    QStringList dump() const;
    static QStringList dumpFile(const QString& path);
    QString logText() const;

    // A fresh copy of the school at a path of the temporary folder, closed.
    QString copySchool(const QString& name) const;
    // Closes the open database (DB_Close_All).
    void closeSchool();

    QString schoolPath;
    QString logPath;
    datastore::testing::FixtureSchool school;
};

// The school closed, with the start-up settings and file names kept in the
// registry: for the tests of whole-file operations (copy, merge, delete,
// repair, crashes).
class ClosedSchoolFixture : public SchoolFixture {
protected:
    void SetUp() override;
};

// Every row of every table of an open database, rendered as text.
QStringList dumpDatabase(db::Database& database);

} // namespace rules_test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
