// The data store's file operations under faults: journals go with their
// files, paths with any letters, files another program holds, a catalogue
// left incomplete, damaged files found and repaired with a plain account.
#include "datastore/DB_Copy_Merge.h"
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/tests/rules_support.h"
#include "platform/db/tests/damage_support.h"

#include "platform/db/transaction.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using rules_test::ClosedSchoolFixture;

class DatastoreSafety : public ClosedSchoolFixture {
protected:
    void TearDown() override {
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished();
        }
        SchoolFixture::TearDown();
    }

    // Makes the file look open in another program: a live process of ours
    // that is not this one, named in its lock file.
    void holdElsewhere(const QString& path) {
        holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(holder.waitForStarted());
        QFile lock(db::lockFileName(path));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(holder.processId()) + '\n');
    }

    static qint64 countIn(const QString& path, const QString& sql) {
        db::Workspace workspace;
        std::unique_ptr<db::Recordset> rs =
            workspace.openDatabase(path).openRecordset(sql, db::RecordsetType::Snapshot);
        return qint64(rs->field(0).toDouble());
    }

    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QProcess holder;
};

// A journal left beside a deleted file would be played into the next file
// given that name.
TEST_F(DatastoreSafety, DeletingADatabaseTakesItsJournal) {
    for (const bool recycle : {false, true}) {
        SCOPED_TRACE(recycle);
        const QString path = copySchool(QStringLiteral("gone.mdb"));
        const QString journal = path + QStringLiteral("-journal");
        {
            QFile j(journal);
            ASSERT_TRUE(j.open(QIODevice::WriteOnly));
            j.write(QByteArray(4096, '\x01'));
        }
        if (recycle) {
            DB_Recycle_Database(path);
        } else {
            DB_Delete_Database_Files(path);
        }
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(journal));
    }
}

// Merge, delete, repair, compact and upgrade leave a file alone while
// another program has it open, and say why.
TEST_F(DatastoreSafety, AFileOpenInAnotherProgramIsLeftAlone) {
    const QString other = copySchool(QStringLiteral("other.mdb"));
    holdElsewhere(schoolPath);
    const QByteArray before = bytesOf(schoolPath);
    const struct {
        const char* what;
        std::function<bool()> call;
    } operations[] = {
        {"merge into it", [&] { return DB_Merge_Databases(other, schoolPath); }},
        {"merge from it", [&] { return DB_Merge_Databases(schoolPath, other); }},
        {"repair", [&] { return DB_Repair_Database(schoolPath); }},
        {"compact",
         [&] { return DB_Compact_Database(schoolPath, tempPath(QStringLiteral("c.mdb"))); }},
        {"recycle", [&] { return DB_Recycle_Database(schoolPath); }},
    };
    for (const auto& op : operations) {
        SCOPED_TRACE(op.what);
        boxes.clear();
        boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
        EXPECT_FALSE(op.call());
        ASSERT_FALSE(boxes.boxTexts().isEmpty());
        EXPECT_TRUE(boxes.boxTexts()[0].contains(QStringLiteral("another program")))
            << boxes.boxTexts()[0].toStdString();
        EXPECT_EQ(bytesOf(schoolPath), before);
    }
    boxes.clear();
    boxes.queueAnswer(ui::AnswerOk);
    DB_Delete_Database_Files(schoolPath);
    EXPECT_TRUE(QFile::exists(schoolPath));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("c.mdb"))));
}

