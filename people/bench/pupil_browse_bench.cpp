// Prints what moving from pupil to pupil on the pupil screen costs, on the
// sample school at four times its default size: the time of one Next press
// (the navigation row, its bound boxes, dates, age, gender and the five tab
// lists with their grids) against running the same queries bare through the
// engine layer (the same move of a recordset over the pupils, the same five
// parameter queries opened and read to their end). Also printed: a move with
// the repaint that follows it when a user clicks, which the bare side has no
// counterpart for. The last line is the ratio.
#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Fixture_School.h"
#include "datastore/Sample_School.h"
#include "people/frm_Pupil.h"
#include "services/Globals.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace datastore::sample;
using namespace datastore::testing;

namespace {

constexpr int Moves = 400;

void readAll(db::Recordset& rs) {
    while (!rs.eof()) {
        for (int i = 0; i < rs.fieldCount(); ++i)
            (void)rs.field(i);
        rs.moveNext();
    }
}

void openAndRead(db::Database& database, const char* query, const char* parameter,
                 std::int32_t id) {
    db::QueryDef q = database.queryDef(QString::fromLatin1(query));
    q.setParameter(QString::fromLatin1(parameter), db::Value::fromLong(id));
    std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::Snapshot);
    readAll(*rs);
    rs->close();
}

// One move done bare: the next pupil row, its fields, and the tab queries.
double bareMoves(db::Database& database) {
    std::unique_ptr<db::Recordset> pupils =
        database.queryDef(QStringLiteral("Qry_Select_Pupil_Details"))
            .openRecordset(db::RecordsetType::Dynaset);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Moves; ++i) {
        pupils->moveNext();
        for (int f = 0; f < pupils->fieldCount(); ++f)
            (void)pupils->field(f);
        const std::int32_t pupil = pupils->field(QStringLiteral("Pupil_id")).toLong();
        const std::int32_t family = pupils->field(QStringLiteral("Pupil_Family_id")).toLong();
        openAndRead(database, "Qry_Select_Pupil_Exam_Details", "par_Pupil_id", pupil);
        openAndRead(database, "Qry_Select_Pupil_Festival_Details", "par_Pupil_id", pupil);
        openAndRead(database, "Qry_Select_Pupil_Courses", "par_Pupil_id", pupil);
        openAndRead(database, "Qry_Select_Family_Invoices_Unpaid", "par_Family_id", family);
        openAndRead(database, "Qry_Select_Pupil_Sizes", "par_Pupil_id", pupil);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    pupils->close();
    return ms / Moves;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const SampleSchoolSize size = SampleSchoolSize::times(4);

    DB_Create_Workspace();
    db::Database& database = createSchoolDatabase(*DB_Workspace, dir.filePath("bench.mdb"));
    QElapsedTimer timer;
    timer.start();
    loadSampleSchool(database, generateSampleSchool(size));
    std::printf("sample school x4: %d families, %d pupils, %d register rows, loaded in %.0f ms\n",
                size.families, size.pupils, size.registers, double(timer.elapsed()));
    DB_Database = &database;
    DB_Database_Name = database.name();
    Glob_App_Title = QStringLiteral("Brevalto benchmark");

    auto* screen = ui::screen<frm_Pupil>();
    timer.restart();
    screen->showScreen();
    QApplication::processEvents();
    std::printf("opening the pupil screen (lists of %d pupils): %.0f ms\n",
                int(screen->cmb_Navigation->count()), double(timer.elapsed()));

    // Warm both sides once (translation cache, page cache).
    screen->cmd_Next_Click();
    screen->cmd_First_Click();
    (void)bareMoves(database);

    timer.restart();
    for (int i = 0; i < Moves; ++i)
        screen->cmd_Next_Click();
    const double screenMs = double(timer.nsecsElapsed()) / 1e6 / Moves;
    const double bareMs = bareMoves(database);
    // As a click gives it: the move, then the screen painted once.
    timer.restart();
    for (int i = 0; i < Moves; ++i) {
        screen->cmd_Next_Click();
        QApplication::processEvents();
    }
    const double paintedMs = double(timer.nsecsElapsed()) / 1e6 / Moves;
    std::printf("pupil screen, one Next and the repaint after it: %.3f ms\n", paintedMs);
    std::printf("pupil screen, one Next: %.3f ms (over %d moves)\n", screenMs, Moves);
    std::printf("same queries bare through the engine: %.3f ms\n", bareMs);
    std::printf("ratio screen / bare: %.2f\n", screenMs / bareMs);

    screen->unload();
    QApplication::processEvents();
    DB_Close_Workspace();
    DB_Database = nullptr;
    DB_Database_Name.clear();
    return 0;
}
