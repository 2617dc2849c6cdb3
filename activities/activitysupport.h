// What the activity screens share: stored queries run by name with their
// parameters set by name, one-number counts, reading a typed date and
// finding a row by its date.
#pragma once

#include "platform/db/engine.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace activities {

using QueryParameters = std::initializer_list<std::pair<const char*, db::Value>>;

// The stored query with its parameters set, on DB_Database.
db::QueryDef storedQuery(const QString& name, QueryParameters parameters);
// Runs an action query with the options given (fail on error by default).
long long runStoredQuery(const QString& name, QueryParameters parameters,
                         int options = db::dbFailOnError | db::dbConsistent);
// Opens a select query as a read-only snapshot.
std::unique_ptr<db::Recordset> openStoredQuery(const QString& name, QueryParameters parameters);
// The column of the first row of a count query: a Null count is 0; no row
// at all gives no value.
std::optional<qint64> storedCount(const QString& name, QueryParameters parameters,
                                  const QString& column = QStringLiteral("tmpNum"));

// A date (and time) typed by the user, as the record source would read it;
// no value when the text is no date.
std::optional<db::Value> readDate(const QString& text);
// A criterion matching the day of a date value (its time of day ignored).
QString sameDayCriterion(const QString& column, const db::Value& date);

} // namespace activities

namespace activities {

// A criterion matching exactly the date value (with its time of day).
QString dateCriterion(const QString& column, const db::Value& date);
// A criterion comparing a text column with a text, quoted for the dialect.
QString textCriterion(const QString& column, const QString& op, const QString& text);

} // namespace activities

namespace activities {

// The day of a date value.
QDate dayOf(const db::Value& date);
// A number as the user types it (the locale's form, else the plain one);
// no value for text that is no finite number.
std::optional<double> readNumber(const QString& text);

} // namespace activities

struct txg_Grid;

namespace activities {

// The boxes of a text-box grid: one row of header boxes of the widths given
// (twips) from left and top, visibleRows rows of cell boxes under them (the
// grid places them), each passing Enter on as Tab, and the two scroll bars.
void addTextBoxGridBoxes(QWidget* screen, txg_Grid& grid, int left, int top, int height,
                         std::initializer_list<int> widths, int visibleRows);

} // namespace activities
