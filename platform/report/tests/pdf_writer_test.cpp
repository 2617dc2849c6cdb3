// The report engine's own PDF writer against Qt's PDF engine painting the
// same pages: the same words in the same places, the same lines and boxes,
// every face embedded with the text readable back out.
#include "platform/db/engine.h"
#include "platform/report/model.h"
#include "platform/report/pdfsyntax.h"
#include "platform/report/pdfwriter.h"
#include "platform/report/report.h"
#include "platform/report/tests/missing_letters.h"
#include "platform/report/tests/report_fixture.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

struct Word {
    QString text;
    QRectF box; // points
};

class PdfWriter : public ReportFixture {
protected:
    void SetUp() override {
        createDatabase(QStringLiteral("items.mdb"));
        database->execute(QStringLiteral("CREATE TABLE Items (Item_id LONG)"));
        database->execute(QStringLiteral("INSERT INTO Items VALUES (1)"));
    }

    // A report whose header holds the objects given, on A4 or its landscape.
    std::unique_ptr<report::Report> open(const QJsonArray& objects, int height,
                                         int orientation = 1) {
        QJsonArray areas;
        for (int kind : {1, 2, 4, 7, 8})
            areas.append(QJsonObject{
                {"kind", kind},
                {"sections",
                 QJsonArray{QJsonObject{{"height", kind == 1 ? height : 0},
                                        {"objects", kind == 1 ? objects : QJsonArray()}}}}});
        const QJsonObject json{
            {"format", "brevalto-report"},
            {"version", 1},
            {"title", "Zoë's list"},
            {"paper", 9},
            {"orientation", orientation},
            {"tables", QJsonArray{QJsonObject{{"alias", "Items"}, {"name", "Items"}}}},
            {"areas", areas}};
        auto r = openReport(json);
        r->run();
        return r;
    }

    QString save(const QByteArray& pdf, const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        return path;
    }

    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0)
            << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Every word on the pages, with the box a reader finds it in.
    QList<Word> words(const QByteArray& pdf) {
        const QString html = run(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), save(pdf, QStringLiteral("words.pdf")), QStringLiteral("-")});
        static const QRegularExpression word(
            QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                           "yMax=\"([\\d.]+)\">(.*)</word>"));
        QList<Word> out;
        for (auto m = word.globalMatch(html); m.hasNext();) {
            const auto w = m.next();
            const double x0 = w.captured(1).toDouble(), y0 = w.captured(2).toDouble();
            // A letter and its mark, whether set as one glyph or two.
            out.append({QTextDocumentFragment::fromHtml(w.captured(5))
                            .toPlainText()
                            .normalized(QString::NormalizationForm_C),
                        QRectF(QPointF(x0, y0),
                               QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
        }
        return out;
    }

    QImage picture(const QByteArray& pdf, const QString& name) {
        const QString path = save(pdf, name + QStringLiteral(".pdf"));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
             QStringLiteral("-singlefile"), path, dir.filePath(name)});
        return QImage(dir.filePath(name + QStringLiteral(".pgm")));
    }
};

QJsonObject text(const QString& t, int x, int y, int w, int h, const char* align, double size = 10,
                 bool bold = false, bool italic = false) {
    return QJsonObject{{"kind", 2},
                       {"x", x},
                       {"y", y},
                       {"w", w},
                       {"h", h},
                       {"text", t},
                       {"align", align},
                       {"font", QJsonObject{{"size", size}, {"bold", bold}, {"italic", italic}}}};
}

} // namespace

// A stream reads back as the data it holds, its length as written, at
// every size about the steps of the window it is deflated with, of a page's
// repetitive text and of bytes that do not compress, none (a page with
// nothing on it) among them; and it is no larger than qCompress makes it.
TEST(PdfStreams, ReadBackWholeAtEverySize) {
    QRandomGenerator random(20261218);
    const QByteArray line = "BT /F1 10 Tf 1 0 0 1 72.5 700.25 Tm <0041004200430044> Tj ET\n";
    for (const qsizetype size :
         {0, 1, 2, 511, 512, 513, 4095, 4096, 4097, 16384, 32767, 32768, 32769, 100000}) {
        for (const bool text : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (text ? " of text" : " of noise"));
            QByteArray data(size, Qt::Uninitialized);
            for (qsizetype i = 0; i < size; ++i)
                data[i] = text ? line[i % line.size()] : char(random.bounded(256));
            QByteArray out("x");
            report::pdf::addStream(out, data, " /Extra 1");
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^x<< /Length (\\d+) /Filter /FlateDecode /Extra "
                                                  "1 >>\nstream\n"))
                    .match(QString::fromLatin1(out.left(80)));
            ASSERT_TRUE(m.hasMatch()) << out.left(80).toStdString();
            const qsizetype length = m.captured(1).toLongLong();
            const qsizetype start = m.capturedLength();
            ASSERT_EQ(out.size(), start + length + qsizetype(qstrlen("\nendstream\n")));
            EXPECT_TRUE(out.endsWith("\nendstream\n"));
            QByteArray packed(4, 0);
            qToBigEndian(quint32(size), packed.data());
            packed += out.mid(start, length);
            EXPECT_EQ(qUncompress(packed), data);
            // qCompress gives an empty stream no zlib data at all.
            if (size > 0) {
                EXPECT_LE(length, qCompress(data, 1).size() - 4);
            }
        }
    }
}

