// The administration screens under test: settings, program folder, log,
// trash and databases all in a temporary folder, the database workspace
// taken, and the real main menu registered (so leaving a screen shows it).
#pragma once

#include "frame/testing/frametest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

class AdminTest : public frame::testing::FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A closed database of the current version, copied from one made once
    // for the whole run.
    QString makeDatabase(const QString& file);
    // A file of that name in the temporary folder that is no database.
    QString makeNonDatabase(const QString& file);
    // Makes the file the default database and opens it as start-up does.
    void openAsDefault(const QString& path);

    // Shows the screen from a shown main menu, as the menu does.
    template <class T> T* showFromMenu(const QString& name) {
        showMenu();
        auto* screen = static_cast<T*>(ui::screenNamed(name));
        screen->load();
        return screen;
    }
    // Makes the screen the active window so the focus moves as a user's would.
    static void focusOn(QWidget* window);

    QString logText() const;
    // Rows of a table in the open database.
    static long long countRows(const QString& table);
    // Rows of a table in a closed database file, read in a workspace of its own.
    static long long countRowsIn(const QString& file, const QString& table);
    // Adds a family to a closed database file.
    static void addFamily(const QString& file, int id, const QString& name);

private:
    QByteArray savedHome_, savedDataHome_;
};
