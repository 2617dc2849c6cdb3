// The family account panel that the invoice screen and the receipts screen
// both stand on: a read-only view over every family with its quick-find list
// and move buttons, the family's name, address, post code and notes, its
// pupils' first names, its invoices (the outstanding ones, or all) and its
// overall position; and the cross-links that hand the family and the chosen
// invoice over to the other account screen or the pupil screen.
//
// The two screens differ in a few points (when the first display runs, what
// a change of family refreshes and in which order, whether a move is gated
// by a pending receipt, the end-of-list text); AccountPanelParameters and the
// virtual steps carry them.
#pragma once

#include "platform/data/recordsource.h"
#include "platform/ui/screen.h"
#include "screenkit/ondemandlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace invoicing {

struct AccountPanelParameters {
    QString screenName;       // "frm_Invoices"
    QString caption;          // "Invoices for Families"
    QString moduleTag;        // "fInvoice"
    QString handOverTag;      // Get_Pupils and Setup_Next_Screen
    QString invoiceListLabel; // "Current Invoices :"
    QString otherScreen;      // the mode 1 target
    QString otherMenu;        // "&Receipts"
    QString pupilMenu;        // "&Pupil"
    QString noMoreFamilies;   // "There are no more families"
    std::int32_t helpContext = 0;
    bool receipts = false; // the receipts screen's way at each difference
};

class AccountScreen : public ui::Screen {
    Q_OBJECT
public:
    ~AccountScreen() override;

    // Colours of the position and of owed amounts.
    static constexpr qint32 OwedColour = 0x02FFC0FF;    // pink
    static constexpr qint32 SettledColour = 0x02C0FFFF; // light yellow
    static constexpr qint32 ClearColour = 0x00FFFFFF;   // white

    bool First_Activation = true;

    // --- The panel's procedures (public so tests drive them as the handlers
    // do) ------------------------------------------------------------------------
    void Setup_Controls();
    void Setup_Family_List();
    // Moves to the family carrying Id, as chosen in the quick-find box.
    void Move_Selected_Family(std::int32_t Id);
    void Get_Pupils();
    void Get_Invoices();
    void Calculate_Overall_Posn();
    void Setup_Next_Screen(int Mode);
    void cmb_Names_Click();
    void txt_Family_id_Change();
    void chk_Show_Outstanding_Click();
    void cmd_First_Click() { moveCommand(0); }
    void cmd_Prev_Click() { moveCommand(1); }
    void cmd_Next_Click() { moveCommand(2); }
    void cmd_Last_Click() { moveCommand(3); }
    void mnu_Exit_Click();
    void mnu_Help_Click();

    // Makes an entry the selection as code does: the click handler runs
    // (-1 removes the selection).
    void selectFamilyEntry(int Index);
    void selectInvoiceEntry(int Index);
    // The selected invoice entry's id: std::nullopt when none is selected.
    std::optional<std::int32_t> selectedInvoiceId() const;
    // The shown family's id, when txt_Family_id holds a number.
    std::optional<std::int32_t> familyId() const;
    // The position last shown, exactly.
    db::Currency overallPosition() const { return position_; }

    data::RecordSource* data_Families = nullptr;
    QGroupBox* frame_Navigation = nullptr;
    QComboBox* cmb_Names = nullptr;
    QPushButton* cmd_First = nullptr;
    QPushButton* cmd_Prev = nullptr;
    QPushButton* cmd_Next = nullptr;
    QPushButton* cmd_Last = nullptr;
    QLineEdit* txt_Family_Name = nullptr;
    QLineEdit* txt_Address = nullptr;
    QLineEdit* txt_Post_Code = nullptr;
    QLineEdit* txt_Notes = nullptr;
    QLineEdit* txt_Family_id = nullptr;
    QLineEdit* txt_Pupils = nullptr;
    QLineEdit* txt_Overall_Posn = nullptr;
    QCheckBox* chk_Show_Outstanding = nullptr;
    QLabel* lbl_Invoices = nullptr;
    QListWidget* lst_Invoices = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Other = nullptr;
    QAction* mnu_Pupils = nullptr;
    QAction* mnu_Help = nullptr;

protected:
    explicit AccountScreen(const AccountPanelParameters& parameters);

    // --- What the hosting screen adds ----------------------------------------------
    // Empties what the screen shows below the panel.
    virtual void Clear_screen() = 0;
    // The selected invoice changed.
    virtual void lst_Invoices_Click() = 0;
    // The invoice list was emptied: so is the list below it.
    virtual void Invoice_List_Emptied() {}
    // The family has no invoice to list ("(None)").
    virtual void Invoice_List_None() {}
    // An invoice listed, as the row of Invoices it was read from.
    virtual void Invoice_Listed(const db::Recordset& Invoice) { Q_UNUSED(Invoice); }
    // Loading steps of the screen's own, after the record source is set up.
    virtual void Load_Extra() {}
    // Whether a move may discard what is on display (true: it may).
    virtual bool Check_Changes_In_Progress() { return true; }
    // After a family move by a button or the quick-find list.
    virtual void Show_Or_Add_Receipt() {}
    // Before leaving (cross-link or Exit): false keeps the screen.
    virtual bool Leave_Allowed(bool CrossLink) {
        Q_UNUSED(CrossLink);
        return true;
    }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

    void reportUnexpected(const std::exception& e, const QString& proc);
    void reportUnexpected(const std::exception& e, const QString& proc, const QString& tag);
    void setStatus(const QString& text);
    // A read-only display box with a label, in twips.
    QLineEdit* addDisplay(const QString& name, const QString& label, int labelLeft, int labelWidth,
                          int left, int top, int width);
    QLabel* addLabel(const QString& name, const QString& caption, int left, int top, int width);

    AccountPanelParameters p_;

private:
    void moveCommand(int which);
    void data_Families_Reposition();
    void data_Families_Error(int DataErr, int* Response);
    // The quick-find list's entries, for the list to read when first needed.
    // From the first, a typed key or (At, not -1) the place of a family.
    screenkit::OnDemandList::Step readFamilyList(const QString& From = QString(),
                                                 std::int32_t At = -1);
    // The family the first display shows: the one handed over, else the
    // first; std::nullopt when there is none.
    std::optional<std::int32_t> familyToShow();
    // The quick-find box's choice of a family (std::nullopt: no entry).
    void chooseFamily(std::optional<std::int32_t> Id);
    // The box shows the family on display (nothing past the last family).
    void showDisplayedFamilyInBox();

    db::Currency position_;
    screenkit::OnDemandList* familyList_ = nullptr;

protected:
    // While set, a change of family only recomputes the position (the
    // owing search passes families by their position alone).
    bool Position_Only = false;
};

// An entry of a list box with its item data.
void addListEntry(QListWidget* list, const QString& text, std::int32_t itemData);
std::int32_t listItemData(const QListWidget* list, int index);

} // namespace invoicing
