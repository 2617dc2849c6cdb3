// The TrueType faces a PDF document of the report engine embeds: the glyphs
// of plain characters looked up once, the glyphs printed noted, and each
// face written at the end cut down to those glyphs (pdffaces.cpp). Inside the
// writer only (pdfwriter.cpp).
#pragma once

#include "platform/report/pdfsyntax.h"

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QStringView>

#include <vector>

namespace report::pdf {

// Big-endian numbers of a font's tables; 0 past the end.
inline quint16 get16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16((uchar(b[at]) << 8) | uchar(b[at + 1]));
}

inline quint32 get32(const QByteArray& b, qsizetype at) {
    return (quint32(get16(b, at)) << 16) | get16(b, at + 2);
}

// --- Faces --------------------------------------------------------------------

// The characters the quick path sets with one glyph each at its own
// advance: Latin, Greek and Cyrillic letters, punctuation and currency.
// Anything else (marks that combine, scripts that shape, controls) is laid
// out by Qt.
inline bool isPlain(char16_t c) {
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x250 && c != 0xad) ||
           (c >= 0x370 && c < 0x500) || (c >= 0x1e00 && c < 0x1f00) ||
           (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205f) ||
           (c >= 0x20a0 && c < 0x20c0);
}
constexpr char16_t PlainLimit = 0x20c0;
constexpr quint32 NotLooked = 0xffffffffu;

// One TrueType face the document embeds.
class Face {
public:
    Face(const QRawFont& raw, int number);

    bool embeddable() const { return embeddable_; }
    int number() const { return number_; }
    const QRawFont& raw() const { return raw_; }

    // In the font's units.
    int advanceUnits(quint32 glyph) const {
        const quint32 i = qMin<quint32>(glyph, quint32(hMetrics_ - 1));
        return get16(hmtx_, qsizetype(i) * 4);
    }
    qreal advance(quint32 glyph, qreal pixelSize) const {
        return advanceUnits(glyph) * pixelSize / unitsPerEm_;
    }

    // The glyph of a plain character, 0 for none.
    quint32 glyphOf(char16_t c) {
        quint32& g = plain_[c];
        if (g == NotLooked) {
            const QChar ch(c);
            int n = 1;
            if (!raw_.glyphIndexesForChars(&ch, 1, &g, &n) || n != 1)
                g = 0;
        }
        return g;
    }

    void use(quint32 glyph) {
        if (glyph < used_.size())
            used_[glyph] |= Used;
    }
    // With the text the glyph stands for, for a reader that takes the text
    // back out: the first text it was printed for.
    void use(quint32 glyph, QStringView text) {
        if (glyph >= used_.size() || (used_[glyph] & Mapped))
            return;
        used_[glyph] |= Used | Mapped;
        if (glyph != 0)
            unicode_.insert(glyph, text.toString());
    }

    // The objects of the face, numbered from `first`: the font, its glyph
    // widths' font, its descriptor, its file and its text map.
    void objects(int first, PdfFile& file) const;

private:
    QByteArray subsetFile() const;
    QByteArray toUnicode() const;
    QByteArray widths() const;

    enum : char { Used = 1, Mapped = 2 };
    QRawFont raw_;
    int number_;
    QHash<QByteArray, QByteArray> tables_;
    QByteArray head_, hhea_, hmtx_;
    int unitsPerEm_ = 0, glyphCount_ = 0, hMetrics_ = 0;
    bool longLoca_ = false;
    bool embeddable_ = false;
    std::vector<char> used_;
    std::vector<quint32> plain_;
    QHash<quint32, QString> unicode_;
    QByteArray name_;
};

} // namespace report::pdf
