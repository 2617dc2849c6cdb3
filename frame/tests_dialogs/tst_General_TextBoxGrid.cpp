/*
 * Tests the txg_ functions, which show a table of texts in a fixed set of line edits and two
 * scroll bars found by their object names. GridHost builds those controls, txg_Initialise lays
 * them out and sets up the txg_Grid, and the row functions change its Data and Rows, from which a
 * window starting at Top_Row and Left_Col is copied into the boxes. TextBoxGridEvents passes
 * clicks, scrolling and edits on to the same functions. Rows and columns count from 1 and Data is
 * indexed by column first, while boxes count from 0, row after row: with four headers, row r and
 * column c is box (r - 1) * 4 + c - 1. The No_..._Events flags make the grid ignore events of its
 * own making and must be down again after a call.
 */
#include "frame/General_TextBoxGrid.h"
#include "services/Globals.h"
#include "frame/tests_dialogs/qstring_print.h"
#include "platform/ui/colours.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/uitest.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// These texts are compared whole with the boxes shown, so they must match the grid's wording to
// the letter.
const QString BadRow = QStringLiteral("Programming Error - invalid row number");
const QString BadCol = QStringLiteral("Programming Error - invalid column number");
const QString TooMuch = QStringLiteral("Programming Error - too much or too little data for a row");

// A screen with header boxes in one row at (120 + 1000 i, 300), 1000 x 285
// twips, cell boxes anywhere, and the two scroll bars.
class GridHost {
public:
    GridHost(int headers, int cells) : w(std::make_unique<QWidget>()) {
        addControls(w.get(), headers, cells);
    }
    // Static, so that GridScreen can put the same controls on a screen of its own.
    static void addControls(QWidget* w, int headers, int cells) {
        for (int i = 0; i < headers; ++i) {
            auto* e = new QLineEdit(w);
            // The number in the name is the only link between a box and its place in the grid; the
            // numbers must run from 0 without gaps.
            e->setObjectName(QStringLiteral("txg_Hdr_%1").arg(i));
            ui::place(e, 120 + 1000 * i, 300, 1000, 285);
        }
        for (int i = 0; i < cells; ++i) {
            auto* e = new QLineEdit(w);
            e->setObjectName(QStringLiteral("txg_Element_%1").arg(i));
            // Size and place are of no account here, because txg_Initialise moves the cells under
            // their headers.
            ui::place(e, 0, 0, 500, 200);
        }
        auto* v = new QScrollBar(Qt::Vertical, w);
        v->setObjectName(QStringLiteral("txg_VScroll"));
        ui::place(v, 0, 0, 255, 1000);
        auto* h = new QScrollBar(Qt::Horizontal, w);
        h->setObjectName(QStringLiteral("txg_HScroll"));
        ui::place(h, 0, 0, 1000, 255);
    }
    QLineEdit* hdr(int i) const {
        return w->findChild<QLineEdit*>(QStringLiteral("txg_Hdr_%1").arg(i));
    }
    QLineEdit* cell(int i) const {
        return w->findChild<QLineEdit*>(QStringLiteral("txg_Element_%1").arg(i));
    }
    QScrollBar* vbar() const { return w->findChild<QScrollBar*>(QStringLiteral("txg_VScroll")); }
    QScrollBar* hbar() const { return w->findChild<QScrollBar*>(QStringLiteral("txg_HScroll")); }

    std::unique_ptr<QWidget> w;
    txg_Grid g;
};

// Makes n columns of which the last hiddenAtEnd are hidden: columns(9, 1) hides only column 9,
// since 9 > 9 - 1. Hidden columns have to come last, as a visible one after them is reported as
// misuse.
QList<txg_Column> columns(int n, int hiddenAtEnd = 0, qint16 type = txg_ReadOnly) {
    QList<txg_Column> cols;
    for (int i = 1; i <= n; ++i) {
        txg_Column c;
        // The blanks around the header are there to be trimmed by txg_Initialise.
        c.Header = QStringLiteral("  C%1 ").arg(i);
        c.col_type = i > n - hiddenAtEnd ? qint16(txg_Hidden) : type;
        cols << c;
    }
    return cols;
}

// Each text names the row and column it was made for, such as r2c3, so a misplaced value shows
// where it came from.
QVariantList rowValues(int row, int n) {
    QVariantList v;
    for (int c = 1; c <= n; ++c)
        v << QStringLiteral("r%1c%2").arg(row).arg(c);
    return v;
}

class TextBoxGridTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // InsertRowRefusesAnInvalidRow points this global at a file in its own folder, so it is
        // emptied before a test starts.
        Glob_Log_File.clear();
    }

    // 4 columns, 4 header boxes, 5 visible rows.
    void initSmall(GridHost& h, qint16 highlight, int rows) {
        // The rows go in with the redisplay held back and a single refresh at the end brings them
        // into the boxes.
        txg_Initialise(h.w.get(), h.g, highlight, columns(4));
        txg_clear(h.w.get(), h.g);
        for (int r = 1; r <= rows; ++r)
            txg_add_row(h.w.get(), h.g, true, rowValues(r, 4));
        txg_refresh(h.w.get(), h.g);
    }

    // Asserts that exactly these messages were shown, each as a critical box.
    void expectBoxes(const QStringList& texts) {
        EXPECT_EQ(boxes.boxTexts(), texts);
        for (const auto& b : boxes.boxes())
            EXPECT_EQ(b.style, 16) << b.text.toStdString();
        // The boxes are forgotten once checked, so a later check in the same test counts only new
        // ones.
        boxes.clear();
    }
};

TEST_F(TextBoxGridTest, InitialiseLaysOutHeadersCellsAndBars) {
    GridHost h(4, 20);
    txg_Initialise(h.w.get(), h.g, txg_RowHighlight, columns(4));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // 20 cells under 4 headers make 5 rows.
    EXPECT_EQ(h.g.Vis_Rows, 5);
    EXPECT_EQ(h.g.Vis_Cols, 4);
    EXPECT_EQ(h.g.Num_Cols, 4);
    // An empty grid has the count -1 and not 0, although it keeps one blank row for the first data
    // to go into.
    EXPECT_EQ(h.g.Row_Count, -1);
    EXPECT_EQ(h.g.Cols[1].Header, QStringLiteral("C1")); // trimmed
    EXPECT_EQ(h.hdr(2)->text(), QStringLiteral("C3"));
    EXPECT_EQ(ui::backColour(h.hdr(0)), txg_Header_Colour);
    // A header takes the focus by a click but is left out of the Tab order.
    EXPECT_EQ(h.hdr(0)->focusPolicy(), Qt::ClickFocus);

    // Box 9: visible row 2 (from 0) under header 1.
    EXPECT_EQ(ui::twipGeometry(h.cell(9)), QRect(1120, 300 + 3 * (285 + 20), 1000, 285));
    EXPECT_EQ(ui::backColour(h.cell(9)), txg_Cell_Colour);
    // Bars: 40 twips right of the last header, and below the last cell.
    const QRect v = ui::twipGeometry(h.vbar());
    // Rows lie 285 + 20 = 305 twips apart, so the first is at 605 and the fifth at 1825, ending at
    // 2110. The vertical bar spans 605 to 2110, a height of 1505, and the horizontal one starts 40
    // below, at 2150.
    EXPECT_EQ(v, QRect(4120 + 40, 605, 255, 300 + 5 * 305 + 285 - 605));
    EXPECT_EQ(ui::twipGeometry(h.hbar()), QRect(120, 300 + 5 * 305 + 285 + 40, 4000, 255));
    EXPECT_EQ(h.vbar()->pageStep(), 5);
    EXPECT_FALSE(h.hbar()->isVisibleTo(h.w.get())); // all four columns fit
    EXPECT_FALSE(h.g.No_Cell_Events || h.g.No_VScroll_Events || h.g.No_HScroll_Events);
}

TEST_F(TextBoxGridTest, InitialiseReportsMisuse) {
    struct Case {
        const char* name;
        int headers, cells;
        qint16 highlight;
        QList<txg_Column> cols;
        QStringList messages;
        qint16 wantHighlight;
        qint16 wantCols;
    };
    // The message counts columns from 0: the second one, badType[1], is reported as being at 1.
    QList<txg_Column> badType = columns(3);
    badType[1].col_type = 5;
    // Hiding the second of three columns leaves the third visible behind it.
    QList<txg_Column> visibleAfterHidden = columns(3);
    visibleAfterHidden[1].col_type = txg_Hidden;
    // Misuse is reported but the grid still gets usable values: highlight type 3 falls back to 0,
    // and an empty column list counts as one column.
    const QList<Case> cases = {
        {"highlight type",
         4,
         20,
         3,
         columns(4),
         {QStringLiteral("Programming Error - invalid highlight type")},
         0,
         4},
        {"col_type",
         3,
         15,
         1,
         badType,
         {QStringLiteral("Programming Error - invalid col_type at 1")},
         1,
         3},
        {"visible after hidden",
         3,
         15,
         1,
         visibleAfterHidden,
         {QStringLiteral(
             "Programming Error - cannot have a visible column after an invisible one!")},
         1,
         3},
        {"no columns",
         4,
         20,
         0,
         {},
         {QStringLiteral("Programming Error - less than one column")},
         0,
         1},
        {"22 cells",
         4,
         22,
         0,
         columns(4),
         {QStringLiteral(
             "Programming Error - wrong number of txg_elements for number of txg_hdrs")},
         0,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.messages.size(); ++i)
            boxes.queueAnswer(1);
        GridHost h(c.headers, c.cells);
        txg_Initialise(h.w.get(), h.g, c.highlight, c.cols);
        expectBoxes(c.messages);
        EXPECT_EQ(h.g.Highlight_Type, c.wantHighlight);
        EXPECT_EQ(h.g.Num_Cols, c.wantCols);
        // The row count is rounded down, so 22 cells under 4 headers give 5 rows just as 20 do.
        EXPECT_EQ(h.g.Vis_Rows, 5);
        // The flags must be down after a reported error too, or the grid would go on ignoring
        // clicks and scrolling.
        EXPECT_FALSE(h.g.No_Cell_Events || h.g.No_VScroll_Events || h.g.No_HScroll_Events);
    }
}

