// A record selection as the data query's WHERE clause in the engine's
// dialect. What the query can decide exactly as the formula language would
// (comparisons and in-lists of a field with values, and/or/not of these)
// goes into the WHERE with its values bound as parameters; the rest is left
// to be worked out in memory on the rows read.
#pragma once

#include "platform/db/value.h"
#include "platform/report/formula.h"

#include <functional>
#include <optional>
#include <vector>

namespace report::formula {

// A field as the query reads it: its SQL text ("[Alias].[Field]") and the
// type the database gives it.
struct SqlColumn {
    QString sql;
    db::DataType type = db::DataType::Null;
};

struct SqlSelection {
    // "" when nothing could be translated. Refers to the parameters by
    // their names, in the order of `values`.
    QString where;
    // "PARAMETERS ...;" declaring them, "" when there are none.
    QString parameters;
    std::vector<db::Value> values;
    QStringList names;
    // What is left for memory, in the formula's own order; null when the
    // query decides the whole selection.
    NodePtr rest;
};

// Finds the column of a field reference ("alias.field", lower case);
// nullopt for a field the query cannot compare (a stored query's, a type
// whose comparison differs from the formula language's).
using ColumnOf = std::function<std::optional<SqlColumn>(const QString& ref)>;
// The parsed text of a formula field (lower-case name); null when unknown.
using FormulaOf = std::function<NodePtr(const QString& name)>;

// The conjuncts of the selection that translate go into the WHERE; the
// others stay, in order, in `rest`.
SqlSelection toSql(const NodePtr& selection, const ColumnOf& columnOf, const FormulaOf& formulaOf);

} // namespace report::formula
