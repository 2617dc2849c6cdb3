#include "platform/ui/settings.h"

#include "platform/ui/UI_Seams.h"
#include "platform/ui/runtimeerror.h"

#include <QSettings>

namespace ui {

namespace {
std::unique_ptr<QSettings> open() {
    if (seam::UiSide* standIn = seam::uiSide())
        if (std::optional<QString> file = standIn->place(seam::Place::SettingsFile))
            return std::make_unique<QSettings>(*file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, productName(),
                                       productName());
}
} // namespace

QString productName() {
    return QStringLiteral("Velmora");
}

QString settingsFile() {
    return open()->fileName();
}

QString getSetting(const QString& section, const QString& key, const QString& defaultValue) {
    auto s = open();
    s->beginGroup(section);
    const QVariant v = s->value(key);
    // A stored empty text counts as present and is returned as it is, not replaced by the default.
    return v.isValid() ? v.toString() : defaultValue;
}

void saveSetting(const QString& section, const QString& key, const QString& value) {
    auto s = open();
    if (!s->isWritable())
        throw RuntimeError(rterr::PathFileAccessError, QStringLiteral("Path/File access error"));
    s->beginGroup(section);
    s->setValue(key, value);
    s->endGroup();
    // setValue only changes memory; sync writes the file, so status() can report a failed write
    // here.
    s->sync();
    if (s->status() != QSettings::NoError)
        throw RuntimeError(rterr::PathFileAccessError, QStringLiteral("Path/File access error"));
}

QStringList settingKeys(const QString& section) {
    auto s = open();
    s->beginGroup(section);
    return s->childKeys();
}

} // namespace ui
