#include "platform/data/datagrid.h"
#include "platform/data/recordsetmodel.h"

#include "platform/ui/screen.h"
#include "platform/ui/textdirection.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>
#include <utility>

namespace data {

namespace {

// Each cell drawn as a box of its own writes its value: a date whose month
// is named right to left ("19/ديسمبر/2026"), laid out in the grid's
// left-to-right line, would show its day after its year. The value itself
// (what a typed letter finds, what an edit starts from) is left as it is.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        return text.isEmpty() ? text : ui::isolatedPart(text);
    }
};

} // namespace

DataGrid::DataGrid(const QString& name, QWidget* parent) : QTableView(parent) {
    setObjectName(name);
    model_ = new RecordsetModel(this);
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSortingEnabled(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::headingClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col) {
        if (!fitting_)
            userSized_.insert(col);
    });
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSource(RecordSource* source) {
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &RecordSource::rowsChanged, this, &DataGrid::onRowsChanged);
        connect(source_, &RecordSource::Reposition, this, &DataGrid::onReposition);
        connect(source_, &RecordSource::rowsAboutToChange, this, [this] {
            if (DataChanged())
                commitRow();
        });
    }
    onRowsChanged(true);
    onReposition();
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    columns_ = columns;
    userSized_.clear();
    ++fitting_;
    model_->columnsReplaced();
    model_->reload();
    --fitting_;
    applyColumns();
    showSelection();
}

void DataGrid::setColumnCaption(int col, const QString& caption) {
    if (col < 0 || col >= columnCount())
        return;
    columns_[col].Caption = caption;
    emit model_->headerDataChanged(Qt::Horizontal, col, col);
}

void DataGrid::setColumnFormat(int col, const QString& format) {
    if (col < 0 || col >= columnCount())
        return;
    columns_[col].NumberFormat = format;
    if (shownRows() > 0)
        emit model_->dataChanged(model_->index(0, col), model_->index(shownRows() - 1, col));
    // The texts change length (a date in the locale's medium form): they
    // are measured again as when the rows came.
    ++fitting_;
    fitColumns();
    --fitting_;
}

void DataGrid::setColumnVisible(int col, bool visible) {
    if (col < 0 || col >= columnCount())
        return;
    columns_[col].Visible = visible;
    setColumnHidden(col, !visible);
}

void DataGrid::applyColumns() {
    ++fitting_;
    for (int i = 0; i < columnCount(); ++i) {
        const bool inPane = i < splitColumns_;
        setColumnHidden(i, !columns_[i].Visible || inPane);
        if (pane_)
            pane_->setColumnHidden(i, !columns_[i].Visible || !inPane);
        if (columns_[i].Width > 0 && !userSized_.count(i)) {
            setColumnWidth(i, ui::twipsToPixels(columns_[i].Width));
            if (pane_)
                pane_->setColumnWidth(i, ui::twipsToPixels(columns_[i].Width));
        }
    }
    fitColumns();
    --fitting_;
    updateGeometries();
}

