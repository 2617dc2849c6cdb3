// Shared fixture of the data-layer tests: a message-box responder and a
// temporary folder, and a small database of people in it.
#pragma once

#include "platform/data/recordsource.h"
#include "platform/db/engine.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/testing/uitest.h"

#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace data_test {

class DataTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The single value of a one-row select on the test database.
    db::Value value(const QString& sql);
    // A record source over People ordered by name, opened on the first row.
    std::unique_ptr<data::RecordSource> openPeople(int type = data::vbRSTypeDynaset);

    QString path;
    std::unique_ptr<db::Workspace> workspace;
    db::Database* database = nullptr;
    // A top-level window holding the bound controls.
    std::unique_ptr<QWidget> window;
};

} // namespace data_test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
