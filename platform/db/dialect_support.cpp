/*
 * Converts values between numbers, dates and text for the SQL dialect, and formats them by named
 * or custom patterns. Dates travel as doubles: the whole part counts days from day zero and the
 * size of the fraction is the time of day. Text goes through the date and number readers, which
 * return an empty result when it does not read. formatValue() combines both readers with the
 * number and date pattern formatters and falls back to the original text. The functions keep no
 * state between calls beyond compiled expressions, but number reading and currency output depend
 * on the office settings.
 */
#include "platform/db/dialect_support.h"

#include "platform/db/money.h"
#include "platform/db/rounding.h"
#include "platform/db/typednumbers.h"
#include "platform/db/value.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace db::dialect::support {

namespace {

// Day numbers are Julian days less this one, so the day before day zero is -1.
const qint64 kDayZero = dayZero().toJulianDay();

// Goes by the number of digits typed, not by the value: "26" is placed in a century, while "0026"
// stays year 26 and is then refused by readDate().
int expandYear(int y, int digits) {
    return digits <= 2 ? windowYear(y) : y;
}

// The first three letters decide, so "Sep", "Sept" and "September" all give 9. The result 0 for an
// unknown name makes an invalid QDate later, which is how readDate() rejects it.
int monthFromName(const QString& name) {
    static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString n = name.toLower();
    if (n.size() < 3) {
        return 0;
    }
    for (int i = 0; i < 12; ++i) {
        if (n.startsWith(QLatin1String(names[i]))) {
            return i + 1;
        }
    }
    return 0;
}

// Splits off the time of day; returns false when the text holds a time that
// does not read.
bool takeTime(QString& text, std::optional<double>& fraction) {
    static const QRegularExpression re(
        QStringLiteral("(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(am|pm|a|p)?\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // An hour alone counts as a time only with am or pm beside it; otherwise the day or month
    // number of a date would be taken for one.
    static const QRegularExpression reHourOnly(QStringLiteral("\\b(\\d{1,2})\\s*(am|pm)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = re.match(text);
    int h = 0, mi = 0, s = 0;
    QString ampm;
    if (m.hasMatch()) {
        h = m.captured(1).toInt();
        mi = m.captured(2).toInt();
        s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        ampm = m.captured(4).toLower();
    } else {
        m = reHourOnly.match(text);
        if (!m.hasMatch()) {
            // No time in the text is a success: fraction stays empty and the text is left whole
            // for the date reader.
            return true;
        }
        h = m.captured(1).toInt();
        ampm = m.captured(2).toLower();
    }
    // Cuts the time out wherever it stands, so it may come before or after the date. The text is
    // already changed when a range check below fails.
    text.remove(m.capturedStart(), m.capturedLength());
    if (!ampm.isEmpty()) {
        // With am or pm the hour must be 1 to 12. 12 am becomes 0, 12 pm stays 12 and 3 pm becomes
        // 15.
        if (h < 1 || h > 12) {
            return false;
        }
        if (ampm.startsWith(QLatin1Char('p')) && h != 12) {
            h += 12;
        } else if (ampm.startsWith(QLatin1Char('a')) && h == 12) {
            h = 0;
        }
    }
    if (h > 23 || mi > 59 || s > 59) {
        return false;
    }
    // 6:30 pm is 66600 seconds, which gives about 0.7708.
    fraction = (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

// Tries the four layouts in turn. Each pattern is anchored at both ends, so stray text beside a
// date makes it unreadable instead of being ignored.
std::optional<QDate> readDate(const QString& part) {
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression mdy(
        QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{2}|\\d{4})$"));
    // A '-' separates only alone: beside a blank or another mark it would be
    // a sign on the year ("1 Sep -25").
    static const QRegularExpression dMony(
        QStringLiteral("^(\\d{1,2})(?:[/ ]+|-)([A-Za-z]+)(?:[/ ,]+|-)(\\d{2}|\\d{4})$"));
    static const QRegularExpression Mondy(
        QStringLiteral("^([A-Za-z]+)(?:[/ ]+|-)(\\d{1,2})(?:[/ ,]+|-)(\\d{2}|\\d{4})$"));
    int y = 0, mo = 0, d = 0;
    QRegularExpressionMatch m;
    if ((m = ymd.match(part)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = mdy.match(part)).hasMatch()) {
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
        y = expandYear(m.captured(3).toInt(), m.captured(3).size());
        // "13/1/2026" cannot be month first: it is read day first rather than fail.
        if (mo > 12 && d <= 12) {
            // Swapped only when the second number can be a month; "13/14/2026" is left as it is
            // and fails the validity test.
            std::swap(mo, d);
        }
    } else if ((m = dMony.match(part)).hasMatch()) {
        d = m.captured(1).toInt();
        mo = monthFromName(m.captured(2));
        y = expandYear(m.captured(3).toInt(), m.captured(3).size());
    } else if ((m = Mondy.match(part)).hasMatch()) {
        mo = monthFromName(m.captured(1));
        d = m.captured(2).toInt();
        y = expandYear(m.captured(3).toInt(), m.captured(3).size());
    } else {
        return std::nullopt;
    }
    // QDate does the calendar check, so February 30 and month 0 end here. Years below 100 are
    // refused as well, although QDate would accept them.
    const QDate date(y, mo, d);
    if (!date.isValid() || y < 100) {
        return std::nullopt;
    }
    return date;
}

} // namespace

// Before day zero the time is subtracted, so that the fraction's size still gives the time of day:
// noon on day -1 is -1.5, not -0.5. An invalid time counts as midnight. The date must be valid,
// since an invalid one has no usable Julian day.
double toDayNumber(const QDate& date, const QTime& time) {
    const double day = double(date.toJulianDay() - kDayZero);
    const double frac = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return day >= 0 ? day + frac : day - frac;
}

double toDayNumber(const QDateTime& dt) {
    return toDayNumber(dt.date(), dt.time());
}

QDateTime fromDayNumber(double v) {
    // Far beyond any date (or not a number at all): no date, rather than an
    // integer conversion that overflows.
    if (!(std::fabs(v) < 1e9)) {
        return QDateTime();
    }
    // Truncating toward zero, not flooring, matches toDayNumber(): -1.5 splits into day -1 and
    // half a day, which is noon.
    double whole = std::trunc(v);
    double frac = std::fabs(v - whole);
    // Rounds to whole seconds, because a time such as 1/3 of a day has no exact double and cutting
    // it off could show one second too few.
    qint64 secs = std::llround(frac * 86400.0);
    // Rounding can fill up the day. For 1.999999 the seconds come to 86400, which QTime cannot
    // hold, so the result becomes midnight of day 2.
    if (secs >= 86400) {
        secs -= 86400;
        whole += v >= 0 ? 1 : -1;
    }
    const QDate date = QDate::fromJulianDay(kDayZero + qint64(whole));
    // A stored date and time belongs to no zone. Made as the machine's local
    // time, each one would have the C library look its zone up again (a
    // look at the zone file on every call): a statement that adds days to
    // a date in each of its rows spent most of its time there.
    return QDateTime(date, QTime(0, 0).addSecs(int(secs)), Qt::UTC);
}

// Drops the time of day; a number outside the range fromDayNumber() accepts gives a null date.
QDate dateOf(double day) {
    return fromDayNumber(day).date();
}

// Takes the time out first and reads what is left as a date. A text with a bad time fails as a
// whole, even if its date is good.
std::optional<double> parseDateText(const QString& input) {
    QString text = input.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::optional<double> fraction;
    if (!takeTime(text, fraction)) {
        return std::nullopt;
    }
    text = text.trimmed();
    if (text.isEmpty()) {
        if (!fraction) {
            return std::nullopt;
        }
        // A time alone is a fraction on day zero: "3:00 pm" gives 0.625.
        return *fraction;
    }
    const std::optional<QDate> date = readDate(text);
    if (!date) {
        return std::nullopt;
    }
    const double day = double(date->toJulianDay() - kDayZero);
    const double f = fraction.value_or(0.0);
    // The same sign rule as in toDayNumber(), so both agree on dates before day zero.
    return day >= 0 ? day + f : day - f;
}

// Tries hexadecimal, then the office's way of writing numbers, then exponent notation. An empty
// value means the text did not read, and refusal, when set, says why.
NumberText readNumberText(const QString& input) {
    NumberText read;
    const QString t = input.trimmed();
    // "&HFF" gives 255. Once the prefix is seen the other readers are not tried, so bad digits or
    // a value too big for 64 bits leave the result empty.
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        bool ok = false;
        const qlonglong v = t.mid(2).toLongLong(&ok, 16);
        if (ok) {
            read.value = double(v);
        }
        return read;
    }
    const TypedNumber typed = readTypedNumber(t, officeLocale());
    if (typed.isRead()) {
        const double v = typed.toDouble();
        // A number too large for a double is reported as not read, so infinity does not get into
        // later arithmetic.
        if (std::isfinite(v)) {
            read.value = v;
            read.decimal = typed.decimal;
        }
        return read;
    }
    // A refusal in words is final; going on to the exponent form would lose the explanation.
    if (!typed.refusal.isEmpty()) {
        read.refusal = typed.refusal;
        return read;
    }
    // The engine's own text of a very large or very small number.
    static const QRegularExpression exponent(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)[eEdD][-+]?\\d+$"));
    if (!exponent.match(t).hasMatch()) {
        return read;
    }
    QString c = t;
    c.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (ok && std::isfinite(v)) {
        read.value = v;
        read.decimal = c;
    }
    return read;
}

std::optional<double> parseNumberText(const QString& text) {
    return readNumberText(text).value;
}

// Finds the number a text starts with: "12.5 kg" gives 12.5. Text without one gives 0, not an
// empty value, so a caller cannot tell it from a written 0.
NumberText leadingNumberText(const QString& text) {
    QString t = text;
    // Blanks go first, also those between digits, so "1 234 Main" is read as 1234.
    t.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    // The longest start of the text that ends in a digit and is one number,
    // or that the reader refuses in words.
    for (qsizetype end = t.size(); end > 0; --end) {
        if (!t.at(end - 1).isDigit()) {
            continue;
        }
        // Going from the longest start down matters: from the short end, "12.5" would stop at 1.
        NumberText read = readNumberText(t.left(end));
        if (read.value || !read.refusal.isEmpty()) {
            return read;
        }
    }
    NumberText none;
    none.value = 0.0;
    return none;
}

QString numberText(double v) {
    if (std::isnan(v)) {
        return QStringLiteral("NaN");
    }
    // Whole numbers below 1e15 fit a qint64 exactly and are written without an exponent; this also
    // turns a negative zero into "0".
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        return QString::number(qint64(v));
    }
    // Fifteen significant digits hide the noise of binary fractions: the sum of 0.1 and 0.2 comes
    // out as 0.3.
    QString s = QString::number(v, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 -> 1E+20
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        const QChar sign = exp.at(0);
        exp = exp.mid(1);
        // Leading zeros go until two digits are left, so 1E-05 keeps its zero.
        while (exp.size() > 2 && exp.startsWith(QLatin1Char('0'))) {
            exp.remove(0, 1);
        }
        s = mant + QLatin1Char('E') + sign + exp;
    }
    return s;
}

// Leaves out the part that is zero: 0.75 gives "6:00:00 PM" and a whole day number gives just the
// date. For 0 both parts are zero and the date is written, so the result is not blank.
QString dateText(double day) {
    const QDateTime dt = fromDayNumber(day);
    const bool hasDate = std::trunc(day) != 0;
    const bool hasTime = dt.time() != QTime(0, 0);
    QString out;
    if (hasDate || !hasTime) {
        out = QStringLiteral("%1/%2/%3")
                  .arg(dt.date().month())
                  .arg(dt.date().day())
                  .arg(dt.date().year());
    }
    if (hasTime) {
        if (!out.isEmpty()) {
            out += QLatin1Char(' ');
        }
        const QTime t = dt.time();
        // Hours 0 and 12 both leave remainder 0 and are shown as 12.
        int h = t.hour() % 12;
        if (h == 0) {
            h = 12;
        }
        out += QStringLiteral("%1:%2:%3 %4")
                   .arg(h)
                   .arg(t.minute(), 2, 10, QLatin1Char('0'))
                   .arg(t.second(), 2, 10, QLatin1Char('0'))
                   .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    return out;
}

// Both on the decimal the number stands for (db::roundDecimal), the one
// reading of a double the engine has.
double roundHalfEven(double v, int decimals) {
    return roundDecimal(v, decimals, Half::ToEven);
}

double currencyRound(double v) {
    // From 2^53 ten-thousandths up a REAL steps by more than one of them: it
    // is its own nearest amount, and scaling it would only lose digits.
    if (!(std::fabs(v) < 9007199254740992.0 / 10000.0)) {
        return v;
    }
    // Ties go to the even digit: 0.00025 becomes 0.0002 and 0.00035 becomes 0.0004.
    return roundDecimal(v, 4, Half::ToEven);
}

namespace {

// Puts a comma wherever the digits still to come are a multiple of three: in "1234567" that is
// before the 2 and the 5. It expects bare digits, because a sign would be counted as one.
QString groupDigits(const QString& digits) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            out += QLatin1Char(',');
        }
        out += digits.at(i);
    }
    return out;
}

// Fixed-point text, rounded half away from zero as format() does.
QString fixedText(double v, int minInt, int minDec, int maxDec, bool grouping) {
    // Half away from zero on the decimal the number stands for; past fifteen
    // places there is none to round.
    const double r = maxDec > 15 ? std::fabs(v) : roundHalfAway(std::fabs(v), maxDec);
    QString s = QString::number(r, 'f', maxDec);
    QString intPart = s, frac;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1);
    }
    // Zeros are dropped down to minDec: 2.5 with one required and two possible places becomes
    // "2.50" and then "2.5".
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0'))) {
        frac.chop(1);
    }
    // A pattern without a 0 before the point shows one half as ".5", not "0.5".
    if (intPart == QLatin1String("0") && minInt == 0) {
        intPart.clear();
    }
    // Padding comes before grouping so that the added zeros get their commas too: 5 under "0,000"
    // becomes "0005" and then "0,005".
    while (intPart.size() < minInt) {
        intPart.prepend(QLatin1Char('0'));
    }
    if (grouping) {
        intPart = groupDigits(intPart);
    }
    QString out = intPart;
    if (maxDec > 0 && (!frac.isEmpty() || minDec > 0)) {
        out += QLatin1Char('.') + frac;
    }
    // The sign depends on the rounded value, so -0.001 with two places gives "0.00" and not
    // "-0.00".
    const bool negative = v < 0 && r != 0;
    return negative ? QLatin1Char('-') + out : out;
}

