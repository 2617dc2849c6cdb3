// Long names and addresses on what the school posts: the invoice, the
// family statement and the address labels. Each shows whole on the laid-out
// page, checked against the box it is drawn in (its lines take no more room
// than the box has), and on the PDF a school prints (each word drawn within
// that box). And every text a school types, long, on every shipped report:
// each inside its box, clear of the objects below it, a box round what it
// holds; a report file saved as a copy keeps what lays its texts out.
#include "datastore/testing/Fixture_School.h"
#include "platform/report/model.h"
#include "platform/report/pdfwriter.h"
#include "platform/report/report.h"
#include "platform/report/textlayouts.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/tests/reports_test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextLayout>

using namespace reports_test;
using School = datastore::testing::FixtureSchool;

namespace {

QString formats() {
    return QStringLiteral(BREVALTO_REPORT_FORMATS);
}

// 44 letters with two hyphens to break at; 49 Arabic letters and spaces; a
// first name of 46 letters with nowhere to break.
const QString longFamily = QStringLiteral("Featherstonehaugh-Cholmondeley-Wolfeschlegel");
const QString arabicFamily = QStringLiteral(
    "\u0639\u0628\u062f \u0627\u0644\u0631\u062d\u0645\u0646 \u0628\u0646 \u0639\u0628\u062f "
    "\u0627\u0644\u0639\u0632\u064a\u0632 \u0622\u0644 \u0633\u0639\u0648\u062f "
    "\u0627\u0644\u0641\u064a\u0635\u0644 \u0627\u0644\u0647\u0627\u0634\u0645\u064a\u064a"
    "\u0646");
const QString longFirstName = QStringLiteral("Wolfeschlegelsteinhausenbergerdorffvoralternwa");
const QString longAddress =
    QStringLiteral("Flat 27, The Old Ropewalk Buildings, Featherstonehaugh Road");

// Whether a placed text's lines, wrapped as the page wraps them (at words,
// and within a word longer than the line), fit its box; what is wrong when
// they do not.
QString outOfItsBox(const report::PlacedItem& it) {
    const QFont font = report::qfont(it.font);
    QTextLayout layout(report::wrappableText(it.text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal bottom = 0, widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(it.w);
        line.setPosition(QPointF(0, bottom));
        bottom += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // Lines are set on whole twips: a twip a line either way.
    if (bottom > it.h + layout.lineCount())
        return QStringLiteral("%1 lines take %2 twips of a box %3 high")
            .arg(layout.lineCount())
            .arg(bottom)
            .arg(it.h);
    if (widest > it.w + 1)
        return QStringLiteral("a line %1 twips wide in a box %2 wide").arg(widest).arg(it.w);
    return {};
}

class LongNames : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        execute(QStringLiteral("UPDATE Families SET Family_Name = '%1', Family_Address = '%2' "
                               "WHERE Family_id = %3")
                    .arg(longFamily, longAddress)
                    .arg(School::adams));
        execute(QStringLiteral("UPDATE Families SET Family_Name = '%1' WHERE Family_id = %2")
                    .arg(arabicFamily)
                    .arg(School::brown));
        execute(QStringLiteral("UPDATE Pupils SET Pupil_FirstName = '%1' WHERE Pupil_id = %2")
                    .arg(longFirstName)
                    .arg(School::alice));
    }
};

TEST_F(LongNames, EveryNameAndAddressOnALetterStatementOrLabelShowsWhole) {
    const struct {
        const char* file;
        QString selection;
        QStringList texts; // each as printed
    } cases[] = {
        {"Invoice.rpt",
         QStringLiteral("{Invoices.Invoice_id} in [%1, %2]")
             .arg(School::invAdamsAutumn)
             .arg(School::invBrownAutumn),
         {longFamily, arabicFamily, longAddress, longFirstName}},
        {"Family_Statement.rpt",
         QStringLiteral("{Families.Family_id} in [%1, %2]").arg(School::adams).arg(School::brown),
         {longFamily, arabicFamily, longAddress}},
        {"Family_Labels.rpt",
         QStringLiteral("{Families.Family_id} in [%1, %2]").arg(School::adams).arg(School::brown),
         {QStringLiteral("The %1 Family").arg(longFamily),
          QStringLiteral("The %1 Family").arg(arabicFamily), longAddress}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        request(formats() + QLatin1Char('/') + QLatin1String(c.file));
        GCR_Request.Record_Selection = c.selection;
        GCR_Request.Invoice_Type = QStringLiteral("0");
        ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        // On the laid-out pages.
        std::vector<std::pair<int, report::PlacedItem>> found; // page, item
        const auto& pages = GCR_Report->pages();
        for (size_t p = 0; p < pages.size(); ++p)
            for (const report::PlacedItem& it : pages[p].items)
                if (c.texts.contains(it.text))
                    found.emplace_back(int(p) + 1, it);
        for (const QString& text : c.texts) {
            const auto n = std::count_if(found.begin(), found.end(),
                                         [&](const auto& f) { return f.second.text == text; });
            EXPECT_GE(n, 1) << text.toStdString();
        }
        for (const auto& [page, it] : found)
            EXPECT_EQ(outOfItsBox(it), QString()) << it.text.toStdString();

        // On the PDF, through the engine's writer and through Qt's: every
        // letter of a Latin name is drawn within its box.
        const std::pair<const char*, QByteArray> documents[] = {
            {"the engine's writer", report::pdfDocument(*GCR_Report)},
            {"Qt's writer", report::qtPdfDocument(*GCR_Report)}};
        for (const auto& [writer, bytes] : documents) {
            SCOPED_TRACE(writer);
            ASSERT_TRUE(bytes.startsWith("%PDF"));
            const QString pdf = writeText(QStringLiteral("names.pdf"), bytes);
            std::vector<std::vector<PdfWord>> words(pages.size());
            for (size_t p = 0; p < pages.size(); ++p)
                words[p] = pdfWords(pdf, int(p) + 1);
            for (const auto& [page, it] : found) {
                // pdftotext reads a right-to-left run of letters in an order
                // of its own.
                if (std::any_of(it.text.begin(), it.text.end(), [](QChar ch) {
                        return ch.direction() == QChar::DirR || ch.direction() == QChar::DirAL;
                    }))
                    continue;
                const QRectF box = QRectF(it.x, it.y, it.w, it.h).adjusted(-20, -20, 20, 20);
                QString inside;
                for (const PdfWord& w : words[size_t(page - 1)])
                    if (box.contains(QRectF(w.box.topLeft() * 20, w.box.bottomRight() * 20)))
                        inside += w.text;
                // Qt's writer draws "ff" as one letter.
                inside = inside.normalized(QString::NormalizationForm_KC);
                QString whole = it.text;
                whole.remove(u' ');
                EXPECT_EQ(inside, whole) << it.text.toStdString();
            }
        }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// Every text a school types, 60 letters long (titles, reasons,
// descriptions, names, addresses, notes), each row's its own: the rules that
// keep titles and names apart hold.
class LongTexts : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        const auto set = [&](const char* table, const char* column, const char* id,
                             const char* text) {
            execute(QStringLiteral("UPDATE %1 SET %2 = Left(%3 & ' %4', 60)")
                        .arg(QLatin1String(table), QLatin1String(column), QLatin1String(id),
                             QString::fromUtf8(text)));
        };
        set("Standard_Values", "School_Name", "stndrd_id",
            "Königliche Akademie für Tanz und Bühnenkunst am Marktplatz");
        set("Standard_Values", "School_Principle", "stndrd_id",
            "Leitung: Professorin Dr. Wilhelmine von Hohenzollern-Sigmaringen");
        set("Standard_Values", "School_Address", "stndrd_id",
            "Hinterhaus, Dritter Hof links, Großer Tanzsaal am Schlossgarten");
        set("Families", "Family_Name", "Family_id",
            "Featherstonehaugh Cholmondeley Wolfeschlegel von Steinhausen");
        for (const char* column :
             {"Family_Address", "Family_Address2", "Family_Address3", "Family_Address4"})
            set("Families", column, "Family_id",
                "Flat 27, The Old Ropewalk Buildings, Featherstonehaugh Road");
        set("Pupils", "Pupil_FirstName", "Pupil_id",
            "Wilhelmina Alexandrina Maximiliana Konstantina Friederike");
        set("Teachers", "Teacher_NickName", "Teacher_id",
            "Madame Anastasia Wolkonskaja-Trubezkaja vom Bolschoi-Theater");
        set("Courses", "Course_Title", "Course_id",
            "Klassisches Ballett für Fortgeschrittene im Spiegelsaal Nord");
        set("Exams", "Exam_Title", "Exam_id",
            "Prüfungstag der Königlichen Akademie im Saal 1 mit Orchester");
        set("Activity_Titles", "ActT_Title", "Day(ActT_Date)",
            "Akademietag der Königlichen Akademie im Großen Saal am Markt");
        set("Term_Dates", "Term_Name", "Term_id",
            "Herbsttrimester mit Weihnachtsaufführung und Prüfungsvorbereitung");
        set("Invoices", "Invoice_Reason", "Invoice_id",
            "Invoice for Prüfungstag der Königlichen Akademie im Saal 1");
        set("Invoice_Lines", "Description", "Invoice_Line_id",
            "Prüfungsgebühr der Königlichen Akademie im Saal 1 mit Orchester");
        set("Receipts", "Receipt_Notes", "Receipt_id",
            "Überweisung vom Konto der Großeltern in Garmisch-Partenkirchen");
    }

    // The pages of a report file run on the whole school.
    const std::vector<report::Page>& run(const QString& path) {
        request(path);
        GCR_Request.Invoice_Type = QStringLiteral("0");
        EXPECT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        return GCR_Report->pages();
    }
};

QString itemName(const report::PlacedItem& it) {
    return QStringLiteral("\"%1\" at (%2, %3) %4 x %5")
        .arg(it.text)
        .arg(it.x)
        .arg(it.y)
        .arg(it.w)
        .arg(it.h);
}

// What is wrong with a laid-out page where a text is cut or covered: a text
// whose lines need more room than its box, two texts whose boxes overlap, a
// rule drawn through a text, a box that holds part of a text.
QStringList coveredTexts(const report::Page& page) {
    QStringList faults;
    std::vector<const report::PlacedItem*> texts;
    for (const report::PlacedItem& it : page.items)
        if (it.type == report::PlacedItem::Text && !it.text.trimmed().isEmpty())
            texts.push_back(&it);
    const auto rect = [](const report::PlacedItem& it) { return QRect(it.x, it.y, it.w, it.h); };
    for (const report::PlacedItem* t : texts) {
        const QString cut = outOfItsBox(*t);
        if (!cut.isEmpty())
            faults << itemName(*t) + QStringLiteral(": ") + cut;
    }
    for (size_t a = 0; a < texts.size(); ++a)
        for (size_t b = a + 1; b < texts.size(); ++b)
            if (rect(*texts[a]).intersects(rect(*texts[b])))
                faults << itemName(*texts[a]) + QStringLiteral(" overlaps ") + itemName(*texts[b]);
    for (const report::PlacedItem& it : page.items) {
        if (it.type == report::PlacedItem::Line && it.h == 0) {
            for (const report::PlacedItem* t : texts)
                if (t->y < it.y && it.y < t->y + t->h && t->x < it.x + it.w && it.x < t->x + t->w)
                    faults << QStringLiteral("a rule at %1 runs through ").arg(it.y) + itemName(*t);
        } else if (it.type == report::PlacedItem::Box) {
            for (const report::PlacedItem* t : texts)
                if (rect(it).contains(QPoint(t->x, t->y)) && !rect(it).contains(rect(*t)))
                    faults << QStringLiteral("the box at (%1, %2) %3 x %4 holds part of ")
                                      .arg(it.x)
                                      .arg(it.y)
                                      .arg(it.w)
                                      .arg(it.h) +
                                  itemName(*t);
        }
    }
    return faults;
}

TEST_F(LongTexts, EveryTextOfEveryShippedReportShowsWholeAboveWhatFollows) {
    const QStringList files =
        QDir(formats()).entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 16);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const auto& pages = run(formats() + QLatin1Char('/') + file);
        // The report prints some of the school's long texts: it is laid out
        // with them, not empty.
        int longTexts = 0;
        for (const report::Page& page : pages)
            for (const report::PlacedItem& it : page.items)
                if (it.type == report::PlacedItem::Text && it.text.size() >= 60)
                    ++longTexts;
        EXPECT_GT(longTexts, 0);
        for (size_t p = 0; p < pages.size(); ++p) {
            const QStringList faults = coveredTexts(pages[p]);
            EXPECT_TRUE(faults.isEmpty()) << "page " << p + 1 << ":\n"
                                          << faults.join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

TEST_F(LongTexts, TheInvoicesToBoxHoldsItsNameAndAddressGrownToMoreLines) {
    request(formats() + QStringLiteral("/Invoice.rpt"));
    GCR_Request.Record_Selection =
        QStringLiteral("{Invoices.Invoice_id} = %1").arg(School::invAdamsAutumn);
    GCR_Request.Invoice_Type = QStringLiteral("0");
    ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
    const auto& pages = GCR_Report->pages();
    ASSERT_EQ(pages.size(), 1u);
    const report::PlacedItem* box = nullptr;
    std::vector<const report::PlacedItem*> held; // the name and the address lines
    for (const report::PlacedItem& it : pages[0].items) {
        if (it.type == report::PlacedItem::Box)
            box = &it;
        else if (it.type == report::PlacedItem::Text &&
                 (it.text.contains(QStringLiteral("Featherstonehaugh")) ||
                  it.text.contains(QStringLiteral("Ropewalk"))))
            held.push_back(&it);
    }
    ASSERT_NE(box, nullptr);
    // The name and four address lines, each on two lines or more.
    ASSERT_EQ(held.size(), 5u);
    const QRect drawn(box->x, box->y, box->w, box->h);
    for (const report::PlacedItem* t : held) {
        EXPECT_GT(t->h, 300) << itemName(*t).toStdString();
        EXPECT_TRUE(drawn.contains(QRect(t->x, t->y, t->w, t->h)))
            << itemName(*t).toStdString() << " outside the box " << box->y << " to "
            << box->y + box->h;
    }
    // And on the PDF: every word of them is drawn inside the box.
    const QString pdf = writeText(QStringLiteral("to-box.pdf"), report::pdfDocument(*GCR_Report));
    const QRectF inPoints(drawn.x() / 20.0, drawn.y() / 20.0, drawn.width() / 20.0,
                          drawn.height() / 20.0);
    int words = 0;
    for (const PdfWord& w : pdfWords(pdf, 1)) {
        if (!w.text.contains(QStringLiteral("Featherstonehaugh")) &&
            !w.text.contains(QStringLiteral("Ropewalk")))
            continue;
        ++words;
        EXPECT_TRUE(inPoints.contains(w.box)) << w.text.toStdString() << " at " << w.box.y();
    }
    EXPECT_GE(words, 5);
}

// What a page shows, item by item: where, how big, in what letters.
QStringList shown(const std::vector<report::Page>& pages) {
    QStringList out;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const report::PlacedItem& it : pages[p].items)
            out << QStringLiteral("%1: %2 %3 (%4, %5) %6 x %7 %8 %9%10%11 %12")
                       .arg(p + 1)
                       .arg(int(it.type))
                       .arg(it.text)
                       .arg(it.x)
                       .arg(it.y)
                       .arg(it.w)
                       .arg(it.h)
                       .arg(it.font.family)
                       .arg(it.font.points)
                       .arg(it.font.bold ? QStringLiteral(" bold") : QString())
                       .arg(it.font.italic ? QStringLiteral(" italic") : QString())
                       .arg(int(it.align));
    return out;
}

// Where `saved` leaves out or changes what `shipped` states; `at` names the
// place.
void compareStated(const QJsonValue& shipped, const QJsonValue& saved, const QString& at,
                   QStringList& faults) {
    if (shipped.isObject()) {
        const QJsonObject a = shipped.toObject(), b = saved.toObject();
        for (auto it = a.begin(); it != a.end(); ++it) {
            // Read at run time from the open database, never from the file.
            if (it.key() == QLatin1String("location"))
                continue;
            // An empty text is as good as none.
            if (!b.contains(it.key()) && it.value() != QJsonValue(QString()))
                faults << at + QLatin1Char('.') + it.key() + QStringLiteral(" left out");
            else if (b.contains(it.key()))
                compareStated(it.value(), b.value(it.key()), at + QLatin1Char('.') + it.key(),
                              faults);
        }
    } else if (shipped.isArray()) {
        const QJsonArray a = shipped.toArray(), b = saved.toArray();
        if (a.size() != b.size())
            faults << at + QStringLiteral(" has %1 entries, not %2").arg(b.size()).arg(a.size());
        for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
            compareStated(a.at(i), b.at(i), at + QStringLiteral("[%1]").arg(i), faults);
    } else if (shipped != saved) {
        faults << at +
                      QStringLiteral(" is %1, not %2")
                          .arg(QString::fromUtf8(
                                   QJsonDocument(QJsonArray{saved}).toJson(QJsonDocument::Compact)),
                               QString::fromUtf8(QJsonDocument(QJsonArray{shipped})
                                                     .toJson(QJsonDocument::Compact)));
    }
}

TEST_F(LongTexts, EveryShippedReportSavedAsACopyKeepsWhatItStatesAndPrintsAlike) {
    // The copies Generate Reports writes are made so: a copy that lost a
    // box's growth or fitting would cut the school's long texts again.
    const QStringList files =
        QDir(formats()).entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 16);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString copy = tempPath(QStringLiteral("copy-") + file);
        {
            auto r = GCR_Application->openReport(formats() + QLatin1Char('/') + file);
            r->saveAs(copy, report::SaveAsCurrentFormat);
        }
        const QJsonObject shipped =
            QJsonDocument::fromJson(readFile(formats() + QLatin1Char('/') + file).toUtf8())
                .object();
        const QJsonObject saved = QJsonDocument::fromJson(readFile(copy).toUtf8()).object();
        ASSERT_FALSE(shipped.isEmpty());
        QStringList faults;
        compareStated(shipped, saved, file, faults);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

        const QStringList original = shown(run(formats() + QLatin1Char('/') + file));
        EXPECT_EQ(shown(run(copy)), original);
    }
}

