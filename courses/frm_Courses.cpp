#include "courses/frm_Courses.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "datastore/Query_Definitions.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cmath>
#include <optional>

BREVALTO_REGISTER_SCREEN(frm_Courses);

namespace {

screenkit::RecordScreenParameters parameters() {
    screenkit::RecordScreenParameters p;
    p.screenName = QStringLiteral("frm_Courses");
    p.caption = QStringLiteral("Courses");
    p.recordSourceName = QStringLiteral("data_Courses");
    // The record source is the course-order query of the user's settings,
    // named when the screen loads.
    p.nameColumn = QStringLiteral("Course_Title");
    p.idColumn = QStringLiteral("course_id");
    p.addingStatus = QStringLiteral("Adding a new Course");
    p.noRecordHint = QStringLiteral("Choose a Course Title to edit, or ");
    p.listOutOfDate = QStringLiteral("Unexpected error - titles are out of date");
    p.recordSourceError = QStringLiteral("Error accessing Course Control ");
    p.deletionRefused = QStringLiteral("Deletion abandoned");
    p.duplicateMessage = QStringLiteral("The Course Title must be unique");
    p.savedNotFound = QStringLiteral("Could not find the Course that has just been updated!");
    p.deletionError = QStringLiteral("Unexpected error deleting Course");
    p.helpContext = 1210;
    p.moduleTag = QStringLiteral("fCourse");
    p.listModuleTag = QStringLiteral("fcourses");
    return p;
}

constexpr int LabelLeft = 120, LabelWidth = 1560, FieldLeft = 1800;
// The price box takes a price of seven digits written as the locale writes
// it, group and decimal separators and currency symbol included
// ("1.234.567,00 €"); the digits are counted when it is saved.
constexpr int PriceCharacters = 20;

// The time of day a text names; nullopt when it names none.
std::optional<QTime> timeIn(const QString& text) {
    const db::Value v = data::valueFromText(text, db::DataType::Date);
    if (v.type() != db::DataType::Date)
        return std::nullopt;
    return v.toQDateTime().time();
}

QString ampm(const QTime& time) {
    return ui::formatTime(time, Glob_Formats.Fmt_Time_AmPm);
}

} // namespace

