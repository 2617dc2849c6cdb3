/*
 * Builds comparison strings by joining a column name, an operator and a literal; nothing is run
 * here, and column names and operators go in exactly as given.
 */
#include "screenkit/criteria.h"

#include "platform/db/value.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace screenkit {

namespace {

// A date literal of the engine's dialect, month first.
QString dateLiteral(const QDate& day) {
    return QStringLiteral("#%1/%2/%3#")
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

} // namespace

QString sameDayCriterion(const QString& column, const db::Value& date) {
    const QDate day = db::dateOfDay(qint64(std::floor(date.toDate())));
    // A half-open range takes in every time of the day without naming its last instant: 5 March
    // 2024 gives >= #03/05/2024# AND < #03/06/2024#.
    return column + QStringLiteral(" >= ") + dateLiteral(day) + QStringLiteral(" AND ") + column +
           QStringLiteral(" < ") + dateLiteral(day.addDays(1));
}

QString dateCriterion(const QString& column, const db::Value& date) {
    const double day = date.toDate();
    const QDate d = db::dateOfDay(qint64(std::floor(day)));
    // The fraction of the day becomes whole seconds, 0.75 giving 64800 and so 18:00:00; rounding,
    // since a binary fraction may fall just short of the second it stands for.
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
    // Doubled, a quote inside the text does not end the literal: a"b becomes "a""b".
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return column + QLatin1Char(' ') + op + QStringLiteral(" \"") + t + QLatin1Char('"');
}

} // namespace screenkit
