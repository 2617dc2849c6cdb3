/*
 * Tests Glob_Change_Form, the switch from one screen to another, by what is visible, loaded and
 * remembered afterwards. services::savedForm holds the one screen to go back to, state that
 * outlasts a single switch and has to be cleared between cases. One test runs a table of single
 * switches, each from freshly made screens; the others follow chains of switches from the menu to
 * work screens and back.
 */
#include "platform/ui/testing/uitest.h"
#include "services/Global_Libraries.h"

#include <QLineEdit>

namespace {

class Work : public ui::Screen {
    Q_OBJECT
public:
    explicit Work(const QString& name) : ui::Screen(name) { ui::place(this, 0, 0, 9600, 7200); }
    // Counts Form_Load calls, so a test can tell a screen shown again from one loaded again.
    int loads = 0;

protected:
    void Form_Load() override {
        ++loads;
        Glob_Format_Form(this, true, Glob_Form_BackColour);
    }
};

class ChangeFormTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::registerScreen("frm_Main_Menu", [] { return new Work("frm_Main_Menu"); });
        services::setSavedForm(nullptr);
    }
    void TearDown() override {
        services::setSavedForm(nullptr);
        UiTest::TearDown();
    }
    static Work* menu() { return static_cast<Work*>(ui::screenNamed("frm_Main_Menu")); }

    static QStringList visibleNames() {
        QStringList names;
        for (ui::Screen* s : ui::loadedScreens())
            if (s->isVisible())
                names << s->objectName();
        // Sorted, so the expected lists are alphabetical and do not depend on load order.
        names.sort();
        return names;
    }
    static QStringList loadedNames() {
        QStringList names;
        for (ui::Screen* s : ui::loadedScreens())
            names << s->objectName();
        names.sort();
        return names;
    }
    static QString savedName() {
        ui::Screen* s = services::savedForm();
        return s ? s->objectName() : QString();
    }
    // Unloads a copy of the list in reverse, so that the menu, loaded first, goes after the
    // screens it owns. Flushing lets work still queued finish before the next case.
    void takeDown() {
        services::setSavedForm(nullptr);
        const auto screens = ui::loadedScreens();
        for (auto it = screens.rbegin(); it != screens.rend(); ++it)
            (*it)->unload();
        flushEvents();
    }
};

