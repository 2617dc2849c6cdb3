#include "platform/ui/typednumbers.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace ui {

namespace {

// The text as the reader sees it: every decimal digit by its value, every
// blank (a no-break or narrow one included) as ' ', every dash and the
// minus sign as '-', and no direction or formatting mark (the Arabic letter
// mark before a minus, the right-to-left mark after a symbol, the isolates
// round a part of a line), which carry no value.
QString plainText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format)
            continue;
        if (QChar::isSpace(c))
            out += u' ';
        else if (QChar::isDigit(c) && QChar::digitValue(c) >= 0)
            out += QChar(u'0' + QChar::digitValue(c));
        else if (c == 0x2212 || QChar::category(c) == QChar::Punctuation_Dash)
            out += u'-';
        else
            out += QStringView(QChar::fromUcs4(c));
    }
    return out;
}

// The number once its signs, brackets and currency are taken off.
struct Peeled {
    QString core;
    bool negative = false;
};

// Takes off blanks, one sign (minus or plus) before the number or one pair
// of brackets round it, and the currency's symbol or code once at either
// end, in whatever order they stand ("-£12.50", "£-12.50", "(£12.50)", "CHF-12.50", "12,50 €").
std::optional<Peeled> peel(QString text, const QLocale& locale) {
    QStringList symbols;
    for (const QLocale::CurrencySymbolFormat f :
         {QLocale::CurrencySymbol, QLocale::CurrencyIsoCode}) {
        const QString symbol = plainText(locale.currencySymbol(f)).trimmed();
        if (!symbol.isEmpty())
            symbols << symbol;
    }
    std::sort(symbols.begin(), symbols.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString minus = plainText(locale.negativeSign()).trimmed();
    const QString plus = plainText(locale.positiveSign()).trimmed();
    int signs = 0, opened = 0, closed = 0;
    bool negative = false, symbolTaken = false;
    // One step at the front (atFront) or the back; false when nothing is
    // taken there.
    const auto step = [&](bool atFront) {
        const auto at = [&](const QString& s) {
            return !s.isEmpty() && (atFront ? text.startsWith(s, Qt::CaseInsensitive)
                                            : text.endsWith(s, Qt::CaseInsensitive));
        };
        const auto take = [&](qsizetype n) {
            text = atFront ? text.mid(n) : text.chopped(n);
            return true;
        };
        if (at(QStringLiteral(" ")))
            return take(1);
        if (at(atFront ? QStringLiteral("(") : QStringLiteral(")"))) {
            ++(atFront ? opened : closed);
            return take(1);
        }
        // No locale writes its sign after the number.
        for (const QString& sign : {QStringLiteral("-"), minus, QStringLiteral("+"), plus})
            if (atFront && at(sign)) {
                ++signs;
                negative = sign == u'-' || sign == minus;
                return take(sign.size());
            }
        if (!symbolTaken)
            for (const QString& symbol : std::as_const(symbols))
                if (at(symbol)) {
                    symbolTaken = true;
                    return take(symbol.size());
                }
        return false;
    };
    while (step(true)) {
    }
    while (step(false)) {
    }
    const bool bracketed = opened == 1 && closed == 1;
    if (signs > 1 || opened != closed || opened > 1 || (bracketed && signs > 0))
        return std::nullopt;
    return Peeled{text, negative || bracketed};
}

// The number's digits read with one decimal sign and one group sign.
struct Core {
    enum Kind { None, Read, LoneZeroGroup } kind = None;
    QStringList runs; // the digits between group signs, before the decimal sign
    QString fraction;
};

// Where a group can stand in the locale's own writing of a number.
struct Grouping {
    // The digits above the thousands go by two, as India and Bangladesh
    // write "1,23,45,678".
    bool byTwo = false;
    // The most digits the first group has: three, but four where the locale
    // puts no sign after a lone leading digit, as Spain writes 2.500.000
    // "2500.000" and Poland "2500 000".
    qsizetype widestFirst = 3;
    // An apostrophe parts groups as well, as a Swiss keyboard types the
    // sign ("1'234.50") that the locale writes as U+2019.
    bool apostrophes = false;
};

// The grouping as the locale writes numbers of seven to nine digits, which
// show every form the first group takes.
Grouping groupingOf(const QLocale& locale) {
    Grouping grouping;
    const QString group = plainText(locale.groupSeparator());
    grouping.apostrophes = group == QStringLiteral("\u2019") ||
                           locale.territory() == QLocale::Switzerland ||
                           locale.territory() == QLocale::Liechtenstein;
    if (group.isEmpty())
        return grouping;
    for (const qlonglong n : {1234567LL, 12345678LL, 123456789LL}) {
        const QStringList runs = plainText(locale.toString(n)).split(group);
        if (runs.size() < 2)
            continue;
        grouping.widestFirst = std::max(grouping.widestFirst, runs.front().size());
        if (runs.size() > 2 && runs.at(1).size() == 2)
            grouping.byTwo = true;
    }
    return grouping;
}

bool isApostrophe(QChar c) {
    return c == u'\'' || c == QChar(0x2019);
}

Core readCore(const QString& core, const QString& point, const QString& group,
              const Grouping& grouping) {
    Core read;
    QStringList runs{QString()};
    QString groupUsed;
    bool pointSeen = false;
    for (qsizetype i = 0; i < core.size();) {
        const QChar c = core.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            (pointSeen ? read.fraction : runs.last()) += c;
            ++i;
        } else if (!pointSeen && QStringView(core).mid(i).startsWith(point)) {
            pointSeen = true;
            i += point.size();
        } else if (!pointSeen && (c == u' ' || (grouping.apostrophes && isApostrophe(c)) ||
                                  QStringView(core).mid(i).startsWith(group))) {
            // A blank parts groups in every locale; but one sign throughout.
            QString sign = group;
            if (c == u' ')
                sign = QStringLiteral(" ");
            else if (grouping.apostrophes && isApostrophe(c))
                sign = QStringLiteral("'");
            if (!groupUsed.isEmpty() && groupUsed != sign)
                return read;
            groupUsed = sign;
            runs << QString();
            i += sign.size();
        } else {
            return read;
        }
    }
    if (runs.size() == 1) {
        if (runs.front().isEmpty() && read.fraction.isEmpty())
            return read;
    } else {
        const QString& first = runs.front();
        if (first.isEmpty() || first.size() > grouping.widestFirst || runs.back().size() != 3)
            return read;
        for (qsizetype k = 1; k + 1 < runs.size(); ++k)
            if (runs[k].size() != 3 && !(grouping.byTwo && runs[k].size() == 2))
                return read;
        // "0.125": the sign after a lone 0 stands where no group can.
        if (std::all_of(first.begin(), first.end(), [](QChar d) { return d == u'0'; })) {
            read.kind = Core::LoneZeroGroup;
            read.runs = runs;
            return read;
        }
    }
    read.kind = Core::Read;
    read.runs = runs;
    return read;
}

