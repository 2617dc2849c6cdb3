// A run's bands set on pages: page header and footer on every page, groups
// kept together where they fit, repeated headers on continuation pages, and
// page numbers counted within each group that numbers its own pages.
#pragma once

#include "platform/report/layout_bands.h"

namespace report::layout {

// Lays the run's sections out and sets them on pages as they come.
std::vector<Page> layOutPages(Run& run);

} // namespace report::layout
