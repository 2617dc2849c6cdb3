#include "people/frm_Family.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/ui/colours.h"
#include "screenkit/ondemandlist.h"
#include "services/Globals.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <set>

using namespace people_test;

namespace {

const QString CrLf = QStringLiteral("\r\n");

class FamilyScreenTest : public PeopleTest {
protected:
    frm_Family* openFamilies() {
        auto* f = ui::screen<frm_Family>();
        open(f);
        return f;
    }
    // The screen opened on a school with no families, its "There are no
    // more records" answered.
    frm_Family* openFamiliesOnAnEmptySchool() {
        db::Database& empty = datastore::testing::createSchoolDatabase(
            *DB_Workspace, tempPath(QStringLiteral("e.mdb")));
        DB_Database = &empty;
        DB_Database_Name = empty.name();
        boxes.queueAnswer(ui::AnswerOk);
        return openFamilies();
    }
    QStringList members(frm_Family* f) {
        QStringList out;
        for (int i = 0; i < f->lst_Members->count(); ++i)
            out << f->lst_Members->item(i)->text();
        out.sort();
        return out;
    }
    static screenkit::OnDemandList* longList(QComboBox* cmb) {
        auto* entries = qobject_cast<screenkit::OnDemandList*>(cmb->model());
        EXPECT_NE(entries, nullptr);
        return entries;
    }
    QStringList names(frm_Family* f) {
        auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
        longList(cmb)->readAll();
        QStringList out;
        for (int i = 0; i < cmb->count(); ++i)
            out << cmb->itemText(i);
        return out;
    }
    void choose(frm_Family* f, const QString& name) {
        auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
        longList(cmb)->readAll();
        const int i = cmb->findText(name);
        ASSERT_GE(i, 0);
        cmb->setCurrentIndex(i);
        emit cmb->activated(i);
    }
    // Whether the family list's entries have been read.
    bool listRead(frm_Family* f) {
        auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
        return longList(cmb) && longList(cmb)->isRead();
    }
    QPushButton* button(frm_Family* f, const char* name) {
        return f->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString status(frm_Family* f) {
        return f->findChild<QLineEdit*>(QStringLiteral("txt_Status"))->text();
    }
    // A family with no invoices (and a pupil when given).
    int addFamily(const QString& name, const QString& pupil = QString()) {
        execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES ('%1', "
                               "'9 New St')")
                    .arg(name));
        const int id = count(
            QStringLiteral("SELECT Family_id FROM Families WHERE Family_Name = '%1'").arg(name));
        if (!pupil.isEmpty())
            execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, "
                                   "Pupil_Family_Id) VALUES ('%1', 'F', %2)")
                        .arg(pupil)
                        .arg(id));
        return id;
    }
};

TEST_F(FamilyScreenTest, OpensOnTheFirstFamilyWithItsMembers) {
    frm_Family* f = openFamilies();
    EXPECT_EQ(f->windowTitle(), "Families");
    EXPECT_EQ(f->txt_Family_Name->text(), "Adams");
    EXPECT_EQ(f->txt_Address->text(), "1 High St");
    EXPECT_EQ(f->txt_Post_Code->text(), "EW1 1AA");
    EXPECT_EQ(members(f), QStringList({"Alice", "Arthur"}));
    EXPECT_EQ(names(f), QStringList({"Adams", "Brown", "Clark", "Dyer"}));
    auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
    EXPECT_EQ(cmb->itemData(3).toInt(), school.dyer);
    EXPECT_EQ(cmb->currentText(), "Adams");
    EXPECT_EQ(button(f, "cmd_Add")->text(), "&Add New");
    EXPECT_EQ(button(f, "cmd_Remove")->text(), "&Remove Empty Families");
    EXPECT_EQ(f->findChild<QAction*>(QStringLiteral("mnu_Exit"))->text(), "E&xit");
    EXPECT_EQ(ui::backColour(f), 0x02C0FFC0);
    EXPECT_EQ(status(f), "");
    EXPECT_TRUE(f->findChild<QObject*>(QStringLiteral("data_Families")));
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Family")));
}

