// The per-user settings store: QSettings in INI format under the per-user
// config folder, application "Velmora", every value text.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// The product's file name, as the application reports it.
QString productName(); // "Velmora"

// The settings file: the per-user default (~/.config/Velmora/Velmora.ini)
// unless the stand-in (UI_Seams.h) gives another.
QString settingsFile();

// A value of a section, or the default when the value is not there.
QString getSetting(const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Stores a value; throws ui::RuntimeError (75) when the store cannot be
// written.
void saveSetting(const QString& section, const QString& key, const QString& value);
// The value names a section holds (empty when it holds none).
QStringList settingKeys(const QString& section);

} // namespace ui
