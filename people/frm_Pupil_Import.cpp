/*
 * Imports pupils and their families from a chosen file. cmd_Add_Click reads the file, puts one
 * record after another into the shared Value array, and Import_Record checks that record and
 * stores it in a transaction of its own. The checking and storing steps read Value by position, so
 * it must stay on one record until Import_Record returns. A pupil found by first name and family
 * name has the record's non-blank values written over the stored ones; otherwise the family is
 * inserted or joined and the pupil added to it. Import_Cancelled is the common stop signal, set by
 * the buttons, the prompts and unexpected errors and tested between records.
 */
#include "people/frm_Pupil_Import.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/frm_Select_File.h"
#include "frame/frm_auditlog.h"
#include "frame/screenparts.h"
#include "frame/screenregistry.h"
#include "people/pupilrules.h"
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/ui/colours.h"
#include "platform/ui/ending.h"
#include "platform/ui/files.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/screen.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <memory>
#include <optional>
#include <span>

BREVALTO_REGISTER_SCREEN(frm_Pupil_Import);

namespace {

// Passed as the module name with the error reports and log entries made here.
const QString Module = QStringLiteral("fpupimp");
const QString CrLf = QStringLiteral("\r\n");
// How many of the lines that do not end a record are named in the warning.
constexpr int MisalignedLinesNamed = 10;

// A value's box: its position in the record, its name and, for the boxes
// shown with the details, the index of its caption in lbl_Array (-1: none
// of its own).
struct ValueBox {
    int position;
    const char* name;
    int label;
};

// The place in this list is the caption's index in lbl_Array, and the constructor refers to it by
// number: 9, "Official References", stands beside the first row of reference boxes. An entry put
// in the middle shifts the indexes after it, so the numbers in the constructor must move too.
const char* const LabelCaptions[] = {
    "Alternative Surname", "Date of Birth", "Gender",    "Pupil Marker", "Medical Info",
    "Special Needs",       "E-mail",        "Ethnicity", "Pupil Notes",  "Official References",
    "Start Date",          "Registration",  "Address 1", "Address 2",    "Address 3",
    "Address 4",           "Post Code",     "Phone 1",   "Phone 2",      "Family Notes",
    "Family Marker",       "Write to"};

// A column the update of an existing pupil or family writes when the
// record's value at that position is not blank.
struct UpdateColumn {
    // Counted from 1, like the index into Value.
    int position;
    const char* column;
    // Named in the error message when building this column's value fails.
    const char* step;
    // True sends the text through people::dateValue and declares the parameter as DateTime instead
    // of Text.
    bool date;
};

// The family name is left out because it is one of the two values the existing pupil was found by.
// The order here is the order in which buildUpdate numbers the parameters.
const UpdateColumn FamilyUpdates[] = {
    {18, "Family_Address", "Family Address", false},
    {19, "Family_Address2", "Family Address2", false},
    {20, "Family_Address3", "Family Address3", false},
    {21, "Family_Address4", "Family Address4", false},
    {23, "Family_Phone_1", "Family Phone 1", false},
    {24, "Family_Phone_2", "Family Phone 2", false},
    {22, "Family_PostCode", "Family Postcode", false},
    {25, "Family_Notes", "Family Notes", false},
    {26, "Family_Marker", "Family Markers", false},
    {27, "Family_Correspondence", "Family Correspondence", false},
};

// Positions 1 and 3 are not listed, so the first name and the surname of a pupil already held stay
// as stored.
const UpdateColumn PupilUpdates[] = {
    {4, "Pupil_Birthdate", "Pupil Birthdate", true},
    {16, "Pupil_Startdate", "Pupil Start Date", true},
    {12, "Pupil_Ref_Num", "Pupil Reference 1", false},
    {13, "Pupil_Ref_Num2", "Pupil Reference 2", false},
    {14, "Pupil_Ref_Num3", "Pupil Reference 3", false},
    {15, "Pupil_Ref_Num4", "Pupil Reference 4", false},
    {6, "Pupil_Marker", "Pupil Marker", false},
    {7, "Pupil_Medical", "Pupil Medical", false},
    {8, "Pupil_Special_Needs", "Pupil Special", false},
    {9, "Pupil_E_Mail", "Pupil E-mail", false},
    {11, "Pupil_Notes", "Pupil Notes", false},
    {10, "Pupil_Ethnicity", "Pupil Ethnicity", false},
    {17, "Pupil_Regn_Fee", "Pupil Registration ", false},
    {5, "Pupil_Gender", "Pupil Gender", false},
};

// A parameter of a stored insert and the record position it takes.
struct InsertParameter {
    // Must match the parameter name declared in the stored query, which is where the value is
    // bound.
    const char* parameter;
    int position;
    const char* step;
};

// Covers blank values as well: the query object is kept from record to record, so each of these
// parameters is set anew and nothing is left over from the family before.
const InsertParameter FamilyInsert[] = {
    {"F_Name", 2, "Family Name"},
    {"F_Address", 18, "Family Address"},
    {"F_Address2", 19, "Family Address2"},
    {"F_Address3", 20, "Family Address3"},
    {"F_Address4", 21, "Family Address4"},
    {"F_Phone_1", 23, "Family Phone 1"},
    {"F_Phone_2", 24, "Family Phone 2"},
    {"F_Postcode", 22, "Family Postcode"},
    {"F_Notes", 25, "Family Notes"},
    {"F_Marker", 26, "Family Markers"},
    {"F_Correspondence", 27, "Family Correspondence"},
};

// The two dates and the family's id are not in this list; Add_New_Pupil sets those three itself,
// since they are not plain text taken from the record.
const InsertParameter PupilInsert[] = {
    {"P_FirstName", 1, "First Name"},    {"P_Surname", 3, "Surname"},
    {"P_Ref1", 12, "Pupil Reference 1"}, {"P_Ref2", 13, "Pupil Reference 2"},
    {"P_Ref3", 14, "Pupil Reference 3"}, {"P_Ref4", 15, "Pupil Reference 4"},
    {"P_Marker", 6, "Pupil Marker"},     {"P_Medical", 7, "Pupil Medical"},
    {"P_Special", 8, "Pupil Special"},   {"P_E_Mail", 9, "Pupil E-mail"},
    {"P_Notes", 11, "Pupil Notes"},      {"P_Regn_Fee", 17, "Pupil Registration "},
    {"P_Gender", 5, "Pupil Gender"},     {"P_Ethn", 10, "Pupil Ethnicity"},
};

// The text columns the values go into, with the names the screen gives
// them, for refusing a value longer than its column holds. The dates are
// refused as dates and the gender as a gender.
using TextField = frm_Pupil_Import::TextField;

// The address of an entry is its key in Statements::fieldSize, so valuesFit must be given these
// arrays themselves and not copies of them.
const TextField FamilyFields[] = {
    {2, "Families", "Family_Name", "Family Name"},
    {18, "Families", "Family_Address", "Address 1"},
    {19, "Families", "Family_Address2", "Address 2"},
    {20, "Families", "Family_Address3", "Address 3"},
    {21, "Families", "Family_Address4", "Address 4"},
    {22, "Families", "Family_PostCode", "Post Code"},
    {23, "Families", "Family_Phone_1", "Phone 1"},
    {24, "Families", "Family_Phone_2", "Phone 2"},
    {25, "Families", "Family_Notes", "Family Notes"},
    {26, "Families", "Family_Marker", "Family Marker"},
    {27, "Families", "Family_Correspondence", "Write to"},
};

// Together with FamilyFields this covers positions 1 to 27 except 4, 5 and 16, the two dates and
// the gender, which fieldName names separately.
const TextField PupilFields[] = {
    {1, "Pupils", "Pupil_FirstName", "Pupil First Name"},
    {3, "Pupils", "Pupil_SurName", "Alternative Surname"},
    {6, "Pupils", "Pupil_Marker", "Pupil Marker"},
    {7, "Pupils", "Pupil_Medical", "Medical Info"},
    {8, "Pupils", "Pupil_Special_Needs", "Special Needs"},
    {9, "Pupils", "Pupil_E_Mail", "E-mail"},
    {10, "Pupils", "Pupil_Ethnicity", "Ethnicity"},
    {11, "Pupils", "Pupil_Notes", "Pupil Notes"},
    {12, "Pupils", "Pupil_Ref_Num", "Official Reference 1"},
    {13, "Pupils", "Pupil_Ref_Num2", "Official Reference 2"},
    {14, "Pupils", "Pupil_Ref_Num3", "Official Reference 3"},
    {15, "Pupils", "Pupil_Ref_Num4", "Official Reference 4"},
    {17, "Pupils", "Pupil_Regn_Fee", "Registration"},
};

// The name the screen gives the value at a position of a record.
QString fieldName(int position) {
    // Looks through both field tables first, so a message uses the same name whether a value is
    // too long or holds an unreadable character.
    for (const std::span<const TextField> fields :
         {std::span<const TextField>(FamilyFields), std::span<const TextField>(PupilFields)})
        for (const TextField& f : fields)
            if (f.position == position)
                return QLatin1String(f.name);
    // Reached for the positions in neither table: 4, 5 and 16. The default stands for 16, so a
    // further position added to the record needs a table entry or a case here, or it would be
    // called "Start Date".
    switch (position) {
    case 4:
        return QStringLiteral("Date of Birth");
    case 5:
        return QStringLiteral("Gender");
    default:
        return QStringLiteral("Start Date");
    }
}

// How many characters of a value from the file a message or the log shows:
// a value may be a whole megabyte.
constexpr qsizetype ValueShown = 40;

// A value of 40 characters comes back whole; one of 41 comes back as its first 40 and three dots.
QString cut(const QString& value) {
    if (value.size() <= ValueShown)
        return value;
    return value.left(ValueShown) + QStringLiteral("...");
}

// How often, at most, a run lets the screen paint and hear its buttons (ms).
constexpr qint64 EventsInterval = 100;
// The positions of the values shown with the run's progress.
constexpr int InHandPositions[] = {1, 2, 4, 16};

// How many of the records read as Windows-1252 are named.
constexpr int WindowsRecordsNamed = 10;

} // namespace

