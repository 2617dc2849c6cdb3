// Shared fixture of the people screens' tests: a message-box responder, a
// temporary folder, an error log inside it, and the fixture school in a
// database that is the program's open database (DB_Database).
#pragma once

#include "datastore/testing/Fixture_School.h"
#include "platform/db/engine.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/uitest.h"

#include <QLineEdit>
#include <QString>

namespace people_test {

class PeopleTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The single value of a one-row select on the open database.
    db::Value value(const QString& sql);
    long long count(const QString& sql) { return value(sql).toLong(); }
    void execute(const QString& sql);

    // Shows the screen as the main menu does and makes its window active so
    // that focus moves between its fields.
    void open(ui::Screen* screen);
    // Types into a field and leaves it for another (its leave step runs).
    void typeAndLeave(QLineEdit* field, const QString& text, QWidget* next);
    // Puts the focus into a field.
    void focus(QWidget* field);
    QString logText() const;
    QString lastBox() const;

    QString path;
    datastore::testing::FixtureSchool school;
};

} // namespace people_test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE
