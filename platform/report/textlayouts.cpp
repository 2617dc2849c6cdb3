#include "platform/report/textlayouts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMutex>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>

namespace report {

namespace {

// Past this many texts the layouts kept are dropped and made again as they
// come: a long report of values that never repeat keeps no more than these.
constexpr int MaxLayouts = 4096;
// And past this many texts drawn once, which are forgotten.
constexpr qsizetype MaxSeen = 65536;

} // namespace

struct TextLayouts::Laid {
    QTextLayout layout;
    qreal width = 0;  // of the widest line
    qreal height = 0; // of the lines laid out
    Laid(const QString& text, const QFont& font) : layout(text, font) {}
};

size_t qHash(const TextKey& k, size_t seed) noexcept {
    return qHashMulti(seed, k.text, k.family, k.points, k.bold, k.italic, k.width, k.height);
}

TextLayouts::TextLayouts() = default;
TextLayouts::~TextLayouts() = default;

QFont qfont(const FontSpec& f) {
    QFont font(f.family);
    font.setPixelSize(qMax(1, int(f.points * 20 + 0.5)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

bool needsNoGlyph(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return QChar::isSpace(c) || category == QChar::Other_Control ||
           category == QChar::Other_Format || category == QChar::Mark_NonSpacing ||
           category == QChar::Mark_Enclosing;
}

bool drawsLetter(const QFont& font, char32_t c) {
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.rawFont().fontTable("head").isEmpty())
            return false;
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    }
    return true;
}

namespace {

// Whether a style draws a letter (drawsLetter), asked once per family, style
// and letter: a report prints the same few letters again and again.
bool drawsInStyle(const FontSpec& style, const QFont& font, char32_t c) {
    static QMutex lock;
    static QHash<QString, bool> draws;
    const QString key = style.family + QLatin1Char(style.bold ? 'b' : 'r') +
                        QLatin1Char(style.italic ? 'i' : 'u') + QString::number(c, 16);
    const QMutexLocker locked(&lock);
    auto known = draws.constFind(key);
    if (known == draws.constEnd())
        known = draws.insert(key, drawsLetter(font, c));
    return *known;
}

bool allLatin1(QStringView text) {
    // Every letter looked at, without a branch a letter: the texts are
    // short, and the loop runs several letters a step.
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x100;
}

} // namespace

FontSpec drawnFont(const FontSpec& f, QStringView text) {
    if (!f.italic && !f.bold)
        return f;
    // Faces cover Latin-1 in every style.
    if (allLatin1(text))
        return f;
    const auto drawsAll = [&](const FontSpec& style) {
        const QFont font = qfont(style);
        for (const char32_t c : text.toUcs4())
            if (c >= 0x100 && !needsNoGlyph(c) && !drawsInStyle(style, font, c))
                return false;
        return true;
    };
    if (drawsAll(f))
        return f;
    FontSpec upright = f;
    upright.italic = false;
    if (f.italic && drawsAll(upright))
        return upright;
    FontSpec regular = upright;
    regular.bold = false;
    if (f.bold && drawsAll(regular))
        return regular;
    // No face has them in any style: drawn as asked, as empty boxes.
    return f;
}

QString withEmptyBoxes(const FontSpec& font, const QString& text) {
    if (allLatin1(text))
        return text;
    std::optional<QFont> qf;
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        // A mark of a script no face has would make Qt set the letters
        // around it, boxes and all, in its font of boxes: it is left out.
        const QChar::Category category = QChar::category(c);
        const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
        bool boxed = false;
        if (c >= 0x100 && (mark || !needsNoGlyph(c))) {
            if (!qf)
                qf = qfont(font);
            boxed = !drawsInStyle(font, *qf, c);
        }
        if (boxed && out.isNull())
            out = text.left(i);
        if (!out.isNull()) {
            if (boxed && !mark)
                out += MissingLetterMark;
            else if (!boxed)
                out += QStringView(text).mid(i, pair ? 2 : 1);
        }
        if (pair)
            ++i;
    }
    return out.isNull() ? text : out;
}

void MissingLetters::note(const std::vector<PlacedItem>& items) {
    for (const PlacedItem& it : items) {
        if (it.type != PlacedItem::Text)
            continue;
        const QString& text = it.text;
        // Most texts of most reports are Latin-1 throughout: passed over
        // a code unit at a time.
        if (allLatin1(text))
            continue;
        std::optional<QFont> font;
        for (const char32_t c : text.toUcs4()) {
            if (c < 0x100 || seen_.contains(c))
                continue;
            seen_.insert(c);
            if (needsNoGlyph(c))
                continue;
            if (!font)
                font = qfont(it.font);
            if (!drawsLetter(*font, c))
                missing_ += QString::fromUcs4(&c, 1);
        }
    }
}

void MissingLetters::clear() {
    seen_.clear();
    missing_.clear();
    gathered_ = false;
}

QString wrappableText(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c == u'\r' || c == u'\t')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    return out;
}

