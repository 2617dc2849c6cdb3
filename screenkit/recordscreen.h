// The editing pattern shared by the screens that keep one table each (the
// family, pupil, teacher, course, activity and activity-date screens): a
// record source bound to the screen's
// fields, a quick-find list of names, the move buttons, Add New, Update,
// Cancel and Delete, the edit that starts when a changed field is left, the
// field colours, the refusals while an edit is pending and the Exit
// question. A screen derives from RecordScreen, gives its parameters, adds
// its fields (addField) and its own validation and deletion rule.
//
// The pattern stands on the frame (error reporting, screen switching, help)
// and on the data store (the open database, the deletion transaction), which
// is why it lives here rather than in platform/data.
#pragma once

#include "platform/data/recordsource.h"
#include "platform/ui/screen.h"
#include "screenkit/ondemandlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace screenkit {

// The values that set the pattern's screens apart; each screen gives its
// own.
struct RecordScreenParameters {
    QString screenName;       // "frm_Family"
    QString caption;          // "Families"
    QString recordSourceName; // "data_Families"
    QString recordSource;     // stored query or SQL text
    QString nameColumn;       // "Family_Name"
    // A long list read when first needed: a statement giving its id and
    // name columns in the record source's order from the first name at or
    // after a typed key, the text parameter par_From. Typed text then reads
    // from there; without it typed text reads the whole list.
    QString listFromKey;
    // The same from the place of a row, the long parameter par_Id (its
    // name's rows before it may come first): the drop-down opened by its
    // key reads from there. Without it, it reads from the first.
    QString listFromPlace;
    QString idColumn;          // "Family_id"
    QString addingStatus;      // "Adding a new Family"
    QString noRecordHint;      // "Choose a Family Name to edit, or "
    QString listOutOfDate;     // "Unexpected error - titles are out of date"
    QString recordSourceError; // "Error accessing Family Control "
    QString deletionRefused;   // "Deletion Abandoned"
    QString duplicateMessage;  // "The Family Name and Address must be unique"
    QString savedNotFound;     // "Could not find the Family that has just been updated!"
    QString deletionError;     // reported when deleting the row itself fails
    QString noRowToDelete = QStringLiteral("There are no records"); // Delete without a row
    bool emptyTableMessage = false; // Setup_List tells "There are no more records"
    // Exit leaves the screen even when one of its steps failed (reported
    // first); otherwise the screen stays after the report.
    bool exitLeavesAfterError = false;
    std::int32_t helpContext = 0;
    QString moduleTag;     // "ffamily"
    QString listModuleTag; // "ffamilies": Setup_List, Move_Selected, Form_QueryUnload
};

// Moves a record source as the move buttons do: 0 first, 1 previous, 2
// next, 3 last; a step past either end stays on the end row and answers
// "There are no more records" (else empty text). Shared with the pupil
// screen, whose record source only displays.
QString moveWithin(data::RecordSource& source, int which);

// One editable text field of a screen, a row of the screen's field table:
// the screen's member that holds it, its name, column and label, and its
// place (design units). left and labelLeft of 0 take the screen's column.
template <class Screen> struct FieldRow {
    QLineEdit* Screen::*member;
    const char* name;
    const char* column;
    const char* label; // empty: no label
    int top;
    int width;
    int left = 0;
    int labelLeft = 0;
    int maxLength = 255;
};

// Where a screen's fields and labels stand unless a row says otherwise.
struct FieldColumn {
    int labelLeft;
    int labelWidth;
    int fieldLeft;
};

class RecordScreen : public ui::Screen {
    Q_OBJECT
public:
    ~RecordScreen() override;

    data::RecordSource* recordSource() const { return data_; }
    // The bound fields, in tab order.
    const QList<QWidget*>& fields() const { return fields_; }

    // Colours the pattern gives fields.
    static constexpr qint32 ChangedColour = 0x02FFC0C0; // light blue
    static constexpr qint32 ClearColour = 0x00FFFFFF;   // white

    // --- The pattern's procedures (public so the course screen and tests can
    // drive them the way the screen's own handlers do) ------------------------
    void Setup_Controls();
    // A screen with lists of its own rebuilds them with the quick-find list.
    virtual void Setup_List();
    // A screen whose rows are keyed otherwise finds the chosen entry itself.
    virtual void Move_Selected(std::int32_t Id);
    void Clear_highlights();
    void Clear_screen();
    void Check_LostFocus(QWidget* Field);

