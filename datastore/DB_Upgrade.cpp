// The upgrade chain: each step is one transaction that also rewrites the
// system row, so a chain that stops half-way leaves a file of a consistent
// lower version that a later upgrade carries on from.
#include "datastore/DB_Upgrade_Steps.h"
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/datastoresupport.h"

#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"

#include <algorithm>
#include <optional>

namespace {

// Brings the database open in DB_Database up to version 14, one step at a time.
// DB_Upgrade_Database picks a routine by the version reached so far; that routine looks its step
// up in the table of steps, and runStep executes the step's statements inside a transaction. The
// version byte, passed by reference from the loop down to runStep, is what carries progress: it
// moves only after a commit, so a false result leaves it at the version the file still has. When
// the chain reaches 14, the stored queries are made over the finished tables.
const QString TagGlobDbHand = QStringLiteral("globdbhand");
using datastore::support::Options160;

// Runs one step to its commit, or reports why it could not and returns false with Version
// unchanged.
bool runStep(const datastore::upgrade::UpgradeStep& step, std::uint8_t& Version) {
    using datastore::upgrade::UpgradeStatement;
    // Both stand outside the try so that the handler can still name the statement that was
    // running.
    QString label;
    QString statement;
    std::optional<db::Transaction> trans;
    try {
        datastore::support::database();
        trans.emplace(datastore::support::workspace());
        if (step.invoiceTablesFirst) {
            if (!DB_Create_Invoice_Tables().isEmpty()) {
                // Already reported by the table creation.
                return false;
            }
        }
        for (const UpgradeStatement& s : step.statements) {
            label = s.label;
            // The row's text is made here and not in the table because it carries today's date.
            statement = s.kind == UpgradeStatement::SysRow
                            ? datastore::upgrade::sysRowStatement(step.to, QDate::currentDate())
                            : s.sql;
            try {
                DB_Database->execute(statement, Options160);
            } catch (const db::EngineError& e) {
                // A listed error means that the object is there already, so the loop goes on with
                // the next statement; any other error goes to the outer handler and ends the step
                // before its commit.
                if (std::find(step.skippedErrors.begin(), step.skippedErrors.end(), e.number()) ==
                    step.skippedErrors.end()) {
                    throw;
                }
            }
        }
        trans->commit();
        // Set after the commit, since the caller picks the next step from this value.
        Version = std::uint8_t(step.to);
        return true;
    } catch (const std::exception& e) {
        ui::pendingError().setFrom(e);
        QString proc = label + QStringLiteral(" in DB_Upgrade_") + step.name;
        if (step.from == 1) {
            proc += QStringLiteral(" ") + statement;
        }
        Glob_Handle_Error(Err_Runtime,
                          QStringLiteral("Could not upgrade the database from %1 to %2")
                              .arg(step.from)
                              .arg(step.to),
                          ui::MbOkOnly, TagGlobDbHand, proc);
        ui::pendingError().clear();
        return false;
    }
}

// The step is chosen by from, not by the value in Version, which is only written to: a file of 11
// sent through the step from 10 comes back as 12.
bool runStepFrom(int from, std::uint8_t& Version) {
    const datastore::upgrade::UpgradeStep* step = datastore::upgrade::stepFor(from);
    return step != nullptr && runStep(*step, Version);
}

} // namespace

bool DB_Upgrade_1_to_2(std::uint8_t& Version) {
    return runStepFrom(1, Version);
}
bool DB_Upgrade_2_to_3(std::uint8_t& Version) {
    return runStepFrom(2, Version);
}
bool DB_Upgrade_3_to_4(std::uint8_t& Version) {
    return runStepFrom(3, Version);
}
bool DB_Upgrade_4_to_5(std::uint8_t& Version) {
    return runStepFrom(4, Version);
}
bool DB_Upgrade_5_to_6(std::uint8_t& Version) {
    return runStepFrom(5, Version);
}
bool DB_Upgrade_6_to_7(std::uint8_t& Version) {
    return runStepFrom(6, Version);
}
bool DB_Upgrade_7_to_8(std::uint8_t& Version) {
    return runStepFrom(7, Version);
}
bool DB_Upgrade_8_to_9(std::uint8_t& Version) {
    return runStepFrom(8, Version);
}
bool DB_Upgrade_9_to_10(std::uint8_t& Version) {
    return runStepFrom(9, Version);
}
bool DB_Upgrade_10_to_12(std::uint8_t& Version) {
    return runStepFrom(10, Version);
}
bool DB_Upgrade_12_to_13(std::uint8_t& Version) {
    return runStepFrom(12, Version);
}
bool DB_Upgrade_13_to_14(std::uint8_t& Version) {
    return runStepFrom(13, Version);
}

bool DB_Upgrade_Database(const QString& Name, std::uint8_t Version) {
    Q_UNUSED(Name); // the chain works on DB_Database
    using StepRoutine = bool (*)(std::uint8_t&);
    // Indexed by the version found; 11 takes the step from 10.
    static const StepRoutine routines[14] = {
        nullptr,
        DB_Upgrade_1_to_2,
        DB_Upgrade_2_to_3,
        DB_Upgrade_3_to_4,
        DB_Upgrade_4_to_5,
        DB_Upgrade_5_to_6,
        DB_Upgrade_6_to_7,
        DB_Upgrade_7_to_8,
        DB_Upgrade_8_to_9,
        DB_Upgrade_9_to_10,
        DB_Upgrade_10_to_12,
        DB_Upgrade_10_to_12,
        DB_Upgrade_12_to_13,
        DB_Upgrade_13_to_14,
    };
    try {
        // A file of 9 goes 9, 10, 12, 13, 14. A file already at 14 or above skips the loop and
        // only has its stored queries made.
        std::uint8_t v = Version;
        bool failed = false;
        // The bound also keeps v inside the table of 14 routines, and the loop ends because each
        // successful step raises v.
        while (v < 14 && !failed) {
            if (v == 0) {
                Glob_Handle_Error(Err_Programming, QStringLiteral("Could not upgrade the database"),
                                  ui::MbOkOnly, TagGlobDbHand,
                                  QStringLiteral("DB_Upgrade_Database"));
                // Version 0 has no routine, and its slot is null, so it must be caught before the
                // call.
                failed = true;
            } else if (!routines[v](v)) {
                failed = true;
            }
        }
        if (!failed && !DB_Create_Querydefs()) {
            failed = true;
        }
        return !failed;
    } catch (const std::exception& e) {
        ui::pendingError().setFrom(e);
        Glob_Handle_Error(Err_Runtime, QStringLiteral("Could not upgrade the database"),
                          ui::MbOkOnly, TagGlobDbHand);
        ui::pendingError().clear();
        return false;
    }
}
