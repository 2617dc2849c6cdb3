/*
 * Keeps a table of texts, colours and highlight marks in a txg_Grid and paints a window of it onto
 * a fixed block of line edits. txg_Initialise finds and places the controls and must run before
 * the other operations. The operations then change the grid and, with few exceptions, end in
 * txg_display, which fills the boxes from the data using Top_Row and Left_Col. Input goes the
 * other way: TextBoxGridEvents turns clicks, focus changes and scroll moves into signals, and the
 * handlers map a box index back to a cell. The No_..._Events flags in the grid stop an operation's
 * own changes from coming back as user input.
 */
#include "frame/General_TextBoxGrid.h"

#include "services/Global_Libraries.h"

#include "platform/ui/colours.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/screen.h"
#include "services/Global_Error_Handling.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <exception>

namespace {

const QString ModuleTag = QStringLiteral("gentxg");

void report(qint32 errorClass, const QString& message, const QString& proc) {
    Glob_Handle_Error(errorClass, message, 16, ModuleTag, proc);
}

// Sets the chosen event flags for the length of an operation and clears
// them afterwards, whatever happens in between.
class EventFlags {
public:
    // The arguments choose which flags this scope owns; a flag not asked for is neither set nor
    // cleared. An operation names the bars it may move, and the cells when it redraws.
    EventFlags(txg_Grid& g, bool vscroll, bool hscroll, bool cells)
        : g_(g), v_(vscroll), h_(hscroll), c_(cells) {
        if (v_)
            g_.No_VScroll_Events = true;
        if (h_)
            g_.No_HScroll_Events = true;
        if (c_)
            g_.No_Cell_Events = true;
    }
    // Clears to false instead of restoring an earlier value, so scopes for the same flag must not
    // nest: the inner one would end the outer one's protection. That is why the operations share
    // helpers such as txg_reset and txg_display, which raise no flags, and do not call one
    // another.
    ~EventFlags() {
        if (v_)
            g_.No_VScroll_Events = false;
        if (h_)
            g_.No_HScroll_Events = false;
        if (c_)
            g_.No_Cell_Events = false;
    }
    // A copy's destructor would clear the flags while the original scope was still running.
    EventFlags(const EventFlags&) = delete;
    EventFlags& operator=(const EventFlags&) = delete;

private:
    txg_Grid& g_;
    bool v_, h_, c_;
};

using services::trimBlanks;

// A null or invalid value, such as an empty database field, becomes an empty cell text.
QString toText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    return v.toString();
}

// The twip geometry of a control: as placed, or taken from its pixels.
QRect twips(const QWidget* w) {
    // A placed control keeps its exact twip values; going through pixels could round them.
    if (ui::isPlaced(w))
        return ui::twipGeometry(w);
    const QRect g = w->geometry();
    return QRect(ui::pixelsToTwips(g.x()), ui::pixelsToTwips(g.y()), ui::pixelsToTwips(g.width()),
                 ui::pixelsToTwips(g.height()));
}

// A locked box is read-only but still enabled, so it can be clicked and its text selected. Without
// tabStop it takes the focus by click only and is left out of the tab order.
void setBox(QLineEdit* box, const QString& text, qint32 colour, bool locked, bool tabStop) {
    box->setText(text);
    ui::setBackColour(box, colour);
    box->setReadOnly(locked);
    box->setEnabled(true);
    box->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    box->setDragEnabled(false);
}

void findControls(QWidget* frm, txg_Grid& g) {
    if (!frm)
        return;
    // Only empty lists are searched for, so controls the screen supplied itself, or found by an
    // earlier txg_Initialise, are kept.
    if (g.Hdr.isEmpty()) {
        for (int i = 0;; ++i) {
            auto* box = frm->findChild<QLineEdit*>(QStringLiteral("txg_Hdr_%1").arg(i));
            // Numbering must run from 0 without gaps, as the search ends at the first missing
            // name: with boxes 0, 1 and 3 on the screen, only 0 and 1 are found.
            if (!box)
                break;
            g.Hdr.append(box);
        }
    }
    if (g.Element.isEmpty()) {
        for (int i = 0;; ++i) {
            auto* box = frm->findChild<QLineEdit*>(QStringLiteral("txg_Element_%1").arg(i));
            if (!box)
                break;
            g.Element.append(box);
        }
    }
    if (!g.VScroll)
        g.VScroll = frm->findChild<QScrollBar*>(QStringLiteral("txg_VScroll"));
    if (!g.HScroll)
        g.HScroll = frm->findChild<QScrollBar*>(QStringLiteral("txg_HScroll"));
}

