// Running a report: its rows read and ordered, its sections laid out as
// bands, the bands set on pages, and its alerts raised.
#include "platform/report/pagination.h"

namespace report {

using namespace layout;

namespace {

// One instance of an alert per record that meets its condition.
void raiseAlerts(Run& run) {
    const int count = int(run.order.size());
    for (Alert& a : run.d->alerts) {
        QStringList messages;
        if (!a.condition().trimmed().isEmpty()) {
            NodePtr cond = run.parsedText(a.condition());
            for (int p = 0; p < count; ++p)
                if (evalIn(run, cond, run.order[size_t(p)], 0, count, a.condition()).truth())
                    messages << a.messageFormula();
        }
        ReportFile::setInstances(a, messages);
    }
}

} // namespace

QString reportLabel(const Report& report) {
    const Report::Impl& d = ReportFile::impl(report);
    return d.file;
}

void runReport(Report& report) {
    Report::Impl& d = report.impl();
    d.pages.clear();
    Run run;
    run.report = &report;
    run.d = &d;
    fetch(run);
    select(run);

    d.pages = layOutPages(run);
    d.recordCount = int(run.order.size());
    raiseAlerts(run);
    d.ran = true;
}

} // namespace report
