// Stopping the statements a program that is asked to end is running.
#pragma once

namespace db {

namespace err {
// A statement stopped by interruptStatements ("Operation canceled by user.").
constexpr int Canceled = 3059;
} // namespace err

// Stops the statements running on every open database within moments: each
// fails with Canceled (3059), and one that writes inside a transaction
// leaves the transaction to be undone, as any failure does. A statement
// started before allowStatements is stopped too, so that the work a program
// asked to end is doing does not go on to its next statement. Safe to call
// from a signal handler: it only sets a flag, which SQLite's progress
// callback reads.
void interruptStatements() noexcept;
// Statements run again (the program has heard that it is to end, and goes
// its own ending path: its rollback and close must run).
void allowStatements() noexcept;

} // namespace db
