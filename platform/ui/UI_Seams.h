// Where a test build reaches into the ui layer: the device a whole-file save
// writes its bytes to. The program's own definition (UI_Seams.cpp) gives
// what ships, and is weak: a test that links the ui layer's fault library
// (brevalto_ui_faults, platform/ui/testing/Write_Faults.h) gets that
// library's instead. Nothing of the program can change it.
#pragma once

#include <QString>

namespace ui::seams {

// The device every saveWholeFile writes its bytes to instead of the
// temporary file (the temporary name and the rename are still used); empty:
// the temporary file.
QString writeDevice();

} // namespace ui::seams
