// One of several programs saving the measurements of the same pupils at
// once, the way the pupil screen's Sizes tab does: read the size row as it
// would be shown, then store a change of one measurement over it in a
// transaction of its own. Every change adds 1 to the height or to the waist
// as shown (a measure not yet taken counts as 0). It prints what it was told:
//   saved <pupil id> <column> <count>   per pupil and column
//   conflicts <count>, locked <count>, lockedsooner <count>, other <count>
// (locked: the file stayed locked longer than the engine waits, which the
// user is told as the engine's 3218; the change is not made; lockedsooner:
// told 3218 before the engine's wait was over since the change began).
// Arguments: the database file, a seed, the number of changes and the pupil
// ids (comma-separated).
#include "people/pupilsizesstore.h"

#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "testsupport/racestart.h"

#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// The pupil's size row as the Sizes tab shows it: read through the stored
// query the screen reads it with.
people::pupilsizes::ShownSizes readShownSizes(db::Database& database, std::int32_t pupil) {
    db::QueryDef q = database.queryDef(QStringLiteral("Qry_Select_Pupil_Sizes"));
    q.setParameter(QStringLiteral("par_Pupil_Id"), db::Value::fromLong(pupil));
    std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::Snapshot);
    people::pupilsizes::ShownSizes shown = people::pupilsizes::shownSizes(*rs);
    rs->close();
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: file seed changes pupils\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::mt19937 random(unsigned(std::atoi(argv[2])));
    const int changes = std::atoi(argv[3]);
    QList<std::int32_t> pupils;
    for (const QString& id : QString::fromLatin1(argv[4]).split(u','))
        pupils << id.toInt();
    const QString columns[] = {QStringLiteral("Pupil_Height"), QStringLiteral("Pupil_Waist")};

    QMap<QPair<std::int32_t, QString>, int> saved;
    QMap<QString, int> locked;
    int conflicts = 0, other = 0;
    try {
        db::Workspace workspace;
        db::Database& database = workspace.openDatabase(path);
        testsupport::waitForTheStart();
        for (int n = 0; n < changes; ++n) {
            const std::int32_t pupil = pupils[int(random() % pupils.size())];
            const QString column = columns[random() % 2];
            QElapsedTimer sinceTheChangeBegan;
            sinceTheChangeBegan.start();
            try {
                const people::pupilsizes::ShownSizes shown = readShownSizes(database, pupil);
                // The user takes a moment, or none, before pressing Update.
                if (random() % 2)
                    QThread::usleep(random() % 400);
                const db::Value before = shown ? shown->value(column) : db::Value();
                const double now = (before.isNull() ? 0.0 : before.toDouble()) + 1.0;
                db::Transaction trans(workspace);
                people::pupilsizes::storeSizes(database, pupil, shown,
                                               {{column, db::Value::fromSingle(float(now))}});
                trans.commit();
                ++saved[{pupil, column}];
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
        }
        workspace.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it)
        std::printf("saved %d %s %d\n", it.key().first, qPrintable(it.key().second), it.value());
    std::printf("conflicts %d\nlocked %d\nlockedsooner %d\nother %d\n", conflicts,
                locked.value(QStringLiteral("locked")),
                locked.value(QStringLiteral("lockedsooner")), other);
    return 0;
}
