/*
 * Shows and edits one pupil together with the pupil's family, sizes, courses, exams, festivals and
 * invoices. Moving to a row first remembers the pupil and family columns as shown, then fills the
 * lists that depend on the pupil, so later writes can be compared with what the user saw. Edits
 * are tracked by three flags, for family, pupil and sizes, which the leave checks raise and
 * Drop_Changes lowers. A blank pupil or family id box together with its raised flag means that a
 * new record is being added, and many branches rest on that pairing. Typing a family name can pick
 * a stored family, rename the present one or start a new one. The invoice and receipt screens
 * receive their ids through globals set just before the change of screen.
 */
#include "people/frm_Pupil.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "people/pupilrules.h"
#include "people/pupilsizes.h"
#include "people/pupilsizesstore.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/textdirection.h"
#include "screenkit/ondemandlist.h"
#include "screenkit/recordscreen.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

BREVALTO_REGISTER_SCREEN(frm_Pupil);

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Module = QStringLiteral("fpupils");

using people::pupilsizes::SizeKind;
using people::pupilsizes::SizeRows;

const char* const DressHeadings[6] = {"Pupil_Dress1_Heading", "Pupil_Dress2_Heading",
                                      "Pupil_Dress3_Heading", "Pupil_Dress4_Heading",
                                      "Pupil_Dress5_Heading", "Pupil_Dress6_Heading"};

using people::blank;
using people::readsAs;
using people::textValue;

// Family name in capitals, then the first name, then a differing surname in brackets: "Smith",
// "Anna" and "Jones" give "SMITH Anna (Jones)". A null or blank surname leaves out the brackets
// and gives "SMITH Anna".
QString displayName(const QString& family, const QString& first, const db::Value& surname) {
    QString name = family.toUpper() + QLatin1Char(' ') + first;
    if (!surname.isNull()) {
        const QString s = surname.toString();
        if (!blank(s))
            name += QStringLiteral(" (") + s + QLatin1Char(')');
    }
    return name;
}

// The columns that the save of a family and of a pupil write, and so the
// ones it checks against the row as shown.
const std::initializer_list<const char*> FamilyColumns = {
    "Family_Name",     "Family_Address",  "Family_Address2",      "Family_Address3",
    "Family_Address4", "Family_PostCode", "Family_Phone_1",       "Family_Phone_2",
    "Family_Notes",    "Family_Marker",   "Family_Correspondence"};
// Pupil_Family_Id belongs here, so the remembered row also holds which family the pupil was in
// when shown.
const std::initializer_list<const char*> PupilColumns = {
    "Pupil_FirstName", "Pupil_SurName",  "Pupil_Birthdate",     "Pupil_Startdate", "Pupil_Gender",
    "Pupil_Marker",    "Pupil_Ref_Num",  "Pupil_Ref_Num2",      "Pupil_Ref_Num3",  "Pupil_Ref_Num4",
    "Pupil_Medical",   "Pupil_E_Mail",   "Pupil_Special_Needs", "Pupil_Notes",     "Pupil_Regn_Fee",
    "Pupil_Ethnicity", "Pupil_Family_Id"};

// A pending-change question's text, shared by Exit and the hand-over.
QString unsavedQuestion() {
    return QStringLiteral("You have made changes that") +
           QStringLiteral(" have not been stored in the database.") + CrLf +
           QStringLiteral("Do you wish to save the changes?");
}

} // namespace

// --- Small helpers -------------------------------------------------------------------

void frm_Pupil::showTab(int index) {
    SSTab1->setCurrentIndex(index);
}

// Blank text, or text with other characters in it, is not numeric, so this also serves as the test
// for "there is a stored record".
bool frm_Pupil::isNumericId(const QLineEdit* box) const {
    bool ok = false;
    box->text().trimmed().toInt(&ok);
    return ok;
}

// Gives 0 for text that is no whole number, which looks the same as a stored 0; test with
// isNumericId first where that matters.
std::int32_t frm_Pupil::idOf(const QLineEdit* box) const {
    return box->text().trimmed().toInt();
}

// Element 1 leads to invoices and element 2 to receipts, the same numbering that
// cmd_Invoice_Receipt_Click uses to choose its target.
void frm_Pupil::updateHandOverCommands() {
    cmd_Invoice_Receipt[1]->setEnabled(frame::isScreenRegistered(QStringLiteral("frm_Invoices")));
    cmd_Invoice_Receipt[2]->setEnabled(frame::isScreenRegistered(QStringLiteral("frm_Receipts")));
}

// With FromScreen set, rs is not touched and may be null. The surname box then gives a value that
// is empty rather than null, and it is the blank test in displayName that leaves out the brackets.
QString frm_Pupil::Make_Display_Name(const db::Recordset* rs, bool FromScreen) const {
    if (FromScreen)
        return displayName(txt_Family_Name->text(), txt_First_Name->text(),
                           db::Value(txt_Alt_Surname->text()));
    return displayName(rs->field(QStringLiteral("Family_Name")).toString(),
                       rs->field(QStringLiteral("Pupil_FirstName")).toString(),
                       rs->field(QStringLiteral("Pupil_SurName")));
}

// --- Loading and unloading ---------------------------------------------------------

void frm_Pupil::Load_Extra() {
    ui::setBackColour(SSTab1, Glob_Form_BackColour);
    for (QWidget* w :
         {static_cast<QWidget*>(Opt_Male), static_cast<QWidget*>(Opt_Female),
          static_cast<QWidget*>(Chk_Hidden), static_cast<QWidget*>(chk_Show_Outstanding)})
        ui::setBackColour(w, Glob_Form_BackColour);
    showTab(0);
}

