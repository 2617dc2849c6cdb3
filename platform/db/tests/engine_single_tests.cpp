// Single-precision prices and rates in sums: a SINGLE column takes part in
// every expression, and is read by the program, as the decimal it shows,
// whether the file holds that decimal or, as files written by earlier
// versions do, the float's own binary value widened to a REAL
// (1234.56005859375 for 1234.56).
#include "platform/db/engine_internal.h"
#include "platform/db/tests/engine_test_support.h"

#include <sqlite3.h>

#include <functional>

using namespace enginetest;

namespace {

struct PriceCase {
    float price;
    int lessons;
    const char* shown; // the price as the program reads it back
    const char* cost;  // price times lessons, to the cent
};

const PriceCase Prices[] = {
    {128.10f, 10, "128.1", "1281"},
    {1234.56f, 14, "1234.56", "17283.84"},
    {64.09f, 15, "64.09", "961.35"},
    // Four decimals are kept.
    {12.3456f, 10, "12.3456", "123.456"},
};

// How the price came into the file.
enum class Stored { ByTheEngine, AsOldFilesHoldIt };

class SinglePrices : public EngineTest, public ::testing::WithParamInterface<Stored> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db->execute(QStringLiteral("CREATE TABLE Courses (Course_id LONG CONSTRAINT Courses_PK "
                                   "PRIMARY KEY, Title TEXT(20), Price SINGLE, Lessons LONG)"));
        db->execute(QStringLiteral("CREATE TABLE Costs (Course_id LONG, Cost CURRENCY)"));
        db->createQueryDef(QStringLiteral("Qry_Prices"),
                           QStringLiteral("SELECT Course_id, Price, Lessons FROM Courses"));
        int id = 0;
        for (const PriceCase& c : Prices) {
            ++id;
            db->execute(QStringLiteral("INSERT INTO Courses (Course_id, Title, Lessons) VALUES "
                                       "(%1, 'Course %1', %2)")
                            .arg(id)
                            .arg(c.lessons));
            if (GetParam() == Stored::ByTheEngine) {
                db::QueryDef q = db->createQueryDef(
                    QString(), QStringLiteral("PARAMETERS p SINGLE, i LONG; UPDATE Courses SET "
                                              "Price = p WHERE Course_id = i"));
                q.setParameter(QStringLiteral("p"), db::Value::fromSingle(c.price));
                q.setParameter(QStringLiteral("i"), id);
                q.execute(db::dbFailOnError);
            } else {
                writeRaw(id, double(c.price));
            }
        }
    }

    // The REAL an earlier version wrote, past the engine.
    void writeRaw(int id, double real) {
        sqlite3* conn = db->impl()->conn;
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn, "UPDATE Courses SET Price = ?1 WHERE Course_id = ?2", -1,
                                     &s, nullptr),
                  SQLITE_OK);
        sqlite3_bind_double(s, 1, real);
        sqlite3_bind_int(s, 2, id);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }

    // Each course's value of a select of (Course_id, value), as text.
    QStringList column(const QString& sql) {
        QStringList out;
        auto rs = db->openRecordset(sql, db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << rs->field(1).toString();
        return out;
    }

    QStringList expected(const char* PriceCase::*text) {
        QStringList out;
        for (const PriceCase& c : Prices)
            out << QString::fromLatin1(c.*text);
        return out;
    }

    QStringList costsAfter(const QString& insert) {
        db->execute(QStringLiteral("DELETE FROM Costs"));
        db->execute(insert, db::dbFailOnError);
        return column(QStringLiteral("SELECT Course_id, Cost FROM Costs ORDER BY Course_id"));
    }
};

