// A report's temporary files and the end of its run: the pages laid out
// once go where its rows go and are laid out again when that disk is full,
// and an ending signal stops the laying out within moments, the earlier
// output kept.
#include "platform/db/transaction.h"
#include "platform/report/model.h"
#include "platform/report/pdfwriter.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/tests/missing_letters.h"
#include "platform/report/tests/report_fixture.h"
#include "platform/ui/ending.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "platform/ui/testing/Write_Faults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class ReportFiles : public ReportFixture {
protected:
    void SetUp() override {
        createDatabase(QStringLiteral("items.mdb"));
        database->execute(
            QStringLiteral("CREATE TABLE Items (Item_id LONG, Item_Name TEXT(100), Grp TEXT(10))"));
        tmpdirBefore_ = qgetenv("TMPDIR");
    }
    void TearDown() override {
        qputenv("TMPDIR", tmpdirBefore_);
        report::testing::setRowSizes(std::nullopt);
        ui::testing::setBeforeEachWrite({});
        ui::testing::resetEnding();
    }

    void addItems(int n) {
        db::Transaction trans(workspace);
        for (int i = 0; i < n; ++i)
            database->execute(QStringLiteral("INSERT INTO Items VALUES (%1, 'Item %1', '%2')")
                                  .arg(i)
                                  .arg(QChar(u'A' + i % 7)));
        trans.commit();
    }

    // The items in groups: a group header, the details and a page footer of
    // the objects given.
    std::unique_ptr<report::Report> items(const QJsonArray& groupHeader, const QJsonArray& details,
                                          const QJsonArray& pageFooter) {
        const auto area = [](int kind, const QJsonArray& objects) {
            return QJsonObject{
                {"kind", kind},
                {"sections", QJsonArray{QJsonObject{{"height", 280}, {"objects", objects}}}}};
        };
        return openReport(QJsonObject{
            {"format", "brevalto-report"},
            {"version", 1},
            {"title", "Items"},
            {"tables", QJsonArray{QJsonObject{{"alias", "Items"}, {"name", "Items"}}}},
            {"groups", QJsonArray{QJsonObject{{"key", "{Items.Grp}"}}}},
            {"sort", QJsonArray{QJsonObject{{"field", "{Items.Item_id}"}}}},
            {"areas", QJsonArray{area(1, {}), area(2, {}), area(3, groupHeader), area(4, details),
                                 area(5, {}), area(7, pageFooter), area(8, {})}}});
    }

    // A list of the items in groups, "Page N of M" at the foot of each page:
    // its pages are counted before the first is written.
    std::unique_ptr<report::Report> list() {
        const auto field = [](const char* name) {
            return QJsonObject{{"kind", 1}, {"x", 0},   {"y", 0},
                               {"w", 4000}, {"h", 260}, {"field", name}};
        };
        return items({field("\"Group \" & {Items.Grp}")}, {field("{Items.Item_Name}")},
                     {field("PageNofM")});
    }

    // A table of the items, `columns` fields to a line, in groups: as many
    // cells to a row of its workbook.
    std::unique_ptr<report::Report> table(int columns) {
        const QString fields[] = {QStringLiteral("{Items.Item_Name}"),
                                  QStringLiteral("{Items.Item_id}"),
                                  QStringLiteral("{Items.Item_id} * 3 + 0.25"),
                                  QStringLiteral("{Items.Grp} & \" \" & {Items.Item_Name}")};
        QJsonArray line;
        for (int c = 0; c < columns; ++c)
            line.append(QJsonObject{{"kind", 1},
                                    {"x", c * 1000},
                                    {"y", 0},
                                    {"w", 950},
                                    {"h", 260},
                                    {"field", fields[c % 4]}});
        return items({}, line, {});
    }

    // The report written as a file of the given kind to `path`.
    static void exportTo(report::Report& r, int format, const QString& path) {
        report::ExportOptions& o = r.exportOptions();
        o.destinationType = report::DestinationDiskFile;
        o.formatType = format;
        o.diskFileName = path;
        r.exportReport(false);
    }
    // Rows kept at hand, none in their temporary file: what is written to a
    // temporary file is the pages.
    static report::testing::RowSizes rowsAtHand() {
        report::testing::RowSizes sizes;
        sizes.blockRows = 100000;
        return sizes;
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

private:
    QByteArray tmpdirBefore_;
};

