// The screen framework. Every screen of the program is a top-level widget
// derived from ui::Screen, named (objectName) as the screen's own name, with
// its controls placed absolutely in twips (15 to the pixel at 96 DPI) and
// named after their own names so tests find them with findChild.
//
// The framework gives each screen its events:
//   Form_Load       once, the first time the screen is shown or load() runs;
//   Form_Activate   each time it becomes the active screen: when shown by the
//                   framework, when a modal screen over it closes, and when
//                   the window system activates its window (only once per
//                   change of the active screen, whichever comes first);
//   Form_QueryUnload(Cancel, UnloadMode) before unloading: the program's own
//                   unload (UnloadFromCode) or the user's close box
//                   (UnloadFromCloseBox); Cancel keeps the screen;
//   Form_Unload(Cancel) after QueryUnload; Cancel keeps the screen.
// An unloaded screen is hidden, taken off the list of loaded screens and
// deleted later (hold screens in QPointer). Showing a screen that was never
// loaded loads it first.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QAbstractButton;
class QAction;
class QEventLoop;
class QLineEdit;
class QMenuBar;

namespace ui {

// Unload causes, as the screens test them.
enum UnloadMode : int {
    UnloadFromCloseBox = 0, // the user's close box
    UnloadFromCode = 1,     // the program's own unload
};

// Design units.
constexpr int TwipsPerPixel = 15;
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

class Screen : public QWidget {
    Q_OBJECT
public:
    // The name is the screen's own ("frm_Pupil"); it becomes objectName.
    explicit Screen(const QString& name, QWidget* parent = nullptr);
    ~Screen() override;

    bool isLoaded() const { return loaded_; }
    // Runs Form_Load once; the screen joins the list of loaded screens.
    void load();

    // Loads when needed, shows modeless (owned by owner when given: the
    // screen stays on top of it), raises it and activates it.
    void showScreen(Screen* owner = nullptr);
    // Shown modal over owner: loads, shows, activates and waits until the
    // screen is hidden or unloaded, then activates owner again. Under a
    // stand-in (Stand_In.h) that works the screen, it does instead of the
    // user, and the screen is unloaded after.
    void showModal(QWidget* owner);
    // Hides without unloading.
    void hideScreen();
    // The program's own unload: QueryUnload(UnloadFromCode), Unload. Returns
    // false when the screen cancelled. An unloaded screen is deleted later.
    bool unload();

    // Runs Form_Activate unless this screen is already the active screen.
    void activate();
    static Screen* activeScreen();

    // A menu bar above the client area; controls keep their twip positions
    // inside the client area below it.
    QMenuBar* menuBar();
    int clientTop() const; // pixels taken by the menu bar

    // Esc presses the cancel button, Enter the default button (when the
    // focus is not on another button).
    void setCancelButton(QAbstractButton* button);
    void setDefaultButton(QAbstractButton* button);

    // Whether unload deletes the object later (true by default).
    void setDeleteOnUnload(bool on) { deleteOnUnload_ = on; }

protected:
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_QueryUnload(int& Cancel, int UnloadMode) {
        Q_UNUSED(Cancel);
        Q_UNUSED(UnloadMode);
    }
    virtual void Form_Unload(int& Cancel) { Q_UNUSED(Cancel); }

    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool runUnload(int mode);
    void finishUnload();

