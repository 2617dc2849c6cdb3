// Making whole-file saves fail, through the test build's stand-in
// (Test_Stand_In.h, library brevalto_ui_testing).
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace ui::testing {

// The bytes of every saveWholeFile go to this device (for example
// "/dev/full", which fails each write as a full disk does) instead of the
// temporary file; the temporary name and the rename are still used. Empty:
// the temporary file again.
void setWriteDevice(const QString& device);

// Each saved file has room for this many bytes, then the disk is full: a
// file written as it is made fails part way, once some of it is written.
// -1: as much room as the disk has.
void setWriteRoom(qint64 bytes);

// Called before each piece of a saved file is written, the last one (which
// finishing the file writes) included: a test strikes at that moment (an
// ending signal while a finished report goes to the disk). Empty: nothing.
void setBeforeEachWrite(std::function<void()> call);

} // namespace ui::testing
