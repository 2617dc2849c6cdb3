/*
 * Creates the edit boxes and scroll bars of a text box grid as controls of the screen and hands
 * their pointers to the grid. Boxes are appended, so a second call on one grid would add to the
 * first set.
 */
#include "screenkit/textboxgridboxes.h"

#include "frame/General_TextBoxGrid.h"
#include "platform/ui/screen.h"
#include "services/Global_Libraries.h"

#include <QLineEdit>
#include <QScrollBar>

namespace screenkit {

void addTextBoxGridBoxes(QWidget* screen, txg_Grid& grid, int left, int top, int height,
                         std::initializer_list<int> widths, int visibleRows) {
    // Headers stand edge to edge: left 100 with widths 500 and 300 puts them at 100 and 600.
    int x = left;
    int i = 0;
    for (const int width : widths) {
        grid.Hdr.append(ui::addControl<QLineEdit>(screen, QStringLiteral("txg_Hdr_%1").arg(i++), x,
                                                  top, width, height));
        x += width;
    }
    // Three widths and four visible rows make 12 cells, numbered 0 to 11, all created at 0,0.
    for (int n = 0; n < int(widths.size()) * visibleRows; ++n) {
        auto* cell = ui::addControl<QLineEdit>(screen, QStringLiteral("txg_Element_%1").arg(n), 0,
                                               0, 300, height);
        ui::onKeyPress(cell, [](short& KeyAscii) { Glob_Enter_To_Tab(KeyAscii); });
        grid.Element.append(cell);
    }
    grid.VScroll = ui::addControl<QScrollBar>(screen, QStringLiteral("txg_VScroll"), 0, 0, 255,
                                              1000, Qt::Vertical);
    grid.HScroll = ui::addControl<QScrollBar>(screen, QStringLiteral("txg_HScroll"), 0, 0, 1000,
                                              255, Qt::Horizontal);
}

} // namespace screenkit