// An emptied grid still has slot 1 in Rows and Data, so the bound of the arrays cannot tell
// whether a row exists. Row_Count decides, and with -1 no row number is valid, not even 1.
bool validRow(const txg_Grid& g, int row) {
    return g.Row_Count != -1 && row >= 1 && row <= g.Row_Count;
}

bool validCol(const txg_Grid& g, int col) {
    return col >= 1 && col <= g.Num_Cols;
}

// Overwrites every colour of the row with its column's default, so colours set earlier by
// txg_change_colour are lost. Cols and Num_Cols must be set first.
void txg_init_row_colours(txg_Grid& g, int row) {
    txg_Row& r = g.Rows[row];
    r.Colours.resize(g.Num_Cols);
    for (int c = 1; c <= g.Num_Cols; ++c) {
        const qint32 d = g.Cols[c].Default_Colour;
        r.Colours[c] = d == 0 ? txg_Cell_Colour : d;
    }
}

// Rows and each column of Data must keep the same upper bound, because a row number is used to
// index both. Change the number of rows through here, not on one array alone.
void resizeRows(txg_Grid& g, int n) {
    g.Rows.resize(n);
    for (int c = 1; c <= g.Num_Cols; ++c)
        g.Data[c].resize(n);
}

// Leaves one blank slot and Row_Count at -1. Num_Cols and Cols must already be valid, as they size
// Data and supply the colours. The scroll bars are moved here too, so callers raise the scroll
// flags first.
void txg_reset(txg_Grid& g) {
    // Resizing keeps the leading items, so going through 0 is what drops the old row with its
    // highlight mark; a plain resize to 1 would keep the first one.
    g.Rows.resize(0);
    g.Rows.resize(1);
    g.Data.resize(0);
    g.Data.resize(g.Num_Cols);
    for (int c = 1; c <= g.Num_Cols; ++c)
        g.Data[c].resize(1);
    txg_init_row_colours(g, 1);
    g.Row_Count = -1;
    g.Top_Row = 1;
    g.Left_Col = 1;
    g.Sel_Row = -1;
    g.Sel_Col = -1;
    g.Highlight_Row = -1;
    if (g.VScroll) {
        g.VScroll->setMinimum(1);
        g.VScroll->setMaximum(1);
        g.VScroll->setValue(1);
    }
    if (g.HScroll)
        g.HScroll->setValue(1);
}

struct Cell {
    int row = -1;
    int col = -1;
};

// Boxes are numbered row by row from 0. With Vis_Cols 3, Vis_Rows 4, Top_Row 5 and Left_Col 2, box
// 7 lies 7 / 3 = 2 rows down and 7 % 3 = 1 column across, which gives row 7, column 3.
Cell txg_element_to_cell(const txg_Grid& g, int index) {
    Cell cell;
    if (g.Row_Count == -1 || g.Vis_Cols <= 0 || index < 0 || index >= g.Vis_Rows * g.Vis_Cols)
        return cell;
    const int row = g.Top_Row + index / g.Vis_Cols;
    // Both parts stay -1 when the box lies below the last row.
    if (row > g.Row_Count)
        return cell;
    cell.row = row;
    const int col = g.Left_Col + index % g.Vis_Cols;
    // Right of the last column only col is -1 while row stays valid. txg_display relies on this to
    // carry the row highlight across such boxes; the click and change handlers need both parts and
    // test both.
    cell.col = col > g.Num_Cols ? -1 : col;
    return cell;
}

