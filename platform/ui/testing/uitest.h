// GoogleTest fixture for anything that shows boxes or screens. SetUp
// installs a message-box responder and points the settings file, the program
// folder and the help folder into a temporary folder, the locale at en_GB
// (with the display formats the program builds from it at start-up) and the
// display at the design size (9600 x 7200 twips). TearDown fails the test
// when a box or a modal screen came unexpected or queued answers were left,
// unloads every screen still loaded and puts everything back.
#pragma once

#include "platform/ui/testing/Test_Stand_In.h"
#include "platform/ui/testing/responder.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ui::testing {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the temporary folder.
    QString tempPath(const QString& name) const;
    // Runs queued events and deletes screens that were unloaded.
    static void flushEvents();
    // Sets the user's locale and builds the display formats from it as the
    // program's start-up does.
    static void useLocale(const QLocale& locale);

    QTemporaryDir tempDir;
    Responder boxes;
};

} // namespace ui::testing
