// The record screen pattern's steps, run on every screen that follows it.
#include "people/frm_Family.h"
#include "people/frm_Teachers.h"
#include "people/tests/people_test_support.h"

#include "platform/ui/colours.h"
#include "screenkit/ondemandlist.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <functional>

using namespace people_test;
using screenkit::RecordScreen;

namespace {

struct PatternCase {
    const char* screen;
    std::function<RecordScreen*()> create;
    QString first; // the first two names in the record source's order
    QString second;
    const char* nameField;
    const char* field; // a field without rules of its own
    const char* next;  // the field after it
    const char* table; // table, name column and plain column for checks
    const char* nameColumn;
    const char* column;
};

std::ostream& operator<<(std::ostream& os, const PatternCase& c) {
    return os << c.screen;
}

class RecordPatternTest : public PeopleTest, public ::testing::WithParamInterface<PatternCase> {
protected:
    RecordScreen* openScreen() {
        RecordScreen* s = GetParam().create();
        open(s);
        return s;
    }
    QLineEdit* field(RecordScreen* s, const char* name) {
        auto* f = s->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    QString name(RecordScreen* s) { return field(s, GetParam().nameField)->text(); }
    QString status(RecordScreen* s) { return field(s, "txt_Status")->text(); }
    QComboBox* names(RecordScreen* s) { return s->findChild<QComboBox*>("cmb_Names"); }
    void choose(RecordScreen* s, const QString& entry) {
        // A long list is read by the code that searches it.
        if (auto* list = qobject_cast<screenkit::OnDemandList*>(names(s)->model()))
            list->readAll();
        const int i = names(s)->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        names(s)->setCurrentIndex(i);
        emit names(s)->activated(i);
    }
    // The table checked, its name column and its plain column.
    std::array<QString, 3> tableColumns() const {
        const PatternCase& c = GetParam();
        return {QString::fromLatin1(c.table), QString::fromLatin1(c.nameColumn),
                QString::fromLatin1(c.column)};
    }
    // A row that comes first in the name order, its plain column "Shown".
    void addAaron() {
        const auto [table, nameColumn, column] = tableColumns();
        execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('Aaron', 'Shown')")
                    .arg(table, nameColumn, column));
    }
    // The plain column of the first row, as stored.
    QString stored() {
        const PatternCase& c = GetParam();
        return value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'")
                         .arg(QString::fromLatin1(c.column), QString::fromLatin1(c.table),
                              QString::fromLatin1(c.nameColumn), c.first))
            .toString();
    }
};

TEST_P(RecordPatternTest, MovesStopAtTheEndsAndQuickFindMoves) {
    const PatternCase& c = GetParam();
    RecordScreen* s = openScreen();
    EXPECT_EQ(name(s), c.first);
    EXPECT_EQ(names(s)->currentText(), c.first);
    s->cmd_Prev_Click();
    EXPECT_EQ(status(s), "There are no more records");
    EXPECT_EQ(name(s), c.first);
    s->cmd_Next_Click();
    EXPECT_EQ(status(s), "");
    EXPECT_EQ(name(s), c.second);
    s->cmd_Last_Click();
    const QString last = name(s);
    s->cmd_Next_Click();
    EXPECT_EQ(status(s), "There are no more records");
    EXPECT_EQ(name(s), last);
    choose(s, c.first);
    EXPECT_EQ(name(s), c.first);
    EXPECT_EQ(names(s)->currentText(), c.first);
}

TEST_P(RecordPatternTest, AnEditStartsOnLeavingAChangedFieldAndBlocksTheCommands) {
    const PatternCase& c = GetParam();
    RecordScreen* s = openScreen();
    QLineEdit* f = field(s, c.field);
    const QString before = f->text();
    EXPECT_EQ(ui::backColour(f), RecordScreen::ClearColour);

    // Typing and clicking Next: the field is left first, so the move is refused.
    focus(f);
    QTest::keyClicks(f, QStringLiteral("42"));
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditNone); // not before leaving
    boxes.queueAnswer(ui::AnswerOk);
    QTest::mouseClick(s->findChild<QPushButton*>("cmd_Next"), Qt::LeftButton);
    EXPECT_EQ(lastBox(), "There are changes outstanding - cannot move");
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress);
    EXPECT_EQ(ui::backColour(f), RecordScreen::ChangedColour);
    EXPECT_EQ(name(s), c.first);

    struct Refusal {
        std::function<void()> command;
        const char* message;
    };
    const Refusal refusals[] = {
        {[&] { choose(s, c.second); }, "There are outstanding changes."},
        {[&] { s->cmd_First_Click(); }, "There are changes outstanding - cannot move"},
        {[&] { s->cmd_Last_Click(); }, "There are changes outstanding - cannot move"},
        {[&] { s->cmd_Prev_Click(); }, "There are changes outstanding - cannot move"},
        {[&] { s->cmd_Add_Click(); }, "There are changes already in progress"},
        {[&] { s->cmd_Delete_Click(); }, "There are changes in progress - cannot delete"},
    };
    for (const Refusal& r : refusals) {
        boxes.queueAnswer(ui::AnswerOk);
        r.command();
        EXPECT_EQ(lastBox(), r.message);
        EXPECT_EQ(name(s), c.first) << r.message;
        EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress) << r.message;
    }
    EXPECT_EQ(names(s)->currentText(), c.first); // the quick-find text is put back

    s->cmd_Cancel_Click();
    EXPECT_EQ(status(s), "Change cancelled");
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditNone);
    EXPECT_EQ(ui::backColour(f), RecordScreen::ClearColour);
    EXPECT_EQ(f->text(), before);
    s->cmd_Cancel_Click();
    EXPECT_EQ(status(s), "Nothing to cancel");
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "No changes to update");
    EXPECT_EQ(stored(), before);
}

