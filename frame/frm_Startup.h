// The splash screen, on show while the program starts.
#pragma once

#include "platform/ui/screen.h"

class QLabel;

class frm_Startup : public ui::Screen {
    Q_OBJECT
public:
    frm_Startup();

    QLabel* lbl_Title;    // the program's name and version
    QLabel* lbl_Progress; // what it is doing

protected:
    void Form_Load() override;
};
