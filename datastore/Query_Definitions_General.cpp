// The general builder's stored queries, in the order the builder creates
// them: the system row, the course orders, families, pupils and their
// measurements, then course and activity registers, results and the exam-day
// timetable, terms and lessons, holidays and the moving of an activity date.
// None of them reads from another stored query.
#include "datastore/Query_Definitions.h"

#include <iterator>

namespace datastore {

namespace {

// First name, family name and surname joined by blanks; "&" lets a missing
// surname leave the name ending in a blank instead of making it Null.
#define BREVALTO_DISPLAY_NAME                                                                      \
    R"(P.Pupil_FirstName & " " & F.Family_Name & " " & P.Pupil_Surname AS DisplayName)"

// The pupils and the families as the pupil and family screens step through
// them; the lists of every pupil and every family read the same rows in the
// same order.
#define BREVALTO_PUPIL_DETAILS_ROWS                                                                \
    R"( FROM Families F, Pupils P WHERE P.Pupil_Family_id = F.Family_id)"
// The text starts with a blank because adjacent string literals join with nothing between them;
// without it the statement would read "F.Family_idORDER BY". It ends without a ";", so the
// catalogue entry adds its own. The column names carry the aliases F and P, which a statement
// using this order must give to Families and Pupils. No id settles a tie: two pupils called Tom in
// families named Baker may come in either order, and pupilNamesFromPlaceStatement allows for that
// by comparing names, not ids.
#define BREVALTO_PUPIL_DETAILS_ORDER R"( ORDER BY F.Family_Name, P.Pupil_FirstName)"
// The names stand without an alias, so this order fits a statement that reads Families once; in a
// join of Families with itself Family_Name would be ambiguous, which is why
// familyNamesFromPlaceStatement spells the same order out with its alias T. Family_id settles
// ties: of two families named Smith with ids 4 and 9, 4 comes first. The place statement cuts the
// list at exactly that point, so a change of order here needs the same change in
// BREVALTO_NAMES_FROM_PLACE.
#define BREVALTO_FAMILY_DETAILS_ORDER R"( ORDER BY Family_Name, Family_id)"

// The updates with "Shown" parameters change a row only while it still holds the values passed as
// shown. Text is compared by StrComp with 0, a binary comparison, so a stored "smith" against a
// shown "Smith" matches no row and nothing is updated. The "Is Null" pair is needed because Null =
// Null is not true in SQL; without it a row with one empty column could not be updated. A column
// added to such a SET list needs its own Shown parameter and its own condition, or another user's
// change to it is overwritten unnoticed.
constexpr QueryDefinition
    kGeneralDefinitions
        [] =
            {
                // The system row.
                {"Qry_Insert_Sys",
                 R"(PARAMETERS ss_DB_Type Byte, ss_Creation_date Date, ss_Backup_date Date, ss_Backup_filename Text;
INSERT INTO sys_tab (s_db_type, s_creation_date, s_backup_date, s_backup_filename) VALUES (ss_DB_Type, ss_Creation_date, ss_Backup_date, ss_Backup_filename);)"},
                {"Qry_Update_Sys",
                 R"(PARAMETERS ss_Backup_date Date, ss_Backup_filename Text;
UPDATE sys_tab SET s_backup_date = ss_Backup_date, s_backup_filename = ss_Backup_filename;)"},
                {"Qry_Update_Sys_Locations",
                 R"(PARAMETERS ss_Style_Type Byte, ss_Filename_zrepfmt Text, ss_Filename_InvTerm Text, ss_Filename_InvAct Text, ss_Filename_CrsCost Text, ss_Shown_s_Style_Type Byte, ss_Shown_s_Filename_zrepfmt Text, ss_Shown_s_Filename_InvTerm Text, ss_Shown_s_Filename_InvAct Text, ss_Shown_s_Filename_CrsCost Text;
UPDATE sys_tab SET s_Style_Type = ss_Style_Type, s_Filename_zrepfmt = ss_Filename_zrepfmt, s_Filename_InvTerm = ss_Filename_InvTerm, s_Filename_InvAct = ss_Filename_InvAct, s_Filename_CrsCost = ss_Filename_CrsCost WHERE (s_Style_Type = ss_Shown_s_Style_Type OR (s_Style_Type Is Null AND ss_Shown_s_Style_Type Is Null)) AND (StrComp(s_Filename_zrepfmt, ss_Shown_s_Filename_zrepfmt, 0) = 0 OR (s_Filename_zrepfmt Is Null AND ss_Shown_s_Filename_zrepfmt Is Null)) AND (StrComp(s_Filename_InvTerm, ss_Shown_s_Filename_InvTerm, 0) = 0 OR (s_Filename_InvTerm Is Null AND ss_Shown_s_Filename_InvTerm Is Null)) AND (StrComp(s_Filename_InvAct, ss_Shown_s_Filename_InvAct, 0) = 0 OR (s_Filename_InvAct Is Null AND ss_Shown_s_Filename_InvAct Is Null)) AND (StrComp(s_Filename_CrsCost, ss_Shown_s_Filename_CrsCost, 0) = 0 OR (s_Filename_CrsCost Is Null AND ss_Shown_s_Filename_CrsCost Is Null));)"},
                {"Qry_Select_Sys", R"(SELECT * FROM Sys_tab;)"},

                // Course orders.
                {"Qry_Order_Courses_Title", R"(Select * from Courses order by Course_Title;)"},
                {"Qry_Order_Courses_Day",
                 R"(Select * from Courses order by Day_of_Week, Course_Time;)"},
                {"Qry_Order_Courses_Location",
                 R"(Select * from Courses order by Course_Location, Course_Title;)"},
                {"Qry_Order_Courses_Location_Day",
                 R"(Select * from Courses order by Course_Location, Day_of_Week, Course_Time;)"},

                // The pupil screen.
                {"Qry_Select_Pupil_Details",
                 R"(SELECT *, )" BREVALTO_DISPLAY_NAME BREVALTO_PUPIL_DETAILS_ROWS
                     BREVALTO_PUPIL_DETAILS_ORDER ";"},
                // The exam results are listed from results and exams alone: a table of
                // activity titles joined without a condition would only multiply the
                // rows, and would hide every exam while no activity date has a title.
                {"Qry_Select_Pupil_Exam_Details",
                 R"(PARAMETERS par_Pupil_Id Long;
SELECT R.Results_Pupil_id AS Pupil_id, E.Exam_Title AS Exam_Title, R.Results_Date AS Results_Date, R.Results_Mark AS Results_Mark FROM Exam_Results R, Exams E WHERE R.Results_Pupil_id = par_pupil_id AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1 GROUP BY R.Results_Pupil_id, E.Exam_Dance, E.Exam_Level, R.Results_Date, R.Results_Mark, E.Exam_Title HAVING max(E.Exam_Level) ORDER BY E.Exam_Dance;)"},
                {"Qry_Select_Pupil_Festival_Details",
                 R"(PARAMETERS par_Pupil_Id Long;
SELECT R.Results_Pupil_id AS Pupil_id, T.ActT_Title AS Activity_Title, R.Results_Date AS Results_Date, E.Exam_Title AS Exam_Title, R.Results_Mark AS Results_Mark FROM Exam_Results R, Exams E, Activity_Titles T WHERE R.Results_Pupil_id = par_pupil_id AND R.Results_Exam_id = E.Exam_id AND R.Results_Date = T.ActT_Date AND E.Exam_Type = 4 ORDER BY R.Results_Date DESC;)"},
                {"Qry_Select_Pupil_Sizes",
                 R"(PARAMETERS par_Pupil_Id Long;
SELECT * FROM Pupil_Sizes WHERE Pupil_id = par_pupil_id;)"},
                {"Qry_Select_Pupil_Courses",
                 R"(PARAMETERS par_Pupil_id Long;
SELECT R.Pupil_id AS Pupil_id, R.Course_id AS Course_id, C.Course_Title AS Course_Title, C.Course_Location AS Location, C.Day_of_Week AS Day_of_Week FROM Register_Courses R, Courses C WHERE R.Pupil_id = par_Pupil_id AND R.Course_id = C.Course_id ORDER BY C.Course_Title;)"},
                {"Qry_Delete_Pupil",
                 R"(PARAMETERS p_Pupil_Id Long;
DELETE FROM Pupils WHERE Pupil_id = p_Pupil_Id;)"},
                {"Qry_Select_Family_Details_By_id",
                 R"(PARAMETERS par_Family_id Long;
SELECT * FROM Families WHERE Family_id = par_Family_id;)"},
                {"Qry_Update_Pupil",
                 R"(PARAMETERS P_id Long, P_FirstName Text, P_Surname Text, P_Birthdate Date, P_Startdate Date, P_Gender Text, P_Marker Text, P_Ref1 Text, P_Ref2 Text, P_Ref3 Text, P_Ref4 Text, P_Medical Text, P_E_Mail Text, P_Special Text, P_Notes Text, P_Regn_Fee Text, P_Ethn Text, P_Family_id Long, P_Shown_Pupil_FirstName Text, P_Shown_Pupil_SurName Text, P_Shown_Pupil_Birthdate Date, P_Shown_Pupil_Startdate Date, P_Shown_Pupil_Gender Text, P_Shown_Pupil_Marker Text, P_Shown_Pupil_Ref_Num Text, P_Shown_Pupil_Ref_Num2 Text, P_Shown_Pupil_Ref_Num3 Text, P_Shown_Pupil_Ref_Num4 Text, P_Shown_Pupil_Medical Text, P_Shown_Pupil_E_Mail Text, P_Shown_Pupil_Special_Needs Text, P_Shown_Pupil_Notes Text, P_Shown_Pupil_Regn_Fee Text, P_Shown_Pupil_Ethnicity Text, P_Shown_Pupil_Family_Id Long;
UPDATE Pupils SET Pupil_FirstName = P_FirstName, Pupil_SurName = P_Surname, Pupil_Birthdate = P_Birthdate, Pupil_Startdate = P_Startdate, Pupil_Gender = P_Gender, Pupil_Marker = P_Marker, Pupil_Ref_Num = P_Ref1, Pupil_Ref_Num2 = P_Ref2, Pupil_Ref_Num3 = P_Ref3, Pupil_Ref_Num4 = P_Ref4, Pupil_Medical = P_Medical, Pupil_E_Mail = P_E_Mail, Pupil_Special_Needs = P_Special, Pupil_Notes = P_Notes, Pupil_Regn_Fee = P_Regn_Fee, Pupil_Ethnicity = P_Ethn, Pupil_Family_id = P_Family_id WHERE Pupil_id = P_id AND (StrComp(Pupil_FirstName, P_Shown_Pupil_FirstName, 0) = 0 OR (Pupil_FirstName Is Null AND P_Shown_Pupil_FirstName Is Null)) AND (StrComp(Pupil_SurName, P_Shown_Pupil_SurName, 0) = 0 OR (Pupil_SurName Is Null AND P_Shown_Pupil_SurName Is Null)) AND (Pupil_Birthdate = P_Shown_Pupil_Birthdate OR (Pupil_Birthdate Is Null AND P_Shown_Pupil_Birthdate Is Null)) AND (Pupil_Startdate = P_Shown_Pupil_Startdate OR (Pupil_Startdate Is Null AND P_Shown_Pupil_Startdate Is Null)) AND (StrComp(Pupil_Gender, P_Shown_Pupil_Gender, 0) = 0 OR (Pupil_Gender Is Null AND P_Shown_Pupil_Gender Is Null)) AND (StrComp(Pupil_Marker, P_Shown_Pupil_Marker, 0) = 0 OR (Pupil_Marker Is Null AND P_Shown_Pupil_Marker Is Null)) AND (StrComp(Pupil_Ref_Num, P_Shown_Pupil_Ref_Num, 0) = 0 OR (Pupil_Ref_Num Is Null AND P_Shown_Pupil_Ref_Num Is Null)) AND (StrComp(Pupil_Ref_Num2, P_Shown_Pupil_Ref_Num2, 0) = 0 OR (Pupil_Ref_Num2 Is Null AND P_Shown_Pupil_Ref_Num2 Is Null)) AND (StrComp(Pupil_Ref_Num3, P_Shown_Pupil_Ref_Num3, 0) = 0 OR (Pupil_Ref_Num3 Is Null AND P_Shown_Pupil_Ref_Num3 Is Null)) AND (StrComp(Pupil_Ref_Num4, P_Shown_Pupil_Ref_Num4, 0) = 0 OR (Pupil_Ref_Num4 Is Null AND P_Shown_Pupil_Ref_Num4 Is Null)) AND (StrComp(Pupil_Medical, P_Shown_Pupil_Medical, 0) = 0 OR (Pupil_Medical Is Null AND P_Shown_Pupil_Medical Is Null)) AND (StrComp(Pupil_E_Mail, P_Shown_Pupil_E_Mail, 0) = 0 OR (Pupil_E_Mail Is Null AND P_Shown_Pupil_E_Mail Is Null)) AND (StrComp(Pupil_Special_Needs, P_Shown_Pupil_Special_Needs, 0) = 0 OR (Pupil_Special_Needs Is Null AND P_Shown_Pupil_Special_Needs Is Null)) AND (StrComp(Pupil_Notes, P_Shown_Pupil_Notes, 0) = 0 OR (Pupil_Notes Is Null AND P_Shown_Pupil_Notes Is Null)) AND (StrComp(Pupil_Regn_Fee, P_Shown_Pupil_Regn_Fee, 0) = 0 OR (Pupil_Regn_Fee Is Null AND P_Shown_Pupil_Regn_Fee Is Null)) AND (StrComp(Pupil_Ethnicity, P_Shown_Pupil_Ethnicity, 0) = 0 OR (Pupil_Ethnicity Is Null AND P_Shown_Pupil_Ethnicity Is Null)) AND (Pupil_Family_Id = P_Shown_Pupil_Family_Id OR (Pupil_Family_Id Is Null AND P_Shown_Pupil_Family_Id Is Null));)"},
                {"Qry_Select_Pupil_In_Family",
                 R"(PARAMETERS P_Family_id Long, P_FirstName Text;
SELECT Pupil_id FROM Pupils WHERE Pupil_Family_id = P_Family_Id AND Pupil_FirstName = P_FirstName;)"},
                {"Qry_Insert_Pupil",
                 R"(PARAMETERS P_FirstName Text, P_Surname Text, P_Birthdate Date, P_Startdate Date, P_Gender Text, P_Marker Text, P_Ref1 Text, P_Ref2 Text, P_Ref3 Text, P_Ref4 Text, P_Medical Text, P_E_Mail Text, P_Special Text, P_Notes Text, P_Regn_Fee Text, P_Ethn Text, P_Family_id Long;
INSERT INTO Pupils (Pupil_FirstName, Pupil_SurName, Pupil_Birthdate, Pupil_Startdate, Pupil_Gender, Pupil_Marker, Pupil_Ref_Num, Pupil_Ref_Num2, Pupil_Ref_Num3, Pupil_Ref_Num4, Pupil_Medical, Pupil_E_Mail, Pupil_Special_Needs, Pupil_Notes, Pupil_Regn_Fee, Pupil_Ethnicity, Pupil_Family_id) VALUES (P_FirstName, P_Surname, P_Birthdate, P_Startdate, P_Gender, P_Marker, P_Ref1, P_Ref2, P_Ref3, P_Ref4, P_Medical, P_E_Mail, P_Special, P_Notes, P_Regn_Fee, P_Ethn, P_Family_id);)"},
                {"Qry_Insert_Family",
                 R"(PARAMETERS F_Name Text, F_Address Text, F_Address2 Text, F_Address3 Text, F_Address4 Text, F_Postcode Text, F_Phone_1 Text, F_Phone_2 Text, F_Notes Text, F_Marker Text, F_Correspondence Text;
INSERT INTO Families (Family_Name, Family_Address, Family_Address2, Family_Address3, Family_Address4, Family_Postcode, Family_Phone_1, Family_Phone_2, Family_Notes, Family_Marker, Family_Correspondence) VALUES (F_Name, F_Address, F_Address2, F_Address3, F_Address4, F_Postcode, F_Phone_1, F_Phone_2, F_Notes, F_Marker, F_Correspondence);)"},
                {"Qry_Update_Family",
                 R"(PARAMETERS F_id Long, F_Name Text, F_Address Text, F_Address2 Text, F_Address3 Text, F_Address4 Text, F_Postcode Text, F_Phone_1 Text, F_Phone_2 Text, F_Notes Text, F_Marker Text, F_Correspondence Text, F_Shown_Family_Name Text, F_Shown_Family_Address Text, F_Shown_Family_Address2 Text, F_Shown_Family_Address3 Text, F_Shown_Family_Address4 Text, F_Shown_Family_PostCode Text, F_Shown_Family_Phone_1 Text, F_Shown_Family_Phone_2 Text, F_Shown_Family_Notes Text, F_Shown_Family_Marker Text, F_Shown_Family_Correspondence Text;
UPDATE Families SET Family_Name = F_Name, Family_Address = F_Address, Family_Address2 = F_Address2, Family_Address3 = F_Address3, Family_Address4 = F_Address4, Family_Postcode = F_Postcode, Family_Phone_1 = F_Phone_1, Family_Phone_2 = F_Phone_2, Family_Notes = F_Notes, Family_Marker = F_Marker, Family_Correspondence = F_Correspondence WHERE Family_id = F_id AND (StrComp(Family_Name, F_Shown_Family_Name, 0) = 0 OR (Family_Name Is Null AND F_Shown_Family_Name Is Null)) AND (StrComp(Family_Address, F_Shown_Family_Address, 0) = 0 OR (Family_Address Is Null AND F_Shown_Family_Address Is Null)) AND (StrComp(Family_Address2, F_Shown_Family_Address2, 0) = 0 OR (Family_Address2 Is Null AND F_Shown_Family_Address2 Is Null)) AND (StrComp(Family_Address3, F_Shown_Family_Address3, 0) = 0 OR (Family_Address3 Is Null AND F_Shown_Family_Address3 Is Null)) AND (StrComp(Family_Address4, F_Shown_Family_Address4, 0) = 0 OR (Family_Address4 Is Null AND F_Shown_Family_Address4 Is Null)) AND (StrComp(Family_PostCode, F_Shown_Family_PostCode, 0) = 0 OR (Family_PostCode Is Null AND F_Shown_Family_PostCode Is Null)) AND (StrComp(Family_Phone_1, F_Shown_Family_Phone_1, 0) = 0 OR (Family_Phone_1 Is Null AND F_Shown_Family_Phone_1 Is Null)) AND (StrComp(Family_Phone_2, F_Shown_Family_Phone_2, 0) = 0 OR (Family_Phone_2 Is Null AND F_Shown_Family_Phone_2 Is Null)) AND (StrComp(Family_Notes, F_Shown_Family_Notes, 0) = 0 OR (Family_Notes Is Null AND F_Shown_Family_Notes Is Null)) AND (StrComp(Family_Marker, F_Shown_Family_Marker, 0) = 0 OR (Family_Marker Is Null AND F_Shown_Family_Marker Is Null)) AND (StrComp(Family_Correspondence, F_Shown_Family_Correspondence, 0) = 0 OR (Family_Correspondence Is Null AND F_Shown_Family_Correspondence Is Null));)"},
                {"Qry_Select_Family_id",
                 R"(PARAMETERS F_Name Text, F_Address Text;
SELECT Family_id FROM Families WHERE Family_Name = F_Name AND Family_Address = F_Address;)"},

                // The measurements screen. Its activities are grouped from
                // each date and activity that has results, not from every
                // result: grouping every result by its titles sorted the
                // whole table by text as the screen opened.
                {"Qry_Select_Registered_Activities",
                 R"(SELECT ActT_Date, ActT_Title, Exam_Title, Exam_id FROM Activity_Titles A, (SELECT DISTINCT Results_Date, Results_Exam_id FROM Exam_Results) AS R, Exams E WHERE R.Results_Date = A.ActT_Date AND R.Results_Exam_id = E.Exam_id GROUP BY ActT_Date, ActT_Title, Exam_Title, Exam_id ORDER BY ActT_Date DESC, ActT_Title, Exam_Title, Exam_id;)"},
                {"Qry_Select_Sizes_By_Course",
                 R"(PARAMETERS p_Course_id Long;
SELECT Pupil_FirstName, Family_Name, Pupils.Pupil_id AS Pupils_Pupil_id, Pupil_Sizes.* FROM (Families INNER JOIN (Pupils LEFT JOIN Pupil_Sizes ON Pupils.Pupil_id = Pupil_Sizes.Pupil_Id) ON Families.Family_id = Pupils.Pupil_Family_Id) INNER JOIN Register_Courses ON Pupils.Pupil_id = Register_Courses.Pupil_id WHERE Register_Courses.Course_id = p_Course_id ORDER BY Family_Name, Pupil_FirstName;)"},
                {"Qry_Select_Sizes_By_Activity",
                 R"(PARAMETERS p_Exam_id Long, p_Date DATETIME;
SELECT Pupil_FirstName, Family_Name, Pupils.Pupil_id AS Pupils_Pupil_id, Pupil_Sizes.* FROM (Families INNER JOIN (Pupils LEFT JOIN Pupil_Sizes ON Pupils.Pupil_id = Pupil_Sizes.Pupil_Id) ON Families.Family_id = Pupils.Pupil_Family_Id) INNER JOIN Exam_Results ON Pupils.Pupil_id = Exam_Results.Results_Pupil_id WHERE Exam_Results.Results_Exam_id = p_Exam_id AND Exam_Results.Results_Date = p_Date ORDER BY Family_Name, Pupil_FirstName;)"},

                // Family and pupil lists.
                {"Qry_Select_Family_Details",
                 R"(SELECT * FROM Families)" BREVALTO_FAMILY_DETAILS_ORDER ";"},
                {"Qry_Select_Pupil_Names",
                 R"(PARAMETERS par_fid Long;
SELECT Pupil_FirstName, Pupil_id FROM Pupils WHERE Pupil_Family_id = par_fid;)"},
                {"Qry_Select_Pupils",
                 R"(SELECT P.Pupil_id AS Pid, )" BREVALTO_DISPLAY_NAME
                 R"( FROM Pupils P, Families F WHERE P.Pupil_Family_id = F.Family_id ORDER BY F.Family_Name, P.Pupil_FirstName;)"},
                {"Qry_Select_Pupils_Not_Hidden",
                 R"(SELECT P.Pupil_id AS Pid, )" BREVALTO_DISPLAY_NAME
                 R"( FROM Pupils P, Families F WHERE P.Pupil_Family_id = F.Family_id AND (P.Pupil_Gender = 'M' OR P.Pupil_Gender = 'F') ORDER BY F.Family_Name, P.Pupil_FirstName;)"},

                // Course registers.
                {"Qry_Select_Pupil_on_Course",
                 R"(PARAMETERS par_Course_id Long;
SELECT P.Pupil_FirstName AS FirstName, P.Pupil_Surname AS Surname, F.Family_Name AS FamilyName, )" BREVALTO_DISPLAY_NAME
                 R"(, P.Pupil_id AS Pid, R.Course_id AS Cid FROM Register_Courses R, Pupils P, Families F WHERE R.Course_id = par_course_id AND R.Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id ORDER BY F.Family_Name, P.Pupil_FirstName;)"},
                {"Qry_Insert_Pupil_on_Course",
                 R"(PARAMETERS p_Pupil_id Long, p_Course_id Long;
INSERT INTO Register_Courses (pupil_id, Course_id) VALUES (p_Pupil_id, p_Course_id);)"},
                {"Qry_Delete_Pupil_on_Course",
                 R"(PARAMETERS p_Pupil_id Long, p_Course_id Long;
DELETE FROM Register_Courses WHERE pupil_id = p_pupil_id AND Course_id = p_Course_id;)"},
                {"Qry_Delete_Pupil_from_Courses",
                 R"(PARAMETERS p_Pupil_id Long;
DELETE FROM Register_Courses WHERE pupil_id = p_pupil_id;)"},
                {"Qry_Delete_All_Pupils_from_Course",
                 R"(PARAMETERS p_Course_id Long;
DELETE FROM Register_Courses WHERE course_id = p_Course_id;)"},

