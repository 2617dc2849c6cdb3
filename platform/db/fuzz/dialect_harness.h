// Drives one arbitrary statement text through everything the dialect layer
// does with outside text: translation against the school's catalogue, a run
// on a real database (rolled back), and use as a FindFirst criterion. Shared
// by the coverage-guided fuzz target and the robustness test, so that both
// judge an input the same way.
#pragma once

#include "platform/db/dialect.h"
#include "platform/db/engine.h"
#include "platform/db/engine_internal.h"
#include "platform/db/tests/dialect_schema_fixture.h"
#include "platform/db/tests/dialect_shipped_queries.h"
#include "platform/db/transaction.h"

#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

namespace dialect_fuzz {

class Harness {
public:
    Harness() {
        ws_ = std::make_unique<db::Workspace>();
        db_ = &ws_->createDatabase(dir_.filePath(QStringLiteral("fuzz.mdb")));
        for (const QString& ddl : dialect_test::schemaStatements()) {
            db_->execute(ddl, db::dbFailOnError);
        }
        for (const auto& [name, sql] : dialect_test::storedQueries()) {
            try {
                db_->createQueryDef(name, sql);
            } catch (const db::EngineError&) {
                // A query over a table this schema lacks stays out.
            }
        }
        static const char* const rows[] = {
            "INSERT INTO Families (Family_Name, Family_Address) VALUES ('Smith', '1 High St')",
            "INSERT INTO Families (Family_Name, Family_Address, Family_Notes) "
            "VALUES ('Zoë', NULL, 'x%1''y')",
            "INSERT INTO Pupils (Pupil_FirstName, Pupil_SurName, Pupil_Birthdate, "
            "Pupil_Family_Id) VALUES ('Ann', 'Smith', #3/4/2015#, 1)",
        };
        for (const char* sql : rows) {
            db_->execute(QString::fromUtf8(sql), db::dbFailOnError);
        }
    }

    // The name of what went wrong with `text`, or nothing when every step
    // either worked or failed with an EngineError that names its cause.
    std::optional<QString> check(const QString& text) {
        try {
            return checkUnguarded(text);
        } catch (const db::EngineError& e) {
            return QStringLiteral("EngineError escaped the harness: %1 %2")
                .arg(e.number())
                .arg(e.description());
        } catch (const std::exception& e) {
            return QStringLiteral("exception %1").arg(QString::fromUtf8(e.what()));
        } catch (...) {
            return QStringLiteral("unknown exception");
        }
    }

    db::Database& database() { return *db_; }

private:
    static std::optional<QString> judge(const db::EngineError& e) {
        if (e.number() == 0 || e.description().isEmpty()) {
            return QStringLiteral("EngineError without a number or description");
        }
        return std::nullopt;
    }

    std::optional<QString> checkUnguarded(const QString& text) {
        // 1. Translation alone.
        std::optional<db::dialect::Translation> tr;
        try {
            tr = db::dialect::translate(text, *db_->impl());
        } catch (const db::EngineError& e) {
            if (auto f = judge(e)) {
                return f;
            }
        }
        // 2. What translated must be SQL that SQLite accepts.
        if (tr && !tr->ddl && tr->externals.empty()) {
            sqlite3_stmt* stmt = nullptr;
            const QByteArray utf8 = tr->sql.toUtf8();
            const int rc = sqlite3_prepare_v2(db_->impl()->conn, utf8.constData(), int(utf8.size()),
                                              &stmt, nullptr);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db_->impl()->conn));
            const int extended = sqlite3_extended_errcode(db_->impl()->conn);
            sqlite3_finalize(stmt);
            // SQLite's own limits on nesting and size are met only by text
            // no person writes; the engine reports them as "too complex"
            // before anything runs.
            if (rc != SQLITE_OK && db::detail::mapSqlite(extended, message).number() != 3360) {
                return QStringLiteral("translated SQL refused by SQLite (%1): %2")
                    .arg(message, tr->sql);
            }
        }
        // 3. A run of what translated, undone afterwards. A statement
        // reading another file is not run: its path is whatever the input
        // says.
        if (tr && tr->externals.empty()) {
            const bool select = tr->kind == db::dialect::StatementKind::Select;
            // A statement that writes leaves nothing behind for the next.
            std::optional<db::Transaction> trans;
            if (!select) {
                trans.emplace(*ws_);
            }
            std::optional<QString> fault;
            try {
                if (select) {
                    auto rs = db_->openRecordset(text, db::RecordsetType::Snapshot);
                    for (int i = 0; i < 50 && !rs->eof(); ++i) {
                        for (int c = 0; c < rs->fieldCount(); ++c) {
                            (void)rs->field(c);
                        }
                        rs->moveNext();
                    }
                } else {
                    db_->execute(text, db::dbFailOnError);
                }
            } catch (const db::EngineError& e) {
                fault = judge(e);
            }
            if (trans) {
                trans->rollback();
            }
            if (fault) {
                return fault;
            }
        }
        // 4. The same text as a FindFirst criterion.
        try {
            std::vector<db::Value> values;
            const std::vector<db::dialect::ResultColumn> columns = {
                {QStringLiteral("Family_id"), db::DataType::Long},
                {QStringLiteral("Family_Name"), db::DataType::Text},
                {QStringLiteral("Pupil_Birthdate"), db::DataType::Date},
            };
            (void)db::dialect::translateCriterion(text, columns, values);
        } catch (const db::EngineError& e) {
            if (auto f = judge(e)) {
                return f;
            }
        }
        try {
            auto rs = db_->openRecordset(QStringLiteral("Families"), db::RecordsetType::Dynaset);
            rs->findFirst(text);
            rs->findLast(text);
        } catch (const db::EngineError& e) {
            if (auto f = judge(e)) {
                return f;
            }
        }
        return std::nullopt;
    }

    QTemporaryDir dir_;
    std::unique_ptr<db::Workspace> ws_;
    db::Database* db_ = nullptr;
};

} // namespace dialect_fuzz