TEST_F(TextBoxGridTest, HiddenKeyColumnAndHorizontalScrolling) {
    {
        // Nine headers for nine columns, the last hidden: the eight visible ones fit, so no bar is
        // needed and the ninth header and its cell disappear.
        GridHost h(9, 9);
        txg_Initialise(h.w.get(), h.g, 0, columns(9, 1));
        EXPECT_FALSE(h.hbar()->isVisibleTo(h.w.get()));
        EXPECT_FALSE(h.hdr(8)->isVisibleTo(h.w.get()));
        EXPECT_FALSE(h.cell(8)->isVisibleTo(h.w.get()));
        EXPECT_TRUE(h.hdr(7)->isVisibleTo(h.w.get()));
    }
    GridHost h(4, 8);
    // Now four headers and 8 cells, thus two rows, have to show eight visible columns out of nine.
    txg_Initialise(h.w.get(), h.g, 0, columns(9, 1));
    new TextBoxGridEvents(h.w.get(), h.g);
    // Found as a child of the widget, which therefore owns the events object and deletes it.
    auto* events = h.w->findChild<TextBoxGridEvents*>();
    events->useDefaultHandlers();
    txg_add_row(h.w.get(), h.g, false, rowValues(1, 9));
    EXPECT_TRUE(h.hbar()->isVisibleTo(h.w.get()));
    // The bar runs to the last visible column and not to 5, where the last four would fill the
    // boxes, so column 8 can stand at the far left. The hidden ninth is not counted.
    EXPECT_EQ(h.hbar()->maximum(), 8);
    EXPECT_EQ(h.hbar()->pageStep(), 4);

    h.hbar()->setValue(8); // through the bar's own change event
    EXPECT_EQ(h.g.Left_Col, 8);
    EXPECT_EQ(h.hdr(0)->text(), QStringLiteral("C8"));
    EXPECT_EQ(h.hdr(1)->text(), QString()); // the key column
    EXPECT_EQ(h.hdr(2)->text(), QString());
    EXPECT_EQ(h.cell(0)->text(), QStringLiteral("r1c8"));
    EXPECT_EQ(h.cell(1)->text(), QString());

    h.hbar()->setValue(3);
    EXPECT_EQ(h.hdr(0)->text(), QStringLiteral("C3"));
    // Box 3 is the fourth from the left, so with column 3 first it shows column 6.
    EXPECT_EQ(h.cell(3)->text(), QStringLiteral("r1c6"));
}

TEST_F(TextBoxGridTest, AddRowFillsTheBlankSlotThenGrows) {
    GridHost h(4, 20);
    txg_Initialise(h.w.get(), h.g, 0, columns(4));
    txg_add_row(h.w.get(), h.g, false, rowValues(1, 4));
    // The first row fills the blank one, and the count goes from -1 straight to 1.
    EXPECT_EQ(h.g.Row_Count, 1);
    EXPECT_EQ(h.g.lastRow(), 1);
    EXPECT_EQ(h.vbar()->maximum(), 1);
    EXPECT_EQ(h.g.Sel_Row, 1);
    // Adding a row leaves the selection on its last column.
    EXPECT_EQ(h.g.Sel_Col, 4);
    EXPECT_EQ(h.cell(2)->text(), QStringLiteral("r1c3"));

    txg_add_row(h.w.get(), h.g, false, rowValues(2, 4));
    EXPECT_EQ(h.g.Row_Count, 2);
    EXPECT_EQ(h.vbar()->maximum(), 2);
    // Column first, then row: this is column 1 of row 2. Rows is the other way round, with the row
    // first and then the colour of a column.
    EXPECT_EQ(h.g.Data[1][2], QStringLiteral("r2c1"));
    EXPECT_EQ(h.cell(4)->text(), QStringLiteral("r2c1"));
    EXPECT_TRUE(h.cell(8)->text().isEmpty()); // no third row
    EXPECT_EQ(h.g.Rows[2].Colours[3], txg_Cell_Colour);

    // No redisplay: the data is there, the boxes wait for a refresh.
    txg_add_row(h.w.get(), h.g, true, rowValues(3, 4));
    EXPECT_TRUE(h.cell(8)->text().isEmpty());
    txg_refresh(h.w.get(), h.g);
    EXPECT_EQ(h.cell(8)->text(), QStringLiteral("r3c1"));
}

