// Linked into a test, this puts the data store's part into the test build's
// stand-in (platform/ui/testing/Test_Stand_In.h), so that a test can make a
// schema step fail or build a catalogue of its own.
#include "datastore/DB_Build_Seams.h"
#include "datastore/testing/Query_Catalogue_Override.h"
#include "datastore/testing/Schema_Step_Failure.h"
#include "platform/ui/testing/Test_Stand_In.h"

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

class TestStoreSide final : public seam::StoreSide {
public:
    std::optional<QStringList> schemaStepStatements(const QString& label,
                                                    const QStringList& statements) override {
        if (failingStep().isEmpty() || failingStep() != label)
            return std::nullopt;
        return statements + QStringList{QStringLiteral("CREATE TABLE Refused_Step (")};
    }

    std::optional<std::span<const datastore::QueryDefinition>> invoiceCatalogue() override {
        if (!overridden())
            return std::nullopt;
        return overridden()->invoice;
    }

    std::optional<std::span<const datastore::QueryDefinition>> generalCatalogue() override {
        if (!overridden())
            return std::nullopt;
        return overridden()->general;
    }
};

[[maybe_unused]] const bool installed = [] {
    static TestStoreSide side;
    ui::testing::testStandIn().store = &side;
    return true;
}();

} // namespace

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
