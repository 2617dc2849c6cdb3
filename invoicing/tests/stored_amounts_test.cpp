// Every statement the program ships that stores an amount, run with prices,
// rates and costs that make fractions of the office's money unit: the
// scripts of the term and activity runs as they ship, a school's own
// course-cost script, and every stored query of the catalogue that writes a
// money column, found in the catalogue itself, so that a query added later
// is run here too (one that takes its amount as a parameter is given it as
// a screen gives it, read by the one reader of typed amounts). After each,
// every amount in every money column of the file is a whole number of the
// office's money unit (the cent in Britain, the fils in Kuwait), whatever
// the statement computed.
#include "invoicing/tests/auto_invoicing_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_Run_SQL.h"
#include "datastore/Query_Definitions.h"
#include "invoicing/autoinvoicing.h"
#include "invoicing/invoicerules.h"
#include "platform/db/money.h"
#include "services/Globals.h"

#include <QRegularExpression>

#include <cmath>
#include <map>
#include <set>

using namespace invoicing_test;

namespace {

struct MoneyColumn {
    QString table, column;
};

// A locale and the decimals of its money.
struct OfficeCase {
    QLocale locale;
    int decimals;
};

class StoredAmounts : public AutoInvoiceTest, public ::testing::WithParamInterface<OfficeCase> {
protected:
    void SetUp() override {
        AutoInvoiceTest::SetUp();
        useLocale(GetParam().locale);
        ASSERT_EQ(db::officeMoneyDecimals(), GetParam().decimals);
        // The money columns of the school's file, read from the file.
        for (const db::TableInfo& t : DB_Database->tableDefs())
            for (const db::FieldInfo& f : t.fields)
                if (f.type == db::DataType::Currency)
                    moneyColumns.push_back({t.name, f.name});
    }

    // Every amount of every money column is a whole number of the unit.
    void expectWholeAmounts(const QString& after) {
        SCOPED_TRACE(after.toStdString());
        const std::int64_t step = std::int64_t(std::pow(10, 4 - GetParam().decimals));
        for (const MoneyColumn& m : moneyColumns)
            for (const QStringList& row :
                 rows(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                          .arg(m.column, m.table))) {
                bool ok = false;
                const db::Currency amount = db::Currency::fromString(row[0], &ok);
                EXPECT_TRUE(ok) << row[0].toStdString();
                EXPECT_EQ(amount.units % step, 0)
                    << m.table.toStdString() << "." << m.column.toStdString() << " "
                    << row[0].toStdString();
            }
    }