TEST_F(PdfWriter, SetsEveryWordWhereQtsEngineSetsIt) {
    const QString longText = QStringLiteral("Lessons in ballet, tap and modern dance for the "
                                            "spring term, with the costume for the show");
    struct Case {
        QString text;
        int w, h;
        const char* align;
        double size;
        bool bold, italic;
    };
    const Case cases[] = {
        {QStringLiteral("Invoice List"), 6000, 400, "left", 16, true, false},
        {QStringLiteral("Amount"), 2400, 280, "right", 10, true, false},
        {QStringLiteral("12.50"), 2400, 260, "right", 10, false, false},
        {QStringLiteral("Autumn fees"), 3000, 280, "center", 10, false, false},
        {longText, 3000, 1400, "left", 10, false, false},
        {longText, 3000, 1400, "right", 10, false, false},
        {longText, 3000, 1400, "center", 10, false, false},
        {QStringLiteral("Abercrombie-Fotheringham and Partners"), 1200, 900, "left", 10, false,
         false},
        {QStringLiteral("Flat 2\nHigh Street\r\nTown\tcentre"), 4000, 1000, "left", 10, false,
         false},
        {QStringLiteral("  30.00  "), 2400, 260, "right", 10, false, false},
        {QStringLiteral("Smith & Sons & Co"), 4000, 260, "left", 10, false, false},
        {QStringLiteral("Grand total"), 3000, 280, "center", 10, false, true},
        {QStringLiteral("Zoë Zöller, Łukasz Dvořák, Françoise €12"), 6000, 260, "left", 10, false,
         false},
        {QStringLiteral("Zoe\u0308 Zo\u0308ller"), 3000, 260, "right", 10, true, false},
        {QStringLiteral("Αθηνά Ирина"), 3000, 260, "left", 10, false, false},
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"), 3000, 260, "right",
         10, false, false},
        {QStringLiteral("Wednesday afternoon\u009cWed"), 1000, 260, "left", 10, false, false},
    };
    QJsonArray objects;
    int y = 0;
    for (const Case& c : cases) {
        objects.append(text(c.text, 500, y, c.w, c.h, c.align, c.size, c.bold, c.italic));
        y += c.h + 100;
    }
    auto r = open(objects, y);
    ASSERT_EQ(r->pageCount(), 1);

    const QByteArray ours = report::pdfDocument(*r);
    ASSERT_TRUE(ours.startsWith("%PDF-")) << "the writer gave the document to Qt's engine";
    const QList<Word> expected = words(report::qtPdfDocument(*r));
    const QList<Word> got = words(ours);
    if (qEnvironmentVariableIsSet("PDF_WRITER_DUMP"))
        for (const auto* list : {&expected, &got})
            for (const Word& w : *list)
                qDebug() << (list == &got ? "ours" : "qt") << w.text << w.box;
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(got.size(), expected.size());
    // Each word Qt sets is found, in ours, within a tenth of a point of
    // where Qt set it, and no word twice.
    QList<bool> taken(got.size(), false);
    for (const Word& e : expected) {
        qsizetype best = -1;
        double distance = 1e9;
        for (qsizetype i = 0; i < got.size(); ++i) {
            if (taken[i] || got[i].text != e.text)
                continue;
            const double d = std::max({std::abs(got[i].box.left() - e.box.left()),
                                       std::abs(got[i].box.right() - e.box.right()),
                                       std::abs(got[i].box.top() - e.box.top()),
                                       std::abs(got[i].box.bottom() - e.box.bottom())});
            if (d < distance) {
                distance = d;
                best = i;
            }
        }
        ASSERT_GE(best, 0) << "missing: " << e.text.toStdString();
        taken[best] = true;
        EXPECT_LE(distance, 0.1) << e.text.toStdString() << " at " << e.box.left() << ", "
                                 << e.box.top() << " moved by " << distance << " points";
    }

    // Every face is embedded, cut down, with the map back to text.
    const QString fonts =
        run(QStringLiteral("pdffonts"), {save(ours, QStringLiteral("fonts.pdf"))});
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& l : lines)
        EXPECT_TRUE(l.contains(QRegularExpression(QStringLiteral("yes +yes +yes"))))
            << l.toStdString();
    // The document's title and paper.
    const QString info = run(QStringLiteral("pdfinfo"), {save(ours, QStringLiteral("info.pdf"))});
    EXPECT_TRUE(info.contains(QStringLiteral("Zoë's list"))) << info.toStdString();
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Page size: +595(\\.\\d+)? x 841"
                                                        "(\\.\\d+)?|Page size: +595 x 842"))))
        << info.toStdString();
}