// Prepares the parts that Display_Pupil and showEmptyLists rely on. The steps are kept in a table
// with a text each, so that an error report can tell which one failed.
void frm_Pupil::Setup_Extra() {
    // Opens a query with id 0 to get a record set that has the right columns for a grid while no
    // pupil is shown.
    const auto emptyList = [](const QString& query, const QString& parameter,
                              db::RecordsetType type) {
        db::QueryDef q = DB_Database->queryDef(query);
        q.setParameter(parameter, db::Value::fromLong(0));
        return q.openRecordset(type);
    };
    const struct {
        const char* text;
        std::function<void()> step;
    } steps[] = {
        {"following the pupils",
         [this] {
             // Every save and delete reads the pupils again from their first
             // rows (Refresh_Navigation): the rows not read yet need not be
             // read before the write, only if still wanted after it, as the
             // file then stands.
             if (data_Navigation->isOpen())
                 data_Navigation->recordset()->followWrites(QStringLiteral("Pupil_id"));
         }},
        {"starting data sources",
         [this] {
             // The record source text stays empty because Display_Pupil opens the queries itself
             // and hands over the finished record sets.
             for (data::RecordSource* s : {Data_Exams_Taken, Data_Festivals, Data_Courses_Taken,
                                           Data_Accounts, data_Sizes}) {
                 s->setDatabaseName(DB_Database_Name);
                 s->setRecordSource(QString());
                 s->setRecordsetType(data::vbRSTypeSnapShot);
                 s->setReadOnly(true);
             }
         }},
        {"starting empty record sets",
         [this, &emptyList] {
             const auto snap = db::RecordsetType::Snapshot;
             // These are kept for the life of the screen and only lent out as clones, so clearing
             // the screen needs no new query.
             rs_Empty_Exams = emptyList(QStringLiteral("Qry_Select_Pupil_Exam_Details"),
                                        QStringLiteral("par_Pupil_id"), snap);
             rs_Empty_Courses = emptyList(QStringLiteral("Qry_Select_Pupil_Courses"),
                                          QStringLiteral("par_Pupil_id"), snap);
             rs_Empty_Festivals = emptyList(QStringLiteral("Qry_Select_Pupil_Festival_Details"),
                                            QStringLiteral("par_Pupil_id"), snap);
             rs_Empty_Accounts = emptyList(QStringLiteral("Qry_Select_Family_Invoices"),
                                           QStringLiteral("par_Family_id"), snap);
             rs_Empty_Sizes = emptyList(QStringLiteral("Qry_Select_Pupil_Sizes"),
                                        QStringLiteral("par_Pupil_id"), db::RecordsetType::Dynaset);
         }},
        {"starting DBGrids",
         [this] {
             const QString date = Glob_Formats.Fmt_Date;
             DBGrid_Exams_Taken->setColumns({
                 {QStringLiteral("Title"), QStringLiteral("Exam_Title"), QString(), true, true,
                  3000},
                 {QStringLiteral("Date"), QStringLiteral("Results_Date"), date, true, true, 1560},
                 {QStringLiteral("Mark"), QStringLiteral("Results_Mark"), QString(), true, true,
                  1080},
             });
             DBGrid_Festivals->setColumns({
                 {QStringLiteral("Festival"), QStringLiteral("Activity_Title"), QString(), true,
                  true, 2880},
                 {QStringLiteral("Date"), QStringLiteral("Results_Date"), date, true, true, 1560},
                 {QStringLiteral("Title"), QStringLiteral("Exam_Title"), QString(), true, true,
                  2520},
                 {QStringLiteral("Mark"), QStringLiteral("Results_Mark"), QString(), true, true,
                  1080},
             });
             DBGrid_Accounts->setColumns({
                 {QStringLiteral("Invoice Date"), QStringLiteral("Invoice_Date"), date, true, true,
                  1440},
                 {QStringLiteral("Reason"), QStringLiteral("Invoice_Reason"), QString(), true, true,
                  1320},
                 {QStringLiteral("Invoice Total"), QStringLiteral("Owed"),
                  QStringLiteral("Currency"), true, true, 1380},
                 {QStringLiteral("Received"), QStringLiteral("Paid"), QStringLiteral("Currency"),
                  true, true, 1140},
             });
         }},
    };
    // The handler sits inside the loop, so a step that fails is reported and the later steps still
    // run. What it should have made may then be missing, which is why showEmptyLists tests its
    // record sets for null.
    for (const auto& s : steps) {
        try {
            s.step();
        } catch (const std::exception& e) {
            reportUnexpected(e, QStringLiteral("Setup_Controls - ") + QString::fromLatin1(s.text));
        }
    }
}

void frm_Pupil::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box leaves as Exit does, so the screen that opened this one
    // comes back and a pending edit is asked about.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
    // The pattern's own handling runs only if leaving was not cancelled, for instance by an answer
    // to the question about unsaved changes.
    if (!Cancel)
        RecordScreen::Form_QueryUnload(Cancel, UnloadMode);
}

void frm_Pupil::Close_Extra() {
    for (data::RecordSource* s :
         {Data_Courses_Taken, Data_Exams_Taken, Data_Festivals, Data_Accounts})
        s->close();
}

// The default labels "Dress 1 :" to "Dress 6 :" go in first and a stored heading replaces its own
// label only if it has text. A heading "Hat" gives "Hat :", while a missing row or a blank heading
// keeps the default.
void frm_Pupil::Setup_Sizes() {
    try {
        for (int i = 0; i < 6; ++i)
            DressLabels[std::size_t(i)]->setText(QStringLiteral("Dress %1 :").arg(i + 1));
        std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
            QStringLiteral("SELECT * FROM Standard_Values WHERE stndrd_id = ") +
                QStringLiteral("1"),
            db::RecordsetType::ForwardOnly);
        if (!rs->eof()) {
            for (int i = 0; i < 6; ++i) {
                const db::Value heading = rs->field(QString::fromLatin1(DressHeadings[i]));
                if (!heading.isNull() && !blank(heading.toString()))
                    DressLabels[std::size_t(i)]->setText(heading.toString() + QStringLiteral(" :"));
            }
        }
        rs->close();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Sizes"), true);
    }
}

