// Executing statements and stored queries, options, transactions, text and
// money as the engine compared them.
#include "engine_test_support.h"

#include <QFile>

using db::Value;
using enginetest::EngineTest;
using enginetest::errorOf;

namespace {

class EngineExecute : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->execute(QStringLiteral("CREATE TABLE Lines (Line_id COUNTER CONSTRAINT Lines_PK PRIMARY KEY, "
                                   "Who TEXT, Amount CURRENCY, Kind BYTE, Day DATE)"),
                    160);
    }
    long long count(const QString& where = QString()) {
        return scalar(QStringLiteral("SELECT count(*) FROM Lines") + where).toLong();
    }
};

} // namespace

TEST_F(EngineExecute, FailOnErrorUndoesTheWholeStatementOtherwiseBadRowsAreSkipped) {
    db->execute(QStringLiteral("INSERT INTO Lines (Line_id, Who) VALUES (2, 'b')"), 160);
    db->execute(QStringLiteral("CREATE TABLE Src (n LONG, w TEXT)"), 160);
    for (int n = 1; n <= 3; ++n) {
        db->execute(QStringLiteral("INSERT INTO Src VALUES (%1, 'w%1')").arg(n), 160);
    }
    const QString copy = QStringLiteral("INSERT INTO Lines (Line_id, Who) SELECT n, w FROM Src");
    EXPECT_EQ(errorOf([&] { db->execute(copy, 128); }), db::err::DuplicateKey);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db->execute(copy, 0), 2); // the row with key 2 is skipped
    EXPECT_EQ(db->recordsAffected(), 2);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(db->execute(QStringLiteral("UPDATE Lines SET Kind = Line_id * 100"), 32), 2); // 300 breaks BYTE
    EXPECT_EQ(count(QStringLiteral(" WHERE Kind IS NULL")), 1);
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("SELECT * FROM Lines"), 128); }), 3065);
}

TEST_F(EngineExecute, StoredQueriesLiveInTheFileInCreationOrder) {
    db->createQueryDef(QStringLiteral("Qry_B"), QStringLiteral("SELECT * FROM Lines"));
    db->createQueryDef(QStringLiteral("Qry_A"),
                       QStringLiteral("PARAMETERS p_Who Text; DELETE * FROM Lines WHERE Who = p_Who"));
    EXPECT_EQ(errorOf([&] { db->createQueryDef(QStringLiteral("qry_a"), QStringLiteral("SELECT * FROM Lines")); }),
              db::err::ObjectExists);
    EXPECT_NE(errorOf([&] { db->createQueryDef(QStringLiteral("Qry_Bad"), QStringLiteral("SELEC nonsense")); }), 0);
    reopen();
    EXPECT_EQ(db->queryDefNames(), (QStringList{"Qry_B", "Qry_A"}));
    EXPECT_EQ(db->queryDef(QStringLiteral("QRY_A")).sql(),
              QStringLiteral("PARAMETERS p_Who Text; DELETE * FROM Lines WHERE Who = p_Who"));
    db->deleteQueryDef(QStringLiteral("qry_b"));
    EXPECT_EQ(errorOf([&] { db->deleteQueryDef(QStringLiteral("Qry_B")); }), db::err::ItemNotFound);
    EXPECT_EQ(errorOf([&] { db->queryDef(QStringLiteral("Qry_B")); }), db::err::ItemNotFound);
    EXPECT_EQ(db->queryDefNames(), QStringList{"Qry_A"});
}

TEST_F(EngineExecute, ParametersByNameConvertedByDeclaredType) {
    db::QueryDef q = db->createQueryDef(
        QStringLiteral("Qry_Insert_Line"),
        QStringLiteral("PARAMETERS p_Who Text, p_Amount Currency, p_Kind Byte, p_Day DateTime; "
                       "INSERT INTO Lines (Who, Amount, Kind, Day) VALUES (p_who, P_AMOUNT, p_kind, p_day)"));
    ASSERT_EQ(q.parameters().size(), 4u);
    q.setParameter(QStringLiteral("P_WHO"), Value(QStringLiteral("Ann")));
    q.setParameter(QStringLiteral("p_amount"), Value(QStringLiteral("12.5")));
    q.setParameter(QStringLiteral("p_Kind"), Value(QStringLiteral("3")));
    EXPECT_EQ(errorOf([&] { q.execute(160); }), db::err::TooFewParameters);
    try {
        q.execute(160);
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Too few parameters. Expected 1."));
    }
    q.setParameter(QStringLiteral("p_day"), Value(QStringLiteral("12/31/2026")));
    EXPECT_EQ(q.parameter(QStringLiteral("P_DAY")).type(), db::DataType::Date);
    EXPECT_EQ(q.execute(160), 1);
    EXPECT_EQ(errorOf([&] { q.setParameter(QStringLiteral("p_kind"), Value(QStringLiteral("abc"))); }), db::err::TypeMismatch);
    EXPECT_EQ(errorOf([&] { q.setParameter(QStringLiteral("p_kind"), Value(300)); }), db::err::Overflow);
    EXPECT_EQ(errorOf([&] { q.setParameter(QStringLiteral("nobody"), Value(1)); }), db::err::ItemNotFound);
    // A value is bound, never pasted into the text.
    q.setParameter(QStringLiteral("p_who"), Value(QStringLiteral("x'); DROP TABLE Lines; --")));
    q.execute(160);
    EXPECT_EQ(count(), 2);
    auto rs = db->openRecordset(QStringLiteral("SELECT Amount, Day FROM Lines WHERE Who = 'ann'"), db::RecordsetType::Snapshot);
    EXPECT_EQ(rs->field(QStringLiteral("amount")).toCurrency().units, 125000);
    EXPECT_EQ(rs->field(1).toQDate(), QDate(2026, 12, 31));
    // Executing again reuses the translation; the same result.
    EXPECT_EQ(db->queryDef(QStringLiteral("qry_insert_line")).parameters().size(), 4u);
}