TEST_F(PdfWriter, DrawsLinesAndBoxesAsQtsEngineDoes) {
    QJsonArray objects{
        QJsonObject{{"kind", 3}, {"x", 0}, {"y", 100}, {"x2", 9000}, {"y2", 100}},
        QJsonObject{{"kind", 3}, {"x", 200}, {"y", 300}, {"x2", 200}, {"y2", 3000}},
        QJsonObject{{"kind", 4}, {"x", 1000}, {"y", 500}, {"w", 5000}, {"h", 2000}},
        QJsonObject{{"kind", 4}, {"x", 7000}, {"y", 500}, {"w", 100}, {"h", 100}},
        text(QStringLiteral("Boxed"), 1100, 600, 2000, 300, "left"),
    };
    // On landscape paper: the page's height is its shorter side.
    auto r = open(objects, 3200, 2);
    const QImage qt = picture(report::qtPdfDocument(*r), QStringLiteral("qt"));
    const QImage ours = picture(report::pdfDocument(*r), QStringLiteral("ours"));
    ASSERT_FALSE(qt.isNull());
    ASSERT_EQ(ours.size(), qt.size());
    EXPECT_GT(qt.width(), qt.height());
    int inked = 0, differ = 0;
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x) {
            const int a = qGray(qt.pixel(x, y)), b = qGray(ours.pixel(x, y));
            inked += a < 128;
            differ += std::abs(a - b) > 96;
        }
    ASSERT_GT(inked, 500);
    EXPECT_LT(differ, inked / 20) << differ << " of " << inked << " inked pixels differ";
}

namespace {

// Words of scripts Qt shapes, which a page prints through Qt's engine where
// no face has the script: four digits, and a weekday or month with the marks
// that combine with its letters, as an office in the locale prints them; and
// how the words print there: each letter as the face's empty box (x), each
// mark that combines without a glyph of its own as nothing.
struct ShapedWords {
    const char* locale;
    QString digits, words;
    const char* boxes;
};
const ShapedWords shapedScripts[] = {
    // Friday 13: u-kar and virama.
    {"bn_BD", QStringLiteral("\u09e7\u09e8\u09e9\u09ea"),
     QStringLiteral("\u09b6\u09c1\u0995\u09cd\u09b0\u09ac\u09be\u09b0 \u09e7\u09e9"), "xxxxxx xx"},
    // December October: e-sign, anusvara and virama.
    {"mr_IN", QStringLiteral("\u0967\u0968\u0969\u096a"),
     QStringLiteral("\u0921\u093f\u0938\u0947\u0902\u092c\u0930 "
                    "\u0911\u0915\u094d\u091f\u094b\u092c\u0930"),
     "xxxxx xxxxxx"},
    // Friday: virama between the vowel signs that take room.
    {"ta_IN", QStringLiteral("\u0be7\u0be8\u0be9\u0bea"),
     QStringLiteral("\u0bb5\u0bc6\u0bb3\u0bcd\u0bb3\u0bbf"), "xxxxx"},
    // December: coeng and a vowel below.
    {"km_KH", QStringLiteral("\u17e1\u17e2\u17e3\u17e4"),
     QStringLiteral("\u1792\u17d2\u1793\u17bc 13"), "xx 13"},
};

// The foot of a text's first line at 100 dpi: 10 points below its top, 200
// twips below the page's top margin.
constexpr int FirstLineFoot = int((720 + 200 + 300) / 1440.0 * 100);

// Checks that a picture of a page by Qt's engine inks what one by this
// writer inks, on the first line alone.
void expectPrintedAlike(const QImage& byQt, const QImage& byUs) {
    ASSERT_FALSE(byQt.isNull());
    ASSERT_EQ(byQt.size(), byUs.size());
    int inked = 0, differ = 0, lowest = 0;
    for (int y = 0; y < byUs.height(); ++y)
        for (int x = 0; x < byUs.width(); ++x) {
            const int a = qGray(byQt.pixel(x, y)), b = qGray(byUs.pixel(x, y));
            inked += b < 128;
            differ += std::abs(a - b) > 96;
            if (a < 128)
                lowest = y;
        }
    ASSERT_GT(inked, 40);
    EXPECT_LT(differ, inked / 10) << differ << " of " << inked << " inked pixels differ";
    // One line: nothing below the first line's foot.
    EXPECT_LT(lowest, FirstLineFoot);
}

} // namespace