// Paints from the grid only and changes neither the data nor the scroll bars. Whatever is in a box
// is overwritten, so an edit has to reach Data through txg_element_changed before the next call.
void txg_display(txg_Grid& g) {
    for (int h = 0; h < g.Hdr.size(); ++h) {
        QLineEdit* box = g.Hdr.at(h);
        if (!box)
            continue;
        const int c = g.Left_Col + h;
        const bool shown = c <= g.Num_Cols && g.Cols[c].col_type != txg_Hidden;
        box->setText(shown ? g.Cols[c].Header : QString());
    }
    for (int i = 0; i < g.Element.size(); ++i) {
        QLineEdit* box = g.Element.at(i);
        if (!box)
            continue;
        // Each box starts blank, locked and without tool tip, because before a scroll or a removal
        // it may have shown an editable or coloured cell. The steps below add only what the
        // present cell needs.
        setBox(box, QString(), txg_Cell_Colour, true, false);
        box->setToolTip(QString());
        const Cell cell = txg_element_to_cell(g, i);
        if (cell.row == -1)
            continue;
        if (cell.col != -1 && g.Cols[cell.col].col_type != txg_Hidden) {
            const txg_Column& col = g.Cols[cell.col];
            const txg_Row& row = g.Rows[cell.row];
            box->setText(g.Data[cell.col][cell.row]);
            // The stored colour is the base and a highlight is painted over it without being
            // stored, so removing the highlight brings the cell's own colour back.
            qint32 colour = row.Colours[cell.col];
            if (g.Highlight_Type == txg_CellHighlight && row.Highlight_Col == cell.col)
                colour = txg_Highlight_Colour;
            ui::setBackColour(box, colour);
            if (col.col_type == txg_Editable) {
                box->setReadOnly(false);
                box->setFocusPolicy(Qt::StrongFocus);
            }
            if (col.Tool_Tip)
                box->setToolTip(box->text());
        }
        // Stands outside the column test on purpose of effect: boxes of hidden columns and boxes
        // past the last column are coloured too, so the bar runs over the full width of the
        // window.
        if (g.Highlight_Type == txg_RowHighlight && cell.row == g.Highlight_Row)
            ui::setBackColour(box, txg_Highlight_Colour);
    }
}

// Stores the values into the row from column 1; values beyond the last
// column are reported and dropped.
void storeValues(txg_Grid& g, int row, const QVariantList& values, const QString& proc) {
    // Values count from 0 and columns from 1, so value k goes to column k + 1. With fewer values
    // than columns the remaining cells are not touched; callers that need them empty clear them
    // first. Each surplus value gives its own report.
    for (int k = 0; k < values.size(); ++k) {
        if (k < g.Num_Cols) {
            g.Data[k + 1][row] = toText(values.at(k));
        } else {
            report(Err_Programming,
                   QStringLiteral("Programming Error - too much or too little data for a row"),
                   proc);
        }
    }
}

void reportUnexpected(const std::exception& e, const QString& proc) {
    ui::pendingError().setFrom(e);
    Glob_Handle_Error(Err_Runtime, QStringLiteral("Unexpected error"), 0,
                      QStringLiteral("TextBoxGrid"), proc);
}

} // namespace

