#include "platform/ui/textdirection.h"

#include <QTextBoundaryFinder>

namespace ui {

QString isolatedPart(const QString& part) {
    return QChar(0x2068) + part + QChar(0x2069);
}

QString valuePart(const QString& value) {
    // Its spaces made no-break spaces (a line breaks after a space whatever
    // stands beside it), and a word joiner at each other place a line may
    // break inside it: both unseen as such, and no break either side.
    QString spaced = value;
    spaced.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    QString whole;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, spaced);
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < spaced.size();
         at = breaks.toNextBoundary()) {
        whole += QStringView(spaced).mid(from, at - from);
        whole += QChar(0x2060);
        from = at;
    }
    whole += QStringView(spaced).mid(from);
    return isolatedPart(whole);
}

QString linePartsAfter(const QString& words, const QStringList& parts) {
    QString line = words;
    for (const QString& part : parts)
        line += QStringLiteral(", ") + isolatedPart(part);
    return line;
}

QString withoutIsolates(QString text) {
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

} // namespace ui
