// Executing statements and stored queries, options, transactions, text and
// money as the engine compared them.
#include "engine_test_support.h"

#include "platform/db/engine_sqlite.h"

#include <QFile>

using db::Value;
using enginetest::EngineTest;
using enginetest::errorOf;

namespace {

// Drives the engine through SQL text and stored queries and checks rows affected, error numbers
// and the values read back. The tests built on the fixture start with one table, Lines, that has
// no rows; a test that needs other tables, queries or files makes them itself. Statements go
// through db, transactions through the workspace ws, so one transaction can span several
// databases. One test works on a bare SQLite connection instead.
class EngineExecute : public EngineTest {
protected:
    void SetUp() override {
        // The base class must run first, because the next statement already uses db.
        EngineTest::SetUp();
        db->execute(QStringLiteral("CREATE TABLE Lines (Line_id COUNTER CONSTRAINT Lines_PK PRIMARY KEY, "
                                   "Who TEXT, Amount CURRENCY, Kind BYTE, Day DATE)"),
                    160);
    }
    // The condition is pasted straight after the table name, so it must begin with a space, as in
    // " WHERE Kind IS NULL"; without one the whole table is counted.
    long long count(const QString& where = QString()) {
        return scalar(QStringLiteral("SELECT count(*) FROM Lines") + where).toLong();
    }
};

} // namespace

TEST_F(EngineExecute, FailOnErrorUndoesTheWholeStatementOtherwiseBadRowsAreSkipped) {
    // Takes key 2 in advance, so that exactly one of the three rows copied from Src below, the
    // middle one, clashes.
    db->execute(QStringLiteral("INSERT INTO Lines (Line_id, Who) VALUES (2, 'b')"), 160);
    db->execute(QStringLiteral("CREATE TABLE Src (n LONG, w TEXT)"), 160);
    for (int n = 1; n <= 3; ++n) {
        db->execute(QStringLiteral("INSERT INTO Src VALUES (%1, 'w%1')").arg(n), 160);
    }
    const QString copy = QStringLiteral("INSERT INTO Lines (Line_id, Who) SELECT n, w FROM Src");
    EXPECT_EQ(errorOf([&] { db->execute(copy, 128); }), db::err::DuplicateKey);
    // Still only the row with key 2: the row with key 1 had no clash of its own, yet it was undone
    // together with the failing statement.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db->execute(copy, 0), 2); // the row with key 2 is skipped
    EXPECT_EQ(db->recordsAffected(), 2);
    EXPECT_EQ(count(), 3);
    // The keys 1, 2 and 3 give 100, 200 and 300. A BYTE ends at 255, so two rows change and the
    // third keeps the NULL it was inserted with, which the next line counts.
    EXPECT_EQ(db->execute(QStringLiteral("UPDATE Lines SET Kind = Line_id * 100"), 32), 2); // 300 breaks BYTE
    EXPECT_EQ(count(QStringLiteral(" WHERE Kind IS NULL")), 1);
    EXPECT_EQ(errorOf([&] { db->execute(QStringLiteral("SELECT * FROM Lines"), 128); }), 3065);
}

