// Colours as the program writes them: palette-relative values &H02BBGGRR,
// blue-green-red with the high byte 02.
#pragma once

#include <QColor>

class QWidget;

namespace ui {

constexpr qint32 ColourLightGreen = 0x02C0FFC0; // standard screen background
constexpr qint32 ColourLightBlue = 0x02FFC0C0;  // a changed field
constexpr qint32 ColourLightRed = 0x028080FF;   // an invalid field
constexpr qint32 ColourWhite = 0x02FFFFFF;

QColor toQColor(qint32 bgr);
qint32 fromQColor(const QColor& colour);

// The background of a screen (its window) or of a field (its base); the
// value is kept so backColour() gives it back exactly.
void setBackColour(QWidget* widget, qint32 bgr);
qint32 backColour(const QWidget* widget);

} // namespace ui
