// The pupil import on the fixture school: the shipped sample file with each
// record's outcome read back from the database, the lines that do not end a
// record, a run stopped half-way, a failed look-up, quotes in names, and the
// Windows-1252 file of an older machine.
#include "people/frm_Pupil_Import.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/ui/ending.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "platform/ui/testing/textfiles.h"
#include "services/Globals.h"
#include "testsupport/days.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>

using namespace people_test;

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString samplePath() {
    return QStringLiteral(BREVALTO_PEOPLE_TEST_DATA "/pupil_import.csv");
}

QByteArray sampleBytes() {
    QFile f(samplePath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A record of 27 values: the given positions (from 1) set, the rest empty.
QString record(std::initializer_list<std::pair<int, const char*>> values) {
    QStringList v(27);
    for (const auto& [position, text] : values)
        v[position - 1] = QString::fromUtf8(text);
    return v.join(QLatin1Char(','));
}

// The planner's statistics rows the file holds for a table, read from the
// file itself; -1 when it has none at all.
long long statisticsRows(const QString& file, const char* table) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    long long rows = -1;
    if (sqlite3_prepare_v2(c, "SELECT count(*) FROM sqlite_stat1 WHERE tbl = ?1", -1, &s,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW)
            rows = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(c);
    return rows;
}

class PupilImportTest : public PeopleTest {
protected:
    frm_Pupil_Import* openImport(const QString& file) {
        auto* s = ui::screen<frm_Pupil_Import>();
        open(s);
        s->txt_File_Name->setText(file);
        return s;
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString p = tempPath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    // Imports a file of these bytes, the boxes it puts up answered in turn;
    // the screen and the file's path.
    std::pair<frm_Pupil_Import*, QString> importBytes(const QString& name, const QByteArray& bytes,
                                                      std::initializer_list<int> answers) {
        boxes.clear();
        const QString file = writeFile(name, bytes);
        auto* s = openImport(file);
        boxes.queueAnswers(answers);
        s->cmd_Add->click();
        return {s, file};
    }
    QString writeLines(const QString& name, const QStringList& lines) {
        return writeFile(name, (lines.join(CrLf) + CrLf).toUtf8());
    }
    QString errorBox(const QString& file, int record, const QString& message) {
        return QStringLiteral("Error detected in Import File ") + file +
               QStringLiteral(" at line ") + QString::number(record) + CrLf + message + CrLf +
               QStringLiteral("Continue?");
    }
    long long pupils() { return count(QStringLiteral("SELECT count(*) FROM Pupils")); }
    long long families() { return count(QStringLiteral("SELECT count(*) FROM Families")); }
    QString text(const QString& sql) { return value(sql).toString(); }
};

// The sample file: header, an existing pupil updated, a new family with
// quoted commas and an accented name, a bad date, a bad gender, a pupil
// joining a stored family, and a short line closing the file.
TEST_F(PupilImportTest, SampleFileStoresEachRecordAsItShould) {
    auto* s = openImport(samplePath());
    const long long pupilsBefore = pupils(), familiesBefore = families();
    ASSERT_EQ(statisticsRows(path, "Pupils"), -1);
    // Lines told first, then the header, then three refused records.
    boxes.queueAnswers({6, 6, 6, 6, 6});
    s->cmd_Add->click();
    // Rows came in: the planner's statistics are renewed to count them.
    EXPECT_GT(statisticsRows(path, "Pupils"), 0);
    EXPECT_GT(statisticsRows(path, "Families"), 0);

    const QStringList shown = boxes.boxTexts();
    ASSERT_EQ(shown.size(), 5) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("line 7 holds 9 values")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Is this the header record?")));
    EXPECT_EQ(shown[2], errorBox(samplePath(), 4, QStringLiteral("invalid birthdate")));
    EXPECT_EQ(shown[3], errorBox(samplePath(), 5, QStringLiteral("invalid gender")));
    EXPECT_EQ(shown[4], errorBox(samplePath(), 7,
                                 QStringLiteral("Couldn't read a full line of data in file")));
    EXPECT_EQ(s->txt_Status->text(),
              QStringLiteral("File ") + samplePath() + QStringLiteral(" abandoned"));
    EXPECT_TRUE(s->cmd_Add->isEnabled());
    EXPECT_FALSE(s->Import_Processing);
    // The failed read shows what it did read.
    EXPECT_EQ(s->txt_First_Name->text(), QStringLiteral("Kim"));
    EXPECT_TRUE(s->ValueBoxes[18]->isVisible());

    // Alice Adams: her non-blank values over the stored ones, her family's
    // address too; her blank birth date keeps the stored one.
    const QString alice = QStringLiteral(" FROM Pupils WHERE Pupil_id = %1").arg(school.alice);
    EXPECT_EQ(text("SELECT Pupil_Medical" + alice), QStringLiteral("Asthma"));
    EXPECT_EQ(text("SELECT Pupil_E_Mail" + alice), QStringLiteral("alice@example.org"));
    EXPECT_FALSE(value("SELECT Pupil_Birthdate" + alice).isNull());
    const QString adams = QStringLiteral(" FROM Families WHERE Family_id = %1").arg(school.adams);
    EXPECT_EQ(text("SELECT Family_Address" + adams), QStringLiteral("1 High St, Flat 2"));
    EXPECT_EQ(text("SELECT Family_Phone_1" + adams), QStringLiteral("01234 999"));
    EXPECT_EQ(text("SELECT Family_Address2" + adams), QStringLiteral("Eastwick"));

    // Zoë O'Neill: a new family, quoted commas kept inside their values.
    const QString zoe =
        QStringLiteral(" FROM Pupils P INNER JOIN Families F ON P.Pupil_Family_id = F.Family_id "
                       "WHERE Pupil_FirstName = 'Zoë'");
    EXPECT_EQ(text("SELECT Family_Name" + zoe), QStringLiteral("O'Neill"));
    EXPECT_EQ(text("SELECT Family_Address" + zoe), QStringLiteral("5 Elm Close, Westfield"));
    EXPECT_EQ(text("SELECT Pupil_Notes" + zoe), QStringLiteral("Likes tap, and jazz"));
    EXPECT_EQ(text("SELECT Family_Correspondence" + zoe), QStringLiteral("Mum"));
    EXPECT_EQ(value("SELECT Pupil_Birthdate" + zoe).toQDate(), QDate(2015, 4, 3));
    EXPECT_EQ(value("SELECT Pupil_Startdate" + zoe).toQDate(), QDate(2024, 9, 1));
    EXPECT_EQ(text("SELECT Pupil_Gender" + zoe), QStringLiteral("F"));
    EXPECT_EQ(text("SELECT Pupil_Regn_Fee" + zoe), QStringLiteral("Paid"));

    // Ben joins the stored Brown family at its address, which keeps its values.
    EXPECT_EQ(count(QStringLiteral("SELECT Pupil_Family_id FROM Pupils WHERE Pupil_FirstName = "
                                   "'Ben'")),
              school.brown);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Brown'")),
              1);

    // Nothing of the refused records and of the short one.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name IN "
                                   "('Evans', 'Short')")),
              0);
    EXPECT_EQ(pupils(), pupilsBefore + 2);
    EXPECT_EQ(families(), familiesBefore + 1);
    // Each refused record went to the log.
    EXPECT_TRUE(logText().contains(QStringLiteral("invalid gender")));
}

