#include "platform/db/dialect.h"

namespace db::dialect {

Translation translate(const QString& sql, const Catalog&) {
    throw EngineError(err::InvalidSql, QStringLiteral("Invalid SQL statement: %1").arg(sql.left(40)));
}

QString translateCriterion(const QString& criterion, const std::vector<ResultColumn>&,
                           std::vector<Value>&) {
    throw EngineError(err::SyntaxError, QStringLiteral("Syntax error in '%1'.").arg(criterion));
}

} // namespace db::dialect