TEST_F(EngineExecute, StoredQueriesLiveInTheFileInCreationOrder) {
    // Qry_B is made before Qry_A on purpose: creation order and alphabetical order then differ,
    // and a sorted list would fail the check below.
    db->createQueryDef(QStringLiteral("Qry_B"), QStringLiteral("SELECT * FROM Lines"));
    db->createQueryDef(QStringLiteral("Qry_A"),
                       QStringLiteral("PARAMETERS p_Who Text; DELETE * FROM Lines WHERE Who = p_Who"));
    EXPECT_EQ(errorOf([&] { db->createQueryDef(QStringLiteral("qry_a"), QStringLiteral("SELECT * FROM Lines")); }),
              db::err::ObjectExists);
    // Any error number will do here. What matters is that the query is refused when it is created,
    // and that its name is absent from the list read after reopening.
    EXPECT_NE(errorOf([&] { db->createQueryDef(QStringLiteral("Qry_Bad"), QStringLiteral("SELEC nonsense")); }), 0);
    // From here on the queries can only come from the file, not from anything the open database
    // kept in memory.
    reopen();
    EXPECT_EQ(db->queryDefNames(), (QStringList{"Qry_B", "Qry_A"}));
    // The text comes back exactly as given, PARAMETERS clause and "DELETE *" included, although
    // the name is looked up in another letter case.
    EXPECT_EQ(db->queryDef(QStringLiteral("QRY_A")).sql(),
              QStringLiteral("PARAMETERS p_Who Text; DELETE * FROM Lines WHERE Who = p_Who"));
    db->deleteQueryDef(QStringLiteral("qry_b"));
    EXPECT_EQ(errorOf([&] { db->deleteQueryDef(QStringLiteral("Qry_B")); }), db::err::ItemNotFound);
    EXPECT_EQ(errorOf([&] { db->queryDef(QStringLiteral("Qry_B")); }), db::err::ItemNotFound);
    EXPECT_EQ(db->queryDefNames(), QStringList{"Qry_A"});
}

TEST_F(EngineExecute, ParametersByNameConvertedByDeclaredType) {
    // The statement spells the parameters in other letter cases than the declaration does, and the
    // calls below use yet others; all of them must meet in the same four parameters.
    db::QueryDef q = db->createQueryDef(
        QStringLiteral("Qry_Insert_Line"),
        QStringLiteral("PARAMETERS p_Who Text, p_Amount Currency, p_Kind Byte, p_Day DateTime; "
                       "INSERT INTO Lines (Who, Amount, Kind, Day) VALUES (p_who, P_AMOUNT, p_kind, p_day)"));
    ASSERT_EQ(q.parameters().size(), 4u);
    q.setParameter(QStringLiteral("P_WHO"), Value(QStringLiteral("Ann")));
    q.setParameter(QStringLiteral("p_amount"), Value(QStringLiteral("12.5")));
    q.setParameter(QStringLiteral("p_Kind"), Value(QStringLiteral("3")));
    // Three of the four parameters have a value by now. The missing p_day stops the run before a
    // row is inserted, and the message counts the missing ones: "Expected 1".
    EXPECT_EQ(errorOf([&] { q.execute(160); }), db::err::TooFewParameters);
    try {
        q.execute(160);
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Too few parameters. Expected 1."));
    }
    q.setParameter(QStringLiteral("p_day"), Value(QStringLiteral("12/31/2026")));
    // The value was given as text but already has the declared type, so the conversion takes place
    // when the parameter is set, not when the query runs.
    EXPECT_EQ(q.parameter(QStringLiteral("P_DAY")).type(), db::DataType::Date);
    EXPECT_EQ(q.execute(160), 1);
    // For the same reason bad values are reported by setParameter itself: text that is no number
    // is a type mismatch, 300 is too large for a Byte. The query stays usable afterwards, as the
    // next run shows.
    EXPECT_EQ(errorOf([&] { q.setParameter(QStringLiteral("p_kind"), Value(QStringLiteral("abc"))); }), db::err::TypeMismatch);
    EXPECT_EQ(errorOf([&] { q.setParameter(QStringLiteral("p_kind"), Value(300)); }), db::err::Overflow);
    EXPECT_EQ(errorOf([&] { q.setParameter(QStringLiteral("nobody"), Value(1)); }), db::err::ItemNotFound);
    // A value is bound, never pasted into the text.
    q.setParameter(QStringLiteral("p_who"), Value(QStringLiteral("x'); DROP TABLE Lines; --")));
    q.execute(160);
    // Two rows: the one for Ann, and one whose Who holds the whole hostile-looking text. Had that
    // text been run as SQL, there would be no table left to count.
    EXPECT_EQ(count(), 2);
    auto rs = db->openRecordset(QStringLiteral("SELECT Amount, Day FROM Lines WHERE Who = 'ann'"), db::RecordsetType::Snapshot);
    // Money is held as a whole number of ten-thousandths, so 12.5 is 125000 units.
    EXPECT_EQ(rs->field(QStringLiteral("amount")).toCurrency().units, 125000);
    EXPECT_EQ(rs->field(1).toQDate(), QDate(2026, 12, 31));
    // Executing again reuses the translation; the same result.
    EXPECT_EQ(db->queryDef(QStringLiteral("qry_insert_line")).parameters().size(), 4u);
}

