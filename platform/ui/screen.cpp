#include "platform/ui/screen.h"

#include "platform/ui/UI_Seams.h"
#include "platform/ui/ending.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QValidator>

namespace ui {

namespace {

struct Registry {
    QList<Screen*> loaded;      // load order
    QList<Screen*> live;        // every screen object not yet deleted
    QList<Screen*> dead;        // unloaded, waiting for deletion
    QSet<const QWidget*> going; // screens inside their destructor
    QHash<QString, ScreenFactory> factories;
    QPointer<Screen> active;
    bool quitWhenEmpty = false;
    std::function<void(Screen*)> closedByUser;
};

Registry& reg() {
    static Registry r;
    return r;
}

const char* const TwipProperty = "brevalto_twips";
const char* const KindProperty = "brevalto_kind";

void applyPixels(QWidget* w);
// Switches off the field hooks of every control under the widget.
void disarmFieldHooks(QWidget* root);

} // namespace

int twipsToPixels(int twips) {
    return qRound(twips / double(TwipsPerPixel));
}
int pixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

// --- Screen ------------------------------------------------------------------

Screen::Screen(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(name);
    reg().live.append(this);
}

Screen::~Screen() {
    auto& r = reg();
    r.loaded.removeAll(this);
    r.live.removeAll(this);
    r.dead.removeAll(this);
    if (r.active == this)
        r.active = nullptr;
    // The derived screen's members are gone already. Its controls' hooks are
    // switched off, and the focus leaves its controls now, while the screen
    // is known to be going, rather than in the middle of deleting them.
    r.going.insert(this);
    disarmFieldHooks(this);
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    r.going.remove(this);
}

namespace {

// A one-line text box filled by the program shows the beginning of its
// value, not its end (a long path shows its root, a long name its first
// words); what the user types is left where the user's cursor is (a typed
// value is marked modified until the program sets one again).
void showBeginning(QLineEdit* edit) {
    if (!edit->hasFocus() && !edit->isModified() && edit->cursorPosition() != 0)
        edit->setCursorPosition(0);
}

// A value the program put into a box is offered whole to the user: typing
// replaces it rather than adding to its end. Entering by Tab selects it
// already; so does entering by the mouse or by the program's own move, and
// the program filling the box while the user is in it (a default worked out
// as the user moves on). Once the user has typed, the box is left alone.
class SelectProgramValue : public QObject {
public:
    explicit SelectProgramValue(QLineEdit* edit) : QObject(edit), edit_(edit) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (edit_->hasFocus() && offered())
                edit_->selectAll();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusIn)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // After the mouse press that brought the focus has placed the cursor.
        if (reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (edit_->hasFocus() && offered() && !edit_->hasSelectedText())
                        edit_->selectAll();
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    bool offered() const {
        return !edit_->isModified() && !edit_->isReadOnly() && !edit_->text().isEmpty();
    }
    QLineEdit* edit_;
};

void showBeginnings(QWidget* screen) {
    const auto edits = screen->findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits) {
        if (!edit->property("brevalto_shows_beginning").toBool()) {
            edit->setProperty("brevalto_shows_beginning", true);
            // Setting a value (even the same one again) puts the cursor at
            // its end; without the focus, it goes back to the beginning.
            QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit,
                             [edit] { showBeginning(edit); });
            new SelectProgramValue(edit);
        }
        showBeginning(edit);
    }
}

} // namespace

void Screen::load() {
    if (loaded_ || loading_)
        return;
    loading_ = true;
    loaded_ = true;
    reg().loaded.append(this);
    reg().dead.removeAll(this);
    Form_Load();
    loading_ = false;
}

void Screen::showScreen(Screen* owner) {
    load();
    if (!loaded_)
        return;
    if (owner && owner != this && parentWidget() != owner)
        setParent(owner, windowFlags() | Qt::Window);
    keepOnDisplay(this);
    show();
    raise();
    activateWindow();
    activate();
}

