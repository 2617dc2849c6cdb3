// Texts joined from parts of different directions, shown in lists and
// lines: a right-to-left name beside a number or a left-to-right word.
#pragma once

#include <QString>

namespace ui {

// One part of a text joined from several (a name, an amount, a description)
// kept in its own direction: between a first-strong isolate and its pop
// (U+2068, U+2069), so that an Arabic or Hebrew name beside an amount
// neither pulls the amount into its right-to-left run nor takes the
// place of the parts around it.
QString isolatedPart(const QString& part);

} // namespace ui
