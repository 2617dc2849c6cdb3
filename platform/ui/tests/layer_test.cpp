#include "platform/ui/colours.h"
#include "platform/ui/files.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/runtimeerror.h"
#include "platform/ui/settings.h"
#include "platform/ui/testing/textfiles.h"
#include "platform/ui/testing/uitest.h"

#include "platform/db/engine.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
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
        {QLocale(QLocale::English, QLocale::Canada), "-", 2, 0, ":"},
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

// A frame is drawn in its own colour; the buttons on it keep a button's
// colour, and a disabled button with a colour of its own is drawn dimmed.
TEST_F(LayerTest, FramesShowTheirColourAndButtonsTheirOwn) {
    QWidget window;
    window.resize(300, 200);
    ui::setBackColour(&window, ui::ColourLightGreen);
    auto* frame = new QGroupBox(&window);
    frame->setGeometry(10, 10, 280, 180);
    ui::setBackColour(frame, 0x02008000); // dark green
    auto* button = new QPushButton(QStringLiteral("Run"), frame);
    button->setGeometry(100, 120, 100, 30);
    auto* option = new QRadioButton(QStringLiteral("Ignore"), frame);
    option->setGeometry(20, 60, 100, 20);
    ui::setBackColour(option, ui::backColour(frame));
    window.show();
    const QImage shot = window.grab().toImage();
    // The style may shade a frame a little.
    auto darkGreen = [](QRgb p) {
        return qRed(p) < 0x20 && qBlue(p) < 0x20 && qAbs(qGreen(p) - 0x80) < 0x10;
    };
    EXPECT_TRUE(darkGreen(shot.pixel(40, 100))) << "the frame's own colour";
    EXPECT_FALSE(darkGreen(shot.pixel(150, 135))) << "not on the button";
    // Past its text, an option button shows the ground it was given.
    EXPECT_TRUE(darkGreen(shot.pixel(10 + 20 + 95, 10 + 60 + 10))) << "behind the option";
    EXPECT_EQ(ui::backColour(frame), 0x02008000);

    auto* coloured = new QPushButton(QStringLiteral("Go"), &window);
    ui::setBackColour(coloured, 0x000000FF); // strong red
    const QPalette p = coloured->palette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Button), QColor(0xFF, 0, 0));
    const QColor dim = p.color(QPalette::Disabled, QPalette::Button);
    EXPECT_NE(dim, QColor(0xFF, 0, 0));
    EXPECT_LT(dim.saturation(), QColor(0xFF, 0, 0).saturation() / 2) << "visibly disabled";
}

TEST_F(LayerTest, PendingErrorTakesEngineAndOtherErrors) {
    auto& err = ui::pendingError();
    db::clearLastErrors();
    err.setFrom(db::EngineError(3022, "duplicate"));
    EXPECT_EQ(err.number(), 3022);
    EXPECT_EQ(err.description(), "duplicate");
    // The engine error taken up is the engine list's last one; a run-time
    // error empties the list, which told of an older failure than its own.
    ASSERT_EQ(db::lastErrors().size(), 1u);
    EXPECT_EQ(db::lastErrors().back().number, 3022);
    err.setFrom(ui::RuntimeError(53, "File not found"));
    EXPECT_EQ(err.number(), 53);
    EXPECT_TRUE(db::lastErrors().empty());
    db::setLastErrors({{3163, "The field is too small"}});
    err.set(75, "Path/File access error");
    EXPECT_TRUE(db::lastErrors().empty());
    err.setFrom(std::runtime_error("boom"));
    EXPECT_EQ(err.number(), ui::rterr::InternalError);
    EXPECT_EQ(err.description(), "boom");
    err.clear();
    EXPECT_FALSE(err.isSet());
    db::clearLastErrors();
}

