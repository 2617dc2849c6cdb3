// What invoices and families owe and have paid, receipts, invoices and their
// lines as entered by hand, and the detaching of lines from a deleted course
// or activity.
#include "datastore/tests/query_test_support.h"

namespace query_test {
namespace {

// Runs the named account queries against the sample school's records and compares rows, rendered
// as text, with amounts worked out by hand. The fixture's helpers add invoices, lines and receipts
// for the Dyer family, whose only sample invoice has neither lines nor receipts, so every sum for
// that family comes from the test itself. Several tests change or delete sample records that
// others expect in their first state, so each test must start from fresh data. In the expected
// rows "~" stands for a null, which is kept distinct from zero.
class QueryAccounts : public SchoolTest {
protected:
    // A hand-made invoice of the Dyer family without term or date.
    int dyerInvoice(const QString& reason) {
        // Both the term and the activity date are null, which is why the look-up below is the
        // "Neither" one. The invoice date is still set, to 1 February 2025.
        execute("Qry_Insert_Invoice", {{"par_Invoice_Family_Id", school.dyer},
                                       {"par_Invoice_Term_id", db::Value()},
                                       {"par_Invoice_Activity_Date", db::Value()},
                                       {"par_Invoice_Date", date(2025, 2, 1)},
                                       {"par_Invoice_Reason", reason},
                                       {"par_Invoice_Generated", db::Value::fromByte(1)},
                                       {"par_Invoice_Notes", db::Value()}});
        // The insert does not hand back the new number, so it is found again by family, invoice
        // date and reason. Family and date are the same for every call, so within one test each
        // call needs a reason of its own; otherwise the first row could belong to an earlier
        // invoice.
        return select("Qry_Select_Inserted_Invoice_Neither",
                      {{"par_Invoice_Family_Id", school.dyer},
                       {"par_Invoice_Date", date(2025, 2, 1)},
                       {"par_Invoice_Reason", reason}})
            .rows.at(0)
            .at(0)
            .toLong();
    }
    // Adds one line for Dan that names neither a course nor an activity. The amount is given as
    // text, so a test states the exact decimal, such as "0.10", and not a binary fraction near it.
    // Calls add up: two lines on one invoice are both owed.
    void line(int invoice, const char* amount) {
        execute("Qry_Insert_Invoice_Line", {{"par_Invoice_id", invoice},
                                            {"par_Pupil_id", school.dan},
                                            {"par_Course_id", db::Value()},
                                            {"par_Activity_id", db::Value()},
                                            {"par_Type", db::Value::fromByte(7)},
                                            {"par_Amount", money(amount)},
                                            {"par_Description", "Dan's extra"}});
    }
    // Adds a cash receipt dated the day after the hand-made invoices. Nothing but the amount
    // differs between calls, and two equal receipts on one invoice must both be stored, as the
    // test with two payments of 5 relies on.
    void receipt(int invoice, const char* amount) {
        execute("Qry_Insert_Receipt", {{"p_invoice_id", invoice},
                                       {"p_Amount", money(amount)},
                                       {"p_Method", "Cash"},
                                       {"p_date", date(2025, 2, 2)},
                                       {"p_notes", db::Value()}});
    }
};

// Checks the sums per invoice first and then the lists built on comparing them. Paid means that
// owed and paid are equal to the penny; an invoice with lines and any other result counts as
// unpaid, even when too much was paid.
TEST_F(QueryAccounts, AmountsPaidAndUnpaidToThePenny) {
    const QString adamsAutumn = id(school.invAdamsAutumn), adamsSpring = id(school.invAdamsSpring),
                  brownAutumn = id(school.invBrownAutumn), brownExam = id(school.invBrownExam),
                  clarkAutumn = id(school.invClarkAutumn),
                  clarkCostume = id(school.invClarkCostume);
    // Brown's exam invoice owes 25 and has 35 paid, yet belongs to the unpaid list, as does Adams'
    // spring invoice at 72.30 against 72.31. Without receipts Paid is null, not 0, so the
    // comparison behind the unpaid list has to cope with null: Brown's autumn invoice must still
    // appear. The balance query adds up per family: Clark owes 40 + 10 and has paid 50 + nothing.
    checkSelects({
        {"Qry_Select_Amounts_Receipt",
         {},
         {"Receipt_Invoice_id", "Paid"},
         {{adamsAutumn, "120"},
          {adamsSpring, "72.31"},
          {brownExam, "35"},
          {clarkAutumn, "50"},
          {id(school.invAdamsDeposit), "5"}},
         false},
        {"Qry_Select_Amounts_Line",
         {},
         {"Inv_Line_Inv_id", "Owed"},
         {{adamsAutumn, "120"},
          {adamsSpring, "72.3"},
          {brownAutumn, "215"},
          {brownExam, "25"},
          {clarkAutumn, "40"},
          {clarkCostume, "10"}},
         false},
        // Adams' spring invoice is a penny over, the deposit has no lines,
        // Dyer's lone invoice nothing.
        {"Qry_Select_Paid_Invoices", {}, {"Invoice_id"}, {{adamsAutumn}}, false},
        {"Qry_Select_Unpaid_Invoices",
         {},
         {"Invoice_id", "Owed", "Paid"},
         {{adamsSpring, "72.3", "72.31"},
          {brownAutumn, "215", "~"},
          {brownExam, "25", "35"},
          {clarkAutumn, "40", "50"},
          {clarkCostume, "10", "~"}},
         false},
        // Clark: 10 over on one invoice, 10 without receipts on the other.
        // Adams is a penny out; Brown's unpaid invoices are far from settled.
        {"Qry_Select_Invoices_Balance_Zero",
         {},
         {"Family_id", "SumOwed", "SumPaid"},
         {{id(school.clark), "50", "50"}}},
    });

    // Sums of tenths that binary fractions cannot hold still meet exactly.
    const int tenths = dyerInvoice("Tenths");
    // In binary floating point 0.10 + 0.20 gives slightly more than 0.30, so an exact comparison
    // would call this invoice unpaid. Here the inexact sum would be on the owed side.
    line(tenths, "0.10");
    line(tenths, "0.20");
    receipt(tenths, "0.30");
    // The same amounts the other way round: one line of 0.30 met by receipts of 0.10 and 0.20, so
    // that the paid side is the one being summed.
    const int thirds = dyerInvoice("Thirds");
    line(thirds, "0.30");
    receipt(thirds, "0.10");
    receipt(thirds, "0.20");
    // Both new invoices must join the one that was paid from the start. Adams' spring invoice
    // stays out, so the sums are not made to meet by a tolerance as wide as a penny.
    checkSelects({{"Qry_Select_Paid_Invoices",
                   {},
                   {"Invoice_id"},
                   {{adamsAutumn}, {id(tenths)}, {id(thirds)}},
                   false}});
}

TEST_F(QueryAccounts, FamilyPositionAndInvoiceLists) {
    const QString adams = id(school.adams);
    // Adams has paid 120 + 72.31 + 5 = 197.31: the deposit counts although its invoice has no
    // lines. Owed is 120 + 72.30 = 192.30. Brown owes 215 + 25 = 240 and has paid 35. Dyer's one
    // invoice has neither lines nor receipts, and the family then gives no row at all, not a row
    // of zeros, so callers must handle an empty result.
    checkSelects({
        {"Qry_Select_Family_Paid",
         {{"par_Family_id", school.adams}},
         {"Invoice_Family_id", "Paid"},
         {{adams, "197.31"}}},
        {"Qry_Select_Family_Paid", {{"par_Family_id", school.dyer}}, {}, {}},
        {"Qry_Select_Family_Owes",
         {{"par_Family_id", school.adams}},
         {"Invoice_Family_id", "Owes"},
         {{adams, "192.3"}}},
        {"Qry_Select_Family_Owes", {{"par_Family_id", school.dyer}}, {}, {}},
        {"Qry_Find_Family_Paid_and_Owed",
         {{"par_Family_id", school.adams}},
         {"Family_id", "Paid", "Owed"},
         {{adams, "197.31", "192.3"}}},
        {"Qry_Find_Family_Paid_and_Owed",
         {{"par_Family_id", school.brown}},
         {"Family_id", "Paid", "Owed"},
         {{id(school.brown), "35", "240"}}},
        {"Qry_Find_Family_Paid_and_Owed", {{"par_Family_id", school.dyer}}, {}, {}},
        // Newest invoice date first; an invoice without lines is listed only here.
        {"Qry_Select_Family_Invoices",
         {{"par_Family_id", school.adams}},
         {"Invoice_id", "Invoice_Family_Id", "Invoice_Term_Id", "Invoice_Date",
          "Invoice_Activity_Date", "Invoice_Reason", "Invoice_Notes", "Invoice_Generated"},
         {{id(school.invAdamsSpring), adams, id(school.spring), "2025-01-10", "~", "Spring fees",
           "~", "1"},
          {id(school.invAdamsDeposit), adams, "~", "2024-10-04", "~", "Deposit", "~", "1"},
          {id(school.invAdamsAutumn), adams, id(school.autumn), "2024-09-10", "~", "Autumn fees",
           "~", "1"}}},
    });

    // One family's expected result from a list query, cut down to the four columns that tell the
    // invoices apart. The queries themselves return eleven columns.
    struct ListCase {
        const char* query;
        int family;
        std::vector<QStringList> rows; // invoice, reason, owed, paid
    };
    // Adams' deposit is missing even from the "All" list because it has no lines, and Dyer's list
    // is empty for the same reason. The "Unpaid" list also drops Adams' autumn invoice, where 120
    // meets 120, but keeps overpaid ones such as Clark's 40 against 50.
    const ListCase lists[] = {
        {"Qry_Select_Family_Invoices_All",
         school.adams,
         {{id(school.invAdamsSpring), "Spring fees", "72.3", "72.31"},
          {id(school.invAdamsAutumn), "Autumn fees", "120", "120"}}},
        {"Qry_Select_Family_Invoices_Unpaid",
         school.adams,
         {{id(school.invAdamsSpring), "Spring fees", "72.3", "72.31"}}},
        {"Qry_Select_Family_Invoices_Unpaid",
         school.brown,
         {{id(school.invBrownExam), "Exam fees", "25", "35"},
          {id(school.invBrownAutumn), "Autumn fees", "215", "~"}}},
        {"Qry_Select_Family_Invoices_Unpaid",
         school.clark,
         {{id(school.invClarkCostume), "Costume", "10", "~"},
          {id(school.invClarkAutumn), "Autumn fees", "40", "50"}}},
        {"Qry_Select_Family_Invoices_All", school.dyer, {}},
    };
    for (const ListCase& c : lists) {
        // Names the query in any failure inside the loop. The family is not part of the trace, so
        // for the query used with three families the rows have to tell which case failed.
        SCOPED_TRACE(c.query);
        const QueryResult result = select(c.query, {{"par_Family_id", c.family}});
        // Every column of Invoices, then the line sums' invoice, Owed and Paid.
        ASSERT_EQ(result.columns.size(), 11);
        // The eight invoice columns take positions 0 to 7, so the joined sums start at 8. The
        // count is asserted beforehand because the fixed positions read here and in the loop
        // depend on it.
        EXPECT_EQ(result.columns.mid(8), (QStringList{"Invoice_id", "Owed", "Paid"}));
        EXPECT_EQ(result.columns.at(5), "Invoice_Reason");
        std::vector<QStringList> rows;
        // Keeps the invoice number, reason, owed and paid. Position 8 is left out, as it is the
        // invoice number coming a second time from the line sums.
        for (const auto& row : result.rows)
            rows.push_back({show(row.at(0)), show(row.at(5)), show(row.at(9)), show(row.at(10))});
        // The vectors are compared element by element, so the order of the rows is checked as well
        // as their content.
        EXPECT_EQ(rows, c.rows);
    }
}

// Guards the family totals against a join of lines with receipts. Two lines and two receipts on
// one invoice pair up to four rows, so lines and receipts must each be summed before they are
// brought together.
TEST_F(QueryAccounts, FamilyPaidAndOwedCountsEachLineAndReceiptOnce) {
    // One invoice of two lines and two receipts: the row-by-row join would
    // count each receipt twice and each line twice (20 and 60).
    const int invoice = dyerInvoice("Summer fees");
    line(invoice, "10");
    line(invoice, "20");
    receipt(invoice, "5");
    receipt(invoice, "5");
    // A second invoice without receipts still owes.
    const int unpaid = dyerInvoice("Extras");
    // This invoice must stay in the total although it has no receipts: 10 + 20 + 7.5 = 37.5 owed.
    // A join that insisted on receipts would lose it and give 30.
    line(unpaid, "7.5");
    const Params dyer = {{"par_Family_id", school.dyer}};
    // The combined query and the two single ones are asked about the same records and must agree,
    // with 5 + 5 = 10 paid and 37.5 owed.
    checkSelects({
        {"Qry_Find_Family_Paid_and_Owed",
         dyer,
         {"Family_id", "Paid", "Owed"},
         {{id(school.dyer), "10", "37.5"}}},
        {"Qry_Select_Family_Paid", dyer, {"Invoice_Family_id", "Paid"}, {{id(school.dyer), "10"}}},
        {"Qry_Select_Family_Owes",
         dyer,
         {"Invoice_Family_id", "Owes"},
         {{id(school.dyer), "37.5"}}},
    });
}

// Follows receipts through reading, changing and deleting. A change goes through only while the
// stored receipt still holds the values that were shown before it, so one edit cannot silently
// overwrite another.
TEST_F(QueryAccounts, Receipts) {
    const QStringList columns = {"Receipt_id",     "Receipt_Invoice_id", "Receipt_Date",
                                 "Receipt_Amount", "Receipt_Method",     "Receipt_Notes"};
    const QString spring = id(school.rctAdamsSpring);
    checkSelects({
        {"Qry_Select_Receipt",
         {{"par_receipt_id", school.rctAdamsSpring}},
         columns,
         {{spring, id(school.invAdamsSpring), "2025-01-20", "72.31", "Cheque", "~"}}},
        {"Qry_Select_Invoice_Receipts",
         {{"par_invoice_id", school.invAdamsAutumn}},
         {"Receipt_id", "Receipt_Invoice_id", "Receipt_Amount"},
         {{id(school.rctAdamsAutumn100), id(school.invAdamsAutumn), "100"},
          {id(school.rctAdamsAutumn20), id(school.invAdamsAutumn), "20"}},
         false},
    });

    // Read once, before any change. Every later call of the update passes these same old values,
    // which is what makes the repeated call fail.
    const QueryResult shown =
        select("Qry_Select_Receipt", {{"par_receipt_id", school.rctAdamsSpring}});
    // Returns the number of rows changed. New values and the values last shown go in together, the
    // latter built from the named columns of the earlier result. The notes shown were null, so a
    // null must count as matching a null; with a plain equality test the update would never
    // succeed.
    const auto update = [&](int invoice) {
        return execute("Qry_Update_Receipt", Params{{"p_Receipt_id", school.rctAdamsSpring},
                                                    {"p_invoice_id", invoice},
                                                    {"p_Amount", money("72.30")},
                                                    {"p_Method", "Cash"},
                                                    {"p_date", date(2025, 1, 21)},
                                                    {"p_notes", "corrected"}} +
                                                 shownParams(shown, "p_",
                                                             {"Receipt_Date", "Receipt_Amount",
                                                              "Receipt_Method", "Receipt_Notes"}));
    };
    // Another invoice's number changes nothing: a receipt never moves.
    EXPECT_EQ(update(school.invAdamsAutumn), 0);
    // Succeeds because the call before it changed nothing, so the receipt is still as shown.
    EXPECT_EQ(update(school.invAdamsSpring), 1);
    // Written over what was shown only: the receipt no longer holds it.
    EXPECT_EQ(update(school.invAdamsSpring), 0);
    // Lowering the receipt from 72.31 to 72.30 makes it equal to the lines, so the spring invoice
    // moves into the paid list without any change to the invoice itself.
    checkSelects({
        {"Qry_Select_Receipt",
         {{"par_receipt_id", school.rctAdamsSpring}},
         columns,
         {{spring, id(school.invAdamsSpring), "2025-01-21", "72.3", "Cash", "corrected"}}},
        {"Qry_Select_Paid_Invoices",
         {},
         {"Invoice_id"},
         {{id(school.invAdamsAutumn)}, {id(school.invAdamsSpring)}},
         false},
    });

    EXPECT_EQ(execute("Qry_Delete_Receipt", {{"par_receipt_id", school.rctAdamsDeposit}}), 1);
    // Deleting a receipt that is already gone is no error; it reports 0 rows.
    EXPECT_EQ(execute("Qry_Delete_Receipt", {{"par_receipt_id", school.rctAdamsDeposit}}), 0);
    EXPECT_TRUE(select("Qry_Select_Invoice_Receipts", {{"par_invoice_id", school.invAdamsDeposit}})
                    .empty());
}

// Covers reading, changing, finding, refusing and deleting whole invoices. The refused duplicate
// carries invoice date 1 March while the stored one has 1 February, so the date that clashes is
// the activity date, not the invoice date.
TEST_F(QueryAccounts, InvoicesByHand) {
    const QStringList columns = {"Invoice_id",    "Invoice_Family_Id",     "Invoice_Term_Id",
                                 "Invoice_Date",  "Invoice_Activity_Date", "Invoice_Reason",
                                 "Invoice_Notes", "Invoice_Generated"};
    checkSelects({{"Qry_Select_Invoice",
                   {{"par_Invoice_id", school.invClarkCostume}},
                   columns,
                   {{id(school.invClarkCostume), id(school.clark), "~", "2024-10-02", "~",
                     "Costume", "~", "1"}}}});

    const QueryResult shownInvoice =
        select("Qry_Select_Invoice", {{"par_Invoice_id", school.invClarkCostume}});
    // Works like the receipt update: the stored invoice must still match what was shown. Term,
    // activity date and notes were all null when shown, so the match has to accept null for null
    // in three columns. The term changes from none to spring here.
    const auto updateInvoice = [&] {
        return execute("Qry_Update_Invoice",
                       Params{{"par_Invoice_id", school.invClarkCostume},
                              {"par_Invoice_Family_Id", school.clark},
                              {"par_Invoice_Date", date(2024, 10, 5)},
                              {"par_Invoice_Activity_Date", db::Value()},
                              {"par_Invoice_Term_id", school.spring},
                              {"par_Invoice_Reason", "Costume hire"},
                              {"par_Invoice_Generated", db::Value::fromByte(0)},
                              {"par_Invoice_Notes", "two costumes"}} +
                           shownParams(shownInvoice, "par_",
                                       {"Invoice_Family_id", "Invoice_Date",
                                        "Invoice_Activity_Date", "Invoice_Term_id",
                                        "Invoice_Reason", "Invoice_Generated", "Invoice_Notes"}));
    };
    EXPECT_EQ(updateInvoice(), 1);
    EXPECT_EQ(updateInvoice(), 0); // no longer as shown
    checkSelects({{"Qry_Select_Invoice",
                   {{"par_Invoice_id", school.invClarkCostume}},
                   columns,
                   {{id(school.invClarkCostume), id(school.clark), id(school.spring), "2024-10-05",
                     "~", "Costume hire", "two costumes", "0"}}}});

    // The look-ups match the invoice date with its time of day.
    const db::Value when = db::Value::fromDateTime(QDateTime(QDate(2025, 2, 1), QTime(14, 35)));
    EXPECT_EQ(execute("Qry_Insert_Invoice",
                      {{"par_Invoice_Family_Id", school.brown},
                       {"par_Invoice_Term_id", db::Value()},
                       {"par_Invoice_Activity_Date", db::Value::fromDate(school.showDay)},
                       {"par_Invoice_Date", when},
                       {"par_Invoice_Reason", "Show fees"},
                       {"par_Invoice_Generated", db::Value::fromByte(1)},
                       {"par_Invoice_Notes", "n"}}),
              1);
    // The reason is written in small letters although "Show fees" was stored, so the look-up must
    // ignore case. The order of the entries matters, since one case below picks them by position
    // and replaces the third, the invoice date.
    const Params lookUp = {{"par_Invoice_Family_Id", school.brown},
                           {"par_Invoice_Activity_Date", db::Value::fromDate(school.showDay)},
                           {"par_Invoice_Date", when},
                           {"par_Invoice_Reason", "show fees"}};
    // Takes the new invoice's number straight from the table as the highest one, so that the
    // look-ups are checked against a value they did not supply.
    const QString showFees = show(value("SELECT max(Invoice_id) AS id FROM Invoices"));
    // The same family, activity date and reason with 1 February at midnight finds nothing, because
    // the invoice was stored at 14:35. A caller must therefore look up with the very value it
    // inserted. The term and "Neither" look-ups are checked on sample invoices.
    checkSelects({
        {"Qry_Select_Inserted_Invoice_Date", lookUp, {"Invoice_id"}, {{showFees}}},
        {"Qry_Select_Inserted_Invoice_Date",
         {lookUp[0], lookUp[1], {"par_Invoice_Date", date(2025, 2, 1)}, lookUp[3]},
         {},
         {}},
        {"Qry_Select_Inserted_Invoice_Term",
         {{"par_Invoice_Family_Id", school.adams},
          {"par_Invoice_Term_id", school.autumn},
          {"par_Invoice_Date", date(2024, 9, 10)},
          {"par_Invoice_Reason", "Autumn fees"}},
         {"Invoice_id"},
         {{id(school.invAdamsAutumn)}}},
        {"Qry_Select_Inserted_Invoice_Neither",
         {{"par_Invoice_Family_Id", school.dyer},
          {"par_Invoice_Date", date(2024, 10, 3)},
          {"par_Invoice_Reason", "Lone"}},
         {"Invoice_id"},
         {{id(school.invDyerLone)}}},
    });
    // A second invoice with the same family, date and reason is refused.
    EXPECT_EQ(failure("Qry_Insert_Invoice",
                      {{"par_Invoice_Family_Id", school.brown},
                       {"par_Invoice_Term_id", db::Value()},
                       {"par_Invoice_Activity_Date", db::Value::fromDate(school.showDay)},
                       {"par_Invoice_Date", date(2025, 3, 1)},
                       {"par_Invoice_Reason", "Show fees"},
                       {"par_Invoice_Generated", db::Value::fromByte(1)},
                       {"par_Invoice_Notes", db::Value()}}),
              db::err::DuplicateKey);

    // This invoice can go because no line or receipt refers to it.
    EXPECT_EQ(execute("Qry_Delete_Invoice", {{"par_Invoice_id", school.invDyerLone}}), 1);
    // An invoice with lines stays.
    EXPECT_NE(failure("Qry_Delete_Invoice", {{"par_Invoice_id", school.invAdamsAutumn}}), 0);
    // The refused delete must also have left the invoice in place.
    EXPECT_EQ(select("Qry_Select_Invoice", {{"par_Invoice_id", school.invAdamsAutumn}}).size(), 1u);
}

TEST_F(QueryAccounts, InvoiceLines) {
    // The sum over an invoice without lines is one row holding null, unlike the family totals,
    // which give no row. Alice's 80.10 and Arthur's 39.90 make up the 120 expected of Adams'
    // autumn invoice elsewhere.
    checkSelects({
        {"Qry_Select_Invoice_Line",
         {{"par_Line_id", school.lineBellaTap}},
         {"Invoice_Line_id", "Inv_Line_Inv_id", "Inv_Line_Pupil_id", "Inv_Line_Course_id",
          "Inv_Line_Exam_id", "Inv_Line_Type", "Description", "Amount"},
         {{id(school.lineBellaTap), id(school.invBrownAutumn), id(school.bella), id(school.tap),
           "~", "3", "Bella's Tap 1", "135"}}},
        {"Qry_Select_Invoice_Lines_Display",
         {{"par_Invoice_id", school.invAdamsAutumn}},
         {"Pupil_Name", "Description", "Amount", "Line_id"},
         {{"Alice", "Alice's Ballet 1", "80.1", id(school.lineAliceAutumn)},
          {"Arthur", "Arthur's Jazz", "39.9", id(school.lineArthurAutumn)}}},
        // A line without pupil is shown only by the second display.
        {"Qry_Select_Invoice_Lines_Display", {{"par_Invoice_id", school.invClarkCostume}}, {}, {}},
        {"Qry_Select_Invoice_Lines_NP_Display",
         {{"par_Invoice_id", school.invClarkCostume}},
         {"Description", "Amount", "Line_id"},
         {{"Costume hire", "10", id(school.lineCostume)}}},
        {"Qry_Select_Invoice_Lines_NP_Display",
         {{"par_Invoice_id", school.invAdamsAutumn}},
         {},
         {}},
        {"Qry_Select_Invoice_Amount",
         {{"par_Invoice_id", school.invAdamsSpring}},
         {"total"},
         {{"72.3"}}},
        {"Qry_Select_Invoice_Amount", {{"par_Invoice_id", school.invDyerLone}}, {"total"}, {{"~"}}},
    });

    const QueryResult shownLine =
        select("Qry_Select_Invoice_Line", {{"par_Line_id", school.lineArthurSpring}});
    // Moves the line from a course to an activity. The activity's number is passed as
    // par_Activity_id but stored in Inv_Line_Exam_id, which is also the name to use for the value
    // shown. As with receipts, a row changes only while it is still as shown.
    const auto updateLine = [&] {
        return execute(
            "Qry_Update_Invoice_Line",
            Params{{"par_Line_id", school.lineArthurSpring},
                   {"par_Invoice_id", school.invAdamsSpring},
                   {"par_Pupil_id", school.arthur},
                   {"par_Course_id", db::Value()},
                   {"par_Activity_id", school.festivalSolo},
                   {"par_Type", db::Value::fromByte(1)},
                   {"par_Amount", money("0.25")},
                   {"par_Description", "Arthur's extra"}} +
                shownParams(shownLine, "par_",
                            {"Inv_Line_Inv_id", "Inv_Line_Pupil_id", "Inv_Line_Course_id",
                             "Inv_Line_Exam_id", "Inv_Line_Type", "Description", "Amount"}));
    };
    EXPECT_EQ(updateLine(), 1);
    EXPECT_EQ(updateLine(), 0); // no longer as shown
    // Raising this line from 0.20 to 0.25 lifts the invoice from 72.30 to 72.35, so the total
    // follows the lines and is not kept separately.
    checkSelects({
        {"Qry_Select_Invoice_Line",
         {{"par_Line_id", school.lineArthurSpring}},
         {"Invoice_Line_id", "Inv_Line_Inv_id", "Inv_Line_Pupil_id", "Inv_Line_Course_id",
          "Inv_Line_Exam_id", "Inv_Line_Type", "Description", "Amount"},
         {{id(school.lineArthurSpring), id(school.invAdamsSpring), id(school.arthur), "~",
           id(school.festivalSolo), "1", "Arthur's extra", "0.25"}}},
        {"Qry_Select_Invoice_Amount",
         {{"par_Invoice_id", school.invAdamsSpring}},
         {"total"},
         {{"72.35"}}},
    });

    // A line is deleted only with its own invoice's number.
    EXPECT_EQ(execute("Qry_Delete_Invoice_Line", {{"par_Line_id", school.lineCostume},
                                                  {"par_Invoice_id", school.invClarkAutumn}}),
              0);
    // The failed attempt above must have left the line there for this one to delete.
    EXPECT_EQ(execute("Qry_Delete_Invoice_Line", {{"par_Line_id", school.lineCostume},
                                                  {"par_Invoice_id", school.invClarkCostume}}),
              1);
    // Reports one row for each line removed, here Alice's and Arthur's.
    EXPECT_EQ(execute("Qry_Delete_All_Invoice_Lines", {{"par_Invoice_id", school.invAdamsAutumn}}),
              2);
    EXPECT_TRUE(
        select("Qry_Select_Invoice_Lines_Display", {{"par_Invoice_id", school.invAdamsAutumn}})
            .empty());
}

// Removing a course or activity must not alter what families owe. Its lines lose the reference but
// keep their text and amount, so the accounts stay readable and the totals stand.
TEST_F(QueryAccounts, DetachingLinesKeepsDescriptionsAndAmounts) {
    // Three lines refer to Jazz: Arthur's in autumn and spring, and Cara's. The activity below has
    // just one, Bob's.
    EXPECT_EQ(execute("Qry_Update_Invoice_Line_Null_Course", {{"par_Course_id", school.jazz}}), 3);
    EXPECT_EQ(
        execute("Qry_Update_Invoice_Line_Null_Activity", {{"p_Activity_id", school.balletGrade1}}),
        1);
    // The rows come back by line number, so the expected list relies on the sample lines having
    // been numbered in the order written here.
    const QueryResult lines =
        sql(QStringLiteral("SELECT Invoice_Line_id, Inv_Line_Type, Inv_Line_Course_id, "
                           "Inv_Line_Exam_id, Description, Amount FROM Invoice_Lines "
                           "WHERE Invoice_Line_id IN (%1, %2, %3, %4) ORDER BY Invoice_Line_id")
                .arg(school.lineArthurAutumn)
                .arg(school.lineArthurSpring)
                .arg(school.lineBobGrade1)
                .arg(school.lineCaraJazz));
    // All four lines end up as type 7, the type the fixture also gives to lines without course or
    // activity, and both references are null.
    EXPECT_EQ(rendered(lines),
              (std::vector<QStringList>{
                  {id(school.lineArthurAutumn), "7", "~", "~", "Arthur's Jazz", "39.9"},
                  {id(school.lineArthurSpring), "7", "~", "~", "Arthur's Jazz", "0.2"},
                  {id(school.lineBobGrade1), "7", "~", "~", "Bob's Ballet Grade 1", "25"},
                  {id(school.lineCaraJazz), "7", "~", "~", "Cara's Jazz", "40"}}));
    // With nothing referring to them any more the course and the activity can go.
    database->execute(
        QStringLiteral("DELETE FROM Register_Courses WHERE Course_id = %1").arg(school.jazz),
        db::dbFailOnError);
    // Has to come after the register entries are deleted, since those still carry the course's
    // number.
    database->execute(QStringLiteral("DELETE FROM Courses WHERE Course_id = %1").arg(school.jazz),
                      db::dbFailOnError);
    // These are the same six sums as before any detaching, although the Jazz course is now gone.
    checkSelects({{"Qry_Select_Amounts_Line",
                   {},
                   {"Inv_Line_Inv_id", "Owed"},
                   {{id(school.invAdamsAutumn), "120"},
                    {id(school.invAdamsSpring), "72.3"},
                    {id(school.invBrownAutumn), "215"},
                    {id(school.invBrownExam), "25"},
                    {id(school.invClarkAutumn), "40"},
                    {id(school.invClarkCostume), "10"}},
                   false}});
}

TEST_F(QueryAccounts, PupilActivitiesAndNames) {
    // Activities are matched on the exact day: 16 November finds both of Alice's exams, 17
    // November nothing. The display name is compared to the last character, so the space after
    // "Alice Adams" is part of the expected result; Arthur's has a third part in that place.
    checkSelects({
        {"Qry_Select_Pupil_Activities",
         {{"par_Pupil_id", school.alice}, {"par_Date", db::Value::fromDate(school.examDay)}},
         {"Activity_Title", "Activity_id", "Activity_Date"},
         {{"Ballet Grade 1", id(school.balletGrade1), "2024-11-16"},
          {"Ballet Primary", id(school.balletPrimary), "2024-11-16"}},
         false},
        {"Qry_Select_Pupil_Activities",
         {{"par_Pupil_id", school.alice}, {"par_Date", db::Value::fromDate(school.showDay)}},
         {"Activity_Title", "Activity_id", "Activity_Date"},
         {{"Summer Show", id(school.summerShow), "2025-06-21"}}},
        {"Qry_Select_Pupil_Activities",
         {{"par_Pupil_id", school.alice}, {"par_Date", date(2024, 11, 17)}},
         {},
         {}},
        {"Qry_Select_A_Pupil_Name",
         {{"par_Pupil_id", school.alice}},
         {"DisplayName"},
         {{"Alice Adams "}}},
        {"Qry_Select_A_Pupil_Name",
         {{"par_Pupil_id", school.arthur}},
         {"DisplayName"},
         {{"Arthur Adams Smith"}}},
    });
}

} // namespace
} // namespace query_test
