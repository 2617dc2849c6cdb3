// Snapshots and dynasets.
#include "engine_test_support.h"

#include "platform/db/engine_internal.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

using db::EditMode;
using db::RecordsetType;
using db::Value;
using enginetest::EngineTest;
using enginetest::errorOf;

namespace {

class EngineRecordset : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->execute(
            QStringLiteral(
                "CREATE TABLE Families (Family_id COUNTER CONSTRAINT Family_PK PRIMARY KEY, "
                "Family_Name TEXT(20), Family_Fee CURRENCY, "
                "CONSTRAINT Family_Uniq UNIQUE (Family_Name))"),
            160);
        for (const char* n : {"Adams", "Brown", "Clark", "Dixon"}) {
            db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('%1')")
                            .arg(QLatin1String(n)),
                        160);
        }
    }

    // The names a walk meets when it deletes each row (by its Family_id, the
    // first field) once it has read it.
    QStringList walkDeletingPassedRows(db::Recordset& rs) {
        QStringList seen;
        while (!rs.eof()) {
            seen << rs.field(1).toString();
            db->execute(QStringLiteral("DELETE * FROM Families WHERE Family_id = %1")
                            .arg(rs.field(0).toLong()),
                        160);
            rs.moveNext();
        }
        return seen;
    }
};

} // namespace

TEST_F(EngineRecordset, SnapshotIsAReadOnlyCopy) {
    auto rs = db->openRecordset(
        QStringLiteral("SELECT Family_Name AS Name FROM Families ORDER BY Family_Name DESC"),
        RecordsetType::Snapshot);
    EXPECT_FALSE(rs->updatable());
    EXPECT_EQ(rs->recordCount(), 4);
    EXPECT_EQ(rs->fieldName(0), QStringLiteral("Name"));
    EXPECT_EQ(rs->field(QStringLiteral("NAME")).toString(), QStringLiteral("Dixon"));
    EXPECT_EQ(errorOf([&] { rs->edit(); }), db::err::ReadOnly);
    db->execute(QStringLiteral("DELETE * FROM Families"), 160);
    rs->moveLast();
    EXPECT_EQ(rs->field(0).toString(), QStringLiteral("Adams"));
    EXPECT_EQ(rs->absolutePosition(), 3);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(errorOf([&] { rs->field(0); }), db::err::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }), db::err::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->field(QStringLiteral("nope")); }), db::err::ItemNotFound);
}

TEST_F(EngineRecordset, DynasetAddsEditsAndDeletes) {
    auto rs = db->openRecordset(QStringLiteral("Families"), RecordsetType::Dynaset);
    ASSERT_TRUE(rs->updatable());
    EXPECT_EQ(errorOf([&] { rs->setField(QStringLiteral("Family_Name"), Value("x")); }),
              db::err::UpdateWithoutEdit);
    EXPECT_EQ(errorOf([&] { rs->update(); }), db::err::UpdateWithoutEdit);

    rs->addNew();
    EXPECT_EQ(rs->editMode(), EditMode::Add);
    rs->setField(QStringLiteral("family_name"), Value("Evans"));
    rs->setField(QStringLiteral("Family_Fee"), Value(QStringLiteral("10.25")));
    rs->update();
    EXPECT_EQ(rs->editMode(), EditMode::None);
    EXPECT_EQ(rs->field(QStringLiteral("Family_Name")).toString(),
              QStringLiteral("Adams")); // stays where it was
    rs->setBookmark(rs->lastModified());
    EXPECT_EQ(rs->field(QStringLiteral("Family_Name")).toString(), QStringLiteral("Evans"));
    EXPECT_EQ(rs->field(QStringLiteral("Family_id")).toLong(), 5);
    EXPECT_EQ(rs->recordCount(), 5);

    rs->moveFirst();
    rs->edit();
    rs->setField(0 + 1, Value("Abbott"));
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Abbott"));
    rs->cancelUpdate();
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Adams"));
    rs->edit();
    rs->setField(1, Value("Brown")); // breaks Family_Uniq
    EXPECT_EQ(errorOf([&] { rs->update(); }), db::err::DuplicateKey);
    rs->cancelUpdate();
    rs->edit();
    rs->setField(1, Value("Abbott"));
    rs->update();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'abbott'"))
                  .toLong(),
              1);

    const QByteArray second = [&] {
        rs->moveNext();
        return rs->bookmark();
    }();
    rs->deleteRecord();
    EXPECT_EQ(errorOf([&] { rs->field(0); }), 3167);
    rs->moveNext();
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Clark"));
    EXPECT_EQ(rs->recordCount(), 4);
    EXPECT_EQ(rs->absolutePosition(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Families")).toLong(), 4);
    (void)second;
}

TEST_F(EngineRecordset, FindMovesToMatchesOrSetsNoMatch) {
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Families ORDER BY Family_Name"),
                                RecordsetType::Dynaset);
    EXPECT_TRUE(rs->updatable());
    EXPECT_TRUE(rs->findFirst(QStringLiteral("Family_Name = 'CLARK'")));
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Clark"));
    EXPECT_TRUE(rs->findPrevious(QStringLiteral("Family_id < 3")));
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Brown"));
    EXPECT_FALSE(rs->findNext(QStringLiteral("Family_Name = 'Zed'")));
    EXPECT_TRUE(rs->noMatch());
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Brown"));
    EXPECT_TRUE(rs->findLast(QStringLiteral("Family_Name LIKE '*o*'")));
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Dixon"));
}

TEST_F(EngineRecordset, ReadingRowByRowStaysStableWhileDeletingPassedRows) {
    auto rs = db->openRecordset(QStringLiteral("SELECT Family_id, Family_Name FROM Families"),
                                RecordsetType::Dynaset);
    const QStringList seen = walkDeletingPassedRows(*rs);
    EXPECT_EQ(seen, (QStringList{"Adams", "Brown", "Clark", "Dixon"}));
    rs->requery();
    EXPECT_TRUE(rs->eof() && rs->bof());
    EXPECT_EQ(rs->recordCount(), 0);
}

