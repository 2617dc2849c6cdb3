/*
 * Gives the screens their common behaviour: fitting a form to the display, moving from screen to
 * screen, and small services for paths, lists, locale formats and help. Screen switching rests on
 * one remembered screen, held as pointer and name together, which decides where going back leads.
 * The display formats are rebuilt as a whole from the locale and then read through the shared
 * Glob_Formats. Failures that are trapped here go to the error handler, after which the caller
 * gets a plain result.
 */
#include "services/Global_Libraries.h"

#include "platform/ui/colours.h"
#include "platform/ui/files.h"
#include "platform/ui/help.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/runtimeerror.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

const QString MainMenuName = QStringLiteral("frm_Main_Menu");
// The design size in twips, the unit of all the geometry in the scaling code.
constexpr int DesignWidth = 9600;
constexpr int DesignHeight = 7200;

// --- Screen switching state --------------------------------------------------

QPointer<ui::Screen>& savedForm() {
    // A QPointer turns null by itself when the screen is deleted, so it cannot dangle.
    static QPointer<ui::Screen> form;
    return form;
}

QString& savedName() {
    // Outlives the screen object. An empty name, not a null pointer, is what means that no screen
    // is remembered.
    static QString name;
    return name;
}

// Writes pointer and name together; setting one alone would let resolveSaved return a screen that
// the name comparisons do not mean.
void setSaved(ui::Screen* screen) {
    savedForm() = screen;
    savedName() = screen ? screen->objectName() : QString();
}

// The remembered screen, made again by name when it was unloaded meanwhile.
ui::Screen* resolveSaved() {
    if (savedName().isEmpty())
        return nullptr;
    ui::Screen* s = savedForm();
    if (s && s->isLoaded())
        return s;
    return ui::screenNamed(savedName());
}

// A null screen matches no name, not even an empty one.
bool sameName(const ui::Screen* a, const QString& name) {
    return a && a->objectName() == name;
}

void showMainMenu() {
    if (ui::Screen* menu = ui::screenNamed(MainMenuName))
        menu->showScreen();
}

void showOwned(ui::Screen* screen) {
    if (screen)
        screen->showScreen(ui::findScreen(MainMenuName));
}

void unloadScreen(ui::Screen* screen) {
    if (screen)
        screen->unload();
}

void hideScreen(ui::Screen* screen) {
    if (screen)
        screen->hideScreen();
}

// --- Scaling -----------------------------------------------------------------

int scaled(int value, float factor) {
    // Rounds down, also below zero: -15 by 1.5 gives -23.
    return int(std::floor(float(value) * factor));
}

// The factor, no larger than the one given, that scales a side of `size`
// twips to at most `limit` twips.
float fittingFactor(int size, float factor, int limit) {
    // A size or limit of zero or less gives nothing to fit, and the factor passes unchanged. For
    // 12000 twips, factor 1.5 and limit 14400, the scaled side would be 18000, so the factor
    // becomes 14400 / 12000 = 1.2.
    if (size <= 0 || limit <= 0 || scaled(size, factor) <= limit)
        return factor;
    float f = float(limit) / float(size);
    // Float rounding in the quotient could still carry the product past the limit. Each step takes
    // the next smaller float, so no more is given up than needed.
    while (f > 0.0f && scaled(size, f) > limit)
        f = std::nextafter(f, 0.0f);
    return f;
}

// Controls on a tab of a tabbed dialog keep their left edge and width.
bool onTabbedDialog(const QWidget* w) {
    const QWidget* p = w->parentWidget();
    if (!p)
        return false;
    if (qobject_cast<const QTabWidget*>(p))
        return true;
    // QTabWidget keeps its pages in a QStackedWidget of its own, so a control on a page has the
    // page, the stack and the tab widget above it. Only direct children of a page are found; a
    // control in a frame on a page counts as not on a tab.
    const QWidget* stack = p->parentWidget();
    return qobject_cast<const QStackedWidget*>(stack) && stack->parentWidget() &&
           qobject_cast<const QTabWidget*>(stack->parentWidget());
}

// An empty folder adds no slash, so a bare name stays relative; the root "/" is not doubled. An
// empty name still gets the slash: "/data" gives "/data/".
QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

} // namespace

// --- Form set-up -------------------------------------------------------------