// The file of an older Windows machine: the same records in Windows-1252.
TEST_F(PupilImportTest, WindowsFileIsReadAsWindows1252) {
    const QString path =
        writeFile(QStringLiteral("windows.csv"),
                  QString::fromUtf8(sampleBytes()).section(CrLf, 0, 2).toLatin1() + "\r\n");
    auto* s = openImport(path);
    boxes.queueAnswers({1, 6});
    s->cmd_Add->click();
    ASSERT_EQ(boxes.boxTexts().size(), 2);
    EXPECT_EQ(boxes.boxTexts()[0],
              QStringLiteral("In the file ") + path +
                  QStringLiteral(" these records are not UTF-8 and were read as Windows-1252: 3") +
                  CrLf +
                  QStringLiteral("Check the accented letters of their names once they are "
                                 "stored."));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_FirstName = 'Zoë'")),
              1);
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("File ") + path + QStringLiteral(" processed"));
}

// The records read as Windows-1252 are named by their record numbers, the
// numbers the import's other messages give the same records ("at line"),
// not by the lines of the file: here a note over three lines puts the third
// record on the fifth line.
TEST_F(PupilImportTest, WindowsRecordsAreNamedByTheNumbersOfTheOtherMessages) {
    const QString header = record({{1, "First Name"}, {2, "Family Name"}, {5, "Gender"}});
    const QString noted = record(
        {{1, "Ann"}, {2, "Ford"}, {5, "F"}, {11, "\"three\r\nline\r\nnote\""}, {18, "1 Way"}});
    const QString refused = record({{1, "Zo\xc3\xab"}, {2, "Grey"}, {5, "X"}, {18, "2 Way"}});
    const QString path =
        writeFile(QStringLiteral("numbers.csv"),
                  (header + CrLf + noted + CrLf).toUtf8() + refused.toLatin1() + CrLf.toLatin1());
    auto* s = openImport(path);
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerYes, ui::AnswerYes});
    s->cmd_Add->click();
    ASSERT_EQ(boxes.boxTexts().size(), 3);
    EXPECT_TRUE(boxes.boxTexts()[0].endsWith(
        QStringLiteral(" were read as Windows-1252: 3") + CrLf +
        QStringLiteral("Check the accented letters of their names once they are stored.")))
        << boxes.boxTexts()[0].toStdString();
    EXPECT_EQ(boxes.boxTexts()[2], errorBox(path, 3, QStringLiteral("invalid gender")));
}

// A line of 28 values would shift every later record: it is told with its
// line number before anything is stored, and No stores nothing.
TEST_F(PupilImportTest, MisalignedLinesAreToldBeforeAnythingIsStored) {
    const QString good = record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}});
    const QString path =
        writeLines(QStringLiteral("shifted.csv"), {good, good + QStringLiteral(",extra"), good});
    auto* s = openImport(path);
    const long long before = pupils();
    boxes.queueAnswers({7});
    s->cmd_Add->click();
    ASSERT_EQ(boxes.boxTexts().size(), 1);
    EXPECT_TRUE(boxes.boxTexts()[0].contains(QStringLiteral("line 2 holds 28 values")));
    // Every line after it is shifted too.
    EXPECT_TRUE(boxes.boxTexts()[0].contains(QStringLiteral("line 3 holds 27 values")));
    EXPECT_FALSE(boxes.boxTexts()[0].contains(QStringLiteral("line 1 ")));
    EXPECT_EQ(pupils(), before);
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("Import Cancelled"));
    EXPECT_TRUE(s->cmd_Add->isEnabled());
}

