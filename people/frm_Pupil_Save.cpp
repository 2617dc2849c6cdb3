// The pupil screen's save: the family, the pupil, the measurements and the
// course places, checked first and then stored in one transaction.
#include "people/frm_Pupil.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/Shown_Row.h"
#include "frame/screenparts.h"
#include "people/pupilrules.h"
#include "people/pupilsizes.h"
#include "people/pupilsizesstore.h"
#include "platform/db/transaction.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Passed to Glob_Handle_Error as the module name by the reports raised in this file.
const QString Module = QStringLiteral("fpupils");

using people::blank;
using people::readsAs;
using people::textValue;
using people::pupilsizes::SizeKind;
using people::pupilsizes::SizeRows;

// A text parameter of a save, and the box its value comes from.
struct BoxParameter {
    // Looked up in the query by this exact name, prefix included. It is decoded as Latin-1, so
    // keep to plain ASCII.
    const char* parameter;
    // Borrowed from the form, not owned. The text is read when the parameters are set, not when
    // the table is built.
    QLineEdit* box;
};

// The array's length is deduced from the table passed in, so a row can be added to a table without
// touching a count. Parameters are set by name, so the order of the rows does not matter.
template <std::size_t N> void setBoxParameters(db::QueryDef& q, const BoxParameter (&values)[N]) {
    for (const BoxParameter& v : values)
        q.setParameter(QString::fromLatin1(v.parameter), textValue(v.box->text()));
}

// Runs an insert (no row `shown`) or an update of the save; a clash with a
// stored row is told to the user in `duplicateText`, and gives no value. An
// update writes only over the row as shown, and raises the engine's 3197 when
// another user has changed it since.
std::optional<long long> storeRow(db::QueryDef& q, const QString& duplicateText,
                                  const datastore::ShownRow* shown, const QString& prefix,
                                  const std::function<bool()>& stillThere) {
    // The value handed back is what the callers test after an update: 0 means that no row was
    // there to write. An empty optional means that the save was refused and the user has already
    // been told, so callers just return false.
    try {
        return datastore::executeShownRowSave(q, shown, prefix, stillThere);
    } catch (const db::EngineError& e) {
        // Only the duplicate key is dealt with here. A write conflict has to travel on, because
        // cmd_Update_Click answers it by loading the pupil again.
        if (e.number() != db::err::DuplicateKey)
            throw;
        ui::messageBox(duplicateText, 0);
        return std::nullopt;
    }
}

// Whether a row of the table with the id is still stored.
bool rowStored(const char* table, const char* idColumn, std::int32_t id) {
    // The table and column names go into the SQL text itself, so callers pass fixed names, not
    // typed text. Count(*) gives one row even when nothing matches, so field 0 can be read without
    // testing for the end first.
    std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
        QStringLiteral("SELECT Count(*) FROM %1 WHERE %2 = %3")
            .arg(QString::fromLatin1(table), QString::fromLatin1(idColumn))
            .arg(id),
        db::RecordsetType::Snapshot);
    const bool stored = rs->field(0).toLong() > 0;
    rs->close();
    return stored;
}

// The cast to a pointer gives null for an exception of another type, so a handler may pass in
// whatever std::exception it caught.
bool isWriteConflict(const std::exception& e) {
    const auto* engine = dynamic_cast<const db::EngineError*>(&e);
    return engine != nullptr && engine->number() == db::err::WriteConflict;
}

// An update writes over the row the screen showed, and only that row: a
// save of another row than the one shown is a program fault, stopped here.
bool isTheRowShown(std::int32_t id, std::int32_t shownId, const QString& kind,
                   const QString& procedure) {
    // Compares the id in the box, which the save is about to use, with the id remembered when the
    // row was shown. A mismatch is reported here, so the caller only has to return false.
    if (id == shownId)
        return true;
    Glob_Handle_Error(
        Err_Program_Detected,
        QStringLiteral("Unexpected error - the %1 saved is not the %1 shown").arg(kind), 64, Module,
        procedure);
    return false;
}

} // namespace

