#include "platform/ui/textdirection.h"

namespace ui {

QString isolatedPart(const QString& part) {
    return QChar(0x2068) + part + QChar(0x2069);
}

} // namespace ui