// The lines a placed text is laid out in on the page.
QStringList laidLines(const report::PlacedItem& it) {
    const QFont font = report::qfont(it.font);
    const QString text = report::wrappableText(it.text);
    QTextLayout layout(text, font);
    report::layOutWrapped(layout, font, it.w, 1e7, Qt::LeftToRight, nullptr);
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i)
        lines << text.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()).trimmed();
    return lines;
}

TEST_F(ReportsTest, ADatePrintedWithinATextIsNeverBrokenInside) {
    // "Activity 13.März.2027" in a German office, where Qt would break
    // after "März.".
    execute(QStringLiteral("UPDATE Invoices SET Invoice_Activity_Date = #3/13/2027# "
                           "WHERE Invoice_id = %1")
                .arg(School::invBrownExam));
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    const QString date = QStringLiteral("13.M\u00e4rz.2027");
    {
        for (const char* file : {"Family_Statement.rpt", "Outstanding_Debts.rpt"}) {
            SCOPED_TRACE(file);
            request(formats() + QLatin1Char('/') + QLatin1String(file));
            GCR_Request.Record_Selection =
                QStringLiteral("{Families.Family_id} = %1").arg(School::brown);
            ASSERT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
            const auto& pages = GCR_Report->pages();
            const report::PlacedItem* dated = nullptr;
            for (const report::Page& page : pages)
                for (const report::PlacedItem& it : page.items)
                    if (it.text == QStringLiteral("Activity ") + date)
                        dated = &it;
            ASSERT_NE(dated, nullptr);
            // It takes two lines, the date whole on the second.
            EXPECT_EQ(laidLines(*dated), QStringList({QStringLiteral("Activity"), date}));
            EXPECT_GT(dated->h, 300);
            // And so the PDF draws it, through the engine's writer and Qt's.
            for (const QByteArray& bytes :
                 {report::pdfDocument(*GCR_Report), report::qtPdfDocument(*GCR_Report)}) {
                const QString pdf = writeText(QStringLiteral("dated.pdf"), bytes);
                QStringList words;
                for (const PdfWord& w : pdfWords(pdf))
                    words << w.text;
                EXPECT_TRUE(words.contains(date)) << words.join(u' ').toStdString();
            }
        }
    }
}

} // namespace