    // Prices, rates and costs with more decimals than the money has; with
    // the default course rate set, or without it (the fixed costs and the
    // costs of 0 of the catalogue then apply) and the exam without a price
    // (at the default exam rate).
    void setInputs(bool rated) {
        execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = 12.3457 WHERE "
                               "Course_id = %1")
                    .arg(school.ballet));
        execute(QStringLiteral("UPDATE Courses SET Course_Type = '12.3456' WHERE Course_id = %1")
                    .arg(school.jazz));
        execute(QStringLiteral("UPDATE Standard_Values SET Deflt_Course_Hourly_Rate = %1, "
                               "Deflt_Exam_Hourly_Rate = 17.3555, Show_Cost_per_Pupil = 1.0049")
                    .arg(rated ? QStringLiteral("17.35") : QStringLiteral("0")));
        execute(QStringLiteral("UPDATE Exams SET Exam_Price = %1, Exam_Expenses = 2.6755 WHERE "
                               "Exam_id = %2")
                    .arg(rated ? QStringLiteral("12.3455") : QStringLiteral("0"))
                    .arg(school.balletGrade1));
        execute(QStringLiteral("UPDATE Exams SET Exam_Price = 10.0005 WHERE Exam_id = %1")
                    .arg(school.summerShow));
    }

    void chooseAll() {
        Glob_Sel_Terms.reset();
        Glob_Sel_Terms.append(school.autumn);
        Glob_Sel_Activity_Dates.reset();
        Glob_Sel_Activity_Dates.append(school.examDay);
        Glob_Sel_Activity_Dates.append(school.showDay);
        autoinvoicing::fillWorkTables(false);
    }

    // The invoices the runs made, with their lines and receipts, go.
    void removeRunInvoices() {
        const QString made = QStringLiteral("(SELECT Invoice_id FROM Invoices WHERE "
                                            "Invoice_id > %1)")
                                 .arg(school.invAdamsDeposit);
        removeTermInvoices();
        execute(QStringLiteral("DELETE FROM Receipts WHERE Receipt_Invoice_id IN ") + made);
        execute(QStringLiteral("DELETE FROM Invoice_Lines WHERE Inv_Line_Inv_id IN ") + made);
        execute(QStringLiteral("DELETE FROM Invoices WHERE Invoice_id IN ") + made);
    }

    // A parameter given as the program's screens give it: an amount typed
    // with more decimals than the money has is refused by the one reader, so
    // the amount is one typed in the unit; the ids of Brown's exam invoice,
    // its line and receipt; and each "shown" value as the row holds it.
    db::Value parameterValue(const db::Parameter& p) {
        const QString name = p.name.toLower();
        if (name.contains(QLatin1String("shown_"))) {
            const QString column = p.name.mid(name.indexOf(QLatin1String("shown_")) + 6);
            const bool receipt = column.startsWith(QLatin1String("Receipt"), Qt::CaseInsensitive);
            auto rs = DB_Database->openRecordset(
                receipt ? QStringLiteral("SELECT * FROM Receipts WHERE Receipt_id = %1")
                              .arg(school.rctBrownExam)
                        : QStringLiteral("SELECT * FROM Invoice_Lines WHERE Invoice_Line_id = %1")
                              .arg(school.lineBobGrade1),
                db::RecordsetType::Snapshot);
            return rs->field(column);
        }
        switch (p.type) {
        case db::DataType::Currency:
        case db::DataType::Double:
        case db::DataType::Single: {
            const QLocale locale = GetParam().locale;
            const int decimals = GetParam().decimals;
            EXPECT_FALSE(
                invoicing::readTypedAmount(locale.toString(10.0049, 'f', decimals + 1), locale)
                    .amount);
            const auto typed =
                invoicing::readTypedAmount(locale.toString(10.0049, 'f', decimals), locale);
            EXPECT_TRUE(typed.amount);
            return typed.amount ? db::Value(*typed.amount) : db::Value();
        }
        case db::DataType::Date:
            return db::Value::fromDate(QDate(2025, 1, 6));
        case db::DataType::Text:
            return db::Value(QStringLiteral("Cash"));
        default:
            break;
        }
        const std::map<QString, int> ids = {{QStringLiteral("invoice_id"), school.invBrownExam},
                                            {QStringLiteral("receipt_id"), school.rctBrownExam},
                                            {QStringLiteral("line_id"), school.lineBobGrade1},
                                            {QStringLiteral("pupil_id"), school.bob},
                                            {QStringLiteral("course_id"), school.ballet},
                                            {QStringLiteral("family_id"), school.brown},
                                            {QStringLiteral("type"), 3}};
        for (const auto& [suffix, id] : ids)
            if (name.endsWith(suffix))
                return db::Value(id);
        return db::Value();
    }

    std::vector<MoneyColumn> moneyColumns;
};

// The catalogue's queries that store an amount: an INSERT or an UPDATE that
// names a money column.
std::vector<datastore::QueryDefinition> amountQueries(const std::vector<MoneyColumn>& money) {
    std::vector<datastore::QueryDefinition> out;
    static const QRegularExpression action(
        QStringLiteral("^\\s*(PARAMETERS[^;]*;\\s*)?(INSERT|UPDATE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const auto& list :
         {datastore::invoiceQueryDefinitions(), datastore::generalQueryDefinitions()})
        for (const datastore::QueryDefinition& q : list) {
            const QString sql = QString::fromUtf8(q.sql);
            if (!action.match(sql).hasMatch())
                continue;
            for (const MoneyColumn& m : money)
                if (sql.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(m.column),
                                                    QRegularExpression::CaseInsensitiveOption))) {
                    out.push_back(q);
                    break;
                }
        }
    return out;
}

