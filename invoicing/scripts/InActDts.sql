comment Brevalto: the activity-invoicing script ("InActDts.sql").
comment
comment Automated Invoicing runs it when it invoices activity dates, in one
comment transaction. For each chosen activity date (Tmp_Activities holds the
comment activities entered on the chosen dates) it makes one invoice per family
comment of the chosen pupils (Tmp_Pupils) entered for one of them, "Invoice for "
comment and the date's title, with these lines:
comment   - kind 1, for each chosen pupil and activity entered: the pupil's first
comment     name, "'s " and the activity's title, at the activity's price, or,
comment     for an activity without a price, at the school's default activity
comment     rate when that is set and not 0 (else 0);
comment   - kind 2, the same with " Expenses", at the activity's expenses, only
comment     where they are not 0;
comment   - kind 6, "Cost per Pupil Expenses", when a show is among the date's
comment     activities: the school's show cost per pupil times the number of the
comment     family's pupils entered for a show on that date (only when the cost
comment     per pupil is set and not 0).
comment A date without a title on the Activity Dates screen gives no invoice.
comment Every amount is stored rounded to the office's money unit (the cent),
comment half away from zero as an office rounds (12.345 is 12.35, -12.345 is
comment -12.35), by the program wherever a line's amount is written, so that
comment the lines as printed add up to the total printed.
comment
comment The new invoices are provisional (Invoice_Generated 2) while the script
comment runs, so that the lines go onto them alone and never onto an invoice
comment made earlier for the same family and date (the catalogue's
comment Qry_Setup_Invoice_ActivityDates, Qry_Setup_Invoice_Activities,
comment Qry_Setup_Invoice_Default_Exam and Qry_Setup_Invoice_Show_Expenses would
comment add the lines to every invoice of the family on the date, and give an
comment activity without a price two fee lines); they become invoices made by a
comment run (0) at the end. A family that has this run's invoice for the date
comment already is passed over, so a run repeated for the same dates makes no
comment second invoice and invoices only the families not invoiced yet.
INSERT INTO Invoices (Invoice_Family_id, Invoice_Date, Invoice_Activity_Date,
  Invoice_Reason, Invoice_Generated)
  SELECT DISTINCT P.Tmp_Family_id, NOW, A.Tmp_Date, "Invoice for " & T.ActT_Title, 2
  FROM Tmp_Activities A, Tmp_Pupils P, Activity_Titles T, Exam_Results R
  WHERE A.Tmp_Date = R.Results_Date AND A.Tmp_Date = T.ActT_Date
  AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = P.Tmp_Pupil_id
  AND NOT EXISTS (SELECT X.Invoice_id FROM Invoices X WHERE X.Invoice_Family_id = P.Tmp_Family_id
  AND X.Invoice_Activity_Date = A.Tmp_Date AND X.Invoice_Reason = "Invoice for " & T.ActT_Title);
comment The fees.
INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id,
  Inv_Line_Type, Description, Amount)
  SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 1,
  P.Pupil_Firstname & "'s " & E.Exam_Title,
  IIF(E.Exam_Price <> 0, E.Exam_Price,
  IIF(S.Deflt_Exam_Hourly_Rate <> 0, S.Deflt_Exam_Hourly_Rate, 0))
  FROM Invoices I, Tmp_Activities A, Tmp_Pupils TP, Pupils P, Exams E, Exam_Results R,
  Standard_Values S
  WHERE I.Invoice_Generated = 2 AND A.Tmp_Activity_id = E.Exam_id
  AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = TP.Tmp_Pupil_id
  AND I.Invoice_Activity_Date = A.Tmp_Date AND I.Invoice_Activity_Date = R.Results_Date
  AND I.Invoice_Family_id = TP.Tmp_Family_id AND TP.Tmp_Pupil_id = P.Pupil_id
  AND S.stndrd_id = 1;
comment The expenses of the activities that have them.
INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Exam_id,
  Inv_Line_Type, Description, Amount)
  SELECT DISTINCT I.Invoice_id, R.Results_Pupil_id, R.Results_Exam_id, 2,
  P.Pupil_Firstname & "'s " & E.Exam_Title & " Expenses", E.Exam_Expenses
  FROM Invoices I, Tmp_Activities A, Tmp_Pupils TP, Pupils P, Exams E, Exam_Results R
  WHERE I.Invoice_Generated = 2 AND A.Tmp_Activity_id = E.Exam_id
  AND R.Results_Exam_id = A.Tmp_Activity_id AND R.Results_Pupil_id = TP.Tmp_Pupil_id
  AND I.Invoice_Activity_Date = A.Tmp_Date AND I.Invoice_Activity_Date = R.Results_Date
  AND I.Invoice_Family_id = TP.Tmp_Family_id AND TP.Tmp_Pupil_id = P.Pupil_id
  AND E.Exam_Expenses <> 0;
comment The show cost per pupil, on the dates whose chosen activities include a
comment show. Qry_Select_Pupil_Count_Show lists each pupil entered for a show,
comment once per date, with the family.
INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, Description, Amount)
  SELECT I.Invoice_id, 6, "Cost per Pupil Expenses",
  S.Show_Cost_per_Pupil * Count(Q.Pupil_id)
  FROM Invoices I, Standard_Values S, Qry_Select_Pupil_Count_Show Q
  WHERE I.Invoice_Generated = 2 AND S.stndrd_id = 1 AND S.Show_Cost_per_Pupil <> 0
  AND Q.Family_id = I.Invoice_Family_id AND Q.Results_Date = I.Invoice_Activity_Date
  AND I.Invoice_Activity_Date IN (SELECT A.Tmp_Date FROM Tmp_Activities A, Exams X
  WHERE X.Exam_id = A.Tmp_Activity_id AND X.Exam_Type = 2)
  GROUP BY I.Invoice_id, S.Show_Cost_per_Pupil;
comment The provisional invoices that received no line go again.
DELETE FROM Invoices WHERE Invoice_Generated = 2 AND Invoice_id NOT IN
  (SELECT Inv_Line_Inv_id FROM Invoice_Lines WHERE Inv_Line_Inv_id IS NOT NULL);
Qry_Update_Generation_to_Auto;
display Activity invoices raised
