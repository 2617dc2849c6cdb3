#include "people/frm_Pupil.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Global_DB_Rules.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "people/pupilrules.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "screenkit/recordscreen.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

BREVALTO_REGISTER_SCREEN(frm_Pupil);

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Module = QStringLiteral("fpupils");
const QString ListModule = QStringLiteral("fPupils");

enum class SizeKind { Date, Number, Text };

struct SizeRow {
    const char* label;
    const char* column;
    SizeKind kind;
};

// TextArr(0) .. TextArr(25): label, column of Pupil_Sizes, how it is stored.
const SizeRow SizeRows[frm_Pupil::SizeBoxes] = {
    {"Date Measured :", "Pupil_Measure_Date", SizeKind::Date},
    {"Notes :", "Pupil_Dress_Notes", SizeKind::Text},
    {"Height :", "Pupil_Height", SizeKind::Number},
    {"Bust :", "Pupil_Bust", SizeKind::Number},
    {"Waist :", "Pupil_Waist", SizeKind::Number},
    {"Hips :", "Pupil_Hip", SizeKind::Number},
    {"Shoe :", "Pupil_Shoe", SizeKind::Text},
    {"Head :", "Pupil_Head", SizeKind::Number},
    {"Neck :", "Pupil_Neck", SizeKind::Number},
    {"Wrist :", "Pupil_Wrist", SizeKind::Number},
    {"Ankle :", "Pupil_Ankle", SizeKind::Number},
    {"Girth :", "Pupil_Girth", SizeKind::Number},
    {"Shoulder/Waist :", "Pupil_Shoulder_Waist", SizeKind::Number},
    {"Shoulder/Knee :", "Pupil_Shoulder_Knee", SizeKind::Number},
    {"Shoulder/Ankle :", "Pupil_Shoulder_Ankle", SizeKind::Number},
    {"Shoulder/Wrist :", "Pupil_Shoulder_Wrist", SizeKind::Number},
    {"Waist/Knee :", "Pupil_Waist_Knee", SizeKind::Number},
    {"Soft shoe :", "Pupil_SoftShoe", SizeKind::Text},
    {"Hard Shoe :", "Pupil_HardShoe", SizeKind::Text},
    {"Leotard :", "Pupil_Leotard", SizeKind::Text},
    {"Dress 1 :", "Pupil_Dress1", SizeKind::Text},
    {"Dress 2 :", "Pupil_Dress2", SizeKind::Text},
    {"Dress 3 :", "Pupil_Dress3", SizeKind::Text},
    {"Dress 4 :", "Pupil_Dress4", SizeKind::Text},
    {"Dress 5 :", "Pupil_Dress5", SizeKind::Text},
    {"Dress 6 :", "Pupil_Dress6", SizeKind::Text},
};

// Where each size box stands on the Sizes tab: column (0-2) and row (1-8);
// the first row holds the date measured and the notes.
struct SizePlace {
    int column, row;
};
const SizePlace SizePlaces[frm_Pupil::SizeBoxes] = {
    {0, 0}, {1, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 1}, {1, 2},
    {1, 3}, {1, 4}, {1, 5}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {1, 6},
    {2, 6}, {0, 6}, {0, 7}, {1, 7}, {2, 7}, {0, 8}, {1, 8}, {2, 8},
};

const char* const DressHeadings[6] = {"Pupil_Dress1_Heading", "Pupil_Dress2_Heading",
                                      "Pupil_Dress3_Heading", "Pupil_Dress4_Heading",
                                      "Pupil_Dress5_Heading", "Pupil_Dress6_Heading"};

using people::blank;
using people::readsAs;
using people::textValue;

// A text parameter of a save, and the box its value comes from.
struct BoxParameter {
    const char* parameter;
    QLineEdit* box;
};

template <std::size_t N> void setBoxParameters(db::QueryDef& q, const BoxParameter (&values)[N]) {
    for (const BoxParameter& v : values)
        q.setParameter(QString::fromLatin1(v.parameter), textValue(v.box->text()));
}

// Runs an insert or update of the save; a clash with a stored row is told to
// the user in `duplicateText`, and gives no value.
std::optional<long long> storeRow(db::QueryDef& q, const QString& duplicateText) {
    try {
        return q.execute(db::dbFailOnError);
    } catch (const db::EngineError& e) {
        if (e.number() != db::err::DuplicateKey)
            throw;
        ui::messageBox(duplicateText, 0);
        return std::nullopt;
    }
}

QString displayName(const QString& family, const QString& first, const db::Value& surname) {
    QString name = family.toUpper() + QLatin1Char(' ') + first;
    if (!surname.isNull()) {
        const QString s = surname.toString();
        if (!blank(s))
            name += QStringLiteral(" (") + s + QLatin1Char(')');
    }
    return name;
}

// A pending-change question's text, shared by Exit and the hand-over.
QString unsavedQuestion() {
    return QStringLiteral("You have made changes that") +
           QStringLiteral(" have not been stored in the database.") + CrLf +
           QStringLiteral("Do you wish to save the changes?");
}

} // namespace

// --- The gender mark ---------------------------------------------------------------

namespace people {

void ShapeCircle::setFill(qint32 colour, int style) {
    colour_ = colour;
    style_ = style;
    update();
}

void ShapeCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor colour = ui::toQColor(colour_);
    p.setPen(QPen(Qt::black, 1));
    // A hatched circle shows its hatching over the form's background.
    p.setBrush(style_ == 0 ? QBrush(colour) : QBrush(colour, Qt::DiagCrossPattern));
    p.drawEllipse(r);
}

} // namespace people

// --- The screen --------------------------------------------------------------------

struct frm_Pupil::SaveState {
    QString familyId, pupilId, address;
    bool pupilChanged = false, familyChanged = false, sizesChanged = false;
    QList<int> ticked;
    QHash<QWidget*, qint32> colours;
};

frm_Pupil::frm_Pupil() : ui::Screen(QStringLiteral("frm_Pupil")) {
    setWindowTitle(QStringLiteral("Pupil Details"));
    ui::place(this, 0, 0, 9600, 7200);
    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    data_Navigation = new data::RecordSource(QStringLiteral("data_Navigation"), this);
    Data_Exams_Taken = new data::RecordSource(QStringLiteral("Data_Exams_Taken"), this);
    Data_Festivals = new data::RecordSource(QStringLiteral("Data_Festivals"), this);
    Data_Courses_Taken = new data::RecordSource(QStringLiteral("Data_Courses_Taken"), this);
    Data_Accounts = new data::RecordSource(QStringLiteral("Data_Accounts"), this);
    data_Sizes = new data::RecordSource(QStringLiteral("data_Sizes"), this);

    buildTopBands();
    SSTab1 = ui::addControl<QTabWidget>(this, QStringLiteral("SSTab1"), 120, 2160, 9360, 3720);
    const char* const captions[] = {"Family Details", "Pupil Details", "Courses", "Exams",
                                    "Festivals",      "Accounts",      "Sizes"};
    QWidget* pages[7];
    for (int i = 0; i < 7; ++i) {
        pages[i] = new QWidget(SSTab1);
        pages[i]->setObjectName(QStringLiteral("SSTab1_Page%1").arg(i));
        SSTab1->addTab(pages[i], QString::fromLatin1(captions[i]));
    }
    buildFamilyTab(pages[0]);
    buildPupilTab(pages[1]);
    buildCoursesTab(pages[2]);
    buildExamsTab(pages[3]);
    buildFestivalsTab(pages[4]);
    buildAccountsTab(pages[5]);
    buildSizesTab(pages[6]);

    frame_status = frame::addStatusBox(this, 6000, txt_Status);
    ui::place(frame_status, 120, 6000, 6000, 780);
    ui::place(txt_Status, 120, 300, 5760, 345);
    auto button = [this](const char* name, const char* caption, int left, int top, int width) {
        auto* b = ui::addControl<QPushButton>(this, QString::fromLatin1(name), left, top, width,
                                              405, QString::fromUtf8(caption));
        b->setAutoDefault(false);
        return b;
    };
    cmd_Update = button("cmd_Update", "&Update", 6480, 6240, 1380);
    cmd_Cancel = button("cmd_Cancel", "&Cancel", 7980, 6240, 1380);
    txt_Family_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Family_id"), 6480, 6720, 960, 315);
    txt_Pupil_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Pupil_id"), 7560, 6720, 960, 315);
    txt_Family_id->hide();
    txt_Pupil_id->hide();
    data_Navigation->bind(txt_Pupil_id, QStringLiteral("Pupil_id"));
    data_Navigation->bind(txt_Family_id, QStringLiteral("Pupil_Family_id"));

    familyBoxes_ = {txt_Family_Name,    txt_Address,      txt_Address2,     txt_Address3,
                    txt_Address4,       txt_Post_Code,    txt_Phone1,       txt_Phone2,
                    txt_Correspondence, txt_Family_Notes, txt_Family_Marker};
    familyDetailBoxes_ = familyBoxes_.mid(1);
    pupilBoxes_ = {txt_First_Name,    txt_BirthDate,    txt_Alt_Surname, txt_Gender,
                   txt_Medical,       txt_Ref,          txt_Ref2,        txt_Ref3,
                   txt_Ref4,          txt_Pupil_Marker, txt_E_Mail,      txt_Pupil_Notes,
                   txt_Special_Needs, txt_StartDate,    txt_Regn_Fee,    txt_Ethnicity};
    for (QLineEdit* box : familyBoxes_ + pupilBoxes_)
        ui::setBackColour(box, ClearColour);
    for (QLineEdit* box : TextArr)
        ui::setBackColour(box, ClearColour);

    connectHandlers();
    setTabOrder();
    updateHandOverCommands();
    registryListener_ = frame::addRegistryListener([this] { updateHandOverCommands(); });
}

frm_Pupil::~frm_Pupil() {
    frame::removeRegistryListener(registryListener_);
}

// --- Building ------------------------------------------------------------------------