// Literal text of a custom pattern: quoted runs and backslash escapes.
QString literalOf(const QString& p) {
    QString out;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is not closed runs to the end of the pattern.
            if (end < 0) {
                out += p.mid(i + 1);
                break;
            }
            out += p.mid(i + 1, end - i - 1);
            i = int(end);
        } else if (c == QLatin1Char('\\') && i + 1 < p.size()) {
            // The escaped character is copied without being looked at, so an escaped quote does
            // not open a run. A backslash at the very end is kept as text.
            out += p.at(++i);
        } else {
            out += c;
        }
    }
    return out;
}

// Picks the section for the value's sign, takes the stretch from its first to its last digit
// placeholder as the number, and treats what lies around it as literal text. For 1234.5 and
// "#,##0.00" the whole pattern is the number part, with one required integer digit, two decimals
// and grouping, which gives "1,234.50".
QString formatNumberPattern(double v, const QString& pattern) {
    // Sections: positive;negative;zero
    QStringList sections;
    {
        QString cur;
        bool quoted = false;
        for (const QChar c : pattern) {
            if (c == QLatin1Char('"')) {
                quoted = !quoted;
            }
            if (c == QLatin1Char(';') && !quoted) {
                sections << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        // The last section is added even when empty, so at(0) below exists for an empty pattern
        // too.
        sections << cur;
    }
    QString p = sections.at(0);
    bool dropSign = false;
    // The negative section shows the sign in its own way, so the minus is dropped: -5 under
    // "0.00;(0.00)" gives "(5.00)". If that section is empty, the first one is used and the minus
    // stays.
    if (v < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        p = sections.at(1);
        dropSign = true;
    } else if (v == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        p = sections.at(2);
    }
    int first = -1, last = -1;
    bool quoted = false;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        // Placeholders inside quotes are text and must not widen the number part.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == QLatin1Char('0') || c == QLatin1Char('#'))) {
            if (first < 0) {
                first = i;
            }
            last = i;
        }
    }
    // A section without placeholders prints its text alone, whatever the value is.
    if (first < 0) {
        return literalOf(p);
    }
    const QString prefix = literalOf(p.left(first));
    const QString body = p.mid(first, last - first + 1);
    QString suffix = literalOf(p.mid(last + 1));
    const bool percent = p.contains(QLatin1Char('%'));
    // The percent sign itself is printed as part of the surrounding text; here the value is
    // scaled, so 0.25 under "0%" gives "25%".
    double x = percent ? v * 100.0 : v;
    if (dropSign) {
        x = std::fabs(x);
    }
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    const QString intPat = dot >= 0 ? body.left(dot) : body;
    const QString fracPat = dot >= 0 ? body.mid(dot + 1) : QString();
    // Each 0 is a digit that must appear; a # after the point allows one more place without
    // requiring it.
    const int minInt = int(intPat.count(QLatin1Char('0')));
    const int minDec = int(fracPat.count(QLatin1Char('0')));
    const int maxDec = int(fracPat.count(QLatin1Char('0')) + fracPat.count(QLatin1Char('#')));
    const bool grouping = intPat.contains(QLatin1Char(','));
    QString num = fixedText(x, minInt, minDec, maxDec, grouping);
    // fixedText() writes no point when there are no decimals, so a pattern such as "0." gets it
    // back here.
    if (dot >= 0 && maxDec == 0) {
        num += QLatin1Char('.');
    }
    return prefix + num + suffix;
}

