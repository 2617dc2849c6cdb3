#include "platform/ui/testing/textorder.h"

#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace ui::testing {

QString seenInOrder(const QString& text, Qt::LayoutDirection direction) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<std::pair<qreal, QChar>> placed;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).category() == QChar::Other_Format)
            continue;
        const QList<QGlyphRun> runs = line.glyphRuns(i, 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty())
            continue;
        placed.emplace_back(runs.first().positions().first().x(), text.at(i));
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString seen;
    for (const auto& [x, c] : placed)
        seen += c;
    return seen;
}

QString partsSeenApart(const QString& text, const QStringList& parts) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto}) {
        const QString seen = seenInOrder(text, direction);
        qsizetype from = 0;
        for (const QString& part : parts) {
            const QString alone = seenInOrder(part, Qt::LayoutDirectionAuto);
            const qsizetype at = seen.indexOf(alone, from);
            if (at < 0)
                return QStringLiteral("%1 laid out %2 is seen as \"%3\", without \"%4\" after "
                                      "the parts before it")
                    .arg(text,
                         direction == Qt::LeftToRight ? QStringLiteral("left to right")
                                                      : QStringLiteral("in its own direction"),
                         seen, alone);
            from = at + alone.size();
        }
    }
    return {};
}

} // namespace ui::testing
