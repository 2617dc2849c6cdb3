// Cost of the engine layer over SQLite itself: a parameterised stored query
// run 10,000 times, 100,000 inserts through a stored query in one
// transaction, and reading a money column of 103,000 rows, each against the
// same statement prepared once on SQLite; and an ORDER BY of 48,000 names in
// the engine's text order against SQLite's NOCASE. Both sides hand SQLite their text
// as UTF-8, so neither pays a conversion the other does not.
//
//   engine_bench [school file]
//
// Given a school's file (screens_bench builds one), it measures instead
// the whole lists of the pupil and family screens read through the engine
// against their translated statements on SQLite, the file opened read-only
// and read-write as the screens open it, each the median of five runs.
#include "platform/db/bench/bare_read.h"
#include "platform/db/engine_internal.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

const int Updates = 10000;
const int Inserts = 100000;
const int Pupils = 3000;

const char* const Schema =
    "CREATE TABLE Pupils (Pupil_id COUNTER CONSTRAINT Pupils_PK PRIMARY KEY, Pupil_FirstName TEXT, "
    "Pupil_Family_Id LONG, Pupil_Birthdate DATE, Pupil_Fee CURRENCY)";

sqlite3* openRaw(const QString& path) {
    sqlite3* c = db::detail::openConnection(path, SQLITE_OPEN_READWRITE);
    // Every setting the engine's own connections have: the page cache, the
    // rules' pragmas, the journal and the syncs.
    db::detail::configureConnection(c);
    db::detail::useRollbackJournal(c);
    return c;
}

double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Milliseconds to run a stored query `runs` times in one transaction, its
// parameters set for each run by `setParameters(query, run)`.
template <class SetParameters>
double layerRuns(db::Workspace& ws, db::Database& d, const char* query, int runs,
                 SetParameters setParameters) {
    db::QueryDef q = d.queryDef(QString::fromLatin1(query));
    QElapsedTimer t;
    t.start();
    db::Transaction trans(ws);
    for (int i = 0; i < runs; ++i) {
        setParameters(q, i);
        q.execute(db::dbFailOnError);
    }
    trans.commit();
    return elapsedMs(t);
}

// The same on SQLite itself: one statement prepared once, its values bound
// for each run by `bind(statement, run)`.
template <class Bind> double rawRuns(sqlite3* c, const char* sql, int runs, Bind bind) {
    QElapsedTimer t;
    t.start();
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c, sql, -1, &s, nullptr);
    for (int i = 0; i < runs; ++i) {
        bind(s, i);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    return elapsedMs(t);
}

// As the engine binds text: converted to UTF-8 and copied.
void bindText(sqlite3_stmt* s, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

double layerUpdates(db::Workspace& ws, db::Database& d) {
    return layerRuns(ws, d, "Qry_Update_Pupil", Updates, [](db::QueryDef& q, int i) {
        q.setParameter(QStringLiteral("p_id"), db::Value(i % Pupils + 1));
        q.setParameter(QStringLiteral("p_name"), db::Value(QStringLiteral("Name %1").arg(i)));
    });
}

double rawUpdates(sqlite3* c) {
    return rawRuns(c, "UPDATE \"Pupils\" SET \"Pupil_FirstName\" = ?2 WHERE \"Pupil_id\" = ?1",
                   Updates, [](sqlite3_stmt* s, int i) {
                       sqlite3_bind_int64(s, 1, i % Pupils + 1);
                       bindText(s, 2, QStringLiteral("Name %1").arg(i));
                   });
}

double layerInserts(db::Workspace& ws, db::Database& d) {
    return layerRuns(ws, d, "Qry_Insert_Pupil", Inserts, [](db::QueryDef& q, int i) {
        q.setParameter(QStringLiteral("p_name"), db::Value(QStringLiteral("Pupil %1").arg(i)));
        q.setParameter(QStringLiteral("p_family"), db::Value(i % 2000 + 1));
        q.setParameter(QStringLiteral("p_birth"), db::Value::fromDate(40000.0 + i % 5000));
        q.setParameter(QStringLiteral("p_fee"), db::Value(db::Currency{i * 25}));
    });
}

double rawInserts(sqlite3* c) {
    return rawRuns(
        c,
        "INSERT INTO \"Pupils\" (\"Pupil_FirstName\", \"Pupil_Family_Id\", \"Pupil_Birthdate\", "
        "\"Pupil_Fee\") VALUES (?1, ?2, ?3, ?4)",
        Inserts, [](sqlite3_stmt* s, int i) {
            bindText(s, 1, QStringLiteral("Pupil %1").arg(i));
            sqlite3_bind_int64(s, 2, i % 2000 + 1);
            sqlite3_bind_double(s, 3, 40000.0 + i % 5000);
            sqlite3_bind_double(s, 4, i * 25 / 10000.0);
        });
}

const char* const MoneyQuery = "SELECT Pupil_Fee FROM Pupils";

// Every money value of the table read through a snapshot, as a screen or a
// report reads it; `total` receives their sum in units.
double layerMoneyRead(db::Database& d, std::int64_t& total) {
    QElapsedTimer t;
    t.start();
    std::int64_t sum = 0;
    auto rs = d.openRecordset(QString::fromLatin1(MoneyQuery), db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const db::Value v = rs->field(0);
        if (!v.isNull()) {
            sum += v.toCurrency().units;
        }
    }
    total = sum;
    return elapsedMs(t);
}

// The same column read straight from SQLite, each value made exact money
// the plain way (rounded to units).
double rawMoneyRead(sqlite3* c, std::int64_t& total) {
    QElapsedTimer t;
    t.start();
    std::int64_t sum = 0;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c, MoneyQuery, -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) != SQLITE_NULL) {
            sum += std::llround(sqlite3_column_double(s, 0) * 10000);
        }
    }
    sqlite3_finalize(s);
    total = sum;
    return elapsedMs(t);
}

