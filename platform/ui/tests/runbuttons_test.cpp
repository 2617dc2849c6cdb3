// Buttons that start a run: one click, one run, however the clicks come.
#include "platform/ui/runbuttons.h"
#include "platform/ui/testing/uitest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// Drives a window whose two buttons share one ui::RunButtons and counts how many runs each click,
// double click or queued click starts. SetUp gives each button its action, and the first button's
// action also records whether a button was enabled and then calls `during`. A test sets `during`
// to make something happen in the middle of a run, then clicks the first button and compares the
// counters and button states once the click has returned.
class RunButtonsTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(300, 100);
        first = new QPushButton(QStringLiteral("First"), window.get());
        first->setGeometry(10, 10, 100, 30);
        second = new QPushButton(QStringLiteral("Second"), window.get());
        second->setGeometry(150, 10, 100, 30);
        runs = new ui::RunButtons(window.get());
        runs->add(first, [this] { firstRun(); });
        runs->add(second, [this] { ++secondRuns; });
        window->show();
        // Delivers the events that showing the window queued, so that they do not mix with the
        // input a test sends.
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        UiTest::TearDown();
    }

    // A click on a button as the desktop queues it, to be delivered later.
    static void queueClick(QPushButton* button) {
        const QPointF at = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(at);
        // The queue owns a posted event and deletes it after delivery, so both events must come
        // from new. The position is the button's middle, (50, 15) for a 100 x 30 button.
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                            Qt::LeftButton, Qt::LeftButton,
                                                            Qt::NoModifier));
        QCoreApplication::postEvent(button,
                                    new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    std::unique_ptr<QWidget> window;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    ui::RunButtons* runs = nullptr;
    // Starts as a lambda that does nothing, because firstRun calls it unchecked and an empty
    // std::function would throw.
    std::function<void()> during = [] {};
    int firstRuns = 0;
    int secondRuns = 0;
    // Starts true, so a test expecting false also fails when the first button's run never
    // happened.
    bool enabledDuring = true;

private:
    void firstRun() {
        ++firstRuns;
        // False only when both buttons are disabled, not just the one clicked.
        enabledDuring = first->isEnabled() || second->isEnabled();
        // Comes last, so the count and the enabled state are already taken when `during` delivers
        // events or asks for another run.
        during();
    }
};

TEST_F(RunButtonsTest, ADoubleClickIsOneRun) {
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseDClick(first, Qt::LeftButton);
    QTest::mouseRelease(first, Qt::LeftButton);
    EXPECT_EQ(firstRuns, 1);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(first->isDown());
    // Clicks of their own, after the run, are runs.
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(firstRuns, 2);
    EXPECT_EQ(secondRuns, 1);
}

TEST_F(RunButtonsTest, ADoubleClickAsTheWindowSystemGivesItIsOneRun) {
    // The second press of a double click comes as a press and then a double
    // click; a press later than the double-click time is a click again.
    const QPointF at = QRectF(first->rect()).center();
    const QPointF global = first->mapToGlobal(at);
    // Sends each event at once with a timestamp of its own, so the test can place a press after
    // the double-click time without waiting.
    const auto send = [&](QEvent::Type type, ulong time) {
        QMouseEvent e(type, at, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        e.setTimestamp(time);
        QApplication::sendEvent(first, &e);
    };
    // Ten milliseconds past the interval: if that is 400, the last press comes at 1005 + 410 =
    // 1415 and counts as a new click.
    const ulong later = 10 + ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    send(QEvent::MouseButtonPress, 1000);
    send(QEvent::MouseButtonRelease, 1000);
    send(QEvent::MouseButtonPress, 1005);
    send(QEvent::MouseButtonDblClick, 1005);
    send(QEvent::MouseButtonRelease, 1005);
    EXPECT_EQ(firstRuns, 1);
    EXPECT_FALSE(first->isDown());
    send(QEvent::MouseButtonPress, 1005 + later);
    send(QEvent::MouseButtonRelease, 1005 + later);
    EXPECT_EQ(firstRuns, 2);
}

TEST_F(RunButtonsTest, ClicksQueuedDuringARunStartNoOtherRun) {
    struct Case {
        const char* name;
        bool deliveredDuringTheRun; // by a processEvents of the run's own
    };
    for (const Case c : {Case{"delivered after the run", false},
                         Case{"delivered by the run's own processEvents", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the counts start again for each.
        firstRuns = secondRuns = 0;
        during = [this, c] {
            queueClick(first);
            queueClick(second);
            queueClick(first);
            if (c.deliveredDuringTheRun)
                QCoreApplication::processEvents();
        };
        first->click();
        // Delivers what is still queued after the run; a click that got through would raise a
        // count.
        QCoreApplication::processEvents();
        EXPECT_EQ(firstRuns, 1);
        EXPECT_EQ(secondRuns, 0);
        EXPECT_TRUE(first->isEnabled());
        EXPECT_TRUE(second->isEnabled());
    }
    // A run asked for from inside a run does not start.
    during = [this] { EXPECT_FALSE(runs->run([this] { ++secondRuns; })); };
    first->click();
    EXPECT_EQ(secondRuns, 0);
    // The refused inner run must not leave the outer one marked as running.
    EXPECT_FALSE(runs->running());
}

TEST_F(RunButtonsTest, InputQueuedForAnotherWindowDuringARunIsKept) {
    // Another window of the program: the run buttons' own clicks are the
    // only input a run drops.
    QWidget other;
    other.resize(300, 100);
    auto* box = new QLineEdit(&other);
    box->setGeometry(10, 10, 100, 30);
    auto* button = new QPushButton(QStringLiteral("Other"), &other);
    button->setGeometry(150, 10, 100, 30);
    int otherClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });
    other.show();
    QApplication::processEvents();
    // Captures the test's locals by reference, so it may be called only while this test's body
    // runs.
    during = [&] {
        queueClick(button);
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(
                box, new QKeyEvent(type, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        queueClick(second);
    };
    // No events are processed after this click, so the other window's click and key must have been
    // delivered by the time it returns.
    first->click();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(box->text(), "x");
}

// After a run a button gets back the state it had before: the first is enabled again, the second
// is not.
TEST_F(RunButtonsTest, AButtonDisabledBeforeTheRunStaysDisabled) {
    second->setEnabled(false);
    first->click();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
}

} // namespace