// Records split over two lines by design still import when the user goes on.
TEST_F(PupilImportTest, RecordsSpanningLinesImportWhenTheUserGoesOn) {
    const QStringList v = record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}).split(',');
    const QString head = v.mid(0, 10).join(','), tail = v.mid(10).join(',');
    const QString path = writeLines(QStringLiteral("split.csv"), {head, tail});
    auto* s = openImport(path);
    boxes.queueAnswers({6, 7}); // go on; not a header
    s->cmd_Add->click();
    EXPECT_TRUE(boxes.boxTexts()[0].contains(QStringLiteral("line 1 holds 10 values")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_FirstName = 'Ann'")),
              1);
}

// A record that fails inside its transaction leaves nothing of itself (not
// even its new family), the records before it stay, and the run ends.
TEST_F(PupilImportTest, RunStoppedHalfWayKeepsEarlierRecordsAndNothingOfTheFailedOne) {
    const QString path =
        writeLines(QStringLiteral("stop.csv"),
                   {record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}),
                    // A pupil marker longer than its column: refused before it is stored.
                    record({{1, "Bo"}, {2, "Gale"}, {5, "M"}, {6, "ELEVENCHARS"}, {18, "2 Way"}}),
                    record({{1, "Cy"}, {2, "Hunt"}, {5, "M"}, {18, "3 Way"}})});
    auto* s = openImport(path);
    boxes.queueAnswers({7, 7}); // not a header; do not go on
    s->cmd_Add->click();
    ASSERT_EQ(boxes.boxTexts().size(), 2);
    EXPECT_EQ(boxes.boxTexts()[1],
              errorBox(path, 2,
                       QStringLiteral("Pupil Marker is 11 characters long; it can hold at most "
                                      "10")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_FirstName = 'Ann'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name IN "
                                   "('Gale', 'Hunt')")),
              0);
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("Import Cancelled"));
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

// A value longer than its column, however long, refuses only its record:
// the field is named with its limit, the run goes on with the next record,
// and no message or log record carries the value itself.
TEST_F(PupilImportTest, AValueTooLongForItsFieldRefusesOnlyItsRecord) {
    const QByteArray huge(100000, 'x');
    const QByteArray tenMegabytes(10 * 1024 * 1024, 'y');
    const auto wide = [](int characters) {
        QString text;
        for (int i = 0; i < characters; ++i)
            text += QStringLiteral("\U0001F600");
        return text;
    };
    const struct {
        const char* name;
        QByteArray line;
        QString message;
    } cases[] = {
        {"first name", record({{2, "Gale"}, {5, "M"}, {18, "2 Way"}}).toUtf8().prepend(huge),
         QStringLiteral("Pupil First Name is 100000 characters long; it can hold at most 255")},
        {"notes of a whole line",
         record({{1, "Bo"}, {2, "Gale"}, {5, "M"}, {18, "2 Way"}}).toUtf8() + tenMegabytes,
         QStringLiteral("Write to is %1 characters long; it can hold at most 255")
             .arg(tenMegabytes.size())},
        {"family marker",
         record({{1, "Bo"}, {2, "Gale"}, {5, "M"}, {18, "2 Way"}, {26, "m"}})
             .toUtf8()
             .replace(",m,", "," + QByteArray(256, 'm') + ","),
         QStringLiteral("Family Marker is 256 characters long; it can hold at most 255")},
        // A character beyond the first plane counts once, as the column
        // counts it (it takes two places of a QString).
        {"family marker of wide characters, one over",
         record({{1, "Bo"}, {2, "Gale"}, {5, "M"}, {18, "2 Way"}, {26, "m"}})
             .toUtf8()
             .replace(",m,", "," + wide(256).toUtf8() + ","),
         QStringLiteral("Family Marker is 256 characters long; it can hold at most 255")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        QFile::remove(Glob_Log_File);
        const QString path = writeFile(
            QStringLiteral("long.csv"),
            record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}).toUtf8() + "\r\n" + c.line +
                "\r\n" + record({{1, "Cy"}, {2, "Hunt"}, {5, "M"}, {18, "3 Way"}}).toUtf8() +
                "\r\n");
        execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_FirstName IN ('Ann', 'Cy')"));
        auto* s = openImport(path);
        boxes.queueAnswers({7, 6}); // not a header; go on
        s->cmd_Add->click();
        ASSERT_EQ(boxes.boxTexts().size(), 2);
        EXPECT_EQ(boxes.boxTexts()[1], errorBox(path, 2, c.message));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_FirstName IN "
                                       "('Ann', 'Cy')")),
                  2);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = "
                                       "'Gale'")),
                  0);
        EXPECT_EQ(s->txt_Status->text(),
                  QStringLiteral("File ") + path + QStringLiteral(" processed"));
        EXPECT_LT(logText().size(), 2000);
        EXPECT_TRUE(logText().contains(c.message));
    }

    // Wide characters that fill the column exactly are stored whole.
    boxes.clear();
    const QString marker = wide(255);
    const QString path =
        writeLines(QStringLiteral("wide.csv"),
                   {record({{1, "Bo"}, {2, "Gale"}, {5, "M"}, {18, "2 Way"}, {26, "m"}})
                        .replace(QStringLiteral(",m,"), u',' + marker + u',')});
    auto* s = openImport(path);
    boxes.queueAnswers({7});
    s->cmd_Add->click();
    EXPECT_EQ(boxes.boxTexts().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(text(QStringLiteral("SELECT Family_Marker FROM Families WHERE Family_Name = 'Gale'")),
              marker);
}

