comment this file changes nothing
COMMENTARY lines are comments too
   comment indented with blanks
Display Invoices raised
ON ERROR CONTINUE
On Error End
QUESTION Shall we go on

