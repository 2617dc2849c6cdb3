/*
 * Shows the lines of a family's selected invoice, hands additions and changes to a modal editor,
 * and carries out deletions itself. Selecting an invoice puts its id in the hidden txt_Invoice_id,
 * from which Get_Invoice_Lines then reads. While the lists are filled, the stored rows are kept by
 * id in Shown_Invoices and Shown_Lines, and Shown_Lines_Invoice tells which invoice the kept lines
 * belong to. Both deletions are checked against those rows, and a mismatch ends in
 * showChangedInvoice. Once the editor closes or a deletion has run, the lists concerned are read
 * again, which renews the kept rows as well.
 */
#include "invoicing/frm_Invoices.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "invoicing/frm_Invoice_Lines.h"
#include "invoicing/invoiceeditor_support.h"
#include "invoicing/invoicerules.h"
#include "platform/db/transaction.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/textdirection.h"
#include "screenkit/storedqueries.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <memory>

using invoicing::addListEntry;
using invoicing::listItemData;

namespace {

// The constructor calls this in its initialiser list, before the members of frm_Invoices exist, so
// it is a free function built from constants. The receipts flag, which the receipts screen sets,
// keeps its default here.
invoicing::AccountPanelParameters parameters() {
    invoicing::AccountPanelParameters p;
    p.screenName = QStringLiteral("frm_Invoices");
    p.caption = QStringLiteral("Invoices for Families");
    p.moduleTag = QStringLiteral("fInvoice");
    p.handOverTag = QStringLiteral("fInvoice");
    p.invoiceListLabel = QStringLiteral("Current Invoices :");
    p.otherScreen = QStringLiteral("frm_Receipts");
    p.otherMenu = QStringLiteral("&Receipts");
    p.pupilMenu = QStringLiteral("&Pupil");
    p.noMoreFamilies = QStringLiteral("There are no more families");
    p.helpContext = frm_Invoices::HelpContextId;
    return p;
}

const QString Tag = QStringLiteral("fInvoice");

// Hebrew letters are DirR and Arabic letters DirAL. Digits, spaces and punctuation have other
// directions, so they neither start nor lengthen a name in isolatedDescription.
bool rightToLeft(QChar::Direction d) {
    return d == QChar::DirR || d == QChar::DirAL;
}

// A description kept in its own direction. The runs write a pupil's first
// name before the course ("ليلى's Ballett Klasse 1"): a name in right-to-left
// letters there would make the whole description run right to left ("s
// Ballett Klasse 1'ليلى"), so a leading right-to-left name followed by
// left-to-right words is isolated within it, and the description takes the
// direction of those words. A description with no left-to-right letter after
// its first right-to-left one keeps the direction of that letter.
QString isolatedDescription(const QString& text) {
    qsizetype nameEnd = -1; // just after the last right-to-left letter of a leading name
    for (qsizetype i = 0; i < text.size();) {
        // A letter beyond U+FFFF takes two UTF-16 units, a surrogate pair, and has to be looked up
        // as one character to get its direction. A high surrogate that ends the text has no
        // partner and is looked up alone.
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        // Only a joined pair can exceed 0xFFFF, so the loop moves on by 2 past a pair and by 1
        // past anything else.
        const qsizetype next = i + (c > 0xFFFF ? 2 : 1);
        const QChar::Direction d = QChar::direction(c);
        // In "ليلى's Ballett" the four letters move nameEnd to 1, 2, 3 and then 4. The apostrophe
        // has no direction of its own and leaves it at 4, and the "s" then ends the search.
        if (rightToLeft(d)) {
            nameEnd = next;
        } else if (d == QChar::DirL) {
            // A left-to-right letter came first, so there is no leading name to set apart and the
            // text is isolated as a whole below.
            if (nameEnd < 0)
                break;
            // The inner isolation holds the name together, here text.left(4), and the rest starts
            // at the apostrophe. The outer one keeps the whole description apart from the amount
            // it follows in the list.
            return ui::isolatedPart(ui::isolatedPart(text.left(nameEnd)) + text.mid(nameEnd));
        }
        i = next;
    }
    return ui::isolatedPart(text);
}

// An invoice's own stored columns, and a line's, but their keys: those the
// invoice editor checks a change against.
using invoicing::editor::InvoiceColumns;
using invoicing::editor::LineColumns;

// The stored rows of an invoice's lines, by their ids.
QHash<std::int32_t, datastore::ShownRow> readLines(db::Database& database, std::int32_t invoice) {
    // The parameter's name has to be the same in the PARAMETERS clause, in the WHERE clause and in
    // setParameter.
    db::QueryDef select = database.createQueryDef(
        QString(), QStringLiteral("PARAMETERS par_Invoice_id LONG;\nSELECT * FROM Invoice_Lines "
                                  "WHERE Inv_Line_Inv_id = par_Invoice_id;"));
    select.setParameter(QStringLiteral("par_Invoice_id"), db::Value::fromLong(invoice));
    QHash<std::int32_t, datastore::ShownRow> lines;
    const std::unique_ptr<db::Recordset> rs = select.openRecordset(db::RecordsetType::Snapshot);
    // The line's id is the key of the map because LineColumns leaves it out of the kept row. The
    // invoice deletion gets it back from there to name the row to delete.
    for (; !rs->eof(); rs->moveNext())
        lines.insert(rs->field(QStringLiteral("Invoice_Line_id")).toLong(),
                     datastore::shownRow(*rs, LineColumns));
    return lines;
}

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Invoices);