// What a save that fails has to put back on the screen. Giving up the transaction undoes the
// stored rows, but not the ids filled in, the flags cleared, the courses unticked or the
// highlights removed along the way.
struct frm_Pupil::SaveState {
    // The ids are blank while a family or pupil is being added, and the save fills them in. The
    // address is kept because Update_Family turns an empty one into a space.
    QString familyId, pupilId, address;
    bool pupilChanged = false, familyChanged = false, sizesChanged = false;
    // Row numbers in the course list, not course ids, so they hold only while the list is not
    // rebuilt.
    QList<int> ticked;
    // Background colour by box; the keys point to the form's own widgets.
    QHash<QWidget*, qint32> colours;
};

// Has to run before the first step of the save, since each step clears its own flag and may change
// boxes. The result is a copy, which later edits on the screen do not touch.
frm_Pupil::SaveState frm_Pupil::saveState() const {
    SaveState s;
    s.familyId = txt_Family_id->text();
    s.pupilId = txt_Pupil_id->text();
    s.address = txt_Address->text();
    s.pupilChanged = Pupil_Changed;
    s.familyChanged = Family_Changed;
    s.sizesChanged = Sizes_Changed;
    for (int i = 0; i < lst_Courses_Added->count(); ++i)
        if (lst_Courses_Added->item(i)->checkState() == Qt::Checked)
            s.ticked << i;
    for (QLineEdit* box : familyBoxes_ + pupilBoxes_)
        s.colours.insert(box, ui::backColour(box));
    for (QLineEdit* box : TextArr)
        s.colours.insert(box, ui::backColour(box));
    return s;
}

// The texts go back before the flags and colours, so that anything a text change sets off is
// overwritten by the state saved. Blank ids matter most here: with an id left over from an insert
// that was undone, the next try would update a row that does not exist.
void frm_Pupil::restoreState(const SaveState& s) {
    txt_Family_id->setText(s.familyId);
    txt_Pupil_id->setText(s.pupilId);
    // Differs when Update_Family replaced an empty address by a single space; otherwise the box is
    // left alone.
    if (txt_Address->text() != s.address)
        txt_Address->setText(s.address);
    Pupil_Changed = s.pupilChanged;
    Family_Changed = s.familyChanged;
    Sizes_Changed = s.sizesChanged;
    // Ticks are only added back, since the save only takes ticks away. The bound guards against a
    // list that has become shorter since.
    for (int i : s.ticked)
        if (i < lst_Courses_Added->count())
            lst_Courses_Added->item(i)->setCheckState(Qt::Checked);
    for (auto it = s.colours.cbegin(); it != s.colours.cend(); ++it)
        ui::setBackColour(it.key(), it.value());
}

