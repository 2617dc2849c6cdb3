// Font subsetting for the report engine's PDF writer: a TrueType face cut
// down to the glyphs a document printed (the parts of composite glyphs kept
// with them), its glyph widths, the map from glyphs back to text, and the
// five objects the document embeds it as. Kept apart from the writing of the
// pages (pdfwriter.cpp), which only notes the glyphs it prints.
#include "platform/report/pdffaces.h"

#include <QMap>

#include <algorithm>

namespace report::pdf {

namespace {

// Big-endian numbers written into a face's tables.
void set16(QByteArray& b, qsizetype at, quint16 v) {
    // The two bytes must already be in `b`: set16 and set32 overwrite in place, where add16 and
    // add32 append.
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

void set32(QByteArray& b, qsizetype at, quint32 v) {
    set16(b, at, quint16(v >> 16));
    set16(b, at + 2, quint16(v));
}

void add16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8)).append(char(v));
}

void add32(QByteArray& b, quint32 v) {
    add16(b, quint16(v >> 16));
    add16(b, quint16(v));
}

// A name of the document: letters and digits only.
QByteArray nameOf(const QString& s) {
    QByteArray out;
    for (QChar c : s)
        if (c.unicode() < 128 && c.isLetterOrNumber())
            out.append(char(c.unicode()));
    // A family name with no ASCII letter or digit, say one wholly in Cyrillic, leaves nothing, and
    // the PDF name still needs some text.
    return out.isEmpty() ? QByteArray("Font") : out;
}

} // namespace

// Reads the tables once and decides whether the face can be embedded. get16 gives 0 past the end,
// so a missing table shows up as a zero count that embeddable_ turns down. The methods that write
// the face divide by unitsPerEm_ and touch glyph 0, so they rely on embeddable() being true.
Face::Face(const QRawFont& raw, int number) : raw_(raw), number_(number) {
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf"})
        tables_.insert(QByteArray(tag), raw.fontTable(tag));
    // Hinting tables, which a face may lack. Absent ones are left out because subsetFile lists
    // every entry of tables_.
    for (const char* tag : {"cvt ", "fpgm", "prep"}) {
        const QByteArray t = raw.fontTable(tag);
        if (!t.isEmpty())
            tables_.insert(QByteArray(tag), t);
    }
    head_ = tables_.value(QByteArrayLiteral("head"));
    hhea_ = tables_.value(QByteArrayLiteral("hhea"));
    hmtx_ = tables_.value(QByteArrayLiteral("hmtx"));
    const QByteArray& head = head_;
    const QByteArray& hhea = hhea_;
    unitsPerEm_ = get16(head, 18);
    longLoca_ = get16(head, 50) == 1;
    glyphCount_ = get16(tables_[QByteArrayLiteral("maxp")], 4);
    hMetrics_ = get16(hhea, 34);
    // The sizes cover the fields read at fixed places. loca needs one entry more than there are
    // glyphs, as a glyph ends where the next begins: 100 glyphs with long offsets take 404 bytes.
    embeddable_ = unitsPerEm_ > 0 && glyphCount_ > 0 && hMetrics_ > 0 && head.size() >= 54 &&
                  hhea.size() >= 36 && hmtx_.size() >= hMetrics_ * 4 &&
                  tables_.value(QByteArrayLiteral("loca")).size() >=
                      (glyphCount_ + 1) * (longLoca_ ? 4 : 2) &&
                  !tables_.value(QByteArrayLiteral("glyf")).isEmpty();
    used_.assign(size_t(glyphCount_), 0);
    plain_.assign(PlainLimit, NotLooked);
    // "Some Sans" with style "Semi Bold" gives SomeSans-SemiBold.
    name_ = nameOf(raw.familyName()) + '-' + nameOf(raw.styleName());
}