frm_Invoices::frm_Invoices() : invoicing::AccountScreen(parameters()) {
    lbl_Lines = addLabel(QStringLiteral("lbl_Lines"),
                         QStringLiteral("Lines on the Selected Invoice:"), 120, 4080, 4800);
    lst_Lines =
        ui::addControl<QListWidget>(this, QStringLiteral("lst_Lines"), 120, 4380, 9480, 1800);
    txt_Invoice_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Invoice_id"), 0, 0, 600, 315);
    txt_Invoice_id->setVisible(false);
    // Zero stands for no invoice: Get_Invoice_Lines then lists "(None)" and runs no query.
    txt_Invoice_id->setText(QStringLiteral("0"));
    // One row for each button, so that a single loop can make them; the member pointer tells the
    // loop where to store the new button. Buttons 3000 wide at 120, 3360 and 6600 leave gaps of
    // 240, and the second row at 6840 starts 60 below the first, which ends at 6360 + 420 = 6780.
    struct ButtonRow {
        QPushButton* frm_Invoices::*member;
        const char* name;
        const char* caption;
        int left, top;
    };
    const ButtonRow rows[] = {
        {&frm_Invoices::cmd_Add_Invoice, "cmd_Add_Invoice", "&Add New Invoice", 120, 6360},
        {&frm_Invoices::cmd_Change_Invoice, "cmd_Change_Invoice", "&Change Invoice", 3360, 6360},
        {&frm_Invoices::cmd_Delete_Invoice, "cmd_Delete_Invoice", "&Delete Invoice", 6600, 6360},
        {&frm_Invoices::cmd_Add_Line, "cmd_Add_Line", "Add New Line", 120, 6840},
        {&frm_Invoices::cmd_Change_Line, "cmd_Change_Line", "Change Line", 3360, 6840},
        {&frm_Invoices::cmd_Delete_Line, "cmd_Delete_Line", "Delete &Line ", 6600, 6840},
    };
    for (const ButtonRow& r : rows)
        this->*r.member =
            ui::addControl<QPushButton>(this, QString::fromLatin1(r.name), r.left, r.top, 3000, 420,
                                        QString::fromLatin1(r.caption));
    connect(cmd_Add_Invoice, &QPushButton::clicked, this, [this] { cmd_Add_Invoice_Click(); });
    connect(cmd_Add_Line, &QPushButton::clicked, this, [this] { cmd_Add_Line_Click(); });
    connect(cmd_Change_Invoice, &QPushButton::clicked, this,
            [this] { cmd_Change_Invoice_Click(); });
    connect(cmd_Change_Line, &QPushButton::clicked, this, [this] { cmd_Change_Line_Click(); });
    connect(cmd_Delete_Invoice, &QPushButton::clicked, this,
            [this] { cmd_Delete_Invoice_Click(); });
    connect(cmd_Delete_Line, &QPushButton::clicked, this, [this] { cmd_Delete_Line_Click(); });
    // The item that was double-clicked is not passed on: cmd_Setup_Lines_Screen takes the line
    // from the list's current row.
    connect(lst_Lines, &QListWidget::itemDoubleClicked, this, [this] { cmd_Change_Line_Click(); });
}

