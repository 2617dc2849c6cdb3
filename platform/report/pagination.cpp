#include "platform/report/pagination.h"

namespace report::layout {

namespace {

int sectionsHeight(const Area& a) {
    if (a.suppressed())
        return 0;
    int h = 0;
    for (const Section& s : a.sections())
        if (!s.suppressed())
            h += s.height();
    return h;
}

class Paginator {
public:
    Paginator(Run& run, Builder& builder, const PageNumbers* numbers, const PageSink& sink)
        : builder_(builder), numbers_(numbers), sink_(sink), ps_(run.report->pageSetup()),
          phArea_(run.d->pageHeader()), pfArea_(run.d->pageFooter()),
          count_(int(run.order.size())) {
        bottom_ = ps_.heightTwips - ps_.bottom;
        pfH_ = sectionsHeight(pfArea_);
        phH_ = sectionsHeight(phArea_);
        bodyBottom_ = bottom_ - pfH_;
        y_ = ps_.top;
    }

    // Sets the bands that come next on the pages: no group runs on past
    // their end, so the groups begun before are all closed.
    void feed(std::vector<Band>& bands) {
        bands_ = &bands;
        open_.clear();
        size_t i = 0;
        if (!headed_) {
            // The report header comes above the first page header, which
            // shows the first row after it.
            while (i < bands.size() && bands[i].areaKind == area::ReportHeader) {
                placeOnce(bands[i]);
                lastRow_ = bands[i].row;
                ++i;
            }
            if (i == bands.size())
                return;
            headed_ = true;
            pageArea(phArea_, bands[i].row);
        }
        for (; i < bands.size(); ++i) {
            Band& b = bands[i];
            while (!open_.empty() && open_.back().end <= int(i))
                open_.pop_back();
            const bool breakHere = breaksBefore(i);
            if (b.resetPages)
                ++seriesCount_;
            if (body_ && (b.newPageBefore || breakHere)) {
                endPage();
                startPage(b.row);
            } else if (b.resetPages) {
                pageSeries_ = seriesCount_;
            }
            placeOnce(b);
            body_ = true;
            if (b.row >= 0)
                lastRow_ = b.row;
            if (b.groupEnd >= 0)
                open_.push_back({b.groupEnd, b.repeatId});
        }
    }

    PageNumbers finish() {
        if (!headed_)
            pageArea(phArea_, lastRow_);
        endPage();
        return std::move(counted_);
    }

private:
    // The groups the band in hand lies in, outermost first.
    struct Open {
        int end;
        int repeatId;
    };

    // Whether band i starts a new page: it does not fit, or a group would
    // begin or end here with too little of it on this page.
    bool breaksBefore(size_t i) const {
        const std::vector<Band>& bands = *bands_;
        const Band& b = bands[i];
        const int room = bodyBottom_ - y_;
        bool breakHere = b.height > room;
        if (b.groupEnd >= 0) {
            // A group header goes to the next page rather than end this one
            // with too little under it: the whole group when it is short
            // enough to fit on a page, else the header with its first two
            // detail lines.
            const int fresh = freshRoom();
            const int whole = heightOf(i, size_t(b.groupEnd));
            size_t keepEnd = i;
            int lines = 0;
            while (keepEnd < size_t(b.groupEnd) && lines < 2)
                if (bands[keepEnd++].areaKind == area::Details)
                    ++lines;
            const int kept = heightOf(i, keepEnd);
            breakHere = breakHere || (whole > room && whole <= fresh) ||
                        (kept > room && kept <= fresh) || b.resetPages;
        } else if (b.areaKind == area::Details && i + 1 < bands.size() &&
                   bands[i + 1].areaKind == area::GroupFooter) {
            // The last line of a group takes its footer along.
            size_t footEnd = i + 1;
            while (footEnd < bands.size() && bands[footEnd].areaKind == area::GroupFooter)
                ++footEnd;
            const int withFooter = heightOf(i, footEnd);
            breakHere = breakHere || (withFooter > room && withFooter <= freshRoom());
        }
        return breakHere;
    }

    // The room a new page gives below its header and the repeated headers of
    // the groups open now.
    int freshRoom() const {
        int repeated = 0;
        for (const Open& g : open_)
            if (g.repeatId >= 0)
                for (const Band& rb : builder_.repeats[size_t(g.repeatId)])
                    repeated += rb.height;
        return bodyBottom_ - ps_.top - phH_ - repeated;
    }