// The list of every family is read when first needed, not on opening; a
// family stored marks it to be read again.
TEST_F(FamilyScreenTest, TheFamilyListIsReadWhenFirstNeeded) {
    frm_Family* f = openFamilies();
    auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
    EXPECT_FALSE(listRead(f));
    EXPECT_EQ(cmb->currentText(), "Adams");
    f->cmd_Last_Click();
    EXPECT_EQ(cmb->currentText(), "Dyer");
    EXPECT_FALSE(listRead(f));
    longList(cmb)->read();
    EXPECT_EQ(cmb->count(), 4);
    EXPECT_TRUE(listRead(f));
    EXPECT_EQ(cmb->currentIndex(), 3); // the family shown, where a key or the wheel steps from
    EXPECT_EQ(cmb->currentText(), "Dyer");

    f->cmd_Add_Click();
    typeAndLeave(f->txt_Family_Name, QStringLiteral("Evans"), f->txt_Address);
    typeAndLeave(f->txt_Address, QStringLiteral("5 Elm Rd"), f->txt_Address2);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "Evans added successfully");
    EXPECT_FALSE(listRead(f));
    EXPECT_EQ(cmb->currentText(), "Evans");
    choose(f, QStringLiteral("Brown"));
    EXPECT_EQ(f->txt_Family_Name->text(), "Brown");
    EXPECT_EQ(names(f), QStringList({"Adams", "Brown", "Clark", "Dyer", "Evans"}));
}

TEST_F(FamilyScreenTest, MembersFollowTheFamilyShown) {
    frm_Family* f = openFamilies();
    f->cmd_Last_Click();
    EXPECT_EQ(f->txt_Family_Name->text(), "Dyer");
    EXPECT_EQ(members(f), QStringList({"Dan"}));
    choose(f, QStringLiteral("Clark"));
    EXPECT_EQ(members(f), QStringList({"Cara"}));
    f->cmd_Prev_Click();
    EXPECT_EQ(members(f), QStringList({"Bella", "Bob"})); // a hidden pupil is a member too
}

TEST_F(FamilyScreenTest, PostCodeIsUpperCasedAndTheChangeStored) {
    frm_Family* f = openFamilies();
    typeAndLeave(f->txt_Post_Code, QStringLiteral("ew9 9zz"), f->txt_Phone_1);
    EXPECT_EQ(f->txt_Post_Code->text(), "EW9 9ZZ");
    EXPECT_EQ(ui::backColour(f->txt_Post_Code), screenkit::RecordScreen::ChangedColour);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "Adams updated successfully");
    EXPECT_EQ(ui::backColour(f->txt_Post_Code), screenkit::RecordScreen::ClearColour);
    EXPECT_EQ(value(QStringLiteral("SELECT Family_PostCode FROM Families WHERE Family_id = %1")
                        .arg(school.adams))
                  .toString(),
              "EW9 9ZZ");
    EXPECT_EQ(f->txt_Family_Name->text(), "Adams");
}

TEST_F(FamilyScreenTest, AddNewStoresTheFamilyAndShowsIt) {
    frm_Family* f = openFamilies();
    f->cmd_Add_Click();
    EXPECT_EQ(status(f), "Adding a new Family");
    EXPECT_EQ(f->txt_Family_Name->text(), "");
    EXPECT_EQ(f->lst_Members->count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), f->txt_Family_Name);
    typeAndLeave(f->txt_Family_Name, QStringLiteral("Evans"), f->txt_Address);
    EXPECT_EQ(ui::backColour(f->txt_Family_Name), screenkit::RecordScreen::ChangedColour);
    typeAndLeave(f->txt_Address, QString(), f->txt_Address2); // empty: stays white
    EXPECT_EQ(ui::backColour(f->txt_Address), screenkit::RecordScreen::ClearColour);
    typeAndLeave(f->txt_Address, QStringLiteral("5 Elm Rd"), f->txt_Address2);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "Evans added successfully");
    EXPECT_EQ(f->txt_Family_Name->text(), "Evans");
    EXPECT_EQ(f->txt_Address->text(), "5 Elm Rd");
    EXPECT_EQ(members(f), QStringList({"(None)"}));
    EXPECT_EQ(names(f), QStringList({"Adams", "Brown", "Clark", "Dyer", "Evans"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Evans'")),
              1);

    // An apostrophe is an ordinary character of a name.
    f->cmd_Add_Click();
    typeAndLeave(f->txt_Family_Name, QStringLiteral("O'Neill"), f->txt_Address);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "O'Neill added successfully");
    EXPECT_EQ(f->txt_Family_Name->text(), "O'Neill");
    boxes.queueAnswer(ui::AnswerYes);
    f->cmd_Delete_Click();
    EXPECT_EQ(status(f), "O'Neill deleted");

    // A cancelled addition goes back to the family shown before.
    f->cmd_First_Click();
    f->cmd_Add_Click();
    typeAndLeave(f->txt_Family_Name, QStringLiteral("Ghost"), f->txt_Address);
    f->cmd_Cancel_Click();
    EXPECT_EQ(status(f), "Addition cancelled");
    EXPECT_EQ(f->txt_Family_Name->text(), "Adams");
    EXPECT_EQ(members(f), QStringList({"Alice", "Arthur"}));
}

