/*
 * Builds tables of ways to save or spoil a text file, for tests that try a reader on each row. A
 * row of the first two tables holds a function from the plain file (UTF-8, CR LF, last line ended)
 * to the bytes as saved, so one table serves files of differing content. The third holds a
 * character and a place, and hiddenIn() makes the file once the test names a line. Nothing is kept
 * between calls.
 */
#include "platform/ui/testing/textfiles.h"

#include <QString>
#include <QStringEncoder>

namespace ui::testing {

namespace {

// The bytes with more put where their second line starts.
QByteArray atSecondLine(QByteArray bytes, const QByteArray& more) {
    // In "ab\r\ncd\r\n" the first line feed is at 3, so more goes in at 4, before the "c". Without
    // a line feed indexOf gives -1 and more lands at 0, the very start.
    return bytes.insert(bytes.indexOf('\n') + 1, more);
}

} // namespace

std::vector<SavedAs> firstAndLastBytes() {
    const auto utf16 = [](const QByteArray& bytes, QStringConverter::Encoding encoding) {
        // The encoder writes no byte-order mark unless asked to, so rows that want one put its
        // bytes in front themselves.
        return QByteArray(QStringEncoder(encoding)(QString::fromUtf8(bytes)));
    };
    const auto lastLineEndLeftOff = [](QByteArray bytes) {
        // Takes off the closing CR LF, two bytes, so the text must end with one: "ab\r\n" becomes
        // "ab".
        bytes.chop(2);
        return bytes;
    };
    // The rows capture by copy because their functions are called after this one has returned,
    // when its local lambdas are gone.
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
             // The first pair is the mark; the second decodes as the character U+FEFF ahead of the
             // text.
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
             // Ctrl-Z joins the text before the encoding and so becomes the two bytes 1A 00; added
             // afterwards as one byte, it would leave half a character at the end.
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
    const auto utf16 = [](const QByteArray& bytes, QStringConverter::Encoding encoding) {
        // Unlike the helper of the same name in firstAndLastBytes(), this one puts the mark on,
        // which joined() relies on for its second mark.
        const QByteArray mark = encoding == QStringConverter::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
        return mark + QByteArray(QStringEncoder(encoding)(QString::fromUtf8(bytes)));
    };
    // Two UTF-16 files joined, each with its mark: the file's first line,
    // then the rest of it.
    const auto joined = [=](const QByteArray& b, QStringConverter::Encoding encoding) {
        // The cut falls just after the first line feed: "a\r\nb\r\n" is split into "a\r\n" and
        // "b\r\n", and the second mark ends up in front of the "b".
        const qsizetype second = b.indexOf('\n') + 1;
        return utf16(b.left(second), encoding) + utf16(b.mid(second), encoding);
    };
    // A NUL is added as a char or a counted array, since a C string would end before it. "\x1A"
    // stands apart from "after the mark" because the escape would otherwise take the "a" for a
    // further hex digit. Where something follows Ctrl-Z, the character named is Ctrl-Z and not
    // what follows it.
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
        {"UTF-16 LE files joined, the second's mark where the second line starts",
         [=](const QByteArray& b) { return joined(b, QStringConverter::Utf16LE); },
         "the character U+FEFF", false},
        {"UTF-16 BE files joined, the second's mark where the second line starts",
         [=](const QByteArray& b) { return joined(b, QStringConverter::Utf16BE); },
         "the character U+FEFF", false},
        // A byte short of a character: it reads as the replacement character.
        {"UTF-16 LE with an odd last byte",
         [=](const QByteArray& b) { return utf16(b, QStringConverter::Utf16LE) + 'x'; },
         "the character U+FFFD", true},
    };
}

std::vector<HiddenCharacter> hiddenCharacters() {
    const struct {
        const char* name;
        char32_t character;
        const char* named;
    } characters[] = {
        {"a form feed", U'\f', "the character U+000C"},
        {"a vertical tab", U'\v', "the character U+000B"},
        {"a zero-width space", U'\u200B', "the character U+200B"},
        {"a right-to-left mark", U'\u200F', "the character U+200F"},
        {"a line separator", U'\u2028', "the character U+2028"},
        {"a byte-order mark", U'\uFEFF', "the character U+FEFF"},
        {"a NUL", U'\0', "the character U+0000"},
        {"a Ctrl-Z", U'\x1A', "the character U+001A"},
    };
    const struct {
        const char* name;
        LinePlace place;
    } places[] = {{" at the start of a line", LinePlace::Start},
                  {" in the middle of a line", LinePlace::Middle},
                  {" at the end of a line", LinePlace::End}};
    std::vector<HiddenCharacter> table;
    // Eight characters in three places give 24 rows, the places of one character side by side.
    for (const auto& c : characters)
        for (const auto& p : places)
            table.push_back({std::string(c.name) + p.name, c.character, c.named, p.place});
    return table;
}

QByteArray HiddenCharacter::hiddenIn(QByteArray file, int line, qsizetype middle) const {
    qsizetype start = 0;
    for (int l = 1; l < line; ++l)
        start = file.indexOf('\n', start) + 1;
    const qsizetype end = file.indexOf("\r\n", start);
    const qsizetype at = place == LinePlace::Start    ? start
                         : place == LinePlace::Middle ? start + middle
                                                      : end;
    // Each is a character of one UTF-16 unit (fromUcs4 would drop a mark).
    return file.insert(at, QString(QChar(char16_t(character))).toUtf8());
}

} // namespace ui::testing