// Runs in three stages: checks and questions that may refuse, the stores inside one transaction,
// and then either putting the screen back or showing the pupil as stored. The steps report through
// their return value, except for a write conflict, which arrives as an exception.
void frm_Pupil::cmd_Update_Click() {
    try {
        // This also takes the focus out of the box being edited, so its handlers have run before
        // the flags are read below.
        if (!Check_Changes_Pending()) {
            setStatus(QStringLiteral("No changes to update"));
            return;
        }
        setStatus(QString());
        Selected_Pupil_Name = data_Navigation->hasCurrentRow()
                                  ? Make_Display_Name(data_Navigation->recordset(), false)
                                  : QString();
        // Everything that can refuse the save is checked before anything is
        // stored, so a refusal leaves the database as it was.
        if (Family_Changed && !Family_Name_Valid()) {
            setStatus(QStringLiteral("error updating family"));
            return;
        }
        // True when a family was typed that has no id yet. Update_Family will insert it and fill
        // in txt_Family_id before Update_Pupil reads that box, so the missing id is no reason to
        // refuse the pupil.
        const bool familyToCome = Family_Changed && blank(txt_Family_id->text());
        if (Pupil_Changed && !Validate_Pupil(familyToCome))
            return;
        // The only pupil's family takes the name typed, when the user says so.
        if (Family_Changed && !familyRenamed_.isEmpty() &&
            ui::messageBox(QStringLiteral("Rename the family ") + familyRenamed_ +
                               QStringLiteral(" to ") + txt_Family_Name->text() +
                               QStringLiteral("?") + CrLf + txt_First_Name->text() +
                               QStringLiteral(" is the only pupil in it; its invoices stay with "
                                              "it."),
                           36, ui::AnswerNo) != ui::AnswerYes) {
            setStatus(QStringLiteral("Family not renamed - nothing was stored"));
            return;
        }
        // A retyped family name is easily a misspelt one: the pupil leaves
        // her family only when the user says so.
        if (familyToCome && !familyLeft_.isEmpty() &&
            ui::messageBox(QStringLiteral("Start a new family ") + txt_Family_Name->text() +
                               QStringLiteral(" for ") + txt_First_Name->text() +
                               QStringLiteral("?") + CrLf + txt_First_Name->text() +
                               QStringLiteral(" leaves the family ") + familyLeft_ +
                               QStringLiteral("; the others stay in it."),
                           36, ui::AnswerNo) != ui::AnswerYes) {
            setStatus(QStringLiteral("No new family started - nothing was stored"));
            return;
        }

        // The family, the pupil, the measurements and the course places are
        // stored in one transaction: all of them or none.
        const SaveState before = saveState();
        const Selection_List<qint32> changedBefore = Glob_Changed_Pupils;
        // Kept aside because Update_Family clears Family_Changed when it succeeds.
        const bool familySaved = Family_Changed;
        // The pupil shown again when another user has changed what is saved.
        const std::int32_t pupilShown =
            isNumericId(txt_Pupil_id) ? idOf(txt_Pupil_id) : shownPupilId_;
        // Empty means that the steps may go on. The first step to fail puts its text here, and
        // each later step tests it before starting.
        QString failure;
        // Set for a write conflict alone. It sends the failure to showChangedPupil, which drops
        // the edit, where other failures keep it on the screen.
        QString conflict;
        // Optional so that the transaction can be given up at a chosen moment, before the screen
        // is put back and the courses are read again.
        std::optional<db::Transaction> trans;
        bool committed = false;
        try {
            trans.emplace(*DB_Workspace);
            // The order of the steps matters: a new family's id is needed to store the pupil, and
            // a new pupil's id is needed for the measurements and the course places. Each id
            // passes to the next step through its text box.
            if (Family_Changed) {
                if (Update_Family())
                    setStatus(QStringLiteral("Family updated successfully"));
                else
                    failure = QStringLiteral("error updating family");
            }
            if (failure.isEmpty()) {
                Clear_Family_Highlights();
                if (Pupil_Changed) {
                    if (Update_Pupil())
                        setStatus(QStringLiteral("Pupil updated successfully"));
                    else
                        failure = QStringLiteral("Error updating pupil");
                }
            }
            if (failure.isEmpty() && Sizes_Changed) {
                if (Update_Sizes())
                    setStatus(QStringLiteral("Pupil sizes updated successfully"));
                else
                    failure = QStringLiteral("Error updating pupil sizes");
            }
            QString failedCourses;
            // Runs whether or not a course is ticked. The names come back with their separators,
            // so two refused courses read as "Error updating course places, Ballet, Tap".
            if (failure.isEmpty() && !Update_Registers(failedCourses))
                failure = failedCourses.isEmpty()
                              ? QStringLiteral("Error updating course places")
                              : QStringLiteral("Error updating course places") + failedCourses;
            if (failure.isEmpty()) {
                trans->commit();
                committed = true;
            }
        } catch (const std::exception& e) {
            if (isWriteConflict(e)) {
                // The static_cast is sound because isWriteConflict has just proved the type.
                conflict = static_cast<const db::EngineError&>(e).description();
                // The step under way is the one whose flag is still set.
                failure = Family_Changed  ? QStringLiteral("error updating family")
                          : Pupil_Changed ? QStringLiteral("Error updating pupil")
                                          : QStringLiteral("Error updating pupil sizes");
            } else {
                // Reached by errors outside the steps' own handlers, such as one from starting or
                // committing the transaction.
                reportUnexpected(e, QStringLiteral("cmd_Update"));
                if (failure.isEmpty())
                    failure = QStringLiteral("Error updating pupil");
            }
        }
        // The transaction ends first, then the screen goes back. The order keeps the reads below
        // from seeing rows that are being undone.
        if (!committed) {
            trans.reset();
            restoreState(before);
            // Course places undone are no change for invoicing either.
            Glob_Changed_Pupils = changedBefore;
            // The edit put back a moment ago is discarded again on this path, as it was made over
            // rows that another user has since changed.
            if (!conflict.isEmpty()) {
                showChangedPupil(conflict, pupilShown,
                                 failure + QStringLiteral(" - nothing was stored"));
                return;
            }
            // The family list may have been read while the undone family was stored, so it is
            // marked to be read again.
            if (familySaved)
                Setup_Family_List();
            // Update_Registers may have filled this tab inside the transaction; opening it again
            // shows the places that are really stored.
            if (Data_Courses_Taken->isOpen() && isNumericId(txt_Pupil_id))
                Data_Courses_Taken->setRecordset(
                    openTabList(QStringLiteral("Qry_Select_Pupil_Courses"),
                                QStringLiteral("par_Pupil_id"), idOf(txt_Pupil_id)));
            setStatus(failure + QStringLiteral(" - nothing was stored"));
            return;
        }
        // Forgotten only after a commit. After a failure that keeps the edit they stay, so the
        // question about renaming or leaving the family is asked again on the next try.
        familyLeft_.clear();
        familyRenamed_.clear();
        // The pupil just stored is shown, found by number: two pupils may
        // share a display name.
        const std::int32_t saved = isNumericId(txt_Pupil_id) ? idOf(txt_Pupil_id) : -1;
        Clear_Pupil_Highlights();
        // The id is captured by value, so the refresh does not depend on the box it came from. By
        // now the steps have cleared their flags; choosePupil, which the refresh ends in, refuses
        // to move while one is set.
        showStored(txt_Status->text(), [this, saved] { Refresh_Navigation(saved); });
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Update"));
    }
}

