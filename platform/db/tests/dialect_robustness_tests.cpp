// Outside text never crashes the dialect layer: whatever a script file or a
// stored query holds, every step fails with an EngineError or works. The
// inputs below are those fuzzing found at fault; the mutation loop keeps
// looking, from a fixed seed, on every run.
#include "platform/db/fuzz/dialect_harness.h"
#include "platform/db/fuzz/dialect_mutator.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

dialect_fuzz::Harness& harness() {
    static dialect_fuzz::Harness* h = new dialect_fuzz::Harness;
    return *h;
}

// The error a statement's translation raises, 0 when it translates.
int translationError(const QString& sql, QString* description = nullptr) {
    try {
        db::dialect::translate(sql, *harness().database().impl());
    } catch (const db::EngineError& e) {
        if (description) {
            *description = e.description();
        }
        return e.number();
    }
    return 0;
}

struct Found {
    const char* sql;
    int error;         // what translating it raises; 0: it translates and runs
    const char* named; // what the message names
};

// Inputs that crashed, overflowed, or translated into SQL that SQLite then
// refused (a statement half-accepted is what the layer must never do).
const Found kFound[] = {
    // ON of a join naming a table of the FROM list outside that join.
    {"SELECT DISTINCT S.Show_Cost_per_Pupil, I.invoice_id FROM Standard_Values AS S, "
     "(Tmp_Activities AS A INNER JOIN Exams AS E ON A.Tmp_Activity_id = E.Exam_id) "
     "INNER JOIN Invoices AS I ON A.Tmp_Date = I.Invoice_Date AND Show_Cost_per_Pupil <> 0",
     3296, "Show_Cost_per_Pupil"},
    {"SELECT * FROM Families AS F, Pupils AS P INNER JOIN Invoices AS I "
     "ON F.Family_id = I.Invoice_Family_Id",
     3296, "F.Family_id"},
    {"SELECT * FROM Families AS F INNER JOIN Pupils AS P ON P.Pupil_Family_Id = I.Invoice_id "
     "INNER JOIN Invoices AS I ON I.Invoice_Family_Id = F.Family_id",
     3296, "I.Invoice_id"},
    // HAVING on a query with no GROUP BY and no aggregate among its fields.
    {"DELETE * FROM Invoices WHERE Invoice_id in (SELECT I.Invoice_id FROM (Invoices AS I "
     "LEFT JOIN Invoice_Lines ON I.Invoice_id = Invoice_Lines.Inv_Line_Inv_id) INNER JOIN "
     "(Invoices AS J LEFT JOIN Receipts ON J.Invoice_id = Receipts.receipt_invoice_id) ON "
     "I.iInvoice_Lines.Inv_line_inv_id HAVING Receipts.receipt_invoice_id Is Null AND "
     "Invoice_Lines.Inv_Line_Inv_id Is Null)",
     3122, "I.Invoice_id"},
    {"PARAMETERS par_Pupil_Id Long; SELECT R.Results_Pupil_id, E.Exam_Dance, E.Exam_Level "
     "HAVING max(E.Exam_Level) ORDER BY E.Exam_Dance;",
     3122, "R.Results_Pupil_id"},
    {"SELECT count(*) FROM Families HAVING count(*) > 0", 0, ""},
    // A minus before True (-1) or a date before 1900 made "--", which
    // SQLite reads as a comment swallowing the rest of the statement.
    {"SELECT R.Results_Mark, R.Resu--------True--------Dance;", 0, ""},
    {"SELECT -True, - #1/1/1800#, Family_Name FROM Families WHERE Family_id = 1", 0, ""},
    {"UPDATE Families SET Family_Marker = -True WHERE Family_id = 1", 0, ""},
    // TOP beyond an int (was undefined behaviour converting it).
    {"SELECT TOP 99999999999 * FROM Families", 3141, "99999999999"},
    // A token holding "%1" is named as written, and the position stays.
    {"SELECT [x%1y FROM Families", 3075, "[x%1y FROM Families"},
    {"SELECT 'a%1' 'b%2' FROM Families", 3075, "\"b%2\""},
};

TEST(DialectRobustness, InputsFoundByFuzzing) {
    for (const Found& f : kFound) {
        const QString sql = QString::fromUtf8(f.sql);
        SCOPED_TRACE(f.sql);
        QString description;
        EXPECT_EQ(translationError(sql, &description), f.error);
        if (f.error != 0) {
            EXPECT_TRUE(description.contains(QString::fromUtf8(f.named)))
                << description.toStdString();
            EXPECT_TRUE(description.contains(QStringLiteral("(position ")))
                << description.toStdString();
        }
        const std::optional<QString> fault = harness().check(sql);
        EXPECT_FALSE(fault) << fault.value_or(QString()).toStdString();
    }
}

