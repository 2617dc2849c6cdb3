#include "platform/ui/testing/textfiles.h"

#include <QString>
#include <QStringEncoder>

namespace ui::testing {

namespace {

// The bytes with more put where their second line starts.
QByteArray atSecondLine(QByteArray bytes, const QByteArray& more) {
    return bytes.insert(bytes.indexOf('\n') + 1, more);
}

} // namespace

std::vector<SavedAs> firstAndLastBytes() {
    const auto utf16 = [](const QByteArray& bytes, QStringConverter::Encoding encoding) {
        return QByteArray(QStringEncoder(encoding)(QString::fromUtf8(bytes)));
    };
    const auto lastLineEndLeftOff = [](QByteArray bytes) {
        bytes.chop(2);
        return bytes;
    };
    return {
        {"as written", [](const QByteArray& b) { return b; }},
        {"a UTF-8 byte-order mark", [](const QByteArray& b) { return "\xEF\xBB\xBF" + b; }},
        // Saved again by an editor that adds its mark to the one it read.
        {"two UTF-8 byte-order marks",
         [](const QByteArray& b) { return "\xEF\xBB\xBF\xEF\xBB\xBF" + b; }},
        {"UTF-16 LE with its mark",
         [=](const QByteArray& b) { return "\xFF\xFE" + utf16(b, QStringConverter::Utf16LE); },
         true},
        {"UTF-16 BE with its mark",
         [=](const QByteArray& b) { return "\xFE\xFF" + utf16(b, QStringConverter::Utf16BE); },
         true},
        {"UTF-16 LE with its mark twice",
         [=](const QByteArray& b) {
             return "\xFF\xFE\xFF\xFE" + utf16(b, QStringConverter::Utf16LE);
         },
         true},
        {"UTF-16 LE without its mark",
         [=](const QByteArray& b) { return utf16(b, QStringConverter::Utf16LE); }, true},
        {"UTF-16 BE without its mark",
         [=](const QByteArray& b) { return utf16(b, QStringConverter::Utf16BE); }, true},
        {"line feeds alone",
         [](const QByteArray& b) { return QByteArray(b).replace("\r\n", "\n"); }},
        {"carriage returns alone",
         [](const QByteArray& b) { return QByteArray(b).replace("\r\n", "\r"); }},
        {"Ctrl-Z after the last line end", [](const QByteArray& b) { return b + "\x1A"; }},
        {"Ctrl-Z straight after the last line, no line end between",
         [=](const QByteArray& b) { return lastLineEndLeftOff(b) + "\x1A"; }},
        {"Ctrl-Z, a line end, Ctrl-Z", [](const QByteArray& b) { return b + "\x1A\r\n\x1A"; }},
        {"Ctrl-Z as padding, a line end after it",
         [](const QByteArray& b) { return b + "\x1A\x1A\x1A\r\n"; }},
        // Blanks are spaces and tabs alike.
        {"Ctrl-Z, blanks and a tab, a line end",
         [](const QByteArray& b) { return b + "\x1A \t \r\n"; }},
        {"a UTF-8 mark, line feeds and Ctrl-Z",
         [](const QByteArray& b) {
             return "\xEF\xBB\xBF" + QByteArray(b).replace("\r\n", "\n") + "\x1A";
         }},
        {"UTF-16 LE ending with Ctrl-Z",
         [=](const QByteArray& b) {
             return "\xFF\xFE" + utf16(b + "\x1A", QStringConverter::Utf16LE);
         },
         true},
        {"UTF-16 LE ending with Ctrl-Z, a line end, Ctrl-Z",
         [=](const QByteArray& b) {
             return "\xFF\xFE" + utf16(b + "\x1A\r\n\x1A", QStringConverter::Utf16LE);
         },
         true},
        {"UTF-16 BE ending with Ctrl-Z",
         [=](const QByteArray& b) {
             return "\xFE\xFF" + utf16(b + "\x1A", QStringConverter::Utf16BE);
         },
         true},
        {"UTF-16 LE without its mark, ending with Ctrl-Z and a tab",
         [=](const QByteArray& b) { return utf16(b + "\x1A\t", QStringConverter::Utf16LE); }, true},
    };
}

std::vector<UnreadableAs> unreadableBytes() {
    return {
        {"a NUL after the last line end", [](const QByteArray& b) { return b + '\0'; },
         "the character U+0000", true},
        {"NULs padding the end", [](const QByteArray& b) { return b + QByteArray(4, '\0'); },
         "the character U+0000", true},
        {"text after Ctrl-Z", [](const QByteArray& b) { return b + "\x1A" + "after the mark\r\n"; },
         "the character U+001A", true},
        // Only line ends, blanks and further marks may follow the last mark.
        {"a NUL after the final Ctrl-Z", [](const QByteArray& b) { return b + "\x1A" + '\0'; },
         "the character U+001A", true},
        {"a form feed after the final Ctrl-Z", [](const QByteArray& b) { return b + "\x1A\f"; },
         "the character U+001A", true},
        // Two files joined, the first ending with its end-of-file mark.
        {"Ctrl-Z where the second line starts",
         [](const QByteArray& b) { return atSecondLine(b, "\x1A"); }, "the character U+001A",
         false},
        // A mark is no character of a script or a list; the pupil import
        // takes one where a record starts for nothing.
        {"files joined, a UTF-8 mark where the second line starts",
         [](const QByteArray& b) { return atSecondLine(b, "\xEF\xBB\xBF"); },
         "the character U+FEFF", false},
        {"a NUL where the second line starts",
         [](const QByteArray& b) { return atSecondLine(b, QByteArray(1, '\0')); },
         "the character U+0000", false},
    };
}

} // namespace ui::testing
