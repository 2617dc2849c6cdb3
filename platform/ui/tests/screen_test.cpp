/*
 * Tests the screen layer with small screens that write each load, activate, query-unload and
 * unload into a journal, so a test can compare the exact order of events. Modal dialogs and
 * message boxes are answered by the fixture's box responder, which runs queued replies and records
 * what was shown. Further tests cover twip placement, text boxes and their limits, and the check
 * that runs before the focus leaves a field. CheckedForm and the Moves table run one refused and
 * one passed check through each way of moving the focus. Hooked and Late count hooks and focus
 * events that arrive while a screen is being destroyed. Tests that read the focus first make their
 * window active, since a widget has the focus only in the active window.
 */
#include "platform/ui/messagebox.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing/uitest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A screen that records its events in one shared journal.
class Probe : public ui::Screen {
    Q_OBJECT
public:
    // The journal is borrowed and must outlive the screen, because unloading still writes to it.
    // In pixels the size is 300 by 200, at 15 twips to the pixel.
    Probe(const QString& name, QStringList* journal) : ui::Screen(name), journal_(journal) {
        ui::place(this, 0, 0, 4500, 3000);
    }
    // Copied into Cancel at each query: a non-zero value refuses the unload and 0 lets it go on to
    // Form_Unload.
    int cancelQueryUnload = 0;
    // One entry per query in call order, refused ones included, so a test can tell what caused
    // each attempt.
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
    // Shared by the screens of one test, so events of an owner and its dialog fall into one
    // sequence. The object name before the colon tells them apart.
    QStringList journal;
};

// showScreen loads a screen that is not yet loaded, while load alone brings no activation. So
// frm_B logs its load at load() and only its activation at showScreen().
TEST_F(ScreenTest, LoadOnceActivateOnEveryBecomingActiveAndFormsInLoadOrder) {
    auto* a = new Probe("frm_A", &journal);
    auto* b = new Probe("frm_B", &journal);
    a->showScreen();
    a->showScreen(); // already active: no second activation
    b->load();
    EXPECT_EQ(ui::loadedScreens(), (QList<ui::Screen*>{a, b}));
    b->showScreen();
    // frm_B took over the active state, so this is a real change and adds a second frm_A:activate,
    // unlike the repeated showScreen above.
    a->activate();
    EXPECT_EQ(journal, (QStringList{"frm_A:load", "frm_A:activate", "frm_B:load", "frm_B:activate",
                                    "frm_A:activate"}));
    EXPECT_EQ(ui::findScreen("frm_B"), b);
}

TEST_F(ScreenTest, QueryUnloadCarriesCauseAndCanCancel) {
    // A QPointer turns null by itself when the screen is deleted, which the last expectation
    // relies on.
    QPointer<Probe> a = new Probe("frm_A", &journal);
    a->showScreen();
    a->cancelQueryUnload = 1;
    EXPECT_FALSE(a->close()); // the user's close box, refused
    EXPECT_FALSE(a->unload());
    EXPECT_TRUE(a->isLoaded());
    // Both refused attempts have asked the screen: close() reports the close box and unload()
    // reports code, in that order.
    EXPECT_EQ(a->unloadModes, (QList<int>{ui::UnloadFromCloseBox, ui::UnloadFromCode}));
    a->cancelQueryUnload = 0;
    EXPECT_TRUE(a->unload());
    // The object can still be read here because unload() leaves the deletion to the event loop;
    // after flushEvents() below the pointer is null.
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
    // The responder runs while showModal() is still in progress. It has to unload the dialog
    // itself, and it captures locals by reference, which works because showModal() returns before
    // they go out of scope.
    boxes.queueDialog([&](ui::Screen& s) {
        driven = true;
        EXPECT_EQ(s.objectName(), "frm_Dialog");
        EXPECT_TRUE(s.isVisible());
        s.unload();
    });
    // Drops the owner's own load and activation, so the list below starts with the dialog and its
    // last entry can only be the owner's activation after the dialog has gone.
    journal.clear();
    dialog->showModal(owner);
    EXPECT_TRUE(driven);
    EXPECT_EQ(journal,
              (QStringList{"frm_Dialog:load", "frm_Dialog:activate", "frm_Dialog:queryunload",
                           "frm_Dialog:unload", "frm_Owner:activate"}));
}