// From-screen F is on show, the main menu M hidden, a caller A loaded and
// hidden; T is a screen not loaded yet.
TEST_F(ChangeFormTest, EveryCaseOfTheSwitch) {
    struct Case {
        const char* name;
        const char* remembered; // "", "M", "F", "A"
        const char* to;         // "", "M", "A", "T"
        bool replace;
        QStringList visible;
        QStringList loaded; // all loaded screens after the switch
        const char* rememberedAfter;
    };
    // Rows that go back, go to the menu or replace unload F; going on to T without replacing keeps
    // F loaded but hidden. With nothing remembered, T itself becomes the remembered screen; with A
    // remembered, F does. A remembered F is the very screen being left, so the menu is shown
    // instead.
    const Case cases[] = {
        {"no target, nothing remembered",
         "",
         "",
         false,
         {"frm_Main_Menu"},
         {"frm_A", "frm_Main_Menu"},
         ""},
        {"no target, remembers the screen left",
         "F",
         "",
         false,
         {"frm_Main_Menu"},
         {"frm_A", "frm_Main_Menu"},
         ""},
        {"no target, remembers the menu",
         "M",
         "",
         false,
         {"frm_Main_Menu"},
         {"frm_A", "frm_Main_Menu"},
         ""},
        {"no target, remembers a caller",
         "A",
         "",
         false,
         {"frm_A"},
         {"frm_A", "frm_Main_Menu"},
         "frm_A"},
        {"to the main menu", "A", "M", false, {"frm_Main_Menu"}, {"frm_A", "frm_Main_Menu"}, ""},
        {"replace", "A", "T", true, {"frm_T"}, {"frm_A", "frm_Main_Menu", "frm_T"}, ""},
        {"first work screen remembers itself",
         "",
         "T",
         false,
         {"frm_T"},
         {"frm_A", "frm_F", "frm_Main_Menu", "frm_T"},
         "frm_T"},
        {"back to the remembered screen by name",
         "A",
         "A",
         false,
         {"frm_A"},
         {"frm_A", "frm_Main_Menu"},
         ""},
        {"from a work screen to another",
         "A",
         "T",
         false,
         {"frm_T"},
         {"frm_A", "frm_F", "frm_Main_Menu", "frm_T"},
         "frm_F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Work* m = menu();
        // The menu is shown first so that F can be shown with it as owner, and is hidden only
        // afterwards. A is loaded without being shown, which is its one expected load.
        m->showScreen();
        auto* a = new Work("frm_A");
        a->load();
        auto* f = new Work("frm_F");
        f->showScreen(m);
        m->hideScreen();
        auto* t = new Work("frm_T");
        const QString remembered = c.remembered;
        services::setSavedForm(remembered == "M"   ? static_cast<ui::Screen*>(m)
                               : remembered == "F" ? f
                               : remembered == "A" ? a
                                                   : nullptr);
        const QString to = c.to;
        ui::Screen* target = to == "M"   ? static_cast<ui::Screen*>(m)
                             : to == "A" ? a
                             : to == "T" ? t
                                         : nullptr;
        QPointer<Work> fromGuard(f);
        Glob_Change_Form(f, target, c.replace);
        EXPECT_EQ(visibleNames(), c.visible);
        EXPECT_EQ(loadedNames(), c.loaded);
        EXPECT_EQ(savedName(), QString(c.rememberedAfter));
        EXPECT_EQ(a->loads, 1) << "a caller shown again is not reloaded";
        for (ui::Screen* s : ui::loadedScreens()) {
            if (s->isVisible() && s != m) {
                EXPECT_EQ(s->parentWidget(), m) << "work screens are owned by the main menu";
            }
        }
        // T was never loaded in the rows that do not go to it, so takeDown() would not find it and
        // it is deleted here.
        if (!t->isLoaded())
            delete t;
        takeDown();
    }
}

// Follows menu, A, B: leaving B returns to A with its load count still 1, and leaving A then ends
// at the menu, because no screen older than A is remembered.
TEST_F(ChangeFormTest, OneLevelIsRememberedAndReplaceForgetsIt) {
    Work* m = menu();
    m->showScreen();
    auto* a = new Work("frm_A");
    Glob_Change_Form(m, a, false);
    auto* b = new Work("frm_B");
    Glob_Change_Form(a, b, false);
    EXPECT_EQ(visibleNames(), QStringList{"frm_B"});
    Glob_Change_Form(b, nullptr, false); // back to A, not reloaded
    EXPECT_EQ(visibleNames(), QStringList{"frm_A"});
    EXPECT_EQ(a->loads, 1);
    Glob_Change_Form(a, nullptr, false);
    EXPECT_EQ(visibleNames(), QStringList{"frm_Main_Menu"});
    EXPECT_EQ(loadedNames(), QStringList{"frm_Main_Menu"});

    // Menu -> A -> (replace) C -> leave C: the main menu.
    a = new Work("frm_A");
    Glob_Change_Form(m, a, false);
    auto* c = new Work("frm_C");
    // Replacing unloads A at once and forgets it, so leaving C has no screen to return to but the
    // menu.
    Glob_Change_Form(a, c, true);
    EXPECT_EQ(loadedNames(), (QStringList{"frm_C", "frm_Main_Menu"}));
    Glob_Change_Form(c, nullptr, false);
    EXPECT_EQ(visibleNames(), QStringList{"frm_Main_Menu"});
    EXPECT_EQ(loadedNames(), QStringList{"frm_Main_Menu"});
}

// The remembered screen is unloaded before it is needed, and the registered factory lets the
// switch make a new frm_A. The old pointer a must not be used after the flush, so the result is
// checked by name.
TEST_F(ChangeFormTest, ARememberedScreenUnloadedMeanwhileIsMadeAgainByName) {
    ui::registerScreen("frm_A", [] { return new Work("frm_A"); });
    Work* m = menu();
    m->showScreen();
    auto* a = static_cast<Work*>(ui::screenNamed("frm_A"));
    Glob_Change_Form(m, a, false);
    auto* b = new Work("frm_B");
    Glob_Change_Form(a, b, false);
    a->unload();
    flushEvents();
    Glob_Change_Form(b, nullptr, false);
    EXPECT_EQ(visibleNames(), QStringList{"frm_A"});
}

} // namespace

#include "change_form_test.moc"