TEST_F(TextBoxGridTest, TooManyValuesAreReportedFewerLeaveCellsEmpty) {
    GridHost h(9, 9);
    txg_Initialise(h.w.get(), h.g, 0, columns(9));
    boxes.queueAnswer(1);
    txg_add_row(h.w.get(), h.g, false, rowValues(1, 10));
    expectBoxes({TooMuch});
    // The tenth value is dropped and the first nine are stored in spite of the message.
    EXPECT_EQ(h.g.Data[9][1], QStringLiteral("r1c9"));

    txg_add_row(h.w.get(), h.g, false, rowValues(2, 7));
    // Too few values raise no message when a row is added; the cells left over are empty.
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(h.g.Data[7][2], QStringLiteral("r2c7"));
    EXPECT_TRUE(h.g.Data[8][2].isEmpty());
    EXPECT_TRUE(h.g.Data[9][2].isEmpty());

    // Amending with fewer values keeps the texts of the other columns.
    txg_amend_row(h.w.get(), h.g, 1, {QStringLiteral("x")});
    EXPECT_EQ(h.g.Data[1][1], QStringLiteral("x"));
    EXPECT_EQ(h.g.Data[2][1], QStringLiteral("r1c2"));
    EXPECT_EQ(h.g.Sel_Row, 1);
    // The selection goes to the last column although only the first was given a value.
    EXPECT_EQ(h.g.Sel_Col, 9);
    // A row that is not there is passed over without a message.
    txg_amend_row(h.w.get(), h.g, 3, {QStringLiteral("y")});
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(h.g.Row_Count, 2);
}

TEST_F(TextBoxGridTest, InsertRowMovesRowsAndTheRowHighlightDown) {
    GridHost h(4, 20);
    initSmall(h, txg_RowHighlight, 3);
    // Row 2 gets both a highlight and a colour of its own, so that the test can see both move with
    // its data.
    txg_highlight(h.w.get(), h.g, 2);
    txg_change_colour(h.w.get(), h.g, 2, ui::ColourLightRed);
    txg_insert_row(h.w.get(), h.g, 2, {QStringLiteral("new")});

    EXPECT_EQ(h.g.Row_Count, 4);
    EXPECT_EQ(h.vbar()->maximum(), 4);
    EXPECT_EQ(h.g.Highlight_Row, 3);
    EXPECT_EQ(h.g.Data[1][2], QStringLiteral("new"));
    EXPECT_TRUE(h.g.Data[2][2].isEmpty()); // nothing of the row that moved down
    EXPECT_EQ(h.g.Rows[2].Colours[1], txg_Cell_Colour);
    EXPECT_EQ(h.g.Data[2][3], QStringLiteral("r2c2"));
    // The row's own colour moved along with its texts, but its boxes show the highlight, which
    // goes over it.
    EXPECT_EQ(h.g.Rows[3].Colours[1], ui::ColourLightRed);
    EXPECT_EQ(h.g.Data[1][4], QStringLiteral("r3c1"));
    // Inserting leaves no row selected.
    EXPECT_EQ(h.g.Sel_Row, -1);
    // Row 3 (boxes 8 to 11) carries the highlight now.
    EXPECT_EQ(ui::backColour(h.cell(8)), txg_Highlight_Colour);
    EXPECT_EQ(ui::backColour(h.cell(4)), txg_Cell_Colour);
}

TEST_F(TextBoxGridTest, InsertRowRefusesAnInvalidRow) {
    GridHost h(4, 20);
    txg_Initialise(h.w.get(), h.g, 0, columns(4));
    Glob_Log_File = tempPath(QStringLiteral("grid.log"));
    // One answer for each of the three refused calls, queued before the first of them.
    boxes.queueAnswers({1, 1, 1});
    txg_insert_row(h.w.get(), h.g, 1, rowValues(1, 4)); // empty grid
    txg_add_row(h.w.get(), h.g, false, rowValues(1, 4));
    txg_insert_row(h.w.get(), h.g, 0, rowValues(2, 4));
    // Row 2 is refused while there is only row 1: a row is inserted before an existing one, and
    // txg_add_row is the way to append.
    txg_insert_row(h.w.get(), h.g, 2, rowValues(2, 4));
    expectBoxes({BadRow, BadRow, BadRow});
    // Logged with the module tag and the operation's name.
    QFile log(Glob_Log_File);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("gentxg     : Programming Error - invalid row number\r\n"
                                       "        txg_insert_row .\r\n"));
    EXPECT_EQ(h.g.Row_Count, 1);
    EXPECT_EQ(h.g.lastRow(), 1);
    EXPECT_EQ(h.g.Data[1][1], QStringLiteral("r1c1"));
    // A refused call must lower its flags as well.
    EXPECT_FALSE(h.g.No_Cell_Events || h.g.No_VScroll_Events);
}

