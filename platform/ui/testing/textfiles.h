// A text file a school edits as editors here and elsewhere save it: with a
// byte-order mark or none, in UTF-8 or UTF-16, ending with the end-of-file
// marks of older systems or not. Every reader of such a file reads each of
// these alike (ui::readTextFile).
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
};

// Every way of saving a file that reads as the file itself.
std::vector<SavedAs> firstAndLastBytes();

} // namespace ui::testing
