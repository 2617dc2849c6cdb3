// Prints what stepping through the families that owe money costs on the
// receipts screen, on the sample school with invoices added: most families
// settled, one in twenty owing. It prints the time of one "Next Owing" press
// from the first family to the end of the school (every settled family
// passed by its position alone), the time per family passed, and the cost of
// one family's position for a family with 1 invoice against one with 200,
// so that a family's balance is seen to cost what the family holds and not
// what the school holds.
#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Fixture_School.h"
#include "datastore/Sample_School.h"
#include "invoicing/frm_Receipts.h"
#include "invoicing/invoicerules.h"
#include "platform/db/transaction.h"
#include "services/Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

using namespace datastore::sample;
using namespace datastore::testing;

namespace {

void run(db::Database& database, const QString& sql) {
    database.execute(sql, db::dbFailOnError);
}

// Families 1 .. n get one invoice each with two lines, paid exactly, except
// every twentieth, which is paid short by a penny; family `big` gets `many`
// more invoices, all paid.
void addInvoices(db::Database& database, int families, int big, int many) {
    db::Transaction trans(database.workspace());
    int invoice = 0;
    auto add = [&](int family, int k, bool owing) {
        run(database, QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, "
                                     "Invoice_Reason, Invoice_Generated) VALUES (%1, #1/%2/2025#, "
                                     "'Fees %3', 1)")
                          .arg(family)
                          .arg(k % 28 + 1)
                          .arg(k));
        ++invoice;
        for (const char* amount : {"40.10", "12.25"})
            run(database, QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, "
                                         "Inv_Line_Type, Description, Amount) VALUES (%1, 8, "
                                         "'Line', %2)")
                              .arg(invoice)
                              .arg(QLatin1String(amount)));
        run(database, QStringLiteral("INSERT INTO Receipts (Receipt_Invoice_id, Receipt_Date, "
                                     "Receipt_Amount, Receipt_Method) VALUES (%1, #2/1/2025#, "
                                     "%2, 'Cash')")
                          .arg(invoice)
                          .arg(QLatin1String(owing ? "52.34" : "52.35")));
    };
    for (int f = 1; f <= families; ++f)
        add(f, 0, f % 20 == 0);
    for (int k = 1; k <= many; ++k)
        add(big, k, false);
    trans.commit();
}

double positionMs(db::Database& database, int family) {
    constexpr int Rounds = 200;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Rounds; ++i)
        (void)invoicing::readFamilyPosition(database, family);
    return double(timer.nsecsElapsed()) / 1e6 / Rounds;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SampleSchoolSize size;

    DB_Create_Workspace();
    db::Database& database = createSchoolDatabase(*DB_Workspace, dir.filePath("bench.mdb"));
    QElapsedTimer timer;
    timer.start();
    loadSampleSchool(database, generateSampleSchool(size));
    constexpr int Big = 1, Many = 200;
    addInvoices(database, size.families, Big, Many);
    std::printf("sample school: %d families, one invoice each, family %d with %d more; loaded in "
                "%.0f ms\n",
                size.families, Big, Many, double(timer.elapsed()));
    DB_Database = &database;
    DB_Database_Name = database.name();
    Glob_App_Title = QStringLiteral("Brevalto benchmark");

    (void)positionMs(database, 2);
    std::printf("one family's position, 1 invoice: %.3f ms\n", positionMs(database, 2));
    std::printf("one family's position, %d invoices: %.3f ms\n", Many + 1,
                positionMs(database, Big));

    auto* screen = ui::screen<frm_Receipts>();
    screen->showScreen();
    QApplication::processEvents();
    // Walk the whole school: from the first family, press Next Owing until
    // the end is reported.
    int presses = 0;
    timer.restart();
    do {
        screen->cmd_Next_Owing_Click();
        ++presses;
    } while (!screen->txt_Status->text().startsWith(QStringLiteral("There are no more families")));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("Next Owing through the school: %d presses, %.0f ms, %.3f ms per family passed\n",
                presses, ms, ms / size.families);

    screen->unload();
    QApplication::processEvents();
    DB_Close_Workspace();
    DB_Database = nullptr;
    DB_Database_Name.clear();
    return 0;
}
