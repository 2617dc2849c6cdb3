// The builders of the stored-query catalogue. Each definition is deleted and
// created again, so a build leaves the program's own texts in the file
// whatever it held before; a failing definition is reported, keeps the text
// it had, and the build goes on with the next one. The whole build is one
// transaction: a program killed half-way leaves the catalogue as it was.
#include "datastore/DB_Build_Seams.h"
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/Query_Definitions.h"
#include "datastore/datastoresupport.h"
#include "platform/db/transaction.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"

#include <QHash>

namespace {

void reportFailure(const std::exception& e, const QString& message, const QString& context) {
    datastore::support::reportCaught(e, Err_Runtime, message + context, ui::MbOkOnly,
                                     QStringLiteral("gen_dbde"));
}

// Deletes and creates each definition in order; returns the number of
// failed operations (a definition can count twice: its deletion and its
// creation).
int buildDefinitions(std::span<const datastore::QueryDefinition> definitions,
                     const QString& message) {
    int failures = 0;
    QString context = QStringLiteral(" ");
    for (const datastore::QueryDefinition& definition : definitions) {
        const QString name = QString::fromUtf8(definition.name);
        context = QStringLiteral("querydef ") + name;
        const QString sql = QString::fromUtf8(definition.sql);
        // The deletion and the creation stand or fall together: a text
        // that cannot be created leaves the one it would have replaced.
        db::Transaction trans(datastore::support::workspace());
        bool ok = true;
        try {
            datastore::support::database().deleteQueryDef(name);
        } catch (const std::exception& e) {
            // A new database holds no such query yet: nothing to report.
            const auto* engine = dynamic_cast<const db::EngineError*>(&e);
            if (engine == nullptr || engine->number() != db::err::ItemNotFound) {
                reportFailure(e, message, context);
                ++failures;
                ok = false;
            }
        }
        if (ok) {
            try {
                datastore::support::database().createQueryDef(name, sql);
            } catch (const std::exception& e) {
                reportFailure(e, message, context);
                ++failures;
                ok = false;
            }
        }
        if (ok) {
            trans.commit();
        } else {
            trans.rollback();
        }
    }
    return failures;
}

// Runs a build as one transaction, committed with the definitions that
// could be built.
template <typename Build> bool inOneTransaction(Build build) {
    db::Workspace& ws = datastore::support::workspace();
    datastore::support::database();
    db::Transaction trans(ws);
    bool ok = false;
    try {
        ok = build();
        trans.commit();
    } catch (const std::exception& e) {
        reportFailure(e, QStringLiteral("Error during querydef creation "), QString());
        return false;
    }
    return ok;
}

} // namespace

bool DB_Create_Invoice_Querydefs() {
    return inOneTransaction([] {
        return buildDefinitions(datastore::seams::invoiceCatalogue(),
                                QStringLiteral("Error during Invoicing querydef creation ")) == 0;
    });
}

bool DB_Create_Querydefs() {
    return inOneTransaction([] {
        int failures = 0;
        if (!DB_Create_Invoice_Querydefs()) {
            ++failures;
        }
        failures += buildDefinitions(datastore::seams::generalCatalogue(),
                                     QStringLiteral("Error during querydef creation "));
        return failures == 0;
    });
}

namespace datastore {

bool queryCatalogueComplete() {
    db::Database& database = support::database();
    // In build order: a name defined twice keeps its last text.
    QHash<QString, QString> expected;
    for (const auto definitions :
         {datastore::seams::invoiceCatalogue(), datastore::seams::generalCatalogue()}) {
        for (const QueryDefinition& definition : definitions) {
            expected.insert(QString::fromUtf8(definition.name).toLower(),
                            QString::fromUtf8(definition.sql));
        }
    }
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        try {
            if (database.queryDef(it.key()).sql() != it.value()) {
                return false;
            }
        } catch (const db::EngineError&) {
            return false;
        }
    }
    return true;
}

} // namespace datastore
