/*
 * Runs the family screen on top of the record screen pattern: a parameter set and a table of
 * fields describe the record, and overridden hooks add what is particular to families. A hidden
 * box bound to Family_id drives the member list, so the list follows the shown family whenever
 * that box's text changes. A second hidden box can carry the id of a family to open on; it is read
 * when the first record is shown. The bulk removal walks the same record source as the page, so it
 * raises Removing_Families to hold back repositioning and must rebuild the list afterwards.
 * Check_Family_Deletion decides both the single deletion and the bulk one.
 */
#include "people/frm_Family.h"
#include "people/pupilrules.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/Query_Definitions.h"
#include "frame/screenregistry.h"
#include "platform/ui/messagebox.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Builds the whole description by value before the base class is constructed, so nothing here may
// depend on a member of the screen.
screenkit::RecordScreenParameters parameters() {
    screenkit::RecordScreenParameters p;
    p.screenName = QStringLiteral("frm_Family");
    p.caption = QStringLiteral("Families");
    p.recordSourceName = QStringLiteral("data_Families");
    p.recordSource = QStringLiteral("Qry_Select_Family_Details");
    p.nameColumn = QStringLiteral("Family_Name");
    p.idColumn = QStringLiteral("Family_id");
    p.listFromKey = QString::fromUtf8(datastore::familyNamesFromKeyStatement());
    p.listFromPlace = QString::fromUtf8(datastore::familyNamesFromPlaceStatement());
    p.addingStatus = QStringLiteral("Adding a new Family");
    p.noRecordHint = QStringLiteral("Choose a Family Name to edit, or ");
    p.listOutOfDate = QStringLiteral("Unexpected error - titles are out of date");
    p.recordSourceError = QStringLiteral("Error accessing Family Control ");
    p.deletionRefused = QStringLiteral("Deletion Abandoned");
    p.duplicateMessage = QStringLiteral("The Family Name and Address must be unique");
    p.savedNotFound = QStringLiteral("Could not find the Family that has just been updated!");
    p.deletionError = QStringLiteral("Unexpected error deleting Family");
    p.helpContext = 1260;
    p.moduleTag = QStringLiteral("ffamily");
    p.listModuleTag = QStringLiteral("ffamilies");
    // Only this screen tells of an empty table when it builds its list.
    p.emptyTableMessage = true;
    return p;
}

// The editable fields in tab order.
const screenkit::FieldRow<frm_Family> Fields[] = {
    {&frm_Family::txt_Family_Name, "txt_Family_Name", "Family_Name", "Family Name :", 1320, 3840},
    {&frm_Family::txt_Address, "txt_Address", "Family_Address", "Address :", 2400, 7560},
    {&frm_Family::txt_Address2, "txt_Address2", "Family_Address2", "", 2790, 3840},
    {&frm_Family::txt_Address3, "txt_Address3", "Family_Address3", "Town :", 3180, 3840},
    {&frm_Family::txt_Address4, "txt_Address4", "Family_Address4", "County :", 3570, 3840},
    {&frm_Family::txt_Post_Code, "txt_Post_Code", "Family_PostCode", "Post Code :", 3960, 1800},
    {&frm_Family::txt_Phone_1, "txt_Phone_1", "Family_Phone_1", "Phone 1 :", 4350, 2700},
    {&frm_Family::txt_Phone_2, "txt_Phone_2", "Family_Phone_2", "Phone 2 :", 4740, 2700},
    {&frm_Family::txt_Correspondence, "txt_Correspondence", "Family_Correspondence",
     "Correspondence :", 5130, 2880},
    {&frm_Family::txt_Marker, "txt_Marker", "Family_Marker", "Marker :", 5130, 3600, 5760, 4800},
    {&frm_Family::txt_Notes, "txt_Notes", "Family_Notes", "Notes  :", 5520, 7560},
};

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Family);

