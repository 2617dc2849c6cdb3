#include "platform/ui/files.h"

#include "platform/ui/UI_Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QStringDecoder>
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

bool isUtf8(const QByteArray& bytes) {
    // The decoder does not flag a sequence cut short at the very end (a
    // Windows-1252 "é" ending the text): a text that is UTF-8 comes back
    // byte for byte, any other does not.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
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

// The text of a file that opens with a UTF-16 byte-order mark, the mark
// left out; a last byte short of a character reads as U+FFFD, never as
// nothing.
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

// The text up to its first end-of-file mark (Ctrl-Z) that only marks, line
// ends and blanks follow: an editor adds one, or pads the file with them,
// and may end a line after each ("\x1a\r\n\x1a"). A text without such an
// end stands as it is.
QString untilEndOfFileMark(const QString& text) {
    constexpr QChar EndOfFileMark(0x1A);
    qsizetype tail = text.size();
    while (tail > 0) {
        const QChar c = text.at(tail - 1);
        if (c != EndOfFileMark && c != u'\r' && c != u'\n' && c != u' ')
            break;
        --tail;
    }
    const qsizetype end = text.indexOf(EndOfFileMark, tail);
    return end < 0 ? text : text.left(end);
}

} // namespace

QString decodeText(const QByteArray& source) {
    const ByteOrderMark mark = byteOrderMarkOf(source);
    if (mark.encoding == ByteOrderMark::Utf16LE || mark.encoding == ByteOrderMark::Utf16BE)
        return decodeUtf16(source, mark);
    // Qt's UTF-8 decoder drops a mark it meets first, so that a file opening
    // with one would never read back byte for byte and be taken for
    // Windows-1252: the mark goes before the text is judged.
    const QByteArray bytes = mark.length > 0 ? source.sliced(mark.length) : source;
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes)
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
        const QByteArray line = bytes.mid(start, end - start);
        text += isUtf8(line) ? QString::fromUtf8(line) : fromWindows1252(line);
        start = end;
    }
    return text;
}

TextOfFile readTextFile(const QByteArray& bytes, EightBitText eightBit) {
    TextOfFile read;
    const ByteOrderMark mark = byteOrderMarkOf(bytes);
    if (mark.encoding == ByteOrderMark::Utf16LE || mark.encoding == ByteOrderMark::Utf16BE) {
        read.utf16 = true;
        read.text = decodeUtf16(bytes, mark);
    } else if (eightBit == EightBitText::ByteForByte) {
        read.text = QString::fromLatin1(QByteArrayView(bytes).sliced(mark.length));
    } else {
        read.text = decodeText(bytes);
    }
    read.text = untilEndOfFileMark(read.text);
    return read;
}

namespace {

bool invisible(char32_t c) {
    if (c == U'\t')
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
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

} // namespace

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
