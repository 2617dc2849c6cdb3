// Syntax-error numbers of the engine's dialect and the one way they are
// raised (translator internals).
#pragma once

#include "platform/db/engine.h"

namespace db::dialect {

// The engine's numbers for its syntax errors; those the rest of the program
// tests for live in db::err.
inline constexpr int errFromClause = 3131;
inline constexpr int errInsertInto = 3134;
inline constexpr int errUpdate = 3144;
inline constexpr int errOrderBy = 3138;
inline constexpr int errSelectSyntax = 3141;
inline constexpr int errCharactersAfterEnd = 3142;
inline constexpr int errParameterClause = 3075;
inline constexpr int errConstraint = 3289;
inline constexpr int errCreateTable = 3290;
inline constexpr int errCreateIndex = 3291;
inline constexpr int errFieldDefinition = 3292;
inline constexpr int errAlterTable = 3293;
inline constexpr int errDrop = 3295;
inline constexpr int errUndefinedFunction = 3085;
inline constexpr int errAmbiguousField = 3079;
inline constexpr int errUnknownInsertField = 3127;
inline constexpr int errValueCount = 3346;
inline constexpr int errCircularQuery = 3103;
inline constexpr int errJoinExpression = 3296;
inline constexpr int errNotAggregated = 3122;
inline constexpr int errQueryTooComplex = err::QueryTooComplex;

// How deep brackets, NOT, signs, subqueries and joins may nest in one
// statement, and how deep a translated expression may grow. The SQL emitted
// for one level of the dialect can take up to three of SQLite's expression
// levels, and SQLite refuses beyond 1000; outside text must meet the
// engine's own "too complex" error well before that (and before the stack of
// a recursive parser runs out).
inline constexpr int maxNesting = 200;

// Throws EngineError(number) naming the token and where it stands.
[[noreturn]] void throwSyntax(int number, const QString& token, int position,
                              const QString& what = QString());
[[noreturn]] void throwError(int number, const QString& description);

} // namespace db::dialect