// The statements of a run: read once, kept while the screen is open.
struct frm_Pupil_Import::Statements {
    // Null until lookUpPupil builds it for the first record of the run that passes its checks.
    std::unique_ptr<db::QueryDef> lookup;
    // Empty until storedQuery fetches them, so a run that only updates pupils already held does
    // not fetch the inserts.
    std::optional<db::QueryDef> insertFamily, findFamily, insertPupil;
    // Records with the same columns filled give the same statement text and so share one query; a
    // file with evenly filled columns needs very few.
    QHash<QString, db::QueryDef> updates;   // by their text
    // Filled for both tables at the first question, by columnSize.
    QHash<QString, int> sizes;              // "table.column": characters it holds
    // Saves valuesFit the search through sizes for each value of each record.
    QHash<const TextField*, int> fieldSize; // sizes as each field found them
    // The record's dates as read (birth, start): reading a date tries one
    // form after another, and the checks and the insert want the same value.
    struct ReadDate {
        // The text that value was read from; a different text in the record makes recordDate read
        // again.
        QString text;
        db::Value value;
        // Needed because an unused slot's text is empty and would match a blank date, so that its
        // unset value would be returned without people::dateValue having been asked.
        bool read = false;
    };
    // Slot 0 holds the birth date (position 4), slot 1 the start date (position 16).
    std::array<ReadDate, 2> dates;
};