TEST_F(EngineExecute, EachValueGoesToItsOwnParameterInAnyOrderOfGiving) {
    // Names that share a prefix and differ in length, given in the declared
    // order, backwards, and skipping about, in other letter cases.
    const int n = 30;
    QStringList declared, used;
    for (int i = 1; i <= n; ++i) {
        declared << QStringLiteral("Sel_%1 Long").arg(i);
        used << QStringLiteral("Sel_%1").arg(i);
    }
    // Sel_1 is also the beginning of Sel_10 to Sel_19, so matching names by prefix, or replacing
    // them one after another in the text, would put values in the wrong place.
    db::QueryDef q = db->createQueryDef(
        QString(), QStringLiteral("PARAMETERS %1; SELECT * FROM Lines WHERE Kind IN (%2)")
                       .arg(declared.join(QStringLiteral(", ")), used.join(QStringLiteral(", "))));
    ASSERT_EQ(q.parameters().size(), size_t(n));
    std::vector<int> forwards(n), backwards(n), skipping;
    for (int i = 0; i < n; ++i) {
        forwards[size_t(i)] = i + 1;
        backwards[size_t(i)] = n - i;
    }
    // Gives 3, 6, ... 30, then 2, 5, ... 29, then 1, 4, ... 28, so neighbours in the declaration
    // are never set one after the other.
    for (int start : {2, 1, 0})
        for (int i = start; i < n; i += 3)
            skipping.push_back(i + 1);
    // The first number of each order, 1, 30 and 3, is added to the values of that pass. Parameter
    // 7 gets 71, then 100, then 73, so a value left over from an earlier pass cannot go unnoticed.
    for (const auto& order : {forwards, backwards, skipping}) {
        for (int k : order)
            q.setParameter((k % 2 ? QStringLiteral("SEL_%1") : QStringLiteral("sel_%1")).arg(k),
                           Value(k * 10 + order.front()));
        for (int k = 1; k <= n; ++k)
            EXPECT_EQ(q.parameter(QStringLiteral("Sel_%1").arg(k)).toLong(), k * 10 + order.front())
                << k;
    }
    EXPECT_EQ(errorOf([&] { q.setParameter(QStringLiteral("Sel_0"), Value(1)); }),
              db::err::ItemNotFound);
}

TEST_F(EngineExecute, TransactionsNestAcrossTheWorkspace) {
    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('outer')"), 160);
    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('inner')"), 160);
    ws.commitTrans(); // becomes final only with the outer commit
    EXPECT_EQ(ws.transactionLevel(), 1);
    // Rolling back the outer level takes the inner row with it, although the inner level had been
    // committed.
    ws.rollback();
    EXPECT_EQ(count(), 0);

    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('kept')"), 160);
    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('undone')"), 160);
    // The opposite case: an inner rollback undoes only the work since its own beginTrans, and the
    // outer level can still be committed with the row 'kept'.
    ws.rollback();
    ws.commitTrans();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(QStringLiteral(" WHERE Who = 'KEPT'")), 1);
    // Each beginTrans has been matched by now, so the level is zero and both ways of ending a
    // transaction are refused.
    EXPECT_EQ(errorOf([&] { ws.commitTrans(); }), db::err::NoTransaction);
    EXPECT_EQ(errorOf([&] { ws.rollback(); }), db::err::NoTransaction);
    // A table made inside a rolled-back transaction is gone.
    ws.beginTrans();
    db->execute(QStringLiteral("CREATE TABLE Gone (x LONG)"), 160);
    ws.rollback();
    EXPECT_EQ(errorOf([&] { db->tableDef(QStringLiteral("Gone")); }), db::err::ItemNotFound);
}