TEST_F(EngineExecute, TransactionsNestAcrossTheWorkspace) {
    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('outer')"), 160);
    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('inner')"), 160);
    ws.commitTrans(); // becomes final only with the outer commit
    EXPECT_EQ(ws.transactionLevel(), 1);
    ws.rollback();
    EXPECT_EQ(count(), 0);

    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('kept')"), 160);
    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('undone')"), 160);
    ws.rollback();
    ws.commitTrans();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(QStringLiteral(" WHERE Who = 'KEPT'")), 1);
    EXPECT_EQ(errorOf([&] { ws.commitTrans(); }), db::err::NoTransaction);
    EXPECT_EQ(errorOf([&] { ws.rollback(); }), db::err::NoTransaction);
    // A table made inside a rolled-back transaction is gone.
    ws.beginTrans();
    db->execute(QStringLiteral("CREATE TABLE Gone (x LONG)"), 160);
    ws.rollback();
    EXPECT_EQ(errorOf([&] { db->tableDef(QStringLiteral("Gone")); }), db::err::ItemNotFound);
}

TEST_F(EngineExecute, TextComparesWithoutCaseOrAccentCase) {
    for (const char* who : {"zoë", "ZOË", "adam", "Bea"}) {
        db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('%1')").arg(QString::fromUtf8(who)), 160);
    }
    EXPECT_EQ(count(QStringLiteral(" WHERE Who = 'Zoë'")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM (SELECT Who FROM Lines GROUP BY Who)")).toLong(), 3);
    auto rs = db->openRecordset(QStringLiteral("SELECT Who FROM Lines ORDER BY Who"), db::RecordsetType::Snapshot);
    QStringList order;
    for (; !rs->eof(); rs->moveNext()) {
        order << rs->field(0).toString().toLower();
    }
    EXPECT_EQ(order, (QStringList{"adam", "bea", "zoë", "zoë"}));
}

TEST_F(EngineExecute, MoneySumsAreExact) {
    for (const char* a : {"0.10", "0.20", "-0.30"}) {
        db->execute(QStringLiteral("INSERT INTO Lines (Who, Amount) VALUES ('a', %1)").arg(QLatin1String(a)), 160);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT sum(Amount) FROM Lines")).toCurrency().units, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Lines HAVING sum(Amount) = 0")).toLong(), 3);
    db->execute(QStringLiteral("INSERT INTO Lines (Day) VALUES (#12:05:00 AM#)"), 160);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Day FROM Lines WHERE Day IS NOT NULL")).toDate(), 5.0 / 1440);
}

TEST_F(EngineExecute, ExternalDatabaseByPathWhateverItHolds) {
    const QString other = file(QString::fromUtf8("o'ther (x) ë.mdb"));
    {
        db::Workspace ws2;
        db::Database& o = ws2.createDatabase(other);
        o.execute(QStringLiteral("CREATE TABLE Lines (Line_id COUNTER CONSTRAINT Lines_PK PRIMARY KEY, "
                                 "Who TEXT, Amount CURRENCY, Kind BYTE, Day DATE)"),
                  160);
    }
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('copied')"), 160);
    db->execute(QStringLiteral("INSERT INTO Lines IN \"\" [; DATABASE=%1;] SELECT * FROM Lines").arg(other), 128);
    db::Workspace ws3;
    db::Database& o = ws3.openDatabase(other);
    auto rs = o.openRecordset(QStringLiteral("SELECT Who FROM Lines"), db::RecordsetType::Snapshot);
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->field(0).toString(), QStringLiteral("copied"));
    // A missing file is not created behind the caller's back.
    const QString missing = file(QStringLiteral("missing.mdb"));
    EXPECT_EQ(errorOf([&] {
                  db->execute(QStringLiteral("INSERT INTO Lines IN \"\" [; DATABASE=%1;] SELECT * FROM Lines").arg(missing), 128);
              }),
              db::err::CannotFindFile);
    EXPECT_FALSE(QFile::exists(missing));
}
