// A long drop-down list read a chunk at a time: the drop-down opening reads
// its first entries only, and whatever looks further (a scroll, a key, a
// search, a selection waiting for its entry) reads as far as it needs.
#include "screenkit/ondemandlist.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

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
    void openDropDown() {
        combo->showPopup();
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

TEST_F(OnDemandListTest, SearchesAndCodeThatWalksEveryEntryReadThemAll) {
    EXPECT_EQ(combo->findData(100000 + Entries - 1), Entries - 1);
    EXPECT_EQ(combo->count(), Entries);
    list->markStale();
    EXPECT_EQ(combo->findText(entryText(4321)), 4321);
    list->markStale();
    list->readAll();
    EXPECT_EQ(combo->count(), Entries);
    EXPECT_EQ(combo->itemText(Entries - 1), entryText(Entries - 1));
    EXPECT_EQ(readings, 3);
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

} // namespace
