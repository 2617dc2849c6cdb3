#include "platform/ui/savefile.h"
#include "platform/ui/testing/Write_Faults.h"
#include "platform/ui/testing/uitest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
