// The throwing side of cold_catch_test, in a unit of its own so that the
// compiler cannot see that the calls throw and must keep their handlers.
#include <stdexcept>
#include <string>

struct ConflictError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void coldCatchThrow(int kind) {
    if (kind == 1)
        throw ConflictError("the row changed under the save");
    if (kind == 2)
        throw std::runtime_error("another failure");
}

bool coldCatchIsConflict(const std::exception& e) {
    return dynamic_cast<const ConflictError*>(&e) != nullptr;
}