QTextOption wrapping(Qt::Alignment alignment) {
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

namespace {

// The marks that can join a word: a point, a slash or a hyphen.
inline bool joiningMark(QChar c) {
    return c == u'.' || c == u'/' || c == u'-';
}

// Whether Qt's break before `at` parts a joined word (holdsJoinedWord).
bool partsJoinedWord(QStringView text, qsizetype at) {
    if (at < 2 || at >= text.size())
        return false;
    const QChar mark = text[at - 1];
    if (!joiningMark(mark))
        return false;
    const QChar before = text[at - 2], after = text[at];
    if (mark == u'.' || mark == u'/')
        return before.isLetterOrNumber() && after.isLetterOrNumber();
    if (mark == u'-')
        return (before.isDigit() && after.isLetterOrNumber()) ||
               (after.isDigit() && before.isLetterOrNumber());
    return false;
}

// Ends `line`, which Qt ended inside a joined word, at its last place to
// break between words, where it has one.
void keepJoinedWord(QTextLine& line, const QString& text) {
    const int start = line.textStart();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(start + line.textLength());
    for (qsizetype at = breaks.toPreviousBoundary(); at > start; at = breaks.toPreviousBoundary())
        if (!partsJoinedWord(text, at)) {
            line.setNumColumns(int(at) - start);
            return;
        }
}

} // namespace

bool holdsJoinedWord(QStringView text) {
    // Each text of a long list is asked, and most hold no joining mark:
    // a letter that is none is passed over without the call.
    for (qsizetype at = 2; at < text.size(); ++at)
        if (joiningMark(text[at - 1]) && partsJoinedWord(text, at))
            return true;
    return false;
}

qreal layOutWrapped(QTextLayout& layout, const QFont& font, qreal width, qreal height,
                    Qt::LayoutDirection direction, qreal* widest, QTextOption::WrapMode mode) {
    QTextOption option = wrapping(Qt::AlignLeft);
    option.setWrapMode(mode);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font).leading();
    const qreal lineWidth = qMax<qreal>(0, width);
    qreal bottom = -leading;
    qreal wide = 0;
    const QString text = layout.text();
    const bool joined = holdsJoinedWord(text);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        if (joined && partsJoinedWord(text, line.textStart() + line.textLength()))
            keepJoinedWord(line, text);
        bottom = std::ceil(bottom + leading);
        line.setPosition(QPointF(0, bottom));
        bottom += line.ascent() + line.descent();
        wide = qMax(wide, line.naturalTextWidth());
        if (bottom >= height)
            break;
    }
    layout.endLayout();
    if (widest)
        *widest = wide;
    return bottom;
}

const TextLayouts::Laid& TextLayouts::lay(const QFont& font, const Key& key) {
    if (layouts_.size() >= MaxLayouts)
        layouts_.clear();
    auto l = std::make_shared<Laid>(wrappableText(key.text), font);
    l->height = layOutWrapped(l->layout, font, key.width, key.height, direction_, &l->width);
    return **layouts_.insert(key, std::move(l));
}

void TextLayouts::draw(QPainter& painter, const QRect& box, Align align, const FontSpec& font,
                       const QString& text) {
    // Texts whose marks would come out otherwise than laid out here (right
    // to left, Qt's alternative lengths) go to Qt as they are.
    const auto byQt = [&] {
        const Qt::Alignment alignment =
            Qt::AlignTop |
            (align == Align::Right ? Qt::AlignRight
                                   : (align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft));
        if (text.contains(QChar(0x9c))) {
            // Qt chooses among the lengths by the width of whole words.
            painter.drawText(box, int(Qt::TextWordWrap | alignment), text);
            return;
        }
        QTextOption option = wrapping(alignment);
        option.setTextDirection(painter.layoutDirection());
        painter.drawText(QRectF(box), text, option);
    };
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (text.isEmpty() || direction == Qt::RightToLeft || text.isRightToLeft() ||
        text.contains(QChar(0x9c))) {
        byQt();
        return;
    }
    // Qt would break a joined word where the layout keeps it whole.
    const bool joined = holdsJoinedWord(text);
    const QPaintDevice* device = painter.device();
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    if (dpiX != dpiX_ || dpiY != dpiY_ || direction != direction_) {
        layouts_.clear();
        seen_.clear();
        dpiX_ = dpiX;
        dpiY_ = dpiY;
        direction_ = direction;
    }
    const Key key(text, font, box.width(), box.height());
    const auto kept = layouts_.constFind(key);
    if (kept == layouts_.constEnd()) {
        // The first drawing goes to Qt, which makes the same marks.
        const size_t hash = qHash(key, 0);
        if (!joined && !seen_.contains(hash)) {
            if (seen_.size() >= MaxSeen)
                seen_.clear();
            seen_.insert(hash);
            byQt();
            return;
        }
        seen_.remove(hash);
    }
    const Laid& l = kept != layouts_.constEnd() ? **kept : lay(painter.font(), key);
    const QRectF r(box);
    const auto offset = [&](qreal width) {
        return align == Align::Right ? r.width() - width
                                     : (align == Align::Center ? (r.width() - width) / 2 : 0);
    };
    const bool clip = !r.contains(QRectF(r.x() + offset(l.width), r.y(), l.width, l.height));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    for (int i = 0; i < l.layout.lineCount(); ++i) {
        const QTextLine line = l.layout.lineAt(i);
        line.draw(&painter, QPointF(r.x() + offset(line.horizontalAdvance()), r.y()));
    }
    if (clip)
        painter.restore();
}

} // namespace report