// --- Showing a pupil ---------------------------------------------------------------

QString frm_Pupil::Row_Name() const {
    return Make_Display_Name(data_Navigation->recordset(), false);
}

// Each call opens a new record set, and the caller owns it until it passes it to a data source. As
// a snapshot it does not follow later writes, so a list has to be opened again after a change, as
// cmd_Reg_Delete_Click does.
std::unique_ptr<db::Recordset> frm_Pupil::openTabList(const QString& query,
                                                      const QString& parameter, std::int32_t id) {
    db::QueryDef q = DB_Database->queryDef(query);
    q.setParameter(parameter, db::Value::fromLong(id));
    return q.openRecordset(db::RecordsetType::Snapshot);
}

void frm_Pupil::Reposition_Extra() {
    // Comes first, so the row is remembered even if filling the lists fails part way.
    rememberShownRows();
    Display_Pupil();
}

// Empties everything before looking for a row, so with no current row there is no old pupil left
// to compare with; the ids are then 0 and the rows empty.
void frm_Pupil::rememberShownRows() {
    shownPupil_.clear();
    shownFamily_.clear();
    shownPupilId_ = shownFamilyId_ = 0;
    if (!data_Navigation->hasCurrentRow())
        return;
    const db::Recordset& row = *data_Navigation->recordset();
    shownPupil_ = datastore::shownRow(row, PupilColumns);
    shownPupilId_ = row.field(QStringLiteral("Pupil_id")).toLong();
    rememberShownFamily(row);
}

// Split off because Display_Family also needs it: once another family is chosen for the pupil,
// that family's row is the one to compare with.
void frm_Pupil::rememberShownFamily(const db::Recordset& row) {
    shownFamily_ = datastore::shownRow(row, FamilyColumns);
    shownFamilyId_ = row.field(QStringLiteral("Family_id")).toLong();
}

void frm_Pupil::Display_Pupil() {
    // Dropped before anything can fail, so the sizes of the previous pupil are never taken for
    // those of this one.
    shownSizes_.reset();
    try {
        if (!data_Navigation->hasCurrentRow())
            return;
        const auto showDate = [this](QLineEdit* box, const QString& column) {
            const db::Value v = data_Navigation->field(column);
            box->setText(v.isNull() ? QString() : data::formatValue(v, Glob_Formats.Fmt_Long_Date));
            // Text set by the program must not count as an edit, or leaving the box would raise
            // Pupil_Changed through checkPupilSideLeave.
            data::setDataChanged(box, false);
            return v;
        };
        const db::Value born = showDate(txt_BirthDate, QStringLiteral("Pupil_Birthdate"));
        // Without a birth date the age boxes are emptied, so they do not keep the age of the pupil
        // shown before.
        if (born.isNull()) {
            txt_Age_Years->clear();
            txt_Age_Months->clear();
        } else {
            Display_Age(born.toQDate());
        }
        showDate(txt_StartDate, QStringLiteral("Pupil_Startdate"));
        Show_Gender();

        const std::int32_t pupil = data_Navigation->field(QStringLiteral("Pupil_id")).toLong();
        const db::Value familyValue = data_Navigation->field(QStringLiteral("Pupil_Family_id"));
        // A pupil without a family is looked up with family id 0, so the invoice list is still
        // replaced and does not keep the former family's rows.
        const std::int32_t family = familyValue.isNull() ? 0 : familyValue.toLong();
        Data_Exams_Taken->setRecordset(openTabList(QStringLiteral("Qry_Select_Pupil_Exam_Details"),
                                                   QStringLiteral("par_Pupil_id"), pupil));
        Data_Festivals->setRecordset(
            openTabList(QStringLiteral("Qry_Select_Pupil_Festival_Details"),
                        QStringLiteral("par_Pupil_id"), pupil));
        std::unique_ptr<db::Recordset> courses = openTabList(
            QStringLiteral("Qry_Select_Pupil_Courses"), QStringLiteral("par_Pupil_id"), pupil);
        // Has to be read before the next statement, which moves the record set away and leaves
        // courses null.
        cmd_Reg_Delete->setEnabled(!courses->eof());
        Data_Courses_Taken->setRecordset(std::move(courses));
        Data_Accounts->setRecordset(openTabList(
            chk_Show_Outstanding->isChecked() ? QStringLiteral("Qry_Select_Family_Invoices_Unpaid")
                                              : QStringLiteral("Qry_Select_Family_Invoices_All"),
            QStringLiteral("par_Family_id"), family));
        // The old marks belong to the replaced record set. The first invoice is then selected, so
        // the invoice and receipt commands have a row to work with straight away.
        DBGrid_Accounts->clearSelBookmarks();
        if (DBGrid_Accounts->rowCount() > 0)
            DBGrid_Accounts->addSelBookmark(DBGrid_Accounts->rowBookmark(0));
        data_Sizes->setRecordset(openTabList(QStringLiteral("Qry_Select_Pupil_Sizes"),
                                             QStringLiteral("par_Pupil_id"), pupil));
        // Read back from data_Sizes, which now owns the record set.
        shownSizes_ = people::pupilsizes::shownSizes(*data_Sizes->recordset());
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display_Pupil"));
    }
}

