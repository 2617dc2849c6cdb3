/*
 * Edits the table of activity dates, where each row is a title keyed by its date. The RecordScreen
 * base is set up by parameters() and calls back into the overrides here for the list, the counts,
 * validation and the deletion rule. Counts of register entries, invoices and receipts for a date
 * steer what is allowed: receipts block any change, invoices are deleted when the date moves, and
 * a date in use cannot be deleted. Saving moves the dependent rows and the date in one
 * transaction, then reloads the rows and finds the saved one again by date.
 */
#include "activities/frm_Activity_Dates.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/db/transaction.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "screenkit/criteria.h"
#include "screenkit/storedqueries.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Globals.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString DateColumn = QStringLiteral("ActT_Date");
const QString TitleColumn = QStringLiteral("ActT_Title");

screenkit::RecordScreenParameters parameters() {
    screenkit::RecordScreenParameters p;
    p.screenName = QStringLiteral("frm_Activity_Dates");
    p.caption = QStringLiteral("Activity Dates");
    p.recordSourceName = QStringLiteral("data_Activity_Titles");
    // Newest date first; listDates_ is filled in this same order.
    p.recordSource = QStringLiteral("Select * from Activity_Titles order by ActT_Date desc");
    p.nameColumn = TitleColumn;
    // The date serves as the row's id, which is why the overrides given a numeric Id ignore it and
    // look rows up by date.
    p.idColumn = DateColumn;
    p.addingStatus = QStringLiteral("Adding a new Activity Date");
    p.noRecordHint = QStringLiteral("Choose an Activity Title to edit, or ");
    p.listOutOfDate = QStringLiteral("Unexpected error - titles are out of date");
    p.recordSourceError = QStringLiteral("Error accessing Activity Titles Control ");
    p.deletionRefused = QStringLiteral("Deletion abandoned");
    p.duplicateMessage = QStringLiteral("There is already an activity on this date");
    p.savedNotFound =
        QStringLiteral("Could not find the Activity Date that has just been updated!");
    p.deletionError = QStringLiteral("Unexpected error deleting Activity Date");
    p.helpContext = 1430;
    p.moduleTag = QStringLiteral("fActDate");
    p.listModuleTag = QStringLiteral("fActDates");
    return p;
}

// The refusal of a date that already has a row, naming the date as the
// school writes it.
QString dateTakenMessage(const QString& typed) {
    // A text that cannot be read as a day is shown just as it was typed.
    const std::optional<db::Value> day = screenkit::readDay(typed);
    const QString date =
        day ? ui::formatDate(screenkit::dayOf(*day), Glob_Formats.Fmt_Long_Date) : typed;
    return QStringLiteral("There is already an activity on %1: a date can have only one").arg(date);
}

QString countText(qint64 n) {
    return QString::number(n);
}

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Activity_Dates);

frm_Activity_Dates::frm_Activity_Dates() : screenkit::RecordScreen(parameters()) {
    txt_Activity_Title = addField(QStringLiteral("txt_Activity_Title"), TitleColumn,
                                  QStringLiteral("Title :"), 1800, 1560, 5400, 120, 1560);
    txt_Date = addField(QStringLiteral("txt_Date"), DateColumn, QStringLiteral("Date :"), 1800,
                        2160, 2400, 120, 1560, 40);
    // Dates show as the school writes them.
    recordSource()->bind(txt_Date, DateColumn, Glob_Formats.Fmt_Long_Date);

    // Makes one count with its label. These boxes are bound to no column; they change only through
    // showUsage and Clear_Extra.
    auto countBox = [this](const char* name, const char* label, int top) {
        // mid(4) drops the "txt_" prefix, so txt_Invoices gets the label lbl_Invoices.
        addLabel(QStringLiteral("lbl_") + QString::fromLatin1(name).mid(4),
                 QString::fromUtf8(label), 1800, top + 30, 2400);
        auto* box =
            ui::addControl<QLineEdit>(this, QString::fromLatin1(name), 4320, top, 1200, 315);
        // Read-only and out of the tab order, since the numbers are worked out and never typed.
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setText(QStringLiteral("0"));
        return box;
    };
    txt_Exam_Results = countBox("txt_Exam_Results", "Number of Pupils ", 3000);
    txt_Invoices = countBox("txt_Invoices", "Number of Invoices ", 3420);
    txt_Receipts = countBox("txt_Receipts", "Number of Receipts", 3840);

    setNameField(txt_Activity_Title);
    setFirstField(txt_Activity_Title);
    // An emptied title starts no edit.
    setLostFocusHandler(txt_Activity_Title, [this] {
        if (!txt_Activity_Title->text().trimmed().isEmpty())
            Check_LostFocus(txt_Activity_Title);
    });
    setTabOrderOfPattern();
}

