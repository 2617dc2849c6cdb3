#include "courses/frm_Courses.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "screenkit/ondemandlist.h"
#include "services/Globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <algorithm>

using namespace people_test;

namespace {

class CoursesScreenTest : public PeopleTest {
protected:
    // Types a text into a box as a paste does (the box's own limits apply)
    // and leaves it for another.
    void paste(QLineEdit* box, const QString& text, QWidget* next) {
        focus(box);
        box->selectAll();
        box->insert(text);
        focus(next);
    }
    void TearDown() override {
        PeopleTest::TearDown();
        Glob_Settings = Startup_Settings();
    }
    frm_Courses* openCourses(const QString& order = QString()) {
        Glob_Settings.Course_Order_Qry = order;
        auto* f = ui::screen<frm_Courses>();
        open(f);
        return f;
    }
    // The list read when first needed; null when it is read whole at once.
    static screenkit::OnDemandList* longList(frm_Courses* f) {
        return qobject_cast<screenkit::OnDemandList*>(
            f->findChild<QComboBox*>(QStringLiteral("cmb_Names"))->model());
    }
    QStringList names(frm_Courses* f) {
        auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
        if (screenkit::OnDemandList* list = longList(f))
            list->readAll();
        QStringList out;
        for (int i = 0; i < cmb->count(); ++i)
            out << cmb->itemText(i);
        return out;
    }
    QString status(frm_Courses* f) {
        return f->findChild<QLineEdit*>(QStringLiteral("txt_Status"))->text();
    }
    // A new course filled in as the user would, apart from what a case sets.
    void fillNew(frm_Courses* f, const QString& title) {
        f->cmd_Add_Click();
        f->txt_Course_Title->setText(title);
        f->txt_Duration->setText(QStringLiteral("45"));
        f->txt_Price->setText(QStringLiteral("6.5"));
        f->txt_Start_Time->setText(QStringLiteral("17:30"));
        f->lst_Day->setCurrentRow(5); // Thursday
    }
    int addCourse(const QString& title) {
        execute(QStringLiteral("INSERT INTO Courses (Course_Title, Day_of_Week, Lesson_Duration) "
                               "VALUES ('%1', 2, 45)")
                    .arg(title));
        return int(value(QStringLiteral("SELECT Max(Course_id) FROM Courses")).toLong());
    }
    int shownId(frm_Courses* f) {
        return int(f->recordSource()->field(QStringLiteral("Course_id")).toLong());
    }
    db::Value courseField(const QString& title, const QString& column) {
        return value(
            QStringLiteral("SELECT %1 FROM Courses WHERE Course_Title = '%2'").arg(column, title));
    }
};

TEST_F(CoursesScreenTest, TheFourCourseOrders) {
    const struct {
        const char* query;
        QStringList order;
    } cases[] = {
        {"Qry_Order_Courses_Title", {"Ballet 1", "Drama", "Jazz", "Modern", "Tap 1"}},
        {"Qry_Order_Courses_Day", {"Ballet 1", "Modern", "Drama", "Tap 1", "Jazz"}},
        {"Qry_Order_Courses_Location", {"Ballet 1", "Jazz", "Drama", "Modern", "Tap 1"}},
        {"Qry_Order_Courses_Location_Day", {"Ballet 1", "Jazz", "Modern", "Drama", "Tap 1"}},
    };
    for (const auto& c : cases) {
        frm_Courses* f = openCourses(QString::fromLatin1(c.query));
        EXPECT_EQ(names(f), c.order) << c.query;
        // The move buttons follow the same order.
        f->cmd_Last_Click();
        EXPECT_EQ(f->txt_Course_Title->text(), c.order.last()) << c.query;
        f->cmd_Prev_Click();
        EXPECT_EQ(f->txt_Course_Title->text(), c.order[3]) << c.query;
        f->unload();
        flushEvents();
    }

    // Jazz moved from Saturday to Sunday comes first in the day order.
    frm_Courses* f = openCourses(QStringLiteral("Qry_Order_Courses_Day"));
    f->cmd_Last_Click();
    ASSERT_EQ(f->txt_Course_Title->text(), "Jazz");
    focus(f->lst_Day);
    f->lst_Day->setCurrentRow(1);
    focus(f->txt_Notes);
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditInProgress);
    EXPECT_EQ(ui::backColour(f->lst_Day), screenkit::RecordScreen::ChangedColour);
    f->cmd_Update_Click();
    EXPECT_EQ(status(f), "Jazz updated successfully");
    EXPECT_EQ(names(f), QStringList({"Jazz", "Ballet 1", "Modern", "Drama", "Tap 1"}));
    EXPECT_EQ(courseField(QStringLiteral("Jazz"), QStringLiteral("Day_of_Week")).toLong(), 1);
    EXPECT_EQ(ui::backColour(f->lst_Day), screenkit::RecordScreen::ClearColour);
}

