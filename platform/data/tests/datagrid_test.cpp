#include "platform/data/datagrid.h"
#include "platform/data/tests/data_test_support.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/textorder.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <algorithm>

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

    void clickHeading(int col) {
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid->horizontalHeader()->sectionViewportPosition(col) + 5, 5));
    }
    // The columns drawn selected in every row.
    QList<int> drawnSelected() {
        const QBrush highlight = grid->palette().brush(QPalette::Highlight);
        QList<int> out;
        for (int col = 0; col < grid->columnCount(); ++col) {
            int rows = 0;
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->model()->index(row, col).data(Qt::BackgroundRole).value<QBrush>() ==
                    highlight)
                    ++rows;
            if (rows == grid->rowCount())
                out << col;
            else
                EXPECT_EQ(rows, 0) << "column " << col << " partly drawn selected";
        }
        return out;
    }
    QStringList shownNames() {
        QStringList out;
        for (int row = 0; row < grid->rowCount(); ++row)
            out << grid->cellText(row, 0);
        return out;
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
    clickHeading(1);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(selChanges, 1);
    EXPECT_EQ(grid->SelStartCol(), 1);
    EXPECT_EQ(grid->SelEndCol(), 1);
    EXPECT_EQ(grid->sortColumn(), -1); // a heading click never sorts by itself
    EXPECT_EQ(grid->cellText(0, 0), "Ann");
    // The selected column is drawn in the highlight colours, every row of it.
    EXPECT_EQ(drawnSelected(), QList<int>({1}));

    grid->clearSelCols();
    EXPECT_EQ(grid->SelStartCol(), -1);
    EXPECT_EQ(grid->SelEndCol(), -1);
    EXPECT_TRUE(drawnSelected().isEmpty());

    // Selecting rows ends a column selection.
    clickHeading(2);
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid->SelStartCol(), -1);
    EXPECT_TRUE(drawnSelected().isEmpty());
    EXPECT_EQ(grid->SelBookmarks().size(), 1);
}

TEST_F(DataGridTest, ACancelledSelChangeKeepsTheSelectionBefore) {
    grid->addSelBookmark(grid->rowBookmark(2));
    QObject::connect(grid, &DataGrid::SelChange, [](int* cancel) { *cancel = 1; });
    clickHeading(1);
    EXPECT_EQ(grid->SelStartCol(), -1);
    EXPECT_TRUE(drawnSelected().isEmpty());

    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(grid->SelBookmarks().size(), 1);
    EXPECT_EQ(nameAt(grid->SelBookmarks()[0]), "Cat");
    const QModelIndexList rows = grid->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1); // the view shows the kept selection, not the refused one
    EXPECT_EQ(rows[0].row(), 2);
}

TEST_F(DataGridTest, SortedRowsKeepTheirPlacesUntilReadAfresh) {
    struct Case {
        int col;
        QStringList names;
    };
    const Case cases[] = {
        {1, {"Cat", "Dan", "Ann", "Bob"}}, // Null town first, then by town
        {2, {"Cat", "Ann", "Bob", "Dan"}}, // ages by value
        {0, {"Ann", "Bob", "Cat", "Dan"}},
    };
    for (const Case& c : cases) {
        grid->sortRows(c.col);
        EXPECT_EQ(shownNames(), c.names) << c.col;
        EXPECT_EQ(grid->sortColumn(), c.col);
    }

    grid->sortRows(1);
    grid->setRow(0); // the grid's first row is the record source's third
    EXPECT_EQ(source->field(QStringLiteral("Person_Name")).toString(), "Cat");
    EXPECT_EQ(grid->Row(), 0);

    // A stored change of the sort column does not move the row.
    grid->setAllowUpdate(true);
    ASSERT_TRUE(grid->editCell(0, 1, QStringLiteral("Zeal")));
    grid->setRow(1);
    EXPECT_EQ(value("SELECT Person_Town FROM People WHERE Person_Name = 'Cat'").toString(), "Zeal");
    EXPECT_EQ(shownNames(), QStringList({"Cat", "Dan", "Ann", "Bob"}));
    EXPECT_EQ(grid->Row(), 1);

    // Read afresh: the record source's own order again.
    source->requery();
    EXPECT_EQ(grid->sortColumn(), -1);
    EXPECT_EQ(shownNames(), QStringList({"Ann", "Bob", "Cat", "Dan"}));
}