TEST_F(FamilyScreenTest, ValidationAndDuplicatesKeepTheEditPending) {
    frm_Family* f = openFamilies();
    struct Case {
        const char* name;
        const char* address;
        const char* message;
    };
    const Case cases[] = {
        {"   ", "1 High St", "There must be a Family Name"},
        {"Ad\"ams", "2 Any Rd", "The name cannot include quotes"},
        {"Adams", "1 High St", "The Family Name and Address must be unique"},
    };
    for (const Case& c : cases) {
        f->cmd_Add_Click();
        typeAndLeave(f->txt_Family_Name, QString::fromUtf8(c.name), f->txt_Address);
        typeAndLeave(f->txt_Address, QString::fromUtf8(c.address), f->txt_Address2);
        boxes.queueAnswer(ui::AnswerOk);
        f->cmd_Update_Click();
        EXPECT_EQ(lastBox(), QString::fromUtf8(c.message));
        EXPECT_EQ(f->recordSource()->editMode(), data::dbEditAdd) << c.message;
        EXPECT_EQ(QApplication::focusWidget(), f->txt_Family_Name) << c.message;
        EXPECT_EQ(ui::backColour(f->txt_Address), screenkit::RecordScreen::ChangedColour);
        f->cmd_Cancel_Click();
    }
    // The same name at another first address line is another family.
    f->cmd_Add_Click();
    typeAndLeave(f->txt_Family_Name, QStringLiteral("Adams"), f->txt_Address);
    typeAndLeave(f->txt_Address, QStringLiteral("7 Oak Rd"), f->txt_Address2);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "Adams added successfully");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Adams'")),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name LIKE '*\"*'")),
              0);
}

// Two families may share a name; saving one shows the row saved, found by
// its key, not the first of that name.
TEST_F(FamilyScreenTest, TheSavedFamilyIsShownEvenWhenAnotherSharesItsName) {
    const int first = addFamily(QStringLiteral("Ng"));
    frm_Family* f = openFamilies();
    f->cmd_Add_Click();
    typeAndLeave(f->txt_Family_Name, QStringLiteral("Ng"), f->txt_Address);
    typeAndLeave(f->txt_Address, QStringLiteral("8 Quay St"), f->txt_Address2);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "Ng added successfully");
    EXPECT_EQ(f->txt_Address->text(), "8 Quay St");
    const int second = count(QStringLiteral("SELECT max(Family_id) FROM Families"));
    ASSERT_NE(second, first);
    EXPECT_EQ(f->txt_Family_id->text().toInt(), second);

    // Changing the second keeps it shown too.
    typeAndLeave(f->txt_Phone_1, QStringLiteral("0123"), f->txt_Phone_2);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "Ng updated successfully");
    EXPECT_EQ(f->txt_Family_id->text().toInt(), second);
    EXPECT_EQ(f->txt_Phone_1->text(), "0123");
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Blanks around a value are dropped before the checks and the save, so a
// name and address with blanks are no second family.
TEST_F(FamilyScreenTest, TextIsTrimmedBeforeTheChecksAndTheSave) {
    frm_Family* f = openFamilies();
    f->cmd_Add_Click();
    typeAndLeave(f->txt_Family_Name, QStringLiteral("   Adams "), f->txt_Address);
    typeAndLeave(f->txt_Address, QStringLiteral(" 1 High St  "), f->txt_Address2);
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "The Family Name and Address must be unique");
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditAdd);
    f->cmd_Cancel_Click();

    f->cmd_Add_Click();
    typeAndLeave(f->txt_Family_Name, QStringLiteral("  Evans"), f->txt_Address);
    typeAndLeave(f->txt_Address, QStringLiteral("5 Elm Rd "), f->txt_Post_Code);
    typeAndLeave(f->txt_Post_Code, QStringLiteral(" ew2 2bb "), f->txt_Phone_1);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "Evans added successfully");
    EXPECT_EQ(f->txt_Family_Name->text(), "Evans");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Evans' "
                                   "AND Family_Address = '5 Elm Rd' AND "
                                   "Family_PostCode = 'EW2 2BB'")),
              1);
}