TEST_P(StoredAmounts, EveryShippedStatementThatStoresAnAmountStoresItInTheMoneyUnit) {
    // Declared as the office's money, each of them.
    ASSERT_FALSE(moneyColumns.empty());
    for (const MoneyColumn& m : moneyColumns)
        EXPECT_TRUE(db::isOfficeMoneyColumn(m.table, m.column))
            << m.table.toStdString() << "." << m.column.toStdString();

    const std::vector<datastore::QueryDefinition> queries = amountQueries(moneyColumns);
    ASSERT_GE(queries.size(), 9u);
    std::set<std::string> fed; // the queries that stored something
    for (const bool rated : {true, false}) {
        SCOPED_TRACE(rated ? "rated" : "fixed costs");
        removeRunInvoices();
        setInputs(rated);
        // The runs with the scripts as they ship.
        chooseAll();
        if (!rated)
            boxes.queueAnswer(ui::AnswerNo); // Tap 1 has no cost then: go on
        EXPECT_EQ(autoinvoicing::termRun({}).end, autoinvoicing::RunEnd::Done)
            << boxes.boxTexts().join(u'|').toStdString();
        expectWholeAmounts(QStringLiteral("the term run"));
        boxes.clear();
        chooseAll();
        boxes.queueAnswer(ui::AnswerYes); // Brown's exam fees are there already
        EXPECT_EQ(autoinvoicing::activityRun({}).end, autoinvoicing::RunEnd::Done)
            << boxes.boxTexts().join(u'|').toStdString();
        expectWholeAmounts(QStringLiteral("the activity run"));
        EXPECT_GT(count(QStringLiteral("SELECT Count(*) FROM Invoice_Lines WHERE "
                                       "Inv_Line_Inv_id > %1")
                            .arg(school.invAdamsDeposit)),
                  0);
        boxes.clear();

        // Each query, on the work tables the course-cost script leaves (a
        // query that fills the costs starts from none), undone after.
        for (const datastore::QueryDefinition& q : queries) {
            SCOPED_TRACE(q.name);
            chooseAll();
            QString result;
            ASSERT_TRUE(Run_SQL_Script(Glob_Settings.CrCosts_File, result)) << result.toStdString();
            const QString sql = QString::fromUtf8(q.sql);
            DB_Workspace->beginTrans();
            if (sql.contains(QLatin1String("INSERT INTO tmp_CourseCosts"), Qt::CaseInsensitive))
                execute(QStringLiteral("DELETE FROM Tmp_CourseCosts"));
            db::QueryDef def = DB_Database->queryDef(QString::fromUtf8(q.name));
            for (const db::Parameter& p : def.parameters())
                def.setParameter(p.name, parameterValue(p));
            if (def.execute(0) > 0)
                fed.insert(q.name);
            expectWholeAmounts(QString::fromUtf8(q.name));
            DB_Workspace->rollback();
        }
    }
    // None passed by for want of rows to store.
    for (const datastore::QueryDefinition& q : queries)
        EXPECT_TRUE(fed.count(q.name)) << q.name << " stored no amount";
}

// A school's own course-cost script, a discount of 6.25% on the price times
// the lessons: 128.10 for 10 lessons of Ballet 1 is 1200.9375, billed in the
// money unit, and each invoice's total is the sum of its lines.
TEST_P(StoredAmounts, ASchoolsOwnCourseCostScriptBillsInTheMoneyUnit) {
    execute(QStringLiteral("UPDATE Courses SET Course_LessonPrice = 128.10 WHERE Course_id = %1")
                .arg(school.ballet));
    Glob_Settings.CrCosts_File = writeScript(
        QStringLiteral("Discount.sql"),
        {QStringLiteral("DELETE FROM Tmp_CourseCosts;"),
         QStringLiteral("INSERT INTO Tmp_CourseCosts (Tmp_Course_id, Tmp_Term_id, Tmp_Cost)"),
         QStringLiteral("  SELECT C.Course_id, T.Tmp_Term_id, C.Course_LessonPrice * "
                        "N.Num_Lessons * 0.9375"),
         QStringLiteral("  FROM Courses C, Tmp_Terms T, Number_Lessons N, Tmp_Courses K"),
         QStringLiteral("  WHERE N.Term_Id = T.Tmp_Term_id AND N.Day_Number = C.Day_of_week"),
         QStringLiteral("  AND K.Tmp_Course_id = C.Course_id AND C.Course_LessonPrice > 0"),
         QStringLiteral("  AND C.Course_Suppressed = False AND C.Course_Cancelled = False;")});
    removeTermInvoices();
    chooseAll();
    boxes.queueAnswer(ui::AnswerNo); // Tap 1 and Jazz have no price: go on
    EXPECT_EQ(autoinvoicing::termRun({}).end, autoinvoicing::RunEnd::Done)
        << boxes.boxTexts().join(u'|').toStdString();
    const QString billed =
        GetParam().decimals == 3 ? QStringLiteral("1200.938") : QStringLiteral("1200.94");
    const Rows made = lines(QStringLiteral("I.Invoice_Term_Id IS NOT NULL"));
    ASSERT_EQ(made.size(), 3u) << made.size() << " " << made.back().join(u' ').toStdString();
    for (const QStringList& line : made)
        EXPECT_EQ(line.last(), billed) << line.join(u' ').toStdString();
    expectWholeAmounts(QStringLiteral("the school's script"));
    bool ok = false;
    const db::Currency each = db::Currency::fromString(billed, &ok);
    for (const QStringList& invoice :
         rows(QStringLiteral("SELECT I.Invoice_id, Count(*), Sum(L.Amount) FROM Invoices I, "
                             "Invoice_Lines L WHERE L.Inv_Line_Inv_id = I.Invoice_id AND "
                             "I.Invoice_Term_Id IS NOT NULL GROUP BY I.Invoice_id")))
        EXPECT_EQ(invoice[2], db::Currency{each.units * invoice[1].toInt()}.toString())
            << invoice.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Offices, StoredAmounts,
    ::testing::Values(OfficeCase{QLocale(QLocale::English, QLocale::UnitedKingdom), 2},
                      OfficeCase{QLocale(QLocale::Arabic, QLocale::Kuwait), 3}),
    [](const auto& info) { return info.param.decimals == 2 ? "GB" : "KW"; });

} // namespace
