// The demo school a first run opens: a small, believable dance school made
// from the sample-school generator at a small size and a fixed seed, given
// readable names and dated around the day it is made, so that every screen
// and every report has something to show.
#pragma once

#include <QDate>
#include <QString>

namespace db {
class Database;
}

namespace demo {

// What the demo holds, for the tests and the README.
struct DemoFacts {
    QString currentTerm; // the term invoiced
    QDate examDay;       // the exam date with entries and a timetable
    int invoices = 0;    // one term invoice a family with courses
    int paidInFull = 0;
    int partPaid = 0; // the written-off invoice among them
    int writtenOffInvoice = 0;
};

// Fills a database fresh from the schema (no families yet; the initial
// Standard_Values row may be there and is replaced) in one transaction. The
// terms are those of the school year that holds `today`. Throws
// db::EngineError or std::logic_error, leaving the database as it was.
DemoFacts fillDemoSchool(db::Database& database, const QDate& today);

// Makes the file Name with the whole schema and the demo school in it. The
// file is built under another name and takes Name only when complete; an
// existing file is never touched (false). Needs a workspace
// (DB_Create_Workspace) and leaves no database open.
bool makeDemoDatabase(const QString& Name, const QDate& today, QString* error = nullptr);

} // namespace demo
