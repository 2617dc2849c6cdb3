// The data-definition statements of the current schema (version 14), as the
// creation of a new database and the upgrade steps run them.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace datastore::schema {

// The schema version a new database is created with and the upgrade chain
// ends at.
inline constexpr int CurrentVersion = 14;

// One labelled step of the creation: the label names the table being made in
// a failure message; a step may run more than one statement (a table and its
// indexes).
struct SchemaStep {
    QString label;
    QStringList statements;
};

// "Sys table" .. "Standard_Values": the tables made directly by the creation,
// in the order that puts every referenced table first.
std::vector<SchemaStep> tableSteps();

// "Invoice table" .. "TmpCourseCosts": the invoice and work tables, one
// statement per step, made by DB_Create_Invoice_Tables.
std::vector<SchemaStep> invoiceTableSteps();

// Single statements that the upgrade chain runs exactly as a new database does.
QString createTeachers();
QString createActivityTitles();
QString createPupilSizes();
QString createActivityDatesIndex();
QString createResultsPeIndex();

} // namespace datastore::schema
