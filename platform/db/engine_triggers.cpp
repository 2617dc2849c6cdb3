// The triggers that carry a table's rules, made from the engine's
// description of it and of the tables that refer to it: keys and required
// fields that refuse Null, references in both directions, and the values the
// engine puts right once written (COUNTER, BIT, dates written as text,
// money). What SQLite cannot add to a table in place lives here, so that
// data definition (engine_ddl.cpp) never has to rebuild a table.
#include "platform/db/engine_internal.h"

namespace db {

using namespace detail;

namespace {

QString triggerName(const QString& table, const char* what) {
    return quoteId(QStringLiteral("brevalto:%1:%2").arg(table, QLatin1String(what)));
}

QString skipOr(int number, const QString& argument) {
    return QStringLiteral(
               "SELECT CASE WHEN brevalto_skip() THEN RAISE(IGNORE) ELSE RAISE(ABORT, %1) END")
        .arg(quoteText(QStringLiteral("brevalto:%1:%2").arg(number).arg(argument)));
}

// The statements of a table's five triggers, gathered rule by rule in the
// order the triggers run them.
struct TriggerBodies {
    explicit TriggerBodies(const TableMeta& table) : t(table) {}

    const TableMeta& t;
    QStringList beforeInsert, beforeUpdate, beforeDelete, afterInsert, afterUpdate;
    // The after triggers run only when one of their conditions on NEW holds.
    QStringList afterInsertWhen, afterUpdateWhen;

    // Key columns and required fields refuse Null.
    void nullRules() {
        QStringList keyColumns;
        for (const auto& x : t.info.indexes) {
            if (x.required) {
                for (const auto& f : x.fields) {
                    if (!keyColumns.contains(f, Qt::CaseInsensitive) &&
                        f.compare(t.rowidColumn, Qt::CaseInsensitive) != 0) {
                        keyColumns << f;
                    }
                }
            }
        }
        for (const auto& f : keyColumns) {
            const QString rule = skipOr(err::NullKey, QString()) +
                                 QStringLiteral(" WHERE NEW.%1 IS NULL;").arg(quoteId(f));
            beforeInsert << rule;
            beforeUpdate << rule;
        }
        for (const auto& f : t.info.fields) {
            if (f.required && !keyColumns.contains(f.name, Qt::CaseInsensitive) && !f.counter) {
                const QString rule = skipOr(err::RequiredFieldNull, t.info.name + u'.' + f.name) +
                                     QStringLiteral(" WHERE NEW.%1 IS NULL;").arg(quoteId(f.name));
                beforeInsert << rule;
                beforeUpdate << rule;
            }
        }
    }

    // References from this table: the row referred to must exist.
    void referencesFrom() {
        for (const auto& x : t.info.indexes) {
            if (!x.foreign) {
                continue;
            }
            QStringList notNull, match, changed;
            for (int i = 0; i < x.fields.size(); ++i) {
                const QString c = quoteId(x.fields[i]);
                notNull << QStringLiteral("NEW.%1 IS NOT NULL").arg(c);
                match << QStringLiteral("%1.%2 = NEW.%3")
                             .arg(quoteId(x.foreignTable), quoteId(x.foreignFields[i]), c);
                changed << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(c);
            }
            const QString missing =
                QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE %2)")
                    .arg(quoteId(x.foreignTable), match.join(QStringLiteral(" AND ")));
            const QString rule = skipOr(err::RelatedRecordRequired, x.foreignTable);
            beforeInsert << rule + QStringLiteral(" WHERE %1 AND %2;")
                                       .arg(notNull.join(QStringLiteral(" AND ")), missing);
            beforeUpdate << rule + QStringLiteral(" WHERE (%1) AND %2 AND %3;")
                                       .arg(changed.join(QStringLiteral(" OR ")),
                                            notNull.join(QStringLiteral(" AND ")), missing);
        }
    }

    // References to this table: a row referred to is neither deleted nor
    // given another key. Nothing cascades.
    void referencesTo(const std::vector<TableMeta>& tables) {
        for (const auto& other : tables) {
            for (const auto& x : other.info.indexes) {
                if (!x.foreign || x.foreignTable.compare(t.info.name, Qt::CaseInsensitive) != 0) {
                    continue;
                }
                QStringList match, changed;
                for (int i = 0; i < x.fields.size(); ++i) {
                    match << QStringLiteral("%1.%2 = OLD.%3")
                                 .arg(quoteId(other.info.name), quoteId(x.fields[i]),
                                      quoteId(x.foreignFields[i]));
                    changed
                        << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(quoteId(x.foreignFields[i]));
                }
                const QString referred =
                    QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)")
                        .arg(quoteId(other.info.name), match.join(QStringLiteral(" AND ")));
                const QString rule = skipOr(err::RelatedRecordsExist, other.info.name);
                beforeDelete << rule + QStringLiteral(" WHERE %1;").arg(referred);
                beforeUpdate << rule + QStringLiteral(" WHERE (%1) AND %2;")
                                           .arg(changed.join(QStringLiteral(" OR ")), referred);
            }
        }
    }

