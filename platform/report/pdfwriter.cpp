// The pages of a report written as PDF: texts set glyph by glyph where the
// quick path can, by Qt's layout where it cannot, lines and boxes, and the
// document's objects around them. The faces it embeds are in pdffaces.cpp.
#include "platform/report/pdfwriter.h"

#include "platform/report/model.h"
#include "platform/report/pdffaces.h"
#include "platform/report/report.h"
#include "platform/report/textlayouts.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPageSize>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace report {

namespace {

using namespace pdf;

// The bytes of a page's contents as they are written: thousands of small
// pieces a page, each added in place without QByteArray's checks. It keeps
// its room from one page to the next.
class PageBytes {
public:
    PageBytes& append(char c) {
        if (size_ == bytes_.size())
            grow(1);
        bytes_[size_++] = c;
        return *this;
    }
    PageBytes& append(const char* s, qsizetype n) {
        if (size_ + size_t(n) > bytes_.size())
            grow(size_t(n));
        std::memcpy(bytes_.data() + size_, s, size_t(n));
        size_ += size_t(n);
        return *this;
    }
    PageBytes& append(const char* s) { return append(s, qsizetype(std::strlen(s))); }
    void clear() { size_ = 0; }
    QByteArrayView view() const { return QByteArrayView(bytes_.data(), qsizetype(size_)); }

private:
    void grow(size_t n) { bytes_.resize(qMax(bytes_.size() * 2, size_ + n + 4096)); }
    std::vector<char> bytes_;
    size_t size_ = 0;
};

// A text string of the document's information, in UTF-16 so that any
// title comes through.
QByteArray textString(const QString& s) {
    QByteArray out("<FEFF");
    for (QChar c : s)
        addHex4(out, c.unicode());
    out.append('>');
    return out;
}

// --- Pages --------------------------------------------------------------------

// A font of the report's texts as the painter makes it: sized in twips.
struct Style {
    FontSpec reportFont; // the report's font this style is made for
    QFont font;
    Face* face = nullptr;
    qreal pixelSize = 0;
    // A bold of a family whose only face is its plain one, set as Qt sets
    // it: the plain glyphs, each outline drawn a little wider.
    bool emboldened = false;
    qreal ascent = 0, descent = 0;
    // Qt sets a pair of characters closer or further apart than their
    // advances (kerning): asked of Qt once per pair, unhinted as on paper.
    std::shared_ptr<QFontMetricsF> unhinted;
    // By pair of characters below KernLimit, a row per first character
    // made when first met: most rows of a face's table are never asked.
    std::vector<std::vector<float>> kernings;
    QHash<quint32, float> otherKernings;

    qreal kerning(char16_t a, char16_t b, quint32 ga, quint32 gb);
};

constexpr char16_t KernLimit = 0x180;
const float NotAsked = std::numeric_limits<float>::quiet_NaN();

qreal Style::kerning(char16_t a, char16_t b, quint32 ga, quint32 gb) {
    float* k = nullptr;
    if (a < KernLimit && b < KernLimit) {
        if (kernings.empty())
            kernings.resize(KernLimit);
        std::vector<float>& row = kernings[a];
        if (row.empty())
            row.assign(KernLimit, NotAsked);
        k = &row[b];
    } else {
        const quint32 key = (quint32(a) << 16) | b;
        auto it = otherKernings.find(key);
        if (it == otherKernings.end())
            it = otherKernings.insert(key, NotAsked);
        k = &*it;
    }
    if (std::isnan(*k)) {
        const QChar pair[2] = {QChar(a), QChar(b)};
        const qreal together = unhinted->horizontalAdvance(QString(pair, 2));
        const qreal apart = face->advance(ga, pixelSize) + face->advance(gb, pixelSize);
        const qreal d = together - apart;
        *k = float(std::abs(d) < 0.05 ? 0 : d);
    }
    return *k;
}

// Thrown out of the laying out of the pages once a page shows that this
// writer cannot write the document: Qt's engine then lays the pages out for
// itself, and they are not laid out to their end for nothing first.
struct CannotWrite {};

class Writer {
public:
    explicit Writer(Report& report) : report_(report) {}
    // False when this writer cannot write the document; the bytes go to
    // `sink` as they are made, else into `whole`.
    bool document(const std::function<void(QByteArrayView)>& sink, QByteArray* whole);

private:
    Face* faceOf(const QRawFont& raw);
    Style* styleOf(const FontSpec& wanted);
    bool text(const PlacedItem& it);
    bool plainGlyphs(Style& style, QStringView text, qreal* width);
    void glyphsAt(Style& style, QStringView text, qreal x, qreal baseline);
    bool glyphRuns(const QTextLine& line, const QString& text, QPointF origin,
                   const FontSpec& wanted);
    void line(const PlacedItem& it, bool box);

