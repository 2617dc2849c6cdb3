#include "platform/ui/colours.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>
#include <QWidget>

namespace ui {

QColor toQColor(qint32 bgr) {
    const quint32 v = quint32(bgr);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 fromQColor(const QColor& c) {
    return qint32(0x02000000u | (quint32(c.blue()) << 16) | (quint32(c.green()) << 8) |
                  quint32(c.red()));
}

namespace {

// A colour as a disabled control shows it: mostly grey, so that a
// disabled button on a strong colour no longer looks pressable.
QColor disabledOf(const QColor& c) {
    const int grey = qGray(c.rgb());
    const int mid = (grey + 0xD8) / 2;
    return QColor((c.red() + 3 * mid) / 4, (c.green() + 3 * mid) / 4, (c.blue() + 3 * mid) / 4);
}

bool isContainer(const QWidget* widget) {
    return qobject_cast<const QGroupBox*>(widget) ||
           (qobject_cast<const QFrame*>(widget) &&
            widget->metaObject() == &QFrame::staticMetaObject);
}

// Text on a ground of this colour: light on a dark ground, the desktop's
// own text colour otherwise, so that a caption on a dark frame can be read.
QColor textColourOn(const QColor& ground) {
    const int luma = (299 * ground.red() + 587 * ground.green() + 114 * ground.blue()) / 1000;
    return luma < 128 ? QColor(Qt::white) : QApplication::palette().color(QPalette::WindowText);
}

} // namespace

void setBackColour(QWidget* widget, qint32 bgr) {
    if (!widget)
        return;
    widget->setProperty("brevalto_backcolour", bgr);
    QPalette pal = widget->palette();
    const QColor c = toQColor(bgr);
    if (widget->isWindow() || isContainer(widget)) {
        // A frame is filled with its colour; its buttons and fields keep
        // their own (the palette passes to children only what is set here).
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::WindowText, textColourOn(c));
        widget->setAutoFillBackground(true);
    } else if (qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QCheckBox*>(widget) &&
               !qobject_cast<QRadioButton*>(widget)) {
        pal.setColor(QPalette::Active, QPalette::Button, c);
        pal.setColor(QPalette::Inactive, QPalette::Button, c);
        pal.setColor(QPalette::Disabled, QPalette::Button, disabledOf(c));
    } else {
        // Fields show it as their base; option buttons and check boxes as
        // the ground they stand on.
        pal.setColor(QPalette::Base, c);
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::WindowText, textColourOn(c));
        pal.setColor(QPalette::Text, textColourOn(c));
        if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
            // A button fills its ground from the Button role, not Window.
            pal.setColor(QPalette::Button, c);
            widget->setAutoFillBackground(true);
        }
    }
    widget->setPalette(pal);
}

qint32 backColour(const QWidget* widget) {
    const QVariant v = widget ? widget->property("brevalto_backcolour") : QVariant();
    if (v.isValid())
        return v.toInt();
    if (!widget)
        return 0;
    return fromQColor(
        widget->palette().color(widget->isWindow() ? QPalette::Window : QPalette::Base));
}

} // namespace ui
