// The program ended by the system: SIGTERM (shutdown, log-out, a plain kill),
// the other ending signals and the desktop's log-out end the real program
// through its normal ending path at any moment, start-up included: the
// database is closed and its lock file removed, and a question open at that
// moment gives its safe answer (the answer that changes nothing, as the
// question words it), so nothing the user did not choose is carried out. The program runs as it
// ships, headless; a driver loaded into it as a Qt plugin (driver/boxdriver.cpp) presses its
// buttons, says when a box is up, and asks for the log-out.
#include "platform/db/engine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <optional>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every row of every table of a school, as one fingerprint per table.
QStringList schoolContent(const QString& path) {
    QStringList content;
    db::Workspace workspace;
    db::Database& database = workspace.openDatabase(path, true);
    for (const db::TableInfo& table : database.tableDefs()) {
        auto rows = database.openRecordset(QStringLiteral("SELECT * FROM [%1]").arg(table.name),
                                           db::RecordsetType::Snapshot);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        long long count = 0;
        for (; !rows->eof(); rows->moveNext(), ++count)
            for (int i = 0; i < rows->fieldCount(); ++i)
                hash.addData((rows->field(i).toString() + QChar(0x1f)).toUtf8());
        content << QStringLiteral("%1 %2 %3")
                       .arg(table.name)
                       .arg(count)
                       .arg(QString::fromLatin1(hash.result().toHex()));
    }
    return content;
}

// Overwrites a leaf page in the middle of the rows of the school's largest
// table, as a disk fault would: the program finds the damage when it opens
// the file.
bool damageLargestTable(const QString& path) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c,
                       "SELECT pageno, pgsize FROM dbstat WHERE pagetype = 'leaf' AND name = "
                       "(SELECT name FROM dbstat WHERE pagetype = 'leaf' AND name IN (SELECT "
                       "name FROM sqlite_master WHERE type = 'table') GROUP BY name ORDER BY "
                       "count(*) DESC LIMIT 1) ORDER BY pageno",
                       -1, &s, nullptr);
    QList<QPair<int, int>> pages;
    while (sqlite3_step(s) == SQLITE_ROW)
        pages.append({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1)});
    sqlite3_finalize(s);
    sqlite3_close(c);
    if (pages.size() < 3)
        return false;
    const auto [page, size] = pages[pages.size() / 2];
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * size))
        return false;
    return f.write(QByteArray(size, '\xff')) == size;
}

// How the end is asked for: a signal, or the desktop's log-out (0).
struct Ending {
    int signal;
    const char* name;
};
const Ending Endings[] = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {0, "log-out"}};

