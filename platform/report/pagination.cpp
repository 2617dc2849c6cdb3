#include "platform/report/pagination.h"

#include "platform/report/tempfiles.h"
#include "platform/ui/ending.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace report::layout {

void stopWhenEnding() {
    if (ui::endingRequested())
        throw ReportError(rerr::DataError,
                          QStringLiteral("The report was stopped: the program is ending"));
}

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
    Paginator(Run& run, Builder& builder, const PageNumbers* numbers, const NumberedSink& sink,
              bool running)
        : builder_(builder), numbers_(numbers), sink_(sink), running_(running),
          ps_(run.report->pageSetup()), phArea_(run.d->pageHeader()), pfArea_(run.d->pageFooter()),
          count_(int(run.order.size())), missing_(run.d->missing.get()),
          laidOut_(run.d->pagesLaidOut) {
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
        stopWhenEnding();
        y_ = bottom_ - pfH_;
        pageArea(pfArea_, lastRow_);
        const int number = int(pageCount_++);
        ++laidOut_;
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
        // The letters no face draws are named from the pages as they are
        // laid out, never by laying them out again.
        if (missing_)
            missing_->note(items_);
        // The page is handed over and let go: a long report holds one page
        // at a time. Its list of items comes back, to be filled again without
        // growing anew, unless the one it was handed to kept them.
        Page page;
        page.items = std::move(items_);
        const PageNumber at{number - firstPage_[series] + 1, int(series)};
        if (numbers_ && series < numbers_->pages.size())
            numberPage(page, at.number, numbers_->pages[series]);
        else if (running_)
            numberPage(page, at.number, -1);
        sink_(page, at);
        items_ = std::move(page.items);
        items_.clear();
    }

    Builder& builder_;
    const PageNumbers* numbers_;         // the pages of each numbering, when known
    const NumberedSink& sink_;           // none: the pages are only counted
    const bool running_;                 // page numbers filled in as they come
    std::vector<Band>* bands_ = nullptr; // those in hand
    bool headed_ = false;                // the first page header is set
    const PageSetup ps_;
    const Area& phArea_;
    const Area& pfArea_;
    const int count_;
    MissingLetters* const missing_; // none: not gathered (a subreport's run)
    qint64& laidOut_;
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

// Page n of m, counted within each group that numbers its own pages.
void numberPage(Page& page, int number, int of) {
    for (PlacedItem& it : page.items)
        if (!it.text.isEmpty() && it.text.at(0) == SpecialMark) {
            const QString s = it.text.mid(1);
            if (s == QLatin1String("pagenumber"))
                it.text = QString::number(number);
            else if (of < 0)
                continue;
            else if (s == QLatin1String("totalpagecount"))
                it.text = QString::number(of);
            else
                it.text = QStringLiteral("Page %1 of %2").arg(number).arg(of);
        }
}

bool needsPageCount(const Report::Impl& d) {
    for (const Area& a : d.areas)
        for (const Section& s : a.sections())
            for (const ReportObject& o : s.objects()) {
                if (o.kind() == kind::Subreport)
                    return true;
                if (o.kind() != kind::Field)
                    continue;
                const QString name = o.data().field.trimmed().toLower();
                if (name == QLatin1String("totalpagecount") || name == QLatin1String("pagenofm"))
                    return true;
            }
    return false;
}

PageNumbers layOutPages(Run& run, const PageNumbers* numbers, const PageSink& page) {
    NumberedSink numbered;
    if (page)
        numbered = [&](Page& p, const PageNumber&) { page(p); };
    return layOutPages(run, numbers, numbered, false);
}

PageNumbers layOutPages(Run& run, const PageNumbers* numbers, const NumberedSink& page,
                        bool running) {
    Builder builder(run);
    Paginator paginator(run, builder, numbers, page, running);
    std::vector<Band> bands;
    builder.bands(bands, false, [&] { paginator.feed(bands); });
    paginator.feed(bands);
    PageNumbers counted = paginator.finish();
    // A pass that only counts the pages sets no texts on them.
    if (run.d->missing && page)
        run.d->missing->setGathered();
    return counted;
}

} // namespace report::layout

