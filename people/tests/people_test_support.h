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

#include <initializer_list>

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

    // A main-menu button, the screen it opens, and a field of that screen
    // with the text it shows on the fixture school.
    struct MenuOpenCase {
        const char* button;
        const char* screen;
        const char* field;
        const char* shown;
    };
    // Opens the main menu on the fixture school, presses each button, checks
    // that its screen shows in place of the menu with the field's text, leaves
    // it by Exit and checks that the menu is back; then ends the menu.
    void expectMenuButtonsOpenTheirScreens(std::initializer_list<MenuOpenCase> cases);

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