// One run of the program in a folder of its own: its settings, its runtime
// folder, the school it opens, and the driver's two files.
class ProgramRun {
public:
    ProgramRun() {
        EXPECT_TRUE(dir_.isValid());
        for (const char* folder : {"config/Velmora", "runtime", "data", "driver"})
            QDir().mkpath(dir_.filePath(QLatin1String(folder)));
        QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~ProgramRun() {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(30000);
        }
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString folder() const { return dir_.path(); }
    QString school() const { return path(QStringLiteral("data/school.mdb")); }
    QString settingsFile() const { return path(QStringLiteral("config/Velmora/Velmora.ini")); }

    // A copy of the demo school, named by the settings as the default
    // database.
    void useSchool() {
        ASSERT_TRUE(QFile::copy(QStringLiteral(BREVALTO_DEMO_DATABASE), school()));
        QFile::setPermissions(school(), QFile::ReadOwner | QFile::WriteOwner);
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Startup"));
        settings.setValue(QStringLiteral("$DF"), school());
        settings.setValue(QStringLiteral("$LF"), path(QStringLiteral("error.log")));
    }

    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(BREVALTO_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                   QStringLiteral("brevaltodriver:") + path(QStringLiteral("driver")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QStringLiteral(BREVALTO_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(20000));
    }

    // Waits until the driver has seen a window whose line holds `text`
    // ("box Do you ...", "screen frm_Main_Menu").
    bool waitShown(const QString& text) {
        return waitFor(
                   [&] {
                       return program_.state() != QProcess::Running ||
                              QString::fromUtf8(fileBytes(path(QStringLiteral("driver/shown"))))
                                  .contains(text);
                   },
                   120000) &&
               program_.state() == QProcess::Running;
    }
    QString shown() const {
        return QString::fromUtf8(fileBytes(path(QStringLiteral("driver/shown"))));
    }

    void command(const QString& line) {
        QFile f(path(QStringLiteral("driver/commands")));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(line.toUtf8() + '\n');
    }

    void end(const Ending& ending) {
        if (ending.signal != 0)
            ::kill(pid_t(program_.processId()), ending.signal);
        else
            command(QStringLiteral("logout"));
    }

    // The program ended by itself, promptly, with the status of what asked:
    // ended by the signal, or a plain 0 after a log-out.
    void expectEndedBy(const Ending& ending, std::optional<Ending> orBy = std::nullopt) {
        ASSERT_TRUE(program_.waitForFinished(60000)) << "still running";
        if (ending.signal != 0) {
            EXPECT_EQ(program_.exitStatus(), QProcess::CrashExit);
            if (orBy)
                EXPECT_TRUE(program_.exitCode() == ending.signal ||
                            program_.exitCode() == orBy->signal)
                    << program_.exitCode();
            else
                EXPECT_EQ(program_.exitCode(), ending.signal);
        } else {
            EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program_.exitCode(), 0);
        }
    }

    void expectClosedCleanly() {
        EXPECT_FALSE(QFileInfo::exists(db::lockFileName(school())));
        EXPECT_FALSE(QFileInfo::exists(school() + QStringLiteral("-journal")));
        EXPECT_TRUE(db::quickCheck(school()));
    }

private:
    QTemporaryDir dir_;
    QProcess program_;
};

// A question on a screen, reached from the main menu by the driver.
struct ScreenQuestion {
    const char* what;
    QStringList commands; // %1: the test's folder; %2: the row of a term without invoices
    const char* box;
};

const ScreenQuestion ScreenQuestions[] = {
    {"Yes/No: delete every invoice",
     {"click frm_Main_Menu cmd_Auto_Invoice", "click frm_Auto_Invoice cmd_Del_All"},
     "Do you REALLY want to delete EVERY invoice and receipt in the database?"},
    {"Yes/No: save the changes on leaving",
     {"click frm_Main_Menu cmd_Teachers", "type frm_Teachers txt_Notes not agreed",
      "click frm_Teachers mnu_Exit"},
     "You have made changes that have not been stored in the database."},
    {"Yes/No, safe at Yes: the term run's question about courses without a cost",
     {"click frm_Main_Menu cmd_Auto_Invoice", "click frm_Auto_Invoice mnu_Criteria",
      "click frm_Report_Params opt_Specific_Terms", "row frm_Report_Params dbg_Term %2",
      "click frm_Report_Params cmd_Go", "click frm_Auto_Invoice cmd_Insert_Term"},
     "There are no costs set up for"},
    {"Yes/No, safe at Yes: the script runner's question after a failed statement",
     {"click frm_Main_Menu cmd_Auto_Invoice", "type frm_Auto_Invoice txt_Filename %1/half.sql",
      "click frm_Auto_Invoice cmd_Do", "press OK"},
     "Do you wish to cancel the updates and revert to the pre-run database?"},
    {"Yes/No/Cancel: the import's header record",
     {"click frm_Main_Menu cmd_Import", "type frm_Pupil_Import txt_File_Name %1/pupils.csv",
      "click frm_Pupil_Import cmd_Add"},
     "Is this the header record?"},
    {"Yes/No, safe at Yes: the import's question whether to stop",
     {"click frm_Main_Menu cmd_Import", "type frm_Pupil_Import txt_File_Name %1/pupils.csv",
      "click frm_Pupil_Import cmd_Add", "press Yes", "click frm_Pupil_Import cmd_Cancel"},
     "Do you wish to stop processing?"},
};

// A script whose second statement fails between two that would store
// holidays.
void writeHalfFailingScript(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("INSERT INTO Holidays (Day_Off) VALUES (#02/03/2030#);\r\n"
            "UPDATE No_Such_Table SET No_Such_Column = 1;\r\n"
            "INSERT INTO Holidays (Day_Off) VALUES (#02/04/2030#);\r\n");
}

// The row, in the criteria screen's list of terms (latest first), of a term
// without invoices: a term run for it is not refused as a repeat.
QString termWithoutInvoices(const QString& school) {
    db::Workspace workspace;
    db::Database& database = workspace.openDatabase(school, true);
    auto terms = database.openRecordset(
        QStringLiteral("SELECT Term_id FROM Term_Dates ORDER BY Term_Start DESC"),
        db::RecordsetType::Snapshot);
    for (int row = 0; !terms->eof(); terms->moveNext(), ++row) {
        auto invoices = database.openRecordset(
            QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_Term_Id = %1")
                .arg(terms->field(0).toString()),
            db::RecordsetType::Snapshot);
        if (invoices->field(0).toString() == QLatin1String("0"))
            return QString::number(row);
    }
    return QStringLiteral("-1");
}

// The settings of the term run: a course-cost script that leaves every
// course without a cost, and the term script that ships, which would invoice
// every family were the run to go on.
void useTermRunScripts(const ProgramRun& run) {
    const QString costs = run.path(QStringLiteral("nocosts.sql"));
    QFile f(costs);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DELETE FROM Tmp_CourseCosts;\r\n");
    QSettings settings(run.settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Startup"));
    settings.setValue(QStringLiteral("$CC"), costs);
    settings.setValue(QStringLiteral("$CT"),
                      QStringLiteral(BREVALTO_SHIPPED_SCRIPTS "/InTerms.sql"));
}

// A header record, then a pupil.
void writePupilFile(const QString& path) {
    QStringList header(27);
    header[0] = QStringLiteral("First name");
    header[1] = QStringLiteral("Family name");
    QStringList record(27);
    record[0] = QStringLiteral("Agnes");
    record[1] = QStringLiteral("Notagreed");
    record[4] = QStringLiteral("F");
    record[17] = QStringLiteral("1 Quiet Lane");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        (header.join(u',') + QStringLiteral("\r\n") + record.join(u',') + QStringLiteral("\r\n"))
            .toUtf8());
}

TEST(ProgramEnding, EndingSignalsCloseTheDatabaseAsExitDoes) {
    for (const Ending& ending : Endings) {
        SCOPED_TRACE(ending.name);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.useSchool());
        ASSERT_NO_FATAL_FAILURE(run.start());
        // Open, with the main menu up.
        ASSERT_TRUE(run.waitShown(QStringLiteral("screen frm_Main_Menu")))
            << run.shown().toStdString();
        ASSERT_TRUE(
            waitFor([&] { return QFileInfo::exists(db::lockFileName(run.school())); }, 60000));
        run.end(ending);
        ASSERT_NO_FATAL_FAILURE(run.expectEndedBy(ending));
        run.expectClosedCleanly();
        db::Workspace workspace;
        EXPECT_FALSE(workspace.openDatabase(run.school()).tableDefs().empty());
    }
}

