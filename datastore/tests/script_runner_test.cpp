// The runner of SQL script files, on the script files kept beside this test
// (lines end in CR LF, as the program's script files do) and the fixture
// school.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_Run_SQL.h"
#include "datastore/tests/rules_support.h"
#include "platform/db/tests/fault_vfs.h"

#include "platform/db/transaction.h"
#include "platform/ui/ending.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "platform/ui/testing/textfiles.h"
#include "services/Globals.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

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

    // A script file of the given bytes in the temporary folder.
    QString writeScript(const QByteArray& bytes) {
        const QString path = tempPath(QStringLiteral("written.sql"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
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
    // Going on runs the rest of the script: No is the default button.
    EXPECT_EQ(boxes.boxes()[0].style, 36 | ui::MbDefaultButton2);
    EXPECT_EQ(texts[1], QStringLiteral("Unknown Command in file. ") + CrLf +
                            QStringLiteral("Continue reading the file? ") + CrLf + CrLf +
                            QStringLiteral("\tcomment behind a tab"));
}

// Line ends and the error-mode lines, from bytes written here: a carriage
// return, a line feed and the two together each end a line, in one file
// alike; "on error end" brings the question after a failed command back; a
// last line without a line end is still a line.
TEST_F(ScriptRunner, LineEndsAndErrorModeLines) {
    const QByteArray dup = "INSERT INTO Holidays (Day_Off) VALUES (#10/30/2024#);";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<int> answers;
        std::vector<const char*> added;
        std::vector<const char*> absent;
        int questions; // Yes/No boxes shown
        bool onErrorContAfter;
    };
    const Case cases[] = {
        {"carriage returns alone",
         "INSERT INTO Holidays (Day_Off) VALUES (#03/01/2030#);\r"
         "INSERT INTO Holidays (Day_Off) VALUES (#03/02/2030#);\r",
         {},
         {"03/01/2030", "03/02/2030"},
         {},
         0,
         false},
        {"line feeds alone",
         "comment first\nINSERT INTO Holidays (Day_Off) VALUES (#03/03/2030#);\n"
         "INSERT INTO Holidays (Day_Off) VALUES (#03/04/2030#);\n",
         {},
         {"03/03/2030", "03/04/2030"},
         {},
         0,
         false},
        {"mixed, a line feed before a carriage return ending two lines",
         "comment first\r\nINSERT INTO Holidays (Day_Off)\nVALUES (#03/07/2030#);\r"
         "INSERT INTO Holidays (Day_Off) VALUES (#03/08/2030#);\n\r"
         "INSERT INTO Holidays (Day_Off) VALUES (#03/09/2030#);",
         {},
         {"03/07/2030", "03/08/2030", "03/09/2030"},
         {},
         0,
         false},
        {"on error end asks again",
         "on error cont\r\n" + dup + "\r\non error end\r\n" + dup +
             "\r\nINSERT INTO Holidays (Day_Off) VALUES (#03/05/2030#);\r\n",
         {ui::AnswerOk, ui::AnswerOk, ui::AnswerNo},
         {"03/05/2030"},
         {},
         1,
         false},
        {"on error cont stays to the end",
         "ON ERROR CONT\r\n" + dup + "\r\nINSERT INTO Holidays (Day_Off) VALUES (#03/06/2030#);",
         {ui::AnswerOk},
         {"03/06/2030"},
         {},
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString path = writeScript(c.bytes);
        for (int answer : c.answers) {
            boxes.queueAnswer(answer);
        }
        QString result;
        EXPECT_TRUE(Run_SQL_Script(path, result));
        EXPECT_EQ(result, QStringLiteral(" Script successfully applied"));
        for (const char* day : c.added) {
            EXPECT_EQ(holidays(day), 1) << day;
        }
        for (const char* day : c.absent) {
            EXPECT_EQ(holidays(day), 0) << day;
        }
        int questions = 0;
        for (const auto& box : boxes.boxes()) {
            questions += box.style == (ui::MbYesNo | ui::MbQuestion) ? 1 : 0;
        }
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(Run_SQL_On_Error_Cont, c.onErrorContAfter);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    }
}

TEST_F(ScriptRunner, CommittedChangesStay) {
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("no_display.sql"), result));
    EXPECT_EQ(holidays("01/02/2030"), 1);
    EXPECT_EQ(holidays("01/03/2030"), 1);
}

