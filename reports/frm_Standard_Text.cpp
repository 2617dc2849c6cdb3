/*
 * Lets the user edit the Standard_Values row that holds the school's details, report texts, rates,
 * VAT settings and dress headings. The constructor builds the boxes, Setup_Controls binds them to
 * columns through Data1, and Form_Activate adds a row when the table is empty. Typing alone
 * changes nothing in the record: when a box loses focus, Check_LostFocus opens an edit or a new
 * row and colours the box. Data1's edit mode is the shared state that Update, Cancel and Exit
 * consult to tell whether anything is pending. Storing goes through Validate_Data and an explicit
 * updateRecord, because the Validate handler turns off saving by the record source itself.
 */
#include "reports/frm_Standard_Text.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <limits>

BREVALTO_REGISTER_SCREEN(frm_Standard_Text);

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Gives the text of either kind of box used on this screen. Check_LostFocus takes it as a copy
// before addNew, which fills the boxes afresh. A widget of another type gives an empty string.
QString textOf(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    return {};
}

// The currency type: fixed point with four decimals in 64 bits.
bool fitsCurrency(double value) {
    // The limit is the whole part of the largest 64-bit integer divided by 10000:
    // 9223372036854775807 / 10000 gives 922337203685477. A NaN fails the comparison and so is
    // refused, as is an infinity.
    return std::fabs(value) <= 922337203685477.0;
}

// The magnitude must not exceed the largest float, about 3.4e38. Precision is not tested, so a
// value that a float would round still passes. For the money values fitsCurrency sets the tighter
// limit; for the VAT percentages this is the one range check.
bool fitsSingle(double value) {
    return std::fabs(value) <= double(std::numeric_limits<float>::max());
}

} // namespace

// The order of the steps matters. SSTab1 must exist before the tab layouts add pages to it, and
// the order of those calls fixes the tab numbers that Validate_Data uses: kinds 0 to 5, values 6,
// VAT 7, sizing 8. connectEvents comes last because it walks the finished fields_ list and uses
// the buttons and Data1.
frm_Standard_Text::frm_Standard_Text() : ui::Screen(QStringLiteral("frm_Standard_Text")) {
    setWindowTitle(QStringLiteral("Report Text"));
    ui::place(this, 0, 0, 9600, 7200);
    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));
    Data1 = new data::RecordSource(QStringLiteral("Data1"), this);

    layOutSchool();
    SSTab1 = ui::addControl<QTabWidget>(this, QStringLiteral("SSTab1"), 60, 1440, 9480, 4860);
    layOutKindTabs();
    layOutValuesTab();
    layOutVatTab();
    layOutSizingTab();

    // Hidden: the VAT kind the options stand for, and the row's key.
    txt_VAT_Type = ui::addControl<QLineEdit>(this, QStringLiteral("txt_VAT_Type"), 0, 0, 600, 330);
    txt_VAT_Type->setVisible(false);
    // This box is left out of fields_, so it gets no focus handler and no colouring. Form_Activate
    // and cmd_Update_Click write the key into it themselves.
    txt_stndrd_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_stndrd_id"), 0, 0, 600, 330);
    txt_stndrd_id->setVisible(false);

    cmd_Update = frame::addButton(this, "cmd_Update", QStringLiteral("&Update"), 2400, 6420, 1800);
    cmd_Cancel =
        frame::addButton(this, "cmd_Cancel", QStringLiteral("Cancel (&Q)"), 5400, 6420, 1800);

    connectEvents();
}

// --- Layout ------------------------------------------------------------------------

namespace {

// A caption to the left of its box, standing on the box's first line.
QLabel* addCaption(QWidget* parent, const QString& caption, int left, int top, int width) {
    // The label gets an empty object name, since nothing looks captions up later.
    auto* l = ui::addControl<QLabel>(parent, QString(), left, top, width, 315, caption);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return l;
}

// The captions and boxes of the kind tabs.
constexpr int KindCaptionWidth = 2700;
// With a left edge of 60 and the gap of 90, a box on a kind tab starts at 60 + 2700 + 90 = 2850
// and ends at 9150, inside the tab control's width of 9480.
constexpr int KindBoxWidth = 6300;

} // namespace

