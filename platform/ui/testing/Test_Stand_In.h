// The test build's stand-in (platform/ui/Stand_In.h), in library
// brevalto_ui_testing: linking the library puts it in place of the
// program's none. Boxes and modal screens go to the installed Responder
// (responder.h); the places, the display, the locale and the ending state
// are the test's own; the test libraries of higher layers put their parts
// (printing, the data store, the file chooser) into testStandIn().
#pragma once

#include "platform/ui/UI_Seams.h"

#include <QLocale>
#include <QSize>
#include <QString>

#include <optional>

namespace ui {

// The folder the program runs from, the user's folders, the help folder
// (empty: no help at all) and the settings file. Empty folders (but the
// help folder) put the real ones back.
void setProgramFolder(const QString& folder);
void setUserFolders(const QString& documents, const QString& data);
void setHelpFolder(const QString& folder);
void setSettingsFile(const QString& path);
// The display size in twips; an empty size puts the real display back.
void setDisplaySize(const QSize& twips);
// The locale the display formats follow, and exact locale items; nullopt:
// the system's again.
void setFormatLocale(std::optional<QLocale> locale);
void setLocaleItems(std::optional<LocaleItems> items);
// The page the help window shows; empty when none is shown.
QString shownHelpPage();

namespace testing {

seam::StandIn& testStandIn();
// Any place by its kind (UI_Seams.h); empty puts what ships back.
void setPlace(seam::Place place, const QString& path);
// The program no longer ending, whatever asked it to (ending.h).
void resetEnding();

} // namespace testing
} // namespace ui