// Builds the controls and ties each value box to its position in the record. The Statements made
// here is empty and is replaced at the start of each run.
frm_Pupil_Import::frm_Pupil_Import()
    : ui::Screen(QStringLiteral("frm_Pupil_Import")), statements_(new Statements) {
    setWindowTitle(QStringLiteral("Import Pupil Details"));
    ui::place(this, 0, 0, 9600, 7200);
    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_view_log =
        ui::addMenuEntry(menuBar(), QStringLiteral("mnu_view_log"), QStringLiteral("&View Log"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    ui::addControl<QLabel>(this, QStringLiteral("lbl_File_Name"), 120, 180, 1140, 285,
                           QStringLiteral("File Name :"));
    txt_File_Name =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_File_Name"), 1320, 150, 5460, 315);
    cmd_Select = ui::addControl<QPushButton>(this, QStringLiteral("cmd_Select"), 6900, 105, 1440,
                                             405, QStringLiteral("Display &Files"));
    cmd_Add = ui::addControl<QPushButton>(this, QStringLiteral("cmd_Add"), 6900, 600, 1440, 405,
                                          QStringLiteral("&Add Pupils"));
    cmd_Cancel = ui::addControl<QPushButton>(this, QStringLiteral("cmd_Cancel"), 8400, 600, 1080,
                                             405, QStringLiteral("&Cancel"));
    for (QPushButton* b : {cmd_Select, cmd_Add, cmd_Cancel})
        b->setAutoDefault(false);

    // The captions are only created here; caption() gives each its place further down. One that is
    // never placed would stay at its default position over the other controls.
    for (int i = 0; i < int(std::size(LabelCaptions)); ++i) {
        auto* label = new QLabel(QString::fromLatin1(LabelCaptions[i]), this);
        label->setObjectName(QStringLiteral("lbl_Array_%1").arg(i));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lbl_Array << label;
    }
    // Makes a read-only box and enters it in ValueBoxes under its record position. Show_Record
    // writes to every position from 1 to Values, so each of them must get a box here.
    const auto box = [this](int position, const char* name, int left, int top, int width) {
        QLineEdit* b =
            ui::addControl<QLineEdit>(this, QString::fromLatin1(name), left, top, width, 315);
        b->setReadOnly(true);
        ValueBoxes[std::size_t(position)] = b;
        return b;
    };
    const auto caption = [this](int label, int left, int top, int width) {
        ui::place(lbl_Array[label], left, top, width, 285);
    };
    // The name and the dates of the record in hand, always shown.
    ui::addControl<QLabel>(this, QStringLiteral("lbl_First_Name"), 120, 690, 1740, 285,
                           QStringLiteral("Pupil First Name :"));
    // The boxes for positions 1, 2, 4 and 16 are not added to detailWidgets_, so they stay visible
    // while the details are hidden; they are the four that InHandPositions refreshes during a run.
    txt_First_Name = box(1, "txt_First_Name", 1920, 660, 1860);
    ui::addControl<QLabel>(this, QStringLiteral("lbl_Family_Name"), 3900, 690, 1380, 285,
                           QStringLiteral("Family Name"));
    txt_Family_Name = box(2, "txt_Family_Name", 5340, 660, 1440);
    caption(1, 120, 1110, 1740);
    txt_BirthDate = box(4, "txt_BirthDate", 1920, 1080, 1860);
    caption(10, 3900, 1110, 1380);
    txt_StartDate = box(16, "txt_StartDate", 5340, 1080, 1440);

    // The details: the pupil's at the left, the family's at the right.
    constexpr int Top = 1560, Step = 390, LabelWidth = 1860, LeftBox = 2040, LeftWidth = 2580;
    constexpr int RightLabel = 4740, RightBox = 6480, RightWidth = 3000;
    const struct {
        int position;
        const char* name;
        int label; // -1: beside the box before it
    } pupil[] = {{3, "txt_Alt_Surname", 0}, {5, "txt_Gender", 2},       {6, "txt_P_Marker", 3},
                 {7, "txt_Medical", 4},     {8, "txt_Special", 5},      {9, "txt_E_Mail", 6},
                 {10, "txt_Ethnicity", 7},  {11, "txt_Pupil_Notes", 8}, {12, "txt_Ref1", 9},
                 {14, "txt_Ref3", -1},      {17, "txt_Regn_Fee", 11}};
    // Both columns place row n at Top + n * Step. The pupil's eleventh row starts at 1560 + 10 *
    // 390 = 5460 and its box ends at 5775, clear of the status frame at 6000; there is no room for
    // a twelfth.
    int row = 0;
    for (const auto& p : pupil) {
        const int top = Top + row * Step;
        if (p.label >= 0)
            caption(p.label, 60, top + 30, LabelWidth);
        // The references stand two to a row: 12 beside 13 and 14 beside 15. Two boxes of 1260 with
        // a gap of 60 between them fill the 2580 of an ordinary box, which is why the second
        // starts at LeftBox + 1320.
        const bool refs = p.position == 12 || p.position == 14;
        detailWidgets_ << box(p.position, p.name, LeftBox, top, refs ? 1260 : LeftWidth);
        if (refs)
            detailWidgets_ << box(p.position + 1, p.position == 12 ? "txt_Ref2" : "txt_Ref4",
                                  LeftBox + 1320, top, 1260);
        ++row;
    }
    const struct {
        int position;
        const char* name;
        int label;
    } family[] = {{18, "txt_Address", 12},       {19, "txt_Address2", 13}, {20, "txt_Address3", 14},
                  {21, "txt_Address4", 15},      {22, "txt_PostCode", 16}, {23, "txt_Phone_1", 17},
                  {24, "txt_Phone_2", 18},       {25, "txt_Notes", 19},    {26, "txt_F_Marker", 20},
                  {27, "txt_Correspondence", 21}};
    // Starts again at the top, so the family's rows line up with the pupil's.
    row = 0;
    for (const auto& f : family) {
        const int top = Top + row * Step;
        // The width comes to 6480 - 4740 - 120 = 1620, which leaves a gap of 120 before the box.
        caption(f.label, RightLabel, top + 30, RightBox - RightLabel - 120);
        detailWidgets_ << box(f.position, f.name, RightBox, top, RightWidth);
        ++row;
    }

    frame_status = ui::addControl<QGroupBox>(this, QStringLiteral("frame_status"), 120, 6000, 9360,
                                             780, QStringLiteral("Status Message"));
    txt_Status =
        ui::addControl<QLineEdit>(frame_status, QStringLiteral("txt_Status"), 120, 300, 9120, 345);
    txt_Status->setReadOnly(true);
    txt_Status->setFocusPolicy(Qt::NoFocus);

    connect(cmd_Select, &QPushButton::clicked, this, [this] { cmd_Select_Click(); });
    connect(cmd_Add, &QPushButton::clicked, this, [this] { cmd_Add_Click(); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_view_log, &QAction::triggered, this, [this] { mnu_view_log_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

// Defined here and not in the header because destroying statements_ needs the complete Statements
// type.
frm_Pupil_Import::~frm_Pupil_Import() = default;

// Puts the screen in its resting state: no run in progress, and the details hidden until
// Show_Record has a whole record to display.
void frm_Pupil_Import::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    ui::setBackColour(frame_status, Glob_Form_BackColour);
    txt_Status->clear();
    Show_Details(false);
    Import_Cancelled = false;
    Header_Record = false;
    Import_Processing = false;
}

// Can arrive in the middle of a run, since cmd_Add_Click lets events through between records. What
// happens then depends on who asks for the unload.
void frm_Pupil_Import::Form_QueryUnload(int& Cancel, int UnloadMode) {
    if (!Import_Processing) {
        frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
        return;
    }
    // The run is inside this screen's own handler: the close box waits for
    // it as Exit does; the program's own unload stops it after the record
    // in hand.
    if (UnloadMode == ui::UnloadFromCloseBox) {
        // Refuses the close; mnu_Exit_Click then only tells the user to press Cancel, because
        // Import_Processing is still set.
        Cancel = 1;
        mnu_Exit_Click();
    } else {
        // Cancel is left as it came, so the unload is not refused; the loop ends at its next test
        // of the flag.
        Import_Cancelled = true;
    }
}

void frm_Pupil_Import::Show_Details(bool Visible) {
    for (QWidget* w : detailWidgets_)
        w->setVisible(Visible);
    for (QLabel* l : lbl_Array)
        l->setVisible(Visible);
}

// Fills all the boxes straight from Value and reveals the details, for the moments when the user
// has to judge the whole record. During the run showRecordInHand fills just four boxes, from a
// copy.
void frm_Pupil_Import::Show_Record() {
    for (int p = 1; p <= Values; ++p)
        ValueBoxes[std::size_t(p)]->setText(Value[std::size_t(p)]);
    Show_Details(true);
}

// For messages only. Each part is cut on its own, so a misread file with a huge value in a name
// column still gives a readable message.
QString frm_Pupil_Import::pupilName() const {
    return cut(Value[1]) + QLatin1Char(' ') + cut(Value[3]);
}

// Fetches the query at its first use and hands out the one held from then on. The reference points
// into statements_, which the next run replaces, so it must not be kept beyond the run. A failure
// to fetch is thrown to the caller, whose step text then names it.
db::QueryDef& frm_Pupil_Import::storedQuery(std::optional<db::QueryDef>& held, const char* name) {
    if (!held)
        held = DB_Database->queryDef(QLatin1String(name));
    return *held;
}

// Accepts positions 4 and 16; anything but 4 is taken for the start date's slot. The text is
// compared, not the record number, so Add_New_Pupil gets the value Validate_Pupil accepted without
// a second reading, and a following record with the same date reuses it as well.
db::Value frm_Pupil_Import::recordDate(int position) {
    Statements::ReadDate& d = statements_->dates[position == 4 ? 0 : 1];
    const QString& text = Value[std::size_t(position)];
    if (!d.read || d.text != text) {
        d.value = people::dateValue(text);
        d.text = text;
        d.read = true;
    }
    return d.value;
}

// Returns 0 for a column that is not found, which valuesFit takes as no limit. The database is
// asked for its table definitions once a run, at the first call.
int frm_Pupil_Import::columnSize(const char* table, const char* column) {
    const QString key = QLatin1String(table) + QLatin1Char('.') + QLatin1String(column);
    if (statements_->sizes.isEmpty()) {
        for (const char* t : {"Families", "Pupils"}) {
            for (const db::FieldInfo& f : DB_Database->tableDef(QLatin1String(t)).fields)
                statements_->sizes.insert(QLatin1String(t) + QLatin1Char('.') + f.name, f.size);
        }
    }
    // Goes through the entries one by one because the hash compares keys by case, while the
    // spelling of a column here may differ in case from the database's.
    for (auto it = statements_->sizes.cbegin(); it != statements_->sizes.cend(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return 0;
}

// Stops at the first value that is too long, so a record gives one message even if several do not
// fit. With a size of 50, a value of 50 characters passes and one of 51 is refused.
bool frm_Pupil_Import::valuesFit(std::span<const TextField> fields) {
    for (const TextField& f : fields) {
        const qsizetype length = ui::characterCount(Value[std::size_t(f.position)]);
        // Looked up by the table entry's address; columnSize is asked only when this field has not
        // been met before in the run.
        auto known = statements_->fieldSize.constFind(&f);
        if (known == statements_->fieldSize.cend())
            known = statements_->fieldSize.insert(&f, columnSize(f.table, f.column));
        const int size = known.value();
        // A size of 0 means that no limit is known, so the value is let through.
        if (size > 0 && length > size) {
            Report_Import_Error(QStringLiteral("%1 is %2 characters long; it can hold at most %3")
                                    .arg(QLatin1String(f.name))
                                    .arg(length)
                                    .arg(size));
            return false;
        }
    }
    return true;
}

bool frm_Pupil_Import::valuesReadable() {
    for (int p = 1; p <= Values; ++p) {
        const QString& value = Value[std::size_t(p)];
        const qsizetype at = ui::unreadableCharacterAt(value);
        if (at < 0)
            continue;
        // A quoted value may run over several lines of the file.
        const int line = valueLines_[std::size_t(p)] + int(value.first(at).count(u'\n'));
        Report_Import_Error(QStringLiteral("%1 holds %2, on line %3 of the file")
                                .arg(fieldName(p), ui::namedCharacterAt(value, at))
                                .arg(line));
        return false;
    }
    return true;
}

// Informs and logs but asks nothing: the result is true in each case and the run goes on. With 13
// such records the first ten are named, followed by "and 3 more".
bool frm_Pupil_Import::confirmWindowsRecords(const people::PupilImportFile& file) {
    const QList<int>& records = file.windowsRecords();
    if (records.isEmpty())
        return true;
    QStringList numbers;
    // The list counts records from 0; the message counts them from 1, as Import_Record_Number
    // does.
    for (int i = 0; i < records.size() && i < WindowsRecordsNamed; ++i)
        numbers << QString::number(records[i] + 1);
    QString text = QStringLiteral("In the file ") + txt_File_Name->text() +
                   QStringLiteral(" these records are not UTF-8 and were read as Windows-1252: ") +
                   numbers.join(QStringLiteral(", "));
    if (records.size() > WindowsRecordsNamed)
        text += QStringLiteral(" and %1 more").arg(records.size() - WindowsRecordsNamed);
    text +=
        CrLf + QStringLiteral("Check the accented letters of their names once they are stored.");
    ui::messageBox(text, ui::MbOkOnly | ui::MbInformation);
    Glob_Handle_Error(Err_Log_Only, text, 64, Module);
    return true;
}

// Where the storing and checking steps send an exception they caught. Unlike Report_Import_Error
// it does not ask whether to go on: it sets Import_Cancelled, so the loop ends after this record.
void frm_Pupil_Import::unexpected(const std::exception& e, const QString& message,
                                  const QString& proc) {
    // Comes first so that the boxes behind the message show the record that failed, not one drawn
    // up to 100 ms earlier.
    showRecordInHand();
    reportException(e, Err_Runtime, message, 64, Module, proc);
    Import_Cancelled = true;
}

// --- Commands ---------------------------------------------------------------------------

void frm_Pupil_Import::cmd_Select_Click() {
    // Request and answer travel through the same shared Glob_File_Select: it is filled before the
    // dialog opens, and the outcome is read from it once Show_Modal returns.
    File_Select& request = Glob_File_Select;
    // Clears what an earlier user of the shared request set, since only the first two filters are
    // filled here.
    request.Filters = {};
    request.Start_Dir = Glob_Settings.Report_Dir;
    request.Want_File = true;
    request.Existing_File = true;
    request.New_Name_Required = false;
    request.Removable_On_Drive = false;
    request.Removable_On_Dir = false;
    request.Filters[0] = {QStringLiteral("Pupil Import Files (*.") + QStringLiteral("csv") +
                              QStringLiteral(")"),
                          QStringLiteral("*.") + QStringLiteral("csv")};
    request.Filters[1] = {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
    request.Default_Ext = QStringLiteral("csv");
    ui::setMousePointer(ui::MousePointer::Hourglass);
    frm_Select_File::Show_Modal(this);
    ui::setMousePointer(ui::MousePointer::Default);
    // Cancelling the dialog also drops a file chosen before, so cmd_Add_Click will ask for one
    // again.
    if (Glob_File_Select.Cancelled)
        txt_File_Name->clear();
    else
        txt_File_Name->setText(Glob_File_Select.Result_Path);
}

// Only raises the flag. The click is heard while cmd_Add_Click lets events through, and the loop
// tests the flag between records, so a record already begun is not broken off.
void frm_Pupil_Import::cmd_Cancel_Click() {
    if (ui::messageBox(QStringLiteral("Do you wish to stop processing?"),
                       ui::MbYesNo | ui::MbQuestion, ui::AnswerYes) == ui::AnswerYes)
        Import_Cancelled = true;
}

// The run is a loop inside cmd_Add_Click on this same screen, and this handler may be called from
// within it. Leaving is refused until that loop has ended.
void frm_Pupil_Import::mnu_Exit_Click() {
    if (Import_Processing) {
        ui::messageBox(QStringLiteral("Cannot exit yet, still processing ") +
                           QStringLiteral("a file") + CrLf + QStringLiteral("Press Cancel to stop"),
                       ui::MbOkOnly);
        return;
    }
    Glob_Change_Form(this, nullptr, false);
}

void frm_Pupil_Import::mnu_view_log_Click() {
    Glob_Change_Form(this, ui::screen<frm_auditlog>(), false);
}

void frm_Pupil_Import::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextId);
}

// True means the run may go on: there are no such lines, or the user answered Yes; No is the
// default. A refusal is logged with the same text. With 14 such lines, ten are named and the text
// adds "and 4 more lines".
bool frm_Pupil_Import::confirmMisalignedLines(const people::PupilImportFile& file) {
    const QList<people::PupilImportFile::Line>& lines = file.misalignedLines();
    if (lines.isEmpty())
        return true;
    QString text = QStringLiteral("In the file ") + txt_File_Name->text() +
                   QStringLiteral(" these lines do not end a pupil of %1 values:").arg(Values) +
                   CrLf;
    for (int i = 0; i < lines.size() && i < MisalignedLinesNamed; ++i)
        text +=
            QStringLiteral("line %1 holds %2 values").arg(lines[i].number).arg(lines[i].values) +
            CrLf;
    if (lines.size() > MisalignedLinesNamed)
        text += QStringLiteral("and %1 more lines").arg(lines.size() - MisalignedLinesNamed) + CrLf;
    text += QStringLiteral("Every pupil after such a line is read from the wrong columns") +
            QStringLiteral(" unless its values go on over the lines on purpose.") + CrLf +
            QStringLiteral("Do you wish to import the file as it is?");
    const bool goOn = ui::messageBox(text, ui::MbYesNo | ui::MbExclamation | ui::MbDefaultButton2,
                                     ui::AnswerNo) == ui::AnswerYes;
    if (!goOn)
        Glob_Handle_Error(Err_Log_Only, text, 64, Module);
    return goOn;
}

// Asked for the first record only, with all its values on show. Yes marks it as a header, which
// the loop then skips; No has it imported like any other; Cancel stops the run before anything is
// stored.
void frm_Pupil_Import::headerCheck() {
    Show_Record();
    txt_Status->setText(QStringLiteral("Check that the record has been read correctly"));
    const int answer = ui::messageBox(QStringLiteral("Is this the header record?") + CrLf +
                                          QStringLiteral("Or Press Cancel to Stop processing"),
                                      ui::MbYesNoCancel, ui::AnswerCancel);
    if (answer == ui::AnswerCancel) {
        Import_Cancelled = true;
    } else {
        Header_Record = answer == ui::AnswerYes;
        // Set once the question is answered, for the records that follow; cmd_Add_Click puts the
        // normal pointer back at the end.
        ui::setMousePointer(ui::MousePointer::Hourglass);
    }
    Show_Details(false);
    txt_Status->clear();
}

// Runs the whole import inside one button handler: read the file, warn about its layout and
// encoding, then offer the records one at a time. Every way out after Import_Processing is set
// must clear it again and leave cmd_Add enabled, or the screen could neither be left nor used for
// another run.
void frm_Pupil_Import::cmd_Add_Click() {
    const QString name = txt_File_Name->text();
    if (people::blank(name)) {
        ui::messageBox(QStringLiteral("Please choose a file to read pupils from"), ui::MbOkOnly);
        return;
    }
    // The last run's outcome is not left on show over this one's.
    txt_Status->clear();
    Import_Cancelled = false;
    Import_Record_Number = 0;
    // Set before the first message of the run, because the Exit entry and the close box judge by
    // it whether they may leave.
    Import_Processing = true;
    // Statements are read afresh for each run, on the database open now.
    statements_ = std::make_unique<Statements>();
    people::PupilImportFile file;
    try {
        // The file is read completely before the first record is stored, so a file that cannot be
        // read leaves the database untouched.
        file = people::PupilImportFile::read(name);
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Cannot open file ") + name, 0, Module);
        Import_Processing = false;
        cmd_Add->setEnabled(true);
        return;
    }
    // The loop lets events through, so an enabled button could start a second run inside this one,
    // over the same Value and statements_.
    cmd_Add->setEnabled(false);
    // Misplaced line ends are told before anything is stored.
    if (!confirmMisalignedLines(file))
        Import_Cancelled = true;
    else
        confirmWindowsRecords(file);
    // Keeps the closing status lines from writing over the "abandoned" message.
    bool abandoned = false;
    // Index of the next record, from 0, while Import_Record_Number counts from 1 and includes a
    // header.
    int next = 0;
    // Counts the records handed to Import_Record, whether or not they ended up stored.
    int offered = 0;
    QElapsedTimer sinceEvents;
    while (next < file.recordCount() && !Import_Cancelled) {
        ++Import_Record_Number;
        const QStringList values = file.record(next);
        for (int p = 1; p <= Values; ++p) {
            // A short record is filled up with empty values, so nothing of the record before
            // remains in Value when Show_Record displays it.
            Value[std::size_t(p)] = p <= values.size() ? values[p - 1] : QString();
            valueLines_[std::size_t(p)] = file.lineOf(next, p);
        }
        // Moved on before the record is judged, so that next equals recordCount once the last
        // record has been taken up, whatever became of it.
        ++next;
        // A short record ends the whole run, even if the user answers Yes to "Continue?".
        // valuesReadable gives its own message when it returns false, so the user sees one message
        // and not two.
        if (values.size() < Values) {
            // Text after a Ctrl-Z that does not end the file is named as such.
            if (valuesReadable())
                Report_Import_Error(QStringLiteral("Couldn't read a full line of data in file"));
            txt_Status->setText(QStringLiteral("File ") + name + QStringLiteral(" abandoned"));
            Show_Record();
            abandoned = true;
            break;
        }
        // From the second record on the flag is cleared; a header found in the first would
        // otherwise cause all the others to be skipped.
        if (Import_Record_Number == 1)
            headerCheck();
        else
            Header_Record = false;
        if (!Import_Cancelled && !Header_Record) {
            // A copy is taken because the boxes may be drawn later than this, or not at all when
            // the next record overtakes it.
            for (std::size_t i = 0; i < std::size(InHandPositions); ++i)
                inHand_.values[i] = Value[std::size_t(InHandPositions[i])];
            inHand_.record = Import_Record_Number;
            inHand_.records = file.recordCount();
            inHand_.pending = true;
            Import_Record();
            ++offered;
        }
        // Setting and painting the boxes for every record took a quarter of
        // the run's processor time: the screen catches up, and Cancel is
        // heard, a few times a second and after the first record.
        if (!sinceEvents.isValid() || sinceEvents.hasExpired(EventsInterval)) {
            // The timer is not valid before its first start, so the first pass always draws. A run
            // that stores 50 records in 100 ms draws about one in 50.
            showRecordInHand();
            ui::doEvents();
            // Started after the events are handled, so the time they take does not count towards
            // the next interval.
            sinceEvents.start();
        }
        // Asked to end (shutdown, log-out): the records stored so far stay,
        // each whole, and the program ends now rather than after the file.
        if (ui::endingRequested())
            Import_Cancelled = true;
    }
    // Draws the last record if the interval had not run out. It has to come before the status
    // texts below, because it writes to txt_Status itself.
    showRecordInHand();
    // An import may bring in a whole school: the lists of families and
    // pupils are planned on statistics that count the rows now there.
    if (offered > 0 && DB_Database != nullptr)
        datastore::updateListStatistics(*DB_Database);
    ui::setMousePointer(ui::MousePointer::Default);
    if (!abandoned) {
        if (Import_Cancelled)
            txt_Status->setText(QStringLiteral("Import Cancelled"));
        // Tested after the cancel text and replaces it: a run stopped while on its last record has
        // taken up the whole file and reads "processed".
        if (next >= file.recordCount())
            txt_Status->setText(QStringLiteral("File ") + name + QStringLiteral(" processed"));
    }
    Import_Processing = false;
    cmd_Add->setEnabled(true);
}

// --- One record ---------------------------------------------------------------------------

void frm_Pupil_Import::showRecordInHand() {
    // Nothing is drawn twice: an error message draws the record early, and the loop's own call
    // then finds nothing pending. Before the first record is offered there is nothing to draw
    // either.
    if (!inHand_.pending)
        return;
    inHand_.pending = false;
    for (std::size_t i = 0; i < std::size(InHandPositions); ++i)
        ValueBoxes[std::size_t(InHandPositions[i])]->setText(inHand_.values[i]);
    txt_Status->setText(
        QStringLiteral("Importing record %1 of %2").arg(inHand_.record).arg(inHand_.records));
}

// For faults in the data, where the user may go on with the next record. No, the default, stops
// the run; Yes logs the text. In either case the caller returns false and the record is not
// stored. The number given counts records, header included, so it differs from the line in the
// file when values run over several lines.
void frm_Pupil_Import::Report_Import_Error(const QString& Message) {
    showRecordInHand();
    const QString text = QStringLiteral("Error detected in Import File ") + txt_File_Name->text() +
                         QStringLiteral(" at line ") + QString::number(Import_Record_Number) +
                         CrLf + Message;
    if (ui::messageBox(text + CrLf + QStringLiteral("Continue?"),
                       ui::MbYesNo | ui::MbInformation | ui::MbDefaultButton2,
                       ui::AnswerNo) != ui::AnswerYes)
        Import_Cancelled = true;
    else
        Glob_Handle_Error(Err_Log_Only, text, 64, Module);
}

// Checks first and opens the transaction afterwards, so a record refused by the checks never
// starts one. The family comes before the pupil because a new pupil needs the family's id, and
// both stand or fall together.
void frm_Pupil_Import::Import_Record() {
    if (!Validate_Family() || !Validate_Pupil())
        return;
    // Left without a commit (a failed step, a failed commit), the record's
    // transaction is rolled back, a failure of that rollback passed over:
    // the record is lost with it either way.
    std::optional<db::Transaction> transaction;
    try {
        // Held in an optional so that it can be started inside this try block and still live on to
        // the commit below.
        transaction.emplace(*DB_Workspace);
    } catch (const std::exception& e) {
        unexpected(e, QStringLiteral("Unexpected error "), QStringLiteral("Import_Record"));
        return;
    }
    std::int32_t familyId = -1, pupilId = -1;
    bool found = false;
    // A pupil that could not be looked up is not added as new: that would
    // store a second copy of a pupil already held.
    bool ok = Does_Pupil_Already_Exist(familyId, pupilId, found);
    if (ok) {
        // The && keeps the pupil from being written after the family's step has failed. For a
        // known pupil both ids come from the lookup; for a new one Add_New_Family supplies the
        // family's id.
        if (found)
            ok = Update_Old_Family(familyId) && Update_Old_Pupil(pupilId);
        else
            ok = Add_New_Family(familyId) && Add_New_Pupil(familyId);
    }
    if (!ok)
        return;
    try {
        transaction->commit();
    } catch (const std::exception& e) {
        unexpected(e, QStringLiteral("Unexpected error "), QStringLiteral("Import_Record"));
    }
}

// Refuses the record at the first fault found. It also changes Value, so it has to run before any
// step that stores or searches.
bool frm_Pupil_Import::Validate_Family() {
    try {
        if (people::blank(Value[2])) {
            Report_Import_Error(QStringLiteral("Invalid family name"));
            return false;
        }
        // Names are checked as the pupil screen checks them, which could
        // not show a pupil whose name holds a quote.
        if (people::holdsQuote(Value[2])) {
            Report_Import_Error(people::familyNameQuoteMessage());
            return false;
        }
        if (people::holdsNul(Value[2])) {
            Report_Import_Error(people::familyNameNulMessage());
            return false;
        }
        // Written back into Value because Add_New_Family searches for the family by name and first
        // address line: the search then uses this one space, not whatever blank text the file
        // held.
        if (people::blank(Value[18]))
            Value[18] = QStringLiteral(" ");
        return valuesFit(FamilyFields);
    } catch (const std::exception& e) {
        unexpected(e, QStringLiteral("Unexpected error "), QStringLiteral("Validate_Family"));
        return false;
    }
}

// Checks in order the names, unreadable characters in any value, lengths, dates and gender, and
// reports the first fault only. An empty first name is not refused; Add_New_Pupil stores it as it
// is.
bool frm_Pupil_Import::Validate_Pupil() {
    try {
        if (people::holdsQuote(Value[1])) {
            Report_Import_Error(people::firstNameQuoteMessage());
            return false;
        }
        if (people::holdsNul(Value[1]) || people::holdsNul(Value[3])) {
            Report_Import_Error(people::holdsNul(Value[1]) ? people::firstNameNulMessage()
                                                           : people::surnameNulMessage());
            return false;
        }
        if (!valuesReadable())
            return false;
        if (!valuesFit(PupilFields))
            return false;
        // people::dateValue signals failure through its result: a value that is null or still text
        // was not understood as a date.
        const auto readsAsDate = [](const db::Value& v) {
            return !v.isNull() && v.type() != db::DataType::Text;
        };
        if (!people::blank(Value[4])) {
            const db::Value born = recordDate(4);
            if (!readsAsDate(born)) {
                Report_Import_Error(QStringLiteral("invalid birthdate"));
                return false;
            }
            // Compared with the present moment, so today's date at midnight passes and tomorrow's
            // is refused. The start date below has no such test and may lie ahead.
            if (born.toQDateTime() > QDateTime::currentDateTime()) {
                Report_Import_Error(QStringLiteral("birthdate is in the future"));
                return false;
            }
        }
        if (!people::blank(Value[16]) && !readsAsDate(recordDate(16))) {
            Report_Import_Error(QStringLiteral("invalid start date"));
            return false;
        }
        if (!people::isPupilGender(Value[5])) {
            Report_Import_Error(QStringLiteral("invalid gender"));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        unexpected(e, QStringLiteral("Unexpected error "), QStringLiteral("Validate_Pupil"));
        return false;
    }
}

// The result tells whether the lookup worked, Found whether there is such a pupil. The two are
// kept apart so that a failed lookup is not taken for a new pupil. Both ids are -1 unless Found is
// true.
bool frm_Pupil_Import::Does_Pupil_Already_Exist(std::int32_t& FamilyId, std::int32_t& PupilId,
                                                bool& Found) {
    FamilyId = -1;
    PupilId = -1;
    Found = false;
    try {
        std::unique_ptr<db::Recordset> rs = lookUpPupil(Value[1], Value[2]);
        // Only the first row is read, so if several pupils share both names the first one returned
        // is updated.
        if (!rs->eof()) {
            Found = true;
            PupilId = rs->field(QStringLiteral("Pupil_id")).toLong();
            FamilyId = rs->field(QStringLiteral("Pupil_Family_id")).toLong();
        }
        rs->close();
        return true;
    } catch (const std::exception& e) {
        unexpected(e, QStringLiteral("Unexpected error"),
                   QStringLiteral("Does_Pupil_Already_Exist"));
        return false;
    }
}

// Finds pupils by exact first name and family name. The names are bound as parameters, so their
// characters cannot alter the statement. Errors are thrown to Does_Pupil_Already_Exist, which also
// closes the recordset.
std::unique_ptr<db::Recordset> frm_Pupil_Import::lookUpPupil(const QString& FirstName,
                                                             const QString& FamilyName) {
    if (!statements_->lookup)
        statements_->lookup = std::make_unique<db::QueryDef>(DB_Database->createQueryDef(
            QString(),
            QStringLiteral("PARAMETERS p_First Text, p_Family Text; "
                           "SELECT Pupil_id, Pupil_Family_id FROM Pupils INNER JOIN "
                           "Families ON Pupils.Pupil_Family_id = Families.Family_id "
                           "WHERE Pupil_FirstName = p_First AND Family_Name = p_Family")));
    db::QueryDef& q = *statements_->lookup;
    q.setParameter(QStringLiteral("p_First"), db::Value(FirstName));
    q.setParameter(QStringLiteral("p_Family"), db::Value(FamilyName));
    return q.openRecordset(db::RecordsetType::ForwardOnly);
}

// Inserts the family, then reads its id back; the same search serves a family just added and one
// already held. The step text is kept up to date so that an error message names the value or
// action that failed.
bool frm_Pupil_Import::Add_New_Family(std::int32_t& FamilyId) {
    QString step = QStringLiteral("opening insert query");
    try {
        db::QueryDef& insert = storedQuery(statements_->insertFamily, "Qry_Insert_Family");
        for (const InsertParameter& p : FamilyInsert) {
            step = QString::fromLatin1(p.step);
            const QString& v = Value[std::size_t(p.position)];
            // The family name goes in exactly as read because the search below compares it in that
            // form; the other values pass through people::textValue.
            insert.setParameter(QString::fromLatin1(p.parameter),
                                p.position == 2 ? db::Value(v) : people::textValue(v));
        }
        try {
            insert.execute(db::dbFailOnError);
        } catch (const db::EngineError& e) {
            // The family of this name and first address line is held: the
            // pupil joins it as it stands.
            if (e.number() != db::err::DuplicateKey)
                throw;
        }
        step = QStringLiteral("re-reading record");
        db::QueryDef& find = storedQuery(statements_->findFamily, "Qry_Select_Family_id");
        find.setParameter(QStringLiteral("F_Name"), db::Value(Value[2]));
        find.setParameter(QStringLiteral("F_Address"), db::Value(Value[18]));
        std::unique_ptr<db::Recordset> rs = find.openRecordset(db::RecordsetType::ForwardOnly);
        const bool found = !rs->eof();
        if (found)
            FamilyId = rs->field(QStringLiteral("Family_id")).toLong();
        rs->close();
        return found;
    } catch (const std::exception& e) {
        unexpected(e, QStringLiteral("Unexpected error on ") + step,
                   QStringLiteral("Add_New_Family"));
        return false;
    }
}

namespace {

// The update of the non-blank values of a record: the statement's text and
// its parameters (p1, p2, ... in column order, then p_id).
struct Update {
    // Empty when the record had no value to write; callers then skip the statement.
    QString sql;
    QList<db::Value> values;
    QString lastStep;
};

// Builds the statement from the filled columns only, so a blank in the file does not erase a
// stored value. With only address 1 and phone 1 filled it gives: PARAMETERS p1 Text, p2 Text, p_id
// Long; UPDATE Families SET Family_Address = p1, Family_Phone_1 = p2 WHERE Family_id = p_id.
template <std::size_t N>
Update buildUpdate(const char* table, const char* key, const UpdateColumn (&columns)[N],
                   const std::array<QString, frm_Pupil_Import::Values + 1>& record, QString& step) {
    Update u;
    QStringList declared, assignments;
    for (const UpdateColumn& c : columns) {
        const QString& v = record[std::size_t(c.position)];
        if (people::blank(v))
            continue;
        // Set through the caller's reference, so it survives an exception from reading the value
        // and can be named in the message.
        step = QString::fromLatin1(c.step);
        // Numbered by the values collected so far, so skipped columns leave no gaps; runUpdate
        // counts through the list in the same way.
        const QString name = QStringLiteral("p%1").arg(u.values.size() + 1);
        declared << name + (c.date ? QStringLiteral(" DateTime") : QStringLiteral(" Text"));
        assignments << QString::fromLatin1(c.column) + QStringLiteral(" = ") + name;
        u.values << (c.date ? people::dateValue(v) : db::Value(v));
    }
    if (assignments.isEmpty())
        return u;
    declared << QStringLiteral("p_id Long");
    u.sql = QStringLiteral("PARAMETERS ") + declared.join(QStringLiteral(", ")) +
            QStringLiteral("; UPDATE ") + QLatin1String(table) + QStringLiteral(" SET ") +
            assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
            QLatin1String(key) + QStringLiteral(" = p_id");
    return u;
}

} // namespace

// Binds the values in the order buildUpdate numbered them. Returns whether a row was changed; a
// failing statement comes back as an exception.
bool frm_Pupil_Import::runUpdate(const QString& sql, const QList<db::Value>& values,
                                 std::int32_t id) {
    // Found by its full text, so the statement is created once for each combination of filled
    // columns and only its parameters change after that.
    auto it = statements_->updates.find(sql);
    if (it == statements_->updates.end())
        it = statements_->updates.insert(sql, DB_Database->createQueryDef(QString(), sql));
    // A reference into the hash, used up before anything else is inserted, since an insertion may
    // move the entries.
    db::QueryDef& q = it.value();
    for (int i = 0; i < values.size(); ++i)
        q.setParameter(QStringLiteral("p%1").arg(i + 1), values[i]);
    q.setParameter(QStringLiteral("p_id"), db::Value::fromLong(id));
    return q.execute(db::dbFailOnError) > 0;
}

// Writes to the family's own row, so a new address or phone number holds for every pupil of that
// family. A record without family values counts as success.
bool frm_Pupil_Import::Update_Old_Family(std::int32_t FamilyId) {
    // Declared outside the try so that the handler can report the step and the statement.
    QString step, sql;
    try {
        const Update u = buildUpdate("Families", "Family_id", FamilyUpdates, Value, step);
        sql = u.sql;
        if (!sql.isEmpty())
            runUpdate(sql, u.values, FamilyId);
        return true;
    } catch (const std::exception& e) {
        unexpected(e, QStringLiteral("Unexpected error on ") + step,
                   QStringLiteral("Update_Old_Family :") + sql);
        return false;
    }
}

// Sets every parameter of the kept query anew, then inserts. FamilyId must come from
// Add_New_Family within the same transaction.
bool frm_Pupil_Import::Add_New_Pupil(std::int32_t FamilyId) {
    QString step = QStringLiteral("opening query");
    try {
        db::QueryDef& insert = storedQuery(statements_->insertPupil, "Qry_Insert_Pupil");
        step = QStringLiteral("Pupil Birthdate");
        // Taken from the cache that Validate_Pupil filled. A blank date skipped that check and is
        // read here for the first time.
        insert.setParameter(QStringLiteral("P_Birthdate"), recordDate(4));
        step = QStringLiteral("Pupil Start Date");
        insert.setParameter(QStringLiteral("P_Startdate"), recordDate(16));
        step = QStringLiteral("Family id");
        insert.setParameter(QStringLiteral("P_Family_id"), db::Value::fromLong(FamilyId));
        for (const InsertParameter& p : PupilInsert) {
            step = QString::fromLatin1(p.step);
            const QString& v = Value[std::size_t(p.position)];
            // The first name is stored as read, even empty: it is what
            // finds the pupil again.
            insert.setParameter(QString::fromLatin1(p.parameter),
                                p.position == 1 ? db::Value(v) : people::textValue(v));
        }
        step = QStringLiteral("execute query");
        try {
            insert.execute(db::dbFailOnError);
        } catch (const db::EngineError& e) {
            // A duplicate is a matter of the file's data, so the user may choose to go on, while
            // any other error ends the run. Returning false leaves the transaction without a
            // commit, so a family added for this pupil is undone as well.
            if (e.number() != db::err::DuplicateKey)
                throw;
            Report_Import_Error(QStringLiteral("This pupil ") + pupilName() +
                                QStringLiteral(" already exists"));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        unexpected(e,
                   QStringLiteral("Unexpected error at ") + step + QStringLiteral(" for pupil ") +
                       pupilName(),
                   QStringLiteral("Add_New_Pupil"));
        return false;
    }
}

// Works like Update_Old_Family, on the pupil's row.
bool frm_Pupil_Import::Update_Old_Pupil(std::int32_t PupilId) {
    QString step, sql;
    try {
        const Update u = buildUpdate("Pupils", "Pupil_id", PupilUpdates, Value, step);
        sql = u.sql;
        if (!sql.isEmpty()) {
            // Replaces the last column's name, so an error from running the statement is not
            // blamed on that column.
            step = QStringLiteral("execute query");
            runUpdate(sql, u.values, PupilId);
        }
        return true;
    } catch (const std::exception& e) {
        unexpected(e,
                   QStringLiteral("Unexpected error at ") + step + QStringLiteral(" for pupil ") +
                       pupilName(),
                   QStringLiteral("Update_Old_Pupil :") + sql);
        return false;
    }
}