// A letter no installed face has prints as the same empty box, of the width
// the face gives it, on both routes: a letter of a script no face has
// (digits of a script Qt shapes, which send the page to Qt's engine) as a
// letter the face lacks in a script Qt sets without shaping (which this
// writer prints), never as a black square an em wide, which made a date
// wrap over several lines. Both scripts are chosen among those with no face
// here.
TEST_F(PdfWriter, ALetterNoFaceHasPrintsAsTheSameEmptyBoxOnBothRoutes) {
    // Four letters fit the box as boxes of a glyph's width, not an em's.
    const auto page = [&](const QString& letters) {
        return open(QJsonArray{text(letters, 1000, 200, 700, 1200, "left", 10)}, 1600);
    };
    const QString unshaped = lettersNoFaceDraws();
    if (unshaped.isEmpty())
        GTEST_SKIP() << "a face of every script listed is installed";
    auto han = page(unshaped + unshaped.front());
    const QByteArray ours = report::pdfDocument(*han);
    ASSERT_FALSE(ours.isEmpty());
    const QImage byUs = picture(ours, QStringLiteral("han"));
    int tried = 0;
    for (const ShapedWords& s : shapedScripts) {
        SCOPED_TRACE(s.locale);
        auto shaped = page(s.digits);
        // A face of the script is installed: this writer prints the page.
        if (!report::pdfDocument(*shaped).isEmpty())
            continue;
        ++tried;
        expectPrintedAlike(picture(report::qtPdfDocument(*shaped), QLatin1String(s.locale)), byUs);
    }
    if (tried == 0)
        GTEST_SKIP() << "a face of every shaped script listed is installed";
}

// The marks of a script no face has print as nothing, beside letters that
// print as the face's empty boxes, through Qt's engine as through this
// writer: a mark left in the text made Qt set every letter of its run as a
// black square an em wide, a weekday over three lines.
TEST_F(PdfWriter, MarksOfAScriptNoFaceHasPrintAsNothingBesideTheEmptyBoxes) {
    const QString unshaped = lettersNoFaceDraws();
    if (unshaped.isEmpty())
        GTEST_SKIP() << "a face of every script listed is installed";
    // Wide enough for the words' boxes, too narrow for as many squares; a
    // line high, growing to hold what it prints.
    const auto page = [&](const QString& words) {
        QJsonObject t = text(words, 1000, 200, 1800, 300, "left", 10);
        t[QStringLiteral("canGrow")] = true;
        return open(QJsonArray{t}, 1600);
    };
    const auto heightOf = [](report::Report& r) {
        for (const report::PlacedItem& it : r.pages().at(0).items)
            if (it.type == report::PlacedItem::Text)
                return it.h;
        return 0;
    };
    int tried = 0;
    for (const ShapedWords& s : shapedScripts) {
        SCOPED_TRACE(s.locale);
        auto shaped = page(s.words);
        if (!report::pdfDocument(*shaped).isEmpty())
            continue;
        ++tried;
        QString boxes = QString::fromLatin1(s.boxes);
        boxes.replace(u'x', unshaped.front());
        auto reference = page(boxes);
        const QByteArray ours = report::pdfDocument(*reference);
        ASSERT_FALSE(ours.isEmpty());
        const QString name = QLatin1String(s.locale);
        expectPrintedAlike(picture(report::qtPdfDocument(*shaped), name),
                           picture(ours, name + QStringLiteral("-boxes")));
        // The row is laid out as high as the boxes' row of this writer.
        EXPECT_EQ(heightOf(*shaped), heightOf(*reference));
    }
    if (tried == 0)
        GTEST_SKIP() << "a face of every shaped script listed is installed";
}

// A face with outlines of another kind than TrueType is left to Qt's
// engine: the document is still written, and reads back.
TEST_F(PdfWriter, LeavesAFaceItCannotEmbedToQt) {
    QString family;
    for (const QString& f : {QStringLiteral("Nimbus Sans"), QStringLiteral("URW Gothic"),
                             QStringLiteral("Cantarell")}) {
        QFont font(f);
        font.setPixelSize(200);
        const QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid() && raw.familyName() == f && raw.fontTable("glyf").isEmpty() &&
            !raw.fontTable("CFF ").isEmpty()) {
            family = f;
            break;
        }
    }
    if (family.isEmpty())
        GTEST_SKIP() << "no face with other outlines on this machine";
    QJsonObject t = text(QStringLiteral("Outlines of another kind"), 0, 0, 6000, 300, "left");
    t[QStringLiteral("font")] = QJsonObject{{"family", family}, {"size", 10}};
    auto r = open(QJsonArray{t}, 400);
    EXPECT_TRUE(report::pdfDocument(*r).isEmpty());
    const QString path = dir.filePath(QStringLiteral("other.pdf"));
    report::writePdf(*r, path);
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                    .contains(QStringLiteral("Outlines of another kind")));
}

namespace {

// A family installed here whose raw face covers the characters given.
// Arabic words whose letters join: the forms a shaped text is set in are
// other glyphs than the letters alone.
QString arabicWords() {
    return QStringLiteral("\u0645\u062F\u0631\u0633\u0629 \u0627\u0644\u0631\u0642\u0635 "
                          "\u0644\u0627 \u0634\u0643\u0631\u0627");
}

bool installed(const QString& family, const QString& chars = QStringLiteral("A")) {
    QFont font(family);
    font.setPixelSize(200);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || raw.familyName() != family)
        return false;
    for (QChar c : chars)
        if (!raw.supportsCharacter(c))
            return false;
    return true;
}