// A TMPDIR that names no folder is passed over alike for the rows and for
// the pages laid out once: both go to the system's folder, and the pages
// are written to their file (not laid out a second time for want of one).
// Where that file's disk fills, at once or part way, the pages are laid out
// again and the report is as whole as with room to spare.
TEST_F(ReportFiles, ThePagesGoWhereTheRowsGoAndAFullDiskLaysThemOutAgain) {
    addItems(3000);
    const QString text = dir.filePath(QStringLiteral("items.txt"));
    auto r = list();
    report::testing::setRowSizes(rowsAtHand());
    exportTo(*r, report::exportformat::Text, text);
    const QByteArray whole = contents(text);
    const qint64 pageBytes = report::testing::largestTemporaryFile();
    ASSERT_GT(pageBytes, 0) << "the pages were not kept";
    const int pages = r->pageCount();
    ASSERT_GT(pages, 20);
    ASSERT_TRUE(whole.contains(QStringLiteral("Page %1 of %1").arg(pages).toUtf8()));

    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("no such folder"))));
    r = list();
    report::testing::setRowSizes(rowsAtHand());
    exportTo(*r, report::exportformat::Text, text);
    EXPECT_EQ(report::testing::largestTemporaryFile(), pageBytes);
    EXPECT_EQ(contents(text), whole);

    for (const qint64 room : {qint64(0), pageBytes / 2, pageBytes - 1}) {
        SCOPED_TRACE(room);
        report::testing::RowSizes full = rowsAtHand();
        full.limit = room;
        report::testing::setRowSizes(full);
        r = list();
        QFile::remove(text);
        EXPECT_NO_THROW(exportTo(*r, report::exportformat::Text, text));
        EXPECT_EQ(contents(text), whole);
    }
}