TEST_F(EngineRecordset, ClonesShareRowsAndBookmarks) {
    auto rs = db->openRecordset(QStringLiteral("Families"));
    rs->moveLast();
    auto copy = rs->clone();
    copy->setBookmark(rs->bookmark());
    EXPECT_EQ(copy->field(1).toString(), QStringLiteral("Dixon"));
    copy->moveFirst();
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Dixon"));
    rs->setAbsolutePosition(1);
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Brown"));
    // A bookmark finds its row again after a requery.
    const QByteArray mark = rs->bookmark();
    rs->requery();
    rs->setBookmark(mark);
    EXPECT_EQ(rs->field(1).toString(), QStringLiteral("Brown"));
    EXPECT_EQ(errorOf([&] { rs->setBookmark(QByteArray("junk")); }), 3159);
}

TEST_F(EngineRecordset, UpdateOfARowChangedElsewhereIsAWriteConflict) {
    auto rs = db->openRecordset(QStringLiteral("Families"));
    db::Workspace other;
    db::Database& second = other.openDatabase(path);
    second.execute(QStringLiteral("UPDATE Families SET Family_Fee = 5 WHERE Family_Name = 'Adams'"),
                   128);
    rs->edit();
    rs->setField(QStringLiteral("Family_Fee"), Value(7));
    EXPECT_EQ(errorOf([&] { rs->update(); }), db::err::WriteConflict);
    rs->requery();
    rs->edit();
    rs->setField(QStringLiteral("Family_Fee"), Value(7));
    rs->update();
    EXPECT_EQ(rs->field(QStringLiteral("Family_Fee")).toCurrency().units, 70000);
}

TEST_F(EngineRecordset, QueriesOverSeveralRowsOrGroupsAreReadOnly) {
    auto rs = db->openRecordset(QStringLiteral("SELECT count(*) AS count FROM Families"),
                                RecordsetType::Dynaset);
    EXPECT_FALSE(rs->updatable());
    EXPECT_EQ(rs->field(QStringLiteral("count")).toLong(), 4);
    db->createQueryDef(
        QStringLiteral("Qry_Fam"),
        QStringLiteral(
            "PARAMETERS par_Name Text; SELECT * FROM Families WHERE Family_Name = par_name"));
    EXPECT_EQ(errorOf([&] { db->openRecordset(QStringLiteral("Qry_Fam")); }),
              db::err::TooFewParameters);
    db::QueryDef q = db->queryDef(QStringLiteral("Qry_Fam"));
    q.setParameter(QStringLiteral("PAR_NAME"), Value("brown"));
    auto one = q.openRecordset();
    ASSERT_EQ(one->recordCount(), 1);
    EXPECT_TRUE(one->updatable());
    one->edit();
    one->setField(QStringLiteral("Family_Fee"), Value(1.5));
    one->update();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Family_Fee FROM Families WHERE Family_Name = 'Brown'"))
                  .toCurrency()
                  .units,
              15000);
}

TEST_F(EngineRecordset, AnAddOrEditUndoneOrRefusedLeavesTableAndRowsAsTheyWere) {
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Families ORDER BY Family_Name"));
    rs->moveLast();
    rs->addNew();
    rs->setField(QStringLiteral("Family_Name"), Value("Evans"));
    rs->cancelUpdate();
    EXPECT_EQ(rs->editMode(), EditMode::None);
    EXPECT_EQ(rs->field(QStringLiteral("Family_Name")).toString(),
              QStringLiteral("Dixon")); // still the current row
    EXPECT_EQ(rs->recordCount(), 4);
    EXPECT_EQ(errorOf([&] { rs->cancelUpdate(); }), db::err::UpdateWithoutEdit);

    // A write the table's rules refuse keeps the pending row, so it can be
    // corrected or given up.
    struct Case {
        const char* field;
        Value value;
        int error;
    };
    const Case cases[] = {
        {"Family_Name", Value(QStringLiteral("A name far longer than twenty")),
         db::err::FieldTooSmall},
        {"Family_Name", Value(QStringLiteral("ADAMS")), db::err::DuplicateKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        for (const EditMode mode : {EditMode::Add, EditMode::InProgress}) {
            mode == EditMode::Add ? rs->addNew() : rs->edit();
            rs->setField(QString::fromLatin1(c.field), c.value);
            EXPECT_EQ(errorOf([&] { rs->update(); }), c.error);
            EXPECT_EQ(rs->editMode(), mode);
            rs->cancelUpdate();
        }
    }
    EXPECT_EQ(rs->field(QStringLiteral("Family_Name")).toString(), QStringLiteral("Dixon"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Families")).toLong(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'Dixon'"))
                  .toLong(),
              1);
}

TEST_F(EngineRecordset, FindTakesAnyCriterionOfTheDialect) {
    db->execute(QStringLiteral("UPDATE Families SET Family_Fee = 12.5 WHERE Family_Name = 'Clark'"),
                128);
    db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Émile')"), 128);
    auto rs = db->openRecordset(
        QStringLiteral(
            "SELECT Family_id, Family_Name, Family_Fee FROM Families ORDER BY Family_id"),
        RecordsetType::Snapshot);
    struct Case {
        const char* criterion;
        const char* first; // empty: no match
        const char* last;
    };
    const Case cases[] = {
        {"Family_Name = 'brown'", "Brown", "Brown"},
        {"[Family_Name] Like '[c-d]*'", "Clark", "Dixon"},
        {"Family_Name = 'ÉMILE'", "Émile", "Émile"},
        {"Family_Name = 'Emile'", "", ""},
        {"Family_Fee = 12.5", "Clark", "Clark"},
        {"Family_Fee Is Null And Family_id > 1", "Brown", "Émile"},
        {"Family_id In (2, 4)", "Brown", "Dixon"},
        {"Family_id Between 2 And 3 And Not (Family_Name = 'Clark')", "Brown", "Brown"},
        {"Nz(Family_Fee, 0) * 2 = 25", "Clark", "Clark"},
        {"Family_Name & '' = \"adams\"", "Adams", "Adams"},
        {"Len(Family_Name) = 5 And Left(Family_Name, 1) = 'a'", "Adams", "Adams"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criterion);
        const QString criterion = QString::fromUtf8(c.criterion);
        rs->moveFirst();
        const bool found = rs->findFirst(criterion);
        EXPECT_EQ(found, *c.first != 0);
        EXPECT_EQ(rs->noMatch(), !found);
        EXPECT_EQ(rs->field(1).toString(),
                  found ? QString::fromUtf8(c.first) : QStringLiteral("Adams"));
        if (found) {
            EXPECT_TRUE(rs->findLast(criterion));
            EXPECT_EQ(rs->field(1).toString(), QString::fromUtf8(c.last));
        }
    }
    EXPECT_EQ(errorOf([&] { rs->findFirst(QStringLiteral("Nobody = 1")); }), 3070);
    EXPECT_NE(errorOf([&] { rs->findFirst(QStringLiteral("Family_Name = ")); }), 0);
}