    void beginText() {
        if (!inText_) {
            page_.append("BT\n");
            inText_ = true;
        }
    }
    void endText() {
        if (inText_) {
            page_.append("ET\n");
            inText_ = false;
        }
    }
    void setFont(const Face& face, qreal pixelSize) {
        if (fontNumber_ == face.number() && fontSize_ == pixelSize)
            return;
        fontNumber_ = face.number();
        fontSize_ = pixelSize;
        page_.append("/F");
        addInt(page_, face.number());
        page_.append(' ');
        addNumber(page_, pixelSize / 20.0, 3);
        page_.append(" Tf\n");
    }
    // Glyphs filled, or filled and outlined by a stroke of a thirtieth of
    // their size: the bold Qt makes up from a plain face, which sets the
    // glyphs at the plain face's advances and only draws them wider.
    void setEmboldened(bool emboldened, qreal pixelSize) {
        if (emboldened) {
            const qreal width = pixelSize / 20.0 / 30.0;
            if (width != stroke_) {
                addNumber(page_, width, 3);
                page_.append(" w ");
                stroke_ = width;
                lineWidth_ = -1;
            }
        }
        const int mode = emboldened ? 2 : 0;
        if (mode != render_) {
            addInt(page_, mode);
            page_.append(" Tr ");
            render_ = mode;
        }
    }
    void moveTo(qreal x, qreal y) {
        page_.append("1 0 0 1 ");
        addNumber(page_, x / 20.0);
        page_.append(' ');
        addNumber(page_, pageHeight_ - y / 20.0);
        page_.append(" Tm ");
    }
    void beginClip(const QRectF& r) {
        endText();
        savedFont_ = fontNumber_;
        savedSize_ = fontSize_;
        savedRender_ = render_;
        savedStroke_ = stroke_;
        page_.append("q ");
        addNumber(page_, r.x() / 20.0);
        page_.append(' ');
        addNumber(page_, pageHeight_ - r.bottom() / 20.0);
        page_.append(' ');
        addNumber(page_, r.width() / 20.0);
        page_.append(' ');
        addNumber(page_, r.height() / 20.0);
        page_.append(" re W n\n");
    }
    void endClip() {
        endText();
        page_.append("Q\n");
        // What was set inside goes with the state put back.
        fontNumber_ = savedFont_;
        fontSize_ = savedSize_;
        lineWidth_ = savedLineWidth_;
        render_ = savedRender_;
        stroke_ = savedStroke_;
    }

    Report& report_;
    std::vector<std::unique_ptr<Face>> faces_;
    QHash<QString, Face*> faceByName_;
    std::vector<std::unique_ptr<Style>> styles_;
    Style* lastStyle_ = nullptr;
    bool failed_ = false;

