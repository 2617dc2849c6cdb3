// The default invoicing scripts as they ship ("CrsCosts.sql", "InTerms.sql",
// "InActDts.sql"): in the script runner's format, and the course costs they
// work out on the fixture school for the rules the runs rely on. The runs
// themselves are hand-checked through the screen (frm_Auto_Invoice_test).
#include "invoicing/tests/auto_invoicing_test_support.h"

#include "invoicing/autoinvoicing.h"

#include "datastore/Global_Run_SQL.h"
#include "platform/db/tests/analysed_rows.h"
#include "platform/ui/ending.h"
#include "services/Globals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace invoicing_test;

namespace {

class DefaultScripts : public AutoInvoiceTest {
protected:
    // The work tables of a run for these terms and courses (none: all) and
    // every pupil.
    void choose(std::initializer_list<int> terms, std::initializer_list<int> courses = {}) {
        Glob_Sel_Terms.reset();
        for (int t : terms)
            Glob_Sel_Terms.append(t);
        Glob_Sel_Courses.reset();
        for (int c : courses)
            Glob_Sel_Courses.append(c);
        autoinvoicing::fillWorkTables(false);
    }
    // Course title, term name, cost.
    Rows costs() {
        return rows(QStringLiteral(
            "SELECT C.Course_Title, D.Term_Name, T.Tmp_Cost FROM (Tmp_CourseCosts T INNER JOIN "
            "Courses C ON T.Tmp_Course_id = C.Course_id) INNER JOIN Term_Dates D ON "
            "T.Tmp_Term_id = D.Term_Id ORDER BY C.Course_Title, D.Term_Start"));
    }
    void runCosts() {
        QString result;
        EXPECT_TRUE(Run_SQL_Script(defaultScript("CrsCosts.sql"), result));
        EXPECT_EQ(result, "Course costs set up Script successfully applied");
    }
};

TEST_F(DefaultScripts, AreInTheScriptRunnersFormat) {
    for (const char* name : {"CrsCosts.sql", "InTerms.sql", "InActDts.sql"}) {
        SCOPED_TRACE(name);
        QFile file(defaultScript(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Lines end with CR LF, as the format's files always have (the
        // runner reads a line feed or a carriage return alone alike).
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
        EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));
        const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        QString command;
        QString display;
        int commands = 0;
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QStringLiteral("comment")))
                continue;
            if (line.startsWith(QStringLiteral("display "))) {
                display = line.mid(8);
                continue;
            }
            command += line + QLatin1Char(' ');
            if (!line.contains(QLatin1Char(';')))
                continue;
            // Statements begin with a letter the runner knows; stored queries
            // are called by name, and each line holds at most one ";".
            EXPECT_EQ(line.count(QLatin1Char(';')), 1) << line.toStdString();
            EXPECT_TRUE(line.endsWith(QLatin1Char(';'))) << line.toStdString();
            EXPECT_TRUE(QStringLiteral("DIQU").contains(command.at(0))) << command.toStdString();
            command.clear();
            ++commands;
        }
        EXPECT_TRUE(command.trimmed().isEmpty()) << "text after the last \";\"";
        EXPECT_GE(commands, 4);
        EXPECT_FALSE(display.isEmpty()) << "the last display text";
    }
}

TEST_F(DefaultScripts, CostsAreWorkedOutForTheChosenTermsAndCoursesOnly) {
    choose({school.autumn});
    runCosts();
    // The suppressed and the cancelled course have none.
    EXPECT_EQ(costs(), (Rows{{"Ballet 1", "Autumn 2024", "80"},
                             {"Jazz", "Autumn 2024", "40"},
                             {"Tap 1", "Autumn 2024", "135"}}));
    choose({school.autumn, school.spring}, {school.tap, school.jazz});
    runCosts();
    // Jazz has no lessons in spring, so no fixed cost either.
    EXPECT_EQ(costs(), (Rows{{"Jazz", "Autumn 2024", "40"},
                             {"Tap 1", "Autumn 2024", "135"},
                             {"Tap 1", "Spring 2025", "150"}}));
}

