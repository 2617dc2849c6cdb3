// The pupil screen on the fixture school: showing, browsing, the field rules,
// saving (one transaction), deleting, the family commands, leaving a course,
// the unsaved-changes question and the invoice hand-over.
#include "people/frm_Pupil.h"
#include "people/pupilsizes.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "frame/frm_Main_Menu.h"
#include "frame/screenregistry.h"
#include "frame/testing/frametest.h"
#include "platform/db/engine.h"
#include "platform/ui/colours.h"
#include "platform/ui/ending.h"
#include "platform/ui/help.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "screenkit/ondemandlist.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "testsupport/days.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>

using namespace people_test;

namespace {

const QString CrLf = QStringLiteral("\r\n");

class PupilScreenTest : public PeopleTest {
protected:
    frm_Pupil* openPupils() {
        auto* p = ui::screen<frm_Pupil>();
        open(p);
        return p;
    }
    QStringList pupilList(frm_Pupil* p) {
        QStringList out;
        readAll(p->cmb_Navigation);
        for (int i = 0; i < p->cmb_Navigation->count(); ++i)
            out << p->cmb_Navigation->itemText(i);
        return out;
    }
    void choosePupil(frm_Pupil* p, const QString& name) {
        readAll(p->cmb_Navigation);
        const int i = p->cmb_Navigation->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        p->cmb_Navigation->setCurrentIndex(i);
        emit p->cmb_Navigation->activated(i);
    }
    QString status(frm_Pupil* p) { return p->txt_Status->text(); }
    // Types into a box on a tab and leaves it for the next box of that tab.
    void typeOnTab(frm_Pupil* p, int tab, QLineEdit* box, const QString& text, QWidget* next) {
        p->SSTab1->setCurrentIndex(tab);
        flushEvents();
        typeAndLeave(box, text, next);
    }
    // As typeAndLeave, for text that the key simulation cannot type
    // (accented letters): the box's text is set as a paste would.
    void pasteAndLeave(QLineEdit* box, const QString& text, QWidget* next) {
        focus(box);
        box->setText(text);
        focus(next);
    }
    QStringList gridTexts(data::DataGrid* grid, int col) {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->cellText(r, col);
        return out;
    }
    void tick(frm_Pupil* p, const QString& course) {
        const auto items = p->lst_Courses_Added->findItems(course, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << course.toStdString();
        items.first()->setCheckState(Qt::Checked);
    }
    static screenkit::OnDemandList* entries(QComboBox* list) {
        auto* entries = qobject_cast<screenkit::OnDemandList*>(list->model());
        EXPECT_NE(entries, nullptr);
        return entries;
    }
    // Whether a long list's entries have been read.
    static bool isRead(QComboBox* list) { return entries(list) && entries(list)->isRead(); }
    // Code that counts or searches a long list's entries reads them first.
    static void readAll(QComboBox* list) {
        if (entries(list))
            entries(list)->readAll();
    }
    long long families() { return count(QStringLiteral("SELECT Count(*) FROM Families")); }
    long long pupils() { return count(QStringLiteral("SELECT Count(*) FROM Pupils")); }
};

TEST_F(PupilScreenTest, OpensOnTheFirstPupilWithFamilyDatesAgeAndTabs) {
    frm_Pupil* p = nullptr;
    const testsupport::DaysOfAStep opened = testsupport::daysOf([&] { p = openPupils(); });
    EXPECT_EQ(p->windowTitle(), "Pupil Details");
    EXPECT_EQ(pupilList(p), QStringList({"ADAMS Alice", "ADAMS Arthur (Smith)", "BROWN Bella",
                                         "BROWN Bob", "CLARK Cara", "DYER Dan (Jones)"}));
    EXPECT_EQ(p->cmb_Navigation->itemData(5).toInt(), school.dan);
    EXPECT_EQ(p->cmb_Navigation->currentText(), "ADAMS Alice");
    EXPECT_EQ(p->txt_First_Name->text(), "Alice");
    EXPECT_EQ(p->txt_Family_Name->text(), "Adams");
    EXPECT_EQ(p->txt_Address->text(), "1 High St");
    EXPECT_EQ(p->txt_Pupil_id->text().toInt(), school.alice);
    EXPECT_EQ(p->txt_Family_id->text().toInt(), school.adams);
    EXPECT_EQ(p->txt_BirthDate->text(), "01/Mar/2015");
    const auto age = [&](QDate day) {
        int years = 0, months = 0;
        frm_Pupil::ageOn(QDate(2015, 3, 1), day, years, months);
        return QString::number(years) + u'/' + QString::number(months);
    };
    EXPECT_THAT(p->txt_Age_Years->text() + u'/' + p->txt_Age_Months->text(), opened.onEither(age));
    EXPECT_EQ(p->SSTab1->currentIndex(), 0);
    readAll(p->cmb_Family_Names);
    EXPECT_EQ(p->cmb_Family_Names->count(), 4);
    EXPECT_EQ(p->lst_Courses_Added->count(), 5);

    EXPECT_EQ(gridTexts(p->DBGrid_Courses_Taken, 0), QStringList({"Ballet 1", "Tap 1"}));
    EXPECT_TRUE(p->cmd_Reg_Delete->isEnabled());
    EXPECT_EQ(gridTexts(p->DBGrid_Exams_Taken, 0), QStringList({"Ballet Grade 1"}));
    EXPECT_EQ(gridTexts(p->DBGrid_Festivals, 0), QStringList({"Spring Festival"}));
    EXPECT_EQ(gridTexts(p->DBGrid_Festivals, 2), QStringList({"Festival Solo"}));
    // Outstanding only: the spring invoice is a penny overpaid; the autumn
    // one is paid to the penny and the deposit has no lines.
    EXPECT_EQ(gridTexts(p->DBGrid_Accounts, 1), QStringList({"Spring fees"}));
    EXPECT_EQ(p->DBGrid_Accounts->SelBookmarks().size(), 1);
    p->chk_Show_Outstanding->click();
    EXPECT_EQ(gridTexts(p->DBGrid_Accounts, 1), QStringList({"Spring fees", "Autumn fees"}));
    EXPECT_EQ(p->TextArr[2]->text(), "132.5");
    EXPECT_EQ(p->TextArr[19]->text(), "Small");
    EXPECT_TRUE(p->TextArr[3]->text().isEmpty());
    EXPECT_EQ(p->DressLabels[0]->text(), "Dress 1 :");
    EXPECT_EQ(p->Shape_Gender->fillColour(), 0x02FFC0FF);
    EXPECT_EQ(p->Shape_Gender->fillStyle(), 0);
}

TEST_F(PupilScreenTest, AgeRule) {
    const struct {
        QDate born, today;
        int years, months;
    } cases[] = {
        {{2010, 3, 15}, {2020, 2, 10}, 9, 10}, {{2010, 3, 15}, {2020, 3, 15}, 10, 0},
        {{2010, 3, 15}, {2020, 3, 14}, 9, 11}, {{2030, 6, 1}, {2020, 3, 10}, -11, 9},
        {{2012, 1, 31}, {2020, 2, 29}, 8, 0},
    };
    for (const auto& c : cases) {
        int y = 0, m = 0;
        frm_Pupil::ageOn(c.born, c.today, y, m);
        EXPECT_EQ(y, c.years) << c.born.toString().toStdString();
        EXPECT_EQ(m, c.months) << c.born.toString().toStdString();
    }
}

TEST_F(PupilScreenTest, GenderMarksAndClicks) {
    frm_Pupil* p = openPupils();
    const struct {
        const char* pupil;
        bool male, hidden;
        qint32 colour;
        int style;
    } cases[] = {
        {"ADAMS Arthur (Smith)", true, false, 0x02FFC0C0, 0},
        {"BROWN Bob", true, true, 0x02FFC0C0, 7},
        {"CLARK Cara", false, true, 0x02FFC0FF, 7},
        {"ADAMS Alice", false, false, 0x02FFC0FF, 0},
    };
    for (const auto& c : cases) {
        choosePupil(p, QString::fromLatin1(c.pupil));
        EXPECT_EQ(p->Opt_Male->isChecked(), c.male) << c.pupil;
        EXPECT_EQ(p->Chk_Hidden->isChecked(), c.hidden) << c.pupil;
        EXPECT_EQ(p->Shape_Gender->fillColour(), c.colour) << c.pupil;
        EXPECT_EQ(p->Shape_Gender->fillStyle(), c.style) << c.pupil;
    }
    EXPECT_FALSE(p->Pupil_Changed);
    // An unknown code: yellow hatching, options unchanged.
    p->txt_Gender->setText(QStringLiteral("m"));
    EXPECT_EQ(p->Shape_Gender->fillColour(), 0x0000FFFF);
    EXPECT_EQ(p->Shape_Gender->fillStyle(), 7);
    EXPECT_TRUE(p->Opt_Female->isChecked());
    p->cmd_Cancel->click();
    // Hiding Alice turns her into "g" and starts an edit; saving keeps it.
    p->SSTab1->setCurrentIndex(1);
    flushEvents();
    p->Chk_Hidden->click();
    EXPECT_EQ(p->txt_Gender->text(), "g");
    EXPECT_TRUE(p->Pupil_Changed);
    p->Opt_Male->click();
    EXPECT_EQ(p->txt_Gender->text(), "b");
    p->Chk_Hidden->click();
    EXPECT_EQ(p->txt_Gender->text(), "M");
    p->cmd_Update->click();
    EXPECT_EQ(
        value(
            QStringLiteral("SELECT Pupil_Gender FROM Pupils WHERE Pupil_id = %1").arg(school.alice))
            .toString(),
        "M");
}

TEST_F(PupilScreenTest, BrowsingByButtonAndByList) {
    frm_Pupil* p = openPupils();
    p->cmd_Prev->click();
    EXPECT_EQ(status(p), "There are no more records");
    EXPECT_EQ(p->txt_First_Name->text(), "Alice");
    p->cmd_Next->click();
    EXPECT_EQ(p->txt_First_Name->text(), "Arthur");
    EXPECT_EQ(p->txt_Alt_Surname->text(), "Smith");
    EXPECT_TRUE(status(p).isEmpty());
    p->cmd_Last->click();
    EXPECT_EQ(p->txt_First_Name->text(), "Dan");
    EXPECT_EQ(p->cmb_Navigation->currentText(), "DYER Dan (Jones)");
    p->cmd_Next->click();
    EXPECT_EQ(status(p), "There are no more records");
    EXPECT_EQ(p->txt_First_Name->text(), "Dan");
    p->cmd_First->click();
    EXPECT_EQ(p->txt_First_Name->text(), "Alice");
    choosePupil(p, QStringLiteral("BROWN Bob"));
    EXPECT_EQ(p->txt_First_Name->text(), "Bob");
    EXPECT_EQ(p->txt_Family_Name->text(), "Brown");
    EXPECT_EQ(gridTexts(p->DBGrid_Courses_Taken, 0), QStringList({"Ballet 1"}));
    // An edit pending: moves are refused and the edit stays.
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Asthma"), p->txt_Special_Needs);
    EXPECT_TRUE(p->Pupil_Changed);
    EXPECT_EQ(ui::backColour(p->txt_Medical), 0x02FFC0C0);
    boxes.queueAnswers({1, 1});
    p->cmd_Next->click();
    choosePupil(p, QStringLiteral("ADAMS Alice"));
    EXPECT_EQ(boxes.boxTexts(), QStringList({"There are changes outstanding - cannot move",
                                             "Cannot move - there are outstanding changes."}));
    EXPECT_EQ(p->txt_First_Name->text(), "Bob");
    EXPECT_EQ(p->txt_Medical->text(), "Asthma");
    EXPECT_EQ(p->cmb_Navigation->currentIndex(), -1);
    // A ticked course is a pending change too.
    p->cmd_Cancel->click();
    EXPECT_EQ(status(p), "Change Pupil cancelled");
    EXPECT_TRUE(p->txt_Medical->text().isEmpty());
    tick(p, QStringLiteral("Jazz"));
    boxes.queueAnswer(1);
    p->cmd_First->click();
    EXPECT_EQ(p->txt_First_Name->text(), "Bob");
    p->cmd_Cancel->click();
    EXPECT_FALSE(p->Check_Changes_Pending());
    // An edit whose box still holds the focus when a move is pressed: the
    // move leaves the box first, and is refused.
    p->SSTab1->setCurrentIndex(1);
    focus(p->txt_Medical);
    QTest::keyClicks(p->txt_Medical, QStringLiteral("Hay fever"));
    EXPECT_FALSE(p->Pupil_Changed);
    boxes.queueAnswer(1);
    p->cmd_Next->click();
    EXPECT_EQ(boxes.boxTexts().last(), "There are changes outstanding - cannot move");
    EXPECT_TRUE(p->Pupil_Changed);
    EXPECT_EQ(p->txt_First_Name->text(), "Bob");
    EXPECT_EQ(p->txt_Medical->text(), "Hay fever");
}

// Opening reads neither the pupil list nor the family list; the first use
// reads each, and the lists then hold and do what they did when read on
// opening.
TEST_F(PupilScreenTest, TheLongListsAreReadWhenFirstNeeded) {
    frm_Pupil* p = openPupils();
    EXPECT_FALSE(isRead(p->cmb_Navigation));
    EXPECT_FALSE(isRead(p->cmb_Family_Names));
    EXPECT_EQ(p->cmb_Navigation->currentText(), "ADAMS Alice");
    EXPECT_EQ(p->txt_First_Name->text(), "Alice");
    // Moves, and passing through the list unread, do not read it; the name
    // it shows is no choice, so an edit pending is not refused a move.
    p->cmd_Next->click();
    EXPECT_EQ(p->txt_First_Name->text(), "Arthur");
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Asthma"), p->cmb_Navigation);
    EXPECT_TRUE(p->Pupil_Changed);
    focus(p->txt_Special_Needs);
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
    p->cmd_Cancel->click();
    p->cmd_First->click();
    EXPECT_FALSE(isRead(p->cmb_Navigation));
    EXPECT_FALSE(isRead(p->cmb_Family_Names));

    // Read, the pupil list has the first pupil selected, as the opening
    // selected it.
    entries(p->cmb_Navigation)->read();
    EXPECT_EQ(p->cmb_Navigation->count(), 6);
    EXPECT_TRUE(isRead(p->cmb_Navigation));
    EXPECT_EQ(p->cmb_Navigation->currentIndex(), 0);
    EXPECT_EQ(p->cmb_Navigation->currentText(), "ADAMS Alice");
    EXPECT_FALSE(isRead(p->cmb_Family_Names));
    choosePupil(p, QStringLiteral("CLARK Cara"));
    EXPECT_EQ(p->txt_First_Name->text(), "Cara");

    // A family typed over the pupil's own is looked up in the family list,
    // which this reads.
    typeAndLeave(p->txt_Family_Name, QStringLiteral("dyer"), p->txt_Address);
    EXPECT_TRUE(isRead(p->cmb_Family_Names));
    EXPECT_EQ(p->txt_Family_id->text().toInt(), school.dyer);
    EXPECT_EQ(p->cmb_Family_Names->currentText(), "Dyer");
    EXPECT_TRUE(p->Pupil_Changed);
}

// The keys step through the pupil list from the pupil the screen opened on,
// and typing into a list reads it and completes the name.
TEST_F(PupilScreenTest, KeysAndTypingReadTheListsFirst) {
    const struct {
        bool handedOver;
        const char* opened;
        const char* next;
    } cases[] = {
        {false, "Alice", "Arthur"},
        {true, "Bella", "Bob"},
    };
    for (const auto& c : cases) {
        Glob_Pupil_Id = c.handedOver ? school.bella : -1;
        frm_Pupil* p = openPupils();
        EXPECT_EQ(p->txt_First_Name->text(), c.opened);
        EXPECT_FALSE(isRead(p->cmb_Navigation));
        focus(p->cmb_Navigation);
        QTest::keyClick(p->cmb_Navigation, Qt::Key_Down);
        EXPECT_TRUE(isRead(p->cmb_Navigation));
        EXPECT_EQ(p->txt_First_Name->text(), c.next) << c.opened;

        EXPECT_FALSE(isRead(p->cmb_Family_Names));
        focus(p->cmb_Family_Names);
        QTest::keyClicks(p->cmb_Family_Names, QStringLiteral("cl"));
        EXPECT_TRUE(isRead(p->cmb_Family_Names));
        EXPECT_EQ(p->cmb_Family_Names->currentText().toUpper(), "CLARK") << c.opened;
        p->cmb_Family_Names->clearEditText();
        p->unload();
        flushEvents();
    }
    Glob_Pupil_Id = -1;
}

// The pupil list and the family list hold their record sources' rows in
// their order (the screen steps through the one, and a family is chosen by
// its row in the other), read whole or from a typed key. Typed text reads
// from where the names it can match begin, and completes to the name the
// whole list would complete it to.
TEST_F(PupilScreenTest, TheListsFollowTheirQueriesWholeAndFromATypedKey) {
    // Names whose case, accents and marks place them among the others.
    for (const char* name : {"clark", "Ébert", "O''Brien", "Dyer-Smith", "Brownlow"})
        execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES "
                               "('%1', 'x')")
                    .arg(QString::fromUtf8(name)));
    execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, Pupil_Family_Id) "
                           "SELECT 'Kim', 'F', Family_id FROM Families WHERE Family_Address = "
                           "'x'"));
    const auto ids = [](const QString& query, const QString& column) {
        QList<int> out;
        auto rows = DB_Database->openRecordset(query, db::RecordsetType::Snapshot);
        for (; !rows->eof(); rows->moveNext())
            out << rows->field(column).toLong();
        return out;
    };
    const auto held = [](QComboBox* list) {
        QList<int> out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemData(i).toInt();
        return out;
    };
    frm_Pupil* p = openPupils();
    const struct {
        QComboBox* list;
        QList<int> rows;
    } lists[] = {
        {p->cmb_Navigation,
         ids(QStringLiteral("Qry_Select_Pupil_Details"), QStringLiteral("Pupil_id"))},
        {p->cmb_Family_Names,
         ids(QStringLiteral("Qry_Select_Family_Details"), QStringLiteral("Family_id"))},
    };
    for (const auto& l : lists) {
        readAll(l.list);
        EXPECT_EQ(held(l.list), l.rows) << l.list->objectName().toStdString();
        QStringList whole;
        for (int i = 0; i < l.list->count(); ++i)
            whole << l.list->itemText(i);
        for (const char* typed : {"c", "CLARK k", "dyer-", "o'b", "br", "zz", "-x"}) {
            const QString text = QString::fromUtf8(typed);
            SCOPED_TRACE(l.list->objectName().toStdString() + " " + typed);
            entries(l.list)->markStale();
            l.list->clearEditText();
            focus(l.list);
            QTest::keyClicks(l.list, text);
            // The first name it can match, in the whole list.
            qsizetype match = 0;
            while (match < whole.size() && !whole[match].startsWith(text, Qt::CaseInsensitive))
                ++match;
            if (match < whole.size())
                EXPECT_EQ(l.list->currentText().toUpper(), whole[match].toUpper());
            else
                EXPECT_EQ(l.list->currentText(), text);
            // What the list holds is the whole list's from where it starts,
            // and no name before that can match.
            const QList<int> part = held(l.list);
            const qsizetype start = part.isEmpty() ? l.rows.size() : l.rows.indexOf(part.first());
            ASSERT_GE(start, 0);
            EXPECT_EQ(part, l.rows.mid(start, part.size()));
            EXPECT_LE(start, match);
        }
        l.list->clearEditText();
    }

    // Chosen by Return, the completed name shows its pupil.
    entries(p->cmb_Navigation)->markStale();
    p->cmb_Navigation->clearEditText();
    focus(p->cmb_Navigation);
    QTest::keyClicks(p->cmb_Navigation, QStringLiteral("o'"));
    QTest::keyClick(p->cmb_Navigation, Qt::Key_Return);
    EXPECT_EQ(p->txt_Family_Name->text(), "O'Brien");
    EXPECT_EQ(p->txt_First_Name->text(), "Kim");
}

