// The activity screens open from the main menu's buttons, and leaving them
// goes back to it.
#include "activities/frm_Activity_Dates.h"
#include "activities/frm_Exam.h"
#include "activities/frm_ExamList.h"
#include "activities/frm_ExamRegister.h"
#include "activities/frm_ExamTimes.h"
#include "people/tests/people_test_support.h"
#include "platform/ui/help.h"

#include <QAction>

using namespace people_test;

namespace {

// Checks the activity screens in two ways: through the main menu's buttons, and by opening each
// screen directly and triggering its Help action. Both tests run tables of cases on the shared
// people fixture.
class MainMenuActivitiesTest : public PeopleTest {};

TEST_F(MainMenuActivitiesTest, ActivityButtonsOpenTheirScreens) {
    // Button and screen names do not always match: cmd_Exam_Times must open frm_ExamList, while
    // cmd_Exam_Results must open frm_ExamTimes.
    expectMenuButtonsOpenTheirScreens({
        {"cmd_Exam", "frm_Exam", "txt_Exam_Title", "Ballet Primary"},
        {"cmd_Exam_Dates", "frm_Activity_Dates", "txt_Activity_Title", "Summer Show Day"},
        {"cmd_Exam_Register", "frm_ExamRegister", "txt_Num_Records", "0"},
        {"cmd_Exam_Times", "frm_ExamList", "txt_Start", "10:00"},
        {"cmd_Exam_Results", "frm_ExamTimes", "txt_Status", ""},
    });
}

// Each screen's Help opens the page of its own help context.
TEST_F(MainMenuActivitiesTest, HelpShowsEachScreensOwnPage) {
    ui::setHelpFolder(QStringLiteral(BREVALTO_HELP_DIR));
    const struct {
        ui::Screen* screen;
        const char* page;
    } cases[] = {
        {ui::screen<frm_Exam>(), "1230.html"},
        {ui::screen<frm_Activity_Dates>(), "1430.html"},
        {ui::screen<frm_ExamRegister>(), "1240.html"},
        {ui::screen<frm_ExamList>(), "1420.html"},
        {ui::screen<frm_ExamTimes>(), "1250.html"},
    };
    for (const auto& c : cases) {
        open(c.screen);
        c.screen->findChild<QAction*>(QStringLiteral("mnu_Help"))->trigger();
        flushEvents();
        // EXPECT rather than ASSERT, so a failure still lets the cleanup below run and the
        // remaining screens be checked.
        EXPECT_TRUE(ui::isHelpShown()) << c.page;
        // Only the end is compared, so the folder in front of the page name does not matter.
        EXPECT_TRUE(ui::shownHelpPage().endsWith(QString::fromLatin1(c.page)))
            << ui::shownHelpPage().toStdString();
        // Closed before the next case, so help left showing cannot satisfy that screen's check.
        ui::closeHelp();
        c.screen->unload();
        flushEvents();
    }
    ui::setHelpFolder(QString());
}

} // namespace
