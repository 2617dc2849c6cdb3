#include "platform/ui/localeformats.h"

#include "platform/db/typednumbers.h"
#include "platform/db/value.h"
#include "platform/ui/UI_Seams.h"

#include <QRegularExpression>

#include <algorithm>

namespace ui {

namespace {

struct LocaleState {
    void (*buildFormats)() = nullptr;
};

LocaleState& state() {
    static LocaleState s;
    return s;
}

// A run of one pattern letter in a Qt date or time format, outside quotes.
struct Run {
    QChar letter;
    int start;
    int length;
};

QList<Run> runsOf(const QString& format) {
    QList<Run> runs;
    bool quoted = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (quoted || !c.isLetter()) {
            ++i;
            continue;
        }
        int j = i;
        while (j < format.size() && format.at(j) == c)
            ++j;
        runs.append({c, i, j - i});
        i = j;
    }
    return runs;
}

bool isDateField(const Run& r) {
    return (r.letter == u'd' && r.length <= 2) || r.letter == u'M' || r.letter == u'y';
}

// 0 month-day-year, 1 day-month-year, 2 year-month-day.
int orderOf(const QString& format) {
    int day = -1, month = -1, year = -1;
    for (const Run& r : runsOf(format)) {
        if (r.letter == u'd' && r.length <= 2 && day < 0)
            day = r.start;
        else if (r.letter == u'M' && month < 0)
            month = r.start;
        else if (r.letter == u'y' && year < 0)
            year = r.start;
    }
    if (year >= 0 && (day < 0 || year < day) && (month < 0 || year < month))
        return 2;
    if (month >= 0 && day >= 0 && month < day)
        return 0;
    return 1;
}

// The literal text between the first two fields of the given kinds.
QString separatorOf(const QString& format, bool (*isField)(const Run&)) {
    QList<Run> fields;
    for (const Run& r : runsOf(format))
        if (isField(r))
            fields.append(r);
    if (fields.size() < 2)
        return QString();
    const int from = fields[0].start + fields[0].length;
    QString sep = format.mid(from, fields[1].start - from);
    sep.remove(u'\'');
    return sep;
}

bool isTimeField(const Run& r) {
    return r.letter == u'h' || r.letter == u'H' || r.letter == u'm' || r.letter == u's';
}

} // namespace

QLocale formatLocale() {
    if (seam::UiSide* standIn = seam::uiSide())
        if (std::optional<QLocale> locale = standIn->formatLocale())
            return *locale;
    return QLocale::system();
}

namespace {
// The engine reads a text of the school's file as a number, and rounds the
// amounts it stores to the office's money unit, in the locale the screens
// read typed numbers in, so that "150,50" typed on a screen and read by a
// stored query is one amount.
[[maybe_unused]] const bool engineReadsInFormatLocale =
    (db::setOfficeLocaleSource(&formatLocale), true);
} // namespace

QString weekdayName(int day, const QLocale& locale) {
    if (day < 1 || day > 7)
        return {};
    // Qt counts from Monday (1) to Sunday (7).
    return locale.dayName(day == 1 ? 7 : day - 1, QLocale::LongFormat);
}

void setDisplayFormatsBuilder(void (*build)()) {
    state().buildFormats = build;
}

void buildDisplayFormats() {
    if (state().buildFormats)
        state().buildFormats();
}

namespace {
// Qt's time formats mark the designator with a or A.
bool usesDesignator(const QString& format) {
    const QList<Run> runs = runsOf(format);
    return std::any_of(runs.begin(), runs.end(),
                       [](const Run& r) { return r.letter == u'a' || r.letter == u'A'; });
}
} // namespace

