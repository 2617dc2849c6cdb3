#pragma once

#include "platform/db/engine.h"

namespace db {

// A transaction of the workspace for the life of a scope: begun when made,
// rolled back when the scope is left without commit() (a return, an
// exception). Transactions nest as the workspace's do, so one made inside
// another commits into it.
class Transaction {
public:
    explicit Transaction(Workspace& workspace) : workspace_(workspace) {
        workspace_.beginTrans();
        open_ = true;
    }
    ~Transaction() {
        if (open_) {
            try {
                workspace_.rollback();
            } catch (...) {
                // The engine already gave the transaction up (a failed
                // commit); there is nothing left to undo.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // A commit that fails leaves the transaction open, for the destructor
    // (or an explicit rollback) to undo.
    void commit() {
        workspace_.commitTrans();
        open_ = false;
    }
    // Errors of the rollback reach the caller.
    void rollback() {
        if (open_) {
            open_ = false;
            workspace_.rollback();
        }
    }
    bool isOpen() const { return open_; }

private:
    Workspace& workspace_;
    bool open_ = false;
};

} // namespace db
