// The pupil screen's controls: where they stand, what they are bound to,
// the handlers they call and the tab order.
#include "people/frm_Pupil.h"

#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "people/pupilsizes.h"
#include "platform/ui/colours.h"
#include "screenkit/ondemandlist.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <utility>

namespace {

// Goes with the errors reported by the handlers of connectHandlers and, as moduleTag, into the
// pattern's parameters. It differs from ListModule only in the case of one letter, so take care
// which of the two a call is given.
const QString Module = QStringLiteral("fpupils");
const QString ListModule = QStringLiteral("fPupils");

using people::pupilsizes::SizeRows;

// Where each size box stands on the Sizes tab: column (0-2) and row (1-8);
// the first row holds the date measured and the notes.
struct SizePlace {
    // Both count from 0 in buildSizesTab, which turns a row into a top edge as 120 + row * 345:
    // row 0 stands at 120 and row 8 at 2880.
    int column, row;
};
// Indexed like SizeRows and TextArr, so an entry moved here without the other two puts a box under
// the wrong label. The index does not follow the rows across: boxes 2 to 6 run down the first
// column, 7 to 11 down the second. An entry left off the end would be {0, 0} and lie on top of box
// 0.
const SizePlace SizePlaces[frm_Pupil::SizeBoxes] = {
    {0, 0}, {1, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 1}, {1, 2},
    {1, 3}, {1, 4}, {1, 5}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {1, 6},
    {2, 6}, {0, 6}, {0, 7}, {1, 7}, {2, 7}, {0, 8}, {1, 8}, {2, 8},
};

// The pupil screen's parameters of the record-screen pattern.
screenkit::RecordScreenParameters pupilParameters() {
    screenkit::RecordScreenParameters p;
    p.screenName = QStringLiteral("frm_Pupil");
    p.caption = QStringLiteral("Pupil Details");
    p.recordSourceName = QStringLiteral("data_Navigation");
    p.recordSource = QStringLiteral("Qry_Select_Pupil_Details");
    // The query has to deliver this column and the id column, which txt_Family_Name and the hidden
    // txt_Pupil_id are bound to, as well as the columns named in the addBox calls.
    p.nameColumn = QStringLiteral("Family_Name");
    p.idColumn = QStringLiteral("Pupil_id");
    p.addingStatus = QStringLiteral("Adding a new Pupil");
    p.noRecordHint = QStringLiteral("Choose a Pupil to edit, or ");
    p.listOutOfDate = QStringLiteral("Unexpected error - pupil names are out of date");
    p.recordSourceError = QStringLiteral("Error accessing Navigation Control ");
    p.noRowToDelete = QStringLiteral("There are no records to delete");
    p.helpContext = frm_Pupil::HelpContextId;
    p.exitLeavesAfterError = true;
    p.moduleTag = Module;
    p.listModuleTag = ListModule;
    return p;
}

} // namespace

// --- The gender mark ---------------------------------------------------------------

namespace people {

// update() only asks for a repaint, so several changes made before control returns to the event
// loop are painted once, with the last values. The colour is kept as the number given and turned
// into a QColor in paintEvent.
void ShapeCircle::setFill(qint32 colour, int style) {
    colour_ = colour;
    style_ = style;
    update();
}

void ShapeCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in by 1 on each side, since the pen runs along the middle of the edge and would
    // otherwise be cut off at the widget's border: a 50 by 50 widget gives a circle 48 across,
    // starting at (1, 1).
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor colour = ui::toQColor(colour_);
    // The outline stays black whatever the fill. Style 0 fills with the plain colour and any other
    // value hatches, so no style leaves the circle empty.
    p.setPen(QPen(Qt::black, 1));
    // A hatched circle shows its hatching over the form's background.
    p.setBrush(style_ == 0 ? QBrush(colour) : QBrush(colour, Qt::DiagCrossPattern));
    p.drawEllipse(r);
}

} // namespace people

// --- The screen --------------------------------------------------------------------

