/*
 * Holds the SQL texts that define the database's tables and indexes and hands them out as data;
 * nothing here runs a statement. The texts are constants, grouped by step() into labelled steps
 * whose order matters, because a table can refer only to one that already exists. The steps of
 * tableSteps() come first and those of invoiceTableSteps() after them, since the invoice tables
 * refer to families, pupils, courses, exams and terms. joinIndexes() and the single create
 * functions give out further or repeated texts for use apart from the steps. Initialising this
 * unit also names the money columns to the engine, so a renamed column has to be changed there
 * too.
 */
#include "datastore/DB_Schema.h"

#include "datastore/DB_Build_Seams.h"
#include "platform/db/money.h"

namespace datastore::schema {

namespace {

// The compiler joins the adjacent literals into one statement, so the comma and the blank between
// two columns must stand inside the quotes, here and in the texts below. The table has no key and
// no constraint: the engine accepts a second row and Nulls in any column, and keeping to a single
// row is up to the code that writes it.
const char* const SysTab = "CREATE TABLE Sys_tab ("
                           "s_DB_Type BYTE, "
                           "s_Creation_Date DATE, "
                           "s_Backup_Date DATE, "
                           "s_Backup_filename TEXT, "
                           "s_Style_Type BYTE, "
                           "s_Filename_zrepfmt TEXT, "
                           "s_Filename_InvTerm TEXT, "
                           "s_Filename_InvAct TEXT, "
                           "s_Filename_CrsCost TEXT)";

// The engine numbers Family_id itself. Of the address, only Family_Address counts towards
// uniqueness: two families named Smith at "1 High Street" clash even if their Family_Address2
// differs, while the same name with another Family_Address is accepted.
const char* const Families = "CREATE TABLE Families ("
                             "Family_id COUNTER CONSTRAINT Family_PK PRIMARY KEY, "
                             "Family_Name TEXT, "
                             "Family_Address TEXT, "
                             "Family_Address2 TEXT, "
                             "Family_Address3 TEXT, "
                             "Family_Address4 TEXT, "
                             "Family_PostCode TEXT, "
                             "Family_Phone_1 TEXT, "
                             "Family_Phone_2 TEXT, "
                             "Family_Notes TEXT, "
                             "Family_Marker TEXT, "
                             "Family_Correspondence TEXT, "
                             "CONSTRAINT Family_Uniq UNIQUE (Family_Name, Family_Address))";

// Within a family the first name alone tells pupils apart. A second Anna in family 7 is refused
// even with another surname, while an Anna in family 8 is accepted. Pupil_Regn_Fee is text and not
// an amount, so the engine neither adds it up as money nor rounds it.
const char* const Pupils = "CREATE TABLE Pupils ("
                           "Pupil_id COUNTER CONSTRAINT Pupils_PK PRIMARY KEY, "
                           "Pupil_FirstName TEXT, "
                           "Pupil_SurName TEXT, "
                           "Pupil_Birthdate DATE, "
                           "Pupil_Startdate DATE, "
                           "Pupil_Gender TEXT(1), "
                           "Pupil_Family_Id LONG CONSTRAINT FKeyP REFERENCES Families (Family_id), "
                           "Pupil_Marker TEXT(10), "
                           "Pupil_Ref_Num TEXT, "
                           "Pupil_Ref_Num2 TEXT, "
                           "Pupil_Ref_Num3 TEXT, "
                           "Pupil_Ref_Num4 TEXT, "
                           "Pupil_Medical TEXT, "
                           "Pupil_E_Mail TEXT, "
                           "Pupil_Special_Needs TEXT, "
                           "Pupil_Notes TEXT, "
                           "Pupil_Regn_Fee TEXT, "
                           "Pupil_Ethnicity TEXT, "
                           "CONSTRAINT Pupil_Uniq UNIQUE (Pupil_Family_Id, Pupil_FirstName))";

// The reference to the pupil is also the primary key, so a pupil has at most one row.
// Pupil_Measure_Date is not part of the key: new measurements have to overwrite the old ones, and
// a second row for the same pupil on a later date is refused.
const char* const PupilSizes = "CREATE TABLE Pupil_Sizes ("
                               "Pupil_Id LONG CONSTRAINT FKeyPS REFERENCES Pupils (Pupil_id), "
                               "Pupil_Measure_Date DATE, "
                               "Pupil_Height SINGLE, "
                               "Pupil_Bust SINGLE, "
                               "Pupil_Waist SINGLE, "
                               "Pupil_Hip SINGLE, "
                               "Pupil_Girth SINGLE, "
                               "Pupil_Wrist SINGLE, "
                               "Pupil_Head SINGLE, "
                               "Pupil_Neck SINGLE, "
                               "Pupil_Ankle SINGLE, "
                               "Pupil_Shoulder_Wrist SINGLE, "
                               "Pupil_Shoulder_Waist SINGLE, "
                               "Pupil_Shoulder_Knee SINGLE, "
                               "Pupil_Shoulder_Ankle SINGLE, "
                               "Pupil_Waist_Knee SINGLE, "
                               "Pupil_Shoe TEXT, "
                               "Pupil_SoftShoe TEXT, "
                               "Pupil_HardShoe TEXT, "
                               "Pupil_Leotard TEXT, "
                               "Pupil_Dress1 TEXT, "
                               "Pupil_Dress2 TEXT, "
                               "Pupil_Dress3 TEXT, "
                               "Pupil_Dress4 TEXT, "
                               "Pupil_Dress5 TEXT, "
                               "Pupil_Dress6 TEXT, "
                               "Pupil_Dress_Notes TEXT, "
                               "CONSTRAINT Pupil_Sizes_PK PRIMARY KEY (Pupil_Id))";

// Two separate rules apply: a nickname may occur once in the whole table, and so may a pair of
// name and surname. A new teacher can therefore be refused for the nickname although the full name
// is new. Exams, courses and exam results refer to this table, so it is created before them.
const char* const Teachers = "CREATE TABLE Teachers ("
                             "Teacher_id COUNTER CONSTRAINT Teacher_PK PRIMARY KEY, "
                             "Teacher_Name TEXT, "
                             "Teacher_SurName TEXT, "
                             "Teacher_NickName TEXT CONSTRAINT Teacher_Nickname UNIQUE, "
                             "Teacher_Address TEXT, "
                             "Teacher_Phone1 TEXT, "
                             "Teacher_Phone2 TEXT, "
                             "Teacher_Ref1 TEXT, "
                             "Teacher_Ref2 TEXT, "
                             "Teacher_Exam_No SHORT, "
                             "Teacher_Description TEXT, "
                             "Teacher_Notes TEXT, "
                             "CONSTRAINT Teacher_Uniq UNIQUE (Teacher_Name, Teacher_SurName))";

// A row must pass two uniqueness tests, the title by itself and the combination of type, dance and
// level. With type 1, dance "Tap" and level 3 already present, a second such row is refused
// whatever its title. Exam_Price and Exam_Expenses are SINGLE and are not among the columns
// declared as office money, so that rounding does not reach them.
const char* const Exams =
    "CREATE TABLE Exams ("
    "Exam_id COUNTER CONSTRAINT Exams_PK PRIMARY KEY, "
    "Exam_Type BYTE, "
    "Exam_Title TEXT CONSTRAINT Exams_Title UNIQUE, "
    "Exam_Dance TEXT, "
    "Exam_Level SHORT, "
    "Exam_Duration SHORT, "
    "Exam_Price SINGLE, "
    "Exam_Expenses SINGLE, "
    "Exam_Notes TEXT, "
    "Exam_Notes_M TEXT, "
    "Exam_Grade TEXT, "
    "Exam_Faculty TEXT, "
    "Exam_Branch TEXT, "
    "Exam_Category TEXT, "
    "Exam_Teacher LONG CONSTRAINT FKeyExamT REFERENCES Teachers (Teacher_id), "
    "Exam_Marker TEXT, "
    "Exam_Description TEXT, "
    "CONSTRAINT Exams_Uniq UNIQUE (Exam_Type, Exam_Dance, Exam_Level))";

// The teacher is held twice: Course_Teacher is free text that the engine does not check, while
// Course_Teacher_id must match a row of Teachers or be Null. The start and end are text of at most
// nine characters, so the engine compares and sorts them as text and not as dates.
const char* const Courses =
    "CREATE TABLE Courses ("
    "Course_id COUNTER CONSTRAINT Courses_PK PRIMARY KEY, "
    "Course_Title TEXT CONSTRAINT Courses_Tile UNIQUE, "
    "Description TEXT, "
    "Lesson_Duration SHORT, "
    "Day_of_Week SHORT, "
    "Course_Time TIME, "
    "Course_Start_txt TEXT(9), "
    "Course_End_txt TEXT(9), "
    "Course_LessonPrice SINGLE, "
    "Course_Notes TEXT, "
    "Course_Teacher TEXT, "
    "Course_Type TEXT, "
    "Course_Suppressed BIT, "
    "Course_Cancelled BIT, "
    "Course_Location TEXT, "
    "Course_Teacher_id LONG CONSTRAINT FKeyCourseT REFERENCES Teachers (Teacher_id))";

// DISALLOW NULL makes this index a rule as well as an aid to searching: a course without a
// Day_of_Week is refused. The index is not unique, so many courses can share a day.
const char* const CoursesDay =
    "CREATE INDEX Courses_Day ON Courses (Day_of_Week) WITH DISALLOW NULL";

// A pupil can be registered once for a course: pupil 5 on course 2 is accepted the first time and
// refused the second. No cascade is declared on the references, so a pupil or course cannot be
// deleted while a register row still points to it.
const char* const RegisterCourses =
    "CREATE TABLE Register_Courses ("
    "Register_id COUNTER CONSTRAINT Register_PK PRIMARY KEY, "
    "Pupil_id LONG CONSTRAINT FKeyRCP REFERENCES Pupils (Pupil_id), "
    "Course_id LONG CONSTRAINT FKeyRCC REFERENCES Courses (Course_id), "
    "CONSTRAINT Register_Uniq UNIQUE (Pupil_id, Course_id))";

// The date is part of the unique key so that a pupil can take the same exam again on another day.
// The key compares the whole date value, and the time has a text column of its own; a time of day
// stored within Results_Date would make two entries for one day count as different.
const char* const ExamResults =
    "CREATE TABLE Exam_Results ("
    "Results_id COUNTER CONSTRAINT Results_PK PRIMARY KEY, "
    "Results_Pupil_id LONG CONSTRAINT FKeyERP REFERENCES Pupils (Pupil_id), "
    "Results_Exam_id LONG CONSTRAINT FKeyERE REFERENCES Exams (Exam_id), "
    "Results_Teacher_id LONG CONSTRAINT FKeyERT REFERENCES Teachers (Teacher_id), "
    "Results_Date DATETIME, "
    "Results_Time_txt TEXT, "
    "Results_Order SHORT, "
    "Results_Mark SHORT, "
    "Results_Grade TEXT, "
    "CONSTRAINT Results_Uniq UNIQUE (Results_Pupil_id, Results_Exam_id, Results_Date))";

// Results_Date stands last in the key Results_Uniq, which therefore cannot serve a search by date
// alone; this index can. It also refuses a result without a date.
const char* const ActivityDates =
    "CREATE INDEX Activity_Dates ON Exam_Results (Results_Date) WITH DISALLOW NULL";

// This index is not unique, because repeated attempts share pupil and exam. Results_Uniq already
// begins with the same two columns; what this one adds is the refusal of Nulls, since a reference
// by itself accepts a row whose pupil or exam is Null.
const char* const ResultsPe =
    "CREATE INDEX Results_PE ON Exam_Results (Results_Pupil_id, Results_Exam_id) "
    "WITH DISALLOW NULL";

// The date is the key, so a date carries one title, shared by whatever takes place then. It is not
// a reference to Exam_Results: a title can exist for a date without results, and deleting the
// results leaves it in place.
const char* const ActivityTitles = "CREATE TABLE Activity_Titles ("
                                   "ActT_Date DATETIME CONSTRAINT ActT_PK PRIMARY KEY, "
                                   "ActT_Title TEXT)";

// Neither a name nor a start date can be used for two terms. Term_End has no constraint, so the
// table itself does not compare it with the start or with other terms.
const char* const TermDates = "CREATE TABLE Term_Dates ("
                              "Term_Id COUNTER CONSTRAINT Term_PK PRIMARY KEY, "
                              "Term_Name TEXT CONSTRAINT Term_UniqName UNIQUE, "
                              "Term_Start DATETIME CONSTRAINT Term_UniqStart UNIQUE, "
                              "Term_End DATETIME)";

// One row holds the figures of one term for one day number; a second row for term 3 and day 2 is
// refused. The pair is a unique constraint and not a primary key.
const char* const NumberLessons =
    "CREATE TABLE Number_Lessons ("
    "Term_Id LONG CONSTRAINT FKeyNL1 REFERENCES Term_Dates (Term_Id), "
    "Day_Number SHORT, "
    "Num_Lessons SHORT, "
    "First_Date DATETIME, "
    "Last_Date DATETIME, "
    "Hols_Str TEXT, "
    "CONSTRAINT NumLess_UK UNIQUE (Term_Id, Day_Number))";

// The day itself is the key, so entering the same day off twice fails and code that adds a range
// of days must expect days already present.
const char* const Holidays = "CREATE TABLE Holidays ("
                             "Day_Off DATETIME CONSTRAINT Holidays_PK PRIMARY KEY)";

// stndrd_id is a plain number: the engine neither assigns it nor keeps it unique, so the writer
// has to. Several columns form numbered sets that must grow together: each Discount_n has its
// txt_Discount_n, for 1 to 8, and the six dress headings correspond in number to Pupil_Dress1 to
// Pupil_Dress6 in Pupil_Sizes.
const char* const StandardValues = "CREATE TABLE Standard_Values ("
                                   "stndrd_id LONG, "
                                   "School_Name TEXT, "
                                   "School_Principle TEXT, "
                                   "School_Address TEXT, "
                                   "School_Telephone TEXT, "
                                   "Cheque_Payments TEXT, "
                                   "Course_Payment_Details TEXT, "
                                   "Discounts TEXT, "
                                   "Notice_Period TEXT, "
                                   "Deflt_Course_Hourly_Rate SINGLE, "
                                   "Exam_Payment_Details TEXT, "
                                   "Exam_Arrival TEXT, "
                                   "Exam_Notices TEXT, "
                                   "Deflt_Exam_Hourly_Rate SINGLE, "
                                   "Show_Payment_Details TEXT, "
                                   "Show_Arrival TEXT, "
                                   "Show_Notices TEXT, "
                                   "Show_Cost_per_Pupil SINGLE, "
                                   "Outing_Payment_Details TEXT, "
                                   "Outing_Arrival TEXT, "
                                   "Outing_Notices TEXT, "
                                   "Competition_Payment_Details TEXT, "
                                   "Competition_Arrival TEXT, "
                                   "Competition_Notices TEXT, "
                                   "Spare_Payment_Details TEXT, "
                                   "Spare_Arrival TEXT, "
                                   "Spare_Notices TEXT, "
                                   "Discount_1 TEXT, txt_Discount_1 TEXT, "
                                   "Discount_2 TEXT, txt_Discount_2 TEXT, "
                                   "Discount_3 TEXT, txt_Discount_3 TEXT, "
                                   "Discount_4 TEXT, txt_Discount_4 TEXT, "
                                   "Discount_5 TEXT, txt_Discount_5 TEXT, "
                                   "Discount_6 TEXT, txt_Discount_6 TEXT, "
                                   "Discount_7 TEXT, txt_Discount_7 TEXT, "
                                   "Discount_8 TEXT, txt_Discount_8 TEXT, "
                                   "VAT_Type BYTE, "
                                   "VAT_Percent1 SINGLE, "
                                   "VAT_Percent2 SINGLE, "
                                   "VAT_Percent3 SINGLE, "
                                   "VAT_Percent4 SINGLE, "
                                   "VAT_Percent5 SINGLE, "
                                   "VAT_Percent6 SINGLE, "
                                   "VAT_Regn_Notice TEXT, "
                                   "VAT_Notice TEXT, "
                                   "VAT_Included TEXT, "
                                   "Pupil_Dress1_Heading TEXT, "
                                   "Pupil_Dress2_Heading TEXT, "
                                   "Pupil_Dress3_Heading TEXT, "
                                   "Pupil_Dress4_Heading TEXT, "
                                   "Pupil_Dress5_Heading TEXT, "
                                   "Pupil_Dress6_Heading TEXT)";

// Both unique constraints must hold for an invoice. With family 7, term 3 and a given reason on
// file, a second invoice with those three values is refused even if its activity date differs; in
// the same way family, activity date and reason cannot repeat under another term.
const char* const Invoices =
    "CREATE TABLE Invoices ("
    "Invoice_id COUNTER CONSTRAINT Invoices_PK PRIMARY KEY, "
    "Invoice_Family_Id LONG CONSTRAINT IKeyF REFERENCES Families (Family_id), "
    "Invoice_Term_Id LONG CONSTRAINT IKeyT REFERENCES Term_Dates (Term_Id), "
    "Invoice_Date DATE, "
    "Invoice_Activity_Date DATE, "
    "Invoice_Reason TEXT, "
    "Invoice_Notes TEXT, "
    "Invoice_Generated BYTE, "
    "CONSTRAINT Invoices_AUniq UNIQUE (Invoice_Family_Id, Invoice_Activity_Date, Invoice_Reason), "
    "CONSTRAINT Invoices_TUniq UNIQUE (Invoice_Family_Id, Invoice_Term_Id, Invoice_Reason))";

// IGNORE NULL leaves invoices without an activity date out of the index but still allows them,
// unlike the DISALLOW NULL indexes above, which would refuse such a row.
const char* const InvoicesActDate =
    "CREATE INDEX Invoices_Act_Date ON Invoices (Invoice_Activity_Date) WITH IGNORE NULL";

// The course and exam references may be Null, so a line need not name both, but an id that is
// given must exist. Nothing is unique apart from the line's own number, so one pupil and course
// can appear on several lines. Amount is declared as office money under the name
// "Invoice_Lines.Amount"; renaming the table or column here means changing that text too.
const char* const InvoiceLines =
    "CREATE TABLE Invoice_Lines ("
    "Invoice_Line_id COUNTER CONSTRAINT Invoice_Lines_PK PRIMARY KEY, "
    "Inv_Line_Inv_id LONG CONSTRAINT ILKeyI REFERENCES Invoices (Invoice_id), "
    "Inv_Line_Pupil_id LONG CONSTRAINT ILKeyP REFERENCES Pupils (Pupil_id), "
    "Inv_Line_Course_id LONG CONSTRAINT ILKeyC REFERENCES Courses (Course_id), "
    "Inv_Line_Exam_id LONG CONSTRAINT ILKeyE REFERENCES Exams (Exam_id), "
    "Inv_Line_Type BYTE, "
    "Description TEXT, "
    "Amount CURRENCY)";

// Receipt_Invoice_id is not unique, so an invoice can be paid in several parts, and what was
// received for it is the sum over its rows. Receipt_Amount is also named in the office money list.
const char* const Receipts =
    "CREATE TABLE Receipts ("
    "Receipt_id COUNTER CONSTRAINT Receipts_PK PRIMARY KEY, "
    "Receipt_Invoice_id LONG CONSTRAINT RcKeyI REFERENCES Invoices (Invoice_id), "
    "Receipt_Date DATE, "
    "Receipt_Amount CURRENCY, "
    "Receipt_Method TEXT, "
    "Receipt_Notes TEXT)";

// Like the other Tmp_ tables, this is an ordinary table: its rows stay in the file until they are
// deleted. While a row remains, its reference prevents the deletion of the term it names. There is
// no key, so the same term can be entered twice.
const char* const TmpTerms =
    "CREATE TABLE Tmp_Terms (Tmp_Term_id LONG CONSTRAINT TKeyT REFERENCES Term_Dates (Term_Id))";

const char* const TmpCourses =
    "CREATE TABLE Tmp_Courses (Tmp_Course_id LONG CONSTRAINT TKeyC REFERENCES Courses (Course_id))";

// Tmp_Activity_id refers to Exams; there is no separate table of activities. The date goes with it
// because an exam can be held on several days, as in Exam_Results.
const char* const TmpActivities =
    "CREATE TABLE Tmp_Activities ("
    "Tmp_Activity_id LONG CONSTRAINT TKeyA REFERENCES Exams (Exam_id), "
    "Tmp_Date DATE)";

// The two references are checked separately, and the engine does not test that the pupil belongs
// to the family. Code that fills the table must take both ids from the same row of Pupils.
const char* const TmpPupils =
    "CREATE TABLE Tmp_Pupils ("
    "Tmp_Pupil_id LONG CONSTRAINT TKeyP REFERENCES Pupils (Pupil_id), "
    "Tmp_Family_id LONG CONSTRAINT TKeyF REFERENCES Families (Family_id))";

const char* const TmpInvoices =
    "CREATE TABLE Tmp_Invoices ("
    "Tmp_Invoice_id LONG CONSTRAINT TKeyI REFERENCES Invoices (Invoice_id))";

// The primary key allows one cost for a course in a term and refuses a Null in either column.
// Working the costs out again therefore means updating or first deleting the old rows, since
// inserting course 2 and term 3 again fails.
const char* const TmpCourseCosts =
    "CREATE TABLE Tmp_CourseCosts ("
    "Tmp_Course_id LONG CONSTRAINT TCCKeyC REFERENCES Courses (Course_id), "
    "Tmp_Term_id LONG CONSTRAINT TCCKeyT REFERENCES Term_Dates (Term_Id), "
    "Tmp_Cost CURRENCY, "
    "CONSTRAINT TCC_Primary PRIMARY KEY (Tmp_Course_id, Tmp_Term_id))";

// The school's money: what it bills (an invoice line's amount, a course's
// cost for a term) and what it receives. The engine stores every amount a
// statement, stored query or script works out for them rounded to the
// office's money unit, so that an invoice's printed lines add up to its
// printed total and a receipt of that total settles it.
[[maybe_unused]] const bool officeMoneyDeclared =
    (db::setOfficeMoneyColumns({QStringLiteral("Invoice_Lines.Amount"),
                                QStringLiteral("Receipts.Receipt_Amount"),
                                QStringLiteral("Tmp_CourseCosts.Tmp_Cost")}),
     true);

// Indexes that no rule needs but the stored queries' joins do: without them
// a join walks a whole table for each row it starts from, and a query grows
// with the square of the school. An index changes no query's result.
//
// Qry_Check_Courses_Invoiced pairs each registration with the invoice lines
// of its pupil and course; the references index the pupil and the course
// apart, so the pair needs an index of its own.
const char* const InvLinesPupilCourse = "CREATE INDEX Inv_Lines_Pupil_Course ON Invoice_Lines "
                                        "(Inv_Line_Pupil_id, Inv_Line_Course_id)";

// A course's register (Qry_Select_Pupil_on_Course and the other readings by
// course) is found through the course's reference, but each of its rows then
// has to be fetched from the table for its pupil, a page a row, since a
// course's pupils were registered at different times. With the pupil in the
// index the register is read from the index alone; the row's key comes
// before the pupil so that a course's rows are met in the order the
// reference gives them, and no reading of them changes its order.
const char* const RegisterByCourse = "CREATE INDEX Register_By_Course ON Register_Courses "
                                     "(Course_id, Register_id, Pupil_id)";

// Statements keep the order in which they are listed, so a table must stand before its own
// indexes. The texts are read as Latin-1, so a character outside that set would not survive the
// conversion.
SchemaStep step(const char* label, std::initializer_list<const char*> statements) {
    SchemaStep s;
    s.label = QString::fromLatin1(label);
    for (const char* statement : statements) {
        s.statements << QString::fromLatin1(statement);
    }
    // This comes after the loop because the seam receives the finished list with its label, and
    // whatever it returns replaces that list. The label is thus an input as well as a name:
    // changing one changes what the seam is asked for.
    s.statements = seams::schemaStepStatements(s.label, s.statements);
    return s;
}

} // namespace

// The order follows the references: Families before Pupils, Pupils before Pupil_Sizes, Teachers
// before Exams and Courses, these before Exam_Results, and Term_Dates before Number_Lessons. A new
// table belongs after the tables it refers to. Each call builds the list afresh, so the seam is
// consulted every time.
std::vector<SchemaStep> tableSteps() {
    return {
        step("Sys table", {SysTab}),
        step("Families", {Families}),
        step("Pupils", {Pupils}),
        step("Pupil_Sizes", {PupilSizes}),
        step("Teachers", {Teachers}),
        step("Exams", {Exams}),
        step("Courses", {Courses, CoursesDay}),
        step("Register_Courses", {RegisterCourses}),
        step("Exam_Results", {ExamResults, ActivityDates, ResultsPe}),
        step("Activity_Titles", {ActivityTitles}),
        step("Term_Dates", {TermDates}),
        step("Number_Lessons", {NumberLessons}),
        step("Holidays", {Holidays}),
        step("Standard_Values", {StandardValues}),
    };
}

// These steps need the tables of tableSteps() to exist. Among themselves, Invoices has to precede
// its index, Invoice_Lines, Receipts and Tmp_Invoices. The list is read left to right, then down.
// The index on Invoices is a step of its own with its own label, unlike the indexes of Courses and
// Exam_Results, which share their table's step.
std::vector<SchemaStep> invoiceTableSteps() {
    return {
        step("Invoice table", {Invoices}),      step("Invoice table index", {InvoicesActDate}),
        step("Invoice Lines", {InvoiceLines}),  step("Receipts", {Receipts}),
        step("TmpTerms", {TmpTerms}),           step("TmpCourses", {TmpCourses}),
        step("TmpActivities", {TmpActivities}), step("TmpPupils", {TmpPupils}),
        step("TmpInvoices", {TmpInvoices}),     step("TmpCourseCosts", {TmpCourseCosts}),
    };
}

// Neither step list contains these indexes, so a caller that runs only the steps has not created
// them. Each entry gives the table, index name and columns beside the statement that creates them;
// the two forms are written separately and must agree, including the order of the columns. The
// statements do not pass through the seam.
std::vector<JoinIndex> joinIndexes() {
    return {
        {QStringLiteral("Invoice_Lines"),
         QStringLiteral("Inv_Lines_Pupil_Course"),
         {QStringLiteral("Inv_Line_Pupil_id"), QStringLiteral("Inv_Line_Course_id")},
         QString::fromLatin1(InvLinesPupilCourse)},
        {QStringLiteral("Register_Courses"),
         QStringLiteral("Register_By_Course"),
         {QStringLiteral("Course_id"), QStringLiteral("Register_id"), QStringLiteral("Pupil_id")},
         QString::fromLatin1(RegisterByCourse)},
    };
}

// Gives the same constant as the "Teachers" step, so the two cannot drift apart, but as written
// and without the seam. The same holds for the four functions below.
QString createTeachers() {
    return QString::fromLatin1(Teachers);
}
// The table refers to no other, so the statement can run in a database whatever other tables it
// has.
QString createActivityTitles() {
    return QString::fromLatin1(ActivityTitles);
}
// Pupils must already exist when this runs, because the table's key refers to it.
QString createPupilSizes() {
    return QString::fromLatin1(PupilSizes);
}
// Exam_Results must exist first. Because the index disallows Nulls, it cannot be created over rows
// that lack a date; these have to be dealt with beforehand.
QString createActivityDatesIndex() {
    return QString::fromLatin1(ActivityDates);
}
// As with the date index, existing rows of Exam_Results must have both a pupil and an exam before
// this can succeed. Rows that repeat the same pair are no obstacle.
QString createResultsPeIndex() {
    return QString::fromLatin1(ResultsPe);
}

} // namespace datastore::schema