LocaleItems localeItems() {
    if (seam::UiSide* standIn = seam::uiSide())
        if (std::optional<LocaleItems> items = standIn->localeItems())
            return *items;
    const QLocale loc = formatLocale();
    const QString shortDate = loc.dateFormat(QLocale::ShortFormat);
    const QString longDate = loc.dateFormat(QLocale::LongFormat);
    LocaleItems items;
    items.dateSeparator = separatorOf(shortDate, isDateField);
    items.shortDateOrder = orderOf(shortDate);
    items.longDateOrder = orderOf(longDate);
    const QString shortTime = loc.timeFormat(QLocale::ShortFormat);
    items.timeSeparator = separatorOf(shortTime, isTimeField);
    items.twelveHour = usesDesignator(shortTime);
    return items;
}

DateLayout officeDateLayout() {
    const LocaleItems items = localeItems();
    DateLayout layout;
    layout.separator = items.dateSeparator;
    layout.order = items.shortDateOrder != items.longDateOrder ? 1 : items.longDateOrder;
    return layout;
}

namespace {

QString digits(int n, int width) {
    QString s = QString::number(n);
    if (s.size() < width)
        s.prepend(QString(width - s.size(), u'0'));
    return s;
}

QString wholeYear(const QDate& date) {
    const int y = date.year();
    return y >= 0 ? digits(y, 4) : date.toString(QStringLiteral("yyyy"));
}

// A date format the screens lay their dates out in: the day, the month and
// the year once each (dd, mmm or mm, yyyy) in one of the three orders, with
// separators that hold no format code between them.
struct LaidOutFormat {
    int order = 1;
    QString separator1, separator2;
    bool monthDigits = false;
};

std::optional<LaidOutFormat> laidOutFormat(const QString& format) {
    QList<std::pair<QChar, qsizetype>> fields; // letter and length
    QStringList separators;
    QString between;
    const QString lower = format.toLower();
    for (qsizetype i = 0; i < lower.size();) {
        const QChar c = lower.at(i);
        if (!c.isLetter()) {
            between += format.at(i++);
            continue;
        }
        qsizetype j = i;
        while (j < lower.size() && lower.at(j) == c)
            ++j;
        if (fields.isEmpty() ? !between.isEmpty() : between.isEmpty())
            return std::nullopt;
        if (!fields.isEmpty())
            separators << between;
        between.clear();
        fields.append({c, j - i});
        i = j;
    }
    if (fields.size() != 3 || !between.isEmpty())
        return std::nullopt;
    QString letters;
    for (const auto& [letter, length] : fields) {
        const bool fits = (letter == u'd' && length == 2) || (letter == u'y' && length == 4) ||
                          (letter == u'm' && (length == 2 || length == 3));
        if (!fits)
            return std::nullopt;
        letters += letter;
    }
    LaidOutFormat laid;
    if (letters == QLatin1String("mdy"))
        laid.order = 0;
    else if (letters == QLatin1String("dmy"))
        laid.order = 1;
    else if (letters == QLatin1String("ymd"))
        laid.order = 2;
    else
        return std::nullopt;
    for (const auto& [letter, length] : fields)
        if (letter == u'm')
            laid.monthDigits = length == 2;
    laid.separator1 = separators[0];
    laid.separator2 = separators[1];
    return laid;
}

} // namespace

DateWriter::DateWriter(const QLocale& locale) {
    for (int m = 1; m <= 12; ++m)
        months_ << locale.monthName(m, QLocale::ShortFormat);
}

QString DateWriter::write(const QDate& date, int order, const QString& separator1,
                          const QString& separator2, bool monthDigits) const {
    const QString day = digits(date.day(), 2);
    const QString month = monthDigits ? digits(date.month(), 2) : months_.value(date.month() - 1);
    const QString year = wholeYear(date);
    const auto join = [](const QString& a, const QString& separator) {
        if (a.endsWith(u'.') && separator.startsWith(u'.'))
            return a + separator.mid(1);
        return a + separator;
    };
    switch (order) {
    case 0:
        return join(month, separator1) + day + separator2 + year;
    case 2:
        return year + separator1 + join(month, separator2) + day;
    default:
        return day + separator1 + join(month, separator2) + year;
    }
}

