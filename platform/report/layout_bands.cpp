// Laying a run's sections out: fields formatted, objects that grow pushing
// those below them down, subreports placed within their main row's band.
#include "platform/report/layout_bands.h"

#include "platform/db/money.h"
#include "platform/db/rounding.h"
#include "platform/report/textlayouts.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace report::layout {

namespace {

// The smallest size in points a text fitted to its box, or an amount to its
// line, is set in: smaller no longer reads.
constexpr double SmallestPoints = 4;
// Kept clear between an amount's letters and its neighbours', so that two
// amounts side by side never read as one number.
constexpr int AmountGap = 60;

// The decimals a number prints with where its format allows it more than
// `decimals`, up to `most`: as many as it holds, read as the decimal it
// stands for. A price of 12.345 prints whole beside the 172.83 its 14
// lessons cost, where 12.35 would not make that sum; 12.5 still prints 12.50.
int ownDecimals(double value, int decimals, int most) {
    if (most <= decimals)
        return decimals;
    const double held = db::roundHalfAway(value, most);
    while (decimals < most && db::roundHalfAway(value, decimals) != held)
        ++decimals;
    return decimals;
}

// A value as a field object prints it, in the office's locale.
QString formatValue(const FValue& v, const ReportObject& o, const formula::OfficeLocale& office,
                    bool& numeric, double& number) {
    const NumberFormat& f = o.data().format;
    numeric = false;
    switch (v.type) {
    case FValue::Null:
        return {};
    case FValue::Text:
        return v.text;
    case FValue::Bool:
        return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case FValue::Date: {
        const bool monthDigits = f.dateFormat == QLatin1String("mm");
        if (!o.dateLayoutStated())
            return office.dateText(v.date, monthDigits);
        return office.laidOutDate(v.date, o.dateOrder(), o.dateSeparator1(), o.dateSeparator2(),
                                  monthDigits);
    }
    case FValue::Number: {
        numeric = true;
        number = v.num;
        int dec = f.money ? db::officeMoneyDecimals() : f.decimals;
        if (dec < 0)
            dec = v.num == double(qint64(v.num)) ? 0 : 2;
        dec = ownDecimals(v.num, dec, f.maxDecimals);
        QString s = office.numberText(v.num, dec, f.thousands);
        if (!f.prefix.isEmpty()) {
            const QString minus = office.negativeSign();
            s = s.startsWith(minus) ? minus + f.prefix + s.mid(minus.size()) : f.prefix + s;
        }
        return s;
    }
    }
    return {};
}

// A date's or a number's text as formatValue writes it, made once per
// value and object.
template <typename Key>
QString textOf(QHash<Key, QString>& texts, Key key, const FValue& v, const ReportObject& o,
               const formula::OfficeLocale& office, bool& numeric, double& number) {
    // Past this many values the texts kept are dropped and made again.
    constexpr qsizetype MaxTexts = 1 << 16;
    auto known = texts.constFind(key);
    if (known != texts.constEnd()) {
        numeric = v.type == FValue::Number;
        if (numeric)
            number = v.num;
        return *known;
    }
    const QString text = formatValue(v, o, office, numeric, number);
    if (texts.size() >= MaxTexts)
        texts.clear();
    texts.insert(key, text);
    return text;
}

// A letter whose width alone, added to its neighbours', tells a text's
// width within a little: printable Latin-1, the soft hyphen apart.
bool latinLetter(char16_t u) {
    return (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u <= 0xff && u != 0xad);
}

} // namespace

