// The runner of SQL script files, on the script files kept beside this test
// (lines end in CR LF, as the program's script files do) and the fixture
// school.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_Run_SQL.h"
#include "datastore/tests/rules_support.h"

#include "frame/Globals.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using rules_test::SchoolFixture;

const QString CrLf = QStringLiteral("\r\n");

QString fixture(const char* name) {
    return QStringLiteral(BREVALTO_SCRIPT_FIXTURES "/") + QString::fromLatin1(name);
}

class ScriptRunner : public SchoolFixture {
protected:
    void SetUp() override {
        SchoolFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // A table with a column of every declared type and the stored queries
        // that fill it, for the stored-query calls.
        database().execute(QStringLiteral(
            "CREATE TABLE Script_Probe (c_Long LONG, c_Int SHORT, c_Byte BYTE, c_Bool BIT, "
            "c_Cur CURRENCY, c_Sgl SINGLE, c_Dbl DOUBLE, c_Date DATETIME, c_Text TEXT)"));
        database().createQueryDef(
            QStringLiteral("Qry_Probe"),
            QStringLiteral("PARAMETERS p_Long Long, p_Int Short, p_Byte Byte, p_Bool Bit, "
                           "p_Cur Currency, p_Sgl IEEESingle, p_Dbl IEEEDouble, p_Date DateTime, "
                           "p_Text Text; INSERT INTO Script_Probe (c_Long, c_Int, c_Byte, c_Bool, "
                           "c_Cur, c_Sgl, c_Dbl, c_Date, c_Text) VALUES (p_Long, p_Int, p_Byte, "
                           "p_Bool, p_Cur, p_Sgl, p_Dbl, p_Date, p_Text);"));
        database().createQueryDef(
            QStringLiteral("Qry_Probe_None"),
            QStringLiteral("INSERT INTO Script_Probe (c_Text) VALUES ('none');"));
        database().createQueryDef(
            QStringLiteral("Qry_Probe_Two"),
            QStringLiteral("PARAMETERS p_Long Long, p_Text Text; INSERT INTO Script_Probe "
                           "(c_Long, c_Text) VALUES (p_Long, p_Text);"));
    }

    qint64 holidays(const char* mmddyyyy) const {
        return count(QStringLiteral("SELECT count(*) FROM Holidays WHERE Day_Off = #") +
                     QString::fromLatin1(mmddyyyy) + QStringLiteral("#"));
    }

    // Runs a script that must be abandoned, and checks that nothing of it
    // stayed and that the result text says so.
    void expectAbandoned(const char* name) {
        const QStringList before = dump();
        QString result = QStringLiteral("unchanged");
        EXPECT_FALSE(Run_SQL_Script(fixture(name), result));
        EXPECT_EQ(result, QStringLiteral("Script file abandoned and all changes undone"));
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    }
};

// --- Grammar ------------------------------------------------------------------------

struct GrammarCase {
    const char* file;
    std::vector<int> answers;
    bool succeeds;
    const char* result;
};

TEST_F(ScriptRunner, LinesAreClassifiedAsTheGrammarSays) {
    const GrammarCase cases[] = {
        // Keywords in any case; "commentary" is a comment, "on error continue"
        // is "on error cont"; a question answered Yes lets the run go on.
        {"keywords.sql", {6}, true, "Invoices raised Script successfully applied"},
        // A display line holding only the keyword empties the result text.
        {"display_empty.sql", {}, true, " Script successfully applied"},
        // Without a display line the text keeps its leading blank.
        {"no_display.sql", {}, true, " Script successfully applied"},
        // A line indented by a tab is command text, not a comment.
        {"tab_comment.sql", {6}, true, " Script successfully applied"},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.file);
        for (int answer : c.answers) {
            boxes.queueAnswer(answer);
        }
        QString result = QStringLiteral("before");
        EXPECT_EQ(Run_SQL_Script(fixture(c.file), result), c.succeeds);
        EXPECT_EQ(result, QString::fromLatin1(c.result));
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
        database().execute(QStringLiteral("DELETE * FROM Holidays WHERE Day_Off > #01/01/2030#"));
    }
    const QStringList texts = boxes.boxTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Shall we go on") + CrLf + QStringLiteral("Continue?"));
    EXPECT_EQ(boxes.boxes()[0].style, 36);
    EXPECT_EQ(texts[1], QStringLiteral("Unknown Command in file. ") + CrLf +
                            QStringLiteral("Continue reading the file? ") + CrLf + CrLf +
                            QStringLiteral("\tcomment behind a tab"));
}

