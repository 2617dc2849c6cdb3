// The text of a printed object laid out once and drawn as often as it
// prints: headings, labels and repeated values come back on every page. A
// text is kept from its second drawing on: the names and amounts of a long
// list mostly print once, and keeping each of them cost more than it saved.
#pragma once

#include "platform/report/report.h"

#include <QHash>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTextOption>

#include <memory>
#include <vector>

class QFont;
class QPainter;
class QTextLayout;

namespace report {

// The font a report object's text is drawn in: sized in twips, the units
// a page is laid out and painted in.
QFont qfont(const FontSpec& f);

// Whether a character is drawn with no glyph of its own (a space, a
// control, a mark that combines with the letter before it).
bool needsNoGlyph(char32_t c);
// Whether Qt sets `c` in `font`, falling back on every installed face, with
// a glyph that draws it: neither glyph 0 (the empty box) nor Qt's font of
// boxes, which has no file, where no face has the script at all.
bool drawsLetter(const QFont& font, char32_t c);
// The font a text asked for in `f` is drawn in: `f`, or where no face has
// one of its letters in `f`'s slant (the italics of most faces lack the
// Arabic-Indic digits), the upright font, and where that is not enough the
// regular weight too; every letter drawn from a face that has it.
FontSpec drawnFont(const FontSpec& f, QStringView text);

// What a letter no installed face has is drawn as: a character no face has
// either and that belongs to no script, which Qt sets from the font's own
// face as its glyph 0 (the face's empty box, of the width the face gives it).
inline constexpr QChar MissingLetterMark(0xFFFF);
// The text as a page draws it: each letter no installed face has is drawn
// as MissingLetterMark (drawsLetter). Qt sets a letter of a script no face
// has from its font of boxes, which a PDF or a printer fills as a black
// square an em wide; so drawn, it is the empty box of the face's own width
// that the engine's PDF writer prints for a letter its face lacks, on every
// route alike. A mark no face draws is left out (printed as nothing): one
// of a script no face has would put the whole run back in the font of
// boxes. The text itself where it has no such letter or mark.
QString withEmptyBoxes(const FontSpec& font, const QString& text);

// The letters of a report's pages that no installed face draws, gathered
// as the pages are laid out, so that naming them never lays the pages out
// again. Faces cover Latin-1 wherever a report can print: only the letters
// past it are looked up, each once, in the font of the text it is first met
// in (falling back on every installed face, as the page sets it).
class MissingLetters {
public:
    // Notes the letters of a page's texts.
    void note(const std::vector<PlacedItem>& items);
    // Whether every page of the run was laid out since clear().
    bool gathered() const { return gathered_; }
    void setGathered() { gathered_ = true; }
    // Each letter once, in the order met.
    const QString& letters() const { return missing_; }
    void clear();

private:
    QSet<char32_t> seen_;
    QString missing_;
    bool gathered_ = false;
};

// The text QPainter::drawText word-wraps, with its breaks as Qt takes them:
// carriage returns and tabs as spaces, line feeds as line separators.
QString wrappableText(const QString& text);

// How a printed text wraps: at the word boundaries, and within a word only
// where the word alone is wider than the line (a long name shows whole,
// on two lines, rather than cut at the box's side).
QTextOption wrapping(Qt::Alignment alignment);

// Whether `text` holds a place where Qt's line breaking would part what a
// reader takes as one word: after a full stop or a slash between two letters
// or digits ("13.März.|2027", "Mar/|13/2027", "St.|John"), or after a hyphen
// with a digit beside it ("2027-|03-13"). A printed text is never broken
// there while its line has a place between words to break at instead.
bool holdsJoinedWord(QStringView text);

// Lays `layout` out as QPainter::drawText lays out a text wrapped so (the
// option `wrapping` gives) in a box `width` wide and `height` high: each
// line on a whole unit below the last, none past the one that reaches the
// box's foot. Gives the height of the lines laid out and, in `widest`, the
// natural width of the widest.
// A text with lengths to choose from (U+009C between them) is wrapped at
// words alone (`mode` QTextOption::WordWrap), as Qt chooses the first length
// whose words fit the width.
// A line that Qt would end inside a joined word (holdsJoinedWord) ends at the
// line's last place between words instead.
qreal layOutWrapped(QTextLayout& layout, const QFont& font, qreal width, qreal height,
                    Qt::LayoutDirection direction, qreal* widest,
                    QTextOption::WrapMode mode = QTextOption::WrapAtWordBoundaryOrAnywhere);

// A text as set in a font in a box of a width and height: what a text laid
// out or measured once is known by.
struct TextKey {
    QString text;
    QString family;
    double points;
    bool bold, italic;
    int width, height;
    TextKey(const QString& text, const FontSpec& font, int width, int height)
        : text(text), family(font.family), points(font.points), bold(font.bold),
          italic(font.italic), width(width), height(height) {}
    bool operator==(const TextKey&) const = default;
};
size_t qHash(const TextKey& k, size_t seed) noexcept;

class TextLayouts {
public:
    TextLayouts();
    ~TextLayouts();
    TextLayouts(const TextLayouts&) = delete;
    TextLayouts& operator=(const TextLayouts&) = delete;

    // Draws `text` in the painter's font, wrapped (`wrapping`) from the top
    // of `box` and aligned in it, clipped to it when it does not fit: as
    // QPainter::drawText(box, text, wrapping(Qt::AlignTop | alignment)),
    // in the painter's direction, does, to the same marks, except that a
    // joined word (holdsJoinedWord) is kept whole as layOutWrapped keeps
    // it. `font` is what the painter's font was made from.
    void draw(QPainter& painter, const QRect& box, Align align, const FontSpec& font,
              const QString& text);

    int size() const { return int(layouts_.size()); }

private:
    using Key = TextKey;
    struct Laid;

    // Lays the text out and keeps it.
    const Laid& lay(const QFont& font, const Key& key);

    QHash<Key, std::shared_ptr<Laid>> layouts_;
    // The texts drawn once and not kept, by their keys' hashes.
    QSet<size_t> seen_;
    // Of the painter the layouts were made for.
    int dpiX_ = 0, dpiY_ = 0;
    Qt::LayoutDirection direction_ = Qt::LayoutDirectionAuto;
};

} // namespace report