void txg_Initialise(QWidget* frm, txg_Grid& grd, qint16 Highlight_Type,
                    const QList<txg_Column>& Columns) {
    // Setting ranges and values makes the bars emit valueChanged, and a TextBoxGridEvents may
    // already be connected when a grid is initialised again.
    EventFlags flags(grd, true, true, true);
    findControls(frm, grd);

    if (Highlight_Type < 0 || Highlight_Type > 2) {
        report(Err_Programming, QStringLiteral("Programming Error - invalid highlight type"),
               QStringLiteral("txg_Initialise"));
        Highlight_Type = txg_NoHighlight;
    }
    grd.Highlight_Type = Highlight_Type;

    int hiddenCols = 0;
    // Emptied first so that no definition of an earlier set-up survives. At least one default
    // column remains, which keeps Cols in step with Num_Cols = 1 when no columns are given.
    grd.Cols.resize(0);
    grd.Cols.resize(std::max<int>(1, int(Columns.size())));
    for (int i = 0; i < Columns.size(); ++i) {
        txg_Column col = Columns.at(i);
        col.Header = services::trimBlanks(col.Header);
        // The reports in this loop do not end the set-up; the column is stored as it came. A type
        // outside 0 to 2 is neither hidden nor editable for txg_display, so it is shown read-only.
        if (col.col_type < 0 || col.col_type > 2) {
            report(Err_Programming,
                   QStringLiteral("Programming Error - invalid col_type at ") + QString::number(i),
                   QStringLiteral("txg_initialise 2"));
        }
        // Hidden columns must come last because the horizontal range is worked out as Num_Cols -
        // hiddenCols: 5 columns with the last 2 hidden give scroll positions 1 to 3.
        if (col.col_type == txg_Hidden) {
            ++hiddenCols;
        } else if (hiddenCols > 0) {
            report(Err_Programming,
                   QStringLiteral(
                       "Programming Error - cannot have a visible column after an invisible one!"),
                   QStringLiteral("txg_initialise 3"));
        }
        grd.Cols[i + 1] = col;
    }
    if (Columns.isEmpty()) {
        report(Err_Programming, QStringLiteral("Programming Error - less than one column"),
               QStringLiteral("txg_initialise 4"));
        grd.Num_Cols = 1;
    } else {
        grd.Num_Cols = qint16(Columns.size());
    }

    // The number of header boxes sets the width of the window, whatever the number of data
    // columns. Cols and Num_Cols have to be complete before txg_reset uses them.
    grd.Vis_Cols = qint16(grd.Hdr.size());
    txg_reset(grd);

    // Header boxes: one row, all as high as the first.
    const int hdrHeight = grd.Hdr.isEmpty() || !grd.Hdr.at(0) ? 0 : twips(grd.Hdr.at(0)).height();
    // Headers are placed before the cells, since each cell box takes its left edge, width and
    // height from the header row.
    for (int i = 0; i < grd.Hdr.size(); ++i) {
        QLineEdit* box = grd.Hdr.at(i);
        if (!box)
            continue;
        const QRect r = twips(box);
        ui::place(box, r.x(), r.y(), r.width(), hdrHeight);
        setBox(box, i + 1 <= grd.Num_Cols ? grd.Cols[i + 1].Header : QString(), txg_Header_Colour,
               false, false);
    }

    // Cell boxes: Vis_Rows rows under the headers.
    const int boxes = int(grd.Element.size());
    grd.Vis_Rows = grd.Vis_Cols > 0 ? qint16(boxes / grd.Vis_Cols) : 0;
    // The division drops an incomplete last row: 13 boxes under 4 headers give 3 rows, and 12 < 13
    // is reported. The box left over is not placed below and never maps to a cell.
    if (grd.Vis_Rows * grd.Vis_Cols < boxes) {
        report(Err_Programming,
               QStringLiteral(
                   "Programming Error - wrong number of txg_elements for number of txg_hdrs"),
               QStringLiteral("txg_initialise 5"));
    }
    for (int r = 1; r <= grd.Vis_Rows; ++r) {
        for (int c = 0; c < grd.Vis_Cols; ++c) {
            QLineEdit* box = grd.Element.at((r - 1) * grd.Vis_Cols + c);
            QLineEdit* hdr = grd.Hdr.at(c);
            if (!box || !hdr)
                continue;
            const QRect h = twips(hdr);
            // Row r lies r steps below the header, a step being the height plus the gap. With a
            // height of 300 and the gap of 20, the rows start 320, 640 and 960 twips below the
            // header's top.
            ui::place(box, h.x(), h.y() + r * (hdrHeight + txg_Row_Gap), h.width(), hdrHeight);
            ui::setBackColour(box, txg_Cell_Colour);
            box->setText(QString());
        }
    }

    // Scroll bars beside and below the cells.
    const int shownBoxes = grd.Vis_Rows * grd.Vis_Cols;
    // The first and the last used box span the cell area, and both bars are measured from them, so
    // this has to follow the placing of the cells.
    if (shownBoxes > 0 && grd.Element.at(0) && grd.Element.at(shownBoxes - 1)) {
        const QRect first = twips(grd.Element.at(0));
        const QRect last = twips(grd.Element.at(shownBoxes - 1));
        const QRect lastHdr = twips(grd.Hdr.at(grd.Vis_Cols - 1));
        int vWidth = 0;
        if (grd.VScroll) {
            vWidth = twips(grd.VScroll).width();
            // A bar without a width of its own takes the one its style suggests.
            if (vWidth <= 0)
                vWidth = ui::pixelsToTwips(grd.VScroll->sizeHint().width());
            // The height reaches from the top of the first cell to the bottom of the last: with
            // cells starting at 320, 640 and 960 and 300 high, it is 960 + 300 - 320 = 940.
            ui::place(grd.VScroll, lastHdr.x() + lastHdr.width() + txg_Scroll_Gap, first.y(),
                      vWidth, last.y() + hdrHeight - first.y());
        }
        if (grd.HScroll) {
            // vWidth serves as the thickness of the horizontal bar as well, so both bars match.
            // Only when there is no usable vertical width is the bar's own size hint taken.
            if (vWidth <= 0)
                vWidth = ui::pixelsToTwips(grd.HScroll->sizeHint().height());
            ui::place(grd.HScroll, first.x(), last.y() + last.height() + txg_Scroll_Gap,
                      last.x() + last.width() - first.x(), vWidth);
        }
    }

    const int visibleCols = grd.Num_Cols - hiddenCols;
    if (grd.VScroll) {
        grd.VScroll->setSingleStep(1);
        // A page is one window of rows; the minimum of 1 keeps paging working when there are no
        // cell boxes.
        grd.VScroll->setPageStep(std::max<int>(1, grd.Vis_Rows));
    }
    if (grd.HScroll) {
        grd.HScroll->setMinimum(1);
        // The range ends at the last visible column, not at the last full window, so that column
        // can be scrolled to the left edge, with blank boxes beside it.
        grd.HScroll->setMaximum(std::max(1, visibleCols));
        grd.HScroll->setSingleStep(1);
        grd.HScroll->setPageStep(std::max<int>(1, grd.Vis_Cols));
    }

    // Scrolling sideways is offered only when the visible columns do not fit. If they fit,
    // Left_Col stays 1, so screen column i always stands for definition i and the boxes of hidden
    // columns can be taken away for good.
    if (grd.Vis_Cols < visibleCols) {
        if (grd.HScroll)
            grd.HScroll->setVisible(true);
    } else {
        if (grd.HScroll)
            grd.HScroll->setVisible(false);
        // A screen column whose own definition is a key column is never shown.
        for (int i = 0; i < grd.Vis_Cols && i < Columns.size(); ++i) {
            if (Columns.at(i).col_type != txg_Hidden)
                continue;
            if (grd.Hdr.at(i))
                grd.Hdr.at(i)->setVisible(false);
            // Steps down one screen column: with 4 header boxes and i = 3 it reaches boxes 3, 7
            // and 11.
            for (int k = i; k < boxes; k += grd.Vis_Cols) {
                if (grd.Element.at(k))
                    grd.Element.at(k)->setVisible(false);
            }
        }
    }
}

