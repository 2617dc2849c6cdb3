// The parts the work screens open with, written once: the opening of a
// screen (its title, its place and its menu bar of Exit and Help) and the
// captioned grid that only shows what its record source holds.
#pragma once

#include "platform/data/datagrid.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QAction;

namespace ui {
class Screen;
}

namespace screenkit {

// The menu entries every work screen has.
struct ScreenMenu {
    QAction* exit = nullptr; // mnu_Exit, "E&xit"
    QAction* help = nullptr; // mnu_Help, "&Help"
};

// Titles the screen, places it at the desktop's top left with its design
// size (twips) and gives it its menu bar: Exit then Help, each running the
// screen's handler. The menu comes before the controls, which are placed
// below it.
ScreenMenu openScreen(ui::Screen* screen, const QString& title, int width, int height,
                      std::function<void()> exit, std::function<void()> help);

// openScreen for a screen that keeps its entries as mnu_Exit and mnu_Help
// and answers them with its mnu_Exit_Click and mnu_Help_Click.
template <class WorkScreen>
void openWorkScreen(WorkScreen* screen, const QString& title, int width, int height) {
    const ScreenMenu menu = openScreen(
        screen, title, width, height, [screen] { screen->mnu_Exit_Click(); },
        [screen] { screen->mnu_Help_Click(); });
    screen->mnu_Exit = menu.exit;
    screen->mnu_Help = menu.help;
}

// A grid that shows its record source and edits nothing: named, placed
// (twips), captioned, and bound to the source; its columns, when given,
// are set before it is bound.
data::DataGrid* addShowingGrid(QWidget* parent, const QString& name, const QString& caption,
                               data::RecordSource* source, int left, int top, int width, int height,
                               const QList<data::GridColumn>& columns = {});

// The stored query the course lists are ordered by: the school's choice
// ("Change Defaults"), or by title.
QString courseOrderQuery();

// Points each record source at the open database and its source and reads
// it, in the order given: a failure leaves the ones after it unbound.
void openRecordSources(std::initializer_list<std::pair<data::RecordSource*, QString>> sources);

// Makes a list told apart by the field follow this program's writes (its
// rows not read yet are read when shown, not before each write); a list of
// the school's own ordering query without the field is read whole before a
// write, as before.
void followWrites(data::RecordSource* list, const QString& field);

} // namespace screenkit
