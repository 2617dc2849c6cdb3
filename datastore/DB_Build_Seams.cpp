#include "datastore/DB_Build_Seams.h"

namespace datastore::seams {

[[gnu::weak]] QStringList schemaStepStatements(const QString&, const QStringList& statements) {
    return statements;
}

[[gnu::weak]] std::span<const QueryDefinition> invoiceCatalogue() {
    return invoiceQueryDefinitions();
}

[[gnu::weak]] std::span<const QueryDefinition> generalCatalogue() {
    return generalQueryDefinitions();
}

} // namespace datastore::seams