TEST_F(CoursesScreenTest, ShowsACourseWithItsDayTeacherAndTime) {
    frm_Courses* f = openCourses();
    EXPECT_EQ(f->windowTitle(), "Courses");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Courses")));
    EXPECT_EQ(f->txt_Course_Title->text(), "Ballet 1");
    EXPECT_EQ(f->lst_Day->currentRow(), 2);
    EXPECT_EQ(f->lst_Day->count(), 8);
    EXPECT_EQ(f->lst_Day->item(1)->text(), "Sunday");
    EXPECT_EQ(f->cmb_Teachers->currentText(), "Miss Ann");
    EXPECT_EQ(f->cmb_Teachers->itemText(0), "");
    EXPECT_EQ(f->txt_Start_Time->text(), "16:00");
    EXPECT_FALSE(data::isDataChanged(f->txt_Start_Time));
    EXPECT_TRUE(f->chk_Suppressed->isVisible());
    f->cmd_Next_Click(); // Drama, cancelled
    EXPECT_TRUE(f->chk_Cancelled->isChecked());
    EXPECT_EQ(f->lst_Day->currentRow(), 3);
    // Leaving fields untouched starts no edit.
    focus(f->txt_Start_Time);
    focus(f->lst_Day);
    focus(f->cmb_Teachers);
    focus(f->txt_Notes);
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditNone);
}

// The day list names the days in the office's locale, Sunday first, each
// entry carrying the day's stored number: a course chosen for Mittwoch is
// stored on day 4, as one chosen for Wednesday always was.
TEST_F(CoursesScreenTest, TheDayListNamesTheDaysInTheOfficesLocaleAndStoresTheirNumbers) {
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    frm_Courses* f = openCourses();
    ASSERT_EQ(f->txt_Course_Title->text(), "Ballet 1");
    QStringList days;
    for (int row = 1; row < f->lst_Day->count(); ++row) {
        days << f->lst_Day->item(row)->text();
        EXPECT_EQ(f->lst_Day->item(row)->data(Qt::UserRole).toInt(), row);
    }
    EXPECT_EQ(days, QStringList({"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag",
                                 "Freitag", "Samstag"}));
    EXPECT_EQ(f->lst_Day->currentItem()->text(), "Montag");
    focus(f->lst_Day);
    f->lst_Day->setCurrentRow(days.indexOf(QStringLiteral("Mittwoch")) + 1);
    focus(f->txt_Notes);
    f->cmd_Update_Click();
    EXPECT_EQ(courseField(QStringLiteral("Ballet 1"), QStringLiteral("Day_of_Week")).toLong(), 4);
}

TEST_F(CoursesScreenTest, ChecksBeforeASave) {
    frm_Courses* f = openCourses();
    const struct {
        const char* title;
        const char* duration;
        const char* price;
        int day;
        const char* message;
    } cases[] = {
        {"  ", "45", "6", 5, "There must be a Course Title"},
        {"Hip \"Hop\"", "45", "6", 5, "The title cannot include quotes"},
        {"Hip Hop", "45", "6x", 5, "The price must be a decimal number"},
        {"Hip Hop", "", "6", 5, "The duration must be a number"},
        {"Hip Hop", "0,125", "6", 5,
         "\"0,125\" could mean 0.125 or 125: type the number meant without a group separator"},
        {"Hip Hop", "9000000000", "6", 5, "The duration must be an integer"},
        {"Hip Hop", "-5", "6", 5, "The duration must be positive!"},
        {"Hip Hop", "1441", "6", 5, "The duration must be less than a day!"},
        {"Hip Hop", "45", "6", 0, "There must be a day"},
        {"Hip Hop", "45", "6", -1, "There must be a day"},
    };
    for (const auto& c : cases) {
        fillNew(f, QString::fromUtf8(c.title));
        f->txt_Duration->setText(QString::fromLatin1(c.duration));
        f->txt_Price->setText(QString::fromLatin1(c.price));
        f->lst_Day->setCurrentRow(c.day);
        boxes.queueAnswer(ui::AnswerOk);
        f->cmd_Update_Click();
        EXPECT_EQ(lastBox(), c.message);
        EXPECT_EQ(f->recordSource()->editMode(), data::dbEditAdd) << c.message;
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Courses")), 5) << c.message;
        f->cmd_Cancel_Click();
    }
    EXPECT_EQ(boxes.boxes().size(), int(std::size(cases)));
}

TEST_F(CoursesScreenTest, StoredValuesAndTimeTexts) {
    frm_Courses* f = openCourses();
    const struct {
        const char* title;
        const char* duration;
        const char* price;
        const char* start;
        int storedDuration;
        double storedPrice;
        const char* startText;
        const char* endText;
    } cases[] = {
        {"Zero", "0", "6", "17:00", 0, 6, "17:00", "17:00"},
        {"Whole day", "1440", "6", "09:00", 1440, 6, "09:00", "09:00"},
        {"Half up", "45.5", "6", "17:00", 46, 6, "17:00", "17:46"},
        {"Half even", "44.5", "6", "17:00", 44, 6, "17:00", "17:44"},
        {"No price", "45", "", "17:00", 45, 0, "17:00", "17:45"},
        {"Refund", "45", "-2.5", "17:00", 45, -2.5, "17:00", "17:45"},
        {"Midnight", "30", "6", "", 30, 6, "00:00", "00:30"},
        {"Late", "60", "6", "23:30", 60, 6, "23:30", "00:30"},
    };
    for (const auto& c : cases) {
        const QString title = QString::fromLatin1(c.title);
        fillNew(f, title);
        f->txt_Duration->setText(QString::fromLatin1(c.duration));
        f->txt_Price->setText(QString::fromLatin1(c.price));
        f->txt_Start_Time->setText(QString::fromLatin1(c.start));
        f->cmd_Update_Click();
        EXPECT_EQ(status(f), title + " added successfully");
        EXPECT_EQ(courseField(title, QStringLiteral("Lesson_Duration")).toLong(), c.storedDuration)
            << c.title;
        EXPECT_DOUBLE_EQ(courseField(title, QStringLiteral("Course_LessonPrice")).toDouble(),
                         c.storedPrice)
            << c.title;
        EXPECT_EQ(courseField(title, QStringLiteral("Course_Start_txt")).toString(), c.startText)
            << c.title;
        EXPECT_EQ(courseField(title, QStringLiteral("Course_End_txt")).toString(), c.endText)
            << c.title;
        EXPECT_EQ(courseField(title, QStringLiteral("Day_of_Week")).toLong(), 5) << c.title;
        EXPECT_TRUE(courseField(title, QStringLiteral("Course_Teacher_id")).isNull()) << c.title;
    }
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
}

