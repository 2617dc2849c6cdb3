/*
 * Edits the activity rows of the Exams table on top of the record screen base class, which
 * supplies the record source, the title list and the save and delete pattern. The constructor
 * binds the fields to their columns. The kind and the teacher travel through hidden boxes: showing
 * a row fills the boxes and Reposition_Extra sets the lists from them, while leaving a list after
 * a choice writes its value back to its box. Two flags record whether the user made such a choice,
 * so that code setting a list never counts as an edit. Validate_Data stands before a save and
 * stops at the first rule that fails.
 */
#include "activities/frm_Exam.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "screenkit/storedqueries.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

screenkit::RecordScreenParameters parameters() {
    screenkit::RecordScreenParameters p;
    p.screenName = QStringLiteral("frm_Exam");
    p.caption = QStringLiteral("Activities");
    p.recordSourceName = QStringLiteral("data_Exams");
    // The kind sorts by its stored number, so exams (1) stand before shows (2) whatever their
    // titles are.
    p.recordSource =
        QStringLiteral("Select * from Exams order by Exam_Type, Exam_Dance, Exam_Level");
    p.nameColumn = QStringLiteral("Exam_Title");
    p.idColumn = QStringLiteral("Exam_id");
    p.addingStatus = QStringLiteral("Adding a new Activity");
    p.noRecordHint = QStringLiteral("Choose a Title to edit, or ");
    p.listOutOfDate = QStringLiteral("Unexpected error - titles are out of date");
    p.recordSourceError = QStringLiteral("Error accessing Exam Control ");
    p.deletionRefused = QStringLiteral("Deletion abandoned");
    // Validate_Data tests neither of the two rules named here. The text covers both because it
    // does not tell which of them was broken.
    p.duplicateMessage =
        QStringLiteral("The Title must be unique, as must the combination of Dance and Level");
    p.savedNotFound = QStringLiteral("Could not find the Activity that has just been updated!");
    p.deletionError = QStringLiteral("Unexpected error deleting activity");
    p.helpContext = 1230;
    p.moduleTag = QStringLiteral("fExam");
    p.listModuleTag = QStringLiteral("fExams");
    return p;
}

using screenkit::readNumber;

} // namespace

BREVALTO_REGISTER_SCREEN(frm_Exam);

// Exam is stored as 1, Show as 2, Outing as 3, Competition as 4 and Spare as 5. Moving or
// inserting a caption would relabel the rows already stored, so a new kind belongs at the end.
// Validate_Data also compares the stored values "0", "2" and "3" literally and has to follow a
// change of order.
QStringList frm_Exam::Activity_Kinds() {
    return {QStringLiteral("Unknown"), QStringLiteral("Exam"),        QStringLiteral("Show"),
            QStringLiteral("Outing"),  QStringLiteral("Competition"), QStringLiteral("Spare")};
}

