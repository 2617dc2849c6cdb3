#include "platform/ui/testing/textfiles.h"

#include <QString>
#include <QStringEncoder>

namespace ui::testing {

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
        {"UTF-16 LE with its mark",
         [=](const QByteArray& b) { return "\xFF\xFE" + utf16(b, QStringConverter::Utf16LE); }},
        {"UTF-16 BE with its mark",
         [=](const QByteArray& b) { return "\xFE\xFF" + utf16(b, QStringConverter::Utf16BE); }},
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
        {"a UTF-8 mark, line feeds and Ctrl-Z",
         [](const QByteArray& b) {
             return "\xEF\xBB\xBF" + QByteArray(b).replace("\r\n", "\n") + "\x1A";
         }},
        {"UTF-16 LE ending with Ctrl-Z",
         [=](const QByteArray& b) {
             return "\xFF\xFE" + utf16(b + "\x1A", QStringConverter::Utf16LE);
         }},
        {"UTF-16 LE ending with Ctrl-Z, a line end, Ctrl-Z",
         [=](const QByteArray& b) {
             return "\xFF\xFE" + utf16(b + "\x1A\r\n\x1A", QStringConverter::Utf16LE);
         }},
        {"UTF-16 BE ending with Ctrl-Z",
         [=](const QByteArray& b) {
             return "\xFE\xFF" + utf16(b + "\x1A", QStringConverter::Utf16BE);
         }},
    };
}

} // namespace ui::testing