// The start and end texts of a course hold nine characters. Where the
// locale's morning and afternoon designators make a time longer than that
// ("05:30 p.m." in Canada), the course is still saved, its times written on
// the 24-hour clock; elsewhere on the locale's own clock.
TEST_F(CoursesScreenTest, TheTimeTextsOfACourseFitTheirColumnsInEveryLocale) {
    const struct {
        QLocale locale;
        const char* startText;
        const char* endText;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "05:30 PM", "06:15 PM"},
        {QLocale(QLocale::English, QLocale::Australia), "05:30 pm", "06:15 pm"},
        {QLocale(QLocale::English, QLocale::Canada), "17:30", "18:15"},
        {QLocale(QLocale::Greek, QLocale::Greece), "17:30", "18:15"},
        {QLocale(QLocale::German, QLocale::Germany), "17:30", "18:15"},
        // French in Canada writes "17 h 30": a letter between hours and
        // minutes that the program's time formats would read as the hour.
        {QLocale(QLocale::French, QLocale::Canada), "17:30", "18:15"},
        // The morning's designator fits nine characters, the afternoon's
        // does not ("05:30 ከሰዓት"): the 24-hour clock all day.
        {QLocale(QLocale::Amharic, QLocale::Ethiopia), "17:30", "18:15"},
        {QLocale(QLocale::Maithili, QLocale::India), "17:30", "18:15"},
        {QLocale(QLocale::Cherokee, QLocale::UnitedStates), "17:30", "18:15"},
    };
    int n = 0;
    for (const auto& c : cases) {
        useLocale(c.locale);
        const QString title = QStringLiteral("Timed %1").arg(++n);
        SCOPED_TRACE(c.locale.name().toStdString());
        frm_Courses* f = openCourses();
        fillNew(f, title);
        f->cmd_Update_Click();
        ASSERT_EQ(status(f), title + " added successfully")
            << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(courseField(title, QStringLiteral("Course_Start_txt")).toString(), c.startText);
        EXPECT_EQ(courseField(title, QStringLiteral("Course_End_txt")).toString(), c.endText);
        // A course saved again keeps its time.
        f->txt_Notes->setText(QStringLiteral("again"));
        data::setDataChanged(f->txt_Notes, true);
        focus(f->txt_Notes);
        focus(f->txt_Location);
        f->cmd_Update_Click();
        ASSERT_EQ(status(f), title + " updated successfully")
            << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(courseField(title, QStringLiteral("Course_Time")).toQDateTime().time(),
                  QTime(17, 30));
        EXPECT_EQ(courseField(title, QStringLiteral("Course_Start_txt")).toString(), c.startText);
        f->unload();
        flushEvents();
    }
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
}

// A start time is read as the locale writes it, its day period before the
// time included; any other text is refused in words with the focus on the
// box, and nothing is stored.
TEST_F(CoursesScreenTest, AStartTimeIsReadAsTheLocaleWritesItOrRefusedInWords) {
    const struct {
        QLocale locale;
        const char* typed;
        bool read; // as 17:30
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "half five", false},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "25:00", false},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "5.30pm", false},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "17:30", true},
        {QLocale(QLocale::English, QLocale::UnitedStates), "5:30 PM", true},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "오후 5:30", true},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "오후 17:30", false},
        {QLocale(QLocale::Chinese, QLocale::China), "下午5:30", true},
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), "B17:30",
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        useLocale(c.locale);
        const QString title = QStringLiteral("Started %1").arg(++n);
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        frm_Courses* f = openCourses();
        fillNew(f, title);
        paste(f->txt_Start_Time, QString::fromUtf8(c.typed), f->txt_Notes);
        if (c.read) {
            f->cmd_Update_Click();
            EXPECT_EQ(status(f), title + " added successfully");
            EXPECT_EQ(courseField(title, QStringLiteral("Course_Time")).toQDateTime().time(),
                      QTime(17, 30));
        } else {
            boxes.queueAnswer(ui::AnswerOk);
            f->cmd_Update_Click();
            EXPECT_EQ(lastBox(), "The start time must be a time of day");
            EXPECT_EQ(QApplication::focusWidget(), f->txt_Start_Time);
            EXPECT_EQ(f->recordSource()->editMode(), data::dbEditAdd);
            EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Courses WHERE Course_Title = '%1'")
                                .arg(title)),
                      0);
            f->cmd_Cancel_Click();
        }
        f->unload();
        flushEvents();
    }
    EXPECT_EQ(boxes.pendingAnswers(), 0);
}

