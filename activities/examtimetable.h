// The arithmetic of an exam day's timetable, with no screen in it: the rows
// of slots and breaks, building them from the stored start times, working out
// each row's start time from the day's start, placing register entries into
// a slot or a break, and reading a slot's list of result ids back.
//
// All minutes are whole numbers held in 64 bits, so no duration, extra time
// or count wraps. A time of day is kept as minutes after midnight; a running
// time that passes midnight (or goes before it) is still shown as the clock
// would show it, but is flagged outside the day, and such a time is never
// stored.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

namespace activities::examtimetable {

constexpr qint64 MinutesPerDay = 24 * 60;
// The length of a break made by Add Break, and the shortest gap between two
// stored slots that is shown as a break rather than as extra minutes.
constexpr qint64 BreakMinutes = 10;
// Extra minutes (or a break's length) are accepted up to a day either way.
constexpr qint64 MaxExtraMinutes = MinutesPerDay;
// The highest running order the database keeps for an entry.
constexpr qint64 MaxOrder = 32767;

constexpr qint32 Unchanged_Mark = 0x02C0FFFF; // light yellow
constexpr qint32 Changed_Mark = 0x028080FF;   // light red
constexpr qint32 Extra_Colour = 0x00FFFFFF;   // plain white

const QString BreakTitle = QStringLiteral("BREAK");
const QString ListSeparator = QStringLiteral(", ");

// One row of the timetable, in the grid's column order.
struct Row {
    QString Calculated; // 1 "Calcultd"
    QString Time;       // 2 the stored start time (a break: its start)
    QString Duration;   // 3 minutes of the exam; "" on a break
    QString Extra;      // 4 extra minutes after a slot; a break's length
    QString Pupils;     // 5 entries in the slot; "" on a break
    QString Exam;       // 6 the exam's title; "BREAK" on a break
    QString Names;      // 7 the entries' names joined by ", "
    QString Ids;        // 8 the entries' result ids joined by ", "

    static constexpr int ColumnCount = 8;
    QVariantList values() const;
    static Row fromValues(const QStringList& values);
    // A break is told by a Pupils value that is blank or no number.
    bool isBreak() const;
    bool operator==(const Row&) const = default;
};

// A break row of the given start and length.
Row breakRow(const QString& startTime, const QString& minutes);

// --- Reading and writing the values -------------------------------------------------------

// Minutes after midnight of a text that reads as a time (or a date and
// time); no value for anything else.
std::optional<qint64> readTime(const QString& text);
// A time of day in the program's time format; minutes outside the day show
// as the clock would (24:10 as 00:10).
QString timeText(qint64 minutes);
// A stored time text in the time format; a text that reads as no time stays
// as it is, blank stays blank.
QString storedTimeText(const QString& text);
// A whole number of minutes (or of entries) as typed: a number is rounded
// to the nearest whole one (halves to the even one); no value for blank
// text, text that is no number or a number too large to be exact.
std::optional<qint64> readWhole(const QString& text);
bool isOutsideDay(qint64 minutes);

// --- Building the day from the stored times -----------------------------------------------

// One timed entry as the stored query gives it, in start-time order.
struct StoredEntry {
    QString Time; // as stored
    QString Duration;
    QString Exam;
    QString Name;
    QString Id;
};

struct LoadedDay {
    QList<Row> Rows;
    // The day's start: the first entry's time ("" when there is none).
    QString StartTime;
    // One message per slot that runs into the next ("There isn't enough
    // time ..."), and the last status text (two exams at one time).
    QStringList Messages;
    QString Status;
    int TimedEntries = 0;
};

LoadedDay buildDay(const QList<StoredEntry>& entries);

// --- Working out the times ----------------------------------------------------------------

struct CalculatedRow {
    QString Calculated;
    bool Marked = false;     // the calculated time differs from the stored one
    bool OutsideDay = false; // the row starts past midnight (or before it)
};

// The start time of every row from the day's start; no value when the start
// is no valid time. Durations and extras that are blank or no number count
// as 0.
std::optional<QList<CalculatedRow>> calculateTimes(const QString& startTime,
                                                   const QList<Row>& rows);

// The start time of a row put at Position (from 1): the stored time of the
// row before plus its duration and extra, or the day's start for the first
// row (Position 1 or less, or -1). Messages holds what the user is told.
struct DeterminedTime {
    QString Time;
    bool OK = false;
    QStringList Messages;
};
DeterminedTime determineTime(const QList<Row>& rows, int Position, const QString& startTime);

// --- Placing register entries -------------------------------------------------------------

// The entries chosen in the register, all of one exam.
struct Selection {
    QString Exam;
    QString Duration;
    QStringList Names;
    QStringList Ids;
};

struct Placement {
    // Empty when the entries are placed; otherwise the refusal to show.
    QString Refusal;
    Row NewRow;
    QString Status;
    // A break left over after the entries took the first part of a break.
    std::optional<Row> Remainder;
    // The entries' orders start after this many entries already in the slot.
    qint64 ExistingCount = 0;
    // The target had no time: the caller works it out (determineTime).
    bool NeedsTime = false;
};

// What the target row (a slot, a break or a new empty row) becomes.
Placement placeEntries(const Row& target, const Selection& selection);

// --- A slot's result ids ------------------------------------------------------------------

struct ExtractedIds {
    // Count ids, the first at index 0; 0 for an item not found, -1 for an
    // item that is no number.
    std::vector<qint64> Ids;
    // Items before the last that were blank or no number (each is reported).
    int BadItems = 0;
};
ExtractedIds extractResultIds(qint64 Count, const QString& List);

} // namespace activities::examtimetable
