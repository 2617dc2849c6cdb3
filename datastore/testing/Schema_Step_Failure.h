// Test hook: makes one labelled step of the schema creation fail, as a
// statement the engine refuses would.
#pragma once

#include <QString>

namespace datastore::testing {

// The step with this label (of the tables or of the invoice and work tables)
// gets a statement appended that the engine refuses; an empty label puts
// the schema back.
void failSchemaStep(const QString& label);

} // namespace datastore::testing
