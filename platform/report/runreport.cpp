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
    d.pagesKept = false;
    d.numbers.reset();
    d.run.reset();
    auto run = std::make_shared<Run>();
    run->report = &report;
    run->d = &d;
    fetch(*run);
    select(*run);
    d.recordCount = int(run->order.size());
    raiseAlerts(*run);
    d.run = std::move(run);
    d.ran = true;
}

const PageNumbers& pageNumbers(Report& report) {
    report.run();
    Report::Impl& d = report.impl();
    if (!d.numbers)
        d.numbers = layOutPages(*d.run, nullptr, {});
    return *d.numbers;
}

void eachPage(const Report& report, const std::function<void(const Page&)>& page, bool numbered) {
    // Laying the pages out again changes nothing the caller sees.
    Report& r = const_cast<Report&>(report);
    r.run();
    Report::Impl& d = r.impl();
    if (d.pagesKept) {
        for (const Page& p : d.pages)
            page(p);
        return;
    }
    const PageNumbers* numbers = numbered ? &pageNumbers(r) : nullptr;
    // Whichever pass comes first counts the pages for those after it.
    PageNumbers counted = layOutPages(*d.run, numbers, [&](Page& p) { page(p); });
    if (!d.numbers)
        d.numbers = std::move(counted);
}

} // namespace report