frm_Courses::frm_Courses() : screenkit::RecordScreen(parameters()) {
    txt_Course_Title =
        addField(QStringLiteral("txt_Course_Title"), QStringLiteral("Course_Title"),
                 QStringLiteral("Title :"), FieldLeft, 1380, 4320, LabelLeft, LabelWidth);
    chk_Suppressed =
        addCheckField(QStringLiteral("chk_Suppressed"), QStringLiteral("Course_Suppressed"),
                      QStringLiteral("Suppress Invoicing"), 6600, 1290, 2760);
    chk_Cancelled =
        addCheckField(QStringLiteral("chk_Cancelled"), QStringLiteral("Course_Cancelled"),
                      QStringLiteral("Course Cancelled"), 6600, 1650, 2760);
    txt_Description =
        addField(QStringLiteral("txt_Description"), QStringLiteral("Description"),
                 QStringLiteral("Description :"), FieldLeft, 1980, 7560, LabelLeft, LabelWidth);
    txt_Start_Time =
        addField(QStringLiteral("txt_Start_Time"), QStringLiteral("Course_Time"),
                 QStringLiteral("Start Time :"), FieldLeft, 2400, 1440, LabelLeft, LabelWidth, 12);
    txt_Duration =
        addField(QStringLiteral("txt_Duration"), QStringLiteral("Lesson_Duration"),
                 QStringLiteral("Duration :"), FieldLeft, 2820, 720, LabelLeft, LabelWidth, 4);
    addLabel(QStringLiteral("lbl_Minutes"), QStringLiteral("in minutes"), 2640, 2850, 1200);
    txt_Price = addField(QStringLiteral("txt_Price"), QStringLiteral("Course_LessonPrice"),
                         QStringLiteral("Price per lesson :"), FieldLeft, 3240, 1200, LabelLeft,
                         LabelWidth, PriceCharacters);
    // The price as the locale writes money, read back the same way.
    recordSource()->bind(txt_Price, QStringLiteral("Course_LessonPrice"),
                         QString::fromLatin1(screenkit::PriceFormat));

    addLabel(QStringLiteral("lbl_Day"), QStringLiteral("Day of Week :"), 4560, 2430, 1440);
    lst_Day = new QListWidget(this);
    lst_Day->setObjectName(QStringLiteral("lst_Day"));
    ui::place(lst_Day, 6120, 2400, 2160, 1140);
    addControlField(lst_Day);

    txt_Altn_Costing =
        addField(QStringLiteral("txt_Altn_Costing"), QStringLiteral("Course_Type"),
                 QStringLiteral("Alternative Costing :"), 6120, 3660, 3240, 4200, 1920);
    txt_Location =
        addField(QStringLiteral("txt_Location"), QStringLiteral("Course_Location"),
                 QStringLiteral("Location :"), FieldLeft, 4080, 7560, LabelLeft, LabelWidth);
    txt_Notes = addField(QStringLiteral("txt_Notes"), QStringLiteral("Course_Notes"),
                         QStringLiteral("Notes :"), FieldLeft, 4500, 7560, LabelLeft, LabelWidth);

    addLabel(QStringLiteral("lbl_Teacher"), QStringLiteral("Teacher :"), LabelLeft, 3690,
             LabelWidth);
    cmb_Teachers = new QComboBox(this);
    cmb_Teachers->setObjectName(QStringLiteral("cmb_Teachers"));
    cmb_Teachers->setEditable(true);
    cmb_Teachers->setInsertPolicy(QComboBox::NoInsert);
    ui::place(cmb_Teachers, FieldLeft, 3660, 2280, 315);
    addControlField(cmb_Teachers);

    auto hidden = [this](const char* name, const char* column) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->hide();
        box->setFocusPolicy(Qt::NoFocus);
        ui::place(box, 8400, 4920, 960, 315);
        recordSource()->bind(box, QString::fromLatin1(column));
        return box;
    };
    txt_Day = hidden("txt_Day", "Day_of_Week");
    txt_Teacher_id = hidden("txt_Teacher_id", "Course_Teacher_id");
    txt_Start_txt = hidden("txt_Start_txt", "Course_Start_txt");
    txt_End_txt = hidden("txt_End_txt", "Course_End_txt");

    setNameField(txt_Course_Title);
    setFirstField(txt_Course_Title);
    setLostFocusHandler(txt_Course_Title, [this] { txt_Course_Title_LostFocus(); });
    setLostFocusHandler(txt_Start_Time, [this] { txt_Start_Time_LostFocus(); });
    setLostFocusHandler(chk_Suppressed, [this] { chk_LostFocus(chk_Suppressed); });
    setLostFocusHandler(chk_Cancelled, [this] { chk_LostFocus(chk_Cancelled); });
    setLostFocusHandler(lst_Day, [this] { lst_Day_LostFocus(); });
    ui::onValidate(cmb_Teachers, [this](bool& Cancel) { cmb_Teachers_Validate(Cancel); });
    ui::onKeyPress(cmb_Teachers, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
    // The day list and the check boxes keep Enter for themselves.
    ui::onKeyPress(chk_Suppressed, [](short&) {});
    ui::onKeyPress(chk_Cancelled, [](short&) {});
    connect(lst_Day, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_)
            data::setDataChanged(lst_Day, true);
    });
    connect(cmb_Teachers, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            data::setDataChanged(cmb_Teachers, true);
    });
    setTabOrderOfPattern();
    // The teacher list comes last, after Update and Cancel.
    QWidget::setTabOrder(cmd_Cancel, cmb_Teachers);
}

// --- Opening --------------------------------------------------------------------------