// Gives up the user's edit and loads the pupil again after a write conflict. A pupil who has been
// deleted meanwhile is allowed for: Refresh_Navigation looks for the id and selects nothing when
// it is gone.
void frm_Pupil::showChangedPupil(const QString& message, std::int32_t pupil,
                                 const QString& status) {
    ui::messageBox(message, ui::MbOkOnly | ui::MbExclamation);
    try {
        // The edit was made over rows that are no longer as shown: it goes,
        // and the pupil comes back as now stored.
        Drop_Changes();
        Lock_Family(false);
        Setup_Family_List();
        Selected_Pupil_Name.clear();
        Refresh_Navigation(pupil);
        // Set last, so that it replaces any status text written during the reload.
        setStatus(status);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Update"));
    }
}

// Tests for a blank name only; a family that already exists is found when the insert or update is
// tried. The focus goes to the family list, not to the box tested.
bool frm_Pupil::Family_Name_Valid() {
    if (blank(txt_Family_Name->text())) {
        ui::messageBox(QStringLiteral("invalid family name"), 64);
        cmb_Family_Names->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// Stops at the first fault, tells the user and puts the focus on the box concerned. Nothing is
// stored here, and an unexpected error counts as a refusal.
bool frm_Pupil::Validate_Pupil(bool familyToCome) {
    try {
        // Returns false each time, so a check can report and leave in one statement.
        const auto refuse = [](const QString& message, int buttons, QLineEdit* focus) {
            ui::messageBox(message, buttons);
            focus->setFocus(Qt::OtherFocusReason);
            return false;
        };
        const QString first = txt_First_Name->text();
        if (blank(first))
            return refuse(QStringLiteral("invalid first name"), 64, txt_First_Name);
        if (people::holdsQuote(first))
            return refuse(people::firstNameQuoteMessage(), 0, txt_First_Name);
        // Both dates may be left blank; they are tested only when something is typed.
        const QString born = txt_BirthDate->text();
        if (!blank(born)) {
            if (!readsAs(born, db::DataType::Date))
                return refuse(QStringLiteral("invalid date"), 64, txt_BirthDate);
            // Today's date passes without a question; from tomorrow on the user has to confirm it.
            if (data::valueFromText(born, db::DataType::Date).toQDate() > QDate::currentDate() &&
                ui::messageBox(QStringLiteral("The birthdate is in the future! OK?"), 68,
                               ui::AnswerNo) != ui::AnswerYes) {
                txt_BirthDate->setFocus(Qt::OtherFocusReason);
                return false;
            }
        }
        if (!blank(txt_StartDate->text()) && !readsAs(txt_StartDate->text(), db::DataType::Date))
            return refuse(QStringLiteral("invalid start date"), 64, txt_StartDate);
        // A new family typed for the pupil gets its id in the same save.
        if (!familyToCome && !isNumericId(txt_Family_id))
            return refuse(QStringLiteral("invalid family name"), 64, txt_Family_Name);
        return true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Validate_Pupil"));
        return false;
    }
}

// Inserts the family when its id box is blank and updates it otherwise. False means that the user
// has been told and the whole save must be undone; a write conflict is thrown on to
// cmd_Update_Click instead.
bool frm_Pupil::Update_Family() {
    try {
        const bool adding = blank(txt_Family_id->text());
        db::QueryDef q = DB_Database->queryDef(adding ? QStringLiteral("Qry_Insert_Family")
                                                      : QStringLiteral("Qry_Update_Family"));
        const std::int32_t family = adding ? 0 : idOf(txt_Family_id);
        if (!adding) {
            if (!isTheRowShown(family, shownFamilyId_, QStringLiteral("family"),
                               QStringLiteral("Update_Family")))
                return false;
            // A rename is for the family of one pupil only: another pupil put
            // into it meanwhile is another user's change.
            if (!familyRenamed_.isEmpty() && !onlyPupilOfFamily(idOf(txt_Pupil_id), family))
                datastore::raiseChangedByAnotherUser();
            q.setParameter(QStringLiteral("F_id"), db::Value::fromLong(family));
        }
        // Done before the parameters are set, so that the insert and the search for the new id
        // below use the same address. restoreState empties the box again if the save fails.
        if (txt_Address->text().isEmpty())
            txt_Address->setText(QStringLiteral(" "));
        const BoxParameter values[] = {
            {"F_Name", txt_Family_Name},
            {"F_Address", txt_Address},
            {"F_Address2", txt_Address2},
            {"F_Address3", txt_Address3},
            {"F_Address4", txt_Address4},
            {"F_Postcode", txt_Post_Code},
            {"F_Phone_1", txt_Phone1},
            {"F_Phone_2", txt_Phone2},
            {"F_Correspondence", txt_Correspondence},
            {"F_Notes", txt_Family_Notes},
            {"F_Marker", txt_Family_Marker},
        };
        setBoxParameters(q, values);
        // An insert has no earlier row to compare with, hence the null pointer. For an update the
        // row as shown goes along, and the lambda lets the store ask whether the family still
        // exists.
        const std::optional<long long> stored = storeRow(
            q, QStringLiteral("This family already exists"), adding ? nullptr : &shownFamily_,
            QStringLiteral("F_"), [family] { return rowStored("Families", "Family_id", family); });
        if (!stored)
            return false;
        // The insert hands back no id, so the new row is looked up by the name and address just
        // stored. The id goes into the box, where Update_Pupil picks it up.
        if (adding) {
            db::QueryDef find = DB_Database->queryDef(QStringLiteral("Qry_Select_Family_id"));
            find.setParameter(QStringLiteral("F_Name"), db::Value(txt_Family_Name->text()));
            find.setParameter(QStringLiteral("F_Address"), db::Value(txt_Address->text()));
            std::unique_ptr<db::Recordset> rs = find.openRecordset(db::RecordsetType::ForwardOnly);
            if (rs->eof()) {
                rs->close();
                Glob_Handle_Error(
                    Err_Data_Missing,
                    QStringLiteral("Unexpected error - couldn't find newly added family"), 64,
                    Module, QStringLiteral("Update_Family"));
                return false;
            }
            txt_Family_id->setText(rs->field(QStringLiteral("Family_id")).toString());
            rs->close();
        } else if (*stored == 0) {
            // Another user removed the family meanwhile: nothing was stored.
            Glob_Handle_Error(Err_Data_Missing,
                              QStringLiteral("Unexpected error - couldn't find family"), 64, Module,
                              QStringLiteral("Update_Family"));
            return false;
        }
        // Cleared only once the step has fully succeeded: cmd_Update_Click reads this flag to tell
        // which step a write conflict came from.
        Family_Changed = false;
        Setup_Family_List();
        return true;
    } catch (const std::exception& e) {
        if (isWriteConflict(e))
            throw;
        reportUnexpected(e, QStringLiteral("Update_Family"));
        return false;
    }
}

// Works as Update_Family does: a blank id means insert, and a write conflict is thrown on. It must
// run after Update_Family, which may have just filled in the family id used here.
bool frm_Pupil::Update_Pupil() {
    try {
        const bool adding = blank(txt_Pupil_id->text());
        db::QueryDef q = DB_Database->queryDef(adding ? QStringLiteral("Qry_Insert_Pupil")
                                                      : QStringLiteral("Qry_Update_Pupil"));
        const std::int32_t pupil = adding ? 0 : idOf(txt_Pupil_id);
        if (!adding) {
            if (!isTheRowShown(pupil, shownPupilId_, QStringLiteral("pupil"),
                               QStringLiteral("Update_Pupil")))
                return false;
            q.setParameter(QStringLiteral("P_id"), db::Value::fromLong(pupil));
        }
        // Replaces the name that cmd_Update_Click took from the record source before the save.
        Selected_Pupil_Name = Make_Display_Name(nullptr, true);
        const BoxParameter texts[] = {
            {"P_FirstName", txt_First_Name},
            {"P_Surname", txt_Alt_Surname},
            {"P_Ref1", txt_Ref},
            {"P_Ref2", txt_Ref2},
            {"P_Ref3", txt_Ref3},
            {"P_Ref4", txt_Ref4},
            {"P_Medical", txt_Medical},
            {"P_Marker", txt_Pupil_Marker},
            {"P_E_Mail", txt_E_Mail},
            {"P_Notes", txt_Pupil_Notes},
            {"P_Special", txt_Special_Needs},
            {"P_Ethn", txt_Ethnicity},
            {"P_Regn_Fee", txt_Regn_Fee},
        };
        setBoxParameters(q, texts);
        // For a family started in this same save, this is the id that Update_Family has just
        // looked up.
        q.setParameter(QStringLiteral("P_Family_id"), db::Value::fromLong(idOf(txt_Family_id)));
        q.setParameter(QStringLiteral("P_Birthdate"), people::dateValue(txt_BirthDate->text()));
        q.setParameter(QStringLiteral("P_Startdate"), people::dateValue(txt_StartDate->text()));
        const QString gender = services::trimBlanks(txt_Gender->text());
        // Only the first character is stored, so "Female" is saved as "F"; an empty box gives an
        // empty text.
        q.setParameter(QStringLiteral("P_Gender"), textValue(gender.left(1)));
        const std::optional<long long> stored = storeRow(
            q, QStringLiteral("This pupil already exists"), adding ? nullptr : &shownPupil_,
            QStringLiteral("P_"), [pupil] { return rowStored("Pupils", "Pupil_id", pupil); });
        if (!stored)
            return false;
        // The new pupil's id is found by first name and family, then put in its box for the
        // measurements and course places that follow.
        if (adding) {
            db::QueryDef find = DB_Database->queryDef(QStringLiteral("Qry_Select_Pupil_In_Family"));
            find.setParameter(QStringLiteral("P_FirstName"), db::Value(txt_First_Name->text()));
            find.setParameter(QStringLiteral("P_Family_id"),
                              db::Value::fromLong(idOf(txt_Family_id)));
            std::unique_ptr<db::Recordset> rs = find.openRecordset(db::RecordsetType::ForwardOnly);
            // Kept in a variable so that the recordset is closed on both paths before the error is
            // reported.
            const bool found = !rs->eof();
            if (found)
                txt_Pupil_id->setText(rs->field(QStringLiteral("Pupil_id")).toString());
            rs->close();
            if (!found) {
                Glob_Handle_Error(
                    Err_Data_Missing,
                    QStringLiteral("Unexpected error - couldn't find newly added pupil"), 64,
                    Module, QStringLiteral("Update_Pupil"));
                return false;
            }
        } else if (*stored == 0) {
            // The pupil is no longer there (deleted elsewhere): not a success.
            Glob_Handle_Error(Err_Data_Missing,
                              QStringLiteral("Unexpected error - couldn't find pupil"), 64, Module,
                              QStringLiteral("Update_Pupil"));
            return false;
        }
        // From here a write conflict is put down to the measurements, the step that comes next.
        Pupil_Changed = false;
        return true;
    } catch (const std::exception& e) {
        if (isWriteConflict(e))
            throw;
        reportUnexpected(e, QStringLiteral("Update_Pupil"));
        return false;
    }
}

// Collects the values to write by column name and leaves the storing to storeSizes. A pupil added
// in this save already has an id, as Update_Pupil ran before.
bool frm_Pupil::Update_Sizes() {
    try {
        if (blank(txt_Pupil_id->text())) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unexpected error - no pupil id"), 64, Module,
                              QStringLiteral("Update_Sizes"));
            return false;
        }
        // Only the boxes the user changed are written; the others keep the
        // row as shown, which the store checks is still what is stored.
        datastore::ShownRow values;
        // Box i belongs to entry i of SizeRows, which gives its column and kind, so the two must
        // stay in the same order.
        for (int i = 0; i < SizeBoxes; ++i) {
            QLineEdit* box = TextArr[std::size_t(i)];
            // With no stored row shown there is nothing to keep, so every filled box is taken,
            // changed or not.
            if (!data::isDataChanged(box) && shownSizes_)
                continue;
            // A box the user emptied writes an empty value over the old one. A box that was blank
            // all along is left out.
            if (blank(box->text())) {
                if (data::isDataChanged(box))
                    values.insert(QString::fromLatin1(SizeRows[i].column), db::Value());
                continue;
            }
            db::Value value;
            switch (SizeRows[i].kind) {
            case SizeKind::Date:
                value = data::valueFromText(box->text(), db::DataType::Date);
                break;
            case SizeKind::Number:
                value = data::valueFromText(box->text(), db::DataType::Single);
                break;
            case SizeKind::Text:
                value = db::Value(box->text());
                break;
            }
            values.insert(QString::fromLatin1(SizeRows[i].column), value);
        }
        // No result is tested: a failure shows itself as an exception, so reaching the next line
        // means that the sizes were stored.
        people::pupilsizes::storeSizes(*DB_Database, idOf(txt_Pupil_id), shownSizes_, values);
        Sizes_Changed = false;
        return true;
    } catch (const std::exception& e) {
        if (isWriteConflict(e))
            throw;
        reportUnexpected(e, QStringLiteral("Update_Sizes"));
        return false;
    }
}