// A value longer than its box shows its beginning when it is loaded.
TEST_F(FamilyScreenTest, ALongValueShowsItsBeginning) {
    const QString notes = QStringLiteral("Collects on Fridays; ") + QString(200, u'x');
    execute(QStringLiteral("UPDATE Families SET Family_Notes = '%1'").arg(notes));
    frm_Family* f = openFamilies();
    ASSERT_EQ(f->txt_Notes->text(), notes);
    EXPECT_EQ(f->txt_Notes->cursorPosition(), 0);
    f->cmd_Next_Click();
    EXPECT_EQ(f->txt_Notes->cursorPosition(), 0);
    // What the user types stays where the user's cursor is.
    focus(f->txt_Notes);
    f->txt_Notes->end(false);
    QTest::keyClicks(f->txt_Notes, QStringLiteral("!"));
    EXPECT_EQ(f->txt_Notes->cursorPosition(), notes.size() + 1);
}

TEST_F(FamilyScreenTest, DeleteFollowsTheDeletionRule) {
    const int evans = addFamily(QStringLiteral("Evans"), QStringLiteral("Eve"));
    addFamily(QStringLiteral("Baker"));
    frm_Family* f = openFamilies();

    // Invoices refer to the Adams family: refused by the rule.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    f->cmd_Delete_Click();
    EXPECT_EQ(boxes.boxes()[0].text, "Do you really want to delete Adams");
    EXPECT_EQ(boxes.boxes()[0].style, 36 | ui::MbDefaultButton2); // No is the default
    EXPECT_TRUE(lastBox().startsWith("There are 3 invoices that reference this Family."));
    EXPECT_EQ(status(f), "Deletion Abandoned");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Family_Id = %1")
                        .arg(school.adams)),
              2);

    boxes.queueAnswer(ui::AnswerNo);
    f->cmd_Delete_Click();
    EXPECT_EQ(status(f), "Deletion cancelled");

    // Baker goes; the family after it in name order is shown.
    choose(f, QStringLiteral("Baker"));
    boxes.queueAnswer(ui::AnswerYes);
    f->cmd_Delete_Click();
    EXPECT_EQ(status(f), "Baker deleted");
    EXPECT_EQ(f->txt_Family_Name->text(), "Brown");
    EXPECT_FALSE(names(f).contains("Baker"));

    // Evans, the last name, goes with its pupil; the first family is shown.
    choose(f, QStringLiteral("Evans"));
    EXPECT_EQ(members(f), QStringList({"Eve"}));
    boxes.queueAnswer(ui::AnswerYes);
    f->cmd_Delete_Click();
    EXPECT_EQ(status(f), "Evans deleted");
    EXPECT_EQ(f->txt_Family_Name->text(), "Adams");
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Family_Id = %1").arg(evans)),
        0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_id = %1").arg(evans)), 0);
}