void frm_Courses::Load_Extra() {
    // The course order is read each time the screen opens.
    p_.recordSource = Glob_Settings.Course_Order_Qry.trimmed().isEmpty()
                          ? QStringLiteral("Qry_Order_Courses_Title")
                          : Glob_Settings.Course_Order_Qry.trimmed();
    // The list of every course is read when first needed rather than after
    // every save and deletion. In the title order typed text reads from the
    // titles it can match; in another order such titles may lie anywhere,
    // so the list is read from its first course.
    const bool byTitle = p_.recordSource.compare(QStringLiteral("Qry_Order_Courses_Title"),
                                                 Qt::CaseInsensitive) == 0;
    p_.listFromKey =
        byTitle ? QString::fromUtf8(datastore::courseTitlesFromKeyStatement()) : QString();
    p_.listFromPlace =
        byTitle ? QString::fromUtf8(datastore::courseTitlesFromPlaceStatement()) : QString();
    readListWhenNeeded();
    recordSource()->bind(txt_Start_Time, QStringLiteral("Course_Time"), Glob_Formats.Fmt_Time_AmPm);
    ui::setBackColour(chk_Suppressed, Glob_Form_BackColour);
    ui::setBackColour(chk_Cancelled, Glob_Form_BackColour);
    filling_ = true;
    lst_Day->clear();
    auto* blank = new QListWidgetItem(QStringLiteral(" "), lst_Day);
    blank->setData(Qt::UserRole, 0);
    const QLocale locale = ui::formatLocale();
    for (int day = 1; day <= 7; ++day) {
        auto* item = new QListWidgetItem(ui::weekdayName(day, locale), lst_Day);
        item->setData(Qt::UserRole, day);
    }
    lst_Day->setCurrentRow(-1);
    filling_ = false;
    data::setDataChanged(lst_Day, false);
}

void frm_Courses::Activate_Extra() {
    // The quick-find list is read again when next needed, as the pattern
    // has it right after this; the teacher list is read at once, as
    // teachers may have changed meanwhile.
    Setup_Teachers();
}

void frm_Courses::Setup_Teachers() {
    try {
        filling_ = true;
        const QString text = cmb_Teachers->currentText();
        cmb_Teachers->clear();
        ui::setMousePointer(ui::MousePointer::Hourglass);
        cmb_Teachers->addItem(QString(), 0);
        if (DB_Database) {
            std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
                QStringLiteral("SELECT Teacher_id, Teacher_NickName FROM Teachers ") +
                    QStringLiteral(" ORDER BY Teacher_NickName ;"),
                db::RecordsetType::ForwardOnly);
            while (!rs->eof()) {
                const db::Value nickname = rs->field(QStringLiteral("Teacher_NickName"));
                if (!nickname.isNull())
                    cmb_Teachers->addItem(nickname.toString(),
                                          rs->field(QStringLiteral("Teacher_id")).toLong());
                rs->moveNext();
            }
            rs->close();
        }
        cmb_Teachers->setCurrentIndex(-1);
        cmb_Teachers->setEditText(text);
        ui::setMousePointer(ui::MousePointer::Default);
        filling_ = false;
    } catch (const std::exception& e) {
        filling_ = false;
        ui::setMousePointer(ui::MousePointer::Default);
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64,
                        QStringLiteral("fCourses"), QStringLiteral("Setup_Teachers"));
    }
}

// --- Showing a course -------------------------------------------------------------------

void frm_Courses::Reposition_Extra() {
    if (!recordSource()->hasCurrentRow() || recordSource()->editMode() != data::dbEditNone)
        return;
    filling_ = true;
    const QString day = txt_Day->text().trimmed();
    if (!day.isEmpty()) {
        bool ok = false;
        const int d = day.toInt(&ok);
        if (ok && d >= 0 && d < lst_Day->count())
            lst_Day->setCurrentRow(d);
    }
    filling_ = false;
    data::setDataChanged(lst_Day, false);
    Find_Teachers_Name();
}