void Glob_Format_Form(QWidget* Form, bool KeepPictureSize, qint32& BackColour) {
    Glob_Resize_Form(Form, KeepPictureSize);
    Glob_Set_Form_Colours(Form, BackColour);
}

void Glob_Resize_Form(QWidget* Form, bool KeepPictureSize) {
    const QRect area = ui::displayArea();
    const QSize display = area.size();
    float fx = 1.0f;
    float fy = 1.0f;
    // The height alone decides for both factors: a wide display no taller than the design keeps 1.
    // A display of 14400 x 10800 twips gives 1.5 for each.
    if (display.height() > DesignHeight) {
        fy = float(display.height()) / float(DesignHeight);
        fx = float(display.width()) / float(DesignWidth);
    }
    // A form not placed yet has only its size in pixels, which is turned into twips here.
    const QRect form = ui::isPlaced(Form) ? ui::twipGeometry(Form)
                                          : QRect(QPoint(0, 0), Form->size() * ui::TwipsPerPixel);
    // A screen laid out wider or taller than the design display would come
    // out larger than the display: each factor comes down, below 1 where it
    // must, until its side fits.
    fx = fittingFactor(form.width(), fx, display.width());
    fy = fittingFactor(form.height(), fy, display.height());
    // Factors this close to 1 count as 1, so that the controls are not all moved for the sake of a
    // rounding difference.
    auto isOne = [](float f) { return f >= 0.999f && f <= 1.001f; };
    if (isOne(fx) && isOne(fy)) {
        if (!ui::isPlaced(Form))
            ui::place(Form, form.left(), form.top(), form.width(), form.height());
        ui::keepOnDisplay(Form);
        return;
    }

    ui::place(Form, area.left(), area.top(), scaled(form.width(), fx), scaled(form.height(), fy));

    const auto controls = Form->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        // findChildren goes through all levels. Widgets without a placement have no twip geometry
        // to scale, and a child that is a window of its own is not part of this form's layout.
        if (!ui::isPlaced(w) || w->isWindow())
            continue;
        const ui::ControlKind kind = ui::controlKind(w);
        if (kind == ui::ControlKind::Skipped)
            continue;
        // Only the horizontal factor is dropped on a tab; top and height still follow fy.
        const float hx = onTabbedDialog(w) ? 1.0f : fx;
        const QRect t = ui::twipGeometry(w);
        const int left = scaled(t.left(), hx);
        const int top = scaled(t.top(), fy);
        switch (kind) {
        case ui::ControlKind::TabbedDialog:
        case ui::ControlKind::CommandButton:
        case ui::ControlKind::ListBox:
        case ui::ControlKind::TextBox:
        case ui::ControlKind::Frame:
        case ui::ControlKind::SimpleCombo:
            ui::place(w, left, top, scaled(t.width(), hx), scaled(t.height(), fy));
            break;
        // The height stays as it is; only position and width are scaled.
        case ui::ControlKind::ComboBox:
            ui::place(w, left, top, scaled(t.width(), hx), t.height());
            break;
        // Scaled by its two ends, since a rectangle alone would not tell which way the line
        // slopes.
        case ui::ControlKind::Line: {
            auto* line = static_cast<ui::Line*>(w);
            line->setEnds(scaled(line->x1(), fx), scaled(line->y1(), fy), scaled(line->x2(), fx),
                          scaled(line->y2(), fy));
            break;
        }
        case ui::ControlKind::Picture:
            if (KeepPictureSize)
                ui::place(w, left, top, t.width(), t.height());
            else
                ui::place(w, left, top, scaled(t.width(), hx), scaled(t.height(), fy));
            break;
        // The remaining kinds move with the layout but keep their size.
        default:
            ui::place(w, left, top, t.width(), t.height());
            break;
        }
    }
}

void Glob_Set_Form_Colours(QWidget* Form, qint32& BackColour) {
    ui::setBackColour(Form, ui::ColourLightGreen);
    BackColour = ui::ColourLightGreen;
}

// --- Switching screens -------------------------------------------------------

