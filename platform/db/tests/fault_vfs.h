// A file system for SQLite that fails writes once a byte budget is spent:
// a full disk (or a failing one) without needing a small file system to
// mount; and that can refuse read locks as busy, as another program's long
// write does, at any step of what a test runs; and that lets another
// program take the file's lock the moment a commit ends. Registered as SQLite's
// default while an instance lives.
#pragma once

#include <sqlite3.h>

namespace enginetest {

class FaultVfs {
public:
    // Writes fail with `failure` (SQLITE_FULL, SQLITE_IOERR_WRITE) once
    // more than `budget` bytes have been written; -1: no limit.
    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    void setBudget(long long budget, int failure = SQLITE_FULL);
    // Frees the disk: writes succeed again.
    void unlimited() { setBudget(-1); }
    // Once `granted` more read locks have been taken on a database file,
    // each further one is refused as busy, as while another program holds
    // the file's write lock; -1: every one is granted.
    void setReadLocks(int granted);
    long long written() const;
    bool failedOnce() const;

    // Another program on the database file at `path` (UTF-8): right after
    // this program's next write ends (its commit gives the write lock
    // back), it takes the file's exclusive lock, as another office's long
    // write does, and holds it until released. lockTaken says whether it
    // got it.
    void lockAfterTheNextCommit(const char* path);
    bool lockTaken() const;
    void releaseLock();
};

} // namespace enginetest
