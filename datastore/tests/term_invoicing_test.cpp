// A term run as the automated-invoicing screen makes it: the work tables
// filled for one term, then the default course-cost and term-invoicing
// scripts as they ship ("CrsCosts.sql" and "InTerms.sql" of
// invoicing/scripts) run through the script runner on the fixture school.
// Every amount is lessons times price, holidays already taken out of the
// lessons: Ballet 1 costs 8 a lesson on Mondays (10 in autumn, 9 in spring
// for the 17 Feb holiday), Tap 1 has no price and costs 20 an hour for 45
// minutes on Wednesdays (9 in autumn for the 30 Oct holiday, 10 in spring),
// Jazz has the fixed cost 40 in its type and lessons only in autumn; Modern
// is suppressed and Drama cancelled.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/Global_Run_SQL.h"
#include "datastore/tests/rules_support.h"

#include "platform/db/transaction.h"
#include "platform/ui/files.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/testing/textfiles.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using rules_test::SchoolFixture;
using Rows = std::vector<QStringList>;

QString sampleScript(const char* name) {
    return QStringLiteral(BREVALTO_SCRIPT_FIXTURES "/../../../invoicing/scripts/") +
           QString::fromLatin1(name);
}

const QString CostsDone = QStringLiteral("Course costs set up Script successfully applied");
const QString InvoicesDone = QStringLiteral("Term invoices raised Script successfully applied");

class TermInvoicing : public SchoolFixture {
protected:
    void exec(const QString& sql) { database().execute(sql, db::dbFailOnError); }

