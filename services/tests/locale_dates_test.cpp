// Every date and time the program shows reads back as the same value in the
// user's locale: the formats come from the program's own start-up step and
// are read by the reader every screen, the grids and the import use.
#include "platform/data/recordsource.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QDate& d, std::ostream* os) {
    *os << d.toString(Qt::ISODate).toStdString();
}
inline void PrintTo(const QDateTime& d, std::ostream* os) {
    *os << d.toString(Qt::ISODate).toStdString();
}
QT_END_NAMESPACE

namespace {

class LocaleDates : public ::testing::Test {
protected:
    void TearDown() override {
        ui::setFormatLocale(std::nullopt);
        ui::setLocaleItems(std::nullopt);
        Glob_Formats = Display_Formats();
    }
    // The locale as a user's desktop sets it, and the formats start-up
    // builds from it.
    static void startIn(const QLocale& locale) {
        ui::setFormatLocale(locale);
        ui::setLocaleItems(std::nullopt);
        Glob_Date_Time_Formats();
    }
};

const QLocale Locales[] = {
    QLocale::c(),
    QLocale(QLocale::English, QLocale::UnitedKingdom),
    QLocale(QLocale::English, QLocale::UnitedStates),
    QLocale(QLocale::English, QLocale::Australia),
    QLocale(QLocale::German, QLocale::Germany),
    QLocale(QLocale::French, QLocale::France),
    QLocale(QLocale::Dutch, QLocale::Netherlands),
    // Dates and times both separated by a dot.
    QLocale(QLocale::Finnish, QLocale::Finland),
    QLocale(QLocale::NorwegianBokmal, QLocale::Norway),
};

QList<QDate> catchingDates() {
    QList<QDate> dates;
    for (int year : {1930, 1999, 2000, 2029, 2030}) {
        for (auto [month, day] : {std::pair{1, 1}, {9, 1}, {12, 31}})
            dates << QDate(year, month, day);
        if (QDate::isLeapYear(year))
            dates << QDate(year, 2, 29);
    }
    return dates;
}

db::Value readBack(const QString& text) {
    return data::valueFromText(text, db::DataType::Date);
}

TEST_F(LocaleDates, EveryStartUpDateFormatReadsBackAsTheSameDay) {
    for (const QLocale& locale : Locales) {
        startIn(locale);
        const std::pair<const char*, QString> formats[] = {
            {"Fmt_Long_Date", Glob_Formats.Fmt_Long_Date},
            {"Fmt_Date", Glob_Formats.Fmt_Date},
        };
        for (const auto& [name, format] : formats) {
            for (const QDate& date : catchingDates()) {
                const QString text = ui::formatDate(date, format);
                SCOPED_TRACE(locale.name().toStdString() + " " + name + " " + text.toStdString());
                const db::Value v = readBack(text);
                ASSERT_EQ(v.type(), db::DataType::Date);
                EXPECT_EQ(v.toQDate(), date);
                EXPECT_EQ(v.toQDateTime().time(), QTime(0, 0));
            }
        }
    }
}

TEST_F(LocaleDates, TheDayMonthFormatReadsBackAsTheSameDayOfThisYear) {
    for (const QLocale& locale : Locales) {
        startIn(locale);
        if (Glob_Formats.Fmt_Day_Month.isEmpty())
            continue;
        for (const QDate& date : catchingDates()) {
            // No year to read: the day must be one of this year.
            if (!QDate(QDate::currentDate().year(), date.month(), date.day()).isValid())
                continue;
            const QString text = ui::formatDate(date, Glob_Formats.Fmt_Day_Month);
            SCOPED_TRACE(locale.name().toStdString() + " " + text.toStdString());
            const db::Value v = readBack(text);
            ASSERT_EQ(v.type(), db::DataType::Date);
            const QDate read = v.toQDate();
            EXPECT_EQ(read.day(), date.day());
            EXPECT_EQ(read.month(), date.month());
            EXPECT_EQ(read.year(), QDate::currentDate().year());
        }
    }
}

TEST_F(LocaleDates, EveryStartUpTimeFormatReadsBackAsTheSameTime) {
    const QTime times[] = {QTime(0, 0),  QTime(0, 30),  QTime(9, 5),  QTime(11, 59),
                           QTime(12, 0), QTime(12, 59), QTime(13, 0), QTime(23, 59)};
    for (const QLocale& locale : Locales) {
        startIn(locale);
        const std::pair<const char*, QString> formats[] = {
            {"Fmt_Time", Glob_Formats.Fmt_Time},
            {"Fmt_Time_AmPm", Glob_Formats.Fmt_Time_AmPm},
        };
        for (const auto& [name, format] : formats) {
            for (const QTime& time : times) {
                const QString text = ui::formatTime(time, format);
                SCOPED_TRACE(locale.name().toStdString() + " " + name + " " + text.toStdString());
                const db::Value v = readBack(text);
                ASSERT_EQ(v.type(), db::DataType::Date);
                EXPECT_EQ(v.toQDateTime(), QDateTime(QDate(1899, 12, 30), time));
            }
        }
    }
}

// A box bound without a format shows the locale's own short date, time or
// both; that too must read back.
TEST_F(LocaleDates, TheTextsOfBoxesWithoutAFormatReadBack) {
    for (const QLocale& locale : Locales) {
        startIn(locale);
        for (const QDate& date : catchingDates()) {
            for (const QDateTime& value :
                 {QDateTime(date, QTime(0, 0)), QDateTime(date, QTime(18, 45, 30)),
                  QDateTime(QDate(1899, 12, 30), QTime(7, 15))}) {
                const QString text = data::formatValue(db::Value::fromDateTime(value), QString());
                SCOPED_TRACE(locale.name().toStdString() + " " + text.toStdString());
                const db::Value v = readBack(text);
                ASSERT_EQ(v.type(), db::DataType::Date);
                EXPECT_EQ(v.toQDateTime(), value);
            }
        }
    }
}

// One window for a year typed with two digits: 00-29 in this century,
// 30-99 in the last, whatever form the date is typed in.
TEST_F(LocaleDates, TwoDigitYearsReadInOneWindow) {
    struct Case {
        QLocale locale;
        const char* typed;
        QDate expected;
    };
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {gb, "1/9/29", QDate(2029, 9, 1)},     {gb, "1/9/30", QDate(1930, 9, 1)},
        {gb, "31/12/99", QDate(1999, 12, 31)}, {gb, "1/1/00", QDate(2000, 1, 1)},
        {gb, "30/6/19", QDate(2019, 6, 30)},   {gb, "1/9/25", QDate(2025, 9, 1)},
        {gb, "01/Sept/29", QDate(2029, 9, 1)}, {gb, "01 Sep 30", QDate(1930, 9, 1)},
        {us, "9/1/29", QDate(2029, 9, 1)},     {us, "9/1/30", QDate(1930, 9, 1)},
        {us, "12/31/99", QDate(1999, 12, 31)}, {us, "Jan/01/00", QDate(2000, 1, 1)},
        {de, "1.9.29", QDate(2029, 9, 1)},     {de, "31.12.99", QDate(1999, 12, 31)},
        {de, "1.1.00", QDate(2000, 1, 1)},     {de, "1.9.30", QDate(1930, 9, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        startIn(c.locale);
        const db::Value v = readBack(QString::fromLatin1(c.typed));
        ASSERT_EQ(v.type(), db::DataType::Date);
        EXPECT_EQ(v.toQDate(), c.expected);
    }
}

// What reads as no date stays text, for the engine to refuse.
TEST_F(LocaleDates, TextThatIsNoDateIsNotReadAsOne) {
    startIn(QLocale(QLocale::English, QLocale::UnitedKingdom));
    for (const char* typed : {"Sept", "12", "1/2", "31/2/2026", "32/1/2026", "1 Foo 2026", "25:00",
                              "13:00 pm", "1/9/0025", "1/9/12345"}) {
        SCOPED_TRACE(typed);
        EXPECT_NE(readBack(QString::fromLatin1(typed)).type(), db::DataType::Date);
    }
}

} // namespace