// Moves every object that stands below a grown one down by that growth
// (and by whatever moved the grown one); returns how much the section grows.
int Builder::pushDown(const std::vector<Piece>& pieces, std::vector<PlacedItem>& items) {
    if (std::none_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.growth > 0; }))
        return 0;
    std::vector<size_t> byTop(pieces.size());
    for (size_t i = 0; i < byTop.size(); ++i)
        byTop[i] = i;
    std::stable_sort(byTop.begin(), byTop.end(),
                     [&](size_t a, size_t b) { return pieces[a].top < pieces[b].top; });
    std::vector<int> shift(pieces.size(), 0);
    int grows = 0;
    for (size_t k = 0; k < byTop.size(); ++k) {
        const size_t j = byTop[k];
        for (size_t m = 0; m < k; ++m) {
            const size_t i = byTop[m];
            if (pieces[i].growth > 0 && pieces[i].bottom <= pieces[j].top)
                shift[j] = qMax(shift[j], shift[i] + pieces[i].growth);
        }
        grows = qMax(grows, shift[j] + pieces[j].growth);
        for (size_t n = pieces[j].first; n < pieces[j].last; ++n)
            items[n].y += shift[j];
    }
    // A box grows with what it holds (the name and address of a letter's
    // "To:" box): down to where the objects within it now end.
    for (size_t b = 0; b < pieces.size(); ++b) {
        if (!pieces[b].box)
            continue;
        int reach = 0;
        for (size_t j = 0; j < pieces.size(); ++j)
            if (!pieces[j].box && pieces[j].top >= pieces[b].top &&
                pieces[j].bottom <= pieces[b].bottom)
                reach = qMax(reach, shift[j] + pieces[j].growth - shift[b]);
        for (size_t n = pieces[b].first; n < pieces[b].last; ++n)
            items[n].h += reach;
    }
    return grows;
}

int TextHeights::height(const FontSpec& font, int width, const QString& text) {
    // Past this many texts the heights kept are dropped and measured again as
    // they come: a long list of texts that never repeat keeps no more.
    constexpr qsizetype MaxHeights = 65536;
    // A name or an address sure to take one line is not measured: most
    // texts of a long report are such, and each comes once.
    if (const Wraps& slot = slotOf(font, width); oneLine(slot, text))
        return slot.lineHeight;
    TextKey key(text, font, width, 0);
    auto known = heights_.constFind(key);
    if (known != heights_.constEnd())
        return *known;
    if (font_ != font) {
        font_ = font;
        metrics_.emplace(qfont(font));
    }
    // Measured as it is drawn: a letter no face has as the face's empty
    // box, not as the square an em wide Qt would measure.
    const QString drawn = withEmptyBoxes(font, text);
    QRectF r =
        metrics_->boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap | Qt::AlignLeft, drawn);
    if (r.width() > width || holdsJoinedWord(drawn)) {
        // A word wider than the line: it is broken where it meets the
        // line's end (textlayouts.h, wrapping), and takes the lines so made;
        // so does a text whose joined words are kept whole where Qt would
        // break them.
        const QFont f = qfont(font);
        QTextLayout layout(wrappableText(drawn), f);
        r.setHeight(layOutWrapped(layout, f, width, 1e7, Qt::LayoutDirectionAuto, nullptr));
    }
    const int need = int(r.height() + 0.5);
    if (heights_.size() >= MaxHeights)
        heights_.clear();
    heights_.insert(std::move(key), need);
    return need;
}

double TextHeights::fitted(const FontSpec& font, int width, int height, const QString& text) {
    // A school's name or a label's line comes back on every page or label:
    // each is fitted once. Past this many texts the sizes kept are dropped.
    constexpr qsizetype MaxFitted = 4096;
    TextKey key(text, font, width, height);
    if (const auto known = fitted_.constFind(key); known != fitted_.constEnd())
        return *known;
    double points = SmallestPoints;
    const QString drawn = wrappableText(withEmptyBoxes(font, text));
    for (FontSpec f = font; f.points > SmallestPoints; f.points -= 0.5) {
        const QFont q = qfont(f);
        QTextLayout layout(drawn, q);
        qreal widest = 0;
        if (layOutWrapped(layout, q, width, 1e7, Qt::LayoutDirectionAuto, &widest) <= height &&
            widest <= width) {
            points = f.points;
            break;
        }
    }
    if (fitted_.size() >= MaxFitted)
        fitted_.clear();
    fitted_.insert(std::move(key), points);
    return points;
}