namespace {

// The writer of the locale's dates, made again only when the locale
// changes: reading its twelve month names costs many times the writing.
const DateWriter& dateWriter(const QLocale& loc) {
    thread_local QLocale written = QLocale::c();
    thread_local std::optional<DateWriter> writer;
    if (!writer || written != loc) {
        writer.emplace(loc);
        written = loc;
    }
    return *writer;
}

} // namespace

QString formatDateTime(const QDateTime& value, const QString& format) {
    const QLocale loc = formatLocale();
    if (const std::optional<LaidOutFormat> laid = laidOutFormat(format))
        return dateWriter(loc).write(value.date(), laid->order, laid->separator1, laid->separator2,
                                     laid->monthDigits);
    const QDate date = value.date();
    const QTime time = value.time();
    const QString lower = format.toLower();
    const bool twelveHour =
        lower.contains(QLatin1String("ampm")) || lower.contains(QLatin1String("am/pm"));
    QString out;
    bool afterHour = false; // an m right after an hour is a minute
    auto count = [&](int i, QChar c) {
        int n = 0;
        while (i + n < lower.size() && lower.at(i + n) == c)
            ++n;
        return n;
    };
    for (int i = 0; i < lower.size();) {
        const QChar c = lower.at(i);
        if (lower.mid(i, 4) == QLatin1String("ampm") || lower.mid(i, 5) == QLatin1String("am/pm")) {
            out += time.hour() < 12 ? loc.amText() : loc.pmText();
            i += lower.mid(i, 4) == QLatin1String("ampm") ? 4 : 5;
            continue;
        }
        const int n = count(i, c);
        if (c == u'd') {
            if (n >= 4)
                out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
                              : QString::number(date.day());
            afterHour = false;
        } else if (c == u'm' && !(afterHour && n <= 2)) {
            if (n >= 4)
                out += loc.monthName(date.month(), QLocale::LongFormat);
            else if (n == 3) {
                const QString abbreviation = loc.monthName(date.month(), QLocale::ShortFormat);
                out += abbreviation;
                // An abbreviation that ends in a full stop ("Sept.") before the
                // format's own ("dd.mmm.yyyy"): the stop is written once.
                if (abbreviation.endsWith(u'.') && i + n < lower.size() && lower.at(i + n) == u'.')
                    ++i;
            } else
                out += n == 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
                              : QString::number(date.month());
        } else if (c == u'n' || c == u'm') {
            out += n >= 2 ? QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'))
                          : QString::number(time.minute());
            afterHour = false;
        } else if (c == u'y') {
            if (n >= 3)
                out += wholeYear(date);
            else
                out += QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
        } else if (c == u'h') {
            int h = time.hour();
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out +=
                n >= 2 ? QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')) : QString::number(h);
            afterHour = true;
        } else if (c == u's') {
            out += n >= 2 ? QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'))
                          : QString::number(time.second());
        } else {
            out += format.mid(i, n);
        }
        i += n;
    }
    return out;
}

QString formatDate(const QDate& value, const QString& format) {
    return formatDateTime(QDateTime(value, QTime(0, 0)), format);
}

QString formatTime(const QTime& value, const QString& format) {
    return formatDateTime(QDateTime(db::dayZero(), value), format);
}

// --- Reading dates and times -------------------------------------------------------