// F4 opens each long list on the screen's row read from its place in the
// record source's order rather than from the first: a family from itself,
// a pupil from the first of the pupils of her family name and first name.
// Moving up in the open drop-down shows the rows above it, each once and in
// that order, among equal names, accents, other scripts and letter case as
// the engine sorts them, and an entry chosen there is the row shown.
TEST_F(PupilScreenTest, F4OpensTheListsOnTheScreensRowReadFromItsPlace) {
    int n = 0;
    for (const char* name : {"Clark", "clark", "CLARK", "Ébert", "Ωmega", "Zoë", "ZOË", "Öz"})
        execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES "
                               "('%1', 'at %2')")
                    .arg(QString::fromUtf8(name))
                    .arg(++n));
    // Pupils of one name in the families of one name.
    for (const char* first : {"Kim", "Zoë"})
        execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, "
                               "Pupil_Family_Id) SELECT '%1', 'F', Family_id FROM Families "
                               "WHERE Family_Address LIKE 'at *'")
                    .arg(QString::fromUtf8(first)));
    // The rows in the record source's order, each with the names that place
    // it.
    struct Row {
        int id;
        QString names;
    };
    const auto rows = [](const QString& query, const QString& id, const QStringList& names) {
        QList<Row> out;
        auto rs = DB_Database->openRecordset(query, db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            QStringList parts;
            for (const QString& name : names)
                parts << rs->field(name).toString();
            out.push_back({int(rs->field(id).toLong()), parts.join(QLatin1Char('\n'))});
        }
        return out;
    };
    const auto held = [](QComboBox* list) {
        QList<int> out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemData(i).toInt();
        return out;
    };
    frm_Pupil* p = openPupils();
    const struct {
        QComboBox* list;
        QList<Row> rows;
        bool fromItsName; // else from itself
    } lists[] = {
        {p->cmb_Navigation,
         rows(QStringLiteral("Qry_Select_Pupil_Details"), QStringLiteral("Pupil_id"),
              {QStringLiteral("Family_Name"), QStringLiteral("Pupil_FirstName")}),
         true},
        {p->cmb_Family_Names,
         rows(QStringLiteral("Qry_Select_Family_Details"), QStringLiteral("Family_id"),
              {QStringLiteral("Family_Name")}),
         false},
    };
    for (const auto& l : lists) {
        QList<int> whole;
        for (const Row& r : l.rows)
            whole << r.id;
        ASSERT_GT(whole.size(), 10);
        for (qsizetype i = 0; i < whole.size(); ++i) {
            SCOPED_TRACE(l.list->objectName().toStdString() + " row " + std::to_string(i));
            entries(l.list)->markStale();
            l.list->clearEditText();
            entries(l.list)->selectWhenRead(whole[i]);
            focus(l.list);
            QTest::keyClick(l.list, Qt::Key_F4);
            flushEvents();
            ASSERT_TRUE(l.list->view()->isVisible());
            EXPECT_EQ(l.list->itemData(l.list->view()->currentIndex().row()).toInt(), whole[i]);
            EXPECT_EQ(l.list->itemData(l.list->currentIndex()).toInt(), whole[i]);
            // From its place: the first row of its names, or itself.
            qsizetype place = i;
            while (l.fromItsName && place > 0 &&
                   l.rows[place - 1].names.compare(l.rows[i].names, Qt::CaseInsensitive) == 0)
                --place;
            const QList<int> part = held(l.list);
            ASSERT_FALSE(part.isEmpty());
            EXPECT_EQ(part.first(), whole[place]);
            EXPECT_EQ(part, whole.mid(place, part.size()));
            // Up in the open drop-down: every row from the first, once.
            QTest::keyClick(l.list->view(), Qt::Key_Up);
            flushEvents();
            const QList<int> above = held(l.list);
            EXPECT_EQ(above, whole.mid(0, above.size()));
            EXPECT_GT(above.size(), i);
            EXPECT_EQ(l.list->itemData(l.list->view()->currentIndex().row()).toInt(),
                      whole[qMax<qsizetype>(i - 1, 0)]);
            l.list->hidePopup();
            flushEvents();
        }
        l.list->clearEditText();
    }

    // Chosen in the drop-down, above the row it opened on: the pupil shown.
    const QList<Row>& pupils = lists[0].rows;
    const int last = pupils.last().id;
    const int chosen = pupils[pupils.size() - 3].id;
    entries(p->cmb_Navigation)->markStale();
    entries(p->cmb_Navigation)->selectWhenRead(last);
    focus(p->cmb_Navigation);
    QTest::keyClick(p->cmb_Navigation, Qt::Key_F4);
    QTest::keyClick(p->cmb_Navigation->view(), Qt::Key_Up);
    QTest::keyClick(p->cmb_Navigation->view(), Qt::Key_Up);
    QTest::keyClick(p->cmb_Navigation->view(), Qt::Key_Return);
    flushEvents();
    EXPECT_EQ(p->txt_Pupil_id->text().toInt(), chosen);
}