// --- The list and the counts ---------------------------------------------------------

void frm_Activity_Dates::Setup_List() {
    screenkit::RecordScreen::Setup_List();
    // listDates_ must keep the order of the entries in cmb_Names, because Move_Selected uses the
    // combo's index to pick a date from it. It is emptied before the early return so that no old
    // dates stay behind when the source is closed.
    listDates_.clear();
    try {
        if (!recordSource()->isOpen())
            return;
        // The walk uses a clone, so the loop does not step the record source the screen's boxes
        // are bound to.
        std::unique_ptr<db::Recordset> copy = recordSource()->clone();
        if (copy->recordCount() > 0) {
            copy->moveFirst();
            while (!copy->eof()) {
                listDates_.append(copy->field(DateColumn));
                copy->moveNext();
            }
        }
        copy->close();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_List"), true);
    }
}

void frm_Activity_Dates::Move_Selected(std::int32_t Id) {
    Q_UNUSED(Id);
    try {
        data::RecordSource* data = recordSource();
        if (data->isEmpty()) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unexpected error - titles are out of date"), 64,
                              QStringLiteral("fActDates"), QStringLiteral("Move_Selected"));
            return;
        }
        // The entry's place in the list picks the row, not its text, because several dates may
        // carry the same title.
        const int entry = cmb_Names->currentIndex();
        // The order of the tests matters: currentIndex is -1 when nothing is chosen, and the range
        // must hold before listDates_ is indexed.
        if (entry < 0 || entry >= listDates_.size() ||
            !data->findFirst(screenkit::dateCriterion(DateColumn, listDates_[entry])))
            Glob_Handle_Error(
                Err_Program_Detected,
                QStringLiteral("Unexpected error - selected title could not be found"), 64,
                QStringLiteral("fActDates"), QStringLiteral("Move_Selected"));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Move_Selected"), true);
    }
}

frm_Activity_Dates::Usage frm_Activity_Dates::countUsage(const db::Value& date) {
    Usage usage;
    // The two arrays are paired by index, so a query and its counter must be added or moved
    // together.
    qint64* const counts[] = {&usage.entries, &usage.invoices, &usage.receipts};
    const char* const queries[] = {"Qry_Count_Exam_Results_Activity", "Qry_Count_Invoices_Activity",
                                   "Qry_Count_Receipts_Activity"};
    for (int i = 0; i < 3; ++i) {
        const std::optional<qint64> n =
            screenkit::storedCount(QString::fromLatin1(queries[i]), {{"p_Date", date}});
        if (n) {
            *counts[i] = *n;
        } else {
            // A query that returns no row gives -1, not 0. The saving code tests for != 0, so an
            // unknown count is treated there like a date in use. The message appears once for each
            // query that fails this way.
            ui::messageBox(
                QStringLiteral("Couldn't check if the date is used, so cannot be deleted"), 0);
            *counts[i] = -1;
        }
    }
    return usage;
}

void frm_Activity_Dates::showUsage(const Usage& usage) {
    txt_Exam_Results->setText(countText(usage.entries));
    txt_Invoices->setText(countText(usage.invoices));
    txt_Receipts->setText(countText(usage.receipts));
}

void frm_Activity_Dates::Display_Data() {
    try {
        if (!recordSource()->hasCurrentRow())
            return;
        // Counts by the date in the record source, not by the text in the box, and runs three
        // queries each time.
        showUsage(countUsage(recordSource()->field(DateColumn)));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display_Data"), true);
    }
}

void frm_Activity_Dates::Reposition_Extra() {
    data::RecordSource* data = recordSource();
    // During an edit or an add the counts are left alone, so they go on describing the row as it
    // was before the change.
    if (data->hasCurrentRow() && data->editMode() == data::dbEditNone)
        Display_Data();
}