// A price is shown as the office's locale writes money and read back the
// same way; the box takes a price written with the locale's separators and
// symbol, and a price typed with cents is stored with them.
TEST_F(CoursesScreenTest, APriceIsTypedAndShownInTheOfficesLocale) {
    const struct {
        QLocale locale;
        const char* typed;
        double stored;
        const char* shown;
    } cases[] = {
        {QLocale::c(), "1234.56", 1234.56, "1234.56"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "1,234.56", 1234.56, "\u00a31,234.56"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "\u00a3125.5", 125.5, "\u00a3125.50"},
        {QLocale(QLocale::German, QLocale::Germany), "1.234,56", 1234.56, "1.234,56\u00a0\u20ac"},
        {QLocale(QLocale::German, QLocale::Germany), "125,5", 125.5, "125,50\u00a0\u20ac"},
        {QLocale(QLocale::German, QLocale::Germany), "12.345,67 \u20ac", 12345.67,
         "12.345,67\u00a0\u20ac"},
        {QLocale(QLocale::German, QLocale::Germany), "0,125", 0.125, "0,125\u00a0\u20ac"},
        {QLocale(QLocale::French, QLocale::France), "1\u202f234,56", 1234.56,
         "1\u202f234,56\u00a0\u20ac"},
        {QLocale(QLocale::French, QLocale::France), "125,5", 125.5, "125,50\u00a0\u20ac"},
        // A locale without a currency symbol of its own writes the currency's
        // code.
        {QLocale(QLocale::Italian, QLocale::Switzerland), "125.5", 125.5, "125.50\u00a0CHF"},
        {QLocale(QLocale::English, QLocale::Switzerland), "CHF 1\u2019234.5", 1234.5,
         "CHF\u00a01\u2019234.50"},
        // The apostrophe a Swiss keyboard types for the group sign.
        {QLocale(QLocale::German, QLocale::Switzerland), "CHF 1'234.50", 1234.5,
         "1\u2019234.50\u00a0CHF"},
        {QLocale(QLocale::French, QLocale::Switzerland), "1'234,5", 1234.5,
         "1\u202f234,50\u00a0CHF"},
        // Over a million, as Spain writes it.
        {QLocale(QLocale::Spanish, QLocale::Spain), "2500.000,00", 2500000,
         "2500.000,00\u00a0\u20ac"},
        // Persian writes a left-to-right mark before its currency.
        {QLocale(QLocale::Persian, QLocale::Iran), "125.5", 125.5,
         "\u200e\u0631\u06cc\u0627\u0644\u00a0\u06f1\u06f2\u06f5\u066b\u06f5\u06f0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        useLocale(c.locale);
        const QString title = QStringLiteral("Priced %1").arg(++n);
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        frm_Courses* f = openCourses();
        fillNew(f, title);
        paste(f->txt_Price, QString::fromUtf8(c.typed), f->txt_Notes);
        // Every character typed is in the box: none is cut.
        EXPECT_EQ(f->txt_Price->text(), QString::fromUtf8(c.typed));
        f->cmd_Update_Click();
        ASSERT_EQ(status(f), title + " added successfully");
        EXPECT_EQ(courseField(title, QStringLiteral("Course_LessonPrice")).toDouble(),
                  db::singleAsDecimal(float(c.stored)));
        EXPECT_EQ(f->txt_Price->text(), QString::fromUtf8(c.shown));
        // What the box shows reads back as the same price.
        const QString shown = f->txt_Price->text();
        f->txt_Price->clear();
        paste(f->txt_Price, shown, f->txt_Notes);
        EXPECT_TRUE(data::isDataChanged(f->txt_Price));
        f->txt_Notes->setText(QStringLiteral("again"));
        f->cmd_Update_Click();
        ASSERT_EQ(status(f), title + " updated successfully");
        EXPECT_EQ(courseField(title, QStringLiteral("Course_LessonPrice")).toDouble(),
                  db::singleAsDecimal(float(c.stored)));
        EXPECT_EQ(f->txt_Price->text(), QString::fromUtf8(c.shown));
        f->unload();
        flushEvents();
    }
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
}

// In every office's locale a price typed is stored, shown as the locale
// writes money, and saved again from what the box shows as the same price,
// a negative one in Arabic and Hebrew included; a text that could mean two
// prices is refused in words and nothing is stored.
TEST_F(CoursesScreenTest, ThePriceBoxReadsBackWhatItShowsInEveryOfficesLocale) {
    int n = 0;
    for (const char* name : {"en_GB", "en_US", "de_DE", "fr_FR", "de_CH", "it_CH", "en_CH", "ar_EG",
                             "ar_JO", "he_IL", "fa_IR", "bn_BD"}) {
        useLocale(QLocale(QString::fromLatin1(name)));
        frm_Courses* f = openCourses();
        for (const char* typed : {"0", "12.5", "-12.5", "1234.56", "-0.25"}) {
            const QString title = QStringLiteral("Shown %1").arg(++n);
            SCOPED_TRACE(std::string(name) + " " + typed);
            const double price = db::singleAsDecimal(float(QString::fromLatin1(typed).toDouble()));
            fillNew(f, title);
            paste(f->txt_Price, QString::fromLatin1(typed), f->txt_Notes);
            f->cmd_Update_Click();
            ASSERT_EQ(status(f), title + " added successfully");
            EXPECT_EQ(courseField(title, QStringLiteral("Course_LessonPrice")).toDouble(), price);
            const QString shown = f->txt_Price->text();
            EXPECT_NE(shown, QString::fromLatin1(typed));
            f->txt_Price->clear();
            paste(f->txt_Price, shown, f->txt_Notes);
            f->cmd_Update_Click();
            ASSERT_EQ(status(f), title + " updated successfully") << shown.toStdString();
            EXPECT_EQ(courseField(title, QStringLiteral("Course_LessonPrice")).toDouble(), price);
            EXPECT_EQ(f->txt_Price->text(), shown);
        }
        f->unload();
        flushEvents();
    }
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    frm_Courses* f = openCourses();
    fillNew(f, QStringLiteral("Two readings"));
    paste(f->txt_Price, QStringLiteral("0.125"), f->txt_Notes);
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "\"0.125\" could mean 0,125 or 125: type the number meant without a "
                         "group separator");
    EXPECT_EQ(QApplication::focusWidget(), f->txt_Price);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Courses WHERE Course_Title = "
                                   "'Two readings'")),
              0);
    f->cmd_Cancel_Click();
}

