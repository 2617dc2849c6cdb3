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

void Report::Impl::keepParsed() {
    if (run)
        parsedBefore = run->parsed;
}

void runReport(Report& report) {
    Report::Impl& d = report.impl();
    d.pages.clear();
    d.pagesKept = false;
    d.numbers.reset();
    d.missing = std::make_shared<MissingLetters>();
    d.keepParsed();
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
    Run& run = *d.run;
    const auto numberAndHand = [&](Page& p, const PageNumber& at) {
        if (numbered && size_t(at.series) < d.numbers->pages.size())
            numberPage(p, at.number, d.numbers->pages[size_t(at.series)]);
        page(p);
    };
    if (run.spool) {
        // An earlier pass laid the pages out and counted them: they are read
        // back rather than laid out again. A pass that numbers its pages to
        // their end is an output's last; one given up on (the engine's PDF
        // writer meeting a face it cannot write) leaves them for the next.
        const std::shared_ptr<PageSpool> spool = run.spool;
        spool->replay(numberAndHand);
        if (numbered)
            run.spool.reset();
        return;
    }
    const auto hand = [&](Page& p, const PageNumber&) { page(p); };
    if (d.numbers || (numbered && !needsPageCount(d))) {
        // Nothing waits for the count: the pages are laid out once, and
        // handed over as they come.
        PageNumbers counted =
            layOutPages(run, numbered && d.numbers ? &*d.numbers : nullptr, hand, numbered);
        if (!d.numbers)
            d.numbers = std::move(counted);
        return;
    }
    // The count comes first: the pages are laid out once, counted and kept,
    // then handed over as they were kept, numbered (or, by a pass that
    // needs no numbers, handed over as they come and kept for the next).
    auto spool = std::make_shared<PageSpool>();
    spool->open();
    d.numbers = layOutPages(
        run, nullptr,
        [&](Page& p, const PageNumber& at) {
            spool->write(p, at);
            if (!numbered)
                page(p);
        },
        false);
    if (!spool->ok()) {
        // No room to keep them: laid out a second time.
        if (numbered)
            layOutPages(run, &*d.numbers, hand, false);
        return;
    }
    run.spool = spool;
    if (numbered) {
        spool->replay(numberAndHand);
        run.spool.reset();
    }
}

} // namespace report