QString withoutLeadingZeros(QString digits) {
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

} // namespace

qsizetype TypedNumber::decimals() const {
    const qsizetype point = decimal.indexOf(u'.');
    return point < 0 ? 0 : decimal.size() - point - 1;
}

double TypedNumber::toDouble() const {
    // Read apart from the C library's locale, which the program's start
    // sets to the user's.
    const QByteArray digits = decimal.toLatin1();
    double d = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), d);
    // Beyond a double's range: infinity, which no box takes.
    if (error == std::errc::result_out_of_range)
        return digits.startsWith('-') ? -HUGE_VAL : HUGE_VAL;
    return error == std::errc() && end == digits.end() ? d : std::nan("");
}

TypedNumber readTypedNumber(const QString& text, const QLocale& locale) {
    TypedNumber number;
    const std::optional<Peeled> peeled = peel(plainText(text).trimmed(), locale);
    if (!peeled || peeled->core.isEmpty())
        return number;
    const QString point = plainText(locale.decimalPoint());
    const QString group = plainText(locale.groupSeparator());
    // Asked of the locale once while it stays the same (a screen reads every
    // box in one locale).
    thread_local std::optional<std::pair<QLocale, Grouping>> last;
    if (!last || !(last->first == locale))
        last.emplace(locale, groupingOf(locale));
    const Grouping grouping = last->second;
    Core core = readCore(peeled->core, point, group, grouping);
    // The plain form is the form of ASCII digits: the locale's own digits
    // go with its own signs ("١٢.٥" is no number in Egypt).
    const bool asciiDigits = std::none_of(
        text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() >= 128; });
    if (core.kind == Core::None && asciiDigits && (point != u'.' || group != u','))
        core = readCore(peeled->core, QStringLiteral("."), QStringLiteral(","),
                        Grouping{false, 3, grouping.apostrophes});
    if (core.kind == Core::LoneZeroGroup) {
        const QString rest = core.runs.mid(1).join(QString());
        number.refusal =
            QStringLiteral("\"%1\" could mean %2 or %3: type the number meant without a "
                           "group separator")
                .arg(text.trimmed(), core.runs.front() + locale.decimalPoint() + rest,
                     withoutLeadingZeros(rest));
        return number;
    }
    if (core.kind != Core::Read)
        return number;
    const QString whole = withoutLeadingZeros(core.runs.join(QString()));
    const bool zero = whole == u'0' && std::all_of(core.fraction.begin(), core.fraction.end(),
                                                   [](QChar d) { return d == u'0'; });
    number.decimal = (peeled->negative && !zero ? QStringLiteral("-") : QString()) + whole;
    // Zeros after the last decimal digit carry no value ("1.50000").
    QString fraction = core.fraction;
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        number.decimal += u'.' + fraction;
    return number;
}

} // namespace ui