TEST_F(DataGridTest, CaptionPaneAndSelectorsEachHaveTheirOwnPlace) {
    grid->setCaption(QStringLiteral("Sizes of Pupils"));
    grid->setSplitColumns(1);
    grid->setRecordSelectors(true);
    grid->resize(320, 100); // room for fewer rows than there are
    flushEvents();
    const QRect first = grid->viewport()->geometry();
    // Laying out again (resizes there and back) changes nothing.
    for (int h : {200, 90, 100}) {
        grid->resize(320, h);
        flushEvents();
    }
    EXPECT_EQ(grid->viewport()->geometry(), first);

    auto* caption = grid->findChild<QLabel*>(QStringLiteral("dbg_People_caption"));
    ASSERT_NE(caption, nullptr);
    QTableView* pane = grid->leftPane();
    const QRect vp = grid->viewport()->geometry();
    const QRect heads = grid->horizontalHeader()->geometry();
    const QRect selectors = grid->verticalHeader()->geometry();
    EXPECT_LE(caption->geometry().bottom(), heads.top());
    EXPECT_EQ(heads.bottom() + 1, vp.top());
    EXPECT_LE(selectors.right(), pane->geometry().left());
    EXPECT_EQ(pane->geometry().right() + 1, vp.left());
    EXPECT_EQ(pane->horizontalHeader()->height(), heads.height());
    EXPECT_EQ(pane->geometry().top(), heads.top());

    // Scrolled to the end, the last row is whole and level in both panes.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    flushEvents();
    const int last = grid->rowCount() - 1;
    const QRect row = grid->visualRect(grid->model()->index(last, 1));
    EXPECT_LE(row.bottom(), grid->viewport()->height() - 1);
    EXPECT_GE(row.top(), 0);
    EXPECT_EQ(pane->visualRect(pane->model()->index(last, 0)).top(), row.top());
    EXPECT_EQ(grid->FirstRow() + grid->VisibleRows() - 1, last);
}

// A grid with a caption, in room for one row fewer than it holds, with and
// without record selectors and a left pane: the scroll bar reaches every
// row, whole, and so do the arrow keys; scrolled, no row is drawn under the
// headings or the caption.
TEST_F(DataGridTest, WithACaptionEveryRowCanBeReachedByScrollingAndByKeys) {
    const struct {
        bool selectors;
        int pane;
    } cases[] = {{true, 0}, {false, 0}, {true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selectors << " " << c.pane);
        grid->setCaption(QStringLiteral("Pupils in Register"));
        grid->setRecordSelectors(c.selectors);
        grid->setSplitColumns(c.pane);
        const int rows = grid->rowCount();
        ASSERT_GE(rows, 3);
        // Measured with room to spare, then made one row (and a bit) short.
        grid->resize(560, 600);
        flushEvents();
        const int chrome = grid->height() - grid->viewport()->height();
        const int rowHeight = grid->rowHeight(0);
        grid->resize(560, chrome + (rows - 1) * rowHeight + rowHeight / 2);
        flushEvents();
        ASSERT_LT(grid->viewport()->height(), rows * rowHeight);
        QScrollBar* bar = grid->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());

        const auto lastRowWhole = [&] {
            const QRect last = grid->visualRect(grid->model()->index(rows - 1, 1));
            return last.top() >= 0 && last.bottom() <= grid->viewport()->height() - 1;
        };
        const auto nothingUnderTheHeadings = [&] {
            const QRect heads = grid->horizontalHeader()->geometry();
            auto* caption = grid->findChild<QLabel*>(QStringLiteral("dbg_People_caption"));
            EXPECT_NE(caption, nullptr);
            EXPECT_LE(caption->geometry().bottom(), heads.top());
            EXPECT_EQ(heads.bottom() + 1, grid->viewport()->geometry().top());
        };
        EXPECT_FALSE(lastRowWhole());
        bar->setValue(bar->maximum());
        flushEvents();
        EXPECT_TRUE(lastRowWhole());
        nothingUnderTheHeadings();
        EXPECT_EQ(grid->FirstRow() + grid->VisibleRows() - 1, rows - 1);

        // By the keyboard, from the first row down to the last.
        bar->setValue(0);
        grid->setFocus();
        grid->setRow(0);
        flushEvents();
        for (int i = 1; i < rows; ++i)
            QTest::keyClick(grid, Qt::Key_Down);
        flushEvents();
        EXPECT_EQ(grid->Row(), rows - 1);
        EXPECT_TRUE(lastRowWhole());
        nothingUnderTheHeadings();
        grid->setRow(0);
    }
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