QLineEdit* frm_Pupil::addBox(QWidget* parent, const char* name, const char* column,
                             const char* label, int labelLeft, int labelWidth, int left, int top,
                             int width, int maxLength) {
    if (label && *label)
        ui::addControl<QLabel>(parent, QStringLiteral("lbl_") + QString::fromLatin1(name + 4),
                               labelLeft, top + 30, labelWidth, 285, QString::fromUtf8(label));
    auto* box = ui::addControl<QLineEdit>(parent, QString::fromLatin1(name), left, top, width, 315);
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    if (column)
        data_Navigation->bind(box, QString::fromLatin1(column));
    return box;
}

void frm_Pupil::buildTopBands() {
    frame_Navigation =
        ui::addControl<QGroupBox>(this, QStringLiteral("frame_Navigation"), 120, 60, 5520, 1140);
    auto button = [](QWidget* parent, const char* name, const char* caption, int left, int top,
                     int width) {
        auto* b = ui::addControl<QPushButton>(parent, QString::fromLatin1(name), left, top, width,
                                              405, QString::fromUtf8(caption));
        b->setAutoDefault(false);
        return b;
    };
    cmd_First = button(frame_Navigation, "cmd_First", "&First", 120, 180, 1230);
    cmd_Next = button(frame_Navigation, "cmd_Next", "&Next", 1470, 180, 1230);
    cmd_Prev = button(frame_Navigation, "cmd_Prev", "&Previous", 2820, 180, 1230);
    cmd_Last = button(frame_Navigation, "cmd_Last", "&Last", 4170, 180, 1230);
    cmb_Navigation = ui::addControl<QComboBox>(frame_Navigation, QStringLiteral("cmb_Navigation"),
                                               120, 690, 5280, 315);
    cmb_Navigation->setEditable(true);
    cmb_Navigation->setInsertPolicy(QComboBox::NoInsert);
    cmd_Add = button(this, "cmd_Add", "&Add New", 5880, 180, 1560);
    cmd_Delete = button(this, "cmd_Delete", "&Delete", 5880, 720, 1560);
    Shape_Gender = ui::addControl<people::ShapeCircle>(this, QStringLiteral("Shape_Gender"), 8280,
                                                       240, 840, 840);

    txt_First_Name = addBox(this, "txt_First_Name", "Pupil_FirstName", "First Name :", 120, 1320,
                            1500, 1320, 2520);
    txt_Family_Name = addBox(this, "txt_Family_Name", "Family_Name", "Family Name :", 120, 1320,
                             1500, 1710, 2520);
    cmd_Add_Family = button(this, "cmd_Add_Family", "Add New Fa&mily", 4140, 1500, 1560);
    ui::addControl<QLabel>(this, QStringLiteral("lbl_Family_Names"), 5880, 1260, 3480, 405,
                           QStringLiteral("To Change the Family Name, select a new name here:"))
        ->setWordWrap(true);
    cmb_Family_Names =
        ui::addControl<QComboBox>(this, QStringLiteral("cmb_Family_Names"), 5880, 1710, 3480, 315);
    cmb_Family_Names->setEditable(true);
    cmb_Family_Names->setInsertPolicy(QComboBox::NoInsert);
}

void frm_Pupil::buildFamilyTab(QWidget* page) {
    constexpr int L = 120, LW = 1560, F = 1800, R = 5520, RW = 1200, RF = 6840;
    txt_Address = addBox(page, "txt_Address", "Family_Address", "Address :", L, LW, F, 120, 7200);
    txt_Address2 = addBox(page, "txt_Address2", "Family_Address2", "", L, LW, F, 480, 7200);
    txt_Address3 = addBox(page, "txt_Address3", "Family_Address3", "Town :", L, LW, F, 840, 3480);
    txt_Address4 =
        addBox(page, "txt_Address4", "Family_Address4", "County :", L, LW, F, 1200, 3480);
    txt_Post_Code =
        addBox(page, "txt_Post_Code", "Family_PostCode", "Post Code :", L, LW, F, 1560, 1800);
    txt_Phone1 = addBox(page, "txt_Phone1", "Family_Phone_1", "Phone 1 :", R, RW, RF, 840, 2160);
    txt_Phone2 = addBox(page, "txt_Phone2", "Family_Phone_2", "Phone 2 :", R, RW, RF, 1200, 2160);
    txt_Family_Notes =
        addBox(page, "txt_Family_Notes", "Family_Notes", "Notes  :", L, LW, F, 1920, 7200);
    txt_Correspondence = addBox(page, "txt_Correspondence", "Family_Correspondence",
                                "Correspondence :", L, LW, F, 2280, 7200);
    txt_Family_Marker =
        addBox(page, "txt_Family_Marker", "Family_Marker", "Marker :", R, RW, RF, 1560, 2160);
}

void frm_Pupil::buildPupilTab(QWidget* page) {
    constexpr int L = 120, LW = 1920, F = 2100, R = 5160, RW = 1440, RF = 6660;
    txt_Alt_Surname = addBox(page, "txt_Alt_Surname", "Pupil_SurName", "Alternate Surname :", L, LW,
                             F, 120, 3000);
    txt_Medical =
        addBox(page, "txt_Medical", "Pupil_Medical", "Medical Info :", L, LW, F, 480, 3000);
    txt_Special_Needs = addBox(page, "txt_Special_Needs", "Pupil_Special_Needs",
                               "Special Needs :", L, LW, F, 840, 3000);
    txt_Regn_Fee =
        addBox(page, "txt_Regn_Fee", "Pupil_Regn_Fee", "Registration :", L, LW, F, 1200, 3000);
    txt_E_Mail = addBox(page, "txt_E_Mail", "Pupil_E_Mail", "E-Mail :", L, LW, F, 1560, 3000);
    txt_Pupil_Notes =
        addBox(page, "txt_Pupil_Notes", "Pupil_Notes", "Pupil Notes :", L, LW, F, 1920, 3000);
    txt_BirthDate = addBox(page, "txt_BirthDate", "Pupil_Birthdate", "Date of Birth :", R, RW, RF,
                           120, 2400, 0);
    ui::addControl<QLabel>(page, QStringLiteral("lbl_Age"), R, 510, RW, 285, QStringLiteral("Age"));
    txt_Age_Years = addBox(page, "txt_Age_Years", nullptr, "", 0, 0, RF, 480, 600, 0);
    ui::addControl<QLabel>(page, QStringLiteral("lbl_Age_Years"), RF + 660, 510, 600, 285,
                           QStringLiteral("years"));
    txt_Age_Months = addBox(page, "txt_Age_Months", nullptr, "", 0, 0, RF + 1260, 480, 600, 0);
    ui::addControl<QLabel>(page, QStringLiteral("lbl_Age_Months"), RF + 1920, 510, 720, 285,
                           QStringLiteral("months"));
    txt_Age_Years->setReadOnly(true);
    txt_Age_Months->setReadOnly(true);
    txt_StartDate =
        addBox(page, "txt_StartDate", "Pupil_Startdate", "Start Date :", R, RW, RF, 840, 2400, 0);
    txt_Pupil_Marker =
        addBox(page, "txt_Pupil_Marker", "Pupil_Marker", "Type :", R, RW, RF, 1200, 1200, 10);
    Opt_Male = ui::addControl<QRadioButton>(page, QStringLiteral("Opt_Male"), RF, 1590, 1080, 285,
                                            QStringLiteral("Male"));
    Opt_Female = ui::addControl<QRadioButton>(page, QStringLiteral("Opt_Female"), RF + 1200, 1590,
                                              1200, 285, QStringLiteral("Female"));
    Opt_Female->setChecked(true);
    Chk_Hidden = ui::addControl<QCheckBox>(page, QStringLiteral("Chk_Hidden"), RF, 1950, 1560, 285,
                                           QStringLiteral("Hidden?"));
    txt_Gender = addBox(page, "txt_Gender", "Pupil_Gender", "", 0, 0, RF, 2310, 360, 1);
    txt_Gender->hide();
}

