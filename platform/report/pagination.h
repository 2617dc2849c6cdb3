// A run's bands set on pages: page header and footer on every page, groups
// kept together where they fit, repeated headers on continuation pages, and
// page numbers counted within each group that numbers its own pages.
#pragma once

#include "platform/report/layout_bands.h"

namespace report::layout {

// Lays the run's sections out and sets them on pages as they come, each
// page handed to `page` when it is finished and let go after: however long
// the report, one page is held at a time. With no `page`, the pages are
// only counted. "Page N of M" needs the count before the first page is
// handed over: `numbers`, counted by an earlier pass over the same run,
// fills in the page number fields; without it they are handed over unfilled.
// Returns the pages counted.
PageNumbers layOutPages(Run& run, const PageNumbers* numbers, const PageSink& page);

} // namespace report::layout
