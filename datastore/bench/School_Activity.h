// What a school does over a year, for benchmarks: activity dates with their
// results, the term's and the activity dates' invoices with their lines, and
// the receipts paid against them, added to a sample school in proportion to
// its size. The demo school is made from the generator alone and carries
// none of it.
#pragma once

#include "platform/db/engine.h"

namespace datastore::sample {

struct SchoolActivity {
    int activityDates = 0;
    long long results = 0, invoices = 0, invoiceLines = 0, receipts = 0;
};

// Adds them to a school fresh from loadSampleSchool, in one transaction;
// gives what was added.
SchoolActivity addSchoolActivity(db::Database& database);

} // namespace datastore::sample
