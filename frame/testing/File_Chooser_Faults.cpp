// Linked into a test, these replace the program's definitions of the file
// chooser's seams (frame/Select_File_Seams.cpp).
#include "frame/testing/File_Chooser_Faults.h"
#include "frame/Select_File_Seams.h"

// Required by every program that links the library, so that linking it puts
// these definitions in place (brevalto_faults_library).
extern "C" const char brevalto_frame_dialogs_faults_linked = 1;

namespace {

std::function<QStringList()>& volumes() {
    static std::function<QStringList()> hook;
    return hook;
}

std::function<int(const QString&)>& driveType() {
    static std::function<int(const QString&)> hook;
    return hook;
}

} // namespace

namespace frame::seams {

std::optional<QStringList> fileChooserVolumes() {
    if (!volumes())
        return std::nullopt;
    return volumes()();
}

std::optional<int> fileChooserDriveType(const QString& root) {
    if (!driveType())
        return std::nullopt;
    return driveType()(root);
}

} // namespace frame::seams

namespace frame::testing {

void setFileChooserVolumes(std::function<QStringList()> hook) {
    volumes() = std::move(hook);
}

void setFileChooserDriveType(std::function<int(const QString&)> hook) {
    driveType() = std::move(hook);
}

} // namespace frame::testing