void frm_Invoices::Load_Extra() {
    Clear_screen();
}

// The kept rows are dropped together with the entries they describe. A row left behind could let a
// deletion be checked against a list that is no longer on show.
void frm_Invoices::Invoice_List_Emptied() {
    lst_Lines->clear();
    Shown_Invoices.clear();
    Shown_Lines.clear();
    Shown_Lines_Invoice = 0;
}

// An id listed again replaces its earlier row, so the latest reading counts.
// cmd_Delete_Invoice_Click refuses an invoice that has no row here, so a listed invoice has to
// pass through this method before it can be deleted.
void frm_Invoices::Invoice_Listed(const db::Recordset& Invoice) {
    Shown_Invoices.insert(Invoice.field(QStringLiteral("Invoice_id")).toLong(),
                          datastore::shownRow(Invoice, InvoiceColumns));
}

void frm_Invoices::Clear_screen() {
    try {
        // Emptying a list can move its current row. With its signals blocked, no handler connected
        // to the list runs while the screen is half cleared.
        const QSignalBlocker blocker(lst_Invoices);
        lst_Invoices->clear();
        Invoice_List_Emptied();
        txt_Invoice_id->setText(QStringLiteral("0"));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Clear_screen"));
    }
}

// Only a missing selection stops here. An entry with id 0 goes through, and Get_Invoice_Lines
// answers it with "(None)".
void frm_Invoices::lst_Invoices_Click() {
    if (First_Activation)
        return;
    const auto id = selectedInvoiceId();
    if (!id)
        return;
    txt_Invoice_id->setText(QString::number(*id));
    Get_Invoice_Lines();
}

// Fills the list from two stored queries, first the lines with a pupil's name and then those
// without, and keeps the stored rows of them all. The kept rows are emptied first and assigned
// last: if a query fails half way, Shown_Lines_Invoice is still 0, and a deletion from the
// unfinished list is refused.
void frm_Invoices::Get_Invoice_Lines() {
    try {
        lst_Lines->clear();
        Shown_Lines.clear();
        Shown_Lines_Invoice = 0;
        bool ok = false;
        // Text that is not a number is treated like 0, as no invoice.
        const int id = txt_Invoice_id->text().trimmed().toInt(&ok);
        if (!ok || id == 0) {
            addListEntry(lst_Lines, QStringLiteral("(None)"), 0);
            return;
        }
        // The texts listed and the stored rows kept for a deletion are read
        // as one: no other user's change falls between them.
        db::Transaction reading(*DB_Workspace);
        const QLocale locale = ui::formatLocale();
        // A line without an amount shows an empty text rather than a zero, and toCurrency is asked
        // only of a value that is not null.
        auto amount = [&](const db::Recordset& rs) {
            const db::Value v = rs.field(QStringLiteral("Amount"));
            return v.isNull() ? QString() : invoicing::formatAmount(v.toCurrency(), locale);
        };
        auto rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Invoice_Lines_Display"),
                                             {{"par_Invoice_Id", db::Value::fromLong(id)}});
        // Each part keeps its own direction: a name in Arabic letters would
        // otherwise take the amount after it into its right-to-left run.
        const auto part = [](const db::Recordset& rs, const char* column) {
            return ui::isolatedPart(rs.field(QString::fromLatin1(column)).toString());
        };
        const auto description = [](const db::Recordset& rs) {
            return isolatedDescription(rs.field(QStringLiteral("Description")).toString());
        };
        for (; !rs->eof(); rs->moveNext())
            addListEntry(lst_Lines,
                         part(*rs, "Pupil_Name") + QLatin1Char(' ') +
                             ui::isolatedPart(amount(*rs)) + QStringLiteral(" --- ") +
                             description(*rs),
                         rs->field(QStringLiteral("Line_id")).toLong());
        // These lines have no pupil's name to show, so an entry reads as the amount, " for " and
        // the description. They follow the named ones in the list.
        rs = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Invoice_Lines_NP_Display"),
                                        {{"par_Invoice_Id", db::Value::fromLong(id)}});
        for (; !rs->eof(); rs->moveNext())
            addListEntry(lst_Lines,
                         ui::isolatedPart(amount(*rs)) + QStringLiteral(" for ") + description(*rs),
                         rs->field(QStringLiteral("Line_id")).toLong());
        // The recordset is let go before the commit; the one inside readLines ends with that
        // function, so none of the three readings is still open when the transaction closes.
        rs.reset();
        Shown_Lines = readLines(*DB_Database, id);
        Shown_Lines_Invoice = id;
        reading.commit();
        // Neither query gave a line. The entry carries id 0, which cmd_Delete_Line_Click turns
        // away, as it accepts ids from 1 upwards.
        if (lst_Lines->count() == 0)
            addListEntry(lst_Lines,
                         QStringLiteral("**** (None) - Why are there no lines for this invoice?"),
                         0);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Get_Invoice_Lines"));
    }
}