TEST_P(SinglePrices, EverySumBillsToTheCent) {
    const QStringList cost = expected(&PriceCase::cost);
    struct Form {
        const char* what;
        const char* insert;
    };
    const Form forms[] = {
        {"the column", "INSERT INTO Costs (Course_id, Cost) SELECT Course_id, Price * Lessons "
                       "FROM Courses"},
        {"a stored query", "INSERT INTO Costs (Course_id, Cost) SELECT Q.Course_id, Q.Price * "
                           "Q.Lessons FROM Qry_Prices AS Q"},
        {"a subquery", "INSERT INTO Costs (Course_id, Cost) SELECT C.Course_id, (SELECT P.Price "
                       "FROM Courses AS P WHERE P.Course_id = C.Course_id) * C.Lessons FROM "
                       "Courses AS C"},
        {"a function", "INSERT INTO Costs (Course_id, Cost) SELECT Course_id, IIf(Price > 0, "
                       "Price, 0) * Lessons FROM Courses"},
        {"an aggregate", "INSERT INTO Costs (Course_id, Cost) SELECT Course_id, Sum(Price) * "
                         "Max(Lessons) FROM Courses GROUP BY Course_id"},
        // A school's own script may convert the price itself: the single
        // it gives is the decimal it shows too.
        {"a conversion to single", "INSERT INTO Costs (Course_id, Cost) SELECT Course_id, "
                                   "CSng(Price) * Lessons FROM Courses"},
        {"a conversion of a sum", "INSERT INTO Costs (Course_id, Cost) SELECT Course_id, "
                                  "CSng(Price + 0) * Lessons FROM Courses"},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(costsAfter(QString::fromLatin1(f.insert)), cost);
    }
    // Copied as it stands into money, the price is the one shown.
    EXPECT_EQ(costsAfter(QStringLiteral(
                  "INSERT INTO Costs (Course_id, Cost) SELECT Course_id, Price FROM Courses")),
              expected(&PriceCase::shown));
}

TEST_P(SinglePrices, TheProgramReadsAndFindsThePriceItShows) {
    const QStringList shown = expected(&PriceCase::shown);
    EXPECT_EQ(column(QStringLiteral("SELECT Course_id, Price FROM Courses ORDER BY Course_id")),
              shown);
    EXPECT_EQ(column(QStringLiteral("SELECT Course_id, Price FROM Qry_Prices ORDER BY Course_id")),
              shown);
    int id = 0;
    for (const PriceCase& c : Prices) {
        ++id;
        SCOPED_TRACE(c.shown);
        // The value given out is the decimal, in C++ sums too.
        const db::Value price =
            scalar(QStringLiteral("SELECT Price FROM Courses WHERE Course_id = %1").arg(id));
        EXPECT_EQ(price.type(), db::DataType::Single);
        EXPECT_EQ(price.toDouble(), QString::fromLatin1(c.shown).toDouble());
        EXPECT_EQ(float(price.toDouble()), c.price);
        // A condition on the typed price finds it.
        EXPECT_EQ(scalar(QStringLiteral("SELECT Course_id FROM Courses WHERE Price = %1")
                             .arg(QLatin1String(c.shown)))
                      .toString(),
                  QString::number(id));
    }
}

TEST_P(SinglePrices, ARowWithAPriceIsEditedAsBefore) {
    // The price stays a field of its table: the row can be changed and is
    // not taken for another user's change.
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Courses ORDER BY Course_id"),
                                db::RecordsetType::Dynaset);
    ASSERT_TRUE(rs->updatable());
    rs->edit();
    rs->setField(QStringLiteral("Title"), QStringLiteral("Ballet"));
    rs->update();
    rs->moveNext();
    rs->edit();
    rs->setField(QStringLiteral("Price"), db::Value::fromSingle(1.5f));
    rs->update();
    rs->close();
    EXPECT_EQ(column(QStringLiteral("SELECT Course_id, Title & '=' & Price FROM Courses ORDER BY "
                                    "Course_id")),
              (QStringList{"Ballet=128.1", "Course 2=1.5", "Course 3=64.09", "Course 4=12.3456"}));
}

INSTANTIATE_TEST_SUITE_P(Stored, SinglePrices,
                         ::testing::Values(Stored::ByTheEngine, Stored::AsOldFilesHoldIt),
                         [](const auto& info) {
                             return info.param == Stored::ByTheEngine ? "ByTheEngine"
                                                                      : "AsOldFilesHoldIt";
                         });

TEST(SingleAsDecimal, IsTheShortestDecimalOfTheFloat) {
    EXPECT_EQ(db::singleAsDecimal(128.1f), 128.1);
    EXPECT_EQ(db::singleAsDecimal(-1234.56f), -1234.56);
    EXPECT_EQ(db::singleAsDecimal(0.1f), 0.1);
    EXPECT_EQ(db::singleAsDecimal(16777216.0f), 16777216.0);
    EXPECT_EQ(db::singleAsDecimal(3.4028235e38f), 3.4028235e38);
    // A number of more digits than a float holds keeps what the float holds.
    EXPECT_EQ(db::singleAsDecimal(float(1.23456789)), 1.2345679);
    EXPECT_EQ(db::singleAsDecimal(0.0f), 0.0);
}

} // namespace
