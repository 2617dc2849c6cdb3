// The program's help: a folder of HTML pages, one per help context number
// ("<context>.html"), with "contents.html" and "helponhelp.html", shown in
// one help window (a QTextBrowser).
#pragma once

#include <QString>

class QWidget;

namespace ui {

// The help folder; empty means no help file. By default the folder "help"
// beside the program; the stand-in (UI_Seams.h) may give its own.
QString helpFolder();

// Each returns false, showing nothing, when the folder or the page is
// missing.
bool showHelpTopic(QWidget* owner, int context);
bool showHelpContents(QWidget* owner);
bool showHelpOnHelp(QWidget* owner);
// Closes the help window (a QTextBrowser named "helpWindow"); false when
// none is open.
bool closeHelp();
bool isHelpShown();

} // namespace ui