// A family stored marks the family list stale rather than reading it at
// once; the next use reads it again, the new family in it.
TEST_F(PupilScreenTest, AStaleFamilyListIsReadAgainWhenNextNeeded) {
    frm_Pupil* p = openPupils();
    readAll(p->cmb_Family_Names);
    EXPECT_EQ(p->cmb_Family_Names->count(), 4);
    p->cmd_Add->click();
    pasteAndLeave(p->txt_First_Name, QStringLiteral("Eve"), p->txt_Family_Name);
    typeAndLeave(p->txt_Family_Name, QStringLiteral("Evans"), p->txt_Address);
    EXPECT_TRUE(p->Family_Changed);
    pasteAndLeave(p->txt_Address, QStringLiteral("9 Elm Rd"), p->txt_Address2);
    p->cmd_Update->click();
    EXPECT_EQ(status(p), "Pupil updated successfully");
    EXPECT_FALSE(isRead(p->cmb_Family_Names));
    EXPECT_TRUE(p->cmb_Family_Names->currentText().isEmpty());
    EXPECT_EQ(p->cmb_Navigation->currentText(), "EVANS Eve");

    readAll(p->cmb_Family_Names);
    const int evans = p->cmb_Family_Names->findText(QStringLiteral("Evans"));
    EXPECT_TRUE(isRead(p->cmb_Family_Names));
    EXPECT_EQ(p->cmb_Family_Names->count(), 5);
    ASSERT_GE(evans, 0);
    // Moving Alice into the new family through the list.
    choosePupil(p, QStringLiteral("ADAMS Alice"));
    p->selectFamilyEntry(p->cmb_Family_Names->findText(QStringLiteral("Evans")));
    EXPECT_EQ(p->txt_Address->text(), "9 Elm Rd");
    EXPECT_TRUE(p->Pupil_Changed);
    p->cmd_Update->click();
    EXPECT_EQ(p->cmb_Navigation->currentText(), "EVANS Alice");
    EXPECT_EQ(pupilList(p).size(), 7);
}

TEST_F(PupilScreenTest, MainRoadFindChangeSaveReopen) {
    frm_Pupil* p = openPupils();
    choosePupil(p, QStringLiteral("BROWN Bella"));
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Hay fever"), p->txt_Special_Needs);
    typeOnTab(p, 0, p->txt_Post_Code, QStringLiteral("ew9 9zz"), p->txt_Phone1);
    EXPECT_EQ(p->txt_Post_Code->text(), "EW9 9ZZ");
    EXPECT_TRUE(p->Family_Changed);
    const testsupport::DaysOfAStep measured = testsupport::daysOf([&] {
        typeOnTab(p, 6, p->TextArr[2], QStringLiteral("121.5"), p->TextArr[3]);
        EXPECT_TRUE(p->Sizes_Changed);
        EXPECT_FALSE(p->TextArr[0]->text().isEmpty()); // today, as measure date
        tick(p, QStringLiteral("Jazz"));
        p->cmd_Update->click();
    });
    EXPECT_EQ(status(p), "Pupil sizes updated successfully");
    EXPECT_FALSE(p->Pupil_Changed || p->Family_Changed || p->Sizes_Changed);
    EXPECT_EQ(p->txt_First_Name->text(), "Bella");
    EXPECT_EQ(ui::backColour(p->txt_Medical), 0x00FFFFFF);
    EXPECT_EQ(gridTexts(p->DBGrid_Courses_Taken, 0), QStringList({"Jazz", "Tap 1"}));
    EXPECT_EQ(p->lst_Courses_Added->findItems("Jazz", Qt::MatchExactly).first()->checkState(),
              Qt::Unchecked);

    p->mnu_Exit->trigger();
    flushEvents();
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    Glob_Pupil_Id = school.bella;
    p = openPupils();
    EXPECT_EQ(p->txt_First_Name->text(), "Bella");
    EXPECT_EQ(p->txt_Medical->text(), "Hay fever");
    EXPECT_EQ(p->txt_Post_Code->text(), "EW9 9ZZ");
    EXPECT_EQ(p->TextArr[2]->text(), "121.5");
    EXPECT_THAT(
        value(QStringLiteral("SELECT Pupil_Measure_Date FROM Pupil_Sizes WHERE Pupil_Id = %1")
                  .arg(school.bella))
            .toQDate(),
        measured.day());
    EXPECT_TRUE(Glob_Changed_Pupils.isEmpty()); // not being collected
    Glob_Pupil_Id = -1;
}

