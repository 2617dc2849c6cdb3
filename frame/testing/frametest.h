// GoogleTest fixture for the frame's screens: on top of ui::testing::UiTest
// (boxes, settings, program folder in a temporary folder) the shared state
// starts empty, the instance lock lives in the temporary folder and the real
// main menu is registered. Whatever is still loaded afterwards goes as at the
// end of the program, without the closing question, and the workspace is
// closed.
#pragma once

#include "frame/frm_Main_Menu.h"
#include "platform/ui/testing/uitest.h"

#include <QString>
#include <QStringList>

namespace frame::testing {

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
