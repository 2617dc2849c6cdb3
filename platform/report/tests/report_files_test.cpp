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

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <pthread.h>
#include <thread>
#include <time.h>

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

    // A list of the items in groups, "Page N of M" at the foot of each page:
    // its pages are counted before the first is written.
    std::unique_ptr<report::Report> list() {
        const auto area = [](int kind, const QJsonArray& objects) {
            return QJsonObject{
                {"kind", kind},
                {"sections", QJsonArray{QJsonObject{{"height", 280}, {"objects", objects}}}}};
        };
        const auto field = [](const char* name) {
            return QJsonObject{{"kind", 1}, {"x", 0},   {"y", 0},
                               {"w", 4000}, {"h", 260}, {"field", name}};
        };
        return openReport(
            QJsonObject{{"format", "brevalto-report"},
                        {"version", 1},
                        {"title", "Items"},
                        {"tables", QJsonArray{QJsonObject{{"alias", "Items"}, {"name", "Items"}}}},
                        {"groups", QJsonArray{QJsonObject{{"key", "{Items.Grp}"}}}},
                        {"sort", QJsonArray{QJsonObject{{"field", "{Items.Item_id}"}}}},
                        {"areas", QJsonArray{area(1, {}), area(2, {}),
                                             area(3, {field("\"Group \" & {Items.Grp}")}),
                                             area(4, {field("{Items.Item_Name}")}), area(5, {}),
                                             area(7, {field("PageNofM")}), area(8, {})}}});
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

} // namespace
