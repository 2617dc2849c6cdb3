// The splash screen, on show while the program starts.
#pragma once

#include "platform/ui/screen.h"

class frm_Startup : public ui::Screen {
    Q_OBJECT
public:
    frm_Startup();

protected:
    void Form_Load() override;
};