TextHeights::Wraps& TextHeights::slotOf(const FontSpec& font, int width) {
    auto slot = std::find_if(wraps_.begin(), wraps_.end(),
                             [&](const Wraps& w) { return w.width == width && w.font == font; });
    if (slot != wraps_.end())
        return *slot;
    // The letters of a font are measured once, whatever the width: a
    // letter's columns are of many widths in few fonts.
    const auto sameFont =
        std::find_if(wraps_.begin(), wraps_.end(), [&](const Wraps& w) { return w.font == font; });
    if (sameFont != wraps_.end()) {
        Letters letters = *sameFont; // before the slots move to make room
        Wraps& made = wraps_.emplace_back();
        static_cast<Letters&>(made) = std::move(letters);
        made.font = font;
        made.width = width;
        return made;
    }
    Wraps& made = wraps_.emplace_back();
    made.font = font;
    made.width = width;
    const QFont f = qfont(font);
    const QFontMetricsF m(f);
    const QRawFont own = QRawFont::fromFont(f);
    made.advances.assign(256, 0);
    made.own.assign(256, false);
    for (int c = 0x20; c < 0x100; ++c)
        if (latinLetter(char16_t(c))) {
            made.advances[size_t(c)] = m.horizontalAdvance(QChar(c));
            made.own[size_t(c)] = own.isValid() && own.supportsCharacter(QChar(c));
        }
    // Kerning, ligatures and rounding move a letter by a fraction of
    // the font's size: a kerning pair draws two letters together by up
    // to a tenth of it, and apart by far less.
    made.closerPerLetter = f.pixelSize() / 4.0;
    made.widerPerLetter = f.pixelSize() / 8.0;
    // A line of letters all drawn from the font's own face is as high as
    // that face makes it, whichever the letters: measured as height() does.
    if (made.own[size_t('x')])
        made.lineHeight = int(m.boundingRect(QRectF(0, 0, 1e7, 1e7),
                                             Qt::TextWordWrap | Qt::AlignLeft, QStringLiteral("x"))
                                  .height() +
                              0.5);
    return made;
}

bool TextHeights::oneLine(const Wraps& slot, const QString& text) {
    if (slot.lineHeight <= 0)
        return false;
    qreal sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!latinLetter(u) || !slot.own[u])
            return false;
        sum += slot.advances[u];
    }
    // A joined word is measured as the layout keeps it (height()).
    return sum + slot.widerPerLetter * qreal(text.size()) <= slot.width && !holdsJoinedWord(text);
}

int TextHeights::lineWidth(const FontSpec& font, const QString& text) {
    if (font_ != font) {
        font_ = font;
        metrics_.emplace(qfont(font));
    }
    // Hinted and unhinted advances differ by a little per letter.
    const qreal w = metrics_->horizontalAdvance(withEmptyBoxes(font, text));
    return int(std::ceil(w * 1.02)) + 2;
}

bool TextHeights::wraps(const FontSpec& font, int width, const QString& text) {
    // Past this many texts of a font and width the answers kept are dropped
    // and measured again as they come.
    constexpr qsizetype MaxWraps = 1 << 18;
    if (text.contains(u'\n'))
        return true;
    Wraps* const slot = &slotOf(font, width);
    // Printable Latin-1 letters only: marks that combine, scripts that
    // shape their letters and the soft hyphen (which takes no room in a
    // line) are measured.
    qreal sum = 0;
    bool latin = true;
    for (const QChar c : text) {
        if (!latinLetter(c.unicode())) {
            latin = false;
            break;
        }
        sum += slot->advances[c.unicode()];
    }
    if (latin) {
        const auto letters = qreal(text.size());
        if (sum + slot->widerPerLetter * letters <= width)
            return false;
        if (sum - slot->closerPerLetter * letters > width)
            return true;
    }
    const auto placed = slot->byPlace.find(text);
    if (placed != slot->byPlace.end())
        return placed->second;
    auto known = slot->byText.constFind(text);
    if (known != slot->byText.constEnd()) {
        if (known.key().constData() == text.constData())
            slot->byPlace.emplace(known.key(), *known);
        return *known;
    }
    if (font_ != font) {
        font_ = font;
        metrics_.emplace(qfont(font));
    }
    const bool wide = metrics_->horizontalAdvance(withEmptyBoxes(font, text)) > width;
    if (slot->byText.size() >= MaxWraps) {
        slot->byText.clear();
        slot->byPlace.clear();
    }
    slot->byText.insert(text, wide);
    slot->byPlace.emplace(text, wide);
    return wide;
}