    void cmd_Add_Click();
    // A screen whose save spans tables saves in its own way.
    virtual void cmd_Update_Click();
    void cmd_Cancel_Click();
    void cmd_Delete_Click();
    void cmd_First_Click();
    void cmd_Prev_Click();
    void cmd_Next_Click();
    void cmd_Last_Click();
    // A screen whose list entries are keyed otherwise answers the click itself.
    virtual void cmb_Names_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

protected:
    explicit RecordScreen(const RecordScreenParameters& parameters, QWidget* parent = nullptr);

    // --- What a screen adds ----------------------------------------------------
    // Adds an editable field bound to a column: Enter moves on, leaving it
    // runs Check_LostFocus (or the screen's own leave handler when given).
    QLineEdit* addField(const QString& name, const QString& column, const QString& label, int left,
                        int top, int width, int labelLeft, int labelWidth, int maxLength = 255);
    // Adds the fields of a field table in its order (the tab order).
    template <class Screen, std::size_t N>
    void addFields(const FieldRow<Screen> (&rows)[N], const FieldColumn& place) {
        auto* screen = static_cast<Screen*>(this);
        for (const FieldRow<Screen>& r : rows)
            screen->*r.member = addField(
                QString::fromLatin1(r.name), QString::fromLatin1(r.column),
                QString::fromUtf8(r.label), r.left ? r.left : place.fieldLeft, r.top, r.width,
                r.labelLeft ? r.labelLeft : place.labelLeft, place.labelWidth, r.maxLength);
    }
    QCheckBox* addCheckField(const QString& name, const QString& column, const QString& caption,
                             int left, int top, int width);
    QLabel* addLabel(const QString& name, const QString& caption, int left, int top, int width);
    // The field whose text names the record, and the first field of the tab
    // order (the focus after Add New).
    void setNameField(QWidget* field) { nameField_ = field; }
    void setFirstField(QWidget* field) { firstField_ = field; }
    // A control the screen fills itself (a list standing for a column) that
    // takes the fields' colours and its place in their tab order.
    void addControlField(QWidget* control) { fields_.append(control); }
    // A list or combo box (or a box inside one) that the pattern whitens
    // with the fields (Clear_highlights) and empties with them
    // (Clear_screen); the screen binds and watches it itself.
    void addListField(QWidget* field) { listFields_.append(field); }
    // Replaces a field's leave handler (the default runs Check_LostFocus).
    void setLostFocusHandler(QWidget* field, std::function<void()> handler);
    // The quick-find list of a screen of many rows (every family) is read
    // when first needed rather than by every Setup_List; call once, when
    // building the screen.
    void readListWhenNeeded();
    // Puts the screen's controls into the pattern's tab order: the move
    // buttons, the quick-find list, Add New, Delete, the fields, Update,
    // Cancel. Call once every field is added.
    void setTabOrderOfPattern();

    virtual void Validate_Data(bool& Result) = 0;
    // The deletion rule of the data store (Check_Family_Deletion, ...).
    virtual bool Deletion_Rule(std::int32_t Id) = 0;
    // Whether a row of the list source gets a quick-find entry.
    virtual bool List_Entry_Wanted(const db::Value& Name) {
        Q_UNUSED(Name);
        return true;
    }
    // Steps a screen adds to the common ones.
    virtual void Load_Extra() {}       // right after Glob_Format_Form
    virtual void Activate_Extra() {}   // first thing on activation
    virtual void Show_First_Record();  // activation with rows
    virtual void Clear_Extra() {}      // Clear_screen's extra displays
    virtual void Reposition_Extra() {} // after the quick-find text follows, and
                                       // after Cancel shows the stored row again
    virtual bool Reposition_Suspended() const { return false; }
    virtual void Before_Row_Delete() {} // just before the row is deleted
    // After a deletion: the row to show, found by the deleted row's name;
    // false when none was found (the first row is then shown). A screen of
    // a long list in the order of its names (one read from a typed key)
    // keeps its rows through the deletion and looks on from where the
    // deleted row stood (findNameAfter) instead.
    virtual bool Find_After_Delete(const QString& Name);
    // A screen that keeps its own account of what is pending (a save that
    // spans tables) answers whether anything is; by default the record
    // source's edit.
    virtual bool Changes_Pending();
    // Add New's own work once nothing is pending: by default a new row of
    // the record source and empty fields.
    virtual void Begin_Add();
    // Drops what is pending (Cancel, and No to Exit's question) and answers
    // the status to show; a null text leaves the status as it is.
    virtual QString Drop_Changes();
    // The quick-find text of the current row.
    virtual QString Row_Name() const;
    // The row's name in the deletion question and status.
    virtual QString Deletion_Name() const { return Row_Name(); }
    // Deletes the current row once the user agreed: by default the deletion
    // rule and the row in one transaction, then the list again.
    virtual void Delete_Row(std::int32_t Id, const QString& Name);
    virtual void Setup_Extra() {} // after Setup_Controls opened the record source
    virtual void Close_Extra() {} // Form_QueryUnload, after the record source

    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

