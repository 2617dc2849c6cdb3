#include "platform/data/datagrid.h"
#include "platform/data/tests/data_test_support.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

using data::DataGrid;
using data::GridColumn;
using data::RecordSource;
using namespace data_test;

namespace {

class DataGridTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        source = openPeople();
        grid = new DataGrid(QStringLiteral("dbg_People"), window.get());
        grid->setColumns({
            GridColumn{QStringLiteral("Name"), QStringLiteral("Person_Name"), QString()},
            GridColumn{QStringLiteral("Town"), QStringLiteral("Person_Town"), QString()},
            GridColumn{QStringLiteral("Age"), QStringLiteral("Person_Age"), QStringLiteral("0.0")},
            GridColumn{QStringLiteral("Id"), QStringLiteral("Person_id"), QString(), false, true},
        });
        grid->setDataSource(source.get());
        QObject::connect(grid, &DataGrid::RowColChange,
                         [this](const QByteArray&, int) { ++rowColChanges; });
        window->resize(600, 400);
        grid->resize(580, 380);
        window->show();
    }
    void TearDown() override {
        grid = nullptr;
        source.reset();
        DataTest::TearDown();
    }

    QString nameAt(const QByteArray& bookmark) {
        auto c = source->clone();
        c->setBookmark(bookmark);
        return c->field(QStringLiteral("Person_Name")).toString();
    }

    std::unique_ptr<RecordSource> source;
    DataGrid* grid = nullptr;
    int rowColChanges = 0;
};