// A record screen hands its grids new rows on every move: the columns stay
// as the user left them, the rows and the selection are the new ones.
TEST_F(DataGridTest, NewRowsKeepTheColumnsAsTheUserLeftThem) {
    grid->horizontalHeader()->resizeSection(1, 173);
    grid->addSelBookmark(grid->rowBookmark(1));
    const struct {
        const char* sql;
        QStringList names;
    } rebinds[] = {
        {"SELECT * FROM People WHERE Person_Age > 30 ORDER BY Person_Name", {"Bob", "Dan"}},
        {"SELECT * FROM People WHERE Person_Age > 99", {}},
        {"SELECT * FROM People ORDER BY Person_Name DESC", {"Dan", "Cat", "Bob", "Ann"}},
    };
    for (const auto& r : rebinds) {
        SCOPED_TRACE(r.sql);
        source->setRecordset(
            database->openRecordset(QString::fromLatin1(r.sql), db::RecordsetType::Dynaset));
        EXPECT_EQ(shownNames(), r.names);
        EXPECT_EQ(grid->columnWidth(1), 173);
        EXPECT_TRUE(grid->isColumnHidden(3));
        EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Town");
        EXPECT_TRUE(grid->SelBookmarks().isEmpty());
        EXPECT_EQ(grid->Row(), r.names.isEmpty() ? -1 : 0);
    }
    // New columns of the same number are new headings, at their own widths.
    grid->setColumns({
        GridColumn{QStringLiteral("Who"), QStringLiteral("Person_Name"), QString()},
        GridColumn{QStringLiteral("Where"), QStringLiteral("Person_Town"), QString(), true, false,
                   1500},
        GridColumn{QStringLiteral("Age"), QStringLiteral("Person_Age"), QString()},
        GridColumn{QStringLiteral("Id"), QStringLiteral("Person_id"), QString()},
    });
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Where");
    EXPECT_EQ(grid->columnWidth(1), ui::twipsToPixels(1500));
    EXPECT_FALSE(grid->isColumnHidden(3));
    EXPECT_EQ(grid->cellText(0, 0), "Dan");
}

// A value cut in a narrow grid takes the width that other columns do not
// need; those keep their heading whole, and a column the user sized stays.
TEST_F(DataGridTest, ACutValueTakesWhatOtherColumnsDoNotNeed) {
    const QString town = QStringLiteral("Kingston upon Hull, East Riding");
    database->execute(
        QStringLiteral("UPDATE People SET Person_Town = '%1' WHERE Person_Name = 'Bob'").arg(town),
        db::dbFailOnError);
    grid->setColumns({
        GridColumn{QStringLiteral("Name"), QStringLiteral("Person_Name"), QString(), true, false,
                   1500},
        GridColumn{QStringLiteral("Town"), QStringLiteral("Person_Town"), QString(), true, false,
                   900},
        GridColumn{QStringLiteral("Age"), QStringLiteral("Person_Age"), QString(), true, false,
                   1500},
        GridColumn{QStringLiteral("Active"), QStringLiteral("Person_Active"), QString(), true,
                   false, 1500},
    });
    grid->resize(ui::twipsToPixels(1500 + 900 + 1500 + 1500) + 60, 300);
    grid->horizontalHeader()->resizeSection(2, 90);
    source->setRecordset(database->openRecordset(
        QStringLiteral("SELECT * FROM People ORDER BY Person_Name"), db::RecordsetType::Dynaset));
    const QFontMetrics metrics(grid->font());
    const QFontMetrics headings(grid->horizontalHeader()->font());
    EXPECT_GE(grid->columnWidth(1), metrics.horizontalAdvance(town));
    EXPECT_LT(grid->columnWidth(0), ui::twipsToPixels(1500)) << "Name gave up what it did not need";
    EXPECT_GE(grid->columnWidth(0), headings.horizontalAdvance(QStringLiteral("Name")));
    EXPECT_GE(grid->columnWidth(3), headings.horizontalAdvance(QStringLiteral("Active")));
    EXPECT_EQ(grid->columnWidth(2), 90) << "sized by the user";
}

