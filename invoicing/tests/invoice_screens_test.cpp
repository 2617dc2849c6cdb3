// The invoice screen, the invoice editor and the receipts screen on the
// fixture school, driven as the office uses them.
#include "invoicing/frm_Invoice_Lines.h"
#include "invoicing/frm_Invoices.h"
#include "invoicing/frm_Receipts.h"
#include "invoicing/invoicerules.h"
#include "people/frm_Pupil.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/data/recordsource.h"
#include "platform/db/tests/fault_vfs.h"
#include "platform/ui/colours.h"
#include "platform/ui/help.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/testing/dropdown.h"
#include "platform/ui/testing/textorder.h"
#include "screenkit/ondemandlist.h"
#include "screenkit/storedqueries.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "testsupport/days.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextLayout>

#include <functional>

namespace {

using invoicing::InvoiceAmounts;
using FS = datastore::testing::FixtureSchool;

db::Currency money(const char* text) {
    return db::Currency::fromString(QString::fromLatin1(text));
}

// The entries as they read: the marks that keep each part of an entry in
// its own direction are not seen (the test of the lines' directions looks
// at them).
QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text().remove(QChar(0x2068)).remove(QChar(0x2069));
    return texts;
}

// Where each part of a text stands when laid out in one line, as a list
// draws its entries (left to right), or in the direction the text's own
// first letter gives it, as a view that follows the text does: the
// leftmost and rightmost edges of the characters of [start, end).
std::pair<qreal, qreal> laidOut(const QString& text, qsizetype start, qsizetype end,
                                Qt::LayoutDirection direction = Qt::LeftToRight) {
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    qreal left = 1e9, right = -1e9;
    for (qsizetype i = start; i <= end; ++i) {
        const qreal x = line.cursorToX(int(i));
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return {left, right};
}

screenkit::OnDemandList* longList(QComboBox* list) {
    auto* entries = qobject_cast<screenkit::OnDemandList*>(list->model());
    EXPECT_NE(entries, nullptr);
    return entries;
}

// Whether the quick-find list's entries have been read.
bool isRead(QComboBox* list) {
    return longList(list) && longList(list)->isRead();
}

// Code that counts or searches the quick-find list reads it first.
void readAll(QComboBox* list) {
    if (longList(list))
        longList(list)->readAll();
}

// Each entry of a combo box as its text and item data.
QStringList entriesWithIds(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << QStringLiteral("%1 %2").arg(list->itemText(i)).arg(list->itemData(i).toInt());
    return texts;
}

class InvoiceScreensTest : public people_test::PeopleTest {
protected:
    void SetUp() override {
        people_test::PeopleTest::SetUp();
        Glob_Init_Globals();
    }
    void TearDown() override {
        Glob_Init_Globals();
        people_test::PeopleTest::TearDown();
    }

    template <class T> T* openOn(int family, int invoice) {
        Glob_Family_Id = family;
        Glob_Invoice_Id = invoice;
        auto* screen = ui::screen<T>();
        open(screen);
        return screen;
    }

    // Owed, paid and outstanding of an invoice, from the database.
    InvoiceAmounts amounts(int invoice) {
        return invoicing::readInvoiceAmounts(*DB_Database, invoice);
    }

    invoicing::AccountScreen* openAccount(bool receipts, int family, int invoice) {
        if (receipts)
            return openOn<frm_Receipts>(family, invoice);
        return openOn<frm_Invoices>(family, invoice);
    }

    int invoiceCount() { return int(count(QStringLiteral("SELECT COUNT(*) FROM Invoices"))); }
    int lineCount(int invoice) {
        return int(count(QStringLiteral("SELECT COUNT(*) FROM Invoice_Lines WHERE "
                                        "Inv_Line_Inv_id = %1")
                             .arg(invoice)));
    }
};

// --- The account panel and the hand-over -----------------------------------------------

// A line's parts read from left to right whatever the script of each:
// a pupil's name in Arabic letters stays before the amount, the amount
// reads as the locale writes it, and the description follows.
TEST_F(InvoiceScreensTest, AnInvoiceLineKeepsEachPartInItsOwnDirection) {
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    const QString name = QString::fromUtf8("\u0644\u064a\u0644\u0649");
    execute(QStringLiteral("UPDATE Pupils SET Pupil_FirstName = '%1' WHERE Pupil_FirstName = "
                           "'Alice'")
                .arg(name));
    auto* s = openOn<frm_Invoices>(-1, -1);
    const QString amount = QString::fromUtf8("72,10\u00a0\u20ac");
    const auto entryWith = [&](const QString& part) {
        for (int i = 0; i < s->lst_Lines->count(); ++i)
            if (s->lst_Lines->item(i)->text().contains(part))
                return i;
        return -1;
    };
    const int row = entryWith(amount);
    ASSERT_GE(row, 0);
    const QString text = s->lst_Lines->item(row)->text();
    const QString description = QStringLiteral("Alice's Ballet 1");
    ASSERT_EQ(entries(s->lst_Lines).at(row),
              name + u' ' + amount + QStringLiteral(" --- ") + description);
    const qsizetype nameAt = text.indexOf(name), amountAt = text.indexOf(amount),
                    descriptionAt = text.indexOf(description);
    const auto namePlace = laidOut(text, nameAt, nameAt + name.size());
    const auto amountPlace = laidOut(text, amountAt, amountAt + amount.size());
    const auto euro = laidOut(text, amountAt + amount.size() - 1, amountAt + amount.size());
    const auto digits = laidOut(text, amountAt, amountAt + 5);
    const auto descriptionPlace = laidOut(text, descriptionAt, descriptionAt + description.size());
    EXPECT_LE(namePlace.second, amountPlace.first);
    // Nor does the name turn the whole line right to left.
    EXPECT_LE(laidOut(text, nameAt, nameAt + name.size(), Qt::LayoutDirectionAuto).second,
              laidOut(text, amountAt, amountAt + amount.size(), Qt::LayoutDirectionAuto).first);
    EXPECT_LE(amountPlace.second, descriptionPlace.first);
    EXPECT_LE(digits.second, euro.first);

    // The lines of no pupil: the amount, then the description in Hebrew.
    const QString hebrew = QString::fromUtf8("\u05ea\u05dc\u05d1\u05d5\u05e9\u05ea");
    execute(QStringLiteral("UPDATE Invoice_Lines SET Description = '%1', Inv_Line_Pupil_id = "
                           "NULL WHERE Inv_Line_Inv_id = %2 AND Amount = 72.1")
                .arg(hebrew)
                .arg(school.invAdamsSpring));
    s->Get_Invoice_Lines();
    const int otherRow = entryWith(amount);
    ASSERT_GE(otherRow, 0);
    const QString other = s->lst_Lines->item(otherRow)->text();
    ASSERT_EQ(entries(s->lst_Lines).at(otherRow), amount + QStringLiteral(" for ") + hebrew);
    const qsizetype forAt = other.indexOf(QStringLiteral(" for "));
    EXPECT_LE(laidOut(other, other.indexOf(amount), other.indexOf(amount) + amount.size()).second,
              laidOut(other, forAt, forAt + 5).first);
    EXPECT_LE(laidOut(other, forAt, forAt + 4).second,
              laidOut(other, other.indexOf(hebrew), other.indexOf(hebrew) + hebrew.size()).first);
}

// A description the runs write, a pupil's first name in Arabic letters
// before the course, reads left to right as its words do: the name first,
// then "'s Ballett Klasse 1", not the name pulled to the end.
TEST_F(InvoiceScreensTest, ADescriptionStartingWithAnArabicNameKeepsItsOwnDirection) {
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    const QString name = QString::fromUtf8("\u0644\u064a\u0644\u0649");
    const QString rest = QStringLiteral("'s Ballett Klasse 1");
    execute(QStringLiteral("UPDATE Invoice_Lines SET Description = '%1' WHERE Inv_Line_Inv_id = "
                           "%2 AND Amount = 72.1")
                .arg(name + QStringLiteral("''s Ballett Klasse 1"))
                .arg(school.invAdamsSpring));
    auto* s = openOn<frm_Invoices>(-1, -1);
    int row = -1;
    for (int i = 0; i < s->lst_Lines->count() && row < 0; ++i)
        if (s->lst_Lines->item(i)->text().contains(rest))
            row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(entries(s->lst_Lines).at(row).endsWith(QStringLiteral(" --- ") + name + rest))
        << entries(s->lst_Lines).at(row).toStdString();
    const QString text = s->lst_Lines->item(row)->text();
    const qsizetype nameAt = text.lastIndexOf(name), restAt = text.indexOf(rest);
    const qsizetype classAt = text.indexOf(QStringLiteral("Klasse"));
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto}) {
        SCOPED_TRACE(int(direction));
        const auto namePlace = laidOut(text, nameAt, nameAt + name.size(), direction);
        const auto restPlace = laidOut(text, restAt, restAt + 3, direction);
        EXPECT_LE(namePlace.second, restPlace.first);
        EXPECT_LE(restPlace.second, laidOut(text, classAt, classAt + 6, direction).first);
    }
}

TEST_F(InvoiceScreensTest, FirstDisplayShowsTheFirstFamilyWithItsOutstandingInvoices) {
    auto* s = openOn<frm_Invoices>(-1, -1);
    EXPECT_EQ(s->txt_Family_Name->text(), "Adams");
    EXPECT_EQ(s->txt_Pupils->text(), " Alice Arthur");
    // Autumn is paid to the penny and the deposit has no lines; Spring is a
    // penny over-paid.
    ASSERT_EQ(s->lst_Invoices->count(), 1);
    EXPECT_TRUE(entries(s->lst_Invoices).at(0).endsWith("  Spring fees"));
    EXPECT_EQ(s->lst_Invoices->currentRow(), 0);
    EXPECT_EQ(s->txt_Invoice_id->text(), QString::number(school.invAdamsSpring));
    EXPECT_EQ(entries(s->lst_Lines),
              (QStringList{"Alice £72.10 --- Alice's Ballet 1", "Arthur £0.20 --- Arthur's Jazz"}));
    EXPECT_EQ(s->overallPosition(), money("-5.01"));
    EXPECT_EQ(ui::backColour(s->txt_Overall_Posn), invoicing::AccountScreen::SettledColour);

    s->chk_Show_Outstanding->click();
    EXPECT_EQ(s->lst_Invoices->count(), 3);
    s->cmd_Next_Click();
    EXPECT_EQ(s->txt_Family_Name->text(), "Brown");
    EXPECT_EQ(s->overallPosition(), money("205"));
    EXPECT_EQ(ui::backColour(s->txt_Overall_Posn), invoicing::AccountScreen::OwedColour);
    s->cmd_Last_Click();
    s->cmd_Next_Click();
    EXPECT_EQ(s->txt_Family_Name->text(), "Dyer");
    EXPECT_EQ(s->txt_Status->text(), "There are no more families");
}

TEST_F(InvoiceScreensTest, TheFamilyAndInvoiceGoBetweenTheScreensAndThePupilScreen) {
    // As the pupil screen hands over: Brown's over-paid exam invoice.
    Glob_Pupil_Id = school.bob;
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownAutumn);
    EXPECT_EQ(r->txt_Family_Name->text(), "Brown");
    EXPECT_EQ(r->selectedInvoiceId(), school.invBrownAutumn);
    // No receipt yet: one is prepared for the whole amount.
    EXPECT_EQ(r->receiptMark(), frm_Receipts::AutomaticColour);
    EXPECT_EQ(r->txt_Amount->text(), "£215.00");

    r->mnu_Other->trigger();
    flushEvents();
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Receipts")), nullptr);
    auto* i = static_cast<frm_Invoices*>(ui::findScreen(QStringLiteral("frm_Invoices")));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->txt_Family_Name->text(), "Brown");
    EXPECT_EQ(i->selectedInvoiceId(), school.invBrownAutumn);
    EXPECT_EQ(Glob_Pupil_Id, school.bob);

    // The pupil screen is the program's own (linked in by naming it here).
    ui::registerScreen(QStringLiteral("frm_Pupil"), [] { return new frm_Pupil(); });
    i->mnu_Pupils->trigger();
    flushEvents();
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Invoices")), nullptr);
    ui::Screen* pupil = ui::findScreen(QStringLiteral("frm_Pupil"));
    ASSERT_NE(pupil, nullptr);
    EXPECT_EQ(pupil->findChild<QLineEdit*>(QStringLiteral("txt_First_Name"))->text(), "Bob");
}

TEST_F(InvoiceScreensTest, ExitForgetsTheHandOver) {
    auto* s = openOn<frm_Invoices>(school.clark, school.invClarkCostume);
    EXPECT_EQ(s->txt_Family_Name->text(), "Clark");
    EXPECT_EQ(s->selectedInvoiceId(), school.invClarkCostume);
    EXPECT_EQ(entries(s->lst_Lines), (QStringList{"£10.00 for Costume hire"}));
    s->mnu_Exit_Click();
    flushEvents();
    EXPECT_EQ(Glob_Family_Id, -1);
    EXPECT_EQ(Glob_Invoice_Id, -1);
    EXPECT_EQ(Glob_Pupil_Id, -1);
}

// --- The quick-find list of families -------------------------------------------------------

// Opening reads no list of every family: the box shows the family on display
// and follows the moves; the first use reads the list, which then holds every
// family in the record source's order with the family shown selected.
TEST_F(InvoiceScreensTest, TheFamilyListIsReadWhenFirstNeeded) {
    const struct {
        bool receipts;
        int handedOver;
        const char* shown;
        int entry;
    } cases[] = {
        {false, -1, "Adams", 0},
        {false, school.clark, "Clark", 2},
        {true, -1, "Adams", 0},
        {true, school.clark, "Clark", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.receipts ? "receipts " : "invoices ") + c.shown);
        invoicing::AccountScreen* s = openAccount(c.receipts, c.handedOver, -1);
        EXPECT_FALSE(isRead(s->cmb_Names));
        EXPECT_EQ(s->txt_Family_Name->text(), c.shown);
        EXPECT_EQ(s->cmb_Names->currentText(), c.shown);

        // Moves and passing through the box do not read it.
        s->cmd_Next_Click();
        EXPECT_NE(s->txt_Family_Name->text(), c.shown);
        EXPECT_EQ(s->cmb_Names->currentText(), s->txt_Family_Name->text());
        s->cmd_Prev_Click();
        focus(s->cmb_Names);
        focus(s->lst_Invoices);
        EXPECT_FALSE(isRead(s->cmb_Names));
        EXPECT_EQ(s->txt_Family_Name->text(), c.shown);
        EXPECT_EQ(s->cmb_Names->currentText(), c.shown);

        longList(s->cmb_Names)->readAll();
        EXPECT_EQ(entriesWithIds(s->cmb_Names),
                  (QStringList{"Adams 1001", "Brown 1002", "Clark 1003", "Dyer 1004"}));
        EXPECT_TRUE(isRead(s->cmb_Names));
        EXPECT_EQ(s->cmb_Names->currentIndex(), c.entry);
        EXPECT_EQ(s->cmb_Names->currentText(), c.shown);
        s->unload();
        flushEvents();
    }
}

// F4 on the screen opened on a family reads the list from that family's
// place; moving up in the open drop-down reads the families above it, and
// the one chosen there is shown.
TEST_F(InvoiceScreensTest, F4ReadsTheFamilyListFromTheFamilyShown) {
    for (const bool receipts : {false, true}) {
        SCOPED_TRACE(receipts ? "receipts" : "invoices");
        invoicing::AccountScreen* s = openAccount(receipts, school.clark, -1);
        QComboBox* box = s->cmb_Names;
        focus(box);
        ASSERT_FALSE(isRead(box));
        QTest::keyClick(box, Qt::Key_F4);
        flushEvents();
        ASSERT_TRUE(box->view()->isVisible());
        EXPECT_EQ(entriesWithIds(box), (QStringList{"Clark 1003", "Dyer 1004"}));
        EXPECT_EQ(box->view()->currentIndex().data().toString(), "Clark");
        QTest::keyClick(box->view(), Qt::Key_Up);
        EXPECT_EQ(entriesWithIds(box),
                  (QStringList{"Adams 1001", "Brown 1002", "Clark 1003", "Dyer 1004"}));
        EXPECT_EQ(box->view()->currentIndex().data().toString(), "Brown");
        QTest::keyClick(box->view(), Qt::Key_Return);
        flushEvents();
        EXPECT_EQ(s->txt_Family_Name->text(), "Brown");
        s->unload();
        flushEvents();
    }
}

