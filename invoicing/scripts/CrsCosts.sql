comment Brevalto: the course-cost script of a term run ("CrsCosts.sql").
comment
comment Automated Invoicing runs it first when it invoices a term, in one
comment transaction. It works out, into the work table Tmp_CourseCosts, what
comment each chosen course (Tmp_Courses) costs in each chosen term (Tmp_Terms),
comment for the cost check and for the term-invoicing script:
comment   - a course with a lesson price: the price times the lessons on the
comment     course's weekday in the term (the holidays are already taken out of
comment     the lessons on the Term Dates screen);
comment   - a course without a price: the school's default course rate, an
comment     hourly rate, times the length of a lesson in minutes times the
comment     lessons, divided by 60 (only when that rate is set);
comment   - a course whose type is a number: that number, a fixed cost for a
comment     term in which the course has lessons, in place of the above;
comment   - any other course (no price, no default rate, a type that is not a
comment     number) costs nothing, and the run asks whether to go on without it.
comment Suppressed and cancelled courses have no cost.
comment Every cost is stored rounded to the office's money unit (the cent),
comment half away from zero as an office rounds (45 minutes at 17.35 an hour,
comment 14 times, is 182.175, stored 182.18), by the program wherever a cost is
comment written, so that the lines printed add up to the total printed.
comment
comment Costs left from an earlier run would be refused as duplicates, so the
comment table is emptied first and a run can be repeated.
DELETE FROM Tmp_CourseCosts;
comment A course with a lesson price: price times lessons, in every term.
Qry_Setup_Course_Costs;
comment A course without a price, at the default rate for its length.
Qry_Setup_Default_Course_Costs;
comment Without a default rate, a course without a price that has a type
comment costs 0 in every term, until its type replaces that below.
Qry_Setup_Default_Zero_Course_Costs;
comment A numeric course type is a fixed cost for the term. (The catalogue's
comment Qry_Setup_Alternate_Costs_Insert is not run: it inserts the courses
comment and terms Qry_Setup_Default_Zero_Course_Costs has inserted already.)
Qry_Setup_Alternate_Course_Costs;
comment The queries above cost every course in every term; only the chosen
comment terms and courses are kept, and only where the course has lessons in
comment the term (a fixed cost is not charged for a term it does not run in).
DELETE FROM Tmp_CourseCosts WHERE Tmp_Term_id NOT IN (SELECT Tmp_Term_id FROM Tmp_Terms)
  OR Tmp_Course_id NOT IN (SELECT Tmp_Course_id FROM Tmp_Courses);
DELETE FROM Tmp_CourseCosts WHERE NOT EXISTS (SELECT N.Term_Id FROM Number_Lessons N, Courses C
  WHERE N.Term_Id = Tmp_CourseCosts.Tmp_Term_id AND C.Course_id = Tmp_CourseCosts.Tmp_Course_id
  AND N.Day_Number = C.Day_of_Week AND N.Num_Lessons > 0);
display Course costs set up
