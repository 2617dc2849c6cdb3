// The family and teacher screens are opened from the main menu, and leaving
// them goes back to it.
#include "people/frm_Family.h"
#include "people/frm_Teachers.h"
#include "people/tests/people_test_support.h"

using namespace people_test;

namespace {

class MainMenuOpensTest : public PeopleTest {};

TEST_F(MainMenuOpensTest, FamiliesAndTeachersButtons) {
    expectMenuButtonsOpenTheirScreens({
        {"cmd_Families", "frm_Family", "txt_Family_Name", "Adams"},
        {"cmd_Teachers", "frm_Teachers", "txt_Nickname", "Miss Ann"},
    });
}

} // namespace
