// The buttons of a screen that start a run (a script, a bulk deletion, a
// report): each run takes one click. While a run goes on every one of them is
// disabled, so a click that a message box's loop or a processEvents delivers
// in the meantime starts nothing; a click on them given while the screen was
// busy is dropped when the run ends, not carried out after it (input for
// anything else is kept); and the second click of a double click is no click
// at all.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;

namespace ui {

class RunButtons : public QObject {
    Q_OBJECT
public:
    explicit RunButtons(QObject* parent = nullptr);

    // A button that starts a run; its clicked signal runs Run through run().
    void add(QAbstractButton* Button, std::function<void()> Run);

    // Runs Run with every button disabled; false (and nothing run) while a
    // run is already going on.
    bool run(const std::function<void()>& Run);
    bool running() const { return running_; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct Watched {
        // Compared as the object the events come to, also while it is being
        // destroyed; used only while it lives.
        QObject* object = nullptr;
        QPointer<QAbstractButton> button;
        bool enabled = true;
        bool swallowing = false; // a double click's, until its release
    };
    Watched* find(QObject* Object);
    void dropQueuedInput();

    QList<Watched> buttons_;
    bool running_ = false;
    bool dropping_ = false;
};

} // namespace ui