// The processor time a thread has used, read from any thread: the work it
// did, which a busy machine does not stretch as it stretches the clock.
std::chrono::nanoseconds workOf(clockid_t thread) {
    timespec ts{};
    clock_gettime(thread, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// An ending signal (SIGTERM) at a random moment while a long report is laid
// out and written, its rows read, stops the run within a second of its work
// and, past a tenth of a second (what stopping and removing the unfinished
// file take), before half the work of a whole run (the run looks at every
// page and every 4,096 rows, and once more before its file takes the
// earlier one's place); the file written before stays as it was, and no
// temporary file is left beside it. The work is the run's own processor
// time: on a busy machine the run may wait far longer for a processor,
// which says nothing of the program.
TEST_F(ReportFiles, AnEndingSignalWhileThePagesAreLaidOutStopsTheRun) {
    ui::watchEndingSignals();
    clockid_t runner{};
    ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &runner), 0);
    addItems(12000);
    const struct {
        int format;
        const char* name;
    } kinds[] = {{report::exportformat::Text, "items.txt"},
                 {report::exportformat::Csv, "items.csv"},
                 {report::exportformat::None, "items.pdf"}};
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    // The shortest a run of each kind took: the signal comes well within it.
    Clock::duration fastest[3] = {Clock::duration::max(), Clock::duration::max(),
                                  Clock::duration::max()};
    std::chrono::nanoseconds leastWork[3] = {std::chrono::nanoseconds::max(),
                                             std::chrono::nanoseconds::max(),
                                             std::chrono::nanoseconds::max()};
    int rounds = 0;
    for (int attempt = 0; rounds < 6 && attempt < 20; ++attempt) {
        const int k = rounds % 3;
        const auto& kind = kinds[k];
        const QString path = dir.filePath(QLatin1String(kind.name));
        // The earlier file, and how long laying out and writing one takes.
        auto r = list();
        r->run();
        const Clock::time_point start = Clock::now();
        const std::chrono::nanoseconds workedBefore = workOf(runner);
        exportTo(*r, kind.format, path);
        fastest[k] = std::min(fastest[k], Clock::now() - start);
        leastWork[k] = std::min(leastWork[k], workOf(runner) - workedBefore);
        const QByteArray earlier = contents(path);

        r = list();
        r->run();
        const auto delay = std::chrono::duration_cast<Clock::duration>(
            fastest[k] * (0.05 + 0.45 * random.generateDouble()));
        SCOPED_TRACE(::testing::Message()
                     << kind.name << ", signal after "
                     << std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()
                     << " ms of "
                     << std::chrono::duration_cast<std::chrono::milliseconds>(fastest[k]).count());
        const Clock::time_point sent = Clock::now();
        std::chrono::nanoseconds workedAtSignal{};
        std::thread sender([&] {
            std::this_thread::sleep_for(delay);
            ::kill(::getpid(), SIGTERM);
            // The run hears the signal as soon as it next has a processor:
            // what it did until now it did before the signal.
            workedAtSignal = workOf(runner);
        });
        bool stopped = false;
        try {
            exportTo(*r, kind.format, path);
        } catch (const report::ReportError& e) {
            stopped = true;
            EXPECT_EQ(e.description(),
                      QStringLiteral("The report was stopped: the program is ending"));
        }
        const Clock::time_point ended = Clock::now();
        const std::chrono::nanoseconds workedAtEnd = workOf(runner);
        sender.join();
        EXPECT_TRUE(ui::endingRequested());
        ui::testing::resetEnding();
        // Timed from when the handler ran, not from when the sender woke: on
        // a busy machine the sender may wait long between the two.
        const std::optional<Clock::time_point> delivered = ui::endingSignalDelivered();
        ASSERT_TRUE(delivered && *delivered > sent);
        // This run was quicker than the signal: it is tried again.
        if (!stopped && *delivered >= ended)
            continue;
        ++rounds;
        EXPECT_TRUE(stopped);
        EXPECT_LT(workedAtEnd - workedAtSignal,
                  std::min<std::chrono::nanoseconds>(
                      std::chrono::seconds(1),
                      std::max<std::chrono::nanoseconds>(std::chrono::milliseconds(100),
                                                         leastWork[k] / 2)));
        EXPECT_EQ(contents(path), earlier);
        EXPECT_EQ(
            QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden),
            QStringList());
    }
    EXPECT_EQ(rounds, 6);
}

// The letters no face draws are gathered as the pages are laid out for an
// output: asked for once the file is written, they are named without laying
// the pages out again (which the program ending, as here, would stop); where
// no output laid the pages out yet, they are laid out once to name them.
TEST_F(ReportFiles, MissingLettersAreNamedFromThePagesTheOutputLaidOut) {
    const QString name = lettersNoFaceDraws();
    if (name.isEmpty())
        GTEST_SKIP() << "a face of every script listed is installed";
    addItems(400);
    database->execute(
        QStringLiteral("UPDATE Items SET Item_Name = '%1' WHERE Item_id = 300").arg(name));
    for (const auto& [format, file] : {std::pair{report::exportformat::Text, "letters.txt"},
                                       std::pair{report::exportformat::Csv, "letters.csv"},
                                       std::pair{report::exportformat::None, "letters.pdf"}}) {
        SCOPED_TRACE(file);
        auto r = list();
        exportTo(*r, format, dir.filePath(QLatin1String(file)));
        ui::requestEnding(SIGTERM);
        EXPECT_EQ(r->missingCharacters(), name);
        ui::testing::resetEnding();
    }
    EXPECT_EQ(list()->missingCharacters(), name);
}

