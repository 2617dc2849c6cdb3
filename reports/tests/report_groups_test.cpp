// The shipped reports on a school of look-alike names: two Collins families
// whose addresses begin alike, each with a Will; a McKay and a Mckay family
// (their names differ only by letter case), each with an Ann. Every report
// prints each pupil, family and course as often as the school holds it, each
// with its own lines: a group stands for a pupil, family, course or activity,
// never for a name that two of them can share.
#include "datastore/testing/Fixture_School.h"
#include "platform/report/report.h"
#include "reports/Global_Crystal_Reports.h"
#include "reports/tests/reports_test_support.h"

#include <QMap>
#include <QSet>

#include <algorithm>

using namespace reports_test;
using School = datastore::testing::FixtureSchool;

namespace {

QString formats() {
    return QStringLiteral(BREVALTO_REPORT_FORMATS);
}

// The look-alike rows, numbered apart from the fixture's own.
constexpr int collinsLane = 1101, collinsRoad = 1102, mcKay = 1103, mckay = 1104;
constexpr int willLane = 1201, willRoad = 1202, annMcKay = 1203, annMckay = 1204;

class LookAlikeSchool : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        const struct {
            int id;
            const char *name, *address, *postCode;
        } families[] = {{collinsLane, "Collins", "12 Mill Lane", "EW5 1AA"},
                        {collinsRoad, "Collins", "12 Mill Road", "EW5 2BB"},
                        {mcKay, "McKay", "5 Elm Row", "EW2 1CC"},
                        {mckay, "Mckay", "5 Elm Rise", "EW2 2DD"}};
        for (const auto& f : families)
            execute(QStringLiteral("INSERT INTO Families (Family_id, Family_Name, Family_Address, "
                                   "Family_PostCode) VALUES (%1, '%2', '%3', '%4')")
                        .arg(f.id)
                        .arg(QLatin1String(f.name), QLatin1String(f.address),
                             QLatin1String(f.postCode)));
        const struct {
            int id, family;
            const char *name, *gender;
        } pupils[] = {{willLane, collinsLane, "Will", "M"},
                      {willRoad, collinsRoad, "Will", "M"},
                      {annMcKay, mcKay, "Ann", "F"},
                      {annMckay, mckay, "Ann", "F"}};
        for (const auto& p : pupils)
            addPupil(p.id, p.family, p.name, p.gender);
        // Will of the Lane: Ballet 1; Will of the Road: Tap 1 and Jazz; each
        // Ann: Ballet 1.
        const std::pair<int, int> registers[] = {{willLane, School::ballet},
                                                 {willRoad, School::tap},
                                                 {willRoad, School::jazz},
                                                 {annMcKay, School::ballet},
                                                 {annMckay, School::ballet}};
        for (const auto& [pupil, course] : registers)
            execute(QStringLiteral("INSERT INTO Register_Courses (Pupil_id, Course_id) VALUES "
                                   "(%1, %2)")
                        .arg(pupil)
                        .arg(course));
        // Each of them takes Ballet Grade 1 on the exam day, one after another.
        int order = 0;
        for (int pupil : {willLane, willRoad, annMcKay, annMckay}) {
            ++order;
            execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                                   "Results_Date, Results_Time_txt, Results_Order) VALUES (%1, "
                                   "%2, #11/16/2024#, '11:%3', %4)")
                        .arg(pupil)
                        .arg(School::balletGrade1)
                        .arg(10 + order)
                        .arg(order));
        }
        // An autumn invoice for each family, its lines its own pupils', and a
        // payment on each.
        const struct {
            int id, family;
            std::vector<std::tuple<int, int, const char*, const char*>> lines;
        } invoices[] = {
            {1301, collinsLane, {{willLane, School::ballet, "Ballet 1 autumn", "41.00"}}},
            {1302,
             collinsRoad,
             {{willRoad, School::tap, "Tap 1 autumn", "32.00"},
              {willRoad, School::jazz, "Jazz autumn", "23.00"}}},
            {1303, mcKay, {{annMcKay, School::ballet, "Ballet 1 autumn", "44.00"}}},
            {1304, mckay, {{annMckay, School::ballet, "Ballet 1 autumn", "45.00"}}}};
        for (const auto& inv : invoices) {
            execute(QStringLiteral("INSERT INTO Invoices (Invoice_id, Invoice_Family_Id, "
                                   "Invoice_Term_Id, Invoice_Date, Invoice_Reason) VALUES (%1, "
                                   "%2, %3, #09/12/2024#, 'Autumn fees')")
                        .arg(inv.id)
                        .arg(inv.family)
                        .arg(School::autumn));
            for (const auto& [pupil, course, text, amount] : inv.lines)
                execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, "
                                       "Inv_Line_Pupil_id, Inv_Line_Course_id, Inv_Line_Type, "
                                       "Description, Amount) VALUES (%1, %2, %3, 1, '%4', %5)")
                            .arg(inv.id)
                            .arg(pupil)
                            .arg(course)
                            .arg(QLatin1String(text), QLatin1String(amount)));
            execute(QStringLiteral("INSERT INTO Receipts (Receipt_Invoice_id, Receipt_Date, "
                                   "Receipt_Amount, Receipt_Method) VALUES (%1, #10/0%2/2024#, "
                                   "%2, 'Cash')")
                        .arg(inv.id)
                        .arg(inv.id - 1300));
        }
    }

    // A pupil of a family, born on the same day as every look-alike.
    void addPupil(int id, int family, const char* name, const char* gender) {
        execute(QStringLiteral("INSERT INTO Pupils (Pupil_id, Pupil_FirstName, Pupil_Family_Id, "
                               "Pupil_Gender, Pupil_Birthdate) VALUES (%1, '%2', %3, '%4', "
                               "#05/04/2016#)")
                    .arg(id)
                    .arg(QLatin1String(name))
                    .arg(family)
                    .arg(QLatin1String(gender)));
    }

    // The texts a report prints, page after page, each page's from the top
    // down and left to right.
    std::vector<report::PlacedItem> printed(const QString& file, const QString& selection) {
        request(formats() + QLatin1Char('/') + file);
        GCR_Request.Record_Selection = selection;
        GCR_Request.Invoice_Type = QStringLiteral("0");
        std::vector<report::PlacedItem> items;
        EXPECT_TRUE(Init_Report()) << boxes.boxTexts().join(u'|').toStdString();
        if (!GCR_Report)
            return items;
        for (const report::Page& page : GCR_Report->pages()) {
            std::vector<report::PlacedItem> texts;
            for (const report::PlacedItem& it : page.items)
                if (it.type == report::PlacedItem::Text && !it.text.trimmed().isEmpty())
                    texts.push_back(it);
            std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
                return a.y != b.y ? a.y < b.y : a.x < b.x;
            });
            items.insert(items.end(), texts.begin(), texts.end());
        }
        return items;
    }
};

