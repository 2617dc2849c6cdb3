// Several copies of a helper program run at once, racing over one file, and
// what they printed summed up: each helper prints lines of words ending in a
// count ("saved 7 12", "conflicts 3").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

namespace testsupport {

// Starts one copy of `program` for each argument list, waits until every
// copy has said it is ready (`waitForTheStart`), lets them all go at once,
// and waits for every one. The counts of lines printed with the same words are
// summed, keyed by those words (everything before the count, joined by one
// space). The test fails if a copy does not start or get ready, does not end within
// `timeoutMs`, ends with a status other than 0 or writes anything to its
// error output; the counts are then empty.
std::map<QString, int> runRacingPrograms(const QString& program,
                                         const QList<QStringList>& arguments, int timeoutMs);

// The count summed for `key`, 0 when no program printed it.
int countOf(const std::map<QString, int>& counts, const QString& key);

// The counts of the lines that begin with `word`, keyed by the words after
// it ("saved 7 Pupil_Height" under "7 Pupil_Height").
std::map<QString, int> countsUnder(const std::map<QString, int>& counts, const QString& word);

// Each of `changes` changes the helpers made was saved or told it lost to
// another ("conflicts"), or told the file was locked once the engine had
// waited its whole wait for the lock (db::LockWaitMs) and the lock outlasted
// it ("locked": how many depends on the machine's speed, never the program's
// rule); none was told the file was locked sooner ("lockedsooner", timed by
// the helper from the change's start); nothing else went wrong ("other"),
// and the race was real: some saved, some lost.
void expectEveryChangeSavedOrTold(const std::map<QString, int>& counts, int changes);

} // namespace testsupport
