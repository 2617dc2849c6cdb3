// Exceptions thrown, caught and rethrown from the parts of functions that
// the optimiser moves out of line as cold (GCC's hot/cold splitting puts
// catch handlers and unlikely branches in a separate ".cold" part with its
// own unwind entry and exception table). A linker that loses that table ends
// the program ("terminate called after throwing") where a handler is
// waiting. Built with the project's own flags in every configuration, so it
// proves the linker and flags of the build it is part of.
//
// GCC also leaves a cold part empty at times (an inlined clone whose cold
// code was optimised away): an unwind entry of no length at the address
// where the next cold part begins. lld 14 lists it in the unwind lookup
// table beside the real entry, the lookup can find the empty one, and the
// real part's handlers are never seen. The empty cold part below stands
// where GCC put one in the pupil screen's save.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

void coldCatchThrow(int kind);
bool coldCatchIsConflict(const std::exception& e);

// An empty cold part, as GCC emits one, just ahead of the cold parts of the
// functions below.
asm(".pushsection .text.unlikely,\"ax\",@progbits\n"
    ".cfi_startproc\n"
    ".cfi_endproc\n"
    ".popsection\n");

namespace {

int reported = 0;

[[gnu::noinline]] void report(const std::exception& e) {
    reported += int(std::string(e.what()).size() > 0);
}

// As a screen's save: a conflict goes up to the caller, anything else is
// reported here; the handler is in the cold part.
[[gnu::noinline]] bool saveRows(int kind) {
    try {
        std::vector<std::string> values{"a", "b", "c"};
        for (std::string& value : values)
            value += std::to_string(kind);
        coldCatchThrow(kind);
        return values.size() == 3;
    } catch (const std::exception& e) {
        if (coldCatchIsConflict(e))
            throw;
        report(e);
        return false;
    }
}

// A throw and its handler both on an unlikely path.
[[gnu::noinline]] int unlikelyPath(int kind) {
    std::string kept = "kept";
    if (kind > 0) [[unlikely]] {
        try {
            coldCatchThrow(kind);
        } catch (const std::exception& e) {
            if (__builtin_expect(coldCatchIsConflict(e), 0))
                throw;
            return int(kept.size());
        }
    }
    return 0;
}

// A function the compiler is told is cold as a whole, catching.
[[gnu::cold, gnu::noinline]] int coldFunction(int kind) {
    try {
        std::string text = "cold";
        coldCatchThrow(kind);
        return int(text.size());
    } catch (const std::exception&) {
        return -1;
    }
}

// The caller that waits for the rethrown conflict.
[[gnu::noinline]] bool caughtAbove(bool (*save)(int)) {
    try {
        save(1);
    } catch (const std::exception& e) {
        return coldCatchIsConflict(e);
    }
    return false;
}

[[gnu::noinline]] bool unlikelyCaughtAbove() {
    try {
        unlikelyPath(1);
    } catch (const std::exception& e) {
        return coldCatchIsConflict(e);
    }
    return false;
}

} // namespace

int main() {
    int failures = 0;
    auto check = [&failures](bool ok, const char* what) {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            ++failures;
        }
    };
    check(caughtAbove(saveRows), "a conflict rethrown from a cold handler reaches its caller");
    check(!saveRows(2) && reported == 1, "another failure is handled in the cold handler");
    check(unlikelyCaughtAbove(), "a rethrow on an unlikely path reaches its caller");
    check(unlikelyPath(2) == 4, "a catch on an unlikely path handles its exception");
    check(coldFunction(2) == -1, "a cold function catches its exception");
    if (failures == 0)
        std::printf("every exception reached its handler\n");
    return failures == 0 ? 0 : 1;
}