namespace {

// A character of a name: a letter, or a mark combined with one (the vowel
// signs of a Devanagari month name).
bool isWordCharacter(QChar c) {
    return c.isLetter() || c.isMark();
}

// A name as typed names are compared: lower case, letters and their marks
// only ("Sept." and "sept" are the same abbreviation).
QString folded(const QString& name) {
    QString out;
    for (const QChar c : name.toLower())
        if (isWordCharacter(c))
            out += c;
    return out;
}

// The month a word names in the locale or in English; 0 for none. Beside
// the locale's own names and abbreviations, the first three or more letters
// of one month's full name are taken.
int monthNamed(const QString& word, const QLocale& loc) {
    const QString w = folded(word);
    if (w.isEmpty())
        return 0;
    const QLocale locales[] = {loc, QLocale::c()};
    for (const QLocale& l : locales)
        for (int m = 1; m <= 12; ++m)
            for (const QString& name :
                 {l.monthName(m, QLocale::LongFormat), l.monthName(m, QLocale::ShortFormat),
                  l.standaloneMonthName(m, QLocale::LongFormat),
                  l.standaloneMonthName(m, QLocale::ShortFormat)})
                if (folded(name) == w)
                    return m;
    int found = 0;
    if (w.size() >= 3)
        for (const QLocale& l : locales)
            for (int m = 1; m <= 12; ++m)
                if (folded(l.monthName(m, QLocale::LongFormat)).startsWith(w)) {
                    if (found && found != m)
                        return 0;
                    found = m;
                }
    return found;
}

bool isDayName(const QString& word, const QLocale& loc) {
    const QString w = folded(word);
    const QLocale locales[] = {loc, QLocale::c()};
    for (const QLocale& l : locales)
        for (int d = 1; d <= 7; ++d)
            if (folded(l.dayName(d, QLocale::LongFormat)) == w ||
                folded(l.dayName(d, QLocale::ShortFormat)) == w)
                return true;
    return false;
}

// 0 morning, 1 afternoon, -1 no designator, -2 a text that is none.
int designatorOf(const QString& text, const QLocale& loc) {
    const QString w = folded(text);
    if (w.isEmpty() && text.trimmed().isEmpty())
        return -1;
    if (w == folded(loc.amText()) || w == QLatin1String("am") || w == QLatin1String("a"))
        return 0;
    if (w == folded(loc.pmText()) || w == QLatin1String("pm") || w == QLatin1String("p"))
        return 1;
    return -2;
}

struct Number {
    int value;
    qsizetype digits;
    bool apostrophe = false; // written after an apostrophe: a year of two digits
};

// A minus before a number is a sign, and no date holds one: '-' reads as a
// separator only where it alone stands between two parts and does not hang
// on the number after it ("1 -9 2025"). Where '-' is the locale's separator,
// or in the ISO form, it stands so.
bool isMinus(QChar c) {
    return c == u'-' || c == QChar(0x2212);
}

// The apostrophe that stands for the century of a two-digit year ("1/9/'25",
// "1 Sept '25"), as typed or as a word processor turns it.
bool isApostrophe(QChar c) {
    return c == u'\'' || c == QChar(0x2019);
}

bool gapHoldsSign(const QString& text, qsizetype from, qsizetype to) {
    QString marks;
    for (qsizetype i = from; i < to; ++i)
        // Spaces, the locale's direction marks and a year's apostrophe
        // stand beside a separator without being one.
        if (!text.at(i).isSpace() && text.at(i).category() != QChar::Other_Format &&
            !isApostrophe(text.at(i)))
            marks += text.at(i);
    if (!std::any_of(marks.begin(), marks.end(), isMinus))
        return false;
    if (from == 0 || to == text.size() || marks.size() != 1 || marks.at(0) != u'-')
        return true;
    const qsizetype minus = text.indexOf(u'-', from);
    return text.at(minus - 1).isSpace() && !text.at(minus + 1).isSpace();
}

bool fits(const DateForm& form, bool monthNamed, const QList<Number>& numbers, int order) {
    if (form.monthNamed != monthNamed || qsizetype(form.numbers) != numbers.size())
        return false;
    if (form.order >= 0 && form.order != order)
        return false;
    const qsizetype first = numbers.front().digits;
    switch (form.firstDigits) {
    case DateForm::UpToTwo:
        return first <= 2;
    case DateForm::ThreeOrFour:
        return first > 2;
    case DateForm::AnyDigits:
        break;
    }
    return true;
}

QString withAsciiDigits(const QString& text);

// Letters or digits: a part a name may not be cut from.
bool isNamePart(QChar c) {
    return c.isDigit() || isWordCharacter(c);
}

// A month's name that holds more than letters - a number ("1月", "thg 1"),
// a blank ("de gen.") or a full stop inside it ("ม.ค.") - as the long date
// writes it is found whole, longest first (so that "11月" is never read as
// "1月"), and taken out of the text, which is then read for its numbers
// alone; the month it names, 0 for none. A name of letters alone is left to
// be read as a word.
int takeComposedMonthName(QString& text, const QLocale& loc) {
    struct Name {
        QString text;
        int month;
    };
    std::vector<Name> names;
    for (int m = 1; m <= 12; ++m)
        for (const QLocale::FormatType f : {QLocale::LongFormat, QLocale::ShortFormat})
            for (const QString& written : {loc.monthName(m, f), loc.standaloneMonthName(m, f)}) {
                const QString name = withAsciiDigits(written).trimmed();
                const QString core = name.endsWith(u'.') ? name.chopped(1) : name;
                if (core.isEmpty() || std::all_of(core.begin(), core.end(), isWordCharacter))
                    continue;
                names.push_back({name, m});
                if (core.size() != name.size())
                    names.push_back({core, m});
            }
    std::stable_sort(names.begin(), names.end(),
                     [](const Name& a, const Name& b) { return a.text.size() > b.text.size(); });
    for (const Name& n : names)
        for (qsizetype at = text.indexOf(n.text, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(n.text, at + 1, Qt::CaseInsensitive)) {
            const qsizetype end = at + n.text.size();
            // Not the end of a longer number or word ("21月"), nor the start
            // of one.
            if ((at > 0 && isNamePart(text.at(at - 1)) && isNamePart(n.text.front())) ||
                (end < text.size() && isNamePart(text.at(end)) && isNamePart(n.text.back())))
                continue;
            text.replace(at, n.text.size(), QStringLiteral(" "));
            return n.month;
        }
    return 0;
}

std::optional<QDate> readDatePart(const QString& typed, const QLocale& loc, int order) {
    QList<Number> numbers;
    QString text = typed;
    int month = takeComposedMonthName(text, loc);
    qsizetype gapStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        qsizetype j = i + 1;
        if (c.isDigit() || isWordCharacter(c)) {
            if (gapHoldsSign(text, gapStart, i))
                return std::nullopt;
        }
        if (c.isDigit()) {
            // Digits of any script were written as ASCII on the way in.
            while (j < text.size() && text.at(j).isDigit())
                ++j;
            if (j - i > 4)
                return std::nullopt;
            int value = 0;
            for (qsizetype k = i; k < j; ++k)
                value = value * 10 + text.at(k).digitValue();
            numbers.append({value, j - i, i > 0 && isApostrophe(text.at(i - 1))});
            gapStart = j;
        } else if (isWordCharacter(c)) {
            while (j < text.size() && isWordCharacter(text.at(j)))
                ++j;
            const QString word = text.mid(i, j - i);
            const int m = monthNamed(word, loc);
            if (m && !month)
                month = m;
            else if (!isDayName(word, loc))
                return std::nullopt;
            // The full stop of an abbreviation ("jan.-1930") is the word's.
            gapStart = j < text.size() && text.at(j) == u'.' ? j + 1 : j;
        } else if (isApostrophe(c)) {
            // Only right before a year of two digits.
            const bool beforeYear = j + 1 < text.size() && text.at(j).isDigit() &&
                                    text.at(j + 1).isDigit() &&
                                    (j + 2 == text.size() || !text.at(j + 2).isDigit());
            if (!beforeYear)
                return std::nullopt;
        }
        i = j;
    }
    if (gapHoldsSign(text, gapStart, text.size()) || numbers.isEmpty())
        return std::nullopt;
    const auto form = std::find_if(dateForms().begin(), dateForms().end(), [&](const DateForm& f) {
        return fits(f, month != 0, numbers, order);
    });
    if (form == dateForms().end())
        return std::nullopt;
    int y = QDate::currentDate().year(), m = month, d = 0;
    for (int k = 0; k < form->numbers; ++k) {
        const Number& n = numbers[k];
        switch (form->parts[k]) {
        case DateForm::Day:
            d = n.value;
            break;
        case DateForm::Month:
            m = n.value;
            break;
        case DateForm::Year:
            y = n.digits <= 2 ? db::windowYear(n.value) : n.value;
            break;
        }
        // "'25" is a year and nothing else.
        if (n.apostrophe && form->parts[k] != DateForm::Year)
            return std::nullopt;
    }
    if (form->swapsPastTwelve && m > 12 && d <= 12)
        std::swap(m, d);
    const QDate date(y, m, d);
    if (!date.isValid() || y < 100)
        return std::nullopt;
    return date;
}

// A dash of any kind: word processors and other programs write an en dash
// or a minus sign where the user typed a hyphen.
bool isDash(char32_t c) {
    return QChar::category(c) == QChar::Punctuation_Dash || c == 0x2212;
}

// Every digit by its value, whatever its script (Arabic-Indic, full-width,
// mathematical), and every dash as '-': the rest of the reader sees ASCII
// digits and hyphens only, and the regular expressions' \d matches them. A
// dash then separates two parts as '-' does and is refused as a sign
// wherever '-' is.
QString withAsciiDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isDigit(c) && QChar::digitValue(c) >= 0)
            out += QChar(u'0' + QChar::digitValue(c));
        else if (isDash(c))
            out += u'-';
        else // as it stands: converted alone, a byte order mark would be dropped
            out += QStringView(QChar::fromUcs4(c));
    }
    return out;
}