// A NUL in a name is refused as a quote is; the values named in an
// unexpected error's message are cut short.
TEST_F(PupilImportTest, NulInANameIsRefused) {
    QByteArray nulFirst = record({{1, "Jo"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}).toUtf8();
    nulFirst.insert(1, '\0');
    QByteArray nulFamily = record({{1, "Al"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}).toUtf8();
    nulFamily.insert(nulFamily.indexOf("Ford") + 2, '\0');
    QByteArray nulSurname =
        record({{1, "Di"}, {2, "Ford"}, {3, "Sm"}, {5, "F"}, {18, "1 Way"}}).toUtf8();
    nulSurname.insert(nulSurname.indexOf("Sm") + 1, '\0');
    const QString path = writeFile(QStringLiteral("nul.csv"),
                                   nulFirst + "\r\n" + nulFamily + "\r\n" + nulSurname + "\r\n");
    auto* s = openImport(path);
    const long long before = pupils();
    boxes.queueAnswers({7, 6, 6, 6});
    s->cmd_Add->click();
    ASSERT_EQ(boxes.boxTexts().size(), 4);
    EXPECT_EQ(boxes.boxTexts()[1],
              errorBox(path, 1, QStringLiteral("The first name cannot include a NUL character")));
    EXPECT_EQ(boxes.boxTexts()[2],
              errorBox(path, 2, QStringLiteral("The family name cannot include a NUL character")));
    EXPECT_EQ(boxes.boxTexts()[3],
              errorBox(path, 3, QStringLiteral("The surname cannot include a NUL character")));
    EXPECT_EQ(pupils(), before);
}

// A file saved with a character no pupil's details may hold (a Ctrl-Z or a
// NUL where a line starts, two files joined; text after a Ctrl-Z that does
// not end the file) refuses the record that holds it, naming the character
// in words and the line of the file it is on; nothing of that record is
// stored, and the records around it are, as with any refused record. The
// same file saved as editors save it (marks, UTF-16, its own Ctrl-Z), or
// joined from two with the second's byte-order mark where a record starts,
// imports as written, with no message.
TEST_F(PupilImportTest, ACharacterNoDetailsMayHoldIsRefusedWithItsLine) {
    const QByteArray written =
        "First,Family" + QByteArray(25, ',') + "\r\n" +
        record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}).toUtf8() + "\r\n" +
        record({{1, "Cy"}, {2, "Hunt"}, {5, "M"}, {18, "3 Way"}}).toUtf8() + "\r\n";
    const auto imported = [this] {
        return count(
            QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_FirstName IN ('Ann', 'Cy')"));
    };
    const auto importFile = [&](const QByteArray& bytes, std::initializer_list<int> answers) {
        return importBytes(QStringLiteral("joined.csv"), bytes, answers);
    };
    std::vector<ui::testing::SavedAs> alike = ui::testing::firstAndLastBytes();
    std::vector<ui::testing::UnreadableAs> refused;
    for (const ui::testing::UnreadableAs& form : ui::testing::unreadableBytes()) {
        // A byte-order mark where a record starts names an encoding: nothing.
        if (QLatin1String(form.named) == QLatin1String("the character U+FEFF"))
            alike.push_back({form.name, form.saved});
        else
            refused.push_back(form);
    }
    for (const ui::testing::SavedAs& form : alike) {
        SCOPED_TRACE(form.name);
        execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_FirstName IN ('Ann', 'Cy')"));
        const auto [s, file] = importFile(form.saved(written), {6}); // the header
        EXPECT_EQ(boxes.boxTexts().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(imported(), 2);
        EXPECT_EQ(s->txt_Status->text(),
                  QStringLiteral("File ") + file + QStringLiteral(" processed"));
    }
    for (const ui::testing::UnreadableAs& form : refused) {
        SCOPED_TRACE(form.name);
        execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_FirstName IN ('Ann', 'Cy')"));
        const long long before = pupils();
        // A last line of its own is told first as a line that ends no pupil
        // (go on); then the header; then the refusal (go on).
        const auto [s, file] =
            importFile(form.saved(written), form.atTheEnd ? std::initializer_list<int>{6, 6, 6}
                                                          : std::initializer_list<int>{6, 6});
        ASSERT_EQ(boxes.boxTexts().size(), form.atTheEnd ? 3 : 2)
            << boxes.boxTexts().join(u'|').toStdString();
        const QString refusal = boxes.boxTexts().last();
        const QString named = QLatin1String(form.named);
        // A NUL in a name is refused in the pupil rules' own words.
        if (!refusal.contains(QStringLiteral("cannot include a NUL character")))
            EXPECT_TRUE(refusal.contains(QStringLiteral(" holds %1, on line %2 of the file")
                                             .arg(named)
                                             .arg(form.atTheEnd ? 4 : 2)))
                << refusal.toStdString();
        else
            EXPECT_EQ(named, QStringLiteral("the character U+0000"));
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Error detected in Import File ") + file +
                                       QStringLiteral(" at line %1").arg(form.atTheEnd ? 4 : 2)))
            << refusal.toStdString();
        // The refused record stores nothing, the others are stored.
        EXPECT_EQ(imported(), form.atTheEnd ? 2 : 1);
        EXPECT_EQ(pupils(), before + (form.atTheEnd ? 2 : 1));
        EXPECT_EQ(s->txt_Status->text(),
                  QStringLiteral("File ") + file +
                      QLatin1String(form.atTheEnd ? " abandoned" : " processed"));
    }
}