                // Activities and activity registers.
                {"Qry_Select_Exam_Dance_Styles",
                 R"(SELECT DISTINCT Exam_Dance FROM Exams ORDER BY Exam_Dance;)"},
                {"Qry_Select_All_Pupil_doing_Exam",
                 R"(PARAMETERS par_exam_id Long, par_Date Date;
SELECT )" BREVALTO_DISPLAY_NAME
                 R"(, E.Exam_Title AS Title, R.Results_Date AS EDate, R.Results_Pupil_id AS Pid, R.Results_Exam_id AS Exam_id FROM Exam_Results R, Pupils P, Families F, Exams E WHERE R.Results_Exam_id = par_exam_id AND R.Results_Date = par_Date AND R.Results_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id AND R.Results_Exam_id = E.Exam_id ORDER BY F.Family_Name, P.Pupil_FirstName;)"},
                {"Qry_Select_Course_Pupil_doing_Exam",
                 R"(PARAMETERS par_exam_id Long, par_Date Date, par_Course_id Long;
SELECT )" BREVALTO_DISPLAY_NAME
                 R"(, E.Exam_Title AS Title, R.Results_Date AS EDate, R.Results_Pupil_id AS Pid, R.Results_Exam_id AS Exam_id FROM Exam_Results R, Pupils P, Families F, Exams E, Register_Courses C WHERE R.Results_Exam_id = par_exam_id AND R.Results_Date = par_Date AND R.Results_Pupil_id = C.Pupil_id AND C.Course_id = par_Course_id AND R.Results_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id AND R.Results_Exam_id = E.Exam_id ORDER BY F.Family_Name, P.Pupil_FirstName;)"},
                {"Qry_Insert_Pupil_doing_Activity",
                 R"(PARAMETERS p_Pupil_id Long, p_Exam_id Long, p_Exam_Date Date;
INSERT INTO Exam_Results (Results_pupil_id, Results_Exam_id, Results_Teacher_id, Results_Date) SELECT p_Pupil_id, p_Exam_id, Exam_Teacher, p_Exam_Date FROM Exams WHERE Exam_id = p_Exam_id;)"},
                {"Qry_Delete_Pupil_doing_Exam",
                 R"(PARAMETERS p_Pupil_id Long, p_Exam_id Long, p_Date Date;
DELETE FROM Exam_Results WHERE Results_pupil_id = p_pupil_id AND Results_Exam_id = p_Exam_id AND Results_Date = p_Date;)"},
                {"Qry_Delete_Pupil_from_Exams",
                 R"(PARAMETERS p_Pupil_id Long;
DELETE FROM Exam_Results WHERE results_pupil_id = p_pupil_id;)"},
                {"Qry_Delete_All_Pupils_from_Activity",
                 R"(PARAMETERS p_Activity_id Long;
DELETE FROM Exam_Results WHERE Results_Exam_id = p_Activity_id;)"},

                // Results of a date.
                {"Qry_Select_Exam_Date",
                 R"(PARAMETERS par_startdate Date;
SELECT )" BREVALTO_DISPLAY_NAME
                 R"(, E.Exam_Title AS Title, R.Results_Mark AS Mark, R.Results_Grade AS Grade, R.Results_Date AS EDay, R.Results_Time_txt AS ETime, R.Results_Order AS EOrder, R.Results_Pupil_id AS Pid, R.Results_Exam_id AS Exam_id, R.Results_Teacher_id AS Teacher_id, R.Results_id AS Results_id FROM Exam_Results R, Pupils P, Exams E, Families F WHERE R.Results_Exam_id = E.Exam_id AND R.Results_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id AND R.Results_Date = par_startDate AND (E.Exam_Type = 1 OR E.Exam_Type = 4) ORDER BY R.Results_Date, R.Results_Time_txt, R.Results_Order;)"},
                {"Qry_Select_Dates_Of_Exam",
                 R"(SELECT DISTINCT T.ActT_Date AS ActT_Date, T.ActT_Title AS ActT_Title FROM Exam_Results R, Exams E, Activity_Titles T WHERE R.Results_Date = T.ActT_Date AND R.Results_Exam_id = E.Exam_id AND (E.Exam_Type = 1 OR E.Exam_Type = 4) ORDER BY T.ActT_Date DESC;)"},
                {"Qry_Select_Activity_Dates",
                 R"(SELECT DISTINCT ActT_Date AS Activity_Date, ActT_Title AS Activity_Title FROM Activity_Titles ORDER BY ActT_Date DESC;)"},
                {"Qry_Update_Exam_Results",
                 R"(PARAMETERS par_Result_id Long, par_date Date, par_time Text, par_Order Short, par_Mark Short, par_Grade Text, par_Shown_Results_Date Date, par_Shown_Results_Time_txt Text, par_Shown_Results_Order Short, par_Shown_Results_Mark Short, par_Shown_Results_Grade Text;
UPDATE Exam_Results SET Results_Date = par_Date, Results_Time_txt = par_time, Results_Order = par_Order, Results_Mark = par_Mark, Results_Grade = par_Grade WHERE Results_id = par_Result_id AND (Results_Date = par_Shown_Results_Date OR (Results_Date Is Null AND par_Shown_Results_Date Is Null)) AND (StrComp(Results_Time_txt, par_Shown_Results_Time_txt, 0) = 0 OR (Results_Time_txt Is Null AND par_Shown_Results_Time_txt Is Null)) AND (Results_Order = par_Shown_Results_Order OR (Results_Order Is Null AND par_Shown_Results_Order Is Null)) AND (Results_Mark = par_Shown_Results_Mark OR (Results_Mark Is Null AND par_Shown_Results_Mark Is Null)) AND (StrComp(Results_Grade, par_Shown_Results_Grade, 0) = 0 OR (Results_Grade Is Null AND par_Shown_Results_Grade Is Null));)"},
                {"Qry_Update_Exam_Teachers",
                 R"(PARAMETERS par_startdate Date;
UPDATE Exam_Results INNER JOIN Exams ON Exam_Results.Results_Exam_id = Exams.Exam_id SET Exam_Results.Results_Teacher_id = Exams.Exam_Teacher WHERE Results_Date = par_startdate;)"},
                // An entry not yet timetabled has a Null or an empty time text; both give
                // a Null start and end instead of failing the whole list.
                {"Qry_Exam_Results_Formats",
                 R"(SELECT Exam_Results.Results_id, Exam_Results.Results_Time_txt, Exams.Exam_Duration, CDate(IIf(Exam_Results.Results_Time_txt = "", Null, Exam_Results.Results_Time_txt)) AS Results_start_date, DateAdd("n", Exams.Exam_Duration, CDate(IIf(Exam_Results.Results_Time_txt = "", Null, Exam_Results.Results_Time_txt))) AS Results_end_date, CDbl(CDate(IIf(Exam_Results.Results_Time_txt = "", Null, Exam_Results.Results_Time_txt))) AS Results_start_dbl, CDbl(DateAdd("n", Exams.Exam_Duration, CDate(IIf(Exam_Results.Results_Time_txt = "", Null, Exam_Results.Results_Time_txt)))) AS Results_end_dbl, CDbl(CDate(#12:05:00 AM#)) AS Five_Min_Break_dbl, Format(DateAdd("n", Exams.Exam_Duration, CDate(IIf(Exam_Results.Results_Time_txt = "", Null, Exam_Results.Results_Time_txt))), "hh:mm") AS Results_end_txt FROM Exams INNER JOIN Exam_Results ON Exams.Exam_id = Exam_Results.Results_Exam_id;)"},

                // The exam-day timetable.
                {"Qry_Exam_Timetable_Pupils_Without_Times",
                 R"(PARAMETERS par_date Date;
SELECT )" BREVALTO_DISPLAY_NAME
                 R"(, R.Results_Pupil_id AS Pupil_id, E.Exam_Title AS Exam_Title, R.Results_id AS Results_id, E.Exam_Duration AS Exam_Duration, R.Results_Time_txt AS Results_Time_txt, R.Results_Order AS Results_Order FROM Exam_Results R, Exams E, Pupils P, Families F WHERE R.Results_Date = par_Date AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1 AND R.Results_Pupil_id = P.Pupil_id AND P.Pupil_Family_id = F.Family_id AND (isnull(R.Results_Time_txt) OR R.Results_Time_txt = "") ORDER BY R.Results_Date, E.Exam_Dance, E.Exam_Level, E.Exam_Teacher, F.Family_Name, P.Pupil_Firstname;)"},
                {"Qry_Exam_Timetable_Pupils_Times",
                 R"(PARAMETERS par_date Date;
SELECT )" BREVALTO_DISPLAY_NAME
                 R"(, E.Exam_Title, E.Exam_Duration, R.Results_id, R.Results_Time_txt, R.Results_Order FROM Exam_Results R, Exams E, Pupils P, Families F WHERE R.Results_Date = par_Date AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1 AND P.Pupil_Family_id = F.Family_id AND NOT isnull(R.Results_Time_txt) AND R.Results_Time_txt <> "" AND R.Results_Pupil_id = P.Pupil_id ORDER BY R.Results_Date, R.Results_Time_txt;)"},
                {"Qry_Exam_Timetable_Count_Pupils",
                 R"(PARAMETERS par_date Date;
SELECT Count(*) AS TotalPupils FROM Exam_Results R, Exams E WHERE R.Results_Date = par_Date AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1;)"},
                {"Qry_Select_Dates_Of_Exams_Only",
                 R"(SELECT DISTINCT T.ActT_Date AS ActT_Date, T.ActT_Title AS ActT_Title FROM Exam_Results R, Exams E, Activity_Titles T WHERE R.Results_Date = T.ActT_Date AND R.Results_Exam_id = E.Exam_id AND E.Exam_Type = 1 ORDER BY T.ActT_Date DESC;)"},
                {"Qry_Update_Exam_Results_Time",
                 R"(PARAMETERS par_Result_id Long, par_time Text, par_Order Short, par_Shown_Results_Time_txt Text, par_Shown_Results_Order Short;
UPDATE Exam_Results SET Results_Time_txt = par_time, Results_Order = par_Order WHERE Results_id = par_Result_id AND (StrComp(Results_Time_txt, par_Shown_Results_Time_txt, 0) = 0 OR (Results_Time_txt Is Null AND par_Shown_Results_Time_txt Is Null)) AND (Results_Order = par_Shown_Results_Order OR (Results_Order Is Null AND par_Shown_Results_Order Is Null));)"},

                // Terms and lessons.
                {"Qry_Add_Term",
                 R"(PARAMETERS par_Name Text, par_Start_date Date, par_End_date Date;
INSERT INTO Term_Dates (Term_Name, Term_Start, Term_End) VALUES (par_Name, par_Start_date, par_End_date);)"},
                {"Qry_Update_Term",
                 R"(PARAMETERS par_id Long, par_Name Text, par_Start_date DATETIME, par_End_date DATETIME, par_Shown_Term_Name Text, par_Shown_Term_Start DATETIME, par_Shown_Term_End DATETIME;
UPDATE Term_Dates SET Term_Name = par_Name, Term_Start = par_Start_date, Term_End = par_End_date WHERE Term_id = par_id AND (StrComp(Term_Name, par_Shown_Term_Name, 0) = 0 OR (Term_Name Is Null AND par_Shown_Term_Name Is Null)) AND (Term_Start = par_Shown_Term_Start OR (Term_Start Is Null AND par_Shown_Term_Start Is Null)) AND (Term_End = par_Shown_Term_End OR (Term_End Is Null AND par_Shown_Term_End Is Null));)"},
                {"Qry_Insert_Number_Lessons",
                 R"(PARAMETERS p_Term_id Long, p_Day_Number Short, p_Num_Lessons Short, p_First DATETIME, p_Last DATETIME, p_Hols_Str Text;
INSERT INTO Number_Lessons (Term_id, Day_Number, Num_Lessons, First_Date, Last_Date, Hols_Str) VALUES (p_Term_id, p_Day_Number, p_Num_Lessons, p_First, p_Last, p_Hols_Str);)"},
                {"Qry_Select_Number_Lessons",
                 R"(PARAMETERS p_Term_id Long;
SELECT Day_Number, Num_Lessons, First_Date, Last_Date FROM Number_Lessons WHERE Term_id = p_Term_id ORDER BY Day_Number;)"},
                {"Qry_Select_Terms", R"(SELECT * FROM Term_Dates ORDER BY Term_Start DESC;)"},
                {"Qry_Select_Term_Id",
                 R"(PARAMETERS par_Name Text;
SELECT term_id FROM Term_Dates WHERE Term_Name = par_Name ORDER BY Term_Start DESC;)"},

                // Holidays.
                {"Qry_Select_Holidays",
                 R"(PARAMETERS p_start_date Date, p_end_date Date;
SELECT Day_Off FROM Holidays WHERE day_off >= p_Start_Date AND day_off <= p_End_Date ORDER BY Day_Off;)"},
                {"Qry_Select_Holidays_per_Course", R"(SELECT D.Term_id, C.Course_id, H.Day_Off FROM Holidays H, Term_Dates D, Courses C WHERE H.day_off >= D.Term_Start AND H.day_off <= D.Term_End AND weekday(H.Day_Off) = C.Day_of_Week ORDER BY H.Day_Off;)"},
                {"Qry_Insert_Holiday",
                 R"(PARAMETERS p_date Date;
INSERT INTO Holidays (Day_Off) VALUES (p_date);)"},
                {"Qry_Delete_Holiday",
                 R"(PARAMETERS p_date Date;
DELETE FROM Holidays WHERE Holidays.Day_Off = p_date;)"},

                // What uses an activity date, and moving it.
                {"Qry_Count_Exam_Results_Activity",
                 R"(PARAMETERS p_date Date;
SELECT count(*) AS tmpNum FROM Exam_Results WHERE Results_Date = p_Date;)"},
                {"Qry_Count_Invoices_Activity",
                 R"(PARAMETERS p_date Date;
SELECT count(*) AS tmpNum FROM Invoices WHERE Invoice_Activity_Date = p_Date;)"},
                {"Qry_Count_Receipts_Activity",
                 R"(PARAMETERS p_date Date;
SELECT count(*) AS tmpNum FROM Receipts, Invoices WHERE Invoice_id = receipt_invoice_id AND Invoice_Activity_Date = p_Date;)"},
                {"Qry_Delete_Invoice_Lines_Activity",
                 R"(PARAMETERS p_date Date;
DELETE FROM Invoice_Lines WHERE Inv_Line_Inv_id IN (SELECT Invoice_id FROM Invoices WHERE Invoice_Activity_Date = p_Date);)"},
                {"Qry_Delete_Invoices_Activity",
                 R"(PARAMETERS p_date Date;
DELETE FROM Invoices WHERE Invoice_Activity_Date = p_Date;)"},
                {"Qry_Update_Exam_Results_Activity",
                 R"(PARAMETERS p_date Date, p_New_Date Date;
UPDATE Exam_Results SET Results_Date = p_New_Date WHERE Results_Date = p_Date;)"},
};