    int heightOf(size_t from, size_t to) const {
        int h = 0;
        const std::vector<Band>& bands = *bands_;
        for (size_t k = from; k < to && k < bands.size(); ++k)
            h += bands[k].height;
        return h;
    }

    // Each item carries the printed section it came from, for the exports
    // that write rows.
    void placeItems(std::vector<PlacedItem>&& items, int height) {
        // A pass that only counts the pages keeps none of their items.
        for (PlacedItem& it : items) {
            if (!sink_)
                break;
            it.x += ps_.left;
            it.y += y_;
            it.row = bandNo_;
            items_.push_back(std::move(it));
        }
        y_ += height;
        ++bandNo_;
    }
    // A repeated group header is copied; a band printed once gives its
    // items up to the page.
    void place(const Band& b) {
        std::vector<PlacedItem> items = b.items;
        placeItems(std::move(items), b.height);
    }
    void placeOnce(Band& b) {
        placeItems(std::move(b.items), b.height);
        b.items = {};
    }
    void pageArea(const Area& a, int row) {
        if (a.suppressed())
            return;
        for (const Section& s : a.sections())
            if (!s.suppressed()) {
                Band b = builder_.band(s, a.kind(), row, 0, count_);
                placeOnce(b);
            }
    }

    void startPage(int row) {
        items_.clear();
        pageSeries_ = seriesCount_;
        y_ = ps_.top;
        body_ = false;
        pageArea(phArea_, row);
        // A group that runs on to this page prints its header again.
        for (const Open& g : open_)
            if (g.repeatId >= 0)
                for (const Band& rb : builder_.repeats[size_t(g.repeatId)])
                    place(rb);
    }
    void endPage() {
        y_ = bottom_ - pfH_;
        pageArea(pfArea_, lastRow_);
        const int number = int(pageCount_++);
        const size_t series = size_t(pageSeries_);
        if (counted_.pages.size() <= series) {
            counted_.pages.resize(series + 1, 0);
            firstPage_.resize(series + 1, -1);
        }
        ++counted_.pages[series];
        if (firstPage_[series] < 0)
            firstPage_[series] = number;
        if (!sink_)
            return;
        // The page is handed over and let go: a long report holds one page
        // at a time. Its list of items comes back, to be filled again without
        // growing anew, unless the one it was handed to kept them.
        Page page;
        page.items = std::move(items_);
        if (numbers_ && series < numbers_->pages.size())
            numberPage(page, number - firstPage_[series] + 1, numbers_->pages[series]);
        sink_(page);
        items_ = std::move(page.items);
        items_.clear();
    }

    // Page n of m, counted within each group that numbers its own pages.
    static void numberPage(Page& page, int number, int of) {
        for (PlacedItem& it : page.items)
            if (!it.text.isEmpty() && it.text.at(0) == SpecialMark) {
                const QString s = it.text.mid(1);
                if (s == QLatin1String("pagenumber"))
                    it.text = QString::number(number);
                else if (s == QLatin1String("totalpagecount"))
                    it.text = QString::number(of);
                else
                    it.text = QStringLiteral("Page %1 of %2").arg(number).arg(of);
            }
    }

    Builder& builder_;
    const PageNumbers* numbers_;         // the pages of each numbering, when known
    const PageSink& sink_;               // none: the pages are only counted
    std::vector<Band>* bands_ = nullptr; // those in hand
    bool headed_ = false;                // the first page header is set
    const PageSetup ps_;
    const Area& phArea_;
    const Area& pfArea_;
    const int count_;
    int bottom_ = 0, pfH_ = 0, phH_ = 0, bodyBottom_ = 0;

    PageNumbers counted_;
    std::vector<int> firstPage_; // per numbering: its first page (0-based)
    size_t pageCount_ = 0;
    int seriesCount_ = 0;
    std::vector<PlacedItem> items_; // of the page in hand
    int pageSeries_ = 0;
    int y_ = 0;
    bool body_ = false;
    int lastRow_ = -1;
    int bandNo_ = 0;
    std::vector<Open> open_;
};

} // namespace

PageNumbers layOutPages(Run& run, const PageNumbers* numbers, const PageSink& page) {
    Builder builder(run);
    Paginator paginator(run, builder, numbers, page);
    std::vector<Band> bands;
    builder.bands(bands, false, [&] { paginator.feed(bands); });
    paginator.feed(bands);
    return paginator.finish();
}

} // namespace report::layout
