#include "platform/db/dialect.h"

#include <sqlite3.h>

namespace db::dialect {

void registerFunctions(sqlite3*) {}

} // namespace db::dialect
