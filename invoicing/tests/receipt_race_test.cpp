// Three programs change the same receipts thousands of times at once, as
// three users of the receipts screen would: no change reported saved is
// lost, and every change that lost the race was told so with 3197.
#include "datastore/testing/Fixture_School.h"
#include "platform/db/engine.h"
#include "testsupport/raceprograms.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

TEST(ReceiptRace, ConcurrentChangesAreNeitherLostNorReportedSavedWhenTheyLost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("school.mdb"));
    std::int32_t invoice = 0;
    // Holds the starting amount of each receipt on the one invoice, keyed by id. It supplies the
    // ids handed to the programs and, after the race, the base for the expected amounts.
    std::map<std::int32_t, db::Currency> before;
    long long receiptsBefore = 0;
    {
        db::Workspace workspace;
        db::Database& database = datastore::testing::createSchoolDatabase(workspace, path);
        const auto school = datastore::testing::loadFixtureSchool(database);
        invoice = school.invAdamsAutumn; // the invoice with two receipts
        auto rs = database.openRecordset(
            QStringLiteral("SELECT Receipt_id, Receipt_Amount FROM Receipts WHERE "
                           "Receipt_Invoice_id = %1")
                .arg(invoice),
            db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            before[rs->field(0).toLong()] = rs->field(1).toCurrency();
        // Counts the whole table, not just this invoice, to match the count taken at the end.
        receiptsBefore = database
                             .openRecordset(QStringLiteral("SELECT COUNT(*) FROM Receipts"),
                                            db::RecordsetType::Snapshot)
                             ->field(0)
                             .toLong();
        // This process lets go of the database before the programs start, so they compete only
        // with each other for the file.
        workspace.close();
    }
    ASSERT_EQ(before.size(), 2u);
    QStringList ids;
    for (const auto& [id, amount] : before)
        ids << QString::number(id);

    constexpr int Programs = 3;
    constexpr int Changes = 700;
    QList<QStringList> arguments;
    // The order must match what the helper reads from its command line: file, seed, changes,
    // receipt ids, invoice. The seeds 1000, 1001 and 1002 give each program its own sequence of
    // receipts and pauses.
    for (int i = 0; i < Programs; ++i)
        arguments.append({path, QString::number(1000 + i), QString::number(Changes), ids.join(u','),
                          QString::number(invoice)});
    const auto told = testsupport::runRacingPrograms(QStringLiteral(BREVALTO_RECEIPT_RACE_HELPER),
                                                     arguments, 120000);
    // A fatal failure inside a called function does not end this test by itself, so it is checked
    // here before the counts are used.
    ASSERT_FALSE(HasFailure());
    testsupport::expectEveryChangeSavedOrTold(told, Programs * Changes);
    std::map<std::int32_t, int> saved;
    // Several programs may report the same receipt, so their counts are added together.
    for (const auto& [key, n] : testsupport::countsUnder(told, QStringLiteral("saved")))
        saved[key.toInt()] += n;
    const int added = testsupport::countOf(told, QStringLiteral("added"));

    db::Workspace workspace;
    db::Database& database = workspace.openDatabase(path);
    for (const auto& [id, amount] : before) {
        SCOPED_TRACE(id);
        const db::Currency now = database
                                     .openRecordset(QStringLiteral("SELECT Receipt_Amount FROM "
                                                                   "Receipts WHERE Receipt_id = %1")
                                                        .arg(id),
                                                    db::RecordsetType::Snapshot)
                                     ->field(0)
                                     .toCurrency();
        // Each saved change added exactly 1 to what it was shown.
        db::Currency expected = amount;
        // A receipt with 300 reported saves must stand exactly 300 above its start. Less means a
        // saved change was lost; more means a change reported as not saved was written. A receipt
        // without saves reads as 0 and must be unchanged.
        for (int n = 0; n < saved[id]; ++n)
            expected = expected + db::Currency::fromString(QStringLiteral("1"));
        EXPECT_EQ(now, expected);
    }
    // Receipts added meanwhile are all there, once each.
    EXPECT_EQ(database
                  .openRecordset(QStringLiteral("SELECT COUNT(*) FROM Receipts"),
                                 db::RecordsetType::Snapshot)
                  ->field(0)
                  .toLong(),
              receiptsBefore + added);
    // Each program tries an insert at changes 0, 25, ... 675, which is (700 + 24) / 25 = 28 times,
    // so 84 in total. Fewer are allowed because an insert can find the file locked.
    EXPECT_LE(added, Programs * ((Changes + 24) / 25));
    // With no receipt added, the count comparison above would say nothing about inserts made
    // during the race.
    EXPECT_GT(added, 0);
    workspace.close();
}

} // namespace