void Screen::showModal(QWidget* owner) {
    QPointer<Screen> self(this);
    load();
    if (!self || !loaded_)
        return;
    if (owner && owner != this && parentWidget() != owner)
        setParent(owner, windowFlags() | Qt::Window);
    setWindowModality(Qt::ApplicationModal);
    modal_ = true;
    keepOnDisplay(this);
    show();
    raise();
    activateWindow();
    activate();
    if (seam::UiSide* standIn = seam::uiSide(); standIn && standIn->driveModal(*this)) {
        if (self && loaded_ && !runUnload(UnloadFromCode))
            hideScreen();
    } else if (self && loaded_ && isVisible() && !endingRequested()) {
        // Once the program is asked to end, no modal screen waits for the
        // user: it is left as it opened, as if closed.
        QEventLoop loop;
        connect(this, &Screen::destroyed, &loop, &QEventLoop::quit);
        modalLoop_ = &loop;
        loop.exec();
        if (self)
            modalLoop_ = nullptr;
    }
    if (self) {
        modal_ = false;
        setWindowModality(Qt::NonModal);
    }
    if (auto* ownerScreen = qobject_cast<Screen*>(owner)) {
        if (ownerScreen->isLoaded() && ownerScreen->isVisible()) {
            if (reg().active == self)
                reg().active = nullptr;
            ownerScreen->activate();
        }
    }
}

void Screen::hideScreen() {
    hide();
}

bool Screen::unload() {
    return runUnload(UnloadFromCode);
}

bool Screen::runUnload(int mode) {
    if (!loaded_)
        return true;
    if (unloading_)
        return true;
    unloading_ = true;
    int cancel = 0;
    Form_QueryUnload(cancel, mode);
    if (cancel) {
        unloading_ = false;
        return false;
    }
    Form_Unload(cancel);
    if (cancel) {
        unloading_ = false;
        return false;
    }
    finishUnload();
    return true;
}

void Screen::finishUnload() {
    auto& r = reg();
    loaded_ = false;
    r.loaded.removeAll(this);
    if (r.active == this)
        r.active = nullptr;
    hide();
    unloading_ = false;
    if (deleteOnUnload_) {
        r.dead.append(this);
        deleteLater();
    }
    if (r.loaded.isEmpty() && r.quitWhenEmpty)
        QCoreApplication::quit();
}

void Screen::activate() {
    if (!loaded_ || reg().active == this)
        return;
    reg().active = this;
    Form_Activate();
}

Screen* Screen::activeScreen() {
    return reg().active;
}

QMenuBar* Screen::menuBar() {
    if (!menuBar_) {
        menuBar_ = new QMenuBar(this);
        menuBar_->setObjectName(QStringLiteral("menuBar"));
        menuBar_->setGeometry(0, 0, width(), menuBar_->sizeHint().height());
        menuBar_->show();
        // Controls placed before the bar existed move below it.
        for (QObject* child : children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && w != menuBar_ && isPlaced(w))
                applyPixels(w);
        }
    }
    return menuBar_;
}

int Screen::clientTop() const {
    return menuBar_ ? menuBar_->sizeHint().height() : 0;
}

void Screen::setCancelButton(QAbstractButton* button) {
    cancelButton_ = button;
}
void Screen::setDefaultButton(QAbstractButton* button) {
    defaultButton_ = button;
}

void Screen::closeEvent(QCloseEvent* event) {
    if (!loaded_ || unloading_) {
        event->accept();
        return;
    }
    if (!runUnload(UnloadFromCloseBox)) {
        event->ignore();
        return;
    }
    event->accept();
    // Copied: the listener may replace itself.
    if (const auto listener = reg().closedByUser)
        listener(this);
}