// Positions and sizes are in twips, 1440 to the inch, so FieldLeft at 1980 lies 1.375 inches from
// the left edge. Widgets are built first, then handlers are attached, and the tab order comes last
// because it links widgets that must already exist.
frm_Exam::frm_Exam() : screenkit::RecordScreen(parameters()) {
    constexpr int LabelLeft = 120, LabelWidth = 1800, FieldLeft = 1980;
    constexpr int MidLabel = 3540, MidLabelWidth = 1000, MidField = 4560;
    constexpr int RightLabel = 5520, RightLabelWidth = 1000, RightField = 6540;
    constexpr int LeftWidth = 3180, RightWidth = 2880, FullWidth = 7440;

    txt_Exam_Title =
        addField(QStringLiteral("txt_Exam_Title"), QStringLiteral("Exam_Title"),
                 QStringLiteral("Title :"), FieldLeft, 1320, LeftWidth, LabelLeft, LabelWidth);

    addLabel(QStringLiteral("lbl_Style"), QStringLiteral("Style of Dance :"), LabelLeft, 1770,
             LabelWidth);
    cmb_Style = ui::addControl<QComboBox>(this, QStringLiteral("cmb_Style"), FieldLeft, 1740,
                                          LeftWidth, 315);
    // The user may type a style that the list does not offer. NoInsert keeps Qt from adding the
    // typed text as an entry on Enter, so the list shows just what Setup_Style read.
    cmb_Style->setEditable(true);
    cmb_Style->setInsertPolicy(QComboBox::NoInsert);
    // The edit box inside the combo is what is bound, so a typed style and a picked one reach
    // Exam_Dance the same way. Code that refills the combo touches this bound box too, which is
    // why Setup_Style saves and restores it.
    recordSource()->bind(cmb_Style->lineEdit(), QStringLiteral("Exam_Dance"));
    addListField(cmb_Style);
    addListField(cmb_Style->lineEdit());

    addLabel(QStringLiteral("lbl_Teachers"), QStringLiteral("Teacher :"), RightLabel, 1770,
             RightLabelWidth);
    cmb_Teachers = ui::addControl<QComboBox>(this, QStringLiteral("cmb_Teachers"), RightField, 1740,
                                             RightWidth, 315);
    addListField(cmb_Teachers);
    // Carries the teacher's id as text, since the list shows names. Find_Teachers_Name reads it to
    // set the list and cmb_Teachers_LostFocus writes it. It may stay empty, which means no
    // teacher.
    txt_Teacher_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Teacher_id"), 8400, 2580, 900, 315);
    txt_Teacher_id->hide();
    recordSource()->bind(txt_Teacher_id, QStringLiteral("Exam_Teacher"));

    addLabel(QStringLiteral("lbl_Exam_Types"), QStringLiteral("Type"), LabelLeft, 2190, LabelWidth);
    lst_Exam_Types = ui::addControl<QComboBox>(this, QStringLiteral("lst_Exam_Types"), FieldLeft,
                                               2160, 2040, 315);
    addListField(lst_Exam_Types);
    // Carries the stored number of the kind. Unlike the teacher's box it may not stay empty:
    // Validate_Data refuses a save while it is empty or "0".
    txt_Exam_Type =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Exam_Type"), 8400, 2970, 900, 315);
    txt_Exam_Type->hide();
    recordSource()->bind(txt_Exam_Type, QStringLiteral("Exam_Type"));

    txt_Faculty = addField(QStringLiteral("txt_Faculty"), QStringLiteral("Exam_Faculty"),
                           QStringLiteral("Faculty:"), RightField, 2160, RightWidth, RightLabel,
                           RightLabelWidth);
    txt_Level = addField(QStringLiteral("txt_Level"), QStringLiteral("Exam_Level"),
                         QStringLiteral("Level or Running Order :"), FieldLeft, 2580, 840,
                         LabelLeft, LabelWidth, 6);
    txt_Price =
        addField(QStringLiteral("txt_Price"), QStringLiteral("Exam_Price"),
                 QStringLiteral("Price :"), MidField, 2580, 900, MidLabel, MidLabelWidth, 20);
    // Prices as the locale writes money, read back the same way.
    recordSource()->bind(txt_Price, QStringLiteral("Exam_Price"),
                         QString::fromLatin1(screenkit::PriceFormat));
    txt_Category = addField(QStringLiteral("txt_Category"), QStringLiteral("Exam_Category"),
                            QStringLiteral("Category :"), RightField, 2580, RightWidth, RightLabel,
                            RightLabelWidth);
    txt_Duration =
        addField(QStringLiteral("txt_Duration"), QStringLiteral("Exam_Duration"),
                 QStringLiteral("Duration :"), FieldLeft, 3000, 420, LabelLeft, LabelWidth, 6);
    addLabel(QStringLiteral("lbl_Minutes"), QStringLiteral("in minutes"), FieldLeft + 480, 3030,
             1000);
    txt_Expenses =
        addField(QStringLiteral("txt_Expenses"), QStringLiteral("Exam_Expenses"),
                 QStringLiteral("Expenses :"), MidField, 3000, 900, MidLabel, MidLabelWidth, 20);
    recordSource()->bind(txt_Expenses, QStringLiteral("Exam_Expenses"),
                         QString::fromLatin1(screenkit::PriceFormat));
    txt_Branch = addField(QStringLiteral("txt_Branch"), QStringLiteral("Exam_Branch"),
                          QStringLiteral("Branch :"), RightField, 3000, RightWidth, RightLabel,
                          RightLabelWidth);
    txt_Marker = addField(QStringLiteral("txt_Marker"), QStringLiteral("Exam_Marker"),
                          QStringLiteral("Alternate Pricing :"), FieldLeft, 3420, LeftWidth,
                          LabelLeft, LabelWidth);
    txt_Grade = addField(QStringLiteral("txt_Grade"), QStringLiteral("Exam_Grade"),
                         QStringLiteral("Grade :"), RightField, 3420, RightWidth, RightLabel,
                         RightLabelWidth);
    txt_Notes = addField(QStringLiteral("txt_Notes"), QStringLiteral("Exam_Notes"),
                         QStringLiteral("Female Dressing Notes :"), FieldLeft, 3900, FullWidth,
                         LabelLeft, LabelWidth);
    txt_Notes_M = addField(QStringLiteral("txt_Notes_M"), QStringLiteral("Exam_Notes_M"),
                           QStringLiteral("Male Dressing Notes :"), FieldLeft, 4440, FullWidth,
                           LabelLeft, LabelWidth);
    txt_Description = addField(QStringLiteral("txt_Description"),
                               QStringLiteral("Exam_Description"), QStringLiteral("Description :"),
                               FieldLeft, 4980, FullWidth, LabelLeft, LabelWidth);

    // The long captions take two lines.
    for (const char* name : {"lbl_Level", "lbl_Marker", "lbl_Notes", "lbl_Notes_M"}) {
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) {
            label->setWordWrap(true);
            const QRect at = ui::twipGeometry(label);
            // Moving the label up by 120 while making it 480 high keeps two lines roughly level
            // with the field. A label at 2610 would then run from 2490 to 2970.
            ui::place(label, at.x(), at.y() - 120, at.width(), 480);
        }
    }

    setNameField(txt_Exam_Title);
    setFirstField(txt_Exam_Title);
    setLostFocusHandler(txt_Exam_Title, [this] { txt_Exam_Title_LostFocus(); });
    ui::onLostFocus(cmb_Style, [this] { cmb_Style_LostFocus(); });
    ui::onLostFocus(lst_Exam_Types, [this] { lst_Exam_Types_LostFocus(); });
    ui::onLostFocus(cmb_Teachers, [this] { cmb_Teachers_LostFocus(); });
    for (QWidget* w : {static_cast<QWidget*>(cmb_Style), static_cast<QWidget*>(cmb_Teachers)})
        ui::onKeyPress(w, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so the
    // calls in Reposition_Extra leave the flag alone. With currentIndexChanged, merely showing a
    // row would count as a choice.
    connect(lst_Exam_Types, qOverload<int>(&QComboBox::activated), this,
            [this] { kindChosen_ = true; });
    connect(cmb_Teachers, qOverload<int>(&QComboBox::activated), this,
            [this] { teacherChosen_ = true; });
    // After Cancel the lists show the stored row again.
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] {
        // While an edit is still pending the hidden boxes may hold values that are not stored, so
        // the lists are set from them only when no edit is open.
        if (recordSource()->editMode() == data::dbEditNone)
            Reposition_Extra();
    });

    setTabOrderOfPattern();
    const QList<QWidget*> order{
        cmd_Delete, txt_Exam_Title, cmb_Style,    cmb_Teachers, lst_Exam_Types,  txt_Faculty,
        txt_Level,  txt_Price,      txt_Category, txt_Duration, txt_Expenses,    txt_Branch,
        txt_Marker, txt_Grade,      txt_Notes,    txt_Notes_M,  txt_Description, cmd_Update};
    // Each call places one widget directly after the one before it, so the chain has to be built
    // from front to back. It runs after the pattern's own order and overrides it for these
    // widgets.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The list of every activity is read when first needed rather than
    // after every save and deletion. It stands in the order of kind, dance
    // style and level, where a typed title may match activities anywhere,
    // so it is always read from its first activity, as the record source
    // gives them.
    readListWhenNeeded();
}