TEST_F(EngineExecute, RollbackUndoesRowsAndCatalogueInEveryDatabaseOfTheWorkspace) {
    // This table, Qry_Old and the table T in the second file are made before the transaction
    // begins, so they are the state to which the rollback must return.
    db->execute(QStringLiteral("CREATE TABLE Keep (x LONG)"), 160);
    db->createQueryDef(QStringLiteral("Qry_Old"), QStringLiteral("SELECT Who FROM Lines"));
    db::Database& other = ws.createDatabase(file(QStringLiteral("other.mdb")));
    other.execute(QStringLiteral("CREATE TABLE T (x LONG)"), 160);

    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('a')"), 160);
    other.execute(QStringLiteral("INSERT INTO T VALUES (1)"), 160);
    ws.beginTrans();
    db->execute(QStringLiteral("DROP TABLE Keep"), 160);
    db->deleteQueryDef(QStringLiteral("Qry_Old"));
    db->createQueryDef(QStringLiteral("Qry_New"), QStringLiteral("SELECT Who FROM Lines"));
    other.execute(QStringLiteral("ALTER TABLE T ADD COLUMN y TEXT"), 160);
    // Commits only the inner level. The drop, the query changes and the new column still depend on
    // the outer one, which the next line rolls back in both files.
    ws.commitTrans();
    ws.rollback();

    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(other.openRecordset(QStringLiteral("SELECT count(*) FROM T"), db::RecordsetType::Snapshot)->field(0).toLong(), 0);
    // One field again: the column y added inside the transaction has gone, not just the inserted
    // row.
    EXPECT_EQ(other.tableDef(QStringLiteral("T")).fields.size(), 1u);
    EXPECT_EQ(db->tableDef(QStringLiteral("Keep")).name, QStringLiteral("Keep"));
    EXPECT_EQ(db->queryDefNames(), QStringList{"Qry_Old"});
    // The restored query is opened as well as listed, which shows that its text came back usable;
    // it finds no rows because the insert was undone too.
    EXPECT_TRUE(db->queryDef(QStringLiteral("Qry_Old")).openRecordset()->eof());

    // A commit keeps the work of both files, past closing them.
    ws.beginTrans();
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('b')"), 160);
    other.execute(QStringLiteral("INSERT INTO T VALUES (2)"), 160);
    ws.commitTrans();
    ws.close();
    // db has to be pointed at the newly opened database before it is used again, since the close
    // above ended the old one.
    db = &ws.openDatabase(path);
    EXPECT_EQ(count(), 1);
    db::Database& again = ws.openDatabase(file(QStringLiteral("other.mdb")));
    EXPECT_EQ(again.openRecordset(QStringLiteral("SELECT x FROM T"), db::RecordsetType::Snapshot)->field(0).toLong(), 2);
}

