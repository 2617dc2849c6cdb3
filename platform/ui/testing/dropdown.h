// Where a user clicks to open a combo box's drop-down: its button, whose
// place the style decides (a click into an editable box's text only places
// the cursor).
#pragma once

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace ui::testing {

inline QPoint dropDownButton(const QComboBox* box) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.subControls = QStyle::SC_All;
    return box->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box)
        .center();
}

} // namespace ui::testing