// A character a school's file can hide, at the start of a record's line
// (its first name), in the middle (inside its first address line) or at its
// end (its last value): the record is refused, naming the value, the
// character in words and the line of the file it is on, and nothing of it
// is stored, while the record after it is. A NUL in a name is refused in
// the pupil rules' own words. A byte-order mark where a record starts, files
// joined, is nothing. In a quoted value that runs over lines, whatever its
// line ends, the line named is the one the character is on, not the one the
// value starts on.
TEST_F(PupilImportTest, ACharacterAFileCanHideIsRefusedWithItsLine) {
    const QByteArray written =
        "First,Family" + QByteArray(25, ',') + "\r\n" +
        record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}).toUtf8() + "\r\n" +
        record({{1, "Cy"}, {2, "Hunt"}, {5, "M"}, {18, "3 Way"}}).toUtf8() + "\r\n";
    const auto imported = [this](const char* firstName) {
        return count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_FirstName = '%1'")
                         .arg(QLatin1String(firstName)));
    };
    // Ann and Cy's families stay: each run adds its pupils to them.
    const auto importFile = [&](const QByteArray& bytes, std::initializer_list<int> answers) {
        return importBytes(QStringLiteral("hidden.csv"), bytes, answers);
    };
    const qsizetype middle = written.split('\n')[1].indexOf("1 Way") + 1;
    for (const ui::testing::HiddenCharacter& c : ui::testing::hiddenCharacters()) {
        SCOPED_TRACE(c.name);
        execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_FirstName IN ('Ann', 'Cy')"));
        const long long before = pupils();
        const bool mark = c.character == U'\uFEFF' && c.place == ui::testing::LinePlace::Start;
        const auto [s, file] =
            importFile(c.hiddenIn(written, 2, middle),
                       mark ? std::initializer_list<int>{6} : std::initializer_list<int>{6, 6});
        EXPECT_EQ(s->txt_Status->text(),
                  QStringLiteral("File ") + file + QStringLiteral(" processed"));
        EXPECT_EQ(imported("Cy"), 1);
        if (mark) {
            EXPECT_EQ(boxes.boxTexts().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
            EXPECT_EQ(imported("Ann"), 1);
            continue;
        }
        const char* field = c.place == ui::testing::LinePlace::Start    ? "Pupil First Name"
                            : c.place == ui::testing::LinePlace::Middle ? "Address 1"
                                                                        : "Write to";
        const QString words = c.character == U'\0' && c.place == ui::testing::LinePlace::Start
                                  ? QStringLiteral("The first name cannot include a NUL character")
                                  : QStringLiteral("%1 holds %2, on line 2 of the file")
                                        .arg(QLatin1String(field), QLatin1String(c.named));
        ASSERT_EQ(boxes.boxTexts().size(), 2) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(boxes.boxTexts().last(), errorBox(file, 2, words));
        EXPECT_EQ(imported("Ann"), 0);
        EXPECT_EQ(pupils(), before + 1);
    }
    const struct {
        const char* name;
        const char* lineEnd;
    } quoted[] = {{"CR LF", "\r\n"}, {"line feeds", "\n"}, {"carriage returns", "\r"}};
    for (const auto& q : quoted) {
        SCOPED_TRACE(q.name);
        const QByteArray notes = QByteArray("\"Tap") + q.lineEnd + "Ballet" + q.lineEnd +
                                 "Jazz \xE2\x80\x8B" + q.lineEnd + "Modern\"";
        const QByteArray bytes =
            "First,Family" + QByteArray(25, ',') + "\r\n" +
            record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {11, notes.constData()}, {18, "1 Way"}})
                .toUtf8() +
            "\r\n" + record({{1, "Cy"}, {2, "Hunt"}, {5, "M"}, {18, "3 Way"}}).toUtf8() + "\r\n";
        execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_FirstName IN ('Ann', 'Cy')"));
        const auto [s, file] = importFile(bytes, {6, 6});
        ASSERT_EQ(boxes.boxTexts().size(), 2) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(boxes.boxTexts().last(),
                  errorBox(file, 2,
                           QStringLiteral(
                               "Pupil Notes holds the character U+200B, on line 4 of the file")));
        EXPECT_EQ(imported("Ann"), 0);
        EXPECT_EQ(imported("Cy"), 1);
    }
    // The joiners are seen in the letters they join or keep apart: a Persian
    // name spelt with a zero-width non-joiner is stored as written.
    const QString persian = QStringLiteral(u"\u0639\u0644\u06CC\u200C\u0631\u0636\u0627");
    const auto [s, file] = importFile(
        "First,Family" + QByteArray(25, ',') + "\r\n" +
            record({{1, persian.toUtf8().constData()}, {2, "Ford"}, {5, "M"}, {18, "1 Way"}})
                .toUtf8() +
            "\r\n",
        {6});
    EXPECT_EQ(boxes.boxTexts().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(text(QStringLiteral("SELECT Pupil_FirstName FROM Pupils WHERE Pupil_FirstName LIKE "
                                  "'%1'")
                       .arg(persian)),
              persian);
}