TEST_F(EngineRecordset, AJoinWritesToTheTableItIsToldToWriteTo) {
    db->execute(
        QStringLiteral("CREATE TABLE Notes (Note_Family LONG CONSTRAINT Note_PK PRIMARY KEY, "
                       "Note_Text TEXT(20))"),
        160);
    db->execute(QStringLiteral("INSERT INTO Notes (Note_Family, Note_Text) VALUES (2, 'old')"),
                160);
    db->createQueryDef(
        QStringLiteral("Qry_Noted"),
        QStringLiteral("PARAMETERS p_id Long; SELECT Family_Name, Notes.* FROM Families "
                       "LEFT JOIN Notes ON Families.Family_id = Notes.Note_Family "
                       "WHERE Family_id = p_id"));
    db::QueryDef q = db->queryDef(QStringLiteral("Qry_Noted"));
    q.setParameter(QStringLiteral("p_id"), Value(2));
    // Told nothing, the join writes to the table of its first field.
    auto plain = q.openRecordset(RecordsetType::Dynaset);
    plain->edit();
    EXPECT_EQ(errorOf([&] { plain->setField(QStringLiteral("Note_Text"), Value("x")); }),
              db::err::FieldNotUpdatable);
    plain->cancelUpdate();
    plain->close();

    auto notes = q.openRecordset(RecordsetType::Dynaset, QStringLiteral("NOTES"));
    ASSERT_TRUE(notes->updatable());
    notes->edit();
    EXPECT_EQ(errorOf([&] { notes->setField(QStringLiteral("Family_Name"), Value("x")); }),
              db::err::FieldNotUpdatable);
    notes->setField(QStringLiteral("Note_Text"), Value("new"));
    notes->update();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Note_Text FROM Notes WHERE Note_Family = 2")).toString(),
        QStringLiteral("new"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Family_Name FROM Families WHERE Family_id = 2")).toString(),
        QStringLiteral("Brown"));
    // A table the query does not read leaves it read-only.
    EXPECT_FALSE(q.openRecordset(RecordsetType::Dynaset, QStringLiteral("Other"))->updatable());
}

// A text read again, as a look-up is once a record, reads the rows as they
// are at that reading: with the parameters given then, after rows and the
// table itself changed in between, and from an attached database as well.
TEST_F(EngineRecordset, TheSameTextReadAgainReadsWhatIsThereNow) {
    db::QueryDef q = db->createQueryDef(
        QString(),
        QStringLiteral("PARAMETERS p Text; SELECT Family_Name FROM Families WHERE Family_Name >= p "
                       "ORDER BY Family_Name"));
    const auto names = [&](const QString& from) {
        q.setParameter(QStringLiteral("p"), Value(from));
        QStringList out;
        for (auto rs = q.openRecordset(RecordsetType::ForwardOnly); !rs->eof(); rs->moveNext()) {
            out << rs->field(0).toString();
        }
        return out.join(u',');
    };
    EXPECT_EQ(names(QStringLiteral("C")), QStringLiteral("Clark,Dixon"));
    EXPECT_EQ(names(QStringLiteral("a")), QStringLiteral("Adams,Brown,Clark,Dixon"));
    db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Evans')"), 160);
    db->execute(QStringLiteral("DELETE * FROM Families WHERE Family_Name = 'Dixon'"), 160);
    EXPECT_EQ(names(QStringLiteral("C")), QStringLiteral("Clark,Evans"));

    const QString all = QStringLiteral("SELECT * FROM Families ORDER BY Family_Name");
    EXPECT_EQ(db->openRecordset(all, RecordsetType::Snapshot)->fieldCount(), 3);
    db->execute(QStringLiteral("ALTER TABLE Families ADD COLUMN Family_Note TEXT(10)"), 160);
    db->execute(QStringLiteral("UPDATE Families SET Family_Note = 'noted'"), 160);
    auto widened = db->openRecordset(all, RecordsetType::Snapshot);
    ASSERT_EQ(widened->fieldCount(), 4);
    EXPECT_EQ(widened->field(QStringLiteral("Family_Note")).toString(), QStringLiteral("noted"));

    const QString other = file(QStringLiteral("other.mdb"));
    {
        db::Workspace ws2;
        ws2.createDatabase(other).execute(
            QStringLiteral("CREATE TABLE Families (Family_Name TEXT(20))"), 160);
    }
    db->execute(
        QStringLiteral(
            "INSERT INTO Families IN \"\" [; DATABASE=%1;] SELECT Family_Name FROM Families "
            "WHERE Family_Name = 'Adams'")
            .arg(other),
        128);
    const QString there =
        QStringLiteral("SELECT Family_Name FROM Families IN \"\" [; DATABASE=%1;]").arg(other);
    for (int reading = 0; reading < 2; ++reading) {
        auto rs = db->openRecordset(there, RecordsetType::Snapshot);
        EXPECT_EQ(rs->recordCount(), 1);
        EXPECT_EQ(rs->field(0).toString(), QStringLiteral("Adams"));
    }
    EXPECT_EQ(names(QStringLiteral("D")), QStringLiteral("Evans"));
}