QString ids(std::initializer_list<int> list) {
    QStringList out;
    for (int id : list)
        out << QString::number(id);
    return out.join(QStringLiteral(", "));
}

// What a report prints of the look-alike school, and how often.
struct Case {
    const char* file;
    QString selection;
    std::vector<std::pair<const char*, int>> counts;
};

TEST_F(LookAlikeSchool, EveryShippedReportPrintsEachPupilFamilyAndCourseOnce) {
    const QString pupils = QStringLiteral("{Pupils.Pupil_id} in [%1]")
                               .arg(ids({willLane, willRoad, annMcKay, annMckay}));
    const QString families = QStringLiteral("{Families.Family_id} in [%1]")
                                 .arg(ids({collinsLane, collinsRoad, mcKay, mckay}));
    const QString invoices = QStringLiteral("{Invoices.Invoice_id} in [1301, 1302, 1303, 1304]");
    const QString autumn = QStringLiteral("{Term_Dates.Term_Id} = %1").arg(School::autumn);
    // Two Wills, on three courses between them; one Ann of each family.
    const std::vector<std::pair<const char*, int>> onCourses = {
        {"Will Collins", 3}, {"Ann McKay", 1}, {"Ann Mckay", 1}};
    const std::vector<std::pair<const char*, int>> atTheExam = {
        {"Will Collins", 2}, {"Ann McKay", 1}, {"Ann Mckay", 1}};
    const std::vector<std::pair<const char*, int>> byFamily = {
        {"Collins", 2},      {"McKay", 1},     {"Mckay", 1},     {"12 Mill Lane", 1},
        {"12 Mill Road", 1}, {"5 Elm Row", 1}, {"5 Elm Rise", 1}};
    const Case cases[] = {
        {"Changed_Pupils.rpt",
         pupils,
         {{"Will Collins", 2},
          {"Ann McKay", 1},
          {"Ann Mckay", 1},
          {"12 Mill Lane, EW5 1AA", 1},
          {"12 Mill Road, EW5 2BB", 1},
          {"Ballet 1", 3},
          {"Tap 1", 1},
          {"Jazz", 1}}},
        {"Course_Pupils.rpt", pupils, onCourses},
        {"Course_Sizes.rpt", pupils, onCourses},
        {"Course_Register.rpt", autumn + QStringLiteral(" and ") + pupils, onCourses},
        {"Activity_Entries.rpt", pupils, atTheExam},
        {"Activity_Sizes.rpt", pupils, atTheExam},
        {"Exam_Results.rpt", pupils, atTheExam},
        {"Exam_Timetable.rpt", pupils, atTheExam},
        {"Family_Labels.rpt",
         families,
         {{"The Collins Family", 2},
          {"The McKay Family", 1},
          {"The Mckay Family", 1},
          {"12 Mill Lane", 1},
          {"12 Mill Road", 1},
          {"5 Elm Row", 1},
          {"5 Elm Rise", 1}}},
        {"Family_Statement.rpt", families, byFamily},
        {"Outstanding_Debts.rpt", families, {{"Collins", 2}, {"McKay", 1}, {"Mckay", 1}}},
        {"Invoice.rpt", invoices, byFamily},
        {"Money_Received.rpt", families, {{"Collins", 2}, {"McKay", 1}, {"Mckay", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto items = printed(QLatin1String(c.file), c.selection);
        QStringList texts;
        for (const auto& it : items)
            texts << it.text;
        for (const auto& [text, times] : c.counts)
            EXPECT_EQ(texts.count(QLatin1String(text)), times)
                << text << " in " << texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// Each changed pupil's heading stands over that pupil's own address and
// courses, in the order of the names.
TEST_F(LookAlikeSchool, ChangedPupilsPrintsEachPupilWithItsOwnAddressAndCourses) {
    const auto items =
        printed(QStringLiteral("Changed_Pupils.rpt"),
                QStringLiteral("{Pupils.Pupil_id} in [%1]")
                    .arg(ids({willLane, willRoad, annMcKay, annMckay, School::alice})));
    // Each group: its heading, then the texts under it.
    QStringList blocks;
    for (const auto& it : items) {
        if (it.areaKind == report::area::GroupHeader && it.font.bold) {
            blocks << it.text;
        } else if (!blocks.isEmpty() && (it.areaKind == report::area::GroupHeader ||
                                         it.areaKind == report::area::Details)) {
            if (it.text != QLatin1String("Courses now:"))
                blocks.last() += QLatin1Char('/') + it.text;
        }
    }
    // In the order of the names; the two Wills, and the two Anns, in the
    // order the school took them on.
    const QStringList expected = {
        QStringLiteral("Alice Adams/1 High St, EW1 1AA/Ballet 1/16:00/Tap 1/17:00"),
        QStringLiteral("Will Collins/12 Mill Lane, EW5 1AA/Ballet 1/16:00"),
        QStringLiteral("Will Collins/12 Mill Road, EW5 2BB/Jazz/10:00/Tap 1/17:00"),
        QStringLiteral("Ann McKay/5 Elm Row, EW2 1CC/Ballet 1/16:00"),
        QStringLiteral("Ann Mckay/5 Elm Rise, EW2 2DD/Ballet 1/16:00"),
    };
    EXPECT_EQ(blocks, expected) << blocks.join(u'|').toStdString();
}

// The changed pupils in the order of their family's name and then their
// first name, as the family reports order families: a family whose name
// extends another's ("Smith - Jones") after it, never among its pupils.
TEST_F(LookAlikeSchool, ChangedPupilsAreInTheOrderOfTheirFamilysNameThenTheirFirstName) {
    const auto headings = [&](const QString& selection) {
        QStringList out;
        for (const auto& it : printed(QStringLiteral("Changed_Pupils.rpt"), selection))
            if (it.areaKind == report::area::GroupHeader && it.font.bold)
                out << it.text;
        return out;
    };
    // Names that extend none: the order they always had.
    EXPECT_EQ(headings(QStringLiteral("{Pupils.Pupil_id} in [%1]")
                           .arg(ids({annMckay, School::bella, willLane, School::alice}))),
              QStringList({QStringLiteral("Alice Adams"), QStringLiteral("Bella Brown"),
                           QStringLiteral("Will Collins"), QStringLiteral("Ann Mckay")}));

    execute(QStringLiteral("INSERT INTO Families (Family_id, Family_Name) VALUES (1105, 'Smith')"));
    execute(QStringLiteral(
        "INSERT INTO Families (Family_id, Family_Name) VALUES (1106, 'Smith - Jones')"));
    const std::tuple<int, const char*, int> pupils[] = {
        {1205, "Zed", 1105}, {1206, "Anna", 1105}, {1207, "Bob", 1106}, {1208, "Cy", 1106}};
    for (const auto& [id, name, family] : pupils)
        addPupil(id, family, name, "M");
    EXPECT_EQ(
        headings(QStringLiteral("{Pupils.Pupil_id} in [1205, 1206, 1207, 1208]")),
        QStringList({QStringLiteral("Anna Smith"), QStringLiteral("Zed Smith"),
                     QStringLiteral("Bob Smith - Jones"), QStringLiteral("Cy Smith - Jones")}));
}

} // namespace

// A school whose titles extend one another ("Jazz Juniors" and "Jazz Juniors
// (Saturday)", "Street Dance" and "Street Dance 2"), the shorter title's id
// of one digit and the longer's of two, and whose look-alikes have ids of
// one and of two digits: two families Marsh (9 and 10) with an Ann each
// (pupils 9 and 10). What tells the Marshes apart on paper is where they
// live.
class ExtendedTitlesSchool : public LookAlikeSchool {
protected:
    static constexpr int marsh9 = 9, marsh10 = 10, marshfield = 11;
    static constexpr int ann9 = 9, ann10 = 10, bea = 11, cal = 12;

    void SetUp() override {
        LookAlikeSchool::SetUp();
        const struct {
            int id;
            const char *name, *address, *postCode;
        } families[] = {{marsh9, "Marsh", "9 Quay St", "QS1 9AA"},
                        {marsh10, "Marsh", "10 Quay St", "QS1 1AA"},
                        {marshfield, "Marshfield", "11 Quay St", "QS1 1BB"}};
        for (const auto& f : families)
            execute(QStringLiteral("INSERT INTO Families (Family_id, Family_Name, Family_Address, "
                                   "Family_PostCode) VALUES (%1, '%2', '%3', '%4')")
                        .arg(f.id)
                        .arg(QLatin1String(f.name), QLatin1String(f.address),
                             QLatin1String(f.postCode)));
        const std::tuple<int, int, const char*> pupils[] = {{ann9, marsh9, "Ann"},
                                                            {ann10, marsh10, "Ann"},
                                                            {bea, marshfield, "Bea"},
                                                            {cal, marshfield, "Cal"}};
        for (const auto& [id, family, name] : pupils)
            addPupil(id, family, name, "F");
        // Each course on a weekday the autumn term has lessons on; written
        // in an order that is neither the titles' nor the ids'.
        const struct {
            int id;
            const char* title;
            int day;
            std::vector<int> pupils;
        } courses[] = {{10, "Street Dance 2", 3, {bea}},
                       {11, "Jazz Juniors (Saturday)", 7, {ann10}},
                       {12, "Jazz Juniors", 4, {cal}},
                       {9, "Street Dance", 2, {ann9}}};
        for (const auto& c : courses) {
            execute(QStringLiteral("INSERT INTO Courses (Course_id, Course_Title, Day_of_Week, "
                                   "Course_Start_txt, Course_Suppressed, Course_Cancelled) VALUES "
                                   "(%1, '%2', %3, '16:00', False, False)")
                        .arg(c.id)
                        .arg(QLatin1String(c.title))
                        .arg(c.day));
            for (int pupil : c.pupils)
                execute(QStringLiteral("INSERT INTO Register_Courses (Pupil_id, Course_id) VALUES "
                                       "(%1, %2)")
                            .arg(pupil)
                            .arg(c.id));
        }
        const struct {
            int id;
            const char* title;
            std::vector<int> pupils;
        } exams[] = {{12, "Ballet Grade 1 Exam (Retake)", {ann10}},
                     {10, "Modern Solo 2", {bea}},
                     {11, "Ballet Grade 1 Exam", {cal}},
                     {9, "Modern Solo", {ann9}}};
        int order = 0;
        for (const auto& e : exams) {
            // An exam's kind, dance and level are its own: the dance is
            // named by the title.
            execute(QStringLiteral("INSERT INTO Exams (Exam_id, Exam_Type, Exam_Title, Exam_Dance, "
                                   "Exam_Level, Exam_Duration, Exam_Price) VALUES (%1, 1, '%2', "
                                   "'%2', 1, 15, 25)")
                        .arg(e.id)
                        .arg(QLatin1String(e.title)));
            for (int pupil : e.pupils) {
                ++order;
                execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, "
                                       "Results_Exam_id, Results_Date, Results_Time_txt, "
                                       "Results_Order) VALUES (%1, %2, #04/12/2025#, '10:%3', "
                                       "%4)")
                            .arg(pupil)
                            .arg(e.id)
                            .arg(10 + order)
                            .arg(order));
            }
        }
        // An unpaid invoice for each family, written from the last family
        // to the first.
        for (int family : {marshfield, marsh10, marsh9}) {
            const int invoice = 20 + family;
            execute(QStringLiteral("INSERT INTO Invoices (Invoice_id, Invoice_Family_Id, "
                                   "Invoice_Term_Id, Invoice_Date, Invoice_Reason) VALUES (%1, "
                                   "%2, %3, #09/12/2024#, 'Quay fees %2')")
                        .arg(invoice)
                        .arg(family)
                        .arg(School::autumn));
            execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Type, "
                                   "Description, Amount) VALUES (%1, 1, 'Fees', 30)")
                        .arg(invoice));
        }
    }
};

