// Pieces the data store's modules share: the open database and the workspace
// as the engine would name a missing one, the engine options most statements
// run with, the error number of a caught error, and reporting a caught error.
#pragma once

#include "platform/db/engine.h"

#include <QString>

#include <exception>

namespace datastore::support {

// Fail on error plus consistent updates: the options of most statements.
inline constexpr int Options160 = db::dbFailOnError | db::dbConsistent;

// DB_Database and DB_Workspace; a missing one raises the run-time error 91,
// as using an object variable that is not set does.
db::Database& database();
db::Workspace& workspace();

// The error number of a caught error: its own, or, when that is 0, the last
// entry of the engine's error list (0 when the list is empty).
int errorNumberOf(const std::exception& e);

// Reports the caught error through Glob_Handle_Error with its number and
// description, then clears it; an empty Proc is no procedure text.
void reportCaught(const std::exception& e, qint32 ErrClass, const QString& Msg, short Buttons,
                  const QString& Module, const QString& Proc = QString());

} // namespace datastore::support