bool Screen::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (loaded_ && isVisible() && !loading_)
            activate();
        break;
    case QEvent::Show:
        showBeginnings(this);
        break;
    case QEvent::Hide:
        if (reg().active == this)
            reg().active = nullptr;
        if (modalLoop_)
            modalLoop_->quit();
        break;
    case QEvent::Resize:
        if (menuBar_)
            menuBar_->setGeometry(0, 0, width(), menuBar_->sizeHint().height());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Screen::keyPressEvent(QKeyEvent* event) {
    // Pressed by its key, a button still runs the check of the field left.
    if (event->key() == Qt::Key_Escape && cancelButton_ && cancelButton_->isEnabled()) {
        if (validateBefore(cancelButton_))
            cancelButton_->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultButton_ &&
        defaultButton_->isEnabled() &&
        !qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
        if (validateBefore(defaultButton_))
            defaultButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QList<Screen*> loadedScreens() {
    return reg().loaded;
}

QList<Screen*> existingScreens() {
    return reg().live;
}

Screen* findScreen(const QString& name) {
    for (Screen* s : reg().loaded)
        if (s->objectName() == name)
            return s;
    return nullptr;
}

void registerScreen(const QString& name, ScreenFactory factory) {
    if (!reg().factories.contains(name))
        reg().factories.insert(name, std::move(factory));
}

Screen* screenNamed(const QString& name) {
    auto& r = reg();
    if (Screen* s = findScreen(name))
        return s;
    for (Screen* s : r.live)
        if (s->objectName() == name && !r.dead.contains(s))
            return s;
    auto it = r.factories.find(name);
    if (it == r.factories.end())
        return nullptr;
    return it.value()();
}

void setQuitWhenLastScreenUnloaded(bool on) {
    reg().quitWhenEmpty = on;
}

void setCloseBoxListener(std::function<void(Screen*)> listener) {
    reg().closedByUser = std::move(listener);
}

// --- Twips -------------------------------------------------------------------

namespace {

void applyPixels(QWidget* w) {
    const QRect t = twipGeometry(w);
    if (w->isWindow()) {
        w->move(twipsToPixels(t.left()), twipsToPixels(t.top()));
        w->resize(qMax(1, twipsToPixels(t.width())), qMax(1, twipsToPixels(t.height())));
        return;
    }
    int offset = 0;
    if (auto* screen = qobject_cast<Screen*>(w->parentWidget()))
        offset = screen->clientTop();
    w->setGeometry(twipsToPixels(t.left()), twipsToPixels(t.top()) + offset,
                   qMax(1, twipsToPixels(t.width())), qMax(1, twipsToPixels(t.height())));
}

} // namespace

namespace {

class CharacterLimit : public QValidator {
public:
    CharacterLimit(int characters, QObject* parent) : QValidator(parent), limit_(characters) {}
    State validate(QString& input, int&) const override {
        return characterCount(input) > limit_ ? Invalid : Acceptable;
    }

private:
    int limit_;
};

} // namespace

qsizetype characterCount(const QString& text) {
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            --n;
            ++i;
        }
    }
    return n;
}

void setMaxCharacters(QLineEdit* box, int characters) {
    if (!box || characters <= 0)
        return;
    box->setMaxLength(2 * characters);
    box->setValidator(new CharacterLimit(characters, box));
}

void place(QWidget* widget, int left, int top, int width, int height) {
    if (!widget)
        return;
    widget->setProperty(TwipProperty, QRect(left, top, width, height));
    applyPixels(widget);
}

QAction* addMenuEntry(QWidget* menu, const QString& name, const QString& caption) {
    auto* entry = new QAction(caption, menu);
    entry->setObjectName(name);
    menu->addAction(entry);
    return entry;
}

QRect twipGeometry(const QWidget* widget) {
    const QVariant v = widget ? widget->property(TwipProperty) : QVariant();
    return v.isValid() ? v.toRect() : QRect();
}

bool isPlaced(const QWidget* widget) {
    return widget && widget->property(TwipProperty).isValid();
}

void setControlKind(QWidget* widget, ControlKind kind) {
    widget->setProperty(KindProperty, int(kind));
}

ControlKind controlKind(const QWidget* w) {
    const QVariant v = w->property(KindProperty);
    if (v.isValid())
        return ControlKind(v.toInt());
    if (qobject_cast<const Line*>(w))
        return ControlKind::Line;
    if (qobject_cast<const QTabWidget*>(w))
        return ControlKind::TabbedDialog;
    if (qobject_cast<const QPushButton*>(w))
        return ControlKind::CommandButton;
    if (qobject_cast<const QComboBox*>(w))
        return ControlKind::ComboBox;
    if (qobject_cast<const QListView*>(w))
        return ControlKind::ListBox;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return ControlKind::TextBox;
    if (qobject_cast<const QGroupBox*>(w))
        return ControlKind::Frame;
    if (w->metaObject() == &QFrame::staticMetaObject)
        return ControlKind::Frame;
    return ControlKind::Other;
}

