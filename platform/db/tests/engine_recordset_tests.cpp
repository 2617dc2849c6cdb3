// Snapshots and dynasets.
#include "engine_test_support.h"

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
        db->execute(QStringLiteral("CREATE TABLE Families (Family_id COUNTER CONSTRAINT Family_PK PRIMARY KEY, "
                                   "Family_Name TEXT(20), Family_Fee CURRENCY, "
                                   "CONSTRAINT Family_Uniq UNIQUE (Family_Name))"),
                    160);
        for (const char* n : {"Adams", "Brown", "Clark", "Dixon"}) {
            db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('%1')").arg(QLatin1String(n)), 160);
        }
    }
};

} // namespace

TEST_F(EngineRecordset, SnapshotIsAReadOnlyCopy) {
    auto rs = db->openRecordset(QStringLiteral("SELECT Family_Name AS Name FROM Families ORDER BY Family_Name DESC"),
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
    EXPECT_EQ(errorOf([&] { rs->setField(QStringLiteral("Family_Name"), Value("x")); }), db::err::UpdateWithoutEdit);
    EXPECT_EQ(errorOf([&] { rs->update(); }), db::err::UpdateWithoutEdit);

    rs->addNew();
    EXPECT_EQ(rs->editMode(), EditMode::Add);
    rs->setField(QStringLiteral("family_name"), Value("Evans"));
    rs->setField(QStringLiteral("Family_Fee"), Value(QStringLiteral("10.25")));
    rs->update();
    EXPECT_EQ(rs->editMode(), EditMode::None);
    EXPECT_EQ(rs->field(QStringLiteral("Family_Name")).toString(), QStringLiteral("Adams")); // stays where it was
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
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Families WHERE Family_Name = 'abbott'")).toLong(), 1);

    const QByteArray second = [&] { rs->moveNext(); return rs->bookmark(); }();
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
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Families ORDER BY Family_Name"), RecordsetType::Dynaset);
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
    auto rs = db->openRecordset(QStringLiteral("SELECT Family_id, Family_Name FROM Families"), RecordsetType::Dynaset);
    QStringList seen;
    while (!rs->eof()) {
        seen << rs->field(1).toString();
        db->execute(QStringLiteral("DELETE * FROM Families WHERE Family_id = %1").arg(rs->field(0).toLong()), 160);
        rs->moveNext();
    }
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
    second.execute(QStringLiteral("UPDATE Families SET Family_Fee = 5 WHERE Family_Name = 'Adams'"), 128);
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
    auto rs = db->openRecordset(QStringLiteral("SELECT count(*) AS count FROM Families"), RecordsetType::Dynaset);
    EXPECT_FALSE(rs->updatable());
    EXPECT_EQ(rs->field(QStringLiteral("count")).toLong(), 4);
    db->createQueryDef(QStringLiteral("Qry_Fam"),
                       QStringLiteral("PARAMETERS par_Name Text; SELECT * FROM Families WHERE Family_Name = par_name"));
    EXPECT_EQ(errorOf([&] { db->openRecordset(QStringLiteral("Qry_Fam")); }), db::err::TooFewParameters);
    db::QueryDef q = db->queryDef(QStringLiteral("Qry_Fam"));
    q.setParameter(QStringLiteral("PAR_NAME"), Value("brown"));
    auto one = q.openRecordset();
    ASSERT_EQ(one->recordCount(), 1);
    EXPECT_TRUE(one->updatable());
    one->edit();
    one->setField(QStringLiteral("Family_Fee"), Value(1.5));
    one->update();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Family_Fee FROM Families WHERE Family_Name = 'Brown'")).toCurrency().units, 15000);
}
