/*
 * Keeps a cached copy of the record source's rows and serves it to the grid's view. reload() reads
 * the rows through a clone, orders them if the grid has a sort column and swaps them in between
 * the model's begin and end notifications; readAll() later continues from cursor_ where that
 * reading stopped. byBookmark_ holds positions in rows_, so whatever changes the order or number
 * of rows must rebuild or extend both together. Cell texts and edits pass through the grid, by
 * cellText() and editCell().
 */
#include "platform/data/recordsetmodel.h"

#include <QPalette>

#include <algorithm>
#include <climits>
#include <utility>

namespace data {

namespace {

bool isOrderedByNumber(db::DataType t) {
    switch (t) {
    case db::DataType::Boolean:
    case db::DataType::Byte:
    case db::DataType::Integer:
    case db::DataType::Long:
    case db::DataType::Single:
    case db::DataType::Double:
    case db::DataType::Currency:
    case db::DataType::Date:
        return true;
    default:
        return false;
    }
}

// The ascending order of a grid column: Null first, numbers and dates by
// value, anything else as text without regard to case.
bool lessInColumn(const db::Value& a, const db::Value& b) {
    // Two Nulls give false both ways, so they count as equal and the stable sort leaves them in
    // the order they came.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    try {
        if (isOrderedByNumber(a.type()) && isOrderedByNumber(b.type()))
            return a.toDouble() < b.toDouble();
    } catch (const std::exception&) {
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
}

} // namespace

QVariant RecordsetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return grid_->cellText(index.row(), index.column());
    if (grid_->isColumnSelected(index.column())) {
        if (role == Qt::BackgroundRole)
            return grid_->palette().brush(QPalette::Highlight);
        if (role == Qt::ForegroundRole)
            return grid_->palette().brush(QPalette::HighlightedText);
    }
    return QVariant();
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < grid_->columnCount())
            return grid_->columns_.at(section).Caption;
        return QVariant();
    }
    // An empty text keeps the row headings free of row numbers.
    return QString();
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!index.isValid() || index.column() >= grid_->columnCount())
        return f;
    const GridColumn& c = grid_->columns_.at(index.column());
    // An unbound column has no field an edit could be written to, so it is never editable,
    // whatever Locked says.
    if (grid_->allowUpdate_ && !c.Locked && !c.DataField.isEmpty() && grid_->source_ &&
        grid_->source_->updatable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordsetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return grid_->editCell(index.row(), index.column(), value.toString());
}

void RecordsetModel::reload(bool keepOrder) {
    // columnsReplaced() sets shownColumns_ to -1, which no column count equals, so other columns
    // in the same number still cause a full reset.
    const bool rowsOnly = shownColumns_ == grid_->columnCount();
    if (!rowsOnly)
        beginResetModel();
    const QHash<QByteArray, int> shown = byBookmark_;
    std::vector<Row> fresh;
    bool failed = false;
    int errorNumber = 0;
    QString errorText;
    RecordSource* s = grid_->source_;
    // A cursor left from the earlier reading would let readAll() append rows of the old list to
    // the new one.
    cursor_.reset();
    if (s && s->recordset()) {
        try {
            std::unique_ptr<db::Recordset> c = s->clone();
            fields_ = fieldIndexes(*c);
            if (!(c->bof() && c->eof())) {
                c->moveFirst();
                // A sorted grid needs every row to sort them.
                const int limit = grid_->sortColumn_ >= 0 ? INT_MAX : FirstRows;
                // At the limit the clone is kept for readAll(). A list of exactly 100 rows keeps
                // it too; the next reading then finds the end and adds nothing.
                if (!readFrom(*c, fresh, limit))
                    cursor_ = std::move(c);
            }
        } catch (const db::EngineError& e) {
            failed = true;
            errorNumber = e.number();
            errorText = e.description();
            fresh.clear();
            cursor_.reset();
        }
    }
    if (!failed)
        order(fresh, keepOrder ? &shown : nullptr);
    // The removal is announced only when there are rows: an empty list would give the range 0 to
    // -1, which Qt does not accept. The insertion below has the same guard.
    if (rowsOnly && !rows_.empty()) {
        beginRemoveRows(QModelIndex(), 0, int(rows_.size()) - 1);
        rows_.clear();
        byBookmark_.clear();
        endRemoveRows();
    }
    if (rowsOnly && !fresh.empty())
        beginInsertRows(QModelIndex(), 0, int(fresh.size()) - 1);
    rows_ = std::move(fresh);
    byBookmark_.clear();
    for (int i = 0; i < int(rows_.size()); ++i)
        byBookmark_.insert(rows_[i].bookmark, i);
    if (rowsOnly && !rows_.empty())
        endInsertRows();
    if (!rowsOnly)
        endReset();
    // Reported last, when the model has closed its notifications and is consistent (here empty),
    // because handlers of the error may look at the grid.
    if (failed)
        grid_->reportError(errorNumber, errorText);
}