frm_Family::frm_Family() : screenkit::RecordScreen(parameters()) {
    // The field members start as null and are reached through the member pointers in Fields, so
    // this call has to come before the lines below that use txt_Family_Name and txt_Post_Code.
    addFields(Fields, {120, 1680, 1800});

    addLabel(QStringLiteral("lbl_Members"), QStringLiteral("Family Members :"), 5880, 1020, 3480);
    lst_Members = new QListWidget(this);
    lst_Members->setObjectName(QStringLiteral("lst_Members"));
    ui::place(lst_Members, 5880, 1320, 3480, 960);
    cmd_Remove = new QPushButton(QStringLiteral("&Remove Empty Families"), this);
    cmd_Remove->setObjectName(QStringLiteral("cmd_Remove"));
    cmd_Remove->setAutoDefault(false);
    ui::place(cmd_Remove, 5880, 2790, 3480, 405);

    // Hidden, but bound to the key column: a new row changes its text, and that change refills the
    // member list through txt_Family_id_Change.
    txt_Family_id = new QLineEdit(this);
    txt_Family_id->setObjectName(QStringLiteral("txt_Family_id"));
    txt_Family_id->hide();
    ui::place(txt_Family_id, 8400, 3570, 960, 315);
    recordSource()->bind(txt_Family_id, QStringLiteral("Family_id"));
    // Not bound to a column, so moving between rows leaves it alone; it only holds the id handed
    // over for Show_First_Record.
    txt_Xfer_Id = new QLineEdit(this);
    txt_Xfer_Id->setObjectName(QStringLiteral("txt_Xfer_Id"));
    txt_Xfer_Id->hide();
    ui::place(txt_Xfer_Id, 8400, 3960, 960, 315);

    setNameField(txt_Family_Name);
    setFirstField(txt_Family_Name);
    setLostFocusHandler(txt_Post_Code, [this] { txt_Post_Code_LostFocus(); });
    connect(txt_Family_id, &QLineEdit::textChanged, this, [this] { txt_Family_id_Change(); });
    connect(cmd_Remove, &QPushButton::clicked, this, [this] { cmd_Remove_Click(); });
    setTabOrderOfPattern();
    // Comes after the pattern has set its own order, so that the extra button is hooked in behind
    // Cancel.
    QWidget::setTabOrder(cmd_Cancel, cmd_Remove);
    // Every family of the school: not read on every opening.
    readListWhenNeeded();
}

// Drops an id left from an earlier opening. A hand-over therefore has to be written after this has
// run and before Show_First_Record reads it.
void frm_Family::Load_Extra() {
    txt_Xfer_Id->clear();
}

void frm_Family::Activate_Extra() {
    Removing_Families = false;
}

// Opens on the family handed over, or on the pattern's own first record when the box is blank. For
// example " 42 " is trimmed and selects family 42, while "12a" fails the conversion and selects
// -1.
void frm_Family::Show_First_Record() {
    const QString xfer = txt_Xfer_Id->text().trimmed();
    if (xfer.isEmpty()) {
        screenkit::RecordScreen::Show_First_Record();
        return;
    }
    bool ok = false;
    const std::int32_t id = xfer.toInt(&ok);
    // A hand-over that is not a whole number names no family.
    Move_Selected(ok ? id : -1);
}

void frm_Family::Clear_Extra() {
    lst_Members->clear();
}

void frm_Family::Before_Row_Delete() {
    if (DB_Workspace)
        DB_Workspace->idle();
}

// Also runs when the id is emptied, in which case Get_Members shows "(None)".
void frm_Family::txt_Family_id_Change() {
    Get_Members();
}

// Has no handler of its own: a failing query ends up in the handler of cmd_Remove_Click and stops
// the walk. The caller only compares the result with 0.
int frm_Family::pupilCount(std::int32_t FamilyId) {
    db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Select_Pupil_Names"));
    q.setParameter(QStringLiteral("par_fid"), db::Value::fromLong(FamilyId));
    std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::Dynaset);
    const int n = int(rs->recordCount());
    rs->close();
    return n;
}

// Refills the list from nothing on each call. A blank id, a missing database and a family without
// pupils end alike, with the single entry "(None)", so that entry is text and not a pupil.
void frm_Family::Get_Members() {
    try {
        lst_Members->clear();
        const QString id = txt_Family_id->text().trimmed();
        if (id.isEmpty() || !DB_Database) {
            lst_Members->addItem(QStringLiteral("(None)"));
            return;
        }
        db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Select_Pupil_Names"));
        q.setParameter(QStringLiteral("par_fid"), db::Value::fromLong(id.toInt()));
        std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::Dynaset);
        while (!rs->eof()) {
            lst_Members->addItem(rs->field(QStringLiteral("Pupil_FirstName")).toString());
            rs->moveNext();
        }
        if (lst_Members->count() == 0)
            lst_Members->addItem(QStringLiteral("(None)"));
        rs->close();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Members"));
    }
}

