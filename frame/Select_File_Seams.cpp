/*
 * Weak fallbacks that answer nullopt, so that a strong definition linked elsewhere takes their
 * place.
 */
#include "frame/Select_File_Seams.h"

namespace frame::seams {

[[gnu::weak]] std::optional<QStringList> fileChooserVolumes() {
    return std::nullopt;
}

[[gnu::weak]] std::optional<int> fileChooserDriveType(const QString&) {
    return std::nullopt;
}

} // namespace frame::seams
