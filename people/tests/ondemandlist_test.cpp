// A long drop-down list read a chunk at a time: the drop-down opening reads
// its first entries only, and whatever looks further (a scroll, a key, a
// search, a selection waiting for its entry) reads as far as it needs;
// typed text reads from where the entries it can match begin.
#include "platform/ui/testing/dropdown.h"
#include "screenkit/ondemandlist.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int Entries = 5000;

QString entryText(int i) {
    return QStringLiteral("Name %1").arg(i, 5, 10, QLatin1Char('0'));
}

class OnDemandListTest : public ::testing::Test {
protected:
    void SetUp() override {
        combo = std::make_unique<QComboBox>();
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setEditText(QStringLiteral("typed by the screen"));
        list = new screenkit::OnDemandList(combo.get(), [this] {
            ++readings;
            auto next = std::make_shared<int>(0);
            return screenkit::OnDemandList::Step(
                [this, next](QStringList& texts, QList<std::int32_t>& ids, int count) {
                    for (; *next < Entries && ids.size() < count; ++*next) {
                        texts << entryText(*next);
                        ids << 100000 + *next;
                    }
                    given = *next;
                    return *next < Entries;
                });
        });
        combo->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        combo->hidePopup();
        combo.reset();
    }
    // A click on the box's button, as the user opens it.
    void openDropDown() {
        QTest::mouseClick(combo.get(), Qt::LeftButton, {},
                          ui::testing::dropDownButton(combo.get()));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QComboBox> combo;
    screenkit::OnDemandList* list = nullptr;
    int readings = 0;
    int given = 0;
};

TEST_F(OnDemandListTest, TheDropDownReadsItsFirstEntriesAndMoreAsItScrolls) {
    EXPECT_EQ(given, 0);
    openDropDown();
    EXPECT_TRUE(list->isRead());
    EXPECT_GT(given, 0);
    EXPECT_LT(given, Entries / 4);
    EXPECT_EQ(combo->count(), given);
    EXPECT_EQ(combo->itemText(0), entryText(0));
    EXPECT_EQ(combo->currentText(), "typed by the screen");

    const int first = given;
    combo->view()->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_GT(given, first);
    EXPECT_EQ(combo->count(), given);
    EXPECT_EQ(combo->itemText(given - 1), entryText(given - 1));
    EXPECT_EQ(combo->itemData(given - 1).toInt(), 100000 + given - 1);
    EXPECT_EQ(readings, 1);
}

// Counting and searching read nothing (a model's count and search must not
// change it); code reads the entries first, as far as it needs.
TEST_F(OnDemandListTest, CodeReadsTheEntriesBeforeItCountsOrSearches) {
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->findData(100000 + 10), -1);
    EXPECT_EQ(given, 0);
    EXPECT_FALSE(list->isRead());

    EXPECT_EQ(list->rowOf(100000 + 3000), 3000);
    EXPECT_GE(given, 3001);
    EXPECT_LT(given, Entries);
    EXPECT_EQ(combo->findData(100000 + 3000), 3000);
    EXPECT_EQ(list->rowOf(-5), -1);
    EXPECT_EQ(given, Entries);
    list->markStale();
    list->readAll();
    EXPECT_EQ(combo->count(), Entries);
    EXPECT_EQ(combo->findText(entryText(4321)), 4321);
    EXPECT_EQ(combo->itemText(Entries - 1), entryText(Entries - 1));
    EXPECT_EQ(combo->currentText(), "typed by the screen");
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(readings, 2);
}

TEST_F(OnDemandListTest, ASelectionWaitingForItsEntryReadsAsFarAsIt) {
    list->selectWhenRead(100000 + 3000);
    EXPECT_EQ(given, 0);
    openDropDown();
    EXPECT_GE(given, 3001);
    EXPECT_EQ(combo->currentIndex(), 3000);
    EXPECT_EQ(combo->currentText(), "typed by the screen");
    EXPECT_EQ(combo->view()->currentIndex().row(), 3000);
}