// The marks a date or a time may hold besides decimal digits, the letters
// (and their combining marks) of names and spaces: the separators every
// form reads, and the literal marks of the locale's own formats, names and
// designators (the right-to-left mark in an Arabic short date, the Arabic
// comma in its long one). Anything else - a superscript or circled digit, a
// plus, a dash that is no separator, a format character - is no part of a
// date, and skipping it would store another day than the one typed.
bool isDateMark(QChar c, const QLocale& loc, const LocaleItems& items) {
    if (QStringLiteral("/.-,:").contains(c) || isApostrophe(c))
        return true;
    const auto holds = [c](const QString& literal) { return c != u'\'' && literal.contains(c); };
    if (holds(items.dateSeparator) || holds(items.timeSeparator) || holds(loc.amText()) ||
        holds(loc.pmText()))
        return true;
    for (const QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        for (const QString& format : {loc.dateFormat(f), loc.timeFormat(f)})
            if (holds(format))
                return true;
        for (int m = 1; m <= 12; ++m)
            if (holds(loc.monthName(m, f)) || holds(loc.standaloneMonthName(m, f)))
                return true;
        for (int d = 1; d <= 7; ++d)
            if (holds(loc.dayName(d, f)))
                return true;
    }
    return false;
}

bool holdsOnlyDateCharacters(const QString& text, const QLocale& loc, const LocaleItems& items) {
    return std::all_of(text.begin(), text.end(), [&](QChar c) {
        return (c.isDigit() && c.digitValue() >= 0) || isWordCharacter(c) || c.isSpace() ||
               isDateMark(c, loc, items);
    });
}

} // namespace

