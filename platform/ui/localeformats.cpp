#include "platform/ui/localeformats.h"

#include <algorithm>

namespace ui {

namespace {

struct LocaleState {
    std::optional<QLocale> locale;
    std::optional<LocaleItems> items;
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

void setFormatLocale(std::optional<QLocale> locale) {
    state().locale = std::move(locale);
}

QLocale formatLocale() {
    return state().locale ? *state().locale : QLocale::system();
}

void setLocaleItems(std::optional<LocaleItems> items) {
    state().items = std::move(items);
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
    if (state().items)
        return *state().items;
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

QString formatDateTime(const QDateTime& value, const QString& format) {
    const QLocale loc = formatLocale();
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
            else if (n == 3)
                out += loc.monthName(date.month(), QLocale::ShortFormat);
            else
                out += n == 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
                              : QString::number(date.month());
        } else if (c == u'n' || c == u'm') {
            out += n >= 2 ? QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'))
                          : QString::number(time.minute());
            afterHour = false;
        } else if (c == u'y') {
            if (n >= 3)
                out += QString::number(date.year());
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
    return formatDateTime(QDateTime(QDate(1899, 12, 30), value), format);
}

QString shortDate(const QDate& value) {
    return formatLocale().toString(value, QLocale::ShortFormat);
}

QString generalDateTime(const QDateTime& value) {
    const QLocale loc = formatLocale();
    // The long time without its time zone.
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    QString cleaned;
    bool quoted = false;
    for (QChar c : timeFormat) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        cleaned += c;
    }
    QString text = shortDate(value.date()) + u' ' + loc.toString(value.time(), cleaned.trimmed());
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

} // namespace ui
