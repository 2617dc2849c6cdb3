#include "platform/ui/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ui {

namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString programFolder() {
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QString own = QCoreApplication::applicationDirPath();
    if (!own.isEmpty() && QFileInfo(own).isWritable())
        return QDir::cleanPath(own);
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Velmora";
    QDir().mkpath(data);
    return QDir::cleanPath(data);
}

void setProgramFolder(const QString& folder) {
    overrideFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

bool moveToTrash(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString source = QFileInfo(path).absoluteFilePath();
    // Qt cannot set up the home trash when the data folder is missing, and
    // then moves the file into the working folder instead: make the folder.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    if (!QFile::moveToTrash(source, &inTrash))
        return false;
    if (QFileInfo(inTrash).isAbsolute())
        return true;
    // No usable trash after all: put the file back and its trash note away.
    const QString misplaced = QFileInfo(inTrash).absoluteFilePath();
    QFile::rename(misplaced, source);
    const QString note = QFileInfo(misplaced).absolutePath() + "/../info/" +
                         QFileInfo(misplaced).fileName() + ".trashinfo";
    QFile::remove(note);
    return false;
}

} // namespace ui
