// What the writes of the screens that fill a table as they open cost SQLite
// itself: the same statements on twins of their tables that have the same
// columns and indexes but none of the engine's rules, on a connection of
// their own set up as the engine sets up its own, in the same transactions.
// The baseline the screens' openings and closings are measured against.
#pragma once

#include <QHash>
#include <QString>

namespace bench {

// Milliseconds, each the median of the repetitions: the time waited, and
// the time the thread spent on the processor (on a machine shared with
// other work the first says more about the others).
struct BareWrites {
    double open = 0, openCpu = 0;
    double close = 0, closeCpu = 0;
};

// The time this thread has spent on the processor, in milliseconds.
double threadCpuMs();

// By screen name: frm_Size (the empty size row of every pupil added, then
// removed again) and frm_Auto_Invoice (the work tables refilled for a
// selection of everything, then emptied). Runs on the school's file before
// the program opens it; the twins are dropped again.
QHash<QString, BareWrites> measureBareWrites(const QString& path, int repetitions);

} // namespace bench