// After a deletion the screen shows the first family, in the list's order
// (name, then number), whose name sorts after the deleted one's, as the
// engine compares names (letter case aside, accents after the letters);
// with none after it, the first family. Each deletion on the screen as the
// last left it, the families standing past the rows a screen reads first.
TEST_F(FamilyScreenTest, ADeletionShowsTheFirstFamilyNamedAfterTheDeletedOne) {
    const auto add = [this](const QString& name, const QString& address) {
        execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES ('%1', "
                               "'%2')")
                    .arg(name, address));
        return int(value(QStringLiteral("SELECT Max(Family_id) FROM Families")).toLong());
    };
    for (int i = 1; i <= 120; ++i)
        add(QStringLiteral("Fuller%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("1 Row"));
    const int jones = add(QStringLiteral("Jones"), QStringLiteral("1 Way"));
    const int kent1 = add(QStringLiteral("Kent"), QStringLiteral("1 Way"));
    const int kent2 = add(QStringLiteral("Kent"), QStringLiteral("2 Way"));
    const int lamb = add(QStringLiteral("Lamb"), QStringLiteral("1 Way"));
    // Two of one name in two letter cases: neither sorts after the other.
    const int vries1 = add(QStringLiteral("de Vries"), QStringLiteral("1 Way"));
    add(QStringLiteral("De Vries"), QStringLiteral("2 Way"));
    const int evans = add(QStringLiteral("Evans"), QStringLiteral("1 Way"));
    const int evansAccent = add(QStringLiteral("Évans"), QStringLiteral("1 Way"));
    add(QStringLiteral("Ewing"), QStringLiteral("1 Way"));
    const int omega = add(QStringLiteral("Ωmega"), QStringLiteral("1 Way"));
    const int zhukov = add(QStringLiteral("Жуков"), QStringLiteral("1 Way"));
    const int layla = add(QStringLiteral("ليلى"), QStringLiteral("1 Way"));
    const int dyer = int(school.dyer);
    const int adams = int(school.adams);

    const struct {
        const char* label;
        int deleted;
        const char* name;
        int shown;
        const char* shownName;
    } cases[] = {
        {"the next name's first family", jones, "Jones", kent1, "Kent"},
        {"the first of two of one name", kent1, "Kent", lamb, "Lamb"},
        {"the last of two of one name", kent2, "Kent", lamb, "Lamb"},
        {"the same name in another case", vries1, "de Vries", dyer, "Dyer"},
        {"the name with an accent", evans, "Evans", evansAccent, "Évans"},
        {"a Greek name", omega, "Ωmega", zhukov, "Жуков"},
        {"a Cyrillic name", zhukov, "Жуков", layla, "ليلى"},
        {"the last name", layla, "ليلى", adams, "Adams"},
    };
    frm_Family* f = openFamilies();
    QStringList list = names(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        f->Move_Selected(c.deleted);
        ASSERT_EQ(f->recordSource()->field(QStringLiteral("Family_id")).toLong(), c.deleted);
        boxes.queueAnswer(ui::AnswerYes);
        f->cmd_Delete_Click();
        EXPECT_EQ(status(f), QString::fromUtf8(c.name) + QStringLiteral(" deleted"));
        EXPECT_EQ(f->recordSource()->field(QStringLiteral("Family_id")).toLong(), c.shown);
        EXPECT_EQ(f->txt_Family_Name->text(), QString::fromUtf8(c.shownName));
        list.removeAt(list.indexOf(QString::fromUtf8(c.name)));
        EXPECT_EQ(names(f), list);
        // The moves go on from there as the list stands.
        if (c.shown == adams) {
            f->cmd_Next_Click();
            f->cmd_Prev_Click();
        } else {
            f->cmd_Prev_Click();
            f->cmd_Next_Click();
        }
        EXPECT_EQ(f->recordSource()->field(QStringLiteral("Family_id")).toLong(), c.shown);
    }
    EXPECT_EQ(boxes.boxTexts().size(), std::size(cases)); // the questions alone
}

TEST_F(FamilyScreenTest, AFamilyRowThatCannotGoKeepsItsPupils) {
    // A work-table row still names the family: its pupils may be deleted, the
    // family row may not. The pupils must come back.
    const int evans = addFamily(QStringLiteral("Evans"), QStringLiteral("Eve"));
    execute(QStringLiteral("INSERT INTO Tmp_Pupils (Tmp_Family_id) VALUES (%1)").arg(evans));
    frm_Family* f = openFamilies();
    choose(f, QStringLiteral("Evans"));
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    f->cmd_Delete_Click();
    EXPECT_EQ(status(f), "Deletion Abandoned");
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM Pupils WHERE Pupil_Family_Id = %1").arg(evans)),
        1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM Families WHERE Family_id = %1").arg(evans)), 1);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    EXPECT_TRUE(logText().contains("Unexpected error deleting Family"));
}

TEST_F(FamilyScreenTest, RemoveEmptyFamiliesAsksForEachEmptyFamily) {
    addFamily(QStringLiteral("Baker"));
    addFamily(QStringLiteral("Evans"), QStringLiteral("Eve"));
    addFamily(QStringLiteral("Fox"));
    addFamily(QStringLiteral("Gale"));
    frm_Family* f = openFamilies();
    f->cmd_Last_Click();
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerYes, ui::AnswerYes, ui::AnswerNo});
    f->cmd_Remove_Click();
    const QStringList texts = boxes.boxTexts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], "Do you really want to delete all families where there are no pupils?");
    EXPECT_EQ(texts[1], "Do you really want to delete  Baker");
    EXPECT_EQ(texts[2], "Do you really want to delete  Fox");
    EXPECT_EQ(texts[3], "Do you really want to delete  Gale");
    EXPECT_EQ(status(f), "Fox, Baker,  deleted");
    EXPECT_EQ(names(f), QStringList({"Adams", "Brown", "Clark", "Dyer", "Evans", "Gale"}));
    EXPECT_EQ(f->txt_Family_Name->text(), "Adams");
    EXPECT_FALSE(f->Removing_Families);

    boxes.queueAnswer(ui::AnswerNo);
    f->cmd_Remove_Click();
    EXPECT_EQ(status(f), "Removal cancelled");

    // Every deletion declined: nothing is reported deleted.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerNo});
    f->cmd_Remove_Click();
    EXPECT_EQ(status(f), "No families deleted");
    EXPECT_EQ(names(f), QStringList({"Adams", "Brown", "Clark", "Dyer", "Evans", "Gale"}));
}

