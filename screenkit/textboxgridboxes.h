// The boxes a screen gives the frame's text-box grid (txg_Grid).
#pragma once

#include <QWidget>

#include <initializer_list>

struct txg_Grid;

namespace screenkit {

// The boxes of a text-box grid: one row of header boxes of the widths given
// (twips) from left and top, visibleRows rows of cell boxes under them (the
// grid places them), each passing Enter on as Tab, and the two scroll bars.
void addTextBoxGridBoxes(QWidget* screen, txg_Grid& grid, int left, int top, int height,
                         std::initializer_list<int> widths, int visibleRows);

} // namespace screenkit
