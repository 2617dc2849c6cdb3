/*
 * Runs a modal dialog that lets the user pick a folder, an existing file or a new file name, and
 * hands the answer back through the shared Glob_File_Select. Control runs down a chain: a drive
 * change opens that volume in the folder list, whose pathChanged makes the file list follow, and
 * each step that fails puts the earlier lists back. busy_ marks moves that skip the
 * removable-drive checks. The caller fills the request before Show_Modal; Form_Load clears the old
 * answer, the first Form_Activate applies the start folder and filters, and Select or Cancel
 * writes the result before unloading.
 */
#include "frame/frm_Select_File.h"

#include "frame/Select_File_Seams.h"

#include "platform/ui/files.h"
#include "platform/ui/messagebox.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace {

const QString ModuleTag = QStringLiteral("ffilesel");

using services::trimBlanks;

// Makes a path absolute and tidies it as text, so folders can be compared as strings:
// "/home/a/../b/" becomes "/home/b". Symbolic links are not resolved. An empty path stays empty,
// which checkFolder then refuses.
QString cleanFolder(const QString& path) {
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The root already ends in a slash, so "/" and "tmp" give "/tmp" and not "//tmp".
QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A folder the lists can show, or the reason it cannot be shown.
bool checkFolder(const QString& folder, QString* error) {
    // On this system a folder needs the execute permission to be entered as well as the read
    // permission to be listed, so both are tested. The caller may pass a null error when the
    // reason does not matter.
    const QFileInfo fi(folder);
    QString why;
    if (folder.isEmpty() || !fi.exists() || !fi.isDir())
        why = QStringLiteral("Path not found");
    else if (!fi.isReadable() || !fi.isExecutable())
        why = QStringLiteral("Permission denied");
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    return false;
}

QStringList systemVolumes() {
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // A volume that is not ready has no folders to show yet, so it is left out until the next
        // refresh.
        if (!v.isValid() || !v.isReady())
            continue;
        const QString root = v.rootPath();
        if (QFileInfo(root).isDir() && !roots.contains(root))
            roots << root;
    }
    // The root folder is taken out and put back in front, so it stands first and exactly once,
    // whether or not the system reported it. The others follow in sorted order.
    roots.sort();
    roots.removeAll(QStringLiteral("/"));
    roots.prepend(QStringLiteral("/"));
    return roots;
}

// Whether the block device is marked removable by the system: the mark sits
// on the disc, so a partition looks at its parent disc.
bool deviceRemovable(const QString& device) {
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Device names can be links, as those under /dev/mapper are, while /sys/class/block goes by
    // the kernel's own name. The link is followed first; if that fails, the name is used as given.
    const QString dev = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(dev.isEmpty() ? device : dev).fileName();
    const QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sys.isEmpty())
        return false;
    // The first mark that can be opened decides. For sda1 the resolved path ends in "/sda/sda1",
    // which has no mark of its own, so the second candidate, "/sda/removable", answers. A whole
    // disc is answered by its own file.
    for (const QString& candidate :
         {sys + QStringLiteral("/removable"),
          QFileInfo(sys).absolutePath() + QStringLiteral("/removable")}) {
        QFile f(candidate);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

// The file system is judged before the device, so a data disc in a drive marked removable counts
// as Drive_CDRom, not Drive_Removable. Whatever no test recognises counts as fixed.
int systemDriveType(const QString& root) {
    const QStorageInfo info(root);
    if (!info.isValid())
        return Drive_Unknown;
    const QByteArray fs = info.fileSystemType().toLower();
    if (fs.startsWith("nfs") || fs == "cifs" || fs.startsWith("smb") || fs.contains("sshfs"))
        return Drive_Network;
    if (fs == "iso9660" || fs == "udf")
        return Drive_CDRom;
    if (fs == "tmpfs" || fs == "ramfs")
        return Drive_RamDisk;
    if (deviceRemovable(QString::fromLocal8Bit(info.device())))
        return Drive_Removable;
    return Drive_Fixed;
}

} // namespace

// A chooser side, when one is set, is asked first. Only an absent value falls through to the
// mounted volumes; an empty list is an answer and is returned as such.
QStringList fileChooserVolumes() {
    if (seam::ChooserSide* side = seam::chooserSide())
        if (std::optional<QStringList> volumes = side->volumes())
            return *volumes;
    return systemVolumes();
}

