// Where a test build reaches into the file chooser: the volumes its drive
// list offers and the type of each. The program's own definitions
// (Select_File_Seams.cpp) give what ships, and are weak: a test that links
// the file chooser's fault library (brevalto_frame_dialogs_faults,
// frame/testing/File_Chooser_Faults.h) gets that library's instead. Nothing
// of the program can change them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace frame::seams {

// The volumes (their root folders); nullopt: the mounted volumes.
std::optional<QStringList> fileChooserVolumes();

// The type of the volume at root (Drive_Fixed and the others); nullopt: the
// system's marks say.
std::optional<int> fileChooserDriveType(const QString& root);

} // namespace frame::seams
