#include "testsupport/raceprograms.h"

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

} // namespace testsupport
