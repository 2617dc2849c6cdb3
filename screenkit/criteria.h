// Criteria in the engine's dialect for a screen's record source filter and
// its FindFirst: dates as the dialect's literals, texts quoted.
#pragma once

#include "platform/db/engine.h"

#include <QString>

namespace screenkit {

// A criterion matching the day of a date value (its time of day ignored).
QString sameDayCriterion(const QString& column, const db::Value& date);
// A criterion matching exactly the date value (with its time of day).
QString dateCriterion(const QString& column, const db::Value& date);
// A criterion comparing a text column with a text, quoted for the dialect.
QString textCriterion(const QString& column, const QString& op, const QString& text);

} // namespace screenkit