Line::Line(QWidget* parent, int x1, int y1, int x2, int y2) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnds(x1, y1, x2, y2);
}

void Line::setEnds(int x1, int y1, int x2, int y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    place(this, qMin(x1, x2), qMin(y1, y2), qMax(qAbs(x2 - x1), TwipsPerPixel),
          qMax(qAbs(y2 - y1), TwipsPerPixel));
    update();
}

void Line::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int left = qMin(x1_, x2_);
    const int top = qMin(y1_, y2_);
    p.drawLine(twipsToPixels(x1_ - left), twipsToPixels(y1_ - top), twipsToPixels(x2_ - left),
               twipsToPixels(y2_ - top));
}

namespace {
std::optional<QSize> standInDisplay() {
    seam::UiSide* standIn = seam::uiSide();
    return standIn ? standIn->displaySize() : std::nullopt;
}
} // namespace

QSize displaySize() {
    if (const std::optional<QSize> size = standInDisplay())
        return *size;
    // What a window may cover: the screen without its panels and task bars,
    // less the title bar the window manager puts above the window.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QSize area = s->availableGeometry().size();
        area.rheight() -= QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        return area * TwipsPerPixel;
    }
    return QSize(9600, 7200);
}

QRect displayArea() {
    QPoint origin;
    if (!standInDisplay())
        if (QScreen* s = QGuiApplication::primaryScreen())
            origin = s->availableGeometry().topLeft() * TwipsPerPixel;
    return QRect(origin, displaySize());
}

void keepOnDisplay(QWidget* window) {
    if (!window || !window->isWindow() || !isPlaced(window))
        return;
    const QRect area = displayArea();
    const QRect t = twipGeometry(window);
    const int left = qMax(area.left(), qMin(t.left(), area.right() + 1 - t.width()));
    const int top = qMax(area.top(), qMin(t.top(), area.bottom() + 1 - t.height()));
    if (left != t.left() || top != t.top())
        place(window, left, top, t.width(), t.height());
}

// --- Fields ------------------------------------------------------------------

namespace {

const char* const CausesValidationProperty = "brevalto_causes_validation";

class FieldHooks : public QObject {
public:
    explicit FieldHooks(QWidget* field) : QObject(field), field_(field) {
        setObjectName(QStringLiteral("brevalto_field_hooks"));
        field->installEventFilter(this);
    }

    static FieldHooks* find(const QWidget* field) {
        return field ? field->findChild<FieldHooks*>(QStringLiteral("brevalto_field_hooks"),
                                                     Qt::FindDirectChildrenOnly)
                     : nullptr;
    }
    static FieldHooks* of(QWidget* field) {
        FieldHooks* hooks = find(field);
        return hooks ? hooks : new FieldHooks(field);
    }

    // The screen is going: nothing may reach it any more.
    void disarm() {
        keyPress = nullptr;
        validate = nullptr;
        gotFocus = nullptr;
        lostFocus = nullptr;
    }

    std::function<void(short&)> keyPress;
    std::function<void(bool&)> validate;
    std::function<void()> gotFocus;
    std::function<void()> lostFocus;
    // Why the focus last left the field (the focus-change signal does not say).
    Qt::FocusReason lastOutReason = Qt::OtherFocusReason;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress && !resending_ && handleKey(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (gotFocus && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                gotFocus();
            break;
        }
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            lastOutReason = reason;
            if (lostFocus && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason)
                lostFocus();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    bool handleKey(QKeyEvent* e) {
        short code = 0;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            code = 13;
            break;
        case Qt::Key_Escape:
            code = 27;
            break;
        case Qt::Key_Backspace:
            code = 8;
            break;
        default:
            if (e->text().isEmpty() || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
                return false;
            code = short(e->text().at(0).unicode());
        }
        const short original = code;
        keyPress(code);
        if (code == 0)
            return true;
        if (code == original)
            return false;
        // The handler replaced the character: deliver the new one instead.
        QKeyEvent replacement(QEvent::KeyPress, 0, e->modifiers(), QString(QChar(code)));
        resending_ = true;
        QCoreApplication::sendEvent(field_, &replacement);
        resending_ = false;
        return true;
    }

    QWidget* field_;
    bool resending_ = false;
};

void disarmFieldHooks(QWidget* root) {
    // Found by name: the hooks have no meta-object of their own.
    for (FieldHooks* hooks :
         root->findChildren<FieldHooks*>(QStringLiteral("brevalto_field_hooks")))
        hooks->disarm();
}

// The leave checks of the whole program: run on focus changes, and cancel
// the mouse press or the access key that moved the focus when they refuse.
class Validation : public QObject {
public:
    static Validation& instance() {
        static QPointer<Validation> v;
        if (!v && qApp) {
            v = new Validation(qApp);
            connect(qApp, &QApplication::focusChanged, v.data(),
                    [](QWidget* old, QWidget* now) { instance().focusChanged(old, now); });
            qApp->installEventFilter(v.data());
        }
        static Validation detached(nullptr);
        return v ? *v : detached;
    }

