// A family's balance and invoice lists, as the receipts screen steps through
// the families: on a generated school with invoices of every kind (with and
// without lines, unpaid, paid to the penny, overpaid, receipts without
// lines), each family's rows must be what the whole-school amount queries
// give for that family's invoices.
#include "datastore/testing/Fixture_School.h"
#include "datastore/testing/Query_Runner.h"
#include "datastore/Sample_School.h"
#include "platform/db/transaction.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using namespace datastore::sample;
using namespace datastore::testing;

// Checks three queries that take a family id against expectations worked out in C++. The fixture
// fills a fresh database in a temporary folder and commits it before the test reads anything. The
// test loads the whole-school sums once, keyed by invoice, joins them to each invoice's family,
// then compares both invoice lists and the balance row family by family. An empty optional stands
// for "no lines" or "no receipts" throughout and must match a null in the queries, which is
// different from a sum of zero.
struct Amounts {
    std::optional<db::Currency> owed, paid;
};

class FamilyBalance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        database = &createSchoolDatabase(workspace, dir.filePath(QStringLiteral("sample.mdb")));
        SampleSchoolSize size;
        size.families = 30;
        size.pupils = 45;
        size.courses = 8;
        size.registers = 90;
        loadSampleSchool(*database, generateSampleSchool(size));
        families = size.families;
        // Family f gets f % 3 + 1 invoices; invoice k of a family has k % 3 lines
        // and (k + f) % 4 receipts, amounts chosen so that some invoices are
        // paid to the penny and some are over or under.
        db::Transaction trans(workspace);
        // Lines and receipts are tied to their invoice by this count, not by an id read back, so
        // it holds only while Invoices numbers its rows from 1 in insertion order.
        int invoice = 0;
        for (int f = 1; f <= families; ++f) {
            for (int k = 0; k < f % 3 + 1; ++k) {
                run(QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, "
                                   "Invoice_Reason, Invoice_Generated) VALUES (%1, #%2/1/2025#, "
                                   "'Fees %3', 1)")
                        .arg(f)
                        .arg(k % 12 + 1)
                        .arg(k));
                ++invoice;
                for (int l = 0; l < k % 3; ++l)
                    run(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, "
                                       "Inv_Line_Type, Description, Amount) VALUES (%1, 8, "
                                       "'Line', %2)")
                            .arg(invoice)
                            .arg(10 + l * 0.1 + f * 0.01, 0, 'f', 2));
                // Only an invoice with one line (k = 1) gets a large first receipt, built from the
                // same expression as its line, so the two match to the cent. Family 4 has one
                // receipt of 10.04 against 10.04 owed; family 5 has 10.05 and 0.05 against 10.05,
                // so it is overpaid; family 7 has no receipt for it.
                for (int r = 0; r < (k + f) % 4; ++r)
                    run(QStringLiteral("INSERT INTO Receipts (Receipt_Invoice_id, Receipt_Date, "
                                       "Receipt_Amount) VALUES (%1, #3/1/2025#, %2)")
                            .arg(invoice)
                            .arg(r == 0 && (k % 3) == 1 ? 10 + f * 0.01 : 0.05, 0, 'f', 2));
            }
        }
        trans.commit();
    }

    void run(const QString& sql) { database->execute(sql, db::dbFailOnError); }

    // What the whole-school amount queries say of each invoice.
    std::map<int, Amounts> amounts() {
        // An invoice found by just one of the two queries keeps the other amount empty, and one
        // found by neither has no entry.
        std::map<int, Amounts> out;
        for (const auto& row :
             selectQuery(*database, QStringLiteral("Qry_Select_Amounts_Line")).rows)
            if (!row.at(0).isNull())
                out[row.at(0).toLong()].owed = row.at(1).toCurrency();
        for (const auto& row :
             selectQuery(*database, QStringLiteral("Qry_Select_Amounts_Receipt")).rows)
            if (!row.at(0).isNull())
                out[row.at(0).toLong()].paid = row.at(1).toCurrency();
        return out;
    }

    // Members are destroyed in reverse order, so the workspace goes before the folder that holds
    // its database file.
    QTemporaryDir dir;
    db::Workspace workspace;
    db::Database* database = nullptr;
    int families = 0;
};

