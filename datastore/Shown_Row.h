// Saving a row a screen has shown without writing over another user's
// change. The screen keeps the row's stored values as it read them; its
// stored UPDATE takes them back as parameters named by the query's own
// parameter prefix, "Shown_" and the column, and its WHERE holds the row only while every one of
// them still matches. The check and the write are one statement, so no other program can slip a
// change in between.
#pragma once

#include "platform/db/engine.h"

#include <QHash>
#include <QString>

#include <functional>
#include <initializer_list>

namespace datastore {

// Column name (as the catalogue spells it) to the value read.
using ShownRow = QHash<QString, db::Value>;

// The named columns of the recordset's current row.
ShownRow shownRow(const db::Recordset& row, std::initializer_list<const char*> columns);

// Sets "<prefix>Shown_<column>" of the query for every column of the row.
void setShownParameters(db::QueryDef& update, const ShownRow& shown, const QString& prefix);

// Runs the update (failing on error). One row written: true. None: when
// stillThere() finds the row, another user changed it after it was shown and
// nothing was written: the engine's 3197 is raised; when the row is gone:
// false.
bool executeShownRowUpdate(db::QueryDef& update, const std::function<bool()>& stillThere);

// The save of a row a screen shows, as one statement. With no row shown
// (`shown` null) `save` adds the row and runs failing on error; otherwise it
// writes over the row as shown: the shown values go in as its parameters
// under `prefix` and it runs as executeShownRowUpdate runs it. The number of
// rows written (0: the row shown has been removed since).
long long executeShownRowSave(db::QueryDef& save, const ShownRow* shown, const QString& prefix,
                              const std::function<bool()>& stillThere);

// Deletes the row of `table` whose `keyColumn` holds `key` only while every
// column of `shown` still holds what was shown, as one statement. The row
// deleted: true. None: when the row is still there, another user changed it
// after it was shown and nothing was deleted: the engine's 3197 is raised;
// when the row is gone already: false.
bool executeShownRowDelete(db::Database& database, const QString& table, const QString& keyColumn,
                           const db::Value& key, const ShownRow& shown);

// Raises the engine's 3197: another user changed what was shown since it
// was read, and nothing was written.
[[noreturn]] void raiseChangedByAnotherUser();

} // namespace datastore