frm_Pupil::frm_Pupil() : screenkit::RecordScreen(pupilParameters()) {
    // A second name for the pattern's own record source, not a new one. It has to be set before
    // anything is built, because addBox binds its boxes through it, from buildTopBands on.
    data_Navigation = data_;
    // The five sources are made before the tabs because the tab builders hand them to the grids
    // and bind the size boxes to data_Sizes. Each has the screen as its parent.
    Data_Exams_Taken = new data::RecordSource(QStringLiteral("Data_Exams_Taken"), this);
    Data_Festivals = new data::RecordSource(QStringLiteral("Data_Festivals"), this);
    Data_Courses_Taken = new data::RecordSource(QStringLiteral("Data_Courses_Taken"), this);
    Data_Accounts = new data::RecordSource(QStringLiteral("Data_Accounts"), this);
    data_Sizes = new data::RecordSource(QStringLiteral("data_Sizes"), this);

    buildTopBands();
    SSTab1 = ui::addControl<QTabWidget>(this, QStringLiteral("SSTab1"), 120, 2160, 9360, 3720);
    // The order here fixes the page numbers, and three things must agree on it: the captions, the
    // build calls below and the showTab(1) in connectHandlers, which is to bring up the pupil's
    // page.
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

    // Keeps the status box from taking the focus by a click or the Tab key; setTabOrder leaves it
    // out as well.
    txt_Status->setFocusPolicy(Qt::NoFocus);
    // The two id boxes are never seen; they are there to be bound, so that the ids of the current
    // pupil and its family follow the record source like any other box.
    txt_Family_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Family_id"), 6480, 6720, 960, 315);
    txt_Pupil_id =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_Pupil_id"), 7560, 6720, 960, 315);
    txt_Family_id->hide();
    txt_Pupil_id->hide();
    data_Navigation->bind(txt_Pupil_id, QStringLiteral("Pupil_id"));
    data_Navigation->bind(txt_Family_id, QStringLiteral("Pupil_Family_id"));

    // These lists hold pointers, so they can be filled only once the builders have made the boxes,
    // and must be filled before connectHandlers goes through them.
    familyBoxes_ = {txt_Family_Name,    txt_Address,      txt_Address2,     txt_Address3,
                    txt_Address4,       txt_Post_Code,    txt_Phone1,       txt_Phone2,
                    txt_Correspondence, txt_Family_Notes, txt_Family_Marker};
    // Drops the first entry, txt_Family_Name, which has key, validate and focus handlers of its
    // own. The family name must therefore stay first in familyBoxes_.
    familyDetailBoxes_ = familyBoxes_.mid(1);
    // txt_Gender belongs here for the colouring below although it is hidden; connectHandlers
    // passes over it when it gives out the key and focus handlers.
    pupilBoxes_ = {txt_First_Name,    txt_BirthDate,    txt_Alt_Surname, txt_Gender,
                   txt_Medical,       txt_Ref,          txt_Ref2,        txt_Ref3,
                   txt_Ref4,          txt_Pupil_Marker, txt_E_Mail,      txt_Pupil_Notes,
                   txt_Special_Needs, txt_StartDate,    txt_Regn_Fee,    txt_Ethnicity};
    // The joined list is a temporary that lives until the loop ends. The size boxes are in neither
    // list, so they have a loop of their own.
    for (QLineEdit* box : familyBoxes_ + pupilBoxes_)
        ui::setBackColour(box, ClearColour);
    for (QLineEdit* box : TextArr)
        ui::setBackColour(box, ClearColour);

    setFirstField(txt_First_Name);
    // Comes after the lists and all the tabs, since it connects controls from each of them and a
    // null pointer here would fail at the first connect.
    connectHandlers();
    setTabOrder();
    // Sets the commands for the state at opening; the listener added next runs the same step again
    // whenever the registry calls it.
    updateHandOverCommands();
    registryListener_ = frame::addRegistryListener([this] { updateHandOverCommands(); });
}

// The listener holds a plain pointer to this screen, so it must be taken off the registry before
// the screen is gone, or a later call would reach a destroyed object.
frm_Pupil::~frm_Pupil() {
    frame::removeRegistryListener(registryListener_);
}

// --- Building ------------------------------------------------------------------------