// The outlines of the family's face of that weight as installed here, a
// face of its own: "TrueType", "CFF", "Type 1" (a face with no tables), or
// empty when the family is not installed or has no such face.
QString outlinesOf(const QString& family, bool bold) {
    QFont font(family);
    font.setPixelSize(200);
    font.setBold(bold);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || raw.familyName() != family || (raw.weight() >= QFont::DemiBold) != bold)
        return {};
    if (!raw.fontTable("glyf").isEmpty())
        return QStringLiteral("TrueType");
    if (!raw.fontTable("CFF ").isEmpty())
        return QStringLiteral("CFF");
    return raw.fontTable("head").isEmpty() ? QStringLiteral("Type 1") : QString();
}

QJsonObject inFamily(QJsonObject text, const QString& family, bool bold = false,
                     bool italic = false) {
    text[QStringLiteral("font")] =
        QJsonObject{{"family", family}, {"size", 14}, {"bold", bold}, {"italic", italic}};
    return text;
}

} // namespace

// A family with no bold or italic face of its own (Noto Mono has only its
// regular one): Qt makes those up from the plain face, so the document goes
// to Qt's engine, and bold and italic print as such rather than plain.
TEST_F(PdfWriter, BoldAndItalicOfAFamilyWithoutThoseFacesPrintAsSuch) {
    const QString family = QStringLiteral("Noto Mono");
    if (!installed(family))
        GTEST_SKIP() << "fonts-noto-mono is not installed";
    const QString words = QStringLiteral("Measurements");
    auto r =
        open(QJsonArray{inFamily(text(words, 0, 0, 6000, 400, "left"), family),
                        inFamily(text(words, 0, 600, 6000, 400, "left"), family, true),
                        inFamily(text(words, 0, 1200, 6000, 400, "left"), family, false, true)},
             1800);
    EXPECT_TRUE(report::pdfDocument(*r).isEmpty()) << "the plain face stood in for the others";
    const QString path = dir.filePath(QStringLiteral("made-up.pdf"));
    report::writePdf(*r, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QImage page = picture(f.readAll(), QStringLiteral("made-up"));
    ASSERT_FALSE(page.isNull());
    // Each line's ink, and its slant: how far right its ink's middle lies in
    // the upper half against the lower.
    struct Ink {
        int pixels = 0;
        double upper = 0, lower = 0;
        int upperCount = 0, lowerCount = 0;
    };
    const double dpi = 100;
    auto inkOf = [&](int topTwips) {
        Ink ink;
        const int top = int((720 + topTwips) / 1440.0 * dpi),
                  bottom = top + int(400 / 1440.0 * dpi);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    ++ink.pixels;
                    if (y < (top + bottom) / 2) {
                        ink.upper += x;
                        ++ink.upperCount;
                    } else {
                        ink.lower += x;
                        ++ink.lowerCount;
                    }
                }
        return ink;
    };
    const Ink plain = inkOf(0), bold = inkOf(600), italic = inkOf(1200);
    ASSERT_GT(plain.pixels, 100);
    EXPECT_GT(bold.pixels, plain.pixels * 1.15) << "bold prints no darker than plain";
    const auto slant = [](const Ink& i) {
        return i.upper / qMax(1, i.upperCount) - i.lower / qMax(1, i.lowerCount);
    };
    EXPECT_GT(slant(italic), slant(plain) + 0.5) << "italic prints upright";
    const QString readBack = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_EQ(readBack.count(words), 3) << readBack.toStdString();
}