// Rows are kept as SQLite gives them and read as values only when a field
// is asked for: every type, Null, and text beyond plain letters come back
// as they were written, through a snapshot, a dynaset and a clone.
TEST_F(EngineRecordset, EveryKindOfValueComesBackAsWritten) {
    db->execute(QStringLiteral("CREATE TABLE Kinds (K_id COUNTER CONSTRAINT K_PK PRIMARY KEY, "
                               "K_Text TEXT(40), K_Long LONG, K_Short SHORT, K_Byte BYTE, "
                               "K_Double DOUBLE, K_Single SINGLE, K_Money CURRENCY, K_Date DATE, "
                               "K_Flag BIT)"),
                160);
    const std::vector<Value> written = {
        Value(QStringLiteral("Zoë Ångström \U0001F483 “quoted”")),
        Value::fromLong(-2147483647),
        Value::fromInteger(-32768),
        Value::fromByte(255),
        Value(1.0 / 3.0),
        Value::fromSingle(2.5f),
        Value(db::Currency::fromString(QStringLiteral("-1234.5678"))),
        Value::fromDate(46000.75),
        Value(true),
    };
    auto rs = db->openRecordset(QStringLiteral("Kinds"), RecordsetType::Dynaset);
    rs->addNew();
    for (int i = 0; i < int(written.size()); ++i)
        rs->setField(i + 1, written[size_t(i)]);
    rs->update();
    rs->addNew();
    rs->update(); // every column Null but the flag, which is false
    for (RecordsetType type : {RecordsetType::Snapshot, RecordsetType::Dynaset}) {
        auto read = db->openRecordset(QStringLiteral("SELECT * FROM Kinds ORDER BY K_id"), type);
        auto copy = read->clone();
        copy->moveFirst();
        ASSERT_EQ(read->recordCount(), 2);
        for (int i = 0; i < int(written.size()); ++i) {
            EXPECT_EQ(read->field(i + 1), written[size_t(i)])
                << read->fieldName(i + 1).toStdString();
            EXPECT_EQ(copy->field(i + 1), written[size_t(i)])
                << read->fieldName(i + 1).toStdString();
        }
        read->moveNext();
        for (int i = 1; i < read->fieldCount() - 1; ++i)
            EXPECT_TRUE(read->field(i).isNull()) << read->fieldName(i).toStdString();
        EXPECT_EQ(read->field(QStringLiteral("K_Flag")), Value(false));
    }
}

// Texts of every length a row holds (up to the 255 characters of a TEXT
// column, which in UTF-8 may be twice as many bytes or more) and whole
// numbers on both sides of 32 bits come back as stored, whatever order the
// fields are read in and whatever a clone reads in between.
TEST_F(EngineRecordset, FieldsComeBackAsStoredWhateverTheirSizeAndTheOrderTheyAreRead) {
    db->execute(QStringLiteral("CREATE TABLE Sizes (S_id COUNTER CONSTRAINT S_PK PRIMARY KEY, "
                               "S_Text TEXT, S_Long LONG, S_Note TEXT(10))"),
                160);
    const QString dancer = QStringLiteral("\U0001F483");
    const struct {
        QString text;
        std::int32_t number;
        bool note;
    } rows[] = {
        {QStringLiteral("a"), 0, true},
        {QString(249, u'x'), INT32_MAX, false},
        {QString(250, u'y'), INT32_MIN, true},
        {QString(255, u'z'), -1, false},
        {QString(124, u'\u00e9'), 65536, true},
        {QString(125, u'\u00e9'), -65536, true},
        {QString(255, u'\u00e9'), 1 << 30, false},
        {dancer.repeated(127), -(1 << 30), true},
        // Plain ASCII of lengths around a machine word, control characters
        // among it, one letter beyond ASCII after it, and empty text (not
        // Null).
        {QStringLiteral("Seven77"), 7, true},
        {QStringLiteral("Eight888"), 8, false},
        {QStringLiteral("Sixteen 16 chars"), 16, true},
        {QStringLiteral("Seventeen 17 char"), 17, true},
        {QStringLiteral("tab\there, del \x7f, bell \a"), 3, true},
        {QStringLiteral("0123456789abcdefghé"), 19, true},
        {QStringLiteral(""), 0, true},
    };
    const int count = int(std::size(rows));
    {
        auto rs = db->openRecordset(QStringLiteral("Sizes"), RecordsetType::Dynaset);
        for (const auto& r : rows) {
            rs->addNew();
            rs->setField(QStringLiteral("S_Text"), Value(r.text));
            rs->setField(QStringLiteral("S_Long"), Value::fromLong(r.number));
            if (r.note)
                rs->setField(QStringLiteral("S_Note"), Value(r.text.left(10)));
            rs->update();
        }
    }
    for (RecordsetType type : {RecordsetType::Snapshot, RecordsetType::Dynaset}) {
        auto rs = db->openRecordset(
            QStringLiteral("SELECT *, S_Long * 4 AS Times4 FROM Sizes ORDER BY S_id"), type);
        auto other = rs->clone();
        other->moveLast();
        for (int i = 0; i < count; ++i, rs->moveNext()) {
            SCOPED_TRACE(i);
            const auto& r = rows[i];
            const Value note = r.note ? Value(r.text.left(10)) : Value();
            // Last field first, then forwards with one read twice, with the
            // clone reading another row in between.
            EXPECT_EQ(rs->field(4).toDouble(), 4.0 * r.number);
            EXPECT_EQ(rs->field(3), note);
            EXPECT_EQ(rs->field(1), Value(r.text));
            EXPECT_EQ(rs->field(1).type(), db::DataType::Text);
            EXPECT_EQ(other->field(1), Value(rows[count - 1].text));
            EXPECT_EQ(rs->field(2), Value::fromLong(r.number));
            EXPECT_EQ(rs->field(2), Value::fromLong(r.number));
            EXPECT_EQ(rs->field(3), note);
            EXPECT_EQ(rs->field(0), Value::fromLong(i + 1));
            EXPECT_EQ(rs->field(4).toDouble(), 4.0 * r.number);
        }
        EXPECT_TRUE(rs->eof());
    }
}

