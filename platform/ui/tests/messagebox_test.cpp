// The real box, shown as a user sees it: a box closed by anything but a
// button the user pressed answers its safe answer, whatever its buttons.
#include "platform/ui/messagebox.h"
#include "platform/ui/testing/uitest.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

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

    // Shows a real box and, once it is up, does `close` to it.
    static int answerOf(int style, const std::function<void(QMessageBox*)>& close) {
        bool closed = false;
        QTimer::singleShot(0, qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            closed = true;
            close(box);
        });
        const int answer = ui::messageBox(QStringLiteral("Delete every invoice?"), style);
        EXPECT_TRUE(closed) << "no box was shown";
        return answer;
    }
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
    const struct {
        const char* how;
        std::function<void(QMessageBox*)> close;
    } ways[] = {
        // The window's close box, as the window manager sends it.
        {"close box", [](QMessageBox* box) { box->close(); }},
        {"Esc", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        // Its event loop ended under it (an ending signal, the log-out).
        {"loop ended", [](QMessageBox* box) { box->done(0); }},
    };
    for (const auto& s : styles) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << "style " << s.style << ", " << way.how);
            EXPECT_EQ(answerOf(s.style, way.close), s.safe);
            EXPECT_EQ(ui::lastAnswer(), s.safe);
        }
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