int fileChooserDriveType(const QString& root) {
    if (seam::ChooserSide* side = seam::chooserSide())
        if (const std::optional<int> type = side->driveType(root))
            return *type;
    return systemDriveType(root);
}

// --- Drive list ----------------------------------------------------------------

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    // currentIndexChanged comes for changes made in code as well as by the user, so setDrive
    // raises driveChanged too, though only when the selection really moves.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit driveChanged(); });
}

void DriveList::refresh() {
    // Clearing and refilling moves the current index, which would raise driveChanged and open a
    // volume nobody chose. Afterwards the first volume is selected silently, so the caller must
    // set the wanted one.
    const QSignalBlocker block(this);
    clear();
    for (const QString& root : fileChooserVolumes())
        addItem(root, root);
}

QString DriveList::drive() const {
    return currentData().toString();
}

// A root that is not listed leaves the selection as it was.
void DriveList::setDrive(const QString& root) {
    const int i = findData(root);
    if (i >= 0)
        setCurrentIndex(i);
}

// With "/" and "/media/usb" listed, "/media/usb/a" gives "/media/usb", as the longer of two
// matches. "/media/usb2" gives "/", because the slash added to the root before comparing keeps a
// similar name from matching. The result is empty when no listed root fits.
QString DriveList::driveOf(const QString& path) const {
    const QString p = cleanFolder(path);
    QString best;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        const bool inside =
            root == QLatin1String("/") || p == root ||
            p.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (inside && root.size() > best.size())
            best = root;
    }
    return best;
}

// --- Folder list ---------------------------------------------------------------

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// The folder is checked before anything is cleared, so a refusal leaves entries and path
// untouched. Reopening the current folder rereads its subfolders but raises no pathChanged.
bool FolderList::setPath(const QString& path, QString* error) {
    const QString folder = cleanFolder(path);
    if (!checkFolder(folder, error))
        return false;

    clear();
    // The chain from the root down to the folder itself.
    QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // For "/home/data" this adds "/", then "home" indented by 2 spaces and "data" by 4; the
    // subfolders follow at 6. The indent is only for show, so each entry carries its full path in
    // UserRole, and that is what the other methods read.
    QString at = QStringLiteral("/");
    auto* rootItem = new QListWidgetItem(QStringLiteral("/"), this);
    rootItem->setData(Qt::UserRole, at);
    int depth = 0;
    for (const QString& part : parts) {
        ++depth;
        at = joinPath(at, part);
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + part, this);
        item->setData(Qt::UserRole, at);
    }
    // Taken before the subfolders are added, while the last entry is still the opened folder; for
    // "/" that is the root entry.
    QListWidgetItem* own = item(count() - 1);
    // Then the folders inside it.
    const QStringList subs = QDir(folder).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subs) {
        auto* item = new QListWidgetItem(QString((depth + 1) * 2, QLatin1Char(' ')) + sub, this);
        item->setData(Qt::UserRole, joinPath(folder, sub));
    }
    setCurrentItem(own);

    // path_ is set before the signal because the receiver reads path(). The receiver may also move
    // the list back to another folder, so a true result means that the folder could be opened, not
    // that it is still the current one.
    const bool changed = folder != path_;
    path_ = folder;
    if (changed)
        emit pathChanged();
    return true;
}

QString FolderList::highlighted() const {
    const QListWidgetItem* item = currentItem();
    return item ? item->data(Qt::UserRole).toString() : path_;
}

// Moves only the highlight: path_ stays and pathChanged is not raised. The stored full paths are
// compared, since the visible text is indented and holds just the last name.
bool FolderList::highlight(const QString& folder) {
    const QString f = cleanFolder(folder);
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(Qt::UserRole).toString() == f) {
            setCurrentRow(i);
            return true;
        }
    }
    return false;
}

// --- File list -------------------------------------------------------------------

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// On a refusal path_ keeps the last folder that worked, and lst_Directory_Change relies on this to
// go back. Unlike the folder list, this one rereads even when the path is the same.
bool FileList::setPath(const QString& path, QString* error) {
    const QString folder = cleanFolder(path);
    if (!checkFolder(folder, error))
        return false;
    path_ = folder;
    refresh();
    return true;
}

void FileList::setPattern(const QString& pattern) {
    pattern_ = pattern;
    refresh();
}

