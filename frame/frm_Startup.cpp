#include "frame/frm_Startup.h"

#include "frame/Main.h"
#include "platform/ui/colours.h"

#include <QFont>
#include <QLabel>

frm_Startup::frm_Startup() : ui::Screen(QStringLiteral("frm_Startup")) {
    ui::place(this, 3000, 3000, 4800, 1200);
    lbl_Title = ui::addControl<QLabel>(this, QStringLiteral("lbl_Title"), 120, 120, 4560, 540);
    lbl_Title->setAlignment(Qt::AlignCenter);
    QFont big = lbl_Title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lbl_Title->setFont(big);
    lbl_Progress =
        ui::addControl<QLabel>(this, QStringLiteral("lbl_Progress"), 120, 720, 4560, 360);
    lbl_Progress->setAlignment(Qt::AlignCenter);
}

void frm_Startup::Form_Load() {
    setWindowTitle(frame::applicationTitle() + QStringLiteral(" is starting up"));
    // While the program starts there is nothing else to look at: the splash
    // names the program and its version, and says what is going on.
    lbl_Title->setText(frame::applicationTitle() + QLatin1Char(' ') +
                       QString::number(frame::versionMajor()) + QLatin1Char('.') +
                       QString::number(frame::versionMinor()));
    lbl_Progress->setText(QStringLiteral("is starting up, please wait"));
    ui::setBackColour(this, ui::ColourLightGreen);
}