    bool loaded_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    bool deleteOnUnload_ = true;
    bool modal_ = false;
    QEventLoop* modalLoop_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QPointer<QAbstractButton> cancelButton_;
    QPointer<QAbstractButton> defaultButton_;
};

// The loaded screens, oldest first (the forms collection).
QList<Screen*> loadedScreens();
// Every screen object not yet deleted, loaded or not.
QList<Screen*> existingScreens();
// A loaded screen by name, or nullptr.
Screen* findScreen(const QString& name);

// Screens made by name (so a screen can be shown again after it was
// unloaded, and the frame can reach the main menu without its header).
using ScreenFactory = std::function<Screen*()>;
void registerScreen(const QString& name, ScreenFactory factory);
// The loaded screen of that name, else a new one from its factory (not yet
// loaded), else nullptr.
Screen* screenNamed(const QString& name);
// The default instance of a screen class: the loaded screen whose name is
// the class name, else a new T. The class registers itself.
template <class T> T* screen() {
    const QString name = QString::fromLatin1(T::staticMetaObject.className());
    registerScreen(name, [] { return new T(); });
    return static_cast<T*>(screenNamed(name));
}

// --- Twips ---------------------------------------------------------------

// Places a control (or a screen) in twips; the position is kept exactly so
// scaling works on twips, and the pixel geometry follows.
void place(QWidget* widget, int left, int top, int width, int height);
// A control named as its screen names it and placed in twips; Args go to
// the control's constructor before its parent (a caption, for instance).
template <class T, class... Args>
T* addControl(QWidget* parent, const QString& name, int left, int top, int width, int height,
              Args&&... args) {
    auto* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(name);
    place(control, left, top, width, height);
    return control;
}
// A named entry of a menu bar or a menu.
QAction* addMenuEntry(QWidget* menu, const QString& name, const QString& caption);

// Characters as a text column counts them: a character beyond the first
// plane (an emoji, a rarer ideograph) is one, though it takes two UTF-16
// places.
qsizetype characterCount(const QString& text);

// Limits a box to as many characters as a text column of that size holds.
// The box's own limit counts UTF-16 places, and a character beyond the
// first plane (an emoji, a rarer ideograph) takes two: a text that fills
// its column would be cut when shown, and the cut text saved with the rest.
// Text typed or pasted past the limit is refused, never cut.
void setMaxCharacters(QLineEdit* box, int characters);

// The twip geometry given by place(); an empty rect for widgets never placed.
QRect twipGeometry(const QWidget* widget);
bool isPlaced(const QWidget* widget);

// Kinds of control as scaling treats them. Widgets are classified by their
// class; setControlKind overrides it (file lists, pictures, simple combos).
enum class ControlKind {
    Other,         // labels, option buttons, check boxes, grids, ...: moved only
    TabbedDialog,  // QTabWidget
    CommandButton, // QPushButton
    ListBox,       // QListWidget / QListView
    TextBox,       // QLineEdit, QTextEdit, QPlainTextEdit, spin boxes
    Frame,         // QGroupBox, a plain QFrame
    ComboBox,      // drop-down combo (keeps its height)
    SimpleCombo,   // combo with its list always shown (style 1)
    Line,          // ui::Line
    Picture,       // image or picture box
    DriveList,     // drive, folder and file lists: moved only
    FolderList,
    FileList,
    Skipped, // record sources, timers: never touched
};
void setControlKind(QWidget* widget, ControlKind kind);
ControlKind controlKind(const QWidget* widget);

// A line shape; its ends are in twips within its container.
class Line : public QWidget {
    Q_OBJECT
public:
    Line(QWidget* parent, int x1, int y1, int x2, int y2);
    int x1() const { return x1_; }
    int y1() const { return y1_; }
    int x2() const { return x2_; }
    int y2() const { return y2_; }
    void setEnds(int x1, int y1, int x2, int y2);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int x1_, y1_, x2_, y2_;
};

// The display size in twips: the primary screen's, unless the stand-in
// gives one.
QSize displaySize();
// The area a screen may cover, in twips: the display size at the top left
// of the primary screen's available area (panels and task bars left out),
// or at the origin when the stand-in gives the size.
QRect displayArea();
// Moves a placed window into the display area as far as its size allows:
// no screen is ever placed where part of it cannot be seen.
void keepOnDisplay(QWidget* window);

// --- Fields ----------------------------------------------------------------

// Key presses as the screens see them: the character code (13 for Enter, 27
// for Esc, 8 for Backspace, else the character); a handler that sets the
// code to 0 swallows the key.
void onKeyPress(QWidget* field, std::function<void(short& KeyAscii)> handler);
// Validate-on-leave: when the focus leaves the field for another control of
// its window that causes validation, the check runs first. Cancel keeps the
// focus in the field and cancels whatever was moving it there: the mouse
// press (and its release) on the other control, that control's access key,
// or the Esc/Enter press of a cancel or default button. Moving the focus back
// runs no check of its own, and no check runs inside another.
//
// Handlers set with these functions are the screen's own business: they
// never run once the screen holding the field has begun to be destroyed, so
// a screen needs no clean-up of its hooks in its destructor.
void onValidate(QWidget* field, std::function<void(bool& Cancel)> check);
void onGotFocus(QWidget* field, std::function<void()> handler);
void onLostFocus(QWidget* field, std::function<void()> handler);

// Whether moving the focus to the control (clicking it, its access key)
// first runs the check of the field being left. On by default; off by
// default for menu bars and menus. A control with it off works whatever
// state the field is in ("&Reset Defaults", "Use Current &Values").
void setCausesValidation(QWidget* control, bool on);
bool causesValidation(const QWidget* control);

// Runs the check of the field holding the focus, as moving the focus to
// target would; false when the check refused (the focus stays in the
// field). True when there is nothing to check. For controls pressed without
// the focus moving.
bool validateBefore(QWidget* target);

// True while the screen holding the widget (or the screen itself) is being
// destroyed: its own members are gone. Event filters of a screen's controls
// that reach into the screen test it.
bool isScreenGoing(const QWidget* widget);

// Presses a button from a menu entry, also when the button is hidden; a
// disabled button is not pressed.
void pressButton(QAbstractButton* button);

// Sends one Tab press to the widget that has the focus (Enter as Tab).
void sendTabToFocus();

// --- Pointer and queued events ---------------------------------------------

enum class MousePointer { Default, Hourglass };
void setMousePointer(MousePointer pointer);
MousePointer mousePointer();

// The hourglass for as long as it lives: a command shows it while it works.
class BusyPointer {
public:
    BusyPointer() { setMousePointer(MousePointer::Hourglass); }
    ~BusyPointer() { setMousePointer(MousePointer::Default); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Lets queued events run; a call made while one is already running returns
// at once.
void doEvents();

// Quits the application when the last loaded screen is unloaded (the
// program's main sets it; tests leave it off).
void setQuitWhenLastScreenUnloaded(bool on);

// Told after the user's close box has unloaded a screen (the screen is no
// longer loaded and not yet deleted); empty: nobody. The main menu listens,
// so that closing a work screen by its close box never leaves the program
// running with no window shown.
void setCloseBoxListener(std::function<void(Screen*)> listener);

} // namespace ui