// Text after the last ";" is no command the run could carry out, so the
// script is not what its writer meant: the run stores nothing and says so,
// never "successfully applied". Blanks and tabs alone are no text.
TEST_F(ScriptRunner, TextLeftUnrunFailsTheRun) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool unrun;
    } cases[] = {
        {"a last statement without its \";\"",
         "display Holidays added\r\nINSERT INTO Holidays (Day_Off) VALUES (#01/02/2030#);\r\n"
         "INSERT INTO Holidays (Day_Off) VALUES (#01/03/2030#)\r\n",
         true},
        {"a statement after the last \";\" of its line",
         "INSERT INTO Holidays (Day_Off) VALUES (#01/02/2030#); INSERT INTO Holidays\r\n", true},
        {"blanks and a tab after the last \";\"",
         "INSERT INTO Holidays (Day_Off) VALUES (#01/02/2030#);  \t\r\n \r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString path = writeScript(c.bytes);
        const QStringList before = dump();
        if (c.unrun)
            boxes.queueAnswer(ui::AnswerOk);
        QString result;
        EXPECT_EQ(Run_SQL_Script(path, result), !c.unrun);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
        if (!c.unrun) {
            EXPECT_EQ(result, QStringLiteral(" Script successfully applied"));
            EXPECT_EQ(holidays("01/02/2030"), 1);
            database().execute(
                QStringLiteral("DELETE * FROM Holidays WHERE Day_Off > #01/01/2030#"));
            continue;
        }
        EXPECT_EQ(result, QStringLiteral("Script file abandoned and all changes undone"));
        EXPECT_EQ(dump(), before);
        ASSERT_EQ(boxes.boxTexts().size(), 1);
        EXPECT_TRUE(boxes.boxTexts()[0].startsWith(QStringLiteral(
            "Text after the last \";\" of the script file was not run, so none of its "
            "changes is stored: INSERT INTO Holidays")))
            << boxes.boxTexts()[0].toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral("Run_SQL_Script - ") + path));
    }
}

TEST_F(ScriptRunner, StatementOverSeveralLinesIsJoinedWithOneBlank) {
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("multiline.sql"), result));
    EXPECT_EQ(value(QStringLiteral("SELECT ActT_Title FROM Activity_Titles WHERE ActT_Date = "
                                   "#03/04/2030#"))
                  .toString(),
              QStringLiteral("three lines"));
}

TEST_F(ScriptRunner, TextIsReadAsUtf8OrElseWindows1252) {
    struct Case {
        const char* what;
        QByteArray title;
    };
    const Case cases[] = {
        {"utf-8", QByteArray("Zo\xc3\xab \xe2\x82\xac"
                             "5")},
        {"windows-1252", QByteArray("Zo\xeb \x80"
                                    "5")},
    };
    int day = 10;
    for (const Case& c : cases) {
        const QByteArray date = "03/" + QByteArray::number(day++) + "/2030";
        const QString path =
            writeScript("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES (#" + date +
                        "#, '" + c.title + "');\r\n");
        QString result;
        ASSERT_TRUE(Run_SQL_Script(path, result)) << c.what;
        EXPECT_EQ(
            value(QStringLiteral("SELECT ActT_Title FROM Activity_Titles WHERE ActT_Date = #") +
                  QString::fromLatin1(date) + QStringLiteral("#"))
                .toString(),
            QString::fromUtf8("Zo\xc3\xab \xe2\x82\xac"
                              "5"))
            << c.what;
    }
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

// Whether a message shows a character no reader can see bare: a control
// character but the line ends and the tab, or a format character.
bool showsAnInvisibleBare(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if ((category == QChar::Other_Control && c != U'\r' && c != U'\n' && c != U'\t') ||
            category == QChar::Other_Format)
            return true;
    }
    return false;
}

