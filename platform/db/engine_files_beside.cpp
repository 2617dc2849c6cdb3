// The files beside a database: a database file moved, copied or removed
// together with its journals, the names the program gives the files it
// builds or works in beside a database, and the sweep that removes those
// that a program which has ended left behind. Apart from the opening,
// checking and repairing of files (engine_files.cpp), which use them.
#include "platform/db/engine_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace db {

using namespace detail;

// --- Moving files with their journals ------------------------------------

QStringList companionFiles(const QString& databasePath) {
    return {databasePath + QStringLiteral("-journal"), databasePath + QStringLiteral("-wal"),
            databasePath + QStringLiteral("-shm")};
}

bool removeDatabaseFile(const QString& path) {
    bool ok = true;
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path)) {
        ok = false;
    }
    if (!ok) {
        // Still there: its journal still belongs to it.
        return false;
    }
    for (const QString& companion : companionFiles(path)) {
        const QFileInfo c(companion);
        if ((c.exists() || c.isSymLink()) && !QFile::remove(companion)) {
            ok = false;
        }
    }
    return ok;
}

bool renameDatabaseFile(const QString& from, const QString& to) {
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        return false;
    }
    for (const QString& companion : companionFiles(to)) {
        QFile::remove(companion);
    }
    if (!QFile::rename(from, to)) {
        return false;
    }
    const QStringList oldCompanions = companionFiles(from);
    const QStringList newCompanions = companionFiles(to);
    for (int i = 0; i < oldCompanions.size(); ++i) {
        if (QFileInfo::exists(oldCompanions[i])) {
            QFile::rename(oldCompanions[i], newCompanions[i]);
        }
    }
    return true;
}

bool replaceDatabaseFile(const QString& from, const QString& to) {
    if (!QFileInfo(from).isFile()) {
        return false;
    }
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        return false;
    }
    const QStringList oldCompanions = companionFiles(from);
    const QStringList newCompanions = companionFiles(to);
    for (int i = 0; i < oldCompanions.size(); ++i) {
        QFile::remove(newCompanions[i]);
        if (QFileInfo::exists(oldCompanions[i])) {
            QFile::rename(oldCompanions[i], newCompanions[i]);
        }
    }
    return true;
}

bool copyDatabaseFile(const QString& from, const QString& to) {
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink() || !QFileInfo(from).isFile()) {
        return false;
    }
    const QString building = temporaryNameBeside(to);
    if (!QFile::copy(from, building)) {
        QFile::remove(building);
        return false;
    }
    // A journal beside the source means a transaction was cut short: the
    // copy needs it as much as the source does.
    const QString journal = from + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) &&
        !QFile::copy(journal, building + QStringLiteral("-journal"))) {
        removeDatabaseFile(building);
        return false;
    }
    if (!renameDatabaseFile(building, to)) {
        removeDatabaseFile(building);
        return false;
    }
    return true;
}

namespace {

// The names the program writes beside a database, and nothing else: the
// sweep on opening removes only names of exactly these forms, so that a
// user's own "~budget-2024-10.tmp" beside the school is never taken for one.
// A file built to be renamed onto `target`: "~<name>-<process id>-<n>.tmp",
// <name> the target's name without its suffix, cut to 40 characters.
const QLatin1String BuildingSuffix("tmp");
QString buildingStem(const QFileInfo& target) {
    return QLatin1Char('~') + target.completeBaseName().left(40);
}
// A working copy of `target` that a whole operation (a merge) works in:
// "~<what>-<process id>-<12 hex digits>.<the target's suffix>"; earlier
// names had no process id.
const QLatin1String MergeWhat("merge");
QString workingCopySuffix(const QFileInfo& target) {
    return target.suffix().isEmpty() ? QStringLiteral("mdb") : target.suffix();
}
// Process ids and counters are written as plain decimal numbers.
const QLatin1String DecimalNumber("[1-9]\\d{0,9}");

} // namespace

QString temporaryNameBeside(const QString& target) {
    const QFileInfo info(target);
    static int counter = 0;
    QString name;
    do {
        name = info.absolutePath() + QStringLiteral("/%1-%2-%3.%4")
                                         .arg(buildingStem(info))
                                         .arg(::getpid())
                                         .arg(++counter)
                                         .arg(BuildingSuffix);
    } while (QFileInfo::exists(name));
    return name;
}

