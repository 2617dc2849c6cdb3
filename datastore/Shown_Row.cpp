#include "datastore/Shown_Row.h"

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
    if (rows == 1)
        return true;
    if (stillThere())
        raiseChangedByAnotherUser();
    return false;
}

long long executeShownRowSave(db::QueryDef& save, const ShownRow* shown, const QString& prefix,
                              const std::function<bool()>& stillThere) {
    if (!shown)
        return save.execute(db::dbFailOnError | db::dbConsistent);
    setShownParameters(save, *shown, prefix);
    return executeShownRowUpdate(save, stillThere) ? 1 : 0;
}

void raiseChangedByAnotherUser() {
    const db::EngineError conflict = db::engineError(db::err::WriteConflict);
    db::setLastErrors(conflict.errors());
    throw conflict;
}

} // namespace datastore