// Tries each ticked course and adds the names of those refused to failedCourses. The caller must
// pass it empty, since the return value depends on it.
bool frm_Pupil::Update_Registers(QString& failedCourses) {
    try {
        if (blank(txt_Pupil_id->text())) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unexpected error - no pupil id"), 64, Module,
                              QStringLiteral("Update_Registers"));
            return false;
        }
        const std::int32_t pupil = idOf(txt_Pupil_id);
        for (int i = 0; i < lst_Courses_Added->count(); ++i) {
            QListWidgetItem* item = lst_Courses_Added->item(i);
            if (item->checkState() != Qt::Checked)
                continue;
            // The course id that Setup_Course_List stored with the entry.
            const std::int32_t course = item->data(Qt::UserRole).toInt();
            if (DB_Insert_Pupil_on_Course(course, pupil, txt_First_Name->text())) {
                // Unticked so that the next save does not ask for the place again; restoreState
                // ticks it again if the transaction is undone.
                item->setCheckState(Qt::Unchecked);
                continue;
            }
            // A pupil already on the course has the place asked for; any
            // other refusal leaves the place missing, and the save with it.
            std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
                QStringLiteral("SELECT Count(*) FROM Register_Courses WHERE Pupil_id = %1 AND "
                               "Course_id = %2")
                    .arg(pupil)
                    .arg(course),
                db::RecordsetType::Snapshot);
            const bool placed = rs->field(0).toLong() > 0;
            rs->close();
            // The loop goes on after a refusal, so the message can name each course that failed
            // and not just the first.
            if (!placed)
                failedCourses += QStringLiteral(", ") + item->text();
        }
        // Reads the tab again within the transaction, even when a course was refused; after a
        // failure cmd_Update_Click opens it once more.
        Data_Courses_Taken->setRecordset(openTabList(QStringLiteral("Qry_Select_Pupil_Courses"),
                                                     QStringLiteral("par_Pupil_id"), pupil));
        return failedCourses.isEmpty();
    } catch (const std::exception& e) {
        // Unlike the other steps, this one does not throw a write conflict on: it is reported
        // here, and the edit stays on the screen.
        reportUnexpected(e, QStringLiteral("Update_Registers"));
        return false;
    }
}
