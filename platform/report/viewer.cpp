/*
 * Shows one page of a report at a time under a toolbar, and tells the owner of print, help and
 * failures through signals. viewReport() runs the report that setReportSource() set, and until
 * that succeeds with at least one page the viewer counts no pages. The navigation calls meet in
 * showNthPage(), and changes of page, zoom or source end in update_(), which sets the controls
 * from page_ and zoom_ and hands report, page and scale to the page widget. Pages count from 1 in
 * the viewer and from 0 in the page widget and paintPage().
 */
#include "platform/report/viewer.h"

#include "platform/report/report.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

// One page drawn at the viewer's scale.
class PageWidget : public QWidget {
public:
    // Holds no picture of the page: each paint event has the report draw it again, so the report
    // must stay alive while it is set here.
    explicit PageWidget(QWidget* parent) : QWidget(parent) {}
    Report* report = nullptr;
    int page = -1;
    double scale = 1.0 / 15; // device pixels per twip

    void setPage(Report* r, int p, double s) {
        report = r;
        page = p;
        scale = s;
        // Without a page the widget shrinks to nothing. Otherwise adding 0.5 rounds to the nearest
        // pixel: 12240 twips at 1/15 give 816.
        QSize size(0, 0);
        if (report && page >= 0) {
            const PageSetup ps = report->pageSetup();
            size = QSize(int(ps.widthTwips * scale + 0.5), int(ps.heightTwips * scale + 0.5));
        }
        setFixedSize(size);
        // A new page of the same size causes no resize, so the repaint has to be asked for.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!report || page < 0)
            return;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        report->paintPage(p, page, scale);
        p.setPen(Qt::gray);
        // A one-pixel pen draws the right and bottom edges just outside the rectangle it is given,
        // so it is made one smaller to keep the border within the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

namespace {
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text,
                        const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}
} // namespace

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    print_ = toolButton(this, QStringLiteral("btn_Print"), tr("Print"), tr("Print the report"));
    first_ = toolButton(this, QStringLiteral("btn_First"), QStringLiteral("|<"), tr("First page"));
    prev_ =
        toolButton(this, QStringLiteral("btn_Previous"), QStringLiteral("<"), tr("Previous page"));
    pageEdit_ = new QLineEdit(this);
    pageEdit_->setObjectName(QStringLiteral("txt_Page"));
    pageEdit_->setValidator(new QIntValidator(1, 99999, pageEdit_));
    pageEdit_->setFixedWidth(50);
    pageEdit_->setToolTip(tr("Go to page"));
    pageOf_ = new QLabel(this);
    pageOf_->setObjectName(QStringLiteral("lbl_PageOf"));
    next_ = toolButton(this, QStringLiteral("btn_Next"), QStringLiteral(">"), tr("Next page"));
    last_ = toolButton(this, QStringLiteral("btn_Last"), QStringLiteral(">|"), tr("Last page"));
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("cmb_Zoom"));
    // The item data is the percent that zoom() takes, 0 meaning fit to width. This entry comes
    // first, so it matches the zoom_ of 0 the viewer starts with.
    zoomBox_->addItem(tr("Page width"), 0);
    for (int z : {50, 75, 100, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(z), z);
    help_ = toolButton(this, QStringLiteral("btn_Help"), tr("Help"), tr("Help"));
    bar->addWidget(print_);
    bar->addSpacing(12);
    bar->addWidget(first_);
    bar->addWidget(prev_);
    bar->addWidget(pageEdit_);
    bar->addWidget(pageOf_);
    bar->addWidget(next_);
    bar->addWidget(last_);
    bar->addSpacing(12);
    bar->addWidget(zoomBox_);
    bar->addStretch();
    bar->addWidget(help_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll_Pages"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    pageWidget_ = new PageWidget(scroll_);
    // The scroll area takes ownership and, not being set to resize its widget, leaves the page at
    // the size setPage() fixes.
    scroll_->setWidget(pageWidget_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(first_, &QToolButton::clicked, this, &ReportViewer::showFirstPage);
    connect(prev_, &QToolButton::clicked, this, &ReportViewer::showPreviousPage);
    connect(next_, &QToolButton::clicked, this, &ReportViewer::showNextPage);
    connect(last_, &QToolButton::clicked, this, &ReportViewer::showLastPage);
    connect(pageEdit_, &QLineEdit::returnPressed, this,
            [this] { showNthPage(pageEdit_->text().toInt()); });
    // activated comes only from the user's choice, so the setCurrentIndex() in zoom() does not
    // call back into it.
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int i) { zoom(zoomBox_->itemData(i).toInt()); });
    connect(print_, &QToolButton::clicked, this, &ReportViewer::printReport);
    connect(help_, &QToolButton::clicked, this, &ReportViewer::pressHelp);
    // Needs every control above to exist already, as it sets them without checking.
    update_();
}

