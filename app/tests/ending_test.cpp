// The program ended by the system: SIGTERM (shutdown, log-out, a plain kill)
// and the other ending signals close the database as Exit does, so that no
// lock file is left and the next start finds the file closed cleanly.
#include "platform/db/engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

TEST(ProgramEnding, EndingSignalsCloseTheDatabaseAsExitDoes) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString database = dir.filePath(QStringLiteral("school.mdb"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(BREVALTO_DEMO_DATABASE), database));
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        // The program's settings name the school as its default database.
        {
            QSettings settings(dir.filePath(QStringLiteral("config/Velmora/Velmora.ini")),
                               QSettings::IniFormat);
            settings.beginGroup(QStringLiteral("Startup"));
            settings.setValue(QStringLiteral("$DF"), database);
            settings.setValue(QStringLiteral("$LF"), dir.filePath(QStringLiteral("error.log")));
        }
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(BREVALTO_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(20000));
        const QString lock = db::lockFileName(database);
        // Open, with the main menu up.
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lock); }, 60000));
        QThread::msleep(500);
        ASSERT_EQ(program.state(), QProcess::Running);
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(lock));
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-journal")));
        EXPECT_TRUE(db::quickCheck(database));
        db::Workspace workspace;
        EXPECT_FALSE(workspace.openDatabase(database).tableDefs().empty());
    }
}

} // namespace
