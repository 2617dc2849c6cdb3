#include "platform/ui/savefile.h"
#include "platform/ui/testing/Write_Faults.h"
#include "platform/ui/testing/uitest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SaveWholeFile : public ui::testing::UiTest {
protected:
    void TearDown() override {
        ui::testing::setWriteDevice(QString());
        ui::testing::setWriteRoom(-1);
        ui::testing::UiTest::TearDown();
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Everything in the folder but the names given: a temporary file left
    // behind shows up here.
    static QStringList leftovers(const QString& folder, const QStringList& expected) {
        QStringList names =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& e : expected)
            names.removeAll(e);
        return names;
    }
};

// The temporary files of a target: ".<name>.<8 hex digits>.<machine>.<process>.tmp"
// beside it.
QStringList temporariesOf(const QString& target) {
    const QFileInfo info(target);
    const QRegularExpression name(
        QStringLiteral("^\\.") + QRegularExpression::escape(info.fileName()) +
        QStringLiteral("\\.[0-9a-f]{8}\\.[0-9a-f]{8}\\.[1-9][0-9]*\\.tmp$"));
    QStringList found;
    for (const QString& entry :
         QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.match(entry).hasMatch())
            found << entry;
    return found;
}

// A writer killed (kill -9) at a random moment while its long file is
// written leaves its temporary file beside the target; the next save of that
// target removes it. A temporary file its writer still holds stays, whether
// the writer is another process or a saver of this one; and so does every
// other file of a like name, another target's temporary file among them.
TEST_F(SaveWholeFile, ASaveRemovesWhatAWriterThatIsGoneLeftBehind) {
    const QString folder = tempPath(QStringLiteral("killed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Course_Register.pdf");
    const QStringList likeNames = {
        QStringLiteral(".Course_Register.pdf.tmp"),
        QStringLiteral(".Course_Register.pdf.0123abcd.tmp.keep"),
        QStringLiteral(".Course_Register.pdf.0123abcx.tmp"),
        QStringLiteral("Course_Register.pdf.0123abcd.tmp"),
        QStringLiteral(".Other.pdf.0123abcd.tmp"),
    };
    for (const QString& name : likeNames) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // The writer: a long file, a piece at a time, until it is killed.
            ::close(ready[0]);
            ui::FileSaver saver(path);
            const QByteArray piece(1 << 16, 'x');
            saver.write(piece);
            const char started = 's';
            if (::write(ready[1], &started, 1) != 1)
                ::_exit(1);
            while (saver.size() < (qint64(1) << 26)) {
                saver.write(piece);
                ::usleep(200);
            }
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char started = 0;
        ASSERT_EQ(::read(ready[0], &started, 1), 1);
        ::close(ready[0]);
        // While it writes, its file is its own.
        ui::saveWholeFile(path, "beside a live writer");
        EXPECT_EQ(temporariesOf(path).size(), 1);
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(30000)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_EQ(temporariesOf(path).size(), 1) << "left behind";

        // A saver of this process, unfinished, beside the one left behind.
        ui::FileSaver live(path);
        live.write("the live saver's");
        ui::saveWholeFile(path, "after the kill");
        EXPECT_EQ(contents(path), QByteArray("after the kill"));
        EXPECT_EQ(temporariesOf(path).size(), 1) << "the live saver's";
        live.finish();
        EXPECT_EQ(contents(path), QByteArray("the live saver's"));
        EXPECT_TRUE(temporariesOf(path).isEmpty()) << temporariesOf(path).join(u' ').toStdString();
        EXPECT_TRUE(
            leftovers(folder, likeNames + QStringList{QStringLiteral("Course_Register.pdf")})
                .isEmpty());
    }
}

