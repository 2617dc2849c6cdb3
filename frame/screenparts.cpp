#include "frame/screenparts.h"

#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace frame {

void leaveByCloseBox(ui::Screen* screen, int& Cancel, int UnloadMode, std::function<void()> exit) {
    if (UnloadMode != ui::UnloadFromCloseBox)
        return;
    Cancel = 1;
    QMetaObject::invokeMethod(screen, std::move(exit), Qt::QueuedConnection);
}

void logCloseFailure(const std::exception& e, const QString& module) {
    ui::pendingError().setFrom(e);
    const auto& pending = ui::pendingError();
    Glob_Handle_Error(Err_Log_Only, QStringLiteral("Unexpected error"), 64, module,
                      QStringLiteral("Form_QueryUnload err = %1 - %2")
                          .arg(pending.number())
                          .arg(pending.description()));
    ui::pendingError().clear();
}

QLabel* addValueRow(QWidget* screen, const QString& captionName, const QString& caption,
                    const QString& valueName, int top, int captionWidth) {
    constexpr int Left = 240, Gap = 120, Right = 9360, Height = 315;
    auto* c = ui::addControl<QLabel>(screen, captionName, Left, top, captionWidth, Height, caption);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int valueLeft = Left + captionWidth + Gap;
    return ui::addControl<QLabel>(screen, valueName, valueLeft, top, Right - valueLeft, Height);
}

QLabel* addLabel(QWidget* screen, const char* name, const QString& caption, int left, int top,
                 int width) {
    return ui::addControl<QLabel>(screen, QString::fromLatin1(name), left, top, width, 315,
                                  caption);
}

QPushButton* addButton(QWidget* screen, const char* name, const QString& caption, int left, int top,
                       int width) {
    return ui::addControl<QPushButton>(screen, QString::fromLatin1(name), left, top, width, 480,
                                       caption);
}

QGroupBox* addStatusBox(QWidget* screen, int top, QLineEdit*& box) {
    auto* frame = ui::addControl<QGroupBox>(screen, QStringLiteral("frame_status"), 240, top, 9120,
                                            1140, QStringLiteral("Status Message"));
    box = ui::addControl<QLineEdit>(frame, QStringLiteral("txt_Status"), 240, 420, 8640, 435);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return frame;
}

} // namespace frame