QLineEdit* frm_Pupil::addBox(QWidget* parent, const char* name, const char* column,
                             const char* label, int labelLeft, int labelWidth, int left, int top,
                             int width, int maxLength) {
    // A null or empty label makes no QLabel, and its left and width are then ignored, which is why
    // such calls pass 0, 0. The label's object name drops the first four characters of the box's
    // name, so txt_Phone1 gives lbl_Phone1; a name with a prefix of another length would be cut
    // wrongly. The label starts 30 lower and is 285 high, so it ends level with the 315 high box.
    if (label && *label)
        ui::addControl<QLabel>(parent, QStringLiteral("lbl_") + QString::fromLatin1(name + 4),
                               labelLeft, top + 30, labelWidth, 285, QString::fromUtf8(label));
    auto* box = ui::addControl<QLineEdit>(parent, QString::fromLatin1(name), left, top, width, 315);
    // 0 sets no limit, as for the dates; a call that leaves the argument out takes the default of
    // the declaration.
    if (maxLength > 0)
        ui::setMaxCharacters(box, maxLength);
    // A null column leaves the box unbound, as for the two age boxes, so the record source neither
    // fills it nor reads it back.
    if (column)
        data_Navigation->bind(box, QString::fromLatin1(column));
    return box;
}

void frm_Pupil::buildTopBands() {
    // The pattern's controls stand otherwise here: the move buttons above
    // the list, Add New and Delete left of the gender mark.
    cmb_Navigation = cmb_Names;
    // cmb_Navigation and the pattern's cmb_Names are one and the same widget. After this, a search
    // by object name finds it only under the new name.
    cmb_Navigation->setObjectName(QStringLiteral("cmb_Navigation"));
    ui::place(cmb_Navigation, 120, 690, 5280, 315);
    // The lefts go up by 1350, the width of 1230 and a gap of 120. The buttons stand in the order
    // First, Next, Prev, Last.
    const std::pair<QPushButton*, int> moves[] = {
        {cmd_First, 120}, {cmd_Next, 1470}, {cmd_Prev, 2820}, {cmd_Last, 4170}};
    for (auto [b, left] : moves)
        ui::place(b, left, 180, 1230, 405);
    ui::place(cmd_Add, 5880, 180, 1560, 405);
    ui::place(cmd_Delete, 5880, 720, 1560, 405);
    auto button = [](QWidget* parent, const char* name, const char* caption, int left, int top,
                     int width) {
        auto* b = ui::addControl<QPushButton>(parent, QString::fromLatin1(name), left, top, width,
                                              405, QString::fromUtf8(caption));
        // Within a dialog Qt lets an auto-default button answer the Enter key; Enter is wanted
        // here for moving from box to box.
        b->setAutoDefault(false);
        return b;
    };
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
    // The user can type into the box to find a family, but NoInsert keeps typed text from becoming
    // a row, so the rows come from the readers alone.
    cmb_Family_Names->setEditable(true);
    cmb_Family_Names->setInsertPolicy(QComboBox::NoInsert);
    // Every pupil and every family: read when first needed, not on opening.
    navigationList_ =
        new screenkit::OnDemandList(cmb_Navigation, [this] { return readNavigationList(); });
    familyList_ =
        new screenkit::OnDemandList(cmb_Family_Names, [this] { return readFamilyList(); });
    // Both begin with the family name, in the order of family names.
    navigationList_->readFromKey([this](const QString& key) { return readNavigationList(key); });
    // One reader serves three calls: without arguments for the list, with a key to start from a
    // name, and with an empty key and an id to start from that row.
    familyList_->readFromKey([this](const QString& key) { return readFamilyList(key); });
    // F4 opens either on the row the screen shows, read from its place.
    navigationList_->readFromPlace(
        [this](std::int32_t id) { return readNavigationList(QString(), id); });
    familyList_->readFromPlace([this](std::int32_t id) { return readFamilyList(QString(), id); });
}

