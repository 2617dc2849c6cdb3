#include "platform/ui/messagebox.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/uitest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A screen that records its events in one shared journal.
class Probe : public ui::Screen {
    Q_OBJECT
public:
    Probe(const QString& name, QStringList* journal) : ui::Screen(name), journal_(journal) {
        ui::place(this, 0, 0, 4500, 3000);
    }
    int cancelQueryUnload = 0;
    QList<int> unloadModes;

protected:
    void Form_Load() override { *journal_ << objectName() + ":load"; }
    void Form_Activate() override { *journal_ << objectName() + ":activate"; }
    void Form_QueryUnload(int& Cancel, int UnloadMode) override {
        unloadModes << UnloadMode;
        Cancel = cancelQueryUnload;
        *journal_ << objectName() + ":queryunload";
    }
    void Form_Unload(int&) override { *journal_ << objectName() + ":unload"; }

private:
    QStringList* journal_;
};

class ScreenTest : public ui::testing::UiTest {
protected:
    QStringList journal;
};

TEST_F(ScreenTest, LoadOnceActivateOnEveryBecomingActiveAndFormsInLoadOrder) {
    auto* a = new Probe("frm_A", &journal);
    auto* b = new Probe("frm_B", &journal);
    a->showScreen();
    a->showScreen(); // already active: no second activation
    b->load();
    EXPECT_EQ(ui::loadedScreens(), (QList<ui::Screen*>{a, b}));
    b->showScreen();
    a->activate();
    EXPECT_EQ(journal, (QStringList{"frm_A:load", "frm_A:activate", "frm_B:load", "frm_B:activate",
                                    "frm_A:activate"}));
    EXPECT_EQ(ui::findScreen("frm_B"), b);
}

TEST_F(ScreenTest, QueryUnloadCarriesCauseAndCanCancel) {
    QPointer<Probe> a = new Probe("frm_A", &journal);
    a->showScreen();
    a->cancelQueryUnload = 1;
    EXPECT_FALSE(a->close()); // the user's close box, refused
    EXPECT_FALSE(a->unload());
    EXPECT_TRUE(a->isLoaded());
    EXPECT_EQ(a->unloadModes, (QList<int>{ui::UnloadFromCloseBox, ui::UnloadFromCode}));
    a->cancelQueryUnload = 0;
    EXPECT_TRUE(a->unload());
    EXPECT_FALSE(a->isLoaded());
    EXPECT_TRUE(ui::loadedScreens().isEmpty());
    EXPECT_TRUE(journal.endsWith("frm_A:unload"));
    flushEvents();
    EXPECT_TRUE(a.isNull()) << "an unloaded screen is deleted";
}

TEST_F(ScreenTest, ModalScreenIsDrivenByTheResponderAndOwnerActivatesAfter) {
    auto* owner = new Probe("frm_Owner", &journal);
    owner->showScreen();
    auto* dialog = new Probe("frm_Dialog", &journal);
    bool driven = false;
    boxes.queueDialog([&](ui::Screen& s) {
        driven = true;
        EXPECT_EQ(s.objectName(), "frm_Dialog");
        EXPECT_TRUE(s.isVisible());
        s.unload();
    });
    journal.clear();
    dialog->showModal(owner);
    EXPECT_TRUE(driven);
    EXPECT_EQ(journal,
              (QStringList{"frm_Dialog:load", "frm_Dialog:activate", "frm_Dialog:queryunload",
                           "frm_Dialog:unload", "frm_Owner:activate"}));
}

TEST_F(ScreenTest, ModalScreenWithNothingQueuedIsRecordedAndClosed) {
    auto* dialog = new Probe("frm_Dialog", &journal);
    dialog->showModal(nullptr);
    EXPECT_FALSE(dialog->isLoaded());
    ASSERT_EQ(boxes.unexpected().size(), 1);
    EXPECT_TRUE(boxes.unexpected().first().contains("frm_Dialog"));
    boxes.clear(); // expected here
}

TEST_F(ScreenTest, MessageBoxAnswersFromQueueAndRecordsEveryBox) {
    ui::messageBoxTitle() = "Brevalto 1.0";
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerNo});
    EXPECT_EQ(ui::messageBox("First\r\nline two", 36), ui::AnswerYes);
    EXPECT_EQ(ui::lastAnswer(), ui::AnswerYes);
    EXPECT_EQ(ui::messageBox("Second", 4), ui::AnswerNo);
    EXPECT_EQ(ui::lastAnswer(), ui::AnswerNo);
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, "First\r\nline two");
    EXPECT_EQ(boxes.boxes()[0].style, 36);
    EXPECT_EQ(boxes.boxes()[0].title, "Brevalto 1.0");
    // Nothing queued: recorded, answered No at once.
    EXPECT_EQ(ui::messageBox("Unasked", 36), ui::AnswerNo);
    EXPECT_EQ(boxes.unexpected().size(), 1);
    boxes.clear();
}

TEST_F(ScreenTest, TwipsPlacementAndMenuBarOffset) {
    auto* s = new Probe("frm_A", &journal);
    auto* edit = new QLineEdit(s);
    ui::place(edit, 150, 300, 1500, 285);
    EXPECT_EQ(ui::twipGeometry(edit), QRect(150, 300, 1500, 285));
    EXPECT_EQ(edit->geometry(), QRect(10, 20, 100, 19));
    s->menuBar();
    EXPECT_EQ(edit->y(), 20 + s->clientTop());
    EXPECT_EQ(s->size(), QSize(300, 200));
}

TEST_F(ScreenTest, ValidateKeepsFocusEnterAsTabEscCancelAndHiddenButtons) {
    auto* s = new Probe("frm_A", &journal);
    auto* first = new QLineEdit(s);
    auto* second = new QLineEdit(s);
    auto* cancel = new QPushButton("&Cancel", s);
    auto* hidden = new QPushButton("hidden", s);
    ui::place(first, 100, 100, 1500, 285);
    ui::place(second, 100, 500, 1500, 285);
    ui::place(cancel, 100, 900, 1000, 375);
    hidden->hide();
    int cancelled = 0, pressed = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancelled; });
    QObject::connect(hidden, &QPushButton::clicked, [&] { ++pressed; });
    s->setCancelButton(cancel);
    bool valid = false;
    ui::onValidate(first, [&](bool& Cancel) { Cancel = !valid; });
    ui::onKeyPress(first, [](short& k) {
        if (k == 13) {
            ui::sendTabToFocus();
            k = 0;
        }
    });
    s->showScreen();
    QApplication::setActiveWindow(s);
    first->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());

    second->setFocus(); // invalid: the focus comes back
    EXPECT_TRUE(first->hasFocus());
    valid = true;
    QTest::keyClick(first, Qt::Key_Return); // Enter moves on like Tab
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(first->text().isEmpty());

    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    ui::pressButton(hidden);
    EXPECT_EQ(pressed, 1);
    hidden->setEnabled(false);
    ui::pressButton(hidden);
    EXPECT_EQ(pressed, 1);
}

TEST_F(ScreenTest, DoEventsIsGuardedAgainstReentry) {
    int runs = 0;
    int nested = 0;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ++runs;
            QMetaObject::invokeMethod(
                qApp, [&] { ++nested; }, Qt::QueuedConnection);
            ui::doEvents(); // inside doEvents: returns at once
        },
        Qt::QueuedConnection);
    ui::doEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(nested, 0);
    ui::doEvents();
    EXPECT_EQ(nested, 1);
}

} // namespace

#include "screen_test.moc"