void frm_Pupil::buildCoursesTab(QWidget* page) {
    ui::addControl<QLabel>(page, QStringLiteral("lbl_Courses_Added"), 120, 120, 3000, 285,
                           QStringLiteral("Available Courses :"));
    lst_Courses_Added = ui::addControl<QListWidget>(page, QStringLiteral("lst_Courses_Added"), 120,
                                                    420, 3000, 2760);
    QAbstractItemModel* courses = lst_Courses_Added->model();
    const auto forget = [this] { courseTicked_.reset(); };
    connect(courses, &QAbstractItemModel::dataChanged, this, forget);
    connect(courses, &QAbstractItemModel::rowsInserted, this, forget);
    connect(courses, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(courses, &QAbstractItemModel::modelReset, this, forget);
    connect(courses, &QAbstractItemModel::layoutChanged, this, forget);
    DBGrid_Courses_Taken =
        ui::addControl<data::DataGrid>(page, QStringLiteral("DBGrid_Courses_Taken"), 3360, 120,
                                       5760, 2520, QStringLiteral("DBGrid_Courses_Taken"));
    DBGrid_Courses_Taken->setCaption(QStringLiteral("CoursesTaken"));
    DBGrid_Courses_Taken->setDataSource(Data_Courses_Taken);
    DBGrid_Courses_Taken->setColumns({
        {QStringLiteral("Title"), QStringLiteral("Course_Title"), QString(), true, true, 2160},
        {QStringLiteral("Location"), QStringLiteral("Location"), QString(), true, true, 1440},
        // The courses query has no description; the column stays blank.
        {QStringLiteral("Description"), QString(), QString(), true, true, 1200},
        {QStringLiteral("Course id"), QStringLiteral("Course_id"), QString(), true, true, 840},
    });
    DBGrid_Courses_Taken->setRecordSelectors(true);
    cmd_Reg_Delete = ui::addControl<QPushButton>(page, QStringLiteral("cmd_Reg_Delete"), 3360, 2760,
                                                 2400, 405, QStringLiteral("&Remove from Course"));
    cmd_Reg_Delete->setAutoDefault(false);
}

void frm_Pupil::buildExamsTab(QWidget* page) {
    ui::addControl<QLabel>(page, QStringLiteral("lbl_Ref"), 120, 120, 2400, 285,
                           QStringLiteral("References :"));
    txt_Ref = addBox(page, "txt_Ref", "Pupil_Ref_Num", "", 0, 0, 120, 420, 2400);
    txt_Ref2 = addBox(page, "txt_Ref2", "Pupil_Ref_Num2", "", 0, 0, 120, 780, 2400);
    txt_Ref3 = addBox(page, "txt_Ref3", "Pupil_Ref_Num3", "", 0, 0, 120, 1140, 2400);
    txt_Ref4 = addBox(page, "txt_Ref4", "Pupil_Ref_Num4", "", 0, 0, 120, 1500, 2400);
    ui::addControl<QLabel>(page, QStringLiteral("lbl_Ethnicity"), 120, 1920, 2400, 285,
                           QStringLiteral("Ethnicity :"));
    txt_Ethnicity = addBox(page, "txt_Ethnicity", "Pupil_Ethnicity", "", 0, 0, 120, 2220, 2400);
    DBGrid_Exams_Taken =
        ui::addControl<data::DataGrid>(page, QStringLiteral("DBGrid_Exams_Taken"), 2760, 120, 6360,
                                       3000, QStringLiteral("DBGrid_Exams_Taken"));
    DBGrid_Exams_Taken->setCaption(QStringLiteral("Exams Taken"));
    DBGrid_Exams_Taken->setDataSource(Data_Exams_Taken);
}

void frm_Pupil::buildFestivalsTab(QWidget* page) {
    DBGrid_Festivals =
        ui::addControl<data::DataGrid>(page, QStringLiteral("DBGrid_Festivals"), 120, 120, 9000,
                                       3000, QStringLiteral("DBGrid_Festivals"));
    DBGrid_Festivals->setCaption(QStringLiteral("Festivals Entered"));
    DBGrid_Festivals->setDataSource(Data_Festivals);
    DBGrid_Festivals->setRecordSelectors(true);
}

void frm_Pupil::buildAccountsTab(QWidget* page) {
    DBGrid_Accounts =
        ui::addControl<data::DataGrid>(page, QStringLiteral("DBGrid_Accounts"), 120, 120, 5640,
                                       3000, QStringLiteral("DBGrid_Accounts"));
    DBGrid_Accounts->setDataSource(Data_Accounts);
    DBGrid_Accounts->setRecordSelectors(true);
    chk_Show_Outstanding =
        ui::addControl<QCheckBox>(page, QStringLiteral("chk_Show_Outstanding"), 5880, 120, 3360,
                                  495, QStringLiteral("Only show Outstanding Invoices"));
    chk_Show_Outstanding->setChecked(true);
    chk_Show_Outstanding->setStyleSheet(QStringLiteral("QCheckBox { padding: 0px; }"));
    const char* const captions[] = {"", "View Invoice", "Make Payment"};
    for (int i = 1; i <= 2; ++i) {
        cmd_Invoice_Receipt[std::size_t(i)] =
            ui::addControl<QPushButton>(page, QStringLiteral("cmd_Invoice_Receipt_%1").arg(i), 6360,
                                        300 + 540 * i, 2400, 405, QString::fromLatin1(captions[i]));
        cmd_Invoice_Receipt[std::size_t(i)]->setAutoDefault(false);
    }
}

void frm_Pupil::buildSizesTab(QWidget* page) {
    constexpr int LabelLeft[] = {120, 3120, 6120};
    constexpr int LabelWidth[] = {1560, 1560, 1680};
    constexpr int BoxLeft[] = {1740, 4740, 7860};
    int dress = 0;
    for (int i = 0; i < SizeBoxes; ++i) {
        const SizePlace at = SizePlaces[i];
        const int top = 120 + at.row * 345;
        int labelLeft = LabelLeft[at.column], boxLeft = BoxLeft[at.column], width = 1140,
            labelWidth = LabelWidth[at.column];
        if (i == 0) {
            width = 1380;
        } else if (i == 1) {
            labelLeft = 3300;
            labelWidth = 840;
            boxLeft = 4200;
            width = 4920;
        }
        const bool isDress = i >= 20;
        const QString labelName = isDress ? QStringLiteral("Label%1").arg(44 + dress)
                                          : QStringLiteral("lbl_TextArr_%1").arg(i);
        auto* label = ui::addControl<QLabel>(page, labelName, labelLeft, top + 30, labelWidth, 285,
                                             QString::fromUtf8(SizeRows[i].label));
        if (isDress)
            DressLabels[std::size_t(dress++)] = label;
        auto* box = ui::addControl<QLineEdit>(page, QStringLiteral("TextArr_%1").arg(i), boxLeft,
                                              top, width, 315);
        if (i >= 2)
            box->setMaxLength(255);
        data_Sizes->bind(box, QString::fromLatin1(SizeRows[i].column));
        TextArr[std::size_t(i)] = box;
    }
}

void frm_Pupil::connectHandlers() {
    connect(data_Navigation, &data::RecordSource::Reposition, this,
            [this] { data_Navigation_Reposition(); });
    // The bound boxes only display: nothing is ever written back on a move.
    connect(data_Navigation, &data::RecordSource::Validate, this,
            [](int*, bool* Save) { *Save = false; });
    const struct {
        QObject* source;
        const char* message;
        bool grid;
    } errors[] = {
        {data_Navigation, "Error accessing Navigation Control ", false},
        {Data_Exams_Taken, "Error accessing Exams Taken Control ", false},
        {Data_Festivals, "Error accessing Festivals Control ", false},
        {Data_Courses_Taken, "Error accessing Courses Taken Control ", false},
        {Data_Accounts, "Error accessing Accounts Control ", false},
        {data_Sizes, "Error accessing Pupil Sizes Control ", false},
        {DBGrid_Exams_Taken, "Error using Data Grid Exams Taken Control ", true},
        {DBGrid_Festivals, "Error using Data Grid Festivals Control ", true},
        {DBGrid_Courses_Taken, "Error using Data Grid Courses Taken Control ", true},
        {DBGrid_Accounts, "Error using Data Grid Accounts Control ", true},
    };
    for (const auto& e : errors) {
        const QString message = QString::fromLatin1(e.message);
        auto handler = [message](int, int* Response) {
            Glob_Handle_Error(Err_Runtime, message, 0, Module);
            *Response = data::vbDataErrContinue;
        };
        if (e.grid)
            connect(static_cast<data::DataGrid*>(e.source), &data::DataGrid::Error, this, handler);
        else
            connect(static_cast<data::RecordSource*>(e.source), &data::RecordSource::Error, this,
                    handler);
    }

    connect(cmd_First, &QPushButton::clicked, this, [this] { cmd_First_Click(); });
    connect(cmd_Next, &QPushButton::clicked, this, [this] { cmd_Next_Click(); });
    connect(cmd_Prev, &QPushButton::clicked, this, [this] { cmd_Prev_Click(); });
    connect(cmd_Last, &QPushButton::clicked, this, [this] { cmd_Last_Click(); });
    connect(cmd_Add, &QPushButton::clicked, this, [this] { cmd_Add_Click(); });
    connect(cmd_Delete, &QPushButton::clicked, this, [this] { cmd_Delete_Click(); });
    connect(cmd_Update, &QPushButton::clicked, this, [this] { cmd_Update_Click(); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
    connect(cmd_Add_Family, &QPushButton::clicked, this, [this] { cmd_Add_Family_Click(); });
    connect(cmd_Reg_Delete, &QPushButton::clicked, this, [this] { cmd_Reg_Delete_Click(); });
    for (int i = 1; i <= 2; ++i)
        connect(cmd_Invoice_Receipt[std::size_t(i)], &QPushButton::clicked, this,
                [this, i] { cmd_Invoice_Receipt_Click(i); });
    connect(chk_Show_Outstanding, &QCheckBox::clicked, this,
            [this] { chk_Show_Outstanding_Click(); });
    connect(cmb_Navigation, qOverload<int>(&QComboBox::activated), this,
            [this] { cmb_Navigation_Click(); });
    connect(cmb_Family_Names, qOverload<int>(&QComboBox::activated), this,
            [this] { cmb_Family_Names_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });

    auto enterAsTab = [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); };
    for (QLineEdit* box : familyDetailBoxes_) {
        if (box == txt_Family_Marker) {
            ui::onKeyPress(box, [this](short& KeyAscii) {
                if (KeyAscii == 13)
                    showTab(1);
                Glob_Enter_To_Tab(KeyAscii);
            });
        } else {
            ui::onKeyPress(box, enterAsTab);
        }
        if (box == txt_Post_Code) {
            ui::onLostFocus(box, [this] {
                txt_Post_Code->setText(txt_Post_Code->text().toUpper());
                Check_lostfocus_Family(txt_Post_Code);
            });
        } else {
            ui::onLostFocus(box, [this, box] { Check_lostfocus_Family(box); });
        }
    }
    ui::onKeyPress(txt_Family_Name,
                   [this](short& KeyAscii) { txt_Family_Name_KeyPress(KeyAscii); });
    ui::onValidate(txt_Family_Name, [this](bool& Cancel) {
        bool valid = false;
        txt_family_name_Validate(valid);
        Cancel = !valid;
    });
    ui::onLostFocus(txt_Family_Name, [this] { txt_Family_Name_LostFocus(); });
    for (QLineEdit* box : pupilBoxes_) {
        if (box == txt_Gender)
            continue;
        ui::onKeyPress(box, enterAsTab);
        ui::onLostFocus(box, [this, box] { Check_lostfocus_Pupil(box); });
    }
    ui::onValidate(txt_BirthDate, [this](bool& Cancel) {
        dateCheck(txt_BirthDate, QStringLiteral("The birthdate is in the future! OK?"), true,
                  Cancel);
    });
    ui::onValidate(txt_StartDate, [this](bool& Cancel) {
        dateCheck(txt_StartDate, QStringLiteral("The Startdate is in the future! OK?"), false,
                  Cancel);
    });
    connect(txt_Gender, &QLineEdit::textChanged, this, [this] { txt_Gender_Change(); });
    connect(Opt_Male, &QRadioButton::clicked, this, [this] { gender_Click(Opt_Male); });
    connect(Opt_Female, &QRadioButton::clicked, this, [this] { gender_Click(Opt_Female); });
    connect(Chk_Hidden, &QCheckBox::clicked, this, [this] { gender_Click(Chk_Hidden); });
    for (int i = 0; i < SizeBoxes; ++i) {
        QLineEdit* box = TextArr[std::size_t(i)];
        ui::onKeyPress(box, enterAsTab);
        ui::onValidate(box, [this, i](bool& Cancel) { sizeCheck(i, Cancel); });
        ui::onLostFocus(box, [this, box] { Check_lostfocus_Sizes(box); });
    }
}

void frm_Pupil::setTabOrder() {
    QList<QWidget*> order{txt_First_Name,
                          txt_Family_Name,
                          txt_Address,
                          cmd_Add_Family,
                          txt_Address2,
                          txt_Address3,
                          txt_Address4,
                          txt_Post_Code,
                          txt_Phone1,
                          txt_Phone2,
                          txt_Family_Notes,
                          txt_Correspondence,
                          txt_Family_Marker,
                          SSTab1,
                          txt_Alt_Surname,
                          txt_Medical,
                          txt_Special_Needs,
                          txt_Regn_Fee,
                          txt_E_Mail,
                          txt_Pupil_Notes,
                          txt_BirthDate,
                          txt_StartDate,
                          txt_Pupil_Marker,
                          txt_Ref,
                          txt_Ref2,
                          txt_Ref3,
                          txt_Ref4,
                          txt_Ethnicity,
                          cmb_Navigation,
                          cmd_First,
                          cmd_Next,
                          cmd_Prev,
                          cmd_Last,
                          cmd_Add,
                          cmd_Delete,
                          cmb_Family_Names,
                          cmd_Update,
                          cmd_Cancel,
                          txt_Age_Years,
                          txt_Age_Months,
                          lst_Courses_Added,
                          DBGrid_Courses_Taken,
                          cmd_Reg_Delete,
                          DBGrid_Exams_Taken,
                          DBGrid_Festivals,
                          DBGrid_Accounts,
                          chk_Show_Outstanding,
                          cmd_Invoice_Receipt[1],
                          cmd_Invoice_Receipt[2],
                          Opt_Male,
                          Opt_Female,
                          Chk_Hidden};
    for (QLineEdit* box : TextArr)
        order << box;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    txt_Status->setFocusPolicy(Qt::NoFocus);
}

// --- Small helpers -------------------------------------------------------------------

void frm_Pupil::reportUnexpected(const std::exception& e, const QString& proc,
                                 const QString& module) {
    reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64, module, proc);
}

void frm_Pupil::setStatus(const QString& text) {
    txt_Status->setText(text);
}

void frm_Pupil::showTab(int index) {
    SSTab1->setCurrentIndex(index);
}

bool frm_Pupil::isNumericId(const QLineEdit* box) const {
    bool ok = false;
    box->text().trimmed().toInt(&ok);
    return ok;
}

std::int32_t frm_Pupil::idOf(const QLineEdit* box) const {
    return box->text().trimmed().toInt();
}

void frm_Pupil::updateHandOverCommands() {
    cmd_Invoice_Receipt[1]->setEnabled(frame::isScreenRegistered(QStringLiteral("frm_Invoices")));
    cmd_Invoice_Receipt[2]->setEnabled(frame::isScreenRegistered(QStringLiteral("frm_Receipts")));
}

QString frm_Pupil::Make_Display_Name(const db::Recordset* rs, bool FromScreen) const {
    if (FromScreen)
        return displayName(txt_Family_Name->text(), txt_First_Name->text(),
                           db::Value(txt_Alt_Surname->text()));
    return displayName(rs->field(QStringLiteral("Family_Name")).toString(),
                       rs->field(QStringLiteral("Pupil_FirstName")).toString(),
                       rs->field(QStringLiteral("Pupil_SurName")));
}

// --- Loading and unloading ---------------------------------------------------------

void frm_Pupil::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    ui::setBackColour(frame_Navigation, Glob_Form_BackColour);
    ui::setBackColour(SSTab1, Glob_Form_BackColour);
    for (QWidget* w :
         {static_cast<QWidget*>(Opt_Male), static_cast<QWidget*>(Opt_Female),
          static_cast<QWidget*>(Chk_Hidden), static_cast<QWidget*>(chk_Show_Outstanding)})
        ui::setBackColour(w, Glob_Form_BackColour);
    showTab(0);
    txt_Status->clear();
    Setup_Controls();
}

