// The bare baseline of the benchmarks: a statement stepped on SQLite itself,
// on a connection set up as the engine sets up its own, and the statements
// the engine runs for a database, as SQLite ran them.
#pragma once

#include "platform/db/engine.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace db::bench {

// A connection of its own to a database's file with the engine's settings,
// collation and functions.
class BareConnection {
public:
    explicit BareConnection(const QString& path);
    ~BareConnection();
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    // Milliseconds to step the statement (SQLite's own text) to its end,
    // every column of every row read in SQLite's own type; `rows` receives
    // the rows.
    double read(const QString& sql, long long& rows);

    // Milliseconds to run the statements (SQLite's own text) in turn: in one
    // transaction when `together`, else each committed as it runs. Raises
    // std::runtime_error with SQLite's message when one fails.
    double write(const QStringList& statements, bool together);

    // A table named `twin` with the columns and indexes of `table` but none
    // of the engine's rules (its checks and triggers), empty; one there
    // before is replaced. The baseline the engine's writes are measured
    // against.
    void makeTwin(const QString& table, const QString& twin);
    void dropTable(const QString& table);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The statements a database runs while it lives, each with its values in
// place and the time it took; the one that took longest is the one to
// measure against.
class StatementWatch {
public:
    explicit StatementWatch(Database& database);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    QString slowest() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace db::bench