// The face's TrueType file with every glyph not printed left empty: glyph
// numbers stay as they are, so the text needs no second mapping.
QByteArray Face::subsetFile() const {
    const QByteArray loca = tables_.value(QByteArrayLiteral("loca"));
    const QByteArray glyf = tables_.value(QByteArrayLiteral("glyf"));
    // Short loca entries hold half the byte offset, so an entry of 50 means byte 100.
    const auto offset = [&](int g) -> qsizetype {
        return longLoca_ ? qsizetype(get32(loca, qsizetype(g) * 4))
                         : qsizetype(get16(loca, qsizetype(g) * 2)) * 2;
    };
    std::vector<char> keep(used_.size());
    for (size_t g = 0; g < used_.size(); ++g)
        keep[g] = used_[g] & Used;
    // Glyph 0 is the one shown for a missing character, and TrueType expects it in each font.
    keep[0] = 1;
    // The parts a composite glyph is made of are kept with it.
    std::vector<int> todo;
    for (int g = 0; g < glyphCount_; ++g)
        if (keep[size_t(g)])
            todo.push_back(g);
    // A glyph is marked in `keep` before it is pushed, so it is visited once and composites that
    // name each other still come to an end.
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        const qsizetype start = offset(g), end = offset(g + 1);
        // A glyph starts with ten bytes, the contour count and its box; a negative count marks a
        // composite. A blank glyph, such as a space, has equal offsets and stops here.
        if (end - start < 10 || qint16(get16(glyf, start)) >= 0)
            continue;
        qsizetype at = start + 10;
        for (;;) {
            if (at + 4 > end)
                break;
            const quint16 flags = get16(glyf, at);
            const quint16 part = get16(glyf, at + 2);
            if (part < glyphCount_ && !keep[part]) {
                keep[part] = 1;
                todo.push_back(part);
            }
            // Each part is flags and glyph number (4 bytes), two arguments as words or bytes, then
            // a scale of 2, 4 or 8 bytes if flagged. Flags 0x29 give 4 + 4 + 2 = 10 bytes, and
            // their 0x20 bit says another part follows.
            at += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                at += 2;
            else if (flags & 0x40)
                at += 4;
            else if (flags & 0x80)
                at += 8;
            if (!(flags & 0x20))
                break;
        }
    }
    QByteArray newGlyf, newLoca;
    for (int g = 0; g < glyphCount_; ++g) {
        // Written for dropped glyphs too: their offset equals the next one, which is how loca
        // marks a glyph as empty.
        add32(newLoca, quint32(newGlyf.size()));
        if (keep[size_t(g)]) {
            const qsizetype start = offset(g), end = offset(g + 1);
            if (end > start && end <= glyf.size())
                newGlyf.append(glyf.constData() + start, end - start);
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    add32(newLoca, quint32(newGlyf.size()));
    QByteArray head = head_;
    // Must be zero while the sums are taken, since the final value is worked out from them.
    set32(head, 8, 0);  // the whole file's check sum, set below
    set16(head, 50, 1); // long offsets

    QMap<QByteArray, QByteArray> tables; // in the order of their tags
    // QHash keeps no order, while a font's table directory must ascend by tag.
    for (auto it = tables_.cbegin(); it != tables_.cend(); ++it)
        tables.insert(it.key(), it.value());
    tables[QByteArrayLiteral("glyf")] = newGlyf;
    tables[QByteArrayLiteral("loca")] = newLoca;
    tables[QByteArrayLiteral("head")] = head;

    // Adds big-endian words modulo 2^32, a short last word filled with zeros just as the file pads
    // it: bytes 00 00 00 01 02 give 0x02000001.
    const auto checkSum = [](const QByteArray& b) {
        quint32 sum = 0;
        for (qsizetype i = 0; i < b.size(); i += 4) {
            quint32 word = 0;
            for (int k = 0; k < 4; ++k)
                word = (word << 8) | (i + k < b.size() ? uchar(b[i + k]) : 0);
            sum += word;
        }
        return sum;
    };
    const int count = int(tables.size());
    int power = 1, log2 = 0;
    // The largest power of two within the count, for the directory's search fields. Nine tables
    // give 8 and 3, written as 128, 3 and 16.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    add32(file, 0x00010000);
    add16(file, quint16(count));
    add16(file, quint16(power * 16));
    add16(file, quint16(log2));
    add16(file, quint16(count * 16 - power * 16));
    // Tables begin after the 12-byte header and 16 bytes a record: at 156 for nine.
    quint32 at = quint32(12 + 16 * count);
    qsizetype headAt = 0;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        file.append(it.key());
        add32(file, checkSum(it.value()));
        add32(file, at);
        add32(file, quint32(it.value().size()));
        if (it.key() == "head")
            headAt = at;
        // The record holds the true length, but the next table starts on a multiple of four: a
        // 54-byte head takes 56.
        at += quint32((it.value().size() + 3) & ~3);
    }
    // Same order and padding as the loop above, or the offsets written there would miss their
    // tables.
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        file.append(it.value());
        while (file.size() % 4)
            file.append('\0');
    }
    // Makes the words of the finished file add up to 0xB1B0AFBA. The directory's sum for head
    // stays as taken with this field zero, as the format defines it.
    set32(file, headAt + 8, 0xB1B0AFBAu - checkSum(file));
    return file;
}

// Groups neighbouring printed glyphs into runs, in thousandths of the em. Glyphs 3, 4 and 7 give
// "[ 3 [500 600] 7 [250] ]"; an advance of 1024 in an em of 2048 is 500.
QByteArray Face::widths() const {
    QByteArray out("[");
    int run = -1;
    for (int g = 0; g < glyphCount_; ++g) {
        if (!(used_[size_t(g)] & Used)) {
            if (run >= 0)
                out.append("]");
            run = -1;
            continue;
        }
        if (run < 0) {
            out.append(' ');
            addInt(out, g);
            out.append(" [");
            run = g;
        } else {
            out.append(' ');
        }
        addNumber(out, advanceUnits(quint32(g)) * 1000.0 / unitsPerEm_, 1);
    }
    if (run >= 0)
        out.append("]");
    out.append(" ]");
    return out;
}

