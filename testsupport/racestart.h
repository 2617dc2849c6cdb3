// The racing helpers' side of the start: a helper opens its file, says it is
// ready and waits for the word to go, so the copies race from one moment
// rather than one after another as a busy machine happens to start them.
#pragma once

#include "platform/db/engine.h"

#include <QElapsedTimer>

#include <cstdio>

namespace testsupport {

inline constexpr char RaceReady[] = "ready";

// Prints "ready", then waits for a line on the standard input (or its end).
inline void waitForTheStart() {
    std::printf("%s\n", RaceReady);
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return;
}

// A change the engine refused with err::CurrentlyLocked, as the user is
// told it: counted "locked" when the change had waited at least the
// engine's wait since it began (the lock outlasted the wait), else
// "lockedsooner" (the engine gave up without waiting, a fault).
inline const char* lockedWord(const QElapsedTimer& sinceTheChangeBegan) {
    return sinceTheChangeBegan.elapsed() >= db::LockWaitMs ? "locked" : "lockedsooner";
}

} // namespace testsupport