// A temporary file is removed by a save only when it cannot be a live
// writer's: nobody is seen to hold its lock, and it was made on this machine
// by a process that has ended, or nothing was written to it for longer than
// any save takes (a day). A live writer's file stays where its lock is not
// seen: on another computer sharing the folder without shared locks, even
// untouched for two hours, or on this machine where the lock was refused,
// or where the writer is a process of another user, which the saver may not
// signal. The save is made as a user who may not signal every process (run
// as root, the test saves from a process of the unprivileged user). A
// folder of the program's own for a library's files (a workbook's) goes by
// the same rule: each case is made as such a folder too, with a file in it,
// named after the same process and machine (or of the earlier form), and
// swept as an export sweeps them.
TEST_F(SaveWholeFile, ASaveRemovesOnlyTemporariesThatCannotBeLive) {
    const QString folder = tempPath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Course_Pupils.pdf");
    // This machine as a saver names it, from a saver's own temporary file.
    QString machine;
    {
        ui::FileSaver probe(path);
        const QStringList made = temporariesOf(path);
        ASSERT_EQ(made.size(), 1);
        machine = made.first().split(u'.').at(4);
    }
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const QString other = machine == QStringLiteral("0badcafe") ? QStringLiteral("0badcaff")
                                                                : QStringLiteral("0badcafe");
    const auto named = [&](const QString& machineId, qint64 process) {
        return QStringLiteral(".Course_Pupils.pdf.%1.%2.%3.tmp")
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
            .arg(machineId)
            .arg(process);
    };
    const qint64 running = ::getpid();
    // The first process, the system's own: another user's.
    const qint64 anotherUsers = 1;
    constexpr qint64 Days = 3 * 86400, TwoHours = 2 * 3600;
    const struct {
        const char* name;
        QString file;
        qint64 untouchedFor; // seconds
        bool lockHeld;
        bool removed;
    } cases[] = {
        {"this machine, its writer ended", named(machine, ended), 0, false, true},
        {"this machine, its writer running, its lock refused", named(machine, running), 0, false,
         false},
        {"this machine, a writer the saver may not signal", named(machine, anotherUsers), 0, false,
         false},
        {"this machine, its writer ended, the lock held", named(machine, ended), 0, true, false},
        {"another computer, its writer's lock not seen", named(other, ended), 0, false, false},
        {"another computer, untouched for two hours", named(other, ended), TwoHours, false, false},
        {"another computer, untouched for days", named(other, ended), Days, false, true},
        {"another computer, untouched for days, the lock held", named(other, ended), Days, true,
         false},
        {"this machine, running, untouched for days", named(machine, running), Days, false, true},
        {"the earlier form of name", QStringLiteral(".Course_Pupils.pdf.0123abcd.tmp"), 0, false,
         false},
        {"the earlier form of name, untouched for days",
         QStringLiteral(".Course_Pupils.pdf.89abcdef.tmp"), Days, false, true},
    };
    // Each case's work folder: "brevalto-<8 hex digits>.<machine>.<process>",
    // or the earlier form, "brevalto-" and six letters or digits.
    const QString work = tempPath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    const auto folderOf = [&](const QString& file) {
        const QString named = file.mid(QStringLiteral(".Course_Pupils.pdf.").size()).chopped(4);
        return work + QStringLiteral("/brevalto-") + (named.contains(u'.') ? named : named.left(6));
    };
    std::vector<std::unique_ptr<QFile>> holders;
    std::vector<int> folderHolders;
    for (const auto& c : cases) {
        const QString own = folderOf(c.file);
        ASSERT_TRUE(QDir().mkdir(own)) << c.name;
        {
            QFile book(own + QStringLiteral("/book.xlsx"));
            ASSERT_TRUE(book.open(QIODevice::WriteOnly)) << c.name;
            book.write("part of a workbook");
        }
        if (::geteuid() == 0) {
            // The unprivileged saver empties it.
            ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
        }
        if (c.untouchedFor > 0) {
            const struct timeval old[2] = {{::time(nullptr) - c.untouchedFor, 0},
                                           {::time(nullptr) - c.untouchedFor, 0}};
            for (const QString& at : {own + QStringLiteral("/book.xlsx"), own}) {
                ASSERT_EQ(::utimes(QFile::encodeName(at).constData(), old), 0);
            }
        }
        if (c.lockHeld) {
            const int held = ::open(QFile::encodeName(own).constData(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
            folderHolders.push_back(held);
        }
    }
    for (const auto& c : cases) {
        auto f = std::make_unique<QFile>(folder + QLatin1Char('/') + c.file);
        ASSERT_TRUE(f->open(QIODevice::WriteOnly)) << c.name;
        f->write("part of a file");
        f->flush();
        if (c.untouchedFor > 0) {
            const struct timeval old[2] = {{::time(nullptr) - c.untouchedFor, 0},
                                           {::time(nullptr) - c.untouchedFor, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(f->fileName()).constData(), old), 0);
        }
        if (c.lockHeld) {
            ASSERT_EQ(::flock(f->handle(), LOCK_EX | LOCK_NB), 0);
        }
        holders.push_back(std::move(f));
    }
    if (::geteuid() != 0) {
        ASSERT_TRUE(::kill(pid_t(anotherUsers), 0) != 0 && errno == EPERM);
        ui::saveWholeFile(path, "saved");
        ui::removeAbandonedWorkFolders(work, QStringLiteral("brevalto-"));
    } else {
        // Root may signal every process: the save is made by a process of
        // the unprivileged user, which may write the folder.
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), 0711),
                  0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(work).constData(), 0777), 0);
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0 ||
                ::kill(pid_t(anotherUsers), 0) == 0 || errno != EPERM)
                ::_exit(2);
            try {
                ui::saveWholeFile(path, "saved");
                ui::removeAbandonedWorkFolders(work, QStringLiteral("brevalto-"));
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(contents(path), QByteArray("saved"));
    for (const auto& c : cases) {
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + c.file), !c.removed) << c.name;
        EXPECT_EQ(QFileInfo::exists(folderOf(c.file)), !c.removed) << c.name << ", as a folder";
    }
    for (const int held : folderHolders)
        ::close(held);
}

