/*
 * Defines writeDevice() weakly, so a strong definition linked in takes its place.
 */
#include "platform/ui/UI_Seams.h"

namespace ui::seams {

[[gnu::weak]] QString writeDevice() {
    return QString();
}

} // namespace ui::seams