TEST_F(ScreenTest, ModalScreenWithNothingQueuedIsRecordedAndClosed) {
    auto* dialog = new Probe("frm_Dialog", &journal);
    // With no owner and no queued responder the call must still return: the dialog is closed and
    // its name is put on the unexpected list.
    dialog->showModal(nullptr);
    EXPECT_FALSE(dialog->isLoaded());
    ASSERT_EQ(boxes.unexpected().size(), 1);
    EXPECT_TRUE(boxes.unexpected().first().contains("frm_Dialog"));
    boxes.clear(); // expected here
}

TEST_F(ScreenTest, MessageBoxAnswersFromQueueAndRecordsEveryBox) {
    ui::messageBoxTitle() = "Brevalto 1.0";
    // Answers are used up in the order given, one per box: Yes for the first, No for the second.
    // The third box below finds the queue empty.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerNo});
    EXPECT_EQ(ui::messageBox("First\r\nline two", 36), ui::AnswerYes);
    EXPECT_EQ(ui::lastAnswer(), ui::AnswerYes);
    EXPECT_EQ(ui::messageBox("Second", 4), ui::AnswerNo);
    EXPECT_EQ(ui::lastAnswer(), ui::AnswerNo);
    // An ASSERT, because the indexing below needs the entries to exist and an EXPECT would carry
    // on without them.
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, "First\r\nline two");
    EXPECT_EQ(boxes.boxes()[0].style, 36);
    EXPECT_EQ(boxes.boxes()[0].title, "Brevalto 1.0");
    // Nothing queued: recorded, answered No at once.
    EXPECT_EQ(ui::messageBox("Unasked", 36), ui::AnswerNo);
    EXPECT_EQ(boxes.unexpected().size(), 1);
    boxes.clear();
}

// Long runs without a blank get break chances so a box wraps them; the
// characters shown stay the same, and ordinary words are left alone.
TEST_F(ScreenTest, MessageTextGetsBreakChancesInLongRunsOnly) {
    // The invisible character breakableText() inserts: a line may wrap there, though nothing is
    // drawn.
    const QChar zeroWidthSpace(0x200B);
    const QString words = QStringLiteral("Enter a new filename and try again.\nA second line.");
    EXPECT_EQ(ui::breakableText(words), words);

    // The run without a blank is 148 characters long: 13 for /home/office/, 120 for the x's and 14
    // for /Term_2024.mdb. It needs several breaks, not just one at a slash.
    const QString path = QStringLiteral("Could not open ") + QStringLiteral("/home/office/") +
                         QString(120, u'x') + QStringLiteral("/Term_2024.mdb now");
    const QString shown = ui::breakableText(path);
    // Taking the inserted characters out again must give the input exactly, so nothing was
    // replaced, dropped or reordered.
    EXPECT_EQ(QString(shown).remove(zeroWidthSpace), path);
    // Measures the longest stretch a line cannot be broken in. A blank or a zero-width space
    // resets the count to 0 and any other character adds 1.
    int run = 0, longest = 0;
    for (QChar c : shown) {
        run = (c.isSpace() || c == zeroWidthSpace) ? 0 : run + 1;
        longest = qMax(longest, run);
    }
    EXPECT_LE(longest, 40);
    // Breaks come after a slash too, so a path can wrap between its folders and not just at a
    // fixed distance.
    EXPECT_TRUE(shown.contains(QStringLiteral("office/") + zeroWidthSpace));
}

