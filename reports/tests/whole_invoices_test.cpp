// The invoice entries of the shipped list run from the reports screen on the
// demo school with a course, an activity, an exam or a pupil chosen: the
// criteria choose which invoices print, and every invoice printed is whole,
// its lines adding up to its stored total, its balance the one it owes.
#include "app/demoschool.h"
#include "datastore/Global_DB_Handling.h"
#include "platform/db/engine.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/frm_Reports.h"
#include "reports/reportcriteria.h"
#include "reports/tests/reports_test_support.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <functional>
#include <map>

using namespace reports_test;

namespace {

// The day the demo school is made on: its autumn term is the one invoiced,
// its exam day and show lie in that term.
const QDate DemoDay(2026, 12, 18);

// An invoice as its page prints it, or as the database holds it: the
// amounts in the shortest form of the money type.
struct InvoiceFigures {
    QStringList lines;
    QString total, received, balance;
};

QString amountOf(QString printed) {
    bool ok = false;
    const db::Currency c = db::Currency::fromString(printed.remove(u','), &ok);
    EXPECT_TRUE(ok) << printed.toStdString();
    return c.toString();
}

// The invoices of a text export by number, each page's lines added to its
// invoice (an invoice that runs on repeats its heading).
std::map<qint32, InvoiceFigures> printedInvoices(const QString& text) {
    static const QRegularExpression number(QStringLiteral("Invoice number\\s+(\\d+)"));
    static const QRegularExpression heading(QStringLiteral("^Pupil\\s+Description\\s+Amount"));
    static const QRegularExpression amount(QStringLiteral("(-?[\\d,]+\\.\\d\\d)\\s*$"));
    static const QRegularExpression figure(
        QStringLiteral("(Invoice total|Received|Balance due)\\s+(-?[\\d,]+\\.\\d\\d)\\s*$"));
    std::map<qint32, InvoiceFigures> out;
    InvoiceFigures* current = nullptr;
    bool inLines = false;
    for (const QString& line : text.split(u'\n')) {
        if (const auto m = number.match(line); m.hasMatch()) {
            current = &out[m.captured(1).toInt()];
            inLines = false;
        } else if (current && heading.match(line).hasMatch()) {
            inLines = true;
        } else if (const auto f = figure.match(line); current && f.hasMatch()) {
            inLines = false;
            const QString value = amountOf(f.captured(2));
            if (f.captured(1) == QLatin1String("Invoice total"))
                current->total = value;
            else if (f.captured(1) == QLatin1String("Received"))
                current->received = value;
            else
                current->balance = value;
        } else if (const auto a = amount.match(line); current && inLines && a.hasMatch()) {
            current->lines << amountOf(a.captured(1));
        }
    }
    return out;
}

QString sumOf(const QStringList& amounts) {
    db::Currency sum;
    for (const QString& a : amounts)
        sum = sum + db::Currency::fromString(a);
    return sum.toString();
}

class WholeInvoices : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        Glob_Init_Globals();
        const QString made = datastore::testing::keptSchoolFile(
            QStringLiteral("demo-school"),
            [](db::Database& database) { demo::fillDemoSchool(database, DemoDay); });
        const QString path = tempPath(QStringLiteral("demo.mdb"));
        ASSERT_TRUE(QFile::copy(made, path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        DB_Database = &DB_Workspace->openDatabase(path);
        DB_Database_Name = DB_Database->name();
        QDir().mkpath(tempPath(QStringLiteral("out")));
        Glob_Settings.Repfmt_Dir = QStringLiteral(BREVALTO_REPORT_FORMATS);
        Glob_Settings.RepLst_File = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
        Glob_Settings.Report_Dir = tempPath(QStringLiteral("out"));
        Glob_Settings.CrCosts_File = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/CrsCosts.sql");
        Glob_Settings.CrTermInv_File = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/InTerms.sql");
        Glob_Settings.CrActInv_File = QStringLiteral(BREVALTO_DEFAULT_SCRIPTS "/InActDts.sql");
    }
    void TearDown() override {
        ReportsTest::TearDown();
        Glob_Settings = Startup_Settings();
        Glob_Init_Globals();
    }

    static QList<qint32> ids(const QString& sql) {
        QList<qint32> out;
        auto rs = DB_Database->openRecordset(sql, db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << qint32(rs->field(0).toLong());
        return out;
    }
    static QString money(const QString& sql) {
        auto rs = DB_Database->openRecordset(sql, db::RecordsetType::Snapshot);
        const db::Value v = rs->eof() ? db::Value() : rs->field(0);
        return db::Currency::fromDouble(v.isNull() ? 0.0 : v.toDouble()).toString();
    }
    static InvoiceFigures stored(qint32 invoice) {
        InvoiceFigures f;
        auto rs = DB_Database->openRecordset(
            QStringLiteral("SELECT Amount FROM Invoice_Lines WHERE Inv_Line_Inv_id = %1")
                .arg(invoice),
            db::RecordsetType::Snapshot);
        db::Currency total;
        for (; !rs->eof(); rs->moveNext()) {
            const db::Currency line = rs->field(0).toCurrency();
            f.lines << line.toString();
            total = total + line;
        }
        db::Currency received;
        auto paid = DB_Database->openRecordset(
            QStringLiteral("SELECT Receipt_Amount FROM Receipts WHERE Receipt_Invoice_id = %1")
                .arg(invoice),
            db::RecordsetType::Snapshot);
        for (; !paid->eof(); paid->moveNext())
            received = received + paid->field(0).toCurrency();
        f.total = total.toString();
        f.received = received.toString();
        f.balance = (total - received).toString();
        return f;
    }

    // Runs an entry of the list to a text file, the criteria chosen as
    // `choose` sets them; the file's text.
    QString run(const QString& title, const std::function<void()>& choose) {
        Glob_Init_Globals();
        choose();
        screen = ui::screen<frm_Reports>();
        screen->showScreen();
        const auto found = screen->lst_Reports->findItems(title, Qt::MatchExactly);
        EXPECT_FALSE(found.isEmpty()) << title.toStdString();
        if (found.isEmpty())
            return {};
        screen->lst_Reports->setCurrentItem(found.first());
        EXPECT_TRUE(screen->cmd_Do->isEnabled()) << boxes.boxTexts().join(u'|').toStdString();
        screen->opt_File->setChecked(true);
        screen->lst_OutputFileType->setCurrentRow(4); // Text
        screen->txt_Filename->setText(QStringLiteral("invoices"));
        screen->Set_Output_Extension();
        const QString out = Glob_Settings.Report_Dir + QStringLiteral("/invoices.txt");
        QFile::remove(out);
        screen->cmd_Do_Click();
        EXPECT_EQ(screen->txt_Status->text(), QStringLiteral("report finished OK - ") + out)
            << boxes.boxTexts().join(u'|').toStdString();
        const QString text = readFile(out);
        screen->unload();
        flushEvents();
        return text;
    }

    QPointer<frm_Reports> screen;
};

// Each entry with a choice that names lines of some invoices: the invoices
// printed are those of the term or date that hold such a line, and each
// prints every line it holds, its stored total, what was received on it and
// the balance that leaves. The choices are made so that the invoices hold
// lines the choice does not name (another course, a sibling, another exam,
// the show's cost per pupil), except where the entry makes the invoices for
// the choice alone.
TEST_F(WholeInvoices, EveryInvoicePrintedIsWholeWhateverTheCriteria) {
    const qint32 autumn = ids(QStringLiteral("SELECT Term_Id FROM Term_Dates WHERE Term_Name = "
                                             "'Autumn 2026'"))
                              .value(0);
    const qint32 spring = ids(QStringLiteral("SELECT Term_Id FROM Term_Dates WHERE Term_Name = "
                                             "'Spring 2027'"))
                              .value(0);
    ASSERT_GT(autumn, 0);
    ASSERT_GT(spring, 0);
    const qint32 course = 4;
    // A pupil whose autumn invoice holds a sibling's line too.
    const qint32 pupil =
        ids(QStringLiteral("SELECT Min(L.Inv_Line_Pupil_id) FROM Invoice_Lines L, Invoice_Lines "
                           "M WHERE L.Inv_Line_Inv_id = M.Inv_Line_Inv_id AND "
                           "L.Inv_Line_Pupil_id <> M.Inv_Line_Pupil_id"))
            .value(0);
    ASSERT_GT(pupil, 0);
    const qint32 show =
        ids(QStringLiteral("SELECT Exam_id FROM Exams WHERE Exam_Type = 2")).value(0);
    const qint32 exam =
        ids(QStringLiteral("SELECT Min(Exam_id) FROM Exams WHERE Exam_Type = 1")).value(0);
    ASSERT_GT(show, 0);
    ASSERT_GT(exam, 0);
    const auto dateOf = [](qint32 activity) {
        auto rs = DB_Database->openRecordset(
            QStringLiteral("SELECT Results_Date FROM Exam_Results WHERE Results_Exam_id = %1")
                .arg(activity),
            db::RecordsetType::Snapshot);
        return rs->field(0).toQDate();
    };
    const QDate showDay = dateOf(show), examDay = dateOf(exam);
    ASSERT_TRUE(showDay.isValid());
    ASSERT_TRUE(examDay.isValid());
    // The show has a cost per pupil; one of the exam's candidates takes
    // another exam that day.
    execute(QStringLiteral("UPDATE Standard_Values SET Show_Cost_per_Pupil = 3.17"));
    execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                           "Results_Date) SELECT Min(Results_Pupil_id), %1, %2 FROM Exam_Results "
                           "WHERE Results_Exam_id = %3")
                .arg(exam + 1)
                .arg(reportcriteria::sqlDate(examDay))
                .arg(exam));