Band Builder::band(const Section& sec, int areaKind, int row, int begin, int end, bool repeat) {
    Band b;
    b.areaKind = areaKind;
    b.row = row;
    b.begin = begin;
    b.end = end;
    b.height = sec.height();
    b.keepTogether = sec.keepTogether();
    std::vector<Piece>& pieces = pieces_;
    pieces.clear();
    amounts_.clear();
    b.items.reserve(sec.objects().size());
    for (const ReportObject& o : sec.objects()) {
        const ReportObject::Data& od = o.data();
        if (od.suppress || (od.printOn == 1 && repeat) || (od.printOn == 2 && !repeat))
            continue;
        Piece pc;
        pc.first = b.items.size();
        pc.top = od.y;
        pc.bottom = od.y + od.h;
        if (o.kind() == kind::Subreport) {
            const int grown = subreport(o, row, od.x, od.y, b.items);
            pc.growth = qMax(0, grown - od.h);
            pc.last = b.items.size();
            pieces.push_back(pc);
            continue;
        }
        PlacedItem& it = b.items.emplace_back();
        it.x = od.x;
        it.y = od.y;
        it.w = od.w;
        it.h = od.h;
        it.font = od.font;
        it.align = od.align;
        it.areaKind = areaKind;
        it.lineWidth = od.lineWidth;
        switch (o.kind()) {
        case kind::Text:
            it.text = od.text;
            break;
        case kind::Field: {
            FieldOf& f = fieldOf(o);
            if (f.special == QLatin1String("printdate")) {
                bool num = false;
                double d = 0;
                it.text = formatValue(FValue::fromDate(run_.today), o, run_.office, num, d);
            } else if (!f.special.isEmpty()) {
                it.text = SpecialMark + f.special;
            } else {
                FValue v = evalIn(run_, f.node, row, begin, end, od.field, true);
                if (v.type == FValue::Date) {
                    it.text = textOf(f.dates, v.date.toJulianDay(), v, o, run_.office, it.numeric,
                                     it.number);
                } else if (v.type == FValue::Number) {
                    quint64 bits = 0;
                    std::memcpy(&bits, &v.num, sizeof bits);
                    it.text = textOf(f.numbers, bits, v, o, run_.office, it.numeric, it.number);
                } else {
                    it.text = formatValue(v, o, run_.office, it.numeric, it.number);
                }
                if (v.type == FValue::Date)
                    it.date = v.date;
            }
            break;
        }
        case kind::Line:
            it.type = PlacedItem::Line;
            it.w = od.x2 - od.x;
            it.h = od.y2 - od.y;
            pc.top = qMin(od.y, od.y2);
            pc.bottom = qMax(od.y, od.y2);
            break;
        case kind::Box:
            it.type = PlacedItem::Box;
            pc.box = true;
            break;
        }
        // Every letter from a face that has it: an italic or bold text whose
        // letters that style lacks is drawn upright or regular.
        if (it.type == PlacedItem::Text && (it.font.italic || it.font.bold))
            it.font = drawnFont(it.font, it.text);
        // A text on paper that fixes its box is set smaller where it needs
        // more room than the box has, rather than cut.
        if (od.fit && it.type == PlacedItem::Text && !it.text.isEmpty() && it.w > 0)
            it.font.points = heights_->fitted(it.font, it.w, it.h, it.text);
        // An amount stays on one line, clear of its neighbours
        // (widenAmounts): one that leaves less than the gap of its box free,
        // as lineWidth measures it (a fiftieth more and two twips), may come
        // too near the next. A details row grows to hold a text that wraps,
        // as if it could grow: its second line would otherwise be cut off at
        // the row's foot.
        if (it.numeric && !it.text.isEmpty() && it.w > 0 && !od.fit) {
            if (heights_->wraps(it.font, qMax(1, (it.w - 3) * 50 / 51 - AmountGap), it.text))
                amounts_.push_back(b.items.size() - 1);
        } else if (it.type == PlacedItem::Text && !it.text.isEmpty() && it.w > 0 && !od.fit &&
                   (od.canGrow ||
                    (areaKind == area::Details && heights_->wraps(it.font, it.w, it.text)))) {
            const int need = heights_->height(it.font, it.w, it.text);
            if (need > it.h) {
                pc.growth = need - it.h;
                it.h = need;
            }
        }
        pc.last = b.items.size();
        pieces.push_back(pc);
    }
    if (!amounts_.empty())
        widenAmounts(b.items, amounts_);
    b.height += pushDown(pieces, b.items);
    return b;
}

// Where a text's letters stand across the line, in twips: a text on one
// line where its alignment sets it, else its whole box.
std::pair<int, int> Builder::lettersOf(const PlacedItem& it) {
    if (it.text.contains(QChar(0x9c)) || it.text.isRightToLeft() ||
        heights_->wraps(it.font, it.w, it.text))
        return {it.x, it.x + it.w};
    const int w = qMin(it.w, heights_->lineWidth(it.font, it.text));
    const int left = it.align == Align::Right
                         ? it.x + it.w - w
                         : (it.align == Align::Center ? it.x + (it.w - w) / 2 : it.x);
    return {left, left + w};
}

