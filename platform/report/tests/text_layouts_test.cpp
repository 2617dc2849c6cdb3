// Printed texts laid out once and drawn again from the layout kept: the marks
// on the page are those QPainter::drawText makes of the same text and box,
// wrapped as a printed text wraps.
#include "platform/report/textlayouts.h"

#include "platform/report/layout_bands.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Case {
    const char* name;
    QString text;
    QRect box; // twips
    report::Align align;
    report::FontSpec font;
};

report::FontSpec bold(double points = 10) {
    report::FontSpec f;
    f.points = points;
    f.bold = true;
    return f;
}

report::FontSpec italic() {
    report::FontSpec f;
    f.italic = true;
    return f;
}

// A page's painter as the report paints one: twips scaled to the device,
// the font made from the object's in twips.
QImage paint(int dpi, const Case& c, const std::function<void(QPainter&)>& draw) {
    const double scale = dpi / 1440.0;
    QImage image(int(7000 * scale), int(1600 * scale), QImage::Format_ARGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(report::qfont(c.font));
    p.setPen(Qt::black);
    draw(p);
    return image;
}

// As a printed text wraps: at words, and within a word only where the word
// alone is wider than the line.
void qtDraw(QPainter& p, const QRect& box, report::Align a, const QString& text) {
    QTextOption option(Qt::AlignTop |
                       (a == report::Align::Right
                            ? Qt::AlignRight
                            : (a == report::Align::Center ? Qt::AlignHCenter : Qt::AlignLeft)));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(p.layoutDirection());
    p.drawText(QRectF(box), text, option);
}

} // namespace

TEST(ReportTextLayouts, DrawTheMarksQtDrawsForTheSameBox) {
    using report::Align;
    const QString longText = QStringLiteral("Lessons in ballet, tap and modern dance for the "
                                            "spring term, with the costume for the show");
    const Case cases[] = {
        {"heading", QStringLiteral("Invoice List"), {0, 0, 6000, 400}, Align::Left, bold(16)},
        {"label", QStringLiteral("Amount"), {4000, 100, 2400, 280}, Align::Right, bold()},
        {"value", QStringLiteral("12.50"), {4000, 100, 2400, 260}, Align::Right, {}},
        {"centred", QStringLiteral("Autumn fees"), {1000, 100, 3000, 280}, Align::Center, {}},
        {"wrapped", longText, {100, 100, 3000, 1400}, Align::Left, {}},
        {"wrapped right", longText, {100, 100, 3000, 1400}, Align::Right, {}},
        {"wrapped centred", longText, {100, 100, 3000, 1400}, Align::Center, {}},
        {"cut at the foot", longText, {100, 100, 3000, 260}, Align::Left, {}},
        {"word wider than the box",
         QStringLiteral("Abercrombie-Fotheringham"),
         {500, 100, 1200, 260},
         Align::Left,
         {}},
        {"line breaks",
         QStringLiteral("Flat 2\nHigh Street\r\nTown\tcentre"),
         {100, 100, 4000, 1000},
         Align::Left,
         {}},
        {"spaces at both ends",
         QStringLiteral("  30.00  "),
         {4000, 100, 2400, 260},
         Align::Right,
         {}},
        {"right to left",
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "),
         {1000, 100, 3000, 260},
         Align::Right,
         {}},
        {"ampersand", QStringLiteral("Smith && Sons & Co"), {100, 100, 4000, 260}, Align::Left, {}},
        {"italic", QStringLiteral("Grand total"), {100, 100, 3000, 280}, Align::Center, italic()},
    };
    for (int dpi : {96, 600}) {
        report::TextLayouts layouts;
        for (const Case& c : cases) {
            const QImage qt =
                paint(dpi, c, [&](QPainter& p) { qtDraw(p, c.box, c.align, c.text); });
            ASSERT_NE(qt, paint(dpi, c, [](QPainter&) {})) << c.name << ": no marks to compare";
            // Drawn by Qt the first time, laid out on the second drawing,
            // taken as kept on the third.
            for (int again = 0; again < 3; ++again) {
                const QImage ours = paint(
                    dpi, c, [&](QPainter& p) { layouts.draw(p, c.box, c.align, c.font, c.text); });
                EXPECT_TRUE(ours == qt) << c.name << " at " << dpi << " dpi, drawing " << again;
            }
        }
    }
}

