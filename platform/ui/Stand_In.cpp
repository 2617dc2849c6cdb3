#include "platform/ui/Stand_In.h"

namespace seam {

// The program's only weak definition: a stand-in library linked into a
// program replaces it.
[[gnu::weak]] StandIn* standIn() {
    return nullptr;
}

UiSide* uiSide() {
    StandIn* s = standIn();
    return s ? s->ui : nullptr;
}

PrintSide* printSide() {
    StandIn* s = standIn();
    return s ? s->printing : nullptr;
}

StoreSide* storeSide() {
    StandIn* s = standIn();
    return s ? s->store : nullptr;
}

ChooserSide* chooserSide() {
    StandIn* s = standIn();
    return s ? s->chooser : nullptr;
}

} // namespace seam