// Column definitions, highlight type and the layout stay as they are, so rows can be added again
// without another txg_Initialise.
void txg_clear(QWidget*, txg_Grid& grd) {
    EventFlags flags(grd, true, true, true);
    txg_reset(grd);
    txg_display(grd);
}

void txg_add_row(QWidget*, txg_Grid& grd, bool No_Redisplay, const QVariantList& Values) {
    EventFlags flags(grd, true, false, true);
    int row;
    // The first row goes into the blank slot that an empty grid keeps, so nothing is resized.
    // Later rows extend the arrays by one and raise the bar's maximum with them, which keeps the
    // last row reachable.
    if (grd.Row_Count == -1) {
        row = 1;
        for (int c = 1; c <= grd.Num_Cols; ++c)
            grd.Data[c][1].clear();
    } else {
        row = grd.lastRow() + 1;
        resizeRows(grd, row);
        if (grd.VScroll)
            grd.VScroll->setMaximum(row);
    }
    grd.Row_Count = qint16(row);
    txg_init_row_colours(grd, row);
    // A row slot used before (the blank slot of an emptied grid) must not
    // bring its old cell highlight into the new row.
    grd.Rows[row].Highlight_Col = -1;
    // Must follow the resize and the clearing above: it writes straight into the slot, and a short
    // list of values leaves the other cells as they are.
    storeValues(grd, row, Values, QStringLiteral("txg_add_row"));
    grd.Sel_Row = qint16(row);
    grd.Sel_Col = grd.Num_Cols;
    if (!No_Redisplay)
        txg_display(grd);
}

// Row must already exist, so an empty grid is refused and a row cannot be inserted after the last
// one; txg_add_row covers both cases. The selection is dropped even when the row number is
// refused.
void txg_insert_row(QWidget*, txg_Grid& grd, int Row, const QVariantList& Values) {
    grd.Sel_Row = -1;
    grd.Sel_Col = -1;
    if (!validRow(grd, Row)) {
        report(Err_Grid_Index, QStringLiteral("Programming Error - invalid row number"),
               QStringLiteral("txg_insert_row"));
        return;
    }
    EventFlags flags(grd, true, false, true);
    try {
        const int last = grd.lastRow();
        resizeRows(grd, last + 1);
        txg_init_row_colours(grd, last + 1);
        grd.Row_Count = qint16(last + 1);
        if (grd.VScroll)
            grd.VScroll->setMaximum(grd.VScroll->maximum() + 1);
        // Copies from the bottom up so that no row is overwritten before it has moved: inserting
        // at 2 in a grid of 3 moves 3 to 4, then 2 to 3. Colours and the cell highlight travel
        // inside txg_Row.
        for (int r = last; r >= Row; --r) {
            grd.Rows[r + 1] = grd.Rows[r];
            for (int c = 1; c <= grd.Num_Cols; ++c)
                grd.Data[c][r + 1] = grd.Data[c][r];
        }
        // Highlight_Row is a row number kept outside Rows, so it has to be shifted by hand to stay
        // on the same data: inserting at 2 turns a highlight on 3 into 4.
        if (grd.Highlight_Row != -1 && grd.Highlight_Row >= Row)
            ++grd.Highlight_Row;
        // The new row starts empty: the texts of the row that moved down
        // must not show through where fewer values are given.
        for (int c = 1; c <= grd.Num_Cols; ++c)
            grd.Data[c][Row].clear();
        storeValues(grd, Row, Values, QStringLiteral("txg_insert_row"));
        // Slot Row still holds the colours and the cell highlight of the row that moved down, so
        // both are reset for the new one.
        txg_init_row_colours(grd, Row);
        grd.Rows[Row].Highlight_Col = -1;
        txg_display(grd);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("txg_Insert_Row"));
    }
}

