// How a text reads once laid out: the order its characters are shown in,
// left to right, and whether a text joined from parts (a date, an amount, a
// name and the words between them) shows each part as the part alone shows.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QTableView;

namespace ui::testing {

// The characters of a text in the order a line laid out in `direction`
// shows them, left to right: what a reader of the page or the screen sees.
// The marks that only steer the direction (isolates, right-to-left marks)
// are not seen, and a no-break space is seen as a space.
QString seenInOrder(const QString& text, Qt::LayoutDirection direction);

// A text joined from parts, laid out as a list draws its lines (left to
// right) and as a box that takes the direction of its text does: each part
// is seen as it is seen alone, in a box of its own, and the parts stand in
// the order given, left to right. Empty when so; otherwise what is seen.
QString partsSeenApart(const QString& text, const QStringList& parts);

// A text laid out as a box that wraps its words does (a grid's caption), in
// lines `width` pixels wide in `font` and the box's direction: each line's
// characters in the order shown, left to right.
QStringList linesSeen(const QString& text, const QFont& font, int width,
                      Qt::LayoutDirection direction);

// The cells of a table as it draws them (the text its delegate gives the
// cell's value, laid out in the table's direction): those not seen as their
// value (the text an edit starts from) is seen alone in a box of its own,
// one line each naming the cell and what is seen. `shown` counts the cells
// that hold a value.
QStringList cellsNotSeenAsTheirBoxes(const QTableView& table, int* shown = nullptr);

} // namespace ui::testing
