// The text-box grid: a fixed block of line edits on a screen (a row of
// header boxes, Vis_Rows x Vis_Cols cell boxes below them) and two scroll
// bars, shown as a scrolling window over a grid of rows and columns whose
// texts, colours and highlight marks live in the screen's own txg_Grid.
//
// How a screen uses it:
//   1. Design the boxes: header line edits "txg_Hdr_0", "txg_Hdr_1", ... in
//      one row (placed in twips with ui::place), cell line edits
//      "txg_Element_0" ... (any position; the grid places them) and two
//      QScrollBars "txg_VScroll" (vertical) and "txg_HScroll" (horizontal).
//      Alternatively fill grid.Hdr, grid.Element, grid.VScroll and
//      grid.HScroll yourself before txg_Initialise.
//   2. In Form_Load: txg_Initialise(this, grid, highlightType, columns).
//   3. Pass the boxes' events on, either yourself (a cell's click to
//      txg_element_click, its leave to txg_element_changed, the bars' value
//      changes to txg_vscroll_change / txg_hscroll_change) or through a
//      TextBoxGridEvents, whose signals carry the box index.
//   4. To (re)load the data: txg_clear, txg_add_row(..., true, values) for
//      every row, then one txg_refresh.
//
// Rows and columns are data positions from 1. Rows, Cols and Data are
// indexed from 1 as well (txg_Array); Data is indexed column first:
// grid.Data[col][row].
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class QLineEdit;
class QScrollBar;
class QWidget;

// An array indexed from 1 to upper(); an index outside throws
// std::out_of_range.
template <class T> class txg_Array {
public:
    T& operator[](int i) { return items_.at(std::size_t(i - 1)); }
    const T& operator[](int i) const { return items_.at(std::size_t(i - 1)); }
    int upper() const { return int(items_.size()); }
    // ReDim Preserve: keeps the first min(old, n) items.
    void resize(int n) { items_.resize(std::size_t(n < 0 ? 0 : n)); }
    void fill(const T& value) { std::fill(items_.begin(), items_.end(), value); }

private:
    std::vector<T> items_;
};

// Column kinds.
enum : qint16 {
    txg_ReadOnly = 0,
    txg_Editable = 1,
    txg_Hidden = 2, // key columns the screen needs; after all other columns
};

// Highlight kinds.
enum : qint16 {
    txg_NoHighlight = 0,
    txg_RowHighlight = 1,
    txg_CellHighlight = 2,
};

// Colours of the grid (palette values &H02BBGGRR).
constexpr qint32 txg_Header_Colour = 0x02008000;    // green
constexpr qint32 txg_Cell_Colour = 0x02C0FFFF;      // light yellow
constexpr qint32 txg_Highlight_Colour = 0x02FFC0C0; // light blue

// Gaps in twips.
constexpr int txg_Row_Gap = 20;
constexpr int txg_Scroll_Gap = 40;

struct txg_Column {
    QString Header;
    qint16 col_type = txg_ReadOnly;
    bool Tool_Tip = false;     // each cell shows its own text as tool tip
    qint32 Default_Colour = 0; // 0: light yellow
};

struct txg_Row {
    txg_Array<qint32> Colours; // 1..Num_Cols
    qint16 Highlight_Col = -1; // cell mode: the highlighted column, -1 none
};

struct txg_Grid {
    qint16 Row_Count = -1; // -1: no rows (one blank slot)
    qint16 Num_Cols = 1;
    qint16 Vis_Rows = 0;
    qint16 Vis_Cols = 0;
    qint16 Top_Row = 1;
    qint16 Left_Col = 1;
    qint16 Sel_Row = -1;
    qint16 Sel_Col = -1;
    qint16 Highlight_Type = txg_NoHighlight;
    qint16 Highlight_Row = -1;
    bool No_VScroll_Events = false;
    bool No_HScroll_Events = false;
    bool No_Cell_Events = false;
    txg_Array<txg_Row> Rows;            // 1..n
    txg_Array<txg_Column> Cols;         // 1..Num_Cols
    txg_Array<txg_Array<QString>> Data; // Data[col][row]

    // The screen's controls (found by name at txg_Initialise when empty).
    QList<QPointer<QLineEdit>> Hdr;
    QList<QPointer<QLineEdit>> Element;
    QPointer<QScrollBar> VScroll;
    QPointer<QScrollBar> HScroll;

    // The upper bound n of Rows and of Data's row dimension.
    int lastRow() const { return Rows.upper(); }
};

// Checks and copies the column definitions (indexed from 0), empties the
// grid, and lays out and colours the boxes and the scroll bars.
void txg_Initialise(QWidget* frm, txg_Grid& grd, qint16 Highlight_Type,
                    const QList<txg_Column>& Columns);
// Empties the grid and shows it.
void txg_clear(QWidget* frm, txg_Grid& grd);
// Appends a row (values one per column, from column 1); it becomes the
// selected row. No_Redisplay skips showing the grid (bulk loads).
void txg_add_row(QWidget* frm, txg_Grid& grd, bool No_Redisplay, const QVariantList& Values);
// Inserts a row of values before Row.
void txg_insert_row(QWidget* frm, txg_Grid& grd, int Row, const QVariantList& Values);
// Replaces the texts of Row from column 1; columns without a value keep
// their texts.
void txg_amend_row(QWidget* frm, txg_Grid& grd, int Row, const QVariantList& Values);
// Deletes Row; the rows below move up.
void txg_remove_row(QWidget* frm, txg_Grid& grd, int Row);
// Colours the whole row, or one cell when Col is given.
void txg_change_colour(QWidget* frm, txg_Grid& grd, int Row, qint32 Colour,
                       std::optional<int> Col = std::nullopt);
// Highlights a row (row mode), or one cell of it (cell mode, Col given).
void txg_highlight(QWidget* frm, txg_Grid& grd, int Row, std::optional<int> Col = std::nullopt);
// Removes the highlights (and the cell highlight of Row when given).
void txg_remove_highlight(QWidget* frm, txg_Grid& grd, std::optional<int> Row = std::nullopt);
// Reads one cell and makes it the selected cell.
void txg_get_data(QWidget* frm, txg_Grid& grd, int Row, int Col, QString& Text, qint32& Colour,
                  bool& Highlighted);
// A click on cell box Index: selects its cell and toggles the highlight.
void txg_element_click(QWidget* frm, txg_Grid& grd, int Index);
// Stores the edited text of cell box Index; Old_Text gets the cell's
// previous text.
void txg_element_changed(QWidget* frm, txg_Grid& grd, int Index, QString& Old_Text);
// Scroll bar changes.
void txg_vscroll_change(QWidget* frm, txg_Grid& grd);
void txg_hscroll_change(QWidget* frm, txg_Grid& grd);
// Shows the grid with scroll and cell events ignored.
void txg_refresh(QWidget* frm, txg_Grid& grd);
// Shows the grid with cell events ignored.
void txg_redisplay(QWidget* frm, txg_Grid& grd);

// Watches the boxes and scroll bars of an initialised grid and reports
// their events by box index: a click (mouse release) on a cell box, the
// focus leaving a cell box, and the scroll bars' value changes.
class TextBoxGridEvents : public QObject {
    Q_OBJECT
public:
    TextBoxGridEvents(QWidget* frm, txg_Grid& grd, QObject* parent = nullptr);
    // Sends each event straight to its grid operation, for a screen that
    // needs nothing else done.
    void useDefaultHandlers();

signals:
    void elementClicked(int index);
    void elementLeft(int index);
    void vscrollChanged();
    void hscrollChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* frm_;
    txg_Grid& grd_;
};