TEST(ReportTextLayouts, KeepOneLayoutPerTextFontAndBox) {
    report::TextLayouts layouts;
    const Case c{"", QStringLiteral("Family total"), {0, 0, 3000, 280}, report::Align::Left, {}};
    const auto drawn = [&](const QRect& box, const report::FontSpec& font, int dpi) {
        paint(dpi, c, [&](QPainter& p) { layouts.draw(p, box, c.align, font, c.text); });
        return layouts.size();
    };
    // A text drawn once is not kept; drawn again, it is.
    EXPECT_EQ(drawn(c.box, c.font, 96), 0);
    EXPECT_EQ(drawn(c.box, c.font, 96), 1);
    EXPECT_EQ(drawn(c.box, c.font, 96), 1);                      // the same again
    EXPECT_EQ(drawn(c.box.translated(500, 900), c.font, 96), 1); // elsewhere on the page
    drawn(QRect(0, 0, 2000, 280), c.font, 96);
    EXPECT_EQ(drawn(QRect(0, 0, 2000, 280), c.font, 96), 2); // another width
    drawn(c.box, bold(), 96);
    EXPECT_EQ(drawn(c.box, bold(), 96), 3); // another font
    // Another device: made for it anew.
    EXPECT_EQ(drawn(c.box, c.font, 600), 0);
    EXPECT_EQ(drawn(c.box, c.font, 600), 1);
}

// Whether a details text wraps is answered from its letters' advances when
// the text is far from its width, and kept per font and width: each name
// asked at two widths of one font within two units of it (just short of it
// and just past it, every name at each width in turn) wraps as Qt's own
// measure of the whole text says. Capitals that kern apart ("SA", "AA",
// "LA", "-O") make a text wider than its letters added up.
TEST(ReportTextLayouts, AnswerWhetherATextWrapsAsQtMeasuresIt) {
    const report::FontSpec font;
    const QFontMetricsF metrics(report::qfont(font));
    const QStringList names = {
        QStringLiteral("ISAAC SALAAM"), QStringLiteral("LAASAAR O-QUINN"),
        QStringLiteral("Ava Watts"),    QStringLiteral("Yvonne Tovey"),
        QStringLiteral("Wyatt LaTour"), QStringLiteral("Zo\u00eb Kravitz-Fawkes"),
        QStringLiteral("Tavi Yeovil"),  QStringLiteral("William Attwater"),
    };
    const auto lettersAdded = [&](const QString& text) {
        qreal sum = 0;
        for (const QChar c : text)
            sum += metrics.horizontalAdvance(c);
        return sum;
    };
    std::vector<int> widths;
    bool widerThanItsLetters = false;
    for (const QString& name : names) {
        const int shortOf = int(std::ceil(metrics.horizontalAdvance(name))) - 1;
        widths.push_back(shortOf);
        widths.push_back(shortOf + 2);
        widerThanItsLetters = widerThanItsLetters || lettersAdded(name) <= shortOf;
    }
    ASSERT_TRUE(widerThanItsLetters);
    report::layout::TextHeights heights;
    for (const int width : widths) {
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(width));
            EXPECT_EQ(heights.wraps(font, width, name), metrics.horizontalAdvance(name) > width);
        }
    }
}