// The program's resident memory in megabytes.
double residentMb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) {
        return 0;
    }
    long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}

// Memory held after a screen's large read is closed: every column of the
// 103,000 rows read into a snapshot, then freed.
void memoryGivenBack(db::Database& d) {
    const double before = residentMb();
    double open = 0;
    for (int pass = 0; pass < 3; ++pass) {
        auto rs =
            d.openRecordset(QStringLiteral("SELECT * FROM Pupils"), db::RecordsetType::Snapshot);
        rs->moveLast();
        open = std::max(open, residentMb());
    }
    std::printf("resident memory: %.0f MB before a read of every column, %.0f MB while it is "
                "open, %.0f MB after it is closed\n",
                before, open, residentMb());
}

// --- Text order -------------------------------------------------------------

const int SortedNames = 48000;

// Family and first names as a school's registers hold them: accented,
// in mixed case, many sharing their beginnings.
QStringList sampleNames() {
    const char* const families[] = {
        "Müller", "Mueller", "Núñez",    "Nunez",      "Ólafsdóttir", "O'Brien", "Øberg",
        "Çelik",  "Dvořák",  "Brontë",   "José",       "Éloïse",      "Émile",   "Zoë",
        "Smith",  "SMYTHE",  "van Dijk", "de la Cruz", "Søren",       "Łukasz",  "Álvarez",
        "Ærøe",   "Straße",  "Renée",    "Chloé",      "Jöns",        "Ávila",   "Anna"};
    const char* const firsts[] = {"amélie", "Zoé",  "JOSÉ",   "Inès",  "Björn", "Maël",
                                  "Noémie", "Léa",  "Chloë",  "Håkon", "Agnès", "Anaïs",
                                  "Renée",  "Ömer", "Élodie", "mia",   "Luca",  "ANNA"};
    QStringList out;
    out.reserve(SortedNames);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < SortedNames; ++i) {
        out << QString::fromUtf8(families[next() % std::size(families)]) + QStringLiteral(" ") +
                   QString::fromUtf8(firsts[next() % std::size(firsts)]) +
                   QStringLiteral(" %1").arg(next() % 1000);
    }
    return out;
}

// Milliseconds to read the whole table in the order of its text column.
double sortedRead(sqlite3* c, const char* sql) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c, sql, -1, &s, nullptr);
    std::size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        bytes += std::size_t(sqlite3_column_bytes(s, 0));
    }
    sqlite3_finalize(s);
    return bytes > 0 ? elapsedMs(t) : 0;
}