// Places a caption and a multi-line box to its right. The caption sits 30 lower than the box so
// that it lines up with the first line of text. The box starts 90 beyond the caption's width: the
// school name has left 60 and caption width 1700, so its box starts at 1850.
QPlainTextEdit* frm_Standard_Text::addText(QWidget* parent, const char* name,
                                           const QString& caption, int left, int top,
                                           int captionWidth, int width, int height) {
    addCaption(parent, caption, left, top + 30, captionWidth);
    auto* box = ui::addControl<QPlainTextEdit>(parent, QString::fromLatin1(name),
                                               left + captionWidth + 90, top, width, height);
    // Without this the Tab key would put a tab character into the text instead of moving to the
    // next field.
    box->setTabChangesFocus(true);
    // Being in fields_ is what gives a box its lost-focus check and its return to the plain
    // colour. A box created without addText or addValue has to be added by hand, as txt_VAT_Type
    // is.
    fields_.push_back(box);
    return box;
}

// The one-line counterpart of addText. An empty caption creates no label, but captionWidth and the
// gap of 90 still count towards the position: a discount value with left 5400 and width 0 starts
// at 5490.
QLineEdit* frm_Standard_Text::addValue(QWidget* parent, const char* name, const QString& caption,
                                       int left, int top, int captionWidth, int width) {
    if (!caption.isEmpty())
        addCaption(parent, caption, left, top + 30, captionWidth);
    auto* box = ui::addControl<QLineEdit>(parent, QString::fromLatin1(name),
                                          left + captionWidth + 90, top, width, 330);
    fields_.push_back(box);
    return box;
}

// Pages are numbered by the count before the new one is added, so the first is SSTab1_0 and the
// name agrees with the tab's index. The page is created without a parent; addTab hands it to the
// tab widget, which then owns it.
QWidget* frm_Standard_Text::addTab(const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SSTab1_") + QString::number(SSTab1->count()));
    SSTab1->addTab(page, caption);
    return page;
}

// The school, outside the tabs.
void frm_Standard_Text::layOutSchool() {
    txt_School_Name =
        addText(this, "txt_School_Name", QStringLiteral("School Name :"), 60, 120, 1700, 2550, 360);
    txt_Principle = addText(this, "txt_Principle", QStringLiteral("School Principal :"), 60, 540,
                            1700, 2550, 360);
    txt_Phone =
        addText(this, "txt_Phone", QStringLiteral("School Phone :"), 60, 960, 1700, 2550, 360);
    txt_Address = addText(this, "txt_Address", QStringLiteral("School Address :"), 4500, 120, 2400,
                          2500, 780);
    txt_Cheque_Payments =
        addText(this, "txt_Cheque_Payments", QStringLiteral("Cheques Payable to:"), 4500, 960, 2400,
                2500, 360);
}

// One tab of an activity kind: payment details, arrival and notices.
QWidget* frm_Standard_Text::addKindTab(const QString& caption, const char* pay,
                                       const QString& payCaption, const char* arrival,
                                       const QString& arrivalCaption, const char* notices,
                                       const QString& noticesCaption, QPlainTextEdit*& payBox,
                                       QPlainTextEdit*& arrivalBox, QPlainTextEdit*& noticesBox) {
    // The box parameters are references to pointers, so the calls below set the caller's members
    // directly. Until then those members do not point at these boxes.
    const int cw = KindCaptionWidth, w = KindBoxWidth;
    QWidget* page = addTab(caption);
    // The three texts stand 1110 apart, each 1000 high, so the last ends at 3400. That leaves room
    // for the rate that some kinds put at 3540.
    payBox = addText(page, pay, payCaption, 60, 180, cw, w, 1000);
    arrivalBox = addText(page, arrival, arrivalCaption, 60, 1290, cw, w, 1000);
    noticesBox = addText(page, notices, noticesCaption, 60, 2400, cw, w, 1000);
    return page;
}