TEST_F(ScreenTest, TwipsPlacementAndMenuBarOffset) {
    auto* s = new Probe("frm_A", &journal);
    auto* edit = new QLineEdit(s);
    ui::place(edit, 150, 300, 1500, 285);
    EXPECT_EQ(ui::twipGeometry(edit), QRect(150, 300, 1500, 285));
    // At 15 twips to the pixel, 150, 300, 1500 and 285 become 10, 20, 100 and 19.
    EXPECT_EQ(edit->geometry(), QRect(10, 20, 100, 19));
    // Asking for the menu bar creates it, after the edit was placed. The edit must then move down
    // by clientTop(), since its top of 20 pixels counts from below the bar.
    s->menuBar();
    EXPECT_EQ(edit->y(), 20 + s->clientTop());
    // The bar leaves the outer size as placed: 4500 by 3000 twips, or 300 by 200 pixels.
    EXPECT_EQ(s->size(), QSize(300, 200));
}

// A value the program puts into a text box shows from its beginning, before
// and after the screen is shown; typing is left alone.
TEST_F(ScreenTest, TextBoxesShowTheBeginningOfTheirValue) {
    auto* s = new Probe("frm_A", &journal);
    auto* edit = new QLineEdit(s);
    ui::place(edit, 150, 300, 1500, 285);
    auto* other = new QLineEdit(s);
    ui::place(other, 150, 900, 1500, 285);
    const QString path = QStringLiteral("/home/office/school/databases/2024/autumn/Term.mdb");
    // Set before the screen is shown, and again with a longer value afterwards. QLineEdit's own
    // setText() leaves the cursor at the end, so position 0 shows that the screen layer moved it
    // back.
    edit->setText(path);
    s->showScreen();
    EXPECT_EQ(edit->cursorPosition(), 0);
    edit->setText(path + QStringLiteral(".bak"));
    EXPECT_EQ(edit->cursorPosition(), 0);

    QApplication::setActiveWindow(s);
    edit->setFocus();
    // Moves to the end without selecting, so the typed x is appended and replaces nothing.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("x"));
    // Four characters of .bak plus the typed x make 5. The cursor stays behind the x, so the move
    // to the beginning does not apply to typing.
    EXPECT_EQ(edit->cursorPosition(), path.size() + 5);
    s->unload();
}

// A box limited to a text column's size counts a character beyond the
// first plane as one, as the column does, shows a text that fills the column
// whole, and refuses rather than cuts what would pass the limit.
TEST_F(ScreenTest, ABoxLimitedToAColumnsCharactersCountsThemAsTheColumnDoes) {
    // One character beyond the first plane, held by QString as two QChars. The string three is
    // therefore 2 + 3 = 5 characters but 2 + 6 = 8 QChars, and a limit counted in QChars would cut
    // it.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString two = "ab" + smile + smile;
    const QString three = two + smile;
    const QString accented = QStringLiteral("\u00C6r\u00F8sk");
    // Each case starts from before, set by the program, then types at the end, then inserts pasted
    // in one piece. An empty typed or pasted skips that step.
    struct Case {
        const char* what;
        QString before;
        QString typed; // typed key by key
        QString pasted;
        QString after;
    };
    const Case cases[] = {
        {"typed up to the limit", "abc", "de", {}, "abcde"},
        {"typed past the limit", "abcde", "f", {}, "abcde"},
        {"wide characters shown whole", three, {}, {}, three},
        {"a wide character up to the limit", two, {}, smile, three},
        {"typed past the limit after wide ones", three, "x", {}, three},
        {"a paste too long refused, not cut", "", {}, "0123456789", ""},
        {"accented letters up to the limit", "", {}, accented, accented},
    };
    auto* s = new Probe("frm_A", &journal);
    auto* edit = new QLineEdit(s);
    ui::place(edit, 150, 300, 1500, 285);
    ui::setMaxCharacters(edit, 5);
    s->showScreen();
    QApplication::setActiveWindow(s);
    edit->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->setText(c.before);
        edit->end(false);
        if (!c.typed.isEmpty())
            QTest::keyClicks(edit, c.typed);
        if (!c.pasted.isEmpty())
            edit->insert(c.pasted);
        EXPECT_EQ(edit->text(), c.after);
    }
    s->unload();
}

