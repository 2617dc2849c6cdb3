// How a text reads once laid out: the order its characters are shown in,
// left to right, and whether a text joined from parts (a date, an amount, a
// name and the words between them) shows each part as the part alone shows.
#pragma once

#include <QString>
#include <QStringList>

namespace ui::testing {

// The characters of a text in the order a line laid out in `direction`
// shows them, left to right: what a reader of the page or the screen sees.
// The marks that only steer the direction (isolates, right-to-left marks)
// are not seen.
QString seenInOrder(const QString& text, Qt::LayoutDirection direction);

// A text joined from parts, laid out as a list draws its lines (left to
// right) and as a box that takes the direction of its text does: each part
// is seen as it is seen alone, in a box of its own, and the parts stand in
// the order given, left to right. Empty when so; otherwise what is seen.
QString partsSeenApart(const QString& text, const QStringList& parts);

} // namespace ui::testing