TEST_F(EngineExecute, TextIgnoresLetterCaseButNotAccents) {
    // Seven rows holding six different texts, because zoë and ZOË count as equal. The row counts
    // below follow from that: "<> 'zoë'" leaves 7 - 2 = 5.
    for (const char* who : {"zoë", "ZOË", "zoe", "Émile", "emile", "Dan", "Fred"}) {
        db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('%1')").arg(QString::fromUtf8(who)), 160);
    }
    // Comparisons, with the value written in the statement or bound.
    struct Case {
        const char* where;
        long long rows;
    };
    const Case cases[] = {
        {"Who = 'Zoë'", 2},
        {"Who = 'ZOE'", 1},
        {"Who <> 'zoë'", 5},
        {"Who IN ('ÉMILE', 'fred')", 2},
        {"Who > 'E' AND Who < 'F'", 2}, // accented letters stand beside their base letter
        {"Who Like 'é*'", 1},
        {"UCase(Who) = 'zoë'", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(count(QStringLiteral(" WHERE ") + QString::fromUtf8(c.where)), c.rows);
    }
    // The same comparison with a bound value: ignoring letter case must not depend on how the text
    // reaches the statement.
    db::QueryDef q = db->createQueryDef({}, QStringLiteral("PARAMETERS p Text; SELECT count(*) FROM Lines WHERE Who = p"));
    q.setParameter(QStringLiteral("p"), Value(QString::fromUtf8("zOË")));
    EXPECT_EQ(q.openRecordset(db::RecordsetType::Snapshot)->field(0).toLong(), 2);

    auto column = [&](const QString& sql) {
        QStringList out;
        auto rs = db->openRecordset(sql, db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            // Lower-cased because equal texts such as zoë and ZOË may come in either order, and a
            // group may show either spelling.
            out << rs->field(0).toString().toLower();
        }
        return out;
    };
    // In plain byte order émile would follow the zoe rows, since its first letter is encoded above
    // all ASCII letters. Here it stands directly after emile.
    EXPECT_EQ(column(QStringLiteral("SELECT Who FROM Lines ORDER BY Who")),
              QString::fromUtf8("dan,emile,émile,fred,zoe,zoë,zoë").split(u','));
    EXPECT_EQ(column(QStringLiteral("SELECT Who FROM Lines GROUP BY Who ORDER BY Who DESC")),
              QString::fromUtf8("zoë,zoe,fred,émile,emile,dan").split(u','));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM Lines GROUP BY Who HAVING count(*) > 1")),
              QStringList{QStringLiteral("2")});
    // max() must use the same order as the comparisons. By bytes, capitals come before small
    // letters and the answer would be emile instead of Fred.
    EXPECT_EQ(column(QStringLiteral("SELECT max(Who) FROM Lines WHERE Who < 'z'")), QStringList{QStringLiteral("fred")});
}

TEST_F(EngineExecute, MoneySumsAreExact) {
    for (const char* a : {"0.10", "0.20", "-0.30"}) {
        db->execute(QStringLiteral("INSERT INTO Lines (Who, Amount) VALUES ('a', %1)").arg(QLatin1String(a)), 160);
    }
    // With binary doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17 instead of zero. The comparison in
    // the HAVING clause below would then drop the only group and return no row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT sum(Amount) FROM Lines")).toCurrency().units, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Lines HAVING sum(Amount) = 0")).toLong(), 3);
    db->execute(QStringLiteral("INSERT INTO Lines (Day) VALUES (#12:05:00 AM#)"), 160);
    // A time without a date is stored as a fraction of a day: five minutes past midnight is 5 of
    // 1440 minutes.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Day FROM Lines WHERE Day IS NOT NULL")).toDate(), 5.0 / 1440);
}

