#include "testsupport/raceprograms.h"

#include "testsupport/racestart.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

std::map<QString, int> runRacingPrograms(const QString& program,
                                         const QList<QStringList>& arguments, int timeoutMs) {
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QStringList& args : arguments) {
        programs.push_back(std::make_unique<QProcess>());
        programs.back()->start(program, args);
        if (!programs.back()->waitForStarted(10000)) {
            ADD_FAILURE() << "cannot start " << program.toStdString();
            return {};
        }
    }
    // Every copy opens the file before any begins to change it: a copy that
    // started late would otherwise find the others done and race nobody.
    for (const auto& p : programs) {
        while (!p->canReadLine()) {
            if (!p->waitForReadyRead(timeoutMs)) {
                ADD_FAILURE() << program.toStdString()
                              << " never got ready: " << p->readAllStandardError().toStdString();
                return {};
            }
        }
        if (p->readLine().trimmed() != QByteArray(RaceReady)) {
            ADD_FAILURE() << program.toStdString() << " did not say it was ready";
            return {};
        }
    }
    // A process writes only while it is waited on: each word is sent now,
    // not when the wait for that copy's end comes round.
    for (const auto& p : programs) {
        p->write("go\n");
        if (!p->waitForBytesWritten(timeoutMs)) {
            ADD_FAILURE() << program.toStdString() << " was not told to go";
            return {};
        }
        p->closeWriteChannel();
    }
    std::map<QString, int> counts;
    bool failed = false;
    for (const auto& p : programs) {
        if (!p->waitForFinished(timeoutMs)) {
            ADD_FAILURE() << program.toStdString() << " did not finish";
            return {};
        }
        const QByteArray errors = p->readAllStandardError();
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << " ended with " << p->exitCode() << ": "
                          << errors.toStdString();
            failed = true;
            continue;
        }
        EXPECT_EQ(errors, QByteArray());
        for (const QString& line :
             QString::fromLatin1(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            QStringList words = line.split(u' ');
            const int count = words.takeLast().toInt();
            counts[words.join(u' ')] += count;
        }
    }
    return failed ? std::map<QString, int>() : counts;
}

int countOf(const std::map<QString, int>& counts, const QString& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

std::map<QString, int> countsUnder(const std::map<QString, int>& counts, const QString& word) {
    std::map<QString, int> under;
    for (const auto& [key, n] : counts) {
        QStringList words = key.split(u' ');
        if (words.takeFirst() == word)
            under[words.join(u' ')] += n;
    }
    return under;
}

void expectEveryChangeSavedOrTold(const std::map<QString, int>& counts, int changes) {
    int saved = 0;
    for (const auto& [key, n] : countsUnder(counts, QStringLiteral("saved")))
        saved += n;
    const int conflicts = countOf(counts, QStringLiteral("conflicts"));
    const int locked = countOf(counts, QStringLiteral("locked"));
    const int sooner = countOf(counts, QStringLiteral("lockedsooner"));
    EXPECT_EQ(countOf(counts, QStringLiteral("other")), 0);
    EXPECT_EQ(saved + conflicts + locked + sooner, changes);
    // How many locks outlast the engine's wait is the machine's speed; that
    // none is told before the wait is over is the program's rule.
    EXPECT_EQ(sooner, 0) << "changes told the file was locked before the engine's wait was over";
    EXPECT_GT(conflicts, 0);
    EXPECT_GT(saved, 0);
}

} // namespace testsupport