// A character a script can hide, at the start, in the middle (inside a text
// the line stores) or at the end of a line, or an end-of-file mark twice
// where two files were joined: the run stops at that line, naming the
// character in words and the line, and nothing of it is stored, the
// commands before the line included. No message or log line shows the
// character bare.
TEST_F(ScriptRunner, ALineHoldingACharacterAScriptCanHideIsRefusedWithItsLine) {
    const QByteArray script = "INSERT INTO Holidays (Day_Off) VALUES (#01/02/2030#);\r\n"
                              "INSERT INTO Script_Probe (c_Text) VALUES ('Half term');\r\n"
                              "INSERT INTO Holidays (Day_Off) VALUES (#01/03/2030#);\r\n";
    const qsizetype middle = QByteArray("INSERT INTO Script_Probe (c_Text) VALUES ('Half ").size();
    struct Case {
        std::string name;
        QByteArray bytes;
        const char* named;
    };
    std::vector<Case> cases;
    for (const ui::testing::HiddenCharacter& c : ui::testing::hiddenCharacters())
        cases.push_back({c.name, c.hiddenIn(script, 2, middle), c.named});
    cases.push_back({"Ctrl-Z twice where the second line starts",
                     QByteArray(script).insert(script.indexOf('\n') + 1, "\x1A\x1A"),
                     "the character U+001A"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString path = writeScript(c.bytes);
        const QStringList before = dump();
        boxes.queueAnswer(ui::AnswerOk);
        QString result;
        EXPECT_FALSE(Run_SQL_Script(path, result));
        EXPECT_EQ(result, QStringLiteral("Script file abandoned and all changes undone"));
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
        EXPECT_EQ(boxes.boxTexts(),
                  QStringList{QStringLiteral("Invalid line in file on line 2, which holds ") +
                              QLatin1String(c.named)});
        EXPECT_FALSE(showsAnInvisibleBare(logText())) << logText().toStdString();
        EXPECT_TRUE(
            logText().contains(QStringLiteral("on line 2, which holds ") + QLatin1String(c.named)));
    }
    // The script as written runs whole.
    boxes.clear();
    QString result;
    ASSERT_TRUE(Run_SQL_Script(writeScript(script), result));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Script_Probe WHERE c_Text = 'Half term'")),
              1);
    EXPECT_EQ(holidays("01/03/2030"), 1);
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

// Numbers are read as every box reads them, by the one reader in the user's
// locale: "2.5" where the decimal mark is a comma is two and a half, as the
// plain form every office types; a text that could mean two numbers is
// refused in the reader's words, and an exponent is no number anyone types.
TEST_F(ScriptRunner, NumbersConvertAsTheBoxesReadThem) {
    ui::setFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    struct Restore {
        ~Restore() { ui::setFormatLocale(std::nullopt); }
    } restore;
    QString result;
    ASSERT_TRUE(Run_SQL_Script(
        writeScript("Qry_Probe p_Long \"7\" p_Int \"1\" p_Byte \"1\" p_Bool \"True\" p_Cur "
                    "\"1.003,25 €\" p_Sgl \"2,5\" p_Dbl \"1.234,5\" p_Date \"16.11.2024\" p_Text "
                    "\"comma\";\r\n"),
        result));
    std::unique_ptr<db::Recordset> rs = database().openRecordset(
        QStringLiteral("SELECT * FROM Script_Probe WHERE c_Long = 7"), db::RecordsetType::Snapshot);
    ASSERT_FALSE(rs->eof());
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("c_Sgl")).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("c_Dbl")).toDouble(), 1234.5);
    EXPECT_EQ(rs->field(QStringLiteral("c_Cur")).toCurrency().units, 10032500);
    rs->close();

    struct Case {
        const char* sgl;
        const char* cur;
        std::optional<double> stored; // c_Sgl; nullopt: refused
        const char* refused;          // the parameter the report names
        const char* words;            // in the report of a refusal
    };
    const Case cases[] = {
        {"2.5", "1", 2.5, nullptr, nullptr},
        {"12.500", "1", 12500, nullptr, nullptr},
        {"2.5e1", "1", std::nullopt, "p_Sgl", "Type mismatch"},
        {"0.125", "1", std::nullopt, "p_Sgl", "\"0.125\" could mean 0,125 or 125"},
        {"1", "2500.000", std::nullopt, "p_Cur", "\"2500.000\" could mean 2500,000 or 2500000"},
    };
    int row = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sgl + std::string(" ") + c.cur);
        boxes.clear();
        if (!c.stored)
            boxes.queueAnswers({1, 7}); // the report; No skips the command
        ASSERT_TRUE(Run_SQL_Script(
            writeScript("Qry_Probe p_Long \"" + QByteArray::number(row) +
                        "\" p_Int \"1\" p_Byte \"1\" p_Bool \"True\" p_Cur \"" + QByteArray(c.cur) +
                        "\" p_Sgl \"" + QByteArray(c.sgl) +
                        "\" p_Dbl \"1\" p_Date \"16/11/2024\" p_Text \"point\";\r\n"),
            result));
        const QString stored =
            QStringLiteral("SELECT count(*) FROM Script_Probe WHERE c_Long = %1").arg(row);
        if (c.stored) {
            EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
            EXPECT_DOUBLE_EQ(
                value(QStringLiteral("SELECT c_Sgl FROM Script_Probe WHERE c_Long = %1").arg(row))
                    .toDouble(),
                *c.stored);
        } else {
            ASSERT_EQ(boxes.boxTexts().size(), 2);
            EXPECT_TRUE(boxes.boxTexts()[0].contains(QLatin1String(c.refused)))
                << boxes.boxTexts()[0].toStdString();
            EXPECT_TRUE(boxes.boxTexts()[0].contains(QString::fromUtf8(c.words)))
                << boxes.boxTexts()[0].toStdString();
            EXPECT_EQ(count(stored), 0);
        }
        ++row;
    }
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

