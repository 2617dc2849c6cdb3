// Folders and files as the program needs them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ui {

// F, the folder the program runs from: the program's own folder when it can
// be written, else the per-user data folder (~/.local/share/Velmora). No
// trailing separator. The stand-in (UI_Seams.h) may give its own.
QString programFolder();

// The user's own folders, as the desktop names them (XDG): the documents
// folder, for what the program writes for the user to read; the program's
// per-user data folder (~/.local/share/Velmora), for its log and the
// school's scripts. The stand-in may give its own.
QString documentsFolder();
QString dataFolder();

// Moves a file to the desktop's trash; false when it could not be moved (on
// a volume without a trash nothing is deleted).
bool moveToTrash(const QString& path);

// The text of a file written here or by an older program,
// line by line: a line whose bytes are valid UTF-8 is read as UTF-8, any
// other as Windows-1252, so that an accented name written there arrives as
// written and one stray byte does not garble the rest of the file. A line
// ends after each CR or LF byte.
QString decodeText(const QByteArray& bytes);

// Whether the bytes are valid UTF-8 as a whole.
bool isUtf8(const QByteArray& bytes);
// Bytes read as Windows-1252 (Latin-1 but for 0x80-0x9F, where it has its
// own signs such as the euro).
QString fromWindows1252(const QByteArray& bytes);

} // namespace ui