// A statement that takes a while and changes nothing: the signal comes
// while the script runs, with no box up.
const QByteArray SlowStatement =
    "UPDATE Holidays SET Day_Off = Day_Off WHERE (SELECT Count(*) FROM Pupils A, Pupils B, "
    "Pupils C, Pupils D, Pupils E) < 0;\r\n";
constexpr int SlowStatements = 25;

// The script as shipped (none: a holiday added) with the slow statements
// after its last command, before its closing display line.
void writeSlowScript(const QString& path, const char* shipped) {
    QByteArray script = "INSERT INTO Holidays (Day_Off) VALUES (#02/03/2030#);\r\n";
    if (shipped) {
        script = fileBytes(QStringLiteral(BREVALTO_SHIPPED_SCRIPTS "/") + QLatin1String(shipped));
        ASSERT_FALSE(script.isEmpty()) << shipped;
    }
    const qsizetype display = script.lastIndexOf("display ");
    script.insert(display < 0 ? script.size() : display, SlowStatement.repeated(SlowStatements));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script);
}

// The row, in the criteria screen's list of activity dates (latest first),
// of a date with entries and without invoices: a run for it asks nothing.
QString activityDateWithoutInvoices(const QString& school) {
    db::Workspace workspace;
    db::Database& database = workspace.openDatabase(school, true);
    auto dates = database.openRecordset(
        QStringLiteral("SELECT T.ActT_Date, (SELECT count(*) FROM Invoices I WHERE "
                       "I.Invoice_Activity_Date = T.ActT_Date), (SELECT count(*) FROM "
                       "Exam_Results R WHERE R.Results_Date = T.ActT_Date) FROM Activity_Titles "
                       "T ORDER BY T.ActT_Date DESC"),
        db::RecordsetType::Snapshot);
    for (int row = 0; !dates->eof(); dates->moveNext(), ++row)
        if (dates->field(1).toString() == QLatin1String("0") &&
            dates->field(2).toString() != QLatin1String("0"))
            return QString::number(row);
    return QStringLiteral("-1");
}