// An amount is never wrapped or cut, and its letters keep the gap from
// their neighbours': where it is wider than its box, the box grows towards
// the side the amount is aligned from (a right-aligned total to the left),
// as far as the letters beside it leave room, its aligned edge staying where
// the format puts it so that it stays in its column; where that is not room
// enough, or a neighbour's letters come within the gap of one that fits, the
// amount is set in the largest half-point size that fits. What was done is
// noted on the item, for the exports that place it by its box.
void Builder::widenAmounts(std::vector<PlacedItem>& items, const std::vector<size_t>& amounts) {
    if (!lineEnd_) {
        const PageSetup ps = run_.report->pageSetup();
        lineEnd_ = ps.widthTwips - ps.left - ps.right;
    }
    // Where each text's letters stand, found when first asked: a neighbour
    // whose box lies further off than the amount can reach has no say.
    std::vector<std::pair<int, int>> letters(items.size(), {0, 0});
    std::vector<char> known(items.size(), 0);
    const auto lettersAt = [&](size_t i) {
        if (!known[i]) {
            known[i] = 1;
            if (items[i].type == PlacedItem::Text && !items[i].text.trimmed().isEmpty())
                letters[i] = lettersOf(items[i]);
        }
        return letters[i];
    };
    for (const size_t a : amounts) {
        PlacedItem& it = items[a];
        const int need = heights_->lineWidth(it.font, it.text);
        int from = qMin(0, it.x), to = qMax(*lineEnd_, it.x + it.w);
        const int middle = it.x + it.w / 2;
        const int reachLeft = it.x - need - AmountGap, reachRight = it.x + it.w + need + AmountGap;
        for (size_t j = 0; j < items.size(); ++j) {
            const PlacedItem& o = items[j];
            if (j == a || o.type != PlacedItem::Text || o.y >= it.y + it.h || it.y >= o.y + o.h ||
                (!known[j] && (o.x + o.w < reachLeft || o.x > reachRight)))
                continue;
            const auto [first, second] = lettersAt(j);
            if (first == second)
                continue;
            if (second <= middle)
                from = qMax(from, second + AmountGap);
            else if (first >= middle)
                to = qMin(to, first - AmountGap);
        }
        const int boxLeft = it.x, boxRight = it.x + it.w;
        if (need <= it.w && lettersAt(a).first >= from && letters[a].second <= to)
            continue; // it fits, clear of its neighbours
        int left = boxLeft, right = boxRight;
        if (it.align == Align::Right) {
            left = qMin(boxRight - 1, qMax(from, qMin(boxLeft, boxRight - need)));
        } else if (it.align == Align::Left) {
            right = qMax(boxLeft + 1, qMin(to, qMax(boxRight, boxLeft + need)));
        } else {
            // A centred amount grows on both sides alike, and gives way on
            // either to a neighbour's letters that reach into its box.
            left = qMax(left, qMin(from, middle));
            right = qMin(right, qMax(to, middle));
            const int half = (need - (right - left) + 1) / 2;
            if (half > 0) {
                left = qMin(left, qMax(from, left - half));
                right = qMax(right, qMin(to, right + half));
            }
        }
        it.x = left;
        it.w = right - left;
        it.grewLeft = qint16(it.grewLeft + boxLeft - left);
        it.grewRight = qint16(it.grewRight + right - boxRight);
        const double points = it.font.points;
        while (it.font.points > SmallestPoints && heights_->lineWidth(it.font, it.text) > it.w)
            it.font.points = qMax(SmallestPoints, it.font.points - 0.5);
        if (it.font.points != points && it.formatPoints <= 0)
            it.formatPoints = float(points);
        letters[a] = lettersOf(it);
        known[a] = 1;
    }
}

