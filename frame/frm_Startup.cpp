#include "frame/frm_Startup.h"

#include "frame/Main.h"

frm_Startup::frm_Startup() : ui::Screen(QStringLiteral("frm_Startup")) {
    ui::place(this, 3000, 3000, 4800, 1200);
}

void frm_Startup::Form_Load() {
    setWindowTitle(frame::applicationTitle() + QStringLiteral(" is starting up"));
}