    Rows rows(const QString& sql) {
        Rows out;
        std::unique_ptr<db::Recordset> rs =
            database().openRecordset(sql, db::RecordsetType::Snapshot);
        while (!rs->eof()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const db::Value v = rs->field(i);
                cells << (v.isNull() ? QStringLiteral("~") : v.toString());
            }
            out.push_back(cells);
            rs->moveNext();
        }
        rs->close();
        return out;
    }

    // Earlier invoices of the terms go, with their lines and receipts, as
    // the screen's term deletion would take them; the others stay.
    void removeTermInvoices() {
        const QString ofTerms =
            QStringLiteral("(SELECT Invoice_id FROM Invoices WHERE Invoice_Term_Id IS NOT NULL)");
        exec("DELETE FROM Receipts WHERE Receipt_Invoice_id IN " + ofTerms);
        exec("DELETE FROM Invoice_Lines WHERE Inv_Line_Inv_id IN " + ofTerms);
        exec(QStringLiteral("DELETE FROM Invoices WHERE Invoice_Term_Id IS NOT NULL"));
    }

    // The screen's selection for a term run: the one chosen term, the
    // chosen courses (none: every course), every pupil with its family.
    void choose(int term, const std::vector<int>& courses) {
        ASSERT_TRUE(DB_Clear_Tmp_Tables());
        exec(QStringLiteral("INSERT INTO Tmp_Terms (Tmp_Term_id) VALUES (%1)").arg(term));
        if (courses.empty())
            exec(QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) SELECT Course_id FROM "
                                "Courses"));
        for (int course : courses)
            exec(QStringLiteral("INSERT INTO Tmp_Courses (Tmp_Course_id) VALUES (%1)").arg(course));
        exec(QStringLiteral("INSERT INTO Tmp_Pupils (Tmp_Pupil_id, Tmp_Family_id) SELECT "
                            "Pupil_id, Pupil_Family_id FROM Pupils"));
    }

    // Course title, term name, cost.
    Rows costs() {
        return rows(QStringLiteral(
            "SELECT C.Course_Title, D.Term_Name, T.Tmp_Cost FROM (Tmp_CourseCosts T INNER JOIN "
            "Courses C ON T.Tmp_Course_id = C.Course_id) INNER JOIN Term_Dates D ON "
            "T.Tmp_Term_id = D.Term_Id ORDER BY C.Course_Title, D.Term_Start"));
    }

    // Family, reason, generation mark, number of lines and total of the
    // term's invoices.
    Rows invoices(int term) {
        return rows(QStringLiteral(
                        "SELECT F.Family_Name, I.Invoice_Reason, I.Invoice_Generated, "
                        "Count(L.Invoice_Line_id) AS Lines, Sum(L.Amount) AS Total FROM "
                        "(Invoices I INNER JOIN Families F ON I.Invoice_Family_Id = F.Family_id) "
                        "LEFT JOIN Invoice_Lines L ON L.Inv_Line_Inv_id = I.Invoice_id WHERE "
                        "I.Invoice_Term_Id = %1 GROUP BY I.Invoice_id, F.Family_Name, "
                        "I.Invoice_Reason, I.Invoice_Generated ORDER BY F.Family_Name")
                        .arg(term));
    }

    // Family, kind, description, amount of the term's lines.
    Rows lines(int term) {
        return rows(
            QStringLiteral("SELECT F.Family_Name, L.Inv_Line_Type, L.Description, L.Amount FROM "
                           "(Invoice_Lines L INNER JOIN Invoices I ON L.Inv_Line_Inv_id = "
                           "I.Invoice_id) INNER JOIN Families F ON I.Invoice_Family_Id = "
                           "F.Family_id WHERE I.Invoice_Term_Id = %1 ORDER BY F.Family_Name, "
                           "L.Description")
                .arg(term));
    }

    Rows otherInvoices() {
        return rows(QStringLiteral("SELECT Invoice_id, Invoice_Reason FROM Invoices WHERE "
                                   "Invoice_Term_Id IS NULL ORDER BY Invoice_id"));
    }

    void runTerm() {
        QString result;
        EXPECT_TRUE(Run_SQL_Script(sampleScript("CrsCosts.sql"), result));
        EXPECT_EQ(result, CostsDone);
        EXPECT_TRUE(Run_SQL_Script(sampleScript("InTerms.sql"), result));
        EXPECT_EQ(result, InvoicesDone);
    }

    // What a term run and an activity run say and store with the three
    // scripts that script() names: the result texts, then costs, invoices
    // and lines, all undone afterwards; done tells whether every run
    // succeeded.
    Rows runAll(const std::function<QString(const char*)>& script, bool& done) {
        db::Transaction trans(*DB_Workspace);
        removeTermInvoices();
        choose(school.autumn, {});
        exec(QStringLiteral("INSERT INTO Tmp_Activities (Tmp_Activity_id, Tmp_Date) SELECT "
                            "DISTINCT Results_Exam_id, Results_Date FROM Exam_Results"));
        const QStringList before = dump();
        done = true;
        Rows stored;
        for (const char* name : {"CrsCosts.sql", "InTerms.sql", "InActDts.sql"}) {
            QString result;
            done = Run_SQL_Script(script(name), result) && done;
            stored.push_back({result});
        }
        const Rows costed = costs();
        stored.insert(stored.end(), costed.begin(), costed.end());
        for (const Rows& more :
             {invoices(school.autumn), lines(school.autumn),
              rows(QStringLiteral("SELECT F.Family_Name, I.Invoice_Reason, L.Description, L.Amount "
                                  "FROM (Invoice_Lines L INNER JOIN Invoices I ON "
                                  "L.Inv_Line_Inv_id = I.Invoice_id) INNER JOIN Families F ON "
                                  "I.Invoice_Family_Id = F.Family_id WHERE "
                                  "I.Invoice_Activity_Date IS NOT NULL ORDER BY F.Family_Name, "
                                  "I.Invoice_Reason, L.Description"))})
            stored.insert(stored.end(), more.begin(), more.end());
        if (!done) {
            EXPECT_EQ(dump(), before) << "a failed run stores nothing";
        }
        trans.rollback();
        return stored;
    }
};

struct TermCase {
    const char* name;
    bool spring;
    bool balletOnly;
    Rows costs;
    Rows invoices;
    Rows lines;
};