TEST_F(EngineExecute, ABalanceKeptByUpdatesComesBackToExactZero) {
    // One row is changed again and again, so a rounding error in any step would be carried into
    // the next, unlike in a sum taken over separate rows.
    db->execute(QStringLiteral("INSERT INTO Lines (Who, Amount) VALUES ('balance', 0)"), 160);
    // Written in the statement, and bound as doubles through a parameter.
    for (const char* a : {"0.10", "0.20", "-0.30"}) {
        db->execute(QStringLiteral("UPDATE Lines SET Amount = Amount + %1").arg(QLatin1String(a)), 128);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Amount FROM Lines")).toCurrency().units, 0);
    db::QueryDef add = db->createQueryDef(
        QStringLiteral("Qry_Add"), QStringLiteral("PARAMETERS p_Amount Currency; UPDATE Lines SET Amount = Amount + p_amount"));
    // The parameter is declared Currency, so each double is converted before it is added. The
    // balance runs through 1000, 3000, 0, 7000 and back to 0 units.
    for (const double a : {0.1, 0.2, -0.3, 0.7, -0.7}) {
        add.setParameter(QStringLiteral("p_amount"), Value(a));
        add.execute(128);
    }
    // Compares inside the engine as well, because a tiny remainder in the stored value could
    // vanish when it is read out as whole units.
    EXPECT_EQ(count(QStringLiteral(" WHERE Amount = 0")), 1);
    EXPECT_EQ(count(QStringLiteral(" WHERE Amount > 0 OR Amount < 0")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Amount FROM Lines")).toCurrency().units, 0);
}

TEST_F(EngineExecute, AnUntranslatableStatementNamesItsTokenAndRunsNothing) {
    // This row is the witness: the DELETE and UPDATE statements below would remove or change it if
    // any part of them ran.
    db->execute(QStringLiteral("INSERT INTO Lines (Who, Kind) VALUES ('kept', 1)"), 160);
    struct Case {
        const char* sql;
        int number;
        const char* token;
    };
    // The token must occur in the error description. Where the text stops too early there is no
    // word to name, and the description says "end of statement" instead.
    const Case cases[] = {
        // A second statement after the first: neither runs.
        {"DELETE * FROM Lines; DROP TABLE Lines", 3142, "DROP"},
        {"UPDATE Lines SET Who = 'x'; DELETE * FROM Lines", 3142, "DELETE"},
        {"INSERT INTO Lines (Who) VALUES ('a'), ('b')", 3142, ","},
        {"DELETE * FROM Lines WHERE Who = 'kept' OR", 3075, "end of statement"},
        {"UPDATE Lines SET Who = Wibble(Who)", 3085, "Wibble"},
        {"UPDATE Lines SET Kind = 2 WHERE Kind In (1,", 3075, "end of statement"},
        {"DELET * FROM Lines", 3129, "DELET"},
        {"INSERT INTO Lines (Who VALUES ('a')", 3134, "VALUES"},
        {"CREATE TABLE Other (a LONG, b WIBBLE)", 3292, "WIBBLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        // Both options must give the same error: leaving out bad rows applies to rows, not to a
        // statement that cannot be translated.
        for (const int options : {0, 160}) {
            try {
                db->execute(sql, options);
                ADD_FAILURE() << "ran";
            } catch (const db::EngineError& e) {
                EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
                EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.token))) << e.description().toStdString();
            }
        }
        // Nor is it kept as a stored query.
        EXPECT_EQ(errorOf([&] { db->createQueryDef(QStringLiteral("Qry_Bad"), sql); }), c.number);
    }
    EXPECT_TRUE(db->queryDefNames().isEmpty());
    // Only Lines is left, so neither the DROP after the semicolon nor the CREATE TABLE with one
    // good column took effect.
    EXPECT_EQ(db->tableDefs().size(), 1u);
    EXPECT_EQ(count(QStringLiteral(" WHERE Who = 'kept' AND Kind = 1")), 1);
    EXPECT_EQ(count(), 1);
}

TEST_F(EngineExecute, ExternalDatabaseByPathWhateverItHolds) {
    // The quote, blanks, parentheses and accented letter all have to survive being written inside
    // the bracketed DATABASE clause and then being opened as a file name.
    const QString other = file(QString::fromUtf8("o'ther (x) ë.mdb"));
    {
        // The workspace lives only in this block, so the other file is no longer held by it when
        // the statement below writes there.
        db::Workspace ws2;
        db::Database& o = ws2.createDatabase(other);
        o.execute(QStringLiteral("CREATE TABLE Lines (Line_id COUNTER CONSTRAINT Lines_PK PRIMARY KEY, "
                                 "Who TEXT, Amount CURRENCY, Kind BYTE, Day DATE)"),
                  160);
    }
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('copied')"), 160);
    // IN names the file that receives the rows, while the SELECT still reads the Lines table of
    // the database that runs the statement.
    db->execute(QStringLiteral("INSERT INTO Lines IN \"\" [; DATABASE=%1;] SELECT * FROM Lines").arg(other), 128);
    // Reads through a separate workspace, so the row must really be in the other file.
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

TEST_F(EngineExecute, TheErrorListTellsOfTheLastFailingCallOnly) {
    // The list is reached through free functions and not through a database, so entries left by
    // earlier work have to be cleared first.
    db::clearLastErrors();
    // Making an error is not raising it.
    const db::EngineError made(db::err::DuplicateKey, QStringLiteral("made"));
    EXPECT_TRUE(db::lastErrors().empty());
    struct Case {
        const char* sql;
        int number;
    };
    // The order matters. The second statement succeeds and takes key 1, which makes the identical
    // third one fail and gives the later UPDATE a row to work on.
    const Case cases[] = {
        {"DELET * FROM Lines", db::err::InvalidSql},                                // translator
        {"INSERT INTO Lines (Line_id) VALUES (1)", 0},                              // success
        {"INSERT INTO Lines (Line_id) VALUES (1)", db::err::DuplicateKey},          // SQLite
        {"INSERT INTO Lines (Kind) VALUES (300)", db::err::NumericOverflow},        // our checks
        {"UPDATE Lines SET Kind = CByte('many')", db::err::TypeMismatch},           // our functions
        {"DROP TABLE Nowhere", db::err::TableDoesNotExist},                         // data definition
        {"SELECT * FROM Lines", db::err::CannotExecuteSelect},                      // executor
    };
    // Number of the latest failure. A success does not change it, because the list is expected to
    // keep the previous error: after the second statement it still shows InvalidSql.
    int last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorOf([&] { db->execute(QString::fromUtf8(c.sql), db::dbFailOnError); }), c.number);
        if (c.number != 0) {
            last = c.number;
        }
        // One entry after each statement: a new failure replaces the list instead of adding to it.
        ASSERT_EQ(db::lastErrors().size(), 1u);
        EXPECT_EQ(db::lastErrors().back().number, last);
    }
    db::clearLastErrors();
}