void frm_Activity_Dates::Clear_Extra() {
    for (QLineEdit* box : {txt_Exam_Results, txt_Invoices, txt_Receipts})
        box->setText(QStringLiteral("0"));
}

// --- Saving ----------------------------------------------------------------------------

void frm_Activity_Dates::Validate_Data(bool& Result) {
    // Result turns true only in the final branch. The checks run in order and the first failure
    // decides both the message and the box that gets the focus.
    Result = false;
    const QString title = txt_Activity_Title->text();
    QString message;
    QWidget* field = txt_Activity_Title;
    if (title.trimmed().isEmpty()) {
        message = QStringLiteral("There must be an Activity Title");
    } else if (title.contains(QLatin1Char('"'))) {
        message = QStringLiteral("The title cannot include quotes");
    } else if (!screenkit::readDay(txt_Date->text())) {
        message = QStringLiteral("There must be a date");
        field = txt_Date;
    } else {
        Result = true;
        return;
    }
    ui::messageBox(message, 0);
    field->setFocus(Qt::OtherFocusReason);
}

void frm_Activity_Dates::dropChange(const QString& status) {
    // The edit is cancelled first, so that refreshing the boxes and counting again work from the
    // record source without the pending change.
    recordSource()->cancelUpdate();
    Clear_highlights();
    recordSource()->updateControls();
    Display_Data();
    setStatus(status);
}