#undef BREVALTO_DISPLAY_NAME

// The count stops the build when an entry is added or dropped without this number being changed
// too, so a definition lost in an edit shows up at compile time. It counts entries and looks no
// further: a name used twice passes. So does an entry whose comma between name and text is
// missing, because the two literals then join into one long name and sql is left null. Adding one
// query means raising 67 to 68.
static_assert(std::size(kGeneralDefinitions) == 67);

} // namespace

// The array lies in an unnamed namespace, so other source files reach the definitions through this
// function. Query_Definitions_Empty.cpp defines the same function with an empty span; a program
// links one of the two files, since both together would define it twice, and a caller has to
// accept a span of no entries. Two entries near the end depend on each other when they are run:
// Qry_Delete_Invoice_Lines_Activity finds its lines through the invoices of the date, so it has to
// run before Qry_Delete_Invoices_Activity removes those invoices.
std::span<const QueryDefinition> generalQueryDefinitions() {
    // The array converts to a span, a pointer and a length of 67, and no entry is copied. The view
    // stays valid for the whole run of the program because the array has static storage and the
    // names and texts it points to are string literals. A container built inside this function
    // would not do in its place: it would be gone on return and leave the caller with a dangling
    // span.
    return kGeneralDefinitions;
}

// The statement takes no parameter and shares its FROM, WHERE and ORDER BY pieces with
// Qry_Select_Pupil_Details, so an edit to either macro moves the screen and the list together; a
// condition written into just one of them would make the two disagree on which record comes next.
// The comma join with its WHERE is an inner join: a pupil whose Pupil_Family_id is Null or matches
// no family is in neither result.
const char* pupilNamesStatement() {
    // The compiler joins the three literals into one constant, so nothing is built at run time and
    // the caller gets a pointer that stays valid and must not be freed or written to. The columns
    // are id, family name, first name and surname, in the same order as in the two statements
    // below; code that reads them by position can then treat all three alike, and a column added
    // to one belongs in the others at the same place.
    return R"(SELECT P.Pupil_id, F.Family_Name, P.Pupil_FirstName, P.Pupil_SurName)"
        BREVALTO_PUPIL_DETAILS_ROWS BREVALTO_PUPIL_DETAILS_ORDER;
}