// A column's text is shared with the row before when their bytes are the
// same, and written in place of the last one given out once that one is let
// go. Texts kept by the caller stay as they were read, a text the caller
// changes changes nothing read after it, whatever the neighbours hold (the
// same text, one of the same length, a shorter or longer one, Null, text
// beyond ASCII, empty text) and whatever a clone reads in between.
TEST_F(EngineRecordset, TextsOfNeighbouringRowsComeBackAsStoredWhetherKeptChangedOrLetGo) {
    db->execute(QStringLiteral("CREATE TABLE Towns (T_id COUNTER CONSTRAINT T_PK PRIMARY KEY, "
                               "T_Name TEXT(40))"),
                160);
    const QStringList names = {
        QStringLiteral("Eastwick"),       QStringLiteral("Eastwick"),
        QStringLiteral("Eastwice"),       QStringLiteral("Eastwic"),
        QStringLiteral("Eastwid"),        QStringLiteral("Eastwick Green"),
        QStringLiteral("Eastwick Grebe"), QString(),
        QStringLiteral("Zo\u00eb"),       QStringLiteral(""),
        QStringLiteral("Eastwick"),       QStringLiteral("Zo\u00eb"),
        QStringLiteral("Eastwick"),
    };
    {
        auto rs = db->openRecordset(QStringLiteral("Towns"), RecordsetType::Dynaset);
        for (const QString& n : names) {
            rs->addNew();
            if (!n.isNull())
                rs->setField(1, Value(n));
            rs->update();
        }
    }
    const auto expected = [&](int i) { return names[i].isNull() ? Value() : Value(names[i]); };
    for (RecordsetType type : {RecordsetType::Snapshot, RecordsetType::Dynaset}) {
        SCOPED_TRACE(int(type));
        const QString sql = QStringLiteral("SELECT T_Name, T_id FROM Towns ORDER BY T_id");
        // Every value kept while the rest are read.
        auto rs = db->openRecordset(sql, type);
        auto clone = rs->clone();
        clone->moveLast();
        std::vector<Value> kept;
        for (; !rs->eof(); rs->moveNext()) {
            kept.push_back(rs->field(0));
            EXPECT_EQ(clone->field(0), expected(int(names.size()) - 1));
        }
        ASSERT_EQ(kept.size(), std::size_t(names.size()));
        for (int i = 0; i < int(names.size()); ++i)
            EXPECT_EQ(kept[std::size_t(i)], expected(i)) << i;
        // Each value let go before the next is read; one changed by the
        // caller, then the same field and the next row read again.
        rs = db->openRecordset(sql, type);
        for (int i = 0; !rs->eof(); rs->moveNext(), ++i) {
            EXPECT_EQ(rs->field(0), expected(i)) << i;
            QString changed = rs->field(0).toString();
            changed.append(u'!');
            changed[0] = u'X';
            EXPECT_EQ(rs->field(0), expected(i)) << i;
            EXPECT_EQ(rs->field(0).type(),
                      names[i].isNull() ? db::DataType::Null : db::DataType::Text);
        }
        EXPECT_EQ(rs->recordCount(), names.size());
    }
}

// Neighbouring texts of every length a short-text comparison may take in
// words, differing from the row before in one byte only (the first, one in
// the middle, the last), each come back as stored through every kind of
// recordset: a comparison that skips any byte hands out the row before's text.
TEST_F(EngineRecordset, NeighbouringTextsDifferingInOneByteComeBackAsStoredAtEveryLength) {
    db->execute(QStringLiteral("CREATE TABLE Towns (T_id COUNTER CONSTRAINT T_PK PRIMARY KEY, "
                               "T_Name TEXT(40))"),
                160);
    QStringList names;
    for (int length = 1; length <= 40; ++length) {
        QString base;
        for (int i = 0; i < length; ++i)
            base.append(QChar(u'a' + i % 26));
        names << base;
        for (int at : {0, length / 2, length - 1}) {
            QString other = base;
            other[at] = u'Z';
            names << other << base;
        }
    }
    {
        auto rs = db->openRecordset(QStringLiteral("Towns"), RecordsetType::Dynaset);
        for (const QString& n : names) {
            rs->addNew();
            rs->setField(1, Value(n));
            rs->update();
        }
    }
    const QString sql = QStringLiteral("SELECT T_Name, T_id FROM Towns ORDER BY T_id");
    const struct {
        RecordsetType type;
        QString source;
    } kinds[] = {
        {RecordsetType::Table, QStringLiteral("Towns")},
        {RecordsetType::Dynaset, sql},
        {RecordsetType::Snapshot, sql},
        {RecordsetType::ForwardOnly, sql},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(int(kind.type));
        auto rs = db->openRecordset(kind.source, kind.type);
        int i = 0;
        for (; !rs->eof(); rs->moveNext(), ++i) {
            ASSERT_LT(i, names.size());
            EXPECT_EQ(rs->field(QStringLiteral("T_Name")), Value(names[i]))
                << "row " << i << " of length " << names[i].size();
        }
        EXPECT_EQ(i, names.size());
    }
}

// What another program wrote into a text column as a blob (SQLite keeps
// whatever it is given) comes back as the text of its bytes, however long.
TEST_F(EngineRecordset, BlobsWrittenByAnotherProgramComeBackAsTheirText) {
    db->execute(QStringLiteral("CREATE TABLE Odd (O_id COUNTER CONSTRAINT O_PK PRIMARY KEY, "
                               "O_Text TEXT, O_Number LONG)"),
                160);
    const QByteArray texts[] = {"", "ABC", QByteArray(255, 'b'), "Zo\xc3\xab"};
    for (int i = 0; i < int(std::size(texts)); ++i)
        db->execute(QStringLiteral("INSERT INTO Odd (O_Number) VALUES (%1)").arg(i), 160);
    {
        sqlite3* other = db::detail::openConnection(path, SQLITE_OPEN_READWRITE);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "UPDATE Odd SET O_Text = ?1 WHERE O_Number = ?2", -1,
                                     &s, nullptr),
                  SQLITE_OK);
        for (int i = 0; i < int(std::size(texts)); ++i) {
            sqlite3_bind_blob(s, 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 2, i);
            EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(other);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_close(other);
    }
    for (RecordsetType type : {RecordsetType::Snapshot, RecordsetType::Dynaset}) {
        auto rs = db->openRecordset(
            QStringLiteral("SELECT O_Text, O_Number FROM Odd ORDER BY O_id"), type);
        for (int i = 0; i < int(std::size(texts)); ++i, rs->moveNext()) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rs->field(0), Value(QString::fromUtf8(texts[i])));
            EXPECT_EQ(rs->field(1), Value::fromLong(i));
        }
        EXPECT_TRUE(rs->eof());
    }
}

