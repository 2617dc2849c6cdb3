comment Brevalto: the term-invoicing script of a term run ("InTerms.sql").
comment
comment Automated Invoicing runs it after the course-cost script, in one
comment transaction of its own. For each chosen term (Tmp_Terms) it makes one
comment invoice per family of the chosen pupils (Tmp_Pupils), "Invoice for "
comment and the term's name, with a line (kind 3) for each chosen pupil on
comment each chosen course (Tmp_Courses) that has a cost for the term in
comment Tmp_CourseCosts: the pupil's first name, "'s " and the course title,
comment at that cost. The program stores every cost and every line's amount
comment rounded to the office's money unit (the cent, half away from zero as
comment an office rounds), whatever script works it out, so a school's own
comment course-cost script that leaves fractions of a cent bills whole cents;
comment RoundCents(amount) rounds the same way inside a script. A course
comment without a cost (none, or 0) gives no line, and a family that
comment receives no line receives no invoice.
comment
comment The new invoices are provisional (Invoice_Generated 2) while the script
comment runs, so that the lines go onto them alone and never onto an invoice
comment made earlier for the same family and term; they become invoices made
comment by a run (0) at the end. A family that already has this run's invoice
comment for the term stops the script on the duplicate, undoing all of it.
Qry_Setup_Invoice_Terms_Temp;
comment The lines: the catalogue's Qry_Setup_Invoice_Courses, restricted to the
comment provisional invoices, to the chosen pupils themselves and to costs
comment that are not 0. The term is matched through "+ 0" on both sides, as in
comment the catalogue's query, so that each invoice is reached by its family.
INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, Inv_Line_Course_id,
  Inv_Line_Type, Description, Amount)
  SELECT DISTINCT I.Invoice_id, R.Pupil_id, R.Course_id, 3,
  P.Pupil_Firstname & "'s " & C.Course_Title, TCC.Tmp_Cost
  FROM (Tmp_Pupils AS TP INNER JOIN (Tmp_Courses INNER JOIN (Pupils AS P INNER JOIN
  ((Tmp_CourseCosts AS TCC INNER JOIN (Courses AS C INNER JOIN Register_Courses AS R
  ON C.Course_id = R.Course_id) ON TCC.Tmp_Course_id = C.Course_id)
  INNER JOIN Tmp_Terms AS D ON TCC.Tmp_Term_id = D.Tmp_Term_id) ON P.Pupil_id = R.Pupil_id)
  ON Tmp_Courses.Tmp_Course_id = TCC.Tmp_Course_id) ON TP.Tmp_Pupil_id = P.Pupil_id)
  INNER JOIN Invoices AS I ON (TP.Tmp_Family_id = I.Invoice_Family_Id)
  AND (D.Tmp_Term_id + 0 = I.Invoice_Term_Id + 0)
  WHERE I.Invoice_Generated = 2 AND TCC.Tmp_Cost <> 0;
comment The provisional invoices that received no line go again.
DELETE FROM Invoices WHERE Invoice_Generated = 2 AND Invoice_id NOT IN
  (SELECT Inv_Line_Inv_id FROM Invoice_Lines WHERE Inv_Line_Inv_id IS NOT NULL);
Qry_Update_Generation_to_Auto;
display Term invoices raised