// --- Loading and the lists ---------------------------------------------------

void frm_Exam::Load_Extra() {
    // Emptying first keeps a repeated load from listing the kinds twice.
    lst_Exam_Types->clear();
    const QStringList kinds = Activity_Kinds();
    // The position and the item data are both the stored value. Reposition_Extra selects by
    // position and lst_Exam_Types_LostFocus reads the data, so the two must stay equal.
    for (int i = 0; i < kinds.size(); ++i)
        lst_Exam_Types->addItem(kinds[i], i);
    // Qt selects the first entry when a plain combo gets its first item, which would show
    // "Unknown" as if it had been chosen. With no selection the list stays blank and Validate_Data
    // asks for a type.
    lst_Exam_Types->setCurrentIndex(-1);
}

// The teachers come from a table and are read on activation, while the fixed kinds are filled once
// by Load_Extra.
void frm_Exam::Activate_Extra() {
    Setup_Teachers();
}

// The styles are refreshed along with the titles, because a saved row may have brought in a style
// that no activity used before.
void frm_Exam::Setup_List() {
    screenkit::RecordScreen::Setup_List();
    Setup_Style();
}

void frm_Exam::Setup_Style() {
    try {
        QLineEdit* box = cmb_Style->lineEdit();
        const QString text = box->text();
        // The text and its change mark have to be read before the clear, which empties the edit
        // box of an editable combo as well.
        const bool changed = data::isDataChanged(box);
        cmb_Style->clear();
        std::unique_ptr<db::Recordset> rs =
            screenkit::openStoredQuery(QStringLiteral("Qry_Select_Exam_Dance_Styles"), {});
        while (!rs->eof()) {
            const db::Value style = rs->field(QStringLiteral("Exam_Dance"));
            if (!style.isNull())
                cmb_Style->addItem(style.toString());
            rs->moveNext();
        }
        rs->close();
        // Rebuilding the list leaves what the box shows, and whether the
        // user changed it, as it was.
        cmb_Style->setCurrentIndex(-1);
        // Setting the index to -1 blanks the edit box, so the text is put back after it. The
        // change mark goes last because setting the text could itself mark the box as changed.
        cmb_Style->setEditText(text);
        data::setDataChanged(box, changed);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Style"), true);
    }
}

