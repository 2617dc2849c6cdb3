#include "people/pupilsizesstore.h"

#include "people/pupilsizes.h"
#include "platform/db/engine.h"

#include <QStringList>

#include <memory>

namespace people::pupilsizes {

namespace {

const QString IdColumn = QStringLiteral("Pupil_Id");
const QString Prefix = QStringLiteral("S_");

QString declaredType(SizeKind kind) {
    switch (kind) {
    case SizeKind::Date:
        return QStringLiteral("Date");
    case SizeKind::Number:
        return QStringLiteral("Single");
    case SizeKind::Text:
        break;
    }
    return QStringLiteral("Text");
}

// Every column takes its new value, and only while every column still holds
// what was shown.
QString updateText() {
    QStringList declared{Prefix + IdColumn + QStringLiteral(" Long")};
    QStringList shownDeclared, sets, unchanged;
    for (const SizeRow& row : SizeRows) {
        const QString column = QString::fromLatin1(row.column);
        const QString value = Prefix + column;
        const QString shown = Prefix + QStringLiteral("Shown_") + column;
        declared << value + QLatin1Char(' ') + declaredType(row.kind);
        shownDeclared << shown + QLatin1Char(' ') + declaredType(row.kind);
        sets << column + QStringLiteral(" = ") + value;
        const QString same = row.kind == SizeKind::Text
                                 ? QStringLiteral("StrComp(%1, %2, 0) = 0").arg(column, shown)
                                 : QStringLiteral("%1 = %2").arg(column, shown);
        unchanged << QStringLiteral("(%1 OR (%2 Is Null AND %3 Is Null))").arg(same, column, shown);
    }
    return QStringLiteral("PARAMETERS ") + (declared + shownDeclared).join(QStringLiteral(", ")) +
           QStringLiteral(";\r\nUPDATE Pupil_Sizes SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ") + IdColumn + QStringLiteral(" = ") + Prefix + IdColumn +
           QStringLiteral(" AND ") + unchanged.join(QStringLiteral(" AND ")) + QLatin1Char(';');
}

// The row of a pupil that has none, with the columns given: one statement,
// which takes the write lock as it starts, so that it waits for another
// program's lock like every other save (a row read first within the
// transaction holds the read lock, and the write then fails at once where
// another program holds the write lock).
QString insertText(const datastore::ShownRow& values) {
    QStringList declared{Prefix + IdColumn + QStringLiteral(" Long")};
    QStringList columns{IdColumn}, given{Prefix + IdColumn};
    for (const SizeRow& row : SizeRows) {
        const QString column = QString::fromLatin1(row.column);
        if (!values.contains(column))
            continue;
        declared << Prefix + column + QLatin1Char(' ') + declaredType(row.kind);
        columns << column;
        given << Prefix + column;
    }
    return QStringLiteral("PARAMETERS ") + declared.join(QStringLiteral(", ")) +
           QStringLiteral(";\r\nINSERT INTO Pupil_Sizes (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + given.join(QStringLiteral(", ")) + QStringLiteral(");");
}

} // namespace

ShownSizes shownSizes(const db::Recordset& rows) {
    if (rows.bof() || rows.eof())
        return std::nullopt;
    datastore::ShownRow shown;
    for (const SizeRow& row : SizeRows) {
        const QString column = QString::fromLatin1(row.column);
        shown.insert(column, rows.field(column));
    }
    return shown;
}

void storeSizes(db::Database& database, std::int32_t pupil, const ShownSizes& shown,
                const datastore::ShownRow& values) {
    if (!shown) {
        // No row was shown: the row is added, and one added meanwhile by
        // another user is theirs, not written over.
        db::QueryDef insert = database.createQueryDef(QString(), insertText(values));
        insert.setParameter(Prefix + IdColumn, db::Value::fromLong(pupil));
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            insert.setParameter(Prefix + it.key(), it.value());
        try {
            insert.execute(db::dbFailOnError);
        } catch (const db::EngineError& e) {
            if (e.number() == db::err::DuplicateKey)
                datastore::raiseChangedByAnotherUser();
            throw;
        }
        return;
    }
    static const QString text = updateText();
    db::QueryDef update = database.createQueryDef(QString(), text);
    update.setParameter(Prefix + IdColumn, db::Value::fromLong(pupil));
    for (auto it = shown->constBegin(); it != shown->constEnd(); ++it)
        update.setParameter(Prefix + it.key(), values.value(it.key(), it.value()));
    // Gone or changed since it was shown, the row is another user's doing.
    datastore::executeShownRowSave(update, &*shown, Prefix, [] { return true; });
}

} // namespace people::pupilsizes