// A key, a name typed or an entry clicked in the unread list reads it and
// moves to the family chosen, keys stepping on from the family shown. A
// typed name reads the list from where the names it can match begin, so
// the entry chosen is known by the family it carries.
TEST_F(InvoiceScreensTest, KeysTypingAndClicksInTheFamilyListMoveToTheFamily) {
    enum How { KeyDown, Typed, Clicked };
    const struct {
        bool receipts;
        How how;
        const char* chosen;
        int entry;
    } cases[] = {
        {false, KeyDown, "Brown", 1}, {false, Typed, "Clark", 2}, {false, Clicked, "Dyer", 3},
        {true, KeyDown, "Brown", 1},  {true, Typed, "Clark", 2},  {true, Clicked, "Dyer", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.receipts ? "receipts " : "invoices ") + c.chosen);
        invoicing::AccountScreen* s = openAccount(c.receipts, -1, -1);
        ASSERT_EQ(s->txt_Family_Name->text(), "Adams");
        QComboBox* box = s->cmb_Names;
        focus(box);
        ASSERT_FALSE(isRead(box));
        switch (c.how) {
        case KeyDown:
            QTest::keyClick(box, Qt::Key_Down);
            break;
        case Typed:
            box->lineEdit()->selectAll();
            QTest::keyClicks(box, QStringLiteral("cl"));
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Clicked: {
            // On the box's button, as the user opens the list.
            QTest::mouseClick(box, Qt::LeftButton, {}, ui::testing::dropDownButton(box));
            flushEvents();
            // The drop-down takes a release so soon after the click that
            // opened it as the end of that click.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QAbstractItemView* view = box->view();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->model()->index(c.entry, 0)).center());
            break;
        }
        }
        flushEvents();
        EXPECT_TRUE(isRead(box));
        EXPECT_EQ(s->txt_Family_Name->text(), c.chosen);
        EXPECT_EQ(s->familyId(), 1001 + c.entry);
        EXPECT_EQ(box->itemData(box->currentIndex()).toInt(), 1001 + c.entry);
        EXPECT_EQ(box->currentText(), c.chosen);
        EXPECT_FALSE(s->txt_Pupils->text().isEmpty());
        s->unload();
        flushEvents();
    }
}

// While a receipt is being changed, a family chosen in the list is refused
// and the box goes back to the family on display, whether the choice read
// the list or found it read.
TEST_F(InvoiceScreensTest, TheReceiptsListGoesBackToTheFamilyShownWhileAReceiptIsChanged) {
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "list read" : "list unread");
        auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
        r->txt_Amount->setText(readFirst ? QStringLiteral("31") : QStringLiteral("30"));
        r->txt_Amount_LostFocus();
        ASSERT_EQ(r->receiptMark(), frm_Receipts::ChangedColour);
        EXPECT_FALSE(isRead(r->cmb_Names));
        boxes.queueAnswer(ui::AnswerOk);
        if (readFirst) {
            readAll(r->cmb_Names);
            r->selectFamilyEntry(r->cmb_Names->findText(QStringLiteral("Clark")));
        } else {
            focus(r->cmb_Names);
            QTest::keyClick(r->cmb_Names, Qt::Key_Down);
        }
        EXPECT_EQ(lastBox(), "There are changes already in progress");
        EXPECT_EQ(r->txt_Family_Name->text(), "Brown");
        EXPECT_EQ(r->cmb_Names->currentText(), "Brown");
        EXPECT_EQ(r->cmb_Names->currentIndex(), 1);
        EXPECT_EQ(r->receiptMark(), frm_Receipts::ChangedColour);
        EXPECT_EQ(r->selectedInvoiceId(), school.invBrownExam);

        // Stored, the change no longer holds the family: the key steps on
        // from the family shown.
        r->cmd_Update_Click();
        EXPECT_EQ(r->txt_Status->text(), "Receipt updated successfully");
        focus(r->cmb_Names);
        QTest::keyClick(r->cmb_Names, Qt::Key_Down);
        EXPECT_EQ(r->txt_Family_Name->text(), "Clark");
        EXPECT_EQ(r->cmb_Names->currentText(), "Clark");
        r->mnu_Exit_Click();
        flushEvents();
    }
}

// Each time the receipts screen becomes active again its list is read anew
// when next needed, and the first display runs again.
TEST_F(InvoiceScreensTest, TheReceiptsScreenReadsItsListAgainAfterBeingActiveAgain) {
    auto* r = openOn<frm_Receipts>(-1, -1);
    r->cmd_Next_Click();
    readAll(r->cmb_Names);
    EXPECT_EQ(r->cmb_Names->count(), 4);
    EXPECT_EQ(r->cmb_Names->currentText(), "Brown");

    auto* other = ui::screen<frm_Invoices>();
    open(other);
    r->activate();
    flushEvents();
    EXPECT_FALSE(isRead(r->cmb_Names));
    EXPECT_EQ(r->txt_Family_Name->text(), "Adams");
    EXPECT_EQ(r->cmb_Names->currentText(), "Adams");
    longList(r->cmb_Names)->read();
    EXPECT_EQ(r->cmb_Names->count(), 4);
    EXPECT_EQ(r->cmb_Names->currentIndex(), 0);
}

// Money Received stores the amount it prepares, as the office's locale
// writes it (with the currency's code before or after in Switzerland, the
// marks of direction in Arabic and Hebrew), in every office's locale.
TEST_F(InvoiceScreensTest, AReceiptPreparedInTheOfficesLocaleIsStored) {
    for (const char* name : {"en_GB", "en_US", "de_DE", "fr_FR", "de_CH", "it_CH", "en_CH", "ar_EG",
                             "ar_JO", "he_IL", "fa_IR", "bn_BD"}) {
        SCOPED_TRACE(name);
        useLocale(QLocale(QString::fromLatin1(name)));
        auto* r = openOn<frm_Receipts>(school.brown, school.invBrownAutumn);
        ASSERT_EQ(r->receiptMark(), frm_Receipts::AutomaticColour);
        const QString prepared = r->txt_Amount->text();
        r->cmd_Update_Click();
        EXPECT_EQ(r->txt_Status->text(), "Receipt added successfully") << prepared.toStdString();
        EXPECT_EQ(amounts(school.invBrownAutumn).paid, amounts(school.invBrownAutumn).owed);
        execute(QStringLiteral("DELETE FROM Receipts WHERE Receipt_Invoice_id = %1")
                    .arg(school.invBrownAutumn));
        r->mnu_Exit_Click();
        flushEvents();
    }
}

// A school without families: both screens open on an empty box and an
// empty list, and the buttons say there is no family.
TEST_F(InvoiceScreensTest, AnEmptySchoolOpensOnAnEmptyFamilyList) {
    for (const char* table :
         {"Receipts", "Invoice_Lines", "Tmp_Invoices", "Invoices", "Tmp_Pupils", "Register_Courses",
          "Exam_Results", "Pupil_Sizes", "Pupils", "Families"})
        execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    for (const bool receipts : {false, true}) {
        SCOPED_TRACE(receipts ? "receipts" : "invoices");
        invoicing::AccountScreen* s = openAccount(receipts, -1, -1);
        EXPECT_TRUE(s->txt_Family_Name->text().isEmpty());
        EXPECT_TRUE(s->cmb_Names->currentText().isEmpty());
        readAll(s->cmb_Names);
        EXPECT_EQ(s->cmb_Names->count(), 0);
        EXPECT_EQ(s->cmb_Names->currentIndex(), -1);
        boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Next_Click();
        EXPECT_EQ(lastBox(), "There are no families");
        EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
        s->unload();
        flushEvents();
    }
}

// --- Deleting invoices -----------------------------------------------------------------

TEST_F(InvoiceScreensTest, AnInvoiceWithReceiptsIsNotDeleted) {
    auto* s = openOn<frm_Invoices>(school.adams, school.invAdamsSpring);
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Delete_Invoice_Click();
    EXPECT_EQ(lastBox(), "There are 1 Receipts on this invoice.Please delete them and try again. ");
    EXPECT_EQ(lineCount(school.invAdamsSpring), 2);
}

TEST_F(InvoiceScreensTest, DeletingAnInvoiceTakesItsLinesAndItsReportRow) {
    execute(QStringLiteral("INSERT INTO Tmp_Invoices (Tmp_Invoice_id) VALUES (%1)")
                .arg(school.invBrownAutumn));
    auto* s = openOn<frm_Invoices>(school.brown, school.invBrownAutumn);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Delete_Invoice_Click();
    EXPECT_EQ(s->txt_Status->text(), "Deletion successful");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE Invoice_id = %1")
                        .arg(school.invBrownAutumn)),
              0);
    EXPECT_EQ(lineCount(school.invBrownAutumn), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Tmp_Invoices")), 0);
    // The first remaining invoice is selected; Brown now only has the
    // over-paid exam.
    EXPECT_EQ(s->selectedInvoiceId(), school.invBrownExam);
    EXPECT_EQ(s->overallPosition(), money("-10"));
}

TEST_F(InvoiceScreensTest, ADeletionThatFailsHalfWayLeavesInvoiceAndLines) {
    auto* s = openOn<frm_Invoices>(school.brown, school.invBrownAutumn);
    // The report work table is gone: the deletion fails after the lines.
    execute(QStringLiteral("DROP TABLE Tmp_Invoices"));
    boxes.queueAnswer(ui::AnswerYes);
    boxes.queueAnswer(ui::AnswerOk);
    const int before = invoiceCount();
    s->cmd_Delete_Invoice_Click();
    EXPECT_EQ(s->txt_Status->text(), "COULD NOT DELETE");
    EXPECT_TRUE(lastBox().startsWith("Unexpected error "));
    EXPECT_EQ(invoiceCount(), before);
    EXPECT_EQ(lineCount(school.invBrownAutumn), 2);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(InvoiceScreensTest, DeletingALine) {
    auto* s = openOn<frm_Invoices>(school.brown, school.invBrownAutumn);
    s->lst_Lines->setCurrentRow(1); // Bob's Ballet
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Delete_Line_Click();
    EXPECT_EQ(s->txt_Status->text(), "Deletion successful");
    EXPECT_EQ(entries(s->lst_Lines), (QStringList{"Bella £135.00 --- Bella's Tap 1"}));
    EXPECT_EQ(s->overallPosition(), money("125"));
}

// On a school with more families than the screen reads at first, a line
// deleted (an invoice or receipt stored) reads none of the families not read
// yet: the rows read before the write are read on after it, each stored
// family once, and the family list then holds every family in its order.
TEST_F(InvoiceScreensTest, OnALongSchoolAWriteReadsNoFamilyNotReadYet) {
    QStringList families{"Adams", "Brown", "Clark", "Dyer"};
    for (int i = 1; i <= 150; ++i) {
        families << QStringLiteral("Kent%1").arg(i, 3, 10, QLatin1Char('0'));
        execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('%1')")
                    .arg(families.last()));
    }
    auto* s = openOn<frm_Invoices>(school.brown, school.invBrownAutumn);
    ASSERT_TRUE(s->data_Families->isOpen());
    std::unique_ptr<db::Recordset> before = s->data_Families->clone();
    before->moveFirst();
    ASSERT_FALSE(before->allRead());
    s->lst_Lines->setCurrentRow(1);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Delete_Line_Click();
    EXPECT_EQ(s->txt_Status->text(), "Deletion successful");
    EXPECT_FALSE(before->allRead());
    EXPECT_FALSE(s->data_Families->recordset()->allRead());
    QList<std::int32_t> seen;
    for (before->moveFirst(); !before->eof(); before->moveNext())
        seen << before->field(QStringLiteral("Family_id")).toLong();
    EXPECT_EQ(seen.size(), families.size());
    EXPECT_EQ(QSet<std::int32_t>(seen.begin(), seen.end()).size(), families.size());
    readAll(s->cmb_Names);
    QStringList listed;
    for (int i = 0; i < s->cmb_Names->count(); ++i)
        listed << s->cmb_Names->itemText(i);
    EXPECT_EQ(listed, families);
    EXPECT_EQ(s->familyId(), school.brown);
}

// Another user changes a line of the invoice on show, or gives it a line,
// after it was shown (also while the question is open): neither Delete
// Invoice nor Delete Line deletes anything, the user is told and sees the
// invoice as now stored; deleted again from there, it goes.
TEST_F(InvoiceScreensTest, AnInvoiceOrLineAnotherUserChangedIsNotDeletedUnseen) {
    const QString conflict = db::engineError(db::err::WriteConflict).description();
    const QString bella = QStringLiteral("Bella £135.00 --- Bella's Tap 1");
    const QString changed = QStringLiteral("UPDATE Invoice_Lines SET Amount = 120 WHERE "
                                           "Invoice_Line_id = %1")
                                .arg(school.lineBobBallet);
    const QString added = QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, "
                                         "Inv_Line_Type, Description, Amount) VALUES (%1, 6, "
                                         "'Late fee', 5)")
                              .arg(school.invBrownAutumn);
    const struct {
        const char* what;
        bool wholeInvoice;
        bool whileAsked; // the change comes while the question is open
        QString theirs;
        QString undo;
        QStringList shown; // the lines shown afterwards
    } cases[] = {
        {"invoice, line changed",
         true,
         false,
         changed,
         QStringLiteral("UPDATE Invoice_Lines SET Amount = 80 WHERE Invoice_Line_id = %1")
             .arg(school.lineBobBallet),
         {bella, QStringLiteral("Bob £120.00 --- Bob's Ballet 1")}},
        {"invoice, line changed while asked",
         true,
         true,
         changed,
         QStringLiteral("UPDATE Invoice_Lines SET Amount = 80 WHERE Invoice_Line_id = %1")
             .arg(school.lineBobBallet),
         {bella, QStringLiteral("Bob £120.00 --- Bob's Ballet 1")}},
        {"invoice, line added",
         true,
         false,
         added,
         QStringLiteral("DELETE FROM Invoice_Lines WHERE Description = 'Late fee'"),
         {bella, QStringLiteral("Bob £80.00 --- Bob's Ballet 1"),
          QStringLiteral("£5.00 for Late fee")}},
        {"invoice, line added while asked",
         true,
         true,
         added,
         QStringLiteral("DELETE FROM Invoice_Lines WHERE Description = 'Late fee'"),
         {bella, QStringLiteral("Bob £80.00 --- Bob's Ballet 1"),
          QStringLiteral("£5.00 for Late fee")}},
        {"line changed",
         false,
         false,
         changed,
         QStringLiteral("UPDATE Invoice_Lines SET Amount = 80 WHERE Invoice_Line_id = %1")
             .arg(school.lineBobBallet),
         {bella, QStringLiteral("Bob £120.00 --- Bob's Ballet 1")}},
        {"line changed while asked",
         false,
         true,
         changed,
         QStringLiteral("UPDATE Invoice_Lines SET Amount = 80 WHERE Invoice_Line_id = %1")
             .arg(school.lineBobBallet),
         {bella, QStringLiteral("Bob £120.00 --- Bob's Ballet 1")}},
    };
    const int invoices = invoiceCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* s = openOn<frm_Invoices>(school.brown, school.invBrownAutumn);
        ASSERT_EQ(s->selectedInvoiceId(), school.invBrownAutumn);
        ASSERT_EQ(entries(s->lst_Lines),
                  (QStringList{bella, QStringLiteral("Bob £80.00 --- Bob's Ballet 1")}));
        s->lst_Lines->setCurrentRow(1);
        const int lines = c.shown.size();
        {
            db::Workspace other;
            db::Database& theirs = other.openDatabase(path);
            const auto change = [&] { theirs.execute(c.theirs, db::dbFailOnError); };
            boxes.clear();
            if (c.whileAsked) {
                boxes.queueAnswerWhileShown(ui::AnswerYes, change);
            } else {
                change();
                boxes.queueAnswer(ui::AnswerYes);
            }
            boxes.queueAnswer(ui::AnswerOk);
            if (c.wholeInvoice)
                s->cmd_Delete_Invoice_Click();
            else
                s->cmd_Delete_Line_Click();
            other.close();
        }
        EXPECT_EQ(lastBox(), conflict);
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        EXPECT_EQ(s->txt_Status->text(), "COULD NOT DELETE");
        EXPECT_EQ(invoiceCount(), invoices);
        EXPECT_EQ(lineCount(school.invBrownAutumn), lines);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoice_Lines WHERE Amount = 120")),
                  c.theirs == changed ? 1 : 0);
        EXPECT_EQ(s->selectedInvoiceId(), school.invBrownAutumn);
        EXPECT_EQ(entries(s->lst_Lines), c.shown);
        EXPECT_EQ(DB_Workspace->transactionLevel(), 0);

        s->mnu_Exit_Click();
        flushEvents();
        execute(c.undo);
    }

    // From what is then shown, the line goes, and then the invoice.
    auto* s = openOn<frm_Invoices>(school.brown, school.invBrownAutumn);
    s->lst_Lines->setCurrentRow(1);
    execute(changed);
    boxes.clear();
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Delete_Line_Click();
    ASSERT_EQ(s->txt_Status->text(), "COULD NOT DELETE");
    s->lst_Lines->setCurrentRow(1);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Delete_Line_Click();
    EXPECT_EQ(s->txt_Status->text(), "Deletion successful");
    EXPECT_EQ(entries(s->lst_Lines), QStringList{bella});
    execute(added);
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Delete_Invoice_Click();
    ASSERT_EQ(s->txt_Status->text(), "COULD NOT DELETE");
    EXPECT_EQ(lineCount(school.invBrownAutumn), 2);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Delete_Invoice_Click();
    EXPECT_EQ(s->txt_Status->text(), "Deletion successful");
    EXPECT_EQ(invoiceCount(), invoices - 1);
    EXPECT_EQ(lineCount(school.invBrownAutumn), 0);
    EXPECT_EQ(boxes.pendingAnswers(), 0);
}