// An output lays each page out once, whichever writer writes it: where the
// engine's PDF writer meets a page it cannot write (a letter of a script no
// face has, which only Qt's engine prints) once the pages were counted, Qt's
// engine writes the pages counted rather than laying them out again.
TEST_F(ReportFiles, AnOutputLaysEachPageOutOnce) {
    addItems(400);
    const QChar shaped = shapedLetterNoFaceDraws();
    const struct {
        const char* what;
        int format;
        const char* file;
        bool shapedName;
    } outputs[] = {
        {"PDF by the engine's writer", report::exportformat::None, "latin.pdf", false},
        {"PDF by Qt's engine", report::exportformat::None, "shaped.pdf", true},
        {"text", report::exportformat::Text, "shaped.txt", true},
    };
    int tried = 0;
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.what);
        if (o.shapedName && shaped.isNull())
            continue;
        ++tried;
        database->execute(
            QStringLiteral("UPDATE Items SET Item_Name = '%1' WHERE Item_id = 300")
                .arg(o.shapedName ? QStringLiteral("Item ") + shaped : QStringLiteral("Item 300")));
        if (o.format == report::exportformat::None) {
            EXPECT_EQ(report::pdfDocument(*list()).isEmpty(), o.shapedName)
                << "the page is not the writer's it was meant to be";
        }
        const int pages = list()->pageCount();
        ASSERT_GT(pages, 5);
        auto r = list();
        exportTo(*r, o.format, dir.filePath(QLatin1String(o.file)));
        EXPECT_EQ(r->impl().pagesLaidOut, pages);
    }
    if (tried < 2)
        GTEST_SKIP() << "a face of every shaped script listed is installed";
}

// An ending signal after the last page was laid out, while the finished file
// goes to the disk (a busy disk may take long to flush it), is heard before
// the file takes the earlier one's place: the run stops, the earlier file
// stays and no temporary file is left. The report is short enough that its
// whole file is written as it is finished.
TEST_F(ReportFiles, AnEndingSignalWhileTheFileGoesToTheDiskKeepsTheEarlierFile) {
    ui::watchEndingSignals();
    addItems(40);
    for (const auto& [format, name] : {std::pair{report::exportformat::Text, "short.txt"},
                                       std::pair{report::exportformat::Csv, "short.csv"},
                                       std::pair{report::exportformat::None, "short.pdf"}}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        auto r = list();
        exportTo(*r, format, path);
        const QByteArray earlier = contents(path);
        ASSERT_FALSE(earlier.isEmpty());
        int pieces = 0;
        ui::testing::setBeforeEachWrite([&] {
            ++pieces;
            ::raise(SIGTERM);
        });
        r = list();
        EXPECT_THROW(exportTo(*r, format, path), report::ReportError);
        ui::testing::setBeforeEachWrite({});
        EXPECT_EQ(pieces, 1);
        EXPECT_TRUE(ui::endingRequested());
        ui::testing::resetEnding();
        EXPECT_EQ(contents(path), earlier);
        EXPECT_EQ(
            QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden),
            QStringList());
    }
}

// A process this process made and has not waited for yet, and its work:
// the processor time it used up to when it began to end. The system's
// taking down a process's memory as it ends is no work of the program's,
// which no signal shortens and a sanitized process makes long.
struct ChildWork {
    pid_t pid = 0;
    std::chrono::nanoseconds work{};
};
// The run makes one at a time.
using Children = std::array<ChildWork, 8>;

// Calls `each` with the name of every entry of the folder open as `folder`.
// Nothing here allocates memory: it runs beside a run that makes a process,
// and a process made while another thread holds the sanitizer's allocator
// would wait for it forever.
template <typename Each> void eachEntry(int folder, Each&& each) {
    ::lseek(folder, 0, SEEK_SET);
    alignas(8) char entries[16384];
    ssize_t n = 0;
    while ((n = ::getdents64(folder, entries, sizeof entries)) > 0)
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            each(entry->d_name);
        }
}