TEST_F(FamilyBalance, EachFamilysRowsAreTheWholeSchoolsForItsInvoices) {
    const std::map<int, Amounts> all = amounts();
    std::map<int, int> familyOf;
    for (const auto& row :
         selectSql(*database, QStringLiteral("SELECT Invoice_id, Invoice_Family_Id FROM Invoices"))
             .rows)
        familyOf[row.at(0).toLong()] = row.at(1).toLong();
    int unpaidSeen = 0, paidSeen = 0;
    // The extra round uses a family id that has no invoices, so both lists and the balance must
    // come back empty.
    for (int f = 1; f <= families + 1; ++f) {
        SCOPED_TRACE(f);
        const Params family = {{QStringLiteral("par_Family_id"), f}};
        // Expected, from the whole-school sums.
        std::map<int, Amounts> listed; // invoices with lines
        std::optional<db::Currency> paid, owed;
        bool anyAmount = false;
        for (const auto& [invoice, owner] : familyOf) {
            if (owner != f)
                continue;
            const auto it = all.find(invoice);
            const Amounts a = it == all.end() ? Amounts{} : it->second;
            // Receipts on an invoice without lines still count towards the family's paid total
            // below, but the invoice itself is not expected in either list.
            if (a.owed)
                listed[invoice] = a;
            if (a.paid)
                paid = paid.value_or(db::Currency{}) + *a.paid;
            if (a.owed)
                owed = owed.value_or(db::Currency{}) + *a.owed;
            anyAmount = anyAmount || a.paid || a.owed;
        }

        const QueryResult every =
            selectQuery(*database, QStringLiteral("Qry_Select_Family_Invoices_All"), family);
        const QueryResult unpaid =
            selectQuery(*database, QStringLiteral("Qry_Select_Family_Invoices_Unpaid"), family);
        ASSERT_EQ(every.columns.mid(8), (QStringList{"Invoice_id", "Owed", "Paid"}));
        std::size_t expectedUnpaid = 0;
        // Unpaid means not settled exactly, so family 5's overpaid invoice belongs in that list
        // too.
        for (const auto& [invoice, a] : listed)
            if (!a.paid || *a.paid != *a.owed)
                ++expectedUnpaid;
        ASSERT_EQ(every.size(), listed.size());
        ASSERT_EQ(unpaid.size(), expectedUnpaid);
        for (const QueryResult* result : {&every, &unpaid}) {
            for (const auto& row : result->rows) {
                const int invoice = row.at(0).toLong();
                // Stops here on a foreign invoice, as listed.at() would throw on a missing key.
                ASSERT_TRUE(listed.count(invoice)) << invoice;
                const Amounts& a = listed.at(invoice);
                EXPECT_EQ(row.at(8).toLong(), invoice);
                EXPECT_EQ(row.at(9).type(), db::DataType::Currency);
                EXPECT_EQ(row.at(9).toCurrency(), *a.owed);
                if (a.paid) {
                    EXPECT_EQ(row.at(10).type(), db::DataType::Currency);
                    EXPECT_EQ(row.at(10).toCurrency(), *a.paid);
                } else {
                    EXPECT_TRUE(row.at(10).isNull());
                }
            }
        }
        // Newest first.
        for (std::size_t i = 1; i < every.size(); ++i)
            EXPECT_GE(every.rows[i - 1].at(3).toDate(), every.rows[i].at(3).toDate());
        unpaidSeen += int(unpaid.size());
        paidSeen += int(every.size() - unpaid.size());

        const QueryResult position =
            selectQuery(*database, QStringLiteral("Qry_Find_Family_Paid_and_Owed"), family);
        // An invoice alone gives no balance row: family 12 has one with neither lines nor
        // receipts.
        if (!anyAmount) {
            EXPECT_TRUE(position.empty());
            continue;
        }
        ASSERT_EQ(position.size(), 1u);
        EXPECT_EQ(position.at(0, QStringLiteral("Family_id")).toLong(), f);
        const db::Value p = position.at(0, QStringLiteral("Paid"));
        const db::Value o = position.at(0, QStringLiteral("Owed"));
        // One side may be null while the other has a sum: family 3's only invoice has three
        // receipts of 0.05 and no lines, so Paid is 0.15 and Owed is null.
        EXPECT_EQ(p.isNull(), !paid.has_value());
        EXPECT_EQ(o.isNull(), !owed.has_value());
        if (paid) {
            EXPECT_EQ(p.toCurrency(), *paid);
        }
        if (owed) {
            EXPECT_EQ(o.toCurrency(), *owed);
        }
    }
    // The school holds both kinds.
    EXPECT_GT(unpaidSeen, 0);
    EXPECT_GT(paidSeen, 0);
}

} // namespace
