/*
 * Builds the page on which one teacher is edited, by giving the record screen pattern its texts
 * and SQL, a table of fields and a few overridden rules. The constructor lays out the fields and
 * names the teaching name as the field that identifies a record. Leaving that box passes a usable
 * name to Check_LostFocus, while a double quote holds the focus there. Validate_Data tests the
 * teaching name and the exam number together and answers through Result.
 */
#include "people/frm_Teachers.h"

#include "datastore/Global_DB_Rules.h"
#include "frame/screenregistry.h"
#include "platform/ui/messagebox.h"
#include "screenkit/typedvalues.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

// The column names given here must be among those the SQL returns. The query sorts on the same
// column that nameColumn gives, so a change of one calls for a change of the other.
screenkit::RecordScreenParameters parameters() {
    screenkit::RecordScreenParameters p;
    p.screenName = QStringLiteral("frm_Teachers");
    p.caption = QStringLiteral("Teachers");
    p.recordSourceName = QStringLiteral("data_Teachers");
    p.recordSource = QStringLiteral("Select * from Teachers order by teacher_nickname");
    p.nameColumn = QStringLiteral("Teacher_Nickname");
    p.idColumn = QStringLiteral("teacher_id");
    p.addingStatus = QStringLiteral("Adding a new Teacher");
    p.noRecordHint = QStringLiteral("Choose a Teaching Name to edit, or ");
    p.listOutOfDate = QStringLiteral("Unexpected error - names are out of date");
    p.recordSourceError = QStringLiteral("Error accessing Teacher Control ");
    p.deletionRefused = QStringLiteral("Deletion abandoned");
    p.duplicateMessage = QStringLiteral("The Teaching Name must be unique");
    p.savedNotFound = QStringLiteral("Could not find the Teacher who has just been updated!");
    p.deletionError = QStringLiteral("Unexpected error deleting Teacher");
    p.helpContext = 1360;
    p.moduleTag = QStringLiteral("fTeach");
    p.listModuleTag = QStringLiteral("fTeachs");
    return p;
}

// The editable fields in tab order; the teaching name stands to the right
// of the first name, the exam number to the right of the first reference.
const screenkit::FieldRow<frm_Teachers> Fields[] = {
    {&frm_Teachers::txt_Name, "txt_Name", "Teacher_Name", "First Name :", 1320, 3000},
    {&frm_Teachers::txt_Surname, "txt_Surname", "Teacher_SurName", "Surname :", 1740, 3000},
    {&frm_Teachers::txt_Nickname, "txt_Nickname", "Teacher_NickName", "Teaching Name :", 1320, 3000,
     6360, 4800},
    {&frm_Teachers::txt_Address, "txt_Address", "Teacher_Address", "Address :", 2160, 7680},
    {&frm_Teachers::txt_Phone_1, "txt_Phone_1", "Teacher_Phone1", "Phone 1 :", 2580, 3000},
    {&frm_Teachers::txt_Phone_2, "txt_Phone_2", "Teacher_Phone2", "Phone 2 :", 3000, 3000},
    {&frm_Teachers::txt_Reference_1, "txt_Reference_1", "Teacher_Ref1", "Reference 1:", 3420, 3000},
    {&frm_Teachers::txt_Reference_2, "txt_Reference_2", "Teacher_Ref2", "Reference 2:", 3840, 3000},
    {&frm_Teachers::txt_Description, "txt_Description", "Teacher_Description",
     "Description :", 4320, 7680},
    {&frm_Teachers::txt_Notes, "txt_Notes", "Teacher_Notes", "Notes :", 4800, 7680},
    {&frm_Teachers::txt_Exam_Ref_No, "txt_Exam_Ref_No", "Teacher_Exam_No", "", 3420, 960, 7680, 0,
     5},
};

// Shared by two refusals in Validate_Data: text that does not read as a number, and a number
// outside the range allowed.
const QString ExamNumberMessage =
    QStringLiteral("The latest exam reference number must be a number");

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Teachers);

