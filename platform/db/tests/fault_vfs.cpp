/*
 * Puts a thin layer between SQLite and its default file system, so that tests can make chosen file
 * operations fail. FaultVfs registers the layer as the default, and files opened through it keep
 * the real file behind a shim. Most calls are passed straight on; writes, locks and unlocks first
 * consult or update one state shared by the whole process. The setters change that state and the
 * callbacks act on it, so two instances can't live side by side. Nothing guards it against use
 * from several threads.
 */
#include "fault_vfs.h"

#include <cstring>

namespace enginetest {

namespace {

struct State {
    sqlite3_vfs* real = nullptr;
    // The total of written at which writes start to fail, not the bytes left; -1 means no limit.
    long long budget = -1;
    long long written = 0;
    int failure = SQLITE_FULL;
    bool failed = false;
    // Read locks still to be granted, counted down by shimLock; -1 means no limit.
    int readLocks = -1;
    // The other program's connection, and whether it waits for a commit.
    sqlite3* other = nullptr;
    // The three flags follow one another: armed until a write transaction ends, wanted until the
    // file is fully unlocked, then taken if the other connection got its lock.
    bool lockArmed = false;
    bool lockWanted = false;
    bool lockTaken = false;
};

State state;
// SQLite keeps a pointer to this while it is registered, so it must have static life.
sqlite3_vfs shim;

// SQLite allocates the memory and sees only a sqlite3_file, so base must stay the first member for
// the casts to hold.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real; // allocated right after this struct
    bool mainDb;
    // Kept so that shimUnlock can tell a write transaction's end from a plain read's.
    int level; // the lock held
};

ShimFile* shimOf(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f);
}

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}

int shimClose(sqlite3_file* f) {
    sqlite3_file* r = realOf(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int shimRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
    return realOf(f)->pMethods->xRead(realOf(f), buf, amt, off);
}
int shimWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
    // A write that would cross the limit is refused whole and not counted. With a limit of 100 and
    // 60 written, 50 bytes fail but 40 would still pass. Journal writes count as well as those to
    // the database.
    if (state.budget >= 0 && state.written + amt > state.budget) {
        state.failed = true;
        return state.failure;
    }
    state.written += amt;
    return realOf(f)->pMethods->xWrite(realOf(f), buf, amt, off);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int shimSync(sqlite3_file* f, int flags) {
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int shimLock(sqlite3_file* f, int l) {
    if (l == SQLITE_LOCK_SHARED && state.readLocks >= 0) {
        if (state.readLocks == 0) {
            return SQLITE_BUSY;
        }
        // Counted before the real lock is asked for, so a request the real file system refuses
        // uses up a grant too.
        --state.readLocks;
    }
    const int rc = realOf(f)->pMethods->xLock(realOf(f), l);
    if (rc == SQLITE_OK)
        shimOf(f)->level = l;
    return rc;
}
int shimUnlock(sqlite3_file* f, int l) {
    // Read before the new level overwrites it below.
    const int before = shimOf(f)->level;
    const int rc = realOf(f)->pMethods->xUnlock(realOf(f), l);
    if (rc != SQLITE_OK || !shimOf(f)->mainDb)
        return rc;
    shimOf(f)->level = l;
    // A write transaction just ended: its commit is done. The other
    // program wants the lock from now on; it gets it the moment no read of
    // this program holds the file (a read under way keeps its shared lock,
    // and the other program's pending lock refuses only new ones).
    if (state.lockArmed && before >= SQLITE_LOCK_RESERVED && l < SQLITE_LOCK_RESERVED) {
        // A commit that steps down from exclusive to shared sets lockWanted here, and the later
        // drop to none takes the lock. A drop straight to none does both in one call.
        state.lockArmed = false;
        state.lockWanted = true;
    }
    if (state.lockWanted && l == SQLITE_LOCK_NONE) {
        // Cleared before the statement runs, because the other connection was opened through this
        // shim too and its own unlocks come back into this function.
        state.lockWanted = false;
        state.lockTaken =
            sqlite3_exec(state.other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    return rc;
}
int shimCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int shimSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int shimDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

// Version 1 only: no shared memory or memory mapping, which a rollback
// journal does not need.
const sqlite3_io_methods shimMethods = {
    1,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReservedLock,
    shimFileControl,
    shimSectorSize,
    shimDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int shimOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<ShimFile*>(f);
    // The real file's bytes start just past the shim struct, in the room that szOsFile reserves in
    // the constructor.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->level = SQLITE_LOCK_NONE;
    // Zeroed so that pMethods reads as null below if the real open fails without setting it.
    std::memset(file->real, 0, size_t(state.real->szOsFile));
    const int rc = state.real->xOpen(state.real, name, file->real, flags, outFlags);
    // Without methods SQLite calls no xClose, so the shim must have none too.
    file->base.pMethods = file->real->pMethods ? &shimMethods : nullptr;
    return rc;
}

int shimDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return state.real->xDelete(state.real, name, syncDir);
}
int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return state.real->xAccess(state.real, name, flags, out);
}
int shimFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return state.real->xFullPathname(state.real, name, n, out);
}
void* shimDlOpen(sqlite3_vfs*, const char* name) {
    return state.real->xDlOpen(state.real, name);
}
void shimDlError(sqlite3_vfs*, int n, char* out) {
    state.real->xDlError(state.real, n, out);
}
void (*shimDlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return state.real->xDlSym(state.real, h, sym);
}
void shimDlClose(sqlite3_vfs*, void* h) {
    state.real->xDlClose(state.real, h);
}
int shimRandomness(sqlite3_vfs*, int n, char* out) {
    return state.real->xRandomness(state.real, n, out);
}
int shimSleep(sqlite3_vfs*, int us) {
    return state.real->xSleep(state.real, us);
}
int shimCurrentTime(sqlite3_vfs*, double* out) {
    return state.real->xCurrentTime(state.real, out);
}
int shimGetLastError(sqlite3_vfs*, int n, char* out) {
    return state.real->xGetLastError ? state.real->xGetLastError(state.real, n, out) : 0;
}
int shimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return state.real->xCurrentTimeInt64(state.real, out);
}

} // namespace

