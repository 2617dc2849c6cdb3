#include "platform/ui/ending.h"

#include "platform/ui/UI_Seams.h"

#include "platform/db/interrupt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ui {

namespace {

seam::EndingState& state() {
    if (seam::UiSide* standIn = seam::uiSide())
        if (seam::EndingState* kept = standIn->ending())
            return *kept;
    static seam::EndingState own;
    return own;
}

// The write end is all a signal handler may touch: the byte it writes (the
// signal's number) wakes the event loop, which does the work.
int signalPipe[2] = {-1, -1};
// Set by the handler once its byte is written, so that a loop asking
// whether the program is ending on every page or row costs a load, not a
// read of the pipe.
std::atomic<bool> signalWritten{false};
// The steady clock's reading as the last handler ran, in nanoseconds since
// its epoch (CLOCK_MONOTONIC, which the handler may read); 0 before any.
std::atomic<long long> deliveredNs{0};

void onEndingSignal(int signal) {
    const int saved = errno;
    timespec now = {};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) == 0)
        deliveredNs.store(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    // A statement running now (an invoicing run's, a long report's) may
    // take minutes: it stops at once, and its transaction is undone by the
    // work that started it, which hears the signal next.
    db::interruptStatements();
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    signalWritten.store(true);
    errno = saved;
}

const int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Obeys the signals written since last heard. The event loop hears them as
// they come; work that runs without the loop (a script, a copy) hears them
// when it asks whether the program is ending, so that it stops at its next
// safe point rather than carry on to its end and commit.
void hearSignals() {
    if (signalPipe[0] < 0 || !signalWritten.exchange(false))
        return;
    char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(signalPipe[0], bytes, sizeof bytes)) > 0) {
        // Heard: from here the program goes its own ending path, whose
        // rollback and close must run.
        db::allowStatements();
        for (ssize_t i = 0; i < n; ++i)
            requestEnding(int(static_cast<unsigned char>(bytes[i])));
    }
}

} // namespace

void watchEndingSignals() {
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    // The notifier stays armed: a second signal while the first is being
    // obeyed ends whatever loop has started since.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { hearSignals(); });
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndingSignals)
        ::sigaction(signal, &action, nullptr);
}

void requestEnding(int signal) {
    seam::EndingState& s = state();
    if (!s.requested || !s.bySystem) {
        s.requested = true;
        s.bySystem = true;
        s.signal = signal;
    }
    // Every loop running now ends (an open box's answers its safe answer),
    // and one started before the application's own loop runs again ends at
    // once.
    QCoreApplication::exit(0);
}

void endProgram() {
    state().requested = true;
}

bool endingRequested() {
    hearSignals();
    return state().requested;
}

bool endingAskedBySystem() {
    return state().bySystem;
}

int endingSignal() {
    return state().signal;
}

std::optional<std::chrono::steady_clock::time_point> endingSignalDelivered() {
    // The standard library's steady clock on this system is CLOCK_MONOTONIC.
    static_assert(std::chrono::steady_clock::is_steady);
    const long long ns = deliveredNs.load();
    if (ns == 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(ns)));
}

void finishEndingSignal() {
    const int signal = state().signal;
    if (signal == 0)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Not reached: the default action of each ending signal ends the process.
    ::_exit(128 + signal);
}

} // namespace ui
