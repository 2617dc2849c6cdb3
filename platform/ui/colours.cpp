#include "platform/ui/colours.h"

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

void setBackColour(QWidget* widget, qint32 bgr) {
    if (!widget)
        return;
    widget->setProperty("brevalto_backcolour", bgr);
    QPalette pal = widget->palette();
    const QColor c = toQColor(bgr);
    if (widget->isWindow()) {
        pal.setColor(QPalette::Window, c);
        widget->setAutoFillBackground(true);
    } else {
        pal.setColor(QPalette::Base, c);
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::Button, c);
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