QByteArray Face::toUnicode() const {
    QList<quint32> glyphs = unicode_.keys();
    std::sort(glyphs.begin(), glyphs.end());
    QByteArray out("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    // A bfchar block may hold at most 100 entries, so 250 glyphs go out as 100, 100 and 50.
    for (qsizetype i = 0; i < glyphs.size(); i += 100) {
        const qsizetype n = qMin<qsizetype>(100, glyphs.size() - i);
        addInt(out, n);
        out.append(" beginbfchar\n");
        for (qsizetype k = i; k < i + n; ++k) {
            out.append('<');
            addHex4(out, glyphs[k]);
            out.append("> <");
            // One glyph can stand for several UTF-16 units: an "fi" ligature is written
            // <00660069>.
            for (QChar c : unicode_.value(glyphs[k]))
                addHex4(out, c.unicode());
            out.append(">\n");
        }
        out.append("endbfchar\n");
    }
    out.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return out;
}

// Takes the five object numbers from `first` on. Call it once all printing is done: the widths,
// the font file and the text map are built here from the glyphs noted so far.
void Face::objects(int first, PdfFile& pdf) const {
    QByteArray& out = pdf.out;
    const QByteArray& head = head_;
    const QByteArray& hhea = hhea_;
    const double unit = 1000.0 / unitsPerEm_;
    // Read as signed, since descents and box corners can be negative: -512 in an em of 2048
    // becomes -250.
    const auto scaled = [&](const QByteArray& t, qsizetype at) {
        return qint16(get16(t, at)) * unit;
    };
    // A tag of six letters from the glyphs kept, as a cut-down face's name
    // begins with.
    size_t seed = qHashBits(used_.data(), used_.size(), size_t(number_));
    QByteArray tag;
    for (int i = 0; i < 6; ++i, seed /= 26)
        tag.append(char('A' + seed % 26));
    const QByteArray base = tag + '+' + name_;
    const QByteArray post = raw_.fontTable("post");
    // A 16.16 fixed-point number: -12.5 is stored as -13 and 0x8000, a half.
    const double italicAngle =
        post.size() >= 8 ? qint16(get16(post, 4)) + get16(post, 6) / 65536.0 : 0.0;
    const QByteArray os2 = raw_.fontTable("OS/2");
    // OS/2 has a cap height only from its version 2; otherwise the ascent stands in.
    const double capHeight =
        get16(os2, 0) >= 2 && os2.size() >= 90 ? scaled(os2, 88) : scaled(hhea, 4);

    pdf.begin(first);
    out.append("<< /Type /Font /Subtype /Type0 /BaseFont /" + base +
               " /Encoding /Identity-H /DescendantFonts [" + PdfFile::ref(first + 1) +
               "] /ToUnicode " + PdfFile::ref(first + 4) + " >>\nendobj\n");
    pdf.begin(first + 1);
    // Identity mappings make the codes in the page text glyph numbers, which holds because
    // subsetFile keeps the numbering.
    out.append("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
               " /FontDescriptor " +
               PdfFile::ref(first + 2) + " /DW 0 /W " + widths() +
               " /CIDToGIDMap /Identity >>\nendobj\n");
    pdf.begin(first + 2);
    // Flag 4 marks a symbolic font and 64 an italic one, so a slanted face gets 68.
    out.append("<< /Type /FontDescriptor /FontName /" + base + " /Flags " +
               QByteArray::number(4 | (italicAngle != 0 ? 64 : 0)) + " /FontBBox [");
    for (int at : {36, 38, 40, 42}) {
        addNumber(out, scaled(head, at), 0);
        out.append(' ');
    }
    out.append("] /ItalicAngle ");
    addNumber(out, italicAngle);
    out.append(" /Ascent ");
    addNumber(out, scaled(hhea, 4), 0);
    out.append(" /Descent ");
    addNumber(out, scaled(hhea, 6), 0);
    out.append(" /CapHeight ");
    addNumber(out, capHeight, 0);
    out.append(" /StemV 80 /FontFile2 " + PdfFile::ref(first + 3) + " >>\nendobj\n");
    pdf.begin(first + 3);
    const QByteArray file = subsetFile();
    // Length1 is the size of the font file before compression; addStream writes the compressed
    // size as Length.
    addStream(out, file, " /Length1 " + QByteArray::number(file.size()));
    out.append("endobj\n");
    pdf.begin(first + 4);
    addStream(out, toUnicode());
    out.append("endobj\n");
}

} // namespace report::pdf
