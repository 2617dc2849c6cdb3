/*
 * Checks the audit log viewer, which reads the file named by Glob_Log_File in pages of a fixed
 * number of bytes and opens on the last one. A test writes the log first, then opens the viewer,
 * turns pages with the Up and Down buttons and compares the text shown. Page edges fall anywhere
 * in the bytes, so most of the work here is building logs whose edges cut a record, or even a
 * character, at a known place. Such a record must be shown whole, at the end of the upper page
 * when moving up and at the start of the lower page when moving down.
 */
#include "services/Globals.h"
#include "frame/frm_auditlog.h"
#include "frame/tests_dialogs/qstring_print.h"
#include "platform/ui/testing/uitest.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// The markers are compared as whole lines, so the blanks around the words count.
const QString Begin = QStringLiteral("  --  Beginning of File  --  ");
const QString End = QStringLiteral("  --  End of File  --  ");
// Counted in bytes, not characters, and it must equal the viewer's own page size: every edge
// worked out below rests on it.
constexpr int Page = 4192;

class AuditLogTest : public ui::testing::UiTest {
protected:
    // Sets only the path. The file does not exist until a test calls writeLog().
    void SetUp() override {
        UiTest::SetUp();
        Glob_Log_File = tempPath(QStringLiteral("Velmora.log"));
    }
    void TearDown() override {
        UiTest::TearDown();
        Glob_Log_File.clear();
    }

