#include "datastore/DB_Build_Seams.h"

namespace datastore::seams {

QStringList schemaStepStatements(const QString& label, const QStringList& statements) {
    if (seam::StoreSide* side = seam::storeSide())
        if (std::optional<QStringList> own = side->schemaStepStatements(label, statements))
            return *own;
    return statements;
}

std::span<const QueryDefinition> invoiceCatalogue() {
    if (seam::StoreSide* side = seam::storeSide())
        if (const auto own = side->invoiceCatalogue())
            return *own;
    return invoiceQueryDefinitions();
}

std::span<const QueryDefinition> generalCatalogue() {
    if (seam::StoreSide* side = seam::storeSide())
        if (const auto own = side->generalCatalogue())
            return *own;
    return generalQueryDefinitions();
}

} // namespace datastore::seams