// Fills the list with an empty entry and then the teachers in order of nickname, and finally
// selects the teacher of the row on screen, because the clear has lost the selection. The pointer
// is set back before an error is reported, so the notice does not appear under an hourglass.
void frm_Exam::Setup_Teachers() {
    try {
        ui::setMousePointer(ui::MousePointer::Hourglass);
        cmb_Teachers->clear();
        // This entry at position 0 stands for no teacher. Find_Teachers_Name selects it when the
        // hidden box holds no number, and choosing it makes cmb_Teachers_LostFocus empty that box.
        cmb_Teachers->addItem(QString(), 0);
        std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
            QStringLiteral("Select Teacher_id, Teacher_NickName from Teachers order by "
                           "Teacher_NickName"),
            db::RecordsetType::ForwardOnly);
        while (!rs->eof()) {
            const db::Value name = rs->field(QStringLiteral("Teacher_NickName"));
            if (!name.isNull() && !name.toString().isEmpty())
                cmb_Teachers->addItem(name.toString(),
                                      rs->field(QStringLiteral("Teacher_id")).toLong());
            rs->moveNext();
        }
        rs->close();
        ui::setMousePointer(ui::MousePointer::Default);
        Find_Teachers_Name();
    } catch (const std::exception& e) {
        ui::setMousePointer(ui::MousePointer::Default);
        reportUnexpected(e, QStringLiteral("Setup_Teachers"), true);
    }
}

// Goes from the id in the hidden box to the list entry with that item data: "12" selects the
// teacher whose id is 12. It changes just the list, never the box, so showing a row does not alter
// it.
void frm_Exam::Find_Teachers_Name() {
    try {
        bool ok = false;
        const qint32 id = txt_Teacher_id->text().trimmed().toInt(&ok);
        if (!ok) {
            // Before Setup_Teachers has filled the list there is no empty entry to select, so the
            // index becomes -1 instead of 0.
            cmb_Teachers->setCurrentIndex(cmb_Teachers->count() > 0 ? 0 : -1);
            return;
        }
        // A teacher the list does not offer (no teaching name) shows no
        // entry; the stored teacher stays unless the user picks another.
        cmb_Teachers->setCurrentIndex(Glob_Search_Combo(cmb_Teachers, id));
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64,
                        QStringLiteral("fExamss"), QStringLiteral("Find_Teachers_Name"));
    }
}