// Courses, exams and shows have a rate below their texts; the other kinds
// only their texts.
void frm_Standard_Text::layOutKindTabs() {
    const int cw = KindCaptionWidth;
    QWidget* courses = addKindTab(QStringLiteral("&Courses"), "txt_Course_Payment_Details",
                                  QStringLiteral("Course Payment Details :"), "txt_Discounts",
                                  QStringLiteral("Discount Details :"), "txt_Notice_Period",
                                  QStringLiteral("Notice Period :"), txt_Course_Payment_Details,
                                  txt_Discounts, txt_Notice_Period);
    txt_Deflt_Course_Hourly_Rate =
        addValue(courses, "txt_Deflt_Course_Hourly_Rate",
                 QStringLiteral("Default Course Hourly Rate"), 60, 3540, cw, 1400);
    QWidget* exams = addKindTab(
        QStringLiteral("&Exams"), "txt_Exam_Payment", QStringLiteral("Exam Payment Details :"),
        "txt_Exam_Arrival", QStringLiteral("Exam Arrival :"), "txt_Exam_Notices",
        QStringLiteral("Exam Notices :"), txt_Exam_Payment, txt_Exam_Arrival, txt_Exam_Notices);
    txt_Deflt_Exam_Hourly_Rate = addValue(exams, "txt_Deflt_Exam_Hourly_Rate",
                                          QStringLiteral("Default Exam Rate"), 60, 3540, cw, 1400);
    QWidget* shows = addKindTab(
        QStringLiteral("&Shows"), "txt_Show_Payment_Details", QStringLiteral("Payment Details :"),
        "Txt_Show_Arrival", QStringLiteral("Arrival Details :"), "txt_Show_Notices",
        QStringLiteral("Notices :"), txt_Show_Payment_Details, Txt_Show_Arrival, txt_Show_Notices);
    txt_Show_Cost_per_Pupil = addValue(shows, "txt_Show_Cost_per_Pupil",
                                       QStringLiteral("Cost per Pupil :"), 60, 3540, cw, 1400);
    addKindTab(QStringLiteral("&Outings"), "txt_Outing_Payment_Details",
               QStringLiteral("Payment Details :"), "txt_Outing_Arrival",
               QStringLiteral("Arrival :"), "txt_Outing_Notices", QStringLiteral("Notices :"),
               txt_Outing_Payment_Details, txt_Outing_Arrival, txt_Outing_Notices);
    addKindTab(QStringLiteral("&Festivals"), "txt_Comp_Payment_Details",
               QStringLiteral("Payment Details :"), "txt_Comp_Arrival", QStringLiteral("Arrival :"),
               "txt_Comp_Notices", QStringLiteral("Notices :"), txt_Comp_Payment_Details,
               txt_Comp_Arrival, txt_Comp_Notices);
    addKindTab(QStringLiteral("Spa&re"), "txt_Spare_Payment_Details",
               QStringLiteral("Payment Details :"), "txt_Spare_Arrival",
               QStringLiteral("Arrival :"), "txt_Spare_Notices", QStringLiteral("Notices :"),
               txt_Spare_Payment_Details, txt_Spare_Arrival, txt_Spare_Notices);
}

// Builds eight rows of a description and its value, 420 apart, from 480 down to 480 + 7 * 420 =
// 3420. Setup_Controls binds row i to the columns numbered i + 1, so the number of rows here and
// there must agree.
void frm_Standard_Text::layOutValuesTab() {
    QWidget* values = addTab(QStringLiteral("&Values"));
    ui::addControl<QLabel>(values, QStringLiteral("Label_Values"), 5400, 120, 3900, 315,
                           QStringLiteral("Values used in Personalised Report Formats :"));
    for (int i = 0; i < 8; ++i) {
        txt_Discount_descr[size_t(i)] =
            addValue(values, "txt_Discount_descr", QStringLiteral("Description :"), 60,
                     480 + i * 420, 1400, 3600);
        // addValue gives all eight boxes the same name, so the index is added here to make each
        // object name unique.
        txt_Discount_descr[size_t(i)]->setObjectName(
            QStringLiteral("txt_Discount_descr_%1").arg(i));
        txt_Discount_Value[size_t(i)] =
            addValue(values, "txt_Discount_Value", QString(), 5400, 480 + i * 420, 0, 3000);
        txt_Discount_Value[size_t(i)]->setObjectName(
            QStringLiteral("txt_Discount_Value_%1").arg(i));
    }
}