void Builder::bands(std::vector<Band>& out, bool forSubreport, const std::function<void()>& flush) {
    Report::Impl& d = *run_.d;
    const int count = int(run_.order.size());
    auto emitArea = [&](int areaIndex, int row, int begin, int end, bool newPage) {
        const Area& a = d.areas[size_t(areaIndex)];
        if (a.suppressed())
            return;
        bool first = true;
        for (const Section& s : a.sections()) {
            if (s.suppressed())
                continue;
            Band b = band(s, a.kind(), row, begin, end);
            b.newPageBefore = newPage && first;
            first = false;
            out.push_back(std::move(b));
        }
    };
    const int nGroups = int(d.groups.size());
    const int rh = 0, details = 2 + nGroups, rf = int(d.areas.size()) - 1;
    emitArea(rh, count ? run_.order.front() : -1, 0, count, false);
    // Where each run of rows with one key starts, level by level: a group
    // is such a run, and a position per group takes a fraction of the
    // memory of a number per row. What the groups are ordered by tells
    // them apart as well as their key: a course's id in two terms makes two
    // groups.
    struct Told {
        NodePtr node;
        const QString* text = nullptr;
        size_t level = 0;
        // A key that is a plain field is worked out once per value the
        // column holds rather than at every row.
        int column = -1;
        std::vector<QString> byPlace;
        // A key worked out by a formula is the one before on a row whose
        // columns it reads hold the places of the row before.
        std::optional<std::vector<int>> reads;
        std::vector<quint32> places;
        QString before;
    };
    std::vector<Told> told;
    const auto tell = [&](const QString& text, size_t level) {
        Told t;
        t.node = run_.parsedText(text);
        t.text = &text;
        t.level = level;
        told.push_back(std::move(t));
    };
    for (size_t k = 0; k < d.groups.size(); ++k) {
        for (const QString& by : d.groups[k].sortBy)
            tell(by, k);
        tell(d.groups[k].key, k);
    }
    const size_t nk = d.groups.size();
    std::vector<std::vector<int>> starts(nk);
    {
        for (Told& t : told) {
            t.column = plainColumn(run_, t.node);
            if (t.column >= 0)
                for (size_t j = 0; j < run_.data->valueCount(size_t(t.column)); ++j)
                    t.byPlace.push_back(keyOf(run_.data->valueAt(size_t(t.column), quint32(j))));
            else if ((t.reads = columnsRead(run_, t.node)))
                t.places.assign(t.reads->size(), 0);
        }
        for (int p = 0; p < count; ++p) {
            if (p % 4096 == 0)
                stopWhenEnding();
            const int row = run_.order[size_t(p)];
            for (Told& t : told) {
                if (t.reads) {
                    bool same = p > 0;
                    for (size_t c = 0; c < t.reads->size(); ++c) {
                        const quint32 place = run_.data->place(size_t(row), size_t((*t.reads)[c]));
                        same = same && place == t.places[c];
                        t.places[c] = place;
                    }
                    if (same)
                        continue;
                }
                QString key = t.column >= 0
                                  ? t.byPlace[run_.data->place(size_t(row), size_t(t.column))]
                                  : keyOf(evalIn(run_, t.node, row, 0, 0, *t.text));
                std::vector<int>& at = starts[t.level];
                if ((p == 0 || key != t.before) && (at.empty() || at.back() != p))
                    at.push_back(p);
                t.before = std::move(key);
            }
        }
    }
    const auto handOver = [&] {
        if (flush) {
            flush();
            out.clear();
            repeats.clear();
        }
    };
    bool firstGroup = true;
    std::function<void(int, int, int)> walk = [&](int level, int begin, int end) {
        if (level == nGroups) {
            for (int p = begin; p < end; ++p) {
                emitArea(details, run_.order[size_t(p)], begin, end, false);
                if (level == 0)
                    handOver();
            }
            return;
        }
        int p = begin;
        while (p < end) {
            const std::vector<int>& at = starts[size_t(level)];
            const auto next = std::upper_bound(at.begin(), at.end(), p);
            const int q = next == at.end() ? end : qMin(end, *next);
            const bool newPage =
                !forSubreport && d.groups[size_t(level)].newPageBefore && !firstGroup;
            firstGroup = false;
            const size_t start = out.size();
            emitArea(2 + level, run_.order[size_t(p)], p, q, newPage);
            const bool headed = out.size() > start && !forSubreport;
            if (headed) {
                const Group& g = d.groups[size_t(level)];
                out[start].resetPages = g.resetPageNumber;
                if (g.repeatHeader) {
                    repeats.push_back(repeatedHeader(2 + level, run_.order[size_t(p)], p, q,
                                                     &out[start], &out.back() + 1));
                    out[start].repeatId = int(repeats.size()) - 1;
                }
            }
            walk(level + 1, p, q);
            emitArea(details + (nGroups - level), run_.order[size_t(q - 1)], p, q, false);
            if (headed)
                out[start].groupEnd = int(out.size());
            if (level == 0)
                handOver();
            p = q;
        }
    };
    walk(0, 0, count);
    emitArea(rf, count ? run_.order.back() : -1, 0, count, false);
}