namespace report::layout {

namespace {

// The pages' bytes go to the file past this much: it is written a large
// piece at a time, and no more of it is held.
constexpr size_t SpoolPiece = 1 << 20;
// At most so many shapes are kept; an item of another is written whole.
constexpr size_t MaxShapes = 1 << 16;

// Whole numbers take a byte per seven bits, a sign in the lowest.
char* putNumber(char* at, qint64 value) {
    auto u = (quint64(value) << 1) ^ quint64(value >> 63);
    while (u >= 0x80) {
        *at++ = char(u | 0x80);
        u >>= 7;
    }
    *at++ = char(u);
    return at;
}

// Reads back the values a page's bytes hold, one after another.
class Reader {
public:
    Reader(const char* at, const char* end) : at_(at), end_(end) {}
    qint64 number() {
        quint64 u = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            need(1);
            const auto b = quint8(*at_++);
            u |= quint64(b & 0x7f) << shift;
            if (b < 0x80)
                return qint64(u >> 1) ^ -qint64(u & 1);
        }
        short_();
    }
    int whole() { return int(number()); }
    double real() {
        double d = 0;
        need(sizeof d);
        std::memcpy(&d, at_, sizeof d);
        at_ += sizeof d;
        return d;
    }
    const char* take(qsizetype bytes) {
        need(bytes);
        const char* from = at_;
        at_ += bytes;
        return from;
    }

private:
    void need(qsizetype bytes) const {
        if (bytes < 0 || bytes > end_ - at_)
            short_();
    }
    [[noreturn]] static void short_() {
        throw ReportError(rerr::DataError,
                          QStringLiteral("The pages kept in a temporary file could not be "
                                         "read back: a page ends short"));
    }
    const char* at_;
    const char* end_;
};

// An item's flags.
enum : int { Numeric = 1, Dated = 2, Latin1 = 4, Fitted = 8 };

} // namespace

size_t PageSpool::ShapeHash::operator()(const Shape& s) const noexcept {
    size_t h = 0;
    for (const int v : {s.type, s.align, s.x, s.w, s.h, s.areaKind, s.lineWidth, s.font})
        h = (h ^ size_t(unsigned(v))) * 0x100000001b3ULL;
    return h;
}

bool PageSpool::open() {
    const int fd = openTemporaryFile(temporaryFilesFolder());
    ok_ = fd >= 0 && file_.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle);
    if (fd >= 0 && !ok_)
        ::close(fd);
    return ok_;
}

int PageSpool::fontIndex(const FontSpec& font) {
    // An item's font is mostly a copy of its object's, its family the very
    // same text: found without comparing letters, the one before first.
    const auto same = [&](const FontSpec& known) {
        return known.family.constData() == font.family.constData() &&
               known.family.size() == font.family.size() && known.points == font.points &&
               known.bold == font.bold && known.italic == font.italic;
    };
    if (lastFont_ >= 0 && same(fonts_[size_t(lastFont_)]))
        return lastFont_;
    auto known = std::find_if(fonts_.begin(), fonts_.end(), same);
    if (known == fonts_.end())
        known = std::find(fonts_.begin(), fonts_.end(), font);
    if (known != fonts_.end()) {
        lastFont_ = int(known - fonts_.begin());
    } else {
        lastFont_ = int(fonts_.size());
        fonts_.push_back(font);
    }
    return lastFont_;
}

char* PageSpool::room(size_t bytes) {
    if (out_.size() < used_ + bytes)
        out_.resize(std::max(used_ + bytes, 2 * SpoolPiece));
    return out_.data() + used_;
}

bool PageSpool::write(const Page& page, const PageNumber& number) {
    if (!ok_)
        return false;
    // The page's length, once known, then its numbers and items.
    const size_t start = used_;
    used_ += sizeof(quint32);
    char* at = room(32);
    at = putNumber(at, number.number);
    at = putNumber(at, number.series);
    at = putNumber(at, qint64(page.items.size()));
    used_ = size_t(at - out_.data());
    int row = 0;
    int before = -1; // the shape of the item before, when one kept
    for (const PlacedItem& it : page.items) {
        // Each whole number of an item takes ten bytes at the most.
        at = room(size_t(18 * 10 + 12 + it.text.size() * 2));
        const Shape shape{int(it.type), int(it.align), it.x,         it.w,
                          it.h,         it.areaKind,   it.lineWidth, fontIndex(it.font)};
        // A band's objects come in the same order on every row: the shape
        // that followed the one before last time mostly follows it again,
        // and is known without looking it up.
        const int follows = before >= 0 ? next_[size_t(before)] : firstShape_;
        int index = -1;
        if (follows >= 0 && shapes_[size_t(follows)] == shape) {
            index = follows;
        } else if (const auto known = shapeAt_.find(shape); known != shapeAt_.end()) {
            index = known->second;
        }
        if (index >= 0) {
            at = putNumber(at, index + 1);
        } else {
            at = putNumber(at, 0);
            for (const int v : {shape.type, shape.align, shape.x, shape.w, shape.h, shape.areaKind,
                                shape.lineWidth, shape.font})
                at = putNumber(at, v);
            if (shapes_.size() < MaxShapes) {
                index = int(shapes_.size());
                shapeAt_.emplace(shape, index);
                shapes_.push_back(shape);
                next_.push_back(-1);
            }
        }
        (before >= 0 ? next_[size_t(before)] : firstShape_) = index;
        before = index;
        const QChar* text = it.text.constData();
        const qsizetype size = it.text.size();
        bool latin1 = true;
        for (qsizetype i = 0; i < size && latin1; ++i)
            latin1 = text[i].unicode() < 0x100;
        const bool dated = it.date.isValid();
        const bool fitted = it.grewLeft != 0 || it.grewRight != 0 || it.formatPoints > 0;
        at = putNumber(at, (it.numeric ? Numeric : 0) | (dated ? Dated : 0) |
                               (latin1 ? Latin1 : 0) | (fitted ? Fitted : 0));
        at = putNumber(at, it.y);
        at = putNumber(at, qint64(it.row) - row);
        row = it.row;
        if (it.numeric) {
            std::memcpy(at, &it.number, sizeof it.number);
            at += sizeof it.number;
        }
        if (fitted) {
            at = putNumber(at, it.grewLeft);
            at = putNumber(at, it.grewRight);
            std::memcpy(at, &it.formatPoints, sizeof it.formatPoints);
            at += sizeof it.formatPoints;
        }
        if (dated)
            at = putNumber(at, it.date.toJulianDay());
        at = putNumber(at, size);
        if (latin1) {
            for (qsizetype i = 0; i < size; ++i)
                *at++ = char(text[i].unicode());
        } else {
            std::memcpy(at, text, size_t(size) * sizeof(QChar));
            at += size * qsizetype(sizeof(QChar));
        }
        used_ = size_t(at - out_.data());
    }
    const auto length = quint32(used_ - start - sizeof(quint32));
    std::memcpy(out_.data() + start, &length, sizeof length);
    ++pages_;
    return used_ < SpoolPiece || flush();
}

