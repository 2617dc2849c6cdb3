// Pieces the frame's screens share: the way out by the window's close box,
// the captioned value rows of the read-only screens and the status box of
// the database screens.
#pragma once

#include "platform/ui/screen.h"

#include <QString>

#include <exception>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace frame {

// For Form_QueryUnload: the user's close box leaves as the screen's own way
// out does (its Exit), which runs once the close event is over, so that the
// screen switch shows the caller again; the program's own unload goes ahead.
void leaveByCloseBox(ui::Screen* screen, int& Cancel, int UnloadMode, std::function<void()> exit);

// For Form_QueryUnload: a failure met while closing is logged only (no box,
// "Form_QueryUnload err = <number> - <description>" under the module tag),
// and the unloading goes on.
void logCloseFailure(const std::exception& e, const QString& module);

// A right-aligned caption at the left edge (240 twips, captionWidth wide)
// and, beside it up to the right edge of the design, the label of its value.
QLabel* addValueRow(QWidget* screen, const QString& captionName, const QString& caption,
                    const QString& valueName, int top, int captionWidth);

// A value row, or a label one line high, whose text is a file or folder
// name: a name longer than the label is shown elided in the middle, so that
// both its start and its file show, with the whole name as the label's tip.
// The label's text() stays the whole name. However deep the folders lie,
// the name is there whole.
QLabel* addPathValueRow(QWidget* screen, const QString& captionName, const QString& caption,
                        const QString& valueName, int top, int captionWidth);
QLabel* addPathLabel(QWidget* screen, const char* name, int left, int top, int width);

// A label one line high for a text the school types (a title, a name) that
// may be longer than the label: shown elided at its end, with the whole
// text as its tip; text() stays the whole.
QLabel* addElidedLabel(QWidget* parent, const QString& name, int left, int top, int width,
                       int height);

// The text a label shows: its text, or an eliding label's text as elided.
QString shownText(const QLabel* label);

// A label one line high (315 twips) and a command button (480 twips high),
// named and placed as the database screens lay them out.
QLabel* addLabel(QWidget* screen, const char* name, const QString& caption, int left, int top,
                 int width);
QPushButton* addButton(QWidget* screen, const char* name, const QString& caption, int left, int top,
                       int width);

// The frame "Status Message" (frame_status) across the design at top, with
// its read-only text box txt_Status, which the focus never enters.
QGroupBox* addStatusBox(QWidget* screen, int top, QLineEdit*& box);

} // namespace frame
