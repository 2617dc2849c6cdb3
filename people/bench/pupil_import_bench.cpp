// Prints what importing a pupil file costs: 3,000 new pupils (two to a
// family) imported by the import screen into the sample school, against
// storing the same rows bare through the same stored queries (the family
// insert, the family id look-up and the pupil insert, a transaction to each
// pupil) into a second copy of the school. Every commit waits for the disk,
// and how long that takes swings widely on a shared machine, so the two
// sides take turns: the pupils come in rounds of generated files, each round
// imported by the screen and then stored bare, both copies of the school made
// before the first round. Beside the elapsed time each side's processor time
// is given, which the disk does not sway. The last line is the ratio.
#include "datastore/Global_DB_Handling.h"
#include "datastore/Sample_School.h"
#include "datastore/testing/Fixture_School.h"
#include "people/frm_Pupil_Import.h"
#include "platform/db/transaction.h"
#include "platform/ui/testing/responder.h"
#include "services/Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace datastore::sample;
using namespace datastore::testing;

namespace {

constexpr int Pupils = 3000;
constexpr int Rounds = 6;
constexpr int PerRound = Pupils / Rounds;

// Elapsed and processor time of the runs of one side.
struct Spent {
    double ms = 0;
    double cpuMs = 0;
};

class Stopwatch {
public:
    Stopwatch() : cpu_(std::clock()) { timer_.start(); }
    void addTo(Spent& spent) const {
        spent.ms += double(timer_.nsecsElapsed()) / 1e6;
        spent.cpuMs += double(std::clock() - cpu_) * 1000.0 / CLOCKS_PER_SEC;
    }

private:
    QElapsedTimer timer_;
    std::clock_t cpu_;
};

QStringList pupilRecord(int i) {
    QStringList v(27);
    v[0] = QStringLiteral("Child%1").arg(i);
    v[1] = QStringLiteral("Importfam%1").arg(i / 2);
    v[3] = QStringLiteral("%1/%2/2015")
               .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
               .arg(1 + i % 12, 2, 10, QLatin1Char('0'));
    v[4] = i % 2 ? QStringLiteral("M") : QStringLiteral("F");
    v[6] = QStringLiteral("None");
    v[17] = QStringLiteral("%1 Import Street").arg(i / 2);
    v[21] = QStringLiteral("AB%1 1CD").arg(i % 90);
    v[22] = QStringLiteral("0123 %1").arg(i);
    return v;
}

// Stores pupils first to last - 1 as the import would, through the stored
// queries alone.
void bareImport(db::Database& database, int first, int last, Spent& spent) {
    const Stopwatch watch;
    db::QueryDef family = database.queryDef(QStringLiteral("Qry_Insert_Family"));
    db::QueryDef familyId = database.queryDef(QStringLiteral("Qry_Select_Family_id"));
    db::QueryDef pupil = database.queryDef(QStringLiteral("Qry_Insert_Pupil"));
    for (int i = first; i < last; ++i) {
        const QStringList v = pupilRecord(i);
        const auto text = [&](int position) {
            const QString& s = v[position - 1];
            return s.isEmpty() ? db::Value() : db::Value(s);
        };
        db::Transaction transaction(*DB_Workspace);
        const char* const familyParameters[][2] = {
            {"F_Name", "2"},      {"F_Address", "18"},       {"F_Address2", "19"},
            {"F_Address3", "20"}, {"F_Address4", "21"},      {"F_Phone_1", "23"},
            {"F_Phone_2", "24"},  {"F_Postcode", "22"},      {"F_Notes", "25"},
            {"F_Marker", "26"},   {"F_Correspondence", "27"}};
        for (const auto& p : familyParameters)
            family.setParameter(QString::fromLatin1(p[0]), text(QByteArray(p[1]).toInt()));
        try {
            family.execute(db::dbFailOnError);
        } catch (const db::EngineError& e) {
            if (e.number() != db::err::DuplicateKey)
                throw;
        }
        familyId.setParameter(QStringLiteral("F_Name"), text(2));
        familyId.setParameter(QStringLiteral("F_Address"), text(18));
        std::unique_ptr<db::Recordset> rs = familyId.openRecordset(db::RecordsetType::ForwardOnly);
        const std::int32_t id = rs->field(QStringLiteral("Family_id")).toLong();
        rs->close();
        const char* const pupilParameters[][2] = {
            {"P_FirstName", "1"}, {"P_Surname", "3"}, {"P_Ref1", "12"},  {"P_Ref2", "13"},
            {"P_Ref3", "14"},     {"P_Ref4", "15"},   {"P_Marker", "6"}, {"P_Medical", "7"},
            {"P_Special", "8"},   {"P_E_Mail", "9"},  {"P_Notes", "11"}, {"P_Regn_Fee", "17"},
            {"P_Gender", "5"},    {"P_Ethn", "10"}};
        for (const auto& p : pupilParameters)
            pupil.setParameter(QString::fromLatin1(p[0]), text(QByteArray(p[1]).toInt()));
        pupil.setParameter(QStringLiteral("P_Family_id"), db::Value::fromLong(id));
        pupil.setParameter(QStringLiteral("P_Birthdate"), db::Value::fromDate(QDate::fromString(
                                                              v[3], QStringLiteral("dd/MM/yyyy"))));
        pupil.setParameter(QStringLiteral("P_Startdate"), db::Value());
        pupil.execute(db::dbFailOnError);
        transaction.commit();
    }
    watch.addTo(spent);
}

db::Database& sampleSchool(const QString& path, const SampleSchool& school) {
    db::Database& database = createSchoolDatabase(*DB_Workspace, path);
    loadSampleSchool(database, school);
    return database;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const SampleSchool school = generateSampleSchool(SampleSchoolSize());

    QStringList files;
    for (int round = 0; round < Rounds; ++round) {
        QString text;
        for (int i = round * PerRound; i < (round + 1) * PerRound; ++i)
            text += pupilRecord(i).join(QLatin1Char(',')) + QStringLiteral("\r\n");
        files << dir.filePath(QStringLiteral("pupils%1.csv").arg(round + 1));
        QFile out(files.last());
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
    }

    DB_Create_Workspace();
    db::Database& imported = sampleSchool(dir.filePath(QStringLiteral("import.mdb")), school);
    db::Database& bare = sampleSchool(dir.filePath(QStringLiteral("bare.mdb")), school);
    Glob_App_Title = QStringLiteral("Brevalto benchmark");
    ui::Responder answers;
    ui::installResponder(&answers);

    DB_Database = &imported;
    DB_Database_Name = imported.name();
    auto* screen = ui::screen<frm_Pupil_Import>();
    screen->showScreen();
    QApplication::processEvents();
    Spent screenSpent, bareSpent;
    for (int round = 0; round < Rounds; ++round) {
        DB_Database = &imported;
        DB_Database_Name = imported.name();
        answers.queueAnswer(ui::AnswerNo); // the first record is no header
        screen->txt_File_Name->setText(files[round]);
        Stopwatch watch;
        screen->cmd_Add_Click();
        watch.addTo(screenSpent);
        std::printf("%s\n", qPrintable(screen->txt_Status->text()));

        DB_Database = &bare;
        DB_Database_Name = bare.name();
        bareImport(bare, round * PerRound, (round + 1) * PerRound, bareSpent);
    }
    std::printf("boxes shown: %d (the header questions only)\n", int(answers.boxes().size()));
    DB_Database = &imported;
    screen->unload();
    QApplication::processEvents();
    ui::installResponder(nullptr);

    std::printf("import screen, %d pupils in %d rounds: %.0f ms (processor %.0f ms)\n", Pupils,
                Rounds, screenSpent.ms, screenSpent.cpuMs);
    std::printf("same rows bare through the stored queries: %.0f ms (processor %.0f ms)\n",
                bareSpent.ms, bareSpent.cpuMs);
    std::printf("processor ratio screen / bare: %.2f\n", screenSpent.cpuMs / bareSpent.cpuMs);
    std::printf("ratio screen / bare: %.2f\n", screenSpent.ms / bareSpent.ms);
    DB_Close_Workspace();
    DB_Database = nullptr;
    DB_Database_Name.clear();
    return 0;
}