TEST_F(OnDemandListTest, AKeyReadsEveryEntryAndAStaleListIsReadAgain) {
    openDropDown();
    combo->hidePopup();
    ASSERT_LT(combo->count(), Entries);
    combo->setFocus();
    QTest::keyClick(combo.get(), Qt::Key_Z);
    EXPECT_EQ(combo->count(), Entries);

    list->markStale();
    EXPECT_FALSE(list->isRead());
    EXPECT_EQ(combo->currentIndex(), -1);
    openDropDown();
    EXPECT_EQ(readings, 2);
    EXPECT_LT(combo->count(), Entries);
    EXPECT_EQ(combo->itemText(0), entryText(0));
}

// A key that steps through the entries reads from the entry the box stands
// on (its selection, or the screen's row waiting to be selected) as far as
// the one it moves to, and selects that one.
TEST_F(OnDemandListTest, AStepReadsAsFarAsTheEntryItMovesTo) {
    const struct {
        Qt::Key key;
        int standsOn; // -1: no entry
        int movesTo;
        int readAtMost;
    } cases[] = {
        {Qt::Key_Down, -1, 0, 64},
        {Qt::Key_Down, 63, 64, 128}, // the last of the first entries read
        {Qt::Key_PageDown, 3000, 3001, Entries - 1},
        {Qt::Key_Up, 3000, 2999, Entries - 1},
        {Qt::Key_PageUp, 0, 0, 64},
        {Qt::Key_Down, Entries - 1, Entries - 1, Entries},
    };
    combo->setFocus();
    QCoreApplication::processEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " from " << c.standsOn);
        list->markStale();
        given = 0;
        // The box shows the screen's row, as the screen put it there.
        combo->setEditText(c.standsOn >= 0 ? entryText(c.standsOn) : QString());
        if (c.standsOn >= 0)
            list->selectWhenRead(100000 + c.standsOn);
        QTest::keyClick(combo.get(), c.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(combo->currentIndex(), c.movesTo);
        EXPECT_EQ(combo->itemData(combo->currentIndex()).toInt(), 100000 + c.movesTo);
        EXPECT_EQ(combo->currentText(), entryText(c.movesTo));
        EXPECT_GT(given, c.movesTo);
        EXPECT_LE(given, c.readAtMost);
    }

    // The drop-down opened by its key shows the entry among those read,
    // with a page after it.
    list->markStale();
    given = 0;
    list->selectWhenRead(100000 + 3000);
    QTest::keyClick(combo.get(), Qt::Key_F4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(combo->view()->currentIndex().row(), 3000);
    EXPECT_GT(given, 3000 + 32);
    EXPECT_LT(given, Entries);
}

// In a box that is typed into, the keys that move the cursor along the
// text are the text's alone: the entries stay unread and nothing is chosen.
// In a box only chosen from, End still goes to the last entry.
TEST_F(OnDemandListTest, KeysThatMoveAlongTheTextReadNothing) {
    const QString text = combo->currentText();
    const struct {
        Qt::Key key;
        int cursor;
    } cases[] = {{Qt::Key_Home, 0},
                 {Qt::Key_Right, 1},
                 {Qt::Key_End, int(text.size())},
                 {Qt::Key_Left, int(text.size()) - 1}};
    combo->setFocus();
    QCoreApplication::processEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(combo.get(), c.key);
        QCoreApplication::processEvents();
        EXPECT_FALSE(list->isRead());
        EXPECT_EQ(given, 0);
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(combo->currentText(), text);
        EXPECT_EQ(combo->lineEdit()->cursorPosition(), c.cursor);
    }

    combo->setEditable(false);
    QTest::keyClick(combo.get(), Qt::Key_End);
    EXPECT_EQ(combo->count(), Entries);
    EXPECT_EQ(combo->currentIndex(), Entries - 1);
}

