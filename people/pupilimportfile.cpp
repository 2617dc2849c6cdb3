#include "people/pupilimportfile.h"

#include "platform/ui/files.h"
#include "platform/ui/runtimeerror.h"

#include <QFile>

#include <algorithm>

namespace people {

namespace {

bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A value of the file stands apart from its commas by spaces and tabs alike
// (a spreadsheet's export, a hand-typed line), unlike the program's blanks.
QString trimSpacesAndTabs(const QString& s) {
    qsizetype first = 0, last = s.size();
    while (first < last && isSpaceOrTab(s.at(first)))
        ++first;
    while (last > first && isSpaceOrTab(s.at(last - 1)))
        --last;
    return s.mid(first, last - first);
}

} // namespace

PupilImportFile PupilImportFile::read(const QString& path) {
    QFile file(path);
    if (!file.exists())
        throw ui::RuntimeError(53, QStringLiteral("File not found"));
    if (!file.open(QIODevice::ReadOnly))
        throw ui::RuntimeError(75, QStringLiteral("Path/File access error"));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ui::RuntimeError(57, QStringLiteral("Device I/O error"));
    return fromBytes(bytes);
}

PupilImportFile PupilImportFile::fromBytes(const QByteArray& source) {
    // Commas, quotes, blanks and line ends are the same single bytes in
    // UTF-8 and in Windows-1252 and never part of a longer UTF-8 sequence:
    // the file is split into values byte for byte (each byte one Latin-1
    // character), and each record's values are decoded afterwards. Its
    // byte-order mark and end-of-file mark are read as every file a school
    // edits is read.
    const ui::TextOfFile read = ui::readTextFile(source, ui::EightBitText::ByteForByte);
    // A UTF-16 file (a spreadsheet's "Unicode" text) names its encoding by
    // its mark: one encoding for the whole file, and no byte of it a comma.
    if (read.utf16)
        return fromText(read.text);
    PupilImportFile f = parse(read.text, QStringLiteral("\xEF\xBB\xBF"));
    for (int r = 0; r < f.recordCount(); ++r) {
        const qsizetype first = qsizetype(r) * ValuesPerRecord;
        const qsizetype last = std::min<qsizetype>(first + ValuesPerRecord, f.values_.size());
        bool utf8 = true;
        for (qsizetype i = first; i < last && utf8; ++i)
            utf8 = ui::isUtf8(f.values_[i].toLatin1());
        if (!utf8)
            f.windows_ << r;
        for (qsizetype i = first; i < last; ++i) {
            const QByteArray raw = f.values_[i].toLatin1();
            // A mark opening a value is a character of it, for the import to
            // refuse, as inside the value and in a UTF-16 file.
            f.values_[i] = utf8 ? ui::fromUtf8KeepingMarks(raw) : ui::fromWindows1252(raw);
        }
    }
    return f;
}

PupilImportFile PupilImportFile::fromText(const QString& source) {
    const QChar mark(0xFEFF);
    return parse(source, QStringView(&mark, 1));
}

PupilImportFile PupilImportFile::parse(const QString& source, QStringView mark) {
    PupilImportFile f;
    QString text = source;
    // Blank lines at the very end are nothing.
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char('\n') ||
                       text.at(end - 1) == QLatin1Char('\r') || isSpaceOrTab(text.at(end - 1))))
        --end;
    text.truncate(end);
    if (text.isEmpty())
        return f;

    int line = 1;
    int onLine = 0;    // values ended on the current line
    int valueLine = 1; // the line the value in hand starts on
    QString value;
    bool quoted = false;     // the value began with a quote
    bool inQuotes = false;   // between its quotes
    bool afterQuote = false; // its closing quote was read
    const auto endValue = [&] {
        f.values_ << (quoted ? value : trimSpacesAndTabs(value));
        f.lines_ << valueLine;
        value.clear();
        quoted = inQuotes = afterQuote = false;
        ++onLine;
        valueLine = line;
    };
    const auto endLine = [&] {
        if (f.values_.size() % ValuesPerRecord != 0)
            f.misaligned_ << Line{line, onLine};
        ++line;
        onLine = 0;
        valueLine = line;
    };
    // Files joined into one bring their byte-order marks along, each where
    // a record starts: there it names an encoding, and is no value.
    const auto atRecordStart = [&] {
        return value.isEmpty() && !quoted && f.values_.size() % ValuesPerRecord == 0;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (QStringView(text).sliced(i).startsWith(mark) && atRecordStart()) {
            i += mark.size() - 1;
            continue;
        }
        const QChar c = text.at(i);
        const bool lineBreak = c == QLatin1Char('\n') || c == QLatin1Char('\r');
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    value += c;
                    ++i;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
            } else {
                if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                    text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                if (lineBreak) {
                    value += QLatin1Char('\n');
                    ++line;
                } else {
                    value += c;
                }
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            endValue();
        } else if (lineBreak) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endValue();
            endLine();
        } else if (c == QLatin1Char('"') && !quoted && trimSpacesAndTabs(value).isEmpty()) {
            value.clear();
            quoted = inQuotes = true;
        } else if (afterQuote) {
            // Text after the closing quote joins the value; blanks do not.
            if (!isSpaceOrTab(c))
                value += c;
        } else {
            value += c;
        }
    }
    endValue();
    endLine();
    return f;
}

QStringList PupilImportFile::record(int index) const {
    return values_.mid(qsizetype(index) * ValuesPerRecord, ValuesPerRecord);
}

int PupilImportFile::lineOf(int record, int position) const {
    return lines_.value(qsizetype(record) * ValuesPerRecord + position - 1);
}

} // namespace people
