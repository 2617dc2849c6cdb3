// The invoice editor's lower half: one line of the shown invoice at a time,
// its pupil, course or activity, amount and description, and the choice of
// the line's kind when it is saved.
#include "invoicing/frm_Invoice_Lines.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Shown_Row.h"
#include "invoicing/invoiceeditor_support.h"
#include "invoicing/invoicerules.h"
#include "platform/data/recordsource.h"
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/textdirection.h"
#include "screenkit/storedqueries.h"
#include "services/Globals.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

using namespace invoicing::editor;

// --- The lines ----------------------------------------------------------------------------

void frm_Invoice_Lines::Display_Line(std::int32_t LineId) {
    // An id of 0 and an id the query does not find both end in an empty lower half. This method
    // does not write txt_Line_id, so the id box is the caller's concern.
    try {
        if (LineId == 0) {
            Clear_Line_screen();
            return;
        }
        auto rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Invoice_Line"),
                                             {{"par_Line_id", db::Value::fromLong(LineId)}});
        if (rs->eof()) {
            Clear_Line_screen();
            return;
        }
        Stored_Description = rs->field(QStringLiteral("Description")).toString();
        Shown_Line = datastore::shownRow(*rs, LineColumns);
        Stored_Amount_Value = rs->field(QStringLiteral("Amount"));
        Stored_Amount = amountText(Stored_Amount_Value);
        // The three ids must be set before the lists are filled, because each fill looks for its
        // id to select the line's own entry. Pupils come first: the course and activity lists are
        // read for the pupil selected there.
        Cur_Pupil_Id = idOf(rs->field(QStringLiteral("Inv_Line_Pupil_id")));
        Cur_Course_Id = idOf(rs->field(QStringLiteral("Inv_Line_Course_id")));
        Cur_Activity_Id = idOf(rs->field(QStringLiteral("Inv_Line_Exam_id")));
        Get_Pupils();
        Get_Courses();
        Get_Activities();
        txt_Description->setText(Stored_Description);
        txt_Amount->setText(Stored_Amount);
        // This reads the selections back from the lists, so it has to follow all three fills.
        // Earlier, it would record the previous line's choices as those of this one.
        keepShownChoice();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display_Line for ") + QString::number(LineId),
                         QStringLiteral("fInvoices"));
    }
}

// Fills an emptied list from a stored query and selects the entry whose id is Id. The caller
// clears the list, blocks its signals and sets Position to -1 beforehand; Position stays -1 when
// no record has that id.
void frm_Invoice_Lines::fillLineList(
    QListWidget* List, const QString& Query,
    std::initializer_list<std::pair<const char*, db::Value>> Parameters, const QString& TextColumn,
    const QString& IdColumn, std::int32_t Id, int& Position, bool WithDate) {
    ui::setMousePointer(ui::MousePointer::Hourglass);
    auto rs = screenkit::openStoredQuery(Query, Parameters);
    if (rs->eof()) {
        // With no records the list holds one entry with id 0. It is selected when Id is 0; for
        // another Id nothing is selected.
        addEntry(List, QStringLiteral("(None)"), 0);
    } else {
        addEntry(List, QStringLiteral("(Blank)"), 0);
        for (; !rs->eof(); rs->moveNext()) {
            QString text = rs->field(TextColumn).toString();
            // A title joined to its date keeps each in its own direction.
            if (WithDate)
                text =
                    ui::isolatedPart(text) + QStringLiteral(" on ") +
                    ui::isolatedPart(data::formatValue(rs->field(QStringLiteral("Activity_Date"))));
            const std::int32_t id = rs->field(IdColumn).toLong();
            // The count is taken before the entry is added, so it is the row the entry will get.
            // With (Blank) in row 0, a match on the first record gives 1 and on the third gives 3.
            // If an id came twice, the later row would win.
            if (id == Id)
                Position = List->count();
            addEntry(List, text, id);
        }
    }
    // An Id of 0 selects the first entry. An id that was not found leaves the list with no
    // selection rather than on (Blank), so a reference the list cannot show is not taken for a
    // choice of nothing.
    List->setCurrentRow(Id == 0 ? 0 : Position);
    if (Id != 0 && Position < 0)
        List->clearSelection();
    ui::setMousePointer(ui::MousePointer::Default);
}