// Update pressed by its access key while the focus is still in the field
// just typed into: the field is left first, as a click on the button leaves
// it, so the change is saved rather than "No changes to update".
TEST_P(RecordPatternTest, UpdateByItsAccessKeySavesTheChangeJustTyped) {
    const PatternCase& c = GetParam();
    RecordScreen* s = openScreen();
    QLineEdit* f = field(s, c.field);
    focus(f);
    QTest::keyClicks(f, QStringLiteral("42"));
    const QString typed = f->text();
    ASSERT_NE(typed, stored());
    QTest::keyClick(f, Qt::Key_U, Qt::AltModifier);
    // The button's own click follows its key after a moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status(s).isEmpty(); }, 5000));
    EXPECT_EQ(status(s), c.first + QStringLiteral(" updated successfully"));
    EXPECT_EQ(stored(), typed);
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditNone);
}

TEST_P(RecordPatternTest, ExitAsksAboutAPendingEditAndFollowsTheAnswer) {
    const PatternCase& c = GetParam();
    struct Answer {
        int answer;
        const char* typed;
        bool stays;
        const char* storedAfter; // empty: the value before
    };
    const Answer answers[] = {
        {ui::AnswerYes, "Saved on exit", true, "Saved on exit"},
        {ui::AnswerNo, "Dropped on exit", false, ""},
    };
    for (const Answer& a : answers) {
        RecordScreen* s = openScreen();
        QPointer<RecordScreen> guard(s);
        const QString before = stored();
        typeAndLeave(field(s, c.field), QString::fromLatin1(a.typed), field(s, c.next));
        boxes.queueAnswer(a.answer);
        s->mnu_Exit_Click();
        flushEvents();
        EXPECT_EQ(boxes.boxes().last().text,
                  QStringLiteral("You have made changes that have not been stored in the "
                                 "database.\r\nDo you wish to save the changes?"));
        EXPECT_EQ(boxes.boxes().last().style, 36);
        EXPECT_EQ(!guard.isNull() && guard->isLoaded(), a.stays) << a.typed;
        EXPECT_EQ(stored(), *a.storedAfter ? QString::fromLatin1(a.storedAfter) : before);
        if (a.stays) {
            EXPECT_EQ(status(s), c.first + QStringLiteral(" updated successfully"));
            // With nothing pending Exit asks nothing.
            const int shown = int(boxes.boxes().size());
            s->mnu_Exit_Click();
            flushEvents();
            EXPECT_EQ(int(boxes.boxes().size()), shown);
            EXPECT_TRUE(guard.isNull() || !guard->isLoaded());
        }
    }
}

// Another user changes the row on show before the user deletes it: the row
// and their change stay, the user is told, and the screen shows the row as
// it now is; deleting it again, from there, deletes it.
TEST_P(RecordPatternTest, DeletingARowAnotherUserChangedKeepsTheirChange) {
    const PatternCase& c = GetParam();
    const auto [table, nameColumn, column] = tableColumns();
    addAaron();
    RecordScreen* s = openScreen();
    ASSERT_EQ(name(s), "Aaron");
    ASSERT_EQ(field(s, c.field)->text(), "Shown");
    execute(QStringLiteral("UPDATE %1 SET %2 = 'Theirs' WHERE %3 = 'Aaron'")
                .arg(table, column, nameColumn));

    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Delete_Click();
    const QString conflict = db::engineError(db::err::WriteConflict).description();
    EXPECT_TRUE(lastBox().contains(conflict)) << lastBox().toStdString();
    EXPECT_EQ(boxes.pendingAnswers(), 0);
    EXPECT_EQ(
        value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'Aaron'").arg(column, table, nameColumn))
            .toString(),
        "Theirs");
    EXPECT_TRUE(status(s).startsWith(QStringLiteral("Deletion abandoned"), Qt::CaseInsensitive))
        << status(s).toStdString();
    EXPECT_EQ(name(s), "Aaron");
    EXPECT_EQ(field(s, c.field)->text(), "Theirs");

    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Delete_Click();
    EXPECT_EQ(status(s), "Aaron deleted");
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 'Aaron'").arg(table, nameColumn)),
        0);
}