TEST_F(ScriptRunner, CommittedChangesStayAndTextAfterTheLastSemicolonIsNotRun) {
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("no_display.sql"), result));
    EXPECT_EQ(holidays("01/02/2030"), 1);
    // The last statement has no ";": never executed, though the run succeeds.
    EXPECT_EQ(holidays("01/03/2030"), 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("Text after the last \";\" was not run")));
}

TEST_F(ScriptRunner, StatementOverSeveralLinesIsJoinedWithOneBlank) {
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("multiline.sql"), result));
    EXPECT_EQ(value(QStringLiteral("SELECT ActT_Title FROM Activity_Titles WHERE ActT_Date = "
                                   "#03/04/2030#"))
                  .toString(),
              QStringLiteral("three lines"));
}

TEST_F(ScriptRunner, TwoCommandsOnOneLine) {
    // The rest after a ";" that ends no line runs on into the next line
    // directly; a rest that begins with a blank makes an unknown command.
    boxes.queueAnswer(6);
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("two_per_line.sql"), result));
    EXPECT_EQ(holidays("01/05/2030"), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ActT_Title FROM Activity_Titles WHERE ActT_Date = "
                                   "#01/08/2030#"))
                  .toString(),
              QStringLiteral("xy"));
    EXPECT_EQ(holidays("01/06/2030"), 1);
    EXPECT_EQ(holidays("01/07/2030"), 0);
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(boxes.boxTexts()[0].endsWith(
        CrLf + CrLf + QStringLiteral(" INSERT INTO Holidays (Day_Off) VALUES (#01/07/2030#);")));
}

TEST_F(ScriptRunner, UnknownCommandAnsweredYesIsSkipped) {
    boxes.queueAnswer(6);
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("unknown_command.sql"), result));
    EXPECT_EQ(result, QStringLiteral("Half way Script successfully applied"));
    // A command in lower case runs; SELECT is not a command of the format.
    EXPECT_EQ(holidays("02/01/2030"), 1);
    EXPECT_EQ(holidays("02/02/2030"), 1);
    EXPECT_TRUE(boxes.boxTexts()[0].endsWith(QStringLiteral("SELECT * FROM Holidays")));
}

TEST_F(ScriptRunner, UnknownCommandAnsweredNoAbandonsTheRun) {
    boxes.queueAnswer(7);
    expectAbandoned("unknown_command.sql");
    EXPECT_TRUE(logText().contains(QStringLiteral("Error occurred while executing command ")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Obey_Command - SELECT * FROM Holidays")));
}

// --- Stored-query calls ------------------------------------------------------------------

TEST_F(ScriptRunner, QueryCallConvertsEachValueByItsDeclaredType) {
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("query_call.sql"), result));
    std::unique_ptr<db::Recordset> rs =
        database().openRecordset(QStringLiteral("SELECT * FROM Script_Probe WHERE c_Long = 123456"),
                                 db::RecordsetType::Snapshot);
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->field(QStringLiteral("c_Int")).toLong(), -3);
    EXPECT_EQ(rs->field(QStringLiteral("c_Byte")).toLong(), 200);
    EXPECT_TRUE(rs->field(QStringLiteral("c_Bool")).toBool());
    EXPECT_EQ(rs->field(QStringLiteral("c_Cur")).toCurrency().units, 801000);
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("c_Sgl")).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("c_Dbl")).toDouble(), 0.125);
    // Read in the user's date order (the tests run in en_GB: day first).
    EXPECT_EQ(rs->field(QStringLiteral("c_Date")).toQDateTime(),
              QDateTime(QDate(2024, 11, 16), QTime(10, 30)));
    EXPECT_EQ(rs->field(QStringLiteral("c_Text")).toString(),
              QStringLiteral("a value with blanks"));
    rs->close();
    // A call without parameters; the name in lower case.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Script_Probe WHERE c_Text = 'none'")), 1);
}