void frm_Pupil::Setup_Controls() {
    people::installDataStoreLocator();
    const auto emptyList = [](const QString& query, const QString& parameter,
                              db::RecordsetType type) {
        db::QueryDef q = DB_Database->queryDef(query);
        q.setParameter(parameter, db::Value::fromLong(0));
        return q.openRecordset(type);
    };
    const struct {
        const char* text;
        std::function<void()> step;
    } steps[] = {
        {"starting data_Navigation",
         [this] {
             data_Navigation->setDatabaseName(DB_Database_Name);
             data_Navigation->setRecordSource(QStringLiteral("Qry_Select_Pupil_Details"));
             data_Navigation->setRecordsetType(data::vbRSTypeDynaset);
             data_Navigation->setReadOnly(false);
             data_Navigation->setOptions(data::dbSeeChanges | data::dbConsistent);
         }},
        {"refreshing data_navigation", [this] { data_Navigation->refresh(); }},
        {"starting data sources",
         [this] {
             for (data::RecordSource* s : {Data_Exams_Taken, Data_Festivals, Data_Courses_Taken,
                                           Data_Accounts, data_Sizes}) {
                 s->setDatabaseName(DB_Database_Name);
                 s->setRecordSource(QString());
                 s->setRecordsetType(data::vbRSTypeSnapShot);
                 s->setReadOnly(true);
             }
         }},
        {"starting empty record sets",
         [this, &emptyList] {
             const auto snap = db::RecordsetType::Snapshot;
             rs_Empty_Exams = emptyList(QStringLiteral("Qry_Select_Pupil_Exam_Details"),
                                        QStringLiteral("par_Pupil_id"), snap);
             rs_Empty_Courses = emptyList(QStringLiteral("Qry_Select_Pupil_Courses"),
                                          QStringLiteral("par_Pupil_id"), snap);
             rs_Empty_Festivals = emptyList(QStringLiteral("Qry_Select_Pupil_Festival_Details"),
                                            QStringLiteral("par_Pupil_id"), snap);
             rs_Empty_Accounts = emptyList(QStringLiteral("Qry_Select_Family_Invoices"),
                                           QStringLiteral("par_Family_id"), snap);
             rs_Empty_Sizes = emptyList(QStringLiteral("Qry_Select_Pupil_Sizes"),
                                        QStringLiteral("par_Pupil_id"), db::RecordsetType::Dynaset);
         }},
        {"starting DBGrids",
         [this] {
             const QString date = Glob_Formats.Fmt_Date;
             DBGrid_Exams_Taken->setColumns({
                 {QStringLiteral("Title"), QStringLiteral("Exam_Title"), QString(), true, true,
                  3000},
                 {QStringLiteral("Date"), QStringLiteral("Results_Date"), date, true, true, 1560},
                 {QStringLiteral("Mark"), QStringLiteral("Results_Mark"), QString(), true, true,
                  1080},
             });
             DBGrid_Festivals->setColumns({
                 {QStringLiteral("Festival"), QStringLiteral("Activity_Title"), QString(), true,
                  true, 2880},
                 {QStringLiteral("Date"), QStringLiteral("Results_Date"), date, true, true, 1560},
                 {QStringLiteral("Title"), QStringLiteral("Exam_Title"), QString(), true, true,
                  2520},
                 {QStringLiteral("Mark"), QStringLiteral("Results_Mark"), QString(), true, true,
                  1080},
             });
             DBGrid_Accounts->setColumns({
                 {QStringLiteral("Invoice Date"), QStringLiteral("Invoice_Date"), date, true, true,
                  1440},
                 {QStringLiteral("Reason"), QStringLiteral("Invoice_Reason"), QString(), true, true,
                  1320},
                 {QStringLiteral("Invoice Total"), QStringLiteral("Owed"),
                  QStringLiteral("Currency"), true, true, 1380},
                 {QStringLiteral("Received"), QStringLiteral("Paid"), QStringLiteral("Currency"),
                  true, true, 1140},
             });
         }},
    };
    for (const auto& s : steps) {
        try {
            s.step();
        } catch (const std::exception& e) {
            reportUnexpected(e, QStringLiteral("Setup_Controls - ") + QString::fromLatin1(s.text));
        }
    }
}

void frm_Pupil::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box leaves as Exit does, so the screen that opened this one
    // comes back and a pending edit is asked about.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
    if (Cancel)
        return;
    try {
        for (data::RecordSource* s :
             {data_Navigation, Data_Courses_Taken, Data_Exams_Taken, Data_Festivals, Data_Accounts})
            s->close();
    } catch (const std::exception& e) {
        ui::pendingError().setFrom(e);
        const auto& pending = ui::pendingError();
        Glob_Handle_Error(Err_Log_Only, QStringLiteral("Unexpected error"), 64, Module,
                          QStringLiteral("Form_QueryUnload err = %1 - %2")
                              .arg(pending.number())
                              .arg(pending.description()));
        ui::pendingError().clear();
    }
}

void frm_Pupil::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextId);
}

void frm_Pupil::Setup_Sizes() {
    try {
        for (int i = 0; i < 6; ++i)
            DressLabels[std::size_t(i)]->setText(QStringLiteral("Dress %1 :").arg(i + 1));
        std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
            QStringLiteral("SELECT * FROM Standard_Values WHERE stndrd_id = ") +
                QStringLiteral("1"),
            db::RecordsetType::ForwardOnly);
        if (!rs->eof()) {
            for (int i = 0; i < 6; ++i) {
                const db::Value heading = rs->field(QString::fromLatin1(DressHeadings[i]));
                if (!heading.isNull() && !blank(heading.toString()))
                    DressLabels[std::size_t(i)]->setText(heading.toString() + QStringLiteral(" :"));
            }
        }
        rs->close();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Sizes"), ListModule);
    }
}

// --- Showing a pupil ---------------------------------------------------------------

void frm_Pupil::data_Navigation_Reposition() {
    try {
        if (!data_Navigation->hasCurrentRow())
            return;
        cmb_Navigation->setEditText(Make_Display_Name(data_Navigation->recordset(), false));
        Display_Pupil();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("data_navigation_Reposition"));
    }
}

