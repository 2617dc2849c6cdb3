#include "platform/ui/runtimeerror.h"

#include "platform/db/engine.h"

namespace ui {

RuntimeError::RuntimeError(int number, QString description)
    : number_(number), description_(std::move(description)),
      what_(QStringLiteral("%1 %2").arg(number_).arg(description_).toUtf8()) {}

void PendingError::set(int number, const QString& description) {
    number_ = number;
    description_ = description;
    // The engine's list told of an earlier failure; a report of this one
    // must not carry it along as its cause.
    db::clearLastErrors();
}

void PendingError::setFrom(const std::exception& e) {
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e)) {
        set(engine->number(), engine->description());
        // An engine error raised outside the engine (by a layer standing in
        // for one of its objects) is the last one the engine list tells of.
        db::setLastErrors(engine->errors());
    } else if (const auto* runtime = dynamic_cast<const RuntimeError*>(&e)) {
        set(runtime->number(), runtime->description());
    } else {
        set(rterr::InternalError, QString::fromLocal8Bit(e.what()));
    }
}

void PendingError::clear() {
    number_ = 0;
    description_.clear();
}

PendingError& pendingError() {
    static PendingError err;
    return err;
}

} // namespace ui
