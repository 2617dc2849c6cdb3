#include "app/bench/bare_writes.h"

#include "people/pupilsizes.h"
#include "platform/db/bench/bare_read.h"

#include <QStringList>

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace bench {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

namespace {

const QString Twin = QStringLiteral("Bare_");

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Opening, then closing, each timed, as often as asked.
BareWrites timed(db::bench::BareConnection& bare, int repetitions, const QStringList& open,
                 bool openTogether, const QStringList& close) {
    std::vector<double> opens, openCpus, closes, closeCpus;
    for (int i = 0; i < repetitions; ++i) {
        double cpu = threadCpuMs();
        opens.push_back(bare.write(open, openTogether));
        openCpus.push_back(threadCpuMs() - cpu);
        cpu = threadCpuMs();
        closes.push_back(bare.write(close, false));
        closeCpus.push_back(threadCpuMs() - cpu);
    }
    return {median(opens), median(openCpus), median(closes), median(closeCpus)};
}

} // namespace

QHash<QString, BareWrites> measureBareWrites(const QString& path, int repetitions) {
    QHash<QString, BareWrites> out;
    db::bench::BareConnection bare(path);

    // The sizes screen: one statement adds an empty row for every pupil
    // without one, in key order; one removes the rows that stayed empty.
    const QString sizes = Twin + QStringLiteral("Pupil_Sizes");
    bare.makeTwin(QStringLiteral("Pupil_Sizes"), sizes);
    QStringList empty;
    for (const people::pupilsizes::SizeRow& row : people::pupilsizes::SizeRows)
        empty << QString::fromLatin1(row.column) + QStringLiteral(" IS NULL");
    out.insert(QStringLiteral("frm_Size"),
               timed(bare, repetitions,
                     {QStringLiteral("INSERT INTO %1 (Pupil_Id) SELECT Pupil_id FROM Pupils WHERE "
                                     "Pupil_id NOT IN (SELECT Pupil_Id FROM %1) ORDER BY Pupil_id")
                          .arg(sizes)},
                     false,
                     {QStringLiteral("DELETE FROM %1 WHERE ").arg(sizes) +
                      empty.join(QStringLiteral(" AND "))}));
    bare.dropTable(sizes);

    // Automated invoicing: the six work tables emptied and four filled for
    // a selection of everything, in one transaction; emptied again, each
    // table on its own, when the screen closes.
    const QStringList work{QStringLiteral("Tmp_Courses"),  QStringLiteral("Tmp_Pupils"),
                           QStringLiteral("Tmp_Terms"),    QStringLiteral("Tmp_Activities"),
                           QStringLiteral("Tmp_Invoices"), QStringLiteral("Tmp_CourseCosts")};
    QStringList clear;
    for (const QString& table : work) {
        bare.makeTwin(table, Twin + table);
        clear << QStringLiteral("DELETE FROM %1%2").arg(Twin, table);
    }
    // Then each table of the selection emptied and filled again, as the
    // screen's own statements do.
    const std::pair<const char*, const char*> selection[] = {
        {"Tmp_Terms", "(Tmp_Term_id) SELECT Term_id FROM Term_Dates"},
        {"Tmp_Courses", "(Tmp_Course_id) SELECT Course_id FROM Courses"},
        {"Tmp_Activities", "(Tmp_Activity_id) SELECT Exam_id FROM Exams"},
        {"Tmp_Pupils",
         "(Tmp_Pupil_id, Tmp_Family_id) SELECT Pupil_id, Pupil_Family_id FROM Pupils"},
    };
    QStringList fill = clear;
    for (const auto& [table, rows] : selection)
        fill << QStringLiteral("DELETE FROM %1%2").arg(Twin, QLatin1String(table))
             << QStringLiteral("INSERT INTO %1%2 %3")
                    .arg(Twin, QLatin1String(table), QLatin1String(rows));
    out.insert(QStringLiteral("frm_Auto_Invoice"), timed(bare, repetitions, fill, true, clear));
    for (const QString& table : work)
        bare.dropTable(Twin + table);
    return out;
}

} // namespace bench