TEST_F(FamilyScreenTest, EnterMovesToTheNextFieldAndStartsTheEdit) {
    frm_Family* f = openFamilies();
    focus(f->txt_Address4);
    QTest::keyClicks(f->txt_Address4, QStringLiteral("Kent"));
    QTest::keyClick(f->txt_Address4, Qt::Key_Return);
    flushEvents();
    EXPECT_EQ(QApplication::focusWidget(), f->txt_Post_Code);
    EXPECT_EQ(f->txt_Address4->text(), "Kent");
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditInProgress);
}

TEST_F(FamilyScreenTest, UpdateOfAFamilyAnotherUserChangedKeepsTheEdit) {
    frm_Family* f = openFamilies();
    typeAndLeave(f->txt_Phone_2, QStringLiteral("0777"), f->txt_Correspondence);
    {
        db::Workspace other;
        db::Database& second = other.openDatabase(path);
        second.execute(QStringLiteral("UPDATE Families SET Family_Notes = 'Moved' WHERE "
                                      "Family_id = %1")
                           .arg(school.adams),
                       db::dbFailOnError);
        other.close();
    }
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Update_Click();
    EXPECT_TRUE(lastBox().startsWith("Unexpected error ")) << lastBox().toStdString();
    EXPECT_EQ(boxes.boxes().last().style, 64);
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditInProgress);
    EXPECT_EQ(ui::backColour(f->txt_Phone_2), screenkit::RecordScreen::ChangedColour);
    EXPECT_TRUE(logText().contains("cmd_Update"));
    EXPECT_EQ(value(QStringLiteral("SELECT Family_Notes FROM Families WHERE Family_id = %1")
                        .arg(school.adams))
                  .toString(),
              "Moved");
}

TEST_F(FamilyScreenTest, HandOverNamesTheFamilyShownFirst) {
    auto* f = ui::screen<frm_Family>();
    f->load();
    f->txt_Xfer_Id->setText(QString::number(school.clark));
    open(f);
    EXPECT_EQ(f->txt_Family_Name->text(), "Clark");
}

// F4 reads the list from the place of the family the box stands on;
// moving up in the open drop-down reads the families above it.
TEST_F(FamilyScreenTest, F4ReadsTheListFromTheFamilyTheBoxStandsOn) {
    frm_Family* f = openFamilies();
    auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
    longList(cmb)->markStale();
    longList(cmb)->selectWhenRead(school.clark);
    focus(cmb);
    QTest::keyClick(cmb, Qt::Key_F4);
    flushEvents();
    ASSERT_TRUE(cmb->view()->isVisible());
    ASSERT_EQ(cmb->count(), 2);
    EXPECT_EQ(cmb->itemData(0).toInt(), school.clark);
    EXPECT_EQ(cmb->itemText(1), "Dyer");
    EXPECT_EQ(cmb->view()->currentIndex().row(), 0);
    QTest::keyClick(cmb->view(), Qt::Key_Home);
    ASSERT_EQ(cmb->count(), 4);
    EXPECT_EQ(cmb->itemText(0), "Adams");
    EXPECT_EQ(cmb->itemData(2).toInt(), school.clark);
    EXPECT_EQ(cmb->view()->currentIndex().row(), 0);
    cmb->hidePopup();
}

TEST_F(FamilyScreenTest, AnEmptyTableOpensReadyForTheFirstFamily) {
    frm_Family* f = openFamiliesOnAnEmptySchool();
    EXPECT_EQ(boxes.boxTexts(), QStringList({"There are no more records"}));
    EXPECT_EQ(status(f), "Adding a new Family");
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditAdd);

    // With the addition cancelled there is no row to edit: typing is undone.
    f->cmd_Cancel_Click();
    boxes.queueAnswer(ui::AnswerOk);
    typeAndLeave(f->txt_Phone_1, QStringLiteral("999"), f->txt_Phone_2);
    EXPECT_EQ(lastBox(), QStringLiteral("There is no record to edit. ") + CrLf +
                             QStringLiteral("Choose a Family Name to edit, or press Add New"));
    EXPECT_EQ(f->txt_Phone_1->text(), "");
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditNone);
}