TEST_F(DefaultScripts, WithoutADefaultRateOnlyPricesAndFixedCostsCount) {
    execute(QStringLiteral("UPDATE Standard_Values SET Deflt_Course_Hourly_Rate = 0"));
    execute(QStringLiteral("UPDATE Courses SET Course_Type = 'Beginners' WHERE Course_id = %1")
                .arg(school.tap));
    choose({school.autumn, school.spring});
    runCosts();
    // Tap has no price and a type that is no number: 0, which the cost check
    // asks about; Jazz's type is its cost in the term it has lessons in.
    EXPECT_EQ(costs(), (Rows{{"Ballet 1", "Autumn 2024", "80"},
                             {"Ballet 1", "Spring 2025", "72"},
                             {"Jazz", "Autumn 2024", "40"},
                             {"Tap 1", "Autumn 2024", "0"},
                             {"Tap 1", "Spring 2025", "0"}}));
    QStringList titles;
    ASSERT_TRUE(autoinvoicing::uncostedCourses(titles));
    EXPECT_EQ(titles, QStringList({"Jazz", "Tap 1"}));
}

// A course's Alternative Costing holds its fixed cost for a term when it
// holds a number: the term run bills it as the office writes numbers, with
// its decimal and group signs, its digits and its currency, whichever the
// office (a text of an English office, "150.50", bills alike there); a text
// that is no number there bills the lesson cost (Jazz: 9 hours at 20).
TEST_F(DefaultScripts, AlternativeCostingIsBilledAsTheOfficeWritesNumbers) {
    struct Written {
        const char* office;
        QString text;
        const char* billed;
    };
    QList<Written> written;
    for (const char* name : {"de_DE", "de_CH", "fr_FR", "ar_EG", "en_GB"}) {
        const QLocale office{QString::fromLatin1(name)};
        written << Written{name, office.toString(150.5, 'f', 2), "150.5"}
                << Written{name, office.toString(1500.5, 'f', 2), "1500.5"}
                << Written{name, office.toCurrencyString(1500.5), "1500.5"}
                << Written{name, QStringLiteral("Ballet 2"), "180"};
    }
    // As a keyboard types the group signs.
    written << Written{"de_CH", QStringLiteral("1'500.50"), "1500.5"}
            << Written{"fr_FR", QStringLiteral("1 500,50"), "1500.5"}
            << Written{"en_GB", QStringLiteral("150,50"), "180"};
    for (const Written& w : std::as_const(written)) {
        SCOPED_TRACE(w.office + (" \"" + w.text.toStdString() + "\""));
        useLocale(QLocale(QString::fromLatin1(w.office)));
        removeTermInvoices();
        execute(QStringLiteral("UPDATE Courses SET Course_Type = '%1' WHERE Course_id = %2")
                    .arg(QString(w.text).replace(u'\'', QStringLiteral("''")))
                    .arg(school.jazz));
        Glob_Sel_Terms.reset();
        Glob_Sel_Terms.append(school.autumn);
        autoinvoicing::fillWorkTables(false);
        ASSERT_EQ(autoinvoicing::termRun({}).end, autoinvoicing::RunEnd::Done)
            << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT L.Amount FROM Invoice_Lines L INNER JOIN Invoices I "
                                      "ON L.Inv_Line_Inv_id = I.Invoice_id WHERE "
                                      "I.Invoice_Term_Id IS NOT NULL AND L.Inv_Line_Course_id = %1")
                           .arg(school.jazz)),
                  (Rows{{w.billed}, {w.billed}}));
    }
    useLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

TEST_F(DefaultScripts, APriceIsExactToTheCent) {
    // Prices are stored in single precision; the costs and the lines are
    // exact money all the same.
    execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = 7.35 WHERE Course_id = %1")
                .arg(school.ballet));
    execute(QStringLiteral("UPDATE Exams SET Exam_Price = 12.99 WHERE Exam_id = %1")
                .arg(school.balletGrade1));
    choose({school.autumn}, {school.ballet});
    runCosts();
    EXPECT_EQ(costs(), (Rows{{"Ballet 1", "Autumn 2024", "73.5"}}));
    removeTermInvoices();
    QString result;
    ASSERT_TRUE(Run_SQL_Script(defaultScript("InTerms.sql"), result));
    EXPECT_EQ(rows(QStringLiteral("SELECT Sum(Amount) FROM Invoice_Lines L INNER JOIN Invoices I "
                                  "ON L.Inv_Line_Inv_id = I.Invoice_id WHERE I.Invoice_Term_Id "
                                  "IS NOT NULL")),
              (Rows{{"220.5"}}));

    Glob_Sel_Activity_Dates.append(school.examDay);
    Glob_Sel_Exams.append(school.balletGrade1);
    autoinvoicing::fillWorkTables(false);
    ASSERT_TRUE(Run_SQL_Script(defaultScript("InActDts.sql"), result));
    EXPECT_EQ(rows(QStringLiteral("SELECT Description, Amount FROM Invoice_Lines WHERE "
                                  "Inv_Line_Type = 1 AND Amount <> 25 ORDER BY Description")),
              (Rows{{"Alice's Ballet Grade 1", "12.99"}, {"Bob's Ballet Grade 1", "12.99"}}));
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// The work tables a run's statements start from carry the planner's
// statistics of the rows each selection puts there: planned without them
// (or on a former selection's), the activity run of a day the whole school
// is entered for takes minutes rather than a second.
TEST_F(DefaultScripts, EachFillGivesTheWorkTablesTheStatisticsOfItsRows) {
    const auto held = [&](const char* table) {
        return rows(QStringLiteral("SELECT Count(*) FROM %1").arg(QString::fromLatin1(table)))
            .front()[0]
            .toLongLong();
    };
    struct Fill {
        const char* what;
        std::function<void()> choose;
    };
    const Fill fills[] = {
        {"every pupil on the exam day", [&] { Glob_Sel_Activity_Dates.append(school.examDay); }},
        {"one pupil on one exam", [&] { Glob_Sel_Pupils.append(school.alice); }},
    };
    long long before = -1;
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.what);
        f.choose();
        autoinvoicing::fillWorkTables(false);
        for (const char* table : {"Tmp_Activities", "Tmp_Pupils"}) {
            ASSERT_GT(held(table), 0) << table;
            EXPECT_EQ(dbtest::analysedRows(path, table), held(table)) << table;
        }
        EXPECT_NE(held("Tmp_Pupils"), before);
        before = held("Tmp_Pupils");
    }
}

