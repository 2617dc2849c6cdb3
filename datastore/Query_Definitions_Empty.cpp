// Stands in for the catalogue's definitions while their sources are not part
// of the build: both builders then build nothing.
#include "datastore/Query_Definitions.h"

namespace datastore {

std::span<const QueryDefinition> invoiceQueryDefinitions() {
    return {};
}
std::span<const QueryDefinition> generalQueryDefinitions() {
    return {};
}

} // namespace datastore