// --- The invoice editor ------------------------------------------------------------------

class InvoiceEditorTest : public InvoiceScreensTest {
protected:
    frm_Invoice_Lines* editor(int family, int invoice, int line) {
        auto* e = ui::screen<frm_Invoice_Lines>();
        e->load();
        std::int32_t f = family, i = invoice, l = line;
        QString name = QStringLiteral("Family"), address = QStringLiteral("Street");
        bool ok = false;
        e->fIL_Display_Invoice(f, name, address, i, l, ok);
        EXPECT_TRUE(ok);
        open(e);
        return e;
    }
    struct StoredLine {
        int kind = -1;
        db::Value pupil, course, activity, amount;
        QString description;
    };
    StoredLine lastLine() {
        auto rs = DB_Database->openRecordset(
            QStringLiteral("SELECT * FROM Invoice_Lines ORDER BY Invoice_Line_id DESC"),
            db::RecordsetType::Snapshot);
        StoredLine l;
        l.kind = rs->field(QStringLiteral("Inv_Line_Type")).toLong();
        l.pupil = rs->field(QStringLiteral("Inv_Line_Pupil_id"));
        l.course = rs->field(QStringLiteral("Inv_Line_Course_id"));
        l.activity = rs->field(QStringLiteral("Inv_Line_Exam_id"));
        l.amount = rs->field(QStringLiteral("Amount"));
        l.description = rs->field(QStringLiteral("Description")).toString();
        return l;
    }
    // A line of the invoice written as a run or an earlier edit left it.
    int addLine(int invoice, const char* amount, const char* description) {
        db::QueryDef insert = DB_Database->queryDef(QStringLiteral("Qry_Insert_Invoice_Line"));
        insert.setParameter(QStringLiteral("par_Invoice_Id"), db::Value::fromLong(invoice));
        insert.setParameter(QStringLiteral("par_Pupil_id"), db::Value::null());
        insert.setParameter(QStringLiteral("par_Course_id"), db::Value::null());
        insert.setParameter(QStringLiteral("par_Activity_id"), db::Value::null());
        insert.setParameter(QStringLiteral("par_Type"),
                            db::Value::fromByte(invoicing::Line_Type_Family_Other));
        insert.setParameter(QStringLiteral("par_Amount"), db::Value(money(amount)));
        insert.setParameter(QStringLiteral("par_Description"),
                            db::Value(QString::fromUtf8(description)));
        EXPECT_EQ(insert.execute(db::dbFailOnError), 1);
        return int(count(QStringLiteral("SELECT MAX(Invoice_Line_id) FROM Invoice_Lines")));
    }
    StoredLine line(int id) {
        auto rs = DB_Database->openRecordset(
            QStringLiteral("SELECT * FROM Invoice_Lines WHERE Invoice_Line_id = %1").arg(id),
            db::RecordsetType::Snapshot);
        StoredLine l;
        l.kind = rs->field(QStringLiteral("Inv_Line_Type")).toLong();
        l.pupil = rs->field(QStringLiteral("Inv_Line_Pupil_id"));
        l.amount = rs->field(QStringLiteral("Amount"));
        l.description = rs->field(QStringLiteral("Description")).toString();
        return l;
    }
    // The keyboard as the office uses it: a key on whatever has the focus
    // (Tab, or Enter in a box, moves on and runs the leave step).
    QWidget* press(Qt::Key key) {
        QWidget* w = QApplication::focusWidget();
        EXPECT_NE(w, nullptr);
        if (w)
            QTest::keyClick(w, key);
        flushEvents();
        return QApplication::focusWidget();
    }
    // Types over the text of the box that has the focus.
    void typeHere(const QString& text) {
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr);
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    void typeLine(frm_Invoice_Lines* e, const QString& amount, const QString& description) {
        e->txt_Amount->setText(amount);
        e->txt_Amount_LostFocus();
        e->txt_Description->setText(description);
        e->txt_Description_LostFocus();
    }
};

TEST_F(InvoiceEditorTest, ANewInvoiceOfNeitherTermNorDateAndItsLines) {
    auto* e = editor(school.clark, 0, -1);
    EXPECT_EQ(e->txt_Status->text(), "Adding a new Invoice");
    EXPECT_EQ(e->lst_Terms->currentRow(), 0);
    EXPECT_EQ(e->lst_Activity_Dates->currentRow(), 0);
    EXPECT_FALSE(e->cmd_Add_Line->isEnabled());
    e->txt_Reason->setText(QStringLiteral("Shoes"));
    e->txt_Reason_LostFocus();
    e->cmd_Update_Click();
    EXPECT_EQ(e->txt_Status->text(), "Adding a new Line");
    const int invoice = e->txt_Invoice_id->text().toInt();
    ASSERT_GT(invoice, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Invoice_Generated FROM Invoices WHERE Invoice_id = %1")
                        .arg(invoice))
                  .toLong(),
              invoicing::Generated_Manual);
    EXPECT_TRUE(value(QStringLiteral("SELECT Invoice_Term_Id FROM Invoices WHERE Invoice_id = %1")
                          .arg(invoice))
                    .isNull());
    // Clark's first pupil is chosen; the course and activity lists do not
    // apply.
    EXPECT_EQ(e->lst_Pupils->currentItem()->text(), "Cara");
    EXPECT_EQ(entries(e->lst_Courses), (QStringList{"(Not Applicable)"}));

    typeLine(e, QStringLiteral("1234.56"), QStringLiteral("Ballet shoes"));
    e->cmd_Update_Line_Click();
    EXPECT_EQ(e->txt_Status->text(), "Line added successfully");
    StoredLine l = lastLine();
    EXPECT_EQ(l.kind, invoicing::Line_Type_Charge);
    EXPECT_EQ(l.pupil.toLong(), school.cara);
    EXPECT_EQ(l.amount.toCurrency(), money("1234.56"));

    // The line just added can be changed at once.
    typeLine(e, QStringLiteral("-3"), QStringLiteral("Ballet shoes"));
    EXPECT_TRUE(e->lineMarkOn());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    e->cmd_Update_Line_Click();
    EXPECT_EQ(e->txt_Status->text(), "Line updated successfully");
    l = lastLine();
    EXPECT_EQ(l.kind, invoicing::Line_Type_Pupil_Other);
    EXPECT_EQ(l.amount.toCurrency(), money("-3"));
    EXPECT_EQ(lineCount(invoice), 1);
}

TEST_F(InvoiceEditorTest, ATermInvoiceOffersThePupilsCourses) {
    auto* e = editor(school.adams, 0, -1);
    e->selectEntry(e->lst_Terms, 1); // the newest term, Spring 2025
    e->lst_Terms_LostFocus();
    e->txt_Reason->setText(QStringLiteral("Extra lessons"));
    e->txt_Reason_LostFocus();
    e->cmd_Update_Click();
    ASSERT_EQ(e->txt_Status->text(), "Adding a new Line");
    EXPECT_EQ(e->lst_Pupils->currentItem()->text(), "Alice");
    EXPECT_EQ(entries(e->lst_Courses), (QStringList{"(Blank)", "Ballet 1", "Tap 1"}));
    EXPECT_EQ(e->lst_Courses->currentRow(), 0);
    EXPECT_EQ(entries(e->lst_Activities), (QStringList{"(Not Applicable)"}));

    // "(Blank)" chosen: a positive line for the pupil is not a charge.
    typeLine(e, QStringLiteral("12.5"), QStringLiteral("Extra"));
    e->cmd_Update_Line_Click();
    EXPECT_EQ(lastLine().kind, invoicing::Line_Type_Pupil_Other);

    e->cmd_Add_Line_Click();
    e->selectEntry(e->lst_Pupils, 1);
    e->selectEntry(e->lst_Courses, 2); // Tap 1
    typeLine(e, QStringLiteral("30"), QStringLiteral("Tap extra"));
    e->cmd_Update_Line_Click();
    const StoredLine l = lastLine();
    EXPECT_EQ(l.kind, invoicing::Line_Type_Course);
    EXPECT_EQ(l.course.toLong(), school.tap);
    EXPECT_EQ(l.pupil.toLong(), school.alice);
}

// The lines of Money Received's invoices and receipts and of the invoice
// editor's activity dates and activities, in the offices whose dates run
// right to left and in England: each date, amount, reason and title is
// seen as its own box shows it, the parts in the order of the line, and the
// line, the marks that keep its parts apart aside, reads as it always has
// ("16/Nov/2024  Exam fees on 16/Nov/2024"). A reason in Arabic letters
// takes no date into its run.
TEST_F(InvoiceEditorTest, ListLinesShowEachDateAmountAndNameAsItsOwnBoxShowsIt) {
    const QString reason = QString::fromUtf8("\u0631\u0633\u0648\u0645 \u0627\u0644\u0627\u0645"
                                             "\u062a\u062d\u0627\u0646");
    execute(QStringLiteral("UPDATE Invoices SET Invoice_Reason = '%1' WHERE Invoice_id = %2")
                .arg(reason)
                .arg(school.invBrownExam));
    // A line as it reads, and its parts each seen apart.
    const auto expectLine = [&](const QListWidget* list, int row, const QStringList& parts,
                                const QStringList& words) {
        QString plain = parts.first();
        for (qsizetype i = 1; i < parts.size(); ++i)
            plain += words.at(i - 1) + parts.at(i);
        EXPECT_EQ(entries(list).at(row), plain);
        EXPECT_EQ(ui::testing::partsSeenApart(list->item(row)->text(), parts), QString());
    };
    const auto day = [](const db::Value& v) {
        return ui::formatDate(v.toQDate(), Glob_Formats.Fmt_Long_Date);
    };
    for (const char* locale : {"en_GB", "ar_EG", "ar_JO", "fa_IR", "he_IL"}) {
        SCOPED_TRACE(locale);
        useLocale(QLocale(QString::fromLatin1(locale)));
        auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
        ASSERT_GE(r->lst_Invoices->count(), 2);
        for (int row = 0; row < r->lst_Invoices->count(); ++row) {
            const int id = r->lst_Invoices->item(row)->data(Qt::UserRole).toInt();
            const auto rs = DB_Database->openRecordset(
                QStringLiteral("SELECT * FROM Invoices WHERE Invoice_id = %1").arg(id),
                db::RecordsetType::Snapshot);
            QStringList parts = {day(rs->field(QStringLiteral("Invoice_Date"))),
                                 rs->field(QStringLiteral("Invoice_Reason")).toString()};
            const db::Value activity = rs->field(QStringLiteral("Invoice_Activity_Date"));
            if (!activity.isNull())
                parts << day(activity);
            expectLine(r->lst_Invoices, row, parts, {QStringLiteral("  "), QStringLiteral(" on ")});
        }
        ASSERT_EQ(r->selectedInvoiceId(), school.invBrownExam);
        ASSERT_GE(r->lst_Receipts->count(), 1);
        for (int row = 0; row < r->lst_Receipts->count(); ++row) {
            const int id = r->lst_Receipts->item(row)->data(Qt::UserRole).toInt();
            const auto rs = DB_Database->openRecordset(
                QStringLiteral("SELECT * FROM Receipts WHERE Receipt_id = %1").arg(id),
                db::RecordsetType::Snapshot);
            expectLine(
                r->lst_Receipts, row,
                {invoicing::formatAmount(rs->field(QStringLiteral("Receipt_Amount")).toCurrency(),
                                         ui::formatLocale()),
                 day(rs->field(QStringLiteral("Receipt_Date")))},
                {QStringLiteral(" on ")});
        }
        r->mnu_Exit_Click();
        flushEvents();

        auto* e = editor(school.brown, school.invBrownExam, 0);
        const auto dates =
            screenkit::openStoredQuery(QStringLiteral("Qry_Select_Activity_Dates"), {});
        int row = 1; // after "(Blank)"
        for (; !dates->eof(); dates->moveNext()) {
            const db::Value date = dates->field(QStringLiteral("Activity_Date"));
            if (date.isNull())
                continue;
            ASSERT_LT(row, e->lst_Activity_Dates->count());
            expectLine(e->lst_Activity_Dates, row++,
                       {day(date), dates->field(QStringLiteral("Activity_Title")).toString()},
                       {QStringLiteral(" ")});
        }
        EXPECT_EQ(row, e->lst_Activity_Dates->count());
        e->selectEntry(e->lst_Pupils, 2); // Bob, entered for Ballet Grade 1 on the day
        ASSERT_GE(e->lst_Activities->count(), 2);
        expectLine(e->lst_Activities, 1,
                   {QStringLiteral("Ballet Grade 1"), data::formatValue(e->Cur_Activity_Date)},
                   {QStringLiteral(" on ")});
        // The pupil chosen starts a line: it is left unstored.
        boxes.queueAnswer(ui::AnswerNo);
        e->mnu_Exit_Click();
        flushEvents();
    }
}

TEST_F(InvoiceEditorTest, AnActivityDateInvoiceIsFoundByItsDateWhateverTheDateFormat) {
    // A long date format wider than eleven characters.
    Glob_Formats.Fmt_Long_Date = QStringLiteral("dddd d mmmm yyyy");
    auto* e = editor(school.brown, school.invBrownExam, 0);
    EXPECT_EQ(e->Activity_Date_Pos, 3); // 16 Nov 2024, after (Blank) and two later dates
    EXPECT_FALSE(e->Cur_Activity_Date.isNull());
    EXPECT_EQ(entries(e->lst_Activity_Dates).at(e->lst_Activity_Dates->currentRow()),
              "Saturday 16 November 2024 Autumn Exams");
    EXPECT_EQ(e->txt_Status->text(), "Adding a new Line");
    e->selectEntry(e->lst_Pupils, 2); // Bob
    EXPECT_EQ(entries(e->lst_Activities).mid(0, 2),
              (QStringList{"(Blank)", "Ballet Grade 1 on 16/11/2024"}));
    e->selectEntry(e->lst_Activities, 1);
    typeLine(e, QStringLiteral("0"), QStringLiteral("Exam"));
    e->cmd_Update_Line_Click();
    const StoredLine l = lastLine();
    EXPECT_EQ(l.kind, invoicing::Line_Type_Activity);
    EXPECT_EQ(l.activity.toLong(), school.balletGrade1);
    EXPECT_TRUE(l.course.isNull());
    Glob_Formats = Display_Formats();
}

