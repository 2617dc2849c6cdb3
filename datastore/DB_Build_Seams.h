// The data store's part of the one stand-in (platform/ui/Stand_In.h): the
// statements of each schema step and the stored-query definitions the
// catalogue builders make. The test build's part is in library
// brevalto_datastore_faults (datastore/testing/Schema_Step_Failure.h,
// Query_Catalogue_Override.h), which can make a step fail or build a
// catalogue of its own; without a part, what ships.
#pragma once

#include "datastore/Query_Definitions.h"
#include "platform/ui/Stand_In.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace seam {

class StoreSide {
public:
    virtual ~StoreSide() = default;
    // nullopt: the step's own statements.
    virtual std::optional<QStringList> schemaStepStatements(const QString& label,
                                                            const QStringList& statements) = 0;
    // nullopt: the definitions that ship.
    virtual std::optional<std::span<const datastore::QueryDefinition>> invoiceCatalogue() = 0;
    virtual std::optional<std::span<const datastore::QueryDefinition>> generalCatalogue() = 0;
};

} // namespace seam

namespace datastore::seams {

// The statements the schema step with this label runs.
QStringList schemaStepStatements(const QString& label, const QStringList& statements);

// The definitions DB_Create_Invoice_Querydefs and DB_Create_Querydefs make.
std::span<const QueryDefinition> invoiceCatalogue();
std::span<const QueryDefinition> generalCatalogue();

} // namespace datastore::seams