void frm_Standard_Text::layOutVatTab() {
    const int cw = KindCaptionWidth, w = KindBoxWidth;
    QWidget* vat = addTab(QStringLiteral("V.A.&T."));
    txt_VAT_Regn_Notice = addText(vat, "txt_VAT_Regn_Notice",
                                  QStringLiteral("Registration Notice :"), 60, 120, cw, w, 800);
    txt_VAT_Notice =
        addText(vat, "txt_VAT_Notice", QStringLiteral("Notice :"), 60, 1000, cw, w, 800);
    Txt_VAT_Included =
        addText(vat, "Txt_VAT_Included", QStringLiteral("Included Notice :"), 60, 1880, cw, w, 800);
    // One caption serves all six percentage boxes, which is why they are added below without
    // captions of their own.
    addCaption(vat, QStringLiteral("Percentage :"), 60, 2790, cw);
    for (int i = 0; i < 6; ++i) {
        // The caption's width is part of the left edge here and passed as 0, so the first box
        // starts at 60 + 2700 + 90 = 2850, in line with the texts above. The others follow at
        // steps of 1100, up to 8350.
        txt_VAT_Percent[size_t(i)] =
            addValue(vat, "txt_VAT_Percent", QString(), 60 + cw + i * 1100, 2760, 0, 1000);
        txt_VAT_Percent[size_t(i)]->setObjectName(QStringLiteral("txt_VAT_Percent_%1").arg(i));
    }
    // The three options share one parent, so Qt lets just one of them be checked at a time. They
    // are not bound to a column: the hidden txt_VAT_Type carries their choice to and from the row.
    Opt_VAT_None = ui::addControl<QRadioButton>(vat, QStringLiteral("Opt_VAT_None"), 2850, 3300,
                                                2200, 330, QStringLiteral("Not VAT Registered"));
    Opt_VAT_in_Total =
        ui::addControl<QRadioButton>(vat, QStringLiteral("Opt_VAT_in_Total"), 5200, 3300, 3200, 330,
                                     QStringLiteral("VAT included in all prices"));
    Opt_VAT_Script =
        ui::addControl<QRadioButton>(vat, QStringLiteral("Opt_VAT_Script"), 2850, 3700, 2800, 330,
                                     QStringLiteral("VAT calculated using script"));
}

void frm_Standard_Text::layOutSizingTab() {
    QWidget* sizing = addTab(QStringLiteral("Sizing"));
    for (int i = 0; i < 6; ++i) {
        txtArrDresses[size_t(i)] =
            addValue(sizing, "txtArrDresses", QStringLiteral("Dress %1 Heading :").arg(i + 1), 60,
                     240 + i * 480, KindCaptionWidth, 3000);
        txtArrDresses[size_t(i)]->setObjectName(QStringLiteral("txtArrDresses_%1").arg(i));
    }
    cmd_Reset_Dresses = frame::addButton(sizing, "cmd_Reset_Dresses",
                                         QStringLiteral("Reset to Defaults"), 2850, 3240, 2400);
}