// A column is never narrower than its heading, and where the grid has room
// it widens to its longest value, so names and titles are not cut; a
// column the user sized stays as the user left it. A date is never cut: a
// cut date reads as another one ("Dec/..." is every day of December), so
// the dates take the room first and the other columns give way to them,
// below their headings when they must, their texts then ending in an
// ellipsis. Only the first rows are measured: a long list has the scroll
// bar anyway.
void DataGrid::fitColumns() {
    constexpr int MeasuredRows = 100;
    const int n = columnCount();
    if (n == 0)
        return;
    // The style keeps the focus frame's margin on each side of a cell twice
    // over (once for the item's text area, once when drawing in it), and the
    // grid line takes a pixel.
    const int focus = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int margin = 4 * focus + (showGrid() ? 1 : 0);
    const QFontMetrics metrics(font());
    if (textWidthsFont_ != font()) {
        textWidths_.clear();
        textWidthsFont_ = font();
    }
    std::vector<int> widths(n, 0);
    std::vector<int> longest(n, 0);
    std::vector<int> needed(n, 0); // heading or longest value, whichever is wider
    std::vector<int> headings(n, 0);
    std::vector<bool> dates(n, false);
    const int rows = std::min(shownRows(), MeasuredRows);
    int used = 0;
    for (int i = 0; i < n; ++i) {
        if (!columns_[i].Visible)
            continue;
        QTableView* view = (pane_ && i < splitColumns_) ? pane_ : this;
        widths[i] = view->columnWidth(i);
        if (!userSized_.count(i)) {
            const QString caption = columns_[i].Caption;
            const int heading =
                QFontMetrics(horizontalHeader()->font()).horizontalAdvance(caption) + 4 * focus +
                style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) * 2;
            headings[i] = heading;
            widths[i] = std::max(widths[i], heading);
            for (int r = 0; r < rows; ++r) {
                longest[i] = std::max(longest[i], textWidth(metrics, cellText(r, i)) + margin);
                const auto& values = model_->rows_[r].values;
                if (i < int(values.size()) && values[i].type() == db::DataType::Date)
                    dates[i] = true;
            }
            needed[i] = std::max(heading, longest[i]);
        }
        used += widths[i];
    }
    const int frame = 2 * frameWidth();
    // The record selectors' width as the view lays them out, which it may
    // not have done yet.
    const int selectors =
        verticalHeader()->isHidden()
            ? 0
            : std::max(verticalHeader()->minimumWidth(), verticalHeader()->sizeHint().width());
    // The scroll bar takes its room only when the rows do not all fit: a
    // short list would otherwise cut a value beside an empty strip.
    const int shownHeight = height() - frame - horizontalHeader()->sizeHint().height();
    const bool scrolls = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                         (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                          (model_->canFetchMore(QModelIndex()) ||
                           shownRows() * verticalHeader()->defaultSectionSize() > shownHeight));
    const int scrollBar =
        scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    // What the grid has spare, plus what columns wider than their heading and
    // their values give up while a value elsewhere is cut.
    const int spare = width() - frame - selectors - scrollBar - used;
    int room = std::max(0, spare);
    int cut = 0;
    for (int i = 0; i < n; ++i)
        cut += std::max(0, longest[i] - widths[i]);
    for (int i = 0; i < n && cut > room && rows > 0; ++i) {
        if (!columns_[i].Visible || userSized_.count(i) || widths[i] <= needed[i])
            continue;
        const int give = std::min(widths[i] - needed[i], cut - room);
        widths[i] -= give;
        room += give;
    }
    // The dates still cut, or standing beyond the grid's edge, take what the
    // other columns hold: first down to their headings, then down to a
    // letter and the ellipsis.
    bool anyDate = false;
    int beyond = 0; // what the columns stand beyond the grid's edge
    int datesCut = 0;
    for (int i = 0; i < n; ++i) {
        if (!dates[i] || !columns_[i].Visible || userSized_.count(i))
            continue;
        anyDate = true;
        datesCut += std::max(0, longest[i] - widths[i]);
    }
    if (anyDate) {
        beyond = std::max(0, -spare);
        const int covered = std::min(room, beyond);
        room -= covered;
        beyond -= covered;
        const int least = metrics.horizontalAdvance(QStringLiteral("M\u2026")) + margin;
        int wanted = datesCut + beyond - room;
        int freed = 0;
        for (const bool belowHeading : {false, true}) {
            for (int i = n - 1; i >= 0 && wanted > 0; --i) {
                if (!columns_[i].Visible || userSized_.count(i) || dates[i])
                    continue;
                const int keep = belowHeading ? std::min(least, widths[i]) : headings[i];
                const int give = std::min(widths[i] - keep, wanted);
                if (give <= 0)
                    continue;
                widths[i] -= give;
                wanted -= give;
                freed += give;
            }
        }
        room += freed;
    }
    // The room goes to the dates first, and what is left, less what stands
    // beyond the edge, to the others.
    for (const bool datePass : {true, false}) {
        if (!datePass)
            room = std::max(0, room - beyond);
        for (int i = 0; i < n && room > 0; ++i) {
            if (!columns_[i].Visible || dates[i] != datePass || longest[i] <= widths[i])
                continue;
            const int grow = std::min(longest[i] - widths[i], room);
            widths[i] += grow;
            room -= grow;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!columns_[i].Visible)
            continue;
        QTableView* view = (pane_ && i < splitColumns_) ? pane_ : this;
        if (view->columnWidth(i) != widths[i]) {
            setColumnWidth(i, widths[i]);
            if (pane_)
                pane_->setColumnWidth(i, widths[i]);
        }
    }
}

int DataGrid::textWidth(const QFontMetrics& metrics, const QString& text) {
    const auto known = textWidths_.constFind(text);
    if (known != textWidths_.constEnd())
        return known.value();
    // A long walk through many lists keeps no more than a few screens' worth.
    if (textWidths_.size() >= 20000)
        textWidths_.clear();
    const int width = metrics.horizontalAdvance(text);
    textWidths_.insert(text, width);
    return width;
}

