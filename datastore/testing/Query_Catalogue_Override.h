// Test hook: replaces the definitions the catalogue builders iterate, so a
// test can build a small catalogue or slip in a definition that the engine
// refuses.
#pragma once

#include "datastore/Query_Definitions.h"

#include <span>

namespace datastore::testing {

// Until resetQueryDefinitions(), DB_Create_Invoice_Querydefs builds `invoice`
// and DB_Create_Querydefs `general`. The spans must outlive their use.
void overrideQueryDefinitions(std::span<const QueryDefinition> invoice,
                              std::span<const QueryDefinition> general);
void resetQueryDefinitions();

} // namespace datastore::testing