void frm_Pupil::chk_Show_Outstanding_Click() {
    // The choice between the unpaid and the full invoice query is made in Display_Pupil, so the
    // list is rebuilt by running that again.
    Display_Pupil();
}

// Counts whole years and whole months. Born 20 May 2010 and seen on 10 March 2024: 14 years by the
// calendar, less 1 because March is before May, and 12 - 5 + 3 = 10 months, less 1 because the
// 10th is before the 20th, giving 13 years 9 months. A birth date after today is not ruled out
// here.
void frm_Pupil::ageOn(const QDate& BirthDate, const QDate& Today, int& Years, int& Months) {
    const int by = BirthDate.year(), bm = BirthDate.month(), bd = BirthDate.day();
    const int ty = Today.year(), tm = Today.month(), td = Today.day();
    Years = ty - by;
    if (tm == bm) {
        // The birthday falls later in this same month, so the last year is not complete: born 20
        // May 2010 and seen on 10 May 2024 gives 13 years 11 months.
        if (td < bd) {
            Years -= 1;
            Months = 11;
        } else {
            Months = 0;
        }
    } else if (tm > bm) {
        Months = tm - bm;
        // The current month has not reached the day of birth yet. Born 20 March and seen on 10 May
        // gives 2 - 1 = 1 month; the difference is at least 1 here, so the result cannot fall
        // below 0.
        if (td < bd)
            Months -= 1;
    } else {
        Months = 12 - bm + tm;
        Years -= 1;
        if (td < bd)
            Months -= 1;
    }
}

void frm_Pupil::Display_Age(const QDate& BirthDate) {
    try {
        int years = 0, months = 0;
        ageOn(BirthDate, QDate::currentDate(), years, months);
        txt_Age_Years->setText(QString::number(years));
        txt_Age_Months->setText(QString::number(months));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display Age"));
    }
}

// Turns the stored code into the option buttons, the tick box and the coloured shape. It is the
// reverse of gender_Click, so the two have to agree on the codes.
void frm_Pupil::Show_Gender() {
    // Setting the buttons below can set off their click handling; the flag makes gender_Click
    // return, so the code is not written back from a half-set group.
    Setting_Gender = true;
    const QString g = txt_Gender->text();
    constexpr qint32 Blue = 0x02FFC0C0, Pink = 0x02FFC0FF, Yellow = 0x0000FFFF;
    const struct {
        const char* code;
        bool male, hidden;
    } codes[] = {{"M", true, false}, {"F", false, false}, {"b", true, true}, {"g", false, true}};
    bool known = false;
    for (const auto& c : codes) {
        // Case counts: "M" and "F" are the plain codes, "b" and "g" the hidden ones, and a small
        // "m" is not known.
        if (g == QLatin1String(c.code)) {
            known = true;
            Chk_Hidden->setChecked(c.hidden);
            Shape_Gender->setFill(c.male ? Blue : Pink, c.hidden ? 7 : 0);
            (c.male ? Opt_Male : Opt_Female)->setChecked(true);
        }
    }
    // An empty or unknown code changes only the shape; the option buttons and the tick box stay as
    // they were.
    if (!known)
        Shape_Gender->setFill(Yellow, 7);
    Setting_Gender = false;
}

// Fills the family side from the stored row without touching the pupil boxes. If the family is not
// found, the error is reported and the boxes keep what they held.
void frm_Pupil::Display_Family(std::int32_t FamilyId) {
    try {
        db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Select_Family_Details_By_id"));
        q.setParameter(QStringLiteral("par_Family_id"), db::Value::fromLong(FamilyId));
        std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::ForwardOnly);
        if (rs->eof()) {
            rs->close();
            Glob_Handle_Error(Err_Data_Missing,
                              QStringLiteral("Unexpected error - couldn't find family"), 64, Module,
                              QStringLiteral("Display_Family"));
            return;
        }
        txt_Family_id->setText(rs->field(QStringLiteral("Family_id")).toString());
        // The family now on the screen becomes the one that a later save is compared with, in
        // place of the family read with the pupil.
        rememberShownFamily(*rs);
        // Matched to familyBoxes_ by position, so the order here must be the order of the boxes.
        // The loop runs to the number of boxes, which therefore must not exceed the eleven names.
        const char* const columns[] = {
            "Family_Name",           "Family_Address",  "Family_Address2", "Family_Address3",
            "Family_Address4",       "Family_PostCode", "Family_Phone_1",  "Family_Phone_2",
            "Family_Correspondence", "Family_Notes",    "Family_Marker"};
        for (int i = 0; i < familyBoxes_.size(); ++i)
            familyBoxes_[i]->setText(rs->field(QString::fromLatin1(columns[i])).toString());
        rs->close();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display_Family"));
    }
}

// Hands out clones, so the data sources can replace or close theirs while the originals stay for
// the next time. If an original could not be opened, the source gets null instead.
void frm_Pupil::showEmptyLists() {
    Data_Exams_Taken->setRecordset(rs_Empty_Exams ? rs_Empty_Exams->clone() : nullptr);
    Data_Festivals->setRecordset(rs_Empty_Festivals ? rs_Empty_Festivals->clone() : nullptr);
    Data_Courses_Taken->setRecordset(rs_Empty_Courses ? rs_Empty_Courses->clone() : nullptr);
    Data_Accounts->setRecordset(rs_Empty_Accounts ? rs_Empty_Accounts->clone() : nullptr);
    data_Sizes->setRecordset(rs_Empty_Sizes ? rs_Empty_Sizes->clone() : nullptr);
    shownSizes_.reset();
    // No course is listed, so there is nothing to take the pupil off.
    cmd_Reg_Delete->setEnabled(false);
}

