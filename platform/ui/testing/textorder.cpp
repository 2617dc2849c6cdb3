/*
 * Tells what a reader sees of a text by laying it out with Qt and reading back where the glyphs
 * stand. The other checks bring their text to seenInOrder() and compare or return the strings it
 * gives, so they deal in order and not in pixels. A part or value alone is laid out in its own
 * direction, the whole in the direction of the place that shows it. Fonts are needed, so a
 * QGuiApplication has to exist first.
 */
#include "platform/ui/testing/textorder.h"

#include <QFont>
#include <QGlyphRun>
#include <QStyledItemDelegate>
#include <QTableView>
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
    // Wide enough to keep an ordinary text on one line, as only this line's glyphs are read.
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<std::pair<qreal, QChar>> placed;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).category() == QChar::Other_Format)
            continue;
        // Asks for the glyphs of this one character; one that has none on the line is left out.
        const QList<QGlyphRun> runs = line.glyphRuns(i, 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty())
            continue;
        // A no-break space is seen as the space it shows.
        placed.emplace_back(runs.first().positions().first().x(),
                            text.at(i) == QChar(QChar::Nbsp) ? QChar(u' ') : text.at(i));
    }
    // Sorting by x turns text order into the order seen: were "abc" placed at 0, 20 and 10, it
    // would give "acb". Characters at the same x keep their text order.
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
            // The search starts where the last part ended, so parts out of order or overlapping
            // are caught: in "ab cd" the parts "ab", "cd" are found at 0 and 3, while "cd", "ab"
            // fails at "ab".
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

QStringList linesSeen(const QString& text, const QFont& font, int width,
                      Qt::LayoutDirection direction) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what fills the line, so the start and length read next, and where
        // the following line begins, depend on it.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // The lines were cut in stored order; each is put into the order seen only now, in a layout of
    // its own.
    for (QString& line : lines)
        line = seenInOrder(line, direction);
    return lines;
}

QStringList cellsNotSeenAsTheirBoxes(const QTableView& table, int* shown) {
    QStringList faults;
    const QAbstractItemModel* model = table.model();
    // Set before the early return, so a table without a model reports 0.
    if (shown)
        *shown = 0;
    if (!model)
        return faults;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int col = 0; col < model->columnCount(); ++col) {
            if (table.isColumnHidden(col))
                continue;
            const QModelIndex index = model->index(row, col);
            // The text the table draws: its delegate's for the cell's value.
            const auto* delegate =
                qobject_cast<const QStyledItemDelegate*>(table.itemDelegateForIndex(index));
            const QString drawn =
                delegate ? delegate->displayText(index.data(Qt::DisplayRole), table.locale())
                         : index.data(Qt::DisplayRole).toString();
            const QString value = index.data(Qt::EditRole).toString();
            if (value.isEmpty())
                continue;
            if (shown)
                ++*shown;
            const QString seen = seenInOrder(drawn, table.layoutDirection());
            const QString alone = seenInOrder(value, Qt::LayoutDirectionAuto);
            // Direction marks the delegate adds, or a no-break space in place of a space, make no
            // difference here, as seenInOrder() evens them out. Row and column are counted from 0.
            if (seen != alone)
                faults << QStringLiteral("%1 row %2 column %3: \"%4\" is seen as \"%5\", alone as "
                                         "\"%6\"")
                              .arg(table.objectName())
                              .arg(row)
                              .arg(col)
                              .arg(value, seen, alone);
        }
    }
    return faults;
}

} // namespace ui::testing