void DataGrid::setRecordSelectors(bool shown) {
    verticalHeader()->setVisible(shown);
    updateGeometries();
}

void DataGrid::setSplitColumns(int columns) {
    splitColumns_ = std::max(0, columns);
    if (splitColumns_ > 0 && !pane_) {
        pane_ = new QTableView(this);
        pane_->setObjectName(objectName() + QStringLiteral("_pane"));
        pane_->setModel(model_);
        pane_->setItemDelegate(itemDelegate());
        pane_->setSelectionModel(selectionModel());
        pane_->setSelectionBehavior(selectionBehavior());
        pane_->setSelectionMode(selectionMode());
        pane_->setEditTriggers(editTriggers());
        pane_->setFocusPolicy(Qt::NoFocus);
        pane_->verticalHeader()->hide();
        pane_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane_->setFrameShape(QFrame::NoFrame);
        pane_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        pane_->horizontalHeader()->setSectionsClickable(true);
        // The two panes scroll their rows together.
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, pane_->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(pane_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(pane_->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this] { updateGeometries(); });
        connect(pane_->horizontalHeader(), &QHeaderView::sectionClicked, this,
                &DataGrid::headingClicked);
    }
    if (pane_)
        pane_->setVisible(splitColumns_ > 0);
    applyColumns();
    showCurrentRow(); // on a column this view still shows
}

void DataGrid::rebind() {
    onRowsChanged(true);
}

void DataGrid::setCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption);
    if (!captionLabel_) {
        captionLabel_ = new QLabel(this);
        captionLabel_->setObjectName(objectName() + QStringLiteral("_caption"));
        captionLabel_->setAlignment(Qt::AlignCenter);
        captionLabel_->setAutoFillBackground(true);
        captionLabel_->setWordWrap(true);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    captionLabel_->setText(caption);
    captionLabel_->setVisible(!caption.isEmpty());
    updateGeometries();
}

void DataGrid::updateGeometries() {
    // Moving the viewport below resizes it, which lays the view out again;
    // that inner pass must not undo the outer one.
    if (layingOut_)
        return;
    layingOut_ = true;
    // The view sizes its scroll ranges for a viewport without the caption
    // and the pane, which can cut the positions short; they are put back
    // once the ranges are right.
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    QTableView::updateGeometries();
    if ((captionLabel_ && !caption_.isEmpty()) || (pane_ && splitColumns_ > 0)) {
        layOutCaptionAndPane();
        verticalScrollBar()->setValue(top);
        horizontalScrollBar()->setValue(left);
    }
    layingOut_ = false;
}