    PageBytes page_;
    double pageHeight_ = 0;
    bool inText_ = false;
    int fontNumber_ = -1, savedFont_ = -1;
    qreal fontSize_ = -1, savedSize_ = -1;
    int lineWidth_ = -1, savedLineWidth_ = -1;
    int render_ = 0, savedRender_ = 0;     // the text rendering mode
    qreal stroke_ = -1, savedStroke_ = -1; // the line width set for a text's outline
    std::vector<quint32> glyphs_;
    std::vector<qreal> kerns_;
    // Texts Qt broke into lines, by the text, its font and its box: where
    // each line stands (every one set by the quick path), the widest line
    // and the height they take.
    struct Broken {
        struct Line {
            int start, length;
            qreal x, y, ascent, advance;
        };
        QString wrapped;
        std::vector<Line> lines;
        qreal widest = 0, height = 0;
    };
    QHash<TextKey, Broken> broken_;
};

// Whether the face's own file is bold, and italic or oblique: what Qt
// reports of a raw font is what was asked for, also where the family has no
// such face and Qt makes one up from the plain face.
struct FileStyle {
    bool bold = false, italic = false;
};

FileStyle fileStyleOf(const QRawFont& raw) {
    const QByteArray head = raw.fontTable("head");
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray post = raw.fontTable("post");
    const quint16 macStyle = get16(head, 44);
    const quint16 weight = get16(os2, 4), selection = get16(os2, 62);
    FileStyle s;
    s.bold = (macStyle & 0x1) || weight >= 600 || (selection & 0x20);
    s.italic = (macStyle & 0x2) || (selection & 0x201) || get32(post, 4) != 0;
    return s;
}

Face* Writer::faceOf(const QRawFont& raw) {
    // Where no installed face has a letter, Qt sets it in a font of empty
    // boxes that has no file and no family, which Qt cannot even name:
    // this writer cannot embed it, and Qt's own writer draws the boxes.
    const QByteArray head = raw.isValid() ? raw.fontTable("head") : QByteArray();
    if (head.isEmpty()) {
        failed_ = true;
        return nullptr;
    }
    // One face per font file, however many weights and styles were asked
    // of it: its header (dates and check sum) tells one file from another.
    const QString key = raw.familyName() + QChar(0x1f) + QString::fromLatin1(head.toHex());
    if (Face* f = faceByName_.value(key))
        return f;
    faces_.push_back(std::make_unique<Face>(raw, int(faces_.size()) + 1));
    Face* f = faces_.back().get();
    faceByName_.insert(key, f);
    if (!f->embeddable())
        failed_ = true;
    return f;
}

Style* Writer::styleOf(const FontSpec& wanted) {
    if (lastStyle_ && lastStyle_->reportFont == wanted)
        return lastStyle_;
    // A report has a few fonts: a look along them costs less than making a
    // key.
    auto it = std::find_if(styles_.begin(), styles_.end(), [&](const std::unique_ptr<Style>& st) {
        return st->reportFont == wanted;
    });
    if (it == styles_.end()) {
        Style s;
        s.reportFont = wanted;
        s.font = qfont(wanted);
        const QRawFont raw = QRawFont::fromFont(s.font);
        // A family without an italic face of its own: Qt slants the plain
        // face, which its engine knows how to write. A bold made up from
        // the plain face is drawn here as Qt draws it (setEmboldened), so
        // that one bold name in such a face (a script whose face has no
        // bold) keeps the whole report on this writer.
        const FileStyle file = raw.isValid() ? fileStyleOf(raw) : FileStyle();
        if (!raw.isValid() || (wanted.italic && !file.italic)) {
            failed_ = true;
            return nullptr;
        }
        s.emboldened = wanted.bold && !file.bold;
        s.face = faceOf(raw);
        if (!s.face)
            return nullptr;
        s.pixelSize = raw.pixelSize();
        const QFontMetricsF metrics(s.font);
        s.ascent = metrics.ascent();
        s.descent = metrics.descent();
        QFont unhinted = s.font;
        unhinted.setHintingPreference(QFont::PreferNoHinting);
        s.unhinted = std::make_shared<QFontMetricsF>(unhinted);
        styles_.push_back(std::make_unique<Style>(std::move(s)));
        it = styles_.end() - 1;
    }
    lastStyle_ = it->get();
    return lastStyle_;
}

// The glyphs of a text the quick path can set, with the room Qt adds
// after each (kerning), and its width; false when Qt must lay it out.
bool Writer::plainGlyphs(Style& style, QStringView text, qreal* width) {
    glyphs_.clear();
    kerns_.clear();
    Face& face = *style.face;
    qreal w = 0;
    char16_t before = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!isPlain(u))
            return false;
        const quint32 g = face.glyphOf(u);
        if (g == 0)
            return false;
        if (!glyphs_.empty()) {
            const qreal k = style.kerning(before, u, glyphs_.back(), g);
            kerns_.push_back(k);
            w += k;
        }
        glyphs_.push_back(g);
        w += face.advance(g, style.pixelSize);
        before = u;
    }
    kerns_.push_back(0);
    *width = w;
    return true;
}

