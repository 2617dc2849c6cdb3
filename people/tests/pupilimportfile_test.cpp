// Reading the pupil import file: values, quotes, line ends, the lines that
// do not end a record, and the character set.
#include "people/pupilimportfile.h"

#include "platform/ui/runtimeerror.h"
#include "platform/ui/testing/textfiles.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using people::PupilImportFile;

QString pad(const QString& line, int values) {
    // The line followed by enough empty values to make `values` of them.
    return line + QString(values - int(line.count(QLatin1Char(',')) + 1), QLatin1Char(','));
}

TEST(PupilImportFile, ValuesAsTheFileWritesThem) {
    const struct {
        const char* text;
        QStringList first; // the first values of the first record
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"  a  , b ,c", {"a", "b", "c"}},              // blanks around go
        {"\ta\t, \tb\t ,c", {"a", "b", "c"}},          // and tabs, as spreadsheets put them
        {"\"a, b\",\" c \",d", {"a, b", " c ", "d"}},  // quoted commas and blanks stay
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}}, // doubled quotes
        {"\"two\r\nlines\",x", {"two\nlines", "x"}},   // a line end inside quotes
        {"a,,c", {"a", "", "c"}},
        {"a,\r\n\r\nb", {"a", "", "", "b"}}, // a blank line: one value
        {"O'Hara,D'Arcy", {"O'Hara", "D'Arcy"}},
    };
    for (const auto& c : cases) {
        const PupilImportFile f = PupilImportFile::fromText(QString::fromUtf8(c.text));
        EXPECT_EQ(f.record(0).mid(0, c.first.size()), c.first) << c.text;
    }
}

TEST(PupilImportFile, RecordsAndTheLinesThatDoNotEndOne) {
    const QString full = pad(QStringLiteral("x"), 27);
    const struct {
        QString text;
        int records;
        bool short_;
        QList<QPair<int, int>> lines; // line, values
    } cases[] = {
        {QString(), 0, false, {}},
        {QStringLiteral("\r\n\r\n"), 0, false, {}},
        {full + "\r\n" + full + "\r\n\r\n", 2, false, {}},
        {full + "\n" + full, 2, false, {}},
        {pad("x", 28) + "\r\n" + full, 3, true, {{1, 28}, {2, 27}}},
        {pad("x", 10) + "\r\n" + pad("y", 17) + "\r\n", 1, false, {{1, 10}}},
        {full + "\r\n" + pad("x", 9), 2, true, {{2, 9}}},
    };
    for (const auto& c : cases) {
        const PupilImportFile f = PupilImportFile::fromText(c.text);
        EXPECT_EQ(f.recordCount(), c.records) << c.text.toStdString();
        EXPECT_EQ(f.endsInsideRecord(), c.short_) << c.text.toStdString();
        QList<QPair<int, int>> lines;
        for (const auto& l : f.misalignedLines())
            lines << qMakePair(l.number, l.values);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
    }
}

TEST(PupilImportFile, Utf8OrElseWindows1252) {
    QTemporaryDir dir;
    const struct {
        QByteArray bytes;
        QString first;
    } cases[] = {
        {"Zo\xc3\xab,\xe2\x82\xac", QStringLiteral("Zoë")},
        {"Zo\xeb,\x80", QStringLiteral("Zoë")},
        {"\xef\xbb\xbfZo\xc3\xab,\xe2\x82\xac", QStringLiteral("Zoë")}, // a byte-order mark goes
        // UTF-16 as its mark names it, either way round.
        {"\xff\xfe" +
             QByteArray(QStringEncoder(QStringConverter::Utf16LE)(QStringLiteral("Zoë,€"))),
         QStringLiteral("Zoë")},
        {"\xfe\xff" +
             QByteArray(QStringEncoder(QStringConverter::Utf16BE)(QStringLiteral("Zoë,€"))),
         QStringLiteral("Zoë")},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const PupilImportFile f = PupilImportFile::read(path);
        EXPECT_EQ(f.record(0).value(0), c.first);
        EXPECT_EQ(f.record(0).value(1), QString(QChar(0x20AC)));
    }
    // Each record on its own: one record with a Windows-1252 byte leaves the
    // UTF-8 names of the others as written, and is named.
    const QString utf8 = QString::fromUtf8("Zo\xc3\xab") + QStringLiteral(",x").repeated(26);
    const QByteArray mixed = utf8.toUtf8() + "\r\n" + QByteArray("Ren\xe9") +
                             QByteArray(",x").repeated(26) + "\r\n" + utf8.toUtf8() + "\r\n";
    const PupilImportFile f = PupilImportFile::fromBytes(mixed);
    ASSERT_EQ(f.recordCount(), 3);
    EXPECT_EQ(f.record(0).value(0), QStringLiteral("Zoë"));
    EXPECT_EQ(f.record(1).value(0), QStringLiteral("René"));
    EXPECT_EQ(f.record(2).value(0), QStringLiteral("Zoë"));
    EXPECT_EQ(f.windowsRecords(), QList<int>{1});
    EXPECT_TRUE(PupilImportFile::fromBytes(utf8.toUtf8()).windowsRecords().isEmpty());
    try {
        PupilImportFile::read(dir.filePath(QStringLiteral("none.csv")));
        ADD_FAILURE() << "a missing file was read";
    } catch (const ui::RuntimeError& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

// The import file saved as editors save it (a byte-order mark, UTF-16, the
// end-of-file marks of older systems, with line ends between them too)
// gives the records and values the file gives as written: a final Ctrl-Z
// is no value of a record of its own.
TEST(PupilImportFile, EverySavedFormGivesTheSameRecords) {
    QFile example(QStringLiteral(BREVALTO_PEOPLE_TEST_DATA "/pupil_import.csv"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    // An accented name first, which every form must carry whole; then the
    // example, whose lines do not all end a record.
    const QByteArray written =
        QString(QStringLiteral("Zo\u00eb,") + QStringLiteral("x,").repeated(25) + u'x').toUtf8() +
        "\r\n" + example.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
    const PupilImportFile asWritten = PupilImportFile::fromBytes(written);
    ASSERT_GE(asWritten.recordCount(), 3);
    ASSERT_EQ(asWritten.record(0).value(0), QStringLiteral("Zo\u00eb"));
    const auto linesOf = [](const PupilImportFile& f) {
        QList<QPair<int, int>> lines;
        for (const auto& l : f.misalignedLines())
            lines << qMakePair(l.number, l.values);
        return lines;
    };
    for (const ui::testing::SavedAs& form : ui::testing::firstAndLastBytes()) {
        SCOPED_TRACE(form.name);
        const PupilImportFile f = PupilImportFile::fromBytes(form.saved(written));
        ASSERT_EQ(f.recordCount(), asWritten.recordCount());
        EXPECT_EQ(f.endsInsideRecord(), asWritten.endsInsideRecord());
        EXPECT_EQ(linesOf(f), linesOf(asWritten));
        EXPECT_TRUE(f.windowsRecords().isEmpty());
        for (int r = 0; r < f.recordCount(); ++r)
            EXPECT_EQ(f.record(r), asWritten.record(r)) << "record " << r;
    }
}

} // namespace
