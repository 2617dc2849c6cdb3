#include "platform/db/engine.h"

namespace db {

namespace {
std::vector<ErrorEntry>& errorList() {
    static std::vector<ErrorEntry> list;
    return list;
}
} // namespace

EngineError::EngineError(int number, QString description, std::vector<ErrorEntry> list)
    : number_(number), description_(std::move(description)), errors_(std::move(list)) {
    if (errors_.empty()) {
        errors_.push_back({number_, description_});
    }
    what_ = QStringLiteral("%1 %2").arg(number_).arg(description_).toUtf8();
    // The engine's list always describes the last failing call.
    errorList() = errors_;
}

const char* EngineError::what() const noexcept {
    return what_.constData();
}

const std::vector<ErrorEntry>& lastErrors() {
    return errorList();
}

void clearLastErrors() {
    errorList().clear();
}

} // namespace db
