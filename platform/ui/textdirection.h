// Texts joined from parts of different directions, shown in lists and
// lines: a right-to-left name beside a number or a left-to-right word.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// One part of a text joined from several (a name, an amount, a description)
// kept in its own direction: between a first-strong isolate and its pop
// (U+2068, U+2069), so that an Arabic or Hebrew name beside an amount
// neither pulls the amount into its right-to-left run nor takes the
// place of the parts around it.
QString isolatedPart(const QString& part);

// A date, a time or an amount beside words: isolated as a part is, and
// never broken over two lines, however narrow the caption that wraps it
// ("19/" on one line and "ديسمبر/2026" on the next reads as another day).
QString valuePart(const QString& value);

// A line that names the parts an action left undone after its words: "The
// following could NOT be added, <name>, <name>", each name isolated.
QString linePartsAfter(const QString& words, const QStringList& parts);

// A text as a data file holds it (a CSV field, a workbook's cell): without
// the isolates (U+2066 to U+2069) that keep its parts in their directions
// on the page and the screen, which a spreadsheet's filter or equality
// would take as part of the value.
QString withoutIsolates(QString text);

} // namespace ui