void frm_Pupil::Clear_Pupil() {
    try {
        // The gender box is left out because it gets a value below; emptied, it would be drawn as
        // an unknown code.
        for (QLineEdit* box : pupilBoxes_)
            if (box != txt_Gender)
                box->clear();
        txt_Age_Years->clear();
        txt_Age_Months->clear();
        txt_Gender->setText(QStringLiteral("F"));
        showEmptyLists();
        for (QLineEdit* box : TextArr)
            box->clear();
        // Comes last, because setting the gender may run the change tracking and colour its box;
        // this takes the colour off again.
        Clear_Pupil_Highlights();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Clear_Pupil"));
    }
}

void frm_Pupil::Clear_Family() {
    try {
        // A blank id is what marks the family as not stored, so after this call the screen holds
        // no family or a new one.
        txt_Family_id->clear();
        for (QLineEdit* box : familyBoxes_)
            box->clear();
        Clear_Family_Highlights();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Clear_Family"));
    }
}

void frm_Pupil::Clear_All() {
    Clear_Family();
    Clear_Pupil();
}

void frm_Pupil::Clear_Pupil_Highlights() {
    for (QLineEdit* box : pupilBoxes_)
        ui::setBackColour(box, ClearColour);
    // The ticks in the list of added courses are this list's form of highlight, so they go along
    // with the colours.
    for (int i = 0; i < lst_Courses_Added->count(); ++i)
        lst_Courses_Added->item(i)->setCheckState(Qt::Unchecked);
    for (QLineEdit* box : TextArr)
        ui::setBackColour(box, ClearColour);
}

void frm_Pupil::Clear_Family_Highlights() {
    for (QLineEdit* box : familyBoxes_)
        ui::setBackColour(box, ClearColour);
}

// Locking also turns off change tracking for these boxes, because Check_lostfocus_Family returns
// at once for a read-only box.
void frm_Pupil::Lock_Family(bool Locked) {
    for (QLineEdit* box : familyDetailBoxes_)
        box->setReadOnly(Locked);
}

// --- Change tracking ---------------------------------------------------------------

void frm_Pupil::Check_lostfocus_Family(QLineEdit* Box) {
    try {
        // A locked box cannot have been edited, so it must neither raise the flag nor bring up the
        // message.
        if (Box->isReadOnly())
            return;
        // With a change already under way, only the colour is left to decide. In a new family,
        // which has no id, a box with text in it is coloured; in a stored family, a box that
        // differs from the record.
        if (Family_Changed) {
            const bool show =
                blank(txt_Family_id->text()) ? !blank(Box->text()) : data::isDataChanged(Box);
            if (show)
                ui::setBackColour(Box, ChangedColour);
        } else if (blank(txt_Family_id->text())) {
            // No family is shown and none is being added, so the text typed has no record to go
            // to; the flag stays down.
            noRecordToEdit(QStringLiteral("There is no family to edit. "));
        } else if (data::isDataChanged(Box)) {
            // First edit of a stored family. From here on the screen counts as having changes
            // pending.
            Family_Changed = true;
            ui::setBackColour(Box, ChangedColour);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Check_lostfocus_Family"));
    }
}

void frm_Pupil::Check_lostfocus_Pupil(QLineEdit* Box) {
    checkPupilSideLeave(Box, Pupil_Changed, false, QStringLiteral("Check_lostfocus_Pupil"));
}

// Passes Pupil_Changed as Adding, so the missing pupil id of a pupil just being added does not
// bring up the message.
void frm_Pupil::Check_lostfocus_Sizes(QLineEdit* Box) {
    // A sizes edit may start while a new pupil is being added.
    checkPupilSideLeave(Box, Sizes_Changed, Pupil_Changed, QStringLiteral("Check_lostfocus_Sizes"));
}

// Shared by the pupil and the sizes boxes; Flag is a reference to the one that belongs to the box.
// A first edit raises it, unless there is neither a stored pupil nor one being added. proc only
// names the caller in an error report.
void frm_Pupil::checkPupilSideLeave(QLineEdit* Box, bool& Flag, bool Adding, const QString& proc) {
    try {
        if (!data::isDataChanged(Box))
            return;
        if (Flag) {
            // For a new pupil, a box left blank gets no colour; for a stored one the emptied box
            // is itself a change and does.
            if (!blank(txt_Pupil_id->text()) || !blank(Box->text()))
                ui::setBackColour(Box, ChangedColour);
        } else if (!Adding && blank(txt_Pupil_id->text())) {
            noRecordToEdit(QStringLiteral("There is no Pupil to edit. "));
        } else {
            Flag = true;
            ui::setBackColour(Box, ChangedColour);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, proc);
    }
}

void frm_Pupil::noRecordToEdit(const QString& first) {
    ui::messageBox(first + CrLf + QStringLiteral("Choose a Pupil to edit, or ") +
                       QStringLiteral("press Add New"),
                   0);
}

// With a count of 1 the smallest id is the only id, so one query answers both questions. For a
// family without pupils the count is 0 and the second column, which is then null, is not read.
bool frm_Pupil::onlyPupilOfFamily(std::int32_t pupil, std::int32_t family) const {
    std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
        QStringLiteral("SELECT Count(*), Min(Pupil_id) FROM Pupils WHERE Pupil_Family_Id = %1")
            .arg(family),
        db::RecordsetType::Snapshot);
    const bool only = rs->field(0).toLong() == 1 && rs->field(1).toLong() == pupil;
    rs->close();
    return only;
}

// The result is a row of the family list; callers take a negative one as not found.
int frm_Pupil::Find_Family_Name(const QString& Name) const {
    return familyList_->rowOfText(Name);
}

