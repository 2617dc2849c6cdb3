// A small school that a person can check by hand, for the tests of every
// subsystem: four families, six pupils (two of them hidden), two teachers,
// five courses, two terms with their lessons and holidays, five activities
// on four dates with results and times, and eight invoices with lines and
// receipts. Rows are written through the catalogue's own insert queries
// wherever one exists.
//
// The school, as loaded:
//
// Families  Adams ("1 High St"), Brown ("2 Low Rd"), Clark ("3 Mill Ln"),
//           Dyer ("4 Park Av").
// Pupils    Alice Adams (F, no surname), Arthur Adams Smith (M),
//           Bella Brown (F, no surname), Bob Brown ("b", hidden),
//           Cara Clark ("g", hidden), Dan Dyer Jones (M).
// Teachers  Ann Taylor, Ben Cole.
// Courses   Ballet 1  Monday 16:00 45 min, 8 a lesson, Hall A, Ann
//           Tap 1     Wednesday 17:00 45 min, no price, Hall B, Ben
//           Jazz      Saturday 10:00 60 min, no price, type "40", Hall A
//           Modern    Monday 18:00 60 min, 10 a lesson, suppressed
//           Drama     Tuesday 18:00 60 min, 5 a lesson, cancelled
// Registers Ballet: Alice, Arthur, Bob; Tap: Alice, Bella; Jazz: Arthur,
//           Cara; Modern: Dan.
// Terms     Autumn 2024 (2 Sep - 8 Nov 2024): Mon 10, Tue 10, Wed 9, Sat 9
//           lessons; Spring 2025 (6 Jan - 14 Mar 2025): Mon 9, Tue 10,
//           Wed 10 lessons, no Saturday row.
// Holidays  30 Oct 2024 (Wed), 25 Dec 2024 (outside the terms),
//           17 Feb 2025 (Mon).
// Standard  course rate 20 an hour, exam rate 12, show cost 5 a pupil.
// Activities Ballet Grade 1 (exam, Ballet level 1, 15 min, 25, expenses 3,
//           Ann), Tap Grade 2 (exam, Tap level 2, 20 min, price 0, Ben),
//           Ballet Primary (exam, Ballet level 0, 10 min, 20), Summer Show
//           (show, 10, Ben), Festival Solo (competition, Modern level 3,
//           15, expenses 2.5, Ann).
// Dates     16 Nov 2024 "Autumn Exams", 7 Dec 2024 (no title),
//           8 Mar 2025 "Spring Festival", 21 Jun 2025 "Summer Show Day".
// Entries   16 Nov 2024: Alice Ballet Grade 1 (10:00, order 1, mark 85,
//           "Merit"), Arthur Tap Grade 2 (10:20, order 1), Bob Ballet
//           Grade 1 (no time), Alice Ballet Primary (empty time text),
//           Dan Summer Show (a show on the exam day);
//           7 Dec 2024: Arthur Ballet Grade 1;
//           8 Mar 2025: Alice Festival Solo (mark 90, "First");
//           21 Jun 2025: Alice, Arthur and Bella Summer Show.
// Invoices  1 Adams Autumn "Autumn fees": Alice Ballet 80.10, Arthur Jazz
//             39.90; receipts 100.00 and 20.00 (paid to the penny).
//           2 Adams Spring "Spring fees": Alice Ballet 72.10, Arthur Jazz
//             0.20; receipt 72.31 (one penny over: unpaid).
//           3 Brown Autumn "Autumn fees": Bella Tap 135.00, Bob Ballet
//             80.00; no receipt.
//           4 Brown on 16 Nov 2024 "Exam fees": Bob Ballet Grade 1 25.00;
//             receipt 35.00.
//           5 Clark Autumn "Autumn fees": Cara Jazz 40.00; receipt 50.00.
//           6 Clark, neither term nor date, "Costume": a line without pupil
//             of 10.00 (kind 8); no receipt. Clark is thus settled.
//           7 Dyer "Lone": no line, no receipt.
//           8 Adams "Deposit": no line; receipt 5.00.
#pragma once

#include "datastore/testing/Query_Runner.h"
#include "platform/db/engine.h"

#include <QDate>
#include <QString>

#include <functional>