// A save whose temporary file another program removed while it was written
// (one that could not see its lock) fails naming that, not a missing
// folder; the target stays as it was, and a file that took the temporary
// name meanwhile is neither removed nor put in the target's place.
TEST_F(SaveWholeFile, ATemporaryFileRemovedWhileWrittenIsNamedAsTheReason) {
    const QString folder = tempPath(QStringLiteral("removed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Course_Pupils.pdf");
    ui::saveWholeFile(path, "earlier");
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the name taken by another file" : "the file removed");
        QString temporary;
        try {
            ui::FileSaver saver(path);
            saver.write(QByteArray(400000, 'x'));
            const QStringList made = temporariesOf(path);
            ASSERT_EQ(made.size(), 1);
            temporary = folder + QLatin1Char('/') + made.first();
            ASSERT_TRUE(QFile::remove(temporary));
            if (taken) {
                QFile other(temporary);
                ASSERT_TRUE(other.open(QIODevice::WriteOnly));
                other.write("another writer's");
            }
            saver.finish();
            ADD_FAILURE() << "saved";
        } catch (const ui::FileWriteError& e) {
            EXPECT_EQ(e.number(), ui::rterr::PathFileAccessError);
            EXPECT_EQ(e.reason(), QStringLiteral("its temporary file %1 was removed by another "
                                                 "program before it was complete")
                                      .arg(temporary));
        }
        EXPECT_EQ(contents(path), QByteArray("earlier"));
        EXPECT_EQ(QFileInfo::exists(temporary), taken);
        if (taken) {
            EXPECT_EQ(contents(temporary), QByteArray("another writer's"));
            QFile::remove(temporary);
        }
    }
}