    // Runs the field's check; a refusal takes the focus back to the field.
    // False when it refused.
    bool check(QWidget* field, FieldHooks* hooks) {
        QPointer<QWidget> guard(field);
        running_ = true;
        bool cancel = false;
        hooks->validate(cancel);
        if (cancel && guard)
            guard->setFocus(Qt::OtherFocusReason);
        running_ = false;
        return !cancel;
    }

    // The check that moving from the focus to target runs, if any.
    FieldHooks* pendingCheck(QWidget* focus, QWidget* target) const {
        if (running_ || !focus || !target || focus == target || focus->window() != target->window())
            return nullptr;
        if (!causesValidation(target) || isScreenGoing(focus))
            return nullptr;
        FieldHooks* hooks = FieldHooks::find(focus);
        return hooks && hooks->validate ? hooks : nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The press whose focus change was refused does not reach its
            // control; a later press means its release got lost: forget it.
            if (swallowWindow_ && widget->window() == swallowWindow_) {
                if (!pressSwallowed_) {
                    pressSwallowed_ = true;
                    return true;
                }
                swallowWindow_ = nullptr;
            }
            if (event->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                return !leaveBeforeGreyedControl(widget);
            return false;
        case QEvent::MouseButtonRelease:
            if (swallowWindow_ && widget->window() == swallowWindow_ && pressSwallowed_) {
                swallowWindow_ = nullptr;
                return true;
            }
            return false;
        case QEvent::Shortcut:
            return !accessKey(widget);
        default:
            return false;
        }
    }

private:
    explicit Validation(QObject* parent) : QObject(parent) {}

    void focusChanged(QWidget* old, QWidget* now) {
        FieldHooks* hooks = pendingCheck(old, now);
        if (!hooks)
            return;
        const bool mouse = hooks->lastOutReason == Qt::MouseFocusReason;
        QWidget* window = old->window();
        if (!check(old, hooks) && mouse) {
            swallowWindow_ = window;
            pressSwallowed_ = false;
        }
    }