// Cancel during a run asks whether to stop: Yes, or the box closed without
// a choice (Escape, its close box, an ending signal), which gives Yes, the
// answer that stores no more: the record in hand is finished and no further
// record is read. No goes on to the end of the file.
TEST_F(PupilImportTest, CancelDuringARunStopsAfterTheRecordInHand) {
    const struct {
        const char* family;
        int answer;
        long long imported;
    } cases[] = {
        {"Ford", ui::AnswerYes, 1},
        {"Gale", ui::ClosedWithoutChoice, 1},
        {"Hart", ui::AnswerNo, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        QStringList lines;
        for (const char* name : {"Ann", "Bea", "Cat", "Dot"})
            lines << record({{1, name}, {2, c.family}, {5, "F"}, {18, "1 Way"}});
        auto* s = openImport(writeLines(QStringLiteral("cancel.csv"), lines));
        boxes.clear();
        boxes.queueAnswers({7, c.answer}); // not a header; whether to stop
        // Cancel is pressed while the first record's events run.
        QTimer::singleShot(0, s, [s] {
            s->cmd_Cancel->click();
            // Exit is refused while the run goes on.
            EXPECT_TRUE(s->Import_Processing);
        });
        s->cmd_Add->click();
        ASSERT_EQ(boxes.boxes().size(), 2);
        EXPECT_EQ(boxes.boxTexts().last(), QStringLiteral("Do you wish to stop processing?"));
        EXPECT_EQ(boxes.boxes().last().answer == ui::AnswerYes, c.imported == 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils P INNER JOIN Families F ON "
                                       "P.Pupil_Family_id = F.Family_id WHERE Family_Name = '%1'")
                            .arg(QLatin1String(c.family))),
                  c.imported);
        if (c.imported == 1)
            EXPECT_EQ(s->txt_Status->text(), QStringLiteral("Import Cancelled"));
        else
            EXPECT_NE(s->txt_Status->text(), QStringLiteral("Import Cancelled"));
        s->mnu_Exit->trigger();
        flushEvents();
    }
}

// A shutdown (an ending signal) heard while a record is stored: that record
// is finished whole, those before it stay, and no record after it is read,
// however far from the end of the file, at whichever record it comes.
class EndingDuringARecord : public frm_Pupil_Import {
public:
    int endAt = 0; // the record (from 1, no header) at which the signal comes
protected:
    std::unique_ptr<db::Recordset> lookUpPupil(const QString& first,
                                               const QString& family) override {
        if (++looked_ == endAt)
            ui::requestEnding(SIGTERM);
        return frm_Pupil_Import::lookUpPupil(first, family);
    }

private:
    int looked_ = 0;
};

TEST_F(PupilImportTest, AShutdownDuringALongImportStopsAfterTheRecordInHand) {
    QStringList lines;
    for (const char* name : {"Ann", "Bea", "Cat", "Dot", "Eve", "Fay", "Gil", "Hal"})
        lines << record({{1, name}, {2, "Quill"}, {5, "F"}, {18, "1 Way"}});
    const QString path = writeLines(QStringLiteral("ending.csv"), lines);
    for (int endAt = 1; endAt < int(lines.size()); ++endAt) {
        SCOPED_TRACE(endAt);
        execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_Family_id IN (SELECT Family_id "
                               "FROM Families WHERE Family_Name = 'Quill')"));
        execute(QStringLiteral("DELETE FROM Families WHERE Family_Name = 'Quill'"));
        ui::testing::resetEnding();
        boxes.clear();
        auto* s = new EndingDuringARecord();
        s->endAt = endAt;
        open(s);
        s->txt_File_Name->setText(path);
        boxes.queueAnswers({ui::AnswerNo}); // not a header
        s->cmd_Add->click();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils P INNER JOIN Families F ON "
                                       "P.Pupil_Family_id = F.Family_id WHERE Family_Name = "
                                       "'Quill'")),
                  endAt);
        EXPECT_EQ(s->txt_Status->text(), QStringLiteral("Import Cancelled"));
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
        ui::testing::resetEnding();
        s->unload();
        flushEvents();
    }
}

TEST_F(PupilImportTest, ExitIsRefusedWhileProcessing) {
    auto* s = openImport(QString());
    s->Import_Processing = true;
    boxes.queueAnswers({1});
    s->mnu_Exit->trigger();
    EXPECT_EQ(boxes.boxTexts().last(), QStringLiteral("Cannot exit yet, still processing a file") +
                                           CrLf + QStringLiteral("Press Cancel to stop"));
    EXPECT_TRUE(s->isVisible());
    s->Import_Processing = false;
}

// A pupil that could not be looked up is a failed record: reported, nothing
// stored for it (never a second copy of the pupil), and the run ends.
class FailingLookUp : public frm_Pupil_Import {
protected:
    std::unique_ptr<db::Recordset> lookUpPupil(const QString&, const QString&) override {
        throw db::EngineError(3262, QStringLiteral("Couldn't lock table 'Pupils'"));
    }
};