bool PageSpool::flush() {
    if (ok_ && used_ > 0 &&
        (temporaryWriteError(file_.pos() + qint64(used_)) ||
         file_.write(out_.data(), qint64(used_)) != qint64(used_))) {
        // The pages are laid out again instead: nothing more is written.
        ok_ = false;
        file_.close();
        out_ = {};
    }
    used_ = 0;
    return ok_;
}

void PageSpool::replay(const NumberedSink& sink) {
    const auto failed = [&] {
        throw ReportError(rerr::DataError,
                          QStringLiteral("The pages kept in a temporary file could not be read "
                                         "back: %1")
                              .arg(file_.errorString()));
    };
    if (!flush() || !file_.flush() || !file_.seek(0))
        failed();
    std::vector<char> bytes;
    Page page;
    for (qint64 n = 0; n < pages_; ++n) {
        stopWhenEnding();
        quint32 length = 0;
        if (file_.read(reinterpret_cast<char*>(&length), sizeof length) != sizeof length)
            failed();
        bytes.resize(length);
        if (file_.read(bytes.data(), qint64(length)) != qint64(length))
            failed();
        Reader in(bytes.data(), bytes.data() + bytes.size());
        PageNumber at;
        at.number = in.whole();
        at.series = in.whole();
        const qint64 count = in.number();
        if (count < 0 || count > qint64(length))
            failed();
        // The items of the page before are written over: the room their
        // texts took serves again, where the sink kept no copy of them.
        page.items.resize(size_t(count));
        int row = 0;
        for (PlacedItem& it : page.items) {
            const qint64 ref = in.number();
            Shape literal{};
            const Shape* shape = nullptr;
            if (ref > 0) {
                if (size_t(ref - 1) >= shapes_.size())
                    failed();
                shape = &shapes_[size_t(ref - 1)];
            } else {
                for (int* v : {&literal.type, &literal.align, &literal.x, &literal.w, &literal.h,
                               &literal.areaKind, &literal.lineWidth, &literal.font})
                    *v = in.whole();
                shape = &literal;
            }
            if (size_t(shape->font) >= fonts_.size())
                failed();
            it.type = PlacedItem::Type(shape->type);
            it.align = Align(shape->align);
            it.x = shape->x;
            it.w = shape->w;
            it.h = shape->h;
            it.areaKind = shape->areaKind;
            it.lineWidth = shape->lineWidth;
            it.font = fonts_[size_t(shape->font)];
            const int flags = in.whole();
            it.y = in.whole();
            row += in.whole();
            it.row = row;
            it.numeric = (flags & Numeric) != 0;
            it.number = it.numeric ? in.real() : 0;
            it.grewLeft = it.grewRight = 0;
            it.formatPoints = 0;
            if (flags & Fitted) {
                it.grewLeft = qint16(in.whole());
                it.grewRight = qint16(in.whole());
                std::memcpy(&it.formatPoints, in.take(sizeof it.formatPoints),
                            sizeof it.formatPoints);
            }
            it.date = (flags & Dated) ? QDate::fromJulianDay(in.number()) : QDate();
            const qint64 size = in.number();
            const char* from = in.take((flags & Latin1) ? size : size * qsizetype(sizeof(QChar)));
            if (it.text.isDetached())
                it.text.resize(qsizetype(size));
            else
                it.text = QString(qsizetype(size), Qt::Uninitialized);
            QChar* to = it.text.data();
            if (flags & Latin1) {
                for (qint64 i = 0; i < size; ++i)
                    to[i] = QChar(uchar(from[i]));
            } else {
                std::memcpy(to, from, size_t(size) * sizeof(QChar));
            }
        }
        sink(page, at);
    }
}

} // namespace report::layout
