// The test side of the message box and of modal screens, reached through the
// test build's stand-in (Test_Stand_In.h, library brevalto_ui_testing): a
// test installs a Responder, queues the answers (and the drivers of modal
// screens) in advance, and reads back every box that was shown. A box or a modal screen
// for which nothing was queued is recorded as unexpected and answered at once
// with a default (Cancel, No or OK), so a test fails instead of blocking.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace ui {

class Screen;

struct ShownBox {
    QString text; // as given, CR LF included
    int style = 0;
    QString title;
    int answer = 0; // what the box answered
    int safe = 0;   // what it answers when closed without a choice
};

// Queued as an answer: the box is closed without a choice (Escape, its close
// box, an ending signal) and gives the safe answer its question names.
constexpr int ClosedWithoutChoice = 0;

class Responder {
public:
    Responder() = default;
    virtual ~Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Answers for the next boxes, in order (1 OK, 2 Cancel, 6 Yes, 7 No,
    // ClosedWithoutChoice).
    void queueAnswer(int answer);
    void queueAnswers(std::initializer_list<int> answers);
    // An answer, and what happens just after the box gives it (the program
    // asked to end between the user's choice and what follows it).
    void queueAnswer(int answer, std::function<void()> afterwards);
    // An answer given after `whileShown` has run, as what happens elsewhere
    // (another user's change) while the box waits for the user.
    void queueAnswerWhileShown(int answer, std::function<void()> whileShown);

    // Drivers for the next modal screens, in order. The driver runs once the
    // screen is loaded, shown and activated; it should close the screen (a
    // click on its Select or Cancel button). A screen still loaded after its
    // driver returns is unloaded by the framework.
    void queueDialog(std::function<void(Screen&)> driver);

    // Every box shown since the responder was installed (or cleared).
    const QList<ShownBox>& boxes() const { return boxes_; }
    QStringList boxTexts() const;
    // Boxes and modal screens that came with nothing queued.
    const QStringList& unexpected() const { return unexpected_; }
    int pendingAnswers() const { return int(answers_.size()); }
    int pendingDialogs() const { return int(dialogs_.size()); }
    void clear();

    // Used by the stand-in for the message box and the screen framework.
    int answerBox(const QString& text, int style, const QString& title);
    int answerBox(const QString& text, int style, const QString& title, int safe);
    bool driveDialog(Screen& screen); // false: nothing was queued

private:
    struct Queued {
        int answer = 0;
        std::function<void()> afterwards;
        std::function<void()> whileShown;
    };
    std::deque<Queued> answers_;
    std::deque<std::function<void(Screen&)>> dialogs_;
    QList<ShownBox> boxes_;
    QStringList unexpected_;
};

// nullptr puts real boxes back (Test_Stand_In.cpp).
void installResponder(Responder* responder);
Responder* responder();

} // namespace ui