// Runs once, after all the boxes exist. Both loops below see the boxes added through addText and
// addValue; txt_VAT_Type joins the list after them.
void frm_Standard_Text::connectEvents() {
    for (QWidget* f : fields_)
        ui::onLostFocus(f, [this, f] { Check_LostFocus(f); });
    // Enter moves on from the one-line values; in a text it starts a line.
    for (QWidget* f : fields_)
        if (qobject_cast<QLineEdit*>(f))
            ui::onKeyPress(f, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
    // Added after the loops, so this hidden box gets no focus or Enter handler. Its edits start
    // from textChanged instead. It is in the list so that Reset_Colours covers it, since
    // Check_LostFocus colours it too.
    fields_.push_back(txt_VAT_Type);
    connect(txt_VAT_Type, &QLineEdit::textChanged, this, [this] { txt_VAT_Type_Change(); });
    const std::pair<QRadioButton*, const char*> options[] = {
        {Opt_VAT_None, "1"}, {Opt_VAT_in_Total, "2"}, {Opt_VAT_Script, "3"}};
    // The pair's parts are copied into the inner lambda because it outlives the local options
    // array. The digit itself is a string literal, which stays valid.
    for (const auto& [option, digit] : options)
        connect(option, &QRadioButton::clicked, this, [this, option = option, digit = digit] {
            // Clicking the option that already applies leaves the text alone, so it starts no
            // edit. Choosing another, for example VAT included, writes "2"; the text change then
            // runs txt_VAT_Type_Change, which opens the edit.
            if (option->isChecked() && txt_VAT_Type->text() != QLatin1String(digit))
                txt_VAT_Type->setText(QString::fromLatin1(digit));
        });
    connect(cmd_Update, &QPushButton::clicked, this, [this] { cmd_Update_Click(); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
    connect(cmd_Reset_Dresses, &QPushButton::clicked, this, [this] { cmd_Reset_Dresses_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
    // A row shown afresh shows its VAT kind, even one the box already held.
    connect(Data1, &data::RecordSource::Reposition, this, [this] {
        txt_VAT_Type_Change();
        showBlankNameAsEmpty();
    });
    // The record source never stores a row by itself.
    connect(Data1, &data::RecordSource::Validate, this, [](int* Action, bool* Save) {
        Q_UNUSED(Action);
        *Save = false;
    });
}

// Gives the event handlers one form of report for an exception. The module and procedure names are
// passed in as text and must be kept in step by hand when a handler is renamed.
void frm_Standard_Text::reportUnexpected(const std::exception& e, const QString& module,
                                         const QString& proc) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), ui::MbInformation, module,
                    proc);
}

// Colours are set from the general to the particular: the whole form first, then the tab control
// and options, then the fields. Reset_Colours has to follow Glob_Format_Form for the fields to end
// up plain. The data is bound last.
void frm_Standard_Text::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    // The screen takes the main menu's position when the menu is found, and otherwise stays where
    // it was placed.
    if (ui::Screen* menu = ui::findScreen(QStringLiteral("frm_Main_Menu")))
        move(menu->pos());
    ui::setBackColour(SSTab1, Glob_Form_BackColour);
    for (QRadioButton* o : {Opt_VAT_None, Opt_VAT_in_Total, Opt_VAT_Script})
        ui::setBackColour(o, Glob_Form_BackColour);
    // The fields on the tabs stay white on the coloured tab control.
    Reset_Colours();
    Setup_Controls();
}

// Ties each box to its column and then reads the row. An exception on the way skips the remaining
// binds and the refresh, and is reported here instead of reaching Form_Load. That is why other
// methods ask whether Data1 is open before they use it.
void frm_Standard_Text::Setup_Controls() {
    try {
        Data1->setDatabaseName(DB_Database_Name);
        Data1->setRecordSource(QStringLiteral("Standard_Values"));
        Data1->setOptions(data::dbConsistent | data::dbSeeChanges);
        // This list and boxes below are matched by position: entry 9, Exam_Payment_Details, goes
        // with txt_Exam_Payment. The loop counts by this list, so a column added here needs its
        // box at the same place in the other, or text would be stored in the wrong column.
        const char* columns[] = {"School_Name",
                                 "School_Principle",
                                 "School_Telephone",
                                 "School_Address",
                                 "Cheque_Payments",
                                 "Course_Payment_Details",
                                 "Discounts",
                                 "Notice_Period",
                                 "Deflt_Course_Hourly_Rate",
                                 "Exam_Payment_Details",
                                 "Exam_Arrival",
                                 "Exam_Notices",
                                 "Deflt_Exam_Hourly_Rate",
                                 "Show_Payment_Details",
                                 "Show_Arrival",
                                 "Show_Notices",
                                 "Show_Cost_per_Pupil",
                                 "Outing_Payment_Details",
                                 "Outing_Arrival",
                                 "Outing_Notices",
                                 "Competition_Payment_Details",
                                 "Competition_Arrival",
                                 "Competition_Notices",
                                 "Spare_Payment_Details",
                                 "Spare_Arrival",
                                 "Spare_Notices"};
        QWidget* boxes[] = {txt_School_Name,
                            txt_Principle,
                            txt_Phone,
                            txt_Address,
                            txt_Cheque_Payments,
                            txt_Course_Payment_Details,
                            txt_Discounts,
                            txt_Notice_Period,
                            txt_Deflt_Course_Hourly_Rate,
                            txt_Exam_Payment,
                            txt_Exam_Arrival,
                            txt_Exam_Notices,
                            txt_Deflt_Exam_Hourly_Rate,
                            txt_Show_Payment_Details,
                            Txt_Show_Arrival,
                            txt_Show_Notices,
                            txt_Show_Cost_per_Pupil,
                            txt_Outing_Payment_Details,
                            txt_Outing_Arrival,
                            txt_Outing_Notices,
                            txt_Comp_Payment_Details,
                            txt_Comp_Arrival,
                            txt_Comp_Notices,
                            txt_Spare_Payment_Details,
                            txt_Spare_Arrival,
                            txt_Spare_Notices};
        // A rate, a cost and a percentage are shown as the locale writes
        // numbers ("17,5" in Germany), as they are typed and read back: the
        // engine's own "1.125" would read as 1125 where the full stop parts
        // thousands.
        const QString number = QStringLiteral("General Number");
        // A box in this list is bound with the number format; the others in the table get an empty
        // format. A new numeric box belongs here as well as in the two lists above.
        const QWidget* numbers[] = {txt_Deflt_Course_Hourly_Rate, txt_Deflt_Exam_Hourly_Rate,
                                    txt_Show_Cost_per_Pupil};
        for (size_t i = 0; i < std::size(columns); ++i)
            Data1->bind(boxes[i], QString::fromLatin1(columns[i]),
                        std::find(std::begin(numbers), std::end(numbers), boxes[i]) !=
                                std::end(numbers)
                            ? number
                            : QString());
        // Boxes count from 0 and columns from 1, so box 0 belongs to txt_Discount_1 and
        // Discount_1. The description columns carry the txt_ prefix and the value columns do not.
        for (int i = 0; i < 8; ++i) {
            Data1->bind(txt_Discount_descr[size_t(i)],
                        QStringLiteral("txt_Discount_%1").arg(i + 1));
            Data1->bind(txt_Discount_Value[size_t(i)], QStringLiteral("Discount_%1").arg(i + 1));
        }
        Data1->bind(txt_VAT_Regn_Notice, QStringLiteral("VAT_Regn_Notice"));
        Data1->bind(txt_VAT_Notice, QStringLiteral("VAT_Notice"));
        Data1->bind(Txt_VAT_Included, QStringLiteral("VAT_Included"));
        for (int i = 0; i < 6; ++i) {
            Data1->bind(txt_VAT_Percent[size_t(i)], QStringLiteral("VAT_Percent%1").arg(i + 1),
                        number);
            Data1->bind(txtArrDresses[size_t(i)],
                        QStringLiteral("Pupil_Dress%1_Heading").arg(i + 1));
        }
        // The two hidden boxes are bound like the visible ones. This is how the VAT kind and the
        // key travel between the row and the code, which reads and sets them as text.
        Data1->bind(txt_VAT_Type, QStringLiteral("VAT_Type"));
        Data1->bind(txt_stndrd_id, QStringLiteral("stndrd_id"));
        // Comes after all the binds, so that every box is already tied to its column when the row
        // is read.
        Data1->refresh();
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), ui::MbInformation,
                        QStringLiteral("fstndrd"), QStringLiteral("Setup_Controls"));
    }
}