// From the left: record selectors, the left pane, the rows; from the top:
// the caption bar, the headings, the rows. The view has just set its margins
// for the headings alone; they grow by the caption and the pane, and the
// scroll ranges follow the smaller viewport.
void DataGrid::layOutCaptionAndPane() {
    const bool caption = captionLabel_ && !caption_.isEmpty();
    const bool pane = pane_ && splitColumns_ > 0;
    const QMargins headings = viewportMargins();
    const int selectors = headings.left();
    const int hh = headings.top();
    // A caption longer than the grid is wide takes a second line rather than
    // losing both its ends.
    const int fw = frameWidth();
    const int ch = caption
                       ? std::max(captionLabel_->sizeHint().height(),
                                  captionLabel_->heightForWidth(std::max(1, width() - 2 * fw))) +
                             2
                       : 0;
    int pw = 0;
    if (pane)
        for (int i = 0; i < splitColumns_ && i < columnCount(); ++i)
            if (!pane_->isColumnHidden(i))
                pw += pane_->columnWidth(i);
    for (int pass = 0; pass < 2; ++pass) {
        setViewportMargins(selectors + pw, hh + ch, 0, 0);
        const QSize before = viewport()->size();
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(
            0, std::max(0, verticalHeader()->length() - viewport()->height()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(
            0, std::max(0, horizontalHeader()->length() - viewport()->width()));
        // The view's own layout shows a scroll bar by the range it set for
        // the larger viewport, and a range it found empty there hid the bar
        // for good: a bar is shown here by the ranges just set.
        for (auto [bar, vertical] :
             {std::pair{verticalScrollBar(), true}, std::pair{horizontalScrollBar(), false}}) {
            const Qt::ScrollBarPolicy policy =
                bar->maximum() > bar->minimum() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
            if (vertical)
                setVerticalScrollBarPolicy(policy);
            else
                setHorizontalScrollBarPolicy(policy);
        }
        if (viewport()->size() == before) // a scroll bar shown or hidden resizes it
            break;
    }
    const QRect vg = viewport()->geometry();
    horizontalHeader()->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
    if (!verticalHeader()->isHidden())
        verticalHeader()->setGeometry(vg.left() - pw - selectors, vg.top(), selectors, vg.height());
    if (caption)
        captionLabel_->setGeometry(fw, fw, width() - 2 * fw, ch);
    if (pane) {
        pane_->horizontalHeader()->setFixedHeight(hh);
        pane_->setGeometry(vg.left() - pw, vg.top() - hh, pw, vg.height() + hh);
    }
}

void DataGrid::setAllowUpdate(bool allow) {
    allowUpdate_ = allow;
}

// Every row of the list: the rows not yet read are read.
int DataGrid::rowCount() const {
    model_->readAll();
    return shownRows();
}

int DataGrid::shownRows() const {
    return int(model_->rows_.size());
}

QByteArray DataGrid::rowBookmark(int row) const {
    if (row < 0)
        return QByteArray();
    model_->readTo(row);
    if (row >= shownRows())
        return QByteArray();
    return model_->rows_[row].bookmark;
}

int DataGrid::rowOfBookmark(const QByteArray& bookmark) const {
    if (bookmark.isEmpty())
        return -1;
    int row = model_->byBookmark_.value(bookmark, -1);
    if (row < 0 && model_->canFetchMore(QModelIndex())) {
        model_->readAll();
        row = model_->byBookmark_.value(bookmark, -1);
    }
    return row;
}

int DataGrid::Row() const {
    return rowOfBookmark(currentBm_);
}

QByteArray DataGrid::Bookmark() const {
    return currentBm_;
}

void DataGrid::setRow(int row) {
    const QByteArray bm = rowBookmark(row);
    if (bm.isEmpty() || !source_ || bm == currentBm_)
        return;
    if (DataChanged() && !commitRow())
        return;
    try {
        source_->setBookmark(bm);
    } catch (const db::EngineError& e) {
        reportError(e.number(), e.description());
    }
}

void DataGrid::setCol(int col) {
    if (col < 0 || col >= columnCount() || col == col_)
        return;
    const int last = col_;
    col_ = col;
    const int row = Row();
    if (row >= 0) {
        ++guard_;
        setCurrentIndex(model_->index(row, col));
        --guard_;
    }
    emit RowColChange(currentBm_, last);
}

int DataGrid::FirstRow() const {
    return shownRows() == 0 ? -1 : std::max(0, rowAt(0));
}

int DataGrid::VisibleRows() const {
    if (shownRows() == 0)
        return 0;
    const int first = FirstRow();
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = shownRows() - 1;
    return last - first + 1;
}

void DataGrid::sortRows(int col) {
    sortColumn_ = (col >= 0 && col < columnCount()) ? col : -1;
    if (sortColumn_ < 0) {
        model_->reload(false);
    } else {
        model_->sortCachedRows(); // no new read
    }
    applyColumns();
    showCurrentRow();
    showSelection();
}

QString DataGrid::cellText(int row, int col) const {
    if (row < 0 || col < 0 || col >= columnCount())
        return QString();
    model_->readTo(row);
    if (row >= shownRows())
        return QString();
    const auto& r = model_->rows_[row];
    if (!pending_.isEmpty() && r.bookmark == pendingBm_ && pending_.contains(col))
        return pending_.value(col);
    if (col >= int(r.values.size()))
        return QString();
    return formatValue(r.values[col], columns_[col].NumberFormat);
}

// --- Selection ---------------------------------------------------------------------

void DataGrid::addSelBookmark(const QByteArray& bookmark) {
    if (bookmark.isEmpty() || selected_.contains(bookmark) || rowOfBookmark(bookmark) < 0)
        return;
    selected_.append(bookmark);
    showSelection();
}

void DataGrid::removeSelBookmark(int index) {
    if (index < 0 || index >= selected_.size())
        return;
    selected_.removeAt(index);
    showSelection();
}

void DataGrid::clearSelBookmarks() {
    selected_.clear();
    showSelection();
}

void DataGrid::clearSelCols() {
    setSelCols(-1, -1);
}

bool DataGrid::isColumnSelected(int col) const {
    return selStartCol_ >= 0 && col >= selStartCol_ && col <= selEndCol_;
}

void DataGrid::setSelCols(int start, int end) {
    if (start == selStartCol_ && end == selEndCol_)
        return;
    selStartCol_ = start;
    selEndCol_ = end;
    if (shownRows() > 0 && columnCount() > 0) {
        const QModelIndex a = model_->index(0, 0);
        const QModelIndex b = model_->index(shownRows() - 1, columnCount() - 1);
        emit model_->dataChanged(a, b, {Qt::BackgroundRole, Qt::ForegroundRole});
    }
}

void DataGrid::headingClicked(int col) {
    const int start = selStartCol_;
    const int end = selEndCol_;
    setSelCols(col, col);
    int cancel = 0;
    emit SelChange(&cancel);
    if (cancel)
        setSelCols(start, end);
    emit HeadClick(col);
}

void DataGrid::showSelection() {
    if (!selectionModel())
        return;
    ++guard_;
    QItemSelection sel;
    for (const QByteArray& bm : std::as_const(selected_)) {
        const int row = rowOfBookmark(bm);
        if (row >= 0)
            sel.select(model_->index(row, 0), model_->index(row, std::max(0, columnCount() - 1)));
    }
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    --guard_;
}

void DataGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (guard_ || !selectionModel())
        return;
    std::set<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        rows.insert(i.row());
    QList<QByteArray> next;
    for (const QByteArray& bm : std::as_const(selected_))
        if (rows.count(rowOfBookmark(bm)))
            next.append(bm);
    for (int row : rows) {
        const QByteArray bm = rowBookmark(row);
        if (!bm.isEmpty() && !next.contains(bm))
            next.append(bm);
    }
    if (next == selected_)
        return;
    const QList<QByteArray> before = selected_;
    const int start = selStartCol_;
    const int end = selEndCol_;
    selected_ = next;
    setSelCols(-1, -1);
    int cancel = 0;
    emit SelChange(&cancel);
    if (cancel) {
        selected_ = before;
        setSelCols(start, end);
        showSelection();
    }
}

// Ctrl+click adds the row clicked to the selection or takes it out, and
// leaves the other rows as they were. Arriving on the row first makes it
// the current row, and a screen that selects the row it arrives on would
// have the toggle that follows take it out again: the row ends as the user
// asked, whatever the screen did on the way.
void DataGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool toggle = event->button() == Qt::LeftButton &&
                        event->modifiers().testFlag(Qt::ControlModifier) &&
                        selectionMode() == QAbstractItemView::ExtendedSelection && index.isValid();
    const QByteArray bm = toggle ? rowBookmark(index.row()) : QByteArray();
    const bool was = selected_.contains(bm);
    QTableView::mousePressEvent(event);
    if (bm.isEmpty() || !selectionModel() || selected_.contains(bm) != was)
        return;
    const int row = rowOfBookmark(bm);
    if (row < 0)
        return;
    // Through the view's own selection, so the screen hears of the change.
    selectionModel()->select(
        QItemSelection(model_->index(row, 0), model_->index(row, std::max(0, columnCount() - 1))),
        was ? QItemSelectionModel::Deselect : QItemSelectionModel::Select);
}