// The four editor commands differ in their mode alone. The family's position is worked out after
// cmd_Setup_Lines_Screen returns, so that it takes in what was stored in the editor.
void frm_Invoices::cmd_Add_Invoice_Click() {
    cmd_Setup_Lines_Screen(1);
    Calculate_Overall_Posn();
}

void frm_Invoices::cmd_Add_Line_Click() {
    cmd_Setup_Lines_Screen(2);
    Calculate_Overall_Posn();
}

void frm_Invoices::cmd_Change_Invoice_Click() {
    cmd_Setup_Lines_Screen(3);
    Calculate_Overall_Posn();
}

void frm_Invoices::cmd_Change_Line_Click() {
    cmd_Setup_Lines_Screen(4);
    Calculate_Overall_Posn();
}

void frm_Invoices::cmd_Setup_Lines_Screen(int Mode) {
    try {
        const auto family = familyId();
        if (!family)
            return;
        std::int32_t invoice = 0;
        int position = 0;
        if (const auto selected = selectedInvoiceId()) {
            invoice = *selected;
            position = lst_Invoices->currentRow();
        }
        std::int32_t line = 0;
        // Without a current line the first one in the list stands in for it. The entry shown for
        // an invoice without lines gives 0.
        if (lst_Lines->currentRow() >= 0)
            line = listItemData(lst_Lines, lst_Lines->currentRow());
        else if (lst_Lines->count() > 0)
            line = listItemData(lst_Lines, 0);

        std::int32_t invoiceId = Mode == 1 ? 0 : invoice;
        std::int32_t lineId = Mode == 1 ? -1 : Mode == 2 ? 0 : line;
        std::int32_t familyArg = *family;
        QString name = txt_Family_Name->text();
        QString address = txt_Address->text();
        bool ok = false;
        auto* editor = ui::screen<frm_Invoice_Lines>();
        editor->load();
        editor->fIL_Display_Invoice(familyArg, name, address, invoiceId, lineId, ok);
        // ok stays false unless the editor sets it. An editor that could not take the invoice is
        // unloaded before the error is reported, so it does not stay loaded without being shown.
        if (!ok) {
            editor->unload();
            Glob_Handle_Error(Err_Runtime, QStringLiteral("Unexpected error "), 64, Tag,
                              QStringLiteral("cmd_Setup_Lines_Screen"));
            return;
        }
        editor->showModal(this);

        Get_Invoices();
        // The selection returns to the same row, which need not be the same invoice if one was
        // added or removed. With row 4 chosen before and 3 invoices now listed, 4 < 3 fails and
        // row 0 is taken.
        if (lst_Invoices->count() > 0)
            selectInvoiceEntry(position < lst_Invoices->count() ? position : 0);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Setup_Lines_Screen"));
    }
}

