// Where a test build reaches into the making of a school's file: the
// statements of each schema step and the stored-query definitions the
// catalogue builders make. The program's own definitions (DB_Build_Seams.cpp)
// give what ships, and are weak: a test build that links the data store's
// fault library (brevalto_datastore_faults) gets that library's instead,
// which can make a step fail or build a catalogue of its own. Nothing of the
// program can change them.
#pragma once

#include "datastore/Query_Definitions.h"

#include <QString>
#include <QStringList>

#include <span>

namespace datastore::seams {

// The statements the schema step with this label runs.
QStringList schemaStepStatements(const QString& label, const QStringList& statements);

// The definitions DB_Create_Invoice_Querydefs and DB_Create_Querydefs make.
std::span<const QueryDefinition> invoiceCatalogue();
std::span<const QueryDefinition> generalCatalogue();

} // namespace datastore::seams
