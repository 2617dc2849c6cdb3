// A text file a school edits as editors here and elsewhere save it: with a
// byte-order mark or none, in UTF-8 or UTF-16, ending with the end-of-file
// marks of older systems or not. Every reader of such a file reads each of
// these alike (ui::readTextFile), and refuses alike, naming it in words,
// a character left where no reader may take it.
#pragma once

#include <QByteArray>

#include <functional>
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

} // namespace ui::testing