// Rows that come after the grid's font changed are measured in the new font,
// though the same texts were measured before in the old one.
TEST_F(DataGridTest, RowsAfterAFontChangeAreMeasuredInTheNewFont) {
    const QString town = QStringLiteral("Kingston upon Hull, East Riding");
    database->execute(
        QStringLiteral("UPDATE People SET Person_Town = '%1' WHERE Person_Name = 'Bob'").arg(town),
        db::dbFailOnError);
    grid->setColumns({
        GridColumn{QStringLiteral("Name"), QStringLiteral("Person_Name"), QString(), true, false,
                   900},
        GridColumn{QStringLiteral("Town"), QStringLiteral("Person_Town"), QString(), true, false,
                   900},
    });
    grid->resize(900, 300);
    const auto showRows = [this] {
        source->setRecordset(
            database->openRecordset(QStringLiteral("SELECT * FROM People ORDER BY Person_Name"),
                                    db::RecordsetType::Dynaset));
    };
    showRows();
    const int before = grid->columnWidth(1);
    EXPECT_GE(before, QFontMetrics(grid->font()).horizontalAdvance(town));
    QFont larger = grid->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    grid->setFont(larger);
    showRows();
    EXPECT_GE(grid->columnWidth(1), QFontMetrics(larger).horizontalAdvance(town));
    EXPECT_GT(grid->columnWidth(1), before);
}

// A screen gives a column its display format (the locale's dates) after the
// rows are shown: the longer texts take what other columns do not need, as
// values read with the rows do.
TEST_F(DataGridTest, AFormatGivenAfterTheRowsAreShownRefitsTheColumn) {
    grid->setColumns({
        GridColumn{QStringLiteral("Name"), QStringLiteral("Person_Name"), QString(), true, false,
                   1500},
        GridColumn{QStringLiteral("Age"), QStringLiteral("Person_Age"), QString(), true, false,
                   600},
    });
    grid->resize(ui::twipsToPixels(1500 + 600) + 20, 300);
    source->setRecordset(database->openRecordset(
        QStringLiteral("SELECT * FROM People ORDER BY Person_Name"), db::RecordsetType::Dynaset));
    grid->setColumnFormat(1, QStringLiteral("0.000000"));
    const QFontMetrics metrics(grid->font());
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_GE(grid->columnWidth(1), metrics.horizontalAdvance(grid->cellText(row, 1)))
            << grid->cellText(row, 1).toStdString();
    EXPECT_LT(grid->columnWidth(0), ui::twipsToPixels(1500)) << "Name gave up what it did not need";
}

// A short list leaves the scroll bar's strip to the columns: a value it
// would cut by less than that strip shows whole, unless the rows need the
// scroll bar.
TEST_F(DataGridTest, AListThatFitsLeavesNoRoomForAScrollBar) {
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "the rows fit" : "the rows scroll");
        grid->setColumns({GridColumn{QStringLiteral("Age"), QStringLiteral("Person_Age"), QString(),
                                     true, false, 600}});
        const int column = ui::twipsToPixels(600);
        const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        grid->resize(2 * grid->frameWidth() + grid->verticalHeader()->sizeHint().width() + column +
                         scrollBar,
                     fits ? 12 * rowHeight : 3 * rowHeight);
        source->setRecordset(
            database->openRecordset(QStringLiteral("SELECT * FROM People ORDER BY Person_Name"),
                                    db::RecordsetType::Dynaset));
        ASSERT_GE(grid->rowCount(), 4);
        grid->setColumnFormat(0, QStringLiteral("0.00"));
        const QFontMetrics metrics(grid->font());
        int longest = 0;
        for (int row = 0; row < grid->rowCount(); ++row)
            longest = std::max(longest, metrics.horizontalAdvance(grid->cellText(row, 0)));
        ASSERT_GT(longest + 8, column) << "the values are cut at the column's own width";
        ASSERT_LT(longest, column + scrollBar / 2);
        if (fits)
            EXPECT_GE(grid->columnWidth(0), longest + 8);
        else
            EXPECT_EQ(grid->columnWidth(0), column);
    }
}

