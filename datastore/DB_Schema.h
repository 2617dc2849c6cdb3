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

// An index the stored queries' joins need at a large school (no rule needs
// it and it changes no result): made with the tables of a new database, and
// added when a file that lacks it is opened.
struct JoinIndex {
    QString table;
    QString name;
    QStringList fields;
    QString statement;
};

std::vector<JoinIndex> joinIndexes();

// Single statements that the upgrade chain runs exactly as a new database does.
QString createTeachers();
QString createActivityTitles();
QString createPupilSizes();
QString createActivityDatesIndex();
QString createResultsPeIndex();

} // namespace datastore::schema