// Two pupils of one display name: after a save the one stored is shown.
TEST_F(PupilScreenTest, SaveShowsThePupilStoredAmongEqualNames) {
    for (const char* address : {"1 First St", "2 Second St"})
        execute(QStringLiteral("INSERT INTO Families (Family_Name, Family_Address) VALUES "
                               "('Smith', '%1')")
                    .arg(QString::fromLatin1(address)));
    execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, Pupil_Family_Id) "
                           "SELECT 'Anna', 'F', Family_id FROM Families WHERE Family_Name = "
                           "'Smith'"));
    frm_Pupil* p = openPupils();
    readAll(p->cmb_Navigation);
    const int first = p->cmb_Navigation->findText(QStringLiteral("SMITH Anna"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(p->cmb_Navigation->itemText(first + 1), "SMITH Anna");
    p->selectNavigationEntry(first);
    const QString id = p->txt_Pupil_id->text();
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Glasses"), p->txt_Special_Needs);
    p->cmd_Update->click();
    EXPECT_EQ(p->txt_Pupil_id->text(), id);
    EXPECT_EQ(p->txt_Medical->text(), "Glasses");
}

// A save and a delete read neither the pupils' list nor the pupils past
// those the screen has read: the list is read when next needed, and holds
// the pupils as stored, a renamed pupil in her new place and chosen in it, a
// deleted one gone and the one after him chosen.
TEST_F(PupilScreenTest, AfterASaveOrADeleteTheListHoldsThePupilsAsStored) {
    frm_Pupil* p = openPupils();
    ASSERT_EQ(pupilList(p).size(), 6);
    choosePupil(p, QStringLiteral("BROWN Bella"));
    p->SSTab1->setCurrentIndex(1);
    flushEvents();
    typeAndLeave(p->txt_First_Name, QStringLiteral("Bonnie"), p->txt_Medical);
    p->cmd_Update->click();
    EXPECT_EQ(status(p), "Pupil updated successfully");
    EXPECT_FALSE(isRead(p->cmb_Navigation));
    EXPECT_EQ(p->txt_First_Name->text(), "Bonnie");
    EXPECT_EQ(p->txt_Pupil_id->text().toInt(), school.bella);
    const QStringList renamed{"ADAMS Alice",  "ADAMS Arthur (Smith)", "BROWN Bob",
                              "BROWN Bonnie", "CLARK Cara",           "DYER Dan (Jones)"};
    EXPECT_EQ(pupilList(p), renamed);
    EXPECT_EQ(p->cmb_Navigation->currentIndex(), 3);
    EXPECT_EQ(p->cmb_Navigation->itemData(3).toInt(), school.bella);
    EXPECT_EQ(p->cmb_Navigation->currentText(), "BROWN Bonnie");

    // Browsing from her goes by the order as stored.
    p->cmd_Prev->click();
    EXPECT_EQ(p->txt_First_Name->text(), "Bob");

    // Dan, the last: the first pupil is shown after him.
    p->cmd_Last->click();
    ASSERT_EQ(p->txt_First_Name->text(), "Dan");
    readAll(p->cmb_Navigation);
    boxes.queueAnswer(6);
    p->cmd_Delete->click();
    EXPECT_EQ(status(p), "Dan Dyer deleted but the Family still exists");
    EXPECT_FALSE(isRead(p->cmb_Navigation));
    EXPECT_EQ(p->txt_First_Name->text(), "Alice");
    EXPECT_EQ(pupilList(p), QStringList({"ADAMS Alice", "ADAMS Arthur (Smith)", "BROWN Bob",
                                         "BROWN Bonnie", "CLARK Cara"}));
    EXPECT_EQ(p->cmb_Navigation->currentIndex(), 0);
    EXPECT_EQ(p->cmb_Navigation->currentText(), "ADAMS Alice");
}

// On a school longer than the screen reads at first, a save, a rename and a
// delete read neither the rest of the pupils nor their list, and the list
// is true after each: the renamed pupil in her new place, the deleted one
// gone, two pupils of one name both there. The rows the screen read before
// a write, read on after it, give each stored pupil once.
TEST_F(PupilScreenTest, OnALongSchoolTheListStaysTrueAfterASaveARenameAndADelete) {
    // After the six of the fixture, a family for each pupil but one family
    // of two across the end of the first rows read, then two families of
    // one name with a pupil of one name, and more pupils beyond them.
    QStringList kents;
    for (int i = 1; i <= 150; ++i) {
        const QString family = QStringLiteral("Kent%1").arg(i, 3, 10, QLatin1Char('0'));
        for (int n = 0; n < (i == 96 ? 2 : 1); ++n) {
            execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('%1')").arg(family));
            kents << family.toUpper() + QStringLiteral(" Pat");
        }
        const QString pupil = QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, "
                                             "Pupil_Family_Id) SELECT '%1', 'F', Family_id FROM "
                                             "Families WHERE Family_Name = '%2'");
        execute(pupil.arg(QStringLiteral("Pat"), family));
        if (i == 95) {
            execute(pupil.arg(QStringLiteral("Quin"), family));
            kents << family.toUpper() + QStringLiteral(" Quin");
        }
    }
    const QStringList fixture{"ADAMS Alice", "ADAMS Arthur (Smith)", "BROWN Bella",
                              "BROWN Bob",   "CLARK Cara",           "DYER Dan (Jones)"};
    QStringList deleted = kents;
    deleted.removeAll(QStringLiteral("KENT050 Pat"));
    QStringList renamed = deleted;
    const int pat = int(renamed.indexOf(QStringLiteral("KENT095 Pat")));
    ASSERT_EQ(fixture.size() + pat, 99); // the last of the first rows read, once one is gone
    renamed[pat] = QStringLiteral("KENT095 Quin");
    renamed[pat + 1] = QStringLiteral("KENT095 Zoe");
    frm_Pupil* p = openPupils();
    ASSERT_EQ(p->txt_First_Name->text(), "Alice");
    // Each pupil stored, once, among what the rows read before give now.
    const auto eachStoredPupilOnce = [this](db::Recordset& rows) {
        std::multiset<std::int32_t> seen;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            seen.insert(rows.field(QStringLiteral("Pupil_id")).toLong());
        std::multiset<std::int32_t> stored;
        auto all = DB_Database->openRecordset(QStringLiteral("SELECT Pupil_id FROM Pupils"),
                                              db::RecordsetType::Snapshot);
        for (; !all->eof(); all->moveNext())
            stored.insert(all->field(0).toLong());
        for (std::int32_t id : seen)
            EXPECT_EQ(seen.count(id), 1u) << id;
        EXPECT_TRUE(std::includes(seen.begin(), seen.end(), stored.begin(), stored.end()));
    };
    const struct {
        const char* label;
        std::function<void()> write;
        const char* status;
        QStringList list;
        const char* shown;
        // Whether the pupil shown is among the first rows, which are all
        // that the screen then needs to have read.
        bool firstRows;
    } steps[] = {
        {"a note saved",
         [&] { typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Glasses"), p->txt_Special_Needs); },
         "Pupil updated successfully", fixture + kents, "Alice", true},
        {"deleted",
         [&] {
             choosePupil(p, QStringLiteral("KENT050 Pat"));
             boxes.queueAnswer(6);
         },
         "Pat Kent050 deleted but the Family still exists", fixture + deleted, "Pat", true},
        // She moves past her brother, the first of the rows not read.
        {"renamed",
         [&] {
             choosePupil(p, QStringLiteral("KENT095 Pat"));
             typeOnTab(p, 1, p->txt_First_Name, QStringLiteral("Zoe"), p->txt_Medical);
         },
         "Pupil updated successfully", fixture + renamed, "Zoe", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        step.write();
        // The list's first entries and the screen's rows as read before.
        ASSERT_TRUE(entries(p->cmb_Navigation));
        entries(p->cmb_Navigation)->read();
        std::unique_ptr<db::Recordset> before = p->data_Navigation->clone();
        ASSERT_FALSE(before->allRead());
        if (std::string(step.label) == "deleted")
            p->cmd_Delete->click();
        else
            p->cmd_Update->click();
        EXPECT_EQ(status(p), step.status);
        EXPECT_FALSE(before->allRead());
        if (step.firstRows) {
            EXPECT_FALSE(p->data_Navigation->recordset()->allRead());
        }
        EXPECT_FALSE(isRead(p->cmb_Navigation));
        EXPECT_EQ(p->txt_First_Name->text(), step.shown);
        eachStoredPupilOnce(*before);
        EXPECT_EQ(pupilList(p), step.list);
    }
}

TEST_F(PupilScreenTest, NothingToSaveOrCancel) {
    frm_Pupil* p = openPupils();
    p->cmd_Update->click();
    EXPECT_EQ(status(p), "No changes to update");
    p->cmd_Cancel->click();
    EXPECT_EQ(status(p), "Nothing to cancel");
}

TEST_F(PupilScreenTest, NewPupilIntoNewFamilyWithQuotesAndAccents) {
    frm_Pupil* p = openPupils();
    p->cmd_Add->click();
    EXPECT_EQ(status(p), "Adding a new Pupil");
    EXPECT_TRUE(p->txt_First_Name->text().isEmpty());
    EXPECT_EQ(p->txt_Gender->text(), "F");
    EXPECT_EQ(p->DBGrid_Courses_Taken->rowCount(), 0);
    EXPECT_TRUE(p->txt_Address->isReadOnly());
    pasteAndLeave(p->txt_First_Name, QStringLiteral("Zoë"), p->txt_Family_Name);
    typeAndLeave(p->txt_Family_Name, QStringLiteral("O'Brien"), p->txt_Address);
    EXPECT_TRUE(p->Family_Changed);
    EXPECT_EQ(status(p), "Adding a new Family");
    EXPECT_FALSE(p->txt_Address->isReadOnly());
    pasteAndLeave(p->txt_Address, QStringLiteral("5 Église Row"), p->txt_Address2);
    tick(p, QStringLiteral("Tap 1"));
    const long long before = families();
    p->cmd_Update->click();
    EXPECT_EQ(status(p), "Pupil updated successfully");
    EXPECT_EQ(families(), before + 1);
    const int family = count(
        QStringLiteral("SELECT Family_id FROM Families WHERE Family_Address = '5 Église Row'"));
    const int pupil = count(QStringLiteral("SELECT Pupil_id FROM Pupils WHERE Pupil_Family_Id = %1 "
                                           "AND Pupil_FirstName = 'Zoë'")
                                .arg(family));
    EXPECT_GT(pupil, 0);
    EXPECT_EQ(
        count(
            QStringLiteral("SELECT Count(*) FROM Register_Courses WHERE Pupil_id = %1").arg(pupil)),
        1);
    EXPECT_EQ(p->cmb_Navigation->currentText(), "O'BRIEN Zoë");
    EXPECT_EQ(p->txt_Pupil_id->text().toInt(), pupil);

    // A second pupil typed into that family, its name in other letters.
    p->cmd_Add->click();
    pasteAndLeave(p->txt_First_Name, QStringLiteral("ZOË"), p->txt_Family_Name);
    typeAndLeave(p->txt_Family_Name, QStringLiteral("o'brien"), p->txt_Address);
    EXPECT_FALSE(p->Family_Changed);
    EXPECT_EQ(p->txt_Family_id->text().toInt(), family);
    EXPECT_EQ(p->txt_Family_Name->text(), "O'Brien");
    EXPECT_EQ(p->txt_Address->text(), "5 Église Row");
    // The engine's keys ignore case for accented letters too.
    boxes.queueAnswer(1);
    p->cmd_Update->click();
    EXPECT_EQ(lastBox(), "This pupil already exists");
    EXPECT_EQ(status(p), "Error updating pupil - nothing was stored");
    EXPECT_TRUE(p->Pupil_Changed);
    EXPECT_TRUE(p->txt_Pupil_id->text().isEmpty());
    // The family boxes filled by the choice count as changed once left.
    p->cmd_Cancel->click();
    EXPECT_EQ(status(p), "Change Family cancelled");
    EXPECT_EQ(families(), before + 1);
}

TEST_F(PupilScreenTest, FamilyNameRules) {
    frm_Pupil* p = openPupils();
    // A double quote cannot leave the box.
    boxes.queueAnswer(1);
    typeAndLeave(p->txt_Family_Name, QStringLiteral("Ad\"ams"), p->txt_First_Name);
    EXPECT_EQ(lastBox(), "The family name cannot include quotes");
    EXPECT_EQ(QApplication::focusWidget(), p->txt_Family_Name);
    p->txt_Family_Name->setText(QStringLiteral("Adams"));
    // Choosing another family moves the pupil at the next Update.
    readAll(p->cmb_Family_Names);
    const int i = p->cmb_Family_Names->findText(QStringLiteral("Dyer"));
    p->selectFamilyEntry(i);
    EXPECT_TRUE(p->Pupil_Changed);
    EXPECT_EQ(p->txt_Family_id->text().toInt(), school.dyer);
    EXPECT_EQ(p->txt_Address->text(), "4 Park Av");
    EXPECT_EQ(ui::backColour(p->txt_Family_Name), 0x02FFC0C0);
    p->cmd_Update->click();
    EXPECT_EQ(count(QStringLiteral("SELECT Pupil_Family_Id FROM Pupils WHERE Pupil_id = %1")
                        .arg(school.alice)),
              school.dyer);
    EXPECT_EQ(p->cmb_Navigation->currentText(), "DYER Alice");
}

TEST_F(PupilScreenTest, FutureBirthDateAndBadSizes) {
    frm_Pupil* p = openPupils();
    const QString future = QDate::currentDate().addYears(1).toString(QStringLiteral("d/M/yyyy"));
    boxes.queueAnswer(7);
    typeOnTab(p, 1, p->txt_BirthDate, future, p->txt_StartDate);
    EXPECT_EQ(lastBox(), "The birthdate is in the future! OK?");
    EXPECT_EQ(boxes.boxes().last().style, 68);
    EXPECT_EQ(QApplication::focusWidget(), p->txt_BirthDate);
    EXPECT_EQ(p->txt_Age_Years->text(), "-1");
    boxes.queueAnswer(1);
    p->txt_BirthDate->setText(QStringLiteral("not a date"));
    focus(p->txt_StartDate);
    EXPECT_EQ(lastBox(), "invalid date");
    p->txt_BirthDate->setText(QString());
    focus(p->txt_StartDate);
    EXPECT_TRUE(p->Pupil_Changed);

    typeOnTab(p, 6, p->TextArr[3], QStringLiteral("60cm"), p->TextArr[4]);
    EXPECT_EQ(status(p), "Invalid number");
    EXPECT_EQ(QApplication::focusWidget(), p->TextArr[3]);
    typeAndLeave(p->TextArr[3], QStringLiteral("60"), p->TextArr[6]);
    typeAndLeave(p->TextArr[6], QStringLiteral("13 UK"), p->TextArr[7]);
    p->cmd_Update->click();
    EXPECT_TRUE(value(QStringLiteral("SELECT Pupil_Birthdate FROM Pupils WHERE Pupil_id = %1")
                          .arg(school.alice))
                    .isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT Pupil_Shoe FROM Pupil_Sizes WHERE Pupil_Id = %1")
                        .arg(school.alice))
                  .toString(),
              "13 UK");
    // Emptying a stored measure stores Null; untouched blanks stay as stored.
    typeOnTab(p, 6, p->TextArr[3], QString(), p->TextArr[4]);
    p->cmd_Update->click();
    EXPECT_TRUE(value(QStringLiteral("SELECT Pupil_Bust FROM Pupil_Sizes WHERE Pupil_Id = %1")
                          .arg(school.alice))
                    .isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT Pupil_Shoe FROM Pupil_Sizes WHERE Pupil_Id = %1")
                        .arg(school.alice))
                  .toString(),
              "13 UK");
}