void Glob_Change_Form(ui::Screen* From, ui::Screen* To, bool Replace) {
    // Showing another screen can run code that deletes From; the QPointer is then null and the
    // unload or hide at the end does nothing. The name is copied for the same reason.
    QPointer<ui::Screen> from(From);
    const QString fromName = From ? From->objectName() : QString();
    // Looked up before any branch. In each of them the next screen is shown before From is hidden
    // or unloaded.
    ui::Screen* saved = resolveSaved();

    if (!To) {
        // The main menu is the way back when nothing is remembered, or when the remembered screen
        // is the one being left or the menu itself. Otherwise the remembered screen is shown and
        // stays remembered, so going back once more, now from that screen, meets the second case
        // and ends at the menu.
        if (!saved || savedName() == fromName || savedName() == MainMenuName) {
            showMainMenu();
            setSaved(nullptr);
        } else {
            showOwned(saved);
        }
        unloadScreen(from);
        return;
    }
    // The menu is the root of every path, so there is nothing left to return to and the memory is
    // emptied.
    if (sameName(To, MainMenuName)) {
        To->showScreen();
        setSaved(nullptr);
        unloadScreen(from);
        return;
    }
    if (Replace) {
        setSaved(nullptr);
        showOwned(To);
        unloadScreen(from);
        return;
    }
    // The first screen opened remembers itself, not From. From the menu to A, A is remembered;
    // going back from A then finds its own name and leads to the menu.
    if (savedName().isEmpty()) {
        setSaved(To);
        showOwned(To);
        hideScreen(from);
        return;
    }
    // Opening the remembered screen by name counts as a return: From is unloaded rather than kept.
    if (sameName(To, savedName())) {
        setSaved(nullptr);
        showOwned(To);
        unloadScreen(from);
        return;
    }
    // One step deeper, as from A to B: A is remembered and only hidden, so that going back from B
    // finds it as it was left.
    setSaved(from);
    showOwned(To);
    hideScreen(from);
}

// More than a plain read: going through resolveSaved, it may make an unloaded screen again.
ui::Screen* services::savedForm() {
    return savedName().isEmpty() ? nullptr : resolveSaved();
}

void services::setSavedForm(ui::Screen* screen) {
    setSaved(screen);
}

// --- Input -------------------------------------------------------------------

void Glob_Enter_To_Tab(short& KeyAscii) {
    if (KeyAscii == 13) {
        ui::sendTabToFocus();
        KeyAscii = 0;
    }
}

// --- Files and paths ---------------------------------------------------------

quint8 Glob_File_Exists(const QString& Path, QString& ErrorText) {
    // Cleared first, so that a text is present only together with the result 2.
    ErrorText.clear();
    if (Path.trimmed().isEmpty())
        return 0;
    const QFileInfo info(Path);
    if (!info.exists())
        return 0; // file or folder not found
    // A folder is there but is no file, so it is reported as a failed test and not as 1.
    if (info.isDir()) {
        ErrorText = QStringLiteral("Error Occurred, %1 : %2")
                        .arg(ui::rterr::PathFileAccessError)
                        .arg(QStringLiteral("Path/File access error"));
        return 2;
    }
    // Existence is tested by opening the file for reading, which also brings out errors that the
    // file information does not show.
    QFile file(Path);
    if (file.open(QIODevice::ReadOnly)) {
        file.close();
        return 1;
    }
    if (file.error() == QFileDevice::PermissionsError)
        return 1; // there, but not ours to read
    ErrorText = QStringLiteral("Error Occurred, %1 : %2")
                    .arg(ui::rterr::PathFileAccessError)
                    .arg(file.errorString());
    return 2;
}

// "/data/may.2.txt" gives Drive "/", Folder "/data", Name "may.2" and Extension "txt": only the
// last point counts. A path without an extension, or ending in a point, is taken whole as Folder
// and leaves Name empty.
void Glob_Split_Path(const QString& Path, Path_Parts& Parts) {
    Parts = Path_Parts();
    Parts.Drive = Path.startsWith(u'/') ? QStringLiteral("/") : QString();
    // -1 when there is no slash; mid(slash + 1) then starts at 0 and takes the whole path as the
    // file name.
    const int slash = Path.lastIndexOf(u'/');
    const QString fileName = Path.mid(slash + 1);
    const int point = fileName.lastIndexOf(u'.');
    Parts.Extension = point >= 0 ? fileName.mid(point + 1) : QString();
    if (!Parts.Extension.isEmpty()) {
        if (slash < 0)
            Parts.Folder = QString();
        else if (slash == 0)
            Parts.Folder = QStringLiteral("/");
        else
            Parts.Folder = Path.left(slash);
        // The 1 is the point between name and extension.
        Parts.Name = fileName.left(fileName.size() - (Parts.Extension.size() + 1));
    } else {
        Parts.Folder = Path;
    }
}