ReportViewer::~ReportViewer() = default;

// The report is kept by pointer and not owned. Its pages show only after viewReport(), even if it
// was run before.
void ReportViewer::setReportSource(Report* report) {
    report_ = report;
    page_ = 0;
    pageWidget_->setPage(nullptr, -1, 1);
    update_();
}

void ReportViewer::viewReport() {
    // Reset ahead of run(), so that pageCount() gives 0 until the new run has succeeded.
    page_ = 0;
    if (!report_) {
        update_();
        return;
    }
    try {
        report_->run();
        page_ = report_->pageCount() > 0 ? 1 : 0;
    } catch (const ui::RuntimeError& e) {
        page_ = 0;
        // The old page is cleared before the owner hears of the error, so a slot finds the viewer
        // already empty.
        update_();
        bool useDefault = false;
        emit reportSourceError(e.description(), e.number(), useDefault);
        return;
    }
    update_();
}

int ReportViewer::pageCount() const {
    return report_ && page_ > 0 ? report_->pageCount() : 0;
}

void ReportViewer::showFirstPage() {
    showNthPage(1);
}
void ReportViewer::showPreviousPage() {
    showNthPage(page_ - 1);
}
void ReportViewer::showNextPage() {
    showNthPage(page_ + 1);
}
void ReportViewer::showLastPage() {
    showNthPage(pageCount());
}
void ReportViewer::showNthPage(int page) {
    const int n = pageCount();
    if (n == 0)
        return;
    // Takes in the steps past either end: on page 1 of 5, previous asks for 0 and stays at 1, and
    // a typed 9 shows 5. The check for no pages comes first because the bounds 1 to 0 would be no
    // range.
    page_ = qBound(1, page, n);
    update_();
}

void ReportViewer::zoom(int percent) {
    zoom_ = qBound(0, percent, 400);
    const int i = zoomBox_->findData(zoom_);
    if (i >= 0)
        zoomBox_->setCurrentIndex(i);
    update_();
}

void ReportViewer::printReport() {
    if (!report_ || pageCount() == 0)
        return;
    // Starts as false, so printing goes ahead only when a connected slot sets it to true through
    // the reference, which it must do before the emit returns.
    bool useDefault = false;
    emit printButtonClicked(useDefault);
    if (!useDefault)
        return;
    try {
        // A false result gives no signal at all; only an exception is reported as an error.
        if (report_->printOut())
            emit printed();
    } catch (const ui::RuntimeError& e) {
        bool dummy = false;
        emit reportSourceError(e.description(), e.number(), dummy);
    }
}

void ReportViewer::pressHelp() {
    emit helpButtonClicked();
}

void ReportViewer::update_() {
    const int n = pageCount();
    const bool any = n > 0;
    first_->setEnabled(any && page_ > 1);
    prev_->setEnabled(any && page_ > 1);
    next_->setEnabled(any && page_ < n);
    last_->setEnabled(any && page_ < n);
    print_->setEnabled(any);
    pageEdit_->setEnabled(any);
    pageEdit_->setText(any ? QString::number(page_) : QString());
    pageOf_->setText(any ? tr("of %1").arg(n) : QString());
    // Past this point report_ is not null, since pageCount() gives 0 without a report.
    if (!any) {
        pageWidget_->setPage(nullptr, -1, 1);
        return;
    }
    // 100 percent is 1/15 pixel per twip, which is 96 pixels to the inch of 1440 twips.
    double scale = zoom_ / 100.0 / 15.0;
    if (zoom_ == 0) {
        const PageSetup ps = report_->pageSetup();
        // Leaves 24 pixels beside the page and never fits to fewer than 100: a viewport of 840
        // gives 816, which for a page 12240 twips wide is a scale of 1/15.
        const int avail = qMax(100, scroll_->viewport()->width() - 24);
        scale = double(avail) / ps.widthTwips;
    }
    pageWidget_->setPage(report_, page_ - 1, scale);
}

void ReportViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the fitted scale depends on the width of the window; a fixed percent stays as it is.
    if (zoom_ == 0)
        update_();
}

} // namespace report
