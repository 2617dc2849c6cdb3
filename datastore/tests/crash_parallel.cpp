// Runs copies of the crash test side by side, as a busy machine runs them:
// N runs, P at a time, of one test of the crash test program, and prints how
// many passed and the output of those that failed. Never run by CTest.
//
//   datastore_crash_parallel [--runs N] [--parallel P] [--filter TEST]
//                            [--program PATH]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <memory>

#ifndef BREVALTO_CRASH_TEST_PROGRAM
// Keeps a pool of child processes filled until the wanted number of runs has ended. Each pass of
// the main loop tops up the pool, collects the children that have finished and counts them as
// passed or failed, then waits briefly. The exit code is 0 if no run failed, 1 if one did and 2
// for bad arguments.
#define BREVALTO_CRASH_TEST_PROGRAM ""
#endif

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 96;
    int parallel = 8;
    QString filter = QStringLiteral("CrashHarness.ScriptRun");
    QString program = QStringLiteral(BREVALTO_CRASH_TEST_PROGRAM);
    const QStringList args = QCoreApplication::arguments();
    // Arguments are read in pairs, an option and then its value, starting after the program name.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == QLatin1String("--runs"))
            runs = value.toInt();
        else if (key == QLatin1String("--parallel"))
            parallel = value.toInt();
        else if (key == QLatin1String("--filter"))
            filter = value;
        else if (key == QLatin1String("--program"))
            program = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(key));
            return 2;
        }
    }
    // A value that is not a number reads as 0, so "--runs abc" ends here too.
    if (runs <= 0 || parallel <= 0 || program.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s [--runs N] [--parallel P] [--filter TEST] [--program PATH]\n",
                     argv[0]);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    int started = 0, passed = 0, failed = 0;
    std::deque<std::unique_ptr<QProcess>> running;
    auto start = [&] {
        auto p = std::make_unique<QProcess>();
        // Both output streams land in one buffer, so a failed run is printed with its messages
        // together.
        p->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the test program start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(program, {QStringLiteral("--gtest_filter=") + filter});
        ++started;
        running.push_back(std::move(p));
    };
    while (passed + failed < runs) {
        while (started < runs && int(running.size()) < parallel)
            start();
        for (auto it = running.begin(); it != running.end();) {
            QProcess& p = **it;
            // No event loop runs here, so the zero wait is also what lets QProcess notice that a
            // child has ended.
            if (p.state() != QProcess::NotRunning && !p.waitForFinished(0)) {
                ++it;
                continue;
            }
            const QByteArray out = p.readAll();
            // The exit code means nothing after a crash, so the exit status is tested as well.
            const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            if (ok) {
                ++passed;
            } else {
                ++failed;
                std::printf("--- run failed (exit %d) ---\n%s\n", p.exitCode(), out.constData());
            }
            // erase destroys the process object and returns the next position, so the iterator is
            // moved on here and not in the loop header.
            it = running.erase(it);
        }
        // Sleeps until the oldest child ends, for at most 100 ms, so the loop neither spins nor
        // overlooks the others for long.
        if (!running.empty())
            running.front()->waitForFinished(100);
    }
    std::printf("%s: %d runs, %d at a time: %d passed, %d failed (%.0f s)\n", qPrintable(filter),
                runs, parallel, passed, failed, clock.elapsed() / 1000.0);
    return failed == 0 ? 0 : 1;
}