// Only texts change; colours and highlights stay. Unlike the insert and remove operations, an
// invalid row is ignored without a report.
void txg_amend_row(QWidget*, txg_Grid& grd, int Row, const QVariantList& Values) {
    EventFlags flags(grd, false, false, true);
    if (!validRow(grd, Row))
        return;
    storeValues(grd, Row, Values, QStringLiteral("txg_amend_row"));
    grd.Sel_Row = qint16(Row);
    grd.Sel_Col = grd.Num_Cols;
    txg_display(grd);
}

void txg_remove_row(QWidget*, txg_Grid& grd, int Row) {
    grd.Sel_Row = -1;
    grd.Sel_Col = -1;
    if (!validRow(grd, Row)) {
        report(Err_Grid_Index, QStringLiteral("Programming Error - invalid row number"),
               QStringLiteral("txg_remove_row"));
        return;
    }
    EventFlags flags(grd, true, false, true);
    try {
        const int last = grd.lastRow();
        // Copies from the top down, the reverse of an insert: removing 2 of 4 moves 3 to 2, then 4
        // to 3. The duplicate left in slot 4 is cut off by the resize below.
        for (int r = Row; r < last; ++r) {
            grd.Rows[r] = grd.Rows[r + 1];
            for (int c = 1; c <= grd.Num_Cols; ++c)
                grd.Data[c][r] = grd.Data[c][r + 1];
        }
        // The last remaining row is blanked instead of cut off, because txg_add_row expects slot 1
        // to exist when Row_Count is -1.
        if (last == 1) {
            for (int c = 1; c <= grd.Num_Cols; ++c)
                grd.Data[c][1].clear();
            grd.Rows[1].Highlight_Col = -1;
            grd.Row_Count = -1;
            if (grd.VScroll)
                grd.VScroll->setMaximum(grd.VScroll->minimum());
        } else {
            resizeRows(grd, last - 1);
            grd.Row_Count = qint16(last - 1);
            if (grd.VScroll)
                grd.VScroll->setMaximum(grd.VScroll->maximum() - 1);
        }
        // The highlight goes with its row or follows its data up: after removing row 2, a
        // highlight on 4 becomes 3, one on 2 becomes -1, and one on 1 stays.
        if (grd.Highlight_Row == Row)
            grd.Highlight_Row = -1;
        else if (grd.Highlight_Row > Row)
            --grd.Highlight_Row;
        // Keep the window on the data: scrolled to the end, the top row
        // would otherwise point past the last row and show nothing.
        const int maxTop = grd.Row_Count == -1 ? 1 : grd.Row_Count;
        // Lowering the maximum may move the bar's value, but No_VScroll_Events is set, so
        // txg_vscroll_change does not pass that on to Top_Row.
        if (grd.Top_Row > maxTop)
            grd.Top_Row = qint16(maxTop);
        txg_display(grd);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("txg_remove_Row"));
    }
}

// The colour belongs to the data row, so it follows the row through scrolling, inserting and
// removing. A highlighted cell goes on showing the highlight colour until the mark is removed.
void txg_change_colour(QWidget*, txg_Grid& grd, int Row, qint32 Colour, std::optional<int> Col) {
    EventFlags flags(grd, false, false, true);
    if (!validRow(grd, Row)) {
        report(Err_Programming, QStringLiteral("Programming Error - invalid row number"),
               QStringLiteral("txg_change_colour"));
        return;
    }
    if (Col) {
        if (!validCol(grd, *Col)) {
            report(Err_Programming, QStringLiteral("Programming Error - invalid column number"),
                   QStringLiteral("txg_change_colour 2"));
            return;
        }
        grd.Rows[Row].Colours[*Col] = Colour;
    } else {
        grd.Rows[Row].Colours.fill(Colour);
    }
    txg_display(grd);
}