std::unique_ptr<db::Recordset> frm_Pupil::openTabList(const QString& query,
                                                      const QString& parameter, std::int32_t id) {
    db::QueryDef q = DB_Database->queryDef(query);
    q.setParameter(parameter, db::Value::fromLong(id));
    return q.openRecordset(db::RecordsetType::Snapshot);
}

void frm_Pupil::Display_Pupil() {
    try {
        if (!data_Navigation->hasCurrentRow())
            return;
        const auto showDate = [this](QLineEdit* box, const QString& column) {
            const db::Value v = data_Navigation->field(column);
            box->setText(v.isNull() ? QString() : data::formatValue(v, Glob_Formats.Fmt_Long_Date));
            data::setDataChanged(box, false);
            return v;
        };
        const db::Value born = showDate(txt_BirthDate, QStringLiteral("Pupil_Birthdate"));
        if (born.isNull()) {
            txt_Age_Years->clear();
            txt_Age_Months->clear();
        } else {
            Display_Age(born.toQDate());
        }
        showDate(txt_StartDate, QStringLiteral("Pupil_Startdate"));
        Show_Gender();

        const std::int32_t pupil = data_Navigation->field(QStringLiteral("Pupil_id")).toLong();
        const db::Value familyValue = data_Navigation->field(QStringLiteral("Pupil_Family_id"));
        const std::int32_t family = familyValue.isNull() ? 0 : familyValue.toLong();
        Data_Exams_Taken->setRecordset(openTabList(QStringLiteral("Qry_Select_Pupil_Exam_Details"),
                                                   QStringLiteral("par_Pupil_id"), pupil));
        Data_Festivals->setRecordset(
            openTabList(QStringLiteral("Qry_Select_Pupil_Festival_Details"),
                        QStringLiteral("par_Pupil_id"), pupil));
        std::unique_ptr<db::Recordset> courses = openTabList(
            QStringLiteral("Qry_Select_Pupil_Courses"), QStringLiteral("par_Pupil_id"), pupil);
        cmd_Reg_Delete->setEnabled(!courses->eof());
        Data_Courses_Taken->setRecordset(std::move(courses));
        Data_Accounts->setRecordset(openTabList(
            chk_Show_Outstanding->isChecked() ? QStringLiteral("Qry_Select_Family_Invoices_Unpaid")
                                              : QStringLiteral("Qry_Select_Family_Invoices_All"),
            QStringLiteral("par_Family_id"), family));
        DBGrid_Accounts->clearSelBookmarks();
        if (DBGrid_Accounts->rowCount() > 0)
            DBGrid_Accounts->addSelBookmark(DBGrid_Accounts->rowBookmark(0));
        data_Sizes->setRecordset(openTabList(QStringLiteral("Qry_Select_Pupil_Sizes"),
                                             QStringLiteral("par_Pupil_id"), pupil));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display_Pupil"));
    }
}

void frm_Pupil::chk_Show_Outstanding_Click() {
    Display_Pupil();
}

void frm_Pupil::ageOn(const QDate& BirthDate, const QDate& Today, int& Years, int& Months) {
    const int by = BirthDate.year(), bm = BirthDate.month(), bd = BirthDate.day();
    const int ty = Today.year(), tm = Today.month(), td = Today.day();
    Years = ty - by;
    if (tm == bm) {
        if (td < bd) {
            Years -= 1;
            Months = 11;
        } else {
            Months = 0;
        }
    } else if (tm > bm) {
        Months = tm - bm;
        if (td < bd)
            Months -= 1;
    } else {
        Months = 12 - bm + tm;
        Years -= 1;
        if (td < bd)
            Months -= 1;
    }
}

void frm_Pupil::Display_Age(const QDate& BirthDate) {
    try {
        int years = 0, months = 0;
        ageOn(BirthDate, QDate::currentDate(), years, months);
        txt_Age_Years->setText(QString::number(years));
        txt_Age_Months->setText(QString::number(months));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display Age"));
    }
}

void frm_Pupil::Show_Gender() {
    Setting_Gender = true;
    const QString g = txt_Gender->text();
    constexpr qint32 Blue = 0x02FFC0C0, Pink = 0x02FFC0FF, Yellow = 0x0000FFFF;
    const struct {
        const char* code;
        bool male, hidden;
    } codes[] = {{"M", true, false}, {"F", false, false}, {"b", true, true}, {"g", false, true}};
    bool known = false;
    for (const auto& c : codes) {
        if (g == QLatin1String(c.code)) {
            known = true;
            Chk_Hidden->setChecked(c.hidden);
            Shape_Gender->setFill(c.male ? Blue : Pink, c.hidden ? 7 : 0);
            (c.male ? Opt_Male : Opt_Female)->setChecked(true);
        }
    }
    if (!known)
        Shape_Gender->setFill(Yellow, 7);
    Setting_Gender = false;
}

void frm_Pupil::Display_Family(std::int32_t FamilyId) {
    try {
        db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Select_Family_Details_By_id"));
        q.setParameter(QStringLiteral("par_Family_id"), db::Value::fromLong(FamilyId));
        std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::ForwardOnly);
        if (rs->eof()) {
            rs->close();
            Glob_Handle_Error(Err_Data_Missing,
                              QStringLiteral("Unexpected error - couldn't find family"), 64, Module,
                              QStringLiteral("Display_Family"));
            return;
        }
        txt_Family_id->setText(rs->field(QStringLiteral("Family_id")).toString());
        const char* const columns[] = {
            "Family_Name",           "Family_Address",  "Family_Address2", "Family_Address3",
            "Family_Address4",       "Family_PostCode", "Family_Phone_1",  "Family_Phone_2",
            "Family_Correspondence", "Family_Notes",    "Family_Marker"};
        for (int i = 0; i < familyBoxes_.size(); ++i)
            familyBoxes_[i]->setText(rs->field(QString::fromLatin1(columns[i])).toString());
        rs->close();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Display_Family"));
    }
}

void frm_Pupil::showEmptyLists() {
    Data_Exams_Taken->setRecordset(rs_Empty_Exams ? rs_Empty_Exams->clone() : nullptr);
    Data_Festivals->setRecordset(rs_Empty_Festivals ? rs_Empty_Festivals->clone() : nullptr);
    Data_Courses_Taken->setRecordset(rs_Empty_Courses ? rs_Empty_Courses->clone() : nullptr);
    Data_Accounts->setRecordset(rs_Empty_Accounts ? rs_Empty_Accounts->clone() : nullptr);
    data_Sizes->setRecordset(rs_Empty_Sizes ? rs_Empty_Sizes->clone() : nullptr);
    cmd_Reg_Delete->setEnabled(false);
}

void frm_Pupil::Clear_Pupil() {
    try {
        for (QLineEdit* box : pupilBoxes_)
            if (box != txt_Gender)
                box->clear();
        txt_Age_Years->clear();
        txt_Age_Months->clear();
        txt_Gender->setText(QStringLiteral("F"));
        showEmptyLists();
        for (QLineEdit* box : TextArr)
            box->clear();
        Clear_Pupil_Highlights();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Clear_Pupil"));
    }
}

void frm_Pupil::Clear_Family() {
    try {
        txt_Family_id->clear();
        for (QLineEdit* box : familyBoxes_)
            box->clear();
        Clear_Family_Highlights();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Clear_Family"));
    }
}

void frm_Pupil::Clear_All() {
    Clear_Family();
    Clear_Pupil();
}

void frm_Pupil::Clear_Pupil_Highlights() {
    for (QLineEdit* box : pupilBoxes_)
        ui::setBackColour(box, ClearColour);
    for (int i = 0; i < lst_Courses_Added->count(); ++i)
        lst_Courses_Added->item(i)->setCheckState(Qt::Unchecked);
    for (QLineEdit* box : TextArr)
        ui::setBackColour(box, ClearColour);
}

void frm_Pupil::Clear_Family_Highlights() {
    for (QLineEdit* box : familyBoxes_)
        ui::setBackColour(box, ClearColour);
}

void frm_Pupil::Lock_Family(bool Locked) {
    for (QLineEdit* box : familyDetailBoxes_)
        box->setReadOnly(Locked);
}

// --- Change tracking ---------------------------------------------------------------