// Refills the pupils of the current family and selects Cur_Pupil_Id. Signals are blocked while it
// works, so the refill itself does not pass for a selection by the user; the course and activity
// lists are not refilled from here.
void frm_Invoice_Lines::Get_Pupils() {
    try {
        {
            const QSignalBlocker blocker(lst_Pupils);
            lst_Pupils->clear();
            Pupil_Pos = -1;
            // Without a family there is nothing to query: the list gets a single entry, which is
            // left unselected.
            if (Cur_Family_Id <= 0) {
                addEntry(lst_Pupils, QStringLiteral("(None)"), 0);
                return;
            }
            fillLineList(lst_Pupils, QStringLiteral("Qry_Select_Pupil_Names"),
                         {{"par_fid", db::Value::fromLong(Cur_Family_Id)}},
                         QStringLiteral("Pupil_FirstName"), QStringLiteral("Pupil_id"),
                         Cur_Pupil_Id, Pupil_Pos);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Pupils"), QStringLiteral("fInvLines"));
    }
}

namespace {
// The pupil the course and activity lists are for: the selected entry of the
// pupils list (0 for none), as the click that refills them sees it.
std::int32_t pupilFor(const QListWidget* pupils, std::int32_t current) {
    // The selected entry wins over the line's stored pupil. If the line is for pupil 12 and the
    // user clicks pupil 15, the lists are filled for 15 while Cur_Pupil_Id stays 12 until the line
    // is saved. Only when nothing is selected does the current pupil count.
    const int row = chosenRow(pupils);
    return row >= 0 ? itemData(pupils, row) : current;
}
} // namespace

// Refills the courses for the pupil now selected, so the pupils list must be up to date first.
// Course_Pos is worked out afresh each time, since a row number from another pupil's list would
// point at a different course.
void frm_Invoice_Lines::Get_Courses() {
    try {
        const QSignalBlocker blocker(lst_Courses);
        lst_Courses->clear();
        Course_Pos = -1;
        const std::int32_t pupil = pupilFor(lst_Pupils, Cur_Pupil_Id);
        // Courses belong to an invoice for a term. This test comes before the pupil tests, so an
        // invoice without a term shows (Not Applicable) whichever pupil is selected.
        if (Cur_Term_Id == 0) {
            addEntry(lst_Courses, QStringLiteral("(Not Applicable)"), 0);
            return;
        }
        // A pupil id of -1 leaves the list quite empty, while 0, no pupil, shows (None).
        if (pupil == -1)
            return;
        if (pupil == 0) {
            addEntry(lst_Courses, QStringLiteral("(None)"), 0);
            return;
        }
        fillLineList(lst_Courses, QStringLiteral("Qry_Select_Pupil_Courses"),
                     {{"par_Pupil_id", db::Value::fromLong(pupil)}}, QStringLiteral("Course_Title"),
                     QStringLiteral("Course_id"), Cur_Course_Id, Course_Pos);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Courses"), QStringLiteral("fInvLines"));
    }
}

// Works as Get_Courses does, but hangs on the invoice's activity date instead of its term. The
// date is also a query parameter, so a change of date calls for a refill just as a change of pupil
// does.
void frm_Invoice_Lines::Get_Activities() {
    try {
        const QSignalBlocker blocker(lst_Activities);
        lst_Activities->clear();
        Activity_Pos = -1;
        const std::int32_t pupil = pupilFor(lst_Pupils, Cur_Pupil_Id);
        if (Cur_Activity_Date.isNull()) {
            addEntry(lst_Activities, QStringLiteral("(Not Applicable)"), 0);
            return;
        }
        if (pupil == -1)
            return;
        if (pupil == 0) {
            addEntry(lst_Activities, QStringLiteral("(None)"), 0);
            return;
        }
        fillLineList(
            lst_Activities, QStringLiteral("Qry_Select_Pupil_Activities"),
            {{"par_Pupil_id", db::Value::fromLong(pupil)}, {"par_Date", Cur_Activity_Date}},
            QStringLiteral("Activity_Title"), QStringLiteral("Activity_id"), Cur_Activity_Id,
            Activity_Pos, true);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Activities"), QStringLiteral("fInvLines"));
    }
}

void frm_Invoice_Lines::lst_Pupils_Click() {
    const int row = chosenRow(lst_Pupils);
    if (row >= 0 && itemData(lst_Pupils, row) != Cur_Pupil_Id)
        setMark(lst_Pupils, true);
    // Both lists depend on the pupil and are refilled on each click, even when the same pupil is
    // clicked again. A course or activity picked but not yet saved is lost by this, as the refill
    // looks for the line's stored ids.
    Get_Courses();
    Get_Activities();
}

// The list passed is the opposite one, the one that gives way: the click just made stands and an
// activity chosen earlier is dropped. lst_Activities_Click does the same the other way round.
void frm_Invoice_Lines::lst_Courses_Click() {
    refuseBoth(lst_Activities, QStringLiteral("course and an activity. "),
               QStringLiteral("Choose either a course OR an activity."));
}

void frm_Invoice_Lines::lst_Activities_Click() {
    refuseBoth(lst_Courses, QStringLiteral("course and an activity. "),
               QStringLiteral("Choose either a course OR an activity."));
}

// Asks leave to change a line field, and marks the line as changed when it is given. The line's id
// box goes first and the invoice's second, since the second is the half whose pending changes
// block this one. An error counts as a refusal, so callers put the old content back.
bool frm_Invoice_Lines::Check_LostFocus_Line(QWidget* Control) {
    try {
        return Begin_Change(Control, txt_Line_id, txt_Invoice_id,
                            QStringLiteral("There are already changes to the Invoice in progress.") +
                                CrLf + QStringLiteral("Press Update or Cancel first."),
                            QStringLiteral("Line"));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Check_LostFocus_Line"));
        return false;
    }
}

// The comparison is of text, not of value: if the box was loaded with 12.50, typing 12.5 starts a
// change. The check runs only when the text differs, so merely passing through the field marks
// nothing. A refused change restores the stored text.
void frm_Invoice_Lines::txt_Amount_LostFocus() {
    if (txt_Amount->text() != Stored_Amount && !Check_LostFocus_Line(txt_Amount))
        txt_Amount->setText(Stored_Amount);
}

void frm_Invoice_Lines::txt_Description_LostFocus() {
    if (txt_Description->text() != Stored_Description && !Check_LostFocus_Line(txt_Description))
        txt_Description->setText(Stored_Description);
}

// Takes the baseline that listUnchanged and Validate_Line_Data compare against. It must run after
// the lists and Stored_Amount_Value have their new content. A Null amount goes in as a default
// Currency.
void frm_Invoice_Lines::keepShownChoice() {
    Shown_Choice = {choiceOf(lst_Pupils), choiceOf(lst_Courses), choiceOf(lst_Activities),
                    Stored_Amount_Value.isNull() ? db::Currency{}
                                                 : Stored_Amount_Value.toCurrency()};
}

namespace {
// Whether a course or activity list still chooses what the line stands for:
// the line's own entry, or what the list chose when the line was shown (a
// list passed through without a choice chooses nothing, as before).
bool listUnchanged(const QListWidget* list, std::int32_t current,
                   const invoicing::ListChoice& shown) {
    // The first test covers a user who picked another entry and then went back to the line's own.
    // The second covers a line whose course is not in the list: no selection when shown and none
    // now are equal, so leaving the field starts no change.
    const int row = chosenRow(list);
    return (row >= 0 && itemData(list, row) == current) || choiceOf(list) == shown;
}
} // namespace

void frm_Invoice_Lines::lst_Courses_LostFocus() {
    if (listUnchanged(lst_Courses, Cur_Course_Id, Shown_Choice.course))
        return;
    // A refused change goes back to the row remembered at the last fill or save. An accepted one
    // takes the highlight off the activities list, as the line's change now lies in its course.
    if (!Check_LostFocus_Line(lst_Courses))
        setListRow(lst_Courses, Course_Pos);
    else
        setMark(lst_Activities, false);
}

void frm_Invoice_Lines::lst_Activities_LostFocus() {
    if (listUnchanged(lst_Activities, Cur_Activity_Id, Shown_Choice.activity))
        return;
    if (!Check_LostFocus_Line(lst_Activities))
        setListRow(lst_Activities, Activity_Pos);
    else
        setMark(lst_Courses, false);
}

// Starts a new line by emptying the lower half and putting 0 in the id box, which is what later
// makes saveLine insert instead of update. A line change already begun has to be saved or
// cancelled first.
void frm_Invoice_Lines::cmd_Add_Line_Click() {
    if (lineMarkOn()) {
        ui::messageBox(QStringLiteral("There are already changes to the Invoice in progress"), 0);
        return;
    }
    setStatus(QStringLiteral("Adding a new Line"));
    // The mark goes on at once, before any field is filled in, so Update and Cancel work straight
    // away and a change to the invoice half is refused until the addition ends.
    // Clear_Line_Highlights below does not touch this box.
    setMark(txt_Line_id, true);
    txt_Line_id->setText(QStringLiteral("0"));
    lst_Pupils->setEnabled(true);
    Stored_Amount.clear();
    Stored_Amount_Value = db::Value::null();
    // A new line has no row as read. Emptying this keeps the kind and references of the line shown
    // before from being carried over.
    Shown_Line.clear();
    Stored_Description.clear();
    Cur_Pupil_Id = Cur_Course_Id = Cur_Activity_Id = 0;
    Pupil_Pos = Course_Pos = Activity_Pos = -1;
    setListRow(lst_Pupils, -1);
    setListRow(lst_Courses, -1);
    setListRow(lst_Activities, -1);
    txt_Amount->clear();
    txt_Description->clear();
    Clear_Line_Highlights();
    keepShownChoice();
}

// Checks the lower half and fills the query's parameters, for insert and update alike. On the
// first failing check it shows a message, moves the focus to a field and returns false, so the
// query must not be run then.
bool frm_Invoice_Lines::Validate_Line_Data(db::QueryDef& Query) {
    Query.setParameter(QStringLiteral("par_Type"), db::Value::fromByte(0));
    // An amount the user left alone is written back exactly as stored; a
    // typed one only when it can be stored exactly as typed.
    std::optional<db::Currency> amount;
    if (!Stored_Amount_Value.isNull() && txt_Amount->text() == Stored_Amount) {
        amount = Stored_Amount_Value.toCurrency();
    } else {
        const invoicing::TypedAmount typed =
            invoicing::readTypedAmount(txt_Amount->text(), ui::formatLocale());
        if (!typed.amount) {
            ui::messageBox(invoicing::typedAmountMessage(typed), 0);
            txt_Amount->setFocus(Qt::OtherFocusReason);
            return false;
        }
        amount = typed.amount;
    }
    bool numeric = false;
    const int invoice = txt_Invoice_id->text().trimmed().toInt(&numeric);
    // An empty box or text such as 12a is not numeric, and 0 stands for an invoice not yet stored.
    // A line cannot be attached in either case.
    if (!numeric || invoice == 0) {
        ui::messageBox(QStringLiteral("Invalid invoice number - ") +
                           QStringLiteral("Please exit and try again"),
                       0);
        txt_Amount->setFocus(Qt::OtherFocusReason);
        return false;
    }
    Query.setParameter(QStringLiteral("par_Invoice_Id"), db::Value::fromLong(invoice));
    auto line = invoicing::chooseLineKind(
        {choiceOf(lst_Pupils), choiceOf(lst_Courses), choiceOf(lst_Activities), *amount});
    if (!line) {
        ui::messageBox(QStringLiteral("Invalid pupil"), 0);
        lst_Pupils->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // A stored line keeps its kind and references while what decides them
    // comes to the same as when it was shown: a run's expenses line, a
    // write-off or a line whose course has left the pupil's register stays
    // what it is when only its amount or text changes.
    const db::Value storedKind = Shown_Line.value(QStringLiteral("Inv_Line_Type"));
    // The two outcomes are compared, not the lists themselves. Take a line whose course is missing
    // from the list: it was shown with no course chosen, and if only the description changes, both
    // outcomes agree and the course id comes back from Shown_Line instead of being lost. A new
    // line, with id 0, goes by its choices alone.
    if (lineId() != 0 && !storedKind.isNull() && invoicing::chooseLineKind(Shown_Choice) == line) {
        line->kind = int(storedKind.toLong());
        line->pupilId = idOf(Shown_Line.value(QStringLiteral("Inv_Line_Pupil_id")));
        line->courseId = idOf(Shown_Line.value(QStringLiteral("Inv_Line_Course_id")));
        line->activityId = idOf(Shown_Line.value(QStringLiteral("Inv_Line_Exam_id")));
    }
    Query.setParameter(QStringLiteral("par_Pupil_id"), idOrNull(line->pupilId));
    Query.setParameter(QStringLiteral("par_Course_id"), idOrNull(line->courseId));
    Query.setParameter(QStringLiteral("par_Activity_id"), idOrNull(line->activityId));
    // This replaces the 0 given to the parameter at the start.
    Query.setParameter(QStringLiteral("par_Type"), db::Value::fromByte(std::uint8_t(line->kind)));
    Query.setParameter(QStringLiteral("par_Amount"), db::Value(*amount));
    Query.setParameter(QStringLiteral("par_Description"), db::Value(txt_Description->text()));
    return true;
}

// Writes the line and takes over its new id, row and amount, returning true only after the commit.
// The texts, ids and list positions are left to cmd_Update_Line_Click.
bool frm_Invoice_Lines::saveLine() {
    const bool adding = lineId() == 0;
    // A save that fails says so, rather than leaving the last save's
    // success on show.
    const QString failure =
        adding ? QStringLiteral("COULD NOT ADD LINE") : QStringLiteral("COULD NOT UPDATE LINE");
    try {
        db::QueryDef query =
            DB_Database->queryDef(adding ? QStringLiteral("Qry_Insert_Invoice_Line")
                                         : QStringLiteral("Qry_Update_Invoice_Line"));
        if (!adding)
            query.setParameter(QStringLiteral("par_Line_id"), db::Value::fromLong(lineId()));
        // Validation comes before the transaction is opened, so no transaction is held while a
        // message box waits for the user.
        if (!Validate_Line_Data(query))
            return false;
        // The new line's id is read back in the same transaction, so the line
        // just added is the one shown and can be changed at once.
        db::Transaction transaction(*DB_Workspace);
        // A change is written only over the line as shown.
        const std::int32_t id = lineId();
        // An insert passes no shown row, as there is nothing to compare with. The callback answers
        // whether the line still exists, and anything but exactly one row written counts as a
        // failure.
        const bool written =
            datastore::executeShownRowSave(
                query, adding ? nullptr : &Shown_Line, QStringLiteral("par_"), [id] {
                    return !screenkit::openStoredQuery(QStringLiteral("Qry_Select_Invoice_Line"),
                                                       {{"par_Line_id", db::Value::fromLong(id)}})
                                ->eof();
                }) == 1;
        if (!written) {
            setStatus(adding ? QStringLiteral("COULD NOT ADD LINE")
                             : QStringLiteral("COULD NOT UPDATE LINE"));
            return false;
        }
        std::int32_t line = lineId();
        if (adding) {
            auto rs = DB_Database->openRecordset(
                QStringLiteral("SELECT MAX(Invoice_Line_id) AS Line_id FROM Invoice_Lines WHERE "
                               "Inv_Line_Inv_id = ") +
                    QString::number(invoiceId()),
                db::RecordsetType::Snapshot);
            line = rs->field(QStringLiteral("Line_id")).toLong();
        }
        // What is now stored is what a further change is checked against.
        auto stored = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Invoice_Line"),
                                                 {{"par_Line_id", db::Value::fromLong(line)}});
        datastore::ShownRow shown = datastore::shownRow(*stored, LineColumns);
        stored.reset();
        transaction.commit();
        // The editor's own state changes only after the commit. Had the commit thrown, the id box
        // would still hold 0 for an addition, and another try would insert again rather than
        // update a line that was never stored.
        txt_Line_id->setText(QString::number(line));
        Shown_Line = std::move(shown);
        // The value is taken from the query, as written, and must stay paired with the text that
        // cmd_Update_Line_Click puts in Stored_Amount. An untouched amount is then written back
        // from this value at the next save.
        Stored_Amount_Value = query.parameter(QStringLiteral("par_Amount"));
        setStatus(adding ? QStringLiteral("Line added successfully")
                         : QStringLiteral("Line updated successfully"));
        return true;
    } catch (const db::EngineError& e) {
        // This handler has to stand before the one for std::exception, which would catch the
        // conflict too. The transaction object is already gone when it runs, so the reload below
        // reads outside it.
        if (e.number() != db::err::WriteConflict) {
            setStatus(failure);
            reportUnexpected(e, QStringLiteral("cmd_Update_Line"));
            return false;
        }
        // Another user changed the line since it was shown: nothing was
        // written, and the line is shown as it now is.
        ui::messageBox(e.description(), ui::MbOkOnly | ui::MbExclamation);
        // The user's entries are given up here: the mark goes off and the fields are loaded again.
        // If the line no longer exists, Display_Line empties them. The status is set last so that
        // it is what remains on show.
        setMark(txt_Line_id, false);
        Display_Line(lineId());
        Clear_Line_Highlights();
        setStatus(QStringLiteral("COULD NOT UPDATE LINE"));
        return false;
    } catch (const std::exception& e) {
        setStatus(failure);
        reportUnexpected(e, QStringLiteral("cmd_Update_Line"));
        return false;
    }
}

void frm_Invoice_Lines::cmd_Update_Line_Click() {
    if (!lineMarkOn()) {
        setStatus(QStringLiteral("No changes to update"));
        return;
    }
    // A line that was not stored keeps its mark and its fields, so the user
    // can try again or cancel.
    if (!saveLine())
        return;
    // What was just saved becomes the baseline for the next change. A list without a selection
    // counts as id 0 and row -1. saveLine has already set Stored_Amount_Value, which
    // keepShownChoice needs.
    Stored_Amount = txt_Amount->text();
    Stored_Description = txt_Description->text();
    Cur_Pupil_Id = choiceOf(lst_Pupils).value_or(0);
    Cur_Course_Id = choiceOf(lst_Courses).value_or(0);
    Cur_Activity_Id = choiceOf(lst_Activities).value_or(0);
    Pupil_Pos = chosenRow(lst_Pupils);
    Course_Pos = chosenRow(lst_Courses);
    Activity_Pos = chosenRow(lst_Activities);
    keepShownChoice();
    setMark(txt_Line_id, false);
    Clear_Line_Highlights();
}

void frm_Invoice_Lines::cmd_Line_Cancel_Click() {
    if (!lineMarkOn()) {
        setStatus(QStringLiteral("Nothing to cancel"));
        return;
    }
    // The same steps serve both cases. For a new line the stored texts are empty and the positions
    // are -1, so putting them back empties the fields.
    txt_Amount->setText(Stored_Amount);
    txt_Description->setText(Stored_Description);
    setListRow(lst_Courses, Course_Pos);
    setListRow(lst_Activities, Activity_Pos);
    setMark(txt_Line_id, false);
    Clear_Line_Highlights();
    setStatus(lineId() != 0 ? QStringLiteral("Change cancelled")
                            : QStringLiteral("Addition cancelled"));
}

void frm_Invoice_Lines::Clear_Line_screen() {
    txt_Amount->clear();
    txt_Description->clear();
    setListRow(lst_Pupils, -1);
    setListRow(lst_Courses, -1);
    setListRow(lst_Activities, -1);
    Clear_Line_Highlights();
    // The stored copies are taken from the boxes after clearing, so box and copy agree and leaving
    // an empty field is not seen as a change.
    Stored_Amount = txt_Amount->text();
    Stored_Amount_Value = db::Value::null();
    Stored_Description = txt_Description->text();
    keepShownChoice();
}

// Covers the five input controls but not txt_Line_id, whose mark says that a change is in
// progress. Code that ends a change must take that mark off separately.
void frm_Invoice_Lines::Clear_Line_Highlights() {
    for (QWidget* w : {static_cast<QWidget*>(txt_Amount), static_cast<QWidget*>(txt_Description),
                       static_cast<QWidget*>(lst_Pupils), static_cast<QWidget*>(lst_Courses),
                       static_cast<QWidget*>(lst_Activities)})
        setMark(w, false);
}