void Writer::glyphsAt(Style& style, QStringView text, qreal x, qreal baseline) {
    Face& face = *style.face;
    for (size_t i = 0; i < glyphs_.size(); ++i)
        face.use(glyphs_[i], text.mid(qsizetype(i), 1));
    beginText();
    setFont(face, style.pixelSize);
    setEmboldened(style.emboldened, style.pixelSize);
    moveTo(x, baseline);
    page_.append("[<");
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        addHex4(page_, glyphs_[i]);
        if (kerns_[i] != 0 && i + 1 < glyphs_.size()) {
            page_.append("> ");
            addNumber(page_, -kerns_[i] * 1000.0 / style.pixelSize);
            page_.append(" <");
        }
    }
    page_.append(">] TJ\n");
}

// A line as Qt set it: each run of glyphs where Qt placed them.
bool Writer::glyphRuns(const QTextLine& line, const QString& text, QPointF origin,
                       const FontSpec& wanted) {
    // The text each glyph stands for, for a reader that takes the text back
    // out: the characters Qt set it for. Shaped letters (Arabic, say) take
    // another glyph than the letter alone, and one glyph may stand for
    // several characters (a ligature, a letter and its mark). Each glyph
    // printed, known by where it stands, maps to the first to the last
    // character it was set for.
    struct Printed {
        Face* face;
        quint32 glyph;
        QPointF at;
        bool rightToLeft;
        bool operator==(const Printed& o) const {
            return face == o.face && glyph == o.glyph && at == o.at;
        }
    };
    std::vector<std::pair<Printed, std::pair<int, int>>> clusters;
    for (int at = line.textStart(); at < line.textStart() + line.textLength(); ++at) {
        for (const QGlyphRun& run : line.glyphRuns(at, 1)) {
            Face* face = faceOf(run.rawFont());
            if (!face)
                return false;
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const Printed p{face, glyphs[i], positions.value(i), run.isRightToLeft()};
                auto c = std::find_if(clusters.begin(), clusters.end(),
                                      [&](const auto& k) { return k.first == p; });
                if (c == clusters.end())
                    clusters.push_back({p, {at, at}});
                else
                    c->second.second = at;
            }
        }
    }
    for (const auto& [p, span] : clusters) {
        qsizetype from = span.first, to = span.second;
        if (from > 0 && text.at(from).isLowSurrogate())
            --from;
        if (to + 1 < text.size() && text.at(to).isHighSurrogate())
            ++to;
        QString chars = text.mid(from, to - from + 1);
        // Readers take a right-to-left line's glyphs as they stand, right to
        // left, and turn the whole text round: one glyph for several letters
        // (lam-alef) must give them as they stand too, or they come out
        // backwards.
        if (p.rightToLeft && chars.size() > 1 &&
            std::none_of(chars.begin(), chars.end(), [](QChar c) { return c.isSurrogate(); }))
            std::reverse(chars.begin(), chars.end());
        p.face->use(p.glyph, chars);
    }
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        Face* face = faceOf(raw);
        const FileStyle file = fileStyleOf(raw);
        if (!face || !face->embeddable() || (wanted.italic && !file.italic))
            return false;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const qreal pixelSize = raw.pixelSize();
        beginText();
        setFont(*face, pixelSize);
        setEmboldened(wanted.bold && !file.bold, pixelSize);
        const qsizetype n = glyphs.size();
        qsizetype i = 0;
        while (i < n) {
            moveTo(origin.x() + positions[i].x(), origin.y() + positions[i].y());
            page_.append("[<");
            qsizetype j = i;
            for (;;) {
                face->use(glyphs[j]);
                addHex4(page_, glyphs[j]);
                if (++j == n || positions[j].y() != positions[j - 1].y())
                    break;
                const qreal gap = positions[j].x() -
                                  (positions[j - 1].x() + face->advance(glyphs[j - 1], pixelSize));
                if (std::abs(gap) > 0.01) {
                    page_.append("> ");
                    addNumber(page_, -gap * 1000.0 / pixelSize);
                    page_.append(" <");
                }
            }
            page_.append(">] TJ\n");
            i = j;
        }
    }
    return true;
}