TEST_F(InvoiceEditorTest, AmountsAreReadExactlyInTheUsersLocaleAndBadOnesRefused) {
    ui::setFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    auto* e = editor(school.clark, school.invClarkCostume, 0);
    e->selectEntry(e->lst_Pupils, 0);
    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused
        const char* refusal = "Invalid amount";
    };
    const Case cases[] = {
        {"12,35", "12.35"},
        {"-0,01", "-0.01"},
        {"1.234,5", "1234.5"},
        {"", nullptr},
        {"abc", nullptr},
        // The reader's own words.
        {"12.35.1", nullptr, "\"12.35.1\" is not written as numbers are written here (1.234,56)"},
        {"1000.000,00", nullptr,
         "\"1000.000,00\" is not written as numbers are written here (1.234,56)"},
        {"0.125", nullptr,
         "\"0.125\" could mean 0,125 or 125: type the number meant without a group separator"},
        {"2500.000", nullptr,
         "\"2500.000\" could mean 2500,000 or 2500000: type the number meant without a group "
         "separator"},
        {"-0,0001", nullptr, "An amount has at most 2 decimal places"},
        {"10,005", nullptr, "An amount has at most 2 decimal places"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        const int before = lineCount(school.invClarkCostume);
        if (!c.stored)
            boxes.queueAnswer(ui::AnswerOk);
        e->txt_Amount->setText(QString::fromUtf8(c.typed));
        e->txt_Description->setText(QStringLiteral("Fee"));
        e->cmd_Update_Line_Click();
        if (!c.stored) {
            EXPECT_EQ(lastBox(), c.refusal);
            EXPECT_EQ(lineCount(school.invClarkCostume), before);
            EXPECT_TRUE(e->lineMarkOn());
            continue;
        }
        EXPECT_EQ(lastLine().amount.toCurrency(), money(c.stored));
        e->cmd_Add_Line_Click();
        e->selectEntry(e->lst_Pupils, 0);
    }
    // A stored amount is shown with the locale's decimal comma.
    const int line = int(count(QStringLiteral("SELECT MIN(Invoice_Line_id) FROM Invoice_Lines "
                                              "WHERE Amount = 12.35")));
    e->Display_Line(line);
    EXPECT_EQ(e->txt_Amount->text(), "12,35");
    ui::setFormatLocale(std::nullopt);
}

TEST_F(InvoiceEditorTest, ALineOrInvoiceThatIsNoLongerStoredKeepsItsChange) {
    auto* e = editor(school.adams, school.invAdamsSpring, -1);
    const int line = int(count(QStringLiteral("SELECT MIN(Invoice_Line_id) FROM Invoice_Lines "
                                              "WHERE Inv_Line_Inv_id = %1")
                                   .arg(school.invAdamsSpring)));
    e->txt_Line_id->setText(QString::number(line));
    e->Display_Line(line);
    typeLine(e, QStringLiteral("70"), QStringLiteral("Alice's Ballet 1"));
    ASSERT_TRUE(e->lineMarkOn());
    execute(QStringLiteral("DELETE FROM Invoice_Lines WHERE Invoice_Line_id = %1").arg(line));
    e->cmd_Update_Line_Click();
    EXPECT_EQ(e->txt_Status->text(), "COULD NOT UPDATE LINE");
    EXPECT_TRUE(e->lineMarkOn());
    EXPECT_EQ(e->txt_Amount->text(), "70");

    // Likewise the invoice itself.
    e->cmd_Line_Cancel_Click();
    e->txt_Reason->setText(QStringLiteral("Spring fees and more"));
    e->txt_Reason_LostFocus();
    execute(QStringLiteral("DELETE FROM Invoice_Lines"));
    execute(QStringLiteral("DELETE FROM Receipts"));
    execute(QStringLiteral("DELETE FROM Invoices"));
    e->cmd_Update_Click();
    EXPECT_EQ(e->txt_Status->text(), "COULD NOT UPDATE INVOICE");
    EXPECT_TRUE(e->invoiceMarkOn());
}

TEST_F(InvoiceEditorTest, ASecondInvoiceWithTheSameReasonIsRefused) {
    auto* e = editor(school.adams, 0, -1);
    e->selectEntry(e->lst_Terms, 2); // Autumn 2024
    e->txt_Reason->setText(QStringLiteral("Autumn fees"));
    boxes.queueAnswer(ui::AnswerOk);
    const int before = invoiceCount();
    e->cmd_Update_Click();
    EXPECT_TRUE(lastBox().startsWith("There is already an invoice with this combination"));
    EXPECT_EQ(invoiceCount(), before);
    EXPECT_TRUE(e->invoiceMarkOn());
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    e->txt_Reason->setText(QStringLiteral("Autumn extras"));
    e->cmd_Update_Click();
    EXPECT_EQ(invoiceCount(), before + 1);
}

// A save the database refuses says so in the status box, never leaving the
// success of the save before it on show: an invoice given another's reason,
// and a line or an invoice whose save fails on a full disk.
TEST_F(InvoiceEditorTest, ASaveThatFailsDoesNotLeaveTheLastSuccessOnShow) {
    auto* e = editor(school.adams, 0, -1);
    e->selectEntry(e->lst_Terms, 2); // Autumn 2024, which has "Autumn fees"
    e->txt_Reason->setText(QStringLiteral("Autumn extras"));
    e->cmd_Update_Click();
    e->cmd_Line_Cancel_Click();
    e->txt_Notes->setText(QStringLiteral("Shoes"));
    e->txt_Notes_LostFocus();
    e->cmd_Update_Click();
    ASSERT_EQ(e->txt_Status->text(), "Invoice updated successfully");
    e->txt_Reason->setText(QStringLiteral("Autumn fees"));
    e->txt_Reason_LostFocus();
    boxes.queueAnswer(ui::AnswerOk);
    e->cmd_Update_Click();
    EXPECT_TRUE(lastBox().startsWith("There is already an invoice with this combination"));
    EXPECT_EQ(e->txt_Status->text(), "COULD NOT UPDATE INVOICE");
    EXPECT_TRUE(e->invoiceMarkOn());
    e->cmd_Cancel_Click();
    e->mnu_Exit_Click();
    flushEvents();

    DB_Close_All();
    enginetest::FaultVfs disk;
    ASSERT_TRUE(DB_Open_File(path));
    DB_Database_Name = path;
    const int id = addLine(school.invClarkCostume, "12.5", "Hire");
    e = editor(school.clark, school.invClarkCostume, id);
    e->txt_Description->setText(QStringLiteral("Hire and shoes"));
    e->txt_Description_LostFocus();
    e->cmd_Update_Line_Click();
    ASSERT_EQ(e->txt_Status->text(), "Line updated successfully");
    e->txt_Description->setText(QStringLiteral("Hire, shoes and tights"));
    e->txt_Description_LostFocus();
    disk.setBudget(0);
    boxes.queueAnswer(ui::AnswerOk);
    e->cmd_Update_Line_Click();
    EXPECT_TRUE(disk.failedOnce());
    EXPECT_EQ(e->txt_Status->text(), "COULD NOT UPDATE LINE");
    EXPECT_TRUE(e->lineMarkOn());
    e->cmd_Line_Cancel_Click();
    e->txt_Notes->setText(QStringLiteral("Tights"));
    e->txt_Notes_LostFocus();
    boxes.queueAnswer(ui::AnswerOk);
    e->cmd_Update_Click();
    EXPECT_EQ(e->txt_Status->text(), "COULD NOT UPDATE INVOICE");
    disk.unlimited();
    EXPECT_EQ(line(id).description, "Hire and shoes");
    e->cmd_Cancel_Click();
    e->mnu_Exit_Click();
    flushEvents();
    DB_Close_All();
}

TEST_F(InvoiceEditorTest, AfterACancelledAdditionNothingCanBeEditedOrSaved) {
    auto* e = editor(school.clark, 0, -1);
    e->cmd_Cancel_Click();
    EXPECT_EQ(e->txt_Status->text(), "Addition cancelled");
    boxes.queueAnswer(ui::AnswerOk);
    e->txt_Reason->setText(QStringLiteral("Shoes"));
    e->txt_Reason_LostFocus();
    EXPECT_TRUE(lastBox().startsWith("There is nothing to edit. "));
    EXPECT_EQ(e->txt_Reason->text(), "");
    // A line begun on the invoice never stored is refused when saved.
    e->cmd_Add_Line_Click();
    e->selectEntry(e->lst_Pupils, 0);
    e->txt_Amount->setText(QStringLiteral("5"));
    boxes.queueAnswer(ui::AnswerOk);
    const int before = int(count(QStringLiteral("SELECT COUNT(*) FROM Invoice_Lines")));
    e->cmd_Update_Line_Click();
    EXPECT_EQ(lastBox(), "Invalid invoice number - Please exit and try again");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoice_Lines")), before);
}

TEST_F(InvoiceEditorTest, ATermAndAnActivityDateAreNeverBothChosen) {
    auto* e = editor(school.adams, 0, -1);
    e->selectEntry(e->lst_Activity_Dates, 1);
    boxes.queueAnswer(ui::AnswerOk);
    e->selectEntry(e->lst_Terms, 1);
    EXPECT_EQ(lastBox(), "You cannot invoice for both a term and an activity date. \r\n"
                         "Choose either a term OR an activity date.");
    EXPECT_EQ(e->lst_Terms->currentRow(), 1);
    EXPECT_EQ(e->lst_Activity_Dates->currentRow(), -1);
    e->txt_Reason->setText(QStringLiteral("Spring extras"));
    e->cmd_Update_Click();
    const int invoice = e->txt_Invoice_id->text().toInt();
    EXPECT_EQ(value(QStringLiteral("SELECT Invoice_Term_Id FROM Invoices WHERE Invoice_id = %1")
                        .arg(invoice))
                  .toLong(),
              school.spring);
    EXPECT_TRUE(value(QStringLiteral("SELECT Invoice_Activity_Date FROM Invoices WHERE "
                                     "Invoice_id = %1")
                          .arg(invoice))
                    .isNull());
}

TEST_F(InvoiceEditorTest, LeavingWithChangesAsksFirst) {
    auto* e = editor(school.adams, school.invAdamsSpring, -1);
    e->txt_Notes->setText(QStringLiteral("Paid by cheque"));
    e->txt_Notes_LostFocus();
    ASSERT_TRUE(e->invoiceMarkOn());
    // Exit, Yes: the invoice is stored and the dialog stays.
    boxes.queueAnswer(ui::AnswerYes);
    e->mnu_Exit_Click();
    EXPECT_EQ(e->txt_Status->text(), "Invoice updated successfully");
    EXPECT_EQ(value(QStringLiteral("SELECT Invoice_Notes FROM Invoices WHERE Invoice_id = %1")
                        .arg(school.invAdamsSpring))
                  .toString(),
              "Paid by cheque");
    EXPECT_TRUE(e->isLoaded());
    // The close box, No: the change is dropped and the dialog goes.
    e->txt_Notes->setText(QStringLiteral("Lost"));
    e->txt_Notes_LostFocus();
    boxes.queueAnswer(ui::AnswerNo);
    QPointer<frm_Invoice_Lines> guard(e);
    e->close();
    flushEvents();
    EXPECT_TRUE(guard.isNull() || !guard->isLoaded());
    EXPECT_EQ(value(QStringLiteral("SELECT Invoice_Notes FROM Invoices WHERE Invoice_id = %1")
                        .arg(school.invAdamsSpring))
                  .toString(),
              "Paid by cheque");
}

// A change typed into a field and not yet left is a change when the dialog is
// left by Exit or by its close box, neither of which takes the focus: the
// question is asked, Yes stores it and keeps the dialog, No drops it.
TEST_F(InvoiceEditorTest, LeavingRightAfterTypingAsksFirst) {
    const int id = addLine(school.invClarkCostume, "12.5", "Hire");
    struct Case {
        bool line; // the line's description, else the invoice's notes
        bool closeBox;
        int answer;
    };
    const Case cases[] = {{true, false, ui::AnswerYes}, {true, true, ui::AnswerYes},
                          {true, false, ui::AnswerNo},  {false, false, ui::AnswerYes},
                          {false, true, ui::AnswerYes}, {false, true, ui::AnswerNo}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "line " << c.line << " close box " << c.closeBox << " answer " << c.answer);
        auto* e = editor(school.clark, school.invClarkCostume, c.line ? id : -1);
        QPointer<frm_Invoice_Lines> guard(e);
        QLineEdit* box = c.line ? e->txt_Description : e->txt_Notes;
        const QString typed = QStringLiteral("Typed %1").arg(++n);
        focus(box);
        box->selectAll();
        QTest::keyClicks(box, typed);
        ASSERT_EQ(QApplication::focusWidget(), box);
        boxes.queueAnswer(c.answer);
        if (c.closeBox)
            e->close();
        else
            e->mnu_Exit->trigger();
        flushEvents();
        ASSERT_FALSE(boxes.boxes().isEmpty());
        EXPECT_EQ(boxes.boxes().last().text,
                  QStringLiteral("You have made changes that have not been stored in the "
                                 "database.\r\nDo you wish to save the changes?"));
        const QString stored =
            c.line ? line(id).description
                   : value(QStringLiteral("SELECT Invoice_Notes FROM Invoices WHERE "
                                          "Invoice_id = %1")
                               .arg(school.invClarkCostume))
                         .toString();
        if (c.answer == ui::AnswerYes) {
            EXPECT_EQ(stored, typed);
            ASSERT_TRUE(!guard.isNull() && guard->isLoaded());
            e->mnu_Exit_Click();
            flushEvents();
        } else {
            EXPECT_NE(stored, typed);
        }
        EXPECT_TRUE(guard.isNull() || !guard->isLoaded());
        boxes.clear();
    }
}

// In the office's own locale the dates the editor shows read back: a stored
// invoice saves a new note, a new invoice and a cancelled one ask nothing
// about their dates, and leaving with no change asks nothing.
TEST_F(InvoiceEditorTest, InvoicesSaveAndLeaveQuietlyInTheOfficesLocale) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        const QString date =
            QStringLiteral("SELECT Invoice_Date FROM Invoices WHERE Invoice_id = %1");
        const QDate stored = value(date.arg(school.invAdamsSpring)).toQDate();
        auto* e = editor(school.adams, school.invAdamsSpring, -1);
        EXPECT_EQ(e->txt_Date->text(), ui::formatDate(stored, Glob_Formats.Fmt_Long_Date));
        e->txt_Notes->setText(QStringLiteral("Paid by cheque ") + locale.name());
        e->txt_Notes_LostFocus();
        e->cmd_Update_Click();
        EXPECT_EQ(e->txt_Status->text(), "Invoice updated successfully");
        EXPECT_EQ(value(date.arg(school.invAdamsSpring)).toQDate(), stored);
        e->mnu_Exit_Click();
        flushEvents();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();

        e = editor(school.clark, 0, -1);
        e->cmd_Cancel_Click();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        e->mnu_Exit_Click();
        flushEvents();
        const testsupport::DaysOfAStep days = testsupport::daysOf([&] {
            e = editor(school.clark, 0, -1);
            e->txt_Reason->setText(QStringLiteral("Shoes ") + locale.name());
            e->txt_Reason_LostFocus();
            e->cmd_Update_Click();
        });
        EXPECT_EQ(e->txt_Status->text(), "Adding a new Line");
        EXPECT_THAT(value(QStringLiteral("SELECT Invoice_Date FROM Invoices WHERE Invoice_Reason = "
                                         "'Shoes %1'")
                              .arg(locale.name()))
                        .toQDate(),
                    days.day());
        e->cmd_Line_Cancel_Click();
        e->mnu_Exit_Click();
        flushEvents();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
    }
}

TEST_F(InvoiceEditorTest, AStoredAmountIsShownWholeAndWrittenOnlyWhenChanged) {
    // Course costs worked out per minute and amounts of every width.
    for (const char* stored :
         {"1234.5678", "-12345.67", "123456.78", "72.3333", "-98765432109.8765"}) {
        SCOPED_TRACE(stored);
        const int id = addLine(school.invClarkCostume, stored, "Hire");
        auto* e = editor(school.clark, school.invClarkCostume, id);
        EXPECT_EQ(e->txt_Amount->text(), stored);
        // Leaving the amount box as it was shown is no change.
        ASSERT_EQ(QApplication::focusWidget(), e->txt_Amount);
        ASSERT_EQ(press(Qt::Key_Tab), e->txt_Description);
        EXPECT_FALSE(e->lineMarkOn());
        QTest::keyClick(e->txt_Description, Qt::Key_End);
        QTest::keyClicks(e->txt_Description, QStringLiteral(" and shoes"));
        ASSERT_EQ(press(Qt::Key_Return), e->cmd_Update_Line);
        EXPECT_TRUE(e->lineMarkOn());
        press(Qt::Key_Space);
        EXPECT_EQ(e->txt_Status->text(), "Line updated successfully");
        EXPECT_EQ(line(id).amount.toCurrency(), money(stored));
        EXPECT_EQ(line(id).description, "Hire and shoes");
        e->mnu_Exit_Click(); // nothing unsaved: no question
        flushEvents();
    }
}