void RecordsetModel::endReset() {
    endResetModel();
    shownColumns_ = grid_->columnCount();
}

void RecordsetModel::sortCachedRows() {
    // The rest must be read before sorting; rows fetched afterwards would be appended at the end,
    // out of order.
    readAll();
    beginResetModel();
    order(rows_, nullptr);
    byBookmark_.clear();
    for (int i = 0; i < int(rows_.size()); ++i)
        byBookmark_.insert(rows_[i].bookmark, i);
    endReset();
}

void RecordsetModel::order(std::vector<Row>& rows, const QHash<QByteArray, int>* shown) const {
    const int col = grid_->sortColumn_;
    if (col < 0 || col >= grid_->columnCount())
        return;
    // Known rows go by their old position and unknown ones get INT_MAX, so new rows come last in
    // the order read. With A, B, C shown and A, D, C read, the result is A, C, D.
    if (shown) {
        std::stable_sort(rows.begin(), rows.end(), [shown](const Row& a, const Row& b) {
            return shown->value(a.bookmark, INT_MAX) < shown->value(b.bookmark, INT_MAX);
        });
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [col](const Row& a, const Row& b) {
        return lessInColumn(a.values[col], b.values[col]);
    });
}

void RecordsetModel::reloadRow(const QByteArray& bookmark) {
    // A bookmark among the rows not yet read gives -1, and there is no cached row to replace.
    const int row = byBookmark_.value(bookmark, -1);
    RecordSource* s = grid_->source_;
    if (row < 0 || !s || !s->recordset())
        return;
    try {
        std::unique_ptr<db::Recordset> c = s->clone();
        c->setBookmark(bookmark);
        // If the reading throws, the assignment does not happen and the row keeps its earlier
        // values.
        rows_[row] = readRow(*c, fieldIndexes(*c));
        c->close();
    } catch (const db::EngineError&) {
    }
    emit dataChanged(index(row, 0), index(row, std::max(0, grid_->columnCount() - 1)));
}

void RecordsetModel::rowTouched(int row) {
    if (row >= 0 && row < int(rows_.size()))
        emit dataChanged(index(row, 0), index(row, std::max(0, grid_->columnCount() - 1)));
}

bool RecordsetModel::readFrom(db::Recordset& c, std::vector<Row>& into, int limit) const {
    for (int n = 1;; ++n) {
        into.push_back(readRow(c, fields_));
        if (n >= limit)
            return false;
        c.moveNext();
        if (c.eof())
            return true;
    }
}

std::vector<int> RecordsetModel::fieldIndexes(const db::Recordset& rs) const {
    std::vector<int> out;
    // Unbound columns get an entry as well, so that positions in Row::values match the grid's
    // column numbers. readRow() turns each negative index into Null.
    for (const GridColumn& c : grid_->columns_)
        out.push_back(c.DataField.isEmpty() ? -1 : rs.fieldIndex(c.DataField));
    return out;
}

RecordsetModel::Row RecordsetModel::readRow(const db::Recordset& rs,
                                            const std::vector<int>& fields) {
    Row r;
    r.bookmark = rs.bookmark();
    for (int f : fields)
        r.values.push_back(f < 0 ? db::Value() : rs.field(f));
    return r;
}

void RecordsetModel::readAll() {
    if (!cursor_)
        return;
    // Taking the cursor out first makes canFetchMore() answer false from here on, so a call that
    // comes back during the insertion or the error report does not read the same rows twice.
    const std::unique_ptr<db::Recordset> c = std::move(cursor_);
    std::vector<Row> more;
    try {
        for (c->moveNext(); !c->eof(); c->moveNext())
            more.push_back(readRow(*c, fields_));
    } catch (const db::EngineError& e) {
        grid_->reportError(e.number(), e.description());
        // Rows gathered before the error are dropped, and with the cursor gone the list stays at
        // the rows it already had.
        return;
    }
    if (more.empty())
        return;
    const int first = int(rows_.size());
    // The range is inclusive: 100 rows held and 40 more give 100 to 139.
    beginInsertRows(QModelIndex(), first, first + int(more.size()) - 1);
    for (Row& r : more) {
        byBookmark_.insert(r.bookmark, int(rows_.size()));
        rows_.push_back(std::move(r));
    }
    endInsertRows();
}

} // namespace data