TEST_F(ScriptRunner, QueryCallParsingEdges) {
    // The call with two blanks leaves p_Long unset: the query fails when it
    // runs, is reported and (on error cont) skipped.
    boxes.queueAnswer(1);
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("query_edge.sql"), result));
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM Script_Probe WHERE c_Text = 'two blanks'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT c_Text FROM Script_Probe WHERE c_Long = 7")).toString(),
              QStringLiteral("unfinished"));
    EXPECT_EQ(value(QStringLiteral("SELECT c_Text FROM Script_Probe WHERE c_Long = 8")).toString(),
              QString());
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(boxes.boxTexts()[0].startsWith(
        QStringLiteral("Error occurred while executing script file. ")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Obey_Command - Qry_Probe_Two  p_Long")));
}

TEST_F(ScriptRunner, ValueThatDoesNotConvertFailsInItsParameterStep) {
    // The report, then the question: Yes undoes the run.
    boxes.queueAnswers({1, 6});
    expectAbandoned("bad_value.sql");
    ASSERT_EQ(boxes.boxTexts().size(), 2);
    EXPECT_TRUE(boxes.boxTexts()[0].startsWith(
        QStringLiteral("Error occurred while executing command while setting up parameter "
                       "called p_Long")));
    EXPECT_EQ(boxes.boxTexts()[1],
              QStringLiteral("Do you wish to cancel the updates and revert to the pre-run "
                             "database? "));
}

TEST_F(ScriptRunner, FailedCommandAnsweredNoIsSkipped) {
    boxes.queueAnswers({1, 7});
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("bad_value.sql"), result));
    EXPECT_EQ(holidays("02/03/2030"), 1);
    EXPECT_EQ(holidays("02/04/2030"), 1);
}

TEST_F(ScriptRunner, OnErrorContSkipsAFailedCommandWithoutAQuestion) {
    boxes.queueAnswer(1); // the report only
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("bad_value_cont.sql"), result));
    EXPECT_EQ(holidays("02/03/2030"), 1);
    EXPECT_EQ(holidays("02/04/2030"), 1);
    EXPECT_TRUE(Run_SQL_On_Error_Cont);
}

TEST_F(ScriptRunner, UnknownQueryFailsInTheQuerydefStep) {
    boxes.queueAnswer(1);
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("unknown_query.sql"), result));
    EXPECT_TRUE(boxes.boxTexts()[0].startsWith(
        QStringLiteral("Error occurred while executing command while setting up querydef")));
    EXPECT_EQ(holidays("02/05/2030"), 1);
}

// --- Duplicate keys ------------------------------------------------------------------------

TEST_F(ScriptRunner, DuplicateFromAStoredQueryAbandonsEvenUnderOnErrorCont) {
    boxes.queueAnswer(1);
    expectAbandoned("duplicate_query.sql");
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_EQ(
        boxes.boxTexts()[0],
        QStringLiteral("The data cannot be inserted because there are already records there.") +
            CrLf + QStringLiteral("Delete the old records first, then try again."));
    EXPECT_EQ(boxes.boxes()[0].style, 0);
}