// Decides what a typed family name means. A listed name selects that family. An unlisted one
// renames the family if this stored pupil is its only member, and otherwise starts a new family.
// Valid reports whether the focus may leave the box.
void frm_Pupil::txt_family_name_Validate(bool& Valid) {
    Valid = false;
    try {
        if (people::holdsQuote(txt_Family_Name->text())) {
            ui::messageBox(people::familyNameQuoteMessage(), 0);
            return;
        }
        // Set early because the outcomes below are all acceptable; the handler takes it back if
        // something fails.
        Valid = true;
        // With a family change already under way the name is simply part of that change. Looking
        // it up again would start over and clear boxes the user has filled in since.
        if (blank(txt_Family_Name->text()) || !data::isDataChanged(txt_Family_Name) ||
            Family_Changed)
            return;
        const QString typed = txt_Family_Name->text();
        const int found = Find_Family_Name(typed);
        if (found >= 0) {
            selectFamilyEntry(found);
        } else {
            // Typed over a stored pupil's family, the name starts a family for
            // this pupil alone, at the address of the family left (Update
            // asks first); the others of that family stay where they are.
            const bool leaving = !blank(txt_Pupil_id->text()) && isNumericId(txt_Family_id);
            // Stays -1 if no stored pupil is shown, if the family id is not a number or if the
            // family is not in the list; there is then no family to rename or to leave.
            const int left = leaving ? familyList_->rowOf(idOf(txt_Family_id)) : -1;
            Family_Changed = true;
            // The only pupil of a family leaving it would leave it empty with
            // its invoices: the name typed is the family's new name (Update
            // asks first).
            if (left >= 0 && onlyPupilOfFamily(idOf(txt_Pupil_id), idOf(txt_Family_id))) {
                // The family id is kept on this path, which is what makes it a rename: if pupil 7
                // alone belongs to family 3 and "Smith" becomes "Smyth", family 3 remains and only
                // its name differs.
                familyRenamed_ = cmb_Family_Names->itemText(left);
                ui::setBackColour(txt_Family_Name, ChangedColour);
                Lock_Family(false);
                return;
            }
            familyLeft_ = left >= 0 ? cmb_Family_Names->itemText(left) : QString();
            // With no family left behind, nothing on the family side is worth keeping. Otherwise
            // the address stays, and only the boxes that describe the old family itself are
            // emptied.
            if (familyLeft_.isEmpty()) {
                Clear_Family();
            } else {
                // Without an id the family counts as a new one, so the later checks do not treat
                // it as the stored family the pupil came from.
                txt_Family_id->clear();
                for (QLineEdit* box : {txt_Phone1, txt_Phone2, txt_Family_Notes, txt_Correspondence,
                                       txt_Family_Marker})
                    box->clear();
                Clear_Family_Highlights();
            }
            // Clear_Family has emptied the name box on one of the two paths, so the typed name is
            // put back for both.
            txt_Family_Name->setText(typed);
            // The combo box must not go on showing the former family while a new one is being
            // typed.
            cmb_Family_Names->setCurrentIndex(-1);
            cmb_Family_Names->setEditText(QString());
            setStatus(QStringLiteral("Adding a new Family"));
            // A pupil on the screen moves into the family typed for it, as
            // with Add New Family; otherwise the new family would be stored
            // without the pupil it was typed for.
            if (!Pupil_Changed && !blank(txt_Pupil_id->text()))
                Pupil_Changed = true;
        }
        ui::setBackColour(txt_Family_Name, ChangedColour);
        Lock_Family(false);
    } catch (const std::exception& e) {
        Valid = false;
        reportUnexpected(e, QStringLiteral("txt_family_name_Validate"));
    }
}

// Enter does the same check as leaving the box. The key is set to 0 so that it has no further
// effect, even when the name was refused; the focus then stays where it is.
void frm_Pupil::txt_Family_Name_KeyPress(short& KeyAscii) {
    if (KeyAscii != 13)
        return;
    bool valid = false;
    txt_family_name_Validate(valid);
    KeyAscii = 0;
    if (valid) {
        showTab(0);
        txt_Address->setFocus(Qt::OtherFocusReason);
    }
}

void frm_Pupil::txt_Family_Name_LostFocus() {
    // Only a name that started or selected a family change sends the user on to the address, and
    // not while the screen is closing.
    if (!Family_Changed || ui::isScreenGoing(this))
        return;
    // The focus may be on its way to a command (Update, Exit): only a move
    // into another field of the screen is redirected to the address.
    QWidget* now = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(now) && now != txt_Address) {
        showTab(0);
        txt_Address->setFocus(Qt::OtherFocusReason);
    }
}

void frm_Pupil::txt_Gender_Change() {
    // Runs even while the record is being filled in, so the shape and buttons follow each pupil;
    // only the change tracking below is skipped then.
    Show_Gender();
    if (data_Navigation->isFilling())
        return;
    if (data::isDataChanged(txt_Gender))
        Check_lostfocus_Pupil(txt_Gender);
}

// Works out the code from the buttons and writes it to the gender box, whose change handling then
// draws the shape and notes the edit.
void frm_Pupil::gender_Click(QWidget* control) {
    if (Setting_Gender)
        return;
    const bool hidden = Chk_Hidden->isChecked();
    bool male = Opt_Male->isChecked();
    // The button clicked decides. When the tick box was the one clicked, the state of Opt_Male
    // read above stands.
    if (control == Opt_Male)
        male = true;
    else if (control == Opt_Female)
        male = false;
    // Opt_Female with the tick box set gives "g", and Opt_Male without it gives "M".
    QString code;
    if (male)
        code = hidden ? QStringLiteral("b") : QStringLiteral("M");
    else
        code = hidden ? QStringLiteral("g") : QStringLiteral("F");
    txt_Gender->setText(code);
}