// ORDER BY of 48,000 accented, mixed-case names in the engine's text order
// against the same names in SQLite's NOCASE order.
void textOrder(const QString& path) {
    {
        db::Workspace ws;
        db::Database& d = ws.createDatabase(path);
        d.execute(QStringLiteral("CREATE TABLE Names (name TEXT(60))"), 160);
    }
    sqlite3* c = openRaw(path);
    sqlite3_exec(c, "CREATE TABLE Nocase (name TEXT COLLATE NOCASE)", nullptr, nullptr, nullptr);
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* a = nullptr;
    sqlite3_stmt* b = nullptr;
    sqlite3_prepare_v2(c, "INSERT INTO Names (name) VALUES (?1)", -1, &a, nullptr);
    sqlite3_prepare_v2(c, "INSERT INTO Nocase (name) VALUES (?1)", -1, &b, nullptr);
    for (const QString& n : sampleNames()) {
        const QByteArray utf8 = n.toUtf8();
        for (sqlite3_stmt* s : {a, b}) {
            sqlite3_bind_text(s, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
    }
    sqlite3_finalize(a);
    sqlite3_finalize(b);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    double ours = 0, nocase = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const double o = sortedRead(c, "SELECT name FROM Names ORDER BY name");
        const double n = sortedRead(c, "SELECT name FROM Nocase ORDER BY name");
        ours = pass == 0 ? o : std::min(ours, o);
        nocase = pass == 0 ? n : std::min(nocase, n);
    }
    sqlite3_close(c);
    std::printf("%-52s %12s %12s %8s\n", "", "ours (ms)", "NOCASE (ms)", "ratio");
    std::printf("%-52s %12.1f %12.1f %8.2f\n", "ORDER BY of 48,000 names (best of 7)", ours, nocase,
                ours / nocase);
    std::printf("text order ratio %.2f (target <= 1.3)\n", ours / nocase);
}

// A stored query's whole list read through the engine as a screen opens it
// (a dynaset over the query named, every field of every row) against its
// translated statement stepped on SQLite itself, every column read in
// SQLite's own type.
double layerWholeList(db::Database& d, const QString& query, long long& rows) {
    QElapsedTimer t;
    t.start();
    std::unique_ptr<db::Recordset> rs = d.openRecordset(query, db::RecordsetType::Dynaset);
    rows = 0;
    const int fields = rs->fieldCount();
    while (!rs->eof()) {
        for (int f = 0; f < fields; ++f)
            (void)rs->field(f);
        ++rows;
        rs->moveNext();
    }
    rs->close();
    return elapsedMs(t);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const int WholeListRuns = 5;

// Given a school's file: the whole lists of the pupil and family screens,
// on the file opened read-only (where a dynaset reads as a snapshot) and
// read-write, as the program opens it for its screens.
int wholeLists(const QString& path) {
    std::printf("%-52s %8s %12s %12s %8s\n", "whole list, median of 5", "rows", "layer (ms)",
                "SQLite (ms)", "ratio");
    QStringList summary;
    for (const bool readOnly : {true, false}) {
        db::Workspace ws;
        db::Database& d = ws.openDatabase(path, readOnly);
        // The bare side with the engine's own settings (its page cache above
        // all: with SQLite's default the bare sort of the pupils spills).
        db::bench::BareConnection bare(path);
        const char* const how = readOnly ? "read-only" : "read-write";
        QStringList ratios;
        for (const char* name : {"Qry_Select_Pupil_Details", "Qry_Select_Family_Details"}) {
            const QString query = QString::fromLatin1(name);
            QString sql = d.impl()->translation(d.queryDef(query).sql())->tr.sql.trimmed();
            while (sql.endsWith(u';'))
                sql.chop(1);
            std::vector<double> layer, raw;
            long long layerRows = 0, rawRows = 0;
            // A first pass of each, untimed, brings the file into memory; the
            // others take turns, so that a busy machine weighs on both alike.
            for (int pass = 0; pass <= WholeListRuns; ++pass) {
                const double l = layerWholeList(d, query, layerRows);
                const double r = bare.read(sql, rawRows);
                if (pass > 0) {
                    layer.push_back(l);
                    raw.push_back(r);
                }
            }
            if (layerRows != rawRows) {
                std::fprintf(stderr, "%s: %lld rows against %lld\n", name, layerRows, rawRows);
                return 1;
            }
            const double ratio = median(layer) / median(raw);
            std::printf(
                "%-52s %8lld %12.1f %12.1f %8.2f\n",
                qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(how))),
                layerRows, median(layer), median(raw), ratio);
            ratios << QString::number(ratio, 'f', 2);
        }
        summary << QStringLiteral("%1 %2").arg(QLatin1String(how), ratios.join(u' '));
    }
    std::printf("whole list ratios, pupils families (target < 1.2): %s\n",
                qPrintable(summary.join(QStringLiteral("; "))));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // engine_bench <school file>: the whole lists of a school's file only.
    if (argc > 1) {
        try {
            return wholeLists(QString::fromLocal8Bit(argv[1]));
        } catch (const db::EngineError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    QTemporaryDir dir;
    const QString layerPath = dir.filePath(QStringLiteral("layer.mdb"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.mdb"));
    try {
        // Two files with the same schema, rules and rows.
        for (const QString& p : {layerPath, rawPath}) {
            db::Workspace ws;
            db::Database& d = ws.createDatabase(p);
            d.execute(QString::fromLatin1(Schema), 160);
            d.createQueryDef(
                QStringLiteral("Qry_Update_Pupil"),
                QStringLiteral("PARAMETERS p_Id Long, p_Name Text; "
                               "UPDATE Pupils SET Pupil_FirstName = p_name WHERE Pupil_id = p_id"));
            d.createQueryDef(
                QStringLiteral("Qry_Insert_Pupil"),
                QStringLiteral(
                    "PARAMETERS p_Name Text, p_Family Long, p_Birth DateTime, p_Fee Currency; "
                    "INSERT INTO Pupils (Pupil_FirstName, Pupil_Family_Id, Pupil_Birthdate, "
                    "Pupil_Fee) VALUES (p_name, p_family, p_birth, p_fee)"));
            db::Transaction trans(ws);
            for (int i = 0; i < Pupils; ++i) {
                d.execute(
                    QStringLiteral("INSERT INTO Pupils (Pupil_FirstName) VALUES ('p%1')").arg(i),
                    128);
            }
            trans.commit();
        }
        double layerU, layerI, rawU, rawI, layerM = 0, rawM = 0;
        std::int64_t layerSum = 0, rawSum = 0;
        {
            db::Workspace ws;
            db::Database& d = ws.openDatabase(layerPath);
            layerU = layerUpdates(ws, d);
            layerI = layerInserts(ws, d);
            sqlite3* c = openRaw(rawPath);
            rawU = rawUpdates(c);
            rawI = rawInserts(c);
            // The two reads take turns, and each keeps its best of seven, so
            // that a busy machine weighs on both alike.
            for (int pass = 0; pass < 7; ++pass) {
                const double l = layerMoneyRead(d, layerSum);
                const double r = rawMoneyRead(c, rawSum);
                layerM = pass == 0 ? l : std::min(layerM, l);
                rawM = pass == 0 ? r : std::min(rawM, r);
            }
            sqlite3_close(c);
            memoryGivenBack(d);
        }
        if (layerSum != rawSum) {
            std::fprintf(stderr, "the money read differs: %lld against %lld\n",
                         static_cast<long long>(layerSum), static_cast<long long>(rawSum));
            return 1;
        }
        std::printf("%-52s %12s %12s %8s\n", "", "layer (ms)", "SQLite (ms)", "ratio");
        std::printf("%-52s %12.1f %12.1f %8.2f\n", "stored query with parameters, 10,000 runs",
                    layerU, rawU, layerU / rawU);
        std::printf("%-52s %12.1f %12.1f %8.2f\n",
                    "100,000 inserts by stored query, one transaction", layerI, rawI,
                    layerI / rawI);
        std::printf("%-52s %12.1f %12.1f %8.2f\n", "money column read, 103,000 rows (best of 7)",
                    layerM, rawM, layerM / rawM);
        std::printf("ratios (target <= 1.5): %.2f %.2f; money read ratio %.2f (target <= 1.5)\n",
                    layerU / rawU, layerI / rawI, layerM / rawM);
        textOrder(dir.filePath(QStringLiteral("names.mdb")));
    } catch (const db::EngineError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