void frm_Family::txt_Post_Code_LostFocus() {
    // Capitals go in before the check, so the change tracking sees the text in the form that will
    // be stored.
    txt_Post_Code->setText(txt_Post_Code->text().toUpper());
    Check_LostFocus(txt_Post_Code);
}

void frm_Family::Validate_Data(bool& Result) {
    // Starts as refused and turns true only after the last test, so an exception on the way also
    // counts as refused.
    Result = false;
    try {
        // Trimmed for the test only: a name of spaces is refused, but the text in the box is not
        // altered.
        if (txt_Family_Name->text().trimmed().isEmpty()) {
            ui::messageBox(QStringLiteral("There must be a Family Name"), 0);
            txt_Family_Name->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (people::holdsQuote(txt_Family_Name->text())) {
            ui::messageBox(QStringLiteral("The name cannot include quotes"), 0);
            txt_Family_Name->setFocus(Qt::OtherFocusReason);
            return;
        }
        Result = true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Validate_Data"));
    }
}

bool frm_Family::Deletion_Rule(std::int32_t Id) {
    return Check_Family_Deletion(Id);
}

// Asks once for the whole run and then again for each family without pupils. Answering No to one
// family keeps it and goes on to the next.
void frm_Family::cmd_Remove_Click() {
    try {
        setStatus(QString());
        QString removed;
        if (refusedWhileEditing(QStringLiteral("There are changes in progress - cannot delete")))
            return;
        // Leaves before moveFirst, which needs a row to move to.
        if (data_->recordCount() == 0) {
            ui::messageBox(QStringLiteral("There are no records"), 0);
            return;
        }
        if (ui::messageBox(QStringLiteral("Do you really want to delete all families ") +
                               QStringLiteral("where there are no pupils?"),
                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                           ui::AnswerNo) != ui::AnswerYes) {
            setStatus(QStringLiteral("Removal cancelled"));
            return;
        }
        // Reposition_Suspended returns this flag, so the page does not have to follow the walk row
        // by row. It has to be up before the first move.
        Removing_Families = true;
        data_->moveFirst();
        while (!data_->eof()) {
            // Both values are copied while the row is current: the question and the final status
            // still need them once the row may be gone.
            const std::int32_t id = data_->field(QStringLiteral("Family_id")).toLong();
            const QString name = data_->field(QStringLiteral("Family_Name")).toString();
            if (pupilCount(id) == 0) {
                // The check, the question and the deletion of the row are one
                // transaction, as for Delete.
                DB_Delete_With_Check(
                    [id] { return Check_Family_Deletion(id); },
                    [&] {
                        if (ui::messageBox(QStringLiteral("Do you really want to delete  ") + name,
                                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                                           ui::AnswerNo) == ui::AnswerYes) {
                            data_->deleteRecord();
                            // Put in front, so the status names the latest removal first: Adams
                            // and then Brown gives Brown before Adams.
                            removed = name + QStringLiteral(", ") + removed;
                        }
                    },
                    QStringLiteral("Unexpected error deleting Family"));
            }
            // Runs whether or not the row was deleted; after a deletion this move is what leaves
            // the deleted row.
            data_->moveNext();
        }
        // Lowered before moveFirst, so that this move is no longer held back and the page can show
        // a family again.
        Removing_Families = false;
        if (data_->recordCount() > 0)
            data_->moveFirst();
        // With nothing removed, " deleted" alone would read as if something
        // had been.
        setStatus(removed.isEmpty() ? QStringLiteral("No families deleted")
                                    : removed + QStringLiteral(" deleted"));
        if (DB_Workspace)
            DB_Workspace->idle();
        // The rows are read again before the list is rebuilt, so that removed families drop out of
        // both; the move below then puts the page on a row if there is one left.
        data_->requery();
        Setup_List();
        if (data_->recordCount() > 0)
            data_->moveFirst();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Remove"));
    }
}