// The display a screen is scaled to is the part of the screen a window may
// cover.
TEST_F(ScreenTest, TheDisplayIsTheAvailableAreaOfTheScreen) {
    // The size in force when the test starts is kept and put back at the end, because the display
    // size is shared state that outlasts this test's locals.
    const QSize fixtures = ui::displaySize();
    // An invalid size drops the fixed one, so displaySize() measures the real screen until a size
    // is set again.
    ui::setDisplaySize(QSize());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize display = ui::displaySize();
    EXPECT_EQ(display.width(), available.width() * ui::TwipsPerPixel);
    EXPECT_LT(display.height(), available.height() * ui::TwipsPerPixel)
        << "room is left for the title bar";
    ui::setDisplaySize(QSize(14400, 10800));
    EXPECT_EQ(ui::displaySize(), QSize(14400, 10800));
    ui::setDisplaySize(fixtures);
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
    // Reads valid at each call, so the test can turn the refusal off later without installing
    // another check.
    ui::onValidate(first, [&](bool& Cancel) { Cancel = !valid; });
    // The handler may change the key. Setting k to 0 swallows Enter after the Tab has been sent,
    // so the field receives no character and its text stays empty.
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

    // No events are processed before the next line, so the focus must be back by the time
    // setFocus() returns.
    second->setFocus(); // invalid: the focus comes back
    EXPECT_TRUE(first->hasFocus());
    valid = true;
    QTest::keyClick(first, Qt::Key_Return); // Enter moves on like Tab
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(first->text().isEmpty());

    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    // pressButton() clicks a button even though it is hidden, but not one that is disabled, so the
    // count stays at 1 after the second call.
    ui::pressButton(hidden);
    EXPECT_EQ(pressed, 1);
    hidden->setEnabled(false);
    ui::pressButton(hidden);
    EXPECT_EQ(pressed, 1);
}

// A screen with one checked field and a control of each kind the focus can
// go to, by mouse, by access key, by Tab, or by Esc and Enter.
struct CheckedForm {
    explicit CheckedForm(QStringList* journal) : s(new Probe("frm_Checked", journal)) {
        field = new QLineEdit(s);
        other = new QLineEdit(s);
        button = new QPushButton("&Go", s);
        option = new QRadioButton("&Option", s);
        check = new QCheckBox("&Tick", s);
        label = new QLabel("&Label", s);
        cancel = new QPushButton("Cancel", s);
        ok = new QPushButton("OK", s);
        // Gives the label's access key a target: Alt+L moves the focus to other, as a label does
        // not take it itself.
        label->setBuddy(other);
        int top = 100;
        // Steps of 330 twips leave a gap between rows 285 high. The eighth control starts at 100 +
        // 7 * 330 = 2410 and ends at 2695, inside the screen's 3000, so each can be hit by the
        // mouse.
        for (QWidget* w : std::initializer_list<QWidget*>{field, other, button, option, check,
                                                          label, cancel, ok}) {
            ui::place(w, 100, top, 1500, 285);
            top += 330;
        }
        s->setCancelButton(cancel);
        s->setDefaultButton(ok);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancels; });
        QObject::connect(ok, &QPushButton::clicked, [this] { ++oks; });
        ui::onValidate(field, [this](bool& Cancel) {
            ++checks;
            Cancel = !valid;
        });
        s->showScreen();
        QApplication::setActiveWindow(s);
        field->setFocus();
        QApplication::processEvents();
    }
    // The QPointer is null if the screen was deleted earlier, and deleting null does nothing.
    ~CheckedForm() { delete s.data(); }

    QPointer<Probe> s;
    QLineEdit* field;
    QLineEdit* other;
    QPushButton* button;
    QRadioButton* option;
    QCheckBox* check;
    QLabel* label;
    QPushButton* cancel;
    QPushButton* ok;
    bool valid = false;
    // Each counter starts at 0 for a new form. checks counts runs of the field's check whether it
    // passed or refused.
    int checks = 0, clicks = 0, cancels = 0, oks = 0;
};

