// Storing a pupil's measurements without writing over another user's
// change: the one path by which the Sizes tab of the pupil screen writes
// back the row it showed. The row's check and its write are one statement.
#pragma once

#include "datastore/Shown_Row.h"

#include <cstdint>
#include <optional>

namespace db {
class Database;
class Recordset;
} // namespace db

namespace people::pupilsizes {

// The size row as shown: every column of it, or none when the pupil had no
// row.
using ShownSizes = std::optional<datastore::ShownRow>;

// The current row of a recordset over Pupil_Sizes as shown (none without a
// current row).
ShownSizes shownSizes(const db::Recordset& rows);

// Writes the values (column to value; a column not named keeps its shown
// value) over the pupil's row as shown, or adds the row when none was
// shown. When another user has changed, added or removed the row since it
// was shown, nothing is written and the engine's 3197 is raised.
void storeSizes(db::Database& database, std::int32_t pupil, const ShownSizes& shown,
                const datastore::ShownRow& values);

} // namespace people::pupilsizes
