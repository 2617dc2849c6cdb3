#include "platform/ui/colours.h"
#include "platform/ui/files.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/settings.h"
#include "platform/ui/testing/uitest.h"

#include "platform/db/engine.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

using LayerTest = ui::testing::UiTest;

TEST_F(LayerTest, SettingsAreTextValuesOfASectionInAnIniFile) {
    EXPECT_TRUE(ui::settingKeys("Startup").isEmpty());
    EXPECT_EQ(ui::getSetting("Startup", "$CQ", "0"), "0");
    ui::saveSetting("Startup", "$DF", "/srv/school/Demo.mdb");
    ui::saveSetting("Startup", "$FL", "2");
    EXPECT_EQ(ui::getSetting("Startup", "$DF"), "/srv/school/Demo.mdb");
    EXPECT_EQ(ui::settingKeys("Startup"), (QStringList{"$DF", "$FL"}));
    // Stored where the test pointed it, as an INI file with a [Startup] group.
    QSettings raw(tempPath("config/Velmora.ini"), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Startup/$FL").toString(), "2");
}

TEST_F(LayerTest, SettingsStoreThatCannotBeWrittenRaisesARuntimeError) {
    // A folder where the file should be: nothing can be written there.
    QDir().mkpath(tempPath("blocked/Velmora.ini"));
    ui::setSettingsFile(tempPath("blocked/Velmora.ini"));
    try {
        ui::saveSetting("Startup", "$DF", "x");
        ADD_FAILURE() << "no error raised";
    } catch (const ui::RuntimeError& e) {
        EXPECT_EQ(e.number(), 75);
    }
}

struct LocaleCase {
    QLocale locale;
    QString dateSep;
    int shortOrder;
    int longOrder;
    QString timeSep;
};

TEST_F(LayerTest, LocaleItemsFollowTheLocale) {
    const LocaleCase cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "/", 0, 0, ":"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "/", 1, 1, ":"},
        {QLocale(QLocale::German, QLocale::Germany), ".", 1, 1, ":"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "-", 2, 1, ":"},
        {QLocale(QLocale::Chinese, QLocale::China), "/", 2, 2, ":"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        ui::setFormatLocale(c.locale);
        const ui::LocaleItems items = ui::localeItems();
        EXPECT_EQ(items.dateSeparator, c.dateSep);
        EXPECT_EQ(items.shortDateOrder, c.shortOrder);
        EXPECT_EQ(items.longDateOrder, c.longOrder);
        EXPECT_EQ(items.timeSeparator, c.timeSep);
    }
}

TEST_F(LayerTest, FormatCodesRenderDatesAndTimes) {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(ui::formatDateTime(when, "dd mmm yyyy"), "05 Mar 2024");
    EXPECT_EQ(ui::formatDateTime(when, "dd-mmm"), "05-Mar");
    EXPECT_EQ(ui::formatDateTime(when, "mm/dd/yyyy"), "03/05/2024");
    EXPECT_EQ(ui::formatDateTime(when, "hh:nn"), "14:07");
    EXPECT_EQ(ui::formatDateTime(when, "hh:mm:ss"), "14:07:09");
    EXPECT_EQ(ui::formatDateTime(when, "hh:nn ampm"), "02:07 pm");
    const QString general = ui::generalDateTime(when);
    EXPECT_TRUE(general.startsWith("05/03/2024 14:07:09")) << general.toStdString();
}

TEST_F(LayerTest, PaletteColoursAreBlueGreenRed) {
    EXPECT_EQ(ui::toQColor(0x02C0FFC0), QColor(0xC0, 0xFF, 0xC0)); // light green
    EXPECT_EQ(ui::toQColor(0x028080FF), QColor(0xFF, 0x80, 0x80)); // light red
    EXPECT_EQ(ui::toQColor(0x02FFC0C0), QColor(0xC0, 0xC0, 0xFF)); // light blue
    EXPECT_EQ(ui::fromQColor(QColor(0xFF, 0x80, 0x80)), 0x028080FF);
}

TEST_F(LayerTest, PendingErrorTakesEngineAndOtherErrors) {
    auto& err = ui::pendingError();
    db::clearLastErrors();
    err.setFrom(db::EngineError(3022, "duplicate"));
    EXPECT_EQ(err.number(), 3022);
    EXPECT_EQ(err.description(), "duplicate");
    // The engine error taken up is the engine list's last one; a run-time
    // error leaves the list as it was.
    ASSERT_EQ(db::lastErrors().size(), 1u);
    EXPECT_EQ(db::lastErrors().back().number, 3022);
    err.setFrom(ui::RuntimeError(53, "File not found"));
    EXPECT_EQ(err.number(), 53);
    EXPECT_EQ(db::lastErrors().back().number, 3022);
    err.setFrom(std::runtime_error("boom"));
    EXPECT_EQ(err.number(), ui::rterr::InternalError);
    EXPECT_EQ(err.description(), "boom");
    err.clear();
    EXPECT_FALSE(err.isSet());
    db::clearLastErrors();
}

TEST_F(LayerTest, ProgramFolderCanBeSetAndFallsBackToAWritableFolder) {
    EXPECT_EQ(ui::programFolder(), QDir::cleanPath(tempDir.path()));
    ui::setProgramFolder(QString());
    const QString real = ui::programFolder();
    EXPECT_FALSE(real.endsWith('/'));
    EXPECT_TRUE(QFileInfo(real).isWritable());
}

} // namespace