// A save stores the family, the pupil and the course places in one
// transaction: a course deleted behind the screen's back undoes all of it.
TEST_F(PupilScreenTest, SaveFailingHalfWayStoresNothing) {
    frm_Pupil* p = openPupils();
    choosePupil(p, QStringLiteral("DYER Dan (Jones)"));
    p->cmd_Add_Family->click();
    EXPECT_TRUE(p->Family_Changed && p->Pupil_Changed);
    EXPECT_EQ(p->txt_Family_Name->text(), "Dyer");
    EXPECT_TRUE(p->txt_Address->text().isEmpty());
    typeAndLeave(p->txt_Address, QStringLiteral("8 New Row"), p->txt_Address2);
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("None"), p->txt_Special_Needs);
    tick(p, QStringLiteral("Drama"));
    tick(p, QStringLiteral("Ballet 1"));
    Glob_Save_Pupil_List = true; // the office is collecting changed pupils
    execute(QStringLiteral("DELETE FROM Courses WHERE Course_id = %1").arg(school.drama));
    const long long familiesBefore = families();
    boxes.queueAnswer(1); // the data store's report of the failed place
    p->cmd_Update->click();
    EXPECT_EQ(status(p), "Error updating course places, Drama - nothing was stored");
    EXPECT_TRUE(Glob_Changed_Pupils.isEmpty());
    EXPECT_EQ(families(), familiesBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT Pupil_Family_Id FROM Pupils WHERE Pupil_id = %1")
                        .arg(school.dan)),
              school.dyer);
    EXPECT_TRUE(
        value(
            QStringLiteral("SELECT Pupil_Medical FROM Pupils WHERE Pupil_id = %1").arg(school.dan))
            .isNull());
    // The screen still holds the whole edit, to mend and save again.
    EXPECT_TRUE(p->Family_Changed && p->Pupil_Changed);
    EXPECT_TRUE(p->txt_Family_id->text().isEmpty());
    EXPECT_EQ(ui::backColour(p->txt_Address), 0x02FFC0C0);
    p->lst_Courses_Added->findItems("Drama", Qt::MatchExactly)
        .first()
        ->setCheckState(Qt::Unchecked);
    p->cmd_Update->click();
    EXPECT_EQ(status(p), "Pupil updated successfully");
    EXPECT_TRUE(Glob_Changed_Pupils.contains(school.dan));
    Glob_Save_Pupil_List = false;
    EXPECT_EQ(families(), familiesBefore + 1);
    EXPECT_NE(count(QStringLiteral("SELECT Pupil_Family_Id FROM Pupils WHERE Pupil_id = %1")
                        .arg(school.dan)),
              school.dyer);
}

TEST_F(PupilScreenTest, SavingAPupilDeletedElsewhereIsNoSuccess) {
    frm_Pupil* p = openPupils();
    choosePupil(p, QStringLiteral("DYER Dan (Jones)"));
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Knee"), p->txt_Special_Needs);
    execute(QStringLiteral("DELETE FROM Register_Courses WHERE Pupil_id = %1").arg(school.dan));
    execute(QStringLiteral("DELETE FROM Exam_Results WHERE Results_Pupil_id = %1").arg(school.dan));
    execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_id = %1").arg(school.dan));
    boxes.queueAnswer(1);
    p->cmd_Update->click();
    EXPECT_EQ(lastBox(), "Unexpected error - couldn't find pupil");
    EXPECT_EQ(status(p), "Error updating pupil - nothing was stored");
    EXPECT_TRUE(p->Pupil_Changed);
}

// Another user changes the pupil or the family between the showing and the
// save of an edit of both, or of the pupil moved into a new family: nothing
// is stored, the engine's message is answered once, and the screen shows the
// pupil and family as they now are; a save made from there is stored.
TEST_F(PupilScreenTest, ASaveOverAPupilOrFamilyChangedByAnotherUserStoresNothing) {
    const QString conflict = db::engineError(db::err::WriteConflict).description();
    const struct {
        const char* theirs; // "PUPIL" the pupil's id, "FAMILY" the family's
        bool newFamily;     // the user types a new family name for the pupil
    } cases[] = {
        {"UPDATE Pupils SET Pupil_Notes = 'Their notes' WHERE Pupil_id = PUPIL", false},
        {"UPDATE Pupils SET Pupil_Birthdate = Null WHERE Pupil_id = PUPIL", false},
        {"UPDATE Families SET Family_Phone_2 = 'Their phone' WHERE Family_id = FAMILY", false},
        {"UPDATE Pupils SET Pupil_Notes = 'Moved notes' WHERE Pupil_id = PUPIL", true},
    };
    const auto stored = [this](const char* column, const char* table, const char* id, int row) {
        return value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                         .arg(QString::fromLatin1(column), QString::fromLatin1(table),
                              QString::fromLatin1(id))
                         .arg(row))
            .toString();
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        // Each round types what no earlier round has stored.
        const QString myPhone = QStringLiteral("My phone %1").arg(++round);
        const QString myMedical = QStringLiteral("My medical %1").arg(round);
        frm_Pupil* p = openPupils();
        choosePupil(p, QStringLiteral("BROWN Bella"));
        const long long familiesBefore = families();
        if (c.newFamily)
            typeAndLeave(p->txt_Family_Name, QStringLiteral("Browne"), p->txt_Address);
        else
            typeOnTab(p, 0, p->txt_Phone1, myPhone, p->txt_Phone2);
        typeOnTab(p, 1, p->txt_Medical, myMedical, p->txt_Special_Needs);
        execute(QString::fromLatin1(c.theirs)
                    .replace(QStringLiteral("PUPIL"), QString::number(school.bella))
                    .replace(QStringLiteral("FAMILY"), QString::number(school.brown)));

        boxes.clear();
        if (c.newFamily)
            boxes.queueAnswer(ui::AnswerYes);
        boxes.queueAnswer(ui::AnswerOk);
        p->cmd_Update->click();
        EXPECT_EQ(boxes.boxTexts().count(conflict), 1);
        EXPECT_EQ(boxes.boxes().back().text, conflict);
        EXPECT_EQ(boxes.boxes().back().style, ui::MbOkOnly | ui::MbExclamation);
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        EXPECT_TRUE(status(p).endsWith(QStringLiteral(" - nothing was stored")))
            << status(p).toStdString();

        // Nothing of the edit is stored; the other user's change stays.
        EXPECT_EQ(families(), familiesBefore);
        EXPECT_EQ(count(QStringLiteral("SELECT Pupil_Family_Id FROM Pupils WHERE Pupil_id = %1")
                            .arg(school.bella)),
                  school.brown);
        const QString medical = stored("Pupil_Medical", "Pupils", "Pupil_id", school.bella);
        const QString notes = stored("Pupil_Notes", "Pupils", "Pupil_id", school.bella);
        const QString phone = stored("Family_Phone_1", "Families", "Family_id", school.brown);
        const QString phone2 = stored("Family_Phone_2", "Families", "Family_id", school.brown);
        EXPECT_NE(medical, myMedical);
        EXPECT_NE(phone, myPhone);

        // The screen shows the pupil and family as they now are.
        EXPECT_FALSE(p->Pupil_Changed || p->Family_Changed || p->Sizes_Changed);
        EXPECT_EQ(p->txt_Pupil_id->text().toInt(), school.bella);
        EXPECT_EQ(p->txt_Family_id->text().toInt(), school.brown);
        EXPECT_EQ(p->txt_Family_Name->text(), "Brown");
        EXPECT_EQ(p->txt_Medical->text(), medical);
        EXPECT_EQ(p->txt_Pupil_Notes->text(), notes);
        EXPECT_EQ(p->txt_Phone1->text(), phone);
        EXPECT_EQ(p->txt_Phone2->text(), phone2);
        EXPECT_EQ(p->txt_BirthDate->text().isEmpty(),
                  value(QStringLiteral("SELECT Pupil_Birthdate FROM Pupils WHERE Pupil_id = %1")
                            .arg(school.bella))
                      .isNull());
        EXPECT_EQ(ui::backColour(p->txt_Medical), 0x00FFFFFF);

        // Changed again from what is now shown, the edit is stored.
        typeOnTab(p, 0, p->txt_Phone1, myPhone, p->txt_Phone2);
        typeOnTab(p, 1, p->txt_Medical, myMedical, p->txt_Special_Needs);
        boxes.clear();
        p->cmd_Update->click();
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(status(p), "Pupil updated successfully");
        EXPECT_EQ(stored("Pupil_Medical", "Pupils", "Pupil_id", school.bella), myMedical);
        EXPECT_EQ(stored("Family_Phone_1", "Families", "Family_id", school.brown), myPhone);
        EXPECT_EQ(stored("Pupil_Notes", "Pupils", "Pupil_id", school.bella), notes);
        EXPECT_EQ(stored("Family_Phone_2", "Families", "Family_id", school.brown), phone2);

        p->mnu_Exit->trigger();
        flushEvents();
        ASSERT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    }
}