TEST_F(TextBoxGridTest, RemoveRowKeepsTheHighlightWithItsData) {
    GridHost h(4, 20);
    initSmall(h, txg_RowHighlight, 5);
    txg_highlight(h.w.get(), h.g, 4);
    txg_remove_row(h.w.get(), h.g, 2);
    EXPECT_EQ(h.g.Row_Count, 4);
    EXPECT_EQ(h.g.lastRow(), 4);
    EXPECT_EQ(h.vbar()->maximum(), 4);
    // Row 4 has become row 3, and the highlight follows the data instead of staying at its old
    // number.
    EXPECT_EQ(h.g.Highlight_Row, 3);
    EXPECT_EQ(h.g.Data[1][3], QStringLiteral("r4c1"));
    EXPECT_EQ(h.g.Data[1][2], QStringLiteral("r3c1"));
    EXPECT_EQ(h.cell(16)->text(), QString()); // the fifth row of boxes is empty now

    // This is the highlighted row itself, so the highlight goes with it.
    txg_remove_row(h.w.get(), h.g, 3);
    EXPECT_EQ(h.g.Highlight_Row, -1);

    boxes.queueAnswers({1, 1});
    txg_remove_row(h.w.get(), h.g, 0);
    // Only three rows are left by now, which puts 4 just past the end.
    txg_remove_row(h.w.get(), h.g, 4);
    expectBoxes({BadRow, BadRow});
    EXPECT_EQ(h.g.Row_Count, 3);
}

TEST_F(TextBoxGridTest, RemovingTheOnlyRowLeavesABlankGridThatIgnoresClicksAndScrolling) {
    GridHost h(4, 20);
    initSmall(h, txg_CellHighlight, 1);
    txg_element_click(h.w.get(), h.g, 2);
    // In cell mode the mark is kept with the row, as the number of its highlighted column;
    // Highlight_Row serves row mode only. Box 2 is column 3 of row 1.
    ASSERT_EQ(h.g.Rows[1].Highlight_Col, 3);
    txg_remove_row(h.w.get(), h.g, 1);
    EXPECT_EQ(h.g.Row_Count, -1);
    // The one blank row stays in place, as in a grid just set up.
    EXPECT_EQ(h.g.lastRow(), 1);
    EXPECT_TRUE(h.g.Data[1][1].isEmpty());
    // With both ends equal the bar has nowhere to go.
    EXPECT_EQ(h.vbar()->maximum(), h.vbar()->minimum());
    EXPECT_TRUE(h.cell(0)->text().isEmpty());

    txg_element_click(h.w.get(), h.g, 0);
    // Box 0 lies over the blank row, which is no data and cannot be selected.
    EXPECT_EQ(h.g.Sel_Row, -1);
    h.g.Top_Row = 1;
    txg_vscroll_change(h.w.get(), h.g);
    EXPECT_EQ(h.g.Top_Row, 1);

    // A new first row starts without the old cell highlight.
    txg_add_row(h.w.get(), h.g, false, rowValues(1, 4));
    // The blank row is used again for this data, so a mark left on it would show up here.
    EXPECT_EQ(h.g.Rows[1].Highlight_Col, -1);
    EXPECT_EQ(ui::backColour(h.cell(2)), txg_Cell_Colour);
}

