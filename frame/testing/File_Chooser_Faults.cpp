// Linked into a test, this puts the file chooser's part into the test
// build's stand-in (platform/ui/testing/Test_Stand_In.h).
#include "frame/testing/File_Chooser_Faults.h"
#include "frame/Select_File_Seams.h"
#include "platform/ui/testing/Test_Stand_In.h"

// Required by every program that links the library, so that linking it puts
// these definitions in place (brevalto_faults_library).
extern "C" const char brevalto_frame_dialogs_testing_linked = 1;

namespace {

std::function<QStringList()>& volumesHook() {
    static std::function<QStringList()> hook;
    return hook;
}

std::function<int(const QString&)>& driveTypeHook() {
    static std::function<int(const QString&)> hook;
    return hook;
}

class TestChooserSide final : public seam::ChooserSide {
public:
    std::optional<QStringList> volumes() override {
        if (!volumesHook())
            return std::nullopt;
        return volumesHook()();
    }

    std::optional<int> driveType(const QString& root) override {
        if (!driveTypeHook())
            return std::nullopt;
        return driveTypeHook()(root);
    }
};

[[maybe_unused]] const bool installed = [] {
    static TestChooserSide side;
    ui::testing::testStandIn().chooser = &side;
    return true;
}();

} // namespace

namespace frame::testing {

void setFileChooserVolumes(std::function<QStringList()> hook) {
    volumesHook() = std::move(hook);
}

void setFileChooserDriveType(std::function<int(const QString&)> hook) {
    driveTypeHook() = std::move(hook);
}

} // namespace frame::testing