TEST_F(TermInvoicing, OneInvoicePerFamilyAndALinePerPupilAndCourse) {
    const std::vector<TermCase> cases = {
        // Dyer's only pupil is on the suppressed course: no invoice.
        {"autumn, every course",
         false,
         false,
         {{"Ballet 1", "Autumn 2024", "80"},
          {"Jazz", "Autumn 2024", "40"},
          {"Tap 1", "Autumn 2024", "135"}},
         {{"Adams", "Invoice for Autumn 2024", "0", "4", "335"},
          {"Brown", "Invoice for Autumn 2024", "0", "2", "215"},
          {"Clark", "Invoice for Autumn 2024", "0", "1", "40"}},
         {{"Adams", "3", "Alice's Ballet 1", "80"},
          {"Adams", "3", "Alice's Tap 1", "135"},
          {"Adams", "3", "Arthur's Ballet 1", "80"},
          {"Adams", "3", "Arthur's Jazz", "40"},
          {"Brown", "3", "Bella's Tap 1", "135"},
          {"Brown", "3", "Bob's Ballet 1", "80"},
          {"Clark", "3", "Cara's Jazz", "40"}}},
        // Jazz has no lessons in spring, so Clark has nothing to pay.
        {"spring, every course",
         true,
         false,
         {{"Ballet 1", "Spring 2025", "72"}, {"Tap 1", "Spring 2025", "150"}},
         {{"Adams", "Invoice for Spring 2025", "0", "3", "294"},
          {"Brown", "Invoice for Spring 2025", "0", "2", "222"}},
         {{"Adams", "3", "Alice's Ballet 1", "72"},
          {"Adams", "3", "Alice's Tap 1", "150"},
          {"Adams", "3", "Arthur's Ballet 1", "72"},
          {"Brown", "3", "Bella's Tap 1", "150"},
          {"Brown", "3", "Bob's Ballet 1", "72"}}},
        // Clark's pupil is registered, but not on the chosen course.
        {"autumn, Ballet only",
         false,
         true,
         {{"Ballet 1", "Autumn 2024", "80"}},
         {{"Adams", "Invoice for Autumn 2024", "0", "2", "160"},
          {"Brown", "Invoice for Autumn 2024", "0", "1", "80"}},
         {{"Adams", "3", "Alice's Ballet 1", "80"},
          {"Adams", "3", "Arthur's Ballet 1", "80"},
          {"Brown", "3", "Bob's Ballet 1", "80"}}},
    };
    removeTermInvoices();
    const Rows others = otherInvoices();
    ASSERT_EQ(others.size(), 4u);
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int term = c.spring ? school.spring : school.autumn;
        choose(term, c.balletOnly ? std::vector<int>{school.ballet} : std::vector<int>{});
        runTerm();
        // Costs are worked out for the chosen term and courses only.
        EXPECT_EQ(costs(), c.costs);
        EXPECT_EQ(invoices(term), c.invoices);
        EXPECT_EQ(lines(term), c.lines);
        // Invoices made by hand without lines (Dyer's, the deposit) are not
        // the run's to remove.
        EXPECT_EQ(otherInvoices(), others);
        removeTermInvoices();
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(TermInvoicing, ASecondRunOfTheSameTermIsRefusedWhole) {
    removeTermInvoices();
    choose(school.autumn, {});
    runTerm();
    const QStringList before = dump();

    // The cost script can run again; the term script stops on the invoices
    // that are already there and undoes everything it did.
    boxes.queueAnswer(ui::AnswerOk);
    QString result;
    EXPECT_TRUE(Run_SQL_Script(sampleScript("CrsCosts.sql"), result));
    EXPECT_FALSE(Run_SQL_Script(sampleScript("InTerms.sql"), result));
    EXPECT_EQ(result, QStringLiteral("Script file abandoned and all changes undone"));
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("The data cannot be inserted because there are already "
                                         "records there.\r\nDelete the old records first, then "
                                         "try again.")});
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