// Notes in `into` the work of each process of this process's not begun to
// end (PF_EXITING); allocates nothing (eachEntry).
void noteChildren(int proc, Children& into) {
    constexpr long long Exiting = 0x4;
    const pid_t me = ::getpid();
    eachEntry(proc, [&](const char* name) {
        if (name[0] < '1' || name[0] > '9')
            return;
        char path[64] = "";
        std::strcat(std::strcat(std::strcpy(path, name), "/"), "stat");
        const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        char line[1024];
        const ssize_t got = ::read(fd, line, sizeof line - 1);
        ::close(fd);
        if (got <= 0)
            return;
        line[got] = '\0';
        // "pid (name) state ppid pgrp session tty tpgid flags minflt cminflt
        // majflt cmajflt utime stime ...": the name may hold blanks; the
        // times are in clock ticks.
        const char* field = std::strrchr(line, ')');
        if (!field || std::strlen(field) < 3)
            return;
        field += 3;                // past ") " and the state
        long long values[12] = {}; // ppid to stime
        for (long long& v : values) {
            char* end = nullptr;
            v = std::strtoll(field, &end, 10);
            field = end;
        }
        if (values[0] != me || (values[5] & Exiting) != 0)
            return;
        const auto work = std::chrono::nanoseconds((values[10] + values[11]) * 1000000000LL /
                                                   ::sysconf(_SC_CLK_TCK));
        const pid_t pid = pid_t(std::strtoll(name, nullptr, 10));
        for (ChildWork& c : into)
            if (c.pid == pid || c.pid == 0) {
                c = {pid, work};
                return;
            }
    });
}

// The folders of workbooks being built in `folder`.
QStringList workbookFolders(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("brevalto-*")}, QDir::Dirs | QDir::Hidden);
}

// Whether the folder open as `folder` holds a workbook's folder.
bool holdsWorkbookFolder(int folder) {
    bool found = false;
    eachEntry(folder,
              [&](const char* name) { found = found || std::strncmp(name, "brevalto-", 9) == 0; });
    return found;
}