// A list whose F4 reads from the place of the entry the box stands on:
// "n0000" to "n0999", three entries of each name, the place of an entry
// being the first of its name.
class PlacedListTest : public ::testing::Test {
protected:
    static constexpr int Entries = 3000;
    static QString text(int i) { return QStringLiteral("n%1").arg(i / 3, 4, 10, QLatin1Char('0')); }
    static int placeOf(int i) { return i - i % 3; }
    screenkit::OnDemandList::Step stepsFrom(int first) {
        auto next = std::make_shared<int>(first);
        return [this, next](QStringList& texts, QList<std::int32_t>& ids, int count) {
            for (; *next < Entries && ids.size() < count; ++*next) {
                texts << text(*next);
                ids << *next;
                ++given;
            }
            return *next < Entries;
        };
    }
    void SetUp() override {
        combo = std::make_unique<QComboBox>();
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        list = new screenkit::OnDemandList(combo.get(), [this] { return stepsFrom(0); });
        list->readFromPlace([this](std::int32_t id) { return stepsFrom(placeOf(id)); });
        QObject::connect(combo.get(), &QComboBox::activated,
                         [this](int row) { activated << combo->itemData(row).toInt(); });
        combo->show();
        combo->setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        combo->hidePopup();
        combo.reset();
    }
    // Stands on the entry as a screen opened on it, and opens the
    // drop-down by its key.
    void openOn(int entry) {
        combo->hidePopup();
        list->markStale();
        given = 0;
        combo->setEditText(text(entry));
        list->selectWhenRead(entry);
        QTest::keyClick(combo.get(), Qt::Key_F4);
        QCoreApplication::processEvents();
    }
    int idAt(int row) const { return combo->itemData(row).toInt(); }
    int shownId() const { return idAt(combo->view()->currentIndex().row()); }
    int topId() const { return idAt(combo->view()->indexAt(QPoint(1, 1)).row()); }
    // Each entry held is the one of its row in the whole list.
    void expectHeldFrom(int first) const {
        ASSERT_GT(combo->count(), 0);
        for (int row = 0; row < combo->count(); ++row)
            ASSERT_EQ(idAt(row), first + row) << "row " << row;
    }

    std::unique_ptr<QComboBox> combo;
    screenkit::OnDemandList* list = nullptr;
    QList<int> activated;
    int given = 0;
};