// Runs on each activation: it returns to the first tab and makes sure that a row exists. With an
// empty table it stores a row with key 1 straight away, so later edits have a row to change.
void frm_Standard_Text::Form_Activate() {
    SSTab1->setCurrentIndex(0);
    try {
        // isOpen is asked first, so an attempt to open that failed in Setup_Controls does not lead
        // to isEmpty being called.
        if (Data1->isOpen() && Data1->isEmpty()) {
            Data1->addNew();
            txt_stndrd_id->setText(QStringLiteral("1"));
            Data1->updateRecord();
            Data1->refresh();
            Reset_Colours();
        }
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), ui::MbInformation,
                        QStringLiteral("fstndrd"), QStringLiteral("Setup_Controls"));
    }
}

// Turns a change in a box into a pending edit, and is called when a box loses focus or the VAT
// kind changes. With no edit open, the first changed box opens one, or adds a row to an empty
// table. With an edit already open, later boxes are just coloured. Nothing is stored here; that
// waits for cmd_Update_Click.
void frm_Standard_Text::Check_LostFocus(QWidget* Field) {
    try {
        // While the record source is filling the boxes, their texts change without the user having
        // typed, so this must not open an edit.
        if (Data1->isFilling() || !Data1->isOpen())
            return;
        const bool changed = data::isDataChanged(Field);
        switch (Data1->editMode()) {
        case data::dbEditNone:
            // Tabbing through untouched boxes opens no edit, so Exit has no reason to ask about
            // saving.
            if (!changed)
                return;
            if (Data1->isEmpty()) {
                // The text typed survives the new row's empty fill.
                const QString typed = textOf(Field);
                Data1->addNew();
                if (auto* e = qobject_cast<QLineEdit*>(Field))
                    e->setText(typed);
                else if (auto* p = qobject_cast<QPlainTextEdit*>(Field))
                    p->setPlainText(typed);
                // The text was put back by code after the fill, so it is marked as changed
                // explicitly; the flag is what distinguishes it from a value that came with the
                // row.
                data::setDataChanged(Field, true);
            } else {
                Data1->edit();
            }
            ui::setBackColour(Field, ColourChanged);
            break;
        case data::dbEditInProgress:
            if (changed)
                ui::setBackColour(Field, ColourChanged);
            break;
        // In a new row, each box that is left gets the changed colour, whether or not its text was
        // altered.
        case data::dbEditAdd:
            ui::setBackColour(Field, ColourChanged);
            break;
        default:
            Glob_Handle_Error(Err_Programming, QStringLiteral("Unexpected error "),
                              ui::MbInformation, QStringLiteral("fStndrd"),
                              QStringLiteral("Check_LostFocus"));
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("fStndrd"), QStringLiteral("Check_LostFocus"));
    }
}