void frm_Pupil::buildFamilyTab(QWidget* page) {
    // Two columns of label and box: L, LW and F are the left one's label left, label width and box
    // left; R, RW and RF the right one's. The wide boxes end where the right column does, 1800 +
    // 7200 = 6840 + 2160 = 9000, and a box sharing a row with the right column must end before
    // 5520, as the 3480 wide ones do at 5280.
    constexpr int L = 120, LW = 1660, F = 1800, R = 5520, RW = 1200, RF = 6840;
    txt_Address = addBox(page, "txt_Address", "Family_Address", "Address :", L, LW, F, 120, 7200);
    // The empty label leaves this as a second line under the address, with no QLabel of its own.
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
    // The same scheme as on the family tab, with other measures: the left boxes end at 2100 + 3000
    // = 5100, just short of the right labels at 5160.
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
    // The final 0 leaves the length open; what is typed is judged by dateCheck when the box is
    // validated.
    txt_BirthDate = addBox(page, "txt_BirthDate", "Pupil_Birthdate", "Date of Birth :", R, RW, RF,
                           120, 2400, 0);
    ui::addControl<QLabel>(page, QStringLiteral("lbl_Age"), R, 510, RW, 285, QStringLiteral("Age"));
    // The age boxes have no column and are read-only below, so they only display. Their labels are
    // made separately because the words stand to the right of the boxes too.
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
    // The two radio buttons exclude each other only because they share this page as parent; moving
    // one into another container would let both be checked.
    Opt_Male = ui::addControl<QRadioButton>(page, QStringLiteral("Opt_Male"), RF, 1590, 1080, 285,
                                            QStringLiteral("Male"));
    Opt_Female = ui::addControl<QRadioButton>(page, QStringLiteral("Opt_Female"), RF + 1200, 1590,
                                              1200, 285, QStringLiteral("Female"));
    // setChecked does not emit clicked, so gender_Click is not run by this.
    Opt_Female->setChecked(true);
    Chk_Hidden = ui::addControl<QCheckBox>(page, QStringLiteral("Chk_Hidden"), RF, 1950, 1560, 285,
                                           QStringLiteral("Hidden?"));
    // The hidden box carries the stored gender between the record and the buttons: it is bound to
    // Pupil_Gender, and its textChanged runs txt_Gender_Change. It takes a single character.
    txt_Gender = addBox(page, "txt_Gender", "Pupil_Gender", "", 0, 0, RF, 2310, 360, 1);
    txt_Gender->hide();
}

void frm_Pupil::buildCoursesTab(QWidget* page) {
    ui::addControl<QLabel>(page, QStringLiteral("lbl_Courses_Added"), 120, 120, 3000, 285,
                           QStringLiteral("Available Courses :"));
    lst_Courses_Added = ui::addControl<QListWidget>(page, QStringLiteral("lst_Courses_Added"), 120,
                                                    420, 3000, 2760);
    QAbstractItemModel* courses = lst_Courses_Added->model();
    // courseTicked_ is worked out from the list, so it is dropped whenever the list's model
    // reports a change. Ticking a course arrives as dataChanged and clearing the list as
    // modelReset; without one of these connections a stale answer could outlive the rows it came
    // from.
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
    // This is the one grid given its columns here; the exams, festivals and accounts grids are
    // only given their source.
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
    // The four references share the label above them, at steps of 360 for boxes 315 high. That
    // label already has the name lbl_Ref, so giving txt_Ref a label through addBox would make a
    // second object of the same name.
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
    // Set before the handlers are connected, and setChecked emits no clicked in any case, so
    // chk_Show_Outstanding_Click does not run on opening.
    chk_Show_Outstanding->setChecked(true);
    chk_Show_Outstanding->setStyleSheet(QStringLiteral("QCheckBox { padding: 0px; }"));
    // The empty first entry keeps the numbering from 1, as in cmd_Invoice_Receipt, whose element 0
    // is not set here. The same number goes into the object name and to cmd_Invoice_Receipt_Click;
    // the tops come to 840 and 1380.
    const char* const captions[] = {"", "View Invoice", "Make Payment"};
    for (int i = 1; i <= 2; ++i) {
        cmd_Invoice_Receipt[std::size_t(i)] =
            ui::addControl<QPushButton>(page, QStringLiteral("cmd_Invoice_Receipt_%1").arg(i), 6360,
                                        300 + 540 * i, 2400, 405, QString::fromLatin1(captions[i]));
        cmd_Invoice_Receipt[std::size_t(i)]->setAutoDefault(false);
    }
}