// A bold of a family with no bold face of its own (Noto Mono has only its
// regular one) is drawn by this writer as Qt's engine draws it, the plain
// face's glyphs filled and outlined: the document stays this writer's, with
// the one face embedded, and the bold prints darker than plain, about as
// dark as Qt's, whether the quick path or Qt's layout sets it.
TEST_F(PdfWriter, BoldOfAFamilyWithoutABoldFaceStaysWithThisWriter) {
    const QString family = QStringLiteral("Noto Mono");
    // Letters with marks of their own: set from Qt's layout rather than the
    // quick path.
    const QString other = QStringLiteral("Me\u0301tier");
    if (!installed(family, other))
        GTEST_SKIP() << "fonts-noto-mono is not installed";
    const QString latin = QStringLiteral("Measurements");
    auto r = open(QJsonArray{inFamily(text(latin, 0, 0, 6000, 400, "left"), family),
                             inFamily(text(latin, 0, 600, 6000, 400, "left"), family, true),
                             inFamily(text(other, 0, 1200, 6000, 400, "left"), family),
                             inFamily(text(other, 0, 1800, 6000, 400, "left"), family, true)},
                  2400);
    const QByteArray pdf = report::pdfDocument(*r);
    ASSERT_FALSE(pdf.isEmpty()) << "the document went to Qt's engine";
    const QString path = save(pdf, QStringLiteral("emboldened.pdf"));
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {path});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QString());
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size(),
              3)
        << "one face embedded";
    const QString readBack = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                                 .normalized(QString::NormalizationForm_C);
    EXPECT_EQ(readBack.count(latin), 2) << readBack.toStdString();
    EXPECT_EQ(readBack.count(other.normalized(QString::NormalizationForm_C)), 2)
        << readBack.toStdString();
    // Every word where Qt's engine sets it.
    const QList<Word> mine = words(pdf), theirs = words(report::qtPdfDocument(*r));
    ASSERT_EQ(mine.size(), theirs.size());
    for (qsizetype i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i].text, theirs[i].text);
        EXPECT_NEAR(mine[i].box.left(), theirs[i].box.left(), 1.0) << mine[i].text.toStdString();
        EXPECT_NEAR(mine[i].box.right(), theirs[i].box.right(), 1.0) << mine[i].text.toStdString();
        EXPECT_NEAR(mine[i].box.top(), theirs[i].box.top(), 1.0) << mine[i].text.toStdString();
    }
    const double dpi = 100;
    const auto inkOf = [&](const QImage& page, int topTwips) {
        int pixels = 0;
        const int top = int((720 + topTwips) / 1440.0 * dpi),
                  bottom = top + int(400 / 1440.0 * dpi);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < page.width(); ++x)
                pixels += qGray(page.pixel(x, y)) < 128;
        return pixels;
    };
    const QImage ours = picture(pdf, QStringLiteral("ours"));
    const QImage qts = picture(report::qtPdfDocument(*r), QStringLiteral("qts"));
    ASSERT_FALSE(ours.isNull());
    ASSERT_FALSE(qts.isNull());
    for (const int line : {0, 1200}) {
        SCOPED_TRACE(line);
        const int plain = inkOf(ours, line), bold = inkOf(ours, line + 600);
        ASSERT_GT(plain, 50);
        EXPECT_GT(bold, plain * 1.15) << "bold prints no darker than plain";
        const int qtBold = inkOf(qts, line + 600);
        EXPECT_GT(bold, qtBold * 0.8) << "lighter than Qt's bold";
        EXPECT_LT(bold, qtBold * 1.25) << "darker than Qt's bold";
    }
}

// Where Qt's engine writes the document (a face whose outlines the writer
// does not embed, a program laid out right to left), a bold text prints from
// the family's bold face: a face of its own among the document's, darker than
// the same words plain.
TEST_F(PdfWriter, BoldFromQtsEnginePrintsFromTheBoldFace) {
    // Which of the families fontconfig gives as CFF and which as Type 1
    // (fonts-urw-base35 installs both) is the machine's choice: the first of
    // each kind with a bold face of the same kind is taken.
    const QStringList others = {QStringLiteral("Nimbus Sans"), QStringLiteral("Nimbus Roman"),
                                QStringLiteral("URW Gothic"),  QStringLiteral("C059"),
                                QStringLiteral("P052"),        QStringLiteral("Nimbus Mono PS")};
    struct Case {
        QString family;
        Qt::LayoutDirection direction;
    };
    QList<Case> cases;
    for (const char* kind : {"CFF", "Type 1"}) {
        const auto found = std::find_if(others.begin(), others.end(), [&](const QString& f) {
            return outlinesOf(f, false) == QLatin1String(kind) &&
                   outlinesOf(f, true) == QLatin1String(kind);
        });
        if (found == others.end()) {
            std::cout << "no family of " << kind
                      << " outlines with a bold face here (fonts-urw-base35)\n";
            continue;
        }
        cases.append({*found, Qt::LeftToRight});
        cases.append({*found, Qt::RightToLeft});
    }
    if (outlinesOf(QStringLiteral("DejaVu Sans"), true) == QStringLiteral("TrueType"))
        cases.append({QStringLiteral("DejaVu Sans"), Qt::RightToLeft});
    if (cases.isEmpty())
        GTEST_SKIP() << "none of the families is installed with a bold face";
    for (const Case& c : cases) {
        const std::string direction =
            c.direction == Qt::RightToLeft ? ", right to left" : ", left to right";
        SCOPED_TRACE(c.family.toStdString() + direction);
        const QString words = QStringLiteral("Measurements");
        QGuiApplication::setLayoutDirection(c.direction);
        const auto restore =
            qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        auto r = open(QJsonArray{inFamily(text(words, 0, 0, 6000, 400, "left"), c.family),
                                 inFamily(text(words, 0, 600, 6000, 400, "left"), c.family, true)},
                      1200);
        EXPECT_TRUE(report::pdfDocument(*r).isEmpty()) << "the writer embedded the face itself";
        const QString path = dir.filePath(QStringLiteral("bold.pdf"));
        report::writePdf(*r, path);

        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        QStringList names;
        for (const QString& line : fonts.split(u'\n', Qt::SkipEmptyParts).mid(2))
            names << line.section(u' ', 0, 0);
        names.removeDuplicates();
        EXPECT_EQ(names.size(), 2) << "the plain face stood in for the bold\n"
                                   << fonts.toStdString();

        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QImage page = picture(f.readAll(), QStringLiteral("bold"));
        ASSERT_FALSE(page.isNull());
        const double dpi = 100;
        const auto ink = [&](int topTwips) {
            int pixels = 0;
            const int top = int((720 + topTwips) / 1440.0 * dpi),
                      bottom = top + int(400 / 1440.0 * dpi);
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < page.width(); ++x)
                    pixels += qGray(page.pixel(x, y)) < 128;
            return pixels;
        };
        const int plain = ink(0), bold = ink(600);
        ASSERT_GT(plain, 100);
        EXPECT_GT(bold, plain * 1.15) << "bold prints no darker than plain";
        EXPECT_EQ(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).count(words), 2);
    }
}

