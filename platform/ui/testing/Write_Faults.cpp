// Linked into a test, these replace the program's definitions of the ui
// layer's seam (platform/ui/UI_Seams.cpp).
#include "platform/ui/testing/Write_Faults.h"
#include "platform/ui/UI_Seams.h"

// Required by every program that links the library, so that linking it puts
// these definitions in place (brevalto_faults_library).
extern "C" const char brevalto_ui_faults_linked = 1;

namespace {

QString& device() {
    static QString value;
    return value;
}

} // namespace

namespace ui::seams {

QString writeDevice() {
    return device();
}

} // namespace ui::seams

namespace ui::testing {

void setWriteDevice(const QString& path) {
    device() = path;
}

} // namespace ui::testing