// The count follows rows deleted through a clone and rows added, and the
// ends of an emptied recordset are met at once.
TEST_F(EngineRecordset, TheCountFollowsDeletesThroughClonesAndAdditions) {
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Families ORDER BY Family_Name"),
                                RecordsetType::Dynaset);
    auto copy = rs->clone();
    copy->moveFirst();
    copy->deleteRecord();
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(copy->recordCount(), 3);
    rs->addNew();
    rs->setField(QStringLiteral("Family_Name"), Value(QStringLiteral("Evans")));
    rs->update();
    EXPECT_EQ(rs->recordCount(), 4);
    rs->moveFirst();
    EXPECT_EQ(rs->field(QStringLiteral("Family_Name")).toString(), QStringLiteral("Brown"));
    while (rs->recordCount() > 0) {
        rs->moveFirst();
        rs->deleteRecord();
    }
    EXPECT_TRUE(rs->bof() && rs->eof());
    EXPECT_TRUE(copy->bof() && copy->eof());
    EXPECT_EQ(errorOf([&] { rs->moveFirst(); }), db::err::NoCurrentRecord);
}

namespace {

// A list longer than a recordset reads when it opens: 300 families, named
// so that their order by name is their order by number.
class EngineLongList : public EngineRecordset {
protected:
    static constexpr int Count = 300;
    void SetUp() override {
        EngineRecordset::SetUp();
        refill();
    }
    // The 300 families again, numbered from where the last ones stopped.
    void refill() {
        ws.beginTrans();
        db->execute(QStringLiteral("DELETE * FROM Families"), 160);
        for (int i = 1; i <= Count; ++i) {
            db->execute(
                QStringLiteral("INSERT INTO Families (Family_Name, Family_Fee) VALUES ('%1', %2)")
                    .arg(name(i))
                    .arg(i),
                160);
        }
        ws.commitTrans();
    }
    static QString name(int i) { return QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0')); }
    // The names a walk from the first row to the end meets.
    static QStringList walk(db::Recordset& rs,
                            const QString& field = QStringLiteral("Family_Name")) {
        QStringList out;
        if (!rs.bof() || !rs.eof()) {
            rs.moveFirst();
        }
        while (!rs.eof()) {
            out << rs.field(field).toString();
            rs.moveNext();
        }
        return out;
    }
    static QStringList names(std::initializer_list<std::pair<int, int>> ranges) {
        QStringList out;
        for (auto [from, to] : ranges) {
            for (int i = from; i <= to; ++i) {
                out << name(i);
            }
        }
        return out;
    }
};

// The statements a long list is opened from: a table, a stored-query-like
// statement over one table, and a join read as a snapshot.
struct ListSource {
    const char* label;
    const char* source;
    RecordsetType type;
    const char* field;
};
const ListSource listSources[] = {
    {"table", "Families", RecordsetType::Dynaset, "Family_Name"},
    {"ordered", "SELECT * FROM Families ORDER BY Family_Name", RecordsetType::Dynaset,
     "Family_Name"},
    {"join",
     "SELECT F.Family_Name AS Name, G.Family_Fee AS Fee FROM Families F, Families G "
     "WHERE G.Family_id = F.Family_id ORDER BY F.Family_Name",
     RecordsetType::Snapshot, "Name"},
};

} // namespace

// A list in the order of an indexed column, sorted only among the rows that
// share it, opens on its first rows however many share the first name; one
// sorted as a whole is read whole when it opens. Either way every row comes
// in its order.
TEST_F(EngineRecordset, AListSortedWithinItsIndexedFirstColumnOpensOnItsFirstRows) {
    db->execute(QStringLiteral("CREATE TABLE Names (Name_id COUNTER CONSTRAINT Names_PK PRIMARY "
                               "KEY, Surname TEXT(20), First TEXT(20))"),
                160);
    db->execute(QStringLiteral("CREATE INDEX Names_Surname ON Names (Surname)"), 160);
    // More rows of one name than a first page may pass over in a table.
    const int rows = 3000;
    ws.beginTrans();
    for (int i = 0; i < rows; ++i)
        db->execute(QStringLiteral("INSERT INTO Names (Surname, First) VALUES ('%1', 'N%2')")
                        .arg(i % 10 == 0 ? QStringLiteral("Baker") : QStringLiteral("Adams"))
                        .arg(i * 7919 % rows, 4, 10, QLatin1Char('0')),
                    160);
    ws.commitTrans();
    const struct {
        const char* sql;
        bool readWhole;
    } cases[] = {
        {"SELECT * FROM Names ORDER BY Surname, First", false},
        {"SELECT * FROM Names ORDER BY First", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto rs = db->openRecordset(QLatin1String(c.sql), RecordsetType::Dynaset);
        EXPECT_EQ(rs->allRead(), c.readWhole);
        QStringList seen;
        for (; !rs->eof(); rs->moveNext())
            seen << rs->field(QStringLiteral("Surname")).toString() + u' ' +
                        rs->field(QStringLiteral("First")).toString();
        QStringList expected = seen;
        std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            return c.readWhole ? a.section(u' ', 1) < b.section(u' ', 1) : a < b;
        });
        EXPECT_EQ(seen.size(), rows);
        EXPECT_EQ(seen, expected);
    }
    // Without the index the same list is sorted as a whole.
    db->execute(QStringLiteral("DROP INDEX Names_Surname ON Names"), 160);
    auto rs = db->openRecordset(QLatin1String(cases[0].sql), RecordsetType::Dynaset);
    EXPECT_TRUE(rs->allRead());
    EXPECT_EQ(rs->recordCount(), rows);
}