// The key is compared with the family name alone, so the list starts at the first pupil of the
// first family name that fits. With families Adams, Baker and Carter, the key "Ba" leaves out
// Adams and gives the pupils of Baker and Carter; "Baker" gives the same, since the comparison
// includes equality, and "D" gives no rows. A comparison with Null is not true, so a Null key
// gives no rows, and pupils of a family without a name are left out whatever the key.
const char* pupilNamesFromKeyStatement() {
    // The first ";" closes the PARAMETERS clause, not the statement, so the whole text is to be
    // run as one piece and not split there. The extra condition can start with AND because the
    // rows macro ends inside its WHERE clause, and it has to stand before the order macro, as
    // ORDER BY comes last. Passing the key as a parameter means that a name such as O'Brien needs
    // no quoting of its apostrophe.
    return R"(PARAMETERS par_From Text; SELECT P.Pupil_id, F.Family_Name, P.Pupil_FirstName, P.Pupil_SurName)"
        BREVALTO_PUPIL_DETAILS_ROWS R"( AND F.Family_Name >= par_From)" BREVALTO_PUPIL_DETAILS_ORDER;
}

// The pupil par_Id names is read a second time as C, with the family as CF, and the list rows P
// and F are compared with that pair. Take Baker Ann, Baker Tom (id 3), Baker Tom (id 7) and Carter
// Amy, with par_Id 7. Ann is left out, as her first name comes before Tom; both Toms stay; Amy
// stays because Carter comes after Baker, whatever her first name. Comparing ids as well would
// drop Tom 3, although the engine may list him after Tom 7.
const char* pupilNamesFromPlaceStatement() {
    // Both family name tests are needed. Against Baker Tom, Adams Zoe would pass the bracket,
    // since Zoe comes after Tom, and just the ">=" before it keeps her out. The "Is Null" test
    // covers a starting pupil without a first name: the comparison with Null is not true, so
    // without the test that pupil would be missing from the list; with it, all pupils of that
    // family name are kept. The FROM clause is written out to make room for C and CF, so its join
    // condition has to be kept in step with BREVALTO_PUPIL_DETAILS_ROWS.
    return R"(PARAMETERS par_Id Long; SELECT P.Pupil_id, F.Family_Name, P.Pupil_FirstName, P.Pupil_SurName)"
        R"( FROM Families F, Pupils P, Pupils C, Families CF WHERE P.Pupil_Family_id = F.Family_id)"
        R"( AND C.Pupil_id = par_Id AND CF.Family_id = C.Pupil_Family_id AND F.Family_Name >= CF.Family_Name)"
        R"( AND (F.Family_Name > CF.Family_Name OR P.Pupil_FirstName >= C.Pupil_FirstName OR C.Pupil_FirstName Is Null))"
        BREVALTO_PUPIL_DETAILS_ORDER;
}