TEST_F(TextBoxGridTest, VerticalScrollingAndRemovingAtTheEnd) {
    GridHost h(4, 20);
    initSmall(h, 0, 12);
    auto* events = new TextBoxGridEvents(h.w.get(), h.g);
    events->useDefaultHandlers();
    // The bar runs to the last row and not to 8, so the last row can be scrolled to the top with
    // blank boxes under it.
    EXPECT_EQ(h.vbar()->maximum(), 12);

    h.vbar()->setValue(4);
    EXPECT_EQ(h.g.Top_Row, 4);
    EXPECT_EQ(h.cell(0)->text(), QStringLiteral("r4c1"));
    // Box 19 is the last box of the fifth visible row: with row 4 on top it shows row 8, column 4.
    EXPECT_EQ(h.cell(19)->text(), QStringLiteral("r8c4"));

    // Showing the grid ignores the bar's own changes.
    h.g.No_VScroll_Events = true;
    h.vbar()->setValue(2);
    h.g.No_VScroll_Events = false;
    // The bar stands at 2, but the grid took no notice while the flag was up.
    EXPECT_EQ(h.g.Top_Row, 4);

    h.vbar()->setValue(12);
    EXPECT_EQ(h.cell(0)->text(), QStringLiteral("r12c1"));
    EXPECT_TRUE(h.cell(4)->text().isEmpty());
    // Removing the last row while it is the top row keeps the window on
    // the data.
    txg_remove_row(h.w.get(), h.g, 12);
    // Row 12 was the top row and is gone, so the window moves back to row 11, now the last.
    EXPECT_EQ(h.g.Top_Row, 11);
    EXPECT_EQ(h.cell(0)->text(), QStringLiteral("r11c1"));
}

TEST_F(TextBoxGridTest, RowHighlightToggledByClicks) {
    GridHost h(4, 20);
    initSmall(h, txg_RowHighlight, 3);
    txg_element_click(h.w.get(), h.g, 6); // row 2, column 3
    EXPECT_EQ(h.g.Sel_Row, 2);
    EXPECT_EQ(h.g.Sel_Col, 3);
    EXPECT_EQ(h.g.Highlight_Row, 2);
    // In row mode a click on one box colours the whole row, boxes 4 to 7 for row 2.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(ui::backColour(h.cell(i)), txg_Highlight_Colour);
    EXPECT_EQ(ui::backColour(h.cell(0)), txg_Cell_Colour);

    QString text;
    qint32 colour = 0;
    bool highlighted = false;
    for (int c = 1; c <= 4; ++c) {
        // Text, colour and highlight come back through the last three arguments, and reading also
        // selects the cell, which is why Sel_Col is 4 after the loop.
        txg_get_data(h.w.get(), h.g, 2, c, text, colour, highlighted);
        EXPECT_TRUE(highlighted) << c;
    }
    EXPECT_EQ(text, QStringLiteral("r2c4"));
    EXPECT_EQ(h.g.Sel_Col, 4);

    // A second click on the highlighted row takes the highlight off.
    txg_element_click(h.w.get(), h.g, 6);
    EXPECT_EQ(h.g.Highlight_Row, -1);
    EXPECT_EQ(ui::backColour(h.cell(4)), txg_Cell_Colour);

    // Clicks while the grid writes its boxes are ignored.
    h.g.No_Cell_Events = true;
    txg_element_click(h.w.get(), h.g, 6);
    h.g.No_Cell_Events = false;
    EXPECT_EQ(h.g.Highlight_Row, -1);
    // Boxes below the last row are no cell.
    txg_element_click(h.w.get(), h.g, 15);
    // Box 15 would belong to row 4 of a grid that has three.
    EXPECT_EQ(h.g.Highlight_Row, -1);
}

TEST_F(TextBoxGridTest, CellHighlightAndColours) {
    GridHost h(4, 20);
    initSmall(h, txg_CellHighlight, 3);
    txg_highlight(h.w.get(), h.g, 3, 2);
    EXPECT_EQ(h.g.Rows[3].Highlight_Col, 2);
    EXPECT_EQ(h.g.Sel_Row, 3);
    EXPECT_EQ(h.g.Sel_Col, 2);
    // Row 3, column 2 is box 2 * 4 + 1 = 9. Its neighbours keep their colour in cell mode.
    EXPECT_EQ(ui::backColour(h.cell(9)), txg_Highlight_Colour);
    EXPECT_EQ(ui::backColour(h.cell(8)), txg_Cell_Colour);

    txg_element_click(h.w.get(), h.g, 9); // the same cell: off again
    EXPECT_EQ(h.g.Rows[3].Highlight_Col, -1);
    txg_element_click(h.w.get(), h.g, 1);
    EXPECT_EQ(h.g.Rows[1].Highlight_Col, 2);

    QString text;
    qint32 colour = 0;
    bool highlighted = false;
    txg_get_data(h.w.get(), h.g, 1, 2, text, colour, highlighted);
    EXPECT_TRUE(highlighted);
    txg_get_data(h.w.get(), h.g, 1, 3, text, colour, highlighted);
    EXPECT_FALSE(highlighted);

    // Without a column the colour goes to the whole row; with one, as in the next call, just to
    // that cell, here box 11.
    txg_change_colour(h.w.get(), h.g, 2, ui::ColourLightRed);
    txg_change_colour(h.w.get(), h.g, 3, ui::ColourWhite, 4);
    EXPECT_EQ(ui::backColour(h.cell(4)), ui::ColourLightRed);
    EXPECT_EQ(ui::backColour(h.cell(7)), ui::ColourLightRed);
    EXPECT_EQ(ui::backColour(h.cell(11)), ui::ColourWhite);
    EXPECT_EQ(ui::backColour(h.cell(10)), txg_Cell_Colour);
    txg_get_data(h.w.get(), h.g, 3, 4, text, colour, highlighted);
    EXPECT_EQ(colour, ui::ColourWhite);

    // Row mode marks have no say in cell mode, and a row highlight call
    // changes nothing there.
    txg_highlight(h.w.get(), h.g, 2);
    EXPECT_EQ(h.g.Highlight_Row, -1);

    txg_remove_highlight(h.w.get(), h.g, 1);
    EXPECT_EQ(h.g.Rows[1].Highlight_Col, -1);
    // Taking the highlight off also gives up the selection.
    EXPECT_EQ(h.g.Sel_Row, -1);
    EXPECT_EQ(ui::backColour(h.cell(1)), txg_Cell_Colour);
}