TEST_F(SaveWholeFile, ReplacesTheFileKeepingItsPermissions) {
    const QString path = tempPath(QStringLiteral("out/list.csv"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ui::saveWholeFile(path, "first");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ui::saveWholeFile(path, "second, longer");
    EXPECT_EQ(contents(path), QByteArray("second, longer"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(leftovers(tempPath(QStringLiteral("out")), {QStringLiteral("list.csv")}).isEmpty());
}

TEST_F(SaveWholeFile, FailureKeepsTheEarlierFileAndNamesTheReason) {
    QDir().mkpath(tempPath(QStringLiteral("out/a folder.csv")));
    const QString earlier = tempPath(QStringLiteral("out/list.csv"));
    ui::saveWholeFile(earlier, "earlier");
    struct Case {
        QString path;
        QString device; // where the bytes go instead of the temporary file
        int number;
        QString reason;
    } cases[] = {
        {earlier, QStringLiteral("/dev/full"), ui::rterr::DiskFull,
         QStringLiteral("the disk is full")},
        {tempPath(QStringLiteral("missing/list.csv")),
         {},
         ui::rterr::PathNotFound,
         QStringLiteral("the folder %1 does not exist").arg(tempPath(QStringLiteral("missing")))},
        {tempPath(QStringLiteral("out/a folder.csv")),
         {},
         ui::rterr::PathFileAccessError,
         QStringLiteral("it is a folder")},
    };
    for (const Case& c : cases) {
        ui::testing::setWriteDevice(c.device);
        try {
            ui::saveWholeFile(c.path, QByteArray(300000, 'x'));
            ADD_FAILURE() << "written: " << c.path.toStdString();
        } catch (const ui::FileWriteError& e) {
            EXPECT_EQ(e.number(), c.number) << c.path.toStdString();
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(e.description(), c.path + QStringLiteral(" cannot be written: ") + c.reason);
        }
    }
    EXPECT_EQ(contents(earlier), QByteArray("earlier"));
    EXPECT_TRUE(leftovers(tempPath(QStringLiteral("out")), {QStringLiteral("list.csv")}).isEmpty());
}

TEST_F(SaveWholeFile, FolderWithoutWritePermissionIsNamed) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write in any folder";
    const QString folder = tempPath(QStringLiteral("locked"));
    QDir().mkpath(folder);
    ui::saveWholeFile(folder + QStringLiteral("/list.csv"), "earlier");
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    try {
        ui::saveWholeFile(folder + QStringLiteral("/list.csv"), "new");
        ADD_FAILURE() << "written";
    } catch (const ui::FileWriteError& e) {
        EXPECT_EQ(e.number(), ui::rterr::PermissionDenied);
        EXPECT_EQ(e.reason(),
                  QStringLiteral("there is no permission to write in the folder ") + folder);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(contents(folder + QStringLiteral("/list.csv")), QByteArray("earlier"));
}

} // namespace

// A file written as it is made goes to the disk a piece at a time, under its
// temporary name: whole, it takes the target's place; when the disk fills
// part way, or its maker gives up part way, the target stays as it was (or
// is not there) and no temporary file is left.
TEST_F(SaveWholeFile, AFileWrittenAsItIsMadeIsWholeOrNotThere) {
    const QString folder = tempPath(QStringLiteral("pieces"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/list.csv");
    QByteArray line(1000, 'x');
    line[999] = '\n';
    const auto temporaries = [&] {
        return QDir(folder).entryInfoList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    };
    {
        ui::FileSaver saver(path);
        for (int i = 0; i < 1000; ++i)
            saver.write(line);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(saver.size(), 1000000);
        saver.finish();
    }
    EXPECT_EQ(contents(path), line.repeated(1000));
    EXPECT_TRUE(temporaries().isEmpty());

    const QString fresh = folder + QStringLiteral("/new.csv");
    for (const QString& target : {path, fresh}) {
        SCOPED_TRACE(target.toStdString());
        // The disk fills once some pieces are written.
        ui::testing::setWriteRoom(600000);
        try {
            ui::FileSaver saver(target);
            for (int i = 0; i < 1000; ++i)
                saver.write(QByteArray(1000, 'y'));
            saver.finish();
            ADD_FAILURE() << "written past the room of the disk";
        } catch (const ui::FileWriteError& e) {
            EXPECT_EQ(e.number(), ui::rterr::DiskFull);
            EXPECT_EQ(e.reason(), QStringLiteral("the disk is full"));
        }
        ui::testing::setWriteRoom(-1);
        EXPECT_TRUE(temporaries().isEmpty());

        // The maker of the bytes gives up (an exception) with some of them
        // on the disk.
        {
            ui::FileSaver saver(target);
            for (int i = 0; i < 600; ++i)
                saver.write(QByteArray(1000, 'z'));
            const QFileInfoList begun = temporaries();
            ASSERT_EQ(begun.size(), 1);
            EXPECT_GT(begun.first().size(), 500000) << "the pieces were held, not written";
        }
        EXPECT_TRUE(temporaries().isEmpty());
    }
    EXPECT_EQ(contents(path), line.repeated(1000));
    EXPECT_FALSE(QFileInfo::exists(fresh));
}
