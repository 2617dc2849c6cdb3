// Folders and files as the program needs them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ui {

// F, the folder the program runs from: the program's own folder when it can
// be written, else the per-user data folder (~/.local/share/Velmora). No
// trailing separator. Tests set their own (empty: back to the real one).
QString programFolder();
void setProgramFolder(const QString& folder);

// The user's own folders, as the desktop names them (XDG): the documents
// folder, for what the program writes for the user to read; the program's
// per-user data folder (~/.local/share/Velmora), for its log and the
// school's scripts. Tests set their own (empty: back to the real ones).
QString documentsFolder();
QString dataFolder();
void setUserFolders(const QString& documents, const QString& data);

// Moves a file to the desktop's trash; false when it could not be moved (on
// a volume without a trash nothing is deleted).
bool moveToTrash(const QString& path);

// The text of a file written here or by an older program: bytes that are
// valid UTF-8 are read as UTF-8, any others as Windows-1252, so that an
// accented name written there arrives as written.
QString decodeText(const QByteArray& bytes);

} // namespace ui
