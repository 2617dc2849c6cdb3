/*
 * Gives a test surroundings of its own, with files under a temporary folder, a fixed locale and
 * display size, and a responder in place of real boxes, and clears up after it. Screens are taken
 * down while the responder is still installed, so a box raised by an unloading screen is answered
 * at once and does not wait for a user.
 */
#include "platform/ui/testing/uitest.h"

#include "platform/ui/files.h"
#include "platform/ui/help.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/screen.h"
#include "platform/ui/settings.h"

#include <QCoreApplication>
#include <QDir>

namespace ui::testing {

void UiTest::SetUp() {
    // A failed assertion leaves SetUp() here, before a path is built from the folder.
    ASSERT_TRUE(tempDir.isValid());
    boxes.clear();
    installResponder(&boxes);
    resetEnding();
    setSettingsFile(tempPath(QStringLiteral("config/Velmora.ini")));
    setProgramFolder(tempDir.path());
    setUserFolders(tempPath(QStringLiteral("Documents")), tempPath(QStringLiteral("data")));
    setHelpFolder(QString());
    useLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    setDisplaySize(QSize(9600, 7200));
}

void UiTest::TearDown() {
    for (const QString& u : boxes.unexpected())
        ADD_FAILURE() << "Unexpected " << u.toStdString();
    // EXPECT and not ASSERT, so the clearing up below still runs when something is left over.
    EXPECT_EQ(boxes.pendingAnswers(), 0) << "message-box answers queued but not used";
    EXPECT_EQ(boxes.pendingDialogs(), 0) << "modal-screen drivers queued but not used";
    // Screens left loaded are taken down newest first; a screen that refuses
    // is hidden and deleted.
    auto screens = loadedScreens();
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        QPointer<Screen> s(*it);
        // s is tested again after unload(), in case the screen went away during it.
        if (s && !s->unload() && s)
            delete s.data();
    }
    closeHelp();
    flushEvents();
    // Screens made but never loaded, and any left over, go too (owned ones
    // go with their owner).
    QList<QPointer<Screen>> rest;
    // Held by QPointer because deleting a screen deletes those it owns, whose entries then become
    // null. Screens without a parent go first, then what is left.
    for (Screen* s : existingScreens())
        rest.append(s);
    for (const auto& s : rest)
        if (s && !s->parentWidget())
            delete s.data();
    for (const auto& s : rest)
        if (s)
            delete s.data();
    setMousePointer(MousePointer::Default);
    installResponder(nullptr);
    resetEnding();
    setSettingsFile(QString());
    setProgramFolder(QString());
    setUserFolders(QString(), QString());
    setFormatLocale(std::nullopt);
    setLocaleItems(std::nullopt);
    // Has to follow the two resets above, so that the formats no longer come from the test's
    // locale.
    buildDisplayFormats();
    setDisplaySize(QSize());
}

QString UiTest::tempPath(const QString& name) const {
    return tempDir.filePath(name);
}

void UiTest::useLocale(const QLocale& locale) {
    setFormatLocale(locale);
    setLocaleItems(std::nullopt);
    buildDisplayFormats();
}

void UiTest::flushEvents() {
    QCoreApplication::processEvents();
    // processEvents() does not deliver deleteLater() requests made outside a running event loop,
    // so they are sent by type here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ui::testing
