// The real box, shown as a user sees it: a box closed by anything but a
// button the user pressed answers its safe answer, whatever its buttons; a
// question names its own, and Enter presses the style's default button.
#include "platform/ui/messagebox.h"
#include "platform/ui/testing/uitest.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

class RealMessageBox : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::installResponder(nullptr);
    }
    void TearDown() override {
        ui::installResponder(&boxes);
        UiTest::TearDown();
    }

    // Shows a real box and, once it is up, does `close` to it; the box is a
    // question naming `safe` when one is given.
    static int answerOf(int style, const std::function<void(QMessageBox*)>& close,
                        std::optional<ui::MessageBoxAnswer> safe = std::nullopt) {
        bool closed = false;
        QTimer::singleShot(0, qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            closed = true;
            close(box);
        });
        const QString text = QStringLiteral("Delete every invoice?");
        const int answer = safe ? ui::messageBox(text, style, *safe) : ui::messageBox(text, style);
        EXPECT_TRUE(closed) << "no box was shown";
        return answer;
    }
};

// Every way a box is closed without a button the user chose.
struct CloseWithoutAChoice {
    const char* how;
    std::function<void(QMessageBox*)> close;
};
const CloseWithoutAChoice ways[] = {
    // The window's close box, as the window manager sends it.
    {"close box", [](QMessageBox* box) { box->close(); }},
    {"Esc", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
    // Its event loop ended under it (an ending signal, the log-out).
    {"loop ended", [](QMessageBox* box) { box->done(0); }},
};

TEST_F(RealMessageBox, ABoxClosedWithoutAButtonGivesItsSafeAnswer) {
    const struct {
        int style;
        int safe;
    } styles[] = {
        {ui::MbOkOnly | ui::MbInformation, ui::AnswerOk},
        {ui::MbOkCancel, ui::AnswerCancel},
        {ui::MbAbortRetryIgnore, ui::AnswerAbort},
        {ui::MbYesNoCancel | ui::MbQuestion, ui::AnswerCancel},
        {ui::MbYesNo | ui::MbQuestion, ui::AnswerNo},
        {ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo},
        {ui::MbRetryCancel | ui::MbCritical, ui::AnswerCancel},
    };
    for (const auto& s : styles) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << "style " << s.style << ", " << way.how);
            EXPECT_EQ(answerOf(s.style, way.close), s.safe);
            EXPECT_EQ(ui::lastAnswer(), s.safe);
        }
    }
}

// What changes nothing depends on the question, not on its buttons: "Do you
// want to cancel the invoice run?" is safe at Yes, the runner's "Do you wish
// to cancel the updates and revert ...?" too, "Do you wish to stop
// processing?" as well.
TEST_F(RealMessageBox, AQuestionClosedWithoutAButtonGivesTheSafeAnswerItNames) {
    const struct {
        int style;
        ui::MessageBoxAnswer safe;
    } questions[] = {
        {ui::MbYesNo | ui::MbQuestion, ui::AnswerYes},
        {ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo},
        {ui::MbYesNoCancel, ui::AnswerCancel},
        {ui::MbYesNoCancel | ui::MbDefaultButton2, ui::AnswerNo},
        {ui::MbOkCancel, ui::AnswerOk},
        {ui::MbAbortRetryIgnore, ui::AnswerIgnore},
        {ui::MbRetryCancel, ui::AnswerRetry},
    };
    for (const auto& q : questions) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message()
                         << "style " << q.style << ", safe " << q.safe << ", " << way.how);
            EXPECT_EQ(answerOf(q.style, way.close, q.safe), q.safe);
            EXPECT_EQ(ui::lastAnswer(), q.safe);
        }
    }
}

// Enter presses the default button: a question that deletes or runs
// something makes its safe answer the default, so that Enter does not carry
// it out either.
TEST_F(RealMessageBox, EnterGivesTheDefaultButtonsAnswer) {
    const struct {
        int style;
        ui::MessageBoxAnswer safe;
        int enter;
    } questions[] = {
        {ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo, ui::AnswerNo},
        {ui::MbYesNo | ui::MbQuestion, ui::AnswerYes, ui::AnswerYes},
        {ui::MbYesNo | ui::MbQuestion, ui::AnswerNo, ui::AnswerYes},
        {ui::MbYesNoCancel | ui::MbDefaultButton3, ui::AnswerCancel, ui::AnswerCancel},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(testing::Message() << "style " << q.style << ", safe " << q.safe);
        EXPECT_EQ(ui::defaultAnswer(q.style), q.enter);
        EXPECT_EQ(
            answerOf(
                q.style, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, q.safe),
            q.enter);
    }
}

TEST_F(RealMessageBox, AButtonPressedGivesItsOwnAnswer) {
    const struct {
        int style;
        QMessageBox::StandardButton button;
        int answer;
    } presses[] = {
        {ui::MbYesNo, QMessageBox::Yes, ui::AnswerYes},
        {ui::MbYesNoCancel, QMessageBox::No, ui::AnswerNo},
        {ui::MbOkCancel, QMessageBox::Ok, ui::AnswerOk},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.style);
        EXPECT_EQ(answerOf(p.style, [&](QMessageBox* box) { box->button(p.button)->click(); }),
                  p.answer);
    }
}

} // namespace