    // Values the engine puts right after they are written. Each fix
    // carries its own condition on NEW, and the trigger runs only when
    // one of them holds: a row written with values already in their
    // stored form (every bound parameter is) then costs no update.
    void valueFixes() {
        const QString T = quoteId(t.info.name);
        for (const auto& f : t.info.fields) {
            const QString c = quoteId(f.name);
            const QString where = QStringLiteral(" WHERE rowid = NEW.rowid AND ");
            if (f.counter && f.name.compare(t.rowidColumn, Qt::CaseInsensitive) != 0) {
                const QString cond = QStringLiteral("NEW.%1 IS NULL").arg(c);
                afterInsert
                    << QStringLiteral(
                           "UPDATE %1 SET %2 = (SELECT coalesce(max(%2), 0) + 1 FROM %1)%3%4;")
                           .arg(T, c, where, cond);
                afterInsertWhen << cond;
            }
            QString fix, cond;
            switch (f.type) {
            case DataType::Boolean:
                cond = QStringLiteral("(NEW.%1 IS NULL OR NEW.%1 NOT IN (0, -1))").arg(c);
                fix =
                    QStringLiteral(
                        "UPDATE %1 SET %2 = CASE WHEN %2 IS NULL OR %2 = 0 THEN 0 ELSE -1 END%3%4;")
                        .arg(T, c, where, cond);
                break;
            case DataType::Date:
                cond = QStringLiteral("typeof(NEW.%1) = 'text'").arg(c);
                fix = QStringLiteral("UPDATE %1 SET %2 = brevalto_todate(%2)%3%4;")
                          .arg(T, c, where, cond);
                break;
            case DataType::Currency:
                cond =
                    QStringLiteral("typeof(NEW.%1) = 'real' AND NEW.%1 <> round(NEW.%1, 4)").arg(c);
                fix = QStringLiteral("UPDATE %1 SET %2 = round(%2, 4)%3%4;").arg(T, c, where, cond);
                break;
            default:
                break;
            }
            if (!fix.isEmpty()) {
                afterInsert << fix;
                afterUpdate << fix;
                afterInsertWhen << cond;
                afterUpdateWhen << cond;
            }
        }
    }
};

} // namespace

void detail::dropTriggers(sqlite3* conn, const QString& table) {
    for (const char* w : {"bi", "bu", "bd", "ai", "au"}) {
        exec(conn, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(triggerName(table, w)));
    }
}

// Regenerates the triggers that carry a table's rules, from the engine's
// description of it and of the tables that refer to it.
void detail::syncTriggers(Database::Impl& db, const QString& tableName) {
    TableMeta* tp = db.findTable(tableName);
    if (!tp) {
        return;
    }
    const TableMeta& t = *tp;
    const QString T = quoteId(t.info.name);
    dropTriggers(db.conn, t.info.name);

    TriggerBodies r(t);
    r.nullRules();
    r.referencesFrom();
    r.referencesTo(db.tables);
    r.valueFixes();

    auto create = [&](const char* what, const char* when, const QStringList& body,
                      const QStringList& conditions = {}) {
        if (body.isEmpty()) {
            return;
        }
        const QString whenClause =
            conditions.isEmpty()
                ? QString()
                : QStringLiteral(" WHEN (%1)").arg(conditions.join(QStringLiteral(") OR (")));
        exec(db.conn, QStringLiteral("CREATE TRIGGER %1 %2 ON %3 FOR EACH ROW%4 BEGIN %5 END")
                          .arg(triggerName(t.info.name, what), QLatin1String(when), T, whenClause,
                               body.join(u' ')));
    };
    create("bi", "BEFORE INSERT", r.beforeInsert);
    create("bu", "BEFORE UPDATE", r.beforeUpdate);
    create("bd", "BEFORE DELETE", r.beforeDelete);
    create("ai", "AFTER INSERT", r.afterInsert, r.afterInsertWhen);
    create("au", "AFTER UPDATE", r.afterUpdate, r.afterUpdateWhen);
}

} // namespace db