// A pupil added is no shown row; the family chosen for it is, when the add
// writes it too: another user's change to that family stops the add, one to
// another pupil of the family does not.
TEST_F(PupilScreenTest, AnAddedPupilIsCheckedOnlyThroughTheFamilyItWrites) {
    const QString conflict = db::engineError(db::err::WriteConflict).description();
    const struct {
        const char* theirs; // "PUPIL" Bella's brother, "FAMILY" their family
        bool stored;
    } cases[] = {
        {"UPDATE Pupils SET Pupil_Notes = 'Theirs' WHERE Pupil_id = PUPIL", true},
        {"UPDATE Families SET Family_Notes = 'Theirs' WHERE Family_id = FAMILY", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        frm_Pupil* p = openPupils();
        p->cmd_Add->click();
        typeAndLeave(p->txt_First_Name, QStringLiteral("Bea"), p->txt_Family_Name);
        typeAndLeave(p->txt_Family_Name, QStringLiteral("Brown"), p->txt_Address);
        ASSERT_EQ(p->txt_Family_id->text().toInt(), school.brown);
        execute(QString::fromLatin1(c.theirs)
                    .replace(QStringLiteral("PUPIL"), QString::number(school.bob))
                    .replace(QStringLiteral("FAMILY"), QString::number(school.brown)));
        const long long before = pupils();
        boxes.clear();
        if (!c.stored)
            boxes.queueAnswer(ui::AnswerOk);
        p->cmd_Update->click();
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        if (c.stored) {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(status(p), "Pupil updated successfully");
            EXPECT_EQ(pupils(), before + 1);
            EXPECT_EQ(p->txt_First_Name->text(), "Bea");
            execute(QStringLiteral("DELETE FROM Pupils WHERE Pupil_FirstName = 'Bea'"));
        } else {
            EXPECT_EQ(boxes.boxTexts(), QStringList{conflict});
            EXPECT_EQ(pupils(), before);
            // Back on the pupil shown before the add, the family as it now is.
            EXPECT_FALSE(p->Pupil_Changed || p->Family_Changed);
            EXPECT_EQ(p->txt_First_Name->text(), "Alice");
            choosePupil(p, QStringLiteral("BROWN Bella"));
            EXPECT_EQ(p->txt_Family_Notes->text(), "Theirs");
        }
        p->mnu_Exit->trigger();
        flushEvents();
        ASSERT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    }
}

TEST_F(PupilScreenTest, BlankFamilyNameStoresNothing) {
    frm_Pupil* p = openPupils();
    p->cmd_Add->click();
    typeAndLeave(p->txt_First_Name, QStringLiteral("Eve"), p->txt_Family_Name);
    p->cmd_Add_Family->click();
    p->txt_Family_Name->setText(QStringLiteral("   "));
    const long long before = families();
    boxes.queueAnswer(1);
    p->cmd_Update->click();
    EXPECT_EQ(lastBox(), "invalid family name");
    EXPECT_EQ(status(p), "error updating family");
    EXPECT_EQ(families(), before);
    p->cmd_Cancel->click();
    EXPECT_EQ(status(p), "Add Family cancelled");
}

// Add New Family over family changes in progress asks whether to drop them:
// the answer that keeps them is the default button, and No, or the box
// closed, keeps them as typed.
TEST_F(PupilScreenTest, AddNewFamilyOverFamilyChangesKeepsThemUnlessTheUserSaysYes) {
    frm_Pupil* p = openPupils();
    choosePupil(p, QStringLiteral("BROWN Bella"));
    typeOnTab(p, 0, p->txt_Address, QStringLiteral("9 New Rd"), p->txt_Address2);
    ASSERT_TRUE(p->Family_Changed);
    const QString family = p->txt_Family_id->text();
    boxes.clear();
    boxes.queueAnswer(ui::AnswerNo);
    p->cmd_Add_Family->click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("There are changes to the Family already in progressDo you wish to "
                             "cancel them? "));
    EXPECT_EQ(boxes.boxes()[0].style, ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2);
    EXPECT_TRUE(p->Family_Changed);
    EXPECT_EQ(p->txt_Address->text(), "9 New Rd");
    EXPECT_EQ(p->txt_Family_id->text(), family);
    p->cmd_Cancel->click();
}

// A family name typed over a stored pupil's own: the pupil leaves her family
// only when the user says so, for a new family at the old one's address, and
// her brother stays where he is.
TEST_F(PupilScreenTest, RetypedFamilyNameAsksBeforeStartingANewFamily) {
    const struct {
        int answer;
        bool moves;
    } cases[] = {{ui::AnswerNo, false}, {ui::AnswerYes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        frm_Pupil* p = openPupils();
        choosePupil(p, QStringLiteral("BROWN Bella"));
        const QString address = p->txt_Address->text();
        ASSERT_FALSE(address.trimmed().isEmpty());
        const long long before = families();
        typeAndLeave(p->txt_Family_Name, QStringLiteral("Browne"), p->txt_Address);
        EXPECT_EQ(p->txt_Address->text(), address);
        boxes.clear();
        boxes.queueAnswer(c.answer);
        p->cmd_Update->click();
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Start a new family Browne for Bella?") +
                                             CrLf +
                                             QStringLiteral("Bella leaves the family Brown; the "
                                                            "others stay in it."));
        EXPECT_EQ(boxes.boxes()[0].style, 36);
        const auto familyOf = [this](int pupil) {
            return int(
                count(QStringLiteral("SELECT Pupil_Family_Id FROM Pupils WHERE Pupil_id = %1")
                          .arg(pupil)));
        };
        EXPECT_EQ(familyOf(school.bob), school.brown);
        const int family = familyOf(school.bella);
        if (c.moves) {
            EXPECT_EQ(families(), before + 1);
            EXPECT_NE(family, school.brown);
            EXPECT_EQ(value(QStringLiteral("SELECT Family_Name FROM Families WHERE Family_id = %1")
                                .arg(family))
                          .toString(),
                      "Browne");
            EXPECT_EQ(
                value(QStringLiteral("SELECT Family_Address FROM Families WHERE Family_id = %1")
                          .arg(family))
                    .toString(),
                address);
            EXPECT_EQ(p->cmb_Navigation->currentText(), "BROWNE Bella");
        } else {
            EXPECT_EQ(families(), before);
            EXPECT_EQ(family, school.brown);
            EXPECT_EQ(status(p), "No new family started - nothing was stored");
            EXPECT_TRUE(p->Family_Changed);
            p->cmd_Cancel->click();
            EXPECT_EQ(p->txt_Family_Name->text(), "Brown");
        }
        p->mnu_Exit->trigger();
        flushEvents();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    }
}

// The Sizes tab of a pupil whose measurements another user changed, added
// or removed after they were shown: a save of a change to another measure
// stores nothing and says why with the engine's message, the other user's
// values stay, and the tab shows the row as stored; a change made from there
// is stored. (A shows height 132.5, B sets 150, A changes only the waist.)
TEST_F(PupilScreenTest, ASizesSaveOverMeasurementsChangedByAnotherUserStoresNothing) {
    const QString conflict = db::engineError(db::err::WriteConflict).description();
    constexpr int Height = 2, Waist = 4;
    const struct {
        const char* pupil;
        const char* theirs; // PUPIL: the pupil's id
        int box;            // the size box the user changes
        const char* mine;
    } cases[] = {
        {"ADAMS Alice", "UPDATE Pupil_Sizes SET Pupil_Height = 150 WHERE Pupil_Id = PUPIL", Waist,
         "60"},
        {"ADAMS Alice",
         "UPDATE Pupil_Sizes SET Pupil_Dress_Notes = 'Theirs' WHERE Pupil_Id = PUPIL", Height,
         "140"},
        {"ADAMS Alice", "DELETE FROM Pupil_Sizes WHERE Pupil_Id = PUPIL", Waist, "60"},
        {"BROWN Bella", "INSERT INTO Pupil_Sizes (Pupil_Id, Pupil_Height) VALUES (PUPIL, 150)",
         Waist, "60"},
    };
    const auto row = [this](int pupil) {
        QStringList values;
        for (const auto& size : people::pupilsizes::SizeRows)
            values << value(QStringLiteral("SELECT %1 FROM Pupil_Sizes WHERE Pupil_Id = %2")
                                .arg(QLatin1String(size.column))
                                .arg(pupil))
                          .toString();
        return values;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        frm_Pupil* p = openPupils();
        choosePupil(p, QString::fromLatin1(c.pupil));
        const int pupil = p->txt_Pupil_id->text().toInt();
        const QString column = QString::fromLatin1(people::pupilsizes::SizeRows[c.box].column);
        typeOnTab(p, 6, p->TextArr[c.box], QString::fromLatin1(c.mine), p->TextArr[c.box + 1]);
        ASSERT_TRUE(p->Sizes_Changed);
        execute(
            QString::fromLatin1(c.theirs).replace(QStringLiteral("PUPIL"), QString::number(pupil)));
        const QStringList theirs = row(pupil);

        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        p->cmd_Update->click();
        EXPECT_EQ(boxes.boxTexts(), QStringList{conflict});
        EXPECT_EQ(status(p), "Error updating pupil sizes - nothing was stored");
        EXPECT_EQ(row(pupil), theirs);
        // The tab shows the row as stored, with no edit pending.
        EXPECT_FALSE(p->Sizes_Changed);
        EXPECT_EQ(p->txt_Pupil_id->text().toInt(), pupil);
        for (int i = 0; i < frm_Pupil::SizeBoxes; ++i) {
            const db::Value stored =
                value(QStringLiteral("SELECT %1 FROM Pupil_Sizes WHERE Pupil_Id = %2")
                          .arg(QLatin1String(people::pupilsizes::SizeRows[i].column))
                          .arg(pupil));
            if (i != 0) { // the date is shown in the long-date format
                EXPECT_EQ(p->TextArr[i]->text(), stored.toString()) << i;
            }
        }
        EXPECT_EQ(ui::backColour(p->TextArr[c.box]), 0x00FFFFFF);

        // Changed again from what is now shown, the change is stored over
        // the other user's.
        typeOnTab(p, 6, p->TextArr[c.box], QString::fromLatin1(c.mine), p->TextArr[c.box + 1]);
        boxes.clear();
        p->cmd_Update->click();
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(status(p), "Pupil sizes updated successfully");
        const QStringList now = row(pupil);
        // (A measure date left blank is dated today by the change.)
        for (int i = 0; i < frm_Pupil::SizeBoxes; ++i) {
            if (i != c.box && (i != 0 || !theirs[0].isEmpty())) {
                EXPECT_EQ(now[i], theirs[i]) << i;
            }
        }
        EXPECT_EQ(now[c.box].toDouble(), QString::fromLatin1(c.mine).toDouble())
            << column.toStdString();

        p->mnu_Exit->trigger();
        flushEvents();
        ASSERT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
        execute(QStringLiteral("DELETE FROM Pupil_Sizes"));
        execute(QStringLiteral("INSERT INTO Pupil_Sizes (Pupil_Id, Pupil_Measure_Date, "
                               "Pupil_Height, Pupil_Waist, Pupil_Shoe, Pupil_Leotard) VALUES "
                               "(%1, #09/10/2024#, 132.5, 58, '2', 'Small')")
                    .arg(school.alice));
    }
}