TEST_F(TextBoxGridTest, InvalidRowsAndColumnsAreReported) {
    GridHost h(4, 20);
    initSmall(h, txg_CellHighlight, 2);
    // The three results start with values they must not keep, so a refused read has to overwrite
    // text and highlighted.
    QString text = QStringLiteral("stale");
    qint32 colour = 5;
    bool highlighted = true;
    // Seven calls below are refused, and each puts up a box that needs an answer.
    boxes.queueAnswers({1, 1, 1, 1, 1, 1, 1});
    txg_change_colour(h.w.get(), h.g, 3, ui::ColourWhite);
    txg_change_colour(h.w.get(), h.g, 1, ui::ColourWhite, 5);
    txg_highlight(h.w.get(), h.g, 1, 0);
    txg_remove_highlight(h.w.get(), h.g, 9);
    txg_get_data(h.w.get(), h.g, 0, 1, text, colour, highlighted);
    // A bad row clears the selected row, and in the next call a bad column clears the selected
    // column.
    EXPECT_EQ(h.g.Sel_Row, -1);
    txg_get_data(h.w.get(), h.g, 1, 7, text, colour, highlighted);
    EXPECT_EQ(h.g.Sel_Col, -1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(highlighted);
    txg_remove_row(h.w.get(), h.g, 3);
    // In the order of the calls. With 2 rows and 4 columns, rows 0, 3 and 9 and columns 0, 5 and 7
    // are out of range.
    expectBoxes({BadRow, BadCol, BadCol, BadRow, BadRow, BadCol, BadRow});
    // The refused colour for column 5 has not touched the rest of row 1.
    EXPECT_EQ(h.g.Rows[1].Colours[1], txg_Cell_Colour);
    EXPECT_FALSE(h.g.No_Cell_Events || h.g.No_VScroll_Events || h.g.No_HScroll_Events);

    // A row outside the grid unselects without a message.
    txg_highlight(h.w.get(), h.g, 7);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(h.g.Sel_Row, -1);
}

TEST_F(TextBoxGridTest, EditedBoxesAreStored) {
    GridHost h(4, 20);
    auto cols = columns(4, 0, txg_Editable);
    // The four columns differ on purpose: read-only, plainly editable, with a tool tip, and with a
    // default colour of its own. Boxes 4 to 7 show them side by side in row 2.
    cols[0].col_type = txg_ReadOnly;
    cols[2].Tool_Tip = true;
    cols[3].Default_Colour = ui::ColourWhite;
    txg_Initialise(h.w.get(), h.g, 0, cols);
    txg_add_row(h.w.get(), h.g, false, rowValues(1, 4));
    txg_add_row(h.w.get(), h.g, false, rowValues(2, 4));
    EXPECT_TRUE(h.cell(4)->isReadOnly());
    EXPECT_FALSE(h.cell(5)->isReadOnly());
    // An editable box can be reached with the Tab key, a read-only one only by a click.
    EXPECT_EQ(h.cell(5)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(h.cell(4)->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(h.cell(6)->toolTip(), QStringLiteral("r2c3"));
    EXPECT_TRUE(h.cell(5)->toolTip().isEmpty());
    EXPECT_EQ(ui::backColour(h.cell(7)), ui::ColourWhite);

    auto* events = new TextBoxGridEvents(h.w.get(), h.g);
    int left = -1;
    // The test listens beside the default handlers, which do the storing; both hear the same
    // signal.
    QObject::connect(events, &TextBoxGridEvents::elementLeft, [&](int i) { left = i; });
    events->useDefaultHandlers();

    // Setting the text alone stores nothing. The box has to be left, so a focus-out event is sent
    // to it directly, which needs no window with the real focus.
    h.cell(5)->setText(QStringLiteral("edited"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(h.cell(5), &out);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(h.g.Data[2][2], QStringLiteral("edited"));
    EXPECT_EQ(h.g.Sel_Row, 2);
    EXPECT_EQ(h.g.Sel_Col, 2);

    QString old;
    h.cell(1)->setText(QStringLiteral("again"));
    // Called without the events object to see the old text handed back, which the caller can use
    // to tell what was replaced.
    txg_element_changed(h.w.get(), h.g, 1, old);
    EXPECT_EQ(old, QStringLiteral("r1c2"));
    EXPECT_EQ(h.g.Data[2][1], QStringLiteral("again"));

    // A box below the last row holds no cell: its text is thrown away.
    h.cell(13)->setText(QStringLiteral("lost"));
    txg_element_changed(h.w.get(), h.g, 13, old);
    // Box 13 falls in row 4 of a grid with two rows, so there is no old text to give and no row is
    // made for the new one.
    EXPECT_TRUE(old.isEmpty());
    EXPECT_TRUE(h.cell(13)->text().isEmpty());
    EXPECT_EQ(h.g.Row_Count, 2);

    // A mouse click on a box goes to txg_element_click.
    txg_remove_highlight(h.w.get(), h.g);
    QTest::mouseClick(h.cell(2), Qt::LeftButton);
    // Box 2 is row 1, column 3.
    EXPECT_EQ(h.g.Sel_Row, 1);
    EXPECT_EQ(h.g.Sel_Col, 3);
}

TEST_F(TextBoxGridTest, ClearEmptiesTheGrid) {
    GridHost h(4, 20);
    initSmall(h, txg_RowHighlight, 7);
    txg_highlight(h.w.get(), h.g, 2);
    // Moves the bar off its first position, so that the clearing has something to put back.
    h.vbar()->setValue(3);
    txg_clear(h.w.get(), h.g);
    EXPECT_EQ(h.g.Row_Count, -1);
    EXPECT_EQ(h.g.lastRow(), 1);
    EXPECT_EQ(h.g.Highlight_Row, -1);
    EXPECT_EQ(h.g.Top_Row, 1);
    // The bar is left with the single position 1, for the blank row.
    EXPECT_EQ(h.vbar()->maximum(), 1);
    EXPECT_EQ(h.vbar()->value(), 1);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(h.cell(i)->text().isEmpty()) << i;
    // Only the data goes; the columns and their headers stay.
    EXPECT_EQ(h.hdr(0)->text(), QStringLiteral("C1"));
}

// A screen that keeps its grid as a member, as the timetable screens do.
class GridScreen : public ui::Screen {
public:
    // The number pointed to outlives the screen, so the test can still read it after the deletion.
    explicit GridScreen(int* leftAfterGone)
        : ui::Screen(QStringLiteral("frm_Grid")), late_(leftAfterGone) {
        ui::place(this, 0, 0, 6000, 3000);
        GridHost::addControls(this, 4, 8);
        txg_Initialise(this, grid, 0, columns(4, 0, txg_Editable));
        txg_add_row(this, grid, false, rowValues(1, 4));
        auto* events = new TextBoxGridEvents(this, grid, this);
        events->useDefaultHandlers();
        connect(events, &TextBoxGridEvents::elementLeft, this, [this] {
            if (*gone_)
                ++*late_;
        });
    }
    // This body runs first, then the members such as grid go, and only after that does the QWidget
    // part delete the child boxes. A box that has the focus can therefore lose it when there is no
    // grid left to store its text in.
    ~GridScreen() override { *gone_ = true; }
    txg_Grid grid;

private:
    int* late_;
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

TEST_F(TextBoxGridTest, ABoxLeftWhileItsScreenIsDestroyedReachesNoGrid) {
    int late = 0;
    QPointer<GridScreen> s = new GridScreen(&late);
    s->showScreen();
    // A box gets the focus only in an active window, and the events must be handled for that to
    // take effect.
    QApplication::setActiveWindow(s);
    QLineEdit* cell = s->findChild<QLineEdit*>(QStringLiteral("txg_Element_1"));
    cell->setFocus();
    QApplication::processEvents();
    // Without the focus the deletion would send no focus-out event and the test would prove
    // nothing, so it stops here.
    ASSERT_TRUE(cell->hasFocus());
    // Text that differs from the stored r1c2, so there is an edit still waiting to be stored when
    // the screen goes.
    cell->setText(QStringLiteral("typed"));
    delete s.data();
    // No elementLeft may be counted once the destructor has begun.
    EXPECT_EQ(late, 0);
}

} // namespace