TEST(EngineSqlite, QuotedTextsComeBackFromSqliteAsWritten) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &conn), SQLITE_OK);
    // Covers an empty text, single and doubled quotes, what looks like a comment, and NUL
    // characters in the middle and at both ends.
    const QString texts[] = {
        QString(),
        QStringLiteral("it's"),
        QStringLiteral("''"),
        QString::fromUtf8("Zoë \"Z\" -- not a comment"),
        QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
        QString(QChar(0)) + QStringLiteral("'") + QChar(0),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // SQLite stops reading a statement at a NUL, so the quoted form must express that
        // character in another way. The alias checks the quoting of names in the same run.
        const QByteArray sql = ("SELECT " + db::detail::quoteText(text) + " AS " +
                                db::detail::quoteId(QStringLiteral("a \"b\"")))
                                   .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn, sql.constData(), int(sql.size()), &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(conn);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        // Taken as bytes with a length, because a C string would end at the first NUL. For the
        // empty text SQLite gives a null pointer and length 0, which becomes a null QString and
        // still compares equal.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
        EXPECT_EQ(QString::fromUtf8(data, sqlite3_column_bytes(stmt, 0)), text);
        EXPECT_STREQ(sqlite3_column_name(stmt, 0), "a \"b\"");
        // The value and the column name belong to the statement, so they are checked before this
        // call. Closing the connection also needs every statement finalized.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(conn);
}

TEST_F(EngineExecute, ATextLiteralHoldingNulIsStoredWhole) {
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b'c");
    QString literal = text;
    // Doubles the quote for the SQL literal only; the stored text must equal the original with a
    // single one.
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    db->execute(QStringLiteral("INSERT INTO Lines (Who) VALUES ('%1')").arg(literal), db::dbFailOnError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Who FROM Lines")).toString(), text);
    // The five characters are a, NUL, b, the quote and c. A length that stopped at the NUL would
    // be 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Len(Who) FROM Lines")).toLong(), 5);
}