void FileList::refresh() {
    clear();
    // A QDir with an empty path means the working directory, whose files must not appear before a
    // folder is set.
    if (path_.isEmpty())
        return;
    QStringList patterns;
    // "*.sql; *.txt" gives two patterns, with the blanks trimmed. An empty piece stands for every
    // file, and so does a wholly empty pattern.
    for (const QString& p : pattern_.split(QLatin1Char(';'))) {
        const QString t = p.trimmed();
        // "*.*" is every file, with or without a point in its name.
        patterns << (t.isEmpty() || t == QLatin1String("*.*") ? QStringLiteral("*") : t);
    }
    // Hidden files are not listed, whereas the folder list asks for hidden folders.
    addItems(QDir(path_).entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// Goes by the selection, not by the current item; the two can differ, which fileListEnter evens
// out.
QString FileList::fileName() const {
    const QList<QListWidgetItem*> chosen = selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->text();
}

bool FileList::chooseFile(const QString& name) {
    const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    setCurrentItem(found.first());
    // fileName reads the selection, so the item is selected explicitly as well as made current.
    found.first()->setSelected(true);
    return true;
}

// --- The chooser ---------------------------------------------------------------

frm_Select_File::frm_Select_File() : ui::Screen(QStringLiteral("frm_Select_File")) {
    ui::place(this, 0, 0, 6900, 4560);

    lbl_Existing = ui::addControl<QLabel>(this, QStringLiteral("lbl_Existing"), 120, 120, 3000, 255,
                                          QStringLiteral("Existing Files :"));

    lst_File = ui::addControl<FileList>(this, QStringLiteral("lst_File"), 120, 400, 3000, 2700);
    ui::setControlKind(lst_File, ui::ControlKind::FileList);

    lbl_New_Name = ui::addControl<QLabel>(this, QStringLiteral("lbl_New_Name"), 120, 3240, 3000,
                                          255, QStringLiteral("New File Name:"));

    txt_New_File =
        ui::addControl<QLineEdit>(this, QStringLiteral("txt_New_File"), 120, 3520, 3000, 315);

    lst_Directory =
        ui::addControl<FolderList>(this, QStringLiteral("lst_Directory"), 3360, 120, 3300, 2280);
    ui::setControlKind(lst_Directory, ui::ControlKind::FolderList);

    lst_Drive = ui::addControl<DriveList>(this, QStringLiteral("lst_Drive"), 3360, 2520, 3300, 315);
    ui::setControlKind(lst_Drive, ui::ControlKind::DriveList);

    lbl_File_Type = ui::addControl<QLabel>(this, QStringLiteral("lbl_File_Type"), 3360, 2960, 3300,
                                           255, QStringLiteral("Files of Type :"));

    cmb_file_type =
        ui::addControl<QComboBox>(this, QStringLiteral("cmb_file_type"), 3360, 3240, 3300, 315);

    cmd_Select = ui::addControl<QPushButton>(this, QStringLiteral("cmd_Select"), 3360, 3900, 1500,
                                             420, QStringLiteral("&Select"));

    cmd_Cancel = ui::addControl<QPushButton>(this, QStringLiteral("cmd_Cancel"), 5160, 3900, 1500,
                                             420, QStringLiteral("&Cancel"));
    setCancelButton(cmd_Cancel);

    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("Exit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    // activated comes only from a user's choice, so filling the box in Form_Activate does not run
    // this handler, and the first pattern has to be set there by hand.
    connect(cmb_file_type, &QComboBox::activated, this, [this] { cmb_file_type_Click(); });
    connect(lst_Drive, &DriveList::driveChanged, this, [this] { lst_Drive_Change(); });
    connect(lst_Directory, &FolderList::pathChanged, this, [this] { lst_Directory_Change(); });
    connect(lst_Directory, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openFolder(item->data(Qt::UserRole).toString()); });
    connect(cmd_Select, &QPushButton::clicked, this, [this] { cmd_Select_Click(); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
    // Goes through the Cancel button, so the menu entry and the button share one way out.
    connect(mnu_Exit, &QAction::triggered, this, [this] { ui::pressButton(cmd_Cancel); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });

    // The filter gives Enter a meaning of its own in these three lists and notices when the focus
    // leaves the folder list.
    lst_Drive->installEventFilter(this);
    lst_Directory->installEventFilter(this);
    lst_File->installEventFilter(this);
}

void frm_Select_File::Show_Modal(QWidget* Owner) {
    // Each call makes a new form, so setUp_ starts false and the request is applied afresh. The
    // request must be complete by now, since Form_Load reads it.
    auto* dialog = new frm_Select_File();
    dialog->showModal(Owner);
}

void frm_Select_File::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
    File_Select& fs = Glob_File_Select;
    // The default is written back into the shared request, where Form_Activate reads it again.
    if (services::trimBlanks(fs.Start_Dir).isEmpty())
        fs.Start_Dir = ui::programFolder();

    const bool newFile = fs.Want_File && !fs.Existing_File;
    if (!fs.Want_File)
        setWindowTitle(QStringLiteral("Select a Directory"));
    else if (!fs.Existing_File)
        setWindowTitle(QStringLiteral("Select a New File"));
    else
        setWindowTitle(QStringLiteral("Select an Existing File"));
    txt_New_File->setVisible(newFile);
    lbl_New_Name->setVisible(newFile);

    // The lists start in the program's folder; an unusable Start_Dir leaves
    // them there.
    const bool saved = busy_;
    // Moves made by the program itself must not be asked about removable drives.
    busy_ = true;
    lst_Drive->refresh();
    const QString home = ui::programFolder();
    // The drive comes before the folder: a changed drive opens its root through lst_Drive_Change,
    // and setPath then goes on to the wanted folder. The other way round, the root would replace
    // it.
    lst_Drive->setDrive(lst_Drive->driveOf(home));
    lst_Directory->setPath(home);
    lst_File->setPath(lst_Directory->path());
    busy_ = saved;

    // Until Select or Cancel answers, the request counts as cancelled: a
    // chooser closed any other way must not hand back the previous answer.
    fs.Cancelled = true;
    fs.Result_Drive.clear();
    fs.Result_Dir.clear();
    fs.Result_File.clear();
    fs.Result_Path.clear();
}

void frm_Select_File::Form_Activate() {
    // The lists are set up from the request once per showing; activating
    // again (after a message box, say) keeps what the user has opened.
    if (!setUp_) {
        setUp_ = true;
        const File_Select& fs = Glob_File_Select;
        busy_ = true;

        cmb_file_type->clear();
        // Filters without a description are skipped, so a row can differ from its filter's index,
        // which is kept as the row's data. With filters 0 and 2 described and 1 blank, row 1
        // carries 2.
        for (int i = 0; i < int(fs.Filters.size()); ++i) {
            if (!fs.Filters[std::size_t(i)].Description.isEmpty())
                cmb_file_type->addItem(fs.Filters[std::size_t(i)].Description, i);
        }
        if (cmb_file_type->count() > 0)
            cmb_file_type->setCurrentIndex(0);

        // isVisibleTo asks whether the box would show along with the form, so the answer does not
        // depend on the form being on screen yet.
        if (txt_New_File->isVisibleTo(this))
            txt_New_File->setFocus();
        else if (lst_File->isEnabled())
            lst_File->setFocus();
        else
            cmb_file_type->setFocus();

        Path_Parts parts;
        Glob_Split_Path(fs.Start_Dir, parts);
        const QString folder = parts.Folder;
        // Tested first so that an unusable start folder moves neither list and both stay in the
        // program's folder.
        if (checkFolder(cleanFolder(folder), nullptr)) {
            lst_Drive->setDrive(lst_Drive->driveOf(folder));
            lst_Directory->setPath(folder);
        }
        lst_File->setPattern(fs.Filters[0].Pattern);

        busy_ = false;
    }
    ui::setMousePointer(ui::MousePointer::Default);
}

void frm_Select_File::Form_QueryUnload(int& Cancel, int UnloadMode) {
    Q_UNUSED(Cancel);
    // The close box answers as Cancel does.
    if (UnloadMode == ui::UnloadFromCloseBox)
        setCancelledAnswer();
}

bool frm_Select_File::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the Enter key, so neither the list nor the form acts on it a second
    // time.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == lst_Drive) {
                // Called directly because no index changes here: Enter on the drive already
                // selected goes back to its root.
                lst_Drive_Change();
                return true;
            }
            if (watched == lst_Directory) {
                openHighlightedFolder();
                return true;
            }
            if (watched == lst_File) {
                fileListEnter();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && watched == lst_Directory) {
        // Moving to another control opens the highlighted folder, so the file list matches it.
        // Switching windows or opening a popup is not leaving the list, and the highlight then
        // stays unopened.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            openHighlightedFolder();
    }
    return ui::Screen::eventFilter(watched, event);
}

void frm_Select_File::cmb_file_type_Click() {
    // The row's data holds the filter's index; the row number would be wrong after a skipped
    // filter.
    const int i = cmb_file_type->currentData().toInt();
    if (i >= 0 && i < int(Glob_File_Select.Filters.size()))
        lst_File->setPattern(Glob_File_Select.Filters[std::size_t(i)].Pattern);
}

void frm_Select_File::lst_Drive_Change() {
    const File_Select& fs = Glob_File_Select;
    if (!busy_ && fs.Removable_On_Drive && !Check_Drive()) {
        restoreDrive();
        return;
    }
    QString error;
    // pathChanged is raised inside this call, so the file list has already followed, or the folder
    // list has been put back, by the time it returns.
    if (!lst_Directory->setPath(lst_Drive->drive(), &error)) {
        ui::messageBox(QStringLiteral("Error changing drives - ") + error, ui::MbOkOnly);
        restoreDrive();
    }
}

void frm_Select_File::restoreDrive() {
    // Back to the volume of the folder shown; the folder itself stays (a
    // volume's root is not where the user was).
    const bool saved = busy_;
    busy_ = true;
    {
        // Unblocked, setDrive would raise driveChanged and lst_Drive_Change would open the
        // volume's root.
        const QSignalBlocker block(lst_Drive);
        lst_Drive->setDrive(lst_Drive->driveOf(lst_Directory->path()));
    }
    busy_ = saved;
}

void frm_Select_File::lst_Directory_Change() {
    const File_Select& fs = Glob_File_Select;
    if (!busy_ && fs.Removable_On_Dir && !Check_Drive()) {
        const bool saved = busy_;
        busy_ = true;
        // The file list is moved last, so its path is still the previous folder. Going back raises
        // pathChanged again and runs this method nested; with busy_ set, that run skips the check,
        // which would otherwise refuse a second time, and goes on to bring the drive list back
        // too.
        lst_Directory->setPath(lst_File->path());
        busy_ = saved;
        return;
    }
    QString error;
    if (!lst_File->setPath(lst_Directory->path(), &error)) {
        ui::messageBox(QStringLiteral("Error changing directory - ") + error, ui::MbOkOnly);
        const bool saved = busy_;
        busy_ = true;
        lst_Directory->setPath(lst_File->path());
        busy_ = saved;
        return;
    }
    // Folders are one tree here, so the folder list can walk onto another
    // volume; the drive list follows it without a drive change of its own.
    const QString volume = lst_Drive->driveOf(lst_Directory->path());
    if (!volume.isEmpty() && volume != lst_Drive->drive()) {
        const QSignalBlocker block(lst_Drive);
        lst_Drive->setDrive(volume);
    }
}

void frm_Select_File::openHighlightedFolder() {
    // Nothing happens when the highlight is on the open folder, so merely passing through the list
    // does not reread it. Otherwise the move is made with busy_ set and skips the Removable_On_Dir
    // check, which a double click does go through.
    const QString target = lst_Directory->highlighted();
    if (target == lst_Directory->path())
        return;
    const bool saved = busy_;
    busy_ = true;
    lst_Directory->setPath(target);
    busy_ = saved;
}

void frm_Select_File::fileListEnter() {
    QListWidgetItem* item = lst_File->currentItem();
    // Keys can leave an item current without selecting it, and fileName would then be empty. Enter
    // selects it and moves on to the Select button; it does not confirm the choice.
    if (item && item->text() != lst_File->fileName()) {
        const bool saved = busy_;
        busy_ = true;
        item->setSelected(true);
        busy_ = saved;
    }
    cmd_Select->setFocus();
}

// True when the name is free. The completed name is put back in the box, and cmd_Select_Click
// reads it from there: with Default_Ext "log", "report" becomes "report.log", while "report.txt"
// keeps its own ending.
bool frm_Select_File::Check_New_Name() {
    QString name = services::trimBlanks(txt_New_File->text());
    const QString ext = Glob_File_Select.Default_Ext;
    // With no default extension the name is taken as typed: a bare point
    // would make another file name on this system.
    if (QFileInfo(name).suffix().isEmpty() && !ext.isEmpty())
        name += QLatin1Char('.') + ext;
    txt_New_File->setText(name);

    const QString full = joinPath(lst_Directory->highlighted(), name);
    // exists follows a link, so a link to a missing target counts as absent; isSymLink catches
    // that case.
    const QFileInfo fi(full);
    // Anything already there under that name, a folder as much as a file,
    // would be overwritten or fail as a new file.
    if (!fi.exists() && !fi.isSymLink())
        return true;
    ui::messageBox(QStringLiteral("The file ") + full +
                       QStringLiteral(" already exists. Type another name."),
                   ui::MbOkOnly);
    txt_New_File->setFocus();
    return false;
}

bool frm_Select_File::Check_Drive() {
    const QString root = lst_Drive->drive();
    // Glob_Drive is set on each call, even when the check then refuses the drive.
    Glob_Drive = QStorageInfo(root);
    const int type = root.isEmpty() ? Drive_Unknown : fileChooserDriveType(root);
    if (type == Drive_Unknown) {
        Glob_Handle_Error(Err_Runtime,
                          QStringLiteral("Could not determine the type of ") +
                              QStringLiteral("Drive - cannot change drive"),
                          0, ModuleTag);
        return false;
    }
    // Removable is the one type that passes; fixed, network, optical and memory volumes get the
    // message below.
    if (type == Drive_Removable)
        return true;
    ui::messageBox(QStringLiteral("You can only change drive ") +
                       QStringLiteral("to a removable disc drive, ") +
                       QStringLiteral("such as a floppy"),
                   ui::MbOkOnly);
    return false;
}

void frm_Select_File::cmd_Select_Click() {
    File_Select& fs = Glob_File_Select;
    fs.Cancelled = false;
    fs.Result_Drive.clear();
    fs.Result_Dir.clear();
    fs.Result_File.clear();
    fs.Result_Drive = lst_Drive->drive();

    if (!fs.Want_File) {
        // The highlighted folder counts even if it was not opened.
        fs.Result_Dir = lst_Directory->highlighted();
    } else if (!fs.Existing_File) {
        if (fs.New_Name_Required) {
            if (services::trimBlanks(txt_New_File->text()).isEmpty()) {
                ui::messageBox(QStringLiteral("Please enter a new file"), ui::MbInformation);
                return;
            }
            if (!Check_New_Name())
                return;
            fs.Result_Dir = lst_Directory->highlighted();
            fs.Result_File = txt_New_File->text();
        } else {
            // A typed name is optional in this mode and wins over the file selected in the list.
            // With neither, Result_File stays empty.
            fs.Result_Dir = lst_Directory->highlighted();
            fs.Result_File = lst_File->fileName();
            if (!services::trimBlanks(txt_New_File->text()).isEmpty()) {
                if (!Check_New_Name())
                    return;
                fs.Result_File = txt_New_File->text();
            }
        }
    } else {
        if (lst_File->fileName().isEmpty()) {
            ui::messageBox(QStringLiteral("Please select a file"), ui::MbInformation);
            return;
        }
        // The name was picked from the file list, so the folder must be the one that list shows,
        // not the one highlighted.
        fs.Result_Dir = lst_File->path();
        fs.Result_File = lst_File->fileName();
    }
    // In folder mode the file name is empty and the path ends in a slash: "/home/data" gives
    // "/home/data/". Result_Dir holds the folder without it.
    fs.Result_Path = joinPath(fs.Result_Dir, fs.Result_File);
    unload();
}

// The drive and folder are still reported, so the caller can see where the user was; only the file
// and the full path are emptied.
void frm_Select_File::setCancelledAnswer() {
    File_Select& fs = Glob_File_Select;
    fs.Cancelled = true;
    fs.Result_Drive = lst_Drive->drive();
    fs.Result_Dir = lst_File->path();
    fs.Result_File.clear();
    fs.Result_Path.clear();
}

void frm_Select_File::cmd_Cancel_Click() {
    setCancelledAnswer();
    unload();
}

void frm_Select_File::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}

// --- What a user does --------------------------------------------------------------

void frm_Select_File::openFolder(const QString& folder) {
    // busy_ is not set here, so a folder opened this way goes through the removable-drive check in
    // lst_Directory_Change when the request asks for it.
    QString error;
    if (!lst_Directory->setPath(folder, &error))
        ui::messageBox(QStringLiteral("Error changing directory - ") + error, ui::MbOkOnly);
}