// Deletes the selected invoice with its lines. It first makes sure that no receipt is on the
// invoice, that the user agrees, and that the kept rows belong to this invoice; only then does it
// open the transaction.
void frm_Invoices::cmd_Delete_Invoice_Click() {
    txt_Status->clear();
    const auto id = selectedInvoiceId();
    if (!id) {
        setStatus(QStringLiteral("There are no Invoice selected for deletion"));
        return;
    }
    if (*id <= 0) {
        ui::messageBox(QStringLiteral("There are no Invoices to select"), 0);
        return;
    }
    try {
        auto receipts = screenkit::openStoredQuery(QStringLiteral("Qry_Select_Invoice_Receipts"),
                                                   {{"par_Invoice_Id", db::Value::fromLong(*id)}});
        if (!receipts->eof()) {
            const long long n = receipts->recordCount();
            ui::messageBox(QStringLiteral("There are ") + QString::number(n) +
                               QStringLiteral(" Receipts on this invoice.") +
                               QStringLiteral("Please delete them and try again. "),
                           0);
            return;
        }
        // The recordset is let go before the question, so it is not held open while the user
        // decides.
        receipts.reset();
        // No is the default button, so pressing Enter without reading does not delete.
        if (ui::messageBox(QStringLiteral("Do you really want to delete this Invoice?"),
                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                           ui::AnswerNo) != ui::AnswerYes) {
            setStatus(QStringLiteral("Deletion cancelled"));
            return;
        }
        // Shown_Lines can speak for one invoice alone, the one in Shown_Lines_Invoice. That is 0
        // after a reading that failed, and the deletion then stops here.
        if (Shown_Lines_Invoice != *id || !Shown_Invoices.contains(*id)) {
            // Deleted as shown, or not at all.
            showChangedInvoice(db::engineError(db::err::WriteConflict), *id);
            return;
        }
        bool deleted = false;
        try {
            // All or nothing: the invoice goes only with the lines shown, each
            // as shown and none besides, so a change by another user since, or
            // a failure at any step, leaves invoice and lines as they were.
            db::Transaction transaction(*DB_Workspace);
            // The lines refer to the invoice, so they are deleted before it. A line that could not
            // be deleted as shown is raised as an error, which leaves the block before the commit.
            for (auto line = Shown_Lines.constBegin(); line != Shown_Lines.constEnd(); ++line)
                if (!datastore::executeShownRowDelete(*DB_Database, QStringLiteral("Invoice_Lines"),
                                                      QStringLiteral("Invoice_Line_id"),
                                                      db::Value::fromLong(line.key()),
                                                      line.value()))
                    datastore::raiseChangedByAnotherUser();
            // The lines shown are gone by now, so one still found was added after the list was
            // read. If 5 and 6 were shown and 7 has been added since, 7 is found here and nothing
            // is committed.
            if (!readLines(*DB_Database, *id).isEmpty())
                datastore::raiseChangedByAnotherUser();
            // The row with this id in tmp_Invoices goes in the same transaction. How many rows
            // match is not checked, so having none there is no obstacle, while dbFailOnError turns
            // a failed statement into an exception.
            DB_Database->execute(
                QStringLiteral("DELETE * FROM tmp_Invoices WHERE tmp_Invoice_id = ") +
                    QString::number(*id) + QStringLiteral(" ;"),
                db::dbFailOnError);
            deleted = datastore::executeShownRowDelete(
                *DB_Database, QStringLiteral("Invoices"), QStringLiteral("Invoice_id"),
                db::Value::fromLong(*id), Shown_Invoices.value(*id));
            // When the invoice itself was not deleted there is no commit, so its lines are not
            // removed without it.
            if (deleted)
                transaction.commit();
        } catch (const db::EngineError& e) {
            // A conflict is dealt with here and any other error goes on to the outer handler. The
            // transaction has already been left at this point, so showChangedInvoice reads the
            // lists outside it.
            if (e.number() != db::err::WriteConflict)
                throw;
            showChangedInvoice(e, *id);
            return;
        }
        setStatus(deleted ? QStringLiteral("Deletion successful")
                          : QStringLiteral("COULD NOT DELETE"));
        Get_Invoices();
        if (lst_Invoices->count() > 0)
            selectInvoiceEntry(0);
        Calculate_Overall_Posn();
    } catch (const std::exception& e) {
        ui::pendingError().setFrom(e);
        // Error 3022 gets a message of its own and is merely logged; any other is reported as
        // unexpected. Both end with the same status, and the pending error is cleared after its
        // description has been passed on.
        if (ui::pendingError().number() == 3022) {
            ui::messageBox(QStringLiteral("The data cannot be deleted because ") +
                               QStringLiteral("the invoice number is used by another table."),
                           0);
            Glob_Handle_Error(Err_Log_Only, ui::pendingError().description(), 64, Tag,
                              QStringLiteral("cmd_Delete"));
        } else {
            Glob_Handle_Error(Err_Runtime, QStringLiteral("Unexpected error "), 64, Tag,
                              QStringLiteral("cmd_Delete"));
        }
        ui::pendingError().clear();
        setStatus(QStringLiteral("COULD NOT DELETE"));
    }
}

