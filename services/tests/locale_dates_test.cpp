// Every date and time the program shows reads back as the same value in the
// user's locale: the formats come from the program's own start-up step and
// are read by the reader every screen, the grids and the import use.
#include "platform/data/recordsource.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "testsupport/days.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QDate& d, std::ostream* os) {
    *os << d.toString(Qt::ISODate).toStdString();
}
inline void PrintTo(const QDateTime& d, std::ostream* os) {
    *os << d.toString(Qt::ISODate).toStdString();
}
QT_END_NAMESPACE

using namespace Qt::StringLiterals;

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
    // Short date year first, long date month first: the screens put the day
    // first.
    QLocale(QLocale::English, QLocale::Canada),
    // Month abbreviations that hold a number, a blank or full stops; long
    // times whose parts are each followed by a word; a designator before
    // the time; a day period Qt does not write.
    QLocale(QLocale::Chinese, QLocale::China),
    QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
    QLocale(QLocale::Japanese, QLocale::Japan),
    QLocale(QLocale::Korean, QLocale::SouthKorea),
    QLocale(QLocale::Vietnamese, QLocale::Vietnam),
    QLocale(QLocale::Thai, QLocale::Thailand),
    QLocale(QLocale::Catalan, QLocale::Spain),
};

QList<QDate> catchingDates() {
    QList<QDate> dates;
    // A year below 1000 too, which must not read back as another.
    for (int year : {202, 1930, 1999, 2000, 2029, 2030}) {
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
            db::Value v;
            const testsupport::DaysOfAStep days = testsupport::daysOf([&] { v = readBack(text); });
            ASSERT_EQ(v.type(), db::DataType::Date);
            const QDate read = v.toQDate();
            EXPECT_EQ(read.day(), date.day());
            EXPECT_EQ(read.month(), date.month());
            EXPECT_THAT(read.year(), days.onEither([](QDate day) { return day.year(); }));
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

// The reader's forms are data: every example of every form reads as the day
// it stands for, in each locale whose short date order the form serves.
TEST_F(LocaleDates, EveryDateFormReadsItsExamplesWhereItApplies) {
    for (const QLocale& locale : Locales) {
        startIn(locale);
        const int order = ui::localeItems().shortDateOrder;
        for (const ui::DateForm& form : ui::dateForms()) {
            if (form.order >= 0 && form.order != order)
                continue;
            const bool withYear =
                std::find(form.parts.begin(), form.parts.begin() + form.numbers,
                          ui::DateForm::Year) != form.parts.begin() + form.numbers;
            for (const QString& example : form.examples) {
                SCOPED_TRACE(locale.name().toStdString() + " " + example.toStdString());
                db::Value v;
                const testsupport::DaysOfAStep days =
                    testsupport::daysOf([&] { v = readBack(example); });
                ASSERT_EQ(v.type(), db::DataType::Date);
                EXPECT_THAT(v.toQDate(), days.onEither([&](QDate day) {
                    return QDate(withYear ? 2025 : day.year(), 9, 1);
                }));
            }
        }
    }
}

// Digits of another script in a typed date.
QString inScript(const QString& text, char32_t zero) {
    QList<char32_t> out;
    for (const QChar c : text)
        out << (c.isDigit() ? zero + char32_t(c.digitValue()) : char32_t(c.unicode()));
    return QString::fromUcs4(out.constData(), out.size());
}

// A digit is read by its value whatever its script, or the date is refused;
// never is it read as 0 and the date stored on another day.
TEST_F(LocaleDates, DigitsOfEveryScriptAreReadByTheirValue) {
    const char32_t zeros[] = {U'\u0660', U'\u06F0', U'\u0966', U'\uFF10', U'\U0001D7CE'};
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedKingdom),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale& locale : locales) {
        startIn(locale);
        for (const QDate& date : catchingDates()) {
            for (const QString& shown :
                 {ui::shortDate(date), ui::formatDate(date, Glob_Formats.Fmt_Long_Date)}) {
                for (char32_t zero : zeros) {
                    const QString typed = inScript(shown, zero);
                    SCOPED_TRACE(locale.name().toStdString() + " " + typed.toStdString());
                    const db::Value v = readBack(typed);
                    ASSERT_EQ(v.type(), db::DataType::Date);
                    EXPECT_EQ(v.toQDate(), date);
                }
            }
        }
        // A time of day too.
        const db::Value t = readBack(inScript(QStringLiteral("10:35"), U'\uFF10'));
        ASSERT_EQ(t.type(), db::DataType::Date);
        EXPECT_EQ(t.toQDateTime(), QDateTime(QDate(1899, 12, 30), QTime(10, 35)));
    }
    startIn(QLocale(QLocale::English, QLocale::UnitedKingdom));
    for (const char* typed : {"1/9/\u0662\u0665", "1/9/\uFF12\uFF15", "\u0661/\u0669/25"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(readBack(QString::fromUtf8(typed)).toQDate(), QDate(2025, 9, 1));
    }
}

// A sign is no part of a date: '-' separates only where it alone stands
// between two parts, as the locale's separator or in the ISO form does.
TEST_F(LocaleDates, ADateWithASignIsRefused) {
    struct Case {
        const char* typed;
        bool reads;
    };
    const Case cases[] = {
        {"1/9/-25", false},      {"-1/-9/2025", false},    {"1/-9/2025", false},
        {"-1/9/2025", false},    {"1/9/2025-", false},     {"1 -9 2025", false},
        {"1/9/\u221225", false}, {"01 Sept -2025", false}, {"-2025-09-01", false},
        {"2025--09-01", false},  {"-1 Sept", false},       {"1/9/2025 -10:30", false},
        {"-10:30", false},       {"2025-09-01", true},     {"2025 - 09 - 01", true},
        {"01-Sept-2025", true},  {"2025-Sep-01", true},
    };
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedKingdom),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Dutch, QLocale::Netherlands)};
    for (const QLocale& locale : locales) {
        startIn(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.typed);
            const db::Value v = readBack(QString::fromUtf8(c.typed));
            EXPECT_EQ(v.type() == db::DataType::Date, c.reads);
            if (c.reads) {
                EXPECT_EQ(v.toQDate(), QDate(2025, 9, 1));
            }
        }
    }
    // Where '-' is the locale's own separator.
    startIn(QLocale(QLocale::Dutch, QLocale::Netherlands));
    EXPECT_EQ(readBack(QStringLiteral("1-9-2025")).toQDate(), QDate(2025, 9, 1));
}