void frm_Pupil::buildSizesTab(QWidget* page) {
    // The three arrays are indexed by SizePlace::column. Each box starts 60 after its label ends,
    // for instance 120 + 1560 + 60 = 1740.
    constexpr int LabelLeft[] = {120, 3120, 6120};
    constexpr int LabelWidth[] = {1560, 1560, 1680};
    constexpr int BoxLeft[] = {1740, 4740, 7860};
    int dress = 0;
    for (int i = 0; i < SizeBoxes; ++i) {
        const SizePlace at = SizePlaces[i];
        const int top = 120 + at.row * 345;
        int labelLeft = LabelLeft[at.column], boxLeft = BoxLeft[at.column], width = 1140,
            labelWidth = LabelWidth[at.column];
        // The first row breaks the columns. Box 0 is wider and ends at 1740 + 1380 = 3120, where
        // the second column's labels begin, so box 1 has its label moved to 3300. Box 1 then runs
        // from 4200 to 9120 across the second and third columns, which is why no box has the place
        // {2, 0}.
        if (i == 0) {
            width = 1380;
        } else if (i == 1) {
            labelLeft = 3300;
            labelWidth = 840;
            boxLeft = 4200;
            width = 4920;
        }
        // From box 20 on the labels take another series of names and are kept in DressLabels: box
        // 20 has Label44 in DressLabels[0], box 21 Label45 in DressLabels[1]. The counter must go
        // up only after the name has been built from it.
        const bool isDress = i >= 20;
        const QString labelName = isDress ? QStringLiteral("Label%1").arg(44 + dress)
                                          : QStringLiteral("lbl_TextArr_%1").arg(i);
        auto* label = ui::addControl<QLabel>(page, labelName, labelLeft, top + 30, labelWidth, 285,
                                             QString::fromUtf8(SizeRows[i].label));
        if (isDress)
            DressLabels[std::size_t(dress++)] = label;
        auto* box = ui::addControl<QLineEdit>(page, QStringLiteral("TextArr_%1").arg(i), boxLeft,
                                              top, width, 315);
        // Boxes 0 and 1, the date and the notes, are given no limit here.
        if (i >= 2)
            ui::setMaxCharacters(box, 255);
        // A measurement shows as the office's locale writes numbers, and so
        // reads back as the value stored.
        data_Sizes->bind(box, QString::fromLatin1(SizeRows[i].column),
                         SizeRows[i].kind == people::pupilsizes::SizeKind::Number
                             ? QStringLiteral("General Number")
                             : QString());
        // The position is what sizeCheck is later given, so it has to stay the index of the
        // SizeRows entry the box was bound from.
        TextArr[std::size_t(i)] = box;
    }
}