// Each run of scripts, its script running and no box up when the signal
// comes: the run stops at its next command and is undone, so the school is
// as it was; nothing waits for the script's end to be committed.
TEST(ProgramEnding, ASignalWhileARunsScriptRunsLeavesTheSchoolAsItWas) {
    const struct {
        const char* what;
        const char* setting; // the script's setting, none for a chosen script
        const char* shipped;
        QStringList commands; // %1: the test's folder; %2: a term, %3: a date without invoices
    } runs[] = {
        {"a chosen script",
         nullptr,
         nullptr,
         {"click frm_Main_Menu cmd_Auto_Invoice", "click frm_Auto_Invoice mnu_Script",
          "type frm_Auto_Invoice txt_Filename %1/slow.sql", "click frm_Auto_Invoice cmd_Do"}},
        {"the term run",
         "$CT",
         "InTerms.sql",
         {"click frm_Main_Menu cmd_Auto_Invoice", "click frm_Auto_Invoice mnu_Criteria",
          "click frm_Report_Params opt_Specific_Terms", "row frm_Report_Params dbg_Term %2",
          "click frm_Report_Params cmd_Go", "click frm_Auto_Invoice cmd_Insert_Term"}},
        {"the activity run",
         "$CA",
         "InActDts.sql",
         {"click frm_Main_Menu cmd_Auto_Invoice", "click frm_Auto_Invoice mnu_Criteria",
          "click frm_Report_Params opt_Specific_Exams",
          "row frm_Report_Params dbg_Activity_Dates %3", "click frm_Report_Params cmd_Go",
          "click frm_Auto_Invoice cmd_Insert_Activities"}},
    };
    int row = 0;
    // Each row on its own: one that fails does not keep the next from running.
    const auto check = [](const auto& r, const Ending& ending) {
        SCOPED_TRACE(std::string(r.what) + ", " + ending.name);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.useSchool());
        const QString script = run.path(QStringLiteral("slow.sql"));
        ASSERT_NO_FATAL_FAILURE(writeSlowScript(script, r.shipped));
        {
            QSettings settings(run.settingsFile(), QSettings::IniFormat);
            settings.beginGroup(QStringLiteral("Startup"));
            settings.setValue(QStringLiteral("$CC"),
                              QStringLiteral(BREVALTO_SHIPPED_SCRIPTS "/CrsCosts.sql"));
            if (r.setting)
                settings.setValue(QLatin1String(r.setting), script);
        }
        const QString term = termWithoutInvoices(run.school());
        const QString date = activityDateWithoutInvoices(run.school());
        const QStringList before = schoolContent(run.school());
        ASSERT_NO_FATAL_FAILURE(run.start());
        for (QString command : r.commands)
            run.command(command.replace(QLatin1String("%1"), run.folder())
                            .replace(QLatin1String("%2"), term)
                            .replace(QLatin1String("%3"), date));
        // The script's transaction open a good while: the work tables'
        // fills as the screen opens take moments.
        const QString journal = run.school() + QStringLiteral("-journal");
        QElapsedTimer held;
        ASSERT_TRUE(waitFor(
            [&] {
                if (!QFileInfo::exists(journal))
                    held.invalidate();
                else if (!held.isValid())
                    held.start();
                return (held.isValid() && held.elapsed() > 800) ||
                       run.shown().contains(QStringLiteral("box "));
            },
            120000));
        ASSERT_FALSE(run.shown().contains(QStringLiteral("box "))) << run.shown().toStdString();
        run.end(ending);
        ASSERT_NO_FATAL_FAILURE(run.expectEndedBy(ending));
        run.expectClosedCleanly();
        EXPECT_EQ(schoolContent(run.school()), before);
    };
    for (const auto& r : runs)
        check(r, Endings[row++ % 3]);
}