void frm_Courses::Find_Teachers_Name() {
    try {
        filling_ = true;
        bool ok = false;
        const QString text = txt_Teacher_id->text().trimmed();
        const int id = text.toInt(&ok);
        if (text.isEmpty() || !ok) {
            cmb_Teachers->setCurrentIndex(-1);
            cmb_Teachers->setEditText(QString());
        } else {
            const int index = Glob_Search_Combo(cmb_Teachers, id);
            if (index >= 0)
                cmb_Teachers->setCurrentIndex(index);
        }
        filling_ = false;
        data::setDataChanged(cmb_Teachers, false);
    } catch (const std::exception& e) {
        filling_ = false;
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64,
                        QStringLiteral("fCourses"), QStringLiteral("Find_Teachers_Name"));
    }
}

// --- Leaving fields ----------------------------------------------------------------------

void frm_Courses::markWhileAdding(QWidget* Field, bool Filled) {
    if (recordSource()->editMode() == data::dbEditAdd && Filled)
        ui::setBackColour(Field, ChangedColour);
}

void frm_Courses::txt_Course_Title_LostFocus() {
    const QString title = txt_Course_Title->text();
    if (title.trimmed().isEmpty())
        return;
    if (title.contains(QLatin1Char('"'))) {
        ui::messageBox(QStringLiteral("The title cannot include quotes"), 0);
        txt_Course_Title->setFocus(Qt::OtherFocusReason);
        return;
    }
    Check_LostFocus(txt_Course_Title);
}

void frm_Courses::txt_Start_Time_LostFocus() {
    if (const std::optional<QTime> time = timeIn(txt_Start_Time->text())) {
        const QString text = ampm(*time);
        if (text != txt_Start_Time->text())
            txt_Start_Time->setText(text);
    }
    Check_LostFocus(txt_Start_Time);
}

void frm_Courses::chk_LostFocus(QCheckBox* Check) {
    Check_LostFocus(Check);
    // A check box has no text to test: while adding, leaving it marks it.
    markWhileAdding(Check, true);
}

void frm_Courses::lst_Day_LostFocus() {
    QListWidgetItem* item = lst_Day->currentItem();
    if (!item || lst_Day->currentRow() < 0)
        return;
    Check_LostFocus(lst_Day);
    markWhileAdding(lst_Day, !item->text().trimmed().isEmpty());
    const QString day = QString::number(item->data(Qt::UserRole).toInt());
    if (txt_Day->text() != day)
        txt_Day->setText(day);
}

void frm_Courses::cmb_Teachers_Validate(bool& Cancel) {
    const QString text = cmb_Teachers->currentText().trimmed();
    int index = cmb_Teachers->currentIndex();
    if (index >= 0 && cmb_Teachers->itemText(index).trimmed() != text)
        index = -1; // typed over the entry chosen
    if (index < 0 && !text.isEmpty()) {
        // A full teaching name typed in chooses that teacher.
        index = cmb_Teachers->findText(text, Qt::MatchFixedString);
        if (index < 0) {
            setStatus(QStringLiteral("Unknown Teacher"));
            Cancel = true;
            return;
        }
        cmb_Teachers->setCurrentIndex(index);
    }
    const int id = index < 0 ? 0 : cmb_Teachers->itemData(index).toInt();
    const QString idText = id == 0 ? QString() : QString::number(id);
    if (txt_Teacher_id->text() != idText) {
        txt_Teacher_id->setText(idText);
        data::setDataChanged(cmb_Teachers, true);
    }
    // The leave step follows the check (the framework's leave handlers run
    // before its checks, so it is taken here).
    cmb_Teachers_LostFocus();
}

void frm_Courses::cmb_Teachers_LostFocus() {
    Check_LostFocus(cmb_Teachers);
    markWhileAdding(cmb_Teachers, !cmb_Teachers->currentText().trimmed().isEmpty());
    data::setDataChanged(cmb_Teachers, false);
}

