/*
 * Tests what Glob_Handle_Error and reportException write to the log file and show in the message
 * box. The inputs are the pending error, the engine's error list and the log path, all shared
 * state, so the fixture resets them around each test. An expected box has its answer queued before
 * the call, and the results are compared as log records and box texts.
 */
#include "platform/db/engine.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/testing/uitest.h"
#include "services/Global_Error_Handling.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>

namespace {

class ErrorLogTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Glob_App_Title = "Brevalto 1.0";
        Glob_Log_File = tempPath("Velmora.log");
        ui::pendingError().clear();
        db::clearLastErrors();
    }
    void TearDown() override {
        Glob_Log_File.clear();
        ui::pendingError().clear();
        db::clearLastErrors();
        UiTest::TearDown();
    }
    // The log's records without their date and time.
    QStringList records() const {
        QFile f(Glob_Log_File);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString all = QString::fromUtf8(f.readAll());
        QStringList out;
        // In "date -- body .\r\ndate -- body .\r\n" each piece after the first holds a body and,
        // if another record follows, that record's date. mid(1) drops the first date, and the cut
        // after the last " .\r\n" drops the later ones. A message containing " -- " would be split
        // wrongly, so the tests use none.
        for (const QString& rec : all.split(" -- ", Qt::KeepEmptyParts).mid(1)) {
            QString body = rec;
            // Up to the next record's date: each record ends with " .\r\n".
            const int end = body.lastIndexOf(" .\r\n");
            out << body.left(end + 4);
        }
        return out;
    }
};

TEST_F(ErrorLogTest, RecordAndBoxForEachClass) {
    struct Case {
        const char* name;
        qint32 cls;
        int pendingNumber;
        const char* pendingText;
        std::vector<db::ErrorEntry> engine;
        const char* module;
        bool withProc;
        QString record;
        bool box;
        QString boxText;
    };
    // The module tag fills ten characters: "globals" is padded with three blanks and
    // "Global_Run_SQL" is cut to "Global_Run". A run-time report puts the pending error into both
    // record and box, but the engine's list and the procedure into the record alone. A lone engine
    // entry equal to the pending error is not repeated. The message classes leave out the pending
    // error and the engine's list.
    const Case cases[] = {
        {"runtime, nothing pending",
         Err_Runtime,
         0,
         "",
         {},
         "globals",
         false,
         "globals    : Msg .\r\n",
         true,
         "Msg"},
        {"runtime, engine error equal to pending",
         Err_Runtime,
         3022,
         "Duplicate",
         {{3022, "Duplicate"}},
         "globdbhand",
         false,
         "globdbhand : 3022 : Duplicate : Msg .\r\n",
         true,
         "Msg\r\n3022 : Duplicate"},
        {"runtime, older engine error listed",
         Err_Runtime,
         53,
         "File not found",
         {{3078, "No table"}, {3024, "No file"}},
         "gendbde",
         true,
         "gendbde    : 53 : File not found : Msg Num:3078 Descr: No table Num:3024 Descr: No file"
         "\r\n        Proc .\r\n",
         true,
         "Msg\r\n53 : File not found"},
        {"control event, engine list only",
         Err_Control_Event,
         0,
         "",
         {{3201, "Related"}},
         "fpupils",
         false,
         "fpupils    : Msg Num:3201 Descr: Related .\r\n",
         true,
         "Msg"},
        {"log only",
         Err_Log_Only,
         0,
         "",
         {},
         "globdbhand",
         false,
         "globdbhand : Msg .\r\n",
         false,
         ""},
        {"message class, long tag, procedure",
         Err_Program_Detected,
         0,
         "",
         {},
         "Global_Run_SQL",
         true,
         "Global_Run : Msg\r\n        Proc .\r\n",
         true,
         "Msg"},
        {"message class ignores the pending error",
         Err_Data_Missing,
         13,
         "Type mismatch",
         {{3022, "Duplicate"}},
         "globals",
         false,
         "globals    : Msg .\r\n",
         true,
         "Msg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Glob_Log_File);
        boxes.clear();
        if (c.pendingNumber)
            ui::pendingError().set(c.pendingNumber, c.pendingText);
        else
            ui::pendingError().clear();
        // The engine's list is set after the pending error. In the other order, as the last test
        // does it, the list counts as belonging to an earlier failure and is not reported.
        db::setLastErrors(c.engine);
        // 0 is not the queued answer, so a 1 afterwards shows that the box's answer arrived, and a
        // 0 that none was given.
        Glob_Answer = 0;
        if (c.box)
            boxes.queueAnswer(1);
        if (c.withProc)
            Glob_Handle_Error(c.cls, "Msg", 48, c.module, "Proc");
        else
            Glob_Handle_Error(c.cls, "Msg", 48, c.module);
        EXPECT_EQ(records(), QStringList{c.record});
        if (c.box) {
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text, c.boxText);
            EXPECT_EQ(boxes.boxes()[0].style, 48);
            EXPECT_EQ(boxes.boxes()[0].title, "Brevalto 1.0");
            EXPECT_EQ(Glob_Answer, 1);
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty());
            EXPECT_EQ(Glob_Answer, 0);
        }
        EXPECT_EQ(ui::pendingError().number(), c.pendingNumber) << "the handler leaves it pending";
    }
}

