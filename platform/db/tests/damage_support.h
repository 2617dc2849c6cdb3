// Damaging a database file behind the engine's back, for the tests of
// repair and of damage detection.
#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <utility>
#include <vector>

namespace enginetest {

// How many leaf pages hold the rows of a table.
inline int leafPages(const QString& path, const QString& table,
                     std::vector<std::pair<int, int>>* pages = nullptr) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c,
                       "SELECT pageno, pgsize FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' "
                       "ORDER BY pageno",
                       -1, &s, nullptr);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (pages) {
            pages->emplace_back(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1));
        }
        ++n;
    }
    sqlite3_finalize(s);
    sqlite3_close(c);
    return n;
}

// Overwrites the leaf page in the middle of a table's rows; false when the
// table has fewer than `atLeast` leaf pages (nothing is changed then).
inline bool damageMiddlePage(const QString& path, const QString& table, int atLeast = 3) {
    std::vector<std::pair<int, int>> pages;
    if (leafPages(path, table, &pages) < atLeast) {
        return false;
    }
    const auto [page, pageSize] = pages[pages.size() / 2];
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        return false;
    }
    f.seek(qint64(page - 1) * pageSize);
    f.write(QByteArray(pageSize, '\xff'));
    return true;
}

} // namespace enginetest