// F4 reads from the entry's place no further than the drop-down shows past
// it; a move up in the open drop-down (a key, the wheel, the scroll bar)
// reads the entries above from the first, the same entries in view.
TEST_F(PlacedListTest, F4ReadsFromThePlaceAndAMoveUpReadsTheEntriesAbove) {
    const int shown = combo->maxVisibleItems();
    const struct {
        int standsOn;
        const char* moveUp; // "wheel", "bar" or a key
    } cases[] = {
        {0, "wheel"},     {1, "Up"},      {2000, "wheel"}, {2001, "bar"},
        {2002, "PageUp"}, {1502, "Home"}, {2999, "wheel"}, {2999, "letter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.standsOn << " " << c.moveUp);
        openOn(c.standsOn);
        ASSERT_TRUE(combo->view()->isVisible());
        EXPECT_EQ(shownId(), c.standsOn);
        EXPECT_EQ(idAt(combo->currentIndex()), c.standsOn);
        EXPECT_EQ(combo->currentText(), text(c.standsOn));
        // From its place, with a page after it (or the rest of the list).
        const int place = placeOf(c.standsOn);
        expectHeldFrom(place);
        const int after = std::min(shown, Entries - 1 - c.standsOn);
        EXPECT_GE(combo->count(), c.standsOn - place + 1 + after);
        EXPECT_LE(given, 96);

        const int top = topId();
        QWidget* viewport = combo->view()->viewport();
        const std::string how = c.moveUp;
        if (how == "wheel") {
            QWheelEvent wheel(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(viewport, &wheel);
        } else if (how == "bar") {
            QTest::mousePress(combo->view()->verticalScrollBar(), Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseRelease(combo->view()->verticalScrollBar(), Qt::LeftButton, {},
                                QPoint(2, 2));
        } else if (how == "letter") {
            QTest::keyClick(combo->view(), Qt::Key_N);
        } else {
            QTest::keyClick(combo->view(), how == "Up"       ? Qt::Key_Up
                                           : how == "PageUp" ? Qt::Key_PageUp
                                                             : Qt::Key_Home);
        }
        QCoreApplication::processEvents();
        // Every entry from the first, each once and in its order.
        expectHeldFrom(0);
        EXPECT_GT(combo->count(), c.standsOn + after);
        if (how == "Up" || how == "PageUp" || how == "Home" || how == "letter") {
            // The key acts on the entries above as the whole list has them
            // (a letter from the last entry looks from the first on).
            const int to = how == "Up" ? c.standsOn - 1 : how == "PageUp" ? -2 : 0;
            if (to >= 0)
                EXPECT_EQ(shownId(), to);
            else
                EXPECT_LT(shownId(), c.standsOn);
        } else {
            EXPECT_EQ(shownId(), c.standsOn);
            // The wheel or the bar moved on from the same entries.
            EXPECT_LE(topId(), top);
            EXPECT_GE(topId(), top - 2 * shown);
        }
        EXPECT_EQ(combo->currentText(), text(c.standsOn));
        EXPECT_EQ(idAt(combo->currentIndex()), c.standsOn);
    }

    // Chosen in the drop-down, the entry above the one it opened on.
    activated.clear();
    openOn(2001);
    QTest::keyClick(combo->view(), Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(activated, QList<int>({1999}));
    EXPECT_EQ(combo->currentText(), text(1999));

    // Closed again: code finds the entry among those held and counts the
    // list whole; Up from the place's first entry reads the entries above.
    openOn(2001);
    combo->hidePopup();
    EXPECT_EQ(idAt(list->rowOf(2001)), 2001);
    EXPECT_EQ(idAt(list->rowOf(5)), 5);
    expectHeldFrom(0);
    openOn(2001);
    combo->hidePopup();
    list->readAll();
    EXPECT_EQ(combo->count(), Entries);
    expectHeldFrom(0);
    EXPECT_EQ(idAt(combo->currentIndex()), 2001);
    openOn(2001);
    combo->hidePopup();
    QTest::keyClick(combo.get(), Qt::Key_Up);
    EXPECT_EQ(idAt(combo->currentIndex()), 2000);
    EXPECT_EQ(combo->currentText(), text(2000));
    expectHeldFrom(0);
}

// A list whose entries are read from a typed key: "a0000" to "e0999", in
// blocks of a thousand a letter, read whole or from the first entry at or
// after a key.
class KeyedListTest : public ::testing::Test {
protected:
    static constexpr int Entries = 5000;
    static QString text(int i) {
        return QChar(u'a' + i / 1000) + QStringLiteral("%1").arg(i % 1000, 4, 10, QLatin1Char('0'));
    }
    screenkit::OnDemandList::Step stepsFrom(int first) {
        auto next = std::make_shared<int>(first);
        return [this, next](QStringList& texts, QList<std::int32_t>& ids, int count) {
            for (; *next < Entries && ids.size() < count; ++*next) {
                texts << text(*next);
                ids << *next;
                ++given;
            }
            return *next < Entries;
        };
    }
    void SetUp() override {
        combo = std::make_unique<QComboBox>();
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        list = new screenkit::OnDemandList(combo.get(), [this] {
            froms << QString();
            return stepsFrom(0);
        });
        list->readFromKey([this](const QString& key) {
            froms << key;
            int first = 0;
            while (first < Entries && text(first).compare(key, Qt::CaseInsensitive) < 0)
                ++first;
            return stepsFrom(first);
        });
        QObject::connect(combo.get(), &QComboBox::activated,
                         [this](int row) { activated << combo->itemData(row).toInt(); });
        combo->show();
        combo->setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        combo->hidePopup();
        combo.reset();
    }
    int heldFrom() const { return combo->count() ? combo->itemData(0).toInt() : -1; }

    std::unique_ptr<QComboBox> combo;
    screenkit::OnDemandList* list = nullptr;
    QStringList froms;
    QList<int> activated;
    int given = 0;
};

// Typed text reads from its key only as far as its first match, and
// completes to it as the whole list would; with no plain letter or digit
// to start from, or no reading from a key, it reads every entry.
TEST_F(KeyedListTest, TypedTextReadsFromItsKeyAsFarAsItsFirstMatch) {
    // A modifier held for the next letter, Escape and Tab need no entry.
    for (const Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Escape, Qt::Key_Tab})
        QTest::keyClick(combo.get(), key);
    EXPECT_FALSE(list->isRead());
    const struct {
        const char* typed;
        const char* from;  // the key read from, "" the first entry
        const char* shown; // the box's text once completed
        int heldFrom;
    } cases[] = {
        {"c", "c", "c0000", 2000},
        {"C04", "C04", "C0400", 2400},
        {"d0999", "d0999", "d0999", 3999},
        {"b12x", "b12x", "b12x", 2000},
        {"z", "z", "z", -1},
        {"-c", "", "-c", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        list->markStale();
        combo->clearEditText();
        froms.clear();
        given = 0;
        QTest::keyClicks(combo.get(), QString::fromUtf8(c.typed));
        EXPECT_EQ(froms.isEmpty() ? QStringLiteral("?") : froms.last(), QString::fromUtf8(c.from))
            << froms.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(heldFrom(), c.heldFrom);
        if (*c.from)
            EXPECT_LT(given, 200 * int(froms.size()));
        else
            EXPECT_EQ(combo->count(), Entries);
    }

    // A letter no plain key can start from, as an input method gives it.
    list->markStale();
    combo->clearEditText();
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("Ö"));
    QApplication::sendEvent(combo.get(), &composed);
    EXPECT_EQ(combo->currentText(), "Ö");
    EXPECT_EQ(combo->count(), Entries);
}

// Chosen by Return or by leaving the box, the typed name is looked up and
// its entry chosen; the drop-down, a key that steps through the entries and
// code that looks for an entry before the key then read from the first,
// the choice kept.
TEST_F(KeyedListTest, ATypedNameIsChosenAndTheEntriesBeforeItAreReadWhenNeeded) {
    QTest::keyClicks(combo.get(), QStringLiteral("c0500"));
    QTest::keyClick(combo.get(), Qt::Key_Return);
    ASSERT_EQ(activated, QList<int>({2500}));
    EXPECT_EQ(heldFrom(), 2500);
    EXPECT_EQ(combo->itemData(combo->currentIndex()).toInt(), 2500);

    // The entry before the key: read from the first, as far as the entry.
    QTest::keyClick(combo.get(), Qt::Key_Up);
    EXPECT_EQ(heldFrom(), 0);
    EXPECT_GT(combo->count(), 2500);
    EXPECT_LT(combo->count(), Entries);
    EXPECT_EQ(combo->itemData(combo->currentIndex()).toInt(), 2499);
    EXPECT_EQ(combo->currentText(), "c0499");

    // Left after typing, the box looks the name up.
    list->markStale();
    combo->clearEditText();
    activated.clear();
    QTest::keyClicks(combo.get(), QStringLiteral("E0007"));
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(combo.get(), &left);
    EXPECT_EQ(activated, QList<int>({4007}));
    EXPECT_EQ(heldFrom(), 4007);
    EXPECT_EQ(combo->itemData(combo->currentIndex()).toInt(), 4007);

    // An entry before the key, wanted by code, reads from the first.
    EXPECT_EQ(list->rowOf(10), 10);
    EXPECT_EQ(heldFrom(), 0);
    EXPECT_EQ(combo->itemData(combo->currentIndex()).toInt(), 4007);

    // The selection waits for a reading when its entry lies before the key.
    QFocusEvent back(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(combo.get(), &back);
    list->markStale();
    combo->clearEditText();
    QTest::keyClicks(combo.get(), QStringLiteral("d"));
    list->selectWhenRead(5);
    EXPECT_FALSE(list->isRead());
    list->read();
    EXPECT_EQ(combo->currentIndex(), 5);
    EXPECT_EQ(combo->currentText(), "d0000");

    // A selection waiting before anything was read (the screen's own row)
    // does not make typed text read on from its key to look for it.
    list->markStale();
    combo->clearEditText();
    list->selectWhenRead(5);
    given = 0;
    QTest::keyClicks(combo.get(), QStringLiteral("d"));
    EXPECT_EQ(heldFrom(), 3000);
    EXPECT_LT(given, 200);
    list->read();
    EXPECT_EQ(combo->currentIndex(), 5);

    // Chosen by the user, a typed name replaces the selection waiting: the
    // drop-down then opens on it.
    list->markStale();
    combo->clearEditText();
    list->selectWhenRead(5);
    activated.clear();
    QTest::keyClicks(combo.get(), QStringLiteral("d0007"));
    QTest::keyClick(combo.get(), Qt::Key_Return);
    ASSERT_EQ(activated, QList<int>({3007}));
    list->read();
    EXPECT_EQ(heldFrom(), 0);
    EXPECT_EQ(combo->itemData(combo->currentIndex()).toInt(), 3007);
}

} // namespace
