// Readers: rows stepped through once, as a snapshot of the same query holds
// them.
#include "engine_test_support.h"

using db::RecordsetType;
using db::Value;
using enginetest::EngineTest;
using enginetest::errorOf;

namespace {

// Holds three families that differ in which columns are filled, and a stored query with one
// parameter. The helpers read a recordset and a reader to their ends and compare the two.
class EngineReader : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->execute(
            QStringLiteral(
                "CREATE TABLE Families (Family_id COUNTER CONSTRAINT Family_PK PRIMARY KEY, "
                "Family_Name TEXT(20), Family_Fee CURRENCY, Family_Since DATETIME, "
                "Family_Active BIT)"),
            160);
        db->execute(
            QStringLiteral(
                "INSERT INTO Families (Family_Name, Family_Fee, Family_Since, Family_Active) "
                "VALUES ('Adams', 10.25, #3/15/2024#, True)"),
            160);
        // Only the name is given, so the fee and date are Null and the comparisons cover Null too.
        db->execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Brown')"), 160);
        db->execute(
            QStringLiteral("INSERT INTO Families (Family_Name, Family_Fee) VALUES ('Clark', 0.1)"),
            160);
        // The parameter is declared as Least, used as least and set below as LEAST, so its name
        // must match in any case.
        db->createQueryDef(QStringLiteral("Fees_Over"),
                           QStringLiteral("PARAMETERS Least Currency; SELECT "
                                          "Family_Name, Family_Fee * 2 AS Twice FROM "
                                          "Families WHERE Family_Fee > least"));
    }

    // Every row of a snapshot over the same source, field by field.
    static std::vector<std::vector<Value>> snapshotRows(db::Recordset& rs) {
        // Starts at the row the recordset stands on, without moveFirst, and leaves it at eof, so
        // pass one just opened.
        std::vector<std::vector<Value>> rows;
        for (; !rs.eof(); rs.moveNext()) {
            rows.emplace_back();
            for (int c = 0; c < rs.fieldCount(); ++c)
                rows.back().push_back(rs.field(c));
        }
        return rows;
    }

    static std::vector<std::vector<Value>> readerRows(db::RowReader& r) {
        std::vector<std::vector<Value>> rows;
        // A reader starts before its first row, so next() has to come before any field is read; a
        // recordset already stands on its first row.
        while (r.next()) {
            rows.emplace_back();
            for (int c = 0; c < r.fieldCount(); ++c)
                rows.back().push_back(r.field(c));
        }
        return rows;
    }

    static void expectSame(db::Recordset& rs, db::RowReader& r) {
        // A failed ASSERT leaves only this helper, not the calling test. It must hold first
        // because the loop below asks both sides for the same columns.
        ASSERT_EQ(r.fieldCount(), rs.fieldCount());
        for (int c = 0; c < rs.fieldCount(); ++c) {
            EXPECT_EQ(r.fieldName(c), rs.fieldName(c));
            EXPECT_EQ(r.fieldType(c), rs.fieldType(c)) << c;
        }
        const auto want = snapshotRows(rs);
        const auto got = readerRows(r);
        // Guards the indexing of got by want's row numbers.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            for (size_t c = 0; c < want[i].size(); ++c) {
                // The type is checked apart from the value, so the test does not rest on whether
                // == tells types apart.
                EXPECT_EQ(got[i][c].type(), want[i][c].type()) << i << ", " << c;
                EXPECT_TRUE(got[i][c] == want[i][c]) << i << ", " << c;
            }
    }
};

} // namespace

TEST_F(EngineReader, ReadsWhatASnapshotOfTheSameSourceHolds) {
    // A bare table, computed columns beside f.* in descending order (Clark, then Adams), and
    // totals that give a single row.
    const QStringList sources = {
        QStringLiteral("Families"),
        QStringLiteral("SELECT f.Family_Name & '!' AS Shout, f.*, Year(f.Family_Since) AS Y FROM "
                       "Families AS f "
                       "WHERE f.Family_Name <> 'brown' ORDER BY f.Family_Name DESC"),
        QStringLiteral("SELECT count(*) AS n, Sum(Family_Fee) AS fees FROM Families"),
    };
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        auto rs = db->openRecordset(source, RecordsetType::Snapshot);
        auto r = db->openReader(source);
        expectSame(*rs, *r);
    }
}

TEST_F(EngineReader, StoredQueryTakesItsParameters) {
    db::QueryDef q = db->queryDef(QStringLiteral("Fees_Over"));
    // The missing value is refused at opening, before any next(), and q can still be given it and
    // opened.
    EXPECT_EQ(errorOf([&] { q.openReader(); }), db::err::TooFewParameters);
    // Both fees, 10.25 and 0.1, exceed 0.05, while Brown's Null fee fails the comparison, so two
    // rows are compared.
    q.setParameter(QStringLiteral("LEAST"), Value(QStringLiteral("0.05")));
    auto rs = q.openRecordset(RecordsetType::Snapshot);
    auto r = q.openReader();
    expectSame(*rs, *r);
}

TEST_F(EngineReader, RefusesWhatItCannotRead) {
    EXPECT_EQ(errorOf([&] { db->openReader(QStringLiteral("DELETE * FROM Families")); }),
              db::err::InvalidOperation);
    // The counter numbers from 1 in insertion order, so this finds Adams alone.
    auto r = db->openReader(QStringLiteral("SELECT Family_Name FROM Families WHERE Family_id = 1"));
    EXPECT_EQ(errorOf([&] { r->field(0); }), db::err::NoCurrentRecord);
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->field(0).toString(), QStringLiteral("Adams"));
    // With one column, 0 is the only valid index.
    EXPECT_EQ(errorOf([&] { r->field(1); }), db::err::ItemNotFound);
    EXPECT_EQ(errorOf([&] { r->fieldName(-1); }), db::err::ItemNotFound);
    EXPECT_FALSE(r->next());
    // Asking again past the end must keep answering false.
    EXPECT_FALSE(r->next());
    EXPECT_EQ(errorOf([&] { r->field(0); }), db::err::NoCurrentRecord);
}
