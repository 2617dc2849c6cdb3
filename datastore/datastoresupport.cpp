/*
 * Gives the data store's modules checked access to the shared open database and workspace, and
 * turns a caught exception into an error number or a report. Both accessors test the global
 * pointer at every call, so a caller gets a reference or error 91.
 */
#include "datastore/datastoresupport.h"

#include "datastore/Global_DB_Handling.h"

#include "services/Global_Error_Handling.h"
#include "platform/ui/runtimeerror.h"

namespace datastore::support {

namespace {

[[noreturn]] void raiseNotSet() {
    throw db::EngineError(91, QStringLiteral("Object variable or With block variable not set"));
}

} // namespace

db::Database& database() {
    if (DB_Database == nullptr) {
        raiseNotSet();
    }
    return *DB_Database;
}

db::Workspace& workspace() {
    if (DB_Workspace == nullptr) {
        raiseNotSet();
    }
    return *DB_Workspace;
}

// An engine error numbered 0 does not try the runtime branch but falls through to the engine's
// list, as does an exception of neither type.
int errorNumberOf(const std::exception& e) {
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e)) {
        if (engine->number() != 0) {
            return engine->number();
        }
    } else if (const auto* runtime = dynamic_cast<const ui::RuntimeError*>(&e)) {
        if (runtime->number() != 0) {
            return runtime->number();
        }
    }
    const auto& list = db::lastErrors();
    return list.empty() ? 0 : list.back().number;
}

void reportCaught(const std::exception& e, qint32 ErrClass, const QString& Msg, short Buttons,
                  const QString& Module, const QString& Proc) {
    if (Proc.isEmpty()) {
        reportException(e, ErrClass, Msg, Buttons, Module);
    } else {
        reportException(e, ErrClass, Msg, Buttons, Module, Proc);
    }
}

} // namespace datastore::support