    // Must run before open(). Truncate lets one test write several logs in turn, and without the
    // Text flag the bytes go out unchanged, so the offsets worked out by the tests hold in the
    // file.
    void writeLog(const QByteArray& bytes) {
        QFile f(Glob_Log_File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QPointer<frm_auditlog> open() {
        auto* v = new frm_auditlog();
        v->showScreen();
        return v;
    }

    // The shown text ends with a line end, so the last entry is empty and the last visible line is
    // at size() - 2.
    static QStringList lines(const frm_auditlog* v) {
        return v->txt_Audit->toPlainText().split(QLatin1Char('\n'));
    }
};

TEST_F(AuditLogTest, ShortLogsShowOnePageWithBothMarkers) {
    struct Case {
        const char* name;
        QByteArray log;
        QStringList shown;
    };
    // A final line end in the log leaves an empty line before the End marker; a log without one
    // has the marker right below its last record.
    const QList<Case> cases = {
        {"empty", QByteArray(), {Begin, QString(), End, QString()}},
        {"two records",
         QByteArray("first record .\r\nsecond record .\r\n"),
         {Begin, QStringLiteral("first record ."), QStringLiteral("second record ."), QString(),
          End, QString()}},
        {"no final line end",
         QByteArray("one\r\ntwo"),
         {Begin, QStringLiteral("one"), QStringLiteral("two"), End, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLog(c.log);
        auto v = open();
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Audit Log Viewer"));
        EXPECT_EQ(lines(v), c.shown);
        EXPECT_FALSE(v->cmd_Up->isEnabled());
        EXPECT_FALSE(v->cmd_Down->isEnabled());
        EXPECT_EQ(v->currentPage(), 1);
        EXPECT_EQ(v->lastPage(), 1);
        EXPECT_TRUE(v->isLogOpen());
        v->unload();
        // The screen may already be gone after unload(), so the pointer is tested before it is
        // used.
        EXPECT_FALSE(v && v->isLogOpen());
        flushEvents();
    }
}

// A log of exactly 2 * 4192 = 8384 bytes fills two pages, and the viewer counts a third, empty one
// after them. It opens there and shows nothing but the End marker.
TEST_F(AuditLogTest, ALogOfWholePagesOpensOnAnEmptyLastPage) {
    QByteArray log;
    QByteArray line;
    while (log.size() < 2 * Page) {
        line = "record " + QByteArray::number(log.size());
        // The room left for text once the line end is taken off. Full lines take 62 bytes, so 135
        // of them reach 8370; the last gets 14 - 2 = 12 characters, "record 8370" and one point,
        // and the log ends exactly on the edge.
        const int room = 2 * Page - int(log.size()) - 2;
        line = line.leftJustified(qMin(60, room), '.', true);
        log += line + "\r\n";
    }
    ASSERT_EQ(log.size(), 2 * Page);
    writeLog(log);
    auto v = open();
    EXPECT_EQ(v->lastPage(), 3);
    EXPECT_EQ(v->currentPage(), 3);
    EXPECT_EQ(lines(v), (QStringList{End, QString()}));
    EXPECT_TRUE(v->cmd_Up->isEnabled());
    EXPECT_FALSE(v->cmd_Down->isEnabled());

    // Page 2 is whole: it ends on a line end, so nothing is carried below it.
    QTest::mouseClick(v->cmd_Up, Qt::LeftButton);
    EXPECT_EQ(v->currentPage(), 2);
    EXPECT_TRUE(v->cmd_Down->isEnabled());
    QStringList shown = lines(v);
    // Empty lines are dropped so that last() is a record; the variable line still holds the final
    // one written.
    shown.removeAll(QString());
    EXPECT_EQ(shown.last(), QString::fromLatin1(line));
}

TEST_F(AuditLogTest, AMissingLogIsReportedAndTheScreenStaysEmpty) {
    // The folder "nowhere" is never made, so opening the file must fail.
    Glob_Log_File = tempPath(QStringLiteral("nowhere/Velmora.log"));
    // The message comes up while the screen loads, so its answer is queued before open().
    boxes.queueAnswer(1);
    auto v = open();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().at(0).text,
              QStringLiteral("Could not open Audit Log File, error:53 - File not found"));
    EXPECT_EQ(boxes.boxes().at(0).style, 16);
    EXPECT_TRUE(v && v->isVisible());
    EXPECT_TRUE(v->txt_Audit->toPlainText().isEmpty());
}

// A log of four pages whose page edges cut records, one of them inside a
// three-byte character and one inside a four-byte character.
class PagedLogTest : public AuditLogTest {
protected:
    void SetUp() override {
        AuditLogTest::SetUp();
        int n = 0;
        // Keeps the bytes for the file and the decoded text side by side; the records are what the
        // viewer is expected to show.
        auto add = [&](const QByteArray& line) {
            log += line + "\r\n";
            records << QString::fromUtf8(line);
        };
        // Adds numbered records until at most 120 bytes are left before the edge. A record takes
        // 86 bytes at most, so it never crosses the edge, and at least 35 bytes remain for the
        // special line that follows.
        auto fillTo = [&](int edge) {
            while (edge - log.size() > 120) {
                ++n;
                add("14/12/2026 17:0" + QByteArray::number(n % 10) + " -- gentxg     : record " +
                    QByteArray::number(n) + QByteArray(n % 40, 'r') + " .");
            }
        };
        // The euro sign's three bytes sit at 4191, 4192 and 4193.
        fillTo(Page);
        // "euro line " is 10 bytes long, so the filling brings the line to offset 4191. The first
        // byte of the character is then the last of page 1 and the other two open page 2.
        euroLine = "euro line " + QByteArray(Page - 1 - int(log.size()) - 10, 'e') +
                   "\xE2\x82\xAC after the euro .";
        add(euroLine);
        EXPECT_EQ(log.indexOf("\xE2\x82\xAC"), Page - 1);
        // A four-byte character across the second edge: bytes 8382 to 8385.
        fillTo(2 * Page);
        // The same sum with two bytes before the edge at 8384, so the character is split in half.
        faceLine = "face line " + QByteArray(2 * Page - 2 - int(log.size()) - 10, 'f') +
                   "\xF0\x9F\x98\x80 after the face .";
        add(faceLine);
        EXPECT_EQ(log.indexOf("\xF0\x9F\x98\x80"), 2 * Page - 2);
        // The third edge falls between blanks: the carried parts lose them.
        fillTo(3 * Page);
        const QByteArray head =
            "blank edge " + QByteArray(3 * Page - 2 - int(log.size()) - 11, 'b');
        // The head ends two bytes before the edge at 12576. Two blanks close page 3 and two more
        // open page 4, and the expected record joins both parts without any of the four.
        log += head + "  " + "  tail of it .\r\n";
        records << QString::fromLatin1(head + "tail of it .");
        // Leaves the fourth page partly filled, so the log does not end on an edge.
        fillTo(3 * Page + 1500);
        writeLog(log);
    }

    // Every line shown is a marker, empty, or a whole record; no character
    // is broken.
    void expectWholeLines(const QStringList& shown) {
        for (const QString& l : shown) {
            // The replacement character is what decoding puts in place of broken UTF-8, so finding
            // one means that a character was cut.
            EXPECT_FALSE(l.contains(QChar::ReplacementCharacter)) << l.toStdString();
            if (l.isEmpty() || l == Begin || l == End)
                continue;
            // Compares whole strings, so a mere piece of a record fails.
            EXPECT_TRUE(records.contains(l)) << "cut line: " << l.toStdString();
        }
    }

    QByteArray log;
    QStringList records;
    QByteArray euroLine;
    QByteArray faceLine;
};

// Walks from page 4 up to page 1 and back down. Each direction must show every record, whichever
// of the two neighbouring pages a cut record lands on.
TEST_F(PagedLogTest, PagingUpAndDownShowsEveryRecordWhole) {
    auto v = open();
    EXPECT_EQ(v->lastPage(), 4);
    EXPECT_EQ(v->currentPage(), 4);
    EXPECT_FALSE(v->cmd_Down->isEnabled());
    EXPECT_EQ(lines(v).at(lines(v).size() - 2), End);

    QSet<QString> seenUp;
    QStringList shown = lines(v);
    expectWholeLines(shown);
    seenUp.unite(QSet<QString>(shown.begin(), shown.end()));
    QList<QStringList> upViews;
    for (int page = 3; page >= 1; --page) {
        QTest::mouseClick(v->cmd_Up, Qt::LeftButton);
        ASSERT_EQ(v->currentPage(), page);
        shown = lines(v);
        expectWholeLines(shown);
        seenUp.unite(QSet<QString>(shown.begin(), shown.end()));
        // Put in front, so that index 0 is page 1 although page 3 is visited first.
        upViews.prepend(shown);
    }
    EXPECT_FALSE(v->cmd_Up->isEnabled());
    EXPECT_TRUE(v->cmd_Down->isEnabled());
    EXPECT_EQ(upViews.at(0).first(), Begin);
    // Moving up, the record cut by the edge below a page closes its view.
    EXPECT_EQ(upViews.at(0).at(upViews.at(0).size() - 2), QString::fromUtf8(euroLine));
    EXPECT_EQ(upViews.at(1).at(upViews.at(1).size() - 2), QString::fromUtf8(faceLine));

    // Page 1 is not opened again on the way down, so its view from the way up is counted in.
    QSet<QString> seenDown(upViews.at(0).begin(), upViews.at(0).end());
    QList<QStringList> downViews;
    for (int page = 2; page <= 4; ++page) {
        QTest::mouseClick(v->cmd_Down, Qt::LeftButton);
        ASSERT_EQ(v->currentPage(), page);
        shown = lines(v);
        expectWholeLines(shown);
        seenDown.unite(QSet<QString>(shown.begin(), shown.end()));
        downViews << shown;
    }
    EXPECT_FALSE(v->cmd_Down->isEnabled());
    // Moving down, the record cut by the edge above a page opens its view.
    EXPECT_EQ(downViews.at(0).first(), QString::fromUtf8(euroLine));
    EXPECT_EQ(downViews.at(1).first(), QString::fromUtf8(faceLine));

    for (const QString& r : records) {
        EXPECT_TRUE(seenUp.contains(r)) << "not shown going up: " << r.toStdString();
        EXPECT_TRUE(seenDown.contains(r)) << "not shown going down: " << r.toStdString();
    }
}

TEST_F(PagedLogTest, ExitClosesTheLogAndLeaves) {
    auto v = open();
    ASSERT_TRUE(v->isLogOpen());
    // Leaves through the menu action rather than unload(), and the log file must be closed along
    // with the screen.
    v->mnu_Exit->trigger();
    EXPECT_TRUE(!v || !v->isLoaded());
    EXPECT_TRUE(!v || !v->isLogOpen());
}

// The log has 3 + 10000 + 2 = 10005 bytes, so the long line runs over all three pages and no
// single page can hold it.
TEST_F(AuditLogTest, ALineLongerThanAPageIsShownOnce) {
    writeLog("y\r\n" + QByteArray(10000, 'x') + "\r\n");
    auto v = open();
    EXPECT_EQ(v->lastPage(), 3);
    // Neither the markers nor the first record contain an x, so the count covers the long line
    // alone.
    auto xs = [&] { return int(v->txt_Audit->toPlainText().count(QLatin1Char('x'))); };
    int up = xs();
    QTest::mouseClick(v->cmd_Up, Qt::LeftButton);
    up += xs();
    QTest::mouseClick(v->cmd_Up, Qt::LeftButton);
    up += xs();
    EXPECT_EQ(v->currentPage(), 1);
    // The three views add up to the exact length: no part is lost at an edge and none is shown
    // twice.
    EXPECT_EQ(up, 10000);

    // Going down, the first view was the one reached going up.
    int down = 0;
    QTest::mouseClick(v->cmd_Down, Qt::LeftButton);
    // Only pages 2 and 3 are added up here and the sum is still 10000, so the piece of the line
    // that lies on page 1 is carried into the views below it.
    down += xs();
    QTest::mouseClick(v->cmd_Down, Qt::LeftButton);
    down += xs();
    EXPECT_EQ(v->currentPage(), 3);
    EXPECT_EQ(down, 10000);
}

} // namespace