// A group header as printed again at the top of a continuation page: it
// stands in for a page header there, so the exports that keep only the
// group areas leave it out. Where none of its objects prints only at the
// group's start or only on its repeats, it is the header as printed
// [first, last), copied rather than laid out again.
std::vector<Band> Builder::repeatedHeader(int areaIndex, int row, int begin, int end,
                                          const Band* first, const Band* last) {
    std::vector<Band> out;
    const Area& a = run_.d->areas[size_t(areaIndex)];
    const bool same = std::all_of(a.sections().begin(), a.sections().end(), [](const Section& s) {
        return s.suppressed() ||
               std::all_of(s.objects().begin(), s.objects().end(),
                           [](const ReportObject& o) { return o.data().printOn == 0; });
    });
    if (same) {
        for (const Band* b = first; b != last; ++b) {
            Band copy = *b;
            copy.newPageBefore = false;
            copy.groupEnd = -1;
            copy.repeatId = -1;
            copy.resetPages = false;
            out.push_back(std::move(copy));
        }
    } else {
        for (const Section& s : a.sections()) {
            if (s.suppressed())
                continue;
            out.push_back(band(s, a.kind(), row, begin, end, true));
        }
    }
    for (Band& b : out) {
        b.areaKind = area::PageHeader;
        for (PlacedItem& it : b.items)
            it.areaKind = area::PageHeader;
    }
    return out;
}

// Lays the subreport's rows linked to the main row out at (x, y); returns
// the height it takes.
int Builder::subreport(const ReportObject& o, int row, int x, int y,
                       std::vector<PlacedItem>& items) {
    const ReportObject::Data& od = o.data();
    Report& sub = *od.subreport;
    SubreportCache& cache = subs_[&sub];
    if (!cache.run) {
        cache.run = std::make_unique<Run>();
        cache.run->report = &sub;
        cache.run->d = &sub.impl();
        cache.run->today = run_.today;
        for (const auto& link : od.links)
            cache.run->extraTexts << link.second;
        fetch(*cache.run);
        select(*cache.run);
        for (size_t p = 0; p < cache.run->order.size(); ++p) {
            QString key;
            for (const auto& link : od.links)
                key += keyOf(evalIn(*cache.run, cache.run->parsedText(link.second),
                                    cache.run->order[p], 0, 0, link.second)) +
                       QLatin1Char('\x1f');
            cache.byLink[key].push_back(int(p));
        }
    }
    QString key;
    for (const auto& link : od.links)
        key += keyOf(evalIn(run_, run_.parsedText(link.first), row, 0, 0, link.first)) +
               QLatin1Char('\x1f');
    Run part;
    part.report = &sub;
    part.d = &sub.impl();
    part.formulas = cache.run->formulas;
    part.parsed = cache.run->parsed;
    part.index = cache.run->index;
    // The rows stay in the cache; the part refers to them by position.
    part.data = cache.run->data;
    part.today = run_.today;
    for (int p : cache.byLink.value(key))
        part.order.push_back(cache.run->order[size_t(p)]);
    Builder inner(part, heights_);
    std::vector<Band> bs;
    inner.bands(bs, true);
    int top = 0;
    for (Band& b : bs) {
        if (b.areaKind == area::PageHeader || b.areaKind == area::PageFooter)
            continue;
        for (PlacedItem& it : b.items) {
            it.x += x;
            it.y += y + top;
            items.push_back(std::move(it));
        }
        top += b.height;
    }
    return top;
}

Builder::FieldOf& Builder::fieldOf(const ReportObject& o) {
    auto it = fields_.find(&o);
    if (it == fields_.end()) {
        FieldOf f;
        const QString name = o.data().field.trimmed().toLower();
        if (isSpecial(name) || name == QLatin1String("printdate"))
            f.special = name;
        else
            f.node = run_.parsedText(o.data().field);
        it = fields_.emplace(&o, std::move(f)).first;
    }
    return it->second;
}

} // namespace report::layout