const std::vector<DateForm>& dateForms() {
    using F = DateForm;
    // Tried in this order; the first that fits is read.
    static const std::vector<DateForm> forms = {
        {true, 1, F::UpToTwo, -1, {F::Day}, false, {"1 Sept", "Sept 1", "Monday 1 September"}},
        {true, 2, F::ThreeOrFour, -1, {F::Year, F::Day}, false, {"2025 Sept 01", "2025-Sep-1"}},
        {true,
         2,
         F::UpToTwo,
         -1,
         {F::Day, F::Year},
         false,
         {"01 Sept 2025", "Sept/01/25", "September 1, 2025", "Mon 1 Sep 25"}},
        {false,
         3,
         F::ThreeOrFour,
         -1,
         {F::Year, F::Month, F::Day},
         false,
         {"2025-09-01", "2025/9/1"}},
        {false, 3, F::UpToTwo, 0, {F::Month, F::Day, F::Year}, true, {"9/1/2025", "09/01/25"}},
        {false,
         3,
         F::UpToTwo,
         1,
         {F::Day, F::Month, F::Year},
         true,
         {"1/9/2025", "01.09.25", "1-9-2025"}},
        {false, 3, F::UpToTwo, 2, {F::Year, F::Month, F::Day}, false, {"25/9/1", "25-09-01"}},
    };
    return forms;
}