void frm_Pupil::connectHandlers() {
    // The sources are held as plain QObject pointers, and grid tells the loop which class to cast
    // each back to. A wrong flag would still compile, but the static_cast would then be undefined
    // behaviour.
    const struct {
        QObject* source;
        const char* message;
        bool grid;
    } errors[] = {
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
        // Copied into a QString that the handler captures by value, because the table is local and
        // gone by the time an error is signalled.
        const QString message = QString::fromLatin1(e.message);
        // Reports the message and answers vbDataErrContinue; the error number is not used.
        // Response is written without a test, so the signal must pass a valid pointer.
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

    connect(cmd_Add_Family, &QPushButton::clicked, this, [this] { cmd_Add_Family_Click(); });
    connect(cmd_Reg_Delete, &QPushButton::clicked, this, [this] { cmd_Reg_Delete_Click(); });
    // The number is captured by value; a reference to the loop variable would dangle once the loop
    // has ended.
    for (int i = 1; i <= 2; ++i)
        connect(cmd_Invoice_Receipt[std::size_t(i)], &QPushButton::clicked, this,
                [this, i] { cmd_Invoice_Receipt_Click(i); });
    connect(chk_Show_Outstanding, &QCheckBox::clicked, this,
            [this] { chk_Show_Outstanding_Click(); });
    // activated comes only from a choice by the user, even of the row already shown, so filling
    // the list or setting its row from code does not change the pupil's family.
    connect(cmb_Family_Names, qOverload<int>(&QComboBox::activated), this,
            [this] { cmb_Family_Names_Click(); });

    // KeyAscii is passed by reference, so Glob_Enter_To_Tab can alter the key the box goes on to
    // handle.
    auto enterAsTab = [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); };
    for (QLineEdit* box : familyDetailBoxes_) {
        // The marker is the last family box in the tab order. Enter (13) brings the pupil's page
        // up first, because Qt gives no focus to a box on a hidden page and the move onwards would
        // otherwise miss txt_Alt_Surname.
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
                // Put into capitals before the check, so that Check_lostfocus_Family sees the text
                // as it will stand: "ab1 2cd" becomes "AB1 2CD".
                txt_Post_Code->setText(txt_Post_Code->text().toUpper());
                Check_lostfocus_Family(txt_Post_Code);
            });
        } else {
            ui::onLostFocus(box, [this, box] { Check_lostfocus_Family(box); });
        }
    }
    ui::onKeyPress(txt_Family_Name,
                   [this](short& KeyAscii) { txt_Family_Name_KeyPress(KeyAscii); });
    // The two flags have opposite senses: the validate procedure answers true for a good name,
    // while Cancel true holds the user in the box. Since valid starts as false, a procedure that
    // returns without setting it counts as a refusal.
    ui::onValidate(txt_Family_Name, [this](bool& Cancel) {
        bool valid = false;
        txt_family_name_Validate(valid);
        Cancel = !valid;
    });
    ui::onLostFocus(txt_Family_Name, [this] { txt_Family_Name_LostFocus(); });
    // Hidden, txt_Gender never gains or loses the focus, so it would get nothing from these
    // handlers; it is followed by textChanged further down.
    for (QLineEdit* box : pupilBoxes_) {
        if (box == txt_Gender)
            continue;
        ui::onKeyPress(box, enterAsTab);
        ui::onLostFocus(box, [this, box] { Check_lostfocus_Pupil(box); });
    }
    // An addition to the key and focus handlers both date boxes were given in the loop above.
    // dateCheck sets Cancel itself, so nothing is turned round here.
    ui::onValidate(txt_BirthDate, [this](bool& Cancel) {
        dateCheck(txt_BirthDate, QStringLiteral("The birthdate is in the future! OK?"), true,
                  Cancel);
    });
    ui::onValidate(txt_StartDate, [this](bool& Cancel) {
        dateCheck(txt_StartDate, QStringLiteral("The Startdate is in the future! OK?"), false,
                  Cancel);
    });
    // textChanged fires for changes made by code too, so moving to another pupil runs this. The
    // buttons use clicked, which setChecked does not emit; setting them from code therefore does
    // not come back through gender_Click.
    connect(txt_Gender, &QLineEdit::textChanged, this, [this] { txt_Gender_Change(); });
    connect(Opt_Male, &QRadioButton::clicked, this, [this] { gender_Click(Opt_Male); });
    connect(Opt_Female, &QRadioButton::clicked, this, [this] { gender_Click(Opt_Female); });
    connect(Chk_Hidden, &QCheckBox::clicked, this, [this] { gender_Click(Chk_Hidden); });
    for (int i = 0; i < SizeBoxes; ++i) {
        QLineEdit* box = TextArr[std::size_t(i)];
        ui::onKeyPress(box, enterAsTab);
        // The check is given the index, not the box, since the index also leads to the entry in
        // SizeRows.
        ui::onValidate(box, [this, i](bool& Cancel) { sizeCheck(i, Cancel); });
        ui::onLostFocus(box, [this, box] { Check_lostfocus_Sizes(box); });
    }
}

void frm_Pupil::setTabOrder() {
    // Only controls that can be reached belong here: the hidden id and gender boxes and the status
    // box are left out. The position in the list alone decides the order, so a new control needs a
    // place in it.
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
    // Added by index, so within the Sizes tab the Tab key runs down the columns for boxes 2 to 16,
    // not across the rows.
    for (QLineEdit* box : TextArr)
        order << box;
    // Qt links two widgets at a time, so the pairs must be set from first to last, each starting
    // where the one before ended. A control listed twice would be moved to its later place and
    // break the chain.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