frm_Teachers::frm_Teachers() : screenkit::RecordScreen(parameters()) {
    // This comes first because the txt_ members start as null and the calls below pass them on.
    addFields(Fields, {120, 1560, 1680});
    // The exam number's row in Fields has an empty label, so its caption is made here, where it
    // can wrap and be taller than one line.
    QLabel* examLabel = addLabel(QStringLiteral("lbl_Exam_Ref_No"),
                                 QStringLiteral("Latest Exam Reference Number"), 5040, 3360, 2520);
    examLabel->setWordWrap(true);
    ui::place(examLabel, 5040, 3300, 2520, 480);

    setNameField(txt_Nickname);
    setFirstField(txt_Name);
    setLostFocusHandler(txt_Nickname, [this] { txt_Nickname_LostFocus(); });
    // The quote refusal keeps the focus as a leave check, so that Cancel,
    // which checks nothing, can still drop the typing.
    ui::onValidate(txt_Nickname, [this](bool& Cancel) {
        // Returning with Cancel untouched lets the focus leave the box.
        if (!txt_Nickname->text().contains(QLatin1Char('"')))
            return;
        ui::messageBox(QStringLiteral("The teaching name cannot include quotes"), 0);
        Cancel = true;
    });
    setTabOrderOfPattern();
}

// The name is not trimmed, so one made only of spaces still counts as wanted; just Null and empty
// names are left out.
bool frm_Teachers::List_Entry_Wanted(const db::Value& Name) {
    return !Name.isNull() && !Name.toString().isEmpty();
}

void frm_Teachers::txt_Nickname_LostFocus() {
    const QString text = txt_Nickname->text();
    // A blank name gets no message on leaving the box; Validate_Data is where it is refused.
    if (text.trimmed().isEmpty())
        return;
    // A refused name starts no edit; its leave check has said why.
    if (text.contains(QLatin1Char('"')))
        return;
    Check_LostFocus(txt_Nickname);
}

// Result starts as false and turns true only as the last step, so an early return or an exception
// leaves the record refused. Each refusal shows its message and puts the focus on the box to
// correct.
void frm_Teachers::Validate_Data(bool& Result) {
    Result = false;
    try {
        const QString nickname = txt_Nickname->text();
        if (nickname.trimmed().isEmpty()) {
            ui::messageBox(QStringLiteral("There must be a Teaching name"), 0);
            txt_Nickname->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Tested again because this method does not rely on the focus having left the box, which
        // is when the leave check runs.
        if (nickname.contains(QLatin1Char('"'))) {
            ui::messageBox(QStringLiteral("The teaching name cannot include quotes"), 0);
            txt_Nickname->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The exam number is optional: an empty or blank box skips all the number checks.
        const QString number = txt_Exam_Ref_No->text().trimmed();
        if (!number.isEmpty()) {
            QString refusal = ExamNumberMessage;
            // The message shown is whatever refusal holds after the call, with ExamNumberMessage
            // as its starting text.
            const std::optional<double> read = screenkit::readNumber(number, &refusal);
            if (!read) {
                ui::messageBox(refusal, 0);
                txt_Exam_Ref_No->setFocus(Qt::OtherFocusReason);
                return;
            }
            // A fraction is rounded to the nearest whole number, a half to
            // the even one, as the old runtime's integer conversion did.
            const double d = *read;
            const double whole = std::nearbyint(d);
            // The range is that of a 16-bit integer and is tested after rounding: 32767.4 becomes
            // 32767 and passes, 32767.5 becomes 32768 and is refused.
            if (whole < -32768.0 || whole > 32767.0) {
                ui::messageBox(ExamNumberMessage, 0);
                txt_Exam_Ref_No->setFocus(Qt::OtherFocusReason);
                return;
            }
            // The box is rewritten only when rounding changed the value, so that it shows the
            // whole number: 12.5 becomes 12 and 13.5 becomes 14.
            if (whole != d)
                txt_Exam_Ref_No->setText(QString::number(qint64(whole)));
        }
        Result = true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Validate_Data"));
    }
}

bool frm_Teachers::Deletion_Rule(std::int32_t Id) {
    return Check_Teacher_Deletion(Id);
}