// A table's rows in the order of their names, two of one name in the order
// of their ids, from the row par_Id names on: the list a screen reads on
// from the record it shows.
#define BREVALTO_NAMES_FROM_PLACE(table, id, name)                                 \
    "PARAMETERS par_Id Long; SELECT T." id ", T." name " FROM " table " T, " table \
    " C WHERE C." id " = par_Id AND T." name " >= C." name " AND (T." name         \
    " > C." name " OR T." id " >= C." id ") ORDER BY T." name ", T." id

// The order of BREVALTO_FAMILY_DETAILS_ORDER, named in full.
const char* familyNamesFromPlaceStatement() {
    // The macro builds the text by joining literals, so its arguments have to be string literals;
    // a variable would not compile. Here T is the family listed and C the one par_Id names. With
    // Baker 12, Smith 4, Smith 9 and Taylor 2, and par_Id 9, Baker fails the ">=" on the name.
    // Smith 4 has an equal name but a lower id and is left out; Smith 9 passes on its own id;
    // Taylor passes on its name although its id is lower.
    return BREVALTO_NAMES_FROM_PLACE("Families", "Family_id", "Family_Name");
}

// A key can start the list at a name but not within a group of equal names. With Smith 4 and Smith
// 9, the key "Smith" gives both, while familyNamesFromPlaceStatement with id 9 starts at the
// second. Use the place to read on from a known record and the key for text someone typed. Both
// give the id and then the name, in the same order, so the same code can read either result by
// position. A key beyond the last name gives an empty list, which is no error.
const char* familyNamesFromKeyStatement() {
    // Families is read once and without an alias, so the bare column names in the order macro are
    // unambiguous here. The macro brings its own leading blank, which keeps par_From apart from
    // ORDER BY; without it the parameter's name would run into the keyword and the statement would
    // fail. The name declared in the PARAMETERS clause has to match the one in the condition, and
    // the caller has to set the parameter under that same name.
    return R"(PARAMETERS par_From Text; SELECT Family_id, Family_Name FROM Families WHERE Family_Name >= par_From)"
        BREVALTO_FAMILY_DETAILS_ORDER;
}

