// A test driver that the real program loads as a Qt generic plugin
// (QT_PLUGIN_PATH naming the folder above "generic",
// QT_QPA_GENERIC_PLUGINS=brevaltodriver:<folder>), so that a test can work
// the program as a user would while the program itself is the one that
// ships. It writes a line to <folder>/shown for every window shown:
//   box <the box's text on one line>
//   screen <the screen's object name>
// and carries out the lines a test appends to <folder>/commands:
//   click <screen> <control>         presses a button or a menu entry
//   type <screen> <control> <text>   types into a text box, key by key
//   logout                           the desktop's session asks the program
//                                    to save its data, as a log-out does
//   row <screen> <grid> <n>          makes row n (from 0) of a grid current
//   press <button>                   presses the button of that text on the
//                                    box that is up (a report before the
//                                    question the test is after)
// No other box is answered: it stays open until the program closes it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QSessionManager>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

class Driver : public QObject {
public:
    explicit Driver(const QString& folder) : folder_(folder) {
        QCoreApplication::instance()->installEventFilter(this);
        // Timers run in every event loop, a box's own too.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { readCommands(); });
        timer->start(20);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->isWindow())
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            report(QStringLiteral("box ") + box->text().simplified());
        else if (!widget->objectName().isEmpty())
            report(QStringLiteral("screen ") + widget->objectName());
        return false;
    }

private:
    void report(const QString& line) {
        QFile f(folder_ + QStringLiteral("/shown"));
        if (f.open(QIODevice::Append))
            f.write(line.toUtf8() + '\n');
    }

    static QWidget* screenNamed(const QString& name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        return nullptr;
    }

    void readCommands() {
        QFile f(folder_ + QStringLiteral("/commands"));
        if (!f.open(QIODevice::ReadOnly))
            return;
        f.seek(done_);
        const QByteArray added = f.readAll();
        // Whole lines only: the test may be writing the next one.
        const qsizetype end = added.lastIndexOf('\n') + 1;
        for (const QByteArray& line : added.left(end).split('\n'))
            if (!line.trimmed().isEmpty())
                pending_ << QString::fromUtf8(line).trimmed();
        done_ += end;
        // A command waits until its screen and control are there; each runs
        // from an event of its own, so that a box it opens does not hold up
        // this timer.
        while (!pending_.isEmpty()) {
            const QString command = pending_.first();
            const QStringList words = command.split(u' ');
            if (words.value(0) == QLatin1String("logout")) {
                pending_.removeFirst();
                QTimer::singleShot(0, qApp, [this] {
                    auto* manager = qApp->findChild<QSessionManager*>();
                    report(manager ? QStringLiteral("logout") : QStringLiteral("logout failed"));
                    if (manager)
                        emit qApp->commitDataRequest(*manager);
                });
                continue;
            }
            if (words.value(0) == QLatin1String("press")) {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                pending_.removeFirst();
                const QString text = words.mid(1).join(u' ');
                QPointer<QMessageBox> target(box);
                QTimer::singleShot(0, qApp, [target, text] {
                    if (!target)
                        return;
                    for (QAbstractButton* button : target->buttons())
                        if (button->text().remove(u'&') == text)
                            button->click();
                });
                continue;
            }
            QWidget* screen = screenNamed(words.value(1));
            if (!screen)
                return;
            QObject* control = screen->findChild<QObject*>(words.value(2));
            if (!control)
                return;
            pending_.removeFirst();
            QPointer<QObject> target(control);
            if (words.value(0) == QLatin1String("click")) {
                QTimer::singleShot(0, qApp, [target] {
                    if (auto* button = qobject_cast<QAbstractButton*>(target.data()))
                        button->click();
                    else if (auto* action = qobject_cast<QAction*>(target.data()))
                        action->trigger();
                });
            } else if (words.value(0) == QLatin1String("row")) {
                const int row = words.value(3).toInt();
                QTimer::singleShot(0, qApp, [target, row] {
                    if (auto* view = qobject_cast<QAbstractItemView*>(target.data()))
                        view->setCurrentIndex(view->model()->index(row, 0));
                });
            } else if (words.value(0) == QLatin1String("type")) {
                const QString text = words.mid(3).join(u' ');
                QTimer::singleShot(0, qApp, [target, text] {
                    if (auto* edit = qobject_cast<QLineEdit*>(target.data())) {
                        edit->setFocus(Qt::OtherFocusReason);
                        QTest::keyClicks(edit, text);
                    }
                });
            }
        }
    }

    QString folder_;
    qint64 done_ = 0;
    QStringList pending_;
};

} // namespace

class DriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "boxdriver.json")
public:
    QObject* create(const QString& key, const QString& folder) override {
        if (key.compare(QLatin1String("brevaltodriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new Driver(folder);
    }
};

#include "boxdriver.moc"