// Each question of the runner closed without the user's choice (Escape, the
// close box, an ending signal) gives the answer that changes nothing: the
// run is undone, whichever way its question is worded. Going on runs the
// rest of the script, so going on is never the default button either.
TEST_F(ScriptRunner, AQuestionClosedWithoutAChoiceUndoesTheRun) {
    const struct {
        const char* script;
        QString question; // its opening
        int safe;
    } questions[] = {
        {"bad_value.sql",
         QStringLiteral("Do you wish to cancel the updates and revert to the pre-run database?"),
         ui::AnswerYes},
        {"duplicate_sql.sql",
         QStringLiteral("Do you wish to cancel the updates and revert to the pre-run database?"),
         ui::AnswerYes},
        {"unknown_command.sql", QStringLiteral("Unknown Command in file."), ui::AnswerNo},
        {"question_no.sql", QStringLiteral("Really raise the invoices"), ui::AnswerNo},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.script);
        const QStringList before = dump();
        // Every box closed so: the report of a failed statement gives OK.
        for (int i = 0; i < 3; ++i)
            boxes.queueAnswer(ui::ClosedWithoutChoice);
        QString result;
        EXPECT_FALSE(Run_SQL_Script(fixture(q.script), result));
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
        const auto shown =
            std::find_if(boxes.boxes().begin(), boxes.boxes().end(),
                         [&](const ui::ShownBox& box) { return box.text.startsWith(q.question); });
        ASSERT_NE(shown, boxes.boxes().end()) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(shown->answer, q.safe);
        EXPECT_EQ(ui::defaultAnswer(shown->style), q.safe);
        boxes.clear();
    }
}

