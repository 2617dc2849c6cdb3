// The test build's side of the data store's seams (datastore/DB_Build_Seams.h):
// linked into a test, these replace the program's own, so that a test can
// make a schema step fail or build a catalogue of its own.
#include "datastore/DB_Build_Seams.h"
#include "datastore/testing/Query_Catalogue_Override.h"
#include "datastore/testing/Schema_Step_Failure.h"

#include <optional>

// Required by every program that links the library, so that linking it puts
// these definitions in place (brevalto_faults_library).
extern "C" const char brevalto_datastore_faults_linked = 1;

namespace {

QString& failingStep() {
    static QString label;
    return label;
}

struct Catalogues {
    std::span<const datastore::QueryDefinition> invoice;
    std::span<const datastore::QueryDefinition> general;
};

std::optional<Catalogues>& overridden() {
    static std::optional<Catalogues> value;
    return value;
}

} // namespace

namespace datastore::seams {

QStringList schemaStepStatements(const QString& label, const QStringList& statements) {
    if (failingStep().isEmpty() || failingStep() != label)
        return statements;
    return statements + QStringList{QStringLiteral("CREATE TABLE Refused_Step (")};
}

std::span<const QueryDefinition> invoiceCatalogue() {
    return overridden() ? overridden()->invoice : invoiceQueryDefinitions();
}

std::span<const QueryDefinition> generalCatalogue() {
    return overridden() ? overridden()->general : generalQueryDefinitions();
}

} // namespace datastore::seams

namespace datastore::testing {

void failSchemaStep(const QString& label) {
    failingStep() = label;
}

void overrideQueryDefinitions(std::span<const QueryDefinition> invoice,
                              std::span<const QueryDefinition> general) {
    overridden() = Catalogues{invoice, general};
}

void resetQueryDefinitions() {
    overridden().reset();
}

} // namespace datastore::testing