QString Glob_Build_Path(QString& Result, const Path_Parts& Parts) {
    QString name = Parts.Name;
    if (!Parts.Extension.isEmpty())
        name += u'.' + Parts.Extension;
    // Drive is not used: Folder as Glob_Split_Path fills it already begins with the "/".
    Result = joinPath(Parts.Folder, name);
    return Result;
}

// --- Lists -------------------------------------------------------------------

void Glob_Add_Changed_Pupil(qint32 Pupil_Id) {
    try {
        // Ids are collected only while this switch is on; otherwise the call does nothing.
        if (!Glob_Save_Pupil_List)
            return;
        // The list counts from 1 up to and including upper(). An id already in it is not added
        // again.
        for (int i = 1; i <= Glob_Changed_Pupils.upper(); ++i)
            if (Glob_Changed_Pupils(i) == Pupil_Id)
                return;
        Glob_Changed_Pupils.append(Pupil_Id);
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error "), 64,
                        QStringLiteral("globals"), QStringLiteral("Glob_Add_Changed_Pupil"));
    }
}

void Glob_Clear_Changed_Pupils() {
    Glob_Changed_Pupils.reset();
}

namespace {
// A null control throws nothing, so the pending error is set by hand; the report then looks like
// that of a trapped exception. The searches go on to return -1.
void reportMissingControl(const QString& proc) {
    ui::pendingError().set(91, QStringLiteral("Object variable or With block variable not set"));
    Glob_Handle_Error(Err_Runtime, QStringLiteral("Unexpected error "), 64,
                      QStringLiteral("globals"), proc);
    ui::pendingError().clear();
}
} // namespace

int Glob_Search_Combo(QComboBox* Combo, qint32 Id) {
    if (!Combo) {
        reportMissingControl(QStringLiteral("Glob_Search_Combo"));
        return -1;
    }
    for (int i = 0; i < Combo->count(); ++i)
        if (Combo->itemData(i).toInt() == Id)
            return i;
    return -1;
}

int Glob_Search_List(QListWidget* List, qint32 Id) {
    if (!List) {
        reportMissingControl(QStringLiteral("Glob_Search_List"));
        return -1;
    }
    // As in Glob_Search_Combo, an item without data counts as 0.
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->data(Qt::UserRole).toInt() == Id)
            return i;
    return -1;
}

// --- Locale --------------------------------------------------------------------

QString courseTimeText(const QTime& time) {
    constexpr int TimeTextCharacters = 9;
    const auto ampm = [](const QTime& t) { return ui::formatTime(t, Glob_Formats.Fmt_Time_AmPm); };
    // Midnight and noon stand for the two designators. Both are measured whatever time is asked
    // for, so a morning start and an afternoon end come out in the same form. "05:30 PM" has 8
    // characters and fits; "05:30 p.m." has 10 and does not.
    const bool fits = ampm(QTime(0, 0)).size() <= TimeTextCharacters &&
                      ampm(QTime(12, 0)).size() <= TimeTextCharacters;
    return fits ? ampm(time) : ui::formatTime(time, Glob_Formats.Fmt_Time);
}

