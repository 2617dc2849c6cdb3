// GoogleTest fixture for the frame's screens: on top of ui::testing::UiTest
// (boxes, settings, program folder in a temporary folder) the shared state
// starts empty, the instance lock lives in the temporary folder and the real
// main menu is registered. Whatever is still loaded afterwards goes as at the
// end of the program, without the closing question, and the workspace is
// closed.
#pragma once

#include "frame/frm_Main_Menu.h"
#include "platform/ui/testing/uitest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

class QObject;
class QWidget;

namespace frame {
// The lock file by which a second running copy is found (Main.h), in a
// place of the test's own; empty: the default again.
void setInstanceLockFile(const QString& path);
// Takes a name off the screen registry again; the command behind it is
// switched off. The screen framework keeps its factory.
void unregisterScreen(const QString& name);
} // namespace frame

namespace frame::testing {

// A command of the main menu, as the menu's own table has it: the control,
// the screen it opens and, for the database entries, the option it chooses
// there (nullptr for none).
using MenuCommand = frm_Main_Menu::Command;
std::span<const MenuCommand> menuCommands();
// The command of that control name in the table; nullptr for none.
const MenuCommand* menuCommand(const QString& control);

// Every button and menu entry of the menu that opens a screen, as the user
// finds them on it (the Exit command and the help entries open none).
QList<QObject*> screenCommands(QWidget* menu);
// Clicks the button or triggers the menu entry.
void pressCommand(QObject* command);

class FrameTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main menu, loaded and shown as start-up shows it.
    frm_Main_Menu* showMenu();
    static frm_Main_Menu* menu();
    // The active screen's name; empty when none.
    static QString activeName();
    static QStringList loadedNames();
};

} // namespace frame::testing
