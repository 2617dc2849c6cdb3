comment Course costs of a term run: the cost of every course in every term that
comment has lessons on the course's weekday, into Tmp_CourseCosts, for the
comment cost check and the term-invoicing script. One transaction.
comment
comment Costs left from an earlier run on the same selection would be refused
comment as duplicates, so the table is emptied first and the run can be repeated.
DELETE FROM Tmp_CourseCosts;
comment A course with a lesson price: price times the lessons of its weekday.
Qry_Setup_Course_Costs;
comment A course without a price, at the school's default hourly rate for its
comment length (only when that rate is set).
Qry_Setup_Default_Course_Costs;
comment Without a default rate, a course without a price that has a type costs 0.
Qry_Setup_Default_Zero_Course_Costs;
comment A numeric course type is a fixed cost for the term and replaces the
comment cost found above. (Qry_Setup_Alternate_Costs_Insert is not called: it
comment inserts the same courses and terms as Qry_Setup_Default_Zero_Course_Costs
comment and would abandon the run on the duplicate.)
Qry_Setup_Alternate_Course_Costs;
display Course costs set up