// Every question open on a screen when the end comes gives its safe answer,
// which its wording names: the invoices are not deleted, the change is not
// saved, the half-failed script is undone (Yes to "cancel the updates"), the
// pupil is not imported.
TEST(ProgramEnding, AQuestionOnAScreenGivesItsSafeAnswer) {
    for (const ScreenQuestion& question : ScreenQuestions) {
        for (const Ending& ending : Endings) {
            SCOPED_TRACE(std::string(question.what) + ", " + ending.name);
            ProgramRun run;
            ASSERT_NO_FATAL_FAILURE(run.useSchool());
            ASSERT_NO_FATAL_FAILURE(writePupilFile(run.path(QStringLiteral("pupils.csv"))));
            ASSERT_NO_FATAL_FAILURE(writeHalfFailingScript(run.path(QStringLiteral("half.sql"))));
            ASSERT_NO_FATAL_FAILURE(useTermRunScripts(run));
            const QString freeTerm = termWithoutInvoices(run.school());
            const QStringList before = schoolContent(run.school());
            ASSERT_NO_FATAL_FAILURE(run.start());
            for (QString command : question.commands)
                run.command(command.replace(QLatin1String("%1"), run.folder())
                                .replace(QLatin1String("%2"), freeTerm));
            ASSERT_TRUE(run.waitShown(QStringLiteral("box ") + QLatin1String(question.box)))
                << run.shown().toStdString();
            run.end(ending);
            ASSERT_NO_FATAL_FAILURE(run.expectEndedBy(ending));
            run.expectClosedCleanly();
            EXPECT_EQ(schoolContent(run.school()), before);
        }
    }
}

// The questions of start-up: the first run's (no settings yet) and the one
// offering to repair a damaged default database. Neither is taken as Yes:
// no settings are written, the damaged file is left as it was and nothing
// is put aside.
TEST(ProgramEnding, AQuestionAtStartUpGivesItsSafeAnswer) {
    for (const Ending& ending : Endings) {
        SCOPED_TRACE(std::string("first run, ") + ending.name);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.start());
        ASSERT_TRUE(run.waitShown(
            QStringLiteral("box Could not open the settings file, section for Brevalto")))
            << run.shown().toStdString();
        run.end(ending);
        ASSERT_NO_FATAL_FAILURE(run.expectEndedBy(ending));
        EXPECT_TRUE(QSettings(run.settingsFile(), QSettings::IniFormat).allKeys().isEmpty());
        EXPECT_FALSE(run.shown().contains(QStringLiteral("screen frm_Main_Menu")));
    }
    for (const Ending& ending : Endings) {
        SCOPED_TRACE(std::string("damaged file, ") + ending.name);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.useSchool());
        ASSERT_TRUE(damageLargestTable(run.school()));
        // Left open by a program that crashed: the file is checked on opening.
        {
            QFile lock(db::lockFileName(run.school()));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write("999999999\n");
        }
        const QByteArray damaged = fileBytes(run.school());
        const QStringList files = QDir(run.path(QStringLiteral("data"))).entryList(QDir::Files);
        ASSERT_NO_FATAL_FAILURE(run.start());
        ASSERT_TRUE(run.waitShown(QStringLiteral("is damaged. Do you want it repaired now?")))
            << run.shown().toStdString();
        run.end(ending);
        ASSERT_NO_FATAL_FAILURE(run.expectEndedBy(ending));
        EXPECT_EQ(fileBytes(run.school()), damaged);
        EXPECT_EQ(QDir(run.path(QStringLiteral("data"))).entryList(QDir::Files), files);
        EXPECT_FALSE(run.shown().contains(QStringLiteral("screen frm_Main_Menu")));
    }
}

// The end asked for at a random moment, from the first instant of start-up
// through opening the school and the screen to the question on it, and
// asked again: the program ends each time with the first signal's status,
// its school closed and untouched.
TEST(ProgramEnding, EndingAtRandomMomentsEndsAtOnceAndChangesNothing) {
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Ending signalsOnly[] = {Endings[0], Endings[1], Endings[2]};
    std::optional<QStringList> before;
    for (int round = 0; round < 12; ++round) {
        const Ending& ending = signalsOnly[random.bounded(3)];
        const int delay = int(random.bounded(4000));
        SCOPED_TRACE(testing::Message() << ending.name << " after " << delay << " ms");
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.useSchool());
        if (!before)
            before = schoolContent(run.school());
        ASSERT_NO_FATAL_FAILURE(run.start());
        for (const QString& command : ScreenQuestions[0].commands)
            run.command(command);
        QThread::msleep(ulong(delay));
        run.end(ending);
        // A second signal at once is obeyed too, never answered; of two
        // signals pending together the system delivers either first.
        const Ending& second = signalsOnly[random.bounded(3)];
        const bool twice = random.bounded(2) == 1;
        if (twice)
            run.end(second);
        if (twice && second.signal != ending.signal)
            ASSERT_NO_FATAL_FAILURE(run.expectEndedBy(ending, second));
        else
            ASSERT_NO_FATAL_FAILURE(run.expectEndedBy(ending));
        run.expectClosedCleanly();
        EXPECT_EQ(schoolContent(run.school()), *before);
    }
}

} // namespace