TEST_F(PupilImportTest, FailedLookUpStoresNothing) {
    const QString path =
        writeLines(QStringLiteral("lookup.csv"),
                   {record({{1, "Alice"}, {2, "Adams"}, {5, "F"}, {18, "9 New St"}}),
                    record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}})});
    auto* s = new FailingLookUp();
    open(s);
    s->txt_File_Name->setText(path);
    const long long before = pupils(), familiesBefore = families();
    boxes.queueAnswers({7, 1});
    s->cmd_Add->click();
    ASSERT_EQ(boxes.boxTexts().size(), 2);
    EXPECT_TRUE(boxes.boxTexts()[1].startsWith(QStringLiteral("Unexpected error")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Does_Pupil_Already_Exist")));
    EXPECT_EQ(pupils(), before);
    EXPECT_EQ(families(), familiesBefore);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    s->unload();
}

// Quotes in names: a double quote is refused with the pupil screen's own
// message; an apostrophe is stored and matched like any other text, and
// neither reaches the SQL.
TEST_F(PupilImportTest, QuotesInNamesNeverChangeTheStatements) {
    const QString path = writeLines(
        QStringLiteral("quotes.csv"),
        {record({{1, "Ann"}, {2, "\"Ford\"\" OR 1=1\""}, {5, "F"}, {18, "1 Way"}}),
         record({{1, "Jo\"\""}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}),
         record({{1, "D'Arcy"}, {2, "O'Hara'); DELETE FROM Pupils; --"}, {5, "M"}, {18, "1 Way"}}),
         record({{1, "D'Arcy"},
                 {2, "O'Hara'); DELETE FROM Pupils; --"},
                 {5, "M"},
                 {7, "Hay fever"}})});
    auto* s = openImport(path);
    const long long before = pupils();
    boxes.queueAnswers({7, 6, 6});
    s->cmd_Add->click();
    ASSERT_EQ(boxes.boxTexts().size(), 3);
    EXPECT_EQ(boxes.boxTexts()[1],
              errorBox(path, 1, QStringLiteral("The family name cannot include quotes")));
    EXPECT_EQ(boxes.boxTexts()[2],
              errorBox(path, 2, QStringLiteral("The first name cannot include quotes")));
    EXPECT_EQ(pupils(), before + 1);
    // The second record of D'Arcy found the first and updated it.
    EXPECT_EQ(text(QStringLiteral("SELECT Pupil_Medical FROM Pupils WHERE Pupil_FirstName = "
                                  "'D''Arcy'")),
              QStringLiteral("Hay fever"));
}

// The header question: Yes skips the first record, Cancel stores nothing.
TEST_F(PupilImportTest, HeaderAnswers) {
    const QString path = writeLines(QStringLiteral("header.csv"),
                                    {record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}}),
                                     record({{1, "Bea"}, {2, "Ford"}, {5, "F"}, {18, "1 Way"}})});
    const struct {
        int answer;
        long long stored;
        const char* status;
    } cases[] = {{6, 1, " processed"}, {2, 0, nullptr}, {7, 2, " processed"}};
    for (const auto& c : cases) {
        execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_Family_id IN "
                               "(SELECT Family_id FROM Families WHERE Family_Name = 'Ford')"));
        auto* s = openImport(path);
        boxes.queueAnswers({c.answer});
        s->cmd_Add->click();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Family_id IN "
                                       "(SELECT Family_id FROM Families WHERE Family_Name = "
                                       "'Ford')")),
                  c.stored)
            << c.answer;
        EXPECT_EQ(s->txt_Status->text(),
                  c.status ? QStringLiteral("File ") + path + QLatin1String(c.status)
                           : QStringLiteral("Import Cancelled"));
        EXPECT_FALSE(s->ValueBoxes[3]->isVisible());
    }
}

TEST_F(PupilImportTest, EmptyNameOrMissingFile) {
    auto* s = openImport(QStringLiteral("  "));
    boxes.queueAnswers({1});
    s->cmd_Add->click();
    EXPECT_EQ(boxes.boxTexts().last(), QStringLiteral("Please choose a file to read pupils from"));
    const QString missing = tempPath(QStringLiteral("nowhere.csv"));
    s->txt_File_Name->setText(missing);
    boxes.queueAnswers({1});
    s->cmd_Add->click();
    EXPECT_TRUE(boxes.boxTexts().last().startsWith(QStringLiteral("Cannot open file ") + missing));
    EXPECT_TRUE(s->cmd_Add->isEnabled());
    EXPECT_FALSE(s->Import_Processing);
    // An empty file asks nothing.
    s->txt_File_Name->setText(writeFile(QStringLiteral("empty.csv"), QByteArray()));
    s->cmd_Add->click();
    EXPECT_EQ(s->txt_Status->text(),
              QStringLiteral("File ") + s->txt_File_Name->text() + QStringLiteral(" processed"));
}

TEST_F(PupilImportTest, BirthDatesGendersAndFamilies) {
    QString path;
    const testsupport::DaysOfAStep days = testsupport::daysOf([&](QDate day) {
        const QByteArray today = day.toString(QStringLiteral("dd/MM/yyyy")).toUtf8();
        const QByteArray tomorrow = day.addDays(1).toString(QStringLiteral("dd/MM/yyyy")).toUtf8();
        path = writeLines(QStringLiteral("rules.csv"),
                          {record({{1, "Ann"}, {2, "Ford"}, {5, "F"}, {4, today.constData()}}),
                           record({{1, "Bea"}, {2, "Ford"}, {5, "F"}, {4, tomorrow.constData()}}),
                           record({{1, "Cat"}, {2, "Ford"}, {5, "\" F\""}}),
                           record({{1, "Dot"}, {2, "  "}, {5, "F"}}),
                           // Adams at another first address line: a second family of that name.
                           record({{1, "Eve"}, {2, "Adams"}, {5, "g"}, {18, "7 Other Rd"}})});
        auto* s = openImport(path);
        boxes.queueAnswers({7, 6, 6, 6});
        s->cmd_Add->click();
    });
    const QStringList shown = boxes.boxTexts();
    QStringList refused = {errorBox(path, 2, QStringLiteral("birthdate is in the future")),
                           errorBox(path, 3, QStringLiteral("invalid gender")),
                           errorBox(path, 4, QStringLiteral("Invalid family name"))};
    // Bea is born tomorrow, unless the import read her on that day (a run
    // at midnight).
    if (days.after != days.before && !shown.contains(refused[0])) {
        refused.removeFirst();
        // The answer for her line went unasked; nothing else may go with it.
        EXPECT_TRUE(boxes.unexpected().isEmpty());
        boxes.clear();
    }
    ASSERT_EQ(shown.size(), refused.size() + 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shown.mid(1), refused);
    // A blank first address line is stored as one blank.
    EXPECT_EQ(text(QStringLiteral("SELECT Family_Address FROM Families WHERE Family_Name = "
                                  "'Ford'")),
              QStringLiteral(" "));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Adams'")),
              2);
}

