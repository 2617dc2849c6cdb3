// A save stored while another program takes the file's lock the moment the
// commit ends and holds it past the engine's wait, as another office's long
// term run does: what the screen reads to show the change meets the lock.
// The user is told the change is stored, never an error that reads as a
// failed save (which, believed, makes it twice); the status stays true; the
// change is shown once the file is free.
#include "people/frm_Family.h"
#include "people/frm_Pupil.h"
#include "people/frm_Teachers.h"
#include "people/tests/people_test_support.h"

#include "frame/screenregistry.h"
#include "platform/db/tests/fault_vfs.h"
#include "screenkit/ondemandlist.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace people_test;

namespace {

// A save on a screen: what it types, what it says, the rows of the change
// (one once stored) and what the screen shows of it.
struct SaveCase {
    const char* save;
    std::function<ui::Screen*()> typeTheChange;
    const char* stored;     // the status of the save
    const char* storedRows; // counts the change's rows
    std::function<QStringList(ui::Screen*)> shown;
    QStringList shownOnceFree;
};

class StoredSaveLockTest : public PeopleTest {
protected:
    // Made before SetUp opens the school, so that the program's file goes
    // through it.
    enginetest::FaultVfs disk;

    static QStringList listed(QComboBox* list) {
        if (auto* entries = qobject_cast<screenkit::OnDemandList*>(list->model()))
            entries->readAll();
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    static int listedTimes(ui::Screen* s, const QString& name) {
        return int(listed(s->findChild<QComboBox*>(QStringLiteral("cmb_Names"))).count(name));
    }
    void typeOnTab(frm_Pupil* p, int tab, QLineEdit* box, const QString& text, QWidget* next) {
        p->SSTab1->setCurrentIndex(tab);
        flushEvents();
        typeAndLeave(box, text, next);
    }
    template <class Screen> Screen* opened() {
        auto* s = ui::screen<Screen>();
        open(s);
        return s;
    }

    // The save is stored once; its one box says it is stored and what
    // waits, with the status true; Update again has nothing to store; once
    // the other program lets go the change is shown and the status is the
    // save's own.
    void expectToldStored(const SaveCase& c) {
        SCOPED_TRACE(c.save);
        const QString stored = QString::fromLatin1(c.stored);
        const QString rows = QString::fromLatin1(c.storedRows);
        const long long before = count(rows);
        ui::Screen* s = c.typeTheChange();
        auto* status = s->findChild<QLineEdit*>(QStringLiteral("txt_Status"));
        auto* update = s->findChild<QPushButton*>(QStringLiteral("cmd_Update"));
        ASSERT_TRUE(status && update);

        bool lockHeld = false;
        QString statusWhileTold;
        boxes.clear();
        boxes.queueAnswerWhileShown(ui::AnswerOk, [&] {
            lockHeld = disk.lockTaken();
            statusWhileTold = status->text();
        });
        disk.lockAfterTheNextCommit(path.toUtf8().constData());
        update->click();
        EXPECT_TRUE(lockHeld) << "the other program took no lock after the commit";
        ASSERT_EQ(boxes.boxes().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
        const QString told = boxes.boxes().first().text;
        EXPECT_TRUE(told.startsWith(stored + QStringLiteral(" - the change is stored.")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("shown as soon as the database is free")))
            << told.toStdString();
        for (const char* failed : {"rror", "ould not", "locked", "failed"})
            EXPECT_FALSE(told.contains(QLatin1String(failed))) << told.toStdString();
        EXPECT_TRUE(statusWhileTold.startsWith(stored)) << statusWhileTold.toStdString();
        EXPECT_TRUE(status->text().startsWith(stored + QStringLiteral(" - not shown yet")))
            << status->text().toStdString();

        // While the file is still held, Update again has nothing to store.
        update->click();
        EXPECT_EQ(status->text(), QStringLiteral("No changes to update"));

        disk.releaseLock();
        EXPECT_EQ(count(rows), before + 1);
        // Shown once the file is free, tried again while events run.
        const QDeadlineTimer notForever(60000);
        while (!(status->text() == stored && c.shown(s) == c.shownOnceFree) &&
               !notForever.hasExpired())
            QTest::qWait(50);
        EXPECT_EQ(status->text(), stored);
        EXPECT_EQ(c.shown(s), c.shownOnceFree);
        EXPECT_EQ(count(rows), before + 1);
        EXPECT_EQ(boxes.boxes().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
        s->unload();
        flushEvents();
    }
};

} // namespace

TEST_F(StoredSaveLockTest, TheFamilyScreen) {
    const auto shown = [](ui::Screen* s) {
        auto* f = static_cast<frm_Family*>(s);
        QStringList members;
        for (int i = 0; i < f->lst_Members->count(); ++i)
            members << f->lst_Members->item(i)->text();
        members.sort();
        const QString name = f->txt_Family_Name->text();
        return QStringList{name, f->txt_Post_Code->text(), members.join(u','),
                           QString::number(listedTimes(f, name))};
    };
    const SaveCase cases[] = {
        {"a family changed",
         [this]() -> ui::Screen* {
             auto* f = opened<frm_Family>();
             typeAndLeave(f->txt_Post_Code, QStringLiteral("ew9 9zz"), f->txt_Phone_1);
             return f;
         },
         "Adams updated successfully",
         "SELECT count(*) FROM Families WHERE Family_Name = 'Adams' AND Family_PostCode = "
         "'EW9 9ZZ'",
         shown,
         {"Adams", "EW9 9ZZ", "Alice,Arthur", "1"}},
        {"a family added",
         [this]() -> ui::Screen* {
             auto* f = opened<frm_Family>();
             f->cmd_Add_Click();
             typeAndLeave(f->txt_Family_Name, QStringLiteral("Evans"), f->txt_Address);
             typeAndLeave(f->txt_Post_Code, QStringLiteral("EV1 1EV"), f->txt_Phone_1);
             return f;
         },
         "Evans added successfully",
         "SELECT count(*) FROM Families WHERE Family_Name = 'Evans'",
         shown,
         {"Evans", "EV1 1EV", "(None)", "1"}},
    };
    for (const SaveCase& c : cases)
        expectToldStored(c);
}

// A record screen without lists of its own.
TEST_F(StoredSaveLockTest, TheTeacherScreen) {
    const auto shown = [](ui::Screen* s) {
        auto* t = static_cast<frm_Teachers*>(s);
        const QString name = t->txt_Nickname->text();
        return QStringList{name, t->txt_Description->text(), QString::number(listedTimes(t, name))};
    };
    const SaveCase cases[] = {
        {"a teacher changed",
         [this]() -> ui::Screen* {
             auto* t = opened<frm_Teachers>();
             typeAndLeave(t->txt_Description, QStringLiteral("Ballet"), t->txt_Notes);
             return t;
         },
         "Miss Ann updated successfully",
         "SELECT count(*) FROM Teachers WHERE Teacher_NickName = 'Miss Ann' AND "
         "Teacher_Description = 'Ballet'",
         shown,
         {"Miss Ann", "Ballet", "1"}},
        {"a teacher added",
         [this]() -> ui::Screen* {
             auto* t = opened<frm_Teachers>();
             t->cmd_Add_Click();
             typeAndLeave(t->txt_Name, QStringLiteral("Cat"), t->txt_Surname);
             typeAndLeave(t->txt_Nickname, QStringLiteral("Miss Cat"), t->txt_Address);
             typeAndLeave(t->txt_Description, QStringLiteral("Tap"), t->txt_Notes);
             return t;
         },
         "Miss Cat added successfully",
         "SELECT count(*) FROM Teachers WHERE Teacher_NickName = 'Miss Cat'",
         shown,
         {"Miss Cat", "Tap", "1"}},
    };
    for (const SaveCase& c : cases)
        expectToldStored(c);
}

TEST_F(StoredSaveLockTest, ThePupilScreen) {
    const auto shown = [](ui::Screen* s) {
        auto* p = static_cast<frm_Pupil*>(s);
        return QStringList{p->cmb_Navigation->currentText(), p->txt_Family_Name->text(),
                           p->txt_Medical->text()};
    };
    const SaveCase cases[] = {
        {"a pupil changed",
         [this]() -> ui::Screen* {
             auto* p = opened<frm_Pupil>();
             const int i = listed(p->cmb_Navigation).indexOf(QStringLiteral("BROWN Bella"));
             p->cmb_Navigation->setCurrentIndex(i);
             emit p->cmb_Navigation->activated(i);
             typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Hay fever"), p->txt_Special_Needs);
             return p;
         },
         "Pupil updated successfully",
         "SELECT count(*) FROM Pupils WHERE Pupil_FirstName = 'Bella' AND Pupil_Medical = 'Hay "
         "fever'",
         shown,
         {"BROWN Bella", "Brown", "Hay fever"}},
        {"a pupil added into a new family",
         [this]() -> ui::Screen* {
             auto* p = opened<frm_Pupil>();
             p->cmd_Add->click();
             typeAndLeave(p->txt_First_Name, QStringLiteral("Zoe"), p->txt_Family_Name);
             typeAndLeave(p->txt_Family_Name, QStringLiteral("Oakes"), p->txt_Address);
             typeAndLeave(p->txt_Address, QStringLiteral("5 Oak Row"), p->txt_Address2);
             typeOnTab(p, 1, p->txt_Medical, QStringLiteral("None"), p->txt_Special_Needs);
             return p;
         },
         "Pupil updated successfully",
         "SELECT count(*) FROM Pupils INNER JOIN Families ON Pupil_Family_Id = Family_id "
         "WHERE Pupil_FirstName = 'Zoe' AND Family_Name = 'Oakes'",
         shown,
         {"OAKES Zoe", "Oakes", "None"}},
    };
    for (const SaveCase& c : cases)
        expectToldStored(c);
}