// A family name typed over the name of a family whose only pupil is the one
// shown renames that family, when the user says so: no family is left empty
// with the old invoices, and the invoices stay with the family.
TEST_F(PupilScreenTest, RetypedFamilyNameOfAFamilyOfOneRenamesIt) {
    const struct {
        int answer;
        bool renamed;
    } cases[] = {{ui::AnswerNo, false}, {ui::AnswerYes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        frm_Pupil* p = openPupils();
        choosePupil(p, QStringLiteral("DYER Dan (Jones)"));
        ASSERT_EQ(count(QStringLiteral("SELECT Count(*) FROM Pupils WHERE Pupil_Family_Id = %1")
                            .arg(school.dyer)),
                  1);
        const long long before = families();
        const long long invoices =
            count(QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Family_id = %1")
                      .arg(school.dyer));
        const QString address = p->txt_Address->text();
        typeAndLeave(p->txt_Family_Name, QStringLiteral("Dyers"), p->txt_Address);
        // The family's own details stay on show: it is the family being changed.
        EXPECT_EQ(p->txt_Family_id->text().toInt(), school.dyer);
        EXPECT_EQ(p->txt_Address->text(), address);
        boxes.clear();
        boxes.queueAnswer(c.answer);
        p->cmd_Update->click();
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text,
                  QStringLiteral("Rename the family Dyer to Dyers?") + CrLf +
                      QStringLiteral("Dan is the only pupil in it; its invoices stay with it."));
        EXPECT_EQ(boxes.boxes()[0].style, 36);
        EXPECT_EQ(families(), before);
        EXPECT_EQ(count(QStringLiteral("SELECT Pupil_Family_Id FROM Pupils WHERE Pupil_id = %1")
                            .arg(school.dan)),
                  school.dyer);
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Invoices WHERE Invoice_Family_id = %1")
                            .arg(school.dyer)),
                  invoices);
        EXPECT_EQ(value(QStringLiteral("SELECT Family_Name FROM Families WHERE Family_id = %1")
                            .arg(school.dyer))
                      .toString(),
                  c.renamed ? "Dyers" : "Dyer");
        if (c.renamed) {
            EXPECT_EQ(status(p), "Family updated successfully");
            EXPECT_EQ(p->cmb_Navigation->currentText(), "DYERS Dan (Jones)");
            EXPECT_FALSE(p->Family_Changed || p->Pupil_Changed);
        } else {
            EXPECT_EQ(status(p), "Family not renamed - nothing was stored");
            EXPECT_TRUE(p->Family_Changed);
            p->cmd_Cancel->click();
            EXPECT_EQ(p->txt_Family_Name->text(), "Dyer");
        }
        p->mnu_Exit->trigger();
        flushEvents();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    }
}

// Exit leaves the pupil screen even when one of its steps fails: the
// failure is reported, and the screen that opened it comes back.
TEST_F(PupilScreenTest, ExitLeavesAfterAnUnexpectedError) {
    frm_Pupil* p = openPupils();
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Knee"), p->txt_Special_Needs);
    // The measurements' record set has gone from under the screen, so
    // dropping the edit fails.
    p->data_Sizes->recordset()->close();
    boxes.clear();
    boxes.queueAnswers({ui::AnswerNo, ui::AnswerOk});
    p->mnu_Exit->trigger();
    flushEvents();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.boxes()[1].text.startsWith(QStringLiteral("Unexpected error")))
        << boxes.boxes()[1].text.toStdString();
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    EXPECT_TRUE(value(QStringLiteral("SELECT Pupil_Medical FROM Pupils WHERE Pupil_id = %1")
                          .arg(school.alice))
                    .isNull());
}

TEST_F(PupilScreenTest, DeleteAndItsRefusal) {
    frm_Pupil* p = openPupils();
    // Alice is named on invoice lines: refused, and she stays.
    boxes.queueAnswers({6, 1});
    p->cmd_Delete->click();
    EXPECT_EQ(boxes.boxes()[0].text, "Do you really want to delete Alice Adams");
    EXPECT_TRUE(
        boxes.boxes()[1].text.startsWith("There are 2 invoices that reference this pupil."));
    EXPECT_EQ(status(p), "Could not delete Alice Adams");
    EXPECT_EQ(p->txt_First_Name->text(), "Alice");
    // No at the question.
    boxes.queueAnswer(7);
    p->cmd_Delete->click();
    EXPECT_EQ(status(p), "Deletion cancelled");
    // Dan, the last in the list: the first pupil is shown afterwards and his
    // family stays.
    p->cmd_Last->click();
    boxes.queueAnswer(6);
    p->cmd_Delete->click();
    EXPECT_EQ(status(p), "Dan Dyer deleted but the Family still exists");
    EXPECT_EQ(
        count(QStringLiteral("SELECT Count(*) FROM Pupils WHERE Pupil_id = %1").arg(school.dan)),
        0);
    EXPECT_EQ(
        count(
            QStringLiteral("SELECT Count(*) FROM Families WHERE Family_id = %1").arg(school.dyer)),
        1);
    EXPECT_EQ(p->txt_First_Name->text(), "Alice");
    EXPECT_EQ(pupilList(p).size(), 5);
    // With an edit pending, Delete is refused.
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("x"), p->txt_Special_Needs);
    boxes.queueAnswer(1);
    p->cmd_Delete->click();
    EXPECT_EQ(lastBox(), "There are changes in progress - cannot delete");
}

// Another user changes the pupil on show before the user deletes her: nothing
// of hers is deleted (registrations and entries included), the user is told,
// and the pupil shows as now stored; deleting her from there deletes her.
TEST_F(PupilScreenTest, DeletingAPupilAnotherUserChangedKeepsTheirChange) {
    const QString conflict = db::engineError(db::err::WriteConflict).description();
    const struct {
        const char* theirs;
        const char* shownName; // the first name the screen then shows
    } cases[] = {
        {"UPDATE Pupils SET Pupil_Notes = 'Their notes' WHERE Pupil_id = %1", "Dan"},
        {"UPDATE Pupils SET Pupil_FirstName = 'DAN' WHERE Pupil_id = %1", "DAN"},
    };
    const QString held = QStringLiteral("SELECT (SELECT Count(*) FROM Register_Courses WHERE "
                                        "Pupil_id = %1) + (SELECT Count(*) FROM Exam_Results "
                                        "WHERE Results_Pupil_id = %1) + (SELECT Count(*) FROM "
                                        "Pupils WHERE Pupil_id = %1)")
                             .arg(school.dan);
    const long long before = count(held);
    ASSERT_GT(before, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        frm_Pupil* p = openPupils();
        p->cmd_Last->click();
        ASSERT_EQ(p->txt_First_Name->text(), "Dan");
        execute(QString::fromLatin1(c.theirs).arg(school.dan));
        boxes.clear();
        boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
        p->cmd_Delete->click();
        EXPECT_TRUE(lastBox().contains(conflict)) << lastBox().toStdString();
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        EXPECT_EQ(status(p), "Could not delete Dan Dyer");
        EXPECT_EQ(count(held), before);
        EXPECT_EQ(p->txt_First_Name->text(), QString::fromLatin1(c.shownName));
        p->mnu_Exit->trigger();
        flushEvents();
        ASSERT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    }
    EXPECT_EQ(
        value(QStringLiteral("SELECT Pupil_Notes FROM Pupils WHERE Pupil_id = %1").arg(school.dan))
            .toString(),
        "Their notes");

    frm_Pupil* p = openPupils();
    p->cmd_Last->click();
    boxes.queueAnswer(ui::AnswerYes);
    p->cmd_Delete->click();
    EXPECT_EQ(status(p), "DAN Dyer deleted but the Family still exists");
    EXPECT_EQ(count(held), 0);
}

TEST_F(PupilScreenTest, RemoveFromCourse) {
    frm_Pupil* p = openPupils();
    boxes.queueAnswer(1);
    p->cmd_Reg_Delete->click();
    EXPECT_EQ(lastBox(), "Please select a Course in the Register");
    p->DBGrid_Courses_Taken->addSelBookmark(p->DBGrid_Courses_Taken->rowBookmark(1));
    boxes.queueAnswer(6);
    p->cmd_Reg_Delete->click();
    EXPECT_EQ(status(p), "Pupil successfully deleted from the Register");
    EXPECT_EQ(gridTexts(p->DBGrid_Courses_Taken, 0), QStringList({"Ballet 1"}));
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Register_Courses WHERE Pupil_id = %1")
                        .arg(school.alice)),
              1);
}

// Exit with pending changes asks; Yes saves and stays, No leaves without
// saving; without changes nothing is asked.
TEST_F(PupilScreenTest, UnsavedChangesQuestion) {
    const QString question = QStringLiteral("You have made changes that") +
                             QStringLiteral(" have not been stored in the database.") + CrLf +
                             QStringLiteral("Do you wish to save the changes?");
    const struct {
        int answer;
        bool staysOpen;
        const char* stored;
    } cases[] = {{6, true, "Yes"}, {7, false, nullptr}, {0, false, nullptr}};
    for (const auto& c : cases) {
        frm_Pupil* p = openPupils();
        if (c.answer)
            typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Yes"), p->txt_Special_Needs);
        boxes.clear();
        if (c.answer)
            boxes.queueAnswer(c.answer);
        p->mnu_Exit->trigger();
        flushEvents();
        if (c.answer) {
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text, question);
            EXPECT_EQ(boxes.boxes()[0].style, 36);
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty());
        }
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")) != nullptr, c.staysOpen);
        const db::Value medical =
            value(QStringLiteral("SELECT Pupil_Medical FROM Pupils WHERE Pupil_id = %1")
                      .arg(school.alice));
        if (c.stored) {
            EXPECT_EQ(medical.toString(), c.stored);
        } else {
            EXPECT_TRUE(medical.isNull());
        }
        if (c.staysOpen) {
            p->mnu_Exit->trigger();
            flushEvents();
        }
        execute(QStringLiteral("UPDATE Pupils SET Pupil_Medical = Null"));
    }
}

