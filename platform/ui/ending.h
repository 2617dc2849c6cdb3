// The program asked to end by the system rather than by the user: an ending
// signal (SIGTERM at shutdown or from a plain kill, SIGHUP, SIGINT) or the
// desktop's log-out. The request ends every running event loop at once, an
// open message box's own loop too, and from then on every box gives its safe
// answer without being shown (messagebox.h): nothing the user did not choose
// is carried out, and the program goes its normal ending path.
#pragma once

namespace ui {

// Installs the handlers of SIGTERM, SIGHUP and SIGINT. Every such signal,
// the first and any later one, asks the program to end once the event loop
// hears it; call once, after the application object is made.
void watchEndingSignals();

// Asks the program to end: `signal` is the signal that asked, 0 for the
// desktop's log-out. The first request's reason is kept.
void requestEnding(int signal);
bool endingRequested();
// The signal of the first request, 0 when none came or the desktop asked.
int endingSignal();

// Once the ending path has run (database closed, lock file removed): ends
// the process with the status of the signal that asked for the end, as its
// default action would have, so that whoever sent it sees it obeyed.
// Returns only when no signal asked.
void finishEndingSignal();

} // namespace ui