void txg_highlight(QWidget*, txg_Grid& grd, int Row, std::optional<int> Col) {
    EventFlags flags(grd, false, false, true);
    if (!validRow(grd, Row)) {
        grd.Sel_Row = -1;
        return;
    }
    if (Col) {
        if (!validCol(grd, *Col)) {
            report(Err_Grid_Index, QStringLiteral("Programming Error - invalid column number"),
                   QStringLiteral("txg_highlight"));
            grd.Sel_Col = -1;
            return;
        }
        // Each row holds its own Highlight_Col, so several rows can have one marked cell each, and
        // a new mark replaces only the one in the same row. In the other modes a call with Col
        // changes nothing.
        if (grd.Highlight_Type == txg_CellHighlight) {
            grd.Rows[Row].Highlight_Col = qint16(*Col);
            grd.Sel_Row = qint16(Row);
            grd.Sel_Col = qint16(*Col);
            txg_display(grd);
        }
        return;
    }
    // One Highlight_Row serves the whole grid, so highlighting a row releases the one before it.
    if (grd.Highlight_Type == txg_RowHighlight) {
        grd.Highlight_Row = qint16(Row);
        grd.Sel_Row = qint16(Row);
        grd.Sel_Col = 1;
    }
    txg_display(grd);
}

void txg_remove_highlight(QWidget*, txg_Grid& grd, std::optional<int> Row) {
    EventFlags flags(grd, false, false, true);
    grd.Sel_Row = -1;
    grd.Sel_Col = -1;
    grd.Highlight_Row = -1;
    if (Row) {
        if (!validRow(grd, *Row)) {
            report(Err_Grid_Index, QStringLiteral("Programming Error - invalid row number"),
                   QStringLiteral("txg_remove_highlight"));
            return;
        }
        // Cell marks are kept per row, so only the mark of the given row goes; without Row the
        // cell marks of all rows stay.
        grd.Rows[*Row].Highlight_Col = -1;
    }
    txg_display(grd);
}

void txg_get_data(QWidget*, txg_Grid& grd, int Row, int Col, QString& Text, qint32& Colour,
                  bool& Highlighted) {
    // The results are cleared before the checks, so a refused call hands back an empty text, 0 and
    // false and not the caller's old values.
    Text.clear();
    Colour = 0;
    Highlighted = false;
    if (!validRow(grd, Row)) {
        report(Err_Grid_Index, QStringLiteral("Programming Error - invalid row number"),
               QStringLiteral("txg_get_data"));
        grd.Sel_Row = -1;
        return;
    }
    if (!validCol(grd, Col)) {
        report(Err_Grid_Index, QStringLiteral("Programming Error - invalid column number"),
               QStringLiteral("txg_get_data 2"));
        grd.Sel_Col = -1;
        return;
    }
    Text = grd.Data[Col][Row];
    // This is the cell's stored colour. While the cell is highlighted the screen shows another
    // one, which the caller learns from Highlighted.
    Colour = grd.Rows[Row].Colours[Col];
    Highlighted = grd.Rows[Row].Highlight_Col == Col || grd.Highlight_Row == Row;
    grd.Sel_Row = qint16(Row);
    grd.Sel_Col = qint16(Col);
}

void txg_element_click(QWidget*, txg_Grid& grd, int Index) {
    if (grd.No_Cell_Events)
        return;
    const Cell cell = txg_element_to_cell(grd, Index);
    // Clicks on blank boxes below the last row or right of the last column leave selection and
    // highlight unchanged.
    if (cell.row == -1 || cell.col == -1)
        return;
    EventFlags flags(grd, false, false, true);
    grd.Sel_Row = qint16(cell.row);
    grd.Sel_Col = qint16(cell.col);
    if (grd.Highlight_Type == txg_RowHighlight) {
        // A second click on the highlighted row turns the highlight off; a click on another row
        // moves it there.
        grd.Highlight_Row = grd.Highlight_Row == cell.row ? -1 : qint16(cell.row);
    } else if (grd.Highlight_Type == txg_CellHighlight) {
        qint16& h = grd.Rows[cell.row].Highlight_Col;
        // The toggle works within the row: with column 2 marked, a click on column 3 moves the
        // mark to 3, and another click on 3 sets it to -1.
        h = h == cell.col ? -1 : qint16(cell.col);
    }
    txg_display(grd);
}

