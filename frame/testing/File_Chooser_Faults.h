// The test build's part of the stand-in for the file chooser
// (frame/Select_File_Seams.h), in library brevalto_frame_dialogs_testing:
// volumes and drive types of a test's own.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace frame::testing {

// The volumes the drive list offers and the type of a volume; an empty
// function puts the system's back.
void setFileChooserVolumes(std::function<QStringList()> volumes);
void setFileChooserDriveType(std::function<int(const QString& root)> driveType);

} // namespace frame::testing
