#include "platform/ui/screen.h"

#include "platform/ui/responder.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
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
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>

namespace ui {

namespace {

struct Registry {
    QList<Screen*> loaded; // load order
    QList<Screen*> live;   // every screen object not yet deleted
    QList<Screen*> dead;   // unloaded, waiting for deletion
    QHash<QString, ScreenFactory> factories;
    QPointer<Screen> active;
    QSize display;
    bool quitWhenEmpty = false;
};

Registry& reg() {
    static Registry r;
    return r;
}

const char* const TwipProperty = "brevalto_twips";
const char* const KindProperty = "brevalto_kind";

void applyPixels(QWidget* w);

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
}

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
    show();
    raise();
    activateWindow();
    activate();
    if (Responder* r = responder()) {
        r->driveDialog(*this);
        if (self && loaded_ && !runUnload(UnloadFromCode))
            hideScreen();
    } else if (self && loaded_ && isVisible()) {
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
    if (runUnload(UnloadFromCloseBox))
        event->accept();
    else
        event->ignore();
}

bool Screen::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (loaded_ && isVisible() && !loading_)
            activate();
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
    if (event->key() == Qt::Key_Escape && cancelButton_ && cancelButton_->isEnabled()) {
        cancelButton_->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultButton_ &&
        defaultButton_->isEnabled() &&
        !qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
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

void place(QWidget* widget, int left, int top, int width, int height) {
    if (!widget)
        return;
    widget->setProperty(TwipProperty, QRect(left, top, width, height));
    applyPixels(widget);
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

QSize displaySize() {
    if (reg().display.isValid())
        return reg().display;
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry().size() * TwipsPerPixel;
    return QSize(9600, 7200);
}

void setDisplaySize(const QSize& twips) {
    reg().display = twips;
}

// --- Fields ------------------------------------------------------------------

namespace {

class FieldHooks : public QObject {
public:
    explicit FieldHooks(QWidget* field) : QObject(field), field_(field) {
        setObjectName(QStringLiteral("brevalto_field_hooks"));
        field->installEventFilter(this);
    }

    static FieldHooks* of(QWidget* field) {
        auto* hooks = field->findChild<FieldHooks*>(QStringLiteral("brevalto_field_hooks"),
                                                    Qt::FindDirectChildrenOnly);
        return hooks ? hooks : new FieldHooks(field);
    }

    std::function<void(short&)> keyPress;
    std::function<void(bool&)> validate;
    std::function<void()> gotFocus;
    std::function<void()> lostFocus;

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

void watchFocusChanges() {
    static bool connected = false;
    if (connected || !qApp)
        return;
    connected = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        if (!old || !now || old->window() != now->window())
            return;
        auto* hooks = old->findChild<FieldHooks*>(QStringLiteral("brevalto_field_hooks"),
                                                  Qt::FindDirectChildrenOnly);
        if (!hooks || !hooks->validate)
            return;
        bool cancel = false;
        hooks->validate(cancel);
        if (cancel)
            old->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

void onKeyPress(QWidget* field, std::function<void(short&)> handler) {
    FieldHooks::of(field)->keyPress = std::move(handler);
}

void onValidate(QWidget* field, std::function<void(bool&)> check) {
    watchFocusChanges();
    FieldHooks::of(field)->validate = std::move(check);
}

void onGotFocus(QWidget* field, std::function<void()> handler) {
    FieldHooks::of(field)->gotFocus = std::move(handler);
}

void onLostFocus(QWidget* field, std::function<void()> handler) {
    FieldHooks::of(field)->lostFocus = std::move(handler);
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