void frm_Activity_Dates::cmd_Update_Click() {
    data::RecordSource* data = recordSource();
    // These two flags outlive the try block so that the handler can tell how far the save got:
    // inTransaction covers the time from opening the transaction to its commit, and stored is set
    // once updateRecord has returned.
    bool inTransaction = false;
    bool stored = false;
    try {
        const int mode = data->editMode();
        if (mode == data::dbEditNone) {
            setStatus(QStringLiteral("No changes to update"));
            return;
        }
        bool ok = false;
        // This must pass before the date is read below, where the result of readDay is
        // dereferenced without a further test.
        Validate_Data(ok);
        if (!ok)
            return;
        const QString title = txt_Activity_Title->text();
        // A date box holds a day: a time typed with the date is not stored,
        // or the date would no longer be the one its register entries and
        // invoices are made for (and the same day retyped would move them).
        const db::Value typed = *screenkit::readDay(txt_Date->text());
        const QDate day = screenkit::dayOf(typed);
        const db::Value newDate = db::Value::fromDate(day);
        // The box is bound to the date column and newDate is not passed to updateRecord, so the
        // box itself must hold the bare day. A typed 12 May 2024 14:30 is about 45424.604 against
        // 45424, and the box is rewritten.
        if (typed.toDate() != newDate.toDate())
            txt_Date->setText(ui::formatDate(day, Glob_Formats.Fmt_Long_Date));
        QString result;
        if (mode == data::dbEditAdd) {
            result = title + QStringLiteral(" added successfully");
            // An add writes just this one row, so it needs no counts and no transaction.
            data->updateRecord();
            stored = true;
        } else {
            // Read before updateRecord replaces it: the counts and the queries below find the
            // dependent rows by the old date.
            const db::Value oldDate = data->field(DateColumn);
            // Only a change that really moves the date touches the date's
            // entries and invoices; a new title alone leaves them be.
            const bool moves = oldDate.isNull() || oldDate.toDate() != newDate.toDate();
            // Counted again at the moment of saving, since the numbers on the screen date from
            // when the row was displayed.
            const Usage usage = countUsage(oldDate);
            showUsage(usage);
            // Receipts block a change of title as well as of date, and so does a receipt count of
            // -1.
            if (usage.receipts != 0) {
                ui::messageBox(
                    QStringLiteral("Cannot change the date or the title  when there are receipts"),
                    0);
                dropChange(QStringLiteral("Update cancelled"));
                return;
            }
            // Asked only when the date really moves. No is the default button, and any answer
            // other than Yes drops the whole change.
            if (moves && usage.invoices != 0 &&
                ui::messageBox(QStringLiteral("About to delete invoices for this date. ") + CrLf +
                                   QStringLiteral("Continue?") + CrLf + CrLf +
                                   QStringLiteral("You must re-invoice for the new date"),
                               ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                               ui::AnswerNo) != ui::AnswerYes) {
                dropChange(QStringLiteral("Update cancelled"));
                return;
            }
            result = title + QStringLiteral(" updated successfully");
            // Left by an exception, the date's changes are undone together.
            db::Transaction trans(*DB_Workspace);
            // Set after the transaction has been opened; every exit by exception from here to the
            // commit undoes the queries along with the row.
            inTransaction = true;
            // The entries are carried over to the new date, whereas the invoices are deleted and
            // must be made again.
            if (moves && usage.entries != 0)
                screenkit::runStoredQuery(QStringLiteral("Qry_Update_Exam_Results_Activity"),
                                          {{"p_Date", oldDate}, {"p_New_date", newDate}});
            if (moves && usage.invoices != 0) {
                // The lines go before their invoices, so that no line is left pointing at an
                // invoice that is already gone.
                screenkit::runStoredQuery(QStringLiteral("Qry_Delete_Invoice_Lines_Activity"),
                                          {{"p_Date", oldDate}});
                screenkit::runStoredQuery(QStringLiteral("Qry_Delete_Invoices_Activity"),
                                          {{"p_Date", oldDate}});
            }
            data->updateRecord();
            // Set before the commit on purpose: if the commit throws, both flags are true and the
            // handler reloads the rows.
            stored = true;
            trans.commit();
            // Cleared once the commit is through, so a later failure in the reload is not taken
            // for an undone save.
            inTransaction = false;
        }
        Clear_highlights();
        setStatus(result);
        // The list is rebuilt after the requery so that listDates_ matches the new rows, and the
        // search comes last because it needs the reloaded source.
        data->requery();
        Setup_List();
        // Found again by its date: another date may carry the same title.
        data->findFirst(screenkit::dateCriterion(DateColumn, newDate));
        if (data->noMatch())
            Glob_Handle_Error(Err_Runtime,
                              QStringLiteral("Could not find the Activity Date that has just "
                                             "been updated!"),
                              64, QStringLiteral("fActDate"), QStringLiteral("cmd_Update"));
        data->updateControls();
        Display_Data();
    } catch (const std::exception& e) {
        // The cast gives null for exceptions that are not the engine's. A duplicate key counts as
        // a date clash only while the row is not yet stored; everything else is reported as
        // unexpected.
        const auto* engine = dynamic_cast<const db::EngineError*>(&e);
        if (engine && engine->number() == db::err::DuplicateKey && !stored) {
            // Only the date is a key: whatever the title, the clash is on
            // the date, so the message names the date and the focus goes
            // there.
            ui::messageBox(dateTakenMessage(txt_Date->text()), 0);
            txt_Date->setFocus(Qt::OtherFocusReason);
        } else {
            reportUnexpected(e, QStringLiteral("cmd_Update"));
        }
        // Both flags are true only when updateRecord succeeded and the commit did not. An add
        // never gets here, as it leaves inTransaction false.
        if (stored && inTransaction) {
            // The row was stored inside the transaction just undone: show the
            // rows as they are.
            try {
                // A failure of this reload is swallowed, because the error that caused it has
                // already been shown.
                data->requery();
                data->updateControls();
            } catch (...) {
            }
        }
        setStatus(QStringLiteral("Update cancelled"));
    }
}

// --- Deleting ------------------------------------------------------------------------------

bool frm_Activity_Dates::Deletion_Rule(std::int32_t Id) {
    Q_UNUSED(Id);
    // Counted afresh inside the deletion's transaction.
    const Usage usage = countUsage(recordSource()->field(DateColumn));
    // The fresh counts are shown first, so the user can see what stands in the way when the
    // deletion is refused.
    showUsage(usage);
    if (!usage.inUse())
        return true;
    ui::messageBox(
        QStringLiteral("There are results or invoices for this  date, so it cannot be deleted"), 0);
    return false;
}

// Only a title is handed over here, so with repeated titles the first match in the source's order
// is taken, which is the one with the newest date. The result tells whether a row was found.
bool frm_Activity_Dates::Find_After_Delete(const QString& Name) {
    return recordSource()->findFirst(
        screenkit::textCriterion(TitleColumn, QStringLiteral("="), Name));
}