// A date holds decimal digits, names, spaces and separators: a character
// the reader passed over would store another day than the one typed
// ("1/9/202\u2075" as 0202, "1/9/+2025" as though the "+" were not there), so the
// text is refused whole. Each hostile text is typed plain and made from the
// date as the locale shows it, in the locales the users work in.
TEST_F(LocaleDates, AStrayCharacterRefusesTheDate) {
    const QLocale locales[] = {
        QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Arabic, QLocale::Egypt),
        QLocale(QLocale::Hindi, QLocale::India),
    };
    // Before a part: signs and dashes that are no separator ('-' and the
    // minus sign are refused there as signs).
    const QString before[] = {u"+"_s,      u"\u2010"_s, u"\u2011"_s, u"\u2013"_s, u"\u2014"_s,
                              u"\uFE63"_s, u"\uFF0D"_s, u"-"_s,      u"\u2212"_s};
    // Characters that are no part of any date anywhere: format characters
    // (overrides, isolates, joiners, the byte order mark, a left-to-right
    // mark no locale here writes), a soft hyphen.
    const QString formatCharacters[] = {u"\u202E"_s, u"\u202D"_s, u"\u2066"_s, u"\u200D"_s,
                                        u"\u200B"_s, u"\uFEFF"_s, u"\u200E"_s, u"\u00AD"_s};
    // A digit written as no decimal digit: superscript, subscript, circled.
    const auto lookalikes = [](int digit) {
        const char16_t superscripts[] =
            u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
        return QList<QChar>{QChar(superscripts[digit]), QChar(char16_t(0x2080 + digit)),
                            QChar(char16_t(digit ? 0x2460 + digit - 1 : 0x24EA))};
    };
    const QDate day(2025, 9, 1);
    for (const QLocale& locale : locales) {
        startIn(locale);
        const QString shown = ui::shortDate(day);
        QStringList hostile = {u"1/9/202\u2075"_s,  u"1/9/2025\u00B2"_s, u"+1/9/2025"_s,
                               u"1/9/+2025"_s,      u"1/9/\u20102025"_s, u"\u202E5202/9/1"_s,
                               u"03/04/201\u2075"_s};
        // The year stands last in every one of these locales' short dates.
        const qsizetype year = shown.size() - 4;
        ASSERT_GE(year, 0);
        for (const QString& sign : before) {
            hostile << sign + shown << shown.left(year) + sign + shown.mid(year);
            hostile << sign + ui::formatDate(day, Glob_Formats.Fmt_Long_Date);
        }
        for (const QChar digit : lookalikes(shown.back().digitValue()))
            hostile << shown.chopped(1) + digit << shown + digit;
        for (const QChar digit : lookalikes(shown.front().digitValue()))
            hostile << QString(shown).replace(0, 1, digit);
        for (const QString& format : formatCharacters) {
            hostile << format + shown << shown + format
                    << shown.left(year) + format + shown.mid(year);
            QString reversed(shown);
            std::reverse(reversed.begin(), reversed.end());
            hostile << format + reversed;
        }
        // An apostrophe stands only for the century of a two-digit year.
        for (const QString& apostrophe : {u"'"_s, u"\u2019"_s}) {
            hostile << apostrophe + shown << shown + apostrophe
                    << shown.left(year) + apostrophe + shown.mid(year)
                    << shown.left(year) + apostrophe + shown.mid(year + 2) + u"'"_s
                    << shown.left(1) + apostrophe + shown.mid(1);
        }
        // What the locale shows reads, so what is refused is the stray character.
        // So do its parts joined by a dash of any kind (as pasted from a
        // word processor), and a two-digit year after an apostrophe.
        QStringList reading = {shown, ui::formatDate(day, Glob_Formats.Fmt_Long_Date)};
        const QString separator = QString(shown.at(year - 1));
        for (const QString& dash :
             {u"-"_s, u"\u2010"_s, u"\u2011"_s, u"\u2012"_s, u"\u2013"_s, u"\u2014"_s, u"\u2015"_s,
              u"\u2212"_s, u"\uFE63"_s, u"\uFF0D"_s}) {
            reading << QString(shown).replace(separator, dash)
                    << QString(shown).replace(separator, u" "_s + dash + u" "_s);
        }
        for (const QString& apostrophe : {u"'"_s, u"\u2019"_s})
            reading << shown.left(year) + apostrophe + shown.mid(year + 2);
        for (const QString& plain : std::as_const(reading)) {
            SCOPED_TRACE(locale.name().toStdString() + " " + plain.toStdString());
            const db::Value v = readBack(plain);
            ASSERT_EQ(v.type(), db::DataType::Date);
            EXPECT_EQ(v.toQDate(), day);
        }
        for (const QString& typed : hostile) {
            SCOPED_TRACE(locale.name().toStdString() + " " + typed.toStdString());
            EXPECT_FALSE(ui::readDateTime(typed).has_value());
            EXPECT_NE(readBack(typed).type(), db::DataType::Date);
        }
    }
}

