// The texts of the stored-query catalogue, in build order.
#pragma once

#include <span>

namespace datastore {

struct QueryDefinition {
    const char* name;
    const char* sql;
};

// The invoicing builder's definitions (invoices, lines, receipts, balances
// and invoice runs), in the order they are built.
std::span<const QueryDefinition> invoiceQueryDefinitions();

// The general builder's definitions (system row, course order, families,
// pupils, courses, registers, activities, timetable, terms, holidays), in the
// order they are built; they are built after the invoicing ones.
std::span<const QueryDefinition> generalQueryDefinitions();

} // namespace datastore