// An amount reaches a line typed in the editor, bound to the stored insert
// query or written as SQL text: each way it is stored as the very amount
// given or refused, never stored as another. The refusal names the limit
// the file keeps.
TEST_F(InvoiceEditorTest, AnAmountIsStoredAsGivenOrRefusedWithTheLimitKept) {
    const char* const range = "The amount is too large: an amount lies between "
                              "-922337203685477 and 922337203685477";
    const char* const digits = "The amount cannot be stored exactly: an amount has at most "
                               "15 digits, its decimals included";
    auto* e = editor(school.clark, school.invClarkCostume, -1);
    const char* const decimals = "An amount has at most 2 decimal places";
    struct Case {
        const char* typed;
        const char* stored;  // nullptr: refused
        const char* message; // the refusal
        // Typed, an amount of more decimals than the money is shown with is
        // refused though the column holds it.
        const char* typedRefusal = nullptr;
    };
    const Case cases[] = {
        {"123456.78", "123456.78", nullptr},
        {"-12345.67", "-12345.67", nullptr},
        {"1234.5678", "1234.5678", nullptr, decimals},
        {"98765432109.8765", "98765432109.8765", nullptr, decimals},
        {"10.005", "10.005", nullptr, decimals},
        {"922337203685477", "922337203685477", nullptr},
        {"-922337203685477", "-922337203685477", nullptr},
        {"1234567890123.45", "1234567890123.45", nullptr},
        {"922337203685477.5807", nullptr, range},
        {"922337203685477.5808", nullptr, range},
        {"922337203685478", nullptr, range},
        {"-922337203685477.0001", nullptr, range},
        {"1234567890123.4567", nullptr, digits},
        {"123456789012345.6789", nullptr, digits},
        {"922337203685476.9999", nullptr, digits},
        {"100000000000.0001", nullptr, digits},
        {"1.23456", nullptr, decimals},
        {"12x", nullptr, "Invalid amount"},
    };
    const auto engineError = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const db::EngineError& error) {
            return error.number();
        }
        return 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typed.
        boxes.clear();
        e->cmd_Add_Line_Click();
        e->selectEntry(e->lst_Pupils, 0);
        focus(e->txt_Amount);
        typeHere(QString::fromLatin1(c.typed));
        ASSERT_EQ(press(Qt::Key_Return), e->txt_Description);
        typeHere(QStringLiteral("Fee"));
        ASSERT_EQ(press(Qt::Key_Return), e->cmd_Update_Line);
        const int before = lineCount(school.invClarkCostume);
        const bool typedStored = c.stored && !c.typedRefusal;
        if (!typedStored)
            boxes.queueAnswer(ui::AnswerOk);
        press(Qt::Key_Space);
        if (!typedStored) {
            EXPECT_EQ(boxes.boxTexts(), QStringList{QString::fromLatin1(
                                            c.typedRefusal ? c.typedRefusal : c.message)});
            EXPECT_EQ(lineCount(school.invClarkCostume), before);
            EXPECT_EQ(e->txt_Amount->text(), c.typed);
            EXPECT_NE(e->txt_Status->text(), "Line added successfully");
            e->cmd_Line_Cancel_Click();
        } else {
            EXPECT_EQ(e->txt_Status->text(), "Line added successfully");
            EXPECT_EQ(lastLine().amount.toCurrency(), money(c.stored));
        }
        // Bound to the stored query, and written as SQL text; a text that is
        // no number is the typist's alone.
        if (!c.stored && QString::fromLatin1(c.message) != range &&
            QString::fromLatin1(c.message) != digits)
            continue;
        bool exact = false;
        const db::Currency given = db::Currency::fromString(QString::fromLatin1(c.typed), &exact);
        const auto check = [&](const std::function<void()>& write) {
            const int lines = lineCount(school.invClarkCostume);
            const int error = engineError(write);
            if (c.stored) {
                EXPECT_EQ(error, 0);
                EXPECT_EQ(lastLine().amount.toCurrency(), money(c.stored));
            } else {
                EXPECT_TRUE(error == db::err::Overflow || error == db::err::NumericOverflow)
                    << error;
                EXPECT_EQ(lineCount(school.invClarkCostume), lines);
            }
        };
        // Past the range's end the text is no amount to bind.
        if (exact) {
            SCOPED_TRACE("bound");
            check([&] {
                db::QueryDef insert =
                    DB_Database->queryDef(QStringLiteral("Qry_Insert_Invoice_Line"));
                insert.setParameter(QStringLiteral("par_Invoice_Id"),
                                    db::Value::fromLong(school.invClarkCostume));
                for (const char* none : {"par_Pupil_id", "par_Course_id", "par_Activity_id"})
                    insert.setParameter(QString::fromLatin1(none), db::Value::null());
                insert.setParameter(QStringLiteral("par_Type"),
                                    db::Value::fromByte(invoicing::Line_Type_Family_Other));
                insert.setParameter(QStringLiteral("par_Amount"), db::Value(given));
                insert.setParameter(QStringLiteral("par_Description"),
                                    db::Value(QStringLiteral("Bound")));
                insert.execute(db::dbFailOnError);
            });
        }
        SCOPED_TRACE("SQL text");
        check([&] {
            DB_Database->execute(
                QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, "
                               "Description, Amount) VALUES (%1, 8, 'Written', %2)")
                    .arg(school.invClarkCostume)
                    .arg(QString::fromLatin1(c.typed)),
                db::dbFailOnError);
        });
    }
}

TEST_F(InvoiceEditorTest, TabbingThroughTheListsChoosesNothing) {
    // A new invoice of neither term nor activity date, entered by keyboard
    // alone: Enter moves on like Tab, and the space bar presses a button.
    auto* e = editor(school.clark, 0, -1);
    ASSERT_EQ(QApplication::focusWidget(), e->txt_Reason);
    typeHere(QStringLiteral("Shoes"));
    ASSERT_EQ(press(Qt::Key_Return), e->txt_Notes);
    ASSERT_EQ(press(Qt::Key_Return), e->lst_Terms);
    ASSERT_EQ(press(Qt::Key_Tab), e->lst_Activity_Dates);
    ASSERT_EQ(press(Qt::Key_Tab), e->cmd_Update);
    press(Qt::Key_Space);
    ASSERT_EQ(e->txt_Status->text(), "Adding a new Line");
    EXPECT_EQ(e->lst_Pupils->currentItem()->text(), "Cara");
    ASSERT_EQ(press(Qt::Key_Tab), e->cmd_Cancel);
    ASSERT_EQ(press(Qt::Key_Tab), e->lst_Pupils);
    // The two "(Not Applicable)" lists are passed through, not chosen.
    ASSERT_EQ(press(Qt::Key_Tab), e->lst_Courses);
    ASSERT_EQ(press(Qt::Key_Tab), e->lst_Activities);
    ASSERT_EQ(press(Qt::Key_Tab), e->txt_Amount);
    EXPECT_TRUE(e->lst_Courses->selectedItems().isEmpty());
    EXPECT_TRUE(e->lst_Activities->selectedItems().isEmpty());
    typeHere(QStringLiteral("25"));
    ASSERT_EQ(press(Qt::Key_Return), e->txt_Description);
    typeHere(QStringLiteral("Ballet shoes"));
    ASSERT_EQ(press(Qt::Key_Return), e->cmd_Update_Line);
    press(Qt::Key_Space);
    EXPECT_EQ(e->txt_Status->text(), "Line added successfully");
    const StoredLine l = lastLine();
    EXPECT_EQ(l.kind, invoicing::Line_Type_Charge);
    EXPECT_EQ(l.pupil.toLong(), school.cara);
    EXPECT_EQ(l.amount.toCurrency(), money("25"));
}

// --- Stored lines of every kind, passed through and changed by keyboard -----------------

// A stored line as a run, the write-off or an earlier edit left it.
struct KindCase {
    const char* name;
    int family, invoice;
    int kind;
    int pupil, course, activity; // 0: empty
    const char* amount;
    const char* description;
    int fixtureLine; // a line the fixture already holds, else 0
};

const KindCase kKindCases[] = {
    {"activity", FS::brown, FS::invBrownExam, 1, FS::bob, 0, FS::balletGrade1, "25",
     "Bob's Ballet Grade 1", FS::lineBobGrade1},
    {"activity of a pupil no longer entered", FS::brown, FS::invBrownExam, 1, FS::bella, 0,
     FS::balletGrade1, "25", "Bella's Ballet Grade 1", 0},
    {"activity expenses", FS::brown, FS::invBrownExam, 2, FS::bob, 0, FS::balletGrade1, "3",
     "Bob's Ballet Grade 1 Expenses", 0},
    {"course", FS::adams, FS::invAdamsAutumn, 3, FS::alice, FS::ballet, 0, "80.1",
     "Alice's Ballet 1", FS::lineAliceAutumn},
    {"course off the pupil's register", FS::adams, FS::invAdamsAutumn, 3, FS::alice, FS::jazz, 0,
     "20", "Alice's Jazz", 0},
    {"charge for a pupil", FS::clark, FS::invClarkCostume, 4, FS::cara, 0, 0, "15", "Shoes", 0},
    {"charge for the family", FS::adams, FS::invAdamsAutumn, 4, 0, 0, 0, "12", "Hire", 0},
    {"show expenses", FS::brown, FS::invBrownExam, 6, 0, 0, 0, "5", "Cost per Pupil Expenses", 0},
    {"pupil other", FS::adams, FS::invAdamsAutumn, 7, FS::alice, 0, 0, "9", "Extra", 0},
    {"family other", FS::clark, FS::invClarkCostume, 8, 0, 0, 0, "10", "Costume hire",
     FS::lineCostume},
    {"write-off", FS::clark, FS::invClarkAutumn, 9, 0, 0, 0, "-40", "Written off", 0},
};

class StoredLineKindsTest : public InvoiceEditorTest {
protected:
    int storedLine(const KindCase& c) {
        if (c.fixtureLine != 0)
            return c.fixtureLine;
        auto id = [](int v) { return v > 0 ? db::Value::fromLong(v) : db::Value::null(); };
        db::QueryDef insert = DB_Database->queryDef(QStringLiteral("Qry_Insert_Invoice_Line"));
        insert.setParameter(QStringLiteral("par_Invoice_Id"), db::Value::fromLong(c.invoice));
        insert.setParameter(QStringLiteral("par_Pupil_id"), id(c.pupil));
        insert.setParameter(QStringLiteral("par_Course_id"), id(c.course));
        insert.setParameter(QStringLiteral("par_Activity_id"), id(c.activity));
        insert.setParameter(QStringLiteral("par_Type"), db::Value::fromByte(std::uint8_t(c.kind)));
        insert.setParameter(QStringLiteral("par_Amount"), db::Value(money(c.amount)));
        insert.setParameter(QStringLiteral("par_Description"),
                            db::Value(QString::fromUtf8(c.description)));
        EXPECT_EQ(insert.execute(db::dbFailOnError), 1);
        return int(count(QStringLiteral("SELECT MAX(Invoice_Line_id) FROM Invoice_Lines")));
    }
    // Every column of every row of a table, as the file holds it.
    QStringList rows(const QString& sql) {
        auto rs = DB_Database->openRecordset(sql, db::RecordsetType::Snapshot);
        QStringList all;
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < rs->fieldCount(); ++i)
                row << rs->fieldName(i) + QLatin1Char('=') + rs->field(i).toString();
            all << row.join(QLatin1Char(' '));
        }
        return all;
    }
    QStringList lineRow(int id) {
        return rows(
            QStringLiteral("SELECT * FROM Invoice_Lines WHERE Invoice_Line_id = %1").arg(id));
    }
    QStringList allLines() {
        return rows(QStringLiteral("SELECT * FROM Invoice_Lines ORDER BY Invoice_Line_id"));
    }
    // Tab from the amount box once round the dialog, back to the amount box.
    void tabRound(frm_Invoice_Lines* e) {
        ASSERT_EQ(QApplication::focusWidget(), e->txt_Amount);
        QStringList passed;
        for (int i = 0; i < 40; ++i) {
            QWidget* w = press(Qt::Key_Tab);
            ASSERT_NE(w, nullptr);
            passed << w->objectName();
            if (w == e->txt_Amount)
                break;
        }
        ASSERT_EQ(QApplication::focusWidget(), e->txt_Amount) << passed.join(u',').toStdString();
        // Every list of the line was passed through.
        EXPECT_TRUE(passed.contains(QStringLiteral("lst_Courses")));
        EXPECT_TRUE(passed.contains(QStringLiteral("lst_Activities")));
    }
};

TEST_F(StoredLineKindsTest, PassingThroughAStoredLineOfEveryKindChangesNothing) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        const int id = storedLine(c);
        const QStringList before = allLines();
        boxes.clear();
        auto* e = editor(c.family, c.invoice, id);
        tabRound(e);
        // Enter moves on like Tab.
        ASSERT_EQ(press(Qt::Key_Return), e->txt_Description);
        ASSERT_EQ(press(Qt::Key_Return), e->cmd_Update_Line);
        EXPECT_FALSE(e->lineMarkOn());
        EXPECT_FALSE(e->invoiceMarkOn());
        // Exit asks nothing and leaves; nothing was written.
        QPointer<frm_Invoice_Lines> guard(e);
        e->mnu_Exit->trigger();
        flushEvents();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(guard.isNull() || !guard->isLoaded());
        EXPECT_EQ(allLines(), before);
    }
}

TEST_F(StoredLineKindsTest, ChangingOnlyTheTextOrAmountKeepsEveryKind) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        const int id = storedLine(c);
        auto* e = editor(c.family, c.invoice, id);
        tabRound(e);
        ASSERT_EQ(press(Qt::Key_Tab), e->txt_Description);
        QTest::keyClick(e->txt_Description, Qt::Key_End);
        QTest::keyClicks(e->txt_Description, QStringLiteral(" (copy)"));
        ASSERT_EQ(press(Qt::Key_Return), e->cmd_Update_Line);
        EXPECT_TRUE(e->lineMarkOn());
        press(Qt::Key_Space);
        EXPECT_EQ(e->txt_Status->text(), "Line updated successfully");
        StoredLine l = line(id);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.description, QString::fromUtf8(c.description) + QStringLiteral(" (copy)"));
        const auto refs = [&] {
            return rows(QStringLiteral("SELECT Inv_Line_Pupil_id, Inv_Line_Course_id, "
                                       "Inv_Line_Exam_id FROM Invoice_Lines WHERE "
                                       "Invoice_Line_id = %1")
                            .arg(id));
        };
        const QStringList references = refs();
        EXPECT_EQ(references,
                  QStringList{QStringLiteral("Inv_Line_Pupil_id=%1 Inv_Line_Course_id=%2 "
                                             "Inv_Line_Exam_id=%3")
                                  .arg(c.pupil ? QString::number(c.pupil) : QString())
                                  .arg(c.course ? QString::number(c.course) : QString())
                                  .arg(c.activity ? QString::number(c.activity) : QString())});
        // A new amount of the same sign decides nothing either.
        focus(e->txt_Amount);
        typeHere(money(c.amount).units > 0 ? QStringLiteral("7.25") : QStringLiteral("-7.25"));
        ASSERT_EQ(press(Qt::Key_Return), e->txt_Description);
        ASSERT_EQ(press(Qt::Key_Return), e->cmd_Update_Line);
        press(Qt::Key_Space);
        EXPECT_EQ(e->txt_Status->text(), "Line updated successfully");
        l = line(id);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.amount.toCurrency().units, money(c.amount).units > 0 ? 72500 : -72500);
        EXPECT_EQ(refs(), references);
        e->mnu_Exit_Click();
        flushEvents();
    }
}

TEST_F(StoredLineKindsTest, TheKindIsWorkedOutAgainWhenWhatDecidesItChanges) {
    // A charge made a credit is no longer a charge.
    const int charge = storedLine(kKindCases[5]);
    auto* e = editor(FS::clark, FS::invClarkCostume, charge);
    focus(e->txt_Amount);
    typeHere(QStringLiteral("-15"));
    ASSERT_EQ(press(Qt::Key_Return), e->txt_Description);
    e->cmd_Update_Line_Click();
    EXPECT_EQ(line(charge).kind, invoicing::Line_Type_Pupil_Other);
    EXPECT_EQ(line(charge).pupil.toLong(), FS::cara);
    e->mnu_Exit_Click();
    flushEvents();
    // A course line given another course.
    e = editor(FS::adams, FS::invAdamsAutumn, FS::lineAliceAutumn);
    ASSERT_EQ(entries(e->lst_Courses), (QStringList{"(Blank)", "Ballet 1", "Tap 1"}));
    focus(e->lst_Courses);
    e->selectEntry(e->lst_Courses, 2);
    focus(e->txt_Amount);
    EXPECT_TRUE(e->lineMarkOn());
    e->cmd_Update_Line_Click();
    EXPECT_EQ(e->txt_Status->text(), "Line updated successfully");
    EXPECT_EQ(line(FS::lineAliceAutumn).kind, invoicing::Line_Type_Course);
    EXPECT_EQ(value(QStringLiteral("SELECT Inv_Line_Course_id FROM Invoice_Lines WHERE "
                                   "Invoice_Line_id = %1")
                        .arg(FS::lineAliceAutumn))
                  .toLong(),
              FS::tap);
}