// Each line of a file is read as UTF-8 when it is valid UTF-8 and as
// Windows-1252 otherwise, so that one stray byte does not garble the rest.
TEST_F(LayerTest, TextIsDecodedLineByLine) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"all UTF-8", "Zo\xc3\xab\r\n\xe2\x82\xac 5\n", QString::fromUtf8("Zoë\r\n€ 5\n")},
        {"all Windows-1252", "Zo\xeb\r\n\x80 5", QString::fromUtf8("Zoë\r\n€ 5")},
        {"one line of each", "Zo\xc3\xab\r\nZo\xeb \x80\rZo\xc3\xab\n",
         QString::fromUtf8("Zoë\r\nZoë €\rZoë\n")},
        {"an empty file", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::decodeText(c.bytes), c.text);
    }
    EXPECT_TRUE(ui::isUtf8("Zo\xc3\xab"));
    EXPECT_FALSE(ui::isUtf8("Zo\xeb"));
    EXPECT_FALSE(ui::isUtf8("Ren\xe9"));
    EXPECT_EQ(ui::decodeText("Zo\xc3\xab\nRen\xe9"), QString::fromUtf8("Zoë\nRené"));
    EXPECT_EQ(ui::fromWindows1252("\x80\x9c\xe9"), QString::fromUtf8("€œé"));
}

// Every file a school edits is read by one reader: saved with a byte-order
// mark, two or none, as UTF-16 with its mark or without, with any line ends,
// or ending with end-of-file marks (Ctrl-Z, once, as padding, or with line
// ends and blanks between them), it reads as the same lines. A mark with
// other text after it is text, left for the reader to refuse in words, and
// so is any other character no reader may take.
TEST_F(LayerTest, OneReaderReadsEverySavedFormOfAFileAlike) {
    const QByteArray written = "comment Zo\xc3\xab's file\r\n\r\nINSERT \xe2\x82\xac 5;\r\n";
    const auto lines = [](const QString& text) {
        return QString(text)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(u'\r', u'\n')
            .split(u'\n');
    };
    const QStringList expected = lines(QString::fromUtf8(written));
    for (const ui::testing::SavedAs& form : ui::testing::firstAndLastBytes()) {
        SCOPED_TRACE(form.name);
        const QByteArray bytes = form.saved(written);
        for (const auto eightBit : {ui::EightBitText::Decoded, ui::EightBitText::ByteForByte}) {
            const ui::TextOfFile read = ui::readTextFile(bytes, eightBit);
            const QString text = read.utf16 || eightBit == ui::EightBitText::Decoded
                                     ? read.text
                                     : QString::fromUtf8(read.text.toLatin1());
            QStringList got = lines(text);
            if (got.size() == expected.size() - 1)
                got << QString(); // the last line end left off
            EXPECT_EQ(got, expected);
            EXPECT_EQ(read.utf16, form.utf16);
        }
    }
    // A character no reader may take stays in the text where it stands, for
    // the reader to refuse and name.
    for (const ui::testing::UnreadableAs& form : ui::testing::unreadableBytes()) {
        SCOPED_TRACE(form.name);
        const QString text = ui::readTextFile(form.saved(written)).text;
        const qsizetype at = ui::unreadableCharacterAt(text);
        ASSERT_GE(at, 0);
        EXPECT_EQ(ui::namedInvisibles(text.at(at)), QLatin1String(form.named));
        EXPECT_EQ(text.left(at).count(u'\n'), form.atTheEnd ? expected.size() - 1 : 1);
    }
    // A value that opens with a byte-order mark is UTF-8 all the same.
    EXPECT_TRUE(ui::isUtf8("\xEF\xBB\xBFP101"));
    EXPECT_EQ(ui::decodeText("Zo\xeb\r\n\xEF\xBB\xBFP101"),
              QString::fromUtf8("Zo\xc3\xab\r\n\xEF\xBB\xBFP101"));
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } kept[] = {
        {"text after Ctrl-Z",
         "a;\r\n\x1A"
         "b;\r\n\x1A",
         QStringLiteral("a;\r\n\x1A"
                        "b;\r\n")},
        {"a NUL after Ctrl-Z", QByteArray("a;\x1A\0", 4), QString::fromLatin1("a;\x1A\0", 4)},
        {"Ctrl-Z alone", "\x1A", QString()},
        {"nothing", "", QString()},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::readTextFile(c.bytes).text, c.text);
    }
}

TEST_F(LayerTest, ProgramFolderCanBeSetAndFallsBackToAWritableFolder) {
    EXPECT_EQ(ui::programFolder(), QDir::cleanPath(tempDir.path()));
    ui::setProgramFolder(QString());
    const QString real = ui::programFolder();
    EXPECT_FALSE(real.endsWith('/'));
    EXPECT_TRUE(QFileInfo(real).isWritable());
}

} // namespace
