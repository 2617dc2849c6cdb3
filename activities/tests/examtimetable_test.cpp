// The exam day's arithmetic on its own: building the day from stored times,
// the calculated start times and marks, the time of a new row, placing
// entries into slots and breaks, and reading a slot's ids back.
#include "activities/examtimetable.h"

#include "platform/ui/localeformats.h"
#include "platform/ui/testing/Test_Stand_In.h"

#include <gtest/gtest.h>

using namespace activities::examtimetable;

namespace {

// Times are read and written through the format locale, so each test runs with the British one and
// gives the same texts on any machine. TearDown removes the setting again, so that it does not
// reach other tests in the same program.
class ExamTimetable : public ::testing::Test {
protected:
    void SetUp() override {
        ui::setFormatLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override { ui::setFormatLocale(std::nullopt); }
};

// Builds a slot whose pupil count follows from its ids: "1, 2" splits at the comma and gives 2.
// The names are a copy of the ids, which is why later tests expect lists such as "5, 6, Ann, Bob".
Row slot(const char* time, const char* duration, const char* extra, const char* exam,
         const char* ids = "1") {
    Row r;
    r.Time = QString::fromLatin1(time);
    r.Duration = QString::fromLatin1(duration);
    r.Extra = QString::fromLatin1(extra);
    r.Ids = QString::fromLatin1(ids);
    r.Pupils = QString::number(r.Ids.split(QLatin1Char(',')).size());
    r.Exam = QString::fromLatin1(exam);
    r.Names = r.Ids;
    return r;
}

// Gathers one column of the day, so that a failed comparison prints all the times together and not
// just the first that differs.
QStringList calculated(const QList<CalculatedRow>& rows) {
    QStringList out;
    for (const CalculatedRow& r : rows)
        out << r.Calculated;
    return out;
}

QList<bool> marks(const QList<CalculatedRow>& rows) {
    QList<bool> out;
    for (const CalculatedRow& r : rows)
        out << r.Marked;
    return out;
}

TEST_F(ExamTimetable, HandCheckedDayGivesEveryStartTime) {
    // 09:00 Grade 1 (15) | 09:15 Grade 2 (20 + 5 extra) | 09:40 break 10 |
    // 09:50 Grade 3 (30 - 5 extra) | 10:15 break shortened to 6 | 10:21 Primary
    // (10). Primary was stored at 10:25, before its break was shortened.
    const QList<Row> day = {
        slot("09:00", "15", "", "Grade 1", "1, 2"),
        slot("09:15", "20", "5", "Grade 2", "3"),
        breakRow(QStringLiteral("09:40"), QStringLiteral("10")),
        slot("09:50", "30", "-5", "Grade 3", "4, 5, 6"),
        breakRow(QStringLiteral("10:15"), QStringLiteral("6")),
        slot("10:25", "10", "", "Primary", "7"),
    };
    // Each start is the one before plus duration plus extra; a break carries its length as extra.
    // In minutes the day runs 540, 555, 580, 590, 615, 621.
    const auto times = calculateTimes(QStringLiteral("09:00"), day);
    ASSERT_TRUE(times);
    EXPECT_EQ(calculated(*times),
              QStringList({"09:00", "09:15", "09:40", "09:50", "10:15", "10:21"}));
    // A row is marked when its calculated time differs from its stored one. Only the last row
    // does, with 10:21 against 10:25.
    EXPECT_EQ(marks(*times), QList<bool>({false, false, false, false, false, true}));

    // A later start moves every row and marks them all; going back clears them.
    const auto later = calculateTimes(QStringLiteral("9:15"), day);
    ASSERT_TRUE(later);
    // Fifteen minutes are added to each start, so the last moves from 10:21 to 10:36. The start is
    // given as "9:15" to show that a missing leading zero is accepted.
    EXPECT_EQ(calculated(*later),
              QStringList({"09:15", "09:30", "09:55", "10:05", "10:30", "10:36"}));
    EXPECT_EQ(marks(*later), QList<bool>(6, true));

    // Extra that is blank or no number counts as nothing.
    QList<Row> typed = day;
    typed[1].Extra = QStringLiteral("five");
    // Grade 2 loses its 5 extra minutes, so the last start falls from 10:21 to 10:16.
    EXPECT_EQ(calculated(*calculateTimes(QStringLiteral("09:00"), typed)).last(), "10:16");

    // A start that cannot be read gives no result at all, whereas a good start with no rows gives
    // a result that is an empty list. Callers have to tell the two apart.
    EXPECT_FALSE(calculateTimes(QStringLiteral("half nine"), day));
    EXPECT_FALSE(calculateTimes(QString(), day));
    EXPECT_TRUE(calculateTimes(QStringLiteral("09:00"), {})->isEmpty());
}

TEST_F(ExamTimetable, ADayPastMidnightWrapsOnTheClockAndIsFlagged) {
    // The third slot starts at 23:50 plus 30 minutes, which is minute 1460 of the day, 20 past
    // midnight on the clock.
    const QList<Row> day = {slot("23:30", "20", "", "Grade 1"), slot("23:50", "30", "", "Grade 2"),
                            slot("00:20", "15", "", "Grade 3")};
    const auto times = calculateTimes(QStringLiteral("23:30"), day);
    ASSERT_TRUE(times);
    EXPECT_EQ(calculated(*times), QStringList({"23:30", "23:50", "00:20"}));
    EXPECT_EQ((*times)[1].OutsideDay, false);
    // The flag concerns a row's start. The second slot ends after midnight but begins at 23:50, so
    // it is not flagged.
    EXPECT_EQ((*times)[2].OutsideDay, true);
    // Stored as shown, the third slot would read back as the day's first.
    EXPECT_FALSE((*times)[2].Marked);

    // Extra far beyond the old 16-bit range is added exactly, never wrapped
    // into a negative number.
    QList<Row> huge = {slot("09:00", "30", "40000", "Grade 1"), slot("09:30", "30", "", "Grade 2")};
    const auto far = calculateTimes(QStringLiteral("09:00"), huge);
    ASSERT_TRUE(far);
    EXPECT_TRUE((*far)[1].OutsideDay);
    // The start is minute 40570. In 16 bits an extra of 40000 would have become -25536 and put the
    // second slot before the first.
    EXPECT_EQ((*far)[1].Calculated, timeText(9 * 60 + 30 + 40000));

    // A new row past midnight gets no time.
    const DeterminedTime t = determineTime(day, 3, QStringLiteral("23:30"));
    // Positions count from 1, so a row at position 3 follows the 23:50 slot and would start at
    // minute 1460. It is refused with a message and an empty time, not given the wrapped time
    // 00:20.
    EXPECT_FALSE(t.OK);
    EXPECT_EQ(t.Time, "");
    ASSERT_EQ(t.Messages.size(), 1);
    EXPECT_TRUE(t.Messages[0].startsWith("The exam day cannot run past midnight"))
        << t.Messages[0].toStdString();
}

TEST_F(ExamTimetable, WholeNumbersAreReadExactly) {
    // The halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. Numbers past 16 and 32 bits keep
    // their value, while 1e300 is too large for the result type and gives none.
    const struct {
        const char* text;
        std::optional<qint64> minutes;
    } cases[] = {
        {"5", 5},
        {" -10 ", -10},
        {"2.5", 2},
        {"3.5", 4},
        {"40000", 40000},
        {"-40000", -40000},
        {"2147483648", 2147483648LL},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readWhole(QString::fromLatin1(c.text)), c.minutes) << c.text;

    // Times are minutes after midnight: 9:05 is 9 * 60 + 5 = 545, and 23:59 gives the largest,
    // 1439.
    const struct {
        const char* text;
        std::optional<qint64> minutes;
    } times[] = {{"09:00", 540},          {"9:05", 545},      {"23:59", 1439},       {"00:00", 0},
                 {"25:00", std::nullopt}, {"", std::nullopt}, {"soon", std::nullopt}};
    for (const auto& c : times)
        EXPECT_EQ(readTime(QString::fromLatin1(c.text)), c.minutes) << c.text;
    // Writing wraps in both directions: 1450 minutes become 00:10, and -30 is counted back from
    // midnight to 23:30.
    EXPECT_EQ(timeText(1440 + 10), "00:10");
    EXPECT_EQ(timeText(-30), "23:30");
    // A readable time gets its two-digit hour; any other text is kept as it was, so nothing typed
    // is lost.
    EXPECT_EQ(storedTimeText(QStringLiteral("9:05")), "09:05");
    EXPECT_EQ(storedTimeText(QStringLiteral("later")), "later");
}

TEST_F(ExamTimetable, LoadingTurnsGapsIntoExtraMinutesOrBreaks) {
    // The first slot runs from 09:00 to 09:30, so the second time alone sets the gap. From 10
    // minutes on the gap becomes a row of its own, at 9 it is added to the slot before as extra,
    // and an overlap becomes negative extra with a message.
    const struct {
        const char* name;
        const char* second;
        QStringList expected; // Time|Extra|Pupils|Exam per row
        int messages;
    } cases[] = {
        {"ten minutes make a break",
         "09:40",
         {"09:00||1|Grade 1", "09:30|10||BREAK", "09:40||1|Grade 2"},
         0},
        {"nine minutes are extra", "09:39", {"09:00|9|1|Grade 1", "09:39||1|Grade 2"}, 0},
        {"no gap", "09:30", {"09:00||1|Grade 1", "09:30||1|Grade 2"}, 0},
        {"an overlap", "09:20", {"09:00|-10|1|Grade 1", "09:20||1|Grade 2"}, 1},
    };
    for (const auto& c : cases) {
        const LoadedDay day =
            buildDay({{"09:00", "30", "Grade 1", "Ann", "1"},
                      {QString::fromLatin1(c.second), "30", "Grade 2", "Bob", "2"}});
        QStringList got;
        for (const Row& r : day.Rows)
            got << QStringList{r.Time, r.Extra, r.Pupils, r.Exam}.join(QLatin1Char('|'));
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(day.Messages.size(), c.messages) << c.name;
        EXPECT_EQ(day.StartTime, "09:00");
        // Counts the stored entries and not the rows, so it stays 2 even when a break makes a
        // third row.
        EXPECT_EQ(day.TimedEntries, 2);
        // A day loaded this way matches its stored times.
        EXPECT_EQ(marks(*calculateTimes(day.StartTime, day.Rows)), QList<bool>(got.size(), false))
            << c.name;
    }
    // The message names the slot that is cut short, not the one that starts too early.
    EXPECT_EQ(
        buildDay({{"09:00", "30", "Grade 1", "Ann", "1"}, {"09:20", "30", "G", "B", "2"}}).Messages,
        QStringList({"There isn't enough time for the exam at 09:00"}));
}

TEST_F(ExamTimetable, LoadingGathersASlotAndSeparatesTwoExamsAtOneTime) {
    // Ann's "9:00" and Bob's "09:00" belong in one slot, so entries are gathered by the time they
    // mean and not by its spelling.
    const LoadedDay day = buildDay({{"9:00", "15", "Grade 1", "Ann", "11"},
                                    {"09:00", "15", "Grade 1", "Bob", "12"},
                                    {"09:15", "20", "Tap", "Cy", "13"},
                                    {"09:15", "10", "Primary", "Di", "14"},
                                    {"09:34", "10", "Primary", "Ed", "15"}});
    ASSERT_EQ(day.Rows.size(), 4);
    EXPECT_EQ(day.Rows[0].Pupils, "2");
    EXPECT_EQ(day.Rows[0].Names, "Ann, Bob");
    EXPECT_EQ(day.Rows[0].Ids, "11, 12");
    EXPECT_EQ(day.Rows[1].Exam, "Tap");
    EXPECT_EQ(day.Rows[2].Exam, "Primary");
    EXPECT_EQ(day.Rows[2].Time, "09:15");
    // The second 09:15 exam lasts 10 minutes, to 09:25, and the next entry is at 09:34. That
    // leaves 9 minutes, just short of a break.
    EXPECT_EQ(day.Rows[2].Extra, "9"); // the gap after it is worked out
    // The two escapes are Unicode direction isolates around the inserted time. They are invisible
    // on the screen but part of the text, so the comparison needs them.
    EXPECT_EQ(day.Status, "There are two different exams at \u206809:15\u2069");
    EXPECT_EQ(day.TimedEntries, 5);
    // The second exam at one time and every row after it are marked.
    EXPECT_EQ(marks(*calculateTimes(day.StartTime, day.Rows)),
              QList<bool>({false, false, true, true}));
    EXPECT_TRUE(buildDay({}).Rows.isEmpty());
    EXPECT_EQ(buildDay({}).StartTime, "");
}

TEST_F(ExamTimetable, ANewRowStartsAfterTheStoredTimeOfTheRowBefore) {
    // The third row has no time and the fourth has an extra that is no number, so the rows after
    // them show what each does to a new row.
    const QList<Row> day = {slot("09:00", "15", "5", "Grade 1"),
                            breakRow(QStringLiteral("09:20"), QStringLiteral("10")),
                            slot("", "15", "", "Grade 2"), slot("09:40", "20", "x", "Tap")};
    const struct {
        const char* name;
        int position;
        const char* start;
        const char* time;
        bool ok;
        int messages;
    } cases[] = {
        {"first row: the start", 1, "8:30", "08:30", true, 0},
        {"appended to none: the start", -1, "08:30", "08:30", true, 0},
        {"first row without a start", 1, "", "", false, 1},
        {"after a slot with extra", 2, "", "09:20", true, 0},
        {"after a break", 3, "", "09:30", true, 0},
        {"after a row without a time", 4, "", "", false, 0},
        {"after an extra that is no number", 5, "", "10:00", true, 1},
    };
    for (const auto& c : cases) {
        const DeterminedTime t = determineTime(day, c.position, QString::fromLatin1(c.start));
        EXPECT_EQ(t.Time, c.time) << c.name;
        EXPECT_EQ(t.OK, c.ok) << c.name;
        EXPECT_EQ(t.Messages.size(), c.messages) << c.name;
    }
    EXPECT_EQ(determineTime(day, 1, QString()).Messages,
              QStringList({"Please enter a valid start time"}));
    EXPECT_EQ(determineTime(day, 5, QString()).Messages,
              QStringList({"Please enter a valid whole number for Extra"}));
}

TEST_F(ExamTimetable, EntriesFillSlotsAndBreaks) {
    const Selection grade1{QStringLiteral("Grade 1"),
                           QStringLiteral("10"),
                           {QStringLiteral("Ann"), QStringLiteral("Bob")},
                           {QStringLiteral("21"), QStringLiteral("22")}};
    // Copies the selection and changes its duration alone, so the break cases differ from each
    // other in nothing else.
    auto with = [&](const char* duration) {
        Selection s = grade1;
        s.Duration = QString::fromLatin1(duration);
        return s;
    };
    const Row tenMinuteBreak = breakRow(QStringLiteral("10:00"), QStringLiteral("10"));
    // The break runs 10 minutes from 10:00. An exam of 6 minutes leaves a break of 4 at 10:06, one
    // of 15 uses it up without a remainder, and a blank duration is still placed, with its own
    // status. The first case adds two pupils to the two already there.
    const struct {
        const char* name;
        Row target;
        Selection selection;
        const char* status;
        const char* pupils;
        const char* remainder; // "time|minutes" or ""
    } cases[] = {
        {"a slot of the same exam", slot("09:00", "10", "", "Grade 1", "5, 6"), grade1,
         "Pupil added to the exam", "4", ""},
        {"a break of the exam's length", tenMinuteBreak, grade1, "Pupil replaces the break", "2",
         ""},
        {"a shorter exam leaves a break", tenMinuteBreak, with("6"),
         "Pupil inserted, break changed", "2", "10:06|4"},
        {"a longer exam takes the whole break", tenMinuteBreak, with("15"), "Pupil replaces break",
         "2", ""},
        {"no duration", tenMinuteBreak, with(""), "Pupil added, but no duration found", "2", ""},
    };
    for (const auto& c : cases) {
        const Placement p = placeEntries(c.target, c.selection);
        EXPECT_EQ(p.Refusal, "") << c.name;
        EXPECT_EQ(p.Status, c.status) << c.name;
        EXPECT_EQ(p.NewRow.Pupils, c.pupils) << c.name;
        // Whatever is placed takes over the time of its target, so no new time has to be worked
        // out.
        EXPECT_EQ(p.NewRow.Time, c.target.Time) << c.name;
        EXPECT_EQ(p.NewRow.Exam, "Grade 1") << c.name;
        EXPECT_FALSE(p.NeedsTime) << c.name;
        const QString remainder =
            p.Remainder ? p.Remainder->Time + QLatin1Char('|') + p.Remainder->Extra : QString();
        EXPECT_EQ(remainder, c.remainder) << c.name;
    }
    // New entries go behind those already in the slot, and the slot's own extra is kept.
    // ExistingCount is the number of pupils before the addition.
    const Placement added = placeEntries(slot("09:00", "10", "3", "Grade 1", "5, 6"), grade1);
    EXPECT_EQ(added.NewRow.Ids, "5, 6, 21, 22");
    EXPECT_EQ(added.NewRow.Names, "5, 6, Ann, Bob");
    EXPECT_EQ(added.NewRow.Extra, "3");
    EXPECT_EQ(added.ExistingCount, 2);

    const Placement other = placeEntries(slot("09:00", "20", "", "Tap"), grade1);
    EXPECT_TRUE(other.Refusal.startsWith("The current position is not for the selected exams. "));

    // An empty row has no time to take over, so the caller is told to find one; the duration then
    // comes from the selection.
    const Placement fresh = placeEntries(Row(), grade1);
    EXPECT_TRUE(fresh.NeedsTime);
    EXPECT_EQ(fresh.NewRow.Duration, "10");
    EXPECT_EQ(fresh.NewRow.Ids, "21, 22");
    EXPECT_EQ(fresh.ExistingCount, 0);

    // The running order is a 16-bit number in the database: a slot that
    // would pass it is refused, never wrapped.
    Row full = slot("09:00", "10", "", "Grade 1");
    // One place is left below the limit and the selection brings two pupils, so the total would be
    // one too many.
    full.Pupils = QString::number(MaxOrder - 1);
    EXPECT_TRUE(placeEntries(full, grade1).Refusal.contains("32767"));
}

TEST_F(ExamTimetable, ASlotsIdsAreReadBackWhole) {
    QStringList twentyOne;
    // The ids 101 to 121, a list long enough to show that nothing is cut off at twenty.
    std::vector<qint64> expected21;
    for (int i = 1; i <= 21; ++i) {
        twentyOne << QString::number(100 + i);
        expected21.push_back(100 + i);
    }
    // The result has as many ids as the count asks for. With a comma missing, the first and last
    // items keep their places and the middle one is 0. An item that is no number becomes -1, and
    // it is counted as bad unless it is the last.
    const struct {
        const char* name;
        qint64 count;
        QString list;
        std::vector<qint64> ids;
        int bad;
    } cases[] = {
        {"none", 0, QString(), {}, 0},
        {"one", 1, QStringLiteral("42"), {42}, 0},
        {"a missing comma", 3, QStringLiteral("5, 7"), {5, 0, 7}, 0},
        {"an item that is no number", 3, QStringLiteral("5, x, 7"), {5, -1, 7}, 1},
        {"a last item that is no number", 2, QStringLiteral("5, "), {5, -1}, 0},
        {"twenty-one", 21, twentyOne.join(QStringLiteral(", ")), expected21, 0},
    };
    for (const auto& c : cases) {
        const ExtractedIds got = extractResultIds(c.count, c.list);
        EXPECT_EQ(got.Ids, c.ids) << c.name;
        EXPECT_EQ(got.BadItems, c.bad) << c.name;
    }
}

TEST_F(ExamTimetable, RowsTravelAsEightValues) {
    const Row r = slot("09:00", "15", "2", "Grade 1", "3, 4");
    const QVariantList values = r.values();
    // The eight values are the form in which a row is passed on, so a field added to Row must
    // appear in values() and fromValues() alike, in the same place.
    ASSERT_EQ(values.size(), Row::ColumnCount);
    QStringList texts;
    for (const QVariant& v : values)
        texts << v.toString();
    EXPECT_EQ(Row::fromValues(texts), r);
    EXPECT_FALSE(r.isBreak());
    EXPECT_TRUE(breakRow(QStringLiteral("10:00"), QStringLiteral("10")).isBreak());
    // The break's length stands in the fourth value, the extra, and the duration before it stays
    // empty. That is what lets calculateTimes add it like any other extra.
    EXPECT_EQ(breakRow(QStringLiteral("10:00"), QStringLiteral("10")).values(),
              QVariantList({"", "10:00", "", "10", "", "BREAK", "", ""}));
}

} // namespace
