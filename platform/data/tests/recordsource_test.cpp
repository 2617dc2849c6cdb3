/*
 * Runs a RecordSource against a small People table whose rows come in the order Ann, Bob, Cat,
 * Dan, and checks what its bound controls show and what reaches the database. The tests share one
 * path: openPeople gives an open source, bindAll ties four widgets to its columns, then moves and
 * edits go through the source. Results are read back from the widgets, or with value, which
 * queries the table by SQL and so shows what was really stored. Failed saves are expected as
 * db::EngineError with the edit still pending. The last test needs no source and checks the
 * conversion between values and text, under a locale it sets and then resets.
 */
#include "platform/data/tests/data_test_support.h"

#include <QCheckBox>
#include <QLineEdit>

#include "platform/db/transaction.h"
#include "platform/ui/localeformats.h"

using data::RecordSource;
using namespace data_test;

namespace {

// Fixture for the record source tests. GoogleTest builds a new object for each TEST_F, so widgets
// bound in one test are not carried into the next.
class RecordSourceTest : public DataTest {
protected:
    // Name, town, age and active flag bound to a fresh record source.
    void bindAll(RecordSource& source) {
        name = new QLineEdit(window.get());
        town = new QLineEdit(window.get());
        age = new QLineEdit(window.get());
        active = new QCheckBox(window.get());
        source.bind(name, QStringLiteral("person_name")); // any letter case
        source.bind(town, QStringLiteral("Person_Town"));
        source.bind(age, QStringLiteral("Person_Age"));
        source.bind(active, QStringLiteral("Person_Active"));
        // Fills the controls from the current row at once, so a test can read Ann's values before
        // any move.
        source.updateControls();
    }