// Keeps the options in step with the hidden box. It runs when the text changes and when Data1
// shows a row. In the first case a change by the user also opens an edit; while a row is being
// filled it does not.
void frm_Standard_Text::txt_VAT_Type_Change() {
    if (!Data1->isFilling() && data::isDataChanged(txt_VAT_Type))
        Check_LostFocus(txt_VAT_Type);
    // Blank, "1" and any unknown text select Not VAT Registered, so a row without a kind still
    // shows a choice. Blanks around the digit are ignored: " 3 " selects the script option.
    const QString t = txt_VAT_Type->text().trimmed();
    QRadioButton* option = t == QLatin1String("2")   ? Opt_VAT_in_Total
                           : t == QLatin1String("3") ? Opt_VAT_Script
                                                     : Opt_VAT_None;
    // Checking an option from code does not emit clicked, and the options listen to clicked alone,
    // so this does not write back to txt_VAT_Type or start a loop.
    option->setChecked(true);
}

// A school name made up of blanks alone is shown as an empty box. The method changes the display
// and not the row, and it leaves a name alone when it is already empty, contains other characters
// or has been changed by the user.
void frm_Standard_Text::showBlankNameAsEmpty() {
    const QString name = txt_School_Name->toPlainText();
    if (name.isEmpty() || !name.trimmed().isEmpty() || data::isDataChanged(txt_School_Name))
        return;
    txt_School_Name->setPlainText(QString());
    // Replacing the text must not count as the user's change, or leaving the box would open an
    // edit that nobody made.
    data::setDataChanged(txt_School_Name, false);
}

void frm_Standard_Text::cmd_Reset_Dresses_Click() {
    for (int i = 0; i < 6; ++i)
        txtArrDresses[size_t(i)]->setText(QStringLiteral("Dress %1").arg(i + 1));
}

// Checks the numeric boxes and sets Result to true only when all of them pass. It stops at the
// first failure, after showing the box and its message. It also edits as it goes: a blank money
// value becomes "0", and that stays in the box even if a later check fails.
void frm_Standard_Text::Validate_Data(bool& Result) {
    Result = false;
    // The tab is brought to the front before the box is given the focus, so the user sees the
    // faulty value behind the message.
    auto refuse = [this](QLineEdit* box, int tabIndex, const QString& message) {
        SSTab1->setCurrentIndex(tabIndex);
        box->setFocus(Qt::OtherFocusReason);
        ui::messageBox(message, ui::MbOkOnly);
    };
    struct Money {
        QLineEdit* box;
        int tab;
        const char* message;
    };
    // The tab numbers follow the order in which the constructor adds the pages: courses 0, exams
    // 1, shows 2. Moving a tab means changing them here, and the 7 used for the VAT percentages
    // below.
    const Money money[] = {
        {txt_Deflt_Exam_Hourly_Rate, 1, "The rate must be a decimal number"},
        {txt_Deflt_Course_Hourly_Rate, 0, "The rate must be a decimal number"},
        {txt_Show_Cost_per_Pupil, 2, "The cost must be a decimal number"},
    };
    for (const Money& m : money) {
        if (m.box->text().trimmed().isEmpty())
            m.box->setText(QStringLiteral("0"));
        QString refusal = QString::fromLatin1(m.message);
        const std::optional<double> v = screenkit::readNumber(m.box->text(), &refusal);
        if (!v || !fitsCurrency(*v) || !fitsSingle(*v)) {
            // With no number read, the text shown is refusal, which readNumber was given to change
            // if it has a more exact reason. With a number that is out of range, the entry's own
            // message is used.
            refuse(m.box, m.tab, v ? QString::fromLatin1(m.message) : refusal);
            return;
        }
    }
    for (QLineEdit* box : txt_VAT_Percent) {
        // A blank percentage that the user has not touched is skipped, so an unused rate stays
        // blank. One that the user emptied becomes "0" and goes on to the checks.
        if (box->text().trimmed().isEmpty()) {
            if (data::isDataChanged(box))
                box->setText(QStringLiteral("0"));
            else
                continue;
        }
        QString refusal = QStringLiteral("The VAT percent must be a decimal number");
        const std::optional<double> v = screenkit::readNumber(box->text(), &refusal);
        if (!v) {
            refuse(box, 7, refusal);
            return;
        }
        if (!fitsSingle(*v)) {
            refuse(box, 7, QStringLiteral("The VAT Percent must be a decimal number"));
            return;
        }
    }
    Result = true;
}