// The index is turned into a cell with the present Top_Row and Left_Col, so it has to be called
// while the box still shows the cell that was edited.
void txg_element_changed(QWidget*, txg_Grid& grd, int Index, QString& Old_Text) {
    if (grd.No_Cell_Events)
        return;
    const Cell cell = txg_element_to_cell(grd, Index);
    QLineEdit* box =
        Index >= 0 && Index < grd.Element.size() ? grd.Element.at(Index).data() : nullptr;
    // There is no cell behind the box, so its text is wiped and nothing is stored.
    if (cell.row == -1 || cell.col == -1) {
        if (box) {
            EventFlags flags(grd, false, false, true);
            box->setText(QString());
        }
        Old_Text.clear();
        return;
    }
    grd.Sel_Row = qint16(cell.row);
    grd.Sel_Col = qint16(cell.col);
    // The old text is taken before the cell is overwritten, so the caller can compare the two or
    // put it back. Nothing is redrawn, as the box already shows the new text.
    Old_Text = grd.Data[cell.col][cell.row];
    if (box)
        grd.Data[cell.col][cell.row] = box->text();
}

void txg_vscroll_change(QWidget*, txg_Grid& grd) {
    // An empty grid keeps Top_Row at 1. The flag test skips the changes that the grid's own
    // operations make to the bar.
    if (grd.No_VScroll_Events || grd.Row_Count == -1 || !grd.VScroll)
        return;
    EventFlags flags(grd, false, false, true);
    // The bar's value is used directly as a row number, which is why its range starts at 1 and its
    // maximum is moved along with the number of rows.
    grd.Top_Row = qint16(grd.VScroll->value());
    txg_display(grd);
}

void txg_hscroll_change(QWidget*, txg_Grid& grd) {
    if (grd.No_HScroll_Events || !grd.HScroll)
        return;
    EventFlags flags(grd, false, false, true);
    // Left_Col is the data column shown in the first screen column: at value 3, header box 0 shows
    // column 3 and box 1 column 4.
    grd.Left_Col = qint16(grd.HScroll->value());
    txg_display(grd);
}

void txg_refresh(QWidget*, txg_Grid& grd) {
    EventFlags flags(grd, true, false, true);
    txg_display(grd);
}

void txg_redisplay(QWidget*, txg_Grid& grd) {
    EventFlags flags(grd, false, false, true);
    txg_display(grd);
}

// --- Events ------------------------------------------------------------------

TextBoxGridEvents::TextBoxGridEvents(QWidget* frm, txg_Grid& grd, QObject* parent)
    : QObject(parent ? parent : frm), frm_(frm), grd_(grd) {
    // Only the boxes and bars known at this moment are watched, so create this object after
    // txg_Initialise or after filling the lists by hand. It keeps a reference to the grid, which
    // must live at least as long.
    for (const auto& box : grd_.Element) {
        if (box)
            box->installEventFilter(this);
    }
    if (grd_.VScroll)
        connect(grd_.VScroll, &QScrollBar::valueChanged, this, [this] { emit vscrollChanged(); });
    if (grd_.HScroll)
        connect(grd_.HScroll, &QScrollBar::valueChanged, this, [this] { emit hscrollChanged(); });
}

// Call it once per object: a second call would connect everything twice, and each click would then
// toggle the highlight on and straight off again.
void TextBoxGridEvents::useDefaultHandlers() {
    connect(this, &TextBoxGridEvents::elementClicked, this,
            [this](int i) { txg_element_click(frm_, grd_, i); });
    connect(this, &TextBoxGridEvents::elementLeft, this, [this](int i) {
        QString old;
        // The signature requires a place for the previous text, which the default handling does
        // not use.
        txg_element_changed(frm_, grd_, i, old);
    });
    connect(this, &TextBoxGridEvents::vscrollChanged, this,
            [this] { txg_vscroll_change(frm_, grd_); });
    connect(this, &TextBoxGridEvents::hscrollChanged, this,
            [this] { txg_hscroll_change(frm_, grd_); });
}

bool TextBoxGridEvents::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The grid belongs to the screen: once the screen is going (the focus
    // leaving a box as it is taken down), there is no grid to tell.
    if ((type == QEvent::MouseButtonRelease || type == QEvent::FocusOut) &&
        !ui::isScreenGoing(static_cast<QWidget*>(watched))) {
        int index = -1;
        for (int i = 0; i < grd_.Element.size(); ++i) {
            // The position in Element is the box index that the signals carry and that
            // txg_element_to_cell expects.
            if (grd_.Element.at(i) == watched) {
                index = i;
                break;
            }
        }
        if (index >= 0) {
            if (type == QEvent::MouseButtonRelease) {
                emit elementClicked(index);
            } else {
                // Only the focus moving to another control is a leave; a
                // window or popup taking the focus for a moment is not.
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    emit elementLeft(index);
            }
        }
    }
    // The event is only observed: it goes on to the box, which still does its own mouse and focus
    // handling.
    return QObject::eventFilter(watched, event);
}