// The three scripts as a school saves them after adapting them: with the
// line ends of whatever editor it used, and perhaps without the opening
// comment. Each runs whole, as the scripts as they ship do, or the run fails
// storing nothing; never a part of it.
TEST_F(TermInvoicing, TheScriptsRunAlikeWithEveryLineEnd) {
    struct LineEnd {
        const char* name;
        std::function<QByteArray(int)> end; // the end of the line of that number
    };
    const LineEnd lineEnds[] = {
        {"CR LF", [](int) { return QByteArray("\r\n"); }},
        {"LF", [](int) { return QByteArray("\n"); }},
        {"CR", [](int) { return QByteArray("\r"); }},
        {"mixed", [](int n) { return QByteArray(n % 3 == 0   ? "\r\n"
                                                : n % 3 == 1 ? "\n"
                                                             : "\r"); }},
    };
    const QString folder = tempPath(QStringLiteral("adapted"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The script as shipped, its lines ended anew, the opening comment lines
    // kept or left out.
    auto adapted = [&](const char* name, const LineEnd& lineEnd, bool comment) {
        QFile shipped(sampleScript(name));
        EXPECT_TRUE(shipped.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = shipped.readAll().split('\n');
        QByteArray bytes;
        bool opening = true;
        int n = 0;
        // The shipped file ends with a line end: nothing follows the last.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            opening = opening && line.startsWith("comment");
            if (opening && !comment)
                continue;
            bytes += line + lineEnd.end(n++);
        }
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    };
    bool shippedDone = false;
    const Rows shipped = runAll([](const char* name) { return sampleScript(name); }, shippedDone);
    ASSERT_TRUE(shippedDone);
    ASSERT_GE(shipped.size(), 15u);
    for (const LineEnd& lineEnd : lineEnds) {
        for (const bool comment : {true, false}) {
            SCOPED_TRACE(std::string(lineEnd.name) + (comment ? ", opening comment" : ", none"));
            boxes.clear();
            bool done = false;
            const Rows stored =
                runAll([&](const char* name) { return adapted(name, lineEnd, comment); }, done);
            EXPECT_TRUE(done);
            EXPECT_EQ(stored, shipped);
            EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
        }
    }
}

// The three scripts as an editor may save them: with a byte-order mark
// (UTF-8, or UTF-16 either way round, saved with it, twice or without it),
// two files joined into one, or ending with Ctrl-Z, the end-of-file mark of
// older systems (once, as padding, or with line ends and blanks after it),
// every form the other readers of a school's files read too. Each runs as
// the scripts as they ship do. A file with a character no script may hold
// where the runner meets it (a NUL at its end, text after its Ctrl-Z, a
// Ctrl-Z where its second line starts, a byte short of a UTF-16 character)
// is no script as written: it fails storing nothing, and the report names
// the character in words, for no reader can see it, and the line it is on.
TEST_F(TermInvoicing, TheScriptsRunAlikeWhateverTheirFirstAndLastBytes) {
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&)> saved; // from the bytes as shipped
        const char* named; // the character the refusal names; none: the run succeeds
        bool atTheEnd = false;
    };
    std::vector<Case> cases;
    for (const ui::testing::SavedAs& form : ui::testing::firstAndLastBytes())
        cases.push_back({form.name, form.saved, nullptr});
    for (const ui::testing::UnreadableAs& form : ui::testing::unreadableBytes())
        cases.push_back({form.name, form.saved, form.named, form.atTheEnd});
    const QString folder = tempPath(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(folder));
    bool shippedDone = false;
    const Rows shipped = runAll([](const char* name) { return sampleScript(name); }, shippedDone);
    ASSERT_TRUE(shippedDone);
    ASSERT_GE(shipped.size(), 15u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The line the character is on in each script, as the runner counts
        // them: the script's lines, then what was added after the last.
        QList<int> lines;
        const auto saved = [&](const char* name) {
            QFile source(sampleScript(name));
            EXPECT_TRUE(source.open(QIODevice::ReadOnly));
            const QByteArray shippedBytes = source.readAll();
            EXPECT_TRUE(shippedBytes.endsWith('\n'));
            const QByteArray bytes = c.saved(shippedBytes);
            lines << (c.atTheEnd
                          ? int(QByteArray(shippedBytes).replace("\r\n", "\n").count('\n')) + 1
                          : 2);
            const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            return path;
        };
        if (c.named)
            boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk, ui::AnswerOk});
        bool done = false;
        const Rows stored = runAll(saved, done);
        if (!c.named) {
            EXPECT_TRUE(done);
            EXPECT_EQ(stored, shipped);
            EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
            continue;
        }
        EXPECT_FALSE(done);
        ASSERT_EQ(boxes.boxTexts().size(), 3) << boxes.boxTexts().join(u'|').toStdString();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(boxes.boxTexts()[i],
                      QStringLiteral("Invalid line in file on line %1, which holds %2")
                          .arg(lines.value(i))
                          .arg(QLatin1String(c.named)));
        }
    }
}

} // namespace
