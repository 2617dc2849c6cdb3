// What the invoicing benchmarks share: timing, a first value read, the
// automated-invoicing screen's selection and a script run as the screen
// runs it.
#pragma once

#include "datastore/Global_Run_SQL.h"
#include "datastore/testing/Query_Runner.h"
#include "invoicing/autoinvoicing.h"
#include "platform/ui/testing/responder.h"
#include "services/Globals.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace invoicingbench {

inline double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The first value of the first row, 0 when there is none.
inline double number(db::Database& database, const QString& sql) {
    const datastore::testing::QueryResult r = datastore::testing::selectSql(database, sql);
    if (r.rows.empty() || r.rows.front().empty() || r.rows.front().front().isNull())
        return 0;
    return r.rows.front().front().toDouble();
}

// The automated-invoicing screen's selection, as its activation makes it:
// the globals set afresh, `select` choosing the terms or days, then the work
// tables emptied and filled.
template <class Select> double fillWorkTables(Select select) {
    QElapsedTimer t;
    t.start();
    Glob_Init_Globals();
    select();
    const autoinvoicing::Selection s = autoinvoicing::fillWorkTables(false);
    for (quint8 status : s.status)
        if (status != autoinvoicing::Fill_Done)
            throw std::runtime_error("the work tables could not be filled");
    return elapsedMs(t);
}

inline double runScript(const QString& path, const ui::Responder& boxes) {
    QString result;
    QElapsedTimer t;
    t.start();
    const bool ok = Run_SQL_Script(path, result);
    const double ms = elapsedMs(t);
    if (!ok || !boxes.unexpected().isEmpty()) {
        const QString shown = boxes.unexpected().join(QStringLiteral(" | "));
        throw std::runtime_error(QStringLiteral("%1 failed: %2 %3")
                                     .arg(path, result, shown)
                                     .toLocal8Bit()
                                     .toStdString());
    }
    return ms;
}

} // namespace invoicingbench