// A point on the box of an option or a check box (the middle of a wide one
// may be past its caption, where a click does nothing).
QPoint onIndicator(QWidget* w) {
    // For a control placed 285 twips high, 19 pixels, this gives the point (6, 9).
    return QPoint(6, w->height() / 2);
}

// What moves the focus, and whether what it does has happened.
struct MoveCase {
    const char* name;
    std::function<void(CheckedForm&)> act;
    // Called after the refused attempt as well as after the passed one, so it must return false
    // without side effects when nothing happened.
    std::function<bool(CheckedForm&)> done;
};

// Clicks act on the target control, while keys are sent to field, which has the focus. For the two
// access keys that press a control, done first looks for a press under way, so a refused move
// returns at once and a passed one may take up to a second to finish.
const MoveCase Moves[] = {
    {"click on a button", [](CheckedForm& f) { QTest::mouseClick(f.button, Qt::LeftButton); },
     [](CheckedForm& f) { return f.clicks == 1 && f.button->hasFocus(); }},
    {"click on an option",
     [](CheckedForm& f) { QTest::mouseClick(f.option, Qt::LeftButton, {}, onIndicator(f.option)); },
     [](CheckedForm& f) { return f.option->isChecked(); }},
    {"click on a check box",
     [](CheckedForm& f) { QTest::mouseClick(f.check, Qt::LeftButton, {}, onIndicator(f.check)); },
     [](CheckedForm& f) { return f.check->isChecked(); }},
    {"click into another field", [](CheckedForm& f) { QTest::mouseClick(f.other, Qt::LeftButton); },
     [](CheckedForm& f) { return f.other->hasFocus(); }},
    {"access key of a button",
     [](CheckedForm& f) { QTest::keyClick(f.field, Qt::Key_G, Qt::AltModifier); },
     [](CheckedForm& f) {
         // The button clicks after its press is shown; refused, it is never down.
         if (!f.button->isDown() && f.clicks == 0)
             return false;
         return QTest::qWaitFor([&f] { return f.clicks == 1; }, 1000) && f.button->hasFocus();
     }},
    {"access key of an option",
     [](CheckedForm& f) { QTest::keyClick(f.field, Qt::Key_O, Qt::AltModifier); },
     [](CheckedForm& f) {
         // Neither pressed nor checked means the key was refused. The checked state is tested too,
         // because the press may already be over.
         if (!f.option->isDown() && !f.option->isChecked())
             return false;
         return QTest::qWaitFor([&f] { return f.option->isChecked(); }, 1000);
     }},
    {"access key of a label",
     [](CheckedForm& f) { QTest::keyClick(f.field, Qt::Key_L, Qt::AltModifier); },
     [](CheckedForm& f) { return f.other->hasFocus(); }},
    {"Tab", [](CheckedForm& f) { QTest::keyClick(f.field, Qt::Key_Tab); },
     [](CheckedForm& f) { return !f.field->hasFocus(); }},
    {"Esc of the cancel button", [](CheckedForm& f) { QTest::keyClick(f.field, Qt::Key_Escape); },
     [](CheckedForm& f) { return f.cancels == 1; }},
    {"Enter of the default button",
     [](CheckedForm& f) { QTest::keyClick(f.field, Qt::Key_Return); },
     [](CheckedForm& f) { return f.oks == 1; }},
};

// Each case gets a fresh form, so counters, checked states and focus from one move cannot satisfy
// the next.
TEST_F(ScreenTest, ARefusedCheckCancelsWhatMovedTheFocusAndAPassedOneLetsItHappen) {
    for (const MoveCase& c : Moves) {
        SCOPED_TRACE(c.name);
        CheckedForm f(&journal);
        ASSERT_TRUE(f.field->hasFocus());
        c.act(f);
        // Exactly one run per attempt: a check that ran again when the focus was held or put back
        // would raise this to 2.
        EXPECT_EQ(f.checks, 1);
        EXPECT_TRUE(f.field->hasFocus());
        EXPECT_FALSE(c.done(f)) << "a refused check cancels the move";
        // Nothing is left hanging: the same move, now with a good value.
        f.field->setFocus();
        // The form and the move stay the same and just the check's answer changes, which shows
        // that the refusal left no pending state to block or repeat the move.
        f.valid = true;
        c.act(f);
        EXPECT_EQ(f.checks, 2);
        EXPECT_TRUE(c.done(f));
    }
}