// The courses in the order of Qry_Order_Courses_Title, named in full: a
// title is unique as the engine compares text, and the id orders any tie
// all the same.
const char* courseTitlesFromPlaceStatement() {
    // Even where no two titles are equal, the id half of the macro's condition is needed: the
    // starting course has a title equal to its own, so it fails the ">" and gets in through its
    // id. With Ballet 5, Jazz 2 and Tap 1, and par_Id 2, Ballet fails on its title, Jazz passes
    // because 2 >= 2, and Tap passes on its title although 1 is less than 2. Without the id half
    // the list would start at Tap and miss the course on the screen.
    return BREVALTO_NAMES_FROM_PLACE("Courses", "Course_id", "Course_Title");
}

// The list starts at the first title at or after the key: with Ballet, Jazz and Tap, the key "J"
// gives Jazz and Tap, and "Z" gives no rows. Unlike Qry_Order_Courses_Title, which returns all
// courses and all their columns, this one gives the id and title alone and leaves out a course
// whose title is Null, because the comparison is then not true. The id comes first and the title
// second, as in courseTitlesFromPlaceStatement.
const char* courseTitlesFromKeyStatement() {
    // The second literal starts with a blank, which keeps "Courses" and "WHERE" apart once the two
    // are joined. The order is written out here and not taken from a shared macro, so it has to be
    // kept by hand in step with the one in BREVALTO_NAMES_FROM_PLACE. Should the two differ, a
    // list started from a typed title and one started from a course would run through the same
    // courses in different orders.
    return R"(PARAMETERS par_From Text; SELECT Course_id, Course_Title FROM Courses)"
        R"( WHERE Course_Title >= par_From ORDER BY Course_Title, Course_id)";
}

} // namespace datastore