void frm_Pupil::Check_lostfocus_Family(QLineEdit* Box) {
    try {
        if (Box->isReadOnly())
            return;
        if (Family_Changed) {
            const bool show =
                blank(txt_Family_id->text()) ? !blank(Box->text()) : data::isDataChanged(Box);
            if (show)
                ui::setBackColour(Box, ChangedColour);
        } else if (blank(txt_Family_id->text())) {
            noRecordToEdit(QStringLiteral("There is no family to edit. "));
        } else if (data::isDataChanged(Box)) {
            Family_Changed = true;
            ui::setBackColour(Box, ChangedColour);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Check_lostfocus_Family"));
    }
}

void frm_Pupil::Check_lostfocus_Pupil(QLineEdit* Box) {
    checkPupilSideLeave(Box, Pupil_Changed, false, QStringLiteral("Check_lostfocus_Pupil"));
}

void frm_Pupil::Check_lostfocus_Sizes(QLineEdit* Box) {
    // A sizes edit may start while a new pupil is being added.
    checkPupilSideLeave(Box, Sizes_Changed, Pupil_Changed, QStringLiteral("Check_lostfocus_Sizes"));
}

void frm_Pupil::checkPupilSideLeave(QLineEdit* Box, bool& Flag, bool Adding, const QString& proc) {
    try {
        if (!data::isDataChanged(Box))
            return;
        if (Flag) {
            if (!blank(txt_Pupil_id->text()) || !blank(Box->text()))
                ui::setBackColour(Box, ChangedColour);
        } else if (!Adding && blank(txt_Pupil_id->text())) {
            noRecordToEdit(QStringLiteral("There is no Pupil to edit. "));
        } else {
            Flag = true;
            ui::setBackColour(Box, ChangedColour);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, proc);
    }
}

void frm_Pupil::noRecordToEdit(const QString& first) {
    ui::messageBox(first + CrLf + QStringLiteral("Choose a Pupil to edit, or ") +
                       QStringLiteral("press Add New"),
                   0);
}

int frm_Pupil::Find_Family_Name(const QString& Name) const {
    const QString wanted = Name.toUpper();
    for (int i = 0; i < cmb_Family_Names->count(); ++i)
        if (cmb_Family_Names->itemText(i).toUpper() == wanted)
            return i;
    return -1;
}

void frm_Pupil::txt_family_name_Validate(bool& Valid) {
    Valid = false;
    try {
        if (people::holdsQuote(txt_Family_Name->text())) {
            ui::messageBox(people::familyNameQuoteMessage(), 0);
            return;
        }
        Valid = true;
        if (blank(txt_Family_Name->text()) || !data::isDataChanged(txt_Family_Name) ||
            Family_Changed)
            return;
        const QString typed = txt_Family_Name->text();
        const int found = Find_Family_Name(typed);
        if (found >= 0) {
            selectFamilyEntry(found);
        } else {
            Family_Changed = true;
            Clear_Family();
            txt_Family_Name->setText(typed);
            cmb_Family_Names->setCurrentIndex(-1);
            cmb_Family_Names->setEditText(QString());
            setStatus(QStringLiteral("Adding a new Family"));
            // A pupil on the screen moves into the family typed for it, as
            // with Add New Family; otherwise the new family would be stored
            // without the pupil it was typed for.
            if (!Pupil_Changed && !blank(txt_Pupil_id->text()))
                Pupil_Changed = true;
        }
        ui::setBackColour(txt_Family_Name, ChangedColour);
        Lock_Family(false);
    } catch (const std::exception& e) {
        Valid = false;
        reportUnexpected(e, QStringLiteral("txt_family_name_Validate"));
    }
}

void frm_Pupil::txt_Family_Name_KeyPress(short& KeyAscii) {
    if (KeyAscii != 13)
        return;
    bool valid = false;
    txt_family_name_Validate(valid);
    KeyAscii = 0;
    if (valid) {
        showTab(0);
        txt_Address->setFocus(Qt::OtherFocusReason);
    }
}

void frm_Pupil::txt_Family_Name_LostFocus() {
    if (!Family_Changed || ui::isScreenGoing(this))
        return;
    // The focus may be on its way to a command (Update, Exit): only a move
    // into another field of the screen is redirected to the address.
    QWidget* now = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(now) && now != txt_Address) {
        showTab(0);
        txt_Address->setFocus(Qt::OtherFocusReason);
    }
}

void frm_Pupil::txt_Gender_Change() {
    Show_Gender();
    if (data_Navigation->isFilling())
        return;
    if (data::isDataChanged(txt_Gender))
        Check_lostfocus_Pupil(txt_Gender);
}

void frm_Pupil::gender_Click(QWidget* control) {
    if (Setting_Gender)
        return;
    const bool hidden = Chk_Hidden->isChecked();
    bool male = Opt_Male->isChecked();
    if (control == Opt_Male)
        male = true;
    else if (control == Opt_Female)
        male = false;
    QString code;
    if (male)
        code = hidden ? QStringLiteral("b") : QStringLiteral("M");
    else
        code = hidden ? QStringLiteral("g") : QStringLiteral("F");
    txt_Gender->setText(code);
}

void frm_Pupil::dateCheck(QLineEdit* box, const QString& question, bool withAge, bool& Cancel) {
    const QString text = box->text();
    if (blank(text))
        return;
    if (!readsAs(text, db::DataType::Date)) {
        ui::messageBox(QStringLiteral("invalid date"), 64);
        Cancel = true;
        return;
    }
    const QDate date = data::valueFromText(text, db::DataType::Date).toQDate();
    if (date > QDate::currentDate()) {
        if (ui::messageBox(question, 68) == ui::AnswerNo) {
            box->setText(data::formatValue(db::Value::fromDate(date), Glob_Formats.Fmt_Long_Date));
            if (withAge)
                Display_Age(date);
            Cancel = true;
        }
        return;
    }
    if (withAge)
        Display_Age(date);
}

void frm_Pupil::sizeCheck(int index, bool& Cancel) {
    setStatus(QString());
    const QString text = TextArr[std::size_t(index)]->text();
    if (blank(text))
        return;
    if (SizeRows[index].kind == SizeKind::Date && !readsAs(text, db::DataType::Date)) {
        setStatus(QStringLiteral("Invalid date"));
        Cancel = true;
        return;
    }
    if (SizeRows[index].kind == SizeKind::Number && !readsAs(text, db::DataType::Single)) {
        setStatus(QStringLiteral("Invalid number"));
        Cancel = true;
        return;
    }
    if (blank(TextArr[0]->text()))
        TextArr[0]->setText(data::formatValue(db::Value::fromDate(QDate::currentDate()),
                                              QStringLiteral("dd mmm yyyy")));
}

// --- Lists and browsing ------------------------------------------------------------

bool frm_Pupil::Check_Changes_Pending() {
    // Leaving the box being edited runs its leave and validation handlers;
    // queued events then run once so that whatever they started has finished.
    // A button has no such handlers: with the focus on one (the move buttons,
    // Update itself) there is nothing to wait for, and running the queue
    // would only repaint the pupil about to be replaced.
    QWidget* left = QApplication::focusWidget();
    cmd_Update->setFocus(Qt::OtherFocusReason);
    if (left && !qobject_cast<QAbstractButton*>(left))
        ui::doEvents();
    return Pupil_Changed || Family_Changed || Sizes_Changed || anyCourseTicked();
}

// Asked on every move; the list holds every course of the school.
bool frm_Pupil::anyCourseTicked() {
    if (!courseTicked_) {
        courseTicked_ = false;
        for (int i = 0; i < lst_Courses_Added->count() && !*courseTicked_; ++i)
            courseTicked_ = lst_Courses_Added->item(i)->checkState() == Qt::Checked;
    }
    return *courseTicked_;
}

void frm_Pupil::Setup_Navig_List(int& Index) {
    Index = -1;
    try {
        ui::setMousePointer(ui::MousePointer::Hourglass);
        cmb_Navigation->clear();
        if (data_Navigation->isEmpty()) {
            ui::setMousePointer(ui::MousePointer::Default);
            return;
        }
        std::unique_ptr<db::Recordset> copy = data_Navigation->clone();
        QStringList names;
        QList<std::int32_t> ids;
        copy->moveFirst();
        while (!copy->eof()) {
            const QString name = Make_Display_Name(copy.get(), false);
            if (name == Selected_Pupil_Name)
                Index = int(names.size());
            names << name;
            ids << copy->field(QStringLiteral("Pupil_id")).toLong();
            copy->moveNext();
        }
        copy->close();
        // One insertion for the whole list: entry by entry is slow on a
        // school of thousands.
        cmb_Navigation->addItems(names);
        for (int i = 0; i < ids.size(); ++i)
            cmb_Navigation->setItemData(i, ids[i]);
        cmb_Navigation->setCurrentIndex(-1);
        ui::setMousePointer(ui::MousePointer::Default);
    } catch (const std::exception& e) {
        ui::setMousePointer(ui::MousePointer::Default);
        reportUnexpected(e, QStringLiteral("Setup_Navig_List"), ListModule);
    }
}

void frm_Pupil::Move_Selected_Navigation(std::int32_t PupilId) {
    try {
        const QString criterion = QStringLiteral("Pupil_id = ") + QString::number(PupilId);
        if (data_Navigation->isEmpty()) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unexpected error - pupil names are out of date"), 64,
                              ListModule, QStringLiteral("Move_Selected_Navigation"));
            return;
        }
        std::unique_ptr<db::Recordset> copy = data_Navigation->clone();
        const bool found = copy->findFirst(criterion);
        copy->close();
        if (!found) {
            Glob_Handle_Error(
                Err_Program_Detected,
                QStringLiteral("Unexpected error - selected pupil name could not be found"), 64,
                ListModule, QStringLiteral("Move_Selected_Navigation"));
            return;
        }
        data_Navigation->findFirst(criterion);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Move_Selected_Navigation"), ListModule);
    }
}

void frm_Pupil::Setup_Family_List() {
    try {
        cmb_Family_Names->clear();
        std::unique_ptr<db::Recordset> rs =
            DB_Database->queryDef(QStringLiteral("Qry_Select_Family_Details"))
                .openRecordset(db::RecordsetType::Dynaset);
        if (!rs->eof()) {
            ui::setMousePointer(ui::MousePointer::Hourglass);
            QStringList names;
            QList<std::int32_t> ids;
            while (!rs->eof()) {
                names << rs->field(QStringLiteral("Family_Name")).toString();
                ids << rs->field(QStringLiteral("Family_id")).toLong();
                rs->moveNext();
            }
            cmb_Family_Names->addItems(names);
            for (int i = 0; i < ids.size(); ++i)
                cmb_Family_Names->setItemData(i, ids[i]);
            cmb_Family_Names->setCurrentIndex(-1);
            ui::setMousePointer(ui::MousePointer::Default);
        }
        rs->close();
    } catch (const std::exception& e) {
        ui::setMousePointer(ui::MousePointer::Default);
        reportUnexpected(e, QStringLiteral("Setup_Family_List"), ListModule);
    }
}

void frm_Pupil::Setup_Course_List() {
    try {
        lst_Courses_Added->clear();
        QString query = Glob_Settings.Course_Order_Qry;
        if (query.isEmpty())
            query = QStringLiteral("Qry_Order_Courses_Title");
        std::unique_ptr<db::Recordset> rs =
            DB_Database->queryDef(query).openRecordset(db::RecordsetType::Dynaset);
        if (!rs->eof()) {
            ui::setMousePointer(ui::MousePointer::Hourglass);
            while (!rs->eof()) {
                auto* item = new QListWidgetItem(
                    rs->field(QStringLiteral("Course_Title")).toString(), lst_Courses_Added);
                item->setData(Qt::UserRole, rs->field(QStringLiteral("Course_id")).toLong());
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
                rs->moveNext();
            }
            ui::setMousePointer(ui::MousePointer::Default);
        }
        rs->close();
    } catch (const std::exception& e) {
        ui::setMousePointer(ui::MousePointer::Default);
        reportUnexpected(e, QStringLiteral("Setup_Course_List"), ListModule);
    }
}

void frm_Pupil::selectNavigationEntry(int Index) {
    cmb_Navigation->setCurrentIndex(Index);
    cmb_Navigation_Click();
}