TEST_F(FamilyScreenTest, OnAnEmptyTableOnlyWhatWasTypedCountsAsAChange) {
    frm_Family* f = openFamiliesOnAnEmptySchool();
    ASSERT_EQ(f->recordSource()->editMode(), data::dbEditAdd);

    // The addition the screen opened with has nothing typed into it: Add New
    // starts it again, without a refusal.
    boxes.clear();
    QTest::mouseClick(button(f, "cmd_Add"), Qt::LeftButton);
    EXPECT_EQ(boxes.boxTexts(), QStringList());
    EXPECT_EQ(status(f), "Adding a new Family");
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditAdd);
    EXPECT_EQ(QApplication::focusWidget(), f->txt_Family_Name);

    // A name typed (the field not yet left) is a change in progress.
    QTest::keyClicks(f->txt_Family_Name, QStringLiteral("Ash"));
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Add_Click();
    EXPECT_EQ(lastBox(), "There are changes already in progress");
    EXPECT_EQ(f->txt_Family_Name->text(), "Ash");

    // Leaving an addition nothing was typed into asks nothing.
    f->cmd_Cancel_Click();
    f->cmd_Add_Click();
    boxes.clear();
    f->mnu_Exit_Click();
    EXPECT_EQ(boxes.boxTexts(), QStringList());
    EXPECT_FALSE(f->isLoaded());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Families")), 0);
}