TEST_F(ErrorLogTest, RecordsAreAppendedWithDateAndCrLf) {
    boxes.queueAnswers({1, 1});
    Glob_Handle_Error(Err_Program_Detected, "One\r\nTwo", 0, "globmain");
    Glob_Handle_Error(Err_Program_Detected, "Three", 0, "globmain");
    QFile f(Glob_Log_File);
    // Opened without text mode, so the carriage returns are kept: splitting at \n alone leaves a
    // \r at the end of each line, which proves the CR LF ends.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const QList<QByteArray> lines = all.split('\n');
    ASSERT_EQ(lines.size(), 4); // two records, the first on two lines, and the end
    EXPECT_TRUE(lines[0].endsWith("globmain   : One\r"));
    EXPECT_EQ(lines[1], "Two .\r");
    EXPECT_TRUE(lines[2].endsWith(" -- globmain   : Three .\r"));
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_FALSE(lines[0].startsWith(" -- ")) << "a date and time comes first";
}

TEST_F(ErrorLogTest, ALogThatCannotBeWrittenIsPassedOverAndTheBoxStillShows) {
    for (const QString& path : {tempPath("no/such/folder/x.log"), tempPath(""), QString("   ")}) {
        SCOPED_TRACE(path.toStdString());
        Glob_Log_File = path;
        boxes.queueAnswer(1);
        Glob_Handle_Error(Err_Programming, "Still told", 0, "gentxg");
        EXPECT_EQ(boxes.boxes().last().text, "Still told");
    }
    EXPECT_FALSE(QFile::exists(tempPath("no")));
    Glob_Log_File.clear();
    Glob_Write_Log("nothing");
    // Covers the whole test: neither the failed paths nor the call with an empty path may leave a
    // file in the temporary folder.
    EXPECT_EQ(QDir(tempDir.path()).entryList(QDir::Files), QStringList{});
}

// Unlike Glob_Handle_Error, which leaves the pending error as it was, reportException takes number
// and text from the exception and leaves nothing pending afterwards. They come before the message
// in the record, and the procedure follows on its own line.
TEST_F(ErrorLogTest, ReportExceptionSetsReportsAndClearsThePendingError) {
    boxes.queueAnswer(1);
    reportException(db::EngineError(3022, "Duplicate"), Err_Runtime, "Could not add", 16, "fpupils",
                    "cmd_Add_Click");
    EXPECT_EQ(records(), QStringList{"fpupils    : 3022 : Duplicate : Could not add\r\n"
                                     "        cmd_Add_Click .\r\n"});
    EXPECT_FALSE(ui::pendingError().isSet());
}

// Each report carries only its own cause: the engine's errors of an earlier
// failure, reported or passed over, never ride along with a later one.
TEST_F(ErrorLogTest, AReportCarriesNoEngineErrorOfAnEarlierFailure) {
    const struct {
        const char* name;
        bool earlierReported;
    } cases[] = {{"earlier failure reported", true}, {"earlier failure passed over", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Glob_Log_File);
        // The error's own text is longer than that of its first list entry, and the list has two
        // entries; the expected record shows 3163 twice, once as the pending error and once as
        // Num:3163.
        const db::EngineError tooSmall(
            3163, "The field is too small to accept the amount of data you attempted to add.",
            {{3163, "The field is too small"}, {3621, "Statement failed"}});
        if (c.earlierReported) {
            boxes.queueAnswer(1);
            reportException(tooSmall, Err_Runtime, "Unexpected error", 64, "fpupimp");
        } else {
            db::setLastErrors(tooSmall.errors()); // as the engine leaves it
        }
        // An engine error raised without a report, then a run-time error.
        boxes.queueAnswer(1);
        // A ui::RuntimeError brings no engine errors of its own, so the record must show error 53
        // alone, whatever the failure above left in the engine's list.
        reportException(ui::RuntimeError(53, "File not found"), Err_Runtime, "Cannot open file x",
                        0, "fpupimp");
        // A pending error set by hand, then a report with nothing pending.
        db::setLastErrors({{3022, "Duplicate"}, {3621, "Statement failed"}});
        ui::pendingError().set(75, "Path/File access error");
        boxes.queueAnswer(1);
        Glob_Handle_Error(Err_Runtime, "Cannot write y", 0, "globals");
        ui::pendingError().clear();
        boxes.queueAnswer(1);
        // With nothing pending the record is only the message: the 3022 and 3621 entries must not
        // come back once the pending error is cleared.
        Glob_Handle_Error(Err_Runtime, "Nothing pending", 0, "globals");
        QStringList expected;
        if (c.earlierReported)
            expected << "fpupimp    : 3163 : The field is too small to accept the amount of data "
                        "you attempted to add. : Unexpected error Num:3163 Descr: The field is "
                        "too small Num:3621 Descr: Statement failed .\r\n";
        expected << "fpupimp    : 53 : File not found : Cannot open file x .\r\n"
                 << "globals    : 75 : Path/File access error : Cannot write y .\r\n"
                 << "globals    : Nothing pending .\r\n";
        EXPECT_EQ(records(), expected);
    }
}

} // namespace