TEST_F(EngineLongList, OpensOnItsFirstRowsAndReadsTheRestWhenFirstNeeded) {
    for (const ListSource& c : listSources) {
        SCOPED_TRACE(c.label);
        auto rs = db->openRecordset(QLatin1String(c.source), c.type);
        EXPECT_FALSE(rs->allRead());
        EXPECT_EQ(rs->field(QLatin1String(c.field)).toString(), name(1));
        // Another program commits while the list is open: no read is left
        // holding the file.
        db::Workspace other;
        other.openDatabase(path).execute(
            QStringLiteral("UPDATE Families SET Family_Fee = 1 WHERE Family_id = 0"), 128);
        auto copy = rs->clone();
        EXPECT_EQ(walk(*copy, QLatin1String(c.field)).join(u' '), names({{1, Count}}).join(u' '));
        EXPECT_TRUE(rs->allRead());
        EXPECT_EQ(rs->recordCount(), Count);
        EXPECT_EQ(rs->field(QLatin1String(c.field)).toString(), name(1));

        // Each way of looking past the first rows reads them.
        using Look = std::function<void(db::Recordset&)>;
        const std::pair<const char*, Look> looks[] = {
            {"count", [](db::Recordset& r) { EXPECT_EQ(r.recordCount(), Count); }},
            {"last", [](db::Recordset& r) { r.moveLast(); }},
            {"move", [](db::Recordset& r) { r.move(Count - 1); }},
            {"position", [](db::Recordset& r) { r.setAbsolutePosition(Count - 1); }},
            {"find",
             [c](db::Recordset& r) {
                 EXPECT_TRUE(r.findFirst(
                     QStringLiteral("%1 = '%2'").arg(QLatin1String(c.field), name(Count))));
             }},
        };
        for (const auto& [what, look] : looks) {
            SCOPED_TRACE(what);
            auto fresh = db->openRecordset(QLatin1String(c.source), c.type);
            look(*fresh);
            EXPECT_TRUE(fresh->allRead());
            if (std::string(what) != "count") {
                EXPECT_EQ(fresh->field(QLatin1String(c.field)).toString(), name(Count));
            }
        }
    }
}

TEST_F(EngineLongList, ChangesMadeElsewhereBetweenTheTwoReadingsNeitherRepeatNorLoseARow) {
    struct Change {
        const char* label;
        const char* sql;
        QStringList expected; // the list as read first, then the rest as it is now
    };
    const Change changes[] = {
        {"nothing", "UPDATE Families SET Family_Fee = 1 WHERE Family_id = 0", names({{1, Count}})},
        // The rows read stay as they were read; a row that is new among them
        // follows them.
        {"insert among the rows read", "INSERT INTO Families (Family_Name) VALUES ('F0001a')",
         names({{1, 100}}) << QStringLiteral("F0001a") << names({{101, Count}})},
        {"delete among the rows read", "DELETE * FROM Families WHERE Family_Name = 'F0002'",
         names({{1, Count}})},
        {"delete among the rows not read", "DELETE * FROM Families WHERE Family_Name = 'F0250'",
         names({{1, 249}, {251, Count}})},
        {"insert among the rows not read", "INSERT INTO Families (Family_Name) VALUES ('F0250a')",
         names({{1, 250}}) << QStringLiteral("F0250a") << names({{251, Count}})},
    };
    for (const ListSource& source : listSources) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(source.label) + ": " + c.label);
            auto rs = db->openRecordset(QLatin1String(source.source), source.type);
            ASSERT_FALSE(rs->allRead());
            {
                db::Workspace other;
                other.openDatabase(path).execute(QLatin1String(c.sql), 128);
            }
            const QStringList seen = walk(*rs, QLatin1String(source.field));
            // A table without an order gives new rows at its end.
            QStringList expected = c.expected;
            if (std::string(source.label) == "table" &&
                std::string(c.label).starts_with("insert")) {
                expected = names({{1, Count}}) << QString::fromLatin1(c.sql).section(u'\'', 1, 1);
            }
            EXPECT_EQ(seen.join(u' '), expected.join(u' '));
            EXPECT_EQ(rs->recordCount(), expected.size());
            rs.reset();
            refill();
        }
    }
}

TEST_F(EngineLongList, ThisProgramsChangesComeAfterTheWholeListIsRead) {
    // A walk that deletes the rows it has passed sees every row.
    auto rs = db->openRecordset(
        QStringLiteral("SELECT Family_id, Family_Name FROM Families ORDER BY Family_Name"),
        RecordsetType::Dynaset);
    const QStringList seen = walkDeletingPassedRows(*rs);
    EXPECT_EQ(seen.join(u' '), names({{1, Count}}).join(u' '));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Families")).toLong(), 0);
}

TEST_F(EngineLongList, EditsAndAddsThroughTheListKeepEachRowOnce) {
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Families ORDER BY Family_Name"),
                                RecordsetType::Dynaset);
    // An edit that moves a row of the first page to the end of the order.
    rs->edit();
    rs->setField(QStringLiteral("Family_Name"), Value(QStringLiteral("Z0001")));
    rs->update();
    EXPECT_TRUE(rs->allRead());
    auto other = db->openRecordset(QStringLiteral("Families"), RecordsetType::Dynaset);
    other->addNew();
    other->setField(QStringLiteral("Family_Name"), Value(QStringLiteral("F0000")));
    other->update();
    EXPECT_EQ(other->recordCount(), Count + 1);
    QStringList expected = names({{2, Count}});
    expected.prepend(QStringLiteral("Z0001"));
    EXPECT_EQ(walk(*rs).join(u' '), expected.join(u' '));
}