// A price the column would store as another number is refused in words,
// never cut or rounded.
TEST_F(CoursesScreenTest, APriceThatCannotBeStoredAsTypedIsRefusedInWords) {
    const struct {
        QLocale locale;
        const char* typed;
        const char* message;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "12.345.678",
         "The price cannot be stored exactly: a price has at most 7 digits"},
        {QLocale(QLocale::German, QLocale::Germany), "1.234.567,8",
         "The price cannot be stored exactly: a price has at most 7 digits"},
        {QLocale(QLocale::French, QLocale::France), "1,23456",
         "A price has at most 4 decimal places"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "1e3",
         "The price must be a decimal number"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "12,34,5",
         "\"12,34,5\" is not written as numbers are written here (1,234.56)"},
        {QLocale(QLocale::German, QLocale::Germany), "2500.000",
         "\"2500.000\" could mean 2500,000 or 2500000: type the number meant without a group "
         "separator"},
        {QLocale::c(), "1000000000000000", "The price must be a decimal number"},
    };
    for (const auto& c : cases) {
        useLocale(c.locale);
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        frm_Courses* f = openCourses();
        fillNew(f, QStringLiteral("Refused"));
        paste(f->txt_Price, QString::fromUtf8(c.typed), f->txt_Notes);
        EXPECT_EQ(f->txt_Price->text(), QString::fromUtf8(c.typed));
        boxes.queueAnswer(ui::AnswerOk);
        f->cmd_Update_Click();
        EXPECT_EQ(lastBox(), c.message);
        EXPECT_EQ(f->recordSource()->editMode(), data::dbEditAdd);
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Courses")), 5);
        f->cmd_Cancel_Click();
        f->unload();
        flushEvents();
    }
}

// A save stores what the user changed and nothing more: a price the box
// would refuse if typed (the eight digits an old file holds), a price over
// a million, or none at all stays as stored when only the note changes; a
// price over a million as Spain or Poland writes it ("1000.000,00 €") is
// typed back as the same price.
TEST_F(CoursesScreenTest, ASaveOfTheNoteAloneLeavesThePriceAsStored) {
    const struct {
        const char* locale;
        const char* stored; // nullptr: no price
        bool typedBack;
    } cases[] = {
        {"de_DE", "123456.78", false}, {"de_DE", "12345678", false}, {"de_DE", nullptr, false},
        {"es_ES", "1000000", true},    {"es_ES", "2500000", true},   {"pl_PL", "1000000", true},
        {"pt_PT", "9999999", true},    {"ar_EG", "1000000", true},   {"he_IL", "-2500000", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        useLocale(QLocale(QString::fromLatin1(c.locale)));
        const QString title = QStringLiteral("Stored %1").arg(++n);
        SCOPED_TRACE(std::string(c.locale) + " " + (c.stored ? c.stored : "no price"));
        const int id = addCourse(title);
        if (c.stored)
            execute(
                QStringLiteral("UPDATE Courses SET Course_LessonPrice = %1 WHERE Course_id = %2")
                    .arg(QString::fromLatin1(c.stored))
                    .arg(id));
        const db::Value before = courseField(title, QStringLiteral("Course_LessonPrice"));
        frm_Courses* f = openCourses();
        f->Move_Selected(id);
        ASSERT_EQ(shownId(f), id);
        paste(f->txt_Notes, QStringLiteral("Note changed"), f->txt_Duration);
        f->cmd_Update_Click();
        ASSERT_EQ(status(f), title + " updated successfully") << lastBox().toStdString();
        EXPECT_EQ(courseField(title, QStringLiteral("Course_Notes")).toString(), "Note changed");
        const db::Value after = courseField(title, QStringLiteral("Course_LessonPrice"));
        EXPECT_EQ(after.isNull(), before.isNull());
        if (!before.isNull()) {
            EXPECT_EQ(after.toDouble(), before.toDouble());
        }
        if (c.typedBack) {
            const QString shown = f->txt_Price->text();
            f->txt_Price->clear();
            paste(f->txt_Price, shown, f->txt_Notes);
            f->cmd_Update_Click();
            ASSERT_EQ(status(f), title + " updated successfully") << shown.toStdString();
            EXPECT_EQ(courseField(title, QStringLiteral("Course_LessonPrice")).toDouble(),
                      before.toDouble());
            EXPECT_EQ(f->txt_Price->text(), shown);
        }
        f->unload();
        flushEvents();
    }
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
}

// A price refused after a save that worked leaves nothing of that save on
// the status line: "updated successfully" under the refusal would read as
// if the refused price were stored.
TEST_F(CoursesScreenTest, ARefusedPriceClearsTheLastSavesStatus) {
    frm_Courses* f = openCourses();
    const QString title = f->txt_Course_Title->text();
    paste(f->txt_Price, QStringLiteral("7"), f->txt_Notes);
    f->cmd_Update_Click();
    ASSERT_EQ(status(f), title + QStringLiteral(" updated successfully"));
    paste(f->txt_Price, QStringLiteral("6x"), f->txt_Notes);
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "The price must be a decimal number");
    EXPECT_EQ(status(f), QString());
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditInProgress);
}