    // Null until bindAll has run, so a test that skips it must not touch these. The window is the
    // Qt parent and deletes the widgets; they must not be deleted here.
    QLineEdit* name = nullptr;
    QLineEdit* town = nullptr;
    QLineEdit* age = nullptr;
    QCheckBox* active = nullptr;
};

TEST_F(RecordSourceTest, MovesThroughRowsAndFillsBoundControls) {
    auto source = openPeople();
    int repositions = 0;
    // Connected before bindAll, so the count checked at the end also proves that binding and
    // filling raise no Reposition.
    QObject::connect(source.get(), &RecordSource::Reposition, [&] { ++repositions; });
    bindAll(*source);
    EXPECT_EQ(source->recordCount(), 4);
    EXPECT_EQ(name->text(), "Ann");
    EXPECT_EQ(town->text(), "Leeds");
    EXPECT_FALSE(active->isChecked());

    source->moveNext(); // Bob
    source->moveNext(); // Cat: no town (Null shows empty)
    EXPECT_EQ(name->text(), "Cat");
    EXPECT_EQ(town->text(), "");
    EXPECT_EQ(age->text(), "25");
    source->moveLast();
    EXPECT_EQ(name->text(), "Dan");
    source->moveNext();
    EXPECT_TRUE(source->eof());
    EXPECT_FALSE(source->hasCurrentRow());
    EXPECT_EQ(name->text(), ""); // no current row, nothing shown
    source->moveLast();
    source->moveFirst();
    source->movePrevious();
    EXPECT_TRUE(source->bof());
    // One signal per move call: two moveNext, moveLast, moveNext past the end, moveLast, moveFirst
    // and movePrevious make 7. Moves that end on eof or bof count as well.
    EXPECT_EQ(repositions, 7);
    // Filling controls during the moves must not look like typing, or a later move would take the
    // row for edited.
    for (QWidget* c : source->boundControls())
        EXPECT_FALSE(data::isDataChanged(c)) << c->objectName().toStdString();
}

TEST_F(RecordSourceTest, BookmarksClonesAndFind) {
    auto source = openPeople();
    bindAll(*source);
    source->moveNext();
    const QByteArray bob = source->bookmark();

    // A clone walks every row without moving the record source.
    auto clone = source->clone();
    QStringList names;
    // Moving to the first row explicitly keeps the walk independent of where a new clone starts;
    // the source itself stands on Bob here.
    clone->moveFirst();
    while (!clone->eof()) {
        names << clone->field(QStringLiteral("Person_Name")).toString();
        clone->moveNext();
    }
    clone->close();
    EXPECT_EQ(names, QStringList({"Ann", "Bob", "Cat", "Dan"}));
    EXPECT_EQ(name->text(), "Bob");
    EXPECT_EQ(source->field(QStringLiteral("Person_Name")).toString(), "Bob");

    EXPECT_TRUE(source->findFirst(QStringLiteral("Person_Town = \"Hull\"")));
    EXPECT_EQ(name->text(), "Dan");
    // Ann is passed over because her name does not match C*, so the search stops at Cat, who is
    // 25. The column name in lower case is accepted too.
    EXPECT_TRUE(source->findFirst(QStringLiteral("person_age < 35 and Person_Name Like 'C*'")));
    EXPECT_EQ(name->text(), "Cat");
    EXPECT_FALSE(source->findFirst(QStringLiteral("Person_Name = 'Zed'")));
    EXPECT_TRUE(source->noMatch());
    EXPECT_EQ(name->text(), "Cat"); // stays where it was

    // The bookmark was taken before the finds moved the source to Dan and Cat, and it still leads
    // back to Bob.
    source->setBookmark(bob);
    EXPECT_EQ(name->text(), "Bob");
    // A bookmark of a clone is good on the record source too.
    auto second = source->clone();
    second->moveLast();
    // The clone stands on its last row, Dan, while the source is on Bob, so the name changes only
    // if the bookmark carries the position across.
    source->setBookmark(second->bookmark());
    EXPECT_EQ(name->text(), "Dan");
}

TEST_F(RecordSourceTest, ChangedMarkFollowsTheContent) {
    auto source = openPeople();
    bindAll(*source);
    name->setText(QStringLiteral("Ann")); // same text: no change
    EXPECT_FALSE(data::isDataChanged(name));
    town->setText(QStringLiteral("Leeds Central"));
    EXPECT_TRUE(data::isDataChanged(town));
    // Ann's flag starts unchecked, so checking it differs from the stored value and sets the mark.
    active->setChecked(true);
    EXPECT_TRUE(data::isDataChanged(active));
    EXPECT_TRUE(source->dataChanged());
    source->updateControls(); // filling from the row clears every mark
    EXPECT_EQ(town->text(), "Leeds");
    EXPECT_FALSE(source->dataChanged());
}

TEST_F(RecordSourceTest, AddNewWritesChangedControlsAndCancelGoesBack) {
    auto source = openPeople();
    bindAll(*source);
    source->moveNext(); // Bob

    // Adding starts with empty controls, while the source remembers Bob as the row to return to if
    // the add is cancelled.
    source->addNew();
    EXPECT_EQ(source->editMode(), data::dbEditAdd);
    EXPECT_EQ(name->text(), "");
    name->setText(QStringLiteral("Eve"));
    source->cancelUpdate();
    source->updateControls();
    EXPECT_EQ(source->editMode(), data::dbEditNone);
    EXPECT_EQ(name->text(), "Bob"); // the row current before AddNew

    source->addNew();
    name->setText(QStringLiteral("Eve"));
    age->setText(QStringLiteral("41"));
    active->setChecked(true);
    // Name, age and flag were changed and are written; the text 41 has to arrive as a number. Town
    // was left alone, which the Null check below relies on.
    source->updateRecord();
    EXPECT_EQ(source->editMode(), data::dbEditNone);
    EXPECT_EQ(value("SELECT Person_Age FROM People WHERE Person_Name = 'Eve'").toLong(), 41);
    EXPECT_TRUE(value("SELECT Person_Active FROM People WHERE Person_Name = 'Eve'").toBool());
    // An untouched text box is stored as Null, not as empty text.
    EXPECT_TRUE(value("SELECT Person_Town FROM People WHERE Person_Name = 'Eve'").isNull());
    // Reads the rows again before counting: the four original ones plus Eve make 5.
    source->requery();
    EXPECT_EQ(source->recordCount(), 5);
}

// A save refused for a duplicate key must lose nothing: the add mode and the changed marks stay,
// so correcting the name and calling updateRecord again is enough. The final count of 5 is the
// four rows plus Dana, with no trace of the refused attempt.
TEST_F(RecordSourceTest, DuplicateKeepsTheEditPending) {
    auto source = openPeople();
    bindAll(*source);
    source->addNew();
    name->setText(QStringLiteral("Dan"));
    try {
        source->updateRecord();
        FAIL() << "duplicate stored";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.number(), db::err::DuplicateKey);
    }
    EXPECT_EQ(source->editMode(), data::dbEditAdd);
    EXPECT_TRUE(data::isDataChanged(name));
    name->setText(QStringLiteral("Dana"));
    source->updateRecord();
    EXPECT_EQ(value("SELECT count(*) FROM People").toLong(), 5);
}