// --- Current row -------------------------------------------------------------------

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (guard_ || !current.isValid())
        return;
    const QByteArray bm = rowBookmark(current.row());
    const int lastCol = col_;
    col_ = current.column();
    if (bm == currentBm_) {
        if (col_ != lastCol)
            emit RowColChange(currentBm_, lastCol);
        return;
    }
    if (DataChanged() && !commitRow()) {
        showCurrentRow();
        return;
    }
    if (source_) {
        try {
            source_->setBookmark(bm);
        } catch (const db::EngineError& e) {
            reportError(e.number(), e.description());
        }
    }
    if (currentBm_ != bm)
        showCurrentRow(); // refused (Validate cancelled or an error): the view goes back
}

void DataGrid::showCurrentRow() {
    const int row = Row();
    ++guard_;
    // The cell current in the view is one the view shows (a column of the
    // left pane is hidden here), or the arrow keys would not move from it.
    int col = std::clamp(col_, 0, std::max(0, columnCount() - 1));
    for (int c = 0; c < columnCount() && isColumnHidden(col); ++c)
        if (!isColumnHidden(c))
            col = c;
    if (row >= 0)
        setCurrentIndex(model_->index(row, col));
    else if (selectionModel())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    --guard_;
}

void DataGrid::onReposition() {
    QByteArray bm;
    if (source_ && source_->hasCurrentRow()) {
        try {
            bm = source_->bookmark();
        } catch (const db::EngineError&) {
        }
    }
    if (bm == currentBm_)
        return;
    if (DataChanged() && pendingBm_ != bm)
        commitRow();
    const QByteArray last = currentBm_;
    currentBm_ = bm;
    showCurrentRow();
    showSelection();
    emit RowColChange(last, col_);
}