// A month abbreviation that ends in a full stop ("Sept.") is not followed by
// the format's own ("dd.mmm.yyyy"): the long date shows one stop, and reads
// back.
TEST_F(LocaleDates, TheLongDateShowsAnAbbreviationsFullStopOnce) {
    startIn(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(Glob_Formats.Fmt_Long_Date, "dd.mmm.yyyy");
    EXPECT_EQ(ui::formatDate(QDate(2025, 9, 1), Glob_Formats.Fmt_Long_Date), "01.Sept.2025");
    EXPECT_EQ(ui::formatDate(QDate(2027, 12, 17), Glob_Formats.Fmt_Long_Date), "17.Dez.2027");
    EXPECT_EQ(ui::formatDate(QDate(2025, 5, 1), Glob_Formats.Fmt_Long_Date), "01.Mai.2025");
    // The year whole, in four digits, as the reports write it.
    EXPECT_EQ(ui::formatDate(QDate(202, 9, 1), Glob_Formats.Fmt_Long_Date), "01.Sept.0202");
    for (const QLocale& locale : Locales) {
        startIn(locale);
        for (int month = 1; month <= 12; ++month) {
            const QDate date(2025, month, 28);
            const QString text = ui::formatDate(date, Glob_Formats.Fmt_Long_Date);
            SCOPED_TRACE(locale.name().toStdString() + " " + text.toStdString());
            EXPECT_FALSE(text.contains(QStringLiteral("..")));
            EXPECT_EQ(readBack(text).toQDate(), date);
        }
    }
}

// A month abbreviation may hold more than letters: a number (Chinese,
// Japanese, Korean, Vietnamese), a blank (Catalan) or full stops inside it
// (Thai). The long date and the day and month read back as written in
// every month, since one name may stand inside another ("1月" in "11月",
// "thg 1" in "thg 12").
TEST_F(LocaleDates, MonthNamesOfMoreThanLettersReadBackAsTheirMonth) {
    for (const char* name : {"zh_CN", "zh_TW", "ja_JP", "ko_KR", "vi_VN", "th_TH", "ca_ES"}) {
        startIn(QLocale(QString::fromLatin1(name)));
        for (int month = 1; month <= 12; ++month)
            for (int day : {1, 12, 28}) {
                const QDate date(2026, month, day);
                const QString text = ui::formatDate(date, Glob_Formats.Fmt_Long_Date);
                SCOPED_TRACE(std::string(name) + " " + text.toStdString());
                const db::Value v = readBack(text);
                ASSERT_EQ(v.type(), db::DataType::Date);
                EXPECT_EQ(v.toQDate(), date);
                const QString dayMonth = ui::formatDate(date, Glob_Formats.Fmt_Day_Month);
                SCOPED_TRACE(dayMonth.toStdString());
                QDate read;
                const testsupport::DaysOfAStep days =
                    testsupport::daysOf([&] { read = readBack(dayMonth).toQDate(); });
                EXPECT_THAT(read, days.onEither([&](QDate today) {
                    return QDate(today.year(), month, day);
                }));
            }
    }
}

} // namespace