TEST_F(ScreenTest, ControlsThatCauseNoValidationWorkWhateverTheField) {
    // valid stays false throughout, so if a check did run, it would refuse the move and also show
    // up in f.checks.
    CheckedForm f(&journal);
    ui::setCausesValidation(f.button, false);
    ui::setCausesValidation(f.option, false);
    QAction* entry = f.s->menuBar()->addAction("&Menu");
    int chosen = 0;
    QObject::connect(entry, &QAction::triggered, [&] { ++chosen; });
    // The menu bar causes no validation without being told so, whereas an ordinary control such as
    // other does by default.
    EXPECT_FALSE(ui::causesValidation(f.s->menuBar()));
    EXPECT_TRUE(ui::causesValidation(f.other));

    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(f.clicks, 1);
    f.field->setFocus();
    QTest::keyClick(f.field, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.option->isChecked(); }, 1000));
    f.field->setFocus();
    // The entry sits directly in the menu bar and has no submenu, so its access key triggers it at
    // once.
    QTest::keyClick(f.field, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(chosen, 1) << "a menu entry runs no check";
    EXPECT_EQ(f.checks, 0);
    EXPECT_TRUE(ui::validateBefore(f.button)) << "nothing to check for it";
    // Asks the same question for a control that does cause validation: the field's check runs,
    // refuses, and is the first one counted in this test.
    EXPECT_FALSE(ui::validateBefore(f.ok));
    EXPECT_EQ(f.checks, 1);
}

TEST_F(ScreenTest, TheFocusGoingBackRunsNoCheckAndNoCheckRunsInsideAnother) {
    CheckedForm f(&journal);
    // Both fields refuse; the second one's check also tries to move the
    // focus, as a check that puts the focus back into its own box does.
    int otherChecks = 0;
    ui::onValidate(f.other, [&](bool& Cancel) {
        ++otherChecks;
        Cancel = true;
    });
    // Takes the place of the check CheckedForm installed. Both add to f.checks, so the count of 1
    // below would be 2 if the two ran together.
    ui::onValidate(f.field, [&](bool& Cancel) {
        ++f.checks;
        // Moves the focus out of field and back while its check is still running. Neither step may
        // start a check, or f.checks would pass 1 or otherChecks would leave 0.
        f.other->setFocus();
        f.field->setFocus();
        Cancel = true;
    });
    QTest::mouseClick(f.other, Qt::LeftButton);
    EXPECT_EQ(f.checks, 1);
    EXPECT_EQ(otherChecks, 0);
    EXPECT_TRUE(f.field->hasFocus());
}

// A screen whose hooks reach into its own members. Counts every hook that
// ran once its destruction had begun, and every focus-out a control's own
// event filter saw then, marked going or not.
struct Late {
    int hooks = 0;
    int focusOutsMarked = 0;
    int focusOutsUnmarked = 0;
};

class Hooked : public ui::Screen {
public:
    explicit Hooked(Late* late) : ui::Screen("frm_Hooked"), late_(late) {
        ui::place(this, 0, 0, 4500, 3000);
        field = new QLineEdit(this);
        next = new QLineEdit(this);
        ui::place(field, 100, 100, 1500, 285);
        ui::place(next, 100, 500, 1500, 285);
        // One body shared by the lost-focus, got-focus, validate and key-press hooks. It writes to
        // state_, a member of the derived class, so it depends on the Hooked part still being
        // alive.
        auto touch = [this] {
            state_ += QLatin1Char('x');
            if (*gone_)
                ++late_->hooks;
        };
        ui::onLostFocus(field, touch);
        ui::onGotFocus(next, touch);
        // Leaves the bool as it was handed in, so this check has no answer of its own and just
        // notes that it ran.
        ui::onValidate(field, [touch](bool&) { touch(); });
        ui::onKeyPress(field, [touch](short&) { touch(); });
        new GoingFilter(this, field, gone_, late);
    }
    // A destructor's body runs before the members and the base class are destroyed, so the flag is
    // set before ui::Screen takes its children apart and moves the focus.
    ~Hooked() override { *gone_ = true; }

