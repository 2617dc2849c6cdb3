// The invoicing builder's stored queries: invoice runs (course costs, term
// and activity-date invoices with their lines, checks, tidying) interleaved
// with the accounts queries (amounts and balances, receipts, invoices and
// their lines), in the order the builder creates them. A text that reads from
// another stored query comes after it.
#include "datastore/Query_Definitions.h"

#include <iterator>

namespace datastore {

namespace {

// Holds a constant table of named Access SQL texts and hands it out as a read-only span; nothing
// here runs a query. Some texts read others by name: Qry_Select_Invoices_Balance_Zero reads
// Qry_Select_Unpaid_Invoices, which reads the two Qry_Select_Amounts queries, so renaming an entry
// means changing each text that mentions it. The run queries work in stages through shared tables:
// course costs go into tmp_CourseCosts, invoice headers into Invoices, then lines are attached to
// those headers. The tmp_ tables of pupils, terms, courses and activities are only read here, so
// they must be filled before a run.
constexpr QueryDefinition
    kInvoiceDefinitions[] =
        {
            // 1
            {"Qry_Delete_Lone_Invoices",
             R"(DELETE * FROM Invoices WHERE Invoice_id in (SELECT I.Invoice_id FROM (Invoices AS I LEFT JOIN Invoice_Lines ON I.Invoice_id = Invoice_Lines.Inv_Line_Inv_id) INNER JOIN (Invoices AS J LEFT JOIN Receipts ON J.Invoice_id = Receipts.receipt_invoice_id) ON I.invoice_id = J.invoice_id GROUP BY I.Invoice_id, J.Invoice_id, Receipts.receipt_invoice_id, Invoice_Lines.Inv_line_inv_id HAVING Receipts.receipt_invoice_id Is Null AND Invoice_Lines.Inv_Line_Inv_id Is Null);)"},
            // 2
            {"Qry_Setup_Course_Costs",
             R"(INSERT INTO tmp_CourseCosts (tmp_Course_id, tmp_Term_id, tmp_Cost) SELECT C.Course_id, D.Term_id, C.Course_LessonPrice * N.Num_Lessons FROM Term_Dates D, Courses C, Number_Lessons N WHERE D.term_id = N.Term_Id AND N.Day_Number = C.Day_of_week AND C.Course_Suppressed = False AND C.Course_Cancelled = False AND C.Course_LessonPrice > 0;)"},
            // 3
            {"Qry_Setup_Default_Course_Costs",
             R"(INSERT INTO tmp_CourseCosts (tmp_Course_id, tmp_Term_id, tmp_Cost) SELECT C.Course_id, D.Term_id, (V.Deflt_Course_Hourly_Rate * C.Lesson_Duration * N.Num_Lessons) / 60 FROM Term_Dates D, Courses C, Number_Lessons N, Standard_Values V WHERE D.term_id = N.Term_Id AND N.Day_Number = C.Day_of_week AND V.stndrd_id = 1 AND C.Course_Suppressed = False AND C.Course_Cancelled = False AND (C.Course_LessonPrice = 0 OR C.Course_LessonPrice IS NULL) AND V.Deflt_Course_Hourly_Rate <> 0 AND NOT V.Deflt_Course_Hourly_Rate IS NULL;)"},
            // 4
            {"Qry_Setup_Default_Zero_Course_Costs", R"(INSERT INTO tmp_CourseCosts (tmp_Course_id, tmp_Term_id, tmp_Cost) SELECT C.Course_id, D.Term_id, 0 FROM Term_Dates D, Courses C, Standard_Values V WHERE (C.Course_Type IS NOT Null AND C.Course_Type <> "") AND (C.Course_LessonPrice IS NULL OR C.Course_LessonPrice = 0) AND (V.Deflt_Course_Hourly_Rate = 0 OR V.Deflt_Course_Hourly_Rate IS NULL) AND C.Course_Suppressed = False AND C.Course_Cancelled = False AND V.stndrd_id = 1;)"},
            // 5
            {"Qry_Setup_Alternate_Course_Costs",
             R"(UPDATE Courses INNER JOIN Tmp_CourseCosts ON Courses.Course_id = Tmp_CourseCosts.Tmp_Course_id SET Tmp_CourseCosts.Tmp_Cost = Courses.Course_Type WHERE Courses.Course_Type Is Not Null AND Courses.Course_Type <> "" AND isnumeric(Courses.Course_Type) AND Courses.Course_Suppressed = False AND Courses.Course_Cancelled = False;)"},
            // 6
            {"Qry_Setup_Alternate_Costs_Insert",
             R"(INSERT INTO tmp_CourseCosts (tmp_Course_id, tmp_Term_id, tmp_Cost) SELECT C.Course_id, D.Term_id, C.Course_Type FROM Term_Dates D, tmp_Terms T, Courses C, Standard_Values V WHERE D.Term_id = T.Tmp_Term_id AND V.stndrd_id = 1 AND C.Course_Suppressed = False AND C.Course_Cancelled = False AND (C.Course_LessonPrice = 0 OR C.Course_LessonPrice IS NULL) AND (V.Deflt_Course_Hourly_Rate = 0 OR V.Deflt_Course_Hourly_Rate IS NULL) AND isnumeric(C.Course_Type);)"},
            // 7
            {"Qry_Find_Lesson_Data",
             R"(SELECT Number_Lessons.Term_Id, Courses.Course_id, Number_Lessons.Day_Number, Number_Lessons.First_Date, Number_Lessons.Last_Date, Number_Lessons.Hols_Str, Number_Lessons.Num_Lessons FROM Courses INNER JOIN Number_Lessons ON Courses.Day_of_Week = Number_Lessons.Day_Number WHERE (((Courses.Course_Cancelled) = False));)"},
            // 8
            {"Qry_Print_Course_Costs",
             R"(SELECT Qry_Find_Lesson_Data.*, Tmp_CourseCosts.Tmp_Cost FROM Qry_Find_Lesson_Data LEFT JOIN Tmp_CourseCosts ON (Qry_Find_Lesson_Data.Term_Id = Tmp_CourseCosts.Tmp_Term_id) AND (Qry_Find_Lesson_Data.Course_id = Tmp_CourseCosts.Tmp_Course_id);)"},
            // 9
            {"Qry_Setup_Invoice_Terms",
             R"(INSERT INTO Invoices (Invoice_Family_id, Invoice_Term_id, Invoice_Date, Invoice_Reason, Invoice_Generated) SELECT DISTINCT P.Tmp_Family_id, T.Tmp_Term_id, NOW, "Invoice for " & D.Term_Name, 0 FROM Register_Courses R INNER JOIN tmp_Pupils AS P ON R.Pupil_id = P.Tmp_Pupil_id, tmp_Terms AS T INNER JOIN Term_Dates AS D ON T.Tmp_Term_id = D.Term_Id WHERE T.tmp_Term_id = D.Term_id;)"},
            // 10
            {"Qry_Setup_Invoice_Terms_Temp",
             R"(INSERT INTO Invoices (Invoice_Family_id, Invoice_Term_id, Invoice_Date, Invoice_Reason, Invoice_Generated) SELECT DISTINCT P.Tmp_Family_id, T.Tmp_Term_id, NOW, "Invoice for " & D.Term_Name, 2 FROM Register_Courses R INNER JOIN tmp_Pupils AS P ON R.Pupil_id = P.Tmp_Pupil_id, tmp_Terms AS T INNER JOIN Term_Dates AS D ON T.Tmp_Term_id = D.Term_Id WHERE T.tmp_Term_id = D.Term_id;)"},
            // 11
            {"Qry_Update_Generation_to_Auto",
             R"(UPDATE Invoices SET Invoice_Generated = 0 WHERE Invoice_Generated = 2;)"},
            // 12. The term is matched through "+ 0" on both sides, which changes
            // no value, so that no index and no temporary index can reach an
            // invoice by its term alone: the database engine would otherwise
            // start from every invoice of the term and pair each with every
            // course cost of the term, a run growing with the square of the
            // school. Each invoice is reached by its family from the pupils
            // registered on the courses.
            {"Qry_Setup_Invoice_Courses",
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Course_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT I.Invoice_id, R.Pupil_id, R.Course_id, 3, P.Pupil_Firstname & "'s " & C.Course_Title, TCC.Tmp_Cost FROM (tmp_Pupils AS TP INNER JOIN (Tmp_Courses INNER JOIN (Pupils AS P INNER JOIN ((tmp_CourseCosts AS TCC INNER JOIN (Courses AS C INNER JOIN Register_Courses AS R ON C.Course_id = R.Course_id) ON TCC.Tmp_Course_id = C.Course_id) INNER JOIN tmp_Terms AS D ON TCC.Tmp_Term_id = D.Tmp_Term_id) ON P.Pupil_id = R.Pupil_id) ON Tmp_Courses.Tmp_Course_id = TCC.Tmp_Course_id) ON TP.Tmp_Family_id = P.Pupil_Family_Id) INNER JOIN Invoices AS I ON (TP.Tmp_Family_id = I.Invoice_Family_Id) AND (D.Tmp_Term_id + 0 = I.Invoice_Term_Id + 0);)"},
            // 13
            {"Qry_Select_Amounts_Receipt",
             R"(SELECT Receipt_Invoice_id, SUM(Receipt_Amount) AS Paid FROM Receipts GROUP BY Receipt_Invoice_id;)"},
            // 14
            {"Qry_Select_Amounts_Line",
             R"(SELECT Inv_Line_Inv_id, SUM(Amount) AS Owed FROM Invoice_Lines GROUP BY Inv_Line_Inv_id;)"},
            // 15
            {"Qry_Select_Paid_Invoices",
             R"(SELECT Qry_Select_Amounts_Line.Inv_Line_Inv_id AS Invoice_id FROM Qry_Select_Amounts_Receipt INNER JOIN Qry_Select_Amounts_Line ON Qry_Select_Amounts_Receipt.Receipt_Invoice_id = Qry_Select_Amounts_Line.Inv_Line_Inv_id WHERE Qry_Select_Amounts_Line.Owed = Qry_Select_Amounts_Receipt.Paid;)"},
            // 16
            {"Qry_Select_Unpaid_Invoices",
             R"(SELECT L.Inv_Line_Inv_id AS Invoice_id, L.Owed AS Owed, R.Paid AS Paid FROM Qry_Select_Amounts_Line L LEFT JOIN Qry_Select_Amounts_Receipt R ON R.Receipt_Invoice_id = L.Inv_Line_Inv_id WHERE ISNULL(R.Paid) = true OR L.Owed <> R.Paid;)"},
            // 17
            {"Qry_Select_Invoices_Balance_Zero", R"(SELECT I.Invoice_Family_Id as Family_id, Sum(Q.Owed) as SumOwed, Sum(Q.Paid) as SumPaid FROM Qry_Select_Unpaid_Invoices Q INNER JOIN Invoices I ON Q.Invoice_id = I.Invoice_id GROUP BY I.Invoice_Family_Id HAVING Sum(Q.Paid) = Sum(Q.Owed);)"},
            // 18
            {"Qry_Select_Family_Paid",
             R"(PARAMETERS par_Family_id LONG;
SELECT Invoice_Family_id, SUM(Receipt_Amount) AS Paid FROM Receipts, Invoices WHERE Invoices.Invoice_id = Receipts.Receipt_Invoice_id AND Invoices.Invoice_Family_id = par_Family_id GROUP BY Invoice_Family_id;)"},
            // 19
            {"Qry_Select_Family_Owes",
             R"(PARAMETERS par_Family_id LONG;
SELECT I.Invoice_Family_id, SUM(L.Amount) AS Owes FROM Invoices I, Invoice_Lines L WHERE I.Invoice_id = L.Inv_Line_Inv_id AND I.Invoice_Family_id = par_Family_id GROUP BY I.Invoice_Family_id;)"},
            // 20. This and the next two sum only the family's own receipts and
            // lines (what Qry_Select_Amounts_Receipt and Qry_Select_Amounts_Line
            // give for its invoices), so that a family's balance costs what the
            // family holds and not what the school holds.
            {"Qry_Select_Family_Invoices_Unpaid",
             R"(PARAMETERS par_Family_id LONG;
SELECT I.*, L.Inv_Line_Inv_id AS Invoice_id, L.Owed AS Owed, R.Paid AS Paid FROM (Invoices AS I LEFT JOIN (SELECT Receipt_Invoice_id, SUM(Receipt_Amount) AS Paid FROM Receipts INNER JOIN Invoices AS FR ON Receipts.Receipt_Invoice_id = FR.Invoice_id WHERE FR.Invoice_Family_id = par_Family_id GROUP BY Receipt_Invoice_id) AS R ON I.Invoice_id = R.Receipt_Invoice_id) INNER JOIN (SELECT Inv_Line_Inv_id, SUM(Amount) AS Owed FROM Invoice_Lines INNER JOIN Invoices AS FL ON Invoice_Lines.Inv_Line_Inv_id = FL.Invoice_id WHERE FL.Invoice_Family_id = par_Family_id GROUP BY Inv_Line_Inv_id) AS L ON I.Invoice_id = L.Inv_Line_Inv_id WHERE I.Invoice_Family_id = par_Family_id AND (R.Paid Is Null OR L.Owed <> R.Paid) ORDER BY I.Invoice_Date Desc;)"},
            // 21
            {"Qry_Select_Family_Invoices_All",
             R"(PARAMETERS par_Family_id LONG;
SELECT I.*, L.Inv_Line_Inv_id AS Invoice_id, L.Owed AS Owed, R.Paid AS Paid FROM (Invoices AS I LEFT JOIN (SELECT Receipt_Invoice_id, SUM(Receipt_Amount) AS Paid FROM Receipts INNER JOIN Invoices AS FR ON Receipts.Receipt_Invoice_id = FR.Invoice_id WHERE FR.Invoice_Family_id = par_Family_id GROUP BY Receipt_Invoice_id) AS R ON I.Invoice_id = R.Receipt_Invoice_id) INNER JOIN (SELECT Inv_Line_Inv_id, SUM(Amount) AS Owed FROM Invoice_Lines INNER JOIN Invoices AS FL ON Invoice_Lines.Inv_Line_Inv_id = FL.Invoice_id WHERE FL.Invoice_Family_id = par_Family_id GROUP BY Inv_Line_Inv_id) AS L ON I.Invoice_id = L.Inv_Line_Inv_id WHERE I.Invoice_Family_id = par_Family_id ORDER BY I.Invoice_Date Desc;)"},
            // 22. Receipts and lines are summed per invoice before they meet, so that
            // an invoice with several lines and several receipts does not count each
            // receipt once per line and each line once per receipt, and an invoice
            // without receipts still adds what it owes. A family with nothing to sum
            // gives no row.
            {"Qry_Find_Family_Paid_and_Owed",
             R"(PARAMETERS par_Family_id LONG;
SELECT Invoices.Invoice_Family_id AS Family_id, SUM(R.Paid) AS Paid, SUM(L.Owed) AS Owed FROM (Invoices LEFT JOIN (SELECT Receipt_Invoice_id, SUM(Receipt_Amount) AS Paid FROM Receipts INNER JOIN Invoices AS FR ON Receipts.Receipt_Invoice_id = FR.Invoice_id WHERE FR.Invoice_Family_id = par_Family_id GROUP BY Receipt_Invoice_id) AS R ON Invoices.Invoice_id = R.Receipt_Invoice_id) LEFT JOIN (SELECT Inv_Line_Inv_id, SUM(Amount) AS Owed FROM Invoice_Lines INNER JOIN Invoices AS FL ON Invoice_Lines.Inv_Line_Inv_id = FL.Invoice_id WHERE FL.Invoice_Family_id = par_Family_id GROUP BY Inv_Line_Inv_id) AS L ON Invoices.Invoice_id = L.Inv_Line_Inv_id WHERE Invoices.Invoice_Family_id = par_Family_id AND (R.Paid Is Not Null OR L.Owed Is Not Null) GROUP BY Invoices.Invoice_Family_id;)"},
            // 23
            {"Qry_Check_Courses_Invoiced",
             R"(SELECT Register_Courses.Pupil_id, Register_Courses.Course_id, Invoice_Lines.Invoice_Line_id FROM Courses INNER JOIN (Register_Courses LEFT JOIN Invoice_Lines ON (Register_Courses.Pupil_id = Invoice_Lines.Inv_Line_Pupil_id) AND (Register_Courses.Course_id = Invoice_Lines.Inv_Line_Course_id)) ON Courses.Course_id = Register_Courses.Course_id WHERE (((Courses.Course_Suppressed) = False) AND ((Courses.Course_Cancelled) = False));)"},
            // 24
            {"Qry_Setup_Invoice_ActivityDates",
             R"(INSERT INTO Invoices (Invoice_Family_id, Invoice_Date, Invoice_Activity_Date, Invoice_Reason, Invoice_Generated) SELECT DISTINCT P.Tmp_Family_id, NOW, A.Tmp_Date, "Invoice for " & T.ActT_Title, 0 FROM tmp_Activities A, tmp_Pupils P, Activity_Titles T, Exam_Results R WHERE A.Tmp_Date = R.Results_Date AND A.Tmp_Date = T.ActT_Date AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = P.tmp_Pupil_id;)"},
            // 25
            {"Qry_Setup_Invoice_Activities",
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 1, P.Pupil_Firstname & "'s " & E.Exam_Title, E.Exam_Price FROM Invoices I, tmp_Activities A, tmp_Pupils TP, Pupils P, Exams E, Exam_Results R WHERE A.Tmp_Activity_id = E.Exam_id AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = TP.tmp_Pupil_id AND I.Invoice_Activity_Date = A.tmp_Date AND I.Invoice_Activity_Date = R.Results_Date AND I.Invoice_Family_id = TP.tmp_Family_id AND TP.tmp_Pupil_id = P.Pupil_id;)"},
            // 26
            {"Qry_Setup_Invoice_Default_Exam",
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 1, P.Pupil_Firstname & "'s " & E.Exam_Title, S.Deflt_Exam_Hourly_Rate FROM Invoices I, tmp_Activities A, tmp_Pupils TP, Pupils P, Exams E, Exam_Results R, Standard_Values S WHERE A.Tmp_Activity_id = E.Exam_id AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = TP.tmp_Pupil_id AND I.Invoice_Activity_Date = A.tmp_Date AND I.Invoice_Activity_Date = R.Results_Date AND I.Invoice_Family_id = TP.tmp_Family_id AND TP.tmp_Pupil_id = P.Pupil_id AND (E.Exam_Price = 0 OR ISNULL(E.Exam_Price) = true) AND (S.Deflt_Exam_Hourly_Rate <> 0 AND NOT S.Deflt_Exam_Hourly_Rate IS NULL) AND S.stndrd_id = 1;)"},
            // 27
            {"Qry_Insert_Invoice_Activity_Expenses",
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 2, P.Pupil_Firstname & "'s " & E.Exam_Title & " Expenses", E.Exam_Expenses FROM Invoices I, tmp_Activities A, tmp_Pupils TP, Pupils P, Exams E, Exam_Results R WHERE A.Tmp_Activity_id = E.Exam_id AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = TP.tmp_Pupil_id AND I.Invoice_Activity_Date = A.tmp_Date AND I.Invoice_Activity_Date = R.Results_Date AND I.Invoice_Family_id = TP.tmp_Family_id AND TP.tmp_Pupil_id = P.Pupil_id AND E.Exam_Expenses <> 0;)"},
            // 28
            {"Qry_Select_Invoices_Show",
             R"(SELECT DISTINCT S.Show_Cost_per_Pupil, I.invoice_id, I.Invoice_Family_id, I.Invoice_Activity_Date FROM Standard_Values AS S, (Tmp_Activities AS A INNER JOIN Exams AS E ON A.Tmp_Activity_id = E.Exam_id) INNER JOIN Invoices AS I ON A.Tmp_Date = I.Invoice_Activity_Date WHERE E.Exam_Type = 2 And S.stndrd_id = 1 AND S.Show_Cost_per_Pupil Is Not Null AND Show_Cost_per_Pupil <> 0;)"},
            // 29
            {"Qry_Select_Pupil_Count_Show",
             R"(SELECT DISTINCT Exam_Results.Results_Date, Families.Family_id, Pupils.Pupil_id FROM Exams INNER JOIN ((Families INNER JOIN Pupils ON Families.Family_id = Pupils.Pupil_Family_Id) INNER JOIN Exam_Results ON Pupils.Pupil_id = Exam_Results.Results_Pupil_id) ON Exams.Exam_id = Exam_Results.Results_Exam_id WHERE Exams.Exam_Type = 2 GROUP BY Exam_Results.Results_Date, Families.Family_id, Pupils.Pupil_id;)"},
            // 30
            {"Qry_Setup_Invoice_Show_Expenses",
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT Q1.Invoice_id, 6, "Cost per Pupil Expenses", Q1.Show_Cost_per_Pupil * Count(Q2.Pupil_id) FROM Qry_Select_Invoices_Show AS Q1 INNER JOIN Qry_Select_Pupil_Count_Show AS Q2 ON (Q2.Family_id = Q1.Invoice_Family_id) AND (Q1.Invoice_Activity_Date = Q2.Results_Date) GROUP BY Q1.Show_Cost_per_Pupil, Q1.invoice_id, Q1.Invoice_Family_id;)"},
            // 31
            {"Qry_Check_Exams_Invoiced",
             R"(SELECT Exam_Results.Results_Pupil_id, Exam_Results.Results_Exam_id, Exam_Results.Results_id, Invoice_Lines.Invoice_Line_id FROM Exam_Results LEFT JOIN Invoice_Lines ON (Exam_Results.Results_Pupil_id = Invoice_Lines.Inv_Line_Pupil_id) AND (Exam_Results.Results_Exam_id = Invoice_Lines.Inv_Line_Exam_id);)"},
            // 32. The invoice editor's older list of a pupil's courses; the general
            // builder creates this name again later with the columns that stand.
            {"Qry_Select_Pupil_Courses",
             R"(PARAMETERS par_Pupil_id LONG;
SELECT C.Course_Title, C.Course_id FROM Register_Courses R, Courses C WHERE R.Pupil_id = par_Pupil_id AND R.Course_id = C.Course_id ORDER BY C.Course_Title;)"},
            // 33
            {"Qry_Select_Pupil_Activities",
             R"(PARAMETERS par_Pupil_id LONG, par_Date DATE;
SELECT E.Exam_Title AS Activity_Title, E.Exam_id as Activity_id, R.Results_Date AS Activity_Date FROM Exams E, Exam_Results R WHERE R.Results_Pupil_id = par_Pupil_id AND R.Results_Exam_id = E.Exam_id AND R.Results_Date = par_Date order by R.Results_Date Desc;)"},
            // 34
            {"Qry_Insert_Receipt",
             R"(PARAMETERS p_invoice_id LONG, p_Amount CURRENCY, p_Method TEXT, p_date DATE, p_notes TEXT;
INSERT INTO Receipts (Receipt_Invoice_id, Receipt_Date, Receipt_Amount, Receipt_Method, Receipt_Notes) VALUES (p_Invoice_id, p_date, p_Amount, p_Method, p_notes);)"},
            // 35
            {"Qry_Update_Receipt",
             R"(PARAMETERS p_Receipt_id LONG, p_invoice_id LONG, p_Amount CURRENCY, p_Method TEXT, p_date DATE, p_notes TEXT, p_Shown_Receipt_Date DATE, p_Shown_Receipt_Amount CURRENCY, p_Shown_Receipt_Method TEXT, p_Shown_Receipt_Notes TEXT;
UPDATE Receipts SET Receipt_Date = p_date, Receipt_Amount = p_Amount, Receipt_Method = p_Method, Receipt_Notes = p_notes WHERE p_Receipt_id = Receipt_id AND Receipt_Invoice_id = p_invoice_id AND (Receipt_Date = p_Shown_Receipt_Date OR (Receipt_Date Is Null AND p_Shown_Receipt_Date Is Null)) AND (Receipt_Amount = p_Shown_Receipt_Amount OR (Receipt_Amount Is Null AND p_Shown_Receipt_Amount Is Null)) AND (StrComp(Receipt_Method, p_Shown_Receipt_Method, 0) = 0 OR (Receipt_Method Is Null AND p_Shown_Receipt_Method Is Null)) AND (StrComp(Receipt_Notes, p_Shown_Receipt_Notes, 0) = 0 OR (Receipt_Notes Is Null AND p_Shown_Receipt_Notes Is Null));)"},
            // 36
            {"Qry_Delete_Receipt",
             R"(PARAMETERS par_receipt_id LONG;
DELETE * FROM Receipts WHERE Receipt_id = par_receipt_id;)"},
            // 37
            {"Qry_Select_Receipt",
             R"(PARAMETERS par_receipt_id LONG;
SELECT * FROM Receipts WHERE Receipt_id = par_receipt_id;)"},
            // 38
            {"Qry_Select_Invoice_Receipts",
             R"(PARAMETERS par_invoice_id LONG;
SELECT * FROM Receipts WHERE Receipt_Invoice_id = par_invoice_id;)"},
            // 39
            {"Qry_Delete_Invoice",
             R"(PARAMETERS par_Invoice_id LONG;
DELETE * FROM Invoices WHERE Invoice_id = par_Invoice_id;)"},
            // 40
            {"Qry_Insert_Invoice",
             R"(PARAMETERS par_Invoice_Family_Id LONG, par_Invoice_Term_id LONG, par_Invoice_Activity_Date DATE, par_Invoice_Date DATE, par_Invoice_Reason TEXT, par_Invoice_Generated BYTE, par_Invoice_Notes TEXT;
INSERT INTO Invoices (Invoice_Family_Id, Invoice_Term_id, Invoice_Activity_Date, Invoice_Date, Invoice_Reason, Invoice_Notes, Invoice_Generated) VALUES (par_Invoice_Family_Id, par_Invoice_Term_id, par_Invoice_Activity_Date, par_Invoice_Date, par_Invoice_Reason, par_Invoice_Notes, par_Invoice_Generated);)"},
            // 41
            {"Qry_Select_Inserted_Invoice_Term",
             R"(PARAMETERS par_Invoice_Family_Id LONG, par_Invoice_Term_id Long, par_Invoice_Date DATE, par_Invoice_Reason TEXT;
SELECT Invoice_id FROM Invoices WHERE Invoice_Family_id = par_Invoice_Family_id AND Invoice_Term_id = par_Invoice_Term_id AND Invoice_Date = par_Invoice_Date AND Invoice_Reason = par_Invoice_Reason;)"},
            // 42
            {"Qry_Select_Inserted_Invoice_Date",
             R"(PARAMETERS par_Invoice_Family_Id LONG, par_Invoice_Activity_Date DATE, par_Invoice_Date DATE, par_Invoice_Reason TEXT;
SELECT Invoice_id FROM Invoices WHERE Invoice_Family_id = par_Invoice_Family_id AND Invoice_Activity_Date = par_Invoice_Activity_Date AND Invoice_Date = par_Invoice_Date AND Invoice_Reason = par_Invoice_Reason;)"},
            // 43
            {"Qry_Select_Inserted_Invoice_Neither",
             R"(PARAMETERS par_Invoice_Family_Id LONG, par_Invoice_Date DATE, par_Invoice_Reason TEXT;
SELECT Invoice_id FROM Invoices WHERE Invoice_Family_id = par_Invoice_Family_id AND Invoice_Date = par_Invoice_Date AND Invoice_Reason = par_Invoice_Reason;)"},
            // 44
            {"Qry_Update_Invoice",
             R"(PARAMETERS par_Invoice_id LONG, par_Invoice_Family_Id LONG, par_Invoice_Date DATE, par_Invoice_Activity_Date DATE, par_Invoice_Term_id LONG, par_Invoice_Reason TEXT, par_Invoice_Generated BYTE, par_Invoice_Notes TEXT, par_Shown_Invoice_Family_id LONG, par_Shown_Invoice_Date DATE, par_Shown_Invoice_Activity_Date DATE, par_Shown_Invoice_Term_id LONG, par_Shown_Invoice_Reason TEXT, par_Shown_Invoice_Generated BYTE, par_Shown_Invoice_Notes TEXT;
UPDATE Invoices SET Invoice_Family_id = par_Invoice_Family_Id, Invoice_Date = par_Invoice_Date, Invoice_Activity_Date = par_Invoice_Activity_Date, Invoice_Term_id = par_Invoice_Term_id, Invoice_Reason = par_Invoice_Reason, Invoice_Generated = par_Invoice_Generated, Invoice_Notes = par_Invoice_Notes WHERE Invoice_id = par_Invoice_id AND (Invoice_Family_id = par_Shown_Invoice_Family_id OR (Invoice_Family_id Is Null AND par_Shown_Invoice_Family_id Is Null)) AND (Invoice_Date = par_Shown_Invoice_Date OR (Invoice_Date Is Null AND par_Shown_Invoice_Date Is Null)) AND (Invoice_Activity_Date = par_Shown_Invoice_Activity_Date OR (Invoice_Activity_Date Is Null AND par_Shown_Invoice_Activity_Date Is Null)) AND (Invoice_Term_id = par_Shown_Invoice_Term_id OR (Invoice_Term_id Is Null AND par_Shown_Invoice_Term_id Is Null)) AND (StrComp(Invoice_Reason, par_Shown_Invoice_Reason, 0) = 0 OR (Invoice_Reason Is Null AND par_Shown_Invoice_Reason Is Null)) AND (Invoice_Generated = par_Shown_Invoice_Generated OR (Invoice_Generated Is Null AND par_Shown_Invoice_Generated Is Null)) AND (StrComp(Invoice_Notes, par_Shown_Invoice_Notes, 0) = 0 OR (Invoice_Notes Is Null AND par_Shown_Invoice_Notes Is Null));)"},
            // 45
            {"Qry_Select_Invoice",
             R"(PARAMETERS par_Invoice_id LONG;
SELECT * FROM Invoices WHERE Invoice_id = par_Invoice_id;)"},
            // 46
            {"Qry_Select_Family_Invoices",
             R"(PARAMETERS par_Family_id LONG;
SELECT * FROM Invoices WHERE Invoice_Family_id = par_Family_id ORDER BY Invoice_Date Desc;)"},
            // 47
            {"Qry_Delete_Invoice_Line",
             R"(PARAMETERS par_Line_id LONG, par_Invoice_id LONG;
DELETE * FROM Invoice_Lines WHERE Invoice_Line_id = par_Line_id AND Inv_Line_Inv_id = par_Invoice_id;)"},
            // 48
            {"Qry_Delete_All_Invoice_Lines",
             R"(PARAMETERS par_Invoice_id LONG;
DELETE * FROM Invoice_Lines WHERE Inv_Line_Inv_id = par_Invoice_id;)"},
            // 49
            {"Qry_Insert_Invoice_Line",
             R"(PARAMETERS par_Invoice_id LONG, par_Pupil_id LONG, par_Course_id LONG, par_Activity_id LONG, par_Type BYTE, par_Amount CURRENCY, par_Description TEXT;
INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Course_id, Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) VALUES (par_Invoice_id, par_Pupil_id, par_Course_id, par_Activity_id, par_Type, par_Description, par_Amount);)"},
            // 50
            {"Qry_Update_Invoice_Line",
             R"(PARAMETERS par_Line_id LONG, par_Invoice_id LONG, par_Pupil_id LONG, par_Course_id LONG, par_Activity_id LONG, par_Type BYTE, par_Amount CURRENCY, par_Description TEXT, par_Shown_Inv_Line_Inv_id LONG, par_Shown_Inv_Line_Pupil_id LONG, par_Shown_Inv_Line_Course_id LONG, par_Shown_Inv_Line_Exam_id LONG, par_Shown_Inv_Line_Type BYTE, par_Shown_Description TEXT, par_Shown_Amount CURRENCY;
UPDATE Invoice_Lines SET Inv_Line_Inv_id = par_Invoice_id, Inv_Line_Pupil_id = par_Pupil_id, Inv_Line_Course_id = par_Course_id, Inv_Line_Exam_id = par_Activity_id, Inv_Line_Type = par_Type, Description = par_Description, Amount = par_Amount WHERE Invoice_Line_id = par_Line_id AND (Inv_Line_Inv_id = par_Shown_Inv_Line_Inv_id OR (Inv_Line_Inv_id Is Null AND par_Shown_Inv_Line_Inv_id Is Null)) AND (Inv_Line_Pupil_id = par_Shown_Inv_Line_Pupil_id OR (Inv_Line_Pupil_id Is Null AND par_Shown_Inv_Line_Pupil_id Is Null)) AND (Inv_Line_Course_id = par_Shown_Inv_Line_Course_id OR (Inv_Line_Course_id Is Null AND par_Shown_Inv_Line_Course_id Is Null)) AND (Inv_Line_Exam_id = par_Shown_Inv_Line_Exam_id OR (Inv_Line_Exam_id Is Null AND par_Shown_Inv_Line_Exam_id Is Null)) AND (Inv_Line_Type = par_Shown_Inv_Line_Type OR (Inv_Line_Type Is Null AND par_Shown_Inv_Line_Type Is Null)) AND (StrComp(Description, par_Shown_Description, 0) = 0 OR (Description Is Null AND par_Shown_Description Is Null)) AND (Amount = par_Shown_Amount OR (Amount Is Null AND par_Shown_Amount Is Null));)"},
            // 51
            {"Qry_Update_Invoice_Line_Null_Course",
             R"(PARAMETERS par_Course_id LONG;
UPDATE Invoice_Lines SET Inv_Line_Type = 7, Inv_Line_Course_id = NULL WHERE Inv_Line_Course_id = par_Course_id;)"},
            // 52
            {"Qry_Update_Invoice_Line_Null_Activity",
             R"(PARAMETERS p_Activity_id LONG;
UPDATE Invoice_Lines SET Inv_Line_Type = 7, Inv_Line_Exam_id = Null WHERE Inv_Line_Exam_id = p_Activity_id;)"},
            // 53
            {"Qry_Select_Invoice_Lines_Display",
             R"(PARAMETERS par_Invoice_id LONG;
SELECT P.Pupil_FirstName AS Pupil_Name, L.Description AS Description, L.Amount AS Amount, L.Invoice_Line_id AS Line_id FROM Invoice_Lines L, Pupils P WHERE L.Inv_Line_Inv_id = par_Invoice_id AND P.Pupil_id = L.Inv_Line_Pupil_id ORDER BY P.Pupil_FirstName, L.Inv_Line_Type, L.Invoice_Line_id;)"},
            // 54
            {"Qry_Select_Invoice_Lines_NP_Display",
             R"(PARAMETERS par_Invoice_id LONG;
SELECT Description, Amount, Invoice_Line_id AS Line_id FROM Invoice_Lines WHERE Inv_Line_Inv_id = par_Invoice_id AND ISNULL(Inv_Line_Pupil_id) = true ORDER BY Amount;)"},
            // 55
            {"Qry_Select_Invoice_Line",
             R"(PARAMETERS par_Line_id LONG;
SELECT * FROM Invoice_Lines WHERE Invoice_Line_id = par_Line_id;)"},
            // 56
            {"Qry_Select_Invoice_Amount",
             R"(PARAMETERS par_Invoice_id LONG;
SELECT sum(Amount) AS total FROM Invoice_Lines WHERE Inv_Line_Inv_id = par_Invoice_id;)"},
            // 57
            {"Qry_Select_A_Pupil_Name",
             R"(PARAMETERS par_Pupil_id LONG;
SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname As DisplayName FROM Pupils P, Families F WHERE P.Pupil_id = par_Pupil_id AND P.Pupil_Family_id = F.Family_id;)"},
            // 58
            {"Qry_Select_tmp_Pupil_Names",
             R"(SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname As DisplayName FROM Pupils P, Families F, tmp_Pupils T WHERE T.tmp_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id;)"},
};

// Stops the build when an entry is added or dropped without changing this number, which also
// equals the last number in the comments above the entries. It checks only the count: a swapped
// order, a repeated name or a query placed before one it reads from still compiles.
static_assert(std::size(kInvoiceDefinitions) == 58);

} // namespace

// Gives other code its only way to the table, which has internal linkage through the unnamed
// namespace. Callers should walk the span from front to back, since a text such as
// Qry_Print_Course_Costs names a query defined earlier in it.
std::span<const QueryDefinition> invoiceQueryDefinitions() {
    // The array converts to a span that takes its length, 58, from the array type, so no count is
    // passed by hand and no entry is copied. The array has static storage duration, so the span
    // stays valid after the call returns, and its const elements cannot be changed through it.
    return kInvoiceDefinitions;
}

} // namespace datastore