// A year of two digits in the file: 00-29 in this century, 30-99 in the
// last, for birth and start dates alike.
TEST_F(PupilImportTest, TwoDigitYearsAreReadInOneWindow) {
    const struct {
        const char *name, *born, *started;
        QDate bornOn, startedOn;
    } cases[] = {
        {"Ada", "31/12/99", "1/1/00", {1999, 12, 31}, {2000, 1, 1}},
        {"Bel", "1/9/30", "1/9/29", {1930, 9, 1}, {2029, 9, 1}},
    };
    QStringList lines;
    for (const auto& c : cases)
        lines << record({{1, c.name}, {2, "Ford"}, {5, "F"}, {4, c.born}, {16, c.started}});
    auto* s = openImport(writeLines(QStringLiteral("years.csv"), lines));
    boxes.queueAnswer(7);
    s->cmd_Add->click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pupil =
            QStringLiteral(" FROM Pupils WHERE Pupil_FirstName = '%1'").arg(QLatin1String(c.name));
        EXPECT_EQ(value("SELECT Pupil_Birthdate" + pupil).toQDate(), c.bornOn);
        EXPECT_EQ(value("SELECT Pupil_Startdate" + pupil).toQDate(), c.startedOn);
    }
}

// A date in the file holds decimal digits of any script and its
// separators: a superscript, a sign or dash before a part refuses the record
// as a bad date, and a format character as a character no value may hold;
// either stores nothing of it, rather than a pupil born on another day
// ("03/04/201\u2075" read as 0201).
TEST_F(PupilImportTest, ADateWithAStrayCharacterRefusesItsRecord) {
    const struct {
        const char* date;
        const char* named; // the character no value may hold; none: a bad date
    } hostile[] = {{"03/04/201\u2075", nullptr},
                   {"03/04/2015\u00B2", nullptr},
                   {"+03/04/2015", nullptr},
                   {"03/04/+2015", nullptr},
                   {"03/04/\u20102015", nullptr},
                   {"\u2014"
                    "03/04/2015",
                    nullptr},
                   {"03/04/\uFF0D2015", nullptr},
                   {"\u202E5102/40/30", "the character U+202E"},
                   {"03/04/2015\u200B", "the character U+200B"},
                   {"\u2462/04/2015", nullptr}};
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedKingdom),
                               QLocale(QLocale::Arabic, QLocale::Egypt),
                               QLocale(QLocale::Hindi, QLocale::India)};
    for (const QLocale& locale : locales) {
        useLocale(locale);
        QStringList lines;
        QList<QString> messages;
        for (const auto& h : hostile) {
            const auto refusal = [&](const char* field, const char* badDate) {
                return h.named ? QStringLiteral("%1 holds %2, on line %3 of the file")
                                     .arg(QLatin1String(field), QLatin1String(h.named))
                                     .arg(lines.size())
                               : QLatin1String(badDate);
            };
            lines << record({{1, "Hal"}, {2, "Stray"}, {5, "F"}, {4, h.date}});
            messages << refusal("Date of Birth", "invalid birthdate");
            lines << record({{1, "Ivy"}, {2, "Stray"}, {5, "F"}, {4, "03/04/2015"}, {16, h.date}});
            messages << refusal("Start Date", "invalid start date");
        }
        const QString path = writeLines(QStringLiteral("stray.csv"), lines);
        auto* s = openImport(path);
        boxes.queueAnswer(7); // no header
        for (qsizetype i = 0; i < messages.size(); ++i)
            boxes.queueAnswer(6);
        const qsizetype before = boxes.boxTexts().size();
        s->cmd_Add->click();
        const QStringList shown = boxes.boxTexts().mid(before);
        SCOPED_TRACE(locale.name().toStdString());
        ASSERT_EQ(shown.size(), messages.size() + 1) << shown.join(u'|').toStdString();
        for (qsizetype i = 0; i < messages.size(); ++i)
            EXPECT_EQ(shown[i + 1], errorBox(path, int(i + 1), messages[i]));
        EXPECT_EQ(
            count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Stray'")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_FirstName IN "
                                       "('Hal', 'Ivy')")),
                  0);
        s->close();
        flushEvents();
    }
}

// A run that cannot read its file leaves no word of the run before: "File
// ... processed" on show under "Cannot open file" would tell the office the
// file was read.
TEST_F(PupilImportTest, AFileThatCannotBeOpenedLeavesNoEarlierProcessedOnShow) {
    const QString path =
        writeLines(QStringLiteral("once.csv"), {record({{1, "Ann"}, {2, "Ford"}, {5, "F"}})});
    auto* s = openImport(path);
    boxes.queueAnswer(7);
    s->cmd_Add->click();
    ASSERT_EQ(s->txt_Status->text(), QStringLiteral("File ") + path + QStringLiteral(" processed"));
    ASSERT_TRUE(QFile::remove(path));
    boxes.queueAnswer(1);
    s->cmd_Add->click();
    EXPECT_TRUE(boxes.boxTexts().last().startsWith(QStringLiteral("Cannot open file ") + path));
    EXPECT_EQ(s->txt_Status->text(), QString());
}

} // namespace
