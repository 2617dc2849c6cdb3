// The file chooser's part of the one stand-in (platform/ui/Stand_In.h): the
// volumes its drive list offers and the type of each. The test build's part
// is in library brevalto_frame_dialogs_testing
// (frame/testing/File_Chooser_Faults.h); without a part, the system's.
#pragma once

#include "platform/ui/Stand_In.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace seam {

class ChooserSide {
public:
    virtual ~ChooserSide() = default;
    // The volumes (their root folders); nullopt: the mounted volumes.
    virtual std::optional<QStringList> volumes() = 0;
    // The type of the volume at root (Drive_Fixed and the others); nullopt:
    // the system's marks say.
    virtual std::optional<int> driveType(const QString& root) = 0;
};

} // namespace seam
