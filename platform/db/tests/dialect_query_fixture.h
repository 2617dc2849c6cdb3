// The stored-query catalogue of the school database, one text per name, in
// the order the catalogue is built (invoicing first), for translating against.
#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace dialect_test {

// Builds a fresh vector of name and SQL text pairs on each call, holding the texts only and
// running none of them. The SQL is in the Microsoft Access dialect: PARAMETERS clauses, DELETE *,
// & for joining text, and #...# time literals. Some entries read others by name as if they were
// tables, so a name here is also an identifier inside later texts, and renaming one means editing
// those too. Entries that are read this way stand before their readers, for example
// Qry_Find_Lesson_Data before Qry_Print_Course_Costs. A vector keeps that order and, unlike a map,
// would accept a duplicate name silently.
inline std::vector<std::pair<QString, QString>> storedQueries() {
    // Raw literals let the SQL keep its own double quotes, but a text containing a closing
    // parenthesis directly followed by a double quote would end early and need a custom delimiter.
    // Parameter spelling varies in case between declaration and use (p_invoice_id, p_Invoice_id),
    // so matching must ignore case. Some texts end in a semicolon and others do not.
    // Qry_Select_Unpaid_Invoices shows why its join is LEFT: lines of 30 and 20 give Owed 50;
    // receipts of 40 pass 50 <> 40, receipts of 50 drop the invoice, and no receipts leave Paid
    // null, which only the ISNULL test catches.
    return {
        {QStringLiteral("Qry_Select_Amounts_Receipt"),
         QStringLiteral(
             R"(SELECT Receipt_Invoice_id, SUM(Receipt_Amount) AS Paid FROM Receipts GROUP BY Receipt_Invoice_id)")},
        {QStringLiteral("Qry_Select_Amounts_Line"),
         QStringLiteral(
             R"(SELECT Inv_Line_Inv_id, SUM(Amount) AS Owed FROM Invoice_Lines GROUP BY Inv_Line_Inv_id)")},
        {QStringLiteral("Qry_Select_Paid_Invoices"),
         QStringLiteral(
             R"(SELECT Qry_Select_Amounts_Line.Inv_Line_Inv_id AS Invoice_id FROM Qry_Select_Amounts_Receipt INNER JOIN Qry_Select_Amounts_Line ON Qry_Select_Amounts_Receipt.Receipt_Invoice_id = Qry_Select_Amounts_Line.Inv_Line_Inv_id WHERE Qry_Select_Amounts_Line.Owed = Qry_Select_Amounts_Receipt.Paid)")},
        {QStringLiteral("Qry_Select_Unpaid_Invoices"),
         QStringLiteral(
             R"(SELECT L.Inv_Line_Inv_id AS Invoice_id, L.Owed AS Owed, R.Paid AS Paid FROM Qry_Select_Amounts_Line L LEFT JOIN Qry_Select_Amounts_Receipt R ON R.Receipt_Invoice_id = L.Inv_Line_Inv_id WHERE ISNULL(R.Paid) = true OR L.Owed <> R.Paid)")},
        {QStringLiteral("Qry_Select_Invoices_Balance_Zero"),
         QStringLiteral(
             R"(SELECT I.Invoice_Family_Id as Family_id, Sum(Q.Owed) as SumOwed, Sum(Q.Paid) as SumPaid FROM Qry_Select_Unpaid_Invoices Q INNER JOIN Invoices I ON Q.Invoice_id = I.Invoice_id GROUP BY I.Invoice_Family_Id HAVING Sum(Q.Paid) = Sum(Q.Owed))")},
        {QStringLiteral("Qry_Select_Family_Paid"),
         QStringLiteral(
             R"(PARAMETERS par_Family_id LONG; SELECT Invoice_Family_id, SUM(Receipt_Amount) AS Paid FROM Receipts, Invoices WHERE Invoices.Invoice_id = Receipts.Receipt_Invoice_id AND Invoices.Invoice_Family_id = par_Family_id GROUP BY Invoice_Family_id)")},
        {QStringLiteral("Qry_Select_Family_Owes"),
         QStringLiteral(
             R"(PARAMETERS par_Family_id LONG; SELECT I.Invoice_Family_id, SUM(L.Amount) AS Owes FROM Invoices I, Invoice_Lines L WHERE I.Invoice_id = L.Inv_Line_Inv_id AND I.Invoice_Family_id = par_Family_id GROUP BY I.Invoice_Family_id)")},
        {QStringLiteral("Qry_Select_Family_Invoices_Unpaid"),
         QStringLiteral(R"(PARAMETERS par_Family_id LONG; SELECT I.*, L.Inv_Line_Inv_id AS Invoice_id, L.Owed AS Owed, R.Paid AS Paid FROM (Invoices AS I LEFT JOIN Qry_Select_Amounts_Receipt AS R ON I.Invoice_id = R.Receipt_Invoice_id) INNER JOIN Qry_Select_Amounts_Line AS L ON I.Invoice_id = L.Inv_Line_Inv_id WHERE I.Invoice_Family_id = par_Family_id AND (R.Paid Is Null OR L.Owed <> R.Paid) ORDER BY I.Invoice_Date Desc)")},
        {QStringLiteral("Qry_Select_Family_Invoices_All"),
         QStringLiteral(
             R"(PARAMETERS par_Family_id LONG; SELECT I.*, L.Inv_Line_Inv_id AS Invoice_id, L.Owed AS Owed, R.Paid AS Paid FROM (Invoices AS I LEFT JOIN Qry_Select_Amounts_Receipt AS R ON I.Invoice_id = R.Receipt_Invoice_id) INNER JOIN Qry_Select_Amounts_Line AS L ON I.Invoice_id = L.Inv_Line_Inv_id WHERE I.Invoice_Family_id = par_Family_id ORDER BY I.Invoice_Date Desc)")},
        {QStringLiteral("Qry_Find_Family_Paid_and_Owed"),
         QStringLiteral(
             R"(PARAMETERS par_Family_id LONG; SELECT Invoices.Invoice_Family_id AS Family_id, SUM(Receipt_Amount) AS Paid, SUM(Invoice_Lines.Amount) AS Owed FROM Invoices, Invoice_Lines, Receipts WHERE Invoices.Invoice_Family_id = par_Family_id AND Invoice_Lines.Inv_Line_Inv_id = Invoices.Invoice_id AND Receipts.Receipt_Invoice_id = Invoices.Invoice_id GROUP BY Invoices.Invoice_Family_id)")},
        {QStringLiteral("Qry_Insert_Receipt"),
         QStringLiteral(
             R"(PARAMETERS p_invoice_id LONG, p_Amount CURRENCY, p_Method TEXT, p_date DATE, p_notes TEXT; INSERT INTO Receipts (Receipt_Invoice_id, Receipt_Date, Receipt_Amount, Receipt_Method, Receipt_Notes) VALUES (p_Invoice_id, p_date, p_Amount, p_Method, p_notes))")},
        {QStringLiteral("Qry_Update_Receipt"), QStringLiteral(
                                                   R"(PARAMETERS p_Receipt_id LONG, p_invoice_id LONG, p_Amount CURRENCY, p_Method TEXT, p_date DATE, p_notes TEXT; UPDATE Receipts SET Receipt_Date = p_date, Receipt_Amount = p_Amount, Receipt_Method = p_Method, Receipt_Notes = p_notes WHERE p_Receipt_id = Receipt_id AND Receipt_Invoice_id = p_invoice_id)")},
        {QStringLiteral("Qry_Delete_Receipt"),
         QStringLiteral(
             R"(PARAMETERS par_receipt_id LONG; DELETE * FROM Receipts WHERE Receipt_id = par_receipt_id)")},
        {QStringLiteral("Qry_Select_Receipt"),
         QStringLiteral(
             R"(PARAMETERS par_receipt_id LONG; SELECT * FROM Receipts WHERE Receipt_id = par_receipt_id)")},
        {QStringLiteral("Qry_Select_Invoice_Receipts"),
         QStringLiteral(
             R"(PARAMETERS par_invoice_id LONG; SELECT * FROM Receipts WHERE Receipt_Invoice_id = par_invoice_id)")},
        {QStringLiteral("Qry_Delete_Invoice"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_id LONG; DELETE * FROM Invoices WHERE Invoice_id = par_Invoice_id)")},
        {QStringLiteral("Qry_Insert_Invoice"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_Family_Id LONG, par_Invoice_Term_id LONG, par_Invoice_Activity_Date DATE, par_Invoice_Date DATE, par_Invoice_Reason TEXT, par_Invoice_Generated BYTE, par_Invoice_Notes TEXT; INSERT INTO Invoices (Invoice_Family_Id, Invoice_Term_id, Invoice_Activity_Date, Invoice_Date, Invoice_Reason, Invoice_Notes, Invoice_Generated) VALUES (par_Invoice_Family_Id, par_Invoice_Term_id, par_Invoice_Activity_Date, par_Invoice_Date, par_Invoice_Reason, par_Invoice_Notes, par_Invoice_Generated))")},
        {QStringLiteral("Qry_Select_Inserted_Invoice_Term"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_Family_Id LONG, par_Invoice_Term_id Long, par_Invoice_Date DATE, par_Invoice_Reason TEXT; SELECT Invoice_id FROM Invoices WHERE Invoice_Family_id = par_Invoice_Family_id AND Invoice_Term_id = par_Invoice_Term_id AND Invoice_Date = par_Invoice_Date AND Invoice_Reason = par_Invoice_Reason)")},
        {QStringLiteral("Qry_Select_Inserted_Invoice_Date"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_Family_Id LONG, par_Invoice_Activity_Date DATE, par_Invoice_Date DATE, par_Invoice_Reason TEXT; SELECT Invoice_id FROM Invoices WHERE Invoice_Family_id = par_Invoice_Family_id AND Invoice_Activity_Date = par_Invoice_Activity_Date AND Invoice_Date = par_Invoice_Date AND Invoice_Reason = par_Invoice_Reason)")},
        {QStringLiteral("Qry_Select_Inserted_Invoice_Neither"),
         QStringLiteral(R"(PARAMETERS par_Invoice_Family_Id LONG, par_Invoice_Date DATE, par_Invoice_Reason TEXT; SELECT Invoice_id FROM Invoices WHERE Invoice_Family_id = par_Invoice_Family_id AND Invoice_Date = par_Invoice_Date AND Invoice_Reason = par_Invoice_Reason)")},
        {QStringLiteral("Qry_Update_Invoice"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_id LONG, par_Invoice_Family_Id LONG, par_Invoice_Date DATE, par_Invoice_Activity_Date DATE, par_Invoice_Term_id LONG, par_Invoice_Reason TEXT, par_Invoice_Generated BYTE, par_Invoice_Notes TEXT; UPDATE Invoices SET Invoice_Family_id = par_Invoice_Family_Id, Invoice_Date = par_Invoice_Date, Invoice_Activity_Date = par_Invoice_Activity_Date, Invoice_Term_id = par_Invoice_Term_id, Invoice_Reason = par_Invoice_Reason, Invoice_Generated = par_Invoice_Generated, Invoice_Notes = par_Invoice_Notes WHERE Invoice_id = par_Invoice_id)")},
        {QStringLiteral("Qry_Select_Invoice"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_id LONG; SELECT * FROM Invoices WHERE Invoice_id = par_Invoice_id)")},
        {QStringLiteral("Qry_Select_Family_Invoices"),
         QStringLiteral(
             R"(PARAMETERS par_Family_id LONG; SELECT * FROM Invoices WHERE Invoice_Family_id = par_Family_id ORDER BY Invoice_Date Desc)")},
        {QStringLiteral("Qry_Delete_Invoice_Line"),
         QStringLiteral(
             R"(PARAMETERS par_Line_id LONG, par_Invoice_id LONG; DELETE * FROM Invoice_Lines WHERE Invoice_Line_id = par_Line_id AND Inv_Line_Inv_id = par_Invoice_id)")},
        {QStringLiteral("Qry_Delete_All_Invoice_Lines"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_id LONG; DELETE * FROM Invoice_Lines WHERE Inv_Line_Inv_id = par_Invoice_id)")},
        {QStringLiteral("Qry_Insert_Invoice_Line"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_id LONG, par_Pupil_id LONG, par_Course_id LONG, par_Activity_id LONG, par_Type BYTE, par_Amount CURRENCY, par_Description TEXT; INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Course_id, Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) VALUES (par_Invoice_id, par_Pupil_id, par_Course_id, par_Activity_id, par_Type, par_Description, par_Amount))")},
        {QStringLiteral("Qry_Update_Invoice_Line"),
         QStringLiteral(
             R"(PARAMETERS par_Line_id LONG, par_Invoice_id LONG, par_Pupil_id LONG, par_Course_id LONG, par_Activity_id LONG, par_Type BYTE, par_Amount CURRENCY, par_Description TEXT; UPDATE Invoice_Lines SET Inv_Line_Inv_id = par_Invoice_id, Inv_Line_Pupil_id = par_Pupil_id, Inv_Line_Course_id = par_Course_id, Inv_Line_Exam_id = par_Activity_id, Inv_Line_Type = par_Type, Description = par_Description, Amount = par_Amount WHERE Invoice_Line_id = par_Line_id)")},
        {QStringLiteral("Qry_Update_Invoice_Line_Null_Course"),
         QStringLiteral(
             R"(PARAMETERS par_Course_id LONG; UPDATE Invoice_Lines SET Inv_Line_Type = 7, Inv_Line_Course_id = NULL WHERE Inv_Line_Course_id = par_Course_id)")},
        {QStringLiteral("Qry_Update_Invoice_Line_Null_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_Activity_id LONG; UPDATE Invoice_Lines SET Inv_Line_Type = 7, Inv_Line_Exam_id = Null WHERE Inv_Line_Exam_id = p_Activity_id)")},
        {QStringLiteral("Qry_Select_Invoice_Lines_Display"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_id LONG; SELECT P.Pupil_FirstName AS Pupil_Name, L.Description AS Description, L.Amount AS Amount, L.Invoice_Line_id AS Line_id FROM Invoice_Lines L, Pupils P WHERE L.Inv_Line_Inv_id = par_Invoice_id AND P.Pupil_id = L.Inv_Line_Pupil_id ORDER BY P.Pupil_FirstName, L.Inv_Line_Type, L.Invoice_Line_id)")},
        {QStringLiteral("Qry_Select_Invoice_Lines_NP_Display"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_id LONG; SELECT Description, Amount, Invoice_Line_id AS Line_id FROM Invoice_Lines WHERE Inv_Line_Inv_id = par_Invoice_id AND ISNULL(Inv_Line_Pupil_id) = true ORDER BY Amount)")},
        {QStringLiteral("Qry_Select_Invoice_Line"),
         QStringLiteral(
             R"(PARAMETERS par_Line_id LONG; SELECT * FROM Invoice_Lines WHERE Invoice_Line_id = par_Line_id)")},
        {QStringLiteral("Qry_Select_Invoice_Amount"),
         QStringLiteral(
             R"(PARAMETERS par_Invoice_id LONG; SELECT sum(Amount) AS total FROM Invoice_Lines WHERE Inv_Line_Inv_id = par_Invoice_id)")},
        {QStringLiteral("Qry_Select_Pupil_Activities"),
         QStringLiteral(
             R"(PARAMETERS par_Pupil_id LONG, par_Date DATE; SELECT E.Exam_Title AS Activity_Title, E.Exam_id as Activity_id, R.Results_Date AS Activity_Date FROM Exams E, Exam_Results R WHERE R.Results_Pupil_id = par_Pupil_id AND R.Results_Exam_id = E.Exam_id AND R.Results_Date = par_Date order by R.Results_Date Desc)")},
        {QStringLiteral("Qry_Select_A_Pupil_Name"), QStringLiteral(
                                                        R"(PARAMETERS par_Pupil_id LONG; SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname As DisplayName FROM Pupils P, Families F WHERE P.Pupil_id = par_Pupil_id AND P.Pupil_Family_id = F.Family_id)")},
        {QStringLiteral("Qry_Setup_Course_Costs"),
         QStringLiteral(
             R"(INSERT INTO tmp_CourseCosts (tmp_Course_id, tmp_Term_id, tmp_Cost) SELECT C.Course_id, D.Term_id, C.Course_LessonPrice * N.Num_Lessons FROM Term_Dates D, Courses C, Number_Lessons N WHERE D.term_id = N.Term_Id AND N.Day_Number = C.Day_of_week AND C.Course_Suppressed = False AND C.Course_Cancelled = False AND C.Course_LessonPrice > 0)")},
        {QStringLiteral("Qry_Setup_Default_Course_Costs"),
         QStringLiteral(
             R"(INSERT INTO tmp_CourseCosts (tmp_Course_id, tmp_Term_id, tmp_Cost) SELECT C.Course_id, D.Term_id, (V.Deflt_Course_Hourly_Rate * C.Lesson_Duration * N.Num_Lessons) / 60 FROM Term_Dates D, Courses C, Number_Lessons N, Standard_Values V WHERE D.term_id = N.Term_Id AND N.Day_Number = C.Day_of_week AND V.stndrd_id = 1 AND C.Course_Suppressed = False AND C.Course_Cancelled = False AND (C.Course_LessonPrice = 0 OR C.Course_LessonPrice IS NULL) AND V.Deflt_Course_Hourly_Rate <> 0 AND NOT V.Deflt_Course_Hourly_Rate IS NULL)")},
        {QStringLiteral("Qry_Setup_Default_Zero_Course_Costs"), QStringLiteral(
                                                                    R"(INSERT INTO tmp_CourseCosts (tmp_Course_id, tmp_Term_id, tmp_Cost) SELECT C.Course_id, D.Term_id, 0 FROM Term_Dates D, Courses C, Standard_Values V WHERE (C.Course_Type IS NOT Null AND C.Course_Type <> "") AND (C.Course_LessonPrice IS NULL OR C.Course_LessonPrice = 0) AND (V.Deflt_Course_Hourly_Rate = 0 OR V.Deflt_Course_Hourly_Rate IS NULL) AND C.Course_Suppressed = False AND C.Course_Cancelled = False AND V.stndrd_id = 1)")},
        {QStringLiteral("Qry_Setup_Alternate_Course_Costs"),
         QStringLiteral(
             R"(UPDATE Courses INNER JOIN Tmp_CourseCosts ON Courses.Course_id = Tmp_CourseCosts.Tmp_Course_id SET Tmp_CourseCosts.Tmp_Cost = Courses.Course_Type WHERE Courses.Course_Type Is Not Null AND Courses.Course_Type <> "" AND isnumeric(Courses.Course_Type) AND Courses.Course_Suppressed = False AND Courses.Course_Cancelled = False)")},
        {QStringLiteral("Qry_Setup_Alternate_Costs_Insert"),
         QStringLiteral(
             R"(INSERT INTO tmp_CourseCosts (tmp_Course_id, tmp_Term_id, tmp_Cost) SELECT C.Course_id, D.Term_id, C.Course_Type FROM Term_Dates D, tmp_Terms T, Courses C, Standard_Values V WHERE D.Term_id = T.Tmp_Term_id AND V.stndrd_id = 1 AND C.Course_Suppressed = False AND C.Course_Cancelled = False AND (C.Course_LessonPrice = 0 OR C.Course_LessonPrice IS NULL) AND (V.Deflt_Course_Hourly_Rate = 0 OR V.Deflt_Course_Hourly_Rate IS NULL) AND isnumeric(C.Course_Type))")},
        {QStringLiteral("Qry_Find_Lesson_Data"),
         QStringLiteral(
             R"(SELECT Number_Lessons.Term_Id, Courses.Course_id, Number_Lessons.Day_Number, Number_Lessons.First_Date, Number_Lessons.Last_Date, Number_Lessons.Hols_Str, Number_Lessons.Num_Lessons FROM Courses INNER JOIN Number_Lessons ON Courses.Day_of_Week = Number_Lessons.Day_Number WHERE (((Courses.Course_Cancelled) = False)))")},
        {QStringLiteral("Qry_Print_Course_Costs"), QStringLiteral(R"(SELECT Qry_Find_Lesson_Data.*, Tmp_CourseCosts.Tmp_Cost FROM Qry_Find_Lesson_Data LEFT JOIN Tmp_CourseCosts ON (Qry_Find_Lesson_Data.Term_Id = Tmp_CourseCosts.Tmp_Term_id) AND (Qry_Find_Lesson_Data.Course_id = Tmp_CourseCosts.Tmp_Course_id))")},
        {QStringLiteral("Qry_Setup_Invoice_Terms"),
         QStringLiteral(
             R"(INSERT INTO Invoices (Invoice_Family_id, Invoice_Term_id, Invoice_Date, Invoice_Reason, Invoice_Generated) SELECT DISTINCT P.Tmp_Family_id, T.Tmp_Term_id, NOW, "Invoice for " & D.Term_Name, 0 FROM Register_Courses R INNER JOIN tmp_Pupils AS P ON R.Pupil_id = P.Tmp_Pupil_id, tmp_Terms AS T INNER JOIN Term_Dates AS D ON T.Tmp_Term_id = D.Term_Id WHERE T.tmp_Term_id = D.Term_id)")},
        {QStringLiteral("Qry_Setup_Invoice_Terms_Temp"),
         QStringLiteral(
             R"(INSERT INTO Invoices (Invoice_Family_id, Invoice_Term_id, Invoice_Date, Invoice_Reason, Invoice_Generated) SELECT DISTINCT P.Tmp_Family_id, T.Tmp_Term_id, NOW, "Invoice for " & D.Term_Name, 2 FROM Register_Courses R INNER JOIN tmp_Pupils AS P ON R.Pupil_id = P.Tmp_Pupil_id, tmp_Terms AS T INNER JOIN Term_Dates AS D ON T.Tmp_Term_id = D.Term_Id WHERE T.tmp_Term_id = D.Term_id)")},
        {QStringLiteral("Qry_Update_Generation_to_Auto"),
         QStringLiteral(
             R"(UPDATE Invoices SET Invoice_Generated = 0 WHERE Invoice_Generated = 2)")},
        {QStringLiteral("Qry_Setup_Invoice_Courses"),
         QStringLiteral(
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Course_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT I.Invoice_id, R.Pupil_id, R.Course_id, 3, P.Pupil_Firstname & "'s " & C.Course_Title, TCC.Tmp_Cost FROM (tmp_Pupils AS TP INNER JOIN (Tmp_Courses INNER JOIN (Pupils AS P INNER JOIN ((tmp_CourseCosts AS TCC INNER JOIN (Courses AS C INNER JOIN Register_Courses AS R ON C.Course_id = R.Course_id) ON TCC.Tmp_Course_id = C.Course_id) INNER JOIN tmp_Terms AS D ON TCC.Tmp_Term_id = D.Tmp_Term_id) ON P.Pupil_id = R.Pupil_id) ON Tmp_Courses.Tmp_Course_id = TCC.Tmp_Course_id) ON TP.Tmp_Family_id = P.Pupil_Family_Id) INNER JOIN Invoices AS I ON (TP.Tmp_Family_id = I.Invoice_Family_Id) AND (D.Tmp_Term_id = I.Invoice_Term_Id))")},
        {QStringLiteral("Qry_Check_Courses_Invoiced"),
         QStringLiteral(
             R"(SELECT Register_Courses.Pupil_id, Register_Courses.Course_id, Invoice_Lines.Invoice_Line_id FROM Courses INNER JOIN (Register_Courses LEFT JOIN Invoice_Lines ON (Register_Courses.Pupil_id = Invoice_Lines.Inv_Line_Pupil_id) AND (Register_Courses.Course_id = Invoice_Lines.Inv_Line_Course_id)) ON Courses.Course_id = Register_Courses.Course_id WHERE (((Courses.Course_Suppressed) = False) AND ((Courses.Course_Cancelled) = False)))")},
        {QStringLiteral("Qry_Setup_Invoice_ActivityDates"),
         QStringLiteral(
             R"(INSERT INTO Invoices (Invoice_Family_id, Invoice_Date, Invoice_Activity_Date, Invoice_Reason, Invoice_Generated) SELECT DISTINCT P.Tmp_Family_id, NOW, A.Tmp_Date, "Invoice for " & T.ActT_Title, 0 FROM tmp_Activities A, tmp_Pupils P, Activity_Titles T, Exam_Results R WHERE A.Tmp_Date = R.Results_Date AND A.Tmp_Date = T.ActT_Date AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = P.tmp_Pupil_id)")},
        {QStringLiteral("Qry_Setup_Invoice_Activities"), QStringLiteral(
                                                             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 1, P.Pupil_Firstname & "'s " & E.Exam_Title, E.Exam_Price FROM Invoices I, tmp_Activities A, tmp_Pupils TP, Pupils P, Exams E, Exam_Results R WHERE A.Tmp_Activity_id = E.Exam_id AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = TP.tmp_Pupil_id AND I.Invoice_Activity_Date = A.tmp_Date AND I.Invoice_Activity_Date = R.Results_Date AND I.Invoice_Family_id = TP.tmp_Family_id AND TP.tmp_Pupil_id = P.Pupil_id)")},
        {QStringLiteral("Qry_Setup_Invoice_Default_Exam"),
         QStringLiteral(
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 1, P.Pupil_Firstname & "'s " & E.Exam_Title, S.Deflt_Exam_Hourly_Rate FROM Invoices I, tmp_Activities A, tmp_Pupils TP, Pupils P, Exams E, Exam_Results R, Standard_Values S WHERE A.Tmp_Activity_id = E.Exam_id AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = TP.tmp_Pupil_id AND I.Invoice_Activity_Date = A.tmp_Date AND I.Invoice_Activity_Date = R.Results_Date AND I.Invoice_Family_id = TP.tmp_Family_id AND TP.tmp_Pupil_id = P.Pupil_id AND (E.Exam_Price = 0 OR ISNULL(E.Exam_Price) = true) AND (S.Deflt_Exam_Hourly_Rate <> 0 AND NOT S.Deflt_Exam_Hourly_Rate IS NULL) AND S.stndrd_id = 1)")},
        {QStringLiteral("Qry_Insert_Invoice_Activity_Expenses"),
         QStringLiteral(
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 2, P.Pupil_Firstname & "'s " & E.Exam_Title & " Expenses", E.Exam_Expenses FROM Invoices I, tmp_Activities A, tmp_Pupils TP, Pupils P, Exams E, Exam_Results R WHERE A.Tmp_Activity_id = E.Exam_id AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = TP.tmp_Pupil_id AND I.Invoice_Activity_Date = A.tmp_Date AND I.Invoice_Activity_Date = R.Results_Date AND I.Invoice_Family_id = TP.tmp_Family_id AND TP.tmp_Pupil_id = P.Pupil_id AND E.Exam_Expenses <> 0)")},
        {QStringLiteral("Qry_Select_Invoices_Show"),
         QStringLiteral(
             R"(SELECT DISTINCT S.Show_Cost_per_Pupil, I.invoice_id, I.Invoice_Family_id, I.Invoice_Activity_Date FROM Standard_Values AS S, (Tmp_Activities AS A INNER JOIN Exams AS E ON A.Tmp_Activity_id = E.Exam_id) INNER JOIN Invoices AS I ON A.Tmp_Date = I.Invoice_Activity_Date WHERE E.Exam_Type = 2 And S.stndrd_id = 1 AND S.Show_Cost_per_Pupil Is Not Null AND Show_Cost_per_Pupil <> 0)")},
        {QStringLiteral("Qry_Select_Pupil_Count_Show"), QStringLiteral(R"(SELECT DISTINCT Exam_Results.Results_Date, Families.Family_id, Pupils.Pupil_id FROM Exams INNER JOIN ((Families INNER JOIN Pupils ON Families.Family_id = Pupils.Pupil_Family_Id) INNER JOIN Exam_Results ON Pupils.Pupil_id = Exam_Results.Results_Pupil_id) ON Exams.Exam_id = Exam_Results.Results_Exam_id WHERE Exams.Exam_Type = 2 GROUP BY Exam_Results.Results_Date, Families.Family_id, Pupils.Pupil_id)")},
        {QStringLiteral("Qry_Setup_Invoice_Show_Expenses"),
         QStringLiteral(
             R"(INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, Description, Amount) SELECT DISTINCT Q1.Invoice_id, 6, "Cost per Pupil Expenses", (Q1.Show_Cost_per_Pupil * Count(Q2.Pupil_id)) FROM Qry_Select_Invoices_Show AS Q1 INNER JOIN Qry_Select_Pupil_Count_Show AS Q2 ON (Q2.Family_id = Q1.Invoice_Family_id) AND (Q1.Invoice_Activity_Date = Q2.Results_Date) GROUP BY Q1.Show_Cost_per_Pupil, Q1.invoice_id, Q1.Invoice_Family_id)")},
        {QStringLiteral("Qry_Check_Exams_Invoiced"),
         QStringLiteral(
             R"(SELECT Exam_Results.Results_Pupil_id, Exam_Results.Results_Exam_id, Exam_Results.Results_id, Invoice_Lines.Invoice_Line_id FROM Exam_Results LEFT JOIN Invoice_Lines ON (Exam_Results.Results_Pupil_id = Invoice_Lines.Inv_Line_Pupil_id) AND (Exam_Results.Results_Exam_id = Invoice_Lines.Inv_Line_Exam_id))")},
        {QStringLiteral("Qry_Delete_Lone_Invoices"),
         QStringLiteral(
             R"(DELETE * FROM Invoices WHERE Invoice_id in (SELECT I.Invoice_id FROM (Invoices AS I LEFT JOIN Invoice_Lines ON I.Invoice_id = Invoice_Lines.Inv_Line_Inv_id) INNER JOIN (Invoices AS J LEFT JOIN Receipts ON J.Invoice_id = Receipts.receipt_invoice_id) ON I.invoice_id = J.invoice_id GROUP BY I.Invoice_id, J.Invoice_id, Receipts.receipt_invoice_id, Invoice_Lines.Inv_line_inv_id HAVING Receipts.receipt_invoice_id Is Null AND Invoice_Lines.Inv_Line_Inv_id Is Null))")},
        {QStringLiteral("Qry_Select_tmp_Pupil_Names"),
         QStringLiteral(
             R"(SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname As DisplayName FROM Pupils P, Families F, tmp_Pupils T WHERE T.tmp_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id)")},
        {QStringLiteral("Qry_Insert_Sys"),
         QStringLiteral(
             R"(PARAMETERS ss_DB_Type Byte, ss_Creation_date Date, ss_Backup_date Date, ss_Backup_filename Text; INSERT INTO sys_tab (s_db_type, s_creation_date, s_backup_date, s_backup_filename) VALUES (ss_DB_Type, ss_Creation_date, ss_Backup_date, ss_Backup_filename);)")},
        {QStringLiteral("Qry_Update_Sys"),
         QStringLiteral(
             R"(PARAMETERS ss_Backup_date Date, ss_Backup_filename Text; UPDATE sys_tab SET s_backup_date = ss_Backup_date, s_backup_filename = ss_Backup_filename;)")},
        {QStringLiteral("Qry_Update_Sys_Locations"),
         QStringLiteral(
             R"(PARAMETERS ss_Style_Type Byte, ss_Filename_zrepfmt Text, ss_Filename_InvTerm Text, ss_Filename_InvAct Text, ss_Filename_CrsCost Text; UPDATE sys_tab SET s_Style_Type = ss_Style_Type, s_Filename_zrepfmt = ss_Filename_zrepfmt, s_Filename_InvTerm = ss_Filename_InvTerm, s_Filename_InvAct = ss_Filename_InvAct, s_Filename_CrsCost = ss_Filename_CrsCost;)")},
        {QStringLiteral("Qry_Select_Sys"), QStringLiteral(R"(SELECT * FROM Sys_tab;)")},
        {QStringLiteral("Qry_Order_Courses_Title"),
         QStringLiteral(R"(Select * from Courses order by Course_Title;)")},
        {QStringLiteral("Qry_Order_Courses_Day"),
         QStringLiteral(R"(Select * from Courses order by Day_of_Week, Course_Time;)")},
        {QStringLiteral("Qry_Order_Courses_Location"),
         QStringLiteral(R"(Select * from Courses order by Course_Location, Course_Title;)")},
        {QStringLiteral("Qry_Order_Courses_Location_Day"),
         QStringLiteral(
             R"(Select * from Courses order by Course_Location, Day_of_Week, Course_Time;)")},
        {QStringLiteral("Qry_Select_Pupil_Details"),
         QStringLiteral(
             R"(SELECT *, P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName FROM Families F, Pupils P WHERE P.Pupil_Family_id = F.Family_id ORDER BY F.Family_Name, P.Pupil_FirstName;)")},
        {QStringLiteral("Qry_Select_Pupil_Exam_Details"),
         QStringLiteral(
             R"(PARAMETERS par_Pupil_Id Long; SELECT R.Results_Pupil_id AS Pupil_id, E.Exam_Title AS Exam_Title, R.Results_Date AS Results_Date, R.Results_Mark AS Results_Mark FROM Exam_Results R, Exams E, Activity_Titles T WHERE R.Results_Pupil_id = par_pupil_id AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1 GROUP BY R.Results_Pupil_id, E.Exam_Dance, E.Exam_Level, R.Results_Date, R.Results_Mark, E.Exam_Title HAVING max(E.Exam_Level) ORDER BY E.Exam_Dance;)")},
        {QStringLiteral("Qry_Select_Pupil_Festival_Details"),
         QStringLiteral(
             R"(PARAMETERS par_Pupil_Id Long; SELECT R.Results_Pupil_id AS Pupil_id, T.ActT_Title AS Activity_Title, R.Results_Date AS Results_Date, E.Exam_Title AS Exam_Title, R.Results_Mark AS Results_Mark FROM Exam_Results R, Exams E, Activity_Titles T WHERE R.Results_Pupil_id = par_pupil_id AND R.Results_Exam_id = E.Exam_id AND R.Results_Date = T.ActT_Date AND E.Exam_Type = 4 ORDER BY R.Results_Date DESC;)")},
        {QStringLiteral("Qry_Select_Pupil_Sizes"),
         QStringLiteral(
             R"(PARAMETERS par_Pupil_Id Long; SELECT * FROM Pupil_Sizes WHERE Pupil_id = par_pupil_id;)")},
        {QStringLiteral("Qry_Select_Pupil_Courses"),
         QStringLiteral(
             R"(PARAMETERS par_Pupil_id Long; SELECT R.Pupil_id AS Pupil_id, R.Course_id AS Course_id, C.Course_Title AS Course_Title, C.Course_Location AS Location, C.Day_of_Week AS Day_of_Week FROM Register_Courses R, Courses C WHERE R.Pupil_id = par_Pupil_id AND R.Course_id = C.Course_id ORDER BY C.Course_Title;)")},
        {QStringLiteral("Qry_Delete_Pupil"),
         QStringLiteral(
             R"(PARAMETERS p_Pupil_Id Long; DELETE * FROM Pupils WHERE Pupil_id = p_Pupil_Id;)")},
        {QStringLiteral("Qry_Select_Family_Details_By_id"),
         QStringLiteral(
             R"(PARAMETERS par_Family_id Long; SELECT * FROM Families WHERE Family_id = par_Family_id;)")},
        {QStringLiteral("Qry_Update_Pupil"),
         QStringLiteral(
             R"(PARAMETERS P_id Long, P_FirstName Text, P_Surname Text, P_Birthdate Date, P_Startdate Date, P_Gender Text, P_Marker Text, P_Ref1 Text, P_Ref2 Text, P_Ref3 Text, P_Ref4 Text, P_Medical Text, P_E_Mail Text, P_Special Text, P_Notes Text, P_Regn_Fee Text, P_Ethn Text, P_Family_id Long; UPDATE Pupils SET Pupil_FirstName = P_FirstName, Pupil_SurName = P_Surname, Pupil_Birthdate = P_Birthdate, Pupil_Startdate = P_Startdate, Pupil_Gender = P_Gender, Pupil_Marker = P_Marker, Pupil_Ref_Num = P_Ref1, Pupil_Ref_Num2 = P_Ref2, Pupil_Ref_Num3 = P_Ref3, Pupil_Ref_Num4 = P_Ref4, Pupil_Medical = P_Medical, Pupil_E_Mail = P_E_Mail, Pupil_Special_Needs = P_Special, Pupil_Notes = P_Notes, Pupil_Regn_Fee = P_Regn_Fee, Pupil_Ethnicity = P_Ethn, Pupil_Family_id = P_Family_id WHERE Pupil_id = P_id;)")},
        {QStringLiteral("Qry_Select_Pupil_In_Family"),
         QStringLiteral(
             R"(PARAMETERS P_Family_id Long, P_FirstName Text; SELECT Pupil_id FROM Pupils WHERE Pupil_Family_id = P_Family_Id AND Pupil_FirstName = P_FirstName;)")},
        {QStringLiteral("Qry_Insert_Pupil"),
         QStringLiteral(
             R"(PARAMETERS P_FirstName Text, P_Surname Text, P_Birthdate Date, P_Startdate Date, P_Gender Text, P_Marker Text, P_Ref1 Text, P_Ref2 Text, P_Ref3 Text, P_Ref4 Text, P_Medical Text, P_E_Mail Text, P_Special Text, P_Notes Text, P_Regn_Fee Text, P_Ethn Text, P_Family_id Long; INSERT INTO Pupils (Pupil_FirstName, Pupil_SurName, Pupil_Birthdate, Pupil_Startdate, Pupil_Gender, Pupil_Marker, Pupil_Ref_Num, Pupil_Ref_Num2, Pupil_Ref_Num3, Pupil_Ref_Num4, Pupil_Medical, Pupil_E_Mail, Pupil_Special_Needs, Pupil_Notes, Pupil_Regn_Fee, Pupil_Ethnicity, Pupil_Family_id) VALUES (P_FirstName, P_Surname, P_Birthdate, P_Startdate, P_Gender, P_Marker, P_Ref1, P_Ref2, P_Ref3, P_Ref4, P_Medical, P_E_Mail, P_Special, P_Notes, P_Regn_Fee, P_Ethn, P_Family_id);)")},
        {QStringLiteral("Qry_Insert_Family"),
         QStringLiteral(
             R"(PARAMETERS F_Name Text, F_Address Text, F_Address2 Text, F_Address3 Text, F_Address4 Text, F_Postcode Text, F_Phone_1 Text, F_Phone_2 Text, F_Notes Text, F_Marker Text, F_Correspondence Text; INSERT INTO Families (Family_Name, Family_Address, Family_Address2, Family_Address3, Family_Address4, Family_Postcode, Family_Phone_1, Family_Phone_2, Family_Notes, Family_Marker, Family_Correspondence) VALUES (F_Name, F_Address, F_Address2, F_Address3, F_Address4, F_Postcode, F_Phone_1, F_Phone_2, F_Notes, F_Marker, F_Correspondence);)")},
        {QStringLiteral("Qry_Update_Family"),
         QStringLiteral(
             R"(PARAMETERS F_id Long, F_Name Text, F_Address Text, F_Address2 Text, F_Address3 Text, F_Address4 Text, F_Postcode Text, F_Phone_1 Text, F_Phone_2 Text, F_Notes Text, F_Marker Text, F_Correspondence Text; UPDATE Families SET Family_Name = F_Name, Family_Address = F_Address, Family_Address2 = F_Address2, Family_Address3 = F_Address3, Family_Address4 = F_Address4, Family_Postcode = F_Postcode, Family_Phone_1 = F_Phone_1, Family_Phone_2 = F_Phone_2, Family_Notes = F_Notes, Family_Marker = F_Marker, Family_Correspondence = F_Correspondence WHERE Family_id = F_id;)")},
        {QStringLiteral("Qry_Select_Family_id"),
         QStringLiteral(
             R"(PARAMETERS F_Name Text, F_Address Text; SELECT Family_id FROM Families WHERE Family_Name = F_Name AND Family_Address = F_Address;)")},
        {QStringLiteral("Qry_Select_Registered_Activities"),
         QStringLiteral(
             R"(SELECT ActT_Date, ActT_Title, Exam_Title, Exam_id FROM Activity_Titles A, Exam_Results R, Exams E WHERE R.Results_Date = A.ActT_Date AND R.Results_Exam_id = E.Exam_id GROUP BY ActT_Date, ActT_Title, Exam_Title, Exam_id ORDER BY ActT_Date DESC, ActT_Title, Exam_Title, Exam_id;)")},
        {QStringLiteral("Qry_Select_Sizes_By_Course"),
         QStringLiteral(
             R"(PARAMETERS p_Course_id Long; SELECT Pupil_FirstName, Family_Name, Pupils.Pupil_id AS Pupils_Pupil_id, Pupil_Sizes.* FROM (Families INNER JOIN (Pupils LEFT JOIN Pupil_Sizes ON Pupils.Pupil_id = Pupil_Sizes.Pupil_Id) ON Families.Family_id = Pupils.Pupil_Family_Id) INNER JOIN Register_Courses ON Pupils.Pupil_id = Register_Courses.Pupil_id WHERE Register_Courses.Course_id = p_Course_id ORDER BY Family_Name, Pupil_FirstName;)")},
        {QStringLiteral("Qry_Select_Sizes_By_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_Exam_id Long, p_Date DATETIME; SELECT Pupil_FirstName, Family_Name, Pupils.Pupil_id AS Pupils_Pupil_id, Pupil_Sizes.* FROM (Families INNER JOIN (Pupils LEFT JOIN Pupil_Sizes ON Pupils.Pupil_id = Pupil_Sizes.Pupil_Id) ON Families.Family_id = Pupils.Pupil_Family_Id) INNER JOIN Exam_Results ON Pupils.Pupil_id = Exam_Results.Results_Pupil_id WHERE Exam_Results.Results_Exam_id = p_Exam_id AND Exam_Results.Results_Date = p_Date ORDER BY Family_Name, Pupil_FirstName;)")},
        {QStringLiteral("Qry_Select_Family_Details"),
         QStringLiteral(R"(SELECT * FROM Families ORDER BY Family_Name, Family_id;)")},
        {QStringLiteral("Qry_Select_Pupil_Names"),
         QStringLiteral(
             R"(PARAMETERS par_fid Long; SELECT Pupil_FirstName, Pupil_id FROM Pupils WHERE Pupil_Family_id = par_fid;)")},
        {QStringLiteral("Qry_Select_Pupils"),
         QStringLiteral(
             R"(SELECT P.Pupil_id AS Pid, P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName FROM Pupils P, Families F WHERE P.Pupil_Family_id = F.Family_id ORDER BY F.Family_Name, P.Pupil_FirstName;)")},
        {QStringLiteral("Qry_Select_Pupils_Not_Hidden"), QStringLiteral(R"(SELECT P.Pupil_id AS Pid, P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName FROM Pupils P, Families F WHERE P.Pupil_Family_id = F.Family_id AND ( P.Pupil_Gender = 'M' OR P.Pupil_Gender = 'F' ) ORDER BY F.Family_Name, P.Pupil_FirstName;)")},
        {QStringLiteral("Qry_Select_Pupil_on_Course"),
         QStringLiteral(
             R"(PARAMETERS par_Course_id Long; SELECT P.Pupil_FirstName AS FirstName, P.Pupil_Surname AS Surname, F.Family_Name AS FamilyName, P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName, P.Pupil_id AS Pid, R.Course_id AS Cid FROM Register_Courses R, Pupils P, Families F WHERE R.Course_id = par_course_id AND R.Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id ORDER BY F.Family_Name, P.Pupil_FirstName;)")},
        {QStringLiteral("Qry_Insert_Pupil_on_Course"),
         QStringLiteral(
             R"(PARAMETERS p_Pupil_id Long, p_Course_id Long; INSERT INTO Register_Courses (pupil_id, Course_id) VALUES (p_Pupil_id, p_Course_id);)")},
        {QStringLiteral("Qry_Delete_Pupil_on_Course"),
         QStringLiteral(
             R"(PARAMETERS p_Pupil_id Long, p_Course_id Long; DELETE * FROM Register_Courses WHERE pupil_id = p_pupil_id AND Course_id = p_Course_id;)")},
        {QStringLiteral("Qry_Delete_Pupil_from_Courses"),
         QStringLiteral(
             R"(PARAMETERS p_Pupil_id Long; DELETE * FROM Register_Courses WHERE pupil_id = p_pupil_id;)")},
        {QStringLiteral("Qry_Delete_All_Pupils_from_Course"),
         QStringLiteral(
             R"(PARAMETERS p_Course_id Long; DELETE * FROM Register_Courses WHERE course_id = p_Course_id;)")},
        {QStringLiteral("Qry_Select_Exam_Dance_Styles"),
         QStringLiteral(R"(SELECT DISTINCT Exam_Dance FROM Exams ORDER BY Exam_Dance;)")},
        {QStringLiteral("Qry_Select_All_Pupil_doing_Exam"),
         QStringLiteral(R"(PARAMETERS par_exam_id Long, par_Date Date; SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName, E.Exam_Title AS Title, R.Results_Date AS EDate, R.Results_Pupil_id AS Pid, R.Results_Exam_id AS Exam_id FROM Exam_Results R, Pupils P, Families F, Exams E WHERE R.Results_Exam_id = par_exam_id AND R.Results_Date = par_Date AND R.Results_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id AND R.Results_Exam_id = E.Exam_id ORDER BY F.Family_Name, P.Pupil_FirstName;)")},
        {QStringLiteral("Qry_Select_Course_Pupil_doing_Exam"),
         QStringLiteral(
             R"(PARAMETERS par_exam_id Long, par_Date Date, par_Course_id Long; SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName, E.Exam_Title AS Title, R.Results_Date AS EDate, R.Results_Pupil_id AS Pid, R.Results_Exam_id AS Exam_id FROM Exam_Results R, Pupils P, Families F, Exams E, Register_Courses C WHERE R.Results_Exam_id = par_exam_id AND R.Results_Date = par_Date AND R.Results_Pupil_id = C.Pupil_id AND C.Course_id = par_Course_id AND R.Results_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id AND R.Results_Exam_id = E.Exam_id ORDER BY F.Family_Name, P.Pupil_FirstName;)")},
        {QStringLiteral("Qry_Insert_Pupil_doing_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_Pupil_id Long, p_Exam_id Long, p_Exam_Date Date; INSERT INTO Exam_Results (Results_pupil_id, Results_Exam_id, Results_Teacher_id, Results_Date) SELECT p_Pupil_id, p_Exam_id, Exam_Teacher, p_Exam_Date FROM Exams WHERE Exam_id = p_Exam_id;)")},
        {QStringLiteral("Qry_Delete_Pupil_doing_Exam"),
         QStringLiteral(
             R"(PARAMETERS p_Pupil_id Long, p_Exam_id Long, p_Date Date; DELETE * FROM Exam_Results WHERE Results_pupil_id = p_pupil_id AND Results_Exam_id = p_Exam_id AND Results_Date = p_Date;)")},
        {QStringLiteral("Qry_Delete_Pupil_from_Exams"),
         QStringLiteral(
             R"(PARAMETERS p_Pupil_id Long; DELETE * FROM Exam_Results WHERE results_pupil_id = p_pupil_id;)")},
        {QStringLiteral("Qry_Delete_All_Pupils_from_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_Activity_id Long; DELETE * FROM Exam_Results WHERE Results_Exam_id = p_Activity_id;)")},
        {QStringLiteral("Qry_Select_Exam_Date"),
         QStringLiteral(
             R"(PARAMETERS par_startdate Date; SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName, E.Exam_Title AS Title, R.Results_Mark AS Mark, R.Results_Grade AS Grade, R.Results_Date AS EDay, R.Results_Time_txt AS ETime, R.Results_Order AS EOrder, R.Results_Pupil_id AS Pid, R.Results_Exam_id AS Exam_id, R.Results_Teacher_id AS Teacher_id, R.Results_id AS Results_id FROM Exam_Results R, Pupils P, Exams E, Families F WHERE R.Results_Exam_id = E.Exam_id AND R.Results_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id AND R.Results_Date = par_startDate AND ( E.Exam_Type = 1 OR E.Exam_Type = 4 ) ORDER BY R.Results_Date, R.Results_Time_txt, R.Results_Order;)")},
        {QStringLiteral("Qry_Select_Dates_Of_Exam"),
         QStringLiteral(
             R"(SELECT DISTINCT T.ActT_Date AS ActT_Date, T.ActT_Title AS ActT_Title FROM Exam_Results R, Exams E, Activity_Titles T WHERE R.Results_Date = T.ActT_Date AND R.Results_Exam_id = E.Exam_id AND ( E.Exam_Type = 1 OR E.Exam_Type = 4 ) ORDER BY T.ActT_Date DESC;)")},
        {QStringLiteral("Qry_Select_Activity_Dates"),
         QStringLiteral(
             R"(SELECT DISTINCT ActT_Date AS Activity_Date, ActT_Title AS Activity_Title FROM Activity_Titles ORDER BY ActT_Date DESC;)")},
        {QStringLiteral("Qry_Update_Exam_Results"),
         QStringLiteral(
             R"(PARAMETERS par_Result_id Long, par_date Date, par_time Text, par_Order Short, par_Mark Short, par_Grade Text; UPDATE Exam_Results SET Results_Date = par_Date, Results_Time_txt = par_time, Results_Order = par_Order, Results_Mark = par_Mark, Results_Grade = par_Grade WHERE Results_id = par_Result_id;)")},
        {QStringLiteral("Qry_Update_Exam_Teachers"),
         QStringLiteral(
             R"(PARAMETERS par_startdate Date; UPDATE Exam_Results INNER JOIN Exams ON Exam_Results.Results_Exam_id = Exams.Exam_id SET Exam_Results.Results_Teacher_id = Exams.Exam_Teacher WHERE Results_Date = par_startdate;)")},
        {QStringLiteral("Qry_Exam_Results_Formats"), QStringLiteral(
                                                         R"(SELECT Exam_Results.Results_id, Exam_Results.Results_Time_txt, Exams.Exam_Duration, CDate(Exam_Results.Results_Time_txt) AS Results_start_date, DateAdd("n", Exams.Exam_Duration, CDate(Exam_Results.Results_Time_txt)) AS Results_end_date, CDbl(CDate(Exam_Results.Results_Time_txt)) AS Results_start_dbl, CDbl(DateAdd("n", Exams.Exam_Duration, CDate(Exam_Results.Results_Time_txt))) AS Results_end_dbl, CDbl(CDate(#12:05:00 AM#)) AS Five_Min_Break_dbl, format(DateAdd("n", Exams.Exam_Duration, CDate(Exam_Results.Results_Time_txt)), "hh:mm") AS Results_end_txt FROM Exams INNER JOIN Exam_Results ON Exams.Exam_id = Exam_Results.Results_Exam_id;)")},
        {QStringLiteral("Qry_Exam_Timetable_Pupils_Without_Times"),
         QStringLiteral(
             R"(PARAMETERS par_date Date; SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName, R.Results_Pupil_id AS Pupil_id, E.Exam_Title AS Exam_Title, R.Results_id AS Results_id, E.Exam_Duration AS Exam_Duration FROM Exam_Results R, Exams E, Pupils P, Families F WHERE R.Results_Date = par_Date AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1 AND R.Results_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id AND ( isnull(R.Results_Time_txt) OR R.Results_Time_txt = "" ) ORDER BY R.Results_Date, E.Exam_Dance, E.Exam_Level, E.Exam_Teacher, F.Family_Name, P.Pupil_Firstname;)")},
        {QStringLiteral("Qry_Exam_Timetable_Pupils_Times"), QStringLiteral(
                                                                R"(PARAMETERS par_date Date; SELECT P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName, E.Exam_Title, E.Exam_Duration, R.Results_id, R.Results_Time_txt FROM Exam_Results R, Exams E, Pupils P, Families F WHERE R.Results_Date = par_Date AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1 AND P.Pupil_Family_id = F.Family_id AND NOT isnull(R.Results_Time_txt) AND R.Results_Time_txt <> "" AND R.Results_Pupil_id = P.Pupil_id ORDER BY R.Results_Date, R.Results_Time_txt;)")},
        {QStringLiteral("Qry_Exam_Timetable_Count_Pupils"),
         QStringLiteral(
             R"(PARAMETERS par_date Date; SELECT Count(*) AS TotalPupils FROM Exam_Results R, Exams E WHERE R.Results_Date = par_Date AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1;)")},
        {QStringLiteral("Qry_Select_Dates_Of_Exams_Only"),
         QStringLiteral(
             R"(SELECT DISTINCT T.ActT_Date AS ActT_Date, T.ActT_Title AS ActT_Title FROM Exam_Results R, Exams E, Activity_Titles T WHERE R.Results_Date = T.ActT_Date AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1 ORDER BY T.ActT_Date DESC;)")},
        {QStringLiteral("Qry_Update_Exam_Results_Time"),
         QStringLiteral(
             R"(PARAMETERS par_Result_id Long, par_time Text, par_Order Short; UPDATE Exam_Results SET Results_Time_txt = par_time, Results_Order = par_Order WHERE Results_id = par_Result_id;)")},
        {QStringLiteral("Qry_Add_Term"),
         QStringLiteral(
             R"(PARAMETERS par_Name Text, par_Start_date Date, par_End_date Date; INSERT INTO Term_Dates (Term_Name, Term_Start, Term_End) VALUES (par_Name, par_Start_date, par_End_date);)")},
        {QStringLiteral("Qry_Update_Term"),
         QStringLiteral(
             R"(PARAMETERS par_id Long, par_Name Text, par_Start_date DATETIME, par_End_date DATETIME; UPDATE Term_Dates SET Term_Name = par_Name, Term_Start = par_Start_date, Term_End = par_End_date WHERE Term_id = par_id;)")},
        {QStringLiteral("Qry_Insert_Number_Lessons"),
         QStringLiteral(
             R"(PARAMETERS p_Term_id Long, p_Day_Number Short, p_Num_Lessons Short, p_First DATETIME, p_Last DATETIME, p_Hols_Str Text; INSERT INTO Number_Lessons (Term_id, Day_Number, Num_Lessons, First_Date, Last_Date, Hols_Str) VALUES (p_Term_id, p_Day_Number, p_Num_Lessons, p_First, p_Last, p_Hols_Str);)")},
        {QStringLiteral("Qry_Select_Number_Lessons"),
         QStringLiteral(
             R"(PARAMETERS p_Term_id Long; SELECT Day_Number, Num_Lessons, First_Date, Last_Date FROM Number_Lessons WHERE Term_id = p_Term_id ORDER BY Day_Number;)")},
        {QStringLiteral("Qry_Select_Terms"),
         QStringLiteral(R"(SELECT * FROM Term_Dates ORDER BY Term_Start DESC;)")},
        {QStringLiteral("Qry_Select_Term_Id"),
         QStringLiteral(
             R"(PARAMETERS par_Name Text; SELECT term_id FROM Term_Dates WHERE Term_Name = par_Name ORDER BY Term_Start DESC;)")},
        {QStringLiteral("Qry_Select_Holidays"),
         QStringLiteral(
             R"(PARAMETERS p_start_date Date, p_end_date Date; SELECT Day_Off FROM Holidays WHERE day_off >= p_Start_Date AND day_off <= p_End_Date ORDER BY Day_Off;)")},
        {QStringLiteral("Qry_Select_Holidays_per_Course"),
         QStringLiteral(
             R"(SELECT D.Term_id, C.Course_id, H.Day_Off FROM Holidays H, Term_Dates D, Courses C WHERE H.day_off >= D.Term_Start AND H.day_off <= D.Term_End AND weekday(H.Day_Off) = C.Day_of_Week ORDER BY H.Day_Off;)")},
        {QStringLiteral("Qry_Insert_Holiday"),
         QStringLiteral(
             R"(PARAMETERS p_date Date; INSERT INTO Holidays (Day_Off) VALUES (p_date);)")},
        {QStringLiteral("Qry_Delete_Holiday"),
         QStringLiteral(
             R"(PARAMETERS p_date Date; DELETE * FROM Holidays WHERE Holidays.Day_Off = p_date;)")},
        {QStringLiteral("Qry_Count_Exam_Results_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_date Date; SELECT count(*) AS tmpNum FROM Exam_Results WHERE Results_Date = p_Date;)")},
        {QStringLiteral("Qry_Count_Invoices_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_date Date; SELECT count(*) AS tmpNum FROM Invoices WHERE Invoice_Activity_Date = p_Date;)")},
        {QStringLiteral("Qry_Count_Receipts_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_date Date; SELECT count(*) AS tmpNum FROM Receipts, Invoices WHERE Invoice_id = receipt_invoice_id AND Invoice_Activity_Date = p_Date;)")},
        {QStringLiteral("Qry_Delete_Invoice_Lines_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_date Date; DELETE * FROM Invoice_Lines WHERE Inv_Line_Inv_id IN (SELECT Invoice_id FROM Invoices WHERE Invoice_Activity_Date = p_Date);)")},
        {QStringLiteral("Qry_Delete_Invoices_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_date Date; DELETE * FROM Invoices WHERE Invoice_Activity_Date = p_Date;)")},
        {QStringLiteral("Qry_Update_Exam_Results_Activity"),
         QStringLiteral(
             R"(PARAMETERS p_date Date, p_New_Date Date; UPDATE Exam_Results SET Results_Date = p_New_Date WHERE Results_Date = p_Date;)")},
    };
}

} // namespace dialect_test
