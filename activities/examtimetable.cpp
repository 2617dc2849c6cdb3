/*
 * Works out an exam day as a list of text rows, without touching the screen or the database.
 * buildDay turns time-ordered entries into slots and breaks; calculateTimes then runs a clock
 * through those rows, adding each row's Duration and Extra to reach the next start. determineTime
 * does the same sum for a single position, and placeEntries decides what a row becomes when pupils
 * are put on it. Problems are returned as messages, refusals or empty optionals for the caller to
 * show. The cells stay text throughout, so each calculation reads them again through readTime or
 * readWhole.
 */
#include "activities/examtimetable.h"

#include "platform/ui/localeformats.h"
#include "platform/ui/textdirection.h"
#include "screenkit/typedvalues.h"
#include "services/Globals.h"

#include <QTime>

#include <cmath>

namespace activities::examtimetable {

namespace {

qint64 wholeOrZero(const QString& text) {
    return readWhole(text).value_or(0);
}

} // namespace

QVariantList Row::values() const {
    return {Calculated, Time, Duration, Extra, Pupils, Exam, Names, Ids};
}

// The field order must match values() and the grid's columns. A short list leaves the remaining
// fields empty, and surplus items are ignored.
Row Row::fromValues(const QStringList& v) {
    Row r;
    QString* fields[] = {&r.Calculated, &r.Time, &r.Duration, &r.Extra,
                         &r.Pupils,     &r.Exam, &r.Names,    &r.Ids};
    for (int i = 0; i < ColumnCount && i < v.size(); ++i)
        *fields[i] = v[i];
    return r;
}

bool Row::isBreak() const {
    return !readWhole(Pupils).has_value();
}

// Pupils is left empty, which is what makes isBreak() true for this row; a Pupils of "0" would
// count as a slot.
Row breakRow(const QString& startTime, const QString& minutes) {
    Row r;
    r.Time = startTime;
    r.Extra = minutes;
    r.Exam = BreakTitle;
    return r;
}

std::optional<qint64> readTime(const QString& text) {
    const std::optional<db::Value> v = screenkit::readDate(text);
    if (!v)
        return std::nullopt;
    const double day = v->toDate();
    // Rounding can reach 86400 just before midnight, and the remainder brings that back to 0. The
    // division then drops odd seconds: 09:30:45 is 34245 seconds, giving 570 minutes.
    const qint64 seconds = qint64(std::llround((day - std::floor(day)) * 86400.0)) % 86400;
    return seconds / 60;
}

QString timeText(qint64 minutes) {
    // The remainder of a negative number is negative in C++, so a day is added before the second
    // remainder: -10 becomes 1430, shown as 23:50, and 1450 becomes 10.
    const qint64 inDay = ((minutes % MinutesPerDay) + MinutesPerDay) % MinutesPerDay;
    return ui::formatTime(QTime(int(inDay / 60), int(inDay % 60)), Glob_Formats.Fmt_Time);
}

QString storedTimeText(const QString& text) {
    if (text.trimmed().isEmpty())
        return QString();
    const std::optional<qint64> t = readTime(text);
    return t ? timeText(*t) : text;
}

std::optional<qint64> readWhole(const QString& text) {
    const std::optional<double> d = screenkit::readNumber(text);
    if (!d)
        return std::nullopt;
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double whole = std::nearbyint(*d);
    // Beyond 2^53 a double no longer holds every whole number.
    if (std::fabs(whole) > 9007199254740992.0)
        return std::nullopt;
    return qint64(whole);
}

bool isOutsideDay(qint64 minutes) {
    return minutes < 0 || minutes >= MinutesPerDay;
}

LoadedDay buildDay(const QList<StoredEntry>& entries) {
    LoadedDay day;
    // The slot still being gathered. It starts with no Time, so flush drops it when the first
    // timed entry arrives.
    Row pending;
    pending.Pupils = QStringLiteral("0");
    auto flush = [&day](const Row& row, const std::optional<Row>& after) {
        if (!row.Time.isEmpty())
            day.Rows.append(row);
        if (after)
            day.Rows.append(*after);
    };
    for (const StoredEntry& e : entries) {
        ++day.TimedEntries;
        if (day.TimedEntries == 1)
            day.StartTime = storedTimeText(e.Time);
        Row candidate;
        candidate.Time = storedTimeText(e.Time);
        candidate.Duration = e.Duration;
        candidate.Pupils = QStringLiteral("1");
        candidate.Exam = e.Exam;
        candidate.Names = e.Name;
        candidate.Ids = e.Id;

        // Times are compared after formatting, so two stored forms of the same time fall into one
        // slot.
        if (candidate.Time != pending.Time) {
            std::optional<Row> gapBreak;
            const std::optional<qint64> from = readTime(pending.Time);
            const std::optional<qint64> to = readTime(candidate.Time);
            if (!pending.Time.isEmpty() && from && to) {
                const qint64 duration = wholeOrZero(pending.Duration);
                // A 30-minute exam at 09:00 followed by one at 09:45 leaves 585 - 540 - 30 = 15,
                // enough for a break row at 09:30. A next start of 09:35 leaves 5, which becomes
                // Extra.
                const qint64 gap = *to - *from - duration;
                if (gap < 0) {
                    day.Messages << QStringLiteral("There isn't enough time for the exam at ") +
                                        pending.Time;
                    // The negative gap is kept as Extra so that calculateTimes still lands on the
                    // stored start: 09:00 plus 30 minutes with -10 extra gives 09:20.
                    pending.Extra = QString::number(gap);
                } else if (gap >= BreakMinutes) {
                    gapBreak = breakRow(timeText(*from + duration), QString::number(gap));
                } else if (gap > 0) {
                    pending.Extra = QString::number(gap);
                }
            }
            flush(pending, gapBreak);
            pending = candidate;
        } else if (candidate.Exam != pending.Exam) {
            // Two exams at one time become separate rows with no gap worked out between them. Only
            // neighbouring entries are compared, and Status keeps the last such clash.
            flush(pending, std::nullopt);
            day.Status =
                QStringLiteral("There are two different exams at ") + ui::valuePart(pending.Time);
            pending = candidate;
        } else {
            const std::optional<qint64> count = readWhole(pending.Pupils);
            pending.Pupils = count ? QString::number(*count + 1) : QStringLiteral("1");
            pending.Ids += ListSeparator + e.Id;
            pending.Names += ListSeparator + e.Name;
        }
    }
    // The last slot is still pending when the loop ends and would be lost without this. With no
    // entries it has no Time, and Rows stays empty.
    flush(pending, std::nullopt);
    return day;
}

std::optional<QList<CalculatedRow>> calculateTimes(const QString& startTime,
                                                   const QList<Row>& rows) {
    const std::optional<qint64> start = readTime(startTime);
    if (!start)
        return std::nullopt;
    QList<CalculatedRow> out;
    out.reserve(rows.size());
    qint64 t = *start;
    for (const Row& row : rows) {
        CalculatedRow c;
        c.Calculated = timeText(t);
        // This compares texts, so row.Time must be in the program's time format or an equal time
        // is marked as changed.
        c.Marked = c.Calculated != row.Time;
        // The test uses the running minutes, because the text has already wrapped: 1450 shows as
        // 00:10 yet lies outside the day.
        c.OutsideDay = isOutsideDay(t);
        out.append(c);
        // A break has no Duration and carries its length in Extra, so the same sum serves slots
        // and breaks.
        t += wholeOrZero(row.Duration) + wholeOrZero(row.Extra);
    }
    return out;
}

DeterminedTime determineTime(const QList<Row>& rows, int Position, const QString& startTime) {
    DeterminedTime result;
    if (Position > 1) {
        // Position counts from 1, so the row before it has index Position - 2. Beyond the end of
        // the list the result is not OK and carries no message.
        if (Position - 2 >= rows.size())
            return result;
        const Row& before = rows[Position - 2];
        const std::optional<qint64> time =
            before.Time.trimmed().isEmpty() ? std::nullopt : readTime(before.Time);
        if (!time)
            return result;
        qint64 extra = 0;
        if (!before.Extra.trimmed().isEmpty()) {
            // A bad Extra is reported but counts as 0 and the work goes on, so a result can be OK
            // and still have messages.
            if (const std::optional<qint64> e = readWhole(before.Extra))
                extra = *e;
            else
                result.Messages << QStringLiteral("Please enter a valid whole number for Extra");
        }
        const qint64 t = *time + wholeOrZero(before.Duration) + extra;
        // A row at 23:50 lasting 30 minutes gives 1460: the time is refused, and the message shows
        // it as 00:20.
        if (isOutsideDay(t)) {
            result.Messages << QStringLiteral("The exam day cannot run past midnight: a row ") +
                                   QStringLiteral("after ") + before.Time +
                                   QStringLiteral(" would start at ") + timeText(t) +
                                   QStringLiteral(" on another day.");
            return result;
        }
        result.Time = timeText(t);
        result.OK = true;
        return result;
    }
    const std::optional<qint64> start = readTime(startTime);
    if (!start) {
        result.Messages << QStringLiteral("Please enter a valid start time");
        return result;
    }
    result.Time = timeText(*start);
    result.OK = true;
    return result;
}

Placement placeEntries(const Row& target, const Selection& selection) {
    Placement p;
    p.NewRow = target;
    const qint64 count = selection.Ids.size();
    const std::optional<qint64> existing = readWhole(target.Pupils);
    p.ExistingCount = existing.value_or(0);
    // Names, not Pupils, tells whether the row already holds entries; a break or a new row has
    // none.
    if (!target.Names.isEmpty()) {
        if (target.Exam != selection.Exam) {
            p.Refusal = QStringLiteral("The current position is not for the selected exams. ") +
                        QStringLiteral("\r\n") +
                        QStringLiteral("The pupil cannot be added to this time slot.") +
                        QStringLiteral("\r\n\r\n") +
                        QStringLiteral("Remember, to add an exam to the middle of the list ") +
                        QStringLiteral("you must first insert a break.");
            return p;
        }
        // Running orders continue from ExistingCount, so the total must stay within the highest
        // order the database keeps.
        if (p.ExistingCount + count > MaxOrder) {
            p.Refusal =
                QStringLiteral("A time slot cannot hold more than %1 pupils.").arg(MaxOrder);
            return p;
        }
        p.NewRow.Pupils = QString::number(p.ExistingCount + count);
        p.NewRow.Ids = target.Ids + ListSeparator + selection.Ids.join(ListSeparator);
        p.NewRow.Names = target.Names + ListSeparator + selection.Names.join(ListSeparator);
        p.Status = QStringLiteral("Pupil added to the exam");
        return p;
    }
    p.ExistingCount = 0;
    if (count > MaxOrder) {
        p.Refusal = QStringLiteral("A time slot cannot hold more than %1 pupils.").arg(MaxOrder);
        return p;
    }
    p.NewRow.Duration = selection.Duration;
    p.NewRow.Exam = selection.Exam;
    // Extra held the break's length, which must not carry over to the new slot as extra minutes.
    // The length is still read from target below.
    p.NewRow.Extra.clear();
    p.NewRow.Pupils = QString::number(count);
    p.NewRow.Ids = selection.Ids.join(ListSeparator);
    p.NewRow.Names = selection.Names.join(ListSeparator);
    // Without a time there is no break to split, so the caller gets the row with an empty Status
    // and sets the time itself.
    if (target.Time.isEmpty()) {
        p.NeedsTime = true;
        return p;
    }
    const std::optional<qint64> duration = readWhole(selection.Duration);
    const std::optional<qint64> minutes = readWhole(target.Extra);
    // The texts are compared before the numbers, so equal texts count as an exact fit even when
    // neither is a number.
    if (selection.Duration == target.Extra) {
        p.Status = QStringLiteral("Pupil replaces the break");
    } else if (!duration || !minutes) {
        p.Status = QStringLiteral("Pupil added, but no duration found");
    } else if (*minutes - *duration <= 0) {
        p.Status = QStringLiteral("Pupil replaces break");
    } else {
        p.Status = QStringLiteral("Pupil inserted, break changed");
        const std::optional<qint64> start = readTime(target.Time);
        // A 25-minute exam placed on a 40-minute break at 10:00 leaves a break at 10:25 of 15
        // minutes.
        p.Remainder = breakRow(start ? timeText(*start + *duration) : QString(),
                               QString::number(*minutes - *duration));
    }
    return p;
}

ExtractedIds extractResultIds(qint64 Count, const QString& List) {
    ExtractedIds out;
    if (Count <= 0)
        return out;
    out.Ids.assign(std::size_t(Count), 0);
    qsizetype p = 0;
    for (qint64 k = 0; k < Count; ++k) {
        const qsizetype comma = List.indexOf(QLatin1Char(','), p);
        // With no further comma the item keeps its 0 and p stays put, leaving the remaining text
        // for the last item below.
        if (comma < 1)
            continue;
        const std::optional<qint64> id = readWhole(List.mid(p, comma - p));
        if (id) {
            out.Ids[std::size_t(k)] = *id;
        } else {
            out.Ids[std::size_t(k)] = -1;
            ++out.BadItems;
        }
        p = comma + 1;
    }
    const std::optional<qint64> last = readWhole(List.mid(p));
    // The text after the last comma goes to the final index: "12, 15, 18" with Count 3 gives 12,
    // 15, 18, while "12, 15" gives 12, 0, 15.
    out.Ids[std::size_t(Count - 1)] = last.value_or(-1);
    return out;
}

} // namespace activities::examtimetable