void frm_Courses::Clear_Extra() {
    filling_ = true;
    txt_Teacher_id->clear();
    txt_Day->clear();
    lst_Day->setCurrentRow(-1);
    lst_Day->clearSelection();
    cmb_Teachers->setCurrentIndex(-1);
    cmb_Teachers->setEditText(QString());
    filling_ = false;
    data::setDataChanged(lst_Day, false);
    data::setDataChanged(cmb_Teachers, false);
}

// --- Saving and deleting ------------------------------------------------------------------

void frm_Courses::Validate_Data(bool& Result) {
    Result = false;
    auto refuse = [](const char* message, QWidget* focus) {
        ui::messageBox(QString::fromUtf8(message), 0);
        focus->setFocus(Qt::OtherFocusReason);
    };
    try {
        const QString title = txt_Course_Title->text();
        if (title.trimmed().isEmpty())
            return refuse("There must be a Course Title", txt_Course_Title);
        if (title.contains(QLatin1Char('"')))
            return refuse("The title cannot include quotes", txt_Course_Title);
        // A price left alone is not written (an eight-digit price an old
        // file holds, or none at all, stays as it is); a new course's or a
        // typed one is read.
        if (screenkit::typedOrNew(txt_Price, *recordSource())) {
            if (txt_Price->text().trimmed().isEmpty())
                txt_Price->setText(QStringLiteral("0"));
            const screenkit::TypedPrice price = screenkit::readPrice(txt_Price->text());
            if (!price.price) {
                ui::messageBox(price.refusal, 0);
                txt_Price->setFocus(Qt::OtherFocusReason);
                return;
            }
        }

        QString notANumber = QStringLiteral("The duration must be a number");
        const std::optional<double> duration =
            screenkit::readNumber(txt_Duration->text(), &notANumber);
        if (!duration) {
            ui::messageBox(notANumber, 0);
            txt_Duration->setFocus(Qt::OtherFocusReason);
            return;
        }
        // A fraction goes to the nearest whole minute, a half to the even one.
        const double minutes = std::nearbyint(*duration);
        if (minutes < -32768.0 || minutes > 32767.0)
            return refuse("The duration must be an integer", txt_Duration);
        if (minutes < 0)
            return refuse("The duration must be positive!", txt_Duration);
        if (minutes > 1440)
            return refuse("The duration must be less than a day!", txt_Duration);
        if (minutes != *duration)
            txt_Duration->setText(QString::number(int(minutes)));

        if (txt_Start_Time->text().trimmed().isEmpty())
            txt_Start_Time->setText(QStringLiteral("00:00"));
        QListWidgetItem* day = lst_Day->currentItem();
        if (!day || lst_Day->currentRow() <= 0)
            return refuse("There must be a day", lst_Day);
        const QString dayText = QString::number(day->data(Qt::UserRole).toInt());
        if (txt_Day->text() != dayText)
            txt_Day->setText(dayText);

        if (recordSource()->editMode() == data::dbEditAdd) {
            const int index = cmb_Teachers->currentIndex();
            const int id = index < 0 ? 0 : cmb_Teachers->itemData(index).toInt();
            txt_Teacher_id->setText(id == 0 ? QString() : QString::number(id));
        }

        const std::optional<QTime> start = timeIn(txt_Start_Time->text());
        if (!start)
            return refuse("The start time must be a time of day", txt_Start_Time);
        const QString startText = courseTimeText(*start);
        const QString endText = courseTimeText(start->addSecs(int(minutes) * 60));
        if (startText.size() > 9 || endText.size() > 9)
            throw db::EngineError(db::err::FieldTooSmall,
                                  QStringLiteral("The field is too small to accept the amount of "
                                                 "data you attempted to add."));
        txt_Start_txt->setText(startText);
        txt_End_txt->setText(endText);
        Result = true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Validate_Data"));
    }
}

bool frm_Courses::Deletion_Rule(std::int32_t Id) {
    return Check_Course_Deletion(Id);
}
