/*
 * Holds the close-box handling and the control builders that screens call while they are set up or
 * closed. The path and title builders create an ElidingLabel, whose shown() works out the visible
 * text for painting, for the tip and for shownText(), so the three agree. The value rows share one
 * template that differs only in the type of the value label.
 */
#include "frame/screenparts.h"

#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace frame {

void leaveByCloseBox(ui::Screen* screen, int& Cancel, int UnloadMode, std::function<void()> exit) {
    // Other unload modes leave Cancel as it came, so the unload goes on.
    if (UnloadMode != ui::UnloadFromCloseBox)
        return;
    Cancel = 1;
    // Queued, so the exit runs from the event loop after the close handler has returned. With the
    // screen as context, Qt drops the call if the screen is destroyed first.
    QMetaObject::invokeMethod(screen, std::move(exit), Qt::QueuedConnection);
}

void logCloseFailure(const std::exception& e, const QString& module) {
    // The exception is turned into the pending error first, because the log line below takes its
    // number and description from there.
    ui::pendingError().setFrom(e);
    const auto& pending = ui::pendingError();
    Glob_Handle_Error(Err_Log_Only, QStringLiteral("Unexpected error"), 64, module,
                      QStringLiteral("Form_QueryUnload err = %1 - %2")
                          .arg(pending.number())
                          .arg(pending.description()));
    // Cleared so that later code does not find this handled failure still pending.
    ui::pendingError().clear();
}

namespace {

// Paints its text elided where the whole does not fit (a path in the
// middle, so that both its start and its file show; a title at its end),
// the whole as its tip; the text itself, read and selected, stays whole.
class ElidingLabel : public QLabel {
public:
    // Labels made through addControl pass no mode and so get the middle elision; a title passes
    // Qt::ElideRight.
    explicit ElidingLabel(QWidget* parent, Qt::TextElideMode mode = Qt::ElideMiddle)
        : QLabel(parent), mode_(mode) {}

    QString shown() const {
        // Qt measures the parts it keeps apart; joined to the ellipsis,
        // their letters may kern a pixel wider than the room, so the room
        // is narrowed until the joined text fits.
        const QFontMetrics metrics = fontMetrics();
        const int room = textRoom().width();
        QString elided = metrics.elidedText(text(), mode_, room);
        // With a room of 200 and a joined text 201 wide, it elides again for 199, then 198, until
        // the result measures 200 or less. The loop ends at a width of 1 at the latest.
        for (int narrower = room - 1; narrower > 0 && metrics.horizontalAdvance(elided) > room;
             --narrower)
            elided = metrics.elidedText(text(), mode_, narrower);
        return elided;
    }

protected:
    // The tip is set just before QLabel handles the event, so it fits the current text and size.
    // An empty tip clears one left from when the text was too long.
    bool event(QEvent* event) override {
        // The tip is the whole name, when the row shows less of it.
        if (event->type() == QEvent::ToolTip)
            setToolTip(shown() == text() ? QString() : text());
        return QLabel::event(event);
    }

    // Text that fits is left to QLabel. Elided text is drawn here with the label's own frame,
    // alignment (mirrored for right-to-left layouts), palette and enabled state, so both look
    // alike.
    void paintEvent(QPaintEvent* event) override {
        const QString elided = shown();
        if (elided == text()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        style()->drawItemText(&painter, textRoom(),
                              int(QStyle::visualAlignment(layoutDirection(), alignment())),
                              palette(), isEnabled(), elided, foregroundRole());
    }

private:
    // Measuring and drawing both use this rectangle; a margin of 4 takes 8 off its width.
    QRect textRoom() const {
        const int m = margin();
        return contentsRect().adjusted(m, m, -m, -m);
    }

    Qt::TextElideMode mode_;
};

using PathLabel = ElidingLabel;

template <class Value>
Value* valueRow(QWidget* screen, const QString& captionName, const QString& caption,
                const QString& valueName, int top, int captionWidth) {
    constexpr int Left = 240, Gap = 120, Right = 9360, Height = 315;
    auto* c = ui::addControl<QLabel>(screen, captionName, Left, top, captionWidth, Height, caption);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A caption 2640 wide puts the value at 240 + 2640 + 120 = 3000 and leaves it 9360 - 3000 =
    // 6360.
    const int valueLeft = Left + captionWidth + Gap;
    return ui::addControl<Value>(screen, valueName, valueLeft, top, Right - valueLeft, Height);
}

} // namespace

QLabel* addValueRow(QWidget* screen, const QString& captionName, const QString& caption,
                    const QString& valueName, int top, int captionWidth) {
    return valueRow<QLabel>(screen, captionName, caption, valueName, top, captionWidth);
}

QLabel* addPathValueRow(QWidget* screen, const QString& captionName, const QString& caption,
                        const QString& valueName, int top, int captionWidth) {
    return valueRow<PathLabel>(screen, captionName, caption, valueName, top, captionWidth);
}

QLabel* addPathLabel(QWidget* screen, const char* name, int left, int top, int width) {
    return ui::addControl<PathLabel>(screen, QString::fromLatin1(name), left, top, width, 315);
}

QLabel* addElidedLabel(QWidget* parent, const QString& name, int left, int top, int width,
                       int height) {
    // Created directly, since the elide mode has to reach the constructor; the name and place are
    // then set by hand.
    auto* label = new ElidingLabel(parent, Qt::ElideRight);
    label->setObjectName(name);
    ui::place(label, left, top, width, height);
    return label;
}

QString shownText(const QLabel* label) {
    // A plain label fails the cast and gives its text() unchanged. The label must not be null.
    if (const auto* path = dynamic_cast<const ElidingLabel*>(label))
        return path->shown();
    return label->text();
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
    // The box is a child of the group, so its position counts from the group's corner: 240 + 8640
    // leaves 240 free on the right of 9120. The caller gets it through the reference, and the
    // group as the result.
    box = ui::addControl<QLineEdit>(frame, QStringLiteral("txt_Status"), 240, 420, 8640, 435);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return frame;
}

} // namespace frame