// The program asked to end just after a box of the run gave the user's
// answer to go on (the signal heard the moment the box closed): the run
// goes no further and is undone, whichever box it was.
TEST_F(ScriptRunner, AskedToEndAfterABoxThatLetTheRunGoOnUndoesIt) {
    const struct {
        const char* script;
        std::vector<int> answers; // the last given as the end comes
    } cases[] = {
        // The report of a failed statement under "on error cont".
        {"bad_value_cont.sql", {ui::AnswerOk}},
        // The question after a failed statement, answered to go on.
        {"bad_value.sql", {ui::AnswerOk, ui::AnswerNo}},
        // An unknown command, answered to go on.
        {"unknown_command.sql", {ui::AnswerYes}},
        // A question line, answered to go on: the last line of its script.
        {"", {ui::AnswerYes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        boxes.clear();
        ui::testing::resetEnding();
        for (std::size_t i = 0; i + 1 < c.answers.size(); ++i)
            boxes.queueAnswer(c.answers[i]);
        boxes.queueAnswer(c.answers.back(), [] { ui::endProgram(); });
        const QStringList before = dump();
        QString result;
        const QString path =
            *c.script ? fixture(c.script)
                      : writeScript("INSERT INTO Holidays (Day_Off) VALUES (#02/10/2030#);\r\n"
                                    "question Save them\r\n");
        EXPECT_FALSE(Run_SQL_Script(path, result));
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
        EXPECT_FALSE(result.contains(QStringLiteral("successfully")));
        EXPECT_EQ(boxes.boxes().size(), int(c.answers.size()));
    }
    ui::testing::resetEnding();
}

// A disk that fills up while the run's changes are saved: nothing is stored,
// the report says that the saving failed and why, and the result text does
// not read as the display line's success.
TEST_F(ScriptRunner, ACommitOnAFullDiskStoresNothingAndSaysSo) {
    const QString path = writeScript("display Term invoices raised\r\n"
                                     "INSERT INTO Holidays (Day_Off) VALUES (#02/10/2030#);\r\n"
                                     "question Save them\r\n");
    closeSchool();
    enginetest::FaultVfs disk;
    ASSERT_TRUE(DB_Open_File(schoolPath));
    const QStringList before = dump();
    // What a run writes, measured by a run stopped at its question (after
    // one such run, so that nothing the engine does only once is counted):
    // undoing it writes the pages back as saving them would. The disk is
    // then left one byte short, so that the last write, the commit's, fails.
    long long runWrites = 0;
    for (int run = 0; run < 2; ++run) {
        const long long start = disk.written();
        boxes.queueAnswer(ui::AnswerNo);
        QString ignored;
        EXPECT_FALSE(Run_SQL_Script(path, ignored));
        runWrites = disk.written() - start;
    }
    boxes.clear();
    disk.setBudget(runWrites - 1);
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    QString result;
    EXPECT_FALSE(Run_SQL_Script(path, result));
    EXPECT_TRUE(disk.failedOnce());
    disk.unlimited();
    EXPECT_EQ(result, QStringLiteral("Script file abandoned and all changes undone"));
    ASSERT_EQ(boxes.boxTexts().size(), 2);
    const QString report = boxes.boxTexts()[1];
    EXPECT_TRUE(report.startsWith(QStringLiteral(
        "The changes of the script file could not be saved in the database, so none of them is "
        "stored.\r\nThe disk that holds the database may be full.\r\n3035 : ")))
        << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("Invalid line")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Run_SQL_Script - ") + path));
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    // The database open during the failure works on as it was.
    EXPECT_EQ(dump(), before);
    // Read back from the file itself, opened afresh once there is room.
    closeSchool();
    ASSERT_TRUE(DB_Open_File(schoolPath));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(holidays("02/10/2030"), 0);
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

// Line numbers and line lengths are 16-bit counters of the format: the
// 32768th line, or a line of more than 32767 characters, stops the run with
// "Invalid line in file" and undoes what the lines before it did; a file of
// exactly 32767 lines runs to its end.
TEST_F(ScriptRunner, LinesAndLineLengthsStopAt32767) {
    const QByteArray comments = QByteArray("comment\r\n").repeated(32766);
    struct Case {
        const char* name;
        QByteArray bytes;
        int stopsOnLine; // 0: the run succeeds
        const char* day;
    };
    const Case cases[] = {
        {"32768 lines",
         "INSERT INTO Holidays (Day_Off) VALUES (#02/10/2030#);\r\n" + comments + "comment\r\n",
         32767, "02/10/2030"},
        {"a line of 32768 characters",
         "INSERT INTO Holidays (Day_Off) VALUES (#02/12/2030#);\r\ncomment " +
             QByteArray(32760, 'x') + "\r\n",
         2, "02/12/2030"},
        {"exactly 32767 lines",
         comments + "INSERT INTO Holidays (Day_Off) VALUES (#02/11/2030#);\r\n", 0, "02/11/2030"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString path = writeScript(c.bytes);
        const QStringList before = dump();
        QString result = QStringLiteral("before");
        if (c.stopsOnLine == 0) {
            EXPECT_TRUE(Run_SQL_Script(path, result));
            EXPECT_EQ(holidays(c.day), 1);
            continue;
        }
        boxes.queueAnswer(ui::AnswerOk);
        EXPECT_FALSE(Run_SQL_Script(path, result));
        EXPECT_EQ(result, QStringLiteral("Script file abandoned and all changes undone"));
        ASSERT_EQ(boxes.boxTexts().size(), 1);
        const QRegularExpression report(QStringLiteral("^Invalid line in file on line ") +
                                        QString::number(c.stopsOnLine) + QStringLiteral("\\D"));
        EXPECT_TRUE(report.match(boxes.boxTexts()[0]).hasMatch())
            << boxes.boxTexts()[0].toStdString();
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    }
}

TEST_F(ScriptRunner, RunNestsInACallersTransaction) {
    db::Transaction trans(*DB_Workspace);
    QString result;
    ASSERT_TRUE(Run_SQL_Script(fixture("no_display.sql"), result));
    EXPECT_EQ(holidays("01/02/2030"), 1);
    trans.rollback();
    EXPECT_EQ(holidays("01/02/2030"), 0);
}

} // namespace
