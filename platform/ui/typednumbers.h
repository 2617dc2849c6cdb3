// Reading a number or an amount of money as the user types it, or as a box
// shows it, in the user's locale. Every box that takes a number reads it
// here - a price, an amount received, a box bound to a number column - so
// that one text has one value wherever it is typed. The reader itself is
// the engine's (platform/db/typednumbers.h), which reads the texts of the
// school's file by the same rules in the office's locale.
#pragma once

#include "platform/db/typednumbers.h"

#include <QLocale>
#include <QString>

namespace ui {

using db::readTypedNumber;
using db::TypedNumber;

} // namespace ui
