// Database files of the older schema versions 1 to 13, for the upgrade tests:
// the schema of version 1, then the statements of each upgrade step up to the
// version asked for, as a file of that version would hold them.
#pragma once

#include "platform/db/engine.h"

#include <QString>

#include <functional>

namespace datastore::testing {

// Creates the file `path` at schema version `version` (1 to 13) with its
// system row and the stored query Qry_Select_Sys, calls `fill` (when given)
// on the open file to add rows, and closes it. Runs in a workspace of its
// own. Throws db::EngineError when the engine refuses a statement.
void createOldDatabase(const QString& path, int version,
                       const std::function<void(db::Database&)>& fill = {});

} // namespace datastore::testing