// Cancel is only ever set to true here, so the caller has to pass it in as false. Blank text
// passes, since a date may be left out.
void frm_Pupil::dateCheck(QLineEdit* box, const QString& question, bool withAge, bool& Cancel) {
    const QString text = box->text();
    if (blank(text))
        return;
    if (!readsAs(text, db::DataType::Date)) {
        ui::messageBox(QStringLiteral("invalid date"), 64);
        Cancel = true;
        return;
    }
    const QDate date = data::valueFromText(text, db::DataType::Date).toQDate();
    // Today itself does not count as a future date and brings up no question.
    if (date > QDate::currentDate()) {
        if (ui::messageBox(question, 68, ui::AnswerNo) != ui::AnswerYes) {
            box->setText(data::formatValue(db::Value::fromDate(date), Glob_Formats.Fmt_Long_Date));
            if (withAge)
                Display_Age(date);
            Cancel = true;
        }
        return;
    }
    if (withAge)
        Display_Age(date);
}

// The index names the same size in SizeRows and in TextArr, so the two must stay in the same
// order. Errors go to the status line and not to a message box.
void frm_Pupil::sizeCheck(int index, bool& Cancel) {
    setStatus(QString());
    const QString text = TextArr[std::size_t(index)]->text();
    if (blank(text))
        return;
    if (SizeRows[index].kind == SizeKind::Date && !readsAs(text, db::DataType::Date)) {
        setStatus(QStringLiteral("Invalid date"));
        Cancel = true;
        return;
    }
    if (SizeRows[index].kind == SizeKind::Number && !readsAs(text, db::DataType::Single)) {
        setStatus(QStringLiteral("Invalid number"));
        Cancel = true;
        return;
    }
    // The first box takes the date of the sizes. Once a valid size has been entered without one,
    // today is filled in; emptying the first box itself does not get this far, because blank text
    // returns above.
    if (blank(TextArr[0]->text()))
        TextArr[0]->setText(data::formatValue(db::Value::fromDate(QDate::currentDate()),
                                              QStringLiteral("dd mmm yyyy")));
}

// --- Add New, Cancel, Update --------------------------------------------------------

void frm_Pupil::Begin_Add() {
    // Raised before the boxes are cleared: setting the gender may reach checkPupilSideLeave, which
    // would report a missing pupil if the id were blank and the flag still down.
    Pupil_Changed = true;
    familyLeft_.clear();
    familyRenamed_.clear();
    txt_Pupil_id->clear();
    txt_Family_id->clear();
    Clear_All();
    // The family details stay locked until a family is typed or added, so nothing can be entered
    // for a family that does not exist yet.
    Lock_Family(true);
}

// The note is worked out before the flags fall, because it depends on them. Family comes before
// pupil: starting a new family for a pupil raises both flags, and the note then reads "Add Family
// cancelled".
QString frm_Pupil::Drop_Changes() {
    QString note;
    if (!Check_Changes_Pending())
        note = QStringLiteral("Nothing to cancel");
    else if (Family_Changed)
        note = blank(txt_Family_id->text()) ? QStringLiteral("Add Family cancelled")
                                            : QStringLiteral("Change Family cancelled");
    else if (Pupil_Changed)
        note = blank(txt_Pupil_id->text()) ? QStringLiteral("Add Pupil cancelled")
                                           : QStringLiteral("Change Pupil cancelled");
    Family_Changed = Pupil_Changed = Sizes_Changed = false;
    familyLeft_.clear();
    familyRenamed_.clear();
    data_Sizes->updateControls();
    Clear_Family_Highlights();
    Clear_Pupil_Highlights();
    return note;
}

// --- Delete, new family, leaving a course, the invoice hand-over -------------------

QString frm_Pupil::Deletion_Name() const {
    return data_Navigation->field(QStringLiteral("Pupil_FirstName")).toString() + QLatin1Char(' ') +
           data_Navigation->field(QStringLiteral("Family_Name")).toString();
}

// The remembered row is passed on only if it belongs to the pupil being deleted. For another id,
// or with no row remembered, null is passed, since comparing with a different pupil's row would
// mean nothing.
bool frm_Pupil::Deletion_Rule(std::int32_t Id) {
    // The pupil goes only as shown: another user's change since is not
    // thrown away with the row unseen.
    return DB_Delete_Pupil(Id,
                           Id == shownPupilId_ && !shownPupil_.isEmpty() ? &shownPupil_ : nullptr);
}

void frm_Pupil::Delete_Row(std::int32_t Id, const QString& Name) {
    // The list comes back on the pupil after the one deleted.
    std::int32_t next = -1;
    {
        // A clone on the same bookmark can move ahead without moving the pupil shown on the
        // screen.
        std::unique_ptr<db::Recordset> copy = data_Navigation->clone();
        copy->setBookmark(data_Navigation->bookmark());
        copy->moveNext();
        // After the last pupil comes the first. With ids 4, 9 and 12 in the list, deleting 9 leads
        // to 12 and deleting 12 leads to 4.
        if (copy->eof())
            copy->moveFirst();
        // Name and id are both read before the deletion, while the rows are still as listed.
        Selected_Pupil_Name = Make_Display_Name(copy.get(), false);
        next = copy->field(QStringLiteral("Pupil_id")).toLong();
        copy->close();
    }
    if (Deletion_Rule(Id)) {
        setStatus(Name + QStringLiteral(" deleted but the Family still exists"));
        Refresh_Navigation(next);
        return;
    }
    const QString status = QStringLiteral("Could not delete ") + Name;
    setStatus(status);
    Selected_Pupil_Name = Make_Display_Name(data_Navigation->recordset(), false);
    // The pupil stays, as now stored: found by number, since another user
    // may have changed the name the list shows.
    Refresh_Navigation(Id);
    // Set a second time so that the failure is the last thing reported, whatever the refresh has
    // put in the status line.
    setStatus(status);
}

