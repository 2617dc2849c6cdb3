// One of several programs changing the same receipts at once, the way the
// receipts screen does: read the receipt as it would be shown, then write a
// change over it. Every change adds 1 to the amount. Now and then it also
// adds a receipt of its own. It prints what it was told:
//   saved <receipt id> <count>   per receipt
//   added <count>, conflicts <count>, locked <count>, lockedsooner <count>,
//   lockedadds <count>, other <count>
// (locked: a change found the file locked longer than the engine waits,
// in its read or its write, which the user is told as the engine's 3218;
// lockedsooner: told 3218 before the engine's wait was over since the
// change began; lockedadds: the same for an added receipt, which is not one
// of the changes).
// Arguments: the database file, a seed, the number of changes, the receipt
// ids (comma-separated) and the invoice they belong to.
#include "invoicing/receiptstore.h"

#include "platform/db/engine.h"
#include "testsupport/racestart.h"

#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <random>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: file seed changes receipts invoice\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::mt19937 random(unsigned(std::atoi(argv[2])));
    const int changes = std::atoi(argv[3]);
    QList<std::int32_t> receipts;
    for (const QString& id : QString::fromLatin1(argv[4]).split(u','))
        receipts << id.toInt();
    const std::int32_t invoice = std::atoi(argv[5]);

    QMap<std::int32_t, int> saved;
    QMap<QString, int> locked;
    int added = 0, conflicts = 0, lockedAdds = 0, other = 0;
    try {
        db::Workspace workspace;
        db::Database& database = workspace.openDatabase(path);
        testsupport::waitForTheStart();
        for (int n = 0; n < changes; ++n) {
            const std::int32_t receipt = receipts[int(random() % receipts.size())];
            QElapsedTimer sinceTheChangeBegan;
            sinceTheChangeBegan.start();
            // On a machine busy enough, the read too can find the file
            // locked past the engine's wait; the user is told the same 3218
            // and the change is not made.
            datastore::ShownRow shown;
            try {
                shown = invoicing::readShownReceipt(database, receipt);
            } catch (const db::EngineError& e) {
                if (e.number() != db::err::CurrentlyLocked)
                    throw;
                ++locked[QLatin1String(testsupport::lockedWord(sinceTheChangeBegan))];
                continue;
            }
            // The user takes a moment, or none, before pressing Update.
            if (random() % 2)
                QThread::usleep(random() % 400);
            db::QueryDef update = database.queryDef(QStringLiteral("Qry_Update_Receipt"));
            update.setParameter(
                QStringLiteral("p_Amount"),
                db::Value(shown.value(QStringLiteral("Receipt_Amount")).toCurrency() +
                          db::Currency::fromString(QStringLiteral("1"))));
            update.setParameter(QStringLiteral("p_Method"),
                                shown.value(QStringLiteral("Receipt_Method")));
            update.setParameter(QStringLiteral("p_date"),
                                shown.value(QStringLiteral("Receipt_Date")));
            update.setParameter(QStringLiteral("p_notes"),
                                shown.value(QStringLiteral("Receipt_Notes")));
            try {
                if (invoicing::executeReceiptUpdate(database, update, receipt, invoice, shown))
                    ++saved[receipt];
                else
                    ++other;
            } catch (const db::EngineError& e) {
                if (e.number() == db::err::WriteConflict) {
                    ++conflicts;
                } else if (e.number() == db::err::CurrentlyLocked) {
                    ++locked[QLatin1String(testsupport::lockedWord(sinceTheChangeBegan))];
                } else {
                    ++other;
                    std::fprintf(stderr, "%d %s\n", e.number(), e.what());
                }
            }
            if (n % 25 == 0) {
                db::QueryDef insert = database.queryDef(QStringLiteral("Qry_Insert_Receipt"));
                insert.setParameter(QStringLiteral("p_invoice_id"), db::Value::fromLong(invoice));
                insert.setParameter(QStringLiteral("p_Amount"),
                                    db::Value(db::Currency::fromString(QStringLiteral("0.01"))));
                insert.setParameter(QStringLiteral("p_Method"), db::Value(QStringLiteral("Cash")));
                insert.setParameter(QStringLiteral("p_date"), db::Value::fromDate(45000));
                insert.setParameter(QStringLiteral("p_notes"), db::Value(QStringLiteral("race")));
                try {
                    if (insert.execute(db::dbFailOnError) == 1)
                        ++added;
                    else
                        ++other;
                } catch (const db::EngineError& e) {
                    if (e.number() == db::err::CurrentlyLocked) {
                        ++lockedAdds;
                    } else {
                        ++other;
                        std::fprintf(stderr, "%d %s\n", e.number(), e.what());
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it)
        std::printf("saved %d %d\n", it.key(), it.value());
    std::printf("added %d\nconflicts %d\nlocked %d\nlockedsooner %d\nlockedadds %d\nother %d\n",
                added, conflicts, locked.value(QStringLiteral("locked")),
                locked.value(QStringLiteral("lockedsooner")), lockedAdds, other);
    return 0;
}