// A family with faces of its own embeds each once, however many sizes and
// styles print from it.
TEST_F(PdfWriter, EmbedsEachFaceOnce) {
    const QString family = QStringLiteral("DejaVu Sans");
    if (!installed(family))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    QJsonArray objects;
    for (int i = 0; i < 6; ++i) {
        QJsonObject t =
            inFamily(text(QStringLiteral("Line %1").arg(i), 0, i * 500, 6000, 400, "left"), family,
                     i % 2 == 1);
        QJsonObject font = t[QStringLiteral("font")].toObject();
        font[QStringLiteral("size")] = 9 + i;
        t[QStringLiteral("font")] = font;
        objects.append(t);
    }
    auto r = open(objects, 3200);
    const QByteArray pdf = report::pdfDocument(*r);
    ASSERT_FALSE(pdf.isEmpty());
    const QString fonts = run(QStringLiteral("pdffonts"), {save(pdf, QStringLiteral("once.pdf"))});
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_EQ(lines.size(), 2) << fonts.toStdString();
}

// Arabic letters take their joined forms, which are other glyphs than the
// letters alone: each glyph maps back to the letters it was set for, so the
// words can be copied and found.
TEST_F(PdfWriter, ArabicWordsReadBackAsWritten) {
    const QString family = QStringLiteral("DejaVu Sans");
    const QString words = arabicWords();
    if (!installed(family, QString(words).remove(u' ')))
        GTEST_SKIP() << "no face with Arabic letters (fonts-dejavu-core) on this machine";
    auto r = open(QJsonArray{inFamily(text(words, 0, 0, 6000, 400, "right"), family)}, 600);
    const QByteArray pdf = report::pdfDocument(*r);
    ASSERT_FALSE(pdf.isEmpty()) << "the writer gave the document to Qt's engine";
    const QString readBack = run(QStringLiteral("pdftotext"),
                                 {save(pdf, QStringLiteral("arabic.pdf")), QStringLiteral("-")})
                                 .normalized(QString::NormalizationForm_KC);
    for (const QString& w : words.split(u' '))
        EXPECT_TRUE(readBack.contains(w)) << w.toStdString() << " in " << readBack.toStdString();
}

// Where Qt's engine writes the document (a face this writer cannot embed, a
// program laid out right to left), Arabic still reads back as its letters,
// plain and bold, not as the presentation forms its shaped glyphs are
// reached by, and the document is whole: every object where the
// cross-reference table says, and every face's text map one a reader takes
// without a complaint. A family's name, long enough to wrap in a letter's
// "To:" box, sets enough shaped glyphs for Qt to list their characters in
// its map.
TEST_F(PdfWriter, ArabicFromQtsEngineReadsBackAsLetters) {
    const QString family = QStringLiteral("DejaVu Sans");
    const QString words = arabicWords();
    const QString name = QStringLiteral(
        "\u0639\u0628\u062f \u0627\u0644\u0631\u062d\u0645\u0646 \u0628\u0646 \u0639\u0628\u062f "
        "\u0627\u0644\u0639\u0632\u064a\u0632 \u0622\u0644 \u0633\u0639\u0648\u062f "
        "\u0627\u0644\u0641\u064a\u0635\u0644 \u0627\u0644\u0647\u0627\u0634\u0645\u064a\u064a"
        "\u0646");
    if (!installed(family, QString(words + name).remove(u' ')))
        GTEST_SKIP() << "no face with Arabic letters (fonts-dejavu-core) on this machine";
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        auto r = open(
            QJsonArray{inFamily(text(words, 0, 0, 6000, 400, "right"), family, bold),
                       inFamily(text(QStringLiteral("Dance school"), 0, 600, 6000, 400, "left"),
                                family, !bold),
                       text(name, 0, 1200, 8000, 400, "left", 10, bold),
                       text(QStringLiteral("The %1 Family").arg(name), 0, 1800, 3000, 1200, "left",
                            10, bold)},
            3000);
        const QString path = save(report::qtPdfDocument(*r), QStringLiteral("qt-arabic.pdf"));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString readBack = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QString()) << "a damaged document";
        for (const QString& w : words.split(u' '))
            EXPECT_TRUE(readBack.contains(w))
                << w.toStdString() << " in " << readBack.toStdString();
        EXPECT_TRUE(readBack.contains(name)) << readBack.toStdString();
        for (const QString& w : name.split(u' '))
            EXPECT_EQ(readBack.count(w), name.count(w) * 2)
                << w.toStdString() << " in " << readBack.toStdString();
        EXPECT_TRUE(readBack.contains(QStringLiteral("Dance school")));
        for (QChar c : readBack)
            EXPECT_FALSE((c.unicode() >= 0xFB50 && c.unicode() <= 0xFDFF) ||
                         (c.unicode() >= 0xFE70 && c.unicode() <= 0xFEFF))
                << "a presentation form in " << readBack.toStdString();
        // The table of objects still finds each one, and every face's text
        // map reads.
        for (const char* reader : {"pdfinfo", "pdffonts"}) {
            p.start(QLatin1String(reader), {path});
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitCode(), 0) << reader;
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QString()) << reader;
        }
    }
}