// On a school longer than the screen reads at first, a save, a delete and a
// rename read neither the rest of the families nor their list: the rows the
// screen had read before the write are read on after it as the file then
// stands, each stored family once, and the list is true after each (the
// deleted family gone, the renamed one in its new place).
TEST_F(FamilyScreenTest, OnALongSchoolTheListStaysTrueAfterASaveADeleteAndARename) {
    QStringList kents;
    for (int i = 1; i <= 150; ++i) {
        kents << QStringLiteral("Kent%1").arg(i, 3, 10, QLatin1Char('0'));
        execute(
            QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('%1')").arg(kents.last()));
    }
    const QStringList fixture{"Adams", "Brown", "Clark", "Dyer"};
    QStringList deleted = kents;
    deleted.removeAll(QStringLiteral("Kent050"));
    QStringList renamed = deleted;
    renamed.removeAll(QStringLiteral("Kent090"));
    renamed << QStringLiteral("Zeta");
    const auto idOf = [this](const QString& name) {
        return count(
            QStringLiteral("SELECT Family_id FROM Families WHERE Family_Name = '%1'").arg(name));
    };
    frm_Family* f = openFamilies();
    ASSERT_EQ(f->txt_Family_Name->text(), "Adams");
    const struct {
        const char* label;
        std::function<void()> write;
        const char* status;
        QStringList list;
        const char* shown;
    } steps[] = {
        {"a post code saved",
         [&] {
             typeAndLeave(f->txt_Post_Code, QStringLiteral("EW9 9ZZ"), f->txt_Phone_1);
             f->cmd_Update_Click();
         },
         "Adams updated successfully", fixture + kents, "Adams"},
        {"deleted",
         [&] {
             f->Move_Selected(idOf(QStringLiteral("Kent050")));
             ASSERT_EQ(f->txt_Family_Name->text(), "Kent050");
             boxes.queueAnswer(ui::AnswerYes);
             f->cmd_Delete_Click();
         },
         "Kent050 deleted", fixture + deleted, "Kent051"},
        // It moves past every family not read yet.
        {"renamed",
         [&] {
             f->Move_Selected(idOf(QStringLiteral("Kent090")));
             ASSERT_EQ(f->txt_Family_Name->text(), "Kent090");
             typeAndLeave(f->txt_Family_Name, QStringLiteral("Zeta"), f->txt_Address);
             f->cmd_Update_Click();
         },
         "Zeta updated successfully", fixture + renamed, "Zeta"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        // The screen as it opens: its first rows read, and no more.
        f->Setup_Controls();
        std::unique_ptr<db::Recordset> before = f->recordSource()->clone();
        before->moveFirst();
        ASSERT_FALSE(before->allRead());
        step.write();
        EXPECT_EQ(status(f), step.status);
        EXPECT_FALSE(before->allRead());
        EXPECT_EQ(f->txt_Family_Name->text(), step.shown);
        // Each stored family once among the rows read before and after.
        std::multiset<std::int32_t> seen;
        for (before->moveFirst(); !before->eof(); before->moveNext())
            seen.insert(before->field(QStringLiteral("Family_id")).toLong());
        std::set<std::int32_t> stored;
        auto all = DB_Database->openRecordset(QStringLiteral("SELECT Family_id FROM Families"),
                                              db::RecordsetType::Snapshot);
        for (; !all->eof(); all->moveNext())
            stored.insert(all->field(0).toLong());
        for (std::int32_t id : seen)
            EXPECT_EQ(seen.count(id), 1u) << id;
        EXPECT_TRUE(std::includes(seen.begin(), seen.end(), stored.begin(), stored.end()));
        EXPECT_EQ(names(f), step.list);
    }
}

// Four families of one name: the quick-find list steps from the family shown,
// also after a save (which reads the list again when next needed), so Up
// shows the one above it and the wheel the ones after; a click into a field
// changes nothing, and a note typed there is stored on the family shown.
TEST_F(FamilyScreenTest, TheListStepsFromTheFamilyShownAndOnlyWhenTheUserMoves) {
    QList<int> abbotts;
    for (const char* address : {"1 Ash Row", "2 Ash Row", "3 Ash Row", "4 Ash Row"}) {
        execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES "
                               "('Abbott', '%1')")
                    .arg(QString::fromLatin1(address)));
        abbotts << int(value(QStringLiteral("SELECT Max(Family_id) FROM Families")).toLong());
    }
    frm_Family* f = openFamilies();
    auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
    const auto shown = [&] { return f->txt_Family_id->text().toInt(); };
    // As a wheel turned over the middle of the list: from the window system
    // to the box's text under the pointer, which hands it to the list.
    const auto wheel = [&](int steps) {
        const QPoint middle = cmb->rect().center();
        QWidget* under = cmb->childAt(middle) ? cmb->childAt(middle) : cmb;
        const QPointF at = under->mapFrom(cmb, middle);
        QWheelEvent event(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        // Sent as it comes, not as sendEvent sends (which would keep it
        // from the list).
        QApplication::instance()->notify(under, &event);
        flushEvents();
    };
    ASSERT_EQ(cmb->childAt(cmb->rect().center()), cmb->lineEdit());
    ASSERT_EQ(shown(), abbotts[0]);
    focus(cmb);
    QTest::keyClick(cmb, Qt::Key_Down);
    flushEvents();
    ASSERT_EQ(shown(), abbotts[1]);
    typeAndLeave(f->txt_Notes, QStringLiteral("Rings on Mondays"), f->txt_Phone_2);
    QTest::mouseClick(button(f, "cmd_Update"), Qt::LeftButton);
    flushEvents();
    ASSERT_EQ(status(f), "Abbott updated successfully");
    ASSERT_EQ(shown(), abbotts[1]);

    focus(cmb);
    QTest::keyClick(cmb, Qt::Key_Up);
    flushEvents();
    EXPECT_EQ(shown(), abbotts[0]);
    EXPECT_EQ(cmb->currentData().toInt(), abbotts[0]);
    wheel(1);
    EXPECT_EQ(shown(), abbotts[1]);
    wheel(1);
    EXPECT_EQ(shown(), abbotts[2]);
    wheel(-1);
    EXPECT_EQ(shown(), abbotts[1]);

    // Moved by a button, the list follows: the wheel steps from there.
    f->cmd_Next_Click();
    ASSERT_EQ(shown(), abbotts[2]);
    wheel(1);
    EXPECT_EQ(shown(), abbotts[3]);

    QTest::mouseClick(f->txt_Notes, Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(shown(), abbotts[3]);
    f->txt_Notes->selectAll();
    QTest::keyClicks(f->txt_Notes, QStringLiteral("Fourth"));
    QTest::mouseClick(button(f, "cmd_Update"), Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(status(f), "Abbott updated successfully");
    for (int i = 0; i < abbotts.size(); ++i)
        EXPECT_EQ(value(QStringLiteral("SELECT Family_Notes FROM Families WHERE Family_id = %1")
                            .arg(abbotts[i]))
                      .toString(),
                  i == 1   ? "Rings on Mondays"
                  : i == 3 ? "Fourth"
                           : "")
            << i;
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();

    // While a change waits the wheel is refused, and the list stays on the
    // family shown.
    typeAndLeave(f->txt_Notes, QStringLiteral("Pending"), f->txt_Phone_2);
    boxes.queueAnswer(ui::AnswerOk);
    wheel(-1);
    EXPECT_EQ(lastBox(), "There are outstanding changes.");
    EXPECT_EQ(shown(), abbotts[3]);
    EXPECT_EQ(cmb->currentData().toInt(), abbotts[3]);
}

} // namespace