// One unquoted 0 or # settles it as a number pattern, even after date letters have been seen.
// Quoted text does not count, so the letters of a quoted unit do not turn a number pattern into a
// date pattern.
bool isDatePattern(const QString& p) {
    bool quoted = false;
    bool dateish = false;
    for (const QChar c : p) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            continue;
        }
        const QChar l = c.toLower();
        if (l == QLatin1Char('0') || l == QLatin1Char('#')) {
            return false;
        }
        if (QStringLiteral("dmyhnsqw").contains(l) || c == QLatin1Char(':') ||
            c == QLatin1Char('/')) {
            dateish = true;
        }
    }
    return dateish;
}

QString formatDatePattern(double day, const QString& p) {
    const QDateTime dt = fromDayNumber(day);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The C locale gives English day and month names whatever the machine's language is.
    const QLocale c = QLocale::c();
    // Has to be known before the scan starts, because the hour usually stands ahead of the marker
    // that makes it a 12-hour one.
    const bool twelve = p.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive) ||
                        p.contains(QLatin1String("A/P"), Qt::CaseInsensitive) ||
                        p.contains(QLatin1String("AMPM"), Qt::CaseInsensitive);
    QString out;
    bool lastWasHour = false;
    // The loop does not advance by itself; each branch moves i past what it has used.
    for (int i = 0; i < p.size();) {
        const QChar ch = p.at(i);
        if (ch == QLatin1Char('"')) {
            const qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
            out += p.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(p.size()) : int(end) + 1;
            continue;
        }
        if (ch == QLatin1Char('\\') && i + 1 < p.size()) {
            out += p.at(i + 1);
            i += 2;
            continue;
        }
        // The markers are tested before the single letters, or the M of "AM" would be read as a
        // month. The case of the marker's first letter sets the case of the output.
        if (p.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            const bool upper = p.at(i).isUpper();
            QString s = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            out += upper ? s : s.toLower();
            i += 5;
            continue;
        }
        if (p.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            const bool upper = p.at(i).isUpper();
            QString s = t.hour() < 12 ? QStringLiteral("A") : QStringLiteral("P");
            out += upper ? s : s.toLower();
            i += 3;
            continue;
        }
        if (p.mid(i, 4).compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
            continue;
        }
        const QChar l = ch.toLower();
        // Separators leave lastWasHour alone, so in "h:mm" the m still counts as following an
        // hour.
        if (!QStringLiteral("dmyhnsqw").contains(l)) {
            out += ch;
            ++i;
            continue;
        }
        int n = 1;
        // A run of the same letter, in either case, is one field, and its length selects the form.
        while (i + n < p.size() && p.at(i + n).toLower() == l) {
            ++n;
        }
        i += n;
        const auto pad = [](int v, int w) {
            return QString::number(v).rightJustified(w, QLatin1Char('0'));
        };
        switch (l.unicode()) {
        case 'd':
            if (n == 1) {
                out += QString::number(d.day());
            } else if (n == 2) {
                out += pad(d.day(), 2);
            } else if (n == 3) {
                out += c.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            } else if (n == 4) {
                out += c.dayName(d.dayOfWeek(), QLocale::LongFormat);
            } else {
                out += QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
            }
            lastWasHour = false;
            break;
        case 'm': {
            // m right after an hour, or right before seconds, is minutes.
            qsizetype k = i;
            // Looks past separators to the next date letter, stopping at a quote. In "mm:ss" it
            // finds the s and the field is minutes; in "m/d" it finds the d and the field is the
            // month.
            while (k < p.size() && !QStringLiteral("dmyhnsqw\"").contains(p.at(k).toLower())) {
                ++k;
            }
            const bool beforeSeconds = k < p.size() && p.at(k).toLower() == QLatin1Char('s');
            // Three or more letters mean the month's name, even next to an hour.
            if ((lastWasHour || beforeSeconds) && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += pad(d.month(), 2);
            } else if (n == 3) {
                out += c.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += c.monthName(d.month(), QLocale::LongFormat);
            }
            lastWasHour = false;
            break;
        }
        case 'y':
            // A single y is the day of the year, not a short year.
            if (n == 1) {
                out += QString::number(d.dayOfYear());
            } else if (n <= 3) {
                out += pad(d.year() % 100, 2);
            } else {
                out += pad(d.year(), 4);
            }
            lastWasHour = false;
            break;
        case 'h': {
            int h = t.hour();
            if (twelve) {
                h %= 12;
                if (h == 0) {
                    h = 12;
                }
            }
            out += n == 1 ? QString::number(h) : pad(h, 2);
            lastWasHour = true;
            break;
        }
        case 'n':
            out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            lastWasHour = false;
            break;
        case 's':
            out += n == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            lastWasHour = false;
            break;
        case 'q':
            // Months 1 to 3 give 1; August gives 7 / 3 + 1 = 3.
            out += QString::number((d.month() - 1) / 3 + 1);
            lastWasHour = false;
            break;
        case 'w':
            if (n == 1) {
                // Qt counts Monday as 1 and Sunday as 7; the remainder turns this into Sunday 1 to
                // Saturday 7.
                out += QString::number(d.dayOfWeek() % 7 + 1);
            } else {
                const QDate jan1(d.year(), 1, 1);
                // Week 1 holds January 1 and weeks begin on Sunday. If January 1 is a Thursday the
                // offset is 4: January 3 gives 6 / 7 + 1 = 1 and Sunday, January 4, gives 7 / 7 +
                // 1 = 2.
                const int offset = jan1.dayOfWeek() % 7; // Sunday 0
                out += QString::number((d.dayOfYear() - 1 + offset) / 7 + 1);
            }
            lastWasHour = false;
            break;
        }
    }
    return out;
}

} // namespace