// A save refused after one that worked (by a rule, by another user's change
// to the row, because another user deleted it) clears what the last save
// said: "updated successfully" left under the refusal reads as if this save
// had worked too.
TEST_P(RecordPatternTest, ARefusedSaveLeavesNoSuccessOnTheStatusLine) {
    const PatternCase& c = GetParam();
    const auto [table, nameColumn, column] = tableColumns();
    addAaron();
    struct Refusal {
        const char* what;
        const char* otherUser; // %1 table, %2 name column, %3 plain column
        bool emptyName;        // the name emptied: the screen's own rule refuses
    };
    const Refusal refusals[] = {
        {"a rule", "", true},
        {"another user's change", "UPDATE %1 SET %3 = 'Theirs' WHERE %2 = 'Aaron'", false},
        {"another user's deletion", "DELETE FROM %1 WHERE %2 = 'Aaron'", false},
    };
    RecordScreen* s = openScreen();
    ASSERT_EQ(name(s), "Aaron");
    int round = 0;
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        ++round;
        typeAndLeave(field(s, c.field), QStringLiteral("Saved %1").arg(round), field(s, c.next));
        s->cmd_Update_Click();
        ASSERT_EQ(status(s), QStringLiteral("Aaron updated successfully"));

        typeAndLeave(field(s, c.field), QStringLiteral("Refused %1").arg(round), field(s, c.next));
        if (r.emptyName)
            field(s, c.nameField)->clear();
        if (*r.otherUser)
            execute(QString::fromLatin1(r.otherUser)
                        .replace(QStringLiteral("%1"), table)
                        .replace(QStringLiteral("%2"), nameColumn)
                        .replace(QStringLiteral("%3"), column));
        const int shown = int(boxes.boxes().size());
        boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Update_Click();
        EXPECT_EQ(int(boxes.boxes().size()), shown + 1);
        EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress);
        EXPECT_EQ(status(s), QString());
        if (r.emptyName)
            field(s, c.nameField)->setText(QStringLiteral("Aaron"));
        s->cmd_Cancel_Click();
        ASSERT_EQ(status(s), QStringLiteral("Change cancelled"));
    }
}

// The wheel over the quick-find list steps from the row shown, whether the
// screen came to it by a button or a save read the list again meanwhile.
TEST_P(RecordPatternTest, TheWheelOverTheListStepsFromTheRowShown) {
    const PatternCase& c = GetParam();
    RecordScreen* s = openScreen();
    const auto wheel = [&](int steps) {
        const QPointF at = QRectF(names(s)->rect()).center();
        QWheelEvent event(at, names(s)->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(names(s), &event);
        flushEvents();
    };
    s->cmd_Next_Click();
    ASSERT_EQ(name(s), c.second);
    wheel(-1);
    EXPECT_EQ(name(s), c.first);
    wheel(1);
    EXPECT_EQ(name(s), c.second);
    typeAndLeave(field(s, c.field), QStringLiteral("Saved"), field(s, c.next));
    s->cmd_Update_Click();
    ASSERT_EQ(status(s), c.second + QStringLiteral(" updated successfully"));
    wheel(-1);
    EXPECT_EQ(name(s), c.first);
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RecordPatternTest,
    ::testing::Values(
        PatternCase{"Family", [] { return static_cast<RecordScreen*>(ui::screen<frm_Family>()); },
                    "Adams", "Brown", "txt_Family_Name", "txt_Phone_1", "txt_Phone_2", "Families",
                    "Family_Name", "Family_Phone_1"},
        PatternCase{"Teacher",
                    [] { return static_cast<RecordScreen*>(ui::screen<frm_Teachers>()); },
                    "Miss Ann", "Mr Ben", "txt_Nickname", "txt_Phone_2", "txt_Reference_1",
                    "Teachers", "Teacher_NickName", "Teacher_Phone2"}),
    [](const ::testing::TestParamInfo<PatternCase>& info) {
        return std::string(info.param.screen);
    });

} // namespace
