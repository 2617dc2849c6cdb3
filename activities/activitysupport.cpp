/*
 * Runs stored queries by name and translates between what users type, the engine's date values and
 * the criteria text used to find rows. The query helpers build on one another: storedQuery binds
 * the parameters on the shared DB_Database, and running, opening and counting all go through it.
 * Text that cannot be read comes back as an empty optional rather than an error, so callers decide
 * what to tell the user. The date helpers all count days from 30 December 1899. The last function
 * creates the boxes and scroll bars a txg_Grid works with.
 */
#include "activities/activitysupport.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/General_TextBoxGrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/screen.h"
#include "services/Global_Libraries.h"

#include <QLineEdit>
#include <QScrollBar>

#include <cmath>

namespace activities {

namespace {

// Checked on each call, so a query asked for while DB_Database is null raises an EngineError the
// screens can catch instead of dereferencing null.
db::Database& database() {
    if (!DB_Database)
        throw db::EngineError(91, QStringLiteral("Object variable or With block variable not set"));
    return *DB_Database;
}

// A date literal of the engine's dialect, month first.
QString dateLiteral(const QDate& day) {
    // The zero padding fixes the widths: 3 May 2024 becomes #05/03/2024#, whatever the user's
    // locale.
    return QStringLiteral("#%1/%2/%3#")
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

} // namespace

db::QueryDef storedQuery(const QString& name, QueryParameters parameters) {
    db::QueryDef query = database().queryDef(name);
    for (const auto& [parameter, value] : parameters)
        query.setParameter(QString::fromLatin1(parameter), value);
    return query;
}

long long runStoredQuery(const QString& name, QueryParameters parameters, int options) {
    return storedQuery(name, parameters).execute(options);
}

// The query definition is a temporary that is gone on return; the recordset outlives it and
// belongs to the caller.
std::unique_ptr<db::Recordset> openStoredQuery(const QString& name, QueryParameters parameters) {
    return storedQuery(name, parameters).openRecordset(db::RecordsetType::Snapshot);
}

std::optional<qint64> storedCount(const QString& name, QueryParameters parameters,
                                  const QString& column) {
    std::unique_ptr<db::Recordset> rs = openStoredQuery(name, parameters);
    // No row and a Null count are kept apart: the first means the count could not be made, the
    // second that there was nothing to count.
    if (rs->eof()) {
        rs->close();
        return std::nullopt;
    }
    const db::Value v = rs->field(column);
    rs->close();
    return v.isNull() ? 0 : qint64(v.toDouble());
}

std::optional<db::Value> readDate(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // The result's type is checked because the text may be read as something other than a date.
    const db::Value v = data::valueFromText(text, db::DataType::Date);
    if (v.type() != db::DataType::Date)
        return std::nullopt;
    return v;
}

QString sameDayCriterion(const QString& column, const db::Value& date) {
    // The whole part of a date value is the day and the fraction its time: 45000.75 floors to
    // 45000, which is 15 March 2023.
    const QDate day = QDate(1899, 12, 30).addDays(qint64(std::floor(date.toDate())));
    // The range includes the day's midnight and stops before the next one, so a row stored with a
    // time of day still matches.
    return column + QStringLiteral(" >= ") + dateLiteral(day) + QStringLiteral(" AND ") + column +
           QStringLiteral(" < ") + dateLiteral(day.addDays(1));
}

} // namespace activities

namespace activities {

QString dateCriterion(const QString& column, const db::Value& date) {
    const double day = date.toDate();
    const QDate d = QDate(1899, 12, 30).addDays(qint64(std::floor(day)));
    // The fraction is rounded, not cut, because most times have no exact double: 0.75 gives 64800
    // seconds, 18:00:00.
    const qint64 seconds = qint64(std::llround((day - std::floor(day)) * 86400.0));
    const QTime t = QTime(0, 0).addSecs(seconds);
    return column + QStringLiteral(" = #%1/%2/%3 %4#")
                        .arg(d.month(), 2, 10, QLatin1Char('0'))
                        .arg(d.day(), 2, 10, QLatin1Char('0'))
                        .arg(d.year(), 4, 10, QLatin1Char('0'))
                        .arg(t.toString(QStringLiteral("HH:mm:ss")));
}

QString textCriterion(const QString& column, const QString& op, const QString& text) {
    QString t = text;
    // A quote inside the text is doubled so that it doesn't end the literal: 5" pipe becomes "5""
    // pipe".
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return column + QLatin1Char(' ') + op + QStringLiteral(" \"") + t + QLatin1Char('"');
}

} // namespace activities

namespace activities {

std::optional<double> readNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The locale's reading wins; the plain form is tried only when that fails, so a text valid in
    // both is read the user's way.
    double d = ui::formatLocale().toDouble(t, &ok);
    if (!ok)
        d = QLocale::c().toDouble(t, &ok);
    // Texts such as "inf" or "nan" can parse successfully, hence the separate test for a finite
    // number.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

QDate dayOf(const db::Value& date) {
    if (date.isNull())
        return QDate();
    return QDate(1899, 12, 30).addDays(qint64(std::floor(date.toDate())));
}

} // namespace activities

namespace activities {

void addTextBoxGridBoxes(QWidget* screen, txg_Grid& grid, int left, int top, int height,
                         std::initializer_list<int> widths, int visibleRows) {
    int x = left;
    int i = 0;
    for (const int width : widths) {
        grid.Hdr.append(ui::addControl<QLineEdit>(screen, QStringLiteral("txg_Hdr_%1").arg(i++), x,
                                                  top, width, height));
        x += width;
    }
    // Five widths and ten visible rows make fifty cells, numbered from 0. Their position and size
    // here are only starting values.
    for (int n = 0; n < int(widths.size()) * visibleRows; ++n) {
        auto* cell = ui::addControl<QLineEdit>(screen, QStringLiteral("txg_Element_%1").arg(n), 0,
                                               0, 300, height);
        ui::onKeyPress(cell, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
        grid.Element.append(cell);
    }
    grid.VScroll = ui::addControl<QScrollBar>(screen, QStringLiteral("txg_VScroll"), 0, 0, 255,
                                              1000, Qt::Vertical);
    grid.HScroll = ui::addControl<QScrollBar>(screen, QStringLiteral("txg_HScroll"), 0, 0, 1000,
                                              255, Qt::Horizontal);
}

} // namespace activities
