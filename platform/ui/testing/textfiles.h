// A text file a school edits as editors here and elsewhere save it: with a
// byte-order mark or none, in UTF-8 or UTF-16, ending with the end-of-file
// marks of older systems or not. Every reader of such a file reads each of
// these alike (ui::readTextFile), and refuses alike, naming it in words,
// a character left where no reader may take it.
#pragma once

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

namespace ui::testing {

struct SavedAs {
    const char* name;
    // The file's bytes from its text as UTF-8 with CR LF line ends, the last
    // line ended.
    std::function<QByteArray(const QByteArray&)> saved;
    bool utf16 = false; // the form is UTF-16
};

// Every way of saving a file that reads as the file itself.
std::vector<SavedAs> firstAndLastBytes();

// A file saved with a character no reader may take, where a reader meets
// it: each reader refuses what holds it and names it in its words.
struct UnreadableAs {
    const char* name;
    std::function<QByteArray(const QByteArray&)> saved; // as SavedAs::saved
    const char* named; // what the refusal names ("the character U+001A")
    bool atTheEnd;     // after the last line of the file; else at the start of its second line
};

std::vector<UnreadableAs> unreadableBytes();

// A character a school's file can hide from whoever reads it, at the start,
// in the middle or at the end of a line. Each reader refuses the line that
// holds it in words, naming the character and the line, with nothing
// stored, or reads the line as the plain run without it, as that reader's
// rule for the character and the place is.
enum class LinePlace { Start, Middle, End };
struct HiddenCharacter {
    std::string name; // "a form feed at the start of a line"
    char32_t character;
    const char* named; // what a refusal names ("the character U+000C")
    LinePlace place;
    // The file (UTF-8, CR LF line ends) with the character put into its
    // line (from 1): before its first byte, before the byte middle bytes
    // into it, or before its line end.
    QByteArray hiddenIn(QByteArray file, int line, qsizetype middle) const;
};
// Every such character in every place: a form feed, a vertical tab, a
// zero-width space, a right-to-left mark, a line separator, a byte-order
// mark, a NUL and a Ctrl-Z.
std::vector<HiddenCharacter> hiddenCharacters();

} // namespace ui::testing