    // An access key of control: the focus goes to the control (or its
    // buddy) first, which runs the check, and the leave handler of the field
    // left, as a click on the control would. False when the check refused
    // and the key must do nothing.
    bool accessKey(QWidget* control) {
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = control;
        if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
            target = label->buddy();
        const bool takesFocus = target->isEnabled() && (target->focusPolicy() & Qt::TabFocus);
        FieldHooks* hooks = pendingCheck(focus, target);
        if (!hooks || !pendingCheck(focus, control)) {
            // A field that acts when it is left (a change it marks for the
            // save) is left before the key acts: Update pressed by its key
            // sees the change just typed.
            const FieldHooks* leaving = FieldHooks::find(focus);
            if (takesFocus && leaving && leaving->lostFocus && focus != target &&
                focus->window() == target->window() && !isScreenGoing(focus))
                target->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        if (takesFocus) {
            target->setFocus(Qt::ShortcutFocusReason);
            return QApplication::focusWidget() != focus;
        }
        return check(focus, hooks);
    }

    // A press on a greyed button while the focus is in a field that acts
    // when it is left: the field is left first, as a press on a control that
    // takes the focus leaves it, and the press goes on to the control when
    // the leave enabled it ("Exit Using New database", enabled when the new
    // name is left, takes the click that leaves the name: the click acts on
    // what was typed). A control the leave did not enable does nothing, as
    // before, and the focus stays in the field. False when the field's check
    // refused the leave and the press must not reach the control.
    bool leaveBeforeGreyedControl(QWidget* control) {
        QWidget* focus = QApplication::focusWidget();
        if (!qobject_cast<QAbstractButton*>(control) || control->isEnabled() ||
            !(control->focusPolicy() & Qt::ClickFocus) || !focus || focus == control ||
            focus->window() != control->window() || isScreenGoing(focus))
            return true;
        FieldHooks* leaving = FieldHooks::find(focus);
        if (!leaving || !leaving->lostFocus)
            return true;
        if (FieldHooks* hooks = pendingCheck(focus, control); hooks && !check(focus, hooks))
            return false;
        const QPointer<QWidget> field(focus);
        const QPointer<QWidget> target(control);
        // The focus leaves by the mouse, as it would for an enabled control.
        field->clearFocus();
        if (target && target->isEnabled()) {
            target->setFocus(Qt::MouseFocusReason);
            return true;
        }
        if (field && !QApplication::focusWidget() && !isScreenGoing(field)) {
            // Back where it was (unless the leave handler put it elsewhere),
            // without the field's entry handler: to the user the focus never
            // moved.
            FieldHooks* hooks = FieldHooks::find(field);
            std::function<void()> gotFocus =
                hooks ? std::exchange(hooks->gotFocus, nullptr) : std::function<void()>();
            field->setFocus(Qt::OtherFocusReason);
            if (hooks && !hooks->gotFocus)
                hooks->gotFocus = std::move(gotFocus);
        }
        return true;
    }

    bool running_ = false;
    QPointer<QWidget> swallowWindow_;
    bool pressSwallowed_ = false;
};

} // namespace

void onKeyPress(QWidget* field, std::function<void(short&)> handler) {
    FieldHooks::of(field)->keyPress = std::move(handler);
}

void onValidate(QWidget* field, std::function<void(bool&)> check) {
    Validation::instance();
    FieldHooks::of(field)->validate = std::move(check);
}

void onGotFocus(QWidget* field, std::function<void()> handler) {
    FieldHooks::of(field)->gotFocus = std::move(handler);
}

void onLostFocus(QWidget* field, std::function<void()> handler) {
    // Access keys leave the field first: their watch is needed.
    Validation::instance();
    FieldHooks::of(field)->lostFocus = std::move(handler);
}

void setCausesValidation(QWidget* control, bool on) {
    control->setProperty(CausesValidationProperty, on);
}

bool causesValidation(const QWidget* control) {
    const QVariant v = control->property(CausesValidationProperty);
    if (v.isValid())
        return v.toBool();
    return !qobject_cast<const QMenuBar*>(control) && !qobject_cast<const QMenu*>(control);
}

bool validateBefore(QWidget* target) {
    Validation& v = Validation::instance();
    QWidget* focus = QApplication::focusWidget();
    FieldHooks* hooks = v.pendingCheck(focus, target);
    return !hooks || v.check(focus, hooks);
}

bool isScreenGoing(const QWidget* widget) {
    const auto& going = reg().going;
    if (going.isEmpty())
        return false;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (going.contains(w))
            return true;
    return false;
}

void pressButton(QAbstractButton* button) {
    if (button && button->isEnabled())
        button->click();
}

void sendTabToFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &tab);
}

// --- Pointer and queued events ---------------------------------------------

namespace {
bool& hourglassOn() {
    static bool on = false;
    return on;
}
} // namespace

void setMousePointer(MousePointer pointer) {
    if (pointer == MousePointer::Hourglass && !hourglassOn()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        hourglassOn() = true;
    } else if (pointer == MousePointer::Default && hourglassOn()) {
        QGuiApplication::restoreOverrideCursor();
        hourglassOn() = false;
    }
}

MousePointer mousePointer() {
    return hourglassOn() ? MousePointer::Hourglass : MousePointer::Default;
}

void doEvents() {
    static bool running = false;
    if (running)
        return;
    running = true;
    QCoreApplication::processEvents();
    running = false;
}

} // namespace ui