// Values far outside what a function's argument can hold: each converted
// to a 64-bit or 32-bit integer unchecked (undefined behaviour, caught by the
// sanitizer) or wrapped round silently. Now each fails with the engine's
// error, or works.
TEST(DialectRobustness, FunctionArgumentsOutOfRange) {
    const struct {
        const char* expr;
        int error; // 0: a value comes back
    } cases[] = {
        {"Left(Family_Name, 1e300)", 6},
        {"Mid(Family_Name, 1, 1e19)", 6},
        {"Space(-1e300)", 6},
        {"DateAdd('d', 1e300, #1/1/2020#)", 6},
        {"DateAdd('q', 1431655766, #1/1/2020#)", 5}, // was 2 months on, wrapped round
        {"DateAdd('d', 3000000, #1/1/2020#)", 5},    // past 31 December 9999
        {"DateAdd('s', 1, #1/1/2020#)", 0},
        {"DateSerial(1e20, 1, 1)", 6},
        {"DateSerial(2026, 1e300, 1)", 6},
        {"Year(1e300)", 6},
        {"Weekday(-1e300)", 6},
        {"CDate(1e300)", 6},
        {"1e300 \\ 3", 6},
        {"7 \\ 2", 0},
        {"CLng(1e308 * 10)", 6},
        {"Abs(-9223372036854775807 - 1)", 0},
        {"format(1e300, 'yyyy')", 0},
    };
    auto& db = harness().database();
    for (const auto& c : cases) {
        const QString sql =
            QStringLiteral("SELECT %1 FROM Families").arg(QString::fromUtf8(c.expr));
        SCOPED_TRACE(sql.toStdString());
        int error = 0;
        try {
            auto rs = db.openRecordset(sql, db::RecordsetType::Snapshot);
            (void)rs->field(0);
        } catch (const db::EngineError& e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error);
    }
    // Literals beyond a Double or a 64-bit hex number overflow when read.
    EXPECT_EQ(translationError(QStringLiteral("SELECT 1e999 FROM Families")), 6);
    EXPECT_EQ(translationError(QStringLiteral("SELECT &HFFFFFFFFFFFFFFFFFFFF FROM Families")), 6);
}

// Nesting deep enough to exhaust a recursive parser's stack, or SQLite's
// expression depth, fails with the engine's "too complex" error instead.
TEST(DialectRobustness, DeepNestingIsRefused) {
    const int n = 20000;
    const QString cases[] = {
        QStringLiteral("SELECT ") + QString(n, u'(') + u'1' + QString(n, u')') +
            QStringLiteral(" FROM Families"),
        QStringLiteral("SELECT * FROM Families WHERE ") + QStringLiteral("NOT ").repeated(n) +
            QStringLiteral("True"),
        QStringLiteral("SELECT ") + QString(n, u'-') + QStringLiteral("1 FROM Families"),
        QStringLiteral("SELECT * FROM Families WHERE Family_id IN ") +
            QStringLiteral("(SELECT Family_id FROM Families WHERE Family_id IN ").repeated(n / 40) +
            u'(' + u'1' + QString(n / 40 + 1, u')'),
        QStringLiteral("SELECT * FROM ") + QString(n, u'(') + QStringLiteral("Families"),
        QStringLiteral("SELECT 1") + QStringLiteral(" + 1").repeated(n) +
            QStringLiteral(" FROM Families"),
        QStringLiteral("SELECT * FROM Families WHERE Family_id = 1") +
            QStringLiteral(" OR Family_id = 1").repeated(n / 10),
    };
    for (const QString& sql : cases) {
        SCOPED_TRACE(sql.left(60).toStdString());
        QString description;
        EXPECT_EQ(translationError(sql, &description), 3360);
        EXPECT_TRUE(description.contains(QStringLiteral("too complex")));
        std::vector<db::Value> values;
        EXPECT_THROW(db::dialect::translateCriterion(sql.mid(7), {}, values), db::EngineError);
    }
    // Ordinary depth still translates.
    EXPECT_EQ(translationError(QStringLiteral("SELECT ") + QString(40, u'(') + u'1' +
                               QString(40, u')') + QStringLiteral(" FROM Families")),
              0);
    EXPECT_EQ(translationError(QStringLiteral("SELECT * FROM Families WHERE Family_id = 1") +
                               QStringLiteral(" OR Family_id = 2").repeated(60)),
              0);
}

// Mutations of every stored query and schema statement, from a fixed seed:
// translation, a run rolled back, and use as a FindFirst criterion each
// either work or raise an EngineError; what translates, SQLite accepts.
TEST(DialectRobustness, MutatedStatements) {
    QStringList seeds = dialect_test::schemaStatements();
    for (const auto& q : dialect_test::storedQueries()) {
        seeds << q.second;
    }
    dialect_fuzz::Rng rng(20261214);
    const auto start = std::chrono::steady_clock::now();
    int faults = 0;
    QString statement = seeds.first();
    for (int i = 0; i < 3000; ++i) {
        // Mostly fresh mutations of a seed, now and then a mutation of the
        // last mutation, to reach further from valid text.
        const QString& base =
            rng.below(4) == 0 ? statement : seeds.at(rng.below(int(seeds.size())));
        statement = dialect_fuzz::mutate(base, seeds.at(rng.below(int(seeds.size()))), rng);
        if (const std::optional<QString> fault = harness().check(statement)) {
            ADD_FAILURE() << fault->toStdString() << "\nINPUT: " << statement.toStdString();
            if (++faults >= 5) {
                break;
            }
        }
    }
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds", std::to_string(seconds));
}

} // namespace
