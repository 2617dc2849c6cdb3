/*
 * Plays the user for message boxes and modal screens, out of two first-in, first-out queues filled
 * in advance. A box takes the front answer, a modal screen the front driver, and neither touches
 * the other's queue. Each box is recorded for the test to read, and a box or screen that finds its
 * queue empty is noted as unexpected too.
 */
#include "platform/ui/testing/responder.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/screen.h"

namespace ui {

void Responder::queueAnswer(int answer) {
    answers_.push_back({answer, {}, {}});
}

void Responder::queueAnswers(std::initializer_list<int> answers) {
    for (int a : answers)
        queueAnswer(a);
}

void Responder::queueAnswer(int answer, std::function<void()> afterwards) {
    answers_.push_back({answer, std::move(afterwards), {}});
}

void Responder::queueAnswerWhileShown(int answer, std::function<void()> whileShown) {
    answers_.push_back({answer, {}, std::move(whileShown)});
}

void Responder::queueDialog(std::function<void(Screen&)> driver) {
    dialogs_.push_back(std::move(driver));
}

QStringList Responder::boxTexts() const {
    QStringList texts;
    for (const auto& b : boxes_)
        texts << b.text;
    return texts;
}

void Responder::clear() {
    answers_.clear();
    dialogs_.clear();
    boxes_.clear();
    unexpected_.clear();
}

int Responder::answerBox(const QString& text, int style, const QString& title) {
    return answerBox(text, style, title, safeAnswer(style));
}

int Responder::answerBox(const QString& text, int style, const QString& title, int safe) {
    int answer;
    std::function<void()> afterwards;
    if (answers_.empty()) {
        answer = safe;
        unexpected_ << QStringLiteral("message box (style %1): %2").arg(style).arg(text);
    } else {
        answer = answers_.front().answer;
        afterwards = std::move(answers_.front().afterwards);
        const std::function<void()> whileShown = std::move(answers_.front().whileShown);
        // The entry leaves the queue before its call runs, so a box raised from whileShown takes
        // the next answer and is recorded ahead of this one.
        answers_.pop_front();
        if (whileShown)
            whileShown();
        // With safe 7, a queued ClosedWithoutChoice (0) is returned and recorded as 7.
        if (answer == ClosedWithoutChoice)
            answer = safe;
    }
    boxes_.append({text, style, title, answer, safe});
    if (afterwards)
        afterwards();
    return answer;
}

bool Responder::driveDialog(Screen& screen) {
    if (dialogs_.empty()) {
        unexpected_ << QStringLiteral("modal screen: %1").arg(screen.objectName());
        return false;
    }
    // Taken off first, so a modal screen opened by the driver gets the next driver.
    auto driver = std::move(dialogs_.front());
    dialogs_.pop_front();
    driver(screen);
    return true;
}

} // namespace ui