// A long document handed over a piece at a time as it is made (as it is
// written into its file) is the very document made whole, and its table of
// objects points at each object where the pieces put it.
TEST_F(PdfWriter, ALongDocumentHandedOverInPiecesIsTheDocumentMadeWhole) {
    database->execute(QStringLiteral("CREATE TABLE Lines (Line_id LONG, Line_Text TEXT(40))"));
    workspace.beginTrans();
    for (int i = 1; i <= 3000; ++i)
        database->execute(QStringLiteral("INSERT INTO Lines VALUES (%1, 'Line %2 of the list')")
                              .arg(i)
                              .arg(i * 7919 % 10007));
    workspace.commitTrans();
    QJsonArray details;
    for (int c = 0; c < 4; ++c) {
        QJsonObject f = text(QString(), c * 2400, 0, 2300, 240, "left");
        f[QStringLiteral("kind")] = 1;
        f[QStringLiteral("field")] = c % 2 ? QStringLiteral("{Lines.Line_Text}")
                                           : QStringLiteral("{Lines.Line_id} * %1").arg(c + 1);
        details.append(f);
    }
    QJsonArray areas;
    for (int kind : {1, 2, 4, 7, 8})
        areas.append(QJsonObject{
            {"kind", kind},
            {"sections",
             QJsonArray{QJsonObject{{"height", kind == 4 ? 240 : 0},
                                    {"objects", kind == 4 ? details : QJsonArray()}}}}});
    auto r = openReport(
        QJsonObject{{"format", "brevalto-report"},
                    {"version", 1},
                    {"title", "Lines"},
                    {"paper", 9},
                    {"orientation", 1},
                    {"tables", QJsonArray{QJsonObject{{"alias", "Lines"}, {"name", "Lines"}}}},
                    {"areas", areas}});
    r->run();

    QByteArray pieced;
    int pieces = 0;
    ASSERT_TRUE(report::writePdfDocument(*r, [&](QByteArrayView bytes) {
        pieced.append(bytes);
        ++pieces;
    }));
    EXPECT_GE(pieces, 2) << pieced.size() << " bytes";
    // Made at another second, the two differ in their date of making only.
    static const QRegularExpression made(QStringLiteral("/CreationDate \\(D:\\d{14}Z\\)"));
    const QByteArray whole = report::pdfDocument(*r);
    EXPECT_TRUE(QString::fromLatin1(pieced).replace(made, QString()) ==
                QString::fromLatin1(whole).replace(made, QString()))
        << pieced.size() << " bytes pieced, " << whole.size() << " whole";

    // Every object stands where the table says.
    const qsizetype table = pieced.lastIndexOf("\nxref\n") + 1;
    ASSERT_GT(table, 0);
    EXPECT_EQ(pieced.mid(pieced.lastIndexOf("startxref\n") + 10).trimmed().split('\n').value(0),
              QByteArray::number(table));
    const QList<QByteArray> entries = pieced.mid(table).split('\n');
    const int count = entries.value(1).split(' ').value(1).toInt();
    ASSERT_GT(count, 100);
    for (int n = 1; n < count; ++n) {
        const qint64 at = entries.value(2 + n).left(10).toLongLong();
        EXPECT_TRUE(pieced.mid(at).startsWith(QByteArray::number(n) + " 0 obj\n"))
            << "object " << n << " at " << at;
        if (HasFailure())
            break;
    }
    run(QStringLiteral("pdfinfo"), {save(pieced, QStringLiteral("long.pdf"))});
}