// The line just added is the one shown, so a further change is written to it
// and to no other line, also when the dialog first showed another line.
TEST_F(StoredLineKindsTest, AFollowUpChangeGoesToTheLineJustAdded) {
    auto* e = editor(FS::adams, FS::invAdamsAutumn, FS::lineArthurAutumn);
    for (const char* description : {"Extra class", "Second extra"}) {
        SCOPED_TRACE(description);
        const QStringList before = allLines();
        e->cmd_Add_Line_Click();
        e->selectEntry(e->lst_Pupils, 1); // Alice
        typeLine(e, QStringLiteral("6"), QString::fromLatin1(description));
        e->cmd_Update_Line_Click();
        ASSERT_EQ(e->txt_Status->text(), "Line added successfully");
        const int added = int(count(QStringLiteral("SELECT Invoice_Line_id FROM Invoice_Lines "
                                                   "WHERE Description = '%1'")
                                        .arg(QLatin1String(description))));
        EXPECT_EQ(e->txt_Line_id->text().toInt(), added);
        QStringList expected = before;
        expected << lineRow(added);
        ASSERT_EQ(allLines(), expected);
        // Changed at once: only the new line takes the change.
        typeLine(e, QStringLiteral("6.5"), QString::fromLatin1(description));
        e->cmd_Update_Line_Click();
        EXPECT_EQ(e->txt_Status->text(), "Line updated successfully");
        EXPECT_EQ(line(added).amount.toCurrency(), money("6.5"));
        expected.removeLast();
        expected << lineRow(added);
        EXPECT_EQ(allLines(), expected);
    }
}

// A stored invoice shows its own term (or date, or neither), so a change of
// its notes alone writes back the same term and date.
TEST_F(StoredLineKindsTest, AStoredInvoiceShowsItsOwnTermAndKeepsItOnANotesChange) {
    const struct {
        int family, invoice;
        const char* shownTerm; // the chosen entry of the term list
    } cases[] = {
        {FS::adams, FS::invAdamsAutumn, "Autumn 2024"},
        {FS::adams, FS::invAdamsSpring, "Spring 2025"},
        {FS::brown, FS::invBrownExam, "(Blank)"},
        {FS::clark, FS::invClarkCostume, "(Blank)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.invoice);
        const auto kept = [&] {
            return rows(QStringLiteral("SELECT Invoice_Family_id, Invoice_Term_id, "
                                       "Invoice_Activity_Date, Invoice_Reason FROM Invoices "
                                       "WHERE Invoice_id = %1")
                            .arg(c.invoice));
        };
        const QStringList before = kept();
        auto* e = editor(c.family, c.invoice, -1);
        ASSERT_NE(e->lst_Terms->currentItem(), nullptr);
        EXPECT_TRUE(e->lst_Terms->currentItem()->isSelected());
        EXPECT_EQ(e->lst_Terms->currentItem()->text(), c.shownTerm);
        const db::Value term =
            value(QStringLiteral("SELECT Invoice_Term_id FROM Invoices WHERE Invoice_id = %1")
                      .arg(c.invoice));
        EXPECT_EQ(e->lst_Terms->currentItem()->data(Qt::UserRole).toInt(),
                  term.isNull() ? 0 : term.toLong());
        focus(e->txt_Notes);
        typeHere(QStringLiteral("Notes only"));
        ASSERT_EQ(press(Qt::Key_Return), e->cmd_Update);
        press(Qt::Key_Space);
        EXPECT_EQ(e->txt_Status->text(), "Invoice updated successfully");
        EXPECT_EQ(kept(), before);
        EXPECT_EQ(value(QStringLiteral("SELECT Invoice_Notes FROM Invoices WHERE Invoice_id = %1")
                            .arg(c.invoice))
                      .toString(),
                  "Notes only");
        e->mnu_Exit_Click();
        flushEvents();
    }
}

TEST_F(InvoiceEditorTest, AChangeOverAnotherUsersChangeIsRefusedAndTheRowShownAsItIsNow) {
    const QString conflict = QStringLiteral(
        "The database engine stopped the process because you and another user are attempting "
        "to change the same data at the same time.");
    const int id = addLine(school.invClarkCostume, "10", "Hire");
    auto* e = editor(school.clark, school.invClarkCostume, id);
    typeLine(e, QStringLiteral("12"), QStringLiteral("Hire"));
    ASSERT_TRUE(e->lineMarkOn());
    // Meanwhile another user changes the amount.
    execute(
        QStringLiteral("UPDATE Invoice_Lines SET Amount = 11 WHERE Invoice_Line_id = %1").arg(id));
    boxes.queueAnswer(ui::AnswerOk);
    e->cmd_Update_Line_Click();
    EXPECT_EQ(lastBox(), conflict);
    EXPECT_EQ(e->txt_Status->text(), "COULD NOT UPDATE LINE");
    EXPECT_EQ(line(id).amount.toCurrency(), money("11"));
    EXPECT_EQ(e->txt_Amount->text(), "11");
    EXPECT_FALSE(e->lineMarkOn());
    // Changed again from what is now shown, it is stored.
    typeLine(e, QStringLiteral("12"), QStringLiteral("Hire"));
    e->cmd_Update_Line_Click();
    EXPECT_EQ(e->txt_Status->text(), "Line updated successfully");
    EXPECT_EQ(line(id).amount.toCurrency(), money("12"));

    // Likewise the invoice.
    e->txt_Notes->setText(QStringLiteral("Mine"));
    e->txt_Notes_LostFocus();
    execute(QStringLiteral("UPDATE Invoices SET Invoice_Notes = 'Theirs' WHERE Invoice_id = %1")
                .arg(school.invClarkCostume));
    boxes.queueAnswer(ui::AnswerOk);
    e->cmd_Update_Click();
    EXPECT_EQ(lastBox(), conflict);
    EXPECT_EQ(e->txt_Status->text(), "COULD NOT UPDATE INVOICE");
    EXPECT_EQ(e->txt_Notes->text(), "Theirs");
    EXPECT_FALSE(e->invoiceMarkOn());
}

TEST_F(InvoiceScreensTest, TheEditorOpensOverTheInvoiceScreenWhichThenShowsTheNewInvoice) {
    auto* s = openOn<frm_Invoices>(school.clark, -1);
    s->chk_Show_Outstanding->click(); // every invoice: Autumn and Costume
    ASSERT_EQ(s->lst_Invoices->count(), 2);
    boxes.queueDialog([](ui::Screen& screen) {
        auto& e = static_cast<frm_Invoice_Lines&>(screen);
        e.txt_Reason->setText(QStringLiteral("Exam entry"));
        e.cmd_Update_Click();
        e.txt_Amount->setText(QStringLiteral("18"));
        e.txt_Description->setText(QStringLiteral("Entry fee"));
        e.cmd_Update_Line_Click();
        e.mnu_Exit_Click();
    });
    s->cmd_Add_Invoice_Click();
    flushEvents();
    // The new invoice, dated today, heads the list and is selected.
    ASSERT_EQ(s->lst_Invoices->count(), 3);
    EXPECT_TRUE(entries(s->lst_Invoices).at(0).endsWith("  Exam entry"));
    EXPECT_EQ(s->lst_Invoices->currentRow(), 0);
    EXPECT_EQ(entries(s->lst_Lines), (QStringList{"Cara £18.00 --- Entry fee"}));
    EXPECT_EQ(s->overallPosition(), money("18"));
}

// --- The receipts screen -----------------------------------------------------------------

TEST_F(InvoiceScreensTest, APreparedReceiptIsStoredForTheWholeOutstandingAmount) {
    auto* r = openOn<frm_Receipts>(school.brown, -1);
    // Brown's newest outstanding invoice is the over-paid exam.
    EXPECT_EQ(r->selectedInvoiceId(), school.invBrownExam);
    EXPECT_EQ(r->txt_Outstanding->text(), "(£10.00)");
    r->selectInvoiceEntry(1); // Autumn, never paid: selected by hand, nothing prepared
    EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
    EXPECT_EQ(r->txt_Outstanding->text(), "£215.00");
    EXPECT_EQ(ui::backColour(r->txt_Outstanding), invoicing::AccountScreen::OwedColour);
    r->cmd_Add_Click();
    EXPECT_EQ(r->txt_Amount->text(), "£215.00");
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "Receipt added successfully");
    EXPECT_EQ(amounts(school.invBrownAutumn).outstanding(), db::Currency{});
    EXPECT_EQ(r->overallPosition(), money("-10"));
}

TEST_F(InvoiceScreensTest, ARefusedInvoiceClickCannotSendAReceiptToTheWrongInvoice) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    ASSERT_EQ(r->Shown_Invoice_Id, school.invBrownExam);
    // The user changes the exam receipt's amount...
    r->txt_Amount->setText(QStringLiteral("30"));
    r->txt_Amount_LostFocus();
    ASSERT_EQ(r->receiptMark(), frm_Receipts::ChangedColour);
    // ...then clicks the other invoice, which the gate refuses.
    boxes.queueAnswer(ui::AnswerOk);
    r->lst_Invoices->setCurrentRow(1);
    EXPECT_EQ(lastBox(), "There are changes already in progress");
    // The list is back on the invoice whose totals are shown.
    EXPECT_EQ(r->selectedInvoiceId(), school.invBrownExam);
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "Receipt updated successfully");
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("30"));
    EXPECT_FALSE(amounts(school.invBrownAutumn).hasReceipts);

    // Even were the list moved behind the screen's back, the receipt is
    // refused rather than stored against an invoice not shown.
    r->txt_Amount->setText(QStringLiteral("31"));
    r->txt_Amount_LostFocus();
    {
        const QSignalBlocker blocker(r->lst_Invoices);
        r->lst_Invoices->setCurrentRow(1);
    }
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "Invalid Invoice Selected");
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("30"));
    EXPECT_FALSE(amounts(school.invBrownAutumn).hasReceipts);
}

TEST_F(InvoiceScreensTest, AnUpdateThatChangesNoRowIsNotReportedAsDone) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    r->txt_Amount->setText(QStringLiteral("30"));
    r->txt_Amount_LostFocus();
    execute(QStringLiteral("DELETE FROM Receipts"));
    boxes.queueAnswer(ui::AnswerOk);
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "COULD NOT UPDATE RECEIPT");
    EXPECT_EQ(r->receiptMark(), frm_Receipts::ChangedColour);
}

TEST_F(InvoiceScreensTest, AReceiptChangedByAnotherUserIsNotWrittenOver) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    const int receipt = r->txt_Receipt_id->text().toInt();
    ASSERT_GT(receipt, 0);
    r->txt_Amount->setText(QStringLiteral("30"));
    r->txt_Amount_LostFocus();
    execute(QStringLiteral("UPDATE Receipts SET Receipt_Notes = 'by phone' WHERE Receipt_id = %1")
                .arg(receipt));
    boxes.queueAnswer(ui::AnswerOk);
    r->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "The database engine stopped the process because you and another user "
                         "are attempting to change the same data at the same time.");
    EXPECT_EQ(r->txt_Status->text(), "COULD NOT UPDATE RECEIPT");
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("35"));
    // The receipt as it now is, nothing pending.
    EXPECT_EQ(r->txt_Pay_Notes->text(), "by phone");
    EXPECT_EQ(r->txt_Amount->text(), "£35.00");
    EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
    // Changed again from what is shown, it is stored, and the notes stay.
    r->txt_Amount->setText(QStringLiteral("30"));
    r->txt_Amount_LostFocus();
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "Receipt updated successfully");
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("30"));
    EXPECT_EQ(
        value(
            QStringLiteral("SELECT Receipt_Notes FROM Receipts WHERE Receipt_id = %1").arg(receipt))
            .toString(),
        "by phone");
}

TEST_F(InvoiceScreensTest, AReceiptLeftAloneKeepsItsStoredAmountAndTimeOfDay) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    const int receipt = r->txt_Receipt_id->text().toInt();
    execute(QStringLiteral("UPDATE Receipts SET Receipt_Amount = 35.1234, Receipt_Date = "
                           "#2024-11-20 14:35:00# WHERE Receipt_id = %1")
                .arg(receipt));
    r->Display_Receipt();
    const db::Value date = value(
        QStringLiteral("SELECT Receipt_Date FROM Receipts WHERE Receipt_id = %1").arg(receipt));
    r->txt_Pay_Notes->setText(QStringLiteral("cheque 0042"));
    r->txt_Pay_Notes_LostFocus();
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "Receipt updated successfully");
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("35.1234"));
    EXPECT_EQ(
        value(
            QStringLiteral("SELECT Receipt_Date FROM Receipts WHERE Receipt_id = %1").arg(receipt))
            .toDate(),
        date.toDate());
}

TEST_F(InvoiceScreensTest, AClickOnTheInvoiceShownDropsAPreparedReceipt) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownAutumn);
    ASSERT_EQ(r->receiptMark(), frm_Receipts::AutomaticColour);
    r->cmd_Bad_Debt_Click();
    EXPECT_EQ(r->txt_Status->text(), "Cannot write off while changes in progress");
    QListWidgetItem* shown = r->lst_Invoices->currentItem();
    ASSERT_NE(shown, nullptr);
    QTest::mouseClick(r->lst_Invoices->viewport(), Qt::LeftButton, {},
                      r->lst_Invoices->visualItemRect(shown).center());
    flushEvents();
    EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
    EXPECT_EQ(r->txt_Amount->text(), "");
    EXPECT_EQ(r->selectedInvoiceId(), school.invBrownAutumn);
    // Now the write-off is asked for.
    boxes.queueAnswer(ui::AnswerNo);
    r->cmd_Bad_Debt_Click();
    EXPECT_EQ(r->txt_Status->text(), "Write off cancelled");
}

// While a receipt is being changed another receipt is not shown: showing it
// would drop the change unasked.
TEST_F(InvoiceScreensTest, AnotherReceiptIsNotShownWhileOneIsBeingChanged) {
    auto* r = openOn<frm_Receipts>(school.adams, school.invAdamsAutumn);
    r->chk_Show_Outstanding->click(); // Autumn is paid: every invoice is listed
    r->selectInvoiceEntry(Glob_Search_List(r->lst_Invoices, school.invAdamsAutumn));
    ASSERT_EQ(r->lst_Receipts->count(), 2);
    const int first = r->txt_Receipt_id->text().toInt();
    r->txt_Amount->setText(QStringLiteral("99"));
    r->txt_Amount_LostFocus();
    boxes.queueAnswer(ui::AnswerOk);
    r->lst_Receipts->setCurrentRow(1);
    EXPECT_EQ(lastBox(), "There are changes already in progress");
    EXPECT_EQ(r->lst_Receipts->currentRow(), 0);
    EXPECT_EQ(r->txt_Receipt_id->text().toInt(), first);
    EXPECT_EQ(r->txt_Amount->text(), "99");
    // Cancelled, the stored receipt is shown again and the other can be.
    r->cmd_Cancel_Click();
    EXPECT_EQ(r->txt_Status->text(), "Change cancelled");
    EXPECT_NE(r->txt_Amount->text(), "99");
    r->lst_Receipts->setCurrentRow(1);
    EXPECT_NE(r->txt_Receipt_id->text().toInt(), first);
}

