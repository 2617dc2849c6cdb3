// The data-bound grid (`dbg_...`, `DBGrid_...`): a table view over the rows
// of a record source, with bound columns (heading, field, format, hidden),
// read-only or editable cells, a multi-row selection kept as an ordered list
// of bookmarks (selection order; code may add to it), a current row that
// follows the record source both ways, and the events RowColChange,
// SelChange, HeadClick, BeforeColUpdate (cancellable), AfterColUpdate and
// Error.
//
// A heading click selects that column (drawn in the highlight colours) until
// the screen clears it; the grid never sorts by itself. A screen that wants
// its rows in another order asks for it (sortRows): the record source keeps
// its own order, the grid shows and walks the rows in the order asked for.
//
// Edits are held per row: each edited cell passes BeforeColUpdate and is
// kept in the grid until the current row changes (or commitRow() runs),
// when the whole row is written through the record source's recordset.
#pragma once

#include "platform/data/recordsource.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QVariant>

#include <set>
#include <vector>

class QLabel;

namespace data {

struct GridColumn {
    QString Caption;      // heading
    QString DataField;    // column of the record source; empty: unbound
    QString NumberFormat; // see formatValue()
    bool Visible = true;
    bool Locked = false; // not editable even when the grid allows updates
    int Width = 0;       // twips; 0 keeps the view's default
};

// A column no edit reaches, as the work screens' list grids show them.
GridColumn lockedColumn(const QString& caption, const QString& field, int width = 0,
                        bool visible = true);
// The same from the literal names a screen's layout code holds (caption in
// UTF-8, field in Latin-1).
inline GridColumn lockedColumn(const char* caption, const char* field, int width = 0,
                               bool visible = true) {
    return lockedColumn(QString::fromUtf8(caption), QString::fromLatin1(field), width, visible);
}

class RecordsetModel;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(const QString& name, QWidget* parent = nullptr);
    ~DataGrid() override;

    // --- Binding ---------------------------------------------------------------
    void setDataSource(RecordSource* source);
    RecordSource* dataSource() const { return source_; }
    void setColumns(const QList<GridColumn>& columns);
    QList<GridColumn> columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    void setColumnCaption(int col, const QString& caption);
    void setColumnFormat(int col, const QString& format);
    void setColumnVisible(int col, bool visible);
    // Reads the rows of the record source again (also done by itself when
    // the record source is refreshed, requeried or stores a row).
    void rebind();

    // The caption shown in a bar above the column headings (none when empty).
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }

    // Record selectors: the row headings at the left.
    void setRecordSelectors(bool shown);
    // A left pane holding the first columns, which scrolls its rows with the
    // rest but never sideways (0: one pane). The pane has no scroll bars and
    // no current-cell frame.
    void setSplitColumns(int columns);
    int splitColumns() const { return splitColumns_; }
    QTableView* leftPane() const { return pane_; }

    void setAllowUpdate(bool allow);
    bool allowUpdate() const { return allowUpdate_; }

    // --- Rows ----------------------------------------------------------------------
    // A long list shows its first rows and reads more as the view scrolls;
    // these read whatever rows they are asked about.
    int rowCount() const;
    QByteArray rowBookmark(int row) const;               // empty for a row out of range
    int rowOfBookmark(const QByteArray& bookmark) const; // -1 when absent
    // The current row (index among the rows, -1 when none) and its bookmark.
    int Row() const;
    void setRow(int row); // moves the record source
    QByteArray Bookmark() const;
    int Col() const { return col_; }
    void setCol(int col);
    // The first row shown at the top and how many rows fit in the view.
    int FirstRow() const;
    int VisibleRows() const;
    // Shows the rows in ascending order of a column's values (Null first,
    // text without regard to case); the order stays until the rows are read
    // afresh (a new recordset, refresh, requery). Rows stored or deleted in
    // between keep their places. -1 goes back to the record source's order.
    void sortRows(int col);
    int sortColumn() const { return sortColumn_; }
    // The value shown in a cell.
    QString cellText(int row, int col) const;

    // --- Selection -----------------------------------------------------------------
    // Selected rows in the order they were selected.
    QList<QByteArray> SelBookmarks() const { return selected_; }
    void addSelBookmark(const QByteArray& bookmark);
    void removeSelBookmark(int index);
    void clearSelBookmarks();
    // The selected columns (-1 when none).
    int SelStartCol() const { return selStartCol_; }
    int SelEndCol() const { return selEndCol_; }
    void clearSelCols();
    // Whether a column is drawn as selected.
    bool isColumnSelected(int col) const;

    // --- The row being edited -----------------------------------------------------
    // The text of a cell of the current row, with its pending edit.
    QString columnText(int col) const;
    // Writes a cell of the current row as an edit (as if typed), without
    // BeforeColUpdate.
    void setColumnText(int col, const QString& text);
    // Whether the cell was changed in this edit of the current row.
    bool columnChanged(int col) const;
    // Whether the grid holds an edit of the current row not yet written.
    bool DataChanged() const { return !pending_.isEmpty(); }
    // Writes the pending row edit now; false when it failed (reported through
    // Error) or the record source refused it.
    bool commitRow();
    // Drops the pending row edit.
    void cancelRow();

    // Typed into a cell by the user (or a test): BeforeColUpdate, then the
    // cell keeps the text as a pending edit unless cancelled.
    bool editCell(int row, int col, const QString& text);

signals:
    // The current row or column changed (LastRow the bookmark left).
    void RowColChange(const QByteArray& LastRow, int LastCol);
    // The selection of rows or columns changed.
    void SelChange(int* Cancel);
    void HeadClick(int ColIndex);
    // Before an edited cell is taken over; Cancel keeps the old value.
    void BeforeColUpdate(int ColIndex, const QVariant& OldValue, int* Cancel);
    void AfterColUpdate(int ColIndex);
    // A data error of the grid (writing a row); Response as the record
    // source's.
    void Error(int DataError, int* Response);

protected:
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    // The rows read so far, without reading more.
    int shownRows() const;
    friend class RecordsetModel;
    void onRowsChanged(bool reset);
    void onReposition();
    void showSelection();
    void showCurrentRow();
    void setSelCols(int start, int end);
    void headingClicked(int col);
    void applyColumns();
    void fitColumns();
    // A text's width in the grid's font: a grid given new rows at each move
    // of another list measures the same names again and again.
    int textWidth(const QFontMetrics& metrics, const QString& text);
    void layOutCaptionAndPane();
    void reportError(int number, const QString& description);

    QPointer<RecordSource> source_;
    RecordsetModel* model_ = nullptr;
    QList<GridColumn> columns_;
    QString caption_;
    QLabel* captionLabel_ = nullptr;
    QTableView* pane_ = nullptr;
    int splitColumns_ = 0;
    bool allowUpdate_ = false;

    QByteArray currentBm_;
    int col_ = 0;
    QList<QByteArray> selected_;
    int selStartCol_ = -1;
    int selEndCol_ = -1;
    int guard_ = 0; // >0 while the grid itself moves the view or the source
    int sortColumn_ = -1;
    bool layingOut_ = false;
    // Column widths the grid sets itself, and the columns the user sized,
    // which it leaves as the user left them.
    int fitting_ = 0;
    std::set<int> userSized_;
    // The widths measured so far, and the font they were measured in.
    QHash<QString, int> textWidths_;
    QFont textWidthsFont_;

    QByteArray pendingBm_;
    QMap<int, QString> pending_; // column -> text
};

} // namespace data
