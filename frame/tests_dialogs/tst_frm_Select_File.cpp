/*
 * Drives the file chooser screen through its widgets and checks what it hands back. Requests and
 * answers share one global record, Glob_File_Select: a test fills in the request half, opens the
 * chooser, works its lists and buttons, and reads the result half once the chooser has closed.
 * Because the record is global, its values carry over from one chooser to the next within a test,
 * and several tests count on that. An answer to a message box, or a driver for a modal chooser,
 * has to be queued before the action that brings it up.
 */
#include "frame/frm_Select_File.h"
#include "frame/testing/File_Chooser_Answers.h"
#include "frame/testing/File_Chooser_Faults.h"
#include "frame/tests_dialogs/qstring_print.h"
#include "platform/ui/testing/uitest.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Gives each test its own small folder tree under a temporary path, with the global record and the
// chooser's volume and drive type hooks put into a known state. The helpers cover one round:
// request() fills the record, open() shows the chooser, clickItem() and typeName() act as the
// user, and closed() tells whether the chooser accepted.
class SelectFileTest : public ui::testing::UiTest {
protected:
    // The base class goes first because the steps below already use tempPath(). The globals
    // outlive a test, so they are reset here and do not rely on what ran before.
    void SetUp() override {
        UiTest::SetUp();
        Glob_Log_File.clear();
        Glob_File_Select = File_Select{};
        // A single volume "/" keeps the drive list independent of what is mounted on the machine
        // running the tests.
        frame::testing::setFileChooserVolumes([] { return QStringList{QStringLiteral("/")}; });
        frame::testing::setFileChooserDriveType({});
        data = tempPath(QStringLiteral("data"));
        // The folders must exist before the files are written, as QFile creates a file but not the
        // folders above it.
        QDir().mkpath(data + QStringLiteral("/sub"));
        QDir().mkpath(data + QStringLiteral("/dot.dir"));
        // The names are picked for the filters: two scripts that differ in letter case, two files
        // that "*.sql" must hide, and one script inside a folder whose own name has a point in it.
        for (const char* f : {"a.sql", "B.SQL", "notes.txt", "existing.log", "dot.dir/inner.sql"}) {
            QFile file(data + QLatin1Char('/') + QLatin1String(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // The hooks are global functions, so they are emptied here; otherwise the volumes a test made
    // up would still be listed in the next one.
    void TearDown() override {
        frame::testing::setFileChooserVolumes({});
        frame::testing::setFileChooserDriveType({});
        UiTest::TearDown();
    }

    // Fills only the request half of the record. Cancelled, the Result fields and
    // Removable_On_Drive keep their values, so a test that needs those set does so after this
    // call, and the same goes for a Start_Dir other than the data folder.
    void request(bool wantFile, bool existing, bool required = false, const QString& ext = {}) {
        File_Select& fs = Glob_File_Select;
        fs.Start_Dir = data;
        fs.Want_File = wantFile;
        fs.Existing_File = existing;
        fs.New_Name_Required = required;
        fs.Default_Ext = ext;
        // Clears all the filter slots first, so that just the two set below are filled.
        fs.Filters = {};
        fs.Filters[0] = {QStringLiteral("Script Files (*.sql)"), QStringLiteral("*.sql")};
        fs.Filters[1] = {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
    }

    // The chooser loaded and activated, shown without waiting for it.
    QPointer<frm_Select_File> open() {
        // The QPointer turns null if the screen is deleted on closing, so a test can still ask
        // about it afterwards through closed().
        auto* d = new frm_Select_File();
        d->showScreen();
        return d;
    }

    // Returns the texts in row order, so comparing against a list checks the sorting as well as
    // the contents.
    static QStringList items(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Sends a real mouse click rather than setting the row, so the list's own click handling takes
    // part. The name must match one entry exactly. A failed ASSERT leaves only this helper; the
    // calling test runs on.
    static void clickItem(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // visualItemRect() gives viewport coordinates, so the click has to go to the viewport and
        // not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    }

    // Empties the box first because key clicks add to what is there, and a refused name stays in
    // the box.
    static void typeName(frm_Select_File* d, const QString& name) {
        d->txt_New_File->clear();
        QTest::keyClicks(d->txt_New_File, name);
    }

    // Closed means either that the screen object is gone or that it is still there but unloaded.
    // The null test must come first, as it guards the call after it.
    static bool closed(const QPointer<frm_Select_File>& d) { return !d || !d->isLoaded(); }

    QString data;
};

// The box for a new name belongs to one mode only, a wanted file that need not exist yet. The
// label texts are checked in every mode of the table.
TEST_F(SelectFileTest, TitleAndNewNameBoxFollowTheMode) {
    struct Case {
        bool wantFile, existing;
        QString title;
        bool newName;
    };
    const QList<Case> cases = {
        {false, false, QStringLiteral("Select a Directory"), false},
        {true, false, QStringLiteral("Select a New File"), true},
        {true, true, QStringLiteral("Select an Existing File"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        request(c.wantFile, c.existing);
        auto d = open();
        EXPECT_EQ(d->windowTitle(), c.title);
        // isVisibleTo() asks whether the box would show when its screen does, so the answer does
        // not hang on the state of the window itself.
        EXPECT_EQ(d->txt_New_File->isVisibleTo(d), c.newName);
        EXPECT_EQ(d->lbl_New_Name->isVisibleTo(d), c.newName);
        EXPECT_EQ(d->lbl_New_Name->text(), QStringLiteral("New File Name:"));
        EXPECT_EQ(d->lbl_File_Type->text(), QStringLiteral("Files of Type :"));
        EXPECT_EQ(d->lbl_Existing->text(), QStringLiteral("Existing Files :"));
        EXPECT_EQ(d->cmd_Select->text(), QStringLiteral("&Select"));
        EXPECT_EQ(d->cmd_Cancel->text(), QStringLiteral("&Cancel"));
        QTest::mouseClick(d->cmd_Cancel, Qt::LeftButton);
        EXPECT_TRUE(closed(d));
    }
}

// Start_Dir may name a folder or a file. With a file the chooser opens the folder around it:
// data/a.sql leads to data. Both lists and the drive must agree on the outcome.
TEST_F(SelectFileTest, StartDirChoosesTheFolderShownFirst) {
    struct Case {
        QString startDir, folder;
    };
    const QList<Case> cases = {
        {QStringLiteral("  "), tempDir.path()}, // blank: the program's folder
        {data + QStringLiteral("/a.sql"), data},
        {data + QStringLiteral("/sub"), data + QStringLiteral("/sub")},
        // The part after the point is taken for an extension.
        {data + QStringLiteral("/dot.dir"), data},
        {data + QStringLiteral("/missing/x"), tempDir.path()}, // unusable: stays put
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startDir.toStdString());
        request(true, true);
        // Set after request(), which has just written the data folder into this field.
        Glob_File_Select.Start_Dir = c.startDir;
        auto d = open();
        EXPECT_EQ(d->lst_Directory->path(), QDir::cleanPath(c.folder));
        EXPECT_EQ(d->lst_File->path(), QDir::cleanPath(c.folder));
        EXPECT_EQ(d->lst_Drive->drive(), QStringLiteral("/"));
        d->cmd_Cancel->click();
    }
    // The last case was unusable, yet its text is still in the record: the chooser falls back to
    // another folder without rewriting the request.
    EXPECT_EQ(Glob_File_Select.Start_Dir, data + QStringLiteral("/missing/x"));
}

TEST_F(SelectFileTest, FileTypesFilterTheFileList) {
    request(true, true);
    // The hourglass is set beforehand so that the check after open() proves the chooser puts the
    // pointer back to the default while loading.
    ui::setMousePointer(ui::MousePointer::Hourglass);
    auto d = open();
    EXPECT_EQ(ui::mousePointer(), ui::MousePointer::Default);
    ASSERT_EQ(d->cmb_file_type->count(), 2);
    EXPECT_EQ(d->cmb_file_type->currentIndex(), 0);
    EXPECT_EQ(d->cmb_file_type->itemText(1), QStringLiteral("All Files (*.*)"));
    // B.SQL passes "*.sql", so the filter ignores letter case. The order ignores it too: by plain
    // character codes, B would come before a.
    EXPECT_EQ(items(d->lst_File), (QStringList{QStringLiteral("a.sql"), QStringLiteral("B.SQL")}));

    d->cmb_file_type->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user, so the signal is sent by hand to get the list filled again.
    emit d->cmb_file_type->activated(1);
    EXPECT_EQ(items(d->lst_File),
              (QStringList{QStringLiteral("a.sql"), QStringLiteral("B.SQL"),
                           QStringLiteral("existing.log"), QStringLiteral("notes.txt")}));
    // The folder list: the chain down to the folder, then its folders.
    const QStringList folders = items(d->lst_Directory);
    EXPECT_EQ(folders.first(), QStringLiteral("/"));
    EXPECT_TRUE(folders.last().endsWith(QStringLiteral("sub")));
    // The subfolders are listed below it, but the highlight rests on the open folder itself.
    EXPECT_EQ(d->lst_Directory->highlighted(), data);
    d->cmd_Cancel->click();
}

// The default extension is added only to a name that has none: "errors" with "log" becomes
// errors.log, while errors.txt stays as typed. Blanks around the name go first, so "  spaced  "
// ends as spaced.log.
TEST_F(SelectFileTest, NewFileGetsTheDefaultExtension) {
    struct Case {
        QString typed, file;
    };
    const QList<Case> cases = {
        {QStringLiteral("errors"), QStringLiteral("errors.log")},
        {QStringLiteral("errors.txt"), QStringLiteral("errors.txt")},
        {QStringLiteral("  spaced  "), QStringLiteral("spaced.log")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        request(true, false, true, QStringLiteral("log"));
        auto d = open();
        typeName(d, c.typed);
        QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
        // Stops here when the chooser is still open, since the record would then hold no answer
        // for this case.
        ASSERT_TRUE(closed(d));
        const File_Select& fs = Glob_File_Select;
        EXPECT_FALSE(fs.Cancelled);
        EXPECT_EQ(fs.Result_Drive, QStringLiteral("/"));
        EXPECT_EQ(fs.Result_Dir, data);
        EXPECT_EQ(fs.Result_File, c.file);
        // The path is the folder, a separator and the file name; Result_Dir itself carries no
        // separator at its end.
        EXPECT_EQ(fs.Result_Path, data + QLatin1Char('/') + c.file);
    }
    // Covers all three rounds: none of these names may have raised a message.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A typed name that is already taken brings a message and leaves the chooser open, so the user can
// try again in the same screen. The test does so twice before a free name gets through.
TEST_F(SelectFileTest, ANewNameThatIsAlreadyThereIsRefused) {
    request(true, false, true, QStringLiteral("log"));
    auto d = open();
    // Queued before the click, because the message comes up while the click is still being
    // handled.
    boxes.queueAnswer(1);
    typeName(d, QStringLiteral("existing"));
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().at(0).text,
              QStringLiteral("The file ") + data +
                  QStringLiteral("/existing.log already exists. Type another name."));
    EXPECT_EQ(boxes.boxes().at(0).style, 0);
    EXPECT_FALSE(closed(d));
    // The extension was added before the check for an existing file, and the completed name is
    // left in the box: "existing" was typed, "existing.log" remains.
    EXPECT_EQ(d->txt_New_File->text(), QStringLiteral("existing.log"));

    // A folder of that name is refused too.
    Glob_File_Select.Default_Ext.clear();
    boxes.queueAnswer(1);
    // The default extension was cleared while the chooser was open and the name still stays "sub",
    // so the field is read when Select is pressed, not when the screen loads.
    typeName(d, QStringLiteral("sub"));
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    // The boxes add up over the test; the second one is the message about the folder.
    EXPECT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(d->txt_New_File->text(), QStringLiteral("sub")); // no bare point added
    EXPECT_FALSE(closed(d));

    typeName(d, QStringLiteral("fresh"));
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    EXPECT_TRUE(closed(d));
    EXPECT_EQ(Glob_File_Select.Result_Path, data + QStringLiteral("/fresh"));
}

TEST_F(SelectFileTest, NewFileModeWithAndWithoutARequiredName) {
    request(true, false, true, QStringLiteral("log"));
    auto d = open();
    boxes.queueAnswer(1);
    // Blanks alone count as no name at all.
    typeName(d, QStringLiteral("   "));
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("Please enter a new file"));
    EXPECT_EQ(boxes.boxes().at(0).style, 64);
    EXPECT_FALSE(closed(d));
    // The refusal left this chooser open, so it is dismissed before the next one is shown.
    d->cmd_Cancel->click();

    // Not required: a file chosen in the list answers when nothing is typed.
    request(true, false, false, QStringLiteral("sql"));
    d = open();
    clickItem(d->lst_File, QStringLiteral("a.sql"));
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    ASSERT_TRUE(closed(d));
    // a.sql exists and is still accepted: in this mode the refusal of existing names applies to
    // what is typed, not to a file picked from the list.
    EXPECT_EQ(Glob_File_Select.Result_Path, data + QStringLiteral("/a.sql"));

    // ... and a typed name wins over it.
    d = open();
    clickItem(d->lst_File, QStringLiteral("a.sql"));
    typeName(d, QStringLiteral("c"));
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    ASSERT_TRUE(closed(d));
    // No new request() was made, so the extension "sql" from the round before still applies and
    // "c" becomes c.sql.
    EXPECT_EQ(Glob_File_Select.Result_File, QStringLiteral("c.sql"));
}

TEST_F(SelectFileTest, AnExistingFileMustBeChosen) {
    request(true, true);
    auto d = open();
    boxes.queueAnswer(1);
    // No file has been clicked yet, so Select must ask for one and stay open.
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("Please select a file"));
    EXPECT_EQ(boxes.boxes().at(0).style, 64);
    EXPECT_FALSE(closed(d));

    clickItem(d->lst_File, QStringLiteral("B.SQL"));
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    ASSERT_TRUE(closed(d));
    const File_Select& fs = Glob_File_Select;
    EXPECT_FALSE(fs.Cancelled);
    EXPECT_EQ(fs.Result_Dir, data);
    // The name comes back in the letter case it has on disk.
    EXPECT_EQ(fs.Result_File, QStringLiteral("B.SQL"));
    EXPECT_EQ(fs.Result_Path, data + QStringLiteral("/B.SQL"));
}

// In folder mode the file part stays empty and the path ends with a separator: Result_Dir is
// data/sub and Result_Path is data/sub/.
TEST_F(SelectFileTest, FolderModeAnswersTheHighlightedFolder) {
    request(false, false);
    auto d = open();
    // Highlighted, not opened: the highlighted entry is the answer.
    ASSERT_TRUE(d->lst_Directory->highlight(data + QStringLiteral("/sub")));
    // Highlighting moves the mark only; the folder that is open does not change.
    EXPECT_EQ(d->lst_Directory->path(), data);
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    ASSERT_TRUE(closed(d));
    // A reference to the global record, so it also shows the answer of the second chooser further
    // down.
    const File_Select& fs = Glob_File_Select;
    EXPECT_FALSE(fs.Cancelled);
    EXPECT_EQ(fs.Result_Dir, data + QStringLiteral("/sub"));
    EXPECT_TRUE(fs.Result_File.isEmpty());
    EXPECT_EQ(fs.Result_Path, data + QStringLiteral("/sub/"));

    // In the root the folder already ends with the separator.
    d = open();
    d->openFolder(QStringLiteral("/"));
    QTest::mouseClick(d->cmd_Select, Qt::LeftButton);
    ASSERT_TRUE(closed(d));
    EXPECT_EQ(fs.Result_Path, QStringLiteral("/"));
}

TEST_F(SelectFileTest, EnterOpensTheHighlightedFolderAndChoosesTheFile) {
    request(true, true);
    auto d = open();
    // A folder with a point in its name opens normally from the list; only in Start_Dir is the
    // part after the point taken for an extension.
    ASSERT_TRUE(d->lst_Directory->highlight(data + QStringLiteral("/dot.dir")));
    QTest::keyClick(d->lst_Directory, Qt::Key_Return);
    EXPECT_EQ(d->lst_Directory->path(), data + QStringLiteral("/dot.dir"));
    EXPECT_EQ(items(d->lst_File), QStringList{QStringLiteral("inner.sql")});

    // NoUpdate moves the current row without selecting it, so fileName() is still empty and the
    // Enter key below is what chooses the file.
    d->lst_File->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(d->lst_File->fileName().isEmpty());
    QTest::keyClick(d->lst_File, Qt::Key_Return);
    EXPECT_EQ(d->lst_File->fileName(), QStringLiteral("inner.sql"));
    d->cmd_Select->click();
    ASSERT_TRUE(closed(d));
    EXPECT_EQ(Glob_File_Select.Result_Path, data + QStringLiteral("/dot.dir/inner.sql"));
}

// A cancelled chooser still tells where the user was, through Result_Drive and Result_Dir, while
// the file and the path come back empty.
TEST_F(SelectFileTest, CancelAndTheCloseBoxReportTheLastFolder) {
    request(true, true);
    auto d = open();
    d->openFolder(data + QStringLiteral("/sub"));
    QTest::mouseClick(d->cmd_Cancel, Qt::LeftButton);
    ASSERT_TRUE(closed(d));
    const File_Select& fs = Glob_File_Select;
    EXPECT_TRUE(fs.Cancelled);
    EXPECT_EQ(fs.Result_Drive, QStringLiteral("/"));
    EXPECT_EQ(fs.Result_Dir, data + QStringLiteral("/sub"));
    EXPECT_TRUE(fs.Result_File.isEmpty());
    EXPECT_TRUE(fs.Result_Path.isEmpty());

    // The answer of an earlier request is not handed back when the chooser
    // is closed by its close box.
    request(true, true);
    // request() leaves the result half alone, so an old answer is planted here. Without it the
    // checks below would pass on the values left by the cancel above.
    Glob_File_Select.Cancelled = false;
    Glob_File_Select.Result_Path = data + QStringLiteral("/a.sql");
    d = open();
    d->close();
    ASSERT_TRUE(closed(d));
    EXPECT_TRUE(fs.Cancelled);
    EXPECT_TRUE(fs.Result_Path.isEmpty());
    // The new request started in the data folder and no other was opened, so the sub folder of the
    // first round must not show up again.
    EXPECT_EQ(fs.Result_Dir, data);
}

// With Removable_On_Drive set, the drive may change only to a removable one; a refused change puts
// both the drive and the folder back. The flag is cleared halfway with the same chooser open,
// which shows that it is read at each change.
TEST_F(SelectFileTest, DriveChangesOnlyToARemovableDrive) {
    const QString usb = tempPath(QStringLiteral("usb"));
    const QString odd = tempPath(QStringLiteral("odd"));
    const QString gone = tempPath(QStringLiteral("gone"));
    QDir().mkpath(usb + QStringLiteral("/backup"));
    QDir().mkpath(odd);
    // The paths are captured by copy because the hook stays installed until TearDown, after these
    // local variables are gone. The folder "gone" is listed but never created.
    frame::testing::setFileChooserVolumes([=] {
        return QStringList{QStringLiteral("/"), usb, odd, gone};
    });
    // Three kinds are needed: usb may be chosen, odd has no known type, and anything else, "/"
    // included, counts as fixed.
    frame::testing::setFileChooserDriveType([=](const QString& root) {
        return root == usb ? Drive_Removable : root == odd ? Drive_Unknown : Drive_Fixed;
    });
    request(false, false);
    Glob_File_Select.Start_Dir = usb + QStringLiteral("/backup");
    Glob_File_Select.Removable_On_Drive = true;
    auto d = open();
    // Both "/" and the usb folder lead to the start folder; the drive must be the closer of the
    // two.
    EXPECT_EQ(d->lst_Drive->drive(), usb);
    EXPECT_EQ(d->lst_Directory->path(), usb + QStringLiteral("/backup"));

    // One answer for each of the two refused changes below, first to a fixed drive and then to one
    // of unknown type.
    boxes.queueAnswers({1, 1});
    d->lst_Drive->setDrive(QStringLiteral("/"));
    d->lst_Drive->setDrive(odd);
    EXPECT_EQ(
        boxes.boxTexts(),
        (QStringList{
            QStringLiteral("You can only change drive to a removable disc drive, such as a floppy"),
            QStringLiteral("Could not determine the type of Drive - cannot change drive")}));
    EXPECT_EQ(d->lst_Drive->drive(), usb);
    EXPECT_EQ(d->lst_Directory->path(), usb + QStringLiteral("/backup"));
    // Empties the record of boxes so that the next comparison sees only the message about the
    // missing volume.
    boxes.clear();

    // Without the restriction the drive opens its root; a volume that is
    // not there is refused with the reason.
    Glob_File_Select.Removable_On_Drive = false;
    d->lst_Drive->setDrive(odd);
    EXPECT_EQ(d->lst_Directory->path(), odd);
    EXPECT_EQ(d->lst_File->path(), odd);
    boxes.queueAnswer(1);
    d->lst_Drive->setDrive(gone);
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("Error changing drives - Path not found")});
    // The failed change falls back to the last drive that worked, which by now is odd and no
    // longer usb.
    EXPECT_EQ(d->lst_Drive->drive(), odd);
    EXPECT_EQ(d->lst_Directory->path(), odd);

    // Walking the folder tree onto another volume moves the drive list along.
    d->openFolder(usb);
    EXPECT_EQ(d->lst_Drive->drive(), usb);
    d->cmd_Select->click();
    EXPECT_EQ(Glob_File_Select.Result_Drive, usb);
}

// Show_Modal() returns only when the chooser has been answered, so each round queues its driver
// first and reads the record after the call.
TEST_F(SelectFileTest, ModalChooserIsAnsweredByQueuedDrivers) {
    request(true, false, true, QStringLiteral("log"));
    boxes.queueDialog(frame::testing::answerFileChooserPath(data + QStringLiteral("/new")));
    frm_Select_File::Show_Modal(nullptr);
    EXPECT_FALSE(Glob_File_Select.Cancelled);
    // The driver gave "new" without an extension; the chooser completed it, as it does for a typed
    // name.
    EXPECT_EQ(Glob_File_Select.Result_Path, data + QStringLiteral("/new.log"));

    request(true, true);
    // The first filter lists only scripts, yet notes.txt can be asked for by its path.
    boxes.queueDialog(frame::testing::answerFileChooserPath(data + QStringLiteral("/notes.txt")));
    frm_Select_File::Show_Modal(nullptr);
    EXPECT_EQ(Glob_File_Select.Result_Path, data + QStringLiteral("/notes.txt"));

    request(false, false);
    boxes.queueDialog(frame::testing::answerFileChooserPath(data + QStringLiteral("/sub")));
    frm_Select_File::Show_Modal(nullptr);
    EXPECT_EQ(Glob_File_Select.Result_Dir, data + QStringLiteral("/sub"));

    request(true, true);
    boxes.queueDialog(frame::testing::answerFileChooserCancel());
    frm_Select_File::Show_Modal(nullptr);
    EXPECT_TRUE(Glob_File_Select.Cancelled);

    // A driver meets the chooser's own checks.
    request(true, false, true, QStringLiteral("log"));
    // The answer for the message box is queued apart from the driver, which handles the chooser
    // only.
    boxes.queueAnswer(1);
    boxes.queueDialog(frame::testing::fileChooserDriver([&](frm_Select_File& d) {
        d.txt_New_File->setText(QStringLiteral("existing"));
        d.cmd_Select->click();
        // "existing" becomes existing.log, which is there already, so the first click must leave
        // the chooser open.
        EXPECT_TRUE(d.isLoaded());
        d.txt_New_File->setText(QStringLiteral("other"));
        d.cmd_Select->click();
    }));
    frm_Select_File::Show_Modal(nullptr);
    // One box in the whole test: the rounds before this one were answered without a message.
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(Glob_File_Select.Result_File, QStringLiteral("other.log"));

    // Nothing queued: recorded as unexpected and taken as cancelled.
    Glob_File_Select.Cancelled = false;
    frm_Select_File::Show_Modal(nullptr);
    EXPECT_EQ(boxes.unexpected(), QStringList{QStringLiteral("modal screen: frm_Select_File")});
    EXPECT_TRUE(Glob_File_Select.Cancelled);
    // Removes the entry that was provoked on purpose, so it does not stay recorded when the test
    // ends.
    boxes.clear();
}

} // namespace