// A receipt the database cannot store says so in the status box, never
// leaving the success of the receipt stored before it on show.
TEST_F(InvoiceScreensTest, AReceiptThatCannotBeStoredDoesNotLeaveTheLastSuccessOnShow) {
    DB_Close_All();
    enginetest::FaultVfs disk;
    ASSERT_TRUE(DB_Open_File(path));
    DB_Database_Name = path;
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    const QString notes =
        QStringLiteral("SELECT Receipt_Notes FROM Receipts WHERE Receipt_Invoice_id = %1")
            .arg(school.invBrownExam);
    r->txt_Pay_Notes->setText(QStringLiteral("First"));
    r->txt_Pay_Notes_LostFocus();
    r->cmd_Update_Click();
    ASSERT_EQ(r->txt_Status->text(), "Receipt updated successfully");
    r->txt_Pay_Notes->setText(QStringLiteral("Second"));
    r->txt_Pay_Notes_LostFocus();
    disk.setBudget(0);
    boxes.queueAnswer(ui::AnswerOk);
    r->cmd_Update_Click();
    EXPECT_TRUE(disk.failedOnce());
    EXPECT_EQ(r->txt_Status->text(), "COULD NOT UPDATE RECEIPT");
    r->cmd_Cancel_Click();
    r->selectInvoiceEntry(1); // Autumn, never paid: a receipt is prepared
    r->cmd_Add_Click();
    boxes.queueAnswer(ui::AnswerOk);
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "COULD NOT ADD RECEIPT");
    disk.unlimited();
    EXPECT_EQ(value(notes).toString(), "First");
    EXPECT_EQ(amounts(school.invBrownAutumn).hasReceipts, false);
    r->cmd_Cancel_Click();
    r->mnu_Exit_Click();
    flushEvents();
    DB_Close_All();
}

TEST_F(InvoiceScreensTest, CancellingAReceipt) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    r->cmd_Cancel_Click();
    EXPECT_EQ(r->txt_Status->text(), "Nothing to cancel");
    r->cmd_Add_Click();
    ASSERT_EQ(r->receiptMark(), frm_Receipts::ChangedColour);
    r->cmd_Cancel_Click();
    EXPECT_EQ(r->txt_Status->text(), "Addition cancelled");
    EXPECT_EQ(r->txt_Amount->text(), "");
    EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("35"));
}

// A receipt another user changed after it was shown is not deleted: their
// change stays, the user is told and sees the receipt as it now is; deleted
// again from there, it goes.
TEST_F(InvoiceScreensTest, AReceiptChangedByAnotherUserIsNotDeletedUnseen) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    const int receipt = r->txt_Receipt_id->text().toInt();
    ASSERT_GT(receipt, 0);
    execute(QStringLiteral("UPDATE Receipts SET Receipt_Notes = 'by phone' WHERE Receipt_id = %1")
                .arg(receipt));
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    r->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "The database engine stopped the process because you and another user "
                         "are attempting to change the same data at the same time.");
    EXPECT_EQ(boxes.pendingAnswers(), 0);
    EXPECT_EQ(r->txt_Status->text(), "COULD NOT DELETE");
    EXPECT_EQ(
        value(
            QStringLiteral("SELECT Receipt_Notes FROM Receipts WHERE Receipt_id = %1").arg(receipt))
            .toString(),
        "by phone");
    EXPECT_EQ(r->txt_Pay_Notes->text(), "by phone");
    EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);

    boxes.queueAnswer(ui::AnswerYes);
    r->cmd_Delete_Click();
    EXPECT_EQ(r->txt_Status->text(), "Deletion successful");
    EXPECT_FALSE(amounts(school.invBrownExam).hasReceipts);
}

TEST_F(InvoiceScreensTest, DeletingReceipts) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    ASSERT_EQ(r->lst_Receipts->count(), 1);
    // Refused while a change is pending.
    r->txt_Pay_Notes->setText(QStringLiteral("x"));
    r->txt_Pay_Notes_LostFocus();
    boxes.queueAnswer(ui::AnswerOk);
    r->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "There are changes already in progress");
    r->cmd_Cancel_Click();
    // No: nothing deleted.
    boxes.queueAnswer(ui::AnswerNo);
    r->cmd_Delete_Click();
    EXPECT_EQ(r->txt_Status->text(), "Deletion cancelled");
    EXPECT_TRUE(amounts(school.invBrownExam).hasReceipts);
    // Yes: gone, "(None)" listed and nothing prepared.
    boxes.queueAnswer(ui::AnswerYes);
    r->cmd_Delete_Click();
    EXPECT_EQ(r->txt_Status->text(), "Deletion successful");
    EXPECT_FALSE(amounts(school.invBrownExam).hasReceipts);
    EXPECT_EQ(entries(r->lst_Receipts), (QStringList{"(None)"}));
    EXPECT_EQ(r->txt_Amount->text(), "");
    EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
    EXPECT_EQ(r->overallPosition(), money("240"));
    // Nothing left to delete.
    boxes.queueAnswer(ui::AnswerOk);
    r->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "There are no receipts to select");
}

TEST_F(InvoiceScreensTest, TheMethodAndTheDateOfAReceipt) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    ASSERT_EQ(r->cmb_Method->currentText(), "Cheque");
    // A method chosen marks the receipt and is offered for the next one.
    r->cmb_Method->setCurrentIndex(r->cmb_Method->findText(QStringLiteral("Debit Card")));
    r->cmb_Method_Click();
    EXPECT_EQ(r->receiptMark(), frm_Receipts::ChangedColour);
    EXPECT_EQ(r->Last_Pay_Method, "Debit Card");
    // A date that is no date is refused on leaving and marks nothing more.
    boxes.queueAnswer(ui::AnswerOk);
    r->txt_Date->setText(QStringLiteral("31/02/2025"));
    r->txt_Date_LostFocus();
    EXPECT_EQ(lastBox(), "This is not a valid date");
    EXPECT_EQ(ui::backColour(r->txt_Date), invoicing::AccountScreen::ClearColour);
    r->txt_Date->setText(QStringLiteral("12/11/2024"));
    r->txt_Date_LostFocus();
    EXPECT_EQ(ui::backColour(r->txt_Date), frm_Receipts::ChangedColour);
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "Receipt updated successfully");
    EXPECT_EQ(value(QStringLiteral("SELECT Receipt_Method FROM Receipts WHERE "
                                   "Receipt_Invoice_id = %1")
                        .arg(school.invBrownExam))
                  .toString(),
              "Debit Card");
    r->cmd_Add_Click();
    EXPECT_EQ(r->cmb_Method->currentText(), "Debit Card");
    r->cmd_Cancel_Click();
    // With nothing on display there is nothing to change.
    r->selectInvoiceEntry(1); // Autumn, no receipts, selected by hand
    ASSERT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
    boxes.queueAnswer(ui::AnswerOk);
    r->cmb_Method->setCurrentIndex(0);
    r->cmb_Method_Click();
    EXPECT_TRUE(lastBox().startsWith("There is no record to edit. "));
    EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
}

TEST_F(InvoiceScreensTest, TheInvoiceScreenOpensTheEditorForALineAnInvoiceOrAChange) {
    auto* s = openOn<frm_Invoices>(school.brown, school.invBrownAutumn);
    ASSERT_EQ(s->selectedInvoiceId(), school.invBrownAutumn);
    // Add Line: a new line is begun at once.
    boxes.queueDialog([](ui::Screen& screen) {
        auto& e = static_cast<frm_Invoice_Lines&>(screen);
        EXPECT_EQ(e.txt_Status->text(), "Adding a new Line");
        e.selectEntry(e.lst_Pupils, 0);
        e.txt_Amount->setText(QStringLiteral("-15"));
        e.txt_Description->setText(QStringLiteral("Sibling discount"));
        e.cmd_Update_Line_Click();
        e.mnu_Exit_Click();
    });
    s->cmd_Add_Line_Click();
    flushEvents();
    EXPECT_TRUE(entries(s->lst_Lines).contains("(£15.00) for Sibling discount"));
    EXPECT_EQ(s->overallPosition(), money("190"));
    // Change Invoice: the invoice shown, its notes changed.
    boxes.queueDialog([](ui::Screen& screen) {
        auto& e = static_cast<frm_Invoice_Lines&>(screen);
        EXPECT_EQ(e.txt_Reason->text(), "Autumn fees");
        e.txt_Notes->setText(QStringLiteral("Sent twice"));
        e.txt_Notes_LostFocus();
        e.cmd_Update_Click();
        e.mnu_Exit_Click();
    });
    s->cmd_Change_Invoice_Click();
    flushEvents();
    EXPECT_EQ(value(QStringLiteral("SELECT Invoice_Notes FROM Invoices WHERE Invoice_id = %1")
                        .arg(school.invBrownAutumn))
                  .toString(),
              "Sent twice");
    // Change Line: the selected line shown whole, its amount changed.
    const int row = s->lst_Lines->count() - 1;
    s->lst_Lines->setCurrentRow(row);
    const int line = s->lst_Lines->item(row)->data(Qt::UserRole).toInt();
    boxes.queueDialog([line](ui::Screen& screen) {
        auto& e = static_cast<frm_Invoice_Lines&>(screen);
        EXPECT_EQ(e.txt_Line_id->text().toInt(), line);
        e.txt_Amount->setText(QStringLiteral("81.25"));
        e.txt_Amount_LostFocus();
        e.cmd_Update_Line_Click();
        EXPECT_EQ(e.txt_Status->text(), "Line updated successfully");
        e.mnu_Exit_Click();
    });
    s->cmd_Change_Line_Click();
    flushEvents();
    EXPECT_EQ(
        value(
            QStringLiteral("SELECT Amount FROM Invoice_Lines WHERE Invoice_Line_id = %1").arg(line))
            .toCurrency(),
        money("81.25"));
}

// A typed amount that is none is refused as it is left, in the reader's own
// words where it has them (as the price boxes give them).
TEST_F(InvoiceScreensTest, BadReceiptAmountsAreRefused) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    const struct {
        const char* locale;
        const char* typed;
        const char* words;
    } cases[] = {
        {"en_GB", "ten", "This is not a valid currency"},
        {"en_GB", "--5", "This is not a valid currency"},
        {"en_GB", "1,2,3", "\"1,2,3\" is not written as numbers are written here (1,234.56)"},
        {"de_DE", "0.125",
         "\"0.125\" could mean 0,125 or 125: type the number meant without a group separator"},
        {"de_DE", "2500.000",
         "\"2500.000\" could mean 2500,000 or 2500000: type the number meant without a group "
         "separator"},
        {"de_DE", "1000.000,00",
         "\"1000.000,00\" is not written as numbers are written here (1.234,56)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale + std::string(" ") + c.typed);
        useLocale(QLocale(QString::fromLatin1(c.locale)));
        boxes.queueAnswer(ui::AnswerOk);
        r->txt_Amount->setText(QString::fromLatin1(c.typed));
        r->txt_Amount_LostFocus();
        EXPECT_EQ(lastBox(), QString::fromUtf8(c.words));
        EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
    }
    useLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Typed blank then stored: refused in the status, nothing stored.
    r->cmd_Add_Click();
    r->txt_Amount->setText(QStringLiteral("abc"));
    r->cmd_Update_Click();
    EXPECT_EQ(r->txt_Status->text(), "Invalid Amount");
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("35"));
}

// A receipt of an amount over a million is stored as prepared (to the
// ten-thousandth) or as typed, in the locale's own form: Spain and Poland
// write 3.213.102,39 with a first group of four digits, and a Swiss
// keyboard types the apostrophe for the group sign. A receipt of nothing,
// once the invoice is paid, and one of more decimals than the money shows
// are refused in words, and nothing is stored.
TEST_F(InvoiceScreensTest, AReceiptIsTakenAsPreparedOrTypedOrRefusedInWords) {
    const auto receipts = [&] {
        return int(count(QStringLiteral("SELECT Count(*) FROM Receipts WHERE "
                                        "Receipt_Invoice_id = %1")
                             .arg(school.invClarkCostume)));
    };
    const struct {
        const char* locale;
        const char* owed;
        const char* prepared;
        const char* typed;
        const char* threeDecimals;
    } cases[] = {
        {"es_ES", "3213102.39", "3213.102,39\u00a0\u20ac", "1.000.000", "10,005"},
        {"pl_PL", "3213102.3901", "3213\u00a0102,3901\u00a0z\u0142", "1000\u00a0000,00 z\u0142",
         "10,005"},
        {"de_CH", "1234.5", "1\u2019234.50\u00a0CHF", "CHF 1'000.25", "10.005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        useLocale(QLocale(QString::fromLatin1(c.locale)));
        execute(QStringLiteral("DELETE FROM Receipts WHERE Receipt_Invoice_id = %1")
                    .arg(school.invClarkCostume));
        execute(QStringLiteral("UPDATE Invoice_Lines SET Amount = %1 WHERE Invoice_Line_id = %2")
                    .arg(QString::fromLatin1(c.owed))
                    .arg(school.lineCostume));
        auto* r = openOn<frm_Receipts>(school.clark, school.invClarkCostume);
        ASSERT_EQ(r->Shown_Invoice_Id, school.invClarkCostume);
        // Typed.
        r->cmd_Add_Click();
        EXPECT_EQ(r->txt_Amount->text(), QString::fromUtf8(c.prepared));
        r->txt_Amount->setText(QString::fromUtf8(c.typed));
        r->txt_Amount_LostFocus();
        r->cmd_Update_Click();
        ASSERT_EQ(r->txt_Status->text(), "Receipt added successfully");
        const db::Currency typed = amounts(school.invClarkCostume).paid;
        EXPECT_EQ(typed, money(c.locale == std::string("de_CH") ? "1000.25" : "1000000"));
        // Prepared, and left alone.
        r->cmd_Add_Click();
        EXPECT_EQ(r->txt_Amount->text(),
                  invoicing::formatAmount(money(c.owed) - typed, ui::formatLocale()));
        r->cmd_Update_Click();
        ASSERT_EQ(r->txt_Status->text(), "Receipt added successfully");
        EXPECT_EQ(amounts(school.invClarkCostume).paid, money(c.owed));
        EXPECT_TRUE(amounts(school.invClarkCostume).isPaid());
        // Nothing is left to receive.
        r->cmd_Add_Click();
        r->cmd_Update_Click();
        EXPECT_EQ(r->txt_Status->text(),
                  QStringLiteral("A receipt of %1 is not stored: type the amount received")
                      .arg(invoicing::formatAmount(db::Currency{}, ui::formatLocale())));
        EXPECT_EQ(receipts(), 2);
        // Typed with more decimals than the money shows.
        r->txt_Amount->setText(QString::fromLatin1(c.threeDecimals));
        r->txt_Amount_LostFocus();
        r->cmd_Update_Click();
        EXPECT_EQ(r->txt_Status->text(), "An amount has at most 2 decimal places");
        EXPECT_EQ(receipts(), 2);
        r->cmd_Cancel_Click();
        r->mnu_Exit_Click();
        flushEvents();
    }
}

TEST_F(InvoiceScreensTest, WritingOffMakesTheInvoiceOweWhatWasPaid) {
    auto* r = openOn<frm_Receipts>(school.adams, school.invAdamsSpring);
    // Spring is one penny over-paid: the write-off is a credit of a penny
    // the other way.
    EXPECT_EQ(r->receiptMark(), invoicing::AccountScreen::ClearColour);
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    r->cmd_Bad_Debt_Click();
    EXPECT_EQ(
        boxes.boxTexts().first(),
        "Do You wish to have (£0.01) Written off, by raising a discount line for the amount?");
    EXPECT_EQ(lastBox(), "Outstanding amount written off");
    EXPECT_EQ(amounts(school.invAdamsSpring).outstanding(), db::Currency{});
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Invoice_Lines WHERE Inv_Line_Type = 9"))
                  .toString(),
              "Amount written off");

    r->cmd_Bad_Debt_Click(); // now settled, and so no longer listed
    EXPECT_EQ(r->txt_Status->text(), "Invalid Invoice Selected");
}

// The write-off raises a line on the invoice: neither a box closed without a
// choice nor Return alone may raise it.
TEST_F(InvoiceScreensTest, NeitherEscapeNorReturnAloneWritesOff) {
    auto* r = openOn<frm_Receipts>(school.adams, school.invAdamsSpring);
    const db::Currency owing = amounts(school.invAdamsSpring).outstanding();
    boxes.clear();
    boxes.queueAnswer(ui::ClosedWithoutChoice);
    r->cmd_Bad_Debt_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    const ui::ShownBox& question = boxes.boxes().first();
    EXPECT_EQ(question.answer, ui::AnswerNo);
    EXPECT_EQ(ui::defaultAnswer(question.style), question.safe);
    EXPECT_EQ(r->txt_Status->text(), "Write off cancelled");
    EXPECT_EQ(amounts(school.invAdamsSpring).outstanding(), owing);
}

