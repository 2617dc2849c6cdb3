// The upgrade chain as data: for each step, the version it starts from and
// writes, the engine errors it passes over, and its labelled statements.
// The step routines of General_DBdefs run these tables; the generator of
// older files for the tests replays them.
#pragma once

#include <QDate>
#include <QString>

#include <vector>

namespace datastore::upgrade {

struct UpgradeStatement {
    enum Kind {
        Sql,    // run the text as it stands
        SysRow, // the step's update of the system row (text built when run)
    };
    QString label;
    QString sql;
    Kind kind = Sql;
};

struct UpgradeStep {
    int from = 0; // the version found ("10" also serves 11)
    int to = 0;   // the version written
    QString name; // "1_to_2", as in DB_Upgrade_1_to_2
    std::vector<int> skippedErrors;
    bool invoiceTablesFirst = false; // DB_Create_Invoice_Tables before the statements
    std::vector<UpgradeStatement> statements;
};

// The twelve steps, from 1_to_2 to 13_to_14.
const std::vector<UpgradeStep>& steps();

// The step a file of this version takes next; nullptr for 0 and for 14 and above.
const UpgradeStep* stepFor(int version);

// The system-row update every step runs: the version, the given day as the
// creation date, the zero date as the backup date and one blank as the backup
// file, the dates written "mm/dd/yyyy" between double quotes.
QString sysRowStatement(int version, const QDate& day);

} // namespace datastore::upgrade