std::optional<DateTimeText> readDateTime(const QString& input) {
    const QString text = withAsciiDigits(input).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QLocale loc = formatLocale();
    const LocaleItems items = localeItems();
    if (!holdsOnlyDateCharacters(text, loc, items))
        return std::nullopt;
    QString sep = QStringLiteral(":");
    if (!items.timeSeparator.trimmed().isEmpty() && items.timeSeparator != sep)
        sep += QLatin1Char('|') + QRegularExpression::escape(items.timeSeparator);
    // The time stands at the end: alone, or after the date and a blank.
    const QRegularExpression timeRe(
        QStringLiteral("(\\d{1,2})\\s*(?:%1)\\s*(\\d{1,2})(?:\\s*(?:%1)\\s*(\\d{1,2}))?(\\D*)$")
            .arg(sep));
    DateTimeText read;
    QString datePart = text;
    const QRegularExpressionMatch t = timeRe.match(text);
    const qsizetype start = t.hasMatch() ? t.capturedStart(0) : -1;
    // The locale's own day period may stand before the time, as Korea and
    // China write it ("오후 5:30", "下午5:30"), with or without a blank.
    QString before = start > 0 ? text.left(start).trimmed() : QString();
    int designatorBefore = -1;
    if (!before.isEmpty()) {
        const qsizetype blank = before.lastIndexOf(u' ');
        const QString word = folded(before.mid(blank + 1));
        designatorBefore = word.isEmpty()                 ? -1
                           : word == folded(loc.amText()) ? 0
                           : word == folded(loc.pmText()) ? 1
                                                          : -1;
        if (designatorBefore >= 0)
            before = blank < 0 ? QString() : before.left(blank).trimmed();
    }
    if (start == 0 || designatorBefore >= 0 || (start > 0 && text.at(start - 1).isSpace())) {
        int designator = designatorOf(t.captured(4), loc);
        if (designatorBefore >= 0) {
            if (designator != -1)
                return std::nullopt; // a day period on both sides
            designator = designatorBefore;
        }
        // Where dates and times share their separator, three numbers alone
        // are a date ("1.9.25").
        const bool dateLike = start == 0 && t.hasCaptured(3) && designator == -1 &&
                              items.timeSeparator == items.dateSeparator;
        if (designator != -2 && !dateLike) {
            int h = t.captured(1).toInt();
            const int mi = t.captured(2).toInt();
            const int sec = t.hasCaptured(3) ? t.captured(3).toInt() : 0;
            if (designator >= 0) {
                if (h < 1 || h > 12)
                    return std::nullopt;
                h = h % 12 + (designator == 1 ? 12 : 0);
            }
            read.time = QTime(h, mi, sec);
            if (!read.time.isValid())
                return std::nullopt;
            datePart = before;
        }
    }
    if (!datePart.isEmpty()) {
        const std::optional<QDate> date = readDatePart(datePart, loc, items.shortDateOrder);
        if (!date)
            return std::nullopt;
        read.date = *date;
    }
    return read;
}