TEST_F(CoursesScreenTest, TeacherList) {
    frm_Courses* f = openCourses();
    // A name not in the list keeps the focus there.
    focus(f->cmb_Teachers);
    f->cmb_Teachers->setEditText(QStringLiteral("Nobody"));
    focus(f->txt_Notes);
    EXPECT_EQ(status(f), "Unknown Teacher");
    EXPECT_EQ(QApplication::focusWidget(), f->cmb_Teachers);
    // A full teaching name typed in chooses that teacher.
    f->cmb_Teachers->setEditText(QStringLiteral("Mr Ben"));
    focus(f->txt_Notes);
    EXPECT_EQ(QApplication::focusWidget(), f->txt_Notes);
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditInProgress);
    f->cmd_Update_Click();
    EXPECT_EQ(courseField(QStringLiteral("Ballet 1"), QStringLiteral("Course_Teacher_id")).toLong(),
              school.ben);
    // The blank entry takes the teacher away.
    focus(f->cmb_Teachers);
    f->cmb_Teachers->setCurrentIndex(0);
    focus(f->txt_Notes);
    f->cmd_Update_Click();
    EXPECT_TRUE(
        courseField(QStringLiteral("Ballet 1"), QStringLiteral("Course_Teacher_id")).isNull());
    EXPECT_EQ(f->cmb_Teachers->currentText(), "");

    // A new course with a teacher chosen.
    fillNew(f, QStringLiteral("Street"));
    f->cmb_Teachers->setCurrentIndex(f->cmb_Teachers->findText(QStringLiteral("Miss Ann")));
    f->cmd_Update_Click();
    EXPECT_EQ(courseField(QStringLiteral("Street"), QStringLiteral("Course_Teacher_id")).toLong(),
              school.ann);
}

TEST_F(CoursesScreenTest, CheckBoxesWhileAddingAndAfterCancel) {
    frm_Courses* f = openCourses();
    f->cmd_Add_Click();
    EXPECT_EQ(status(f), "Adding a new Course");
    EXPECT_EQ(f->lst_Day->currentRow(), -1);
    EXPECT_EQ(f->cmb_Teachers->currentText(), "");
    focus(f->chk_Suppressed);
    focus(f->txt_Description);
    EXPECT_FALSE(f->chk_Suppressed->isChecked());
    EXPECT_EQ(ui::backColour(f->chk_Suppressed), screenkit::RecordScreen::ChangedColour);
    f->cmd_Cancel_Click();
    EXPECT_EQ(ui::backColour(f->chk_Suppressed), Glob_Form_BackColour);
    // The stored course is shown again, day and teacher included.
    EXPECT_EQ(f->txt_Course_Title->text(), "Ballet 1");
    EXPECT_EQ(f->lst_Day->currentRow(), 2);
    EXPECT_EQ(f->cmb_Teachers->currentText(), "Miss Ann");

    // A changed day dropped by Cancel.
    focus(f->lst_Day);
    f->lst_Day->setCurrentRow(6);
    focus(f->txt_Notes);
    f->cmd_Cancel_Click();
    EXPECT_EQ(status(f), "Change cancelled");
    EXPECT_EQ(f->lst_Day->currentRow(), 2);
    EXPECT_EQ(ui::backColour(f->lst_Day), screenkit::RecordScreen::ClearColour);
}

TEST_F(CoursesScreenTest, DeletionAsksAndCanBeAbandoned) {
    frm_Courses* f = openCourses();
    ASSERT_EQ(f->txt_Course_Title->text(), "Ballet 1");
    const QString registerCount =
        QStringLiteral("SELECT Count(*) FROM Register_Courses WHERE Course_id = %1")
            .arg(school.ballet);
    // No to the register question: everything stays.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerNo});
    f->cmd_Delete_Click();
    EXPECT_EQ(status(f), "Deletion abandoned");
    EXPECT_TRUE(boxes.boxTexts()[1].startsWith("There are 3 pupils left in the register."));
    EXPECT_EQ(count(registerCount), 3);
    // No to the invoice question: the register is back too.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerYes, ui::AnswerNo});
    f->cmd_Delete_Click();
    EXPECT_EQ(status(f), "Deletion abandoned");
    EXPECT_TRUE(lastBox().contains("invoices that reference this course."));
    EXPECT_EQ(count(registerCount), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Courses")), 5);
    // Yes to both: the course goes with its register; its invoice lines stay
    // without it.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerYes, ui::AnswerYes});
    f->cmd_Delete_Click();
    EXPECT_EQ(status(f), "Ballet 1 deleted");
    EXPECT_EQ(count(registerCount), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Courses")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Invoice_Lines WHERE Inv_Line_Course_id "
                                   "= %1")
                        .arg(school.ballet)),
              0);
    EXPECT_EQ(f->txt_Course_Title->text(), "Drama");
    EXPECT_FALSE(names(f).contains("Ballet 1"));
}

TEST_F(CoursesScreenTest, DuplicateTitleKeepsTheEdit) {
    frm_Courses* f = openCourses();
    fillNew(f, QStringLiteral("Jazz"));
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "The Course Title must be unique");
    EXPECT_EQ(f->recordSource()->editMode(), data::dbEditAdd);
    f->cmd_Cancel_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Courses WHERE Course_Title = 'Jazz'")), 1);
}