// Stores the pending edit; with none open it does nothing. A refused value returns before anything
// is written, leaving the edit open. If updateRecord throws, Reset_Colours is skipped, so the
// changed boxes keep their colour.
void frm_Standard_Text::cmd_Update_Click() {
    try {
        if (Data1->editMode() == data::dbEditNone)
            return;
        bool ok = false;
        Validate_Data(ok);
        if (!ok)
            return;
        // Blanks round a typed name would start every report heading.
        const QString name = txt_School_Name->toPlainText();
        // Only a name the user changed is trimmed: "  Hill School " becomes "Hill School". A name
        // of blanks alone is left as typed.
        if (data::isDataChanged(txt_School_Name) && !name.trimmed().isEmpty() &&
            name.trimmed() != name)
            txt_School_Name->setPlainText(name.trimmed());
        // The key is written as 1 with every save and marked as changed by hand, because the text
        // was set by code and not typed.
        txt_stndrd_id->setText(QStringLiteral("1"));
        data::setDataChanged(txt_stndrd_id, true);
        Data1->updateRecord();
        Reset_Colours();
        // Reads the row again after the save, so the boxes show what was stored, with numbers in
        // the bound format.
        Data1->refresh();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("fStndrd"), QStringLiteral("cmd_Update"));
    }
}

void frm_Standard_Text::cmd_Cancel_Click() {
    try {
        switch (Data1->editMode()) {
        case data::dbEditNone:
            return;
        case data::dbEditInProgress:
        case data::dbEditAdd:
            // The edit is dropped first and the boxes are then refilled from the row. The refill
            // can bring back a name of blanks, so showBlankNameAsEmpty has to come after it, and
            // the colours are cleared last.
            Data1->cancelUpdate();
            Data1->updateControls();
            showBlankNameAsEmpty();
            Reset_Colours();
            return;
        default:
            Glob_Handle_Error(Err_Programming, QStringLiteral("Unexpected error "),
                              ui::MbInformation, QStringLiteral("fstndrd"),
                              QStringLiteral("cmd_Cancel"));
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("fstndrd"), QStringLiteral("cmd_Cancel"));
    }
}

// Leaves the screen, asking first when an edit is pending. The close box comes through here too,
// by way of Form_QueryUnload. An exception in the check is reported and the screen is left all the
// same.
void frm_Standard_Text::mnu_Exit_Click() {
    try {
        // The field being left starts its edit first.
        cmd_Update->setFocus(Qt::OtherFocusReason);
        // Lets waiting events run before the edit mode is read, so that a change in the field just
        // left is counted.
        QCoreApplication::processEvents();
        if (Data1->isOpen() && Data1->editMode() != data::dbEditNone) {
            const int answer = ui::messageBox(
                QStringLiteral("You have made changes that have not been stored in the database.") +
                    CrLf + QStringLiteral("Do you wish to save the changes?"),
                ui::MbYesNo | ui::MbQuestion, ui::AnswerNo);
            if (answer == ui::AnswerYes) {
                // Saving returns without leaving, so the screen stays open and a value that
                // Validate_Data refused can be corrected. Any answer other than Yes drops the edit
                // and goes on to leave.
                cmd_Update_Click();
                return;
            }
            Data1->cancelUpdate();
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("fStndrd"), QStringLiteral("mnu_Exit"));
    }
    // Must be set before the change of form: Form_QueryUnload tests it, and would otherwise send a
    // close-box unload back to mnu_Exit_Click and ask again.
    leaving_ = true;
    Glob_Change_Form(this, nullptr, false);
}

void frm_Standard_Text::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}

// A close by the close box is first routed through mnu_Exit_Click so that pending changes are
// asked about. Once leaving_ is set, or when the unload has another cause, the record source is
// closed here.
void frm_Standard_Text::Form_QueryUnload(int& Cancel, int UnloadMode) {
    if (UnloadMode == ui::UnloadFromCloseBox && !leaving_) {
        frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
        return;
    }
    try {
        Data1->close();
    } catch (const std::exception& e) {
        // A failure to close is logged and not passed on, so it does not stop the screen from
        // unloading.
        frame::logCloseFailure(e, QStringLiteral("fstndtxt"));
    }
}

// Gives every box in fields_ the plain colour, which marks it as having no unsaved change. It
// touches neither the texts nor the edit mode, so callers must have stored or dropped the edit
// themselves.
void frm_Standard_Text::Reset_Colours() {
    for (QWidget* f : fields_)
        ui::setBackColour(f, ColourPlain);
}