QString shortDateFormat() {
    // A year of two digits would read back in another century ("1/1/30" is
    // 1930): the year is written whole.
    QString format = formatLocale().dateFormat(QLocale::ShortFormat);
    for (const Run& r : runsOf(format))
        if (r.letter == u'y' && r.length == 2) {
            format.insert(r.start, QStringLiteral("yy"));
            break;
        }
    return format;
}

QString shortDate(const QDate& value) {
    return formatLocale().toString(value, shortDateFormat());
}

namespace {

// The locale's time format as Qt writes it: without a time zone, and
// without a day period ('B', "下午" in Taiwan), which Qt does not write but
// shows as a "B", so that the hours run on the 24-hour clock, as they read
// back.
QString writtenTimeFormat(QLocale::FormatType type) {
    const QString timeFormat = formatLocale().timeFormat(type);
    QString cleaned;
    bool quoted = false;
    for (QChar c : timeFormat) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && (c == u't' || c == u'B'))
            continue;
        cleaned += c;
    }
    // The brackets the zone stood in ("h:mm:ss [zzzz]") go with it.
    cleaned.remove(QStringLiteral("[]"));
    cleaned.remove(QStringLiteral("()"));
    return cleaned.trimmed();
}

// The short and long time formats a date is shown with: the locale's own
// where they read back, else the hours (on the 24-hour clock), minutes and
// seconds joined by the locale's time separator. A long time whose parts
// are each followed by a word ("18時45分30秒", "오후 6시 45분 30초") or a
// designator written before the time ("오전 7:15") would not read back, and
// a date or time shown must. Worked out once a locale.
struct ShownTimes {
    QString key;
    QString shortFormat;
    QString longFormat;
};

const ShownTimes& shownTimes() {
    thread_local ShownTimes shown;
    const QLocale loc = formatLocale();
    const LocaleItems items = localeItems();
    const QString key = loc.name() + u'|' + loc.timeFormat(QLocale::ShortFormat) + u'|' +
                        loc.timeFormat(QLocale::LongFormat) + u'|' + shortDateFormat() + u'|' +
                        items.timeSeparator + u'|' + items.dateSeparator;
    if (shown.key == key)
        return shown;
    shown.key = key;
    QString separator = items.timeSeparator.trimmed();
    if (separator.isEmpty() || std::any_of(separator.begin(), separator.end(), [](QChar c) {
            return c.isLetterOrNumber() || c == u'\'';
        }))
        separator = QStringLiteral(":");
    const QString joined = u'\'' + separator + u'\'';
    const QTime probe(18, 45, 30);
    shown.shortFormat = writtenTimeFormat(QLocale::ShortFormat);
    const std::optional<DateTimeText> shortRead =
        readDateTime(loc.toString(probe, shown.shortFormat));
    if (!shortRead || shortRead->date.isValid() || shortRead->time != QTime(18, 45))
        shown.shortFormat = QStringLiteral("H") + joined + QStringLiteral("mm");
    shown.longFormat = writtenTimeFormat(QLocale::LongFormat);
    const QDate day(2000, 9, 1);
    const std::optional<DateTimeText> longRead =
        readDateTime(shortDate(day) + u' ' + loc.toString(probe, shown.longFormat));
    if (!longRead || longRead->date != day || longRead->time != probe)
        shown.longFormat =
            QStringLiteral("H") + joined + QStringLiteral("mm") + joined + QStringLiteral("ss");
    return shown;
}

} // namespace

QString shortTime(const QTime& value) {
    return formatLocale().toString(value, shownTimes().shortFormat);
}

QString generalDateTime(const QDateTime& value) {
    QString text = shortDate(value.date()) + u' ' +
                   formatLocale().toString(value.time(), shownTimes().longFormat);
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

} // namespace ui
