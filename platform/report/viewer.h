// The report viewer: shows the pages of a report with a toolbar (first,
// previous, next, last, go-to page, zoom, print, help) and tells its owner
// of the print and help buttons and of a report that cannot be shown.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace report {

class Report;
class PageWidget;

class ReportViewer : public QWidget {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    void setReportSource(Report* report);
    Report* reportSource() const { return report_; }
    // Runs the report and shows its first page; a failure raises
    // reportSourceError (and shows nothing).
    void viewReport();

    int pageCount() const;
    int currentPage() const { return page_; } // from 1; 0 when nothing shown
    void showFirstPage();
    void showPreviousPage();
    void showNextPage();
    void showLastPage();
    void showNthPage(int page);
    // Zoom in percent; 0 fits the page width.
    void zoom(int percent);
    int zoomPercent() const { return zoom_; }
    // Pressed by the print button: asks the owner, then prints unless the
    // owner declined (useDefault false).
    void printReport();
    void pressHelp();

signals:
    void printButtonClicked(bool& useDefault);
    // The pages went to the printer (or to the PDF file chosen for it).
    void printed();
    void reportSourceError(const QString& errorMsg, int errorCode, bool& useDefault);
    void helpButtonClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void update_();

    Report* report_ = nullptr;
    int page_ = 0;
    int zoom_ = 0;
    QToolButton* first_ = nullptr;
    QToolButton* prev_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* last_ = nullptr;
    QLineEdit* pageEdit_ = nullptr;
    QLabel* pageOf_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QToolButton* print_ = nullptr;
    QToolButton* help_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageWidget* pageWidget_ = nullptr;
};

} // namespace report
