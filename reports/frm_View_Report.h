// The report preview: shows GCR_Report in the report viewer, lets the user
// page through it and print it, and on closing tells the reports screen how
// the run went ("15" loaded, "1" shown, "2" an error in the report source)
// and whether the pages were printed from it, and where to.
#pragma once

#include "platform/ui/screen.h"

namespace report {
class ReportViewer;
}

class frm_View_Report : public ui::Screen {
    Q_OBJECT
public:
    frm_View_Report();

    report::ReportViewer* CRViewer1 = nullptr;
    QString Viewer_Reply;
    // The pages were printed from this preview, and what the status names
    // for it (GCR_Print_Output).
    bool Printed = false;
    QString Printed_To;

    static constexpr int HelpContextId = 1400;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Resize();
    void CRViewer1_PrintButtonClicked(bool& UseDefault);
    void CRViewer1_OnReportSourceError(const QString& ErrorMsg, int ErrorCode, bool& UseDefault);
    void CRViewer1_HelpButtonClicked();
};