TEST_F(DataGridTest, ShowsBoundColumnsAndFollowsTheRecordSource) {
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_EQ(grid->cellText(0, 0), "Ann");
    EXPECT_EQ(grid->cellText(2, 1), ""); // Null town
    EXPECT_EQ(grid->cellText(1, 2), "40.0");
    EXPECT_EQ(grid->Row(), 0);

    rowColChanges = 0;
    source->moveLast(); // the code moves the source: the grid follows
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(rowColChanges, 1);

    grid->setCurrentIndex(grid->model()->index(1, 1)); // the user clicks a cell
    EXPECT_EQ(source->field(QStringLiteral("Person_Name")).toString(), "Bob");
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(rowColChanges, 2);

    grid->setCaption(QStringLiteral("Register for Ballet 1"));
    auto* caption = grid->findChild<QLabel*>(QStringLiteral("dbg_People_caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Register for Ballet 1");
    EXPECT_TRUE(caption->isVisible());
    EXPECT_GE(grid->horizontalHeader()->geometry().top(), caption->geometry().bottom());
}

TEST_F(DataGridTest, SelectionIsAnOrderedListOfBookmarks) {
    int selChanges = 0;
    QObject::connect(grid, &DataGrid::SelChange, [&](int*) { ++selChanges; });
    grid->addSelBookmark(grid->rowBookmark(2));
    grid->addSelBookmark(grid->rowBookmark(0));
    grid->addSelBookmark(grid->rowBookmark(2)); // once only
    ASSERT_EQ(grid->SelBookmarks().size(), 2);
    EXPECT_EQ(nameAt(grid->SelBookmarks()[0]), "Cat");
    EXPECT_EQ(nameAt(grid->SelBookmarks()[1]), "Ann");
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(selChanges, 0); // code does not raise SelChange

    // The user adds a row with Ctrl: it joins the end of the list.
    grid->selectionModel()->select(grid->model()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(grid->SelBookmarks().size(), 3);
    EXPECT_EQ(nameAt(grid->SelBookmarks()[2]), "Dan");
    EXPECT_EQ(selChanges, 1);

    grid->removeSelBookmark(0);
    EXPECT_EQ(nameAt(grid->SelBookmarks()[0]), "Ann");
    source->requery(); // a re-read record source starts with no selection
    EXPECT_TRUE(grid->SelBookmarks().isEmpty());
}

TEST_F(DataGridTest, HeadingClickSelectsTheColumnUntilCleared) {
    int head = -1;
    int selChanges = 0;
    QObject::connect(grid, &DataGrid::HeadClick, [&](int col) { head = col; });
    QObject::connect(grid, &DataGrid::SelChange, [&](int*) { ++selChanges; });
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(head, 1);
    EXPECT_EQ(selChanges, 1);
    EXPECT_EQ(grid->SelStartCol(), 1);
    grid->clearSelCols();
    EXPECT_EQ(grid->SelStartCol(), -1);
    EXPECT_EQ(grid->SelEndCol(), -1);
}

TEST_F(DataGridTest, EditsAreCheckedAndWrittenWhenTheRowChanges) {
    grid->setAllowUpdate(true);
    QObject::connect(
        grid, &DataGrid::BeforeColUpdate, [&](int col, const QVariant& old, int* cancel) {
            if (col == 2 && grid->columnText(2).toInt() > 120) {
                EXPECT_EQ(old.toString(), "30.0");
                *cancel = 1;
            }
            if (col == 1)
                grid->setColumnText(2, QStringLiteral("33")); // a stamp made by the handler
        });
    EXPECT_FALSE(grid->editCell(0, 2, QStringLiteral("130")));
    EXPECT_FALSE(grid->DataChanged());
    EXPECT_EQ(grid->cellText(0, 2), "30.0");

    EXPECT_TRUE(grid->editCell(0, 1, QStringLiteral("Bradford")));
    EXPECT_TRUE(grid->DataChanged());
    EXPECT_TRUE(grid->columnChanged(1));
    EXPECT_TRUE(grid->columnChanged(2));
    EXPECT_FALSE(grid->columnChanged(0));
    EXPECT_EQ(value("SELECT Person_Town FROM People WHERE Person_Name = 'Ann'").toString(),
              "Leeds"); // not yet written

    source->moveNext(); // leaving the row writes it
    EXPECT_FALSE(grid->DataChanged());
    EXPECT_EQ(value("SELECT Person_Town FROM People WHERE Person_Name = 'Ann'").toString(),
              "Bradford");
    EXPECT_EQ(value("SELECT Person_Age FROM People WHERE Person_Name = 'Ann'").toLong(), 33);
    EXPECT_EQ(grid->cellText(0, 1), "Bradford");
    EXPECT_EQ(grid->Row(), 1);

    // A pending edit is also written before the rows are read again.
    EXPECT_TRUE(grid->editCell(1, 1, QStringLiteral("Malton")));
    source->requery();
    EXPECT_EQ(value("SELECT Person_Town FROM People WHERE Person_Name = 'Bob'").toString(),
              "Malton");
}

TEST_F(DataGridTest, AFailedRowWriteRaisesErrorAndKeepsTheStoredValues) {
    grid->setAllowUpdate(true);
    int error = 0;
    QObject::connect(grid, &DataGrid::Error, [&](int n, int* response) {
        error = n;
        *response = data::vbDataErrContinue;
    });
    EXPECT_TRUE(grid->editCell(0, 0, QStringLiteral("Dan"))); // a name taken
    EXPECT_FALSE(grid->commitRow());
    EXPECT_EQ(error, db::err::DuplicateKey);
    EXPECT_EQ(grid->cellText(0, 0), "Ann");
    EXPECT_EQ(source->editMode(), data::dbEditNone);
}

TEST_F(DataGridTest, ALeftPaneScrollsItsRowsWithTheRest) {
    grid->setRecordSelectors(false);
    grid->setSplitColumns(1);
    grid->resize(300, 90);
    flushEvents();
    QTableView* pane = grid->leftPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_FALSE(pane->isColumnHidden(0));
    EXPECT_TRUE(pane->isColumnHidden(1));
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_EQ(pane->verticalScrollBar()->value(), grid->verticalScrollBar()->value());
    // A click in the pane moves the record source like one in the grid.
    pane->setCurrentIndex(pane->model()->index(2, 0));
    EXPECT_EQ(source->field(QStringLiteral("Person_Name")).toString(), "Cat");
    EXPECT_EQ(grid->Row(), 2);
}

TEST_F(DataGridTest, ReadOnlyGridRefusesEdits) {
    EXPECT_FALSE(grid->editCell(0, 1, QStringLiteral("X")));
    grid->setAllowUpdate(true);
    EXPECT_FALSE(grid->editCell(0, 3, QStringLiteral("9"))); // a locked column
}

} // namespace