    QLineEdit* field;
    QLineEdit* next;

private:
    // Lives as long as the screen's QWidget part, as a grid's event watcher
    // does.
    struct GoingFilter : QObject {
        // The filter shares ownership of the flag, since it outlives Hooked's own members: it is a
        // child object, deleted later by the base class.
        GoingFilter(QObject* parent, QLineEdit* field, std::shared_ptr<bool> gone, Late* late)
            : QObject(parent), field_(field), gone_(std::move(gone)), late_(late) {
            field->installEventFilter(this);
        }
        // Counts focus-outs only after destruction has begun, and sorts them by whether
        // isScreenGoing() already answers true for the field. Returning false lets the event go on
        // to the field.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::FocusOut && *gone_)
                ++(ui::isScreenGoing(field_) ? late_->focusOutsMarked : late_->focusOutsUnmarked);
            return false;
        }
        QLineEdit* field_;
        std::shared_ptr<bool> gone_;
        Late* late_;
    };
    Late* late_;
    // Initialised before the constructor body runs, so the hooks and the filter receive a valid
    // flag.
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
    QString state_;
};

TEST_F(ScreenTest, FocusHooksNeverReachAScreenBeingDestroyed) {
    // Each entry ends the screen in its own way and gives the number of marked focus-outs
    // expected. A value of -1 leaves that number unchecked, as in the unload case, while the other
    // expectations still apply.
    const struct {
        const char* name;
        std::function<void(Hooked*, Probe* owner)> end;
        int focusOutsWhileGoing;
    } ways[] = {
        {"deleted while its field has the focus", [](Hooked* s, Probe*) { delete s; }, 1},
        {"unloaded and deleted later",
         [](Hooked* s, Probe*) {
             s->unload();
             flushEvents();
         },
         -1},
        {"deleted with its owner", [](Hooked*, Probe* owner) { delete owner; }, 1},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Late late;
        QPointer<Probe> owner = new Probe("frm_Owner", &journal);
        owner->showScreen();
        QPointer<Hooked> s = new Hooked(&late);
        // Showing the screen with an owner ties their lifetimes, so in the third case deleting the
        // owner deletes this screen as well.
        s->showScreen(owner);
        QApplication::setActiveWindow(s);
        s->field->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(s->field->hasFocus());
        way.end(s, owner);
        EXPECT_TRUE(s.isNull());
        EXPECT_EQ(late.hooks, 0) << "no hook ran once the screen was going";
        EXPECT_EQ(late.focusOutsUnmarked, 0);
        if (way.focusOutsWhileGoing >= 0) {
            EXPECT_EQ(late.focusOutsMarked, way.focusOutsWhileGoing);
        }
        // Null in the case that deletes the owner. In the others the owner outlives the screen and
        // must not have been marked as going along with it.
        if (owner) {
            EXPECT_FALSE(ui::isScreenGoing(owner)) << "nothing left marked";
        }
        delete owner.data();
    }
}

TEST_F(ScreenTest, DoEventsIsGuardedAgainstReentry) {
    int runs = 0;
    int nested = 0;
    // Queued, so the body runs inside the first doEvents() below and not here. Its own doEvents()
    // call is then the nested one.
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
    // The event posted during the first pass was handled neither by the nested call nor by the
    // rest of the outer one; it waits for the next doEvents().
    EXPECT_EQ(nested, 0);
    ui::doEvents();
    EXPECT_EQ(nested, 1);
}

} // namespace

#include "screen_test.moc"