// Every file operation of the data store takes a path with accented letters
// and other scripts.
TEST_F(DatastoreSafety, PathsWithAccentsAndOtherScripts) {
    const QString folder = tempPath(QStringLiteral("École ñ 日本"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/élèves.mdb");
    ASSERT_TRUE(QFile::copy(schoolPath, source));
    {
        db::Workspace workspace;
        workspace.openDatabase(source).execute(
            QStringLiteral(
                "INSERT INTO Families (Family_Name, Family_Address) VALUES ('Ñúñez', '1 Rue')"),
            160);
    }
    EXPECT_TRUE(DB_Merge_Databases(source, schoolPath));
    EXPECT_EQ(countIn(schoolPath,
                      QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Ñúñez'")),
              1);
    const QString target = folder + QStringLiteral("/合併.mdb");
    ASSERT_TRUE(QFile::copy(schoolPath, target));
    EXPECT_TRUE(DB_Merge_Databases(source, target));
    const QString compacted = folder + QStringLiteral("/compacté.mdb");
    EXPECT_TRUE(DB_Compact_Database(source, compacted));
    EXPECT_TRUE(DB_Repair_Database(compacted));
    QString created = folder + QStringLiteral("/nouvelle année");
    EXPECT_TRUE(DB_Create_Database(created, false));
    DB_Close_All();
    EXPECT_TRUE(DB_Copy_DB_For_NewTerm(source, created, true));
    QString opened;
    EXPECT_TRUE(DB_Open_Database(compacted, false, opened));
    DB_Close_All();
    EXPECT_TRUE(DB_Recycle_Database(compacted));
    DB_Delete_Database_Files(target);
    EXPECT_FALSE(QFile::exists(compacted));
    EXPECT_FALSE(QFile::exists(target));
}

// A catalogue a crash left incomplete is rebuilt when the file opens.
TEST_F(DatastoreSafety, AnIncompleteCatalogueIsRebuiltOnOpen) {
    QStringList names;
    {
        db::Workspace workspace;
        db::Database& database = workspace.openDatabase(schoolPath);
        names = database.queryDefNames();
        ASSERT_GT(names.size(), 2);
        database.deleteQueryDef(names[1]);
    }
    QString opened;
    ASSERT_TRUE(DB_Open_Database(schoolPath, false, opened));
    EXPECT_TRUE(DB_Database->queryDefNames().contains(names[1]));
    EXPECT_TRUE(datastore::queryCatalogueComplete());
    EXPECT_TRUE(logText().contains(QStringLiteral("were incomplete and have been rebuilt")));
}

// A file whose catalogue holds an earlier text of a stored query gets the
// program's text when it opens, and the query gives the same rows: here the
// measurements screen's activities, once grouped from every result.
TEST_F(DatastoreSafety, AnEarlierQueryTextIsReplacedOnOpenAndGivesTheSameRows) {
    const QString name = QStringLiteral("Qry_Select_Registered_Activities");
    const QString earlier = QStringLiteral(
        "SELECT ActT_Date, ActT_Title, Exam_Title, Exam_id FROM Activity_Titles A, Exam_Results R, "
        "Exams E WHERE R.Results_Date = A.ActT_Date AND R.Results_Exam_id = E.Exam_id GROUP BY "
        "ActT_Date, ActT_Title, Exam_Title, Exam_id ORDER BY ActT_Date DESC, ActT_Title, "
        "Exam_Title, Exam_id;");
    const auto rows = [&name](db::Database& database) {
        QStringList out;
        auto rs = database.openRecordset(name, db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                row << rs->field(i).toString();
            }
            out << row.join(u'|');
        }
        return out;
    };
    QStringList before;
    {
        db::Workspace workspace;
        db::Database& database = workspace.openDatabase(schoolPath);
        ASSERT_NE(database.queryDef(name).sql(), earlier);
        database.deleteQueryDef(name);
        database.createQueryDef(name, earlier);
        before = rows(database);
    }
    QString opened;
    ASSERT_TRUE(DB_Open_Database(schoolPath, false, opened));
    EXPECT_NE(DB_Database->queryDef(name).sql(), earlier);
    EXPECT_TRUE(datastore::queryCatalogueComplete());
    // Several results of one date and activity make one row.
    EXPECT_GT(before.size(), 1);
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM Exam_Results")), before.size());
    EXPECT_EQ(rows(*DB_Database), before);
}

// Damage found on opening is called damage and repair is offered; a repair
// that lost rows says so instead of "successfully repaired", and keeps the
// damaged file.
TEST_F(DatastoreSafety, DamageIsReportedAndRepairSaysWhatWasLost) {
    // Enough families to fill several pages, then damage one in the middle.
    {
        db::Workspace workspace;
        db::Database& database = workspace.openDatabase(schoolPath);
        db::Transaction trans(workspace);
        for (int i = 0; i < 500; ++i) {
            database.execute(
                QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) "
                               "VALUES ('Family %1', '%1 Long Address Road, Somewhere')")
                    .arg(i),
                160);
        }
        trans.commit();
    }
    const QString table = QStringLiteral("Families");
    ASSERT_TRUE(enginetest::damageMiddlePage(schoolPath, table));
    // Left open by a program that crashed.
    {
        QFile lock(db::lockFileName(schoolPath));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999999\n");
    }
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    ASSERT_TRUE(DB_Open_File(schoolPath));
    ASSERT_GE(boxes.boxTexts().size(), 2);
    EXPECT_TRUE(boxes.boxTexts()[0].contains(QStringLiteral("is damaged")))
        << boxes.boxTexts()[0].toStdString();
    EXPECT_TRUE(boxes.boxTexts()[1].contains(QStringLiteral("not completely")))
        << boxes.boxTexts()[1].toStdString();
    EXPECT_TRUE(boxes.boxTexts()[1].contains(table + QStringLiteral(":")))
        << boxes.boxTexts()[1].toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("Successfully repaired")));
    EXPECT_TRUE(QFile::exists(schoolPath + QStringLiteral(".damaged")));
}

} // namespace
