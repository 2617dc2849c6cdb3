// Shared fixture of the data-store tests: a message-box responder and a
// temporary folder (ui::testing::UiTest), the database workspace, settings
// that keep the file names in the registry, and an error log inside the
// temporary folder.
#pragma once

#include "platform/db/engine.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/testing/uitest.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace datastore_test {

class DatastoreTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Everything written to the error log so far.
    QString logText() const;
    // The texts of the boxes shown so far.
    QStringList boxTexts() const { return boxes.boxTexts(); }

    QString logPath;
};

// Rows of a statement or table on an open database, every column as a value.
std::vector<std::vector<db::Value>> readRows(db::Database& database, const QString& source);
// The single value of a one-row, one-column select.
db::Value readValue(db::Database& database, const QString& source);

// Opens a closed file in a workspace of its own, runs `body` on it and closes
// it again.
void withFile(const QString& path, const std::function<void(db::Database&)>& body);

// The names of the file's tables, without the engine's own, sorted.
QStringList tableNames(db::Database& database);

} // namespace datastore_test