// More courses than the list reads at first, titles that tie or differ
// in case or accent, and titles in other scripts: the list keeps the title
// order as the engine compares text, and a deletion
// shows the first course whose title sorts after the deleted one.
TEST_F(CoursesScreenTest, ALongListKeepsItsOrderAndTheCourseShownAfterADeleteOrASave) {
    QStringList fillers;
    for (int i = 1; i <= 120; ++i) {
        fillers << QStringLiteral("Course%1").arg(i, 3, 10, QLatin1Char('0'));
        addCourse(fillers.last());
    }
    const int latin = addCourse(QStringLiteral("latin"));
    const int mime = addCourse(QStringLiteral("Mime"));
    const int lyrical = addCourse(QStringLiteral("LYRICAL"));
    const int evening = addCourse(QStringLiteral("Evening"));
    const int eveil = addCourse(QStringLiteral("Éveil"));
    addCourse(QStringLiteral("Exam"));
    const int omega = addCourse(QStringLiteral("Ωmega"));
    const int balet = addCourse(QStringLiteral("Балет"));
    const int raqs = addCourse(QStringLiteral("رقص"));

    frm_Courses* f = openCourses();
    ASSERT_EQ(f->txt_Course_Title->text(), "Ballet 1");
    QStringList list = names(f);
    ASSERT_EQ(list,
              QStringList({"Ballet 1"}) + fillers +
                  QStringList({"Drama", "Éveil", "Evening", "Exam", "Jazz", "latin", "LYRICAL",
                               "Mime", "Modern", "Tap 1", "Ωmega", "Балет", "رقص"}));

    const struct {
        const char* label;
        int deleted;
        const char* title;
        int shown;
        const char* shownTitle;
    } cases[] = {
        {"the next title in another case", latin, "latin", lyrical, "LYRICAL"},
        {"a title in capitals", lyrical, "LYRICAL", mime, "Mime"},
        {"a title with an accent", eveil, "Éveil", evening, "Evening"},
        {"a Greek title", omega, "Ωmega", balet, "Балет"},
        {"a Cyrillic title", balet, "Балет", raqs, "رقص"},
        {"the last title", raqs, "رقص", int(school.ballet), "Ballet 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        f->Move_Selected(c.deleted);
        ASSERT_EQ(shownId(f), c.deleted);
        boxes.queueAnswer(ui::AnswerYes);
        f->cmd_Delete_Click();
        EXPECT_EQ(status(f), QString::fromUtf8(c.title) + QStringLiteral(" deleted"));
        EXPECT_EQ(shownId(f), c.shown);
        EXPECT_EQ(f->txt_Course_Title->text(), QString::fromUtf8(c.shownTitle));
        list.removeAt(list.indexOf(QString::fromUtf8(c.title)));
        EXPECT_EQ(names(f), list);
        // The moves go on from there as the list stands.
        const qsizetype at = list.indexOf(QString::fromUtf8(c.shownTitle));
        if (at + 1 < list.size()) {
            f->cmd_Next_Click();
            EXPECT_EQ(f->txt_Course_Title->text(), list.at(at + 1));
        }
    }

    // A save keeps the course shown; a new title puts it in its place.
    const struct {
        const char* label;
        int course;
        const char* title;
        const char* shownTitle;
    } saves[] = {
        {"a note", mime, nullptr, "Mime"},
        {"a title in another case", mime, "MIME", "MIME"},
        {"a title with an accent", mime, "Émile", "Émile"},
        {"a title that sorts first", int(school.tap), "Aaa", "Aaa"},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.label);
        f->Move_Selected(s.course);
        ASSERT_EQ(shownId(f), s.course);
        const QString before = f->txt_Course_Title->text();
        if (s.title)
            paste(f->txt_Course_Title, QString::fromUtf8(s.title), f->txt_Notes);
        else
            paste(f->txt_Notes, QStringLiteral("Bring shoes"), f->txt_Location);
        f->cmd_Update_Click();
        EXPECT_EQ(status(f), QString::fromUtf8(s.shownTitle) + " updated successfully");
        EXPECT_EQ(shownId(f), s.course);
        EXPECT_EQ(f->txt_Course_Title->text(), QString::fromUtf8(s.shownTitle));
        if (s.title) {
            list.removeAt(list.indexOf(before));
            list << QString::fromUtf8(s.title);
            // In the order the record source gives.
            QStringList stored;
            auto all = DB_Database->openRecordset(QStringLiteral("Qry_Order_Courses_Title"),
                                                  db::RecordsetType::Snapshot);
            for (; !all->eof(); all->moveNext())
                stored << all->field(QStringLiteral("Course_Title")).toString();
            EXPECT_EQ(stored.size(), list.size());
            list = stored;
        }
        EXPECT_EQ(names(f), list);
    }
    EXPECT_EQ(list.first(), "Aaa");
    EXPECT_EQ(list.at(list.indexOf(QStringLiteral("Émile")) + 1), "Evening");
}