// In the office's own locale the dates the screen shows read back: a change
// of another field saves, and leaving with no change asks nothing.
TEST_F(PupilScreenTest, AStoredPupilSavesAndLeavesQuietlyInTheOfficesLocale) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        const auto sql = [&](const char* column) {
            return QStringLiteral("SELECT %1 FROM Pupils WHERE Pupil_id = %2")
                .arg(QLatin1String(column))
                .arg(school.alice);
        };
        const auto day = [&](const char* column) {
            const db::Value v = value(sql(column));
            return v.isNull() ? QDate() : v.toQDate();
        };
        const QDate born = day("Pupil_Birthdate");
        const QDate started = day("Pupil_Startdate");
        frm_Pupil* p = openPupils();
        EXPECT_EQ(p->txt_BirthDate->text(), ui::formatDate(born, Glob_Formats.Fmt_Long_Date));
        typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Asthma"), p->txt_Special_Needs);
        p->cmd_Update->click();
        EXPECT_EQ(status(p), "Pupil updated successfully");
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        EXPECT_EQ(value(sql("Pupil_Medical")).toString(), "Asthma");
        EXPECT_EQ(day("Pupil_Birthdate"), born);
        EXPECT_EQ(day("Pupil_Startdate"), started);
        p->mnu_Exit->trigger();
        flushEvents();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
        execute(QStringLiteral("UPDATE Pupils SET Pupil_Medical = Null"));
    }
}

// A column holds 255 characters, and a character beyond the first plane
// takes two places in a box's text: a stored text that fills the column is
// shown whole and saved as it stands when another box is changed.
TEST_F(PupilScreenTest, TextFillingItsColumnWithWideCharactersIsShownAndSavedWhole) {
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString notes = QString(254, QLatin1Char('a')) + smile;
    const QString marker = QStringLiteral("Grade ") + smile + smile + smile + smile;
    execute(QStringLiteral("UPDATE Pupils SET Pupil_Notes = '%1', Pupil_Marker = '%2' "
                           "WHERE Pupil_id = %3")
                .arg(notes, marker)
                .arg(school.bella));
    const auto stored = [&](const char* column) {
        return value(QStringLiteral("SELECT %1 FROM Pupils WHERE Pupil_id = %2")
                         .arg(QLatin1String(column))
                         .arg(school.bella))
            .toString();
    };
    ASSERT_EQ(stored("Pupil_Notes"), notes);
    ASSERT_EQ(stored("Pupil_Marker"), marker);
    frm_Pupil* p = openPupils();
    choosePupil(p, QStringLiteral("BROWN Bella"));
    EXPECT_EQ(p->txt_Pupil_Notes->text(), notes);
    EXPECT_EQ(p->txt_Pupil_Marker->text(), marker);
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Hay fever"), p->txt_Special_Needs);
    p->cmd_Update->click();
    EXPECT_EQ(status(p), "Pupil updated successfully");
    EXPECT_EQ(stored("Pupil_Medical"), "Hay fever");
    EXPECT_EQ(stored("Pupil_Notes"), notes);
    EXPECT_EQ(stored("Pupil_Marker"), marker);
}

// A year typed with two digits: 00-29 in this century, 30-99 in the last.
TEST_F(PupilScreenTest, TwoDigitYearsAreStoredInOneWindow) {
    const struct {
        const char* typed;
        QDate stored;
    } cases[] = {{"1/9/29", {2029, 9, 1}},
                 {"1/9/30", {1930, 9, 1}},
                 {"31/12/99", {1999, 12, 31}},
                 {"1/1/00", {2000, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        frm_Pupil* p = openPupils();
        if (c.stored > QDate::currentDate())
            boxes.queueAnswer(ui::AnswerYes); // "The Startdate is in the future! OK?"
        typeOnTab(p, 1, p->txt_StartDate, QString::fromLatin1(c.typed), p->txt_Special_Needs);
        p->cmd_Update->click();
        EXPECT_EQ(status(p), "Pupil updated successfully");
        EXPECT_EQ(value(QStringLiteral("SELECT Pupil_Startdate FROM Pupils WHERE Pupil_id = %1")
                            .arg(school.alice))
                      .toQDate(),
                  c.stored);
        EXPECT_EQ(p->txt_StartDate->text(), ui::formatDate(c.stored, Glob_Formats.Fmt_Long_Date));
        p->mnu_Exit->trigger();
        flushEvents();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    }
}

class FakeInvoices : public ui::Screen {
public:
    FakeInvoices() : ui::Screen(QStringLiteral("frm_Invoices")) {}
};

TEST_F(PupilScreenTest, InvoiceHandOver) {
    frm_Pupil* p = openPupils();
    EXPECT_FALSE(p->cmd_Invoice_Receipt[1]->isEnabled());
    EXPECT_FALSE(p->cmd_Invoice_Receipt[2]->isEnabled());
    frame::registerScreen(QStringLiteral("frm_Invoices"), [] { return new FakeInvoices(); });
    EXPECT_TRUE(p->cmd_Invoice_Receipt[1]->isEnabled());
    p->chk_Show_Outstanding->click();
    // The second invoice selected too: the first one chosen goes over.
    p->DBGrid_Accounts->addSelBookmark(p->DBGrid_Accounts->rowBookmark(1));
    p->cmd_Invoice_Receipt[1]->click();
    flushEvents();
    EXPECT_EQ(Glob_Invoice_Id, school.invAdamsSpring);
    EXPECT_EQ(Glob_Family_Id, school.adams);
    EXPECT_EQ(Glob_Pupil_Id, school.alice);
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    ui::Screen* invoices = ui::findScreen(QStringLiteral("frm_Invoices"));
    ASSERT_NE(invoices, nullptr);
    EXPECT_TRUE(invoices->isVisible());
    // Coming back shows the pupil handed over.
    Glob_Pupil_Id = school.arthur;
    Glob_Change_Form(invoices, ui::screen<frm_Pupil>(), true);
    flushEvents();
    auto* back = static_cast<frm_Pupil*>(ui::findScreen(QStringLiteral("frm_Pupil")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->txt_First_Name->text(), "Arthur");
    frame::unregisterScreen(QStringLiteral("frm_Invoices"));
    EXPECT_FALSE(back->cmd_Invoice_Receipt[1]->isEnabled());
    Glob_Init_Globals();
}

TEST_F(PupilScreenTest, EmptySchoolStartsAddingAndDressHeadings) {
    execute(QStringLiteral("UPDATE Standard_Values SET Pupil_Dress2_Heading = 'Tutu', "
                           "Pupil_Dress3_Heading = '  '"));
    execute(QStringLiteral("DELETE FROM Invoice_Lines"));
    for (int id : {school.alice, school.arthur, school.bella, school.bob, school.cara, school.dan})
        ASSERT_TRUE(DB_Delete_Pupil(id));
    frm_Pupil* p = openPupils();
    EXPECT_EQ(status(p), "Adding a new Pupil");
    EXPECT_TRUE(p->Pupil_Changed);
    EXPECT_EQ(p->DressLabels[1]->text(), "Tutu :");
    EXPECT_EQ(p->DressLabels[2]->text(), "Dress 3 :");
    p->cmd_Cancel->click();
    boxes.queueAnswer(1);
    p->cmd_Next->click();
    EXPECT_EQ(lastBox(), "There are no records");
}

TEST_F(PupilScreenTest, OpenedFromTheMainMenuWithItsHelpPage) {
    Glob_Settings.Default_DB = path;
    auto* menu = ui::screen<frm_Main_Menu>();
    open(menu);
    auto* button = menu->findChild<QPushButton*>(QStringLiteral("cmd_Pupils"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    Glob_Pupil_Id = school.dan;
    QTest::mouseClick(button, Qt::LeftButton);
    auto* p = static_cast<frm_Pupil*>(ui::findScreen(QStringLiteral("frm_Pupil")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->txt_First_Name->text(), "Alice"); // the menu resets the hand-over
    // The help page ships in the help folder under the screen's context.
    const QString page = QStringLiteral(BREVALTO_HELP_DIR "/1270.html");
    ASSERT_TRUE(QFile::exists(page));
    QDir(tempPath(QStringLiteral("help"))).mkpath(QStringLiteral("."));
    QFile::copy(page, tempPath(QStringLiteral("help/1270.html")));
    ui::setHelpFolder(tempPath(QStringLiteral("help")));
    p->mnu_Help->trigger();
    EXPECT_TRUE(ui::shownHelpPage().endsWith(QStringLiteral("1270.html")));
    ui::closeHelp();
    // The close box leaves as Exit does: the pending edit is asked about
    // and the menu comes back.
    open(p);
    typeOnTab(p, 1, p->txt_Medical, QStringLiteral("Cough"), p->txt_Special_Needs);
    ASSERT_TRUE(p->Pupil_Changed);
    boxes.queueAnswer(7);
    p->close();
    flushEvents();
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Pupil")), nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(value(QStringLiteral("SELECT Pupil_Medical FROM Pupils WHERE Pupil_id = %1")
                          .arg(school.alice))
                    .isNull());
    ui::endProgram();
    menu->unload();
    ui::testing::resetEnding();
    Glob_Settings = Startup_Settings();
}

// A measurement is shown as the office's locale writes numbers, so that the
// number on the screen is the one stored: in Germany "1.355" would be read
// as one thousand three hundred and fifty-five.
TEST_F(PupilScreenTest, MeasurementsShowAsTheOfficesLocaleWritesThemAndReadBack) {
    const struct {
        QLocale locale;
        const char* height; // 1.355 as shown
        const char* waist;  // 58 as shown
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "1.355", "58"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1.355", "58"},
        {QLocale::c(), "1.355", "58"},
        {QLocale(QLocale::German, QLocale::Germany), "1,355", "58"},
        {QLocale(QLocale::French, QLocale::France), "1,355", "58"},
        {QLocale(QLocale::Arabic, QLocale::Egypt), "\xd9\xa1\xd9\xab\xd9\xa3\xd9\xa5\xd9\xa5",
         "\xd9\xa5\xd9\xa8"},
    };
    const QString height =
        QStringLiteral("SELECT Pupil_Height FROM Pupil_Sizes WHERE Pupil_Id = %1")
            .arg(school.alice);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        useLocale(c.locale);
        execute(QStringLiteral("UPDATE Pupil_Sizes SET Pupil_Height = 1.355, Pupil_Waist = 58, "
                               "Pupil_Bust = Null WHERE Pupil_Id = %1")
                    .arg(school.alice));
        frm_Pupil* p = openPupils();
        EXPECT_EQ(p->TextArr[2]->text(), QString::fromUtf8(c.height));
        EXPECT_EQ(p->TextArr[4]->text(), QString::fromUtf8(c.waist));
        // Written again as shown, with another measurement changed, the
        // height stays the value it was.
        p->SSTab1->setCurrentIndex(6);
        flushEvents();
        const QString shown = p->TextArr[2]->text();
        focus(p->TextArr[2]);
        p->TextArr[2]->clear();
        p->TextArr[2]->setText(shown);
        focus(p->TextArr[3]);
        pasteAndLeave(p->TextArr[3], QStringLiteral("61"), p->TextArr[4]);
        p->cmd_Update->click();
        EXPECT_EQ(status(p), "Pupil sizes updated successfully");
        EXPECT_FLOAT_EQ(float(value(height).toDouble()), 1.355f);
        EXPECT_EQ(p->TextArr[2]->text(), QString::fromUtf8(c.height));
        p->mnu_Exit->trigger();
        flushEvents();
    }
}

} // namespace