// The tests run from the special to the general: named formats, then date patterns, then number
// patterns. A value that does not read in the way the pattern asks comes back as its own text, and
// null gives an empty string.
QString formatValue(const FormatInput& value, const QString& pattern) {
    if (value.kind == FormatInput::Null) {
        return QString();
    }
    // Used to match the named formats; custom patterns go on as written, since their blanks and
    // letter case can show in the output.
    const QString key = pattern.trimmed().toLower();
    std::optional<double> num;
    std::optional<double> asDate;
    if (value.kind == FormatInput::Number) {
        // A number can serve as either kind, and the pattern decides which.
        num = value.number;
        asDate = value.number;
    } else {
        num = parseNumberText(value.text);
        asDate = parseDateText(value.text);
        // Text holding a plain number may stand for a day number when a date format is asked for.
        if (!asDate && num) {
            asDate = num;
        }
    }
    const QLocale loc;
    if (key.isEmpty()) {
        return value.kind == FormatInput::Text ? value.text : numberText(value.number);
    }
    if (key == QLatin1String("general number")) {
        return num ? numberText(*num) : value.text;
    }
    if (key == QLatin1String("currency")) {
        if (!num) {
            return value.text;
        }
        // With the decimals of the office's money unit, as every amount is
        // shown and printed.
        const int decimals = officeMoneyDecimals();
        // Formatted without its sign, so that the minus can go before the currency symbol. The
        // test for zeros below keeps an amount that rounds to nothing from showing one.
        const QString body = fixedText(std::fabs(*num), 1, decimals, decimals, true);
        const bool zero = std::all_of(body.begin(), body.end(),
                                      [](QChar c) { return c == u'0' || c == u'.' || c == u','; });
        const QString sym = loc.currencySymbol(QLocale::CurrencySymbol);
        return (*num < 0 && !zero ? QStringLiteral("-") : QString()) + sym + body;
    }
    if (key == QLatin1String("fixed")) {
        return num ? fixedText(*num, 1, 2, 2, false) : value.text;
    }
    if (key == QLatin1String("standard")) {
        return num ? fixedText(*num, 1, 2, 2, true) : value.text;
    }
    if (key == QLatin1String("percent")) {
        // 0.125 gives "12.50%".
        return num ? fixedText(*num * 100.0, 1, 2, 2, false) + QLatin1Char('%') : value.text;
    }
    if (key == QLatin1String("scientific")) {
        if (!num) {
            return value.text;
        }
        QString s = QString::number(*num, 'E', 2);
        return s;
    }
    if (key == QLatin1String("yes/no") || key == QLatin1String("true/false") ||
        key == QLatin1String("on/off")) {
        if (!num) {
            return value.text;
        }
        // Anything but zero is on, -1 as well as 1.
        const bool on = *num != 0;
        if (key == QLatin1String("yes/no")) {
            return on ? QStringLiteral("Yes") : QStringLiteral("No");
        }
        if (key == QLatin1String("true/false")) {
            return on ? QStringLiteral("True") : QStringLiteral("False");
        }
        return on ? QStringLiteral("On") : QStringLiteral("Off");
    }
    // These names are shorthand for patterns and run through the same formatter. "hh:nn" has no
    // AM/PM marker, so the short time uses the 24-hour clock.
    static const struct {
        const char* name;
        const char* pattern;
    } namedDates[] = {
        {"short date", "m/d/yyyy"},          {"medium date", "dd-mmm-yy"},
        {"long date", "dddd, mmmm d, yyyy"}, {"short time", "hh:nn"},
        {"medium time", "hh:nn AM/PM"},      {"long time", "h:nn:ss AM/PM"},
    };
    for (const auto& nd : namedDates) {
        // The key is in lower case by now, so a name added to the table must be as well.
        if (key == QLatin1String(nd.name)) {
            return asDate ? formatDatePattern(*asDate, QLatin1String(nd.pattern)) : value.text;
        }
    }
    if (key == QLatin1String("general date")) {
        return asDate ? dateText(*asDate) : value.text;
    }
    if (isDatePattern(pattern)) {
        return asDate ? formatDatePattern(*asDate, pattern) : value.text;
    }
    if (num) {
        return formatNumberPattern(*num, pattern);
    }
    return value.text;
}

// Gives names that differ only in case the same key, so they can be matched by plain equality.
QString nameKey(const QString& name) {
    // Each code point folded on its own, as QString's case-insensitive
    // comparison folds them.
    QString key;
    key.reserve(name.size());
    bool plain = true;
    for (const QChar c : name)
        plain = plain && c.unicode() < 0x80;
    // For plain ASCII lower case and case folding agree, which spares the common case the
    // conversion below.
    if (plain)
        return name.toLower();
    // Going through UCS-4 joins surrogate pairs, so letters beyond the basic plane are folded
    // whole; the folded ones are split into pairs again below.
    for (const char32_t c : name.toUcs4()) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            key.append(QChar(QChar::highSurrogate(f)));
            key.append(QChar(QChar::lowSurrogate(f)));
        } else {
            key.append(QChar(char16_t(f)));
        }
    }
    return key;
}

} // namespace db::dialect::support