// A date in a grid too narrow for a long title beside it shows whole,
// whichever column comes first: the title gives way, below its heading
// when it must.
TEST_F(DataGridTest, ADateShowsWholeAndALongTitleGivesWay) {
    database->execute(QStringLiteral("CREATE TABLE Days (Day_Title TEXT, Day_Date DATE)"),
                      db::dbFailOnError);
    database->execute(QStringLiteral("INSERT INTO Days VALUES ('Winter Exam Day for the Grade "
                                     "Five Ballet Pupils', #12/20/2026#)"),
                      db::dbFailOnError);
    database->execute(QStringLiteral("INSERT INTO Days VALUES ('Show', #12/6/2026#)"),
                      db::dbFailOnError);
    const GridColumn title{
        QStringLiteral("Title"), QStringLiteral("Day_Title"), QString(), true, false, 1560};
    const GridColumn date{
        QStringLiteral("Date"), QStringLiteral("Day_Date"), QString(), true, false, 1140};
    const struct {
        const char* order;
        bool dateFirst;
        int gridWidth; // twips
    } cases[] = {{"date first", true, 3000},
                 {"title first", false, 3000},
                 {"date first, narrow", true, 2100},
                 {"title first, wide", false, 5160}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        grid->setColumns(c.dateFirst ? QList<GridColumn>{date, title}
                                     : QList<GridColumn>{title, date});
        grid->resize(ui::twipsToPixels(c.gridWidth), 300);
        source->setRecordset(
            database->openRecordset(QStringLiteral("SELECT * FROM Days ORDER BY Day_Date DESC"),
                                    db::RecordsetType::Dynaset));
        const int dateColumn = c.dateFirst ? 0 : 1;
        const int titleColumn = 1 - dateColumn;
        grid->setColumnFormat(dateColumn, QStringLiteral("mmm/dd/yyyy"));
        const QFontMetrics metrics(grid->font());
        ASSERT_EQ(grid->rowCount(), 2);
        for (int row = 0; row < grid->rowCount(); ++row)
            EXPECT_GE(grid->columnWidth(dateColumn),
                      metrics.horizontalAdvance(grid->cellText(row, dateColumn)) + 8)
                << grid->cellText(row, dateColumn).toStdString();
        EXPECT_LT(grid->columnWidth(titleColumn),
                  metrics.horizontalAdvance(grid->cellText(0, titleColumn)))
            << "the title gave way";
        EXPECT_LE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width())
            << "the grid shows both";
    }
}

// Every cell shows its value as a box of its own writes it, whatever the
// directions of the grid and of the words around: a date whose month the
// locale names right to left, an amount, a time and a name in either script,
// in the offices whose dates run right to left and in one whose do not. The
// value an edit starts from, and a typed letter finds, is the value alone.
TEST_F(DataGridTest, EveryCellShowsItsValueAsABoxOfItsOwnWritesIt) {
    database->execute(QStringLiteral("CREATE TABLE Days (Day_Title TEXT, Day_Date DATE, "
                                     "Day_Time DATE, Day_Fee CURRENCY)"),
                      db::dbFailOnError);
    database->execute(QStringLiteral("INSERT INTO Days VALUES ('\u0644\u064a\u0644\u0649 "
                                     "Grade 1', #12/19/2026#, #16:30#, 1234.5)"),
                      db::dbFailOnError);
    database->execute(QStringLiteral("INSERT INTO Days VALUES ('Summer Show', #6/5/2026#, "
                                     "#09:15#, -12.75)"),
                      db::dbFailOnError);
    grid->setColumns({
        GridColumn{QStringLiteral("Date"), QStringLiteral("Day_Date"),
                   QStringLiteral("dd/mmm/yyyy")},
        GridColumn{QStringLiteral("Title"), QStringLiteral("Day_Title"), QString()},
        GridColumn{QStringLiteral("Time"), QStringLiteral("Day_Time"), QString()},
        GridColumn{QStringLiteral("Fee"), QStringLiteral("Day_Fee"), QStringLiteral("#,##0.00")},
    });
    grid->setSplitColumns(1);
    for (const char* locale : {"ar_EG", "ar_JO", "fa_IR", "he_IL", "en_GB"}) {
        SCOPED_TRACE(locale);
        useLocale(QLocale(QString::fromLatin1(locale)));
        source->setRecordset(
            database->openRecordset(QStringLiteral("SELECT * FROM Days ORDER BY Day_Date DESC"),
                                    db::RecordsetType::Dynaset));
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->model()->index(0, 0).data(Qt::EditRole).toString(),
                  ui::formatDate(QDate(2026, 12, 19), QStringLiteral("dd/mmm/yyyy")));
        for (const QTableView* view : {static_cast<const QTableView*>(grid),
                                       static_cast<const QTableView*>(grid->leftPane())}) {
            int shown = 0;
            EXPECT_EQ(ui::testing::cellsNotSeenAsTheirBoxes(*view, &shown), QStringList());
            EXPECT_EQ(shown, view == grid ? 6 : 2);
        }
    }
    // Letters typed on the grid still find the row whose value they start
    // (the cells are drawn isolated in every locale).
    grid->setCurrentIndex(grid->model()->index(0, 1));
    grid->keyboardSearch(QStringLiteral("Sum"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->Row(), 1);
}

} // namespace

