// The one place where something other than a user and a real machine can
// stand in for them: a test build, or the maker of the demo school, where
// nobody is there to answer a box. The program's own definition of
// standIn() (Stand_In.cpp) is weak and gives nullptr, so what ships always
// takes its own path; a program that links a stand-in (the tests' library
// brevalto_ui_testing, the demo maker's brevalto_demo_stand_in) gets that
// library's definition instead. Nothing of the program can install one.
//
// Each layer that can be reached declares its part (a class of virtual
// functions) in its own seams header: platform/ui/UI_Seams.h (boxes, modal
// screens, places, display, locale, ending, whole-file saves),
// platform/report/Print_Seams.h (printers), datastore/DB_Build_Seams.h
// (schema steps, the query catalogue) and frame/Select_File_Seams.h (the
// file chooser's volumes). A part left null takes what ships.
#pragma once

namespace seam {

class UiSide;
class PrintSide;
class StoreSide;
class ChooserSide;

struct StandIn {
    UiSide* ui = nullptr;
    PrintSide* printing = nullptr;
    StoreSide* store = nullptr;
    ChooserSide* chooser = nullptr;
};

// nullptr in what ships.
StandIn* standIn();

// Its parts; nullptr without a stand-in or without the part.
UiSide* uiSide();
PrintSide* printSide();
StoreSide* storeSide();
ChooserSide* chooserSide();

} // namespace seam