FaultVfs::FaultVfs() {
    state = State{};
    // Must come before the shim is registered, or the lookup would find the shim and every call
    // would lead back to itself.
    state.real = sqlite3_vfs_find(nullptr);
    std::memset(&shim, 0, sizeof shim);
    // Version 2 is the one that has xCurrentTimeInt64. The system call hooks of version 3 stay
    // null from the memset.
    shim.iVersion = 2;
    // Each file SQLite allocates must hold the shim struct and the real file system's own struct
    // behind it.
    shim.szOsFile = int(sizeof(ShimFile)) + state.real->szOsFile;
    shim.mxPathname = state.real->mxPathname;
    shim.zName = "brevalto-fault";
    shim.xOpen = shimOpen;
    shim.xDelete = shimDelete;
    shim.xAccess = shimAccess;
    shim.xFullPathname = shimFullPathname;
    shim.xDlOpen = shimDlOpen;
    shim.xDlError = shimDlError;
    shim.xDlSym = shimDlSym;
    shim.xDlClose = shimDlClose;
    shim.xRandomness = shimRandomness;
    shim.xSleep = shimSleep;
    shim.xCurrentTime = shimCurrentTime;
    shim.xGetLastError = shimGetLastError;
    shim.xCurrentTimeInt64 = shimCurrentTimeInt64;
    sqlite3_vfs_register(&shim, 1);
}

FaultVfs::~FaultVfs() {
    // Goes first because closing the other connection still runs through the shim's methods.
    releaseLock();
    sqlite3_vfs_unregister(&shim);
    sqlite3_vfs_register(state.real, 1);
}

void FaultVfs::setBudget(long long budget, int failure) {
    // Turns a budget counted from now into a total: with 500 bytes written, a budget of 100 stops
    // writes past 600. The failed flag is left alone, so failedOnce still reports an earlier
    // failure after the limit is lifted.
    state.budget = budget < 0 ? -1 : state.written + budget;
    state.failure = failure;
}

void FaultVfs::setReadLocks(int granted) {
    state.readLocks = granted;
}

long long FaultVfs::written() const {
    return state.written;
}

bool FaultVfs::failedOnce() const {
    return state.failed;
}

void FaultVfs::lockAfterTheNextCommit(const char* path) {
    // Ends any earlier round first, since state holds one other connection.
    releaseLock();
    // The path opens through the default file system, which is the shim. If that fails nothing is
    // armed, and the handle stays in state for releaseLock to close.
    if (sqlite3_open_v2(path, &state.other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    state.lockArmed = true;
}

bool FaultVfs::lockTaken() const {
    return state.lockTaken;
}

void FaultVfs::releaseLock() {
    state.lockArmed = false;
    state.lockWanted = false;
    // The answer is lost here, so a test has to read lockTaken before it releases the lock.
    state.lockTaken = false;
    if (!state.other)
        return;
    // The result is ignored because there may be no transaction to roll back, when the lock was
    // never taken.
    sqlite3_exec(state.other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(state.other);
    // Makes a second call harmless, as when a test releases the lock and the destructor does so
    // again.
    state.other = nullptr;
}

} // namespace enginetest