namespace datastore::testing {

// Creates the file at path with the whole schema of the current version and
// the stored-query catalogue in the builders' order (invoicing definitions
// first, each name deleted and created again), all in one transaction, and
// leaves it open in the workspace. Throws db::EngineError on failure.
db::Database& createSchoolDatabase(db::Workspace& workspace, const QString& path);

// Creates every table, constraint and index of the current schema in an open,
// empty database, in one transaction.
void createSchema(db::Database& database);

// Builds the catalogue into an open database exactly as the builders order
// it; a name that already exists is replaced.
void buildCatalogue(db::Database& database);

// The fixture's rows by name, as the loader checks the engine numbered them.
// Each table numbers from its own thousand (families from 1001, pupils from
// 2001, and so on to receipts from 11001), so that an id of one kind passed
// where another belongs finds no row instead of some other row by chance.
struct FixtureSchool {
    static constexpr int adams = 1001, brown = 1002, clark = 1003, dyer = 1004;
    static constexpr int alice = 2001, arthur = 2002, bella = 2003, bob = 2004, cara = 2005,
                         dan = 2006;
    static constexpr int ann = 3001, ben = 3002;
    static constexpr int ballet = 4001, tap = 4002, jazz = 4003, modern = 4004, drama = 4005;
    static constexpr int autumn = 6001, spring = 6002;
    static constexpr int balletGrade1 = 7001, tapGrade2 = 7002, balletPrimary = 7003,
                         summerShow = 7004, festivalSolo = 7005;
    // The registers, in the order of the table above.
    static constexpr int regAliceBallet = 5001, regArthurBallet = 5002, regBobBallet = 5003,
                         regAliceTap = 5004, regBellaTap = 5005, regArthurJazz = 5006,
                         regCaraJazz = 5007, regDanModern = 5008;
    QDate examDay{2024, 11, 16};
    QDate untitledDay{2024, 12, 7};
    QDate festivalDay{2025, 3, 8};
    QDate showDay{2025, 6, 21};
    // The entries, in the order of the table above.
    static constexpr int resAliceGrade1 = 8001, resArthurTap = 8002, resBobGrade1 = 8003,
                         resAlicePrimary = 8004, resDanShow = 8005, resArthurGrade1 = 8006,
                         resAliceSolo = 8007, resAliceShow = 8008, resArthurShow = 8009,
                         resBellaShow = 8010;
    // Invoices 1 to 8 of the table above.
    static constexpr int invAdamsAutumn = 9001, invAdamsSpring = 9002, invBrownAutumn = 9003,
                         invBrownExam = 9004, invClarkAutumn = 9005, invClarkCostume = 9006,
                         invDyerLone = 9007, invAdamsDeposit = 9008;
    // Their lines and receipts, in the order of the table above.
    static constexpr int lineAliceAutumn = 10001, lineArthurAutumn = 10002, lineAliceSpring = 10003,
                         lineArthurSpring = 10004, lineBellaTap = 10005, lineBobBallet = 10006,
                         lineBobGrade1 = 10007, lineCaraJazz = 10008, lineCostume = 10009;
    static constexpr int rctAdamsAutumn100 = 11001, rctAdamsAutumn20 = 11002,
                         rctAdamsSpring = 11003, rctBrownExam = 11004, rctClarkAutumn = 11005,
                         rctAdamsDeposit = 11006;
};

// Loads the fixture into a database made by createSchoolDatabase, in one
// transaction. Throws db::EngineError on failure.
FixtureSchool loadFixtureSchool(db::Database& database);

// A school file made by createSchoolDatabase and then load, once per build
// of the running test program, and kept beside it under the name given:
// CTest runs each test in a process of its own, and building the schema and
// the catalogue costs far more than copying the file. Needs a
// QCoreApplication. Throws db::EngineError on failure.
QString keptSchoolFile(const QString& name, const std::function<void(db::Database&)>& load);

// A file of the fixture school (createSchoolDatabase, then
// loadFixtureSchool), made once per build of the running test program and
// kept beside it: CTest runs each test in a process of its own, and building
// the schema and the catalogue costs far more than copying the file. Needs a
// QCoreApplication. Throws db::EngineError on failure.
QString fixtureSchoolFile();

// A copy of that file at path (replacing what is there), opened in the
// workspace: the school loadFixtureSchool makes, with ids as FixtureSchool
// names them. Throws db::EngineError on failure.
db::Database& openFixtureSchoolCopy(db::Workspace& workspace, const QString& path);

} // namespace datastore::testing