// Drawn as QPainter::drawText(box, Qt::TextWordWrap | Qt::AlignTop |
// alignment, text) draws it: word-wrapped from the top, aligned, clipped to
// the box when it does not fit.
bool Writer::text(const PlacedItem& it) {
    Style* style = styleOf(it.font);
    if (!style)
        return false;
    const QRectF box(it.x, it.y, qMax(it.w, 1), qMax(it.h, 1));
    const auto offset = [&](qreal width) {
        return it.align == Align::Right
                   ? box.width() - width
                   : (it.align == Align::Center ? (box.width() - width) / 2 : 0);
    };
    QString text = it.text;
    // Of a text with lengths to choose from, the first whose words fit; it
    // wraps at words alone, as Qt sets it.
    const QTextOption::WrapMode mode = text.contains(QChar(0x9c))
                                           ? QTextOption::WordWrap
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (text.contains(QChar(0x9c))) {
        const QStringList lengths = text.split(QChar(0x9c));
        text = lengths.last();
        for (const QString& l : lengths) {
            QTextLayout layout(wrappableText(l), style->font);
            qreal widest = 0;
            layOutWrapped(layout, style->font, box.width(), box.height(), Qt::LeftToRight, &widest,
                          mode);
            if (widest <= box.width()) {
                text = l;
                break;
            }
        }
    }

    qreal width = 0;
    if (plainGlyphs(*style, text, &width) && width <= box.width()) {
        const qreal height = style->ascent + style->descent;
        const qreal x = box.x() + offset(width);
        const bool clip = height > box.height();
        if (clip)
            beginClip(box);
        glyphsAt(*style, text, x, box.y() + style->ascent);
        if (clip)
            endClip();
        return true;
    }

    // A text broken into lines before in the same font and box is set as
    // it was then, without Qt laying it out again.
    const bool keep = mode == QTextOption::WrapAtWordBoundaryOrAnywhere;
    TextKey key(text, it.font, qMax(it.w, 1), qMax(it.h, 1));
    if (keep) {
        if (const auto known = broken_.constFind(key); known != broken_.constEnd()) {
            const Broken& b = *known;
            const bool clip =
                !box.contains(QRectF(box.x() + offset(b.widest), box.y(), b.widest, b.height));
            if (clip)
                beginClip(box);
            for (const Broken::Line& l : b.lines) {
                const QPointF origin(box.x() + offset(l.advance), box.y());
                const QStringView part = QStringView(b.wrapped).mid(l.start, l.length);
                qreal lineWidth = 0;
                plainGlyphs(*style, part, &lineWidth);
                glyphsAt(*style, part, origin.x() + l.x, origin.y() + l.y + l.ascent);
            }
            if (clip)
                endClip();
            return true;
        }
    }

    const QString wrapped = wrappableText(text);
    QTextLayout layout(wrapped, style->font);
    qreal widest = 0;
    const qreal height = layOutWrapped(layout, style->font, box.width(), box.height(),
                                       Qt::LeftToRight, &widest, mode);
    const bool clip = !box.contains(QRectF(box.x() + offset(widest), box.y(), widest, height));
    if (clip)
        beginClip(box);
    bool done = true;
    // Kept when every line takes the quick path: then what it prints
    // follows from where each line stands.
    Broken broken{wrapped, {}, widest, height};
    bool plain = keep;
    for (int i = 0; i < layout.lineCount() && done; ++i) {
        const QTextLine line = layout.lineAt(i);
        const QPointF origin(box.x() + offset(line.horizontalAdvance()), box.y());
        const QStringView part = QStringView(wrapped).mid(line.textStart(), line.textLength());
        qreal lineWidth = 0;
        if (!text.isRightToLeft() && plainGlyphs(*style, part, &lineWidth) &&
            lineWidth <= box.width()) {
            glyphsAt(*style, part, origin.x() + line.x(), origin.y() + line.y() + line.ascent());
            broken.lines.push_back({line.textStart(), line.textLength(), line.x(), line.y(),
                                    line.ascent(), line.horizontalAdvance()});
        } else {
            plain = false;
            done = glyphRuns(line, wrapped, origin, it.font);
        }
    }
    if (clip)
        endClip();
    if (done && plain) {
        // Past this many the texts kept are dropped and laid out again as
        // they come: a long list of texts that never repeat keeps no more.
        constexpr qsizetype MaxBroken = 4096;
        if (broken_.size() >= MaxBroken)
            broken_.clear();
        broken_.insert(std::move(key), std::move(broken));
    }
    return done;
}

