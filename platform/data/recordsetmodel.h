// The model under the data-bound grid: the rows of its record source as the
// grid shows them. Private to the grid (platform/data); nothing else builds
// on it.
#pragma once

#include "platform/data/datagrid.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>

#include <memory>
#include <vector>

namespace data {

// Read per rebind through a clone (so the record source does not move), one
// cached row per record with its bookmark. A long list is read as the view
// scrolls to its end (fetchMore), or whole when anything asks about rows not
// yet read; a grid sorted on a column reads it whole.
class RecordsetModel : public QAbstractTableModel {
public:
    explicit RecordsetModel(DataGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    struct Row {
        QByteArray bookmark;
        std::vector<db::Value> values; // one per grid column
    };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }

    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && cursor_ != nullptr;
    }
    // Once past its first rows a list is read to its end: the recordset
    // has read every row by then, and a scroll bar that grows a page at a
    // time would never let the user drag to the end of a long list.
    void fetchMore(const QModelIndex& parent) override {
        if (!parent.isValid())
            readAll();
    }
    // Reads rows until row `row` is read or the list ends.
    void readTo(int row) {
        if (row >= int(rows_.size()))
            readAll();
    }
    void readAll();
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : grid_->columnCount();
    }

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // keepOrder: rows already shown keep their places in a sorted grid (a
    // row was stored or deleted); otherwise a sorted grid sorts afresh.
    // With the columns as the view last saw them, only the rows are
    // replaced: a reset would make both headers measure every heading again
    // and forget the columns' widths, and a record screen rebinds its grids
    // on every move.
    void reload(bool keepOrder = true);

    // The next reload resets the view: the columns are not those it knows.
    void columnsReplaced() { shownColumns_ = -1; }

    // The view knows the grid's columns again after this.
    void endReset();

    void sortCachedRows();
    void order(std::vector<Row>& rows, const QHash<QByteArray, int>* shown) const;
    void reloadRow(const QByteArray& bookmark);
    void rowTouched(int row);

    std::vector<Row> rows_;
    QHash<QByteArray, int> byBookmark_;

private:
    // The first rows match what a long list reads when it opens, so
    // showing them reads nothing more from the file.
    static constexpr int FirstRows = 100;

    // Reads up to `limit` rows from the row `c` stands on; true when the
    // list ended, false when `c` stands on the last row read. The move past
    // the last row read is left to the next reading: a long list reads its
    // rest only when a row past its first ones is asked for.
    bool readFrom(db::Recordset& c, std::vector<Row>& into, int limit) const;

    std::vector<int> fieldIndexes(const db::Recordset& rs) const;
    static Row readRow(const db::Recordset& rs, const std::vector<int>& fields);

    // Stands on the last row read while the list has rows not yet read.
    std::unique_ptr<db::Recordset> cursor_;
    std::vector<int> fields_;

    // The column count the view was last reset to; -1 before the first.
    int shownColumns_ = -1;

    DataGrid* grid_;
};

} // namespace data