    // A personal list that adds one entry to the shipped one: the term's
    // invoices printed again with a pupil chosen on the invoice lines (not
    // by family).
    const QString list = readFile(Glob_Settings.RepLst_File);
    const QString reprint = QStringLiteral("\"Invoices of a term, printed again\"");
    const qsizetype at = list.indexOf(reprint);
    ASSERT_GE(at, 0);
    QString entry = list.mid(list.lastIndexOf(u'\n', at) + 1);
    entry = entry.left(entry.indexOf(u'\n') + 1);
    entry.replace(reprint, QStringLiteral("\"Invoices of a term for chosen pupils\""));
    QStringList fields = entry.split(u',');
    ASSERT_EQ(fields.size(), 16);
    ASSERT_EQ(fields[9], QStringLiteral("14"));
    fields[0] = QStringLiteral("\"+\""); // added
    fields[1] = QStringLiteral("199");
    fields[9] = QStringLiteral("10");
    Glob_Settings.RepLst_File =
        writeText(QStringLiteral("personal.lst"), fields.join(u',').toUtf8());

    const struct Case {
        const char* name;
        const char* entry;
        std::function<void()> choose;
        // The invoices the choice names: of the term or date (an invoice's
        // condition) holding a line the choice names (a line's, "" any).
        QString invoice, line;
        bool otherLines; // they hold lines the choice does not name
        int answers;     // questions the run asks, answered No (go on)
    } cases[] = {
        {"a term's invoices with a course", "Invoices of a term, printed again",
         [&] {
             Glob_Sel_Terms.append(autumn);
             Glob_Sel_Courses.append(course);
         },
         QStringLiteral("I.Invoice_Term_Id = %1").arg(autumn),
         QStringLiteral("L.Inv_Line_Course_id = %1").arg(course), true, 0},
        {"a term's invoices with a pupil, by family", "Invoices of a term, printed again",
         [&] {
             Glob_Sel_Terms.append(autumn);
             Glob_Sel_Pupils.append(pupil);
         },
         QStringLiteral("I.Invoice_Term_Id = %1").arg(autumn),
         QStringLiteral("L.Inv_Line_Pupil_id = %1").arg(pupil), true, 0},
        {"a term's invoices with a pupil, on the lines", "Invoices of a term for chosen pupils",
         [&] {
             Glob_Sel_Terms.append(autumn);
             Glob_Sel_Pupils.append(pupil);
         },
         QStringLiteral("I.Invoice_Term_Id = %1").arg(autumn),
         QStringLiteral("L.Inv_Line_Pupil_id = %1").arg(pupil), true, 0},
        {"a term's invoices made with a course",
         "Invoices: make the term's invoices and print them",
         [&] {
             Glob_Sel_Terms.append(spring);
             Glob_Sel_Courses.append(course);
         },
         QStringLiteral("I.Invoice_Term_Id = %1").arg(spring),
         QStringLiteral("L.Inv_Line_Course_id = %1").arg(course), false, 0},
        {"the show's invoices made with the show",
         "Invoices: make the activity dates' invoices and print them",
         [&] {
             Glob_Sel_Activity_Dates.append(showDay);
             Glob_Sel_Exams.append(show);
         },
         QStringLiteral("I.Invoice_Activity_Date = %1").arg(reportcriteria::sqlDate(showDay)),
         QStringLiteral("L.Inv_Line_Exam_id = %1").arg(show), true, 0},
        {"the show's invoices with the show", "Invoices of activity dates, printed again",
         [&] {
             Glob_Sel_Activity_Dates.append(showDay);
             Glob_Sel_Exams.append(show);
         },
         QStringLiteral("I.Invoice_Activity_Date = %1").arg(reportcriteria::sqlDate(showDay)),
         QStringLiteral("L.Inv_Line_Exam_id = %1").arg(show), true, 0},
        {"the exam day's invoices made",
         "Invoices: make the activity dates' invoices and print them",
         [&] { Glob_Sel_Activity_Dates.append(examDay); },
         QStringLiteral("I.Invoice_Activity_Date = %1").arg(reportcriteria::sqlDate(examDay)),
         QString(), false, 0},
        {"the exam day's invoices with an exam", "Invoices of activity dates, printed again",
         [&] {
             Glob_Sel_Activity_Dates.append(examDay);
             Glob_Sel_Exams.append(exam);
         },
         QStringLiteral("I.Invoice_Activity_Date = %1").arg(reportcriteria::sqlDate(examDay)),
         QStringLiteral("L.Inv_Line_Exam_id = %1").arg(exam), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        for (int i = 0; i < c.answers; ++i)
            boxes.queueAnswer(ui::AnswerNo);
        const std::map<qint32, InvoiceFigures> printed =
            printedInvoices(run(QString::fromLatin1(c.entry), c.choose));
        const QString named = QStringLiteral("FROM Invoices I, Invoice_Lines L WHERE "
                                             "L.Inv_Line_Inv_id = I.Invoice_id AND ") +
                              c.invoice +
                              (c.line.isEmpty() ? QString() : QStringLiteral(" AND ") + c.line);
        const QList<qint32> chosen = ids(QStringLiteral("SELECT DISTINCT I.Invoice_id ") + named +
                                         QStringLiteral(" ORDER BY I.Invoice_id"));
        ASSERT_FALSE(chosen.isEmpty());
        QList<qint32> printedIds;
        for (const auto& [id, figures] : printed)
            printedIds << id;
        EXPECT_EQ(printedIds, chosen);
        if (c.otherLines) {
            const QString theirLines =
                QStringLiteral("SELECT Count(*) FROM Invoice_Lines M WHERE "
                               "M.Inv_Line_Inv_id IN (SELECT I.Invoice_id ") +
                named + QStringLiteral(")");
            EXPECT_GT(ids(theirLines).value(0),
                      ids(theirLines + QStringLiteral(" AND ") +
                          QString(c.line).replace(QStringLiteral("L."), QStringLiteral("M.")))
                          .value(0))
                << "no invoice holds a line the choice does not name";
        }
        for (const auto& [id, figures] : printed) {
            SCOPED_TRACE(id);
            const InvoiceFigures held = stored(id);
            EXPECT_EQ(figures.total, held.total);
            EXPECT_EQ(figures.received, held.received);
            EXPECT_EQ(figures.balance, held.balance);
            EXPECT_EQ(sumOf(figures.lines), figures.total);
            QStringList printedLines = figures.lines, heldLines = held.lines;
            printedLines.sort();
            heldLines.sort();
            EXPECT_EQ(printedLines, heldLines);
        }
        EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    }
}

} // namespace