void Writer::line(const PlacedItem& it, bool box) {
    endText();
    const int width = qMax(1, it.lineWidth);
    if (width != lineWidth_) {
        lineWidth_ = width;
        stroke_ = -1;
        addNumber(page_, width / 20.0);
        page_.append(" w\n");
    }
    if (box) {
        addNumber(page_, it.x / 20.0);
        page_.append(' ');
        addNumber(page_, pageHeight_ - (it.y + it.h) / 20.0);
        page_.append(' ');
        addNumber(page_, it.w / 20.0);
        page_.append(' ');
        addNumber(page_, it.h / 20.0);
        page_.append(" re S\n");
    } else {
        addNumber(page_, it.x / 20.0);
        page_.append(' ');
        addNumber(page_, pageHeight_ - it.y / 20.0);
        page_.append(" m ");
        addNumber(page_, (it.x + it.w) / 20.0);
        page_.append(' ');
        addNumber(page_, pageHeight_ - (it.y + it.h) / 20.0);
        page_.append(" l S\n");
    }
}

bool Writer::document(const std::function<void(QByteArrayView)>& sink, QByteArray* whole) {
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        return false;
    const PageSetup setup = report_.pageSetup();
    // The paper as a printer takes it.
    QSizeF points = pageSizeOf(setup).size(QPageSize::Point);
    if (setup.widthTwips > setup.heightTwips)
        points.transpose();
    pageHeight_ = points.height();

    // Objects 1 to 4: the catalogue, the page tree, the resources and the
    // document's information; then each page's contents and page; the
    // faces last, once every glyph printed is known.
    PdfFile pdf;
    pdf.sink = sink;
    QByteArray& out = pdf.out;
    std::vector<qint64>& offsets = pdf.offsets;
    out.append("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    int next = 5;
    std::vector<int> kids;
    QByteArray mediaBox("[0 0 ");
    addNumber(mediaBox, points.width(), 3);
    mediaBox.append(' ');
    addNumber(mediaBox, points.height(), 3);
    mediaBox.append(']');

    // The bytes made go to the sink a piece this size at a time.
    constexpr qsizetype Piece = qsizetype(1) << 16;
    if (!sink) {
        // Room for what a page of a report mostly takes, and the faces: the
        // file then grows without being copied again and again.
        const int pageCount = report_.pageCount();
        out.reserve(qsizetype(qMax(1, pageCount)) * 2048 + (qsizetype(1) << 20));
    }
    // Each page is written as it is laid out, and let go.
    const auto writePage = [&](const Page& pg) {
        if (failed_)
            throw CannotWrite();
        page_.clear();
        page_.append("2 J 2 j\n");
        inText_ = false;
        fontNumber_ = -1;
        fontSize_ = -1;
        lineWidth_ = -1;
        render_ = 0;
        stroke_ = -1;
        for (const PlacedItem& it : pg.items) {
            switch (it.type) {
            case PlacedItem::Line:
                line(it, false);
                break;
            case PlacedItem::Box:
                line(it, true);
                break;
            case PlacedItem::Text:
                if (!it.text.isEmpty() && !text(it))
                    failed_ = true;
                break;
            }
            if (failed_)
                throw CannotWrite();
        }
        endText();
        const int contents = next++;
        pdf.begin(contents);
        addStream(out, page_.view());
        out.append("endobj\n");
        const int page = next++;
        pdf.begin(page);
        out.append("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
                   " /Resources 3 0 R /Contents ");
        addInt(out, contents);
        out.append(" 0 R >>\nendobj\n");
        kids.push_back(page);
        pdf.handOver(Piece);
    };
    try {
        eachPage(report_, writePage);
        // A report of no pages prints one blank page, as a printer does.
        if (kids.empty())
            writePage(Page());
    } catch (const CannotWrite&) {
        return false;
    }

    QByteArray fonts;
    for (const auto& face : faces_) {
        const int first = next;
        next += 5;
        face->objects(first, pdf);
        fonts.append(" /F" + QByteArray::number(face->number()) + ' ' + QByteArray::number(first) +
                     " 0 R");
    }
    pdf.begin(1);
    out.append("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    pdf.begin(2);
    out.append("<< /Type /Pages /Count ");
    addInt(out, qsizetype(kids.size()));
    out.append(" /Kids [");
    // The page list and the table of places grow with the pages: they go
    // to the sink a piece at a time too.
    for (int k : kids) {
        addInt(out, k);
        out.append(" 0 R ");
        pdf.handOver(Piece);
    }
    out.append("] >>\nendobj\n");
    pdf.begin(3);
    out.append("<< /ProcSet [/PDF /Text] /Font <<" + fonts + " >> >>\nendobj\n");
    pdf.begin(4);
    const QString title = report_.title();
    out.append(
        "<< /Creator " + textString(QStringLiteral("Brevalto")) + " /Producer " +
        textString(QStringLiteral("Brevalto")) + " /CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
        "Z)");
    if (!title.isEmpty())
        out.append(" /Title " + textString(title));
    out.append(" >>\nendobj\n");

    const qint64 xref = pdf.position();
    out.append("xref\n0 ");
    addInt(out, qsizetype(offsets.size()));
    out.append("\n0000000000 65535 f \n");
    for (size_t n = 1; n < offsets.size(); ++n) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(offsets[n]));
        out.append(entry, 20);
        pdf.handOver(Piece);
    }
    out.append("trailer\n<< /Size ");
    addInt(out, qsizetype(offsets.size()));
    out.append(" /Root 1 0 R /Info 4 0 R >>\nstartxref\n");
    addInt(out, xref);
    out.append("\n%%EOF\n");
    pdf.handOver();
    if (whole)
        *whole = std::move(out);
    return true;
}

} // namespace

QByteArray pdfDocument(Report& report) {
    Writer writer(report);
    QByteArray whole;
    return writer.document({}, &whole) ? whole : QByteArray();
}

bool writePdfDocument(Report& report, const std::function<void(QByteArrayView)>& sink) {
    Writer writer(report);
    return writer.document(sink, nullptr);
}

} // namespace report
