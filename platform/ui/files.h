// Folders and files as the program needs them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

// The folder for the program's temporary files, chosen as the C library
// chooses it: the folder TMPDIR names, else /tmp. A TMPDIR that names no
// folder is passed over (Qt's own temporary path is then empty, which would
// put a file in the program's current folder or the root).
QString temporaryFolder();

// Moves a file to the desktop's trash; false when it could not be moved (on
// a volume without a trash nothing is deleted).
bool moveToTrash(const QString& path);

// The encoding a text file's byte-order mark names, and the mark's length
// in bytes (none: 0). An editor here or elsewhere may open a file with one.
struct ByteOrderMark {
    enum Encoding { None, Utf8, Utf16LE, Utf16BE };
    Encoding encoding = None;
    int length = 0;
};
ByteOrderMark byteOrderMarkOf(QByteArrayView bytes);

// The text of a file written here or by an older program. A byte-order mark
// (and any marks straight after it) names the encoding and is no part of the
// text; UTF-16 is known without one as readTextFile knows it; other text is
// read line by line: a line whose bytes are valid
// UTF-8 is read as UTF-8, any other as Windows-1252, so that an accented
// name written there arrives as written and one stray byte does not garble
// the rest of the file. A line ends after each CR or LF byte.
QString decodeText(const QByteArray& bytes);

// How readTextFile gives the text of a file that is not UTF-16.
enum class EightBitText {
    Decoded,    // as decodeText reads it, line by line
    ByteForByte // each byte the Latin-1 character of its value, for a reader
                // that splits the text on its commas and line ends and
                // decodes each piece itself
};
// The text of a file a school may edit or make (a script, a report list, a
// pupil import file): every such file is read by this one reader. A
// byte-order mark names the encoding and is no part of the text, nor are
// further marks straight after it (an editor that saves with its own mark
// may add it to the one it read); a UTF-16 file is read whole, a last byte
// short of a character as U+FFFD. UTF-16 saved without its mark, either way
// round, is known by the NULs between the letters of a Latin script: its
// first character and half of its first 256 are such letters. The text ends
// at the first end-of-file mark (Ctrl-Z) that only marks, line ends and
// blanks (spaces, tabs) follow, as editors add it once or as padding; a
// mark with other text after it (a NUL, a form feed) is kept as text, for
// the reader to refuse in words, never dropped unseen. A mark in the middle
// of the file is the reader's to take or refuse.
struct TextOfFile {
    QString text;
    bool utf16 = false; // the file was UTF-16
};
TextOfFile readTextFile(const QByteArray& bytes, EightBitText eightBit = EightBitText::Decoded);

// The text with every character a reader cannot see named in words: a
// control character other than the tab, a format character (a byte-order
// mark, a zero-width space, a direction mark, but not the joiners, seen in
// the letters they join), a line or paragraph separator, a character of no
// script, the replacement character (bytes that read as no character). One
// such character alone reads "the character U+001A"; among other text each
// run of one is named in brackets ("[the character U+0000 3 times]"), so
// that a message quoting text from a file shows what is there.
QString namedInvisibles(const QString& text);

// Where a text read from a school's file holds a character no value of it
// may hold: one a reader cannot see, as namedInvisibles names them, other
// than the tab and the line ends (a NUL, a Ctrl-Z left inside the file, a
// form feed, a zero-width space, a byte-order mark, which names an encoding
// and is never text); -1: nowhere. A reader refuses such a value, naming
// the character (namedCharacterAt) and its line.
qsizetype unreadableCharacterAt(QStringView text);
// The character at that position of the text in words ("the character
// U+200B"), a character of two UTF-16 units named whole.
QString namedCharacterAt(QStringView text, qsizetype at);

// UTF-8 bytes as their characters, a byte-order mark among them (Qt's own
// decoder drops one that comes first, and a value or a line that opens with
// one would never read back as its bytes, nor be refused as a mark).
QString fromUtf8KeepingMarks(QByteArrayView bytes);

// Whether the bytes are valid UTF-8 as a whole (a byte-order mark among them
// is the UTF-8 of its character).
bool isUtf8(const QByteArray& bytes);
// Bytes read as Windows-1252 (Latin-1 but for 0x80-0x9F, where it has its
// own signs such as the euro).
QString fromWindows1252(const QByteArray& bytes);

} // namespace ui
