// The folder of the invoicing scripts shipped with the program
// (Glob_Shipped_Scripts_Folder), placed by a test through the test build's
// stand-in (platform/ui/testing/Test_Stand_In.h).
#pragma once

#include "platform/ui/testing/Test_Stand_In.h"

// Empty: the folder beside the program again.
inline void Glob_Set_Shipped_Scripts_Folder(const QString& Folder) {
    ui::testing::setPlace(seam::Place::ShippedScriptsFolder, Folder);
}