namespace {

// 1,500 people more than the four: a list longer than a grid reads at once.
class LongGridTest : public DataGridTest {
protected:
    static constexpr int Count = 1504;
    void SetUp() override {
        DataGridTest::SetUp();
        workspace->beginTrans();
        for (int i = 0; i < Count - 4; ++i)
            database->execute(QStringLiteral("INSERT INTO People (Person_Name, Person_Age) "
                                             "VALUES ('P%1', %2)")
                                  .arg(i, 4, 10, QLatin1Char('0'))
                                  .arg(i % 90),
                              db::dbFailOnError);
        workspace->commitTrans();
        source->refresh();
    }
    int shown() const { return grid->model()->rowCount(); }
};

} // namespace

TEST_F(LongGridTest, ShowsItsFirstRowsAndTheRestOnceTheViewScrollsToTheirEnd) {
    EXPECT_LE(shown(), 100);
    EXPECT_FALSE(source->recordset()->allRead());
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("Ann"));
    // Scrolling to the end of the first rows reads the rest, so that the
    // scroll bar then reaches the end of the whole list.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), Count);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const int lastShown = grid->rowAt(grid->viewport()->height() - 1);
    EXPECT_EQ(grid->cellText(lastShown, 0), QStringLiteral("P1499"));
}

TEST_F(LongGridTest, WhatAsksAboutEveryRowReadsEveryRow) {
    using Ask = std::function<void(DataGrid&, RecordSource&)>;
    const std::pair<const char*, Ask> asks[] = {
        {"count", [](DataGrid& g, RecordSource&) { EXPECT_EQ(g.rowCount(), Count); }},
        {"select all",
         [](DataGrid& g, RecordSource&) {
             for (int row = 0; row < g.rowCount(); ++row)
                 g.addSelBookmark(g.rowBookmark(row));
             EXPECT_EQ(g.SelBookmarks().size(), Count);
         }},
        {"a far row",
         [](DataGrid& g, RecordSource&) {
             EXPECT_EQ(g.cellText(1200, 0), QStringLiteral("P1196"));
         }},
        {"the source moved far",
         [](DataGrid& g, RecordSource& s) {
             ASSERT_TRUE(s.findFirst(QStringLiteral("Person_Name = 'P1300'")));
             EXPECT_EQ(g.cellText(g.Row(), 0), QStringLiteral("P1300"));
         }},
        {"a sort",
         [](DataGrid& g, RecordSource&) {
             g.sortRows(2);
             EXPECT_EQ(g.model()->rowCount(), Count);
             EXPECT_EQ(g.cellText(0, 2), QStringLiteral("0.0"));
         }},
    };
    for (const auto& [what, ask] : asks) {
        SCOPED_TRACE(what);
        // A view left at its end reads on as it scrolls there.
        grid->scrollToTop();
        source->refresh();
        ASSERT_LE(shown(), 100);
        ask(*grid, *source);
    }
}