void frm_Pupil::selectFamilyEntry(int Index) {
    cmb_Family_Names->setCurrentIndex(Index);
    cmb_Family_Names_Click();
}

void frm_Pupil::Refresh_Navigation() {
    data_Navigation->requery();
    data_Navigation->updateControls();
    int index = -1;
    Setup_Navig_List(index);
    if (index >= 0)
        selectNavigationEntry(index);
}

void frm_Pupil::Form_Activate() {
    showTab(0);
    Selected_Pupil_Name.clear();
    txt_Pupil_id->clear();
    txt_Family_id->clear();
    Pupil_Changed = Family_Changed = Sizes_Changed = Setting_Gender = false;
    int index = -1;
    Setup_Navig_List(index);
    Setup_Family_List();
    Setup_Course_List();
    Setup_Sizes();
    if (cmb_Navigation->count() == 0) {
        cmd_Add_Click();
        return;
    }
    const int select = Glob_Pupil_Id != -1 ? Glob_Search_Combo(cmb_Navigation, Glob_Pupil_Id) : 0;
    if (select >= 0) {
        selectNavigationEntry(select);
    } else {
        // The pupil handed over is gone: the screen stays on the row it
        // shows, whose ids the activation emptied.
        data_Navigation->updateControls();
    }
}

void frm_Pupil::cmb_Navigation_Click() {
    try {
        if (cmb_Navigation->currentIndex() < 0 || data_Navigation->isEmpty())
            return;
        if (Check_Changes_Pending()) {
            ui::messageBox(QStringLiteral("Cannot move - there are outstanding changes."), 0);
            cmb_Navigation->setCurrentIndex(-1);
            if (data_Navigation->hasCurrentRow() && !blank(txt_Pupil_id->text()))
                cmb_Navigation->setEditText(Make_Display_Name(data_Navigation->recordset(), false));
            return;
        }
        const int index = cmb_Navigation->currentIndex();
        Move_Selected_Navigation(cmb_Navigation->itemData(index).toInt());
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmb_Navigation_Click"));
    }
}

void frm_Pupil::moveCommand(const QString& proc, int which) {
    try {
        if (Check_Changes_Pending()) {
            ui::messageBox(QStringLiteral("There are changes outstanding - cannot move"), 0);
            return;
        }
        setStatus(QString());
        if (data_Navigation->isEmpty()) {
            ui::messageBox(QStringLiteral("There are no records"), 0);
            return;
        }
        const QString note = people::moveWithin(*data_Navigation, which);
        if (!note.isEmpty())
            setStatus(note);
    } catch (const std::exception& e) {
        reportUnexpected(e, proc);
    }
}

void frm_Pupil::cmd_First_Click() {
    moveCommand(QStringLiteral("cmd_first"), 0);
}
void frm_Pupil::cmd_Prev_Click() {
    moveCommand(QStringLiteral("cmd_Prev"), 1);
}
void frm_Pupil::cmd_Next_Click() {
    moveCommand(QStringLiteral("cmn_Next_Click"), 2);
}
void frm_Pupil::cmd_Last_Click() {
    moveCommand(QStringLiteral("cmd_last"), 3);
}

void frm_Pupil::cmb_Family_Names_Click() {
    try {
        const int index = cmb_Family_Names->currentIndex();
        if (index < 0)
            return;
        if (Family_Changed) {
            ui::messageBox(QStringLiteral("There are outstanding changes to the family."), 0);
            return;
        }
        const std::int32_t chosen = cmb_Family_Names->itemData(index).toInt();
        Display_Family(chosen);
        const db::Value current = data_Navigation->hasCurrentRow()
                                      ? data_Navigation->field(QStringLiteral("Pupil_Family_id"))
                                      : db::Value();
        if (current.isNull() || current.toLong() != idOf(txt_Family_id)) {
            Pupil_Changed = true;
            txt_Family_id->setText(QString::number(chosen));
            ui::setBackColour(txt_Family_Name, ChangedColour);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmb_Family_Names_Click"));
    }
}

void frm_Pupil::mnu_Exit_Click() {
    try {
        if (Check_Changes_Pending()) {
            if (ui::messageBox(unsavedQuestion(), 36) == ui::AnswerYes) {
                cmd_Update_Click();
                return;
            }
        }
        Glob_Change_Form(this, nullptr, false);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("mnu_Exit"));
        Glob_Change_Form(this, nullptr, false);
    }
}

// --- Add New, Cancel, Update --------------------------------------------------------

void frm_Pupil::cmd_Add_Click() {
    try {
        setStatus(QString());
        if (Check_Changes_Pending()) {
            ui::messageBox(QStringLiteral("There are changes already in progress"), 0);
            return;
        }
        Pupil_Changed = true;
        txt_Pupil_id->clear();
        txt_Family_id->clear();
        Clear_All();
        setStatus(QStringLiteral("Adding a new Pupil"));
        txt_First_Name->setFocus(Qt::OtherFocusReason);
        Lock_Family(true);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Add_Click"));
    }
}