// Brings the two lists in line with the hidden boxes once the record source shows another row.
void frm_Exam::Reposition_Extra() {
    data::RecordSource* data = recordSource();
    // During an edit or an addition the lists may hold choices not yet copied to their boxes.
    // Going on would overwrite them and drop their flags.
    if (!data->hasCurrentRow() || data->editMode() != data::dbEditNone)
        return;
    // A choice belongs to the row it was made on. A flag left set would let a mere pass through
    // the list write to the next row.
    kindChosen_ = false;
    teacherChosen_ = false;
    bool ok = false;
    // A "4" selects Competition. A "9" lies beyond the six entries and an "x" is no number, so
    // both leave the list without a selection, and a save then asks for a type.
    const int kind = txt_Exam_Type->text().trimmed().toInt(&ok);
    if (!txt_Exam_Type->text().trimmed().isEmpty())
        lst_Exam_Types->setCurrentIndex(ok && kind >= 0 && kind < lst_Exam_Types->count() ? kind
                                                                                          : -1);
    Find_Teachers_Name();
}

// Besides emptying the boxes this drops both flags, so that a choice made for the former row
// cannot be written into the cleared one.
void frm_Exam::Clear_Extra() {
    txt_Exam_Type->clear();
    txt_Teacher_id->clear();
    kindChosen_ = false;
    teacherChosen_ = false;
}

// --- Leaving fields ----------------------------------------------------------------

bool frm_Exam::refuseTitle(const QString& title) {
    // A result of true means that the notice has been shown and the focus is back in the title, so
    // callers simply return. The title Grade "5" is refused, while one with an apostrophe passes.
    QString message;
    if (title.trimmed().isEmpty())
        message = QStringLiteral("There must be a Title");
    else if (title.contains(QLatin1Char('"')))
        message = QStringLiteral("The title cannot include quotes");
    else
        return false;
    ui::messageBox(message, 0);
    txt_Exam_Title->setFocus(Qt::OtherFocusReason);
    return true;
}

// A refused title never reaches the change check, so it is not handled as a valid edit.
void frm_Exam::txt_Exam_Title_LostFocus() {
    if (refuseTitle(txt_Exam_Title->text()))
        return;
    Check_LostFocus(txt_Exam_Title);
}

void frm_Exam::cmb_Style_LostFocus() {
    Check_LostFocus(cmb_Style->lineEdit());
}

// The check has to run first, because the colour copied afterwards is the one it leaves on the
// bound box.
void frm_Exam::checkList(QWidget* list, QWidget* bound) {
    Check_LostFocus(bound);
    ui::setBackColour(list, ui::backColour(bound));
}

// Tabbing through the list without choosing leaves the hidden box untouched, so a stored kind that
// the list cannot show survives. Choosing "Show" writes "2".
void frm_Exam::lst_Exam_Types_LostFocus() {
    if (!kindChosen_ || lst_Exam_Types->currentIndex() < 0)
        return;
    txt_Exam_Type->setText(QString::number(lst_Exam_Types->currentData().toInt()));
    checkList(lst_Exam_Types, txt_Exam_Type);
}

// The empty entry clears the hidden box instead of writing its item data 0, so "no teacher" always
// leaves this method as an empty text and not as an id.
void frm_Exam::cmb_Teachers_LostFocus() {
    if (!teacherChosen_)
        return;
    const int index = cmb_Teachers->currentIndex();
    if (index < 0 || cmb_Teachers->currentText().trimmed().isEmpty())
        txt_Teacher_id->clear();
    else
        txt_Teacher_id->setText(QString::number(cmb_Teachers->currentData().toInt()));
    checkList(cmb_Teachers, txt_Teacher_id);
}

// --- Saving and deleting -------------------------------------------------------------