TEST_F(ScriptRunner, DuplicateFromAnSqlStatementFollowsTheOnErrorRule) {
    {
        SCOPED_TRACE("on error cont: skipped");
        boxes.queueAnswer(1);
        QString result;
        ASSERT_TRUE(Run_SQL_Script(fixture("duplicate_sql_cont.sql"), result));
        EXPECT_EQ(holidays("02/06/2030"), 1);
        EXPECT_EQ(holidays("02/07/2030"), 1);
        EXPECT_TRUE(boxes.boxTexts()[0].startsWith(
            QStringLiteral("Error occurred while executing command while Reading command")));
    }
    database().execute(QStringLiteral("DELETE * FROM Holidays WHERE Day_Off > #01/01/2030#"));
    {
        SCOPED_TRACE("asked, Yes: undone");
        boxes.queueAnswers({1, 6});
        expectAbandoned("duplicate_sql.sql");
    }
}

// --- Stopping and failing ------------------------------------------------------------------

TEST_F(ScriptRunner, NoAtAQuestionUndoesTheRunAndKeepsTheDisplayText) {
    const QStringList before = dump();
    boxes.queueAnswer(7);
    QString result;
    EXPECT_FALSE(Run_SQL_Script(fixture("question_no.sql"), result));
    EXPECT_EQ(result, QStringLiteral("Before the question"));
    EXPECT_EQ(boxes.boxTexts()[0],
              QStringLiteral("Really raise the invoices") + CrLf + QStringLiteral("Continue?"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(ScriptRunner, MissingFileIsReportedAndNothingBegins) {
    boxes.queueAnswer(1);
    QString result = QStringLiteral("as it was");
    const QString path = tempPath(QStringLiteral("no such script.sql"));
    EXPECT_FALSE(Run_SQL_Script(path, result));
    EXPECT_EQ(result, QStringLiteral("as it was"));
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(boxes.boxTexts()[0].startsWith(QStringLiteral("Cannot open file ") + path));
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(ScriptRunner, FileOfMoreThan32767LinesStopsAndUndoesEverything) {
    const QString path = tempPath(QStringLiteral("long.sql"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("INSERT INTO Holidays (Day_Off) VALUES (#02/10/2030#);\r\n");
        const QByteArray comment("comment\r\n");
        for (int i = 0; i < 32767; ++i) {
            file.write(comment);
        }
    }
    const QStringList before = dump();
    boxes.queueAnswer(1);
    QString result;
    EXPECT_FALSE(Run_SQL_Script(path, result));
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(
        boxes.boxTexts()[0].startsWith(QStringLiteral("Invalid line in file on line 32767")));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(ScriptRunner, LineOfMoreThan32767CharactersStopsTheRun) {
    const QString path = tempPath(QStringLiteral("wide.sql"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("INSERT INTO Holidays (Day_Off) VALUES (#02/12/2030#);\r\n");
        file.write("comment " + QByteArray(32760, 'x') + "\r\n");
    }
    const QStringList before = dump();
    boxes.queueAnswer(1);
    QString result;
    EXPECT_FALSE(Run_SQL_Script(path, result));
    EXPECT_TRUE(boxes.boxTexts()[0].startsWith(QStringLiteral("Invalid line in file on line 2")));
    EXPECT_EQ(dump(), before);
}

TEST_F(ScriptRunner, FileOfExactly32767LinesRuns) {
    const QString path = tempPath(QStringLiteral("full.sql"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 32766; ++i) {
            file.write("comment\r\n");
        }
        file.write("INSERT INTO Holidays (Day_Off) VALUES (#02/11/2030#);\r\n");
    }
    QString result;
    EXPECT_TRUE(Run_SQL_Script(path, result));
    EXPECT_EQ(holidays("02/11/2030"), 1);
}

TEST_F(ScriptRunner, RunNestsInACallersTransaction) {
    DB_Workspace->beginTrans();
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("no_display.sql"), result));
    EXPECT_EQ(holidays("01/02/2030"), 1);
    DB_Workspace->rollback();
    EXPECT_EQ(holidays("01/02/2030"), 0);
}

} // namespace