// Every figure of the receipts screen, as stored: the selected invoice's
// total, receipts and outstanding amount ("0" with no invoice), and the
// family's position with its colour.
void expectFiguresAsStored(frm_Receipts* r, int family) {
    const QLocale locale = ui::formatLocale();
    const auto shown = [&](db::Currency amount) { return invoicing::formatAmount(amount, locale); };
    const auto invoice = r->selectedInvoiceId();
    if (invoice && *invoice > 0) {
        const InvoiceAmounts stored = invoicing::readInvoiceAmounts(*DB_Database, *invoice);
        EXPECT_EQ(r->txt_Invoice_Total->text(), stored.hasLines ? shown(stored.owed) : "0");
        EXPECT_EQ(r->txt_Receipt_Total->text(), shown(stored.paid));
        EXPECT_EQ(r->txt_Outstanding->text(), shown(stored.outstanding()));
    } else {
        EXPECT_EQ(r->txt_Invoice_Total->text(), "0");
        EXPECT_EQ(r->txt_Receipt_Total->text(), "0");
        EXPECT_EQ(r->txt_Outstanding->text(), "0");
    }
    const db::Currency position = invoicing::readFamilyPosition(*DB_Database, family);
    EXPECT_EQ(r->txt_Overall_Posn->text(), shown(position));
    EXPECT_EQ(ui::backColour(r->txt_Overall_Posn), position > db::Currency{}
                                                       ? invoicing::AccountScreen::OwedColour
                                                       : invoicing::AccountScreen::SettledColour);
}

TEST_F(InvoiceScreensTest, EveryFigureShowsTheStoredStateAfterEachChange) {
    struct Step {
        const char* name;
        int family;
        int invoice;
        std::function<void(frm_Receipts*)> change;
    };
    const Step steps[] = {
        {"a receipt added", school.brown, school.invBrownAutumn,
         [this](frm_Receipts* r) {
             r->cmd_Add_Click();
             r->txt_Amount->setText(QStringLiteral("100"));
             r->cmd_Update_Click();
             ASSERT_EQ(r->txt_Status->text(), "Receipt added successfully");
         }},
        {"a receipt changed", school.brown, school.invBrownExam,
         [this](frm_Receipts* r) {
             r->txt_Amount->setText(QStringLiteral("20"));
             r->txt_Amount_LostFocus();
             r->cmd_Update_Click();
             ASSERT_EQ(r->txt_Status->text(), "Receipt updated successfully");
         }},
        {"a receipt deleted", school.brown, school.invBrownExam,
         [this](frm_Receipts* r) {
             boxes.queueAnswer(ui::AnswerYes);
             r->cmd_Delete_Click();
             ASSERT_EQ(r->txt_Status->text(), "Deletion successful");
         }},
        {"a write-off with another invoice still owing", school.brown, school.invBrownAutumn,
         [this](frm_Receipts* r) {
             boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
             r->cmd_Bad_Debt_Click();
             ASSERT_EQ(lastBox(), "Outstanding amount written off");
         }},
        // Adams's only outstanding invoice: settled, it leaves the list.
        {"a write-off of the last invoice owing", school.adams, school.invAdamsSpring,
         [this](frm_Receipts* r) {
             boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
             r->cmd_Bad_Debt_Click();
             ASSERT_EQ(lastBox(), "Outstanding amount written off");
             ASSERT_EQ(entries(r->lst_Invoices), QStringList{"(None)"});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        auto* r = openOn<frm_Receipts>(step.family, step.invoice);
        r->cmd_Cancel_Click(); // nothing prepared: the change is the step's own
        ASSERT_EQ(r->selectedInvoiceId(), step.invoice);
        expectFiguresAsStored(r, step.family);
        step.change(r);
        expectFiguresAsStored(r, step.family);
        r->unload();
        flushEvents();
    }
}

TEST_F(InvoiceScreensTest, ADoubleClickStoresOrWritesOffOnceAndSaysSo) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownAutumn);
    ASSERT_EQ(r->txt_Amount->text(), "£215.00"); // prepared
    r->txt_Amount->setText(QStringLiteral("100"));
    r->txt_Amount_LostFocus();
    const auto doubleClick = [](QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
    };
    doubleClick(r->cmd_Update);
    EXPECT_EQ(r->txt_Status->text(), "Receipt added successfully");
    EXPECT_EQ(amounts(school.invBrownAutumn).paid, money("100"));

    // The write-off's question and its outcome once; the second click does
    // not go on to the next invoice.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    doubleClick(r->cmd_Bad_Debt);
    EXPECT_EQ(boxes.boxTexts().size(), 2) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(lastBox(), "Outstanding amount written off");
    EXPECT_EQ(amounts(school.invBrownAutumn).outstanding(), db::Currency{});
    EXPECT_EQ(amounts(school.invBrownExam).outstanding(), money("-10"));
}

TEST_F(InvoiceScreensTest, NextOwingStopsOnlyAtFamiliesThatOwe) {
    auto* r = openOn<frm_Receipts>(-1, -1);
    ASSERT_EQ(r->txt_Family_Name->text(), "Adams");
    r->cmd_Next_Owing_Click();
    EXPECT_EQ(r->txt_Family_Name->text(), "Brown");
    r->cmd_Next_Owing_Click();
    // Clark and Dyer owe nothing: the search ends on the last family.
    EXPECT_EQ(r->txt_Family_Name->text(), "Dyer");
    EXPECT_TRUE(r->txt_Status->text().startsWith("There are no more families. "));
    r->cmd_Prev_Owing_Click();
    EXPECT_EQ(r->txt_Family_Name->text(), "Brown");
    EXPECT_EQ(r->txt_Status->text(), "");
}

// In the office's own locale the dates the receipts screen shows read back:
// a stored receipt saves a new method, the date it fills in for a new
// receipt is taken (and the invoice it pays in full leaves the outstanding
// list), and leaving with no change asks nothing.
TEST_F(InvoiceScreensTest, ReceiptsSaveAndLeaveQuietlyInTheOfficesLocale) {
    // Arabic and Persian offices write their amounts in their own digits,
    // between marks that keep the text's direction.
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedKingdom),
          QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
        const QString receiptDate =
            QStringLiteral("SELECT Receipt_Date FROM Receipts WHERE Receipt_Invoice_id = %1");
        const QDate stored = value(receiptDate.arg(school.invBrownExam)).toQDate();
        EXPECT_EQ(r->txt_Date->text(), ui::formatDate(stored, Glob_Formats.Fmt_Long_Date));
        const int method = r->cmb_Method->findText(
            r->cmb_Method->currentText() == QLatin1String("Cash") ? "Cheque" : "Cash");
        r->cmb_Method->setCurrentIndex(method);
        r->cmb_Method_Click();
        r->cmd_Update_Click();
        EXPECT_EQ(r->txt_Status->text(), "Receipt updated successfully");
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        EXPECT_EQ(value(receiptDate.arg(school.invBrownExam)).toQDate(), stored);

        r->selectInvoiceEntry(1); // Autumn, never paid
        const testsupport::DaysOfAStep days = testsupport::daysOf([&] { r->cmd_Add_Click(); });
        EXPECT_THAT(r->txt_Date->text(), days.onEither([](QDate day) {
            return ui::formatDate(day, Glob_Formats.Fmt_Long_Date);
        }));
        r->txt_Date_LostFocus();
        r->cmd_Update_Click();
        EXPECT_EQ(r->txt_Status->text(), "Receipt added successfully");
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        EXPECT_THAT(value(receiptDate.arg(school.invBrownAutumn)).toQDate(), days.day());
        // Paid in full: the outstanding list, read again, leaves it out.
        EXPECT_EQ(amounts(school.invBrownAutumn).outstanding(), db::Currency{});
        r->chk_Show_Outstanding->click();
        r->chk_Show_Outstanding->click();
        ASSERT_TRUE(r->chk_Show_Outstanding->isChecked());
        EXPECT_EQ(Glob_Search_List(r->lst_Invoices, school.invBrownAutumn), -1);
        EXPECT_GE(Glob_Search_List(r->lst_Invoices, school.invBrownExam), 0);

        r->mnu_Exit_Click();
        flushEvents();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Receipts")), nullptr);
        execute(QStringLiteral("DELETE FROM Receipts WHERE Receipt_Invoice_id = %1")
                    .arg(school.invBrownAutumn));
    }
}

TEST_F(InvoiceScreensTest, LeavingTheReceiptsScreenWithAChangeAsksFirst) {
    auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
    r->txt_Amount->setText(QStringLiteral("30"));
    r->txt_Amount_LostFocus();
    // A cross-link asks and stays whatever the answer; Yes stores.
    boxes.queueAnswer(ui::AnswerYes);
    r->mnu_Other->trigger();
    flushEvents();
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Receipts")), r);
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("30"));
    // Exit with No leaves without storing.
    r->txt_Amount->setText(QStringLiteral("1"));
    r->txt_Amount_LostFocus();
    boxes.queueAnswer(ui::AnswerNo);
    r->mnu_Exit_Click();
    flushEvents();
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Receipts")), nullptr);
    EXPECT_EQ(amounts(school.invBrownExam).paid, money("30"));
}

// The books balance: invoices, receipts, a write-off and a deletion made
// through the screens, then every family's amounts checked by hand.
TEST_F(InvoiceScreensTest, TheBooksBalance) {
    // Dyer: a new invoice of a family charge of 45.2501 and a credit.
    auto* e = ui::screen<frm_Invoice_Lines>();
    e->load();
    {
        std::int32_t f = school.dyer, i = 0, l = -1;
        QString n, a;
        bool ok = false;
        e->fIL_Display_Invoice(f, n, a, i, l, ok);
        open(e);
    }
    e->txt_Reason->setText(QStringLiteral("Summer camp"));
    e->cmd_Update_Click();
    const int camp = e->txt_Invoice_id->text().toInt();
    e->selectEntry(e->lst_Pupils, 0);
    // Typed, an amount of more decimals than the money shows is refused;
    // the line is one an old file holds.
    e->txt_Amount->setText(QStringLiteral("45.2501"));
    e->txt_Description->setText(QStringLiteral("Camp"));
    boxes.queueAnswer(ui::AnswerOk);
    e->cmd_Update_Line_Click();
    ASSERT_EQ(lastBox(), "An amount has at most 2 decimal places");
    ASSERT_EQ(count(QStringLiteral("SELECT Count(*) FROM Invoice_Lines WHERE Inv_Line_Inv_id = %1")
                        .arg(camp)),
              0);
    e->cmd_Line_Cancel_Click();
    execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, "
                           "Description, Amount) VALUES (%1, 8, 'Camp', 45.2501)")
                .arg(camp));
    e->cmd_Add_Line_Click();
    e->selectEntry(e->lst_Pupils, 0);
    e->txt_Amount->setText(QStringLiteral("-5.25"));
    e->txt_Description->setText(QStringLiteral("Early booking"));
    e->cmd_Update_Line_Click();
    e->unload();
    flushEvents();

    auto* r = openOn<frm_Receipts>(school.dyer, camp);
    EXPECT_EQ(r->txt_Amount->text(), "£40.0001"); // prepared, to the ten-thousandth
    r->txt_Amount->setText(QStringLiteral("30"));
    r->txt_Amount_LostFocus();
    r->cmd_Update_Click();
    // Brown pays 100 of the Autumn fees and the rest is written off.
    readAll(r->cmb_Names);
    r->selectFamilyEntry(1);
    r->selectInvoiceEntry(1);
    r->cmd_Add_Click();
    r->txt_Amount->setText(QStringLiteral("100"));
    r->cmd_Update_Click();
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    r->cmd_Bad_Debt_Click();
    r->mnu_Exit_Click();
    flushEvents();

    // Clark's costume invoice is deleted.
    auto* i = openOn<frm_Invoices>(school.clark, school.invClarkCostume);
    boxes.queueAnswer(ui::AnswerYes);
    i->cmd_Delete_Invoice_Click();
    ASSERT_EQ(i->txt_Status->text(), "Deletion successful");
    i->mnu_Exit_Click();
    flushEvents();

    struct Books {
        int family;
        const char* owes;
        const char* paid;
    };
    const Books books[] = {
        {school.adams, "192.30", "197.31"}, // unchanged
        {school.brown, "125.00", "135.00"}, // 215 - 115 written off + 25; 100 + 35
        {school.clark, "40.00", "50.00"},   // the costume gone
        {school.dyer, "40.0001", "30.00"},  // 45.2501 - 5.25
    };
    for (const Books& b : books) {
        SCOPED_TRACE(b.family);
        const db::Value owes = value(QStringLiteral("SELECT SUM(Amount) FROM Invoice_Lines L, "
                                                    "Invoices I WHERE L.Inv_Line_Inv_id = "
                                                    "I.Invoice_id AND I.Invoice_Family_id = %1")
                                         .arg(b.family));
        const db::Value paid = value(QStringLiteral("SELECT SUM(Receipt_Amount) FROM Receipts R, "
                                                    "Invoices I WHERE R.Receipt_Invoice_id = "
                                                    "I.Invoice_id AND I.Invoice_Family_id = %1")
                                         .arg(b.family));
        EXPECT_EQ(owes.toCurrency(), money(b.owes));
        EXPECT_EQ(paid.toCurrency(), money(b.paid));
        EXPECT_EQ(invoicing::readFamilyPosition(*DB_Database, b.family),
                  money(b.owes) - money(b.paid));
    }
    EXPECT_EQ(amounts(school.invBrownAutumn).outstanding(), db::Currency{});
    EXPECT_EQ(amounts(camp).outstanding(), money("10.0001"));
}

TEST_F(InvoiceScreensTest, EveryScreenHasItsHelpPage) {
    const QString folder = QStringLiteral(BREVALTO_HELP_DIR);
    QFile contents(folder + QStringLiteral("/contents.html"));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    const QString index = QString::fromUtf8(contents.readAll());
    for (int id : {frm_Invoices::HelpContextId, frm_Invoice_Lines::HelpContextId,
                   frm_Receipts::HelpContextId}) {
        const QString page = QString::number(id) + QStringLiteral(".html");
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + page)) << id;
        EXPECT_TRUE(index.contains(page)) << id;
    }
}

// A payment date that is no day, typed in the office's locale, is refused
// with the box's own message, and Update stores nothing; digits of another
// script are read by their value, never as 0.
TEST_F(InvoiceScreensTest, APaymentDateThatIsNoDayShowsItsMessageAndStoresNothing) {
    const QString receiptDate =
        QStringLiteral("SELECT Receipt_Date FROM Receipts WHERE Receipt_Invoice_id = %1");
    const QDate stored = value(receiptDate.arg(school.invBrownExam)).toQDate();
    struct Case {
        QLocale locale;
        const char* typed;
        QDate reads; // null: refused
    };
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const Case cases[] = {
        {gb, "1/9/-25", {}},
        {gb, "-1/-9/2025", {}},
        {gb, "10:30", {}},
        {us, "4:30 PM", {}},
        {us, "9/-1/2025", {}},
        {gb, "1/9/\u0662\u0665", QDate(2025, 9, 1)},
        {us, "9/1/\uFF12\uFF15", QDate(2025, 9, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        useLocale(c.locale);
        auto* r = openOn<frm_Receipts>(school.brown, school.invBrownExam);
        r->txt_Date->setText(QString::fromUtf8(c.typed));
        if (c.reads.isNull()) {
            boxes.queueAnswer(ui::AnswerOk);
            r->txt_Date_LostFocus();
            EXPECT_EQ(lastBox(), "This is not a valid date");
            // Update pressed all the same.
            r->cmb_Method->setCurrentIndex(r->cmb_Method->findText(QStringLiteral("Cash")));
            r->cmb_Method_Click();
            r->cmd_Update_Click();
            EXPECT_EQ(r->txt_Status->text(), "Invalid Date");
            EXPECT_EQ(value(receiptDate.arg(school.invBrownExam)).toQDate(), stored);
        } else {
            r->txt_Date_LostFocus();
            r->cmd_Update_Click();
            EXPECT_EQ(r->txt_Status->text(), "Receipt updated successfully");
            EXPECT_EQ(value(receiptDate.arg(school.invBrownExam)).toQDate(), c.reads);
            execute(QStringLiteral("UPDATE Receipts SET Receipt_Date = #%1# WHERE "
                                   "Receipt_Invoice_id = %2")
                        .arg(stored.toString(QStringLiteral("MM/dd/yyyy")))
                        .arg(school.invBrownExam));
        }
        r->cmd_Cancel_Click();
        r->mnu_Exit_Click();
        flushEvents();
        boxes.clear();
    }
}

} // namespace
