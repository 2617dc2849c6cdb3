comment Term invoices: one invoice per chosen term (Tmp_Terms) and family of the
comment chosen pupils (Tmp_Pupils), with a line per pupil of that family and
comment chosen course (Tmp_Courses) priced from Tmp_CourseCosts. Run after the
comment course-cost script. One transaction.
comment
comment The new invoices are made provisional (Invoice_Generated 2), so that
comment those that receive no line (a family whose pupils are only on courses
comment not chosen, suppressed, cancelled or without a cost) can be removed
comment without touching any invoice made earlier, then they become automatic.
comment Running it twice for the same term is refused on the duplicate invoice.
Qry_Setup_Invoice_Terms_Temp;
Qry_Setup_Invoice_Courses;
DELETE FROM Invoices WHERE Invoice_Generated = 2 AND Invoice_id NOT IN
  (SELECT Inv_Line_Inv_id FROM Invoice_Lines WHERE Inv_Line_Inv_id IS NOT NULL);
Qry_Update_Generation_to_Auto;
display Term invoices raised