// An ending signal while one statement of a run takes long (a show day
// invoiced for a whole school) stops that statement at once: the run is
// undone whole and returns within a second of the signal, not when the
// statement would have ended. The statement here is the shipped activity
// script's with one more that counts pairings of the pupils for seconds,
// run after the invoices and their lines are made; the signal comes at a
// random moment in it.
TEST_F(DefaultScripts, AnEndingSignalStopsALongStatementAtOnceAndTheRunStoresNothing) {
    ui::watchEndingSignals();
    Glob_Sel_Activity_Dates.append(school.examDay);
    autoinvoicing::fillWorkTables(false);
    const QStringList before = dumpInvoicing();

    // Enough pairings of the fixture's pupils to take several times longer
    // than the signal waits.
    const long long pupils =
        rows(QStringLiteral("SELECT Count(*) FROM Pupils")).front()[0].toLongLong();
    ASSERT_GE(pupils, 2);
    QStringList from;
    for (long long pairings = 1; pairings < 1'000'000'000LL; pairings *= pupils)
        from << QStringLiteral("Pupils P%1").arg(from.size());
    QFile shipped(defaultScript("InActDts.sql"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(shipped.readAll()).split(QStringLiteral("\r\n"));
    qsizetype display = lines.size() - 1;
    while (display > 0 && !lines.at(display).startsWith(QLatin1String("display ")))
        --display;
    ASSERT_GT(display, 0);
    lines.insert(display, QStringLiteral("UPDATE Holidays SET Day_Off = Day_Off WHERE (SELECT "
                                         "Count(*) FROM %1) < 0;")
                              .arg(from.join(QStringLiteral(", "))));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString script = writeScript(QStringLiteral("long.sql"), lines);

    // In nanoseconds: a statement stopped at once returns within the
    // millisecond the signal came in.
    std::atomic<long long> signalledAt{0};
    QElapsedTimer clock;
    clock.start();
    const int delayMs = QRandomGenerator::global()->bounded(300, 1500);
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        signalledAt = clock.nsecsElapsed();
        ::kill(::getpid(), SIGTERM);
    });
    QString result;
    const bool ran = Run_SQL_Script(script, result);
    const long long returnedAt = clock.nsecsElapsed();
    signaller.join();

    SCOPED_TRACE(QStringLiteral("signal after %1 ms").arg(delayMs).toStdString());
    EXPECT_FALSE(ran);
    EXPECT_EQ(result, "Script file abandoned and all changes undone");
    EXPECT_TRUE(ui::endingRequested());
    EXPECT_GT(returnedAt, signalledAt.load());
    EXPECT_LT(returnedAt - signalledAt.load(), 1'000'000'000LL);
    EXPECT_EQ(dumpInvoicing(), before);
    // The ending path's own statements run, long ones too: the signal was
    // heard, and only the statement it came in was stopped.
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Generated = 2")),
              (Rows{{"0"}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM Pupils A, Pupils B, Pupils C, Pupils D")),
              (Rows{{QString::number(pupils * pupils * pupils * pupils)}}));
}

} // namespace
