// Making whole-file saves fail, through the test build's stand-in
// (Test_Stand_In.h, library brevalto_ui_testing).
#pragma once

#include <QString>

namespace ui::testing {

// The bytes of every saveWholeFile go to this device (for example
// "/dev/full", which fails each write as a full disk does) instead of the
// temporary file; the temporary name and the rename are still used. Empty:
// the temporary file again.
void setWriteDevice(const QString& device);

} // namespace ui::testing