TEST_F(RecordSourceTest, EditUpdateEmptyingAndBadNumber) {
    auto source = openPeople();
    bindAll(*source);
    source->edit();
    town->setText(QString()); // emptied: Null
    age->setText(QStringLiteral("abc"));
    // The text abc cannot become a number, so the save throws and the edit stays open. The second
    // save then stores both the corrected age and the emptied town, which is not entered again.
    EXPECT_THROW(source->updateRecord(), db::EngineError);
    EXPECT_EQ(source->editMode(), data::dbEditInProgress);
    age->setText(QStringLiteral("31"));
    source->updateRecord();
    EXPECT_TRUE(value("SELECT Person_Town FROM People WHERE Person_Name = 'Ann'").isNull());
    EXPECT_EQ(value("SELECT Person_Age FROM People WHERE Person_Name = 'Ann'").toLong(), 31);
}

TEST_F(RecordSourceTest, DeleteLeavesNoCurrentRowUntilAMove) {
    auto source = openPeople();
    bindAll(*source);
    source->moveNext();
    source->deleteRecord();
    EXPECT_FALSE(source->hasCurrentRow());
    // From the gap left by Bob, the next move lands on Cat rather than skipping to Dan.
    source->moveNext();
    EXPECT_EQ(name->text(), "Cat");
    EXPECT_EQ(value("SELECT count(*) FROM People WHERE Person_Name = 'Bob'").toLong(), 0);
}

TEST_F(RecordSourceTest, ValidateCancelsOrSavesBeforeAMove) {
    auto source = openPeople();
    bindAll(*source);
    int action = -1;
    bool cancel = true;
    bool save = false;
    // The locals are captured by reference, so changing cancel or save between moves changes the
    // handler's answer. The action is copied before it may be overwritten with the cancel code, so
    // the test sees the move that was asked for.
    QObject::connect(source.get(), &RecordSource::Validate, [&](int* a, bool* s) {
        action = *a;
        if (cancel)
            *a = data::vbDataActionCancel;
        *s = save;
    });
    // The handler cancels, so the source stays on Ann although the reported action is the move to
    // the next row.
    source->moveNext();
    EXPECT_EQ(action, data::vbDataActionMoveNext);
    EXPECT_EQ(name->text(), "Ann");

    cancel = false;
    town->setText(QStringLiteral("Wakefield")); // dropped: Save false
    source->moveNext();
    EXPECT_EQ(name->text(), "Bob");
    EXPECT_EQ(value("SELECT Person_Town FROM People WHERE Person_Name = 'Ann'").toString(),
              "Leeds");

    save = true;
    town->setText(QStringLiteral("Selby")); // stored on leaving the row
    // No edit call comes first: with Save set by the handler, the changed town is written to Bob's
    // row before the source moves to Ann.
    source->moveFirst();
    EXPECT_EQ(action, data::vbDataActionMoveFirst);
    EXPECT_EQ(value("SELECT Person_Town FROM People WHERE Person_Name = 'Bob'").toString(),
              "Selby");
}