void frm_Invoices::cmd_Delete_Line_Click() {
    try {
        txt_Status->clear();
        const int row = lst_Lines->currentRow();
        if (row < 0) {
            setStatus(QStringLiteral("There are no Lines selected for deletion"));
            return;
        }
        const std::int32_t line = listItemData(lst_Lines, row);
        // Entries that stand for no line carry id 0.
        if (line < 1) {
            ui::messageBox(QStringLiteral("There are no Lines to select"), 0);
            return;
        }
        // Without a selected invoice this is 0. The check after the question then fails as well,
        // because Shown_Lines is empty whenever Shown_Lines_Invoice is 0.
        const std::int32_t invoice = selectedInvoiceId().value_or(0);
        if (ui::messageBox(QStringLiteral("Do you really want to delete this Line?"),
                           ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2,
                           ui::AnswerNo) != ui::AnswerYes) {
            setStatus(QStringLiteral("Deletion cancelled"));
            return;
        }
        if (Shown_Lines_Invoice != invoice || !Shown_Lines.contains(line)) {
            showChangedInvoice(db::engineError(db::err::WriteConflict), invoice);
            return;
        }
        long long n = 0;
        try {
            // The line goes only as shown: another user's change since is
            // not thrown away with it unseen.
            n = datastore::executeShownRowDelete(*DB_Database, QStringLiteral("Invoice_Lines"),
                                                 QStringLiteral("Invoice_Line_id"),
                                                 db::Value::fromLong(line), Shown_Lines.value(line))
                    ? 1
                    : 0;
        } catch (const db::EngineError& e) {
            // Errors other than a conflict go on to the outer handler, which reports them as
            // unexpected.
            if (e.number() != db::err::WriteConflict)
                throw;
            showChangedInvoice(e, invoice);
            return;
        }
        setStatus(n == 1 ? QStringLiteral("Deletion successful")
                         : QStringLiteral("COULD NOT DELETE"));
        // Only the lines are read again. The invoice list is left alone, so the same invoice stays
        // selected and txt_Invoice_id still holds its id.
        Get_Invoice_Lines();
        if (lst_Lines->count() > 0)
            lst_Lines->setCurrentRow(0);
        Calculate_Overall_Posn();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Delete_Line"));
    }
}

// Ends both kinds of refused deletion. Reading the lists again also renews the kept rows, so a
// second attempt is checked against what the user now sees. If the invoice itself is gone, its row
// is negative and the first one is selected. The status is set before the box, to be seen behind
// it, and again at the end, because the steps between may write their own.
void frm_Invoices::showChangedInvoice(const db::EngineError& e, std::int32_t invoice) {
    const QString failure = QStringLiteral("COULD NOT DELETE");
    setStatus(failure);
    ui::messageBox(e.description(), ui::MbOkOnly | ui::MbExclamation);
    Get_Invoices();
    const int row = Glob_Search_List(lst_Invoices, invoice);
    if (lst_Invoices->count() > 0)
        selectInvoiceEntry(row >= 0 ? row : 0);
    Calculate_Overall_Posn();
    setStatus(failure);
}