void frm_Pupil::cmd_Add_Family_Click() {
    try {
        setStatus(QString());
        if (Family_Changed &&
            ui::messageBox(QStringLiteral("There are changes to the Family already in progress") +
                               QStringLiteral("Do you wish to cancel them? "),
                           // Yes drops the family's changes: No is the default.
                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                           ui::AnswerNo) != ui::AnswerYes)
            return;
        // A family is added for a pupil, so there has to be a stored one on the screen or a new
        // one in progress.
        if (!Pupil_Changed && blank(txt_Pupil_id->text())) {
            ui::messageBox(QStringLiteral("There is no current Pupil.") + CrLf +
                               QStringLiteral("Choose a Pupil to edit or press Add"),
                           36, ui::AnswerNo);
            return;
        }
        // Also forgets a family noted as left or renamed: this command starts a family from
        // nothing, and those notes belong to the typed-name path.
        Family_Changed = true;
        familyLeft_.clear();
        familyRenamed_.clear();
        txt_Family_id->clear();
        // Kept aside because Clear_Family empties the name box as well; the name already there is
        // offered for the new family.
        const QString name = txt_Family_Name->text();
        // The pupil has to be stored too, or the new family would be saved without its member.
        Pupil_Changed = true;
        Lock_Family(false);
        Clear_Family();
        txt_Family_Name->setText(name);
        showTab(0);
        txt_Address->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Add_Family_Click"));
    }
}

void frm_Pupil::cmd_Reg_Delete_Click() {
    try {
        setStatus(QString());
        const QList<QByteArray> selected = DBGrid_Courses_Taken->SelBookmarks();
        if (selected.isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a Course in the Register"), 0);
            return;
        }
        if (blank(txt_Pupil_id->text())) {
            Glob_Handle_Error(Err_Program_Detected, QStringLiteral("There is no pupil"), 64, Module,
                              QStringLiteral("cmd_Reg_Delete"));
            return;
        }
        if (ui::messageBox(QStringLiteral("Do you really want to remove the pupil") +
                               QStringLiteral(" from the Register(s)?"),
                           ui::MbYesNo | ui::MbDefaultButton2, ui::AnswerNo) != ui::AnswerYes)
            return;
        // A course that cannot be removed is noted and the loop goes on, so the status can name
        // every failure at the end.
        QStringList failed;
        const std::int32_t shown = idOf(txt_Pupil_id);
        for (const QByteArray& bookmark : selected) {
            Data_Courses_Taken->setBookmark(bookmark);
            const QString title =
                Data_Courses_Taken->field(QStringLiteral("Course_Title")).toString();
            const std::int32_t pupil =
                Data_Courses_Taken->field(QStringLiteral("Pupil_id")).toLong();
            const std::int32_t course =
                Data_Courses_Taken->field(QStringLiteral("Course_id")).toLong();
            // Tested from left to right: a row that belongs to another pupil than the one shown is
            // counted as failed without trying to delete it.
            if (pupil != shown || !DB_Delete_Pupil_on_Course(course, pupil))
                failed << title;
        }
        setStatus(failed.isEmpty()
                      ? QStringLiteral("Pupil successfully deleted from the Register")
                      : ui::linePartsAfter(
                            QStringLiteral("The following courses could NOT be deleted"), failed));
        // The list is a snapshot and still holds the removed courses, so it is opened again, also
        // after a partial failure.
        std::unique_ptr<db::Recordset> courses = openTabList(
            QStringLiteral("Qry_Select_Pupil_Courses"), QStringLiteral("par_Pupil_id"), shown);
        cmd_Reg_Delete->setEnabled(!courses->eof());
        Data_Courses_Taken->setRecordset(std::move(courses));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Reg_Delete"));
    }
}

void frm_Pupil::cmd_Invoice_Receipt_Click(int Index) {
    try {
        // Both ids are handed to the other screen, so a pupil or family that is not stored yet
        // cannot go along.
        if (!isNumericId(txt_Family_id) || !isNumericId(txt_Pupil_id))
            return;
        // Yes saves and stays on this screen, so the command has to be given again. No goes on to
        // the other screen without saving.
        if (Check_Changes_Pending() &&
            ui::messageBox(unsavedQuestion(), 36, ui::AnswerNo) == ui::AnswerYes) {
            cmd_Update_Click();
            return;
        }
        const QList<QByteArray> selected = DBGrid_Accounts->SelBookmarks();
        if (selected.isEmpty()) {
            ui::messageBox(QStringLiteral("Please select an invoice"), 0);
            return;
        }
        // Only the first selected invoice is handed over, even if several rows are marked.
        Data_Accounts->setBookmark(selected.first());
        const QString target =
            Index == 1 ? QStringLiteral("frm_Invoices") : QStringLiteral("frm_Receipts");
        ui::Screen* to = ui::screenNamed(target);
        if (!to)
            return;
        // The globals are set before the change of screen, so that the target finds them when it
        // starts. They are set only after the target has been found, so a missing screen leaves
        // them as they were.
        Glob_Invoice_Id = Data_Accounts->field(QStringLiteral("Invoice_id")).toLong();
        Glob_Family_Id = idOf(txt_Family_id);
        Glob_Pupil_Id = idOf(txt_Pupil_id);
        Glob_Change_Form(this, to, true);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Invoice_Screen"), true);
    }
}
