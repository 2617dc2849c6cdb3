// The printed sections of a run, each laid out as a band of placed items,
// in print order.
#pragma once

#include "platform/report/layout_run.h"
#include "platform/report/textlayouts.h"

#include <QFontMetricsF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace report::layout {

// One printed section: its items relative to its top and its height.
struct Band {
    int areaKind = 0;
    int row = -1;
    int begin = 0, end = 0;
    bool newPageBefore = false;
    bool keepTogether = true;
    int height = 0;
    std::vector<PlacedItem> items;
    // The first band of a group header: the band after the group's footer,
    // the header's bands as printed again on a continuation page (-1: not
    // repeated) and whether the group numbers its own pages.
    int groupEnd = -1;
    int repeatId = -1;
    bool resetPages = false;
};

// The heights word-wrapped texts take, measured once per font, width and
// text: a letter's school address, payment notes and course names come back
// on every letter, and measuring a text costs far more than looking it up.
class TextHeights {
public:
    // The height `text` takes word-wrapped in `width` twips.
    int height(const FontSpec& font, int width, const QString& text);
    // Whether `text` takes more than one line word-wrapped in `width` twips.
    bool wraps(const FontSpec& font, int width, const QString& text);
    // The size in points at which `text`, wrapped in `width` twips, takes no
    // more than `height`: the font's own where it does, else the largest
    // below it in half points (down to a smallest that still reads).
    double fitted(const FontSpec& font, int width, int height, const QString& text);
    // The width `text` takes on one line, in twips, with room for the
    // rounding of the writers that draw it.
    int lineWidth(const FontSpec& font, const QString& text);

private:
    struct Wraps;
    // The answers kept for a font and width, made on first asking.
    Wraps& slotOf(const FontSpec& font, int width);
    // Whether `text` is sure to take one line of `slot`'s width: the font's
    // own Latin-1 letters, far enough short of the width.
    static bool oneLine(const Wraps& slot, const QString& text);

    QHash<TextKey, int> heights_;   // of texts as wide as their key, of any height
    QHash<TextKey, double> fitted_; // the sizes found, by text, font and box
    // What a font's letters measure, whatever the width of the line.
    struct Letters {
        // The advance of each Latin-1 letter on its own, and the most by
        // which a text's measured width may fall short of their sum or pass
        // it, per letter: a text far shorter or far longer than its width
        // needs no measuring.
        std::vector<qreal> advances;
        qreal closerPerLetter = 0, widerPerLetter = 0;
        // The Latin-1 letters the font's own face draws, and the height of a
        // line of them: a name or an address that certainly fits its line
        // takes that height without being measured (shaped).
        std::vector<bool> own;
        int lineHeight = 0;
    };
    // Whether a text wraps, by font and width: a long list prints each name,
    // date and telephone number on several lines, and measuring a text
    // (shaping it) costs far more than looking it up.
    // The same answers by where a text's letters stand (NameText): a list's
    // values and the texts of its dates and numbers are each held once and
    // come back as that very text, which needs no hashing of its letters.
    // Only a text kept in byText (which keeps its letters where they are)
    // is entered, so this holds no more than that does.
    struct Wraps : Letters {
        FontSpec font;
        int width = 0;
        QHash<QString, bool> byText;
        std::unordered_map<QString, bool, NameText, NameText> byPlace;
    };
    std::vector<Wraps> wraps_;
    // The metrics of the font measured last: the texts of one object come
    // one after another.
    std::optional<FontSpec> font_;
    std::optional<QFontMetricsF> metrics_;
};

class Builder {
public:
    // A subreport's builder shares the measurements of its main report's.
    explicit Builder(Run& run, std::shared_ptr<TextHeights> heights = {})
        : run_(run), heights_(heights ? std::move(heights) : std::make_shared<TextHeights>()) {}

    // The header bands of the groups that repeat, by Band::repeatId.
    std::vector<std::vector<Band>> repeats;

    // The band of one section for a row and its group range; `repeat` lays a
    // group header out as printed again on a continuation page.
    Band band(const Section& sec, int areaKind, int row, int begin, int end, bool repeat = false);

    // Every band of the report in print order (page header and footer apart).
    // With `flush`, the bands are handed over as they come: it is called
    // whenever no group is open, and `out` and `repeats` then start again
    // empty, so that a long report never holds all its bands at once.
    void bands(std::vector<Band>& out, bool forSubreport, const std::function<void()>& flush = {});

private:
    struct SubreportCache {
        std::unique_ptr<Run> run;
        QHash<QString, std::vector<int>> byLink; // link key -> positions in order
    };
    // What a field object prints, worked out once a run rather than at
    // every row: the name of a special field, else its parsed formula.
    struct FieldOf {
        QString special;
        NodePtr node;
        // The texts its dates and numbers print as, by the value's bits: a
        // long list prints the same birthdays and ages again and again, and
        // a text made once is shared by every item that prints it.
        QHash<qint64, QString> dates;
        QHash<quint64, QString> numbers;
    };

    // One object of a section as laid out: its items (a range of the
    // band's), where it stands in the section and by how much its content
    // made it taller than drawn.
    struct Piece {
        size_t first = 0, last = 0;
        int top = 0, bottom = 0;
        int growth = 0;
        bool box = false;
    };
    static int pushDown(const std::vector<Piece>& pieces, std::vector<PlacedItem>& items);
    void widenAmounts(std::vector<PlacedItem>& items, const std::vector<size_t>& amounts);
    std::pair<int, int> lettersOf(const PlacedItem& it);

    std::vector<Band> repeatedHeader(int areaIndex, int row, int begin, int end, const Band* first,
                                     const Band* last);
    int subreport(const ReportObject& o, int row, int x, int y, std::vector<PlacedItem>& items);
    FieldOf& fieldOf(const ReportObject& o);

    Run& run_;
    std::shared_ptr<TextHeights> heights_;
    std::vector<Piece> pieces_;   // of the band in hand, kept for the next
    std::vector<size_t> amounts_; // its amounts, alike
    std::optional<int> lineEnd_;  // the width of the page between its margins
    std::map<Report*, SubreportCache> subs_;
    std::unordered_map<const ReportObject*, FieldOf> fields_;
};

} // namespace report::layout