void frm_Pupil::cmd_Cancel_Click() {
    try {
        if (!Check_Changes_Pending()) {
            setStatus(QStringLiteral("Nothing to cancel"));
        } else if (Family_Changed) {
            setStatus(blank(txt_Family_id->text()) ? QStringLiteral("Add Family cancelled")
                                                   : QStringLiteral("Change Family cancelled"));
        } else if (Pupil_Changed) {
            setStatus(blank(txt_Pupil_id->text()) ? QStringLiteral("Add Pupil cancelled")
                                                  : QStringLiteral("Change Pupil cancelled"));
        }
        Family_Changed = Pupil_Changed = Sizes_Changed = false;
        data_Sizes->updateControls();
        Clear_Family_Highlights();
        Clear_Pupil_Highlights();
        data_Navigation->updateControls();
        // The dates come back in the screen's own form, as on a move.
        if (data_Navigation->hasCurrentRow()) {
            for (auto [box, column] : {std::pair{txt_BirthDate, "Pupil_Birthdate"},
                                       std::pair{txt_StartDate, "Pupil_Startdate"}}) {
                const db::Value v = data_Navigation->field(QString::fromLatin1(column));
                box->setText(v.isNull() ? QString()
                                        : data::formatValue(v, Glob_Formats.Fmt_Long_Date));
                data::setDataChanged(box, false);
            }
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Cancel_Click"));
    }
}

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

void frm_Pupil::restoreState(const SaveState& s) {
    txt_Family_id->setText(s.familyId);
    txt_Pupil_id->setText(s.pupilId);
    if (txt_Address->text() != s.address)
        txt_Address->setText(s.address);
    Pupil_Changed = s.pupilChanged;
    Family_Changed = s.familyChanged;
    Sizes_Changed = s.sizesChanged;
    for (int i : s.ticked)
        if (i < lst_Courses_Added->count())
            lst_Courses_Added->item(i)->setCheckState(Qt::Checked);
    for (auto it = s.colours.cbegin(); it != s.colours.cend(); ++it)
        ui::setBackColour(it.key(), it.value());
}

void frm_Pupil::cmd_Update_Click() {
    try {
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
        const bool familyToCome = Family_Changed && blank(txt_Family_id->text());
        if (Pupil_Changed && !Validate_Pupil(familyToCome))
            return;

        // The family, the pupil, the measurements and the course places are
        // stored in one transaction: all of them or none.
        const SaveState before = saveState();
        const Selection_List<qint32> changedBefore = Glob_Changed_Pupils;
        const bool familySaved = Family_Changed;
        QString failure;
        DB_Workspace->beginTrans();
        bool committed = false;
        try {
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
            if (failure.isEmpty() && !Update_Registers(failedCourses))
                failure = failedCourses.isEmpty()
                              ? QStringLiteral("Error updating course places")
                              : QStringLiteral("Error updating course places") + failedCourses;
            if (failure.isEmpty()) {
                DB_Workspace->commitTrans();
                committed = true;
            }
        } catch (const std::exception& e) {
            reportUnexpected(e, QStringLiteral("cmd_Update"));
            if (failure.isEmpty())
                failure = QStringLiteral("Error updating pupil");
        }
        if (!committed) {
            try {
                DB_Workspace->rollback();
            } catch (const std::exception&) {
            }
            restoreState(before);
            // Course places undone are no change for invoicing either.
            Glob_Changed_Pupils = changedBefore;
            if (familySaved)
                Setup_Family_List();
            if (Data_Courses_Taken->isOpen() && isNumericId(txt_Pupil_id))
                Data_Courses_Taken->setRecordset(
                    openTabList(QStringLiteral("Qry_Select_Pupil_Courses"),
                                QStringLiteral("par_Pupil_id"), idOf(txt_Pupil_id)));
            setStatus(failure + QStringLiteral(" - nothing was stored"));
            return;
        }
        const QString saved = txt_Pupil_id->text();
        Clear_Pupil_Highlights();
        Refresh_Navigation();
        // Two pupils may share a display name: the one just stored is shown,
        // not the other.
        if (isNumericId(txt_Pupil_id) && saved.trimmed() != txt_Pupil_id->text().trimmed()) {
            const int index = Glob_Search_Combo(cmb_Navigation, saved.trimmed().toInt());
            if (index >= 0)
                selectNavigationEntry(index);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Update"));
    }
}

bool frm_Pupil::Family_Name_Valid() {
    if (blank(txt_Family_Name->text())) {
        ui::messageBox(QStringLiteral("invalid family name"), 64);
        cmb_Family_Names->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

bool frm_Pupil::Validate_Pupil(bool familyToCome) {
    try {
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
        const QString born = txt_BirthDate->text();
        if (!blank(born)) {
            if (!readsAs(born, db::DataType::Date))
                return refuse(QStringLiteral("invalid date"), 64, txt_BirthDate);
            if (data::valueFromText(born, db::DataType::Date).toQDate() > QDate::currentDate() &&
                ui::messageBox(QStringLiteral("The birthdate is in the future! OK?"), 68) ==
                    ui::AnswerNo) {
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

bool frm_Pupil::Update_Family() {
    try {
        const bool adding = blank(txt_Family_id->text());
        db::QueryDef q = DB_Database->queryDef(adding ? QStringLiteral("Qry_Insert_Family")
                                                      : QStringLiteral("Qry_Update_Family"));
        if (!adding)
            q.setParameter(QStringLiteral("F_id"), db::Value::fromLong(idOf(txt_Family_id)));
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
        const std::optional<long long> stored =
            storeRow(q, QStringLiteral("This family already exists"));
        if (!stored)
            return false;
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
        Family_Changed = false;
        Setup_Family_List();
        return true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Update_Family"));
        return false;
    }
}

bool frm_Pupil::Update_Pupil() {
    try {
        const bool adding = blank(txt_Pupil_id->text());
        db::QueryDef q = DB_Database->queryDef(adding ? QStringLiteral("Qry_Insert_Pupil")
                                                      : QStringLiteral("Qry_Update_Pupil"));
        if (!adding)
            q.setParameter(QStringLiteral("P_id"), db::Value::fromLong(idOf(txt_Pupil_id)));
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
        q.setParameter(QStringLiteral("P_Family_id"), db::Value::fromLong(idOf(txt_Family_id)));
        q.setParameter(QStringLiteral("P_Birthdate"), people::dateValue(txt_BirthDate->text()));
        q.setParameter(QStringLiteral("P_Startdate"), people::dateValue(txt_StartDate->text()));
        const QString gender = frame::trimBlanks(txt_Gender->text());
        q.setParameter(QStringLiteral("P_Gender"), textValue(gender.left(1)));
        const std::optional<long long> stored =
            storeRow(q, QStringLiteral("This pupil already exists"));
        if (!stored)
            return false;
        if (adding) {
            db::QueryDef find = DB_Database->queryDef(QStringLiteral("Qry_Select_Pupil_In_Family"));
            find.setParameter(QStringLiteral("P_FirstName"), db::Value(txt_First_Name->text()));
            find.setParameter(QStringLiteral("P_Family_id"),
                              db::Value::fromLong(idOf(txt_Family_id)));
            std::unique_ptr<db::Recordset> rs = find.openRecordset(db::RecordsetType::ForwardOnly);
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
        Pupil_Changed = false;
        return true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Update_Pupil"));
        return false;
    }
}

bool frm_Pupil::Update_Sizes() {
    try {
        if (blank(txt_Pupil_id->text())) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unexpected error - no pupil id"), 64, Module,
                              QStringLiteral("Update_Sizes"));
            return false;
        }
        db::QueryDef q = DB_Database->queryDef(QStringLiteral("Qry_Select_Pupil_Sizes"));
        q.setParameter(QStringLiteral("par_Pupil_Id"), db::Value::fromLong(idOf(txt_Pupil_id)));
        std::unique_ptr<db::Recordset> rs = q.openRecordset(db::RecordsetType::Dynaset);
        try {
            if (rs->eof()) {
                rs->addNew();
                rs->setField(QStringLiteral("Pupil_Id"), db::Value::fromLong(idOf(txt_Pupil_id)));
            } else {
                rs->edit();
            }
            for (int i = 0; i < SizeBoxes; ++i) {
                QLineEdit* box = TextArr[std::size_t(i)];
                const QString column = QString::fromLatin1(SizeRows[i].column);
                if (!blank(box->text())) {
                    switch (SizeRows[i].kind) {
                    case SizeKind::Date:
                        rs->setField(column, data::valueFromText(box->text(), db::DataType::Date));
                        break;
                    case SizeKind::Number:
                        rs->setField(column,
                                     data::valueFromText(box->text(), db::DataType::Single));
                        break;
                    case SizeKind::Text:
                        rs->setField(column, db::Value(box->text()));
                        break;
                    }
                } else if (data::isDataChanged(box)) {
                    rs->setField(column, db::Value());
                }
            }
            rs->update();
        } catch (const db::EngineError& e) {
            if (rs->editMode() != db::EditMode::None)
                rs->cancelUpdate();
            if (e.number() != db::err::DuplicateKey)
                throw;
            ui::messageBox(QStringLiteral("This pupil size already exists"), 0);
            return false;
        }
        rs->close();
        Sizes_Changed = false;
        return true;
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Update_Sizes"));
        return false;
    }
}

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
            const std::int32_t course = item->data(Qt::UserRole).toInt();
            if (DB_Insert_Pupil_on_Course(course, pupil, txt_First_Name->text())) {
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
            if (!placed)
                failedCourses += QStringLiteral(", ") + item->text();
        }
        Data_Courses_Taken->setRecordset(openTabList(QStringLiteral("Qry_Select_Pupil_Courses"),
                                                     QStringLiteral("par_Pupil_id"), pupil));
        return failedCourses.isEmpty();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Update_Registers"));
        return false;
    }
}

// --- Delete, new family, leaving a course, the invoice hand-over -------------------

void frm_Pupil::cmd_Delete_Click() {
    try {
        setStatus(QString());
        if (Check_Changes_Pending()) {
            ui::messageBox(QStringLiteral("There are changes in progress - cannot delete"), 0);
            return;
        }
        if (data_Navigation->isEmpty() || !data_Navigation->hasCurrentRow()) {
            ui::messageBox(QStringLiteral("There are no records to delete"), 0);
            return;
        }
        const QString names = data_Navigation->field(QStringLiteral("Pupil_FirstName")).toString() +
                              QLatin1Char(' ') +
                              data_Navigation->field(QStringLiteral("Family_Name")).toString();
        if (ui::messageBox(QStringLiteral("Do you really want to delete ") + names, 36) ==
            ui::AnswerNo) {
            setStatus(QStringLiteral("Deletion cancelled"));
            return;
        }
        {
            std::unique_ptr<db::Recordset> copy = data_Navigation->clone();
            copy->setBookmark(data_Navigation->bookmark());
            copy->moveNext();
            if (copy->eof())
                copy->moveFirst();
            Selected_Pupil_Name = Make_Display_Name(copy.get(), false);
            copy->close();
        }
        const std::int32_t pupil = data_Navigation->field(QStringLiteral("Pupil_id")).toLong();
        if (DB_Delete_Pupil(pupil)) {
            setStatus(names + QStringLiteral(" deleted but the Family still exists"));
        } else {
            setStatus(QStringLiteral("Could not delete ") + names);
            Selected_Pupil_Name = Make_Display_Name(data_Navigation->recordset(), false);
        }
        Refresh_Navigation();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Delete"));
    }
}

void frm_Pupil::cmd_Add_Family_Click() {
    try {
        setStatus(QString());
        if (Family_Changed &&
            ui::messageBox(QStringLiteral("There are changes to the Family already in progress") +
                               QStringLiteral("Do you wish to cancel them? "),
                           36) == ui::AnswerNo)
            return;
        if (!Pupil_Changed && blank(txt_Pupil_id->text())) {
            ui::messageBox(QStringLiteral("There is no current Pupil.") + CrLf +
                               QStringLiteral("Choose a Pupil to edit or press Add"),
                           36);
            return;
        }
        Family_Changed = true;
        txt_Family_id->clear();
        const QString name = txt_Family_Name->text();
        Pupil_Changed = true;
        Lock_Family(false);
        Clear_Family();
        txt_Family_Name->setText(name);
        showTab(0);
        txt_Address->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Add_Family_Click"));
    }
}

void frm_Pupil::cmd_Reg_Delete_Click() {
    try {
        setStatus(QString());
        const QList<QByteArray> selected = DBGrid_Courses_Taken->SelBookmarks();
        if (selected.isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a Course in the Register"), 0);
            return;
        }
        if (blank(txt_Pupil_id->text())) {
            Glob_Handle_Error(Err_Program_Detected, QStringLiteral("There is no pupil"), 64, Module,
                              QStringLiteral("cmd_Reg_Delete"));
            return;
        }
        if (ui::messageBox(QStringLiteral("Do you really want to remove the pupil") +
                               QStringLiteral(" from the Register(s)?"),
                           4) == ui::AnswerNo)
            return;
        QString failed;
        const std::int32_t shown = idOf(txt_Pupil_id);
        for (const QByteArray& bookmark : selected) {
            Data_Courses_Taken->setBookmark(bookmark);
            const QString title =
                Data_Courses_Taken->field(QStringLiteral("Course_Title")).toString();
            const std::int32_t pupil =
                Data_Courses_Taken->field(QStringLiteral("Pupil_id")).toLong();
            const std::int32_t course =
                Data_Courses_Taken->field(QStringLiteral("Course_id")).toLong();
            if (pupil != shown || !DB_Delete_Pupil_on_Course(course, pupil))
                failed += QStringLiteral(", ") + title;
        }
        setStatus(failed.isEmpty()
                      ? QStringLiteral("Pupil successfully deleted from the Register")
                      : QStringLiteral("The following courses could NOT be deleted") + failed);
        std::unique_ptr<db::Recordset> courses = openTabList(
            QStringLiteral("Qry_Select_Pupil_Courses"), QStringLiteral("par_Pupil_id"), shown);
        cmd_Reg_Delete->setEnabled(!courses->eof());
        Data_Courses_Taken->setRecordset(std::move(courses));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmd_Reg_Delete"));
    }
}

void frm_Pupil::cmd_Invoice_Receipt_Click(int Index) {
    try {
        if (!isNumericId(txt_Family_id) || !isNumericId(txt_Pupil_id))
            return;
        if (Check_Changes_Pending() && ui::messageBox(unsavedQuestion(), 36) == ui::AnswerYes) {
            cmd_Update_Click();
            return;
        }
        const QList<QByteArray> selected = DBGrid_Accounts->SelBookmarks();
        if (selected.isEmpty()) {
            ui::messageBox(QStringLiteral("Please select an invoice"), 0);
            return;
        }
        Data_Accounts->setBookmark(selected.first());
        const QString target =
            Index == 1 ? QStringLiteral("frm_Invoices") : QStringLiteral("frm_Receipts");
        ui::Screen* to = ui::screenNamed(target);
        if (!to)
            return;
        Glob_Invoice_Id = Data_Accounts->field(QStringLiteral("Invoice_id")).toLong();
        Glob_Family_Id = idOf(txt_Family_id);
        Glob_Pupil_Id = idOf(txt_Pupil_id);
        Glob_Change_Form(this, to, true);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Invoice_Screen"), ListModule);
    }
}