TEST_F(RecordSourceTest, ErrorEventForAnUnknownColumn) {
    auto source = openPeople();
    int number = 0;
    // Setting the response to continue is what suppresses the message box; the error number still
    // reaches the handler.
    QObject::connect(source.get(), &RecordSource::Error, [&](int n, int* response) {
        number = n;
        *response = data::vbDataErrContinue;
    });
    auto* box = new QLineEdit(window.get());
    source->bind(box, QStringLiteral("No_Such_Column"));
    source->updateControls();
    EXPECT_EQ(number, db::err::ItemNotFound);
    EXPECT_TRUE(boxes.boxes().isEmpty()); // the handler silenced it

    // Left to itself the control shows the error's own message.
    QObject::disconnect(source.get(), &RecordSource::Error, nullptr, nullptr);
    // The answer is queued before the move, because refilling the box from the next row meets the
    // unknown column again and now raises a message.
    boxes.queueAnswer(ui::AnswerOk);
    source->moveNext();
    EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_F(RecordSourceTest, SavesJoinTheWorkspaceTransaction) {
    auto source = openPeople();
    bindAll(*source);
    // Begun on the workspace after the source was opened, so the test shows that an already open
    // source takes part. Rolling back must undo both the added Fay and the deleted Ann.
    db::Transaction trans(*workspace);
    source->addNew();
    name->setText(QStringLiteral("Fay"));
    source->updateRecord();
    source->moveFirst();
    source->deleteRecord(); // Ann
    trans.rollback();
    EXPECT_EQ(value("SELECT count(*) FROM People WHERE Person_Name = 'Fay'").toLong(), 0);
    EXPECT_EQ(value("SELECT count(*) FROM People WHERE Person_Name = 'Ann'").toLong(), 1);
}

TEST_F(RecordSourceTest, ReadOnlyAndSnapshotRefuseChanges) {
    auto snapshot = openPeople(data::vbRSTypeSnapShot);
    EXPECT_FALSE(snapshot->updatable());
    EXPECT_THROW(snapshot->addNew(), db::EngineError);

    auto source = openPeople();
    source->setReadOnly(true);
    // Reopens the source with the read-only setting before edit is tried.
    source->refresh();
    try {
        source->edit();
        FAIL() << "read-only record source edited";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.number(), db::err::ReadOnly);
    }
}

TEST_F(RecordSourceTest, HandedRecordsetAndMissingDatabase) {
    auto source = std::make_unique<RecordSource>(QStringLiteral("data_Other"));
    db::QueryDef q = database->createQueryDef(
        QStringLiteral("Qry_Older"),
        QStringLiteral("PARAMETERS p_Age Short; SELECT Person_Name FROM People WHERE "
                       "Person_Age > p_Age ORDER BY Person_Name;"));
    // Set before the query is opened, since the parameter decides which rows it returns. The name
    // matches in another letter case, and ages above 35 leave Bob and Dan, hence the count of 2.
    q.setParameter(QStringLiteral("P_AGE"), db::Value(35));
    auto* box = new QLineEdit(window.get());
    source->bind(box, QStringLiteral("Person_Name"));
    // Handing over an open recordset fills the bound box without a call to refresh or
    // updateControls.
    source->setRecordset(q.openRecordset(db::RecordsetType::Snapshot));
    EXPECT_EQ(source->recordCount(), 2);
    EXPECT_EQ(box->text(), "Bob");

    source->setDatabaseName(tempPath(QStringLiteral("missing.mdb")));
    source->setRecordSource(QStringLiteral("People"));
    try {
        source->refresh();
        FAIL() << "opened a database that is not open";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.number(), db::err::CannotFindFile);
    }
}

