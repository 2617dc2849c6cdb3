// The pupil import file: comma-separated text read as one stream of values,
// 27 values to a record whatever the line breaks.
//
// Values are separated by commas; the end of a line also ends a value. A
// value may stand in double quotes: a comma or a line break between them
// belongs to the value, and two double quotes in a row stand for one. Blanks
// around a value outside quotes are dropped. Two separators in a row, or a
// separator at the end of a line, give an empty value, and a blank line
// gives one empty value; blank lines at the very end of the file are
// nothing, and so is a byte-order mark where a record starts (files joined
// into one). Each record is decoded on its own: as UTF-8 when its bytes are
// valid UTF-8, else as Windows-1252, so that one stray byte does not garble
// the accented names of every other pupil. A file that opens with a UTF-16
// byte-order mark is read as UTF-16 whole; a UTF-8 mark is no value; a final
// end-of-file mark (Ctrl-Z) ends the file, as in every file a school edits
// (ui::readTextFile).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace people {

class PupilImportFile {
public:
    static constexpr int ValuesPerRecord = 27;

    // A line of the file after whose end the values read so far do not end
    // a record: the records after it are read across its line end.
    struct Line {
        int number; // from 1
        int values; // the values that end on this line
    };

    // Reads the whole file; a file that cannot be read raises
    // ui::RuntimeError (53 when it is not there, 75 otherwise).
    static PupilImportFile read(const QString& path);
    static PupilImportFile fromBytes(const QByteArray& bytes);
    static PupilImportFile fromText(const QString& text);

    int valueCount() const { return int(values_.size()); }
    // The records, the last one possibly short.
    int recordCount() const { return (valueCount() + ValuesPerRecord - 1) / ValuesPerRecord; }
    // Whether the file ends inside a record.
    bool endsInsideRecord() const { return valueCount() % ValuesPerRecord != 0; }
    // The values of a record (from 0), as many as the file holds.
    QStringList record(int index) const;
    // The line of the file (from 1) that a value of a record (from 0) at a
    // position (from 1) starts on; 0 past the end of the file.
    int lineOf(int record, int position) const;
    // Every line after which the values read do not end a record.
    const QList<Line>& misalignedLines() const { return misaligned_; }
    // The records (from 0) that were not valid UTF-8 and were read as
    // Windows-1252.
    const QList<int>& windowsRecords() const { return windows_; }

private:
    // mark: a byte-order mark as the text holds it.
    static PupilImportFile parse(const QString& text, QStringView mark);

    QStringList values_;
    QList<int> lines_; // the line each value starts on
    QList<Line> misaligned_;
    QList<int> windows_;
};

} // namespace people
