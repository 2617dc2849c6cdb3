/*
 * Guards the writing of a single row by comparing it with the values a screen read earlier, and
 * tells the outcome from the number of rows written. One function copies the columns, and the copy
 * later becomes either parameters of a stored query or the conditions of a DELETE built here. Both
 * routes run through executeShownRowUpdate: one row means success, otherwise the stillThere
 * callback decides between a thrown conflict (row present) and a plain false (row gone).
 */
#include "datastore/Shown_Row.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>
#include <utility>

namespace datastore {

ShownRow shownRow(const db::Recordset& row, std::initializer_list<const char*> columns) {
    ShownRow shown;
    for (const char* column : columns)
        shown.insert(QString::fromLatin1(column), row.field(QString::fromLatin1(column)));
    return shown;
}

void setShownParameters(db::QueryDef& update, const ShownRow& shown, const QString& prefix) {
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it)
        update.setParameter(prefix + QStringLiteral("Shown_") + it.key(), it.value());
}

bool executeShownRowUpdate(db::QueryDef& update, const std::function<bool()>& stillThere) {
    const long long rows = update.execute(db::dbFailOnError | db::dbConsistent);
    // The query has to pin its row by key: a count of 2 would take the same path as a count of 0.
    if (rows == 1)
        return true;
    if (stillThere())
        raiseChangedByAnotherUser();
    return false;
}

long long executeShownRowSave(db::QueryDef& save, const ShownRow* shown, const QString& prefix,
                              const std::function<bool()>& stillThere) {
    // An added row has nothing to compare, so no shown parameter is set and stillThere is not
    // called.
    if (!shown)
        return save.execute(db::dbFailOnError | db::dbConsistent);
    setShownParameters(save, *shown, prefix);
    return executeShownRowUpdate(save, stillThere) ? 1 : 0;
}

bool executeShownRowDelete(db::Database& database, const QString& table, const QString& keyColumn,
                           const db::Value& key, const ShownRow& shown) {
    // Texts are compared letter for letter: the engine's own comparison
    // takes "ann" for "Ann", and a changed letter case is a change too.
    QStringList declared{QStringLiteral("par_Key Value")};
    QStringList held{keyColumn + QStringLiteral(" = par_Key")};
    QList<QPair<QString, db::Value>> parameters;
    QStringList columns = shown.keys();
    // A QHash has no fixed order; sorting gives the same columns the same SQL text each time.
    columns.sort();
    for (const QString& column : std::as_const(columns)) {
        const db::Value& value = shown.value(column);
        // In SQL "column = Null" is never true, so a Null needs its own test and takes no
        // parameter.
        if (value.isNull()) {
            held << column + QStringLiteral(" Is Null");
            continue;
        }
        // Numbered by the parameters so far: with A Null and B and C filled, B gets par_Shown_0
        // and C par_Shown_1.
        const QString parameter = QStringLiteral("par_Shown_%1").arg(parameters.size());
        declared << parameter + QStringLiteral(" Value");
        held << (value.type() == db::DataType::Text
                     ? QStringLiteral("StrComp(%1, %2, 0) = 0").arg(column, parameter)
                     : QStringLiteral("%1 = %2").arg(column, parameter));
        parameters.append({parameter, value});
    }
    db::QueryDef remove = database.createQueryDef(
        QString(),
        QStringLiteral("PARAMETERS %1;\nDELETE FROM %2 WHERE %3;")
            .arg(declared.join(QStringLiteral(", ")), table, held.join(QStringLiteral(" AND "))));
    remove.setParameter(QStringLiteral("par_Key"), key);
    for (const auto& [parameter, value] : std::as_const(parameters))
        remove.setParameter(parameter, value);
    // Searches by key alone, since the shown values have just failed to match.
    return executeShownRowUpdate(remove, [&] {
        db::QueryDef find = database.createQueryDef(
            QString(),
            QStringLiteral("PARAMETERS par_Key Value;\nSELECT %1 FROM %2 WHERE %1 = par_Key;")
                .arg(keyColumn, table));
        find.setParameter(QStringLiteral("par_Key"), key);
        const std::unique_ptr<db::Recordset> row = find.openRecordset(db::RecordsetType::Snapshot);
        return !row->eof();
    });
}

void raiseChangedByAnotherUser() {
    const db::EngineError conflict = db::engineError(db::err::WriteConflict);
    db::setLastErrors(conflict.errors());
    throw conflict;
}

} // namespace datastore
