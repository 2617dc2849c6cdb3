#include "platform/ui/files.h"

#include "platform/ui/UI_Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace ui {

namespace {
std::optional<QString> standInPlace(seam::Place place) {
    seam::UiSide* standIn = seam::uiSide();
    return standIn ? standIn->place(place) : std::nullopt;
}
} // namespace

QString programFolder() {
    if (std::optional<QString> folder = standInPlace(seam::Place::ProgramFolder))
        return *folder;
    const QString own = QCoreApplication::applicationDirPath();
    if (!own.isEmpty() && QFileInfo(own).isWritable())
        return QDir::cleanPath(own);
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Velmora";
    QDir().mkpath(data);
    return QDir::cleanPath(data);
}

QString documentsFolder() {
    if (std::optional<QString> folder = standInPlace(seam::Place::DocumentsFolder))
        return *folder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir::cleanPath(documents);
}

QString dataFolder() {
    if (std::optional<QString> folder = standInPlace(seam::Place::DataFolder))
        return *folder;
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           "/Velmora");
}

QString temporaryFolder() {
    const QString named = QDir::tempPath();
    return !named.isEmpty() && QFileInfo(named).isDir() ? named : QStringLiteral("/tmp");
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

QString fromUtf8KeepingMarks(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool isUtf8(const QByteArray& bytes) {
    // The decoder does not flag a sequence cut short at the very end (a
    // Windows-1252 "é" ending the text): a text that is UTF-8 comes back
    // byte for byte, any other does not.
    return fromUtf8KeepingMarks(bytes).toUtf8() == bytes;
}

QString fromWindows1252(const QByteArray& bytes) {
    static const char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text = QString::fromLatin1(bytes);
    for (QChar& c : text) {
        if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
            c = QChar(High[c.unicode() - 0x80]);
    }
    return text;
}

ByteOrderMark byteOrderMarkOf(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {ByteOrderMark::Utf8, 3};
    if (bytes.startsWith("\xFF\xFE"))
        return {ByteOrderMark::Utf16LE, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {ByteOrderMark::Utf16BE, 2};
    return {};
}

namespace {

constexpr QChar MarkCharacter(0xFEFF);

// A file saved as UTF-16 without its mark: told by the NULs that stand at
// every other place where its characters are those of the Latin scripts.
// Conservative, for a file of 8-bit text holds no NUL where a reader would
// take it: its first character and at least half of its first 256 are such
// characters, and none of them has its other byte NUL.
ByteOrderMark::Encoding unmarkedUtf16(QByteArrayView bytes) {
    const qsizetype units = std::min<qsizetype>(bytes.size() / 2, 256);
    if (units < 2)
        return ByteOrderMark::None;
    for (const ByteOrderMark::Encoding encoding :
         {ByteOrderMark::Utf16LE, ByteOrderMark::Utf16BE}) {
        const int high = encoding == ByteOrderMark::Utf16LE ? 1 : 0;
        qsizetype latin = 0;
        bool lowNul = false;
        for (qsizetype i = 0; i < units && !lowNul; ++i) {
            lowNul = bytes[2 * i + 1 - high] == 0;
            latin += bytes[2 * i + high] == 0 ? 1 : 0;
        }
        if (!lowNul && bytes[high] == 0 && latin * 2 >= units)
            return encoding;
    }
    return ByteOrderMark::None;
}

// The encoding of a file, as its mark names it, or as UTF-16 shows itself
// without one.
ByteOrderMark encodingOf(QByteArrayView bytes) {
    const ByteOrderMark mark = byteOrderMarkOf(bytes);
    if (mark.encoding != ByteOrderMark::None)
        return mark;
    return {unmarkedUtf16(bytes), 0};
}

bool isUtf16(ByteOrderMark mark) {
    return mark.encoding == ByteOrderMark::Utf16LE || mark.encoding == ByteOrderMark::Utf16BE;
}

// The text of a UTF-16 file, its mark left out; a last byte short of a
// character reads as U+FFFD, never as nothing.
QString decodeUtf16(QByteArrayView bytes, ByteOrderMark mark) {
    const QByteArrayView body = bytes.sliced(mark.length);
    // Stateless, the decoder keeps a second mark as the character it is.
    QStringDecoder decoder(mark.encoding == ByteOrderMark::Utf16BE ? QStringDecoder::Utf16BE
                                                                   : QStringDecoder::Utf16LE,
                           QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(body);
    if (body.size() % 2 != 0)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

// The text without the marks it opens with: a file saved again by an
// editor that adds its mark to the one it read starts with two, and every
// one of them names the encoding, none is text.
QString withoutOpeningMarks(QString text, QStringView mark) {
    qsizetype marks = 0;
    while (QStringView(text).sliced(marks).startsWith(mark))
        marks += mark.size();
    text.remove(0, marks);
    return text;
}

QByteArrayView afterUtf8Marks(QByteArrayView bytes) {
    while (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    return bytes;
}

// The text up to its first end-of-file mark (Ctrl-Z) that only marks, line
// ends and blanks (spaces and tabs) follow: an editor adds one, or pads the
// file with them, and may end a line after each ("\x1a\r\n\x1a"). A text
// without such an end stands as it is.
QString untilEndOfFileMark(const QString& text) {
    constexpr QChar EndOfFileMark(0x1A);
    qsizetype tail = text.size();
    while (tail > 0) {
        const QChar c = text.at(tail - 1);
        if (c != EndOfFileMark && c != u'\r' && c != u'\n' && c != u' ' && c != u'\t')
            break;
        --tail;
    }
    const qsizetype end = text.indexOf(EndOfFileMark, tail);
    return end < 0 ? text : text.left(end);
}

} // namespace

QString decodeText(const QByteArray& source) {
    const ByteOrderMark mark = encodingOf(source);
    if (isUtf16(mark))
        return withoutOpeningMarks(decodeUtf16(source, mark), QStringView(&MarkCharacter, 1));
    // The marks go before the text is judged: a line that opens with one is
    // UTF-8 all the same.
    const QByteArrayView bytes = afterUtf8Marks(source);
    QString text = fromUtf8KeepingMarks(bytes);
    if (QByteArrayView(text.toUtf8()) == bytes)
        return text;
    // CR and LF never occur inside a UTF-8 sequence, so each line can be
    // judged on its own.
    text.clear();
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end < bytes.size())
            ++end;
        const QByteArray line = bytes.sliced(start, end - start).toByteArray();
        text += isUtf8(line) ? fromUtf8KeepingMarks(line) : fromWindows1252(line);
        start = end;
    }
    return text;
}

TextOfFile readTextFile(const QByteArray& bytes, EightBitText eightBit) {
    TextOfFile read;
    const ByteOrderMark mark = encodingOf(bytes);
    read.utf16 = isUtf16(mark);
    if (!read.utf16 && eightBit == EightBitText::ByteForByte)
        read.text = QString::fromLatin1(afterUtf8Marks(bytes));
    else
        read.text = decodeText(bytes);
    read.text = untilEndOfFileMark(read.text);
    return read;
}

namespace {

// The characters a reader cannot see: control characters but the tab,
// format characters (a byte-order mark, a zero-width space, a direction
// mark), the line and paragraph separators, which end a line where no line
// end is seen, characters of no script, and the replacement character, which
// stands where a file's bytes read as no character and says nothing of them.
// The joiners (U+200C, U+200D) are seen in the letters they join or keep
// apart: they are part of how Persian and the Indian scripts spell a word.
bool invisible(char32_t c) {
    if (c == U'\t' || c == U'\u200C' || c == U'\u200D')
        return false;
    if (c == QChar::ReplacementCharacter)
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

QString characterName(char32_t c) {
    return QStringLiteral("the character U+") +
           QString::number(qulonglong(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The character that starts at a position of the text, a pair of
// surrogates read as the one character it stands for.
char32_t characterAt(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

} // namespace

qsizetype unreadableCharacterAt(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = characterAt(text, i);
        if (c != U'\r' && c != U'\n' && invisible(c))
            return i;
        if (QChar::requiresSurrogates(c))
            ++i;
    }
    return -1;
}

QString namedCharacterAt(QStringView text, qsizetype at) {
    return characterName(characterAt(text, at));
}

QString namedInvisibles(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    QString out;
    for (qsizetype i = 0; i < codes.size();) {
        const char32_t c = char32_t(codes[i]);
        if (!invisible(c)) {
            out += QString::fromUcs4(&c, 1);
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < codes.size() && char32_t(codes[i + run]) == c)
            ++run;
        QString name = characterName(c);
        if (run > 1)
            name += QStringLiteral(" %1 times").arg(run);
        if (run == codes.size())
            return name;
        out += QLatin1Char('[') + name + QLatin1Char(']');
        i += run;
    }
    return out;
}

} // namespace ui
