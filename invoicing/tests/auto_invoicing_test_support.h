// Shared fixture of the automated-invoicing tests: the people screens'
// fixture (the fixture school as the open database, a message-box
// responder, an error log), the settings naming the default scripts as they
// ship (invoicing/scripts), every selection list at all, and readers of the
// invoices and lines for hand-checked expectations.
#pragma once

#include "invoicing/frm_Auto_Invoice.h"
#include "people/tests/people_test_support.h"

#include <QStringList>

#include <vector>

namespace invoicing_test {

using Rows = std::vector<QStringList>;

// The folder of the default scripts as they ship.
QString defaultScript(const char* name);

class AutoInvoiceTest : public people_test::PeopleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The screen, shown as the main menu shows it (its activation builds the
    // work tables from the lists as they stand).
    frm_Auto_Invoice* openScreen();

    // Every row of a select, each value as text ("~" for Null).
    Rows rows(const QString& sql);
    // Family, term name or activity date, reason, origin mark, number of
    // lines and total of every invoice the condition on I (Invoices) and F
    // (Families) admits, by family name and invoice id.
    Rows invoices(const QString& where);
    // Family, pupil's first name, course title, activity title, kind,
    // description and amount of the lines of those invoices, by family name
    // and description.
    Rows lines(const QString& where);
    // Every row of every table but the work tables (Tmp_...), for "nothing
    // changed" comparisons.
    QStringList dump();
    // Every row of the three invoicing tables.
    QStringList dumpInvoicing();

    // Deletes the fixture's term invoices with their lines and receipts.
    void removeTermInvoices();

    // A script file in the temporary folder with the lines given (each
    // ended by CR LF, as the script format wants).
    QString writeScript(const QString& name, const QStringList& lines);
};

} // namespace invoicing_test