// A group's heading, and a text printed with it that tells it from a
// look-alike.
struct Heading {
    const char* title;
    const char* with;
};

struct OrderCase {
    const char* file;
    QString selection;
    std::vector<Heading> groups; // in the order printed
};

// Every shipped grouped report prints its groups in the order of their
// titles or names, a title before the titles that extend it, and
// look-alikes in the order of their ids as numbers (9 before 10): the id
// tells them apart and never takes part in the order as a text.
TEST_F(ExtendedTitlesSchool, GroupsComeInTheOrderOfTheirTitlesThenTheirIds) {
    const QString pupils =
        QStringLiteral("{Pupils.Pupil_id} in [%1]").arg(ids({ann9, ann10, bea, cal}));
    const QString families =
        QStringLiteral("{Families.Family_id} in [%1]").arg(ids({marsh9, marsh10, marshfield}));
    const QString autumn = QStringLiteral("{Term_Dates.Term_Id} = %1 and ").arg(School::autumn);
    const std::vector<Heading> courses = {{"Jazz Juniors", "Cal Marshfield"},
                                          {"Jazz Juniors (Saturday)", "Ann Marsh"},
                                          {"Street Dance", "Ann Marsh"},
                                          {"Street Dance 2", "Bea Marshfield"}};
    const std::vector<Heading> activities = {{"Ballet Grade 1 Exam", "Cal Marshfield"},
                                             {"Ballet Grade 1 Exam (Retake)", "Ann Marsh"},
                                             {"Modern Solo", "Ann Marsh"},
                                             {"Modern Solo 2", "Bea Marshfield"}};
    const OrderCase cases[] = {
        {"Course_Pupils.rpt", pupils, courses},
        {"Course_Sizes.rpt", pupils, courses},
        {"Course_Register.rpt", autumn + pupils, courses},
        {"Activity_Entries.rpt", pupils, activities},
        {"Activity_Sizes.rpt", pupils, activities},
        {"Exam_Results.rpt", pupils, activities},
        {"Changed_Pupils.rpt",
         pupils,
         {{"Ann Marsh", "9 Quay St, QS1 9AA"},
          {"Ann Marsh", "10 Quay St, QS1 1AA"},
          {"Bea Marshfield", "11 Quay St, QS1 1BB"},
          {"Cal Marshfield", "11 Quay St, QS1 1BB"}}},
        {"Family_Labels.rpt",
         families,
         {{"The Marsh Family", "9 Quay St"},
          {"The Marsh Family", "10 Quay St"},
          {"The Marshfield Family", "11 Quay St"}}},
        {"Family_Statement.rpt",
         families,
         {{"Marsh", "9 Quay St"}, {"Marsh", "10 Quay St"}, {"Marshfield", "11 Quay St"}}},
        {"Outstanding_Debts.rpt",
         families,
         {{"Marsh", "Quay fees 9"}, {"Marsh", "Quay fees 10"}, {"Marshfield", "Quay fees 11"}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.file);
        QSet<QString> titles;
        for (const Heading& h : c.groups)
            titles << QLatin1String(h.title);
        // Each heading, with what prints after it up to the next heading.
        std::vector<QStringList> blocks;
        for (const auto& it : printed(QLatin1String(c.file), c.selection)) {
            if (it.areaKind == report::area::GroupHeader && titles.contains(it.text))
                blocks.push_back({it.text});
            else if (!blocks.empty())
                blocks.back() << it.text;
        }
        QStringList seen;
        for (const QStringList& b : blocks)
            seen << b.join(u'/');
        ASSERT_EQ(blocks.size(), c.groups.size()) << seen.join(u'|').toStdString();
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].front(), QLatin1String(c.groups[i].title))
                << "group " << i + 1 << " of " << seen.join(u'|').toStdString();
            EXPECT_TRUE(blocks[i].contains(QLatin1String(c.groups[i].with)))
                << c.groups[i].with << " in group " << i + 1 << " of "
                << seen.join(u'|').toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}