void DataGrid::onRowsChanged(bool reset) {
    if (reset) {
        pending_.clear();
        pendingBm_.clear();
        selected_.clear();
        clearSelCols();
        currentBm_.clear();
        sortColumn_ = -1;
    }
    ++fitting_;
    model_->reload();
    --fitting_;
    applyColumns();
    if (!reset) {
        QList<QByteArray> kept;
        for (const QByteArray& bm : std::as_const(selected_))
            if (rowOfBookmark(bm) >= 0)
                kept.append(bm);
        selected_ = kept;
        if (rowOfBookmark(currentBm_) < 0)
            currentBm_.clear();
        showCurrentRow();
    }
    showSelection();
}

// --- Editing ---------------------------------------------------------------------

QString DataGrid::columnText(int col) const {
    return cellText(Row(), col);
}

void DataGrid::setColumnText(int col, const QString& text) {
    const int row = Row();
    if (row < 0 || col < 0 || col >= columnCount())
        return;
    if (pending_.isEmpty())
        pendingBm_ = currentBm_;
    pending_.insert(col, text);
    model_->rowTouched(row);
}

bool DataGrid::columnChanged(int col) const {
    return !pending_.isEmpty() && pendingBm_ == currentBm_ && pending_.contains(col);
}

bool DataGrid::editCell(int row, int col, const QString& text) {
    if (!model_->flags(model_->index(row, col)).testFlag(Qt::ItemIsEditable))
        return false;
    if (row != Row())
        setRow(row);
    if (row != Row())
        return false;
    const QVariant old = cellText(row, col);
    const bool had = pending_.contains(col);
    const QString before = pending_.value(col);
    if (pending_.isEmpty())
        pendingBm_ = currentBm_;
    pending_.insert(col, text);
    int cancel = 0;
    emit BeforeColUpdate(col, old, &cancel);
    if (cancel) {
        if (had)
            pending_.insert(col, before);
        else
            pending_.remove(col);
        model_->rowTouched(row);
        return false;
    }
    model_->rowTouched(row);
    emit AfterColUpdate(col);
    return true;
}

void DataGrid::cancelRow() {
    const QByteArray bm = pendingBm_;
    pending_.clear();
    pendingBm_.clear();
    model_->rowTouched(rowOfBookmark(bm));
}

bool DataGrid::commitRow() {
    if (pending_.isEmpty())
        return true;
    const QByteArray bm = pendingBm_;
    const QMap<int, QString> edits = pending_;
    pending_.clear();
    pendingBm_.clear();
    db::Recordset* rs = source_ ? source_->recordset() : nullptr;
    if (!rs) {
        model_->rowTouched(rowOfBookmark(bm));
        return false;
    }
    QByteArray back;
    if (source_->hasCurrentRow())
        back = rs->bookmark();
    bool ok = true;
    try {
        rs->setBookmark(bm);
        rs->edit();
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            const int index = rs->fieldIndex(columns_[it.key()].DataField);
            if (index < 0)
                throw db::EngineError(db::err::ItemNotFound,
                                      QStringLiteral("Item not found in this collection."));
            rs->setField(index, valueFromText(it.value(), rs->fieldType(index)));
        }
        rs->update();
    } catch (const db::EngineError& e) {
        ok = false;
        try {
            if (rs->editMode() != db::EditMode::None)
                rs->cancelUpdate();
            // The edit lost to another user's change: the row shows what
            // that user stored, not what this grid read before.
            if (e.number() == db::err::WriteConflict)
                rs->refreshRow();
        } catch (const db::EngineError&) {
        }
        reportError(e.number(), e.description());
    }
    try {
        if (!back.isEmpty() && back != bm)
            rs->setBookmark(back);
    } catch (const db::EngineError&) {
    }
    model_->reloadRow(bm);
    if (ok && back == bm)
        source_->updateControls();
    return ok;
}

void DataGrid::reportError(int number, const QString& description) {
    raiseDataError(number, description, [this](int n, int* response) { emit Error(n, response); });
}

GridColumn lockedColumn(const QString& caption, const QString& field, int width, bool visible) {
    GridColumn c{caption, field, QString(), visible};
    c.Locked = true;
    c.Width = width;
    return c;
}

} // namespace data