    // Reports an unexpected error of a procedure: class 0, "Unexpected error ",
    // buttons 64, the screen's module tag (or the list tag) and the log name.
    void reportUnexpected(const std::exception& e, const QString& proc, bool listTag = false);
    void setStatus(const QString& text);
    // Shows what a save has just stored by `show` (the rows read again, the
    // lists); `stored` is the status that says what is stored. Another
    // program may take the file's lock right after the commit and hold it
    // past the engine's wait: the change is stored all the same, so the user
    // is told so and what is not shown yet, never an error that reads as a
    // failed save; the status stays true, and `show` runs again once the file
    // is free and nothing is being edited.
    void showStored(const QString& stored, std::function<void()> show);
    // While an edit is pending: shows the refusal and answers true.
    bool refusedWhileEditing(const QString& message);
    // An edit mode the pattern does not know ("Unexpected error ", 300001).
    void reportEditMode(const QString& proc);
    // The name column of the current row, empty without one.
    QString currentName() const;

    RecordScreenParameters p_;
    data::RecordSource* data_ = nullptr;
    QGroupBox* frame_Navigation = nullptr;
    QComboBox* cmb_Names = nullptr;
    QPushButton* cmd_First = nullptr;
    QPushButton* cmd_Next = nullptr;
    QPushButton* cmd_Prev = nullptr;
    QPushButton* cmd_Last = nullptr;
    QPushButton* cmd_Add = nullptr;
    QPushButton* cmd_Delete = nullptr;
    QPushButton* cmd_Update = nullptr;
    QPushButton* cmd_Cancel = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

private:
    // From the first, a typed key or (At, not -1) the place of a row.
    screenkit::OnDemandList::Step readList(const QString& From = QString(), std::int32_t At = -1);
    void data_Reposition();
    // The quick-find list stands on the entry of the row shown (its text
    // kept), so that a key or the wheel over it steps from the row the user
    // sees rather than from an entry of before (or none, after a save).
    void standOnShownRow();
    void data_Validate(int* Action, bool* Save);
    void data_Error(int DataErr, int* Response);
    void moveCommand(const QString& proc, int which);
    // Adding, with nothing typed or chosen in any field.
    bool untouchedAddition() const;
    // The key of the row last stored through the record source; Null when
    // none is known.
    db::Value storedKey() const;

    // The condition on the name column: a name sorting after Name.
    QString namedAfter(const QString& Name) const;
    // The first row after deletedRow whose name sorts after Name, made
    // current; false when there is none.
    bool findNameAfter(const QByteArray& deletedRow, const QString& Name);

    // Runs the showing of a stored change; false when another program's
    // lock stopped it.
    bool showingStored(const std::function<void()>& show);
    void showStoredAgain();

    // A stored change not shown yet, and the timer that tries again.
    QString storedNotShown_;
    std::function<void()> showNotShown_;
    QTimer* showAgain_ = nullptr;

    QList<QWidget*> fields_;
    QList<QWidget*> listFields_;
    QWidget* nameField_ = nullptr;
    QWidget* firstField_ = nullptr;
    screenkit::OnDemandList* namesOnDemand_ = nullptr;
};

} // namespace screenkit
