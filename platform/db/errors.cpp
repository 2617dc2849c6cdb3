// The error the engine throws and the engine's list of the last failing
// call's errors.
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
}

const char* EngineError::what() const noexcept {
    return what_.constData();
}

const std::vector<ErrorEntry>& lastErrors() {
    return errorList();
}

void setLastErrors(std::vector<ErrorEntry> errors) {
    errorList() = std::move(errors);
}

void clearLastErrors() {
    errorList().clear();
}

} // namespace db