// An ending signal (SIGTERM) at a random moment while a long workbook is
// built (from when its folder is made: its cells written, the workbook
// compressed and copied to its file) stops the run within a second of its
// work, and past a tenth of a second within a quarter of the work of
// building the whole workbook; the workbook written before stays as it
// was, and no temporary file or folder is left. The work is the processor
// time of the run's thread and of any process it made, counted from when
// the handler ran. The moments are spread over the building, a part of it
// to each round, so that every step of it is struck.
TEST_F(ReportFiles, AnEndingSignalWhileAWorkbookIsBuiltStopsTheRun) {
    ui::watchEndingSignals();
    clockid_t runner{};
    ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &runner), 0);
    const QString temporaries = dir.filePath(QStringLiteral("temporaries"));
    ASSERT_TRUE(QDir().mkpath(temporaries));
    qputenv("TMPDIR", QFile::encodeName(temporaries));
    addItems(2000);
    const QString path = dir.filePath(QStringLiteral("items.xlsx"));
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(::testing::Message() << "seed " << seed);

    // An export whose workbook's folder is watched for; with `strike`, the
    // signal is sent that long after the folder was seen.
    struct Watched {
        bool stopped = false;
        bool seen = false;
        // Whether the signal was sent: a run that ended before the moment
        // chosen for it is never struck.
        bool struck = false;
        Clock::time_point seenAt, ended;
        // The run's own thread's work when the folder was seen, at the
        // signal and at the end.
        std::chrono::nanoseconds seenWork{}, signalWork{}, endWork{};
        // Its processes' work at the signal, and the last seen before each
        // began to end.
        Children signalChildren{}, lastChildren{};
        std::chrono::nanoseconds afterSignal() const {
            std::chrono::nanoseconds work = endWork - signalWork;
            for (const ChildWork& last : lastChildren) {
                work += last.work;
                for (const ChildWork& then : signalChildren)
                    if (then.pid == last.pid && last.pid != 0)
                        work -= then.work;
            }
            return work;
        }
        std::chrono::nanoseconds whole() const {
            std::chrono::nanoseconds work = endWork - seenWork;
            for (const ChildWork& last : lastChildren)
                work += last.work;
            return work;
        }
    };
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int watched =
        ::open(QFile::encodeName(temporaries).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(proc, 0);
    ASSERT_GE(watched, 0);
    const auto watchedExport = [&](std::optional<Clock::duration> strike) {
        auto r = table(8);
        r->run();
        Watched w;
        std::atomic<bool> done{false};
        // The watcher allocates nothing while the run goes on (eachEntry).
        std::thread watcher([&] {
            while (!done && !holdsWorkbookFolder(watched))
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (done)
                return;
            w.seen = true;
            w.seenAt = Clock::now();
            w.seenWork = workOf(runner);
            const Clock::time_point strikeAt = w.seenAt + strike.value_or(Clock::duration{});
            while (!done && (!strike || Clock::now() < strikeAt)) {
                noteChildren(proc, w.lastChildren);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (strike && !done) {
                // The run's processes are read first: a run that hears the
                // signal ends them at once.
                w.signalChildren = w.lastChildren;
                noteChildren(proc, w.signalChildren);
                w.struck = true;
                ::kill(::getpid(), SIGTERM);
                // The run hears the signal as soon as it next has a
                // processor: what it did until now it did before the signal.
                w.signalWork = workOf(runner);
            }
            // Each process's work is followed until it begins to end.
            while (!done) {
                noteChildren(proc, w.lastChildren);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        try {
            exportTo(*r, report::exportformat::Excel, path);
        } catch (const report::ReportError& e) {
            w.stopped = true;
            EXPECT_EQ(e.description(),
                      QStringLiteral("The report was stopped: the program is ending"));
        }
        w.ended = Clock::now();
        w.endWork = workOf(runner);
        done = true;
        watcher.join();
        return w;
    };

    constexpr int Rounds = 6;
    int rounds = 0;
    Clock::duration fastest = Clock::duration::max();
    std::chrono::nanoseconds leastWork = std::chrono::nanoseconds::max();
    for (int attempt = 0; rounds < Rounds && attempt < 3 * Rounds; ++attempt) {
        // The earlier workbook, and how long building one takes.
        const Watched earlierRun = watchedExport(std::nullopt);
        ASSERT_TRUE(earlierRun.seen && !earlierRun.stopped);
        fastest = std::min(fastest, earlierRun.ended - earlierRun.seenAt);
        leastWork = std::min(leastWork, earlierRun.whole());
        const QByteArray earlier = contents(path);
        ASSERT_TRUE(earlier.startsWith("PK"));

        const double part = (rounds + random.generateDouble()) / Rounds;
        const auto delay = std::chrono::duration_cast<Clock::duration>(fastest * 0.8 * part);
        SCOPED_TRACE(::testing::Message()
                     << "signal after "
                     << std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()
                     << " ms of "
                     << std::chrono::duration_cast<std::chrono::milliseconds>(fastest).count());
        const Clock::time_point sent = Clock::now();
        const Watched w = watchedExport(delay);
        // This run was over before the moment chosen for the signal (a busy
        // machine gives a run more or less time than the one before it): it
        // is tried again.
        if (!w.struck) {
            EXPECT_FALSE(w.stopped);
            continue;
        }
        EXPECT_TRUE(ui::endingRequested());
        ui::testing::resetEnding();
        const std::optional<Clock::time_point> delivered = ui::endingSignalDelivered();
        ASSERT_TRUE(delivered && *delivered > sent);
        // This run was quicker than the signal: it is tried again.
        if (!w.stopped && *delivered >= w.ended)
            continue;
        ++rounds;
        EXPECT_TRUE(w.stopped);
        EXPECT_LT(w.afterSignal(),
                  std::min<std::chrono::nanoseconds>(
                      std::chrono::seconds(1), std::max<std::chrono::nanoseconds>(
                                                   std::chrono::milliseconds(100), leastWork / 4)))
            << "of " << std::chrono::duration_cast<std::chrono::milliseconds>(leastWork).count()
            << " ms of work building a workbook";
        EXPECT_EQ(contents(path), earlier);
        EXPECT_EQ(
            QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden),
            QStringList());
        EXPECT_EQ(workbookFolders(temporaries), QStringList());
    }
    EXPECT_EQ(rounds, Rounds);
    ::close(watched);
    ::close(proc);
}

// The folder a workbook is built in, left by a program killed (kill -9) at
// a random moment while it built one, goes with the next export, which
// keeps the folder of a program still building one (here stopped as it
// does); so does a folder of the earlier form untouched for a day, and a
// fresh one stays.
TEST_F(ReportFiles, AWorkbooksFolderAKilledProgramLeftGoesWithTheNextExport) {
    const QString temporaries = dir.filePath(QStringLiteral("temporaries"));
    ASSERT_TRUE(QDir().mkpath(temporaries));
    qputenv("TMPDIR", QFile::encodeName(temporaries));
    addItems(2000);
    auto r = table(8);
    r->run();
    // A program building a workbook, held once its folder is made; its
    // folder's name.
    const auto building = [&](pid_t& program) {
        const QStringList before = workbookFolders(temporaries);
        program = ::fork();
        if (program == 0) {
            try {
                exportTo(*r, report::exportformat::Excel, dir.filePath(QStringLiteral("k.xlsx")));
            } catch (...) {
            }
            ::_exit(0);
        }
        QStringList made;
        for (int wait = 0; wait < 600000 && made.isEmpty(); ++wait) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            made = workbookFolders(temporaries);
            for (const QString& name : before)
                made.removeAll(name);
        }
        ::kill(program, SIGSTOP);
        return made.value(0);
    };
    // Once the processes of a program that ended have all let its folder
    // go (the one building the workbook for it ends with it).
    const auto letGo = [&](const QString& name) {
        const int fd = ::open(QFile::encodeName(temporaries + QLatin1Char('/') + name).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int wait = 0; fd >= 0 && wait < 6000 && ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fd >= 0)
            ::close(fd);
    };
    const auto end = [](pid_t program) {
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
    };
    pid_t killed = 0, live = 0;
    // Neither program outlives the test, whatever fails in it: a stopped
    // one would hold the test's output open.
    const auto ending = qScopeGuard([&] {
        for (const pid_t program : {killed, live})
            if (program > 0) {
                ::kill(program, SIGKILL);
                ::waitpid(program, nullptr, 0);
            }
    });
    // The live program is started first: every export sweeps the folder,
    // and one started after the killed program ended would take its folder
    // before the export under test could.
    const QString liveFolder = building(live);
    ASSERT_FALSE(liveFolder.isEmpty());
    // Killed at a random moment of its building; a program that finished
    // its workbook first took its folder away itself, and another is
    // killed sooner.
    QString killedFolder;
    for (int bound = 200; killedFolder.isEmpty() && bound > 0; bound /= 2) {
        const QString folder = building(killed);
        ASSERT_FALSE(folder.isEmpty());
        ASSERT_NE(liveFolder, folder);
        ::kill(killed, SIGCONT);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(QRandomGenerator::global()->bounded(bound)));
        end(killed);
        killed = 0;
        letGo(folder);
        if (workbookFolders(temporaries).contains(folder))
            killedFolder = folder;
    }
    ASSERT_FALSE(killedFolder.isEmpty());

    const QString fresh = QStringLiteral("brevalto-Ab12cD"),
                  old = QStringLiteral("brevalto-Zz34yX");
    for (const QString& name : {fresh, old}) {
        ASSERT_TRUE(QDir(temporaries).mkdir(name));
        QFile book(temporaries + QLatin1Char('/') + name + QStringLiteral("/book.xlsx"));
        ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    }
    const time_t twoDaysAgo = ::time(nullptr) - 2 * 86400;
    for (const QString& at : {old + QStringLiteral("/book.xlsx"), old}) {
        const struct timeval times[2] = {{twoDaysAgo, 0}, {twoDaysAgo, 0}};
        ASSERT_EQ(
            ::utimes(QFile::encodeName(temporaries + QLatin1Char('/') + at).constData(), times), 0);
    }
    ASSERT_TRUE(workbookFolders(temporaries).contains(killedFolder));

    exportTo(*list(), report::exportformat::Csv, dir.filePath(QStringLiteral("next.csv")));
    QStringList left = workbookFolders(temporaries);
    left.sort();
    QStringList kept{fresh, liveFolder};
    kept.sort();
    EXPECT_EQ(left.join(u' '), kept.join(u' '));

    end(live);
    live = 0;
    letGo(liveFolder);
    exportTo(*list(), report::exportformat::Csv, dir.filePath(QStringLiteral("next.csv")));
    EXPECT_EQ(workbookFolders(temporaries).join(u' '), fresh);
}

} // namespace