// A save or a deletion leaves the list to be read when next needed, and
// from the title typed, rather than reading every course of a long school
// again; the entries are the same when they are read. In an order other
// than the titles' the list is read whole when needed, as typed text may
// match courses anywhere in it.
TEST_F(CoursesScreenTest, AWriteLeavesTheListToBeReadWhenNeeded) {
    for (int i = 1; i <= 150; ++i)
        addCourse(QStringLiteral("Course%1").arg(i, 3, 10, QLatin1Char('0')));
    int last = addCourse(QStringLiteral("Course150b"));
    // A course on the last day: in the day order it stands after courses of
    // later titles, and before it stand courses of both earlier and later
    // titles.
    const auto addLastDay = [this] {
        execute(QStringLiteral("INSERT INTO Courses (Course_Title, Day_of_Week, Lesson_Duration) "
                               "VALUES ('Bb', 7, 45)"));
        return int(value(QStringLiteral("SELECT Max(Course_id) FROM Courses")).toLong());
    };
    int lastDay = addLastDay();
    // The course shown after each deletion: the first in the list's order
    // whose title sorts after the deleted one.
    const struct {
        const char* order;
        const char* shown;
    } orders[] = {{"Qry_Order_Courses_Title", "Drama"}, {"Qry_Order_Courses_Day", "Modern"}};
    for (const auto& [order, shown] : orders) {
        SCOPED_TRACE(order);
        frm_Courses* f = openCourses(QString::fromLatin1(order));
        screenkit::OnDemandList* list = longList(f);
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->isRead());
        const QStringList before = names(f);
        ASSERT_EQ(before.size(), 157);
        paste(f->txt_Notes, QStringLiteral("Bring shoes"), f->txt_Location);
        f->cmd_Update_Click();
        EXPECT_EQ(status(f), f->txt_Course_Title->text() + " updated successfully");
        EXPECT_FALSE(list->isRead());
        f->Move_Selected(last);
        ASSERT_EQ(shownId(f), last);
        boxes.queueAnswer(ui::AnswerYes);
        f->cmd_Delete_Click();
        EXPECT_EQ(status(f), "Course150b deleted");
        EXPECT_EQ(f->txt_Course_Title->text(), shown);
        EXPECT_FALSE(list->isRead());
        // The entries as the record source gives the courses now (in the day
        // order courses of one day and time come as the engine reads them).
        QStringList after;
        auto all =
            DB_Database->openRecordset(QString::fromLatin1(order), db::RecordsetType::Snapshot);
        for (; !all->eof(); all->moveNext())
            after << all->field(QStringLiteral("Course_Title")).toString();
        EXPECT_EQ(after.size(), before.size() - 1);
        EXPECT_FALSE(after.contains(QStringLiteral("Course150b")));
        EXPECT_EQ(names(f), after);
        f->Move_Selected(lastDay);
        ASSERT_EQ(shownId(f), lastDay);
        boxes.queueAnswer(ui::AnswerYes);
        f->cmd_Delete_Click();
        EXPECT_EQ(status(f), "Bb deleted");
        // The titles here are plain letters and digits, which the engine
        // compares as QString does ignoring case.
        const auto next = std::find_if(after.cbegin(), after.cend(), [](const QString& title) {
            return QString::compare(title, QStringLiteral("Bb"), Qt::CaseInsensitive) > 0;
        });
        ASSERT_NE(next, after.cend());
        EXPECT_EQ(f->txt_Course_Title->text(), *next);
        f->unload();
        flushEvents();
        last = addCourse(QStringLiteral("Course150b"));
        lastDay = addLastDay();
    }
}

// On a long school in the title order the list is read from what the user
// types, or (F4) from the course the box stands on; it finds and shows the
// same courses as the list read whole.
TEST_F(CoursesScreenTest, ALongListIsReadFromTheTitleTypedOrTheCourseShown) {
    for (int i = 1; i <= 150; ++i)
        addCourse(QStringLiteral("Course%1").arg(i, 3, 10, QLatin1Char('0')));
    const int mime = addCourse(QStringLiteral("Mime"));
    frm_Courses* f = openCourses();
    auto* cmb = f->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
    // A title of one letter: the first letter typed reads from it.
    addCourse(QStringLiteral("Q"));
    // What was typed, the course it shows, and the first two entries read.
    const struct {
        const char* typed;
        const char* shown;
        QStringList entries;
    } cases[] = {{"jazz", "Jazz", {"Jazz", "Mime"}},
                 {"MIME", "Mime", {"Mime", "Modern"}},
                 {"Course150", "Course150", {"Course100", "Course101"}},
                 {"q", "Q", {"Q", "Tap 1"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        longList(f)->markStale();
        focus(cmb);
        cmb->clearEditText();
        QTest::keyClicks(cmb, QString::fromUtf8(c.typed));
        flushEvents();
        ASSERT_GE(cmb->count(), 2);
        EXPECT_EQ(QStringList({cmb->itemText(0), cmb->itemText(1)}), c.entries);
        QTest::keyClick(cmb, Qt::Key_Return);
        flushEvents();
        EXPECT_EQ(f->txt_Course_Title->text(), QString::fromUtf8(c.shown));
    }

    f->Move_Selected(mime);
    longList(f)->markStale();
    longList(f)->selectWhenRead(mime);
    focus(cmb);
    QTest::keyClick(cmb, Qt::Key_F4);
    flushEvents();
    ASSERT_TRUE(cmb->view()->isVisible());
    ASSERT_GE(cmb->count(), 2);
    EXPECT_EQ(cmb->itemData(0).toInt(), mime);
    EXPECT_EQ(cmb->itemText(1), "Modern");
    EXPECT_EQ(cmb->view()->currentIndex().row(), 0);
    QTest::keyClick(cmb->view(), Qt::Key_Home);
    EXPECT_EQ(cmb->itemText(0), "Ballet 1");
    EXPECT_EQ(cmb->view()->currentIndex().row(), 0);
    EXPECT_EQ(cmb->itemData(cmb->findText(QStringLiteral("Mime"))).toInt(), mime);
    cmb->hidePopup();
}

} // namespace