// A list that follows this program's writes is not read whole before them:
// its rest is read when first needed, as the file then stands, whoever
// wrote. The rows read stay as they were read; a row of the file that is
// not among them follows them, once.
TEST_F(EngineLongList, AListFollowingThisProgramsWritesShowsEachRowOnce) {
    const struct {
        const char* label;
        const char* source;
        RecordsetType type;
        const char* key;
        const char* name;
    } sources[] = {
        {"ordered", "SELECT * FROM Families ORDER BY Family_Name", RecordsetType::Dynaset,
         "Family_id", "Family_Name"},
        {"join",
         "SELECT F.Family_id AS Id, F.Family_Name AS Name, G.Family_Fee AS Fee FROM Families F, "
         "Families G WHERE G.Family_id = F.Family_id ORDER BY F.Family_Name",
         RecordsetType::Snapshot, "Id", "Name"},
    };
    const QString rename = QStringLiteral("UPDATE Families SET Family_Name = '%1' WHERE "
                                          "Family_Name = '%2'");
    struct Change {
        const char* label;
        QString sql;
        bool elsewhere;
        QStringList expected;
    };
    const Change changes[] = {
        {"change ahead", rename.arg(QStringLiteral("F0250x"), name(250)), false,
         names({{1, 249}}) << QStringLiteral("F0250x") << names({{251, Count}})},
        {"change behind, moving it ahead", rename.arg(QStringLiteral("F0250a"), name(2)), false,
         names({{1, Count}})},
        {"change ahead, moving it behind", rename.arg(QStringLiteral("F0001a"), name(250)), false,
         names({{1, 100}}) << QStringLiteral("F0001a") << names({{101, 249}, {251, Count}})},
        {"delete ahead", QStringLiteral("DELETE * FROM Families WHERE Family_Name = 'F0250'"),
         false, names({{1, 249}, {251, Count}})},
        {"delete behind", QStringLiteral("DELETE * FROM Families WHERE Family_Name = 'F0002'"),
         false, names({{1, Count}})},
        {"insert ahead", QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('F0250a')"),
         false, names({{1, 250}}) << QStringLiteral("F0250a") << names({{251, Count}})},
        {"insert behind", QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('F0001a')"),
         false, names({{1, 100}}) << QStringLiteral("F0001a") << names({{101, Count}})},
        {"another program's change ahead", rename.arg(QStringLiteral("F0250x"), name(250)), true,
         names({{1, 249}}) << QStringLiteral("F0250x") << names({{251, Count}})},
        {"another program's change behind", rename.arg(QStringLiteral("F0250a"), name(2)), true,
         names({{1, Count}})},
    };
    for (const auto& source : sources) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(source.label) + ": " + c.label);
            auto rs = db->openRecordset(QLatin1String(source.source), source.type);
            rs->followWrites(QLatin1String(source.key));
            // Beside it, a list that does not follow them.
            auto kept = db->openRecordset(QLatin1String(source.source), source.type);
            ASSERT_FALSE(rs->allRead());
            if (c.elsewhere) {
                db::Workspace other;
                other.openDatabase(path).execute(c.sql, 128);
            } else {
                db->execute(c.sql, 128);
                EXPECT_FALSE(rs->allRead());
                EXPECT_TRUE(kept->allRead());
            }
            EXPECT_EQ(walk(*rs, QLatin1String(source.name)).join(u' '), c.expected.join(u' '));
            EXPECT_EQ(rs->recordCount(), c.expected.size());
            if (!c.elsewhere) {
                EXPECT_EQ(walk(*kept, QLatin1String(source.name)).join(u' '),
                          names({{1, Count}}).join(u' '));
            }
            rs.reset();
            kept.reset();
            refill();
        }
    }
}

// Rows added, changed and deleted through a following list before its rest
// is read each show once, as the list left them; after a requery it still
// follows the writes.
TEST_F(EngineLongList, AFollowingListKeepsWhatWasWrittenThroughItOnce) {
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Families ORDER BY Family_Name"),
                                RecordsetType::Dynaset);
    rs->followWrites(QStringLiteral("Family_id"));
    rs->edit();
    rs->setField(QStringLiteral("Family_Name"), Value(QStringLiteral("F0250a")));
    rs->update();
    rs->moveNext();
    rs->deleteRecord();
    rs->addNew();
    rs->setField(QStringLiteral("Family_Name"), Value(QStringLiteral("F0001a")));
    rs->update();
    EXPECT_FALSE(rs->allRead());
    QStringList expected = names({{3, 100}}) << QStringLiteral("F0001a") << names({{101, Count}});
    expected.prepend(QStringLiteral("F0250a"));
    EXPECT_EQ(walk(*rs).join(u' '), expected.join(u' '));
    EXPECT_EQ(rs->recordCount(), Count);

    rs->requery();
    ASSERT_FALSE(rs->allRead());
    db->execute(QStringLiteral("DELETE * FROM Families WHERE Family_Name = 'F0300'"), 128);
    EXPECT_FALSE(rs->allRead());
    EXPECT_EQ(rs->recordCount(), Count - 1);
}

// A rest read inside a transaction shows its writes; what its rollback
// brings back then follows the rows held.
TEST_F(EngineLongList, AFollowingListReadInsideATransactionGetsBackWhatTheRollbackRestores) {
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Families ORDER BY Family_Name"),
                                RecordsetType::Snapshot);
    rs->followWrites(QStringLiteral("Family_id"));
    ws.beginTrans();
    db->execute(QStringLiteral("DELETE * FROM Families WHERE Family_Name = 'F0250'"), 128);
    EXPECT_EQ(rs->recordCount(), Count - 1);
    ws.rollback();
    EXPECT_EQ(walk(*rs).join(u' '), (names({{1, 249}, {251, Count}}) << name(250)).join(u' '));
}

TEST_F(EngineLongList, AListOutlivesItsDatabaseWithEveryRow) {
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Families ORDER BY Family_Name"),
                                RecordsetType::Snapshot);
    ASSERT_FALSE(rs->allRead());
    db->close();
    EXPECT_TRUE(rs->allRead());
    EXPECT_EQ(rs->recordCount(), Count);
    rs->moveLast();
    EXPECT_EQ(rs->field(QStringLiteral("Family_Name")).toString(), name(Count));
}
