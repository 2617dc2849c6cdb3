// The test build's side of the ui layer's seam (platform/ui/UI_Seams.h), in
// library brevalto_ui_faults: a test that links it can make every
// whole-file save fail as a full disk does.
#pragma once

#include <QString>

namespace ui::testing {

// The bytes of every saveWholeFile go to this device (for example
// "/dev/full", which fails each write as a full disk does) instead of the
// temporary file; the temporary name and the rename are still used. Empty:
// the temporary file again.
void setWriteDevice(const QString& device);

} // namespace ui::testing