TEST_F(RecordSourceTest, UpdateOfARowAnotherUserChangedFails) {
    auto source = openPeople();
    bindAll(*source);
    // The order matters: the edit begins, the other workspace changes the same row, and then the
    // save is tried. Without the change in between there would be no conflict to detect.
    source->edit();
    town->setText(QStringLiteral("Ripon"));

    db::Workspace other;
    // A reference obtained from the other workspace, so it is not used after that workspace is
    // closed.
    db::Database& second = other.openDatabase(path);
    second.execute(
        QStringLiteral("UPDATE People SET Person_Town = 'Otley' WHERE Person_Name = 'Ann'"),
        db::dbFailOnError);
    other.close();

    try {
        source->updateRecord();
        FAIL() << "overwrote another user's change";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.number(), db::err::WriteConflict);
    }
    // The refused save leaves the edit pending, and the other user's Otley stays in the table.
    EXPECT_EQ(source->editMode(), data::dbEditInProgress);
    EXPECT_EQ(value("SELECT Person_Town FROM People WHERE Person_Name = 'Ann'").toString(),
              "Otley");
}

TEST_F(RecordSourceTest, RequeryRereadsTheRowsRefreshTakesTheNewProperties) {
    auto source = openPeople();
    bindAll(*source);
    source->moveLast();
    source->edit();
    town->setText(QStringLiteral("Scarborough"));
    // Added behind the source's back, with a name that sorts before Ann and no age. It therefore
    // becomes the first row after requery, but fails the age condition once refresh applies the
    // new query.
    database->execute(QStringLiteral("INSERT INTO People (Person_Name) VALUES ('Abe')"),
                      db::dbFailOnError);
    source->setRecordSource(QStringLiteral("SELECT * FROM People WHERE Person_Age > 35 "
                                           "ORDER BY Person_Name"));

    // Requery: the same rows read again (the new one among them), on the
    // first, the pending edit dropped; the changed source waits for refresh.
    source->requery();
    EXPECT_EQ(source->recordCount(), 5);
    EXPECT_EQ(name->text(), "Abe");
    EXPECT_EQ(source->editMode(), data::dbEditNone);
    EXPECT_EQ(value("SELECT Person_Town FROM People WHERE Person_Name = 'Dan'").toString(), "Hull");

    source->refresh();
    // Ages above 35 leave Bob and Dan, so Bob is now the first row.
    EXPECT_EQ(source->recordCount(), 2);
    EXPECT_EQ(name->text(), "Bob");

    // A refresh that cannot open leaves nothing open and nothing shown.
    source->setDatabaseName(tempPath(QStringLiteral("gone.mdb")));
    // The source was open on valid rows until this call, so the checks below prove that the old
    // recordset is dropped, not kept, when the new database cannot be opened.
    EXPECT_THROW(source->refresh(), db::EngineError);
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(name->text(), "");
    EXPECT_FALSE(source->hasCurrentRow());
}

TEST(DataFormat, ValuesAndText) {
    // The expected texts depend on this locale: comma for thousands, point for decimals and day
    // before month, so 16/11/2024 is read as 16 November.
    ui::setFormatLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(data::formatValue(db::Value()), "");
    EXPECT_EQ(data::formatValue(db::Value(1234.5), QStringLiteral("#,##0.00")), "1,234.50");
    EXPECT_EQ(data::formatValue(db::Value(3.14159), QStringLiteral("0.0")), "3.1");
    EXPECT_EQ(
        data::formatValue(db::Value::fromDate(QDate(2024, 11, 16)), QStringLiteral("dd mmm yyyy")),
        "16 Nov 2024");
    EXPECT_TRUE(data::valueFromText(QString(), db::DataType::Text).isNull());
    EXPECT_TRUE(data::valueFromText(QStringLiteral("  "), db::DataType::Integer).isNull());
    EXPECT_EQ(data::valueFromText(QStringLiteral("1,234.5"), db::DataType::Double).toDouble(),
              1234.5);
    // Text that is no number comes back as a Text value instead of Null, so bad input can be told
    // apart from an empty box, which gives Null.
    EXPECT_EQ(data::valueFromText(QStringLiteral("abc"), db::DataType::Long).type(),
              db::DataType::Text);
    EXPECT_EQ(data::valueFromText(QStringLiteral("16/11/2024"), db::DataType::Date).toQDate(),
              QDate(2024, 11, 16));
    // The format locale outlives the test, so it is reset for those that follow. The checks above
    // are EXPECT, not ASSERT, so this line is reached even when one of them fails.
    ui::setFormatLocale(std::nullopt);
}

} // namespace
