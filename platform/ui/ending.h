// Whether the program is ending: the one flag every layer reads. The system
// may ask, rather than the user: an ending signal (SIGTERM at shutdown or
// from a plain kill, SIGHUP, SIGINT) or the desktop's log-out. Such a request
// ends every running event loop at once, an open message box's own loop too.
// The program may also decide itself that it cannot go on. Either way, from
// then on every box gives its safe answer without being shown
// (messagebox.h): nothing the user did not choose is carried out, and the
// program goes its normal ending path.
#pragma once

#include <chrono>
#include <optional>

namespace ui {

// Installs the handlers of SIGTERM, SIGHUP and SIGINT. Every such signal,
// the first and any later one, asks the program to end once the event loop
// hears it; call once, after the application object is made.
void watchEndingSignals();

// Asks the program to end: `signal` is the signal that asked, 0 for the
// desktop's log-out. The first request's reason is kept.
void requestEnding(int signal);
// The program itself must not go on (no workspace, a first run declined,
// no database the user can work on): the end procedure runs where control
// next comes back to start-up or the main menu, and the main menu's closing
// question is not asked. No event loop is stopped: the program ends by its
// own path.
void endProgram();
// True once either has happened: the program is ending. From then on no
// box waits for an answer and no modal screen for the user. A signal that
// came while no event loop ran (a script running, a long step) counts from
// the first time this is asked after it, so work that runs without the loop
// stops at its next check rather than at its end.
bool endingRequested();
// True when the system asked (requestEnding): the end procedure then runs
// once the application's event loop has stopped, not from inside a screen.
bool endingAskedBySystem();
// The signal of the first request, 0 when none came or the desktop asked.
int endingSignal();
// When the last ending signal came, as its handler read the steady clock the
// moment it ran: whether work finished before or after a signal is told by
// this, not by when its sender meant to send it. nullopt before any came.
std::optional<std::chrono::steady_clock::time_point> endingSignalDelivered();

// Once the ending path has run (database closed, lock file removed): ends
// the process with the status of the signal that asked for the end, as its
// default action would have, so that whoever sent it sees it obeyed.
// Returns only when no signal asked.
void finishEndingSignal();

} // namespace ui