void Glob_Date_Time_Formats() {
    const bool keepDefaultFlag = Glob_Formats.Default_Formats;
    Glob_Formats = Display_Formats();
    Glob_Formats.Default_Formats = keepDefaultFlag;
    try {
        const ui::LocaleItems items = ui::localeItems();
        // The reports lay their dates out from the same layout.
        const ui::DateLayout layout = ui::officeDateLayout();
        const QString S = layout.separator;
        const QString& dd = QStringLiteral("dd");
        const QString& mmm = QStringLiteral("mmm");
        const QString& yyyy = QStringLiteral("yyyy");
        // Order 0 puts the month first and 2 the year; any other value is taken as day first. With
        // a blank as separator that last case gives "dd mmm yyyy" and "dd mmm".
        if (layout.order == 0) {
            Glob_Formats.Fmt_Long_Date = mmm + S + dd + S + yyyy;
            Glob_Formats.Fmt_Day_Month = mmm + S + dd;
        } else if (layout.order == 2) {
            Glob_Formats.Fmt_Long_Date = yyyy + S + mmm + S + dd;
            Glob_Formats.Fmt_Day_Month = mmm + S + dd;
        } else {
            Glob_Formats.Fmt_Long_Date = dd + S + mmm + S + yyyy;
            Glob_Formats.Fmt_Day_Month = dd + S + mmm;
        }
        Glob_Formats.Date_Order = short(layout.order);
        Glob_Formats.Date_Sep = S;
        Glob_Formats.Fmt_Date = Glob_Formats.Fmt_Long_Date;
        QString T = items.timeSeparator;
        // A separator with a letter in it ("17 h 30" in French in Canada)
        // would be read as a code of the formats ("h", the hour): a colon
        // stands in for it, as for a blank one.
        if (T.trimmed().isEmpty() ||
            std::any_of(T.cbegin(), T.cend(), [](QChar c) { return c.isLetter(); }))
            T = QStringLiteral(":");
        Glob_Formats.Time_Sep = T;
        // "nn" stands for the minutes, as the letter m belongs to the month in these formats.
        Glob_Formats.Fmt_Time = "hh" + T + "nn";
        // Course times are shown on the locale's own clock: a designator only
        // where the locale's times carry one, so a school sees one time format.
        Glob_Formats.Fmt_Time_AmPm = "hh" + T + "nn" + (items.twelveHour ? " ampm" : "");
        // True only when the locale gives just this combination: colon, blank and day first. One
        // difference is enough to clear it.
        Glob_Formats.Default_Formats = Glob_Formats.Time_Sep == ":" &&
                                       Glob_Formats.Date_Sep == " " && Glob_Formats.Date_Order == 1;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime, QStringLiteral("Unexpected error"), 0,
                        QStringLiteral("globLib"));
        // An exception may have come halfway, so the partly filled formats are replaced by a whole
        // set of defaults, flagged as such.
        Glob_Formats = Display_Formats();
        Glob_Formats.Default_Formats = true;
    }
}

namespace {
// Tests that set a locale build the formats through this same step.
[[maybe_unused]] const bool displayFormatsBuilder =
    (ui::setDisplayFormatsBuilder(&Glob_Date_Time_Formats), true);
} // namespace

// --- Help ----------------------------------------------------------------------

namespace {
bool& helpOpen() {
    // Remembers that a help request was accepted, not whether the window is still there.
    static bool open = false;
    return open;
}
} // namespace

bool Glob_Help(QWidget* Form, short Command, qint32 Data) {
    const QString folder = ui::helpFolder();
    // Without a help folder every command is refused before the help system is called.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Data is the topic number here, and 0 means no topic.
    if (Command == Help_Context && Data == 0)
        return false;
    // Nothing to quit unless an earlier request was accepted.
    if (Command == Help_Quit && !helpOpen())
        return false;
    bool accepted = false;
    switch (Command) {
    case Help_Context:
        accepted = ui::showHelpTopic(Form, Data);
        break;
    case Help_Quit:
        ui::closeHelp(); // a window the user closed already counts as quit
        accepted = true;
        break;
    case Help_Contents:
        accepted = ui::showHelpContents(Form);
        break;
    case Help_Help_On_Help:
        accepted = ui::showHelpOnHelp(Form);
        break;
    default:
        accepted = false;
    }
    // A refused request leaves the flag alone: if the contents are open and a topic is then
    // refused, Help_Quit still works.
    if (accepted)
        helpOpen() = Command != Help_Quit;
    return accepted;
}

// --- Recycle bin -------------------------------------------------------------

bool Glob_Recycle_Files(const QStringList& Files) {
    // An empty list counts as not done, though no move has failed.
    if (Files.isEmpty())
        return false;
    bool all = true;
    // The move stands before "&& all" so that it is still tried after a failure; the other way
    // round, the first failure would skip the remaining files. Files already moved stay in the
    // trash.
    for (const QString& path : Files)
        all = ui::moveToTrash(path) && all;
    return all;
}

QString services::trimBlanks(const QString& s) {
    int start = 0;
    int end = int(s.size());
    while (start < end && s.at(start) == QLatin1Char(' '))
        ++start;
    // Stops at start, so a text of blanks alone ends as an empty string. A tab ends the trimming:
    // "a", tab, blank loses just the blank.
    while (end > start && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.mid(start, end - start);
}