bool frm_Exam::checkInteger(QLineEdit* field, const QString& notNumber, const QString& notInteger) {
    // The refusal starts as the caller's wording and is passed by address, so readNumber can
    // replace it with a more exact reason.
    QString refusal = notNumber;
    const std::optional<double> d = readNumber(field->text(), &refusal);
    if (!d) {
        ui::messageBox(refusal, 0);
        field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // A half goes to the even neighbour, as the old runtime's integer
    // conversion did.
    const double whole = std::nearbyint(*d);
    // The limits are those of a 16-bit integer and apply after rounding: 32767.4 becomes 32767 and
    // passes, while 32767.5 becomes 32768 and is refused.
    if (whole < -32768.0 || whole > 32767.0) {
        ui::messageBox(notInteger, 0);
        field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The field is rewritten only when rounding changed the number. 2.5 is replaced by 2 and 3.5
    // by 4, while 5.0 stays as typed.
    if (whole != *d)
        field->setText(QString::number(qint64(whole)));
    return true;
}

// The result is false from the start, so an early return and an exception both block the save.
// Each failed check shows its own notice and moves the focus to the field concerned, so the user
// meets one problem at a time, in the order of the code.
void frm_Exam::Validate_Data(bool& Result) {
    Result = false;
    try {
        if (refuseTitle(txt_Exam_Title->text()))
            return;
        // A price or expenses left alone are not written: what an old file
        // holds (eight digits, or none) stays as it is.
        const screenkit::TypedPrice price = screenkit::typedOrNew(txt_Price, *recordSource())
                                                ? screenkit::readPrice(txt_Price->text())
                                                : screenkit::TypedPrice{0.0, QString()};
        // An untouched price arrives here as 0.0, which merely passes this test. Nothing in this
        // method writes that number to the field or the row.
        if (!price.price) {
            ui::messageBox(price.refusal, 0);
            txt_Price->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Expenses have no rule of their own (a text that is no amount
        // fails the save), but an amount the column would keep as another
        // one is refused rather than stored changed.
        if (!txt_Expenses->text().trimmed().isEmpty() &&
            screenkit::typedOrNew(txt_Expenses, *recordSource())) {
            const screenkit::TypedPrice expenses = screenkit::readPrice(txt_Expenses->text());
            // The sort of refusal is recognised by its wording. This text has to match what
            // readPrice says about a text that is no number; otherwise such a text would get the
            // notice about digits.
            if (!expenses.price &&
                expenses.refusal != QLatin1String("The price must be a decimal number")) {
                ui::messageBox(QStringLiteral("The expenses cannot be stored exactly: an amount "
                                              "has at most 7 digits and 4 decimal places"),
                               0);
                txt_Expenses->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        // An empty level is allowed and stays empty, as the first condition ends the test before
        // checkInteger would refuse it.
        if (!txt_Level->text().trimmed().isEmpty() &&
            !checkInteger(txt_Level, QStringLiteral("The level must be a number"),
                          QStringLiteral("The level must be an integer")))
            return;
        // Unlike the level, an empty duration becomes a visible 0 before the check, so the save
        // goes on with a number.
        if (txt_Duration->text().trimmed().isEmpty())
            txt_Duration->setText(QStringLiteral("0"));
        if (!checkInteger(txt_Duration, QStringLiteral("The duration must be a number"),
                          QStringLiteral("The duration must be an integer")))
            return;
        const QString kind = txt_Exam_Type->text().trimmed();
        // The list and the hidden box are both tested. The list has no selection when the stored
        // number is out of range, and "0" is the kind Unknown, which counts as no choice.
        if (lst_Exam_Types->currentIndex() < 0 || kind.isEmpty() || kind == QLatin1String("0")) {
            ui::messageBox(QStringLiteral("There must be a type"), 0);
            lst_Exam_Types->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (cmb_Style->currentText().trimmed().isEmpty()) {
            // Shows and outings need no dance style; the column then holds
            // one blank.
            if (kind == QLatin1String("2") || kind == QLatin1String("3")) {
                // The blank is trimmed away again at the next validation. A show changed into an
                // exam is therefore asked for a real style, while one that stays a show just gets
                // its blank again.
                cmb_Style->setEditText(QStringLiteral(" "));
            } else {
                ui::messageBox(QStringLiteral("There must be a dance style"), 0);
                cmb_Style->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        Result = true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Validate_Data"));
    }
}

// The shared rule's answer is passed on unchanged; this screen adds no condition of its own.
bool frm_Exam::Deletion_Rule(std::int32_t Id) {
    return Check_Exam_Deletion(Id);
}
