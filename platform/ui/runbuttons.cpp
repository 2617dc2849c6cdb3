#include "platform/ui/runbuttons.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QInputEvent>
#include <QScopeGuard>

namespace ui {

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

RunButtons::RunButtons(QObject* parent) : QObject(parent) {}

void RunButtons::add(QAbstractButton* Button, std::function<void()> Run) {
    Watched w;
    w.object = Button;
    w.button = Button;
    buttons_.append(w);
    Button->installEventFilter(this);
    connect(Button, &QObject::destroyed, this, [this](QObject* gone) {
        buttons_.removeIf([gone](const Watched& w) { return w.object == gone; });
    });
    connect(Button, &QAbstractButton::clicked, this, [this, Run = std::move(Run)] { run(Run); });
}

void RunButtons::dropQueuedInput() {
    // Pending events run once with input to the run buttons refused; input
    // queued for any other control or window is the user's own and is kept.
    dropping_ = true;
    const auto end = qScopeGuard([this] { dropping_ = false; });
    QCoreApplication::processEvents();
}

RunButtons::Watched* RunButtons::find(QObject* Object) {
    for (Watched& w : buttons_)
        if (w.object == Object)
            return &w;
    return nullptr;
}

bool RunButtons::run(const std::function<void()>& Run) {
    if (running_)
        return false;
    running_ = true;
    for (Watched& w : buttons_) {
        if (!w.button)
            continue;
        w.enabled = w.button->isEnabled();
        w.button->setEnabled(false);
    }
    const auto end = qScopeGuard([this] {
        // Still disabled while what was queued for them meanwhile is dropped.
        dropQueuedInput();
        for (Watched& w : buttons_)
            if (w.button)
                w.button->setEnabled(w.enabled);
        running_ = false;
    });
    Run();
    return true;
}

bool RunButtons::eventFilter(QObject* Watched, QEvent* Event) {
    RunButtons::Watched* w = find(Watched);
    if (!w)
        return QObject::eventFilter(Watched, Event);
    if (dropping_ && isUserInput(Event->type()))
        return true;
    switch (Event->type()) {
    case QEvent::MouseButtonDblClick:
        // However it comes, a double click is the second click of one that
        // was made already: its press (which may have come first, as a
        // press) and its release make no click.
        w->swallowing = true;
        return true;
    case QEvent::MouseButtonPress:
        w->swallowing = false;
        return false;
    case QEvent::MouseButtonRelease:
        if (!w->swallowing)
            return false;
        w->swallowing = false;
        if (w->button)
            w->button->setDown(false);
        return true;
    default:
        return QObject::eventFilter(Watched, Event);
    }
}

} // namespace ui