QString workingCopyNameBeside(const QString& target) {
    const QFileInfo info(target);
    QString name;
    do {
        name = info.absolutePath() + QStringLiteral("/~%1-%2-%3.%4")
                                         .arg(MergeWhat)
                                         .arg(::getpid())
                                         .arg(QUuid::createUuid().toString(QUuid::Id128).left(12))
                                         .arg(workingCopySuffix(info));
    } while (QFileInfo::exists(name) || QFileInfo(name).isSymLink());
    return name;
}

namespace {

// Whether any other process holds one of SQLite's locks on the file (its
// lock bytes start at 2^30; a lock of our own process is not seen, and our
// own leftovers are kept by their process id anyway).
bool sqliteLockHeld(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000;
    probe.l_len = 512;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Whether the lock file names a live process.
bool lockFileNamesALiveProcess(const QString& lockPath) {
    QFile f(lockPath);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        bool ok = false;
        const long pid = line.trimmed().toLong(&ok);
        if (ok && processAlive(pid)) {
            return true;
        }
    }
    return false;
}

} // namespace

int removeLeftoversBeside(const QString& databasePath) {
    const QFileInfo opened(databasePath);
    const QDir folder = opened.absoluteDir();
    // A leftover and the files that go with it share its name up to the
    // suffix: "~x-12-3.tmp", "~x-12-3.tmp-journal", "~x-12-3.ldb". Only the
    // names made for this database are its: those built to become it, and
    // the working copies of a merge into it, which carry its suffix.
    const QRegularExpression built(QLatin1Char('^') +
                                   QRegularExpression::escape(buildingStem(opened)) +
                                   QStringLiteral("-(%1)-%1$").arg(DecimalNumber));
    const QRegularExpression merge(
        QStringLiteral("^~%1-(?:(%2)-)?[0-9a-f]{12}$").arg(MergeWhat, DecimalNumber));
    const QString mergeSuffix = workingCopySuffix(opened);
    // The lock file of a file whose suffix has three characters (lockFileName).
    const QLatin1String lockSuffix("ldb");
    struct Group {
        long pid = 0;
        QStringList files;
        QString lockFile;
        QStringList mains;
    };
    QMap<QString, Group> groups;
    for (const QString& name :
         folder.entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        QString main = name;
        for (const char* companion : {"-journal", "-wal", "-shm"}) {
            if (main.endsWith(QLatin1String(companion))) {
                main.chop(int(qstrlen(companion)));
                break;
            }
        }
        const int dot = main.lastIndexOf(u'.');
        if (dot <= 0) {
            continue;
        }
        const QString stem = main.left(dot);
        const QString suffix = main.mid(dot + 1);
        // A lock file has no journal of its own.
        if (name != main && suffix == lockSuffix && suffix != mergeSuffix) {
            continue;
        }
        long pid = 0;
        if (const auto m = built.match(stem);
            m.hasMatch() && (suffix == BuildingSuffix || suffix == lockSuffix)) {
            pid = m.captured(1).toLong();
        } else if (const auto w = merge.match(stem);
                   w.hasMatch() &&
                   (suffix == mergeSuffix || (mergeSuffix.size() == 3 && suffix == lockSuffix))) {
            pid = w.captured(1).toLong(); // 0: made before names carried it
        } else {
            continue;
        }
        Group& g = groups[stem];
        g.pid = pid;
        const QString full = folder.filePath(name);
        g.files << full;
        if (name == main) {
            if (suffix == lockSuffix && suffix != mergeSuffix) {
                g.lockFile = full;
            } else {
                g.mains << full;
            }
        }
    }
    const QString self = opened.absoluteFilePath();
    int removed = 0;
    for (const Group& g : std::as_const(groups)) {
        if (g.pid != 0 && processAlive(g.pid)) {
            continue;
        }
        if (!g.lockFile.isEmpty() && lockFileNamesALiveProcess(g.lockFile)) {
            continue;
        }
        if (std::any_of(g.mains.begin(), g.mains.end(),
                        [&](const QString& m) { return m == self || sqliteLockHeld(m); })) {
            continue;
        }
        // The main file first: a journal without its file is never played
        // into anything, a file without its journal might be.
        QStringList order = g.mains;
        for (const QString& f : g.files) {
            if (!order.contains(f)) {
                order << f;
            }
        }
        for (const QString& f : order) {
            if (QFile::remove(f)) {
                ++removed;
            }
        }
    }
    return removed;
}

} // namespace db