// A date, a number or an abbreviation joined by full stops, slashes or
// hyphens with digits stays whole on its line wherever its line has a place
// between words to break at instead ("Activity 13.März." and "2027" was a
// date broken in two); alone on a line too narrow for it, it is broken where
// it meets the line's end. The height measured for a details row is that of
// the lines drawn, and the first drawing makes the marks of the later ones.
TEST(ReportTextLayouts, KeepJoinedWordsWholeOnTheirLine) {
    const report::FontSpec font;
    const QFont qfont = report::qfont(font);
    const QFontMetricsF metrics(qfont);
    const struct {
        QString text;
        QString joined;
    } cases[] = {
        {QStringLiteral("Activity 13.M\u00e4rz.2027"), QStringLiteral("13.M\u00e4rz.2027")},
        {QStringLiteral("Activity Mar/13/2027"), QStringLiteral("Mar/13/2027")},
        {QStringLiteral("Exam on 2027-Mar-13 in Hall A"), QStringLiteral("2027-Mar-13")},
        {QStringLiteral("Dr. Smith of St.Johns Wood"), QStringLiteral("St.Johns")},
    };
    report::layout::TextHeights heights;
    for (const auto& c : cases) {
        ASSERT_TRUE(report::holdsJoinedWord(c.text)) << c.text.toStdString();
        const int alone = int(std::ceil(metrics.horizontalAdvance(c.joined)));
        const int whole = int(std::ceil(metrics.horizontalAdvance(c.text)));
        bool wrapped = false;
        for (int width = alone / 2; width <= whole + 40; width += 37) {
            SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(width));
            QTextLayout layout(c.text, qfont);
            const qreal height =
                report::layOutWrapped(layout, qfont, width, 1e7, Qt::LeftToRight, nullptr);
            QStringList lines;
            for (int i = 0; i < layout.lineCount(); ++i)
                lines << c.text.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength())
                             .trimmed();
            wrapped = wrapped || lines.size() > 1;
            if (width >= alone) {
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
                    return l.contains(c.joined);
                })) << lines.join(u'|').toStdString();
            }
            EXPECT_EQ(heights.height(font, width, c.text), int(height + 0.5));
            // Drawn first, laid out, then kept: the same marks each time.
            const Case drawn{"", c.text, {100, 100, width, 1400}, report::Align::Left, font};
            report::TextLayouts layouts;
            const QImage first = paint(96, drawn, [&](QPainter& p) {
                layouts.draw(p, drawn.box, drawn.align, font, drawn.text);
            });
            for (int again = 0; again < 2; ++again)
                EXPECT_TRUE(first == paint(96, drawn, [&](QPainter& p) {
                                layouts.draw(p, drawn.box, drawn.align, font, drawn.text);
                            }));
        }
        EXPECT_TRUE(wrapped) << c.text.toStdString();
    }
    // Words joined otherwise break as Qt breaks them.
    EXPECT_FALSE(report::holdsJoinedWord(QStringLiteral("Featherstonehaugh-Cholmondeley")));
    EXPECT_FALSE(report::holdsJoinedWord(QStringLiteral("Flat 2, High St. Town")));
}

// A text that takes one line is as high as Qt measures it, whether it is
// measured or known to fit by its letters' widths: names just short of
// their box, well short of it and just too wide for it, with Latin-1
// letters, in the fonts the reports print names and amounts in.
TEST(ReportTextLayouts, MeasureTheHeightOfATextAsQtDoes) {
    const QStringList texts = {
        QStringLiteral("Smith"),
        QStringLiteral("Zo\u00eb Kravitz-Fawkes"),
        QStringLiteral("12 Rue de l'\u00c9glise, B\u00e2timent C"),
        QStringLiteral("\u00d8ster\u00f8 \u00c5lesund \u00df"),
        QStringLiteral("Wyatt LaTour of 14 Acacia Avenue"),
        QStringLiteral("1,234,567.89"),
    };
    for (const report::FontSpec& font :
         {report::FontSpec{}, report::FontSpec{QStringLiteral("Arial"), 11, true, false},
          report::FontSpec{QStringLiteral("Arial"), 9, false, true},
          report::FontSpec{QStringLiteral("Arial"), 16, true, false}}) {
        const QFont qfont = report::qfont(font);
        const QFontMetricsF metrics(qfont);
        report::layout::TextHeights heights;
        for (const QString& text : texts) {
            const int natural = int(std::ceil(metrics.horizontalAdvance(text)));
            for (const int width : {natural / 2, natural - 1, natural + 2, natural + 400, 12000}) {
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width) + " in " +
                             std::to_string(font.points) + (font.bold ? " bold" : "") +
                             (font.italic ? " italic" : ""));
                QRectF r = metrics.boundingRect(QRectF(0, 0, width, 1e7),
                                                Qt::TextWordWrap | Qt::AlignLeft, text);
                if (r.width() > width) {
                    QTextLayout layout(report::wrappableText(text), qfont);
                    r.setHeight(report::layOutWrapped(layout, qfont, width, 1e7,
                                                      Qt::LayoutDirectionAuto, nullptr));
                }
                EXPECT_EQ(heights.height(font, width, text), int(r.height() + 0.5));
            }
        }
    }
}
